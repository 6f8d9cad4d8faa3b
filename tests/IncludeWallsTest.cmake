# The layer walls on a small tree written here (cmake -P, WORK_DIR a scratch folder, WALLS the
# wall script): each layer and program including a header of each other, where the order and the
# narrower reach of some folders allow it and where not; a private engine header included outside
# the engine or by a public one, the engine's top included by its storage layer, the storage layer
# included from above the engine other than by the tools through its context, Qt outside the UI
# layer, an engine name in a folder kept from the engine, a registry key a dialog keeps and an
# engine internal named outside the engine must fail the check and be named with their file, while
# the public headers, the engine's own tests and its fuzz targets, comments, texts, a caller's own
# functions and the directions that are allowed pass.
cmake_minimum_required(VERSION 3.20)
if(NOT WORK_DIR OR NOT WALLS)
  message(FATAL_ERROR "IncludeWallsTest.cmake needs -DWORK_DIR=<scratch folder> -DWALLS=<IncludeWalls.cmake>")
endif()

file(REMOVE_RECURSE "${WORK_DIR}")
# A private engine header whose file-scope functions without a prefix are the engine's internals;
# the one in a namespace is guarded by its namespace alone.
file(WRITE "${WORK_DIR}/engine/NoxRecord.h" "#pragma once
// \"[\" in a comment
[[nodiscard]] NOX_ERR GetRcdFldValue(NOX_DB* db, std::uint16_t rowID, NOX_TBLDESC* table, int field);
std::uint16_t NoxBitmapSize(std::uint16_t fieldCount);
inline bool IsFldNull(const std::uint8_t* bitmap, std::uint16_t fldOrder) { return bitmap[fldOrder]; }
namespace nox::schema {
bool Handheld(const NOX_DB* db);
}  // namespace nox::schema
")
# A public header may declare an internal for the engine's own use beside what it offers.
file(WRITE "${WORK_DIR}/engine/NoxValue.h" "#pragma once
[[nodiscard]] NOX_ERR ParseValueText(NOX_DB* db, const char* text, NOX_TYPE type, NOX_VALUE* value);
void NoxFreeValueText(NOX_VALUE* value);
")
# file, the line it holds, and whether that line breaks a wall
set(cases
  "conduit/Mirror.cpp|#include \"engine/storage/ZpoJournal.h\"|breaks"
  "tools/Tool.cpp|#  include <engine/sql/NoxWhere.h>|breaks"
  "desktop/data/Reader.h|#include \"engine/NoxSchema.h\"|breaks"
  "tests/desktop/data/ReaderTest.cpp|#include \"engine/NoxSelect.h\"|breaks"
  "syncprovider/Store.cpp|#include \"engine/NoxClasses.h\"|passes"
  "conduit/Pair.cpp|#include \"engine/NoxRawRecords.h\"|passes"
  "desktop/data/Values.cpp|#include \"engine/NoxValue.h\"|passes"
  "tests/engine/SchemaTest.cpp|#include \"engine/NoxSchema.h\"|passes"
  "tests/fuzz/FuzzWhere.cpp|#include \"engine/sql/NoxWhere.h\"|passes"
  "engine/NoxCursor.cpp|#include \"engine/NoxSelect.h\"|passes"
  "desktop/ui/Walker.cpp|  CNoxRecordset rs|breaks"
  "desktop/ui/Codes.h|  if (code == NOX_OK) return|breaks"
  "desktop/ui/Notes.cpp|  int count = 0  // once a CNoxRecordset, now records|passes"
  "desktop/data/Lists.cpp|  CNoxRecordset rs|passes"
  "engine/NoxClasses.h|#include \"engine/NoxSchema.h\"|breaks"
  "engine/NoxStatements.h|#include \"engine/NoxTypes.h\"|passes"
  "desktop/data/Day.cpp|#include \"desktop/ui/DayPage.h\"|breaks"
  "desktop/data/Chart.cpp|#include <platform/mfc/Afx.h>|breaks"
  "desktop/data/Paths.cpp|#include \"platform/win/WinFile.h\"|passes"
  "desktop/ui/DayPage.cpp|#include \"platform/mfc/Afx.h\"|passes"
  "engine/NoxDesc.cpp|#include \"desktop/data/Paths.h\"|breaks"
  "engine/storage/ZpoFile.cpp|#include \"platform/mfc/Afx.h\"|breaks"
  "engine/storage/ZpoPlace.cpp|#include \"engine/Nox.h\"|breaks"
  "engine/storage/ZpoWords.h|#  include <engine/sql/NoxLexer.h>|breaks"
  "engine/storage/ZpoQueue.cpp|#include \"engine/storage/ZpoFile.h\"|passes"
  "engine/storage/ZpoBits.cpp|#include \"base/Bytes.h\"|passes"
  "desktop/data/Sizes.cpp|#include \"engine/storage/ZpoContext.h\"|breaks"
  "bench/Fill.cpp|#include \"engine/storage/ZpoContext.h\"|breaks"
  "tests/tools/ConvertTest.cpp|#include \"engine/storage/ZpoContext.h\"|breaks"
  "tools/Convert.cpp|#include \"engine/storage/ZpoContext.h\"|passes"
  "tools/Peek.cpp|#include \"engine/storage/ZpoContainer.h\"|breaks"
  "tests/engine/storage/StoreTest.cpp|#include \"engine/storage/ZpoStore.h\"|passes"
  "engine/NoxText.cpp|#include \"platform/win/WinFile.h\"|passes"
  "conduit/Sync.cpp|#include \"syncprovider/Folder.h\"|breaks"
  "syncprovider/Device.cpp|#include \"conduit/RecordMap.h\"|breaks"
  "syncprovider/Journal.cpp|#include \"engine/NoxJournal.h\"|passes"
  "tools/Dump.cpp|  GetRcdFldValue(db, rowID, desc, 0)|breaks"
  "desktop/data/Merge.cpp|  if (nox::schema::NamesEqual(a, b)) return|breaks"
  "tests/conduit/FlagsTest.cpp|  EXPECT_TRUE(IsFldNull (bits, 2))|breaks"
  "conduit/Image.cpp|  const auto size = NoxBitmapSize(count)|passes"
  "desktop/exchange/Import.cpp|  if (ParseValueText(db, text, type, &value) != NOX_OK) return|breaks"
  "desktop/exchange/Export.cpp|  NoxFreeValueText(&value)|passes"
  "syncprovider/Settings.cpp|  bool Handheld(const Settings& s) { return s.handheld }|passes"
  "tests/tools/ScriptTest.cpp|  Expect(\"Function:GetRcdFldValue(x) failed\")|passes"
  "tools/Rows.cpp|  image.GetRcdFldValue(desc, 0)  // GetRcdFldValue(db) is the engine's|passes"
  "tests/engine/RecordTest.cpp|  GetRcdFldValue(db, 1, desc, 0)|passes"
  "tests/fuzz/FuzzRecord.cpp|  nox::schema::Handheld(db)|passes"
  "desktop/ui/Quit.cpp|#include \"platform/win/Registry.h\"|breaks"
  "desktop/ui/Weight.cpp|# include <desktop/data/ProductKey.h>|breaks"
  "desktop/ui/Start.cpp|  HKEY key = nullptr|breaks"
  "desktop/ui/Backup.h|  RegCloseKey (key)|breaks"
  "desktop/ui/App.cpp|  RegisterShellTemplates()|passes"
  "desktop/ui/Plan.cpp|  Record(kg)  // once HKEY and RegSetValueEx(key)|passes"
  "desktop/ui/Days.cpp|#include \"desktop/data/ProgramFiles.h\"|passes"
  "desktop/data/Key.cpp|#include \"platform/win/Registry.h\"|passes"
  "desktop/data/Settings.cpp|  HKEY key = OpenProductKey()|passes"
  "desktop/exchange/Progress.cpp|#include \"platform/mfc/Dialog.h\"|breaks"
  "desktop/sync/Pair.cpp|#include \"platform/mfc/Afx.h\"|breaks"
  "conduit/Dialog.cpp|#include \"platform/mfc/Dialog.h\"|passes"
  "platform/ce/Repl.h|#include \"platform/mfc/AfxTypes.h\"|passes"
  "desktop/data/Dates.cpp|#include <QDate>|breaks"
  "conduit/Names.cpp|#include <QtCore/QString>|breaks"
  "platform/mfc/Wnd.cpp|#include <QtWidgets/QWidget>|passes"
  "desktop/ui/Food.cpp|  if (NoxInsert(db, table, values) != 0) return|breaks"
  "installer/Copy.cpp|  zpoDeleteDatabase(path)|breaks"
  "platform/win/Clock.cpp|  const ZPO_KIND kind = 30|breaks"
  "base/Words.h|  // NOX_INT16 is the engine's, not ours|passes")

# Each layer and program including a header of each one (a row: the including folder, then + where
# the include passes and x where it breaks a wall, for the folders in this order).
set(folders base platform engine desktop/data desktop/sync desktop/exchange desktop/ui conduit syncprovider installer tools
    bench)
set(reach
  "base              + x x x x x x x x x x x"
  "platform          + + x x x x x x x x x x"
  "engine            + + + x x x x x x x x x"
  "desktop/data      + + + + x x x x x x x x"
  "desktop/sync      + + + + + x x x x x x x"
  "desktop/exchange  + + + + + + x x x x x x"
  "desktop/ui        + + x + + + + x x x x x"
  "conduit           + + + + + x x + x x x x"
  "syncprovider      + + + + + x x x + x x x"
  "installer         + + x x x x x x x + x x"
  "tools             + + + + + x x x x x + x"
  "bench             + + + + + x x x x x x +")
# What each folder's header is: for the engine a public one, so that only the order decides.
set(header_base "base/Bytes.h")
set(header_platform "platform/win/WinFile.h")
set(header_engine "engine/NoxClasses.h")
foreach(row IN LISTS reach)
  string(REGEX MATCHALL "[^ ]+" cells "${row}")
  list(POP_FRONT cells from)
  foreach(to IN LISTS folders)
    list(POP_FRONT cells cell)
    set(header "${to}/Shared.h")
    if(DEFINED header_${to})
      set(header "${header_${to}}")
    endif()
    set(verdict passes)
    if(cell STREQUAL "x")
      set(verdict breaks)
    endif()
    string(REPLACE "/" "_" name "${to}")
    list(APPEND cases "${from}/Reach_${name}.cpp|#include \"${header}\"|${verdict}")
  endforeach()
endforeach()
set(expected 0)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 file)
  list(GET parts 1 line)
  file(WRITE "${WORK_DIR}/${file}" "// a file of the scratch tree\n${line}\n")
  list(GET parts 2 verdict)
  if(verdict STREQUAL "breaks")
    math(EXPR expected "${expected} + 1")
  endif()
endforeach()

execute_process(COMMAND "${CMAKE_COMMAND}" -DSOURCE_DIR=${WORK_DIR} -P "${WALLS}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
set(failures "")
if(result EQUAL 0)
  list(APPEND failures "the check passed a tree with broken walls")
endif()
if(NOT output MATCHES "${expected} include\\(s\\) or name\\(s\\) break a layer wall")
  list(APPEND failures "the check did not count ${expected} broken walls")
endif()
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 file)
  list(GET parts 2 verdict)
  string(FIND "${output}" "${file}:" at)
  if(verdict STREQUAL "breaks" AND at EQUAL -1)
    list(APPEND failures "${file} was not named")
  elseif(verdict STREQUAL "passes" AND NOT at EQUAL -1)
    list(APPEND failures "${file} was named")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK_DIR}")
if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "A layer wall is not kept:\n  ${text}\nThe check said:\n${output}")
endif()
message(STATUS "Every layer wall names each break across it, and only those")

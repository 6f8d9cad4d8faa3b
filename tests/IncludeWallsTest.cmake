# The engine's walls on a small tree written here (cmake -P, WORK_DIR a scratch folder, WALLS the
# wall script): a private engine header included outside the engine, or an engine type a dialog
# names, must fail the check and be named with its file, while the public headers, the engine's
# own tests and its fuzz targets, comments and the data layer pass.
cmake_minimum_required(VERSION 3.20)
if(NOT WORK_DIR OR NOT WALLS)
  message(FATAL_ERROR "IncludeWallsTest.cmake needs -DWORK_DIR=<scratch folder> -DWALLS=<IncludeWalls.cmake>")
endif()

file(REMOVE_RECURSE "${WORK_DIR}")
# file, the include line it holds, and whether that include breaks the wall
set(cases
  "conduit/Mirror.cpp|#include \"engine/storage/ZpoContext.h\"|breaks"
  "tools/Tool.cpp|#  include <engine/sql/NoxWhere.h>|breaks"
  "desktop/data/Reader.h|#include \"engine/NoxSchema.h\"|breaks"
  "tests/desktop/data/ReaderTest.cpp|#include \"engine/NoxCursor.h\"|breaks"
  "syncprovider/Store.cpp|#include \"engine/NoxClasses.h\"|passes"
  "conduit/Pair.cpp|#include \"engine/NoxRawRecords.h\"|passes"
  "desktop/data/Values.cpp|#include \"engine/NoxValue.h\"|passes"
  "tests/engine/SchemaTest.cpp|#include \"engine/NoxSchema.h\"|passes"
  "tests/fuzz/FuzzWhere.cpp|#include \"engine/sql/NoxWhere.h\"|passes"
  "engine/NoxCursor.cpp|#include \"engine/NoxSelect.h\"|passes"
  "desktop/ui/Walker.cpp|  CNoxRecordset rs|breaks"
  "desktop/ui/Codes.h|  if (code == NOX_OK) return|breaks"
  "desktop/ui/Notes.cpp|  int count = 0  // once a CNoxRecordset, now records|passes"
  "desktop/data/Lists.cpp|  CNoxRecordset rs|passes")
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
  list(APPEND failures "the check passed a tree with private engine includes")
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
  message(FATAL_ERROR "The engine's wall is not kept:\n  ${text}\nThe check said:\n${output}")
endif()
message(STATUS "The engine's wall names every private include outside the engine, and only those")

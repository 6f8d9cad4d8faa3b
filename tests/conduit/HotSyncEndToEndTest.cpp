// Whole HotSync runs in this process against a handheld whose databases pdbtool made from the
// shipped catalogues and a user's databases: the first synchronise run, a run with nothing to do,
// edits and new rows on either side, a cascading deletion, both overwrite directions, Sync Manager
// failures followed by a clean run, and handheld database names that would leave the run folder.
// Handheld edits go the way a handheld application makes them: pdbtool export, the engine through
// noxsql, pdbtool import.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "conduit/ConduitSettings.h"
#include "conduit/HotSyncRun.h"
#include "conduit/RecordMap.h"
#include "desktop/data/DataManager.h"
#include "desktop/data/ProgramFiles.h"
#include "engine/NoxCatalog.h"
#include "engine/NoxClasses.h"
#include "engine/NoxCursor.h"
#include "engine/NoxEnvironment.h"
#include "engine/NoxTableDesc.h"
#include "platform/palm/PdbFile.h"
#include "platform/palm/SyncMgr.h"
#include "platform/win/WinFile.h"
#include "platform/win/WinMessageBox.h"
#include "tests/conduit/InstallFolder.h"
#include "tests/conduit/MessageBoxLog.h"
#include "tests/support/ChildProgram.h"
#include "tests/support/DesktopLeftovers.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/StoppedImport.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

constexpr DWORD kCreator = palm::FourCc("V318");
constexpr DWORD kData = palm::FourCc("DATA");
constexpr char kUser[] = "Ann";
constexpr WORD kPlan = 1;
const char* const kBases[] = {"FoodDB", "ExerDB", "UserDB", "DailyDB1"};

// The text as one word of a shell command line.
std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The lines of each "[table]" block sorted: the two sides may hold a table's rows in another order.
std::string SortedRows(const std::string& rows) {
  std::string out;
  std::vector<std::string> block;
  auto flush = [&] {
    std::sort(block.begin(), block.end());
    for (const std::string& line : block) out += line + "\n";
    block.clear();
  };
  std::size_t start = 0;
  while (start < rows.size()) {
    std::size_t end = rows.find('\n', start);
    if (end == std::string::npos) end = rows.size();
    const std::string line = rows.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line[0] == '[') {
      flush();
      out += line + "\n";
    } else {
      block.push_back(line);
    }
  }
  flush();
  return out;
}

// Runs a command line; its standard output, and the exit status in *status.
std::string Shell(const std::string& command, int* status) {
  std::string output;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) {
    *status = -1;
    return output;
  }
  std::array<char, 4096> chunk{};
  while (std::size_t n = std::fread(chunk.data(), 1, chunk.size(), pipe)) output.append(chunk.data(), n);
  *status = pclose(pipe);
  return output;
}

std::string ShellOk(const std::string& command) {
  int status = 0;
  std::string output = Shell(command, &status);
  EXPECT_EQ(status, 0) << command << "\n" << output;
  return output;
}

// One handheld record as the conduit and the handheld see it.
struct HandheldRecord {
  std::uint8_t attributes;
  std::uint32_t uniqueId;
  std::vector<std::uint8_t> data;
  bool operator==(const HandheldRecord&) const = default;
};

class HotSyncEndToEndTest : public testing::Test {
 protected:
  tv::test::ScopedEnv noPauses_{tv::test::kNoReadingPauses.first.c_str(), tv::test::kNoReadingPauses.second.c_str()};
  // Where the runs keep the mirrors: the run folder unless the HotSync Manager names the user's.
  std::string mirrorFolder_;

  void SetUp() override {
    OpenConduitErrorLog();
    fs::create_directories(Staging());
    for (const char* catalog : {"FoodDB.wde", "ExerDB.wde"})
      fs::copy_file(std::string(TV_CATALOG_DIR) + "/" + catalog, Staging() + "/" + catalog);
    MakeUserDatabases();
    ASSERT_TRUE(palm::sync::BeginSession(kUser));
    fs::create_directories(Ram());
    for (const char* base : kBases)
      ShellOk(Quote(TV_PDBTOOL_PATH) + " create --name " + base + " " + Quote(Staging() + "/" + base + ".wde") +
              " " + Quote(RamFile(base)));
  }
  void TearDown() override {
    palm::sync::DisarmFaults();
    palm::sync::EndSession();
  }

  // A user with one plan and its days, made by the data layer as the desktop program makes them.
  void MakeUserDatabases() {
    CDataManager data("C:\\staging");
    ASSERT_EQ(data.OpenDatabases(), NOX_OK) << data.ErrorText;
    UserProfileRec user{};
    std::snprintf(user.UserName, sizeof user.UserName, "ANN");
    ASSERT_TRUE(data.UserDatabase.InsertUserProfile(&user)) << data.ErrorText;
    ProgramRec plan{0, user.UserID, "", 90, 80, 20050301, 20050310, 0, 0, 0};
    std::snprintf(plan.ProgramName, sizeof plan.ProgramName, "SPRING");
    ASSERT_TRUE(data.UserDatabase.InsertProgram(&plan)) << data.ErrorText;
    ASSERT_EQ(plan.ProgramID, kPlan);
    ASSERT_TRUE(data.ChangeDailyDatabase(DailyDatabaseName(kPlan).c_str())) << data.ErrorText;
    for (DWORD date = 20050301; date <= 20050303; ++date) {
      DailySummaryRec day{};
      day.SumyProgramID = kPlan;
      day.SumyDate = date;
      ASSERT_TRUE(data.DailyDatabase.InsertDailySummary(day)) << data.ErrorText;
    }
  }

  std::string Staging() const { return machine_.prefix().file("drive_c/staging"); }
  std::string Folder() const { return machine_.File(""); }
  std::string Ram() const { return palm::sync::RamFolder(kUser); }
  std::string RamFile(const std::string& name) const { return Ram() + "/" + palm::sync::DatabaseFileName(name); }
  std::string Desktop(const std::string& base, const char* extension = ".wde") const {
    return machine_.File(base + extension);
  }

  long Run(DWORD syncType) {
    CSyncProperties properties;
    properties.syncType = syncType;
    properties.creator = kCreator;
    properties.dbType = kData;
    std::snprintf(properties.userName, sizeof properties.userName, "%s", kUser);
    log_.boxes.clear();
    const long result = RunHotSync(&Progress, properties);
    palm::sync::EndSession();  // the host writes what is still open and ends the HotSync
    EXPECT_TRUE(palm::sync::BeginSession(kUser));
    return result;
  }
  static long Progress(const char*) { return 0; }

  // The engine, as the handheld application: export, statements, import.
  void EditHandheld(const std::string& base, const std::string& statements) {
    const std::string engineFile = machine_.prefix().file("edit-" + base + ".hh");
    ShellOk(Quote(TV_PDBTOOL_PATH) + " export " + Quote(RamFile(base)) + " " + Quote(engineFile));
    ShellOk("printf '%s\\n' " + Quote(statements) + " | " + Quote(TV_NOXSQL_PATH) + " --handheld " + Quote(engineFile));
    ShellOk(Quote(TV_PDBTOOL_PATH) + " import " + Quote(engineFile) + " " + Quote(RamFile(base)));
    fs::remove(engineFile);
    fs::remove(engineFile + ".pdbinfo");
  }
  // The engine, as the desktop program.
  void EditDesktop(const std::string& base, const std::string& statements) {
    ShellOk("printf '%s\\n' " + Quote(statements) + " | " + Quote(TV_NOXSQL_PATH) + " " + Quote(Desktop(base)));
  }

  // Every live row of every table, in storage order, as noxsql prints them.
  static std::string Rows(const std::string& file, bool handheld) {
    CNoxEnvironment environment("Trimvantage", kCreator, true);
    CNoxDatabase db;
    EXPECT_EQ(db.SetParams(kCreator, file.c_str(), "DATA", &environment), NOX_OK);
    db.SetByteOrder(handheld ? 1 : 0);
    if (db.Open() != NOX_OK) {
      ADD_FAILURE() << file << ": " << db.GetErrorText();
      return "";
    }
    std::vector<std::string> tables;
    EXPECT_EQ(NoxListTables(db.GetHandle(), &tables), NOX_OK);
    std::string rows;
    for (const std::string& table : tables) {
      rows += "[" + table + "]\n";
      CNoxRecordset rs(db);
      if (rs.Open(table.c_str()) != NOX_OK) {
        ADD_FAILURE() << file << " " << table;
        continue;
      }
      const std::uint16_t fields = NoxGetResultDesc(rs.GetResultSet())->FieldCount();
      for (std::uint16_t i = 0; i < rs.GetRecordCount(); ++i) {
        if (i > 0) {
          EXPECT_EQ(rs.Move(1), NOX_OK);
        }
        for (std::uint16_t field = 0; field < fields; ++field) {
          const char* text = rs.GetText(field);
          rows += (field > 0 ? "|" : "") + std::string(text ? text : "<unreadable>");
        }
        rows += "\n";
      }
    }
    db.Close();
    return rows;
  }
  // The handheld database's rows, and its stamp in *stamp.
  std::string HandheldRows(const std::string& base, DWORD* stamp = nullptr) {
    const std::string engineFile = machine_.prefix().file("look-" + base + ".hh");
    ShellOk(Quote(TV_PDBTOOL_PATH) + " export " + Quote(RamFile(base)) + " " + Quote(engineFile));
    std::string rows = Rows(engineFile, true);
    if (stamp) *stamp = Stamp(engineFile, true);
    fs::remove(engineFile);
    fs::remove(engineFile + ".pdbinfo");
    return rows;
  }
  std::string DesktopRows(const std::string& base) { return Rows(Desktop(base), false); }

  std::vector<HandheldRecord> HandheldRecords(const std::string& base) const {
    palm::PdbDatabase db;
    std::string error;
    EXPECT_TRUE(palm::LoadPdbFile(RamFile(base), &db, &error)) << error;
    std::vector<HandheldRecord> records;
    for (const palm::PdbRecord& record : db.records) records.push_back({record.attributes, record.uniqueId, record.data});
    return records;
  }

  static DWORD Stamp(const std::string& path, bool handheldOrder) {
    CNoxEnvironment environment("Trimvantage", kCreator, true);
    CNoxDatabase db;
    EXPECT_EQ(db.SetParams(kCreator, path.c_str(), "DATA", &environment), NOX_OK);
    db.SetByteOrder(handheldOrder ? 1 : 0);
    DWORD stamp = 0;
    EXPECT_EQ(db.GetStamp(&stamp), NOX_OK) << path;
    return stamp;
  }
  // Both sides hold the same rows of every product database, under one stamp.
  void ExpectBothSidesEqual() {
    for (const char* base : kBases) {
      SCOPED_TRACE(base);
      DWORD stamp = 0;
      EXPECT_EQ(SortedRows(HandheldRows(base, &stamp)), SortedRows(DesktopRows(base)));
      EXPECT_NE(stamp, 0u);
      EXPECT_EQ(Stamp(Desktop(base), false), stamp);
      EXPECT_EQ(Stamp(mirrorFolder_.empty() ? Desktop(base, ".pde") : mirrorFolder_ + "/" + base + ".pde", true), stamp);
    }
  }

  void ExpectSuccess(long result) {
    EXPECT_EQ(result, 0);
    for (const tv::test::Box& box : log_.boxes) ADD_FAILURE() << box.caption << ": " << box.text;
  }
  void ExpectFailureShown(long result) {
    EXPECT_NE(result, 0);
    ASSERT_FALSE(log_.boxes.empty());
    EXPECT_EQ(log_.boxes.back().caption, "Errors");
  }

  tv::test::InstallFolder machine_;
  tv::test::MessageBoxLog log_;
};

TEST_F(HotSyncEndToEndTest, FirstRunBuildsTheDesktopAndASecondRunChangesNothing) {
  const std::string foodBefore = HandheldRows("FoodDB");
  ExpectSuccess(Run(kSyncFast));
  for (const char* base : kBases) {
    for (const char* extension : {".wde", ".pde", ".dat"})
      EXPECT_TRUE(fs::exists(Desktop(base, extension))) << base << extension;
  }
  EXPECT_EQ(DesktopRows("FoodDB"), foodBefore);
  ExpectBothSidesEqual();

  std::map<std::string, std::vector<HandheldRecord>> handheld;
  std::map<std::string, std::string> desktop;
  for (const char* base : kBases) {
    handheld[base] = HandheldRecords(base);
    desktop[base] = DesktopRows(base);
  }
  ExpectSuccess(Run(kSyncFast));
  for (const char* base : kBases) {
    EXPECT_EQ(HandheldRecords(base), handheld[base]) << base;
    EXPECT_EQ(DesktopRows(base), desktop[base]) << base;
  }
}

// The second round follows a conduit of another version, which throws the last-synced state away:
// its edits must still cross, once.
TEST_F(HotSyncEndToEndTest, EditsAndNewRowsOfEitherSideReachTheOther) {
  ExpectSuccess(Run(kSyncFast));
  for (const bool otherVersion : {false, true}) {
    SCOPED_TRACE(otherVersion ? "after a conduit of another version" : "same conduit");
    const std::string round = otherVersion ? " 2" : "";
    const std::string handheldID = otherVersion ? "902" : "900", desktopID = otherVersion ? "903" : "901";
    EditHandheld("FoodDB", "update FoodGroup set FoodGroupName = 'FRUITS FROM THE HANDHELD" + round +
                               "' where FoodGroupID = 2\n"
                               "insert into FoodGroup values(" + handheldID + ",'HANDHELD GROUP')");
    EditDesktop("FoodDB", "update FoodGroup set FoodGroupName = 'DAIRY FROM THE DESKTOP" + round +
                              "' where FoodGroupID = 1\n"
                              "insert into FoodGroup values(" + desktopID + ",'DESKTOP GROUP')");
    if (otherVersion) {
      EditHandheld("DailyDB1", "update DailySummary set SumyWaterIntake = 8.5 where SumyDate = 20050302");
      SetSetting(kConduitVersionKey, "256");
    }
    ExpectSuccess(Run(kSyncFast));
    for (const std::string& rows : {HandheldRows("FoodDB"), DesktopRows("FoodDB")}) {
      for (const std::string& row : {"2|FRUITS FROM THE HANDHELD" + round + "\n", "1|DAIRY FROM THE DESKTOP" + round + "\n",
                                     handheldID + "|HANDHELD GROUP", desktopID + "|DESKTOP GROUP"})
        EXPECT_NE(rows.find(row), std::string::npos) << row << "\n" << rows;
    }
    if (otherVersion) {
      EXPECT_NE(DesktopRows("DailyDB1").find("|8.5"), std::string::npos);
    }
    ExpectBothSidesEqual();
  }
}

TEST_F(HotSyncEndToEndTest, AFoodGroupDeletedOnTheHandheldTakesItsSubgroupsAndFoodsOnTheDesktop) {
  ExpectSuccess(Run(kSyncFast));
  ASSERT_NE(DesktopRows("FoodDB").find("\n1|101|WHOLE MILK"), std::string::npos);
  EditHandheld("FoodDB", ".delete FoodGroup | FoodGroupID = 1");
  ExpectSuccess(Run(kSyncFast));
  const std::string rows = DesktopRows("FoodDB");
  EXPECT_EQ(rows.find("DAIRY AND EGGS"), std::string::npos);
  EXPECT_EQ(rows.find("MILK AND CREAM"), std::string::npos);
  EXPECT_EQ(rows.find("WHOLE MILK"), std::string::npos);
  EXPECT_NE(rows.find("2|FRUITS"), std::string::npos);
  ExpectBothSidesEqual();
}

TEST_F(HotSyncEndToEndTest, OneSideOverwritesTheOther) {
  ExpectSuccess(Run(kSyncFast));

  EditDesktop("FoodDB", "update FoodGroup set FoodGroupName = 'LOST ON THE DESKTOP' where FoodGroupID = 2");
  EditHandheld("FoodDB", "update FoodGroup set FoodGroupName = 'KEPT FROM THE HANDHELD' where FoodGroupID = 3");
  ExpectSuccess(Run(kSyncHandheldToDesktop));
  std::string rows = DesktopRows("FoodDB");
  EXPECT_EQ(rows.find("LOST ON THE DESKTOP"), std::string::npos);
  EXPECT_NE(rows.find("3|KEPT FROM THE HANDHELD"), std::string::npos);
  EXPECT_EQ(SortedRows(rows), SortedRows(HandheldRows("FoodDB")));

  EditHandheld("FoodDB", "update FoodGroup set FoodGroupName = 'LOST ON THE HANDHELD' where FoodGroupID = 4");
  EditDesktop("FoodDB", "update FoodGroup set FoodGroupName = 'KEPT FROM THE DESKTOP' where FoodGroupID = 5");
  ExpectSuccess(Run(kSyncDesktopToHandheld));
  rows = HandheldRows("FoodDB");
  EXPECT_EQ(rows.find("LOST ON THE HANDHELD"), std::string::npos);
  EXPECT_NE(rows.find("5|KEPT FROM THE DESKTOP"), std::string::npos);
  ExpectBothSidesEqual();

  // Both are in step again: a synchronise run finds nothing to do.
  const std::vector<HandheldRecord> before = HandheldRecords("FoodDB");
  ExpectSuccess(Run(kSyncFast));
  EXPECT_EQ(HandheldRecords("FoodDB"), before);
}

TEST_F(HotSyncEndToEndTest, HandheldOverwritesDesktopDropsOnlyWhatTheHandheldLacks) {
  ExpectSuccess(Run(kSyncFast));
  fs::copy_file(Desktop("DailyDB1"), Desktop("DailyDB2"));  // a plan the handheld does not have
  // The handheld's food catalogue is older than its mirror, as after restoring a backup.
  DWORD stamp = Stamp(Desktop("FoodDB", ".pde"), true);
  {
    CNoxEnvironment environment("Trimvantage", kCreator, true);
    CNoxDatabase mirror;
    ASSERT_EQ(mirror.SetParams(kCreator, Desktop("FoodDB", ".pde").c_str(), "DATA", &environment), NOX_OK);
    mirror.SetByteOrder(1);
    ASSERT_EQ(mirror.SetStamp(stamp + 100), NOX_OK);
  }
  std::unique_ptr<RecordMap> map = ReadRecordMap(Desktop("FoodDB", ".dat"));
  ASSERT_TRUE(map);
  map->stamp = stamp + 100;
  ASSERT_TRUE(WriteRecordMap(Desktop("FoodDB", ".dat"), map.get()));
  EditDesktop("FoodDB", "update FoodGroup set FoodGroupName = 'KEPT ON THE DESKTOP' where FoodGroupID = 2");

  ExpectSuccess(Run(kSyncHandheldToDesktop));
  EXPECT_FALSE(fs::exists(Desktop("DailyDB2")));
  EXPECT_NE(DesktopRows("FoodDB").find("2|KEPT ON THE DESKTOP"), std::string::npos);
  for (const char* base : {"ExerDB", "UserDB", "DailyDB1"})
    EXPECT_EQ(SortedRows(HandheldRows(base)), SortedRows(DesktopRows(base))) << base;
}

// A Sync Manager call that fails on its nth use, with edits waiting on both sides.
struct SyncManagerFault {
  const char* call;
  unsigned nth;
};
void PrintTo(const SyncManagerFault& fault, std::ostream* out) { *out << fault.call << " #" << fault.nth; }

class SyncManagerFailureTest : public HotSyncEndToEndTest, public testing::WithParamInterface<SyncManagerFault> {};

TEST_P(SyncManagerFailureTest, IsReportedAndTheNextRunLosesNothing) {
  ExpectSuccess(Run(kSyncFast));
  EditHandheld("FoodDB", "update FoodGroup set FoodGroupName = 'HANDHELD EDIT' where FoodGroupID = 2");
  EditDesktop("FoodDB", "update FoodGroup set FoodGroupName = 'DESKTOP EDIT' where FoodGroupID = 3");
  palm::sync::ArmFault(GetParam().call, GetParam().nth);
  ExpectFailureShown(Run(kSyncFast));
  palm::sync::DisarmFaults();

  ExpectSuccess(Run(kSyncFast));
  for (const std::string& rows : {HandheldRows("FoodDB"), DesktopRows("FoodDB")}) {
    EXPECT_NE(rows.find("2|HANDHELD EDIT"), std::string::npos) << rows;
    EXPECT_NE(rows.find("3|DESKTOP EDIT"), std::string::npos) << rows;
  }
  ExpectBothSidesEqual();
}

INSTANTIATE_TEST_SUITE_P(EachCall, SyncManagerFailureTest,
                         testing::Values(SyncManagerFault{"SyncOpenDB", 1}, SyncManagerFault{"SyncReadNextModifiedRec", 1},
                                         SyncManagerFault{"SyncResetSyncFlags", 1}, SyncManagerFault{"SyncDeleteDB", 1},
                                         SyncManagerFault{"SyncCreateDB", 1}, SyncManagerFault{"SyncWriteRec", 3},
                                         SyncManagerFault{"SyncCloseDB", 2}, SyncManagerFault{"SyncPurgeAllRecs", 1},
                                         SyncManagerFault{"SyncPurgeDeletedRecs", 1},
                                         SyncManagerFault{"SyncReadRecordByIndex", 1}),
                         [](const testing::TestParamInfo<SyncManagerFault>& info) {
                           return std::string(info.param.call) + std::to_string(info.param.nth);
                         });

// A reinstall or a catalogue upgrade puts the shipped catalogues in the program folder (and the
// queued ones on the handheld) under the stamp they were built with: rows at other places than
// the last sync left. The next HotSync merges them without a key conflict.
// An import stopped while it put its databases in place, the built food database beside the live
// one set aside: the run first finishes or undoes it, as the program's next start would, so that
// the handheld's change goes into the database the desktop keeps. A record it cannot trust stops
// the run before anything is read or written.
TEST_F(HotSyncEndToEndTest, AnImportStoppedHalfWayIsSettledBeforeTheMerge) {
  ExpectSuccess(Run(kSyncFast));
  const auto stoppedImport = [&](const std::string& handheldName, const std::string& builtName, bool builtInPlace,
                                 bool cutRecord) {
    EditHandheld("FoodDB", "update FoodGroup set FoodGroupName = '" + handheldName + "' where FoodGroupID = 2");
    fs::copy_file(Desktop("FoodDB"), Desktop("FoodDB", ".wde.importing"));
    ShellOk("printf '%s\\n' " + Quote("update FoodGroup set FoodGroupName = '" + builtName + "' where FoodGroupID = 1") +
            " | " + Quote(TV_NOXSQL_PATH) + " " + Quote(Desktop("FoodDB", ".wde.importing")));
    const std::string record = tv::test::FoodPlacementRecord(Desktop("FoodDB", ".wde.importing"));
    fs::rename(Desktop("FoodDB"), Desktop("FoodDB", ".wde.before-import"));
    if (builtInPlace) fs::rename(Desktop("FoodDB", ".wde.importing"), Desktop("FoodDB"));
    std::ofstream(Desktop("Import", ".placement"), std::ios::binary)
        << (cutRecord ? record.substr(0, record.size() - 1) : record);
  };
  for (const tv::test::StoppedImportCase& c : tv::test::kStoppedImportCases) {
    SCOPED_TRACE(c.what);
    stoppedImport(c.peerName, c.builtName, c.builtInPlace, false);
    ExpectSuccess(Run(kSyncFast));
    for (const char* left : tv::test::kPlacementFiles) EXPECT_FALSE(fs::exists(machine_.File(left))) << left;
    const std::string rows = DesktopRows("FoodDB");
    EXPECT_NE(rows.find("\n2|" + std::string(c.peerName) + "\n"), std::string::npos) << rows;
    EXPECT_EQ(rows.find("\n1|" + std::string(c.builtName) + "\n") != std::string::npos, c.builtInPlace) << rows;
    ExpectBothSidesEqual();
  }

  // The same state under a record cut off before its last line end.
  stoppedImport("PEER WAITING", "BUILT WAITING", false, true);
  // The error log, which the refusal writes, aside.
  const auto desktopFiles = [&] {
    auto files = tv::test::FolderSnapshot(Folder());
    files.erase("ConduitErrors.Log");
    return files;
  };
  const auto desktopBefore = desktopFiles();
  const auto handheldBefore = tv::test::FolderSnapshot(Ram());
  EXPECT_EQ(Run(kSyncFast), kRunRefused);
  ASSERT_EQ(log_.boxes.size(), 1u);
  EXPECT_EQ(log_.boxes[0].caption, "Errors");
  const std::string said = "\\Import.placement\" cannot be used: line 3 has no end.";
  EXPECT_NE(log_.boxes[0].text.find(said), std::string::npos) << log_.boxes[0].text;
  EXPECT_NE(machine_.Read("ConduitErrors.Log").find(said), std::string::npos);
  EXPECT_EQ(desktopFiles(), desktopBefore);
  EXPECT_EQ(tv::test::FolderSnapshot(Ram()), handheldBefore);
}

TEST_F(HotSyncEndToEndTest, AReinstalledCatalogueSyncsWithoutAConflict) {
  ExpectSuccess(Run(kSyncFast));
  EditDesktop("FoodDB", "insert into FoodGroup values(0,'FIRST OF ALL')");
  EditDesktop("ExerDB", "update ExerciseGroup set ExerciseGroupName = 'RENAMED' where ExerciseGroupID = 2");
  ExpectSuccess(Run(kSyncFast));
  for (const char* catalog : {"FoodDB", "ExerDB"}) {
    fs::copy_file(Staging() + "/" + catalog + ".wde", Desktop(catalog), fs::copy_options::overwrite_existing);
    ShellOk(Quote(TV_PDBTOOL_PATH) + " create --name " + catalog + " " + Quote(Staging() + "/" + catalog + ".wde") +
            " " + Quote(RamFile(catalog)));
  }
  ExpectSuccess(Run(kSyncFast));
  EXPECT_EQ(machine_.Read("ConduitErrors.Log").find("conflicted"), std::string::npos) << machine_.Read("ConduitErrors.Log");
  ExpectBothSidesEqual();
}

// The Sync Manager cannot rename: a write-back that fails part way puts the handheld's old
// database back, so the handheld never stands without it.
TEST_F(HotSyncEndToEndTest, AFailedWriteBackLeavesTheHandheldItsDatabase) {
  ExpectSuccess(Run(kSyncFast));
  EditHandheld("FoodDB", "update FoodGroup set FoodGroupName = 'HANDHELD' where FoodGroupID = 2");
  EditDesktop("FoodDB", "update FoodGroup set FoodGroupName = 'DESKTOP' where FoodGroupID = 3");
  const std::string handheldBefore = HandheldRows("FoodDB");
  palm::sync::ArmFault("SyncWriteRec", 3);
  ExpectFailureShown(Run(kSyncFast));
  palm::sync::DisarmFaults();
  ASSERT_TRUE(fs::exists(RamFile("FoodDB")));
  EXPECT_EQ(HandheldRows("FoodDB"), handheldBefore);

  ExpectSuccess(Run(kSyncFast));
  for (const std::string& rows : {HandheldRows("FoodDB"), DesktopRows("FoodDB")}) {
    EXPECT_NE(rows.find("2|HANDHELD"), std::string::npos) << rows;
    EXPECT_NE(rows.find("3|DESKTOP"), std::string::npos) << rows;
  }
  ExpectBothSidesEqual();
}

TEST_F(HotSyncEndToEndTest, HandheldNamesThatWouldLeaveTheRunFolderTouchNothing) {
  ExpectSuccess(Run(kSyncFast));
  for (const char* name : {"DailyDB/../x", "DailyDB..", "../DailyDB2"})
    ShellOk(Quote(TV_PDBTOOL_PATH) + " create --name " + Quote(name) + " " + Quote(Staging() + "/FoodDB.wde") + " " +
            Quote(RamFile(name)));
  std::set<std::string> before;
  for (const auto& entry : fs::recursive_directory_iterator(machine_.prefix().path()))
    before.insert(entry.path().string());

  EXPECT_EQ(Run(kSyncFast), 0);
  for (const auto& entry : fs::recursive_directory_iterator(machine_.prefix().path()))
    EXPECT_TRUE(before.count(entry.path().string())) << entry.path();
  const std::string log = machine_.Read("ConduitErrors.Log");
  EXPECT_NE(log.find("DailyDB/../x"), std::string::npos) << log;
  EXPECT_NE(log.find("DailyDB.."), std::string::npos) << log;
  // The user is told which databases the run left alone.
  ASSERT_EQ(log_.boxes.size(), 1u);
  EXPECT_EQ(log_.boxes[0].caption, "Trimvantage");
  for (const char* name : {"'DailyDB/../x'", "'DailyDB..'", "'../DailyDB2'"})
    EXPECT_NE(log_.boxes[0].text.find(name), std::string::npos) << log_.boxes[0].text;
}

// A handheld database that does not decode stops no HotSync. Another program's is named and left
// alone while the product's sync; one of the product's fails only its own pair, which keeps
// both its sides as they were, and the run says which.
TEST_F(HotSyncEndToEndTest, AnUnreadableHandheldDatabaseIsNamedAndTheOthersSync) {
  ExpectSuccess(Run(kSyncFast));
  const std::string garbage = "this is no Palm database";
  std::ofstream(RamFile("Memo Pad"), std::ios::binary) << garbage;
  EditHandheld("FoodDB", "update FoodGroup set FoodGroupName = 'FROM THE HANDHELD' where FoodGroupID = 2");
  EXPECT_EQ(Run(kSyncFast), 0);
  ASSERT_EQ(log_.boxes.size(), 1u);
  EXPECT_EQ(log_.boxes[0].caption, "Trimvantage");
  EXPECT_NE(log_.boxes[0].text.find("The handheld database 'Memo Pad' cannot be read"), std::string::npos)
      << log_.boxes[0].text;
  EXPECT_NE(DesktopRows("FoodDB").find("2|FROM THE HANDHELD"), std::string::npos);
  ExpectBothSidesEqual();

  std::ofstream(RamFile("ExerDB"), std::ios::binary) << garbage;
  EditDesktop("ExerDB", "update ExerciseGroup set ExerciseGroupName = 'KEPT ON THE DESKTOP' where ExerciseGroupID = 1");
  const std::string exercises = DesktopRows("ExerDB");
  EditDesktop("FoodDB", "update FoodGroup set FoodGroupName = 'FROM THE DESKTOP' where FoodGroupID = 3");
  ExpectFailureShown(Run(kSyncFast));
  EXPECT_NE(log_.boxes.back().text.find("The handheld database 'ExerDB' cannot be read"), std::string::npos)
      << log_.boxes.back().text;
  std::ifstream damaged(RamFile("ExerDB"), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(damaged), {}), garbage);
  EXPECT_EQ(DesktopRows("ExerDB"), exercises);
  EXPECT_NE(HandheldRows("FoodDB").find("3|FROM THE DESKTOP"), std::string::npos);
}

// The copies cut runs left beside the desktop's databases go with the next run, and nothing else
// of a like name does.
TEST_F(HotSyncEndToEndTest, ARunRemovesWhatCutRunsLeftBesideTheDesktopsDatabasesAndNothingElse) {
  ExpectSuccess(Run(kSyncFast));
  const tv::test::PlantedLeftovers planted =
      tv::test::PlantDesktopLeftovers([&](const std::string& name) { return machine_.File(name); });
  ExpectSuccess(Run(kSyncFast));
  for (const std::string& name : planted.left) EXPECT_FALSE(fs::exists(machine_.File(name))) << name;
  for (const std::string& name : planted.kept) EXPECT_TRUE(fs::exists(machine_.File(name))) << name;
  ExpectBothSidesEqual();
}

// A HotSync that meets a failure the system names: the desktop's disk full, a damaged database on
// either side. The run fails, says which file on which side and why in the system's words, and
// what to do; neither side's database takes anything from it, and once that is done the next run
// ends with both sides equal.
enum class SyncCause { kDesktopDiskFull, kDamagedDesktopDatabase, kDamagedHandheldDatabase };
struct SyncFailureCase {
  const char* name;
  SyncCause cause;
  const char* said;
};
void PrintTo(const SyncFailureCase& c, std::ostream* out) { *out << c.name; }

class HotSyncFailureTest : public HotSyncEndToEndTest, public testing::WithParamInterface<SyncFailureCase> {};

TEST_P(HotSyncFailureTest, FailsTheRunAndSaysWhereAndWhyAndLosesNothing) {
  const SyncFailureCase& c = GetParam();
  const std::string garbage = "this is no database";
  ExpectSuccess(Run(kSyncFast));
  EditHandheld("FoodDB", "update FoodGroup set FoodGroupName = 'HANDHELD EDIT' where FoodGroupID = 2");
  EditDesktop("FoodDB", "update FoodGroup set FoodGroupName = 'DESKTOP EDIT' where FoodGroupID = 3");
  switch (c.cause) {
    case SyncCause::kDesktopDiskFull: win::ArmFileFault(true, 1, win::FileFault::kFull); break;
    case SyncCause::kDamagedDesktopDatabase:
      std::ofstream(Desktop("FoodDB"), std::ios::binary | std::ios::trunc) << garbage;
      break;
    case SyncCause::kDamagedHandheldDatabase:
      std::ofstream(RamFile("FoodDB"), std::ios::binary | std::ios::trunc) << garbage;
      break;
  }
  const auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  // The handheld's records as the handheld program reads them: a download clears their marks once
  // the mirror holds them, as it always does.
  const auto handheld = [&] {
    return c.cause == SyncCause::kDamagedHandheldDatabase ? read(RamFile("FoodDB")) : HandheldRows("FoodDB");
  };
  const std::string desktopBefore = read(Desktop("FoodDB"));
  const std::string handheldBefore = handheld();

  const long result = Run(kSyncFast);
  const bool full = win::FileFaultGiven();
  win::DisarmFileFault();
  EXPECT_EQ(full, c.cause == SyncCause::kDesktopDiskFull);
  ExpectFailureShown(result);
  const std::string text = log_.boxes.empty() ? "" : log_.boxes.back().text;
  EXPECT_NE(text.find(c.said), std::string::npos) << text;
  EXPECT_EQ(text.find("Palm Device"), std::string::npos) << text;
  EXPECT_TRUE(read(Desktop("FoodDB")) == desktopBefore);
  EXPECT_TRUE(handheld() == handheldBefore);

  // What the box says to do, then a run that ends with both sides equal and every edit kept.
  if (c.cause == SyncCause::kDamagedDesktopDatabase) fs::remove(Desktop("FoodDB"));
  if (c.cause == SyncCause::kDamagedHandheldDatabase) fs::remove(RamFile("FoodDB"));
  ExpectSuccess(Run(kSyncFast));
  ExpectBothSidesEqual();
  const std::string rows = DesktopRows("FoodDB");
  EXPECT_EQ(rows.find("2|HANDHELD EDIT") != std::string::npos, c.cause != SyncCause::kDamagedHandheldDatabase) << rows;
  EXPECT_EQ(rows.find("3|DESKTOP EDIT") != std::string::npos, c.cause != SyncCause::kDamagedDesktopDatabase) << rows;
}

INSTANTIATE_TEST_SUITE_P(
    Causes, HotSyncFailureTest,
    testing::Values(
        SyncFailureCase{"DesktopDiskFull", SyncCause::kDesktopDiskFull,
                        "on the desktop: There is no space left on the disk. Make room on the desktop's disk and "
                        "synchronize again."},
        SyncFailureCase{"DamagedDesktopDatabase", SyncCause::kDamagedDesktopDatabase,
                        "FoodDB.wde on the desktop: The file is damaged and cannot be read. Put back a copy of it from "
                        "a backup, or delete it on the desktop: the next synchronization then makes it again from the "
                        "handheld's."},
        SyncFailureCase{"DamagedHandheldDatabase", SyncCause::kDamagedHandheldDatabase,
                        "FoodDB on the handheld: The file is damaged and cannot be read. Put back a copy of it from a "
                        "backup, or delete it on the handheld: the next synchronization then makes it again from the "
                        "desktop's."}),
    [](const testing::TestParamInfo<SyncFailureCase>& info) { return std::string(info.param.name); });

#if defined(TV_HOTSYNC_HOST) && defined(TV_CONDUIT_LIBRARY)
// The host program of the machine loads the built conduit library and runs it in its own process,
// as a user runs a HotSync.
TEST_F(HotSyncEndToEndTest, TheHostProgramRunsTheConduitLibrary) {
  palm::sync::EndSession();  // the host opens the handheld's session itself
  const std::string host = "TRIMVANTAGE_PREFIX=" + Quote(machine_.prefix().path()) +
                           " QT_QPA_PLATFORM=offscreen " + tv::test::kNoReadingPauses.first + "=" +
                           tv::test::kNoReadingPauses.second + " timeout 120 " +
                           Quote(TV_HOTSYNC_HOST);
  ShellOk(host + " --register " + Quote(TV_CONDUIT_LIBRARY) + " --creator V318");
  auto hotSync = [&] { return ShellOk(host + " --user " + kUser + " --sync synchronize"); };

  mirrorFolder_ = machine_.prefix().file(std::string("palm/") + kUser);
  hotSync();
  // The handheld's last-synced state is kept in its user's folder.
  for (const char* base : kBases) {
    EXPECT_TRUE(fs::exists(machine_.prefix().file(std::string("palm/") + kUser + "/" + base + ".dat"))) << base;
    EXPECT_FALSE(fs::exists(Desktop(base, ".dat"))) << base;
  }
  ExpectBothSidesEqual();
  std::map<std::string, std::vector<HandheldRecord>> handheld;
  for (const char* base : kBases) handheld[base] = HandheldRecords(base);
  hotSync();
  for (const char* base : kBases) EXPECT_EQ(HandheldRecords(base), handheld[base]) << base;

  const std::string daysBefore = DesktopRows("DailyDB1");
  EditHandheld("DailyDB1", "update DailySummary set SumyWaterIntake = 8.5 where SumyDate = 20050302");
  EditDesktop("UserDB", "update Program set ProgramName = 'SUMMER' where ProgramID = 1");
  hotSync();
  EXPECT_NE(DesktopRows("DailyDB1"), daysBefore);
  EXPECT_NE(HandheldRows("UserDB").find("|SUMMER|"), std::string::npos);
  ExpectBothSidesEqual();
  // The settings the library keeps reach its file when the host unloads it.
  EXPECT_NE(machine_.Read("Trimvantage.ini").find("ConduitVersion = 257"), std::string::npos);
  ASSERT_TRUE(palm::sync::BeginSession(kUser));
}
#endif

}  // namespace

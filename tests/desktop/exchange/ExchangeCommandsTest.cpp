// The export and import runs between the data folder and a chosen folder: every product database
// as an Access file that other tools read, back again with the same tables, keys and rows, and
// nothing lost when something fails on the way.
#include <gmock/gmock.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <random>

#include "desktop/data/ProgramFiles.h"
#include "desktop/data/TrackerApp.h"
#include "desktop/exchange/AccessExport.h"
#include "desktop/exchange/ExchangeCommands.h"
#include "desktop/sync/DatabasePair.h"
#include "engine/NoxRawRecords.h"
#include "platform/win/SyncRunLock.h"
#include "platform/win/WinFile.h"
#include "tests/desktop/exchange/ExchangeTestFixture.h"
#include "tests/platform/ado/jet/JetSpoil.h"
#include "tests/support/CutAtRename.h"
#include "tests/support/StoppedImport.h"
#include "tests/support/TempDir.h"

namespace tv::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::StartsWith;

class ExchangeCommandsTest : public ExchangeTest {
 protected:
  void SetUp() override {
    for (const char* name : {"FoodDB.wde", "ExerDB.wde"}) {
      std::filesystem::copy_file(std::string(TV_CATALOG_DIR) + "/" + name, Native(Win(kData, name)));
    }
    ASSERT_TRUE(theDataManager.SetDataFolder(kData));
  }
  void TearDown() override { CloseAll(); }

  static void CloseAll() {
    theDataManager.FoodDatabase.CloseDatabase();
    theDataManager.ExerciseDatabase.CloseDatabase();
    theDataManager.UserDatabase.CloseDatabase();
    theDataManager.DailyDatabase.CloseDatabase();
  }

  // A user with two plans, each plan's daily database with rows, one with a journal of 4,000
  // characters; the databases stay open, as in the running program.
  void SeedTwoPlans() {
    ASSERT_EQ(theDataManager.OpenDatabases(), NOX_OK) << theDataManager.ErrorText;
    UserProfileRec user{};
    std::strcpy(user.UserName, "Ren\xe9" "e");
    user.Height = 170.5f;
    user.Age = 40;
    user.Units = 1;
    ASSERT_TRUE(theDataManager.UserDatabase.InsertUserProfile(&user)) << theDataManager.ErrorText;
    for (const char* name : {"Spring", "Summer"}) {
      ProgramRec plan{};
      plan.UserID = user.UserID;
      std::strcpy(plan.ProgramName, name);
      plan.CurrentWeight = 80.25f;
      plan.TargetWeight = 70;
      plan.StartDate = 20260501;
      plan.EndDate = 20260801;
      ASSERT_TRUE(theDataManager.UserDatabase.InsertProgram(&plan)) << theDataManager.ErrorText;
      ASSERT_TRUE(theDataManager.ChangeDailyDatabase(DailyDatabaseName(plan.ProgramID).c_str()))
          << theDataManager.ErrorText;
      CNoxTable daily(theDataManager.DailyDatabase.Database.GetHandle());
      const std::string id = std::to_string(plan.ProgramID);
      const std::string journal = plan.ProgramID == 1 ? std::string(4000, 'J') : std::string("Caf\xe9 au lait");
      for (const std::string& statement :
           {"insert into DailySummary(SumyProgramID,SumyDate,SumyActivityLevel,SumyCurrentWeight,SumyDailyJournal) "
            "values(" + id + ",20260514,2,79.5,'" + journal + "')",
            "insert into DailyExer values(" + id + ",'WALKING',20260514,1,1,0.5,123.25,1)"}) {
        ASSERT_EQ(daily.ExecuteInsert(statement.c_str()), NOX_OK)
            << theDataManager.DailyDatabase.Database.GetErrorText();
      }
    }
  }
  // Rows added to the open daily database of plan `planId` (the data manager's) on days of 2027:
  // `diet`, `exercise` and `summary` of them, the first summary row holding `journal`.
  static void FillDaily(WORD planId, int diet, int exercise, int summary, const std::string& journal) {
    CNoxTable daily(theDataManager.DailyDatabase.Database.GetHandle());
    const std::string plan = std::to_string(planId);
    auto insert = [&daily](const std::string& statement) {
      ASSERT_EQ(daily.ExecuteInsert(statement.c_str()), NOX_OK)
          << statement.substr(0, 200) << ": " << theDataManager.DailyDatabase.Database.GetErrorText();
    };
    auto day = [](int i) { return std::to_string(20270000 + i); };
    for (int i = 0; i < diet; ++i) {
      insert("insert into DailyDiet values(" + plan + "," + day(i / 4) + "," + std::to_string(i % 4) + ",'Food " +
             std::to_string(i) + "',1,2,1.5,1,120.5,1,1,1,1,1,1,1,1," + std::to_string(i + 1) + ")");
    }
    for (int i = 0; i < exercise; ++i) {
      insert("insert into DailyExer values(" + plan + ",'Exercise " + std::to_string(i) + "'," + day(i) +
             ",1,1,0.5,123.25," + std::to_string(i + 1) + ")");
    }
    for (int i = 0; i < summary; ++i) {
      insert("insert into DailySummary(SumyProgramID,SumyDate,SumyActivityLevel,SumyCurrentWeight,SumyDailyJournal) "
             "values(" + plan + "," + day(i) + ",2,79.5,'" + (i == 0 ? journal : "Day " + std::to_string(i)) + "')");
    }
  }
  static std::string Bytes(const std::string& windowsPath) {
    std::ifstream in(Native(windowsPath), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  static void PutBytes(const std::string& windowsPath, const std::string& bytes) {
    std::ofstream(Native(windowsPath), std::ios::binary | std::ios::trunc) << bytes;
  }
  // The rows of each table of a database, without the header line.
  std::map<std::string, std::size_t> RowCounts(const std::string& path) {
    std::map<std::string, std::size_t> counts;
    for (const std::string& table : Tables(path)) counts[table] = Rows(path, table).size() - 1;
    return counts;
  }

  std::uint32_t StampOf(const std::string& path) {
    CNoxDatabase db;
    std::uint32_t stamp = 0;
    EXPECT_EQ(db.SetParams(kDataCreator, path.c_str(), "DATA", &environment_), NOX_OK);
    EXPECT_EQ(db.GetStamp(&stamp), NOX_OK) << path;
    return stamp;
  }
  void SetStampOf(const std::string& path, std::uint32_t stamp) {
    CNoxDatabase db;
    ASSERT_EQ(db.SetParams(kDataCreator, path.c_str(), "DATA", &environment_), NOX_OK);
    ASSERT_EQ(db.Open(), NOX_OK) << db.GetErrorText();
    ASSERT_EQ(db.SetStamp(stamp), NOX_OK) << db.GetErrorText();
    ASSERT_EQ(db.Close(), NOX_OK);
  }
  // The files of the data folder that an import makes and removes again: its built databases
  // (and the engine's temporary names of them), the live ones set aside, its record.
  static std::vector<std::string> PlacementLeftovers() {
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(Native(kData))) {
      const std::string name = entry.path().filename().string();
      if (name.find(".importing.") != std::string::npos) left.push_back(name);
      for (const std::string mark : {".importing", ".before-import", "Import.placement", "Import.placement.tmp"}) {
        if (name.size() >= mark.size() && name.compare(name.size() - mark.size(), mark.size(), mark) == 0) {
          left.push_back(name);
        }
      }
    }
    return left;
  }

  static std::vector<std::string> Sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
  }
  // The rows of a table whose change-log entry marks them changed, as Rows gives them.
  static std::vector<std::string> ChangedRows(CNoxDatabase& db, const char* table) {
    std::vector<std::string> rows;
    NOX_TBLDESC* desc = nullptr;
    EXPECT_EQ(NoxDescribeTable(db.GetHandle(), table, &desc), NOX_OK) << table;
    if (!desc) return rows;
    std::vector<NOX_RCDENTRY> log;
    EXPECT_EQ(NoxReadRcdEntries(db.GetHandle(), desc->LogRowID(), desc->LogCount(), &log), NOX_RCDERR_NONE);
    for (const NOX_RCDENTRY& entry : log) {
      if (!(entry.flags & kLogModified)) continue;
      NoxRcdImage image;
      EXPECT_TRUE(image.Load(db.GetHandle(), entry.rowID));
      std::string row;
      for (std::uint16_t i = 0; i < desc->FieldCount(); ++i) {
        NOX_VALUE v{};
        image.GetFldValue(desc, i, &v);
        row += (i ? "|" : "") + (v.isNull ? std::string("NULL") : Text(desc->fields[i].Type(), v));
        NoxFreeValueText(&v);
      }
      rows.push_back(row);
    }
    NoxFreeTableDesc(desc);
    std::sort(rows.begin(), rows.end());
    return rows;
  }
  std::vector<int> progress_;
  ExchangeProgress record_ = [this](int position) { progress_.push_back(position); };
};

TEST_F(ExchangeCommandsTest, TheExportGivesOneAccessFilePerDatabaseThatOtherToolsRead) {
  SeedTwoPlans();
  std::ofstream(Native(Win(kData, "Other.mdb"))) << "not ours";
  const ExchangeOutcome outcome = ExportDatabases(theDataManager, kChosen, record_);
  ASSERT_TRUE(outcome.succeeded) << outcome.message;
  EXPECT_EQ(outcome.message, "Export the data successfully, Please restart this program.");
  // Three daily databases: the two plans' and plan 0's, which opening the databases made.
  EXPECT_THAT(progress_, ElementsAre(15, 50, 60, 70, 80, 90, 100));
  EXPECT_FALSE(theDataManager.UserDatabase.Database.IsOpen());

  // Only the files the export wrote left the data folder.
  for (const char* name : {"FoodDB.mdb", "ExerDB.mdb", "UserDB.mdb", "DailyDB1.mdb", "DailyDB2.mdb"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(Exists(Win(kData, name)));
    const std::string file = Quoted(Win(kChosen, name));
    const std::string version = Tool("mdb-ver", file);
    TV_REQUIRE_TOOL(version);
    EXPECT_EQ(version, "JET4\n");
  }
  EXPECT_TRUE(Exists(Win(kData, "Other.mdb")));

  EXPECT_THAT(Tool("mdb-tables", "-1 " + Quoted(Win(kChosen, "DailyDB1.mdb"))),
              testing::AllOf(HasSubstr("DailySummary\n"), HasSubstr("DailyDiet\n"), HasSubstr("DailyExer\n")));
  EXPECT_THAT(Tool("mdb-export", Quoted(Win(kChosen, "UserDB.mdb")) + " UserProfile"),
              HasSubstr("1,\"Ren\xc3\xa9" "e\",0,170.5,40,1\n"));
  EXPECT_THAT(Tool("mdb-export", Quoted(Win(kChosen, "UserDB.mdb")) + " Program"),
              HasSubstr("2,1,\"Summer\",80.25,70,20260501,20260801"));
  const std::string summary = Tool("mdb-export", Quoted(Win(kChosen, "DailyDB1.mdb")) + " DailySummary");
  EXPECT_NE(summary.find("\"" + std::string(4000, 'J') + "\""), std::string::npos) << "the whole journal";
  EXPECT_THAT(Tool("mdb-export", Quoted(Win(kChosen, "DailyDB2.mdb")) + " DailySummary"),
              HasSubstr(",\"Caf\xc3\xa9 au lait\""));
  EXPECT_THAT(Tool("mdb-schema", "--indexes " + Quoted(Win(kChosen, "FoodDB.mdb")) + " mysql"),
              HasSubstr("ALTER TABLE `Food` ADD PRIMARY KEY (`FoodGroupID`, `FoodSubGroupID`, `FoodName`);"));
}

TEST_F(ExchangeCommandsTest, ExportThenImportIntoAnEmptyFolderGivesTheSameTablesKeysAndRows) {
  SeedTwoPlans();
  ASSERT_TRUE(ExportDatabases(theDataManager, kChosen, record_).succeeded);
  const std::string original = kData;
  std::filesystem::create_directories(Native("C:\\Fresh"));
  ASSERT_TRUE(theDataManager.SetDataFolder("C:\\Fresh"));
  progress_.clear();
  const ExchangeOutcome outcome = ImportDatabases(theDataManager, kChosen, 1234567, record_);
  ASSERT_TRUE(outcome.succeeded) << outcome.message;
  EXPECT_EQ(outcome.message, "Import the data successfully, Please restart this program.");
  EXPECT_THAT(progress_, ElementsAre(5, 20, 35, 50, 65, 80, 95));

  for (const char* name : {"FoodDB.wde", "ExerDB.wde", "UserDB.wde", "DailyDB1.wde", "DailyDB2.wde"}) {
    SCOPED_TRACE(name);
    const std::string before = Win(original.c_str(), name);
    const std::string after = Win("C:\\Fresh", name);
    const std::vector<std::string> tables = Tables(before);
    ASSERT_EQ(Sorted(Tables(after)), Sorted(tables));
    for (const std::string& table : tables) {
      SCOPED_TRACE(table);
      const std::vector<std::string> a = Rows(after, table);
      const std::vector<std::string> b = Rows(before, table);
      ASSERT_EQ(a.size(), b.size());
      for (std::size_t r = 0; r < a.size(); ++r) EXPECT_TRUE(a[r] == b[r]) << a[r].substr(0, 300) << "\n" << b[r].substr(0, 300);
    }
    CNoxDatabase db;
    std::uint32_t stamp = 0;
    ASSERT_EQ(db.SetParams(kDataCreator, after.c_str(), "DATA", &environment_), NOX_OK);
    ASSERT_EQ(db.GetStamp(&stamp), NOX_OK);
    EXPECT_EQ(stamp, 1234567u);
  }
  EXPECT_FALSE(Exists("C:\\Fresh\\UserDB.wde.importing"));
}

TEST_F(ExchangeCommandsTest, AFailedImportLeavesTheLiveDatabasesAndTheChosenFolderAsTheyWere) {
  SeedTwoPlans();
  ASSERT_TRUE(ExportDatabases(theDataManager, kChosen, record_).succeeded);
  // A text longer than its engine column in one file, and a database of the chosen folder under
  // the name of a file being imported.
  jet::Table t;
  t.name = "UserProfile";
  t.columns = {{"UserID", jet::ColumnType::kLong, 0, true, false}, {"UserName", jet::ColumnType::kText, 30, true, false}};
  t.primaryKey = {"UserID"};
  t.rows = {{std::int64_t{1}, std::string(30, 'n')}};
  jet::Database model;
  model.tables = {t};
  WriteAccess(Win(kChosen, "UserDB.mdb"), model);
  std::ofstream(Native(Win(kChosen, "FoodDB.wde"))) << "the user's own file";
  const auto dataBefore = FolderSnapshot(Native(kData));
  const auto chosenBefore = FolderSnapshot(Native(kChosen));

  const ExchangeOutcome outcome = ImportDatabases(theDataManager, kChosen, 99, record_);
  EXPECT_FALSE(outcome.succeeded);
  EXPECT_THAT(outcome.message, StartsWith("The import did not complete, and the program's databases were left as they "
                                          "were."));
  EXPECT_THAT(outcome.message,
              HasSubstr("\nUserDB.mdb: table UserProfile, row 1: the text of column UserName (30 characters) is longer "
                        "than the column holds\n"));
  EXPECT_EQ(FolderSnapshot(Native(kData)), dataBefore);
  EXPECT_EQ(FolderSnapshot(Native(kChosen)), chosenBefore);
}

TEST_F(ExchangeCommandsTest, AnImportSetsTheKeysAndStampOfEveryProductDatabaseAndKeepsOtherNames) {
  SeedTwoPlans();
  CloseAll();
  MakeDatabase(Win(kChosen, "Source.wde"), {"create table Extra(A uint16 not null,primary key(A))",
                                             "insert into Extra values(5)"});
  CNoxDatabase source;
  ASSERT_EQ(source.SetParams(kDataCreator, Win(kChosen, "Source.wde").c_str(), "DATA", &environment_), NOX_OK);
  ExchangeFailures failures;
  ASSERT_TRUE(ExportToAccess(source, &failures));
  std::filesystem::remove(Native(Win(kChosen, "Source.wde")));
  std::filesystem::rename(Native(Win(kChosen, "Source.mdb")), Native(Win(kChosen, "Extras.mdb")));

  const ExchangeOutcome outcome = ImportDatabases(theDataManager, kChosen, 4242, record_);
  ASSERT_TRUE(outcome.succeeded) << outcome.message;
  EXPECT_THAT(Rows(Win(kData, "Extras.wde"), "Extra"), ElementsAre("A:1", "5"));
  for (const std::string& name : DatabaseFileSet(kData)) {
    CNoxDatabase db;
    std::uint32_t stamp = 0;
    ASSERT_EQ(db.SetParams(kDataCreator, Win(kData, name).c_str(), "DATA", &environment_), NOX_OK);
    ASSERT_EQ(db.GetStamp(&stamp), NOX_OK);
    EXPECT_EQ(stamp, 4242u) << name;
  }
  EXPECT_THAT(Rows(Win(kData, "FoodDB.wde"), "FoodSubGroup")[0], StartsWith("FoodGroupID:1|FoodSubGroupID:2|"));
}

// A sync peer of a database (a handheld's mirror, the device's copy) holds the stamp it last
// ended a sync with, which the database's own stamp is at least. An import in that sync's second,
// or with the clock behind it, still gives each database a stamp past the one it replaces, whether
// it rebuilt that database or only set its keys: a peer with that stamp would pair the rebuilt
// file's rows with its own by place.
TEST_F(ExchangeCommandsTest, AnImportStampsEachDatabasePastTheStampItReplaces) {
  SeedTwoPlans();
  ASSERT_TRUE(ExportDatabases(theDataManager, kChosen, record_).succeeded);
  CloseAll();
  std::filesystem::remove(Native(Win(kChosen, "ExerDB.mdb")));
  constexpr std::uint32_t kClock = 4242;
  const struct {
    const char* name;
    std::uint32_t before, after;
  } cases[] = {
      {"FoodDB.wde", kClock, kClock + 1},  // synced in the import's second
      {"UserDB.wde", 9000, 9001},          // synced before the clock was set back
      {"DailyDB1.wde", 100, kClock},       // synced earlier
      {"DailyDB2.wde", 0, kClock},         // never synced
      {"ExerDB.wde", kClock, kClock + 1},  // not imported, only keyed and stamped
  };
  for (const auto& c : cases) SetStampOf(Win(kData, c.name), c.before);
  const ExchangeOutcome outcome = ImportDatabases(theDataManager, kChosen, kClock, record_);
  ASSERT_TRUE(outcome.succeeded) << outcome.message;
  for (const auto& c : cases) EXPECT_EQ(StampOf(Win(kData, c.name)), c.after) << c.name;
}

// Both syncs take a row marked changed for an edit on the desktop. An import that brings a row
// back as it was keeps the mark it had: an unchanged row stays unchanged, and a desktop edit not
// synced yet stays an edit; a row it brings back after the desktop deleted it is marked. A device
// edit made before the import then reaches the desktop at the next device sync, where a row of the
// import marked changed would have been a change on both sides that kept the desktop's value.
TEST_F(ExchangeCommandsTest, AnImportMarksChangedOnlyTheRowsThatDifferFromTheDatabaseItReplaces) {
  SeedTwoPlans();
  CloseAll();
  const std::string food = Win(kData, "FoodDB.wde");
  const std::string device = Win(kData, "FoodDB.wde.dev");
  auto open = [this](CNoxDatabase& db, const std::string& path) {
    ASSERT_EQ(db.SetParams(kDataCreator, path.c_str(), "DATA", &environment_), NOX_OK);
    ASSERT_EQ(db.Open(), NOX_OK) << path << ": " << db.GetErrorText();
  };
  auto run = [&](const std::string& path, const std::string& statement) {
    CNoxDatabase db;
    open(db, path);
    CNoxTable table(db.GetHandle());
    const NOX_ERR err = statement.rfind("delete ", 0) == 0
                            ? table.DeleteWhere("Food", statement.substr(std::string("delete ").size()).c_str())
                            : table.ExecuteUpdate(statement.c_str());
    ASSERT_EQ(err, NOX_OK) << statement << ": " << db.GetErrorText();
  };
  // A device sync left the food catalogue and its device copy alike, with one stamp and no marks.
  {
    CNoxDatabase desktop;
    CNoxDatabase copy;
    open(desktop, food);
    ASSERT_EQ(copy.SetParams(kDataCreator, device.c_str(), "DATA", &environment_), NOX_OK);
    ASSERT_EQ(desktop.CopyTo(&copy, true), NOX_OK) << desktop.GetErrorText();
    for (CNoxDatabase* db : {&desktop, &copy}) {
      ASSERT_EQ(db->SetStamp(1000), NOX_OK);
      ASSERT_EQ(db->HotSyncClearRec(false), NOX_OK);
    }
  }
  // Three foods: A edited on the desktop, B on the device, C deleted on the desktop after the export.
  std::vector<std::string> where;
  for (std::size_t r = 1; r <= 3; ++r) {
    const std::string row = Rows(food, "Food")[r];
    const std::size_t first = row.find('|');
    const std::size_t second = row.find('|', first + 1);
    const std::string name = row.substr(second + 1, row.find('|', second + 1) - second - 1);
    ASSERT_EQ(name.find('\''), std::string::npos) << name;
    where.push_back("FoodGroupID = " + row.substr(0, first) + " and FoodSubGroupID = " +
                    row.substr(first + 1, second - first - 1) + " and FoodName = '" + name + "'");
  }
  run(food, "update Food set Calories = 111 where " + where[0]);
  run(device, "update Food set Calories = 222 where " + where[1]);
  std::map<std::string, std::vector<std::string>> marked;  // of the other databases, before the import
  for (const auto& [name, table] : std::vector<std::pair<std::string, const char*>>{
           {"ExerDB.wde", "Exercise"}, {"UserDB.wde", "Program"}, {"DailyDB1.wde", "DailySummary"}}) {
    CNoxDatabase db;
    open(db, Win(kData, name));
    marked[name] = ChangedRows(db, table);
  }
  ASSERT_TRUE(ExportDatabases(theDataManager, kChosen, record_).succeeded);
  run(food, "delete " + where[2]);

  const ExchangeOutcome outcome = ImportDatabases(theDataManager, kChosen, 4242, record_);
  ASSERT_TRUE(outcome.succeeded) << outcome.message;
  {
    CNoxDatabase db;
    open(db, food);
    const std::vector<std::string> changed = ChangedRows(db, "Food");
    ASSERT_EQ(changed.size(), 2u) << testing::PrintToString(changed);
    for (std::size_t i : {0, 2}) {
      CNoxRecordset rs(db);
      ASSERT_EQ(rs.Open("Food", where[i].c_str()), NOX_OK);
      EXPECT_EQ(rs.GetRecordCount(), 1) << where[i];
    }
    CNoxRecordset a(db);
    ASSERT_EQ(a.Open("Food", (where[0] + " and Calories = 111").c_str()), NOX_OK);
    EXPECT_EQ(a.GetRecordCount(), 1);
  }
  for (const auto& [name, rows] : marked) {
    SCOPED_TRACE(name);
    CNoxDatabase db;
    open(db, Win(kData, name));
    const char* table = name == "ExerDB.wde" ? "Exercise" : name == "UserDB.wde" ? "Program" : "DailySummary";
    EXPECT_EQ(ChangedRows(db, table), rows);
  }

  // The device sync that follows: the device's edit and the desktop's both arrive on both sides.
  PairFile desktopFile{food};
  PairFile deviceFile{device};
  PairRules rules;
  rules.peer = MergePeer::kDevice;
  rules.tables = kFoodMergeTables;
  rules.conflictRule = kConflictNeither;
  std::string error;
  ASSERT_EQ(MergeDatabasePair(desktopFile, deviceFile, rules, &environment_, &error), PairOutcome::kMerged) << error;
  for (const std::string& path : {food, device}) {
    SCOPED_TRACE(path);
    CNoxDatabase db;
    open(db, path);
    for (const auto& [i, calories] : {std::pair<std::size_t, const char*>{0, "111"}, {1, "222"}}) {
      CNoxRecordset rs(db);
      ASSERT_EQ(rs.Open("Food", (where[i] + " and Calories = " + calories).c_str()), NOX_OK);
      EXPECT_EQ(rs.GetRecordCount(), 1) << where[i] << " and Calories = " << calories;
    }
  }
}

// A food whose calories the desktop changed by less than one part in 10^7 after the export, and
// synced: the import brings the old number back, and only the row's mark sends it to the peers,
// which hold the newer one.
TEST_F(ExchangeCommandsTest, AnImportThatBringsBackANumberChangedByLittleMarksItsRow) {
  SeedTwoPlans();
  CloseAll();
  const std::string food = Win(kData, "FoodDB.wde");
  const std::string row = Rows(food, "Food")[1];
  const std::size_t first = row.find('|');
  const std::size_t second = row.find('|', first + 1);
  const std::string name = row.substr(second + 1, row.find('|', second + 1) - second - 1);
  ASSERT_EQ(name.find('\''), std::string::npos) << name;
  const std::string where = "FoodGroupID = " + row.substr(0, first) + " and FoodSubGroupID = " +
                            row.substr(first + 1, second - first - 1) + " and FoodName = '" + name + "'";
  // The edit, and the sync that takes its mark.
  const auto editAndSync = [&](const char* calories) {
    CNoxDatabase db;
    ASSERT_EQ(db.SetParams(kDataCreator, food.c_str(), "DATA", &environment_), NOX_OK);
    ASSERT_EQ(db.Open(), NOX_OK) << db.GetErrorText();
    ASSERT_EQ(CNoxTable(db.GetHandle()).ExecuteUpdate(("update Food set Calories = " + std::string(calories) +
                                                        " where " + where).c_str()),
              NOX_OK)
        << db.GetErrorText();
    ASSERT_EQ(db.HotSyncClearRec(false), NOX_OK);
  };
  editAndSync("12345.678");
  ASSERT_TRUE(ExportDatabases(theDataManager, kChosen, record_).succeeded);
  editAndSync("12345.679");

  const ExchangeOutcome outcome = ImportDatabases(theDataManager, kChosen, 4242, record_);
  ASSERT_TRUE(outcome.succeeded) << outcome.message;
  CNoxDatabase db;
  ASSERT_EQ(db.SetParams(kDataCreator, food.c_str(), "DATA", &environment_), NOX_OK);
  ASSERT_EQ(db.Open(), NOX_OK) << db.GetErrorText();
  const std::vector<std::string> changed = ChangedRows(db, "Food");
  ASSERT_EQ(changed.size(), 1u) << testing::PrintToString(changed);
  EXPECT_NE(changed[0].find(name), std::string::npos) << changed[0];
}

// An import of the user database and two plans' daily databases, which replace live ones, and of
// a third plan's, which the data folder lacks; the live ones carry a stamp the imported ones do
// not. Each run starts from the same data folder.
class StoppedImportTest : public ExchangeCommandsTest {
 protected:
  static constexpr std::uint32_t kOld = 1111;
  static constexpr std::uint32_t kNew = 7777;
  static constexpr const char* kReplaced[] = {"UserDB.wde", "DailyDB1.wde", "DailyDB2.wde"};

  void SetUp() override {
    ExchangeCommandsTest::SetUp();
    SeedTwoPlans();
    ASSERT_TRUE(ExportDatabases(theDataManager, kChosen, record_).succeeded);
    CloseAll();
    for (const char* name : {"FoodDB.mdb", "ExerDB.mdb", "DailyDB0.mdb"}) {
      std::filesystem::remove(Native(Win(kChosen, name)));
    }
    std::filesystem::copy_file(Native(Win(kChosen, "DailyDB2.mdb")), Native(Win(kChosen, "DailyDB3.mdb")));
    for (const char* name : kReplaced) SetStampOf(Win(kData, name), kOld);
    std::filesystem::copy(Native(kData), Native("C:\\Saved"));
  }
  static ExchangeOutcome Import() { return ImportDatabases(theDataManager, kChosen, kNew, [](int) {}); }
  // Whether the data folder holds the imported databases; a failure when it holds a mix, lacks a
  // database, or keeps a file of the import.
  bool ExpectAllOldOrAllNew() {
    const bool imported = Exists(Win(kData, "DailyDB3.wde"));
    for (const char* name : kReplaced) EXPECT_EQ(StampOf(Win(kData, name)), imported ? kNew : kOld) << name;
    for (const char* name : {"FoodDB.wde", "ExerDB.wde"}) EXPECT_TRUE(Exists(Win(kData, name))) << name;
    EXPECT_EQ(PlacementLeftovers(), std::vector<std::string>{});
    return imported;
  }
  static void PutBack() {
    std::filesystem::remove_all(Native(kData));
    std::filesystem::copy(Native("C:\\Saved"), Native(kData));
  }
  // Kills an import at each of its calls of `call` in turn, until one runs to its end, and opens the
  // data layer after each (ExpectAllOldOrAllNew); *sawOld when a kill left the databases as before.
  void KillAtEach(CutCall call, bool* sawOld) {
    for (unsigned nth = 1;; ++nth) {
      SCOPED_TRACE("killed at call " + std::to_string(nth));
      const Cut cut = RunCutAtCall(call, nth, [] { (void)Import(); });
      if (cut == Cut::kNotPossible) {
        GTEST_SKIP() << "this system cannot stop a process at these calls";
      }
      EXPECT_NE(cut, Cut::kCrashed);
      EXPECT_EQ(theDataManager.OpenDatabases(), NOX_OK) << theDataManager.PlacementText << theDataManager.ErrorText;
      CloseAll();
      const bool imported = ExpectAllOldOrAllNew();
      if (HasFailure() || cut == Cut::kRanToEnd) {
        EXPECT_TRUE(imported);
        return;
      }
      *sawOld = *sawOld || !imported;
      PutBack();
    }
  }
  // The record of a placement of the user database, built as the file at `built`.
  static std::string UserPlacement(const std::string& built) {
    return PlacementRecord({PlacementEntry("aside", "UserDB.wde", built)});
  }
};

// An import stopped at any of its renames, the placement's own among them, as a kill stops it:
// the next open of the data layer finds the databases all as before or all as imported, none
// missing, and none of the placement's files left.
TEST_F(StoppedImportTest, AnImportKilledAtAnyRenameIsFinishedOrUndoneAtTheNextOpen) {
  bool sawOld = false;
  KillAtEach(CutCall::kRename, &sawOld);
  if (!IsSkipped() && !HasFailure()) {
    EXPECT_TRUE(sawOld);
  }
}

// The same for an import stopped at any removal of a file: among them the removal of the journal of
// a database it finished creating, which left that journal beside the data folder's databases for
// good.
TEST_F(StoppedImportTest, AnImportKilledAtAnyRemovalLeavesNothingOfItsOwnAfterTheNextOpen) {
  bool sawOld = false;
  KillAtEach(CutCall::kUnlink, &sawOld);
}

// Each database the import built is on the disk before the record that says it may be in place:
// a power cut after the placement must not find a placed database that never reached the disk.
TEST_F(StoppedImportTest, EveryBuiltDatabaseIsFlushedBeforeTheRecordIsWritten) {
  std::vector<std::string> trace;
  const Cut cut = RunCutAtCall(CutCall::kRename, 0, [] { (void)Import(); }, &trace);
  if (cut == Cut::kNotPossible) GTEST_SKIP() << "this system cannot follow a process's calls";
  ASSERT_EQ(cut, Cut::kRanToEnd);
  const std::string folder = Native(kData) + "/";
  const auto at = [&](const std::string& line) {
    return std::find(trace.begin(), trace.end(), line) - trace.begin();
  };
  const auto record = at("rename " + folder + "Import.placement.tmp " + folder + "Import.placement");
  ASSERT_LT(record, static_cast<std::ptrdiff_t>(trace.size())) << testing::PrintToString(trace);
  for (const char* name : {"UserDB.wde", "DailyDB1.wde", "DailyDB2.wde", "DailyDB3.wde"}) {
    SCOPED_TRACE(name);
    EXPECT_LT(at("fsync " + folder + name + ".importing"), record);
  }
  EXPECT_TRUE(ExpectAllOldOrAllNew());
}

// Each rename or removal of an import failing in turn, alone or with every later one (as a disk
// that went away fails them), the placement's and its undoing's among them: an import that says
// it succeeded got past the step with every database imported; one that failed says which step
// and why, and it or the next open leaves the databases all as before or all as imported.
// (The engine's own journal, which a failed removal leaves beside a name, is the engine's to
// discard.)
TEST_F(StoppedImportTest, EachFailedRenameOrRemovalIsReportedAndLosesNothing) {
  const std::string denied = win::ErrorSentence(ERROR_ACCESS_DENIED);
  for (const win::FileFault fault : {win::FileFault::kFail, win::FileFault::kStop}) {
    for (unsigned nth = 1;; ++nth) {
      SCOPED_TRACE(std::string(fault == win::FileFault::kStop ? "failing from" : "failed at") + " step " +
                   std::to_string(nth));
      win::ArmFileStepFault(win::kRenameStep | win::kDeleteStep, nth, fault);
      const ExchangeOutcome outcome = Import();
      const bool faulted = win::FileFaultGiven();
      win::DisarmFileFault();
      for (const auto& entry : std::filesystem::directory_iterator(Native(kData))) {
        const std::string name = entry.path().filename().string();
        if (name.size() > 8 && name.compare(name.size() - 8, 8, "-journal") == 0) std::filesystem::remove(entry.path());
      }
      if (!faulted || outcome.succeeded) {
        EXPECT_TRUE(outcome.succeeded) << outcome.message;
        EXPECT_TRUE(ExpectAllOldOrAllNew());
        if (HasFailure()) break;
        PutBack();
        if (!faulted) break;
        continue;
      }
      // The placement's own steps say the system's reason; the engine's creation says its own.
      EXPECT_TRUE(outcome.message.find(denied) != std::string::npos ||
                  outcome.message.find("the database could not be made") != std::string::npos)
          << outcome.message;
      const bool leftAsTheyWere = outcome.message.find("databases were left as they were") != std::string::npos;
      const bool putBackAtStart = outcome.message.find("the next start of the program puts them back") != std::string::npos;
      if (leftAsTheyWere) {
        for (const char* name : kReplaced) EXPECT_EQ(StampOf(Win(kData, name)), kOld) << name;
      }
      ASSERT_EQ(theDataManager.OpenDatabases(), NOX_OK) << theDataManager.PlacementText << theDataManager.ErrorText;
      CloseAll();
      const bool imported = ExpectAllOldOrAllNew();
      EXPECT_NE(imported, leftAsTheyWere || putBackAtStart) << outcome.message;
      if (HasFailure()) break;
      PutBack();
    }
    if (HasFailure()) break;
  }
}

// An import settles what an earlier stopped one left before it builds anything; a record it
// cannot trust stops it, named, with nothing changed.
TEST_F(StoppedImportTest, AnImportFirstSettlesAnInterruptedPlacementOrRefusesOne) {
  std::filesystem::rename(Native(Win(kData, "UserDB.wde")), Native(Win(kData, "UserDB.wde.before-import")));
  PutBytes(Win(kData, "UserDB.wde.importing"), "built by a stopped run");
  const std::string record = UserPlacement(Win(kData, "UserDB.wde.importing"));
  PutBytes(Win(kData, "Import.placement"), record.substr(0, record.size() - 1));
  const auto before = FolderSnapshot(Native(kData));
  ExchangeOutcome outcome = Import();
  EXPECT_FALSE(outcome.succeeded);
  EXPECT_THAT(outcome.message, StartsWith("The record of an interrupted import \"C:\\Data\\Import.placement\" cannot be "
                                          "used: line 3 has no end."));
  EXPECT_EQ(FolderSnapshot(Native(kData)), before);

  PutBytes(Win(kData, "Import.placement"), record);
  outcome = Import();
  ASSERT_TRUE(outcome.succeeded) << outcome.message;
  EXPECT_TRUE(ExpectAllOldOrAllNew());
}

// A sync merges into the databases an import replaces, and settles what a stopped import left: the
// import holds the folder's sync lock from before it settles an earlier placement until its last
// rename, and does not start beside a sync.
TEST_F(StoppedImportTest, AnImportHoldsTheFolderFromSyncsAndDoesNotStartBesideOne) {
  std::filesystem::rename(Native(Win(kData, "UserDB.wde")), Native(Win(kData, "UserDB.wde.before-import")));
  PutBytes(Win(kData, "UserDB.wde.importing"), "built by a stopped run");
  PutBytes(Win(kData, "Import.placement"), UserPlacement(Win(kData, "UserDB.wde.importing")));
  {
    const SyncRunLock sync(kData);
    ASSERT_TRUE(sync.Held());
    const auto before = FolderSnapshot(Native(kData));
    const ExchangeOutcome outcome = Import();
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_EQ(outcome.message,
              "A synchronization of Trimvantage is running. Please retry the import when it has ended!\n"
              "Please restart this program.");
    EXPECT_EQ(FolderSnapshot(Native(kData)), before);
  }

  std::vector<int> free;  // the positions at which a sync could have taken the folder
  const ExchangeOutcome outcome = ImportDatabases(theDataManager, kChosen, kNew, [&free](int position) {
    if (SyncRunLock(kData).Held()) free.push_back(position);
  });
  ASSERT_TRUE(outcome.succeeded) << outcome.message;
  EXPECT_EQ(free, std::vector<int>{});
  EXPECT_TRUE(ExpectAllOldOrAllNew());
  EXPECT_FALSE(Exists(Win(kData, "Sync.lck")));
}

// Two files that would be one database of the data folder: the second would be put in place over
// the first, and the earlier database set aside by the first would be lost.
TEST_F(ExchangeCommandsTest, FilesOfOneDatabaseInOtherLetterCaseAreRefusedBeforeAnythingIsBuilt) {
  SeedTwoPlans();
  ASSERT_TRUE(ExportDatabases(theDataManager, kChosen, record_).succeeded);
  CloseAll();
  std::filesystem::copy_file(Native(Win(kChosen, "UserDB.mdb")), Native(Win(kChosen, "USERDB.MDB")));
  std::filesystem::copy_file(Native(Win(kChosen, "DailyDB2.mdb")), Native(Win(kChosen, "dailydb2.mdb")));
  const auto before = FolderSnapshot(Native(kData));
  const ExchangeOutcome outcome = ImportDatabases(theDataManager, kChosen, 99, record_);
  EXPECT_FALSE(outcome.succeeded);
  EXPECT_THAT(outcome.message, StartsWith("The import did not start"));
  for (const char* name : {"UserDB.mdb", "USERDB.MDB", "DailyDB2.mdb", "dailydb2.mdb"}) {
    EXPECT_THAT(outcome.message, HasSubstr(name));
  }
  EXPECT_THAT(outcome.message, testing::Not(HasSubstr("DailyDB1")));
  EXPECT_EQ(FolderSnapshot(Native(kData)), before);
}

// A copy into the chosen folder that fails leaves the earlier file of its name there as it was,
// and the message tells the files of this export from the earlier ones.
TEST_F(ExchangeCommandsTest, AnExportCopyThatFailsLeavesTheEarlierFileAndSaysWhichFilesAreNew) {
  SeedTwoPlans();
  ASSERT_TRUE(ExportDatabases(theDataManager, kChosen, record_).succeeded);
  std::map<std::string, std::string> exported;
  for (const auto& entry : std::filesystem::directory_iterator(Native(kChosen))) {
    const std::string name = entry.path().filename().string();
    exported[name] = Bytes(Win(kChosen, name));
    PutBytes(Win(kChosen, name), "an earlier export of " + name);
  }
  ASSERT_TRUE(exported.count("FoodDB.mdb"));
  // A file of the user's under the name a copy is made beside its target: that copy fails.
  PutBytes(Win(kChosen, "ExerDB.mdb.tmp"), "the user's own");
  // The disk fills after the food catalogue's copy, the first one.
  const unsigned foodWrites = static_cast<unsigned>((exported["FoodDB.mdb"].size() + 65535) / 65536);
  ASSERT_EQ(theDataManager.OpenDatabases(), NOX_OK) << theDataManager.ErrorText;
  win::ArmFileFault(true, foodWrites + 1, win::FileFault::kStop);
  const ExchangeOutcome outcome = ExportDatabases(theDataManager, kChosen, record_);
  win::DisarmFileFault();
  EXPECT_FALSE(outcome.succeeded);
  const std::size_t at = outcome.message.find("are from this export:");
  ASSERT_NE(at, std::string::npos) << outcome.message;
  const std::string listing = outcome.message.substr(at);
  bool sawNew = false;
  bool sawEarlier = false;
  for (const auto& [name, bytes] : exported) {
    SCOPED_TRACE(name);
    // An export's bytes differ from run to run; its length and its kind do not.
    const std::string now = Bytes(Win(kChosen, name));
    const bool fromThisExport = now != "an earlier export of " + name;
    if (fromThisExport) {
      EXPECT_EQ(now.size(), bytes.size());
      EXPECT_EQ(now.substr(4, 15), "Standard Jet DB");
    }
    EXPECT_EQ(listing.find("\n" + name + "\n") != std::string::npos, fromThisExport);
    (fromThisExport ? sawNew : sawEarlier) = true;
  }
  EXPECT_TRUE(sawNew);
  EXPECT_TRUE(sawEarlier);
  EXPECT_THAT(outcome.message, HasSubstr("The earlier file of that name there was left as it was."));
  EXPECT_THAT(outcome.message, HasSubstr("(ExerDB.mdb.tmp is in the way)"));
  EXPECT_EQ(Bytes(Win(kChosen, "ExerDB.mdb.tmp")), "the user's own");
  EXPECT_EQ(FolderSnapshot(Native(kChosen)).size(), exported.size() + 1) << "no partial copy stays";
}

// Each refused file names itself and its reason, and the data folder stays byte for byte as it
// was, whichever of the files is refused.
TEST_F(ExchangeCommandsTest, ARefusedFileNamesItsReasonAndTheDataFolderStaysAsItWas) {
  SeedTwoPlans();
  ASSERT_TRUE(ExportDatabases(theDataManager, kChosen, record_).succeeded);
  CloseAll();
  using jet::test::Image;
  struct Case {
    const char* file;
    void (*spoil)(Image*);
    const char* reason;
  };
  const Case cases[] = {
      {"UserDB.mdb", [](Image* i) { i->resize(i->size() / 2 / 4096 * 4096); }, "the file is cut off"},
      {"DailyDB1.mdb", [](Image* i) { jet::test::ZeroPage(i, jet::test::FirstTableDataPage(*i)); },
       "no data page of it"},
      {"DailyDB2.mdb", [](Image* i) { (*i)[jet::test::FirstTableDataPage(*i) + 15] |= 0x40; }, "rows, but"},
      {"UserDB.mdb", [](Image* i) { (*i)[jet::format::kVersionOffset] = 0; }, "Access 97 (Jet 3)"},
      {"UserDB.mdb", [](Image* i) { (*i)[jet::format::kVersionOffset] = 2; }, "(.accdb)"},
      {"UserDB.mdb", [](Image* i) { jet::test::ChangeHeader(i, [](std::uint8_t* p) { p[jet::format::kDatabaseKeyOffset] = 1; }); },
       "encrypted"},
      {"UserDB.mdb", [](Image* i) { jet::test::SetPassword(i, "diet"); }, "protected by a password"},
      {"UserDB.mdb", [](Image* i) { i->assign(5000, 'x'); }, "no Access database"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + ": " + c.reason);
    const std::string path = Win(kChosen, c.file);
    const std::string whole = Bytes(path);
    Image image(whole.begin(), whole.end());
    c.spoil(&image);
    PutBytes(path, std::string(image.begin(), image.end()));
    const auto before = FolderSnapshot(Native(kData));
    const ExchangeOutcome outcome = ImportDatabases(theDataManager, kChosen, 99, record_);
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_THAT(outcome.message, StartsWith("The import did not complete, and the program's databases were left"));
    EXPECT_THAT(outcome.message, HasSubstr(std::string("\n") + c.file + ": " + path + ": Unrecognized database format '" +
                                           path + "': "));
    EXPECT_THAT(outcome.message, HasSubstr(c.reason));
    if (std::string(c.file) != "UserDB.mdb") {
      EXPECT_THAT(outcome.message, HasSubstr("table Daily"));
    }
    EXPECT_EQ(FolderSnapshot(Native(kData)), before);
    PutBytes(path, whole);
  }
}

// A product database that lacks one of its tables would have replaced the whole database and
// failed only when its keys were set.
TEST_F(ExchangeCommandsTest, AProductDatabaseLackingATableIsRefusedBeforeAnythingIsReplaced) {
  SeedTwoPlans();
  ASSERT_TRUE(ExportDatabases(theDataManager, kChosen, record_).succeeded);
  CloseAll();
  jet::Table t;
  t.name = "UserProfile";
  t.columns = {{"UserID", jet::ColumnType::kLong, 0, true, false}};
  t.primaryKey = {"UserID"};
  t.rows = {{std::int64_t{1}}};
  jet::Database model;
  model.tables = {t};
  WriteAccess(Win(kChosen, "UserDB.mdb"), model);
  const auto before = FolderSnapshot(Native(kData));
  const ExchangeOutcome outcome = ImportDatabases(theDataManager, kChosen, 99, record_);
  EXPECT_FALSE(outcome.succeeded);
  EXPECT_THAT(outcome.message, HasSubstr("\nUserDB.wde, table Program: "));
  EXPECT_EQ(FolderSnapshot(Native(kData)), before);
}

// Every database the import builds is created with the capacities the program creates it with:
// with the engine's default ones, a daily database at the program's limits did not fit (a year's
// meals stopped at about 5,400 rows, so a test of that size would prove no more than the sizes do).
// A journal longer than 8,191 characters comes back whole.
TEST_F(ExchangeCommandsTest, ImportedDatabasesAreCreatedAsTheProgramCreatesThemAndHoldWhatItHolds) {
  SeedTwoPlans();
  std::string journal(20000, 'j');
  journal.replace(0, 9, "Long day ");
  FillDaily(2, 40, 3, 2, journal);
  CloseAll();
  const std::map<std::string, std::size_t> counts = RowCounts(Win(kData, "DailyDB2.wde"));
  const std::vector<std::string> summaries = Rows(Win(kData, "DailyDB2.wde"), "DailySummary");
  ASSERT_TRUE(ExportDatabases(theDataManager, kChosen, record_).succeeded);

  std::filesystem::create_directories(Native("C:\\Fresh"));
  ASSERT_TRUE(theDataManager.SetDataFolder("C:\\Fresh"));
  const ExchangeOutcome outcome = ImportDatabases(theDataManager, kChosen, 1, record_);
  ASSERT_TRUE(outcome.succeeded) << outcome.message;
  EXPECT_EQ(RowCounts("C:\\Fresh\\DailyDB2.wde"), counts);
  EXPECT_TRUE(Rows("C:\\Fresh\\DailyDB2.wde", "DailySummary") == summaries) << "the journal";
  for (const std::string& name : DatabaseFileSet("C:\\Fresh")) {
    SCOPED_TRACE(name);
    NOX_DBSIZES sizes{};
    CNoxDatabase db;
    ASSERT_EQ(db.SetParams(kDataCreator, Win("C:\\Fresh", name).c_str(), "DATA", &environment_), NOX_OK);
    ASSERT_EQ(db.GetDBInfo(&sizes), NOX_OK);
    const NOX_DBSIZES& expected = DatabaseCreationSizes(name);
    EXPECT_EQ(sizes.recordCapacity, expected.recordCapacity);
    EXPECT_EQ(sizes.blockCapacity, expected.blockCapacity);
    EXPECT_EQ(sizes.blockSize, expected.blockSize);
  }
}

// Damaged copies of an export, as a bad disk, an interrupted copy or a stray write leaves them:
// an import either brings every row the export holds or refuses and leaves the data folder byte
// for byte as it was.
//
// Each sweep is a fixed sequence of copies; a test imports one slice of it, so that a busy
// machine stretches no test towards its timeout. Every slice still meets copies that are refused.
// The export the fixture makes, in Access pages; a change of the fixture or the writer that moves
// it moves the slices below with it.
constexpr std::size_t kExportPages = 23;

enum class Damage { StrayBytesAnywhere, StrayBytesInPageHeaders, ZeroedPage, Cut };

struct DamageSlice {
  Damage damage;
  std::size_t first;  // the slice holds the sweep's copies first..last-1
  std::size_t last;
};

void PrintTo(const DamageSlice& slice, std::ostream* out) {
  *out << "copies " << slice.first << " to " << slice.last - 1;
}

class DamagedExportTest : public ExchangeCommandsTest, public testing::WithParamInterface<DamageSlice> {
 protected:
  void SetUp() override {
    ExchangeCommandsTest::SetUp();
    SeedTwoPlans();
    FillDaily(2, 150, 30, 20, std::string(3000, 'n'));
    CloseAll();
    // The export of that one database, as the export of every database writes it; the catalogues'
    // exports, which the sweeps never import, would take most of the test's time.
    ExchangeFailures failures;
    ASSERT_TRUE(ExportToAccess(theDataManager.DailyDatabase.Database, &failures)) << testing::PrintToString(failures);
    const std::string access = AccessPathOf(Win(kData, "DailyDB2.wde"));
    whole_ = Bytes(access);
    std::filesystem::remove(Native(access));
    pages_ = whole_.size() / 4096;
    ASSERT_EQ(pages_, kExportPages);
    counts_ = RowCounts(Win(kData, "DailyDB2.wde"));
    std::filesystem::copy(Native(kData), Native("C:\\Saved"));
    original_ = FolderSnapshot(Native(kData));
  }

  // Imports `mutant` as DailyDB2.mdb; the data folder is put back after a success.
  void Import(const std::string& mutant) {
    PutBytes(Win(kChosen, "DailyDB2.mdb"), mutant);
    const ExchangeOutcome outcome = ImportDatabases(theDataManager, kChosen, 7, [](int) {});
    if (!outcome.succeeded) {
      ++refused_;
      ASSERT_EQ(FolderSnapshot(Native(kData)), original_) << outcome.message;
      return;
    }
    ASSERT_EQ(RowCounts(Win(kData, "DailyDB2.wde")), counts_);
    std::filesystem::remove_all(Native(kData));
    std::filesystem::copy(Native("C:\\Saved"), Native(kData));
  }

  // Copy n of a sweep of `count` copies, each with one to four bytes changed by `change` at places
  // on random pages; the generator runs through the earlier copies so that every slice sees the
  // sequence the whole sweep would.
  template <typename Change>
  void StrayBytes(unsigned seed, std::size_t first, std::size_t last, Change change) {
    std::mt19937 random(seed);
    for (std::size_t n = 0; n < last; ++n) {
      std::string mutant = whole_;
      std::string what;
      const int bytes = 1 + static_cast<int>(random() % 4);
      for (int k = 0; k < bytes; ++k) what += " " + std::to_string(change(random, random() % pages_ * 4096, &mutant));
      if (n < first) continue;
      SCOPED_TRACE("copy " + std::to_string(n) + ", bytes at" + what);
      Import(mutant);
      if (HasFatalFailure()) return;
    }
  }

  std::string whole_;
  std::size_t pages_ = 0;
  std::map<std::string, std::size_t> counts_;
  std::map<std::string, std::string> original_;
  int refused_ = 0;
};

TEST_P(DamagedExportTest, NeverImportsAsLess) {
  const DamageSlice slice = GetParam();
  switch (slice.damage) {
    case Damage::StrayBytesAnywhere:
      StrayBytes(39, slice.first, slice.last, [](std::mt19937& random, std::size_t page, std::string* mutant) {
        const std::size_t at = page + random() % 4096;
        (*mutant)[at] = static_cast<char>(random());
        return at;
      });
      break;
    case Damage::StrayBytesInPageHeaders:
      // Among a page's header and first rows, where most structure lies, and single bits of a data
      // page's row count and row offsets.
      StrayBytes(40, slice.first, slice.last, [](std::mt19937& random, std::size_t page, std::string* mutant) {
        const bool bit = random() % 2 == 0;
        const std::size_t at = page + (bit ? 12 + random() % 20 : random() % 128);
        (*mutant)[at] = bit ? static_cast<char>((*mutant)[at] ^ (1 << (random() % 8))) : static_cast<char>(random());
        return at;
      });
      break;
    case Damage::ZeroedPage:
      for (std::size_t page = slice.first; page < slice.last; ++page) {
        SCOPED_TRACE("page " + std::to_string(page));
        std::string mutant = whole_;
        std::fill(mutant.begin() + static_cast<std::ptrdiff_t>(page * 4096),
                  mutant.begin() + static_cast<std::ptrdiff_t>(page * 4096 + 4096), '\0');
        Import(mutant);
        if (HasFatalFailure()) return;
      }
      break;
    case Damage::Cut: {
      // Every page boundary, then 20 cuts anywhere.
      std::mt19937 random(41);
      std::vector<std::size_t> sizes;
      for (std::size_t page = 1; page < pages_; ++page) sizes.push_back(page * 4096);
      for (int n = 0; n < 20; ++n) sizes.push_back(random() % whole_.size());
      for (std::size_t n = slice.first; n < slice.last; ++n) {
        SCOPED_TRACE("cut to " + std::to_string(sizes[n]));
        Import(whole_.substr(0, sizes[n]));
        if (HasFatalFailure()) return;
      }
      break;
    }
  }
  EXPECT_GT(refused_, 0);
}

// Slices of `size` copies over a sweep of `count`.
std::vector<DamageSlice> Slices(Damage damage, std::size_t count, std::size_t size) {
  std::vector<DamageSlice> slices;
  for (std::size_t first = 0; first < count; first += size) slices.push_back({damage, first, std::min(count, first + size)});
  return slices;
}

std::vector<DamageSlice> EverySlice() {
  std::vector<DamageSlice> all;
  for (const auto& slices : {Slices(Damage::StrayBytesAnywhere, 40, 10), Slices(Damage::StrayBytesInPageHeaders, 120, 10),
                             Slices(Damage::ZeroedPage, kExportPages, 10), Slices(Damage::Cut, kExportPages - 1 + 20, 10)})
    all.insert(all.end(), slices.begin(), slices.end());
  return all;
}

std::string SliceName(const testing::TestParamInfo<DamageSlice>& info) {
  static const char* const names[] = {"StrayBytesAnywhere", "StrayBytesInPageHeaders", "ZeroedPage", "Cut"};
  return std::string(names[static_cast<int>(info.param.damage)]) + "_" + std::to_string(info.param.first) + "to" +
         std::to_string(info.param.last - 1);
}

INSTANTIATE_TEST_SUITE_P(Sweeps, DamagedExportTest, testing::ValuesIn(EverySlice()), SliceName);

TEST_F(ExchangeCommandsTest, TheDataFolderIsKnownHoweverItIsWritten) {
  std::filesystem::create_directories(Native("C:\\Data2"));
  const std::pair<const char*, bool> cases[] = {
      {"C:\\Data", true},     {"C:\\Data\\", true}, {"c:/Data", true},   {"C:\\Other\\..\\Data", true},
      {"C:\\Data2", false},   {"C:\\", false},      {"C:\\Data\\Sub", false},
  };
  for (const auto& [folder, same] : cases) EXPECT_EQ(IsDataFolder(theDataManager, folder), same) << folder;
}

}  // namespace
}  // namespace tv::test

// The export and import runs between the data folder and a chosen folder: every product database
// as an Access file that other tools read, back again with the same tables, keys and rows, and
// nothing lost when something fails on the way.
#include <gmock/gmock.h>

#include <algorithm>

#include "desktop/data/ProgramFiles.h"
#include "desktop/data/TrackerApp.h"
#include "desktop/exchange/AccessExport.h"
#include "desktop/exchange/ExchangeCommands.h"
#include "tests/desktop/exchange/ExchangeTestFixture.h"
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
  static std::vector<std::string> Sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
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

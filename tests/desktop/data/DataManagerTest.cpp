// The data manager: the database set opened and created in a data folder, the failures that stop
// it, files that exist but do not open, switching the daily database, the data folder and the
// program's static objects.
#include "desktop/data/DataManager.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>

#include <string>
#include <vector>

#include "desktop/data/TrackerApp.h"
#include "engine/Nox.h"
#include "engine/NoxClasses.h"
#include "engine/NoxStatements.h"
#include "platform/win/WinFile.h"
#include "platform/win/WinProcess.h"
#include "tests/desktop/data/DataManagerTestFixture.h"

namespace {

using tv::test::DataLayerTest;

// One sentence serves for either missing catalogue, so only the log entry tells which one it was.
constexpr char kRequired[] = "Required databases not found. Please reinstall the program!";
constexpr char kUserFatal[] = "A fatal error occurred in initializing User database! please restart the application!";

// Holds a file as another program's exclusive open does, from a child process, until destroyed.
class HeldByAnotherProcess {
 public:
  // Returns only once the child has reported whether its open succeeded, so a test needs no delay
  // before it relies on the hold. If a pipe cannot be made, held_ stays false and the caller sees
  // that through held().
  explicit HeldByAnotherProcess(const std::string& path) {
    int ready[2];
    int release[2];
    if (pipe(ready) != 0 || pipe(release) != 0) return;
    // Both pipes must exist before the fork so that each process inherits them. A failed fork
    // leaves pid_ at -1: the parent then reads end of file below, held_ stays false, and the
    // destructor has no child to wait for.
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      // The child must drop its own copy of this write end. While it kept one, its read of
      // release[0] would never reach end of file, and the parent's waitpid would hang.
      close(release[1]);
      // Share mode 0 refuses every other open of the file for as long as this handle lives, which
      // is until the child exits.
      HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
      const char held = file != INVALID_HANDLE_VALUE ? 1 : 0;
      char byte = 0;
      if (write(ready[1], &held, 1) == 1) {
        [[maybe_unused]] ssize_t closed = read(release[0], &byte, 1);  // returns when the parent lets go
      }
      // Ends the child without running the destructors and exit handlers it copied from the test
      // program.
      _exit(0);
    }
    // With the parent's copy closed, a child that dies before it writes gives the read below an
    // end of file instead of blocking it forever.
    close(ready[1]);
    close(release[0]);
    char held = 0;
    held_ = read(ready[0], &held, 1) == 1 && held == 1;
    close(ready[0]);
    release_ = release[1];
  }
  // The order matters: closing the pipe ends the child's read, and only then can waitpid return.
  // Once it has returned, the child and its file handle are gone.
  ~HeldByAnotherProcess() {
    if (release_ >= 0) close(release_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  // A copy would close the same descriptor and wait for the same child a second time.
  HeldByAnotherProcess(const HeldByAnotherProcess&) = delete;
  HeldByAnotherProcess& operator=(const HeldByAnotherProcess&) = delete;
  bool held() const { return held_; }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  bool held_ = false;
};

class DataManagerTest : public DataLayerTest {
 protected:
  // A failed assertion inside these helpers returns only from the helper, so the test goes on and
  // fails again at its own open.
  void MakeCatalogs() {
    MakeFoodDB();
    MakeExerDB();
  }
};

TEST_F(DataManagerTest, FirstStartCreatesUserAndDailyDatabasesNextToTheCatalogues) {
  MakeCatalogs();
  CDataManager manager(kFolder);
  ASSERT_EQ(manager.OpenDatabases(), NOX_OK) << manager.ErrorText;

  EXPECT_TRUE(Exists("UserDB.wde"));
  EXPECT_TRUE(Exists("DailyDB0.wde")) << "no plan yet: plan 0";
  EXPECT_EQ(Tables(manager.UserDatabase.Database),
            (std::vector<std::string>{"UserProfile", "Program", "DietSchedule", "DietScheduleItem", "DietSchdRS",
                                      "ExerciseSchedule", "ExerciseScheduleItem", "ExerSchdRS"}));
  EXPECT_EQ(Tables(manager.DailyDatabase.Database),
            (std::vector<std::string>{"DailyDiet", "DailyExer", "DailySummary"}));
  // The last argument asks for the key columns alone, in key order rather than column order.
  EXPECT_EQ(Columns(manager.DailyDatabase.Database, "DailyDiet", true),
            "DietProgramID,DietDate,DietMealType,DietFoodName");
  EXPECT_EQ(Columns(manager.UserDatabase.Database, "UserProfile", true), "UserID");
  // The catalogues gain the tables of meals and exercise sets, keyed.
  EXPECT_EQ(Tables(manager.FoodDatabase.Database),
            (std::vector<std::string>{"FoodGroup", "FoodSubGroup", "Food", "Meal", "MealItem"}));
  EXPECT_EQ(Columns(manager.FoodDatabase.Database, "MealItem"),
            "MealID,FoodName,FoodGroupID,FoodSubGroupID,Quantity,Units,Calories,Fat,SaturatedFat,Protein,"
            "Carbohydrates,Fiber,Sugar,Cholesterol,Sodium,ID");
  // Key order differs from column order here: FoodName is the second column but the last of the
  // four key parts.
  EXPECT_EQ(Columns(manager.FoodDatabase.Database, "MealItem", true), "MealID,FoodGroupID,FoodSubGroupID,FoodName");
  EXPECT_EQ(Columns(manager.FoodDatabase.Database, "Meal", true), "MealID");
  EXPECT_EQ(Tables(manager.ExerciseDatabase.Database),
            (std::vector<std::string>{"ExerciseGroup", "ExerciseSubGroup", "Exercise", "ExerciseSuit",
                                      "ExerciseSuitItem"}));
  EXPECT_EQ(Columns(manager.ExerciseDatabase.Database, "ExerciseSuitItem"),
            "SuitID,ExerciseName,ExerciseGroupID,ExerciseSubGroupID,TimeSpent,CaloriesBurnt,ID");
  EXPECT_EQ(Columns(manager.ExerciseDatabase.Database, "ExerciseSuitItem", true),
            "SuitID,ExerciseGroupID,ExerciseSubGroupID,ExerciseName");
  EXPECT_EQ(Columns(manager.ExerciseDatabase.Database, "ExerciseSuit", true), "SuitID");

  // Addresses are compared: the daily database must point at the members of this very manager, not
  // at copies of them.
  EXPECT_EQ(manager.DailyDatabase.UserDatabase, &manager.UserDatabase);
  EXPECT_EQ(manager.DailyDatabase.FoodDatabase, &manager.FoodDatabase);
  EXPECT_EQ(manager.DailyDatabase.ExerciseDatabase, &manager.ExerciseDatabase);
  EXPECT_EQ(manager.DailyDatabase.Calculator, &manager.Calculator);
  EXPECT_EQ(manager.FoodDatabase.Calculator, &manager.Calculator);
  // This compares pointers, not text: the food database writes its errors into the manager's own
  // buffer.
  EXPECT_EQ(manager.FoodDatabase.ErrorText, manager.ErrorText);

  // A second start finds everything and keeps what the first one stored.
  CNoxRecordset rs(manager.FoodDatabase.Database);
  ASSERT_EQ(rs.Open("FoodGroup"), NOX_OK);
  EXPECT_EQ(rs.GetRecordCount(), 1);
}

TEST_F(DataManagerTest, SecondStartOpensWhatTheFirstMade) {
  MakeCatalogs();
  {
    // The inner scope destroys the first manager, and so closes its files, before the second one
    // opens them.
    CDataManager manager(kFolder);
    ASSERT_EQ(manager.OpenDatabases(), NOX_OK);
    Exec(manager.UserDatabase.Database, "INSERT INTO UserProfile VALUES(1,'Ann',0,165,30.5,1)");
  }
  CDataManager manager(kFolder);
  ASSERT_EQ(manager.OpenDatabases(), NOX_OK) << manager.ErrorText;
  CNoxRecordset rs(manager.UserDatabase.Database);
  ASSERT_EQ(rs.Open("UserProfile"), NOX_OK);
  EXPECT_EQ(rs.GetRecordCount(), 1) << "the file was opened, not made again";
  // Five is the three delivered tables plus Meal and MealItem, which the first start added.
  EXPECT_EQ(Tables(manager.FoodDatabase.Database).size(), 5u) << "no second meal table";
}

TEST_F(DataManagerTest, MissingCatalogueStopsTheOpenAfterUserAndDailyDatabases) {
  struct Case {
    bool food, exer;
    const char* logged;
  };
  // Logged() compares everything after the first " : " of a line, so each string here is a
  // complete log entry and not just its beginning.
  const Case cases[] = {
      {false, true,
       "Fatal Error:Open FoodDatabase failure! The details is: Function:NoxUseDatabase,Open Database Error On the "
       "Palm Device!"},
      {true, false, "Fatal Error:Open ExerciseDatabase error!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logged);
    // DataFile("") is the folder itself. Emptying it keeps one case's catalogue, user and daily
    // files from reaching the next.
    std::filesystem::remove_all(DataFile(""));
    std::filesystem::create_directories(DataFile(""));
    CDiagnosticLog::Instance()->Close();
    if (c.food) MakeFoodDB();
    if (c.exer) MakeExerDB();

    CDataManager manager(kFolder);
    EXPECT_NE(manager.OpenDatabases(), NOX_OK);
    EXPECT_STREQ(manager.ErrorText, kRequired);
    EXPECT_TRUE(Logged(c.logged));
    EXPECT_TRUE(manager.UserDatabase.Database.IsOpen());
    EXPECT_TRUE(manager.DailyDatabase.Database.IsOpen());
    // Names the catalogue the case left out: with food present it is ExerDB.wde that must still be
    // absent.
    EXPECT_FALSE(Exists(c.food ? "ExerDB.wde" : "FoodDB.wde")) << "a catalogue is never created";
    EXPECT_EQ(manager.DailyDatabase.Calculator, nullptr) << "objects are lent only once all are open";
  }
}

// A file that is there but does not open - held by another opener, not a database, or beside a
// rollback journal that cannot be verified against it - is reported and left exactly as it was,
// its journal too; the databases after it are not opened.
TEST_F(DataManagerTest, ExistingFileThatDoesNotOpenIsNeverOverwritten) {
  // The order of the values matters, because kWhy below is indexed by them.
  enum class Why { kHeld, kDamaged, kJournal };
  struct Case {
    const char* file;
    Why why;
    const char* sentence;
    const char* logPrefix;
  };
  constexpr char kDaily[] = "Initialize daily database error, please try again!";
  constexpr char kUserLog[] = "Fatal Error:Init User Database failure! The details is: ";
  constexpr char kDailyLog[] = "Fatal Error:Init Daily Database failure! The details is: ";
  const Case cases[] = {
      {"UserDB.wde", Why::kHeld, kUserFatal, kUserLog},   {"UserDB.wde", Why::kDamaged, kUserFatal, kUserLog},
      {"UserDB.wde", Why::kJournal, kUserFatal, kUserLog}, {"DailyDB0.wde", Why::kHeld, kDaily, kDailyLog},
      {"DailyDB0.wde", Why::kDamaged, kDaily, kDailyLog},  {"DailyDB0.wde", Why::kJournal, kDaily, kDailyLog},
  };
  MakeCatalogs();
  for (const Case& c : cases) {
    constexpr const char* kWhy[] = {" held", " not a database", " beside a journal that cannot be verified"};
    SCOPED_TRACE(c.file + std::string(kWhy[static_cast<int>(c.why)]));
    const std::string journal = DataFile(std::string(c.file) + "-journal");
    std::filesystem::remove(journal);
    std::filesystem::remove(DataFile("UserDB.wde"));
    std::filesystem::remove(DataFile("DailyDB0.wde"));
    CDiagnosticLog::Instance()->Close();
    {
      // Makes sound user and daily files for the case to spoil. The manager must be gone before
      // that, since it holds them open.
      CDataManager first(kFolder);
      ASSERT_EQ(first.OpenDatabases(), NOX_OK);
    }
    if (c.why == Why::kDamaged) {
      std::ofstream(DataFile(c.file), std::ios::binary | std::ios::trunc) << std::string(300, 'x');
    }
    // A journal header whose checksum fails: a statement's, damaged.
    if (c.why == Why::kJournal) std::ofstream(journal, std::ios::binary) << "TVR3" << std::string(60, 'x');
    // Taken after the damage, so the comparison at the end is against the file exactly as the
    // failing open found it.
    const std::string before = Bytes(c.file);
    std::unique_ptr<HeldByAnotherProcess> hold;
    if (c.why == Why::kHeld) {
      // Kept behind a pointer so that the hold can be ended before the bytes are compared, while
      // the manager is still alive.
      hold = std::make_unique<HeldByAnotherProcess>(WinPath(c.file));
      ASSERT_TRUE(hold->held());
    }

    CDataManager manager(kFolder);
    EXPECT_NE(manager.OpenDatabases(), NOX_OK);
    EXPECT_STREQ(manager.ErrorText, c.sentence);
    bool logged = false;
    bool named = false;
    // The details after the prefix differ from case to case, so the lines are searched for a part
    // instead of using Logged(), which needs the whole entry.
    for (const std::string& line : LogLines()) {
      logged |= line.find(c.logPrefix) != std::string::npos;
      named |= line.find(std::string(c.file) + "-journal") != std::string::npos;
    }
    EXPECT_TRUE(logged);
    // An equality, so it checks both ways: the journal is named in the journal cases and must not
    // be mentioned in the held and damaged ones.
    EXPECT_EQ(named, c.why == Why::kJournal) << "the log names the journal";
    EXPECT_EQ(manager.FailedDatabase, WinPath(c.file));
    EXPECT_EQ(manager.FailedReason.find(std::string(c.file) + "-journal") != std::string::npos, c.why == Why::kJournal)
        << manager.FailedReason;
    // The food database is opened after the user and daily ones, so its being closed shows that
    // the open stopped at the failure.
    EXPECT_FALSE(manager.FoodDatabase.Database.IsOpen());
    hold.reset();
    EXPECT_EQ(Bytes(c.file), before);
    if (c.why == Why::kJournal) {
      EXPECT_EQ(Bytes(std::string(c.file) + "-journal"), "TVR3" + std::string(60, 'x'));
      // The removal at the top of the loop covers only the next case's own file. After the
      // UserDB.wde journal case comes DailyDB0.wde, so without this line the bad journal would lie
      // beside the new UserDB.wde.
      std::filesystem::remove(journal);
    }
  }
}

TEST_F(DataManagerTest, ChangeDailyDatabaseSwitchesAndCreates) {
  MakeCatalogs();
  CDataManager manager(kFolder);
  ASSERT_EQ(manager.OpenDatabases(), NOX_OK);

  // The name is given without folder or extension; the manager adds both.
  ASSERT_TRUE(manager.ChangeDailyDatabase("DailyDB12"));
  EXPECT_TRUE(Exists("DailyDB12.wde"));
  EXPECT_STREQ(manager.DailyDatabase.Database.GetHandle()->path, "C:\\Data\\DailyDB12.wde");
  EXPECT_EQ(Tables(manager.DailyDatabase.Database),
            (std::vector<std::string>{"DailyDiet", "DailyExer", "DailySummary"}));
  EXPECT_EQ(manager.DailyDatabase.Calculator, &manager.Calculator) << "the switch keeps the lent objects";

  // Refused at once, the open daily database untouched.
  const std::string thirty(30, 'D');
  // The cast gives both list elements the type const char*, which the braced list needs to be
  // deduced. The string is a named object because its pointer is used throughout the loop.
  for (const char* name : {thirty.c_str(), static_cast<const char*>(nullptr)}) {
    // Cleared first, so that the empty text below proves the refusal wrote no message.
    manager.ErrorText[0] = '\0';
    EXPECT_FALSE(manager.ChangeDailyDatabase(name));
    EXPECT_TRUE(manager.DailyDatabase.Database.IsOpen());
    EXPECT_STREQ(manager.DailyDatabase.Database.GetHandle()->path, "C:\\Data\\DailyDB12.wde");
    EXPECT_STREQ(manager.ErrorText, "");
  }
  EXPECT_FALSE(Exists(thirty + ".wde"));
  // The limit from the other side: 29 characters are accepted where 30 were refused.
  EXPECT_TRUE(manager.ChangeDailyDatabase(std::string(29, 'D').c_str()));

  // A daily database that does not open fails the switch with the daily database's sentence.
  std::ofstream(DataFile("DailyDB5.wde"), std::ios::binary) << "not a database";
  EXPECT_FALSE(manager.ChangeDailyDatabase("DailyDB5"));
  EXPECT_STREQ(manager.ErrorText, "Initialize daily database error, please try again!");
  EXPECT_EQ(Bytes("DailyDB5.wde"), "not a database");
}

TEST_F(DataManagerTest, DestructionClosesEveryDatabase) {
  MakeCatalogs();
  {
    CDataManager manager(kFolder);
    ASSERT_EQ(manager.OpenDatabases(), NOX_OK);
  }
  for (const char* name : {"UserDB.wde", "DailyDB0.wde", "FoodDB.wde", "ExerDB.wde"}) {
    // Share mode 0 makes this open fail if any handle to the file is still open, so success proves
    // the destructor let go of it.
    HANDLE file = CreateFileA(WinPath(name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE) << name << " is still held";
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  }
}

TEST_F(DataManagerTest, DataFolderIsTheRunningProgramsFolder) {
  char program[MAX_PATH];
  ASSERT_GT(GetModuleFileNameA(nullptr, program, sizeof program), 0u);
  std::string folder(program);
  // Cuts at the last backslash and drops it too: "C:\App\x.exe" becomes "C:\App".
  folder.resize(folder.rfind('\\'));

  CDataManager manager;
  EXPECT_EQ(std::string(manager.DataFolder), folder);
  // The program's data manager is the data layer's one object.
  EXPECT_EQ(&theDataManager, &ProgramDataManager());
  // The static object is shared by every test in the program, so these checks hold only while no
  // test opens it or changes its folder.
  EXPECT_EQ(std::string(theDataManager.DataFolder), folder);
  EXPECT_EQ(theDataManager.CurrentPlan.ProgramID, 0);
  EXPECT_FALSE(theDataManager.UserDatabase.Database.IsOpen());

  // The limit is 259 characters, which with the closing zero make 260. A refused folder leaves the
  // earlier one in place.
  EXPECT_FALSE(manager.SetDataFolder(std::string(260, 'f').c_str()));
  EXPECT_EQ(std::string(manager.DataFolder), folder);
  EXPECT_TRUE(manager.SetDataFolder(std::string(259, 'f').c_str()));
}

TEST_F(DataManagerTest, TooLongDataFolderFailsTheUserDatabaseWithoutCreatingAnything) {
  // The folder alone is within the limit of 259, but the path is not: 250 characters, a backslash
  // and the 10 of "UserDB.wde" make 261. The failure therefore comes from the open and not from
  // setting the folder.
  CDataManager manager(std::string(250, 'f').c_str());
  EXPECT_EQ(manager.OpenDatabases(), NOX_ERR_PARAM);
  EXPECT_STREQ(manager.ErrorText, kUserFatal);
  // Nothing follows "is: " in this entry, because Logged() matches to the end of the line: the
  // parameter error brings no details.
  EXPECT_TRUE(Logged("Fatal Error:Init User Database failure! The details is: "));
}

}  // namespace

// The user database: the first start's file with its eight tables, columns and keys in order, a
// path too long, a file with tables missing, and the eight row readers.
#include "desktop/data/UserDB.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/desktop/data/DataManagerTestFixture.h"

namespace {

// The sentence left for the user when the database cannot be opened. The technical reason goes to
// the log instead.
constexpr char kFatal[] = "A fatal error occurred in initializing User database! please restart the application!";

// Gives each test its own user database object. Nothing is opened in advance, so a test can put a
// file in place or choose a bad path before it calls Open().
class UserDBTest : public tv::test::DataLayerTest {
 protected:
  NOX_ERR Open(const std::string& path) {
    return user_.OpenDatabase(kDataCreator, path.c_str(), kDataType, &environment_, errorText_);
  }
  // A failed ASSERT leaves only this helper, not the test that called it, so the test's later
  // checks still run and fail too.
  void OpenFresh() { ASSERT_EQ(Open(WinPath("UserDB.wde")), NOX_OK) << errorText_; }
  // Refers to the database inside user_, so it can still be asked whether it is open after
  // CloseDatabase().
  CNoxDatabase& db() { return user_.Database; }

  CUserDB user_;
};

TEST_F(UserDBTest, FirstStartCreatesTheEightTablesInOrder) {
  OpenFresh();
  ExpectSizes(db(), {8192, 8192, 128});
  // Each entry gives a table, its columns in order and its primary key. Column order matters
  // because the inserts in these tests name no columns and fill them by position. The item tables
  // have a key of several columns, so one food can appear in a schedule again on another day or at
  // another meal, and their ID column is not part of the key.
  ExpectTables(
      db(),
      {{"UserProfile", "UserID,UserName,Gender,Height,Age,Units", "UserID"},
       {"Program",
        "ProgramID,UserID,ProgramName,CurrentWeight,TargetWeight,StartDate,EndDate,AutoTracking,DefaultActiveLevel,"
        "DefaultCaloriesLevel",
        "ProgramID"},
       {"DietSchedule", "ScheduleID,ScheduleName,WeeklySchedule,Frequency", "ScheduleID"},
       {"DietScheduleItem",
        "ScheduleID,FoodName,FoodGroupID,FoodSubGroupID,DayNo,MealType,Quantity,Units,Calories,Fat,SaturatedFat,"
        "Protein,Carbohydrates,Fiber,Sugar,Cholesterol,Sodium,ID",
        "ScheduleID,FoodName,FoodGroupID,FoodSubGroupID,DayNo,MealType"},
       {"DietSchdRS", "ProgramID,DietScheduleID,StartDate,LastExDate,LastExDayNo,ID", "ProgramID,DietScheduleID"},
       {"ExerciseSchedule", "ScheduleID,ScheduleName,WeeklySchedule,Frequency", "ScheduleID"},
       {"ExerciseScheduleItem",
        "ScheduleID,ExerciseName,ExerciseGroupID,ExerciseSubGroupID,DayNo,TimeSpent,CaloriesBurnt,ID",
        "ScheduleID,ExerciseName,ExerciseGroupID,ExerciseSubGroupID,DayNo"},
       {"ExerSchdRS", "ProgramID,ExerScheduleID,StartDate,LastExDate,LastExDayNo,ID", "ProgramID,ExerScheduleID"}});

  user_.CloseDatabase();
  EXPECT_FALSE(db().IsOpen());
  // Creating a table on a closed database returns an error code; it does not open the file again.
  EXPECT_EQ(user_.CreateUserProfileTable(), NOX_ERR_NOT_OPEN);
}

TEST_F(UserDBTest, PathTooLongFailsBeforeAnythingIsCreated) {
  // The file name takes up what the 8 characters of the folder leave of 260, that is 252 letters.
  // The path is then 260 characters long before its terminator is counted.
  const std::string path = WinPath(std::string(260 - std::strlen("C:\\Data\\"), 'u'));
  EXPECT_EQ(Open(path), NOX_ERR_PARAM);
  EXPECT_STREQ(errorText_, kFatal);
  EXPECT_TRUE(Logged("Fatal Error:Init User Database failure! The details is: "));
  // The refusal has to come before the engine creates a file, so the folder must still be empty.
  EXPECT_TRUE(std::filesystem::is_empty(DataFile("")));
}

// A file whose table creation stopped early is opened as it is on the next start.
TEST_F(UserDBTest, ExistingFileIsOpenedWithoutAddingTables) {
  // Builds a file that holds only the first of the eight tables, as if creation had stopped after
  // it.
  MakeCatalog("UserDB.wde", {"CREATE TABLE UserProfile(UserID UINT16 not null,UserName CHAR(30) NOT NULL,Gender "
                             "BOOLEAN NOT NULL,Height FLOAT NOT NULL,Age FLOAT NOT NULL,Units UINT16 NOT NULL,PRIMARY "
                             "KEY(UserID))"});
  OpenFresh();
  // Opening succeeds and the list still has one entry, so a successful open does not prove that
  // all eight tables exist.
  EXPECT_EQ(Tables(db()), (std::vector<std::string>{"UserProfile"}));
}

TEST_F(UserDBTest, ReadersFillEveryRecordType) {
  OpenFresh();
  const char* rows[] = {
      "INSERT INTO UserProfile VALUES(3, 'Ann O\\'Neil \\\\ C:\\\\TEMP', 1, 172.50, 41.5, 2)",
      "INSERT INTO Program VALUES(9, 3, 'Summer plan', 82.25, 75.50, 20260301, 20260830, 1, 3, 2)",
      "INSERT INTO DietSchedule VALUES(4, 'Weekdays', 1, 7)",
      "INSERT INTO DietScheduleItem VALUES(4, 'OATMEAL', 2, 5, 3, 1, 1.50, 52, 150.00, 3.00, 0.50, 5.00, 27.00, 4.00, "
      "1.00, 0.00, 115.00, 1)",
      "INSERT INTO DietSchdRS VALUES(9, 4, 20260301, 20260310, 3, 1)",
      "INSERT INTO ExerciseSchedule VALUES(6, 'Cycle', 0, 10)",
      "INSERT INTO ExerciseScheduleItem VALUES(6, 'JOGGING', 1, 2, 10, 30.00, 3.25, 1)",
      "INSERT INTO ExerSchdRS VALUES(9, 6, 20260302, 20260311, 10, 1)",
  };
  for (const char* row : rows) Exec(db(), row);

  // An ASSERT can only return from a function without a result, and here it leaves just the
  // lambda. The table name in the message tells which open failed.
  auto open = [&](CNoxRecordset& rs, const char* table) { ASSERT_EQ(rs.Open(table), NOX_OK) << table; };
  {
    CNoxRecordset rs(db());
    open(rs, "UserProfile");
    UserProfileRec r{};
    // A newly opened set stands on its first row, so it can be read without a move. The record
    // starts zeroed, so a field the reader skips shows up as 0 or an empty string.
    ASSERT_TRUE(user_.RsToVar(rs, &r));
    EXPECT_EQ(r.UserID, 3);
    // The name comes back as typed, with the escaping gone: one quote and single backslashes.
    EXPECT_STREQ(r.UserName, "Ann O'Neil \\ C:\\TEMP");
    EXPECT_EQ(r.Gender, 1);
    EXPECT_FLOAT_EQ(r.Height, 172.5f);
    EXPECT_FLOAT_EQ(r.Age, 41.5f);
    EXPECT_EQ(r.Units, 2);
  }
  {
    CNoxRecordset rs(db());
    open(rs, "Program");
    ProgramRec r{};
    ASSERT_TRUE(user_.RsToVar(rs, &r));
    EXPECT_EQ(r.ProgramID, 9);
    EXPECT_EQ(r.UserID, 3);
    EXPECT_STREQ(r.ProgramName, "Summer plan");
    EXPECT_FLOAT_EQ(r.CurrentWeight, 82.25f);
    EXPECT_FLOAT_EQ(r.TargetWeight, 75.5f);
    // Dates are stored as plain unsigned numbers with the digits of year, month and day in that
    // order, so they are compared as whole numbers.
    EXPECT_EQ(r.StartDate, 20260301u);
    EXPECT_EQ(r.EndDate, 20260830u);
    EXPECT_EQ(r.AutoTracking, 1);
    EXPECT_EQ(r.DefaultActiveLevel, 3);
    EXPECT_EQ(r.DefaultCaloriesLevel, 2);
    // The cursor stays: a second read gives the same row.
    ProgramRec again{};
    ASSERT_TRUE(user_.RsToVar(rs, &again));
    EXPECT_EQ(again.ProgramID, 9);
  }
  {
    CNoxRecordset rs(db());
    open(rs, "DietSchedule");
    DietScheduleRec r{};
    // The reader is chosen by the type of the record pointer, so each block must pair the table it
    // opens with that table's own record type.
    ASSERT_TRUE(user_.RsToVar(rs, &r));
    EXPECT_EQ(r.ScheduleID, 4);
    EXPECT_STREQ(r.ScheduleName, "Weekdays");
    EXPECT_EQ(r.WeeklySchedule, 1);
    EXPECT_EQ(r.Frequency, 7);
  }
  {
    CNoxRecordset rs(db());
    open(rs, "DietScheduleItem");
    DietScheduleItemRec r{};
    ASSERT_TRUE(user_.RsToVar(rs, &r));
    EXPECT_EQ(r.ScheduleID, 4);
    EXPECT_STREQ(r.FoodName, "OATMEAL");
    EXPECT_EQ(r.FoodGroupID, 2);
    EXPECT_EQ(r.FoodSubGroupID, 5);
    EXPECT_EQ(r.DayNo, 3);
    EXPECT_EQ(r.MealType, 1);
    EXPECT_FLOAT_EQ(r.Quantity, 1.5f);
    EXPECT_EQ(r.Units, 52);
    // The nine nutrients are listed in the column order of the insert, so the index printed on a
    // failure points to the column. For example, index 2 is SaturatedFat with 0.50.
    const float nutrients[] = {r.Calories, r.Fat, r.SaturatedFat, r.Protein, r.Carbohydrates,
                               r.Fiber,    r.Sugar, r.Cholesterol, r.Sodium};
    const float expected[] = {150, 3, 0.5f, 5, 27, 4, 1, 0, 115};
    for (int i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(nutrients[i], expected[i]) << i;
  }
  {
    CNoxRecordset rs(db());
    open(rs, "DietSchdRS");
    DietSchdRSRec r{};
    ASSERT_TRUE(user_.RsToVar(rs, &r));
    EXPECT_EQ(r.ProgramID, 9);
    EXPECT_EQ(r.DietScheduleID, 4);
    // The two dates differ, so a reader that takes the start date for the last one is noticed.
    EXPECT_EQ(r.StartDate, 20260301u);
    EXPECT_EQ(r.LastExDate, 20260310u);
    EXPECT_EQ(r.LastExDayNo, 3);
  }
  {
    CNoxRecordset rs(db());
    open(rs, "ExerciseSchedule");
    ExerciseScheduleRec r{};
    ASSERT_TRUE(user_.RsToVar(rs, &r));
    EXPECT_EQ(r.ScheduleID, 6);
    EXPECT_STREQ(r.ScheduleName, "Cycle");
    // Here the flag is 0 and the frequency 10, where the diet schedule above has 1 and 7, so the
    // two readers are checked with both values of the flag.
    EXPECT_EQ(r.WeeklySchedule, 0);
    EXPECT_EQ(r.Frequency, 10);
  }
  {
    CNoxRecordset rs(db());
    open(rs, "ExerciseScheduleItem");
    ExerciseScheduleItemRec r{};
    ASSERT_TRUE(user_.RsToVar(rs, &r));
    EXPECT_EQ(r.ScheduleID, 6);
    EXPECT_STREQ(r.ExerciseName, "JOGGING");
    EXPECT_EQ(r.ExerciseGroupID, 1);
    EXPECT_EQ(r.ExerciseSubGroupID, 2);
    EXPECT_EQ(r.DayNo, 10);
    // The time and the calories are adjacent float columns, so different values are needed to tell
    // them apart.
    EXPECT_FLOAT_EQ(r.TimeSpent, 30.0f);
    EXPECT_FLOAT_EQ(r.CaloriesBurnt, 3.25f);
  }
  {
    CNoxRecordset rs(db());
    open(rs, "ExerSchdRS");
    ExerSchdRSRec r{};
    ASSERT_TRUE(user_.RsToVar(rs, &r));
    EXPECT_EQ(r.ProgramID, 9);
    // The schedule number 6 differs from the program number 9, which shows that the two halves of
    // the key are not mixed up.
    EXPECT_EQ(r.ExerScheduleID, 6);
    EXPECT_EQ(r.StartDate, 20260302u);
    EXPECT_EQ(r.LastExDate, 20260311u);
    EXPECT_EQ(r.LastExDayNo, 10);
  }
}

TEST_F(UserDBTest, ReadersOfEmptySetsLogTheirOwnText) {
  OpenFresh();
  struct Case {
    const char* table;
    const char* logged;
    std::function<bool(CUserDB&, CNoxRecordset&, bool)> read;  // bool: with a null record
  };
  // Makes one reading function for each record type. The argument serves only to name the type,
  // and decltype uses it to choose the matching RsToVar overload, for the null pointer as well as
  // for a real record. This lets eight different overloads sit in one table of cases.
  auto reader = [](auto record) {
    return [](CUserDB& user, CNoxRecordset& rs, bool null) {
      decltype(record) r{};
      return user.RsToVar(rs, null ? static_cast<decltype(record)*>(nullptr) : &r);
    };
  };
  // The logged texts are compared as the readers write them, unusual spellings included, so a
  // change of wording there must be made here as well.
  const Case cases[] = {
      {"UserProfile", "Rs To Var Error:No User Profile Found!", reader(UserProfileRec{})},
      {"Program", "RsToVar Error:No Progarm Item Found!", reader(ProgramRec{})},
      {"DietSchedule", "RsToVar Error:No DietSchd Found!", reader(DietScheduleRec{})},
      {"DietScheduleItem", "RsToVar Error:No Diet Schedule Item Found!", reader(DietScheduleItemRec{})},
      {"ExerciseSchedule", "RsToVar Error:No exercise Schedule Found!", reader(ExerciseScheduleRec{})},
      {"ExerciseScheduleItem", "RsToVar Error:No ExerSchItem Found!", reader(ExerciseScheduleItemRec{})},
      {"ExerSchdRS", "RsToVar Error:No ExerSchdRs Item Found!", reader(ExerSchdRSRec{})},
      {"DietSchdRS", "RsToVar Error:No DietSchdRs Found!", reader(DietSchdRSRec{})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    CNoxRecordset rs(db());
    // Opening a table without rows succeeds. It is the reader that reports the missing row.
    ASSERT_EQ(rs.Open(c.table), NOX_OK);
    // A marker text shows whether the next call touches the buffer. The null record has to be
    // tried first, because the call with a real record replaces the marker with the general
    // sentence.
    std::strcpy(errorText_, "earlier");
    EXPECT_FALSE(c.read(user_, rs, true));
    EXPECT_STREQ(errorText_, "earlier") << "a null record writes nothing";
    EXPECT_FALSE(c.read(user_, rs, false));
    EXPECT_STREQ(errorText_, "Operation failure! Please try again!");
    // The user sees the same sentence for every table, so the log is the only place that tells
    // which reader found no row.
    EXPECT_TRUE(Logged(c.logged));
  }
}

}  // namespace

// Users and plans: the next free key of every table, users and plans written and found with their
// numbers, plans deleted with their activation rows and daily database files (users with all their
// plans), and a plan whose dates or weights change bringing its days in line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/desktop/data/DailyRowsTestFixture.h"

namespace {

// Runs the users() layer against engine tables and plan files, starting from the fixture's one
// user and one plan. Estimate works out what an unrecorded day should hold, MakePlanDays stores
// such days, Prg_Modify changes the plan, and ExpectDaysOf reads the days back through PlanDays
// and compares them with a fresh Estimate. An activity level of 65535 marks a day as estimated; a
// day with another level counts as recorded by the user and is left alone. Which daily database is
// open matters, since a plan's file cannot be deleted while it is held.
constexpr WORD kEstimated = 65535;

// An ASSERT that fails inside a helper leaves just that helper, so a test carries on after a
// failed MakePlanDays or ExpectDaysOf and later failures may be mere consequences.
class UsersPlansTest : public tv::test::DailyDayTest {
 protected:
  CNoxDatabase& userDb() { return users().Database; }
  // A failed open is recorded as a test failure and a count is still returned. An empty condition
  // counts the whole table.
  int Rows(CNoxDatabase& db, const char* table, const std::string& where = "") {
    CNoxRecordset rs(db);
    EXPECT_EQ(rs.Open(table, where.c_str()), NOX_OK) << table << " " << where;
    return rs.GetRecordCount();
  }
  // Reads the row back by id into a zeroed record, so that a test compares what was stored and not
  // the record it passed in.
  ProgramRec Plan(WORD id) {
    ProgramRec plan{};
    CNoxRecordset rs;
    EXPECT_TRUE(users().SelectProgram(rs, id)) << error();
    EXPECT_TRUE(users().RsToVar(rs, &plan)) << error();
    return plan;
  }
  // A plan of the user with its own daily database file, left closed.
  WORD NewPlanWithFile(WORD user, const char* name) {
    // The id starts at 0 and InsertProgram puts the new number into the record, so the file name
    // can be built only after it. The name has to fit ProgramName with its final zero.
    ProgramRec plan{0, user, "", 90, 80, 20050301, 20050310, 0, 0, 0};
    std::strcpy(plan.ProgramName, name);
    EXPECT_TRUE(users().InsertProgram(&plan)) << error();
    // Changing to the new plan's file creates it, and changing back to the fixture's plan lets it
    // go. Without the second change the new file would stay held and DeleteProgram would refuse
    // the plan.
    EXPECT_TRUE(manager_.ChangeDailyDatabase(PlanFileName(plan.ProgramID, false).c_str()));
    EXPECT_TRUE(manager_.ChangeDailyDatabase(PlanFileName(plan_.ProgramID, false).c_str()));
    EXPECT_TRUE(Exists(PlanFileName(plan.ProgramID)));
    return plan.ProgramID;
  }
  void Activate(WORD plan, WORD schedule) {
    // The last column is the row's own key, the one GetNextID looks at. Plan 2 with schedule 1
    // gets 201, so keys stay distinct as long as schedule numbers are below 100.
    for (const char* table : {"DietSchdRS", "ExerSchdRS"}) {
      Exec(userDb(), "INSERT INTO " + std::string(table) + " VALUES(" + std::to_string(plan) + "," +
                         std::to_string(schedule) + ",20050101,20050101,1," + std::to_string(plan * 100 + schedule) +
                         ")");
    }
  }

  // What the plan's estimated day holds, from the plan and its user.
  DailySummaryRec Estimate(const ProgramRec& plan, DWORD date) {
    // The body figures come from the fixture's user_, so the result holds just for plans of that
    // user.
    const CCalculator& calc = manager_.Calculator;
    DailySummaryRec day;
    day.SumyProgramID = plan.ProgramID;
    day.SumyDate = date;
    day.SumyActivityLevel = kEstimated;
    day.SumyCurrentWeight = plan.CurrentWeight;
    // Worked out first, because the balance and the budget below are both built on it.
    day.SumyBMR = calc.ApplyActivityFactor(calc.CalcBMR(user_.Gender, user_.Height, plan.CurrentWeight, user_.Age),
                                           plan.DefaultActiveLevel);
    day.SumyCalorieBalance = -day.SumyBMR;
    // DaysBetween counts both ends: with a plan ending on 20050130, the day 20050110 has 21 days
    // to go and the last day has 1. The budget therefore depends on the end date and the weights,
    // but not on the start date.
    day.SumyFoodBudget =
        calc.CalcDailyCalorieChange(static_cast<DWORD>(calc.DaysBetween(date, plan.EndDate)), plan.CurrentWeight,
                                    plan.TargetWeight) +
        day.SumyBMR;
    return day;
  }
  // The plan's days as the plan editor makes them: every date estimated.
  void MakePlanDays(const ProgramRec& plan) {
    // Dates are numbers written year, month, day, so they compare in calendar order, but adding 1
    // would run past the end of a month; AddDays makes the step.
    for (DWORD date = plan.StartDate; date <= plan.EndDate;) {
      ASSERT_TRUE(daily().InsertDailySummary(Estimate(plan, date))) << error();
      ASSERT_TRUE(manager_.Calculator.AddDays(date, 1));
    }
  }
  // Date 0 asks for the days of the plan without picking one.
  std::vector<DailySummaryRec> PlanDays() {
    std::vector<DailySummaryRec> days;
    CNoxRecordset rs;
    EXPECT_TRUE(daily().SelectDailySummary(rs, plan_.ProgramID, 0)) << error();
    datalayer::ForEachRow(rs, [&] {
      days.emplace_back();
      return daily().RsToVar(rs, days.back(), true);
    });
    return days;
  }
  // One row for every date of the plan's range, estimated days as the plan estimates them.
  void ExpectDaysOf(const ProgramRec& plan, const std::vector<DWORD>& tracked = {}) {
    const std::vector<DailySummaryRec> days = PlanDays();
    DWORD date = plan.StartDate;
    for (const DailySummaryRec& day : days) {
      SCOPED_TRACE(day.SumyDate);
      EXPECT_EQ(day.SumyDate, date);
      // Moved on before the tracked days are skipped, so a recorded day still has to take its
      // place in the unbroken run of dates.
      ASSERT_TRUE(manager_.Calculator.AddDays(date, 1));
      if (std::find(tracked.begin(), tracked.end(), day.SumyDate) != tracked.end()) continue;
      const DailySummaryRec expected = Estimate(plan, day.SumyDate);
      EXPECT_EQ(day.SumyActivityLevel, kEstimated);
      EXPECT_FLOAT_EQ(day.SumyCurrentWeight, expected.SumyCurrentWeight);
      EXPECT_FLOAT_EQ(day.SumyBMR, expected.SumyBMR);
      EXPECT_FLOAT_EQ(day.SumyCalorieBalance, expected.SumyCalorieBalance);
      EXPECT_NEAR(day.SumyFoodBudget, expected.SumyFoodBudget, 0.01);
    }
    // The loop would accept a list that is empty or cut short; the count does not. From 20050101
    // to 20050130 it asks for 30 rows.
    EXPECT_EQ(days.size(), static_cast<std::size_t>(manager_.Calculator.DaysBetween(plan.StartDate, plan.EndDate)));
  }
};

// Keys of 10000 and above are passed over: 10000 and 12000 count as an empty table and give 1,
// while 3 and 70000 give 4. When 9999 is taken there is no next key, and the answer is 0.
TEST_F(UsersPlansTest, NextKeyIsOneAboveTheLargestBelow10000) {
  const struct {
    int kind;
    const char* table;
    std::vector<unsigned> keys;
    DWORD next;
  } kCases[] = {
      {kDietScheduleKind, "DietSchedule", {}, 1},           {kDietScheduleKind, "DietSchedule", {1, 2, 7}, 8},
      {kDietScheduleKind, "DietSchedule", {9999}, 0},       {kDietScheduleKind, "DietSchedule", {10000, 12000}, 1},
      {kDietSchdRSKind, "DietSchdRS", {3, 70000}, 4},       {kExerSchdRSKind, "ExerSchdRS", {9998}, 9999},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.table + std::to_string(c.keys.size()));
    // Each case starts from an emptied table, since rows of the case before would raise the
    // largest key.
    ASSERT_EQ(CNoxTable(userDb().GetHandle()).DeleteWhere(c.table, ""), NOX_OK);
    for (std::size_t i = 0; i < c.keys.size(); ++i) {
      const std::string key = std::to_string(c.keys[i]);
      // The two table shapes keep the key in different places: first in DietSchedule, last in the
      // activation tables, where plan 1 and schedule i + 1 keep the rows apart.
      Exec(userDb(), c.kind == kDietScheduleKind
                         ? "INSERT INTO DietSchedule VALUES(" + key + ",'S" + key + "',1,7)"
                         : "INSERT INTO " + std::string(c.table) + " VALUES(1," + std::to_string(i + 1) +
                               ",20050101,20050101,1," + key + ")");
    }
    EXPECT_EQ(users().GetNextID(c.kind), c.next);
  }
  // The fixture's user and plan both hold number 1.
  EXPECT_EQ(users().GetNextID(kUserProfileKind), 2u);
  EXPECT_EQ(users().GetNextID(kProgramKind), 2u);
  // A kind that stands for no table gives 0, the same answer as a full table or a failed query, so
  // a caller cannot tell them apart by the number.
  EXPECT_EQ(users().GetNextID(0), 0u);
  EXPECT_EQ(users().GetNextID(9), 0u);

  users().CloseDatabase();
  // Old text is planted first; otherwise the empty text below could simply mean that nothing had
  // touched it.
  std::strcpy(manager_.ErrorText, "earlier");
  EXPECT_EQ(users().GetNextID(kProgramKind), 0u);
  EXPECT_STREQ(error(), "") << "a failed query leaves no text";
  EXPECT_TRUE(Logged("Get max id in [Program] failure!"));
}

// Goes through insert, search, update and failure for both records. The name holds a quote and a
// backslash, which have to survive being put into a statement and come back unchanged.
TEST_F(UsersPlansTest, UsersAndPlansAreWrittenWithTheirNumbersAndFoundByName) {
  UserProfileRec bob{0, "O'Hara \\ Bob", 1, 180.456f, 35.25f, 0};
  ASSERT_TRUE(users().InsertUserProfile(&bob)) << error();
  EXPECT_EQ(bob.UserID, 2);
  EXPECT_STREQ(bob.UserName, "O'Hara \\ Bob") << "the record keeps the name as typed";
  {
    CNoxRecordset rs;
    ASSERT_TRUE(users().SelectUserProfileByName(rs, "O'Hara \\ Bob")) << error();
    ASSERT_EQ(rs.GetRecordCount(), 1);
    // The height is rounded to two decimals on writing, 180.456 to 180.46, and the column shows
    // four.
    EXPECT_STREQ(rs.GetTextByName("Height"), "180.4600");
    // 35.25 is exact in binary, so this is a true tie and not a value slightly below it.
    EXPECT_STREQ(rs.GetTextByName("Age"), "35.2000") << "one decimal, a half not rounded up";
    ASSERT_TRUE(users().SelectUserProfileByName(rs, "o'hara \\ bob"));
    EXPECT_EQ(rs.GetRecordCount(), 0) << "user names are kept as typed";
  }
  bob.Units = 1;
  bob.Age = 36;
  std::strcpy(bob.UserName, "Bob");
  ASSERT_TRUE(users().UpdateUserProfile(&bob)) << error();
  UserProfileRec read{};
  {
    CNoxRecordset rs;
    // Found by number, because the update has just changed the name.
    ASSERT_TRUE(users().SelectUserProfile(rs, bob.UserID));
    ASSERT_TRUE(users().RsToVar(rs, &read));
  }
  EXPECT_STREQ(read.UserName, "Bob");
  EXPECT_EQ(read.Units, 1);
  EXPECT_FLOAT_EQ(read.Age, 36);
  // A null record is refused with false rather than read.
  EXPECT_FALSE(users().InsertUserProfile(nullptr));
  EXPECT_FALSE(users().UpdateUserProfile(nullptr));

  ProgramRec summer{0, bob.UserID, "Bob's summer", 90.125f, 85, 20050601, 20050831, 1, 2, 3};
  ASSERT_TRUE(users().InsertProgram(&summer)) << error();
  EXPECT_EQ(summer.ProgramID, 2);
  const ProgramRec stored = Plan(2);
  EXPECT_STREQ(stored.ProgramName, "Bob's summer");
  EXPECT_FLOAT_EQ(stored.CurrentWeight, 90.125f) << "weights keep four decimals";
  EXPECT_EQ(stored.EndDate, 20050831u);
  EXPECT_EQ(stored.DefaultCaloriesLevel, 3);

  CNoxRecordset rs;
  // Plan 0 gives all the plans of the user. With both numbers set a row has to match both, so the
  // fixture's plan is not found under Bob.
  ASSERT_TRUE(users().SelectProgramsOfUser(rs, bob.UserID, 0));
  EXPECT_EQ(rs.GetRecordCount(), 1);
  ASSERT_TRUE(users().SelectProgramsOfUser(rs, bob.UserID, plan_.ProgramID));
  EXPECT_EQ(rs.GetRecordCount(), 0);
  ASSERT_TRUE(users().SelectProgramsOfUser(rs, 0, plan_.ProgramID));
  EXPECT_EQ(rs.GetRecordCount(), 2) << "the plan is ignored without a user";
  ASSERT_TRUE(users().SelectProgramByName(rs, "Bob's summer"));
  EXPECT_EQ(rs.GetRecordCount(), 1);

  // Changes the one column by plan number, without a whole record.
  ASSERT_TRUE(users().SetDefaultActiveLevel(2, 4));
  EXPECT_EQ(Plan(2).DefaultActiveLevel, 4);

  // A name of 21 quotes is refused with a sentence of its own, not the general one for a failed
  // search.
  const std::string quotes(21, '\'');
  EXPECT_FALSE(users().SelectProgramByName(rs, quotes.c_str()));
  EXPECT_STREQ(error(), kTooManyQuotesSentence);
  // With the database closed each call returns false, and the text names the operation that
  // failed, not the cause.
  users().CloseDatabase();
  EXPECT_FALSE(users().InsertProgram(&summer));
  EXPECT_FALSE(users().SetDefaultActiveLevel(2, 1));
  EXPECT_STREQ(error(), "Update Plan failure! please try again!");
  EXPECT_FALSE(users().SelectProgram(rs, 2));
  EXPECT_STREQ(error(), "Look for Plan Information failure! Please try again!");
}

// 180.5 lb and 150.5 lb in kilograms, as the plan editor stores them: four decimals bring them
// back as typed, where two read 180.49 and 150.51.
TEST_F(UsersPlansTest, PlanWeightsTypedInPoundsReadBackAsTyped) {
  // The products are 81.8748 and 68.2668, which four decimals hold exactly. Rounded to 81.87 and
  // 68.27 they would be off by about 0.011 and 0.007 pounds, both outside the 0.004 allowed below.
  ProgramRec winter{0, plan_.UserID, "Winter", static_cast<float>(180.5 * 0.4536),
                    static_cast<float>(150.5 * 0.4536), 20051201, 20051231, 1, 2, 3};
  ASSERT_TRUE(users().InsertProgram(&winter)) << error();
  EXPECT_NEAR(Plan(winter.ProgramID).CurrentWeight / 0.4536, 180.5, 0.004);
  EXPECT_NEAR(Plan(winter.ProgramID).TargetWeight / 0.4536, 150.5, 0.004);
}

// Deletes one plan, then a user with two plans, then everything, counting rows and files after
// each step so that both too little and too much deletion shows.
TEST_F(UsersPlansTest, PlansGoWithTheirActivationRowsAndFilesUsersWithTheirPlans) {
  const WORD second = NewPlanWithFile(user_.UserID, "Second");
  Exec(userDb(), "INSERT INTO DietSchedule VALUES(1,'Week',1,7)");
  // Both plans use the same schedule, so deleting one must take its own activation rows and leave
  // the other's.
  Activate(plan_.ProgramID, 1);
  Activate(second, 1);

  ASSERT_TRUE(users().DeleteProgram(second)) << error();
  EXPECT_FALSE(Exists(PlanFileName(second)));
  EXPECT_EQ(Rows(userDb(), "Program"), 1);
  EXPECT_EQ(Rows(userDb(), "DietSchdRS"), 1);
  EXPECT_EQ(Rows(userDb(), "ExerSchdRS"), 1);
  EXPECT_EQ(Rows(userDb(), "DietSchedule"), 1) << "the schedules stay";

  // A user with two plans, beside another user's plan.
  UserProfileRec bob{0, "Bob", 1, 180, 40, 0};
  ASSERT_TRUE(users().InsertUserProfile(&bob)) << error();
  const WORD bobFirst = NewPlanWithFile(bob.UserID, "B1");
  const WORD bobSecond = NewPlanWithFile(bob.UserID, "B2");
  const WORD annOther = NewPlanWithFile(user_.UserID, "A2");
  // Of Bob's plans just one is activated: a plan without activation rows has to be deleted as
  // well.
  Activate(bobSecond, 1);
  ASSERT_TRUE(users().DeleteUserProfile(bob.UserID)) << error();
  EXPECT_EQ(Rows(userDb(), "UserProfile"), 1);
  EXPECT_FALSE(Exists(PlanFileName(bobFirst)));
  EXPECT_FALSE(Exists(PlanFileName(bobSecond)));
  EXPECT_TRUE(Exists(PlanFileName(annOther)));
  EXPECT_EQ(Rows(userDb(), "Program"), 2);
  // What remains is the activation of the fixture's plan.
  EXPECT_EQ(Rows(userDb(), "DietSchdRS"), 1);

  // Every plan. The open daily database of the current plan is held: left behind, its file would
  // be taken for its own by the next plan given this id, so the delete stops there and says so,
  // before anything of any plan went: their activations and files too.
  Activate(annOther, 1);
  // Number 0 means every plan.
  EXPECT_FALSE(users().DeleteProgram(0));
  EXPECT_EQ(std::string(error()), "Delete Plan failure! please try again! The plan's daily database file \"" +
                                      DatabaseFilePath(manager_.DataFolder, DailyDatabaseName(plan_.ProgramID)) +
                                      "\" cannot be deleted: " + win::ErrorSentence(ERROR_SHARING_VIOLATION));
  EXPECT_TRUE(Exists(PlanFileName(plan_.ProgramID)));
  // This file is not held and could have gone; that it is still here shows that the held file is
  // found before the first deletion.
  EXPECT_TRUE(Exists(PlanFileName(annOther)));
  EXPECT_EQ(Rows(userDb(), "Program"), 2);
  EXPECT_EQ(Rows(userDb(), "DietSchdRS"), 2);
  EXPECT_EQ(Rows(userDb(), "ExerSchdRS"), 2);
  // The held plan alone is refused in the same way.
  EXPECT_FALSE(users().DeleteProgram(plan_.ProgramID));
  EXPECT_EQ(Rows(userDb(), "DietSchdRS", "ProgramID = " + std::to_string(plan_.ProgramID)), 1);
  EXPECT_EQ(Rows(userDb(), "ExerSchdRS", "ProgramID = " + std::to_string(plan_.ProgramID)), 1);
  // Closing the daily database releases the file, and the same call then succeeds.
  daily().CloseDatabase();
  ASSERT_TRUE(users().DeleteProgram(0)) << error();
  EXPECT_FALSE(Exists(PlanFileName(annOther)));
  EXPECT_FALSE(Exists(PlanFileName(plan_.ProgramID)));
  EXPECT_EQ(Rows(userDb(), "Program"), 0);
  EXPECT_EQ(Rows(userDb(), "DietSchdRS"), 0);
  EXPECT_EQ(Rows(userDb(), "ExerSchdRS"), 0);
  // Number 0 means every user, as it does for plans.
  ASSERT_TRUE(users().DeleteUserProfile(0)) << error();
  EXPECT_EQ(Rows(userDb(), "UserProfile"), 0);

  users().CloseDatabase();
  // With the users database closed the sentence carries no file reason, and the log gives the
  // table and the cause instead.
  EXPECT_FALSE(users().DeleteProgram(3));
  EXPECT_STREQ(error(), "Delete Plan failure! please try again!");
  EXPECT_TRUE(Logged("Error:Delete record in 'DietSchdRS' failure! The details is: The database is not open!"));
  EXPECT_FALSE(users().DeleteUserProfile(3));
  EXPECT_STREQ(error(), "Delete User Profile failure! please try again!");
}

// Takes one plan through a chain of changes. Prg_Modify gets the new record first and the one it
// replaces second, so each call has to be given the result of the call before it as the old plan.
TEST_F(UsersPlansTest, MovedDatesAndWeightsBringThePlansDaysInLine) {
  MakePlanDays(plan_);
  // A tracked day keeps what the user recorded, whatever the plan does.
  DailySummaryRec tracked = Day(20050110);
  // Any level other than 65535 makes the day a recorded one. The budget of 123 is far from what an
  // estimate gives, so a rewrite would show.
  tracked.SumyActivityLevel = 2;
  tracked.SumyCurrentWeight = 78;
  tracked.SumyFoodBudget = 123;
  ASSERT_TRUE(daily().UpdateDailySummary(tracked, tracked)) << error();

  ProgramRec later = plan_;
  // The days from the 1st to the 4th go and 26 remain. Moving the start back afterwards has to
  // create those four again.
  later.StartDate = 20050105;
  ASSERT_TRUE(users().Prg_Modify(&later, plan_)) << error();
  EXPECT_EQ(Plan(plan_.ProgramID).StartDate, 20050105u);
  ExpectDaysOf(later, {20050110});

  ASSERT_TRUE(users().Prg_Modify(&plan_, later)) << error();
  ExpectDaysOf(plan_, {20050110});

  // A new target: every estimated day again, the last one with the change of one day.
  ProgramRec lighter = plan_;
  lighter.TargetWeight = 70;
  ASSERT_TRUE(users().Prg_Modify(&lighter, plan_)) << error();
  ExpectDaysOf(lighter, {20050110});
  // The last day carries the whole difference from 80 to 70: -10 times 7717.4995 is -77174.995, to
  // which the day's BMR is added.
  EXPECT_NEAR(PlanDays().back().SumyFoodBudget, -10 * 7717.4995f + Estimate(lighter, 20050130).SumyBMR, 0.05);
  const DailySummaryRec stillTracked = Day(20050110);
  EXPECT_EQ(stillTracked.SumyActivityLevel, 2);
  EXPECT_FLOAT_EQ(stillTracked.SumyFoodBudget, 123);

  // Only the name: no day is written.
  DailySummaryRec marked = Day(20050120);
  // The day stays estimated but now holds a wrong budget. Any recalculation would replace 4242, so
  // finding it again shows that the day was not touched.
  marked.SumyFoodBudget = 4242;
  ASSERT_TRUE(daily().UpdateDailySummary(marked, marked));
  ProgramRec renamed = lighter;
  std::strcpy(renamed.ProgramName, "Renamed");
  ASSERT_TRUE(users().Prg_Modify(&renamed, lighter)) << error();
  EXPECT_STREQ(Plan(plan_.ProgramID).ProgramName, "Renamed");
  EXPECT_FLOAT_EQ(Day(20050120).SumyFoodBudget, 4242);

  // Shorter at the end, then moved wholly past the old range: old dates go, only new ones come.
  ProgramRec shorter = renamed;
  shorter.EndDate = 20050125;
  // A nearer end changes each remaining budget: the 20th now has 6 days to go instead of 11. The
  // 4242 planted above is thus overwritten, and the check below includes that day.
  ASSERT_TRUE(users().Prg_Modify(&shorter, renamed)) << error();
  ExpectDaysOf(shorter, {20050110});
  ProgramRec february = shorter;
  february.StartDate = 20050201;
  february.EndDate = 20050205;
  ASSERT_TRUE(users().Prg_Modify(&february, shorter)) << error();
  // No tracked date is passed: the recorded day of 10 January lies outside the new range and goes
  // with the others, leaving five estimated days.
  ExpectDaysOf(february);
}

// The days cannot be estimated without the user's figures. User 77 does not exist, so the change
// fails before the plan or a day is written.
TEST_F(UsersPlansTest, PlanChangeWithoutItsUserWritesNothing) {
  MakePlanDays(plan_);
  ProgramRec orphan = plan_;
  orphan.UserID = 77;
  orphan.StartDate = 20050110;
  EXPECT_FALSE(users().Prg_Modify(&orphan, plan_));
  EXPECT_STREQ(error(), "Update Plan failure! please try again!");
  EXPECT_TRUE(LoggedStart("Error: RsToVar() failure in Prg_Modify()! The details is: "));
  EXPECT_EQ(Plan(plan_.ProgramID).StartDate, plan_.StartDate);
  // With the new start 21 days would be left; 30 shows that none was removed.
  EXPECT_EQ(PlanDays().size(), 30u);
  EXPECT_FALSE(users().Prg_Modify(nullptr, plan_));
}

}  // namespace

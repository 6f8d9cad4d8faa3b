// The daily summary rows: their storage (insert, update by key, delete, selects, the latest
// tracked weight), the adjustment by one row and the recomputation of a day, with the worked
// example of a plan's budget.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tests/desktop/data/DailyRowsTestFixture.h"

namespace {

// Checks the stored summary of a plan's day from three sides: as a row that is written, selected
// and deleted, as sums adjusted when a food or exercise comes or goes, and as figures computed in
// memory without a database. Two relations tie the figures together: the balance is eaten minus
// burnt minus BMR, and the budget is the daily change still needed minus that balance. The user,
// the plan and the open daily database come from the fixture's SetUp. The tests that close the
// database do so as their last step, because nothing reopens it.
constexpr DWORD kDay = 20050101;

class SummaryRulesTest : public tv::test::DailyDayTest {
 protected:
  // Keeps the order in which the select gave the rows, so the comparisons below check the
  // ascending dates as well as which rows were chosen.
  std::vector<DWORD> Dates(CNoxRecordset& rs) {
    std::vector<DWORD> dates;
    datalayer::ForEachRow(rs, [&] {
      DailySummaryRec day;
      EXPECT_TRUE(daily().RsToVar(rs, day, true));
      dates.push_back(day.SumyDate);
      return true;
    });
    return dates;
  }
};

// No recomputation is called here: each add has to bring the summary up to date by itself. The
// balance is 1800 - 300 - 2000 = -500. From 1 to 30 January 30 days are left, so the change is (75
// - 80) / 30 x 7717.4995 = -1286.25 a day, and the budget is -1286.25 + 500 = -786.25.
TEST_F(SummaryRulesTest, WorkedExampleGivesTheBudgetOfTheDaysLeft) {
  AddDay(kDay, 80, 2000);
  ASSERT_TRUE(daily().AddDailyDiet(Food(kDay, kMealBreakfast, "OATS", 1, 100, 800))) << error();
  ASSERT_TRUE(daily().AddDailyDiet(Food(kDay, kMealDinner, "STEW", 1, 100, 1000))) << error();
  ASSERT_TRUE(daily().AddDailyExer(Exercise(kDay, "CYCLING", 60, 300))) << error();
  const DailySummaryRec day = Day(kDay);
  EXPECT_NEAR(day.SumyCalories, 1800, 0.001);
  EXPECT_NEAR(day.SumyCaloriesBurnt, 300, 0.001);
  EXPECT_NEAR(day.SumyCalorieBalance, -500, 0.001);
  EXPECT_NEAR(day.SumyFoodBudget, -786.25, 0.01);
}

// A day is counted as left even on the end date, which keeps the divisor at 1 there instead of 0.
// From 15 to 30 January it is 16. A weight of 0 is not treated specially: the whole target of 75
// becomes the change.
TEST_F(SummaryRulesTest, BudgetCountsTheDaysLeftBothEndsIncluded) {
  const struct {
    DWORD date;
    float weight;
    float change;  // per day, for the day's weight to reach 75 by the end date
  } kCases[] = {
      {20050130, 80, -5 * 7717.4995f},       // the end date: one day left
      {20050129, 80, -5 / 2.0f * 7717.4995f},
      {20050115, 0, 75 / 16.0f * 7717.4995f},  // no weight recorded yet
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.date);
    AddDay(c.date, c.weight, 1500);
    // The day has no rows whose adding would adjust it, so its figures are asked for explicitly.
    ASSERT_TRUE(daily().RecalcDailySummary(plan_.ProgramID, c.date)) << error();
    const DailySummaryRec day = Day(c.date);
    EXPECT_NEAR(day.SumyCalorieBalance, -1500, 0.001) << "no rows: the balance is minus the BMR";
    // The balance is -1500, and subtracting it raises the budget by 1500.
    EXPECT_NEAR(day.SumyFoodBudget, c.change + 1500, 0.01);
  }
}

TEST_F(SummaryRulesTest, SubtractingMoreThanTheDayHoldsStopsAtZero) {
  AddDay(kDay, 80, 2000);
  DailySummaryRec day = Day(kDay);
  day.SumyCalories = 300;
  day.SumyCaloriesBurnt = 100;
  // The sums are written straight into the summary with no food or exercise rows behind them. A
  // recomputation from the rows would wipe them out, so this test uses only the adjustment by one
  // record.
  ASSERT_TRUE(daily().UpdateDailySummary(day, day)) << error();
  // The last argument gives the direction: false takes the record's calories off the day, true
  // adds them. 300 - 500 and 100 - 250 would both fall below zero and are held at 0.
  ASSERT_TRUE(daily().DailySumy_ChangeByDietExer(Food(kDay, kMealLunch, "CAKE", 1, 100, 500), false)) << error();
  ASSERT_TRUE(daily().DailySumy_ChangeByDietExer(Exercise(kDay, "SWIM", 1, 250), false)) << error();
  day = Day(kDay);
  EXPECT_EQ(day.SumyCalories, 0);
  EXPECT_EQ(day.SumyCaloriesBurnt, 0);
  // The balance follows from the clamped sums, 0 - 0 - 2000, and not from the amounts asked for.
  EXPECT_NEAR(day.SumyCalorieBalance, -2000, 0.001);
  ASSERT_TRUE(daily().DailySumy_ChangeByDietExer(Exercise(kDay, "SWIM", 1, 250), true)) << error();
  // Adding starts again from the clamped 0, not from -150: 0 - 250 - 2000 = -2250.
  EXPECT_NEAR(Day(kDay).SumyCalorieBalance, -2250, 0.001);
}

TEST_F(SummaryRulesTest, AdjustingADayWithoutSummaryOrPlanFailsAndChangesNothing) {
  EXPECT_FALSE(daily().DailySumy_ChangeByDietExer(Food(kDay, kMealLunch, "CAKE", 1, 100, 500), true));
  EXPECT_STREQ(error(), "Operation to daily summary record failure, please try again!");
  EXPECT_TRUE(Logged("Update record in table 'DailySummary' Failure! Daily Summary record not found"));
  EXPECT_FALSE(daily().DailySumy_ChangeByDietExer(Exercise(kDay, "SWIM", 1, 250), true));
  EXPECT_TRUE(Logged("Update record in table 'DailySummary' Failure!"));
  // Unlike the adjustment, a recomputation counts a day without a summary as success, so callers
  // may recompute a day that is not tracked.
  EXPECT_TRUE(daily().RecalcDailySummary(plan_.ProgramID, kDay)) << "nothing to recompute";

  // A daily database whose plan is gone has no target to budget for.
  AddDay(kDay, 80, 2000);
  // Formats the condition into the shared StatementBuffer, which the next line reads; no other
  // statement may be formatted between the two.
  ASSERT_TRUE(datalayer::FormatStatement("WHERE ProgramID = %u", unsigned{plan_.ProgramID}));
  ASSERT_EQ(CNoxTable(users().Database.GetHandle()).DeleteWhere("Program", StatementBuffer), NOX_OK);
  EXPECT_FALSE(daily().DailySumy_ChangeByDietExer(Food(kDay, kMealLunch, "CAKE", 1, 100, 500), true));
  EXPECT_STREQ(error(), "Operation to daily summary record failure, please try again!");
  EXPECT_TRUE(Logged("RsToVar Error:No Progarm Item Found!"));
  // The failure has to come before anything is stored: the 500 calories must not stay in a day
  // whose budget could not be worked out.
  EXPECT_EQ(Day(kDay).SumyCalories, 0);
}

TEST_F(SummaryRulesTest, RowsAreStoredSelectedAndDeletedByPlanAndDate) {
  DailySummaryRec day;
  day.SumyProgramID = plan_.ProgramID;
  day.SumyDate = kDay;
  day.SumyActivityLevel = 2;
  // At two decimals this would be read back as 81.26, about 0.0045 off and far outside the
  // tolerance checked below.
  day.SumyCurrentWeight = 81.25549f;  // the weight keeps four decimals, the other columns two
  day.SumyWaterIntake = 1.5f;
  day.SumyBodyFatPercentage = 22.4f;
  // A food name with this run of 21 quotes is refused; a journal has to take it and give it back
  // unchanged.
  const std::string journal = "It's Tom's \\ day" + std::string(21, '\'');
  std::strcpy(day.SumyDailyJournal, journal.c_str());
  ASSERT_TRUE(daily().InsertDailySummary(day)) << error();
  DailySummaryRec read = Day(kDay);
  EXPECT_EQ(read.SumyActivityLevel, 2);
  EXPECT_NEAR(read.SumyCurrentWeight, 81.2555, 0.00001);
  EXPECT_NEAR(read.SumyWaterIntake, 1.5, 0.001);
  EXPECT_NEAR(read.SumyBodyFatPercentage, 22.4, 0.001);
  EXPECT_EQ(std::string(read.SumyDailyJournal), journal);

  // Keyed by the old record: every other column comes from the new one.
  DailySummaryRec changed = read;
  // The new date is not stored: the row is still found under kDay, and 20050105 is absent from the
  // dates listed further down.
  changed.SumyDate = 20050105;
  changed.SumyBMWaist = 90;
  std::strcpy(changed.SumyDailyJournal, "rest");
  ASSERT_TRUE(daily().UpdateDailySummary(changed, read)) << error();
  read = Day(kDay);
  EXPECT_EQ(read.SumyBMWaist, 90);
  EXPECT_STREQ(read.SumyDailyJournal, "rest");

  // A journal longer than any fixed statement buffer (one written on the handheld, full of
  // quotes) is stored and rewritten whole: the day's recomputation rewrites it with every change.
  changed = read;
  std::string longJournal;
  while (longJournal.size() < 5000) longJournal += "Ran 5 km, then Tom's 'easy' lap \\ ";
  // Room for the text and its terminating zero has to be reserved first, since strcpy does not
  // check the size of its target.
  ASSERT_TRUE(changed.ReserveJournal(longJournal.size() + 1));
  std::strcpy(changed.SumyDailyJournal, longJournal.c_str());
  ASSERT_TRUE(daily().UpdateDailySummary(changed, read)) << error();
  EXPECT_EQ(std::string(Day(kDay).SumyDailyJournal), longJournal);
  // The same long journal now goes through the insert, after the update above. The extra day is
  // deleted again so that the lists below hold only the expected dates.
  changed.SumyDate = 20050110;
  ASSERT_TRUE(daily().InsertDailySummary(changed)) << error();
  EXPECT_EQ(std::string(Day(20050110).SumyDailyJournal), longJournal);
  ASSERT_TRUE(daily().DeleteDailySummary(plan_.ProgramID, 20050110)) << error();

  for (DWORD date : {20050102u, 20050103u, 20050104u}) AddDay(date, 79, 1900);
  // Another plan's row on a date this plan also has, to show that selects and deletes keep to
  // their plan.
  AddDay(20050101, 90, 1900, static_cast<WORD>(plan_.ProgramID + 1));
  CNoxRecordset rs;
  ASSERT_TRUE(daily().SelectDailySummary(rs, plan_.ProgramID, 0));
  EXPECT_EQ(Dates(rs), (std::vector<DWORD>{20050101, 20050102, 20050103, 20050104}));
  // Plan 0 and date 0 each mean no restriction, giving this plan's four days and the other plan's
  // one.
  ASSERT_TRUE(daily().SelectDailySummary(rs, 0, 0));
  EXPECT_EQ(rs.GetRecordCount(), 5);
  // Both ends of the range are included; an end of 0, as in the next range, leaves it open.
  ASSERT_TRUE(daily().SelectDailySummaryRange(rs, plan_.ProgramID, 20050102, 20050103));
  EXPECT_EQ(Dates(rs), (std::vector<DWORD>{20050102, 20050103}));
  ASSERT_TRUE(daily().SelectDailySummaryRange(rs, plan_.ProgramID, 20050103, 0));
  EXPECT_EQ(Dates(rs), (std::vector<DWORD>{20050103, 20050104}));
  // A range needs a plan, so 0 does not stand for all plans here. The refused call also leaves the
  // recordset without the rows of the select before it.
  EXPECT_FALSE(daily().SelectDailySummaryRange(rs, 0, 20050101, 0));
  EXPECT_EQ(rs.GetResultSet(), nullptr);

  ASSERT_TRUE(daily().DeleteDailySummary(plan_.ProgramID, 20050102)) << error();
  ASSERT_TRUE(daily().SelectDailySummary(rs, plan_.ProgramID, 0));
  EXPECT_EQ(rs.GetRecordCount(), 3);
  ASSERT_TRUE(daily().DeleteDailySummary(plan_.ProgramID, 0)) << error();
  ASSERT_TRUE(daily().SelectDailySummary(rs, 0, 0));
  EXPECT_EQ(rs.GetRecordCount(), 1) << "another plan's day stays";
  ASSERT_TRUE(daily().DeleteDailySummary(0, 0)) << error();
  ASSERT_TRUE(daily().SelectDailySummary(rs, 0, 0));
  EXPECT_EQ(rs.GetRecordCount(), 0);

  daily().CloseDatabase();
  EXPECT_FALSE(daily().InsertDailySummary(day));
  EXPECT_STREQ(error(), "Insert daily summary error! Please try again!");
  EXPECT_TRUE(Logged("Error:Insert record in 'DailySummary' failure! The details is: The database is not open!"));
  EXPECT_FALSE(daily().SelectDailySummary(rs, plan_.ProgramID, kDay));
  EXPECT_STREQ(error(), "Look for daily summary record error! Please try again!");
  EXPECT_FALSE(daily().DeleteDailySummary(plan_.ProgramID, kDay));
  EXPECT_STREQ(error(), "Delete daily summary error! please try again!");
}

TEST_F(SummaryRulesTest, ReadingADayTellsARowFromNoneAndAFailureFromBoth) {
  AddDay(kDay, 81);
  AddDay(kDay, 90, 1900, static_cast<WORD>(plan_.ProgramID + 1));
  DailySummaryRec day;
  std::strcpy(day.SumyDailyJournal, "untouched");
  bool found = true;
  // Here 0 is no wildcard, unlike in SelectDailySummary: a missing day, plan 0 and date 0 all
  // succeed with nothing found and leave the caller's record alone. The flag starts as true, so
  // the first case shows that it is cleared.
  for (auto [plan, date] : {std::pair<WORD, DWORD>{plan_.ProgramID, 20050102}, {0, kDay}, {plan_.ProgramID, 0}}) {
    ASSERT_TRUE(daily().ReadDailySummary(plan, date, day, &found)) << error();
    EXPECT_FALSE(found) << plan << " " << date;
    EXPECT_STREQ(day.SumyDailyJournal, "untouched");
  }
  ASSERT_TRUE(daily().ReadDailySummary(plan_.ProgramID, kDay, day, &found)) << error();
  EXPECT_TRUE(found);
  EXPECT_EQ(day.SumyProgramID, plan_.ProgramID);
  // 81 and not 90: the other plan's row on the same date is not picked up.
  EXPECT_FLOAT_EQ(day.SumyCurrentWeight, 81);
  EXPECT_STREQ(day.SumyDailyJournal, "");

  daily().CloseDatabase();
  EXPECT_FALSE(daily().ReadDailySummary(plan_.ProgramID, kDay, day, &found));
  // The flag was true from the read before, so a failure has to clear it too, while the record
  // keeps the values last read.
  EXPECT_FALSE(found);
  EXPECT_STREQ(error(), "Look for daily summary record error! Please try again!");
  EXPECT_FLOAT_EQ(day.SumyCurrentWeight, 81);
}

TEST_F(SummaryRulesTest, LastWeightIsThatOfTheLatestTrackedDayOnOrBeforeTheDate) {
  AddDay(20050101, 80);
  AddDay(20050103, 79.5f);
  AddDay(20050110, 78);
  DailySummaryRec estimated;
  estimated.SumyProgramID = plan_.ProgramID;
  estimated.SumyDate = 20050105;
  // This level keeps the day out of the search: asked for 7 January, the answer is 79.5 from the
  // 3rd and not 70 from the 5th.
  estimated.SumyActivityLevel = 65535;
  estimated.SumyCurrentWeight = 70;
  ASSERT_TRUE(daily().InsertDailySummary(estimated)) << error();
  EXPECT_FLOAT_EQ(daily().GetLastCurrentWeight(plan_.ProgramID, 20050107), 79.5f);
  EXPECT_FLOAT_EQ(daily().GetLastCurrentWeight(plan_.ProgramID, 20050103), 79.5f);
  EXPECT_FLOAT_EQ(daily().GetLastCurrentWeight(plan_.ProgramID, 20050111), 78);
  // No tracked day this early gives 0, as do plan 0 and date 0 below, so a caller has to treat 0
  // as no weight known.
  EXPECT_EQ(daily().GetLastCurrentWeight(plan_.ProgramID, 20041231), 0);
  EXPECT_EQ(daily().GetLastCurrentWeight(0, 20050107), 0);
  EXPECT_EQ(daily().GetLastCurrentWeight(plan_.ProgramID, 0), 0);
}

// Works on records in memory only. The BMR is multiplied by the factor of the day's own level, or
// of the plan's default level when the day is marked as estimated.
TEST_F(SummaryRulesTest, TrackedDayFiguresFollowTheDaysWeightAndLevelOrThePlansDefault) {
  const CCalculator& calc = manager_.Calculator;
  const float bmr = calc.CalcBMR(user_.Gender, user_.Height, 80, user_.Age);
  const struct {
    WORD level;
    float factoredBmr;
  } kCases[] = {
      {3, calc.ApplyActivityFactor(bmr, 3)},
      {kEstimatedDay, calc.ApplyActivityFactor(bmr, plan_.DefaultActiveLevel)},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.level);
    DailySummaryRec day;
    day.SumyDate = 20050129;
    day.SumyActivityLevel = c.level;
    day.SumyCurrentWeight = 80;
    day.SumyCalories = 1800;
    day.SumyCaloriesBurnt = 300;
    day.SumyBMWaist = 90;
    // The result is the daily change towards the target, (75 - 80) / 2 x 7717.4995 = -19293.75;
    // the other figures are written into the day.
    const float goal = RenewTrackedDayFigures(calc, user_, plan_, day);
    EXPECT_NEAR(goal, -5 / 2.0f * 7717.4995f, 0.01) << "two days left, both ends counted";
    EXPECT_FLOAT_EQ(day.SumyBMR, c.factoredBmr);
    EXPECT_NEAR(day.SumyCalorieBalance, 1500 - c.factoredBmr, 0.001);
    EXPECT_NEAR(day.SumyFoodBudget, goal - day.SumyCalorieBalance, 0.01);
    EXPECT_GT(day.SumyBodyFatPercentage, 0);
    EXPECT_EQ(day.SumyActivityLevel, c.level) << "the day keeps its own mark";
  }
  // Guards the cases themselves: with equal factors the loop could not tell which level had been
  // used.
  EXPECT_GT(kCases[0].factoredBmr, kCases[1].factoredBmr);
}

}  // namespace

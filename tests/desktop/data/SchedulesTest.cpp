// Diet and exercise schedules with their items, period changes, deletions and activation rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "desktop/data/DataManager.h"
#include "desktop/data/ProgramFiles.h"
#include "engine/NoxClasses.h"
#include "platform/win/WinFile.h"
#include "tests/desktop/data/DailyRowsTestFixture.h"

namespace tv::test {
namespace {

// Runs the schedule calls of the database object behind users() against the fixture's database and
// compares what can be read back. Tests build schedules, items and plans through the helpers, call
// the operation under test, then flatten the stored rows into short strings so that one vector
// comparison covers content, count and order. Schedules must exist before their items and
// activations, because the helpers return the IDs that later rows refer to. Diet and exercise
// schedules are numbered separately, so the same ID can occur in both kinds. Two tests without the
// fixture check the date arithmetic of activations on plain records.
class SchedulesTest : public DailyDayTest {
 protected:
  // The record goes in with ID 0 and the insert writes the assigned ID back into it, which is what
  // the caller gets. A failed insert is recorded by EXPECT and the function still returns, since
  // ASSERT can't be used in a function with a return value.
  WORD AddDietSchedule(const char* name, BYTE weekly, WORD frequency) {
    DietScheduleRec rec{0, "", weekly, frequency};
    std::snprintf(rec.ScheduleName, sizeof rec.ScheduleName, "%s", name);
    EXPECT_TRUE(users().InsertDietSchedule(&rec)) << error();
    return rec.ScheduleID;
  }
  WORD AddExerSchedule(const char* name, BYTE weekly, WORD frequency) {
    ExerciseScheduleRec rec{0, "", weekly, frequency};
    std::snprintf(rec.ScheduleName, sizeof rec.ScheduleName, "%s", name);
    EXPECT_TRUE(users().InsertExerciseSchedule(&rec)) << error();
    return rec.ScheduleID;
  }
  // Fills only the fields that identify an item or that a test may read; the rest stay zero from
  // the empty initializer. The name is copied into the record, so a temporary string may be passed
  // for food.
  static DietScheduleItemRec DietItem(WORD schedule, const char* food, WORD day, WORD meal, float calories = 100) {
    DietScheduleItemRec rec{};
    rec.ScheduleID = schedule;
    std::snprintf(rec.FoodName, sizeof rec.FoodName, "%s", food);
    rec.FoodGroupID = 1;
    rec.FoodSubGroupID = 2;
    rec.DayNo = day;
    rec.MealType = meal;
    rec.Quantity = 1;
    rec.Units = 1;
    rec.Calories = calories;
    return rec;
  }
  // The calorie argument is a small rate, 0.1 by default, stored in CaloriesBurnt as it is given;
  // no multiplication by TimeSpent happens here.
  static ExerciseScheduleItemRec ExerItem(WORD schedule, const char* name, WORD day, float perKg = 0.1f) {
    ExerciseScheduleItemRec rec{};
    rec.ScheduleID = schedule;
    std::snprintf(rec.ExerciseName, sizeof rec.ExerciseName, "%s", name);
    rec.ExerciseGroupID = 1;
    rec.ExerciseSubGroupID = 1;
    rec.DayNo = day;
    rec.TimeSpent = 30;
    rec.CaloriesBurnt = perKg;
    return rec;
  }
  // ASSERT ends only this helper, not the test that called it, so a test goes on after a failed
  // insert and will usually show a second failure in its row comparison.
  void AddDietItem(const DietScheduleItemRec& rec) { ASSERT_TRUE(users().InsertDietScheduleItem(&rec)) << error(); }
  void AddExerItem(const ExerciseScheduleItemRec& rec) {
    ASSERT_TRUE(users().InsertExerciseScheduleItem(&rec)) << error();
  }

  // "FOOD/day/meal" of each diet item the result set holds, in its order.
  std::vector<std::string> DietItems(CNoxRecordset& rs) {
    // Rows are collected in the order the query delivers them and are not sorted here, so the
    // expected vectors also fix the order of the query. The callback returns true for each row so
    // that the walk goes on to the next.
    std::vector<std::string> items;
    datalayer::ForEachRow(rs, [&] {
      DietScheduleItemRec item{};
      EXPECT_TRUE(users().RsToVar(rs, &item));
      items.push_back(std::string(item.FoodName) + "/" + std::to_string(item.DayNo) + "/" +
                      std::to_string(item.MealType));
      return true;
    });
    return items;
  }
  // Schedule 0 selects the items of all diet schedules together, which tests use to check the
  // whole table. The strings don't carry the schedule ID, so such a result can't tell whose item
  // is whose.
  std::vector<std::string> DietItemsOf(WORD schedule) {
    CNoxRecordset rs;
    EXPECT_TRUE(users().SelectDietScheduleItems(rs, schedule)) << error();
    return DietItems(rs);
  }
  // "NAME/day" of each exercise item of the schedule.
  std::vector<std::string> ExerItemsOf(WORD schedule) {
    CNoxRecordset rs;
    EXPECT_TRUE(users().SelectExerciseScheduleItems(rs, schedule)) << error();
    std::vector<std::string> items;
    datalayer::ForEachRow(rs, [&] {
      ExerciseScheduleItemRec item{};
      EXPECT_TRUE(users().RsToVar(rs, &item));
      items.push_back(std::string(item.ExerciseName) + "/" + std::to_string(item.DayNo));
      return true;
    });
    return items;
  }
  // The plan's diet activation rows as "schedule/start/last/dayno".
  std::vector<std::string> DietActivations(WORD plan) {
    CNoxRecordset rs;
    // The last argument is a schedule filter and 0 leaves it open, so all activation rows of the
    // plan are returned. That is how a second row left behind by a replacement would show up.
    EXPECT_TRUE(users().SelectDietSchdRS(rs, plan, 0)) << error();
    std::vector<std::string> rows;
    datalayer::ForEachRow(rs, [&] {
      DietSchdRSRec row{};
      EXPECT_TRUE(users().RsToVar(rs, &row));
      rows.push_back(std::to_string(row.DietScheduleID) + "/" + std::to_string(row.StartDate) + "/" +
                     std::to_string(row.LastExDate) + "/" + std::to_string(row.LastExDayNo));
      return true;
    });
    return rows;
  }
  // Same form as DietActivations, read from the exercise table. The first number is an exercise
  // schedule ID, so a 1 here and a 1 in the diet list are different schedules.
  std::vector<std::string> ExerActivations(WORD plan) {
    CNoxRecordset rs;
    EXPECT_TRUE(users().SelectExerSchdRS(rs, plan, 0)) << error();
    std::vector<std::string> rows;
    datalayer::ForEachRow(rs, [&] {
      ExerSchdRSRec row{};
      EXPECT_TRUE(users().RsToVar(rs, &row));
      rows.push_back(std::to_string(row.ExerScheduleID) + "/" + std::to_string(row.StartDate) + "/" +
                     std::to_string(row.LastExDate) + "/" + std::to_string(row.LastExDayNo));
      return true;
    });
    return rows;
  }
  // Adds a further plan for the fixture's user, so that tests can check that work on plan_ leaves
  // other plans alone. The name is filled in afterwards with a bounded copy, and the new ID is
  // read from the record after the insert.
  WORD AddPlan(const char* name) {
    ProgramRec plan = {0, user_.UserID, "", 80, kTarget, 20050101, kEndDate, 0, 1, 0};
    std::snprintf(plan.ProgramName, sizeof plan.ProgramName, "%s", name);
    EXPECT_TRUE(users().InsertProgram(&plan)) << error();
    return plan.ProgramID;
  }
};

TEST_F(SchedulesTest, WeeklyAndNumberedSchedulesKeepTheirItemsByDayAndMeal) {
  // The weekly flag and the period are separate values: a weekly schedule has 7 days, while a
  // numbered one such as the second has any count of days, here 3.
  const WORD week = AddDietSchedule("Bob's week", 1, 7);
  const WORD days = AddDietSchedule("Three days", 0, 3);
  // The expected IDs hold because the database has no diet schedules at this point and numbering
  // starts at 1.
  EXPECT_EQ(week, 1);
  EXPECT_EQ(days, 2);
  // The snack goes in first and the breakfast second on purpose: a query that returned insertion
  // order would give APPLE first and fail the meal order check below.
  AddDietItem(DietItem(week, "apple", 1, kMealSnack));
  AddDietItem(DietItem(week, "o'brien's pie", 1, kMealBreakfast));
  AddDietItem(DietItem(week, "rice", 1, kMealDinner));
  AddDietItem(DietItem(week, "rice", 7, kMealLunch));
  AddDietItem(DietItem(days, "rice", 3, kMealLunch));

  {
    // Each query gets its own block, so its record set is destroyed before the next one is opened.
    // The name contains a quote, so this also checks that quotes survive both the insert and the
    // lookup.
    CNoxRecordset rs;
    ASSERT_TRUE(users().SelectDietScheduleByName(rs, "Bob's week")) << error();
    DietScheduleRec rec{};
    ASSERT_TRUE(users().RsToVar(rs, &rec));
    EXPECT_EQ(rec.ScheduleID, week);
    EXPECT_EQ(rec.WeeklySchedule, 1);
    EXPECT_EQ(rec.Frequency, 7);
  }
  {
    // A day's items of every meal come in meal order; names are kept in capitals.
    CNoxRecordset rs;
    ASSERT_TRUE(users().SelectDietScheduleItemsOfMeal(rs, week, 1, kMealAll)) << error();
    EXPECT_EQ(DietItems(rs), (std::vector<std::string>{"O'BRIEN'S PIE/1/1", "RICE/1/3", "APPLE/1/4"}));
  }
  {
    CNoxRecordset rs;
    ASSERT_TRUE(users().SelectDietScheduleItemsOfMeal(rs, week, 1, kMealDinner)) << error();
    EXPECT_EQ(DietItems(rs), (std::vector<std::string>{"RICE/1/3"}));
  }
  {
    CNoxRecordset rs;
    // Only the item of day 7 may come back; the three items of day 1 belong to the same schedule
    // and would appear if the day were ignored.
    ASSERT_TRUE(users().SelectDietScheduleItemsOfDay(rs, week, 7)) << error();
    EXPECT_EQ(DietItems(rs), (std::vector<std::string>{"RICE/7/2"}));
  }
  EXPECT_EQ(DietItemsOf(days), (std::vector<std::string>{"RICE/3/2"}));
  // Schedule 0 means every schedule: four items of the week plus one of the three days make 5.
  EXPECT_EQ(DietItemsOf(0).size(), 5u);

  const WORD exer = AddExerSchedule("Walks", 0, 2);
  AddExerItem(ExerItem(exer, "walking", 1));
  AddExerItem(ExerItem(exer, "running", 2));
  CNoxRecordset rs;
  // The single expected row is read straight from the record set, without a walk. Walking on day 1
  // must be filtered out, or the name check could meet the wrong row.
  ASSERT_TRUE(users().SelectExerciseScheduleItemsOfDay(rs, exer, 2)) << error();
  ExerciseScheduleItemRec item{};
  ASSERT_TRUE(users().RsToVar(rs, &item));
  EXPECT_STREQ(item.ExerciseName, "RUNNING");
  EXPECT_FLOAT_EQ(item.CaloriesBurnt, 0.1f);
}

TEST_F(SchedulesTest, AFoodIsListedOncePerMealOfADayAndAnExerciseOncePerDay) {
  const WORD week = AddDietSchedule("Week", 1, 7);
  AddDietItem(DietItem(week, "Rice", 2, kMealLunch));
  // Differs from the stored item only in the case of its letters. Names are kept in capitals, so
  // both become RICE for schedule, day 2 and lunch, and the second is a duplicate.
  const DietScheduleItemRec same = DietItem(week, "RICE", 2, kMealLunch);
  EXPECT_FALSE(users().InsertDietScheduleItem(&same));
  EXPECT_STREQ(error(), "Duplicated or invalid name, please use another name!");
  EXPECT_TRUE(LoggedStart("Error:Insert record in 'DietSchdItem' failure! The details is: "));
  // Changing just the meal, or in the next line just the day, makes the item a different one, so
  // both inserts must succeed.
  AddDietItem(DietItem(week, "rice", 2, kMealDinner));
  AddDietItem(DietItem(week, "rice", 3, kMealLunch));

  const WORD exer = AddExerSchedule("Walks", 0, 2);
  AddExerItem(ExerItem(exer, "walking", 1));
  // An exercise item has no meal, so schedule, name and day alone decide whether it is a
  // duplicate.
  const ExerciseScheduleItemRec again = ExerItem(exer, "Walking", 1);
  EXPECT_FALSE(users().InsertExerciseScheduleItem(&again));
  EXPECT_STREQ(error(), "Duplicated or invalid name, please use another name!");

  // The temporary string lives until the end of this statement, which is long enough because
  // DietItem copies the characters. A name of nothing but quotes is refused with a different
  // sentence from a duplicate.
  const DietScheduleItemRec quotes = DietItem(week, std::string(21, '\'').c_str(), 1, kMealLunch);
  EXPECT_FALSE(users().InsertDietScheduleItem(&quotes));
  EXPECT_STREQ(error(), "Name too long or too many quotes in name!");
  // Three inserts succeeded, for lunch and dinner on day 2 and lunch on day 3; neither refused
  // insert may have left a row.
  EXPECT_EQ(DietItemsOf(week).size(), 3u);
}

TEST_F(SchedulesTest, AShorterPeriodDropsTheItemsOfTheDaysThatNoLongerExist) {
  const WORD week = AddDietSchedule("Week", 1, 7);
  const WORD other = AddDietSchedule("Other", 1, 7);
  // Both schedules get one item on each of the 7 days, so a cut that forgot to restrict itself to
  // one schedule would show in the other's count.
  for (WORD day = 1; day <= 7; ++day) {
    AddDietItem(DietItem(week, "rice", day, kMealLunch));
    AddDietItem(DietItem(other, "rice", day, kMealLunch));
  }
  // The ID picks the row and the other fields are its new values. Going from 7 to 5 days must
  // remove the items of days 6 and 7 and keep day 5, the last one that still exists.
  const DietScheduleRec shorter{week, "Five days", 0, 5};
  ASSERT_TRUE(users().UpdateDietSchedule(&shorter)) << error();
  EXPECT_EQ(DietItemsOf(week), (std::vector<std::string>{"RICE/1/2", "RICE/2/2", "RICE/3/2", "RICE/4/2",
                                                         "RICE/5/2"}));
  EXPECT_EQ(DietItemsOf(other).size(), 7u);
  {
    CNoxRecordset rs;
    ASSERT_TRUE(users().SelectDietSchedule(rs, week)) << error();
    DietScheduleRec rec{};
    ASSERT_TRUE(users().RsToVar(rs, &rec));
    EXPECT_STREQ(rec.ScheduleName, "Five days");
    EXPECT_EQ(rec.WeeklySchedule, 0);
    EXPECT_EQ(rec.Frequency, 5);
  }
  // A longer period keeps every item.
  const DietScheduleRec longer{week, "Nine days", 0, 9};
  ASSERT_TRUE(users().UpdateDietSchedule(&longer)) << error();
  // Days 6 and 7 exist again in a period of 9, but the items dropped earlier don't come back, so
  // the count stays 5.
  EXPECT_EQ(DietItemsOf(week).size(), 5u);

  const WORD exer = AddExerSchedule("Walks", 0, 3);
  for (WORD day = 1; day <= 3; ++day) AddExerItem(ExerItem(exer, "walking", day));
  // The name stays the same while the period falls from 3 to 1, so an update that keeps its own
  // name must not be taken for a duplicate.
  const ExerciseScheduleRec one{exer, "Walks", 0, 1};
  ASSERT_TRUE(users().UpdateExerciseSchedule(&one)) << error();
  EXPECT_EQ(ExerItemsOf(exer), (std::vector<std::string>{"WALKING/1"}));

  // A schedule that is not stored is refused.
  const DietScheduleRec missing{99, "None", 1, 7};
  EXPECT_FALSE(users().UpdateDietSchedule(&missing));
  EXPECT_STREQ(error(), "Update diet schedule failure! Please try again!");
  // The exercise kind answers a missing ID with another sentence than the diet kind and also
  // writes the failed update to the log, so the two need separate expectations.
  const ExerciseScheduleRec missingExer{99, "None", 1, 7};
  EXPECT_FALSE(users().UpdateExerciseSchedule(&missingExer));
  EXPECT_STREQ(error(), "Duplicated or invalid name, please use another name!");
  EXPECT_TRUE(LoggedStart("Error:Update record in 'ExerSchedule' failure! The details is: "));
}

TEST_F(SchedulesTest, ItemsAreDeletedOneByOneAfterADayOrAllTogether) {
  const WORD week = AddDietSchedule("Week", 1, 7);
  AddDietItem(DietItem(week, "rice", 1, kMealLunch));
  AddDietItem(DietItem(week, "rice", 1, kMealDinner));
  AddDietItem(DietItem(week, "apple", 4, kMealSnack));

  // Here schedule 0 is refused instead of meaning all schedules as it does in the selects, and
  // nothing may be deleted.
  EXPECT_FALSE(users().DeleteDietScheduleItemsAfterDay(0, 1));
  EXPECT_EQ(DietItemsOf(week).size(), 3u);
  // The delete finds the item by schedule, name, day and meal. "Rice" matches the stored RICE, and
  // the lunch of the same day must stay.
  const DietScheduleItemRec dinner = DietItem(week, "Rice", 1, kMealDinner);
  ASSERT_TRUE(users().DeleteDietScheduleItem(&dinner)) << error();
  // The full list comes by name before day: APPLE of day 4 stands ahead of RICE of day 1.
  EXPECT_EQ(DietItemsOf(week), (std::vector<std::string>{"APPLE/4/4", "RICE/1/2"}));
  // The given day itself is kept and later ones go: with 3, the apple of day 4 is deleted and the
  // rice of day 1 remains.
  ASSERT_TRUE(users().DeleteDietScheduleItemsAfterDay(week, 3)) << error();
  EXPECT_EQ(DietItemsOf(week), (std::vector<std::string>{"RICE/1/2"}));
  // A null item deletes the items of all schedules, so a caller must not pass null by accident.
  // Reading back with schedule 0 proves that the whole table is empty.
  ASSERT_TRUE(users().DeleteDietScheduleItem(nullptr)) << error();
  EXPECT_TRUE(DietItemsOf(0).empty());

  const WORD exer = AddExerSchedule("Walks", 0, 3);
  AddExerItem(ExerItem(exer, "walking", 1));
  AddExerItem(ExerItem(exer, "running", 1));
  AddExerItem(ExerItem(exer, "cycling", 3));
  const ExerciseScheduleItemRec walking = ExerItem(exer, "walking", 1);
  // Two exercises share day 1, so this shows that the name counts too and a delete by day alone
  // would take one too many.
  ASSERT_TRUE(users().DeleteExerciseScheduleItem(&walking)) << error();
  EXPECT_EQ(ExerItemsOf(exer), (std::vector<std::string>{"CYCLING/3", "RUNNING/1"}));
  EXPECT_FALSE(users().DeleteExerciseScheduleItemsAfterDay(0, 1));
  EXPECT_EQ(ExerItemsOf(exer).size(), 2u);
  // Day 2 has no item of its own; the limit still works as a comparison, removing day 3 and
  // keeping day 1.
  ASSERT_TRUE(users().DeleteExerciseScheduleItemsAfterDay(exer, 2)) << error();
  EXPECT_EQ(ExerItemsOf(exer), (std::vector<std::string>{"RUNNING/1"}));
}

TEST_F(SchedulesTest, ActivationKeepsOneRowPerPlanAndKind) {
  // The creation order fixes the IDs that appear in the expected strings: diet schedules 1 and 2,
  // exercise schedule 1.
  const WORD days = AddDietSchedule("Three days", 0, 3);
  const WORD week = AddDietSchedule("Week", 1, 7);
  const WORD walks = AddExerSchedule("Walks", 1, 7);
  const WORD other = AddPlan("Other");

  // The activation calls take either separate values or a filled record, in the same order: plan,
  // schedule, start date, last date, last day number. Both forms are used in this test.
  ASSERT_TRUE(users().ActivateDietSchedule(plan_.ProgramID, days, 20050110, 20050109, 0)) << error();
  ASSERT_TRUE(users().ActivateExerciseSchedule(ExerSchdRSRec{plan_.ProgramID, walks, 20050110, 20050109, 0}))
      << error();
  ASSERT_TRUE(users().ActivateDietSchedule(DietSchdRSRec{other, days, 20050103, 20050102, 0})) << error();
  EXPECT_EQ(DietActivations(plan_.ProgramID), (std::vector<std::string>{"1/20050110/20050109/0"}));

  // A second diet schedule replaces the first in that plan only.
  ASSERT_TRUE(users().ActivateDietSchedule(plan_.ProgramID, week, 20050112, 20050111, 2)) << error();
  EXPECT_EQ(DietActivations(plan_.ProgramID), (std::vector<std::string>{"2/20050112/20050111/2"}));
  // The other plan still runs schedule 1, and the exercise row checked next is untouched, so the
  // replacement is limited to one plan and one kind.
  EXPECT_EQ(DietActivations(other), (std::vector<std::string>{"1/20050103/20050102/0"}));
  EXPECT_EQ(ExerActivations(plan_.ProgramID), (std::vector<std::string>{"1/20050110/20050109/0"}));
  // Activating the active schedule again starts it afresh.
  ASSERT_TRUE(users().ActivateDietSchedule(plan_.ProgramID, week, 20050115, 20050114, 5)) << error();
  EXPECT_EQ(DietActivations(plan_.ProgramID), (std::vector<std::string>{"2/20050115/20050114/5"}));

  // Adjusting moves the last date and last day number only. The diet row goes from 20050114/5 to
  // 20050116/6 while its start date stays 20050115.
  ASSERT_TRUE(users().AdjustDietSchedule(plan_.ProgramID, week, 20050116, 6)) << error();
  ASSERT_TRUE(users().AdjustExerciseSchedule(plan_.ProgramID, walks, 20050111, 2)) << error();
  EXPECT_EQ(DietActivations(plan_.ProgramID), (std::vector<std::string>{"2/20050115/20050116/6"}));
  EXPECT_EQ(ExerActivations(plan_.ProgramID), (std::vector<std::string>{"1/20050110/20050111/2"}));
  {
    CNoxRecordset rs;
    // With plan 0 and a schedule given, the filter works the other way round and finds the plans
    // using that schedule. Only the other plan is left, since plan_ has moved on to the weekly
    // one.
    ASSERT_TRUE(users().SelectDietSchdRS(rs, 0, days)) << error();
    EXPECT_EQ(rs.GetRecordCount(), 1);
  }

  ASSERT_TRUE(users().DeactivateExerciseSchedule(plan_.ProgramID, walks)) << error();
  EXPECT_TRUE(ExerActivations(plan_.ProgramID).empty());
  // Plan and schedule are enough to find the row: the dates in the record are 0, although the
  // stored ones are not, and the row is still removed.
  ASSERT_TRUE(users().DeactivateDietSchedule(DietSchdRSRec{plan_.ProgramID, week, 0, 0, 0})) << error();
  EXPECT_TRUE(DietActivations(plan_.ProgramID).empty());
  EXPECT_EQ(DietActivations(other).size(), 1u);

  // An activation without a plan takes no other plan's row.
  EXPECT_TRUE(users().ActivateDietSchedule(0, week, 20050110, 20050109, 0)) << error();
  // Plan 0 means any plan in the select, so this makes sure the replacement step of an activation
  // doesn't read it that way and delete rows of real plans.
  EXPECT_EQ(DietActivations(other), (std::vector<std::string>{"1/20050103/20050102/0"}));
}

// 2005-01-03 was a Monday. A weekly schedule numbers the day before the start by its weekday, so
// that the next day number is always the start date's weekday with Monday 1; numbered days start
// at day 1 on the start date.
TEST(ScheduleActivationTest, TheDayBeforeTheStartIsNumberedSoThatMondayIsDayOne) {
  // One activation to compute: the start date and kind of schedule go in together with the number
  // wanted for a Sunday, and the last two fields are the expected result.
  struct Case {
    DWORD start;
    BYTE weekly;
    SundayNumber sunday;
    DWORD lastDate;
    WORD lastDayNo;
  };
  // Take the start on Wednesday 20050105: the day before is Tuesday, number 2, so the next number
  // is 3, Wednesday. The Sunday choice matters only when the day before is a Sunday; the Wednesday
  // pair gives 2 with both. The last row checks the step back from 1 March into a leap year's 29
  // February.
  const Case cases[] = {
      {20050103, 1, SundayNumber::kZero, 20050102, 0},   // Monday: the Sunday before
      {20050103, 1, SundayNumber::kSeven, 20050102, 7},  // the same Sunday from the exercise check box
      {20050105, 1, SundayNumber::kZero, 20050104, 2},   // Wednesday
      {20050105, 1, SundayNumber::kSeven, 20050104, 2},
      {20050109, 1, SundayNumber::kZero, 20050108, 6},   // Sunday: the Saturday before
      {20050101, 1, SundayNumber::kZero, 20041231, 5},   // across a year: Friday
      {20050105, 0, SundayNumber::kSeven, 20050104, 0},  // numbered days
      {20040301, 0, SundayNumber::kZero, 20040229, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    // Schedule 5 and plan 9 are arbitrary but different, so swapped IDs in the result would be
    // noticed. A weekly schedule gets the period 7, the numbered ones 10.
    ExerciseScheduleRec exer{5, "Walks", c.weekly, static_cast<WORD>(c.weekly ? 7 : 10)};
    ExerSchdRSRec exerRow{};
    ASSERT_TRUE(MakeExerciseActivation(9, exer, c.start, c.sunday, &exerRow));
    EXPECT_EQ(exerRow.ProgramID, 9);
    EXPECT_EQ(exerRow.ExerScheduleID, 5);
    EXPECT_EQ(exerRow.StartDate, c.start);
    EXPECT_EQ(exerRow.LastExDate, c.lastDate);
    EXPECT_EQ(exerRow.LastExDayNo, c.lastDayNo);
  }
}

TEST(ScheduleActivationTest, AStartDateMustLieWithinThePlanBothEndsIncluded) {
  // Only the two dates are set, as they are all this check needs. They are numbers in year, month,
  // day order, so comparing them as integers compares the dates.
  ProgramRec plan{};
  plan.StartDate = 20050110;
  plan.EndDate = 20050320;
  EXPECT_EQ(PlaceOfStartDate(20050109, plan), StartDatePlace::kBeforePlan);
  EXPECT_EQ(PlaceOfStartDate(20050110, plan), StartDatePlace::kInsidePlan);
  EXPECT_EQ(PlaceOfStartDate(20050320, plan), StartDatePlace::kInsidePlan);
  EXPECT_EQ(PlaceOfStartDate(20050321, plan), StartDatePlace::kAfterPlan);
}

// With the activation keys used up (another plan's row holds the last one) an activation is
// refused with its own sentence, and the plan keeps the schedule that was active.
TEST_F(SchedulesTest, ActivationWithoutAFreeKeyIsRefusedAndKeepsTheActiveSchedule) {
  const WORD walks = AddExerSchedule("Walks", 1, 7);
  const WORD runs = AddExerSchedule("Runs", 0, 10);
  const WORD other = AddPlan("Other");
  // This activation gives the plan something to lose: the refused one below must leave exactly
  // this row.
  ASSERT_TRUE(users().ActivateExerciseSchedule(ExerSchdRSRec{plan_.ProgramID, walks, 20050110, 20050109, 0}))
      << error();
  // The row is written with plain SQL because the activation calls choose the key themselves. The
  // last column is that key, and 9999 is the highest one, so no further key can be handed out.
  const std::string lastKey = "INSERT INTO ExerSchdRS VALUES(" + std::to_string(other) + "," +
                              std::to_string(runs) + ",20050103,20050102,0,9999)";
  ASSERT_EQ(CNoxTable(users().Database.GetHandle()).ExecuteInsert(lastKey.c_str()), NOX_OK);
  // Plants a known text in the error buffer, so that a refusal which sets no sentence of its own
  // fails the comparison instead of passing on an old message. The size 16 only bounds this short
  // word.
  std::snprintf(users().ErrorText, 16, "%s", "stale");
  EXPECT_FALSE(users().ActivateExerciseSchedule(ExerSchdRSRec{plan_.ProgramID, runs, 20050112, 20050111, 0}));
  EXPECT_STREQ(error(), "Activate selected exercise schedule failure!");
  // Activation replaces the plan's earlier row, so a refusal after removing it would leave the
  // plan with no schedule. The old row must still be there in full.
  EXPECT_EQ(ExerActivations(plan_.ProgramID), (std::vector<std::string>{"1/20050110/20050109/0"}));

  // The diet kind says its own sentence.
  const WORD week = AddDietSchedule("Week", 1, 7);
  const std::string lastDietKey = "INSERT INTO DietSchdRS VALUES(" + std::to_string(other) + "," +
                                  std::to_string(week) + ",20050103,20050102,0,9999)";
  ASSERT_EQ(CNoxTable(users().Database.GetHandle()).ExecuteInsert(lastDietKey.c_str()), NOX_OK);
  EXPECT_FALSE(users().ActivateDietSchedule(plan_.ProgramID, week, 20050110, 20050109, 0));
  EXPECT_STREQ(error(), "Activate selected diet schedule failure!");
  // The plan had no diet activation before, so a refused one must leave it with none.
  EXPECT_TRUE(DietActivations(plan_.ProgramID).empty());
}

// With the last key of a table taken, a schedule or an item insert is refused with a sentence of
// its own, never with the one an earlier call left.
TEST_F(SchedulesTest, InsertsWithoutAFreeKeySaySo) {
  // Both schedules have to be made before the keys run out, as the item cases below need a
  // schedule to belong to.
  const WORD week = AddDietSchedule("Week", 1, 7);
  const WORD walks = AddExerSchedule("Walks", 1, 7);
  CNoxTable table(users().Database.GetHandle());
  // In the two schedule tables the first column is the key. In the item tables the first 9999 is
  // the owning schedule and the final one is the key, so these rows don't count as items of week
  // or walks.
  for (const char* insert : {
           "INSERT INTO DietSchedule VALUES(9999,'Last',0,3)",
           "INSERT INTO ExerciseSchedule VALUES(9999,'Last',0,3)",
           "INSERT INTO DietScheduleItem VALUES(9999,'LAST',1,2,1,1,1,1,0,0,0,0,0,0,0,0,0,9999)",
           "INSERT INTO ExerciseScheduleItem VALUES(9999,'LAST',1,1,1,30,0.1,9999)",
       }) {
    ASSERT_EQ(table.ExecuteInsert(insert), NOX_OK) << insert;
  }
  // The insert is kept as a function so that it runs inside the loop, after the error text has
  // been overwritten, and not while the table of cases is built.
  struct Case {
    const char* what;
    std::function<bool()> insert;
    const char* sentence;
  };
  // The lambdas hold references to the test's locals, which is sound because the cases are used
  // only within this test.
  const Case cases[] = {
      {"diet schedule",
       [&] {
         DietScheduleRec rec{0, "More", 0, 3};
         return users().InsertDietSchedule(&rec);
       },
       "Insert into diet schedule failue! please try again!"},
      {"exercise schedule",
       [&] {
         ExerciseScheduleRec rec{0, "More", 0, 3};
         return users().InsertExerciseSchedule(&rec);
       },
       "Insert exercise schedule failure! please try again!"},
      {"diet item",
       [&] {
         const DietScheduleItemRec item = DietItem(week, "RICE", 1, 1);
         return users().InsertDietScheduleItem(&item);
       },
       "Insert diet schedule item failure!"},
      {"exercise item",
       [&] {
         const ExerciseScheduleItemRec item = ExerItem(walks, "WALKING", 1);
         return users().InsertExerciseScheduleItem(&item);
       },
       "Insert exercise schedule item failure!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Repeated for each case, because the sentence of the previous case would otherwise still be
    // in the buffer.
    std::snprintf(users().ErrorText, 16, "%s", "stale");
    EXPECT_FALSE(c.insert());
    EXPECT_STREQ(error(), c.sentence);
  }
  EXPECT_EQ(DietItemsOf(week).size(), 0u);
  EXPECT_EQ(ExerItemsOf(walks).size(), 0u);
}

TEST_F(SchedulesTest, DeletingAScheduleTakesItsActivationsInEveryPlanAndItsItems) {
  const WORD gone = AddDietSchedule("Gone", 1, 7);
  const WORD kept = AddDietSchedule("Kept", 1, 7);
  AddDietItem(DietItem(gone, "rice", 1, kMealLunch));
  AddDietItem(DietItem(kept, "rice", 1, kMealLunch));
  const WORD other = AddPlan("Other");
  // The schedule to be deleted is active in two plans, and a third plan runs the one that stays.
  // This tells a delete by schedule from a delete by plan or of everything.
  ASSERT_TRUE(users().ActivateDietSchedule(plan_.ProgramID, gone, 20050110, 20050109, 0)) << error();
  ASSERT_TRUE(users().ActivateDietSchedule(other, gone, 20050110, 20050109, 0)) << error();
  const WORD third = AddPlan("Third");
  ASSERT_TRUE(users().ActivateDietSchedule(third, kept, 20050110, 20050109, 0)) << error();

  ASSERT_TRUE(users().DeleteDietSchedule(gone)) << error();
  {
    CNoxRecordset rs;
    // Schedule 0 lists all diet schedules, so a count of 1 together with the kept ID shows that
    // exactly the right one is gone.
    ASSERT_TRUE(users().SelectDietSchedule(rs, 0)) << error();
    DietScheduleRec rec{};
    ASSERT_TRUE(users().RsToVar(rs, &rec));
    EXPECT_EQ(rs.GetRecordCount(), 1);
    EXPECT_EQ(rec.ScheduleID, kept);
  }
  EXPECT_TRUE(DietActivations(plan_.ProgramID).empty());
  EXPECT_TRUE(DietActivations(other).empty());
  EXPECT_EQ(DietActivations(third).size(), 1u);
  EXPECT_TRUE(DietItemsOf(gone).empty());
  EXPECT_EQ(DietItemsOf(kept).size(), 1u);

  const WORD walks = AddExerSchedule("Walks", 0, 2);
  AddExerItem(ExerItem(walks, "walking", 1));
  ASSERT_TRUE(users().ActivateExerciseSchedule(plan_.ProgramID, walks, 20050110, 20050109, 0)) << error();
  // For this delete, ID 0 means all exercise schedules, unlike the delete of items after a day,
  // which refuses 0. The activations and items go along with them.
  ASSERT_TRUE(users().DeleteExerciseSchedule(0)) << error();
  EXPECT_TRUE(ExerActivations(plan_.ProgramID).empty());
  EXPECT_TRUE(ExerItemsOf(0).empty());
}

// A delete cut at any of its changes (the schedule row, its activations, its items, the end that
// makes them permanent) leaves the whole schedule as it was, and the sentence names the file.
TEST_F(SchedulesTest, ADeleteThatFailsAnywhereKeepsTheWholeScheduleAndNamesTheFile) {
  // Created once, before the cases, so that each schedule is active in two plans and a cut can
  // fall between more kinds of rows.
  const WORD other = AddPlan("Other");
  // Describes one kind of schedule for the shared loop below. stored turns all rows of a schedule
  // into one string, so that before and after can be compared in a single step.
  struct Case {
    const char* kind;
    std::vector<std::string> sentences;  // of the deletes of the schedule, its activations, its items
    std::function<WORD()> add;
    std::function<bool(WORD)> remove;
    std::function<std::string(WORD)> stored;  // the schedule's rows in every table
  };
  // The diet delete has one sentence for all its steps, while the exercise delete has one for each
  // of its three, and any of them is accepted. The stored string is the number of schedule rows, a
  // blank, then the items and the activations of both plans; an empty list prints as {}.
  const Case cases[] = {
      {"diet", {"Delete diet schedule failure! Please try again!"},
       [&] {
         const WORD id = AddDietSchedule("Week", 1, 7);
         AddDietItem(DietItem(id, "rice", 1, kMealLunch));
         AddDietItem(DietItem(id, "bread", 2, kMealDinner));
         EXPECT_TRUE(users().ActivateDietSchedule(plan_.ProgramID, id, 20050110, 20050109, 0)) << error();
         EXPECT_TRUE(users().ActivateDietSchedule(other, id, 20050110, 20050109, 0)) << error();
         return id;
       },
       [&](WORD id) { return users().DeleteDietSchedule(id); },
       [&](WORD id) {
         CNoxRecordset rs;
         EXPECT_TRUE(users().SelectDietSchedule(rs, id)) << error();
         return std::to_string(rs.GetRecordCount()) + " " + testing::PrintToString(DietItemsOf(id)) +
                testing::PrintToString(DietActivations(plan_.ProgramID)) + testing::PrintToString(DietActivations(other));
       }},
      {"exercise",
       {"Delete exercise schedule failure!", "Deactivate selected exercise schedule failure!",
        "Delete exercise schedule item failure!"},
       [&] {
         const WORD id = AddExerSchedule("Walks", 0, 2);
         AddExerItem(ExerItem(id, "walking", 1));
         AddExerItem(ExerItem(id, "running", 2));
         EXPECT_TRUE(users().ActivateExerciseSchedule(plan_.ProgramID, id, 20050110, 20050109, 0)) << error();
         EXPECT_TRUE(users().ActivateExerciseSchedule(other, id, 20050110, 20050109, 0)) << error();
         return id;
       },
       [&](WORD id) { return users().DeleteExerciseSchedule(id); },
       [&](WORD id) {
         CNoxRecordset rs;
         EXPECT_TRUE(users().SelectExerciseSchedule(rs, id)) << error();
         return std::to_string(rs.GetRecordCount()) + " " + testing::PrintToString(ExerItemsOf(id)) +
                testing::PrintToString(ExerActivations(plan_.ProgramID)) + testing::PrintToString(ExerActivations(other));
       }},
  };
  const std::string file = "\"" + DatabaseFilePath(manager_.DataFolder, kUserDatabaseName) + "\"";
  for (const Case& c : cases) {
    // Added once per kind and not per round: a cut delete must leave the schedule whole, so the
    // next round can delete the same one again.
    const WORD id = c.add();
    const std::string whole = c.stored(id);
    // The loop has no limit of its own. Round nth lets the nth file change fail, and it ends when
    // the delete finishes before reaching that change. If a delete makes N changes, rounds 1 to N
    // fail and round N + 1 succeeds, so the number of changes need not be known here.
    for (unsigned nth = 1;; ++nth) {
      SCOPED_TRACE(std::string(c.kind) + " cut at change " + std::to_string(nth));
      win::ArmFileStepFault(win::kChangeSteps, nth, win::FileFault::kFail);
      const bool deleted = c.remove(id);
      // Noted before disarming, and disarming comes before the checks, so that the reads in stored
      // run with no fault armed.
      const bool given = win::FileFaultGiven();
      win::DisarmFileFault();
      if (!given) {
        EXPECT_TRUE(deleted) << error();
        // With no fault given, the delete must have removed everything: no schedule row, no items
        // and no activation in either plan.
        EXPECT_EQ(c.stored(id), "0 {}{}{}");
        break;
      }
      // Must stop the test: if the delete reported success in spite of the fault, later rounds
      // would work on a schedule that may be gone.
      ASSERT_FALSE(deleted);
      EXPECT_EQ(c.stored(id), whole);
      // The reads in stored ran after the failed delete, so this also relies on successful selects
      // leaving the error text as it was.
      const std::string shown = error();
      EXPECT_TRUE(std::any_of(c.sentences.begin(), c.sentences.end(), [&](const std::string& sentence) {
        return shown == sentence + " Nothing of the schedule was deleted: the database file " + file +
                            " could not be changed.";
      })) << shown;
    }
  }
}

TEST_F(SchedulesTest, ScheduleNamesAreRefusedWithTheirKindsSentences) {
  // The same name of 21 quotes goes to both kinds, which refuse it with different sentences; a
  // shared expectation would fail for one of them.
  const std::string quotes(21, '\'');
  DietScheduleRec diet{0, "", 1, 7};
  std::snprintf(diet.ScheduleName, sizeof diet.ScheduleName, "%s", quotes.c_str());
  EXPECT_FALSE(users().InsertDietSchedule(&diet));
  EXPECT_STREQ(error(), "There maybe too many quotes in name!");
  ExerciseScheduleRec exer{0, "", 1, 7};
  std::snprintf(exer.ScheduleName, sizeof exer.ScheduleName, "%s", quotes.c_str());
  EXPECT_FALSE(users().InsertExerciseSchedule(&exer));
  EXPECT_STREQ(error(), "Name too long or too many quotes in name!");
  EXPECT_TRUE(Logged("Error: Change Quotes to Special failure!There maybe too much quotes in name"));

  // A null record is refused with false on insert, whereas DeleteDietScheduleItem takes null as a
  // request to delete everything.
  EXPECT_FALSE(users().InsertDietSchedule(nullptr));
  EXPECT_FALSE(users().InsertExerciseScheduleItem(nullptr));
}

}  // namespace
}  // namespace tv::test

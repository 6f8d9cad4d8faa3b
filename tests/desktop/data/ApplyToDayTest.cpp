// Meals, exercise sets and schedule days logged into a day in one step: merged rows, calories at
// a body weight, the plan's date range, and summaries that agree with the day's rows. Meals and
// sets go into a day through the day service, as the tracking dialogs log them.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "desktop/data/DataManager.h"
#include "desktop/data/DayService.h"
#include "tests/desktop/data/DailyRowsTestFixture.h"
#include "tests/desktop/data/DayRowTexts.h"

namespace tv::test {
namespace {

// Builds foods, sets and schedules in the test store, applies them to a day and compares the
// result with hand-worked figures. Meals and sets pass through a DayService made for each call,
// while schedule days and incomplete templates go straight to the daily store. The stored rows are
// then read back as short texts, and ExpectDayAgrees takes the calories eaten and burnt that the
// day must show. AddDay has to come before the entries of a day, because logging ends in a failure
// when the day has no summary row to update.
constexpr WORD kKg = 1;
constexpr WORD kGrams = 4;
// Has to lie inside the fixture plan's dates, since schedule days are refused outside them:
// 20041231 is too early and 20050131 too late.
constexpr DWORD kDay = 20050110;

class ApplyToDayTest : public DailyDayTest {
 protected:
  // Carries only the plan, date and meal that StoreMealRows demands. The other fields stay zero,
  // so a test can blank one of the three and see it refused.
  DailyDietRec MealTemplate(WORD meal = kMealLunch, DWORD date = kDay) const {
    DailyDietRec rec{};
    rec.DietProgramID = plan_.ProgramID;
    rec.DietDate = date;
    rec.DietMealType = meal;
    return rec;
  }
  DailyExerRec ExerTemplate(DWORD date = kDay) const {
    DailyExerRec rec{};
    rec.ExerProgramID = plan_.ProgramID;
    rec.ExerDate = date;
    return rec;
  }

  // A meal (set) logged into the lunch of the plan's day at 80 kg, as the day service logs it.
  datalayer::DayResult LogMeal(short meal, WORD plan = 0) {
    // Works on a copy, so a test can log under another plan id while plan_ keeps its own for the
    // tests' other calls. Plan 0 means no replacement.
    ProgramRec ofPlan = plan_;
    if (plan) ofPlan.ProgramID = plan;
    datalayer::TrackedDay day;
    return datalayer::DayService(daily(), user_, ofPlan, kDay, 80).AddMeal(kMealLunch, meal, day);
  }
  datalayer::DayResult LogSet(short set) {
    datalayer::TrackedDay day;
    return datalayer::DayService(daily(), user_, plan_, kDay, 80).AddExerciseSet(set, day);
  }

  // A row reads name/meal/quantity/unit/calories, so RICE/2/1200.00/4/900.00 is 1200 g of rice at
  // lunch with 900 calories. Names come back in capitals however they were typed.
  std::vector<std::string> FoodRows(DWORD date = kDay, WORD plan = 0) { return DayFoodRows(date, plan); }
  std::vector<std::string> ExerRows(DWORD date = kDay) { return DayExerRows(date); }

  WORD AddDietSchedule() {
    DietScheduleRec rec{0, "Week", 1, 7};
    // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function that
    // returns void. The insert writes the new id into rec, so the id may be read only after it.
    EXPECT_TRUE(users().InsertDietSchedule(&rec)) << error();
    return rec.ScheduleID;
  }
  void AddDietScheduleItem(WORD schedule, WORD day, WORD meal, const char* name, float calories,
                           float quantity = 1) {
    DietScheduleItemRec item{};
    item.ScheduleID = schedule;
    std::snprintf(item.FoodName, sizeof item.FoodName, "%s", name);
    item.DayNo = day;
    item.MealType = meal;
    item.Quantity = quantity;
    item.Units = kKg;
    item.Calories = calories;
    // A failure here leaves only this helper; the calling test carries on with the item absent.
    ASSERT_TRUE(users().InsertDietScheduleItem(&item)) << error();
  }
  // The schedule's day applied; the names of the items it left out into *skipped.
  bool ApplyDietDay(DWORD date, WORD dayNo, WORD schedule, std::vector<std::string>* skippedNames = nullptr) {
    // The list is passed to every call, but the names are copied only for a test that asks for
    // them. They are appended, so the caller should start with an empty vector.
    std::vector<DietScheduleItemRec> skipped;
    const bool applied = daily().ApplyDietScheduleDay(date, dayNo, plan_, schedule, &skipped);
    if (skippedNames) {
      for (const DietScheduleItemRec& item : skipped) skippedNames->push_back(item.FoodName);
    }
    return applied;
  }
};

TEST_F(ApplyToDayTest, AMealMergesIntoTheFoodsTheMealAlreadyHolds) {
  AddDay(kDay);
  ASSERT_TRUE(daily().AddDailyDiet(Food(kDay, kMealLunch, "Rice", 200, kGrams, 150, 1))) << error();
  // The same food in another meal stays a row of its own.
  ASSERT_TRUE(daily().AddDailyDiet(Food(kDay, kMealDinner, "Rice", 100, kGrams, 75))) << error();
  // The lower-case rice must find the stored Rice row, and its amount must be converted to that
  // row's unit: 1 kg becomes 1000 g, giving 200 + 1000 = 1200 g and 150 + 750 = 900 calories.
  const short meal = AddMeal({MealItem("Apple", 1, 100, 80), MealItem("rice", 1, kKg, 750, 2),
                              MealItem("Bread", 2, 100, 160)});

  ASSERT_EQ(LogMeal(meal), datalayer::DayResult::kDone) << error();
  EXPECT_EQ(FoodRows(), (std::vector<std::string>{"APPLE/2/1.00/100/80.00", "BREAD/2/2.00/100/160.00",
                                                   "RICE/2/1200.00/4/900.00", "RICE/3/100.00/4/75.00"}));
  ExpectDayAgrees(kDay, 900 + 75 + 80 + 160, 0);

  // Applied again, every food of the meal merges once more.
  ASSERT_EQ(LogMeal(meal), datalayer::DayResult::kDone) << error();
  EXPECT_EQ(FoodRows().size(), 4u);
  // The second round adds the meal's own figures again: rice 900 + 750, apple 80 + 80, bread 160 +
  // 160. The dinner rice stays at 75.
  ExpectDayAgrees(kDay, 1650 + 75 + 160 + 320, 0);
}

TEST_F(ApplyToDayTest, AnItemWhoseRowWasWrittenIsNeverAddedAgain) {
  // A plan whose day has no summary row: the row is written, the day's summary fails.
  constexpr WORD kUnknownPlan = 77;
  const short meal = AddMeal({MealItem("Rice", 100, kGrams, 150)});
  // The result has to differ from a plain failure, as the row is already stored. Adding the item
  // again on this result would merge it into that row and double the 100 g.
  EXPECT_EQ(LogMeal(meal, kUnknownPlan), datalayer::DayResult::kSummaryFailed);
  EXPECT_EQ(FoodRows(kDay, kUnknownPlan), (std::vector<std::string>{"RICE/2/100.00/4/150.00"}));
}

TEST_F(ApplyToDayTest, AnIncompleteMealOrSetTemplateIsRefused) {
  const short meal = AddMeal({MealItem("Rice", 1, kKg, 750)});
  // Each case blanks exactly one required field, so the logged detail shows which check refused
  // it. The texts are compared letter by letter, spelling included.
  const struct {
    WORD plan;
    DWORD date;
    WORD meal;
    const char* details;
  } kMeals[] = {
      {0, kDay, kMealLunch, "ProgramID cant't Be Null"},
      {plan_.ProgramID, kDay, 0, "MealType cant't Be Null"},
      {plan_.ProgramID, 0, kMealLunch, "Date cant't Be Null"},
  };
  for (const auto& c : kMeals) {
    SCOPED_TRACE(c.details);
    DailyDietRec rec = MealTemplate(c.meal, c.date);
    rec.DietProgramID = c.plan;
    // Starts as true so that the later check proves the call itself reset the flag on refusal.
    bool added = true;
    EXPECT_FALSE(daily().StoreMealRows(rec, meal, &added));
    EXPECT_FALSE(added);
    EXPECT_STREQ(error(), "Insert Meal failure - meal information is not complete. Please try again!");
    EXPECT_TRUE(Logged(std::string("Error:Select record in 'DailySummary' failure! The details is: ") + c.details));
  }

  const short set = AddSet({{"Walking", 0.1f}});
  const struct {
    WORD plan;
    DWORD date;
    float weight;
    const char* text;
  } kSets[] = {
      {plan_.ProgramID, 0, 80, "Date Can't be NULL"},
      {0, kDay, 80, "ProgramID can't be NULL"},
      {plan_.ProgramID, kDay, 0, "current weight can't be 0 kg"},
  };
  for (const auto& c : kSets) {
    SCOPED_TRACE(c.text);
    DailyExerRec rec = ExerTemplate(c.date);
    rec.ExerProgramID = c.plan;
    bool added = true;
    // The weight is required as well as plan and date, since calories come from multiplying by it;
    // at 0 kg every exercise would burn nothing.
    EXPECT_FALSE(daily().StoreExerciseSetRows(rec, set, c.weight, &added));
    EXPECT_FALSE(added);
    EXPECT_STREQ(error(), "Exercise set information is not complete, please check!");
    EXPECT_TRUE(Logged(c.text));
  }
  EXPECT_TRUE(FoodRows().empty());
  EXPECT_TRUE(ExerRows().empty());
}

TEST_F(ApplyToDayTest, AnExerciseSetIsBurntAtTheBodyWeight) {
  AddDay(kDay);
  ASSERT_TRUE(daily().AddDailyExer(Exercise(kDay, "Running", 5, 20))) << error();
  const short set = AddSet({{"Walking", 0.1f}, {"Running", 0.05f}});

  ASSERT_EQ(LogSet(set), datalayer::DayResult::kDone) << error();
  // The set's rates are calories per kg for the whole exercise, not per minute. At 80 kg Walking
  // burns 0.1 * 80 = 8 and Running 0.05 * 80 = 4, which joins the row already there: 20 + 4 = 24
  // calories and 5 + 10 = 15 minutes.
  EXPECT_EQ(ExerRows(), (std::vector<std::string>{"RUNNING/15.00/24.00", "WALKING/10.00/8.00"}));
  ExpectDayAgrees(kDay, 0, 32);

  // A set without items changes nothing.
  ExerciseSuitRec empty{0, "Empty"};
  ASSERT_TRUE(exer().InsertExerciseSuit(empty)) << error();
  EXPECT_EQ(LogSet(static_cast<short>(empty.SuitID)), datalayer::DayResult::kDone) << error();
  EXPECT_EQ(ExerRows().size(), 2u);
}

TEST_F(ApplyToDayTest, AScheduleDayAppliesOnlyWithinThePlan) {
  const WORD schedule = AddDietSchedule();
  AddDietScheduleItem(schedule, 1, kMealBreakfast, "Oats", 300);
  AddDietScheduleItem(schedule, 1, kMealDinner, "Rice", 500);
  AddDietScheduleItem(schedule, 2, kMealLunch, "Soup", 200);
  // Both end dates belong to the plan. Day 1 of the schedule is used for each, which also shows
  // that the day number is given by the caller and not worked out from the date.
  for (const DWORD date : {plan_.StartDate, plan_.EndDate}) {
    SCOPED_TRACE(date);
    AddDay(date);
    ASSERT_TRUE(ApplyDietDay(date, 1, schedule)) << error();
    EXPECT_EQ(FoodRows(date), (std::vector<std::string>{"OATS/1/1.00/1/300.00", "RICE/3/1.00/1/500.00"}));
    ExpectDayAgrees(date, 800, 0);
  }

  // Counted before the refusals so that any line they wrote to the log would show up as a
  // difference.
  const std::size_t logged = LogLines().size();
  EXPECT_FALSE(ApplyDietDay(20041231, 1, schedule));
  EXPECT_STREQ(error(), "Current date is earlier than plan start date!");
  EXPECT_FALSE(ApplyDietDay(20050131, 1, schedule));
  EXPECT_STREQ(error(), "Current date is later than plan end date!");
  EXPECT_EQ(LogLines().size(), logged) << "a refused diet day is not logged";
  EXPECT_TRUE(FoodRows(20041231).empty());
  EXPECT_TRUE(FoodRows(20050131).empty());

  // A day without items is applied without a change.
  AddDay(kDay);
  EXPECT_TRUE(ApplyDietDay(kDay, 5, schedule)) << error();
  EXPECT_TRUE(FoodRows().empty());
}

// An item of a negative amount, as a schedule stored before such amounts were refused holds, is
// no food eaten: it is left out of the day, which takes the others, and handed back to be told.
TEST_F(ApplyToDayTest, AScheduleItemOfANegativeAmountIsLeftOutOfTheDayAndHandedBack) {
  const WORD schedule = AddDietSchedule();
  AddDietScheduleItem(schedule, 1, kMealBreakfast, "Oats", 300);
  AddDietScheduleItem(schedule, 1, kMealLunch, "Prunes", -11.82f, -5);
  AddDietScheduleItem(schedule, 1, kMealDinner, "Rice", 500);
  AddDay(kDay);
  std::vector<std::string> skipped;
  ASSERT_TRUE(ApplyDietDay(kDay, 1, schedule, &skipped)) << error();
  // The call still succeeds with an item left out, so this list is the one sign the caller gets
  // that the day is not the complete schedule day.
  EXPECT_EQ(skipped, std::vector<std::string>{"PRUNES"});
  EXPECT_EQ(FoodRows(), (std::vector<std::string>{"OATS/1/1.00/1/300.00", "RICE/3/1.00/1/500.00"}));
  ExpectDayAgrees(kDay, 800, 0);
}

TEST_F(ApplyToDayTest, AnExerciseScheduleDayIsBurntAtTheWeightWithinThePlan) {
  ExerciseScheduleRec schedule{0, "Walks", 0, 2};
  ASSERT_TRUE(users().InsertExerciseSchedule(&schedule)) << error();
  for (const auto& [name, day, perKg] : {std::tuple{"Walking", 1, 0.1f}, std::tuple{"Rowing", 1, 0.2f},
                                         std::tuple{"Running", 2, 0.3f}}) {
    ExerciseScheduleItemRec item{};
    item.ScheduleID = schedule.ScheduleID;
    std::snprintf(item.ExerciseName, sizeof item.ExerciseName, "%s", name);
    item.DayNo = static_cast<WORD>(day);
    item.TimeSpent = 30;
    item.CaloriesBurnt = perKg;
    ASSERT_TRUE(users().InsertExerciseScheduleItem(&item)) << error();
  }
  AddDay(kDay);
  ASSERT_TRUE(daily().ApplyExerciseScheduleDay(kDay, 1, plan_, schedule.ScheduleID, 70)) << error();
  // At 70 kg Rowing burns 0.2 * 70 = 14 and Walking 0.1 * 70 = 7, again without the 30 minutes
  // entering the product. Running belongs to day 2 and must not appear.
  EXPECT_EQ(ExerRows(), (std::vector<std::string>{"ROWING/30.00/14.00", "WALKING/30.00/7.00"}));
  ExpectDayAgrees(kDay, 0, 21);

  EXPECT_FALSE(daily().ApplyExerciseScheduleDay(20041231, 2, plan_, schedule.ScheduleID, 70));
  EXPECT_STREQ(error(), "Current date is earlier than plan start date!");
  // Unlike a refused diet day, a refused exercise day does leave a line in the log, worded
  // differently from the error shown to the user.
  EXPECT_TRUE(Logged("Daily Exer:Insert date cant't be earlier than program start date"));
  EXPECT_FALSE(daily().ApplyExerciseScheduleDay(20050131, 2, plan_, schedule.ScheduleID, 70));
  EXPECT_STREQ(error(), "Current date is later than plan end date!");
  EXPECT_TRUE(Logged("Daily Exer:Insert date cant't be later than program end date"));
}

}  // namespace
}  // namespace tv::test

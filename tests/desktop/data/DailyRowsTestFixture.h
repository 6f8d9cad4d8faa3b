// A data manager open in its own data folder with one user and one plan (target 75 kg by 30
// January 2005) whose daily database is the open one, and helpers that log foods, exercises and
// days, make meals and exercise sets, read a day's rows as text and check that a day's summary
// agrees with its rows.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "desktop/data/DataManager.h"
#include "desktop/data/ProgramFiles.h"
#include "tests/desktop/data/DataManagerTestFixture.h"
#include "tests/desktop/data/DayRowTexts.h"

namespace tv::test {

class DailyDayTest : public DataLayerTest {
 protected:
  static constexpr DWORD kEndDate = 20050130;
  static constexpr float kTarget = 75;

  void SetUp() override {
    DataLayerTest::SetUp();
    MakeFoodDB();
    MakeExerDB();
    ASSERT_EQ(manager_.OpenDatabases(), NOX_OK) << manager_.ErrorText;
    user_ = {0, "Ann", 0, 165, 30, 1};
    ASSERT_TRUE(users().InsertUserProfile(&user_)) << manager_.ErrorText;
    plan_ = {0, user_.UserID, "Spring", 80, kTarget, 20050101, kEndDate, 0, 1, 0};
    ASSERT_TRUE(users().InsertProgram(&plan_)) << manager_.ErrorText;
    ASSERT_TRUE(manager_.ChangeDailyDatabase(PlanFileName(plan_.ProgramID, false).c_str())) << manager_.ErrorText;
  }

  static std::string PlanFileName(WORD plan, bool withExtension = true) {
    return DailyDatabaseName(plan) + (withExtension ? kDatabaseExtension : "");
  }
  // Whether a log line begins with `start` after its time stamp and thread.
  static bool LoggedStart(const std::string& start) {
    for (const std::string& line : LogLines()) {
      const std::size_t colon = line.find(" : ");
      if (colon != std::string::npos && line.compare(colon + 3, start.size(), start) == 0) return true;
    }
    return false;
  }
  CDailyDB& daily() { return manager_.DailyDatabase; }
  CUserDB& users() { return manager_.UserDatabase; }
  const char* error() const { return manager_.ErrorText; }

  // A tracked day with its weight and BMR and nothing eaten or burnt yet.
  void AddDay(DWORD date, float weight = 80, float bmr = 2000, WORD plan = 0) {
    DailySummaryRec day;
    day.SumyProgramID = plan ? plan : plan_.ProgramID;
    day.SumyDate = date;
    day.SumyActivityLevel = 1;
    day.SumyCurrentWeight = weight;
    day.SumyBMR = bmr;
    ASSERT_TRUE(daily().InsertDailySummary(day)) << error();
  }
  DailySummaryRec Day(DWORD date, WORD plan = 0) {
    DailySummaryRec day;
    CNoxRecordset rs;
    EXPECT_TRUE(daily().SelectDailySummary(rs, plan ? plan : plan_.ProgramID, date)) << error();
    EXPECT_EQ(rs.GetRecordCount(), 1) << "day " << date;
    if (rs.GetRecordCount() == 1) {
      EXPECT_TRUE(daily().RsToVar(rs, day, false)) << error();
    }
    return day;
  }

  DailyDietRec Food(DWORD date, WORD meal, const char* name, float quantity, WORD units, float calories,
                    float fat = 0, float protein = 0, float sodium = 0) const {
    DailyDietRec rec{};
    rec.DietProgramID = plan_.ProgramID;
    rec.DietDate = date;
    rec.DietMealType = meal;
    std::snprintf(rec.DietFoodName, sizeof rec.DietFoodName, "%s", name);
    rec.DietFoodGroupID = 1;
    rec.DietFoodSubGroupID = 2;
    rec.DietQuantity = quantity;
    rec.Units = units;
    rec.DietCalories = calories;
    rec.DietFat = fat;
    rec.DietProtein = protein;
    rec.DietSodium = sodium;
    return rec;
  }
  DailyExerRec Exercise(DWORD date, const char* name, float minutes, float burnt) const {
    DailyExerRec rec{};
    rec.ExerProgramID = plan_.ProgramID;
    std::snprintf(rec.ExerExerciseName, sizeof rec.ExerExerciseName, "%s", name);
    rec.ExerDate = date;
    rec.ExerExerciseGroupID = 1;
    rec.ExerExerciseSubGroupID = 1;
    rec.ExerTimeSpent = minutes;
    rec.ExerCaloriesBurnt = burnt;
    return rec;
  }

  CFoodDB& food() { return manager_.FoodDatabase; }
  CExerDB& exer() { return manager_.ExerciseDatabase; }

  // A meal of the food catalogue ("Lunch box") and an exercise set ("Morning", ten minutes an
  // item) with their items; each answers its id.
  short AddMeal(const std::vector<MealItemRec>& items) {
    MealRec meal{0, "Lunch box"};
    EXPECT_TRUE(food().InsertMeal(meal)) << error();
    for (MealItemRec item : items) {
      item.MealID = meal.MealID;
      EXPECT_TRUE(food().InsertMealItem(item)) << error();
    }
    return static_cast<short>(meal.MealID);
  }
  static MealItemRec MealItem(const char* name, float quantity, WORD units, float calories, float fat = 0) {
    MealItemRec item{};
    std::snprintf(item.FoodName, sizeof item.FoodName, "%s", name);
    item.FoodGroupID = 1;
    item.FoodSubGroupID = 2;
    item.Quantity = quantity;
    item.Units = units;
    item.Calories = calories;
    item.Fat = fat;
    return item;
  }
  short AddSet(const std::vector<std::pair<const char*, float>>& perKg) {
    ExerciseSuitRec set{0, "Morning"};
    EXPECT_TRUE(exer().InsertExerciseSuit(set)) << error();
    for (const auto& [name, calories] : perKg) {
      ExerciseSuitItemRec item{};
      item.SuitID = set.SuitID;
      item.ExerciseGroupID = 1;
      item.ExerciseSubGroupID = 1;
      std::snprintf(item.ExerciseName, sizeof item.ExerciseName, "%s", name);
      item.TimeSpent = 10;
      item.CaloriesBurnt = calories;
      EXPECT_TRUE(exer().InsertExerciseSuitItem(item)) << error();
    }
    return static_cast<short>(set.SuitID);
  }
  // The texts of the day's food (exercise) rows as stored.
  std::vector<std::string> DayFoodRows(DWORD date, WORD plan = 0) {
    std::vector<DailyDietRec> rows;
    EXPECT_TRUE(daily().ReadDietRows(plan ? plan : plan_.ProgramID, date, rows)) << error();
    return RowTexts(rows);
  }
  std::vector<std::string> DayExerRows(DWORD date) { return ExerciseRowTexts(daily(), plan_.ProgramID, date); }

  // The day's summary agrees with its rows: both sums, the balance and the budget (the plan's
  // daily change over the days left, both ends counted, minus the balance).
  void ExpectDayAgrees(DWORD date, float eaten, float burnt) {
    SCOPED_TRACE("day " + std::to_string(date));
    float rowsEaten = 0;
    {
      CNoxRecordset rs;
      ASSERT_TRUE(daily().SelectDailyDiet(rs, plan_.ProgramID, date, kMealAll, nullptr)) << error();
      datalayer::ForEachRow(rs, [&] {
        DailyDietRec row{};
        EXPECT_TRUE(daily().RsToVar(rs, row));
        rowsEaten += row.DietCalories;
        return true;
      });
    }
    float rowsBurnt = 0;
    {
      CNoxRecordset rs;
      ASSERT_TRUE(daily().SelectDailyExer(rs, plan_.ProgramID, date, nullptr)) << error();
      datalayer::ForEachRow(rs, [&] {
        DailyExerRec row{};
        EXPECT_TRUE(daily().RsToVar(rs, row));
        rowsBurnt += row.ExerCaloriesBurnt;
        return true;
      });
    }
    EXPECT_NEAR(rowsEaten, eaten, 0.005);
    EXPECT_NEAR(rowsBurnt, burnt, 0.005);
    const DailySummaryRec day = Day(date);
    EXPECT_NEAR(day.SumyCalories, eaten, 0.005);
    EXPECT_NEAR(day.SumyCaloriesBurnt, burnt, 0.005);
    const float balance = eaten - burnt - day.SumyBMR;
    EXPECT_NEAR(day.SumyCalorieBalance, balance, 0.01);
    const int daysLeft = static_cast<int>(kEndDate - date) + 1;  // dates within January 2005
    EXPECT_NEAR(day.SumyFoodBudget, (kTarget - day.SumyCurrentWeight) / daysLeft * 7717.4995f - balance, 0.01);
  }

  CDataManager manager_{kFolder};
  UserProfileRec user_{};
  ProgramRec plan_{};
};

}  // namespace tv::test

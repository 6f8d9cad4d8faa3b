// Records read whole for the dialogs: what each list holds and in which order, what a name
// narrows, and that a list that cannot be read is a failure with a sentence, never an empty list.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "desktop/data/DataManager.h"
#include "desktop/data/RecordLists.h"
#include "tests/desktop/data/DataManagerTestFixture.h"

namespace {

class RecordListsTest : public tv::test::DataLayerTest {
 protected:
  void SetUp() override {
    DataLayerTest::SetUp();
    MakeFoodDB();
    MakeExerDB();
    ASSERT_TRUE(theDataManager.SetDataFolder(kFolder));
    ASSERT_EQ(theDataManager.OpenDatabases(), NOX_OK) << theDataManager.ErrorText;
  }
  void TearDown() override {
    theDataManager.DailyDatabase.CloseDatabase();
    theDataManager.UserDatabase.CloseDatabase();
    theDataManager.FoodDatabase.CloseDatabase();
    theDataManager.ExerciseDatabase.CloseDatabase();
    DataLayerTest::TearDown();
  }

  static void AddDiet(WORD plan, DWORD date, WORD meal, const char* food, float calories, DWORD id) {
    Exec(theDataManager.DailyDatabase.Database,
         "INSERT INTO DailyDiet VALUES(" + std::to_string(plan) + "," + std::to_string(date) + "," +
             std::to_string(meal) + ",'" + food + "',1,1,1,1," + std::to_string(calories) + ",0,0,0,0,0,0,0,0," +
             std::to_string(id) + ")");
  }
  static void AddExer(WORD plan, DWORD date, const char* exercise, float minutes, DWORD id) {
    Exec(theDataManager.DailyDatabase.Database, "INSERT INTO DailyExer VALUES(" + std::to_string(plan) + ",'" +
                                                    exercise + "'," + std::to_string(date) + ",1,1," +
                                                    std::to_string(minutes) + ",100," + std::to_string(id) + ")");
  }
  static std::string Error() { return theDataManager.ErrorText; }
};

TEST_F(RecordListsTest, TheDaysRowsAreThoseOfThePlanAndDayAndANameNarrowsTheExercises) {
  AddDiet(1, 20050102, kMealLunch, "OATS", 150, 1);
  AddDiet(1, 20050102, kMealBreakfast, "MILK", 60, 2);
  AddDiet(1, 20050103, kMealLunch, "RICE", 200, 3);
  AddDiet(2, 20050102, kMealLunch, "BREAD", 80, 4);
  AddExer(1, 20050102, "WALKING", 30, 1);
  AddExer(1, 20050102, "ROWING", 10, 2);
  AddExer(2, 20050102, "WALKING", 45, 3);

  std::vector<DailyDietRec> diet;
  ASSERT_TRUE(ReadDailyDiet(1, 20050102, diet)) << Error();
  std::vector<std::string> foods;
  for (const DailyDietRec& row : diet) foods.push_back(row.DietFoodName);
  EXPECT_EQ(foods, (std::vector<std::string>{"MILK", "OATS"}));

  std::vector<DailyExerRec> exer;
  ASSERT_TRUE(ReadDailyExer(1, 20050102, nullptr, exer)) << Error();
  EXPECT_EQ(exer.size(), 2u);
  ASSERT_TRUE(ReadDailyExer(1, 20050102, "WALKING", exer)) << Error();
  ASSERT_EQ(exer.size(), 1u);
  EXPECT_EQ(exer[0].ExerTimeSpent, 30.0f);
  // A list read again holds that read only.
  ASSERT_TRUE(ReadDailyExer(1, 20050104, nullptr, exer)) << Error();
  EXPECT_TRUE(exer.empty());
}

TEST_F(RecordListsTest, CatalogueListsCountsAndSearchesReadTheRecordsAsStored) {
  MealRec meal{};
  std::strcpy(meal.MealName, "Lunch");
  ASSERT_TRUE(theDataManager.FoodDatabase.InsertMeal(meal)) << Error();
  MealItemRec item{};
  item.MealID = meal.MealID;
  item.FoodGroupID = 1;
  item.FoodSubGroupID = 1;
  std::strcpy(item.FoodName, "OATS");
  item.Quantity = 50;
  ASSERT_TRUE(theDataManager.FoodDatabase.InsertMealItem(item)) << Error();

  std::vector<MealRec> meals;
  ASSERT_TRUE(ReadMeals(meals)) << Error();
  ASSERT_EQ(meals.size(), 1u);
  EXPECT_STREQ(meals[0].MealName, "Lunch");
  std::vector<MealItemRec> items;
  ASSERT_TRUE(ReadMealItems(meal.MealID, items)) << Error();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].Quantity, 50.0f);
  int count = -1;
  ASSERT_TRUE(CountMealItems(meal.MealID, "oats", count)) << Error();
  EXPECT_EQ(count, 1) << "names are matched in capitals";
  ASSERT_TRUE(CountMealItems(meal.MealID, "RICE", count)) << Error();
  EXPECT_EQ(count, 0);

  std::vector<FoodGroupRec> groups;
  ASSERT_TRUE(ReadFoodGroups(0, groups)) << Error();
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_STREQ(groups[0].FoodGroupName, "FRUITS");
  std::vector<ExerciseGroupRec> exerciseGroups;
  ASSERT_TRUE(ReadExerciseGroups(1, exerciseGroups)) << Error();
  ASSERT_EQ(exerciseGroups.size(), 1u);
  EXPECT_STREQ(exerciseGroups[0].ExerciseGroupName, "WALKING");

  FoodRec food{};
  food.FoodGroupID = 1;
  food.FoodSubGroupID = 1;
  std::strcpy(food.FoodName, "GREEN APPLE");
  food.Size = 1;
  food.Units = 1;
  food.Calories = 52;
  ASSERT_TRUE(theDataManager.FoodDatabase.InsertFood(food)) << Error();
  std::vector<FoodRec> found;
  EXPECT_EQ(FindFoods(0, 0, "apple", found), datalayer::SearchOutcome::kOpen) << Error();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].Calories, 52.0f);
  EXPECT_EQ(FindFoods(0, 0, std::string(21, '\'').c_str(), found), datalayer::SearchOutcome::kKeywordRefused);
  EXPECT_TRUE(found.empty());
}

TEST_F(RecordListsTest, AListThatCannotBeReadIsAFailureWithASentenceNeverAnEmptyList) {
  theDataManager.DailyDatabase.CloseDatabase();
  theDataManager.FoodDatabase.CloseDatabase();
  theDataManager.ExerciseDatabase.CloseDatabase();
  theDataManager.UserDatabase.CloseDatabase();
  const auto failsWithSentence = [](bool read) {
    const std::string text = Error();
    std::strcpy(theDataManager.ErrorText, "earlier");
    return !read && !text.empty() && text != "earlier";
  };
  std::strcpy(theDataManager.ErrorText, "earlier");
  std::vector<DailyDietRec> diet;
  EXPECT_TRUE(failsWithSentence(ReadDailyDiet(1, 20050102, diet)));
  std::vector<DailyExerRec> exer;
  EXPECT_TRUE(failsWithSentence(ReadDailyExer(1, 20050102, nullptr, exer)));
  std::vector<MealRec> meals;
  EXPECT_TRUE(failsWithSentence(ReadMeals(meals)));
  int count = 0;
  EXPECT_TRUE(failsWithSentence(CountExerciseSetItems(1, "WALKING", count)));
  std::vector<ProgramRec> plans;
  EXPECT_TRUE(failsWithSentence(ReadPlansOfUser(1, plans)));
  DietScheduleRec schedule{};
  EXPECT_TRUE(failsWithSentence(ReadDietSchedule(1, schedule)));
  std::vector<ExerciseRec> found;
  EXPECT_EQ(FindExercises(0, 0, "walk", found), datalayer::SearchOutcome::kFailed);
}

TEST_F(RecordListsTest, AScheduleThatIsNotThereIsAFailure) {
  DietScheduleRec schedule{};
  std::strcpy(theDataManager.ErrorText, "earlier");
  EXPECT_FALSE(ReadDietSchedule(7, schedule));
  EXPECT_STREQ(theDataManager.ErrorText, "Operation failure! Please try again!");
  ExerciseScheduleRec exercise{};
  EXPECT_FALSE(ReadExerciseSchedule(7, exercise));
}

}  // namespace

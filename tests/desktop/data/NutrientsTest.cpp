// The nutrient tables: each of the nine lands in the member of the same name, whichever record
// it comes from or goes to.
#include "desktop/data/Nutrients.h"

#include <gtest/gtest.h>

#include "desktop/data/FoodDB.h"
#include "desktop/data/UserDB.h"

namespace {

// Checks the helpers that copy, add, change and scale nine nutrient amounts between record types.
// Numbered gives each amount its own value, 1 to 9, and ExpectDiet looks for the same sequence in
// a diet row, so two swapped members show up as wrong numbers.
template <typename Item>
Item Numbered() {
  Item item{};
  item.Calories = 1, item.Fat = 2, item.SaturatedFat = 3, item.Protein = 4, item.Carbohydrates = 5;
  item.Fiber = 6, item.Sugar = 7, item.Cholesterol = 8, item.Sodium = 9;
  return item;
}

// The list follows the order used in Numbered, so entry i must be i + 1 times the scale.
void ExpectDiet(const DailyDietRec& row, float scale) {
  const float expected[] = {row.DietCalories, row.DietFat,   row.DietSaturatedFat, row.DietProtein, row.DietCarbohydrates,
                            row.DietFiber,    row.DietSugar, row.DietCholesterol,  row.DietSodium};
  for (int i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(expected[i], scale * static_cast<float>(i + 1)) << "nutrient " << i;
}

TEST(NutrientsTest, EachOfTheNineGoesToItsNamesakeInCopiesSumsAndChanges) {
  DailyDietRec row{};
  row.DietQuantity = 42;
  CopyNutrients(row, Numbered<MealItemRec>());
  ExpectDiet(row, 1);
  AddNutrients(row, Numbered<DietScheduleItemRec>());
  ExpectDiet(row, 2);
  // Source and target are the same record, so each amount must be doubled exactly once: 2 becomes
  // 4.
  AddNutrients(row, row);
  ExpectDiet(row, 4);
  EXPECT_EQ(row.DietQuantity, 42) << "only the nutrients change";

  FoodRec food = Numbered<FoodRec>();
  food.Size = 50;
  ChangeNutrients(food, [](float amount) { return amount * 10; });
  MealItemRec totals{};
  AddNutrients(totals, food);
  EXPECT_FLOAT_EQ(totals.Sodium, 90);
  EXPECT_FLOAT_EQ(totals.Calories, 10);
  EXPECT_FLOAT_EQ(food.Size, 50);
}

TEST(NutrientsTest, AFoodIsScaledToAnAmountOfAnyUnitOfItsFamilyAndAFoodOfNoSizeIsRefused) {
  const CCalculator calculator;
  constexpr WORD kKg = 1, kOz = 2, kGrams = 4;
  FoodRec food = Numbered<FoodRec>();
  food.Size = 100;
  food.Units = kGrams;
  food.Calories = 350;
  struct Case {
    WORD unit;
    double amount;
    float calories;
    float sodium;
  };
  // 2 oz are 56.7 g, and 350 calories per 100 g give 3.5 * 56.7 = 198.45. A negative amount is
  // allowed and turns the signs.
  const Case cases[] = {{kOz, 2, 198.45f, 5.103f}, {kKg, 0.5, 1750, 45}, {kGrams, 100, 350, 9}, {kGrams, -50, -175, -4.5f}};
  for (const Case& c : cases) {
    MealItemRec item{};
    item.Quantity = 7;
    ASSERT_TRUE(ScaleFoodNutrients(item, food, c.unit, c.amount, calculator));
    EXPECT_NEAR(item.Calories, c.calories, 0.01) << c.unit << " " << c.amount;
    EXPECT_NEAR(item.Sodium, c.sodium, 0.001) << c.unit << " " << c.amount;
    EXPECT_EQ(item.Quantity, 7) << "only the nutrients change";
  }
  food.Size = 0;
  MealItemRec untouched = Numbered<MealItemRec>();
  // Size is the divisor, so 0 is refused before anything is written to the target.
  EXPECT_FALSE(ScaleFoodNutrients(untouched, food, kKg, 1, calculator));
  EXPECT_EQ(untouched.Calories, 1);
  EXPECT_EQ(untouched.Sodium, 9);
}

}  // namespace

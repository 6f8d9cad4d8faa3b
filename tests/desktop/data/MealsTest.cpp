// Meals of the food catalogue: meal and item ids, names as typed and in capitals, items found
// and deleted by escaped names, cascades, renames and totals, and the failure texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "desktop/data/FoodDB.h"
#include "tests/desktop/data/CatalogTestFixture.h"

namespace {

// Runs the meal and meal item operations of food_ on a freshly opened catalogue and compares the
// tables afterwards. Meals get a generated id that comes back in the record, and items point to
// their meal by that id, so a test adds the meal first. Items follow the food rules for names,
// with capitals and a quote limit, while meal names stay as typed. An id of 0 widens selects and
// deletes, but is refused when inserting an item or adding up a meal.
constexpr char kDuplicate[] = "Duplicated or invalid name, please use another name!";

class MealsTest : public tv::test::CatalogTest {
 protected:
  void SetUp() override {
    CatalogTest::SetUp();
    OpenFood();
  }
  CNoxDatabase& db() { return food_.Database; }

  // EXPECT is used because gtest's ASSERT macros return without a value and so do not compile in a
  // function that returns one. After a failed insert the id in the record is returned all the
  // same.
  WORD AddMeal(const char* name) {
    MealRec meal{};
    std::snprintf(meal.MealName, sizeof meal.MealName, "%s", name);
    EXPECT_TRUE(food_.InsertMeal(meal)) << errorText_;
    return meal.MealID;
  }
  // Fat follows calories at a tenth, and the other nutrients are the same for each item, so totals
  // are easy to predict: two items give a sodium of 14.
  static MealItemRec Item(WORD meal, WORD group, WORD sub, const char* name, float calories = 120.5f) {
    MealItemRec item{};
    item.MealID = meal;
    item.FoodGroupID = group;
    item.FoodSubGroupID = sub;
    std::snprintf(item.FoodName, sizeof item.FoodName, "%s", name);
    item.Quantity = 2;
    item.Units = 4;
    item.Calories = calories;
    item.Fat = calories / 10;
    item.SaturatedFat = 1;
    item.Protein = 2;
    item.Carbohydrates = 3;
    item.Fiber = 4;
    item.Sugar = 5;
    item.Cholesterol = 6;
    item.Sodium = 7;
    return item;
  }
  // The generated item id is printed last. Rows come out by meal, group, subgroup and name, so the
  // ids need not ascend down the list.
  std::vector<std::string> Items() {
    return Rows(db(), "MealItem", {"MealID", "FoodName", "FoodGroupID", "FoodSubGroupID", "Calories", "ID"});
  }
};

TEST_F(MealsTest, MealsAndItemsTakeIdsFrom8001AndKeepTheirNames) {
  // 20000 lies outside the range for new ids, so the first meal still gets 8001.
  Exec(db(), "INSERT INTO Meal VALUES(20000,'OLD')");
  const WORD breakfast = AddMeal("Mum's \\ breakfast");
  const WORD twin = AddMeal("Mum's \\ breakfast");
  EXPECT_EQ(breakfast, 8001);
  EXPECT_EQ(twin, 8002) << "meal names need not be unique";
  EXPECT_EQ(Rows(db(), "Meal", {"MealID", "MealName"}),
            (std::vector<std::string>{"8001|Mum's \\ breakfast", "8002|Mum's \\ breakfast", "20000|OLD"}));

  // Item ids run across meals: the twin's apple takes 8002 between the two breakfast items, 8001
  // and 8003.
  ASSERT_TRUE(food_.InsertMealItem(Item(breakfast, 1, 11, "o'brien's pie"))) << errorText_;
  ASSERT_TRUE(food_.InsertMealItem(Item(twin, 1, 11, "Apple"))) << errorText_;
  ASSERT_TRUE(food_.InsertMealItem(Item(breakfast, 1, 12, "Apple"))) << errorText_;
  EXPECT_EQ(Items(), (std::vector<std::string>{"8001|O'BRIEN'S PIE|1|11|120.50|8001", "8001|APPLE|1|12|120.50|8003",
                                               "8002|APPLE|1|11|120.50|8002"}));

  // A meal holds a food once.
  EXPECT_FALSE(food_.InsertMealItem(Item(breakfast, 1, 11, "O'Brien's Pie")));
  ExpectReported("Error:Insert record in 'MealItem' failure! The details is: Function:", kDuplicate);
  EXPECT_FALSE(food_.InsertMealItem(Item(0, 1, 11, "PLUM")));
  ExpectReported("Error:No Meal item error!", kDuplicate, true);
  EXPECT_EQ(Items().size(), 3u);

  MealRec renamed{};
  std::strcpy(renamed.MealName, "Brunch");
  // Only the id is set, and the old name stays empty, so the row must be found by id alone.
  MealRec old{};
  old.MealID = breakfast;
  ASSERT_TRUE(food_.UpdateMealName(renamed, old)) << errorText_;
  CNoxRecordset rs;
  ASSERT_TRUE(food_.SelectMeal(rs, static_cast<short>(breakfast)));
  MealRec read{};
  ASSERT_TRUE(food_.RsToVar(rs, read));
  EXPECT_EQ(read.MealID, breakfast);
  EXPECT_STREQ(read.MealName, "Brunch");
  ASSERT_TRUE(food_.SelectMeal(rs, 0));
  // The two new meals and the planted OLD; a meal id of 0 selects all of them.
  EXPECT_EQ(rs.GetRecordCount(), 3);
  EXPECT_EQ(Items().size(), 3u) << "renaming keeps the items";
}

TEST_F(MealsTest, ItemsAreFoundByTheirEscapedNameAndReadInRecordOrder) {
  const WORD meal = AddMeal("Lunch");
  ASSERT_TRUE(food_.InsertMealItem(Item(meal, 1, 11, "O'Brien's \\ pie"))) << errorText_;
  // A search cut off at the first quote would look for O and find this item instead. Added second,
  // it also shows that the list below is sorted by name.
  ASSERT_TRUE(food_.InsertMealItem(Item(meal, 1, 11, "O"))) << errorText_;
  CNoxRecordset rs;
  ASSERT_TRUE(food_.SelectMealItem(rs, static_cast<short>(meal), "o'brien's \\ PIE")) << errorText_;
  ASSERT_EQ(rs.GetRecordCount(), 1);
  MealItemRec read{};
  ASSERT_TRUE(food_.RsToVar(rs, read));
  EXPECT_EQ(read.MealID, meal);
  EXPECT_STREQ(read.FoodName, "O'BRIEN'S \\ PIE");
  EXPECT_EQ(read.FoodGroupID, 1);
  EXPECT_EQ(read.FoodSubGroupID, 11);
  EXPECT_FLOAT_EQ(read.Quantity, 2);
  EXPECT_EQ(read.Units, 4);
  EXPECT_FLOAT_EQ(read.Calories, 120.5f);
  EXPECT_FLOAT_EQ(read.Sodium, 7);

  ASSERT_TRUE(food_.SelectMealItem(rs, static_cast<short>(meal)));
  ASSERT_TRUE(food_.RsToVar(rs, read));
  EXPECT_STREQ(read.FoodName, "O") << "ordered by food name";

  // As with foods, finding nothing is a success, and only the reader reports it.
  ASSERT_TRUE(food_.SelectMealItem(rs, static_cast<short>(meal), "NOTHING"));
  EXPECT_FALSE(food_.RsToVar(rs, read));
  ExpectReported("Error:No Item!", "Did not find any meal item!", true);
  ASSERT_TRUE(food_.SelectMeal(rs, 9999));
  MealRec none{};
  EXPECT_FALSE(food_.RsToVar(rs, none));
  EXPECT_STREQ(errorText_, "Did not find any meal!");

  // A failed item select gives the user a sentence, whereas SelectFood with the same name leaves
  // only the technical text.
  EXPECT_FALSE(food_.SelectMealItem(rs, static_cast<short>(meal), Quotes(21).c_str()));
  ExpectReported(kQuoteFailureText, "Name too long or too many quotes in name!", true);
}

TEST_F(MealsTest, ItemDeletesPickTheFoodTheMealOrEverything) {
  const WORD a = AddMeal("A");
  const WORD b = AddMeal("B");
  // Both meals hold the same two foods, so a delete that ignored the meal id would also remove
  // rows from the other meal.
  for (WORD meal : {a, b}) {
    ASSERT_TRUE(food_.InsertMealItem(Item(meal, 1, 11, "Jack's \\ apple"))) << errorText_;
    ASSERT_TRUE(food_.InsertMealItem(Item(meal, 1, 12, "PEAR"))) << errorText_;
  }
  ASSERT_TRUE(food_.DeleteMealItem(Item(a, 1, 11, "jack's \\ apple"))) << errorText_;
  EXPECT_EQ(Rows(db(), "MealItem", {"MealID", "FoodName"}),
            (std::vector<std::string>{"8001|PEAR", "8002|JACK'S \\ APPLE", "8002|PEAR"}));
  ASSERT_TRUE(food_.DeleteMealItem(Item(b, 0, 12, "PEAR"))) << errorText_;
  EXPECT_EQ(Rows(db(), "MealItem", {"MealID", "FoodName"}), std::vector<std::string>{"8001|PEAR"})
      << "a group of 0 takes every item of the meal";
  // Meal 0 empties the whole table whatever the other fields say, so a record without its meal id
  // must not be passed here by accident.
  ASSERT_TRUE(food_.DeleteMealItem(Item(0, 1, 12, "X"))) << errorText_;
  EXPECT_TRUE(Items().empty());

  EXPECT_FALSE(food_.DeleteMealItem(Item(a, 1, 11, Quotes(21).c_str())));
  ExpectReported(kQuoteFailureText, "Name too long or too many quotes in name!", true);
}

TEST_F(MealsTest, DeletingAMealTakesItsItems) {
  const WORD a = AddMeal("A");
  const WORD b = AddMeal("B");
  ASSERT_TRUE(food_.InsertMealItem(Item(a, 1, 11, "APPLE"))) << errorText_;
  ASSERT_TRUE(food_.InsertMealItem(Item(b, 1, 11, "APPLE"))) << errorText_;
  ASSERT_TRUE(food_.DeleteMeal(static_cast<short>(a))) << errorText_;
  EXPECT_EQ(Rows(db(), "Meal", {"MealName"}), std::vector<std::string>{"B"});
  EXPECT_EQ(Rows(db(), "MealItem", {"MealID"}), std::vector<std::string>{"8002"});
  // 0 removes all meals together with all items, in step with the other deletes.
  ASSERT_TRUE(food_.DeleteMeal(0)) << errorText_;
  EXPECT_TRUE(Rows(db(), "Meal", {"MealName"}).empty());
  EXPECT_TRUE(Items().empty());
}

TEST_F(MealsTest, TotalsAddTheItemsAmounts) {
  const WORD meal = AddMeal("Dinner");
  const WORD empty = AddMeal("Nothing yet");
  ASSERT_TRUE(food_.InsertMealItem(Item(meal, 1, 11, "APPLE", 120.5f))) << errorText_;
  ASSERT_TRUE(food_.InsertMealItem(Item(meal, 1, 12, "PEAR", 79.5f))) << errorText_;
  // No meal with this id exists, yet the item is accepted: the insert refuses a meal id of 0 but
  // does not look the meal up. Its 1000 calories would show at once in a sum over the wrong rows.
  ASSERT_TRUE(food_.InsertMealItem(Item(empty + 1, 1, 12, "OTHER MEAL", 1000))) << errorText_;

  // Filled with leftovers to prove that the totals start from a cleared record and are not added
  // to old values.
  MealItemRec totals = Item(1, 2, 3, "STALE");
  ASSERT_TRUE(food_.GetMealTotals(totals, static_cast<short>(meal))) << errorText_;
  // 120.5 + 79.5 is 200, and fat, a tenth of each, gives 20. Quantity is not summed: two items of
  // 2 leave it at 0.
  EXPECT_FLOAT_EQ(totals.Calories, 200);
  EXPECT_FLOAT_EQ(totals.Fat, 20);
  EXPECT_FLOAT_EQ(totals.Sodium, 14);
  EXPECT_FLOAT_EQ(totals.Quantity, 0);
  EXPECT_EQ(totals.MealID, 0);
  EXPECT_EQ(totals.Units, 0);
  EXPECT_STREQ(totals.FoodName, "");

  // A meal without items is no error: it succeeds with zeros, and the 200 from the previous call
  // must be gone.
  ASSERT_TRUE(food_.GetMealTotals(totals, static_cast<short>(empty))) << errorText_;
  EXPECT_FLOAT_EQ(totals.Calories, 0);

  // Here 0 is no wildcard, unlike in the selects and deletes; only positive ids are accepted.
  for (short id : {0, -1}) {
    totals = Item(1, 2, 3, "STALE");
    EXPECT_FALSE(food_.GetMealTotals(totals, id));
    EXPECT_FLOAT_EQ(totals.Calories, 0) << "cleared first";
    ExpectReported("The current meal id is invalid", "Did not find selected meal!", true);
  }
}

TEST_F(MealsTest, OperationsOnAClosedCatalogueFailWithTheirSentences) {
  // Added while the catalogue is open, because GetMealTotals needs a valid id to get past its own
  // check and reach the failing select.
  const WORD meal = AddMeal("A");
  food_.CloseDatabase();
  MealRec rec{};
  std::strcpy(errorText_, "earlier");
  EXPECT_FALSE(food_.InsertMeal(rec));
  // The insert stops at the search for an id and replaces the earlier text, unlike a full id
  // range, which leaves it as it was.
  EXPECT_EQ(std::string(errorText_).rfind("Error:Select record in 'SystemConfig' failure! The details is: ", 0), 0u);
  EXPECT_FALSE(food_.UpdateMealName(rec, rec));
  ExpectReported("Error:Update record in 'Meal' failure! The details is: ", kDuplicate);
  CNoxRecordset rs;
  EXPECT_FALSE(food_.SelectMeal(rs, 0));
  ExpectReported("Error:Select record in 'Meal' failure! The details is: ", "Did not find selected meal!");
  EXPECT_FALSE(food_.SelectMealItem(rs, 0));
  ExpectReported("Error:Select record in 'MealItem' failure! The details is: ", "Did not find selected meal item!");
  MealItemRec totals{};
  EXPECT_FALSE(food_.GetMealTotals(totals, static_cast<short>(meal)));
  ExpectReported("Error:Select record in 'MealItem' failure! The details is: ", "Did not find selected meal item!");
  EXPECT_FALSE(food_.DeleteMeal(0));
  ExpectReported("Error:Delete record in 'Meal' failure! The details is: ", "Delete meal failure!");
  EXPECT_FALSE(food_.DeleteMealItem(Item(0, 0, 0, "")));
  ExpectReported("Error:Delete record in 'MealItem' failure! The details is: ", "Delete meal item failure!");
}

TEST_F(MealsTest, AMealWhoseItemsCannotGoIsReportedAfterTheMealWent) {
  const WORD meal = AddMeal("A");
  ASSERT_EQ(NoxDropTable(db().GetHandle(), "MealItem"), NOX_OK);
  // The meal row is deleted first and is not put back when the items fail, so false can mean half
  // done.
  EXPECT_FALSE(food_.DeleteMeal(static_cast<short>(meal)));
  ExpectReported("Error:Delete record in 'MealItem' failure when we delete meal! The details is: ",
                 "Delete meal item failure!");
  EXPECT_TRUE(Rows(db(), "Meal", {"MealName"}).empty());
}

}  // namespace

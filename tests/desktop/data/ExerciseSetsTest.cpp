// Exercise sets: set and item ids, set names as typed, items by escaped name, deletes, totals,
// the item record's field order, the failure texts, and the calories of an item and of a day's row.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "desktop/data/ExerDB.h"
#include "tests/desktop/data/ExerciseCalorieCases.h"
#include "tests/desktop/data/CatalogTestFixture.h"

namespace {

// The tests store sets and their items through exer_, then check the rows, the totals and the
// texts left by failed calls. An item belongs to its set by id alone, so renaming a set leaves its
// items in place, while deleting a set removes them. Item names are stored in capitals and found
// in any case, but set names stay as typed and match only that way. Two further tests need no
// database: they check the functions that scale a catalogue rate to minutes and body weight.
constexpr char kDuplicate[] = "Duplicated or invalid name, please use another name!";
constexpr char kNoSetItem[] = "Did not find selected exercise set item!";

class ExerciseSetsTest : public tv::test::CatalogTest {
 protected:
  void SetUp() override {
    CatalogTest::SetUp();
    OpenExer();
  }
  CNoxDatabase& db() { return exer_.Database; }

  // Returns the id that the insert wrote into the record, which the tests then use to attach
  // items.
  WORD AddSet(const char* name) {
    ExerciseSuitRec set{};
    std::snprintf(set.SuitName, sizeof set.SuitName, "%s", name);
    EXPECT_TRUE(exer_.InsertExerciseSuit(set)) << errorText_;
    return set.SuitID;
  }
  // The group is always 1, and the record carries no id for the item itself: that is given on
  // insert.
  static ExerciseSuitItemRec Item(WORD set, const char* name, float minutes = 30, float calories = 2.5f,
                                  WORD sub = 11) {
    ExerciseSuitItemRec item{};
    item.SuitID = set;
    item.ExerciseGroupID = 1;
    item.ExerciseSubGroupID = sub;
    std::snprintf(item.ExerciseName, sizeof item.ExerciseName, "%s", name);
    item.TimeSpent = minutes;
    item.CaloriesBurnt = calories;
    return item;
  }
  // The last column is the item's own id, so the order of inserting stays visible however the rows
  // are sorted.
  std::vector<std::string> Items() {
    return Rows(db(), "ExerciseSuitItem", {"SuitID", "ExerciseName", "TimeSpent", "CaloriesBurnt", "ID"});
  }
};

TEST_F(ExerciseSetsTest, SetsAndItemsTakeIdsFrom8001AndKeepTheirNames) {
  const WORD morning = AddSet("Jo's \\ morning");
  const WORD evening = AddSet("evening");
  EXPECT_EQ(morning, 8001);
  EXPECT_EQ(evening, 8002);
  CNoxRecordset rs;
  ASSERT_TRUE(exer_.SelectExerciseSuitByName(rs, "Jo's \\ morning")) << errorText_;
  ExerciseSuitRec read{};
  ASSERT_TRUE(exer_.RsToVar(rs, read));
  EXPECT_EQ(read.SuitID, morning);
  EXPECT_STREQ(read.SuitName, "Jo's \\ morning");
  ASSERT_TRUE(exer_.SelectExerciseSuitByName(rs, "JO'S \\ MORNING"));
  EXPECT_EQ(rs.GetRecordCount(), 0) << "set names are kept as typed";

  // The evening item goes in first and so gets item id 8001, although its set is 8002: items and
  // sets are numbered separately.
  ASSERT_TRUE(exer_.InsertExerciseSuitItem(Item(evening, "Rowing"))) << errorText_;
  ASSERT_TRUE(exer_.InsertExerciseSuitItem(Item(morning, "o'neil's run", 15, 1.25f))) << errorText_;
  EXPECT_EQ(Items(), (std::vector<std::string>{"8001|O'NEIL'S RUN|15.00|1.25|8002", "8002|ROWING|30.00|2.50|8001"}));

  // In capitals this equals an item already in the same set. The same name in another set is
  // allowed, as the delete test relies on.
  EXPECT_FALSE(exer_.InsertExerciseSuitItem(Item(morning, "O'Neil's Run")));
  ExpectReported("Error:Insert record in 'ExerciseSuitItem' failure! The details is: Function:", kDuplicate);
  // Set id 0 is refused before anything is stored, so two items remain.
  EXPECT_FALSE(exer_.InsertExerciseSuitItem(Item(0, "SWIM")));
  ExpectReported("Error:No Exercise Suit item error!", kDuplicate, true);
  EXPECT_EQ(Items().size(), 2u);

  ExerciseSuitRec renamed{0, "Dawn"};
  // The old record needs only its id; the empty name shows that the row isn't looked up by name.
  ExerciseSuitRec old{morning, ""};
  ASSERT_TRUE(exer_.UpdateExerciseSuitName(renamed, old)) << errorText_;
  ASSERT_TRUE(exer_.SelectExerciseSuit(rs, 0));
  ASSERT_TRUE(exer_.RsToVar(rs, read));
  // "Dawn" now sorts before "evening", so it is the first record read.
  EXPECT_STREQ(read.SuitName, "Dawn") << "ordered by name";
  EXPECT_EQ(Items().size(), 2u);
}

TEST_F(ExerciseSetsTest, ItemsAreFoundByEscapedNameAndReadInRecordOrder) {
  const WORD set = AddSet("Set");
  // Subgroup, minutes and calories all differ from the helper's defaults and from one another, so
  // a field read from the wrong column would show.
  ASSERT_TRUE(exer_.InsertExerciseSuitItem(Item(set, "Jack's \\ swim", 20, 3, 12))) << errorText_;
  ASSERT_TRUE(exer_.InsertExerciseSuitItem(Item(set, "A"))) << errorText_;
  CNoxRecordset rs;
  ASSERT_TRUE(exer_.SelectExerciseSuitItem(rs, static_cast<short>(set), "jack's \\ SWIM")) << errorText_;
  ASSERT_EQ(rs.GetRecordCount(), 1);
  ExerciseSuitItemRec read{};
  ASSERT_TRUE(exer_.RsToVar(rs, read));
  EXPECT_EQ(read.SuitID, set);
  EXPECT_EQ(read.ExerciseGroupID, 1);
  EXPECT_EQ(read.ExerciseSubGroupID, 12);
  EXPECT_STREQ(read.ExerciseName, "JACK'S \\ SWIM");
  EXPECT_FLOAT_EQ(read.TimeSpent, 20);
  EXPECT_FLOAT_EQ(read.CaloriesBurnt, 3);
  // Without a name the select takes the whole set in name order, so "A" comes before the item
  // inserted ahead of it.
  ASSERT_TRUE(exer_.SelectExerciseSuitItem(rs, static_cast<short>(set)));
  ASSERT_TRUE(exer_.RsToVar(rs, read));
  EXPECT_STREQ(read.ExerciseName, "A");

  ASSERT_TRUE(exer_.SelectExerciseSuitItem(rs, static_cast<short>(set), "NONE"));
  EXPECT_FALSE(exer_.RsToVar(rs, read));
  ExpectReported("Error:No Item!", "Did not find any exercise set item!", true);
  // No set has this id, yet the select succeeds; only reading the record fails.
  ASSERT_TRUE(exer_.SelectExerciseSuit(rs, 9999));
  ExerciseSuitRec none{};
  EXPECT_FALSE(exer_.RsToVar(rs, none));
  EXPECT_STREQ(errorText_, "Did not find any exercise set!");
  // An item select with a bad name also leaves the user a sentence, while the select of a set by
  // name further down stays quiet.
  EXPECT_FALSE(exer_.SelectExerciseSuitItem(rs, static_cast<short>(set), Quotes(21).c_str()));
  ExpectReported(kQuoteFailureText, "Name too long or too many quotes in name!", true);

  MarkLog();
  EXPECT_FALSE(exer_.SelectExerciseSuitByName(rs, Quotes(21).c_str()));
  ExpectQuiet(kQuoteFailureText);
}

TEST_F(ExerciseSetsTest, DeletesTakeAnItemASetsItemsOrEverything) {
  const WORD a = AddSet("A");
  const WORD b = AddSet("B");
  // Both sets get the same two names, so a delete that ignored the set id would take rows from the
  // other set as well.
  for (WORD set : {a, b}) {
    ASSERT_TRUE(exer_.InsertExerciseSuitItem(Item(set, "Jo's \\ row"))) << errorText_;
    ASSERT_TRUE(exer_.InsertExerciseSuitItem(Item(set, "SWIM"))) << errorText_;
  }
  ASSERT_TRUE(exer_.DeleteExerciseSuitItem(static_cast<short>(a), "jo's \\ row")) << errorText_;
  EXPECT_EQ(Rows(db(), "ExerciseSuitItem", {"SuitID", "ExerciseName"}),
            (std::vector<std::string>{"8001|SWIM", "8002|JO'S \\ ROW", "8002|SWIM"}));
  // Without a name all items of that set go, but the set itself stays and is used again below.
  ASSERT_TRUE(exer_.DeleteExerciseSuitItem(static_cast<short>(b))) << errorText_;
  EXPECT_EQ(Rows(db(), "ExerciseSuitItem", {"SuitID", "ExerciseName"}), std::vector<std::string>{"8001|SWIM"});

  MarkLog();
  EXPECT_FALSE(exer_.DeleteExerciseSuitItem(static_cast<short>(a), Quotes(21).c_str()));
  ExpectQuiet(kQuoteFailureText);
  // Only the SWIM of set 8001 is left, and set id 0 removes it without naming its set.
  ASSERT_TRUE(exer_.DeleteExerciseSuitItem(0, "SWIM")) << errorText_;
  EXPECT_TRUE(Items().empty());

  ASSERT_TRUE(exer_.InsertExerciseSuitItem(Item(a, "SWIM"))) << errorText_;
  ASSERT_TRUE(exer_.InsertExerciseSuitItem(Item(b, "SWIM"))) << errorText_;
  // Takes the set's items along and leaves those of the other set.
  ASSERT_TRUE(exer_.DeleteExerciseSuit(static_cast<short>(a))) << errorText_;
  EXPECT_EQ(Rows(db(), "ExerciseSuit", {"SuitName"}), std::vector<std::string>{"B"});
  EXPECT_EQ(Rows(db(), "ExerciseSuitItem", {"SuitID"}), std::vector<std::string>{"8002"});
  // Id 0 deletes all sets and all items.
  ASSERT_TRUE(exer_.DeleteExerciseSuit(0)) << errorText_;
  EXPECT_TRUE(Rows(db(), "ExerciseSuit", {"SuitName"}).empty());
  EXPECT_TRUE(Items().empty());
}

TEST_F(ExerciseSetsTest, TotalsAddMinutesAndCalories) {
  const WORD set = AddSet("Set");
  const WORD empty = AddSet("Empty");
  ASSERT_TRUE(exer_.InsertExerciseSuitItem(Item(set, "ROW", 30, 2.5f))) << errorText_;
  ASSERT_TRUE(exer_.InsertExerciseSuitItem(Item(set, "SWIM", 15, 1.25f))) << errorText_;
  // This item has set id 8003, which belongs to no set. The insert accepts it, and it must not
  // count in either total.
  ASSERT_TRUE(exer_.InsertExerciseSuitItem(Item(empty + 1, "OTHER", 100, 100))) << errorText_;
  // Starts with old values, so the checks below show that the call clears the id and the name as
  // well as setting the sums.
  ExerciseSuitItemRec totals = Item(5, "STALE");
  ASSERT_TRUE(exer_.GetExerciseSuitTotals(totals, static_cast<short>(set))) << errorText_;
  // 30 + 15 minutes, and 2.5 + 1.25 calories.
  EXPECT_FLOAT_EQ(totals.TimeSpent, 45);
  EXPECT_FLOAT_EQ(totals.CaloriesBurnt, 3.75f);
  EXPECT_EQ(totals.SuitID, 0);
  EXPECT_STREQ(totals.ExerciseName, "");
  // A set without items is no failure: its totals are zero.
  ASSERT_TRUE(exer_.GetExerciseSuitTotals(totals, static_cast<short>(empty)));
  EXPECT_FLOAT_EQ(totals.TimeSpent, 0);
  // Here id 0 doesn't mean all sets, unlike in the selects and deletes, but is refused.
  EXPECT_FALSE(exer_.GetExerciseSuitTotals(totals, 0));
  ExpectReported("The current ExerciseSuit id is invalid", kNoSetItem, true);
}

TEST(ExerciseSetItemCaloriesTest, ScalesTheCataloguesRateToTheMinutesAndRefusesNoTimeUnit) {
  ExerciseRec exercise{};
  exercise.TimeUnit = 30;
  exercise.Calories = 4.0f;
  float perKg = -1;
  ASSERT_TRUE(ExerciseSetItemCalories(exercise, 45, perKg));
  // 4 calories per kg in 30 minutes make 4 * 45 / 30 = 6 in 45 minutes.
  EXPECT_FLOAT_EQ(perKg, 6.0f);
  // The rate is divided by the time unit, so zero has to be refused before the result is written.
  exercise.TimeUnit = 0;
  EXPECT_FALSE(ExerciseSetItemCalories(exercise, 45, perKg));
  EXPECT_FLOAT_EQ(perKg, 6.0f) << "left untouched";
}

// A day's row of an exercise and the same exercise logged from a set (the set item's calories per
// kg times the day's weight) burn the same calories, within the float step their order of working
// leaves.
TEST(ExerciseRowCaloriesTest, ARowBurnsTheDaysWeightTimesTheSetItemsCaloriesAndRefusesNoTimeUnit) {
  for (const tv::test::ExerciseCalorieCase& c : tv::test::kExerciseCalorieCases) {
    // Names the case in a failure message, since all cases share the same checks.
    SCOPED_TRACE(c.name);
    const ExerciseRec exercise = tv::test::CaseExercise(c);
    const float kg = tv::test::CaseWeightKg(c);
    const double minutes = std::strtod(c.minutes, nullptr);
    float perKg = 0;
    float row = 0;
    ASSERT_TRUE(ExerciseSetItemCalories(exercise, minutes, perKg));
    ASSERT_TRUE(ExerciseRowCalories(exercise, static_cast<float>(minutes), kg, row));
    // ROW ONE gives 0.5 * 40 / 15 = 1.3333 per kg, times 72.5 kg about 96.667. The comparison
    // allows the last few float steps, as the two ways round differently.
    EXPECT_FLOAT_EQ(row, kg * perKg);
    // Worked in double as an independent result, so an error shared by both functions would still
    // show. The tolerance is one part in a million, about 0.0001 for ROW ONE.
    const double exact = double{kg} * c.calories * minutes / c.timeUnit;
    EXPECT_NEAR(row, exact, exact * 1e-6);
  }
  // The time unit stays zero, so the call has to fail whatever the rate is.
  ExerciseRec none{};
  none.Calories = 4.0f;
  float row = -1;
  EXPECT_FALSE(ExerciseRowCalories(none, 45, 70, row));
  EXPECT_FLOAT_EQ(row, -1) << "left untouched";
}

TEST_F(ExerciseSetsTest, OperationsOnAClosedCatalogueFailWithTheirSentences) {
  // Added while the catalogue is open, because the totals call refuses id 0 before it gets to the
  // database.
  const WORD set = AddSet("A");
  exer_.CloseDatabase();
  CNoxRecordset rs;
  EXPECT_FALSE(exer_.SelectExerciseSuit(rs, 0));
  ExpectReported("Error:Select record in 'ExerciseSuit' failure! The details is: ",
                 "Did not find selected exercise set!");
  EXPECT_FALSE(exer_.SelectExerciseSuitItem(rs, 0));
  ExpectReported("Error:Select record in 'ExerSuitItem' failure! The details is: ", kNoSetItem);
  ExerciseSuitItemRec totals{};
  EXPECT_FALSE(exer_.GetExerciseSuitTotals(totals, static_cast<short>(set)));
  // The detailed text names the table ExerciseSuitItem here, but ExerSuitItem for the select and
  // the delete of items; the checks depend on each spelling.
  ExpectReported("Error:Select record in 'ExerciseSuitItem' failure! The details is: ", kNoSetItem);
  ExerciseSuitRec rec{set, "B"};
  // One record serves as both the new name and the row to rename.
  EXPECT_FALSE(exer_.UpdateExerciseSuitName(rec, rec));
  ExpectReported("Error:Update record in 'ExerciseSuit' failure! The details is: ", kDuplicate);
  EXPECT_FALSE(exer_.DeleteExerciseSuit(0));
  ExpectReported("Error:Delete record in 'ExerciseSuit' failure! The details is: ", "Delete exercise set failure!");
  EXPECT_FALSE(exer_.DeleteExerciseSuitItem(0));
  ExpectReported("Error:Delete record in 'ExerSuitItem' failure! The details is: ",
                 "Delete exercise set item failure!");
}

}  // namespace

// The food catalogue: new ids, names in capitals with quotes and backslashes, selects, food
// inserts, updates and renames, cascaded deletes, conversion to the user's units and the texts
// of each failure.
#include "desktop/data/FoodDB.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/desktop/data/CatalogTestFixture.h"

namespace {

// Drives the group, subgroup and food operations of food_ and then reads the tables directly, so a
// wrong write cannot hide behind an equally wrong read. Run plants rows with chosen ids, while the
// static builders make zeroed records to hand to the operations. A refused operation returns false
// and often leaves a sentence for the user in errorText_, which the fixture checks along with the
// technical text. An id of 0 changes meaning with the operation: no id was available, a missing
// argument on an insert, or a wildcard on a select or delete.
constexpr char kDuplicate[] = "Duplicated or invalid name, please use another name!";
constexpr char kTooManyQuotes[] = "Name too long or too many quotes in name!";

class FoodDBTest : public tv::test::CatalogTest {
 protected:
  // gtest calls this before each test body. The override replaces the base version, which
  // therefore has to be called by hand, and food_ is open by the time a test starts.
  void SetUp() override {
    CatalogTest::SetUp();
    OpenFood();
  }
  // Rows and Run work on the database object inside food_ itself, so they look at the very
  // catalogue the operations write to.
  CNoxDatabase& db() { return food_.Database; }
  // Statements go past the food operations: ids are taken as written and names are not turned into
  // capitals, so callers write the capitals themselves.
  void Run(const std::string& statement) { Exec(db(), statement); }

  // The record starts zeroed, so FoodGroupID is 0 until InsertFoodGroup writes the new id into it.
  // snprintf cuts a long name to the field and keeps the terminator.
  static FoodGroupRec Group(const char* name) {
    FoodGroupRec rec{};
    std::snprintf(rec.FoodGroupName, sizeof rec.FoodGroupName, "%s", name);
    return rec;
  }
  // FoodSubGroupID stays 0 for InsertFoodSubGroup to fill in, but the group must be given: the
  // insert refuses a group of 0.
  static FoodSubGroupRec Sub(WORD group, const char* name) {
    FoodSubGroupRec rec{};
    rec.FoodGroupID = group;
    std::snprintf(rec.FoodSubGroupName, sizeof rec.FoodSubGroupName, "%s", name);
    return rec;
  }
  // A food gets no generated id. Group, subgroup and name together identify it, so the caller
  // supplies all three. With the default amounts its row in Foods() ends in 1.50|100|95.25.
  static FoodRec Food(WORD group, WORD sub, const char* name, float calories = 95.25f) {
    FoodRec rec{};
    rec.FoodGroupID = group;
    rec.FoodSubGroupID = sub;
    std::snprintf(rec.FoodName, sizeof rec.FoodName, "%s", name);
    rec.Size = 1.5f;
    rec.Units = 100;
    rec.Calories = calories;
    rec.Fat = 0.31f;
    rec.SaturatedFat = 0.05f;
    rec.Protein = 0.47f;
    rec.Carbohydrates = 25.13f;
    rec.Fiber = 4.4f;
    rec.Sugar = 18.91f;
    rec.Cholesterol = 0;
    rec.Sodium = 1.8f;
    return rec;
  }
  // A null filter lists the whole table. Amounts are printed with two decimals, so 120 reads
  // 120.00. Rows come out by group, subgroup and name, not in order of insertion, and the expected
  // lists rely on that.
  std::vector<std::string> Foods(const char* where = nullptr) {
    return Rows(db(), "Food", {"FoodGroupID", "FoodSubGroupID", "FoodName", "Size", "Units", "Calories"}, where);
  }
  // Two groups with two subgroups each and a food in every subgroup.
  void Seed() {
    // Group 1, FRUITS, is already in the starting catalogue, so only group 2 has to be added.
    Run("INSERT INTO FoodGroup VALUES(2,'VEGETABLES')");
    for (const char* row : {"1,11,'APPLES'", "1,12,'PEARS'", "2,21,'ROOTS'", "2,22,'LEAVES'"}) {
      Run(std::string("INSERT INTO FoodSubGroup VALUES(") + row + ")");
    }
    for (const char* row : {"1,11,'APPLE'", "1,12,'PEAR'", "2,21,'CARROT'", "2,22,'KALE'"}) {
      Run(std::string("INSERT INTO Food VALUES(") + row + ",1,100,50,0,0,0,0,0,0,0,0)");
    }
  }
};

// The next id is one past the largest id inside the range, and gaps are not filled: with 8001 and
// 9000 stored the next is 9001, not 8002.
TEST_F(FoodDBTest, NewGroupIdsStartAt8001AndFollowTheLargestInTheRange) {
  // Planted before the first insert, because a plain maximum over the table would then give 16001
  // instead of 8001.
  Run("INSERT INTO FoodGroup VALUES(16000,'OUTSIDE ABOVE')");
  FoodGroupRec first = Group("Dairy");
  ASSERT_TRUE(food_.InsertFoodGroup(first)) << errorText_;
  EXPECT_EQ(first.FoodGroupID, 8001) << "ids outside 8001..15999 never count";
  Run("INSERT INTO FoodGroup VALUES(9000,'SEEDED')");
  FoodGroupRec next = Group("Grains");
  ASSERT_TRUE(food_.InsertFoodGroup(next)) << errorText_;
  EXPECT_EQ(next.FoodGroupID, 9001);
  EXPECT_EQ(Rows(db(), "FoodGroup", {"FoodGroupID", "FoodGroupName"}, "FoodGroupID > 8000 and FoodGroupID < 16000"),
            (std::vector<std::string>{"8001|DAIRY", "9000|SEEDED", "9001|GRAINS"}));

  // Once 15999 is taken nothing is left, and the error text keeps what it held.
  Run("INSERT INTO FoodGroup VALUES(15999,'LAST')");
  // 0 is the answer for "no id left", which is why no stored record may use it as its id.
  EXPECT_EQ(food_.GetNextID(FoodGroupKind), 0);
  // A known text is set beforehand so that an insert writing nothing can be told from one that
  // writes. After this failure a caller finds whatever errorText_ held before.
  std::strcpy(errorText_, "earlier");
  FoodGroupRec full = Group("Nuts");
  EXPECT_FALSE(food_.InsertFoodGroup(full));
  EXPECT_STREQ(errorText_, "earlier");
  // Kinds 0 and 5 belong to no table and give the same 0 as a full range, so the result alone does
  // not tell the two cases apart.
  EXPECT_EQ(food_.GetNextID(0), 0);
  EXPECT_EQ(food_.GetNextID(5), 0);
}

// The search for the largest subgroup id covers the whole table: group 1 takes 8001, and group 2
// goes on with 8002 instead of starting again at 8001.
TEST_F(FoodDBTest, SubgroupIdsAreCountedAcrossGroups) {
  Run("INSERT INTO FoodGroup VALUES(2,'VEGETABLES')");
  FoodSubGroupRec a = Sub(1, "Apples");
  FoodSubGroupRec b = Sub(2, "Roots");
  ASSERT_TRUE(food_.InsertFoodSubGroup(a)) << errorText_;
  ASSERT_TRUE(food_.InsertFoodSubGroup(b)) << errorText_;
  EXPECT_EQ(a.FoodSubGroupID, 8001);
  EXPECT_EQ(b.FoodSubGroupID, 8002);
  EXPECT_EQ(Rows(db(), "FoodSubGroup", {"FoodGroupID", "FoodSubGroupID", "FoodSubGroupName"}),
            (std::vector<std::string>{"1|8001|APPLES", "2|8002|ROOTS"}));
  // Each kind counts in its own table, so the two subgroup ids just taken do not move the meal or
  // meal item ids.
  EXPECT_EQ(food_.GetNextID(MealKind), 8001);
  EXPECT_EQ(food_.GetNextID(MealItemKind), 8001);

  // The group is checked before an id is taken, so the refused record still has 0. Compare the
  // insert refused for its quotes, which leaves an id behind.
  FoodSubGroupRec orphan = Sub(0, "Nowhere");
  EXPECT_FALSE(food_.InsertFoodSubGroup(orphan));
  EXPECT_EQ(orphan.FoodSubGroupID, 0);
  ExpectReported("Error:Not Select the FoodGroup Item!", kDuplicate, true);
}

TEST_F(FoodDBTest, NamesAreStoredInCapitalsWithQuotesAndBackslashesIntact) {
  FoodGroupRec group = Group("Granny's \\ fruit");
  ASSERT_TRUE(food_.InsertFoodGroup(group)) << errorText_;
  FoodSubGroupRec sub = Sub(group.FoodGroupID, "o'brien's");
  ASSERT_TRUE(food_.InsertFoodSubGroup(sub)) << errorText_;
  ASSERT_TRUE(food_.InsertFood(Food(group.FoodGroupID, sub.FoodSubGroupID, "Granny's apple"))) << errorText_;

  CNoxRecordset rs;
  // The selects take short while the records hold WORD. The cast loses nothing for generated ids,
  // which end at 15999, well below 32767.
  ASSERT_TRUE(food_.SelectFoodGroup(rs, static_cast<short>(group.FoodGroupID)));
  FoodGroupRec readGroup{};
  ASSERT_TRUE(food_.RsToVar(rs, readGroup));
  EXPECT_STREQ(readGroup.FoodGroupName, "GRANNY'S \\ FRUIT");
  // Subgroup and food lookups turn the wanted name into capitals as the inserts do, so a name
  // typed in mixed case still finds its row.
  ASSERT_TRUE(food_.SelectFoodSubGroupByName(rs, static_cast<short>(group.FoodGroupID), "O'Brien's"));
  FoodSubGroupRec readSub{};
  ASSERT_TRUE(food_.RsToVar(rs, readSub));
  EXPECT_EQ(readSub.FoodSubGroupID, sub.FoodSubGroupID);
  EXPECT_STREQ(readSub.FoodSubGroupName, "O'BRIEN'S");
  ASSERT_TRUE(food_.SelectFood(rs, static_cast<short>(group.FoodGroupID), static_cast<short>(sub.FoodSubGroupID),
                               "granny's APPLE"));
  FoodRec readFood{};
  ASSERT_TRUE(food_.RsToVar(rs, readFood));
  EXPECT_STREQ(readFood.FoodName, "GRANNY'S APPLE");
  EXPECT_FLOAT_EQ(readFood.Calories, 95.25f);
  EXPECT_FLOAT_EQ(readFood.Sodium, 1.8f);
  EXPECT_EQ(readFood.Units, 100);

  // The by-name group select takes the name as given: the stored capitals only.
  ASSERT_TRUE(food_.SelectFoodGroupByName(rs, "Granny's \\ fruit"));
  EXPECT_EQ(rs.GetRecordCount(), 0);
  ASSERT_TRUE(food_.SelectFoodGroupByName(rs, "GRANNY'S \\ FRUIT"));
  EXPECT_EQ(rs.GetRecordCount(), 1);

  // The first record supplies only the new name, and the second one picks the row. The id in
  // renamed is 0, yet row 8001 is the one renamed.
  FoodGroupRec renamed = Group("It's \\ \"new\"");
  ASSERT_TRUE(food_.UpdateFoodGroupName(renamed, group)) << errorText_;
  // The 0 given as group here must not reach the table: the renamed row is expected to remain in
  // group 8001.
  FoodSubGroupRec renamedSub = Sub(0, "b'");
  ASSERT_TRUE(food_.UpdateFoodSubGroupName(renamedSub, sub)) << errorText_;
  EXPECT_EQ(Rows(db(), "FoodGroup", {"FoodGroupName"}, "FoodGroupID = 8001"),
            std::vector<std::string>{"IT'S \\ \"NEW\""});
  EXPECT_EQ(Rows(db(), "FoodSubGroup", {"FoodGroupID", "FoodSubGroupName"}),
            std::vector<std::string>{"8001|B'"});
}

TEST_F(FoodDBTest, NamesWithTooManyQuotesAreRefusedWithTheirOperationsTexts) {
  // One quote over the limit of 20. The group name field holds 30 characters, so the record keeps
  // all 21 and the refusal comes from the quote conversion, not from cutting.
  const std::string tooMany = Quotes(21);
  // The insert keeps the id it took.
  FoodGroupRec group = Group(tooMany.c_str());
  // The id is taken before the name is converted. A nonzero id in the record is therefore no sign
  // of success; only the return value is.
  EXPECT_FALSE(food_.InsertFoodGroup(group));
  EXPECT_EQ(group.FoodGroupID, 8001);
  ExpectReported("Change Quotes to Special failure!", kTooManyQuotes, true);
  FoodGroupRec old = Group("FRUITS");
  old.FoodGroupID = 1;
  EXPECT_FALSE(food_.UpdateFoodGroupName(group, old));
  // This text differs from the insert's only by its "Error: " prefix, so the two operations cannot
  // share one string without changing what is reported.
  ExpectReported("Error: Change Quotes to Special failure!", kTooManyQuotes, true);
  EXPECT_FALSE(food_.InsertFood(Food(1, 1, tooMany.c_str())));
  ExpectReported(kQuoteFailureText, kTooManyQuotes, true);
  EXPECT_EQ(Rows(db(), "FoodGroup", {"FoodGroupName"}), std::vector<std::string>{"FRUITS"});

  // Selecting and deleting foods by such a name leave the technical text alone, unlogged.
  MarkLog();
  CNoxRecordset rs;
  EXPECT_FALSE(food_.SelectFood(rs, 1, 1, tooMany.c_str()));
  ExpectQuiet(kQuoteFailureText);
  // SelectFood has just left the same text here. Without clearing it, the next check would pass
  // even if DeleteFood wrote nothing.
  errorText_[0] = '\0';
  EXPECT_FALSE(food_.DeleteFood(1, 1, tooMany.c_str()));
  ExpectQuiet(kQuoteFailureText);
  // Twenty quotes pass.
  EXPECT_TRUE(food_.InsertFood(Food(1, 1, Quotes(20).c_str()))) << errorText_;
  EXPECT_EQ(Foods(), std::vector<std::string>{"1|1|" + Quotes(20) + "|1.50|100|95.25"});
}

TEST_F(FoodDBTest, SelectsPickByIdsAndOrderByName) {
  Seed();
  struct Case {
    short group, sub;
    const char* name;
    std::vector<std::string> foods;
  };
  // The filters combine, so "carrot" in subgroup 22 matches nothing, and that still counts as a
  // successful select. In the first case PEAR comes before CARROT: the list is not alphabetical
  // across groups.
  const Case cases[] = {
      {0, 22, "KALE", {"APPLE", "PEAR", "CARROT", "KALE"}},  // every food; subgroup and name ignored
      {2, 0, "KALE", {"CARROT", "KALE"}},                    // the group's; the name ignored
      {2, 22, nullptr, {"KALE"}},
      {2, 21, "carrot", {"CARROT"}},
      {2, 22, "carrot", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.group) + "/" + std::to_string(c.sub));
    CNoxRecordset rs;
    ASSERT_TRUE(food_.SelectFood(rs, c.group, c.sub, c.name)) << errorText_;
    std::vector<std::string> names;
    // A select stands on its first record and RsToVar reads the current one without moving on, so
    // Move comes before each read except the first. With no records the loop is skipped, since
    // RsToVar would fail.
    for (std::uint16_t i = 0; i < rs.GetRecordCount(); ++i) {
      if (i > 0) {
        ASSERT_EQ(rs.Move(1), NOX_OK);
      }
      FoodRec rec{};
      ASSERT_TRUE(food_.RsToVar(rs, rec));
      names.push_back(rec.FoodName);
    }
    EXPECT_EQ(names, c.foods);
  }

  CNoxRecordset rs;
  ASSERT_TRUE(food_.SelectFoodGroup(rs, 0));
  FoodGroupRec first{};
  ASSERT_TRUE(food_.RsToVar(rs, first));
  EXPECT_STREQ(first.FoodGroupName, "FRUITS") << "ordered by name";
  // Subgroup 0 stands for all subgroups of the group, here 11 and 12.
  ASSERT_TRUE(food_.SelectFoodSubGroup(rs, 1, 0));
  EXPECT_EQ(rs.GetRecordCount(), 2);
  ASSERT_TRUE(food_.SelectFoodSubGroup(rs, 1, 12));
  FoodSubGroupRec pears{};
  ASSERT_TRUE(food_.RsToVar(rs, pears));
  EXPECT_STREQ(pears.FoodSubGroupName, "PEARS");
  // Leaving out the name lifts the name filter, so both subgroups of group 2 are counted.
  ASSERT_TRUE(food_.SelectFoodSubGroupByName(rs, 2));
  EXPECT_EQ(rs.GetRecordCount(), 2);

  // A food read from a result set without a FoodName column fails.
  ASSERT_TRUE(food_.SelectFoodGroup(rs, 1));
  FoodRec notAFood{};
  EXPECT_FALSE(food_.RsToVar(rs, notAFood));
}

TEST_F(FoodDBTest, EmptySelectsSucceedAndTheirReadersSayWhatIsMissing) {
  // The catalogue starts with FRUITS, so that table has to be emptied first; a null condition
  // matches every row. Subgroups and foods start out empty and need no such step.
  ASSERT_EQ(CNoxTable(db().GetHandle()).DeleteWhere("FoodGroup", nullptr), NOX_OK);
  CNoxRecordset rs;
  // No match is not a failure of the select. The missing row shows up only when RsToVar tries to
  // read it, so callers must check the record count or the reader's result.
  ASSERT_TRUE(food_.SelectFoodGroup(rs, 0)) << errorText_;
  FoodGroupRec group{};
  EXPECT_FALSE(food_.RsToVar(rs, group));
  ExpectReported("Error:No Item!", "Did not find any food group!", true);
  ASSERT_TRUE(food_.SelectFoodSubGroup(rs, 1, 0)) << errorText_;
  FoodSubGroupRec sub{};
  EXPECT_FALSE(food_.RsToVar(rs, sub));
  EXPECT_STREQ(errorText_, "Did not find any food subgroup!");
  ASSERT_TRUE(food_.SelectFood(rs, 1, 1)) << errorText_;
  FoodRec food{};
  EXPECT_FALSE(food_.RsToVar(rs, food));
  EXPECT_STREQ(errorText_, "Did not find any food item!");
}

TEST_F(FoodDBTest, FoodInsertNeedsGroupSubgroupAndNameAndRefusesDuplicates) {
  struct Case {
    WORD group, sub;
    const char* name;
    const char* technical;
    const char* sentence;
  };
  // Each row breaks one requirement. A missing group and a missing subgroup give the user the same
  // sentence, so only the technical text tells them apart.
  const Case cases[] = {
      {0, 11, "APPLE", "Error:No foodGroup item error!", kDuplicate},
      {1, 0, "APPLE", "Error:No foodSubGroup item error!", kDuplicate},
      {1, 11, "", "Error:Food name cannot be null!", "Name is empty, please change it!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.technical);
    EXPECT_FALSE(food_.InsertFood(Food(c.group, c.sub, c.name)));
    ExpectReported(c.technical, c.sentence, true);
  }
  ASSERT_TRUE(food_.InsertFood(Food(1, 11, "Apple"))) << errorText_;
  // "Apple" was stored as APPLE, so this is the same key despite the different spelling and
  // amounts. The 95.25 in the final list shows that the refused insert did not overwrite the first
  // food.
  EXPECT_FALSE(food_.InsertFood(Food(1, 11, "APPLE", 10)));
  ExpectReported("Error:Insert record in 'Food' failure! The details is: Function:", kDuplicate);
  EXPECT_EQ(Foods(), std::vector<std::string>{"1|11|APPLE|1.50|100|95.25"});
}

TEST_F(FoodDBTest, UpdateWithTheSameNameChangesAmountsOnlyAndANewNameReplacesTheFood) {
  ASSERT_TRUE(food_.InsertFood(Food(1, 11, "APPLE"))) << errorText_;
  ASSERT_TRUE(food_.InsertFood(Food(1, 11, "PEAR"))) << errorText_;

  // Names are compared without regard to case, so "Apple" counts as unchanged. The update then
  // takes the amounts, 4 and 120, and ignores the new group 2 and subgroup 22.
  FoodRec changed = Food(2, 22, "Apple", 120);
  changed.Units = 4;
  ASSERT_TRUE(food_.UpdateFood(changed, Food(1, 11, "APPLE"))) << errorText_;
  EXPECT_EQ(Foods("FoodName = 'APPLE'"), std::vector<std::string>{"1|11|APPLE|1.50|4|120.00"})
      << "the stored name and ids stay";

  // A different name changes the key, so the old row goes and a new one appears with all of the
  // new record's values.
  ASSERT_TRUE(food_.UpdateFood(Food(1, 11, "Green apple", 80), Food(1, 11, "APPLE"))) << errorText_;
  EXPECT_EQ(Foods(), (std::vector<std::string>{"1|11|GREEN APPLE|1.50|100|80.00", "1|11|PEAR|1.50|100|95.25"}));

  // A name already in the subgroup is refused; the old food stays as it was.
  EXPECT_FALSE(food_.UpdateFood(Food(1, 11, "pear", 1), Food(1, 11, "GREEN APPLE")));
  ExpectReported("Error:Update record in 'Food' failure! The details is: Function:", kDuplicate);
  EXPECT_EQ(Foods(), (std::vector<std::string>{"1|11|GREEN APPLE|1.50|100|80.00", "1|11|PEAR|1.50|100|95.25"}));
}

TEST_F(FoodDBTest, RenamingAFoodWhoseOldIdsAreZeroDeletesNoOtherFood) {
  ASSERT_TRUE(food_.InsertFood(Food(1, 11, "APPLE"))) << errorText_;
  ASSERT_TRUE(food_.InsertFood(Food(1, 12, "PEAR"))) << errorText_;
  // Zero ids act as wildcards in deletes, so clearing away the old food with 0/0 could take far
  // more than one row. Here the update only adds QUINCE, and APPLE and PEAR both stay.
  ASSERT_TRUE(food_.UpdateFood(Food(1, 11, "QUINCE"), Food(0, 0, "APPLE"))) << errorText_;
  EXPECT_EQ(Foods(), (std::vector<std::string>{"1|11|APPLE|1.50|100|95.25", "1|11|QUINCE|1.50|100|95.25",
                                               "1|12|PEAR|1.50|100|95.25"}));
}

TEST_F(FoodDBTest, DeletesCascadeFromGroupsAndSubgroupsToFoods) {
  Seed();
  // Takes subgroup 12 and its one food, PEAR. Subgroup 11 of the same group keeps APPLE, so the
  // subgroup id must be part of the condition on foods.
  ASSERT_TRUE(food_.DeleteFoodSubGroup(1, 12)) << errorText_;
  EXPECT_EQ(Rows(db(), "FoodSubGroup", {"FoodSubGroupName"}),
            (std::vector<std::string>{"APPLES", "ROOTS", "LEAVES"}));
  EXPECT_EQ(Rows(db(), "Food", {"FoodName"}), (std::vector<std::string>{"APPLE", "CARROT", "KALE"}));

  ASSERT_TRUE(food_.DeleteFoodGroup(2)) << errorText_;
  EXPECT_EQ(Rows(db(), "FoodGroup", {"FoodGroupName"}), std::vector<std::string>{"FRUITS"});
  EXPECT_EQ(Rows(db(), "FoodSubGroup", {"FoodSubGroupName"}), std::vector<std::string>{"APPLES"});
  EXPECT_EQ(Rows(db(), "Food", {"FoodName"}), std::vector<std::string>{"APPLE"});

  // A group of 0 empties all three tables. A caller holding a record whose id was never filled in
  // must not pass it on here.
  ASSERT_TRUE(food_.DeleteFoodGroup(0)) << errorText_;
  for (const char* table : {"FoodGroup", "FoodSubGroup", "Food"}) {
    EXPECT_TRUE(Rows(db(), table, {"FoodGroupID"}).empty()) << table;
  }
}

TEST_F(FoodDBTest, FoodDeletesPickByIdsAndName) {
  Seed();
  // BEET shares subgroup 21 with CARROT, so the first delete can succeed only by honouring the
  // name as well as the ids.
  Run("INSERT INTO Food VALUES(2,21,'BEET',1,100,50,0,0,0,0,0,0,0,0)");
  ASSERT_TRUE(food_.DeleteFood(2, 21, "Beet")) << errorText_;
  EXPECT_EQ(Rows(db(), "Food", {"FoodName"}), (std::vector<std::string>{"APPLE", "PEAR", "CARROT", "KALE"}));
  // The name is ignored once the subgroup is 0: PEAR goes along with APPLE.
  ASSERT_TRUE(food_.DeleteFood(1, 0, "APPLE")) << errorText_;
  EXPECT_EQ(Rows(db(), "Food", {"FoodName"}), (std::vector<std::string>{"CARROT", "KALE"}))
      << "subgroup 0 takes every food of the group";
  ASSERT_TRUE(food_.DeleteFood(2, 22)) << errorText_;
  EXPECT_EQ(Rows(db(), "Food", {"FoodName"}), std::vector<std::string>{"CARROT"});
}

TEST_F(FoodDBTest, OperationsOnAClosedCatalogueFailWithTheirSentences) {
  food_.CloseDatabase();
  CNoxRecordset rs;
  EXPECT_FALSE(food_.SelectFoodGroup(rs, 0));
  ExpectReported("Error:Select record in 'FoodGroup' failure! The details is: ", "Did not find selected food group!");
  EXPECT_FALSE(food_.SelectFoodSubGroup(rs, 1, 0));
  ExpectReported("Error:Select record in 'FoodSubGroup' failure! The details is: ",
                 "Did not find selected food subgroup!");
  EXPECT_FALSE(food_.SelectFood(rs, 1, 1, "APPLE"));
  ExpectReported("Error:Select record in 'Food' failure! The details is: ", "Did not find selected food item!");
  // The sentence belongs to the operation, not to the cause: a closed catalogue also reads as a
  // duplicated name. The real reason is in the technical text.
  EXPECT_FALSE(food_.InsertFood(Food(1, 11, "APPLE")));
  ExpectReported("Error:Insert record in 'Food' failure! The details is: ", kDuplicate);
  EXPECT_FALSE(food_.UpdateFood(Food(1, 11, "APPLE"), Food(1, 11, "APPLE")));
  ExpectReported("Error:Update record in 'Food' failure! The details is: ", kDuplicate);
  EXPECT_FALSE(food_.DeleteFoodGroup(1));
  ExpectReported("Error:Delete record in 'FoodGroup' failure! The details is: ", "Delete food group failure!");
  EXPECT_FALSE(food_.DeleteFoodSubGroup(1, 1));
  ExpectReported("Error:Delete record in 'FoodSubGroup' failure! The details is: ", "Delete food subgroup failure!");
  EXPECT_FALSE(food_.DeleteFood(1, 1));
  ExpectReported("Error:Delete record in 'Food' failure! The details is: ", "Delete food item failure!");
  FoodGroupRec group = Group("NUTS");
  EXPECT_FALSE(food_.InsertFoodGroup(group));
  // The insert fails while looking for an id, before anything is written, so the record still has
  // 0.
  EXPECT_EQ(group.FoodGroupID, 0);
  // rfind with position 0 can match only at the start, which makes this a prefix check. The
  // technical text itself stays in errorText_ here.
  EXPECT_EQ(std::string(errorText_).rfind("Error:Select record in 'SystemConfig' failure! The details is: ", 0), 0u)
      << "no sentence follows: " << errorText_;
}

TEST_F(FoodDBTest, CascadeStepsReportWhichTableRefused) {
  Seed();
  // Without its subgroup table the group's delete stops after the groups.
  ASSERT_EQ(NoxDropTable(db().GetHandle(), "FoodSubGroup"), NOX_OK);
  EXPECT_FALSE(food_.DeleteFoodGroup(2));
  ExpectReported("Error:Delete record in 'FoodSubGroup' failure when we delete FoodGroup! The details is: ",
                 "Delete food subgroup failure!");
  // Nothing is rolled back: VEGETABLES is gone although the call returned false, while CARROT and
  // KALE still refer to it.
  EXPECT_EQ(Rows(db(), "FoodGroup", {"FoodGroupName"}), std::vector<std::string>{"FRUITS"});
  EXPECT_EQ(Rows(db(), "Food", {"FoodName"}).size(), 4u);
}

TEST_F(FoodDBTest, FoodsAreConvertedToTheUsersUnits) {
  struct Case {
    float size;
    WORD units;
    float calories;
    int metric;
    float expectSize;
    WORD expectUnits;
    float expectCalories;
  };
  // A pound is 16 oz, so 1000 calories per lb become 62.5 per oz. Two cups are 16 fl oz: 300 / 16
  // is 18.75 per fl oz, and the kept size of 2 makes 37.5. Per 100 g, 1000 / 453.59 * 100 gives
  // 220.46.
  const Case cases[] = {
      {1, 3, 1000, 1, 100, 4, 220.46f},  // lbs: per 100 g
      {1, 3, 1000, 0, 1, 2, 62.5f},      // lbs: per oz, the size kept
      {2, 50, 300, 1, 100, 58, 63},      // cups: per 100 ml
      {2, 50, 300, 0, 2, 51, 37.5f},     // cups: per fl oz
      {3, 100, 50, 1, 3, 100, 50},       // items stay
      {3, 101, 50, 0, 3, 101, 50},       // pinches stay
      {100, 4, 52, 1, 100, 4, 52},       // already per 100 g
      {0, 3, 1000, 1, 0, 4, 2.2046f},    // no size: amounts per g, never divided by 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.units) + (c.metric ? " metric" : " english"));
    FoodRec food = Food(1, 11, "X", c.calories);
    food.Size = c.size;
    food.Units = c.units;
    // Fat is a tenth of the calories before the conversion, so it must still be a tenth afterwards
    // if both are scaled by one factor.
    food.Fat = c.calories / 10;
    // The new unit is both returned and written into the record, and the two must agree.
    EXPECT_EQ(food_.ConvertFoodUnits(food, c.metric), c.expectUnits);
    EXPECT_EQ(food.Units, c.expectUnits);
    EXPECT_FLOAT_EQ(food.Size, c.expectSize);
    // The tolerance is relative, a thousandth of the expected value: about 0.22 for 220.46. The
    // one for fat is a tenth of that, since its value is too.
    EXPECT_NEAR(food.Calories, c.expectCalories, c.expectCalories * 0.001);
    EXPECT_NEAR(food.Fat, c.expectCalories / 10, c.expectCalories * 0.0001) << "every amount alike";
  }

  // The calculator is reached through a pointer that may be null. The conversion then returns the
  // record's own unit and changes no amount.
  food_.Calculator = nullptr;
  FoodRec food = Food(1, 11, "X");
  food.Units = 3;
  EXPECT_EQ(food_.ConvertFoodUnits(food, 1), 3) << "without a calculator the food stays";
  EXPECT_FLOAT_EQ(food.Calories, 95.25f);
}

TEST_F(FoodDBTest, NamesLongerThanTheRecordsFieldAreCutToIt) {
  // A catalogue written by another program may hold wider names than the records do.
  food_.CloseDatabase();
  // The column is 60 wide and the stored name has 50 characters, while the record's field takes 30
  // and a terminator.
  MakeCatalog("Wide.wde", {"CREATE TABLE FoodGroup(FoodGroupID uint16 not null,FoodGroupName char(60),primary "
                           "key(FoodGroupID))",
                           "INSERT INTO FoodGroup VALUES(1,'" + std::string(50, 'W') + "')"});
  ASSERT_EQ(food_.OpenDatabase(kDataCreator, WinPath("Wide.wde").c_str(), kDataType, &environment_, errorText_),
            NOX_OK)
      << errorText_;
  CNoxRecordset rs;
  ASSERT_TRUE(food_.SelectFoodGroup(rs, 1));
  // The two records lie next to each other in memory. A copy of all 50 characters into the first
  // would run on into the second, whose x filling would then be damaged.
  FoodGroupRec recs[2] = {};
  std::memset(recs[1].FoodGroupName, 'x', sizeof recs[1].FoodGroupName);
  ASSERT_TRUE(food_.RsToVar(rs, recs[0]));
  EXPECT_EQ(std::string(recs[0].FoodGroupName), std::string(30, 'W'));
  EXPECT_EQ(recs[1].FoodGroupName[0], 'x') << "nothing written past the field";
}

}  // namespace

// A day's food and exercise rows: a scripted day whose summary is checked after every add, merge,
// change (also to another day, its days then recounted) and delete; names as stored by other
// programs; and the failures, with what they leave written.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

#include "tests/desktop/data/DailyRowsTestFixture.h"

namespace {

constexpr DWORD kDay1 = 20050101;
constexpr DWORD kDay2 = 20050102;
constexpr WORD kOz = 2;
constexpr WORD kGram = 4;
constexpr WORD kItem = 100;

class DailyRowsTest : public tv::test::DailyDayTest {
 protected:
  void SetUp() override {
    DailyDayTest::SetUp();
    AddDay(kDay1, 80, 2000);
    AddDay(kDay2, 79, 1900);
  }
  int Count(WORD meal, const char* name = nullptr, DWORD date = kDay1) {
    CNoxRecordset rs;
    EXPECT_TRUE(daily().SelectDailyDiet(rs, plan_.ProgramID, date, meal, name)) << error();
    return rs.GetRecordCount();
  }
  DailyDietRec Row(WORD meal, const char* name, DWORD date = kDay1) {
    DailyDietRec row{};
    CNoxRecordset rs;
    EXPECT_TRUE(daily().SelectDailyDiet(rs, plan_.ProgramID, date, meal, name)) << error();
    EXPECT_TRUE(daily().RsToVar(rs, row)) << error();
    return row;
  }
};

TEST_F(DailyRowsTest, ScriptedDayKeepsItsSummaryInStepAfterEveryChange) {
  bool written = false;
  const DailyDietRec apple = Food(kDay1, kMealBreakfast, "APPLE", 2, kOz, 95, 0.3f, 0.5f, 1.8f);
  ASSERT_TRUE(daily().AddDailyDiet(apple, &written)) << error();
  EXPECT_TRUE(written);
  ExpectDayAgrees(kDay1, 95, 0);

  // The same food again in the same meal, typed in lower case and weighed in grams: one row, in
  // the unit it already had.
  ASSERT_TRUE(daily().AddDailyDiet(Food(kDay1, kMealBreakfast, "apple", 100, kGram, 52, 0.2f, 0.3f, 1)));
  EXPECT_EQ(Count(kMealBreakfast), 1);
  const DailyDietRec merged = Row(kMealBreakfast, "APPLE");
  EXPECT_EQ(merged.Units, kOz);
  EXPECT_NEAR(merged.DietQuantity, 2 + 100 * 0.001f / 0.02835f, 0.005);
  EXPECT_NEAR(merged.DietCalories, 147, 0.005);
  EXPECT_NEAR(merged.DietSodium, 2.8, 0.005);
  ExpectDayAgrees(kDay1, 147, 0);

  ASSERT_TRUE(daily().AddDailyDiet(Food(kDay1, kMealLunch, "Apple", 1, kItem, 95, 0.3f)));
  EXPECT_EQ(Count(kMealLunch), 1) << "another meal gets a row of its own";
  const DailyDietRec pie = Food(kDay1, kMealDinner, "O'Brien's Pie", 1, kItem, 400, 20, 6, 300);
  ASSERT_TRUE(daily().AddDailyDiet(pie)) << error();
  EXPECT_STREQ(Row(kMealDinner, "o'brien's pie").DietFoodName, "O'BRIEN'S PIE");
  ExpectDayAgrees(kDay1, 642, 0);

  NutrientTotal totals[kNutrientTotalCount];
  ASSERT_TRUE(daily().GetDailyNutrientTotals(totals, plan_.ProgramID, kDay1));
  const struct {
    const char* name;
    const char* unit;
    float amount;
  } kTotals[] = {{"Fat", "g", 20.8f}, {"SFat", "g", 0},    {"Chole", "mg", 0}, {"Na", "mg", 302.8f},
                 {"Cb", "g", 0},      {"Fib", "g", 0},     {"Pr", "g", 6.8f},  {"Sugar", "g", 0}};
  for (int i = 0; i < kNutrientTotalCount; ++i) {
    EXPECT_STREQ(totals[i].Name, kTotals[i].name);
    EXPECT_STREQ(totals[i].Unit, kTotals[i].unit);
    EXPECT_NEAR(totals[i].Amount, kTotals[i].amount, 0.01) << kTotals[i].name;
  }

  ASSERT_TRUE(daily().AddDailyExer(Exercise(kDay1, "Walking", 30, 150))) << error();
  ASSERT_TRUE(daily().AddDailyExer(Exercise(kDay1, "WALKING", 15, 75))) << error();
  ASSERT_TRUE(daily().AddDailyExer(Exercise(kDay1, "Running", 20, 300))) << error();
  {
    CNoxRecordset rs;
    ASSERT_TRUE(daily().SelectDailyExer(rs, plan_.ProgramID, kDay1, "walking"));
    DailyExerRec walking{};
    ASSERT_TRUE(daily().RsToVar(rs, walking));
    EXPECT_EQ(rs.GetRecordCount(), 1);
    EXPECT_NEAR(walking.ExerTimeSpent, 45, 0.005);
  }
  ExpectDayAgrees(kDay1, 642, 525);

  // A dearer pie: the day gains the difference, and its budget shrinks by as much.
  const float budgetBefore = Day(kDay1).SumyFoodBudget;
  const DailyDietRec stored = Row(kMealDinner, "O'BRIEN'S PIE");
  DailyDietRec dearer = stored;
  dearer.DietCalories = 550;
  ASSERT_TRUE(daily().WriteDietRow(dearer, stored)) << error();
  ASSERT_TRUE(daily().RecalcDailySummary(plan_.ProgramID, kDay1)) << error();
  EXPECT_NEAR(Day(kDay1).SumyFoodBudget, budgetBefore - 150, 0.01);
  ExpectDayAgrees(kDay1, 792, 525);

  // Lunch moved to the next day: the first day loses it, the next day gains it.
  const DailyDietRec lunch = Row(kMealLunch, "APPLE");
  DailyDietRec moved = lunch;
  moved.DietDate = kDay2;
  ASSERT_TRUE(daily().WriteDietRow(moved, lunch)) << error();
  for (const DWORD day : {kDay1, kDay2}) ASSERT_TRUE(daily().RecalcDailySummary(plan_.ProgramID, day)) << error();
  ExpectDayAgrees(kDay1, 697, 525);
  ExpectDayAgrees(kDay2, 95, 0);

  DailyExerRec running = Exercise(kDay1, "RUNNING", 20, 300);
  DailyExerRec runningLater = running;
  runningLater.ExerDate = kDay2;
  ASSERT_TRUE(daily().WriteExerRow(runningLater, running)) << error();
  for (const DWORD day : {kDay1, kDay2}) ASSERT_TRUE(daily().RecalcDailySummary(plan_.ProgramID, day)) << error();
  ExpectDayAgrees(kDay1, 697, 225);
  ExpectDayAgrees(kDay2, 95, 300);

  bool deleted = false;
  ASSERT_TRUE(daily().DeleteDailyDiet(plan_.ProgramID, kDay1, kMealBreakfast, nullptr, &deleted)) << error();
  EXPECT_TRUE(deleted);
  EXPECT_EQ(Count(kMealBreakfast), 0);
  EXPECT_EQ(Count(kMealDinner), 1) << "only that meal's rows go";
  ExpectDayAgrees(kDay1, 550, 225);

  ASSERT_TRUE(daily().DeleteDailyExer(plan_.ProgramID, kDay1, "walking")) << error();
  ExpectDayAgrees(kDay1, 550, 0);

  // Plan 0: every row of both tables, every day adjusted.
  ASSERT_TRUE(daily().DeleteDailyDiet(0, 0, 0, nullptr)) << error();
  ASSERT_TRUE(daily().DeleteDailyExer(0, 0, nullptr)) << error();
  ExpectDayAgrees(kDay1, 0, 0);
  ExpectDayAgrees(kDay2, 0, 0);
  ASSERT_TRUE(daily().GetDailyNutrientTotals(totals, plan_.ProgramID, kDay1));
  for (const NutrientTotal& total : totals) EXPECT_EQ(total.Amount, 0) << total.Name;
  EXPECT_FALSE(daily().GetDailyNutrientTotals(totals, plan_.ProgramID, 0));
  EXPECT_FALSE(daily().GetDailyNutrientTotals(nullptr, plan_.ProgramID, kDay1));
}

TEST_F(DailyRowsTest, NamesInAnyCaseOrWithQuotesAndBackslashesFindTheirOwnRows) {
  ASSERT_TRUE(daily().AddDailyDiet(Food(kDay1, kMealBreakfast, "pear", 1, kItem, 60))) << error();
  ASSERT_TRUE(daily().AddDailyDiet(Food(kDay1, kMealBreakfast, "Pear", 1, kItem, 60))) << error();
  EXPECT_EQ(Count(kMealBreakfast), 1) << "one food, whatever its case";
  EXPECT_NEAR(Row(kMealBreakfast, "PEAR").DietQuantity, 2, 0.005);
  ExpectDayAgrees(kDay1, 120, 0);

  // A name that would end the quoted text is stored as typed (in capitals) and selects only itself.
  ASSERT_TRUE(daily().AddDailyDiet(Food(kDay1, kMealSnack, "nut\\' or 'x'='x", 1, kItem, 10))) << error();
  EXPECT_STREQ(Row(kMealSnack, "NUT\\' OR 'X'='X").DietFoodName, "NUT\\' OR 'X'='X");
  EXPECT_EQ(Count(kMealBreakfast, "x' or 'a'='a"), 0);

  ASSERT_TRUE(daily().AddDailyExer(Exercise(kDay1, "Tai chi", 10, 20))) << error();
  CNoxRecordset rs;
  ASSERT_TRUE(daily().SelectDailyExerByName(rs, "tai CHI"));
  EXPECT_EQ(rs.GetRecordCount(), 1);
  ASSERT_TRUE(daily().SelectDailyExerByName(rs, nullptr));
  EXPECT_EQ(rs.GetRecordCount(), 1);
}

TEST_F(DailyRowsTest, RowsOfADayWithoutSummaryAreWrittenAndItsMissingSummaryReported) {
  ASSERT_TRUE(daily().AddDailyDiet(Food(kDay1, kMealLunch, "RICE", 1, kItem, 200))) << error();
  DailyDietRec rice = Row(kMealLunch, "RICE");
  DailyDietRec later = rice;
  later.DietDate = 20050110;  // no summary row on that day
  ASSERT_TRUE(daily().WriteDietRow(later, rice)) << error();
  ASSERT_TRUE(daily().DailySumy_ChangeByDietExer(rice, false)) << error();
  EXPECT_FALSE(daily().DailySumy_ChangeByDietExer(later, true));
  EXPECT_STREQ(error(), "Operation to daily summary record failure, please try again!");
  EXPECT_TRUE(Logged("Update record in table 'DailySummary' Failure! Daily Summary record not found"));
  EXPECT_EQ(Count(kMealLunch, "RICE", 20050110), 1);
  ExpectDayAgrees(kDay1, 0, 0);

  // Deleting it there: the row goes, the missing summary is reported after it.
  bool deleted = false;
  EXPECT_FALSE(daily().DeleteDailyDiet(plan_.ProgramID, 20050110, kMealLunch, "rice", &deleted));
  EXPECT_TRUE(deleted);
  EXPECT_STREQ(error(), "Some error occurred after delete daily diet record, Please try again!");
  EXPECT_TRUE(LoggedStart("Error in DailySumy_ChangeByDietExer()! The details is: "));
  EXPECT_EQ(Count(kMealLunch, "RICE", 20050110), 0);

  // An exercise added to such a day is written; there is nothing to recompute.
  bool written = false;
  EXPECT_TRUE(daily().AddDailyExer(Exercise(20050110, "ROWING", 10, 80), &written)) << error();
  EXPECT_TRUE(written);
  EXPECT_FALSE(daily().DeleteDailyExer(plan_.ProgramID, 20050110, nullptr, &deleted));
  EXPECT_TRUE(deleted);
  EXPECT_STREQ(error(), "Some error occurred after delete daily exercise, pleas try again!");
}

TEST_F(DailyRowsTest, RefusedNamesAndExhaustedIdsWriteNothing) {
  ASSERT_TRUE(daily().AddDailyDiet(Food(kDay1, kMealLunch, "RICE", 1, kItem, 200))) << error();
  const std::string quotes(21, '\'');
  bool done = true;
  EXPECT_FALSE(daily().DeleteDailyDiet(plan_.ProgramID, kDay1, kMealLunch, quotes.c_str(), &done));
  EXPECT_FALSE(done);
  EXPECT_STREQ(error(), kTooManyQuotesSentence);
  EXPECT_TRUE(Logged(kQuoteFailureText));
  EXPECT_EQ(Count(kMealLunch), 1);
  ExpectDayAgrees(kDay1, 200, 0);

  EXPECT_FALSE(daily().AddDailyDiet(Food(kDay1, kMealLunch, quotes.c_str(), 1, kItem, 5), &done));
  EXPECT_FALSE(done);
  EXPECT_STREQ(error(), kTooManyQuotesSentence);

  // The last row id is taken: no new row, and the user is told so, not shown an older text.
  ASSERT_TRUE(datalayer::FormatStatement(
      "INSERT INTO DailyDiet VALUES(%u, 20050105, 1, 'FIG', 1, 2, 1.00, 100, 1.00, 0, 0, 0, 0, 0, 0, 0, 0, 7999)",
      unsigned{plan_.ProgramID}));
  Exec(daily().Database, StatementBuffer);
  std::strcpy(manager_.ErrorText, "earlier");
  EXPECT_FALSE(daily().AddDailyDiet(Food(kDay1, kMealDinner, "BREAD", 1, kItem, 80), &done));
  EXPECT_FALSE(done);
  EXPECT_STREQ(error(), "Insert daily diet error! Please try again!");
  EXPECT_EQ(Count(kMealDinner), 0);
  EXPECT_TRUE(daily().AddDailyDiet(Food(kDay1, kMealLunch, "RICE", 1, kItem, 50))) << "a merge needs no new id";
  ExpectDayAgrees(kDay1, 250, 0);
}

TEST(DailyValuesTest, EveryLevelOfTheListGivesTheRoundedAmountsOfItsCalories) {
  // Fat, saturated fat, cholesterol, sodium, carbohydrates, fibre, protein, sugar. Protein at
  // 5000 is 127: 5000 x 0.0255 lies just below 127.5 in double precision.
  const struct {
    WORD level;
    WORD values[kNutrientTotalCount];
  } cases[] = {
      {500, {16, 5, 300, 2400, 75, 6, 13, 0}},       {1000, {33, 10, 300, 2400, 150, 13, 26, 0}},
      {1500, {49, 15, 300, 2400, 225, 19, 38, 0}},   {2000, {65, 20, 300, 2400, 300, 25, 51, 0}},
      {2200, {72, 22, 300, 2400, 330, 28, 56, 0}},   {2500, {81, 25, 300, 2400, 375, 31, 64, 0}},
      {3000, {98, 30, 300, 2400, 450, 38, 77, 0}},   {3500, {114, 35, 300, 2400, 525, 44, 89, 0}},
      {4000, {130, 40, 300, 2400, 600, 50, 102, 0}}, {4500, {146, 45, 300, 2400, 675, 56, 115, 0}},
      {5000, {163, 50, 300, 2400, 750, 63, 127, 0}},
  };
  for (const auto& c : cases) {
    for (int i = 0; i < kNutrientTotalCount; ++i) {
      EXPECT_EQ(RecommendedDailyValue(i, c.level), c.values[i]) << "level " << c.level << ", nutrient " << i;
    }
  }
  EXPECT_EQ(RecommendedDailyValue(kNutrientTotalCount, 2500), 0);
  EXPECT_EQ(RecommendedDailyValue(-1, 2500), 0);

  // A level outside the list's range is computed as the default level; one inside it as it is.
  for (auto [level, used] : {std::pair<WORD, WORD>{0, 2500}, {499, 2500}, {500, 500}, {2200, 2200}, {5000, 5000},
                             {5001, 2500}, {65535, 2500}}) {
    EXPECT_EQ(DailyValueLevel(level), used) << level;
  }
}

}  // namespace

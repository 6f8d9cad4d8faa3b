// The tracked day's operations: each answers the day's rows and summary as stored, writes the
// summary row once, and stores the figures renewed from the rows; a kind left without rows keeps
// its stored sum less what was removed; a failed row change writes no summary, and a summary that
// could not follow its rows is mended by the next operation.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "desktop/data/Calculator.h"
#include "desktop/data/DayService.h"
#include "tests/desktop/data/DailyRowsTestFixture.h"
#include "tests/desktop/data/SummaryWrites.h"

namespace tv::test {
namespace {

using datalayer::DayResult;
using datalayer::DayService;
using datalayer::TrackedDay;
using Texts = std::vector<std::string>;

// The unit code of a food measured by weight. It prints as the fourth field of the row texts, as
// in "OATS/1/150.00/4/584.55".
constexpr WORD kGrams = 4;
constexpr DWORD kDay = 20050110;
constexpr float kWeight = 80.7f;

// Each test drives one day of one plan through DayService, then reads the day back from the
// database, so what an operation answers and what it stores are checked apart. The rows, the
// summary and the count of summary writes are all shared through the fixture's database.
class DayServiceTest : public DailyDayTest {
 protected:
  void SetUp() override {
    DailyDayTest::SetUp();
    walk_.ExerciseGroupID = 1;
    walk_.ExerciseSubGroupID = 1;
    std::snprintf(walk_.ExerciseName, sizeof walk_.ExerciseName, "%s", "BRISK WALK");
    // The calories are per kilogram for each 15 minutes, so 20 minutes at 80.7 kg burn 80.7 x 0.37
    // x 20 / 15 = 39.81. TimeUnit is the divisor of that scaling, which is why the failure test
    // sets it to zero to get kNoRate.
    walk_.TimeUnit = 15;
    walk_.Calories = 0.37f;
  }

  // Makes a new service on every call, bound to kDay, so nothing an earlier service held can carry
  // over to the next operation. The weight given here is the one the operation stores in the
  // summary, so a call without an argument puts a day back to 80.7 kg.
  DayService Service(float weight = kWeight) { return DayService(daily(), user_, plan_, kDay, weight); }

  // The stored summary is the one renewed from `before` with these sums at the weight and level
  // (before's level when none), and the answered one is the stored one.
  void ExpectRenewed(const DailySummaryRec& before, float eaten, float burnt, const TrackedDay& answered,
                     float weight = kWeight, std::optional<WORD> level = std::nullopt) {
    // `before` has to be read ahead of the operation. Starting from a copy of it keeps the fields
    // the operation must leave alone, and only the two sums, the weight and the level are
    // replaced.
    DailySummaryRec expected(before);
    expected.SumyCalories = eaten;
    expected.SumyCaloriesBurnt = burnt;
    expected.SumyCurrentWeight = weight;
    expected.SumyActivityLevel = level.value_or(before.SumyActivityLevel);
    // Fills in the derived figures of `expected` from the four inputs just set and returns the
    // goal. The comparison therefore shows whether the operation used the right inputs, not
    // whether the formulas themselves are right.
    const float goal = RenewTrackedDayFigures(*daily().Calculator, user_, plan_, expected);
    const DailySummaryRec stored = Day(kDay);
    // Figures are compared as the text NumberText gives them, so float noise beyond the digits it
    // prints does not fail a test.
    const auto two = [](float x) { return std::string(datalayer::NumberText(x).text); };
    // Member pointers let one loop read the same figure from the expected, stored and answered
    // records, and the name tells which figure failed.
    const struct {
      const char* name;
      float DailySummaryRec::*figure;
    } figures[] = {{"eaten", &DailySummaryRec::SumyCalories},       {"burnt", &DailySummaryRec::SumyCaloriesBurnt},
                   {"BMR", &DailySummaryRec::SumyBMR},              {"balance", &DailySummaryRec::SumyCalorieBalance},
                   {"budget", &DailySummaryRec::SumyFoodBudget},    {"body fat", &DailySummaryRec::SumyBodyFatPercentage},
                   {"weight", &DailySummaryRec::SumyCurrentWeight}};
    for (const auto& f : figures) {
      EXPECT_EQ(two(stored.*f.figure), two(expected.*f.figure)) << f.name;
      // The answer is held against the stored record, which was just held against the expected
      // one, so a failure here alone means the operation answered something other than it wrote.
      EXPECT_EQ(two(answered.summary.*f.figure), two(stored.*f.figure)) << f.name << " answered";
    }
    EXPECT_EQ(stored.SumyActivityLevel, expected.SumyActivityLevel);
    EXPECT_EQ(answered.summary.SumyActivityLevel, expected.SumyActivityLevel);
    // A renewal rewrites the summary row, so the journal in that row must come through unchanged.
    EXPECT_STREQ(stored.SumyDailyJournal, before.SumyDailyJournal);
    EXPECT_FLOAT_EQ(answered.goal, goal);
    // This makes the helper unfit for a day with no weight; the test of that case checks its
    // fields directly.
    EXPECT_FALSE(answered.weightUnknown);
  }

  ExerciseRec walk_{};
  // Tests compare the difference between two Count() readings, because preparing a day may write
  // summaries of its own. manager_ comes from the base class and so is constructed before this
  // member uses it.
  SummaryWrites summaryWrites_{manager_.Environment};
};

TEST_F(DayServiceTest, EachOperationAnswersTheDayAsStoredAndWritesItsSummaryOnceRenewedFromTheRows) {
  AddDay(kDay);
  {
    DailySummaryRec day = Day(kDay);
    // Gives ExpectRenewed's journal check a text that could be lost; with an empty journal on both
    // sides it would prove little.
    std::snprintf(day.SumyDailyJournal, day.JournalCapacity, "%s", "Felt strong");
    ASSERT_TRUE(daily().UpdateDailySummary(day, day)) << error();
  }
  // Adding this meal brings 130 + 95 = 225 calories, which takes the eaten sum from 779.4 to
  // 1004.4.
  const short meal = AddMeal({MealItem("RICE", 100, kGrams, 130), MealItem("APPLE", 1, 100, 95)});
  const short set = AddSet({{"ROWING", 0.1f}, {"RUNNING", 0.2f}});
  // Finds a row by name and returns a copy. A lambda that returns a value cannot use the ASSERT
  // macros, so a missing name records a failure and hands back an empty row, and the case goes on
  // with that.
  const auto rowOf = [&](const std::vector<DailyDietRec>& rows, const char* name) {
    for (const DailyDietRec& row : rows) {
      if (std::string(row.DietFoodName) == name) return row;
    }
    ADD_FAILURE() << name << " is not among the rows";
    return DailyDietRec{};
  };
  const auto exerciseOf = [&](const std::vector<DailyExerRec>& rows, const char* name) {
    for (const DailyExerRec& row : rows) {
      if (std::string(row.ExerExerciseName) == name) return row;
    }
    ADD_FAILURE() << name << " is not among the rows";
    return DailyExerRec{};
  };
  // Holds the day answered by the previous case. The edits and removals look their row up here
  // when they run, not when the table is built, since it is still empty then.
  TrackedDay last;
  // The cases form a chain: each expects the whole day after all the cases above it, so moving or
  // dropping one changes the figures of those below. For example, editing the walk to 30 minutes
  // gives 129.39 x 30 / 65 = 59.72, and with 8.07 and 16.14 the burnt sum becomes 83.93.
  const struct {
    const char* operation;
    std::function<DayResult(DayService&, TrackedDay&)> run;
    Texts foods;
    Texts exercises;
    float eaten, burnt;
  } cases[] = {
      {"food",
       [&](DayService& s, TrackedDay& d) {
         // The date passed is 0, yet the row is looked for under kDay below: the service files the
         // food under its own day.
         return s.AddFood(Food(0, kMealBreakfast, "OATS", 150, kGrams, 584.55f), d);
       },
       {"OATS/1/150.00/4/584.55"}, {}, 584.55f, 0},
      // 80.7 kg x 0.37 Cal per kg x 45 min / 15 min
      {"exercise", [&](DayService& s, TrackedDay& d) { return s.AddExercise(walk_, 45, d); },
       {"OATS/1/150.00/4/584.55"}, {"BRISK WALK/45.00/89.58"}, 584.55f, 89.58f},
      {"the same exercise merged into its row", [&](DayService& s, TrackedDay& d) { return s.AddExercise(walk_, 20, d); },
       {"OATS/1/150.00/4/584.55"}, {"BRISK WALK/65.00/129.39"}, 584.55f, 129.39f},
      {"the same food merged into its meal's row",
       [&](DayService& s, TrackedDay& d) {
         // The same food in the same meal adds to the existing row: 150 + 50 = 200 and 584.55 +
         // 194.85 = 779.40. The list of foods stays at one row.
         return s.AddFood(Food(0, kMealBreakfast, "OATS", 50, kGrams, 194.85f), d);
       },
       {"OATS/1/200.00/4/779.40"}, {"BRISK WALK/65.00/129.39"}, 779.4f, 129.39f},
      {"meal", [&](DayService& s, TrackedDay& d) { return s.AddMeal(kMealLunch, meal, d); },
       {"OATS/1/200.00/4/779.40", "APPLE/2/1.00/100/95.00", "RICE/2/100.00/4/130.00"}, {"BRISK WALK/65.00/129.39"},
       1004.4f, 129.39f},
      // 80.7 kg x 0.1 and x 0.2 Cal per kg
      {"exercise set", [&](DayService& s, TrackedDay& d) { return s.AddExerciseSet(set, d); },
       {"OATS/1/200.00/4/779.40", "APPLE/2/1.00/100/95.00", "RICE/2/100.00/4/130.00"},
       {"BRISK WALK/65.00/129.39", "ROWING/10.00/8.07", "RUNNING/10.00/16.14"}, 1004.4f, 153.6f},
      {"food edited",
       [&](DayService& s, TrackedDay& d) { return s.EditFood(rowOf(last.foods, "RICE"), 200, kMealDinner, d); },
       {"OATS/1/200.00/4/779.40", "APPLE/2/1.00/100/95.00", "RICE/3/200.00/4/260.00"},
       {"BRISK WALK/65.00/129.39", "ROWING/10.00/8.07", "RUNNING/10.00/16.14"}, 1134.4f, 153.6f},
      // 30 minutes at the row's 129.39 Cal per 65 minutes
      {"exercise edited",
       [&](DayService& s, TrackedDay& d) { return s.EditExerciseMinutes(exerciseOf(last.exercises, "BRISK WALK"), 30, d); },
       {"OATS/1/200.00/4/779.40", "APPLE/2/1.00/100/95.00", "RICE/3/200.00/4/260.00"},
       {"BRISK WALK/30.00/59.72", "ROWING/10.00/8.07", "RUNNING/10.00/16.14"}, 1134.4f, 83.93f},
      {"food removed", [&](DayService& s, TrackedDay& d) { return s.RemoveFood(rowOf(last.foods, "APPLE"), d); },
       {"OATS/1/200.00/4/779.40", "RICE/3/200.00/4/260.00"},
       {"BRISK WALK/30.00/59.72", "ROWING/10.00/8.07", "RUNNING/10.00/16.14"}, 1039.4f, 83.93f},
      {"exercise removed",
       [&](DayService& s, TrackedDay& d) { return s.RemoveExercise(exerciseOf(last.exercises, "ROWING"), d); },
       {"OATS/1/200.00/4/779.40", "RICE/3/200.00/4/260.00"}, {"BRISK WALK/30.00/59.72", "RUNNING/10.00/16.14"},
       1039.4f, 75.86f},
      {"food removed down to one row", [&](DayService& s, TrackedDay& d) { return s.RemoveFood(rowOf(last.foods, "OATS"), d); },
       {"RICE/3/200.00/4/260.00"}, {"BRISK WALK/30.00/59.72", "RUNNING/10.00/16.14"}, 260, 75.86f},
      {"the last food removed", [&](DayService& s, TrackedDay& d) { return s.RemoveFood(rowOf(last.foods, "RICE"), d); },
       {}, {"BRISK WALK/30.00/59.72", "RUNNING/10.00/16.14"}, 0, 75.86f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.operation);
    // The summary and the write count are both taken before the run, as the checks afterwards
    // measure against them.
    const DailySummaryRec before = Day(kDay);
    const std::uint64_t writes = summaryWrites_.Count();
    DayService service = Service();
    TrackedDay answered;
    // An assertion rather than an expectation, because the later cases build on the rows this one
    // leaves.
    ASSERT_EQ(c.run(service, answered), DayResult::kDone) << error();
    EXPECT_EQ(summaryWrites_.Count() - writes, 1u);
    EXPECT_EQ(RowTexts(answered.foods), c.foods);
    EXPECT_EQ(RowTexts(answered.exercises), c.exercises);
    // The answered rows were compared above; these two reads check the rows in the database
    // itself.
    EXPECT_EQ(DayFoodRows(kDay), c.foods);
    EXPECT_EQ(DayExerRows(kDay), c.exercises);
    ExpectRenewed(before, c.eaten, c.burnt, answered);
    last = answered;
  }
}

// A handheld may store a day's sums without its rows: a kind without rows keeps its stored sum,
// less what a removal took out; an addition recounts both kinds from their rows.
TEST_F(DayServiceTest, AKindWithoutRowsKeepsItsStoredSumLessWhatARemovalTookOut) {
  AddDay(kDay);
  // Stored straight through the database object and not through the service, so the summary does
  // not take the row in.
  ASSERT_TRUE(daily().StoreDietRow(Food(kDay, kMealLunch, "BREAD", 1, 100, 200))) << error();
  // Sets sums that need not agree with the rows, as a day stored without its rows would have. Its
  // assertion leaves only this lambda, not the test.
  const auto storeSums = [&](float eaten, float burnt) {
    DailySummaryRec day = Day(kDay);
    day.SumyCalories = eaten;
    day.SumyCaloriesBurnt = burnt;
    ASSERT_TRUE(daily().UpdateDailySummary(day, day)) << error();
  };
  // Equal to the row stored above, so it can be passed to RemoveFood without reading the day
  // first.
  const DailyDietRec bread = Food(kDay, kMealLunch, "BREAD", 1, 100, 200);
  const struct {
    const char* operation;
    std::function<DayResult(DayService&, TrackedDay&)> run;
    float eaten, burnt;
  } cases[] = {
      {"the last food removed", [&](DayService& s, TrackedDay& d) { return s.RemoveFood(bread, d); }, 300, 120},
      {"a removal never leaves less than none",
       [&](DayService& s, TrackedDay& d) {
         // The first case removed the bread, so it is put back, with a stored sum smaller than its
         // calories. Taking 200 from 150 would give -50, and the expected sum is 0.
         EXPECT_TRUE(daily().StoreDietRow(bread)) << error();
         storeSums(150, 120);
         return s.RemoveFood(bread, d);
       },
       0, 120},
      {"a food added recounts the exercises too",
       [&](DayService& s, TrackedDay& d) { return s.AddFood(Food(0, kMealLunch, "BREAD", 1, 100, 200), d); }, 200,
       0},
  };
  // The starting sums are well apart from the rows: 500 eaten against one row of 200, and 120
  // burnt against none. Removing the bread must leave 500 - 200 = 300, where a recount would give
  // 0. The last case adds a food, and there the 120 does drop to 0.
  storeSums(500, 120);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.operation);
    const DailySummaryRec before = Day(kDay);
    DayService service = Service();
    TrackedDay answered;
    ASSERT_EQ(c.run(service, answered), DayResult::kDone) << error();
    ExpectRenewed(before, c.eaten, c.burnt, answered);
  }
}

// The day shown on the page is settled from its rows; its weight or activity level changed there
// renews its figures from the sums as stored. Each answers the day's rows and writes once.
TEST_F(DayServiceTest, TheDayShownAndItsWeightOrLevelChangedAreRenewedOnceFromTheirSums) {
  AddDay(kDay);
  {
    DailySummaryRec day = Day(kDay);
    std::snprintf(day.SumyDailyJournal, day.JournalCapacity, "%s", "Rested");
    // Differs from the sum of the food rows, so settling the day has to replace it.
    day.SumyCalories = 999;
    day.SumyCaloriesBurnt = 120;  // stored by a handheld without rows
    ASSERT_TRUE(daily().UpdateDailySummary(day, day)) << error();
  }
  // Three decimals show where the rounding happens. The rows hold 123.46 and 77.78, which add up
  // to 201.24, while the unrounded values would add up to 201.233 and print as 201.23.
  for (const float calories : {123.456f, 77.777f}) {
    ASSERT_TRUE(daily().StoreDietRow(Food(kDay, kMealLunch, calories > 100 ? "BREAD" : "SOUP", 1, 100, calories)))
        << error();
  }
  const auto addRow = [&] {
    EXPECT_TRUE(daily().StoreDietRow(Food(kDay, kMealDinner, "PEAR", 1, 100, 50.5f))) << error();
  };
  const Texts twoFoods{"BREAD/2/1.00/100/123.46", "SOUP/2/1.00/100/77.78"};
  const Texts threeFoods{"BREAD/2/1.00/100/123.46", "SOUP/2/1.00/100/77.78", "PEAR/3/1.00/100/50.50"};
  // An empty level means the day keeps the level it had before the case. The level case also goes
  // back to kWeight, because each operation stores the weight its service was made with.
  const struct {
    const char* operation;
    std::function<DayResult(TrackedDay&)> run;
    Texts foods;
    float eaten, burnt, weight;
    std::optional<WORD> level;
  } cases[] = {
      {"settled: the food sum recounted, the exercise sum without rows kept",
       [&](TrackedDay& d) { return Service().SettleDay(d); }, twoFoods, 201.24f, 120, kWeight, std::nullopt},
      {"weight set: the sums as stored, a row added meanwhile not counted",
       [&](TrackedDay& d) {
         // The row is stored before the weight is set, so PEAR shows among the answered foods
         // while the eaten sum stays at 201.24. Only the last case, which settles the day, brings
         // in its 50.50 and reaches 251.74.
         addRow();
         return Service(75.5f).SetWeight(d);
       },
       threeFoods, 201.24f, 120, 75.5f, std::nullopt},
      {"activity level set: the sums as stored", [&](TrackedDay& d) { return Service().SetActivityLevel(3, d); },
       threeFoods, 201.24f, 120, kWeight, WORD{3}},
      {"settled again: the row added counted", [&](TrackedDay& d) { return Service().SettleDay(d); }, threeFoods,
       251.74f, 120, kWeight, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.operation);
    const DailySummaryRec before = Day(kDay);
    const std::uint64_t writes = summaryWrites_.Count();
    TrackedDay answered;
    ASSERT_EQ(c.run(answered), DayResult::kDone) << error();
    // A row added before the run is written, not a summary.
    EXPECT_EQ(summaryWrites_.Count() - writes, 1u);
    EXPECT_EQ(RowTexts(answered.foods), c.foods);
    EXPECT_EQ(DayFoodRows(kDay), c.foods);
    EXPECT_EQ(RowTexts(answered.exercises), Texts{});
    ExpectRenewed(before, c.eaten, c.burnt, answered, c.weight, c.level);
  }
  TrackedDay answered;
  DayService service = Service();
  // With the summary row gone, all three operations must report kSummaryFailed. The write count is
  // taken after the deletion, so only the operations themselves can change it.
  ASSERT_TRUE(daily().DeleteDailySummary(plan_.ProgramID, kDay)) << error();
  const std::uint64_t writes = summaryWrites_.Count();
  for (const auto& run : std::vector<std::function<DayResult(TrackedDay&)>>{
           [&](TrackedDay& d) { return service.SettleDay(d); }, [&](TrackedDay& d) { return service.SetWeight(d); },
           [&](TrackedDay& d) { return service.SetActivityLevel(2, d); }}) {
    EXPECT_EQ(run(answered), DayResult::kSummaryFailed);
    EXPECT_STREQ(error(), "Current day's DailySummary data not found!");
  }
  EXPECT_EQ(summaryWrites_.Count(), writes) << "a day without its summary row is not written";
}

// The day as an operation leaves it, read back and shown again with its stored weight (as after a
// restart), renews to what it holds: it is not written again and no figure moves. A weight typed
// in pounds has more decimals in kilograms than its column keeps, and a sum of rows more than its.
TEST_F(DayServiceTest, ADayShownAgainAsStoredRenewsToWhatItHoldsAndIsNotWrittenAgain) {
  float pounds = 0;
  // From here on the variable holds kilograms, the unit that Service takes.
  daily().Calculator->LbsToKg(pounds, 165.37f);  // 75.011832 kg, stored as 75.0118
  const struct {
    const char* operation;
    std::function<DayResult(TrackedDay&)> run;
  } cases[] = {
      {"settled with a row stored beside it", [&](TrackedDay& d) { return Service(pounds).SettleDay(d); }},
      {"weight typed in pounds", [&](TrackedDay& d) { return Service(pounds).SetWeight(d); }},
      {"food added at that weight",
       [&](TrackedDay& d) { return Service(pounds).AddFood(Food(0, kMealLunch, "BREAD", 1, 100, 123.456f), d); }},
      {"exercise added", [&](TrackedDay& d) { return Service(pounds).AddExercise(walk_, 35, d); }},
      {"activity level chosen", [&](TrackedDay& d) { return Service(pounds).SetActivityLevel(3, d); }},
  };
  // Lists the seven stored figures as texts, so two summaries compare in one step and a failure
  // prints both lists.
  const auto texts = [](const DailySummaryRec& day) {
    Texts all;
    for (const float figure : {day.SumyCurrentWeight, day.SumyCalories, day.SumyCaloriesBurnt, day.SumyBMR,
                               day.SumyCalorieBalance, day.SumyFoodBudget, day.SumyBodyFatPercentage}) {
      all.push_back(datalayer::NumberText(figure).text);
    }
    return all;
  };
  AddDay(kDay);
  // The summary does not know of this row yet, so the first case has a sum to recount.
  ASSERT_TRUE(daily().StoreDietRow(Food(kDay, kMealDinner, "SOUP", 1, 100, 77.777f))) << error();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.operation);
    TrackedDay changed;
    ASSERT_EQ(c.run(changed), DayResult::kDone) << error();
    const DailySummaryRec stored = Day(kDay);
    const std::uint64_t writes = summaryWrites_.Count();
    TrackedDay shown;
    // Uses the weight as read back from the row, not the longer one in `pounds`, just as a
    // restarted program would. The day must then renew to exactly the stored figures, so no write
    // is needed.
    ASSERT_EQ(Service(stored.SumyCurrentWeight).SettleDay(shown), DayResult::kDone) << error();
    EXPECT_EQ(summaryWrites_.Count(), writes) << "written again";
    EXPECT_EQ(texts(Day(kDay)), texts(stored));
    EXPECT_EQ(texts(shown.summary), texts(stored));
    EXPECT_EQ(texts(changed.summary), texts(stored)) << "the day answered is the day stored";
    // The goal is not part of the texts, so it is compared separately.
    EXPECT_FLOAT_EQ(shown.goal, changed.goal);
  }
}

TEST_F(DayServiceTest, FailuresWriteNoSummaryAndTheNextOperationMendsAStaleOne) {
  // An exercise without minutes to scale by writes nothing.
  AddDay(kDay);
  ExerciseRec stale = walk_;
  stale.TimeUnit = 0;
  // Not constant, because the last part of the test takes a new reading into it.
  std::uint64_t writes = summaryWrites_.Count();
  DayService service = Service();
  TrackedDay answered;
  EXPECT_EQ(service.AddExercise(stale, 30, answered), DayResult::kNoRate);
  EXPECT_EQ(DayExerRows(kDay), Texts{});
  EXPECT_EQ(summaryWrites_.Count(), writes);

  // A day without its summary row: the row is written first and the missing summary reported.
  ASSERT_TRUE(daily().DeleteDailySummary(plan_.ProgramID, kDay)) << error();
  EXPECT_EQ(service.AddFood(Food(0, kMealLunch, "BREAD", 1, 100, 200), answered), DayResult::kSummaryFailed);
  EXPECT_STREQ(error(), "Current day's DailySummary data not found!");
  // The food row stays even though the operation reported a failure, since the row change comes
  // before the summary. A caller must not take kSummaryFailed to mean that nothing was stored.
  EXPECT_EQ(DayFoodRows(kDay), Texts{"BREAD/2/1.00/100/200.00"});
  TrackedDay read;
  // Reading the day fails as well: the food row alone is not enough without a summary.
  EXPECT_FALSE(service.ReadDay(read));

  // Once the day has a row again, the next operation's recount takes in the earlier row.
  AddDay(kDay);
  const DailySummaryRec before = Day(kDay);
  writes = summaryWrites_.Count();
  ASSERT_EQ(service.AddFood(Food(0, kMealDinner, "SOUP", 1, 100, 80), answered), DayResult::kDone) << error();
  EXPECT_EQ(summaryWrites_.Count() - writes, 1u);
  // The new summary never took in the bread, so 280 can only come from recounting both rows, 200 +
  // 80. Adding just the new food to the stored sum would miss the earlier 200.
  ExpectRenewed(before, 280, 0, answered);
  ASSERT_TRUE(service.ReadDay(read)) << error();
  EXPECT_EQ(RowTexts(read.foods), RowTexts(answered.foods));
  EXPECT_FLOAT_EQ(read.summary.SumyCalories, 280);
  EXPECT_FLOAT_EQ(read.goal, answered.goal);
}

TEST_F(DayServiceTest, AWeightOfNoneIsStoredAsTheWeightOfADayNotWeighed) {
  AddDay(kDay);
  // A weight of zero stands for none given. ExpectRenewed cannot be used here, as it requires
  // weightUnknown to be false.
  DayService service = Service(0);
  TrackedDay answered;
  ASSERT_EQ(service.AddFood(Food(0, kMealLunch, "BREAD", 1, 100, 200), answered), DayResult::kDone) << error();
  EXPECT_TRUE(answered.weightUnknown);
  // Both the answer and the stored row carry kUnknownDayWeight in place of the zero passed in.
  EXPECT_FLOAT_EQ(answered.summary.SumyCurrentWeight, kUnknownDayWeight);
  EXPECT_FLOAT_EQ(Day(kDay).SumyCurrentWeight, kUnknownDayWeight);
}

// The journal goes over the day's row as it stands, every figure kept; a day without a row gets
// one holding the journal alone.
TEST_F(DayServiceTest, AJournalIsWrittenOverTheDaysRowOrIntoANewOne) {
  // The weight of 81.5 differs from the 80.7 that Service() carries, so the check below would
  // notice if storing a journal also wrote the service's weight.
  AddDay(kDay, 81.5f, 1900);
  const std::string longJournal(5000, 'j');
  ASSERT_EQ(Service().StoreJournal(longJournal), DayResult::kDone) << error();
  DailySummaryRec stored = Day(kDay);
  EXPECT_EQ(std::string(stored.SumyDailyJournal), longJournal);
  EXPECT_FLOAT_EQ(stored.SumyCurrentWeight, 81.5f);
  EXPECT_FLOAT_EQ(stored.SumyBMR, 1900);
  EXPECT_EQ(stored.SumyActivityLevel, 1);

  // The date is a number of the form year, month, day, so adding one to the 10th gives the 11th.
  // Service() is bound to kDay, so this day needs a service made directly.
  constexpr DWORD kNoRow = kDay + 1;
  ASSERT_EQ(DayService(daily(), user_, plan_, kNoRow, kWeight).StoreJournal("Rest day"), DayResult::kDone) << error();
  stored = Day(kNoRow);
  EXPECT_STREQ(stored.SumyDailyJournal, "Rest day");
  EXPECT_EQ(stored.SumyActivityLevel, 0);
  // The new row gets no weight from the service, although that service was made with 80.7 kg.
  EXPECT_FLOAT_EQ(stored.SumyCurrentWeight, 0);
  EXPECT_STREQ(Day(kDay).SumyDailyJournal, longJournal.c_str()) << "the other day keeps its journal";
}

}  // namespace
}  // namespace tv::test

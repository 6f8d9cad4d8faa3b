// The chart's series read from a plan's day summaries: each kind's values and range, pounds and
// inches, the weight target line, only the plan's own days in date order, empty selects, failed
// selects and reads; and the zoom kept per chart kind in the registry.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "desktop/data/ChartSeries.h"
#include "desktop/data/ProductKey.h"
#include "engine/NoxStatements.h"
#include "tests/desktop/data/DailyRowsTestFixture.h"

namespace tv::test {
namespace {

constexpr DWORD kStart = 20050101;  // the fixture plan's first day (it ends 30 January)

// The tests write day summaries through the daily database, read them back as chart series and
// compare the numbers. The reader takes units and plan from the manager, so a test sets
// manager_.CurrentUser or manager_.CurrentPlan before it reads.
class ChartSeriesTest : public DailyDayTest {
 protected:
  void SetUp() override {
    DailyDayTest::SetUp();
    // The manager holds copies of the fixture's records, so a later change to plan_ alone does not
    // reach the reader; SetPlan copies it again for that reason.
    manager_.CurrentUser = user_;
    manager_.CurrentPlan = plan_;
  }

  static DWORD Date(long dayIndex) {
    DWORD date = kStart;
    // The index counts from 0 and may be negative: Date(99) is 20050410 and Date(-1) is 20041231.
    // The dates are numbers written as year, month and day, so plain addition would run past the
    // month's end, as in 20050132.
    EXPECT_TRUE(AddDays(date, dayIndex));
    return date;
  }

  // A failed assertion leaves only this helper; the calling test is marked as failed but runs on.
  void Insert(const DailySummaryRec& day) { ASSERT_TRUE(daily().InsertDailySummary(day)) << error(); }

  // A day with every figure the charts read.
  static DailySummaryRec FullDay(DWORD date, WORD plan) {
    DailySummaryRec day;
    day.SumyProgramID = plan;
    day.SumyDate = date;
    day.SumyCurrentWeight = 80;
    day.SumyCalories = 1800;
    // Resting 1500 and exercise 400 make the 1900 expected in the burnt series, and the balance of
    // -100 is 1800 less that 1900.
    day.SumyBMR = 1500;
    day.SumyCaloriesBurnt = 400;
    day.SumyCalorieBalance = -100;
    day.SumyBloodPressureHigh = 125;
    day.SumyBloodPressureLow = 82;
    // The measures are in centimetres and chosen to be whole inches: 81.28 / 2.54 = 32, 17.78 /
    // 2.54 = 7, 101.6 / 2.54 = 40 and 27.94 / 2.54 = 11.
    day.SumyBMWaist = 81.28f;
    day.SumyBMWrist = 17.78f;
    day.SumyBMHip = 101.6f;
    day.SumyBMForearm = 27.94f;
    day.SumyBodyFatPercentage = 24.5f;
    return day;
  }

  ChartSeries Read(ChartKind kind) {
    ChartSeries series;
    EXPECT_TRUE(ReadChartSeries(manager_, kind, &series)) << error();
    // A successful read gives one list per series of the kind and one value per row in each list,
    // so a test that has checked the count can index the lists.
    EXPECT_EQ(series.values.size(), static_cast<std::size_t>(ChartSeriesCount(kind)));
    for (const std::vector<float>& values : series.values) {
      EXPECT_EQ(values.size(), static_cast<std::size_t>(series.count));
    }
    return series;
  }

  // The plan with these weights and days, current and with no rows yet.
  void SetPlan(float start, float target, long days) {
    plan_.CurrentWeight = start;
    plan_.TargetWeight = target;
    plan_.StartDate = kStart;
    // The end date belongs to the plan: 10 days from 1 January end on 10 January.
    plan_.EndDate = Date(days - 1);
    manager_.CurrentPlan = plan_;
  }

  // Replaces the summary table by one whose rows lack the figures, so that every row read fails
  // while the select works.
  void BreakSummaryTable() {
    ASSERT_EQ(NoxDropTable(daily().Database.GetHandle(), "DailySummary"), NOX_OK);
    Exec(daily().Database,
         "CREATE TABLE DailySummary(SumyProgramID uint16 not null,SumyDate uint32 not null,SumyActivityLevel uint16 "
         "not null,SumyCurrentWeight float,primary key(SumyProgramID,SumyDate))");
    // The row has to lie inside the plan, because a select that finds no rows counts as a
    // successful empty read.
    Exec(daily().Database, "INSERT INTO DailySummary VALUES(" + std::to_string(plan_.ProgramID) + ", " +
                               std::to_string(kStart) + ", 1, 80)");
  }
};

// The line moves by (target - start) / rows from one row to the next. From 90 to 80 over 100 rows
// that is -0.1, so the last value is 90 - 99 * 0.1 = 80.1 and the target itself is not reached.
TEST_F(ChartSeriesTest, WeightTargetLineStepsFromTheStartWeightToOneStepShortOfTheTarget) {
  const struct {
    WORD units;
    float start, target;  // as shown
    float firstActual;
  } kCases[] = {
      {1, 90, 80, 89.5f},
      {0, 198.416f, 176.370f, 197.314f},  // 90 kg and 80 kg in pounds, the first day's 89.5 kg
  };
  // Plan and rows are in kilograms for both cases; only the user's units change what the reader
  // gives back.
  SetPlan(90, 80, 100);
  for (long i = 0; i < 100; ++i) {
    DailySummaryRec day = FullDay(Date(i), plan_.ProgramID);
    // The actual weights run from 89.5 down to 84.55, inside the line's 90 to 80.1, so both ends
    // of the range must come from the line.
    day.SumyCurrentWeight = 89.5f - 0.05f * static_cast<float>(i);
    Insert(day);
  }
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.units);
    manager_.CurrentUser.Units = c.units;
    const ChartSeries series = Read(ChartKind::kWeight);
    ASSERT_EQ(series.count, 100);
    const std::vector<float>& line = series.values[0];
    const float step = (c.target - c.start) / 100;
    EXPECT_NEAR(line[0], c.start, 0.01);
    EXPECT_NEAR(line[1], c.start + step, 0.01);
    EXPECT_NEAR(line[99], c.target - step, 0.01) << "one step short of the target";
    EXPECT_NEAR(series.values[1][0], c.firstActual, 0.01);
    EXPECT_NEAR(series.lowest, line[99], 0.01) << "the line is lower than any actual weight";
    EXPECT_NEAR(series.highest, c.start, 0.01);
  }
  manager_.CurrentUser.Units = 1;
  EXPECT_NEAR(Read(ChartKind::kWeight).values[0][99], 80.1f, 0.0005f);
}

TEST_F(ChartSeriesTest, EachKindReadsItsFiguresInTheUsersUnitsWithTheRangeOverAllSeries) {
  DailySummaryRec day = FullDay(Date(0), plan_.ProgramID);
  Insert(day);
  // The same record serves for the second day, so figures not set again keep their first values.
  // The balance stays at -100 although 2100 - 1900 is 200, which shows that the chart takes the
  // stored figure.
  day.SumyDate = Date(1);
  day.SumyCalories = 2100;
  day.SumyBloodPressureHigh = 131;
  day.SumyBloodPressureLow = 79;
  day.SumyBodyFatPercentage = 23;
  day.SumyBMWaist = 83;
  Insert(day);
  const struct {
    ChartKind kind;
    WORD units;
    std::vector<std::vector<float>> values;
    float lowest, highest;
  } kCases[] = {
      // The burnt series holds the day's resting calories with the exercise.
      {ChartKind::kCalories, 1, {{1800, 2100}, {1900, 1900}, {-100, -100}}, -100, 2100},
      {ChartKind::kBloodPressure, 1, {{125, 131}, {82, 79}}, 79, 131},
      {ChartKind::kBodyFat, 1, {{24.5f, 23}}, 23, 24.5f},
      {ChartKind::kMeasurements, 1, {{81.28f, 83}, {17.78f, 17.78f}, {101.6f, 101.6f}, {27.94f, 27.94f}}, 17.78f,
       101.6f},
      // 81.28 cm is 2 feet 8 inches: 32 inches.
      {ChartKind::kMeasurements, 0, {{32, 32.677f}, {7, 7}, {40, 40}, {11, 11}}, 7, 40},
      {ChartKind::kCalories, 0, {{1800, 2100}, {1900, 1900}, {-100, -100}}, -100, 2100},
  };
  for (const auto& c : kCases) {
    // The last digit of the trace number is the units, the rest the kind.
    SCOPED_TRACE(static_cast<int>(c.kind) * 10 + c.units);
    manager_.CurrentUser.Units = c.units;
    const ChartSeries series = Read(c.kind);
    ASSERT_EQ(series.count, 2);
    ASSERT_EQ(series.values.size(), c.values.size());
    for (std::size_t s = 0; s < c.values.size(); ++s) {
      for (std::size_t i = 0; i < 2; ++i) EXPECT_NEAR(series.values[s][i], c.values[s][i], 0.01) << s << "," << i;
    }
    EXPECT_NEAR(series.lowest, c.lowest, 0.01);
    EXPECT_NEAR(series.highest, c.highest, 0.01);
  }
}

TEST_F(ChartSeriesTest, OnlyThePlansOwnDaysAreReadInDateOrder) {
  SetPlan(80, 75, 10);
  // Days 0 and 9 are the plan's first and last, while -1 and 10 lie just outside. They are written
  // out of order, and the calories carry the day's index, so 1003 can only be day 3.
  for (long i : {9L, -1L, 3L, 10L, 0L}) {
    DailySummaryRec day = FullDay(Date(i), plan_.ProgramID);
    day.SumyCalories = static_cast<float>(1000 + i);
    Insert(day);
  }
  // The date is inside the plan but the plan number is another one; a select by date alone would
  // let its 1800 calories into the list.
  DailySummaryRec other = FullDay(Date(5), static_cast<WORD>(plan_.ProgramID + 1));
  Insert(other);
  const ChartSeries series = Read(ChartKind::kCalories);
  EXPECT_EQ(series.values[0], (std::vector<float>{1000, 1003, 1009}));
  // The line's step follows the rows read, not the plan's days.
  EXPECT_NEAR(Read(ChartKind::kWeight).values[0][2], 80 - 2 * 5 / 3.0f, 0.001);
}

TEST_F(ChartSeriesTest, EmptySelectGivesNoValuesAndARangeOfZeroExceptTheWeightsStartAndTarget) {
  for (WORD units : {1, 0}) {
    manager_.CurrentUser.Units = units;
    for (int k = 0; k < kChartKindCount; ++k) {
      SCOPED_TRACE(k * 10 + units);
      const auto kind = static_cast<ChartKind>(k);
      const ChartSeries series = Read(kind);
      EXPECT_EQ(series.count, 0);
      // With no rows the weight chart's lowest is the start weight, 80, and its highest the
      // target, 75, so lowest may be above highest. In pounds they are 176.370 and 165.347.
      const float lowest = kind != ChartKind::kWeight ? 0 : units ? 80 : 176.370f;
      const float highest = kind != ChartKind::kWeight ? 0 : units ? 75 : 165.347f;
      EXPECT_NEAR(series.lowest, lowest, 0.01);
      EXPECT_NEAR(series.highest, highest, 0.01);
    }
  }
}

TEST_F(ChartSeriesTest, FailedSelectOrReadGivesNoValuesAndASentence) {
  Insert(FullDay(Date(0), plan_.ProgramID));
  // The order matters: the second and third cases change the table for good, and each needs a
  // table to drop. Only the first is undone, when CurrentPlan is set again in the loop.
  const struct {
    const char* name;
    std::function<void()> breakIt;
  } kCases[] = {
      {"no current plan", [this] { manager_.CurrentPlan.ProgramID = 0; }},
      {"rows that cannot be read", [this] { BreakSummaryTable(); }},
      {"no summary table",
       [this] { ASSERT_EQ(NoxDropTable(daily().Database.GetHandle(), "DailySummary"), NOX_OK); }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    manager_.CurrentPlan = plan_;
    c.breakIt();
    for (int k = 0; k < kChartKindCount; ++k) {
      const auto kind = static_cast<ChartKind>(k);
      // An older text is put in before each read, since the sentence left by the previous kind
      // would otherwise satisfy the check below.
      std::strcpy(manager_.ErrorText, "an earlier failure");
      ChartSeries series;
      EXPECT_FALSE(ReadChartSeries(manager_, kind, &series)) << k;
      EXPECT_EQ(series.count, 0);
      ASSERT_EQ(series.values.size(), static_cast<std::size_t>(ChartSeriesCount(kind)));
      for (const std::vector<float>& values : series.values) EXPECT_TRUE(values.empty());
      EXPECT_STREQ(manager_.ErrorText, "Look for daily summary record error! Please try again!");
    }
  }
}

// These tests start without the product key, so a test that needs it calls CreateKey first.
class ChartZoomTest : public DataLayerTest {
 protected:
  void CreateKey() {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, kProductRegistryKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                             nullptr),
              static_cast<LONG>(ERROR_SUCCESS));
    RegCloseKey(key);
  }
  // Reads the registry directly, because ReadChartZoom writes a missing value itself and would
  // hide that it was missing.
  static bool Stored(const char* name, DWORD* value) {
    HKEY key = OpenProductKey();
    if (!key) return false;
    const bool read = ReadDwordValue(key, name, value);
    RegCloseKey(key);
    return read;
  }
};

TEST_F(ChartZoomTest, MissingValueIsWrittenAsOneHundredPercentAndAStoredOneComesBackAsItIs) {
  int zoom = 4;
  EXPECT_FALSE(ReadChartZoom("Weight", &zoom)) << "no product key";
  EXPECT_EQ(zoom, 4);
  // Writing without the product key stores nothing and does not create the key.
  WriteChartZoom("Weight", 1);
  DWORD stored = 0;
  EXPECT_FALSE(Stored("Weight", &stored));

  CreateKey();
  ASSERT_TRUE(ReadChartZoom("Calories", &zoom));
  EXPECT_EQ(zoom, 2);
  ASSERT_TRUE(Stored("Calories", &stored));
  EXPECT_EQ(stored, 2u);

  // 0 and 9 come back unchanged: the zoom is not limited to a range on its way in or out.
  WriteChartZoom("Calories", 4);
  WriteChartZoom("Weight", 0);
  WriteChartZoom("Blood Pressure", 9);
  const struct {
    const char* name;
    int zoom;
  } kStored[] = {{"Calories", 4}, {"Weight", 0}, {"Blood Pressure", 9}};
  for (const auto& c : kStored) {
    ASSERT_TRUE(ReadChartZoom(c.name, &zoom));
    EXPECT_EQ(zoom, c.zoom) << c.name;
  }

  // A value that is no 4-byte number is replaced.
  HKEY key = OpenProductKey();
  ASSERT_NE(key, nullptr);
  // The text "3" is not turned into the number 3; the read gives the default 2 and stores it as a
  // number.
  SetTextValue(key, "Body Fat Percentage", "3");
  RegCloseKey(key);
  ASSERT_TRUE(ReadChartZoom("Body Fat Percentage", &zoom));
  EXPECT_EQ(zoom, 2);
  ASSERT_TRUE(Stored("Body Fat Percentage", &stored));
  EXPECT_EQ(stored, 2u);

  // Of the 60 characters only the first 47 name the value, so two names alike that far would share
  // one zoom.
  const std::string longName(60, 'k');
  WriteChartZoom(longName.c_str(), 3);
  ASSERT_TRUE(Stored(longName.substr(0, 47).c_str(), &stored));
  EXPECT_EQ(stored, 3u);
}

}  // namespace
}  // namespace tv::test

// The chart page as the program shows it: the zoom kept per chart kind in the registry (written
// as 100% on first use, back for its kind when chosen again and after a restart, a stored number
// outside the zoom entries), the source replaced with the kind, a failed read shown in a message
// box; the five chart sources' names, colours, unit texts, value axis texts and "Error" series;
// and a picture of the page for each chart kind.
#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop/data/DataManager.h"
#include "desktop/data/ProgramFiles.h"
#include "desktop/ui/ChartDataSources.h"
#include "desktop/ui/ChartPage.h"
#include "desktop/ui/MainDlg.h"
#include "desktop/ui/PageFrame.h"
#include "desktop/ui/Templates.h"
#include "engine/NoxClasses.h"
#include "engine/NoxStatements.h"
#include "platform/mfc/GdiInternals.h"
#include "platform/mfc/WndInternals.h"
#include "tests/desktop/ui/ShellFixture.h"

namespace tv::test {
namespace {

using mfc::test::DialogRobot;
using mfc::test::Driver;

// Dates are plain decimal numbers, year, month, day, so 20260501 is 1 May 2026. Ordering two of
// them with <= works, but adding to one is right only while the result stays inside the same
// month; stepping over a month end needs AddDays.
constexpr DWORD kStart = 20260501;
constexpr DWORD kEnd = 20260801;

// COLORREF keeps red in the lowest byte and blue in the highest, the reverse of the usual RGB
// notation: 0x0080FF is red 255, green 128, blue 0.
constexpr COLORREF kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000, kOrange = 0x0080FF, kMagenta = 0xFF00FF;
// The series colours of the chart kinds, the first in each kind's legend first.
const std::vector<COLORREF> kWeightSeries = {kBlue, kRed};
// Order counts here, since the tests compare these lists element by element with what LegendOf
// reads from left to right.
const std::vector<COLORREF> kDietSeries = {kOrange, kBlue, kGreen};
const std::vector<COLORREF> kMeasurementSeries = {kRed, kGreen, kBlue, kMagenta};

// What the page's chart control shows now.
QImage ChartShown(DialogRobot& page) { return page.Item(IDC_CHART_CTRL)->GetWidget()->grab().toImage(); }

// Only an exact match counts. A pixel blended with the background at the edge of a line is no
// series colour, which keeps such shades out of the legend's list.
bool IsSeriesColour(COLORREF colour) {
  for (COLORREF series : {kRed, kGreen, kBlue, kOrange, kMagenta}) {
    if (colour == series) return true;
  }
  return false;
}

// The row of the legend's lines: the lowest that holds a series colour (-1 without a legend), and
// those colours left to right. The legend says which kind of source the chart shows.
struct Legend {
  // Stays -1 when no pixel of the picture has a series colour; colours is then empty too.
  int row = -1;
  std::vector<COLORREF> colours;
};
// Scans upwards from the bottom edge, so the legend has to lie below the plotted lines for its row
// to be the first one hit.
Legend LegendOf(const QImage& chart) {
  Legend legend;
  // The row is tested only here, not in the inner loop, so the row that sets it is still read to
  // its right end and gives all its colours.
  for (int y = chart.height() - 1; y >= 0 && legend.row < 0; --y) {
    for (int x = 0; x < chart.width(); ++x) {
      const COLORREF colour = mfc::FromQColor(chart.pixelColor(x, y));
      if (!IsSeriesColour(colour)) continue;
      legend.row = y;
      // A run of one colour is stored once, and background pixels between do not end the run:
      // blue, blue, gap, blue, red gives {blue, red}.
      if (legend.colours.empty() || legend.colours.back() != colour) legend.colours.push_back(colour);
    }
  }
  return legend;
}

// Whether any series' line runs above the legend: the source holds values.
bool ValuesShown(const QImage& chart) {
  // The four rows directly above the legend's row are left out, so that the thickness of the
  // legend's own lines is not taken for values. With the legend at row 300, rows 0 to 295 are
  // searched. Without a legend the bound is -5, the loop does not run and the answer is false.
  const Legend legend = LegendOf(chart);
  for (int y = 0; y < legend.row - 4; ++y)
    for (int x = 0; x < chart.width(); ++x)
      if (IsSeriesColour(mfc::FromQColor(chart.pixelColor(x, y)))) return true;
  return false;
}

// Each test starts with one seeded user and plan, held both in theDataManager and in the registry,
// and with the plan's daily database open. Tests can therefore ask the chart sources directly or
// run the whole program on the same data.
class ChartPageTest : public ShellTest {
 protected:
  void SetUp() override {
    CreateProductKey();
    SetDword("ModifyDate", 20260514);  // no backup due, so quitting asks nothing
    // The seeded user works in kilograms; the plan goes from 80 to 70 kg, 1 May to 1 August 2026.
    SeedUserAndPlan();
    // The records are read back after seeding, so user_ and plan_ hold the ids as stored, which
    // the steps below depend on.
    CNoxRecordset users;
    ASSERT_TRUE(theDataManager.UserDatabase.SelectUserProfile(users, 0));
    ASSERT_TRUE(theDataManager.UserDatabase.RsToVar(users, &user_));
    CNoxRecordset plans;
    ASSERT_TRUE(theDataManager.UserDatabase.SelectProgram(plans, 0));
    ASSERT_TRUE(theDataManager.UserDatabase.RsToVar(plans, &plan_));
    // The tests build days from kStart and kEnd and compare the sources' dates with them, so a
    // seed with other dates has to stop here.
    ASSERT_EQ(plan_.StartDate, kStart);
    ASSERT_EQ(plan_.EndDate, kEnd);
    // For tests that build a chart source without running the program: the sources take the units
    // and the date range from these two.
    theDataManager.CurrentUser = user_;
    theDataManager.CurrentPlan = plan_;
    // Daily records lie in a database of their own, named from the plan's id, and AddDay inserts
    // into it, so it has to be open before any test body runs.
    ASSERT_TRUE(theDataManager.ChangeDailyDatabase(DailyDatabaseName(plan_.ProgramID).c_str()))
        << theDataManager.ErrorText;
    SetDword("CurrentUserID", user_.UserID);
    SetDword("CurrentProgramID", plan_.ProgramID);
  }

  void AddDay(const DailySummaryRec& day) {
    // The plan's id is set on a copy, so callers fill in only the date and values and can reuse
    // their record for the next day.
    DailySummaryRec row(day);
    row.SumyProgramID = plan_.ProgramID;
    ASSERT_TRUE(theDataManager.DailyDatabase.InsertDailySummary(row)) << theDataManager.ErrorText;
  }

  // Every day of the plan as a person might log it: the weight going down with the ups and downs
  // of single days, calories eaten and burnt around the resting rate, blood pressure, and girths
  // shrinking slowly.
  void AddRealisticPlan() {
    DWORD date = kStart;
    // Both ends are included: 1 May to 1 August is 93 days, i running from 0 to 92. The weight's
    // trend thus falls from 80 to about 71.7, close to the plan's 70.
    for (int i = 0; date <= kEnd; ++i) {
      const double t = i;
      DailySummaryRec day;
      day.SumyDate = date;
      day.SumyActivityLevel = 1;
      day.SumyCurrentWeight = static_cast<float>(80 - 0.09 * t + 0.6 * std::sin(t * 0.9));
      day.SumyBMR = static_cast<float>(1850 - 1.5 * t);
      day.SumyCalories = static_cast<float>(1900 + 350 * std::sin(t * 1.3) + 120 * std::cos(t * 0.4));
      // Every seventh day, first at i = 5, has nothing burnt, so the line also drops to zero at
      // times.
      day.SumyCaloriesBurnt = static_cast<float>(i % 7 == 5 ? 0 : 250 + 150 * std::sin(t * 0.7));
      // Computed from the three values above, so it must come after them. On the first day that is
      // 2020 - 250 - 1850 = -80, a value below zero for the calorie chart.
      day.SumyCalorieBalance = day.SumyCalories - day.SumyCaloriesBurnt - day.SumyBMR;
      day.SumyBloodPressureHigh = static_cast<float>(128 - 0.05 * t + 6 * std::sin(t * 1.1));
      day.SumyBloodPressureLow = static_cast<float>(84 - 0.03 * t + 4 * std::cos(t * 0.8));
      day.SumyBMWaist = static_cast<float>(92 - 0.05 * t + 0.4 * std::sin(t));
      day.SumyBMWrist = 17;
      day.SumyBMHip = static_cast<float>(104 - 0.04 * t + 0.3 * std::cos(t));
      day.SumyBMForearm = static_cast<float>(28 - 0.01 * t);
      day.SumyBodyFatPercentage = static_cast<float>(27 - 0.03 * t + 0.3 * std::sin(t * 0.5));
      AddDay(day);
      // Moves date on in place, over month ends too; the loop's end depends on it.
      ASSERT_TRUE(AddDays(date, 1));
    }
  }

  void OnPage(const std::function<void(DialogRobot& page)>& body) {
    OnPageOf(IDC_BTN_CHARTS, PageKind::kChart, body);
  }

  // The default passed to GetDword, returned when the registry has no such value. It must differ
  // from every number a test stores or expects, here 0 to 4 and 7.
  static constexpr DWORD kMissing = 99;

  UserProfileRec user_{};
  ProgramRec plan_{};
};

TEST_F(ChartPageTest, FirstUseOfEachKindWritesOneHundredPercentAndShowsIt) {
  OnPage([&](DialogRobot& page) {
    EXPECT_EQ(Selected(page, IDC_CHART_KIND), "Weight");
    EXPECT_EQ(Selected(page, IDC_CHART_ZOOM), "100%");
    // The stored number is the position in the zoom box, not the percentage: 0 is 25%, 1 is 50%, 2
    // is 100%, 3 is 200% and 4 is 400%.
    EXPECT_EQ(GetDword("Weight", kMissing), 2u);
    EXPECT_EQ(GetDword("Calories", kMissing), kMissing) << "a kind's value is written when it is chosen";
    EXPECT_EQ(LegendOf(ChartShown(page)).colours, kWeightSeries);

    page.ChooseComboText(IDC_CHART_KIND, "Calories");
    EXPECT_EQ(Selected(page, IDC_CHART_ZOOM), "100%");
    EXPECT_EQ(GetDword("Calories", kMissing), 2u);
    EXPECT_EQ(LegendOf(ChartShown(page)).colours, kDietSeries) << "the source follows the kind";
  });
  EXPECT_TRUE(driver_.MessageBoxes().empty());
}

TEST_F(ChartPageTest, ZoomChosenForAKindComesBackForItAlsoAfterARestartAndOtherKindsKeepTheirOwn) {
  OnPage([&](DialogRobot& page) {
    page.ChooseComboText(IDC_CHART_KIND, "Calories");
    page.ChooseComboText(IDC_CHART_ZOOM, "400%");
    EXPECT_EQ(GetDword("Calories", kMissing), 4u);
    page.ChooseComboText(IDC_CHART_KIND, "Blood Pressure");
    EXPECT_EQ(Selected(page, IDC_CHART_ZOOM), "100%");
    page.ChooseComboText(IDC_CHART_ZOOM, "25%");
    page.ChooseComboText(IDC_CHART_KIND, "Calories");
    EXPECT_EQ(Selected(page, IDC_CHART_ZOOM), "400%");
    page.ChooseComboText(IDC_CHART_KIND, "Weight");
    EXPECT_EQ(Selected(page, IDC_CHART_ZOOM), "100%");
  });
  // Weight was only shown, never zoomed, so it holds the 2 from first use, while Blood Pressure
  // holds 0 for 25%.
  EXPECT_EQ(GetDword("Weight", kMissing), 2u);
  EXPECT_EQ(GetDword("Blood Pressure", kMissing), 0u);

  // The program ends and starts again on the same machine.
  OnPage([&](DialogRobot& page) {
    EXPECT_EQ(Selected(page, IDC_CHART_ZOOM), "100%");
    page.ChooseComboText(IDC_CHART_ZOOM, "200%");
    page.ChooseComboText(IDC_CHART_KIND, "Calories");
    EXPECT_EQ(Selected(page, IDC_CHART_ZOOM), "400%");
    page.ChooseComboText(IDC_CHART_KIND, "Blood Pressure");
    EXPECT_EQ(Selected(page, IDC_CHART_ZOOM), "25%");
  });
  // The run before ended on Blood Pressure, yet Weight's 200% is expected: the page opens on
  // Weight, and only the zoom is remembered, not the kind.
  OnPage([&](DialogRobot& page) { EXPECT_EQ(Selected(page, IDC_CHART_ZOOM), "200%"); });
  EXPECT_EQ(GetDword("Weight", kMissing), 3u);
  EXPECT_EQ(GetDword("Calories", kMissing), 4u);
}

TEST_F(ChartPageTest, StoredZoomOutsideTheEntriesLeavesTheZoomBoxWithoutSelectionUntilOneIsChosen) {
  // Stored before the page opens, because the page reads the zoom when it shows the kind.
  SetDword("Weight", 7);
  OnPage([&](DialogRobot& page) {
    // -1 is the combo box's answer for no selection.
    EXPECT_EQ(static_cast<CComboBox*>(page.Item(IDC_CHART_ZOOM))->GetCurSel(), -1);
    EXPECT_EQ(GetDword("Weight", kMissing), 7u) << "kept as it is";
    EXPECT_EQ(LegendOf(ChartShown(page)).colours, kWeightSeries);
    page.ChooseComboText(IDC_CHART_ZOOM, "50%");
    EXPECT_EQ(GetDword("Weight", kMissing), 1u);
  });
}

TEST_F(ChartPageTest, FailedReadShowsTheDataManagersSentenceAndLeavesTheChartWithoutValues) {
  CloseDatabases();
  bool ran = false;
  // OnPage does not fit here, as the table must be dropped after the start but before the click
  // that opens the page. So the body opens the page and quits by itself.
  RunProgram([&](DialogRobot& main) {
    // The table goes once the program runs: a start that finds it gone names the file and ends.
    ASSERT_EQ(NoxDropTable(theDataManager.DailyDatabase.Database.GetHandle(), "DailySummary"), NOX_OK);
    main.Click(IDC_BTN_CHARTS);
    CDialog* chart = PageSlot(PageKind::kChart);
    ASSERT_NE(chart, nullptr);
    DialogRobot page(*chart);
    // The legend does not depend on the read, so its colours still tell which source is shown
    // while no line is drawn above it.
    EXPECT_EQ(LegendOf(ChartShown(page)).colours, kWeightSeries);
    EXPECT_FALSE(ValuesShown(ChartShown(page)));
    page.ChooseComboText(IDC_CHART_KIND, "Body Measurements");
    EXPECT_EQ(LegendOf(ChartShown(page)).colours, kMeasurementSeries);
    EXPECT_FALSE(ValuesShown(ChartShown(page)));
    // A failed ASSERT leaves only the lambda, and a body that is never called fails nothing, so
    // the flag proves that it got to its end.
    ran = true;
    main.ChooseMenuItem(ID_FILE_QUIT);
  });
  EXPECT_TRUE(ran);
  const std::string sentence = "Look for daily summary record error! Please try again!";
  // One box for opening the page on Weight and one for changing to Body Measurements: each source
  // that is put in tries its own read.
  ASSERT_EQ(driver_.MessageBoxes().size(), 2u);
  for (const auto& box : driver_.MessageBoxes()) {
    EXPECT_EQ(box.text, sentence);
    EXPECT_EQ(box.caption, "Trimvantage");
    EXPECT_EQ(box.buttons, MB_OK);
  }
}

TEST_F(ChartPageTest, SourcesNameColourAndLabelTheirSeriesAndReadUnitsAndDatesWhenAsked) {
  DailySummaryRec day;
  day.SumyDate = kStart;
  day.SumyCurrentWeight = 79;
  day.SumyCalories = 2000;
  day.SumyBMR = 1600;
  day.SumyCaloriesBurnt = 300;
  day.SumyCalorieBalance = 100;
  day.SumyBloodPressureHigh = 120;
  day.SumyBloodPressureLow = 80;
  day.SumyBodyFatPercentage = 25;
  day.SumyBMWaist = 90;
  day.SumyBMWrist = 18;
  day.SumyBMHip = 100;
  day.SumyBMForearm = 27;
  AddDay(day);
  // The same record is used again, so the resting rate of 1600 and the girths carry over. The
  // balance fits both days: 2000 - 300 - 1600 = 100 and 1500 - 0 - 1600 = -100.
  day.SumyDate = kStart + 1;
  day.SumyCurrentWeight = 78;
  day.SumyCalories = 1500;
  day.SumyCaloriesBurnt = 0;
  day.SumyCalorieBalance = -100;
  day.SumyBloodPressureHigh = 130;
  day.SumyBloodPressureLow = 85;
  day.SumyBodyFatPercentage = 24;
  AddDay(day);

  const struct {
    // A factory rather than a finished source, so that each one is built inside the loop, after
    // the days are stored and the units set.
    std::function<std::unique_ptr<CChartDataSource>()> make;
    std::vector<std::string> names;
    std::vector<COLORREF> colors;
    COLORREF errorColor;
    const char* metricUnit;
    const char* poundUnit;
    const char* sample;
    // Step 0 is the lowest value over all series of the source and step 10 the highest, with equal
    // steps between. For the calories that is -100 to 2000, 210 a step, so step 5 reads 950; for
    // the girths 18 to 100, 8.2 a step, so step 5 reads 59.
    std::vector<std::string> labels;  // steps 0, 5 and 10
  } kCases[] = {
      // Weight: the line 80, 75 and the weights 79, 78.
      {[] { return std::make_unique<CWeightChartData>(); }, {"Target Weight", "Actual Weight"}, {kBlue, kRed}, kGreen,
       "kg", "lbs", "112.1", {"75.0", "77.5", "80.0"}},
      {[] { return std::make_unique<CDietChartData>(); }, {"Diet In", "Burnt", "Blance"}, {kOrange, kBlue, kGreen}, 0,
       "cal", "cal", "0000", {"-100", "950", "2000"}},
      {[] { return std::make_unique<CBloodPressureChartData>(); }, {"Systolic", "Diastolic"}, {kRed, kGreen}, kGreen,
       "mmHg", "mmHg", "000", {"80", "105", "130"}},
      {[] { return std::make_unique<CBodyFatChartData>(); }, {"Body Fat Percentage"}, {kBlue}, kGreen, "%", "%",
       "000.0%", {"24.0%", "24.5%", "25.0%"}},
      {[] { return std::make_unique<CMeasurementChartData>(); }, {"Waist", "Wrist", "Hip", "Forearm"},
       {kRed, kGreen, kBlue, kMagenta}, 0, "cm", "in", "000", {"18", "59", "100"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.names[0]);
    // Set anew for each source, because the round before leaves the units at 0.
    theDataManager.CurrentUser.Units = 1;
    const std::unique_ptr<CChartDataSource> source = c.make();
    ASSERT_EQ(source->GetSeriesCount(), static_cast<int>(c.names.size()));
    for (int s = 0; s < source->GetSeriesCount(); ++s) {
      EXPECT_EQ(source->GetSeriesName(s), c.names[static_cast<std::size_t>(s)]);
      EXPECT_EQ(source->GetSeriesColor(s), c.colors[static_cast<std::size_t>(s)]);
      EXPECT_NE(source->GetSeriesValues(s), nullptr);
    }
    // The nearest index on either side of the valid range.
    for (int outside : {-1, source->GetSeriesCount()}) {
      EXPECT_EQ(source->GetSeriesName(outside), "Error");
      EXPECT_EQ(source->GetSeriesColor(outside), c.errorColor);
      EXPECT_EQ(source->GetSeriesValues(outside), nullptr);
    }
    EXPECT_EQ(source->GetValueCount(), 2);
    EXPECT_EQ(source->GetStepCount(), 10);
    EXPECT_EQ(source->GetSampleLabel(), c.sample);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ((std::vector<std::string>{source->GetAxisLabel(0), source->GetAxisLabel(5), source->GetAxisLabel(10)}),
              c.labels);

    EXPECT_EQ(source->GetUnitText(), c.metricUnit);
    // Changed under a living source, which shows that the unit text is not fixed when the source
    // is built.
    theDataManager.CurrentUser.Units = 0;
    EXPECT_EQ(source->GetUnitText(), c.poundUnit) << "the user's units when asked";
    int start = 0, end = 0;
    source->GetDateRange(&start, &end);
    EXPECT_EQ(start, static_cast<int>(kStart));
    EXPECT_EQ(end, static_cast<int>(kEnd));
    theDataManager.CurrentPlan.EndDate = 20260901;
    source->GetDateRange(&start, &end);
    EXPECT_EQ(end, 20260901) << "the current plan's when asked";
    // Puts the end date back to 1 August, which the next source's range is compared with.
    theDataManager.CurrentPlan = plan_;
  }
  EXPECT_TRUE(driver_.MessageBoxes().empty());
}

TEST_F(ChartPageTest, PicturesOfEachChartKindOverARealisticPlan) {
  AddRealisticPlan();
  const struct {
    const char* kind;
    const char* file;
  } kKinds[] = {{"Weight", "chart_weight.png"},
                {"Calories", "chart_calories.png"},
                {"Blood Pressure", "chart_blood_pressure.png"},
                {"Body Fat Percentage", "chart_body_fat.png"},
                {"Body Measurements", "chart_measurements.png"}};
  OnPage([&](DialogRobot& page) {
    for (const auto& k : kKinds) {
      // The page already opens on Weight, so the first kind needs no choice.
      if (Selected(page, IDC_CHART_KIND) != k.kind) page.ChooseComboText(IDC_CHART_KIND, k.kind);
      EXPECT_TRUE(ValuesShown(ChartShown(page))) << k.kind;
      // Lets waiting paint events run, so that the picture shows the finished page.
      Driver::ProcessEvents();
      // The picture takes in the whole page and is not compared with anything here; the check
      // above only asks for a drawn line.
      SavePicture(page.Dialog(), k.file);
    }
  });
  EXPECT_TRUE(driver_.MessageBoxes().empty());
}

}  // namespace
}  // namespace tv::test

// The dialogs of the tracking day through the test driver: the daily summary and journal, the
// daily values and the tools, on a seeded plan whose daily database is open, with the tracking day
// 14 May 2026 and the page rectangle of the main window. Their pictures are written next to the
// test program.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "desktop/data/DataManager.h"
#include "desktop/data/ProgramFiles.h"
#include "desktop/ui/DailySummary.h"
#include "desktop/ui/DailyValues.h"
#include "desktop/ui/MainDlg.h"
#include "desktop/ui/PageFrame.h"
#include "desktop/ui/Templates.h"
#include "desktop/ui/Tools.h"
#include "platform/mfc/Menu.h"
#include "tests/desktop/ui/ShellFixture.h"

namespace tv::test {
namespace {

using mfc::test::DialogRobot;
using mfc::test::Driver;
using Texts = std::vector<std::string>;

// Dates travel as one decimal number, year then month then day, so 20260514 is 14 May 2026. SetUp
// makes this the tracking day, so a row inserted under it is the one the dialogs open on.
constexpr DWORD kToday = 20260514;

SYSTEMTIME Day(DWORD date) { return SystemTimeOfDate(date); }

// Index of the chosen entry, or CB_ERR when nothing is chosen. The cast is unchecked, so the id
// has to belong to a combo box.
int Selection(DialogRobot& r, int id) { return static_cast<CComboBox*>(r.Item(id))->GetCurSel(); }

// Builds expected texts from numbers, so a test states the value and not its digits. A result
// beyond 127 characters would be cut.
std::string Format(const char* format, double value) {
  char text[128];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// Fixture for the day's dialogs. SetUp loads the seeded user and plan into the global data manager
// and opens the plan's daily database; a test then adjusts the user, the plan or the day's row
// before it opens a dialog, scripts the dialog through the robot, and afterwards reads the row
// back through Stored. Rows go in and come out through the database, so a test sees what was
// really stored and not what a dialog still holds.
class DayDialogsTest : public ShellTest {
 protected:
  // The order matters: the seeded rows must exist before they are selected, and the plan must be
  // loaded before the daily database is opened, because Plan() takes its number from CurrentPlan.
  // A failed assertion here ends SetUp, and gtest then skips the test body.
  void SetUp() override {
    RegisterShellTemplates();
    CreateProductKey();
    SeedUserAndPlan();
    CNoxRecordset users;
    ASSERT_TRUE(theDataManager.UserDatabase.SelectUserProfile(users, 0));
    ASSERT_TRUE(theDataManager.UserDatabase.RsToVar(users, &theDataManager.CurrentUser));
    CNoxRecordset plans;
    ASSERT_TRUE(theDataManager.UserDatabase.SelectProgram(plans, 0));
    ASSERT_TRUE(theDataManager.UserDatabase.RsToVar(plans, &theDataManager.CurrentPlan));
    ASSERT_TRUE(theDataManager.ChangeDailyDatabase(DailyDatabaseName(Plan()).c_str())) << theDataManager.ErrorText;
    TrackingDay = kToday;
    PageRect = CRect(5, 55, 723, 546);  // as the main window sets it
  }

  // Read from the current plan at each call, so the number is meaningful once SetUp has loaded the
  // plan.
  static WORD Plan() { return theDataManager.CurrentPlan.ProgramID; }
  static CDailyDB& Daily() { return theDataManager.DailyDatabase; }

  // Fills in just the program and the date by which Stored looks the row up. A test sets the other
  // fields it cares about before it calls Insert.
  static DailySummaryRec NewDay(DWORD date) {
    DailySummaryRec day;
    day.SumyProgramID = Plan();
    day.SumyDate = date;
    return day;
  }
  // The assertion leaves this helper but not the calling test, which goes on with the failure
  // recorded and then usually fails again at its own checks.
  static void Insert(const DailySummaryRec& day) {
    ASSERT_TRUE(Daily().InsertDailySummary(day)) << theDataManager.ErrorText;
  }
  // The stored row of the day; none when the day has no row.
  static std::optional<DailySummaryRec> Stored(DWORD date) {
    DailySummaryRec day;
    bool found = false;
    // A failed read is recorded as a test failure, so in a passing test an empty result really
    // means that the day has no row. Callers have to check the result before they use its fields.
    EXPECT_TRUE(Daily().ReadDailySummary(Plan(), date, day, &found)) << theDataManager.ErrorText;
    if (!found) return std::nullopt;
    return day;
  }
  static void AddFood(const char* name, float fat, float saturated, float cholesterol, float sodium, float carbs,
                      float fiber, float protein, float sugar) {
    // Starts from zeros, then fills in a lunch of quantity 1 with a fixed 500 calories. Several
    // calls add several rows to the same day, which the daily values dialog is expected to sum.
    DailyDietRec row{};
    row.DietProgramID = Plan();
    row.DietDate = kToday;
    row.DietMealType = kMealLunch;
    std::strcpy(row.DietFoodName, name);
    row.DietQuantity = 1;
    row.Units = 100;
    row.DietCalories = 500;
    row.DietFat = fat, row.DietSaturatedFat = saturated, row.DietCholesterol = cholesterol;
    row.DietSodium = sodium, row.DietCarbohydrates = carbs, row.DietFiber = fiber, row.DietProtein = protein;
    row.DietSugar = sugar;
    ASSERT_TRUE(Daily().AddDailyDiet(row)) << theDataManager.ErrorText;
  }

  // Opens the dialog, writes its picture into the build folder, closes it with `close`, and
  // answers the texts it showed cut off.
  template <typename Dialog>
  Texts PictureOf(const char* name, int close) {
    // The link /proc/self/exe names the running program, so the picture lands beside it whatever
    // the working directory is.
    const std::filesystem::path png = std::filesystem::read_symlink("/proc/self/exe").parent_path() / name;
    Dialog dialog;
    // Callers compare the result with an empty list. The placeholder makes that comparison fail
    // when the dialog never runs its script, which would otherwise look like a dialog with nothing
    // cut off.
    Texts clipped{"not opened"};
    driver_.RunModal(dialog, [&](DialogRobot& r) {
      EXPECT_TRUE(Driver::SaveWindowPng(r.Dialog(), png.string()));
      clipped = Driver::ClippedTexts(r.Dialog());
      r.Click(close);
    });
    return clipped;
  }

  // The texts of the recorded boxes in order. Comparing the whole list checks the wording, the
  // sequence and that no further box appeared.
  Texts BoxTexts() const {
    Texts texts;
    for (const auto& box : driver_.MessageBoxes()) texts.push_back(box.text);
    return texts;
  }
};

// --- Daily summary ------------------------------------------------------------------------------

TEST_F(DayDialogsTest, SummaryShowsTheDayInTheUsersUnitsAndADayWithoutARowAsZeros) {
  // Differs from the level 1 of the row for 12 May, so the test can tell the plan's level from a
  // level of the day's own.
  theDataManager.CurrentPlan.DefaultActiveLevel = 3;
  DailySummaryRec today = NewDay(kToday);
  today.SumyActivityLevel = kEstimatedDay;
  today.SumyCurrentWeight = 70;
  today.SumyCalories = 1800.5f;
  today.SumyBloodPressureHigh = 120;
  today.SumyBMWaist = 80;
  today.SumyBMWrist = 16;
  today.SumyBMHip = 95;
  today.SumyBMForearm = 25.4f;
  today.SumyWaterIntake = 1.5f;
  today.SumyBodyFatPercentage = 22.4f;
  std::strcpy(today.SumyDailyJournal, "Long walk.");
  Insert(today);
  DailySummaryRec earlier = NewDay(20260512);
  earlier.SumyActivityLevel = 1;
  earlier.SumyBMR = 1500;
  Insert(earlier);

  const int allBoxes[] = {IDC_SUMY_WEIGHT,  IDC_SUMY_CALORIES, IDC_SUMY_BURNT,         IDC_SUMY_BMR,
                          IDC_SUMY_BALANCE, IDC_SUMY_BUDGET,   IDC_SUMY_PRESSURE_HIGH, IDC_SUMY_PRESSURE_LOW,
                          IDC_SUMY_WAIST,   IDC_SUMY_WRIST,    IDC_SUMY_HIP,           IDC_SUMY_FOREARM,
                          IDC_SUMY_WATER,   IDC_SUMY_BODY_FAT, IDC_SUMY_JOURNAL};
  // The rows hold kilograms and centimetres, and units 0 converts them for display: 70 kg is
  // 154.32 lb, 80 cm / 2.54 is 31.50 inches and 25.4 cm is 10.00 inches. Units 1 shows the stored
  // numbers as they are.
  const struct {
    WORD units;
    const char* weightUnit;
    const char* girthUnit;
    const char* weight;
    const char* waist;
    const char* forearm;
  } cases[] = {
      {0, "Lb", "Inch", "154.32", "31.50", "10.00"},
      {1, "Kg", "Cm", "70.00", "80.00", "25.40"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.units);
    // Set before the dialog is created, as each pass checks a newly opened dialog under one unit
    // system.
    theDataManager.CurrentUser.Units = c.units;
    HOPENdAILYSUMY dialog;
    driver_.RunModal(dialog, [&](DialogRobot& r) {
      EXPECT_EQ(Text(r, IDC_SUMY_WEIGHT_UNIT), c.weightUnit);
      for (int id : {IDC_SUMY_WAIST_UNIT, IDC_SUMY_WRIST_UNIT, IDC_SUMY_HIP_UNIT, IDC_SUMY_FOREARM_UNIT}) {
        EXPECT_EQ(Text(r, id), c.girthUnit);
      }
      EXPECT_EQ(Text(r, IDC_SUMY_WEIGHT), c.weight);
      EXPECT_EQ(Text(r, IDC_SUMY_WAIST), c.waist);
      EXPECT_EQ(Text(r, IDC_SUMY_FOREARM), c.forearm);
      EXPECT_EQ(Text(r, IDC_SUMY_CALORIES), "1800.50");
      EXPECT_EQ(Text(r, IDC_SUMY_PRESSURE_HIGH), "120.00");
      EXPECT_EQ(Text(r, IDC_SUMY_WATER), "1.50");
      EXPECT_EQ(Text(r, IDC_SUMY_BODY_FAT), "22.40");
      EXPECT_EQ(Text(r, IDC_SUMY_JOURNAL), "Long walk.");
      EXPECT_EQ(Selection(r, IDC_SUMY_ACTIVITY), 3) << "a day without a level of its own shows the plan's";

      r.PickDate(IDC_SUMY_DATE, Day(20260513));
      // The journal box is in the list too, so it is also expected to read 0.00 on a day without a
      // row. The numbers of 14 May must not linger in any of these boxes.
      for (int id : allBoxes) EXPECT_EQ(Text(r, id), "0.00") << id;
      EXPECT_EQ(Selection(r, IDC_SUMY_ACTIVITY), CB_ERR);

      r.PickDate(IDC_SUMY_DATE, Day(20260512));
      // This row has a level of its own, so 1 is shown and not the plan's 3.
      EXPECT_EQ(Selection(r, IDC_SUMY_ACTIVITY), 1);
      EXPECT_EQ(Text(r, IDC_SUMY_BMR), "1500.00");
      r.PressKey(VK_ESCAPE);
    });
    EXPECT_TRUE(dialog.IsEnded());
  }
  EXPECT_TRUE(driver_.MessageBoxes().empty());
  EXPECT_TRUE(driver_.Errors().empty());
}

// --- Daily journal ------------------------------------------------------------------------------

TEST_F(DayDialogsTest, JournalOfAnotherDayIsShownAndADayWithoutARowGetsOne) {
  DailySummaryRec earlier = NewDay(20260512);
  earlier.SumyActivityLevel = 2;
  earlier.SumyCurrentWeight = 79;
  std::strcpy(earlier.SumyDailyJournal, "Rest day");
  Insert(earlier);

  HOPENDAILYJOURNAL dialog;
  // Three days are visited, but OK is pressed on 13 May alone. The checks below rest on that: the
  // day shown at OK gets a row, and the days merely looked at stay as they were.
  const INT_PTR result = driver_.RunModal(dialog, [&](DialogRobot& r) {
    EXPECT_EQ(Text(r, IDC_JOURNAL_TEXT), "");
    r.PickDate(IDC_JOURNAL_DATE, Day(20260512));
    EXPECT_EQ(Text(r, IDC_JOURNAL_TEXT), "Rest day");
    r.PickDate(IDC_JOURNAL_DATE, Day(20260513));
    // The text of 12 May has to disappear when a day without a row is picked, or OK would store it
    // under the wrong date.
    EXPECT_EQ(Text(r, IDC_JOURNAL_TEXT), "");
    r.TypeText(IDC_JOURNAL_TEXT, "Ran 5 km");
    r.Click(IDOK);
  });
  EXPECT_EQ(result, IDOK);
  const std::optional<DailySummaryRec> created = Stored(20260513);
  ASSERT_TRUE(created);
  EXPECT_STREQ(created->SumyDailyJournal, "Ran 5 km");
  // The row for 12 May holds level 2 and weight 79. Zeros here show that the new row takes nothing
  // over from the day displayed before it.
  EXPECT_EQ(created->SumyActivityLevel, 0);
  for (float value : {created->SumyCurrentWeight, created->SumyCalories, created->SumyBMR, created->SumyFoodBudget,
                      created->SumyBMWaist, created->SumyBodyFatPercentage}) {
    EXPECT_EQ(value, 0);
  }
  EXPECT_FALSE(Stored(kToday)) << "the tracking day was only looked at";
  EXPECT_STREQ(Stored(20260512)->SumyDailyJournal, "Rest day");
  EXPECT_TRUE(driver_.MessageBoxes().empty());
}

// The seeded plan counts 30 April as before its start and 2 August as after its end. The date can
// be picked and text typed; the refusal comes with OK, which leaves the dialog open and stores no
// row, so the script has to leave with Cancel.
TEST_F(DayDialogsTest, AJournalForADateOutsideThePlanIsRefusedWithThePlansDateMessage) {
  struct Case {
    DWORD date;
    const char* message;
  };
  const Case cases[] = {
      {20260430, "Start Date cannot be earlier than Plan's Start Date!"},
      {20260802, "Start Date cannot be later than Plan's End Date!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    HOPENDAILYJOURNAL dialog;
    // Recorded boxes pile up from one dialog to the next. Clearing them lets the count of 1 and
    // the index 0 below refer to this case alone.
    driver_.ClearMessageBoxes();
    driver_.RunModal(dialog, [&](DialogRobot& r) {
      r.PickDate(IDC_JOURNAL_DATE, Day(c.date));
      r.TypeText(IDC_JOURNAL_TEXT, "Outside");
      r.Click(IDOK);
      EXPECT_FALSE(dialog.IsEnded());
      ASSERT_EQ(driver_.MessageBoxes().size(), 1u);
      EXPECT_EQ(driver_.MessageBoxes()[0].text, c.message);
      r.Click(IDCANCEL);
    });
    EXPECT_FALSE(Stored(c.date));
  }
}

TEST_F(DayDialogsTest, JournalLongerThanTheBoxTakesIsShownAndStoredWholeUnlessChanged) {
  // As the handheld writes it: longer than anyone can type, with bare line feeds.
  std::string journal;
  // Ten lines of 27 characters make 270 and the next, of 28, makes 298, still under 300, so a
  // twelfth is added. The loop ends with 326 characters in 12 lines.
  for (int i = 0; journal.size() < 300; ++i) journal += "Line " + std::to_string(i) + " of the day's notes.\n";
  DailySummaryRec day = NewDay(kToday);
  day.SumyActivityLevel = 2;
  day.SumyCurrentWeight = 80.5f;
  day.SumyBMWaist = 90;
  std::strcpy(day.SumyDailyJournal, journal.c_str());
  Insert(day);

  std::string shown;
  HOPENDAILYJOURNAL unchanged;
  EXPECT_EQ(driver_.RunModal(unchanged,
                             [&](DialogRobot& r) {
                               shown = Text(r, IDC_JOURNAL_TEXT);
                               r.Click(IDOK);
                             }),
            IDOK);
  EXPECT_GT(shown.size(), journal.size()) << "every line is shown, each ending as the box ends lines";
  std::optional<DailySummaryRec> stored = Stored(kToday);
  ASSERT_TRUE(stored);
  // The box shows the text with other line ends than the row holds. Storing the box's text on an
  // OK without an edit would change the journal, so the row must still equal the original with its
  // bare line feeds.
  EXPECT_EQ(std::string(stored->SumyDailyJournal), journal);
  EXPECT_EQ(stored->SumyActivityLevel, 2);
  EXPECT_FLOAT_EQ(stored->SumyCurrentWeight, 80.5f);
  EXPECT_FLOAT_EQ(stored->SumyBMWaist, 90);

  // What the user types is held to the box's limit and stored as the box holds it.
  HOPENDAILYJOURNAL typed;
  EXPECT_EQ(driver_.RunModal(typed,
                             [&](DialogRobot& r) {
                               // Longer than kJournalTypingLimit, so the box has to cut it. The
                               // stored text is expected to be nothing but x, which means that
                               // TypeText replaces the old journal and does not add to it.
                               r.TypeText(IDC_JOURNAL_TEXT, std::string(300, 'x'));
                               r.Click(IDOK);
                             }),
            IDOK);
  stored = Stored(kToday);
  ASSERT_TRUE(stored);
  EXPECT_EQ(std::string(stored->SumyDailyJournal), std::string(kJournalTypingLimit, 'x'));
  EXPECT_TRUE(driver_.MessageBoxes().empty());
}

// Saving is made to fail while the dialog is open. The user must be told with one error box, and
// the text must still be there so that nothing typed is lost.
TEST_F(DayDialogsTest, JournalThatCannotBeStoredKeepsTheDialogOpenWithTheSentence) {
  DailySummaryRec day = NewDay(kToday);
  // A journal written elsewhere, longer than the box takes.
  const std::string tooLong(700, 'j');
  // Space for 700 characters and the closing zero has to be reserved before the copy on the next
  // line.
  ASSERT_TRUE(day.ReserveJournal(tooLong.size() + 1));
  std::strcpy(day.SumyDailyJournal, tooLong.c_str());
  Insert(day);
  const struct {
    const char* what;
    std::function<void()> breakStore;
    const char* sentence;
  } cases[] = {
      {"daily database closed", [] { Daily().CloseDatabase(); },
       "Look for daily summary record error! Please try again!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    driver_.ClearMessageBoxes();
    HOPENDAILYJOURNAL dialog;
    bool openAfterOk = false;
    std::string textAfterOk;
    driver_.RunModal(dialog, [&](DialogRobot& r) {
      // Has to run inside the script: the dialog reads the journal when it opens, so the store may
      // break only after that. Broken earlier, there would be no text to keep.
      c.breakStore();
      r.Click(IDOK);
      // Noted before Cancel is clicked, since afterwards the dialog is ended whatever OK did.
      openAfterOk = !dialog.IsEnded();
      textAfterOk = Text(r, IDC_JOURNAL_TEXT);
      r.Click(IDCANCEL);
    });
    EXPECT_TRUE(openAfterOk);
    EXPECT_EQ(textAfterOk, tooLong);
    ASSERT_EQ(driver_.MessageBoxes().size(), 1u);
    EXPECT_EQ(driver_.MessageBoxes()[0].text, c.sentence);
    EXPECT_EQ(driver_.MessageBoxes()[0].caption, "Error!");
  }
}

// --- Daily values -------------------------------------------------------------------------------

TEST_F(DayDialogsTest, DailyValuesShowTheDaysIntakeAgainstTheValuesOfTheCalorieLevel) {
  AddFood("OATS", 20, 6, 150, 1000, 200, 10, 30, 12);
  AddFood("SOUP", 12.5f, 4, 60, 1400, 40, 5, 21, 3);
  // Sums of the two foods above, for example fat 20 + 12.5 = 32.5 g and sodium 1000 + 1400 = 2400
  // mg. The order is that of the list's rows, which the index i follows throughout this test.
  const float intake[kNutrientTotalCount] = {32.5f, 10, 210, 2400, 240, 15, 51, 15};
  const char* const names[kNutrientTotalCount] = {"Fat", "SFat", "Chole", "Na", "Cb", "Fib", "Pr", "Sugar"};
  const char* const units[kNutrientTotalCount] = {"g", "g", "mg", "mg", "g", "g", "g", "g"};
  // Grams per calorie of the diet, rounded half up; cholesterol and sodium fixed; sugar none.
  auto recommended = [](int i, double level) -> double {
    const double perCalorie[] = {0.0325, 0.01, 0, 0, 0.15, 0.0125, 0.0255, 0};
    if (i == 2) return 300;
    if (i == 3) return 2400;
    return static_cast<int>(level * perCalorie[i] + 0.5);
  };
  auto expectRows = [&](DialogRobot& r, double level) {
    auto* list = static_cast<CListCtrl*>(r.Item(IDC_VALUES_LIST));
    ASSERT_EQ(list->GetItemCount(), kNutrientTotalCount);
    for (int i = 0; i < kNutrientTotalCount; ++i) {
      SCOPED_TRACE(names[i]);
      EXPECT_EQ(list->GetItemText(i, kValueName), names[i]);
      EXPECT_EQ(list->GetItemText(i, kValueUnit), units[i]);
      EXPECT_EQ(list->GetItemText(i, kValueIntake), Format("%.2f", intake[i]));
      EXPECT_EQ(list->GetItemText(i, kValueRecommended), Format("%.2f", recommended(i, level)));
      // Sugar, row 7, has no recommended value, so its percentage reads N/A. The condition also
      // keeps the expected value from being divided by zero.
      EXPECT_EQ(list->GetItemText(i, kValuePercent),
                i == 7 ? "N/A" : Format("%.2f", intake[i] / recommended(i, level) * 100));
    }
  };

  // A level between two entries selects the lower one, yet the values are worked out for the exact
  // level: 2200 shows entry 3, which stands for 2000, with the figures for 2200. Levels 0 and 5200
  // fit no entry, so nothing is selected and the figures are those for 2500.
  const struct {
    WORD planLevel;
    int selection;
    double valuesFor;
  } opening[] = {{2000, 3, 2000}, {2200, 3, 2200}, {0, CB_ERR, 2500}, {5200, CB_ERR, 2500}};
  for (const auto& c : opening) {
    SCOPED_TRACE(c.planLevel);
    theDataManager.CurrentPlan.DefaultCaloriesLevel = c.planLevel;
    HDAILYVALUE dialog;
    driver_.RunModal(dialog, [&](DialogRobot& r) {
      EXPECT_EQ(Selection(r, IDC_VALUES_LEVEL), c.selection);
      expectRows(r, c.valuesFor);
      r.Click(IDOK);
    });
  }

  // A level chosen in the box is kept by the current plan for the rest of the run, not stored.
  theDataManager.CurrentPlan.DefaultCaloriesLevel = 2000;
  HDAILYVALUE dialog;
  driver_.RunModal(dialog, [&](DialogRobot& r) {
    // Entry 9 stands for 5000 calories and entry 0 for 500, the two ends that the checks below
    // expect.
    r.ChooseComboItem(IDC_VALUES_LEVEL, 9);
    expectRows(r, 5000);
    // On paper 5000 * 0.0255 is 127.5, which would round up to 128. The nearest double to 0.0255
    // is slightly smaller, the product falls just below the half, and the cast gives 127.
    // Computing in float or in another order could change this figure.
    EXPECT_EQ(static_cast<CListCtrl*>(r.Item(IDC_VALUES_LIST))->GetItemText(6, kValueRecommended), "127.00");
    r.ChooseComboItem(IDC_VALUES_LEVEL, 0);
    expectRows(r, 500);
    r.Click(IDOK);
  });
  EXPECT_EQ(theDataManager.CurrentPlan.DefaultCaloriesLevel, 500);
  CNoxRecordset plans;
  ProgramRec stored{};
  // Reads the plan afresh into a separate record, because CurrentPlan already holds the chosen 500
  // and would say nothing about the database.
  ASSERT_TRUE(theDataManager.UserDatabase.SelectProgram(plans, Plan()));
  ASSERT_TRUE(theDataManager.UserDatabase.RsToVar(plans, &stored));
  EXPECT_NE(stored.DefaultCaloriesLevel, 500);
  EXPECT_TRUE(driver_.MessageBoxes().empty());
}

// --- Tools --------------------------------------------------------------------------------------

TEST_F(DayDialogsTest, BmrUnderKilogramsAndCentimetresAndUnderFeetAndInches) {
  // Without a row for the day, opening the tools brings up a box of its own, and the count of one
  // box below would be wrong.
  Insert(NewDay(kToday));
  UserProfileRec& user = theDataManager.CurrentUser;
  user.Gender = 1;
  user.Age = 30;
  const CCalculator& calc = theDataManager.Calculator;
  float pounds154 = 0;
  // The expected result goes through the calculator's own conversions: 154 lb to kilograms, and 5
  // ft 10 in, which is 70 inches * 2.54 = 177.8 cm, the height given to the user in the second
  // case.
  calc.LbsToKg(pounds154, 154.0f);
  float fiveTen = 0;
  calc.FeetInchesToCm(fiveTen, 5, 10);
  const struct {
    WORD units;
    float height;
    const char* weight;
    const char* heightShown;
    const char* inchesShown;
    float expected;
  } cases[] = {
      {1, 175, "70", "175.00", "", calc.CalcBMR(1, 175, 70, 30)},
      {0, 177.8f, "154", "5.00", "10.00", calc.CalcBMR(1, fiveTen, pounds154, 30)},
      // Typed with a decimal point, which the field keeps.
      {1, 175, "70.5", "175.00", "", calc.CalcBMR(1, 175, 70.5f, 30)},
  };
  // Fixed numbers for the first two cases. The expected values come from the same calculator as
  // the dialog's, so without these lines an error in it would go unnoticed.
  EXPECT_NEAR(cases[0].expected, 1696, 0.01);
  EXPECT_NEAR(cases[1].expected, 1708.0, 0.01);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.units);
    user.Units = c.units;
    user.Height = c.height;
    driver_.ClearMessageBoxes();
    HTOOLS dialog;
    bool inchesShown = false;
    driver_.RunModal(dialog, [&](DialogRobot& r) {
      EXPECT_EQ(Text(r, IDC_TOOLS_AGE), "30.0");
      EXPECT_EQ(Text(r, IDC_TOOLS_HEIGHT), c.heightShown);
      EXPECT_EQ(Text(r, IDC_TOOLS_INCHES), c.inchesShown);
      EXPECT_EQ(Selection(r, IDC_TOOLS_GENDER), 1);
      // Visibility has to be read while the dialog is open. The inches box and its label belong to
      // units 0; under units 1 the height is one number in centimetres.
      inchesShown = r.Item(IDC_TOOLS_INCHES)->IsWindowVisible() && r.Item(IDC_TOOLS_INCHES_LABEL)->IsWindowVisible();
      r.TypeText(IDC_TOOLS_WEIGHT, c.weight);
      r.Click(IDC_TOOLS_CAL_BMR);
      r.Click(IDOK);
    });
    EXPECT_EQ(inchesShown, c.units == 0);
    ASSERT_EQ(driver_.MessageBoxes().size(), 1u);
    EXPECT_EQ(driver_.MessageBoxes()[0].text, Format("Your BMR base is: %f", c.expected));
    EXPECT_EQ(driver_.MessageBoxes()[0].icon, MB_ICONINFORMATION);
  }
}

TEST_F(DayDialogsTest, BodyFatIsStoredInTheDaysSummaryWithTheFourMeasurements) {
  DailySummaryRec day = NewDay(kToday);
  day.SumyActivityLevel = 1;
  day.SumyCurrentWeight = 70.9f;
  day.SumyWaterIntake = 2;
  Insert(day);
  theDataManager.CurrentUser.Gender = 0;
  // Answers are used up in the order of the boxes: OK for the body fat result, then Yes for the
  // overwrite question. They are queued beforehand because both boxes open during the one click on
  // save.
  driver_.AnswerMessageBoxes({IDOK, IDYES});
  HTOOLS dialog;
  driver_.RunModal(dialog, [&](DialogRobot& r) {
    EXPECT_EQ(Text(r, IDC_TOOLS_WEIGHT), "70.90");
    EXPECT_EQ(Text(r, IDC_TOOLS_WATER), "2.00");
    // The girths are expected back in the row exactly as typed, so this test relies on the seeded
    // user working in centimetres. Under inches 16 would be stored as 40.64.
    for (auto [id, text] : {std::pair{IDC_TOOLS_WRIST, "16"}, std::pair{IDC_TOOLS_WAIST, "75"},
                            std::pair{IDC_TOOLS_HIP, "100"}, std::pair{IDC_TOOLS_FOREARM, "25"}}) {
      r.TypeText(id, text);
    }
    r.Click(IDC_TOOLS_SAVE_MEASUREMENTS);
    r.Click(IDOK);
  });
  // The calculation takes whole kilograms; what is to be stored is known before the question.
  const float expected = theDataManager.Calculator.CalcBodyFat(0, 70, 16, 75, 100, 25);
  ASSERT_EQ(BoxTexts(), (Texts{Format("Your Body Fat Percentage Is: %f", expected),
                               "Do you want to over write the old record?"}));
  EXPECT_EQ(driver_.MessageBoxes()[1].caption, "Trimvantage Version 4.1");
  const std::optional<DailySummaryRec> stored = Stored(kToday);
  ASSERT_TRUE(stored);
  EXPECT_NEAR(stored->SumyBodyFatPercentage, expected, 0.005);
  EXPECT_GT(stored->SumyBodyFatPercentage, 0);
  EXPECT_FLOAT_EQ(stored->SumyBMWrist, 16);
  EXPECT_FLOAT_EQ(stored->SumyBMWaist, 75);
  EXPECT_FLOAT_EQ(stored->SumyBMHip, 100);
  EXPECT_FLOAT_EQ(stored->SumyBMForearm, 25);
  // Water, weight and activity level are not part of this save. The update has to carry them over
  // from the existing row.
  EXPECT_FLOAT_EQ(stored->SumyWaterIntake, 2);
  EXPECT_FLOAT_EQ(stored->SumyCurrentWeight, 70.9f);
  EXPECT_EQ(stored->SumyActivityLevel, 1);
}

TEST_F(DayDialogsTest, NoToTheOverwriteQuestionStoresNothing) {
  DailySummaryRec day = NewDay(kToday);
  day.SumyCurrentWeight = 80;
  day.SumyBMWaist = 90;
  day.SumyBodyFatPercentage = 25;
  day.SumyBloodPressureHigh = 130;
  Insert(day);
  // The weight of 80 comes from the day's row, and the four girths are the 50 typed in below.
  const float bodyFat = theDataManager.Calculator.CalcBodyFat(theDataManager.CurrentUser.Gender, 80, 50, 50, 50, 50);
  const struct {
    int save;
    std::initializer_list<int> answers;
    Texts boxes;
  } saves[] = {
      // The body fat to be stored is calculated before the question.
      {IDC_TOOLS_SAVE_MEASUREMENTS,
       {IDOK, IDNO},
       {Format("Your Body Fat Percentage Is: %f", bodyFat), "Do you want to over write the old record?"}},
      {IDC_TOOLS_SAVE_PRESSURE, {IDNO}, {"Do you want to over write the old record?"}},
  };
  // Both passes use the same row: as No stores nothing, the second one finds it as inserted.
  for (const auto& [save, answers, boxes] : saves) {
    SCOPED_TRACE(save);
    driver_.ClearMessageBoxes();
    driver_.AnswerMessageBoxes(answers);
    HTOOLS dialog;
    driver_.RunModal(dialog, [&](DialogRobot& r) {
      // Each 50 differs from what the row holds (waist 90, high pressure 130), so a save that went
      // through despite No would show in the checks.
      for (int id : {IDC_TOOLS_WRIST, IDC_TOOLS_WAIST, IDC_TOOLS_HIP, IDC_TOOLS_FOREARM, IDC_TOOLS_PRESSURE_HIGH}) {
        r.TypeText(id, "50");
      }
      r.Click(save);
      r.Click(IDOK);
    });
    EXPECT_EQ(BoxTexts(), boxes);
    const std::optional<DailySummaryRec> stored = Stored(kToday);
    ASSERT_TRUE(stored);
    EXPECT_FLOAT_EQ(stored->SumyBMWaist, 90);
    EXPECT_FLOAT_EQ(stored->SumyBodyFatPercentage, 25);
    EXPECT_FLOAT_EQ(stored->SumyBloodPressureHigh, 130);
  }
}

// A field is refused before the overwrite question is asked, on a day without a weight of its own
// (never asked) and on one with a weight alike: the refusal is the only box.
TEST_F(DayDialogsTest, FieldsThatHoldNoNumberAreRefusedAndNothingIsStored) {
  DailySummaryRec day = NewDay(kToday);
  day.SumyBMWaist = 90;
  day.SumyBodyFatPercentage = 25;
  day.SumyWaterIntake = 1;
  day.SumyBloodPressureLow = 70;
  Insert(day);
  // The limit for girths is 3 m, about 118.1 inches. For this user 120 means 304.8 cm and is
  // refused, while the 60 used as filler means 152.4 cm and passes.
  theDataManager.CurrentUser.Units = 0;
  // In each case one field holds the bad text, and the button is one that reads this field. The
  // 12O among the pressures ends in the letter O, not in a zero.
  const struct {
    int field;
    const char* text;
    int button;
    const char* message;
  } cases[] = {
      {IDC_TOOLS_WRIST, "1x", IDC_TOOLS_SAVE_MEASUREMENTS, "Invalid  Wrist Measure Value!"},
      {IDC_TOOLS_FOREARM, "2..5", IDC_TOOLS_SAVE_MEASUREMENTS, "Invalid  Forearm Measure Value!"},
      // Girths no body has: below none, and 3 m or more (120 inches for this pound user).
      {IDC_TOOLS_WRIST, "-16", IDC_TOOLS_SAVE_MEASUREMENTS, "Invalid  Wrist Measure Value!"},
      {IDC_TOOLS_HIP, "120", IDC_TOOLS_CALCULATE, "Invalid  Hip Measure Value!"},
      // Without a body fat calculated, saving calculates it; with no weight that fails.
      {IDC_TOOLS_WEIGHT, "", IDC_TOOLS_SAVE_MEASUREMENTS, "Please input your current weight!"},
      {IDC_TOOLS_HIP, "", IDC_TOOLS_CALCULATE, "Invalid  Hip Measure Value!"},
      {IDC_TOOLS_WATER, "1.5.2", IDC_TOOLS_SAVE_PRESSURE, "Invalid Water Intake Value!"},
      {IDC_TOOLS_PRESSURE_HIGH, "12O", IDC_TOOLS_SAVE_PRESSURE, "Invalid Blood Pressure High Value!"},
      {IDC_TOOLS_PRESSURE_LOW, "x", IDC_TOOLS_SAVE_PRESSURE, "Invalid Blood Pressure Low Value!"},
      {IDC_TOOLS_INCHES, "ten", IDC_TOOLS_CAL_BMR, "Invalid Height!"},
      {IDC_TOOLS_AGE, "", IDC_TOOLS_CAL_BMR, "Invalid Age!"},
  };
  // With weight 0 no overwrite question would come, with 80 it would. No answers are queued, and
  // the refusal has to be the single box under both.
  for (const float weight : {0.0f, 80.0f}) {
    SCOPED_TRACE(weight);
    DailySummaryRec weighed = *Stored(kToday);
    weighed.SumyCurrentWeight = weight;
    ASSERT_TRUE(theDataManager.DailyDatabase.UpdateDailySummary(weighed, weighed)) << theDataManager.ErrorText;
    for (const auto& c : cases) {
      SCOPED_TRACE(c.message);
      driver_.ClearMessageBoxes();
      HTOOLS dialog;
      driver_.RunModal(dialog, [&](DialogRobot& r) {
        // Good values go in first and the field under test is overwritten after the loop. The
        // other way round the filler would replace the bad text, and without filler another field
        // could be refused first.
        for (int id : {IDC_TOOLS_WRIST, IDC_TOOLS_WAIST, IDC_TOOLS_HIP, IDC_TOOLS_FOREARM, IDC_TOOLS_WEIGHT}) {
          r.TypeText(id, "60");
        }
        // As pasted: the digit-only boxes refuse such text from the keyboard.
        r.Dialog().SetDlgItemText(c.field, c.text);
        r.Click(c.button);
        r.Click(IDOK);
      });
      EXPECT_EQ(BoxTexts(), Texts{c.message});
      const std::optional<DailySummaryRec> stored = Stored(kToday);
      ASSERT_TRUE(stored);
      EXPECT_FLOAT_EQ(stored->SumyBMWaist, 90);
      EXPECT_FLOAT_EQ(stored->SumyBodyFatPercentage, 25);
      EXPECT_FLOAT_EQ(stored->SumyWaterIntake, 1);
      EXPECT_FLOAT_EQ(stored->SumyBloodPressureLow, 70);
    }
  }

  // An empty blood pressure or water box stores 0 (over the day's weighed row).
  driver_.ClearMessageBoxes();
  // The loop above ended with weight 80, so the overwrite question does come here. If 0 were the
  // last weight tried, no question would be asked and the check on the boxes would fail.
  driver_.AnswerMessageBoxes({IDYES});
  HTOOLS dialog;
  driver_.RunModal(dialog, [&](DialogRobot& r) {
    r.TypeText(IDC_TOOLS_PRESSURE_HIGH, "125");
    r.Dialog().SetDlgItemText(IDC_TOOLS_PRESSURE_LOW, "");
    r.Click(IDC_TOOLS_SAVE_PRESSURE);
    r.Click(IDOK);
  });
  EXPECT_EQ(BoxTexts(), Texts{"Do you want to over write the old record?"});
  const std::optional<DailySummaryRec> stored = Stored(kToday);
  ASSERT_TRUE(stored);
  EXPECT_FLOAT_EQ(stored->SumyBloodPressureHigh, 125);
  EXPECT_FLOAT_EQ(stored->SumyBloodPressureLow, 0);
  // The water box was left alone, so it still holds the day's 1 and that is what gets stored.
  EXPECT_FLOAT_EQ(stored->SumyWaterIntake, 1);
}

TEST_F(DayDialogsTest, WaterAndPressuresNoPersonHasAreRefusedWithTheFieldsMessage) {
  DailySummaryRec day = NewDay(kToday);
  day.SumyWaterIntake = 1;
  day.SumyBloodPressureHigh = 120;
  day.SumyBloodPressureLow = 70;
  Insert(day);
  // Covers values that are numbers but impossible, plus a decimal comma. The 21-digit pressure
  // exceeds even a 64-bit integer, so it must be refused and not wrap round into a plausible
  // value.
  const struct {
    int field;
    const char* text;
    const char* message;
  } cases[] = {
      {IDC_TOOLS_WATER, "-2", "Invalid Water Intake Value!"},
      {IDC_TOOLS_WATER, "100", "Invalid Water Intake Value!"},
      {IDC_TOOLS_WATER, "1,5", "Invalid Water Intake Value!"},
      {IDC_TOOLS_PRESSURE_HIGH, "-80", "Invalid Blood Pressure High Value!"},
      {IDC_TOOLS_PRESSURE_HIGH, "100000000000000000000", "Invalid Blood Pressure High Value!"},
      {IDC_TOOLS_PRESSURE_LOW, "-80", "Invalid Blood Pressure Low Value!"},
      {IDC_TOOLS_PRESSURE_LOW, "500", "Invalid Blood Pressure Low Value!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    driver_.ClearMessageBoxes();
    HTOOLS dialog;
    driver_.RunModal(dialog, [&](DialogRobot& r) {
      // The other boxes keep what the dialog loaded from the row, so the one field set here is the
      // only reason for a refusal.
      r.Dialog().SetDlgItemText(c.field, c.text);
      r.Click(IDC_TOOLS_SAVE_PRESSURE);
      r.Click(IDOK);
    });
    EXPECT_EQ(BoxTexts(), Texts{c.message});
    const std::optional<DailySummaryRec> stored = Stored(kToday);
    ASSERT_TRUE(stored);
    EXPECT_FLOAT_EQ(stored->SumyWaterIntake, 1);
    EXPECT_FLOAT_EQ(stored->SumyBloodPressureHigh, 120);
    EXPECT_FLOAT_EQ(stored->SumyBloodPressureLow, 70);
  }
}

TEST_F(DayDialogsTest, ToolsMenuCommandOpensTheToolsDialogWhichCreatesTheMissingDay) {
  SetDword("ModifyDate", kToday);
  // RunProgram starts the whole program, which opens its databases itself, so those opened by
  // SetUp are closed first.
  CloseDatabases();
  std::string caption;
  std::optional<DailySummaryRec> created;
  RunProgram([&](DialogRobot& main) {
    // Queued before the menu command, because the dialog opens modally within that command and its
    // script must be ready by then.
    driver_.QueueDialog([&](DialogRobot& tools) {
      tools.Dialog().GetWindowText(caption);
      // Read while the dialog is still open and before Cancel, which shows that the missing row is
      // created on opening and not by a save.
      created = Stored(kToday);
      EXPECT_EQ(Text(tools, IDC_TOOLS_WEIGHT), "0.00");
      tools.Click(IDCANCEL);
    });
    main.ChooseMenuItem(ID_OPERATION_TOOLS);
    main.ChooseMenuItem(ID_FILE_QUIT);
  });
  EXPECT_EQ(caption, "Tools");
  EXPECT_EQ(BoxTexts(), Texts{"Today's Daily Summary Not Found!"});
  ASSERT_TRUE(created);
  // A row made by the tools is marked kEstimatedDay, unlike the one the journal dialog creates,
  // which has level 0.
  EXPECT_EQ(created->SumyActivityLevel, kEstimatedDay);
  EXPECT_EQ(created->SumyCurrentWeight, 0);
  EXPECT_TRUE(driver_.Errors().empty());
}

// --- Pictures -----------------------------------------------------------------------------------

TEST_F(DayDialogsTest, PicturesOfABusyDayShowEveryTextWhole) {
  UserProfileRec& user = theDataManager.CurrentUser;
  user.Units = 0;
  user.Height = 299.99f;
  user.Age = 149.9f;
  theDataManager.CurrentPlan.DefaultActiveLevel = 2;
  theDataManager.CurrentPlan.DefaultCaloriesLevel = 2500;
  DailySummaryRec day = NewDay(kToday);
  day.SumyActivityLevel = kEstimatedDay;
  day.SumyCurrentWeight = 453.59f;
  day.SumyCalories = 12345.67f;
  day.SumyCaloriesBurnt = 9876.54f;
  day.SumyBMR = 4321.09f;
  day.SumyCalorieBalance = -1851.96f;
  day.SumyFoodBudget = -23456.78f;
  day.SumyBloodPressureHigh = 188;
  day.SumyBloodPressureLow = 121;
  day.SumyBMWaist = 254;
  day.SumyBMWrist = 30.48f;
  day.SumyBMHip = 253.75f;
  day.SumyBMForearm = 60.96f;
  day.SumyWaterIntake = 12.5f;
  day.SumyBodyFatPercentage = 48.75f;
  std::strcpy(day.SumyDailyJournal,
              "Breakfast with the whole family at the harbour, then a long bicycle ride along the coast road.\r\n"
              "Felt tired in the afternoon; skipped the evening swim.\r\nWeighed in after dinner.");
  Insert(day);
  // Makes the percentages wide as well: at level 2500 the recommended fat is 81 g, so 1234.5 g
  // shows as 1524.07 percent.
  AddFood("DOUBLE CHEESEBURGER DELUXE", 1234.5f, 456.7f, 2345.6f, 12345.6f, 3456.7f, 234.5f, 876.5f, 999.9f);

  EXPECT_EQ(PictureOf<HOPENdAILYSUMY>("day_summary.png", IDOK), Texts{});
  EXPECT_EQ(PictureOf<HOPENDAILYJOURNAL>("day_journal.png", IDCANCEL), Texts{});
  EXPECT_EQ(PictureOf<HDAILYVALUE>("daily_values.png", IDOK), Texts{});
  EXPECT_EQ(PictureOf<HTOOLS>("tools.png", IDCANCEL), Texts{});
  EXPECT_TRUE(driver_.MessageBoxes().empty());
  EXPECT_TRUE(driver_.Errors().empty());
}

}  // namespace
}  // namespace tv::test

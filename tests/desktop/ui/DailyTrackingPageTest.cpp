// The daily tracking page as the program shows it: the weight asked for a day without a summary
// row and the figures of the data layer on the page, the catch-up of missed schedule days, the
// weight typed in pounds, the refusals that leave the day's controls disabled, and a picture of a
// day with food and exercise rows.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "desktop/data/DataManager.h"
#include "desktop/data/ProgramFiles.h"
#include "desktop/data/ProgramState.h"
#include "desktop/ui/CurrentWeight.h"
#include "desktop/ui/DailyTrackingPage.h"
#include "desktop/ui/DietTracking.h"
#include "desktop/ui/ExerciseTracking.h"
#include "desktop/ui/MainDlg.h"
#include "desktop/ui/PageFrame.h"
#include "desktop/ui/Templates.h"
#include "desktop/ui/TrackingRows.h"
#include "tests/desktop/data/SummaryWrites.h"
#include "tests/desktop/ui/CatalogSeed.h"
#include "tests/desktop/ui/ShellFixture.h"

namespace tv::test {
namespace {

using mfc::test::DialogRobot;
using mfc::test::Driver;

// The day the page opens on, as a yyyymmdd number. Such numbers can be compared directly, but
// adding or subtracting 1 gives a date only inside a month, as with 20260513 below; elsewhere
// AddDays does the counting.
constexpr DWORD kToday = 20260514;

// Tests seed rows through the data layer, then OnPage starts the program on them and hands the
// main window and the page to a script. The program finds its user and plan by the two ids in the
// product key, not through user_ and plan_, which are the test's own copies of the rows last
// seeded. Results are read back with Day, Activation and the texts of the controls.
class DailyTrackingPageTest : public ShellTest {
 protected:
  void SetUp() override {
    // The databases stay closed at this point; Seed opens them, or the test does so itself when it
    // adds several users.
    CreateProductKey();
    SetDword("ModifyDate", kToday);  // no backup due, so quitting asks nothing
  }

  // Opens the databases and adds one user with one plan.
  void Seed(WORD units, DWORD start = 20260501, DWORD end = 20260801, const char* userName = "Ann",
            const char* planName = "Spring") {
    // With the default dates today lies inside the plan, 13 days after its start. If the opening
    // fails, the fatal check returns from Seed before anything is inserted, but not from the
    // calling test.
    ASSERT_EQ(theDataManager.OpenDatabases(), NOX_OK) << theDataManager.ErrorText;
    AddUserAndPlan(units, start, end, userName, planName);
  }
  // A user (kilograms for units 1, pounds for 0) with one plan, both current and recorded; the
  // plan's daily database is open.
  void AddUserAndPlan(WORD units, DWORD start, DWORD end, const char* userName, const char* planName) {
    // A fresh record on each call keeps the id and the other fields of the previous user out of
    // the new row when a test seeds several.
    user_ = UserProfileRec{};
    std::strcpy(user_.UserName, userName);
    user_.Height = 170;
    user_.Age = 40;
    user_.Units = units;
    // The insert sets UserID in the record, which links the plan to its user a few statements
    // below.
    ASSERT_TRUE(theDataManager.UserDatabase.InsertUserProfile(&user_)) << theDataManager.ErrorText;
    plan_ = ProgramRec{};
    plan_.UserID = user_.UserID;
    std::strcpy(plan_.ProgramName, planName);
    // In kilograms whatever the user's units are; pounds appear only on the screen. This is the
    // weight offered for a plan without a tracked day.
    plan_.CurrentWeight = 80;
    plan_.TargetWeight = 70;
    plan_.StartDate = start;
    plan_.EndDate = end;
    // Level 1 is shown as "Lightly Active " and becomes the level of a day whose weight has been
    // asked for.
    plan_.DefaultActiveLevel = 1;
    ASSERT_TRUE(theDataManager.UserDatabase.InsertProgram(&plan_)) << theDataManager.ErrorText;
    theDataManager.CurrentUser = user_;
    theDataManager.CurrentPlan = plan_;
    // Each plan has a daily database named after its ProgramID, so this can come only after
    // InsertProgram has set the id. AddDay writes into the database opened here, that is, into the
    // plan seeded last.
    ASSERT_TRUE(theDataManager.ChangeDailyDatabase(DailyDatabaseName(plan_.ProgramID).c_str()))
        << theDataManager.ErrorText;
    // These two values decide whom the program opens with; tests with several users set them again
    // before each run.
    SetDword("CurrentUserID", user_.UserID);
    SetDword("CurrentProgramID", plan_.ProgramID);
  }

  void AddDay(DWORD date, float weight, WORD level = 1) {
    // The weight is in kilograms. The calorie figures are left alone, as the page works them out
    // when it shows the day.
    DailySummaryRec day;
    day.SumyProgramID = plan_.ProgramID;
    day.SumyDate = date;
    day.SumyCurrentWeight = weight;
    day.SumyActivityLevel = level;
    ASSERT_TRUE(theDataManager.DailyDatabase.InsertDailySummary(day)) << theDataManager.ErrorText;
  }

  // The day's summary row; SumyDate 0 when there is none.
  static DailySummaryRec Day(DWORD date) {
    // Looks under theDataManager.CurrentPlan, not plan_, so during a run it reads the row of the
    // plan the program itself has current.
    DailySummaryRec day;
    CNoxRecordset rs;
    EXPECT_TRUE(theDataManager.DailyDatabase.SelectDailySummary(rs, theDataManager.CurrentPlan.ProgramID, date));
    // No row is a normal answer, used to show that nothing was stored; the record is then returned
    // as it was made.
    if (rs.GetRecordCount() > 0) {
      EXPECT_TRUE(theDataManager.DailyDatabase.RsToVar(rs, day, true));
    }
    return day;
  }

  static DietSchdRSRec Activation() {
    DietSchdRSRec row{};
    // Needs an active schedule for the current plan: unlike Day, it does not look at the record
    // count first.
    CNoxRecordset rs;
    EXPECT_TRUE(theDataManager.UserDatabase.SelectDietSchdRS(rs, theDataManager.CurrentPlan.ProgramID, 0));
    EXPECT_TRUE(theDataManager.UserDatabase.RsToVar(rs, &row));
    return row;
  }

  // A schedule of three numbered days, one food a day, made active with `lastDate` as the last
  // day dealt with (day number 0).
  void SeedDietSchedule(DWORD lastDate) {
    DietScheduleRec schedule{};
    std::strcpy(schedule.ScheduleName, "Lean Days");
    schedule.Frequency = 3;
    ASSERT_TRUE(theDataManager.UserDatabase.InsertDietSchedule(&schedule)) << theDataManager.ErrorText;
    // Names are stored in capitals and appear on the page as "Apple" and the like.
    const char* foods[] = {"OATS", "RICE", "APPLE"};
    for (WORD day = 1; day <= 3; ++day) {
      DietScheduleItemRec item{};
      item.ScheduleID = schedule.ScheduleID;
      std::strcpy(item.FoodName, foods[day - 1]);
      item.DayNo = day;
      item.MealType = kMealBreakfast;
      item.Quantity = 100;
      item.Units = 1;
      // Day 1 holds 100 calories, day 2 holds 200 and day 3 holds 300, so the day's total alone
      // tells which schedule day was logged.
      item.Calories = 100.0f * day;
      ASSERT_TRUE(theDataManager.UserDatabase.InsertDietScheduleItem(&item)) << theDataManager.ErrorText;
    }
    // AddDays changes its argument in place, so the start is worked out on a copy: a lastDate of
    // 20260511 gives a start of 20260512. With 0 as the last day number, that start is the
    // schedule's day 1.
    DWORD start = lastDate;
    ASSERT_TRUE(AddDays(start, 1));
    ASSERT_TRUE(theDataManager.UserDatabase.ActivateDietSchedule(plan_.ProgramID, schedule.ScheduleID, start, lastDate, 0))
        << theDataManager.ErrorText;
  }

  // Starts the program, opens the daily tracking page and runs `body` on it; `beforeOpening` runs
  // on the main window just before the page opens (to queue the scripts of dialogs it opens).
  void OnPage(const std::function<void(DialogRobot& main, DialogRobot& page)>& body,
              const std::function<void()>& beforeOpening = [] {}) {
    // The program opens the databases itself as it starts, so the handles used for seeding are
    // given up first.
    CloseDatabases();
    bool ran = false;
    RunProgram([&](DialogRobot& main) {
      // Clicking the button opens the page, and any dialog the page needs comes up within that
      // click, so its script has to be queued by now.
      beforeOpening();
      main.Click(IDC_BTN_DAILY_TRACKING);
      CDialog* page = PageSlot(PageKind::kDailyTracking);
      // A fatal check inside a lambda leaves only that lambda. `ran` then stays false, which the
      // check after RunProgram reports.
      ASSERT_NE(page, nullptr);
      DialogRobot robot(*page);
      // A fatal check that fails in `body` returns here, so the program is still told to quit.
      body(main, robot);
      ran = true;
      main.ChooseMenuItem(ID_FILE_QUIT);
    });
    EXPECT_TRUE(ran);
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(driver_.Errors().empty()) << driver_.Errors().front();
  }

  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const auto& box : driver_.MessageBoxes()) texts.push_back(box.text);
    return texts;
  }
  static DWORD PickerDay(DialogRobot& page) {
    // The picker's own date can differ from TrackingDay while a date is being typed, so tests
    // compare both.
    SYSTEMTIME t{};
    static_cast<CDateTimeCtrl*>(page.Item(IDC_DAY_DATE))->GetTime(&t);
    return DateOf(t);
  }
  // The wording has to match the program's text to the letter; Lean Days is the name
  // SeedDietSchedule gives.
  static std::string Question(const char* day) {
    return std::string("There exist diet schedule named Lean Days on ") + day +
           ",but it didn't be performed that day, do you want to perform it now?";
  }

  // Neither record follows what the program changes: after a new activity level is chosen, plan_
  // still holds the seeded one.
  UserProfileRec user_{};
  ProgramRec plan_{};
  // Counts the writes of summary rows. Tests take the difference between two readings, so writes
  // made before the first reading do not matter.
  SummaryWrites summaryWrites_{theDataManager.Environment};
};

// No summary row is seeded, so opening the page asks for the weight and creates the row. Expected
// figures come from the same calculator calls, made with the typed 78.5 kg and the plan's default
// level.
TEST_F(DailyTrackingPageTest, DayWithoutSummaryAsksTheWeightAndShowsTheDataLayersFigures) {
  Seed(1);
  std::string offered;
  OnPage([&](DialogRobot&, DialogRobot& page) {
    // A missing row would come back with SumyDate 0 and make the comparisons below meaningless,
    // hence the fatal check.
    const DailySummaryRec day = Day(kToday);
    ASSERT_EQ(day.SumyDate, kToday);
    EXPECT_FLOAT_EQ(day.SumyCurrentWeight, 78.5f);
    EXPECT_EQ(day.SumyActivityLevel, plan_.DefaultActiveLevel);
    const CCalculator& calc = theDataManager.Calculator;
    const float bmr = calc.ApplyActivityFactor(calc.CalcBMR(user_.Gender, user_.Height, 78.5f, user_.Age),
                                               plan_.DefaultActiveLevel);
    // The goal is the daily calorie change that leads from 78.5 kg to the plan's target by its end
    // date; 79 days lie between 14 May and 1 August.
    const float goal = calc.CalcDailyCalorieChange(static_cast<DWORD>(calc.DaysBetween(kToday, plan_.EndDate)), 78.5f,
                                                   plan_.TargetWeight);
    EXPECT_NEAR(day.SumyBMR, bmr, 0.005) << "stored with two decimals";
    EXPECT_NEAR(day.SumyCalorieBalance, -bmr, 0.005);
    // The budget is the goal less the balance. With nothing eaten or burnt the balance is -bmr,
    // which leaves goal + bmr.
    EXPECT_NEAR(day.SumyFoodBudget, goal + bmr, 0.01);
    EXPECT_EQ(Text(page, IDC_DAY_BMR), NumberAsText(bmr, 2));
    EXPECT_EQ(Text(page, IDC_DAY_ACTUAL), NumberAsText(-bmr, 2));
    EXPECT_EQ(Text(page, IDC_DAY_GOAL), NumberAsText(goal, 2));
    EXPECT_EQ(Text(page, IDC_DAY_DIET_IN), "0.00");
    EXPECT_EQ(Text(page, IDC_DAY_EXERCISE_OUT), "0.00");
    EXPECT_EQ(Text(page, IDC_DAY_WEIGHT), "78.50");
    EXPECT_EQ(Text(page, IDC_DAY_WEIGHT_UNIT), "Kg");
    // The trailing space belongs to the list's text and has to stay in the comparison.
    EXPECT_EQ(Text(page, IDC_DAY_LEVEL), "Lightly Active ");
    EXPECT_EQ(PickerDay(page), kToday);
  }, [&] {
    driver_.QueueDialog([&](DialogRobot& d) {
      offered = Text(d, IDC_WEIGHT_VALUE);
      d.TypeText(IDC_WEIGHT_VALUE, "78.5");
      d.Click(IDOK);
    });
  });
  EXPECT_EQ(offered, "80.00") << "a plan without a tracked day offers its start weight";
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
  EXPECT_EQ(GetText("LastWeight"), "78.50");
}

// The last day dealt with is 11 May, so the 12th, 13th and 14th are due as schedule days 1, 2 and
// 3. Declining the 13th still uses up day 2: the 14th gets the apple of day 3, not the rice.
TEST_F(DailyTrackingPageTest, MissedScheduleDaysAreOfferedOldestFirstAndNeverAgainOnceAnswered) {
  Seed(1);
  // Today has its weight already, so no weight dialog comes between the questions.
  AddDay(kToday, 80);
  SeedDietSchedule(20260511);
  // Answers are taken in the order of the questions: log the 12th, pass over the 13th, log the
  // 14th.
  driver_.AnswerMessageBoxes({IDOK, IDCANCEL, IDOK});
  OnPage([&](DialogRobot& main, DialogRobot& page) {
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{Question("20260512"), Question("20260513"), Question("20260514")}));
    EXPECT_EQ(FoodsOf(20260512), std::vector<std::string>{"OATS"});
    EXPECT_EQ(FoodsOf(20260513), std::vector<std::string>{});
    EXPECT_EQ(FoodsOf(20260514), std::vector<std::string>{"APPLE"});
    // The activation moves on to today and day number 3 although one of the days was declined;
    // this is what keeps the second opening below quiet.
    const DietSchdRSRec activation = Activation();
    EXPECT_EQ(activation.LastExDate, kToday);
    EXPECT_EQ(activation.LastExDayNo, 3);
    // The day's own row is on the page and in its figures.
    auto* list = static_cast<CListCtrl*>(page.Item(IDC_DAY_DIET_LIST));
    ASSERT_EQ(list->GetItemCount(), 1);
    EXPECT_EQ(list->GetItemText(0, 0), "Apple");
    EXPECT_EQ(list->GetItemText(0, 4), "300.00");
    EXPECT_EQ(Text(page, IDC_DAY_DIET_IN), "300.00");
    EXPECT_FLOAT_EQ(Day(kToday).SumyCalories, 300);

    driver_.ClearMessageBoxes();
    main.Click(IDC_BTN_DAILY_TRACKING);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
  });
}

// A schedule stored before negative amounts were refused: its day goes into the day without the
// negative item, and the catch-up says which item it left out.
TEST_F(DailyTrackingPageTest, AScheduleItemOfANegativeAmountIsLeftOutOfTheDayAndSaidSo) {
  Seed(1);
  AddDay(kToday, 80);
  SeedDietSchedule(20260513);  // today is the schedule's day 1, with its oats
  DietScheduleItemRec prunes{};
  // SeedDietSchedule does not hand out the id of its schedule, so it is taken from the activation
  // row.
  prunes.ScheduleID = Activation().DietScheduleID;
  std::strcpy(prunes.FoodName, "PRUNES");
  prunes.DayNo = 1;
  prunes.MealType = kMealLunch;
  // The data layer's insert takes the negative amount, which lets the test put such an item in
  // place.
  prunes.Quantity = -5;
  prunes.Units = 4;
  prunes.Calories = -11.82f;
  ASSERT_TRUE(theDataManager.UserDatabase.InsertDietScheduleItem(&prunes)) << theDataManager.ErrorText;
  driver_.AnswerMessageBoxes({IDOK});
  OnPage([&](DialogRobot&, DialogRobot& page) {
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{
                              Question("20260514"),
                              "The diet schedule named Lean Days holds a negative amount, which was not logged into "
                              "20260514:\nPrunes -5.00 " + UnitName(4)}));
    EXPECT_EQ(FoodsOf(kToday), std::vector<std::string>{"OATS"});
    // Only the oats count. Had the prunes been logged as well, the total would be 100 - 11.82 =
    // 88.18.
    EXPECT_EQ(Text(page, IDC_DAY_DIET_IN), "100.00");
    EXPECT_FLOAT_EQ(Day(kToday).SumyCalories, 100);
    EXPECT_EQ(Activation().LastExDate, kToday) << "the day is dealt with";
  });
}

// The day offered, 30 April, lies one day before the plan starts, so logging it fails. The
// activation must then stay at 29 April, or the day would be passed over without having been
// logged.
TEST_F(DailyTrackingPageTest, ScheduleDayThatFailsToApplyIsNotRecordedAndOfferedAgain) {
  Seed(1);
  AddDay(kToday, 80);
  SeedDietSchedule(20260429);  // the first day offered lies before the plan
  OnPage([&](DialogRobot& main, DialogRobot&) {
    for (int opening = 0; opening < 2; ++opening) {
      SCOPED_TRACE(opening);
      // Fifteen days are due, from 30 April to 14 May, yet there is one question and one error:
      // the catch-up stops at the first day that fails.
      ASSERT_EQ(driver_.MessageBoxes().size(), 2u);
      EXPECT_EQ(driver_.MessageBoxes()[0].text, Question("20260430"));
      EXPECT_EQ(driver_.MessageBoxes()[1].caption, "Error!");
      EXPECT_EQ(driver_.MessageBoxes()[1].text, "Current date is earlier than plan start date!");
      EXPECT_EQ(Activation().LastExDate, 20260429u);
      EXPECT_EQ(FoodsOf(20260430), std::vector<std::string>{});
      driver_.ClearMessageBoxes();
      // Opens the page again for the next round, which has to find the same two boxes. The click
      // in the last round is followed by no check.
      main.Click(IDC_BTN_DAILY_TRACKING);
    }
  });
}

// The page shows pounds and stores kilograms with 0.4536 kg to the pound: the seeded 80 kg appear
// as 176.37. One session takes a text that is no number, a weight that counts as unchanged and a
// real change.
TEST_F(DailyTrackingPageTest, WeightTypedInPoundsIsStoredInKilograms) {
  Seed(0);
  AddDay(kToday, 80);
  float kg = 0;
  theDataManager.Calculator.LbsToKg(kg, 165);
  OnPage([&](DialogRobot&, DialogRobot& page) {
    EXPECT_EQ(Text(page, IDC_DAY_WEIGHT_UNIT), "Lb");
    EXPECT_EQ(Text(page, IDC_DAY_WEIGHT), "176.37");
    struct Step {
      const char* typed;
      std::vector<std::string> boxes;
      float stored;
    };
    // 176.4 lb are 80.015 kg, less than 0.1 kg from the stored 80, so nothing is asked or written.
    // 165 lb are 74.844 kg, which is a change and is asked about.
    const Step steps[] = {
        {"x", {"Invalid Weight!"}, 80},
        {"176.4", {}, 80},  // the same pounds again: no change
        {"165", {"Do you want to save changes you have made?"}, kg},
    };
    for (const Step& s : steps) {
      SCOPED_TRACE(s.typed);
      driver_.ClearMessageBoxes();
      driver_.AnswerMessageBoxes({IDYES});
      page.TypeText(IDC_DAY_WEIGHT, s.typed);
      // The page deals with a typed weight when the focus leaves the box, so moving to another
      // control stands in for the user's Tab.
      page.Focus(IDC_DAY_LEVEL);
      EXPECT_EQ(BoxTexts(), s.boxes);
      EXPECT_NEAR(Day(kToday).SumyCurrentWeight, s.stored, 0.005);
    }
    EXPECT_EQ(Text(page, IDC_DAY_WEIGHT), "165.00");
    const CCalculator& calc = theDataManager.Calculator;
    // The shown rate has to follow the new weight at once, so it is worked out from the kilograms
    // just stored and the day's level 1.
    EXPECT_EQ(Text(page, IDC_DAY_BMR),
              NumberAsText(calc.ApplyActivityFactor(calc.CalcBMR(user_.Gender, user_.Height, kg, user_.Age), 1), 2));
  });
  EXPECT_EQ(GetText("LastWeight"), NumberAsText(kg, 2));
}

// A weight the page does not store leaves the box showing the weight its figures are of.
TEST_F(DailyTrackingPageTest, AWeightNotStoredGivesWayToTheDaysWeightInTheBox) {
  Seed(1);
  AddDay(kToday, 80);
  // The cases share one session, and each has to end with 80.00 in the box and in the row, which
  // is also the next one's starting point. They cover text that is no number, a decimal comma, a
  // negative weight, a change declined and a change too small to count.
  const struct {
    const char* typed;
    int answer;
    std::vector<std::string> boxes;
  } cases[] = {
      {"x", IDYES, {"Invalid Weight!"}},
      {"150,2", IDYES, {"Invalid Weight!"}},
      {"-5", IDYES, {"Invalid Weight!"}},
      {"75", IDNO, {"Do you want to save changes you have made?"}},
      // Within 0.1 kg of the day's: no change, and nothing asked.
      {"79.95", IDYES, {}},
  };
  OnPage([&](DialogRobot&, DialogRobot& page) {
    // Taken before the first case: the rate on the page must not move when a weight is not stored.
    const std::string bmr = Text(page, IDC_DAY_BMR);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.typed);
      driver_.ClearMessageBoxes();
      driver_.AnswerMessageBoxes({c.answer});
      page.TypeText(IDC_DAY_WEIGHT, c.typed);
      page.Focus(IDC_DAY_LEVEL);
      EXPECT_EQ(BoxTexts(), c.boxes);
      EXPECT_EQ(Text(page, IDC_DAY_WEIGHT), "80.00");
      EXPECT_EQ(Text(page, IDC_DAY_BMR), bmr);
      EXPECT_FLOAT_EQ(Day(kToday).SumyCurrentWeight, 80);
    }
  });
}

// A weight typed and not yet dealt with when the program is left, by every way out: File/Quit by
// the mouse, Alt+F then Q, the close box and the window system's close. Opening the File menu is
// no leaving of the box (nothing is asked while it opens). A weight more than 0.1 kg from the
// day's is asked about once and saved on Yes; one within it is no change and asks nothing. Either
// way the program then ends.
TEST_F(DailyTrackingPageTest, AWeightBeingTypedIsSettledOnceByEveryWayOutAndTheProgramEnds) {
  // OnPage does not suit this test because it quits by itself. Each way out is a function, run
  // with the typed weight still in the box and the focus not yet moved.
  const struct {
    const char* how;
    std::function<void(DialogRobot& main, std::vector<std::string>& boxesOnMenu)> leave;
  } ways[] = {
      {"File/Quit by the mouse", [](DialogRobot& main, auto&) { main.ClickMenuItem(ID_FILE_QUIT); }},
      {"Alt+F then Q",
       [this](DialogRobot& main, std::vector<std::string>& boxesOnMenu) {
         // Pressing the two keys apart gives a point at which the menu is open and the program
         // still running; the boxes seen by then are kept and compared later.
         main.PressAltKey('F');
         boxesOnMenu = BoxTexts();
         main.PressKey('Q');
       }},
      {"close box", [](DialogRobot& main, auto&) { main.CloseBox(); }},
      {"system's close", [](DialogRobot& main, auto&) { main.SystemClose(); }},
  };
  // A backup is due: every way out asks about the weight (Yes) and then about the backup (No).
  const struct {
    const char* typed;
    std::initializer_list<int> answers;
    std::vector<std::string> boxes;
    float stored;
    const char* lastWeight;
  } weights[] = {
      {"78", {IDYES, IDNO}, {"Do you want to save changes you have made?", "Do you want to backup database files?"}, 78,
       "78.00"},
      {"79.95", {IDNO}, {"Do you want to backup database files?"}, 80, "80.00"},
  };
  Seed(1);
  AddDay(kToday, 80);
  CloseDatabases();
  for (const auto& way : ways) {
    for (const auto& weight : weights) {
      SCOPED_TRACE(std::string(way.how) + " / " + weight.typed);
      // An earlier case may have left "78.00" in LastWeight; without this reset the unchanged
      // weight could not be told from a saved one.
      ASSERT_EQ(RecordLastWeight(80), KeyResult::kDone);
      // A last backup date of yesterday makes a backup due, the opposite of what SetUp arranges.
      SetDword("ModifyDate", kToday - 1);
      driver_.ClearMessageBoxes();
      driver_.AnswerMessageBoxes(weight.answers);
      std::vector<std::string> boxesOnMenu;
      bool left = false;
      RunProgram([&](DialogRobot& main) {
        main.Click(IDC_BTN_DAILY_TRACKING);
        CDialog* page = PageSlot(PageKind::kDailyTracking);
        ASSERT_NE(page, nullptr);
        DialogRobot robot(*page);
        robot.TypeText(IDC_DAY_WEIGHT, weight.typed);
        way.leave(main, boxesOnMenu);
        // Reached only once the way out has returned to the script, so it shows that the script
        // ran to its end.
        left = true;
      });
      EXPECT_TRUE(left);
      // The driver's errors show whether the program really ended; `left` says only that the
      // script did.
      EXPECT_TRUE(driver_.Errors().empty()) << "the program did not end: " << driver_.Errors().front();
      EXPECT_EQ(boxesOnMenu, std::vector<std::string>{}) << "asked as the menu opened";
      EXPECT_EQ(BoxTexts(), weight.boxes);
      EXPECT_EQ(GetText("LastWeight"), weight.lastWeight);
      // The program has ended, so the test opens the databases itself to read what was stored, and
      // the plan's daily database has to be chosen again as well.
      ASSERT_EQ(theDataManager.OpenDatabases(), NOX_OK) << theDataManager.ErrorText;
      ASSERT_TRUE(theDataManager.ChangeDailyDatabase(DailyDatabaseName(plan_.ProgramID).c_str()));
      EXPECT_NEAR(Day(kToday).SumyCurrentWeight, weight.stored, 0.005);
      // The next case starts from the day as seeded.
      DailySummaryRec day = Day(kToday);
      day.SumyCurrentWeight = 80;
      ASSERT_TRUE(theDataManager.DailyDatabase.UpdateDailySummary(day, day)) << theDataManager.ErrorText;
      // The next round starts the program again, and it opens the files for itself.
      CloseDatabases();
    }
  }
}

// A day left as the page showed it, with a weight typed in pounds (more decimals in kilograms than
// its column keeps), shown again after a restart: nothing is written, and the daily database is
// the same to the byte, its food budget included.
TEST_F(DailyTrackingPageTest, ADayShownAgainAfterARestartIsNotWrittenAgain) {
  Seed(0);
  AddDay(kToday, 80);
  OnPage([&](DialogRobot&, DialogRobot& page) {
    driver_.AnswerMessageBoxes({IDYES});
    // 165.37 lb are 75.011832 kg. If a stored value that lost decimals were compared with the full
    // one, the day could seem changed at each showing.
    page.TypeText(IDC_DAY_WEIGHT, "165.37");
    page.Focus(IDC_DAY_LEVEL);
  });
  // Closing comes before reading the file, so that the bytes compared are those of a database no
  // longer in use.
  CloseDatabases();
  const std::string file = DataFile(DailyDatabaseName(plan_.ProgramID) + ".wde");
  const auto bytes = [&] {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  const std::string before = bytes();
  std::uint64_t writes = 0;
  // This run only looks at the page. The counter is read after the program has started and just
  // before the page opens, so only the showing itself is measured.
  OnPage([&](DialogRobot&, DialogRobot& page) { EXPECT_EQ(Text(page, IDC_DAY_WEIGHT), "165.37"); },
         [&] { writes = summaryWrites_.Count(); });
  const std::uint64_t written = summaryWrites_.Count() - writes;
  // The file is closed once more before its second reading, so both readings are made in the same
  // state.
  CloseDatabases();
  EXPECT_EQ(written, 0u);
  // Comparing inside EXPECT_TRUE keeps a failure from printing the whole binary file.
  EXPECT_TRUE(bytes() == before) << "the daily database changed";
  // The one question belongs to the first run; the second showing asks nothing.
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Do you want to save changes you have made?"});
}

// Kilograms kept to two decimals would not do: 154.33 lb are 70.004088 kg, and 70.00 kg read back
// as 154.32 lb. The weights are chosen so that such a loss would show in the box.
TEST_F(DailyTrackingPageTest, WeightTypedInPoundsReadsBackAsTypedWhenTheDayIsShownAgain) {
  Seed(0);
  AddDay(kToday, 80);
  // The next day has a row with a weight, so the step there and back opens no weight dialog.
  AddDay(20260515, 81);
  OnPage([&](DialogRobot&, DialogRobot& page) {
    for (const char* typed : {"176.8", "190", "154.33", "201.07"}) {
      SCOPED_TRACE(typed);
      driver_.AnswerMessageBoxes({IDYES});
      page.TypeText(IDC_DAY_WEIGHT, typed);
      page.Focus(IDC_DAY_LEVEL);
      // The day is read from its stored row again.
      page.Click(IDC_DAY_NEXT);
      page.Click(IDC_DAY_LAST);
      ASSERT_EQ(TrackingDay, kToday);
      EXPECT_EQ(Text(page, IDC_DAY_WEIGHT), NumberAsText(std::stod(typed), 2));
      EXPECT_NEAR(Day(kToday).SumyCurrentWeight, std::stod(typed) * 0.4536, 0.0001) << "stored in kilograms";
    }
  });
  EXPECT_EQ(BoxTexts(), std::vector<std::string>(4, "Do you want to save changes you have made?"));
}

// One plan starts tomorrow and the other ended yesterday, so today misses each of them by a day on
// a different side. No weight dialog is scripted, as a day outside the plan is refused before its
// weight is asked for.
TEST_F(DailyTrackingPageTest, DayOutsideThePlanDisablesTheDaysControlsWithTheMessage) {
  const struct {
    const char* user;
    DWORD start;
    DWORD end;
  } plans[] = {{"Ann", 20260515, 20260801}, {"Bea", 20260401, 20260513}};
  ASSERT_EQ(theDataManager.OpenDatabases(), NOX_OK) << theDataManager.ErrorText;
  // user_ and plan_ hold only the last pair seeded, so each pair is kept for the run that needs
  // its ids.
  std::vector<std::pair<UserProfileRec, ProgramRec>> seeded;
  for (const auto& p : plans) {
    AddUserAndPlan(1, p.start, p.end, p.user, p.user);
    seeded.emplace_back(user_, plan_);
  }
  for (std::size_t i = 0; i < seeded.size(); ++i) {
    SCOPED_TRACE(plans[i].user);
    SetDword("CurrentUserID", seeded[i].first.UserID);
    SetDword("CurrentProgramID", seeded[i].second.ProgramID);
    driver_.ClearMessageBoxes();
    OnPage([&](DialogRobot&, DialogRobot& page) {
      EXPECT_EQ(BoxTexts(), std::vector<std::string>{
                                "There is no plan available for this date. Please create a new plan or check the date."});
      // The picker goes to the plan's end date in both cases, even for the plan that has not
      // started: 1 August for the first, 13 May for the second.
      EXPECT_EQ(PickerDay(page), plans[i].end);
      for (int id : {IDC_DAY_USERS, IDC_DAY_PLANS, IDC_DAY_SUMMARY, IDC_DAY_JOURNAL, IDC_DAY_DIET, IDC_DAY_EXERCISE,
                     IDC_DAY_VALUES, IDC_DAY_NEXT, IDC_DAY_LAST, IDC_DAY_WEIGHT, IDC_DAY_DATE}) {
        EXPECT_FALSE(page.Item(id)->IsWindowEnabled()) << id;
      }
      // These controls stay enabled although the day cannot be shown.
      for (int id : {IDC_DAY_LEVEL, IDC_DAY_DIET_LIST, IDC_DAY_EXERCISE_LIST, IDC_DAY_TOOLS}) {
        EXPECT_TRUE(page.Item(id)->IsWindowEnabled()) << id;
      }
      EXPECT_EQ(Day(kToday).SumyDate, 0u) << "nothing is stored for a day outside the plan";
    });
  }
}

// The plan's daily database damaged while the program runs (a table's description zeroed in place):
// the page says once which file cannot be read and shows no day, where each of its reads used to
// fail with a box of its own that named no file. The file stays as it was.
TEST_F(DailyTrackingPageTest, DamagedDailyDatabaseIsNamedOnceAndNoDayIsShown) {
  Seed(1);
  AddDay(kToday, 80);
  // Worked out before the run, because both the damaging step and the comparison at the end need
  // the same path.
  const std::string file = DataFile(DailyDatabaseName(plan_.ProgramID) + ".wde");
  std::string damaged;
  OnPage(
      [&](DialogRobot&, DialogRobot& page) {
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{"The database file \"C:\\Program Files\\Trimvantage\\" +
                                                       DailyDatabaseName(plan_.ProgramID) +
                                                       ".wde\" cannot be read: it is damaged or is not a Trimvantage "
                                                       "database. Put back a copy of the file from a backup."});
        for (int id : {IDC_DAY_SUMMARY, IDC_DAY_JOURNAL, IDC_DAY_DIET, IDC_DAY_EXERCISE, IDC_DAY_VALUES, IDC_DAY_NEXT,
                       IDC_DAY_LAST, IDC_DAY_WEIGHT, IDC_DAY_DATE}) {
          EXPECT_FALSE(page.Item(id)->IsWindowEnabled()) << id;
        }
        // The day was seeded without food, so the list confirms only that the failed reading put
        // no stray rows on the page.
        EXPECT_EQ(static_cast<CListCtrl*>(page.Item(IDC_DAY_DIET_LIST))->GetItemCount(), 0);
      },
      [&] {
        // Opening for both reading and writing, without truncation, changes the bytes in place and
        // keeps the length of the file. This happens with the program already started and the page
        // not yet open.
        std::fstream bytes(file, std::ios::in | std::ios::out | std::ios::binary);
        // The stream buffer iterators read to the end without setting the stream's end flag, so
        // the seek and the write below still work on the same stream.
        const std::string all((std::istreambuf_iterator<char>(bytes)), std::istreambuf_iterator<char>());
        const std::size_t at = all.find("DailyExer");
        ASSERT_NE(at, std::string::npos);
        bytes.seekp(static_cast<std::streamoff>(at));
        bytes.write(std::string(64, '\0').data(), 64);
        bytes.close();
        damaged = all;
        // Builds the expected content by making the same 64-byte change in memory: anything the
        // program writes afterwards makes the file differ from it.
        damaged.replace(at, 64, std::string(64, '\0'));
      });
  std::ifstream after(file, std::ios::binary);
  EXPECT_TRUE(std::string((std::istreambuf_iterator<char>(after)), std::istreambuf_iterator<char>()) == damaged)
      << "nothing written over the damaged file";
}

// A weight of 1 and an estimated day both make the page ask, and the answer is stored with the
// plan's default level 1. A weight of 0 is not asked about: it raises the message, and the row is
// saved with weight 1 and its own level 2.
TEST_F(DailyTrackingPageTest, DayWhoseWeightIsNotKnownAsksForItOrIsSavedAsNotKnown) {
  const struct {
    const char* user;
    float weight;
    WORD level;
    const char* typed;  // nullptr: not asked
    float stored;
    WORD storedLevel;
    std::vector<std::string> boxes;
  } cases[] = {
      {"Ann", 1.0f, 2, "77", 77, 1, {}},
      {"Bea", 70, kEstimatedDay, "76", 76, 1, {}},
      {"Cid", 0, 2, nullptr, 1.0f, 2, {"refDailySumy.CurrentWeight == 0 ,The BodyFatPercentage will Overload!"}},
  };
  ASSERT_EQ(theDataManager.OpenDatabases(), NOX_OK) << theDataManager.ErrorText;
  std::vector<std::pair<UserProfileRec, ProgramRec>> seeded;
  for (const auto& c : cases) {
    AddUserAndPlan(1, 20260501, 20260801, c.user, c.user);
    AddDay(kToday, c.weight, c.level);
    seeded.emplace_back(user_, plan_);
  }
  // Each case has its own user, plan and daily database, so what one run stores does not reach the
  // next.
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.user);
    SetDword("CurrentUserID", seeded[i].first.UserID);
    SetDword("CurrentProgramID", seeded[i].second.ProgramID);
    driver_.ClearMessageBoxes();
    bool asked = false;
    OnPage([&](DialogRobot&, DialogRobot&) {
      const DailySummaryRec day = Day(kToday);
      EXPECT_FLOAT_EQ(day.SumyCurrentWeight, c.stored);
      EXPECT_EQ(day.SumyActivityLevel, c.storedLevel);
    }, [&] {
      // No script is queued where no question is expected, and `asked` stays false for that case.
      if (c.typed == nullptr) return;
      driver_.QueueDialog([&](DialogRobot& d) {
        asked = true;
        d.TypeText(IDC_WEIGHT_VALUE, c.typed);
        d.Click(IDOK);
      });
    });
    EXPECT_EQ(asked, c.typed != nullptr);
    EXPECT_EQ(BoxTexts(), c.boxes);
  }
}

// The two days ahead are estimates holding the plan's 80 kg, while today's row holds 78. The
// question offers 78, and dismissing it stores that weight rather than the estimate.
TEST_F(DailyTrackingPageTest, DismissedWeightQuestionKeepsTheLastWeightShown) {
  Seed(1, 20260501, 20260801);
  AddDay(kToday, 78);
  // Days estimated ahead hold the plan's start weight, as the plan editor stores them.
  AddDay(20260515, plan_.CurrentWeight, kEstimatedDay);
  AddDay(20260516, plan_.CurrentWeight, kEstimatedDay);
  // The order matters: each case presses Next Day once, so the first lands on the 15th and the
  // second on the 16th.
  const struct {
    const char* how;
    std::function<void(DialogRobot&)> dismiss;
    DWORD day;
  } cases[] = {
      {"Escape", [](DialogRobot& d) { d.PressKey(VK_ESCAPE); }, 20260515},
      {"close box", [](DialogRobot& d) { d.CloseBox(); }, 20260516},
  };
  OnPage([&](DialogRobot&, DialogRobot& page) {
    ASSERT_EQ(Text(page, IDC_DAY_WEIGHT), "78.00");
    for (const auto& c : cases) {
      SCOPED_TRACE(c.how);
      std::string offered;
      driver_.QueueDialog([&](DialogRobot& d) {
        offered = Text(d, IDC_WEIGHT_VALUE);
        c.dismiss(d);
      });
      page.Click(IDC_DAY_NEXT);
      EXPECT_EQ(TrackingDay, c.day);
      EXPECT_EQ(offered, "78.00");
      EXPECT_EQ(Text(page, IDC_DAY_WEIGHT), "78.00");
      const DailySummaryRec day = Day(c.day);
      EXPECT_FLOAT_EQ(day.SumyCurrentWeight, 78);
      // The level is no longer kEstimatedDay, so dismissing the question also turns the estimate
      // into a day of its own.
      EXPECT_EQ(day.SumyActivityLevel, plan_.DefaultActiveLevel);
    }
  });
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
}

// The same level is chosen twice, first answered No and then Yes. The refusal has to put the list
// back to the day's level; the consent changes the day, the stored plan and the current plan
// together.
TEST_F(DailyTrackingPageTest, ActivityLevelChosenOnThePageIsTheDaysAndThePlansDefault) {
  Seed(1);
  AddDay(kToday, 80, 1);
  OnPage([&](DialogRobot&, DialogRobot& page) {
    driver_.AnswerMessageBoxes({IDNO});
    // The item's position in the list is the level number, so item 3 is level 3.
    page.ChooseComboItem(IDC_DAY_LEVEL, 3);
    EXPECT_EQ(Text(page, IDC_DAY_LEVEL), "Lightly Active ");
    EXPECT_EQ(Day(kToday).SumyActivityLevel, 1);

    driver_.AnswerMessageBoxes({IDYES});
    page.ChooseComboItem(IDC_DAY_LEVEL, 3);
    EXPECT_EQ(Day(kToday).SumyActivityLevel, 3);
    // The plan is read from the database as well, since the copy in theDataManager alone would not
    // show that the default was saved.
    CNoxRecordset rs;
    ProgramRec stored{};
    ASSERT_TRUE(theDataManager.UserDatabase.SelectProgram(rs, plan_.ProgramID));
    ASSERT_TRUE(theDataManager.UserDatabase.RsToVar(rs, &stored));
    EXPECT_EQ(stored.DefaultActiveLevel, 3);
    EXPECT_EQ(theDataManager.CurrentPlan.DefaultActiveLevel, 3);
    const CCalculator& calc = theDataManager.Calculator;
    EXPECT_EQ(Text(page, IDC_DAY_BMR),
              NumberAsText(calc.ApplyActivityFactor(calc.CalcBMR(user_.Gender, user_.Height, 80, user_.Age), 3), 2));
  });
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Do you want to change your activity level?",
                                                  "Do you want to change your activity level?"}));
}

// The plan ends today, so the first step forward already leaves it. A refused move must leave the
// picker, TrackingDay and the weight on the day that was shown.
TEST_F(DailyTrackingPageTest, MovingBetweenDaysStaysWithinThePlan) {
  Seed(1, 20260501, kToday);
  AddDay(kToday, 80);
  AddDay(20260513, 81);
  OnPage([&](DialogRobot&, DialogRobot& page) {
    page.Click(IDC_DAY_NEXT);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Selected date is later than the end date of the plan!"});
    EXPECT_EQ(PickerDay(page), kToday);
    EXPECT_EQ(TrackingDay, kToday);
    EXPECT_EQ(Text(page, IDC_DAY_WEIGHT), "80.00");

    page.Click(IDC_DAY_LAST);
    EXPECT_EQ(TrackingDay, 20260513u);
    EXPECT_EQ(PickerDay(page), 20260513u);
    EXPECT_EQ(Text(page, IDC_DAY_WEIGHT), "81.00");

    driver_.ClearMessageBoxes();
    // 30 April is the last day before the plan's start, the nearest date that has to be refused.
    page.PickDate(IDC_DAY_DATE, SystemTimeOfDate(20260430));
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Selected date is earlier than the start date of the plan!"});
    EXPECT_EQ(PickerDay(page), 20260513u);
    EXPECT_EQ(TrackingDay, 20260513u);

    driver_.ClearMessageBoxes();
    // 10 May lies in the plan but has no row, so picking it asks for the weight; the script has to
    // be in place before the date is picked.
    driver_.QueueDialog([](DialogRobot& d) {
      d.TypeText(IDC_WEIGHT_VALUE, "79");
      d.Click(IDOK);
    });
    page.PickDate(IDC_DAY_DATE, SystemTimeOfDate(20260510));
    EXPECT_EQ(TrackingDay, 20260510u);
    EXPECT_FLOAT_EQ(Day(20260510).SumyCurrentWeight, 79);
    EXPECT_EQ(Text(page, IDC_DAY_WEIGHT), "79.00");
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
  });
}

// The day shown and the picker's date are checked separately throughout. Arrow steps and picked
// dates take effect at once, while a typed digit moves only the picker until the focus leaves it.
TEST_F(DailyTrackingPageTest, DateTypedOrSteppedInThePickerIsTheDayShown) {
  Seed(1, 20260501, 20260801);
  AddDay(kToday, 80);
  // Rows for the days the picker goes to avoid the weight dialog, and their different weights (80,
  // 70, 69 and 60) tell which day the page really loaded.
  AddDay(20260614, 70);
  AddDay(20260615, 69);
  AddDay(20260714, 60);
  OnPage([&](DialogRobot&, DialogRobot& page) {
    // Up on the month steps to the next month's day, which the page then shows.
    page.PressKey(VK_UP, IDC_DAY_DATE);
    EXPECT_EQ(PickerDay(page), 20260614u);
    EXPECT_EQ(TrackingDay, 20260614u);
    EXPECT_EQ(Text(page, IDC_DAY_WEIGHT), "70.00");
    // Two steps down lead before the plan: refused, and the picker is back on the day shown.
    page.PressKey(VK_DOWN, IDC_DAY_DATE);
    EXPECT_EQ(TrackingDay, kToday);
    // The first step came back from June to 14 May; this one asks for 14 April, which the plan
    // does not cover.
    page.PressKey(VK_DOWN, IDC_DAY_DATE);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Selected date is earlier than the start date of the plan!"});
    EXPECT_EQ(PickerDay(page), kToday);
    EXPECT_EQ(TrackingDay, kToday);
    EXPECT_EQ(Text(page, IDC_DAY_WEIGHT), "80.00");

    // A typed date is shown once the focus leaves the picker, not while it is half typed.
    driver_.ClearMessageBoxes();
    page.TypeText(IDC_DAY_DATE, "7");  // over the month
    EXPECT_EQ(PickerDay(page), 20260714u);
    // The half typed date must not load a day yet, although the picker already reads 14 July.
    EXPECT_EQ(TrackingDay, kToday);
    page.Focus(IDC_DAY_LEVEL);
    EXPECT_EQ(TrackingDay, 20260714u);
    EXPECT_EQ(Text(page, IDC_DAY_WEIGHT), "60.00");
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{});

    // Next Day counts from the day shown.
    page.PressKey(VK_UP, IDC_DAY_DATE);  // 8/14: after the plan, refused
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Selected date is later than the end date of the plan!"});
    EXPECT_EQ(PickerDay(page), 20260714u);
    page.PickDate(IDC_DAY_DATE, SystemTimeOfDate(20260614));
    EXPECT_EQ(TrackingDay, 20260614u);
    page.Click(IDC_DAY_NEXT);
    EXPECT_EQ(TrackingDay, 20260615u);
    EXPECT_EQ(PickerDay(page), 20260615u);
    EXPECT_EQ(Text(page, IDC_DAY_WEIGHT), "69.00");
  });
}

// The scripts write rows straight through the data layer and close the dialogs with Cancel, so the
// lists can be right only if the page reads its rows again after either dialog returns, whatever
// the result.
TEST_F(DailyTrackingPageTest, DietAndExerciseDialogsReloadTheirListOnReturn) {
  Seed(1);
  AddDay(kToday, 80);
  OnPage([&](DialogRobot&, DialogRobot& page) {
    // Each dialog logs one row through the data layer while it is open.
    driver_.QueueDialog([&](DialogRobot& d) {
      DailyDietRec row{};
      row.DietProgramID = plan_.ProgramID;
      row.DietDate = kToday;
      row.DietMealType = kMealLunch;
      std::strcpy(row.DietFoodName, "BREAD");
      row.DietQuantity = 1;
      row.Units = 1;
      row.DietCalories = 250;
      // theDataManager is shared with the running program, so the row goes into the database that
      // the page reads when the dialog closes.
      EXPECT_TRUE(theDataManager.DailyDatabase.AddDailyDiet(row)) << theDataManager.ErrorText;
      d.Click(IDCANCEL);
    });
    page.Click(IDC_DAY_DIET);
    driver_.QueueDialog([&](DialogRobot& d) {
      DailyExerRec row{};
      row.ExerProgramID = plan_.ProgramID;
      row.ExerDate = kToday;
      std::strcpy(row.ExerExerciseName, "WALKING");
      row.ExerTimeSpent = 30;
      row.ExerCaloriesBurnt = 120;
      EXPECT_TRUE(theDataManager.DailyDatabase.AddDailyExer(row)) << theDataManager.ErrorText;
      d.Click(IDCANCEL);
    });
    page.Click(IDC_DAY_EXERCISE);
    auto* diet = static_cast<CListCtrl*>(page.Item(IDC_DAY_DIET_LIST));
    auto* exercise = static_cast<CListCtrl*>(page.Item(IDC_DAY_EXERCISE_LIST));
    ASSERT_EQ(diet->GetItemCount(), 1);
    EXPECT_EQ(diet->GetItemText(0, 0), "Bread");
    EXPECT_EQ(diet->GetItemText(0, 1), "Lunch");
    ASSERT_EQ(exercise->GetItemCount(), 1);
    EXPECT_EQ(exercise->GetItemText(0, 0), "Walking");
    EXPECT_EQ(exercise->GetItemText(0, 1), "120.00");
    EXPECT_EQ(exercise->GetItemText(0, 2), "30.00");
    EXPECT_EQ(Text(page, IDC_DAY_DIET_IN), "250.00");
    EXPECT_EQ(Text(page, IDC_DAY_EXERCISE_OUT), "120.00");
    const DailySummaryRec day = Day(kToday);
    // The actual balance is food less exercise less the day's rate: 250 - 120 - BMR.
    EXPECT_EQ(Text(page, IDC_DAY_ACTUAL), NumberAsText(250 - 120 - day.SumyBMR, 2));
  });
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
}

// The day has one food and one exercise row, and each is deleted in its own dialog. Removing the
// last row of a kind has to bring its figure to 0.00 instead of leaving the old sum, while the
// other kind keeps its own.
TEST_F(DailyTrackingPageTest, DeletingTheDaysLastRowShowsTheStoredSummary) {
  Seed(1);
  AddDay(kToday, 80);
  DailyDietRec food{};
  food.DietProgramID = plan_.ProgramID;
  food.DietDate = kToday;
  food.DietMealType = kMealLunch;
  std::strcpy(food.DietFoodName, "BREAD");
  food.DietQuantity = 1;
  food.Units = 1;
  food.DietCalories = 250;
  ASSERT_TRUE(theDataManager.DailyDatabase.AddDailyDiet(food)) << theDataManager.ErrorText;
  DailyExerRec walk{};
  walk.ExerProgramID = plan_.ProgramID;
  walk.ExerDate = kToday;
  std::strcpy(walk.ExerExerciseName, "WALKING");
  walk.ExerTimeSpent = 30;
  walk.ExerCaloriesBurnt = 120;
  ASSERT_TRUE(theDataManager.DailyDatabase.AddDailyExer(walk)) << theDataManager.ErrorText;
  OnPage([&](DialogRobot&, DialogRobot& page) {
    ASSERT_EQ(Text(page, IDC_DAY_DIET_IN), "250.00");
    ASSERT_EQ(Text(page, IDC_DAY_EXERCISE_OUT), "120.00");
    // One row for each kind: the page's button, then the list, the delete button and the figure
    // that go with it.
    const struct {
      int button, list, deleteButton, figure;
    } kinds[] = {{IDC_DAY_DIET, IDC_DIET_LIST, IDC_DIET_DELETE, IDC_DAY_DIET_IN},
                 {IDC_DAY_EXERCISE, IDC_EXTRACK_LIST, IDC_EXTRACK_DELETE, IDC_DAY_EXERCISE_OUT}};
    for (const auto& k : kinds) {
      SCOPED_TRACE(k.button);
      driver_.QueueDialog([&](DialogRobot& d) {
        d.ClickListItem(k.list, 0);
        // The delete asks for confirmation within the click, so Yes is queued first.
        driver_.AnswerMessageBoxes({IDYES});
        d.Click(k.deleteButton);
        d.Click(IDCANCEL);
      });
      page.Click(k.button);
      EXPECT_EQ(static_cast<CListCtrl*>(page.Item(k.list))->GetItemCount(), 0);
      EXPECT_EQ(Text(page, k.figure), "0.00");
      // Read anew in each round: the page must show what is stored, not a sum of its own.
      const DailySummaryRec day = Day(kToday);
      EXPECT_EQ(Text(page, IDC_DAY_DIET_IN), NumberAsText(day.SumyCalories, 2));
      EXPECT_EQ(Text(page, IDC_DAY_EXERCISE_OUT), NumberAsText(day.SumyCaloriesBurnt, 2));
      EXPECT_EQ(Text(page, IDC_DAY_ACTUAL), NumberAsText(day.SumyCalorieBalance, 2));
    }
    const DailySummaryRec day = Day(kToday);
    EXPECT_FLOAT_EQ(day.SumyCalories, 0);
    EXPECT_FLOAT_EQ(day.SumyCaloriesBurnt, 0);
    // With both sums at 0 the balance is the negative of the day's rate.
    EXPECT_EQ(Text(page, IDC_DAY_ACTUAL), NumberAsText(-day.SumyBMR, 2));
  });
  ASSERT_EQ(driver_.MessageBoxes().size(), 2u) << "one question per delete";
  for (const auto& box : driver_.MessageBoxes()) EXPECT_EQ(box.buttons, UINT{MB_YESNO}) << box.text;
}

// Both names are 29 characters long. No day is seeded, so the weight dialog comes up too, and its
// texts are checked along with those of the page.
TEST_F(DailyTrackingPageTest, UserAndPlanNamesAsLongAsTheyAreStoredAreShownWhole) {
  Seed(1, 20260501, 20260801, "Maximilian Worthington-Smythe", "Marathon Training Spring 2027");
  std::vector<std::string> dialogClipped{"not looked at"};
  std::vector<std::string> pageClipped{"not looked at"};
  OnPage([&](DialogRobot&, DialogRobot& page) {
    EXPECT_EQ(Text(page, IDC_DAY_USERS), "Maximilian Worthington-Smythe");
    EXPECT_EQ(Text(page, IDC_DAY_PLANS), "Marathon Training Spring 2027");
    pageClipped = Driver::ClippedTexts(page.Dialog());
  }, [&] {
    // The weight dialog closes before the page can be looked at, so its clipped texts are
    // collected in its own script; OK then takes the offered weight.
    driver_.QueueDialog([&](DialogRobot& d) {
      dialogClipped = Driver::ClippedTexts(d.Dialog());
      d.Click(IDOK);
    });
  });
  EXPECT_EQ(pageClipped, std::vector<std::string>{});
  EXPECT_EQ(dialogClipped, std::vector<std::string>{});
}

// Long names and large figures put the widest texts a day may hold on the page: 500 kg alone read
// as 1102.29 lb. A text cut off by its control is listed by ClippedTexts and fails the test.
TEST_F(DailyTrackingPageTest, PictureOfADayWithFoodAndExerciseRowsShowsEveryTextWhole) {
  Seed(0, 20260501, 20260801, "Maximilian Worthington", "Winter Program");
  AddDay(kToday, 500);
  const struct {
    const char* name;
    WORD meal;
    float quantity;
    float calories;
  } foods[] = {{"CHICKEN BREAST, ROASTED, SKIN", kMealDinner, 1250.5f, 9999.99f},
               {"OATMEAL, INSTANT, MAPLE SYRUP", kMealBreakfast, 350, 1234.56f},
               {"APPLE", kMealSnack, 2, 95}};
  for (const auto& f : foods) {
    DailyDietRec row{};
    row.DietProgramID = plan_.ProgramID;
    row.DietDate = kToday;
    row.DietMealType = f.meal;
    // The record starts zeroed and at most its size less one is copied, so a longer name would be
    // cut but still end in a zero.
    std::strncpy(row.DietFoodName, f.name, sizeof row.DietFoodName - 1);
    row.DietQuantity = f.quantity;
    row.Units = 1;
    row.DietCalories = f.calories;
    row.DietFat = 4567.89f;
    row.DietSaturatedFat = 1234.5f;
    row.DietProtein = 9876.54f;
    row.DietCarbohydrates = 12345.67f;
    row.DietFiber = 321;
    row.DietSugar = 2345.6f;
    row.DietCholesterol = 9876.54f;
    row.DietSodium = 12345.67f;
    ASSERT_TRUE(theDataManager.DailyDatabase.AddDailyDiet(row)) << f.name << ": " << theDataManager.ErrorText;
  }
  for (const char* name : {"RUNNING, 10 MPH (6 MIN MILE)", "SWIMMING LAPS, FREESTYLE FAST"}) {
    DailyExerRec row{};
    row.ExerProgramID = plan_.ProgramID;
    row.ExerDate = kToday;
    std::strncpy(row.ExerExerciseName, name, sizeof row.ExerExerciseName - 1);
    // 1440 minutes are a whole day.
    row.ExerTimeSpent = 1440;
    row.ExerCaloriesBurnt = 23456.78f;
    ASSERT_TRUE(theDataManager.DailyDatabase.AddDailyExer(row)) << theDataManager.ErrorText;
  }
  const std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
  std::vector<std::string> clipped{"not looked at"};
  OnPage([&](DialogRobot& main, DialogRobot& page) {
    EXPECT_EQ(static_cast<CListCtrl*>(page.Item(IDC_DAY_DIET_LIST))->GetItemCount(), 3);
    EXPECT_EQ(static_cast<CListCtrl*>(page.Item(IDC_DAY_EXERCISE_LIST))->GetItemCount(), 2);
    // The picture takes in the main window with the page inside it, while the check for clipped
    // texts covers the page alone.
    EXPECT_TRUE(Driver::SaveWindowPng(main.Dialog(), (folder / "daily_tracking_page.png").string()));
    clipped = Driver::ClippedTexts(page.Dialog());
  });
  EXPECT_EQ(clipped, std::vector<std::string>{});
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
}

// Each change made in a tracking dialog writes the day's summary row once, and the row then holds
// what the program has always stored for that change: the numbers below were stored by the earlier
// sequence of writes (the row's adjustment, then the page's sum and renewal on its return). The
// page shows the day without writing it again.
TEST_F(DailyTrackingPageTest, EachTrackingChangeWritesTheDaysSummaryOnceWithTheFiguresAlwaysStored) {
  Seed(1);
  AddDay(kToday, 80.7f);
  WORD grains = 0;
  const WORD foods = SeedFoodGroup("ZZ TEST FOODS", {"GRAINS"}, grains);
  // 389.7 calories for 100 g: the 150 g added first give 584.55, and the 35 g added next give
  // 136.4.
  SeedFood(foods, grains, "ROLLED OATS", 100, kGrams, {389.7f, 6.9f});
  // A fatal failure inside a seeding helper returns only from the helper, so the test has to stop
  // itself here.
  ASSERT_FALSE(HasFailure());
  WORD outdoor = 0;
  const WORD exercises = SeedExerciseGroup("TEST GROUP", {"OUTDOOR"}, outdoor);
  // 0.37 calories per kilogram in 15 minutes: at 80.7 kg, 45 minutes burn 0.37 * 80.7 * 45 / 15 =
  // 89.58.
  SeedExercise(exercises, outdoor, "BRISK WALK", 15, 0.37f);

  const auto addFood = [](const char* grams, int mealType) {
    // The returned script runs later, so it copies its arguments; the grams are a string literal,
    // which outlives the call.
    return [=](DialogRobot& d) {
      d.ChooseComboText(IDC_DIET_GROUP, "Zz Test Foods");
      d.ChooseComboText(IDC_DIET_SUBGROUP, "Grains");
      d.ChooseComboText(IDC_DIET_FOOD, "Rolled Oats");
      d.ChooseComboItem(IDC_DIET_MEAL_TYPE, mealType);
      d.TypeText(IDC_DIET_AMOUNT, grams);
      d.Click(IDC_DIET_ADD_FOOD);
    };
  };
  const auto addWalk = [](const char* minutes) {
    return [=](DialogRobot& d) {
      d.ChooseComboText(IDC_EXTRACK_GROUP, "Test Group");
      d.ChooseComboText(IDC_EXTRACK_SUBGROUP, "Outdoor");
      d.ChooseComboText(IDC_EXTRACK_ITEM, "Brisk Walk");
      d.TypeText(IDC_EXTRACK_TIME, minutes);
      d.Click(IDC_EXTRACK_ADD);
    };
  };
  const auto deleteFirst = [this](int list, int button) {
    return [=, this](DialogRobot& d) {
      d.ClickListItem(list, 0);
      // The confirmation comes up inside the click on the button, so its answer is queued before
      // it.
      driver_.AnswerMessageBoxes({IDYES});
      d.Click(button);
    };
  };
  const auto editWalk = [this](const char* minutes) {
    return [=, this](DialogRobot& d) {
      d.ClickListItem(IDC_EXTRACK_LIST, 0);
      // The edit dialog opens from within the tracking dialog, so its script is queued inside the
      // first one, just before the click that opens it.
      driver_.QueueDialog([=](DialogRobot& e) {
        e.Dialog().SetDlgItemText(IDC_EXEDIT_TIME, "");
        e.TypeText(IDC_EXEDIT_TIME, minutes);
        e.Click(IDOK);
      });
      d.Click(IDC_EXTRACK_EDIT);
    };
  };
  // The steps build on each other and cannot be reordered. Adding the same walk again extends the
  // one row: 45 + 20 minutes give 129.39, and editing that row to 50 minutes leaves 99.53 in all.
  // Budget and balance add up to the same goal of about -1032.21 after each step, for example
  // 511.35 - 1543.56.
  const struct {
    const char* step;
    int button;
    std::function<void(DialogRobot&)> change;
    float eaten, burnt, balance, budget;
    // One write is the rule; the step that changes nothing overrides it with 0.
    std::uint64_t writes = 1;
  } steps[] = {
      {"food", IDC_DAY_DIET, addFood("150", 0), 584.55f, 0, -1543.56f, 511.35f},
      {"food of another meal", IDC_DAY_DIET, addFood("35", 1), 720.95f, 0, -1407.17f, 374.95f},
      // A dialog closed without a change leaves the day as stored.
      {"nothing changed", IDC_DAY_DIET, [](DialogRobot&) {}, 720.95f, 0, -1407.17f, 374.95f, 0},
      {"exercise", IDC_DAY_EXERCISE, addWalk("45"), 720.95f, 89.58f, -1496.74f, 464.53f},
      {"the same exercise again", IDC_DAY_EXERCISE, addWalk("20"), 720.95f, 129.39f, -1536.55f, 504.34f},
      {"food deleted", IDC_DAY_DIET, deleteFirst(IDC_DIET_LIST, IDC_DIET_DELETE), 136.4f, 129.39f, -2121.1f, 1088.89f},
      {"exercise edited", IDC_DAY_EXERCISE, editWalk("50"), 136.4f, 99.53f, -2091.25f, 1059.03f},
      {"last exercise deleted", IDC_DAY_EXERCISE, deleteFirst(IDC_EXTRACK_LIST, IDC_EXTRACK_DELETE), 136.4f, 0,
       -1991.71f, 959.5f},
  };
  OnPage([&](DialogRobot&, DialogRobot& page) {
    for (const auto& s : steps) {
      SCOPED_TRACE(s.step);
      const std::uint64_t before = summaryWrites_.Count();
      driver_.QueueDialog([&](DialogRobot& d) {
        s.change(d);
        // The dialog is closed with Cancel even after a change, so the row must have been stored
        // when its button was pressed.
        d.Click(IDCANCEL);
      });
      page.Click(s.button);
      // The count covers the change in the dialog and the page's showing after it, so a second
      // write by the page would be caught.
      EXPECT_EQ(summaryWrites_.Count() - before, s.writes);
      const DailySummaryRec day = Day(kToday);
      EXPECT_EQ(day.SumyCalories, s.eaten);
      EXPECT_EQ(day.SumyCaloriesBurnt, s.burnt);
      EXPECT_EQ(day.SumyCalorieBalance, s.balance);
      EXPECT_EQ(day.SumyFoodBudget, s.budget);
      // Rate, weight and body fat do not depend on food or exercise and stay the same through all
      // the steps.
      EXPECT_EQ(day.SumyBMR, 2128.11f);
      EXPECT_EQ(day.SumyCurrentWeight, 80.7f);
      EXPECT_EQ(day.SumyBodyFatPercentage, 21.75f);
      EXPECT_EQ(Text(page, IDC_DAY_DIET_IN), NumberAsText(day.SumyCalories, 2));
      EXPECT_EQ(Text(page, IDC_DAY_EXERCISE_OUT), NumberAsText(day.SumyCaloriesBurnt, 2));
      EXPECT_EQ(Text(page, IDC_DAY_ACTUAL), NumberAsText(day.SumyCalorieBalance, 2));
    }
  });
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Are you sure to delete this daily diet item?",
                                                  "Are you sure to delete this daily exercise item?"}));
}


// Each showing of a day (the page opened, another day moved to, the weight typed, the activity
// level chosen) writes the day's summary row once, besides the row the weight question stores,
// and the row then holds what the program has always stored for that showing: the numbers below
// were stored by the earlier sequence of writes (each kind's sum, a renewal after each, and one
// more renewal). Sums of rows and pounds turned into kilograms leave more than two decimals, which
// the stored figures must not depend on the number of writes for.
TEST_F(DailyTrackingPageTest, EachShowingWritesTheDaysSummaryOnceWithTheFiguresAlwaysStored) {
  constexpr DWORD kNext = 20260515;
  const auto seedRows = [this](DWORD date) {
    // The third decimals are deliberate. The exercise total shows that rows are rounded before
    // they are summed: 45.68 + 12.35 = 58.03, whereas 45.678 + 12.345 = 58.023 would give 58.02.
    for (const float calories : {123.456f, 77.777f, 0.333f}) {
      DailyDietRec row{};
      row.DietProgramID = plan_.ProgramID;
      row.DietDate = date;
      row.DietMealType = kMealLunch;
      std::snprintf(row.DietFoodName, sizeof row.DietFoodName, "FOOD %.3f", calories);
      row.DietQuantity = 1;
      row.Units = 1;
      row.DietCalories = calories;
      // Stores the row without making a summary for the day: in the case that seeds rows alone,
      // the opening still finds no summary and asks for the weight.
      ASSERT_TRUE(theDataManager.DailyDatabase.StoreDietRow(row)) << theDataManager.ErrorText;
    }
    for (const float calories : {45.678f, 12.345f}) {
      DailyExerRec row{};
      row.ExerProgramID = plan_.ProgramID;
      row.ExerDate = date;
      std::snprintf(row.ExerExerciseName, sizeof row.ExerExerciseName, "EXERCISE %.3f", calories);
      row.ExerTimeSpent = 10;
      row.ExerCaloriesBurnt = calories;
      ASSERT_TRUE(theDataManager.DailyDatabase.StoreExerRow(row)) << theDataManager.ErrorText;
    }
  };
  const auto typeWeight = [](const char* typed) {
    return [=](DialogRobot& d) {
      d.TypeText(IDC_WEIGHT_VALUE, typed);
      d.Click(IDOK);
    };
  };
  // The figures of each case hang together: balance is eaten less burnt less rate, as in 201.57 -
  // 58.03 - 2128.11 = -1984.57, and budget is the goal less the balance. The same weight and rows
  // a day later leave 939.29 instead of 952.36, because one day less remains to reach the target.
  const struct {
    const char* what;
    WORD units;
    // Seeds the case's plan; answers what the weight question is to be answered with, if asked.
    std::function<std::function<void(DialogRobot&)>()> seed;
    // What is done on the page once it shows the day; nothing for the opening.
    std::function<void(DialogRobot&)> act;
    DWORD day;
    // 2 where the weight question is answered, as it stores a row of its own before the showing
    // writes the figures; otherwise 1.
    std::uint64_t writes;
    float weight, eaten, burnt, bmr, balance, budget, bodyFat;
    std::vector<std::string> boxes;
  } cases[] = {
      {"opened with rows of both kinds", 1,
       [&] {
         AddDay(kToday, 80.7f);
         seedRows(kToday);
         return std::function<void(DialogRobot&)>();
       },
       nullptr, kToday, 1, 80.7f, 201.57f, 58.03f, 2128.11f, -1984.57f, 952.36f, 21.75f, {}},
      {"opened with the weight asked in pounds", 0,
       [&] {
         // No summary is added, so the opening asks, and 165 lb are stored as 165 * 0.4536 =
         // 74.844 kg.
         seedRows(kToday);
         return std::function<void(DialogRobot&)>(typeWeight("165"));
       },
       nullptr, kToday, 2, 74.844f, 201.57f, 58.03f, 2050.82f, -1907.28f, 1439.98f, 21.35f, {}},
      {"opened with sums stored without rows", 1,
       [&] {
         // Sums without any rows behind them have to survive the showing: 512.34 and 100.5 come
         // back unchanged and enter the balance, 512.34 - 100.5 - 2398.97 = -1987.13.
         DailySummaryRec day;
         day.SumyProgramID = plan_.ProgramID;
         day.SumyDate = kToday;
         day.SumyCurrentWeight = 80.7f;
         day.SumyActivityLevel = 2;
         day.SumyCalories = 512.34f;
         day.SumyCaloriesBurnt = 100.5f;
         EXPECT_TRUE(theDataManager.DailyDatabase.InsertDailySummary(day)) << theDataManager.ErrorText;
         return std::function<void(DialogRobot&)>();
       },
       nullptr, kToday, 1, 80.7f, 512.34f, 100.5f, 2398.97f, -1987.13f, 954.91f, 21.75f, {}},
      {"opened with a weight of 0", 1,
       [&] {
         // A weight of 0 is replaced by kUnknownDayWeight, and the rate and the budget are worked
         // out from that value, with body fat left at 0.
         AddDay(kToday, 0);
         seedRows(kToday);
         return std::function<void(DialogRobot&)>();
       },
       nullptr, kToday, 1, kUnknownDayWeight, 201.57f, 58.03f, 1076.07f, -932.53f, 7588.88f, 0,
       {"refDailySumy.CurrentWeight == 0 ,The BodyFatPercentage will Overload!"}},
      {"moved to with rows of both kinds", 1,
       [&] {
         AddDay(kToday, 80);
         AddDay(kNext, 80.7f);
         seedRows(kNext);
         return std::function<void(DialogRobot&)>();
       },
       [](DialogRobot& page) { page.Click(IDC_DAY_NEXT); }, kNext, 1, 80.7f, 201.57f, 58.03f, 2128.11f, -1984.57f, 939.29f, 21.75f, {}},
      {"moved to an estimated day with the weight asked in pounds", 0,
       [&] {
         // Today gets a weight so that the opening asks nothing; the question belongs to the
         // estimated day after it. The seed therefore returns no answer, and the action queues the
         // script itself just before it moves on.
         AddDay(kToday, 80);
         AddDay(kNext, 80, kEstimatedDay);
         seedRows(kNext);
         return std::function<void(DialogRobot&)>();
       },
       [&](DialogRobot& page) {
         driver_.QueueDialog(typeWeight("165"));
         page.Click(IDC_DAY_NEXT);
       },
       kNext, 2, 74.844f, 201.57f, 58.03f, 2050.82f, -1907.28f, 1434.07f, 21.35f, {}},
      {"weight typed in pounds", 0,
       [&] {
         AddDay(kToday, 80);
         seedRows(kToday);
         return std::function<void(DialogRobot&)>();
       },
       [&](DialogRobot& page) {
         driver_.AnswerMessageBoxes({IDYES});
         page.TypeText(IDC_DAY_WEIGHT, "165");
         page.Focus(IDC_DAY_LEVEL);
       },
       kToday, 1, 74.844f, 201.57f, 58.03f, 2050.82f, -1907.28f, 1439.98f, 21.35f, {"Do you want to save changes you have made?"}},
      {"activity level chosen", 1,
       [&] {
         AddDay(kToday, 80.7f);
         seedRows(kToday);
         return std::function<void(DialogRobot&)>();
       },
       [&](DialogRobot& page) {
         driver_.AnswerMessageBoxes({IDYES});
         page.ChooseComboItem(IDC_DAY_LEVEL, 3);
       },
       kToday, 1, 80.7f, 201.57f, 58.03f, 2669.82f, -2526.28f, 1494.06f, 21.75f, {"Do you want to change your activity level?"}},
  };
  ASSERT_EQ(theDataManager.OpenDatabases(), NOX_OK) << theDataManager.ErrorText;
  std::vector<std::pair<UserProfileRec, ProgramRec>> seeded;
  std::vector<std::function<void(DialogRobot&)>> answers;
  for (const auto& c : cases) {
    const std::string name = "User " + std::to_string(seeded.size());
    AddUserAndPlan(c.units, 20260501, 20260801, name.c_str(), name.c_str());
    // Has to follow AddUserAndPlan at once: the seed writes for plan_ and into the daily database
    // that call has just opened.
    answers.push_back(c.seed());
    seeded.emplace_back(user_, plan_);
  }
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.what);
    // Puts back the pair of this case, since seeding all of them left user_ and plan_ on the last
    // one.
    user_ = seeded[i].first;
    plan_ = seeded[i].second;
    SetDword("CurrentUserID", user_.UserID);
    SetDword("CurrentProgramID", plan_.ProgramID);
    driver_.ClearMessageBoxes();
    std::uint64_t before = 0;
    OnPage(
        [&](DialogRobot&, DialogRobot& page) {
          if (c.act) {
            // For a case with an action the count starts afresh here, leaving out what the opening
            // wrote. For the others the reading taken before the opening stands.
            before = summaryWrites_.Count();
            c.act(page);
          }
          EXPECT_EQ(summaryWrites_.Count() - before, c.writes);
          ASSERT_EQ(TrackingDay, c.day);
          const DailySummaryRec day = Day(c.day);
          // Compared exactly, not within a tolerance: the stored figures must be the same however
          // many writes led to them.
          EXPECT_EQ(day.SumyCurrentWeight, c.weight);
          EXPECT_EQ(day.SumyCalories, c.eaten);
          EXPECT_EQ(day.SumyCaloriesBurnt, c.burnt);
          EXPECT_EQ(day.SumyBMR, c.bmr);
          EXPECT_EQ(day.SumyCalorieBalance, c.balance);
          EXPECT_EQ(day.SumyFoodBudget, c.budget);
          EXPECT_EQ(day.SumyBodyFatPercentage, c.bodyFat);
          EXPECT_EQ(Text(page, IDC_DAY_DIET_IN), NumberAsText(day.SumyCalories, 2));
          EXPECT_EQ(Text(page, IDC_DAY_EXERCISE_OUT), NumberAsText(day.SumyCaloriesBurnt, 2));
          EXPECT_EQ(Text(page, IDC_DAY_ACTUAL), NumberAsText(day.SumyCalorieBalance, 2));
          EXPECT_EQ(Text(page, IDC_DAY_BMR), NumberAsText(day.SumyBMR, 2));
        },
        [&] {
          before = summaryWrites_.Count();
          // An empty function means that the opening should ask nothing, so no script is queued
          // for it.
          if (answers[i]) driver_.QueueDialog(answers[i]);
        });
    EXPECT_EQ(BoxTexts(), c.boxes);
  }
}

}  // namespace
}  // namespace tv::test

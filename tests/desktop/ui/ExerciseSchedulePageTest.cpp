// The exercise schedules page as the program shows it, on schedules seeded through the data layer:
// the activation rows it stores from the check box and from the calendar, and the tracking page
// taking a Monday start as day 1; start dates at and beyond the plan's ends; one active schedule
// per plan; deleting schedules; calories per pound and periods; failed activations and
// deactivations; the editor's mode; and a picture.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "desktop/data/DataManager.h"
#include "desktop/data/ProgramFiles.h"
#include "desktop/ui/ExerciseScheduleEdit.h"
#include "desktop/ui/ExerciseSchedulePage.h"
#include "desktop/ui/MainDlg.h"
#include "desktop/ui/PageFrame.h"
#include "desktop/ui/SharedState.h"
#include "desktop/ui/Templates.h"
#include "engine/NoxClasses.h"
#include "platform/win/WinFile.h"
#include "tests/desktop/ui/ShellFixture.h"

namespace tv::test {
namespace {

using mfc::test::DialogRobot;

// Dates are decimal year, month and day in one number, so they compare in calendar order, but
// stepping by days has to go through AddDays: the day before 20260601 is 20260531, not 20260600.
constexpr DWORD kToday = 20260514;  // a Thursday
constexpr DWORD kMonday = 20260511;
constexpr DWORD kWednesday = 20260513;
// The plan runs from 1 May to 1 August, both days usable as a start. The refused dates in the
// tests, 20260430 and 20260802, are the nearest days outside.
constexpr DWORD kPlanStart = 20260501;
constexpr DWORD kPlanEnd = 20260801;

constexpr char kActivated[] = "Selected Exercise Schedule activated!";
constexpr char kDeactivated[] = "Current Exercise Schedule deactivated!";
constexpr char kAskActivate[] = "Do you want to activate selected Exercise Schedule?";
// The trailing space belongs to the expected text; boxes are compared as whole strings, so
// trimming it here would fail the delete test.
constexpr char kAskDelete[] = "Are you sure to delete this Exercise Schedule? ";
constexpr char kSelectFirst[] = "Please select one Exercise Schedule first.";
constexpr char kBeforePlan[] = "Start Date cannot be earlier than Plan's Start Date!";
constexpr char kAfterPlan[] = "Start Date cannot be later than Plan's End Date!";

// Own copy of a message box's caption and text, kept so that the driver's list can be cleared
// before the comparison is made.
struct Box {
  std::string caption;
  std::string text;
  // Compares both members, which also makes whole vectors comparable: a test states the exact
  // boxes in their order, and an extra or missing one fails it.
  bool operator==(const Box&) const = default;
};
// Lets a failed EXPECT_EQ print a box as readable text; GoogleTest finds the operator through the
// namespace of Box.
std::ostream& operator<<(std::ostream& out, const Box& box) { return out << box.caption << ": " << box.text; }

const Box kActivatedBox{"Info", kActivated};
const Box kDeactivatedBox{"Info", kDeactivated};
const Box kQuestionBox{"Trimvantage Version 4.1", kAskActivate};

// How the start date reaches the page: typed into the picker's field and the Active box ticked,
// or picked in the calendar, which asks whether to activate.
enum class Path { kCheckBox, kCalendar };

// Each test seeds its records first and then calls OnPage, which starts the program on them. What
// the page did is checked on two sides: in its controls through the robot, and in the stored rows
// through theDataManager.
class ExerciseSchedulePageTest : public ShellTest {
 protected:
  // Opens the databases that the seeding helpers write to. A fatal failure here makes GoogleTest
  // skip the test body, so no test seeds into databases that failed to open.
  void SetUp() override {
    CreateProductKey();
    SetDword("ModifyDate", kToday);  // no backup due, so quitting asks nothing
    ASSERT_EQ(theDataManager.OpenDatabases(), NOX_OK) << theDataManager.ErrorText;
  }

  // A user (kilograms for units 1, pounds for 0) with one plan, both current and recorded; the
  // plan's daily database is open.
  void AddUserAndPlan(WORD units, const char* userName = "Ann") {
    // Starts from a blank record because a test may add several users in turn. The zeroes also end
    // the name: strncpy copies at most size - 1 characters and leaves the last byte alone.
    user_ = UserProfileRec{};
    std::strncpy(user_.UserName, userName, sizeof user_.UserName - 1);
    user_.Height = 170;
    user_.Age = 40;
    user_.Units = units;
    ASSERT_TRUE(theDataManager.UserDatabase.InsertUserProfile(&user_)) << theDataManager.ErrorText;
    // Has to follow the insert of the user, since AddPlan copies user_.UserID into the plan.
    plan_ = AddPlan("Spring");
    theDataManager.CurrentUser = user_;
    theDataManager.CurrentPlan = plan_;
    // The file name is made from the plan's ProgramID, so the plan must be stored before its daily
    // database can be opened.
    ASSERT_TRUE(theDataManager.ChangeDailyDatabase(DailyDatabaseName(plan_.ProgramID).c_str()))
        << theDataManager.ErrorText;
    // The recorded IDs decide whose page a started program shows. The calories test relies on
    // this: it changes just these two values between its runs and expects the other user's name.
    SetDword("CurrentUserID", user_.UserID);
    SetDword("CurrentProgramID", plan_.ProgramID);
  }
  // Stores a plan for the user last added and returns it without making it current, so a test can
  // have a second plan beside the one shown. Failures are reported with EXPECT because
  // GoogleTest's ASSERT macros can't be used in a function that returns a value.
  ProgramRec AddPlan(const char* name) {
    ProgramRec plan{};
    plan.UserID = user_.UserID;
    std::strcpy(plan.ProgramName, name);
    plan.CurrentWeight = 80;
    plan.TargetWeight = 70;
    plan.StartDate = kPlanStart;
    plan.EndDate = kPlanEnd;
    plan.DefaultActiveLevel = 1;
    EXPECT_TRUE(theDataManager.UserDatabase.InsertProgram(&plan)) << theDataManager.ErrorText;
    return plan;
  }

  // Stores a schedule and returns its ID, which items and activation rows refer to. `weekly` 1
  // goes with a frequency of 7 in these tests; with 0 the frequency is the number of days in the
  // period, such as 10.
  static WORD AddSchedule(const char* name, BYTE weekly, WORD frequency) {
    ExerciseScheduleRec schedule{};
    std::strncpy(schedule.ScheduleName, name, sizeof schedule.ScheduleName - 1);
    schedule.WeeklySchedule = weekly;
    schedule.Frequency = frequency;
    EXPECT_TRUE(theDataManager.UserDatabase.InsertExerciseSchedule(&schedule)) << theDataManager.ErrorText;
    return schedule.ScheduleID;
  }
  // `perKg` is the calories of the whole exercise per kilogram, not per minute: 0.1 on a day with
  // a weight of 80 kg is tracked as 8.00, though the exercise takes 30 minutes.
  static void AddItem(WORD schedule, const char* name, WORD day, float minutes, float perKg) {
    ExerciseScheduleItemRec item{};
    item.ScheduleID = schedule;
    std::strncpy(item.ExerciseName, name, sizeof item.ExerciseName - 1);
    item.ExerciseGroupID = 1;
    item.ExerciseSubGroupID = 1;
    item.DayNo = day;
    item.TimeSpent = minutes;
    item.CaloriesBurnt = perKg;
    EXPECT_TRUE(theDataManager.UserDatabase.InsertExerciseScheduleItem(&item)) << theDataManager.ErrorText;
  }
  // The plan's activation row of the schedule from `start`, written by other means than the page.
  static void SeedActivation(WORD plan, WORD schedule, DWORD start, WORD lastDayNo) {
    // A fresh activation is stored as if the last exercise had been the day before the start, so a
    // start on 20260601 is written with the last date 20260531.
    DWORD last = start;
    ASSERT_TRUE(AddDays(last, -1));
    ASSERT_TRUE(theDataManager.UserDatabase.ActivateExerciseSchedule(ExerSchdRSRec{plan, schedule, start, last, lastDayNo}))
        << theDataManager.ErrorText;
  }
  // Records a day of the current plan with its weight, which the calories of tracked exercises are
  // computed from. Needs AddUserAndPlan first, for the plan's ID and its open daily database.
  void AddDay(DWORD date, float weight) {
    DailySummaryRec day;
    day.SumyProgramID = plan_.ProgramID;
    day.SumyDate = date;
    day.SumyCurrentWeight = weight;
    day.SumyActivityLevel = 1;
    ASSERT_TRUE(theDataManager.DailyDatabase.InsertDailySummary(day)) << theDataManager.ErrorText;
  }

  // "schedule/start/last date/last day number" of each activation row of the plan.
  static std::vector<std::string> Activations(WORD plan) {
    std::vector<std::string> rows;
    CNoxRecordset rs;
    EXPECT_TRUE(theDataManager.UserDatabase.SelectExerSchdRS(rs, plan, 0)) << theDataManager.ErrorText;
    datalayer::ForEachRow(rs, [&] {
      ExerSchdRSRec row{};
      EXPECT_TRUE(theDataManager.UserDatabase.RsToVar(rs, &row));
      rows.push_back(std::to_string(row.ExerScheduleID) + "/" + std::to_string(row.StartDate) + "/" +
                     std::to_string(row.LastExDate) + "/" + std::to_string(row.LastExDayNo));
      // Returning true goes on to the next row.
      return true;
    });
    return rows;
  }
  // The text Activations should give for a schedule just started: Row(3, 20260511, 7) is
  // "3/20260511/20260510/7". The two must keep the same format.
  static std::string Row(WORD schedule, DWORD start, WORD lastDayNo) {
    DWORD last = start;
    EXPECT_TRUE(AddDays(last, -1));
    return std::to_string(schedule) + "/" + std::to_string(start) + "/" + std::to_string(last) + "/" +
           std::to_string(lastDayNo);
  }
  // Reads the stored schedules, not the page's list, so a test can tell a deleted schedule from
  // one merely gone from the combo box.
  static std::vector<std::string> ScheduleNames() {
    std::vector<std::string> names;
    CNoxRecordset rs;
    EXPECT_TRUE(theDataManager.UserDatabase.SelectExerciseSchedule(rs, 0)) << theDataManager.ErrorText;
    datalayer::ForEachRow(rs, [&] {
      ExerciseScheduleRec row{};
      EXPECT_TRUE(theDataManager.UserDatabase.RsToVar(rs, &row));
      names.emplace_back(row.ScheduleName);
      return true;
    });
    return names;
  }
  // "NAME/minutes/calories" of each exercise row of the day.
  static std::vector<std::string> ExercisesOf(DWORD date) {
    std::vector<std::string> rows;
    CNoxRecordset rs;
    // Reads by theDataManager's current plan, not by plan_, so the result follows the plan the
    // running program has made current.
    EXPECT_TRUE(theDataManager.DailyDatabase.SelectDailyExer(rs, theDataManager.CurrentPlan.ProgramID, date, nullptr));
    datalayer::ForEachRow(rs, [&] {
      DailyExerRec row{};
      EXPECT_TRUE(theDataManager.DailyDatabase.RsToVar(rs, row));
      rows.push_back(std::string(row.ExerExerciseName) + "/" + NumberAsText(row.ExerTimeSpent, 1) + "/" +
                     NumberAsText(row.ExerCaloriesBurnt, 2));
      return true;
    });
    return rows;
  }

  // Starts the program, opens the exercise schedules page and runs `body` on it and on the main
  // window the page sits in.
  void OnPage(const std::function<void(DialogRobot& main, DialogRobot& page)>& body) {
    OnPageOf(IDC_BTN_EXERCISE_SCHEDULE, PageKind::kExerciseSchedule, [&](DialogRobot& page) {
      // The main window is reached as the page's parent; `body` gets both robots by reference and
      // they last just as long as the call.
      DialogRobot main(*page.Dialog().GetParent());
      body(main, page);
    });
  }
  // The page now shown (a new one after the main window's button opened it again).
  static DialogRobot Page() { return DialogRobot(*PageSlot(PageKind::kExerciseSchedule)); }

  // Returns the boxes shown since the last call and empties the driver's list. A second call in a
  // row gives nothing, and boxes a test doesn't care about must be cleared before the step it
  // checks.
  std::vector<Box> Boxes() {
    std::vector<Box> boxes;
    for (const auto& box : driver_.MessageBoxes()) boxes.push_back({box.caption, box.text});
    driver_.ClearMessageBoxes();
    return boxes;
  }

  static std::string Text(DialogRobot& r, int id) {
    std::string text;
    r.Dialog().GetDlgItemText(id, text);
    return text;
  }
  static bool Checked(DialogRobot& r, int id) { return r.Dialog().IsDlgButtonChecked(id) == BST_CHECKED; }
  static bool Enabled(DialogRobot& r, int id) { return r.Item(id)->IsWindowEnabled(); }
  static std::string Selected(DialogRobot& r) {
    auto* box = static_cast<CComboBox*>(r.Item(IDC_EXSCHED_NAME));
    std::string text;
    // GetCurSel is negative when nothing is selected; the text then stays empty, which is what the
    // delete test expects after the last schedule is gone.
    if (box->GetCurSel() >= 0) box->GetLBText(box->GetCurSel(), text);
    return text;
  }
  static std::vector<std::string> Entries(DialogRobot& r) {
    auto* box = static_cast<CComboBox*>(r.Item(IDC_EXSCHED_NAME));
    std::vector<std::string> out(static_cast<std::size_t>(box->GetCount()));
    for (int i = 0; i < box->GetCount(); ++i) box->GetLBText(i, out[static_cast<std::size_t>(i)]);
    return out;
  }
  // The four columns of an item: exercise name, day number, minutes and calories, as in "Brisk
  // Walking", "3", "37.5", "12.00".
  static std::vector<std::string> ListRow(DialogRobot& r, int row) {
    auto* list = static_cast<CListCtrl*>(r.Item(IDC_EXSCHED_ITEMS));
    std::vector<std::string> texts;
    for (int column = 0; column < 4; ++column) texts.push_back(list->GetItemText(row, column));
    return texts;
  }
  static int ItemCount(DialogRobot& r) { return static_cast<CListCtrl*>(r.Item(IDC_EXSCHED_ITEMS))->GetItemCount(); }
  // Turns the picker's time into the same decimal date form as the constants, dropping the time of
  // day.
  static DWORD PickerDay(DialogRobot& r) {
    SYSTEMTIME t{};
    static_cast<CDateTimeCtrl*>(r.Item(IDC_EXSCHED_START))->GetTime(&t);
    return DateOf(t);
  }
  // The date typed into the picker's field; the calendar stays closed.
  static void TypeDate(DialogRobot& r, DWORD date) {
    const SYSTEMTIME t = SystemTimeOfDate(date);
    static_cast<CDateTimeCtrl*>(r.Item(IDC_EXSCHED_START))->SetTime(&t);
  }
  // Starts the shown schedule on `date` the user's way; the question of the calendar is answered
  // Yes.
  void StartOn(DialogRobot& page, Path path, DWORD date) {
    if (path == Path::kCheckBox) {
      TypeDate(page, date);
      page.Click(IDC_EXSCHED_ACTIVE);
    } else {
      // The answer is queued first because the question comes up inside PickDate, which doesn't
      // return until the box is closed.
      driver_.AnswerMessageBoxes({IDYES});
      page.PickDate(IDC_EXSCHED_START, SystemTimeOfDate(date));
    }
  }
  // The Active box and the picker of an active schedule started on `start`, or of an inactive one.
  static void ExpectActive(DialogRobot& page, DWORD start) {
    // An active schedule locks its picker, so its start date can be changed only by deactivating
    // it first.
    EXPECT_TRUE(Checked(page, IDC_EXSCHED_ACTIVE));
    EXPECT_FALSE(Enabled(page, IDC_EXSCHED_START));
    EXPECT_EQ(PickerDay(page), start);
  }
  // `shown` is the date left in the picker. Choosing a schedule that isn't active brings today,
  // while deactivating one keeps the start it had, so callers pass that start after a
  // deactivation.
  static void ExpectInactive(DialogRobot& page, DWORD shown = kToday) {
    EXPECT_FALSE(Checked(page, IDC_EXSCHED_ACTIVE));
    EXPECT_TRUE(Enabled(page, IDC_EXSCHED_ACTIVE));
    EXPECT_TRUE(Enabled(page, IDC_EXSCHED_START));
    EXPECT_EQ(PickerDay(page), shown);
  }

  // The user and plan last added; another call of AddUserAndPlan overwrites both.
  UserProfileRec user_{};
  ProgramRec plan_{};
};

// The box counts the Sunday before a Monday start as day 7, the calendar as day 0; a Wednesday
// start follows a Tuesday, day 2; numbered days always start after day 0.
TEST_F(ExerciseSchedulePageTest, StartDateGivesTheActivationRowOfItsPathAndScheduleKind) {
  AddUserAndPlan(1);
  const WORD week = AddSchedule("Week", 1, 7);
  const WORD tenDays = AddSchedule("Ten Days", 0, 10);
  // Each case gives the day number stored for the day before the start, and the boxes in their
  // order; the calendar path has the question before the confirmation.
  const struct {
    const char* schedule;
    WORD id;
    Path path;
    DWORD start;
    WORD lastDayNo;
    std::vector<Box> boxes;
  } cases[] = {
      {"Week", week, Path::kCheckBox, kMonday, 7, {kActivatedBox}},
      {"Week", week, Path::kCalendar, kMonday, 0, {kQuestionBox, kActivatedBox}},
      {"Week", week, Path::kCheckBox, kWednesday, 2, {kActivatedBox}},
      {"Week", week, Path::kCalendar, kWednesday, 2, {kQuestionBox, kActivatedBox}},
      {"Ten Days", tenDays, Path::kCheckBox, kMonday, 0, {kActivatedBox}},
      {"Ten Days", tenDays, Path::kCalendar, kWednesday, 0, {kQuestionBox, kActivatedBox}},
  };
  OnPage([&](DialogRobot&, DialogRobot& page) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.schedule) + (c.path == Path::kCheckBox ? " box " : " calendar ") +
                   std::to_string(c.start));
      // Choosing the schedule again resets the picker to today, even when it is already the one
      // shown, as between the first two cases.
      page.ChooseComboText(IDC_EXSCHED_NAME, c.schedule);
      ExpectInactive(page);
      StartOn(page, c.path, c.start);
      EXPECT_EQ(Boxes(), c.boxes);
      // For the first case this is one row with start 20260511, last date 20260510 and day 7; for
      // the second the same dates with day 0.
      EXPECT_EQ(Activations(plan_.ProgramID), std::vector<std::string>{Row(c.id, c.start, c.lastDayNo)});
      ExpectActive(page, c.start);

      // A second click deletes the row, so the next case starts without an activation and can't
      // pass on an old one.
      page.Click(IDC_EXSCHED_ACTIVE);
      EXPECT_EQ(Boxes(), std::vector<Box>{kDeactivatedBox});
      EXPECT_EQ(Activations(plan_.ProgramID), std::vector<std::string>{});
      ExpectInactive(page, c.start);
    }
    // A date picked in the calendar and not taken up activates nothing.
    driver_.AnswerMessageBoxes({IDNO});
    page.PickDate(IDC_EXSCHED_START, SystemTimeOfDate(kMonday));
    EXPECT_EQ(Boxes(), std::vector<Box>{kQuestionBox});
    EXPECT_EQ(Activations(plan_.ProgramID), std::vector<std::string>{});
    EXPECT_FALSE(Checked(page, IDC_EXSCHED_ACTIVE));
  });
}

// Whichever way a Monday start was stored, the tracking page offers that Monday as day 1.
TEST_F(ExerciseSchedulePageTest, WeeklyScheduleStartedOnAMondayIsDayOneOnTheTrackingPage) {
  AddUserAndPlan(1);
  // Both days weigh 80 kg, which makes Monday's exercise 0.1 x 80 = 8.00 calories.
  AddDay(kMonday, 80);
  AddDay(kToday, 80);
  const WORD week = AddSchedule("Week", 1, 7);
  const char* exercises[] = {"MONDAY WALK", "TUESDAY SWIM", "WEDNESDAY ROW", "THURSDAY RUN",
                             "FRIDAY BIKE", "SATURDAY HIKE", "SUNDAY YOGA"};
  // Name and calories differ from day to day, so a wrong day number shows in both: day 2 would be
  // tracked as TUESDAY SWIM with 16.00 instead of MONDAY WALK with 8.00.
  for (WORD day = 1; day <= 7; ++day) AddItem(week, exercises[day - 1], day, 30, 0.1f * day);
  // Compared letter for letter with the program's question, so its wording must stay as it is
  // here.
  const std::string question =
      "There exist exercise schedule named Week on 20260511,but it didn't be performed that day, do you want to "
      "perform it now?";
  for (Path path : {Path::kCheckBox, Path::kCalendar}) {
    SCOPED_TRACE(path == Path::kCheckBox ? "box" : "calendar");
    OnPage([&](DialogRobot& main, DialogRobot& page) {
      StartOn(page, path, kMonday);
      ASSERT_EQ(Activations(plan_.ProgramID).size(), 1u);
      // Drops the boxes of the activation, leaving the tracking page's four questions to be
      // counted from zero.
      driver_.ClearMessageBoxes();
      // Monday is taken up; Tuesday to Thursday are declined.
      driver_.AnswerMessageBoxes({IDOK, IDCANCEL, IDCANCEL, IDCANCEL});
      main.Click(IDC_BTN_DAILY_TRACKING);
      const std::vector<Box> boxes = Boxes();
      // Fatal, because the next line reads the first element. Four boxes are one for each day from
      // Monday 11 to Thursday 14 May.
      ASSERT_EQ(boxes.size(), 4u);
      EXPECT_EQ(boxes[0].text, question);
      EXPECT_EQ(ExercisesOf(kMonday), std::vector<std::string>{"MONDAY WALK/30.0/8.00"});
      // Declined days move the row on as well: though just Monday was performed, the row ends on
      // Thursday the 14th as day 4.
      EXPECT_EQ(Activations(plan_.ProgramID), std::vector<std::string>{std::to_string(week) + "/20260511/20260514/4"});
      // Afresh for the other path.
      EXPECT_TRUE(theDataManager.DailyDatabase.DeleteDailyExer(plan_.ProgramID, kMonday, nullptr));
      EXPECT_TRUE(theDataManager.UserDatabase.DeactivateExerciseSchedule(plan_.ProgramID, week));
    });
  }
}

// Tries the first and last day of the plan and the nearest day outside at either end, on both
// paths. An outside date brings the error alone; the calendar doesn't ask its question first.
TEST_F(ExerciseSchedulePageTest, StartDateMustLieWithinThePlanBothEndsIncluded) {
  AddUserAndPlan(1);
  const WORD week = AddSchedule("Week", 1, 7);
  const struct {
    Path path;
    DWORD start;
    std::vector<Box> boxes;
  } cases[] = {
      {Path::kCheckBox, kPlanStart, {kActivatedBox}},
      {Path::kCheckBox, kPlanEnd, {kActivatedBox}},
      {Path::kCalendar, kPlanStart, {kQuestionBox, kActivatedBox}},
      {Path::kCalendar, kPlanEnd, {kQuestionBox, kActivatedBox}},
      {Path::kCheckBox, 20260430, {{"Error!", kBeforePlan}}},
      {Path::kCheckBox, 20260802, {{"Error!", kAfterPlan}}},
      {Path::kCalendar, 20260430, {{"Error!", kBeforePlan}}},
      {Path::kCalendar, 20260802, {{"Error!", kAfterPlan}}},
  };
  OnPage([&](DialogRobot&, DialogRobot& page) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.path == Path::kCheckBox ? "box " : "calendar ") + std::to_string(c.start));
      StartOn(page, c.path, c.start);
      EXPECT_EQ(Boxes(), c.boxes);
      // The last box tells the two kinds of case apart: a confirmation means a row must exist, an
      // error means none may.
      if (c.boxes.back() == kActivatedBox) {
        ASSERT_EQ(Activations(plan_.ProgramID).size(), 1u);
        // rfind with position 0 tests for a prefix, here schedule and start date. The day number
        // is left to the test of the activation rows.
        EXPECT_EQ(Activations(plan_.ProgramID)[0].rfind(std::to_string(week) + "/" + std::to_string(c.start), 0), 0u);
        ExpectActive(page, c.start);
        // Deactivates again, since the next StartOn needs an unticked box and an enabled picker.
        page.Click(IDC_EXSCHED_ACTIVE);
        driver_.ClearMessageBoxes();
      } else {
        // The calendar goes back to today; a typed date stays to be corrected.
        EXPECT_EQ(Activations(plan_.ProgramID), std::vector<std::string>{});
        ExpectInactive(page, c.path == Path::kCalendar ? kToday : c.start);
      }
    }
  });
}

// The other plan's row uses the very schedule that is replaced here, so a delete by schedule
// alone, without the plan, would remove it and fail the test.
TEST_F(ExerciseSchedulePageTest, SecondScheduleActivatedReplacesTheFirstForThatPlanOnly) {
  AddUserAndPlan(1);
  const WORD first = AddSchedule("First", 1, 7);
  const WORD second = AddSchedule("Second", 0, 10);
  const ProgramRec other = AddPlan("Other");
  SeedActivation(other.ProgramID, first, 20260601, 0);
  OnPage([&](DialogRobot&, DialogRobot& page) {
    StartOn(page, Path::kCheckBox, kMonday);
    page.ChooseComboText(IDC_EXSCHED_NAME, "Second");
    ExpectInactive(page);
    StartOn(page, Path::kCheckBox, kWednesday);
    // Two confirmations and nothing else: replacing the active schedule neither asks nor reports a
    // deactivation.
    EXPECT_EQ(Boxes(), (std::vector<Box>{kActivatedBox, kActivatedBox}));
    EXPECT_EQ(Activations(plan_.ProgramID), std::vector<std::string>{Row(second, kWednesday, 0)});
    EXPECT_EQ(Activations(other.ProgramID), std::vector<std::string>{Row(first, 20260601, 0)});
    page.ChooseComboText(IDC_EXSCHED_NAME, "First");
    ExpectInactive(page);
  });
}

// Gamma alone has an item and Beta a period of its own, so the checks after the delete show that
// list and period were reloaded and not left over from the deleted schedule.
TEST_F(ExerciseSchedulePageTest, DeletingSchedulesShowsTheNewLastOneAndFinallyDisablesTheSwitches) {
  AddUserAndPlan(1);
  AddSchedule("Alpha", 1, 7);
  const WORD beta = AddSchedule("Beta", 0, 10);
  const WORD gamma = AddSchedule("Gamma", 0, 3);
  AddItem(gamma, "ROWING", 1, 20, 0.1f);
  OnPage([&](DialogRobot& main, DialogRobot& page) {
    page.ChooseComboText(IDC_EXSCHED_NAME, "Gamma");
    EXPECT_EQ(ItemCount(page), 1);
    driver_.AnswerMessageBoxes({IDNO});
    page.Click(IDC_EXSCHED_DELETE);
    EXPECT_EQ(ScheduleNames(), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));

    driver_.AnswerMessageBoxes({IDYES});
    page.Click(IDC_EXSCHED_DELETE);
    // Two questions, one from the declined and one from the accepted delete; a successful delete
    // shows no box of its own.
    EXPECT_EQ(Boxes(), (std::vector<Box>{{"Trimvantage Version 4.1", kAskDelete}, {"Trimvantage Version 4.1", kAskDelete}}));
    EXPECT_EQ(ScheduleNames(), (std::vector<std::string>{"Alpha", "Beta"}));
    EXPECT_EQ(Entries(page), (std::vector<std::string>{"Alpha", "Beta"}));
    EXPECT_EQ(Selected(page), "Beta");
    EXPECT_EQ(Text(page, IDC_EXSCHED_PERIOD), "10");
    EXPECT_EQ(ItemCount(page), 0);
    // Ticking Active now starts the schedule shown.
    StartOn(page, Path::kCheckBox, kMonday);
    ASSERT_EQ(Activations(plan_.ProgramID).size(), 1u);
    // The row must carry Beta's ID, which shows that the page's idea of the current schedule moved
    // on along with the selection.
    EXPECT_EQ(Activations(plan_.ProgramID)[0].rfind(std::to_string(beta) + "/", 0), 0u);

    // Deletes Beta, which leaves Alpha shown, then Alpha, which leaves an empty selection.
    for (const char* shownAfter : {"Alpha", ""}) {
      driver_.AnswerMessageBoxes({IDYES});
      page.Click(IDC_EXSCHED_DELETE);
      EXPECT_EQ(Selected(page), shownAfter);
    }
    EXPECT_EQ(Activations(plan_.ProgramID), std::vector<std::string>{}) << "deleted with its schedule";
    EXPECT_EQ(ScheduleNames(), std::vector<std::string>{});
    // Without schedules, and on a page opened without any.
    const auto expectNoSchedule = [&](DialogRobot& shown) {
      EXPECT_EQ(Entries(shown), std::vector<std::string>{});
      EXPECT_EQ(Text(shown, IDC_EXSCHED_PERIOD), "");
      EXPECT_EQ(ItemCount(shown), 0);
      for (int id : {IDC_EXSCHED_EDIT, IDC_EXSCHED_ACTIVE, IDC_EXSCHED_START}) EXPECT_FALSE(Enabled(shown, id)) << id;
      EXPECT_TRUE(Enabled(shown, IDC_EXSCHED_INSERT));
      driver_.ClearMessageBoxes();
      shown.Click(IDC_EXSCHED_DELETE);
      EXPECT_EQ(Boxes(), (std::vector<Box>{{"Error!", kSelectFirst}}));
    };
    expectNoSchedule(page);
    main.Click(IDC_BTN_EXERCISE_SCHEDULE);
    // The button has put a new page in the slot, so the robot must be taken afresh; `page` belongs
    // to the former one.
    DialogRobot reopened = Page();
    expectNoSchedule(reopened);
  });
}

// Calories are stored per kilogram and converted for display to a pound user: 12.00 / 2.2046 =
// 5.44.
TEST_F(ExerciseSchedulePageTest, CaloriesPerPoundForAPoundUserAndThePeriodOfEitherKind) {
  const struct {
    WORD units;
    const char* user;
    const char* heading;
    const char* calories;
  } users[] = {{1, "Kim", "CaloriesBurnt(Cal/Kg)", "12.00"}, {0, "Lou", "CaloriesBurnt(Cal/Lb)", "5.44"}};
  // Keeps the IDs of both users, because the second AddUserAndPlan overwrites user_ and plan_.
  std::vector<std::pair<WORD, WORD>> seeded;
  for (const auto& u : users) {
    AddUserAndPlan(u.units, u.user);
    seeded.emplace_back(user_.UserID, plan_.ProgramID);
  }
  // The schedules are seeded once for both users: a schedule carries no user ID, and either user's
  // page lists them.
  const WORD week = AddSchedule("Week", 1, 7);
  const WORD tenDays = AddSchedule("Ten Days", 0, 10);
  AddItem(week, "BRISK WALKING", 3, 37.5f, 12.0f);
  AddItem(tenDays, "ROWING", 10, 5, 1.0f);
  for (std::size_t i = 0; i < std::size(users); ++i) {
    SCOPED_TRACE(users[i].user);
    SetDword("CurrentUserID", seeded[i].first);
    SetDword("CurrentProgramID", seeded[i].second);
    OnPage([&](DialogRobot&, DialogRobot& page) {
      EXPECT_EQ(Text(page, IDC_EXSCHED_USER), users[i].user);
      EXPECT_EQ(Selected(page), "Week");
      EXPECT_EQ(Text(page, IDC_EXSCHED_PERIOD), "7");
      EXPECT_TRUE(Checked(page, IDC_EXSCHED_WEEKLY));
      EXPECT_FALSE(Enabled(page, IDC_EXSCHED_WEEKLY));
      // The name is stored in capitals and shown with capital initials; minutes have one decimal
      // and calories two.
      EXPECT_EQ(ListRow(page, 0), (std::vector<std::string>{"Brisk Walking", "3", "37.5", users[i].calories}));
      page.ChooseComboText(IDC_EXSCHED_NAME, "Ten Days");
      EXPECT_EQ(Text(page, IDC_EXSCHED_PERIOD), "10");
      EXPECT_FALSE(Checked(page, IDC_EXSCHED_WEEKLY));
      EXPECT_EQ(ListRow(page, 0)[1], "10");
    });
    EXPECT_EQ(Boxes(), std::vector<Box>{});
  }
}

// Makes the stores fail for real, so the checks cover both the sentence shown and that controls
// and rows still agree afterwards.
TEST_F(ExerciseSchedulePageTest, FailedActivationOrDeactivationShowsTheSentenceAndTheStoredState) {
  AddUserAndPlan(1);
  const WORD walks = AddSchedule("Walks", 1, 7);
  const WORD runs = AddSchedule("Runs", 0, 10);
  const ProgramRec other = AddPlan("Other");
  // Has to come before the row with the last key is inserted, as no activation can be stored after
  // that.
  SeedActivation(plan_.ProgramID, runs, 20260504, 0);
  // Another plan's row holds the last activation key: no activation can be stored.
  const std::string lastKey = "INSERT INTO ExerSchdRS VALUES(" + std::to_string(other.ProgramID) + "," +
                              std::to_string(walks) + ",20260601,20260531,0,9999)";
  // Written as plain SQL because ActivateExerciseSchedule takes no key from its caller, and this
  // row needs a given one.
  ASSERT_EQ(CNoxTable(theDataManager.UserDatabase.Database.GetHandle()).ExecuteInsert(lastKey.c_str()), NOX_OK);
  const Box refused{"Error!", "Activate selected exercise schedule failure!"};
  OnPage([&](DialogRobot&, DialogRobot& page) {
    page.ChooseComboText(IDC_EXSCHED_NAME, "Walks");
    StartOn(page, Path::kCheckBox, kMonday);
    EXPECT_EQ(Boxes(), std::vector<Box>{refused});
    // After a failed store the picker returns to today on both paths, unlike a typed date outside
    // the plan, which stays.
    ExpectInactive(page);
    StartOn(page, Path::kCalendar, kMonday);
    EXPECT_EQ(Boxes(), (std::vector<Box>{kQuestionBox, refused}));
    ExpectInactive(page);
    // A failed activation must not cost the plan its present one: the row of Runs is still there
    // although Walks was to replace it.
    EXPECT_EQ(Activations(plan_.ProgramID), std::vector<std::string>{Row(runs, 20260504, 0)});

    // The delete of the activation row meets a failing disk.
    page.ChooseComboText(IDC_EXSCHED_NAME, "Runs");
    ExpectActive(page, 20260504);
    win::ArmFileFault(true, 1, win::FileFault::kFail);
    page.Click(IDC_EXSCHED_ACTIVE);
    // Read before disarming, and checked below, to prove that the fault really struck during the
    // click. Disarming comes before the checks because Activations goes to the database again.
    const bool given = win::FileFaultGiven();
    win::DisarmFileFault();
    EXPECT_TRUE(given);
    EXPECT_EQ(Boxes(), (std::vector<Box>{{"Error!", "Deactivate selected exercise schedule failure!"}}));
    EXPECT_EQ(Activations(plan_.ProgramID), std::vector<std::string>{Row(runs, 20260504, 0)});
    // The click had unticked the box; after the failure the page must show the schedule as active
    // again, with its picker locked.
    ExpectActive(page, 20260504);
  });
}

// The editor is closed with Cancel both times, yet the page must reload its list, since the editor
// may have stored changes before it was closed.
TEST_F(ExerciseSchedulePageTest, EditorOpensInItsModeOnTheShownScheduleAndThePageShowsTheFirstAfter) {
  AddUserAndPlan(1);
  const WORD first = AddSchedule("First", 1, 7);
  const WORD second = AddSchedule("Second", 0, 10);
  SeedActivation(plan_.ProgramID, first, 20260504, 0);
  OnPage([&](DialogRobot&, DialogRobot& page) {
    page.ChooseComboText(IDC_EXSCHED_NAME, "Second");
    ExpectInactive(page);
    // Queued before the click, because the editor runs modally inside it and the click returns
    // after the editor is closed.
    driver_.QueueDialog([&](DialogRobot& editor) {
      EXPECT_FALSE(editor.Item(IDC_EXSCHED_EDIT_INSERT)->IsWindowEnabled()) << "edit mode";
      EXPECT_EQ(Text(editor, IDC_EXSCHED_EDIT_NAME), "Second");
      // Changes the schedule through the data layer under the same ID, standing for an edit made
      // while the editor is open.
      ExerciseScheduleRec renamed{second, "Second Renamed", 0, 10};
      EXPECT_TRUE(theDataManager.UserDatabase.UpdateExerciseSchedule(&renamed)) << theDataManager.ErrorText;
      editor.Click(IDCANCEL);
    });
    page.Click(IDC_EXSCHED_EDIT);
    EXPECT_EQ(Entries(page), (std::vector<std::string>{"First", "Second Renamed"}));
    // The selection goes to the first entry and not back to Second; its active state and start
    // date must be loaded along with it.
    EXPECT_EQ(Selected(page), "First");
    ExpectActive(page, 20260504);

    driver_.QueueDialog([&](DialogRobot& editor) {
      EXPECT_TRUE(editor.Item(IDC_EXSCHED_EDIT_INSERT)->IsWindowEnabled()) << "insert mode";
      AddSchedule("Third", 0, 5);
      editor.Click(IDCANCEL);
    });
    page.Click(IDC_EXSCHED_INSERT);
    EXPECT_EQ(Entries(page), (std::vector<std::string>{"First", "Second Renamed", "Third"}));
    EXPECT_EQ(Selected(page), "First");
  });
  EXPECT_EQ(Boxes(), std::vector<Box>{});
}

// Fills the page with long names, large numbers and a pound user, so that texts too wide for their
// controls would show in the picture.
TEST_F(ExerciseSchedulePageTest, PictureOfALongScheduleShowsEveryTextWhole) {
  AddUserAndPlan(0, "Maximilian Worthington-Smythe");
  const WORD week = AddSchedule("Marathon Preparation Week Two", 1, 7);
  AddSchedule("Recovery Fortnight With Swims", 0, 14);
  const char* exercises[] = {"RUNNING, 10 MPH (6 MIN MILE)", "SWIMMING LAPS, FREESTYLE FAST", "BICYCLING, 16-19 MPH RACING",
                             "CIRCUIT TRAINING, VIGOROUS"};
  for (WORD day = 1; day <= 7; ++day) {
    for (int i = 0; i < 4; ++i) AddItem(week, exercises[i], day, 1440, 23456.78f);
  }
  SeedActivation(plan_.ProgramID, week, 20260504, 7);
  OnPage([&](DialogRobot&, DialogRobot& page) {
    // Seven days with four exercises each make 28 items.
    EXPECT_EQ(ItemCount(page), 28);
    SavePicture(page.Dialog(), "exercise_schedule_page.png");
  });
  EXPECT_EQ(Boxes(), std::vector<Box>{});
}

}  // namespace
}  // namespace tv::test

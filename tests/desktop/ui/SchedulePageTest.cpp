// The schedules page of both kinds as the program shows it. The rules the page holds for either
// kind run from one table of kinds: a start's activation row by the check box, the calendar or
// the calendar declined and then the box, read back when the schedule is shown again; start dates
// on the plan's ends taken and beyond them refused by either path; one active schedule per plan;
// without a plan no schedule shows active; an activation that cannot be read is never offered as
// an inactive one; a schedule stored with id 0 is never deleted (the tables would take 0 for every
// schedule); a delete that fails keeps the whole schedule; a picture of a long schedule cuts off
// no text. The notices, the calendar's icon and the check box's numbering of a Sunday differ by
// kind and stand in the table. What a schedule's items are differs too, and so do the cases that
// show them: the tracking page taking a Monday start as day 1, deleting schedules, refused
// activations and the editor's doors.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "desktop/data/DataManager.h"
#include "desktop/data/ProgramFiles.h"
#include "desktop/data/ScheduleShape.h"
#include "desktop/data/RecordLists.h"
#include "desktop/ui/DailyTrackingPage.h"
#include "desktop/ui/DietScheduleEdit.h"
#include "desktop/ui/DietSchedulePage.h"
#include "desktop/ui/ExerciseScheduleEdit.h"
#include "desktop/ui/ExerciseSchedulePage.h"
#include "desktop/ui/MainDlg.h"
#include "desktop/ui/PageFrame.h"
#include "desktop/ui/ScheduleRows.h"
#include "desktop/ui/SharedState.h"
#include "desktop/ui/Templates.h"
#include "engine/NoxClasses.h"
#include "engine/NoxStatements.h"
#include "platform/win/WinFile.h"
#include "tests/desktop/ui/ShellFixture.h"

namespace tv::test {
namespace {

using mfc::test::DialogRobot;

// The clock's day, a Thursday; the plan runs from 2026-05-01 to 2026-08-01.
constexpr DWORD kToday = 20260514;
constexpr DWORD kMonday = 20260511;
constexpr DWORD kWednesday = 20260513;
constexpr DWORD kPlanStart = 20260501;
constexpr DWORD kPlanEnd = 20260801;

constexpr char kQuestionCaption[] = "Trimvantage Version 4.1";
constexpr char kBeforePlan[] = "Start Date cannot be earlier than Plan's Start Date!";
constexpr char kAfterPlan[] = "Start Date cannot be later than Plan's End Date!";

struct Kind {
  const char* name;
  int button;
  PageKind page;
  const datalayer::ScheduleShape* shape;
  const char* scheduleTable;
  const char* itemTable;
  const char* itemDeleteFailure;
  const char* askActivate;
  const char* selectFirst;
  const char* activated;
  const char* deactivated;
  // The icon of the "activated" box after the calendar's offer was taken (the check box's shows
  // the information icon for both kinds).
  UINT calendarActivatedIcon;
  // The day number stored for the Sunday before a Monday start of a weekly schedule by the check
  // box (the calendar stores 0 for both kinds).
  WORD boxSundayNumber;
  int userId;
  int itemsId;
  // A picture of the page with long names and large numbers: the user's name and units, a weekly
  // schedule and a schedule of 14 days, the weekly one's items, and its activation.
  const char* pictureFile;
  const char* pictureUser;
  WORD pictureUnits;
  const char* pictureWeek;
  const char* pictureFortnight;
  void (*pictureItems)(WORD week);
  int pictureItemCount;
  DWORD pictureStart;
  WORD pictureLastDayNo;
};

void PrintTo(const Kind& kind, std::ostream* os) { *os << kind.name; }

const Kind kKinds[] = {
    {"diet", IDC_BTN_DIET_SCHEDULE, PageKind::kDietSchedule, &datalayer::kDietScheduleShape, "DietSchedule",
     "DietScheduleItem", "Delete diet schedule failure! Please try again!", "Do you want to activate selected Diet Schedule?", "Please select one Diet Schedule first.",
     "Selected Diet Schedule activated!", "Current Diet Schedule deactivated!", MB_ICONWARNING, 0,
     IDC_DIETSCHED_USER, IDC_DIETSCHED_ITEMS, "diet_schedule_page.png", "Maximilian Bartholomew Smythe", 1, "Mediterranean summer holidays",
     "Winter comfort food slow cook",
     [](WORD week) {
       WORD day = 1;
       for (const char* food : {"WHOLE GRAIN OATMEAL, RAISINS", "SKIMMED MILK PASTEURISED",
                                "ESPRESSO WITH CREAM AND SUGAR", "GRILLED SARDINES IN OLIVE OIL",
                                "GREEK SALAD WITH FETA CHEESE", "BANANA"}) {
         for (WORD meal = 1; meal <= 4; ++meal) {
           DietScheduleItemRec item{};
           item.ScheduleID = week;
           std::snprintf(item.FoodName, sizeof item.FoodName, "%s", food);
           item.DayNo = day;
           item.MealType = meal;
           item.Quantity = 1234.5f;
           item.Units = static_cast<WORD>(meal);
           item.Calories = 12345.67f, item.Fat = 987.65f, item.SaturatedFat = 876.54f, item.Protein = 765.43f;
           item.Carbohydrates = 9654.32f, item.Fiber = 543.21f, item.Sugar = 432.1f, item.Cholesterol = 3210.98f;
           item.Sodium = 21098.76f;
           ASSERT_TRUE(theDataManager.UserDatabase.InsertDietScheduleItem(&item)) << theDataManager.ErrorText;
         }
         day = static_cast<WORD>(day % 7 + 1);
       }
     },
     24, 20260517, 0},
    {"exercise", IDC_BTN_EXERCISE_SCHEDULE, PageKind::kExerciseSchedule, &datalayer::kExerciseScheduleShape,
     "ExerciseSchedule", "ExerciseScheduleItem", "Delete exercise schedule item failure!", "Do you want to activate selected Exercise Schedule?",
     "Please select one Exercise Schedule first.", "Selected Exercise Schedule activated!",
     "Current Exercise Schedule deactivated!", MB_ICONINFORMATION, 7,
     IDC_EXSCHED_USER, IDC_EXSCHED_ITEMS, "exercise_schedule_page.png", "Maximilian Worthington-Smythe", 0,
     "Marathon Preparation Week Two", "Recovery Fortnight With Swims",
     [](WORD week) {
       for (WORD day = 1; day <= 7; ++day) {
         for (const char* name : {"RUNNING, 10 MPH (6 MIN MILE)", "SWIMMING LAPS, FREESTYLE FAST",
                                  "BICYCLING, 16-19 MPH RACING", "CIRCUIT TRAINING, VIGOROUS"}) {
           ExerciseScheduleItemRec item{};
           item.ScheduleID = week;
           std::snprintf(item.ExerciseName, sizeof item.ExerciseName, "%s", name);
           item.ExerciseGroupID = 1;
           item.ExerciseSubGroupID = 1;
           item.DayNo = day;
           item.TimeSpent = 1440;
           item.CaloriesBurnt = 23456.78f;
           ASSERT_TRUE(theDataManager.UserDatabase.InsertExerciseScheduleItem(&item)) << theDataManager.ErrorText;
         }
       }
     },
     28, 20260504, 7},
};

SYSTEMTIME Day(DWORD date) { return SystemTimeOfDate(date); }

bool Checked(DialogRobot& r, int id) { return static_cast<CButton*>(r.Item(id))->GetCheck() == BST_CHECKED; }

DWORD PickerDay(DialogRobot& r) {
  SYSTEMTIME t{};
  static_cast<CDateTimeCtrl*>(r.Item(IDC_SCHED_START))->GetTime(&t);
  return DateOf(t);
}

// A date typed into the picker's fields: no calendar, so no close-up and no question.
void TypeDate(DialogRobot& r, DWORD date) {
  const SYSTEMTIME t = Day(date);
  static_cast<CDateTimeCtrl*>(r.Item(IDC_SCHED_START))->SetTime(&t);
}



// The schedules the page's name box lists, and the one it shows.
std::vector<std::string> Entries(DialogRobot& r) { return tv::test::Entries(r, IDC_SCHED_NAME); }
std::string Selected(DialogRobot& r) { return tv::test::Selected(r, IDC_SCHED_NAME); }

// How the start date reaches the page: typed into the picker's field and the Active box ticked,
// picked in the calendar, which asks whether to activate, or picked there, the offer declined,
// and the box ticked.
enum class Path { kCheckBox, kCalendar, kDeclinedThenBox };

class SchedulePageTest : public ShellTest, public ::testing::WithParamInterface<Kind> {
 protected:
  SchedulePageTest() {
    RegisterShellTemplates();
    CreateProductKey();
    SetDword("ModifyDate", kToday);  // no backup due, so quitting asks nothing
    SeedUserAndPlan();
    CNoxRecordset plans;
    EXPECT_TRUE(theDataManager.UserDatabase.SelectProgram(plans, 0));
    EXPECT_TRUE(theDataManager.UserDatabase.RsToVar(plans, &plan_));
    PageRect = CRect(0, 0, 714, 470);
    ResetSharedState();
  }

  const Kind& kind() const { return GetParam(); }

  WORD AddSchedule(const char* name, BYTE weekly, WORD frequency) {
    datalayer::ScheduleRecord rec{0, "", weekly, frequency};
    std::snprintf(rec.ScheduleName, sizeof rec.ScheduleName, "%s", name);
    EXPECT_TRUE(kind().shape->insertSchedule(rec)) << theDataManager.ErrorText;
    return rec.ScheduleID;
  }

  std::vector<std::string> ScheduleNames() {
    std::vector<datalayer::ScheduleRecord> schedules;
    EXPECT_TRUE(kind().shape->readSchedules(schedules)) << theDataManager.ErrorText;
    std::vector<std::string> names;
    for (const auto& s : schedules) names.push_back(s.ScheduleName);
    return names;
  }

  // A weekly schedule "Week", active in the plan from kMonday.
  void AddActiveWeek() {
    const WORD week = AddSchedule("Week", 1, 7);
    datalayer::ScheduleActivation row{};
    ASSERT_TRUE(datalayer::MakeScheduleActivation(plan_.ProgramID, {week, "Week", 1, 7}, kMonday,
                                                  SundayNumber::kZero, &row));
    ASSERT_TRUE(kind().shape->activate(row)) << theDataManager.ErrorText;
  }

  std::size_t ActivationCount(WORD plan) {
    std::vector<datalayer::ScheduleActivation> rows;
    EXPECT_TRUE(kind().shape->readActivations(plan, 0, rows)) << theDataManager.ErrorText;
    return rows.size();
  }

  void OnPage(const std::function<void(DialogRobot& page)>& body) { OnPageOf(kind().button, kind().page, body); }

  // Another plan of the user, like the current one.
  WORD AddPlan(const char* name) {
    ProgramRec plan = plan_;
    plan.ProgramID = 0;
    std::strcpy(plan.ProgramName, name);
    EXPECT_TRUE(theDataManager.UserDatabase.InsertProgram(&plan)) << theDataManager.ErrorText;
    return plan.ProgramID;
  }

  // The plan's activation row of the schedule from `start`, written by other means than the page.
  void SeedActivation(WORD plan, WORD schedule, DWORD start, WORD lastDayNo) {
    DWORD last = start;
    ASSERT_TRUE(AddDays(last, -1));
    ASSERT_TRUE(kind().shape->activate({plan, schedule, start, last, lastDayNo})) << theDataManager.ErrorText;
  }

  // "schedule/start/last date/last day number" of each of the plan's activation rows.
  std::vector<std::string> ActivationRows(WORD plan) {
    std::vector<datalayer::ScheduleActivation> rows;
    EXPECT_TRUE(kind().shape->readActivations(plan, 0, rows)) << theDataManager.ErrorText;
    std::vector<std::string> out;
    for (const auto& row : rows) {
      out.push_back(std::to_string(row.ScheduleID) + "/" + std::to_string(row.StartDate) + "/" +
                    std::to_string(row.LastExDate) + "/" + std::to_string(row.LastExDayNo));
    }
    return out;
  }

  static std::string ActivationRow(WORD schedule, DWORD start, WORD lastDayNo) {
    DWORD last = start;
    EXPECT_TRUE(AddDays(last, -1));
    return std::to_string(schedule) + "/" + std::to_string(start) + "/" + std::to_string(last) + "/" +
           std::to_string(lastDayNo);
  }

  // Starts the shown schedule on `date` the user's way; the question of the calendar is answered
  // Yes.
  void StartOn(DialogRobot& page, Path path, DWORD date) {
    if (path == Path::kCheckBox) {
      TypeDate(page, date);
      page.Click(IDC_SCHED_ACTIVE);
    } else {
      driver_.AnswerMessageBoxes({path == Path::kCalendar ? IDYES : IDNO});
      page.PickDate(IDC_SCHED_START, Day(date));
      if (path == Path::kDeclinedThenBox) page.Click(IDC_SCHED_ACTIVE);
    }
  }

  // The Active box and the picker of an active schedule started on `start`, or of an inactive one.
  static void ExpectActive(DialogRobot& page, DWORD start) {
    EXPECT_TRUE(Checked(page, IDC_SCHED_ACTIVE));
    EXPECT_FALSE(Enabled(page, IDC_SCHED_START));
    EXPECT_EQ(PickerDay(page), start);
  }
  static void ExpectInactive(DialogRobot& page, DWORD shown = kToday) {
    EXPECT_FALSE(Checked(page, IDC_SCHED_ACTIVE));
    EXPECT_TRUE(Enabled(page, IDC_SCHED_ACTIVE));
    EXPECT_TRUE(Enabled(page, IDC_SCHED_START));
    EXPECT_EQ(PickerDay(page), shown);
  }

  Box Activated() const { return {"Info", kind().activated}; }
  Box Deactivated() const { return {"Info", kind().deactivated}; }
  Box Question() const { return {kQuestionCaption, kind().askActivate}; }


  ProgramRec plan_{};
};

TEST_P(SchedulePageTest, WithoutAPlanNoScheduleShowsActiveAndNoneCanBeStarted) {
  ASSERT_NO_FATAL_FAILURE(AddActiveWeek());
  OnPage([&](DialogRobot& page) {
    EXPECT_TRUE(Checked(page, IDC_SCHED_ACTIVE));
    theDataManager.CurrentPlan = ProgramRec{};
    page.ChooseComboText(IDC_SCHED_NAME, "Week");
    // The plan's row belongs to another plan than none.
    EXPECT_FALSE(Checked(page, IDC_SCHED_ACTIVE));
    EXPECT_TRUE(Enabled(page, IDC_SCHED_START));
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
  });
  EXPECT_EQ(ActivationCount(plan_.ProgramID), 1u);
}

TEST_P(SchedulePageTest, AnActivationThatCannotBeReadIsNotOfferedForStarting) {
  AddSchedule("Week", 1, 7);
  OnPage([&](DialogRobot& page) {
    EXPECT_FALSE(Checked(page, IDC_SCHED_ACTIVE));
    theDataManager.UserDatabase.CloseDatabase();
    driver_.AnswerMessageBoxes({IDYES});
    page.PickDate(IDC_SCHED_START, SystemTimeOfDate(kMonday));
    const std::vector<std::string> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0], kind().askActivate);
    EXPECT_FALSE(Checked(page, IDC_SCHED_ACTIVE));
  });
  ASSERT_EQ(theDataManager.OpenDatabases(), NOX_OK) << theDataManager.ErrorText;
  EXPECT_EQ(ActivationCount(plan_.ProgramID), 0u);
}

TEST_P(SchedulePageTest, AScheduleStoredWithIdZeroIsNeverDeleted) {
  AddSchedule("Kept", 0, 5);
  const std::string insert = std::string("INSERT INTO ") + kind().scheduleTable + " VALUES(0,'ZERO',0,3)";
  ASSERT_EQ(CNoxTable(theDataManager.UserDatabase.Database.GetHandle()).ExecuteInsert(insert.c_str()), NOX_OK);
  const std::vector<std::string> stored = ScheduleNames();
  ASSERT_EQ(stored.size(), 2u);
  OnPage([&](DialogRobot& page) {
    page.ChooseComboText(IDC_SCHED_NAME, "ZERO");
    driver_.AnswerMessageBoxes({IDYES});
    page.Click(GetParam().page == PageKind::kDietSchedule ? IDC_DIETSCHED_DELETE : IDC_EXSCHED_DELETE);
    EXPECT_EQ(Boxes(), std::vector<std::string>{kind().selectFirst});
  });
  ASSERT_EQ(theDataManager.OpenDatabases(), NOX_OK) << theDataManager.ErrorText;
  EXPECT_EQ(ScheduleNames(), stored);
  EXPECT_FALSE(datalayer::DeleteSchedule(*kind().shape, 0));
  EXPECT_EQ(ScheduleNames(), stored);
}

// The last of the delete's statements meets a damaged items table: the schedule stays, active,
// and the box names the file.
TEST_P(SchedulePageTest, ADeleteThatFailsOnTheItemsKeepsTheScheduleAndNamesTheFile) {
  ASSERT_NO_FATAL_FAILURE(AddActiveWeek());
  OnPage([&](DialogRobot& page) {
    page.ChooseComboText(IDC_SCHED_NAME, "Week");
    EXPECT_TRUE(Checked(page, IDC_SCHED_ACTIVE));
    ASSERT_EQ(NoxDropTable(theDataManager.UserDatabase.Database.GetHandle(), kind().itemTable), NOX_OK);
    driver_.AnswerMessageBoxes({IDYES});
    page.Click(GetParam().page == PageKind::kDietSchedule ? IDC_DIETSCHED_DELETE : IDC_EXSCHED_DELETE);
    const std::vector<std::string> boxes = Boxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(), std::string(kind().itemDeleteFailure) +
                                " Nothing of the schedule was deleted: the database file \"" +
                                DatabaseFilePath(theDataManager.DataFolder, kUserDatabaseName) +
                                "\" could not be changed.");
    EXPECT_TRUE(Checked(page, IDC_SCHED_ACTIVE));
  });
  EXPECT_EQ(ScheduleNames(), std::vector<std::string>{"Week"});
  EXPECT_EQ(ActivationCount(plan_.ProgramID), 1u);
}

// A start's activation row holds the day before it and that day's number in the schedule: for a
// weekly one its weekday, the Sunday before a Monday numbered as the kind's check box numbers it
// and as 0 by the calendar; for a schedule of days, 0. The page reads the row back when the
// schedule is shown again.
TEST_P(SchedulePageTest, AStartGivesTheActivationRowOfItsPathAndScheduleKind) {
  const WORD week = AddSchedule("Week", 1, 7);
  const WORD tenDays = AddSchedule("Ten days", 0, 10);
  const struct {
    const char* schedule;
    WORD id;
    Path path;
    DWORD start;
    WORD lastDayNo;
  } cases[] = {
      {"Week", week, Path::kCheckBox, kMonday, kind().boxSundayNumber},
      {"Week", week, Path::kDeclinedThenBox, kMonday, kind().boxSundayNumber},
      {"Week", week, Path::kCalendar, kMonday, 0},
      {"Week", week, Path::kCheckBox, kWednesday, 2},
      {"Week", week, Path::kDeclinedThenBox, kWednesday, 2},
      {"Week", week, Path::kCalendar, kWednesday, 2},
      {"Week", week, Path::kDeclinedThenBox, 20260517, 6},  // a Sunday
      {"Ten days", tenDays, Path::kCheckBox, kMonday, 0},
      {"Ten days", tenDays, Path::kCalendar, kWednesday, 0},
      {"Ten days", tenDays, Path::kDeclinedThenBox, kWednesday, 0},
  };
  OnPage([&](DialogRobot& page) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.schedule) + " path " + std::to_string(static_cast<int>(c.path)) + " " +
                   std::to_string(c.start));
      page.ChooseComboText(IDC_SCHED_NAME, c.schedule);
      ExpectInactive(page);
      StartOn(page, c.path, c.start);
      ASSERT_FALSE(driver_.MessageBoxes().empty());
      EXPECT_EQ(driver_.MessageBoxes().back().icon,
                c.path == Path::kCalendar ? kind().calendarActivatedIcon : static_cast<UINT>(MB_ICONINFORMATION));
      EXPECT_EQ(CaptionedBoxes(), (c.path == Path::kCheckBox ? std::vector<Box>{Activated()}
                                                        : std::vector<Box>{Question(), Activated()}));
      EXPECT_EQ(ActivationRows(plan_.ProgramID), std::vector<std::string>{ActivationRow(c.id, c.start, c.lastDayNo)});
      ExpectActive(page, c.start);

      // Shown again, the page reads the stored activation.
      page.ChooseComboText(IDC_SCHED_NAME, c.schedule);
      ExpectActive(page, c.start);

      page.Click(IDC_SCHED_ACTIVE);
      EXPECT_EQ(CaptionedBoxes(), std::vector<Box>{Deactivated()});
      EXPECT_EQ(ActivationRows(plan_.ProgramID), std::vector<std::string>{});
      ExpectInactive(page, c.start);
    }
    // A box cleared after the row went by other means has nothing to deactivate.
    page.Click(IDC_SCHED_ACTIVE);
    EXPECT_EQ(CaptionedBoxes(), std::vector<Box>{Activated()});
    std::vector<datalayer::ScheduleActivation> rows;
    ASSERT_TRUE(kind().shape->readActivations(plan_.ProgramID, 0, rows)) << theDataManager.ErrorText;
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].ScheduleID, tenDays);
    ASSERT_TRUE(kind().shape->deactivate(rows[0])) << theDataManager.ErrorText;
    page.Click(IDC_SCHED_ACTIVE);
    EXPECT_EQ(CaptionedBoxes(), std::vector<Box>{});
    EXPECT_FALSE(Checked(page, IDC_SCHED_ACTIVE));
    EXPECT_TRUE(Enabled(page, IDC_SCHED_START));

    // A date picked in the calendar and not taken up activates nothing.
    driver_.AnswerMessageBoxes({IDNO});
    page.PickDate(IDC_SCHED_START, Day(kMonday));
    EXPECT_EQ(CaptionedBoxes(), std::vector<Box>{Question()});
    EXPECT_EQ(ActivationRows(plan_.ProgramID), std::vector<std::string>{});
    EXPECT_FALSE(Checked(page, IDC_SCHED_ACTIVE));
  });
}

TEST_P(SchedulePageTest, StartDatesOnThePlansEndsAreTakenAndBeyondThemRefusedByEitherPath) {
  const WORD week = AddSchedule("Week", 1, 7);
  const struct {
    Path path;
    DWORD start;
    const char* refusal;  // nullptr: taken
  } cases[] = {
      {Path::kCheckBox, kPlanStart, nullptr}, {Path::kCheckBox, kPlanEnd, nullptr},
      {Path::kCalendar, kPlanStart, nullptr}, {Path::kCalendar, kPlanEnd, nullptr},
      {Path::kCheckBox, 20260430, kBeforePlan}, {Path::kCheckBox, 20260802, kAfterPlan},
      {Path::kCalendar, 20260430, kBeforePlan}, {Path::kCalendar, 20260802, kAfterPlan},
  };
  OnPage([&](DialogRobot& page) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.path == Path::kCheckBox ? "box " : "calendar ") + std::to_string(c.start));
      // The calendar opens on another day than the one picked.
      if (c.path == Path::kCalendar) TypeDate(page, kToday);
      StartOn(page, c.path, c.start);
      if (c.refusal) {
        EXPECT_EQ(CaptionedBoxes(), (std::vector<Box>{{"Error!", c.refusal}}));
        EXPECT_EQ(ActivationRows(plan_.ProgramID), std::vector<std::string>{});
        // The calendar goes back to the day it showed; a typed date stays to be corrected.
        ExpectInactive(page, c.path == Path::kCalendar ? kToday : c.start);
        continue;
      }
      ASSERT_FALSE(driver_.MessageBoxes().empty());
      EXPECT_EQ(driver_.MessageBoxes().back().icon,
                c.path == Path::kCalendar ? kind().calendarActivatedIcon : static_cast<UINT>(MB_ICONINFORMATION));
      EXPECT_EQ(CaptionedBoxes(), (c.path == Path::kCalendar ? std::vector<Box>{Question(), Activated()}
                                                        : std::vector<Box>{Activated()}));
      // Neither end is a Monday, so the day before it is numbered alike by both paths.
      DWORD before = c.start;
      ASSERT_TRUE(AddDays(before, -1));
      EXPECT_EQ(ActivationRows(plan_.ProgramID),
                std::vector<std::string>{ActivationRow(week, c.start, WeekdayOf(before))});
      ExpectActive(page, c.start);
      page.Click(IDC_SCHED_ACTIVE);
      EXPECT_EQ(CaptionedBoxes(), std::vector<Box>{Deactivated()});
      EXPECT_EQ(ActivationRows(plan_.ProgramID), std::vector<std::string>{});
      ExpectInactive(page, c.start);
    }
    // A declined offer activates nothing.
    driver_.AnswerMessageBoxes({IDNO});
    page.PickDate(IDC_SCHED_START, Day(kMonday));
    EXPECT_EQ(CaptionedBoxes(), std::vector<Box>{Question()});
    EXPECT_FALSE(Checked(page, IDC_SCHED_ACTIVE));
    EXPECT_EQ(ActivationRows(plan_.ProgramID), std::vector<std::string>{});
  });
}

TEST_P(SchedulePageTest, ASecondScheduleActivatedReplacesTheFirstInThatPlanOnly) {
  const WORD first = AddSchedule("First", 1, 7);
  const WORD second = AddSchedule("Second", 0, 10);
  const WORD other = AddPlan("Other");
  ASSERT_NO_FATAL_FAILURE(SeedActivation(other, first, 20260601, 0));
  OnPage([&](DialogRobot& page) {
    EXPECT_EQ(Selected(page), "First");
    // Another plan's activation is not this plan's.
    ExpectInactive(page);
    // The calendar's offer declined, then the box ticked.
    driver_.AnswerMessageBoxes({IDNO});
    page.PickDate(IDC_SCHED_START, Day(kMonday));
    page.Click(IDC_SCHED_ACTIVE);
    page.ChooseComboText(IDC_SCHED_NAME, "Second");
    ExpectInactive(page);
    StartOn(page, Path::kCheckBox, kWednesday);
    EXPECT_EQ(CaptionedBoxes(), (std::vector<Box>{Question(), Activated(), Activated()}));
    EXPECT_EQ(ActivationRows(plan_.ProgramID), std::vector<std::string>{ActivationRow(second, kWednesday, 0)});
    EXPECT_EQ(ActivationRows(other), std::vector<std::string>{ActivationRow(first, 20260601, 0)});
    page.ChooseComboText(IDC_SCHED_NAME, "First");
    ExpectInactive(page);
  });
}

TEST_P(SchedulePageTest, PictureOfThePageWithLongNamesAndManyItems) {
  UserProfileRec user{};
  CNoxRecordset users;
  ASSERT_TRUE(theDataManager.UserDatabase.SelectUserProfile(users, 0));
  ASSERT_TRUE(theDataManager.UserDatabase.RsToVar(users, &user));
  std::snprintf(user.UserName, sizeof user.UserName, "%s", kind().pictureUser);
  user.Units = kind().pictureUnits;
  ASSERT_TRUE(theDataManager.UserDatabase.UpdateUserProfile(&user)) << theDataManager.ErrorText;
  const WORD week = AddSchedule(kind().pictureWeek, 1, 7);
  AddSchedule(kind().pictureFortnight, 0, 14);
  ASSERT_NO_FATAL_FAILURE(kind().pictureItems(week));
  ASSERT_NO_FATAL_FAILURE(SeedActivation(plan_.ProgramID, week, kind().pictureStart, kind().pictureLastDayNo));
  OnPage([&](DialogRobot& page) {
    EXPECT_EQ(Text(page, kind().userId), kind().pictureUser);
    EXPECT_TRUE(Checked(page, IDC_SCHED_ACTIVE));
    EXPECT_EQ(static_cast<CListCtrl*>(page.Item(kind().itemsId))->GetItemCount(), kind().pictureItemCount);
    SavePicture(page.Dialog(), kind().pictureFile);
  });
  EXPECT_EQ(Boxes(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(BothKinds, SchedulePageTest, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<Kind>& info) { return std::string(info.param.name); });

// The 14 columns of a row of the diet page's item list.
std::vector<std::string> Row(DialogRobot& r, int row) {
  auto* list = static_cast<CListCtrl*>(r.Item(IDC_DIETSCHED_ITEMS));
  std::vector<std::string> out;
  for (int c = 0; c < 14; ++c) out.push_back(list->GetItemText(row, c));
  return out;
}

std::vector<std::string> Names(DialogRobot& r) {
  auto* list = static_cast<CListCtrl*>(r.Item(IDC_DIETSCHED_ITEMS));
  std::vector<std::string> out;
  for (int i = 0; i < list->GetItemCount(); ++i) out.push_back(list->GetItemText(i, 0));
  return out;
}

// The diet page's own cases: what the daily tracking page makes of an activation; deleting
// schedules with their activations; refused activations and deactivations; the rows it shows and
// the editor's doors.
class DietSchedulePageTest : public SchedulePageTest {
 protected:
  DietSchedulePageTest() {
    CNoxRecordset rs;
    EXPECT_TRUE(theDataManager.UserDatabase.SelectUserProfile(rs, 0));
    EXPECT_TRUE(theDataManager.UserDatabase.RsToVar(rs, &user_));
  }

  static void AddItem(WORD schedule, const char* food, WORD day, WORD meal, float calories, WORD units = 4) {
    DietScheduleItemRec item{};
    item.ScheduleID = schedule;
    std::snprintf(item.FoodName, sizeof item.FoodName, "%s", food);
    item.FoodGroupID = 1;
    item.FoodSubGroupID = 1;
    item.DayNo = day;
    item.MealType = meal;
    item.Quantity = 100;
    item.Units = units;
    item.Calories = calories;
    item.Sodium = calories / 10;
    EXPECT_TRUE(theDataManager.UserDatabase.InsertDietScheduleItem(&item)) << theDataManager.ErrorText;
  }

  static void Activate(WORD plan, WORD schedule, DWORD start) {
    DWORD before = start;
    ASSERT_TRUE(AddDays(before, -1));
    ASSERT_TRUE(theDataManager.UserDatabase.ActivateDietSchedule(plan, schedule, start, before, 0))
        << theDataManager.ErrorText;
  }

  // The plan's diet activation rows as "schedule/start/last/dayno".
  static std::vector<std::string> Activations(WORD plan) {
    CNoxRecordset rs;
    EXPECT_TRUE(theDataManager.UserDatabase.SelectDietSchdRS(rs, plan, 0)) << theDataManager.ErrorText;
    std::vector<std::string> rows;
    datalayer::ForEachRow(rs, [&] {
      DietSchdRSRec row{};
      EXPECT_TRUE(theDataManager.UserDatabase.RsToVar(rs, &row));
      rows.push_back(std::to_string(row.DietScheduleID) + "/" + std::to_string(row.StartDate) + "/" +
                     std::to_string(row.LastExDate) + "/" + std::to_string(row.LastExDayNo));
      return true;
    });
    return rows;
  }

  // Picks the date in the calendar, declining the offer to activate, and ticks the active box.
  void ActivateFromBox(DialogRobot& page, DWORD start) {
    driver_.AnswerMessageBoxes({IDNO});
    page.PickDate(IDC_DIETSCHED_START, Day(start));
    page.Click(IDC_DIETSCHED_ACTIVE);
  }

  UserProfileRec user_{};
};

TEST_P(DietSchedulePageTest, AWeekActivatedFromAMondayMakesThatMondayDayOneOnTheTrackingPage) {
  const WORD week = AddSchedule("Busy week", 1, 7);
  const char* foods[] = {"MONDAY OATS", "TUESDAY RICE", "WEDNESDAY SOUP", "THURSDAY PEAR", "FRIDAY FISH"};
  for (WORD day = 1; day <= 5; ++day) AddItem(week, foods[day - 1], day, kMealLunch, 100.0f * day);
  ASSERT_TRUE(theDataManager.ChangeDailyDatabase(DailyDatabaseName(plan_.ProgramID).c_str()));
  DailySummaryRec today;
  today.SumyProgramID = plan_.ProgramID;
  today.SumyDate = kToday;
  today.SumyCurrentWeight = 80;
  today.SumyActivityLevel = 1;
  ASSERT_TRUE(theDataManager.DailyDatabase.InsertDailySummary(today)) << theDataManager.ErrorText;

  OnPage([&](DialogRobot& page) {
    ActivateFromBox(page, kMonday);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{kind().askActivate, kind().activated}));
  });
  // Monday and today taken, Tuesday and Wednesday declined.
  driver_.AnswerMessageBoxes({IDOK, IDCANCEL, IDCANCEL, IDOK});
  OnPageOf(IDC_BTN_DAILY_TRACKING, PageKind::kDailyTracking, [&](DialogRobot&) {
    const std::vector<std::string> offered = Boxes();
    ASSERT_EQ(offered.size(), 4u);
    EXPECT_NE(offered[0].find("Busy week on 20260511,"), std::string::npos) << offered[0];
    EXPECT_NE(offered[3].find("Busy week on 20260514,"), std::string::npos) << offered[3];
    EXPECT_EQ(FoodsOf(kMonday), std::vector<std::string>{"MONDAY OATS"});
    EXPECT_EQ(FoodsOf(20260512), std::vector<std::string>{});
    EXPECT_EQ(FoodsOf(20260513), std::vector<std::string>{});
    EXPECT_EQ(FoodsOf(kToday), std::vector<std::string>{"THURSDAY PEAR"});
    EXPECT_EQ(Activations(plan_.ProgramID), std::vector<std::string>{"1/20260511/20260514/4"});
  });
}

TEST_P(DietSchedulePageTest, DeletingAScheduleTakesItsActivationsInEveryPlanAndShowsTheFirstLeft) {
  const WORD gone = AddSchedule("Gone", 1, 7);
  AddItem(gone, "RICE", 1, kMealLunch, 100);
  const WORD kept = AddSchedule("Kept", 0, 2);
  AddItem(kept, "OATS", 2, kMealBreakfast, 50);
  const WORD last = AddSchedule("Last", 0, 5);
  const WORD other = AddPlan("Other");
  const WORD third = AddPlan("Third");
  Activate(plan_.ProgramID, gone, 20260510);
  Activate(other, gone, 20260601);
  Activate(third, last, 20260601);
  OnPage([&](DialogRobot& page) {
    EXPECT_TRUE(Checked(page, IDC_DIETSCHED_ACTIVE));
    EXPECT_EQ(PickerDay(page), 20260510u);
    driver_.AnswerMessageBoxes({IDNO});
    page.Click(IDC_DIETSCHED_DELETE);
    EXPECT_EQ(ScheduleNames().size(), 3u);

    driver_.AnswerMessageBoxes({IDYES});
    page.Click(IDC_DIETSCHED_DELETE);
    EXPECT_EQ(ScheduleNames(), (std::vector<std::string>{"Kept", "Last"}));
    EXPECT_EQ(Activations(plan_.ProgramID), std::vector<std::string>{});
    EXPECT_EQ(Activations(other), std::vector<std::string>{});
    EXPECT_EQ(Activations(third), std::vector<std::string>{"3/20260601/20260531/0"});
    std::vector<DietScheduleItemRec> items;
    ASSERT_TRUE(datalayer::ReadDietScheduleItems(gone, items));
    EXPECT_TRUE(items.empty());
    EXPECT_EQ(Entries(page), (std::vector<std::string>{"Kept", "Last"}));
    EXPECT_EQ(Selected(page), "Kept");
    EXPECT_EQ(Text(page, IDC_DIETSCHED_PERIOD), "2.00");
    EXPECT_EQ(Names(page), std::vector<std::string>{"Oats"});
    EXPECT_FALSE(Checked(page, IDC_DIETSCHED_ACTIVE));
    EXPECT_TRUE(Enabled(page, IDC_DIETSCHED_START));

    // The last one chosen and deleted: the page is back on the first.
    page.ChooseComboText(IDC_DIETSCHED_NAME, "Last");
    driver_.AnswerMessageBoxes({IDYES});
    page.Click(IDC_DIETSCHED_DELETE);
    EXPECT_EQ(Selected(page), "Kept");
    EXPECT_EQ(Activations(third), std::vector<std::string>{});
    driver_.AnswerMessageBoxes({IDYES});
    page.Click(IDC_DIETSCHED_DELETE);
    EXPECT_EQ(ScheduleNames(), std::vector<std::string>{});

    EXPECT_EQ(Entries(page), std::vector<std::string>{});
    EXPECT_EQ(Names(page), std::vector<std::string>{});
    EXPECT_EQ(Text(page, IDC_DIETSCHED_PERIOD), "");
    for (int id : {IDC_DIETSCHED_EDIT, IDC_DIETSCHED_START, IDC_DIETSCHED_ACTIVE}) {
      EXPECT_FALSE(Enabled(page, id)) << id;
    }
    driver_.ClearMessageBoxes();
    page.Click(IDC_DIETSCHED_DELETE);
    ASSERT_EQ(driver_.MessageBoxes().size(), 1u);
    EXPECT_EQ(driver_.MessageBoxes()[0].caption, "Error!");
    EXPECT_EQ(driver_.MessageBoxes()[0].text, "Please select one Diet Schedule first.");
  });
}

TEST_P(DietSchedulePageTest, ARefusedActivationOrDeactivationShowsTheSentenceAndTheStoredState) {
  const WORD week = AddSchedule("Week", 1, 7);
  const WORD other = AddPlan("Other");
  struct Case {
    const char* what;
    std::function<void()> arrange;  // on the open page, just before the click
    bool active;                    // the schedule's state before the click
    const char* sentence;
  };
  const Case cases[] = {
      {"closed database, activation", [] { theDataManager.UserDatabase.CloseDatabase(); }, false,
       "Activate selected diet schedule failure!"},
      {"closed database, deactivation", [] { theDataManager.UserDatabase.CloseDatabase(); }, true,
       "Did not find selected active diet schedule!"},
      // Last, as the row stays: another plan's row holds the last key an activation row can have.
      {"no key left",
       [&] {
         char insert[96];
         std::snprintf(insert, sizeof insert, "INSERT INTO DietSchdRS VALUES(%u,%u,20260601,20260531,0,9999)",
                       unsigned{other}, unsigned{week});
         ASSERT_EQ(CNoxTable(theDataManager.UserDatabase.Database.GetHandle()).ExecuteInsert(insert), NOX_OK);
       },
       false, "Activate selected diet schedule failure!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CloseDatabases();
    ASSERT_EQ(theDataManager.OpenDatabases(), NOX_OK) << theDataManager.ErrorText;
    ASSERT_TRUE(theDataManager.UserDatabase.DeactivateDietSchedule(plan_.ProgramID, week));
    if (c.active) Activate(plan_.ProgramID, week, kMonday);
    const std::vector<std::string> stored = Activations(plan_.ProgramID);
    OnPage([&](DialogRobot& page) {
      TypeDate(page, 20260513);
      c.arrange();
      page.Click(IDC_DIETSCHED_ACTIVE);
      ASSERT_EQ(driver_.MessageBoxes().size(), 1u);
      EXPECT_EQ(driver_.MessageBoxes()[0].caption, "Error!");
      EXPECT_EQ(Boxes(), std::vector<std::string>{c.sentence});
      EXPECT_EQ(Checked(page, IDC_DIETSCHED_ACTIVE), c.active);
      EXPECT_EQ(Enabled(page, IDC_DIETSCHED_START), !c.active);
    });
    ASSERT_EQ(theDataManager.OpenDatabases(), NOX_OK) << theDataManager.ErrorText;
    EXPECT_EQ(Activations(plan_.ProgramID), stored);
  }
}

TEST_P(DietSchedulePageTest, ThePageShowsTheChosenScheduleAndRefreshesAfterTheEditor) {
  AddSchedule("Zesty week", 1, 7);
  const WORD days = AddSchedule("Apple days", 0, 12);
  AddItem(days, "GREEN APPLE", 3, kMealSnack, 52.5f, 0);
  AddItem(days, "rice", 12, kMealDinner, 130, 4);
  AddItem(days, "OATS", 1, kMealAll, 389, 1001);
  OnPage([&](DialogRobot& page) {
    EXPECT_EQ(Text(page, IDC_DIETSCHED_USER), "Ann");
    EXPECT_EQ(Selected(page), "Zesty week");
    EXPECT_EQ(Text(page, IDC_DIETSCHED_PERIOD), "7.00");
    EXPECT_TRUE(Checked(page, IDC_DIETSCHED_WEEKLY));
    EXPECT_FALSE(Enabled(page, IDC_DIETSCHED_WEEKLY));
    EXPECT_EQ(PickerDay(page), kToday);

    page.ChooseComboText(IDC_DIETSCHED_NAME, "Apple days");
    EXPECT_EQ(Text(page, IDC_DIETSCHED_PERIOD), "12.00");
    EXPECT_FALSE(Checked(page, IDC_DIETSCHED_WEEKLY));
    // Stored order (by name); units 0 and above 1000 read as kg.
    EXPECT_EQ(Names(page), (std::vector<std::string>{"Green Apple", "Oats", "Rice"}));
    EXPECT_EQ(Row(page, 0), (std::vector<std::string>{"Green Apple", "3", "Snack", "100.00", "kg", "52.50", "0.00",
                                                      "0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "5.25"}));
    EXPECT_EQ(Row(page, 1)[2], "All");
    EXPECT_EQ(Row(page, 1)[4], "kg");
    EXPECT_EQ(Row(page, 2)[2], "Dinner");
    EXPECT_EQ(Row(page, 2)[4], "g");

    // Edit: the editor gets the shown schedule; whatever it answers, the page shows that
    // schedule again with what the editor stored.
    for (int answer : {IDCANCEL, IDOK}) {
      SCOPED_TRACE(answer);
      int mode = -1;
      std::string edited;
      driver_.QueueDialog([&](DialogRobot& e) {
        mode = e.Item(IDC_DIETSCHED_EDIT_INSERT)->IsWindowEnabled() ? kScheduleInsert : kScheduleEdit;
        edited = Text(e, IDC_DIETSCHED_EDIT_NAME);
        AddItem(days, answer == IDOK ? "PEAR" : "PLUM", 2, kMealLunch, 10);
        e.Click(answer);
      });
      page.Click(IDC_DIETSCHED_EDIT);
      EXPECT_EQ(mode, kScheduleEdit);
      EXPECT_EQ(edited, "Apple days");
      EXPECT_EQ(Selected(page), "Apple days");
    }
    EXPECT_EQ(Names(page), (std::vector<std::string>{"Green Apple", "Oats", "Pear", "Plum", "Rice"}));

    // Insert: the page is back on the first schedule in stored order, not the new one.
    int mode = -1;
    driver_.QueueDialog([&](DialogRobot& e) {
      mode = e.Item(IDC_DIETSCHED_EDIT_INSERT)->IsWindowEnabled() ? kScheduleInsert : kScheduleEdit;
      AddSchedule("Aardvark plan", 0, 3);
      e.Click(IDCANCEL);
    });
    page.Click(IDC_DIETSCHED_INSERT);
    EXPECT_EQ(mode, kScheduleInsert);
    EXPECT_EQ(Entries(page), (std::vector<std::string>{"Zesty week", "Apple days", "Aardvark plan"}));
    EXPECT_EQ(Selected(page), "Zesty week");
  });
  EXPECT_EQ(Boxes(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(DietKind, DietSchedulePageTest, ::testing::Values(kKinds[0]),
                         [](const ::testing::TestParamInfo<Kind>& info) { return std::string(info.param.name); });

constexpr char kAskDelete[] = "Are you sure to delete this Exercise Schedule? ";


// The exercise page's own cases, on users and plans of their own: the tracking page taking a
// Monday start as day 1; deleting schedules; calories per pound and periods; failed activations
// and deactivations; and the editor's mode.
class ExerciseSchedulePageTest : public SchedulePageTest {
 protected:
  const Box kActivatedBox{"Info", kind().activated};
  const Box kDeactivatedBox{"Info", kind().deactivated};
  const Box kQuestionBox{kQuestionCaption, kind().askActivate};

  // A user (kilograms for units 1, pounds for 0) with one plan, both current and recorded; the
  // plan's daily database is open.
  void AddUserAndPlan(WORD units, const char* userName = "Ann") {
    user_ = UserProfileRec{};
    std::strncpy(user_.UserName, userName, sizeof user_.UserName - 1);
    user_.Height = 170;
    user_.Age = 40;
    user_.Units = units;
    ASSERT_TRUE(theDataManager.UserDatabase.InsertUserProfile(&user_)) << theDataManager.ErrorText;
    plan_ = AddPlan("Spring");
    theDataManager.CurrentUser = user_;
    theDataManager.CurrentPlan = plan_;
    ASSERT_TRUE(theDataManager.ChangeDailyDatabase(DailyDatabaseName(plan_.ProgramID).c_str()))
        << theDataManager.ErrorText;
    SetDword("CurrentUserID", user_.UserID);
    SetDword("CurrentProgramID", plan_.ProgramID);
  }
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
      return true;
    });
    return rows;
  }
  // "NAME/minutes/calories" of each exercise row of the day.
  static std::vector<std::string> ExercisesOf(DWORD date) {
    std::vector<std::string> rows;
    CNoxRecordset rs;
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
      DialogRobot main(*page.Dialog().GetParent());
      body(main, page);
    });
  }
  // The page now shown (a new one after the main window's button opened it again).
  static DialogRobot Page() { return DialogRobot(*PageSlot(PageKind::kExerciseSchedule)); }

  std::vector<Box> Boxes() { return CaptionedBoxes(); }

  static std::vector<std::string> ListRow(DialogRobot& r, int row) {
    auto* list = static_cast<CListCtrl*>(r.Item(IDC_EXSCHED_ITEMS));
    std::vector<std::string> texts;
    for (int column = 0; column < 4; ++column) texts.push_back(list->GetItemText(row, column));
    return texts;
  }
  static int ItemCount(DialogRobot& r) { return static_cast<CListCtrl*>(r.Item(IDC_EXSCHED_ITEMS))->GetItemCount(); }

  UserProfileRec user_{};
};

// Whichever way a Monday start was stored, the tracking page offers that Monday as day 1.
TEST_P(ExerciseSchedulePageTest, WeeklyScheduleStartedOnAMondayIsDayOneOnTheTrackingPage) {
  AddUserAndPlan(1);
  AddDay(kMonday, 80);
  AddDay(kToday, 80);
  const WORD week = AddSchedule("Week", 1, 7);
  const char* exercises[] = {"MONDAY WALK", "TUESDAY SWIM", "WEDNESDAY ROW", "THURSDAY RUN",
                             "FRIDAY BIKE", "SATURDAY HIKE", "SUNDAY YOGA"};
  for (WORD day = 1; day <= 7; ++day) AddItem(week, exercises[day - 1], day, 30, 0.1f * day);
  const std::string question =
      "There exist exercise schedule named Week on 20260511,but it didn't be performed that day, do you want to "
      "perform it now?";
  for (Path path : {Path::kCheckBox, Path::kCalendar}) {
    SCOPED_TRACE(path == Path::kCheckBox ? "box" : "calendar");
    OnPage([&](DialogRobot& main, DialogRobot& page) {
      StartOn(page, path, kMonday);
      ASSERT_EQ(Activations(plan_.ProgramID).size(), 1u);
      driver_.ClearMessageBoxes();
      // Monday is taken up; Tuesday to Thursday are declined.
      driver_.AnswerMessageBoxes({IDOK, IDCANCEL, IDCANCEL, IDCANCEL});
      main.Click(IDC_BTN_DAILY_TRACKING);
      const std::vector<Box> boxes = Boxes();
      ASSERT_EQ(boxes.size(), 4u);
      EXPECT_EQ(boxes[0].text, question);
      EXPECT_EQ(ExercisesOf(kMonday), std::vector<std::string>{"MONDAY WALK/30.0/8.00"});
      EXPECT_EQ(Activations(plan_.ProgramID), std::vector<std::string>{std::to_string(week) + "/20260511/20260514/4"});
      // Afresh for the other path.
      EXPECT_TRUE(theDataManager.DailyDatabase.DeleteDailyExer(plan_.ProgramID, kMonday, nullptr));
      EXPECT_TRUE(theDataManager.UserDatabase.DeactivateExerciseSchedule(plan_.ProgramID, week));
    });
  }
}

TEST_P(ExerciseSchedulePageTest, DeletingSchedulesShowsTheNewLastOneAndFinallyDisablesTheSwitches) {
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
    EXPECT_EQ(Boxes(), (std::vector<Box>{{kQuestionCaption, kAskDelete}, {kQuestionCaption, kAskDelete}}));
    EXPECT_EQ(ScheduleNames(), (std::vector<std::string>{"Alpha", "Beta"}));
    EXPECT_EQ(Entries(page), (std::vector<std::string>{"Alpha", "Beta"}));
    EXPECT_EQ(Selected(page), "Beta");
    EXPECT_EQ(Text(page, IDC_EXSCHED_PERIOD), "10");
    EXPECT_EQ(ItemCount(page), 0);
    // Ticking Active now starts the schedule shown.
    StartOn(page, Path::kCheckBox, kMonday);
    ASSERT_EQ(Activations(plan_.ProgramID).size(), 1u);
    EXPECT_EQ(Activations(plan_.ProgramID)[0].rfind(std::to_string(beta) + "/", 0), 0u);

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
      EXPECT_EQ(Boxes(), (std::vector<Box>{{"Error!", kind().selectFirst}}));
    };
    expectNoSchedule(page);
    main.Click(IDC_BTN_EXERCISE_SCHEDULE);
    DialogRobot reopened = Page();
    expectNoSchedule(reopened);
  });
}

TEST_P(ExerciseSchedulePageTest, CaloriesPerPoundForAPoundUserAndThePeriodOfEitherKind) {
  const struct {
    WORD units;
    const char* user;
    const char* heading;
    const char* calories;
  } users[] = {{1, "Kim", "CaloriesBurnt(Cal/Kg)", "12.00"}, {0, "Lou", "CaloriesBurnt(Cal/Lb)", "5.44"}};
  std::vector<std::pair<WORD, WORD>> seeded;
  for (const auto& u : users) {
    AddUserAndPlan(u.units, u.user);
    seeded.emplace_back(user_.UserID, plan_.ProgramID);
  }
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
      EXPECT_EQ(ListRow(page, 0), (std::vector<std::string>{"Brisk Walking", "3", "37.5", users[i].calories}));
      page.ChooseComboText(IDC_EXSCHED_NAME, "Ten Days");
      EXPECT_EQ(Text(page, IDC_EXSCHED_PERIOD), "10");
      EXPECT_FALSE(Checked(page, IDC_EXSCHED_WEEKLY));
      EXPECT_EQ(ListRow(page, 0)[1], "10");
    });
    EXPECT_EQ(Boxes(), std::vector<Box>{});
  }
}

TEST_P(ExerciseSchedulePageTest, FailedActivationOrDeactivationShowsTheSentenceAndTheStoredState) {
  AddUserAndPlan(1);
  const WORD walks = AddSchedule("Walks", 1, 7);
  const WORD runs = AddSchedule("Runs", 0, 10);
  const ProgramRec other = AddPlan("Other");
  SeedActivation(plan_.ProgramID, runs, 20260504, 0);
  // Another plan's row holds the last activation key: no activation can be stored.
  const std::string lastKey = "INSERT INTO ExerSchdRS VALUES(" + std::to_string(other.ProgramID) + "," +
                              std::to_string(walks) + ",20260601,20260531,0,9999)";
  ASSERT_EQ(CNoxTable(theDataManager.UserDatabase.Database.GetHandle()).ExecuteInsert(lastKey.c_str()), NOX_OK);
  const Box refused{"Error!", "Activate selected exercise schedule failure!"};
  OnPage([&](DialogRobot&, DialogRobot& page) {
    page.ChooseComboText(IDC_EXSCHED_NAME, "Walks");
    StartOn(page, Path::kCheckBox, kMonday);
    EXPECT_EQ(Boxes(), std::vector<Box>{refused});
    ExpectInactive(page);
    StartOn(page, Path::kCalendar, kMonday);
    EXPECT_EQ(Boxes(), (std::vector<Box>{kQuestionBox, refused}));
    ExpectInactive(page);
    EXPECT_EQ(Activations(plan_.ProgramID), std::vector<std::string>{ActivationRow(runs, 20260504, 0)});

    // The delete of the activation row meets a failing disk.
    page.ChooseComboText(IDC_EXSCHED_NAME, "Runs");
    ExpectActive(page, 20260504);
    win::ArmFileFault(true, 1, win::FileFault::kFail);
    page.Click(IDC_EXSCHED_ACTIVE);
    const bool given = win::FileFaultGiven();
    win::DisarmFileFault();
    EXPECT_TRUE(given);
    EXPECT_EQ(Boxes(), (std::vector<Box>{{"Error!", "Deactivate selected exercise schedule failure!"}}));
    EXPECT_EQ(Activations(plan_.ProgramID), std::vector<std::string>{ActivationRow(runs, 20260504, 0)});
    ExpectActive(page, 20260504);
  });
}

TEST_P(ExerciseSchedulePageTest, EditorOpensInItsModeOnTheShownScheduleAndThePageShowsTheFirstAfter) {
  AddUserAndPlan(1);
  const WORD first = AddSchedule("First", 1, 7);
  const WORD second = AddSchedule("Second", 0, 10);
  SeedActivation(plan_.ProgramID, first, 20260504, 0);
  OnPage([&](DialogRobot&, DialogRobot& page) {
    page.ChooseComboText(IDC_EXSCHED_NAME, "Second");
    ExpectInactive(page);
    driver_.QueueDialog([&](DialogRobot& editor) {
      EXPECT_FALSE(editor.Item(IDC_EXSCHED_EDIT_INSERT)->IsWindowEnabled()) << "edit mode";
      EXPECT_EQ(Text(editor, IDC_EXSCHED_EDIT_NAME), "Second");
      ExerciseScheduleRec renamed{second, "Second Renamed", 0, 10};
      EXPECT_TRUE(theDataManager.UserDatabase.UpdateExerciseSchedule(&renamed)) << theDataManager.ErrorText;
      editor.Click(IDCANCEL);
    });
    page.Click(IDC_EXSCHED_EDIT);
    EXPECT_EQ(Entries(page), (std::vector<std::string>{"First", "Second Renamed"}));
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

INSTANTIATE_TEST_SUITE_P(ExerciseKind, ExerciseSchedulePageTest, ::testing::Values(kKinds[1]),
                         [](const ::testing::TestParamInfo<Kind>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tv::test

// The diet schedules page as the program shows it: the activation row written from the check box
// and from the calendar, and what the daily tracking page makes of it; start dates at and beyond
// the plan's ends; one active diet schedule per plan; deleting schedules with their activations;
// refused activations and deactivations; the editor's doors; and a picture with long data.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "desktop/data/DataManager.h"
#include "desktop/data/RecordLists.h"
#include "desktop/data/ProgramFiles.h"
#include "desktop/ui/DailyTrackingPage.h"
#include "desktop/ui/DietScheduleEdit.h"
#include "desktop/ui/DietSchedulePage.h"
#include "desktop/ui/PageFrame.h"
#include "desktop/ui/SharedState.h"
#include "desktop/ui/ScheduleRows.h"
#include "desktop/ui/Templates.h"
#include "engine/NoxClasses.h"
#include "tests/desktop/ui/ShellFixture.h"

namespace tv::test {
namespace {

using mfc::test::DialogRobot;
using mfc::test::MessageBoxRecord;

// The clock's day, a Thursday; the plan runs from 2026-05-01 to 2026-08-01.
constexpr DWORD kToday = 20260514;
// The Monday of the week that holds kToday, so a week started here has days one to four due by the
// clock's day and day five still ahead.
constexpr DWORD kMonday = 20260511;
constexpr DWORD kPlanStart = 20260501;
constexpr DWORD kPlanEnd = 20260801;

constexpr char kQuestionCaption[] = "Trimvantage Version 4.1";
constexpr char kAskActivate[] = "Do you want to activate selected Diet Schedule?";
constexpr char kActivated[] = "Selected Diet Schedule activated!";
constexpr char kDeactivated[] = "Current Diet Schedule deactivated!";
constexpr char kBeforePlan[] = "Start Date cannot be earlier than Plan's Start Date!";
constexpr char kAfterPlan[] = "Start Date cannot be later than Plan's End Date!";

SYSTEMTIME Day(DWORD date) { return SystemTimeOfDate(date); }

std::string Text(DialogRobot& r, int id) {
  std::string text;
  r.Dialog().GetDlgItemText(id, text);
  return text;
}

bool Checked(DialogRobot& r, int id) { return static_cast<CButton*>(r.Item(id))->GetCheck() == BST_CHECKED; }
bool Enabled(DialogRobot& r, int id) { return r.Item(id)->IsWindowEnabled() != FALSE; }

// Reads the day the picker shows, not the one stored, so a test can tell a page that reloaded its
// start date from one that kept an old one.
DWORD PickerDay(DialogRobot& r) {
  SYSTEMTIME t{};
  static_cast<CDateTimeCtrl*>(r.Item(IDC_DIETSCHED_START))->GetTime(&t);
  return DateOf(t);
}

// A date typed into the picker's fields: no calendar, so no close-up.
void TypeDate(DialogRobot& r, DWORD date) {
  const SYSTEMTIME t = Day(date);
  static_cast<CDateTimeCtrl*>(r.Item(IDC_DIETSCHED_START))->SetTime(&t);
}

// The names in the order the combo box holds them. The page lists schedules in stored order, so
// tests compare whole vectors and a change of order fails them.
std::vector<std::string> Entries(DialogRobot& r) {
  auto* box = static_cast<CComboBox*>(r.Item(IDC_DIETSCHED_NAME));
  std::vector<std::string> out(static_cast<std::size_t>(box->GetCount()));
  for (int i = 0; i < box->GetCount(); ++i) box->GetLBText(i, out[static_cast<std::size_t>(i)]);
  return out;
}

// An empty result means that nothing is selected: GetCurSel is negative then, and GetLBText must
// not be asked for that index.
std::string Selected(DialogRobot& r) {
  auto* box = static_cast<CComboBox*>(r.Item(IDC_DIETSCHED_NAME));
  std::string text;
  if (box->GetCurSel() >= 0) box->GetLBText(box->GetCurSel(), text);
  return text;
}

// One list row as its 14 column texts: name, day, meal, quantity and units first, then the
// nutrients from calories to sodium. An added or moved column has to be followed here and in the
// tests that index into the result.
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

// Every test starts with one user and one plan and adds its own schedules. Schedules are numbered
// from 1 in the order added, and the expected activation strings such as "2/20260513/20260512/0"
// spell those numbers out, so reordering the AddSchedule calls of a test changes what it must
// expect.
class DietSchedulePageTest : public ShellTest {
 protected:
  // The checks here are EXPECT, as ASSERT returns from the function it stands in and cannot be
  // used in a constructor. The user and plan have to be seeded before they are read back into
  // user_ and plan_.
  DietSchedulePageTest() {
    RegisterShellTemplates();
    CreateProductKey();
    SetDword("ModifyDate", kToday);  // no backup due, so quitting asks nothing
    SeedUserAndPlan();
    CNoxRecordset rs;
    EXPECT_TRUE(theDataManager.UserDatabase.SelectUserProfile(rs, 0));
    EXPECT_TRUE(theDataManager.UserDatabase.RsToVar(rs, &user_));
    CNoxRecordset plans;
    EXPECT_TRUE(theDataManager.UserDatabase.SelectProgram(plans, 0));
    EXPECT_TRUE(theDataManager.UserDatabase.RsToVar(plans, &plan_));
    PageRect = CRect(0, 0, 714, 470);
    ResetSharedState();
  }

  // Copies the seeded plan, so the new one has the same start and end dates and differs in name
  // and number. ProgramID is cleared before the insert, which writes the new number back into the
  // record.
  WORD AddPlan(const char* name) {
    ProgramRec plan = plan_;
    plan.ProgramID = 0;
    std::strcpy(plan.ProgramName, name);
    EXPECT_TRUE(theDataManager.UserDatabase.InsertProgram(&plan)) << theDataManager.ErrorText;
    return plan.ProgramID;
  }

  // Returns the number the insert wrote into the record. `weekly` decides how an activation is
  // numbered, by weekday or from zero, and `frequency` is the length in days that the page shows
  // as the period, 7 as "7.00".
  static WORD AddSchedule(const char* name, BYTE weekly, WORD frequency) {
    DietScheduleRec rec{0, "", weekly, frequency};
    std::snprintf(rec.ScheduleName, sizeof rec.ScheduleName, "%s", name);
    EXPECT_TRUE(theDataManager.UserDatabase.InsertDietSchedule(&rec)) << theDataManager.ErrorText;
    return rec.ScheduleID;
  }

  // Sodium is set to a tenth of the calories so that the last list column holds a number of its
  // own: 52.5 calories give "5.25". The default unit, 4, is shown as "g"; the nutrients not set
  // here stay zero.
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

  // Writes an activation straight to the database, without the page and its messages. The last
  // executed day is the day before the start, so 20260601 is stored with 20260531. The day number
  // is 0 whatever the weekday, unlike the page, which numbers weekly schedules by weekday.
  static void Activate(WORD plan, WORD schedule, DWORD start) {
    DWORD before = start;
    ASSERT_TRUE(AddDays(before, -1));
    // A failed ASSERT leaves this helper but not the test that called it; the test goes on without
    // the activation and fails at its own checks.
    ASSERT_TRUE(theDataManager.UserDatabase.ActivateDietSchedule(plan, schedule, start, before, 0))
        << theDataManager.ErrorText;
  }

  // The plan's diet activation rows as "schedule/start/last/dayno".
  static std::vector<std::string> Activations(WORD plan) {
    // Reads the database rather than the page, so a box that is ticked without a stored row is
    // noticed. A plan without an activation gives an empty vector.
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

  // The schedules as stored. Entries gives those the page shows, and the deletion test compares
  // both.
  static std::vector<std::string> ScheduleNames() {
    std::vector<DietScheduleRec> schedules;
    EXPECT_TRUE(datalayer::ReadDietSchedules(schedules)) << theDataManager.ErrorText;
    std::vector<std::string> names;
    for (const DietScheduleRec& s : schedules) names.push_back(s.ScheduleName);
    return names;
  }

  // Starts the program, opens the diet schedules page and runs `body` on it.
  void OnPage(const std::function<void(DialogRobot& page)>& body) {
    OnPageOf(IDC_BTN_DIET_SCHEDULE, PageKind::kDietSchedule, body);
  }

  // Picks the date in the calendar, declining the offer to activate, and ticks the active box.
  void ActivateFromBox(DialogRobot& page, DWORD start) {
    // The answer has to be queued before the date is picked, because the offer opens during the
    // pick. The click then activates without a question. The box must be clear beforehand, as a
    // click on a ticked one deactivates.
    driver_.AnswerMessageBoxes({IDNO});
    page.PickDate(IDC_DIETSCHED_START, Day(start));
    page.Click(IDC_DIETSCHED_ACTIVE);
  }

  UserProfileRec user_{};
  ProgramRec plan_{};
};

// An activation stores the last executed day and its number, so the first day due is the one
// after. For a weekly schedule the number is the weekday of that last day, with Sunday as 0: a
// start on Wednesday the 13th stores Tuesday the 12th as 2, and Wednesday comes out as day 3.
// Other schedules store 0, so their first day is day 1 on any weekday.
TEST_F(DietSchedulePageTest, TheActiveBoxStoresTheDayBeforeTheStartNumberedSoThatMondayIsDayOne) {
  AddSchedule("Week", 1, 7);
  AddSchedule("Ten days", 0, 10);
  struct Case {
    const char* schedule;
    DWORD start;
    const char* row;
  };
  // The weekly cases cover both ends of the week: a Monday start gives 0 and a Sunday start gives
  // 6. The last case repeats the Wednesday with a schedule that is not weekly, where the same date
  // gives 0 instead of 2.
  const Case cases[] = {
      {"Week", kMonday, "1/20260511/20260510/0"},
      {"Week", 20260513, "1/20260513/20260512/2"},  // a Wednesday
      {"Week", 20260517, "1/20260517/20260516/6"},  // a Sunday
      {"Ten days", 20260513, "2/20260513/20260512/0"},
  };
  OnPage([&](DialogRobot& page) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.row);
      page.ChooseComboText(IDC_DIETSCHED_NAME, c.schedule);
      // Holds in every round because each one ends by deactivating its schedule.
      EXPECT_FALSE(Checked(page, IDC_DIETSCHED_ACTIVE));
      ActivateFromBox(page, c.start);
      EXPECT_EQ(Activations(plan_.ProgramID), std::vector<std::string>{c.row});
      EXPECT_TRUE(Checked(page, IDC_DIETSCHED_ACTIVE));
      // The start date is locked while the schedule is active; to change it, the schedule has to
      // be deactivated first.
      EXPECT_FALSE(Enabled(page, IDC_DIETSCHED_START));
      // MessageBoxes is looked at before Boxes, because Boxes also empties the record: the next
      // call expects just the deactivation message. ASSERT guards the indexing below it.
      ASSERT_EQ(driver_.MessageBoxes().size(), 2u);
      EXPECT_EQ(driver_.MessageBoxes()[0].text, kAskActivate);
      EXPECT_EQ(driver_.MessageBoxes()[0].caption, kQuestionCaption);
      EXPECT_EQ(driver_.MessageBoxes()[1].caption, "Info");
      EXPECT_EQ(driver_.MessageBoxes()[1].icon, MB_ICONINFORMATION);
      EXPECT_EQ(Boxes(), (std::vector<std::string>{kAskActivate, kActivated}));

      // Shown again, the page reads the stored activation.
      page.ChooseComboText(IDC_DIETSCHED_NAME, c.schedule);
      EXPECT_TRUE(Checked(page, IDC_DIETSCHED_ACTIVE));
      EXPECT_EQ(PickerDay(page), c.start);

      page.Click(IDC_DIETSCHED_ACTIVE);
      EXPECT_EQ(Activations(plan_.ProgramID), std::vector<std::string>{});
      EXPECT_TRUE(Enabled(page, IDC_DIETSCHED_START));
      EXPECT_EQ(Boxes(), std::vector<std::string>{kDeactivated});
    }
    // A box cleared after the row went by other means has nothing to deactivate.
    page.Click(IDC_DIETSCHED_ACTIVE);
    // One message this time: the start date still stands in the picker from the last case, so no
    // calendar closes and no offer is made.
    EXPECT_EQ(Boxes(), std::vector<std::string>{kActivated});
    // Removes the row of "Ten days", schedule 2, behind the page's back, while its box is still
    // ticked.
    ASSERT_TRUE(theDataManager.UserDatabase.DeactivateDietSchedule(plan_.ProgramID, 2));
    page.Click(IDC_DIETSCHED_ACTIVE);
    // With the row already gone the page says nothing and simply shows the inactive state. A
    // deactivation that fails on a closed database does bring an error; the test of refusals
    // covers that.
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
    EXPECT_FALSE(Checked(page, IDC_DIETSCHED_ACTIVE));
    EXPECT_TRUE(Enabled(page, IDC_DIETSCHED_START));
  });
}

// Follows one activation from this page to the daily tracking page. Each food is named after its
// weekday, so a numbering that is off by one puts a wrong name on a date.
TEST_F(DietSchedulePageTest, AWeekActivatedFromAMondayMakesThatMondayDayOneOnTheTrackingPage) {
  const WORD week = AddSchedule("Busy week", 1, 7);
  const char* foods[] = {"MONDAY OATS", "TUESDAY RICE", "WEDNESDAY SOUP", "THURSDAY PEAR", "FRIDAY FISH"};
  for (WORD day = 1; day <= 5; ++day) AddItem(week, foods[day - 1], day, kMealLunch, 100.0f * day);
  // The summary below goes into the daily database, so the plan's own has to be selected before
  // the insert.
  ASSERT_TRUE(theDataManager.ChangeDailyDatabase(DailyDatabaseName(plan_.ProgramID).c_str()));
  DailySummaryRec today;
  today.SumyProgramID = plan_.ProgramID;
  today.SumyDate = kToday;
  today.SumyCurrentWeight = 80;
  today.SumyActivityLevel = 1;
  ASSERT_TRUE(theDataManager.DailyDatabase.InsertDailySummary(today)) << theDataManager.ErrorText;

  OnPage([&](DialogRobot& page) {
    ActivateFromBox(page, kMonday);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{kAskActivate, kActivated}));
  });
  // Monday and today taken, Tuesday and Wednesday declined.
  driver_.AnswerMessageBoxes({IDOK, IDCANCEL, IDCANCEL, IDOK});
  // The offers come one per day from Monday the 11th to today, the 14th, so the four answers apply
  // in date order. Friday's food is not offered, as its day lies after the clock's.
  OnPageOf(IDC_BTN_DAILY_TRACKING, PageKind::kDailyTracking, [&](DialogRobot&) {
    const std::vector<std::string> offered = Boxes();
    // The first and last offers are indexed next, so a shorter list has to stop the check here.
    ASSERT_EQ(offered.size(), 4u);
    EXPECT_NE(offered[0].find("Busy week on 20260511,"), std::string::npos) << offered[0];
    EXPECT_NE(offered[3].find("Busy week on 20260514,"), std::string::npos) << offered[3];
    EXPECT_EQ(FoodsOf(kMonday), std::vector<std::string>{"MONDAY OATS"});
    EXPECT_EQ(FoodsOf(20260512), std::vector<std::string>{});
    EXPECT_EQ(FoodsOf(20260513), std::vector<std::string>{});
    EXPECT_EQ(FoodsOf(kToday), std::vector<std::string>{"THURSDAY PEAR"});
    // Declined days count as well: after two accepted and two declined offers the row stands at
    // the 14th with day number 4, not 2. Otherwise Thursday would not have received the fourth
    // day's food.
    EXPECT_EQ(Activations(plan_.ProgramID), std::vector<std::string>{"1/20260511/20260514/4"});
  });
}

// Tries the first and last day of the plan and the days just outside, each by both ways of
// activating: the box after a typed date, and the offer after a calendar pick. Both ways have to
// keep the same limits.
TEST_F(DietSchedulePageTest, StartDatesOnThePlansEndsAreTakenAndBeyondThemRefused) {
  AddSchedule("Week", 1, 7);
  struct Case {
    DWORD start;
    const char* refusal;  // nullptr: taken
  };
  const Case cases[] = {
      {kPlanStart, nullptr}, {kPlanEnd, nullptr}, {20260430, kBeforePlan}, {20260802, kAfterPlan}};
  OnPage([&](DialogRobot& page) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.start);
      // For a start on the plan's first day the stored last day, 20260430, lies before the plan.
      // That is still accepted, since the limits apply to the start date and not to the day before
      // it.
      DWORD before = c.start;
      ASSERT_TRUE(AddDays(before, -1));
      // The weekday of the day before is the expected number: 20260501 is a Friday, so its row is
      // "1/20260501/20260430/4", with 4 for Thursday.
      const std::string row = "1/" + std::to_string(c.start) + "/" + std::to_string(before) + "/" +
                              std::to_string(WeekdayOf(before));

      // The box with a typed date.
      TypeDate(page, c.start);
      page.Click(IDC_DIETSCHED_ACTIVE);
      if (c.refusal) {
        EXPECT_EQ(Boxes(), std::vector<std::string>{c.refusal});
        EXPECT_FALSE(Checked(page, IDC_DIETSCHED_ACTIVE));
        EXPECT_TRUE(Enabled(page, IDC_DIETSCHED_START));
        EXPECT_EQ(Activations(plan_.ProgramID), std::vector<std::string>{});
      } else {
        EXPECT_EQ(Boxes(), std::vector<std::string>{kActivated});
        EXPECT_EQ(Activations(plan_.ProgramID), std::vector<std::string>{row});
        // Deactivates again, so that the calendar half begins with a clear box and an unlocked
        // picker.
        page.Click(IDC_DIETSCHED_ACTIVE);
        EXPECT_EQ(Boxes(), std::vector<std::string>{kDeactivated});
      }

      // The calendar, taking the offer.
      TypeDate(page, kToday);
      driver_.AnswerMessageBoxes({IDYES});
      page.PickDate(IDC_DIETSCHED_START, Day(c.start));
      if (c.refusal) {
        // A date outside the plan is refused before the offer is made, so the refusal is the one
        // message although a yes was queued.
        EXPECT_EQ(Boxes(), std::vector<std::string>{c.refusal});
        EXPECT_EQ(PickerDay(page), kToday);
        EXPECT_FALSE(Checked(page, IDC_DIETSCHED_ACTIVE));
        EXPECT_EQ(Activations(plan_.ProgramID), std::vector<std::string>{});
        continue;
      }
      ASSERT_EQ(driver_.MessageBoxes().size(), 2u);
      EXPECT_EQ(driver_.MessageBoxes()[1].caption, "Info");
      // The same sentence comes with a warning icon after the calendar and with an information
      // icon after the box, so the two ways are checked separately.
      EXPECT_EQ(driver_.MessageBoxes()[1].icon, MB_ICONWARNING);
      EXPECT_EQ(Boxes(), (std::vector<std::string>{kAskActivate, kActivated}));
      EXPECT_EQ(Activations(plan_.ProgramID), std::vector<std::string>{row});
      EXPECT_TRUE(Checked(page, IDC_DIETSCHED_ACTIVE));
      EXPECT_FALSE(Enabled(page, IDC_DIETSCHED_START));
      // Leaves no activation behind for the next date, which starts by clicking a clear box.
      page.Click(IDC_DIETSCHED_ACTIVE);
      EXPECT_EQ(Boxes(), std::vector<std::string>{kDeactivated});
    }
    // A declined offer activates nothing.
    driver_.AnswerMessageBoxes({IDNO});
    page.PickDate(IDC_DIETSCHED_START, Day(kMonday));
    EXPECT_EQ(Boxes(), std::vector<std::string>{kAskActivate});
    EXPECT_FALSE(Checked(page, IDC_DIETSCHED_ACTIVE));
    EXPECT_EQ(Activations(plan_.ProgramID), std::vector<std::string>{});
  });
}

// A plan holds one activation at a time, whichever schedule it names. The other plan uses the same
// first schedule, which shows that the replacement goes by plan and not by schedule.
TEST_F(DietSchedulePageTest, ASecondScheduleActivatedReplacesTheFirstInThatPlanOnly) {
  const WORD first = AddSchedule("First", 1, 7);
  AddSchedule("Second", 0, 3);
  const WORD other = AddPlan("Other");
  Activate(other, first, 20260601);
  OnPage([&](DialogRobot& page) {
    EXPECT_EQ(Selected(page), "First");
    EXPECT_FALSE(Checked(page, IDC_DIETSCHED_ACTIVE)) << "another plan's activation is not this plan's";
    ActivateFromBox(page, kMonday);
    page.ChooseComboText(IDC_DIETSCHED_NAME, "Second");
    EXPECT_FALSE(Checked(page, IDC_DIETSCHED_ACTIVE));
    // The Monday picked for the first schedule must not carry over: a schedule without an
    // activation in this plan shows the clock's day.
    EXPECT_EQ(PickerDay(page), kToday);
    ActivateFromBox(page, 20260513);
    EXPECT_EQ(Activations(plan_.ProgramID), std::vector<std::string>{"2/20260513/20260512/0"});
    EXPECT_EQ(Activations(other), std::vector<std::string>{"1/20260601/20260531/0"});
    page.ChooseComboText(IDC_DIETSCHED_NAME, "First");
    EXPECT_FALSE(Checked(page, IDC_DIETSCHED_ACTIVE));
    EXPECT_TRUE(Enabled(page, IDC_DIETSCHED_START));
    // The first schedule's row went when the second was activated, so its Monday is gone too and
    // the picker is back on today.
    EXPECT_EQ(PickerDay(page), kToday);
  });
}

// The three schedules get the numbers 1, 2 and 3. The one deleted first is active in two plans,
// while a third plan uses "Last", whose row has to survive until "Last" itself is deleted.
TEST_F(DietSchedulePageTest, DeletingAScheduleTakesItsActivationsInEveryPlanAndShowsTheFirstLeft) {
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
    // Answering no leaves all three schedules in place.
    EXPECT_EQ(ScheduleNames().size(), 3u);

    driver_.AnswerMessageBoxes({IDYES});
    page.Click(IDC_DIETSCHED_DELETE);
    EXPECT_EQ(ScheduleNames(), (std::vector<std::string>{"Kept", "Last"}));
    EXPECT_EQ(Activations(plan_.ProgramID), std::vector<std::string>{});
    EXPECT_EQ(Activations(other), std::vector<std::string>{});
    EXPECT_EQ(Activations(third), std::vector<std::string>{"3/20260601/20260531/0"});
    std::vector<DietScheduleItemRec> items;
    // Items are looked up by the deleted schedule's number, since they would stay behind unseen if
    // just the schedule went.
    ASSERT_TRUE(datalayer::ReadDietScheduleItems(gone, items));
    EXPECT_TRUE(items.empty());
    EXPECT_EQ(Entries(page), (std::vector<std::string>{"Kept", "Last"}));
    EXPECT_EQ(Selected(page), "Kept");
    EXPECT_EQ(Text(page, IDC_DIETSCHED_PERIOD), "2.00");
    // The food was stored as "OATS"; the list shows names with capitals at the start of words
    // only.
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
    // With no schedule left there is nothing to edit or activate. The delete button is not among
    // the disabled ones: a click on it answers with the error checked below.
    for (int id : {IDC_DIETSCHED_EDIT, IDC_DIETSCHED_START, IDC_DIETSCHED_ACTIVE}) {
      EXPECT_FALSE(Enabled(page, id)) << id;
    }
    // The questions of the earlier deletions are still on record, so they are cleared to make the
    // count of one refer to the next click.
    driver_.ClearMessageBoxes();
    page.Click(IDC_DIETSCHED_DELETE);
    ASSERT_EQ(driver_.MessageBoxes().size(), 1u);
    EXPECT_EQ(driver_.MessageBoxes()[0].caption, "Error!");
    EXPECT_EQ(driver_.MessageBoxes()[0].text, "Please select one Diet Schedule first.");
  });
}

// Whatever makes the database refuse, the page has to show one error and put the box and picker
// back to what is stored: clear and unlocked after a failed activation, ticked and locked after a
// failed deactivation.
TEST_F(DietSchedulePageTest, ARefusedActivationOrDeactivationShowsTheSentenceAndTheStoredState) {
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
         // The row is inserted as raw text because the key, the last value, has to be chosen here.
         // It belongs to the other plan, so this plan's activations stay as they were. The braces
         // widen the WORD numbers to the unsigned that %u expects.
         char insert[96];
         std::snprintf(insert, sizeof insert, "INSERT INTO DietSchdRS VALUES(%u,%u,20260601,20260531,0,9999)",
                       unsigned{other}, unsigned{week});
         ASSERT_EQ(CNoxTable(theDataManager.UserDatabase.Database.GetHandle()).ExecuteInsert(insert), NOX_OK);
       },
       false, "Activate selected diet schedule failure!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The case before may have left the user database closed, so each one starts from freshly
    // opened databases.
    CloseDatabases();
    ASSERT_EQ(theDataManager.OpenDatabases(), NOX_OK) << theDataManager.ErrorText;
    // Removes the activation an earlier case left. It also succeeds when there is no row, as in
    // the first round.
    ASSERT_TRUE(theDataManager.UserDatabase.DeactivateDietSchedule(plan_.ProgramID, week));
    if (c.active) Activate(plan_.ProgramID, week, kMonday);
    // Taken before the page opens, to be compared after the refused click.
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
    // Two of the cases closed the database, and the stored rows can be read again after it is
    // opened.
    ASSERT_EQ(theDataManager.OpenDatabases(), NOX_OK) << theDataManager.ErrorText;
    EXPECT_EQ(Activations(plan_.ProgramID), stored);
  }
}

// "Zesty week" is added before "Apple days" so that stored order and alphabetical order differ;
// the page opens on the first stored one.
TEST_F(DietSchedulePageTest, ThePageShowsTheChosenScheduleAndRefreshesAfterTheEditor) {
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
    // The weekly box just displays the schedule's setting and cannot be changed on this page.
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
      // Stays -1 if the editor does not open, which matches neither mode.
      int mode = -1;
      std::string edited;
      // The handler is queued before the click, as the editor runs inside it and the click returns
      // once the editor has closed.
      driver_.QueueDialog([&](DialogRobot& e) {
        // The mode is read off the editor itself: its insert button is enabled when it was opened
        // to insert and disabled when it was opened to edit.
        mode = e.Item(IDC_DIETSCHED_EDIT_INSERT)->IsWindowEnabled() ? kScheduleInsert : kScheduleEdit;
        edited = Text(e, IDC_DIETSCHED_EDIT_NAME);
        // Stores a food while the editor is open: "PLUM" in the cancelled round, "PEAR" in the
        // confirmed one. Both are expected in the list afterwards, so the page has to reload after
        // a cancel too.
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
      // Added by the test while the editor is open. It sorts first by name but is stored last, so
      // the checks below tell a page that returns to the first stored schedule from one that sorts
      // or jumps to the new one.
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

// Fills the page with long names, wide numbers and 24 rows, six foods at four meals each, so that
// clipped text and narrow columns show in the saved picture.
TEST_F(DietSchedulePageTest, PictureOfThePageWithLongNamesAndManyItems) {
  std::strcpy(user_.UserName, "Maximilian Bartholomew Smythe");
  ASSERT_TRUE(theDataManager.UserDatabase.UpdateUserProfile(&user_)) << theDataManager.ErrorText;
  const WORD week = AddSchedule("Mediterranean summer holidays", 1, 7);
  AddSchedule("Winter comfort food slow cook", 0, 14);
  const char* foods[] = {"WHOLE GRAIN OATMEAL, RAISINS", "SKIMMED MILK PASTEURISED", "ESPRESSO WITH CREAM AND SUGAR",
                         "GRILLED SARDINES IN OLIVE OIL", "GREEK SALAD WITH FETA CHEESE", "BANANA"};
  WORD day = 1;
  for (const char* food : foods) {
    for (WORD meal = 1; meal <= 4; ++meal) {
      DietScheduleItemRec item{};
      item.ScheduleID = week;
      std::snprintf(item.FoodName, sizeof item.FoodName, "%s", food);
      item.DayNo = day;
      item.MealType = meal;
      item.Quantity = 1234.5f;
      // The meal number doubles as the unit, so the rows go through the units 1 to 4.
      item.Units = static_cast<WORD>(meal);
      item.Calories = 12345.67f, item.Fat = 987.65f, item.SaturatedFat = 876.54f, item.Protein = 765.43f;
      item.Carbohydrates = 9654.32f, item.Fiber = 543.21f, item.Sugar = 432.1f, item.Cholesterol = 3210.98f;
      item.Sodium = 21098.76f;
      ASSERT_TRUE(theDataManager.UserDatabase.InsertDietScheduleItem(&item)) << theDataManager.ErrorText;
    }
    // Moves on by one day per food, so the six foods fall on days 1 to 6; the remainder keeps a
    // longer list within a week of 7.
    day = static_cast<WORD>(day % 7 + 1);
  }
  // Makes the picture show the active state, with the box ticked and a stored start date instead
  // of today's.
  Activate(plan_.ProgramID, week, 20260517);
  OnPage([&](DialogRobot& page) {
    EXPECT_TRUE(Checked(page, IDC_DIETSCHED_ACTIVE));
    SavePicture(page.Dialog(), "diet_schedule_page.png");
  });
}

}  // namespace
}  // namespace tv::test

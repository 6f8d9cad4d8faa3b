// The exercise schedule editor through the test driver, opened as the schedules page opens it, on
// a seeded data folder and exercises of our own: the whole minutes and the calories an item
// stores and shows per pound, the refusals that write nothing, a new schedule and a changed one
// with the days it drops, removing the chosen row's own item, search and paste, and a picture.
#include <gtest/gtest.h>

#include <QTreeWidget>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "desktop/data/DataManager.h"
#include "desktop/data/RecordLists.h"
#include "desktop/ui/ExerciseScheduleEdit.h"
#include "desktop/ui/PageFrame.h"
#include "desktop/ui/ScheduleRows.h"
#include "desktop/ui/Search.h"
#include "desktop/ui/SharedState.h"
#include "desktop/ui/Templates.h"
#include "platform/mfc/WndInternals.h"
#include "tests/desktop/ui/ExerciseSeed.h"
#include "tests/desktop/ui/ShellFixture.h"

namespace tv::test {
namespace {

using mfc::test::DialogRobot;
using mfc::test::Driver;

// Tests compare whole sentences, so these constants must match the editor's texts character for
// character, the digit in "N0t" included.
constexpr char kIncomplete[] = "Entered Exercise information is not complete, please try again!";
constexpr char kBadPeriod[] = "Invalid period value!";
constexpr char kNotChanged[] = "Exercise Schedule Name Is Null Or N0t Changed,Try Again";

std::string Text(DialogRobot& r, int id) {
  std::string text;
  r.Dialog().GetDlgItemText(id, text);
  return text;
}

// Reads the entry the combo box has selected, not its window text. With no selection GetCurSel is
// negative and the result is an empty string.
std::string Selected(DialogRobot& r, int id) {
  auto* box = static_cast<CComboBox*>(r.Item(id));
  std::string text;
  if (box->GetCurSel() >= 0) box->GetLBText(box->GetCurSel(), text);
  return text;
}

// The cells of one list row in the order name, day, minutes, calories, formatted as the user sees
// them.
std::vector<std::string> Row(DialogRobot& r, int row) {
  auto* list = static_cast<CListCtrl*>(r.Item(IDC_EXSCHED_EDIT_LIST));
  std::vector<std::string> out;
  for (int column = 0; column < 4; ++column) out.push_back(list->GetItemText(row, column));
  return out;
}

std::vector<std::string> Headings(DialogRobot& r) {
  // Reads the headings from the Qt widget behind the list control. The cast gives null if that
  // widget is no QTreeWidget, so a change of the widget class has to be followed here.
  auto* view = qobject_cast<QTreeWidget*>(r.Item(IDC_EXSCHED_EDIT_LIST)->GetWidget());
  std::vector<std::string> out;
  for (int column = 0; column < view->columnCount(); ++column) {
    out.push_back(view->headerItem()->text(column).toStdString());
  }
  return out;
}

bool Enabled(DialogRobot& r, int id) { return r.Item(id)->IsWindowEnabled() != FALSE; }

// A dialog can be marked as ended while the script that clicked its button is still running, which
// lets a script tell an accepted click from a refused one.
bool Ended(DialogRobot& r) { return static_cast<CDialog&>(r.Dialog()).IsEnded(); }

// Opens the editor directly as a modal dialog, without the main program around it, so the
// constructor prepares what the program would otherwise have set up. Tests seed schedules and
// items through the data layer, work the editor in RunEditor and then read the stored rows back.
// The inherited Boxes() returns the texts of the messages since its last call, without their
// captions.
class ExerciseScheduleEditTest : public ShellTest {
 protected:
  ExerciseScheduleEditTest() {
    RegisterShellTemplates();
    CreateProductKey();
    SeedUserAndPlan();
    CNoxRecordset users;
    EXPECT_TRUE(theDataManager.UserDatabase.SelectUserProfile(users, 0));
    // Makes the seeded user the current one. The editor takes the unit for its calories column
    // from there, so this has to follow SeedUserAndPlan.
    EXPECT_TRUE(theDataManager.UserDatabase.RsToVar(users, &theDataManager.CurrentUser));
    PageRect = CRect(0, 0, 714, 470);
    ResetSharedState();

    // sub_ receives the ID of RUNNING, where the exercises below go. EMPTY stays without any, for
    // the test that has nothing to choose.
    group_ = SeedExerciseGroup("ZZ TEST EXERCISES", {"RUNNING", "EMPTY"}, sub_);
    // Calories count for the whole time unit: 4.0 per kilogram in 30 minutes here, 6.0 in 60 for
    // ROWING. NO UNIT has 0 minutes, from which no rate can be worked out.
    SeedExercise(group_, sub_, "JOGGING", 30, 4.0f);
    SeedExercise(group_, sub_, "ROWING", 60, 6.0f);
    SeedExercise(group_, sub_, "NO UNIT", 0, 4.0f);
    otherGroup_ = SeedExerciseGroup("ZZ OTHER EXERCISES", {"MORE"}, otherSub_);
    // Same name as in the first group but with another rate, so a lookup by name alone would give
    // wrong numbers.
    SeedExercise(otherGroup_, otherSub_, "JOGGING", 60, 9.0f);
  }

  // `period` is the length of the schedule in days. The returned record carries the ID that the
  // insert gave it, which items need as their ScheduleID.
  static ExerciseScheduleRec AddSchedule(const char* name, BYTE weekly, WORD period) {
    ExerciseScheduleRec schedule{};
    std::strcpy(schedule.ScheduleName, name);
    schedule.WeeklySchedule = weekly;
    schedule.Frequency = period;
    EXPECT_TRUE(theDataManager.UserDatabase.InsertExerciseSchedule(&schedule)) << theDataManager.ErrorText;
    return schedule;
  }

  // Stores the item directly, past the editor's checks. The calories are taken as given and not
  // worked out from the minutes.
  static ExerciseScheduleItemRec AddItem(WORD schedule, WORD group, WORD sub, const char* name, WORD day,
                                         float minutes, float calories) {
    ExerciseScheduleItemRec item{};
    item.ScheduleID = schedule;
    item.ExerciseGroupID = group;
    item.ExerciseSubGroupID = sub;
    std::strcpy(item.ExerciseName, name);
    item.DayNo = day;
    item.TimeSpent = minutes;
    item.CaloriesBurnt = calories;
    EXPECT_TRUE(theDataManager.UserDatabase.InsertExerciseScheduleItem(&item)) << theDataManager.ErrorText;
    return item;
  }

  // Tests index into this list, so they first assert its size; a wrong count then stops the test
  // before it reads past the end.
  static std::vector<ExerciseScheduleItemRec> Items(WORD schedule) {
    std::vector<ExerciseScheduleItemRec> items;
    EXPECT_TRUE(datalayer::ReadExerciseScheduleItems(schedule, items)) << theDataManager.ErrorText;
    return items;
  }

  static std::vector<ExerciseScheduleRec> Schedules() {
    std::vector<ExerciseScheduleRec> schedules;
    EXPECT_TRUE(datalayer::ReadExerciseSchedules(schedules)) << theDataManager.ErrorText;
    return schedules;
  }

  // The editor works on a ScheduleRecord and writes the schedule it leaves behind into it, from
  // where it is copied to current_. A script that leaves the editor open, also by a failed ASSERT,
  // is followed by Cancel, so the modal run ends. The return value is the dialog's result, IDOK or
  // IDCANCEL.
  INT_PTR RunEditor(int mode, const ExerciseScheduleRec& shown, const std::function<void(DialogRobot&)>& script) {
    datalayer::ScheduleRecord shownRecord = datalayer::AsScheduleRecord(shown);
    HEXERSCHEDIT dlg(mode, shownRecord);
    const INT_PTR result = driver_.RunModal(dlg, [&](DialogRobot& r) {
      script(r);
      if (!Ended(r)) r.Click(IDCANCEL);
    });
    current_ = datalayer::AsKindRecord<ExerciseScheduleRec>(shownRecord);
    return result;
  }

  // The page's schedule as the last editor left it.
  ExerciseScheduleRec current_{};

  // Group, subgroup and exercise must be chosen in this order, because each choice decides what
  // the next box offers. A null `exercise` skips the last step, for a subgroup that has none.
  static void Pick(DialogRobot& r, const char* group, const char* sub, const char* exercise) {
    r.ChooseComboText(IDC_EXSCHED_EDIT_GROUP, group);
    r.ChooseComboText(IDC_EXSCHED_EDIT_SUBGROUP, sub);
    if (exercise) r.ChooseComboText(IDC_EXSCHED_EDIT_EXERCISE, exercise);
  }

  // Sets the texts directly, so empty or malformed input such as "" or "4x" reaches the editor
  // exactly as written.
  static void Add(DialogRobot& r, const char* day, const char* minutes) {
    r.Dialog().SetDlgItemText(IDC_EXSCHED_EDIT_DAY, day);
    r.Dialog().SetDlgItemText(IDC_EXSCHED_EDIT_TIME, minutes);
    r.Click(IDC_EXSCHED_EDIT_ADD);
  }

  WORD group_ = 0;
  WORD sub_ = 0;
  WORD otherGroup_ = 0;
  WORD otherSub_ = 0;
};

TEST_F(ExerciseScheduleEditTest, AnItemBurnsTheRateOfItsWholeMinutesShownPerPoundToAPoundUser) {
  const ExerciseScheduleRec schedule = AddSchedule("Ten days", 0, 10);
  // Set before the editor opens, because its column heading already names the unit.
  theDataManager.CurrentUser.Units = 0;
  RunEditor(kScheduleEdit, schedule, [&](DialogRobot& r) {
    EXPECT_EQ(Headings(r), (std::vector<std::string>{"Name", "DayNo", "Time Spent(min)", "CaloriesBurnt(Cal/Lb)"}));
    Pick(r, "Zz Test Exercises", "Running", "Jogging");
    EXPECT_EQ(Text(r, IDC_EXSCHED_EDIT_CALORIES), "4.00") << "per kilogram as stored";
    EXPECT_EQ(Text(r, IDC_EXSCHED_EDIT_TIME_UNIT), "30");
    // 45 minutes at 4.0 per 30 give 6.0 per kilogram, and 6.0 / 2.2046 is the 2.72 in the row. The
    // row is per pound while the exercise's own rate above stays per kilogram.
    Add(r, "1", "45");
    EXPECT_EQ(Row(r, 0), (std::vector<std::string>{"Jogging", "1", "45.0", "2.72"}));
    Pick(r, "Zz Test Exercises", "Running", "Rowing");
    // 45.9 is cut to 45, not rounded to 46: 6.0 * 45 / 60 = 4.5 per kilogram, shown as 2.04 per
    // pound. Day 10 is the last day of the period and still allowed.
    Add(r, "10", "45.9");
    EXPECT_EQ(Row(r, 1), (std::vector<std::string>{"Rowing", "10", "45.0", "2.04"}));
  });
  EXPECT_EQ(Boxes(), std::vector<std::string>{});
  const std::vector<ExerciseScheduleItemRec> items = Items(schedule.ScheduleID);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_STREQ(items[0].ExerciseName, "JOGGING");
  EXPECT_EQ(items[0].ExerciseGroupID, group_);
  EXPECT_EQ(items[0].ExerciseSubGroupID, sub_);
  EXPECT_EQ(items[0].DayNo, 1);
  EXPECT_FLOAT_EQ(items[0].TimeSpent, 45);
  // The table keeps calories per kilogram whatever unit the user sees; 2.72 here would mean the
  // displayed value had been stored.
  EXPECT_FLOAT_EQ(items[0].CaloriesBurnt, 6.0f);
  EXPECT_EQ(items[1].DayNo, 10);
  EXPECT_FLOAT_EQ(items[1].TimeSpent, 45) << "the fraction of a minute is dropped";
  EXPECT_FLOAT_EQ(items[1].CaloriesBurnt, 4.5f) << "and burns nothing";
}

TEST_F(ExerciseScheduleEditTest, AddsAreRefusedWithTheirMessageAndWriteNothing) {
  const ExerciseScheduleRec schedule = AddSchedule("Week", 0, 7);
  // The one item already there is what the "Rowing, day 2" case collides with, and why each
  // refused add must leave a count of 1.
  AddItem(schedule.ScheduleID, group_, sub_, "ROWING", 2, 10, 1);
  struct Case {
    const char* sub;
    const char* exercise;
    const char* day;
    const char* minutes;
    const char* message;
  };
  // An empty day counts as incomplete, but a day that is no number, zero or negative is an invalid
  // day. Minutes with a trailing letter are incomplete too, so "4x" is not read as 4. Day 8 is the
  // first one beyond the period of 7.
  const Case cases[] = {
      {"Empty", nullptr, "1", "5", kIncomplete},
      {"Running", "Jogging", "", "20", kIncomplete},
      {"Running", "Jogging", "1", "", kIncomplete},
      {"Running", "Jogging", "1", "4x", kIncomplete},
      {"Running", "No Unit", "1", "20", "Invalid TimeUnit Value!"},
      {"Running", "Jogging", "0", "20", "Invalid day Number!"},
      {"Running", "Jogging", "-1", "20", "Invalid day Number!"},
      {"Running", "Jogging", "Mon", "20", "Invalid day Number!"},
      {"Running", "Jogging", "8", "20", "Day number is larger than Period!"},
      {"Running", "Rowing", "2", "20", "Duplicated item!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.message) + " day " + c.day + " minutes " + c.minutes);
    // Each case opens an editor of its own, so nothing chosen or typed in one case can influence
    // the next.
    RunEditor(kScheduleEdit, schedule, [&](DialogRobot& r) {
      Pick(r, "Zz Test Exercises", c.sub, c.exercise);
      Add(r, c.day, c.minutes);
      EXPECT_EQ(static_cast<CListCtrl*>(r.Item(IDC_EXSCHED_EDIT_LIST))->GetItemCount(), 1);
    });
    EXPECT_EQ(Boxes(), std::vector<std::string>{c.message});
  }
  // The stored period counts, not one typed and not stored.
  RunEditor(kScheduleEdit, schedule, [&](DialogRobot& r) {
    // Day 8 would fit into the 14 typed here, but nothing was stored, so the add below is still
    // measured against 7.
    r.Dialog().SetDlgItemText(IDC_EXSCHED_EDIT_PERIOD, "14");
    Pick(r, "Zz Test Exercises", "Running", "Jogging");
    Add(r, "8", "20");
  });
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Day number is larger than Period!"});
  ASSERT_EQ(Items(schedule.ScheduleID).size(), 1u);

  // The same exercise on another day is another item.
  RunEditor(kScheduleEdit, schedule, [&](DialogRobot& r) {
    Pick(r, "Zz Test Exercises", "Running", "Rowing");
    // ROWING is already on day 2; the day is part of what makes an item a duplicate. Day 7 is the
    // last one allowed.
    Add(r, "7", "20");
  });
  EXPECT_EQ(Boxes(), std::vector<std::string>{});
  const std::vector<ExerciseScheduleItemRec> items = Items(schedule.ScheduleID);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[1].DayNo, 7);
}

TEST_F(ExerciseScheduleEditTest, InsertModeCreatesTheScheduleWithItemsLeftForLater) {
  const ExerciseScheduleRec shown = AddSchedule("Shown", 0, 10);
  // Everything that works on items. An item needs the ID of its schedule, and in insert mode that
  // schedule does not exist yet.
  const int itemControls[] = {IDC_EXSCHED_EDIT_LIST,    IDC_EXSCHED_EDIT_GROUP, IDC_EXSCHED_EDIT_SUBGROUP,
                              IDC_EXSCHED_EDIT_EXERCISE, IDC_EXSCHED_EDIT_CALORIES, IDC_EXSCHED_EDIT_TIME_UNIT,
                              IDC_EXSCHED_EDIT_DAY,     IDC_EXSCHED_EDIT_TIME,  IDC_EXSCHED_EDIT_ADD,
                              IDC_EXSCHED_EDIT_REMOVE,  IDC_EXSCHED_EDIT_SEARCH, IDC_EXSCHED_EDIT_PASTE,
                              IDC_EXSCHED_EDIT_UPDATE};
  // With Copied at 0 the Paste button would be disabled anyway. Setting it shows that insert mode
  // itself keeps the button off.
  ExerciseClipboard.Copied = 1;
  EXPECT_EQ(RunEditor(kScheduleInsert, shown, [&](DialogRobot& r) {
              for (int id : itemControls) EXPECT_FALSE(Enabled(r, id)) << id;
              for (int id : {IDC_EXSCHED_EDIT_NAME, IDC_EXSCHED_EDIT_PERIOD, IDC_EXSCHED_EDIT_WEEKLY,
                             IDC_EXSCHED_EDIT_INSERT}) {
                EXPECT_TRUE(Enabled(r, id)) << id;
              }
              EXPECT_EQ(Text(r, IDC_EXSCHED_EDIT_NAME), "");
              // The first Insert finds no name, the second a name but no period. The name is
              // checked first, and each click brings a single message.
              r.Click(IDC_EXSCHED_EDIT_INSERT);
              r.TypeText(IDC_EXSCHED_EDIT_NAME, "Ann's 'long' run");
              r.Click(IDC_EXSCHED_EDIT_INSERT);
              // 65536 is one more than a WORD can hold and would become 0 if it were simply cut
              // down, so it has to be refused like the others.
              for (const char* period : {"0", "-3", "abc", "65536"}) {
                r.TypeText(IDC_EXSCHED_EDIT_PERIOD, period);
                r.Click(IDC_EXSCHED_EDIT_INSERT);
              }
              EXPECT_FALSE(Ended(r));
              r.TypeText(IDC_EXSCHED_EDIT_PERIOD, "14");
              r.Click(IDC_EXSCHED_EDIT_INSERT);
              EXPECT_TRUE(Ended(r));
            }),
            IDOK);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"Exercise Schedule name cannot be emptyl!", "Period cannot be empty!",
                                               kBadPeriod, kBadPeriod, kBadPeriod, kBadPeriod}));
  std::vector<ExerciseScheduleRec> schedules = Schedules();
  ASSERT_EQ(schedules.size(), 2u);
  EXPECT_STREQ(schedules[1].ScheduleName, "Ann's 'long' run");
  EXPECT_EQ(schedules[1].WeeklySchedule, 0);
  EXPECT_EQ(schedules[1].Frequency, 14);
  // The editor hands the new schedule back to its caller, so the page goes on with that one and
  // not with the schedule it showed before.
  EXPECT_EQ(current_.ScheduleID, schedules[1].ScheduleID);
  EXPECT_NE(schedules[1].ScheduleID, shown.ScheduleID);

  // A weekly schedule spans a week whatever the period box held.
  EXPECT_EQ(RunEditor(kScheduleInsert, shown, [&](DialogRobot& r) {
              r.TypeText(IDC_EXSCHED_EDIT_NAME, "Every week");
              r.TypeText(IDC_EXSCHED_EDIT_PERIOD, "30");
              // Three clicks on the box in all: ticked, the period becomes 7 and is locked;
              // unticked, it can be typed again; ticked once more, the schedule is saved as
              // weekly.
              r.Click(IDC_EXSCHED_EDIT_WEEKLY);
              EXPECT_EQ(Text(r, IDC_EXSCHED_EDIT_PERIOD), "7");
              EXPECT_FALSE(Enabled(r, IDC_EXSCHED_EDIT_PERIOD));
              r.Click(IDC_EXSCHED_EDIT_WEEKLY);
              EXPECT_TRUE(Enabled(r, IDC_EXSCHED_EDIT_PERIOD));
              r.Click(IDC_EXSCHED_EDIT_WEEKLY);
              // OK stores the new schedule just as the Insert button does.
              r.Click(IDOK);
            }),
            IDOK);
  // OK with the shown schedule's name closes without a new one.
  EXPECT_EQ(RunEditor(kScheduleInsert, shown, [&](DialogRobot& r) {
              r.TypeText(IDC_EXSCHED_EDIT_NAME, "Shown");
              r.Click(IDOK);
            }),
            IDOK);
  EXPECT_EQ(Boxes(), std::vector<std::string>{});
  schedules = Schedules();
  // "Shown", the fourteen-day one and "Every week" make three; a fourth would mean that OK had
  // inserted the shown name again.
  ASSERT_EQ(schedules.size(), 3u);
  EXPECT_STREQ(schedules[2].ScheduleName, "Every week");
  EXPECT_EQ(schedules[2].WeeklySchedule, 1);
  EXPECT_EQ(schedules[2].Frequency, 7);
}

TEST_F(ExerciseScheduleEditTest, EditModeStoresAChangedScheduleDroppingTheDaysBeyondAShorterPeriod) {
  const ExerciseScheduleRec schedule = AddSchedule("Fortnight", 0, 14);
  // Three days around the later period of 7: day 3 lies within it, 8 is just beyond and 14 is the
  // old last day.
  for (WORD day : {3, 8, 14}) AddItem(schedule.ScheduleID, group_, sub_, "JOGGING", day, 30, 4);
  EXPECT_EQ(RunEditor(kScheduleEdit, schedule, [&](DialogRobot& r) {
              EXPECT_FALSE(Enabled(r, IDC_EXSCHED_EDIT_INSERT));
              EXPECT_EQ(Text(r, IDC_EXSCHED_EDIT_NAME), "Fortnight");
              EXPECT_EQ(Text(r, IDC_EXSCHED_EDIT_PERIOD), "14");
              EXPECT_EQ(r.Dialog().IsDlgButtonChecked(IDC_EXSCHED_EDIT_WEEKLY), 0u);
              EXPECT_NE(Selected(r, IDC_EXSCHED_EDIT_EXERCISE), "") << "the first exercise is shown";
              EXPECT_NE(Text(r, IDC_EXSCHED_EDIT_TIME_UNIT), "");
              // Three refusals in a row: nothing changed, then an empty name although the period
              // is new, then the old name with a period of 0. The first two share one message.
              r.Click(IDC_EXSCHED_EDIT_UPDATE);
              r.Dialog().SetDlgItemText(IDC_EXSCHED_EDIT_NAME, "");
              r.TypeText(IDC_EXSCHED_EDIT_PERIOD, "7");
              r.Click(IDC_EXSCHED_EDIT_UPDATE);
              r.TypeText(IDC_EXSCHED_EDIT_NAME, "Fortnight");
              r.TypeText(IDC_EXSCHED_EDIT_PERIOD, "0");
              r.Click(IDC_EXSCHED_EDIT_UPDATE);
              EXPECT_FALSE(Ended(r));
              // Items beyond the period may only go once the update is accepted; a refused one
              // must not have removed any.
              EXPECT_EQ(Items(schedule.ScheduleID).size(), 3u);
              r.TypeText(IDC_EXSCHED_EDIT_PERIOD, "7");
              r.Click(IDC_EXSCHED_EDIT_UPDATE);
            }),
            IDOK);
  // The full records are read here because Boxes() would give the texts alone, while caption, icon
  // and buttons are checked as well.
  const std::vector<mfc::test::MessageBoxRecord> boxes = driver_.MessageBoxes();
  ASSERT_EQ(boxes.size(), 3u);
  for (int i : {0, 1}) {
    EXPECT_EQ(boxes[i].text, kNotChanged);
    EXPECT_EQ(boxes[i].caption, "herror");
    EXPECT_EQ(boxes[i].icon, 0u);
    EXPECT_EQ(boxes[i].buttons, MB_OK);
  }
  EXPECT_EQ(boxes[2].text, kBadPeriod);
  // Reading the driver's records does not clear them, so without this the final check for no
  // messages would find these three again.
  driver_.ClearMessageBoxes();

  std::vector<ExerciseScheduleRec> schedules = Schedules();
  ASSERT_EQ(schedules.size(), 1u);
  EXPECT_STREQ(schedules[0].ScheduleName, "Fortnight");
  EXPECT_EQ(schedules[0].Frequency, 7);
  // The caller's copy of the schedule has to follow the update, not only the stored row.
  EXPECT_EQ(current_.Frequency, 7);
  std::vector<ExerciseScheduleItemRec> items = Items(schedule.ScheduleID);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].DayNo, 3);

  // A new name alone is a change; ticking Weekly is another, and the box shows a week from then on.
  RunEditor(kScheduleEdit, schedules[0], [&](DialogRobot& r) {
    r.TypeText(IDC_EXSCHED_EDIT_NAME, "Every week");
    r.Click(IDC_EXSCHED_EDIT_WEEKLY);
    r.Click(IDC_EXSCHED_EDIT_UPDATE);
  });
  schedules = Schedules();
  ASSERT_EQ(schedules.size(), 1u);
  EXPECT_STREQ(schedules[0].ScheduleName, "Every week");
  EXPECT_EQ(schedules[0].WeeklySchedule, 1);
  EXPECT_EQ(schedules[0].Frequency, 7);
  // Opened a second time to see the weekly state read back from storage: box ticked, 7 shown and
  // the period locked from the start.
  RunEditor(kScheduleEdit, schedules[0], [&](DialogRobot& r) {
    EXPECT_EQ(r.Dialog().IsDlgButtonChecked(IDC_EXSCHED_EDIT_WEEKLY), static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(Text(r, IDC_EXSCHED_EDIT_PERIOD), "7");
    EXPECT_FALSE(Enabled(r, IDC_EXSCHED_EDIT_PERIOD));
    // The current user is still in kilograms here, so the row shows the stored 4 unchanged.
    EXPECT_EQ(Row(r, 0), (std::vector<std::string>{"Jogging", "3", "30.0", "4.00"}));
  });
  EXPECT_EQ(Boxes(), std::vector<std::string>{});
}

TEST_F(ExerciseScheduleEditTest, RemovingDeletesTheChosenRowsOwnItemByItsWholeKey) {
  const ExerciseScheduleRec schedule = AddSchedule("Week", 1, 7);
  // The same name on two days and from two groups on one day: only the whole key tells them apart.
  AddItem(schedule.ScheduleID, group_, sub_, "JOGGING", 1, 30, 4);
  AddItem(schedule.ScheduleID, group_, sub_, "JOGGING", 2, 30, 4);
  AddItem(schedule.ScheduleID, otherGroup_, otherSub_, "JOGGING", 2, 60, 9);
  AddItem(schedule.ScheduleID, group_, sub_, "ROWING", 1, 60, 6);
  RunEditor(kScheduleEdit, schedule, [&](DialogRobot& r) {
    r.Click(IDC_EXSCHED_EDIT_REMOVE);
    // Row 2 is the JOGGING of the other group on day 2; the rows stand as JOGGING day 1, JOGGING
    // day 2, this one, then ROWING.
    r.ClickListItem(IDC_EXSCHED_EDIT_LIST, 2);
    driver_.AnswerMessageBoxes({IDNO});
    r.Click(IDC_EXSCHED_EDIT_REMOVE);
    EXPECT_EQ(Items(schedule.ScheduleID).size(), 4u);
    // No leaves no row chosen, the list's selection included, so the row is clicked again.
    r.Click(IDC_EXSCHED_EDIT_REMOVE);
    r.ClickListItem(IDC_EXSCHED_EDIT_LIST, 2);
    driver_.AnswerMessageBoxes({IDYES});
    r.Click(IDC_EXSCHED_EDIT_REMOVE);
    auto* list = static_cast<CListCtrl*>(r.Item(IDC_EXSCHED_EDIT_LIST));
    ASSERT_EQ(list->GetItemCount(), 3);
    EXPECT_EQ(Row(r, 2), (std::vector<std::string>{"Rowing", "1", "60.0", "6.00"}));
    // A successful delete leaves no row chosen either, so another click asks for a selection and
    // does not remove the row that moved up.
    r.Click(IDC_EXSCHED_EDIT_REMOVE);
  });
  const std::string ask = "Are you sure to delete this exercise schedule item?";
  const std::string select = "Select the item you want to delete";
  // Copied before Boxes() is called below, because that call empties the driver's list.
  const std::vector<mfc::test::MessageBoxRecord> boxes = driver_.MessageBoxes();
  ASSERT_EQ(boxes.size(), 5u);
  EXPECT_EQ(boxes[1].caption, "Trimvantage Version 4.1");
  EXPECT_EQ(boxes[1].icon, static_cast<UINT>(MB_ICONQUESTION));
  // One entry for each click on Remove: nothing chosen, answered No, nothing chosen, answered Yes,
  // nothing chosen.
  EXPECT_EQ(Boxes(), (std::vector<std::string>{select, ask, select, ask, select}));
  const std::vector<ExerciseScheduleItemRec> items = Items(schedule.ScheduleID);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].DayNo, 1);
  EXPECT_EQ(items[1].DayNo, 2);
  // The surviving day 2 item belongs to the first group, so the delete took the group into account
  // and not only name and day.
  EXPECT_EQ(items[1].ExerciseGroupID, group_);
  EXPECT_STREQ(items[2].ExerciseName, "ROWING");

  // Items gone behind the editor's back are not found.
  RunEditor(kScheduleEdit, schedule, [&](DialogRobot& r) {
    // Deletes the rows while the editor still lists them; the click below then chooses a row whose
    // record is gone.
    for (const ExerciseScheduleItemRec& item : items) {
      EXPECT_TRUE(theDataManager.UserDatabase.DeleteExerciseScheduleItem(&item)) << theDataManager.ErrorText;
    }
    r.ClickListItem(IDC_EXSCHED_EDIT_LIST, 0);
    driver_.AnswerMessageBoxes({IDYES});
    r.Click(IDC_EXSCHED_EDIT_REMOVE);
  });
  EXPECT_EQ(Boxes(), (std::vector<std::string>{ask, "Record Not Found!"}));

  // A new item's row comes last while the table keeps it among the others.
  AddItem(schedule.ScheduleID, group_, sub_, "JOGGING", 1, 30, 4);
  AddItem(schedule.ScheduleID, group_, sub_, "ROWING", 1, 60, 6);
  RunEditor(kScheduleEdit, schedule, [&](DialogRobot& r) {
    Pick(r, "Zz Test Exercises", "Running", "Jogging");
    // 15 minutes at 4.0 per 30 give 2.00. In the table this item stands between the JOGGING and
    // ROWING of day 1, but its row is the last. Taking the row number as a position in the table
    // would delete ROWING, and the day check at the end would notice.
    Add(r, "3", "15");
    EXPECT_EQ(Row(r, 2), (std::vector<std::string>{"Jogging", "3", "15.0", "2.00"}));
    r.ClickListItem(IDC_EXSCHED_EDIT_LIST, 2);
    driver_.AnswerMessageBoxes({IDYES});
    r.Click(IDC_EXSCHED_EDIT_REMOVE);
  });
  EXPECT_EQ(Boxes(), std::vector<std::string>{ask});
  const std::vector<ExerciseScheduleItemRec> left = Items(schedule.ScheduleID);
  ASSERT_EQ(left.size(), 2u);
  for (const ExerciseScheduleItemRec& item : left) EXPECT_EQ(item.DayNo, 1) << item.ExerciseName;
}

TEST_F(ExerciseScheduleEditTest, SearchAndPasteTakeTheCataloguesExercise) {
  const ExerciseScheduleRec schedule = AddSchedule("Week", 1, 7);
  // A word found in no other seeded exercise, so the first search result is the one wanted.
  SeedExercise(otherGroup_, otherSub_, "QUOKKA HOPS", 20, 2.5f);
  ExerciseClipboard.Copied = 1;
  RunEditor(kScheduleEdit, schedule, [&](DialogRobot& r) {
    // Queued before the Search button is clicked, as the search dialog runs to its end inside that
    // click.
    driver_.QueueDialog([&](DialogRobot& search) {
      // The cast to a reference throws std::bad_cast if some other dialog opens, so this checks
      // the type as well as the kind of search.
      EXPECT_EQ(dynamic_cast<HSEARCH&>(search.Dialog()).Kind(), kSearchExercises);
      search.TypeText(IDC_SEARCH_KEYWORD, "quokka");
      search.Click(IDC_SEARCH_RUN);
      search.ClickListItem(IDC_SEARCH_RESULTS, 0);
      search.Click(IDOK);
    });
    r.Click(IDC_EXSCHED_EDIT_SEARCH);
    EXPECT_EQ(Selected(r, IDC_EXSCHED_EDIT_GROUP), "Zz Other Exercises");
    EXPECT_EQ(Selected(r, IDC_EXSCHED_EDIT_EXERCISE), "Quokka Hops");
    EXPECT_EQ(Text(r, IDC_EXSCHED_EDIT_CALORIES), "2.50");
    EXPECT_EQ(Text(r, IDC_EXSCHED_EDIT_TIME_UNIT), "20");

    // Copied is 1, which enables the button, but the clipboard's exercise has not been filled yet.
    // Paste therefore has to look at the record too, and says that there is none.
    r.Click(IDC_EXSCHED_EDIT_PASTE);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"No item in the clipboard!"});
    ExerciseClipboard.Exercise = ExerciseRec{};
    ExerciseClipboard.Exercise.ExerciseGroupID = otherGroup_;
    ExerciseClipboard.Exercise.ExerciseSubGroupID = otherSub_;
    std::strcpy(ExerciseClipboard.Exercise.ExerciseName, "JOGGING");
    // Values unlike the catalogue's 60 minutes and 9 calories. The 60 shown after the paste proves
    // that only the key is taken from the clipboard and the rest is read from the catalogue.
    ExerciseClipboard.Exercise.TimeUnit = 1;
    ExerciseClipboard.Exercise.Calories = 1;
    r.Click(IDC_EXSCHED_EDIT_PASTE);
    EXPECT_EQ(Selected(r, IDC_EXSCHED_EDIT_GROUP), "Zz Other Exercises");
    EXPECT_EQ(Selected(r, IDC_EXSCHED_EDIT_EXERCISE), "Jogging");
    EXPECT_EQ(Text(r, IDC_EXSCHED_EDIT_TIME_UNIT), "60");
    Add(r, "3", "20");
  });
  EXPECT_EQ(Boxes(), std::vector<std::string>{});
  const std::vector<ExerciseScheduleItemRec> items = Items(schedule.ScheduleID);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].ExerciseGroupID, otherGroup_);
  // 9.0 * 20 / 60 = 3, the catalogue's rate; the clipboard's own values of 1 and 1 would have
  // given 20.
  EXPECT_FLOAT_EQ(items[0].CaloriesBurnt, 3);

  // The button's state is looked at in a newly opened editor, after the flag has been cleared.
  ExerciseClipboard.Copied = 0;
  RunEditor(kScheduleEdit, schedule, [&](DialogRobot& r) { EXPECT_FALSE(Enabled(r, IDC_EXSCHED_EDIT_PASTE)); });
}

TEST_F(ExerciseScheduleEditTest, PictureOfTheEditorWithLongNames) {
  const ExerciseScheduleRec schedule = AddSchedule("Marathon build-up, weeks 1-2", 0, 14);
  // Items are inserted directly, so a name here need not be in the catalogue. The two long ones
  // seeded below are, and the first of them is chosen in the editor for the picture.
  const char* names[] = {"CROSS-COUNTRY SKIING, UPHILL", "STAIR CLIMBING WITH BACKPACK", "SWIMMING BUTTERFLY STROKE",
                         "ROWING", "JOGGING"};
  SeedExercise(group_, sub_, "CROSS-COUNTRY SKIING, UPHILL", 30, 1234.5f);
  SeedExercise(group_, sub_, "STAIR CLIMBING WITH BACKPACK", 15, 12.25f);
  WORD day = 1;
  for (const char* name : names) {
    AddItem(schedule.ScheduleID, group_, sub_, name, day, 1234, 9876.54f);
    // The items fall on days 1, 4, 7, 10 and 13, all within the 14. The cast is there because day
    // + 3 is computed as an int.
    day = static_cast<WORD>(day + 3);
  }
  RunEditor(kScheduleEdit, schedule, [&](DialogRobot& r) {
    Pick(r, "Zz Test Exercises", "Running", "Cross-Country Skiing, Uphill");
    r.Dialog().SetDlgItemText(IDC_EXSCHED_EDIT_DAY, "14");
    r.Dialog().SetDlgItemText(IDC_EXSCHED_EDIT_TIME, "1234");
    // Chooses a row so that the picture also shows what a selected line looks like.
    r.ClickListItem(IDC_EXSCHED_EDIT_LIST, 1);
    const std::filesystem::path png =
        std::filesystem::read_symlink("/proc/self/exe").parent_path() / "exercise_schedule_edit.png";
    EXPECT_TRUE(Driver::SaveWindowPng(r.Dialog(), png.string()));
    // Fails if any control cuts off its text, so long names and large numbers are checked without
    // looking at the picture.
    EXPECT_EQ(Driver::ClippedTexts(r.Dialog()), std::vector<std::string>{});
  });
  EXPECT_EQ(Boxes(), std::vector<std::string>{});
}

}  // namespace
}  // namespace tv::test

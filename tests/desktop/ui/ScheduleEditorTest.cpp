// The schedule editor of both kinds through the test driver, opened as the schedules page opens
// it, on a seeded data folder and a catalogue of the test's own. The rules the editor holds for
// either kind run from one table of kinds: a new schedule needs a name and a valid period and
// reaches the page as the table holds it, by Insert or by OK; an unchanged update is refused with
// the kind's own notice; a shorter period drops the days beyond it and Weekly holds it at 7; an
// add needs the period box filled and a day within the stored period; a removal, declined or
// done, leaves no row chosen, and one of items gone behind the editor's back shows the kind's
// notice; and a picture of each editor cuts off no text. What an item is differs by kind, and so
// do the cases of the item's own: the numbers it stores and shows, its refusals, its whole key on
// removal, and search and paste from its catalogue.
#include <gtest/gtest.h>

#include <QTreeWidget>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "desktop/data/DataManager.h"
#include "desktop/data/RecordLists.h"
#include "desktop/data/ScheduleShape.h"
#include "desktop/ui/DietScheduleEdit.h"
#include "desktop/ui/ExerciseScheduleEdit.h"
#include "desktop/ui/PageFrame.h"
#include "desktop/ui/Search.h"
#include "desktop/ui/SharedState.h"
#include "desktop/ui/Templates.h"
#include "platform/mfc/WndInternals.h"
#include "tests/desktop/data/ExerciseCalorieCases.h"
#include "tests/desktop/ui/CatalogSeed.h"
#include "tests/desktop/ui/ShellFixture.h"

namespace tv::test {
namespace {

using mfc::test::DialogRobot;
using mfc::test::Driver;
using Script = std::function<void(DialogRobot&)>;

// Meal codes as the item record stores them. The editor shows them as "BreakFast", "Lunch" and
// "Dinner"; the code after them, 4, is what an item added as "Snack" is expected to store.
constexpr WORD kBreakfast = 1;
constexpr WORD kLunch = 2;
constexpr WORD kDinner = 3;

constexpr Nutrients kRice = {250, 10, 2, 5, 40, 1, 0.5f, 0, 4};
// These three messages are the same for both kinds. Those that differ in wording, caption or icon
// are fields of Kind.
constexpr char kSelectFirst[] = "Select the item you want to delete";
constexpr char kBeyondPeriod[] = "Day number is larger than Period!";
constexpr char kBadPeriod[] = "Invalid period value!";

// One row of the table that lets a single test body run against either editor. The function
// members are plain pointers, so the lambdas filling them capture nothing and get the catalogue,
// the schedule's ID or the robot as arguments. The shape supplies the data layer's calls for
// schedules, and the other members cover what it does not: control IDs, messages and items.
struct Kind {
  const char* name;
  const datalayer::ScheduleShape* shape;
  // An instance of the Run template below for the kind's editor class. It hides the class behind
  // the common ScheduleRecord, which is also where the tests read the schedule back after the run.
  INT_PTR (*run)(Driver& driver, int mode, datalayer::ScheduleRecord& schedule, const Script& script);
  int nameId;
  int periodId;
  int dayId;
  const char* nameEmpty;
  const char* incomplete;
  const char* askDelete;
  // Kept as a whole record, since more than the text differs: the diet notice has the caption
  // "Error!" and an exclamation icon, the exercise notice the caption "herror" and no icon.
  mfc::test::MessageBoxRecord notChanged;
  // Shown when a confirmed removal finds its item no longer stored.
  const char* noItems;
  // The test's own catalogue, whose first group holds the item pickItem picks.
  void (*seedCatalogue)(Catalogue& catalogue);
  // Fills what an add needs except the day, which the test sets itself. The diet picker leaves the
  // amount alone, because choosing a food already fills it; the exercise picker has to give the
  // minutes.
  void (*pickItem)(DialogRobot& r);
  // That item stored on a day of the schedule.
  void (*storeItem)(WORD scheduleId, WORD day);
  // Reads the days from the database and not from the editor's list, so a row that was shown but
  // never stored, or stored but not shown, is noticed. The days come in the order the data layer
  // reads the items.
  std::vector<WORD> (*storedDays)(WORD scheduleId);
  // The controls insert mode leaves unusable until the schedule exists.
  std::vector<int> itemControls;
  // Sets the clipboard's flag alone and puts no item in it. That is enough for a check on whether
  // Paste is usable.
  void (*setCopied)(BYTE copied);
  // What the period box shows after a stored period's digits.
  const char* periodDecimals;
  // The first columns of the row of storeItem's item on `day`.
  std::vector<std::string> (*storedRow)(const std::string& day);
  // A picture of the editor on a schedule of long names and large numbers, a row chosen.
  const char* pictureFile;
  // The name, the period and the seeded items go together: each seeded day and the day typed by
  // pictureFill must lie within picturePeriod.
  const char* pictureSchedule;
  WORD picturePeriod;
  void (*pictureSeed)(const Catalogue& catalogue, WORD scheduleId);
  void (*pictureFill)(DialogRobot& r);
  int pictureRow;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the kind's name for the
// parameter. Without it a failure would show the bytes of the struct.
void PrintTo(const Kind& kind, std::ostream* os) { *os << kind.name; }

// Runs one editor modally from opening to end. RunModal opens the dialog and hands the robot to
// the callback, which plays the test's script. The editor is built on the caller's record, so what
// it changes there is visible to the caller once this returns. The result is the dialog's own,
// IDOK for instance.
template <typename Editor>
INT_PTR Run(Driver& driver, int mode, datalayer::ScheduleRecord& schedule, const Script& script) {
  Editor editor(mode, schedule);
  return driver.RunModal(editor, [&](DialogRobot& r) {
    script(r);
    // A script may leave the editor open, as the checks on refusals do. Cancel then ends the modal
    // run; after a script that closed the dialog there is nothing left to click.
    if (!Ended(r)) r.Click(IDCANCEL);
  });
}

// Looks the group up by name because storeItem is a plain function pointer and is not given the
// catalogue. Returns 0 when no group has the name. The checks are EXPECT and not ASSERT, as a
// fatal check can only stand in a function returning void.
WORD TestFoodGroup() {
  std::vector<FoodGroupRec> groups;
  EXPECT_TRUE(datalayer::ReadFoodGroups(groups)) << theDataManager.ErrorText;
  for (const FoodGroupRec& group : groups) {
    // Names are stored in capitals and shown in mixed case: "ZZ TEST FOODS" here is "Zz Test
    // Foods" in the group box. Comparisons with stored records use the first form, choices in a
    // box the second.
    if (std::strcmp(group.FoodGroupName, "ZZ TEST FOODS") == 0) return group.FoodGroupID;
  }
  return 0;
}

// The order of the rows counts: the suites at the end of each kind's own cases take kKinds[0] as
// diet and kKinds[1] as exercise. The initialisers are positional, so a new member of Kind needs
// its value at the same place in both rows.
const Kind kKinds[] = {
    {"diet", &datalayer::kDietScheduleShape, Run<HDIETSCHEDIT>, IDC_DIETSCHED_EDIT_NAME, IDC_DIETSCHED_EDIT_PERIOD,
     IDC_DIETSCHED_EDIT_DAY, "Diet Schedule name cannot be empty!",
     "Entered food information is not complete, please try again!",
     "Are you sure to delete this diet schedule item?",
     {"Error!", "Diet Schedule name is empty or not changed!", MB_ICONEXCLAMATION, MB_OK}, "Record Haven't Found",
     [](Catalogue& c) { SeedTestFoods(c, kRice, false); },
     [](DialogRobot& r) {
       // The group comes first because a food's name does not identify it alone: the catalogue
       // holds a "Rice" in the other group too, with other numbers.
       r.ChooseComboText(IDC_DIETSCHED_EDIT_GROUP, "Zz Test Foods");
       r.ChooseComboText(IDC_DIETSCHED_EDIT_FOOD, "Rice");
       // Without a meal the add would be refused as incomplete before the day and the period are
       // looked at.
       r.ChooseComboText(IDC_DIETSCHED_EDIT_MEAL_TYPE, "Lunch");
     },
     [](WORD scheduleId, WORD day) {
       // Zeroed first, so the subgroup and the nutrients are stored as 0. Tests that use this item
       // look only at its day and its first five columns, which storedRow gives.
       DietScheduleItemRec item{};
       item.ScheduleID = scheduleId;
       std::strcpy(item.FoodName, "RICE");
       item.FoodGroupID = TestFoodGroup();
       item.DayNo = day;
       // The same value as kLunch; storedRow expects it to read "Lunch".
       item.MealType = 2;
       item.Quantity = 100;
       item.Units = kGrams;
       // A fatal check is possible here since the lambda returns void. It leaves the lambda only,
       // so the calling test goes on after a failed insert.
       ASSERT_TRUE(theDataManager.UserDatabase.InsertDietScheduleItem(&item)) << theDataManager.ErrorText;
     },
     [](WORD scheduleId) {
       std::vector<DietScheduleItemRec> items;
       EXPECT_TRUE(datalayer::ReadDietScheduleItems(scheduleId, items)) << theDataManager.ErrorText;
       std::vector<WORD> days;
       for (const DietScheduleItemRec& item : items) days.push_back(item.DayNo);
       return days;
     },
     {IDC_DIETSCHED_EDIT_LIST, IDC_DIETSCHED_EDIT_GROUP, IDC_DIETSCHED_EDIT_SUBGROUP, IDC_DIETSCHED_EDIT_FOOD,
      IDC_DIETSCHED_EDIT_UNIT, IDC_DIETSCHED_EDIT_MEAL_TYPE, IDC_DIETSCHED_EDIT_DAY, IDC_DIETSCHED_EDIT_AMOUNT,
      IDC_DIETSCHED_EDIT_CALORIES, IDC_DIETSCHED_EDIT_ADD, IDC_DIETSCHED_EDIT_REMOVE, IDC_DIETSCHED_EDIT_SEARCH,
      IDC_DIETSCHED_EDIT_PASTE, IDC_DIETSCHED_EDIT_UPDATE},
     [](BYTE copied) { FoodClipboard.Copied = copied; }, ".00",
     [](const std::string& day) { return std::vector<std::string>{"Rice", day, "Lunch", "100.00", "g"}; },
     "diet_schedule_edit.png", "Mediterranean summer weeks", 28,
     [](const Catalogue& c, WORD scheduleId) {
       // This food goes into the catalogue as well because pictureFill chooses it from the food
       // box. The items below are written straight to the schedule and carry their own names and
       // numbers.
       SeedFood(c.group, c.sub, "WHOLE GRAIN OATMEAL, RAISINS", 100, kGrams, kLargeNutrients);
       WORD day = 20;
       for (const char* name : {"WHOLE GRAIN OATMEAL, RAISINS", "SKIMMED MILK PASTEURISED",
                                "ESPRESSO WITH CREAM AND SUGAR", "BANANA"}) {
         DietScheduleItemRec item{};
         item.ScheduleID = scheduleId;
         std::strcpy(item.FoodName, name);
         item.FoodGroupID = c.group;
         item.FoodSubGroupID = c.sub;
         // The days run 20, 21, 22 and 23, within the picture's period of 28.
         item.DayNo = day++;
         item.MealType = kDinner;
         // The amount and the nutrients are wide on purpose: the picture is to show whether seven
         // and eight figures fit their columns.
         item.Quantity = 1234.5f;
         item.Units = kOz;
         item.Calories = 98765.43f;
         item.Carbohydrates = 12345.67f;
         item.Sodium = 23456.78f;
         ASSERT_TRUE(theDataManager.UserDatabase.InsertDietScheduleItem(&item)) << theDataManager.ErrorText;
       }
     },
     [](DialogRobot& r) {
       // Fills the entry fields for the picture without clicking Add, so nothing typed here is
       // stored. "BreakFast" is spelt as the meal box spells it.
       r.ChooseComboText(IDC_DIETSCHED_EDIT_GROUP, "Zz Test Foods");
       r.ChooseComboText(IDC_DIETSCHED_EDIT_FOOD, "Whole Grain Oatmeal, Raisins");
       r.ChooseComboText(IDC_DIETSCHED_EDIT_UNIT, "lbs");
       r.ChooseComboText(IDC_DIETSCHED_EDIT_MEAL_TYPE, "BreakFast");
       r.Dialog().SetDlgItemText(IDC_DIETSCHED_EDIT_DAY, "28");
     },
     2},
    {"exercise", &datalayer::kExerciseScheduleShape, Run<HEXERSCHEDIT>, IDC_EXSCHED_EDIT_NAME,
     IDC_EXSCHED_EDIT_PERIOD, IDC_EXSCHED_EDIT_DAY, "Exercise Schedule name cannot be emptyl!",
     "Entered Exercise information is not complete, please try again!",
     "Are you sure to delete this exercise schedule item?",
     {"herror", "Exercise Schedule Name Is Null Or N0t Changed,Try Again", 0, MB_OK}, "Record Not Found!",
     SeedTestExercises,
     [](DialogRobot& r) {
       // Chosen from the outside in: group, then subgroup, then exercise. "Jogging" exists in the
       // other group too, so the name alone would not say which one is meant.
       r.ChooseComboText(IDC_EXSCHED_EDIT_GROUP, "Zz Test Exercises");
       r.ChooseComboText(IDC_EXSCHED_EDIT_SUBGROUP, "Running");
       r.ChooseComboText(IDC_EXSCHED_EDIT_EXERCISE, "Jogging");
       // An empty time is refused as incomplete, so the minutes belong to picking the item.
       r.Dialog().SetDlgItemText(IDC_EXSCHED_EDIT_TIME, "30");
     },
     [](WORD scheduleId, WORD day) {
       // Zeroed first, so group and subgroup are stored as 0. The 30 minutes and 4 calories are
       // the ones storedRow expects as "30.0" and "4.00".
       ExerciseScheduleItemRec item{};
       item.ScheduleID = scheduleId;
       std::strcpy(item.ExerciseName, "JOGGING");
       item.DayNo = day;
       item.TimeSpent = 30;
       item.CaloriesBurnt = 4;
       ASSERT_TRUE(theDataManager.UserDatabase.InsertExerciseScheduleItem(&item)) << theDataManager.ErrorText;
     },
     [](WORD scheduleId) {
       std::vector<ExerciseScheduleItemRec> items;
       EXPECT_TRUE(datalayer::ReadExerciseScheduleItems(scheduleId, items)) << theDataManager.ErrorText;
       std::vector<WORD> days;
       for (const ExerciseScheduleItemRec& item : items) days.push_back(item.DayNo);
       return days;
     },
     {IDC_EXSCHED_EDIT_LIST, IDC_EXSCHED_EDIT_GROUP, IDC_EXSCHED_EDIT_SUBGROUP, IDC_EXSCHED_EDIT_EXERCISE,
      IDC_EXSCHED_EDIT_CALORIES, IDC_EXSCHED_EDIT_TIME_UNIT, IDC_EXSCHED_EDIT_DAY, IDC_EXSCHED_EDIT_TIME,
      IDC_EXSCHED_EDIT_ADD, IDC_EXSCHED_EDIT_REMOVE, IDC_EXSCHED_EDIT_SEARCH, IDC_EXSCHED_EDIT_PASTE,
      IDC_EXSCHED_EDIT_UPDATE},
     [](BYTE copied) { ExerciseClipboard.Copied = copied; }, "",
     [](const std::string& day) { return std::vector<std::string>{"Jogging", day, "30.0", "4.00"}; },
     "exercise_schedule_edit.png", "Marathon build-up, weeks 1-2", 14,
     [](const Catalogue& c, WORD scheduleId) {
       // The first of these is the exercise pictureFill chooses by name, so it has to be in the
       // catalogue before the editor opens.
       SeedExercise(c.group, c.sub, "CROSS-COUNTRY SKIING, UPHILL", 30, 1234.5f);
       SeedExercise(c.group, c.sub, "STAIR CLIMBING WITH BACKPACK", 15, 12.25f);
       // Days go up by three, 1, 4, 7, 10 and 13, and so stay within the picture's period of 14.
       WORD day = 1;
       for (const char* name : {"CROSS-COUNTRY SKIING, UPHILL", "STAIR CLIMBING WITH BACKPACK",
                                "SWIMMING BUTTERFLY STROKE", "ROWING", "JOGGING"}) {
         ExerciseScheduleItemRec item{};
         item.ScheduleID = scheduleId;
         item.ExerciseGroupID = c.group;
         item.ExerciseSubGroupID = c.sub;
         std::strcpy(item.ExerciseName, name);
         item.DayNo = day;
         item.TimeSpent = 1234;
         item.CaloriesBurnt = 9876.54f;
         ASSERT_TRUE(theDataManager.UserDatabase.InsertExerciseScheduleItem(&item)) << theDataManager.ErrorText;
         // Adding to a WORD gives an int, and the cast makes the way back explicit. The last step
         // leaves 16 in the variable, which no item is stored with.
         day = static_cast<WORD>(day + 3);
       }
     },
     [](DialogRobot& r) {
       r.ChooseComboText(IDC_EXSCHED_EDIT_GROUP, "Zz Test Exercises");
       r.ChooseComboText(IDC_EXSCHED_EDIT_SUBGROUP, "Running");
       r.ChooseComboText(IDC_EXSCHED_EDIT_EXERCISE, "Cross-Country Skiing, Uphill");
       // Day 14 is the last day of the picture's period. As with the diet picture, the fields are
       // filled but Add is not clicked.
       r.Dialog().SetDlgItemText(IDC_EXSCHED_EDIT_DAY, "14");
       r.Dialog().SetDlgItemText(IDC_EXSCHED_EDIT_TIME, "1234");
     },
     1},
};

// Counts the rows on the screen, not the stored items. The IDC_SCHEDEDIT_ names address the
// controls that both editors have, so the helper serves either kind.
int RowCount(DialogRobot& r) { return static_cast<CListCtrl*>(r.Item(IDC_SCHEDEDIT_LIST))->GetItemCount(); }

// The first `columns` texts of a row of the item list.
std::vector<std::string> Row(DialogRobot& r, int row, int columns) {
  // The cast is not checked at run time: the control under this ID must be the list control, as it
  // is in both editors.
  auto* list = static_cast<CListCtrl*>(r.Item(IDC_SCHEDEDIT_LIST));
  std::vector<std::string> out;
  for (int c = 0; c < columns; ++c) out.push_back(list->GetItemText(row, c));
  return out;
}

// Takes the headings from the Qt tree widget behind the list control, in the widget's column
// order. The control's window must be a QTreeWidget, or the cast gives null.
std::vector<std::string> Headings(DialogRobot& r) {
  auto* view = qobject_cast<QTreeWidget*>(r.Item(IDC_SCHEDEDIT_LIST)->GetWidget());
  std::vector<std::string> out;
  for (int column = 0; column < view->columnCount(); ++column) {
    out.push_back(view->headerItem()->text(column).toStdString());
  }
  return out;
}

// The common fixture: each test starts with a seeded user and the catalogue of its kind. The two
// classes derived from it use the same seeding and helpers, but the tests written for this class
// do not run again for them, as GoogleTest registers parameterised tests by fixture class.
class ScheduleEditorTest : public ShellTest, public ::testing::WithParamInterface<Kind> {
 protected:
  // The parameter is already set when the fixture is constructed, so the catalogue can be chosen
  // here. The user and the data folder come first, since the catalogue is written into that
  // folder's databases.
  ScheduleEditorTest() {
    StartWithSeededUser(false);
    kind().seedCatalogue(catalogue_);
  }

  const Kind& kind() const { return GetParam(); }

  // Stores a schedule that is not weekly and returns it with the ID the insert gave it; the 0 in
  // the record is only a start value. The tests need that ID to store items and to find them
  // again. The name must fit the record's field, as strcpy does not check its length.
  datalayer::ScheduleRecord AddSchedule(const char* name, WORD period) {
    datalayer::ScheduleRecord rec{0, "", 0, period};
    std::strcpy(rec.ScheduleName, name);
    EXPECT_TRUE(kind().shape->insertSchedule(rec)) << theDataManager.ErrorText;
    return rec;
  }

  // Returns the names in the order the data layer reads them. The tests rely on this being the
  // order of creation, as in "Shown", "Fresh".
  std::vector<std::string> ScheduleNames() {
    std::vector<datalayer::ScheduleRecord> schedules;
    EXPECT_TRUE(kind().shape->readSchedules(schedules)) << theDataManager.ErrorText;
    std::vector<std::string> names;
    for (const auto& s : schedules) names.push_back(s.ScheduleName);
    return names;
  }

  // Adds to the kind's runner a check that the driver met no error on the way. The text after <<
  // is evaluated only when the check fails, so front() is not called on an empty list.
  INT_PTR Run(int mode, datalayer::ScheduleRecord& schedule, const Script& script) {
    const INT_PTR result = kind().run(driver_, mode, schedule, script);
    EXPECT_TRUE(driver_.Errors().empty()) << driver_.Errors().front();
    return result;
  }

  // Runs the editor on the shown schedule in the kind's own record, and keeps in `current` the
  // page's schedule as the editor left it.
  template <typename Schedule>
  INT_PTR RunOn(int mode, const Schedule& shown, Schedule& current, const Script& script) {
    // The editor works on this local copy, so `shown` keeps its values. A test can open the editor
    // several times from the same starting record, as a page that has not been refreshed would.
    datalayer::ScheduleRecord shownRecord = datalayer::AsScheduleRecord(shown);
    const INT_PTR result = Run(mode, shownRecord, script);
    current = datalayer::AsKindRecord<Schedule>(shownRecord);
    return result;
  }

  // The IDs of the seeded groups and subgroups, filled by the constructor. `group` and `sub` hold
  // the items most tests pick; `otherGroup` and `otherSub` hold items of the same names, to prove
  // that the group counts.
  Catalogue catalogue_;
};

// Three ways through insert mode, the page showing "Shown" throughout. Typing the name already
// shown and clicking OK closes the editor without a message and without a new schedule. Insert is
// then refused for the missing name, refused for the missing period, and accepted with 5, after
// which the page's record is the new schedule.
TEST_P(ScheduleEditorTest, ANewScheduleNeedsANameAndAPeriodAndReachesThePageAsStored) {
  const datalayer::ScheduleRecord shown = AddSchedule("Shown", 3);
  datalayer::ScheduleRecord page = shown;
  // The name of the schedule the page shows creates nothing.
  EXPECT_EQ(Run(kScheduleInsert, page,
                [&](DialogRobot& r) {
                  // Insert mode starts with an empty name although it is given the page's
                  // schedule.
                  EXPECT_EQ(Text(r, kind().nameId), "");
                  r.TypeText(kind().nameId, "Shown");
                  r.Click(IDOK);
                }),
            IDOK);
  EXPECT_EQ(ScheduleNames(), std::vector<std::string>{"Shown"});
  EXPECT_EQ(Run(kScheduleInsert, page,
                [&](DialogRobot& r) {
                  r.Click(IDC_SCHEDEDIT_INSERT);
                  r.TypeText(kind().nameId, "Fresh");
                  r.Click(IDC_SCHEDEDIT_INSERT);
                  EXPECT_FALSE(Ended(r));
                  r.TypeText(kind().periodId, "5");
                  r.Click(IDC_SCHEDEDIT_INSERT);
                }),
            IDOK);
  // Boxes() hands over the texts of the messages since it was last called. These two both come
  // from the second run, which shows that the first run raised none.
  EXPECT_EQ(Boxes(), (std::vector<std::string>{kind().nameEmpty, "Period cannot be empty!"}));
  EXPECT_EQ(ScheduleNames(), (std::vector<std::string>{"Shown", "Fresh"}));
  EXPECT_STREQ(page.ScheduleName, "Fresh");
  // The page now points to the new schedule; had it kept the old ID, items added next would go to
  // "Shown".
  EXPECT_NE(page.ScheduleID, shown.ScheduleID);
  EXPECT_EQ(page.Frequency, 5);
}

// An Update with nothing changed must warn and leave the editor open. The full message record is
// compared here, because the two kinds differ in caption and icon and Boxes() gives only the
// texts.
TEST_P(ScheduleEditorTest, AnUnchangedUpdateIsRefusedWithTheKindsNotice) {
  datalayer::ScheduleRecord page = AddSchedule("Same", 4);
  Run(kScheduleEdit, page, [&](DialogRobot& r) {
    EXPECT_FALSE(r.Item(IDC_SCHEDEDIT_INSERT)->IsWindowEnabled());
    r.Click(IDC_SCHEDEDIT_UPDATE);
    EXPECT_FALSE(Ended(r));
  });
  const std::vector<mfc::test::MessageBoxRecord> boxes = driver_.MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, kind().notChanged.caption);
  EXPECT_EQ(boxes[0].text, kind().notChanged.text);
  EXPECT_EQ(boxes[0].icon, kind().notChanged.icon);
  EXPECT_EQ(boxes[0].buttons, kind().notChanged.buttons);
}

// Two periods are in play: the box only has to be filled, while the day is measured against the
// period in the table. With 7 stored and 9 typed, day 8 is refused and day 7 is taken.
TEST_P(ScheduleEditorTest, AnAddNeedsThePeriodBoxAndADayWithinTheStoredPeriod) {
  datalayer::ScheduleRecord page = AddSchedule("Week", 7);
  Run(kScheduleEdit, page, [&](DialogRobot& r) {
    kind().pickItem(r);
    // The period box is emptied after the item is picked, so it is the one thing missing when Add
    // is clicked.
    r.Dialog().SetDlgItemText(kind().periodId, "");
    r.Dialog().SetDlgItemText(kind().dayId, "2");
    r.Click(IDC_SCHEDEDIT_ADD);
    // A longer period typed but not stored does not count.
    r.Dialog().SetDlgItemText(kind().periodId, "9");
    r.Dialog().SetDlgItemText(kind().dayId, "8");
    r.Click(IDC_SCHEDEDIT_ADD);
    EXPECT_EQ(RowCount(r), 0);
    // The refusals leave the picked item in its fields, so changing the day is enough. The box
    // still shows 9, which does not stop the add.
    r.Dialog().SetDlgItemText(kind().dayId, "7");
    r.Click(IDC_SCHEDEDIT_ADD);
    EXPECT_EQ(RowCount(r), 1);
  });
  EXPECT_EQ(Boxes(), (std::vector<std::string>{kind().incomplete, kBeyondPeriod}));
  EXPECT_EQ(kind().storedDays(page.ScheduleID), std::vector<WORD>{7});
}

// The choice of a row is used up by each removal, whichever way it is answered, so a second click
// on Remove cannot act on a row the user did not choose again. The messages prove it: each
// question is followed by the request to select an item.
TEST_P(ScheduleEditorTest, ARemovalDeclinedOrDoneLeavesNoRowChosen) {
  datalayer::ScheduleRecord page = AddSchedule("Week", 7);
  kind().storeItem(page.ScheduleID, 1);
  kind().storeItem(page.ScheduleID, 2);
  Run(kScheduleEdit, page, [&](DialogRobot& r) {
    r.ClickListItem(IDC_SCHEDEDIT_LIST, 1);
    // The answer is queued before the click, because the question appears and is answered while
    // Remove is still being handled.
    driver_.AnswerMessageBoxes({IDNO});
    r.Click(IDC_SCHEDEDIT_REMOVE);
    r.Click(IDC_SCHEDEDIT_REMOVE);
    // The same row again: shown unchosen, a click chooses it.
    r.ClickListItem(IDC_SCHEDEDIT_LIST, 1);
    driver_.AnswerMessageBoxes({IDYES});
    r.Click(IDC_SCHEDEDIT_REMOVE);
    EXPECT_EQ(RowCount(r), 1);
    r.Click(IDC_SCHEDEDIT_REMOVE);
  });
  EXPECT_EQ(Boxes(), (std::vector<std::string>{kind().askDelete, kSelectFirst, kind().askDelete, kSelectFirst}));
  // The row at index 1 was the item of day 2, so day 1 is the one left.
  EXPECT_EQ(kind().storedDays(page.ScheduleID), std::vector<WORD>{1});

  // Items gone behind the editor's back are not found, with the kind's notice.
  Run(kScheduleEdit, page, [&](DialogRobot& r) {
    // Deletes the schedule with its items while the editor is open and still lists one. The
    // removal then finds nothing to delete, and the row stays.
    ASSERT_TRUE(datalayer::DeleteSchedule(*kind().shape, page.ScheduleID)) << theDataManager.ErrorText;
    r.ClickListItem(IDC_SCHEDEDIT_LIST, 0);
    driver_.AnswerMessageBoxes({IDYES});
    r.Click(IDC_SCHEDEDIT_REMOVE);
    EXPECT_EQ(RowCount(r), 1);
  });
  EXPECT_EQ(Boxes(), (std::vector<std::string>{kind().askDelete, kind().noItems}));
}

// Checks insert mode step by step: which controls are usable, the order of the refusals, and the
// record handed to the page, first through Insert and then through OK with Weekly ticked.
TEST_P(ScheduleEditorTest, InsertModeChecksNameAndPeriodAndCreatesTheScheduleByInsertOrOk) {
  const datalayer::ScheduleRecord shown = AddSchedule("Shown", 10);
  datalayer::ScheduleRecord page = shown;
  // A full clipboard does not make paste usable before the schedule exists.
  kind().setCopied(1);
  EXPECT_EQ(Run(kScheduleInsert, page,
                [&](DialogRobot& r) {
                  // Items are stored under a schedule's ID, and there is none until the schedule
                  // is created. The name, the period, Weekly and Insert are all that is needed to
                  // create it.
                  for (int id : kind().itemControls) EXPECT_FALSE(Enabled(r, id)) << id;
                  for (int id : {kind().nameId, kind().periodId, IDC_SCHEDEDIT_WEEKLY, IDC_SCHEDEDIT_INSERT}) {
                    EXPECT_TRUE(Enabled(r, id)) << id;
                  }
                  EXPECT_EQ(Text(r, kind().nameId), "");
                  r.Click(IDC_SCHEDEDIT_INSERT);
                  // The apostrophes must come back unchanged from the table; the checks below
                  // compare both the stored name and the page's.
                  r.TypeText(kind().nameId, "Ann's 'long' run");
                  r.Click(IDC_SCHEDEDIT_INSERT);
                  // Zero, a negative number, a text, a fraction, and one more than a WORD can
                  // hold. 65536 cut down to 16 bits would be 0, so it must be refused and not
                  // shortened. Each gives one message, five in all, and the editor stays open.
                  for (const char* period : {"0", "-3", "x", "7.5", "65536"}) {
                    r.TypeText(kind().periodId, period);
                    r.Click(IDC_SCHEDEDIT_INSERT);
                  }
                  EXPECT_FALSE(Ended(r));
                  r.TypeText(kind().periodId, "14");
                  r.Click(IDC_SCHEDEDIT_INSERT);
                  EXPECT_TRUE(Ended(r));
                }),
            IDOK);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{kind().nameEmpty, "Period cannot be empty!", kBadPeriod, kBadPeriod,
                                               kBadPeriod, kBadPeriod, kBadPeriod}));
  // Reads the table again to compare the stored record with the page's; the new schedule is at
  // index 1, after "Shown".
  std::vector<datalayer::ScheduleRecord> schedules;
  ASSERT_TRUE(kind().shape->readSchedules(schedules)) << theDataManager.ErrorText;
  ASSERT_EQ(schedules.size(), 2u);
  EXPECT_STREQ(schedules[1].ScheduleName, "Ann's 'long' run");
  EXPECT_EQ(schedules[1].WeeklySchedule, 0);
  EXPECT_EQ(schedules[1].Frequency, 14);
  EXPECT_EQ(page.ScheduleID, schedules[1].ScheduleID);
  EXPECT_NE(page.ScheduleID, shown.ScheduleID);
  EXPECT_STREQ(page.ScheduleName, "Ann's 'long' run");
  EXPECT_EQ(page.WeeklySchedule, 0);
  EXPECT_EQ(page.Frequency, 14);

  // A weekly schedule spans a week whatever the period box held; OK creates it as Insert does.
  page = shown;
  EXPECT_EQ(Run(kScheduleInsert, page,
                [&](DialogRobot& r) {
                  r.TypeText(kind().nameId, "Every week");
                  r.TypeText(kind().periodId, "30");
                  // Weekly is clicked three times. The first click puts 7 over the typed 30 and
                  // locks the box, the second unlocks it, and the third leaves the schedule weekly
                  // when OK creates it.
                  r.Click(IDC_SCHEDEDIT_WEEKLY);
                  EXPECT_EQ(Text(r, kind().periodId), "7");
                  EXPECT_FALSE(Enabled(r, kind().periodId));
                  r.Click(IDC_SCHEDEDIT_WEEKLY);
                  EXPECT_TRUE(Enabled(r, kind().periodId));
                  r.Click(IDC_SCHEDEDIT_WEEKLY);
                  r.Click(IDOK);
                }),
            IDOK);
  EXPECT_EQ(Boxes(), std::vector<std::string>{});
  ASSERT_TRUE(kind().shape->readSchedules(schedules)) << theDataManager.ErrorText;
  ASSERT_EQ(schedules.size(), 3u);
  EXPECT_STREQ(schedules[2].ScheduleName, "Every week");
  EXPECT_EQ(schedules[2].WeeklySchedule, 1);
  EXPECT_EQ(schedules[2].Frequency, 7);
}

// One schedule taken through five openings of the editor, each starting from the record the last
// one left: the period is shortened, Weekly ticked, the name changed, and then the weekly schedule
// is opened again and an add beyond the week is refused.
TEST_P(ScheduleEditorTest, EditModeChangesThePeriodAndTheWeeklyFlagAndDropsTheDaysBeyondIt) {
  datalayer::ScheduleRecord page = AddSchedule("Fortnight", 14);
  // Days on both sides of the new period: 7 is the last that may stay and 8 the first that must
  // go.
  for (WORD day : {1, 3, 7, 8, 14}) kind().storeItem(page.ScheduleID, day);
  // The kinds write a stored period differently, "14.00" for diet and "14" for exercise.
  const std::string fortnight = std::string("14") + kind().periodDecimals;
  EXPECT_EQ(Run(kScheduleEdit, page,
                [&](DialogRobot& r) {
                  EXPECT_FALSE(Enabled(r, IDC_SCHEDEDIT_INSERT));
                  EXPECT_EQ(Text(r, kind().nameId), "Fortnight");
                  EXPECT_EQ(Text(r, kind().periodId), fortnight);
                  EXPECT_EQ(r.Dialog().IsDlgButtonChecked(IDC_SCHEDEDIT_WEEKLY), 0u);
                  EXPECT_EQ(RowCount(r), 5);
                  // The first of four refusals, with nothing changed. The next has a new period
                  // but an empty name, which the kind's notice covers as well.
                  r.Click(IDC_SCHEDEDIT_UPDATE);
                  r.Dialog().SetDlgItemText(kind().nameId, "");
                  r.TypeText(kind().periodId, "7");
                  r.Click(IDC_SCHEDEDIT_UPDATE);
                  // The period is checked before the name.
                  r.TypeText(kind().periodId, "0");
                  r.Click(IDC_SCHEDEDIT_UPDATE);
                  // The name is back, so the period of 0 alone is now the cause of the refusal.
                  r.TypeText(kind().nameId, "Fortnight");
                  r.Click(IDC_SCHEDEDIT_UPDATE);
                  EXPECT_FALSE(Ended(r));
                  // None of the refused updates may have dropped a day, not even the one with 7
                  // typed and no name.
                  EXPECT_EQ(kind().storedDays(page.ScheduleID).size(), 5u);
                  r.TypeText(kind().periodId, "7");
                  r.Click(IDC_SCHEDEDIT_UPDATE);
                }),
            IDOK);
  const std::vector<mfc::test::MessageBoxRecord> boxes = driver_.MessageBoxes();
  ASSERT_EQ(boxes.size(), 4u);
  for (int i : {0, 1}) {
    EXPECT_EQ(boxes[i].text, kind().notChanged.text);
    EXPECT_EQ(boxes[i].caption, kind().notChanged.caption);
    EXPECT_EQ(boxes[i].icon, kind().notChanged.icon);
    EXPECT_EQ(boxes[i].buttons, kind().notChanged.buttons);
  }
  EXPECT_EQ(boxes[2].text, kBadPeriod);
  EXPECT_EQ(boxes[3].text, kBadPeriod);
  // MessageBoxes() leaves the records where they are, unlike Boxes(), so they are cleared here to
  // keep them out of the next check.
  driver_.ClearMessageBoxes();
  EXPECT_EQ(ScheduleNames(), std::vector<std::string>{"Fortnight"});
  EXPECT_EQ(page.Frequency, 7);
  EXPECT_EQ(kind().storedDays(page.ScheduleID), (std::vector<WORD>{1, 3, 7}));

  // Ticking Weekly alone is a change, whatever period was typed before it.
  Run(kScheduleEdit, page, [&](DialogRobot& r) {
    // The typed 5 must not count. Had it been applied before Weekly set 7, the item of day 7 would
    // be gone and the count below would be 2 and not 3.
    r.TypeText(kind().periodId, "5");
    r.Click(IDC_SCHEDEDIT_WEEKLY);
    EXPECT_EQ(Text(r, kind().periodId), "7");
    EXPECT_FALSE(Enabled(r, kind().periodId));
    r.Click(IDC_SCHEDEDIT_UPDATE);
  });
  EXPECT_EQ(Boxes(), std::vector<std::string>{});
  EXPECT_EQ(page.WeeklySchedule, 1);
  EXPECT_EQ(page.Frequency, 7);
  EXPECT_EQ(kind().storedDays(page.ScheduleID).size(), 3u);

  // A new name alone is a change too.
  Run(kScheduleEdit, page, [&](DialogRobot& r) {
    r.TypeText(kind().nameId, "Every week");
    r.Click(IDC_SCHEDEDIT_UPDATE);
  });
  EXPECT_EQ(Boxes(), std::vector<std::string>{});
  std::vector<datalayer::ScheduleRecord> schedules;
  ASSERT_TRUE(kind().shape->readSchedules(schedules)) << theDataManager.ErrorText;
  ASSERT_EQ(schedules.size(), 1u);
  EXPECT_STREQ(schedules[0].ScheduleName, "Every week");
  EXPECT_EQ(schedules[0].WeeklySchedule, 1);
  EXPECT_EQ(schedules[0].Frequency, 7);

  // A weekly schedule opens with its period held at 7, and a day beyond it is refused.
  const std::vector<std::string> firstRow = kind().storedRow("1");
  Run(kScheduleEdit, page, [&](DialogRobot& r) {
    EXPECT_EQ(r.Dialog().IsDlgButtonChecked(IDC_SCHEDEDIT_WEEKLY), static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(Text(r, kind().periodId), std::string("7") + kind().periodDecimals);
    EXPECT_FALSE(Enabled(r, kind().periodId));
    EXPECT_EQ(Row(r, 0, static_cast<int>(firstRow.size())), firstRow);
    kind().pickItem(r);
    r.Dialog().SetDlgItemText(kind().dayId, "8");
    r.Click(IDC_SCHEDEDIT_ADD);
    // OK closes the editor after the refused add without a message of its own, so the refusal is
    // the only box.
    r.Click(IDOK);
  });
  EXPECT_EQ(Boxes(), std::vector<std::string>{kBeyondPeriod});
  EXPECT_EQ(kind().storedDays(page.ScheduleID).size(), 3u);
}

// Adds to the checks a picture that can be looked at. It is written before the test for clipped
// texts, so it is there even when that test fails.
TEST_P(ScheduleEditorTest, PictureWithLongNamesAndLargeNumbers) {
  datalayer::ScheduleRecord page = AddSchedule(kind().pictureSchedule, kind().picturePeriod);
  kind().pictureSeed(catalogue_, page.ScheduleID);
  Run(kScheduleEdit, page, [&](DialogRobot& r) {
    kind().pictureFill(r);
    r.ClickListItem(IDC_SCHEDEDIT_LIST, kind().pictureRow);
    // The picture goes beside the test program, whatever folder it was started from.
    // /proc/self/exe is Linux's link to the running program.
    const std::filesystem::path png = std::filesystem::read_symlink("/proc/self/exe").parent_path() / kind().pictureFile;
    EXPECT_TRUE(Driver::SaveWindowPng(r.Dialog(), png.string()));
    EXPECT_EQ(Driver::ClippedTexts(r.Dialog()), std::vector<std::string>{});
  });
  EXPECT_EQ(Boxes(), std::vector<std::string>{});
}

// The kind's name becomes the end of the test's name, so it must be unique in the table and made
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(BothKinds, ScheduleEditorTest, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<Kind>& info) { return std::string(info.param.name); });

// The diet item's own cases: it stores its food's nutrients scaled to the amount of the unit
// chosen, an add's refusals come in their order, items are removed by their whole key (meal
// included), and paste and search land on the catalogue's food.
class DietScheduleEditorTest : public ScheduleEditorTest {
 protected:
  // Hides the base class's AddSchedule, to work with the diet record itself and to set the weekly
  // flag. The insert fills in the ID of the returned record, under which the items are then stored
  // and read.
  static DietScheduleRec AddSchedule(const char* name, WORD period, bool weekly) {
    DietScheduleRec schedule{};
    std::strcpy(schedule.ScheduleName, name);
    schedule.Frequency = period;
    schedule.WeeklySchedule = weekly ? 1 : 0;
    EXPECT_TRUE(theDataManager.UserDatabase.InsertDietSchedule(&schedule)) << theDataManager.ErrorText;
    return schedule;
  }

  // Writes an item past the editor, always 100 g. Food, group, day and meal are what sets it apart
  // from others. The calories are stored as given and not worked out from the catalogue, and the
  // other nutrients stay 0.
  void AddItem(const DietScheduleRec& schedule, const char* food, WORD day, WORD meal, float calories) {
    DietScheduleItemRec item{};
    item.ScheduleID = schedule.ScheduleID;
    std::strcpy(item.FoodName, food);
    item.FoodGroupID = catalogue_.group;
    item.FoodSubGroupID = catalogue_.sub;
    item.DayNo = day;
    item.MealType = meal;
    item.Quantity = 100;
    item.Units = kGrams;
    item.Calories = calories;
    EXPECT_TRUE(theDataManager.UserDatabase.InsertDietScheduleItem(&item)) << theDataManager.ErrorText;
  }

  // Reads what is stored, so a test can compare the table with the rows the editor shows.
  static std::vector<DietScheduleItemRec> Items(WORD schedule) {
    std::vector<DietScheduleItemRec> items;
    EXPECT_TRUE(datalayer::ReadDietScheduleItems(schedule, items)) << theDataManager.ErrorText;
    return items;
  }

  static std::vector<datalayer::ScheduleRecord> Schedules() {
    std::vector<datalayer::ScheduleRecord> schedules;
    EXPECT_TRUE(datalayer::kDietScheduleShape.readSchedules(schedules)) << theDataManager.ErrorText;
    return schedules;
  }

  // Leaves `shown` as it was and puts the outcome in current_. Repeated runs on one variable
  // therefore all start from the same record.
  INT_PTR RunEditor(int mode, const DietScheduleRec& shown, const Script& script) {
    return RunOn(mode, shown, current_, script);
  }

  DietScheduleRec current_{};

  // Group before food, as both groups of the catalogue have a "Rice".
  static void Pick(DialogRobot& r, const char* group, const char* food) {
    r.ChooseComboText(IDC_DIETSCHED_EDIT_GROUP, group);
    r.ChooseComboText(IDC_DIETSCHED_EDIT_FOOD, food);
  }

  // Fills the item fields as typed (the day field takes digits only from the keyboard, so its
  // text is set as a paste would set it) and clicks Add. A null unit or meal leaves the choice.
  static void Add(DialogRobot& r, const char* unit, const char* amount, const char* day, const char* meal) {
    if (unit) r.ChooseComboText(IDC_DIETSCHED_EDIT_UNIT, unit);
    // Choosing a food fills the amount, so the box is emptied first. A test of a missing amount
    // passes an empty text and leaves it so.
    r.Dialog().SetDlgItemText(IDC_DIETSCHED_EDIT_AMOUNT, "");
    if (*amount) r.TypeText(IDC_DIETSCHED_EDIT_AMOUNT, amount);
    r.Dialog().SetDlgItemText(IDC_DIETSCHED_EDIT_DAY, day);
    if (meal) r.ChooseComboText(IDC_DIETSCHED_EDIT_MEAL_TYPE, meal);
    r.Click(IDC_DIETSCHED_EDIT_ADD);
  }
};

// Follows the rice from choice to table. Choosing it shows 100 g with its nutrients, choosing
// another unit restates them for one of that unit, and adding multiplies them by the amount typed.
TEST_P(DietScheduleEditorTest, AnItemStoresTheFoodScaledToTheAmountOfTheChosenUnit) {
  const DietScheduleRec week = AddSchedule("Week", 7, true);
  RunEditor(kScheduleEdit, week, [&](DialogRobot& r) {
    Pick(r, "Zz Test Foods", "Rice");
    EXPECT_EQ(Text(r, IDC_DIETSCHED_EDIT_AMOUNT), "100.00");
    EXPECT_EQ(Text(r, IDC_DIETSCHED_EDIT_CALORIES), "250.00");
    EXPECT_EQ(Text(r, IDC_DIETSCHED_EDIT_CARBOHYDRATES), "40.00");
    EXPECT_EQ(Selected(r, IDC_DIETSCHED_EDIT_UNIT), "g");
    // Another unit shows the nutrients of one such unit, to six decimals; the amount stays.
    r.ChooseComboText(IDC_DIETSCHED_EDIT_UNIT, "oz");
    const std::string perOunce = Text(r, IDC_DIETSCHED_EDIT_CALORIES);
    // The point and six decimals make seven characters, as in "70.875000". Two decimals would lose
    // too much of a value that is still to be multiplied by the amount.
    EXPECT_EQ(perOunce.size() - perOunce.find('.'), 7u) << perOunce;
    // One ounce is about 28.35 g, so 250 x 0.2835 = 70.875.
    EXPECT_NEAR(std::strtod(perOunce.c_str(), nullptr), 70.875, 0.001);
    EXPECT_EQ(Text(r, IDC_DIETSCHED_EDIT_AMOUNT), "100.00");

    Add(r, "g", "50", "1", "BreakFast");
    Add(r, "oz", "2", "1", "Lunch");
    // The row added second is at index 1. Its fourteen columns are name, day, meal, amount, unit
    // and the nine nutrients, here for 2 x 28.35 = 56.7 g.
    EXPECT_EQ(Row(r, 1, 14), (std::vector<std::string>{"Rice", "1", "Lunch", "2.00", "oz", "141.75", "5.67", "1.13", "2.83",
                                                   "22.68", "0.57", "0.28", "0.00", "2.27"}));
  });
  EXPECT_EQ(Boxes(), std::vector<std::string>{});
  const std::vector<DietScheduleItemRec> items = Items(week.ScheduleID);
  ASSERT_EQ(items.size(), 2u);
  for (const DietScheduleItemRec& item : items) {
    EXPECT_STREQ(item.FoodName, "RICE");
    EXPECT_EQ(item.FoodGroupID, catalogue_.group);
    EXPECT_EQ(item.FoodSubGroupID, catalogue_.sub);
    EXPECT_EQ(item.DayNo, 1);
    // The two items are told apart by their meal, so the check does not depend on the order they
    // are read in. 50 g is half the rice's 100 g: 125 calories and 20 of carbohydrates.
    if (item.MealType == kBreakfast) {
      EXPECT_EQ(item.Units, kGrams);
      EXPECT_FLOAT_EQ(item.Quantity, 50);
      EXPECT_NEAR(item.Calories, 125, 0.001);
      EXPECT_NEAR(item.Carbohydrates, 20, 0.001);
    } else {
      EXPECT_EQ(item.MealType, kLunch);
      EXPECT_EQ(item.Units, kOz);
      EXPECT_FLOAT_EQ(item.Quantity, 2);
      EXPECT_NEAR(item.Calories, 141.75, 0.01);
    }
  }
}

// Each case gives exactly one message, and some have two faults to fix which check comes first.
// With "x" as amount, day 0 is reported as an invalid day and day 8 as beyond the period, so the
// day is checked before the amount.
TEST_P(DietScheduleEditorTest, AddsAreRefusedInTheirOrderAndWriteNothing) {
  const DietScheduleRec week = AddSchedule("Week", 7, false);
  // The item the last case collides with. That case has another amount, 50 against 100, and is
  // still a duplicate: food, day and meal decide.
  AddItem(week, "RICE", 1, kBreakfast, 250);
  struct Case {
    const char* food;
    const char* amount;
    const char* day;
    const char* meal;
    const char* message;
  };
  const char* const kIncomplete = kind().incomplete;
  // The third letter in "5O" is not there to look like a number by chance: it is the letter O
  // after a 5, so a reader that stops at the first bad character would wrongly take it as 5. An
  // amount of 0.0000001 counts as zero.
  const Case cases[] = {
      {"Rice", "50", "1", nullptr, kIncomplete},
      {"Rice", "50", "", "Lunch", kIncomplete},
      {"Rice", "", "1", "Lunch", kIncomplete},
      {"Rice", "x", "0", "Lunch", "Invalid day Number!"},
      {"Rice", "50", "x", "Lunch", "Invalid day Number!"},
      {"Rice", "50", "1.5", "Lunch", "Invalid day Number!"},
      {"Rice", "x", "8", "Lunch", "Day number is larger than Period!"},
      {"Rice", "5O", "7", "Lunch", "Invalid Amount Value!"},
      {"Rice", "0", "7", "Lunch", "Amount cannot be zero!"},
      {"Rice", "0.0000001", "7", "Lunch", "Amount cannot be zero!"},
      // No one eats a negative amount; a day the schedule is applied to would log it.
      {"Rice", "-5", "7", "Lunch", "Invalid Amount Value!"},
      {"Rice", "100000000000000000000", "7", "Lunch", "Invalid Amount Value!"},
      // A food of no size has nothing per unit to scale by.
      {"No Size Rice", "50", "7", "Lunch", "Invalid Amount Value!"},
      {"Rice", "50", "1", "BreakFast", "Duplicated item!"},
  };
  // A new editor for each case, so that a meal chosen for one case is not still chosen in the
  // next. The first case depends on no meal being set.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    RunEditor(kScheduleEdit, week, [&](DialogRobot& r) {
      Pick(r, "Zz Test Foods", c.food);
      Add(r, nullptr, c.amount, c.day, c.meal);
    });
    EXPECT_EQ(Boxes(), std::vector<std::string>{c.message});
  }
  // Only the item stored at the start is left, so no refused add has written anything.
  ASSERT_EQ(Items(week.ScheduleID).size(), 1u);

  // The same food on another meal of that day, or on another day, is another item.
  RunEditor(kScheduleEdit, week, [&](DialogRobot& r) {
    Pick(r, "Zz Test Foods", "Rice");
    Add(r, nullptr, "50", "1", "Dinner");
    Add(r, nullptr, "1,000", "7", "BreakFast");
    EXPECT_EQ(RowCount(r), 3);
  });
  EXPECT_EQ(Boxes(), std::vector<std::string>{});
  const std::vector<DietScheduleItemRec> items = Items(week.ScheduleID);
  ASSERT_EQ(items.size(), 3u);
  for (const DietScheduleItemRec& item : items) {
    if (item.DayNo == 7) {
      EXPECT_FLOAT_EQ(item.Quantity, 1000) << "commas are ignored";
    }
  }
}

// Two items share the name "RICE" and differ in day and meal, so a removal by name would take the
// wrong one or both. A third, added in the open editor, shows that a new row can be removed like
// those read at the start.
TEST_P(DietScheduleEditorTest, RemovingAnItemRemovesTheOneOfItsRowByItsWholeKey) {
  const DietScheduleRec week = AddSchedule("Week", 7, false);
  AddItem(week, "RICE", 2, kLunch, 250);
  AddItem(week, "RICE", 1, kBreakfast, 125);
  std::string keptDay;
  RunEditor(kScheduleEdit, week, [&](DialogRobot& r) {
    Pick(r, "Zz Test Foods", "Oats");
    Add(r, nullptr, "100", "1", "Dinner");
    ASSERT_EQ(RowCount(r), 3);
    r.Click(IDC_DIETSCHED_EDIT_REMOVE);

    // The second row of two of the same name, then the row added last.
    keptDay = Row(r, 0, 14)[1];
    r.ClickListItem(IDC_DIETSCHED_EDIT_LIST, 1);
    driver_.AnswerMessageBoxes({IDYES});
    r.Click(IDC_DIETSCHED_EDIT_REMOVE);
    ASSERT_EQ(RowCount(r), 2);
    EXPECT_EQ(Row(r, 0, 14)[1], keptDay);
    EXPECT_EQ(Row(r, 1, 14)[0], "Oats");
    // "Oats" has moved up to index 1. It is declined once, which leaves no row chosen, and has to
    // be clicked again before it can go.
    r.ClickListItem(IDC_DIETSCHED_EDIT_LIST, 1);
    driver_.AnswerMessageBoxes({IDNO});
    r.Click(IDC_DIETSCHED_EDIT_REMOVE);
    r.Click(IDC_DIETSCHED_EDIT_REMOVE);
    r.ClickListItem(IDC_DIETSCHED_EDIT_LIST, 1);
    driver_.AnswerMessageBoxes({IDYES});
    r.Click(IDC_DIETSCHED_EDIT_REMOVE);
    EXPECT_EQ(RowCount(r), 1);
  });
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"Select the item you want to delete",
                                               "Are you sure to delete this diet schedule item?",
                                               "Are you sure to delete this diet schedule item?",
                                               "Select the item you want to delete",
                                               "Are you sure to delete this diet schedule item?"}));
  const std::vector<DietScheduleItemRec> items = Items(week.ScheduleID);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_STREQ(items[0].FoodName, "RICE");
  EXPECT_EQ(std::to_string(items[0].DayNo), keptDay);
  // Day 2 was stored with lunch and day 1 with breakfast, so the meal shows that the remaining
  // item is whole and not a mix of the two.
  EXPECT_EQ(items[0].MealType, keptDay == "2" ? kLunch : kBreakfast);
}

// Paste and search both hand over only the identity of a food; the numbers come from the
// catalogue. The test goes through a clipboard without a food, one with a food, a subgroup without
// foods, and a search, all in one open editor.
TEST_P(DietScheduleEditorTest, PasteAndSearchLandOnTheCataloguesFood) {
  const DietScheduleRec week = AddSchedule("Week", 7, false);
  WORD emptySub = 0;
  // A group with a subgroup and no food in it, for the paste that has nowhere to land.
  const WORD emptyGroup = SeedFoodGroup("ZZ EMPTY FOODS", {"NOTHING"}, emptySub);
  FoodClipboard.Copied = 1;
  EXPECT_EQ(RunEditor(kScheduleEdit, week,
                      [&](DialogRobot& r) {
                        // The clipboard is marked as filled, which makes Paste usable, but holds
                        // no named food yet.
                        r.Click(IDC_DIETSCHED_EDIT_PASTE);
                        EXPECT_EQ(Boxes(), std::vector<std::string>{"No item in the clipboard!"});

                        FoodClipboard.Food.FoodGroupID = catalogue_.otherGroup;
                        FoodClipboard.Food.FoodSubGroupID = catalogue_.otherSub;
                        std::strcpy(FoodClipboard.Food.FoodName, "RICE");
                        // Not the catalogue's size of 50 g. The check on the calories below shows
                        // that the clipboard's own figure is not used.
                        FoodClipboard.Food.Size = 1;
                        r.Click(IDC_DIETSCHED_EDIT_PASTE);
                        EXPECT_EQ(Selected(r, IDC_DIETSCHED_EDIT_GROUP), "Zz Other Foods");
                        EXPECT_EQ(Selected(r, IDC_DIETSCHED_EDIT_FOOD), "Rice");
                        // The catalogue's food of 50 g, restated per 100 g.
                        EXPECT_EQ(Text(r, IDC_DIETSCHED_EDIT_CALORIES), "500.00");
                        Add(r, nullptr, "10", "3", "Snack");

                        // A subgroup left without foods has nothing to land on.
                        FoodClipboard.Food.FoodGroupID = emptyGroup;
                        FoodClipboard.Food.FoodSubGroupID = emptySub;
                        r.Click(IDC_DIETSCHED_EDIT_PASTE);
                        EXPECT_EQ(Boxes(), std::vector<std::string>{"Open Food Database Failure!"});

                        // The dialog is queued before the click, as Search runs it modally inside
                        // the click. It stands in for a search by leaving its result in
                        // SearchResultFood and ending with IDOK, so only what the editor does with
                        // the result is tested.
                        driver_.QueueDialog([&](DialogRobot& s) {
                          SearchResultFood = FoodRec{};
                          SearchResultFood.FoodGroupID = catalogue_.group;
                          SearchResultFood.FoodSubGroupID = catalogue_.sub;
                          std::strcpy(SearchResultFood.FoodName, "OATS");
                          static_cast<CDialog&>(s.Dialog()).EndDialog(IDOK);
                        });
                        r.Click(IDC_DIETSCHED_EDIT_SEARCH);
                        EXPECT_EQ(Selected(r, IDC_DIETSCHED_EDIT_GROUP), "Zz Test Foods");
                        EXPECT_EQ(Selected(r, IDC_DIETSCHED_EDIT_FOOD), "Oats");
                        r.Click(IDOK);
                      }),
            IDOK);
  EXPECT_EQ(Boxes(), std::vector<std::string>{});
  // OK in edit mode closes the editor and does not create a second schedule.
  EXPECT_EQ(Schedules().size(), 1u);
  const std::vector<DietScheduleItemRec> items = Items(week.ScheduleID);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].FoodGroupID, catalogue_.otherGroup);
  // The meal added as "Snack". The calories are those of 10 g at 500 per 100 g, which is 50.
  EXPECT_EQ(items[0].MealType, 4);
  EXPECT_NEAR(items[0].Calories, 50, 0.001);
}

// Only the diet row: the tests of this class use diet controls and records throughout.
INSTANTIATE_TEST_SUITE_P(DietKind, DietScheduleEditorTest, ::testing::Values(kKinds[0]),
                         [](const ::testing::TestParamInfo<Kind>& info) { return std::string(info.param.name); });

// The exercise item's own cases: the whole minutes and the calories it stores and shows per
// pound, the refusals that write nothing, removing the chosen row's own item by its whole key
// (group included), and search and paste of the catalogue's exercise.
class ExerciseScheduleEditorTest : public ScheduleEditorTest {
 protected:
  // Takes the weekly flag before the period, the other way round from the diet class's helper.
  // Both are integers here, so swapped arguments would compile.
  static ExerciseScheduleRec AddSchedule(const char* name, BYTE weekly, WORD period) {
    ExerciseScheduleRec schedule{};
    std::strcpy(schedule.ScheduleName, name);
    schedule.WeeklySchedule = weekly;
    schedule.Frequency = period;
    EXPECT_TRUE(theDataManager.UserDatabase.InsertExerciseSchedule(&schedule)) << theDataManager.ErrorText;
    return schedule;
  }

  // Writes an item past the editor with the minutes and calories as given; the calories are per
  // kilogram and are not worked out from the exercise. The group is a parameter because it is part
  // of what sets one item apart from another.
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

  static std::vector<ExerciseScheduleItemRec> Items(WORD schedule) {
    std::vector<ExerciseScheduleItemRec> items;
    EXPECT_TRUE(datalayer::ReadExerciseScheduleItems(schedule, items)) << theDataManager.ErrorText;
    return items;
  }

  INT_PTR RunEditor(int mode, const ExerciseScheduleRec& shown, const Script& script) {
    return RunOn(mode, shown, current_, script);
  }

  ExerciseScheduleRec current_{};

  // A null exercise leaves the box as the subgroup set it, which the case of the empty subgroup
  // needs: there is nothing in it to choose.
  static void Pick(DialogRobot& r, const char* group, const char* sub, const char* exercise) {
    r.ChooseComboText(IDC_EXSCHED_EDIT_GROUP, group);
    r.ChooseComboText(IDC_EXSCHED_EDIT_SUBGROUP, sub);
    if (exercise) r.ChooseComboText(IDC_EXSCHED_EDIT_EXERCISE, exercise);
  }

  // Both texts are set directly and not typed, so that "Mon" or "4x" can get into the fields at
  // all.
  static void Add(DialogRobot& r, const char* day, const char* minutes) {
    r.Dialog().SetDlgItemText(IDC_EXSCHED_EDIT_DAY, day);
    r.Dialog().SetDlgItemText(IDC_EXSCHED_EDIT_TIME, minutes);
    r.Click(IDC_EXSCHED_EDIT_ADD);
  }
};

// Calories are stored per kilogram and converted only for the list. Jogging burns 4 in 30 minutes,
// so 45 minutes store 4 x 45 / 30 = 6.00, and a user who weighs in pounds sees 6 / 2.2046 = 2.72.
TEST_P(ExerciseScheduleEditorTest, AnItemBurnsTheRateOfItsWholeMinutesShownPerPoundToAPoundUser) {
  const ExerciseScheduleRec schedule = AddSchedule("Ten days", 0, 10);
  // 0 stands for pounds. It is set before the editor opens, as the heading checked first already
  // names the unit.
  theDataManager.CurrentUser.Units = 0;
  RunEditor(kScheduleEdit, schedule, [&](DialogRobot& r) {
    EXPECT_EQ(Headings(r), (std::vector<std::string>{"Name", "DayNo", "Time Spent(min)", "CaloriesBurnt(Cal/Lb)"}));
    Pick(r, "Zz Test Exercises", "Running", "Jogging");
    EXPECT_EQ(Text(r, IDC_EXSCHED_EDIT_CALORIES), "4.00") << "per kilogram as stored";
    EXPECT_EQ(Text(r, IDC_EXSCHED_EDIT_TIME_UNIT), "30");
    Add(r, "1", "45");
    EXPECT_EQ(Row(r, 0, 4), (std::vector<std::string>{"Jogging", "1", "45.0", "2.72"}));
    Pick(r, "Zz Test Exercises", "Running", "Rowing");
    // The minutes are cut to 45 before the calories are worked out. At 0.1 a minute that stores
    // 4.5, shown per pound as 2.04; with 45.9 it would be 4.59 and 2.08.
    Add(r, "10", "45.9");
    EXPECT_EQ(Row(r, 1, 4), (std::vector<std::string>{"Rowing", "10", "45.0", "2.04"}));
  });
  EXPECT_EQ(Boxes(), std::vector<std::string>{});
  const std::vector<ExerciseScheduleItemRec> items = Items(schedule.ScheduleID);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_STREQ(items[0].ExerciseName, "JOGGING");
  EXPECT_EQ(items[0].ExerciseGroupID, catalogue_.group);
  EXPECT_EQ(items[0].ExerciseSubGroupID, catalogue_.sub);
  EXPECT_EQ(items[0].DayNo, 1);
  EXPECT_FLOAT_EQ(items[0].TimeSpent, 45);
  EXPECT_FLOAT_EQ(items[0].CaloriesBurnt, 6.0f);
  EXPECT_EQ(items[1].DayNo, 10);
  EXPECT_FLOAT_EQ(items[1].TimeSpent, 45) << "the fraction of a minute is dropped";
  EXPECT_FLOAT_EQ(items[1].CaloriesBurnt, 4.5f) << "and burns nothing";
}

// The editor stores for each item what the data layer's item rule gives for the whole minutes it
// keeps, whichever unit the user weighs in.
TEST_P(ExerciseScheduleEditorTest, AnItemStoresTheItemRulesCaloriesForItsWholeMinutes) {
  const ExerciseScheduleRec schedule = AddSchedule("Table", 0, 10);
  // The cases' exercises go into the catalogue before the editor opens, so that each can be chosen
  // there by its shown name.
  for (const ExerciseCalorieCase& c : kExerciseCalorieCases) {
    SeedExercise(catalogue_.group, catalogue_.sub, c.name, c.timeUnit, c.calories);
  }
  RunEditor(kScheduleEdit, schedule, [&](DialogRobot& r) {
    for (const ExerciseCalorieCase& c : kExerciseCalorieCases) {
      // The unit changes from case to case while the editor is open. It may affect what is shown,
      // never what is stored, and so the comparison below takes no account of it.
      theDataManager.CurrentUser.Units = c.pounds ? 0 : 1;
      Pick(r, "Zz Test Exercises", "Running", c.shown);
      Add(r, "1", c.minutes);
    }
  });
  EXPECT_EQ(Boxes(), std::vector<std::string>{});
  const std::vector<ExerciseScheduleItemRec> items = Items(schedule.ScheduleID);
  ASSERT_EQ(items.size(), std::size(kExerciseCalorieCases));
  for (const ExerciseCalorieCase& c : kExerciseCalorieCases) {
    // Looked up by name, since the table need not return the items in the order of the cases. All
    // were added on day 1, so the name is what tells them apart.
    const auto stored = std::find_if(items.begin(), items.end(), [&](const ExerciseScheduleItemRec& item) {
      return std::strcmp(item.ExerciseName, c.name) == 0;
    });
    ASSERT_NE(stored, items.end()) << c.name;
    // The fraction is dropped here as the editor drops it; otherwise the rule would be asked about
    // another length of time than the one stored.
    const double minutes = std::trunc(std::strtod(c.minutes, nullptr));
    float perKg = 0;
    ASSERT_TRUE(ExerciseSetItemCalories(CaseExercise(c), minutes, perKg));
    // The schedule keeps calories to two decimals.
    EXPECT_NEAR(stored->CaloriesBurnt, perKg, 0.005) << c.name;
    EXPECT_FLOAT_EQ(stored->TimeSpent, static_cast<float>(minutes)) << c.name;
  }
}

// Each case opens a new editor, gets one message and must leave the single stored item alone, both
// in the list and in the table. Minutes that are not a number count as incomplete, while a day
// that is not a number has a message of its own.
TEST_P(ExerciseScheduleEditorTest, AddsAreRefusedWithTheirMessageAndWriteNothing) {
  const ExerciseScheduleRec schedule = AddSchedule("Week", 0, 7);
  // The last case adds the same exercise on day 2 again. Its 20 minutes against the stored 10 make
  // no difference, since the time is not part of the key.
  AddItem(schedule.ScheduleID, catalogue_.group, catalogue_.sub, "ROWING", 2, 10, 1);
  struct Case {
    const char* sub;
    const char* exercise;
    const char* day;
    const char* minutes;
    const char* message;
  };
  const char* const kIncomplete = kind().incomplete;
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
    RunEditor(kScheduleEdit, schedule, [&](DialogRobot& r) {
      Pick(r, "Zz Test Exercises", c.sub, c.exercise);
      Add(r, c.day, c.minutes);
      // One row is the item stored at the start. A row added in spite of the refusal would make it
      // two.
      EXPECT_EQ(static_cast<CListCtrl*>(r.Item(IDC_EXSCHED_EDIT_LIST))->GetItemCount(), 1);
    });
    EXPECT_EQ(Boxes(), std::vector<std::string>{c.message});
  }
  // The stored period counts, not one typed and not stored.
  RunEditor(kScheduleEdit, schedule, [&](DialogRobot& r) {
    r.Dialog().SetDlgItemText(IDC_EXSCHED_EDIT_PERIOD, "14");
    Pick(r, "Zz Test Exercises", "Running", "Jogging");
    Add(r, "8", "20");
  });
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Day number is larger than Period!"});
  ASSERT_EQ(Items(schedule.ScheduleID).size(), 1u);

  // The same exercise on another day is another item.
  RunEditor(kScheduleEdit, schedule, [&](DialogRobot& r) {
    Pick(r, "Zz Test Exercises", "Running", "Rowing");
    Add(r, "7", "20");
  });
  EXPECT_EQ(Boxes(), std::vector<std::string>{});
  const std::vector<ExerciseScheduleItemRec> items = Items(schedule.ScheduleID);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[1].DayNo, 7);
}

// Removal has to follow the row that was clicked. The items are chosen so that a removal by name,
// by name and day, or by position in the table would each delete a wrong one in some step.
TEST_P(ExerciseScheduleEditorTest, RemovingDeletesTheChosenRowsOwnItemByItsWholeKey) {
  const ExerciseScheduleRec schedule = AddSchedule("Week", 1, 7);
  // The same name on two days and from two groups on one day: only the whole key tells them apart.
  AddItem(schedule.ScheduleID, catalogue_.group, catalogue_.sub, "JOGGING", 1, 30, 4);
  AddItem(schedule.ScheduleID, catalogue_.group, catalogue_.sub, "JOGGING", 2, 30, 4);
  AddItem(schedule.ScheduleID, catalogue_.otherGroup, catalogue_.otherSub, "JOGGING", 2, 60, 9);
  AddItem(schedule.ScheduleID, catalogue_.group, catalogue_.sub, "ROWING", 1, 60, 6);
  RunEditor(kScheduleEdit, schedule, [&](DialogRobot& r) {
    r.Click(IDC_EXSCHED_EDIT_REMOVE);
    // Row 2 is the jogging of the other group; row 1 has the same name and the same day and must
    // stay.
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
    // "Rowing" has moved up into the place of the removed row. It is not chosen by that, as the
    // next click on Remove asks for a selection.
    EXPECT_EQ(Row(r, 2, 4), (std::vector<std::string>{"Rowing", "1", "60.0", "6.00"}));
    r.Click(IDC_EXSCHED_EDIT_REMOVE);
  });
  const std::string ask = "Are you sure to delete this exercise schedule item?";
  const std::string select = "Select the item you want to delete";
  // Taken before Boxes() is called, because that call clears the records and gives only the texts,
  // while the caption and the icon are checked as well.
  const std::vector<mfc::test::MessageBoxRecord> boxes = driver_.MessageBoxes();
  ASSERT_EQ(boxes.size(), 5u);
  EXPECT_EQ(boxes[1].caption, "Trimvantage Version 4.1");
  EXPECT_EQ(boxes[1].icon, static_cast<UINT>(MB_ICONQUESTION));
  EXPECT_EQ(Boxes(), (std::vector<std::string>{select, ask, select, ask, select}));
  const std::vector<ExerciseScheduleItemRec> items = Items(schedule.ScheduleID);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].DayNo, 1);
  EXPECT_EQ(items[1].DayNo, 2);
  EXPECT_EQ(items[1].ExerciseGroupID, catalogue_.group);
  EXPECT_STREQ(items[2].ExerciseName, "ROWING");

  // Items gone behind the editor's back are not found.
  RunEditor(kScheduleEdit, schedule, [&](DialogRobot& r) {
    // Deletes the stored items while the editor still lists them; the removal that follows is
    // confirmed and then reports that there is no such record.
    for (const ExerciseScheduleItemRec& item : items) {
      EXPECT_TRUE(theDataManager.UserDatabase.DeleteExerciseScheduleItem(&item)) << theDataManager.ErrorText;
    }
    r.ClickListItem(IDC_EXSCHED_EDIT_LIST, 0);
    driver_.AnswerMessageBoxes({IDYES});
    r.Click(IDC_EXSCHED_EDIT_REMOVE);
  });
  EXPECT_EQ(Boxes(), (std::vector<std::string>{ask, "Record Not Found!"}));

  // A new item's row comes last while the table keeps it among the others.
  AddItem(schedule.ScheduleID, catalogue_.group, catalogue_.sub, "JOGGING", 1, 30, 4);
  AddItem(schedule.ScheduleID, catalogue_.group, catalogue_.sub, "ROWING", 1, 60, 6);
  RunEditor(kScheduleEdit, schedule, [&](DialogRobot& r) {
    Pick(r, "Zz Test Exercises", "Running", "Jogging");
    Add(r, "3", "15");
    // 15 of the 30 minutes that jogging is rated for give half of its 4 calories.
    EXPECT_EQ(Row(r, 2, 4), (std::vector<std::string>{"Jogging", "3", "15.0", "2.00"}));
    r.ClickListItem(IDC_EXSCHED_EDIT_LIST, 2);
    driver_.AnswerMessageBoxes({IDYES});
    r.Click(IDC_EXSCHED_EDIT_REMOVE);
  });
  EXPECT_EQ(Boxes(), std::vector<std::string>{ask});
  const std::vector<ExerciseScheduleItemRec> left = Items(schedule.ScheduleID);
  ASSERT_EQ(left.size(), 2u);
  // The table keeps jogging on day 3 before the rowing, while the list shows it last. A removal by
  // position would have deleted the rowing; that both remaining items are of day 1 shows it did
  // not.
  for (const ExerciseScheduleItemRec& item : left) EXPECT_EQ(item.DayNo, 1) << item.ExerciseName;
}

// Here the real search dialog is driven, from keyword to chosen result, and then a paste is made
// in the same editor. Both must select the exercise in its own group and show the catalogue's
// numbers.
TEST_P(ExerciseScheduleEditorTest, SearchAndPasteTakeTheCataloguesExercise) {
  const ExerciseScheduleRec schedule = AddSchedule("Week", 1, 7);
  // A name found nowhere else in the test, placed in the other group, so that the editor has to
  // change group to show it. The search below types it in small letters.
  SeedExercise(catalogue_.otherGroup, catalogue_.otherSub, "QUOKKA HOPS", 20, 2.5f);
  ExerciseClipboard.Copied = 1;
  RunEditor(kScheduleEdit, schedule, [&](DialogRobot& r) {
    driver_.QueueDialog([&](DialogRobot& search) {
      // The cast to a reference throws if another dialog opened, and Kind() shows that it was
      // opened to search exercises and not foods.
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

    r.Click(IDC_EXSCHED_EDIT_PASTE);
    // The flag says the clipboard is filled, but no exercise has been put there. Boxes() also
    // clears this message, so the check after the run sees only later ones.
    EXPECT_EQ(Boxes(), std::vector<std::string>{"No item in the clipboard!"});
    ExerciseClipboard.Exercise = ExerciseRec{};
    ExerciseClipboard.Exercise.ExerciseGroupID = catalogue_.otherGroup;
    ExerciseClipboard.Exercise.ExerciseSubGroupID = catalogue_.otherSub;
    std::strcpy(ExerciseClipboard.Exercise.ExerciseName, "JOGGING");
    // A time unit and calories that differ from the catalogue's. The box showing 60 after the
    // paste proves that the exercise was read anew by its key.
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
  EXPECT_EQ(items[0].ExerciseGroupID, catalogue_.otherGroup);
  // 20 minutes of an exercise that burns 9 in 60 give 3. The clipboard's 1 per minute would have
  // given 20.
  EXPECT_FLOAT_EQ(items[0].CaloriesBurnt, 3);

  // The exercise itself is still in the clipboard's record; the flag alone decides whether Paste
  // is usable when the editor opens.
  ExerciseClipboard.Copied = 0;
  RunEditor(kScheduleEdit, schedule, [&](DialogRobot& r) { EXPECT_FALSE(Enabled(r, IDC_EXSCHED_EDIT_PASTE)); });
}

// Only the exercise row, as the tests of this class use exercise controls and records throughout.
INSTANTIATE_TEST_SUITE_P(ExerciseKind, ExerciseScheduleEditorTest, ::testing::Values(kKinds[1]),
                         [](const ::testing::TestParamInfo<Kind>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tv::test

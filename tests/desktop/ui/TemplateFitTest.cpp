// Every text of every dialog template of the program fits the control the template gives it, in
// the font the dialogs are drawn in.
#include <gtest/gtest.h>

#include "desktop/ui/CurrentWeight.h"
#include "desktop/ui/DailySummary.h"
#include "desktop/ui/DailyTrackingPage.h"
#include "desktop/ui/DailyValues.h"
#include "desktop/ui/DietScheduleEdit.h"
#include "desktop/ui/DietSchedulePage.h"
#include "desktop/ui/DietTracking.h"
#include "desktop/ui/ExerciseEdit.h"
#include "desktop/ui/ExercisePage.h"
#include "desktop/ui/ExerciseScheduleEdit.h"
#include "desktop/ui/ExerciseSchedulePage.h"
#include "desktop/ui/ExerciseSetEdit.h"
#include "desktop/ui/ExerciseSetsPage.h"
#include "desktop/ui/ExerciseTracking.h"
#include "desktop/ui/FoodEdit.h"
#include "desktop/ui/FoodNameDialogs.h"
#include "desktop/ui/FoodPage.h"
#include "desktop/ui/MealItemEdit.h"
#include "desktop/ui/MealsPage.h"
#include "desktop/ui/PlanEdit.h"
#include "desktop/ui/ProcessTips.h"
#include "desktop/ui/Search.h"
#include "desktop/ui/SetPrinter.h"
#include "desktop/ui/Templates.h"
#include "desktop/ui/Tools.h"
#include "desktop/ui/UserEdit.h"
#include "desktop/ui/UserPage.h"
#include "tests/desktop/ui/ShellFixture.h"

namespace tv::test {
namespace {

using mfc::test::DialogRobot;
using mfc::test::Driver;

// Opens each template as a plain CDialog, so what is measured is the template's own text, with no
// editor or page class filling the controls. Only the listed templates are checked: a new one must
// be added to the array to be covered.
TEST_F(ShellTest, EveryTemplatesTextsFitTheirControls) {
  // Templates are looked up by id, so they are registered before the first lookup.
  RegisterShellTemplates();
  const UINT templates[] = {IDD_MAIN,           IDD_WELCOME,         IDD_DAILY_TRACKING, IDD_USERS_AND_PLANS,
                            IDD_FOOD_DATABASE,  IDD_MEALS,           IDD_DIET_SCHEDULE,  IDD_EXERCISE_DATABASE,
                            IDD_EXERCISE_SETS,  IDD_EXERCISE_SCHEDULE, IDD_CHART,        IDD_ABOUTBOX,
                            IDD_PROCESS_TIPS,   IDD_USER_EDIT,       IDD_PLAN_EDIT,      IDD_CURRENT_WEIGHT,
                            IDD_DIET_TRACKING,  IDD_EDIT_DAILY_DIET, IDD_EXERCISE_TRACKING, IDD_EDIT_DAILY_EXERCISE,
                            IDD_DAILY_SUMMARY,  IDD_DAILY_JOURNAL,   IDD_DAILY_VALUES,   IDD_TOOLS,
                            IDD_SEARCH,         IDD_INSERT_FOOD_GROUP, IDD_EDIT_FOOD_GROUP, IDD_EDIT_FOOD_SUBGROUP,
                            IDD_INSERT_FOOD,    IDD_EDIT_FOOD,       IDD_MEAL_ITEM_EDIT, IDD_EXERCISE_NAME,
                            IDD_INSERT_EXERCISE, IDD_EDIT_EXERCISE,  IDD_EXERCISE_SET_EDIT,
                            IDD_DIET_SCHEDULE_EDIT, IDD_EXERCISE_SCHEDULE_EDIT, IDD_SET_PRINTER};
  for (UINT id : templates) {
    // Adds the template's id to any failure in this round; the clipped texts alone would not tell
    // which dialog they belong to.
    SCOPED_TRACE(id);
    // A missing template ends the whole test here, before a dialog is made from it.
    ASSERT_NE(FindDialogTemplate(id), nullptr);
    CDialog dialog(id);
    // Kept outside the script because the controls can be measured only while the dialog runs, and
    // the result is compared after it has ended.
    std::vector<std::string> clipped;
    driver_.RunModal(dialog, [&](DialogRobot& r) {
      clipped = Driver::ClippedTexts(r.Dialog());
      // Ends the dialog by code, which works whatever buttons the template has.
      dialog.EndDialog(IDCANCEL);
    });
    // Compared with an empty list, not tested with empty(), so that a failure prints the texts
    // that are cut off.
    EXPECT_EQ(clipped, std::vector<std::string>{});
  }
  EXPECT_TRUE(driver_.Errors().empty());
}

// Names are stored with up to 29 characters, a person's as typed, a catalogue's shown with a capital
// to each word. Every box that lists such names shows the longest whole, inside its dialog.
TEST_F(ShellTest, EveryBoxOfNamesShowsTheLongestStoredNameWhole) {
  RegisterShellTemplates();
  // Each of these names has exactly 29 characters, the longest a column stores: here 10 + 1 + 10 +
  // 1 + 7. A replacement must keep that length, or the test no longer measures the longest case.
  const std::string user = "Wilhelmina Montgomery-Wexford";
  const std::string plan = "Weight Watch Summer Marathons";
  const std::string group = "Lawn Work Mowing Power Mowers";
  const std::string subgroup = "Swimming Backstroke Whole Way";
  const std::string food = "Chicken Noodle Soup Condensed";
  const std::string exercise = "Walking Uphill With Backpacks";
  const std::string list = "Mom's Weekday Morning Workout";
  // Hides the fixture's Box, a message box's caption and text, inside this test.
  struct Box {
    int id;
    // A reference, so it must be bound to one of the strings above, which live until the test
    // ends. A literal would make a temporary that is gone before the loop reads it.
    const std::string& name;
  };
  struct Case {
    UINT dialog;
    std::vector<Box> boxes;
  };
  // Pairs each dialog with its boxes that list names and the kind of name each one shows. An id
  // that the template lacks fails at the null check below.
  const Case cases[] = {
      {IDD_USERS_AND_PLANS, {{IDC_PAGE_USERS, user}, {IDC_PAGE_PLANS, plan}}},
      {IDD_DAILY_TRACKING, {{IDC_DAY_USERS, user}, {IDC_DAY_PLANS, plan}}},
      {IDD_CURRENT_WEIGHT, {{IDC_WEIGHT_USERS, user}, {IDC_WEIGHT_PLANS, plan}}},
      {IDD_DIET_TRACKING,
       {{IDC_DIET_GROUP, group}, {IDC_DIET_SUBGROUP, subgroup}, {IDC_DIET_FOOD, food}, {IDC_DIET_MEALS, list}}},
      {IDD_EXERCISE_TRACKING,
       {{IDC_EXTRACK_GROUP, group}, {IDC_EXTRACK_SUBGROUP, subgroup}, {IDC_EXTRACK_ITEM, exercise},
        {IDC_EXTRACK_SET, list}}},
      {IDD_FOOD_DATABASE, {{IDC_FOODDB_GROUP, group}, {IDC_FOODDB_SUBGROUP, subgroup}, {IDC_FOODDB_FOOD, food}}},
      {IDD_EXERCISE_DATABASE,
       {{IDC_EXERDB_GROUP, group}, {IDC_EXERDB_SUBGROUP, subgroup}, {IDC_EXERDB_EXERCISE, exercise}}},
      {IDD_INSERT_FOOD, {{IDC_FOODEDIT_GROUP, group}, {IDC_FOODEDIT_SUBGROUP, subgroup}}},
      {IDD_EDIT_FOOD, {{IDC_FOODEDIT_GROUP, group}, {IDC_FOODEDIT_SUBGROUP, subgroup}, {IDC_FOODEDIT_FOOD, food}}},
      {IDD_MEAL_ITEM_EDIT, {{IDC_MEAL_EDIT_GROUP, group}, {IDC_MEAL_EDIT_SUBGROUP, subgroup}, {IDC_MEAL_EDIT_FOOD, food}}},
      {IDD_EXERCISE_SET_EDIT,
       {{IDC_EXSET_EDIT_GROUP, group}, {IDC_EXSET_EDIT_SUBGROUP, subgroup}, {IDC_EXSET_EDIT_EXERCISE, exercise}}},
      {IDD_DIET_SCHEDULE_EDIT,
       {{IDC_DIETSCHED_EDIT_GROUP, group}, {IDC_DIETSCHED_EDIT_SUBGROUP, subgroup}, {IDC_DIETSCHED_EDIT_FOOD, food}}},
      {IDD_EXERCISE_SCHEDULE_EDIT,
       {{IDC_EXSCHED_EDIT_GROUP, group}, {IDC_EXSCHED_EDIT_SUBGROUP, subgroup}, {IDC_EXSCHED_EDIT_EXERCISE, exercise}}},
      {IDD_SEARCH, {{IDC_SEARCH_GROUP, group}, {IDC_SEARCH_SUBGROUP, subgroup}}},
      {IDD_MEALS, {{IDC_MEALS_NAME, list}}},
      {IDD_EXERCISE_SETS, {{IDC_EXSETS_NAME, list}}},
      {IDD_DIET_SCHEDULE, {{IDC_DIETSCHED_NAME, list}}},
      {IDD_EXERCISE_SCHEDULE, {{IDC_EXSCHED_NAME, list}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dialog);
    ASSERT_NE(FindDialogTemplate(c.dialog), nullptr);
    CDialog dialog(c.dialog);
    std::vector<std::string> clipped;
    std::vector<int> outside;
    driver_.RunModal(dialog, [&](DialogRobot& r) {
      // Both rectangles come from GetWindowRect and so share screen coordinates, which lets the
      // right edges be compared directly.
      RECT room{};
      dialog.GetWindowRect(&room);
      for (const Box& box : c.boxes) {
        auto* combo = static_cast<CComboBox*>(r.Item(box.id));
        ASSERT_NE(combo, nullptr) << box.id;
        // AddString answers the index at which the entry landed, which in a sorted box need not be
        // the last, so the new name is the one selected.
        combo->SetCurSel(combo->AddString(box.name.c_str()));
        RECT at{};
        combo->GetWindowRect(&at);
        // A box may end exactly at the dialog's edge: with room.right at 500, a right edge of 500
        // passes and 501 is reported.
        if (at.right > room.right) outside.push_back(box.id);
      }
      // Measured once all boxes show their long names, and before EndDialog.
      clipped = Driver::ClippedTexts(r.Dialog());
      dialog.EndDialog(IDCANCEL);
    });
    EXPECT_EQ(clipped, std::vector<std::string>{});
    // Lists the control ids of the boxes that reach past the dialog, so one run reports all of
    // them for this template.
    EXPECT_EQ(outside, std::vector<int>{});
  }
  EXPECT_TRUE(driver_.Errors().empty());
}

}  // namespace
}  // namespace tv::test

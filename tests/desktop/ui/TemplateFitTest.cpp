// Every text of every dialog template of the program fits the control the template gives it, in
// the font the dialogs are drawn in.
#include <gtest/gtest.h>

#include "desktop/ui/CurrentWeight.h"
#include "desktop/ui/DailySummary.h"
#include "desktop/ui/DailyValues.h"
#include "desktop/ui/DietScheduleEdit.h"
#include "desktop/ui/DietTracking.h"
#include "desktop/ui/ExerciseEdit.h"
#include "desktop/ui/ExerciseScheduleEdit.h"
#include "desktop/ui/ExerciseSetEdit.h"
#include "desktop/ui/ExerciseTracking.h"
#include "desktop/ui/FoodEdit.h"
#include "desktop/ui/FoodNameDialogs.h"
#include "desktop/ui/MealItemEdit.h"
#include "desktop/ui/PlanEdit.h"
#include "desktop/ui/ProcessTips.h"
#include "desktop/ui/Search.h"
#include "desktop/ui/SetPrinter.h"
#include "desktop/ui/Templates.h"
#include "desktop/ui/Tools.h"
#include "desktop/ui/UserEdit.h"
#include "tests/desktop/ui/ShellFixture.h"

namespace tv::test {
namespace {

using mfc::test::DialogRobot;
using mfc::test::Driver;

TEST_F(ShellTest, EveryTemplatesTextsFitTheirControls) {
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
    SCOPED_TRACE(id);
    ASSERT_NE(FindDialogTemplate(id), nullptr);
    CDialog dialog(id);
    std::vector<std::string> clipped;
    driver_.RunModal(dialog, [&](DialogRobot& r) {
      clipped = Driver::ClippedTexts(r.Dialog());
      dialog.EndDialog(IDCANCEL);
    });
    EXPECT_EQ(clipped, std::vector<std::string>{});
  }
  EXPECT_TRUE(driver_.Errors().empty());
}

}  // namespace
}  // namespace tv::test

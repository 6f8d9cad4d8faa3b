// The users and plans as the program meets them: the first start without a user runs the user
// editor and then the plan editor and goes on to the main window with both ids recorded.
#include <gtest/gtest.h>

#include <filesystem>

#include "desktop/ui/MainDlg.h"
#include "desktop/ui/PlanEdit.h"
#include "desktop/ui/Templates.h"
#include "desktop/ui/UserEdit.h"
#include "tests/desktop/ui/ShellFixture.h"

namespace tv::test {
namespace {

using mfc::test::DialogRobot;

SYSTEMTIME Day(int y, int m, int d) {
  SYSTEMTIME t{};
  t.wYear = static_cast<WORD>(y);
  t.wMonth = static_cast<WORD>(m);
  t.wDay = static_cast<WORD>(d);
  return t;
}

TEST_F(ShellTest, FirstStartRunsTheUserEditorThenThePlanEditorAndRecordsBothIds) {
  CreateProductKey();
  SetDword("ModifyDate", 20260514);  // no backup due, so closing asks nothing
  std::string userCaption;
  std::string planCaption;
  driver_.QueueDialog([&](DialogRobot& r) {
    r.Dialog().GetWindowText(userCaption);
    r.TypeText(IDC_USER_NAME, "Ann");
    r.TypeText(IDC_USER_AGE, "40");
    r.ChooseComboItem(IDC_USER_UNITS, 1);
    r.TypeText(IDC_USER_HEIGHT, "170");
    r.Click(IDOK);
  });
  driver_.QueueDialog([&](DialogRobot& r) {
    r.Dialog().GetWindowText(planCaption);
    r.TypeText(IDC_PLAN_NAME, "Spring");
    r.TypeText(IDC_PLAN_START_WEIGHT, "80");
    r.TypeText(IDC_PLAN_TARGET_WEIGHT, "70");
    r.PickDate(IDC_PLAN_END_DATE, Day(2026, 8, 1));
    r.Click(IDOK);
  });
  bool mainWindowShown = false;
  const std::optional<int> code = RunProgram([&](DialogRobot& r) {
    mainWindowShown = true;
    r.ChooseMenuItem(ID_FILE_QUIT);
  });
  EXPECT_FALSE(code.has_value());
  EXPECT_TRUE(driver_.Errors().empty()) << driver_.Errors().front();
  EXPECT_EQ(userCaption, "Insert & Edit User Information");
  EXPECT_EQ(planCaption, "Insert & Edit Program");
  EXPECT_TRUE(mainWindowShown);
  EXPECT_EQ(GetDword("CurrentUserID", 0), 1u);
  EXPECT_EQ(GetDword("CurrentProgramID", 0), 1u);
  EXPECT_EQ(GetText("LastWeight"), "80.00");
  EXPECT_TRUE(std::filesystem::exists(DataFile("DailyDB1.wde")));
}

}  // namespace
}  // namespace tv::test

// Pictures of the main window, the users and plans page and both editors, written next to the test
// program in the build folder for a person to look at, with the widest values a person has in the
// fields; no text in them is cut off, and no control of a page reaches past the page.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "desktop/data/DataManager.h"
#include "desktop/ui/PageFrame.h"
#include "desktop/ui/PlanEdit.h"
#include "desktop/ui/Templates.h"
#include "desktop/ui/UserEdit.h"
#include "desktop/ui/UserPage.h"
#include "tests/desktop/ui/ShellFixture.h"

namespace tv::test {
namespace {

using mfc::test::DialogRobot;
using mfc::test::Driver;

class PicturesTest : public ShellTest {
 protected:
  void SetUp() override {
    CreateProductKey();
    SetDword("ModifyDate", 20260514);  // no backup due
    ASSERT_EQ(theDataManager.OpenDatabases(), NOX_OK) << theDataManager.ErrorText;
    // Nearly the oldest, tallest and heaviest person the editors accept, in feet and pounds.
    UserProfileRec user{};
    std::strcpy(user.UserName, "Maximilian Worthington");
    user.Gender = 1;
    user.Height = 299.99f;
    user.Age = 149.9f;
    user.Units = 0;
    ASSERT_TRUE(theDataManager.UserDatabase.InsertUserProfile(&user)) << theDataManager.ErrorText;
    ProgramRec plan{};
    plan.UserID = user.UserID;
    std::strcpy(plan.ProgramName, "Winter Program");
    plan.CurrentWeight = 500;  // 1102.29 lb
    plan.TargetWeight = 450;
    plan.StartDate = 20261228;
    plan.EndDate = 20271228;
    ASSERT_TRUE(theDataManager.UserDatabase.InsertProgram(&plan)) << theDataManager.ErrorText;
    SetDword("CurrentUserID", user.UserID);
    SetDword("CurrentProgramID", plan.ProgramID);
    CloseDatabases();
  }

  // The template controls of the page in the slot that reach past the page's window.
  static std::vector<int> ControlsOutsideThePage(PageKind kind, UINT templateId) {
    std::vector<int> outside;
    CDialog* page = PageSlot(kind);
    const DialogTemplate* t = FindDialogTemplate(templateId);
    if (page == nullptr || t == nullptr) return {-2};
    CRect client;
    page->GetClientRect(&client);
    for (const ControlTemplate& c : t->controls) {
      const CRect r = ControlPixelRect(c);
      if (r.left < 0 || r.top < 0 || r.right > client.right || r.bottom > client.bottom) outside.push_back(c.id);
    }
    return outside;
  }

  // Writes the window's picture into the build folder and answers the texts it shows cut off.
  static std::vector<std::string> Picture(CWnd& window, const char* name) {
    const std::filesystem::path png = std::filesystem::read_symlink("/proc/self/exe").parent_path() / name;
    EXPECT_TRUE(Driver::SaveWindowPng(window, png.string()));
    EXPECT_TRUE(std::filesystem::exists(png));
    return Driver::ClippedTexts(window);
  }
};

TEST_F(PicturesTest, MainWindowUsersPageAndEditorsShowEveryTextWhole) {
  using Texts = std::vector<std::string>;
  Texts mainWindow, page, userEditor, planEditor;
  std::string weight;
  RunProgram([&](DialogRobot& main) {
    mainWindow = Picture(main.Dialog(), "main_window.png");
    // The page frame is whole: no control of a page reaches past the page's 714 x 470 pixels.
    EXPECT_EQ(ControlsOutsideThePage(PageKind::kWelcome, IDD_WELCOME), std::vector<int>{});
    main.Click(IDC_BTN_USERS_AND_PLANS);
    EXPECT_EQ(ControlsOutsideThePage(PageKind::kUsersAndPlans, IDD_USERS_AND_PLANS), std::vector<int>{});
    CDialog* usersPage = PageSlot(PageKind::kUsersAndPlans);
    ASSERT_NE(usersPage, nullptr);
    usersPage->GetDlgItemText(IDC_PAGE_CURRENT_WEIGHT, weight);
    page = Picture(main.Dialog(), "users_page.png");
    driver_.QueueDialog([&](DialogRobot& r) {
      userEditor = Picture(r.Dialog(), "user_editor.png");
      r.Click(IDCANCEL);
    });
    DialogRobot(*usersPage).Click(IDC_PAGE_EDIT_USER);
    driver_.QueueDialog([&](DialogRobot& r) {
      planEditor = Picture(r.Dialog(), "plan_editor.png");
      r.Click(IDCANCEL);
    });
    DialogRobot(*usersPage).Click(IDC_PAGE_EDIT_PLAN);
    main.ChooseMenuItem(ID_FILE_QUIT);
  });
  EXPECT_EQ(weight, "1102.29");
  EXPECT_EQ(mainWindow, Texts{});
  EXPECT_EQ(page, Texts{});
  EXPECT_EQ(userEditor, Texts{});
  EXPECT_EQ(planEditor, Texts{});
  EXPECT_TRUE(driver_.Errors().empty());
}

}  // namespace
}  // namespace tv::test

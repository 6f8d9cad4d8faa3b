// The program's start and the main window: the product key check, the page switching by buttons
// and menu, Escape and the menu items of commands still to come. (Its picture: PicturesTest.cpp.)
#include <gtest/gtest.h>

#include <filesystem>

#include "desktop/data/TrackerApp.h"
#include "desktop/ui/MainDlg.h"
#include "desktop/ui/PageFrame.h"
#include "desktop/ui/Templates.h"
#include "platform/mfc/Menu.h"
#include "tests/desktop/ui/ShellFixture.h"

namespace tv::test {
namespace {

using mfc::test::DialogRobot;

// The one filled slot, or -1 when none or more than one is filled.
int OnlyPage() {
  int found = -1;
  for (int i = 0; i < kPageKindCount; ++i) {
    if (!PageSlots[i]) continue;
    // A second filled slot ends the search at once, so two open pages give the same -1 as none.
    // With slots 2 and 5 filled, found is 2 when the loop reaches 5, and -1 comes back.
    if (found != -1) return -1;
    found = i;
  }
  return found;
}

// Tests that need a program able to start use this fixture. The missing key test stays on plain
// ShellTest, because the SetUp here would create the key.
class MainWindowTest : public ShellTest {
 protected:
  // Starts with a seeded user and plan and no backup due, so that closing asks nothing.
  void SetUp() override {
    CreateProductKey();
    SeedUserAndPlan();
    SetDword("ModifyDate", 20260514);
    // Closed last, since the seeding needs the databases open and the program is to open them
    // itself when RunProgram starts it.
    CloseDatabases();
  }
};

TEST(ProgramObjectsTest, TheDesktopProgramUsesTheDataLayersOneDataManager) {
  // Addresses are compared, not contents: two separate managers holding equal data would still
  // fail.
  EXPECT_EQ(&theDataManager, &ProgramDataManager());
}

TEST_F(ShellTest, MissingProductKeyEndsWithStringAndExitCode1) {
  bool reachedScript = false;
  const std::optional<int> code = RunProgram([&](DialogRobot&) { reachedScript = true; });
  // An empty optional fails here too, so the program must really have ended with a code, and that
  // code must be 1.
  ASSERT_EQ(code, std::optional<int>(1));
  EXPECT_FALSE(reachedScript);
  ASSERT_EQ(driver_.MessageBoxes().size(), 1u);
  EXPECT_EQ(driver_.MessageBoxes()[0].text, "The initial user information is missing! Please reinstall the application.");
  EXPECT_EQ(driver_.MessageBoxes()[0].caption, "Error!");
  EXPECT_EQ(driver_.MessageBoxes()[0].icon, MB_ICONEXCLAMATION);
  EXPECT_EQ(OnlyPage(), -1);
}

TEST_F(MainWindowTest, StartsOnTheWelcomePageAndWritesTheUserAndPlanBack) {
  // OnlyPage never returns -2, so this value left at the end means that the script did not run, as
  // distinct from -1 for no single page.
  int page = -2;
  RunProgram([&](DialogRobot& r) {
    // Read inside the script, because the page is closed along with the main window and every slot
    // is empty once RunProgram returns.
    page = OnlyPage();
    r.ChooseMenuItem(ID_FILE_QUIT);
  });
  EXPECT_EQ(page, static_cast<int>(PageKind::kWelcome));
  EXPECT_TRUE(driver_.MessageBoxes().empty());
  EXPECT_EQ(GetDword("CurrentUserID", 0), 1u);
  EXPECT_EQ(GetDword("CurrentProgramID", 0), 1u);
  // The fallback 7 differs from the expected 0, so a FirstRun value that was never written cannot
  // pass for a stored 0.
  EXPECT_EQ(GetDword("FirstRun", 7), 0u);
  EXPECT_TRUE(std::filesystem::exists(DataFile("DailyDB1.wde")));
}

// A registry that cannot keep what the start writes (the registry writes each change beside its
// file first: a folder there stops it) is said, once for the first-run mark and once for the user
// and plan, and the run goes on.
TEST_F(MainWindowTest, AStartWhoseRecordsCannotBeKeptSaysSoAndRuns) {
  // Made only after SetUp has stored its own registry values, so the key and ModifyDate are in
  // place and just the writes of the start itself fail.
  std::filesystem::create_directories(prefix_.file("registry/HKEY_LOCAL_MACHINE.reg.tmp"));
  // One answer for each of the two boxes expected below.
  driver_.AnswerMessageBoxes({IDOK, IDOK});
  int page = -2;
  RunProgram([&](DialogRobot& r) {
    page = OnlyPage();
    r.ChooseMenuItem(ID_FILE_QUIT);
  });
  EXPECT_EQ(page, static_cast<int>(PageKind::kWelcome));
  ASSERT_EQ(driver_.MessageBoxes().size(), 2u);
  for (const auto& box : driver_.MessageBoxes()) {
    EXPECT_EQ(box.text, "The program's settings could not be saved in the registry!");
    EXPECT_EQ(box.caption, "Error!");
  }
  // Both reads give back their fallbacks, 0 and 7, which shows that neither value reached the
  // registry.
  EXPECT_EQ(GetDword("CurrentUserID", 0), 0u);
  EXPECT_EQ(GetDword("FirstRun", 7), 7u);
}

TEST_F(MainWindowTest, StoredPlanThatNoLongerExistsShowsTheUsersPageWithTheUsersFirstPlan) {
  SetDword("CurrentUserID", 1);
  // User 1 is the seeded one, but no plan 9 was seeded. The start has to fall back to plan 1 and
  // write that over the 9.
  SetDword("CurrentProgramID", 9);
  int page = -2;
  RunProgram([&](DialogRobot& r) {
    page = OnlyPage();
    r.ChooseMenuItem(ID_FILE_QUIT);
  });
  EXPECT_EQ(page, static_cast<int>(PageKind::kUsersAndPlans));
  EXPECT_EQ(GetDword("CurrentProgramID", 0), 1u);
}

TEST_F(MainWindowTest, EveryPageButtonAndOperationItemReplacesTheOnePage) {
  struct Case {
    int button;
    UINT command;
    PageKind page;
  };
  const Case cases[] = {
      {IDC_BTN_DAILY_TRACKING, ID_OPERATION_DAILY_TRACKING, PageKind::kDailyTracking},
      {IDC_BTN_USERS_AND_PLANS, ID_OPERATION_USERS_AND_PLANS, PageKind::kUsersAndPlans},
      {IDC_BTN_FOOD_DATABASE, ID_OPERATION_FOOD_DATABASE, PageKind::kFoodDatabase},
      {IDC_BTN_MEALS, ID_OPERATION_MEALS, PageKind::kMeals},
      {IDC_BTN_DIET_SCHEDULE, ID_OPERATION_DIET_SCHEDULE, PageKind::kDietSchedule},
      {IDC_BTN_EXERCISE_DATABASE, ID_OPERATION_EXERCISE_DATABASE, PageKind::kExerciseDatabase},
      {IDC_BTN_EXERCISE_SETS, ID_OPERATION_EXERCISE_SETS, PageKind::kExerciseSets},
      {IDC_BTN_EXERCISE_SCHEDULE, ID_OPERATION_EXERCISE_SCHEDULE, PageKind::kExerciseSchedule},
      {IDC_BTN_CHARTS, ID_OPERATION_CHART, PageKind::kChart},
  };
  RunProgram([&](DialogRobot& r) {
    CRect pane;
    r.Item(IDC_PAGE_PANE)->GetWindowRect(&pane);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.button);
      r.Click(c.button);
      // This has to hold before the slot is used: it proves that the slot of c.page is filled, so
      // shown is not null below.
      ASSERT_EQ(OnlyPage(), static_cast<int>(c.page));
      CDialog* shown = PageSlot(c.page);
      EXPECT_TRUE(shown->IsWindowVisible());
      CRect rect;
      shown->GetWindowRect(&rect);
      EXPECT_EQ(rect.Width(), 714);
      EXPECT_EQ(rect.Height(), 470);
      EXPECT_EQ(rect.left, pane.left);
      // Another page is opened in between, otherwise the page left by the button would satisfy the
      // check of the menu command. For kMeals the order is Meals, Chart, Meals; kChart itself goes
      // by way of Daily Tracking.
      const UINT other = c.page == PageKind::kChart ? ID_OPERATION_DAILY_TRACKING : ID_OPERATION_CHART;
      r.ChooseMenuItem(other);
      EXPECT_NE(OnlyPage(), static_cast<int>(c.page));
      r.ChooseMenuItem(c.command);
      EXPECT_EQ(OnlyPage(), static_cast<int>(c.page));
    }
    r.ChooseMenuItem(ID_FILE_QUIT);
  });
  EXPECT_EQ(OnlyPage(), -1);  // the main window's end closed the page
}

TEST_F(MainWindowTest, EscapeDoesNothingAndTheFileCommandsAreEnabled) {
  // Starts at the failing value, as printState does with MF_GRAYED, so a script that never ran
  // cannot pass.
  bool endedByEscape = true;
  int pageAfterEscape = -2;
  UINT states[2] = {};
  UINT printState = MF_GRAYED;
  RunProgram([&](DialogRobot& r) {
    r.Click(IDC_BTN_FOOD_DATABASE);
    // The key press names the Meals button while the food page is open, so a press taken as a
    // click would show up as kMeals in pageAfterEscape.
    r.PressKey(VK_ESCAPE, IDC_BTN_MEALS);
    auto& main = static_cast<CMainDlg&>(r.Dialog());
    // Must be read before CloseBox, which ends the dialog itself.
    endedByEscape = main.IsEnded();
    pageAfterEscape = OnlyPage();
    HMENU menu = GetMenu(main.m_hWnd);
    const UINT commands[2] = {ID_FILE_IMPORT, ID_FILE_EXPORT};
    for (int i = 0; i < 2; ++i) states[i] = GetMenuState(menu, commands[i], MF_BYCOMMAND);
    printState = GetMenuState(menu, ID_FILE_PRINT, MF_BYCOMMAND);
    r.CloseBox();
  });
  EXPECT_FALSE(endedByEscape);
  EXPECT_EQ(pageAfterEscape, static_cast<int>(PageKind::kFoodDatabase));
  for (UINT state : states) EXPECT_EQ(state, MF_ENABLED);
  EXPECT_EQ(printState, MF_ENABLED);
  EXPECT_TRUE(driver_.MessageBoxes().empty());
}

TEST_F(MainWindowTest, AboutBoxRunsModallyAndHelpWithoutItsFileSaysSo) {
  std::string aboutCaption;
  int pageAfter = -2;
  RunProgram([&](DialogRobot& r) {
    // Queued before the menu item is chosen, because the modal box keeps control until it is
    // closed and its script must already be waiting.
    driver_.QueueDialog([&](DialogRobot& about) {
      about.Dialog().GetWindowText(aboutCaption);
      about.Click(IDOK);
    });
    r.ChooseMenuItem(ID_OPERATION_ABOUT);
    r.Click(IDC_BTN_HELP);
    pageAfter = OnlyPage();
    r.ChooseMenuItem(ID_FILE_QUIT);
  });
  EXPECT_EQ(aboutCaption, "About Trimvantage");
  EXPECT_EQ(pageAfter, static_cast<int>(PageKind::kWelcome));
  // The About box is a dialog and does not count here; the single message box comes from the Help
  // button.
  ASSERT_EQ(driver_.MessageBoxes().size(), 1u);
  EXPECT_EQ(driver_.MessageBoxes()[0].text,
            "There is no help file for this program (" + std::string(kDataFolder) + "\\Trimvantage.chm does not exist).");
  EXPECT_TRUE(driver_.Errors().empty());
}

}  // namespace
}  // namespace tv::test

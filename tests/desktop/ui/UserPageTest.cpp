// The users and plans as the program meets them: the first start without a user runs the user
// editor and then the plan editor and goes on to the main window with both ids recorded; the users
// and plans page shows, switches and deletes, and refuses to close without a user and a plan.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>

#include "desktop/ui/MainDlg.h"
#include "desktop/ui/PageFrame.h"
#include "desktop/ui/UserPage.h"
#include "desktop/ui/PlanEdit.h"
#include "desktop/ui/Templates.h"
#include "desktop/ui/UserEdit.h"
#include "tests/desktop/ui/ShellFixture.h"

namespace tv::test {
namespace {

using mfc::test::DialogRobot;

// Only year, month and day are filled in; the braces set the rest to zero, so the time is midnight
// and wDayOfWeek is not worked out. The casts narrow without a range check, so callers must pass
// values that form a real date.
SYSTEMTIME Day(int y, int m, int d) {
  SYSTEMTIME t{};
  t.wYear = static_cast<WORD>(y);
  t.wMonth = static_cast<WORD>(m);
  t.wDay = static_cast<WORD>(d);
  return t;
}

// Both editor scripts are queued before RunProgram because the editors come up while it is
// running. They are used in queue order, which the two captions prove: the first script reads the
// user editor's title and the second the plan editor's.
TEST_F(ShellTest, FirstStartRunsTheUserEditorThenThePlanEditorAndRecordsBothIds) {
  CreateProductKey();
  SetDword("ModifyDate", 20260514);  // no backup due, so closing asks nothing
  std::string userCaption;
  std::string planCaption;
  driver_.QueueDialog([&](DialogRobot& r) {
    r.Dialog().GetWindowText(userCaption);
    r.TypeText(IDC_USER_NAME, "Ann");
    r.TypeText(IDC_USER_AGE, "40");
    // Entry 1 of the units box is the metric one, so 170 and the plan's 80 and 70 are centimetres
    // and kilograms. The start weight therefore comes back unconverted as "80.00" in LastWeight;
    // in pounds it would read 176.37.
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
  // The lambda runs once the main window is up and ends the program through its menu. Without that
  // menu choice nothing in this test would close the window, and the flag shows that the start
  // really got this far.
  const std::optional<int> code = RunProgram([&](DialogRobot& r) {
    mainWindowShown = true;
    r.ChooseMenuItem(ID_FILE_QUIT);
  });
  EXPECT_FALSE(code.has_value());
  // front() on an empty list would be undefined, but gtest evaluates the streamed text only when
  // the check has failed, and then there is at least one error to show.
  EXPECT_TRUE(driver_.Errors().empty()) << driver_.Errors().front();
  EXPECT_EQ(userCaption, "Insert & Edit User Information");
  EXPECT_EQ(planCaption, "Insert & Edit Program");
  EXPECT_TRUE(mainWindowShown);
  EXPECT_EQ(GetDword("CurrentUserID", 0), 1u);
  EXPECT_EQ(GetDword("CurrentProgramID", 0), 1u);
  EXPECT_EQ(GetText("LastWeight"), "80.00");
  // The number in the file name follows the plan id: plan 1 has DailyDB1.wde, and a second plan
  // gets DailyDB2.wde.
  EXPECT_TRUE(std::filesystem::exists(DataFile("DailyDB1.wde")));
}

// Every test starts from one seeded user, Ann with id 1, and her one plan of 80 kg. A test that
// needs more rows inserts them through theDataManager first and then calls OnPage, which closes
// the databases before it starts the program. Checks on the open page belong in the body; checks
// on what the program left behind follow the call.
class UserPageTest : public ShellTest {
 protected:
  void SetUp() override {
    CreateProductKey();
    SeedUserAndPlan();
    // Keeps the closing program from asking about a backup. Several tests count or compare the
    // message boxes, and one more question would upset them.
    SetDword("ModifyDate", 20260514);
  }

  // Starts the program, opens the users and plans page and runs `body` on it.
  void OnPage(const std::function<void(DialogRobot& main, DialogRobot& page)>& body) {
    // The program opens the databases itself, so the test lets go of them first. Rows inserted
    // earlier are then read back from the files, not from the test's own open state.
    CloseDatabases();
    bool ran = false;
    RunProgram([&](DialogRobot& main) {
      main.Click(IDC_BTN_USERS_AND_PLANS);
      auto* page = static_cast<HUSERDATABASE*>(PageSlots[static_cast<int>(PageKind::kUsersAndPlans)]);
      // ASSERT_NE leaves only this lambda, not OnPage or the test. The flag stays false in that
      // case, so the check after the run reports that the body was skipped.
      ASSERT_NE(page, nullptr);
      DialogRobot robot(*page);
      body(main, robot);
      // Set after the body returns. A failed ASSERT inside the body returns from the body alone,
      // so the flag is still set and the program is still told to quit.
      ran = true;
      main.ChooseMenuItem(ID_FILE_QUIT);
    });
    EXPECT_TRUE(ran);
  }

};

TEST_F(UserPageTest, EditorsOpenedFromTheIconButtonsTakeTheMouse) {
  // The pointer rests on the icon button that opened the editor, so the button had taken the
  // mouse for its hover look; the editor's fields and buttons must get the clicks all the same.
  struct Case {
    int button;
    int field;
  };
  // Each row pairs a button on the page with a field of the editor which that button opens. The
  // insert and edit buttons for users lead to the same editor, so two different fields of it are
  // tried.
  const Case cases[] = {{IDC_PAGE_INSERT_USER, IDC_USER_AGE}, {IDC_PAGE_EDIT_USER, IDC_USER_HEIGHT},
                        {IDC_PAGE_EDIT_PLAN, IDC_PLAN_TARGET_WEIGHT}};
  OnPage([&](DialogRobot&, DialogRobot& page) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.button);
      bool focused = false;
      // The script has to be queued before the click: the click opens the editor and comes back
      // only after the script has closed it, which is why `focused` can be checked straight
      // afterwards.
      driver_.QueueDialog([&](DialogRobot& editor) {
        editor.Click(c.field);
        // The focus has to be read while the editor is still open; after the cancel its field no
        // longer exists. The result is therefore carried out in a flag.
        focused = CWnd::GetFocus() == editor.Item(c.field);
        editor.Click(IDCANCEL);
      });
      page.Click(c.button);
      EXPECT_TRUE(focused);
      EXPECT_TRUE(driver_.Errors().empty()) << driver_.Errors().front();
      // No window may still hold the mouse once the editor is gone, otherwise the next round would
      // start with its clicks going to the wrong window.
      EXPECT_EQ(CWnd::GetCapture(), nullptr);
    }
  });
}

TEST_F(UserPageTest, UnitSwitchShowsTheOtherSystemAndStoresItAtOnce) {
  UserProfileRec user = theDataManager.CurrentUser;
  CNoxRecordset rs;
  ASSERT_TRUE(theDataManager.UserDatabase.SelectUserProfile(rs, 1));
  // The copy of CurrentUser is overwritten with the stored row, so the update below changes height
  // and units and leaves the other stored values as they were.
  ASSERT_TRUE(theDataManager.UserDatabase.RsToVar(rs, &user));
  // 175.26 cm is 69 inches, which the page splits into 5 feet and 9.00 inches. The seeded 80 kg
  // reads 176.37 in pounds. Units 0 is the imperial system and 1 the metric one.
  user.Height = 175.26f;
  user.Units = 0;
  ASSERT_TRUE(theDataManager.UserDatabase.UpdateUserProfile(&user));
  OnPage([&](DialogRobot&, DialogRobot& page) {
    EXPECT_EQ(Text(page, IDC_PAGE_HEIGHT), "5");
    EXPECT_EQ(Text(page, IDC_PAGE_INCHES), "9.00");
    EXPECT_EQ(Text(page, IDC_PAGE_CURRENT_UNIT), "Lb");
    EXPECT_EQ(Text(page, IDC_PAGE_CURRENT_WEIGHT), "176.37");
    EXPECT_EQ(Text(page, IDC_PAGE_CURRENT_USER), "Ann");
    // There is no button to confirm the switch, so choosing the entry has to convert the display
    // and write the row in one go.
    page.ChooseComboItem(IDC_PAGE_UNITS, 1);
    EXPECT_EQ(Text(page, IDC_PAGE_HEIGHT), "175.26");
    EXPECT_FALSE(page.Item(IDC_PAGE_INCHES)->IsWindowVisible());
    EXPECT_FALSE(page.Item(IDC_PAGE_INCHES_LABEL)->IsWindowVisible());
    EXPECT_EQ(Text(page, IDC_PAGE_CURRENT_UNIT), "Kg");
    EXPECT_EQ(Text(page, IDC_PAGE_CURRENT_WEIGHT), "80.00");
    CNoxRecordset stored;
    // Reads the row again while the page is still open. Looking at CurrentUser instead would not
    // show whether the change had reached the database, nor that it did so before the page closed.
    EXPECT_TRUE(theDataManager.UserDatabase.SelectUserProfile(stored, 1));
    UserProfileRec after{};
    EXPECT_TRUE(theDataManager.UserDatabase.RsToVar(stored, &after));
    EXPECT_EQ(after.Units, 1);
  });
  EXPECT_TRUE(driver_.MessageBoxes().empty());
}

// Three users who differ in what they have: Ann is metric with a plan, Bob is metric without one,
// and Cy is imperial with a plan. Values left standing from the user before would show up in a
// field that should be blank or hidden.
TEST_F(UserPageTest, ChoosingAUserShowsOnlyThatUsersValues) {
  UserProfileRec bob{};
  std::strcpy(bob.UserName, "Bob");
  bob.Gender = 1;
  bob.Height = 182.5f;
  bob.Age = 33;
  bob.Units = 1;
  ASSERT_TRUE(theDataManager.UserDatabase.InsertUserProfile(&bob));
  UserProfileRec cy{};
  std::strcpy(cy.UserName, "Cy");
  // Gender is not set, so it stays 0 from the braces, which the page shows as "Female"; Bob's 1
  // gives "Male".
  cy.Height = 175.26f;
  cy.Age = 51;
  cy.Units = 0;
  ASSERT_TRUE(theDataManager.UserDatabase.InsertUserProfile(&cy));
  ProgramRec winter{};
  // Cy has to be inserted first, because the plan is tied to the id that the insert put into the
  // record.
  winter.UserID = cy.UserID;
  std::strcpy(winter.ProgramName, "Winter");
  winter.CurrentWeight = 90;
  winter.TargetWeight = 85;
  winter.StartDate = 20261101;
  winter.EndDate = 20261201;
  ASSERT_TRUE(theDataManager.UserDatabase.InsertProgram(&winter));

  // Each row: the user chosen, then what the page shows; "*" is any text that is not empty.
  struct Step {
    // The place in the list box counted from zero, not the user id: Ann is entry 0 but has id 1.
    int user;
    const char* gender;
    const char* age;
    const char* height;
    const char* inches;
    bool inchesShown;
    const char* weight;
    const char* startDay;
    const char* endDay;
    const char* currentUser;
  };
  // The order goes up and back down so that Bob is reached once from Ann and once from Cy. Both
  // times his weight must be 0.00 and his dates blank, as he has no plan. Cy's 90 kg gives 198.41,
  // which fits a factor of 2.2046 (198.414); 2.20462 would round to 198.42.
  const Step steps[] = {
      {0, "Female", "40.0", "170.00", "", false, "80.00", "*", "*", "Ann"},
      {1, "Male", "33.0", "182.50", "", false, "0.00", "", "", "Bob"},
      {2, "Female", "51.0", "5", "9.00", true, "198.41", "*", "*", "Cy"},
      {1, "Male", "33.0", "182.50", "", false, "0.00", "", "", "Bob"},
      {0, "Female", "40.0", "170.00", "", false, "80.00", "*", "*", "Ann"},
  };
  OnPage([&](DialogRobot&, DialogRobot& page) {
    for (const Step& s : steps) {
      SCOPED_TRACE(s.currentUser);
      page.ChooseComboItem(IDC_PAGE_USERS, s.user);
      EXPECT_EQ(Text(page, IDC_PAGE_GENDER), s.gender);
      EXPECT_EQ(Text(page, IDC_PAGE_AGE), s.age);
      EXPECT_EQ(Text(page, IDC_PAGE_HEIGHT), s.height);
      EXPECT_EQ(Text(page, IDC_PAGE_INCHES), s.inches);
      EXPECT_EQ(page.Item(IDC_PAGE_INCHES)->IsWindowVisible(), s.inchesShown);
      EXPECT_EQ(Text(page, IDC_PAGE_CURRENT_WEIGHT), s.weight);
      for (auto [id, expected] : {std::pair{IDC_PAGE_START_DAY, s.startDay}, std::pair{IDC_PAGE_END_DAY, s.endDay}}) {
        // Wrapped in a string because comparing two char pointers with == compares addresses, not
        // text. The "*" keeps the steps free of the format in which the page writes its dates.
        if (std::string(expected) == "*") {
          EXPECT_FALSE(Text(page, id).empty()) << id;
        } else {
          EXPECT_EQ(Text(page, id), expected) << id;
        }
      }
      EXPECT_EQ(Text(page, IDC_PAGE_CURRENT_USER), s.currentUser);
    }
    // The dates shown are the chosen plan's, not the one's before.
    page.ChooseComboItem(IDC_PAGE_USERS, 2);
    const std::string winterStart = Text(page, IDC_PAGE_START_DAY);
    page.ChooseComboItem(IDC_PAGE_USERS, 0);
    EXPECT_NE(Text(page, IDC_PAGE_START_DAY), winterStart);
  });
  EXPECT_TRUE(driver_.MessageBoxes().empty());
}

// The page must refuse to give way while no plan exists and must let go as soon as there is one.
// The slot in PageSlots tells the two apart: it stays set while the page is open and is null once
// it has closed.
TEST_F(UserPageTest, DeletingTheLastPlanKeepsThePageOpenUntilAPlanIsChosen) {
  OnPage([&](DialogRobot& main, DialogRobot& page) {
    // The answer has to be waiting before the click, since the delete button asks for confirmation
    // while the click is still being handled.
    driver_.AnswerMessageBoxes({IDYES});
    page.Click(IDC_PAGE_DELETE_PLAN);
    EXPECT_EQ(driver_.MessageBoxes().back().text, "Are you sure to delete this plan?");
    EXPECT_EQ(driver_.MessageBoxes().back().caption, "Trimvantage Version 4.1");
    EXPECT_EQ(static_cast<CComboBox*>(page.Item(IDC_PAGE_PLANS))->GetCount(), 0);
    EXPECT_EQ(Text(page, IDC_PAGE_CURRENT_WEIGHT), "0.00");
    // Deleting the plan also removes its daily file, so no old records are left for a later plan
    // that gets the same id.
    EXPECT_FALSE(std::filesystem::exists(DataFile("DailyDB1.wde")));
    // Changing to another page first asks this one to close. Without a plan it answers with the
    // message and stays where it is.
    main.Click(IDC_BTN_DAILY_TRACKING);
    EXPECT_EQ(driver_.MessageBoxes().back().text, "Please add User and Plan first !");
    EXPECT_NE(PageSlots[static_cast<int>(PageKind::kUsersAndPlans)], nullptr);
    // A new plan is listed and chosen; the page then lets the main window go on.
    driver_.QueueDialog([&](DialogRobot& r) {
      r.TypeText(IDC_PLAN_NAME, "Autumn");
      r.TypeText(IDC_PLAN_START_WEIGHT, "78");
      r.TypeText(IDC_PLAN_TARGET_WEIGHT, "72");
      r.PickDate(IDC_PLAN_END_DATE, Day(2026, 9, 1));
      r.Click(IDOK);
    });
    page.Click(IDC_PAGE_INSERT_PLAN);
    // The new plan is already the chosen one, with no pick from the list: its start weight of 78
    // shows at once in the user's kilograms.
    EXPECT_EQ(Text(page, IDC_PAGE_CURRENT_WEIGHT), "78.00");
    main.Click(IDC_BTN_DAILY_TRACKING);
    EXPECT_EQ(PageSlots[static_cast<int>(PageKind::kUsersAndPlans)], nullptr);
  });
  // The emptied table gives the new plan the first id again.
  EXPECT_EQ(GetDword("CurrentProgramID", 0), 1u);
}

TEST_F(UserPageTest, RefusalsWithoutAChosenUserOrPlan) {
  OnPage([&](DialogRobot&, DialogRobot& page) {
    // One answer is enough: only this first deletion finds a user to ask about. The later clicks
    // are turned down with a message.
    driver_.AnswerMessageBoxes({IDYES});
    page.Click(IDC_PAGE_DELETE_USER);
    EXPECT_EQ(static_cast<CComboBox*>(page.Item(IDC_PAGE_USERS))->GetCount(), 0);
    // With no user the label holds a single space, not an empty text.
    EXPECT_EQ(Text(page, IDC_PAGE_CURRENT_USER), " ");
    // Drops the confirmation of the deletion, so that the list compared below holds just the four
    // refusals.
    driver_.ClearMessageBoxes();
    for (int id : {IDC_PAGE_EDIT_USER, IDC_PAGE_DELETE_USER, IDC_PAGE_EDIT_PLAN, IDC_PAGE_DELETE_PLAN}) page.Click(id);
  });
  std::vector<std::string> texts;
  for (const auto& box : driver_.MessageBoxes()) texts.push_back(box.text);
  // Compared in click order and letter by letter, double and trailing spaces included. The check
  // runs after the program has ended, so it also shows that quitting without a user brought up no
  // further box.
  EXPECT_EQ(texts, (std::vector<std::string>{"Please select one user first! ", "Selected user does not exist!",
                                             "Please  select one plan first! ", "Selected plan does not exist!"}));
}

TEST_F(UserPageTest, ChosenPlanIsShownInTheUnitsAndRecordedWhenThePageCloses) {
  ProgramRec second{};
  second.UserID = 1;
  std::strcpy(second.ProgramName, "Winter");
  second.CurrentWeight = 90;
  second.TargetWeight = 85;
  second.StartDate = 20261101;
  second.EndDate = 20261201;
  ASSERT_TRUE(theDataManager.UserDatabase.InsertProgram(&second));
  OnPage([&](DialogRobot& main, DialogRobot& page) {
    // Entry 1 is the plan inserted above; the seeded plan is entry 0.
    page.ChooseComboItem(IDC_PAGE_PLANS, 1);
    EXPECT_EQ(theDataManager.CurrentPlan.ProgramID, second.ProgramID);
    EXPECT_EQ(Text(page, IDC_PAGE_CURRENT_WEIGHT), "90.00");
    EXPECT_FALSE(Text(page, IDC_PAGE_START_DAY).empty());
    page.ChooseComboItem(IDC_PAGE_UNITS, 0);
    // The target weight is converted as well: 85 kg times 2.2046 is 187.391, shown as 187.39.
    EXPECT_EQ(Text(page, IDC_PAGE_TARGET_WEIGHT), "187.39");
    main.Click(IDC_BTN_DAILY_TRACKING);
    EXPECT_EQ(PageSlots[static_cast<int>(PageKind::kUsersAndPlans)], nullptr);
  });
  // The daily tracking page opened next works on the recorded plan, which does not hold today.
  ASSERT_EQ(driver_.MessageBoxes().size(), 1u);
  EXPECT_EQ(driver_.MessageBoxes()[0].text,
            "There is no plan available for this date. Please create a new plan or check the date.");
  // The id is read after the run, so it shows that the choice outlived the program and was not
  // just held in CurrentPlan.
  EXPECT_EQ(GetDword("CurrentProgramID", 0), static_cast<DWORD>(second.ProgramID));
  EXPECT_TRUE(std::filesystem::exists(DataFile("DailyDB2.wde")));
}

}  // namespace
}  // namespace tv::test

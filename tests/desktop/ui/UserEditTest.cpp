// The user editor through the test driver: each refusal keeps it open with its message, a stored
// profile becomes the current user, and a refused store never ends with OK.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "desktop/data/DataManager.h"
#include "engine/NoxClasses.h"
#include "desktop/ui/MainDlg.h"
#include "desktop/ui/Templates.h"
#include "desktop/ui/UserEdit.h"
#include "tests/desktop/ui/ShellFixture.h"

namespace tv::test {
namespace {

using mfc::test::DialogRobot;

// What a person would type, kept as text so that cases can hold input that is no number. With
// units 1 `height` is in centimetres; with units 0 it is whole feet and `inches` holds the rest.
// An empty text clears its field.
struct UserInput {
  const char* name;
  const char* age;
  const char* height;
  const char* inches;
  int units;  // -1 leaves the preselected entry
};

// Starts every test with the seeded metric user Ann stored and current. Unlike StartWithSeededUser
// it makes no product key and leaves the current plan unset.
class UserEditTest : public ShellTest {
 protected:
  UserEditTest() {
    RegisterShellTemplates();
    SeedUserAndPlan();
    CNoxRecordset rs;
    EXPECT_TRUE(theDataManager.UserDatabase.SelectUserProfile(rs, 0));
    EXPECT_TRUE(theDataManager.UserDatabase.RsToVar(rs, &theDataManager.CurrentUser));
  }

  // Runs the editor in `mode`, types the input, presses OK and then Cancel when still open.
  INT_PTR Run(int mode, const UserInput& in) {
    // Mode 1 inserts a new user; mode 0 edits theDataManager.CurrentUser.
    HUSEREDIT dlg(mode);
    return driver_.RunModal(dlg, [&](DialogRobot& r) {
      // The unit comes first because switching it rewrites the height shown; after typing, it
      // would change the input under test.
      if (in.units >= 0) r.ChooseComboItem(IDC_USER_UNITS, in.units);
      for (auto [id, text] : {std::pair{IDC_USER_NAME, in.name}, std::pair{IDC_USER_AGE, in.age},
                              std::pair{IDC_USER_HEIGHT, in.height}, std::pair{IDC_USER_INCHES, in.inches}}) {
        // Typing nothing over a shown value leaves it; a person would delete it.
        if (*text == 0) r.Dialog().SetDlgItemText(id, "");
        r.TypeText(id, text);
      }
      r.Click(IDOK);
      // An accepted OK has already ended the dialog. Cancel is pressed only when OK left it open,
      // so IDCANCEL as the answer means the input was refused.
      if (!dlg.IsEnded()) r.Click(IDCANCEL);
    });
  }

  std::string LastBox() const {
    return driver_.MessageBoxes().empty() ? std::string() : driver_.MessageBoxes().back().text;
  }
};

TEST_F(UserEditTest, ANameLongerThanItsRecordIsCutAsItIsTyped) {
  HUSEREDIT dlg(1);
  std::string shown;
  driver_.RunModal(dlg, [&](DialogRobot& r) {
    // 34 characters are typed and 29 stay: the final "ngton" is dropped.
    r.TypeText(IDC_USER_NAME, "Bartholomew Maximilian Worthington");
    r.Dialog().GetDlgItemText(IDC_USER_NAME, shown);
    r.Click(IDCANCEL);
  });
  EXPECT_EQ(shown, "Bartholomew Maximilian Worthi") << "the 29 characters a user name keeps";
}

TEST_F(UserEditTest, EveryRefusalKeepsTheDialogOpenWithItsMessage) {
  struct Case {
    int mode;
    UserInput in;
    const char* message;
  };
  // Ann is the seeded user's name, so inserting her again is refused. Modes 0 and 1 share the
  // name, age and height checks.
  const Case cases[] = {
      {1, {"", "30", "170", "", 1}, "User name cannot be empty!"},
      {0, {"", "30", "170", "", 1}, "User name cannot be empty!"},
      {1, {"Ann", "30", "170", "", 1}, "This user already exists!"},
      {1, {"Bob", "", "170", "", 1}, "User Profile information is not complete, please try again!"},
      {1, {"Bob", "30", "", "", 1}, "User Profile information is not complete, please try again!"},
      {1, {"Bob", "x", "170", "", 1}, "Invalid Age!"},
      {0, {"Bob", "x", "170", "", 1}, "Invalid Age!"},
      {1, {"Bob", "30", "abc", "", 1}, "Invalid Height!"},
      {1, {"Bob", "30", "5", "z", 0}, "Invalid Height!"},
      {0, {"Bob", "30", "5", "z", 0}, "Invalid Height!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.in.name) + "/" + c.in.age + "/" + c.in.height + "/" + c.message);
    // The log is emptied for each case, so front() is a message of this case.
    driver_.ClearMessageBoxes();
    const UserProfileRec before = theDataManager.CurrentUser;
    EXPECT_EQ(Run(c.mode, c.in), IDCANCEL);
    ASSERT_FALSE(driver_.MessageBoxes().empty());
    const auto& box = driver_.MessageBoxes().front();
    EXPECT_EQ(box.text, c.message);
    EXPECT_EQ(box.caption, "Error!");
    EXPECT_EQ(box.icon, static_cast<UINT>(MB_ICONEXCLAMATION));
    // A refused insert or edit must not change which user is current.
    EXPECT_EQ(theDataManager.CurrentUser.UserID, before.UserID);
  }
  CNoxRecordset rs;
  ASSERT_TRUE(theDataManager.UserDatabase.SelectUserProfile(rs, 0));
  // Only Ann's row is there: no refused insert reached the table.
  EXPECT_EQ(rs.GetRecordCount(), 1);
}

TEST_F(UserEditTest, ValuesNoPersonHasAreRefusedInTheOrderOfTheChecks) {
  struct Case {
    int mode;
    UserInput in;
    const char* message;
  };
  // Inputs with several faults show the order of the checks: a blank name with age -5 and height
  // 999999 gets the name's message, and age 9999 with height 999999 gets the age's. A name of
  // spaces counts as empty. Ten feet is 120 x 2.54 = 304.8 cm, above the 300 cm refused a few rows
  // earlier.
  const Case cases[] = {
      {1, {"   ", "30", "170", "", 1}, "User name cannot be empty!"},
      {0, {"  ", "30", "170", "", 1}, "User name cannot be empty!"},
      {1, {" ", "-5", "999999", "", 1}, "User name cannot be empty!"},
      {1, {"Bob", "-5", "170", "", 1}, "Invalid Age!"},
      {1, {"Bob", "0", "170", "", 1}, "Invalid Age!"},
      {1, {"Bob", "150", "170", "", 1}, "Invalid Age!"},
      {0, {"Bob", "9999", "170", "", 1}, "Invalid Age!"},
      {1, {"Bob", "9999", "999999", "", 1}, "Invalid Age!"},
      {1, {"Bob", "30", "-170", "", 1}, "Invalid Height!"},
      {1, {"Bob", "30", "0", "", 1}, "Invalid Height!"},
      {1, {"Bob", "30", "300", "", 1}, "Invalid Height!"},
      {0, {"Bob", "30", "999999", "", 1}, "Invalid Height!"},
      {1, {"Bob", "30", "10", "0", 0}, "Invalid Height!"},  // ten feet
      {0, {"Bob", "30", "-5", "6", 0}, "Invalid Height!"},
      // Feet are whole: half a foot is refused, not dropped.
      {1, {"Bob", "30", "5.5", "6", 0}, "Invalid Height!"},
      {0, {"Bob", "30", "5.5", "6", 0}, "Invalid Height!"},
  };
  // Taken before the runs and compared with the database row afterwards, since the mode 0 cases
  // would overwrite that row if one were accepted.
  const UserProfileRec stored = theDataManager.CurrentUser;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + ":" + c.in.name + "/" + c.in.age + "/" + c.in.height + "/" + c.in.inches);
    driver_.ClearMessageBoxes();
    EXPECT_EQ(Run(c.mode, c.in), IDCANCEL);
    ASSERT_FALSE(driver_.MessageBoxes().empty());
    // The last message is the refusal, because the unit switch may have logged one before it.
    EXPECT_EQ(driver_.MessageBoxes().back().text, c.message);
    // Choosing feet and inches before the height is typed shows a message of its own first.
    if (c.in.units != 0) {
      // The checks stop at the first fault, so even an input with three faults shows a single box.
      EXPECT_EQ(driver_.MessageBoxes().size(), 1u);
    }
  }
  CNoxRecordset rs;
  ASSERT_TRUE(theDataManager.UserDatabase.SelectUserProfile(rs, 0));
  // ASSERT, because the row is read next and must exist.
  ASSERT_EQ(rs.GetRecordCount(), 1);
  UserProfileRec after{};
  ASSERT_TRUE(theDataManager.UserDatabase.RsToVar(rs, &after));
  EXPECT_STREQ(after.UserName, stored.UserName);
  EXPECT_FLOAT_EQ(after.Age, stored.Age);
  EXPECT_FLOAT_EQ(after.Height, stored.Height);
  // The edges inside the limits are a person's.
  ASSERT_EQ(Run(1, {"Bob", "0.5", "299", "", 1}), IDOK);
  // With the run before, this is the accepted side of each limit: ages 0.5 and 149 beside the
  // refused 0 and 150, heights 1 and 299 beside 0 and 300. It needs another name because Bob is
  // now stored and an insert refuses a known name.
  ASSERT_EQ(Run(1, {"Cy", "149", "1", "", 1}), IDOK);
}

TEST_F(UserEditTest, EveryDataLayerFailureShowsTheDataLayersSentence) {
  struct Case {
    const char* what;
    // Breaks the data layer just before the run. It returns void, which gtest's ASSERT macros need
    // in the first case.
    std::function<void()> arrange;
    int mode;
    const char* sentence;
  };
  const Case cases[] = {
      // No key is left for a new user.
      {"keys used up",
       [] {
         // Plants the row by plain SQL, past the editor. Its name is not Bob, so the later name
         // lookup passes and the insert itself is what fails.
         ASSERT_EQ(CNoxTable(theDataManager.UserDatabase.Database.GetHandle())
                       .ExecuteInsert("INSERT INTO UserProfile(UserID,UserName,Gender,Height,Age,Units) "
                                      "VALUES(9999,'Zed',1,170.00,40.0,1)"),
                   NOX_OK);
       },
       1, "Insert User Profile failure! please try again!"},
      // The name lookup fails before the insert would.
      {"closed database", [] { theDataManager.UserDatabase.CloseDatabase(); }, 1,
       "Look for user profile error! Please try again!"},
      {"closed database, edit", [] { theDataManager.UserDatabase.CloseDatabase(); }, 0,
       "Modify user profile failure! please try again!"},
  };
  // In this order: the closed database stays closed.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A sentence left by an earlier case must not pass for this one's.
    std::memset(theDataManager.ErrorText, 0, sizeof theDataManager.ErrorText);
    c.arrange();
    driver_.ClearMessageBoxes();
    // The input is valid, so only the data layer can refuse it. With the database closed, an
    // insert fails at its name lookup while an edit fails at the store, hence the two different
    // sentences.
    EXPECT_EQ(Run(c.mode, {"Bob", "30", "170", "", 1}), IDCANCEL);
    ASSERT_EQ(driver_.MessageBoxes().size(), 1u);
    EXPECT_EQ(driver_.MessageBoxes()[0].text, c.sentence);
    EXPECT_EQ(driver_.MessageBoxes()[0].caption, "Error!");
  }
}

TEST_F(UserEditTest, InsertAndEditKeepTheInchFraction) {
  ASSERT_EQ(Run(1, {"Bob", "35.5", "5", "9.75", 0}), IDOK);
  const UserProfileRec bob = theDataManager.CurrentUser;
  EXPECT_STREQ(bob.UserName, "Bob");
  // The new user becomes current under a key of its own, not the seeded user's.
  EXPECT_NE(bob.UserID, 1);
  EXPECT_EQ(bob.Units, 0);
  // 5 ft 9.75 in is 69.75 x 2.54 = 177.165 cm. Losing the fraction would give 175.26, far outside
  // the tolerance.
  EXPECT_NEAR(bob.Height, 177.165, 0.01);
  EXPECT_FLOAT_EQ(bob.Age, 35.5f);

  // The same name is accepted in edit mode.
  ASSERT_EQ(Run(0, {"Ann", "35.5", "5", "6.5", -1}), IDOK);
  // The edit changes Bob's row in place: the key stays while the name becomes Ann. Units -1 keeps
  // feet and inches, so the new height is 66.5 x 2.54 = 168.91 cm.
  EXPECT_EQ(theDataManager.CurrentUser.UserID, bob.UserID);
  EXPECT_NEAR(theDataManager.CurrentUser.Height, 168.91, 0.01);
  CNoxRecordset rs;
  // Read back by key, to show that the values reached the table and not just CurrentUser.
  ASSERT_TRUE(theDataManager.UserDatabase.SelectUserProfile(rs, bob.UserID));
  UserProfileRec stored{};
  ASSERT_TRUE(theDataManager.UserDatabase.RsToVar(rs, &stored));
  EXPECT_STREQ(stored.UserName, "Ann");
  EXPECT_FLOAT_EQ(stored.Age, 35.5f);
  EXPECT_NEAR(stored.Height, 168.91, 0.01);
}

TEST_F(UserEditTest, EditShowsTheStoredProfileAndTheUnitSwitchShowsTheStoredHeight) {
  // Changed in memory only: the editor fills its fields from CurrentUser. 175.26 cm is 69 inches,
  // shown as 5 and 9.00.
  theDataManager.CurrentUser.Units = 0;
  theDataManager.CurrentUser.Height = 175.26f;
  theDataManager.CurrentUser.Age = 35.5f;
  HUSEREDIT dlg(0);
  driver_.RunModal(dlg, [&](DialogRobot& r) {
    std::string text;
    r.Dialog().GetDlgItemText(IDC_USER_AGE, text);
    EXPECT_EQ(text, "35.5");
    r.Dialog().GetDlgItemText(IDC_USER_HEIGHT, text);
    EXPECT_EQ(text, "5");
    r.Dialog().GetDlgItemText(IDC_USER_INCHES, text);
    EXPECT_EQ(text, "9.00");
    EXPECT_TRUE(r.Item(IDC_USER_INCHES)->IsWindowVisible());
    r.ChooseComboItem(IDC_USER_UNITS, 1);
    r.Dialog().GetDlgItemText(IDC_USER_HEIGHT, text);
    EXPECT_EQ(text, "175.26");
    EXPECT_FALSE(r.Item(IDC_USER_INCHES)->IsWindowVisible());
    r.TypeText(IDC_USER_HEIGHT, "190");
    r.ChooseComboItem(IDC_USER_UNITS, 0);
    r.Dialog().GetDlgItemText(IDC_USER_HEIGHT, text);
    // In edit mode the switch goes back to the stored height and ignores what was typed: 190 cm
    // would be 74.8 inches and show 6 feet, while 175.26 shows 5.
    EXPECT_EQ(text, "5");
    // The age field takes four characters.
    r.TypeText(IDC_USER_AGE, "123456");
    r.Dialog().GetDlgItemText(IDC_USER_AGE, text);
    EXPECT_EQ(text, "1234");
    r.Click(IDCANCEL);
  });
  EXPECT_TRUE(driver_.MessageBoxes().empty());
}

TEST_F(UserEditTest, RefusedStoreKeepsTheDialogOpenWithTheSentence) {
  // A closed user database refuses every write.
  theDataManager.UserDatabase.CloseDatabase();
  // All values are valid, so the store is what refuses. The IDCANCEL comes from Run's own click on
  // the dialog that OK left open.
  EXPECT_EQ(Run(0, {"Ann", "40", "170", "", 1}), IDCANCEL);
  ASSERT_FALSE(driver_.MessageBoxes().empty());
  EXPECT_EQ(driver_.MessageBoxes().front().text, "Modify user profile failure! please try again!");
}

TEST_F(UserEditTest, InsertUnitSwitchConvertsTheTypedHeight) {
  HUSEREDIT dlg(1);
  driver_.RunModal(dlg, [&](DialogRobot& r) {
    std::string text;
    // A new user gets the current user's unit system preselected.
    EXPECT_EQ(static_cast<CComboBox*>(r.Item(IDC_USER_UNITS))->GetCurSel(), 1);
    // With no height to convert, this switch shows the one message counted at the end; the switch
    // back adds none.
    r.ChooseComboItem(IDC_USER_UNITS, 0);  // nothing typed yet
    r.ChooseComboItem(IDC_USER_UNITS, 1);
    r.TypeText(IDC_USER_HEIGHT, "175.26");
    r.ChooseComboItem(IDC_USER_UNITS, 0);
    r.Dialog().GetDlgItemText(IDC_USER_HEIGHT, text);
    // An insert has no stored height, so the typed one is converted: 175.26 / 2.54 = 69 inches, 5
    // feet and 9.00.
    EXPECT_EQ(text, "5");
    r.Dialog().GetDlgItemText(IDC_USER_INCHES, text);
    EXPECT_EQ(text, "9.00");
    r.Click(IDCANCEL);
  });
  // Just the message of the first switch: converting a real height is silent.
  ASSERT_EQ(driver_.MessageBoxes().size(), 1u);
  EXPECT_EQ(driver_.MessageBoxes()[0].text, "Invalid Height!");
}

}  // namespace
}  // namespace tv::test

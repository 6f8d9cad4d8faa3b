// The current weight dialog: a weight typed in pounds becomes kilograms in the tracking day's
// weight and under the product key with the chosen user and plan; choosing another user shows
// that user's unit system, and Cancel puts back the one in force at opening.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "desktop/data/DataManager.h"
#include "desktop/data/ProgramFiles.h"
#include "desktop/ui/CurrentWeight.h"
#include "desktop/ui/PageFrame.h"
#include "desktop/ui/Templates.h"
#include "tests/desktop/ui/ShellFixture.h"

namespace tv::test {
namespace {

using mfc::test::DialogRobot;
using mfc::test::Driver;

// Each test seeds users and plans with AddUser, runs the modal dialog under a script that works
// its controls, and checks the outcome after it closes. Dialog and tests meet in theDataManager,
// the tracking day's globals and the product key, so a value that Cancel undoes has to be caught
// inside the script.
class CurrentWeightTest : public ShellTest {
 protected:
  void SetUp() override {
    RegisterShellTemplates();
    CreateProductKey();
    ASSERT_EQ(theDataManager.OpenDatabases(), NOX_OK) << theDataManager.ErrorText;
    TrackingDay = 20260514;
    // Starting from 0 lets a test see that the opening itself sets this weight: the refused comma
    // below ends with the plan's 500.
    TrackingDayWeight = 0;
  }

  // A user with one plan; the first one made becomes current.
  void AddUser(const char* name, WORD units, const char* planName) {
    UserProfileRec user{};
    std::strcpy(user.UserName, name);
    user.Height = 170;
    user.Age = 40;
    user.Units = units;
    // The insert fills in user.UserID, which the plan below needs, so the user has to go in first.
    ASSERT_TRUE(theDataManager.UserDatabase.InsertUserProfile(&user)) << theDataManager.ErrorText;
    ProgramRec plan{};
    plan.UserID = user.UserID;
    std::strcpy(plan.ProgramName, planName);
    plan.CurrentWeight = 500;
    plan.TargetWeight = 70;
    plan.StartDate = 20260501;
    plan.EndDate = 20260801;
    ASSERT_TRUE(theDataManager.UserDatabase.InsertProgram(&plan)) << theDataManager.ErrorText;
    // A current UserID of 0 stands for no user chosen yet, so later calls add users without moving
    // the current one.
    if (theDataManager.CurrentUser.UserID == 0) {
      theDataManager.CurrentUser = user;
      theDataManager.CurrentPlan = plan;
    }
  }

  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const auto& box : driver_.MessageBoxes()) texts.push_back(box.text);
    return texts;
  }
};

TEST_F(CurrentWeightTest, WeightTypedInPoundsIsKeptAndRecordedInKilograms) {
  AddUser("Ann", 0, "Spring");
  AddUser("Bob", 0, "Autumn");
  float kg = 0;
  // LbsToKg writes its result into the first argument: 154 lb * 0.4536 = 69.8544 kg, kept below as
  // "69.85" in LastWeight.
  theDataManager.Calculator.LbsToKg(kg, 154);
  HINPUTCURWEI dialog;
  std::string offered;
  std::string unit;
  const INT_PTR result = driver_.RunModal(dialog, [&](DialogRobot& r) {
    // Both texts are read before the script chooses anything, so they are what the opening offers:
    // 500 kg / 0.4536 = 1102.29 lb.
    offered = Text(r, IDC_WEIGHT_VALUE);
    unit = Text(r, IDC_WEIGHT_UNIT);
    r.ChooseComboItem(IDC_WEIGHT_USERS, 1);
    // Choosing a user leaves the plan list without a choice, and OK is refused in that state, so
    // the plan has to be picked as well.
    r.ChooseComboItem(IDC_WEIGHT_PLANS, 0);
    r.TypeText(IDC_WEIGHT_VALUE, "154");
    r.Click(IDOK);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(offered, "1102.29") << "the plan's start weight, in pounds";
  EXPECT_EQ(unit, "Lb");
  EXPECT_FLOAT_EQ(TrackingDayWeight, kg);
  EXPECT_STREQ(theDataManager.CurrentUser.UserName, "Bob");
  EXPECT_STREQ(theDataManager.CurrentPlan.ProgramName, "Autumn");
  EXPECT_EQ(GetText("LastWeight"), "69.85");
  EXPECT_EQ(GetDword("CurrentUserID", 0), theDataManager.CurrentUser.UserID);
  EXPECT_EQ(GetDword("CurrentProgramID", 0), theDataManager.CurrentPlan.ProgramID);
  EXPECT_TRUE(std::filesystem::exists(DataFile(DailyDatabaseName(theDataManager.CurrentPlan.ProgramID) + ".wde")));
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
}

TEST_F(CurrentWeightTest, AnotherUsersUnitsShowAtOnceAndCancelPutsBackTheUnitsOfTheOpening) {
  AddUser("Ann", 0, "Spring");
  AddUser("Bea", 1, "Summer");
  // A copy, because the dialog changes theDataManager.CurrentUser while it is open.
  const UserProfileRec ann = theDataManager.CurrentUser;
  HINPUTCURWEI dialog;
  std::string unit;
  WORD unitsWhileOpen = 0;
  const INT_PTR result = driver_.RunModal(dialog, [&](DialogRobot& r) {
    r.ChooseComboItem(IDC_WEIGHT_USERS, 1);
    unit = Text(r, IDC_WEIGHT_UNIT);
    // Read while the dialog is open: after Cancel the units are back at 0 and the switch to 1
    // could no longer be seen.
    unitsWhileOpen = theDataManager.CurrentUser.Units;
    // The new user's plans are listed but none is chosen yet.
    r.TypeText(IDC_WEIGHT_VALUE, "70");
    // The number is a good one, but with no plan chosen OK is refused with the same message and
    // the dialog stays open for Cancel.
    r.Click(IDOK);
    r.Click(IDCANCEL);
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(unit, "Kg");
  EXPECT_EQ(unitsWhileOpen, 1);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Invalid Current Weight!"});
  EXPECT_EQ(theDataManager.CurrentUser.Units, 0);
  EXPECT_EQ(theDataManager.CurrentUser.UserID, ann.UserID);
  EXPECT_EQ(GetText("LastWeight"), "");
  EXPECT_EQ(GetDword("CurrentUserID", 0), 0u);
}

TEST_F(CurrentWeightTest, ADecimalCommaIsRefusedAndNothingIsRecorded) {
  AddUser("Ann", 0, "Spring");
  HINPUTCURWEI dialog;
  bool open = false;
  const INT_PTR result = driver_.RunModal(dialog, [&](DialogRobot& r) {
    // With a plan chosen, the comma is the one thing left for OK to refuse.
    r.ChooseComboItem(IDC_WEIGHT_PLANS, 0);
    r.TypeText(IDC_WEIGHT_VALUE, "150,2");
    r.Click(IDOK);
    // Tells a refusal from an OK that ended the dialog; Cancel afterwards gives IDCANCEL only if
    // the dialog was still running.
    open = !dialog.IsEnded();
    r.Click(IDCANCEL);
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_TRUE(open);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Invalid Current Weight!"});
  EXPECT_EQ(TrackingDayWeight, 500) << "the plan's start weight, as the opening found it";
  EXPECT_EQ(GetText("LastWeight"), "");
}

TEST_F(CurrentWeightTest, PictureShowsEveryTextWhole) {
  AddUser("Maximilian Worthington", 0, "Winter Program");
  HINPUTCURWEI dialog;
  // The placeholder makes the test fail if the script never runs, since an empty list would pass
  // as nothing clipped.
  std::vector<std::string> clipped{"not looked at"};
  // The link leads to the running test binary, so the picture lands beside it whatever the working
  // directory is.
  const std::filesystem::path png = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "current_weight.png";
  driver_.RunModal(dialog, [&](DialogRobot& r) {
    EXPECT_TRUE(Driver::SaveWindowPng(r.Dialog(), png.string()));
    clipped = Driver::ClippedTexts(r.Dialog());
    r.Click(IDCANCEL);
  });
  EXPECT_EQ(clipped, std::vector<std::string>{});
}

}  // namespace
}  // namespace tv::test

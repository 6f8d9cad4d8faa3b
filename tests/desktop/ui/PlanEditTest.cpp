// The plan editor through the test driver: each refusal with its message, the new plan's daily
// database and its summary rows, the weights in pounds, the edit, and the failures that must not
// leave a plan half made or end with OK.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "desktop/data/DataManager.h"
#include "desktop/data/ProgramFiles.h"
#include "engine/NoxClasses.h"
#include "desktop/ui/MainDlg.h"
#include "desktop/ui/PlanEdit.h"
#include "desktop/data/ProductKey.h"
#include "desktop/ui/Templates.h"
#include "tests/desktop/ui/ShellFixture.h"

namespace tv::test {
namespace {

using mfc::test::DialogRobot;

// Sets the date and leaves the weekday and the time zero. Months count from 1, so Day(2027, 2, 1)
// is 1 February 2027.
SYSTEMTIME Day(int y, int m, int d) {
  SYSTEMTIME t{};
  t.wYear = static_cast<WORD>(y);
  t.wMonth = static_cast<WORD>(m);
  t.wDay = static_cast<WORD>(d);
  return t;
}

// What is entered into the editor. Weights are text so that a case can hold something that is no
// number, and they are in the user's own unit. The struct keeps bare pointers, so the strings must
// outlive the call to Run.
struct PlanInput {
  const char* name;
  const char* start;
  const char* target;
  SYSTEMTIME from;
  SYSTEMTIME to;
};

// Starts with one user and one plan, Spring, which has id 1 and is current. Run fills in and
// submits the editor, then the tests compare its result and messages with the plan table, the
// current plan in theDataManager and the daily database. The dates rest on a today that lies after
// 13 May and no later than 1 June 2026: the first is refused as past and the second accepted.
class PlanEditTest : public ShellTest {
 protected:
  PlanEditTest() {
    RegisterShellTemplates();
    CreateProductKey();
    SeedUserAndPlan();
    ChooseSeededUser(true);
  }

  // Runs the editor, fills it in, presses OK (then Cancel when it stays open); `boxes` receives
  // the messages that OK showed.
  INT_PTR Run(int mode, const PlanInput& in, std::vector<std::string>* boxes = nullptr) {
    // Mode 1 makes a new plan and mode 0 edits the current one.
    HUSEREDITPORGRAM dlg(mode);
    return driver_.RunModal(dlg, [&](DialogRobot& r) {
      for (auto [id, text] : {std::pair{IDC_PLAN_NAME, in.name}, std::pair{IDC_PLAN_START_WEIGHT, in.start},
                              std::pair{IDC_PLAN_TARGET_WEIGHT, in.target}}) {
        // The fields are emptied first, because in edit mode they already show the plan and typed
        // text could join the old value.
        r.Dialog().SetDlgItemText(id, "");
        r.TypeText(id, text);
      }
      r.PickDate(IDC_PLAN_START_DATE, in.from);
      r.PickDate(IDC_PLAN_END_DATE, in.to);
      // Messages raised while the fields were being filled are dropped, so the count of boxes
      // speaks for the submit alone.
      driver_.ClearMessageBoxes();
      r.Click(IDOK);
      // Messages are appended, so a caller wanting those of one run must pass an empty vector.
      if (boxes) {
        for (const auto& box : driver_.MessageBoxes()) boxes->push_back(box.text);
      }
      // A refusal leaves the dialog open, and this Cancel ends it. Run therefore answers IDCANCEL
      // for a refused plan and IDOK for an accepted one.
      if (!dlg.IsEnded()) r.Click(IDCANCEL);
    });
  }

  // Id 0 selects the plans without narrowing them to one, so the count shows whether a plan was
  // added or left behind.
  int PlanCount() {
    CNoxRecordset rs;
    EXPECT_TRUE(theDataManager.UserDatabase.SelectProgram(rs, 0));
    return rs.GetRecordCount();
  }
};

TEST_F(PlanEditTest, ANameLongerThanItsRecordIsCutAsItIsTyped) {
  HUSEREDITPORGRAM dlg(1);
  std::string shown;
  driver_.RunModal(dlg, [&](DialogRobot& r) {
    // The text has 36 characters; the last seven never get into the field.
    r.TypeText(IDC_PLAN_NAME, "Summer Holiday Weight Loss Programme");
    r.Dialog().GetDlgItemText(IDC_PLAN_NAME, shown);
    r.Click(IDCANCEL);
  });
  EXPECT_EQ(shown, "Summer Holiday Weight Loss Pr") << "the 29 characters a plan name keeps";
}

TEST_F(PlanEditTest, EveryRefusalKeepsTheDialogOpenWithItsMessage) {
  const SYSTEMTIME from = Day(2027, 1, 1);
  struct Case {
    PlanInput in;
    const char* message;
  };
  // Each row spoils one thing in an otherwise good plan of 80 to 70 from 1 January to 1 February
  // 2027, so its message can have just one cause. An end equal to the start is refused like an
  // earlier one, and Spring is the name of the seeded plan.
  const Case cases[] = {
      {{"", "80", "70", from, Day(2027, 2, 1)}, "Plan name cannot be empty!"},
      // Refused as the field is left, before OK is reached.
      {{"Summer", "x", "70", from, Day(2027, 2, 1)}, "Invalid current weight!"},
      {{"Summer", "0", "70", from, Day(2027, 2, 1)}, "Invalid weight value, Please try again!"},
      {{"Summer", "-95", "70", from, Day(2027, 2, 1)}, "Invalid weight value, Please try again!"},
      {{"Summer", "80", "", from, Day(2027, 2, 1)}, "Invalid Target Weight!"},
      {{"Summer", "80", "-5", from, Day(2027, 2, 1)}, "Invalid Target Weight!"},
      {{"Summer", "80", "0", from, Day(2027, 2, 1)}, "Invalid Target Weight!"},
      {{"Summer", "80", "70", from, from}, "Start Date cannot be later than Plan's End Date!"},
      {{"Summer", "80", "70", Day(2027, 2, 1), from}, "Start Date cannot be later than Plan's End Date!"},
      {{"Summer", "80", "70", from, Day(2028, 1, 1)}, "Plan cannot be longer than 366 days!"},
      {{"Spring", "80", "70", from, Day(2027, 2, 1)}, "This plan already exists!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message + std::string(" / ") + c.in.name + "/" + c.in.start + "/" + c.in.target);
    std::vector<std::string> boxes;
    // IDCANCEL comes from Run's own Cancel and so proves that the dialog was still open after OK.
    EXPECT_EQ(Run(1, c.in, &boxes), IDCANCEL);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], c.message);
  }
  // None of the refused plans was stored; the seeded one is still alone.
  EXPECT_EQ(PlanCount(), 1);
}

TEST_F(PlanEditTest, WeightsThatAreNoNumberAndDatesBeforeTodayAreRefusedAsTheyAreEntered) {
  HUSEREDITPORGRAM dlg(1);
  driver_.RunModal(dlg, [&](DialogRobot& r) {
    r.TypeText(IDC_PLAN_START_WEIGHT, "x");
    // Moving the focus away is what triggers the check, so each weight is followed by a move to
    // another field.
    r.Focus(IDC_PLAN_TARGET_WEIGHT);
    // A refused weight gives no BMI, and the field for it stays blank rather than showing zero.
    EXPECT_EQ(Text(r, IDC_PLAN_START_BMI), "");
    EXPECT_EQ(CWnd::GetFocus(), r.Item(IDC_PLAN_START_WEIGHT)) << "the refused weight has the focus again";
    // No clearing is needed here: the refused text is selected when the focus returns, so typing
    // replaces it.
    r.TypeText(IDC_PLAN_START_WEIGHT, "80");
    r.TypeText(IDC_PLAN_TARGET_WEIGHT, "y");
    r.Focus(IDC_PLAN_NAME);
    EXPECT_EQ(CWnd::GetFocus(), r.Item(IDC_PLAN_TARGET_WEIGHT));
    r.TypeText(IDC_PLAN_TARGET_WEIGHT, "70");
    // An empty weight shows a BMI of 0.00.
    r.Dialog().SetDlgItemText(IDC_PLAN_START_WEIGHT, "");
    // Setting the text from code does not leave the field. The focus goes in and out again so that
    // the BMI is worked out for the empty weight.
    r.Focus(IDC_PLAN_START_WEIGHT);
    r.Focus(IDC_PLAN_NAME);
    EXPECT_EQ(Text(r, IDC_PLAN_START_BMI), "0.00");
    r.PickDate(IDC_PLAN_START_DATE, Day(2026, 5, 13));
    r.Click(IDCANCEL);
  });
  std::vector<std::string> texts;
  for (const auto& box : driver_.MessageBoxes()) texts.push_back(box.text);
  // Three boxes in the order of the entries; the empty start weight raised none.
  EXPECT_EQ(texts, (std::vector<std::string>{"Invalid current weight!", "Invalid Target Weight!",
                                             "Selected date cannot be earlier than today!"}));
}

// A start weight that is no number, left for the next field, for OK by a click or by Enter: one
// box says so and the field has the focus again, its text selected; a second box over the first
// (the field losing the focus to the first box) or OK's own refusal after the field's is none.
// Cancel still closes the dialog.
TEST_F(PlanEditTest, OneBadStartWeightIsOneBoxAndTheFieldAgain) {
  // The ways a user can leave the field. The first just moves on, while the other two also submit,
  // which is where a second message could follow the first.
  const struct {
    const char* how;
    std::function<void(DialogRobot&)> leave;
  } ways[] = {
      {"next field", [](DialogRobot& r) { r.Focus(IDC_PLAN_TARGET_WEIGHT); }},
      {"OK clicked", [](DialogRobot& r) { r.Click(IDOK); }},
      {"Enter", [](DialogRobot& r) { r.PressKey(VK_RETURN, IDC_PLAN_START_WEIGHT); }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.how);
    HUSEREDITPORGRAM dlg(1);
    std::vector<std::string> boxes;
    const INT_PTR result = driver_.RunModal(dlg, [&](DialogRobot& r) {
      r.TypeText(IDC_PLAN_NAME, "Summer");
      r.TypeText(IDC_PLAN_TARGET_WEIGHT, "70");
      // Typed last, so that the start weight has the focus when the way of leaving it is tried.
      // The other fields are filled properly and give no message of their own.
      r.TypeText(IDC_PLAN_START_WEIGHT, "8x");
      driver_.ClearMessageBoxes();
      way.leave(r);
      for (const auto& box : driver_.MessageBoxes()) boxes.push_back(box.text);
      EXPECT_EQ(CWnd::GetFocus(), r.Item(IDC_PLAN_START_WEIGHT));
      auto* field = static_cast<CEdit*>(r.Item(IDC_PLAN_START_WEIGHT));
      int from = -1;
      int to = -1;
      field->GetSel(from, to);
      // The range from 0 to 2 covers both characters of the bad text, so the next key typed
      // replaces it.
      EXPECT_EQ(std::pair(from, to), std::pair(0, 2)) << "the text is selected";
      r.Click(IDCANCEL);
    });
    // The bad weight is still in the field at this point, so Cancel must close the dialog without
    // checking it.
    EXPECT_EQ(result, IDCANCEL);
    ASSERT_EQ(boxes.size(), 1u);
    // Either sentence will do, since the field or OK may be the one to speak; what is fixed is
    // that there is one box.
    EXPECT_TRUE(boxes[0] == "Invalid current weight!" || boxes[0] == "Invalid weight value, Please try again!")
        << boxes[0];
  }
  EXPECT_EQ(PlanCount(), 1);
}

TEST_F(PlanEditTest, NewPlanGetsItsOwnDailyDatabaseWithOneSummaryRowPerDay) {
  // A file left behind under the new plan's id carries nothing into it.
  const UserProfileRec user = theDataManager.CurrentUser;
  // Both the first and the last day count, so 1 to 30 June gives the 30 rows expected below.
  ASSERT_EQ(Run(1, {"Summer", "80", "70", Day(2026, 6, 1), Day(2026, 6, 30)}), IDOK);
  const ProgramRec plan = theDataManager.CurrentPlan;
  EXPECT_STREQ(plan.ProgramName, "Summer");
  // The next id after the seeded plan's 1; it also decides which daily database belongs to the
  // plan.
  EXPECT_EQ(plan.ProgramID, 2);
  // Dates are stored as numbers made of year, month and day, so 1 June 2026 is 20260601.
  EXPECT_EQ(plan.StartDate, 20260601u);
  EXPECT_EQ(plan.EndDate, 20260630u);
  EXPECT_EQ(plan.DefaultCaloriesLevel, 2500);
  EXPECT_EQ(PlanCount(), 2);

  CNoxRecordset rs(theDataManager.DailyDatabase.Database);
  // The range is the whole year, wider than the plan, so a row outside June would be counted and
  // fail the test.
  ASSERT_TRUE(theDataManager.DailyDatabase.SelectDailySummaryRange(rs, plan.ProgramID, 20260101, 20261231));
  ASSERT_EQ(rs.GetRecordCount(), 30);
  // The expected value uses the plan's start weight of 80 and 1.2 times the basal rate. It is
  // worked out by the program's own calculator, so the test checks what is passed in and stored,
  // not the formula.
  const float bmr = theDataManager.Calculator.CalcBMR(user.Gender, user.Height, 80, user.Age) * 1.2f;
  DailySummaryRec row;
  // The first row read is the plan's first day, as the date compared next confirms.
  ASSERT_TRUE(theDataManager.DailyDatabase.RsToVar(rs, row, false));
  EXPECT_EQ(row.SumyDate, 20260601u);
  EXPECT_EQ(row.SumyActivityLevel, 65535);
  EXPECT_FLOAT_EQ(row.SumyCurrentWeight, 80);
  EXPECT_NEAR(row.SumyBMR, bmr, 0.01);
  EXPECT_STREQ(row.SumyDailyJournal, " ");

  // The start weight is also saved as a setting, as text with two decimals.
  EXPECT_EQ(GetText("LastWeight"), "80.00");
}

TEST_F(PlanEditTest, PoundsBecomeKilogramsAndALongNameIsCutToItsField) {
  // Units 0 makes the editor read and show pounds. It is set before Run because the weights typed
  // there are taken in the user's unit.
  theDataManager.CurrentUser.Units = 0;
  const std::string longName(40, 'A');
  std::vector<std::string> boxes;
  // The collected boxes serve the failure text: if the plan is refused, the first message is
  // printed, and the check for empty keeps boxes[0] from being read when there is none.
  ASSERT_EQ(Run(1, {longName.c_str(), "150", "140", Day(2026, 6, 1), Day(2026, 6, 30)}, &boxes), IDOK) << (boxes.empty() ? "" : boxes[0]);
  // At 0.45359 kg to the pound, 150 lb are 68.04 kg and 140 lb are 63.50 kg; records hold
  // kilograms whatever the user's unit is.
  EXPECT_NEAR(theDataManager.CurrentPlan.CurrentWeight, 68.04, 0.01);
  EXPECT_NEAR(theDataManager.CurrentPlan.TargetWeight, 63.50, 0.01);
  EXPECT_EQ(std::string(theDataManager.CurrentPlan.ProgramName), longName.substr(0, 29));
  CNoxRecordset rs;
  // Looking the plan up by the 29 characters shows that the stored name was cut too, not just the
  // one in memory.
  ASSERT_TRUE(theDataManager.UserDatabase.SelectProgramByName(rs, longName.substr(0, 29).c_str()));
  EXPECT_EQ(rs.GetRecordCount(), 1);
}

TEST_F(PlanEditTest, EditShowsThePlanAndStoresTheChange) {
  HUSEREDITPORGRAM dlg(0);
  const INT_PTR result = driver_.RunModal(dlg, [&](DialogRobot& r) {
    EXPECT_EQ(Text(r, IDC_PLAN_NAME), "Spring");
    EXPECT_EQ(Text(r, IDC_PLAN_START_WEIGHT), "80.00");
    // 80 / (1.70 x 1.70) = 27.68, and the target of 70 kg gives 24.22 in the same way.
    EXPECT_EQ(Text(r, IDC_PLAN_START_BMI), "27.68");  // 80 kg at 170 cm
    EXPECT_EQ(Text(r, IDC_PLAN_TARGET_BMI), "24.22");
    r.Dialog().SetDlgItemText(IDC_PLAN_TARGET_WEIGHT, "");
    r.TypeText(IDC_PLAN_TARGET_WEIGHT, "65");
    r.PickDate(IDC_PLAN_END_DATE, Day(2026, 9, 1));
    r.Click(IDOK);
  });
  EXPECT_EQ(result, IDOK);
  CNoxRecordset rs;
  ASSERT_TRUE(theDataManager.UserDatabase.SelectProgram(rs, 1));
  ProgramRec stored{};
  ASSERT_TRUE(theDataManager.UserDatabase.RsToVar(rs, &stored));
  // The change has to reach both the stored row and the current plan in memory, so the two are
  // checked separately.
  EXPECT_FLOAT_EQ(stored.TargetWeight, 65);
  EXPECT_EQ(stored.EndDate, 20260901u);
  EXPECT_FLOAT_EQ(theDataManager.CurrentPlan.TargetWeight, 65);
}

// The summary rows of the plan in the daily database file of `owner`'s plan id.
int RowsOfPlanIn(WORD owner, WORD plan) {
  // Switches the open daily database and leaves it switched. Callers that need another one open
  // afterwards must change it themselves.
  EXPECT_TRUE(theDataManager.ChangeDailyDatabase(DailyDatabaseName(owner).c_str())) << theDataManager.ErrorText;
  CNoxRecordset rs(theDataManager.DailyDatabase.Database);
  EXPECT_TRUE(theDataManager.DailyDatabase.SelectDailySummaryRange(rs, plan, 20260101, 20271231));
  return rs.GetRecordCount();
}

TEST_F(PlanEditTest, APlansDayRowsGoToItsOwnDailyDatabaseWhicheverIsOpen) {
  // A second plan made current opens its own daily database; the first plan is then chosen again
  // (as the users page does) while the second's file stays open.
  const ProgramRec spring = theDataManager.CurrentPlan;
  ASSERT_EQ(Run(1, {"Summer", "80", "70", Day(2026, 6, 1), Day(2026, 6, 30)}), IDOK);
  const WORD summer = theDataManager.CurrentPlan.ProgramID;
  ASSERT_NE(summer, spring.ProgramID);
  // Assigning the record does not touch the daily database, so Summer's file stays open while
  // Spring is current. That mismatch is what the edit below has to cope with.
  theDataManager.CurrentPlan = spring;
  HUSEREDITPORGRAM dlg(0);
  ASSERT_EQ(driver_.RunModal(dlg,
                             [&](DialogRobot& r) {
                               // Moving the end later is what makes new day rows necessary; they
                               // are the ones looked for in both files.
                               r.PickDate(IDC_PLAN_END_DATE, Day(2026, 8, 11));
                               r.Click(IDOK);
                             }),
            IDOK);
  // Rows are asked for by Spring's id in Summer's file, where any hit would mean they were written
  // to whichever database was open.
  EXPECT_EQ(RowsOfPlanIn(summer, spring.ProgramID), 0);
  // Summer's own 30 days of June must come through the edit of the other plan untouched.
  EXPECT_EQ(RowsOfPlanIn(summer, summer), 30);
  EXPECT_EQ(RowsOfPlanIn(spring.ProgramID, spring.ProgramID), 10);  // 2026-08-02 to 2026-08-11
}

TEST_F(PlanEditTest, RefusedInsertKeepsTheDialogOpenWithTheSentence) {
  // A name of 29 quotes fills its field but not the name column once escaped, so the data layer
  // refuses the insert.
  const std::string quotes(29, '\'');
  const ProgramRec before = theDataManager.CurrentPlan;
  HUSEREDITPORGRAM dlg(1);
  const INT_PTR result = driver_.RunModal(dlg, [&](DialogRobot& r) {
    // The text is set directly instead of typed. The other fields get valid values, so the name is
    // the one thing that can be refused.
    r.Dialog().SetDlgItemText(IDC_PLAN_NAME, quotes.c_str());
    r.TypeText(IDC_PLAN_START_WEIGHT, "80");
    r.TypeText(IDC_PLAN_TARGET_WEIGHT, "70");
    r.PickDate(IDC_PLAN_END_DATE, Day(2026, 6, 30));
    driver_.ClearMessageBoxes();
    r.Click(IDOK);
    // Checked before Cancel is clicked, since afterwards the dialog has ended in any case.
    EXPECT_FALSE(dlg.IsEnded());
    r.Click(IDCANCEL);
  });
  EXPECT_EQ(result, IDCANCEL);
  ASSERT_FALSE(driver_.MessageBoxes().empty());
  EXPECT_EQ(driver_.MessageBoxes().front().text, "There maybe too many quotes in name!");
  // The plan current before the attempt must still be current; a refused insert may not leave a
  // half made one in its place.
  EXPECT_EQ(theDataManager.CurrentPlan.ProgramID, before.ProgramID);
  EXPECT_EQ(PlanCount(), 1);
}

TEST_F(PlanEditTest, EveryDataLayerFailureShowsTheDataLayersSentence) {
  struct Case {
    const char* what;
    // Brings about the failure just before the editor runs. The changes are made to the shared
    // data manager and are not undone between cases.
    std::function<void()> arrange;
    int mode;
    const char* sentence;
  };
  const Case cases[] = {
      // No key is left for a new plan.
      {"keys used up",
       [] {
         // The row is written straight to the table with the id 9999, after which the insert finds
         // no further id to give.
         ASSERT_EQ(CNoxTable(theDataManager.UserDatabase.Database.GetHandle())
                       .ExecuteInsert("INSERT INTO Program(ProgramID,UserID,ProgramName,CurrentWeight,TargetWeight,"
                                      "StartDate,EndDate,AutoTracking,DefaultActiveLevel,DefaultCaloriesLevel) "
                                      "VALUES(9999,1,'Last',80.00,70.00,20260501,20260601,0,0,2500)"),
                   NOX_OK);
       },
       1, "Insert Plan failure! please try again!"},
      // The name lookup fails before the insert would.
      {"closed database", [] { theDataManager.UserDatabase.CloseDatabase(); }, 1,
       "Look for Plan Information failure! Please try again!"},
      {"closed database, edit", [] { theDataManager.UserDatabase.CloseDatabase(); }, 0,
       "Look for Plan Information failure! Please try again!"},
  };
  // In this order: the closed database stays closed.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the text of an earlier failure, so that a case cannot pass on a sentence left over
    // from the one before.
    std::memset(theDataManager.ErrorText, 0, sizeof theDataManager.ErrorText);
    c.arrange();
    std::vector<std::string> boxes;
    EXPECT_EQ(Run(c.mode, {"Summer", "80", "70", Day(2026, 6, 1), Day(2026, 6, 30)}, &boxes), IDCANCEL);
    // One box per failure: the sentence is not followed by a second, more general message.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], c.sentence);
  }
}

TEST_F(PlanEditTest, NewPlanWhoseDailyDatabaseCannotBeOpenedIsRemovedAgain) {
  // Opens Spring's daily database so that there is one to go back to. The new plan will get id 2,
  // so the text written to DailyDB2 next stands exactly where its database would be opened, and
  // opening it fails.
  ASSERT_TRUE(theDataManager.ChangeDailyDatabase("DailyDB1"));
  { std::ofstream(DataFile("DailyDB2.wde"), std::ios::binary) << "not a database file"; }
  std::vector<std::string> boxes;
  EXPECT_EQ(Run(1, {"Summer", "80", "70", Day(2026, 6, 1), Day(2026, 6, 30)}, &boxes), IDCANCEL);
  ASSERT_FALSE(boxes.empty());
  // The last box is compared because others may come before it; this one has to be the final word.
  EXPECT_EQ(boxes.back(), "An error has occurred in creating a new database!");
  // The plan's row is stored before its daily database is opened, so a failure there has to take
  // the row out again.
  EXPECT_EQ(PlanCount(), 1);
  EXPECT_EQ(theDataManager.CurrentPlan.ProgramID, 1);
  // The daily database of the plan before is open again.
  CNoxRecordset rs(theDataManager.DailyDatabase.Database);
  // The query has to run, whether or not it finds a row; that needs an open and readable database.
  EXPECT_TRUE(theDataManager.DailyDatabase.SelectDailySummary(rs, 1, 20260501));
  EXPECT_NE(theDataManager.DailyDatabase.Database.GetHandle(), nullptr);
}

}  // namespace
}  // namespace tv::test

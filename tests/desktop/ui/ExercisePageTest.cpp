// The exercise catalogue page as the program shows it: calories per kilogram or per pound, the
// in-program exercise clipboard (Copy, Cut and what the exercise tracking dialog can paste
// afterwards), group and subgroup inserts, renames and deletes shown at once, edits that keep the
// stored calories, and a picture of the page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "desktop/data/DataManager.h"
#include "desktop/ui/ExerciseEdit.h"
#include "desktop/ui/ExercisePage.h"
#include "desktop/ui/ExerciseTracking.h"
#include "desktop/ui/MainDlg.h"
#include "desktop/ui/PageFrame.h"
#include "desktop/ui/SharedState.h"
#include "desktop/ui/Templates.h"
#include "tests/desktop/ui/ShellFixture.h"

namespace tv::test {
namespace {

using mfc::test::DialogRobot;
using mfc::test::Driver;

// One message box reduced to its caption and text. The defaulted equality compares both members,
// so a test can match a whole vector of boxes in one EXPECT_EQ; icon and buttons are not kept.
struct Box {
  std::string caption;
  std::string text;
  bool operator==(const Box&) const = default;
};
// GoogleTest finds this by argument-dependent lookup and prints "caption: text" when a comparison
// of boxes fails. It has to stay in the namespace of Box for that.
std::ostream& operator<<(std::ostream& os, const Box& b) { return os << b.caption << ": " << b.text; }

// The answer of both Copy and Cut when no exercise is selected. Edit and Delete answer with
// another sentence, which their test spells out itself.
const Box kSelectFirst{"Error!", "Please select one item first."};

// Seeds a catalogue through theDataManager, then runs each test's body on the page of a running
// program. Bodies work the page through a DialogRobot and check three things against each other:
// the texts shown, the rows stored, and the message boxes the driver recorded. Stored names are in
// capitals while the page shows them with capitalised words, so "JOGGING" in a row and "Jogging"
// in a control are the same exercise.
class ExercisePageTest : public ShellTest {
 protected:
  void SetUp() override {
    CreateProductKey();
    // Has to be set before OnPage starts the program, since OnPage ends by choosing Quit and
    // queues no answer for a question.
    SetDword("ModifyDate", 20260514);  // no backup due, so quitting asks nothing
    SeedUserAndPlan();  // Ann, in kilograms
    // A failed ASSERT inside a helper returns only from that helper, so without this check the
    // inserts below would run on a half-made data folder.
    if (HasFatalFailure()) return;

    // A group that sorts first, with two subgroups: one with two exercises, one without any.
    group_ = AddGroup("AAA CARDIO");
    running_ = AddSub(group_, "RUNNING");
    swimming_ = AddSub(group_, "SWIMMING");
    // 4.4091712 per kilogram is 2.00 per pound, 4.4091712 / 2.2046, and rounds to 4.41 on screen.
    // The stored value therefore differs from both of its displayed forms.
    AddExercise(running_, "JOGGING", 10, 4.4091712f);
    AddExercise(running_, "SPRINT", 1, 0.25f);
  }

  // The insert writes the new ID into the record, which is where the returned value comes from.
  // The name must fit the record's array with its terminator, because strcpy checks no length.
  static WORD AddGroup(const char* name) {
    ExerciseGroupRec g{};
    std::strcpy(g.ExerciseGroupName, name);
    EXPECT_TRUE(theDataManager.ExerciseDatabase.InsertExerciseGroup(g)) << theDataManager.ErrorText;
    return g.ExerciseGroupID;
  }
  static WORD AddSub(WORD group, const char* name) {
    ExerciseSubGroupRec s{};
    s.ExerciseGroupID = group;
    std::strcpy(s.ExerciseSubGroupName, name);
    EXPECT_TRUE(theDataManager.ExerciseDatabase.InsertExerciseSubGroup(s)) << theDataManager.ErrorText;
    return s.ExerciseSubGroupID;
  }
  // Files the exercise under group_ whatever subgroup is given, so `sub` has to be a subgroup of
  // that group.
  void AddExercise(WORD sub, const char* name, WORD minutes, float calories) const {
    ExerciseRec e{};
    e.ExerciseGroupID = group_;
    e.ExerciseSubGroupID = sub;
    std::strcpy(e.ExerciseName, name);
    e.TimeUnit = minutes;
    e.Calories = calories;
    EXPECT_TRUE(theDataManager.ExerciseDatabase.InsertExercise(e)) << theDataManager.ErrorText;
  }

  // The stored exercises of a subgroup (0: of the group), in name order.
  static std::vector<ExerciseRec> Stored(WORD group, WORD sub) {
    std::vector<ExerciseRec> rows;
    CNoxRecordset rs;
    // EXPECT is used here and not ASSERT because ASSERT returns without a value, which does not
    // compile in a function that returns rows. After a failed select the test goes on with
    // whatever was read.
    EXPECT_TRUE(theDataManager.ExerciseDatabase.SelectExercise(rs, static_cast<short>(group), static_cast<short>(sub)));
    datalayer::ForEachRow(rs, [&] {
      ExerciseRec e{};
      EXPECT_TRUE(theDataManager.ExerciseDatabase.RsToVar(rs, e));
      rows.push_back(e);
      return true;
    });
    return rows;
  }
  // Gives the names as stored, in capitals, so expected lists must not use the page's spelling.
  static std::vector<std::string> Names(WORD group, WORD sub) {
    std::vector<std::string> names;
    for (const ExerciseRec& e : Stored(group, sub)) names.push_back(e.ExerciseName);
    return names;
  }
  static std::vector<std::string> Subs(WORD group) {
    std::vector<std::string> names;
    CNoxRecordset rs;
    // The last argument 0 asks for every subgroup of the group, as 0 does for the subgroup in
    // Stored.
    EXPECT_TRUE(theDataManager.ExerciseDatabase.SelectExerciseSubGroup(rs, static_cast<short>(group), 0));
    datalayer::ForEachRow(rs, [&] {
      ExerciseSubGroupRec s{};
      EXPECT_TRUE(theDataManager.ExerciseDatabase.RsToVar(rs, s));
      names.push_back(s.ExerciseSubGroupName);
      return true;
    });
    return names;
  }
  // Needs a real ID: 0 selects all groups, so the answer would then be true as soon as the
  // catalogue holds one.
  static bool GroupExists(WORD group) {
    CNoxRecordset rs;
    EXPECT_TRUE(theDataManager.ExerciseDatabase.SelectExerciseGroup(rs, static_cast<short>(group)));
    return rs.GetRecordCount() > 0;
  }

  // Starts the program, opens the exercise page from the main window and runs `body` on it.
  void OnPage(const std::function<void(DialogRobot& page)>& body) {
    // The fixture's own databases are closed before the program starts on the same data. Seeding
    // therefore belongs before OnPage, or inside the body, where theDataManager is open again.
    CloseDatabases();
    // An ASSERT in the callback leaves only the callback. This flag makes the test fail as well
    // when the program never gets as far as running the body.
    bool ran = false;
    RunProgram([&](DialogRobot& main) {
      main.Click(IDC_BTN_EXERCISE_DATABASE);
      CDialog* page = PageSlot(PageKind::kExerciseDatabase);
      ASSERT_NE(page, nullptr);
      DialogRobot robot(*page);
      body(robot);
      ran = true;
      // Quit comes after the body because the page and the robot on it are only usable while the
      // program runs.
      main.ChooseMenuItem(ID_FILE_QUIT);
    });
    EXPECT_TRUE(ran);
    // The streamed part is evaluated only when the expectation fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(driver_.Errors().empty()) << driver_.Errors().front();
  }

  // The exercise page open now, as the program keeps it.
  static const HEXERCISEDATABASE& Page() {
    // The cast is unchecked and the slot is dereferenced directly, so call this only inside an
    // OnPage body, while the exercise page is open.
    return static_cast<const HEXERCISEDATABASE&>(*PageSlot(PageKind::kExerciseDatabase));
  }

  static std::string Text(DialogRobot& r, int id) {
    std::string text;
    r.Dialog().GetDlgItemText(id, text);
    return text;
  }
  static int Count(DialogRobot& r, int id) { return static_cast<CComboBox*>(r.Item(id))->GetCount(); }
  // The message boxes shown since the last call.
  std::vector<Box> Boxes() {
    std::vector<Box> boxes;
    for (const auto& box : driver_.MessageBoxes()) boxes.push_back({box.caption, box.text});
    // Clearing makes each call answer for the steps since the previous one. A second call in a row
    // returns nothing, so a test that needs the boxes twice has to keep the vector.
    driver_.ClearMessageBoxes();
    return boxes;
  }
  // Always in the order group, subgroup, exercise. A control with nothing chosen gives an empty
  // string, so a subgroup without exercises ends in "".
  static std::vector<std::string> Chosen(DialogRobot& r) {
    return {Text(r, IDC_EXERDB_GROUP), Text(r, IDC_EXERDB_SUBGROUP), Text(r, IDC_EXERDB_EXERCISE)};
  }
  // Queues the script for the next name dialog, so it must be called before the click that opens
  // it. The lambda keeps only the pointer, and the text has to live until the dialog has run;
  // string literals do.
  void QueueName(const char* name) {
    driver_.QueueDialog([name](DialogRobot& d) {
      d.TypeText(IDC_EXERNAME_NAME, name);
      d.Click(IDOK);
    });
  }

  // The IDs are 0 until SetUp has inserted the records, and 0 means "all" to the select calls.
  WORD group_ = 0;
  WORD running_ = 0;
  WORD swimming_ = 0;
};

TEST_F(ExercisePageTest, ShowsCaloriesPerKilogramOrPerPound) {
  OnPage([&](DialogRobot& page) {
    EXPECT_EQ(Chosen(page), (std::vector<std::string>{"Aaa Cardio", "Running", "Jogging"}));
    EXPECT_EQ(Text(page, IDC_EXERDB_USER), "Ann");
    EXPECT_EQ(Text(page, IDC_EXERDB_TIME_UNIT), "10");
    EXPECT_EQ(Text(page, IDC_EXERDB_CALORIES), "4.41");

    // Changing the unit does not repaint the page by itself. Choosing the same exercise again
    // makes it write its fields anew, now for a user in pounds (Units 0).
    theDataManager.CurrentUser.Units = 0;
    page.ChooseComboText(IDC_EXERDB_EXERCISE, "Jogging");
    EXPECT_EQ(Text(page, IDC_EXERDB_CALORIES), "2.00") << "per pound";
    // 4.40917f and the seeded 4.4091712f are about three float steps apart, inside the four that
    // EXPECT_FLOAT_EQ allows. A value converted to pounds and left in the record, about 2.0, would
    // fail.
    EXPECT_FLOAT_EQ(Page().item().Calories, 4.40917f) << "the record stays per kilogram";

    // A subgroup without exercises: empty fields and nothing to copy, cut, edit or delete.
    page.ChooseComboText(IDC_EXERDB_SUBGROUP, "Swimming");
    EXPECT_EQ(Count(page, IDC_EXERDB_EXERCISE), 0);
    EXPECT_EQ(Text(page, IDC_EXERDB_TIME_UNIT), "");
    EXPECT_EQ(Text(page, IDC_EXERDB_CALORIES), "");
    // The clicks follow the order of this list and so do the expected boxes: Copy and Cut give the
    // short sentence, Edit and Delete the one that names the Exercise Item.
    for (int id : {IDC_EXERDB_COPY, IDC_EXERDB_CUT, IDC_EXERDB_EDIT_EXERCISE, IDC_EXERDB_DELETE_EXERCISE}) page.Click(id);
    const Box selectExercise{"Error!", "Please select one Exercise Item first."};
    EXPECT_EQ(Boxes(), (std::vector<Box>{kSelectFirst, kSelectFirst, selectExercise, selectExercise}));
    // Group ID 0 means the clipboard holds no exercise, so the refused Copy and Cut left it empty.
    EXPECT_EQ(ExerciseClipboard.Exercise.ExerciseGroupID, 0);
    EXPECT_EQ(Names(group_, 0), (std::vector<std::string>{"JOGGING", "SPRINT"}));
  });
}

TEST_F(ExercisePageTest, CopyIsPastedInTheTrackingDialogAndCutTakesTheExerciseOut) {
  OnPage([&](DialogRobot& page) {
    page.Click(IDC_EXERDB_COPY);
    EXPECT_EQ(Boxes(), std::vector<Box>{});
    // Rows come in name order, so index 0 is JOGGING, the exercise the page shows when it opens.
    const ExerciseRec jogging = Stored(group_, running_)[0];
    EXPECT_EQ(ExerciseClipboard.Copied, 1);
    // memcmp looks at every byte, padding and the rest of the name array included. It can only
    // match because Stored reads into a zeroed record; a field changed or rounded on the way to
    // the clipboard would show up here.
    EXPECT_EQ(std::memcmp(&ExerciseClipboard.Exercise, &jogging, sizeof jogging), 0) << "the row as stored";

    HEXERTRACKIN tracking;
    driver_.RunModal(tracking, [&](DialogRobot& d) {
      ASSERT_TRUE(d.Item(IDC_EXTRACK_PASTE)->IsWindowEnabled());
      d.Click(IDC_EXTRACK_PASTE);
      EXPECT_EQ(Text(d, IDC_EXTRACK_GROUP), "Aaa Cardio");
      EXPECT_EQ(Text(d, IDC_EXTRACK_SUBGROUP), "Running");
      EXPECT_EQ(Text(d, IDC_EXTRACK_ITEM), "Jogging");
      // Leaving with Cancel keeps the paste a matter of what the dialog shows; no tracking entry
      // is confirmed.
      d.Click(IDCANCEL);
    });
    EXPECT_EQ(Boxes(), std::vector<Box>{});

    // Cut: the exercise leaves the catalogue without a question, the clipboard keeps it.
    page.ChooseComboText(IDC_EXERDB_EXERCISE, "Sprint");
    page.Click(IDC_EXERDB_CUT);
    EXPECT_EQ(Boxes(), std::vector<Box>{});
    EXPECT_EQ(Names(group_, running_), std::vector<std::string>{"JOGGING"});
    // Cut fills the clipboard but leaves Copied at 0, and that flag decides whether Paste is
    // enabled in the tracking dialog opened next.
    EXPECT_EQ(ExerciseClipboard.Copied, 0);
    EXPECT_EQ(std::string(ExerciseClipboard.Exercise.ExerciseName), "SPRINT");
    EXPECT_EQ(Chosen(page), (std::vector<std::string>{"Aaa Cardio", "Running", "Jogging"}));

    HEXERTRACKIN after;
    driver_.RunModal(after, [&](DialogRobot& d) {
      EXPECT_FALSE(d.Item(IDC_EXTRACK_PASTE)->IsWindowEnabled());
      d.Click(IDCANCEL);
    });

    // The last exercise cut: empty fields, the clipboard holds it.
    page.Click(IDC_EXERDB_CUT);
    EXPECT_EQ(Names(group_, running_), std::vector<std::string>{});
    EXPECT_EQ(std::string(ExerciseClipboard.Exercise.ExerciseName), "JOGGING");
    EXPECT_EQ(Count(page, IDC_EXERDB_EXERCISE), 0);
    EXPECT_EQ(Text(page, IDC_EXERDB_CALORIES), "");
    EXPECT_EQ(Boxes(), std::vector<Box>{});
  });
}

TEST_F(ExercisePageTest, RefusedCutLeavesThePageAsItWas) {
  OnPage([&](DialogRobot& page) {
    page.ChooseComboText(IDC_EXERDB_EXERCISE, "Sprint");
    // Closing the database under the open page makes the delete inside Cut fail, while the page
    // still has its texts to show.
    theDataManager.ExerciseDatabase.CloseDatabase();
    page.Click(IDC_EXERDB_CUT);
    // Kept in a variable because Boxes() clears the record and the checks below need it several
    // times.
    const std::vector<Box> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Error!");
    EXPECT_EQ(boxes[0].text, theDataManager.ErrorText);
    // Without this the comparison with ErrorText would also pass if both were empty.
    EXPECT_FALSE(boxes[0].text.empty());
    EXPECT_EQ(Chosen(page), (std::vector<std::string>{"Aaa Cardio", "Running", "Sprint"}));
    EXPECT_EQ(Text(page, IDC_EXERDB_CALORIES), "0.25");
  });
  // The body closed the exercise database, so it must be opened again before the stored rows can
  // be read.
  ASSERT_EQ(theDataManager.OpenDatabases(), NOX_OK) << theDataManager.ErrorText;
  EXPECT_EQ(Names(group_, running_), (std::vector<std::string>{"JOGGING", "SPRINT"}));
}

TEST_F(ExercisePageTest, GroupsAndSubgroupsInsertRenameAndDeleteShowAtOnce) {
  OnPage([&](DialogRobot& page) {
    // Each name dialog is told what it asks for, with no name left over from before.
    std::vector<std::string> prompts;
    for (int id : {IDC_EXERDB_INSERT_GROUP, IDC_EXERDB_EDIT_GROUP, IDC_EXERDB_INSERT_SUBGROUP,
                   IDC_EXERDB_EDIT_SUBGROUP}) {
      // The script captures `prompts` by reference. That holds because the click below runs the
      // dialog to its end before the loop goes on.
      driver_.QueueDialog([&](DialogRobot& d) {
        prompts.push_back(Text(d, IDC_EXERNAME_PROMPT));
        EXPECT_EQ(Text(d, IDC_EXERNAME_NAME), "");
        d.Click(IDCANCEL);
      });
      page.Click(id);
    }
    EXPECT_EQ(prompts, (std::vector<std::string>{"Insert Exercise Group:", "Rename Exercise Group Name:",
                                                 "Insert Exercise Subgroup:", "Rename Exercise Subgroup Name:"}));

    // The apostrophe and the percent sign have to come through storing and display unchanged. The
    // space after "aa" sorts before a third "a", which puts this group ahead of "Aaa Cardio".
    QueueName("aa mum's 100% moves");
    page.Click(IDC_EXERDB_INSERT_GROUP);
    EXPECT_EQ(Text(page, IDC_EXERDB_GROUP), "Aa Mum's 100% Moves");
    // Remembered now because the group is renamed below; the ID stays the same, so Subs(moves)
    // still finds its subgroups afterwards.
    const WORD moves = Page().group().ExerciseGroupID;
    ASSERT_NE(moves, group_);
    EXPECT_EQ(Count(page, IDC_EXERDB_SUBGROUP), 0);

    QueueName("yoga");
    page.Click(IDC_EXERDB_INSERT_SUBGROUP);
    EXPECT_EQ(Chosen(page), (std::vector<std::string>{"Aa Mum's 100% Moves", "Yoga", ""}));
    EXPECT_EQ(Subs(moves), std::vector<std::string>{"YOGA"});

    QueueName("aa stretching");
    page.Click(IDC_EXERDB_EDIT_GROUP);
    QueueName("hatha yoga");
    page.Click(IDC_EXERDB_EDIT_SUBGROUP);
    EXPECT_EQ(Chosen(page), (std::vector<std::string>{"Aa Stretching", "Hatha Yoga", ""}));
    EXPECT_EQ(Subs(moves), std::vector<std::string>{"HATHA YOGA"});

    // A name the data layer refuses (all quotes) brings its sentence and the page stays.
    QueueName("'''''''''''''''''''''''''''''");
    page.Click(IDC_EXERDB_INSERT_SUBGROUP);
    const std::vector<Box> refused = Boxes();
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].text, theDataManager.ErrorText);
    EXPECT_EQ(Chosen(page), (std::vector<std::string>{"Aa Stretching", "Hatha Yoga", ""}));
    EXPECT_EQ(Subs(moves), std::vector<std::string>{"HATHA YOGA"});

    // Deletes take everything under them.
    const Box askSub{"Trimvantage Version 4.1", "Are you sure to delete this Exercise Subgroup?"};
    const Box askGroup{"Trimvantage Version 4.1", "Are you sure to delete this Exercise Group?"};
    page.ChooseComboText(IDC_EXERDB_GROUP, "Aaa Cardio");
    // Answers are used in order, one for each question: the first Delete gets No and must leave
    // both subgroups, the second gets Yes.
    driver_.AnswerMessageBoxes({IDNO, IDYES});
    page.Click(IDC_EXERDB_DELETE_SUBGROUP);
    EXPECT_EQ(Subs(group_), (std::vector<std::string>{"RUNNING", "SWIMMING"}));
    page.Click(IDC_EXERDB_DELETE_SUBGROUP);
    EXPECT_EQ(Boxes(), (std::vector<Box>{askSub, askSub}));
    EXPECT_EQ(Subs(group_), std::vector<std::string>{"SWIMMING"});
    // JOGGING and SPRINT were both in RUNNING, so the whole group is without exercises once that
    // subgroup is gone.
    EXPECT_EQ(Names(group_, 0), std::vector<std::string>{});
    EXPECT_EQ(Chosen(page), (std::vector<std::string>{"Aaa Cardio", "Swimming", ""}));

    // Written straight to the database to give the group delete an exercise to take along. Without
    // it the later check for no exercises would pass on a group that was already empty.
    AddExercise(swimming_, "CRAWL", 30, 9);
    driver_.AnswerMessageBoxes({IDYES});
    page.Click(IDC_EXERDB_DELETE_GROUP);
    EXPECT_EQ(Boxes(), std::vector<Box>{askGroup});
    EXPECT_FALSE(GroupExists(group_));
    EXPECT_EQ(Subs(group_), std::vector<std::string>{});
    EXPECT_EQ(Names(group_, 0), std::vector<std::string>{});
    EXPECT_TRUE(GroupExists(moves));
    EXPECT_EQ(Text(page, IDC_EXERDB_GROUP), "Aa Stretching") << "the first group left is shown";

    // Cancelled dialogs change nothing.
    for (int id : {IDC_EXERDB_INSERT_GROUP, IDC_EXERDB_EDIT_GROUP, IDC_EXERDB_INSERT_SUBGROUP,
                   IDC_EXERDB_EDIT_SUBGROUP}) {
      driver_.QueueDialog([](DialogRobot& d) {
        // A name is typed before Cancel, so a page that took the text regardless would insert or
        // rename something and fail the check below.
        d.TypeText(IDC_EXERNAME_NAME, "cancelled");
        d.Click(IDCANCEL);
      });
      page.Click(id);
    }
    EXPECT_EQ(Subs(moves), std::vector<std::string>{"HATHA YOGA"});
    EXPECT_EQ(Boxes(), std::vector<Box>{});
  });
}

TEST_F(ExercisePageTest, ANameInUseIsRefusedForARenameAsForAnInsert) {
  // Added before the program starts, and it sorts after "AAA CARDIO", so the page still opens on
  // that group.
  const WORD strength = AddGroup("STRENGTH");
  const Box duplicate{"Error!", "Duplicated or invalid name, please use another name!"};
  OnPage([&](DialogRobot& page) {
    struct Case {
      const char* what;
      int button;
      const char* name;
    };
    // Names in use whatever their case; the group shown is the first, "Aaa Cardio".
    const Case cases[] = {
        {"group insert", IDC_EXERDB_INSERT_GROUP, "strength"},
        {"group rename", IDC_EXERDB_EDIT_GROUP, "Strength"},
        {"subgroup insert", IDC_EXERDB_INSERT_SUBGROUP, "swimming"},
        {"subgroup rename", IDC_EXERDB_EDIT_SUBGROUP, "SWIMMING"},
    };
    for (const Case& c : cases) {
      // Names the case in a failure message, since all four share the same expectations.
      SCOPED_TRACE(c.what);
      QueueName(c.name);
      page.Click(c.button);
      EXPECT_EQ(Boxes(), std::vector<Box>{duplicate});
    }
    // A group keeps its own name when renamed to it.
    QueueName("aaa cardio");
    page.Click(IDC_EXERDB_EDIT_GROUP);
    // The search for a name in use must not count the group being renamed, or this would bring the
    // duplicate message.
    EXPECT_EQ(Boxes(), std::vector<Box>{});
  });
  std::vector<std::string> groups;
  CNoxRecordset rs;
  // ID 0 selects all groups. The program has ended by now, so this reads what was really stored
  // and not what the page showed.
  ASSERT_TRUE(theDataManager.ExerciseDatabase.SelectExerciseGroup(rs, 0));
  datalayer::ForEachRow(rs, [&] {
    ExerciseGroupRec g{};
    EXPECT_TRUE(theDataManager.ExerciseDatabase.RsToVar(rs, g));
    groups.push_back(g.ExerciseGroupName);
    return true;
  });
  // Exactly one of each: two would mean a refused insert or rename got through, none that a rename
  // replaced the name.
  EXPECT_EQ(std::count(groups.begin(), groups.end(), "AAA CARDIO"), 1);
  EXPECT_EQ(std::count(groups.begin(), groups.end(), "STRENGTH"), 1);
  EXPECT_TRUE(GroupExists(strength));
  EXPECT_EQ(Subs(group_), (std::vector<std::string>{"RUNNING", "SWIMMING"}));
}

TEST_F(ExercisePageTest, InsertedExerciseIsShownAndRefusalsKeepThePage) {
  // Queues the answers for the insert dialog, then clicks the button that opens it. Each use
  // enters 20 minutes and 3 calories, so only the name decides whether the insert succeeds.
  auto insert = [&](DialogRobot& page, const char* name) {
    driver_.QueueDialog([name](DialogRobot& d) {
      d.TypeText(IDC_EXEREDIT_NAME, name);
      d.TypeText(IDC_EXEREDIT_TIME, "20");
      d.TypeText(IDC_EXEREDIT_CALORIES, "3");
      d.Click(IDOK);
    });
    page.Click(IDC_EXERDB_INSERT_EXERCISE);
  };
  AddGroup("AAB EMPTY");
  OnPage([&](DialogRobot& page) {
    insert(page, "skipping");
    EXPECT_EQ(Names(group_, running_), (std::vector<std::string>{"JOGGING", "SKIPPING", "SPRINT"}));
    // The page moves to the new exercise, although in name order it stands between the two that
    // were there.
    EXPECT_EQ(Chosen(page), (std::vector<std::string>{"Aaa Cardio", "Running", "Skipping"}));
    EXPECT_EQ(Text(page, IDC_EXERDB_TIME_UNIT), "20");
    EXPECT_EQ(Boxes(), std::vector<Box>{});

    // A group without subgroups: OK is refused with the reason while the dialog and what was
    // typed stay, so that nothing is lost before the user cancels.
    page.ChooseComboText(IDC_EXERDB_GROUP, "Aab Empty");
    EXPECT_EQ(Count(page, IDC_EXERDB_SUBGROUP), 0);
    // Starts as false so that the test also fails if the dialog was never shown.
    bool stayedOpen = false;
    std::string kept;
    driver_.QueueDialog([&](DialogRobot& d) {
      d.TypeText(IDC_EXEREDIT_NAME, "loose");
      d.TypeText(IDC_EXEREDIT_TIME, "20");
      d.TypeText(IDC_EXEREDIT_CALORIES, "3");
      d.Click(IDOK);
      // Asked right after OK, while the dialog object still exists. Cancel is clicked only if OK
      // left it open, as an ended dialog needs no second end.
      stayedOpen = !static_cast<CDialog&>(d.Dialog()).IsEnded();
      d.Dialog().GetDlgItemText(IDC_EXEREDIT_NAME, kept);
      if (stayedOpen) d.Click(IDCANCEL);
    });
    page.Click(IDC_EXERDB_INSERT_EXERCISE);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(kept, "loose");
    EXPECT_EQ(Boxes(), (std::vector<Box>{{"Error!", "This exercise group has no subgroup. Please insert an Exercise "
                                                    "Subgroup first, then insert the exercise into it."}}));
    EXPECT_EQ(Names(group_, 0), (std::vector<std::string>{"JOGGING", "SKIPPING", "SPRINT"}));

    // Refused: a name taken. The page keeps the exercise it shows, and Copy takes that one, not
    // the refused values.
    page.ChooseComboText(IDC_EXERDB_GROUP, "Aaa Cardio");
    page.ChooseComboText(IDC_EXERDB_EXERCISE, "Sprint");
    // The name differs from the stored JOGGING only in case, which is enough to be refused.
    insert(page, "jogging");
    const std::vector<Box> refused = Boxes();
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].text, theDataManager.ErrorText);
    EXPECT_EQ(Names(group_, 0), (std::vector<std::string>{"JOGGING", "SKIPPING", "SPRINT"}));
    page.Click(IDC_EXERDB_COPY);
    EXPECT_EQ(std::string(ExerciseClipboard.Exercise.ExerciseName), "SPRINT");
    EXPECT_FLOAT_EQ(ExerciseClipboard.Exercise.Calories, 0.25f);
  });
}

TEST_F(ExercisePageTest, EditLeftAloneKeepsTheStoredCalories) {
  // Taken before the program runs and used for both passes, so a small drift in the first would
  // still count in the second.
  const ExerciseRec before = Stored(group_, running_)[0];
  // First a user in kilograms, then one in pounds. The edit dialog can only show rounded values:
  // writing a shown 4.41 back would replace the stored 4.4091712, which the byte comparison below
  // would catch.
  for (WORD units : {WORD{1}, WORD{0}}) {
    SCOPED_TRACE(units);
    OnPage([&](DialogRobot& page) {
      theDataManager.CurrentUser.Units = units;
      page.ChooseComboText(IDC_EXERDB_EXERCISE, "Jogging");
      // OK with nothing typed, the case in which the record must come back bit for bit.
      driver_.QueueDialog([](DialogRobot& d) { d.Click(IDOK); });
      page.Click(IDC_EXERDB_EDIT_EXERCISE);
      EXPECT_EQ(Boxes(), std::vector<Box>{});
      EXPECT_EQ(Chosen(page), (std::vector<std::string>{"Aaa Cardio", "Running", "Jogging"}));
    });
    const ExerciseRec after = Stored(group_, running_)[0];
    EXPECT_EQ(std::memcmp(&after, &before, sizeof before), 0) << after.Calories << " " << after.TimeUnit;
  }
}

TEST_F(ExercisePageTest, Picture) {
  const WORD sub = AddSub(group_, "HIGH INTENSITY INTERVAL DRILL");
  // 65535 is the largest value a WORD holds. With the long names it gives the page some of the
  // widest texts it has to fit.
  AddExercise(sub, "MOUNTAIN CLIMBERS WITH TWISTS", 65535, 99999.99f);
  OnPage([&](DialogRobot& page) {
    page.ChooseComboText(IDC_EXERDB_SUBGROUP, "High Intensity Interval Drill");
    EXPECT_EQ(Text(page, IDC_EXERDB_TIME_UNIT), "65535");
    const std::filesystem::path png =
        std::filesystem::read_symlink("/proc/self/exe").parent_path() / "exercise_page.png";
    EXPECT_TRUE(Driver::SaveWindowPng(page.Dialog(), png.string()));
    // An empty list means no control cuts off its text, so the layout is checked even if nobody
    // looks at the picture.
    EXPECT_EQ(Driver::ClippedTexts(page.Dialog()), std::vector<std::string>{});
  });
}

}  // namespace
}  // namespace tv::test

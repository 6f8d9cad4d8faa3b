// The exercise sets page and the exercise set editor through the test driver, on a seeded data
// folder and exercises of our own: the minutes and calories an item stores and shows per pound,
// the refusals that write nothing, new and renamed sets, removing by the chosen row's name, the
// page's lists with their totals row, deleting a set with its items, paste, and pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "desktop/data/DataManager.h"
#include "desktop/ui/ExerciseSetEdit.h"
#include "desktop/ui/ExerciseSetsPage.h"
#include "desktop/ui/MainDlg.h"
#include "desktop/ui/PageFrame.h"
#include "desktop/ui/SharedState.h"
#include "desktop/ui/Templates.h"
#include "tests/desktop/data/ExerciseCalorieCases.h"
#include "tests/desktop/ui/CatalogSeed.h"
#include "tests/desktop/ui/ShellFixture.h"

namespace tv::test {
namespace {

using mfc::test::DialogRobot;
using mfc::test::Driver;

// The one refusal the editor gives for three different gaps: no exercise chosen, no minutes, and
// minutes that are no number.
constexpr char kIncomplete[] = "Entered Exercise information is not complete, please try again!";

// Reads what a control of the dialog shows at the moment of the call, so a check made after a
// click sees the click's result.
std::string Text(DialogRobot& r, int id) {
  std::string text;
  r.Dialog().GetDlgItemText(id, text);
  return text;
}

// An empty string means that nothing is selected: the text is fetched only for a selection index
// of zero or more.
std::string Selected(DialogRobot& r, int id) {
  auto* box = static_cast<CComboBox*>(r.Item(id));
  std::string text;
  if (box->GetCurSel() >= 0) box->GetLBText(box->GetCurSel(), text);
  return text;
}

// Answers the entries in the box's own order, so comparing them with a list checks the sorting
// too, not just which names are there.
std::vector<std::string> Entries(DialogRobot& r, int id) {
  auto* box = static_cast<CComboBox*>(r.Item(id));
  std::vector<std::string> out(static_cast<std::size_t>(box->GetCount()));
  for (int i = 0; i < box->GetCount(); ++i) box->GetLBText(i, out[static_cast<std::size_t>(i)]);
  return out;
}

// One text per row from top to bottom; a list without rows gives an empty vector.
std::vector<std::string> Column(DialogRobot& r, int id, int column) {
  auto* list = static_cast<CListCtrl*>(r.Item(id));
  std::vector<std::string> out;
  for (int i = 0; i < list->GetItemCount(); ++i) out.push_back(list->GetItemText(i, column));
  return out;
}

// The first three columns of a row: the exercise or set name, the minutes and the calories. The
// row has to exist, as nothing here checks the row number against the list's count.
std::vector<std::string> Row(DialogRobot& r, int id, int row) {
  auto* list = static_cast<CListCtrl*>(r.Item(id));
  return {list->GetItemText(row, 0), list->GetItemText(row, 1), list->GetItemText(row, 2)};
}

// Seeds two groups that both hold a JOGGING, at different rates, so that a test can tell from the
// calories which of the two was used. Editor tests go through RunEditor and page tests through
// OnPage; AddSet and AddItem write rows beforehand, and Items and Sets read back what was stored,
// independently of what a dialog shows.
class ExerciseSetsTest : public ShellTest {
 protected:
  ExerciseSetsTest() {
    RegisterShellTemplates();
    CreateProductKey();
    SetDword("ModifyDate", 20260514);  // no backup due, so quitting asks nothing
    SeedUserAndPlan();
    // CurrentUser is loaded from the seeded profile here because the editor tests open their
    // dialog directly, without running the program. Its Units field decides whether calories are
    // shown per kilogram or per pound.
    CNoxRecordset users;
    EXPECT_TRUE(theDataManager.UserDatabase.SelectUserProfile(users, 0));
    EXPECT_TRUE(theDataManager.UserDatabase.RsToVar(users, &theDataManager.CurrentUser));
    PageRect = CRect(0, 0, 714, 470);
    ResetSharedState();

    // sub_ becomes the id of RUNNING, the first of the two subgroups. EMPTY gets no exercises,
    // which lets a test choose a subgroup and still have no exercise to add.
    group_ = SeedExerciseGroup("ZZ TEST EXERCISES", {"RUNNING", "EMPTY"}, sub_);
    // 4 calories per kilogram in 30 minutes, so 45 minutes come to 4 x 45 / 30 = 6.
    SeedExercise(group_, sub_, "JOGGING", 30, 4.0f);
    SeedExercise(group_, sub_, "ROWING", 60, 6.0f);
    // A time unit of zero leaves nothing to divide the minutes by; the editor has to refuse this
    // exercise.
    SeedExercise(group_, sub_, "NO UNIT", 0, 4.0f);
    // The same name at 9 calories in 60 minutes: 20 minutes give 3 here, but 2.67 at the first
    // group's rate.
    otherGroup_ = SeedExerciseGroup("ZZ OTHER EXERCISES", {"MORE"}, otherSub_);
    SeedExercise(otherGroup_, otherSub_, "JOGGING", 60, 9.0f);
  }

  // Answers the record after the insert, since callers go on to use its SuitID. The name is copied
  // without a length check and must fit SuitName with its terminator.
  static ExerciseSuitRec AddSet(const char* name) {
    ExerciseSuitRec set{};
    std::strcpy(set.SuitName, name);
    EXPECT_TRUE(theDataManager.ExerciseDatabase.InsertExerciseSuit(set)) << theDataManager.ErrorText;
    return set;
  }

  // Stores minutes and calories just as given, past the editor's calculation and its refusals. The
  // name needs no catalogue row: SWIMMING is used in a set although the fixture seeds no such
  // exercise. The item is filed under RUNNING whatever its name.
  void AddItem(WORD set, const char* name, float minutes, float calories) {
    ExerciseSuitItemRec item{};
    item.SuitID = set;
    item.ExerciseGroupID = group_;
    item.ExerciseSubGroupID = sub_;
    std::strcpy(item.ExerciseName, name);
    item.TimeSpent = minutes;
    item.CaloriesBurnt = calories;
    EXPECT_TRUE(theDataManager.ExerciseDatabase.InsertExerciseSuitItem(item)) << theDataManager.ErrorText;
  }

  // Reads the stored items through the data layer. The tests index the result by name order, for
  // instance ROWING before SWIMMING.
  static std::vector<ExerciseSuitItemRec> Items(WORD set) {
    std::vector<ExerciseSuitItemRec> items;
    EXPECT_TRUE(datalayer::ReadExerciseSetItems(set, items)) << theDataManager.ErrorText;
    return items;
  }

  // Reads the stored sets, which the tests expect by name, so a new or renamed set can change its
  // index.
  static std::vector<ExerciseSuitRec> Sets() {
    std::vector<ExerciseSuitRec> sets;
    EXPECT_TRUE(datalayer::ReadExerciseSets(sets)) << theDataManager.ErrorText;
    return sets;
  }

  // Runs the editor modally and answers the code it closed with. Mode 0 edits the given set and
  // mode 1 creates a new one. A script may leave the dialog open, in which case it is cancelled
  // here, or close it itself with a button such as OK or Rename.
  INT_PTR RunEditor(int mode, const ExerciseSuitRec& set, const std::function<void(DialogRobot&)>& script) {
    HEXERSUITEDIT dlg(mode, set);
    return driver_.RunModal(dlg, [&](DialogRobot& r) {
      script(r);
      // A script that closed the editor has already settled the result; Cancel is clicked just for
      // one that is still running, which would otherwise keep the modal loop waiting.
      if (!static_cast<CDialog&>(r.Dialog()).IsEnded()) r.Click(IDCANCEL);
    });
  }

  // Chooses from the outside in, because the subgroup and exercise lists depend on the choice
  // before them. The texts are the mixed-case ones the lists show, not the capitals stored. A null
  // exercise stops at the subgroup, for one that has no exercises.
  static void Pick(DialogRobot& r, const char* group, const char* sub, const char* exercise) {
    r.ChooseComboText(IDC_EXSET_EDIT_GROUP, group);
    r.ChooseComboText(IDC_EXSET_EDIT_SUBGROUP, sub);
    if (exercise) r.ChooseComboText(IDC_EXSET_EDIT_EXERCISE, exercise);
  }

  // Sets the whole text at once instead of typing it, so that a text like "4x" reaches the Add
  // button's own check.
  static void Add(DialogRobot& r, const char* minutes) {
    r.Dialog().SetDlgItemText(IDC_EXSET_EDIT_TIME, minutes);
    r.Click(IDC_EXSET_EDIT_ADD);
  }

  // Runs the whole program, opens the exercise sets page from its button, hands the page to the
  // body and quits through the menu. The page is reached through its slot, which has to be filled
  // once the button was clicked.
  void OnPage(const std::function<void(DialogRobot& page)>& body) {
    CloseDatabases();
    // A failed ASSERT leaves just the lambda it stands in, and a script that was not run at all
    // would report nothing. The flag makes both show up after the run.
    bool ran = false;
    RunProgram([&](DialogRobot& main) {
      main.Click(IDC_BTN_EXERCISE_SETS);
      CDialog* page = PageSlot(PageKind::kExerciseSets);
      ASSERT_NE(page, nullptr);
      DialogRobot robot(*page);
      body(robot);
      ran = true;
      main.ChooseMenuItem(ID_FILE_QUIT);
    });
    EXPECT_TRUE(ran);
    // front() is evaluated only when the check fails, which is when there is at least one error to
    // show.
    EXPECT_TRUE(driver_.Errors().empty()) << driver_.Errors().front();
  }

  // Saves the picture beside the test executable, found through /proc/self/exe, so the place does
  // not depend on the working directory. It also fails the test when a text does not fit its
  // control, naming the picture.
  static void Picture(CWnd& window, const char* name) {
    const std::filesystem::path png = std::filesystem::read_symlink("/proc/self/exe").parent_path() / name;
    EXPECT_TRUE(Driver::SaveWindowPng(window, png.string()));
    EXPECT_EQ(Driver::ClippedTexts(window), std::vector<std::string>{}) << name;
  }

  // Ids the catalogue gave the seeded rows: sub_ is RUNNING and otherSub_ is MORE.
  WORD group_ = 0;
  WORD sub_ = 0;
  WORD otherGroup_ = 0;
  WORD otherSub_ = 0;
};

TEST_F(ExerciseSetsTest, AnItemBurnsTheCataloguesRateForItsMinutesShownPerPoundToAPoundUser) {
  const ExerciseSuitRec set = AddSet("Morning");
  // Zero means pounds. It affects what the list shows, not what is stored.
  theDataManager.CurrentUser.Units = 0;
  RunEditor(0, set, [&](DialogRobot& r) {
    Pick(r, "Zz Test Exercises", "Running", "Jogging");
    EXPECT_EQ(Text(r, IDC_EXSET_EDIT_TIME_UNIT), "30.00");
    EXPECT_EQ(Text(r, IDC_EXSET_EDIT_CALORIES), "4.00") << "per kilogram as stored";
    Add(r, "45");
    // 4 x 45 / 30 = 6 calories per kilogram; divided by about 2.2046 pounds to the kilogram that
    // is 2.72.
    EXPECT_EQ(Row(r, IDC_EXSET_EDIT_LIST, 0), (std::vector<std::string>{"Jogging", "45.00", "2.72"}));
  });
  EXPECT_EQ(Boxes(), std::vector<std::string>{});
  const std::vector<ExerciseSuitItemRec> items = Items(set.SuitID);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_STREQ(items[0].ExerciseName, "JOGGING");
  EXPECT_EQ(items[0].ExerciseGroupID, group_);
  EXPECT_FLOAT_EQ(items[0].TimeSpent, 45);
  // The stored value stays per kilogram, 6 and not 2.72, so the set means the same to a user of
  // either unit.
  EXPECT_FLOAT_EQ(items[0].CaloriesBurnt, 6);
}

// The editor stores for each item what the data layer's item rule gives for the typed minutes,
// whichever unit the user weighs in.
TEST_F(ExerciseSetsTest, AnItemStoresTheItemRulesCaloriesForWholeAndFractionalMinutes) {
  const ExerciseSuitRec set = AddSet("Table");
  // Seeded before the editor opens, so that its exercise list can offer them under the shown
  // names.
  for (const ExerciseCalorieCase& c : kExerciseCalorieCases) SeedExercise(group_, sub_, c.name, c.timeUnit, c.calories);
  RunEditor(0, set, [&](DialogRobot& r) {
    for (const ExerciseCalorieCase& c : kExerciseCalorieCases) {
      // The unit changes between adds while the same editor stays open. An editor that stored the
      // shown per-pound value would miss the expected figure by a factor of about 2.2 in the pound
      // cases.
      theDataManager.CurrentUser.Units = c.pounds ? 0 : 1;
      Pick(r, "Zz Test Exercises", "Running", c.shown);
      Add(r, c.minutes);
    }
  });
  EXPECT_EQ(Boxes(), std::vector<std::string>{});
  const std::vector<ExerciseSuitItemRec> items = Items(set.SuitID);
  // One item per case, which needs distinct names in the table: a repeated name would be refused
  // as a duplicate.
  ASSERT_EQ(items.size(), std::size(kExerciseCalorieCases));
  for (const ExerciseCalorieCase& c : kExerciseCalorieCases) {
    // Looked up by name because the items come back in the data layer's order, not the table's.
    const auto stored = std::find_if(items.begin(), items.end(),
                                     [&](const ExerciseSuitItemRec& item) { return std::strcmp(item.ExerciseName, c.name) == 0; });
    ASSERT_NE(stored, items.end()) << c.name;
    const double minutes = std::strtod(c.minutes, nullptr);
    float perKg = 0;
    ASSERT_TRUE(ExerciseSetItemCalories(CaseExercise(c), minutes, perKg));
    // The catalogue keeps calories to two decimals.
    EXPECT_NEAR(stored->CaloriesBurnt, perKg, 0.005) << c.name;
    EXPECT_FLOAT_EQ(stored->TimeSpent, static_cast<float>(minutes)) << c.name;
  }
}

TEST_F(ExerciseSetsTest, AddsAreRefusedWithTheirMessageAndWriteNothing) {
  const ExerciseSuitRec set = AddSet("Morning");
  // Already in the set, so that adding Rowing below is a duplicate.
  AddItem(set.SuitID, "ROWING", 10, 1);
  struct Case {
    const char* group;
    const char* sub;
    const char* exercise;
    const char* minutes;
    const char* message;
  };
  const Case cases[] = {
      {"Zz Test Exercises", "Empty", nullptr, "5", kIncomplete},
      {"Zz Test Exercises", "Running", "Jogging", "", kIncomplete},
      {"Zz Test Exercises", "Running", "Jogging", "4x", kIncomplete},
      {"Zz Test Exercises", "Running", "No Unit", "20", "Invalid TimeUnit Value!"},
      {"Zz Test Exercises", "Running", "Rowing", "20", "Duplicated item!"},
  };
  // A new editor for each case, so no choice or typed text carries over from the one before.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.message) + " " + c.minutes);
    RunEditor(0, set, [&](DialogRobot& r) {
      Pick(r, c.group, c.sub, c.exercise);
      Add(r, c.minutes);
      // Checked with the editor still open: the refused exercise must not turn up in the list
      // either.
      EXPECT_EQ(Column(r, IDC_EXSET_EDIT_LIST, 0), std::vector<std::string>{"Rowing"});
    });
    // Just this round's message is expected, which relies on Boxes() answering the boxes shown
    // since it was last called.
    EXPECT_EQ(Boxes(), std::vector<std::string>{c.message});
  }
  EXPECT_EQ(Items(set.SuitID).size(), 1u);

  // The same name from another group is the same exercise of the set.
  AddItem(set.SuitID, "JOGGING", 10, 1);
  // The item already in the set belongs to the first group and this one to the other; the refusal
  // shows that the name alone decides what is a duplicate.
  RunEditor(0, set, [&](DialogRobot& r) {
    Pick(r, "Zz Other Exercises", "More", "Jogging");
    Add(r, "5");
  });
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Duplicated item!"});
  EXPECT_EQ(Items(set.SuitID).size(), 2u);
}

TEST_F(ExerciseSetsTest, InsertModeCreatesASetEditModeRenamesItAndRemovesTheChosenRowByName) {
  const ExerciseSuitRec morning = AddSet("Morning");
  AddItem(morning.SuitID, "ROWING", 10, 1);
  AddItem(morning.SuitID, "SWIMMING", 10, 1);

  // In insert mode there is no set yet to hold items, so choosing and adding are disabled. OK
  // closes the editor without creating anything, even with a name typed: the count below stays at
  // one.
  EXPECT_EQ(RunEditor(1, morning, [&](DialogRobot& r) {
              EXPECT_FALSE(r.Item(IDC_EXSET_EDIT_GROUP)->IsWindowEnabled());
              EXPECT_FALSE(r.Item(IDC_EXSET_EDIT_ADD)->IsWindowEnabled());
              r.TypeText(IDC_EXSET_EDIT_NAME, "Morning");
              r.Click(IDOK);
            }),
            IDOK);
  EXPECT_EQ(Sets().size(), 1u);
  RunEditor(1, morning, [&](DialogRobot& r) {
    // Without a name typed the insert is refused and the editor stays open; the second click, with
    // a name, creates the set. The quotes in the name check that it reaches the database unharmed.
    r.Click(IDC_EXSET_EDIT_INSERT);
    EXPECT_FALSE(static_cast<CDialog&>(r.Dialog()).IsEnded());
    r.TypeText(IDC_EXSET_EDIT_NAME, "Ann's 'long' run");
    r.Click(IDC_EXSET_EDIT_INSERT);
  });
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Exercise Set name empty or not changed!"});
  std::vector<ExerciseSuitRec> sets = Sets();
  ASSERT_EQ(sets.size(), 2u);
  // "Ann's" sorts before "Morning", so the new set comes first.
  EXPECT_STREQ(sets[0].SuitName, "Ann's 'long' run");

  // The result is IDOK although the script clicks no OK button: the successful rename closes the
  // editor.
  EXPECT_EQ(RunEditor(0, morning, [&](DialogRobot& r) {
              EXPECT_FALSE(r.Item(IDC_EXSET_EDIT_INSERT)->IsWindowEnabled());
              EXPECT_EQ(Text(r, IDC_EXSET_EDIT_NAME), "Morning");
              // A new item is shown last, away from its place by name.
              Pick(r, "Zz Test Exercises", "Running", "Jogging");
              Add(r, "30");
              EXPECT_EQ(Column(r, IDC_EXSET_EDIT_LIST, 0), (std::vector<std::string>{"Rowing", "Swimming", "Jogging"}));
              // No row is chosen yet, so this click gives the message asking for one and deletes
              // nothing.
              r.Click(IDC_EXSET_EDIT_REMOVE);
              // Row 2 shows Jogging, but by name the stored order is Jogging, Rowing, Swimming.
              // Removing by position would take Swimming; the checks that follow show that the
              // row's name is used.
              r.ClickListItem(IDC_EXSET_EDIT_LIST, 2);
              // The answer has to be waiting before the click, as the question comes up inside it.
              driver_.AnswerMessageBoxes({IDYES});
              r.Click(IDC_EXSET_EDIT_REMOVE);
              EXPECT_EQ(Column(r, IDC_EXSET_EDIT_LIST, 0), (std::vector<std::string>{"Rowing", "Swimming"}));
              // The name is still "Morning", so this is refused as not changed and the editor
              // stays open for the real rename.
              r.Click(IDC_EXSET_EDIT_RENAME);
              r.TypeText(IDC_EXSET_EDIT_NAME, "Early morning");
              r.Click(IDC_EXSET_EDIT_RENAME);
            }),
            IDOK);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"Select the item you want to delete",
                                               "Are you sure to delete this exercise set item?",
                                               "Exercise Set name empty or not changed!"}));
  sets = Sets();
  ASSERT_EQ(sets.size(), 2u);
  EXPECT_STREQ(sets[1].SuitName, "Early morning");
  // Renaming keeps the id, and with it the set's items.
  EXPECT_EQ(sets[1].SuitID, morning.SuitID);
  const std::vector<ExerciseSuitItemRec> items = Items(morning.SuitID);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_STREQ(items[0].ExerciseName, "ROWING");
  EXPECT_STREQ(items[1].ExerciseName, "SWIMMING");
}

TEST_F(ExerciseSetsTest, PasteTakesTheCataloguesExerciseNamedInTheClipboard) {
  const ExerciseSuitRec set = AddSet("Morning");
  // The flag says that something was copied while the clipboard's exercise is still blank: Paste
  // is enabled, but its click finds nothing to take.
  ExerciseClipboard.Copied = 1;
  RunEditor(0, set, [&](DialogRobot& r) {
    r.Click(IDC_EXSET_EDIT_PASTE);
    // Reading the boxes here also empties the list, which is why none are expected after the run.
    EXPECT_EQ(Boxes(), std::vector<std::string>{"No item in the clipboard!"});
    ExerciseClipboard.Exercise = ExerciseRec{};
    ExerciseClipboard.Exercise.ExerciseGroupID = otherGroup_;
    ExerciseClipboard.Exercise.ExerciseSubGroupID = otherSub_;
    std::strcpy(ExerciseClipboard.Exercise.ExerciseName, "JOGGING");
    // A rate that differs from the catalogue's on purpose. Paste must use the clipboard to find
    // the exercise and then take the catalogue's time unit, shown as 60.00.
    ExerciseClipboard.Exercise.TimeUnit = 1;
    ExerciseClipboard.Exercise.Calories = 1;
    r.Click(IDC_EXSET_EDIT_PASTE);
    EXPECT_EQ(Selected(r, IDC_EXSET_EDIT_GROUP), "Zz Other Exercises");
    EXPECT_EQ(Selected(r, IDC_EXSET_EDIT_EXERCISE), "Jogging");
    EXPECT_EQ(Text(r, IDC_EXSET_EDIT_TIME_UNIT), "60.00");
    Add(r, "20");
  });
  EXPECT_EQ(Boxes(), std::vector<std::string>{});
  const std::vector<ExerciseSuitItemRec> items = Items(set.SuitID);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].ExerciseGroupID, otherGroup_);
  // 9 x 20 / 60 = 3 at the catalogue's rate; the clipboard's own rate would give 1 x 20 / 1 = 20.
  EXPECT_FLOAT_EQ(items[0].CaloriesBurnt, 3);

  ExerciseClipboard.Copied = 0;
  RunEditor(0, set, [&](DialogRobot& r) { EXPECT_FALSE(r.Item(IDC_EXSET_EDIT_PASTE)->IsWindowEnabled()); });
}

TEST_F(ExerciseSetsTest, PageListsSetsWithTheirItemsAndTotalsAndDeletesASetWithItsItems) {
  // The apostrophe takes the name through choosing, the totals row and deleting.
  const ExerciseSuitRec evening = AddSet("evening at ANN's");
  AddItem(evening.SuitID, "ROWING", 20, 2);
  AddItem(evening.SuitID, "JOGGING", 30.5f, 4.4091712f);
  const ExerciseSuitRec brisk = AddSet("Brisk");
  AddItem(brisk.SuitID, "JOGGING", 10, 1);
  AddSet("Empty");
  OnPage([&](DialogRobot& page) {
    // Sorted by name, not in the order they were added, and the first one is selected when the
    // page opens.
    EXPECT_EQ(Entries(page, IDC_EXSETS_NAME), (std::vector<std::string>{"Brisk", "Empty", "evening at ANN's"}));
    EXPECT_EQ(Selected(page, IDC_EXSETS_NAME), "Brisk");
    EXPECT_EQ(Text(page, IDC_EXSETS_USER), "Ann");

    page.ChooseComboText(IDC_EXSETS_NAME, "Empty");
    EXPECT_TRUE(Column(page, IDC_EXSETS_ITEMS, 0).empty());
    // A set without items still gets its totals row, with zeros.
    EXPECT_EQ(Row(page, IDC_EXSETS_TOTALS, 0), (std::vector<std::string>{"Empty", "0.00", "0.00"}));

    page.ChooseComboText(IDC_EXSETS_NAME, "evening at ANN's");
    EXPECT_EQ(Column(page, IDC_EXSETS_ITEMS, 0), (std::vector<std::string>{"Jogging", "Rowing"}));
    EXPECT_EQ(Row(page, IDC_EXSETS_ITEMS, 0), (std::vector<std::string>{"Jogging", "30.50", "4.41"}));
    // 20 + 30.5 = 50.5 minutes, and 2 + 4.4091712 = 6.4091712 calories, shown as 6.41.
    EXPECT_EQ(Row(page, IDC_EXSETS_TOTALS, 0), (std::vector<std::string>{"evening at ANN's", "50.50", "6.41"}));

    // Queued before the click: the editor is modal, so the click that opens it does not return
    // until the editor has closed.
    driver_.QueueDialog([&](DialogRobot& e) {
      EXPECT_EQ(Text(e, IDC_EXSET_EDIT_NAME), "evening at ANN's");
      e.Click(IDCANCEL);
    });
    page.Click(IDC_EXSETS_EDIT);
    // After the editor closes, even by Cancel, the page is back on its first set, so the set to
    // delete has to be chosen again.
    EXPECT_EQ(Selected(page, IDC_EXSETS_NAME), "Brisk");

    page.ChooseComboText(IDC_EXSETS_NAME, "evening at ANN's");
    // Answering No keeps all three sets and leaves the choice as it was; the next click deletes
    // the same set without choosing it again.
    driver_.AnswerMessageBoxes({IDNO});
    page.Click(IDC_EXSETS_DELETE);
    EXPECT_EQ(Sets().size(), 3u);
    driver_.AnswerMessageBoxes({IDYES});
    page.Click(IDC_EXSETS_DELETE);
    EXPECT_EQ(Entries(page, IDC_EXSETS_NAME), (std::vector<std::string>{"Brisk", "Empty"}));
    // The page moves on to the first remaining set and shows its items.
    EXPECT_EQ(Column(page, IDC_EXSETS_ITEMS, 0), std::vector<std::string>{"Jogging"});
    // The deleted set takes its own items along, and those of the other set stay.
    EXPECT_TRUE(Items(evening.SuitID).empty());
    EXPECT_EQ(Items(brisk.SuitID).size(), 1u);

    // Each pass deletes the set the page has selected after the one before, until none is left.
    for (int i = 0; i < 2; ++i) {
      driver_.AnswerMessageBoxes({IDYES});
      page.Click(IDC_EXSETS_DELETE);
    }
    EXPECT_TRUE(Entries(page, IDC_EXSETS_NAME).empty());
    EXPECT_FALSE(page.Item(IDC_EXSETS_EDIT)->IsWindowEnabled());
    // Nothing is selected now, so a message comes instead of the question and no answer is queued
    // for it.
    page.Click(IDC_EXSETS_DELETE);
  });
  const std::string ask = "Are you sure to delete this Exercise Set?";
  // Four questions for one No and three Yes answers, then the refusal on the empty page.
  EXPECT_EQ(Boxes(), (std::vector<std::string>{ask, ask, ask, ask, "Please select Exercise Set first!"}));
}

TEST_F(ExerciseSetsTest, PicturesOfThePageAndTheEditorWithLongNames) {
  const ExerciseSuitRec set = AddSet("Saturday long endurance day");
  AddSet("Quick weekday workout");
  SeedExercise(group_, sub_, "CROSS-COUNTRY SKIING, UPHILL", 30, 1234.5f);
  const char* names[] = {"CROSS-COUNTRY SKIING, UPHILL", "STAIR CLIMBING WITH BACKPACK", "SWIMMING BUTTERFLY STROKE",
                         "ROWING"};
  // Four items of 1234.5 minutes and 9876.54 calories add up to 4938.00 and 39506.16, which gives
  // the totals row wider numbers than the rows above it.
  for (const char* name : names) AddItem(set.SuitID, name, 1234.5f, 9876.54f);
  OnPage([&](DialogRobot& page) {
    page.ChooseComboText(IDC_EXSETS_NAME, "Saturday long endurance day");
    Picture(page.Dialog(), "exercise_sets_page.png");
    driver_.QueueDialog([&](DialogRobot& e) {
      // Fills the choice boxes and the minutes for the picture without clicking Add, and the
      // editor is then cancelled, so the set stays as seeded.
      Pick(e, "Zz Test Exercises", "Running", "Cross-Country Skiing, Uphill");
      e.Dialog().SetDlgItemText(IDC_EXSET_EDIT_TIME, "1234");
      e.ClickListItem(IDC_EXSET_EDIT_LIST, 1);
      Picture(e.Dialog(), "exercise_set_edit.png");
      e.Click(IDCANCEL);
    });
    page.Click(IDC_EXSETS_EDIT);
  });
}

}  // namespace
}  // namespace tv::test

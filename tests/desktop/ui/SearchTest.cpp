// The search dialog through the test driver on the built catalogues: the scopes chosen in the
// group and subgroup lists, its refusals with their messages, the choice handed back on OK, a
// keyword that tries to change the statement, a failed query, and its picture.
#include "desktop/ui/Search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "desktop/data/DataManager.h"
#include "desktop/ui/DialogParts.h"
#include "desktop/ui/SharedState.h"
#include "desktop/ui/Templates.h"
#include "tests/desktop/ui/ShellFixture.h"

namespace tv::test {
namespace {

using mfc::test::DialogRobot;
using mfc::test::Driver;
using Texts = std::vector<std::string>;

// What the user does before pressing the search button: group entry, subgroup entry (-1: left
// as it is) and keyword.
struct Query {
  // Both numbers are positions in the combo lists, not catalogue ids: in the exercise search,
  // group 4 with subgroup 2 leads to a row stored under group 8, subgroup 801. Entry 0 stands for
  // no restriction.
  int group;
  int sub;
  const char* keyword;
};

// Every test works on the global theDataManager and reads the dialog's answer from the globals
// SearchResultFood and SearchResultExercise, so a test that depends on their earlier content has
// to set it first.
class SearchDialogTest : public ShellTest {
 protected:
  SearchDialogTest() {
    // The templates have to be registered before the first HSEARCH runs. A failed open is reported
    // with EXPECT because the fatal ASSERT macros cannot be used in a constructor, so the test
    // body still runs afterwards.
    RegisterShellTemplates();
    CreateProductKey();
    EXPECT_EQ(theDataManager.OpenDatabases(), NOX_OK) << theDataManager.ErrorText;
  }

  // The cast is unchecked: the id must belong to a list control, and in Combo to a combo box.
  static CListCtrl& Results(DialogRobot& r) { return *static_cast<CListCtrl*>(r.Item(IDC_SEARCH_RESULTS)); }
  static CComboBox& Combo(DialogRobot& r, int id) { return *static_cast<CComboBox*>(r.Item(id)); }

  // The list's rows as "name|subgroup|group", sorted.
  static Texts Rows(DialogRobot& r) {
    Texts rows;
    CListCtrl& list = Results(r);
    for (int i = 0; i < list.GetItemCount(); ++i) {
      rows.push_back(list.GetItemText(i, 0) + "|" + list.GetItemText(i, 1) + "|" + list.GetItemText(i, 2));
    }
    // Sorting frees the comparison from the order of the list. Expected rows must therefore be
    // written in byte order, for example "Car Repair" before "Carpentry", because a space sorts
    // before 'p'.
    std::sort(rows.begin(), rows.end());
    return rows;
  }

  // Chooses the scope, types the keyword and searches; answers the messages the search showed.
  Texts Search(DialogRobot& r, const Query& q) {
    // The group comes first because the subgroup list is disabled until a group other than entry 0
    // is chosen.
    if (q.group >= 0) r.ChooseComboItem(IDC_SEARCH_GROUP, q.group);
    if (q.sub >= 0) r.ChooseComboItem(IDC_SEARCH_SUBGROUP, q.sub);
    // Emptied first so that the typed keyword does not join the one left by an earlier search.
    r.Dialog().SetDlgItemText(IDC_SEARCH_KEYWORD, "");
    r.TypeText(IDC_SEARCH_KEYWORD, q.keyword);
    // Cleared just before the click, so the returned texts belong to this search alone. The boxes
    // also stay in the driver until the next clear, and a caller may still inspect them.
    driver_.ClearMessageBoxes();
    r.Click(IDC_SEARCH_RUN);
    Texts boxes;
    for (const auto& box : driver_.MessageBoxes()) boxes.push_back(box.caption + ": " + box.text);
    return boxes;
  }

  // Joins the fields into one text so that a failed comparison prints the whole record. Only the
  // fields listed here take part in it.
  static std::string FoodText(const FoodRec& f) {
    return std::to_string(f.FoodGroupID) + "|" + std::to_string(f.FoodSubGroupID) + "|" + f.FoodName + "|" +
           std::to_string(f.Size) + "|" + std::to_string(f.Units) + "|" + std::to_string(f.Calories) + "|" +
           std::to_string(f.Fat) + "|" + std::to_string(f.Sodium);
  }

  // Every food as stored, one text per row.
  static Texts Foods() {
    Texts foods;
    CNoxRecordset rs;
    EXPECT_TRUE(theDataManager.FoodDatabase.SelectFood(rs, 0, 0));
    for (int i = 0; i < rs.GetRecordCount(); ++i) {
      // The recordset already stands on its first row after the select, so it moves only before
      // the second and later rows. Moving every time would skip the first food.
      if (i > 0) {
        EXPECT_EQ(rs.Move(1), NOX_OK);
      }
      // A fresh zeroed record for each row, so nothing from the previous food can carry over.
      FoodRec rec{};
      EXPECT_TRUE(theDataManager.FoodDatabase.RsToVar(rs, rec));
      foods.push_back(FoodText(rec));
    }
    return foods;
  }
};

// Each catalogue is searched three times with a narrowing scope: the foods go from five rows to
// three to one, the exercises from six to three to one. The keyword changes its case on the way,
// which must make no difference.
TEST_F(SearchDialogTest, TheChosenGroupAndSubgroupNarrowTheSearch) {
  struct Case {
    SearchCatalogue kind;
    Query query;
    Texts expected;
  };
  const Case cases[] = {
      {kSearchFoods,
       {0, -1, "whole"},
       {"Plain Whole Milk Yogurt|Yogurt|Dairy And Eggs", "Whole Egg|Eggs|Dairy And Eggs",
        "Whole Milk|Milk And Cream|Dairy And Eggs", "Whole Wheat Bread|Breads|Grains And Breads",
        "Whole Wheat Spaghetti|Pasta And Rice|Grains And Breads"}},
      {kSearchFoods,
       {3, -1, "WHOLE"},
       {"Plain Whole Milk Yogurt|Yogurt|Dairy And Eggs", "Whole Egg|Eggs|Dairy And Eggs",
        "Whole Milk|Milk And Cream|Dairy And Eggs"}},
      {kSearchFoods, {3, 2, "Whole"}, {"Whole Egg|Eggs|Dairy And Eggs"}},
      {kSearchExercises,
       {0, -1, "car"},
       {"Car Repair|Home Repair|Home Activities", "Carpentry|Home Repair|Home Activities",
        "Carrying Groceries Upstairs|Housework|Home Activities", "Carrying Heavy Loads|Work|Occupation",
        "Golf Carrying Clubs|Other Sports|Sports", "Golf Using Power Cart|Other Sports|Sports"}},
      {kSearchExercises,
       {4, -1, "car"},
       {"Car Repair|Home Repair|Home Activities", "Carpentry|Home Repair|Home Activities",
        "Carrying Groceries Upstairs|Housework|Home Activities"}},
      {kSearchExercises, {4, 2, "CAR"}, {"Carrying Groceries Upstairs|Housework|Home Activities"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind == kSearchFoods ? "foods " : "exercises ") + c.query.keyword + " " +
                 std::to_string(c.query.group) + "/" + std::to_string(c.query.sub));
    HSEARCH dlg(c.kind);
    driver_.RunModal(dlg, [&](DialogRobot& r) {
      CComboBox& subGroups = Combo(r, IDC_SEARCH_SUBGROUP);
      EXPECT_FALSE(subGroups.IsWindowEnabled()) << "every group is searched at first";
      // An empty list means the search showed no message.
      EXPECT_EQ(Search(r, c.query), Texts{});
      // Comparing with FALSE turns the BOOL into a bool, so it can be matched against the
      // condition. Group entry 0 must leave the subgroup list disabled.
      EXPECT_EQ(subGroups.IsWindowEnabled() != FALSE, c.query.group > 0);
      if (c.query.group > 0) {
        std::string first;
        // Entry 0 is the whole group, so the real subgroups start at 1. This is why {3, -1} finds
        // yogurt, eggs and milk together.
        subGroups.GetLBText(0, first);
        EXPECT_EQ(first, "Search In All Subgroups In the group");
      }
      EXPECT_EQ(Rows(r), c.expected);
      r.Click(IDCANCEL);
    });
  }
}

TEST_F(SearchDialogTest, OkHandsBackTheChosenRowOnlyAfterASearchWithHitsAndAChoice) {
  // A leftover value, so that the zeroing checked below can be told from a record that was empty
  // all along.
  SearchResultFood.Calories = 1;
  {
    HSEARCH dlg(kSearchFoods);
    EXPECT_EQ(driver_.RunModal(dlg, [](DialogRobot& r) { r.Click(IDOK); }), IDCANCEL) << "no search yet";
  }
  EXPECT_EQ(SearchResultFood.Calories, 0.0f) << "zeroed even when cancelled";
  EXPECT_EQ(SearchResultFood.FoodName[0], '\0');
  {
    HSEARCH dlg(kSearchFoods);
    EXPECT_EQ(driver_.RunModal(dlg,
                               [&](DialogRobot& r) {
                                 EXPECT_EQ(Search(r, {0, -1, "qqq"}), Texts{"Error!: No matching items has been found!"});
                                 r.Click(IDOK);
                               }),
              IDCANCEL)
        << "a search without hits";
  }
  HSEARCH dlg(kSearchFoods);
  Texts okBoxes;
  std::string chosen;
  const INT_PTR answer = driver_.RunModal(dlg, [&](DialogRobot& r) {
    Search(r, {3, 2, "egg"});
    // The row clicked next is the second one. A failure here leaves only the lambda, and the
    // checks after RunModal still run.
    ASSERT_GE(Results(r).GetItemCount(), 2);
    r.ClickListItem(IDC_SEARCH_RESULTS, 1);
    // A new search forgets the row chosen in the last one.
    Search(r, {-1, -1, "egg"});
    // The first OK has no row to return: it shows the message and the dialog stays open, after
    // which row 1 is chosen. The second OK ends the dialog and returns before the message check.
    for (int attempt = 0; attempt < 2; ++attempt) {
      driver_.ClearMessageBoxes();
      r.Click(IDOK);
      for (const auto& box : driver_.MessageBoxes()) okBoxes.push_back(box.text);
      if (dlg.IsEnded()) return;
      EXPECT_TRUE(okBoxes.size() == 1 && okBoxes[0] == "Please select one result before you return!");
      chosen = Results(r).GetItemText(1, 0);
      r.ClickListItem(IDC_SEARCH_RESULTS, 1);
    }
    // Reached only if the second OK did not end the dialog. Cancel then closes it, and the check
    // for IDOK below fails.
    r.Click(IDCANCEL);
  });
  EXPECT_EQ(answer, IDOK);
  // One box over both attempts: the accepted OK added none.
  EXPECT_EQ(okBoxes.size(), 1u);
  // The row exactly as the catalogue stores it.
  CNoxRecordset rs;
  // Looks the food up again by the ids and name handed back, so the comparison is with the
  // catalogue and not with the list.
  ASSERT_TRUE(theDataManager.FoodDatabase.SelectFood(rs, static_cast<short>(SearchResultFood.FoodGroupID),
                                                     static_cast<short>(SearchResultFood.FoodSubGroupID),
                                                     SearchResultFood.FoodName));
  FoodRec stored{};
  ASSERT_TRUE(theDataManager.FoodDatabase.RsToVar(rs, stored));
  EXPECT_EQ(FoodText(SearchResultFood), FoodText(stored));
  // The list shows names in display form while the record keeps the stored spelling, so the stored
  // name is converted before comparing.
  EXPECT_EQ(DisplayName(SearchResultFood.FoodName), chosen);
}
TEST_F(SearchDialogTest, EnterInTheKeywordFieldSearchesAndKeepsTheDialogOpen) {
  HSEARCH dlg(kSearchExercises);
  bool openAfterEnter = false;
  int hits = 0;
  EXPECT_EQ(driver_.RunModal(dlg,
                             [&](DialogRobot& r) {
                               // Typed directly and not through Search, because that helper clicks
                               // the search button and here Enter has to start the search.
                               r.TypeText(IDC_SEARCH_KEYWORD, "car");
                               r.PressKey(VK_RETURN, IDC_SEARCH_KEYWORD);
                               openAfterEnter = !dlg.IsEnded();
                               // If Enter closed the dialog, its list must not be touched any
                               // more.
                               if (!openAfterEnter) return;
                               hits = Results(r).GetItemCount();
                               r.ClickListItem(IDC_SEARCH_RESULTS, 0);
                               r.PressKey(VK_RETURN, IDC_SEARCH_RESULTS);  // Enter elsewhere is OK
                             }),
            IDOK);
  EXPECT_TRUE(openAfterEnter);
  EXPECT_GT(hits, 0);
  EXPECT_NE(SearchResultExercise.ExerciseName[0], '\0');
  // Nothing clears the boxes in this test, so a message from either Enter would show up here.
  EXPECT_TRUE(driver_.MessageBoxes().empty());
}

TEST_F(SearchDialogTest, AnExerciseChosenIsHandedBackAsStored) {
  HSEARCH dlg(kSearchExercises);
  std::string chosen;
  EXPECT_EQ(driver_.RunModal(dlg,
                             [&](DialogRobot& r) {
                               Search(r, {4, 2, "car"});
                               // Read while the dialog is open and compared after it has closed.
                               chosen = Results(r).GetItemText(0, 0);
                               r.ClickListItem(IDC_SEARCH_RESULTS, 0);
                               r.Click(IDOK);
                             }),
            IDOK);
  EXPECT_EQ(chosen, "Carrying Groceries Upstairs");
  // Wrapped in a string so that the characters are compared and not the addresses of two arrays.
  EXPECT_EQ(std::string(SearchResultExercise.ExerciseName), "CARRYING GROCERIES UPSTAIRS");
  EXPECT_EQ(SearchResultExercise.ExerciseGroupID, 8);
  EXPECT_EQ(SearchResultExercise.ExerciseSubGroupID, 801);
  EXPECT_GT(SearchResultExercise.TimeUnit, 0);
  EXPECT_GT(SearchResultExercise.Calories, 0.0f);
}

TEST_F(SearchDialogTest, RefusedAndFruitlessSearchesLeaveTheListEmptyAndTheCatalogueAsItWas) {
  // A snapshot of all foods, compared again after both catalogues have been searched with every
  // keyword.
  const Texts before = Foods();
  struct Case {
    std::string keyword;
    const char* message;
  };
  // An empty keyword and one of 21 quotes are refused. The other three must count as plain text:
  // taken as part of the statement, the or-conditions and the percent wildcard could match every
  // row, yet each must find nothing.
  const Case cases[] = {
      {"", "Search keyword cannot be empty!"},
      {std::string(21, '\''), "Error: Change Quotes to Special failure! There maybe too much quotes in name"},
      {"\\' or 1=1", "No matching items has been found!"},
      {"' or 'A' like 'A", "No matching items has been found!"},
      {"%", "No matching items has been found!"},
  };
  for (SearchCatalogue kind : {kSearchFoods, kSearchExercises}) {
    HSEARCH dlg(kind);
    driver_.RunModal(dlg, [&](DialogRobot& r) {
      for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(kind) + " " + c.keyword);
        // A search with hits first: a refusal empties the list it left.
        Search(r, {0, -1, "ice"});
        EXPECT_GT(Results(r).GetItemCount(), 0);
        // Search joins caption and text with a colon, hence the "Error!: " in front of each
        // message.
        EXPECT_EQ(Search(r, {0, -1, c.keyword.c_str()}), Texts{std::string("Error!: ") + c.message});
        EXPECT_EQ(Results(r).GetItemCount(), 0);
      }
      r.Click(IDCANCEL);
    });
  }
  EXPECT_EQ(Foods(), before);
}

TEST_F(SearchDialogTest, AQueryThatCannotRunShowsTheEnginesTextAndOkThenCancels) {
  const std::string prefix = "Error!: Error:Select record in 'Food' failure! The details is: ";
  HSEARCH dlg(kSearchFoods);
  Texts boxes;
  EXPECT_EQ(driver_.RunModal(dlg,
                             [&](DialogRobot& r) {
                               Search(r, {0, -1, "ice"});
                               r.ClickListItem(IDC_SEARCH_RESULTS, 0);
                               // Closed after a search with hits and a chosen row, so the next
                               // query fails while the dialog still has an earlier result to
                               // forget.
                               theDataManager.FoodDatabase.CloseDatabase();
                               boxes = Search(r, {0, -1, "rice"});
                               EXPECT_EQ(Results(r).GetItemCount(), 0);
                               // The row clicked before the failure must no longer count, so OK
                               // ends as a cancel.
                               r.Click(IDOK);
                             }),
            IDCANCEL);
  ASSERT_EQ(boxes.size(), 1u);
  // rfind from position 0 tests whether the text starts with the prefix. The engine's own details
  // follow and are not compared.
  EXPECT_EQ(boxes[0].rfind(prefix, 0), 0u) << boxes[0];
  // The search's box is still the only one, so the OK after it showed no message. It must also
  // carry the exclamation icon.
  ASSERT_EQ(driver_.MessageBoxes().size(), 1u);
  EXPECT_EQ(driver_.MessageBoxes()[0].icon, static_cast<UINT>(MB_ICONEXCLAMATION));
}

TEST_F(SearchDialogTest, APictureOfManyLongHitsShowsEveryTextWhole) {
  FoodSubGroupRec sub{};
  sub.FoodGroupID = 11;
  std::snprintf(sub.FoodSubGroupName, sizeof sub.FoodSubGroupName, "%s", "HOMEMADE CASSEROLES AND STEWS");
  // The subgroup is inserted before the food, which takes its subgroup id from this record.
  ASSERT_TRUE(theDataManager.FoodDatabase.InsertFoodSubGroup(sub)) << theDataManager.ErrorText;
  FoodRec food{};
  food.FoodGroupID = 11;
  food.FoodSubGroupID = sub.FoodSubGroupID;
  // A long name with an apostrophe that contains "ICE", so the search below finds it.
  std::snprintf(food.FoodName, sizeof food.FoodName, "%s", "GRANDMA'S CHICKEN FRIED RICE");
  food.Size = 1;
  food.Units = 1;
  ASSERT_TRUE(theDataManager.FoodDatabase.InsertFood(food)) << theDataManager.ErrorText;
  HSEARCH dlg(kSearchFoods);
  Texts clipped;
  int rows = 0;
  driver_.RunModal(dlg, [&](DialogRobot& r) {
    Search(r, {0, -1, "ice"});
    rows = Results(r).GetItemCount();
    // Selects a row so that the picture also shows the highlight.
    r.ClickListItem(IDC_SEARCH_RESULTS, 2);
    const std::filesystem::path png =
        std::filesystem::read_symlink("/proc/self/exe").parent_path() / "search_dialog.png";
    EXPECT_TRUE(Driver::SaveWindowPng(r.Dialog(), png.string()));
    clipped = Driver::ClippedTexts(r.Dialog());
    r.Click(IDCANCEL);
  });
  // Guards the picture's purpose: with few rows, an empty list of clipped texts would prove
  // little.
  EXPECT_GT(rows, 10);
  EXPECT_EQ(clipped, Texts{});
}

}  // namespace
}  // namespace tv::test

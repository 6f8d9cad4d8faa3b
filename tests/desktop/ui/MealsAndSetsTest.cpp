// The meals and the exercise sets, each a page and an editor through the test driver, on a seeded
// data folder and catalogue items of the test's own. Both are lists of named groups of catalogue
// items, and the rules they share run from one table of kinds. The editor: an add's refusals in
// their order write nothing, an item already in the list by name (whatever its group) among
// them; insert mode creates a list by a new name only and edit mode renames it, shows a new item
// last and removes the chosen row's item; paste takes the catalogue's item named in the
// clipboard. The page: the lists by name with the chosen one's items and totals, back to the
// first after the editor, and a delete that asks and takes the items along; and a picture of
// each window cuts off no text. The notices, the item rows' order on the page, the totals row
// of an empty list and the name the page keeps differ by kind and stand in the table. What an
// item stores is the kind's own, and so are its cases: a meal's food scaled to the amount of
// the unit chosen, a set's exercise burning the catalogue's rate for its minutes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "desktop/data/DataManager.h"
#include "desktop/data/RecordLists.h"
#include "desktop/ui/ExerciseSetEdit.h"
#include "desktop/ui/ExerciseSetsPage.h"
#include "desktop/ui/MainDlg.h"
#include "desktop/ui/MealItemEdit.h"
#include "desktop/ui/MealsPage.h"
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
using Script = std::function<void(DialogRobot&)>;
using Texts = std::vector<std::string>;

// The editors' modes.
constexpr int kEdit = 0;
constexpr int kInsert = 1;

constexpr Nutrients kRice = {350, 1, 0.5f, 7, 77, 1.5f, 0.2f, 0, 5};
constexpr char kSelectItem[] = "Select the item you want to delete";
constexpr char kFoodIncomplete[] = "Entered food information is not complete, please try again!";
constexpr char kExerciseIncomplete[] = "Entered Exercise information is not complete, please try again!";
constexpr char kDuplicate[] = "Duplicated item!";

// A meal or an exercise set: its id and name.
struct Named {
  WORD id = 0;
  std::string name;
};

// An item of a list as stored.
struct Item {
  std::string name;
  WORD group = 0;
  float calories = 0;
};

// A refused add: the item picked from the test group (or the other group) and subgroup, with
// the amount or minutes typed.
struct Refusal {
  bool otherGroup;
  const char* sub;
  const char* item;
  const char* value;
  const char* message;
};

struct Kind {
  const char* name;
  // --- The catalogue and the lists as stored.
  const char* group;       // the test group as its lists show it
  const char* sub;         // its first subgroup, as shown
  const char* otherGroup;  // the other group and its subgroup, as shown
  const char* otherSub;
  void (*seedCatalogue)(Catalogue& catalogue);
  Named (*addList)(const char* name);
  std::vector<Named> (*lists)();
  // An item of the test group's first subgroup stored in a list.
  void (*storeItem)(WORD list, WORD group, WORD sub, const char* name);
  std::vector<Item> (*items)(WORD list);

  // --- The editor.
  // Runs it in `mode` on the list the page shows; `handed` is the list it hands back.
  INT_PTR (*run)(Driver& driver, int mode, const Named& shown, Named& handed, const Script& script);
  int nameId, insertId, renameId, groupId, subId, itemId, addId, removeId, pasteId, listId;
  // Types `value` into the amount or the minutes field and clicks Add.
  void (*add)(DialogRobot& r, const char* value);
  const char* nameEmpty;   // an insert with no name
  const char* notChanged;  // a rename to the same name
  const char* askItem;     // removing an item

  // Refused adds, on a list holding refusedList's items (true: from the other group).
  std::vector<std::pair<bool, const char*>> refusedList;
  Texts refusedRows;
  std::vector<Refusal> refusals;

  // Edit mode on a list of two stored items (editItems, shown as editRows): newItem added with
  // newValue shows last, and the row removeRow removed leaves rowsAfter and itemsAfter stored.
  std::vector<const char*> editItems;
  Texts editRows;
  const char* newItem;
  const char* newValue;
  int removeRow;
  Texts rowsAfter;
  std::vector<std::string> itemsAfter;

  // Paste: the other group's item of the test group's name, with its fields as the editor shows
  // them, added with pasteValue and storing pastedCalories.
  void (*setCopied)(BYTE copied);
  void (*fillClipboard)(const Catalogue& catalogue);
  const char* pastedItem;
  std::vector<std::pair<int, const char*>> pastedFields;
  const char* pasteValue;
  float pastedCalories;

  // --- The page.
  int button;
  PageKind page;
  int pageNameId, pageItemsId, pageTotalsId, pageUserId, pageEditId, pageDeleteId;
  // Items of the lists "Breakfast" and "evening at ANN's".
  void (*seedPage)(const Catalogue& catalogue, WORD breakfast, WORD evening);
  Texts eveningRows;               // the first column of the evening's items, in the page's order
  int checkedRow;                  // a row of them
  Texts checkedItemRow;            // and its texts
  Texts eveningTotals;             // the evening's totals row
  std::vector<Texts> emptyTotals;  // the totals rows of a list without items
  const char* editorName;          // the evening's name as the editor shows it
  // The name of the list the page keeps; null when the kind's page does not say.
  const char* (*pageKept)();
  Texts breakfastRows;
  const char* askList;
  const char* selectList;

  // --- Pictures: a list of long names and large numbers, a catalogue item picked in the editor.
  const char* pictureList;
  void (*pictureSeed)(const Catalogue& catalogue, WORD list);
  void (*pictureFill)(DialogRobot& r);
  const char* pagePicture;
  const char* editorPicture;
};

void PrintTo(const Kind& kind, std::ostream* os) { *os << kind.name; }

template <typename Editor, typename Rec>
INT_PTR RunEditor(Driver& driver, int mode, const Named& shown, Named& handed, const Script& script) {
  Rec rec{};
  if constexpr (std::is_same_v<Rec, MealRec>) {
    rec.MealID = shown.id;
    std::strcpy(rec.MealName, shown.name.c_str());
  } else {
    rec.SuitID = shown.id;
    std::strcpy(rec.SuitName, shown.name.c_str());
  }
  Editor dlg(mode, rec);
  const INT_PTR result = driver.RunModal(dlg, [&](DialogRobot& r) {
    script(r);
    if (!Ended(r)) r.Click(IDCANCEL);
  });
  if constexpr (std::is_same_v<Rec, MealRec>) {
    handed = {dlg.Meal().MealID, dlg.Meal().MealName};
  } else {
    handed = {dlg.Set().SuitID, dlg.Set().SuitName};
  }
  return result;
}

// --- Meals -----------------------------------------------------------------------------------------

void AddMealItem(WORD meal, WORD group, WORD sub, const char* name, float quantity, float calories, float sodium) {
  MealItemRec item{};
  item.MealID = meal;
  std::strcpy(item.FoodName, name);
  item.FoodGroupID = group;
  item.FoodSubGroupID = sub;
  item.Quantity = quantity;
  item.Units = kGrams;
  item.Calories = calories;
  item.Sodium = sodium;
  EXPECT_TRUE(theDataManager.FoodDatabase.InsertMealItem(item)) << theDataManager.ErrorText;
}

std::vector<MealItemRec> MealItems(WORD meal) {
  std::vector<MealItemRec> items;
  EXPECT_TRUE(datalayer::ReadMealItems(meal, items)) << theDataManager.ErrorText;
  return items;
}

// Clears the amount and types it, as a person would.
void AddAmount(DialogRobot& r, const char* amount) {
  r.Dialog().SetDlgItemText(IDC_MEAL_EDIT_AMOUNT, "");
  if (*amount) r.TypeText(IDC_MEAL_EDIT_AMOUNT, amount);
  r.Click(IDC_MEAL_EDIT_ADD);
}

const Kind kMeal = {
    "meal", "Zz Test Foods", "Grains", "Zz Other Foods", "More",
    [](Catalogue& c) {
      SeedTestFoods(c, kRice, true);
      SeedFood(c.group, c.sub, "BARLEY", 100, kGrams, kRice);
    },
    [](const char* name) {
      MealRec meal{};
      std::strcpy(meal.MealName, name);
      EXPECT_TRUE(theDataManager.FoodDatabase.InsertMeal(meal)) << theDataManager.ErrorText;
      return Named{meal.MealID, meal.MealName};
    },
    [] {
      std::vector<MealRec> meals;
      EXPECT_TRUE(datalayer::ReadMeals(meals)) << theDataManager.ErrorText;
      std::vector<Named> out;
      for (const MealRec& meal : meals) out.push_back({meal.MealID, meal.MealName});
      return out;
    },
    [](WORD list, WORD group, WORD sub, const char* name) { AddMealItem(list, group, sub, name, 100, 350, 5); },
    [](WORD list) {
      std::vector<Item> out;
      for (const MealItemRec& item : MealItems(list)) out.push_back({item.FoodName, item.FoodGroupID, item.Calories});
      return out;
    },
    RunEditor<HMEALITEMEDIT, MealRec>, IDC_MEAL_EDIT_NAME, IDC_MEAL_EDIT_INSERT, IDC_MEAL_EDIT_RENAME,
    IDC_MEAL_EDIT_GROUP, IDC_MEAL_EDIT_SUBGROUP, IDC_MEAL_EDIT_FOOD, IDC_MEAL_EDIT_ADD, IDC_MEAL_EDIT_REMOVE,
    IDC_MEAL_EDIT_PASTE, IDC_MEAL_EDIT_LIST, AddAmount, "Meal name cannot be empty!", "Meal name not changed.",
    "Are you sure to delete this Meal item?",
    // The same name from the other group is the same food of the meal, checked before any amount
    // is read; a food of no size has nothing to scale by.
    {{true, "RICE"}}, {"Rice"},
    {{false, "Empty", nullptr, "5", kFoodIncomplete},
     {false, "Grains", "Rice", "", kFoodIncomplete},
     {false, "Grains", "Rice", "x", kDuplicate},
     {false, "Grains", "Oats", "x", "Invalid Amount Value!"},
     {false, "Grains", "Oats", "0", "Amount cannot be zero!"},
     {false, "Grains", "Oats", "0.0000001", "Amount cannot be zero!"},
     {false, "Grains", "Oats", "-2", "Invalid Amount Value!"},
     {false, "Grains", "Oats", "100000000000000000000", "Invalid Amount Value!"},
     {false, "Grains", "No Size Rice", "50", "Invalid Amount Value!"}},
    {"RICE", "OATS"}, {"Oats", "Rice"}, "Barley", "100", 1, {"Oats", "Barley"}, {"BARLEY", "OATS"},
    [](BYTE copied) { FoodClipboard.Copied = copied; },
    [](const Catalogue& c) {
      FoodClipboard.Food = FoodRec{};
      FoodClipboard.Food.FoodGroupID = c.otherGroup;
      FoodClipboard.Food.FoodSubGroupID = c.otherSub;
      std::strcpy(FoodClipboard.Food.FoodName, "RICE");
      FoodClipboard.Food.Size = 1;
      FoodClipboard.Food.Calories = 1;
    },
    // The catalogue's food of 50 g, restated per 100 g.
    "Rice", {{IDC_MEAL_EDIT_AMOUNT, "100.00"}, {IDC_MEAL_EDIT_CALORIES, "700.00"}}, "10", 70,
    IDC_BTN_MEALS, PageKind::kMeals, IDC_MEALS_NAME, IDC_MEALS_ITEMS, IDC_MEALS_TOTALS, IDC_MEALS_USER,
    IDC_MEALS_EDIT, IDC_MEALS_DELETE,
    [](const Catalogue& c, WORD breakfast, WORD evening) {
      AddMealItem(evening, c.group, c.sub, "RICE", 100, 350, 5);
      AddMealItem(evening, c.group, c.sub, "OATS", 50, 175.25f, 2.5f);
      AddMealItem(breakfast, c.group, c.sub, "OATS", 10, 35, 0.5f);
    },
    // A meal lists its items from the last name down; the totals row names it capitalised.
    {"Rice", "Oats"}, 1,
    {"Oats", "50.00", "g", "175.25", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "2.50"},
    {"Evening At Ann's", "525.25", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "7.50"}, {},
    "Evening At Ann's",
    [] { return static_cast<const char*>(static_cast<const HMEAL&>(*PageSlot(PageKind::kMeals)).meal().MealName); },
    {"Oats"}, "Are you sure to delete this meal?", "Please select one meal first!",
    "Sunday brunch with friends",
    [](const Catalogue& c, WORD list) {
      SeedFood(c.group, c.sub, "WHOLE GRAIN OATMEAL, RAISINS", 100, kGrams, kLargeNutrients);
      for (const char* name : {"WHOLE GRAIN OATMEAL, RAISINS", "SKIMMED MILK PASTEURISED",
                               "ESPRESSO WITH CREAM AND SUGAR", "BANANA"}) {
        AddMealItem(list, c.group, c.sub, name, 1234.5f, 9876.54f, 1234.56f);
      }
    },
    [](DialogRobot& r) {
      r.ChooseComboText(IDC_MEAL_EDIT_GROUP, "Zz Test Foods");
      r.ChooseComboText(IDC_MEAL_EDIT_SUBGROUP, "Grains");
      r.ChooseComboText(IDC_MEAL_EDIT_FOOD, "Whole Grain Oatmeal, Raisins");
    },
    "meals_page.png", "meal_item_edit.png"};

// --- Exercise sets ---------------------------------------------------------------------------------

void AddSetItem(WORD set, WORD group, WORD sub, const char* name, float minutes, float calories) {
  ExerciseSuitItemRec item{};
  item.SuitID = set;
  item.ExerciseGroupID = group;
  item.ExerciseSubGroupID = sub;
  std::strcpy(item.ExerciseName, name);
  item.TimeSpent = minutes;
  item.CaloriesBurnt = calories;
  EXPECT_TRUE(theDataManager.ExerciseDatabase.InsertExerciseSuitItem(item)) << theDataManager.ErrorText;
}

std::vector<ExerciseSuitItemRec> SetItems(WORD set) {
  std::vector<ExerciseSuitItemRec> items;
  EXPECT_TRUE(datalayer::ReadExerciseSetItems(set, items)) << theDataManager.ErrorText;
  return items;
}

void AddMinutes(DialogRobot& r, const char* minutes) {
  r.Dialog().SetDlgItemText(IDC_EXSET_EDIT_TIME, minutes);
  r.Click(IDC_EXSET_EDIT_ADD);
}

const Kind kExerciseSet = {
    "exerciseSet", "Zz Test Exercises", "Running", "Zz Other Exercises", "More",
    SeedTestExercises,
    [](const char* name) {
      ExerciseSuitRec set{};
      std::strcpy(set.SuitName, name);
      EXPECT_TRUE(theDataManager.ExerciseDatabase.InsertExerciseSuit(set)) << theDataManager.ErrorText;
      return Named{set.SuitID, set.SuitName};
    },
    [] {
      std::vector<ExerciseSuitRec> sets;
      EXPECT_TRUE(datalayer::ReadExerciseSets(sets)) << theDataManager.ErrorText;
      std::vector<Named> out;
      for (const ExerciseSuitRec& set : sets) out.push_back({set.SuitID, set.SuitName});
      return out;
    },
    [](WORD list, WORD group, WORD sub, const char* name) { AddSetItem(list, group, sub, name, 10, 1); },
    [](WORD list) {
      std::vector<Item> out;
      for (const ExerciseSuitItemRec& item : SetItems(list)) {
        out.push_back({item.ExerciseName, item.ExerciseGroupID, item.CaloriesBurnt});
      }
      return out;
    },
    RunEditor<HEXERSUITEDIT, ExerciseSuitRec>, IDC_EXSET_EDIT_NAME, IDC_EXSET_EDIT_INSERT, IDC_EXSET_EDIT_RENAME,
    IDC_EXSET_EDIT_GROUP, IDC_EXSET_EDIT_SUBGROUP, IDC_EXSET_EDIT_EXERCISE, IDC_EXSET_EDIT_ADD,
    IDC_EXSET_EDIT_REMOVE, IDC_EXSET_EDIT_PASTE, IDC_EXSET_EDIT_LIST, AddMinutes,
    "Exercise Set name empty or not changed!", "Exercise Set name empty or not changed!",
    "Are you sure to delete this exercise set item?",
    // Minutes that are no number read as missing; an exercise the set holds is refused before its
    // minutes are read, and the same name from the other group is the same exercise of the set.
    {{false, "ROWING"}, {false, "JOGGING"}}, {"Jogging", "Rowing"},
    {{false, "Empty", nullptr, "5", kExerciseIncomplete},
     {false, "Running", "Jogging", "", kExerciseIncomplete},
     {false, "Running", "No Unit", "4x", kExerciseIncomplete},
     {false, "Running", "No Unit", "20", "Invalid TimeUnit Value!"},
     {false, "Running", "Rowing", "20", kDuplicate},
     {false, "Running", "Rowing", "4x", kDuplicate},
     {false, "Running", "Rowing", "0", kDuplicate},
     {true, "More", "Jogging", "5", kDuplicate}},
    {"ROWING", "SWIMMING"}, {"Rowing", "Swimming"}, "Jogging", "30", 2, {"Rowing", "Swimming"},
    {"ROWING", "SWIMMING"},
    [](BYTE copied) { ExerciseClipboard.Copied = copied; },
    [](const Catalogue& c) {
      ExerciseClipboard.Exercise = ExerciseRec{};
      ExerciseClipboard.Exercise.ExerciseGroupID = c.otherGroup;
      ExerciseClipboard.Exercise.ExerciseSubGroupID = c.otherSub;
      std::strcpy(ExerciseClipboard.Exercise.ExerciseName, "JOGGING");
      ExerciseClipboard.Exercise.TimeUnit = 1;
      ExerciseClipboard.Exercise.Calories = 1;
    },
    "Jogging", {{IDC_EXSET_EDIT_TIME_UNIT, "60.00"}}, "20", 3,
    IDC_BTN_EXERCISE_SETS, PageKind::kExerciseSets, IDC_EXSETS_NAME, IDC_EXSETS_ITEMS, IDC_EXSETS_TOTALS,
    IDC_EXSETS_USER, IDC_EXSETS_EDIT, IDC_EXSETS_DELETE,
    [](const Catalogue& c, WORD breakfast, WORD evening) {
      AddSetItem(evening, c.group, c.sub, "ROWING", 20, 2);
      AddSetItem(evening, c.group, c.sub, "JOGGING", 30.5f, 4.4091712f);
      AddSetItem(breakfast, c.group, c.sub, "JOGGING", 10, 1);
    },
    // A set lists its items by name; the totals row names it as stored, and an empty set has one.
    {"Jogging", "Rowing"}, 0, {"Jogging", "30.50", "4.41"}, {"evening at ANN's", "50.50", "6.41"},
    {{"Empty", "0.00", "0.00"}}, "evening at ANN's", nullptr, {"Jogging"},
    "Are you sure to delete this Exercise Set?", "Please select Exercise Set first!",
    "Saturday long endurance day",
    [](const Catalogue& c, WORD list) {
      SeedExercise(c.group, c.sub, "CROSS-COUNTRY SKIING, UPHILL", 30, 1234.5f);
      for (const char* name : {"CROSS-COUNTRY SKIING, UPHILL", "STAIR CLIMBING WITH BACKPACK",
                               "SWIMMING BUTTERFLY STROKE", "ROWING"}) {
        AddSetItem(list, c.group, c.sub, name, 1234.5f, 9876.54f);
      }
    },
    [](DialogRobot& r) {
      r.ChooseComboText(IDC_EXSET_EDIT_GROUP, "Zz Test Exercises");
      r.ChooseComboText(IDC_EXSET_EDIT_SUBGROUP, "Running");
      r.ChooseComboText(IDC_EXSET_EDIT_EXERCISE, "Cross-Country Skiing, Uphill");
      r.Dialog().SetDlgItemText(IDC_EXSET_EDIT_TIME, "1234");
    },
    "exercise_sets_page.png", "exercise_set_edit.png"};

const Kind kKinds[] = {kMeal, kExerciseSet};

std::string KindName(const ::testing::TestParamInfo<Kind>& info) { return info.param.name; }

// Every row of a list.
std::vector<Texts> Rows(DialogRobot& r, int id) {
  std::vector<Texts> rows;
  for (int i = 0; i < static_cast<CListCtrl*>(r.Item(id))->GetItemCount(); ++i) rows.push_back(Row(r, id, i));
  return rows;
}

std::vector<std::string> Names(const std::vector<Item>& items) {
  std::vector<std::string> names;
  for (const Item& item : items) names.push_back(item.name);
  return names;
}

class MealsAndSetsTest : public ShellTest, public ::testing::WithParamInterface<Kind> {
 protected:
  MealsAndSetsTest() {
    StartWithSeededUser(false);
    SetDword("ModifyDate", 20260514);  // no backup due, so quitting asks nothing
    kind().seedCatalogue(catalogue_);
  }

  const Kind& kind() const { return GetParam(); }

  Named AddList(const char* name) const { return kind().addList(name); }
  std::vector<std::string> ListNames() const {
    std::vector<std::string> names;
    for (const Named& list : kind().lists()) names.push_back(list.name);
    return names;
  }

  // Runs the editor on the list `shown`; the list it hands back is kept in handed_.
  INT_PTR Run(int mode, const Named& shown, const Script& script) {
    const INT_PTR result = kind().run(driver_, mode, shown, handed_, script);
    EXPECT_TRUE(driver_.Errors().empty()) << driver_.Errors().front();
    return result;
  }

  // Chooses the group (the test group or the other), the subgroup and, unless null, the item.
  void Pick(DialogRobot& r, bool otherGroup, const char* sub, const char* item) const {
    r.ChooseComboText(kind().groupId, otherGroup ? kind().otherGroup : kind().group);
    r.ChooseComboText(kind().subId, sub);
    if (item) r.ChooseComboText(kind().itemId, item);
  }

  void OnPage(const std::function<void(DialogRobot& page)>& body) { OnPageOf(kind().button, kind().page, body); }

  Catalogue catalogue_;
  Named handed_;
};

using MealAndSetEditorTest = MealsAndSetsTest;
using MealAndSetPageTest = MealsAndSetsTest;

TEST_P(MealAndSetEditorTest, AddsAreRefusedInTheirOrderAndWriteNothing) {
  const Named list = AddList("Morning");
  for (const auto& [other, name] : kind().refusedList) {
    kind().storeItem(list.id, other ? catalogue_.otherGroup : catalogue_.group,
                     other ? catalogue_.otherSub : catalogue_.sub, name);
  }
  const std::vector<Item> stored = kind().items(list.id);
  for (const Refusal& c : kind().refusals) {
    SCOPED_TRACE(std::string(c.message) + " " + c.value);
    Run(kEdit, list, [&](DialogRobot& r) {
      Pick(r, c.otherGroup, c.sub, c.item);
      kind().add(r, c.value);
      EXPECT_EQ(Column(r, kind().listId, 0), kind().refusedRows);
    });
    EXPECT_EQ(Boxes(), Texts{c.message});
  }
  const std::vector<Item> left = kind().items(list.id);
  ASSERT_EQ(left.size(), stored.size());
  for (std::size_t i = 0; i < left.size(); ++i) {
    EXPECT_EQ(left[i].name, stored[i].name);
    EXPECT_EQ(left[i].group, stored[i].group) << left[i].name;
  }
}

TEST_P(MealAndSetEditorTest, InsertModeCreatesAListEditModeRenamesItAndRemovesTheChosenRowsItem) {
  const Named shown = AddList("Morning");
  for (const char* name : kind().editItems) kind().storeItem(shown.id, catalogue_.group, catalogue_.sub, name);

  // The name of the list the page showed creates nothing; any other name is a new list, quotes and all.
  EXPECT_EQ(Run(kInsert, shown,
                [&](DialogRobot& r) {
                  EXPECT_FALSE(Enabled(r, kind().groupId));
                  EXPECT_FALSE(Enabled(r, kind().addId));
                  r.TypeText(kind().nameId, "Morning");
                  r.Click(IDOK);
                }),
            IDOK);
  EXPECT_EQ(ListNames(), Texts{"Morning"});
  Run(kInsert, shown, [&](DialogRobot& r) {
    EXPECT_EQ(Text(r, kind().nameId), "");
    r.Click(kind().insertId);
    EXPECT_FALSE(Ended(r));
    r.TypeText(kind().nameId, "Ann's 'big' one");
    r.Click(kind().insertId);
  });
  EXPECT_EQ(Boxes(), Texts{kind().nameEmpty});
  std::vector<Named> lists = kind().lists();
  ASSERT_EQ(lists.size(), 2u);
  EXPECT_EQ(lists[0].name, "Ann's 'big' one");
  EXPECT_EQ(handed_.id, lists[0].id);

  // A new item is shown last, away from its place by name; the chosen row's own item goes.
  EXPECT_EQ(Run(kEdit, shown,
                [&](DialogRobot& r) {
                  EXPECT_FALSE(Enabled(r, kind().insertId));
                  EXPECT_EQ(Text(r, kind().nameId), "Morning");
                  EXPECT_EQ(Column(r, kind().listId, 0), kind().editRows);
                  Pick(r, false, kind().sub, kind().newItem);
                  kind().add(r, kind().newValue);
                  Texts rows = kind().editRows;
                  rows.push_back(kind().newItem);
                  EXPECT_EQ(Column(r, kind().listId, 0), rows);
                  r.Click(kind().removeId);
                  r.ClickListItem(kind().listId, kind().removeRow);
                  driver_.AnswerMessageBoxes({IDYES});
                  r.Click(kind().removeId);
                  EXPECT_EQ(Column(r, kind().listId, 0), kind().rowsAfter);
                  r.Click(kind().renameId);
                  r.TypeText(kind().nameId, "Early morning");
                  r.Click(kind().renameId);
                }),
            IDOK);
  EXPECT_EQ(Boxes(), (Texts{kSelectItem, kind().askItem, kind().notChanged}));
  lists = kind().lists();
  ASSERT_EQ(lists.size(), 2u);
  EXPECT_EQ(lists[1].name, "Early morning");
  EXPECT_EQ(lists[1].id, shown.id);
  EXPECT_EQ(Names(kind().items(shown.id)), kind().itemsAfter);
}

TEST_P(MealAndSetEditorTest, PasteTakesTheCataloguesItemNamedInTheClipboard) {
  const Named list = AddList("Morning");
  kind().setCopied(1);
  Run(kEdit, list, [&](DialogRobot& r) {
    r.Click(kind().pasteId);
    EXPECT_EQ(Boxes(), Texts{"No item in the clipboard!"});
    kind().fillClipboard(catalogue_);
    r.Click(kind().pasteId);
    EXPECT_EQ(Selected(r, kind().groupId), kind().otherGroup);
    EXPECT_EQ(Selected(r, kind().itemId), kind().pastedItem);
    for (const auto& [id, text] : kind().pastedFields) EXPECT_EQ(Text(r, id), text) << id;
    kind().add(r, kind().pasteValue);
  });
  EXPECT_EQ(Boxes(), Texts{});
  const std::vector<Item> items = kind().items(list.id);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].group, catalogue_.otherGroup);
  EXPECT_NEAR(items[0].calories, kind().pastedCalories, 0.001);

  // A clipboard filled by a cut has nothing to paste.
  kind().setCopied(0);
  Run(kEdit, list, [&](DialogRobot& r) { EXPECT_FALSE(Enabled(r, kind().pasteId)); });
}

TEST_P(MealAndSetPageTest, ListsTheListsWithTheirItemsAndTotalsAndDeletesAListWithItsItems) {
  const Named evening = AddList("evening at ANN's");
  const Named breakfast = AddList("Breakfast");
  AddList("Empty");
  kind().seedPage(catalogue_, breakfast.id, evening.id);
  OnPage([&](DialogRobot& page) {
    EXPECT_EQ(Entries(page, kind().pageNameId), (Texts{"Breakfast", "Empty", "evening at ANN's"}));
    EXPECT_EQ(Selected(page, kind().pageNameId), "Breakfast");
    EXPECT_EQ(Text(page, kind().pageUserId), "Ann");

    page.ChooseComboText(kind().pageNameId, "Empty");
    EXPECT_TRUE(Column(page, kind().pageItemsId, 0).empty());
    EXPECT_EQ(Rows(page, kind().pageTotalsId), kind().emptyTotals);

    page.ChooseComboText(kind().pageNameId, "evening at ANN's");
    EXPECT_EQ(Column(page, kind().pageItemsId, 0), kind().eveningRows);
    EXPECT_EQ(Row(page, kind().pageItemsId, kind().checkedRow), kind().checkedItemRow);
    EXPECT_EQ(Rows(page, kind().pageTotalsId), std::vector<Texts>{kind().eveningTotals});
    if (kind().pageKept) {
      EXPECT_STREQ(kind().pageKept(), kind().editorName);
    }

    // Whatever the editor returns, the page is back on the first list.
    driver_.QueueDialog([&](DialogRobot& e) {
      EXPECT_EQ(Text(e, kind().nameId), kind().editorName);
      e.Click(IDCANCEL);
    });
    page.Click(kind().pageEditId);
    EXPECT_EQ(Selected(page, kind().pageNameId), "Breakfast");

    page.ChooseComboText(kind().pageNameId, "evening at ANN's");
    driver_.AnswerMessageBoxes({IDNO});
    page.Click(kind().pageDeleteId);
    EXPECT_EQ(kind().lists().size(), 3u);
    driver_.AnswerMessageBoxes({IDYES});
    page.Click(kind().pageDeleteId);
    EXPECT_EQ(Entries(page, kind().pageNameId), (Texts{"Breakfast", "Empty"}));
    EXPECT_EQ(Column(page, kind().pageItemsId, 0), kind().breakfastRows);
    EXPECT_TRUE(kind().items(evening.id).empty());
    EXPECT_EQ(kind().items(breakfast.id).size(), 1u);

    for (int i = 0; i < 2; ++i) {
      driver_.AnswerMessageBoxes({IDYES});
      page.Click(kind().pageDeleteId);
    }
    EXPECT_TRUE(Entries(page, kind().pageNameId).empty());
    EXPECT_FALSE(Enabled(page, kind().pageEditId));
    page.Click(kind().pageDeleteId);
  });
  const std::string ask = kind().askList;
  EXPECT_EQ(Boxes(), (Texts{ask, ask, ask, ask, kind().selectList}));
}

TEST_P(MealAndSetPageTest, PicturesOfThePageAndTheEditorWithLongNames) {
  const Named list = AddList(kind().pictureList);
  AddList("Quick weekday plan");
  kind().pictureSeed(catalogue_, list.id);
  OnPage([&](DialogRobot& page) {
    page.ChooseComboText(kind().pageNameId, kind().pictureList);
    SavePicture(page.Dialog(), kind().pagePicture);
    driver_.QueueDialog([&](DialogRobot& e) {
      kind().pictureFill(e);
      e.ClickListItem(kind().listId, 1);
      SavePicture(e.Dialog(), kind().editorPicture);
      e.Click(IDCANCEL);
    });
    page.Click(kind().pageEditId);
  });
  EXPECT_EQ(Boxes(), Texts{});
}

INSTANTIATE_TEST_SUITE_P(BothKinds, MealAndSetEditorTest, ::testing::ValuesIn(kKinds), KindName);
INSTANTIATE_TEST_SUITE_P(BothKinds, MealAndSetPageTest, ::testing::ValuesIn(kKinds), KindName);

// --- What the meal's item alone has: its food's nutrients scaled to the amount of the unit chosen.

class MealEditorTest : public MealsAndSetsTest {};

TEST_P(MealEditorTest, AnItemStoresTheFoodScaledToTheAmountOfTheChosenUnitAndAFoodOfNoSizeIsRefused) {
  const Named meal = AddList("Lunch");
  const auto add = [](DialogRobot& r, const char* unit, const char* amount) {
    if (unit) r.ChooseComboText(IDC_MEAL_EDIT_UNIT, unit);
    AddAmount(r, amount);
  };
  Run(kEdit, meal, [&](DialogRobot& r) {
    Pick(r, false, "Grains", "Rice");
    EXPECT_EQ(Text(r, IDC_MEAL_EDIT_AMOUNT), "100.00");
    // Another unit shows the nutrients of one such unit; the amount stays the food's size.
    r.ChooseComboText(IDC_MEAL_EDIT_UNIT, "kg");
    EXPECT_EQ(Text(r, IDC_MEAL_EDIT_CALORIES), "3500.00");
    EXPECT_EQ(Text(r, IDC_MEAL_EDIT_AMOUNT), "100.00");
    add(r, "oz", "2");
    Pick(r, false, "Grains", "Oats");
    add(r, "kg", "0.5");
    Pick(r, false, "Grains", "No Size Rice");
    add(r, nullptr, "50");
    EXPECT_EQ(Column(r, IDC_MEAL_EDIT_LIST, 0), (Texts{"Rice", "Oats"}));
    EXPECT_EQ(Row(r, IDC_MEAL_EDIT_LIST, 1), (Texts{"Oats", "0.50", "kg", "1750.00", "5.00", "2.50", "35.00", "385.00",
                                                    "7.50", "1.00", "0.00", "25.00"}));
  });
  EXPECT_EQ(Boxes(), Texts{"Invalid Amount Value!"});
  const std::vector<MealItemRec> items = MealItems(meal.id);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_STREQ(items[0].FoodName, "OATS");
  EXPECT_EQ(items[0].Units, kKg);
  EXPECT_FLOAT_EQ(items[0].Quantity, 0.5f);
  EXPECT_NEAR(items[0].Calories, 1750, 0.01);
  EXPECT_NEAR(items[0].Carbohydrates, 385, 0.01);
  EXPECT_STREQ(items[1].FoodName, "RICE");
  EXPECT_EQ(items[1].Units, kOz);
  EXPECT_EQ(items[1].FoodGroupID, catalogue_.group);
  EXPECT_NEAR(items[1].Calories, 198.45, 0.01);
  EXPECT_NEAR(items[1].Sodium, 2.83, 0.001) << "stored with two decimals";
}

INSTANTIATE_TEST_SUITE_P(MealKind, MealEditorTest, ::testing::Values(kMeal), KindName);

// --- What the set's item alone has: the catalogue's rate for its minutes, per kilogram as stored
// and shown per pound to a pound user.

class ExerciseSetEditorTest : public MealsAndSetsTest {};

TEST_P(ExerciseSetEditorTest, AnItemBurnsTheCataloguesRateForItsMinutesShownPerPoundToAPoundUser) {
  const Named set = AddList("Morning");
  theDataManager.CurrentUser.Units = 0;
  Run(kEdit, set, [&](DialogRobot& r) {
    Pick(r, false, "Running", "Jogging");
    EXPECT_EQ(Text(r, IDC_EXSET_EDIT_TIME_UNIT), "30.00");
    EXPECT_EQ(Text(r, IDC_EXSET_EDIT_CALORIES), "4.00") << "per kilogram as stored";
    AddMinutes(r, "45");
    EXPECT_EQ(Row(r, IDC_EXSET_EDIT_LIST, 0), (Texts{"Jogging", "45.00", "2.72"}));
  });
  EXPECT_EQ(Boxes(), Texts{});
  const std::vector<ExerciseSuitItemRec> items = SetItems(set.id);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_STREQ(items[0].ExerciseName, "JOGGING");
  EXPECT_EQ(items[0].ExerciseGroupID, catalogue_.group);
  EXPECT_FLOAT_EQ(items[0].TimeSpent, 45);
  EXPECT_FLOAT_EQ(items[0].CaloriesBurnt, 6);
}

// The editor stores for each item what the data layer's item rule gives for the typed minutes,
// whichever unit the user weighs in.
TEST_P(ExerciseSetEditorTest, AnItemStoresTheItemRulesCaloriesForWholeAndFractionalMinutes) {
  const Named set = AddList("Table");
  for (const ExerciseCalorieCase& c : kExerciseCalorieCases) {
    SeedExercise(catalogue_.group, catalogue_.sub, c.name, c.timeUnit, c.calories);
  }
  Run(kEdit, set, [&](DialogRobot& r) {
    for (const ExerciseCalorieCase& c : kExerciseCalorieCases) {
      theDataManager.CurrentUser.Units = c.pounds ? 0 : 1;
      Pick(r, false, "Running", c.shown);
      AddMinutes(r, c.minutes);
    }
  });
  EXPECT_EQ(Boxes(), Texts{});
  const std::vector<ExerciseSuitItemRec> items = SetItems(set.id);
  ASSERT_EQ(items.size(), std::size(kExerciseCalorieCases));
  for (const ExerciseCalorieCase& c : kExerciseCalorieCases) {
    const auto stored = std::find_if(items.begin(), items.end(), [&](const ExerciseSuitItemRec& item) {
      return std::strcmp(item.ExerciseName, c.name) == 0;
    });
    ASSERT_NE(stored, items.end()) << c.name;
    const double minutes = std::strtod(c.minutes, nullptr);
    float perKg = 0;
    ASSERT_TRUE(ExerciseSetItemCalories(CaseExercise(c), minutes, perKg));
    // The catalogue keeps calories to two decimals.
    EXPECT_NEAR(stored->CaloriesBurnt, perKg, 0.005) << c.name;
    EXPECT_FLOAT_EQ(stored->TimeSpent, static_cast<float>(minutes)) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(ExerciseSetKind, ExerciseSetEditorTest, ::testing::Values(kExerciseSet), KindName);

}  // namespace
}  // namespace tv::test

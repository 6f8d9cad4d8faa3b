// The meals page and the meal item editor through the test driver, on a seeded data folder and
// foods of our own whose numbers are exact: the amounts an item stores for the unit chosen, the
// refusals in their order, new, renamed and shortened meals, the page's lists with their totals
// row, deleting a meal with its items, paste, and pictures of both windows.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "desktop/data/DataManager.h"
#include "desktop/ui/MealItemEdit.h"
#include "desktop/ui/MealsPage.h"
#include "desktop/ui/PageFrame.h"
#include "desktop/ui/SharedState.h"
#include "desktop/ui/Templates.h"
#include "tests/desktop/ui/ShellFixture.h"

namespace tv::test {
namespace {

using mfc::test::DialogRobot;
using mfc::test::Driver;

// Unit codes as the records store them; the tests put them into foods and compare them with the
// Units of a stored item.
constexpr WORD kKg = 1;
constexpr WORD kOz = 2;
constexpr WORD kGrams = 4;

// Calories, fat, saturated fat, protein, carbohydrates, fiber, sugar, cholesterol, sodium.
using Nutrients = std::array<float, 9>;
// The numbers belong to the Size given along with them. At 100 g they mean 3.5 calories a gram; at
// 50 g the same numbers mean 7 a gram.
constexpr Nutrients kRice = {350, 1, 0.5f, 7, 77, 1.5f, 0.2f, 0, 5};

std::string Text(DialogRobot& r, int id) {
  std::string text;
  r.Dialog().GetDlgItemText(id, text);
  return text;
}

// Answers an empty string when nothing is chosen, because the index is then negative and there is
// no entry to read.
std::string Selected(DialogRobot& r, int id) {
  auto* box = static_cast<CComboBox*>(r.Item(id));
  std::string text;
  if (box->GetCurSel() >= 0) box->GetLBText(box->GetCurSel(), text);
  return text;
}

// The vector is sized from the count first, so that GetLBText can write straight into the element
// with the same index.
std::vector<std::string> Entries(DialogRobot& r, int id) {
  auto* box = static_cast<CComboBox*>(r.Item(id));
  std::vector<std::string> out(static_cast<std::size_t>(box->GetCount()));
  for (int i = 0; i < box->GetCount(); ++i) box->GetLBText(i, out[static_cast<std::size_t>(i)]);
  return out;
}

// One column of every row of a list.
std::vector<std::string> Column(DialogRobot& r, int id, int column) {
  auto* list = static_cast<CListCtrl*>(r.Item(id));
  std::vector<std::string> out;
  // Cells are kept even when their text is empty, so the result has one entry per row and an empty
  // result means an empty list.
  for (int i = 0; i < list->GetItemCount(); ++i) out.push_back(list->GetItemText(i, column));
  return out;
}

// Reads cells until the first empty one, so the caller need not know how many columns the list
// has. A blank cell in the middle would hide those after it; the rows compared here have none, as
// a zero nutrient is shown as 0.00.
std::vector<std::string> Row(DialogRobot& r, int id, int row) {
  auto* list = static_cast<CListCtrl*>(r.Item(id));
  std::vector<std::string> out;
  for (int c = 0; !list->GetItemText(row, c).empty(); ++c) out.push_back(list->GetItemText(row, c));
  return out;
}

// Seeds a user, a plan and two food groups, then lets a test add meals straight to the database. A
// test drives either the editor alone through RunEditor or the whole program through OnPage, and
// compares the windows, the message boxes and the rows read back by Items and Meals. The tests
// count on Boxes() starting afresh after a call: a message already compared is not expected again
// in the next comparison.
class MealsTest : public ShellTest {
 protected:
  MealsTest() {
    RegisterShellTemplates();
    CreateProductKey();
    SetDword("ModifyDate", 20260514);  // no backup due, so quitting asks nothing
    SeedUserAndPlan();
    // RunEditor opens the editor without starting the program, so the current user is loaded from
    // the stored row here.
    CNoxRecordset users;
    EXPECT_TRUE(theDataManager.UserDatabase.SelectUserProfile(users, 0));
    EXPECT_TRUE(theDataManager.UserDatabase.RsToVar(users, &theDataManager.CurrentUser));
    PageRect = CRect(0, 0, 714, 470);
    ResetSharedState();

    // OATS has the numbers of RICE, so a test can add two different foods and use the same
    // arithmetic. NO SIZE RICE has size 0, from which no amount can be scaled, and EMPTY gets no
    // food at all, so choosing it leaves the food unpicked.
    group_ = AddGroup("ZZ TEST FOODS", {"GRAINS", "EMPTY"}, sub_);
    AddFood(group_, sub_, "RICE", 100, kGrams, kRice);
    AddFood(group_, sub_, "OATS", 100, kGrams, kRice);
    AddFood(group_, sub_, "NO SIZE RICE", 0, kGrams, kRice);
    // A second RICE with the same nutrients for half the size. The shared name exercises the
    // duplicate check, and the doubled values per gram show which of the two foods was taken.
    otherGroup_ = AddGroup("ZZ OTHER FOODS", {"MORE"}, otherSub_);
    AddFood(otherGroup_, otherSub_, "RICE", 50, kGrams, kRice);
  }

  // The group goes in first, because its subgroups need the FoodGroupID that the record holds
  // after the insert. The id of the first subgroup comes back through `firstSub`, where 0 means
  // none yet; an empty list leaves it 0. Names are copied with strcpy and must fit the record's
  // fields.
  static WORD AddGroup(const char* name, std::initializer_list<const char*> subs, WORD& firstSub) {
    FoodGroupRec group{};
    std::strcpy(group.FoodGroupName, name);
    EXPECT_TRUE(theDataManager.FoodDatabase.InsertFoodGroup(group)) << theDataManager.ErrorText;
    firstSub = 0;
    for (const char* subName : subs) {
      FoodSubGroupRec sub{};
      sub.FoodGroupID = group.FoodGroupID;
      std::strcpy(sub.FoodSubGroupName, subName);
      EXPECT_TRUE(theDataManager.FoodDatabase.InsertFoodSubGroup(sub)) << theDataManager.ErrorText;
      if (firstSub == 0) firstSub = sub.FoodSubGroupID;
    }
    return group.FoodGroupID;
  }

  // `n` holds the nutrients of `size` units of the food, not of one unit or of 100 g. The index
  // order must stay that of Nutrients, or values land under the wrong nutrient without any error.
  static void AddFood(WORD group, WORD sub, const char* name, float size, WORD units, const Nutrients& n) {
    FoodRec food{};
    food.FoodGroupID = group;
    food.FoodSubGroupID = sub;
    std::strcpy(food.FoodName, name);
    food.Size = size;
    food.Units = units;
    food.Calories = n[0], food.Fat = n[1], food.SaturatedFat = n[2], food.Protein = n[3];
    food.Carbohydrates = n[4], food.Fiber = n[5], food.Sugar = n[6], food.Cholesterol = n[7], food.Sodium = n[8];
    EXPECT_TRUE(theDataManager.FoodDatabase.InsertFood(food)) << theDataManager.ErrorText;
  }

  // Returns the record after the insert, since callers need its MealID to attach items and to open
  // the editor.
  static MealRec AddMeal(const char* name) {
    MealRec meal{};
    std::strcpy(meal.MealName, name);
    EXPECT_TRUE(theDataManager.FoodDatabase.InsertMeal(meal)) << theDataManager.ErrorText;
    return meal;
  }

  // Writes the row past the editor: nothing is scaled or checked, and the food need not be in the
  // catalogue. Calories and sodium are the values for the whole quantity; the other nutrients stay
  // zero.
  static void AddItem(WORD meal, WORD group, WORD sub, const char* name, float quantity, float calories, float sodium) {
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

  // Reads the database rather than the editor's list. The rows come by food name, so OATS precedes
  // RICE even where RICE was added first.
  static std::vector<MealItemRec> Items(WORD meal) {
    std::vector<MealItemRec> items;
    EXPECT_TRUE(datalayer::ReadMealItems(meal, items)) << theDataManager.ErrorText;
    return items;
  }

  static std::vector<MealRec> Meals() {
    std::vector<MealRec> meals;
    EXPECT_TRUE(datalayer::ReadMeals(meals)) << theDataManager.ErrorText;
    return meals;
  }

  // Runs the editor on `meal` (edit mode) or for a new meal (insert mode); the script closes it
  // or Cancel does. Answers DoModal's result.
  // The meal the editor hands back is kept in handed_.
  INT_PTR RunEditor(int mode, const MealRec& meal, const std::function<void(DialogRobot&)>& script) {
    // The dialog is declared outside the modal run so that its meal can still be read once the run
    // has ended.
    HMEALITEMEDIT dlg(mode, meal);
    const INT_PTR result = driver_.RunModal(dlg, [&](DialogRobot& r) {
      script(r);
      // A script that leaves the editor open would otherwise never end the modal run. The check
      // keeps a result such as IDOK from an editor that has already closed itself.
      if (!static_cast<CDialog&>(r.Dialog()).IsEnded()) r.Click(IDCANCEL);
    });
    handed_ = dlg.Meal();
    return result;
  }
  // Overwritten by each RunEditor call, so a test must look at it before it runs the editor again.
  MealRec handed_{};

  // The names are those the boxes show, capitalised word by word, not the upper case ones in the
  // database. Group, subgroup and food are chosen in that order, since each choice narrows the
  // next. A null food leaves the food box alone, as for a subgroup with no foods.
  static void Pick(DialogRobot& r, const char* group, const char* sub, const char* food) {
    r.ChooseComboText(IDC_MEAL_EDIT_GROUP, group);
    r.ChooseComboText(IDC_MEAL_EDIT_SUBGROUP, sub);
    if (food) r.ChooseComboText(IDC_MEAL_EDIT_FOOD, food);
  }

  // The unit is chosen before the amount is entered; null keeps the one the editor shows. The
  // amount box is cleared because the editor fills it with the food's size, and typed text could
  // join it. An empty `amount` types nothing, so Add is pressed on an empty box.
  static void Add(DialogRobot& r, const char* unit, const char* amount) {
    if (unit) r.ChooseComboText(IDC_MEAL_EDIT_UNIT, unit);
    r.Dialog().SetDlgItemText(IDC_MEAL_EDIT_AMOUNT, "");
    if (*amount) r.TypeText(IDC_MEAL_EDIT_AMOUNT, amount);
    r.Click(IDC_MEAL_EDIT_ADD);
  }

  // Starts the program, opens the meals page and runs `body` on it.
  void OnPage(const std::function<void(DialogRobot& page)>& body) {
    // The fixture has the databases open from seeding; they are closed so that the program opens
    // them itself, as in a normal start.
    CloseDatabases();
    // Set after the body has run, so a program that ends before its script gets that far fails the
    // test instead of passing with nothing checked.
    bool ran = false;
    RunProgram([&](DialogRobot& main) {
      main.Click(IDC_BTN_MEALS);
      CDialog* page = PageSlot(PageKind::kMeals);
      ASSERT_NE(page, nullptr);
      DialogRobot robot(*page);
      body(robot);
      ran = true;
      main.ChooseMenuItem(ID_FILE_QUIT);
    });
    EXPECT_TRUE(ran);
    // front() is reached only when there is an error to show, because the message is evaluated
    // only if the expectation fails.
    EXPECT_TRUE(driver_.Errors().empty()) << driver_.Errors().front();
  }

  static void Picture(CWnd& window, const char* name) {
    // /proc/self/exe links to the running test program, so the picture lands beside it whatever
    // the working directory is.
    const std::filesystem::path png = std::filesystem::read_symlink("/proc/self/exe").parent_path() / name;
    EXPECT_TRUE(Driver::SaveWindowPng(window, png.string()));
    // The picture is not compared with another; what can fail here is saving it or a text that
    // does not fit its control.
    EXPECT_EQ(Driver::ClippedTexts(window), std::vector<std::string>{}) << name;
  }

  // The ids the database gave the seeded groups. sub_ is GRAINS and otherSub_ is MORE, the first
  // subgroup of each.
  WORD group_ = 0;
  WORD sub_ = 0;
  WORD otherGroup_ = 0;
  WORD otherSub_ = 0;
};

TEST_F(MealsTest, AnItemStoresTheFoodScaledToTheAmountOfTheChosenUnitAndAFoodOfNoSizeIsRefused) {
  const MealRec meal = AddMeal("Lunch");
  RunEditor(0, meal, [&](DialogRobot& r) {
    Pick(r, "Zz Test Foods", "Grains", "Rice");
    EXPECT_EQ(Text(r, IDC_MEAL_EDIT_AMOUNT), "100.00");
    // Another unit shows the nutrients of one such unit; the amount stays the food's size.
    r.ChooseComboText(IDC_MEAL_EDIT_UNIT, "kg");
    EXPECT_EQ(Text(r, IDC_MEAL_EDIT_CALORIES), "3500.00");
    EXPECT_EQ(Text(r, IDC_MEAL_EDIT_AMOUNT), "100.00");
    // Rice is added before Oats on purpose: the editor's list keeps the order of adding, while the
    // rows read back below come by name.
    Add(r, "oz", "2");
    Pick(r, "Zz Test Foods", "Grains", "Oats");
    Add(r, "kg", "0.5");
    Pick(r, "Zz Test Foods", "Grains", "No Size Rice");
    // The amount 50 is valid in itself; the food's size of 0 is what gets it refused, and this is
    // the one box expected after the run.
    Add(r, nullptr, "50");
    EXPECT_EQ(Column(r, IDC_MEAL_EDIT_LIST, 0), (std::vector<std::string>{"Rice", "Oats"}));
    // Half a kilogram is 500 g, five times the food's 100 g, so calories are 5 x 350 = 1750 and
    // carbohydrates 5 x 77 = 385. The cells are name, amount and unit, then the nutrients in the
    // order of Nutrients.
    EXPECT_EQ(Row(r, IDC_MEAL_EDIT_LIST, 1),
              (std::vector<std::string>{"Oats", "0.50", "kg", "1750.00", "5.00", "2.50", "35.00", "385.00", "7.50", "1.00",
                                        "0.00", "25.00"}));
  });
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Invalid Amount Value!"});
  const std::vector<MealItemRec> items = Items(meal.MealID);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_STREQ(items[0].FoodName, "OATS");
  EXPECT_EQ(items[0].Units, kKg);
  EXPECT_FLOAT_EQ(items[0].Quantity, 0.5f);
  EXPECT_NEAR(items[0].Calories, 1750, 0.01);
  EXPECT_NEAR(items[0].Carbohydrates, 385, 0.01);
  EXPECT_STREQ(items[1].FoodName, "RICE");
  EXPECT_EQ(items[1].Units, kOz);
  EXPECT_EQ(items[1].FoodGroupID, group_);
  // Two ounces are 56.699 g, and 3.5 calories a gram give 198.45.
  EXPECT_NEAR(items[1].Calories, 198.45, 0.01);
  // The exact value is 0.05 x 56.699 = 2.83495. The tolerance of 0.001 is narrow enough to tell
  // the stored 2.83 from it.
  EXPECT_NEAR(items[1].Sodium, 2.83, 0.001) << "stored with two decimals";
}

TEST_F(MealsTest, AddsAreRefusedInTheirOrderAndWriteNothing) {
  const MealRec meal = AddMeal("Lunch");
  // The meal already has a RICE, from the other group, which the duplicate case below runs into.
  AddItem(meal.MealID, otherGroup_, otherSub_, "RICE", 50, 175, 2.5f);
  struct Case {
    const char* sub;
    const char* food;
    const char* amount;
    const char* message;
  };
  // The cases pin the order of the checks. An empty amount for Rice is reported as incomplete
  // although Rice is also a duplicate, so completeness comes first; Oats is not in the meal, so
  // its cases get as far as the amount.
  const Case cases[] = {
      {"Empty", nullptr, "5", "Entered food information is not complete, please try again!"},
      {"Grains", "Rice", "", "Entered food information is not complete, please try again!"},
      // The same name from another group is the same food of the meal, before any amount is read.
      {"Grains", "Rice", "x", "Duplicated item!"},
      {"Grains", "Oats", "x", "Invalid Amount Value!"},
      {"Grains", "Oats", "0", "Amount cannot be zero!"},
      {"Grains", "Oats", "-2", "Invalid Amount Value!"},
      {"Grains", "Oats", "100000000000000000000", "Invalid Amount Value!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // Each case gets a new editor, so no choice or amount is carried over from the case before.
    RunEditor(0, meal, [&](DialogRobot& r) {
      Pick(r, "Zz Test Foods", c.sub, c.food);
      Add(r, nullptr, c.amount);
    });
    // Exactly one box: the first check that fails ends the add, and later ones stay silent.
    EXPECT_EQ(Boxes(), std::vector<std::string>{c.message});
  }
  const std::vector<MealItemRec> items = Items(meal.MealID);
  ASSERT_EQ(items.size(), 1u);
  // The group id shows that the remaining row is the seeded one and was not replaced by the Rice
  // picked in the cases.
  EXPECT_EQ(items[0].FoodGroupID, otherGroup_);
}

TEST_F(MealsTest, InsertModeCreatesAMealEditModeRenamesItAndRemovesAnItem) {
  const MealRec lunch = AddMeal("Lunch");
  AddItem(lunch.MealID, group_, sub_, "RICE", 100, 350, 5);
  AddItem(lunch.MealID, group_, sub_, "OATS", 100, 350, 5);

  // The name of the meal the page showed creates nothing; any other name is a new meal, quotes and all.
  EXPECT_EQ(RunEditor(1, lunch, [&](DialogRobot& r) {
              // With no meal created yet there is nothing an item could belong to, so choosing and
              // adding foods is off.
              EXPECT_FALSE(r.Item(IDC_MEAL_EDIT_GROUP)->IsWindowEnabled());
              EXPECT_FALSE(r.Item(IDC_MEAL_EDIT_ADD)->IsWindowEnabled());
              r.TypeText(IDC_MEAL_EDIT_NAME, "Lunch");
              r.Click(IDOK);
            }),
            IDOK);
  EXPECT_EQ(Meals().size(), 1u);
  RunEditor(1, lunch, [&](DialogRobot& r) {
    // The empty name is refused with a box and the editor stays open, so the same run can go on to
    // enter a good name.
    r.Dialog().SetDlgItemText(IDC_MEAL_EDIT_NAME, "");
    r.Click(IDC_MEAL_EDIT_INSERT);
    EXPECT_FALSE(static_cast<CDialog&>(r.Dialog()).IsEnded());
    r.TypeText(IDC_MEAL_EDIT_NAME, "Ann's 'big' lunch");
    r.Click(IDC_MEAL_EDIT_INSERT);
  });
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Meal name cannot be empty!"});
  std::vector<MealRec> meals = Meals();
  ASSERT_EQ(meals.size(), 2u);
  EXPECT_STREQ(meals[0].MealName, "Ann's 'big' lunch");
  // The editor hands back the meal it created, with its new id, not the Lunch it was opened with.
  EXPECT_EQ(handed_.MealID, meals[0].MealID);

  EXPECT_EQ(RunEditor(0, lunch, [&](DialogRobot& r) {
              EXPECT_FALSE(r.Item(IDC_MEAL_EDIT_INSERT)->IsWindowEnabled());
              EXPECT_EQ(Text(r, IDC_MEAL_EDIT_NAME), "Lunch");
              // The stored items are listed by name, which makes row 1 Rice, the row clicked for
              // removal below.
              EXPECT_EQ(Column(r, IDC_MEAL_EDIT_LIST, 0), (std::vector<std::string>{"Oats", "Rice"}));
              // No row is selected yet, so this click asks for a selection and removes nothing.
              r.Click(IDC_MEAL_EDIT_REMOVE);
              r.ClickListItem(IDC_MEAL_EDIT_LIST, 1);
              // The answer must be queued before the click, because the question comes up while
              // the click is being handled.
              driver_.AnswerMessageBoxes({IDYES});
              r.Click(IDC_MEAL_EDIT_REMOVE);
              EXPECT_EQ(Column(r, IDC_MEAL_EDIT_LIST, 0), std::vector<std::string>{"Oats"});
              // The name is still Lunch, so this first Rename is answered with a message and the
              // editor stays open. The second one stores the new name, and the run ends with IDOK
              // though the script never clicks OK.
              r.Click(IDC_MEAL_EDIT_RENAME);
              r.TypeText(IDC_MEAL_EDIT_NAME, "Long lunch");
              r.Click(IDC_MEAL_EDIT_RENAME);
            }),
            IDOK);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"Select the item you want to delete", "Are you sure to delete this Meal item?",
                                               "Meal name not changed."}));
  meals = Meals();
  ASSERT_EQ(meals.size(), 2u);
  // The renamed meal is at index 1 because meals come by name and the one beginning with Ann sorts
  // before it.
  EXPECT_STREQ(meals[1].MealName, "Long lunch");
  const std::vector<MealItemRec> items = Items(lunch.MealID);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_STREQ(items[0].FoodName, "OATS");
}

TEST_F(MealsTest, PasteTakesTheCataloguesFoodNamedInTheClipboard) {
  const MealRec meal = AddMeal("Lunch");
  // The flag alone makes the Paste button usable, but as no food has been put into the clipboard
  // yet, the paste is refused.
  FoodClipboard.Copied = 1;
  RunEditor(0, meal, [&](DialogRobot& r) {
    r.Click(IDC_MEAL_EDIT_PASTE);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"No item in the clipboard!"});

    FoodClipboard.Food = FoodRec{};
    FoodClipboard.Food.FoodGroupID = otherGroup_;
    FoodClipboard.Food.FoodSubGroupID = otherSub_;
    std::strcpy(FoodClipboard.Food.FoodName, "RICE");
    // These numbers differ from the catalogue's on purpose. The values expected after the paste
    // show that the group, subgroup and name were used to look the food up, and that the
    // clipboard's own nutrients were ignored.
    FoodClipboard.Food.Size = 1;
    FoodClipboard.Food.Calories = 1;
    r.Click(IDC_MEAL_EDIT_PASTE);
    EXPECT_EQ(Selected(r, IDC_MEAL_EDIT_GROUP), "Zz Other Foods");
    EXPECT_EQ(Selected(r, IDC_MEAL_EDIT_FOOD), "Rice");
    // The catalogue's food of 50 g, restated per 100 g.
    EXPECT_EQ(Text(r, IDC_MEAL_EDIT_AMOUNT), "100.00");
    // 350 calories for 50 g are 700 for 100 g. The 10 g added next therefore store 70.
    EXPECT_EQ(Text(r, IDC_MEAL_EDIT_CALORIES), "700.00");
    Add(r, nullptr, "10");
  });
  EXPECT_EQ(Boxes(), std::vector<std::string>{});
  const std::vector<MealItemRec> items = Items(meal.MealID);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].FoodGroupID, otherGroup_);
  EXPECT_NEAR(items[0].Calories, 70, 0.001);

  // A clipboard filled by a cut has nothing to paste.
  FoodClipboard.Copied = 0;
  RunEditor(0, meal, [&](DialogRobot& r) { EXPECT_FALSE(r.Item(IDC_MEAL_EDIT_PASTE)->IsWindowEnabled()); });
}

TEST_F(MealsTest, PageListsMealsWithTheirItemsAndTotalsAndDeletesAMealWithItsItems) {
  // The mixed case shows where the name is kept as stored, in the list of meals, and where it is
  // capitalised, in the totals row and the editor.
  const MealRec supper = AddMeal("supper at ANN's");
  AddItem(supper.MealID, group_, sub_, "RICE", 100, 350, 5);
  AddItem(supper.MealID, group_, sub_, "OATS", 50, 175.25f, 2.5f);
  const MealRec breakfast = AddMeal("Breakfast");
  AddItem(breakfast.MealID, group_, sub_, "OATS", 10, 35, 0.5f);
  AddMeal("Empty");
  OnPage([&](DialogRobot& page) {
    EXPECT_EQ(Entries(page, IDC_MEALS_NAME), (std::vector<std::string>{"Breakfast", "Empty", "supper at ANN's"}));
    EXPECT_EQ(Selected(page, IDC_MEALS_NAME), "Breakfast");
    EXPECT_EQ(Text(page, IDC_MEALS_USER), "Ann");

    page.ChooseComboText(IDC_MEALS_NAME, "Empty");
    // A meal without items has no totals row at all, not a row of zeros.
    EXPECT_TRUE(Column(page, IDC_MEALS_ITEMS, 0).empty());
    EXPECT_TRUE(Column(page, IDC_MEALS_TOTALS, 0).empty());

    // A choice lists the items from the last name down; the totals row names the meal capitalised.
    page.ChooseComboText(IDC_MEALS_NAME, "supper at ANN's");
    EXPECT_EQ(Column(page, IDC_MEALS_ITEMS, 0), (std::vector<std::string>{"Rice", "Oats"}));
    EXPECT_EQ(Row(page, IDC_MEALS_ITEMS, 1),
              (std::vector<std::string>{"Oats", "50.00", "g", "175.25", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00",
                                        "0.00", "2.50"}));
    // Totals are plain sums of the stored items: 350 + 175.25 = 525.25 calories and 5 + 2.5 = 7.50
    // sodium. The row has no amount or unit cells, as the items' units may differ.
    EXPECT_EQ(Row(page, IDC_MEALS_TOTALS, 0),
              (std::vector<std::string>{"Supper At Ann's", "525.25", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00",
                                        "0.00", "7.50"}));
    // The meal held by the page carries the capitalised name too, and this is the name the editor
    // is then seen to show.
    EXPECT_STREQ(static_cast<const HMEAL&>(*PageSlot(PageKind::kMeals)).meal().MealName, "Supper At Ann's");

    // The editor shows the capitalised name; whatever it returns, the page is back on the first meal.
    driver_.QueueDialog([&](DialogRobot& e) {
      EXPECT_EQ(Text(e, IDC_MEAL_EDIT_NAME), "Supper At Ann's");
      e.Click(IDCANCEL);
    });
    page.Click(IDC_MEALS_EDIT);
    EXPECT_EQ(Selected(page, IDC_MEALS_NAME), "Breakfast");

    page.ChooseComboText(IDC_MEALS_NAME, "supper at ANN's");
    // Answering No must leave the three meals stored and supper still chosen, since the next click
    // on Delete is meant for the same meal.
    driver_.AnswerMessageBoxes({IDNO});
    page.Click(IDC_MEALS_DELETE);
    EXPECT_EQ(Meals().size(), 3u);
    driver_.AnswerMessageBoxes({IDYES});
    page.Click(IDC_MEALS_DELETE);
    EXPECT_EQ(Entries(page, IDC_MEALS_NAME), (std::vector<std::string>{"Breakfast", "Empty"}));
    // After a deletion the page moves to the first meal and lists its items, here the single Oats
    // of Breakfast.
    EXPECT_EQ(Column(page, IDC_MEALS_ITEMS, 0), std::vector<std::string>{"Oats"});
    EXPECT_TRUE(Items(supper.MealID).empty());
    // The other meal's item is also OATS, so this shows that the deletion goes by meal and not by
    // food name.
    EXPECT_EQ(Items(breakfast.MealID).size(), 1u);

    for (int i = 0; i < 2; ++i) {
      driver_.AnswerMessageBoxes({IDYES});
      page.Click(IDC_MEALS_DELETE);
    }
    EXPECT_TRUE(Entries(page, IDC_MEALS_NAME).empty());
    EXPECT_FALSE(page.Item(IDC_MEALS_EDIT)->IsWindowEnabled());
    // With no meal left, Delete asks no question and shows a request to select one; that is the
    // fifth box below, after one No and three Yes answers.
    page.Click(IDC_MEALS_DELETE);
  });
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"Are you sure to delete this meal?", "Are you sure to delete this meal?",
                                               "Are you sure to delete this meal?", "Are you sure to delete this meal?",
                                               "Please select one meal first!"}));
}

TEST_F(MealsTest, PicturesOfThePageAndTheEditorWithLongNames) {
  const MealRec meal = AddMeal("Sunday brunch with friends");
  AddMeal("Quick weekday breakfast");
  // Wide values in all nine nutrients, to fill the editor's number fields when this food is
  // picked.
  AddFood(group_, sub_, "WHOLE GRAIN OATMEAL, RAISINS", 100, kGrams,
          {12345.67f, 987.65f, 876.54f, 765.43f, 9654.32f, 543.21f, 432.1f, 3210.98f, 21098.76f});
  // Just the first name is in the catalogue; the others exist as meal items alone, which is enough
  // for the lists to show them.
  const char* names[] = {"WHOLE GRAIN OATMEAL, RAISINS", "SKIMMED MILK PASTEURISED", "ESPRESSO WITH CREAM AND SUGAR",
                         "BANANA"};
  for (const char* name : names) AddItem(meal.MealID, group_, sub_, name, 1234.5f, 9876.54f, 1234.56f);
  OnPage([&](DialogRobot& page) {
    page.ChooseComboText(IDC_MEALS_NAME, "Sunday brunch with friends");
    Picture(page.Dialog(), "meals_page.png");
    driver_.QueueDialog([&](DialogRobot& e) {
      Pick(e, "Zz Test Foods", "Grains", "Whole Grain Oatmeal, Raisins");
      // A row is selected so that the picture also shows how a selected item looks.
      e.ClickListItem(IDC_MEAL_EDIT_LIST, 1);
      Picture(e.Dialog(), "meal_item_edit.png");
      e.Click(IDCANCEL);
    });
    page.Click(IDC_MEALS_EDIT);
  });
}

}  // namespace
}  // namespace tv::test

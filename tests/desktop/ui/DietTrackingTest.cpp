// The diet tracking dialog and its edit dialog through the test driver, on a seeded plan and a
// food group of our own whose numbers are exact: adding and merging foods, editing and deleting
// rows, the refusals in their order, the amounts that would divide by zero, paste, search and
// meals, and pictures of both dialogs.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "desktop/data/DataManager.h"
#include "desktop/data/ProgramFiles.h"
#include "desktop/ui/DietTracking.h"
#include "desktop/ui/PageFrame.h"
#include "desktop/ui/Search.h"
#include "desktop/ui/SharedState.h"
#include "desktop/ui/Templates.h"
#include "tests/desktop/ui/CatalogSeed.h"
#include "tests/desktop/ui/ShellFixture.h"

#include <QApplication>
#include <QMouseEvent>

#include "platform/mfc/WndInternals.h"

namespace tv::test {
namespace {

using mfc::test::DialogRobot;
using mfc::test::Driver;

// The fixture sets TrackingDay to this value, and Row and DayRows use it too, so the dialog and
// the direct database reads look at the same day.
constexpr DWORD kDay = 20260514;

// The values stand in the order Of and Row use: calories 400, fat 8, saturated fat 1.5, protein
// 13, carbohydrates 68, fiber 10, sugar 1, cholesterol 0, sodium 6. The fixture seeds them for 100
// g, so each gram carries 4 calories.
constexpr Nutrients kOats = {400, 8, 1.5f, 13, 68, 10, 1, 0, 6};

// Gathers the nine fields in the same order in which Row spreads them. A change of order here has
// to be made in Row and in the literal lists of the tests too, or values would be compared with
// the wrong nutrient.
Nutrients Of(const DailyDietRec& r) {
  return {r.DietCalories, r.DietFat,   r.DietSaturatedFat, r.DietProtein, r.DietCarbohydrates,
          r.DietFiber,    r.DietSugar, r.DietCholesterol,  r.DietSodium};
}

// Gives the nutrients of k portions as a new array and leaves n alone, so one constant serves as
// the base for each expected row: kOats times 0.5 has 200 calories.
Nutrients Times(const Nutrients& n, float k) {
  Nutrients out{};
  for (std::size_t i = 0; i < n.size(); ++i) out[i] = n[i] * k;
  return out;
}

// Allows 0.001 either way, since the stored values have been through float arithmetic. A failure
// prints the index of the nutrient, with 0 for calories and 8 for sodium.
void ExpectNutrients(const DailyDietRec& row, const Nutrients& expected) {
  const Nutrients got = Of(row);
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], expected[i], 0.001) << "nutrient " << i;
}

// GoogleTest builds a new fixture for each test, so each one starts with the same plan, day and
// foods. The tests work the dialog through RunTracking and then read the stored rows with DayRows,
// which checks the database apart from what the list shows.
class DietTrackingTest : public ShellTest {
 protected:
  // The order matters: the daily database is chosen by the current plan's ProgramID, so the user
  // and plan come first, and the foods need group_ and sub_ from SeedFoodGroup. The checks are
  // EXPECT because the ASSERT macros return from the function, which a constructor doesn't allow.
  DietTrackingTest() {
    RegisterShellTemplates();
    CreateProductKey();
    SeedUserAndPlan();
    ChooseSeededUser(true);
    EXPECT_TRUE(theDataManager.ChangeDailyDatabase(DailyDatabaseName(theDataManager.CurrentPlan.ProgramID).c_str()))
        << theDataManager.ErrorText;
    TrackingDay = kDay;
    // The plan's days carry their summary rows, which every change of a row adjusts.
    DailySummaryRec day;
    day.SumyProgramID = theDataManager.CurrentPlan.ProgramID;
    day.SumyDate = kDay;
    EXPECT_TRUE(theDataManager.DailyDatabase.InsertDailySummary(day)) << theDataManager.ErrorText;
    PageRect = CRect(0, 0, 714, 470);
    ResetSharedState();

    // The foods below go under Grains. Empty gets none, which gives RefusalsComeInTheirOrder a
    // subgroup where neither food nor unit can be chosen.
    group_ = SeedFoodGroup("ZZ TEST FOODS", {"GRAINS", "EMPTY"}, sub_);
    AddFood("ROLLED OATS", 100, kGrams, kOats);
    AddFood("OAT MILK", 1, kCups, {120, 5, 0.5f, 3, 16, 2, 7, 0, 100});
    // A portion size of zero leaves nothing to divide by when nutrients are scaled to an amount;
    // the division test relies on this food.
    AddFood("NO SIZE OATS", 0, kGrams, kOats);
  }

  // Needs group_ and sub_ already set, so it may be called only after SeedFoodGroup.
  void AddFood(const char* name, float size, WORD units, const Nutrients& n) {
    SeedFood(group_, sub_, name, size, units, n);
  }

  // Builds a row without storing it. The nutrients are those of the whole quantity, not of one
  // unit: 2 g with kOats means 400 calories for the 2 g. The plan is read at the time of the call,
  // and the name is copied unchecked, so it must fit DietFoodName.
  static DailyDietRec Row(const char* name, WORD mealType, float quantity, WORD units, const Nutrients& n) {
    DailyDietRec row{};
    row.DietProgramID = theDataManager.CurrentPlan.ProgramID;
    row.DietDate = kDay;
    row.DietMealType = mealType;
    std::strcpy(row.DietFoodName, name);
    row.DietQuantity = quantity;
    row.Units = units;
    row.DietCalories = n[0];
    row.DietFat = n[1];
    row.DietSaturatedFat = n[2];
    row.DietProtein = n[3];
    row.DietCarbohydrates = n[4];
    row.DietFiber = n[5];
    row.DietSugar = n[6];
    row.DietCholesterol = n[7];
    row.DietSodium = n[8];
    return row;
  }

  // A failed ASSERT leaves only this helper; the calling test is marked as failed but runs on.
  static void Store(const DailyDietRec& row) {
    ASSERT_TRUE(theDataManager.DailyDatabase.AddDailyDiet(row)) << theDataManager.ErrorText;
  }

  // Meal type 0 and a null name do not narrow the selection: the merge test gets its breakfast and
  // its lunch row from one call. It can be called while the dialog is still open, to see what has
  // been stored so far.
  static std::vector<DailyDietRec> DayRows() {
    CNoxRecordset rs;
    EXPECT_TRUE(theDataManager.DailyDatabase.SelectDailyDiet(rs, theDataManager.CurrentPlan.ProgramID, kDay, 0, nullptr));
    return ReadAll<DailyDietRec>(theDataManager.DailyDatabase, rs);
  }

  // Picks a food of the test group by its lists (which clears the meal type), then the meal type
  // (-1: none), the unit (none: the food's own) and the amount, and presses Add Food.
  void AddByLists(DialogRobot& r, const char* sub, const char* food, int mealType, const char* unit,
                  const char* amount) {
    // The lists show names in title case, while the records hold them in capitals, so the texts to
    // choose differ from the seeded ones.
    r.ChooseComboText(IDC_DIET_GROUP, "Zz Test Foods");
    r.ChooseComboText(IDC_DIET_SUBGROUP, sub);
    if (food) r.ChooseComboText(IDC_DIET_FOOD, food);
    // This is the position in the box, not the stored value: 0 is breakfast, 1 lunch and 2 dinner.
    // It has to follow the list choices, which would clear it again.
    if (mealType >= 0) r.ChooseComboItem(IDC_DIET_MEAL_TYPE, mealType);
    if (unit) r.ChooseComboText(IDC_DIET_UNIT, unit);
    // Blanked first, so that nothing the dialog filled in is left beside the typed amount. With an
    // empty amount nothing is typed and the box stays blank, as the refusal test needs.
    r.Dialog().SetDlgItemText(IDC_DIET_AMOUNT, "");
    if (*amount) r.TypeText(IDC_DIET_AMOUNT, amount);
    r.Click(IDC_DIET_ADD_FOOD);
  }

  // Each call makes a new dialog. Cancel is pressed after the script so that the modal run can
  // end; an ASSERT that fails inside the script returns from the script alone, and the dialog is
  // still closed.
  void RunTracking(const std::function<void(DialogRobot&)>& script) {
    HDIETTRACKINGDIETIN dlg;
    driver_.RunModal(dlg, [&](DialogRobot& r) {
      script(r);
      r.Click(IDCANCEL);
    });
  }

  // Both are zero until the constructor seeds the group. Tests that build meal items or search
  // results by hand take the ids from here.
  WORD group_ = 0;
  WORD sub_ = 0;
};

// Breakfast gets 100 g, 100 g and 0.1 kg, which is 300 g and 3 times 400 = 1200 calories in one
// row. The 50 g for lunch must make a second row and not join the first.
TEST_F(DietTrackingTest, AddedFoodMergesIntoItsMealsRowInTheRowsUnitAndOtherMealsGetTheirOwn) {
  RunTracking([&](DialogRobot& r) {
    AddByLists(r, "Grains", "Rolled Oats", 0, nullptr, "100");
    AddByLists(r, "Grains", "Rolled Oats", 0, nullptr, "100");
    EXPECT_EQ(static_cast<CListCtrl*>(r.Item(IDC_DIET_LIST))->GetItemCount(), 1);
    AddByLists(r, "Grains", "Rolled Oats", 1, nullptr, "50");
    // A tenth of a kilogram joins the breakfast row in grams.
    AddByLists(r, "Grains", "Rolled Oats", 0, "kg", "0.1");
    auto* list = static_cast<CListCtrl*>(r.Item(IDC_DIET_LIST));
    // An ASSERT, because the texts below are read by row index.
    ASSERT_EQ(list->GetItemCount(), 2);
    EXPECT_EQ(list->GetItemText(0, 0), "Rolled Oats");
    EXPECT_EQ(list->GetItemText(0, 1), "Breakfast");
    EXPECT_EQ(list->GetItemText(0, 2), "300.00");
    EXPECT_EQ(list->GetItemText(0, 3), "g");
    EXPECT_EQ(list->GetItemText(0, 4), "1200.00");
  });
  EXPECT_EQ(Boxes(), std::vector<std::string>{});
  const std::vector<DailyDietRec> rows = DayRows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].DietMealType, kMealBreakfast);
  EXPECT_EQ(rows[0].Units, kGrams);
  // The tolerance is wider than for lunch because 0.1 has no exact float value, and the kilogram
  // amount is converted before it joins the grams.
  EXPECT_NEAR(rows[0].DietQuantity, 300, 0.01);
  ExpectNutrients(rows[0], Times(kOats, 3));
  EXPECT_EQ(rows[1].DietMealType, kMealLunch);
  EXPECT_NEAR(rows[1].DietQuantity, 50, 0.001);
  ExpectNutrients(rows[1], Times(kOats, 0.5f));
}

// The row holds 400 calories for 2 g, so 3 g scales each nutrient by 3 / 2 = 1.5 and gives 600
// calories.
TEST_F(DietTrackingTest, EditScalesEveryNutrientAndMayMoveTheRowToAnotherMealAndDeleteRemovesIt) {
  Store(Row("ROLLED OATS", kMealBreakfast, 2, kGrams, kOats));
  RunTracking([&](DialogRobot& r) {
    r.ClickListItem(IDC_DIET_LIST, 0);
    // The script is queued before Edit is clicked, because the click opens a modal dialog and
    // comes back only when that has closed.
    driver_.QueueDialog([&](DialogRobot& e) {
      EXPECT_EQ(Text(e, IDC_EDIT_DIET_NAME), "ROLLED OATS");
      EXPECT_EQ(Selected(e, IDC_EDIT_DIET_UNIT), "g");
      e.TypeText(IDC_EDIT_DIET_AMOUNT, "3");
      e.Click(IDC_EDIT_DIET_CALCULATE);
      // Calculate shows the scaled values before OK is pressed; the database is read only after
      // the dialog has closed.
      EXPECT_EQ(Text(e, IDC_DIET_CALORIES), "600.00");
      e.ChooseComboItem(IDC_EDIT_DIET_MEAL_TYPE, 2);
      e.Click(IDOK);
    });
    r.Click(IDC_DIET_EDIT);
    const std::vector<DailyDietRec> rows = DayRows();
    // One row, not two: the change of meal has moved the breakfast row to dinner and left no copy
    // behind.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].DietMealType, kMealDinner);
    EXPECT_FLOAT_EQ(rows[0].DietQuantity, 3);
    ExpectNutrients(rows[0], Times(kOats, 1.5f));

    // The edit forgot the row: Delete asks for one first.
    r.Click(IDC_DIET_DELETE);
    // Boxes hands over the messages gathered since its last call, so the check at the end of the
    // test sees only the question asked by the second Delete.
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Select the item you want to delete"});
    r.ClickListItem(IDC_DIET_LIST, 0);
    // The answer has to be waiting before the click, since the question comes up while Delete is
    // being handled.
    driver_.AnswerMessageBoxes({IDYES});
    r.Click(IDC_DIET_DELETE);
    EXPECT_EQ(static_cast<CListCtrl*>(r.Item(IDC_DIET_LIST))->GetItemCount(), 0);
  });
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Are you sure to delete this daily diet item?"});
  EXPECT_TRUE(DayRows().empty());
}

// Covers both divisors. An edit scales by new over old quantity, here 3 / 0, and an added food
// scales by amount over portion size, here 50 / 0.
TEST_F(DietTrackingTest, AmountsThatWouldDivideByZeroAreRefusedAndNothingIsWritten) {
  Store(Row("ROLLED OATS", kMealBreakfast, 0, kGrams, kOats));
  // A row of no quantity: Calculate and OK refuse it and the dialog stays open.
  RunTracking([&](DialogRobot& r) {
    r.ClickListItem(IDC_DIET_LIST, 0);
    driver_.QueueDialog([&](DialogRobot& e) {
      e.TypeText(IDC_EDIT_DIET_AMOUNT, "3");
      e.Click(IDC_EDIT_DIET_CALCULATE);
      // Still the stored calories, so the refused Calculate has left the shown values alone.
      EXPECT_EQ(Text(e, IDC_DIET_CALORIES), "400.00");
      e.Click(IDOK);
      EXPECT_FALSE(static_cast<CDialog&>(e.Dialog()).IsEnded());
      // Without this Cancel the refused dialog would stay open and the click on Edit would not
      // return.
      e.Click(IDCANCEL);
    });
    r.Click(IDC_DIET_EDIT);
    // A food of no size: neither a unit change nor Add Food.
    r.ChooseComboText(IDC_DIET_GROUP, "Zz Test Foods");
    r.ChooseComboText(IDC_DIET_SUBGROUP, "Grains");
    r.ChooseComboText(IDC_DIET_FOOD, "No Size Oats");
    // Choosing another unit converts the amount at once, so this line alone brings up a message,
    // before Add Food is pressed.
    r.ChooseComboText(IDC_DIET_UNIT, "kg");
    AddByLists(r, "Grains", "No Size Oats", 1, nullptr, "50");
  });
  // The first two come from Calculate and OK in the edit dialog, which writes a small "value"; the
  // other two come from the unit change and Add Food in the tracking dialog, which writes a
  // capital "Value".
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"Invalid Amount value!", "Invalid Amount value!", "Invalid Amount Value!",
                                               "Invalid Amount Value!"}));
  const std::vector<DailyDietRec> rows = DayRows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].DietQuantity, 0);
  EXPECT_EQ(rows[0].DietMealType, kMealBreakfast);
  ExpectNutrients(rows[0], kOats);
}

// Add Food and the edit dialog get the same amounts. The stored row is breakfast and Add Food aims
// at lunch, so an amount let through by mistake would show up as a second row.
TEST_F(DietTrackingTest, AmountsNoPortionHasAreRefusedBeforeAnythingIsWritten) {
  Store(Row("ROLLED OATS", kMealBreakfast, 50, kGrams, Times(kOats, 0.5f)));
  // The two dialogs spell one of the messages with different capitals, so each case carries both
  // texts.
  struct Case {
    const char* amount;
    const char* added;   // Add Food's message
    const char* edited;  // Edit Daily Diet's message
  };
  // With two decimals 0.004 is shown as 0.00, so it counts as zero although it is above it.
  // Negative and huge amounts are numbers but still invalid, and get the other message.
  const Case cases[] = {
      {"0", "Amount cannot be zero!", "Amount cannot be zero!"},
      // Zero as the row keeps and shows it, with two decimals.
      {"0.0000001", "Amount cannot be zero!", "Amount cannot be zero!"},
      {"0.004", "Amount cannot be zero!", "Amount cannot be zero!"},
      {"-2", "Invalid Amount Value!", "Invalid Amount value!"},
      {"100000000000000000000", "Invalid Amount Value!", "Invalid Amount value!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.amount);
    RunTracking([&](DialogRobot& r) { AddByLists(r, "Grains", "Rolled Oats", 1, nullptr, c.amount); });
    EXPECT_EQ(Boxes(), std::vector<std::string>{c.added});
    // The edit dialog is made straight from the stored row, without the tracking dialog. at(0)
    // throws if the row has gone, where an index would read past the end.
    HEDITDAILYDIET dlg(DayRows().at(0));
    driver_.RunModal(dlg, [&](DialogRobot& e) {
      e.Dialog().SetDlgItemText(IDC_EDIT_DIET_AMOUNT, c.amount);
      e.Click(IDOK);
      EXPECT_FALSE(dlg.IsEnded());
      e.Click(IDCANCEL);
    });
    EXPECT_EQ(Boxes(), std::vector<std::string>{c.edited});
  }
  // The row stands as stored, so that a later edit still scales it.
  const std::vector<DailyDietRec> rows = DayRows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].DietQuantity, 50);
  ExpectNutrients(rows[0], Times(kOats, 0.5f));
}

// A decimal comma is refused aloud, never read as ten times the amount; a thousands comma is read.
TEST_F(DietTrackingTest, ADecimalCommaIsRefusedAndAThousandsCommaIsRead) {
  RunTracking([&](DialogRobot& r) {
    AddByLists(r, "Grains", "Rolled Oats", 1, nullptr, "1,5");
    // Reading the messages here empties them, so the check after the run covers only the second
    // amount.
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Invalid Amount Value!"});
    EXPECT_TRUE(DayRows().empty());
    AddByLists(r, "Grains", "Rolled Oats", 1, nullptr, "1,500");
  });
  EXPECT_EQ(Boxes(), std::vector<std::string>{});
  const std::vector<DailyDietRec> rows = DayRows();
  ASSERT_EQ(rows.size(), 1u);
  // The comma in "1,500" groups thousands. In "1,5" only one digit follows it, which fits no
  // group, and ignoring the comma would have given 15.
  EXPECT_EQ(rows[0].DietQuantity, 1500);
}

TEST_F(DietTrackingTest, AddMealAddsOnlyAMealThePersonChose) {
  MealRec meal{};
  std::strcpy(meal.MealName, "Porridge");
  ASSERT_TRUE(theDataManager.FoodDatabase.InsertMeal(meal)) << theDataManager.ErrorText;
  MealItemRec item{};
  // Taken from the record after InsertMeal has run; before that the zeroed record had no id to
  // give.
  item.MealID = meal.MealID;
  std::strcpy(item.FoodName, "ROLLED OATS");
  item.FoodGroupID = group_;
  item.FoodSubGroupID = sub_;
  item.Quantity = 50;
  item.Units = kGrams;
  // Half of the 400 calories per 100 g, to go with the 50 g. The other nutrients stay zero, as
  // this test checks only the quantity.
  item.Calories = 200;
  ASSERT_TRUE(theDataManager.FoodDatabase.InsertMealItem(item)) << theDataManager.ErrorText;
  RunTracking([&](DialogRobot& r) {
    // The meals box is blank: the meal read first for it is no choice.
    EXPECT_EQ(Selected(r, IDC_DIET_MEALS), "");
    // With a meal type set, the missing meal is the only reason left to refuse the click.
    r.ChooseComboItem(IDC_DIET_MEAL_TYPE, 0);
    r.Click(IDC_DIET_ADD_MEAL);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Please select one meal first!"});
    EXPECT_TRUE(DayRows().empty());
    r.ChooseComboText(IDC_DIET_MEALS, "Porridge");
    // Chosen again after the meal, so the add does not depend on the earlier choice having lasted.
    r.ChooseComboItem(IDC_DIET_MEAL_TYPE, 0);
    r.Click(IDC_DIET_ADD_MEAL);
  });
  EXPECT_EQ(Boxes(), std::vector<std::string>{});
  const std::vector<DailyDietRec> rows = DayRows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].DietQuantity, 50);
}

// A hurried double or triple click is one Add Food; clicks apart from each other are as many.
TEST_F(DietTrackingTest, ADoubleOrTripleClickOnAddFoodAddsOnce) {
  using Type = QEvent::Type;
  constexpr Type kPress = QEvent::MouseButtonPress, kRelease = QEvent::MouseButtonRelease,
                 kDouble = QEvent::MouseButtonDblClick;
  // Qt reports the second press of a quick pair as a double click event and the third as a plain
  // press. The triple case therefore has presses 120 ms apart, of which only the first may add; in
  // the last case the second press comes 2060 ms after the first, and 50 + 50 merge into a row of
  // 100.
  const struct {
    const char* name;
    std::vector<std::pair<Type, int>> events;  // with the milliseconds since the previous one
    float added;
  } cases[] = {
      {"double", {{kPress, 0}, {kRelease, 60}, {kDouble, 60}, {kRelease, 60}}, 50},
      {"triple", {{kPress, 0}, {kRelease, 60}, {kDouble, 60}, {kRelease, 60}, {kPress, 60}, {kRelease, 60}}, 50},
      {"two clicks apart", {{kPress, 0}, {kRelease, 60}, {kPress, 2000}, {kRelease, 60}}, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Rows left by the case before would merge with the new food and spoil the expected quantity.
    ASSERT_TRUE(theDataManager.DailyDatabase.DeleteDailyDiet(0, 0, 0, nullptr)) << theDataManager.ErrorText;
    RunTracking([&](DialogRobot& r) {
      // The steps of AddByLists are written out here because that helper ends with a click of its
      // own, which would add once more.
      r.ChooseComboText(IDC_DIET_GROUP, "Zz Test Foods");
      r.ChooseComboText(IDC_DIET_SUBGROUP, "Grains");
      r.ChooseComboText(IDC_DIET_FOOD, "Rolled Oats");
      r.ChooseComboItem(IDC_DIET_MEAL_TYPE, 1);
      r.Dialog().SetDlgItemText(IDC_DIET_AMOUNT, "");
      r.TypeText(IDC_DIET_AMOUNT, "50");
      // As a mouse gives them, each with its time.
      QWidget* button = r.Item(IDC_DIET_ADD_FOOD)->GetWidget();
      const QPointF at(4, 4);
      // Static, so the time runs on from case to case and does not jump back. The gaps exist only
      // in the event times; the test does not wait for them.
      static quint64 timestamp = 1000000;
      for (const auto& [type, after] : c.events) {
        timestamp += static_cast<quint64>(after);
        const bool down = type != kRelease;
        // The last button argument is the state after the event: the left button is held on a
        // press or double click, and no button on a release.
        QMouseEvent event(type, at, button->mapToGlobal(at), Qt::LeftButton, down ? Qt::LeftButton : Qt::NoButton,
                          Qt::NoModifier);
        event.setTimestamp(timestamp);
        // sendEvent delivers before it returns, so an event on the stack is enough and the order
        // of the table is kept.
        QApplication::sendEvent(button, &event);
      }
    });
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
    const std::vector<DailyDietRec> rows = DayRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].DietQuantity, c.added);
  }
}

// Each case mends the fault the one before was refused for and keeps the later ones, so the
// message shows which check comes first: meal type, amount present, unit, then amount readable.
TEST_F(DietTrackingTest, RefusalsComeInTheirOrder) {
  struct Case {
    int mealType;
    const char* sub;
    const char* food;
    const char* amount;
    const char* message;
  };
  const Case addFood[] = {
      {-1, "Empty", nullptr, "", "Please select Meal Type first!"},
      {0, "Empty", nullptr, "", "Amount cannot be empty!"},
      {0, "Empty", nullptr, "x", "Please select Unit!"},
      {0, "Grains", "Rolled Oats", "x", "Invalid Amount Value!"},
  };
  for (const Case& c : addFood) {
    SCOPED_TRACE(c.message);
    RunTracking([&](DialogRobot& r) { AddByLists(r, c.sub, c.food, c.mealType, nullptr, c.amount); });
    EXPECT_EQ(Boxes(), std::vector<std::string>{c.message});
  }

  // Here mealType is the value in the record, where 0 means none chosen, unlike the box position
  // in Case above.
  struct EditCase {
    WORD units;
    WORD mealType;
    const char* amount;
    const char* message;
  };
  const EditCase edit[] = {
      {999, 0, "x", "Invalid Unit!"},
      {kGrams, 0, "x", "Please select Meal Type first!"},
      {kGrams, kMealLunch, "x", "Invalid Amount value!"},
  };
  for (const EditCase& c : edit) {
    SCOPED_TRACE(c.message);
    // The row is given to the dialog but not stored, so the day must still be empty at the end.
    HEDITDAILYDIET dlg(Row("ROLLED OATS", c.mealType, 2, c.units, kOats));
    driver_.RunModal(dlg, [&](DialogRobot& e) {
      e.Dialog().SetDlgItemText(IDC_EDIT_DIET_AMOUNT, c.amount);
      e.Click(IDOK);
      e.Click(IDCANCEL);
    });
    EXPECT_EQ(Boxes(), std::vector<std::string>{c.message});
  }
  EXPECT_TRUE(DayRows().empty());
}

TEST_F(DietTrackingTest, PasteAndSearchPositionTheListsOnTheFoodAndMealsAddTheirItems) {
  // The flag alone makes no item: the clipboard's food record is still blank, so the first Paste
  // is refused until the record is filled below.
  FoodClipboard.Copied = 1;
  RunTracking([&](DialogRobot& r) {
    r.Click(IDC_DIET_PASTE);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"No item in the clipboard!"});

    CNoxRecordset rs;
    ASSERT_TRUE(theDataManager.FoodDatabase.SelectFood(rs, static_cast<short>(group_), static_cast<short>(sub_), "OAT MILK"));
    ASSERT_TRUE(theDataManager.FoodDatabase.RsToVar(rs, FoodClipboard.Food));
    r.Click(IDC_DIET_PASTE);
    EXPECT_EQ(Selected(r, IDC_DIET_GROUP), "Zz Test Foods");
    EXPECT_EQ(Selected(r, IDC_DIET_SUBGROUP), "Grains");
    EXPECT_EQ(Selected(r, IDC_DIET_FOOD), "Oat Milk");
    // The metric user sees the cup food per 100 ml, in the volume units.
    EXPECT_EQ(Entries(r, IDC_DIET_UNIT), (std::vector<std::string>{"cup", "fl oz", "tbsp", "tsp", "pint", "qt", "gal", "l",
                                                                   "ml"}));
    EXPECT_EQ(Selected(r, IDC_DIET_UNIT), "ml");
    EXPECT_EQ(Text(r, IDC_DIET_AMOUNT), "100.00");

    // The search lands the same way on its result.
    driver_.QueueDialog([&](DialogRobot& s) {
      EXPECT_EQ(dynamic_cast<HSEARCH&>(s.Dialog()).Kind(), kSearchFoods);
      SearchResultFood = FoodRec{};
      SearchResultFood.FoodGroupID = group_;
      SearchResultFood.FoodSubGroupID = sub_;
      std::strcpy(SearchResultFood.FoodName, "NO SIZE OATS");
      static_cast<CDialog&>(s.Dialog()).EndDialog(IDOK);
    });
    r.Click(IDC_DIET_SEARCH);
    EXPECT_EQ(Selected(r, IDC_DIET_FOOD), "No Size Oats");
    EXPECT_EQ(Selected(r, IDC_DIET_UNIT), "g");
  });
  EXPECT_EQ(Boxes(), std::vector<std::string>{});

  MealRec meal{};
  std::strcpy(meal.MealName, "Porridge");
  ASSERT_TRUE(theDataManager.FoodDatabase.InsertMeal(meal)) << theDataManager.ErrorText;
  // The rows serve only to carry name, quantity, unit and calories to the meal items; they are not
  // stored as diet rows.
  for (const DailyDietRec& part : {Row("ROLLED OATS", 0, 50, kGrams, Times(kOats, 0.5f)),
                                   Row("OAT MILK", 0, 1, kCups, {120, 5, 0.5f, 3, 16, 2, 7, 0, 100})}) {
    MealItemRec item{};
    item.MealID = meal.MealID;
    std::strcpy(item.FoodName, part.DietFoodName);
    item.FoodGroupID = group_;
    item.FoodSubGroupID = sub_;
    item.Quantity = part.DietQuantity;
    item.Units = part.Units;
    item.Calories = part.DietCalories;
    ASSERT_TRUE(theDataManager.FoodDatabase.InsertMealItem(item)) << theDataManager.ErrorText;
  }
  RunTracking([&](DialogRobot& r) {
    r.ChooseComboText(IDC_DIET_MEALS, "Porridge");
    // The sum of the items: 200 for 50 g of oats and 120 for the cup of oat milk.
    EXPECT_EQ(Text(r, IDC_DIET_CALORIES), "320.00");
    // Pressed without a meal type first, which must add nothing; otherwise the list would not end
    // with two rows.
    r.Click(IDC_DIET_ADD_MEAL);
    r.ChooseComboItem(IDC_DIET_MEAL_TYPE, 1);
    r.Click(IDC_DIET_ADD_MEAL);
    EXPECT_EQ(static_cast<CListCtrl*>(r.Item(IDC_DIET_LIST))->GetItemCount(), 2);
  });
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Please select Meal Type first!"});
  const std::vector<DailyDietRec> rows = DayRows();
  ASSERT_EQ(rows.size(), 2u);
  for (const DailyDietRec& row : rows) EXPECT_EQ(row.DietMealType, kMealLunch);
  // Compared as a sum, so the check does not depend on the order in which the two rows are read.
  EXPECT_FLOAT_EQ(rows[0].DietCalories + rows[1].DietCalories, 320);
}

// The pictures are saved to be looked at and are not compared with others. What can fail the test
// is a picture that can't be saved or a text that does not fit its control.
TEST_F(DietTrackingTest, PicturesOfBothDialogsWithARealisticDay) {
  FoodGroupRec group{};
  std::strcpy(group.FoodGroupName, "BREAKFAST CEREALS AND GRAINS");
  ASSERT_TRUE(theDataManager.FoodDatabase.InsertFoodGroup(group));
  const char* names[] = {"WHOLE GRAIN OATMEAL, RAISINS", "ROLLED OATS", "SKIMMED MILK PASTEURISED",
                         "BANANA", "ESPRESSO WITH CREAM AND SUGAR"};
  WORD meal = kMealBreakfast;
  for (const char* name : names) {
    // Wide numbers on purpose: 98.76 times 400 makes 39504 calories. Odd meal values get grams and
    // even ones cups, so both units appear.
    Store(Row(name, meal, 1234.5f, meal % 2 ? kGrams : kCups, Times(kOats, 98.76f)));
    // The result stays within 1 to 4, so five foods pass through the four meals and start again.
    meal = static_cast<WORD>(meal % 4 + 1);
  }
  const auto picture = [](CWnd& window, const char* name) {
    // Puts the picture beside the test program, whatever the working directory is; /proc/self/exe
    // is the Linux link to the running program.
    const std::filesystem::path png = std::filesystem::read_symlink("/proc/self/exe").parent_path() / name;
    EXPECT_TRUE(Driver::SaveWindowPng(window, png.string()));
    EXPECT_EQ(Driver::ClippedTexts(window), std::vector<std::string>{}) << name;
  };
  MealRec porridge{};
  std::strcpy(porridge.MealName, "Sunday porridge with berries");
  ASSERT_TRUE(theDataManager.FoodDatabase.InsertMeal(porridge));
  FoodClipboard.Copied = 1;
  RunTracking([&](DialogRobot& r) {
    r.ChooseComboText(IDC_DIET_GROUP, "Zz Test Foods");
    r.ChooseComboText(IDC_DIET_SUBGROUP, "Grains");
    r.ChooseComboText(IDC_DIET_FOOD, "Rolled Oats");
    r.ChooseComboItem(IDC_DIET_MEAL_TYPE, 0);
    // Edit needs a chosen row, and the choice is then visible in the picture as well.
    r.ClickListItem(IDC_DIET_LIST, 2);
    picture(r.Dialog(), "diet_tracking.png");
    driver_.QueueDialog([&](DialogRobot& e) {
      picture(e.Dialog(), "edit_daily_diet.png");
      e.Click(IDCANCEL);
    });
    r.Click(IDC_DIET_EDIT);
  });
}

}  // namespace
}  // namespace tv::test

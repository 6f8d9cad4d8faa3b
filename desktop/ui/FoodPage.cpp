/*
 * Supplies the catalogue page with its food behaviour as one constant table of control ids,
 * strings, member pointers and functions. The functions run the name and food dialogs, delete
 * through the shared food database, fill the food clipboard, and show or empty the nutrient
 * fields. The dialog for a new group or subgroup only returns a name, so those two entries write
 * to the database here; the rename, food insert and food edit dialogs store by themselves, and
 * their entries pass on the outcome. One nutrient table drives layout, display and clearing, which
 * keeps the three in step.
 */
#include "desktop/ui/FoodPage.h"

#include "desktop/data/DataManager.h"
#include "desktop/ui/DialogParts.h"
#include "desktop/ui/EditorFields.h"
#include "desktop/ui/FoodEdit.h"
#include "desktop/ui/FoodNameDialogs.h"
#include "desktop/ui/SharedState.h"
#include "desktop/ui/TemplateParts.h"
#include "desktop/ui/Templates.h"

namespace {

constexpr UINT kStrSelectFirst = 40043;
constexpr UINT kStrAskDeleteGroup = 40035;
constexpr UINT kStrAskDeleteSubGroup = 40036;
constexpr UINT kStrAskDeleteFood = 40037;
constexpr UINT kStrInsertGroupFailed = 40125;
constexpr UINT kStrInsertFailed = 40111;

// The nine nutrient fields with their labels and units, in the order the page lists them.
struct NutrientField {
  int id;
  // A member pointer, so that one loop can read this nutrient from whichever food is shown.
  float FoodRec::*amount;
  const char* label;
  const char* unit;
};
// AddFoodInformation gives each entry a row of 20 units starting at y = 98, so the ninth field
// runs from 258 to 270, inside the box that ends at 40 + 246 = 286. A tenth would run from 278 to
// 290, past that edge.
constexpr NutrientField kNutrients[] = {
    {IDC_FOODDB_CALORIES, &FoodRec::Calories, "Calories:", "Cal"},
    {IDC_FOODDB_FAT, &FoodRec::Fat, "Fat:", "g"},
    {IDC_FOODDB_SATURATED_FAT, &FoodRec::SaturatedFat, "SaturatedFat:", "g"},
    {IDC_FOODDB_PROTEIN, &FoodRec::Protein, "Protein:", "g"},
    {IDC_FOODDB_FIBER, &FoodRec::Fiber, "Fiber:", "g"},
    {IDC_FOODDB_CHOLESTEROL, &FoodRec::Cholesterol, "Cholesterol:", "mg"},
    {IDC_FOODDB_SODIUM, &FoodRec::Sodium, "Na:", "mg"},
    {IDC_FOODDB_CARBOHYDRATES, &FoodRec::Carbohydrates, "Carbohydrates:", "g"},
    {IDC_FOODDB_SUGAR, &FoodRec::Sugar, "Sugar:", "g"},
};

CFoodDB& Foods() { return theDataManager.FoodDatabase; }

// Converts the caller's record in place, so the food the page holds afterwards is the one on
// screen. The conversion has to come first: the amount, the nutrients and the unit are all read
// from the converted record.
void ShowFood(CDialog& page, CComboBox& units, FoodRec& food) {
  Foods().ConvertFoodUnits(food, theDataManager.CurrentUser.Units);
  SetNumberField(page, IDC_FOODDB_AMOUNT, food.Size, 2);
  for (const NutrientField& n : kNutrients) SetNumberField(page, n.id, food.*n.amount, 2);
  // FillUnits hands back the unit family through these two; a read-only display has no use for
  // them.
  const UnitRec* family = nullptr;
  int size = 0;
  // A unit outside the list leaves the first one selected, which is what the box then shows.
  (void)FillUnits(units, food.Units, family, size);
}

// Without a food the numbers show zero with two decimals, and the unit box is emptied, since no
// unit applies.
void ClearFood(CDialog& page, CComboBox& units) {
  SetNumberField(page, IDC_FOODDB_AMOUNT, 0, 2);
  for (const NutrientField& n : kNutrients) SetNumberField(page, n.id, 0, 2);
  units.ResetContent();
}

void AddFoodInformation(DialogTemplate& t) {
  constexpr DWORD kGroupBox = kChild | BS_GROUPBOX;
  constexpr DWORD kShown = kEdit | ES_READONLY | ES_RIGHT | ES_NUMBER;
  t.controls.push_back(Control(-1, WC_BUTTON, "Information of food", 274, 40, 195, 246, kGroupBox));
  t.controls.push_back(Control(-1, WC_STATIC, "Amount:", 282, 56, 58, 8, kChild));
  t.controls.push_back(Control(IDC_FOODDB_AMOUNT, WC_EDIT, "", 342, 54, 80, 12, kShown));
  t.controls.push_back(Control(-1, WC_STATIC, "Unit :", 282, 76, 58, 8, kChild));
  // Disabled because the unit only reports what ShowFood selected; 120 is the height with the list
  // dropped down.
  t.controls.push_back(Control(IDC_FOODDB_UNIT, WC_COMBOBOX, "", 342, 74, 80, 120, kDropList | WS_DISABLED));
  int y = 98;
  for (const NutrientField& n : kNutrients) {
    t.controls.push_back(Control(-1, WC_STATIC, n.label, 282, y + 2, 58, 8, kChild));
    t.controls.push_back(Control(n.id, WC_EDIT, "", 342, y, 80, 12, kShown));
    t.controls.push_back(Control(-1, WC_STATIC, n.unit, 426, y + 2, 20, 8, kChild));
    y += 20;
  }
}

}  // namespace

// The entries are matched to the members of the page kind by position. Neighbours of one type,
// such as the repeated string ids or the three flags, can be swapped without a compile error, so
// keep the order.
const FoodCatalogPageKind kFoodCatalogPage = {
    IDD_FOOD_DATABASE,
    IDC_FOODDB_GROUP,
    IDC_FOODDB_SUBGROUP,
    IDC_FOODDB_FOOD,
    IDC_FOODDB_USER,
    IDC_FOODDB_USER_HIDDEN,
    IDC_FOODDB_UNIT,
    {
        {IDC_FOODDB_INSERT_GROUP, 205, 40387},
        {IDC_FOODDB_EDIT_GROUP, 206, 40390},
        {IDC_FOODDB_DELETE_GROUP, 207, 40393},
        {IDC_FOODDB_INSERT_SUBGROUP, 205, 40388},
        {IDC_FOODDB_EDIT_SUBGROUP, 206, 40391},
        {IDC_FOODDB_DELETE_SUBGROUP, 207, 40394},
        {IDC_FOODDB_INSERT_FOOD, 205, 40389},
        {IDC_FOODDB_EDIT_FOOD, 206, 40392},
        {IDC_FOODDB_DELETE_FOOD, 207, 40395},
        {IDC_FOODDB_COPY, 251, 40385},
        {IDC_FOODDB_CUT, 250, 40386},
    },
    "Food Database",
    {"Food Group:", "Food Subgroup:", "Food Item:"},
    kStrSelectFirst,
    kStrSelectFirst,
    kStrSelectFirst,
    kStrSelectFirst,
    kStrSelectFirst,
    kStrAskDeleteGroup,
    kStrAskDeleteSubGroup,
    kStrAskDeleteFood,
    &FoodRec::FoodGroupID,
    &FoodRec::FoodSubGroupID,
    &FoodSubGroupRec::FoodGroupID,
    true,
    true,
    false,
    [](short group) { return Foods().DeleteFoodGroup(group); },
    [](short group, short sub) { return Foods().DeleteFoodSubGroup(group, sub); },
    [](short group, short sub, const char* name) { return Foods().DeleteFood(group, sub, name); },
    [](CDialog& page, FoodGroupRec& group) {
      HINSERTFOODGRP dialog;
      // Leaving the dialog without IDOK returns before the record or the database is touched.
      if (dialog.DoModal() != IDOK) return DoorOutcome::kStay;
      CopyText(group.FoodGroupName, dialog.Name());
      if (!Foods().InsertFoodGroup(group)) ShowErrorString(page, kStrInsertGroupFailed);
      return DoorOutcome::kTake;
    },
    [](CDialog&, const FoodGroupRec& shown) {
      HEDITFOODGRP dialog(shown);
      return dialog.DoModal() == IDOK;
    },
    [](CDialog& page, FoodSubGroupRec& sub) {
      HINSERTFOODGRP dialog;
      if (dialog.DoModal() != IDOK) return DoorOutcome::kStay;
      CopyText(sub.FoodSubGroupName, dialog.Name());
      // Only an accepted subgroup is reported as taken; after a refusal the message comes first
      // and the page is told to reload.
      if (Foods().InsertFoodSubGroup(sub)) return DoorOutcome::kTake;
      ShowErrorString(page, kStrInsertFailed);
      return DoorOutcome::kReload;
    },
    [](CDialog&, const FoodSubGroupRec& shown) {
      HEDITFOODSUNGRP dialog(shown);
      return dialog.DoModal() == IDOK;
    },
    [](CDialog&, const FoodGroupRec& group, const FoodSubGroupRec& sub, FoodRec& food) {
      HINSERTFOODNAME dialog(group.FoodGroupID, sub.FoodSubGroupID);
      if (dialog.DoModal() != IDOK) return false;
      // Copied only after IDOK: until then the dialog's record is still the zeroed one, and the
      // caller's food must stay as it was.
      food = dialog.Inserted();
      return true;
    },
    // The dialog stores the edit itself; the page then looks for the food under its shown name.
    [](CDialog&, FoodRec& food) {
      HEDITFOODNAME dialog(food);
      return dialog.DoModal() == IDOK;
    },
    ShowFood,
    ClearFood,
    [](const FoodRec& food, bool copied) {
      // The clipboard receives the food as the page holds it, converted to the user's units.
      // Copied is 1 for a copy and 0 for a cut.
      FoodClipboard.Food = food;
      FoodClipboard.Copied = copied ? 1 : 0;
    },
    AddFoodInformation,
};

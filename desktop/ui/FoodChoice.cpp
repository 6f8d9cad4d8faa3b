/*
 * Keeps a dialog's unit list, amount and nutrient fields in step with the catalogue picker. Fill,
 * Choose and Position pass the picker's result to Take, which shows the item reached or clears the
 * previous one. The unit list's selection is an index into family_, so the box and that pointer
 * have to change together. ShowPerUnit and TakePortion scale from food_ as Take left it.
 */
#include "desktop/ui/FoodChoice.h"

#include "desktop/data/DataManager.h"
#include "desktop/ui/EditorFields.h"
#include "desktop/ui/SharedState.h"

namespace {
constexpr UINT kStrNoCatalogue = 40152;
constexpr UINT kStrClipboardEmpty = 40183;
}  // namespace

void FoodChoice::Clear() {
  picker_.Clear();
  ClearFood();
}

// Dropping family_ along with the list makes SelectedUnit answer false, which stops TakePortion
// before it could use the zeroed food_.
void FoodChoice::ClearFood() {
  units_.ResetContent();
  family_ = nullptr;
  familySize_ = 0;
  food_ = FoodRec{};
  hasFood_ = false;
  dialog_.SetDlgItemText(fields_.amount, emptyText_);
  for (int id : fields_.nutrients) dialog_.SetDlgItemText(id, emptyText_);
}

PickResult FoodChoice::Fill() { return Take(picker_.Fill()); }

PickResult FoodChoice::Choose(PickLevel level, int index) { return Take(picker_.Choose(level, index)); }

PickResult FoodChoice::Position(const FoodRec& food) {
  return Take(picker_.Position(food.FoodGroupID, food.FoodSubGroupID, food.FoodName));
}

bool FoodChoice::PasteClipboardFood() {
  if (FoodClipboard.Food.FoodGroupID == 0) {
    ShowErrorString(dialog_, kStrClipboardEmpty);
    return false;
  }
  const FoodRec pasted = FoodClipboard.Food;
  const PickResult picked = Position(pasted);
  // kFailed is left out because Take has already shown a message for it.
  if (picked == PickResult::kNoGroup || picked == PickResult::kNoSub || picked == PickResult::kNoItem) {
    ShowErrorString(dialog_, kStrNoCatalogue);
  }
  return true;
}

PickResult FoodChoice::Take(PickResult picked) {
  if (picked == PickResult::kFailed) ShowDataLayerSentence(dialog_);
  if (picked != PickResult::kItem) {
    ClearFood();
    return picked;
  }
  food_ = picker_.item();
  hasFood_ = true;
  // Converted before anything is shown, so that the fields, the unit list and later portions all
  // start from the same size and unit.
  theDataManager.FoodDatabase.ConvertFoodUnits(food_, theDataManager.CurrentUser.Units);
  SetNumberField(dialog_, fields_.amount, food_.Size, 2);
  for (std::size_t i = 0; i < kNutrientCount; ++i) {
    SetNumberField(dialog_, fields_.nutrients[i], food_.*NutrientMembers<FoodRec>::kList[i], 2);
  }
  // A unit outside the list leaves the first one selected, which is what the box then shows.
  (void)FillUnits(units_, food_.Units, family_, familySize_);
  return picked;
}

bool FoodChoice::SelectedUnit(WORD& unitId) const {
  // GetCurSel gives -1 without a selection.
  const int k = units_.GetCurSel();
  if (k < 0 || k >= familySize_ || !family_) return false;
  unitId = family_[k].UnitID;
  return true;
}

bool FoodChoice::ShowPerUnit(int decimals) {
  WORD unit = 0;
  if (!hasFood_ || !SelectedUnit(unit)) return true;
  // Scaling a copy keeps food_ as the base, so changing units repeatedly never compounds. A food
  // of size 50 with 200 calories shows 4 for one of its own unit.
  FoodRec perUnit = food_;
  if (!ScaleFoodNutrients(perUnit, food_, unit, 1.0, theDataManager.Calculator)) return false;
  for (std::size_t i = 0; i < kNutrientCount; ++i) {
    SetNumberField(dialog_, fields_.nutrients[i], perUnit.*NutrientMembers<FoodRec>::kList[i], decimals);
  }
  return true;
}

namespace {

constexpr UINT kStrAmountZero = 40023;
constexpr UINT kStrPortionBadAmount = 40185;

}  // namespace

template <typename Row>
bool TakeFoodPortion(CWnd& dialog, Row& row, const FoodRec& food, WORD unit, double amount) {
  switch (MakeFoodPortion(row, food, unit, amount, theDataManager.Calculator)) {
    case PortionRefusal::kNone:
      return true;
    case PortionRefusal::kZeroAmount:
      ShowErrorString(dialog, kStrAmountZero);
      return false;
    case PortionRefusal::kImpossibleAmount:
    case PortionRefusal::kNoSize:
      break;
  }
  ShowErrorString(dialog, kStrPortionBadAmount);
  return false;
}

// The template's body is visible only in this file, so a further row type needs its own line here
// to link.
template bool TakeFoodPortion(CWnd&, DailyDietRec&, const FoodRec&, WORD, double);
template bool TakeFoodPortion(CWnd&, MealItemRec&, const FoodRec&, WORD, double);
template bool TakeFoodPortion(CWnd&, DietScheduleItemRec&, const FoodRec&, WORD, double);

template <typename Row>
bool FoodChoice::TakePortion(Row& row, int amountChars) {
  WORD unit = 0;
  double amount = 0;
  // The null default makes an empty amount a refusal instead of a zero.
  if (!SelectedUnit(unit) || !ReadNumberField(dialog_, fields_.amount, amountChars, amount, nullptr)) {
    ShowErrorString(dialog_, kStrPortionBadAmount);
    return false;
  }
  return TakeFoodPortion(dialog_, row, food_, unit, amount);
}

template bool FoodChoice::TakePortion(MealItemRec&, int);
template bool FoodChoice::TakePortion(DietScheduleItemRec&, int);


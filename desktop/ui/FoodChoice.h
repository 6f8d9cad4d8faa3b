// The food that a dialog picks from the catalogue to add somewhere: the group, subgroup and food
// lists (a FoodPicker), the picked food restated in the current user's unit system, the unit list
// of its unit's family, and the amount and nine nutrient fields that show it.
//
// What it promises:
// - After every fill, choice or positioning the food shown is the picker's food when the picker
//   reached one: the amount field holds its size and the nutrient fields its nutrients, with two
//   decimals, and the unit list its family with its unit selected. Otherwise there is no food,
//   the unit list is empty and the fields hold the empty text. A failed read shows the data
//   layer's sentence in the dialog.
// - The nutrients of one unit are the food's scaled by ScaleFoodNutrients, the rule every add
//   stores by, so that what the fields show is what an add of one unit would store.
//
// It borrows the dialog and its four combo boxes (attached to their controls before use).
#pragma once

#include <array>

#include "desktop/data/Calculator.h"
#include "desktop/data/FoodDB.h"
#include "desktop/data/Nutrients.h"
#include "desktop/ui/CatalogPicker.h"
#include "platform/mfc/Controls.h"
#include "platform/mfc/Dialog.h"

// The fields of a dialog that show the picked food: its amount and its nutrients, in the
// nutrients' column order.
struct FoodFields {
  int amount;
  std::array<int, kNutrientCount> nutrients;
};

class FoodChoice {
 public:
  FoodChoice(CDialog& dialog, CComboBox& groups, CComboBox& subs, CComboBox& foods, CComboBox& units,
             const FoodFields& fields, const char* emptyText = "")
      : dialog_(dialog), units_(units), picker_(groups, subs, foods), fields_(fields), emptyText_(emptyText) {}

  // Every list emptied and no food.
  void Clear();
  // The picker's operations (CatalogPicker.h), each followed by the food it reached shown.
  PickResult Fill();
  PickResult Choose(PickLevel level, int index);
  PickResult Position(const FoodRec& food);
  // Positions on the food clipboard's food as on a search result, the numbers read from the
  // catalogue; "No item in the clipboard!" without a food in it, and "Open Food Database
  // Failure!" when a level of its place has no rows. False when the clipboard held no food, so
  // that nothing was positioned.
  bool PasteClipboardFood();

  bool HasFood() const { return hasFood_; }
  // The picked food in the user's units; zeros without one.
  const FoodRec& Food() const { return food_; }
  // The unit of the unit list's selection; false when none is selected.
  bool SelectedUnit(WORD& unitId) const;
  // The nutrients of one selected unit into the nutrient fields with `decimals`; true with
  // nothing done without a food or a unit. False, the fields unchanged, when the food has no size
  // in that unit.
  [[nodiscard]] bool ShowPerUnit(int decimals);
  // The portion of the picked food that the selected unit and the amount field (its first
  // `amountChars` characters) give, into `row` as TakeFoodPortion below takes it. Without a unit,
  // or with an amount that is no number, 40185 "Invalid Amount Value!" is shown. False when
  // nothing was taken.
  template <typename Row>
  [[nodiscard]] bool TakePortion(Row& row, int amountChars);

 private:
  PickResult Take(PickResult picked);
  void ClearFood();

  CDialog& dialog_;
  CComboBox& units_;
  FoodPicker picker_;
  FoodFields fields_;
  const char* emptyText_;
  FoodRec food_{};
  bool hasFood_ = false;
  const UnitRec* family_ = nullptr;
  int familySize_ = 0;
};

// Takes the portion of `amount` of `unit` of the food into `row` (MakeFoodPortion,
// desktop/data/Nutrients.h). A refusal shows its message, 40023 "Amount cannot be zero!" for 0
// and 40185 "Invalid Amount Value!" otherwise, and answers false with nothing taken.
template <typename Row>
[[nodiscard]] bool TakeFoodPortion(CWnd& dialog, Row& row, const FoodRec& food, WORD unit, double amount);


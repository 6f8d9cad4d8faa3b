// The nine nutrients that foods, meal items, diet schedule items and the day's diet rows carry,
// in their column order: calories, fat, saturated fat, protein, carbohydrates, fiber, sugar,
// cholesterol and sodium. The arithmetic over them (adding one record's to another's, copying
// them, scaling each) is written once here, over the table of each record's members.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

#include "desktop/data/Calculator.h"
#include "desktop/data/DailyDB.h"
#include "desktop/data/FoodDB.h"
#include "desktop/data/ProfileRules.h"
#include "desktop/data/UserDB.h"

inline constexpr std::size_t kNutrientCount = 9;

// The nutrient members of a record in column order. The catalogue records name them plainly;
// the day's diet rows carry the "Diet" prefix.
template <typename Record>
struct NutrientMembers {
  static constexpr std::array<float Record::*, kNutrientCount> kList = {
      &Record::Calories, &Record::Fat,   &Record::SaturatedFat, &Record::Protein, &Record::Carbohydrates,
      &Record::Fiber,    &Record::Sugar, &Record::Cholesterol,  &Record::Sodium};
};
template <>
struct NutrientMembers<DailyDietRec> {
  static constexpr std::array<float DailyDietRec::*, kNutrientCount> kList = {
      &DailyDietRec::DietCalories, &DailyDietRec::DietFat,   &DailyDietRec::DietSaturatedFat,
      &DailyDietRec::DietProtein,  &DailyDietRec::DietCarbohydrates, &DailyDietRec::DietFiber,
      &DailyDietRec::DietSugar,    &DailyDietRec::DietCholesterol,   &DailyDietRec::DietSodium};
};

// Calls `apply(intoAmount, fromAmount)` for each nutrient, in column order.
template <typename Into, typename From, typename Apply>
void ForEachNutrientPair(Into& into, const From& from, Apply apply) {
  for (std::size_t i = 0; i < kNutrientCount; ++i) {
    apply(into.*NutrientMembers<Into>::kList[i], from.*NutrientMembers<From>::kList[i]);
  }
}

template <typename Into, typename From>
void AddNutrients(Into& into, const From& from) {
  ForEachNutrientPair(into, from, [](float& total, float amount) { total += amount; });
}

template <typename Into, typename From>
void CopyNutrients(Into& into, const From& from) {
  ForEachNutrientPair(into, from, [](float& target, float amount) { target = amount; });
}

// Replaces each nutrient of `record` by `change(amount)`.
template <typename Record, typename Change>
void ChangeNutrients(Record& record, Change change) {
  for (float Record::*member : NutrientMembers<Record>::kList) record.*member = change(record.*member);
}

// The nutrients of `amount` of `unit` (a unit of the food's family) of a catalogue food, whose
// nine amounts are those of its Size of its Units, into `into`. False, with `into` unchanged,
// when the food's size in that unit is 0: a food of no size (as the handheld or an import may
// leave one) has no amount per unit.
template <typename Into>
[[nodiscard]] bool ScaleFoodNutrients(Into& into, const FoodRec& food, WORD unit, double amount,
                                      const CCalculator& calculator) {
  const float perUnit = calculator.ConvertUnit(food.Size, food.Units, unit);
  if (perUnit == 0.0f) return false;
  ForEachNutrientPair(into, food,
                      [&](float& target, float n) { target = static_cast<float>(n / perUnit * amount); });
  return true;
}

// --- A portion of a catalogue food ---------------------------------------------------------------
// The day's diet rows, the meal items and the diet schedule items each take a portion of a
// catalogue food: its name, group and subgroup, the amount and unit chosen, and its nutrients
// scaled to that amount. The members each record names them by:
template <typename Row>
struct PortionMembers {
  static constexpr auto kName = &Row::FoodName;
  static constexpr auto kGroup = &Row::FoodGroupID;
  static constexpr auto kSub = &Row::FoodSubGroupID;
  static constexpr auto kQuantity = &Row::Quantity;
};
template <>
struct PortionMembers<DailyDietRec> {
  static constexpr auto kName = &DailyDietRec::DietFoodName;
  static constexpr auto kGroup = &DailyDietRec::DietFoodGroupID;
  static constexpr auto kSub = &DailyDietRec::DietFoodSubGroupID;
  static constexpr auto kQuantity = &DailyDietRec::DietQuantity;
};

// Why a portion was refused: an amount that the rows keep as 0 (IsZeroAmount: each of the three
// takes nothing then), an amount no portion has (see IsFoodAmount, desktop/data/ProfileRules.h: no
// one eats a negative amount, on a day, in a meal or by a schedule), or a food of no size, which
// has no amount per unit.
enum class PortionRefusal { kNone, kZeroAmount, kImpossibleAmount, kNoSize };

// The portion of `amount` of `unit` of the food into `row`'s food fields, quantity, unit and
// nutrients. Anything but kNone leaves `row` unchanged.
template <typename Row>
[[nodiscard]] PortionRefusal MakeFoodPortion(Row& row, const FoodRec& food, WORD unit, double amount,
                                             const CCalculator& calculator) {
  if (IsZeroAmount(amount)) return PortionRefusal::kZeroAmount;
  if (!IsFoodAmount(amount)) return PortionRefusal::kImpossibleAmount;
  Row portion = row;
  if (!ScaleFoodNutrients(portion, food, unit, amount, calculator)) return PortionRefusal::kNoSize;
  using Members = PortionMembers<Row>;
  char(&name)[sizeof(portion.*Members::kName)] = portion.*Members::kName;
  std::memset(name, 0, sizeof name);
  std::memcpy(name, food.FoodName, strnlen(food.FoodName, std::min(sizeof food.FoodName, sizeof name - 1)));
  portion.*Members::kGroup = food.FoodGroupID;
  portion.*Members::kSub = food.FoodSubGroupID;
  portion.*Members::kQuantity = static_cast<float>(amount);
  portion.Units = unit;
  row = portion;
  return PortionRefusal::kNone;
}

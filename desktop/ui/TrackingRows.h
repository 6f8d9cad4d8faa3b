// How the day's food and exercise rows read in the list views of the daily tracking page and its
// dialogs: one text per field, so that each list keeps its own column order, and the unit names
// of the calculator's table. Names are shown capitalised, numbers with two decimals.
#pragma once

#include <span>
#include <string>

#include "desktop/data/DailyDB.h"
#include "platform/mfc/Controls.h"

// The fields a list of food rows shows.
enum class DietField {
  kName,
  kMealType,
  kUnit,
  kAmount,
  kCalories,
  kFat,
  kSaturatedFat,
  kProtein,
  kCarbohydrates,
  kFiber,
  kSugar,
  kCholesterol,
  kSodium,
};

// The unit's name in the calculator's table; empty for an id it does not hold.
std::string UnitName(WORD unitId);
std::string DietFieldText(const DailyDietRec& row, DietField field);
// Appends the row as the list's last item, one column per field of `fields`.
void AppendDietItem(CListCtrl& list, const DailyDietRec& row, std::span<const DietField> fields);

// How the day's food and exercise rows read in the list views of the daily tracking page and its
// dialogs: one text per field, so that each list keeps its own column order, and the unit names
// of the calculator's table. Names are shown capitalised, numbers with two decimals. And the day
// service of the tracking day, with the day its dialogs' last operation answered for the page.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "desktop/data/DailyDB.h"
#include "desktop/data/DayService.h"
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

// The day service of the current plan's tracking day at the day's weight.
datalayer::DayService TrackingDayService();

// What a tracking dialog's operations answered, for the page to show when the dialog closes: the
// day of the last operation, or none when no operation was made or the last one failed (the page
// then reads the day as stored).
class AnsweredDay {
 public:
  // Keeps `day` when `result` is done; otherwise shows the data layer's sentence, keeps no day and
  // answers false.
  bool Take(CWnd& wnd, datalayer::DayResult result, const datalayer::TrackedDay& day);
  // What a dialog opened from this one answered, when it made an operation.
  void Follow(const AnsweredDay& later);
  const datalayer::TrackedDay* Day() const { return day_ ? &*day_ : nullptr; }

 private:
  bool operated_ = false;
  std::optional<datalayer::TrackedDay> day_;
};

/*
 * Turns schedules and their items into the text shown on screen. Each append function puts the
 * name in column 0 of a new last row and lets SetTexts fill the following columns from left to
 * right, so the order of the values must match the columns the list was given.
 */
#include "desktop/ui/ScheduleRows.h"

#include <string>

#include "desktop/data/DailyDB.h"
#include "desktop/data/DataManager.h"
#include "desktop/data/ProgramFiles.h"
#include "desktop/ui/DialogParts.h"
#include "desktop/ui/EditorFields.h"
#include "desktop/ui/TrackingRows.h"

namespace {

void SetTexts(CListCtrl& list, int row, int firstColumn, std::initializer_list<std::string> texts) {
  int column = firstColumn;
  for (const std::string& text : texts) list.SetItemText(row, column++, text.c_str());
}

}  // namespace

std::string DietPeriodText(const datalayer::ScheduleRecord& schedule) { return NumberAsText(schedule.Frequency, 2); }

std::string ExercisePeriodText(const datalayer::ScheduleRecord& schedule) {
  constexpr WORD kWeekDays = 7;
  // With a Frequency of 14, a weekly schedule reads "7" and any other reads "14".
  return std::to_string(schedule.WeeklySchedule != 0 ? kWeekDays : schedule.Frequency);
}

int AppendDietScheduleItem(CListCtrl& list, const DietScheduleItemRec& item) {
  const int row = list.InsertItem(list.GetItemCount(), DisplayName(item.FoodName).c_str());
  char meal[10] = {};
  // A failed lookup leaves the meal column empty instead of showing whatever the buffer holds.
  if (!CDailyDB::GetMealTypeName(item.MealType, meal)) meal[0] = '\0';
  // Units 0 and 1001 both become 1, while 1000 is still looked up as it is.
  const WORD unit = item.Units == 0 || item.Units > 1000 ? 1 : item.Units;
  SetTexts(list, row, 1,
           {std::to_string(item.DayNo), meal, NumberAsText(item.Quantity, 2), UnitName(unit),
            NumberAsText(item.Calories, 2), NumberAsText(item.Fat, 2), NumberAsText(item.SaturatedFat, 2),
            NumberAsText(item.Protein, 2), NumberAsText(item.Carbohydrates, 2), NumberAsText(item.Fiber, 2),
            NumberAsText(item.Sugar, 2), NumberAsText(item.Cholesterol, 2), NumberAsText(item.Sodium, 2)});
  return row;
}

int AppendExerciseScheduleItem(CListCtrl& list, const ExerciseScheduleItemRec& item) {
  const int row = list.InsertItem(list.GetItemCount(), DisplayName(item.ExerciseName).c_str());
  SetTexts(list, row, 1,
           {std::to_string(item.DayNo), NumberAsText(item.TimeSpent, 1),
            NumberAsText(ShownCaloriesPerKg(item.CaloriesBurnt), 2)});
  return row;
}

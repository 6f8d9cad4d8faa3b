// What the schedules pages and their editors both read and show of schedules: every schedule of
// a kind and a schedule's items in stored order, and one item as a list row.
//
// A diet item row reads: name capitalised, day number, meal type name, quantity, unit name, then
// Calories, Fat, SaturatedFat, Protein, Carbohydrates, Fiber, Sugar, Cholesterol and Sodium, all
// numbers with two decimals. A unit id of 0 or above 1000 (never a unit the catalogue stores)
// reads as kg; an id the unit table lacks reads empty. An exercise item row reads: name
// capitalised, day number, minutes with one decimal, calories burnt with two decimals per
// kilogram or per pound of body weight as the current user measures.
#pragma once

#include <vector>

#include "desktop/data/UserDB.h"
#include "platform/mfc/Controls.h"

// Each false (with the data layer's sentence left) when the rows cannot be read.
[[nodiscard]] bool ReadDietSchedules(std::vector<DietScheduleRec>& schedules);
[[nodiscard]] bool ReadExerciseSchedules(std::vector<ExerciseScheduleRec>& schedules);
[[nodiscard]] bool ReadDietScheduleItems(WORD scheduleId, std::vector<DietScheduleItemRec>& items);
[[nodiscard]] bool ReadExerciseScheduleItems(WORD scheduleId, std::vector<ExerciseScheduleItemRec>& items);

// Appends the item as the list's last row; returns the row's index.
int AppendDietScheduleItem(CListCtrl& list, const DietScheduleItemRec& item);
int AppendExerciseScheduleItem(CListCtrl& list, const ExerciseScheduleItemRec& item);

// What the schedules pages and their editors both show of schedules: the period as each kind shows
// it, and one item as a list row. The rows themselves come from the data layer
// (desktop/data/RecordLists.h).
//
// A diet item row reads: name capitalised, day number, meal type name, quantity, unit name, then
// Calories, Fat, SaturatedFat, Protein, Carbohydrates, Fiber, Sugar, Cholesterol and Sodium, all
// numbers with two decimals. A unit id of 0 or above 1000 (never a unit the catalogue stores)
// reads as kg; an id the unit table lacks reads empty. An exercise item row reads: name
// capitalised, day number, minutes with one decimal, calories burnt with two decimals per
// kilogram or per pound of body weight as the current user measures.
#pragma once

#include <string>

#include "desktop/data/ScheduleShape.h"
#include "desktop/data/UserDB.h"
#include "platform/mfc/Controls.h"

// The period of a diet schedule reads with two decimals (7.00); that of an exercise schedule as a
// whole number, 7 for a weekly one whatever its Frequency says.
std::string DietPeriodText(const datalayer::ScheduleRecord& schedule);
std::string ExercisePeriodText(const datalayer::ScheduleRecord& schedule);

// Appends the item as the list's last row; returns the row's index.
int AppendDietScheduleItem(CListCtrl& list, const DietScheduleItemRec& item);
int AppendExerciseScheduleItem(CListCtrl& list, const ExerciseScheduleItemRec& item);

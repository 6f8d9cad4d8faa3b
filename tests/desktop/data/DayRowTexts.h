// A day's stored rows as short texts a test compares whole.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "desktop/data/DailyDB.h"

namespace tv::test {

// "NAME/meal/quantity/units/calories" of a food row; "NAME/minutes/calories" of an exercise row.
inline std::string RowText(const DailyDietRec& row) {
  char text[96];
  std::snprintf(text, sizeof text, "%s/%u/%.2f/%u/%.2f", row.DietFoodName, unsigned{row.DietMealType},
                row.DietQuantity, unsigned{row.Units}, row.DietCalories);
  return text;
}
inline std::string RowText(const DailyExerRec& row) {
  char text[96];
  std::snprintf(text, sizeof text, "%s/%.2f/%.2f", row.ExerExerciseName, row.ExerTimeSpent, row.ExerCaloriesBurnt);
  return text;
}
template <typename Row>
std::vector<std::string> RowTexts(const std::vector<Row>& rows) {
  std::vector<std::string> texts;
  for (const Row& row : rows) texts.push_back(RowText(row));
  return texts;
}

// The texts of each exercise row of the plan's day, in the order read.
inline std::vector<std::string> ExerciseRowTexts(CDailyDB& daily, WORD plan, DWORD date) {
  std::vector<DailyExerRec> rows;
  EXPECT_TRUE(daily.ReadExerRows(plan, date, rows)) << daily.ErrorText;
  return RowTexts(rows);
}

}  // namespace tv::test

// A day's stored rows as short texts a test compares whole.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "desktop/data/DailyDB.h"
#include "desktop/data/DataManager.h"

namespace tv::test {

// "NAME/minutes/calories" of each exercise row of the plan's day, in the order read.
inline std::vector<std::string> ExerciseRowTexts(CDailyDB& daily, WORD plan, DWORD date) {
  CNoxRecordset rs;
  EXPECT_TRUE(daily.SelectDailyExer(rs, plan, date, nullptr));
  std::vector<std::string> rows;
  datalayer::ForEachRow(rs, [&] {
    DailyExerRec row{};
    EXPECT_TRUE(daily.RsToVar(rs, row));
    char text[96];
    std::snprintf(text, sizeof text, "%s/%.2f/%.2f", row.ExerExerciseName, row.ExerTimeSpent, row.ExerCaloriesBurnt);
    rows.push_back(text);
    return true;
  });
  return rows;
}

}  // namespace tv::test

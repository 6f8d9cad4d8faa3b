// One exercise done for some minutes by a body of some weight: the inputs on which every place
// that turns catalogue calories into burnt calories must agree.
#pragma once

#include <cstdint>

#include "desktop/data/Calculator.h"
#include "desktop/data/ExerDB.h"

namespace tv::test {

struct ExerciseCalorieCase {
  const char* name;   // as the catalogue stores it
  const char* shown;  // as the pickers show it
  std::uint16_t timeUnit;  // the catalogue's minutes
  float calories;  // the catalogue's calories per kg for timeUnit minutes
  const char* minutes;
  float weight;  // in the unit named by pounds
  bool pounds;
};

// Whole and fractional minutes, round and awkward rates, weights in kilograms and in pounds; each
// most cases' row and set results lie a float step apart, so the order of the working shows.
inline constexpr ExerciseCalorieCase kExerciseCalorieCases[] = {
    {"ROW ONE", "Row One", 15, 0.5f, "40", 72.5f, false},
    {"ROW TWO", "Row Two", 15, 0.5f, "12.5", 72.5f, false},
    {"ROW THREE", "Row Three", 30, 4.0f, "45", 160, true},
    {"ROW FOUR", "Row Four", 60, 7.77f, "33.3", 61.235f, false},
    {"ROW FIVE", "Row Five", 7, 0.13f, "1.3", 154.3f, true},
    {"ROW SIX", "Row Six", 30, 0.5f, "40", 181, true},
};

// The case's catalogue exercise, with no group or name: what the calorie rules read.
inline ExerciseRec CaseExercise(const ExerciseCalorieCase& c) {
  ExerciseRec exercise{};
  exercise.TimeUnit = c.timeUnit;
  exercise.Calories = c.calories;
  return exercise;
}

// The case's body weight in kilograms, as a weight typed in pounds is kept.
inline float CaseWeightKg(const ExerciseCalorieCase& c) {
  float kg = c.weight;
  if (c.pounds) CCalculator().LbsToKg(kg, c.weight);
  return kg;
}

}  // namespace tv::test

// One exercise done for some minutes by a body of some weight: the inputs on which every place
// that turns catalogue calories into burnt calories must agree.
#pragma once

#include <cstdint>

namespace tv::test {

struct ExerciseCalorieCase {
  std::uint16_t timeUnit;  // the catalogue's minutes
  float calories;  // the catalogue's calories per kg for timeUnit minutes
  const char* minutes;
  float weight;  // in the unit named by pounds
  bool pounds;
};

// Whole and fractional minutes, round and awkward rates, weights in kilograms and in pounds; each
// most cases' row and set results lie a float step apart, so the order of the working shows.
inline constexpr ExerciseCalorieCase kExerciseCalorieCases[] = {
    {15, 0.5f, "40", 72.5f, false},  {15, 0.5f, "12.5", 72.5f, false}, {30, 4.0f, "45", 160, true},
    {60, 7.77f, "33.3", 61.235f, false}, {7, 0.13f, "1.3", 154.3f, true}, {30, 0.5f, "40", 181, true},
};

}  // namespace tv::test

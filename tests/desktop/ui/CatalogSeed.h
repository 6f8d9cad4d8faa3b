// Food and exercise catalogue rows of a test's own, written through the data layer into the
// seeded catalogues of theDataManager.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <initializer_list>

#include "desktop/data/DataManager.h"

namespace tv::test {

// Calories, fat, saturated fat, protein, carbohydrates, fiber, sugar, cholesterol, sodium.
using Nutrients = std::array<float, 9>;

// --- Foods ---------------------------------------------------------------------------------------

inline WORD SeedFoodGroup(const char* name) {
  FoodGroupRec group{};
  std::strcpy(group.FoodGroupName, name);
  EXPECT_TRUE(theDataManager.FoodDatabase.InsertFoodGroup(group)) << theDataManager.ErrorText;
  return group.FoodGroupID;
}

inline WORD SeedFoodSubGroup(WORD group, const char* name) {
  FoodSubGroupRec sub{};
  sub.FoodGroupID = group;
  std::strcpy(sub.FoodSubGroupName, name);
  EXPECT_TRUE(theDataManager.FoodDatabase.InsertFoodSubGroup(sub)) << theDataManager.ErrorText;
  return sub.FoodSubGroupID;
}

// A group with its subgroups in the order given; answers the group's id and sets `firstSub` to
// the first subgroup's.
inline WORD SeedFoodGroup(const char* name, std::initializer_list<const char*> subs, WORD& firstSub) {
  const WORD group = SeedFoodGroup(name);
  firstSub = 0;
  for (const char* subName : subs) {
    const WORD sub = SeedFoodSubGroup(group, subName);
    if (firstSub == 0) firstSub = sub;
  }
  return group;
}

// A food of `size` `units` holding the nutrients `n`.
inline FoodRec SeedFood(WORD group, WORD sub, const char* name, float size, WORD units, const Nutrients& n) {
  FoodRec food{};
  food.FoodGroupID = group;
  food.FoodSubGroupID = sub;
  std::strcpy(food.FoodName, name);
  food.Size = size;
  food.Units = units;
  food.Calories = n[0], food.Fat = n[1], food.SaturatedFat = n[2], food.Protein = n[3];
  food.Carbohydrates = n[4], food.Fiber = n[5], food.Sugar = n[6], food.Cholesterol = n[7], food.Sodium = n[8];
  EXPECT_TRUE(theDataManager.FoodDatabase.InsertFood(food)) << theDataManager.ErrorText;
  return food;
}

// --- Exercises -----------------------------------------------------------------------------------

inline WORD SeedExerciseGroup(const char* name) {
  ExerciseGroupRec group{};
  std::strcpy(group.ExerciseGroupName, name);
  EXPECT_TRUE(theDataManager.ExerciseDatabase.InsertExerciseGroup(group)) << theDataManager.ErrorText;
  return group.ExerciseGroupID;
}

inline WORD SeedExerciseSubGroup(WORD group, const char* name) {
  ExerciseSubGroupRec sub{};
  sub.ExerciseGroupID = group;
  std::strcpy(sub.ExerciseSubGroupName, name);
  EXPECT_TRUE(theDataManager.ExerciseDatabase.InsertExerciseSubGroup(sub)) << theDataManager.ErrorText;
  return sub.ExerciseSubGroupID;
}

// A group with its subgroups in the order given; answers the group's id and sets `firstSub` to
// the first subgroup's.
inline WORD SeedExerciseGroup(const char* name, std::initializer_list<const char*> subs, WORD& firstSub) {
  const WORD group = SeedExerciseGroup(name);
  firstSub = 0;
  for (const char* subName : subs) {
    const WORD sub = SeedExerciseSubGroup(group, subName);
    if (firstSub == 0) firstSub = sub;
  }
  return group;
}

// An exercise burning `calories` per kilogram in `timeUnit` minutes.
inline ExerciseRec SeedExercise(WORD group, WORD sub, const char* name, WORD timeUnit, float calories) {
  ExerciseRec exercise{};
  exercise.ExerciseGroupID = group;
  exercise.ExerciseSubGroupID = sub;
  std::strcpy(exercise.ExerciseName, name);
  exercise.TimeUnit = timeUnit;
  exercise.Calories = calories;
  EXPECT_TRUE(theDataManager.ExerciseDatabase.InsertExercise(exercise)) << theDataManager.ErrorText;
  return exercise;
}

}  // namespace tv::test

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

// A food's units as the catalogue stores them.
inline constexpr WORD kKg = 1;
inline constexpr WORD kOz = 2;
inline constexpr WORD kGrams = 4;
inline constexpr WORD kCups = 50;
inline constexpr WORD kItem = 100;

// The groups and first subgroups of a test's own catalogue: the test group, whose items the cases
// pick, and another group holding an item of the name of one of the test group's.
struct Catalogue {
  WORD group = 0;
  WORD sub = 0;
  WORD otherGroup = 0;
  WORD otherSub = 0;
};

// Seeds `subs` under `group` in the order given; sets `firstSub` to the first one's id.
inline void SeedSubGroups(WORD group, std::initializer_list<const char*> subs, WORD& firstSub,
                          WORD (*seedSub)(WORD group, const char* name)) {
  firstSub = 0;
  for (const char* name : subs) {
    const WORD sub = seedSub(group, name);
    if (firstSub == 0) firstSub = sub;
  }
}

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
  SeedSubGroups(group, subs, firstSub, SeedFoodSubGroup);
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
  SeedSubGroups(group, subs, firstSub, SeedExerciseSubGroup);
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

// --- The test catalogues the editors pick from --------------------------------------------------

// Numbers too large for a careless column.
inline constexpr Nutrients kLargeNutrients = {12345.67f, 987.65f, 876.54f,  765.43f,  9654.32f,
                                              543.21f,   432.1f,  3210.98f, 21098.76f};

// ZZ TEST FOODS, whose GRAINS hold RICE and OATS of 100 g and NO SIZE RICE of no size, each with
// `n`, followed (with `emptySub`) by an EMPTY subgroup; and ZZ OTHER FOODS, whose MORE holds a
// RICE of 50 g with `n`.
inline void SeedTestFoods(Catalogue& c, const Nutrients& n, bool emptySub) {
  c.group = emptySub ? SeedFoodGroup("ZZ TEST FOODS", {"GRAINS", "EMPTY"}, c.sub)
                     : SeedFoodGroup("ZZ TEST FOODS", {"GRAINS"}, c.sub);
  SeedFood(c.group, c.sub, "RICE", 100, kGrams, n);
  SeedFood(c.group, c.sub, "OATS", 100, kGrams, n);
  SeedFood(c.group, c.sub, "NO SIZE RICE", 0, kGrams, n);
  c.otherGroup = SeedFoodGroup("ZZ OTHER FOODS", {"MORE"}, c.otherSub);
  SeedFood(c.otherGroup, c.otherSub, "RICE", 50, kGrams, n);
}

// ZZ TEST EXERCISES, whose RUNNING holds JOGGING (4 per 30 minutes), ROWING (6 per 60) and NO
// UNIT (of no TimeUnit), followed by an EMPTY subgroup; and ZZ OTHER EXERCISES, whose MORE holds
// a JOGGING of 9 per 60 minutes.
inline void SeedTestExercises(Catalogue& c) {
  c.group = SeedExerciseGroup("ZZ TEST EXERCISES", {"RUNNING", "EMPTY"}, c.sub);
  SeedExercise(c.group, c.sub, "JOGGING", 30, 4.0f);
  SeedExercise(c.group, c.sub, "ROWING", 60, 6.0f);
  SeedExercise(c.group, c.sub, "NO UNIT", 0, 4.0f);
  c.otherGroup = SeedExerciseGroup("ZZ OTHER EXERCISES", {"MORE"}, c.otherSub);
  SeedExercise(c.otherGroup, c.otherSub, "JOGGING", 60, 9.0f);
}

}  // namespace tv::test

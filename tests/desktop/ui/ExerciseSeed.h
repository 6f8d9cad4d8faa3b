// Exercise catalogue rows of a test's own, written through the data layer into the seeded
// catalogue of theDataManager.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>

#include "desktop/data/DataManager.h"

namespace tv::test {

// A group with its subgroups in the order given; answers the group's id and sets `firstSub` to
// the first subgroup's.
inline WORD SeedExerciseGroup(const char* name, std::initializer_list<const char*> subs, WORD& firstSub) {
  ExerciseGroupRec group{};
  std::strcpy(group.ExerciseGroupName, name);
  EXPECT_TRUE(theDataManager.ExerciseDatabase.InsertExerciseGroup(group)) << theDataManager.ErrorText;
  firstSub = 0;
  for (const char* subName : subs) {
    ExerciseSubGroupRec sub{};
    sub.ExerciseGroupID = group.ExerciseGroupID;
    std::strcpy(sub.ExerciseSubGroupName, subName);
    EXPECT_TRUE(theDataManager.ExerciseDatabase.InsertExerciseSubGroup(sub)) << theDataManager.ErrorText;
    if (firstSub == 0) firstSub = sub.ExerciseSubGroupID;
  }
  return group.ExerciseGroupID;
}

// An exercise burning `calories` per kilogram in `timeUnit` minutes.
inline void SeedExercise(WORD group, WORD sub, const char* name, WORD timeUnit, float calories) {
  ExerciseRec exercise{};
  exercise.ExerciseGroupID = group;
  exercise.ExerciseSubGroupID = sub;
  std::strcpy(exercise.ExerciseName, name);
  exercise.TimeUnit = timeUnit;
  exercise.Calories = calories;
  EXPECT_TRUE(theDataManager.ExerciseDatabase.InsertExercise(exercise)) << theDataManager.ErrorText;
}

}  // namespace tv::test

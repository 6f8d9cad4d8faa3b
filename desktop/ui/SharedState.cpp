#include "desktop/ui/SharedState.h"

FoodClipboardState FoodClipboard{};
ExerciseClipboardState ExerciseClipboard{};
FoodGroupRec CurrentFoodGroup{};
FoodSubGroupRec CurrentFoodSubGroup{};
FoodRec CurrentFood{};
MealRec CurrentMeal{};
ExerciseGroupRec CurrentExerciseGroup{};
ExerciseSubGroupRec CurrentExerciseSubGroup{};
ExerciseRec CurrentExercise{};
ExerciseSuitRec CurrentExerciseSet{};
FoodRec SearchResultFood{};
ExerciseRec SearchResultExercise{};
char NewFoodGroupName[kNewFoodGroupNameChars + 1] = {};
char NameEntryBuffer[kNameEntryChars + 1] = {};
int NameEntryMode = 0;

void ResetSharedState() {
  FoodClipboard = {};
  ExerciseClipboard = {};
  CurrentFoodGroup = {};
  CurrentFoodSubGroup = {};
  CurrentFood = {};
  CurrentMeal = {};
  CurrentExerciseGroup = {};
  CurrentExerciseSubGroup = {};
  CurrentExercise = {};
  CurrentExerciseSet = {};
  SearchResultFood = {};
  SearchResultExercise = {};
  NewFoodGroupName[0] = '\0';
  NameEntryBuffer[0] = '\0';
  NameEntryMode = 0;
}

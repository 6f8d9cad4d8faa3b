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
int SearchKind = kSearchFoods;
FoodRec SearchResultFood{};
ExerciseRec SearchResultExercise{};
char NewFoodGroupName[kNewFoodGroupNameChars + 1] = {};
int MealEditMode = 0;
char NameEntryBuffer[kNameEntryChars + 1] = {};
int NameEntryMode = 0;
DailyDietRec CurrentDailyDiet{};
DailyExerRec CurrentDailyExercise{};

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
  SearchKind = kSearchFoods;
  SearchResultFood = {};
  SearchResultExercise = {};
  NewFoodGroupName[0] = '\0';
  MealEditMode = 0;
  NameEntryBuffer[0] = '\0';
  NameEntryMode = 0;
  CurrentDailyDiet = {};
  CurrentDailyExercise = {};
}

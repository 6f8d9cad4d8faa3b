#include "desktop/ui/SharedState.h"

FoodClipboardState FoodClipboard{};
ExerciseClipboardState ExerciseClipboard{};
MealRec CurrentMeal{};
ExerciseGroupRec CurrentExerciseGroup{};
ExerciseSubGroupRec CurrentExerciseSubGroup{};
ExerciseRec CurrentExercise{};
ExerciseSuitRec CurrentExerciseSet{};
FoodRec SearchResultFood{};
ExerciseRec SearchResultExercise{};
char NameEntryBuffer[kNameEntryChars + 1] = {};
int NameEntryMode = 0;

void ResetSharedState() {
  FoodClipboard = {};
  ExerciseClipboard = {};
  CurrentMeal = {};
  CurrentExerciseGroup = {};
  CurrentExerciseSubGroup = {};
  CurrentExercise = {};
  CurrentExerciseSet = {};
  SearchResultFood = {};
  SearchResultExercise = {};
  NameEntryBuffer[0] = '\0';
  NameEntryMode = 0;
}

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
  CurrentDailyDiet = {};
  CurrentDailyExercise = {};
}

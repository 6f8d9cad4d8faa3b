/*
 * Defines the shared clipboards and search results, zeroed at start and again by ResetSharedState.
 */
#include "desktop/ui/SharedState.h"

FoodClipboardState FoodClipboard{};
ExerciseClipboardState ExerciseClipboard{};
FoodRec SearchResultFood{};
ExerciseRec SearchResultExercise{};

void ResetSharedState() {
  FoodClipboard = {};
  ExerciseClipboard = {};
  SearchResultFood = {};
  SearchResultExercise = {};
}

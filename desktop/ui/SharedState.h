// The program-wide values that the catalogue pages, the search dialog and the daily tracking
// dialogs hand each other: the in-program food and exercise clipboards, and the search result.
// They live in memory only, for the whole run, and ResetSharedState empties them when the main
// window starts. What a dialog needs from its opener alone goes to its constructor instead.
//
// Each value is set by the dialog that owns it (named below) and read by the dialogs that open
// after; everything lives on the user-interface thread.
#pragma once

#include "desktop/data/ExerDB.h"
#include "desktop/data/FoodDB.h"
#include "desktop/data/UserDB.h"

// A food copied or cut on the food catalogue page; Copied is 0 after a cut (nothing to paste).
struct FoodClipboardState {
  FoodRec Food;
  int Copied;
};
// An exercise copied or cut on the exercise catalogue page.
struct ExerciseClipboardState {
  ExerciseRec Exercise;
  int Copied;
};

extern FoodClipboardState FoodClipboard;
extern ExerciseClipboardState ExerciseClipboard;

// The search dialog's answer on OK: the catalogue row as stored. The food result is zeroed each
// time the dialog opens; the exercise result keeps the last answer.
extern FoodRec SearchResultFood;
extern ExerciseRec SearchResultExercise;

// Everything above back to zero: called as the main window starts.
void ResetSharedState();

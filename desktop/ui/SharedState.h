// The program-wide values that the catalogue pages, the search dialog and the daily tracking
// dialogs hand each other: the in-program food and exercise clipboards, the catalogue rows last
// chosen, the search request and its result. They live in memory only, for the whole run, and
// ResetSharedState empties them when the main window starts.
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

// The catalogue rows last read for the group, subgroup and item lists of the dialog shown.
extern MealRec CurrentMeal;
extern ExerciseGroupRec CurrentExerciseGroup;
extern ExerciseSubGroupRec CurrentExerciseSubGroup;
extern ExerciseRec CurrentExercise;
extern ExerciseSuitRec CurrentExerciseSet;

// The search dialog's answer on OK: the catalogue row as stored. The food result is zeroed each
// time the dialog opens; the exercise result keeps the last answer.
extern FoodRec SearchResultFood;
extern ExerciseRec SearchResultExercise;

// The exercise group or subgroup name typed in the name-entry dialog, read by the exercise page
// after OK, and what that dialog asks for: 1 insert a group, 2 rename a group, 3 insert a
// subgroup, 4 rename a subgroup.
inline constexpr int kNameEntryChars = 29;
extern char NameEntryBuffer[kNameEntryChars + 1];
extern int NameEntryMode;


// Everything above back to zero: called as the main window starts.
void ResetSharedState();

// The exercise kind of the catalogue page (desktop/ui/CatalogPage.h): the chosen exercise's time
// unit and its calories per unit of body weight in the current user's units; the exercise is kept
// as stored (calories per kilogram). Its dialogs hand their values back and the page's kind stores
// them, refusing an empty name. An exercise counts as chosen without a subgroup as well.
//
// After an exercise is deleted the page shows the first exercise of its subgroup; after a refused
// delete or insert the lists stay as they were.
#pragma once

#include "desktop/ui/CatalogPage.h"

inline constexpr int IDC_EXERDB_GROUP = 1016;
inline constexpr int IDC_EXERDB_SUBGROUP = 1017;
inline constexpr int IDC_EXERDB_EXERCISE = 1019;
inline constexpr int IDC_EXERDB_TIME_UNIT = 1029;
inline constexpr int IDC_EXERDB_CALORIES = 1030;
inline constexpr int IDC_EXERDB_USER = 1028;
inline constexpr int IDC_EXERDB_INSERT_GROUP = 1125;
inline constexpr int IDC_EXERDB_EDIT_GROUP = 1126;
inline constexpr int IDC_EXERDB_DELETE_GROUP = 1091;
inline constexpr int IDC_EXERDB_INSERT_SUBGROUP = 1127;
inline constexpr int IDC_EXERDB_EDIT_SUBGROUP = 1128;
inline constexpr int IDC_EXERDB_DELETE_SUBGROUP = 1092;
inline constexpr int IDC_EXERDB_INSERT_EXERCISE = 1129;
inline constexpr int IDC_EXERDB_EDIT_EXERCISE = 1130;
inline constexpr int IDC_EXERDB_DELETE_EXERCISE = 1093;
inline constexpr int IDC_EXERDB_COPY = 1123;
inline constexpr int IDC_EXERDB_CUT = 1147;

using ExerciseCatalogPageKind = CatalogPageKind<kExercisePickerShape>;
extern const ExerciseCatalogPageKind kExerciseCatalogPage;

using HEXERCISEDATABASE = CatalogPage<kExerciseCatalogPage>;
extern template class CatalogPage<kExerciseCatalogPage>;

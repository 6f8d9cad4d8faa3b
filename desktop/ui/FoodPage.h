// The food kind of the catalogue page (desktop/ui/CatalogPage.h): the chosen food's amount and
// nine nutrients in the current user's units; the food is kept as shown, in those units. The
// renames and the food insert and edit are stored by their dialogs. A food counts as chosen only
// with a subgroup.
//
// After a food is deleted the page shows the first subgroup of its group; after a refused delete
// it reads the catalogue again all the same. A refused insert of a group or subgroup shows the
// page's own message and reads the catalogue again.
#pragma once

#include "desktop/ui/CatalogPage.h"

inline constexpr int IDC_FOODDB_GROUP = 1016;
inline constexpr int IDC_FOODDB_SUBGROUP = 1017;
inline constexpr int IDC_FOODDB_FOOD = 1019;
inline constexpr int IDC_FOODDB_AMOUNT = 1021;
inline constexpr int IDC_FOODDB_UNIT = 1022;
inline constexpr int IDC_FOODDB_CALORIES = 1028;
inline constexpr int IDC_FOODDB_FAT = 1029;
inline constexpr int IDC_FOODDB_SATURATED_FAT = 1030;
inline constexpr int IDC_FOODDB_PROTEIN = 1031;
inline constexpr int IDC_FOODDB_FIBER = 1032;
inline constexpr int IDC_FOODDB_CHOLESTEROL = 1033;
inline constexpr int IDC_FOODDB_SODIUM = 1034;
inline constexpr int IDC_FOODDB_CARBOHYDRATES = 1035;
inline constexpr int IDC_FOODDB_SUGAR = 1038;
inline constexpr int IDC_FOODDB_USER = 1131;
inline constexpr int IDC_FOODDB_USER_HIDDEN = 1159;
inline constexpr int IDC_FOODDB_INSERT_GROUP = 1091;
inline constexpr int IDC_FOODDB_EDIT_GROUP = 1128;
inline constexpr int IDC_FOODDB_DELETE_GROUP = 1130;
inline constexpr int IDC_FOODDB_INSERT_SUBGROUP = 1123;
inline constexpr int IDC_FOODDB_EDIT_SUBGROUP = 1092;
inline constexpr int IDC_FOODDB_DELETE_SUBGROUP = 1093;
inline constexpr int IDC_FOODDB_INSERT_FOOD = 1127;
inline constexpr int IDC_FOODDB_EDIT_FOOD = 1129;
inline constexpr int IDC_FOODDB_DELETE_FOOD = 1147;
inline constexpr int IDC_FOODDB_COPY = 1125;
inline constexpr int IDC_FOODDB_CUT = 1126;

using FoodCatalogPageKind = CatalogPageKind<kFoodPickerShape>;
extern const FoodCatalogPageKind kFoodCatalogPage;

using HFoodDataBase = CatalogPage<kFoodCatalogPage>;
extern template class CatalogPage<kFoodCatalogPage>;

// The food catalogue FoodDB.wde: food groups, subgroups and foods delivered with the program and
// extended by the user, and the meals the user composes from them (desktop/data/Meals.cpp). The
// catalogue is never created here: a missing file fails the open. The meal tables are created
// when the file lacks them. Group, subgroup and food names are stored and searched in capitals;
// meal names as typed. New ids lie in 8001..15999.
//
// Ownership: CFoodDB owns its engine handle and borrows the error text and the calculator from
// the data manager. A select opens the caller's result set, which the caller then owns.
// Failures follow the data layer's convention (desktop/data/DataManager.h): the operations
// answer false with the sentence for the user in the error text.
#pragma once

#include <cstdint>

#include "desktop/data/Catalog.h"
#include "engine/NoxClasses.h"
#include "engine/NoxEnvironment.h"
#include "platform/win/WinTypes.h"

class CCalculator;

struct FoodGroupRec {
  WORD FoodGroupID;
  char FoodGroupName[datalayer::kCatalogNameSize];
};

struct FoodSubGroupRec {
  WORD FoodGroupID;
  WORD FoodSubGroupID;
  char FoodSubGroupName[datalayer::kCatalogNameSize];
};

// The nine amounts are those of Size units of Units.
struct FoodRec {
  WORD FoodGroupID;
  WORD FoodSubGroupID;
  char FoodName[datalayer::kCatalogNameSize];
  float Size;
  WORD Units;
  float Calories;
  float Fat;
  float SaturatedFat;
  float Protein;
  float Carbohydrates;
  float Fiber;
  float Sugar;
  float Cholesterol;
  float Sodium;
};

struct MealRec {
  WORD MealID;
  char MealName[datalayer::kCatalogNameSize];
};

// One food of a meal with the amounts of its Quantity; also a meal's totals.
struct MealItemRec {
  WORD MealID;
  char FoodName[datalayer::kCatalogNameSize];
  WORD FoodGroupID;
  WORD FoodSubGroupID;
  float Quantity;
  WORD Units;
  float Calories;
  float Fat;
  float SaturatedFat;
  float Protein;
  float Carbohydrates;
  float Fiber;
  float Sugar;
  float Cholesterol;
  float Sodium;
};

// The tables of CFoodDB::GetNextID.
enum FoodTableKind : int { FoodGroupKind = 1, FoodSubGroupKind = 2, MealKind = 3, MealItemKind = 4 };

class CFoodDB {
 public:
  CFoodDB() = default;
  ~CFoodDB();
  CFoodDB(const CFoodDB&) = delete;
  CFoodDB& operator=(const CFoodDB&) = delete;

  // Opens the file at `path` and adds the meal tables it lacks; 0 or the failing step's engine
  // code, with "Required databases not found. Please reinstall the program!" in the error text.
  [[nodiscard]] NOX_ERR OpenDatabase(std::uint32_t creator, const char* path, const char* type, CNoxEnvironment* environment,
                       char* errorText);
  void CloseDatabase();

  // Selects: ids are those of the dialogs, 0 for every row. True when the result set is open,
  // even without rows.
  [[nodiscard]] bool SelectFoodGroup(CNoxRecordset& rs, short groupId);
  // The name as typed (not in capitals); none for every group.
  [[nodiscard]] bool SelectFoodGroupByName(CNoxRecordset& rs, const char* name = nullptr);
  [[nodiscard]] bool SelectFoodSubGroup(CNoxRecordset& rs, short groupId, short subGroupId);
  [[nodiscard]] bool SelectFoodSubGroupByName(CNoxRecordset& rs, short groupId, const char* name = nullptr);
  // Group 0: every food; subgroup 0: every food of the group; the name counts with both ids.
  [[nodiscard]] bool SelectFood(CNoxRecordset& rs, short groupId, short subGroupId, const char* name = nullptr);

  // The foods whose name contains the keyword in any case (a to z), in every group (group 0),
  // one group (subgroup 0) or one subgroup, in stored order; see datalayer::Catalog::SearchItems.
  [[nodiscard]] datalayer::SearchOutcome SearchFood(CNoxRecordset& rs, short groupId, short subGroupId,
                                                const char* keyword);

  // Inserts take a new id into the record, which keeps it even when the insert is refused.
  [[nodiscard]] bool InsertFoodGroup(FoodGroupRec& rec);
  [[nodiscard]] bool UpdateFoodGroupName(const FoodGroupRec& newRec, const FoodGroupRec& oldRec);
  // Deletes the group's subgroups and foods with it; 0 empties all three tables.
  [[nodiscard]] bool DeleteFoodGroup(short groupId);
  [[nodiscard]] bool InsertFoodSubGroup(FoodSubGroupRec& rec);
  [[nodiscard]] bool UpdateFoodSubGroupName(const FoodSubGroupRec& newRec, const FoodSubGroupRec& oldRec);
  [[nodiscard]] bool DeleteFoodSubGroup(short groupId, short subGroupId);
  [[nodiscard]] bool InsertFood(const FoodRec& rec);
  // A new name (other than by case) inserts the new food, then deletes the old one; the same
  // name changes the old food's amounts and unit only.
  [[nodiscard]] bool UpdateFood(const FoodRec& newRec, const FoodRec& oldRec);
  [[nodiscard]] bool DeleteFood(short groupId, short subGroupId, const char* name = nullptr);

  // A new id of the kind's table in 8001..15999, or 0 (none left, or an unknown kind).
  WORD GetNextID(int kind);
  // Restates the food in the user's units (metric non-zero: g or ml, per 100 of them; else oz or
  // fl oz) in memory, and answers its new unit. Without a calculator the food stays as it is.
  WORD ConvertFoodUnits(FoodRec& food, int metric);

  // Read the row under the cursor, which stays; false for an empty result set (with its
  // sentence) or at the first column that cannot be read. Names are cut to the record's field.
  [[nodiscard]] bool RsToVar(CNoxRecordset& rs, FoodGroupRec& rec);
  [[nodiscard]] bool RsToVar(CNoxRecordset& rs, FoodSubGroupRec& rec);
  // By column name; a result set without FoodName fails.
  [[nodiscard]] bool RsToVar(CNoxRecordset& rs, FoodRec& rec);
  [[nodiscard]] bool RsToVar(CNoxRecordset& rs, MealRec& rec);
  [[nodiscard]] bool RsToVar(CNoxRecordset& rs, MealItemRec& rec);

  // Meals (desktop/data/Meals.cpp). Meal names are kept as typed and need not be unique; a meal
  // holds a food once (datalayer::AddMealItem, desktop/data/RecordLists.h).
  [[nodiscard]] bool SelectMeal(CNoxRecordset& rs, short mealId);
  [[nodiscard]] bool SelectMealItem(CNoxRecordset& rs, short mealId, const char* foodName = nullptr);
  [[nodiscard]] bool InsertMeal(MealRec& rec);
  [[nodiscard]] bool UpdateMealName(const MealRec& newRec, const MealRec& oldRec);
  // Deletes the meal's items with it; 0 empties both tables.
  [[nodiscard]] bool DeleteMeal(short mealId);
  // The item as given: the table's key refuses only a second item of the same food, group and
  // subgroup. datalayer::AddMealItem adds under the meal's rule.
  [[nodiscard]] bool InsertMealItem(const MealItemRec& rec);
  // Meal 0: every item; group or subgroup 0: every item of the meal; else the one food.
  [[nodiscard]] bool DeleteMealItem(const MealItemRec& rec);
  // The nine amounts of the meal's items added up; everything else 0.
  [[nodiscard]] bool GetMealTotals(MealItemRec& totals, short mealId);

  CNoxDatabase Database;
  char* ErrorText = nullptr;
  CCalculator* Calculator = nullptr;
};

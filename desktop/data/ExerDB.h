// The exercise catalogue ExerDB.wde: exercise groups, subgroups and exercises delivered with the
// program and extended by the user, and the exercise sets the user composes from them
// (desktop/data/ExerciseSets.cpp). The catalogue is never created here: a missing file fails the
// open. The exercise set tables are created when the file lacks them. Group, subgroup and
// exercise names are stored and searched in capitals; set names as typed. New ids lie in
// 8001..15999.
//
// Ownership: CExerDB owns its engine handle and borrows the error text from the data manager. A
// select opens the caller's result set, which the caller then owns. Failures follow the data
// layer's convention (desktop/data/DataManager.h): the operations answer false with the
// sentence for the user in the error text.
#pragma once

#include <cstdint>

#include "desktop/data/Catalog.h"
#include "engine/NoxClasses.h"
#include "engine/NoxEnvironment.h"
#include "platform/win/WinTypes.h"

struct ExerciseGroupRec {
  WORD ExerciseGroupID;
  char ExerciseGroupName[datalayer::kCatalogNameSize];
};

struct ExerciseSubGroupRec {
  WORD ExerciseGroupID;
  WORD ExerciseSubGroupID;
  char ExerciseSubGroupName[datalayer::kCatalogNameSize];
};

// Calories burnt per kilogram of body weight in TimeUnit minutes.
struct ExerciseRec {
  WORD ExerciseGroupID;
  WORD ExerciseSubGroupID;
  char ExerciseName[datalayer::kCatalogNameSize];
  WORD TimeUnit;
  float Calories;
};

struct ExerciseSuitRec {
  WORD SuitID;
  char SuitName[datalayer::kCatalogNameSize];
};

// One exercise of a set with its minutes and the calories they burn per kilogram; also a set's
// totals.
struct ExerciseSuitItemRec {
  WORD SuitID;
  WORD ExerciseGroupID;
  WORD ExerciseSubGroupID;
  char ExerciseName[datalayer::kCatalogNameSize];
  float TimeSpent;
  float CaloriesBurnt;
};

// The calories per kilogram that `minutes` of the exercise burn (its Calories are per TimeUnit
// minutes). False, with `perKg` untouched, when the exercise has no TimeUnit to scale by.
[[nodiscard]] bool ExerciseSetItemCalories(const ExerciseRec& exercise, double minutes, float& perKg);

// The calories that `minutes` of the exercise burn for a body of `weightKg`, as a day's exercise
// row holds them. Worked in single precision as weight x Calories x minutes / TimeUnit, an order
// that can land one float step away from `weightKg` times ExerciseSetItemCalories: rows already
// stored were written this way, so the order stays. False, with `calories` untouched, when the
// exercise has no TimeUnit to scale by.
[[nodiscard]] bool ExerciseRowCalories(const ExerciseRec& exercise, float minutes, float weightKg, float& calories);

// The tables of CExerDB::GetNextID.
enum ExerTableKind : int {
  ExerciseGroupKind = 1,
  ExerciseSubGroupKind = 2,
  ExerciseSuitKind = 3,
  ExerciseSuitItemKind = 4
};

class CExerDB {
 public:
  CExerDB() = default;
  ~CExerDB();
  CExerDB(const CExerDB&) = delete;
  CExerDB& operator=(const CExerDB&) = delete;

  // Opens the file at `path` and adds the exercise set tables it lacks; 0 or the failing step's
  // engine code, with "Required databases not found. Please reinstall the program!" in the
  // error text.
  [[nodiscard]] NOX_ERR OpenDatabase(std::uint32_t creator, const char* path, const char* type, CNoxEnvironment* environment,
                       char* errorText);
  void CloseDatabase();

  // Selects: ids are those of the dialogs, 0 for every row. True when the result set is open,
  // even without rows.
  [[nodiscard]] bool SelectExerciseGroup(CNoxRecordset& rs, short groupId);
  [[nodiscard]] bool SelectExerciseSubGroup(CNoxRecordset& rs, short groupId, short subGroupId);
  // Group 0: every exercise; subgroup 0: every exercise of the group; the name counts with both
  // ids.
  [[nodiscard]] bool SelectExercise(CNoxRecordset& rs, short groupId, short subGroupId, const char* name = nullptr);
  // The exercises of that name in any group and subgroup: names are one list across the catalogue.
  [[nodiscard]] bool SelectExerciseByName(CNoxRecordset& rs, const char* name);

  // The exercises whose name contains the keyword in any case (a to z), in every group (group 0),
  // one group (subgroup 0) or one subgroup, in stored order; see datalayer::Catalog::SearchItems.
  [[nodiscard]] datalayer::SearchOutcome SearchExercise(CNoxRecordset& rs, short groupId, short subGroupId,
                                                const char* keyword);

  // Inserts take a new id into the record, which keeps it even when the insert is refused.
  [[nodiscard]] bool InsertExerciseGroup(ExerciseGroupRec& rec);
  [[nodiscard]] bool UpdateExerciseGroupName(const ExerciseGroupRec& newRec, const ExerciseGroupRec& oldRec);
  // Deletes the group's subgroups and exercises with it; 0 empties all three tables.
  [[nodiscard]] bool DeleteExerciseGroup(short groupId);
  [[nodiscard]] bool InsertExerciseSubGroup(ExerciseSubGroupRec& rec);
  [[nodiscard]] bool UpdateExerciseSubGroupName(const ExerciseSubGroupRec& newRec, const ExerciseSubGroupRec& oldRec);
  [[nodiscard]] bool DeleteExerciseSubGroup(short groupId, short subGroupId);
  [[nodiscard]] bool InsertExercise(const ExerciseRec& rec);
  // Changes the old exercise in place: its name too when the new one differs other than by case.
  [[nodiscard]] bool UpdateExercise(const ExerciseRec& newRec, const ExerciseRec& oldRec);
  [[nodiscard]] bool DeleteExercise(short groupId, short subGroupId, const char* name = nullptr);

  // A new id of the kind's table in 8001..15999, or 0 (none left, or an unknown kind).
  WORD GetNextID(int kind);

  // Read the row under the cursor, which stays; false for an empty result set (with its
  // sentence) or at the first column that cannot be read. Names are cut to the record's field.
  [[nodiscard]] bool RsToVar(CNoxRecordset& rs, ExerciseGroupRec& rec);
  [[nodiscard]] bool RsToVar(CNoxRecordset& rs, ExerciseSubGroupRec& rec);
  [[nodiscard]] bool RsToVar(CNoxRecordset& rs, ExerciseRec& rec);
  [[nodiscard]] bool RsToVar(CNoxRecordset& rs, ExerciseSuitRec& rec);
  [[nodiscard]] bool RsToVar(CNoxRecordset& rs, ExerciseSuitItemRec& rec);

  // Exercise sets (desktop/data/ExerciseSets.cpp). Set names are kept as typed; a set holds an
  // exercise once.
  [[nodiscard]] bool SelectExerciseSuit(CNoxRecordset& rs, short suitId);
  // The name as typed; none for every set.
  [[nodiscard]] bool SelectExerciseSuitByName(CNoxRecordset& rs, const char* name = nullptr);
  [[nodiscard]] bool SelectExerciseSuitItem(CNoxRecordset& rs, short suitId, const char* exerciseName = nullptr);
  [[nodiscard]] bool InsertExerciseSuit(ExerciseSuitRec& rec);
  [[nodiscard]] bool UpdateExerciseSuitName(const ExerciseSuitRec& newRec, const ExerciseSuitRec& oldRec);
  // Deletes the set's items with it; 0 empties both tables.
  [[nodiscard]] bool DeleteExerciseSuit(short suitId);
  // The item as given: the table's key refuses only a second item of the same exercise, group and
  // subgroup. datalayer::AddExerciseSetItem (desktop/data/RecordLists.h) adds under the set's rule.
  [[nodiscard]] bool InsertExerciseSuitItem(const ExerciseSuitItemRec& rec);
  // Set 0: every item of every set; no name: every item of the set.
  [[nodiscard]] bool DeleteExerciseSuitItem(short suitId, const char* exerciseName = nullptr);
  // The minutes and calories of the set's items added up; everything else 0.
  [[nodiscard]] bool GetExerciseSuitTotals(ExerciseSuitItemRec& totals, short suitId);

  CNoxDatabase Database;
  char* ErrorText = nullptr;
};

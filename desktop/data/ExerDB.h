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
  NOX_ERR OpenDatabase(std::uint32_t creator, const char* path, const char* type, CNoxEnvironment* environment,
                       char* errorText);
  void CloseDatabase();

  // Selects: ids are those of the dialogs, 0 for every row. True when the result set is open,
  // even without rows.
  bool SelectExerciseGroup(CNoxRecordset& rs, short groupId);
  bool SelectExerciseSubGroup(CNoxRecordset& rs, short groupId, short subGroupId);
  // Group 0: every exercise; subgroup 0: every exercise of the group; the name counts with both
  // ids.
  bool SelectExercise(CNoxRecordset& rs, short groupId, short subGroupId, const char* name = nullptr);

  // Inserts take a new id into the record, which keeps it even when the insert is refused.
  bool InsertExerciseGroup(ExerciseGroupRec& rec);
  bool UpdateExerciseGroupName(const ExerciseGroupRec& newRec, const ExerciseGroupRec& oldRec);
  // Deletes the group's subgroups and exercises with it; 0 empties all three tables.
  bool DeleteExerciseGroup(short groupId);
  bool InsertExerciseSubGroup(ExerciseSubGroupRec& rec);
  bool UpdateExerciseSubGroupName(const ExerciseSubGroupRec& newRec, const ExerciseSubGroupRec& oldRec);
  bool DeleteExerciseSubGroup(short groupId, short subGroupId);
  bool InsertExercise(const ExerciseRec& rec);
  // Changes the old exercise in place: its name too when the new one differs other than by case.
  bool UpdateExercise(const ExerciseRec& newRec, const ExerciseRec& oldRec);
  bool DeleteExercise(short groupId, short subGroupId, const char* name = nullptr);

  // A new id of the kind's table in 8001..15999, or 0 (none left, or an unknown kind).
  WORD GetNextID(int kind);

  // Read the row under the cursor, which stays; false for an empty result set (with its
  // sentence) or at the first column that cannot be read. Names are cut to the record's field.
  bool RsToVar(CNoxRecordset& rs, ExerciseGroupRec& rec);
  bool RsToVar(CNoxRecordset& rs, ExerciseSubGroupRec& rec);
  bool RsToVar(CNoxRecordset& rs, ExerciseRec& rec);
  bool RsToVar(CNoxRecordset& rs, ExerciseSuitRec& rec);
  bool RsToVar(CNoxRecordset& rs, ExerciseSuitItemRec& rec);

  // Exercise sets (desktop/data/ExerciseSets.cpp). Set names are kept as typed; a set holds an
  // exercise once.
  bool SelectExerciseSuit(CNoxRecordset& rs, short suitId);
  // The name as typed; none for every set.
  bool SelectExerciseSuitByName(CNoxRecordset& rs, const char* name = nullptr);
  bool SelectExerciseSuitItem(CNoxRecordset& rs, short suitId, const char* exerciseName = nullptr);
  bool InsertExerciseSuit(ExerciseSuitRec& rec);
  bool UpdateExerciseSuitName(const ExerciseSuitRec& newRec, const ExerciseSuitRec& oldRec);
  // Deletes the set's items with it; 0 empties both tables.
  bool DeleteExerciseSuit(short suitId);
  bool InsertExerciseSuitItem(const ExerciseSuitItemRec& rec);
  // Set 0: every item of every set; no name: every item of the set.
  bool DeleteExerciseSuitItem(short suitId, const char* exerciseName = nullptr);
  // The minutes and calories of the set's items added up; everything else 0.
  bool GetExerciseSuitTotals(ExerciseSuitItemRec& totals, short suitId);

  CNoxDatabase Database;
  char* ErrorText = nullptr;
};

// The record-by-record merge of one table present in two open databases of the same product
// database: the desktop's and its peer, the handheld's copy (HotSync conduit) or the device's
// copy (device sync provider), walking both tables' change logs in step. Both sync programs
// merge through here.
//
// Rules: entries at one position whose rows both changed pair one row only when they carry the
// same key (the table's key fields, by name on both sides); otherwise each side's row is new to
// the other and is copied there, as are the rows beyond the shorter log, after rows set aside on
// both sides with the same key are paired with each other. An entry changed on one side only
// pairs the row at its place on the other side, whose key it may have changed. Tables without a
// key both sides share pair by position alone. A deletion on one side removes the row (with its
// children, through the table's cascade) on the other. A row changed on one side is copied over
// the other; a row changed on both sides goes by the conflict rule (for a handheld peer only when
// both entries carry the handheld's 0x01 flag, else the handheld row wins). Fields are paired by
// name, and a field only one side has is left alone; a null the winning row holds becomes null
// on the other side wherever that field may hold one. Computed and large-value fields never go
// over.
#pragma once

#include <cstdint>
#include <string>

#include "engine/NoxClasses.h"
#include "engine/NoxTableDesc.h"

// Which row wins when both changed: 0 neither, 10 the peer's (handheld or device), 20 the
// desktop's.
inline constexpr int kConflictNeither = 0;
inline constexpr int kConflictHandheldWins = 10;
inline constexpr int kConflictDesktopWins = 20;

inline constexpr std::uint16_t kLogDeleted = NOX_ATTR_DELETED;
inline constexpr std::uint16_t kLogModified = NOX_ATTR_MODIFIED;
inline constexpr std::uint16_t kLogHandheldFlag = 0x01;

// The tables of each product database in the order a merge visits them, parents first.
inline constexpr const char* kFoodMergeTables[] = {"FoodGroup", "FoodSubGroup", "Food", "Meal", "MealItem"};
inline constexpr const char* kExerciseMergeTables[] = {"ExerciseGroup", "ExerciseSubGroup", "Exercise",
                                                       "ExerciseSuit", "ExerciseSuitItem"};
inline constexpr const char* kUserMergeTables[] = {"UserProfile",      "Program",
                                                   "DietSchedule",     "DietScheduleItem",
                                                   "ExerciseSchedule", "ExerciseScheduleItem",
                                                   "DietSchdRS",       "ExerSchdRS"};
inline constexpr const char* kDailyMergeTables[] = {"DailyDiet", "DailyExer", "DailySummary"};

// The child rows a deletion takes with it, by database.
enum class MergeCascade { kNone, kFood, kExercise, kUser };

// The desktop database's peer. A handheld copy's rows changed on both sides go by the conflict
// rule only when both entries carry kLogHandheldFlag, which only a file written on the handheld
// holds; a device copy's always go by the rule. The peer's rows that the walk writes into the
// desktop leave the desktop's change marks as they were (a new row unmarked, a row that took the
// peer's values too), in one statement with the table's writes: the desktop's marks then only ever
// name the desktop's own changes that it still holds, so that a run cut before the peer got its
// files back does not take the peer's next edit of such a row for one made on both sides, nor for
// one older than the desktop's. No pairing by place needs those rows marked: a recorded merge that
// writes the desktop gives it a stamp of its own (see DatabasePair.h), so the next run of either
// sync program pairs by key and replaces its peer whole.
enum class MergePeer { kHandheld, kDevice };

// How the walk pairs the rows of the two sides. kByPlace: both change logs list the same rows at
// the same places since the last sync of this pair (the rules above). kPeerChangesByKey: the
// places no longer tell (the desktop was written by something else since): the desktop's rows
// stand as they are, and each row the peer changed pairs the desktop row with its key, or is new
// there; a row the peer deleted goes on the desktop when its key can still be read. The desktop's
// own changes are left for the caller, which replaces the peer whole afterwards. A table without a
// key both sides share pairs by place either way. With the peer's merged copy (see DatabasePair.h),
// kPeerChangesByKey passes over each change of the peer that copy shows was already brought in.
// kPeerMarksMayBeMerged: by key, where the peer's marks may stand for changes a cut run already
// brought in and nothing tells which (see DatabasePair.h): a row the peer changed gives way to the
// desktop's row of its key that the desktop marks changed, and to the desktop's deletion of that
// key, so that the desktop's later edit or deletion of a row a cut run brought in is not undone.
// The rest goes as kPeerChangesByKey: a row the desktop left as it was takes the peer's change, a
// row the peer deleted goes, a row the desktop lacks comes in.
enum class MergePairing { kByPlace, kPeerChangesByKey, kPeerMarksMayBeMerged };

struct TableMergeResult {
  bool handheldChanged = false;  // the peer's side, handheld or device copy
  bool desktopChanged = false;
};

// Merges table `tableName` of the two open databases (`handheld` is the peer: in handheld byte
// order for the conduit, in desktop byte order for the provider). A table missing on one side is
// copied there with its rows. `bulk`: whole-table copies append rows in
// bulk (catalogue and daily databases) instead of one by one (user database). 0, or the engine
// code of the first failure with its sentence in *error (the table, the step, the side, the row
// and the engine's text): the walk then stops and nothing more of this table changes. A row
// that a changed entry names and that cannot be read is such a failure, never a row of nulls.
[[nodiscard]] NOX_ERR MergeTable(CNoxDatabase& handheld, CNoxDatabase& desktop, const char* tableName,
                                 MergeCascade cascade, bool bulk, int conflictRule, TableMergeResult* result,
                                 std::string* error, MergePeer peer = MergePeer::kHandheld,
                                 MergePairing pairing = MergePairing::kByPlace, CNoxDatabase* merged = nullptr);

// Overwrites the fields of row `rowId` of `target` with the fields of the same name in `source`
// (a descriptor whose value blocks hold the winning row), nulls included where the target field
// may hold one; the target's other fields stay.
[[nodiscard]] NOX_ERR MergeUpdateRecord(CNoxDatabase& target, const char* tableName, std::uint16_t rowId,
                                        const NOX_TBLDESC* source);

// Deletes the child rows of row `rowId` of `tableName` before that row goes (nothing for a table
// without children, or a row without its key values); a row that cannot be read is an error.
[[nodiscard]] NOX_ERR CascadeDelete(CNoxDatabase& database, MergeCascade cascade, const char* tableName,
                                    std::uint16_t rowId);

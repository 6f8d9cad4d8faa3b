// What the data manager keeps for the program: a new plan's daily database, started in the
// manager's daily database object, and the state kept under the product registry key (the current
// user and plan, the last weight and backup, the mark of a first run).
#pragma once

#include <functional>
#include <string>

#include "desktop/data/UserDB.h"

class CDataManager;

// Switches the daily database of `data` to the new plan's file, empties it (rows and change
// logs, so that a file left behind under the same id carries nothing into the plan) and inserts
// one summary row for every day of the plan, with the start weight and the resting calories of
// `data`'s current user. False when the file cannot be opened: the plan is then deleted again,
// `previous` becomes the current plan and its daily database is reopened. Every step that fails
// on the way (a row that cannot be emptied or inserted, a failed delete or reopen) leaves its
// sentence in ErrorText and calls `refused`; the remaining days are still inserted.
[[nodiscard]] bool StartPlanDailyDatabase(CDataManager& data, const ProgramRec& plan, const ProgramRec& previous,
                            const std::function<void()>& refused);

// --- The product key's state ---------------------------------------------------------------------

// The current user and plan, the last weight, the last backup and the mark of a first run are
// values of the product registry key. Each call below opens the key and closes it again; a value
// that is not there reads as its "missing" meaning and is no failure. A failure leaves a sentence
// for the user in theDataManager's ErrorText; a read that fails leaves what it answers at the
// missing meaning.
enum class [[nodiscard]] KeyResult {
  kDone,
  kNoKey,   // the key cannot be opened: the program is not installed here
  kFailed,  // the key opened, but a value could not be read or written
};

// Ids above this are recorded as 0 by the users and plans page and the weight entry, so that the
// next start falls back to the first user or plan.
inline constexpr DWORD kLargestRecordedId = 1000;

struct RecordedIds {
  DWORD userId = 0;
  DWORD programId = 0;
};
// The recorded ids; 0 for a missing value.
[[nodiscard]] KeyResult ReadCurrentUserAndPlan(RecordedIds* ids);
// kAsTheyAre: the main window's set-up; kLargeAsZero: every other writer. The user's id is
// written first, and the plan's is written even when the user's fails.
enum class IdRecording { kAsTheyAre, kLargeAsZero };
[[nodiscard]] KeyResult RecordCurrentUserAndPlan(DWORD userId, DWORD programId, IdRecording how);
// "LastWeight": the weight in kilograms with two decimals, in a zero-filled 48-byte buffer.
[[nodiscard]] KeyResult RecordLastWeight(float kg);

// The last complete backup: its date (0: none yet) and the folder it went to (empty: none).
struct LastBackup {
  DWORD date = 0;
  std::string folder;
};
[[nodiscard]] KeyResult ReadLastBackup(LastBackup* backup);
// The date is written first, and the folder even when the date fails.
[[nodiscard]] KeyResult RecordBackup(DWORD date, const std::string& folder);

// "FirstRun" becomes 4 zero bytes under the type the value had (REG_DWORD when it was not there as
// a value of at most 4 bytes): the program has run.
[[nodiscard]] KeyResult RecordFirstRunDone();

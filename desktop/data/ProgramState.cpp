/*
 * Prepares the daily database of a new plan through the data manager, and keeps a few values of
 * the program under one registry key. The registry calls share OnProductKey, which opens the key,
 * hands it to a lambda that reads or writes the values, closes it and turns the lambda's bool into
 * a KeyResult. Inside the lambdas a failed value falls through `||` to Unread or Unwritten. Those
 * report in theDataManager, while the database functions work on the manager passed to them.
 */
#include "desktop/data/ProgramState.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "desktop/data/DataManager.h"
#include "desktop/data/ProductKey.h"
#include "desktop/data/ProgramFiles.h"
#include "engine/NoxStatements.h"
#include "engine/NoxValue.h"

// --- A new plan's daily database ----------------------------------------------------------------

namespace {

// Every row of the new file's tables goes, and each table's change log starts clean after its
// delete (in this order, which decides where the file's records land).
void EmptyDailyDatabase(CDataManager& data, const std::function<void()>& refused) {
  CDailyDB& daily = data.DailyDatabase;
  const std::function<bool()> deletes[] = {
      [&] { return daily.DeleteDailyDiet(0, 0, 0, nullptr); },
      [&] { return daily.DeleteDailyExer(0, 0, nullptr); },
      [&] { return daily.DeleteDailySummary(0, 0); },
  };
  // Pairs by index with the deletes above, so both lists must keep the same length and order;
  // otherwise a log would be cleared before its own table's rows are deleted.
  const char* const tables[] = {"DailyDiet", "DailyExer", "DailySummary"};
  for (std::size_t i = 0; i < std::size(tables); ++i) {
    // A refused delete does not end the loop: this table's log is still cleared and the remaining
    // tables still get their turn.
    if (!deletes[i]()) refused();
    if (NoxClearTableChangeLog(daily.Database.GetHandle(), tables[i]) != NOX_OK) {
      datalayer::ReportFailure(data.ErrorText, "Clear change log failure! The details is: ",
                               daily.Database.GetErrorText(), "Clear change log failure! Please try again!");
      refused();
    }
  }
}

}  // namespace

bool StartPlanDailyDatabase(CDataManager& data, const ProgramRec& plan, const ProgramRec& previous,
                            const std::function<void()>& refused) {
  if (!data.ChangeDailyDatabase(DailyDatabaseName(plan.ProgramID).c_str())) {
    // The plan's row is already in the user database at this point, so it is taken out again
    // before the previous plan is restored. The result is false even when these steps succeed.
    if (!data.UserDatabase.DeleteProgram(plan.ProgramID)) refused();
    data.CurrentPlan = previous;
    if (!data.ChangeDailyDatabase(DailyDatabaseName(previous.ProgramID).c_str())) refused();
    return false;
  }
  EmptyDailyDatabase(data, refused);

  const UserProfileRec& user = data.CurrentUser;
  const CCalculator& calc = data.Calculator;
  DailySummaryRec row;
  row.SumyProgramID = plan.ProgramID;
  row.SumyActivityLevel = kEstimatedDay;
  row.SumyCurrentWeight = plan.CurrentWeight;
  // Worked out once from the plan's weight, not per day: the rows differ only in SumyDate.
  row.SumyBMR = calc.ApplyActivityFactor(calc.CalcBMR(user.Gender, user.Height, plan.CurrentWeight, user.Age), 0);
  if (row.SumyDailyJournal != nullptr) std::strcpy(row.SumyDailyJournal, " ");
  // yyyymmdd numbers sort as their dates do, so a plain comparison ends the loop. From 20240228 to
  // 20240301 it inserts three rows, 20240229 included; an end before the start inserts none and
  // still gives true.
  for (DWORD date = plan.StartDate; date <= plan.EndDate;) {
    row.SumyDate = date;
    if (!data.DailyDatabase.InsertDailySummary(row)) refused();
    // A failed AddDays leaves the date unchanged, so without the break the same day would be
    // inserted forever.
    if (!AddDays(date, 1)) break;
  }
  return true;
}

// --- The product key's state ---------------------------------------------------------------------

namespace {

constexpr std::size_t kLastWeightSize = 48;
constexpr char kCurrentUserValue[] = "CurrentUserID";
constexpr char kCurrentProgramValue[] = "CurrentProgramID";
constexpr char kLastWeightValue[] = "LastWeight";
constexpr char kBackupDateValue[] = "ModifyDate";
constexpr char kBackupFolderValue[] = "SaveDirect";
constexpr char kFirstRunValue[] = "FirstRun";

constexpr char kNoKeySentence[] = "The program's registry key is missing! Please install the program again.";
constexpr char kUnreadSentence[] = "The program's settings could not be read from the registry!";
constexpr char kUnwrittenSentence[] = "The program's settings could not be saved in the registry!";

// The result is false in every case, so that `query || Unread(name)` reports only after a failed
// query and still counts as failed.
bool Unread(const char* value) {
  datalayer::ReportFailure(theDataManager.ErrorText, "Read registry value failure! The value is: ", value,
                           kUnreadSentence);
  return false;
}

bool Unwritten(const char* value) {
  datalayer::ReportFailure(theDataManager.ErrorText, "Write registry value failure! The value is: ", value,
                           kUnwrittenSentence);
  return false;
}

// Runs `work` (true when every value it read or wrote went well) on the product key, opened for
// this call alone.
template <typename Work>
KeyResult OnProductKey(const Work& work) {
  HKEY key = OpenProductKey();
  if (key == nullptr) {
    datalayer::ReportFailure(theDataManager.ErrorText, "Open registry key failure! The key is: ", kProductRegistryKey,
                             kNoKeySentence);
    return KeyResult::kNoKey;
  }
  // Held in a variable so that the key is closed before the result is returned.
  const bool done = work(key);
  RegCloseKey(key);
  return done ? KeyResult::kDone : KeyResult::kFailed;
}

}  // namespace

KeyResult ReadCurrentUserAndPlan(RecordedIds* ids) {
  *ids = RecordedIds{};
  return OnProductKey([ids](HKEY key) {
    // Two separate results instead of one `&&` chain, so that the plan's id is read even when the
    // user's fails.
    const bool user = QueryDwordChecked(key, kCurrentUserValue, 0, &ids->userId) || Unread(kCurrentUserValue);
    const bool program =
        QueryDwordChecked(key, kCurrentProgramValue, 0, &ids->programId) || Unread(kCurrentProgramValue);
    return user && program;
  });
}

KeyResult RecordCurrentUserAndPlan(DWORD userId, DWORD programId, IdRecording how) {
  const auto recorded = [how](DWORD id) {
    // Under kLargeAsZero 1000 is kept and 1001 becomes 0; under kAsTheyAre 1001 stays.
    return how == IdRecording::kLargeAsZero && id > kLargestRecordedId ? 0 : id;
  };
  return OnProductKey([&](HKEY key) {
    const bool user = SetDwordValue(key, kCurrentUserValue, recorded(userId)) || Unwritten(kCurrentUserValue);
    const bool program =
        SetDwordValue(key, kCurrentProgramValue, recorded(programId)) || Unwritten(kCurrentProgramValue);
    return user && program;
  });
}

KeyResult RecordLastWeight(float kg) {
  char text[kLastWeightSize] = {};
  char number[NOX_NUMBER_TEXT_SIZE];
  NoxDoubleToStr(number, kg, 2);
  // At most 47 bytes are copied, so a zero always ends the text: 72.5 gives "72.50" and 43 zero
  // bytes, and all 48 are written.
  std::memcpy(text, number, std::min(std::strlen(number), kLastWeightSize - 1));
  return OnProductKey([&text](HKEY key) {
    return RegSetValueEx(key, kLastWeightValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), kLastWeightSize) ==
               ERROR_SUCCESS ||
           Unwritten(kLastWeightValue);
  });
}

KeyResult ReadLastBackup(LastBackup* backup) {
  *backup = LastBackup{};
  return OnProductKey([backup](HKEY key) {
    const bool date = QueryDwordChecked(key, kBackupDateValue, 0, &backup->date) || Unread(kBackupDateValue);
    const bool folder = QueryTextChecked(key, kBackupFolderValue, &backup->folder) || Unread(kBackupFolderValue);
    return date && folder;
  });
}

KeyResult RecordBackup(DWORD date, const std::string& folder) {
  return OnProductKey([&](HKEY key) {
    const bool dated = SetDwordValue(key, kBackupDateValue, date) || Unwritten(kBackupDateValue);
    const bool placed = SetTextValue(key, kBackupFolderValue, folder) || Unwritten(kBackupFolderValue);
    return dated && placed;
  });
}

KeyResult RecordFirstRunDone() {
  return OnProductKey([](HKEY key) {
    DWORD type = REG_DWORD;
    BYTE current[4] = {};
    DWORD size = sizeof current;
    // Only the type matters here, not the bytes read. A value longer than 4 bytes fails the query
    // though its type may have been filled in, hence the reset to REG_DWORD.
    if (RegQueryValueEx(key, kFirstRunValue, nullptr, &type, current, &size) != ERROR_SUCCESS) type = REG_DWORD;
    const BYTE zero[4] = {0, 0, 0, 0};
    return RegSetValueEx(key, kFirstRunValue, 0, type, zero, sizeof zero) == ERROR_SUCCESS ||
           Unwritten(kFirstRunValue);
  });
}

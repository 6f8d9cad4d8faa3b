// Users and plans: selecting, inserting, changing and deleting them, the next free key of every
// table of the user database, and the plan change that keeps the plan's days in line.
#include <cstdio>
#include <string>
#include <vector>

#include "desktop/data/Calculator.h"
#include "desktop/data/DailyDB.h"
#include "desktop/data/ProgramFiles.h"
#include "desktop/data/Statements.h"
#include "desktop/data/UserDB.h"
#include "engine/Nox.h"
#include "engine/NoxClasses.h"
#include "engine/NoxCursor.h"
#include "engine/NoxEnvironment.h"
#include "engine/NoxValue.h"
#include "platform/win/WinFile.h"

namespace {

// Highest key that GetNextID hands out. Its filter spells the same limit as a literal, below
// 10000, so the two have to change together. Every key up to it also fits the WORD that the insert
// methods cast it to.
constexpr DWORD kLastUserKey = 9999;

// Failure texts come in pairs: a prefix that leads into the engine's details and a plain sentence
// that asks for another try. The ones named here are shared by several calls; texts used in one
// place stay at their call.
constexpr char kUserSelectPrefix[] = "Error:Select record in 'UserProfile' failure! The details is: ";
constexpr char kUserSelectSentence[] = "Look for user profile error! Please try again!";
constexpr char kPlanSelectPrefix[] = "Error:Select record in 'Program' failure! The details is: ";
constexpr char kPlanSentence[] = "Look for Plan Information failure! Please try again!";
constexpr char kUpdatePlanSentence[] = "Update Plan failure! please try again!";
constexpr char kDeletePlanSentence[] = "Delete Plan failure! please try again!";
constexpr char kInsertUserPrefix[] = "Error:Insert record in 'UserProfile' failure! The details is: ";
constexpr char kInsertUserSentence[] = "Insert User Profile failure! please try again!";
constexpr char kInsertPlanPrefix[] = "Error:Insert record in 'Program' failure! The details is: ";
constexpr char kInsertPlanSentence[] = "Insert Plan failure! please try again!";

// Where GetNextID finds the keys of one table, and how wide they are.
struct KeyTable {
  const char* table;
  const char* key;
  bool wide;  // the key is read as 32 bits
};
// Indexed by kind minus one, so the rows have to stay in the order of the kind constants, from
// kUserProfileKind for the first to kExerSchdRSKind for the last. A row out of place would number
// one table by the keys of another.
constexpr KeyTable kKeyTables[] = {
    {"UserProfile", "UserID", false},     {"Program", "ProgramID", false},   {"DietSchedule", "ScheduleID", false},
    {"DietScheduleItem", "ID", true},     {"DietSchdRS", "ID", true},         {"ExerciseSchedule", "ScheduleID", false},
    {"ExerciseScheduleItem", "ID", true}, {"ExerSchdRS", "ID", true},
};

// The ProgramID (column 0) of every row of an open result set on Program, the 0s left out.
bool ReadPlanIDs(CNoxRecordset& rs, std::vector<WORD>* plans) {
  // The zeros are dropped because the numbers may go on to DeleteProgram, where 0 stands for all
  // plans rather than for one. A column that cannot be read stops the walk with false, and the
  // numbers gathered up to then stay in the vector, so callers have to test the result before
  // using it.
  return datalayer::ForEachRow(rs, [&] {
    int error = 0;
    const WORD plan = static_cast<WORD>(rs.GetLong(0, &error));
    if (error) return false;
    if (plan != 0) plans->push_back(plan);
    return true;
  });
}

}  // namespace

// Opens the database file at `path` just for this call and lists its plans. The list is emptied at
// the start and again on failure, so a caller gets the full list or none, never a part of it.
// `systemError` may be null; otherwise it is 0 unless the call fails.
NOX_ERR ReadPlanIdsOfFile(const char* path, const char* type, CNoxEnvironment* environment,
                          std::vector<WORD>* planIds, std::uint32_t* systemError) {
  planIds->clear();
  if (systemError) *systemError = 0;
  CNoxDatabase database;
  datalayer::OpenStep step;
  bool created = false;
  NOX_ERR err = datalayer::OpenDatabaseFile(database, kDataCreator, path, type, environment, nullptr, &step, &created);
  if (err == NOX_OK) {
    // Declared inside the block so that the recordset is gone before the database it reads from.
    CNoxRecordset rs(database);
    err = rs.Open("Program");
    // ReadPlanIDs only says yes or no, so a failed row is turned into an engine error code here.
    if (err == NOX_OK && !ReadPlanIDs(rs, planIds)) err = NOX_ERR_RECORD_ACCESS;
  }
  if (err != NOX_OK) {
    planIds->clear();
    // Has to be read while the local database object still exists, hence before the return.
    if (systemError) *systemError = database.GetSystemError();
  }
  return err;
}

// Leaves the condition in the shared statement buffer and returns whether it was formatted. 0
// means no filter: the caller's statement is then meant for the whole table, while 7 for UserID
// gives "WHERE UserID = 7". Callers that delete must pass 0 only when they want every row gone.
// The buffer holds one text at a time, so the condition has to be used before anything else is
// formatted.
bool CUserDB::FormatNumberCondition(const char* column, WORD number) {
  return number == 0 ? datalayer::FormatStatement("%s", "")
                     : datalayer::FormatStatement("WHERE %s = %u", column, unsigned{number});
}

// --- Numbers ------------------------------------------------------------------------------------

DWORD CUserDB::GetNextID(int kind) {
  if (kind < kUserProfileKind || kind > kExerSchdRSKind) return 0;
  const KeyTable& table = kKeyTables[kind - 1];
  char order[48];
  // The ascending order is what puts the highest key in the last row, where the cursor is sent
  // below.
  std::snprintf(order, sizeof order, "%s asc", table.key);
  CNoxRecordset rs(Database);
  // The order of the two operands matters: FormatStatement fills StatementBuffer first, and Open
  // then reads the condition from it. Rows with key 0 or with keys of 10000 and more are left out,
  // so they cannot push the next key out of range.
  if (!datalayer::FormatStatement("WHERE %s>%u and %s<%u", table.key, 0u, table.key, 10000u) ||
      rs.Open(table.table, StatementBuffer, order) != NOX_OK) {
    char text[96];
    std::snprintf(text, sizeof text, "Get max id in [%s] failure!", table.table);
    datalayer::ReportFailure(ErrorText, text, nullptr, "");
    return 0;
  }
  if (rs.GetRecordCount() == 0) return 1;
  NOX_VALUE value{};
  if (NoxMoveCursorTo(rs.GetResultSet(), -1) != NOX_OK || rs.GetValueByName(table.key, &value) != NOX_OK) return 0;
  // The value is a union, so it has to be read through the member that matches the width of the
  // key column.
  const DWORD last = table.wide ? value.v.u32 : value.v.u16;
  NoxFreeValueText(&value);
  // With 9999 in use this makes 10000, which the check below turns into 0.
  const DWORD next = last + 1;
  return next >= 1 && next <= kLastUserKey ? next : 0;
}

// --- Selecting ----------------------------------------------------------------------------------

bool CUserDB::SelectWhere(CNoxRecordset& rs, const char* table, bool formatted, const char* prefix,
                          const char* sentence) {
  return datalayer::SelectRows(Database, ErrorText, rs, table, formatted, nullptr, prefix, sentence);
}

// A null name selects without a name condition. The name goes through PrepareName before it is put
// between quotes, since a quote inside it would otherwise end the text early.
bool CUserDB::SelectByName(CNoxRecordset& rs, const char* table, const char* column, const char* name,
                           const char* prefix, const char* sentence) {
  bool formatted = datalayer::FormatStatement("%s", "");
  if (name) {
    const char* escaped = datalayer::PrepareName(0, name, false);
    if (!escaped) {
      // No select runs on this path, so the recordset is closed to keep the caller from reading
      // the rows of an earlier one.
      rs.Close();
      return datalayer::ReportQuoteFailure(ErrorText);
    }
    formatted = datalayer::FormatStatement("WHERE %s = '%s'", column, escaped);
  }
  return SelectWhere(rs, table, formatted, prefix, sentence);
}

bool CUserDB::SelectUserProfile(CNoxRecordset& rs, WORD userID) {
  return SelectWhere(rs, "UserProfile", FormatNumberCondition("UserID", userID), kUserSelectPrefix,
                     kUserSelectSentence);
}

bool CUserDB::SelectUserProfileByName(CNoxRecordset& rs, const char* name) {
  return SelectByName(rs, "UserProfile", "UserName", name, kUserSelectPrefix, kUserSelectSentence);
}

// `programID` narrows the choice only together with a user. User 5 with plan 0 gives "WHERE UserID
// = 5", user 5 with plan 12 adds "and ProgramID = 12", and with user 0 the plan number is not
// looked at.
bool CUserDB::SelectProgramsOfUser(CNoxRecordset& rs, WORD userID, WORD programID) {
  const bool formatted = userID != 0 && programID != 0
                             ? datalayer::FormatStatement("WHERE %s = %u and %s = %u", "UserID", unsigned{userID},
                                                          "ProgramID", unsigned{programID})
                             : FormatNumberCondition("UserID", userID);
  return SelectWhere(rs, "Program", formatted, "Error:select record in 'Program' failure! The details is: ",
                     kPlanSentence);
}

bool CUserDB::SelectProgram(CNoxRecordset& rs, WORD programID) {
  return SelectWhere(rs, "Program", FormatNumberCondition("ProgramID", programID), kPlanSelectPrefix, kPlanSentence);
}

bool CUserDB::SelectProgramByName(CNoxRecordset& rs, const char* name) {
  return SelectByName(rs, "Program", "ProgramName", name, kPlanSelectPrefix, kPlanSentence);
}

// --- Users --------------------------------------------------------------------------------------

bool CUserDB::InsertUserProfile(UserProfileRec* rec) {
  if (!rec) return false;
  const DWORD id = GetNextID(kUserProfileKind);
  if (id == 0) return datalayer::ReportNoFreeKey(ErrorText, kInsertUserPrefix, kInsertUserSentence);
  rec->UserID = static_cast<WORD>(id);
  const char* name = datalayer::PrepareName(0, rec->UserName, false);
  if (!name) return datalayer::ReportQuoteFailure(ErrorText);
  // The braces in unsigned{...} refuse a narrowing conversion when compiling, which keeps the
  // arguments in step with the %u places. The NumberText temporaries last until the end of this
  // whole expression, so their text is still there while the statement is formatted.
  const bool formatted = datalayer::FormatStatement(
      "INSERT INTO %s(%s,%s,%s,%s,%s,%s) VALUES(%u,'%s',%u,%s,%s,%u)", "UserProfile", "UserID", "UserName", "Gender",
      "Height", "Age", "Units", unsigned{rec->UserID}, name, unsigned{rec->Gender},
      datalayer::NumberText(rec->Height).text, datalayer::NumberText(rec->Age, 1).text, unsigned{rec->Units});
  return datalayer::RunStatement(Database, ErrorText, datalayer::StatementKind::kInsert, formatted,
                                 kInsertUserPrefix, kInsertUserSentence);
}

// Rewrites all columns except the key, so the record has to be filled completely, not just in the
// changed fields. The key is written into the condition directly; 0 does not stand for all users
// here, unlike in the select and delete methods.
bool CUserDB::UpdateUserProfile(const UserProfileRec* rec) {
  if (!rec) return false;
  const char* name = datalayer::PrepareName(0, rec->UserName, false);
  if (!name) return datalayer::ReportQuoteFailure(ErrorText);
  const bool formatted = datalayer::FormatStatement(
      "UPDATE %s SET %s='%s',%s=%u,%s=%s,%s=%s,%s=%u WHERE %s=%u", "UserProfile", "UserName", name, "Gender",
      unsigned{rec->Gender}, "Height", datalayer::NumberText(rec->Height).text, "Age",
      datalayer::NumberText(rec->Age, 1).text, "Units", unsigned{rec->Units}, "UserID", unsigned{rec->UserID});
  return datalayer::RunStatement(Database, ErrorText, datalayer::StatementKind::kUpdate, formatted,
                                 "Error:Update record in 'UserProfile' failure! The details is: ",
                                 "Modify user profile failure! please try again!");
}

// Deletes the user's row first, then each plan through DeleteProgram, so that activations and
// daily files go with it. User 0 is meant for all users and all plans. The method undoes nothing
// when it stops: a false from a later plan leaves the earlier deletions done.
bool CUserDB::DeleteUserProfile(WORD userID) {
  if (!datalayer::DeleteRows(Database, ErrorText, "UserProfile", FormatNumberCondition("UserID", userID),
                             "Error:Delete record in 'UserProfile' failure! The details is: ",
                             "Delete User Profile failure! please try again!")) {
    return false;
  }
  // The plans are collected first: each deletion runs statements of its own on the same table.
  std::vector<WORD> plans;
  {
    // The block ends the recordset's life before the first plan is deleted.
    CNoxRecordset rs;
    if (!SelectWhere(rs, "Program", FormatNumberCondition("UserID", userID), kPlanSelectPrefix, kPlanSentence)) {
      return false;
    }
    if (!ReadPlanIDs(rs, &plans)) {
      datalayer::ReportFailure(ErrorText, kPlanSelectPrefix, Database.GetErrorText(), kPlanSentence);
      return false;
    }
  }
  for (const WORD plan : plans) {
    if (!DeleteProgram(plan)) return false;
  }
  return true;
}

// --- Plans --------------------------------------------------------------------------------------

bool CUserDB::InsertProgram(ProgramRec* rec) {
  if (!rec) return false;
  const DWORD id = GetNextID(kProgramKind);
  if (id == 0) return datalayer::ReportNoFreeKey(ErrorText, kInsertPlanPrefix, kInsertPlanSentence);
  rec->ProgramID = static_cast<WORD>(id);
  const char* name = datalayer::PrepareName(0, rec->ProgramName, false);
  if (!name) return datalayer::ReportQuoteFailure(ErrorText);
  const bool formatted = datalayer::FormatStatement(
      "INSERT INTO %s(%s,%s,%s,%s,%s,%s,%s,%s,%s,%s) VALUES(%u,%u,'%s',%s,%s,%ld,%ld,%u,%u,%u)", "Program",
      "ProgramID", "UserID", "ProgramName", "CurrentWeight", "TargetWeight", "StartDate", "EndDate", "AutoTracking",
      "DefaultActiveLevel", "DefaultCaloriesLevel", unsigned{rec->ProgramID}, unsigned{rec->UserID}, name,
      datalayer::NumberText(rec->CurrentWeight, datalayer::kWeightDecimals).text, datalayer::NumberText(rec->TargetWeight, datalayer::kWeightDecimals).text,
      long{rec->StartDate}, long{rec->EndDate}, unsigned{rec->AutoTracking}, unsigned{rec->DefaultActiveLevel},
      unsigned{rec->DefaultCaloriesLevel});
  return datalayer::RunStatement(Database, ErrorText, datalayer::StatementKind::kInsert, formatted,
                                 kInsertPlanPrefix, kInsertPlanSentence);
}

// Changes this one column and nothing else. Days already estimated keep their figures, although
// EstimateDay works with this level.
bool CUserDB::SetDefaultActiveLevel(WORD programID, WORD activityLevel) {
  const bool formatted = datalayer::FormatStatement("Update %s Set %s = %u Where %s = %u", "Program",
                                                    "DefaultActiveLevel", unsigned{activityLevel}, "ProgramID",
                                                    unsigned{programID});
  return datalayer::RunStatement(Database, ErrorText, datalayer::StatementKind::kUpdate, formatted,
                                 "Error:Update record in 'Program' failure! The details is: ", kUpdatePlanSentence);
}

namespace {

// Says that the plan's daily database file at `path` cannot be deleted, for `code`.
bool ReportPlanFile(char* errorText, const std::string& path, DWORD code) {
  const std::string sentence = std::string(kDeletePlanSentence) + " The plan's daily database file \"" + path +
                               "\" cannot be deleted: " + win::ErrorSentence(code);
  datalayer::ReportFailure(errorText, "Error:Delete file of 'Program' failure! The details is: ",
                           (path + ": " + win::ErrorSentence(code)).c_str(), sentence.c_str());
  return false;
}

}  // namespace

// A file that another program holds, or that is read-only, refuses its delete; an open of it for
// writing that nobody else may share is refused for the same reasons, and changes nothing.
bool CUserDB::PlanFilesDeletable(const std::vector<WORD>& plans) {
  // Without a data folder there is no path to build, so there is nothing to check.
  if (!DataFolder) return true;
  for (const WORD plan : plans) {
    const std::string path = DatabaseFilePath(DataFolder, DailyDatabaseName(plan));
    // Share mode 0 makes the open fail while anyone else has the file open, and OPEN_EXISTING
    // keeps the check from creating a file that was not there.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      const DWORD code = GetLastError();
      // A plan without a daily file is no obstacle to its delete.
      if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) continue;
      return ReportPlanFile(ErrorText, path, code);
    }
    // Nothing was written through it.
    (void)CloseHandle(file);
  }
  return true;
}

// A daily database file left behind would be taken for its own by the next plan given this id, so
// a file that cannot be deleted stops the plan's delete, the plan's row kept with its file.
bool CUserDB::DeletePlanFile(WORD programID) {
  if (!DataFolder) return true;
  const std::string path = DatabaseFilePath(DataFolder, DailyDatabaseName(programID));
  if (NoxDeleteDatabaseFile(path.c_str())) return true;
  const DWORD code = GetLastError();
  if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return true;
  return ReportPlanFile(ErrorText, path, code);
}

// Goes in a fixed order: check all files, delete the activations, delete the files, and only then
// the plans' rows. With the rows last, a plan whose file could not be removed still has its number
// taken, so GetNextID does not give it to a new plan. 0 deletes all plans, and their numbers are
// then read from the table first because the files are named by them.
bool CUserDB::DeleteProgram(WORD programID) {
  std::vector<WORD> plans;
  if (programID != 0) {
    plans.push_back(programID);
  } else {
    CNoxRecordset rs;
    if (!SelectProgram(rs, 0)) return false;
    if (!ReadPlanIDs(rs, &plans)) {
      datalayer::ReportFailure(ErrorText, kPlanSelectPrefix, Database.GetErrorText(), kPlanSentence);
      return false;
    }
  }
  // Before any row goes: a refused delete keeps the plans with their activations and files.
  if (!PlanFilesDeletable(plans)) return false;
  static constexpr struct {
    const char* table;
    const char* prefix;
  } kActivations[] = {{"DietSchdRS", "Error:Delete record in 'DietSchdRS' failure! The details is: "},
                      {"ExerSchdRS", "Error:Delete record in 'ExerSchdRS' failure! The details is: "}};
  for (const auto& activation : kActivations) {
    // Uses `programID`, not the list, so one statement per table is enough for 0 as well. The
    // condition is formatted anew for each table, as the buffer may have been used in between.
    if (!datalayer::DeleteRows(Database, ErrorText, activation.table, FormatNumberCondition("ProgramID", programID),
                               activation.prefix, kDeletePlanSentence)) {
      return false;
    }
  }
  for (const WORD plan : plans) {
    if (!DeletePlanFile(plan)) return false;
  }
  return datalayer::DeleteRows(Database, ErrorText, "Program", FormatNumberCondition("ProgramID", programID),
                               "Error:Delete record in 'Program' failure! The details is: ", kDeletePlanSentence);
}

// Fills in a day nobody has tracked yet, from the plan's weights and the user's body data. Callers
// have to keep `date` at or before the plan's end: the day count is cast to an unsigned type, and
// a negative one would become huge.
void CUserDB::EstimateDay(const ProgramRec& plan, const UserProfileRec& user, DWORD date,
                          DailySummaryRec* day) const {
  day->SumyProgramID = plan.ProgramID;
  day->SumyDate = date;
  day->SumyActivityLevel = kEstimatedDay;
  day->SumyCurrentWeight = plan.CurrentWeight;
  day->SumyBMR = Calculator->ApplyActivityFactor(
      Calculator->CalcBMR(user.Gender, user.Height, plan.CurrentWeight, user.Age), plan.DefaultActiveLevel);
  // Nothing eaten yet, so the day starts with its whole burn as a negative balance. Taking that
  // away below adds it to the budget: a burn of 2000 and a daily change of -500 give -500 -
  // (-2000) = 1500.
  day->SumyCalorieBalance = -day->SumyBMR;
  const long days = Calculator->DaysBetween(date, plan.EndDate);
  day->SumyFoodBudget =
      Calculator->CalcDailyCalorieChange(static_cast<DWORD>(days), day->SumyCurrentWeight, plan.TargetWeight) -
      day->SumyCalorieBalance;
}

// Moves the stored days from the old date range to the new one by touching only the difference.
// From March 10-20 to March 12-25, the first walk deletes 10 and 11, the second and third do
// nothing, and the fourth inserts 25 down to 21; days 12 to 20 keep their rows. `changed` is only
// ever set to true, so the caller has to start it at false.
bool CUserDB::AlignPlanDays(const ProgramRec& newRec, const ProgramRec& oldRec, const UserProfileRec& user,
                            bool* changed) {
  // One walk over a run of dates: from `first` by `step` while `more` holds, deleting or inserting
  // each day. A date the calendar cannot move past ends the walk as a failure.
  const auto walk = [&](DWORD first, long step, auto more, bool insert, const char* failureText, bool engineText) {
    // The loop has no step of its own: AddDays moves `date` in place. A start of 0 means no date,
    // and the walk then succeeds without doing anything.
    for (DWORD date = first; date != 0 && more(date);) {
      bool done;
      if (insert) {
        DailySummaryRec day;
        EstimateDay(newRec, user, date, &day);
        done = DailyDatabase->InsertDailySummary(day);
      } else {
        done = DailyDatabase->DeleteDailySummary(newRec.ProgramID, date);
      }
      // Set before the move to the next date is tried, so a day that was written counts even if
      // the walk then fails.
      if (done) *changed = true;
      if (!done || !Calculator->AddDays(date, step)) {
        datalayer::ReportFailure(ErrorText, failureText,
                                 engineText ? DailyDatabase->Database.GetErrorText() : nullptr, kUpdatePlanSentence);
        return false;
      }
    }
    return true;
  };
  const DWORD newStart = newRec.StartDate, newEnd = newRec.EndDate;
  const DWORD oldStart = oldRec.StartDate, oldEnd = oldRec.EndDate;
  // The && chain stops at the first walk that fails. The second bound in each inserting walk
  // matters when the ranges do not overlap: going from March 20-25 to March 10-15, the second walk
  // has to end at 15 and not run on to 19. The two inserting walks cannot meet, as one stays
  // before the old start and the other after the old end.
  return walk(oldStart, 1, [&](DWORD d) { return d < newStart; }, false,
              "Delete record in 'DailySummary' failure in Prg_Modify()! The details is: ", true) &&
         walk(newStart, 1, [&](DWORD d) { return d < oldStart && d <= newEnd; }, true,
              "Insert data into 'DailySummary' failure in Prg_Modify()!", false) &&
         walk(oldEnd, -1, [&](DWORD d) { return d > newEnd; }, false,
              "Delete data into 'DailySummary' failure in Prg_Modify()!", false) &&
         walk(newEnd, -1, [&](DWORD d) { return d > oldEnd && d >= newStart; }, true,
              "Insert data into 'DailySummary' failure in Prg_Modify()!", false);
}

// Recomputes the estimated rows in place after the dates or weights have changed, because the
// budget of each depends on the days left and the weight still to go. It writes no text of its own
// for a failure; Prg_Modify reports it.
bool CUserDB::ReestimateDays(const ProgramRec& newRec, const UserProfileRec& user) {
  CNoxRecordset rs;
  if (!DailyDatabase->SelectDailySummary(rs, newRec.ProgramID, 0)) return false;
  bool estimating = false;
  return datalayer::ForEachRow(rs, [&] {
    DailySummaryRec row;
    if (!DailyDatabase->RsToVar(rs, row, true)) return false;
    // Only estimated days from the first one on; a tracked day keeps what the user recorded.
    estimating = estimating || row.SumyActivityLevel == kEstimatedDay;
    // Returning true skips this row and goes on, whereas false would end the walk as a failure.
    // The end date check also keeps the day count in EstimateDay from going negative.
    if (!estimating || row.SumyDate > newRec.EndDate || row.SumyActivityLevel != kEstimatedDay) return true;
    DailySummaryRec day;
    EstimateDay(newRec, user, row.SumyDate, &day);
    NOX_FLDVALUE values[4] = {};
    // Pairs the field number with its new figure. Only these four fields are sent to the row, and
    // a further pair needs the array size, the loop bound and the count given to UpdateCurrent
    // raised with it.
    const std::pair<std::uint16_t, float> fields[] = {
        {3, day.SumyCurrentWeight}, {5, day.SumyBMR}, {7, day.SumyCalorieBalance}, {8, day.SumyFoodBudget}};
    for (int i = 0; i < 4; ++i) {
      values[i].FldOrder = fields[i].first;
      values[i].value.type = NOX_FLOAT;
      values[i].value.v.f32 = fields[i].second;
    }
    return rs.UpdateCurrent(values, 4) == NOX_OK;
  });
}

// Stores the changed plan, then brings its days into line. `oldRec` has to hold the plan as it was
// before the change, since the days to add or remove come from comparing the two. The plan's row
// is written first, and a failure in the later steps does not take it back.
bool CUserDB::Prg_Modify(const ProgramRec* newRec, const ProgramRec& oldRec) {
  if (!newRec) return false;
  // Tested before anything is written, because AlignPlanDays and ReestimateDays use both pointers
  // without a check.
  if (!DailyDatabase || !Calculator) {
    datalayer::ReportFailure(ErrorText, "Error:Update record in 'Program' failure! The details is: ",
                             "no daily database to keep in line", kUpdatePlanSentence);
    return false;
  }
  // The user is read up front, as the estimates need gender, height and age; if that fails, the
  // plan is still unchanged.
  UserProfileRec user{};
  {
    CNoxRecordset rs;
    if (!SelectUserProfile(rs, newRec->UserID)) {
      datalayer::ReportFailure(ErrorText, "Error: Search current program 's user failure! in Prg_Modify()! The details is: ",
                               Database.GetErrorText(), kPlanSentence);
      return false;
    }
    if (!RsToVar(rs, &user)) {
      datalayer::ReportFailure(ErrorText, "Error: RsToVar() failure in Prg_Modify()! The details is: ",
                               Database.GetErrorText(), kUpdatePlanSentence);
      return false;
    }
  }
  const char* name = datalayer::PrepareName(0, newRec->ProgramName, false);
  if (!name) return datalayer::ReportQuoteFailure(ErrorText);
  const bool formatted = datalayer::FormatStatement(
      "UPDATE %s SET %s=%u,%s='%s',%s=%s,%s=%s,%s=%ld,%s=%ld,%s=%u,%s=%u,%s=%u WHERE %s=%u", "Program", "UserID",
      unsigned{newRec->UserID}, "ProgramName", name, "CurrentWeight", datalayer::NumberText(newRec->CurrentWeight, datalayer::kWeightDecimals).text,
      "TargetWeight", datalayer::NumberText(newRec->TargetWeight, datalayer::kWeightDecimals).text, "StartDate", long{newRec->StartDate},
      "EndDate", long{newRec->EndDate}, "AutoTracking", unsigned{newRec->AutoTracking}, "DefaultActiveLevel",
      unsigned{newRec->DefaultActiveLevel}, "DefaultCaloriesLevel", unsigned{newRec->DefaultCaloriesLevel},
      "ProgramID", unsigned{newRec->ProgramID});
  if (!datalayer::RunStatement(Database, ErrorText, datalayer::StatementKind::kUpdate, formatted,
                               "Error:Update record in 'Program' failure! The details is: ", kUpdatePlanSentence)) {
    return false;
  }
  bool changed = false;
  if (!AlignPlanDays(*newRec, oldRec, user, &changed)) return false;
  // Skips the pass over all rows when neither the days nor the weights moved, for example after a
  // mere rename. It runs after AlignPlanDays so that it works on the final set of days.
  if ((changed || newRec->CurrentWeight != oldRec.CurrentWeight || newRec->TargetWeight != oldRec.TargetWeight) &&
      !ReestimateDays(*newRec, user)) {
    datalayer::ReportFailure(ErrorText, "Error: Estimate the days of the plan failure in Prg_Modify()! The details is: ",
                             DailyDatabase->Database.GetErrorText(), kUpdatePlanSentence);
    return false;
  }
  return true;
}

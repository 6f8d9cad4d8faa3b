// The user database: opening or creating the file, its eight tables and the row readers.
#include "desktop/data/UserDB.h"

#include "desktop/data/ProgramFiles.h"
#include "desktop/data/Statements.h"

namespace {

// Left for the user by a failed open, reopen or table step alike. ReportFailure writes it over the
// technical text, so after a failure the caller's buffer holds this sentence and the engine's
// details are found only in the diagnostic log.
constexpr char kFatalSentence[] =
    "A fatal error occurred in initializing User database! please restart the application!";
// What the user sees when a record reader is given a result set without rows; the reader's own
// technical text goes to the log before it.
constexpr char kOperationSentence[] = "Operation failure! Please try again!";

}  // namespace

CUserDB::~CUserDB() { CloseDatabase(); }

// OpenDatabaseFile opens the file or, if it is missing, creates and opens it. A file that was
// already there is then taken as it is; one made by this call is closed, opened again and given
// its tables. Each failure is reported here or in CreateTables, and its engine code is the answer.
NOX_ERR CUserDB::OpenDatabase(std::uint32_t creator, const char* path, const char* type,
                              CNoxEnvironment* environment, char* errorText) {
  // Only the pointer is kept, and the record readers report through it later, so the buffer must
  // hold kErrorTextSize bytes and outlive the use of this object.
  ErrorText = errorText;
  // Has no value until OpenDatabaseFile names a failed step, so it may be read only when err is
  // not NOX_OK.
  datalayer::OpenStep step;
  bool created = false;
  const NOX_ERR err =
      datalayer::OpenDatabaseFile(Database, creator, path, type, environment, &kUserDatabaseSizes, &step, &created);
  if (err != NOX_OK) {
    // A file that exists but does not open is reported like refused parameters and left alone.
    const char* prefix = step == datalayer::OpenStep::kCreate
                             ? "Fatal Error:Create User Database failure! The details is: "
                             : "Fatal Error:Init User Database failure! The details is: ";
    datalayer::ReportFailure(ErrorText, prefix, Database.GetErrorText(), kFatalSentence);
    return err;
  }
  // Tables are made only in a file created by this call; those of an existing file are neither
  // checked nor added to.
  if (!created) return NOX_OK;

  if (const NOX_ERR err = ReopenDatabase(); err != NOX_OK) {
    datalayer::ReportFailure(ErrorText, "Fatal Error:Create User Database failure! The details is: ",
                             Database.GetErrorText(), kFatalSentence);
    return err;
  }
  // The tables are made in this order, and the first failure ends the run: if 'DietSchedule'
  // fails, 'UserProfile' and 'Program' stay in the file and the five after it are not tried.
  static constexpr datalayer::TableStep<CUserDB> kTables[] = {
      {&CUserDB::CreateUserProfileTable, "Create Table 'UserProfile' failure! The details is: ", kFatalSentence},
      {&CUserDB::CreateProgramTable, "Create Table 'Program' failure! The details is: ", kFatalSentence},
      {&CUserDB::CreateDietScheduleTable, "Create Table 'DietSchedule' failure! The details is: ", kFatalSentence},
      {&CUserDB::CreateDietScheduleItemTable, "Create Table 'DietScheduleItem' failure! The details is: ",
       kFatalSentence},
      {&CUserDB::CreateDietSchdRSTable, "Create Table 'DietSchdRS' failure! The details is: ", kFatalSentence},
      {&CUserDB::CreateExerciseScheduleTable, "Create Table 'ExerciseSchedule' failure! The details is: ",
       kFatalSentence},
      {&CUserDB::CreateExerciseScheduleItemTable, "Create Table 'ExerciseScheduleItem' failure! The details is: ",
       kFatalSentence},
      {&CUserDB::CreateExerSchdRSTable, "Create Table 'ExerSchdRS' failure! The details is: ", kFatalSentence},
  };
  return datalayer::CreateTables(*this, kTables);
}

// Opens without arguments, so it relies on the path and other parameters the handle was given in
// OpenDatabase.
NOX_ERR CUserDB::ReopenDatabase() {
  Database.Close();
  return Database.Open();
}

void CUserDB::CloseDatabase() { Database.Close(); }

// The column order is a contract with the reader of UserProfileRec, which reads by position from
// column 0: a column added, removed or moved here must be matched there. The same holds for the
// other tables and their readers.
NOX_ERR CUserDB::CreateUserProfileTable() {
  datalayer::FormatStatement(
      "CREATE TABLE %s(%s UINT16 not null,%s CHAR(30) NOT NULL,%s BOOLEAN NOT NULL,%s FLOAT NOT NULL,%s FLOAT NOT "
      "NULL,%s UINT16 NOT NULL,PRIMARY KEY(%s))",
      "UserProfile", "UserID", "UserName", "Gender", "Height", "Age", "Units", "UserID");
  // Runs whatever StatementBuffer holds, so no other data-layer call may come between the
  // formatting and this one.
  return datalayer::CreateTableFromBuffer(Database);
}

NOX_ERR CUserDB::CreateProgramTable() {
  // UserID ties a plan to its user by value only. The statement declares no reference, so the
  // engine does not remove a user's plans along with the user.
  datalayer::FormatStatement(
      "CREATE TABLE %s(%s UINT16 not null,%s UINT16 NOT NULL,%s CHAR(30) NOT NULL,%s FLOAT NOT NULL,%s FLOAT NOT "
      "NULL,%s INT NOT NULL,%s INT NOT NULL,%s BOOLEAN NOT NULL,%s UINT16 NOT NULL,%s UINT16 NOT NULL,PRIMARY "
      "KEY(%s))",
      "Program", "ProgramID", "UserID", "ProgramName", "CurrentWeight", "TargetWeight", "StartDate", "EndDate",
      "AutoTracking", "DefaultActiveLevel", "DefaultCaloriesLevel", "ProgramID");
  return datalayer::CreateTableFromBuffer(Database);
}

// The diet and exercise schedule tables share their statement.
NOX_ERR CUserDB::CreateScheduleTable(const char* table) {
  datalayer::FormatStatement(
      "CREATE TABLE %s(%s UINT16 NOT NULL,%s CHAR(30) NOT NULL,%s BOOLEAN NOT NULL,%s UINT16 NOT NULL,PRIMARY "
      "KEY(%s))",
      table, "ScheduleID", "ScheduleName", "WeeklySchedule", "Frequency", "ScheduleID");
  return datalayer::CreateTableFromBuffer(Database);
}

// So do the two activation tables, apart from the schedule column.
NOX_ERR CUserDB::CreateActivationTable(const char* table, const char* scheduleColumn) {
  // The key is the pair of plan and schedule: plan 3 can have rows for schedules 5 and 6, but not
  // two for schedule 5. That a plan has at most one active schedule of a kind is therefore up to
  // the operations that activate one, not to the table.
  datalayer::FormatStatement(
      "Create table %s(%s uint16 not null,%s uint16 not null,%s UInt32 not null,%s UInt32 not null,%s uint16 not "
      "null,%s UInt32 not null,primary key(%s,%s))",
      table, "ProgramID", scheduleColumn, "StartDate", "LastExDate", "LastExDayNo", "ID", "ProgramID", scheduleColumn);
  return datalayer::CreateTableFromBuffer(Database);
}

NOX_ERR CUserDB::CreateDietScheduleTable() { return CreateScheduleTable("DietSchedule"); }

NOX_ERR CUserDB::CreateDietScheduleItemTable() {
  // The meal is part of the key, so one food can stand in two meals of the same day, but only once
  // in each; a larger helping has to go into Quantity.
  datalayer::FormatStatement(
      "CREATE TABLE %s(%s UINT16 NOT NULL,%s CHAR(32) NOT NULL,%s UINT16 NOT NULL,%s UINT16 NOT NULL,%s UINT16 NOT "
      "NULL,%s UINT16 NOT NULL,%s FLOAT NOT NULL,%s UINT16 NOT NULL,%s FLOAT NOT NULL,%s FLOAT NOT NULL,%s FLOAT NOT "
      "NULL,%s FLOAT NOT NULL,%s FLOAT NOT NULL,%s FLOAT NOT NULL,%s FLOAT NOT NULL,%s FLOAT NOT NULL,%s FLOAT NOT "
      "NULL,%s UInt32 NOT NULL,PRIMARY KEY(%s,%s,%s,%s,%s,%s))",
      "DietScheduleItem", "ScheduleID", "FoodName", "FoodGroupID", "FoodSubGroupID", "DayNo", "MealType", "Quantity",
      "Units", "Calories", "Fat", "SaturatedFat", "Protein", "Carbohydrates", "Fiber", "Sugar", "Cholesterol",
      "Sodium", "ID", "ScheduleID", "FoodName", "FoodGroupID", "FoodSubGroupID", "DayNo", "MealType");
  return datalayer::CreateTableFromBuffer(Database);
}

NOX_ERR CUserDB::CreateDietSchdRSTable() { return CreateActivationTable("DietSchdRS", "DietScheduleID"); }

NOX_ERR CUserDB::CreateExerciseScheduleTable() { return CreateScheduleTable("ExerciseSchedule"); }

NOX_ERR CUserDB::CreateExerciseScheduleItemTable() {
  // Unlike the diet items there is no meal in the key, so an exercise of one group and subgroup
  // can stand only once on a day of a schedule.
  datalayer::FormatStatement(
      "CREATE TABLE %s(%s UINT16 NOT NULL,%s CHAR(32) NOT NULL,%s UINT16 NOT NULL,%s UINT16 NOT NULL,%s UINT16 NOT "
      "NULL,%s FLOAT NOT NULL,%s FLOAT NOT NULL,%s UInt32 NOT NULL,PRIMARY KEY(%s,%s,%s,%s,%s))",
      "ExerciseScheduleItem", "ScheduleID", "ExerciseName", "ExerciseGroupID", "ExerciseSubGroupID", "DayNo",
      "TimeSpent", "CaloriesBurnt", "ID", "ScheduleID", "ExerciseName", "ExerciseGroupID", "ExerciseSubGroupID",
      "DayNo");
  return datalayer::CreateTableFromBuffer(Database);
}

NOX_ERR CUserDB::CreateExerSchdRSTable() { return CreateActivationTable("ExerSchdRS", "ExerScheduleID"); }

// Binds the error text and the user's sentence for the readers below, which give only their
// technical text.
bool CUserDB::HasRows(CNoxRecordset& rs, const char* noRowText) {
  return datalayer::HasRows(rs, ErrorText, noRowText, kOperationSentence);
}

bool CUserDB::RsToVar(CNoxRecordset& rs, UserProfileRec* rec) {
  // The null test comes first, so a null record answers false without a report, while an empty set
  // is reported.
  if (!rec || !HasRows(rs, "Rs To Var Error:No User Profile Found!")) return false;
  datalayer::RowReader row(rs);
  // The chain stops at the first column that fails, leaving the fields before it already
  // overwritten: if Height cannot be read, UserID, UserName and Gender are from this row and the
  // rest are unchanged. The plain text getter will do because the name column is NOT NULL, so no
  // null value can come back as the text "NULL".
  return row.U16(rec->UserID) && row.Text(rec->UserName, sizeof rec->UserName) && row.U8(rec->Gender) &&
         row.Float(rec->Height) && row.Float(rec->Age) && row.U16(rec->Units);
}

bool CUserDB::RsToVar(CNoxRecordset& rs, ProgramRec* rec) {
  if (!rec || !HasRows(rs, "RsToVar Error:No Progarm Item Found!")) return false;
  datalayer::RowReader row(rs);
  // ProgramID comes before UserID, as in the table. Both are 16-bit numbers, so swapping them
  // would compile and read without any failure.
  return row.U16(rec->ProgramID) && row.U16(rec->UserID) && row.Text(rec->ProgramName, sizeof rec->ProgramName) &&
         row.Float(rec->CurrentWeight) && row.Float(rec->TargetWeight) && row.U32(rec->StartDate) &&
         row.U32(rec->EndDate) && row.U8(rec->AutoTracking) && row.U16(rec->DefaultActiveLevel) &&
         row.U16(rec->DefaultCaloriesLevel);
}

namespace {

// The diet and exercise schedule records share their columns.
template <typename Schedule>
bool ReadSchedule(CNoxRecordset& rs, Schedule* rec) {
  // The callers have already checked the record and the rows. The order follows
  // CreateScheduleTable, which makes both tables.
  datalayer::RowReader row(rs);
  return row.U16(rec->ScheduleID) && row.Text(rec->ScheduleName, sizeof rec->ScheduleName) &&
         row.U8(rec->WeeklySchedule) && row.U16(rec->Frequency);
}

// So do the two activation records, apart from the schedule field.
template <typename Activation>
bool ReadActivation(CNoxRecordset& rs, Activation* rec, std::uint16_t& scheduleID) {
  // The schedule number comes in as a reference because its field is named differently in the two
  // records; it must be the field of the same `rec`. Reading ends at column 4, since the records
  // have no field for the ID in column 5.
  datalayer::RowReader row(rs);
  return row.U16(rec->ProgramID) && row.U16(scheduleID) && row.U32(rec->StartDate) && row.U32(rec->LastExDate) &&
         row.U16(rec->LastExDayNo);
}

}  // namespace

bool CUserDB::RsToVar(CNoxRecordset& rs, DietScheduleRec* rec) {
  return rec && HasRows(rs, "RsToVar Error:No DietSchd Found!") && ReadSchedule(rs, rec);
}

bool CUserDB::RsToVar(CNoxRecordset& rs, DietScheduleItemRec* rec) {
  if (!rec || !HasRows(rs, "RsToVar Error:No Diet Schedule Item Found!")) return false;
  datalayer::RowReader row(rs);
  // Columns 0 to 16 are read. The ID in column 17 has no field in the record and is left out,
  // which works only while it stays behind the columns that are read.
  return row.U16(rec->ScheduleID) && row.Text(rec->FoodName, sizeof rec->FoodName) && row.U16(rec->FoodGroupID) &&
         row.U16(rec->FoodSubGroupID) && row.U16(rec->DayNo) && row.U16(rec->MealType) && row.Float(rec->Quantity) &&
         row.U16(rec->Units) && row.Float(rec->Calories) && row.Float(rec->Fat) && row.Float(rec->SaturatedFat) &&
         row.Float(rec->Protein) && row.Float(rec->Carbohydrates) && row.Float(rec->Fiber) && row.Float(rec->Sugar) &&
         row.Float(rec->Cholesterol) && row.Float(rec->Sodium);
}

bool CUserDB::RsToVar(CNoxRecordset& rs, ExerciseScheduleRec* rec) {
  return rec && HasRows(rs, "RsToVar Error:No exercise Schedule Found!") && ReadSchedule(rs, rec);
}

bool CUserDB::RsToVar(CNoxRecordset& rs, ExerciseScheduleItemRec* rec) {
  if (!rec || !HasRows(rs, "RsToVar Error:No ExerSchItem Found!")) return false;
  datalayer::RowReader row(rs);
  // Columns 0 to 6; the ID in column 7 is left out here too.
  return row.U16(rec->ScheduleID) && row.Text(rec->ExerciseName, sizeof rec->ExerciseName) &&
         row.U16(rec->ExerciseGroupID) && row.U16(rec->ExerciseSubGroupID) && row.U16(rec->DayNo) &&
         row.Float(rec->TimeSpent) && row.Float(rec->CaloriesBurnt);
}

bool CUserDB::RsToVar(CNoxRecordset& rs, ExerSchdRSRec* rec) {
  // The order of the tests matters: ReadActivation and the reference to ExerScheduleID both need a
  // record that is not null.
  return rec && HasRows(rs, "RsToVar Error:No ExerSchdRs Item Found!") && ReadActivation(rs, rec, rec->ExerScheduleID);
}

bool CUserDB::RsToVar(CNoxRecordset& rs, DietSchdRSRec* rec) {
  return rec && HasRows(rs, "RsToVar Error:No DietSchdRs Found!") && ReadActivation(rs, rec, rec->DietScheduleID);
}

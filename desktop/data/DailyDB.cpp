// The daily database: opening or creating the file, its three tables, the row readers and the
// summary record's journal buffer.
#include "desktop/data/DailyDB.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "desktop/data/DiagnosticLog.h"
#include "desktop/data/ProgramFiles.h"
#include "desktop/data/Statements.h"

namespace {

// Highest ID that GetNextID hands out. The bound 8000 in its select belongs to this number, so the
// two must change together.
constexpr DWORD kLastDailyID = 7999;

constexpr char kInitPrefix[] = "Fatal Error:Init Daily Database failure! The details is: ";
constexpr char kInitSentence[] = "Initialize daily database error, please try again!";
constexpr char kUnreadableSentence[] = "The daily database is damaged: put back a copy of it from a backup.";

}  // namespace

// --- DailySummaryRec ----------------------------------------------------------------------------

DailySummaryRec::DailySummaryRec(std::size_t journalCapacity) {
  // A capacity of 0 takes the default, because the buffer needs at least one byte for the
  // terminator written below.
  const std::size_t capacity = journalCapacity ? journalCapacity : kDefaultJournalCapacity;
  // Without memory the pointer is null and the record still exists with its numbers; RsToVar
  // refuses to read into such a record.
  SumyDailyJournal = new (std::nothrow) char[capacity];
  if (SumyDailyJournal) {
    SumyDailyJournal[0] = '\0';
    JournalCapacity = capacity;
  }
}

DailySummaryRec::~DailySummaryRec() { delete[] SumyDailyJournal; }

DailySummaryRec::DailySummaryRec(const DailySummaryRec& other) {
  CopyNumbers(other);
  CopyJournal(other.SumyDailyJournal);
}

// The copy is built first and its buffer swapped in, so the old buffer is freed by the destructor
// of `copy`. If there was no memory for the copy's journal, this record takes over the numbers and
// ends without a buffer.
DailySummaryRec& DailySummaryRec::operator=(const DailySummaryRec& other) {
  if (this != &other) {
    DailySummaryRec copy(other);
    CopyNumbers(copy);
    std::swap(SumyDailyJournal, copy.SumyDailyJournal);
    std::swap(JournalCapacity, copy.JournalCapacity);
  }
  return *this;
}

// Copies every field except the journal and its capacity, which belong to the buffer each record
// owns. A new number column has to be added here as well as in RsToVar and
// CreateDailySummaryTable, or copies lose it silently.
void DailySummaryRec::CopyNumbers(const DailySummaryRec& other) {
  SumyProgramID = other.SumyProgramID;
  SumyDate = other.SumyDate;
  SumyActivityLevel = other.SumyActivityLevel;
  SumyCurrentWeight = other.SumyCurrentWeight;
  SumyCalories = other.SumyCalories;
  SumyBMR = other.SumyBMR;
  SumyCaloriesBurnt = other.SumyCaloriesBurnt;
  SumyCalorieBalance = other.SumyCalorieBalance;
  SumyFoodBudget = other.SumyFoodBudget;
  SumyWaterIntake = other.SumyWaterIntake;
  SumyBloodPressureHigh = other.SumyBloodPressureHigh;
  SumyBloodPressureLow = other.SumyBloodPressureLow;
  SumyBMWaist = other.SumyBMWaist;
  SumyBMWrist = other.SumyBMWrist;
  SumyBMHip = other.SumyBMHip;
  SumyBMForearm = other.SumyBMForearm;
  SumyBodyFatPercentage = other.SumyBodyFatPercentage;
}

// A copy holds the whole journal, however long; without memory it has no buffer.
void DailySummaryRec::CopyJournal(const char* text) {
  // A null journal is copied as an empty one: length 0, one byte reserved, and the terminator
  // copied from the empty literal.
  const std::size_t length = text ? std::strlen(text) : 0;
  if (!ReserveJournal(length + 1)) return;
  std::memcpy(SumyDailyJournal, text ? text : "", length + 1);
}

// Makes room for `size` bytes, terminator included, and never shrinks the buffer. Growing does not
// keep the old text: the new buffer starts empty, so callers reserve first and copy the text in
// afterwards. The old buffer is deleted once the new one exists, so a failed allocation leaves the
// record as it was.
bool DailySummaryRec::ReserveJournal(std::size_t size) {
  if (SumyDailyJournal && size <= JournalCapacity) return true;
  const std::size_t capacity = std::max(size, kDefaultJournalCapacity);
  char* buffer = new (std::nothrow) char[capacity];
  if (!buffer) return false;
  buffer[0] = '\0';
  delete[] SumyDailyJournal;
  SumyDailyJournal = buffer;
  JournalCapacity = capacity;
  return true;
}

// --- CDailyDB -----------------------------------------------------------------------------------

CDailyDB::~CDailyDB() {
  CloseDatabase();
  // The pointers are cleared without a delete; the objects behind them are not owned here.
  ExerciseDatabase = nullptr;
  FoodDatabase = nullptr;
  UserDatabase = nullptr;
  Calculator = nullptr;
}

NOX_ERR CDailyDB::OpenDatabase(std::uint32_t creator, const char* path, const char* type,
                               CNoxEnvironment* environment, char* errorText) {
  // The pointer is kept, not the text: later reads report through it, so the caller's buffer must
  // outlive the use of this object.
  ErrorText = errorText;
  openPath_.clear();
  datalayer::OpenStep step;
  bool created = false;
  const NOX_ERR err =
      datalayer::OpenDatabaseFile(Database, creator, path, type, environment, &kDailyDatabaseSizes, &step, &created);
  if (err != NOX_OK) {
    // A file that exists but does not open is reported like refused parameters: it is not ours
    // to replace.
    if (step == datalayer::OpenStep::kCreate) {
      datalayer::ReportFailure(ErrorText, "Fatal Error:Create Daily Database failure! The details is: ",
                               Database.GetErrorText(), "Create daily database table error, please try again!");
    } else {
      datalayer::ReportFailure(ErrorText, kInitPrefix, Database.GetErrorText(), kInitSentence);
    }
    return err;
  }
  // Set once the file is open and emptied by CloseDatabase, so a failed open leaves no path
  // behind.
  openPath_ = path ? path : "";
  // An existing file is read through once and its tables are left alone; the steps after this
  // block are for a file that was just created and has no tables yet.
  if (!created) {
    if (EveryRowReads()) return NOX_OK;
    // Taken for open, the file would fail at every read of the pages that show its days, each
    // with a box that names no file.
    const std::string technical = "Daily database " + openPath_ + " has a table or row that cannot be read: ";
    datalayer::ReportFailure(ErrorText, technical.c_str(), Database.GetErrorText(), kUnreadableSentence);
    // Closed after the report, which still takes the engine's text from Database. This also
    // empties openPath_, so the refused file does not pass for the open one.
    CloseDatabase();
    return NOX_ERR_STORAGE;
  }

  if (const NOX_ERR err = ReopenDatabase(); err != NOX_OK) {
    datalayer::ReportFailure(ErrorText, "Fatal Error:Create Daily Database failure! The details is: ",
                             Database.GetErrorText(), "Create daily database table error, please try again!");
    return err;
  }
  static constexpr datalayer::TableStep<CDailyDB> kTables[] = {
      {&CDailyDB::CreateDailyDietTable, "Create Table 'DailyDiet' failure! The details is: ",
       "Create daily diet failure, please try again!"},
      {&CDailyDB::CreateDailyExerTable, "Create Table 'DailyExer' failure! The details is: ",
       "Create daily exercise table failure, please try again!"},
      {&CDailyDB::CreateDailySummaryTable, "Create Table 'DailySummary' failure! The details is: ",
       "Create daily Summary table failure, please try again!"},
  };
  return datalayer::CreateTables(*this, kTables);
}

// Reads the three tables from first to last row with the same RsToVar readers the rest of the
// program uses, so a column they cannot read shows up at opening. The && chain stops at the first
// table that fails, and the time taken grows with the number of rows.
bool CDailyDB::EveryRowReads() {
  const auto everyRow = [&](const char* table, const auto& read) {
    CNoxRecordset rs(Database);
    return rs.Open(table) == NOX_OK && datalayer::ForEachRow(rs, [&] { return read(rs); });
  };
  return everyRow("DailyDiet",
                  [&](CNoxRecordset& rs) {
                    DailyDietRec row{};
                    return RsToVar(rs, row);
                  }) &&
         everyRow("DailyExer",
                  [&](CNoxRecordset& rs) {
                    DailyExerRec row{};
                    return RsToVar(rs, row);
                  }) &&
         everyRow("DailySummary", [&](CNoxRecordset& rs) {
           DailySummaryRec row;
           // The journal is read as well (skipJournal false), otherwise damage in that column
           // would go unnoticed here.
           return RsToVar(rs, row, false);
         });
}

// Closes Database directly instead of calling CloseDatabase, which would also forget openPath_
// although the same file is opened again.
NOX_ERR CDailyDB::ReopenDatabase() {
  Database.Close();
  return Database.Open();
}

void CDailyDB::CloseDatabase() {
  Database.Close();
  openPath_.clear();
}

// The key allows one row per program, day, meal type and food name, so a second helping of a food
// in the same meal cannot be a second row. ID is not part of the key. RsToVar reads the columns in
// this order, and the last four arguments repeat names for the key.
NOX_ERR CDailyDB::CreateDailyDietTable() {
  datalayer::FormatStatement(
      "Create table %s (%s uint16 not null,%s uint32  not null,%s uint16 not null,%s char(30) not null,%s uint16 not "
      "null,%s uint16 not null,%s float,%s uint16 not null,%s float,%s float,%s float,%s float,%s float,%s float,%s "
      "float,%s float,%s float,%s uint32 not null,primary Key (%s,%s,%s,%s))",
      "DailyDiet", "DietProgramID", "DietDate", "DietMealType", "DietFoodName", "DietFoodGroupID",
      "DietFoodSubGroupID", "DietQuantity", "Units", "DietCalories", "DietFat", "DietSaturatedFat", "DietProtein",
      "DietCarbohydrates", "DietFiber", "DietSugar", "DietCholesterol", "DietSodium", "ID", "DietProgramID",
      "DietDate", "DietMealType", "DietFoodName");
  // Runs the text left in StatementBuffer, which other statements share, so nothing may be
  // formatted between the two calls.
  return datalayer::CreateTableFromBuffer(Database);
}

// One row per program, exercise and day. The name stands before the date here, unlike in
// DailyDiet, and the reader for this table follows that order.
NOX_ERR CDailyDB::CreateDailyExerTable() {
  datalayer::FormatStatement(
      "Create table %s(%s uint16 not null,%s char(30) not null,%s uint32 not null,%s uint16 not null,%s uint16 not "
      "null,%s float not null,%s float not null,%s uint32 not null,primary key(%s,%s,%s))",
      "DailyExer", "ExerProgramID", "ExerExerciseName", "ExerDate", "ExerExerciseGroupID", "ExerExerciseSubGroupID",
      "ExerTimeSpent", "ExerCaloriesBurnt", "ID", "ExerProgramID", "ExerExerciseName", "ExerDate");
  return datalayer::CreateTableFromBuffer(Database);
}

// One row per program and day. The journal is a varchar without a stated length, which is why the
// record's buffer has to be able to grow while reading.
NOX_ERR CDailyDB::CreateDailySummaryTable() {
  datalayer::FormatStatement(
      "Create table %s(%s uint16 not null,%s uint32 not null,%s uint16 not null,%s float,%s float,%s float,%s "
      "float,%s float,%s float,%s float,%s float,%s float,%s float,%s float,%s float,%s float,%s float,%s "
      "varchar,primary key(%s,%s))",
      "DailySummary", "SumyProgramID", "SumyDate", "SumyActivityLevel", "SumyCurrentWeight", "SumyCalories",
      "SumyBMR", "SumyCaloriesBurnt", "SumyCalorieBalance", "SumyFoodBudget", "SumyWaterIntake",
      "SumyBloodPressureHigh", "SumyBloodPressureLow", "SumyBMWaist", "SumyBMWrist", "SumyBMHip", "SumyBMForearm",
      "SumyBodyFatPercentage", "SumyDailyJournal", "SumyProgramID", "SumyDate");
  return datalayer::CreateTableFromBuffer(Database);
}

// Types 0 to 3 pick from the table and everything from 4 up is a snack. The caller's buffer needs
// at least 10 bytes, for "Breakfast" and its terminator.
bool CDailyDB::GetMealTypeName(WORD mealType, char* name) {
  if (!name) return false;
  static constexpr const char* kNames[] = {"All", "Breakfast", "Lunch", "Dinner"};
  std::strcpy(name, mealType < 4 ? kNames[mealType] : "Snack");
  return true;
}

// Answers one above the largest ID of the table, or 0 when there is none to give: an unknown
// table, a failed read or a used-up range. Callers must treat 0 as a failure. With 41 as the
// largest ID the answer is 42, with 7999 it is 0. Gaps left by deleted rows below the largest are
// not filled.
DWORD CDailyDB::GetNextID(int table) {
  if (table != kDietTable && table != kExerTable) return 0;
  CNoxRecordset rs(Database);
  if (!datalayer::FormatStatement("WHERE %s>%u and %s<%u", "ID", 0u, "ID", 8000u)) return 0;
  // The ascending order matters: ReadLastKey takes the last row's ID as the largest.
  if (rs.Open(table == kDietTable ? "DailyDiet" : "DailyExer", StatementBuffer, "ID asc") != NOX_OK) return 0;
  bool empty = false;
  std::uint32_t last = 0;
  if (!datalayer::ReadLastKey(rs, "ID", &empty, &last)) return 0;
  if (empty) return 1;
  if (last < 1 || last >= kLastDailyID) return 0;
  return last + 1;
}

bool CDailyDB::HasRows(CNoxRecordset& rs, const char* technical, const char* sentence) {
  return datalayer::HasRows(rs, ErrorText, technical, sentence);
}

// The reads name no columns, so their order must be that of CreateDailyDietTable and the result
// set must hold all columns. The && chain ends at the first column that fails, which leaves `rec`
// partly filled; use it only after true.
bool CDailyDB::RsToVar(CNoxRecordset& rs, DailyDietRec& rec) {
  if (!HasRows(rs, "DailyDB RsToVar Error: No Daily Diet Item Found", "No daily diet item found!")) return false;
  datalayer::RowReader row(rs);
  return row.U16(rec.DietProgramID) && row.U32(rec.DietDate) && row.U16(rec.DietMealType) &&
         row.Text(rec.DietFoodName, sizeof rec.DietFoodName) && row.U16(rec.DietFoodGroupID) &&
         row.U16(rec.DietFoodSubGroupID) && row.Float(rec.DietQuantity) && row.U16(rec.Units) &&
         row.Float(rec.DietCalories) && row.Float(rec.DietFat) && row.Float(rec.DietSaturatedFat) &&
         row.Float(rec.DietProtein) && row.Float(rec.DietCarbohydrates) && row.Float(rec.DietFiber) &&
         row.Float(rec.DietSugar) && row.Float(rec.DietCholesterol) && row.Float(rec.DietSodium) &&
         row.U32(rec.ID);
}

bool CDailyDB::RsToVar(CNoxRecordset& rs, DailyExerRec& rec) {
  if (!HasRows(rs, "DailyDB RsToVar Error: No daily Exer Item Found", "No daily exercise item found!")) return false;
  datalayer::RowReader row(rs);
  return row.U16(rec.ExerProgramID) && row.Text(rec.ExerExerciseName, sizeof rec.ExerExerciseName) &&
         row.U32(rec.ExerDate) && row.U16(rec.ExerExerciseGroupID) && row.U16(rec.ExerExerciseSubGroupID) &&
         row.Float(rec.ExerTimeSpent) && row.Float(rec.ExerCaloriesBurnt) && row.U32(rec.ID);
}

// Reads the numbers first, then the journal unless `skipJournal` is set, which spares callers such
// as the charts the text. `rec` may be reused from row to row, as its buffer grows when needed.
bool CDailyDB::RsToVar(CNoxRecordset& rs, DailySummaryRec& rec, bool skipJournal) {
  if (!HasRows(rs, "DailyDB RsToVar Error: No DailySummary Item Found", "No daily summary item found!")) {
    return false;
  }
  datalayer::RowReader row(rs);
  const bool numbers =
      row.U16(rec.SumyProgramID) && row.U32(rec.SumyDate) && row.U16(rec.SumyActivityLevel) &&
      row.Float(rec.SumyCurrentWeight) && row.Float(rec.SumyCalories) && row.Float(rec.SumyBMR) &&
      row.Float(rec.SumyCaloriesBurnt) && row.Float(rec.SumyCalorieBalance) && row.Float(rec.SumyFoodBudget) &&
      row.Float(rec.SumyWaterIntake) && row.Float(rec.SumyBloodPressureHigh) && row.Float(rec.SumyBloodPressureLow) &&
      row.Float(rec.SumyBMWaist) && row.Float(rec.SumyBMWrist) && row.Float(rec.SumyBMHip) &&
      row.Float(rec.SumyBMForearm) && row.Float(rec.SumyBodyFatPercentage);
  if (!numbers) return false;

  // Tested even when the journal is skipped, since skipping still writes a terminator into the
  // buffer. The numbers are already in `rec` at this point.
  if (!rec.SumyDailyJournal) {
    datalayer::ReportFailure(ErrorText, "Current pDailyJournal is NULL point!", nullptr,
                             "Read Daily Journal error, please try again!");
    return false;
  }
  if (skipJournal) {
    // Emptied so that a reused record does not show the journal of the row read before.
    rec.SumyDailyJournal[0] = '\0';
    return true;
  }
  // A day synchronised without a journal has none, rather than the text "NULL".
  const char* journal = row.NullableTextRef();
  // Null means the column could not be read and fails the row; a day without a journal must not
  // end here.
  if (!journal) return false;
  // A journal longer than the buffer is read whole into a larger one.
  if (!rec.ReserveJournal(std::strlen(journal) + 1)) {
    datalayer::SetErrorText(ErrorText, "No enough memory to allocate!");
    CDiagnosticLog::Printf(CDiagnosticLog::Instance(), "DailyDB RsToVar Error: %s", "No enough memory to allocate!");
    // Overwrites the technical text set above, so the caller finds the sentence meant for the
    // user.
    datalayer::SetErrorText(ErrorText, "Not enough memory!");
    return false;
  }
  std::memcpy(rec.SumyDailyJournal, journal, std::strlen(journal) + 1);
  return true;
}

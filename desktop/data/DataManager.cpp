// The data manager and the rules every data-layer operation shares.
#include "desktop/data/DataManager.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "desktop/data/DatabasePair.h"
#include "desktop/data/DatabasePlacement.h"
#include "desktop/data/DiagnosticLog.h"
#include "desktop/data/ProgramFiles.h"
#include "engine/Nox.h"
#include "engine/NoxClasses.h"
#include "engine/NoxCursor.h"
#include "engine/NoxEnvironment.h"
#include "engine/NoxStatements.h"
#include "engine/NoxValue.h"
#include "engine/storage/ZpoContext.h"
#include "platform/win/WinFile.h"
#include "platform/win/WinProcess.h"

char StatementBuffer[kStatementBufferSize];

namespace {

// Two names a statement quotes, and the padded form of one of them.
char g_nameBuffers[2][kNameBufferSize];
char g_paddedNameBuffer[kNameBufferSize];

bool FitsWhole(int length, std::size_t size) { return length >= 0 && static_cast<std::size_t>(length) < size; }

int CountQuotes(const char* text) {
  int quotes = 0;
  for (; *text; ++text) quotes += *text == '\'';
  return quotes;
}

// Copies `name` (shorter than the buffer) upper-cased or as typed, then escapes it in place
// within `capacity` bytes. The quote limit holds for every name.
const char* EscapeName(char* buffer, const char* name, bool capitals, std::size_t capacity) {
  if (CountQuotes(name) > kMaxNameQuotes) return nullptr;
  if (capitals) {
    NoxStrToUpper(buffer, name);
  } else {
    std::memcpy(buffer, name, std::strlen(name) + 1);
  }
  return NoxEscapeSqlText(buffer, capacity) ? buffer : nullptr;
}

// Whether another open holds the file without sharing. The probe holds it the same way for a
// moment, and only when nobody else does.
bool FileIsHeld(const char* path) {
  HANDLE file = CreateFileA(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    CloseHandle(file);
    return false;
  }
  return GetLastError() == ERROR_SHARING_VIOLATION;
}

constexpr char kHeldSentence[] =
    "Trimvantage is already running on these databases, or another program is using them. Close it, then start "
    "Trimvantage again.";
// After a SyncRunLock that was not taken: whether another program holds it, which its open of the
// lock's file, refused for sharing, has just said.
bool LockHeldElsewhere() { return GetLastError() == ERROR_SHARING_VIOLATION; }

constexpr char kPlacementBusyText[] =
    "An import or a synchronization of Trimvantage is running on these databases. Start Trimvantage again when it "
    "has ended.";

}  // namespace

namespace datalayer {

// A missing file (or folder) says that a failed open may be followed by a create. Anything else
// - held by another program, unreadable - means the file is there and must be kept. The probe
// shares the file, so it never disturbs another opener's hold.
bool FileIsMissing(const char* path) {
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    CloseHandle(file);
    return false;
  }
  const DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

bool FormatStatement(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int length = std::vsnprintf(StatementBuffer, sizeof StatementBuffer, format, args);
  va_end(args);
  if (FitsWhole(length, sizeof StatementBuffer)) return true;
  StatementBuffer[0] = '\0';
  return false;
}

void SetErrorText(char* errorText, const char* text) {
  if (errorText && text) std::snprintf(errorText, kErrorTextSize, "%s", text);
}

void LogText(const char* text) { CDiagnosticLog::Printf(CDiagnosticLog::Instance(), "%s", text ? text : ""); }

void ReportFailure(char* errorText, const char* prefix, const char* details, const char* sentence) {
  char technical[kErrorTextSize];
  std::snprintf(technical, sizeof technical, "%s%s", prefix ? prefix : "", details ? details : "");
  SetErrorText(errorText, technical);
  LogText(technical);
  SetErrorText(errorText, sentence);
}

bool ReportNoFreeKey(char* errorText, const char* prefix, const char* sentence) {
  ReportFailure(errorText, prefix, "no free key", sentence);
  return false;
}

const char* PrepareName(int slot, const char* name, bool capitals) {
  if (!name || slot < 0 || slot > 1) return nullptr;
  // Longer names could never fit once escaped; refusing them first keeps the copy in bounds.
  if (std::strlen(name) >= kNameCapacity) return nullptr;
  return EscapeName(g_nameBuffers[slot], name, capitals, kNameCapacity);
}

const char* PreparePaddedName(const char* name) {
  if (!name) return nullptr;
  char padded[kPaddedNameWidth + 1];
  const std::size_t length = strnlen(name, kPaddedNameWidth);
  std::memcpy(padded, name, length);
  std::memset(padded + length, ' ', kPaddedNameWidth - length);
  padded[kPaddedNameWidth] = '\0';
  return EscapeName(g_paddedNameBuffer, padded, true, kPaddedNameCapacity);
}

bool PrepareJournal(const char* journal, std::vector<char>* out) {
  if (!journal || !out) return false;
  const std::size_t length = std::strlen(journal);
  try {
    out->assign(2 * length + 1, '\0');
  } catch (const std::bad_alloc&) {
    return false;
  }
  std::memcpy(out->data(), journal, length);
  return NoxEscapeSqlText(out->data(), out->size());
}

namespace {

bool ReportStatement(CNoxDatabase& database, char* errorText, bool formatted, const char* prefix,
                     const char* sentence) {
  ReportFailure(errorText, prefix, formatted ? database.GetErrorText() : kStatementTooLongText, sentence);
  return false;
}

}  // namespace

bool RunStatement(CNoxDatabase& database, char* errorText, StatementKind kind, bool formatted, const char* prefix,
                  const char* sentence) {
  if (formatted) {
    CNoxTable table(database.GetHandle());
    const NOX_ERR err =
        kind == StatementKind::kInsert ? table.ExecuteInsert(StatementBuffer) : table.ExecuteUpdate(StatementBuffer);
    if (err == NOX_OK) return true;
  }
  return ReportStatement(database, errorText, formatted, prefix, sentence);
}

std::string FormatLongStatement(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text;
  if (length > 0) {
    text.resize(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    text.resize(static_cast<std::size_t>(length));
  }
  va_end(again);
  return text;
}

bool RunLongStatement(CNoxDatabase& database, char* errorText, StatementKind kind, const std::string& statement,
                      const char* prefix, const char* sentence) {
  const bool formatted = !statement.empty();
  if (formatted) {
    CNoxTable table(database.GetHandle());
    const NOX_ERR err = kind == StatementKind::kInsert ? table.ExecuteInsert(statement.c_str())
                                                       : table.ExecuteUpdate(statement.c_str());
    if (err == NOX_OK) return true;
  }
  return ReportStatement(database, errorText, formatted, prefix, sentence);
}

bool DeleteRows(CNoxDatabase& database, char* errorText, const char* table, bool formatted, const char* prefix,
                const char* sentence) {
  if (formatted && CNoxTable(database.GetHandle()).DeleteWhere(table, StatementBuffer) == NOX_OK) return true;
  return ReportStatement(database, errorText, formatted, prefix, sentence);
}

bool RunAsOneStatement(CNoxDatabase& database, char* errorText, const std::function<bool()>& steps,
                       const char* prefix, const char* sentence) {
  bool stepsDone = false;
  const NOX_ERR err = NoxStatement(database.GetHandle(), [&] {
    stepsDone = steps();
    return stepsDone ? NOX_OK : NOX_ERR_RECORD_ACCESS;
  });
  if (err == NOX_OK) return true;
  if (stepsDone) ReportFailure(errorText, prefix, database.GetErrorText(), sentence);
  return false;
}

std::string DatabasePath(const CNoxDatabase& database) {
  return database.GetHandle() ? database.GetHandle()->path : "";
}

bool SelectRows(CNoxDatabase& database, char* errorText, CNoxRecordset& rs, const char* table, bool formatted,
                const char* order, const char* prefix, const char* sentence) {
  rs.Close();
  rs.SetHandle(database.GetHandle());
  if (formatted && rs.Open(table, StatementBuffer, order) == NOX_OK) return true;
  return ReportStatement(database, errorText, formatted, prefix, sentence);
}

bool ReportQuoteFailure(char* errorText) {
  ReportFailure(errorText, kQuoteFailureText, nullptr, kTooManyQuotesSentence);
  return false;
}

bool ReadLastKey(CNoxRecordset& rs, const char* column, bool* empty, std::uint32_t* last) {
  *empty = rs.GetRecordCount() == 0;
  if (*empty) return true;
  if (NoxMoveCursorTo(rs.GetResultSet(), -1) != NOX_OK) return false;
  int error = 0;
  *last = rs.GetULongByName(column, &error);
  return !error;
}

bool HasRows(CNoxRecordset& rs, char* errorText, const char* technical, const char* sentence) {
  if (rs.GetRecordCount() > 0) return true;
  ReportFailure(errorText, technical, nullptr, sentence);
  return false;
}

NOX_ERR OpenDatabaseFile(CNoxDatabase& database, std::uint32_t creator, const char* path, const char* type,
                         CNoxEnvironment* environment, const ZPO_DBSIZES* createSizes, OpenStep* failedStep,
                         bool* created) {
  *created = false;
  *failedStep = OpenStep::kParams;
  if (const NOX_ERR err = database.SetParams(creator, path, type, environment); err != NOX_OK) return err;
  *failedStep = OpenStep::kOpen;
  const NOX_ERR openErr = database.Open();
  if (openErr == NOX_OK) return NOX_OK;
  if (!createSizes || !FileIsMissing(path)) return openErr;
  *failedStep = OpenStep::kCreate;
  if (const NOX_ERR err = database.Create(createSizes); err != NOX_OK) return err;
  *created = true;
  return NOX_OK;
}

NOX_ERR CreateTableFromBuffer(CNoxDatabase& database) {
  if (!database.IsOpen()) return NOX_ERR_NOT_OPEN;
  return NoxExecCreateTableSQL(database.GetHandle(), StatementBuffer);
}

NOX_ERR OpenCatalog(CNoxDatabase& database, std::uint32_t creator, const char* path, const char* type,
                    CNoxEnvironment* environment, char* errorText, const char* paramsText, const char* openText,
                    bool withEngineText, const CatalogTable* tables, std::size_t tableCount) {
  static constexpr char kSentence[] = "Required databases not found. Please reinstall the program!";
  OpenStep step;
  bool created = false;
  if (const NOX_ERR err = OpenDatabaseFile(database, creator, path, type, environment, nullptr, &step, &created)) {
    ReportFailure(errorText, step == OpenStep::kParams ? paramsText : openText,
                  withEngineText ? database.GetErrorText() : nullptr, kSentence);
    return err;
  }
  for (std::size_t i = 0; i < tableCount; ++i) {
    {
      CNoxRecordset probe(database);
      if (probe.Open(tables[i].name) == NOX_OK) continue;
    }
    tables[i].format();
    if (const NOX_ERR err = CreateTableFromBuffer(database)) {
      ReportFailure(errorText, tables[i].failurePrefix, database.GetErrorText(), kSentence);
      return err;
    }
  }
  return NOX_OK;
}

template <typename T, typename Getter>
bool RowReader::Number(T& out, Getter getter) {
  if (failed_) return false;
  int error = 0;
  const auto value = (rs_.*getter)(column_, &error);
  if (error) {
    failed_ = true;
    return false;
  }
  out = static_cast<T>(value);
  ++column_;
  return true;
}

bool RowReader::U16(std::uint16_t& out) { return Number(out, &CNoxRecordset::GetLong); }
bool RowReader::U8(std::uint8_t& out) { return Number(out, &CNoxRecordset::GetLong); }
bool RowReader::U32(std::uint32_t& out) { return Number(out, &CNoxRecordset::GetULong); }
bool RowReader::Float(float& out) { return Number(out, &CNoxRecordset::GetDouble); }

const char* RowReader::TextRef() {
  if (failed_) return nullptr;
  const char* text = rs_.GetText(column_);
  if (!text) {
    failed_ = true;
    return nullptr;
  }
  ++column_;
  return text;
}

const char* RowReader::NullableTextRef() {
  if (failed_) return nullptr;
  NOX_VALUE value{};
  const bool isNull = rs_.GetValue(column_, &value) == NOX_OK && value.isNull;
  NoxFreeValueText(&value);
  if (!isNull) return TextRef();
  ++column_;
  return "";
}

bool RowReader::Text(char* out, std::size_t size) {
  const char* text = TextRef();
  if (!text) return false;
  std::snprintf(out, size, "%s", text);
  return true;
}

}  // namespace datalayer

CDataManager::CDataManager() : Environment(kAppFolderName, kDataCreator, true) {
  DWORD length = GetModuleFileNameA(nullptr, DataFolder, sizeof DataFolder);
  if (length == 0 || length >= sizeof DataFolder) DataFolder[0] = '\0';
  if (char* backslash = std::strrchr(DataFolder, '\\')) *backslash = '\0';
}

CDataManager::CDataManager(const char* dataFolder) : Environment(kAppFolderName, kDataCreator, true) {
  // A folder that does not fit leaves none, so every open fails on its path instead of using
  // some other folder.
  if (!SetDataFolder(dataFolder)) DataFolder[0] = '\0';
}

CDataManager::~CDataManager() {
  UserDatabase.CloseDatabase();
  DailyDatabase.CloseDatabase();
  DailyDatabase.ExerciseDatabase = nullptr;
  DailyDatabase.FoodDatabase = nullptr;
  DailyDatabase.UserDatabase = nullptr;
  DailyDatabase.Calculator = nullptr;
  ExerciseDatabase.CloseDatabase();
  // The members go in reverse order: the food database's handle closes with it, and the
  // environment goes last, after every handle bound to it.
}

bool CDataManager::SetDataFolder(const char* folder) {
  if (!folder || std::strlen(folder) >= sizeof DataFolder) return false;
  std::snprintf(DataFolder, sizeof DataFolder, "%s", folder);
  return true;
}

bool CDataManager::BuildPath(char* path, std::size_t size, const char* name) const {
  return FitsWhole(std::snprintf(path, size, "%s\\%s%s", DataFolder, name, kDatabaseExtension), size);
}

NOX_ERR CDataManager::OpenDailyDatabase(const char* name) {
  char path[kDataFolderSize + 64];
  // A path the handle cannot hold is refused by its parameters, with the daily database's texts.
  if (!BuildPath(path, sizeof path, name)) path[0] = '\0';
  return DailyDatabase.OpenDatabase(kDataCreator, path, kDataType, &Environment, ErrorText);
}

NOX_ERR CDataManager::OpenDatabases() {
  char path[kDataFolderSize + 64];
  FailedDatabase.clear();
  PlacementText.clear();
  FailedReason.clear();
  const auto failed = [&](NOX_ERR err) {
    FailedDatabase = path;
    if (const CZpoContext* context = Environment.GetContext()) FailedReason = context->zpoGetOpenRefusal();
    return err;
  };
  // An import stopped while it put its databases in place left some old and some new, or one
  // missing, which the opens below would take or create anew. A live import of another copy of the
  // program, or a sync, holds the folder's sync lock for its whole run: its files (an import's
  // databases being built, a sync's pair) are not this start's to settle or to open, so the start
  // takes the lock until its databases are open, or is refused before it changes anything.
  const auto refused = [&] {
    datalayer::SetErrorText(ErrorText, PlacementText.c_str());
    FailedDatabase = std::string(DataFolder) + "\\" + kPlacementRecordName;
    return NOX_ERR_OPEN_DB;
  };
  const SyncRunLock starting(DataFolder);
  // Nothing is written, the diagnostic log included: the folder is the other program's now. A lock
  // that cannot be taken for another reason (a folder that is not there) leaves the opens below to
  // fail with their own sentences.
  if (!starting.Held() && LockHeldElsewhere()) {
    PlacementText = kPlacementBusyText;
    return refused();
  }
  if (!RecoverPlacement(DataFolder, &PlacementText)) {
    datalayer::LogText(PlacementText.c_str());
    return refused();
  }
  // The plans' daily database files, which go with their plans, are in the data folder.
  UserDatabase.DataFolder = DataFolder;
  if (!BuildPath(path, sizeof path, kUserDatabaseName)) path[0] = '\0';
  if (const NOX_ERR err = UserDatabase.OpenDatabase(kDataCreator, path, kDataType, &Environment, ErrorText)) {
    return failed(err);
  }
  if (!BuildPath(path, sizeof path, DailyDatabaseName(CurrentPlan.ProgramID).c_str())) path[0] = '\0';
  if (const NOX_ERR err = OpenDailyDatabase(DailyDatabaseName(CurrentPlan.ProgramID).c_str())) return failed(err);
  if (!BuildPath(path, sizeof path, kFoodDatabaseName)) path[0] = '\0';
  if (const NOX_ERR err = FoodDatabase.OpenDatabase(kDataCreator, path, kDataType, &Environment, ErrorText)) {
    return failed(err);
  }
  if (!BuildPath(path, sizeof path, kExerciseDatabaseName)) path[0] = '\0';
  if (const NOX_ERR err = ExerciseDatabase.OpenDatabase(kDataCreator, path, kDataType, &Environment, ErrorText)) {
    return failed(err);
  }
  DailyDatabase.UserDatabase = &UserDatabase;
  DailyDatabase.ExerciseDatabase = &ExerciseDatabase;
  DailyDatabase.FoodDatabase = &FoodDatabase;
  DailyDatabase.Calculator = &Calculator;
  FoodDatabase.Calculator = &Calculator;
  UserDatabase.DailyDatabase = &DailyDatabase;
  UserDatabase.Calculator = &Calculator;
  return NOX_OK;
}

bool CDataManager::ChangeDailyDatabase(const char* name) {
  if (!name || name[0] == '\0' || std::strlen(name) >= 30) return false;
  DailyDatabase.CloseDatabase();
  return OpenDailyDatabase(name) == NOX_OK;
}

bool CDataManager::ModifyPlan(const ProgramRec& newRec, const ProgramRec& oldRec) {
  char path[kDataFolderSize + 64];
  if (!BuildPath(path, sizeof path, DailyDatabaseName(newRec.ProgramID).c_str())) path[0] = '\0';
  if (DailyDatabase.Database.IsOpen() && DailyDatabase.OpenPath() == path) {
    return UserDatabase.Prg_Modify(&newRec, oldRec);
  }
  CDailyDB planDaily;
  if (planDaily.OpenDatabase(kDataCreator, path, kDataType, &Environment, ErrorText) != NOX_OK) return false;
  planDaily.UserDatabase = &UserDatabase;
  planDaily.ExerciseDatabase = &ExerciseDatabase;
  planDaily.FoodDatabase = &FoodDatabase;
  planDaily.Calculator = &Calculator;
  CDailyDB* const open = UserDatabase.DailyDatabase;
  UserDatabase.DailyDatabase = &planDaily;
  const bool modified = UserDatabase.Prg_Modify(&newRec, oldRec);
  UserDatabase.DailyDatabase = open;
  planDaily.CloseDatabase();
  return modified;
}

bool CDataManager::DatabasesHeldElsewhere() {
  struct Held {
    const char* name;
    const CNoxDatabase& database;
  };
  const Held files[] = {{kUserDatabaseName, UserDatabase.Database},
                        {kFoodDatabaseName, FoodDatabase.Database},
                        {kExerciseDatabaseName, ExerciseDatabase.Database}};
  for (const Held& file : files) {
    char path[kDataFolderSize + 64];
    if (file.database.IsOpen() || !BuildPath(path, sizeof path, file.name) || !FileIsHeld(path)) continue;
    datalayer::SetErrorText(ErrorText, kHeldSentence);
    return true;
  }
  // An import or a sync holds the folder between the databases it opens, too.
  if (!SyncRunLock(DataFolder).Held() && LockHeldElsewhere()) {
    datalayer::SetErrorText(ErrorText, kPlacementBusyText);
    return true;
  }
  return false;
}

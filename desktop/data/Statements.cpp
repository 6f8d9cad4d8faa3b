// The rules every data-layer operation shares.
#include "desktop/data/Statements.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "desktop/data/DiagnosticLog.h"
#include "engine/Nox.h"
#include "engine/NoxClasses.h"
#include "engine/NoxCursor.h"
#include "engine/NoxEnvironment.h"
#include "engine/NoxStatements.h"
#include "engine/NoxTypes.h"
#include "engine/NoxValue.h"
#include "platform/win/WinFile.h"

// Formats statements, runs them against the engine and turns failures into a log line plus a
// sentence for the user. A caller escapes its names, formats into StatementBuffer and passes the
// result as `formatted` to RunStatement, DeleteRows or SelectRows, which read that same buffer.
// Because the buffer is shared, nothing else may be formatted between the two calls; long
// statements travel in a std::string instead. The rest opens or creates database files and reads
// rows column by column.
char StatementBuffer[kStatementBufferSize];

namespace {

// Two names a statement quotes, and the padded form of one of them.
char g_nameBuffers[2][kNameBufferSize];
// Separate from the two slots, so a padded name can stand in a statement next to both of them.
char g_paddedNameBuffer[kNameBufferSize];

int CountQuotes(const char* text) {
  int quotes = 0;
  for (; *text; ++text) quotes += *text == '\'';
  return quotes;
}

// Copies `name` (shorter than the buffer) upper-cased or as typed, then escapes it in place
// within `capacity` bytes. The quote limit holds for every name.
const char* EscapeName(char* buffer, const char* name, bool capitals, std::size_t capacity) {
  // Counts the quotes as typed, before escaping adds any.
  if (CountQuotes(name) > kMaxNameQuotes) return nullptr;
  if (capitals) {
    NoxStrToUpper(buffer, name);
  } else {
    // The extra byte copies the terminator, which the in-place escaping needs to find the end.
    std::memcpy(buffer, name, std::strlen(name) + 1);
  }
  return NoxEscapeSqlText(buffer, capacity) ? buffer : nullptr;
}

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
  // Read directly after the failed open, before another call can replace the error code.
  const DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

bool FormatStatement(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int length = std::vsnprintf(StatementBuffer, sizeof StatementBuffer, format, args);
  va_end(args);
  // vsnprintf returns the length it needed, or a negative number on error. A cut statement must
  // not run, since a WHERE that lost its last condition would match more rows; the buffer is
  // emptied instead.
  if (FitsWhole(length, sizeof StatementBuffer)) return true;
  StatementBuffer[0] = '\0';
  return false;
}

// The target must hold kErrorTextSize bytes, and longer text is cut to fit. A null on either side
// leaves the old text standing.
void SetErrorText(char* errorText, const char* text) {
  if (errorText && text) std::snprintf(errorText, kErrorTextSize, "%s", text);
}

// Passed as an argument to "%s", so a percent sign in an engine message or a name is not taken as
// a format.
void LogText(const char* text) { CDiagnosticLog::Printf(CDiagnosticLog::Instance(), "%s", text ? text : ""); }

// Logs prefix plus details, then leaves the sentence in errorText. If sentence is null, the
// technical text remains there; if errorText is null, the log line is still written.
void ReportFailure(char* errorText, const char* prefix, const char* details, const char* sentence) {
  char technical[kErrorTextSize];
  std::snprintf(technical, sizeof technical, "%s%s", prefix ? prefix : "", details ? details : "");
  SetErrorText(errorText, technical);
  LogText(technical);
  SetErrorText(errorText, sentence);
}

// Uses a fixed detail text in place of the engine's, and returns false so that callers can pass
// the result straight on.
bool ReportNoFreeKey(char* errorText, const char* prefix, const char* sentence) {
  ReportFailure(errorText, prefix, "no free key", sentence);
  return false;
}

// Returns a pointer into the slot's static buffer, valid until the next call for that slot. Use 0
// and 1 when one statement quotes two names. Null means that the name cannot be used: missing, too
// long or with too many quotes.
const char* PrepareName(int slot, const char* name, bool capitals) {
  if (!name || slot < 0 || slot > 1) return nullptr;
  // Longer names could never fit once escaped; refusing them first keeps the copy in bounds.
  if (std::strlen(name) >= kNameCapacity) return nullptr;
  return EscapeName(g_nameBuffers[slot], name, capitals, kNameCapacity);
}

// Cuts or fills the name to kPaddedNameWidth characters and upper-cases it, so "ab" becomes "AB"
// followed by blanks. Padding comes before escaping, so that added escape characters do not count
// towards the width.
const char* PreparePaddedName(const char* name) {
  if (!name) return nullptr;
  char padded[kPaddedNameWidth + 1];
  const std::size_t length = strnlen(name, kPaddedNameWidth);
  std::memcpy(padded, name, length);
  padded[length] = '\0';
  PadWithBlanks(padded, static_cast<int>(sizeof padded));
  return EscapeName(g_paddedNameBuffer, padded, true, kPaddedNameCapacity);
}

bool PrepareJournal(const char* journal, std::vector<char>* out) {
  if (!journal || !out) return false;
  const std::size_t length = std::strlen(journal);
  try {
    // Leaves room for every character to be doubled: "it's" has 4 characters and gets 9 bytes. The
    // zero fill also supplies the terminator, as only the text itself is copied in.
    out->assign(2 * length + 1, '\0');
  } catch (const std::bad_alloc&) {
    return false;
  }
  std::memcpy(out->data(), journal, length);
  return NoxEscapeSqlText(out->data(), out->size());
}

namespace {

// If formatting failed, the engine was not called for this statement and its error text would not
// describe the failure, so the fixed text is used.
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
  // The measuring pass uses up args, so the second pass needs its own copy.
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text;
  if (length > 0) {
    // One byte more for the terminator that vsnprintf writes, cut off again below: a text of 5
    // characters is written into 6 bytes.
    text.resize(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    text.resize(static_cast<std::size_t>(length));
  }
  va_end(again);
  return text;
}

// Treats an empty string as a failed format, which is how FormatLongStatement reports one.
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
    // Remembered outside the lambda to tell a failed step from a failure of the statement around
    // the steps. The error code returned for a failed step makes the whole fail.
    stepsDone = steps();
    return stepsDone ? NOX_OK : NOX_ERR_RECORD_ACCESS;
  });
  if (err == NOX_OK) return true;
  // A failed step has reported itself already, and reporting again would hide its more exact
  // sentence.
  if (stepsDone) ReportFailure(errorText, prefix, database.GetErrorText(), sentence);
  return false;
}

std::string DatabasePath(const CNoxDatabase& database) {
  return database.GetHandle() ? database.GetHandle()->path : "";
}

bool SelectRows(CNoxDatabase& database, char* errorText, CNoxRecordset& rs, const char* table, bool formatted,
                const char* order, const char* prefix, const char* sentence) {
  // Lets a caller reuse a recordset that is still open from an earlier select.
  rs.Close();
  rs.SetHandle(database.GetHandle());
  if (formatted && rs.Open(table, StatementBuffer, order) == NOX_OK) return true;
  return ReportStatement(database, errorText, formatted, prefix, sentence);
}

bool ReportQuoteFailure(char* errorText) {
  ReportFailure(errorText, kQuoteFailureText, nullptr, kTooManyQuotesSentence);
  return false;
}

// *last is set only when the result is true and *empty is false; an empty table counts as success.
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

// Creates the file only if createSizes is given and the file is missing; otherwise the error of
// the open is returned. failedStep has a meaning only when an error comes back.
NOX_ERR OpenDatabaseFile(CNoxDatabase& database, std::uint32_t creator, const char* path, const char* type,
                         CNoxEnvironment* environment, const NOX_DBSIZES* createSizes, OpenStep* failedStep,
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
  // Passes no sizes, so a missing catalog file is an error here, while missing tables are created
  // below.
  if (const NOX_ERR err = OpenDatabaseFile(database, creator, path, type, environment, nullptr, &step, &created)) {
    ReportFailure(errorText, step == OpenStep::kParams ? paramsText : openText,
                  withEngineText ? database.GetErrorText() : nullptr, kSentence);
    return err;
  }
  for (std::size_t i = 0; i < tableCount; ++i) {
    {
      // The inner block closes the probe before the table is created.
      CNoxRecordset probe(database);
      if (probe.Open(tables[i].name) == NOX_OK) continue;
    }
    // Writes the CREATE statement into StatementBuffer, which CreateTableFromBuffer runs next.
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
  // A failure sticks: after one bad column every later read gives false and leaves its target
  // alone, so a caller can check once at the end of the row.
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
  // A failed GetValue does not count as null; it goes on to TextRef, which decides whether the
  // read fails.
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

// n counts the terminator: with n = 5, "ab" becomes "ab" and two blanks, and "abcdef" is cut to
// "abcd". The buffer must hold n bytes.
void PadWithBlanks(char* text, int n) {
  if (!text || n < 1) return;
  const std::size_t width = static_cast<std::size_t>(n - 1);
  const std::size_t length = strnlen(text, width);
  std::memset(text + length, ' ', width - length);
  text[width] = '\0';
}

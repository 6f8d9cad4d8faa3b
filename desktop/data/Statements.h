// The rules every data-layer operation shares: the statement buffer every SQL text is formatted
// into and the name buffers, how names and journals are escaped into statements, how a statement
// runs and a result set's rows are read, how a failure is reported, and how a database file is
// opened or created. Below every database class of the data layer; the data manager that owns
// the databases (desktop/data/DataManager.h) is above them.
//
// The shared buffers are process-wide single instances: data-layer operations are not re-entrant,
// and a caller reads its error text before its next data-layer call.
// Failures: an operation leaves a technical text in its error text, writes it to the diagnostic
// log, then leaves a sentence for the user there, and answers false or an engine code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/NoxClasses.h"
#include "engine/NoxCursor.h"
#include "engine/NoxEnvironment.h"
#include "engine/NoxTypes.h"
#include "engine/NoxValue.h"

// --- Shared buffers and limits ----------------------------------------------------------------

inline constexpr std::size_t kStatementBufferSize = 1024;
inline constexpr std::size_t kErrorTextSize = 378;
inline constexpr std::size_t kNameBufferSize = 72;
// Escaped names with their terminator: a quoted name, and a name padded to the column width.
inline constexpr std::size_t kNameCapacity = 60;
inline constexpr std::size_t kPaddedNameCapacity = 63;
inline constexpr int kMaxNameQuotes = 20;
// The width of the daily tables' name columns, to which a padded name is cut or filled.
inline constexpr std::size_t kPaddedNameWidth = 30;

// The creator code and type every product database is opened with.
inline constexpr std::uint32_t kDataCreator = NoxFourCC("V318");
inline constexpr char kDataType[] = "MNGR";

// Every SQL text is formatted here immediately before it goes to the engine.
extern char StatementBuffer[kStatementBufferSize];

// The fixed texts of the shared rules.
inline constexpr char kQuoteFailureText[] = "Error: Change Quotes to Special failure!There maybe too much quotes in name";
inline constexpr char kTooManyQuotesSentence[] = "There maybe too many quotes in name!";
// Stands where the engine's text would follow a failure's prefix when the statement itself
// could not be built.
inline constexpr char kStatementTooLongText[] = "The statement is longer than the statement buffer!";

namespace datalayer {

// Formats into StatementBuffer. False, with the buffer emptied, when the text would not fit.
// Outside text goes in as an argument ("%s"), prepared by the functions below.
bool FormatStatement(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The failure convention: `prefix` followed by `details` (the engine's error text, or none)
// becomes the technical text in `errorText` (kErrorTextSize bytes; cut to fit) and one line of
// the diagnostic log; then `sentence`, when given, is written over it. A null `errorText` still
// logs.
void ReportFailure(char* errorText, const char* prefix, const char* details, const char* sentence);
// An insert that found no free key (the table's keys reach the last one, or they could not be
// read): the insert's own sentence, so the user never meets an empty or stale box; false.
bool ReportNoFreeKey(char* errorText, const char* prefix, const char* sentence);
// Writes `text` into `errorText` (cut to fit); nothing for a null buffer or text.
void SetErrorText(char* errorText, const char* text);
// One line of the diagnostic log holding `text`.
void LogText(const char* text);

// Whether a text of `length` characters, as a printf-style call answers it, fits whole with its
// terminator into `size` bytes.
inline bool FitsWhole(int length, std::size_t size) { return length >= 0 && static_cast<std::size_t>(length) < size; }

// Prepares a name for a quoted place in a statement in name buffer `slot` (0 or 1): upper-cased
// (a to z only) when `capitals`, then every quote and backslash escaped, so that the name reads
// back as typed and can never end the quoted text. Null when the name is missing, holds more than
// 20 quotes, or its escaped form and terminator need more than kNameCapacity bytes. The result
// stays valid until the slot is prepared again.
const char* PrepareName(int slot, const char* name, bool capitals);
// The upper-cased name cut at, or filled with blanks to, kPaddedNameWidth characters, then
// escaped within kPaddedNameCapacity bytes: the form other programs store in the daily tables'
// name columns. Null on the same failures as PrepareName.
const char* PreparePaddedName(const char* name);
// A journal escaped the same way into `out` (twice its length and a terminator, so it always
// fits); no quote limit. False only for a missing journal or no memory.
bool PrepareJournal(const char* journal, std::vector<char>* out);

// Weights are stored with 4 decimals, other fractions with 2: a hundredth of a kilogram is more
// than a hundredth of a pound, so a weight typed in pounds would read back a hundredth off.
inline constexpr int kWeightDecimals = 4;

// A fractional number as statement text with `decimals` decimals, under NoxDoubleToStr's rounding.
struct NumberText {
  explicit NumberText(double x, int decimals = 2) { NoxDoubleToStr(text, x, decimals); }
  char text[NOX_NUMBER_TEXT_SIZE];
};

// Running the statement in StatementBuffer on `database`. `formatted` is FormatStatement's answer:
// a statement that did not fit is never run. A failure is reported with `prefix` followed by the
// engine's text (or by kStatementTooLongText) and then `sentence`, and answers false.
enum class StatementKind { kInsert, kUpdate };
bool RunStatement(CNoxDatabase& database, char* errorText, StatementKind kind, bool formatted, const char* prefix,
                  const char* sentence);
// A statement that carries a whole journal, which no fixed buffer holds: formatted into a text of
// its own length and run the same way. An empty text (no memory) is reported as too long.
std::string FormatLongStatement(const char* format, ...) __attribute__((format(printf, 1, 2)));
bool RunLongStatement(CNoxDatabase& database, char* errorText, StatementKind kind, const std::string& statement,
                      const char* prefix, const char* sentence);
// Deletes the rows of `table` that the where text in StatementBuffer picks (all for an empty one).
bool DeleteRows(CNoxDatabase& database, char* errorText, const char* table, bool formatted, const char* prefix,
                const char* sentence);
// Runs `steps` (false when one of the statements it runs failed, that failure reported) as one
// statement of the engine on `database`: a failing step, or an end that cannot make the changes
// permanent, leaves the database as it was before the first step. The end's failure is reported
// with `prefix`, the engine's text and `sentence`.
bool RunAsOneStatement(CNoxDatabase& database, char* errorText, const std::function<bool()>& steps,
                       const char* prefix, const char* sentence);
// The path the database was opened at, for messages; empty without a handle.
std::string DatabasePath(const CNoxDatabase& database);
// Binds `rs` to `database` and opens it on `table` with the where text in StatementBuffer and
// `order`; on failure the result set stays closed.
bool SelectRows(CNoxDatabase& database, char* errorText, CNoxRecordset& rs, const char* table, bool formatted,
                const char* order, const char* prefix, const char* sentence);
// The report of a name that cannot be escaped; false.
bool ReportQuoteFailure(char* errorText);
// True for a result set with rows; else the failure is reported with `technical` and `sentence`
// (no engine text: an empty result is no engine failure) and the answer is false.
bool HasRows(CNoxRecordset& rs, char* errorText, const char* technical, const char* sentence);

// Calls `read` with the cursor on each row of an open result set in turn, from the first; false
// as soon as `read` answers false or the cursor cannot move.
template <typename Read>
bool ForEachRow(CNoxRecordset& rs, Read read) {
  const std::uint16_t count = rs.GetRecordCount();
  for (std::uint16_t i = 0; i < count; ++i) {
    if (NoxMoveCursorTo(rs.GetResultSet(), static_cast<std::int16_t>(i)) != NOX_OK || !read()) return false;
  }
  return true;
}

// The value of `column` in the last row of an open result set (the largest key, when the set is
// ordered by it). True with *empty set for a set without rows; false when the cursor cannot move
// to the last row or its value cannot be read.
bool ReadLastKey(CNoxRecordset& rs, const char* column, bool* empty, std::uint32_t* last);

// True when the file (or its folder) does not exist; a file held by another program, or
// unreadable, is there. The probe shares the file, so it never disturbs another opener's hold.
bool FileIsMissing(const char* path);

// Opening a database file: the handle gets its parameters and opens the file. When
// `createSizes` is given and the file does not exist, it is created with those capacities and
// opened again (*created then true). A file that exists but does not open (held by another
// program, damaged, of another version) is never created over. *failedStep names the step that
// failed; the result is the engine's code of that step, 0 on success.
enum class OpenStep { kParams, kOpen, kCreate };
NOX_ERR OpenDatabaseFile(CNoxDatabase& database, std::uint32_t creator, const char* path, const char* type,
                         CNoxEnvironment* environment, const NOX_DBSIZES* createSizes, OpenStep* failedStep,
                         bool* created);

// Runs a create-table text from StatementBuffer on an open database; 1230 when it is not open.
NOX_ERR CreateTableFromBuffer(CNoxDatabase& database);

// One step of a new file's table creation: the owner's create operation, and what a failure
// reports (the prefix gets the engine's text) and leaves for the user.
template <typename Owner>
struct TableStep {
  NOX_ERR (Owner::*create)();
  const char* failurePrefix;
  const char* sentence;
};
// Runs the steps in order; the first failure is reported and its code answered, and the tables
// made before it stay in the file.
template <typename Owner, std::size_t N>
NOX_ERR CreateTables(Owner& owner, const TableStep<Owner> (&steps)[N]) {
  for (const TableStep<Owner>& step : steps) {
    if (const NOX_ERR err = (owner.*step.create)(); err != NOX_OK) {
      ReportFailure(owner.ErrorText, step.failurePrefix, owner.Database.GetErrorText(), step.sentence);
      return err;
    }
  }
  return NOX_OK;
}

// Opening a delivered catalogue: the file must exist and is never created. Then each table of
// `tables` that cannot be selected is created by its `create`, which formats its statement into
// StatementBuffer. A failure leaves the step's technical text (`paramsText` or `openText`, with
// the engine's text when `withEngineText`, or the table's prefix with the engine's text), logged,
// then "Required databases not found. Please reinstall the program!"; the result is its code.
struct CatalogTable {
  const char* name;
  void (*format)();
  const char* failurePrefix;
};
NOX_ERR OpenCatalog(CNoxDatabase& database, std::uint32_t creator, const char* path, const char* type,
                    CNoxEnvironment* environment, char* errorText, const char* paramsText, const char* openText,
                    bool withEngineText, const CatalogTable* tables, std::size_t tableCount);

// Reads the columns of the row under a result set's cursor one after another, from column 0.
// Every read answers false once a getter has failed, and then changes nothing more.
class RowReader {
 public:
  explicit RowReader(CNoxRecordset& rs) : rs_(rs) {}
  // Signed getter, kept in 16 bits (uint16 and boolean columns).
  bool U16(std::uint16_t& out);
  bool U8(std::uint8_t& out);
  // Unsigned getter (uint32 and date columns).
  bool U32(std::uint32_t& out);
  // Double getter, kept as a float.
  bool Float(float& out);
  // Text copied with its terminator into `size` bytes, cut to fit.
  bool Text(char* out, std::size_t size);
  // Text as the result set holds it, valid until the next text read; null on failure.
  const char* TextRef();
  // The same, but empty text for a null value (which the text getter would show as "NULL").
  const char* NullableTextRef();

 private:
  template <typename T, typename Getter>
  bool Number(T& out, Getter getter);

  CNoxRecordset& rs_;
  std::uint16_t column_ = 0;
  bool failed_ = false;
};

}  // namespace datalayer

// Fills `text` (which holds n bytes) with blanks up to n - 1 characters and ends it there, cutting
// a longer text.
void PadWithBlanks(char* text, int n);

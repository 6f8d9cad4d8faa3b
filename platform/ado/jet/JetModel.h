// An Access (Jet 4) database as values: its tables with their columns, primary key and rows. The
// ADO objects work on this model; a file is read into it whole and written from it whole, so a
// change to an existing file rewrites that file.
//
// Text (names, Text and Memo values) is UTF-8 here; the file holds it as UCS-2 and the ADO layer
// converts to and from the Windows ANSI code page at its edge.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace jet {

// The column type codes of the file format.
enum class ColumnType : std::uint8_t {
  kBoolean = 0x01,
  kByte = 0x02,
  kInteger = 0x03,   // 16-bit signed
  kLong = 0x04,      // 32-bit signed
  kCurrency = 0x05,  // 64-bit signed, ten-thousandths
  kSingle = 0x06,
  kDouble = 0x07,
  kDateTime = 0x08,  // days since 1899-12-30, the time of day as the fraction
  kBinary = 0x09,
  kText = 0x0A,
  kOle = 0x0B,
  kMemo = 0x0C,
  kGuid = 0x0F,
  kNumeric = 0x10,
};

struct Column {
  std::string name;
  ColumnType type = ColumnType::kLong;
  // Text: the most characters a value may hold (1 to 255); Binary: bytes; ignored otherwise.
  std::uint16_t maxLength = 0;
  bool notNull = false;
  bool autoNumber = false;  // Long only; a null value is written as the next number
};

// Null; Boolean; Byte, Integer, Long and Currency (in ten-thousandths); Single, Double and
// DateTime; Text and Memo; Binary and Ole. A value's alternative follows its column's type.
using Value = std::variant<std::monostate, bool, std::int64_t, double, std::string, std::vector<std::uint8_t>>;

using Row = std::vector<Value>;  // one value per column, in column order

enum class TableKind : std::uint8_t { kTable, kSystemTable, kView, kLink };

// A relationship from columns of one table to columns of another (the file's relationship list).
struct ForeignKey {
  std::string name;
  std::vector<std::string> columns;         // of the referring table, in key order
  std::string relatedTable;
  std::vector<std::string> relatedColumns;  // of relatedTable, matching `columns`
};

struct Table {
  std::string name;
  TableKind kind = TableKind::kTable;
  std::vector<Column> columns;
  std::vector<std::string> primaryKey;  // column names, in key order; empty: no primary key
  std::vector<ForeignKey> foreignKeys;
  std::vector<Row> rows;
};

struct Database {
  std::vector<Table> tables;  // user tables in catalogue order (the reader adds the system ones)
};

// Writes `database` (its kTable tables) as a new Jet 4 file at `path` (a native path), replacing
// any file there only once the whole new file is written. False with the reason in *error for a
// value that does not fit its column, a null in a not-null or key column, a duplicate key, a name
// Access refuses (with `]`, `[`, `.`, `!` or a backquote, or longer than 64 characters), or a
// failed write.
[[nodiscard]] bool WriteDatabase(const std::string& path, const Database& database, std::string* error);

// Reads the whole file at `path`: every table of its catalogue (system tables and views marked by
// their kind; only kTable tables carry rows), with columns, primary key and rows. False with the
// reason in *error when the file is missing, is no Jet 4 file (Access 97's Jet 3 files and the
// .accdb formats included), is encrypted or protected by a password, or is damaged or cut off: a
// damaged file is refused, never half read (a table reads all the rows its definition declares).
[[nodiscard]] bool ReadDatabase(const std::string& path, Database* database, std::string* error);

}  // namespace jet

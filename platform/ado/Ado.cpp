// The ADO and ADOX objects over the file model. A connection holds the whole file as a model
// (jet::ReadDatabase); statements change the model and write the file back at once
// (jet::WriteDatabase); rows added through recordsets are checked one by one as they are saved and
// written back together when the recordset or the connection closes, because the file is always
// rewritten whole and a write per row would make an export quadratic.
#include "platform/ado/Ado.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <filesystem>
#include <map>
#include <unordered_set>

#include "platform/ado/AdoSql.h"
#include "platform/ado/AdoValues.h"
#include "platform/ado/jet/JetWriter.h"
#include "platform/win/Prefix.h"
#include "platform/win/Windows1252.h"

namespace ado {

namespace {

constexpr const char* kEngine = "Jet Database Engine";
constexpr const char* kConnectionSource = "ADODB.Connection";
constexpr const char* kRecordsetSource = "ADODB.Recordset";
constexpr const char* kFieldSource = "ADODB.Field";
constexpr const char* kCatalogSource = "ADOX.Catalog";
constexpr const char* kProvider = "Microsoft.Jet.OLEDB.4.0";

// The model holds names in UTF-8 while the callers of these objects work in Windows-1252, so a
// name is converted here on its way out and by Windows1252ToUtf8 on its way in.
std::string Ansi(const std::string& utf8) { return win::Utf8ToWindows1252(utf8); }
std::string Quote(const std::string& utf8) { return "'" + Ansi(utf8) + "'"; }

// ---- Faults for tests ----

struct FaultState {
  bool armed = false;
  Call call = Call::kConnectionOpen;
  unsigned nth = 0;
  // Counts the calls of the armed kind since arming; calls of other kinds do not move it.
  unsigned count = 0;
  HRESULT error = E_FAIL;
  // Stays true after the fault was thrown, until ArmFault or DisarmFault resets the state.
  bool given = false;
};

FaultState& Faults() {
  static FaultState state;
  return state;
}

// Throws at the nth call of the armed kind: with nth 3 the first two calls raise the count to 1
// and 2 and return, and the third throws. The fault is disarmed before the throw, so a retry or
// the caller's clean-up runs normally.
void Hit(Call call, const char* source) {
  FaultState& f = Faults();
  if (!f.armed || f.call != call) return;
  if (++f.count < f.nth) return;
  f.armed = false;
  f.given = true;
  throw ComError(f.error, source, "A fault armed by a test.");
}

[[noreturn]] void Throw(HRESULT result, const char* source, std::string description) {
  throw ComError(result, source, std::move(description));
}

// Used for the provider name and the program id; names in the database are compared with
// sql::SameName instead. The cast to unsigned char is needed because tolower is undefined for
// negative char values.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// A collection's position from an index variant: a number from 0, or a name (Windows-1252)
// looked up by `nameAt`. -1 when there is none.
template <typename NameAt>
long PositionOf(const Variant& index, long count, NameAt nameAt) {
  // Stays -1 for a variant type that is not listed, so a null or floating-point index counts as
  // not found.
  long position = -1;
  switch (index.vt) {
    case VT_I2: position = index.iVal(); break;
    case VT_I4: position = index.lVal(); break;
    case VT_UI1: position = index.bVal(); break;
    case VT_BSTR: {
      // The model's names are UTF-8, so the wanted name is converted once before the loop compares
      // it.
      const std::string wanted = win::Windows1252ToUtf8(index.bstrVal());
      for (long i = 0; i < count; ++i)
        if (sql::SameName(nameAt(i), wanted)) return i;
      return -1;
    }
    default: return -1;
  }
  // With a count of 3 the positions 0 to 2 pass, while 3 and negative numbers become -1.
  return position >= 0 && position < count ? position : -1;
}

[[noreturn]] void NotFound(const char* source) {
  Throw(ADO_E_ITEMNOTFOUND, source,
        "Item cannot be found in the collection corresponding to the requested name or ordinal.");
}

}  // namespace

// ---- State behind the handles ----

// What the file's unique primary key index holds of one table, built when a row is first saved.
struct KeyIndex {
  // Each entry is the text KeyOf makes of one row's key columns; it serves the duplicate check in
  // Recordset::Update.
  std::unordered_set<std::string> keys;
  std::int64_t nextNumber = 1;  // the next auto-number
};

// Shared by the connection handle, the recordsets opened on it and a catalogue attached to it, so
// the model lives until the last of them lets go. Handles can therefore outlast Close, which is
// why methods test `open` and not just the pointer.
struct ConnectionState {
  bool open = false;
  CursorLocationEnum location = adUseServer;
  // The path as the caller gave it, used in messages; nativePath is the mapped one that the file
  // functions get.
  std::string windowsPath;
  std::string nativePath;
  jet::Database db;
  bool dirty = false;                       // rows saved that the file does not hold yet
  std::map<std::u32string, KeyIndex> keys;  // by folded table name; dropped by every statement

  // Runs when the last holder is gone. After a successful Close `open` is false and nothing is
  // written a second time.
  ~ConnectionState() {
    // A connection dropped without Close still keeps its saved rows; nobody is left to hear of a
    // failure here, which is why Close is where writing is reported.
    if (open && dirty) {
      std::string ignored;
      (void)jet::WriteDatabase(nativePath, db, &ignored);
    }
  }

  // The pointer goes into db.tables and is invalid once a table is added or removed. By default
  // system tables, views and links are passed over; CREATE TABLE passes false, because their names
  // are taken too.
  jet::Table* FindTable(std::string_view name, bool ordinaryOnly = true) {
    for (jet::Table& table : db.tables)
      if ((!ordinaryOnly || table.kind == jet::TableKind::kTable) && sql::SameName(table.name, name)) return &table;
    return nullptr;
  }

  void Write() {
    std::string why;
    if (!jet::WriteDatabase(nativePath, db, &why))
      Throw(E_FAIL, kEngine, "Could not write file '" + windowsPath + "': " + Ansi(why) + ".");
    // Cleared only after the write succeeded, so that rows which did not reach the file are still
    // due at the next attempt.
    dirty = false;
  }

  // Builds the index by one pass over the table's rows at the first save and returns the stored
  // one afterwards, so a long export does not scan the table for each row. Code that changes rows
  // must either keep the index in step, as Recordset::Update does, or drop it, as
  // Connection::Execute does.
  KeyIndex& KeysOf(const jet::Table& table) {
    auto [it, added] = keys.try_emplace(sql::FoldCase(table.name));
    if (!added) return it->second;
    KeyIndex& index = it->second;
    const std::vector<int> keyColumns = KeyColumns(table);
    for (const jet::Row& row : table.rows) {
      if (!keyColumns.empty()) index.keys.insert(KeyOf(keyColumns, row));
      for (std::size_t c = 0; c < table.columns.size() && c < row.size(); ++c) {
        if (!table.columns[c].autoNumber) continue;
        // The next number follows the highest one present and leaves gaps unused: rows numbered 1,
        // 2 and 7 give 8, and an empty table gives 1.
        if (const auto* n = std::get_if<std::int64_t>(&row[c])) index.nextNumber = std::max(index.nextNumber, *n + 1);
      }
    }
    return index;
  }

  // Gives the column positions in the order of the key, which can differ from the table's order.
  // The list is empty when the table has no primary key, and callers then skip the duplicate
  // check.
  static std::vector<int> KeyColumns(const jet::Table& table) {
    std::vector<int> columns;
    for (const std::string& name : table.primaryKey)
      for (std::size_t c = 0; c < table.columns.size(); ++c)
        if (sql::SameName(table.columns[c].name, name)) columns.push_back(static_cast<int>(c));
    return columns;
  }

  // A row shorter than the table counts as null in the missing columns. Stored and new rows must
  // both pass through here with the same column list, or equal keys would not match.
  static std::string KeyOf(const std::vector<int>& columns, const jet::Row& row) {
    std::string key;
    for (int c : columns) values::AppendKey(static_cast<std::size_t>(c) < row.size() ? row[c] : jet::Value{}, &key);
    return key;
  }
};

// A table's definition as the catalogue handed it out (its rows are not part of it).
struct TableRef {
  jet::Table table;
};

// A recordset works on its own copies of the columns and rows, so later statements on the
// connection do not change what it shows. A saved new row goes into both this copy and the model.
struct RecordsetState {
  std::shared_ptr<ConnectionState> connection;
  bool open = false;
  CursorTypeEnum cursorType = adOpenForwardOnly;
  CursorLocationEnum location = adUseServer;
  LockTypeEnum lock = adLockReadOnly;
  std::string table;
  // The columns as they were at opening; Update compares them with the table before it stores a
  // row.
  std::vector<jet::Column> columns;
  std::vector<jet::Row> rows;
  // Equal to rows.size() when the cursor is past the last row, which is the end-of-file state.
  std::size_t position = 0;
  bool pending = false;
  // Kept apart from `rows` until Update accepts it, so a refused row does not show up among the
  // saved ones.
  jet::Row pendingRow;
  std::vector<bool> chunked;  // per field: AppendChunk called since AddNew

  void RequireOpen() const {
    if (!open) Throw(ADO_E_OBJECTCLOSED, kRecordsetSource, "Operation is not allowed when the object is closed.");
  }
};

namespace {

// Copies the definition member by member and leaves the rows out, which keeps a handle small even
// for a large table. Being a copy, it stays valid for Column and Key handles after the table was
// altered or dropped.
std::shared_ptr<const TableRef> Describe(const jet::Table& table) {
  auto ref = std::make_shared<TableRef>();
  ref->table.name = table.name;
  ref->table.kind = table.kind;
  ref->table.columns = table.columns;
  ref->table.primaryKey = table.primaryKey;
  ref->table.foreignKeys = table.foreignKeys;
  return ref;
}

// Turns a handle that was never created into an E_POINTER error instead of a null access. The
// result is const; methods that change the state cast that away, which is allowed because
// make_shared created the objects non-const.
template <typename Handle>
const auto& Require(const std::shared_ptr<Handle>& state, const char* source) {
  if (!state) Throw(E_POINTER, source, "The object reference is null.");
  return *state;
}

// Does no range check: the index was set by Columns::GetItem from the same definition, and that
// definition does not change.
const jet::Column& ColumnAt(const TableRef& ref, int index) { return ref.table.columns[static_cast<std::size_t>(index)]; }

}  // namespace

// ---- Errors ----

std::string ErrorMessageText(HRESULT result) {
  // HRESULT is signed and failures are negative, so the ranges and the table below are compared as
  // unsigned values.
  const auto code = static_cast<std::uint32_t>(result);
  // The provider's own codes have no system text of their own.
  if (code > 0x80040200u && code <= 0x8004FFFFu) {
    char text[40];
    std::snprintf(text, sizeof text, "IDispatch error #%u", code - 0x80040200u);
    return text;
  }
  struct Known {
    std::uint32_t code;
    const char* text;
  };
  static constexpr Known kKnown[] = {
      {0x00000000u, "The operation completed successfully."},
      {0x80004001u, "Not implemented"},
      {0x80004002u, "No such interface supported"},
      {0x80004003u, "Invalid pointer"},
      {0x80004005u, "Unspecified error"},
      {0x80070002u, "The system cannot find the file specified."},
      {0x80070003u, "The system cannot find the path specified."},
      {0x80070005u, "Access is denied."},
      {0x80070006u, "The handle is invalid."},
      {0x8007000Eu, "Not enough memory resources are available to complete this operation."},
      {0x80070057u, "The parameter is incorrect."},
      {0x80040110u, "Class does not support aggregation (or class object is remote)"},
      {0x80040111u, "ClassFactory cannot supply requested class"},
      {0x80040154u, "Class not registered"},
      {0x800401F3u, "Invalid class string"},
      {0x800401F9u, "Error in the DLL"},
  };
  for (const Known& known : kKnown)
    if (known.code == code) return known.text;
  char text[40];
  std::snprintf(text, sizeof text, "Unknown error 0x%08X", code);
  return text;
}

ComError::ComError(HRESULT result, std::string source, std::string description)
    : result_(result), source_(std::move(source)), description_(std::move(description)) {}

// ---- Variant ----

Variant Variant::Null() {
  Variant v;
  v.vt = VT_NULL;
  return v;
}
Variant Variant::I2(std::int16_t value) {
  Variant v;
  v.vt = VT_I2;
  // The step through uint16_t stops sign extension: -1 is stored as 0xFFFF and not as 64 set bits.
  v.bits_ = static_cast<std::uint16_t>(value);
  return v;
}
Variant Variant::I4(std::int32_t value) {
  Variant v;
  v.vt = VT_I4;
  v.bits_ = static_cast<std::uint32_t>(value);
  return v;
}
Variant Variant::R4(float value) {
  Variant v;
  v.vt = VT_R4;
  // Keeps the bit pattern and not the rounded number, so fltVal gives back exactly the same float.
  v.bits_ = std::bit_cast<std::uint32_t>(value);
  return v;
}
Variant Variant::R8(double value) {
  Variant v;
  v.vt = VT_R8;
  v.bits_ = std::bit_cast<std::uint64_t>(value);
  return v;
}
// The amount is a whole number of ten-thousandths, so 12.50 is passed as 125000.
Variant Variant::Cy(std::int64_t tenThousandths) {
  Variant v;
  v.vt = VT_CY;
  v.bits_ = static_cast<std::uint64_t>(tenThousandths);
  return v;
}
// A date has the same eight-byte form as a double, so only the type tag differs from R8.
Variant Variant::Date(double days) {
  Variant v = R8(days);
  v.vt = VT_DATE;
  return v;
}
// Built through I2 because an automation Boolean is a 16-bit number in which true is -1, not 1.
Variant Variant::Bool(bool value) {
  Variant v = I2(value ? VARIANT_TRUE : VARIANT_FALSE);
  v.vt = VT_BOOL;
  return v;
}
Variant Variant::UI1(std::uint8_t value) {
  Variant v;
  v.vt = VT_UI1;
  v.bits_ = value;
  return v;
}
Variant Variant::Decimal(const DECIMAL& value) {
  Variant v;
  v.vt = VT_DECIMAL;
  v.decimal_ = value;
  return v;
}
// Takes text that is already Windows-1252; UTF-8 from the model must be converted before it comes
// here.
Variant Variant::Text(std::string windows1252) {
  Variant v;
  v.vt = VT_BSTR;
  v.text_ = std::move(windows1252);
  return v;
}
Variant Variant::Bytes(std::vector<std::uint8_t> bytes) {
  Variant v;
  v.vt = VT_ARRAY | VT_UI1;
  v.bytes_ = std::move(bytes);
  return v;
}
float Variant::fltVal() const { return std::bit_cast<float>(static_cast<std::uint32_t>(bits_)); }
double Variant::dblVal() const { return std::bit_cast<double>(bits_); }

// ---- Catalogue objects ----

std::string Column::GetName() const {
  Hit(Call::kColumnRead, "ADOX.Column");
  return Ansi(ColumnAt(Require(table_, "ADOX.Column"), index_).name);
}
DataTypeEnum Column::GetType() const {
  Hit(Call::kColumnRead, "ADOX.Column");
  return values::AdoType(ColumnAt(Require(table_, "ADOX.Column"), index_).type);
}
long Column::GetDefinedSize() const {
  Hit(Call::kColumnRead, "ADOX.Column");
  return values::CatalogSize(ColumnAt(Require(table_, "ADOX.Column"), index_));
}
long Column::GetAttributes() const {
  Hit(Call::kColumnRead, "ADOX.Column");
  const jet::Column& column = ColumnAt(Require(table_, "ADOX.Column"), index_);
  // The two flags are independent: a required column of fixed size gives adColFixed alone, and a
  // nullable column of variable size gives adColNullable alone.
  return (values::IsFixedSize(column.type) ? adColFixed : 0) | (column.notNull ? 0 : adColNullable);
}

long Columns::GetCount() const {
  Require(table_, "ADOX.Columns");
  return static_cast<long>(columns_.size());
}
Column Columns::GetItem(const Variant& index) const {
  Hit(Call::kColumnsItem, "ADOX.Columns");
  const TableRef& ref = Require(table_, "ADOX.Columns");
  const long at = PositionOf(index, static_cast<long>(columns_.size()),
                             [&](long i) { return ColumnAt(ref, columns_[static_cast<std::size_t>(i)]).name; });
  if (at < 0) NotFound("ADOX.Columns");
  Column column;
  column.table_ = table_;
  // The position found is one within this collection and is translated to the table's column
  // number. For a key over the columns 3 and 1, item 0 is column 3.
  column.index_ = columns_[static_cast<std::size_t>(at)];
  return column;
}

std::string Key::GetName() const {
  Hit(Call::kKeyRead, "ADOX.Key");
  const TableRef& ref = Require(table_, "ADOX.Key");
  // An index below zero stands for the primary key, which gets this fixed name; from 0 on it is a
  // position in foreignKeys. GetType, GetRelatedTable and GetColumns read it the same way.
  if (index_ < 0) return "PrimaryKey";
  return Ansi(ref.table.foreignKeys[static_cast<std::size_t>(index_)].name);
}
KeyTypeEnum Key::GetType() const {
  Hit(Call::kKeyRead, "ADOX.Key");
  Require(table_, "ADOX.Key");
  return index_ < 0 ? adKeyPrimary : adKeyForeign;
}
std::string Key::GetRelatedTable() const {
  Hit(Call::kKeyRead, "ADOX.Key");
  const TableRef& ref = Require(table_, "ADOX.Key");
  if (index_ < 0) return std::string();
  return Ansi(ref.table.foreignKeys[static_cast<std::size_t>(index_)].relatedTable);
}
// Resolves the key's column names to table positions and keeps the order of the key. The break
// takes the first match, so one name adds at most one column, and a name the table lacks adds
// none.
Columns Key::GetColumns() const {
  Hit(Call::kKeyRead, "ADOX.Key");
  const TableRef& ref = Require(table_, "ADOX.Key");
  const std::vector<std::string>& names =
      index_ < 0 ? ref.table.primaryKey : ref.table.foreignKeys[static_cast<std::size_t>(index_)].columns;
  Columns columns;
  columns.table_ = table_;
  for (const std::string& name : names)
    for (std::size_t c = 0; c < ref.table.columns.size(); ++c)
      if (sql::SameName(ref.table.columns[c].name, name)) {
        columns.columns_.push_back(static_cast<int>(c));
        break;
      }
  return columns;
}

// Must agree with the numbering in GetItem, which uses this count as its upper bound.
long Keys::GetCount() const {
  const TableRef& ref = Require(table_, "ADOX.Keys");
  return static_cast<long>(ref.table.foreignKeys.size()) + (ref.table.primaryKey.empty() ? 0 : 1);
}
Key Keys::GetItem(const Variant& index) const {
  Hit(Call::kKeysItem, "ADOX.Keys");
  const TableRef& ref = Require(table_, "ADOX.Keys");
  // With a primary key and two foreign keys the positions 0, 1, 2 become the key indexes -1, 0, 1;
  // without a primary key position 0 is already foreign key 0.
  const bool primary = !ref.table.primaryKey.empty();
  // The primary key comes first, then the foreign keys in the file's order.
  auto keyIndex = [&](long i) { return primary ? static_cast<int>(i) - 1 : static_cast<int>(i); };
  const long at = PositionOf(index, GetCount(), [&](long i) {
    const int k = keyIndex(i);
    return k < 0 ? std::string("PrimaryKey") : ref.table.foreignKeys[static_cast<std::size_t>(k)].name;
  });
  if (at < 0) NotFound("ADOX.Keys");
  Key key;
  key.table_ = table_;
  key.index_ = keyIndex(at);
  return key;
}

std::string Table::GetName() const { return Ansi(Require(table_, "ADOX.Table").table.name); }
std::string Table::GetType() const {
  switch (Require(table_, "ADOX.Table").table.kind) {
    case jet::TableKind::kTable: return "TABLE";
    case jet::TableKind::kSystemTable: return "SYSTEM TABLE";
    case jet::TableKind::kView: return "VIEW";
    case jet::TableKind::kLink: return "LINK";
  }
  // Reached only with a value outside the enumeration, since the switch returns for each kind it
  // names.
  return "TABLE";
}
Columns Table::GetColumns() const {
  const TableRef& ref = Require(table_, "ADOX.Table");
  Columns columns;
  columns.table_ = table_;
  for (std::size_t c = 0; c < ref.table.columns.size(); ++c) columns.columns_.push_back(static_cast<int>(c));
  return columns;
}
Keys Table::GetKeys() const {
  Require(table_, "ADOX.Table");
  Keys keys;
  keys.table_ = table_;
  return keys;
}

// Counts tables of all kinds, system tables and views included; a caller that wants ordinary
// tables has to look at Table::GetType.
long Tables::GetCount() const {
  const ConnectionState& c = Require(connection_, "ADOX.Tables");
  return static_cast<long>(c.db.tables.size());
}
Table Tables::GetItem(const Variant& index) const {
  Hit(Call::kTablesItem, "ADOX.Tables");
  const ConnectionState& c = Require(connection_, "ADOX.Tables");
  // A Tables handle shares the connection's state and can be used after Close, when the model has
  // been emptied, so the open flag is tested again here.
  if (!c.open) Throw(ADO_E_INVALIDCONNECTION, "ADOX.Tables", "The connection of the catalogue is closed.");
  const long at = PositionOf(index, static_cast<long>(c.db.tables.size()),
                             [&](long i) { return c.db.tables[static_cast<std::size_t>(i)].name; });
  if (at < 0) NotFound("ADOX.Tables");
  Table table;
  // Hands out a copy of the definition; a later ALTER TABLE is seen only by getting the table
  // again.
  table.table_ = Describe(c.db.tables[static_cast<std::size_t>(at)]);
  return table;
}

// ---- Connection ----

namespace {

// The native path of the Access file a connection text names, or a thrown error.
void ReadConnectionText(const std::string& text, const char* source, std::string* windowsPath,
                        std::string* nativePath, std::string* engineType) {
  // Nothing is opened here, so Connection::Open and Catalog::Create can share the parsing although
  // one needs the file to exist and the other needs it not to. An empty data source is left as an
  // empty native path, which both callers refuse.
  sql::ConnectionText parsed;
  std::string why;
  if (!sql::ParseConnectionText(win::Windows1252ToUtf8(text), &parsed, &why)) Throw(E_FAIL, source, Ansi(why));
  if (!EqualsIgnoringCase(parsed.provider, kProvider))
    Throw(ADO_E_PROVIDERNOTFOUND, source, "Provider cannot be found. It may not be properly installed.");
  *windowsPath = Ansi(parsed.dataSource);
  *nativePath = parsed.dataSource.empty() ? std::string() : win::MapPath(Ansi(parsed.dataSource));
  *engineType = parsed.engineType;
}

}  // namespace

// Gives this handle a new, closed state. Recordsets opened through the earlier state keep that one
// alive.
HRESULT Connection::CreateInstance() {
  state_ = std::make_shared<ConnectionState>();
  return S_OK;
}

void Connection::PutCursorLocation(CursorLocationEnum location) {
  ConnectionState& c = const_cast<ConnectionState&>(Require(state_, kConnectionSource));
  if (location != adUseServer && location != adUseClient)
    Throw(E_INVALIDARG, kConnectionSource, "Arguments are of the wrong type, are out of acceptable range, or are in conflict with one another.");
  c.location = location;
}
CursorLocationEnum Connection::GetCursorLocation() const { return Require(state_, kConnectionSource).location; }
ObjectStateEnum Connection::GetState() const {
  return Require(state_, kConnectionSource).open ? adStateOpen : adStateClosed;
}

// The user name, password and options are accepted and ignored. The file is read completely into
// the model, so later selects do not touch the disk.
void Connection::Open(const std::string& connectionString, const std::string&, const std::string&, long) {
  ConnectionState& c = const_cast<ConnectionState&>(Require(state_, kConnectionSource));
  Hit(Call::kConnectionOpen, kConnectionSource);
  if (c.open) Throw(ADO_E_OBJECTOPEN, kConnectionSource, "Operation is not allowed when the object is open.");
  std::string windowsPath;
  std::string nativePath;
  std::string engineType;
  ReadConnectionText(connectionString, kConnectionSource, &windowsPath, &nativePath, &engineType);
  // The error_code form keeps the file test from throwing; a missing file and a folder both come
  // out as not found.
  std::error_code ec;
  if (nativePath.empty() || !std::filesystem::is_regular_file(nativePath, ec))
    Throw(E_FAIL, kEngine, "Could not find file '" + windowsPath + "'.");
  // The file is read into a local model first, so a file that cannot be read leaves the connection
  // closed and its state as it was.
  jet::Database db;
  std::string why;
  if (!jet::ReadDatabase(nativePath, &db, &why)) Throw(E_FAIL, kEngine, "Unrecognized database format '" + windowsPath + "': " + Ansi(why) + ".");
  c.windowsPath = windowsPath;
  c.nativePath = nativePath;
  c.db = std::move(db);
  c.keys.clear();
  c.dirty = false;
  c.open = true;
}

namespace {

[[noreturn]] void NoTable(const std::string& name) {
  Throw(DB_E_NOTABLE, kEngine,
        "The database engine cannot find the input table or query " + Quote(name) +
            ". Make sure it exists and that its name is spelled correctly.");
}

// Memo and other long columns cannot be part of a primary key; both CREATE TABLE and ALTER TABLE
// ask here.
bool CanBeKey(const jet::Column& column) { return !values::IsLong(column.type); }

// The table is put together in a local object and added at the end, so a refused key field leaves
// the model untouched. Adding it can move the other tables in memory, which ends pointers from
// FindTable.
long Apply(ConnectionState& c, const sql::CreateTable& create) {
  if (c.FindTable(create.table, false)) Throw(DB_E_ERRORSINCOMMAND, kEngine, "Table " + Quote(create.table) + " already exists.");
  jet::Table table;
  table.name = create.table;
  table.columns = create.columns;
  for (const std::string& key : create.primaryKey) {
    for (const jet::Column& column : table.columns) {
      if (!sql::SameName(column.name, key)) continue;
      if (!CanBeKey(column)) Throw(DB_E_ERRORSINCOMMAND, kEngine, "Invalid field data type for the key field " + Quote(key) + ".");
      // Stores the name as the column spells it, so the key list follows the column list even when
      // the statement wrote the key in another case.
      table.primaryKey.push_back(column.name);
    }
  }
  c.db.tables.push_back(std::move(table));
  return 0;
}

long Apply(ConnectionState& c, const sql::AlterTableAdd& alter) {
  jet::Table* table = c.FindTable(alter.table);
  if (!table) NoTable(alter.table);
  for (const jet::Column& column : table->columns)
    if (sql::SameName(column.name, alter.column.name))
      Throw(DB_E_ERRORSINCOMMAND, kEngine,
            "Field " + Quote(alter.column.name) + " already exists in table " + Quote(table->name) + ".");
  // 255 is the largest number of fields an Access table can have, so the last column that can be
  // added is the 255th.
  if (table->columns.size() >= 255) Throw(DB_E_ERRORSINCOMMAND, kEngine, "Too many fields defined.");
  if (alter.primaryKey && !table->primaryKey.empty()) Throw(E_FAIL, kEngine, "Primary key already exists.");
  if (alter.primaryKey && !CanBeKey(alter.column))
    Throw(DB_E_ERRORSINCOMMAND, kEngine, "Invalid field data type for the key field " + Quote(alter.column.name) + ".");
  // The rows already there get the new field null, which a required or key field cannot hold; an
  // auto-number field numbers them instead.
  if (!table->rows.empty() && !alter.column.autoNumber && (alter.column.notNull || alter.primaryKey))
    Throw(E_FAIL, kEngine,
          "Field " + Quote(table->name + "." + alter.column.name) + " cannot contain a Null value because the table has rows.");
  // Everything that can be refused was refused above this line, because Execute does not undo a
  // change when Apply itself throws.
  table->columns.push_back(alter.column);
  std::int64_t number = 1;
  for (jet::Row& row : table->rows) {
    // Pads a short row to the old column count, so that the value appended next lands in the new
    // column. With four old columns a row of three values grows to four and the new value gets
    // position 4.
    row.resize(table->columns.size() - 1);
    if (alter.column.autoNumber) {
      // Existing rows are numbered 1, 2, 3 and so on in stored order, which also makes the values
      // unique when the new field becomes the key.
      row.emplace_back(std::in_place_type<std::int64_t>, number++);
    } else {
      row.emplace_back();
    }
  }
  if (alter.primaryKey) table->primaryKey = {alter.column.name};
  return 0;
}

long Apply(ConnectionState& c, const sql::DeleteFrom& remove) {
  jet::Table* table = c.FindTable(remove.table);
  if (!table) NoTable(remove.table);
  // Taken before the rows go, since it is the number of affected rows that Execute reports.
  const long count = static_cast<long>(table->rows.size());
  table->rows.clear();
  return count;
}

long Apply(ConnectionState& c, const sql::DropTable& drop) {
  jet::Table* table = c.FindTable(drop.table);
  if (!table) Throw(DB_E_NOTABLE, kEngine, "Table " + Quote(drop.table) + " does not exist.");
  for (const jet::Table& other : c.db.tables) {
    // A table that refers to itself may be dropped; only a foreign key of another table holds it
    // back.
    if (&other == table) continue;
    for (const jet::ForeignKey& key : other.foreignKeys)
      if (sql::SameName(key.relatedTable, table->name))
        Throw(E_FAIL, kEngine, "Cannot delete table " + Quote(table->name) + "; it participates in one or more relationships.");
  }
  // The pointer is turned into a position for erase. Afterwards it must not be used, as the later
  // tables have moved up.
  c.db.tables.erase(c.db.tables.begin() + (table - c.db.tables.data()));
  return 0;
}

// Fills an unopened recordset state with the rows a select chooses.
void Fill(RecordsetState& r, const std::shared_ptr<ConnectionState>& connection, const sql::Select& select,
          LockTypeEnum lock) {
  // The table and the sort columns are checked before the recordset state is touched, so a failed
  // select leaves the recordset unopened.
  const jet::Table* table = connection->FindTable(select.table);
  if (!table) NoTable(select.table);
  std::vector<std::pair<int, bool>> order;
  for (const sql::OrderTerm& term : select.orderBy) {
    int found = -1;
    for (std::size_t c = 0; c < table->columns.size() && found < 0; ++c)
      if (sql::SameName(table->columns[c].name, term.column)) found = static_cast<int>(c);
    if (found < 0)
      Throw(DB_E_PARAMNOTOPTIONAL, kEngine, "No value given for one or more required parameters (" + Quote(term.column) + ").");
    order.emplace_back(found, term.descending);
  }
  r.connection = connection;
  r.table = table->name;
  r.columns = table->columns;
  r.rows.clear();
  // When `where` is false the recordset opens without rows but with all columns, which is enough
  // for adding new rows without copying a large table.
  if (select.where) r.rows = table->rows;
  // Rows can be shorter than the column list; filling them up with nulls here lets the sort below
  // index any column.
  for (jet::Row& row : r.rows) row.resize(r.columns.size());
  if (!order.empty()) {
    // The terms are compared in their order and a later one decides only ties: sorting by a, then
    // b descending, puts (1, 5) before (1, 2). The stable sort keeps rows that are equal in all
    // terms in the table's order.
    std::stable_sort(r.rows.begin(), r.rows.end(), [&](const jet::Row& a, const jet::Row& b) {
      for (const auto& [column, descending] : order) {
        const int cmp = values::Compare(a[static_cast<std::size_t>(column)], b[static_cast<std::size_t>(column)]);
        // Rows with equal values must answer false in both directions, also for a descending term,
        // because the sort requires a strict ordering; hence cmp > 0 and not a negated comparison.
        if (cmp != 0) return descending ? cmp > 0 : cmp < 0;
      }
      return false;
    });
  }
  r.position = 0;
  r.pending = false;
  r.lock = lock;
  r.open = true;
}

}  // namespace

Recordset Connection::Execute(const std::string& commandText, Variant* recordsAffected, long options) {
  ConnectionState& c = const_cast<ConnectionState&>(Require(state_, kConnectionSource));
  Hit(Call::kExecute, kConnectionSource);
  if (!c.open) Throw(ADO_E_OBJECTCLOSED, kConnectionSource, "Operation is not allowed when the object is closed.");
  sql::Statement statement;
  std::string why;
  if (!sql::ParseStatement(win::Windows1252ToUtf8(commandText), &statement, &why))
    Throw(DB_E_ERRORSINCOMMAND, kEngine, Ansi(why));
  // Set as soon as the statement is parsed, so a select, or a statement refused later, reports 0
  // affected rows.
  if (recordsAffected) *recordsAffected = Variant::I4(0);
  if (const auto* select = std::get_if<sql::Select>(&statement)) {
    Recordset recordset;
    // Creating an empty recordset only allocates, and allocation failure throws.
    (void)recordset.CreateInstance();
    // A select returns early and never writes the file; rows still waiting to be written stay
    // waiting. Its recordset is read-only, so AddNew refuses it.
    Fill(*recordset.state_, state_, *select, adLockReadOnly);
    // With adExecuteNoRecords the select is still checked, but the caller gets a handle without
    // state.
    return (options & adExecuteNoRecords) ? Recordset() : recordset;
  }
  // The change is made on the model, then the file is written; a failed write puts the model back
  // as it was, so that the connection and the file keep telling the same story.
  jet::Database before = c.db;
  // Rows saved through recordsets may not be in the file yet; this remembers that they are still
  // due if the write below fails. A successful write stores them together with the statement's
  // change.
  const bool dirtyBefore = c.dirty;
  long affected = 0;
  // These calls stand outside the try block, so nothing restores the model when one of them
  // throws. An Apply function must therefore finish its checks before it makes its first change.
  if (const auto* create = std::get_if<sql::CreateTable>(&statement)) {
    affected = Apply(c, *create);
  } else if (const auto* alter = std::get_if<sql::AlterTableAdd>(&statement)) {
    affected = Apply(c, *alter);
  } else if (const auto* remove = std::get_if<sql::DeleteFrom>(&statement)) {
    affected = Apply(c, *remove);
  } else if (const auto* drop = std::get_if<sql::DropTable>(&statement)) {
    affected = Apply(c, *drop);
  }
  // A statement can change rows and key columns, so the indexes are rebuilt from the model at the
  // next save. After DELETE has emptied a table, its auto-numbers start at 1 again.
  c.keys.clear();
  try {
    c.Write();
  } catch (const ComError&) {
    // The writer leaves the file as it was when it fails, so the model goes back to what the file
    // holds plus the rows saved before.
    c.db = std::move(before);
    c.dirty = dirtyBefore;
    throw;
  }
  if (recordsAffected) *recordsAffected = Variant::I4(affected);
  return Recordset();
}

void Connection::Close() {
  ConnectionState& c = const_cast<ConnectionState&>(Require(state_, kConnectionSource));
  if (!c.open) Throw(ADO_E_OBJECTCLOSED, kConnectionSource, "Operation is not allowed when the object is closed.");
  // Written before the connection is marked closed: when the write fails, the connection stays
  // open with its rows and the caller can call Close again.
  if (c.dirty) c.Write();
  c.open = false;
  // Releases the whole model. Recordsets that are still open keep their own rows and can be read,
  // but their Update is refused because the connection is closed.
  c.db = jet::Database{};
  c.keys.clear();
}

// ---- Fields ----

namespace {

const jet::Column& FieldColumn(const RecordsetState& r, int index) { return r.columns[static_cast<std::size_t>(index)]; }

// The form of Require for methods that change the recordset, with the same error for a null
// handle.
RecordsetState& Mutable(const std::shared_ptr<RecordsetState>& state, const char* source) {
  return const_cast<RecordsetState&>(Require(state, source));
}

}  // namespace

std::string Field::GetName() const {
  Hit(Call::kFieldRead, kFieldSource);
  return Ansi(FieldColumn(Require(recordset_, kFieldSource), index_).name);
}
DataTypeEnum Field::GetType() const { return values::AdoType(FieldColumn(Require(recordset_, kFieldSource), index_).type); }
long Field::GetDefinedSize() const { return values::FieldSize(FieldColumn(Require(recordset_, kFieldSource), index_)); }
long Field::GetAttributes() const {
  const jet::Column& column = FieldColumn(Require(recordset_, kFieldSource), index_);
  long attributes = adFldUpdatable;
  if (values::IsFixedSize(column.type)) attributes |= adFldFixed;
  if (!column.notNull) attributes |= adFldIsNullable | adFldMayBeNull;
  if (values::IsLong(column.type)) attributes |= adFldLong;
  return attributes;
}

Variant Field::GetValue() const {
  Hit(Call::kFieldRead, kFieldSource);
  const RecordsetState& r = Require(recordset_, kFieldSource);
  r.RequireOpen();
  const jet::Value* value = nullptr;
  // While a new row is being added its values are read, not those of the row at the cursor, so a
  // caller sees what it has just put in.
  if (r.pending) {
    value = &r.pendingRow[static_cast<std::size_t>(index_)];
  } else if (r.position < r.rows.size()) {
    const jet::Row& row = r.rows[r.position];
    static const jet::Value kNull;
    // A row that ends before this column reads as null; the shared static null gives the pointer
    // something to refer to.
    value = static_cast<std::size_t>(index_) < row.size() ? &row[static_cast<std::size_t>(index_)] : &kNull;
  } else {
    Throw(ADO_E_NOCURRENTRECORD, kFieldSource,
          "Either BOF or EOF is True, or the current record has been deleted. Requested operation requires a "
          "current record.");
  }
  Variant out;
  std::string why;
  if (!values::ToVariant(FieldColumn(r, index_), *value, &out, &why)) Throw(E_FAIL, kEngine, why);
  return out;
}

namespace {

// Field values can be written only between AddNew and Update or CancelUpdate; rows already saved
// are not editable through a field.
void RequirePending(const RecordsetState& r) {
  r.RequireOpen();
  if (!r.pending)
    Throw(ADO_E_ILLEGALOPERATION, kFieldSource,
          "Operation is not allowed in this context: no new record is being added.");
}

}  // namespace

void Field::PutValue(const Variant& value) {
  Hit(Call::kFieldWrite, kFieldSource);
  RecordsetState& r = Mutable(recordset_, kFieldSource);
  RequirePending(r);
  const jet::Column& column = FieldColumn(r, index_);
  jet::Value converted;
  std::string why;
  // The conversion goes into a local value, so one that fails leaves the field's earlier value in
  // place. Text length and required values are checked later, in Recordset::Update.
  if (!values::FromVariant(column, value, &converted, &why)) Throw(DB_E_ERRORSOCCURRED, kFieldSource, why);
  r.pendingRow[static_cast<std::size_t>(index_)] = std::move(converted);
  // The next AppendChunk after a PutValue starts a new value instead of adding to this one.
  r.chunked[static_cast<std::size_t>(index_)] = false;
}

// Builds a long value from pieces: "ab" followed by "cd" gives "abcd". The first piece after
// AddNew or PutValue replaces what the field held.
void Field::AppendChunk(const Variant& data) {
  Hit(Call::kFieldWrite, kFieldSource);
  RecordsetState& r = Mutable(recordset_, kFieldSource);
  RequirePending(r);
  const jet::Column& column = FieldColumn(r, index_);
  if (!values::IsLong(column.type))
    Throw(ADO_E_ILLEGALOPERATION, kFieldSource, "Field " + Quote(column.name) + " does not take its value in pieces.");
  const bool text = column.type == jet::ColumnType::kMemo;
  // The piece must have exactly the matching type, text for a memo and bytes for the other long
  // columns; unlike PutValue, nothing is converted here.
  if (data.vt != (text ? VT_BSTR : (VT_ARRAY | VT_UI1)))
    Throw(DB_E_ERRORSOCCURRED, kFieldSource,
          "The piece given to field " + Quote(column.name) + (text ? " is not a text." : " is not binary data."));
  jet::Value& slot = r.pendingRow[static_cast<std::size_t>(index_)];
  const std::size_t i = static_cast<std::size_t>(index_);
  // Also puts the right alternative into the value, which std::get needs below; a field fresh from
  // AddNew holds null.
  if (!r.chunked[i]) slot = text ? jet::Value{std::string()} : jet::Value{std::vector<std::uint8_t>()};
  r.chunked[i] = true;
  if (text) {
    // Each piece can be converted alone, because a Windows-1252 character is one byte and is never
    // split between two pieces.
    std::get<std::string>(slot) += win::Windows1252ToUtf8(data.bstrVal());
  } else {
    auto& bytes = std::get<std::vector<std::uint8_t>>(slot);
    bytes.insert(bytes.end(), data.parray().begin(), data.parray().end());
  }
}

long Fields::GetCount() const {
  const RecordsetState& r = Require(recordset_, "ADODB.Fields");
  r.RequireOpen();
  return static_cast<long>(r.columns.size());
}
Field Fields::GetItem(const Variant& index) const {
  Hit(Call::kFieldsItem, "ADODB.Fields");
  const RecordsetState& r = Require(recordset_, "ADODB.Fields");
  r.RequireOpen();
  const long at = PositionOf(index, static_cast<long>(r.columns.size()),
                             [&](long i) { return r.columns[static_cast<std::size_t>(i)].name; });
  if (at < 0) NotFound("ADODB.Fields");
  Field field;
  // The field holds the recordset and a column position, not a value, so the same handle shows the
  // values of the next row after MoveNext.
  field.recordset_ = recordset_;
  field.index_ = static_cast<int>(at);
  return field;
}

// ---- Recordset ----

HRESULT Recordset::CreateInstance() {
  state_ = std::make_shared<RecordsetState>();
  return S_OK;
}
HRESULT Recordset::CreateInstance(const std::string& progId) {
  if (!EqualsIgnoringCase(progId, "ADODB.Recordset")) {
    // A wrong program id also drops the state the handle had, and the failure is returned rather
    // than thrown; a caller that ignores the result meets E_POINTER at its next call.
    state_.reset();
    return REGDB_E_CLASSNOTREG;
  }
  return CreateInstance();
}

void Recordset::PutCursorType(CursorTypeEnum type) {
  RecordsetState& r = Mutable(state_, kRecordsetSource);
  // The cursor settings are fixed once the recordset is open, so set them before Open. Note that
  // Open replaces the cursor type with its own argument.
  if (r.open) Throw(ADO_E_OBJECTOPEN, kRecordsetSource, "Operation is not allowed when the object is open.");
  r.cursorType = type;
}
void Recordset::PutCursorLocation(CursorLocationEnum location) {
  RecordsetState& r = Mutable(state_, kRecordsetSource);
  if (r.open) Throw(ADO_E_OBJECTOPEN, kRecordsetSource, "Operation is not allowed when the object is open.");
  r.location = location;
}
ObjectStateEnum Recordset::GetState() const { return Require(state_, kRecordsetSource).open ? adStateOpen : adStateClosed; }

void Recordset::Open(const std::string& source, const Connection& activeConnection, CursorTypeEnum cursorType,
                     LockTypeEnum lockType, long) {
  RecordsetState& r = Mutable(state_, kRecordsetSource);
  Hit(Call::kRecordsetOpen, kRecordsetSource);
  if (r.open) Throw(ADO_E_OBJECTOPEN, kRecordsetSource, "Operation is not allowed when the object is open.");
  // Tests the handle itself and the open flag, since a closed connection keeps its state.
  if (!activeConnection.state_ || !activeConnection.state_->open)
    Throw(ADO_E_INVALIDCONNECTION, kRecordsetSource,
          "The connection cannot be used to perform this operation. It is either closed or invalid in this context.");
  sql::Statement statement;
  std::string why;
  if (!sql::ParseStatement(win::Windows1252ToUtf8(source), &statement, &why)) Throw(DB_E_ERRORSINCOMMAND, kEngine, Ansi(why));
  const auto* select = std::get_if<sql::Select>(&statement);
  if (!select) Throw(DB_E_ERRORSINCOMMAND, kEngine, "A recordset opens on a SELECT statement only.");
  // Fill sets the rows, the lock type and the open flag. The lock type decides later whether
  // AddNew is allowed.
  Fill(r, activeConnection.state_, *select, lockType);
  r.cursorType = cursorType;
}

long Recordset::GetRecordCount() const {
  const RecordsetState& r = Require(state_, kRecordsetSource);
  r.RequireOpen();
  // The count comes from the copied rows, whatever the cursor type is; a new row counts once
  // Update has saved it.
  return static_cast<long>(r.rows.size());
}
bool Recordset::GetEndOfFile() const {
  const RecordsetState& r = Require(state_, kRecordsetSource);
  r.RequireOpen();
  return r.position >= r.rows.size();
}
bool Recordset::GetBeginOfFile() const {
  const RecordsetState& r = Require(state_, kRecordsetSource);
  r.RequireOpen();
  return r.rows.empty();
}
void Recordset::MoveNext() {
  RecordsetState& r = Mutable(state_, kRecordsetSource);
  r.RequireOpen();
  // Saving a pending row moves the cursor onto it as the last row, so the step below then reaches
  // the end: with three rows the new one gets position 3 and the cursor goes to 4. If the save is
  // refused, the cursor does not move.
  if (r.pending) Update();
  if (r.position >= r.rows.size())
    Throw(ADO_E_NOCURRENTRECORD, kRecordsetSource,
          "Either BOF or EOF is True, or the current record has been deleted. Requested operation requires a "
          "current record.");
  ++r.position;
}
Fields Recordset::GetFields() const {
  Require(state_, kRecordsetSource).RequireOpen();
  Fields fields;
  fields.recordset_ = state_;
  return fields;
}

void Recordset::AddNew() {
  RecordsetState& r = Mutable(state_, kRecordsetSource);
  Hit(Call::kAddNew, kRecordsetSource);
  r.RequireOpen();
  if (r.lock == adLockReadOnly)
    Throw(ADO_E_ILLEGALOPERATION, kRecordsetSource,
          "Current Recordset does not support updating. This may be a limitation of the provider, or of the "
          "selected locktype.");
  // A row still pending is saved first. When that save is refused, the error leaves here and the
  // earlier row stays pending, so it is neither lost nor overwritten.
  if (r.pending) Update();
  // All fields start as null, which lets Update tell an auto-number that was not set from one that
  // was.
  r.pendingRow.assign(r.columns.size(), jet::Value{});
  r.chunked.assign(r.columns.size(), false);
  r.pending = true;
}

// Checks the pending row, then stores it in the model and in this recordset; the file is written
// later. After a refusal the row stays pending, so the caller can correct a field and call Update
// again, or give up with CancelUpdate.
void Recordset::Update() {
  RecordsetState& r = Mutable(state_, kRecordsetSource);
  Hit(Call::kUpdate, kRecordsetSource);
  r.RequireOpen();
  if (!r.pending) Throw(ADO_E_ILLEGALOPERATION, kRecordsetSource, "Operation is not allowed in this context: no new record is being added.");
  ConnectionState& c = *r.connection;
  if (!c.open)
    Throw(ADO_E_INVALIDCONNECTION, kRecordsetSource,
          "The connection cannot be used to perform this operation. It is either closed or invalid in this context.");
  jet::Table* table = c.FindTable(r.table);
  if (!table) NoTable(r.table);
  // Values are stored by position, so the table must still have the same columns in the same
  // order. A statement on the same connection may have altered it, or dropped it and made it anew,
  // since the recordset was opened.
  bool sameShape = table->columns.size() == r.columns.size();
  for (std::size_t i = 0; sameShape && i < r.columns.size(); ++i)
    sameShape = table->columns[i].name == r.columns[i].name && table->columns[i].type == r.columns[i].type;
  if (!sameShape) Throw(E_FAIL, kEngine, "The table " + Quote(table->name) + " was changed after the recordset was opened.");

  KeyIndex& index = c.KeysOf(*table);
  // The checks work on a copy, so a number filled in below does not reach the pending row when the
  // save is refused.
  jet::Row row = r.pendingRow;
  const std::vector<int> keyColumns = ConnectionState::KeyColumns(*table);
  for (std::size_t i = 0; i < row.size(); ++i) {
    const jet::Column& column = table->columns[i];
    jet::Value& value = row[i];
    // A number the caller set is kept; only a null one is filled in. The counter itself moves on
    // after all checks, so a refused row uses up no number.
    if (column.autoNumber && std::holds_alternative<std::monostate>(value)) value = index.nextNumber;
    const bool isNull = std::holds_alternative<std::monostate>(value);
    // Comes before the test for required fields, so a null key is reported as a key error even if
    // the column is also required.
    if (isNull && std::find(keyColumns.begin(), keyColumns.end(), static_cast<int>(i)) != keyColumns.end())
      Throw(E_FAIL, kEngine, "Index or primary key cannot contain a Null value.");
    // A yes/no column left null is let through even when it is required.
    if (isNull && column.notNull && column.type != jet::ColumnType::kBoolean)
      Throw(E_FAIL, kEngine,
            "The field " + Quote(table->name + "." + column.name) +
                " cannot contain a Null value because the Required property for this field is set to True. Enter a "
                "value in this field.");
    // The limit applies to kText columns alone, not to memos. The length comes from TextLength and
    // not from size(), because the text is UTF-8 and one character can take several bytes.
    if (const auto* text = std::get_if<std::string>(&value);
        text && column.type == jet::ColumnType::kText && values::TextLength(*text) > column.maxLength)
      Throw(DB_E_DATAOVERFLOW, kEngine,
            "The field " + Quote(table->name + "." + column.name) +
                " is too small to accept the amount of data you attempted to add. Try inserting or pasting less data.");
  }
  // What the checks above do not cover (a row too long for a page, a value too long for the file)
  // is found by laying the row out alone, so that one bad row is refused here and cannot fail the
  // whole file's write later.
  jet::Database single;
  // Holds the table's definition, this one row and no foreign keys, so the cost depends on the row
  // and not on the size of the table. The encoded image is thrown away.
  single.tables.push_back(jet::Table{table->name, jet::TableKind::kTable, table->columns, table->primaryKey, {}, {row}});
  std::vector<std::uint8_t> image;
  std::string why;
  if (!jet::EncodeDatabase(single, jet::NameCheck::kNone, &image, &why)) Throw(E_FAIL, kEngine, "The record cannot be saved: " + Ansi(why) + ".");
  std::string key;
  if (!keyColumns.empty()) {
    // Built after the auto-number was filled in, so that a key on an auto-number column compares
    // the final value.
    key = ConnectionState::KeyOf(keyColumns, row);
    if (index.keys.count(key))
      Throw(E_FAIL, kEngine,
            "The changes you requested to the table were not successful because they would create duplicate values in "
            "the index, primary key, or relationship.");
  }
  // Nothing is refused from here on. A number set by the caller pushes the counter up but never
  // down: with 5 as the next number, a row with 10 makes it 11 and a row with 3 leaves it at 5.
  for (std::size_t i = 0; i < row.size(); ++i)
    if (table->columns[i].autoNumber)
      if (const auto* n = std::get_if<std::int64_t>(&row[i])) index.nextNumber = std::max(index.nextNumber, *n + 1);
  if (!keyColumns.empty()) index.keys.insert(std::move(key));
  table->rows.push_back(row);
  r.rows.push_back(std::move(row));
  // The cursor rests on the saved row, so the caller can read back the auto-number it was given.
  r.position = r.rows.size() - 1;
  r.pending = false;
  // Marks the file as behind the model; closing the recordset or the connection, or the next
  // successful statement, writes it.
  c.dirty = true;
}

void Recordset::CancelUpdate() {
  RecordsetState& r = Mutable(state_, kRecordsetSource);
  r.RequireOpen();
  // Calling this without a pending row does nothing. The discarded values need no clearing,
  // because AddNew resets them.
  r.pending = false;
}

void Recordset::Close() {
  RecordsetState& r = Mutable(state_, kRecordsetSource);
  r.RequireOpen();
  // A row that was not saved with Update is discarded here, in contrast to MoveNext and AddNew,
  // which save it.
  r.pending = false;
  r.open = false;
  r.rows.clear();
  // The recordset is closed and has given up its connection before the write, so a failing write
  // still leaves it closed; the rows stay marked as unwritten in the connection. The local pointer
  // keeps the connection alive until the write is done.
  std::shared_ptr<ConnectionState> connection = std::move(r.connection);
  if (connection && connection->open && connection->dirty) connection->Write();
}

// ---- Catalog ----

HRESULT Catalog::CreateInstance() {
  created_ = true;
  // Creating the catalogue again detaches it from its earlier connection, so Create or
  // PutActiveConnection must follow before GetTables.
  connection_.reset();
  return S_OK;
}

// Writes an empty database file and leaves the catalogue attached to it through a connection state
// of its own. A file that already exists is refused, not overwritten.
void Catalog::Create(const std::string& connectionString) {
  if (!created_) Throw(E_POINTER, kCatalogSource, "The object reference is null.");
  Hit(Call::kCatalogCreate, kCatalogSource);
  std::string windowsPath;
  std::string nativePath;
  std::string engineType;
  ReadConnectionText(connectionString, kCatalogSource, &windowsPath, &nativePath, &engineType);
  // A connection text that names no engine type is accepted as well as type 5.
  if (!engineType.empty() && engineType != "5")
    Throw(E_FAIL, kEngine, "Could not create a database of engine type " + engineType + "; only type 5 is written.");
  std::error_code ec;
  if (nativePath.empty()) Throw(E_FAIL, kEngine, "Not a valid file name.");
  if (std::filesystem::exists(nativePath, ec)) Throw(DB_E_DATABASEEXISTS, kEngine, "Database already exists.");
  auto state = std::make_shared<ConnectionState>();
  state->windowsPath = windowsPath;
  state->nativePath = nativePath;
  std::string why;
  if (!jet::WriteDatabase(nativePath, state->db, &why))
    Throw(E_FAIL, kEngine, "Could not create file '" + windowsPath + "': " + Ansi(why) + ".");
  state->open = true;
  // Assigned only after the file was written, so a failed Create leaves the catalogue attached to
  // what it had before.
  connection_ = std::move(state);
}

void Catalog::PutActiveConnection(const Connection& connection) {
  if (!created_) Throw(E_POINTER, kCatalogSource, "The object reference is null.");
  if (!connection.state_ || !connection.state_->open)
    Throw(ADO_E_INVALIDCONNECTION, kCatalogSource,
          "The connection cannot be used to perform this operation. It is either closed or invalid in this context.");
  // Shares the state instead of copying it, so tables created through the connection appear in the
  // catalogue at once, and closing the connection closes it for the catalogue too.
  connection_ = connection.state_;
}

Tables Catalog::GetTables() const {
  if (!created_) Throw(E_POINTER, kCatalogSource, "The object reference is null.");
  if (!connection_ || !connection_->open)
    Throw(ADO_E_INVALIDCONNECTION, kCatalogSource, "The catalogue has no open connection.");
  Tables tables;
  tables.connection_ = connection_;
  return tables;
}

// ---- Faults ----

void ArmFault(Call call, unsigned nth, HRESULT error) {
  FaultState& f = Faults();
  // Arming starts from a fresh state, so the count and the `given` flag of an earlier fault do not
  // carry over. An nth of 0 leaves no fault armed.
  f = FaultState{};
  f.armed = nth > 0;
  f.call = call;
  f.nth = nth;
  f.error = error;
}
void DisarmFault() { Faults() = FaultState{}; }
// Lets a test tell a fault that was thrown from one whose nth call was never reached; ask before
// DisarmFault, which clears the answer.
bool FaultGiven() { return Faults().given; }

}  // namespace ado

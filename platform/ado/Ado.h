// ADO and ADOX over Access (Jet 4) files: the connection, the recordset with its fields, and the
// catalogue with its tables, columns and keys, as much of them as the Access exchange calls.
//
// Objects are reference-counted handles, as COM references are: a default-constructed handle is
// null, CreateInstance makes a new object, copying a handle shares the object, Release drops this
// handle's reference. Calling a method through a null handle throws ComError(E_POINTER).
//
// Every failure of a method is thrown as a ComError carrying the HRESULT, the name of the object
// that failed (its source) and a description; the caller catches it step by step. Only
// CreateInstance answers its HRESULT instead of throwing.
//
// A connection reads its Access file whole when it opens. Statements (Execute) write the file back
// whole at once; rows added through a recordset are written back when that recordset or the
// connection is closed, and a failed write is thrown from that Close (a connection dropped without
// Close still writes them, but can tell nobody of a failure). A connection's objects see only its
// own copy of the file.
//
// Text crosses this interface as Windows-1252 bytes, the code page the program stores; a character
// of a file that the code page lacks arrives as '?'. Paths are Windows paths (win::MapPath).
//
// The statements understood (keywords in any letter case, names in [brackets] or plain; a name
// never contains ']'):
//   create table [t] ( [c] type [not null] [primary key] , ... [, primary key ( [c] , ... )] )
//   alter table [t] add [column] [c] type [not null] [primary key]
//   delete from [t]
//   drop table [t]
//   select * from [t] [where true|false] [order by [c] [asc|desc] , ...]
// Types: SMALLINT, INT and INTEGER (Long), BYTE, BIT, CURRENCY, REAL (Single), FLOAT and DOUBLE (Double),
// DATETIME, CHAR(n), VARCHAR(n) and TEXT(n) (Text of n characters, n 1 to 255), TEXT, MEMO and
// LONGTEXT (Memo), IMAGE and LONGBINARY (OLE object), BINARY(n), and AUTOINCREMENT[(1,1)] or COUNTER
// (Long, numbered). A statement that does not parse is refused with DB_E_ERRORSINCOMMAND.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "platform/com/Com.h"

// ---- Result codes the layer throws (beyond those of platform/com) ----

// The statement text is not understood, or names a table or column that already exists.
inline constexpr HRESULT DB_E_ERRORSINCOMMAND = static_cast<HRESULT>(0x80040E14u);
// Catalog::Create on a path whose file exists.
inline constexpr HRESULT DB_E_DATABASEEXISTS = static_cast<HRESULT>(0x80040E17u);
// A field value that does not convert to its column's type, or a field that cannot take a value.
inline constexpr HRESULT DB_E_ERRORSOCCURRED = static_cast<HRESULT>(0x80040E21u);
// A query ordering by a column its table does not have (the name is taken for a parameter).
inline constexpr HRESULT DB_E_PARAMNOTOPTIONAL = static_cast<HRESULT>(0x80040E10u);
// A statement or query naming a table the file does not have.
inline constexpr HRESULT DB_E_NOTABLE = static_cast<HRESULT>(0x80040E37u);
// A text longer than its column holds, found when the row is saved.
inline constexpr HRESULT DB_E_DATAOVERFLOW = static_cast<HRESULT>(0x80040E57u);
// Either BOF or EOF is true: the operation needs a current record.
inline constexpr HRESULT ADO_E_NOCURRENTRECORD = static_cast<HRESULT>(0x800A0BCDu);
// An item asked of a collection by an index or a name that it does not hold.
inline constexpr HRESULT ADO_E_ITEMNOTFOUND = static_cast<HRESULT>(0x800A0CC1u);
// An operation the object does not allow in its present state (Update without AddNew, ...).
inline constexpr HRESULT ADO_E_ILLEGALOPERATION = static_cast<HRESULT>(0x800A0C93u);
// The object is closed / already open.
inline constexpr HRESULT ADO_E_OBJECTCLOSED = static_cast<HRESULT>(0x800A0E78u);
inline constexpr HRESULT ADO_E_OBJECTOPEN = static_cast<HRESULT>(0x800A0E79u);
// A recordset or catalogue given a connection that is null or closed.
inline constexpr HRESULT ADO_E_INVALIDCONNECTION = static_cast<HRESULT>(0x800A0E7Du);
// A connection text naming another provider.
inline constexpr HRESULT ADO_E_PROVIDERNOTFOUND = static_cast<HRESULT>(0x800A0E7Au);
// E_FAIL (platform/com) is what the file itself answers: no such file, not an Access file, a
// damaged file, a failed write, a null in a required or key column, a duplicate primary key.

namespace ado {

// The system's message text for an HRESULT, as the exchange's error text quotes it ("Unspecified
// error" for E_FAIL, ...); a code without a text of its own gives "IDispatch error #n" for the
// provider's range 0x80040200 to 0x8004FFFF and "Unknown error 0xXXXXXXXX" otherwise.
std::string ErrorMessageText(HRESULT result);

// The COM error object that every method throws.
class ComError : public std::exception {
 public:
  ComError(HRESULT result, std::string source, std::string description);
  HRESULT Error() const { return result_; }
  // ErrorMessageText(Error()).
  std::string ErrorMessage() const { return ErrorMessageText(result_); }
  // The failing object's name ("ADODB.Connection", ...) or the database engine's; empty when none.
  const std::string& Source() const { return source_; }
  // What went wrong, in a sentence (Windows-1252); empty when none.
  const std::string& Description() const { return description_; }
  const char* what() const noexcept override { return description_.c_str(); }

 private:
  HRESULT result_;
  std::string source_;
  std::string description_;
};

// ---- Values (OLE Automation variants) ----

enum VARENUM : std::uint16_t {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R4 = 4,
  VT_R8 = 5,
  VT_CY = 6,
  VT_DATE = 7,
  VT_BSTR = 8,
  VT_BOOL = 11,
  VT_DECIMAL = 14,
  VT_UI1 = 17,
  VT_ARRAY = 0x2000,
};
using VARTYPE = std::uint16_t;

inline constexpr std::int16_t VARIANT_TRUE = -1;
inline constexpr std::int16_t VARIANT_FALSE = 0;

// A fixed-point number: (sign ? -1 : 1) x (Hi32 x 2^64 + Lo64) / 10^scale.
struct DECIMAL {
  std::uint8_t scale = 0;
  std::uint8_t sign = 0;  // 0x80 when negative
  std::uint32_t Hi32 = 0;
  std::uint64_t Lo64 = 0;
};

// One value as it travels between the caller and a field. The scalar kinds share one 8-byte
// payload, read through the accessors as the variant's union is: iVal() is its low 16 bits, lVal()
// its low 32 bits, dblVal() all 8 bytes as a double, whatever `vt` says. A VT_BOOL holds
// VARIANT_TRUE (-1) or VARIANT_FALSE; a currency counts ten-thousandths; a date counts days from
// 30 December 1899 with the time as the fraction. VT_BSTR carries Windows-1252 text; VT_ARRAY |
// VT_UI1 a byte array (one dimension, lower bound 0).
class Variant {
 public:
  Variant() = default;  // VT_EMPTY
  static Variant Null();
  static Variant I2(std::int16_t value);
  static Variant I4(std::int32_t value);
  static Variant R4(float value);
  static Variant R8(double value);
  static Variant Cy(std::int64_t tenThousandths);
  static Variant Date(double days);
  static Variant Bool(bool value);
  static Variant UI1(std::uint8_t value);
  static Variant Decimal(const DECIMAL& value);
  static Variant Text(std::string windows1252);
  static Variant Bytes(std::vector<std::uint8_t> bytes);

  VARTYPE vt = VT_EMPTY;
  bool IsNull() const { return vt == VT_NULL; }
  bool IsEmpty() const { return vt == VT_EMPTY; }

  std::int16_t iVal() const { return static_cast<std::int16_t>(bits_); }
  std::int16_t boolVal() const { return iVal(); }
  std::int32_t lVal() const { return static_cast<std::int32_t>(bits_); }
  std::uint8_t bVal() const { return static_cast<std::uint8_t>(bits_); }
  float fltVal() const;
  double dblVal() const;
  double date() const { return dblVal(); }
  std::int64_t cyVal() const { return static_cast<std::int64_t>(bits_); }
  const DECIMAL& decVal() const { return decimal_; }
  const std::string& bstrVal() const { return text_; }
  const std::vector<std::uint8_t>& parray() const { return bytes_; }

 private:
  std::uint64_t bits_ = 0;
  DECIMAL decimal_;
  std::string text_;
  std::vector<std::uint8_t> bytes_;
};

// ---- Enumerations (the values ADO and ADOX give them) ----

enum CursorLocationEnum : int { adUseServer = 2, adUseClient = 3 };
enum CursorTypeEnum : int { adOpenForwardOnly = 0, adOpenKeyset = 1, adOpenDynamic = 2, adOpenStatic = 3 };
enum LockTypeEnum : int { adLockReadOnly = 1, adLockPessimistic = 2, adLockOptimistic = 3, adLockBatchOptimistic = 4 };
enum CommandTypeEnum : int { adCmdText = 1, adCmdTable = 2, adCmdUnknown = 8 };
enum ExecuteOptionEnum : int { adExecuteNoRecords = 0x80 };
enum ObjectStateEnum : int { adStateClosed = 0, adStateOpen = 1 };

enum DataTypeEnum : int {
  adEmpty = 0,
  adSmallInt = 2,
  adInteger = 3,
  adSingle = 4,
  adDouble = 5,
  adCurrency = 6,
  adDate = 7,
  adBSTR = 8,
  adBoolean = 11,
  adDecimal = 14,
  adTinyInt = 16,
  adUnsignedTinyInt = 17,
  adUnsignedSmallInt = 18,
  adUnsignedInt = 19,
  adBigInt = 20,
  adUnsignedBigInt = 21,
  adGUID = 72,
  adBinary = 128,
  adChar = 129,
  adWChar = 130,
  adNumeric = 131,
  adDBDate = 133,
  adDBTime = 134,
  adDBTimeStamp = 135,
  adVarNumeric = 139,
  adVarChar = 200,
  adLongVarChar = 201,
  adVarWChar = 202,
  adLongVarWChar = 203,
  adVarBinary = 204,
  adLongVarBinary = 205,
};

// Column::GetAttributes (ADOX).
enum ColumnAttributesEnum : int { adColFixed = 1, adColNullable = 2 };
// Field::GetAttributes (ADO).
enum FieldAttributeEnum : int {
  adFldUpdatable = 0x4,
  adFldFixed = 0x10,
  adFldIsNullable = 0x20,
  adFldMayBeNull = 0x40,
  adFldLong = 0x80,
};
enum KeyTypeEnum : int { adKeyPrimary = 1, adKeyForeign = 2, adKeyUnique = 3 };

// ---- Objects ----

class Recordset;
struct ConnectionState;
struct RecordsetState;
struct TableRef;

// Column types and sizes as the catalogue (ADOX) reports them: Text gives adVarWChar with its
// length in characters, Memo adLongVarWChar, Long adInteger, Integer adSmallInt, Byte
// adUnsignedTinyInt, Yes/No adBoolean, Currency adCurrency, Single adSingle, Double adDouble, Date
// adDate, OLE object adLongVarBinary, Binary adVarBinary with its length; DefinedSize is 0 for the
// types without a length. Attributes: adColNullable unless the column is required, adColFixed for
// the fixed-size types.
class Column {
 public:
  Column() = default;
  std::string GetName() const;
  DataTypeEnum GetType() const;
  long GetDefinedSize() const;
  long GetAttributes() const;

 private:
  friend class Columns;
  std::shared_ptr<const TableRef> table_;
  int index_ = -1;
};

class Columns {
 public:
  Columns() = default;
  long GetCount() const;
  // By position (VT_I2, VT_I4 or VT_UI1, from 0) or by name (VT_BSTR, letter case ignored);
  // ADO_E_ITEMNOTFOUND when there is none.
  Column GetItem(const Variant& index) const;

 private:
  friend class Table;
  friend class Key;
  std::shared_ptr<const TableRef> table_;
  std::vector<int> columns_;  // indexes into the table's columns, in this collection's order
};

// A key of a table: the primary key ("PrimaryKey", adKeyPrimary, its columns in key order) or a
// foreign key (adKeyForeign, its columns and the name of the table it refers to).
class Key {
 public:
  Key() = default;
  std::string GetName() const;
  KeyTypeEnum GetType() const;
  // Empty for a primary key.
  std::string GetRelatedTable() const;
  Columns GetColumns() const;

 private:
  friend class Keys;
  std::shared_ptr<const TableRef> table_;
  int index_ = -1;  // -1: the primary key; otherwise the foreign key's position
};

class Keys {
 public:
  Keys() = default;
  long GetCount() const;
  // By position or by name, as Columns::GetItem.
  Key GetItem(const Variant& index) const;

 private:
  friend class Table;
  std::shared_ptr<const TableRef> table_;
};

// A table of the catalogue. GetType answers "TABLE" for an ordinary table, "SYSTEM TABLE",
// "VIEW" or "LINK" for the others.
class Table {
 public:
  Table() = default;
  std::string GetName() const;
  std::string GetType() const;
  Columns GetColumns() const;
  Keys GetKeys() const;

 private:
  friend class Tables;
  std::shared_ptr<const TableRef> table_;
};

// The tables of a catalogue's connection, in the file's catalogue order, system tables included.
class Tables {
 public:
  Tables() = default;
  long GetCount() const;
  // By position or by name, as Columns::GetItem.
  Table GetItem(const Variant& index) const;

 private:
  friend class Catalog;
  std::shared_ptr<ConnectionState> connection_;
};

class Connection {
 public:
  Connection() = default;
  // A new closed connection; S_OK.
  [[nodiscard]] HRESULT CreateInstance();
  void Release() { state_.reset(); }
  explicit operator bool() const { return state_ != nullptr; }

  // Where cursors live; either value works the same here.
  void PutCursorLocation(CursorLocationEnum location);
  CursorLocationEnum GetCursorLocation() const;
  ObjectStateEnum GetState() const;

  // Opens the Access file named by the connection text, reading it whole:
  //   Provider=Microsoft.JET.OLEDB.4.0;Data Source=<path>;[Jet OLEDB:Engine Type=5;]
  // (property names in any letter case, blanks around them and '=' ignored; User ID, Password,
  // Mode and Persist Security Info are accepted and have no effect). The path is one value: a ';'
  // inside it that is not followed by a property name and '=' belongs to the path.
  // Throws: ADO_E_OBJECTOPEN when open; ADO_E_PROVIDERNOTFOUND for another provider; E_FAIL for a
  // text without a data source, a missing file ("Could not find file '<path>'."), a file that is
  // no Jet 4 Access file, is encrypted, protected by a password, damaged or cut off
  // ("Unrecognized database format '<path>': <the reason>.").
  void Open(const std::string& connectionString, const std::string& userId, const std::string& password,
            long options);

  // Runs one statement. A change is written to the file before this returns (a failed write is
  // thrown with E_FAIL and the change undone). *recordsAffected (when not null) becomes VT_I4: the
  // rows deleted, or 0. A select answers an open recordset unless options hold
  // adExecuteNoRecords; every other statement answers a null recordset.
  // Throws: ADO_E_OBJECTCLOSED; DB_E_ERRORSINCOMMAND for a statement not understood, a table or
  // column that exists already, a memo or OLE object key or a name holding ']'; DB_E_NOTABLE for a
  // missing table; DB_E_PARAMNOTOPTIONAL for a select ordered by a column the table lacks; E_FAIL
  // for a primary key added to a table that has one, a required or key column added to a table
  // that has rows, or a table dropped that another table's foreign key refers to.
  Recordset Execute(const std::string& commandText, Variant* recordsAffected, long options);

  // Writes pending rows to the file (a failed write is thrown with E_FAIL and leaves the
  // connection open) and closes. ADO_E_OBJECTCLOSED when closed.
  void Close();

 private:
  friend class Recordset;
  friend class Catalog;
  std::shared_ptr<ConnectionState> state_;
};

// A field of a recordset's current row. Types as Column reports them, except that DefinedSize is
// the storage size for the fixed-size types and Memo and OLE object fields carry adFldLong.
class Field {
 public:
  Field() = default;
  std::string GetName() const;
  DataTypeEnum GetType() const;
  long GetDefinedSize() const;
  long GetAttributes() const;

  // The current row's value, or the pending new row's after AddNew (VT_NULL until set): VT_BOOL,
  // VT_UI1, VT_I2, VT_I4, VT_CY, VT_R4, VT_R8, VT_DATE, VT_BSTR, VT_ARRAY | VT_UI1, VT_DECIMAL or
  // VT_NULL by the column's type. ADO_E_NOCURRENTRECORD at BOF or EOF.
  Variant GetValue() const;
  // Sets the field of the pending new row. The value is converted to the column's type now
  // (numbers between the number types with a range check, a number's text to a number, a date to
  // and from a number; VT_EMPTY and VT_NULL give null): DB_E_ERRORSOCCURRED when it does not
  // convert; ADO_E_ILLEGALOPERATION without a pending new row. Lengths are checked by Update.
  void PutValue(const Variant& value);
  // Appends text (VT_BSTR) to a Memo field or bytes (VT_ARRAY | VT_UI1) to an OLE object field of
  // the pending new row; the first call after AddNew replaces what the field held.
  // ADO_E_ILLEGALOPERATION for another field type or without a pending new row;
  // DB_E_ERRORSOCCURRED for a value of another kind.
  void AppendChunk(const Variant& data);

 private:
  friend class Fields;
  std::shared_ptr<RecordsetState> recordset_;
  int index_ = -1;
};

// The fields of a recordset, in the table's column order.
class Fields {
 public:
  Fields() = default;
  long GetCount() const;
  // By position or by name, as Columns::GetItem.
  Field GetItem(const Variant& index) const;

 private:
  friend class Recordset;
  std::shared_ptr<RecordsetState> recordset_;
};

// The rows of one table that a select chose, in its order, fixed when it opens (RecordCount is
// exact); rows added through it join its end.
class Recordset {
 public:
  Recordset() = default;
  // A new closed recordset; S_OK.
  [[nodiscard]] HRESULT CreateInstance();
  // The same by program identifier: "ADODB.Recordset" (letter case ignored); REGDB_E_CLASSNOTREG
  // for any other.
  [[nodiscard]] HRESULT CreateInstance(const std::string& progId);
  void Release() { state_.reset(); }
  explicit operator bool() const { return state_ != nullptr; }

  // Allowed while closed only (ADO_E_OBJECTOPEN); every cursor here is a static snapshot.
  void PutCursorType(CursorTypeEnum type);
  void PutCursorLocation(CursorLocationEnum location);
  ObjectStateEnum GetState() const;

  // Runs `source`, a select statement, on the open connection. Throws ADO_E_OBJECTOPEN;
  // ADO_E_INVALIDCONNECTION for a null or closed connection; DB_E_ERRORSINCOMMAND for a text
  // that is no select; DB_E_NOTABLE for a missing table; DB_E_PARAMNOTOPTIONAL for an order by a
  // column the table lacks.
  void Open(const std::string& source, const Connection& activeConnection, CursorTypeEnum cursorType,
            LockTypeEnum lockType, long options);

  long GetRecordCount() const;
  // EOF and BOF: no current row after the last / before the first.
  bool GetEndOfFile() const;
  bool GetBeginOfFile() const;
  // ADO_E_NOCURRENTRECORD when at EOF.
  void MoveNext();
  Fields GetFields() const;

  // Starts a pending new row, all fields null. A row already pending is saved first (Update), and
  // when that fails the failure is thrown and the pending row stays. ADO_E_ILLEGALOPERATION for a
  // read-only recordset.
  void AddNew();
  // Saves the pending new row into the table and makes it the current row. A required column or
  // a key column left null, or a duplicate primary key (text compared without letter case), is
  // thrown with E_FAIL; a text longer than its column with DB_E_DATAOVERFLOW; the row then stays
  // pending. ADO_E_ILLEGALOPERATION without a pending row.
  void Update();
  // Drops the pending new row; nothing happens without one.
  void CancelUpdate();
  // Drops a pending new row and writes the rows added to the file (E_FAIL when that fails; the
  // recordset is closed either way). ADO_E_OBJECTCLOSED when closed.
  void Close();

 private:
  friend class Connection;
  std::shared_ptr<RecordsetState> state_;
};

// The catalogue (ADOX) of an Access file.
class Catalog {
 public:
  Catalog() = default;
  // A new catalogue without a connection; S_OK.
  [[nodiscard]] HRESULT CreateInstance();
  void Release() {
    created_ = false;
    connection_.reset();
  }
  explicit operator bool() const { return created_; }

  // Creates a new, empty Access file from a connection text as Connection::Open reads it, and
  // makes an open connection to it the catalogue's. DB_E_DATABASEEXISTS when a file is there;
  // E_FAIL when it cannot be written.
  void Create(const std::string& connectionString);
  // ADO_E_INVALIDCONNECTION for a null or closed connection.
  void PutActiveConnection(const Connection& connection);
  // ADO_E_INVALIDCONNECTION without a connection.
  Tables GetTables() const;

 private:
  bool created_ = false;
  std::shared_ptr<ConnectionState> connection_;
};

// ---- Faults for tests ----

// The calls a test can make fail, to reach a caller's handling of a failure that a sound file
// never gives.
enum class Call {
  kConnectionOpen,
  kExecute,
  kCatalogCreate,
  kTablesItem,   // Tables::GetItem
  kColumnsItem,  // Columns::GetItem
  kColumnRead,   // Column::GetName, GetType, GetDefinedSize, GetAttributes
  kKeysItem,     // Keys::GetItem
  kKeyRead,      // Key::GetType, GetColumns, GetRelatedTable
  kRecordsetOpen,
  kFieldsItem,   // Fields::GetItem
  kFieldRead,    // Field::GetName, GetValue
  kFieldWrite,   // Field::PutValue, AppendChunk
  kAddNew,
  kUpdate,
};

// The nth call (from 1) of `call` after arming throws ComError(error); one fault per arming,
// arming again restarts the count.
void ArmFault(Call call, unsigned nth, HRESULT error = E_FAIL);
void DisarmFault();
// Whether the armed fault has been thrown.
bool FaultGiven();

}  // namespace ado

// The classes through which the desktop program, the HotSync conduit and the ActiveSync provider
// use the engine: CNoxDatabase (owner of one database handle), CNoxTable (statements on a
// database), CNoxRecordset (a result set with its cursor and typed getters) and CNoxBlob (reader
// and writer of one large value). The run context CNoxEnvironment and the storage context
// CZpoContext live in their own headers. Every operation forwards to the engine's functions and
// answers their 16-bit result code (0 success); the wrappers add 1230 (no handle, or the database
// is not open). Messages are in the handle's error text; a failure of a statement (insert, update,
// delete, describe, copy, select, sort, update of the current record) always leaves one: its own,
// or its code's meaning when the engine wrote none.
//
// Ownership: a CNoxDatabase owns its handle; a CNoxTable and a CNoxRecordset borrow one and must
// not outlive the database object it belongs to. A CNoxRecordset owns its result set; a text from
// GetText stays valid until the next text request, move or close of that recordset. A CNoxBlob
// owns its large-value descriptor only when it read it itself (LoadFromRecord, or GetBlob of a
// recordset, which hands over the descriptor it read). Every object is used on one thread.
//
// The wrapper classes declare what they take and hand out and nothing more: a caller that works
// on a handle or a result set directly (GetHandle, GetResultSet) includes the public header of
// what it uses (engine/PublicHeaders.cmake lists them with their reasons).
#pragma once

#include <cstdint>

#include "engine/NoxTypes.h"

class CNoxEnvironment;
struct NOX_BLOBDESC;
struct NOX_DB;
struct NOX_FLDVALUE;
struct NOX_RESULTSET;
struct NOX_TBLDESC;
struct NOX_VALUE;
class CNoxBlob;

class CNoxDatabase {
 public:
  // A closed desktop-file handle in host byte order; no handle when memory is short.
  CNoxDatabase();
  ~CNoxDatabase();
  CNoxDatabase(const CNoxDatabase&) = delete;
  CNoxDatabase& operator=(const CNoxDatabase&) = delete;

  // 1210 without a handle; 1100 for an empty path or one of 260 characters or more.
  [[nodiscard]] NOX_ERR SetParams(std::uint32_t creator, const char* path, const char* type, CNoxEnvironment* environment);
  void SetStorageKind(NOX_KIND kind);
  // 1: record contents in handheld (big-endian) byte order.
  void SetByteOrder(std::uint16_t handheld);

  // Both close an open database first. Create leaves the database closed.
  [[nodiscard]] NOX_ERR Create(const NOX_DBSIZES* sizes = nullptr);
  [[nodiscard]] NOX_ERR Open(bool withoutMap = false);
  NOX_ERR Close();
  [[nodiscard]] NOX_ERR Drop();

  bool IsOpen() const;
  // The storage records the handle counts in its open database: as the open found them, then
  // following the records the engine adds and removes; 0 without a handle.
  std::uint16_t GetRecordCount() const;
  NOX_DB* GetHandle() const { return db_; }
  const char* GetErrorText() const;
  // The system's error code under the handle's last failure (see NOX_DB::systemError); 0: none.
  std::uint32_t GetSystemError() const;

  // The sync stamp; a closed database is opened for the call and closed again.
  [[nodiscard]] NOX_ERR SetStamp(std::uint32_t stamp);
  [[nodiscard]] NOX_ERR GetStamp(std::uint32_t* stamp);
  // The purge after a HotSync (nothing for handheld-kind storage), opening around it as above.
  [[nodiscard]] NOX_ERR HotSyncClearRec(bool directoryOnly);
  [[nodiscard]] NOX_ERR GetTableNums(std::uint16_t* count);
  // Capacities of the database, opening around the call when it is closed.
  [[nodiscard]] NOX_ERR GetDBInfo(NOX_DBSIZES* sizes);

  // Raw storage operations on storage record numbers (not row ids) of the open database: 1230
  // when it is not open, 1390 when the storage layer refuses. The product reads and writes
  // stored records through engine/NoxRawRecords.h, which answers the storage layer's own result;
  // these stay the class's published calls for callers that need only success or failure.
  [[nodiscard]] NOX_ERR GetRecordSize(std::uint16_t record, std::uint16_t* size);
  [[nodiscard]] NOX_ERR ReadRecord(std::uint16_t record, void* buffer, std::uint16_t length);
  [[nodiscard]] NOX_ERR WriteRecord(std::uint16_t record, const void* buffer, std::uint16_t length);
  [[nodiscard]] NOX_ERR ResizeRecord(std::uint16_t record, std::uint16_t size);
  [[nodiscard]] NOX_ERR GetRecordAttr(std::uint16_t record, std::uint16_t* attr);
  [[nodiscard]] NOX_ERR SetRecordAttr(std::uint16_t record, std::uint16_t attr);

  // Copies every live record into a new database of the given creator, path and kind, with the
  // given capacities or else this database's; reopens this one when it was open. 1390 on failure.
  [[nodiscard]] NOX_ERR CopyDatabase(std::uint32_t creator, const char* path, NOX_KIND kind, const NOX_DBSIZES* sizes = nullptr);
  // Copies the database to the new place, drops it here and points the handle there. Outside
  // handheld-kind storage a card must be known: else 1400.
  [[nodiscard]] NOX_ERR MoveDatabase(std::uint32_t creator, const char* path, NOX_KIND kind, const NOX_DBSIZES* sizes = nullptr);
  // Rebuilds `target` as a table-by-table copy of this database (tables whose name begins with
  // "_" only when `withHidden`), with the given capacities or else this database's; numbers land
  // in the target's byte order.
  [[nodiscard]] NOX_ERR CopyTo(CNoxDatabase* target, bool withHidden, const NOX_DBSIZES* sizes = nullptr);

 private:
  // Runs `call` with the database open, opening (without map when asked) and closing again when
  // it was closed.
  template <typename Call>
  [[nodiscard]] NOX_ERR WithOpen(Call call);
  [[nodiscard]] NOX_ERR RawFailure(NOX_RCDERR err) const;

  NOX_DB* db_ = nullptr;
};

class CNoxTable {
 public:
  CNoxTable() = default;
  explicit CNoxTable(NOX_DB* db) : db_(db) {}
  ~CNoxTable() { db_ = nullptr; }
  void SetHandle(NOX_DB* db) { db_ = db; }

  [[nodiscard]] NOX_ERR ExecuteInsert(const char* statement);
  [[nodiscard]] NOX_ERR ExecuteUpdate(const char* statement);
  // Deletes the rows `whereText` selects (every row for none or an empty text).
  [[nodiscard]] NOX_ERR DeleteWhere(const char* tableName, const char* whereText);
  // The working descriptor; free it with FreeTableDesc.
  [[nodiscard]] NOX_ERR DescribeTable(const char* tableName, NOX_TBLDESC** desc);
  [[nodiscard]] NOX_ERR FreeTableDesc(NOX_TBLDESC* desc);
  // Copies the table's definition (and its records when `withRecords`) under `newName` (none: the
  // same name) into `target` (none: this database, which then needs a new name).
  [[nodiscard]] NOX_ERR CopyTable(const char* tableName, const char* newName, CNoxDatabase* target, bool withRecords);
  // 0 when the name (trimmed, unbracketed) may name a table, else 1100.
  [[nodiscard]] static NOX_ERR CheckTableName(const char* name);

 private:
  bool Ready() const;
  void TellStatement(const char* statement) const;
  NOX_DB* db_ = nullptr;
};

class CNoxRecordset {
 public:
  CNoxRecordset() = default;
  explicit CNoxRecordset(NOX_DB* db) : db_(db) {}
  explicit CNoxRecordset(const CNoxDatabase& database) : db_(database.GetHandle()) {}
  ~CNoxRecordset();
  CNoxRecordset(const CNoxRecordset&) = delete;
  CNoxRecordset& operator=(const CNoxRecordset&) = delete;
  void SetHandle(NOX_DB* db) { db_ = db; }

  // Selects the rows of `tableName` that `whereText` picks (none or empty: every row), ordered by
  // `orderText` (none: record-id list order). A text that does not parse leaves no result set.
  [[nodiscard]] NOX_ERR Open(const char* tableName, const char* whereText = nullptr, const char* orderText = nullptr);
  NOX_ERR Close();
  [[nodiscard]] NOX_ERR Sort(const char* orderText);
  // Orders the rows by which of `values` their field equals, the others last; cursor to the first.
  [[nodiscard]] NOX_ERR OrderByValues(const char* fieldName, const NOX_VALUE* values, int count);

  std::uint16_t GetRecordCount() const;
  [[nodiscard]] NOX_ERR Move(std::int16_t offset);
  [[nodiscard]] NOX_ERR GetCurrRcdID(std::uint16_t* rowID) const;
  [[nodiscard]] NOX_ERR UpdateCurrent(NOX_FLDVALUE* values, int count);
  [[nodiscard]] NOX_ERR DeleteCurrRecord();

  // The typed getters read the record under the cursor. The number getters set *error to 1 when
  // the engine refuses, else 0; by name, a field the table lacks answers 0 and leaves *error.
  [[nodiscard]] NOX_ERR GetValue(std::uint16_t fldOrder, NOX_VALUE* value);
  [[nodiscard]] NOX_ERR GetValueByName(const char* fieldName, NOX_VALUE* value);
  const char* GetText(std::uint16_t fldOrder);
  const char* GetTextByName(const char* fieldName);
  std::int32_t GetLong(std::uint16_t fldOrder, int* error);
  std::int32_t GetLongByName(const char* fieldName, int* error);
  std::uint32_t GetULong(std::uint16_t fldOrder, int* error);
  std::uint32_t GetULongByName(const char* fieldName, int* error);
  double GetDouble(std::uint16_t fldOrder, int* error);
  double GetDoubleByName(const char* fieldName, int* error);
  std::int64_t GetCurrency(std::uint16_t fldOrder, int* error);
  std::int64_t GetCurrencyByName(const char* fieldName, int* error);
  // Hands `blob` the field's large value (its descriptor as the record holds it now) and records
  // the field's type as the value's kind.
  [[nodiscard]] NOX_ERR GetBlob(std::uint16_t fldOrder, CNoxBlob* blob);
  [[nodiscard]] NOX_ERR GetBlobByName(const char* fieldName, CNoxBlob* blob);

  NOX_RESULTSET* GetResultSet() const { return resultSet_; }

 private:
  [[nodiscard]] NOX_ERR Select(const char* tableName, const char* whereText, const char* orderText);
  [[nodiscard]] NOX_ERR FieldOrder(const char* fieldName, std::uint16_t* order) const;
  template <typename T, typename Getter>
  T GetNumber(std::uint16_t fldOrder, int* error, Getter getter);
  template <typename T, typename Getter>
  T GetNumberByName(const char* fieldName, int* error, Getter getter);

  NOX_RESULTSET* resultSet_ = nullptr;
  NOX_DB* db_ = nullptr;
};

class CNoxBlob {
 public:
  CNoxBlob() = default;
  ~CNoxBlob();
  CNoxBlob(const CNoxBlob&) = delete;
  CNoxBlob& operator=(const CNoxBlob&) = delete;

  // Uses `desc` (may be null) without owning it.
  void Attach(NOX_DB* db, NOX_BLOBDESC* desc);
  // Stores `kind` in the descriptor and writes the descriptor back into its record.
  [[nodiscard]] NOX_ERR SetMode(std::uint8_t kind);
  // Reads the descriptor of image or blob field `fldOrder` of record `rowID` and owns it; the
  // handle comes from Attach. 1100 without descriptor or handle, or for another field type.
  [[nodiscard]] NOX_ERR LoadFromRecord(NOX_TBLDESC* table, std::uint16_t fldOrder, std::uint16_t rowID);

  [[nodiscard]] NOX_ERR Read(void* buffer, std::uint32_t offset, std::uint32_t length);
  [[nodiscard]] NOX_ERR Write(const void* buffer, std::uint32_t offset, std::uint32_t length);
  [[nodiscard]] NOX_ERR Resize(std::uint32_t length);
  std::uint32_t GetSize() const;

 private:
  friend class CNoxRecordset;
  // Takes the 212 descriptor bytes of a value read from a record as its own descriptor.
  [[nodiscard]] NOX_ERR Adopt(NOX_DB* db, const NOX_VALUE& value);
  void FreeOwned();

  NOX_DB* db_ = nullptr;
  NOX_BLOBDESC* desc_ = nullptr;
  bool ownsDesc_ = false;
};

/*
 * Turns calls on four small classes into calls on the engine's functions, which all work on one
 * shared NOX_DB handle. CNoxDatabase creates that handle, opens, closes, copies and deletes it;
 * tables, recordsets and blobs only borrow the pointer. SetParams has to name the file before
 * Create or Open, and the statement and select calls need the database open. A select parses its
 * where and sort texts into clauses, hands them to the engine and keeps the result set, from which
 * the getters read the current record. A large value leaves a recordset as a descriptor copied
 * into a CNoxBlob, which then reads and writes through the same handle.
 */
#include "engine/NoxClasses.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "engine/Nox.h"
#include "engine/NoxCatalog.h"
#include "engine/NoxCursor.h"
#include "engine/NoxEnvironment.h"
#include "engine/NoxKeyTuple.h"
#include "engine/NoxRawRecords.h"
#include "engine/NoxSelect.h"
#include "engine/NoxStatements.h"
#include "engine/NoxTableCopy.h"
#include "engine/NoxRecord.h"
#include "engine/NoxResultText.h"
#include "engine/NoxUpdate.h"
#include "engine/sql/NoxWhere.h"

namespace {

// Longest path accepted, terminator not counted: 259 characters pass, 260 are refused. SetParams
// and MoveDatabase copy strlen(path) bytes into a field they have just zeroed, so this limit must
// stay below the size of NOX_DB::path, or the copy overruns it or loses its terminator.
constexpr std::size_t kMaxPath = 259;

// The two types whose record value is a blob descriptor. GetBlob and LoadFromRecord test this
// before the payload is copied as one.
bool IsLargeType(NOX_TYPE type) { return type == NOX_IMAGE || type == NOX_BLOB; }

// Parsed clauses must go back through the engine's own free functions, not plain delete. Holding
// them in these pointers frees them on every early return too; unique_ptr does not call the
// deleter for null.
struct WhereDeleter {
  void operator()(NOX_WHERE* where) const { NoxFreeWhereClause(where); }
};
struct SortDeleter {
  void operator()(NOX_SORTLIST* sort) const { NoxFreeSortClause(sort); }
};
using WherePtr = std::unique_ptr<NOX_WHERE, WhereDeleter>;
using SortPtr = std::unique_ptr<NOX_SORTLIST, SortDeleter>;

// Parses a where text over `tableName`; none or a blank text gives no clause.
NOX_ERR ParseWhere(NOX_DB* db, const char* tableName, const char* whereText, WherePtr* where) {
  // Starts null and is handed over whatever the result, so anything the parser leaves behind on a
  // failure is still freed, and a text without a clause gives an empty pointer.
  NOX_WHERE* parsed = nullptr;
  const NOX_ERR err = NoxParseWhereClause(db, tableName, whereText, &parsed);
  where->reset(parsed);
  return err;
}

// Same ownership rule as ParseWhere: the caller's pointer takes over the list even when the code
// is a failure.
NOX_ERR ParseSort(NOX_DB* db, const char* tableName, const char* orderText, SortPtr* sort) {
  NOX_SORTLIST* parsed = nullptr;
  const NOX_ERR err = NoxParseSortClause(db, tableName, orderText, &parsed);
  sort->reset(parsed);
  return err;
}

// Returns a copy, so the name stays usable while the engine works on the result set; empty without
// a result set or descriptor.
std::string TableNameOf(const NOX_RESULTSET* resultSet) {
  return resultSet && resultSet->desc ? std::string(resultSet->desc->Name()) : std::string();
}

}  // namespace

// --- CNoxDatabase ----------------------------------------------------------------------------------

CNoxDatabase::CNoxDatabase() : db_(new (std::nothrow) NOX_DB{}) {}

// The order matters: closing and freeing the key tuple buffer both need the handle, so it is
// deleted last.
CNoxDatabase::~CNoxDatabase() {
  if (!db_) return;
  // A destructor has no one to tell of a failed close; callers that care call Close() first.
  if (IsOpen()) (void)NoxCloseDatabase(db_);
  if (db_->keyTupleBuffer) NoxRcdArrayFree(db_);
  delete db_;
}

// All refusals come before the first write, so a refused call leaves the handle as it was. The
// environment is kept as a bare pointer and used later by CopyDatabase, MoveDatabase and the
// statement watch, so it must outlive its use through this handle.
NOX_ERR CNoxDatabase::SetParams(std::uint32_t creator, const char* path, const char* type,
                                CNoxEnvironment* environment) {
  if (!db_) return NOX_ERR_NO_MEMORY;
  if (!path || path[0] == '\0' || std::strlen(path) > kMaxPath) return NOX_ERR_PARAM;
  db_->environment = environment;
  db_->creator = creator;
  std::memset(db_->type, 0, sizeof db_->type);
  // A short type is padded with zeros by the memset above; one as long as the field or longer
  // fills it completely and leaves no terminator, so the field must be read by its size.
  if (type) std::memcpy(db_->type, type, strnlen(type, sizeof db_->type));
  std::memset(db_->path, 0, sizeof db_->path);
  std::memcpy(db_->path, path, std::strlen(path));
  return NOX_OK;
}

void CNoxDatabase::SetStorageKind(NOX_KIND kind) {
  if (db_) db_->storageKind = kind;
}

void CNoxDatabase::SetByteOrder(std::uint16_t handheld) {
  if (db_) db_->handheldByteOrder = handheld;
}

// A failed close stops the call here, before the engine touches the file.
NOX_ERR CNoxDatabase::Create(const NOX_DBSIZES* sizes) {
  if (const NOX_ERR err = Close(); err != NOX_OK) return err;
  return NoxCreateDatabase(db_, sizes);
}

NOX_ERR CNoxDatabase::Open(bool withoutMap) {
  if (const NOX_ERR err = Close(); err != NOX_OK) return err;
  return NoxUseDatabase(db_, withoutMap);
}

// Closing a closed database is a success, which lets Create, Open and Drop call this without
// asking first.
NOX_ERR CNoxDatabase::Close() {
  // NoxCloseDatabase leaves the handle closed whatever happens.
  return IsOpen() ? NoxCloseDatabase(db_) : NOX_OK;
}

NOX_ERR CNoxDatabase::Drop() {
  if (const NOX_ERR err = Close(); err != NOX_OK) return err;
  return NoxDropDatabase(db_);
}

// A missing handle counts as closed, so a true answer also means db_ may be dereferenced.
bool CNoxDatabase::IsOpen() const { return db_ && db_->openDatabase != 0; }

std::uint16_t CNoxDatabase::GetRecordCount() const { return db_ ? db_->recordCount : 0; }

const char* CNoxDatabase::GetErrorText() const { return db_ ? db_->errorText : ""; }
std::uint32_t CNoxDatabase::GetSystemError() const { return db_ ? db_->systemError : 0; }

// Leaves the database as it found it: one that was open stays open. The call's failure outranks
// the close's: if the call answers 1390 and the close fails too, the caller gets 1390; if the call
// answers 0, the caller gets the close's code, since the work may not have been stored.
template <typename Call>
NOX_ERR CNoxDatabase::WithOpen(Call call) {
  const bool wasOpen = IsOpen();
  if (!wasOpen) {
    if (const NOX_ERR err = NoxUseDatabase(db_, false); err != NOX_OK) return err;
  }
  const NOX_ERR result = call();
  if (wasOpen) return result;
  const NOX_ERR closed = NoxCloseDatabase(db_);
  return result != NOX_OK ? result : closed;
}

NOX_ERR CNoxDatabase::SetStamp(std::uint32_t stamp) {
  return WithOpen([&] { return NoxSetDBStamp(db_, stamp); });
}

NOX_ERR CNoxDatabase::GetStamp(std::uint32_t* stamp) {
  return WithOpen([&] { return NoxGetDBStamp(db_, stamp); });
}

// Handheld-kind storage is answered before WithOpen, so a closed database is not even opened for
// it.
NOX_ERR CNoxDatabase::HotSyncClearRec(bool directoryOnly) {
  if (db_ && db_->storageKind == NOX_KIND_HANDHELD) return NOX_OK;
  return WithOpen([&] { return NoxHotSyncClearRec(db_, directoryOnly); });
}

// Does not open a closed database, unlike GetDBInfo and the stamp calls.
NOX_ERR CNoxDatabase::GetTableNums(std::uint16_t* count) { return NoxGetTableNums(db_, count); }

NOX_ERR CNoxDatabase::GetDBInfo(NOX_DBSIZES* sizes) {
  return WithOpen([&] { return NoxGetDBSizes(db_, sizes); });
}

// Folds every storage-layer failure into one code; the particular NOX_RCDERR is lost here.
NOX_ERR CNoxDatabase::RawFailure(NOX_RCDERR err) const { return err == NOX_RCDERR_NONE ? NOX_OK : NOX_ERR_STORAGE; }

NOX_ERR CNoxDatabase::GetRecordSize(std::uint16_t record, std::uint16_t* size) {
  if (!IsOpen()) return NOX_ERR_NOT_OPEN;
  return RawFailure(NoxGetStoredSize(db_, record, size));
}

NOX_ERR CNoxDatabase::ReadRecord(std::uint16_t record, void* buffer, std::uint16_t length) {
  if (!IsOpen()) return NOX_ERR_NOT_OPEN;
  // The 0 is the offset: reading, like writing below, starts at the first byte of the record.
  return RawFailure(NoxReadStored(db_, record, buffer, 0, length));
}

NOX_ERR CNoxDatabase::WriteRecord(std::uint16_t record, const void* buffer, std::uint16_t length) {
  if (!IsOpen()) return NOX_ERR_NOT_OPEN;
  return RawFailure(NoxWriteStored(db_, record, buffer, 0, length));
}

NOX_ERR CNoxDatabase::ResizeRecord(std::uint16_t record, std::uint16_t size) {
  if (!IsOpen()) return NOX_ERR_NOT_OPEN;
  return RawFailure(NoxResizeStored(db_, record, size));
}

NOX_ERR CNoxDatabase::GetRecordAttr(std::uint16_t record, std::uint16_t* attr) {
  if (!IsOpen()) return NOX_ERR_NOT_OPEN;
  return RawFailure(NoxGetStoredAttr(db_, record, attr));
}

NOX_ERR CNoxDatabase::SetRecordAttr(std::uint16_t record, std::uint16_t attr) {
  if (!IsOpen()) return NOX_ERR_NOT_OPEN;
  return RawFailure(NoxSetStoredAttr(db_, record, attr));
}

// Closes this database for the copy and reopens it afterwards even when the copy failed, so the
// caller keeps its open handle. A failed copy outranks a failed reopen. When only the reopen
// fails, its code is returned although the copy exists.
NOX_ERR CNoxDatabase::CopyDatabase(std::uint32_t creator, const char* path, NOX_KIND kind, const NOX_DBSIZES* sizes) {
  if (!db_) return NOX_ERR_PARAM;
  NOX_DBSIZES own{};
  // Failing to read the own capacities matters only when the caller gave none to use instead.
  if (const NOX_ERR err = GetDBInfo(&own); err != NOX_OK && !sizes) return err;
  const bool wasOpen = IsOpen();
  if (const NOX_ERR err = Close(); err != NOX_OK) return err;
  const std::uint16_t volume = db_->environment ? db_->environment->GetCardVolume() : 0;
  const NOX_ERR copied = NoxCopyDatabaseFile(db_, creator, path, kind, volume, sizes ? sizes : &own);
  // Reopens with Open's default, withoutMap false, whatever mode the database was opened in
  // before.
  const NOX_ERR reopened = wasOpen ? Open() : NOX_OK;
  if (copied != NOX_OK) return NOX_ERR_STORAGE;
  return reopened;
}

// Copies first and drops second, so a failure at any step before the drop leaves the source in
// place. The handle is pointed at the new place only after the drop has succeeded.
NOX_ERR CNoxDatabase::MoveDatabase(std::uint32_t creator, const char* path, NOX_KIND kind, const NOX_DBSIZES* sizes) {
  if (!db_) return NOX_ERR_PARAM;
  if (kind != NOX_KIND_HANDHELD && (!db_->environment || db_->environment->GetCardVolume() == 0)) {
    NoxSetError(db_, "Function:MoveDatabase,There is no card on this palm, so cannot move the database to card!");
    return NOX_ERR_NO_CARD;
  }
  // The handle takes the new path afterwards: one that does not fit it is refused before the copy.
  if (!path || path[0] == '\0' || std::strlen(path) > kMaxPath) return NOX_ERR_PARAM;
  // Taken now because Drop closes the database, after which the earlier state could no longer be
  // told.
  const bool wasOpen = IsOpen();
  // CopyDatabase also fails when the source could not be reopened, and then the source is not
  // dropped even though the copy was made.
  if (CopyDatabase(creator, path, kind, sizes) != NOX_OK) return NOX_ERR_STORAGE;
  // Drop finds the file through the creator, path and kind still in the handle, so these may
  // change only after it. If it fails, the handle goes on naming the old place and the copy stays
  // at the new one.
  if (const NOX_ERR err = Drop(); err != NOX_OK) return err;
  db_->creator = creator;
  db_->storageKind = kind;
  std::memset(db_->path, 0, sizeof db_->path);
  std::memcpy(db_->path, path, std::strlen(path));
  return wasOpen ? Open() : NOX_OK;
}

// This database's capacities are read only when the caller passes none, so their failure can only
// matter then.
NOX_ERR CNoxDatabase::CopyTo(CNoxDatabase* target, bool withHidden, const NOX_DBSIZES* sizes) {
  if (!db_ || !target || !target->db_) return NOX_ERR_PARAM;
  NOX_DBSIZES own{};
  if (!sizes) {
    if (const NOX_ERR err = GetDBInfo(&own); err != NOX_OK) return err;
  }
  return NoxCopyDatabase(db_, target->db_, withHidden, sizes ? sizes : &own);
}

// --- CNoxTable -------------------------------------------------------------------------------------

bool CNoxTable::Ready() const { return db_ && db_->openDatabase != 0; }

// Does nothing without an environment or a watch. A null statement reaches the watch as an empty
// text.
void CNoxTable::TellStatement(const char* statement) const {
  if (db_ && db_->environment) {
    if (CNoxStatementWatch* watch = db_->environment->GetStatementWatch()) watch->StatementStarts(statement ? statement : "");
  }
}

// The watch is told before the open check, so it also hears of statements refused with 1230. That
// check sits inside NoxReported so that the refusal is reported like any engine failure.
NOX_ERR CNoxTable::ExecuteInsert(const char* statement) {
  TellStatement(statement);
  return NoxReported(db_, [&] { return Ready() ? NoxExecInsertSQL(db_, statement) : NOX_ERR_NOT_OPEN; });
}

NOX_ERR CNoxTable::ExecuteUpdate(const char* statement) {
  TellStatement(statement);
  return NoxReported(db_, [&] { return Ready() ? NoxExecUpdateSQL(db_, statement) : NOX_ERR_NOT_OPEN; });
}

// Parse and delete share one NoxReported call, so either failure is reported the same way.
NOX_ERR CNoxTable::DeleteWhere(const char* tableName, const char* whereText) {
  return NoxReported(db_, [&] {
    if (!Ready()) return NOX_ERR_NOT_OPEN;
    WherePtr where;
    // Must return on a failed parse: a null clause means every row to NoxDelete, so going on would
    // empty the table over a mistyped condition.
    if (const NOX_ERR err = ParseWhere(db_, tableName, whereText, &where); err != NOX_OK) return err;
    return NoxDelete(db_, tableName, where.get());
  });
}

NOX_ERR CNoxTable::DescribeTable(const char* tableName, NOX_TBLDESC** desc) {
  return NoxReported(db_, [&] { return Ready() ? NoxLoadTableDesc(db_, tableName, desc) : NOX_ERR_NOT_OPEN; });
}

NOX_ERR CNoxTable::FreeTableDesc(NOX_TBLDESC* desc) { return NoxFreeTableDesc(desc); }

NOX_ERR CNoxTable::CopyTable(const char* tableName, const char* newName, CNoxDatabase* target, bool withRecords) {
  return NoxReported(db_, [&] {
    if (!Ready()) return NOX_ERR_NOT_OPEN;
    // Without a target the copy lands in the source's own handle.
    return NoxCopyTable(db_, tableName, newName, target ? target->GetHandle() : db_, withRecords);
  });
}

// Checks the prepared form, not the raw text, so brackets and outer blanks do not count towards
// the length. The longest name that passes has NOX_NAME_SIZE - 1 characters, which leaves room for
// the terminator.
NOX_ERR CNoxTable::CheckTableName(const char* name) {
  if (!name) return NOX_ERR_PARAM;
  const std::string prepared = nox::schema::PrepareName(name);
  if (prepared.empty() || prepared.size() >= NOX_NAME_SIZE || !NoxIsLegalName(prepared.c_str())) return NOX_ERR_PARAM;
  return NOX_OK;
}

// --- CNoxRecordset ---------------------------------------------------------------------------------

CNoxRecordset::~CNoxRecordset() { Close(); }

// Select has several ways to fail; wrapping it whole gives each of them a report.
NOX_ERR CNoxRecordset::Open(const char* tableName, const char* whereText, const char* orderText) {
  return NoxReported(db_, [&] { return Select(tableName, whereText, orderText); });
}

// A closed database or null table name is refused before Close, so the previous result set
// survives. Past that point it is gone, and a failed parse leaves the recordset empty. The parsed
// clauses are freed when this returns.
NOX_ERR CNoxRecordset::Select(const char* tableName, const char* whereText, const char* orderText) {
  if (!db_ || db_->openDatabase == 0 || !tableName) return NOX_ERR_NOT_OPEN;
  Close();
  // Not cut to the 47 characters a name may have: a cut name could name another table, and the
  // engine refuses the long one.
  const std::string name = nox::schema::PrepareName(tableName);
  WherePtr where;
  if (whereText && whereText[0] != '\0') {
    if (const NOX_ERR err = ParseWhere(db_, name.c_str(), whereText, &where); err != NOX_OK) return err;
  }
  SortPtr sort;
  // Unlike the where text, an empty order text still goes to the parser.
  if (orderText) {
    if (const NOX_ERR err = ParseSort(db_, name.c_str(), orderText, &sort); err != NOX_OK) return err;
  }
  return NoxSelect(db_, name.c_str(), where.get(), sort.get(), &resultSet_);
}

// Clearing the pointer makes a second Close, such as the destructor's, harmless.
NOX_ERR CNoxRecordset::Close() {
  if (resultSet_) NoxFreeResultSet(resultSet_);
  resultSet_ = nullptr;
  return NOX_OK;
}

// No text or no result set is a success with nothing done. The text is parsed before any row
// moves, so a bad one leaves the order as it was. The handle comes from the result set, since
// SetHandle may have changed db_ after the select.
NOX_ERR CNoxRecordset::Sort(const char* orderText) {
  if (!orderText || !resultSet_) return NOX_OK;
  SortPtr sort;
  const std::string table = TableNameOf(resultSet_);
  if (const NOX_ERR err =
          NoxReported(resultSet_->db, [&] { return ParseSort(resultSet_->db, table.c_str(), orderText, &sort); });
      err != NOX_OK) {
    return err;
  }
  SortResultSet(resultSet_, sort.get());
  // Sorting may put another row under the cursor, so the current record is fetched again.
  FetchCurrRcd(resultSet_);
  return NOX_OK;
}

NOX_ERR CNoxRecordset::OrderByValues(const char* fieldName, const NOX_VALUE* values, int count) {
  // The result set check must precede FieldOrder, which dereferences it.
  if (!fieldName || !values || count <= 0 || !resultSet_) return NOX_ERR_PARAM;
  std::uint16_t order = 0;
  if (const NOX_ERR err = FieldOrder(fieldName, &order); err != NOX_OK) return err;
  return NoxSortByValueList(resultSet_, order, values, count);
}

// A failure, too, reads as 0, so 0 does not prove an empty selection.
std::uint16_t CNoxRecordset::GetRecordCount() const {
  std::uint16_t count = 0;
  return NoxGetRcdCount(resultSet_, &count) == NOX_OK ? count : 0;
}

NOX_ERR CNoxRecordset::Move(std::int16_t offset) { return NoxMoveCursor(resultSet_, offset); }

NOX_ERR CNoxRecordset::GetCurrRcdID(std::uint16_t* rowID) const { return NoxGetCurrRcdIndex(resultSet_, rowID); }

// The row id is asked for first; a failure there returns before the result set is dereferenced
// below.
NOX_ERR CNoxRecordset::UpdateCurrent(NOX_FLDVALUE* values, int count) {
  std::uint16_t rowID = 0;
  if (const NOX_ERR err = NoxGetCurrRcdIndex(resultSet_, &rowID); err != NOX_OK) return err;
  const std::string table = TableNameOf(resultSet_);
  const NOX_ERR err =
      NoxReported(resultSet_->db, [&] { return NoxUpdateARecord(resultSet_->db, table.c_str(), rowID, values, count); });
  // Runs after a failed update as well, so the getters see the record as it now stands; the
  // update's own code is still what the caller gets.
  FetchCurrRcd(resultSet_);
  return err;
}

NOX_ERR CNoxRecordset::DeleteCurrRecord() { return NoxDeleteCurrRecord(resultSet_); }

// Precondition: resultSet_ is not null. Each caller tests it first.
NOX_ERR CNoxRecordset::FieldOrder(const char* fieldName, std::uint16_t* order) const {
  return NoxGetFldOrderByName(resultSet_->desc.get(), fieldName, order);
}

NOX_ERR CNoxRecordset::GetValue(std::uint16_t fldOrder, NOX_VALUE* value) {
  return NoxGetValue(resultSet_, fldOrder, value);
}

NOX_ERR CNoxRecordset::GetValueByName(const char* fieldName, NOX_VALUE* value) {
  if (!fieldName || !resultSet_) return NOX_ERR_PARAM;
  std::uint16_t order = 0;
  if (const NOX_ERR err = FieldOrder(fieldName, &order); err != NOX_OK) return err;
  return GetValue(order, value);
}

const char* CNoxRecordset::GetText(std::uint16_t fldOrder) { return NoxGetValueText(resultSet_, fldOrder); }

// Null stands for a missing name, no result set or an unknown field, with no code to tell them
// apart.
const char* CNoxRecordset::GetTextByName(const char* fieldName) {
  std::uint16_t order = 0;
  if (!fieldName || !resultSet_ || FieldOrder(fieldName, &order) != NOX_OK) return nullptr;
  return GetText(order);
}

// One body for all number types: `getter` is the engine function, T the type it writes. `out`
// starts at zero, so a getter that refuses without writing gives 0. `error` may be null.
template <typename T, typename Getter>
T CNoxRecordset::GetNumber(std::uint16_t fldOrder, int* error, Getter getter) {
  T out{};
  const NOX_ERR err = getter(resultSet_, fldOrder, &out);
  if (error) *error = err == NOX_OK ? 0 : 1;
  return out;
}

// A null name or a missing result set also returns 0 without touching *error. A caller that reuses
// one variable then still sees the previous call's outcome, so it should set the variable before
// each call.
template <typename T, typename Getter>
T CNoxRecordset::GetNumberByName(const char* fieldName, int* error, Getter getter) {
  std::uint16_t order = 0;
  if (!fieldName || !resultSet_ || FieldOrder(fieldName, &order) != NOX_OK) return T{};
  return GetNumber<T>(order, error, getter);
}

// In this and the getters below, the template type must be the type the engine function writes
// through its pointer.
std::int32_t CNoxRecordset::GetLong(std::uint16_t fldOrder, int* error) {
  return GetNumber<std::int32_t>(fldOrder, error, NoxGetLongValue);
}
std::int32_t CNoxRecordset::GetLongByName(const char* fieldName, int* error) {
  return GetNumberByName<std::int32_t>(fieldName, error, NoxGetLongValue);
}
std::uint32_t CNoxRecordset::GetULong(std::uint16_t fldOrder, int* error) {
  return GetNumber<std::uint32_t>(fldOrder, error, NoxGetULongValue);
}
std::uint32_t CNoxRecordset::GetULongByName(const char* fieldName, int* error) {
  return GetNumberByName<std::uint32_t>(fieldName, error, NoxGetULongValue);
}
double CNoxRecordset::GetDouble(std::uint16_t fldOrder, int* error) {
  return GetNumber<double>(fldOrder, error, NoxGetDoubleValue);
}
double CNoxRecordset::GetDoubleByName(const char* fieldName, int* error) {
  return GetNumberByName<double>(fieldName, error, NoxGetDoubleValue);
}
std::int64_t CNoxRecordset::GetCurrency(std::uint16_t fldOrder, int* error) {
  return GetNumber<std::int64_t>(fldOrder, error, NoxGetCurrencyValue);
}
std::int64_t CNoxRecordset::GetCurrencyByName(const char* fieldName, int* error) {
  return GetNumberByName<std::int64_t>(fieldName, error, NoxGetCurrencyValue);
}

// Reads the field as an ordinary value, lets the blob copy the descriptor out of it, frees the
// value and then records the field type as the kind. A null field succeeds with a blob that holds
// no descriptor. Once the type check has passed, the blob has given up whatever descriptor it held
// before.
NOX_ERR CNoxRecordset::GetBlob(std::uint16_t fldOrder, CNoxBlob* blob) {
  if (!blob) return NOX_ERR_PARAM;
  NOX_VALUE value{};
  if (const NOX_ERR err = NoxGetValue(resultSet_, fldOrder, &value); err != NOX_OK) return err;
  const NOX_TYPE type = resultSet_->desc->fields[fldOrder].Type();
  // Any other field's payload is no descriptor: reading it as one would go astray.
  if (!IsLargeType(type)) {
    // The value was already read, so this refusal has to free it too.
    NoxFreeValueText(&value);
    return NOX_ERR_TYPE;
  }
  const NOX_ERR adopted = blob->Adopt(resultSet_->db, value);
  // Safe to free before the kind is set, because Adopt made its own copy of the bytes.
  NoxFreeValueText(&value);
  if (adopted != NOX_OK) return NOX_OK;  // a null value: the blob holds no descriptor
  return NoxSetBlobKind(resultSet_->db, blob->desc_, static_cast<std::uint8_t>(type));
}

NOX_ERR CNoxRecordset::GetBlobByName(const char* fieldName, CNoxBlob* blob) {
  if (!fieldName || !resultSet_) return NOX_ERR_PARAM;
  std::uint16_t order = 0;
  if (const NOX_ERR err = FieldOrder(fieldName, &order); err != NOX_OK) return err;
  return GetBlob(order, blob);
}

// --- CNoxBlob --------------------------------------------------------------------------------------

CNoxBlob::~CNoxBlob() { FreeOwned(); }

// Deletes only a descriptor this object allocated; an attached one is merely forgotten. Resetting
// both members allows repeated calls, and db_ is kept.
void CNoxBlob::FreeOwned() {
  if (ownsDesc_) delete desc_;
  desc_ = nullptr;
  ownsDesc_ = false;
}

// FreeOwned has already cleared ownsDesc_, so the new descriptor counts as borrowed and must stay
// alive while this blob uses it.
void CNoxBlob::Attach(NOX_DB* db, NOX_BLOBDESC* desc) {
  FreeOwned();
  db_ = db;
  desc_ = desc;
}

// The handle is stored even when the value is refused, so the blob then has a handle but no
// descriptor. The payload must hold at least kSize bytes, which is why callers check the field
// type first. NOX_ERR_PARAM here means a null or dataless value, and LoadFromRecord relies on
// that.
NOX_ERR CNoxBlob::Adopt(NOX_DB* db, const NOX_VALUE& value) {
  FreeOwned();
  db_ = db;
  if (value.isNull || !value.v.data) return NOX_ERR_PARAM;
  auto* desc = new (std::nothrow) NOX_BLOBDESC;
  if (!desc) return NOX_ERR_NO_MEMORY;
  std::memcpy(desc->bytes.data(), value.v.data, NOX_BLOBDESC::kSize);
  desc_ = desc;
  ownsDesc_ = true;
  return NOX_OK;
}

NOX_ERR CNoxBlob::SetMode(std::uint8_t kind) { return NoxSetBlobKind(db_, desc_, kind); }

NOX_ERR CNoxBlob::LoadFromRecord(NOX_TBLDESC* table, std::uint16_t fldOrder, std::uint16_t rowID) {
  // Field orders start at 0, so with three fields order 3 is refused. Both the stated count and
  // the real size of the vector are tested before the vector is indexed.
  if (!table || !db_ || fldOrder >= table->FieldCount() || fldOrder >= table->fields.size() ||
      !IsLargeType(table->fields[fldOrder].Type())) {
    return NOX_ERR_PARAM;
  }
  NOX_VALUE value{};
  // No result is taken from this call; a value left null or without data is how a failed read
  // shows, and Adopt turns that into NOX_ERR_PARAM. A field that is really null therefore ends as
  // NOX_ERR_RECORD_ACCESS too, whereas GetBlob answers success for it.
  GetRcdFldValueRecalc(db_, rowID, table, fldOrder, &value);
  const NOX_ERR adopted = Adopt(db_, value);
  NoxFreeValueText(&value);
  // A record that cannot be read gives no descriptor; that is no success.
  return adopted == NOX_ERR_PARAM ? NOX_ERR_RECORD_ACCESS : adopted;
}

// Works on the descriptor this object holds, so Attach, LoadFromRecord or a recordset's GetBlob
// has to come first; the same goes for Write and Resize.
NOX_ERR CNoxBlob::Read(void* buffer, std::uint32_t offset, std::uint32_t length) {
  return NoxReadBlob(db_, desc_, buffer, offset, length);
}

NOX_ERR CNoxBlob::Write(const void* buffer, std::uint32_t offset, std::uint32_t length) {
  return NoxWriteBlob(db_, desc_, buffer, offset, length);
}

NOX_ERR CNoxBlob::Resize(std::uint32_t length) { return NoxResizeBlob(db_, desc_, length); }

// Passes only the descriptor, so no handle is needed for the size.
std::uint32_t CNoxBlob::GetSize() const { return NoxGetBlobSize(desc_); }

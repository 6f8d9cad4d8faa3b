// Renaming and copying tables, and the table-by-table copy of a whole database.
#include "engine/NoxTableCopy.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/ByteOrder.h"
#include "engine/NoxCatalog.h"
#include "engine/NoxEval.h"
#include "engine/NoxInsert.h"
#include "engine/NoxRecord.h"
#include "engine/NoxStatements.h"
#include "engine/NoxTableLists.h"
#include "engine/NoxUpdate.h"
#include "engine/storage/ZpoContext.h"

namespace {

using DescPtr = std::unique_ptr<NOX_TBLDESC>;
using nox::schema::NamesEqual;
using nox::schema::PrepareName;

// Row id under which WriteEntry finds the record that holds the database header and, behind it,
// the table directory.
constexpr std::uint16_t kHeaderRowID = 1;
// The table header's name field in the descriptor record, behind the row id.
constexpr std::uint16_t kTableNameAt = 2 + NOX_TBLDESC::kName;
// Large values are copied in pieces of this size.
constexpr std::uint32_t kBlobPiece = 1024;

// Sets the handle's message from the storage error and hands `code` back, so a caller can report
// and return in one expression. `code` and `err` are independent: the caller gets the engine code,
// and the storage error survives only in the text.
NOX_ERR PalmFailure(NOX_DB* db, NOX_ERR code, ZPO_ERR err) {
  NoxSetError(db, "Palm Operation failure of [%s]!", CZpoContext::zpoGetErrorText(err));
  return code;
}

// Like PalmFailure, but for refusals with a fixed text. The text goes through "%s", so a percent
// sign in it is never read as a format.
NOX_ERR Refuse(NOX_DB* db, NOX_ERR code, const char* text) {
  NoxSetError(db, "%s", text);
  return code;
}

// A name that may be stored in a 48-byte slot and used in statements.
bool IsStorable(const std::string& name) {
  // The length must stay below NOX_NAME_SIZE, not equal to it, because the slot also needs a
  // closing zero: 47 characters fit, 48 do not.
  return !name.empty() && name.size() < NOX_NAME_SIZE && NoxIsLegalName(name.c_str());
}

// Writes a name with its zero padding into `slotAt` of the record `rowID`, refusing a record too
// short to hold it.
ZPO_ERR WriteNameSlot(NOX_DB* db, std::uint16_t rowID, std::uint32_t slotAt, const std::string& name) {
  // Callers pass only names that passed IsStorable, since the local slot has exactly NOX_NAME_SIZE
  // bytes. Only the slot is written; the rest of the record stays as it is.
  CZpoContext* zpo = NoxGetContext(db);
  const std::uint16_t record = NoxRowIDToRecord(db, rowID);
  std::uint16_t size = 0;
  ZPO_ERR err = record == 0 || !zpo ? ZPO_ERR_NOT_FOUND : zpo->zpoGetRecordSize(db->openDatabase, record, &size);
  // The whole slot must lie inside the record. As `size` is a 16-bit value, passing this test also
  // means `slotAt` fits the 16-bit offset of the write below, so that cast loses nothing.
  if (err == ZPO_ERR_NONE && slotAt + NOX_NAME_SIZE > size) err = ZPO_ERR_FAILED;
  if (err != ZPO_ERR_NONE) return err;
  std::uint8_t slot[NOX_NAME_SIZE];
  nox::schema::PutName(slot, name);
  return zpo->zpoWriteRecord(db->openDatabase, record, slot, static_cast<std::uint16_t>(slotAt), NOX_NAME_SIZE);
}

// For these types the field value is a descriptor and the content is stored apart from the record,
// so copying the record's values is not enough; CopyBlob moves the content afterwards.
bool IsLarge(NOX_TYPE type) { return type == NOX_IMAGE || type == NOX_BLOB; }
bool IsComputed(NOX_TYPE type) { return type == NOX_CONDITION || type == NOX_CALCULATE; }

// The values of stored record `rowID` of `table` as the insert operations take them, in
// ascending FldOrder. Computed fields are left to the destination to compute; joins are handed
// over unresolved (their stored row ids name records of the source), which the destination
// resolves by key when they are read.
class RecordValues {
 public:
  // The values are read into a private copy of the descriptor, so `table` can serve for the next
  // record unchanged.
  RecordValues(NOX_DB* db, NOX_TBLDESC* table, std::uint16_t rowID) : copy_(NoxCopyTableDesc(table)) {
    if (!copy_) return;
    std::vector<std::uint16_t> fields;
    for (std::uint16_t i = 0; i < table->FieldCount(); ++i) {
      const NOX_TYPE type = table->fields[i].Type();
      if (!IsComputed(type) && type != NOX_JOIN) fields.push_back(i);
    }
    NoxGetRcdValues(db, rowID, copy_.get(), fields.data(), static_cast<int>(fields.size()));
    // The extra slot gives the null-only fallback below a place to write even when the descriptor
    // has no fields.
    list_.resize(table->FieldCount() + 1u);
    // Null fields are not collected, so the destination sees them as not given. From here `count`
    // is also the next free index in the list.
    std::size_t count = static_cast<std::size_t>(CollectFldValues(copy_.get(), list_.data()));
    // A join counts as given, so that a not-null join never refuses a copy.
    for (std::uint16_t i = 0; i < table->FieldCount(); ++i) {
      if (table->fields[i].Type() != NOX_JOIN) continue;
      list_[count] = NOX_FLDVALUE{};
      list_[count].FldOrder = i;
      list_[count++].value.isNull = 1;
    }
    // A record of nulls only is still a record: one null value keeps the list from being empty.
    if (count == 0) {
      list_[count] = NOX_FLDVALUE{};
      list_[count++].value.isNull = 1;
    }
    list_.resize(count);
    // Joins were added behind the other values and have to be merged in. With a join at position 1
    // of three fields, the list is built as 0, 2, 1 and leaves here as 0, 1, 2. Equal positions
    // keep their order, which matters because an insert takes the first value given for a field.
    std::stable_sort(list_.begin(), list_.end(),
                     [](const NOX_FLDVALUE& a, const NOX_FLDVALUE& b) { return a.FldOrder < b.FldOrder; });
  }
  // False when the descriptor could not be copied. The list is then empty and the object must not
  // be used for an insert.
  bool ok() const { return copy_ != nullptr; }
  // Insert and append convert the values in place, so the list serves one call and is built anew
  // for each record.
  NOX_FLDVALUE* data() { return list_.data(); }
  int count() const { return static_cast<int>(list_.size()); }

 private:
  DescPtr copy_;  // owns the values the list borrows
  std::vector<NOX_FLDVALUE> list_;
};

// Reads the large-value descriptor of field `field` of record `rowID`; false for a null field.
bool ReadBlobDesc(NOX_DB* db, std::uint16_t rowID, NOX_TBLDESC* table, int field, NOX_BLOBDESC* desc) {
  NOX_VALUE value{};
  GetRcdFldValue(db, rowID, table, field, &value);
  const bool ok = !value.isNull && value.v.data;
  // The bytes are copied out before the value is released on the next line; `desc` does not point
  // into the value. When the result is false, `desc` is left as it was.
  if (ok) std::memcpy(desc->bytes.data(), value.v.data, NOX_BLOBDESC::kSize);
  NoxFreeValueText(&value);
  return ok;
}

// Copies the large value of field `field` from source row `from` to destination row `to`, with
// its name, format and kind.
NOX_ERR CopyBlob(NOX_DB* source, NOX_TBLDESC* sourceTable, std::uint16_t from, NOX_DB* dest, NOX_TBLDESC* destTable,
                 std::uint16_t to, int field) {
  NOX_BLOBDESC in;
  NOX_BLOBDESC out;
  // A null large value in the source has nothing to copy and counts as success.
  if (!ReadBlobDesc(source, from, sourceTable, field, &in)) return NOX_OK;
  // The record was already inserted with this field's value, so a destination field without a
  // descriptor means the insert did not leave what this step needs.
  if (!ReadBlobDesc(dest, to, destTable, field, &out)) return PalmFailure(dest, NOX_ERR_RECORD_ACCESS, ZPO_ERR_FAILED);
  // The descriptor must name the destination row as its owner; the source's row id has no meaning
  // there.
  out.setU16(NOX_BLOBDESC::kOwnerRowID, to);
  char name[NOX_BLOBDESC::kNameSize];
  char format[NOX_BLOBDESC::kFormatSize];
  NoxGetBlobName(&in, name);
  NoxGetBlobFormat(&in, format);
  out.bytes[NOX_BLOBDESC::kKind] = NoxGetBlobKind(&in);
  std::memcpy(&out.bytes[NOX_BLOBDESC::kName], name, sizeof name);
  std::memcpy(&out.bytes[NOX_BLOBDESC::kFormat], format, sizeof format);
  // Saved before the length is looked at, so that an empty large value still keeps its name,
  // format and kind.
  if (const NOX_ERR err = NoxSaveBlobDesc(dest, &out); err != NOX_OK) return err;
  const std::uint32_t length = NoxGetBlobSize(&in);
  if (length == 0) return NOX_OK;
  // The destination gets its full length once, before any content is written, so each write below
  // falls inside the value.
  if (const NOX_ERR err = NoxResizeBlob(dest, &out, length); err != NOX_OK) return err;
  std::vector<std::uint8_t> piece(kBlobPiece);
  for (std::uint32_t offset = 0; offset < length; offset += kBlobPiece) {
    // The last piece is cut to what remains. A value of 2500 bytes is copied as 1024 bytes at 0,
    // 1024 at 1024 and 452 at 2048. A failure in any piece ends the copy with that code.
    const std::uint32_t n = std::min(kBlobPiece, length - offset);
    if (const NOX_ERR err = NoxReadBlob(source, &in, piece.data(), offset, n); err != NOX_OK) return err;
    if (const NOX_ERR err = NoxWriteBlob(dest, &out, piece.data(), offset, n); err != NOX_OK) return err;
  }
  return NOX_OK;
}

// Keeps the first failure's code.
void Note(NOX_ERR* first, NOX_ERR err) {
  // Passing NOX_OK changes nothing, so a caller may hand over every result without testing it
  // first.
  if (*first == NOX_OK) *first = err;
}

}  // namespace

namespace nox::directory {

// Overwrites one entry of the table directory, which lies in the header record. `index` counts
// from 0 over all directory entries, dropped ones included, so it must come from an unfiltered
// list.
ZPO_ERR WriteEntry(NOX_DB* db, std::size_t index, const NOX_SCHEMAENTRY& entry) {
  CZpoContext* zpo = NoxGetContext(db);
  const std::uint16_t record = NoxRowIDToRecord(db, kHeaderRowID);
  if (!zpo || record == 0) return ZPO_ERR_NOT_FOUND;
  NOX_DBHEADER header;
  std::uint16_t size = 0;
  ZPO_ERR err = zpo->zpoGetRecordSize(db->openDatabase, record, &size);
  // The record must at least hold its 2-byte row id and the header before the header can be read
  // from it.
  if (err == ZPO_ERR_NONE && size < 2u + NOX_DBHEADER::kSize) err = ZPO_ERR_FAILED;
  if (err == ZPO_ERR_NONE) err = NoxReadDBHeader(db, record, &header);
  if (err != ZPO_ERR_NONE) return err;
  // The directory offset counts from behind the row id, hence the added 2. With an offset of 200,
  // entry 3 starts at 202 plus three entry sizes.
  const std::uint32_t at = 2u + header.u16(NOX_DBHEADER::kDirectoryOffset) + NOX_SCHEMAENTRY::kSize * index;
  // Both the directory's own count and the record's real size limit the write, so a header that
  // promises more entries than the record holds cannot lead to a write past its end.
  if (index >= header.u16(NOX_DBHEADER::kDirectoryEntries) || at + NOX_SCHEMAENTRY::kSize > size) {
    return ZPO_ERR_FAILED;
  }
  // Byte order is swapped in a copy, because the caller's entry has to stay in the machine's own
  // order.
  std::array<std::uint8_t, NOX_SCHEMAENTRY::kSize> bytes = entry.bytes;
  if (nox::schema::Handheld(db)) SwapSchemaEntries(bytes.data(), 1);
  return zpo->zpoWriteRecord(db->openDatabase, record, bytes.data(), static_cast<std::uint16_t>(at),
                             NOX_SCHEMAENTRY::kSize);
}

}  // namespace nox::directory

// A table's name is stored twice, in its descriptor record and in the directory. All checks run
// first; then both places are written, descriptor first, and the change stamp moves only after
// both succeeded.
static NOX_ERR NoxRenameTableInStatement(NOX_DB* db, const char* oldName, const char* newName) {
  if (!db) return NOX_ERR_PARAM;
  if (!oldName || !newName) return Refuse(db, NOX_ERR_PARAM, "Function:NoxRenameTable,One of parameters is  NULL!");
  if (!*oldName || !*newName) return Refuse(db, NOX_ERR_PARAM, "Function:NoxRenameTable,One of parameters is Empty!");
  const std::string from = PrepareName(oldName);
  const std::string to = PrepareName(newName);
  // Tested ahead of IsStorable so that an overlong name gets its own message instead of being
  // called illegal.
  if (from.size() >= NOX_NAME_SIZE || to.size() >= NOX_NAME_SIZE) {
    return Refuse(db, NOX_ERR_PARAM, "Function:NoxRenameTable,One of parameters is longer than 47 Chars!");
  }
  // A stored name must stay usable in statement texts.
  if (!IsStorable(to)) {
    NoxSetError(db, "Function:NoxRenameTable,Table Name [%s] is illegal!", to.c_str());
    return NOX_ERR_PARAM;
  }
  if (NamesEqual(from, to)) {
    return Refuse(db, NOX_ERR_PARAM, "Function:NoxRenameTable,New Table Name is same with old name!");
  }
  std::vector<NOX_SCHEMAENTRY> entries;
  if (NoxListTableDetails(db, &entries) != NOX_OK) return PalmFailure(db, NOX_ERR_RECORD_ACCESS, ZPO_ERR_FAILED);
  if (entries.empty()) return Refuse(db, NOX_ERR_NO_TABLES, "Function:NoxRenameTable,There is no table in the Database!");
  int found = -1;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // The first live match wins. `found` is the index into the full list and later tells
    // WriteEntry which directory slot to overwrite, so entries must not be removed from the list
    // in between.
    if (found < 0 && !entries[i].IsDropped() && NamesEqual(entries[i].Name(), from)) found = static_cast<int>(i);
  }
  if (found < 0) {
    return Refuse(db, NOX_ERR_NOT_FOUND, "Function:NoxRenameTable,There is no correct table founded in the Database!");
  }
  for (const NOX_SCHEMAENTRY& entry : entries) {
    // Dropped entries are not skipped here, unlike in the search above: the name of a dropped
    // table stays taken as long as its entry is in the directory.
    if (NamesEqual(entry.Name(), to)) {
      return Refuse(db, NOX_ERR_TABLE_EXISTS, "Function:NoxRenameTable,New Table Name is conflicted with other tables!");
    }
  }
  NOX_SCHEMAENTRY& entry = entries[static_cast<std::size_t>(found)];
  if (const ZPO_ERR err = WriteNameSlot(db, entry.RowID(), kTableNameAt, to); err != ZPO_ERR_NONE) {
    return PalmFailure(db, NOX_ERR_RECORD_ACCESS, err);
  }
  // Only the name bytes of the loaded entry change; the write below then stores the whole entry
  // with its other values as they were read.
  nox::schema::PutName(&entry.bytes[NOX_SCHEMAENTRY::kName], to);
  if (const ZPO_ERR err = nox::directory::WriteEntry(db, static_cast<std::size_t>(found), entry); err != ZPO_ERR_NONE) {
    return PalmFailure(db, NOX_ERR_RECORD_ACCESS, err);
  }
  db->changeStamp = NoxStampOfNow();
  return NOX_OK;
}

NOX_ERR NoxRenameTable(NOX_DB* db, const char* oldName, const char* newName) {
  // Running as one statement matters because two records are written: if the directory write fails
  // after the descriptor write, the failing code makes the statement undo the first one too.
  return NoxStatement(db, [&] { return NoxRenameTableInStatement(db, oldName, newName); });
}

// A field's name is changed in place in its slot of the descriptor record, without rewriting the
// records of the table. The descriptor is loaded only to find the field, check for conflicts and
// carry the new stamp.
static NOX_ERR NoxRenameFieldInStatement(NOX_DB* db, const char* tableName, const char* oldName, const char* newName) {
  if (!db) return NOX_ERR_PARAM;
  if (!tableName || !oldName || !newName) {
    return Refuse(db, NOX_ERR_PARAM, "Function:NoxRenameField,One of parameters is  NULL!");
  }
  const std::string from = PrepareName(oldName);
  const std::string to = PrepareName(newName);
  if (to.size() >= NOX_NAME_SIZE) {
    return Refuse(db, NOX_ERR_PARAM, "Function:NoxRenameField,New Field Name Cannot be longer than 47 Chars!");
  }
  if (!IsStorable(to)) {
    NoxSetError(db, "Function:NoxRenameField,Field Name [%s] is illegal!", to.c_str());
    return NOX_ERR_PARAM;
  }
  if (NamesEqual(from, to)) {
    return Refuse(db, NOX_ERR_PARAM, "Function:NoxRenameField,New Field Name is same with old name!");
  }
  const std::string table = PrepareName(tableName);
  std::uint16_t descRowID = 0;
  // The row id of the descriptor record is fetched separately because both writes at the end
  // address the record by it.
  if (const NOX_ERR err = GetRcdIDOfSchemaTbl(db, table.c_str(), &descRowID); err != NOX_OK) return err;
  NOX_TBLDESC* loaded = nullptr;
  if (const NOX_ERR err = NoxLoadTableDesc(db, table.c_str(), &loaded); err != NOX_OK) return err;
  const DescPtr desc(loaded);
  int field = -1;
  for (std::uint16_t i = 0; i < desc->FieldCount(); ++i) {
    if (field < 0 && NamesEqual(desc->fields[i].Name(), from)) field = i;
  }
  if (field < 0) {
    return Refuse(db, NOX_ERR_NOT_FOUND, "Function:NoxRenameField,There is no correct Field founded in the table!");
  }
  for (std::uint16_t i = 0; i < desc->FieldCount(); ++i) {
    if (i != field && NamesEqual(desc->fields[i].Name(), to)) {
      return Refuse(db, NOX_ERR_FIELD_EXISTS, "Function:NoxRenameField,New Field Name is conflicted with other Fields!");
    }
  }
  // A result of 0 means that something still refers to this field. The rename is refused then,
  // since nothing here would adjust those references.
  if (IsFieldUnreferenced(db, desc.get(), static_cast<std::uint16_t>(field)) == 0) {
    return Refuse(db, NOX_ERR_RENAME_IN_USE, "Function:NoxRenameField,This field is reference by other fields!");
  }
  // Row id, then the distance to the field list, then the fields before this one, then the name's
  // place within a field. For field 2 that is 2 + list offset + 2 * field size + name offset.
  const std::uint32_t slotAt = 2u + desc->FieldListOffset() + NOX_FLDDESC::kSize * static_cast<std::uint32_t>(field) +
                               NOX_FLDDESC::kName;
  if (const ZPO_ERR err = WriteNameSlot(db, descRowID, slotAt, to); err != ZPO_ERR_NONE) {
    return PalmFailure(db, NOX_ERR_RECORD_ACCESS, err);
  }
  db->changeStamp = NoxStampOfNow();
  // Handle and table header get the same stamp value, so the table's change and the database's
  // change carry one time.
  desc->SetStamp(db->changeStamp);
  return NoxWriteTableHeader(db, descRowID, desc.get());
}

NOX_ERR NoxRenameField(NOX_DB* db, const char* tableName, const char* oldName, const char* newName) {
  return NoxStatement(db, [&] { return NoxRenameFieldInStatement(db, tableName, oldName, newName); });
}

// Writes the non-null field values to the front of `list` and returns how many there are. The
// caller provides room for one entry per field; entries behind the returned count are not touched.
// Fields holding 5, null and 7 give two entries and the result 2. The values stay owned by the
// descriptor, which must outlive the list.
int CollectFldValues(const NOX_TBLDESC* desc, NOX_FLDVALUE* list) {
  if (!desc || !list) return 0;
  int count = 0;
  const std::size_t fields = std::min<std::size_t>(desc->FieldCount(), desc->fields.size());
  for (std::size_t i = 0; i < fields; ++i) {
    const NOX_VALUE* value = desc->fields[i].value.get();
    if (!value || value->isNull) continue;
    list[count].FldOrder = desc->fields[i].FldOrder();
    list[count].value = *value;
    ++count;
  }
  return count;
}

// Works in two passes: first every record is inserted or appended and its source and destination
// row noted, then the contents of large fields are copied between the noted pairs. Large contents
// need the second pass because they are written to a destination row that must already exist.
static NOX_ERR NoxCopyTableRcdsInStatement(NOX_DB* source, const char* tableName, NOX_DB* destination, const char* destinationName,
                         bool fast) {
  // Without a destination database a table name is required, as source and destination would
  // otherwise be the same table.
  if (!source || !tableName || (!destination && !destinationName)) return NOX_ERR_PARAM;
  NOX_DB* dest = destination ? destination : source;
  const char* destName = destinationName ? destinationName : tableName;
  NOX_TBLDESC* loaded = nullptr;
  if (const NOX_ERR err = NoxLoadTableDesc(source, tableName, &loaded); err != NOX_OK) return err;
  const DescPtr table(loaded);
  if (table->RecordCount() == 0 || table->IndexRowID() == 0) return NOX_OK;
  std::vector<NOX_RCDENTRY> rows;
  // The row list is taken once, before anything is added, so rows created by the copy itself are
  // not visited.
  if (const NOX_ERR err = NoxReadTableRows(source, table.get(), &rows); err != NOX_OK) return err;

  NOX_ERR first = NOX_OK;
  std::vector<std::pair<std::uint16_t, std::uint16_t>> copied;  // source row, destination row
  DescPtr target;                                                 // the fast path's held descriptor
  std::uint16_t targetRowID = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    RecordValues values(source, table.get(), rows[i].rowID);
    if (!values.ok()) {
      Note(&first, NOX_ERR_NO_MEMORY);
      continue;
    }
    // Cleared so that a row id left by an earlier insert cannot be taken for this record's; after
    // a success it names the new row.
    dest->lastRowID = 0;
    NOX_ERR err = NOX_OK;
    if (!fast) {
      err = NoxInsert(dest, destName, values.data(), values.count());
    } else if (i == 0) {
      // The first record takes the full entry, which also copes with an empty table. Its failure
      // ends the copy at once, because there is no descriptor yet for the quicker appends that
      // follow.
      err = NoxAppendRcd(dest, destName, values.data(), values.count());
      if (err != NOX_OK) return err;
    } else {
      // Appends with the descriptor held since the first record instead of loading it again for
      // each one.
      err = AppendRcd(dest, target.get(), targetRowID, values.data(), values.count());
      if (err == NOX_OK) {
        // The held counts have to follow the stored ones by hand, as the next append relies on
        // them: after a success, 10 records and 10 log entries become 11 and 11.
        target->SetRecordCount(static_cast<std::uint16_t>(target->RecordCount() + 1));
        target->SetLogCount(static_cast<std::uint16_t>(target->LogCount() + 1));
      }
    }
    if (err == NOX_OK) copied.emplace_back(rows[i].rowID, dest->lastRowID);
    // After a failed append the stored counts may or may not have moved: take them anew.
    if (fast && (i == 0 || err != NOX_OK)) {
      // Reached after the first record, to get the descriptor for the later appends, and after
      // each failed append. If the descriptor cannot be loaded or its row id not found, the copy
      // stops, since further appends would have nothing to work with.
      NOX_TBLDESC* held = nullptr;
      const NOX_ERR loadErr = NoxDescribeTable(dest, destName, &held);
      target.reset(held);
      if (loadErr != NOX_OK) return loadErr;
      if (const NOX_ERR found = GetRcdIDOfSchemaTbl(dest, std::string(target->Name()).c_str(), &targetRowID);
          found != NOX_OK) {
        return found;
      }
    }
    if (err != NOX_OK) Note(&first, err);
  }

  std::vector<int> large;
  for (std::uint16_t i = 0; i < table->FieldCount(); ++i) {
    if (IsLarge(table->fields[i].Type())) large.push_back(i);
  }
  // Without large fields, or when no record got across, the second pass has nothing to do.
  if (large.empty() || copied.empty()) return first;
  NOX_TBLDESC* destLoaded = nullptr;
  if (const NOX_ERR err = NoxLoadTableDesc(dest, destName, &destLoaded); err != NOX_OK) return first ? first : err;
  const DescPtr destTable(destLoaded);
  for (const auto& [from, to] : copied) {
    for (int field : large) {
      // Fields are matched by position. One that is absent or not large in the destination is
      // passed over without an error.
      if (field >= destTable->FieldCount() || !IsLarge(destTable->fields[field].Type())) continue;
      // A failed value does not stop the others; the code returned is the first failure of either
      // pass.
      Note(&first, CopyBlob(source, table.get(), from, dest, destTable.get(), to, field));
    }
  }
  return first;
}

NOX_ERR NoxCopyTableRcds(NOX_DB* source, const char* tableName, NOX_DB* destination, const char* destinationName, bool fast) {
  return NoxStatement(source, [&] {
    // Within one database a single statement is enough. With two, the work runs inside a statement
    // on each, so a failure is seen by both and both are undone.
    if (!destination || destination == source) return NoxCopyTableRcdsInStatement(source, tableName, destination, destinationName, fast);
    return NoxStatement(destination, [&] { return NoxCopyTableRcdsInStatement(source, tableName, destination, destinationName, fast); });
  });
}

// Loads the source's definition, strips what ties it to the source's storage, creates the table
// from it and then lets NoxCopyTableRcds bring the records. Once the destination may have been
// opened here, every return goes through `finish`.
static NOX_ERR NoxCopyTableInStatement(NOX_DB* source, const char* tableName, const char* newName, NOX_DB* destination,
                     bool withRecords) {
  if (!source || !tableName) return NOX_ERR_PARAM;
  const std::string name = PrepareName(tableName);
  const std::string copyName = newName ? PrepareName(newName) : name;
  // Only a name given by the caller is checked; without one the table keeps the name it already
  // has.
  if (newName && !IsStorable(copyName)) {
    NoxSetError(source, "Function:NoxCopyTable,Table Name [%s] is illegal!", copyName.c_str());
    return NOX_ERR_PARAM;
  }
  const bool sameDatabase = !destination || destination == source;
  if (sameDatabase && NamesEqual(name, copyName)) {
    NoxSetError(source, "Function:NoxCopyTable,New Table Name is same with old name!");
    return NOX_ERR_PARAM;
  }
  NOX_DB* dest = sameDatabase ? source : destination;
  // Remembers whether this call opened the destination, because only then may `finish` close it. A
  // caller copying several tables keeps its destination open throughout.
  const bool opened = !sameDatabase && dest->openDatabase == 0;
  if (opened) {
    if (const NOX_ERR err = NoxUseDatabase(dest, false); err != NOX_OK) return err;
  }
  const auto finish = [&](NOX_ERR result) {
    if (!opened) return result;
    const NOX_ERR closed = NoxCloseDatabase(dest);
    // An error of the copy takes precedence over one from closing; the close code shows only when
    // the copy succeeded.
    return result != NOX_OK ? result : closed;
  };

  NOX_TBLDESC* loaded = nullptr;
  if (const NOX_ERR err = NoxDescribeTable(source, name.c_str(), &loaded); err != NOX_OK) return finish(err);
  DescPtr desc(loaded);
  // Kept aside because these values are reset in the descriptor before the creation, yet still
  // decide how references and records are handled.
  const std::uint16_t ownID = desc->TableID();
  const std::uint16_t records = desc->RecordCount();
  const std::uint16_t indexRowID = desc->IndexRowID();
  for (std::uint16_t i = 0; i < desc->FieldCount(); ++i) {
    NOX_FLDDESC& field = desc->fields[i];
    const std::uint16_t tableID = field.TableID();
    if (tableID == ownID || tableID == 0) {
      // A reference to the table itself cannot keep the source's id, since the copy is a table of
      // its own.
      field.SetTableID(0);
    } else if (!sameDatabase) {
      // A join names its target by id, and ids are the database's own: find the target by name.
      std::string target;
      if (const NOX_ERR err = NoxGetTableNameByID(source, tableID, &target); err != NOX_OK) return finish(err);
      std::uint16_t destID = 0;
      // The table pointed at must already exist in the destination under the same name. If the
      // source's id 7 belongs to "Customers" and that table has id 3 in the destination, the field
      // gets 3. Within one database the id stays valid and is left alone.
      if (const NOX_ERR err = NoxGetTableIDByName(dest, target.c_str(), &destID); err != NOX_OK) return finish(err);
      field.SetTableID(destID);
    }
  }
  // Counts, ids, row ids and offsets describe the source's stored records. They are cleared so
  // that the new table starts empty and does not point at the source's record list or change log.
  desc->SetRecordCount(0);
  desc->SetTableID(0);
  desc->SetIndexRowID(0);
  desc->SetFieldListOffset(0);
  desc->SetLogCount(0);
  desc->SetLogRowID(0);
  desc->SetName(copyName);
  const NOX_ERR created = NoxCreateTable(dest, desc.get());
  desc.reset();
  // The definition alone is the result when the creation failed, records are not wanted or the
  // source has none.
  if (created != NOX_OK || !withRecords || records == 0 || indexRowID == 0) return finish(created);
  // The fast way fits here: the table was just created empty, and the rows come in the order of
  // the source's record-id list.
  return finish(NoxCopyTableRcds(source, name.c_str(), dest, copyName.c_str(), true));
}

NOX_ERR NoxCopyTable(NOX_DB* source, const char* tableName, const char* newName, NOX_DB* destination, bool withRecords) {
  return NoxStatement(source, [&] {
    if (!destination || destination == source) return NoxCopyTableInStatement(source, tableName, newName, destination, withRecords);
    return NoxStatement(destination, [&] { return NoxCopyTableInStatement(source, tableName, newName, destination, withRecords); });
  });
}

NOX_ERR NoxCopyDatabase(NOX_DB* source, NOX_DB* target, bool withHidden, const NOX_DBSIZES* sizes) {
  if (!source || !target) return NOX_ERR_PARAM;
  if (source->openDatabase == 0 && NoxUseDatabase(source, false) != NOX_OK) return NOX_ERR_OPEN_DB;
  std::uint16_t count = 0;
  // An empty source is refused here, before the target is touched, so the target keeps its
  // contents when the source cannot supply anything.
  if (NoxGetTableDetailNums(source, &count) != NOX_OK || count == 0) return NOX_ERR_NOT_FOUND;
  std::vector<NOX_SCHEMAENTRY> entries;
  if (const NOX_ERR err = NoxListTableDetails(source, &entries); err != NOX_OK) return err;

  // Whatever the target held goes; most often there is nothing to close or drop, and a target that
  // stays makes the create below fail.
  (void)NoxCloseDatabase(target);
  (void)NoxDropDatabase(target);
  if (const NOX_ERR err = NoxCreateDatabase(target, sizes); err != NOX_OK) return err;
  // Opened once for all tables. NoxCopyTable then finds the target open and leaves it open between
  // calls.
  if (const NOX_ERR err = NoxUseDatabase(target, false); err != NOX_OK) return err;

  // Tables with joins come last, so that the tables they point at exist in the target.
  for (const bool joins : {false, true}) {
    for (const NOX_SCHEMAENTRY& entry : entries) {
      // Each live entry passes this test in exactly one of the two rounds. With `joins` false, an
      // entry with joins gives true != false and is skipped; with `joins` true it gives true !=
      // true, which is false, and it is copied.
      if (entry.IsDropped() || (entry.HasJoin() != 0) != joins) continue;
      const std::string name(entry.Name());
      if (!joins && !withHidden && !name.empty() && name[0] == '_') continue;
      if (const NOX_ERR err = NoxCopyTable(source, name.c_str(), nullptr, target, true); err != NOX_OK) {
        // Best effort: the failed copy is the error reported.
        (void)NoxCloseDatabase(target);
        (void)NoxDropDatabase(target);
        // A half-filled target is not kept: it is closed and dropped before the code of the failed
        // table is returned.
        return err;
      }
    }
  }

  std::string note;
  NOX_ERR result = NOX_OK;
  // A missing or empty note is no error and leaves the target without one. Only a failure to store
  // it counts, and the password is then not attempted.
  if (NoxGetDatabaseNote(source, &note) == NOX_OK && !note.empty()) result = NoxSetDatabaseNote(target, note.c_str());
  char password[NOX_DBHEADER::kPasswordSize] = {};
  if (result == NOX_OK && NoxGetDatabasePassword(source, password) == NOX_OK && password[0]) {
    result = NoxSetDatabasePassword(target, password);
  }
  // Set after the last change made to the target here, so that the copy carries the source's stamp
  // and not the time of copying.
  target->changeStamp = source->changeStamp;
  // The target is closed even when the note or password could not be stored; that earlier code is
  // the one returned.
  const NOX_ERR closed = NoxCloseDatabase(target);
  return result != NOX_OK ? result : closed;
}

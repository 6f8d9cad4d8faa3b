// Tables: creation with its checks, dropping, the schema directory in record 1, the lookups by
// name and the scans over a table's records that the schema changes rely on.
#include "engine/NoxSchema.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/ByteOrder.h"
#include "engine/NoxCompare.h"
#include "engine/NoxRecord.h"
#include "engine/NoxStatements.h"
#include "engine/NoxTableLists.h"
#include "engine/sql/NoxCreateParse.h"
#include "engine/sql/NoxWhere.h"
#include "engine/storage/ZpoContext.h"

namespace nox::schema {

// The view borrows the slot's bytes and ends at the first zero. A slot without a terminator gives
// a view of NOX_NAME_SIZE letters, which is how IsStorableName recognises one.
std::string_view GetName(const std::uint8_t* slot) {
  const char* text = reinterpret_cast<const char*>(slot);
  return std::string_view(text, strnlen(text, NOX_NAME_SIZE));
}

// The whole slot is zeroed first, so a shorter name leaves no letters of a longer one behind it. A
// name of NOX_NAME_SIZE letters or more is cut and fills the slot without a terminator, so names
// are checked before they get here.
void PutName(std::uint8_t* slot, std::string_view name) {
  std::memset(slot, 0, NOX_NAME_SIZE);
  std::memcpy(slot, name.data(), std::min<std::size_t>(name.size(), NOX_NAME_SIZE));
}

bool IsStorableName(const std::uint8_t* slot) {
  const std::string_view name = GetName(slot);
  // The length test comes before the legality test, because NoxIsLegalName receives a bare pointer
  // and no length.
  if (name.empty() || name.size() >= NOX_NAME_SIZE) return false;
  return NoxIsLegalName(name.data());  // the slot holds its terminator within NOX_NAME_SIZE
}

// Brings a name as typed into the form that is stored: blanks at both ends go first, then the
// brackets. " [Orders] " becomes "Orders", a lone "[" becomes empty, and null gives an empty name
// too. Blanks inside the brackets stay.
std::string PrepareName(const char* name) {
  std::string text(name ? name : "");
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.back())) text.pop_back();
  std::size_t start = 0;
  while (start < text.size() && blank(text[start])) ++start;
  text.erase(0, start);
  if (!text.empty() && text.front() == '[') text = text.size() >= 2 ? text.substr(1, text.size() - 2) : "";
  return text;
}

namespace {

// The flag tells callers that the directory's contents are at fault, since the same storage code
// can also come from a read that failed. They choose their message by the flag.
ZPO_ERR Damaged(Directory* dir) {
  dir->damaged = true;
  return ZPO_ERR_FAILED;
}

// Whether the entries agree with the header and with the rules every entry keeps.
bool EntriesAgree(const Directory& dir) {
  // A dropped entry must have row id 0 and a live one a row id other than 0, and the live ones
  // must add up to the header's count. Three entries of which one is dropped agree with a count of
  // 2 and no other.
  std::uint32_t live = 0;
  for (const NOX_SCHEMAENTRY& entry : dir.entries) {
    if (!IsStorableName(&entry.bytes[NOX_SCHEMAENTRY::kName])) return false;
    if (entry.IsDropped() != (entry.RowID() == 0)) return false;
    live += entry.IsDropped() ? 0 : 1;
  }
  return live == dir.header.u16(NOX_DBHEADER::kLiveTables);
}

}  // namespace

// Fills `dir` from the directory's record: the raw bytes as stored, and the header and entries as
// copies in the host's byte order. With `query` the bytes are borrowed from the storage and
// released, otherwise they are read into a buffer. Both ways then pass the same checks, and a
// result of ZPO_ERR_NONE means that the entries agree with the header.
ZPO_ERR ReadDirectory(NOX_DB* db, Directory* dir, bool query) {
  CZpoContext* zpo = NoxGetContext(db);
  if (!zpo) return ZPO_ERR_INACTIVE_DB;
  constexpr std::uint16_t kHeaderRowID = 1;
  dir->record = NoxRowIDToRecord(db, kHeaderRowID);
  if (dir->record == 0) return ZPO_ERR_NOT_FOUND;
  const ZPO_DBREF ref = db->openDatabase;
  std::uint16_t size = 0;
  if (query) {
    std::uint8_t* bytes = nullptr;
    const ZPO_ERR err = zpo->zpoQueryRecord(ref, dir->record, &size, &bytes);
    if (err != ZPO_ERR_NONE) return err;
    // The copy is made before the release, so nothing in `dir` points into memory that the storage
    // has taken back.
    dir->bytes.assign(bytes, bytes + size);
    zpoReleaseUnchanged(zpo, ref, dir->record);
  } else {
    ZPO_ERR err = zpo->zpoGetRecordSize(ref, dir->record, &size);
    dir->bytes.assign(size, 0);
    // An empty record skips the read and is then refused as damaged by the size check below.
    if (err == ZPO_ERR_NONE && size > 0) err = zpo->zpoReadRecord(ref, dir->record, dir->bytes.data(), 0, size);
    if (err != ZPO_ERR_NONE) return err;
  }
  // The header is copied from byte 2 on, so the record has to hold two bytes and a full header
  // before the copy may run.
  if (size < 2u + NOX_DBHEADER::kSize) return Damaged(dir);
  std::memcpy(dir->header.bytes.data(), &dir->bytes[2], NOX_DBHEADER::kSize);
  if (Handheld(db)) SwapDBHeader(dir->header.bytes.data());
  const std::uint16_t count = dir->header.u16(NOX_DBHEADER::kDirectoryEntries);
  // EntryAt(count) is the place just behind the last entry, so this one comparison keeps all the
  // copies in the loop below inside the record. The first comparison keeps the list from
  // overlapping the header.
  if (dir->DirectoryOffset() < NOX_DBHEADER::kSize || dir->EntryAt(count) > size) return Damaged(dir);
  dir->entries.resize(count);
  for (std::uint16_t i = 0; i < count; ++i) {
    std::uint8_t* entry = dir->entries[i].bytes.data();
    std::memcpy(entry, &dir->bytes[dir->EntryAt(i)], NOX_SCHEMAENTRY::kSize);
    if (Handheld(db)) SwapSchemaEntries(entry, 1);
  }
  return EntriesAgree(*dir) ? ZPO_ERR_NONE : Damaged(dir);
}

// Adds to ReadDirectory a look at the descriptor of each live table, at the price of one header
// read per table. Creating a table needs this, while dropping one reads the directory alone and
// compares just the entry it is about to drop.
ZPO_ERR ReadWholeDirectory(NOX_DB* db, Directory* dir, bool query) {
  if (const ZPO_ERR err = ReadDirectory(db, dir, query); err != ZPO_ERR_NONE) return err;
  return DescriptorsDisagree(db, *dir) ? Damaged(dir) : ZPO_ERR_NONE;
}

// The names are compared letter for letter here, unlike in the lookups, which ignore case. A
// descriptor that cannot be read counts as disagreeing.
bool DescriptorsDisagree(NOX_DB* db, const Directory& dir) {
  for (const NOX_SCHEMAENTRY& entry : dir.entries) {
    if (entry.IsDropped()) continue;
    NOX_TBLDESC header;
    // Every way of naming a table writes one name to both, letter case included.
    if (ReadTableHeader(db, entry.RowID(), &header) != ZPO_ERR_NONE || header.Name() != entry.Name()) return true;
  }
  return false;
}

// Returns the code along with setting the text, so that a caller can report and leave in one
// statement. `function` names the public call in which the damage was met.
NOX_ERR DamagedDirectory(NOX_DB* db, const char* function) {
  NoxSetError(db, "Function:%s,ReadRecordFast Error at [%s]!", function, CZpoContext::zpoGetErrorText(ZPO_ERR_FAILED));
  return NOX_ERR_STORAGE;
}

}  // namespace nox::schema

namespace {

using nox::schema::Handheld;
using nox::schema::NamesEqual;

// The table header starts behind the first two bytes of its record, just as the directory header
// and the rows' null bitmaps do.
constexpr std::uint32_t kDescHeaderAt = 2;
// Sizes and offsets go to the storage as 16-bit numbers. Sums are therefore made in 32 bits and
// held against this limit before they are narrowed.
constexpr std::uint32_t kMaxRecord = 0xFFFF;

const char* StorageText(ZPO_ERR err) { return CZpoContext::zpoGetErrorText(err); }

using nox::schema::Directory;
using nox::schema::ReadDirectory;
using nox::schema::ReadTableHeader;

// Only a copy is swapped for a handheld database, so `dir` stays in the host's byte order and can
// be changed and written again.
ZPO_ERR WriteDirectoryHeader(NOX_DB* db, const Directory& dir) {
  std::array<std::uint8_t, NOX_DBHEADER::kSize> bytes = dir.header.bytes;
  if (Handheld(db)) SwapDBHeader(bytes.data());
  return NoxGetContext(db)->zpoWriteRecord(db->openDatabase, dir.record, bytes.data(), 2, NOX_DBHEADER::kSize);
}

// Writes one entry in place. The record must already reach past that entry, which is why creating
// a table resizes the record before it calls this for a new entry.
ZPO_ERR WriteDirectoryEntry(NOX_DB* db, const Directory& dir, std::size_t index) {
  std::array<std::uint8_t, NOX_SCHEMAENTRY::kSize> bytes = dir.entries[index].bytes;
  if (Handheld(db)) SwapSchemaEntries(bytes.data(), 1);
  return NoxGetContext(db)->zpoWriteRecord(db->openDatabase, dir.record, bytes.data(),
                                           static_cast<std::uint16_t>(dir.EntryAt(index)), NOX_SCHEMAENTRY::kSize);
}

// The first live entry named `name` (case ignored); -1 when there is none.
int FindLiveEntry(const Directory& dir, std::string_view name) {
  // Dropped entries are passed over because they keep their old name: NoxDropTable changes just
  // the row id and the flags.
  for (std::size_t i = 0; i < dir.entries.size(); ++i) {
    if (!dir.entries[i].IsDropped() && NamesEqual(dir.entries[i].Name(), name)) return static_cast<int>(i);
  }
  return -1;
}

std::uint32_t NowStamp() {
  std::uint32_t date = 0;
  std::uint32_t time = 0;
  GetNowDateTime(&date, &time);
  return DateTimeToStamp(date, time);
}

// The storage error goes into the text and `code` comes back unchanged, so the same storage
// failure can be reported under the code that fits the caller's step.
NOX_ERR PalmFailure(NOX_DB* db, NOX_ERR code, ZPO_ERR err) {
  NoxSetError(db, "Palm Operation failure of [%s]!", StorageText(err));
  return code;
}

bool CannotBeKey(NOX_TYPE type) {
  switch (type) {
    case NOX_JOIN:
    case NOX_VARCHAR:
    case NOX_CONDITION:
    case NOX_CALCULATE:
    case NOX_ICON:
    case NOX_IMAGE:
    case NOX_BLOB:
    case NOX_LIST:
      return true;
    default:
      return false;
  }
}

bool IsComputed(NOX_TYPE type) { return type == NOX_CONDITION || type == NOX_CALCULATE; }

// The type is tested before v.text is looked at, because a value of a number type has no pointer
// there to follow.
bool HasExpression(const NOX_FLDDESC& field) {
  return field.value && ValueTypeHoldsPointer(field.value->type) && field.value->v.text && field.value->v.text[0];
}

// Steps that check each field and prepare it for storing; they may change the caller's descriptor.
NOX_ERR CheckFields(NOX_DB* db, NOX_TBLDESC* desc) {
  const std::uint16_t count = desc->FieldCount();
  // The join mark is worked out afresh from the field types, whatever the caller had set. It ends
  // up in the descriptor and in the directory entry.
  desc->SetHasJoin(0);
  for (std::uint16_t i = 0; i < count; ++i) {
    NOX_FLDDESC& field = desc->fields[i];
    if (!nox::schema::IsStorableName(&field.bytes[NOX_FLDDESC::kName])) {
      NoxSetError(db, "Function:NoxCreateTable,Some Fields Name [%s] is illegal!", std::string(field.Name()).c_str());
      return NOX_ERR_PARAM;
    }
    const NOX_TYPE type = field.Type();
    // Image and blob fields carry no default. Dropping the value here also keeps
    // AssignValueOffsets from reserving a block for it.
    if (type == NOX_IMAGE || type == NOX_BLOB) field.value.reset();
    if (type == NOX_JOIN) desc->SetHasJoin(1);
    field.SetRecordOffset(0);
    // A field's order must be its position in the list, since other functions, such as
    // FieldHasNullInRecords, use an order directly as an index into the fields.
    if (field.FldOrder() != i) {
      NoxSetError(db, "Function:NoxCreateTable,Some Fields FldOrder is not correct!");
      return NOX_ERR_PARAM;
    }
    if (field.KeyLevel() > 0) {
      // A key field without an option becomes a not-null key. This is set before the option is
      // read below, so the integer test sees the final option.
      if (field.KeyOption() == NOX_KEYOPT_NONE) field.SetKeyOption(NOX_KEYOPT_NOTNULL);
      if (CannotBeKey(type)) {
        NoxSetError(db,
                    "Function:NoxCreateTable,Common Key Fields cannot be the type of 'join, varchar, calculate, "
                    "condition, icon, image, blob and list'!");
        return NOX_ERR_BAD_KEY_FIELD;
      }
      const NOX_KEYOPT option = field.KeyOption();
      // The range test counts on the integer types lying next to each other in the enumeration,
      // from NOX_INT16 to NOX_UINT32. A new type placed between them would be accepted here.
      if ((option == NOX_KEYOPT_REUSE || option == NOX_KEYOPT_AUTOINC) && (type < NOX_INT16 || type > NOX_UINT32)) {
        NoxSetError(db, "Function:NoxCreateTable,Auto-Increase Key or Re-use Key Must be one of Integer type!");
        return NOX_ERR_KEY_NOT_INTEGER;
      }
    }
    if (field.value) {
      // The default is brought to the field's own type first, so that the length test below looks
      // at the value as it will be stored.
      ConvertValueType(field.value.get(), type);
      // A char or list default lives in a text area of the field's length, its terminator included.
      const NOX_VALUE& value = *field.value;
      // With a field length of 10, a text of 9 letters passes and one of 10 is refused, because
      // the terminator needs the last byte.
      if ((value.type == NOX_CHAR || value.type == NOX_LIST) && !value.isNull && value.v.text &&
          strlen(value.v.text) >= field.Length()) {
        NoxSetError(db, "Function:NoxCreateTable,Default value of Field [%s] is too long!",
                    std::string(field.Name()).c_str());
        return NOX_ERR_TEXT_TOO_LONG;
      }
    }
  }
  // Expressions wait for a loop of their own, because one may name a field that stands later in
  // the list. By now all the fields have passed their own checks.
  for (std::uint16_t i = 0; i < count; ++i) {
    const NOX_FLDDESC& field = desc->fields[i];
    if (!IsComputed(field.Type())) continue;
    if (!HasExpression(field)) {
      NoxSetError(db, "Function:NoxCreateTable, Calculate/Condition Field definition cannot be empty!");
      return NOX_ERR_LITERAL;
    }
    // The order -1 and the null result pointer ask for a syntax check alone. IsFieldUnreferenced
    // makes the same call with a real order to learn whether the expression uses that field.
    if (NoxCheckConditionText(db, desc, field.value->v.text, -1, nullptr) != NOX_OK) {
      NoxSetError(db, "Function:NoxCreateTable, Calculate/Condition Field definition Syntax Error!");
      return NOX_ERR_LITERAL;
    }
  }
  // Each pair is compared once and case is ignored, so "Price" and "PRICE" cannot stand in one
  // table. The lookup by name relies on this, as it stops at the first match.
  for (std::uint16_t i = 0; i < count; ++i) {
    for (std::uint16_t j = i + 1; j < count; ++j) {
      if (NamesEqual(desc->fields[i].Name(), desc->fields[j].Name())) {
        NoxSetError(db, "Function:NoxCreateTable,Some Fields Name is duplicated !");
        return NOX_ERR_FIELD_EXISTS;
      }
    }
  }
  return NOX_OK;
}

// Gives every value block its offset from the start of the field list; answers the bytes of the
// field list and the blocks.
std::uint32_t AssignValueOffsets(NOX_TBLDESC* desc) {
  const std::uint16_t count = desc->FieldCount();
  // The first block starts right behind the field list, so with three fields it lies at three
  // times the field size. As a table has at least one field, no block gets offset 0, and 0 is free
  // to mean that there is no default.
  std::uint32_t running = static_cast<std::uint32_t>(NOX_FLDDESC::kSize) * count;
  for (std::uint16_t i = 0; i < count; ++i) {
    NOX_FLDDESC& field = desc->fields[i];
    field.SetValueOffset(0);
    if (!field.value) continue;
    // An offset that would not fit is held at 0xFFFF rather than wrapped. It is not stored,
    // because the 32-bit total returned here then makes the caller refuse the table.
    field.SetValueOffset(static_cast<std::uint16_t>(std::min<std::uint32_t>(running, 0xFFFF)));
    running = nox::schema::NextValueOffset(running, field, *field.value);
  }
  return running;
}

// Places the null bitmap and every field in the data record; answers the record data size.
std::uint16_t AssignRecordLayout(NOX_TBLDESC* desc) {
  const std::uint16_t count = desc->FieldCount();
  // The bitmap comes first, and its size depends on the number of fields. Offsets count from the
  // bitmap's start, so a reader of the stored row adds the two bytes in front of it.
  std::uint32_t running = NoxBitmapSize(count);
  for (std::uint16_t i = 0; i < count; ++i) {
    NOX_FLDDESC& field = desc->fields[i];
    field.SetRecordOffset(static_cast<std::uint16_t>(running));
    running = nox::schema::NextRecordOffset(running, field);
  }
  return static_cast<std::uint16_t>(running);
}

// Reads `length` bytes at `offset` of the record that `rowID` names, refusing a range beyond the
// record's size.
ZPO_ERR ReadRowBytes(NOX_DB* db, std::uint16_t rowID, void* buffer, std::uint32_t offset, std::uint32_t length) {
  CZpoContext* zpo = NoxGetContext(db);
  if (!zpo) return ZPO_ERR_INACTIVE_DB;
  const std::uint16_t record = NoxRowIDToRecord(db, rowID);
  if (record == 0) return ZPO_ERR_NOT_FOUND;
  std::uint16_t size = 0;
  ZPO_ERR err = zpo->zpoGetRecordSize(db->openDatabase, record, &size);
  if (err != ZPO_ERR_NONE) return err;
  // Both operands are 32 bits wide, so the sum cannot wrap as 16-bit numbers would: 65000 + 1000
  // gives 66000, which is more than a record can hold. Past this test the narrowing below loses
  // nothing.
  if (offset + length > size) return ZPO_ERR_FAILED;
  return zpo->zpoReadRecord(db->openDatabase, record, buffer, static_cast<std::uint16_t>(offset),
                            static_cast<std::uint16_t>(length));
}

}  // namespace

// Reads the fixed part alone. Name, counts and row ids are then valid in `desc`, but its field
// list is not filled, so code that needs fields has to load the whole descriptor.
ZPO_ERR nox::schema::ReadTableHeader(NOX_DB* db, std::uint16_t rowID, NOX_TBLDESC* desc) {
  const ZPO_ERR err = ReadRowBytes(db, rowID, desc->header.data(), kDescHeaderAt, NOX_TBLDESC::kSize);
  if (err != ZPO_ERR_NONE) return err;
  if (Handheld(db)) SwapTableHeader(desc->header.data());
  return ZPO_ERR_NONE;
}

// Works in three stages: all checks on the descriptor and the directory, then the new descriptor
// record with its row id, and last the directory. The caller's descriptor is changed on the way
// and, after success, holds the table id, stamp and offsets that were stored.
static NOX_ERR NoxCreateTableInStatement(NOX_DB* db, NOX_TBLDESC* desc) {
  if (!db) return NOX_ERR_PARAM;
  if (!desc) {
    NoxSetError(db, "Function:NoxUseDatabase,Parameter Error!");
    return NOX_ERR_PARAM;
  }
  if (!nox::schema::IsStorableName(&desc->header[NOX_TBLDESC::kName])) {
    NoxSetError(db, "Function:NoxCreateTable,Table Name [%s] is illegal!", std::string(desc->Name()).c_str());
    return NOX_ERR_PARAM;
  }
  // A new table starts without an index record and without rows. A descriptor still carrying the
  // row id of an index record would make two tables share one list of rows.
  if (desc->IndexRowID() != 0) {
    NoxSetError(db, "Function:NoxCreateTable,IndexRcdID of Table must be 0!");
    return NOX_ERR_PARAM;
  }
  if (desc->RecordCount() != 0) {
    NoxSetError(db, "Function:NoxCreateTable,RcdNum of Table must be 0!");
    return NOX_ERR_PARAM;
  }
  const std::uint16_t count = desc->FieldCount();
  if (count < 1 || count > NOX_MAX_FIELDS) {
    NoxSetError(db, "Function:NoxCreateTable,FldNum of Table Error!");
    return NOX_ERR_PARAM;
  }
  // CheckFields indexes the field array by the field count, so the array must be known to exist
  // before that call.
  if (!desc->HasFieldArray()) {
    NoxSetError(db, "Function:NoxCreateTable,FldList of Table cannot be NULL!");
    return NOX_ERR_PARAM;
  }
  const std::uint16_t keys = desc->KeyCount();
  if (keys < 1 || keys > count || keys > NOX_MAX_KEYS) {
    NoxSetError(db, "Function:NoxCreateTable, Key number Setting error!");
    return NOX_ERR_PARAM;
  }
  if (const NOX_ERR err = CheckFields(db, desc); err != NOX_OK) return err;

  // No table is made over a directory that is not read whole: it could take the place of one whose
  // entry was damaged, whose rows nothing would reach any more.
  Directory dir;
  if (const ZPO_ERR err = nox::schema::ReadWholeDirectory(db, &dir); err != ZPO_ERR_NONE) {
    if (dir.damaged) return nox::schema::DamagedDirectory(db, "NoxCreateTable");
    return PalmFailure(db, NOX_ERR_RECORD_ACCESS, err);
  }
  if (dir.entries.size() >= NOX_MAX_DIRECTORY) {
    NoxSetError(db, "Function:NoxCreateTable,There is too many tables in this Database!");
    return NOX_ERR_SCHEMA_FULL;
  }
  // A dropped entry of the same name is taken over instead of adding another. The search goes on
  // after finding one, because a live entry of that name further on must still refuse the table.
  int taken = -1;
  for (std::size_t i = 0; i < dir.entries.size(); ++i) {
    if (!NamesEqual(dir.entries[i].Name(), desc->Name())) continue;
    if (!dir.entries[i].IsDropped()) {
      NoxSetError(db, "Function:NoxCreateTable,This Table name is conflicted with one of existed table!");
      return NOX_ERR_TABLE_EXISTS;
    }
    taken = static_cast<int>(i);
  }

  desc->note.clear();
  desc->SetFieldListOffset(NOX_TBLDESC::kSize);
  // The sum covers the two leading bytes, the table header, the field list and the default values.
  // The note has no share in it, which is why it is emptied first.
  const std::uint32_t recordSize = kDescHeaderAt + NOX_TBLDESC::kSize + AssignValueOffsets(desc);
  if (recordSize > kMaxRecord) return PalmFailure(db, NOX_ERR_CREATE_RECORD, ZPO_ERR_PARAM_RANGE);

  CZpoContext* zpo = NoxGetContext(db);
  std::uint16_t record = 0;
  if (const ZPO_ERR err = zpo->zpoNewRecord(db->openDatabase, &record, static_cast<std::uint16_t>(recordSize), 1);
      err != ZPO_ERR_NONE) {
    return PalmFailure(db, NOX_ERR_CREATE_RECORD, err);
  }
  // The variable goes in holding the record number and is used from here on as the row id. The two
  // must not be mixed up: storage calls take `record`, while the directory and the discard take
  // `rowID`.
  std::uint16_t rowID = record;
  if (const NOX_ERR err = NoxAddRowID(db, &rowID); err != NOX_OK) {
    (void)zpo->zpoRemoveRecord(db->openDatabase, record);  // the row-id failure is the one reported
    return err;
  }
  // From here a failure takes the new descriptor record away again. The directory is written
  // last, so that no entry ever names a descriptor record that was not filled.
  const auto fail = [&](NOX_ERR code, ZPO_ERR err) {
    NoxDiscardAfterFailure(db, rowID);
    return PalmFailure(db, code, err);
  };

  const std::uint32_t stamp = NowStamp();
  // The counter is raised in the copy in memory and reaches the database with the directory at the
  // end, so a creation that fails before then uses up no id. Dropping a table does not lower it.
  const std::uint16_t tableID = static_cast<std::uint16_t>(dir.header.u16(NOX_DBHEADER::kTableIDCounter) + 1);
  // This sets the record offset of each field as well as the data size, so it has to run before
  // the descriptor is encoded.
  desc->SetDataSize(AssignRecordLayout(desc));
  desc->SetRecordCount(0);
  desc->SetIndexRowID(0);
  desc->SetLogCount(0);
  desc->SetLogRowID(0);
  desc->SetTableID(tableID);
  desc->SetStamp(stamp);
  for (std::uint16_t i = 0; i < count; ++i) {
    // A join field keeps the table id it came with, while the other fields take the id of the new
    // table.
    if (desc->fields[i].Type() != NOX_JOIN) desc->fields[i].SetTableID(tableID);
  }
  std::vector<std::uint8_t> bytes;
  // The record was made to the computed size, so an encoding of another length is refused before a
  // byte of it is written.
  if (!nox::schema::EncodeTableDesc(*desc, Handheld(db), &bytes) || bytes.size() + kDescHeaderAt != recordSize) {
    return fail(NOX_ERR_RECORD_ACCESS, ZPO_ERR_FAILED);
  }
  std::uint16_t size = 0;
  std::uint8_t* stored = nullptr;
  if (const ZPO_ERR err = zpo->zpoQueryRecord(db->openDatabase, record, &size, &stored); err != ZPO_ERR_NONE) {
    return fail(NOX_ERR_RECORD_ACCESS, err);
  }
  const ZPO_ERR written = zpo->zpoWriteQueried(db->openDatabase, record, bytes.data(), kDescHeaderAt,
                                               static_cast<std::uint16_t>(bytes.size()));
  // The release is made whether or not the write succeeded, and is told which it was. If both
  // fail, the write's error is the one reported.
  const ZPO_ERR released = zpo->zpoReleaseRecord(db->openDatabase, record, written == ZPO_ERR_NONE);
  if (written != ZPO_ERR_NONE || released != ZPO_ERR_NONE) {
    return fail(NOX_ERR_RECORD_ACCESS, written != ZPO_ERR_NONE ? written : released);
  }

  // These changes touch the copy in memory alone. The live count and the entry must change
  // together, or the next ReadDirectory would find the directory damaged.
  dir.header.setU16(NOX_DBHEADER::kLiveTables, static_cast<std::uint16_t>(dir.header.u16(NOX_DBHEADER::kLiveTables) + 1));
  dir.header.setU16(NOX_DBHEADER::kTableIDCounter, tableID);
  dir.header.setU32(NOX_DBHEADER::kChangeStamp, stamp);
  NOX_SCHEMAENTRY entry;
  entry.setU16(NOX_SCHEMAENTRY::kTableID, tableID);
  entry.setU16(NOX_SCHEMAENTRY::kHasJoin, desc->HasJoin());
  entry.setU16(NOX_SCHEMAENTRY::kFlags, taken >= 0 ? NOX_ENTRY_CHANGED : 0);
  nox::schema::PutName(&entry.bytes[NOX_SCHEMAENTRY::kName], desc->Name());
  entry.setU16(NOX_SCHEMAENTRY::kRowID, rowID);
  // Without an entry to take over, this is -1 turned into a huge number. The branch below replaces
  // it before it is used as an index.
  std::size_t index = static_cast<std::size_t>(taken);
  if (taken < 0) {
    index = dir.entries.size();
    dir.entries.push_back(entry);
    dir.header.setU16(NOX_DBHEADER::kDirectoryEntries, static_cast<std::uint16_t>(index + 1));
    if (static_cast<std::uint32_t>(dir.Size()) + NOX_SCHEMAENTRY::kSize > kMaxRecord) return fail(NOX_ERR_RECORD_ACCESS, ZPO_ERR_NO_SPACE);
    // The record has to grow before WriteDirectoryEntry can put the new entry behind the old ones.
    if (const ZPO_ERR err = zpo->zpoResizeRecord(db->openDatabase, dir.record,
                                                 static_cast<std::uint16_t>(dir.Size() + NOX_SCHEMAENTRY::kSize));
        err != ZPO_ERR_NONE) {
      return fail(NOX_ERR_RECORD_ACCESS, err);
    }
  } else {
    // Taking over an entry changes neither the record's size nor the header's entry count, just
    // the number of live tables.
    dir.entries[index] = entry;
  }
  // The entry goes first: a header counting an entry that is not there would be the worse damage.
  if (ZPO_ERR err = WriteDirectoryEntry(db, dir, index); err != ZPO_ERR_NONE || (err = WriteDirectoryHeader(db, dir))) {
    return fail(NOX_ERR_RECORD_ACCESS, err);
  }
  // The handle takes the stamp over once the directory that carries it is written, so a failed
  // creation leaves the handle's stamp as it was.
  db->changeStamp = stamp;
  return NOX_OK;
}

NOX_ERR NoxCreateTable(NOX_DB* db, NOX_TBLDESC* desc) {
  return NoxStatement(db, [&] { return NoxCreateTableInStatement(db, desc); });
}

static NOX_ERR NoxExecCreateTableSQLInStatement(NOX_DB* db, const char* statement) {
  if (!db || !statement) return NOX_ERR_PARAM;
  // The parser gets a writable buffer, so it works on a copy and the caller's statement stays
  // untouched.
  std::string text(statement);
  NOX_TBLDESC* desc = nullptr;
  NOX_ERR err = NoxParseCreateTable(db, text.data(), &desc);
  if (err == NOX_OK) err = NoxCreateTable(db, desc);
  // The descriptor is freed whatever the result, including when the parser failed after handing
  // one out. NoxCreateTable stores an encoded form, so the table does not depend on this object.
  if (desc) NoxFreeTableDesc(desc);
  return err;
}

NOX_ERR NoxExecCreateTableSQL(NOX_DB* db, const char* statement) {
  return NoxStatement(db, [&] { return NoxExecCreateTableSQLInStatement(db, statement); });
}

// Removes the logged rows first, then the log, index and descriptor records, and marks the
// directory entry last. What the log and the descriptor say is read and checked before the first
// record goes.
static NOX_ERR NoxDropTableInStatement(NOX_DB* db, const char* tableName) {
  const std::string name = nox::schema::PrepareName(tableName);
  if (!db || !tableName || name.empty()) {
    NoxSetError(db, "Function:NoxUseDatabase,Parameter Error!");
    return NOX_ERR_PARAM;
  }
  Directory dir;
  if (const ZPO_ERR err = ReadDirectory(db, &dir); err != ZPO_ERR_NONE) {
    if (dir.damaged) return nox::schema::DamagedDirectory(db, "NoxDropTable");
    return PalmFailure(db, NOX_ERR_RECORD_ACCESS, err);
  }
  // In a database without live tables a drop succeeds whatever the name, while an unknown name
  // beside other tables gives NOX_ERR_NOT_FOUND.
  if (dir.header.u16(NOX_DBHEADER::kLiveTables) == 0) return NOX_OK;
  const int index = FindLiveEntry(dir, name);
  if (index < 0) {
    NoxSetError(db, "Function:NoxDropTable,There is no correct table founded in the database!");
    return NOX_ERR_NOT_FOUND;
  }
  const std::uint16_t descRowID = dir.entries[index].RowID();
  NOX_TBLDESC table;
  std::vector<NOX_RCDENTRY> log;
  ZPO_ERR err = ReadTableHeader(db, descRowID, &table);
  // An entry that names another table's descriptor would take that table's rows.
  if (err == ZPO_ERR_NONE && table.Name() != dir.entries[index].Name()) {
    return nox::schema::DamagedDirectory(db, "NoxDropTable");
  }
  if (err == ZPO_ERR_NONE && table.LogRowID() != 0) err = NoxReadRcdEntries(db, table.LogRowID(), table.LogCount(), &log);
  if (err != ZPO_ERR_NONE) return PalmFailure(db, NOX_ERR_RECORD_ACCESS, err);

  // A damaged log must not take the table's own records, which go last, nor any record of the
  // database that is not a row of this table.
  std::vector<std::uint16_t> logged;
  for (const auto [row, flags] : log) logged.push_back(row);
  std::vector<std::uint16_t> foreign;
  if (!logged.empty()) {
    if (const NOX_ERR found = NoxForeignRows(db, &table, &foreign, logged); found != NOX_OK) return found;
  }
  for (const std::uint16_t row : logged) {
    if (std::find(foreign.begin(), foreign.end(), row) != foreign.end()) continue;
    if ((err = NoxDiscardRecord(db, row)) != ZPO_ERR_NONE) return PalmFailure(db, NOX_ERR_RECORD_ACCESS, err);
  }
  // A row id of 0 means that the table has no such record. The descriptor goes last because it
  // holds the row ids of the other two, so it is still there if discarding one of them fails.
  for (std::uint16_t row : {table.LogRowID(), table.IndexRowID(), descRowID}) {
    if (row != 0 && (err = NoxDiscardRecord(db, row)) != ZPO_ERR_NONE) {
      return PalmFailure(db, NOX_ERR_RECORD_ACCESS, err);
    }
  }

  const std::uint32_t stamp = NowStamp();
  db->changeStamp = stamp;
  dir.header.setU32(NOX_DBHEADER::kChangeStamp, stamp);
  dir.header.setU16(NOX_DBHEADER::kLiveTables, static_cast<std::uint16_t>(dir.header.u16(NOX_DBHEADER::kLiveTables) - 1));
  // The row id and the dropped flag change together, since EntriesAgree refuses one without the
  // other. Name and table id stay in the entry, which lets a later table of the same name take it
  // over.
  dir.entries[index].setU16(NOX_SCHEMAENTRY::kRowID, 0);
  dir.entries[index].setU16(NOX_SCHEMAENTRY::kFlags, NOX_ENTRY_DROPPED);
  if ((err = WriteDirectoryHeader(db, dir)) != ZPO_ERR_NONE || (err = WriteDirectoryEntry(db, dir, index))) {
    return PalmFailure(db, NOX_ERR_RECORD_ACCESS, err);
  }
  return NOX_OK;
}

NOX_ERR NoxDropTable(NOX_DB* db, const char* tableName) {
  return NoxStatement(db, [&] { return NoxDropTableInStatement(db, tableName); });
}

// Looks the name up as given, ignoring case but not trimming blanks or brackets, so callers pass
// it through PrepareName first. Once the parameters are accepted, the row id is 0 unless the table
// was found.
NOX_ERR GetRcdIDOfSchemaTbl(NOX_DB* db, const char* tableName, std::uint16_t* rowID) {
  if (!db) return NOX_ERR_PARAM;
  if (!tableName || !rowID) {
    NoxSetError(db, "Function:GetRcdIDOfSchemaTbl,RcdID and  TblName Cannot be NULL!");
    return NOX_ERR_PARAM;
  }
  *rowID = 0;
  Directory dir;
  ZPO_ERR err = ZPO_ERR_NONE;
  try {
    // Reading allocates buffers as large as the record, and running out of memory there is turned
    // into a result code instead of leaving as an exception.
    err = ReadDirectory(db, &dir);
  } catch (const std::bad_alloc&) {
    NoxSetError(db, "Function:GetRcdIDOfSchemaTbl,Memory Allocate Error!");
    return NOX_ERR_NO_MEMORY;
  }
  if (err != ZPO_ERR_NONE) {
    NoxSetError(db, "Function:GetRcdIDOfSchemaTbl,ReadRecordFast Error at [%s]!", StorageText(err));
    return NOX_ERR_STORAGE;
  }
  // Dropped entries count as entries here. A directory holding nothing else goes on to the search
  // and ends with the same code but the other message.
  if (dir.entries.empty()) {
    NoxSetError(db, "Function:GetRcdIDOfSchemaTbl,There is no table in the Database!");
    return NOX_ERR_NOT_FOUND;
  }
  const int index = FindLiveEntry(dir, tableName);
  if (index < 0) {
    // A name damaged in its entry is found nowhere: a lookup that finds nothing asks the
    // descriptors before it says so.
    if (nox::schema::DescriptorsDisagree(db, dir)) return nox::schema::DamagedDirectory(db, "GetRcdIDOfSchemaTbl");
    NoxSetError(db, "Function:GetRcdIDOfSchemaTbl,There is no correct table founded in the Database!");
    return NOX_ERR_NOT_FOUND;
  }
  *rowID = dir.entries[index].RowID();
  return NOX_OK;
}

// Takes the count from the table's header without reading the rows, and hands it out after
// NoxCheckRecordCount has accepted it. On failure `count` is left as it was.
NOX_ERR NoxGetRecordNumofTable(NOX_DB* db, const char* tableName, std::uint16_t* count) {
  if (!db) return NOX_ERR_PARAM;
  if (!tableName || !count) {
    NoxSetError(db, "Function:GetRcdIDOfSchemaTbl,RcdID and  TblName Cannot be NULL!");
    return NOX_ERR_PARAM;
  }
  std::uint16_t rowID = 0;
  // The temporary string lives until the whole call has returned, so the pointer passed from it
  // stays valid throughout.
  if (const NOX_ERR err = GetRcdIDOfSchemaTbl(db, nox::schema::PrepareName(tableName).c_str(), &rowID); err != NOX_OK) {
    return err;
  }
  NOX_TBLDESC table;
  if (const ZPO_ERR err = ReadTableHeader(db, rowID, &table); err != ZPO_ERR_NONE) {
    NoxSetError(db, "Function:NoxGetRecordNumofTable,ReadRecordFast Error at [%s]!", StorageText(err));
    return NOX_ERR_STORAGE;
  }
  if (const NOX_ERR err = NoxCheckRecordCount(db, table); err != NOX_OK) return err;
  *count = table.RecordCount();
  return NOX_OK;
}

NOX_ERR NoxGetFldOrderByName(const NOX_TBLDESC* desc, const char* fieldName, std::uint16_t* order) {
  if (order) *order = 0;
  if (!desc || !fieldName || !order) return NOX_ERR_PARAM;
  const std::string name = nox::schema::PrepareName(fieldName);
  // The smaller of the two counts is used, so a descriptor with just its header read, whose field
  // list is empty, finds nothing instead of reading past the list.
  const std::size_t count = std::min<std::size_t>(desc->FieldCount(), desc->fields.size());
  if (name.size() < NOX_NAME_SIZE) {
    for (std::size_t i = 0; i < count; ++i) {
      // The slot holds `name` when its terminator stands right behind as many letters: names of
      // other lengths are passed without measuring them.
      const std::uint8_t* slot = &desc->fields[i].bytes[NOX_FLDDESC::kName];
      // Looking for "Id" tests slot[2]. "Idx" has a letter there and is passed over, while a
      // shorter name such as "A" has padding there and is sorted out by the comparison below. The
      // length test above keeps this index inside the slot.
      if (slot[name.size()] != 0) continue;
      if (NamesEqual(std::string_view(reinterpret_cast<const char*>(slot), name.size()), name)) {
        *order = desc->fields[i].FldOrder();
        return NOX_OK;
      }
    }
  }
  return NOX_ERR_NOT_FOUND;
}

// Adds a text to the lookup for the one case of a missing field. That result also proves that
// `desc` and `fieldName` are not null, because null gives NOX_ERR_PARAM, so both can be used in
// the message.
NOX_ERR NoxFindFldOrder(NOX_DB* db, const NOX_TBLDESC* desc, const char* fieldName, std::uint16_t* order) {
  const NOX_ERR err = NoxGetFldOrderByName(desc, fieldName, order);
  if (err == NOX_ERR_NOT_FOUND) {
    NoxSetError(db, "Field [%s] is not in table [%s]!", nox::schema::PrepareName(fieldName).c_str(),
                std::string(desc->Name()).c_str());
  }
  return err;
}

// The caller's buffer needs room for NOX_NAME_SIZE bytes. It is emptied first, so it holds an
// empty text when no field has this order.
NOX_ERR GetFldNameByOrder(const NOX_TBLDESC* desc, char* name, std::uint16_t order) {
  if (!desc || !name) return NOX_ERR_PARAM;
  name[0] = '\0';
  const std::size_t count = std::min<std::size_t>(desc->FieldCount(), desc->fields.size());
  for (std::size_t i = 0; i < count; ++i) {
    if (desc->fields[i].FldOrder() != order) continue;
    // The cut leaves room for the terminator even if the slot itself has none.
    const std::string_view found = desc->fields[i].Name().substr(0, NOX_NAME_SIZE - 1);
    std::memcpy(name, found.data(), found.size());
    name[found.size()] = '\0';
    return NOX_OK;
  }
  return NOX_ERR_NOT_FOUND;
}

// Loads the full descriptor for one lookup and frees it on both outcomes. Code that asks for
// several fields does better to load it once and call NoxGetFldOrderByName.
NOX_ERR NoxGetFldOrderOfTable(NOX_DB* db, const char* tableName, const char* fieldName, std::uint16_t* order) {
  if (!db || !tableName || !fieldName || !order) return NOX_ERR_PARAM;
  NOX_TBLDESC* desc = nullptr;
  if (const NOX_ERR err = NoxLoadTableDesc(db, tableName, &desc); err != NOX_OK) return err;
  const NOX_ERR err = NoxGetFldOrderByName(desc, fieldName, order);
  NoxFreeTableDesc(desc);
  return err;
}

// If the table cannot be loaded, `name` is left untouched. If the table has no such field, it
// comes back empty.
NOX_ERR GetFldNameOfTable(NOX_DB* db, const char* tableName, char* name, std::uint16_t order) {
  if (!db || !tableName || !name) return NOX_ERR_PARAM;
  NOX_TBLDESC* desc = nullptr;
  if (const NOX_ERR err = NoxLoadTableDesc(db, tableName, &desc); err != NOX_OK) return err;
  const NOX_ERR err = GetFldNameByOrder(desc, name, order);
  NoxFreeTableDesc(desc);
  return err;
}

int FieldHasNullInRecords(NOX_DB* db, const NOX_TBLDESC* desc, std::uint16_t order) {
  // Without an index record there are no rows to hold a null, so the answer is 0.
  if (!desc || desc->IndexRowID() == 0) return 0;
  // A record that cannot be read may hold a null: the answer is then 1, so that no field whose
  // records were not all seen becomes a key.
  if (order >= desc->FieldCount() || !desc->HasFieldArray()) return 1;
  std::vector<NOX_RCDENTRY> rows;
  if (NoxReadTableRows(db, desc, &rows) != NOX_OK) return 1;
  const NOX_FLDDESC& field = desc->fields[order];
  // For image and blob fields the stored length decides, with 0 meaning null, and the bitmap is
  // not consulted. Other types are judged by their bit in the bitmap. Either way just a few bytes
  // of each row are read.
  const bool large = field.Type() == NOX_IMAGE || field.Type() == NOX_BLOB;
  std::vector<std::uint8_t> bitmap(NoxBitmapSize(desc->FieldCount()));
  std::uint8_t blob[NOX_BLOBDESC::kSize];
  for (const auto [row, flags] : rows) {
    const ZPO_ERR err = large ? ReadRowBytes(db, row, blob, 2u + field.RecordOffset(), NOX_BLOBDESC::kSize)
                              : ReadRowBytes(db, row, bitmap.data(), 2, static_cast<std::uint32_t>(bitmap.size()));
    if (err != ZPO_ERR_NONE) {
      // The call is made for its text alone. Its code is dropped, as this function can answer just
      // 0 or 1.
      PalmFailure(db, NOX_ERR_RECORD_ACCESS, err);
      return 1;
    }
    if (large ? nox::bytes::GetU32(blob + NOX_BLOBDESC::kLength, Handheld(db)) == 0 : IsFldNull(bitmap.data(), order)) {
      return 1;
    }
  }
  return 0;
}

// Answers 1 when no calculated or condition field names the field at `order`, and 0 at the first
// one that does. The field's own expression is left out, so a field does not count as its own
// user.
int IsFieldUnreferenced(NOX_DB* db, NOX_TBLDESC* desc, std::uint16_t order) {
  if (!desc) return 1;
  const std::size_t count = std::min<std::size_t>(desc->FieldCount(), desc->fields.size());
  for (std::size_t i = 0; i < count; ++i) {
    const NOX_FLDDESC& field = desc->fields[i];
    if (i == order || !IsComputed(field.Type()) || !HasExpression(field)) continue;
    bool uses = false;
    if (NoxCheckConditionText(db, desc, field.value->v.text, order, &uses) == NOX_OK && uses) return 0;
  }
  return 1;
}

// An unreadable directory and an unknown id both give an empty name. Dropped entries are skipped
// because they still carry the id of their former table.
std::string NoxTableNameOfID(NOX_DB* db, std::uint16_t tableID) {
  Directory dir;
  if (ReadDirectory(db, &dir) != ZPO_ERR_NONE) return {};
  for (const NOX_SCHEMAENTRY& entry : dir.entries) {
    if (!entry.IsDropped() && entry.TableID() == tableID) return std::string(entry.Name());
  }
  return {};
}

namespace {

// The entries of a sort with the sort list's values of each one's record, read once for the
// whole sort (a comparison reads nothing), and their order so far.
class SortRows {
 public:
  SortRows(NOX_DB* db, const NOX_RCDENTRY* entries, int count, NOX_TBLDESC* desc, const NOX_SORTLIST* sort)
      : sort_(sort), order_(static_cast<std::size_t>(count)),
        values_(static_cast<std::size_t>(count) * sort->count, NOX_VALUE{}) {
    NoxRcdImage image;
    for (int i = 0; i < count; ++i) {
      // The sort moves these indexes alone. Entries and values stay where they were loaded, so a
      // value is found by its entry's index throughout the sort.
      order_[i] = i;
      image.Load(db, entries[i].rowID);
      for (std::uint16_t k = 0; k < sort->count; ++k) image.GetFldValue(desc, sort->keys[k].FldOrder, Value(i, k));
    }
  }
  // The destructor frees the texts of the values, so a copy would free the same texts a second
  // time.
  SortRows(const SortRows&) = delete;
  SortRows& operator=(const SortRows&) = delete;
  ~SortRows() {
    for (NOX_VALUE& value : values_) NoxFreeValueText(&value);
  }

  // Rows at places i and j by the sort list's fields (as read without recomputation): 1 equal,
  // 2 place i greater, 3 place i less (turned round for a descending key), 0 when a pair of
  // values cannot be compared.
  int Compare(int i, int j) {
    // The first field in which the rows differ decides, and later ones count just when the earlier
    // ones are equal.
    for (std::uint16_t k = 0; k < sort_->count; ++k) {
      const NOX_VALUE* a = Value(order_[i], k);
      const NOX_VALUE* b = Value(order_[j], k);
      if (SameNumber(*a, *b)) continue;
      int result = NoxCompareValue(a, b);
      if (result == NOX_CMP_EQUAL) continue;
      // For a descending key 5 against 3 is first greater and then turned into less, which puts 5
      // in front. A result of NOX_CMP_NONE has no opposite and goes back unchanged.
      if (sort_->keys[k].direction == NOX_SORT_DESC && result != NOX_CMP_NONE) {
        result = result == NOX_CMP_GREATER ? NOX_CMP_LESS : NOX_CMP_GREATER;
      }
      return result;
    }
    return NOX_CMP_EQUAL;
  }

  // One quicksort partition of places low..high around the middle one; answers the pivot's place.
  int Partition(int low, int high) {
    // The pivot waits at `low` while the scans run from low + 1, so comparing with place `low`
    // means comparing with the pivot. Keys 3, 1, 2 become 1, 3, 2, both larger keys stay on the
    // right, and the pivot's final place is 0. Taking the middle one splits rows already in order
    // evenly.
    std::swap(order_[(low + high) / 2], order_[low]);
    int i = low + 1;
    int j = high;
    for (;;) {
      while (i <= high && Compare(i, low) != NOX_CMP_GREATER) ++i;
      // This scan stops at a row equal to or less than the pivot and passes over greater ones and
      // those that cannot be compared. The bound j >= i keeps it from running below the pivot's
      // place.
      while (j >= i) {
        const int result = Compare(j, low);
        if (result == NOX_CMP_EQUAL || result == NOX_CMP_LESS) break;
        --j;
      }
      if (i >= j) break;
      std::swap(order_[i++], order_[j--]);
    }
    // Places low + 1 to j now hold rows that are not greater than the pivot, so exchanging it with
    // the last of them puts it between the two parts. If there are none, j equals low and nothing
    // moves.
    std::swap(order_[low], order_[j]);
    return j;
  }

  // The entry index at each place.
  const std::vector<int>& Order() const { return order_; }

 private:
  // Two numbers of one type with the same bits compare equal, as the full comparison would find;
  // the quicksort puts equal keys on one side, so a column with many repeated values makes most
  // of its comparisons between such pairs. Infinities and NaN, which do not equal themselves
  // there, take the full comparison.
  static bool SameNumber(const NOX_VALUE& a, const NOX_VALUE& b) {
    if (a.isNull != 0 || b.isNull != 0 || a.type != b.type) return false;
    switch (a.type) {
      case NOX_INT16:
      case NOX_UINT16: return a.v.u16 == b.v.u16;
      case NOX_INT32:
      case NOX_UINT32: return a.v.u32 == b.v.u32;
      case NOX_CURRENCY: return a.v.currency == b.v.currency;
      // The bits are compared rather than the numbers, so 0.0 and -0.0 do not match here and go to
      // the full comparison.
      case NOX_FLOAT: return std::isfinite(a.v.f32) && std::memcmp(&a.v.f32, &b.v.f32, sizeof a.v.f32) == 0;
      case NOX_DOUBLE: return std::isfinite(a.v.f64) && std::memcmp(&a.v.f64, &b.v.f64, sizeof a.v.f64) == 0;
      default: return false;
    }
  }

  // The values lie row after row in one array: with three sort keys, key 1 of entry 2 is at 2 * 3
  // + 1 = 7. `entry` is the index in the caller's list, not the current place in the order.
  NOX_VALUE* Value(int entry, std::uint16_t key) {
    return &values_[static_cast<std::size_t>(entry) * sort_->count + key];
  }

  // The list is borrowed, so it and its keys must outlive this object.
  const NOX_SORTLIST* sort_;
  std::vector<int> order_;
  std::vector<NOX_VALUE> values_;
};

}  // namespace

// Sorts an order of indexes and rearranges the entries once at the end. Rows with equal keys may
// change places: three equal rows 0, 1, 2 end as 0, 2, 1. A caller that needs a fixed order among
// them has to add a further key.
void NoxSortRcdEntries(NOX_DB* db, NOX_RCDENTRY* entries, int count, NOX_TBLDESC* desc, const NOX_SORTLIST* sort) {
  if (!entries || count < 2 || !sort) return;
  SortRows rows(db, entries, count, desc, sort);
  // Pending ranges; the smaller part of each partition is sorted first, so at most log2(count)
  // ranges wait at any time, whatever the pivots.
  std::vector<std::pair<int, int>> pending{{0, count - 1}};
  while (!pending.empty()) {
    const auto [low, high] = pending.back();
    pending.pop_back();
    // Both parts are put on the list without a test, so ranges of one row or none, such as {0,
    // -1}, arrive here and are dropped.
    if (low >= high) continue;
    const int pivot = rows.Partition(low, high);
    const std::pair<int, int> below{low, pivot - 1};
    const std::pair<int, int> above{pivot + 1, high};
    const bool belowSmaller = pivot - low < high - pivot;
    pending.push_back(belowSmaller ? above : below);
    pending.push_back(belowSmaller ? below : above);
  }
  // The entries are copied first, because writing them in place would overwrite some that are
  // still to be read. An order of 1, 2, 0 puts the old second entry first.
  const std::vector<NOX_RCDENTRY> before(entries, entries + count);
  for (int i = 0; i < count; ++i) entries[i] = before[static_cast<std::size_t>(rows.Order()[i])];
}

// Puts the table's list of rows into ascending key order and writes it back. A table without keys,
// rows, an index record or a loaded field list needs no sorting and counts as success.
NOX_ERR SortTableRcdIDList(NOX_DB* db, NOX_TBLDESC* desc) {
  if (!db) return NOX_ERR_PARAM;
  if (!desc || desc->KeyCount() == 0 || desc->RecordCount() == 0 || desc->IndexRowID() == 0 ||
      !desc->HasFieldArray()) {
    return NOX_OK;
  }
  std::vector<NOX_SORTKEY> keys;
  // The outer loop runs over the levels, so the field of level 1 leads the sort wherever it stands
  // in the table. Fields sharing a level follow in field order.
  for (std::uint8_t level = 1; level <= NOX_MAX_KEYS; ++level) {
    for (std::uint16_t i = 0; i < desc->FieldCount(); ++i) {
      if (desc->fields[i].KeyLevel() == level) keys.push_back({desc->fields[i].FldOrder(), NOX_SORT_ASC});
    }
  }
  if (keys.empty()) return NOX_OK;
  NOX_SORTLIST sort;
  sort.count = static_cast<std::uint16_t>(keys.size());
  // The sort list points into the vector, so no key may be added after this line, as a growing
  // vector can move its elements.
  sort.keys = keys.data();
  std::vector<NOX_RCDENTRY> entries;
  if (const NOX_ERR err = NoxReadTableRows(db, desc, &entries); err != NOX_OK) return err;
  NoxSortRcdEntries(db, entries.data(), static_cast<int>(entries.size()), desc, &sort);
  // The sorted list goes back into the record it was read through. A failure before this point
  // leaves the stored order as it was.
  if (const ZPO_ERR err = NoxWriteRcdEntries(db, desc->IndexRowID(), entries); err != ZPO_ERR_NONE) {
    return PalmFailure(db, NOX_ERR_RECORD_ACCESS, err);
  }
  return NOX_OK;
}

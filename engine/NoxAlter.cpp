// Alter table: the checks of each action, the new descriptor, the rebuild of the records and the
// common end (change-log purge, stamps, directory entry).
#include "engine/NoxAlter.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/ByteOrder.h"
#include "engine/NoxCatalog.h"
#include "engine/NoxEval.h"
#include "engine/NoxRecord.h"
#include "engine/NoxStatements.h"
#include "engine/NoxTableCopy.h"
#include "engine/NoxTableLists.h"
#include "engine/NoxTableNotes.h"
#include "engine/storage/ZpoContext.h"

namespace {

using DescPtr = std::unique_ptr<NOX_TBLDESC>;
using nox::schema::NamesEqual;

// Record sizes travel to the storage layer as 16-bit numbers. Sizes are therefore summed in 32
// bits or more and compared with this limit before they are narrowed.
constexpr std::uint32_t kMaxRecord = 0xFFFF;

const char kInUse[] = "Function:NoxAlterTable,This field is reference by other fields!";
const char kNameConflict[] = "Function:NoxAlterTable,New Field Name is conflicted with one of old field name!";
const char kTooManyKeys[] = "Function:NoxAlterTable, Too many Primary keys!";

// The text goes through "%s" so that a percent sign in a message is never taken for a format.
// Answering `code` lets a check report and return in one statement.
NOX_ERR Refuse(NOX_DB* db, NOX_ERR code, const char* text) {
  NoxSetError(db, "%s", text);
  return code;
}

// The caller receives only `code`; the storage layer's own error survives just as words in the
// handle's error text.
NOX_ERR PalmFailure(NOX_DB* db, NOX_ERR code, ZPO_ERR err) {
  NoxSetError(db, "Palm Operation failure of [%s]!", CZpoContext::zpoGetErrorText(err));
  return code;
}

bool IsComputed(NOX_TYPE type) { return type == NOX_CONDITION || type == NOX_CALCULATE; }
bool IsLarge(NOX_TYPE type) { return type == NOX_IMAGE || type == NOX_BLOB; }
// A range test: it relies on the whole-number types being numbered without a gap from NOX_INT16 to
// NOX_UINT32.
bool IsIntegerKeyType(NOX_TYPE type) { return type >= NOX_INT16 && type <= NOX_UINT32; }
bool CannotBeKey(NOX_TYPE type) {
  return type == NOX_JOIN || type == NOX_VARCHAR || IsComputed(type) || type == NOX_ICON || IsLarge(type) ||
         type == NOX_LIST;
}
// A missing block and a block marked null both count as no default value.
bool HasValue(const NoxValuePtr& value) { return value && !value->isNull; }

// `except` leaves one field out of the search, so that a rename does not find the field being
// renamed. The answer is -1 when no other field has the name.
int FindField(const NOX_TBLDESC& desc, std::string_view name, int except = -1) {
  for (int i = 0; i < desc.FieldCount(); ++i) {
    if (i != except && NamesEqual(desc.fields[i].Name(), name)) return i;
  }
  return -1;
}

// Gives every field its FldOrder, its place in a data record and its value block's offset, as a
// new table gets them; answers false when a record of the layout would not fit a storage record.
bool LayOutRecord(NOX_TBLDESC* desc) {
  // Offsets count from behind the record's two-byte row id, and the null bitmap comes first. The
  // bitmap's size depends on the field count, so adding or deleting one field can shift even the
  // fields in front of it.
  std::uint32_t running = NoxBitmapSize(desc->FieldCount());
  for (int i = 0; i < desc->FieldCount(); ++i) {
    NOX_FLDDESC& field = desc->fields[i];
    field.SetFldOrder(static_cast<std::uint8_t>(i));
    field.SetRecordOffset(static_cast<std::uint16_t>(running));
    running = nox::schema::NextRecordOffset(running, field);
  }
  // Offsets narrowed in the loop may have wrapped when the layout is too long. This test on the
  // 32-bit sum catches that, so after a false answer the descriptor must not be used.
  if (2 + running > kMaxRecord) return false;
  desc->SetDataSize(static_cast<std::uint16_t>(running));
  return true;
}

void LayOutValueBlocks(NOX_TBLDESC* desc) {
  // The value blocks lie behind the whole array of field descriptors. With 114-byte field
  // descriptors, a table of three fields has its first block at 342, and the next one follows
  // where that block ends.
  std::uint32_t running = static_cast<std::uint32_t>(NOX_FLDDESC::kSize) * desc->FieldCount();
  std::uint16_t hasJoin = 0;
  for (int i = 0; i < desc->FieldCount(); ++i) {
    NOX_FLDDESC& field = desc->fields[i];
    if (field.Type() == NOX_JOIN) hasJoin = 1;
    // Offset 0 marks a field without a block. It is set first, so that a field that lost its block
    // does not keep the old offset.
    field.SetValueOffset(0);
    if (!field.value) continue;
    // An offset beyond 16 bits is held at 65535 instead of wrapping round to a small number that
    // would point into the field descriptors.
    field.SetValueOffset(static_cast<std::uint16_t>(std::min<std::uint32_t>(running, kMaxRecord)));
    running = nox::schema::NextValueOffset(running, field, *field.value);
  }
  desc->SetHasJoin(hasJoin);
}

// Writes the whole descriptor record, growing it before and shrinking it after the write.
NOX_ERR WriteDescriptor(NOX_DB* db, std::uint16_t rowID, const NOX_TBLDESC& desc) {
  std::vector<std::uint8_t> bytes;
  if (!nox::schema::EncodeTableDesc(desc, nox::schema::Handheld(db), &bytes)) {
    return PalmFailure(db, NOX_ERR_RESIZE_RECORD, ZPO_ERR_PARAM_RANGE);
  }
  CZpoContext* zpo = NoxGetContext(db);
  const std::uint16_t record = NoxRowIDToRecord(db, rowID);
  const std::uint32_t newSize = 2 + static_cast<std::uint32_t>(bytes.size());
  std::uint16_t size = 0;
  ZPO_ERR err = record == 0 ? ZPO_ERR_NOT_FOUND : zpo->zpoGetRecordSize(db->openDatabase, record, &size);
  // The record grows before the write, so that the new bytes have room, and shrinks only after it,
  // so that the old tail is cut once the new descriptor is in place. Offset 2 keeps the record's
  // row id.
  if (err == ZPO_ERR_NONE && newSize > size) {
    err = zpo->zpoResizeRecord(db->openDatabase, record, static_cast<std::uint16_t>(newSize));
  }
  if (err != ZPO_ERR_NONE) return PalmFailure(db, NOX_ERR_RESIZE_RECORD, err);
  err = zpo->zpoWriteRecord(db->openDatabase, record, bytes.data(), 2, static_cast<std::uint16_t>(bytes.size()));
  if (err != ZPO_ERR_NONE) return PalmFailure(db, NOX_ERR_RECORD_ACCESS, err);
  if (newSize < size) err = zpo->zpoResizeRecord(db->openDatabase, record, static_cast<std::uint16_t>(newSize));
  return err == ZPO_ERR_NONE ? NOX_OK : PalmFailure(db, NOX_ERR_RESIZE_RECORD, err);
}

// The checks of a calculate or condition field's expression `block` over `table`.
NOX_ERR CheckExpression(NOX_DB* db, NOX_TBLDESC* table, const NOX_VALUE* block, const char* referenceText) {
  // The block's type is tested before its text is touched, because only pointer types hold a text
  // in `v`. The first parse, with field -1, checks the syntax alone; the loop then parses once
  // more for each computed or join field and asks whether the text uses that field. On a modify
  // the table contains the field itself, so an expression that names its own field is refused too.
  if (!block || block->isNull || !ValueTypeHoldsPointer(block->type) || !block->v.text || !block->v.text[0]) {
    return Refuse(db, NOX_ERR_ALTER_SYNTAX, "Function: NoxAlterTable, Calculate/Condition Field definition cannot be empty!");
  }
  const auto parse = NoxCheckConditionText;
  if (parse(db, table, block->v.text, -1, nullptr) != NOX_OK) {
    return Refuse(db, NOX_ERR_ALTER_SYNTAX, "Function: NoxAlterTable, Calculate/Condition Field definition Syntax Error!");
  }
  for (int i = 0; i < table->FieldCount(); ++i) {
    const NOX_TYPE type = table->fields[i].Type();
    if (!IsComputed(type) && type != NOX_JOIN) continue;
    bool uses = false;
    if (parse(db, table, block->v.text, i, &uses) == NOX_OK && uses) {
      return Refuse(db, NOX_ERR_ALTER_SYNTAX, referenceText);
    }
  }
  return NOX_OK;
}

// A computed field's block keeps its text under the field's own type; another block is brought
// to the field's type. A char or list default must leave room for its terminator.
NOX_ERR PrepareBlock(NOX_DB* db, const NOX_FLDDESC& field, NOX_VALUE* block) {
  // The expression of a computed field stays text, whatever the field yields; converting it like a
  // default value would destroy it.
  if (IsComputed(field.Type())) {
    block->type = field.Type();
    return NOX_OK;
  }
  ConvertValueType(block, field.Type());
  // The declared length includes the terminator, so a field of length 10 takes a default of at
  // most 9 characters.
  if ((block->type == NOX_CHAR || block->type == NOX_LIST) && block->v.text &&
      std::strlen(block->v.text) >= field.Length()) {
    NoxSetError(db, "Function:NoxAlterTable,Default value of Field [%s] is too long!", std::string(field.Name()).c_str());
    return NOX_ERR_TEXT_TOO_LONG;
  }
  return NOX_OK;
}

bool HasRecords(const NOX_TBLDESC& desc) { return desc.IndexRowID() != 0 && desc.RecordCount() > 0; }

// The row id each rebuilt record had and the one it has now.
using RowMoves = std::vector<std::pair<std::uint16_t, std::uint16_t>>;

// Joins name their target records by row id: every join field of the database that points into
// table `tableID` is given the new row id of a record the rebuild moved. Every reference it can
// still write is written; the first failed write is the answer.
ZPO_ERR FollowMovedRows(NOX_DB* db, std::uint16_t tableID, RowMoves moves) {
  // Runs after the action, when a successful add or delete has already written its new descriptor;
  // a table that joins itself is thus read with the offsets its rebuilt records have. Sorting by
  // old row id makes the binary search below possible.
  if (moves.empty()) return ZPO_ERR_NONE;
  std::sort(moves.begin(), moves.end());
  std::vector<NOX_SCHEMAENTRY> entries;
  if (NoxListTableDetails(db, &entries) != NOX_OK) return ZPO_ERR_NONE;
  ZPO_ERR failure = ZPO_ERR_NONE;
  CZpoContext* zpo = NoxGetContext(db);
  const bool handheld = nox::schema::Handheld(db);
  for (const NOX_SCHEMAENTRY& entry : entries) {
    if (entry.IsDropped() || entry.HasJoin() == 0) continue;
    NOX_TBLDESC* loaded = nullptr;
    if (NoxLoadTableDesc(db, std::string(entry.Name()).c_str(), &loaded) != NOX_OK) continue;
    const DescPtr table(loaded);
    std::vector<NOX_RCDENTRY> rows;
    if (NoxReadTableRows(db, table.get(), &rows) != NOX_OK) continue;
    for (int f = 0; f < table->FieldCount(); ++f) {
      const NOX_FLDDESC& field = table->fields[f];
      if (field.Type() != NOX_JOIN || field.TableID() != tableID) continue;
      // The field's offset counts from behind the row id, hence the 2. A record too short to hold
      // the two bytes of the reference is passed over below.
      const std::uint32_t at = 2u + field.RecordOffset();
      for (const NOX_RCDENTRY& row : rows) {
        const std::uint16_t record = NoxRowIDToRecord(db, row.rowID);
        std::uint16_t size = 0;
        std::uint8_t bytes[2];
        if (record == 0 || zpo->zpoGetRecordSize(db->openDatabase, record, &size) != ZPO_ERR_NONE || at + 2 > size ||
            zpo->zpoReadRecord(db->openDatabase, record, bytes, static_cast<std::uint16_t>(at), 2) != ZPO_ERR_NONE) {
          continue;
        }
        const std::uint16_t target = nox::bytes::GetU16(bytes, handheld);
        // New row ids start at 0 in the search pair, so the search lands on the entry of `target`
        // if there is one, and otherwise on the next higher old id, which the comparison then
        // rejects. With moves 5 to 12 and 7 to 5, a reference to 6 finds the entry of 7 and stays
        // unchanged.
        const auto moved = std::lower_bound(moves.begin(), moves.end(), std::make_pair(target, std::uint16_t{0}));
        if (target == 0 || moved == moves.end() || moved->first != target) continue;
        // Each reference is replaced exactly once. The new id may itself be another row's old id:
        // with moves 5 to 12 and 7 to 5, a reference to 7 must become 5 and stop there, not go on
        // to 12. Running the same moves twice would break the joins.
        nox::bytes::PutU16(bytes, moved->second, handheld);
        const ZPO_ERR err = zpo->zpoWriteRecord(db->openDatabase, record, bytes, static_cast<std::uint16_t>(at), 2);
        if (failure == ZPO_ERR_NONE) failure = err;
      }
    }
  }
  return failure;
}

// What the added field holds in each rebuilt record.
struct AddedField {
  int index = -1;         // in the new descriptor; -1 when no field was added
  NOX_KEYOPT option = 0;  // 1 and 2 number the records 1, 2, 3, ...
};

// Rebuilds every listed record of `oldDesc` in the layout of `newDesc`. `oldOf[j]` is the old
// index of new field j (-1 for the added field); `removed` is the old index of a deleted field.
NOX_ERR RebuildRecords(NOX_DB* db, NOX_TBLDESC* oldDesc, NOX_TBLDESC* newDesc, const std::vector<int>& oldOf,
                       const AddedField& added, int removed, RowMoves* moves) {
  std::vector<NOX_RCDENTRY> list;
  if (const NOX_ERR err = NoxReadTableRows(db, oldDesc, &list); err != NOX_OK) return err;
  CZpoContext* zpo = NoxGetContext(db);
  const bool handheld = nox::schema::Handheld(db);
  // One spare record serves the whole rebuild. Each row is built in the spare, and its old record
  // becomes the spare for the next row. With rows 5, 7, 9 and spare 12, row 5 moves to 12, 7 to 5
  // and 9 to 7, and record 9 is discarded at the end. No second copy of the table is needed, but
  // row ids change, which is why `moves` is kept for the joins.
  std::uint16_t spare = 0;
  if (const ZPO_ERR err = NoxNewRowRecord(db, 2u + newDesc->DataSize(), &spare); err != ZPO_ERR_NONE) {
    return PalmFailure(db, NOX_ERR_CREATE_RECORD, err);
  }
  const int fieldCount = newDesc->FieldCount();
  const std::uint16_t bitmapSize = NoxBitmapSize(static_cast<std::uint16_t>(fieldCount));
  // A failure part way keeps what was rebuilt: the list names every record in its current place.
  const auto fail = [&](std::size_t done, ZPO_ERR err) {
    // Best effort after the failure reported below.
    (void)NoxWriteRcdEntries(db, oldDesc->IndexRowID(), std::vector<NOX_RCDENTRY>(list.begin(), list.begin() + done));
    NoxDiscardAfterFailure(db, spare);
    return PalmFailure(db, NOX_ERR_RECORD_ACCESS, err);
  };

  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::uint16_t oldRow = list[i].rowID;
    const std::uint16_t oldRecord = NoxRowIDToRecord(db, oldRow);
    std::uint16_t oldSize = 0;
    // A row id that maps to no record ends the rebuild as not found. `oldSize` is then still 0, so
    // the buffer is empty and nothing is read.
    ZPO_ERR err = oldRecord == 0 ? ZPO_ERR_NOT_FOUND : zpo->zpoGetRecordSize(db->openDatabase, oldRecord, &oldSize);
    std::vector<std::uint8_t> old(oldSize);
    if (err == ZPO_ERR_NONE && oldSize > 0) err = zpo->zpoReadRecord(db->openDatabase, oldRecord, old.data(), 0, oldSize);
    if (err != ZPO_ERR_NONE) return fail(i, err);

    std::vector<NOX_VALUE> values(static_cast<std::size_t>(fieldCount));
    std::vector<bool> given(static_cast<std::size_t>(fieldCount), false);
    // These vectors get their full size here and must not grow: a large field's value points into
    // its element of `blobs` until the new record is written.
    std::vector<NOX_BLOBDESC> blobs(static_cast<std::size_t>(fieldCount));
    std::uint32_t newSize = 2u + newDesc->DataSize();
    for (int j = 0; j < fieldCount; ++j) {
      const NOX_FLDDESC& field = newDesc->fields[j];
      NOX_VALUE& value = values[j];
      const int k = oldOf[j];
      if (field.Type() == NOX_JOIN) {
        // The stored reference moves as it is; it is never followed here.
        value.isNull = 1;
        const std::uint32_t at = k < 0 ? 0 : 2u + oldDesc->fields[k].RecordOffset();
        // The value stays marked null yet carries the raw row id, and `given` makes sure it is
        // written. A newly added join field, or an old record too short for the field, passes on
        // 0.
        if (k >= 0 && at + 2 <= oldSize) value.v.u16 = nox::bytes::GetU16(&old[at], handheld);
        given[j] = true;
        continue;
      }
      if (k < 0) {
        // A new computed field stays null here; AlterAdd has it calculated by RecalcFldValue once
        // the records and the descriptor are in their new form.
        if (IsComputed(field.Type())) continue;
        if (IsLarge(field.Type())) {
          // A new image or blob starts as an empty descriptor: only version and kind are set, so
          // its length and its first chunk are 0.
          blobs[j].setU16(NOX_BLOBDESC::kVersion, NOX_BLOBDESC::kInitialVersion);
          blobs[j].bytes[NOX_BLOBDESC::kKind] = static_cast<std::uint8_t>(field.Type());
        } else if (added.option == NOX_KEYOPT_REUSE || added.option == NOX_KEYOPT_AUTOINC) {
          value.type = NOX_UINT32;
          // Numbers follow the order of the record list: the first row gets 1, the third gets 3.
          // They are made as 32-bit values and then converted to the field's own type.
          value.v.u32 = static_cast<std::uint32_t>(i + 1);
          ConvertValueType(&value, field.Type());
        } else if (HasValue(field.value)) {
          value = *field.value;  // borrowed from the descriptor
        } else {
          // Without a value the field is not marked as given, so its bit in the bitmap keeps
          // saying null.
          continue;
        }
      } else {
        // The old bytes are decoded with the old descriptor and the old index `k`; the new
        // descriptor's offsets do not fit them.
        DecodeRcdFld(db, old.data(), oldSize, k, &value, oldDesc);
        if (value.isNull) continue;
        if (IsLarge(field.Type())) std::memcpy(blobs[j].bytes.data(), value.v.data, NOX_BLOBDESC::kSize);
      }
      if (IsLarge(field.Type())) {
        // Only the descriptor of a large value moves; its chunks stay where they are. Owner and
        // offset must name the new place, because NoxSaveBlobDesc writes the descriptor back to
        // the record and field they give. The owner is `spare`, the row id this record has from
        // now on.
        blobs[j].setU16(NOX_BLOBDESC::kFieldOffset, field.RecordOffset());
        blobs[j].setU16(NOX_BLOBDESC::kOwnerRowID, spare);
        value = NOX_VALUE{};
        value.type = field.Type();
        value.length = NOX_BLOBDESC::kSize;
        value.v.data = blobs[j].bytes.data();
      }
      // A varchar takes room behind the fixed area as well, which DataSize does not count. A null
      // text pointer counts as an empty text.
      if (field.Type() == NOX_VARCHAR) newSize += NoxVarTextSize(std::strlen(value.v.text ? value.v.text : ""));
      given[j] = true;
    }
    // The chunks of a deleted image or blob field are records of their own. They must be released
    // now, while the old record still holds the descriptor that leads to them.
    if (removed >= 0 && IsLarge(oldDesc->fields[removed].Type())) {
      NOX_VALUE gone{};
      DecodeRcdFld(db, old.data(), oldSize, removed, &gone, oldDesc);
      if (!gone.isNull && gone.v.data) {
        NOX_BLOBDESC blob;
        std::memcpy(blob.bytes.data(), gone.v.data, NOX_BLOBDESC::kSize);
        blob.setU16(NOX_BLOBDESC::kOwnerRowID, oldRow);
        blob.setU16(NOX_BLOBDESC::kFieldOffset, oldDesc->fields[removed].RecordOffset());
        NoxClearBlob(db, &blob);
      }
    }
    // The record changes by what the layout changes; whatever room it had beyond its fields stays.
    const std::int64_t resized = static_cast<std::int64_t>(oldSize) + newDesc->DataSize() - oldDesc->DataSize();
    if (resized > static_cast<std::int64_t>(newSize)) newSize = static_cast<std::uint32_t>(resized);
    // Tested before the size is narrowed to 16 bits for the resize; a row that has become too long
    // stops the rebuild.
    if (newSize > kMaxRecord) return fail(i, ZPO_ERR_PARAM_RANGE);

    const std::uint16_t spareRecord = NoxRowIDToRecord(db, spare);
    err = zpo->zpoResizeRecord(db->openDatabase, spareRecord, static_cast<std::uint16_t>(newSize));
    std::uint16_t size = 0;
    std::uint8_t* bytes = nullptr;
    if (err == ZPO_ERR_NONE) err = zpo->zpoQueryRecord(db->openDatabase, spareRecord, &size, &bytes);
    if (err != ZPO_ERR_NONE) return fail(i, err);
    std::vector<std::uint8_t> image(bytes, bytes + size);
    // Every field starts out null, and a field that is not given stays so. `image` is a copy of
    // the queried bytes, so the bitmap has to be written to the record as well.
    std::memset(&image[2], 0xFF, bitmapSize);
    err = zpo->zpoWriteQueried(db->openDatabase, spareRecord, &image[2], 2, bitmapSize);
    NOX_ERR written = err == ZPO_ERR_NONE ? NOX_OK : NOX_ERR_RECORD_ACCESS;
    for (int j = 0; written == NOX_OK && j < fieldCount; ++j) {
      if (given[j]) written = PutRcdFldValue(db, spare, newDesc, NOX_PUT_BUILD, image.data(), size, j, &values[j]);
    }
    // The queried record is released even when a field could not be written. A failed release
    // counts as the error only if all the writes had succeeded.
    const ZPO_ERR released = zpo->zpoReleaseRecord(db->openDatabase, spareRecord, true);
    if (written == NOX_OK && released != ZPO_ERR_NONE) {
      err = released;
      written = NOX_ERR_RECORD_ACCESS;
    }
    // PutRcdFldValue answers a NOX_ERR, so `err` can still be clean here; the general storage
    // failure then stands in for the message.
    if (written != NOX_OK) return fail(i, err != ZPO_ERR_NONE ? err : ZPO_ERR_FAILED);
    // From here the row lives under the spare's id, and its old record, not needed any more, is
    // overwritten by the next round. The move must be noted before `spare` changes.
    list[i].rowID = spare;
    moves->emplace_back(oldRow, spare);
    spare = oldRow;
  }
  // The list keeps its order and only the row ids in it change, so a changed key still needs
  // SortTableRcdIDList afterwards.
  if (const ZPO_ERR err = NoxWriteRcdEntries(db, oldDesc->IndexRowID(), list); err != ZPO_ERR_NONE) {
    return PalmFailure(db, NOX_ERR_RECORD_ACCESS, err);
  }
  // After the last round the spare is the old record of the last row, which the list has just
  // stopped naming. Writing the list first means that it never names a discarded record.
  if (const ZPO_ERR err = NoxDiscardRecord(db, spare); err != ZPO_ERR_NONE) {
    return PalmFailure(db, NOX_ERR_RECORD_ACCESS, err);
  }
  return NOX_OK;
}

// The descriptor record's row id of the table `name`.
NOX_ERR DescRowID(NOX_DB* db, const NOX_TBLDESC& desc, std::uint16_t* rowID) {
  return GetRcdIDOfSchemaTbl(db, std::string(desc.Name()).c_str(), rowID);
}

// All checks run before the first change to the database. The new layout is built in a clone,
// because RebuildRecords needs the old descriptor to read the old records. Then follow the
// records, the stored descriptor, the order of the list and, for a computed field, its values;
// each of these steps relies on the one before.
NOX_ERR AlterAdd(NOX_DB* db, NOX_TBLDESC* desc, const NOX_FLDDESC& request, RowMoves* moves) {
  const int count = desc->FieldCount();
  const int keys = desc->KeyCount();
  // The field count is kept below the create limit, so that every table stays one a create makes.
  if (count >= NOX_MAX_FIELDS) return Refuse(db, NOX_ERR_FIELD_EXISTS, "Function:NoxAlterTable, Too many fields!");
  if (keys >= NOX_MAX_KEYS && request.KeyLevel() > 0) return Refuse(db, NOX_ERR_FIELD_EXISTS, kTooManyKeys);
  if (FindField(*desc, request.Name()) >= 0) return Refuse(db, NOX_ERR_FIELD_EXISTS, kNameConflict);
  const bool records = HasRecords(*desc);
  const NOX_TYPE type = request.Type();
  const NOX_KEYOPT option = request.KeyOption();
  // A default given for an image or blob field is disregarded; such a field starts empty.
  const bool hasBlock = HasValue(request.value) && !IsLarge(type);
  if (records && option == NOX_KEYOPT_NOTNULL && !hasBlock) {
    return Refuse(db, NOX_ERR_NOT_NULL_ADD,
                  "New Field cannot be add, cannot add a 'not null' field to a table with datas!");
  }
  int level = request.KeyLevel();
  // A level beyond the present keys becomes the next free one. With two keys, a request for 5
  // gives 3, while a request for 2 stays 2 and moves the old second key to 3.
  if (level > keys) level = keys + 1;
  const bool generated = option == NOX_KEYOPT_REUSE || option == NOX_KEYOPT_AUTOINC;
  if (level > 0) {
    if (option == NOX_KEYOPT_NONE) {
      return Refuse(db, NOX_ERR_BAD_KEY_FIELD,
                    "Function:NoxAlterTable,Common Key Fields Must be 'not null' or 'auto-increase' or 're-use'!");
    }
    if (generated && keys > 0) {
      return Refuse(db, NOX_ERR_KEY_RULES, "Function:NoxAlterTable, 'auto-increase' or 're-use' must be only one Key field!");
    }
    // The rows already there would have no value for the key. A generated key numbers them, and a
    // default fills them; without either the key is refused.
    if (!generated && records && !hasBlock) {
      return Refuse(db, NOX_ERR_KEY_RULES, "Function:NoxAlterTable, records existed, and cannot add key field");
    }
    // Keys of these types could not be ordered or compared.
    if (CannotBeKey(type)) {
      return Refuse(db, NOX_ERR_BAD_KEY_FIELD,
                    "Function:NoxAlterTable,Common Key Fields cannot be the type of 'join, varchar, calculate, "
                    "condition, icon, image, blob and list'!");
    }
  }
  // Generated numbers exist only for whole-number fields.
  if (generated && !IsIntegerKeyType(type)) {
    return Refuse(db, NOX_ERR_KEY_NOT_INTEGER,
                  "Function:NoxAlterTable,Auto-Increase Key or Re-use Key Must be one of Integer type!");
  }
  NOX_FLDDESC added;
  // Only the fixed bytes are copied here. The value block gets a copy of its own below, so
  // converting it leaves the caller's request as it was.
  added.bytes = request.bytes;
  if (IsComputed(type)) {
    if (const NOX_ERR err = CheckExpression(
            db, desc, request.value.get(),
            "Function: NoxAlterTable, Calculate/Condition Field cannot reference Calculate/Condition/join field!");
        err != NOX_OK) {
      return err;
    }
  }
  if (hasBlock || (IsComputed(type) && request.value)) {
    added.value = NoxCopyValue(*request.value);
    if (!added.value) return Refuse(db, NOX_ERR_NO_MEMORY, "Function:NoxAlterTable,Memory allocate error!");
    if (const NOX_ERR err = PrepareBlock(db, added, added.value.get()); err != NOX_OK) return err;
  }

  DescPtr next(NoxCloneTableDesc(desc));
  if (!next) return Refuse(db, NOX_ERR_NO_MEMORY, "Function:NoxAlterTable,Memory allocate error!");
  next->note = desc->note;
  // An order at or beyond the field count puts the new field at the end.
  const int position = request.FldOrder() < count ? request.FldOrder() : count;
  if (level > 0) {
    // Keys at or behind the new level move up by one. This runs before the insertion, so the added
    // field is not shifted itself.
    for (NOX_FLDDESC& field : next->fields) {
      if (field.KeyLevel() >= level) field.SetKeyLevel(static_cast<std::uint8_t>(field.KeyLevel() + 1));
    }
    added.SetKeyLevel(static_cast<std::uint8_t>(level));
    next->SetKeyCount(static_cast<std::uint8_t>(keys + 1));
  }
  next->fields.insert(next->fields.begin() + position, std::move(added));
  next->SetFieldCount(static_cast<std::uint8_t>(count + 1));
  // A layout too long for a record is refused here, before any record has been touched.
  if (!LayOutRecord(next.get())) return PalmFailure(db, NOX_ERR_RESIZE_RECORD, ZPO_ERR_PARAM_RANGE);
  LayOutValueBlocks(next.get());

  std::uint16_t descRowID = 0;
  if (const NOX_ERR err = DescRowID(db, *desc, &descRowID); err != NOX_OK) return err;
  if (records) {
    std::vector<int> oldOf(static_cast<std::size_t>(count + 1));
    // Maps new indexes to old ones. Three fields with the new one at position 1 give 0, -1, 1, 2.
    for (int j = 0; j <= count; ++j) oldOf[j] = j < position ? j : (j == position ? -1 : j - 1);
    if (const NOX_ERR err = RebuildRecords(db, desc, next.get(), oldOf, {position, option}, -1, moves);
        err != NOX_OK) {
      return err;
    }
  }
  if (const NOX_ERR err = WriteDescriptor(db, descRowID, *next); err != NOX_OK) return err;
  // The row list is kept in key order, so a new key field means sorting it again. The sort works
  // with the new descriptor, which therefore has to be stored first.
  if (level > 0) {
    if (const NOX_ERR err = SortTableRcdIDList(db, next.get()); err != NOX_OK) return err;
  }
  if (IsComputed(type)) return RecalcFldValue(db, next.get(), position, 0);
  return NOX_OK;
}

NOX_ERR AlterDelete(NOX_DB* db, NOX_TBLDESC* desc, const NOX_FLDDESC& request, RowMoves* moves) {
  const int index = FindField(*desc, request.Name());
  if (index < 0) {
    return Refuse(db, NOX_ERR_FIELD_DELETE, "Function:NoxAlterTable,The field you want to delete  cannot be founded!");
  }
  // The level is noted now, because the clone loses the field and the remaining keys close up
  // behind this level.
  const int level = desc->fields[index].KeyLevel();
  if (desc->KeyCount() == 1 && level > 0) {
    return Refuse(db, NOX_ERR_FIELD_DELETE, "Function:NoxAlterTable,The field you want to delete  is the only one Primary Key!");
  }
  const int count = desc->FieldCount();
  if (count == 1) {
    return Refuse(db, NOX_ERR_FIELD_IN_USE,
                  "Function:NoxAlterTable,There is only one field in the table, and cannot delete the last field!");
  }
  // An answer of 0 means that something still refers to the field; deleting it would leave that
  // reference without a target.
  if (IsFieldUnreferenced(db, desc, static_cast<std::uint16_t>(index)) == 0) {
    return Refuse(db, NOX_ERR_FIELD_IN_USE, kInUse);
  }

  DescPtr next(NoxCloneTableDesc(desc));
  if (!next) return Refuse(db, NOX_ERR_NO_MEMORY, "Function:NoxAlterTable,Memory allocate error!");
  next->note = desc->note;
  next->fields.erase(next->fields.begin() + index);
  next->SetFieldCount(static_cast<std::uint8_t>(count - 1));
  if (level > 0) {
    // Closes the gap in the key levels: when key 2 of 1, 2, 3 goes, key 3 becomes 2.
    for (NOX_FLDDESC& field : next->fields) {
      if (field.KeyLevel() > level) field.SetKeyLevel(static_cast<std::uint8_t>(field.KeyLevel() - 1));
    }
    next->SetKeyCount(static_cast<std::uint8_t>(desc->KeyCount() - 1));
  }
  LayOutRecord(next.get());
  LayOutValueBlocks(next.get());

  std::uint16_t descRowID = 0;
  if (const NOX_ERR err = DescRowID(db, *desc, &descRowID); err != NOX_OK) return err;
  if (HasRecords(*desc)) {
    std::vector<int> oldOf(static_cast<std::size_t>(count - 1));
    // With four fields and field 1 deleted, the new fields come from old fields 0, 2, 3. The
    // deleted index goes to the rebuild separately, so that its large values are released.
    for (int j = 0; j < count - 1; ++j) oldOf[j] = j < index ? j : j + 1;
    if (const NOX_ERR err = RebuildRecords(db, desc, next.get(), oldOf, {}, index, moves); err != NOX_OK) {
      return err;
    }
  }
  if (const NOX_ERR err = WriteDescriptor(db, descRowID, *next); err != NOX_OK) return err;
  if (level > 0) return SortTableRcdIDList(db, next.get());
  return NOX_OK;
}

// Changes the loaded descriptor itself and rewrites only the descriptor record. No row is rebuilt,
// so type and char length have to stay as they are. The request's FldOrder picks the field, and
// its name is the new name. The request is not constant: its value block is converted and then
// exchanged with the field's.
NOX_ERR AlterModify(NOX_DB* db, NOX_TBLDESC* desc, NOX_FLDDESC* request) {
  const int index = request->FldOrder();
  if (index >= desc->FieldCount()) {
    return Refuse(db, NOX_ERR_FIELD_DELETE, "Function:NoxAlterTable,The field you want to modify  cannot be founded!");
  }
  NOX_FLDDESC& field = desc->fields[index];
  const NOX_TYPE type = field.Type();
  if (request->Type() != type) {
    return Refuse(db, NOX_ERR_TYPE_CHANGE, "Function:NoxAlterTable,Modify One Field to another Datatype is Not support now!");
  }
  // A char field's length places every field behind it in the records, which a modify does not
  // rebuild.
  if (type == NOX_CHAR && request->Length() != field.Length()) {
    return Refuse(db, NOX_ERR_TYPE_CHANGE, "Function:NoxAlterTable,Modify One Field to another Length is Not support now!");
  }
  const std::string name(request->Name());
  // A name that NamesEqual takes for the present one skips the reference and conflict checks, yet
  // SetName still stores its spelling.
  const bool renamed = !name.empty() && !NamesEqual(name, field.Name());
  if (renamed && IsFieldUnreferenced(db, desc, static_cast<std::uint16_t>(index)) == 0) {
    return Refuse(db, NOX_ERR_FIELD_IN_USE, kInUse);
  }
  // Two fields of one name could never be told apart again.
  if (renamed && FindField(*desc, name, index) >= 0) return Refuse(db, NOX_ERR_FIELD_EXISTS, kNameConflict);
  const int keys = desc->KeyCount();
  const int level = request->KeyLevel();
  // Unlike an add, a modify does not cut a level that is too high: in a table with two keys only
  // 0, 1 and 2 pass. Level 0 leaves the field's key level as it is.
  if (level > keys) {
    return Refuse(db, NOX_ERR_ALTER_SYNTAX, "Function:NoxAlterTable,Modify One Field to a Error KeyLevel!");
  }
  if (level > 0 && field.KeyLevel() == 0 && keys >= NOX_MAX_KEYS) return Refuse(db, NOX_ERR_FIELD_EXISTS, kTooManyKeys);
  const bool newBlock = request->value && !IsLarge(type);
  if (IsComputed(type)) {
    // Without a new block the stored expression is checked again, so a computed field passes only
    // with an expression that is valid for the table as it stands.
    if (const NOX_ERR err = CheckExpression(
            db, desc, newBlock ? request->value.get() : field.value.get(),
            "Function: NoxAlterTable, Calculate/Condition Field cannot reperence Calculate/Condition/join field!");
        err != NOX_OK) {
      return err;
    }
  }
  if (newBlock) {
    if (const NOX_ERR err = PrepareBlock(db, field, request->value.get()); err != NOX_OK) return err;
  }
  // Any key option promises a value in every record, so one null in the existing rows is enough to
  // refuse it.
  if (request->KeyOption() != NOX_KEYOPT_NONE && FieldHasNullInRecords(db, desc, static_cast<std::uint16_t>(index))) {
    return Refuse(db, NOX_ERR_NULLS_IN_KEY,
                  "Function:NoxAlterTable,In some records, this field data is null, so cannot set the field to Key!");
  }

  // The checks of the request end above this line. From here the descriptor in memory changes, and
  // a later failure leaves it half changed, so the caller must not go on using it after an error.
  field.SetKeyOption(request->KeyOption());
  if (!name.empty()) field.SetName(name);
  // A join's target changes only together with the target field's name; every other field keeps
  // its own table's id.
  if (type == NOX_JOIN && !request->JoinName().empty()) {
    if (request->TableID() != 0) field.SetTableID(request->TableID());
    field.SetJoinName(request->JoinName());
    if (request->JoinType() != 0) field.SetJoinType(request->JoinType());
  }
  const int old = field.KeyLevel();
  if (level > 0 && level != old) {
    if (old == 0) {
      // A field that was no key enters at `level`: with keys A 1 and B 2, entering at 2 makes B 3.
      // The field itself still has level 0 and is not shifted.
      for (NOX_FLDDESC& other : desc->fields) {
        if (other.KeyLevel() >= level) other.SetKeyLevel(static_cast<std::uint8_t>(other.KeyLevel() + 1));
      }
      desc->SetKeyCount(static_cast<std::uint8_t>(keys + 1));
    } else {
      // Only the keys between the old and the new place move, by one towards the gap. With A 1, B
      // 2, C 3, moving A to 3 gives B 1, C 2, A 3; moving C to 1 gives C 1, A 2, B 3.
      for (NOX_FLDDESC& other : desc->fields) {
        const int l = other.KeyLevel();
        if (old < level && l > old && l <= level) other.SetKeyLevel(static_cast<std::uint8_t>(l - 1));
        if (old > level && l >= level && l < old) other.SetKeyLevel(static_cast<std::uint8_t>(l + 1));
      }
    }
    field.SetKeyLevel(static_cast<std::uint8_t>(level));
  }
  if (newBlock) {
    // The exchange leaves the old block with the request, whose owner frees it. A block marked
    // null removes the default.
    std::swap(field.value, request->value);
    if (field.value && field.value->isNull && !IsComputed(type)) field.value.reset();
  }
  // A new block may differ in length from the old one, which moves all the blocks behind it.
  // Record offsets need no such step, since no field changed its width.
  LayOutValueBlocks(desc);

  std::uint16_t descRowID = 0;
  if (const NOX_ERR err = DescRowID(db, *desc, &descRowID); err != NOX_OK) return err;
  if (const NOX_ERR err = WriteDescriptor(db, descRowID, *desc); err != NOX_OK) return err;
  // Any change of the key's fields or their order changes the list's order.
  if (level > 0) {
    if (const NOX_ERR err = SortTableRcdIDList(db, desc); err != NOX_OK) return err;
  }
  // The stored results may come from the former expression, so they are worked out again for each
  // row.
  if (IsComputed(type)) return RecalcFldValue(db, desc, index, 0);
  return NOX_OK;
}

// The end of every alter: the change log purged and rewritten from the list, the table's stamp,
// and its directory entry marked changed.
NOX_ERR FinishAlter(NOX_DB* db, const std::string& name, std::uint32_t stamp) {
  // The purge comes first and the descriptor is loaded after it. The descriptor the caller holds
  // will not do: after an add or a delete it still has the old field count, and writing its header
  // would contradict the fields just stored.
  if (const NOX_ERR err = NoxClearTableChangeLog(db, name.c_str()); err != NOX_OK) return err;
  NOX_TBLDESC* loaded = nullptr;
  if (const NOX_ERR err = NoxLoadTableDesc(db, name.c_str(), &loaded); err != NOX_OK) return err;
  const DescPtr desc(loaded);
  desc->SetStamp(stamp);
  std::uint16_t descRowID = 0;
  if (const NOX_ERR err = DescRowID(db, *desc, &descRowID); err != NOX_OK) return err;
  if (const NOX_ERR err = NoxWriteTableHeader(db, descRowID, desc.get()); err != NOX_OK) return err;

  std::vector<NOX_SCHEMAENTRY> entries;
  if (NoxListTableDetails(db, &entries) != NOX_OK) return PalmFailure(db, NOX_ERR_RECORD_ACCESS, ZPO_ERR_FAILED);
  // `i` is also the entry's place in the directory, which WriteEntry needs, so the list must not
  // be filtered or sorted before this loop. Dropped entries are passed over even if they bear the
  // same name.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    NOX_SCHEMAENTRY& entry = entries[i];
    if (entry.IsDropped() || !NamesEqual(entry.Name(), name)) continue;
    entry.setU16(NOX_SCHEMAENTRY::kFlags, NOX_ENTRY_CHANGED);
    // The entry's join word decides the order of whole-database copies: it follows the table.
    entry.setU16(NOX_SCHEMAENTRY::kHasJoin, desc->HasJoin());
    if (const ZPO_ERR err = nox::directory::WriteEntry(db, i, entry); err != ZPO_ERR_NONE) {
      return PalmFailure(db, NOX_ERR_RECORD_ACCESS, err);
    }
    // The handle takes the stamp only after the directory entry is written, so a failure above
    // leaves the handle's stamp alone.
    db->changeStamp = stamp;
    return NOX_OK;
  }
  return Refuse(db, NOX_ERR_NOT_FOUND, "Function:NoxDropTable,There is no correct table founded in the database!");
}

}  // namespace

// Checks the request, loads the table, runs one action, lets joins follow the moved rows, and
// finishes with log, stamps and directory entry. It may return in the middle without tidying up,
// because it runs inside NoxStatement.
static NOX_ERR NoxAlterTableInStatement(NOX_DB* db, const char* tableName, NOX_FLDDESC* field, int action) {
  if (!db || !tableName || !field) return NOX_ERR_PARAM;
  const std::string fieldName(field->Name());
  // A name must fit its 48-byte slot; only a modify may leave the name empty (it keeps the old one).
  if (fieldName.size() >= NOX_NAME_SIZE || !NoxIsLegalName(fieldName.c_str()) ||
      (fieldName.empty() && action != NOX_ALTER_MODIFY)) {
    NoxSetError(db, "Function:NoxAlterTable, Field Name [%s] is illegal!", fieldName.c_str());
    return NOX_ERR_PARAM;
  }
  const std::string name = nox::schema::PrepareName(tableName);
  NOX_TBLDESC* loaded = nullptr;
  if (const NOX_ERR err = NoxDescribeTable(db, name.c_str(), &loaded); err != NOX_OK) return err;
  const DescPtr desc(loaded);
  if (!desc->HasFieldArray()) return PalmFailure(db, NOX_ERR_RECORD_ACCESS, ZPO_ERR_FAILED);
  // Taken once, so that the table header and the handle receive the same stamp however long the
  // rebuild takes.
  const std::uint32_t stamp = NoxStampOfNow();
  if (field->TableID() == 0) field->SetTableID(desc->TableID());
  NOX_ERR err = NOX_OK;
  RowMoves moves;
  switch (action) {
    case NOX_ALTER_ADD: err = AlterAdd(db, desc.get(), *field, &moves); break;
    case NOX_ALTER_DELETE: err = AlterDelete(db, desc.get(), *field, &moves); break;
    case NOX_ALTER_MODIFY: err = AlterModify(db, desc.get(), field); break;
    default: return Refuse(db, NOX_ERR_PARAM, "Function:NoxAlterTable,Parameter Error!");
  }
  // Runs before the action's result is looked at: a rebuild that stopped part way has already
  // moved the rows in `moves`. If this is a nested statement, nothing is undone at once, and joins
  // would otherwise name the old row ids. The action's own error still takes precedence below.
  const ZPO_ERR followed = FollowMovedRows(db, desc->TableID(), std::move(moves));
  if (err != NOX_OK) return err;
  if (followed != ZPO_ERR_NONE) return PalmFailure(db, NOX_ERR_RECORD_ACCESS, followed);
  return FinishAlter(db, std::string(desc->Name()), stamp);
}

// The wrapper makes the alter one unit: as the outermost statement, a failure in any step restores
// records, descriptor and row ids together.
NOX_ERR NoxAlterTable(NOX_DB* db, const char* tableName, NOX_FLDDESC* field, int action) {
  return NoxStatement(db, [&] { return NoxAlterTableInStatement(db, tableName, field, action); });
}

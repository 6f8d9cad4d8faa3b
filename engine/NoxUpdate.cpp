#include "engine/NoxUpdate.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/ByteOrder.h"
#include "engine/NoxCompare.h"
#include "engine/NoxInsert.h"
#include "engine/NoxKeyTuple.h"
#include "engine/NoxRecord.h"
#include "engine/NoxSelect.h"
#include "engine/NoxStatements.h"
#include "engine/NoxTableLists.h"
#include "engine/sql/NoxInsertParse.h"
#include "engine/sql/NoxWhere.h"
#include "engine/storage/ZpoContext.h"

namespace {

using DescPtr = std::unique_ptr<NOX_TBLDESC>;

const char kUpdateConflict[] = "Function:NoxUpdate,New Record (primary key)data is conflicted with old records data!";
const char kUpdateOneConflict[] =
    "Function:NoxUpdateARecord,New Record (primary key)data is conflicted with old records data!";

NOX_ERR PalmFailure(NOX_DB* db, NOX_ERR code, ZPO_ERR err) {
  NoxSetError(db, "Palm Operation failure of [%s]!", CZpoContext::zpoGetErrorText(err));
  return code;
}

// A loaded descriptor a statement can work on: one without its field array cannot be.
NOX_ERR CheckWorking(NOX_DB* db, const NOX_TBLDESC& desc) {
  return desc.HasFieldArray() ? NOX_OK : PalmFailure(db, NOX_ERR_RECORD_ACCESS, ZPO_ERR_FAILED);
}

NOX_ERR LoadWorking(NOX_DB* db, const char* tableName, DescPtr* desc) {
  NOX_TBLDESC* loaded = nullptr;
  const NOX_ERR err = NoxLoadTableDesc(db, tableName, &loaded);
  desc->reset(loaded);
  return err == NOX_OK ? CheckWorking(db, **desc) : err;
}

bool IsEmptyTable(const NOX_TBLDESC& desc) { return desc.IndexRowID() == 0 || desc.RecordCount() == 0; }

// The row ids of the table's records that `where` selects, in record-id list order.
NOX_ERR SelectRowIDs(NOX_DB* db, NOX_TBLDESC* desc, NOX_WHERE* where, std::vector<std::uint16_t>* rowIDs) {
  rowIDs->clear();
  if (where && where->mode == NOX_WHERE_NONE) return NOX_OK;
  if (!where || where->mode == NOX_WHERE_ALL) {
    std::vector<NOX_RCDENTRY> list;
    if (const NOX_ERR err = NoxReadTableRows(db, desc, &list); err != NOX_OK) return err;
    for (const NOX_RCDENTRY& entry : list) rowIDs->push_back(entry.rowID);
    return NOX_OK;
  }
  return NoxSelectRowIDs(db, desc, where, rowIDs);
}

bool IsKeyField(const NOX_TBLDESC& desc, std::uint16_t order) {
  return order < desc.FieldCount() && desc.fields[order].KeyLevel() > 0;
}

// The key layout of the update's key test: one sort key per key field in KeyLevel order, each
// value at an even offset behind the row id. Answers the image size.
std::uint16_t BuildKeyLayout(const NOX_TBLDESC& desc, std::vector<NOX_KEYSPEC>* layout) {
  std::uint32_t offset = 0;
  for (int i : NoxKeyFieldsInLevelOrder(&desc)) {
    const NOX_FLDDESC& field = desc.fields[i];
    const std::uint16_t width = NoxFieldWidth(field);
    const bool text = field.Type() == NOX_CHAR || field.Type() == NOX_LIST;
    layout->push_back({field.Type(), field.KeyLevel(), field.FldOrder(),
                       static_cast<std::uint8_t>(text ? field.Length() : width), 0,
                       static_cast<std::uint16_t>(offset)});
    offset += width + (width & 1u);
  }
  return static_cast<std::uint16_t>(std::min<std::uint32_t>(2u + offset, 0xFFFF));
}

// Lays a key value into an image; a null leaves the field's bytes zero.
void LayKeyValue(std::uint8_t* image, std::uint16_t size, const NOX_KEYSPEC& key, const NOX_VALUE& value) {
  const std::uint32_t at = 2u + key.offset;
  const std::uint32_t width = key.type == NOX_CHAR || key.type == NOX_LIST ? key.length : NoxGetTypeWidth(key.type);
  if (at + width <= size) std::memset(image + at, 0, width);
  if (value.isNull) return;
  NOX_VALUE typed = value;  // a view: the conversion touches numbers only, never the text
  ConvertValueType(&typed, key.type);
  if (typed.type == key.type) CopyValueToRcdBuf(image, size, key.offset, &typed);
}

// Would the new values give two records of the table the same key? Builds one key image per
// listed record, lays the new values over the selected ones and lets the buffer's sort tell.
NOX_ERR TestNewKeys(NOX_DB* db, NOX_TBLDESC* desc, const std::vector<std::uint16_t>& selected,
                    const NOX_FLDVALUE* values, int count) {
  std::vector<NOX_KEYSPEC> layout;
  const std::uint16_t size = BuildKeyLayout(*desc, &layout);
  std::vector<NOX_RCDENTRY> list;
  if (const NOX_ERR err = NoxReadTableRows(db, desc, &list); err != NOX_OK) return err;
  if (NoxRcdArrayCreate(db, static_cast<std::uint16_t>(list.size()), size) != NOX_OK) return NOX_ERR_NO_MEMORY;
  std::vector<std::uint8_t> image(size);
  std::unordered_map<std::uint16_t, std::uint16_t> positionOf;
  NOX_ERR err = NOX_OK;
  for (std::size_t p = 0; err == NOX_OK && p < list.size(); ++p) {
    std::fill(image.begin(), image.end(), 0);
    base::bytes::PutU16LE(image.data(), list[p].rowID);
    for (const NOX_KEYSPEC& key : layout) {
      NOX_VALUE stored{};
      GetRcdFldValue(db, list[p].rowID, desc, key.fldOrder, &stored);
      LayKeyValue(image.data(), size, key, stored);
      NoxFreeValueText(&stored);
    }
    positionOf[list[p].rowID] = static_cast<std::uint16_t>(p);
    err = NoxRcdArrayPut(db, static_cast<std::uint16_t>(p), image.data());
  }
  for (std::uint16_t rowID : selected) {
    const auto found = positionOf.find(rowID);
    if (err != NOX_OK || found == positionOf.end()) continue;
    err = NoxRcdArrayGet(db, found->second, image.data());
    for (int i = 0; err == NOX_OK && i < count; ++i) {
      for (const NOX_KEYSPEC& key : layout) {
        if (key.fldOrder == values[i].FldOrder) LayKeyValue(image.data(), size, key, values[i].value);
      }
    }
    if (err == NOX_OK) err = NoxRcdArrayPut(db, found->second, image.data());
  }
  if (err == NOX_OK) err = NoxRcdArraySort(db, layout.data(), static_cast<int>(layout.size()));
  NoxRcdArrayFree(db);
  if (err != NOX_OK) NoxSetError(db, "%s", kUpdateConflict);
  return err;
}

// Marks the records changed in the change log, re-sorts the list when a key moved, carries the
// auto-increase counter to a key stored above it, stamps and writes the header.
NOX_ERR FinishChange(NOX_DB* db, NOX_TBLDESC* desc, const std::vector<std::uint16_t>& rowIDs, bool keyChanged,
                     const NOX_FLDVALUE* values, int count) {
  NOX_ERR result = NoxSetChangeLogFlags(db, desc, rowIDs, NOX_ATTR_MODIFIED);
  if (keyChanged) {
    const int field = NoxGeneratedKeyField(desc);
    for (int i = 0; i < count; ++i) {
      if (values[i].FldOrder == field) {
        desc->SetAutoCounter(NoxCarriedAutoCounter(desc, field, values[i].value, desc->AutoCounter()));
      }
    }
  }
  if (keyChanged) {
    if (const NOX_ERR sorted = SortTableRcdIDList(db, desc); result == NOX_OK) result = sorted;
  }
  if (const NOX_ERR written = NoxStampAndWriteHeader(db, desc); result == NOX_OK) result = written;
  return result;
}

ZPO_ERR ResizeRow(NOX_DB* db, std::uint16_t record, std::int64_t size) {
  if (size < 0 || size > 0xFFFF) return ZPO_ERR_PARAM_RANGE;
  return NoxGetContext(db)->zpoResizeRecord(db->openDatabase, record, static_cast<std::uint16_t>(size));
}

}  // namespace

NOX_ERR UpdateRcdFields(NOX_DB* db, NOX_TBLDESC* desc, std::uint16_t rowID, const NOX_FLDVALUE* values, int count) {
  if (!db || !desc || !values || !desc->HasFieldArray()) return NOX_ERR_PARAM;
  CZpoContext* zpo = NoxGetContext(db);
  const std::uint16_t record = zpo ? NoxRowIDToRecord(db, rowID) : 0;
  std::uint16_t size = 0;
  if (record == 0 || zpo->zpoGetRecordSize(db->openDatabase, record, &size) != ZPO_ERR_NONE) {
    return PalmFailure(db, NOX_ERR_OPEN_DB, ZPO_ERR_NOT_FOUND);
  }
  // The last value for a field is what the field ends up holding; writing only that one keeps the
  // size change exact.
  const int fieldCount = desc->FieldCount();
  std::vector<const NOX_VALUE*> last(fieldCount, nullptr);
  for (int i = 0; i < count; ++i) {
    if (values[i].FldOrder < fieldCount) last[values[i].FldOrder] = &values[i].value;
  }
  // Every text slot is checked before anything is written: a damaged one would have a text
  // written over other fields or beyond the record.
  std::vector<std::uint8_t> current(size);
  if (const ZPO_ERR err = size ? zpo->zpoReadRecord(db->openDatabase, record, current.data(), 0, size) : ZPO_ERR_NONE;
      err != ZPO_ERR_NONE) {
    return PalmFailure(db, NOX_ERR_OPEN_DB, err);
  }
  if (!NoxVarTextsSound(db, desc, current.data(), size)) return PalmFailure(db, NOX_ERR_STORAGE, ZPO_ERR_FAILED);
  const auto isVarchar = [&](int f) { return desc->fields[f].Type() == NOX_VARCHAR; };
  const auto storedNull = [&](int f) { return IsFldNull(&current[2], static_cast<std::uint16_t>(f)); };
  // A null leaves the old text where it was, so it changes no size. When a null text gets a new
  // one, the texts are first packed, so that the room of texts set null is given back.
  bool revived = false;
  for (int f = 0; f < fieldCount; ++f) revived = revived || (last[f] && !last[f]->isNull && isVarchar(f) && storedNull(f));
  if (revived) {
    std::vector<std::uint8_t> packed = current;
    NoxPackVarTexts(db, desc, &packed);
    // Packing only gives room back; texts that take more room packed share bytes: a damaged record.
    if (packed.size() > current.size()) return PalmFailure(db, NOX_ERR_STORAGE, ZPO_ERR_FAILED);
    if (packed != current) {
      ZPO_ERR err = zpo->zpoWriteRecord(db->openDatabase, record, packed.data(), 0, static_cast<std::uint16_t>(packed.size()));
      if (err == ZPO_ERR_NONE) err = ResizeRow(db, record, static_cast<std::int64_t>(packed.size()));
      if (err != ZPO_ERR_NONE) return PalmFailure(db, NOX_ERR_RESIZE_RECORD, err);
      current = std::move(packed);
      size = static_cast<std::uint16_t>(current.size());
    }
  }
  const bool handheld = nox::schema::Handheld(db);
  // The texts are written in field order, each moving the ones behind it: the record first grows
  // to the largest size it passes through, and is cut to its final size afterwards.
  std::int64_t change = 0;
  std::int64_t peak = 0;
  for (int f = 0; f < fieldCount; ++f) {
    if (!last[f] || last[f]->isNull || !isVarchar(f)) continue;
    change += NoxVarTextSize(static_cast<std::uint32_t>(std::strlen(last[f]->v.text ? last[f]->v.text : "")));
    if (!storedNull(f)) change -= NoxVarTextSize(nox::bytes::GetU16(&current[2u + desc->fields[f].RecordOffset()], handheld));
    peak = std::max(peak, change);
  }
  if (peak > 0) {
    if (const ZPO_ERR err = ResizeRow(db, record, size + peak); err != ZPO_ERR_NONE) {
      return PalmFailure(db, NOX_ERR_RESIZE_RECORD, err);
    }
  }
  std::uint16_t heldSize = 0;
  std::uint8_t* bytes = nullptr;
  if (const ZPO_ERR err = zpo->zpoQueryRecord(db->openDatabase, record, &heldSize, &bytes); err != ZPO_ERR_NONE) {
    return PalmFailure(db, NOX_ERR_OPEN_DB, err);
  }
  std::vector<std::uint8_t> image(bytes, bytes + heldSize);
  NOX_ERR result = NOX_OK;
  for (int f = 0; result == NOX_OK && f < fieldCount; ++f) {
    if (!last[f]) continue;
    // A view of the caller's value in the field's own type, as an insert stores it: the writer
    // copies payload bytes, so a negative int16 for an int32 field would otherwise be stored as
    // another number.
    NOX_VALUE value = *last[f];
    const NOX_TYPE type = desc->fields[f].Type();
    if (!value.isNull) ConvertValueType(&value, type);
    NOX_BLOBDESC blob;
    if ((type == NOX_IMAGE || type == NOX_BLOB) && !value.isNull) {
      // The record owns a copy of the descriptor; the chain it named belongs to another record.
      if (value.v.data) std::memcpy(blob.bytes.data(), value.v.data, NOX_BLOBDESC::kSize);
      blob.setU16(NOX_BLOBDESC::kOwnerRowID, rowID);
      blob.setU32(NOX_BLOBDESC::kLength, 0);
      blob.setU16(NOX_BLOBDESC::kFirstChunk, 0);
      value.v.data = blob.bytes.data();
    }
    result = PutRcdFldValue(db, rowID, desc, NOX_PUT_CHANGE, image.data(), heldSize, f, &value);
  }
  // The record reaches the file only when it is given back.
  const ZPO_ERR released = zpo->zpoReleaseRecord(db->openDatabase, record, true);
  if (result == NOX_OK && released != ZPO_ERR_NONE) result = PalmFailure(db, NOX_ERR_RECORD_ACCESS, released);
  if (result == NOX_OK && change < peak) {
    if (const ZPO_ERR err = ResizeRow(db, record, size + change); err != ZPO_ERR_NONE) {
      return PalmFailure(db, NOX_ERR_RESIZE_RECORD, err);
    }
  }
  if (result == NOX_OK) result = NoxRecalcRecord(db, desc, rowID);
  return result;
}

// `loaded`, when given, is the table's descriptor as NoxLoadTableDesc loaded it in this statement;
// the update works on it instead of loading its own.
static NOX_ERR NoxUpdateInStatement(NOX_DB* db, const char* tableName, NOX_WHERE* where, NOX_FLDVALUE* values, int count,
                                    DescPtr loaded = nullptr) {
  if (!db) return NOX_ERR_PARAM;
  if (!tableName || !values || count <= 0) {
    NoxSetError(db, "Function:NoxUpdate,One of parameters is  NULL/0!");
    return NOX_ERR_PARAM;
  }
  DescPtr desc = std::move(loaded);
  if (const NOX_ERR err = desc ? CheckWorking(db, *desc) : LoadWorking(db, tableName, &desc); err != NOX_OK) return err;
  if (IsEmptyTable(*desc)) return NOX_OK;
  bool keyChange = false;
  for (int i = 0; i < count; ++i) {
    const NOX_VALUE& v = values[i].value;
    // A null value sets the field null whatever its type code says.
    if (v.isNull) {
      keyChange = keyChange || IsKeyField(*desc, values[i].FldOrder);
      continue;
    }
    if (v.type == 0 || v.type > 249) {
      NoxSetError(db, "Function:NoxUpdate, one of Data Type is Error!");
      return NOX_ERR_TYPE;
    }
    if (values[i].FldOrder >= desc->FieldCount()) {
      NoxSetError(db, "Function:NoxUpdate, one of Field Order is out of range");
      return NOX_ERR_PARAM;
    }
    const NOX_FLDDESC& field = desc->fields[values[i].FldOrder];
    if (CheckTypeAssignable(field.Type(), v.type) != NOX_OK) {
      NoxSetError(db, "Function:NoxUpdate,one of Data Type is mismatch with the table definition!");
      return NOX_ERR_TYPE;
    }
    if ((field.Type() == NOX_CHAR || field.Type() == NOX_LIST) && !v.v.text) {
      NoxSetError(db, "Function:NoxUpdate, one of Char Data Value is NULL!");
      return NOX_ERR_NO_VALUE;
    }
    if (NoxTextTooLong(field, v)) {
      NoxSetError(db, "Function:NoxUpdate,One of Char Data Value is too long!");
      return NOX_ERR_TEXT_TOO_LONG;
    }
    keyChange = keyChange || field.KeyLevel() > 0;
  }
  std::vector<std::uint16_t> selected;
  if (const NOX_ERR err = SelectRowIDs(db, desc.get(), where, &selected); err != NOX_OK) return err;
  if (selected.empty()) return NOX_OK;
  keyChange = keyChange && desc->KeyCount() > 0;
  if (keyChange) {
    if (const NOX_ERR err = TestNewKeys(db, desc.get(), selected, values, count); err != NOX_OK) return err;
  }
  for (std::uint16_t rowID : selected) {
    if (const NOX_ERR err = UpdateRcdFields(db, desc.get(), rowID, values, count); err != NOX_OK) return err;
  }
  return FinishChange(db, desc.get(), selected, keyChange, values, count);
}

NOX_ERR NoxUpdate(NOX_DB* db, const char* tableName, NOX_WHERE* where, NOX_FLDVALUE* values, int count) {
  return NoxStatement(db, [&] { return NoxUpdateInStatement(db, tableName, where, values, count); });
}

static NOX_ERR NoxUpdateARecordInStatement(NOX_DB* db, const char* tableName, std::uint16_t rowID, NOX_FLDVALUE* values, int count) {
  if (!db) return NOX_ERR_PARAM;
  if (!tableName || rowID == 0 || !values || count <= 0) {
    NoxSetError(db, "Function:NoxUpdateARecord,One of parameters is  NULL/0!");
    return NOX_ERR_PARAM;
  }
  DescPtr desc;
  if (const NOX_ERR err = LoadWorking(db, tableName, &desc); err != NOX_OK) return err;
  if (IsEmptyTable(*desc)) return NOX_OK;
  NoxRowList list;
  if (const NOX_ERR err = NoxViewTableRows(db, desc.get(), &list); err != NOX_OK) return err;
  // A row id of another table, or one already deleted, must not be written through this table.
  bool listed = false;
  for (std::size_t i = 0; i < list.size() && !listed; ++i) listed = list.RowID(i) == rowID;
  if (!listed) return NOX_ERR_NOT_FOUND;
  ConvertFldValues(desc.get(), values, count);
  std::vector<NOX_FLDVALUE> kept;
  bool keyChange = false;
  for (int i = 0; i < count; ++i) {
    const std::uint16_t order = values[i].FldOrder;
    if (order >= desc->FieldCount()) continue;
    if (NoxTextTooLong(desc->fields[order], values[i].value)) {
      NoxSetError(db, "Function:NoxUpdateARecord,One of Char Data Value is too long!");
      return NOX_ERR_TEXT_TOO_LONG;
    }
    NOX_VALUE stored{};
    GetRcdFldValue(db, rowID, desc.get(), order, &stored);
    const bool same = NoxSameStoredValue(&stored, &values[i].value);
    // A key value the key order takes for the stored one moves nothing and meets no other record.
    const bool sameKey = NoxCompareValue(&values[i].value, &stored) == NOX_CMP_EQUAL;
    NoxFreeValueText(&stored);
    if (same) continue;
    kept.push_back(values[i]);
    keyChange = keyChange || (desc->fields[order].KeyLevel() > 0 && !sameKey);
  }
  if (kept.empty()) return NOX_OK;
  if (keyChange) {
    // The record's whole new key: its stored key values with the kept ones over them.
    std::vector<int> keyFields = NoxKeyFieldsInLevelOrder(desc.get());
    std::vector<NOX_VALUE> storedKeys(keyFields.size());
    std::vector<NOX_KEYVALUE> keys;
    for (std::size_t k = 0; k < keyFields.size(); ++k) {
      GetRcdFldValue(db, rowID, desc.get(), keyFields[k], &storedKeys[k]);
      const NOX_VALUE* value = &storedKeys[k];
      for (const NOX_FLDVALUE& v : kept) {
        if (v.FldOrder == keyFields[k]) value = &v.value;
      }
      keys.push_back({keyFields[k], value});
    }
    std::uint32_t position = 0;
    const bool free = NoxFindKeyPosition(db, desc.get(), list, keys.data(), static_cast<int>(keys.size()), &position);
    for (NOX_VALUE& v : storedKeys) NoxFreeValueText(&v);
    list = NoxRowList();  // the writes below change the kept list in place
    if (!free) {
      NoxSetError(db, "%s", kUpdateOneConflict);
      return NOX_ERR_KEY_CONFLICT;
    }
  }
  if (const NOX_ERR err = UpdateRcdFields(db, desc.get(), rowID, kept.data(), static_cast<int>(kept.size()));
      err != NOX_OK) {
    return err;
  }
  return FinishChange(db, desc.get(), {rowID}, keyChange, kept.data(), static_cast<int>(kept.size()));
}

NOX_ERR NoxUpdateARecord(NOX_DB* db, const char* tableName, std::uint16_t rowID, NOX_FLDVALUE* values, int count) {
  return NoxStatement(db, [&] { return NoxUpdateARecordInStatement(db, tableName, rowID, values, count); });
}

static NOX_ERR NoxDeleteInStatement(NOX_DB* db, const char* tableName, NOX_WHERE* where) {
  if (!db) return NOX_ERR_PARAM;
  if (!tableName) {
    NoxSetError(db, "Function:NoxDelete,TblName Cannot be NULL!");
    return NOX_ERR_PARAM;
  }
  const std::string name = nox::schema::PrepareName(tableName);
  DescPtr desc;
  if (const NOX_ERR err = LoadWorking(db, name.c_str(), &desc); err != NOX_OK) return err;
  if (IsEmptyTable(*desc)) return NOX_OK;
  std::vector<std::uint16_t> selected;
  if (const NOX_ERR err = SelectRowIDs(db, desc.get(), where, &selected); err != NOX_OK) return err;
  if (selected.empty()) return NOX_OK;
  return NoxRemoveTableRows(db, desc.get(), selected, nullptr, nullptr);
}

NOX_ERR NoxDelete(NOX_DB* db, const char* tableName, NOX_WHERE* where) {
  return NoxStatement(db, [&] { return NoxDeleteInStatement(db, tableName, where); });
}

static NOX_ERR NoxAppendRcdInStatement(NOX_DB* db, const char* tableName, NOX_FLDVALUE* values, int count) {
  if (!db || !tableName || !values) return NOX_ERR_PARAM;
  if (count <= 0) return NOX_OK;
  NOX_TBLDESC* loaded = nullptr;
  if (const NOX_ERR err = NoxDescribeTable(db, tableName, &loaded); err != NOX_OK) return err;
  DescPtr desc(loaded);
  if (desc->RecordCount() == 0) return NoxInsert(db, tableName, values, count);
  desc->note.clear();
  const std::string name(desc->Name());
  std::uint16_t descRowID = 0;
  if (const NOX_ERR err = GetRcdIDOfSchemaTbl(db, name.c_str(), &descRowID); err != NOX_OK) return err;
  return AppendRcd(db, desc.get(), descRowID, values, count);
}

NOX_ERR NoxAppendRcd(NOX_DB* db, const char* tableName, NOX_FLDVALUE* values, int count) {
  return NoxStatement(db, [&] { return NoxAppendRcdInStatement(db, tableName, values, count); });
}

NOX_ERR AppendRcd(NOX_DB* db, NOX_TBLDESC* desc, std::uint16_t descRowID, NOX_FLDVALUE* values, int count) {
  if (!db || !desc || !values || count < 0 || !desc->HasFieldArray()) return NOX_ERR_PARAM;
  if (desc->RecordCount() >= NOX_MAX_TABLE_RECORDS) {
    NoxSetError(db, "Function:NoxInsert, Too many records in this table!");
    return NOX_ERR_TOO_MANY_RECORDS;
  }
  ConvertFldValues(desc, values, count);
  const int fieldCount = desc->FieldCount();
  std::vector<const NOX_VALUE*> stored(fieldCount, nullptr);
  int from = 0;
  for (int f = 0; f < fieldCount; ++f) {
    for (int k = from; k < count; ++k) {
      if (values[k].FldOrder == f) {
        stored[f] = &values[k].value;
        from = k;
        break;
      }
    }
    if (stored[f] && NoxTextTooLong(desc->fields[f], *stored[f])) {
      NoxSetError(db, "Function:NoxInsert,One of Char Data Value is too long!");
      return NOX_ERR_TEXT_TOO_LONG;
    }
    if (!stored[f] && desc->fields[f].value && !desc->fields[f].value->isNull) stored[f] = desc->fields[f].value.get();
  }
  const std::uint16_t listRowID = desc->IndexRowID();
  const std::uint16_t recordCount = desc->RecordCount();
  if (listRowID == 0 || NoxRowIDToRecord(db, listRowID) == 0) {
    return PalmFailure(db, NOX_ERR_RECORD_ACCESS, ZPO_ERR_NOT_FOUND);
  }
  std::uint16_t rowID = 0;
  if (const ZPO_ERR err = NoxNewRowRecord(db, NoxNewRecordSize(desc, stored) + 2u, &rowID); err != ZPO_ERR_NONE) {
    return PalmFailure(db, NOX_ERR_CREATE_RECORD, err);
  }
  CZpoContext* zpo = NoxGetContext(db);
  const std::uint32_t listSize = 2u + 4u * (recordCount + 1u);
  ZPO_ERR err = listSize > 0xFFFF ? ZPO_ERR_PARAM_RANGE
                                  : zpo->zpoResizeRecord(db->openDatabase, NoxRowIDToRecord(db, listRowID),
                                                         static_cast<std::uint16_t>(listSize));
  if (err != ZPO_ERR_NONE) {
    NoxDiscardAfterFailure(db, rowID);
    return PalmFailure(db, NOX_ERR_RESIZE_RECORD, err);
  }
  std::uint8_t entry[4] = {};
  nox::bytes::PutU16(entry, rowID, nox::schema::Handheld(db));
  err = zpo->zpoWriteRecord(db->openDatabase, NoxRowIDToRecord(db, listRowID), entry,
                            static_cast<std::uint16_t>(listSize - 4), 4);
  if (err != ZPO_ERR_NONE) {
    // Best effort: the failed write is the error reported.
    (void)zpo->zpoResizeRecord(db->openDatabase, NoxRowIDToRecord(db, listRowID),
                               static_cast<std::uint16_t>(listSize - 4));
    NoxDiscardAfterFailure(db, rowID);
    return PalmFailure(db, NOX_ERR_RECORD_ACCESS, err);
  }
  // The record is listed from here on: the counts must follow it whatever fails later.
  NOX_ERR result = NoxWriteNewRecord(db, desc, rowID, stored);
  NOX_TBLDESC copy;
  copy.header = desc->header;
  copy.SetRecordCount(static_cast<std::uint16_t>(recordCount + 1));
  if (const NOX_ERR logged = NoxAppendChangeLog(db, &copy, rowID); result == NOX_OK) result = logged;
  if (const NOX_ERR written = NoxWriteTableHeader(db, descRowID, &copy); result == NOX_OK) result = written;
  if (result == NOX_OK) result = NoxRecalcRecord(db, desc, rowID);
  db->lastRowID = rowID;
  return result;
}

// --- Statement texts -----------------------------------------------------------------------------

static NOX_ERR NoxExecInsertSQLInStatement(NOX_DB* db, const char* text) {
  if (!db || !text || std::strlen(text) <= 6) return NOX_ERR_PARAM;
  std::vector<char> statement(text, text + std::strlen(text) + 1);
  TrimSpaces(statement.data());
  char tableName[NOX_NAME_SIZE] = {};
  NOX_FLDVALUE* values = nullptr;
  std::uint16_t count = 0;
  NOX_TBLDESC* described = nullptr;
  if (const NOX_ERR err = NoxParseInsertValue(db, statement.data(), tableName, &values, &count, &described);
      err != NOX_OK) {
    return err;
  }
  const NOX_ERR result = NoxInsertDescribed(db, DescPtr(described), tableName, values, count);
  NoxFreeFldValues(values, count);
  return result;
}

NOX_ERR NoxExecInsertSQL(NOX_DB* db, const char* text) {
  return NoxStatement(db, [&] { return NoxExecInsertSQLInStatement(db, text); });
}

namespace {

// An update statement as its parser hands it out, freed when it goes.
struct ParsedUpdate {
  char tableName[NOX_NAME_SIZE] = {};
  NOX_FLDVALUE* values = nullptr;
  std::uint16_t count = 0;
  NOX_WHERE* where = nullptr;
  DescPtr desc;  // the table as the statement was read over it

  NOX_ERR Parse(NOX_DB* db, const char* text) {
    std::vector<char> statement(text, text + std::strlen(text) + 1);
    NOX_TBLDESC* loaded = nullptr;
    const NOX_ERR err = ParserUpdate(db, statement.data(), tableName, &values, &count, &where, &loaded);
    desc.reset(loaded);
    return err;
  }
  ~ParsedUpdate() {
    NoxFreeWhereClause(where);
    NoxFreeFldValues(values, count);
  }
};

}  // namespace

static NOX_ERR NoxExecUpdateSQLInStatement(NOX_DB* db, const char* text) {
  if (!db || !text) return NOX_ERR_PARAM;
  ParsedUpdate update;
  if (const NOX_ERR err = update.Parse(db, text); err != NOX_OK) return err;
  return NoxUpdateInStatement(db, update.tableName, update.where, update.values, update.count, std::move(update.desc));
}

NOX_ERR NoxExecUpdateSQL(NOX_DB* db, const char* text) {
  return NoxStatement(db, [&] { return NoxExecUpdateSQLInStatement(db, text); });
}

static NOX_ERR NoxExecUpdateOneSQLInStatement(NOX_DB* db, const char* text) {
  if (!db || !text) return NOX_ERR_PARAM;
  ParsedUpdate update;
  if (const NOX_ERR err = update.Parse(db, text); err != NOX_OK) return err;
  DescPtr desc;
  std::vector<std::uint16_t> selected;
  NOX_ERR result = LoadWorking(db, update.tableName, &desc);
  if (result == NOX_OK && !IsEmptyTable(*desc)) result = SelectRowIDs(db, desc.get(), update.where, &selected);
  if (result != NOX_OK || selected.size() != 1) return result;
  return NoxUpdateARecord(db, update.tableName, selected[0], update.values, update.count);
}

NOX_ERR NoxExecUpdateOneSQL(NOX_DB* db, const char* text) {
  return NoxStatement(db, [&] { return NoxExecUpdateOneSQLInStatement(db, text); });
}

/*
 * Adds records to a table and holds the key and record-writing helpers that go with that. An
 * insert checks the given values against the table descriptor, fills gaps from field defaults,
 * settles the primary key and the row's place in the ordered row list, and only then creates
 * storage. The new row is listed first and its fields are written afterwards; computed fields
 * follow, since they read the other fields of the stored record, and the header with the new count
 * and counter comes last. Insert-or-update tries the insert and falls back to updating the row
 * with the same key.
 */
#include "engine/NoxInsert.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/NoxEval.h"
#include "engine/NoxRecord.h"
#include "engine/NoxSchema.h"
#include "engine/NoxStatements.h"
#include "engine/NoxTableLists.h"
#include "engine/NoxUpdate.h"
#include "engine/storage/ZpoContext.h"

namespace {

const char kInsertNullParams[] = "Function:NoxInsert,One of parameters is  NULL!";
const char kInsertConflict[] = "Function:NoxInsert,New Record (primary key)data is conflicted with old records data!";

// Puts the storage layer's text for `err` on the handle and hands `code` back unchanged, so a
// failing path can set the message and return in one statement.
NOX_ERR PalmFailure(NOX_DB* db, NOX_ERR code, ZPO_ERR err) {
  NoxSetError(db, "Palm Operation failure of [%s]!", CZpoContext::zpoGetErrorText(err));
  return code;
}

bool IsIntegerKeyType(NOX_TYPE type) {
  return type == NOX_INT16 || type == NOX_UINT16 || type == NOX_INT32 || type == NOX_UINT32;
}

// A whole-number key as the 32 bits that generated keys are compared by.
std::uint32_t KeyNumberOf(const NOX_VALUE& value, NOX_TYPE type) {
  switch (type) {
    // Sign-extended first, so an int16 key of -1 gives 0xFFFFFFFF, the same bits an int32 key of
    // -1 gives through the default case.
    case NOX_INT16: return static_cast<std::uint32_t>(static_cast<std::int32_t>(value.v.i16));
    case NOX_UINT16: return value.v.u16;
    default: return value.v.u32;
  }
}

// Reads the whole-number key field of stored record `rowID`; false when the record cannot be read
// or holds a null there.
bool ReadStoredKeyNumber(NOX_DB* db, std::uint16_t rowID, NOX_TBLDESC* desc, int field, std::uint32_t* number) {
  NOX_VALUE stored{};
  GetRcdFldValue(db, rowID, desc, field, &stored);
  // The type must match the field's because KeyNumberOf picks the value member by it. On false
  // `number` keeps what the caller put there, which is why callers set it to 0 beforehand.
  const bool ok = !stored.isNull && stored.type == desc->fields[field].Type();
  if (ok) *number = KeyNumberOf(stored, stored.type);
  NoxFreeValueText(&stored);
  return ok;
}

// A generated key value of the key field's type.
void SetKeyNumber(NOX_VALUE* value, NOX_TYPE type, std::uint32_t number) {
  *value = NOX_VALUE{};
  value->type = type;
  if (type == NOX_INT16 || type == NOX_UINT16) {
    // The low 16 bits serve the signed and the unsigned type alike.
    value->v.u16 = static_cast<std::uint16_t>(number);
    value->length = 2;
  } else {
    value->v.u32 = number;
    value->length = 4;
  }
}

template <typename T>
int Order(T a, T b) {
  // Compares instead of subtracting, so values far apart cannot overflow. Floating-point values
  // that have no order, such as NaN, give 0.
  return a > b ? 1 : (a < b ? -1 : 0);
}

// Compares a stored key value with a new one by the key field's type; a null stored value is the
// smaller, types that are not compared count as equal.
int CompareKeyValues(NOX_TYPE type, const NOX_VALUE& stored, const NOX_VALUE& value) {
  // Ordering the two "is present" flags does the work: stored null against 5 is Order(false,
  // true), so -1, and two nulls give 0, which makes them equal keys.
  if (stored.isNull || value.isNull) return Order(!stored.isNull, !value.isNull);
  switch (type) {
    case NOX_INT16: return Order(stored.v.i16, value.v.i16);
    case NOX_UINT16:
    case NOX_BOOLEAN: return Order(stored.v.u16, value.v.u16);
    case NOX_INT32: return Order(stored.v.i32, value.v.i32);
    case NOX_UINT32:
    case NOX_DATE:
    case NOX_TIME: return Order(stored.v.u32, value.v.u32);
    case NOX_CURRENCY: return Order(stored.v.currency, value.v.currency);
    case NOX_FLOAT: return Order(stored.v.f32, value.v.f32);
    case NOX_DOUBLE: return Order(stored.v.f64, value.v.f64);
    case NOX_DATETIME: return CompareDateTime(stored.v.dt.date, stored.v.dt.time, value.v.dt.date, value.v.dt.time);
    case NOX_CHAR:
    case NOX_LIST: {
      // Byte order, so upper and lower case differ, and a missing text counts as an empty one.
      // Order turns the result into -1, 0 or 1.
      const int c = std::strcmp(stored.v.text ? stored.v.text : "", value.v.text ? value.v.text : "");
      return Order(c, 0);
    }
    default: return 0;
  }
}

bool IsComputedField(NOX_TYPE type) { return type == NOX_CONDITION || type == NOX_CALCULATE; }

// The position of a given whole-number key among the listed records; false when it collides.
bool PlaceGivenKey(NOX_DB* db, const NoxRowList& list, NOX_TBLDESC* desc, int field, std::uint32_t key,
                   std::uint32_t* position) {
  *position = static_cast<std::uint32_t>(list.size());
  bool placed = false;
  for (std::size_t i = 0; i < list.size(); ++i) {
    std::uint32_t stored = 0;
    // A row whose key cannot be read neither collides nor marks the position.
    if (!ReadStoredKeyNumber(db, list.RowID(i), desc, field, &stored)) continue;
    if (stored == key) return false;
    // Only the first larger key sets the position, but the walk goes on to the end because an
    // equal key may still follow. With stored keys 1, 5, 3 and a new key 3, position 1 is noted at
    // the 5 and the 3 behind it still turns the answer to false.
    if (!placed && stored > key) {
      *position = static_cast<std::uint32_t>(i);
      placed = true;
    }
  }
  return true;
}

// The first free number above the first record's key, walking the list (numbers below the first
// key are never reused).
void NextReusedKey(NOX_DB* db, const NoxRowList& list, NOX_TBLDESC* desc, int field, std::uint32_t* key,
                   std::uint32_t* position) {
  // Needs at least one listed row; the insert comes here only when the table's record count is not
  // 0. An unreadable first row leaves the base at 0.
  std::uint32_t first = 0;
  ReadStoredKeyNumber(db, list.RowID(0), desc, field, &first);
  for (std::size_t i = 1; i < list.size(); ++i) {
    std::uint32_t stored = 0;
    if (!ReadStoredKeyNumber(db, list.RowID(i), desc, field, &stored)) continue;
    // With rising, distinct keys and no gap, row i holds first + i, so a larger number there means
    // that one is free. Keys 3, 4, 6 stop at i = 2, since 6 > 5, and give key 5 at position 2;
    // keys 3, 4, 5 run through and give key 6 at position 3.
    if (stored > first + static_cast<std::uint32_t>(i)) {
      *key = first + static_cast<std::uint32_t>(i);
      *position = static_cast<std::uint32_t>(i);
      return;
    }
  }
  *key = first + static_cast<std::uint32_t>(list.size());
  *position = static_cast<std::uint32_t>(list.size());
}

// The generated key of an auto-increase field, `key` or the first number above it that no listed
// record holds, with its position: behind the last record when the key is the table's first key
// and above the last record's key, else before the first record whose key is larger (the end when
// none is, or when the key is not the first one the list is ordered by).
std::uint32_t FreeGeneratedKey(NOX_DB* db, const NoxRowList& list, NOX_TBLDESC* desc, int field,
                               bool orderedByIt, std::uint32_t key, std::uint32_t* position) {
  *position = static_cast<std::uint32_t>(list.size());
  std::uint32_t last = 0;
  // The usual case costs one read: in a list ordered by this key, a number above the last row's is
  // above the rest too. With a last key of 9, key 10 is returned at once with the end position.
  if (orderedByIt && ReadStoredKeyNumber(db, list.RowID(list.size() - 1), desc, field, &last) && key > last) return key;
  std::vector<std::uint32_t> stored;
  std::vector<std::uint32_t> taken;
  for (std::size_t i = 0; i < list.size(); ++i) {
    std::uint32_t number = 0;
    const bool read = ReadStoredKeyNumber(db, list.RowID(i), desc, field, &number);
    // An unreadable row still takes a place, so that indexes in `stored` stay list positions. Its
    // 0 is not larger than any key, so the search below does not stop there.
    stored.push_back(read ? number : 0);
    if (read) taken.push_back(number);
  }
  std::sort(taken.begin(), taken.end());
  // Duplicates would end the walk below too early: with 4, 4, 5 and key 4, the second 4 no longer
  // equals the raised key 5, and the taken 5 would be returned.
  taken.erase(std::unique(taken.begin(), taken.end()), taken.end());
  // Climbs through the run of taken numbers starting at `key`. With 3, 4, 5, 8 taken and key 4, it
  // passes 4 and 5 and stops at 6, because the next entry is 8; the position search then finds
  // that 8 at index 3.
  for (auto it = std::lower_bound(taken.begin(), taken.end(), key); it != taken.end() && *it == key; ++it) {
    if (key == UINT32_MAX) break;
    ++key;
  }
  if (!orderedByIt) return key;
  for (std::size_t i = 0; i < stored.size(); ++i) {
    if (stored[i] > key) {
      *position = static_cast<std::uint32_t>(i);
      break;
    }
  }
  return key;
}

}  // namespace

// --- Keys ------------------------------------------------------------------------------------------

// The generated key field among the key fields, given in their level order.
static int GeneratedKeyFieldOf(const NOX_TBLDESC* desc, const std::vector<int>& keyFields) {
  // The lowest level wins when several key fields could be generated, and a generating option on a
  // field that is not a whole number is passed over. Callers test the -1 as "no generated key".
  for (int i : keyFields) {
    const NOX_KEYOPT option = desc->fields[i].KeyOption();
    if ((option == NOX_KEYOPT_REUSE || option == NOX_KEYOPT_AUTOINC) && IsIntegerKeyType(desc->fields[i].Type())) {
      return i;
    }
  }
  return -1;
}

int NoxGeneratedKeyField(const NOX_TBLDESC* desc) { return GeneratedKeyFieldOf(desc, NoxKeyFieldsInLevelOrder(desc)); }

std::uint32_t NoxCarriedAutoCounter(const NOX_TBLDESC* desc, int field, const NOX_VALUE& value, std::uint32_t counter) {
  // Only a non-null value in an auto-increase field can move the counter. A field of -1, as
  // NoxGeneratedKeyField answers for a table without a generated key, is accepted and changes
  // nothing.
  if (field < 0 || field >= desc->FieldCount() || desc->fields[field].KeyOption() != NOX_KEYOPT_AUTOINC || value.isNull) {
    return counter;
  }
  const NOX_TYPE type = desc->fields[field].Type();
  NOX_VALUE typed = value;  // a view: the conversion touches numbers only
  ConvertValueType(&typed, type);
  // A value that did not become the field's type would be read through the wrong member by
  // KeyNumberOf, so the counter stays as it was.
  if (typed.type != type) return counter;
  // The counter only rises: at 7, a kept key 12 makes it 12, and a kept key 5 leaves it at 7.
  return std::max(counter, KeyNumberOf(typed, type));
}

// Expects the list to be ordered by `keys`. True gives the index to insert at, which may be the
// list's size; false means that a row compared equal, and then `position` is of no use.
bool NoxFindKeyPosition(NOX_DB* db, NOX_TBLDESC* table, const NoxRowList& list, const NOX_KEYVALUE* keys,
                        int keyCount, std::uint32_t* position) {
  *position = static_cast<std::uint32_t>(list.size());
  if (list.empty()) return true;
  int c = CompareRcdKey(db, list.RowID(0), table, keys, keyCount);
  // CompareRcdKey also answers 0 for a record it cannot read, so such a row refuses the new one
  // instead of letting it be placed by a guess.
  if (c == 0) return false;
  if (c > 0) {
    *position = 0;
    return true;
  }
  if (list.size() == 1) return true;
  // Testing the last row next settles appends in two comparisons and gives the search below its
  // upper bound.
  c = CompareRcdKey(db, list.RowID(list.size() - 1), table, keys, keyCount);
  if (c == 0) return false;
  if (c < 0) return true;
  std::size_t low = 0;
  std::size_t high = list.size() - 1;
  // Row `low` stays below the new key and row `high` above it, so the loop ends with the new row's
  // place at `high`. For keys 10, 20, 30, 40 and a new 25: middle 1 (20) raises low to 1, middle 2
  // (30) lowers high to 2, and the answer is 2.
  while (high - low > 1) {
    const std::size_t middle = (low + high) / 2;
    c = CompareRcdKey(db, list.RowID(middle), table, keys, keyCount);
    if (c == 0) return false;
    if (c > 0) {
      high = middle;
    } else {
      low = middle;
    }
  }
  *position = static_cast<std::uint32_t>(high);
  return true;
}

std::vector<int> NoxKeyFieldsInLevelOrder(const NOX_TBLDESC* desc) {
  // One pass over the fields: each key field goes behind those of its level and the levels below.
  std::vector<int> keys;
  const int count = desc->FieldCount();
  for (int i = 0; i < count; ++i) {
    const int level = desc->fields[i].KeyLevel();
    // Levels outside 1 to NOX_MAX_KEYS mark a field that is not part of the key.
    if (level < 1 || level > NOX_MAX_KEYS) continue;
    auto at = keys.end();
    while (at != keys.begin() && desc->fields[*(at - 1)].KeyLevel() > level) --at;
    // Fields of equal level keep their field order, since the search moves only past higher
    // levels: levels 2, 1, 2 for fields 0, 1, 2 give 1, 0, 2.
    keys.insert(at, i);
  }
  return keys;
}

bool NoxTextTooLong(const NOX_FLDDESC& field, const NOX_VALUE& value) {
  if (value.isNull || (field.Type() != NOX_CHAR && field.Type() != NOX_LIST)) return false;
  // The limit is exclusive: a field of length 10 takes at most 9 bytes of text. Only char and list
  // fields are limited here; varchar passes at any length.
  return std::strlen(value.v.text ? value.v.text : "") >= field.Length();
}

// --- New records -----------------------------------------------------------------------------------

std::uint32_t NoxNewRecordSize(const NOX_TBLDESC* desc, const std::vector<const NOX_VALUE*>& values) {
  // CompareRcdKey takes the same sum as the smallest record it will read from.
  std::uint32_t size = 2u + desc->DataSize();
  for (int i = 0; i < desc->FieldCount() && i < static_cast<int>(values.size()); ++i) {
    const NOX_VALUE* v = values[i];
    // Only a varchar with a value needs room beyond the fixed part; a null or missing one adds
    // nothing.
    if (desc->fields[i].Type() == NOX_VARCHAR && v && !v->isNull) {
      size += NoxVarTextSize(static_cast<std::uint32_t>(std::strlen(v->v.text ? v->v.text : "")));
    }
  }
  return size;
}

NOX_ERR NoxWriteNewRecord(NOX_DB* db, NOX_TBLDESC* desc, std::uint16_t rowID,
                          const std::vector<const NOX_VALUE*>& values) {
  CZpoContext* zpo = NoxGetContext(db);
  const std::uint16_t record = NoxRowIDToRecord(db, rowID);
  std::uint16_t size = 0;
  std::uint8_t* bytes = nullptr;
  // A row ID that resolves to no record is reported as not found without a query, so this early
  // return has nothing to give back.
  const ZPO_ERR err = record ? zpo->zpoQueryRecord(db->openDatabase, record, &size, &bytes) : ZPO_ERR_NOT_FOUND;
  if (err != ZPO_ERR_NONE) return PalmFailure(db, NOX_ERR_RECORD_ACCESS, err);
  std::vector<std::uint8_t> image(bytes, bytes + size);
  const std::uint16_t bitmap = NoxBitmapSize(desc->FieldCount());
  NOX_ERR result = NOX_OK;
  // The record is held from here on, so errors go into `result` instead of returning; both loops
  // then stop and the release below is still reached.
  if (2u + bitmap > size) {
    result = PalmFailure(db, NOX_ERR_RECORD_ACCESS, ZPO_ERR_PARAM_RANGE);
  } else {
    // The bitmap is set in the local image and in the held record alike, because the field writer
    // is handed the image and must see the same bits.
    std::memset(&image[2], 0xFF, bitmap);
    const ZPO_ERR werr = zpo->zpoWriteQueried(db->openDatabase, record, &image[2], 2, bitmap);
    if (werr != ZPO_ERR_NONE) result = PalmFailure(db, NOX_ERR_RECORD_ACCESS, werr);
  }
  for (int i = 0; result == NOX_OK && i < desc->FieldCount(); ++i) {
    const NOX_FLDDESC& field = desc->fields[i];
    if (field.Type() == NOX_IMAGE || field.Type() == NOX_BLOB) {
      // Every new record starts with an empty large value of its own, whatever it was given;
      // large values are written afterwards through the blob interface.
      NOX_BLOBDESC blob;
      blob.setU16(NOX_BLOBDESC::kVersion, NOX_BLOBDESC::kInitialVersion);
      blob.bytes[NOX_BLOBDESC::kKind] = static_cast<std::uint8_t>(field.Type());
      blob.setU16(NOX_BLOBDESC::kFieldOffset, field.RecordOffset());
      blob.setU16(NOX_BLOBDESC::kOwnerRowID, rowID);
      NOX_VALUE value{};
      value.type = field.Type();
      value.length = NOX_BLOBDESC::kSize;
      value.v.data = blob.bytes.data();
      result = PutRcdFldValue(db, rowID, desc, NOX_PUT_BUILD, image.data(), size, i, &value);
      continue;
    }
    // Joins have their own pass below, and computed fields are filled by NoxRecalcRecord once the
    // others are stored. A field without a value keeps the bitmap's starting state.
    if (field.Type() == NOX_JOIN || IsComputedField(field.Type()) || i >= static_cast<int>(values.size()) ||
        !values[i]) {
      continue;
    }
    NOX_VALUE value = *values[i];  // the writer may change what it is handed; the caller's stays
    result = PutRcdFldValue(db, rowID, desc, NOX_PUT_BUILD, image.data(), size, i, &value);
  }
  // Join fields are written as null after the other fields are in place; a value given for one is
  // ignored.
  for (int i = 0; result == NOX_OK && i < desc->FieldCount(); ++i) {
    if (desc->fields[i].Type() != NOX_JOIN) continue;
    NOX_VALUE empty{};
    empty.isNull = 1;
    result = PutRcdFldValue(db, rowID, desc, NOX_PUT_BUILD, image.data(), size, i, &empty);
  }
  // The record reaches the file only when it is given back.
  const ZPO_ERR released = zpo->zpoReleaseRecord(db->openDatabase, record, true);
  // A failed release is reported only when nothing failed before it, so the first cause stays
  // visible.
  if (result == NOX_OK && released != ZPO_ERR_NONE) result = PalmFailure(db, NOX_ERR_RECORD_ACCESS, released);
  return result;
}

NOX_ERR NoxRecalcRecord(NOX_DB* db, NOX_TBLDESC* desc, std::uint16_t rowID) {
  NOX_ERR result = NOX_OK;
  // Runs in field order, and each result is stored before the next expression is evaluated. A
  // computed field can therefore use the fresh result of an earlier one, but reads a later one as
  // last stored.
  for (int i = 0; i < desc->FieldCount(); ++i) {
    if (!IsComputedField(desc->fields[i].Type())) continue;
    // A failure does not stop the remaining fields from being recomputed; the first error is the
    // one returned.
    if (const NOX_ERR err = RecalcFldValue(db, desc, i, rowID); result == NOX_OK) result = err;
  }
  return result;
}

// Negative means that the stored row belongs before the new key, positive behind it. The first
// differing key field decides: stored (2, 9) against (3, 1) gives -1 without reading the second
// field.
int CompareRcdKey(NOX_DB* db, std::uint16_t rowID, NOX_TBLDESC* table, const NOX_KEYVALUE* keys, int keyCount) {
  const std::uint16_t record = NoxRowIDToRecord(db, rowID);
  std::uint16_t size = 0;
  CZpoContext* zpo = NoxGetContext(db);
  if (record == 0 || !zpo || zpo->zpoGetRecordSize(db->openDatabase, record, &size) != ZPO_ERR_NONE ||
      size < 2u + table->DataSize()) {
    NoxSetError(db, "Palm Open record operation failure!");
    return 0;
  }
  int result = 0;
  for (int k = 0; k < keyCount && result == 0; ++k) {
    // A key entry without a value pointer is left out of the comparison and so counts as equal. To
    // compare against null, pass a value that is marked null.
    if (!keys[k].value || keys[k].field < 0 || keys[k].field >= table->FieldCount()) continue;
    const NoxFldRead stored(db, rowID, table, keys[k].field);
    result = CompareKeyValues(table->fields[keys[k].field].Type(), stored.value(), *keys[k].value);
  }
  return result;
}

// --- Insert ----------------------------------------------------------------------------------------

// `described`, when given, is the table's descriptor as NoxDescribeTable loaded it in this
// statement; the insert works on it instead of loading its own.
static NOX_ERR NoxInsertInStatement(NOX_DB* db, const char* tableName, NOX_FLDVALUE* values, int count,
                                    std::unique_ptr<NOX_TBLDESC> described = nullptr) {
  if (!db) return NOX_ERR_PARAM;
  if (!tableName || !values || count <= 0) {
    NoxSetError(db, "%s", kInsertNullParams);
    return NOX_ERR_PARAM;
  }
  std::unique_ptr<NOX_TBLDESC> desc = std::move(described);
  if (!desc) {
    NOX_TBLDESC* loaded = nullptr;
    if (const NOX_ERR err = NoxDescribeTable(db, tableName, &loaded); err != NOX_OK) return err;
    desc.reset(loaded);
  }
  desc->note.clear();
  if (!desc->HasFieldArray()) return PalmFailure(db, NOX_ERR_RECORD_ACCESS, ZPO_ERR_FAILED);
  if (desc->RecordCount() >= NOX_MAX_TABLE_RECORDS) {
    NoxSetError(db, "Function:NoxInsert, Too many records in this table!");
    return NOX_ERR_TOO_MANY_RECORDS;
  }
  const int fieldCount = desc->FieldCount();

  // Works on the caller's own array, so the checks below judge the converted values, and the
  // caller finds them converted afterwards.
  ConvertFldValues(desc.get(), values, count);
  for (int i = 0; i < count; ++i) {
    NOX_VALUE& v = values[i].value;
    if (v.type == NOX_VARCHAR && v.v.text) v.length = static_cast<std::uint16_t>(strnlen(v.v.text, 0xFFFF));
  }

  // A field given in the list skips the not-null and key checks below, even with a null value.
  std::vector<const NOX_VALUE*> given(fieldCount, nullptr);
  for (int i = 0; i < count; ++i) {
    const NOX_VALUE& v = values[i].value;
    const std::uint16_t order = values[i].FldOrder;
    if (!v.isNull && (v.type == 0 || v.type > 249)) {
      NoxSetError(db, "Function:NoxInsert, one of Data Type is Error!");
      return NOX_ERR_TYPE;
    }
    if (order >= fieldCount) {
      NoxSetError(db, "Function:NoxInsert,one of Field Order is out of range");
      return NOX_ERR_PARAM;
    }
    const NOX_FLDDESC& field = desc->fields[order];
    if (!v.isNull && CheckTypeAssignable(field.Type(), v.type) != NOX_OK) {
      NoxSetError(db, "Function:NoxInsert,One of Data Type is mismatch with the table definition!");
      return NOX_ERR_TYPE;
    }
    // When a field is listed twice the first entry is used, though the later one must still pass
    // the checks.
    if (!given[order]) given[order] = &v;
    if (v.isNull) continue;
    const NOX_TYPE type = field.Type();
    if (type == NOX_CHAR || type == NOX_VARCHAR || type == NOX_LIST) {
      if (!v.v.text) {
        NoxSetError(db, "Function:NoxInsert,One of Char Data Value is NULL!");
        return NOX_ERR_PARAM;
      }
      if (NoxTextTooLong(field, v)) {
        NoxSetError(db, "Function:NoxInsert,One of Char Data Value is too long!");
        return NOX_ERR_TEXT_TOO_LONG;
      }
    }
  }
  auto hasDefault = [&](int i) { return desc->fields[i].value && !desc->fields[i].value->isNull; };
  for (int i = 0; i < fieldCount; ++i) {
    if (given[i]) continue;
    const NOX_FLDDESC& field = desc->fields[i];
    if (field.KeyOption() == NOX_KEYOPT_NOTNULL && !hasDefault(i)) {
      NoxSetError(db, "Function:NoxInsert,One of field is 'not null', but no give the value!");
      return NOX_ERR_NO_VALUE;
    }
    // Key fields with a generating option are not asked for a value, since one can be made. The
    // code is the same as for a duplicate key, so NoxInsertOrUpdate has to tell the two apart
    // itself.
    if (field.KeyLevel() > 0 && field.KeyOption() == NOX_KEYOPT_NONE && !hasDefault(i)) {
      NoxSetError(db, "Function:NoxInsert,One of field is primary key, but no give the value!");
      return NOX_ERR_KEY_CONFLICT;
    }
  }

  std::vector<const NOX_VALUE*> stored(fieldCount, nullptr);
  for (int i = 0; i < fieldCount; ++i) {
    // A given null beats the default. A computed field's block holds its expression rather than a
    // default, which does no harm because NoxWriteNewRecord skips computed fields.
    stored[i] = given[i] ? given[i] : (hasDefault(i) ? desc->fields[i].value.get() : nullptr);
  }
  // Declared at this level because `stored` keeps a pointer to it until the record has been
  // written.
  NOX_VALUE generatedKey{};

  const std::vector<int> keyFields = NoxKeyFieldsInLevelOrder(desc.get());
  const int genField = GeneratedKeyFieldOf(desc.get(), keyFields);
  // A null given for the generated key counts as no key, so a number is made for it.
  const NOX_VALUE* givenKey = genField >= 0 && given[genField] && !given[genField]->isNull ? given[genField] : nullptr;
  // Counted in a local copy that goes back to the descriptor only after the row is listed, so an
  // insert refused earlier uses up no number.
  std::uint32_t counter = desc->AutoCounter();
  const bool autoIncrease = genField >= 0 && desc->fields[genField].KeyOption() == NOX_KEYOPT_AUTOINC;
  auto useGenerated = [&](std::uint32_t key) {
    SetKeyNumber(&generatedKey, desc->fields[genField].Type(), key);
    stored[genField] = &generatedKey;
  };
  // A kept auto-increase key above the counter carries the counter with it, so later generated
  // keys never fall below a stored one.
  auto keepGivenKey = [&] { counter = NoxCarriedAutoCounter(desc.get(), genField, *givenKey, counter); };

  const std::uint16_t recordCount = desc->RecordCount();
  std::uint16_t rowID = 0;
  std::uint16_t listRowID = desc->IndexRowID();

  if (recordCount == 0) {
    if (genField >= 0 && !givenKey) {
      // An auto-increase counter survives an emptied table: at 7 the next key is 8. A reusing key
      // starts again at 1.
      counter = autoIncrease ? counter + 1 : 1;
      useGenerated(counter);
    } else if (givenKey) {
      keepGivenKey();
    }
    // The list record is made first, then the row, then the entry joining them; each failure
    // discards what was made before it. The descriptor learns the list's row ID only once the
    // entry is written.
    ZPO_ERR err = NoxNewRowRecord(db, NoxListRecordSize(1), &listRowID);
    if (err != ZPO_ERR_NONE) return PalmFailure(db, NOX_ERR_CREATE_RECORD, err);
    err = NoxNewRowRecord(db, NoxNewRecordSize(desc.get(), stored) + 2u, &rowID);
    if (err != ZPO_ERR_NONE) {
      NoxDiscardAfterFailure(db, listRowID);
      return PalmFailure(db, NOX_ERR_CREATE_RECORD, err);
    }
    err = NoxWriteRcdEntries(db, listRowID, {{rowID, 0}});
    if (err != ZPO_ERR_NONE) {
      NoxDiscardAfterFailure(db, rowID);
      NoxDiscardAfterFailure(db, listRowID);
      return PalmFailure(db, NOX_ERR_RECORD_ACCESS, err);
    }
    desc->SetIndexRowID(listRowID);
  } else {
    NoxRowList list;
    if (const NOX_ERR err = NoxViewTableRows(db, desc.get(), &list); err != NOX_OK) return err;
    std::uint32_t position = recordCount;
    if (desc->KeyCount() > 0 && !keyFields.empty()) {
      bool generate = genField >= 0 && !givenKey;
      if (genField < 0) {
        static const NOX_VALUE kNull = [] {
          NOX_VALUE v{};
          v.isNull = 1;
          return v;
        }();
        std::vector<NOX_KEYVALUE> keys;
        // A key field without a value is given the shared null, because CompareRcdKey would skip a
        // missing pointer and treat that field as equal.
        for (int i : keyFields) keys.push_back({i, stored[i] ? stored[i] : &kNull});
        if (!NoxFindKeyPosition(db, desc.get(), list, keys.data(), static_cast<int>(keys.size()), &position)) {
          NoxSetError(db, "%s", kInsertConflict);
          return NOX_ERR_KEY_CONFLICT;
        }
      } else if (givenKey) {
        // The key is placed by the generated field alone, even when the table has further key
        // fields.
        if (PlaceGivenKey(db, list, desc.get(), genField, KeyNumberOf(*givenKey, desc->fields[genField].Type()),
                          &position)) {
          keepGivenKey();
        } else {
          generate = true;  // a key already taken is replaced by a generated one
        }
      }
      if (generate) {
        std::uint32_t key = 0;
        if (!autoIncrease) {
          NextReusedKey(db, list, desc.get(), genField, &key, &position);
        } else {
          // A counter of 0 holds no earlier key, so it starts from the last listed row: a last key
          // of 41 makes the first candidate 42.
          if (counter == 0) {
            std::uint32_t last = 0;
            ReadStoredKeyNumber(db, list.RowID(list.size() - 1), desc.get(), genField, &last);
            counter = last;
          }
          // Keys an update or an older file left above the counter are skipped, never repeated.
          key = FreeGeneratedKey(db, list, desc.get(), genField, genField == keyFields.front(), ++counter, &position);
          // Numbers skipped as taken are counted too, so the next insert starts its search behind
          // them.
          counter = key;
        }
        useGenerated(key);
      }
    }
    list = NoxRowList();  // the writes below change the kept list in place
    // The row is created before the list grows, and it becomes part of the table only with the
    // entry below. Each failure until then undoes the earlier steps, so list and record count
    // still agree.
    ZPO_ERR err = NoxNewRowRecord(db, NoxNewRecordSize(desc.get(), stored) + 2u, &rowID);
    if (err != ZPO_ERR_NONE) return PalmFailure(db, NOX_ERR_CREATE_RECORD, err);
    err = NoxResizeListRecord(db, listRowID, NoxListRecordSize(recordCount + 1u));
    if (err != ZPO_ERR_NONE) {
      NoxDiscardAfterFailure(db, rowID);
      return PalmFailure(db, NOX_ERR_RESIZE_RECORD, err);
    }
    err = NoxInsertRcdEntry(db, listRowID, recordCount, position, NOX_RCDENTRY{rowID, 0});
    if (err != ZPO_ERR_NONE) {
      // The list keeps its old entries; give back the room it was grown by.
      (void)NoxResizeListRecord(db, listRowID, NoxListRecordSize(recordCount));  // best effort, as below
      NoxDiscardAfterFailure(db, rowID);
      return PalmFailure(db, NOX_ERR_RECORD_ACCESS, err);
    }
  }

  // The row is listed from here on, so failures no longer undo it. The count, change log and
  // header are still written to match the list, and the first error is returned at the end.
  NOX_ERR result = NoxWriteNewRecord(db, desc.get(), rowID, stored);
  if (result == NOX_OK) result = NoxRecalcRecord(db, desc.get(), rowID);
  db->lastRowID = rowID;

  desc->SetRecordCount(static_cast<std::uint16_t>(recordCount + 1));
  if (const NOX_ERR logged = NoxAppendChangeLog(db, desc.get(), rowID); result == NOX_OK) result = logged;
  desc->SetAutoCounter(counter);
  if (const NOX_ERR written = NoxStampAndWriteHeader(db, desc.get()); result == NOX_OK) result = written;
  return result;
}

// Unlike NoxInsert it opens no statement of its own; it is meant for use inside the one that
// loaded `desc`. The descriptor is used up even when the insert fails.
NOX_ERR NoxInsertDescribed(NOX_DB* db, std::unique_ptr<NOX_TBLDESC> desc, const char* tableName, NOX_FLDVALUE* values,
                           int count) {
  return NoxInsertInStatement(db, tableName, values, count, std::move(desc));
}

NOX_ERR NoxInsert(NOX_DB* db, const char* tableName, NOX_FLDVALUE* values, int count) {
  return NoxStatement(db, [&] { return NoxInsertInStatement(db, tableName, values, count); });
}

static NOX_ERR NoxInsertOrUpdateInStatement(NOX_DB* db, const char* tableName, NOX_FLDVALUE* values, int count) {
  // Trying the insert first costs a search for the row only on a conflict. It also leaves `values`
  // converted in place, and the key comparison below works on those converted values.
  const NOX_ERR inserted = NoxInsert(db, tableName, values, count);
  if (inserted != NOX_ERR_KEY_CONFLICT) return inserted;
  NOX_TBLDESC* loaded = nullptr;
  if (const NOX_ERR err = NoxLoadTableDesc(db, tableName, &loaded); err != NOX_OK) return err;
  const std::unique_ptr<NOX_TBLDESC> desc(loaded);
  // A conflict without a value for every key field is a missing key, not an equal one.
  std::vector<NOX_KEYVALUE> keys;
  for (int field : NoxKeyFieldsInLevelOrder(desc.get())) {
    const NOX_VALUE* given = nullptr;
    for (int i = 0; i < count && !given; ++i) {
      if (values[i].FldOrder == field) given = &values[i].value;
    }
    if (!given || given->isNull) return inserted;
    keys.push_back({field, given});
  }
  if (keys.empty()) return inserted;
  std::vector<NOX_RCDENTRY> list;
  if (const ZPO_ERR err = NoxReadRcdEntries(db, desc->IndexRowID(), desc->RecordCount(), &list); err != ZPO_ERR_NONE) {
    return PalmFailure(db, NOX_ERR_RECORD_ACCESS, err);
  }
  for (const NOX_RCDENTRY& entry : list) {
    // Goes through the rows one by one because NoxFindKeyPosition tells only that an equal key
    // exists, not which row holds it. If no row matches, the insert's conflict is returned.
    if (CompareRcdKey(db, entry.rowID, desc.get(), keys.data(), static_cast<int>(keys.size())) == 0) {
      return NoxUpdateARecord(db, tableName, entry.rowID, values, count);
    }
  }
  return inserted;
}

NOX_ERR NoxInsertOrUpdate(NOX_DB* db, const char* tableName, NOX_FLDVALUE* values, int count) {
  return NoxStatement(db, [&] { return NoxInsertOrUpdateInStatement(db, tableName, values, count); });
}

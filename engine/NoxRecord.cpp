// The record image codec: null bits, fixed fields in the database's byte order, varchar slots and
// texts, large-value descriptors, joins, and the conversion of typed values to field types.
#include "engine/NoxRecord.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/ByteOrder.h"
#include "engine/NoxEval.h"
#include "engine/NoxSelect.h"
#include "engine/sql/NoxArith.h"
#include "engine/storage/ZpoContext.h"

namespace {

using nox::schema::Handheld;

// Joins that lead to joins are followed this deep at most, so that a damaged schema whose joins
// form a ring cannot recurse without end.
constexpr int kMaxJoinDepth = 8;
thread_local int joinDepth = 0;

struct JoinDepthGuard {
  JoinDepthGuard() { ++joinDepth; }
  ~JoinDepthGuard() { --joinDepth; }
  bool TooDeep() const { return joinDepth > kMaxJoinDepth; }
};

bool IsTextField(NOX_TYPE type) { return type == NOX_CHAR || type == NOX_LIST; }
bool IsLargeField(NOX_TYPE type) { return type == NOX_IMAGE || type == NOX_BLOB; }

std::uint64_t GetU64(const std::uint8_t* p, bool handheld) {
  const std::uint64_t first = nox::bytes::GetU32(p, handheld);
  const std::uint64_t second = nox::bytes::GetU32(p + 4, handheld);
  return handheld ? (first << 32) | second : (second << 32) | first;
}

void PutU64(std::uint8_t* p, std::uint64_t v, bool handheld) {
  const auto low = static_cast<std::uint32_t>(v);
  const auto high = static_cast<std::uint32_t>(v >> 32);
  nox::bytes::PutU32(p, handheld ? high : low, handheld);
  nox::bytes::PutU32(p + 4, handheld ? low : high, handheld);
}

// Reads a number stored for a field of `type`; answers false for types that are not numbers.
// Inlined, as every getter of a number comes through here.
[[gnu::always_inline]] inline bool DecodeNumber(const std::uint8_t* p, NOX_TYPE type, bool handheld, NOX_VALUE* value) {
  switch (type) {
    case NOX_INT16:
    case NOX_UINT16:
    case NOX_BOOLEAN:
    case NOX_CONDITION:
    case NOX_JOIN:
      value->v.u16 = nox::bytes::GetU16(p, handheld);
      return true;
    case NOX_INT32:
    case NOX_UINT32:
    case NOX_ICON:
    case NOX_DATE:
    case NOX_TIME:
      value->v.u32 = nox::bytes::GetU32(p, handheld);
      return true;
    case NOX_FLOAT:
    case NOX_CALCULATE:
      value->v.f32 = std::bit_cast<float>(nox::bytes::GetU32(p, handheld));
      return true;
    case NOX_CURRENCY:
      value->v.currency = static_cast<std::int64_t>(GetU64(p, handheld));
      return true;
    case NOX_DOUBLE:
      value->v.f64 = std::bit_cast<double>(GetU64(p, handheld));
      return true;
    case NOX_DATETIME:
      value->v.dt.date = nox::bytes::GetU32(p, handheld);
      value->v.dt.time = nox::bytes::GetU32(p + 4, handheld);
      return true;
    default:
      return false;
  }
}

// A value of an integer or real type as a real number; false for other types.
bool AsReal(const NOX_VALUE& value, double* real) {
  switch (value.type) {
    case NOX_INT16: *real = value.v.i16; return true;
    case NOX_UINT16: *real = value.v.u16; return true;
    case NOX_INT32: *real = value.v.i32; return true;
    case NOX_UINT32: *real = value.v.u32; return true;
    case NOX_FLOAT: *real = value.v.f32; return true;
    case NOX_DOUBLE: *real = value.v.f64; return true;
    default: return false;
  }
}

// Writes a number for a field of `type` from `value`; false for types that are not numbers.
bool EncodeNumber(std::uint8_t* p, NOX_TYPE type, const NOX_VALUE& value, bool handheld) {
  double real = 0;
  switch (type) {
    case NOX_INT16:
    case NOX_UINT16:
    case NOX_BOOLEAN:
    case NOX_CONDITION:
    case NOX_JOIN:
      nox::bytes::PutU16(p, value.v.u16, handheld);
      return true;
    case NOX_INT32:
    case NOX_UINT32:
    case NOX_ICON:
      nox::bytes::PutU32(p, value.v.u32, handheld);
      return true;
    case NOX_DATE:
    case NOX_TIME: {
      const bool timeHalf = type == NOX_TIME && value.type == NOX_DATETIME;
      nox::bytes::PutU32(p, timeHalf ? value.v.dt.time : value.v.u32, handheld);
      return true;
    }
    case NOX_FLOAT:
    case NOX_CALCULATE:
      nox::bytes::PutU32(p, std::bit_cast<std::uint32_t>(AsReal(value, &real) ? static_cast<float>(real) : 0.0f),
                         handheld);
      return true;
    case NOX_DOUBLE:
      PutU64(p, std::bit_cast<std::uint64_t>(AsReal(value, &real) ? real : 0.0), handheld);
      return true;
    case NOX_CURRENCY:
      PutU64(p, static_cast<std::uint64_t>(value.v.currency), handheld);
      return true;
    case NOX_DATETIME:
      nox::bytes::PutU32(p, value.v.dt.date, handheld);
      nox::bytes::PutU32(p + 4, value.v.dt.time, handheld);
      return true;
    default:
      return false;
  }
}

// The type a field's value is read as: computed fields as the number the record holds, joins as
// their target's type. A value typed condition or calculate carries an expression text and owns
// it (NoxFreeValueText frees it), so a computed field's stored number must never take that type.
NOX_TYPE ReadValueType(const NOX_FLDDESC& desc) {
  const NOX_TYPE type = desc.Type();
  return type == NOX_CONDITION ? NOX_UINT16 : type == NOX_CALCULATE ? NOX_FLOAT : type == NOX_JOIN ? desc.JoinType() : type;
}

const NOX_FLDDESC* FieldOf(const NOX_TBLDESC* table, int field) {
  if (!table || field < 0 || field >= table->FieldCount() || !table->HasFieldArray()) return nullptr;
  return &table->fields[field];
}

std::uint16_t DataSizeOf(const NOX_TBLDESC* table) { return table->DataSize(); }

// The target descriptor and field of a join field; null descriptor when either cannot be found.
struct JoinTarget {
  NOX_TBLDESC* desc = nullptr;
  std::uint16_t field = 0;
  ~JoinTarget() { NoxFreeTableDesc(desc); }
};

bool LoadJoinTarget(NOX_DB* db, const NOX_FLDDESC& join, JoinTarget* target) {
  const std::string name = NoxTableNameOfID(db, join.TableID());
  if (name.empty() || NoxLoadTableDesc(db, name.c_str(), &target->desc) != NOX_OK) return false;
  const std::string field(join.JoinName());
  if (NoxGetFldOrderByName(target->desc, field.c_str(), &target->field) == NOX_OK) return true;
  NoxFreeTableDesc(target->desc);
  target->desc = nullptr;
  return false;
}

void SetNull(NOX_VALUE* value, NOX_TYPE type) {
  *value = NOX_VALUE{};
  value->type = type;
  value->isNull = 1;
}

// Reads on this thread that met damage since the innermost NoxDamageWatch began.
thread_local bool damageMet = false;

// A null in place of a field whose stored bytes cannot be its value.
void SetDamaged(NOX_VALUE* value, NOX_TYPE type) {
  damageMet = true;
  SetNull(value, type);
}

// SetNull and SetDamaged for a decode that answers whether the bytes were whole.
bool Nulled(NOX_VALUE* value, NOX_TYPE type) {
  SetNull(value, type);
  return true;
}
bool Damaged(NOX_VALUE* value, NOX_TYPE type) {
  SetDamaged(value, type);
  return false;
}

struct VarSlot {
  std::uint16_t length = 0;
  std::uint16_t offset = 0;
};

// True when the bytes of a text of `length` characters are its characters and its terminator:
// no zero before the end, a zero at it.
bool IsWholeText(const char* text, std::uint32_t length) {
  return text[length] == '\0' && std::memchr(text, 0, length) == nullptr;
}

// True when the text `own` of varchar `field` lies clear of the texts of the table's other
// non-null varchar fields, whose slots `slotOf(i, &slot)` gives (false when a slot cannot be read):
// two slots naming overlapping bytes cannot both be right.
template <typename SlotOf>
bool ClearOfOtherTexts(const NOX_TBLDESC* table, const std::uint8_t* bitmap, int field, VarSlot own, SlotOf slotOf) {
  const std::uint32_t ownEnd = own.offset + own.length + 1u;
  for (int i = 0; i < table->FieldCount(); ++i) {
    if (i == field || table->fields[i].Type() != NOX_VARCHAR || IsFldNull(bitmap, static_cast<std::uint16_t>(i))) {
      continue;
    }
    VarSlot other;
    if (!slotOf(i, &other)) return false;
    if (other.offset < ownEnd && own.offset < other.offset + other.length + 1u) return false;
  }
  return true;
}

// The value of a join field whose stored row id is `rowID`.
void ReadJoinValue(NOX_DB* db, const NOX_FLDDESC& join, const JoinTarget& target, std::uint16_t rowID,
                   NOX_VALUE* value) {
  if (rowID == 0) return SetNull(value, join.JoinType());
  GetRcdFldValueRecalc(db, rowID, target.desc, target.field, value);
}

// The join and varchar cases of DecodeRcdFld, apart from its numbers and char texts, which every
// getter reads and which are left a short path.
[[gnu::noinline]] void DecodeJoinFld(NOX_DB* db, const NOX_FLDDESC& desc, const std::uint8_t* p, NOX_VALUE* value) {
  JoinDepthGuard guard;
  JoinTarget target;
  if (guard.TooDeep() || !LoadJoinTarget(db, desc, &target)) return SetNull(value, 0);
  ReadJoinValue(db, desc, target, nox::bytes::GetU16(p, Handheld(db)), value);
}

[[gnu::noinline]] bool DecodeVarcharFld(const std::uint8_t* image, std::uint16_t imageSize, int field,
                                        const std::uint8_t* p, bool handheld, const NOX_TBLDESC* table,
                                        NOX_VALUE* value) {
  const VarSlot slot{nox::bytes::GetU16(p, handheld), nox::bytes::GetU16(p + 2, handheld)};
  const std::uint32_t length = slot.length;
  const std::uint32_t textAt = 2u + slot.offset;
  const auto slotOf = [&](int i, VarSlot* other) {
    const std::uint32_t otherAt = 2u + table->fields[i].RecordOffset();
    if (otherAt + 4u > imageSize) return false;
    *other = {nox::bytes::GetU16(image + otherAt, handheld), nox::bytes::GetU16(image + otherAt + 2, handheld)};
    return true;
  };
  if (textAt < 2u + DataSizeOf(table) || textAt + length >= imageSize ||
      !IsWholeText(reinterpret_cast<const char*>(image + textAt), length) ||
      !ClearOfOtherTexts(table, image + 2, field, slot, slotOf)) {
    return Damaged(value, 0);
  }
  value->v.text = const_cast<char*>(reinterpret_cast<const char*>(image + textAt));
  value->length = static_cast<std::uint16_t>(length);
  return true;
}

}  // namespace

bool DecodeRcdFld(NOX_DB* db, std::uint8_t* image, std::uint16_t imageSize, int field, NOX_VALUE* value,
                  NOX_TBLDESC* table) {
  if (!value) return true;
  *value = NOX_VALUE{};
  const NOX_FLDDESC* desc = FieldOf(table, field);
  if (!desc || !image) return Nulled(value, 0);
  const NOX_TYPE type = desc->Type();
  const std::uint32_t at = 2u + desc->RecordOffset();
  const std::uint32_t width = NoxFieldWidth(*desc);
  // Joins keep their null bit as inserted; their row id decides.
  if (2u + NoxBitmapSize(table->FieldCount()) > imageSize || at + width > imageSize) return Damaged(value, 0);
  if (type != NOX_JOIN && IsFldNull(image + 2, static_cast<std::uint16_t>(field))) return Nulled(value, 0);
  std::uint8_t* p = image + at;
  if (type == NOX_JOIN) {
    DecodeJoinFld(db, *desc, p, value);
    return true;
  }
  const bool handheld = Handheld(db);
  value->type = ReadValueType(*desc);
  if (IsTextField(type)) {
    const std::size_t length = strnlen(reinterpret_cast<char*>(p), width);
    if (length == width) return Damaged(value, 0);  // no terminator
    value->v.text = reinterpret_cast<char*>(p);
    value->length = static_cast<std::uint16_t>(length);
  } else if (type == NOX_VARCHAR) {
    return DecodeVarcharFld(image, imageSize, field, p, handheld, table, value);
  } else if (IsLargeField(type)) {
    if (handheld) SwapBlobDesc(p);
    value->v.data = p;
    value->length = NOX_BLOBDESC::kSize;
  } else if (DecodeNumber(p, type, handheld, value)) {
    value->length = static_cast<std::uint16_t>(width);
  } else {
    SetNull(value, 0);
  }
  return true;
}

namespace {

// The stored record of a row id, read through the storage layer or from a whole copy of it in
// memory, with every range checked the same way for both.
class StoredRecord {
 public:
  StoredRecord(NOX_DB* db, std::uint16_t rowID) : db_(db), zpo_(NoxGetContext(db)) {
    record_ = zpo_ ? NoxRowIDToRecord(db, rowID) : 0;
    if (record_ == 0 || zpo_->zpoGetRecordSize(db->openDatabase, record_, &size_) != ZPO_ERR_NONE) size_ = 0;
  }
  StoredRecord(const std::uint8_t* image, std::uint16_t size) : image_(image), inMemory_(true), size_(size) {}
  std::uint16_t size() const { return size_; }
  bool Read(void* buffer, std::uint32_t offset, std::uint32_t length) const {
    if (offset + length > size_) return false;
    if (length == 0) return true;
    if (inMemory_) {
      std::memcpy(buffer, image_ + offset, length);
      return true;
    }
    return zpo_->zpoReadRecord(db_->openDatabase, record_, buffer, static_cast<std::uint16_t>(offset),
                               static_cast<std::uint16_t>(length)) == ZPO_ERR_NONE;
  }

 private:
  NOX_DB* db_ = nullptr;
  CZpoContext* zpo_ = nullptr;
  const std::uint8_t* image_ = nullptr;
  bool inMemory_ = false;  // reads come from `image_`, not from storage
  std::uint16_t record_ = 0;
  std::uint16_t size_ = 0;
};

// Reads the stored bytes of field `field` (not a join) of `table`, whose null bitmap `bitmap`
// holds; texts lie behind the fixed area.
void ReadStoredField(NOX_DB* db, const StoredRecord& stored, const NOX_TBLDESC* table, int field,
                     const std::uint8_t* bitmap, NOX_VALUE* value) {
  const NOX_FLDDESC& desc = table->fields[field];
  const std::uint16_t dataSize = DataSizeOf(table);
  const NOX_TYPE type = desc.Type();
  const std::uint32_t at = 2u + desc.RecordOffset();
  const std::uint32_t width = NoxFieldWidth(desc);
  const NOX_TYPE valueType = value->type;
  const bool handheld = Handheld(db);
  if (IsTextField(type)) {
    // One byte over the declared length keeps the copy terminated whatever the record holds.
    char* text = static_cast<char*>(AllocValueData(value, valueType, width + 1u, 0));
    if (!text) return SetNull(value, valueType);
    const bool read = stored.Read(text, at, width);
    value->length = static_cast<std::uint16_t>(strnlen(text, width));
    if (!read || value->length == width) {  // no terminator
      NoxFreeValueText(value);
      return SetDamaged(value, valueType);
    }
    return;
  }
  std::uint8_t bytes[8] = {};
  if (type == NOX_VARCHAR) {
    if (!stored.Read(bytes, at, 4)) return SetDamaged(value, valueType);
    const VarSlot slot{nox::bytes::GetU16(bytes, handheld), nox::bytes::GetU16(bytes + 2, handheld)};
    const std::uint32_t textAt = 2u + slot.offset;
    const auto slotOf = [&](int i, VarSlot* other) {
      std::uint8_t b[4];
      if (!stored.Read(b, 2u + table->fields[i].RecordOffset(), 4)) return false;
      *other = {nox::bytes::GetU16(b, handheld), nox::bytes::GetU16(b + 2, handheld)};
      return true;
    };
    if (textAt < 2u + dataSize || !ClearOfOtherTexts(table, bitmap, field, slot, slotOf)) {
      return SetDamaged(value, valueType);
    }
    char* text = static_cast<char*>(AllocValueData(value, valueType, slot.length + 1u, slot.length));
    if (!text) return SetNull(value, valueType);
    // The terminator is read with the text: a text whose bytes hold no terminator at its length,
    // or one before it, is not the text the slot names.
    if (!stored.Read(text, textAt, slot.length + 1u) || !IsWholeText(text, slot.length)) {
      NoxFreeValueText(value);
      return SetDamaged(value, valueType);
    }
    return;
  }
  if (IsLargeField(type)) {
    auto* blob = static_cast<std::uint8_t*>(AllocValueData(value, valueType, NOX_BLOBDESC::kSize, NOX_BLOBDESC::kSize));
    if (!blob) return SetNull(value, valueType);
    if (!stored.Read(blob, at, NOX_BLOBDESC::kSize)) {
      NoxFreeValueText(value);
      return SetDamaged(value, valueType);
    }
    if (handheld) SwapBlobDesc(blob);
    // Lets the large-value functions write the descriptor back in place.
    base::bytes::PutU16LE(blob + NOX_BLOBDESC::kFieldOffset, desc.RecordOffset());
    return;
  }
  if (width > sizeof bytes) return SetNull(value, valueType);
  if (!stored.Read(bytes, at, width)) return SetDamaged(value, valueType);
  if (!DecodeNumber(bytes, type, handheld, value)) return SetNull(value, valueType);
  value->length = static_cast<std::uint16_t>(width);
}

// Builds the where text that finds the target record of a join from the source's first key field;
// empty when the key cannot be written as such a text.
std::string JoinWhereText(const NOX_FLDDESC& key, const NOX_VALUE& value) {
  if (value.isNull) return {};
  const std::string name(key.Name());
  char text[NOX_NAME_SIZE + 32];
  switch (value.type) {
    case NOX_INT16: std::snprintf(text, sizeof text, " %s = %d ", name.c_str(), value.v.i16); break;
    case NOX_UINT16: std::snprintf(text, sizeof text, " %s = %d ", name.c_str(), value.v.u16); break;
    case NOX_INT32: std::snprintf(text, sizeof text, " %s = %ld ", name.c_str(), static_cast<long>(value.v.i32)); break;
    case NOX_UINT32:
    case NOX_DATE:
    case NOX_TIME:
      std::snprintf(text, sizeof text, " %s = %lu ", name.c_str(), static_cast<unsigned long>(value.v.u32));
      break;
    default: return {};
  }
  return text;
}

// A join field read from its stored record: resolved once by the source's first key when its
// stored row id is 0, and reset to 0 when the referenced field reads as null.
void ReadJoinField(NOX_DB* db, std::uint16_t rowID, NOX_TBLDESC* table, int field, NOX_VALUE* value) {
  const NOX_FLDDESC& desc = table->fields[field];
  const NOX_TYPE joinType = desc.JoinType();
  JoinDepthGuard guard;
  JoinTarget target;
  CZpoContext* zpo = NoxGetContext(db);
  const std::uint16_t record = NoxRowIDToRecord(db, rowID);
  std::uint16_t size = 0;
  std::uint8_t* image = nullptr;
  if (guard.TooDeep() || !zpo || record == 0 ||
      zpo->zpoQueryRecord(db->openDatabase, record, &size, &image) != ZPO_ERR_NONE) {
    return SetNull(value, joinType);
  }
  const std::uint32_t at = 2u + desc.RecordOffset();
  if (at + 2 > size || !LoadJoinTarget(db, desc, &target)) {
    zpoReleaseUnchanged(zpo, db->openDatabase, record);
    return SetNull(value, joinType);
  }
  std::uint16_t targetRow = nox::bytes::GetU16(image + at, Handheld(db));
  if (targetRow == 0) {
    int keyField = -1;
    for (int i = 0; i < table->FieldCount(); ++i) {
      if (table->fields[i].KeyLevel() == 1) keyField = i;
    }
    NOX_VALUE key{};
    if (keyField >= 0) DecodeRcdFld(db, image, size, keyField, &key, table);
    const std::string where = keyField >= 0 ? JoinWhereText(table->fields[keyField], key) : std::string();
    if (!where.empty()) targetRow = NoxSelectFirstRow(db, target.desc, where.c_str());
    if (targetRow != 0) {
      NOX_VALUE reference{};
      reference.isNull = 1;
      reference.v.u16 = targetRow;
      (void)PutRcdFldValue(db, rowID, table, NOX_PUT_CHANGE, image, size, field, &reference);  // see below
    }
  }
  ReadJoinValue(db, desc, target, targetRow, value);
  if (targetRow != 0 && value->isNull) {
    NOX_VALUE reset{};
    reset.isNull = 1;
    (void)PutRcdFldValue(db, rowID, table, NOX_PUT_CHANGE, image, size, field, &reset);  // see below
  }
  // The stored reference is only a shortcut: the value read stands, and a reference that could not
  // be written is resolved again by the next read, so a failed write-back is not reported.
  (void)zpo->zpoReleaseRecord(db->openDatabase, record, true);
}

// Field `field` (in the table) of record `rowID` read through `stored`, computed fields as the
// record holds them; joins are always followed through storage.
void ReadFldOf(NOX_DB* db, const StoredRecord& stored, std::uint16_t rowID, NOX_TBLDESC* table, int field,
               NOX_VALUE* value) {
  const NOX_FLDDESC& desc = table->fields[field];
  value->type = ReadValueType(desc);
  // Tables have few fields: the bitmap fits on the stack but for a damaged descriptor's count.
  std::uint8_t small[64];
  std::vector<std::uint8_t> large;
  const std::uint16_t bitmapSize = NoxBitmapSize(table->FieldCount());
  std::uint8_t* bitmap = small;
  if (bitmapSize > sizeof small) {
    large.resize(bitmapSize);
    bitmap = large.data();
  }
  if (!stored.Read(bitmap, 2, bitmapSize)) return SetDamaged(value, value->type);
  if (desc.Type() == NOX_JOIN) return ReadJoinField(db, rowID, table, field, value);
  if (IsFldNull(bitmap, static_cast<std::uint16_t>(field))) return SetNull(value, value->type);
  ReadStoredField(db, stored, table, field, bitmap, value);
}

}  // namespace

void ReadRcdFld(NOX_DB* db, std::uint16_t rowID, NOX_TBLDESC* table, int field, NOX_VALUE* value,
                bool withoutRecalc) {
  if (!value) return;
  *value = NOX_VALUE{};
  const NOX_FLDDESC* desc = FieldOf(table, field);
  if (!desc) return SetNull(value, 0);
  const NOX_TYPE type = desc->Type();
  value->type = ReadValueType(*desc);
  // A value that cannot be computed again is read as last stored; this read has no error to give.
  if (!withoutRecalc && (type == NOX_CONDITION || type == NOX_CALCULATE)) (void)RecalcFldValue(db, table, field, rowID);
  ReadFldOf(db, StoredRecord(db, rowID), rowID, table, field, value);
}

NoxFixedFldView::NoxFixedFldView(NOX_DB* db, NOX_TBLDESC* table, int field) : db_(db) {
  const NOX_FLDDESC* desc = FieldOf(table, field);
  if (!desc) return;
  type_ = desc->Type();
  text_ = IsTextField(type_);
  width_ = NoxFieldWidth(*desc);
  if (type_ == NOX_JOIN || type_ == NOX_VARCHAR || IsLargeField(type_) || type_ == NOX_CONDITION ||
      type_ == NOX_CALCULATE || (!text_ && width_ > 8)) {
    return;
  }
  // The bitmap and the field in one read: a record too short for either reads as null either way.
  const std::uint32_t at = 2u + desc->RecordOffset();
  const std::uint32_t end = std::max<std::uint32_t>(2u + NoxBitmapSize(table->FieldCount()), at + width_);
  if (end - 2u >= sizeof NoxFldScratch::bytes) return;
  at_ = at - 2u;
  end_ = end - 2u;
  field_ = static_cast<std::uint16_t>(field);
  valueType_ = ReadValueType(*desc);
  zpo_ = NoxGetContext(db);
  handheld_ = Handheld(db);
  usable_ = true;
}

[[gnu::always_inline]] inline bool NoxFixedFldView::FetchInline(std::uint16_t rowID, NoxFldScratch* scratch,
                                                                std::uint32_t span) const {
  const std::uint16_t record = zpo_ ? NoxRowIDToRecord(db_, rowID) : 0;
  return record != 0 &&
         zpo_->zpoReadRecord(db_->openDatabase, record, scratch->bytes, 2, static_cast<std::uint16_t>(span)) ==
             ZPO_ERR_NONE;
}

[[gnu::always_inline]] inline void NoxFixedFldView::DecodeInline(const std::uint8_t* bytes, NOX_VALUE* value) const {
  *value = NOX_VALUE{};
  if (IsFldNull(bytes, field_)) {
    SetNull(value, valueType_);
    return;
  }
  const std::uint8_t* p = bytes + at_;
  value->type = valueType_;
  if (text_) {
    value->length = static_cast<std::uint16_t>(strnlen(reinterpret_cast<const char*>(p), width_));
    if (value->length == width_) {  // no terminator
      SetDamaged(value, valueType_);
      return;
    }
    // A viewed text is only read: the value type has no constant text.
    value->v.text = const_cast<char*>(reinterpret_cast<const char*>(p));
  } else if (DecodeNumber(p, type_, handheld_, value)) {
    value->length = static_cast<std::uint16_t>(width_);
  } else {
    SetNull(value, valueType_);
  }
}

void NoxFixedFldView::Decode(const std::uint8_t* bytes, NOX_VALUE* value) const { DecodeInline(bytes, value); }

const std::uint8_t* NoxFixedFldView::Read(std::uint16_t rowID, NOX_VALUE* value, NoxFldScratch* scratch,
                                          std::uint32_t span) const {
  if (span < end_ || span > sizeof scratch->bytes) {
    SetDamaged(value, valueType_);
    return nullptr;
  }
  // A search looks at many rows once each: where they lie in the map, they are not copied.
  const std::uint16_t record = zpo_ ? NoxRowIDToRecord(db_, rowID) : 0;
  const std::uint8_t* bytes =
      record != 0 ? zpo_->zpoViewRecordBytes(db_->openDatabase, record, 2, static_cast<std::uint16_t>(span)) : nullptr;
  if (!bytes) {
    if (!FetchInline(rowID, scratch, span)) {
      SetDamaged(value, valueType_);
      return nullptr;
    }
    bytes = scratch->bytes;
  }
  DecodeInline(bytes, value);
  return bytes;
}

void NoxFixedFldView::Read(std::uint16_t rowID, NOX_VALUE* value, NoxFldScratch* scratch) const {
  if (!FetchInline(rowID, scratch, end_)) return SetDamaged(value, valueType_);
  DecodeInline(scratch->bytes, value);
}

bool NoxViewFixedFld(NOX_DB* db, std::uint16_t rowID, NOX_TBLDESC* table, int field, NOX_VALUE* value,
                     NoxFldScratch* scratch) {
  if (!value || !scratch) return false;
  const NoxFixedFldView view(db, table, field);
  if (!view.Usable()) return false;
  view.Read(rowID, value, scratch);
  return true;
}

NoxFldRead::NoxFldRead(NOX_DB* db, std::uint16_t rowID, NOX_TBLDESC* table, int field) {
  viewed_ = NoxViewFixedFld(db, rowID, table, field, &value_, &scratch_);
  if (!viewed_) GetRcdFldValue(db, rowID, table, field, &value_);
}

NoxFldRead::~NoxFldRead() {
  if (!viewed_) NoxFreeValueText(&value_);
}

bool NoxRcdImage::Load(NOX_DB* db, std::uint16_t rowID) {
  db_ = db;
  rowID_ = rowID;
  loaded_ = false;
  CZpoContext* zpo = NoxGetContext(db);
  const std::uint16_t record = zpo ? NoxRowIDToRecord(db, rowID) : 0;
  std::uint16_t size = 0;
  if (record == 0 || zpo->zpoGetRecordSize(db->openDatabase, record, &size) != ZPO_ERR_NONE) return false;
  bytes_.resize(size);
  loaded_ = size == 0 || zpo->zpoReadRecord(db->openDatabase, record, bytes_.data(), 0, size) == ZPO_ERR_NONE;
  return loaded_;
}

void NoxRcdImage::GetFldValue(NOX_TBLDESC* table, int field, NOX_VALUE* value) {
  if (!loaded_) return GetRcdFldValue(db_, rowID_, table, field, value);
  if (!value) return;
  *value = NOX_VALUE{};
  if (!FieldOf(table, field)) return SetNull(value, 0);
  ReadFldOf(db_, StoredRecord(bytes_.data(), static_cast<std::uint16_t>(bytes_.size())), rowID_, table, field, value);
}

NoxDamageWatch::NoxDamageWatch() : outer_(damageMet) { damageMet = false; }

NoxDamageWatch::~NoxDamageWatch() { damageMet = damageMet || outer_; }

bool NoxDamageWatch::Met() const { return damageMet; }

NOX_ERR NoxDamageWatch::Fail(NOX_DB* db) {
  NoxSetError(db, "Palm Operation failure of [%s]!", CZpoContext::zpoGetErrorText(ZPO_ERR_FAILED));
  return NOX_ERR_STORAGE;
}

void GetRcdFldValueRecalc(NOX_DB* db, std::uint16_t rowID, NOX_TBLDESC* table, int field, NOX_VALUE* value) {
  ReadRcdFld(db, rowID, table, field, value, false);
}

void GetRcdFldValue(NOX_DB* db, std::uint16_t rowID, NOX_TBLDESC* table, int field, NOX_VALUE* value) {
  ReadRcdFld(db, rowID, table, field, value, true);
}

void GetRcdFldValues(NOX_DB* db, std::uint16_t rowID, NOX_TBLDESC* table, const std::uint16_t* fields,
                     NOX_VALUE* values, int count) {
  if (!fields || !values) return;
  for (int i = 0; i < count; ++i) values[i] = NOX_VALUE{};
  NoxRcdImage image;
  image.Load(db, rowID);
  for (int i = 0; i < count; ++i) image.GetFldValue(table, fields[i], &values[i]);
}

namespace {

// Writes into a record held queried and into the caller's copy of it, refusing any range beyond
// either.
class RecordWriter {
 public:
  RecordWriter(NOX_DB* db, std::uint16_t rowID, std::uint8_t* image, std::uint16_t imageSize)
      : db_(db), zpo_(NoxGetContext(db)), image_(image), imageSize_(imageSize) {
    record_ = zpo_ ? NoxRowIDToRecord(db, rowID) : 0;
    if (record_ == 0 || zpo_->zpoGetRecordSize(db->openDatabase, record_, &size_) != ZPO_ERR_NONE) size_ = 0;
  }

  NOX_ERR Write(std::uint32_t offset, const void* bytes, std::uint32_t length) {
    if (offset + length > size_ || offset + length > imageSize_) return Fail(NOX_ERR_STORAGE, ZPO_ERR_PARAM_RANGE);
    if (length == 0) return NOX_OK;
    const ZPO_ERR err = zpo_->zpoWriteQueried(db_->openDatabase, record_, bytes, static_cast<std::uint16_t>(offset),
                                              static_cast<std::uint16_t>(length));
    if (err != ZPO_ERR_NONE) return Fail(NOX_ERR_RECORD_ACCESS, err);
    std::memmove(image_ + offset, bytes, length);
    return NOX_OK;
  }

  const std::uint8_t* image() const { return image_; }
  std::uint16_t imageSize() const { return imageSize_; }

 private:
  NOX_ERR Fail(NOX_ERR code, ZPO_ERR err) {
    NoxSetError(db_, "Palm Operation failure of [%s]!", CZpoContext::zpoGetErrorText(err));
    return code;
  }

  NOX_DB* db_;
  CZpoContext* zpo_;
  std::uint8_t* image_;
  std::uint16_t imageSize_;
  std::uint16_t record_ = 0;
  std::uint16_t size_ = 0;
};

VarSlot SlotOf(const NOX_TBLDESC* table, const std::uint8_t* image, int field, bool handheld) {
  const std::uint8_t* p = image + 2 + table->fields[field].RecordOffset();
  return {nox::bytes::GetU16(p, handheld), nox::bytes::GetU16(p + 2, handheld)};
}

NOX_ERR WriteSlot(RecordWriter* out, const NOX_TBLDESC* table, int field, VarSlot slot, bool handheld) {
  std::uint8_t bytes[4];
  nox::bytes::PutU16(bytes, slot.length, handheld);
  nox::bytes::PutU16(bytes + 2, slot.offset, handheld);
  return out->Write(2u + table->fields[field].RecordOffset(), bytes, 4);
}

bool IsLiveVarchar(const NOX_TBLDESC* table, const std::uint8_t* image, int field) {
  return table->fields[field].Type() == NOX_VARCHAR && !IsFldNull(image + 2, static_cast<std::uint16_t>(field));
}

// Where a varchar text goes when it is placed anew: behind the texts of the earlier non-null
// varchar fields.
std::uint32_t NewTextOffset(const NOX_TBLDESC* table, const std::uint8_t* image, int field, bool handheld) {
  std::uint32_t offset = DataSizeOf(table);
  for (int i = 0; i < field; ++i) {
    if (IsLiveVarchar(table, image, i)) offset += NoxVarTextSize(SlotOf(table, image, i, handheld).length);
  }
  return offset;
}

// True when a live varchar's text, with its terminator, lies behind the fixed area and inside an
// image of `size` bytes: a slot naming bytes of the fixed area would have a write of the text
// overwrite other fields.
bool TextSlotFits(const NOX_TBLDESC* table, VarSlot slot, std::uint32_t size) {
  return slot.offset >= DataSizeOf(table) && 2u + slot.offset + slot.length + 1u <= size;
}

// True when the slot of every varchar field lies inside an image of `size` bytes.
bool VarSlotsFit(const NOX_TBLDESC* table, std::uint32_t size) {
  for (int i = 0; i < table->FieldCount(); ++i) {
    if (table->fields[i].Type() == NOX_VARCHAR && 2u + table->fields[i].RecordOffset() + 4u > size) return false;
  }
  return true;
}

NOX_ERR PutVarchar(NOX_DB* db, RecordWriter* out, const NOX_TBLDESC* table, int mode, int field, bool wasNull,
                   const NOX_VALUE& value) {
  if (!VarSlotsFit(table, out->imageSize())) return NOX_ERR_STORAGE;
  const bool handheld = Handheld(db);
  const std::uint8_t* image = out->image();
  const char* text = value.v.text ? value.v.text : "";
  const std::size_t length = strlen(text);
  if (length > 0xFFFF - 3) return NOX_ERR_TEXT_TOO_LONG;
  std::uint32_t offset = 0;
  std::int32_t growth = 0;
  if (mode == NOX_PUT_CHANGE && !wasNull) {
    const VarSlot old = SlotOf(table, image, field, handheld);
    if (!TextSlotFits(table, old, out->imageSize())) return NOX_ERR_STORAGE;
    offset = old.offset;
    growth = static_cast<std::int32_t>(NoxVarTextSize(length)) - static_cast<std::int32_t>(NoxVarTextSize(old.length));
  } else {
    offset = NewTextOffset(table, image, field, handheld);
    growth = mode == NOX_PUT_CHANGE ? static_cast<std::int32_t>(NoxVarTextSize(length)) : 0;
  }
  if (growth != 0) {
    // Later texts move away from the write in an order that never overwrites one not yet moved.
    const int count = table->FieldCount();
    for (int step = 0; step < count - field - 1; ++step) {
      const int i = growth < 0 ? field + 1 + step : count - 1 - step;
      if (!IsLiveVarchar(table, image, i)) continue;
      const VarSlot slot = SlotOf(table, image, i, handheld);
      const std::uint32_t from = 2u + slot.offset;
      if (!TextSlotFits(table, slot, out->imageSize())) return NOX_ERR_STORAGE;
      const std::vector<std::uint8_t> moved(image + from, image + from + slot.length + 1u);
      const std::int64_t to = static_cast<std::int64_t>(slot.offset) + growth;
      if (to < 0 || to > 0xFFFF) return NOX_ERR_STORAGE;
      if (const NOX_ERR err = out->Write(2u + static_cast<std::uint32_t>(to), moved.data(),
                                         static_cast<std::uint32_t>(moved.size()));
          err != NOX_OK) {
        return err;
      }
      if (const NOX_ERR err = WriteSlot(out, table, i, {slot.length, static_cast<std::uint16_t>(to)}, handheld);
          err != NOX_OK) {
        return err;
      }
    }
  }
  if (offset > 0xFFFF) return NOX_ERR_STORAGE;
  // The text, its terminator and the padding to an even size.
  std::vector<std::uint8_t> stored(NoxVarTextSize(length), 0);
  std::memcpy(stored.data(), text, length);
  if (const NOX_ERR err = out->Write(2u + offset, stored.data(), static_cast<std::uint32_t>(stored.size()));
      err != NOX_OK) {
    return err;
  }
  return WriteSlot(out, table, field, {static_cast<std::uint16_t>(length), static_cast<std::uint16_t>(offset)},
                   handheld);
}

}  // namespace

bool NoxVarTextsSound(NOX_DB* db, const NOX_TBLDESC* table, const std::uint8_t* image, std::uint32_t size) {
  if (!table->HasFieldArray() || 2u + NoxBitmapSize(table->FieldCount()) > size || 2u + DataSizeOf(table) > size ||
      !VarSlotsFit(table, 2u + DataSizeOf(table))) {
    return false;
  }
  const bool handheld = Handheld(db);
  for (int i = 0; i < table->FieldCount(); ++i) {
    if (!IsLiveVarchar(table, image, i)) continue;
    const VarSlot slot = SlotOf(table, image, i, handheld);
    if (!TextSlotFits(table, slot, size) || image[2u + slot.offset + slot.length] != 0) return false;
  }
  return true;
}

void NoxPackVarTexts(NOX_DB* db, const NOX_TBLDESC* table, std::vector<std::uint8_t>* image) {
  const bool handheld = Handheld(db);
  const std::vector<std::uint8_t>& from = *image;
  std::vector<std::uint8_t> packed(from.begin(), from.begin() + 2 + DataSizeOf(table));
  for (int i = 0; i < table->FieldCount(); ++i) {
    if (!IsLiveVarchar(table, from.data(), i)) continue;
    const VarSlot slot = SlotOf(table, from.data(), i, handheld);
    const auto offset = static_cast<std::uint16_t>(packed.size() - 2);
    const auto text = from.begin() + 2 + slot.offset;
    packed.insert(packed.end(), text, text + slot.length);
    packed.resize(packed.size() + NoxVarTextSize(slot.length) - slot.length, 0);
    std::uint8_t* p = packed.data() + 2 + table->fields[i].RecordOffset();
    nox::bytes::PutU16(p, slot.length, handheld);
    nox::bytes::PutU16(p + 2, offset, handheld);
  }
  *image = std::move(packed);
}

namespace {

NOX_ERR PutNullBit(RecordWriter* out, int field, bool null) {
  const std::uint32_t at = 2u + static_cast<std::uint32_t>(field) / 8;
  if (at >= out->imageSize()) return NOX_ERR_STORAGE;
  const std::uint8_t bit = static_cast<std::uint8_t>(1u << (field % 8));
  const std::uint8_t old = out->image()[at];
  const std::uint8_t now = null ? (old | bit) : (old & ~bit);
  return now == old ? NOX_OK : out->Write(at, &now, 1);
}

// A join's value goes to the field it shows, in the record its stored row id names.
NOX_ERR PutJoinThrough(NOX_DB* db, const NOX_FLDDESC& join, int mode, std::uint16_t targetRow,
                       NOX_VALUE* value) {
  JoinDepthGuard guard;
  JoinTarget target;
  if (targetRow == 0) return NOX_OK;
  if (guard.TooDeep() || !LoadJoinTarget(db, join, &target)) return NOX_ERR_NOT_FOUND;
  CZpoContext* zpo = NoxGetContext(db);
  const std::uint16_t record = NoxRowIDToRecord(db, targetRow);
  std::uint16_t size = 0;
  std::uint8_t* bytes = nullptr;
  const ZPO_ERR err = record ? zpo->zpoQueryRecord(db->openDatabase, record, &size, &bytes) : ZPO_ERR_NOT_FOUND;
  if (err != ZPO_ERR_NONE) {
    NoxSetError(db, "Palm Operation failure of [%s]!", CZpoContext::zpoGetErrorText(err));
    return NOX_ERR_RECORD_ACCESS;
  }
  // The write goes through a copy, so that a record image in storage is never its own source.
  std::vector<std::uint8_t> copy(bytes, bytes + size);
  const NOX_ERR result =
      PutRcdFldValue(db, targetRow, target.desc, mode, copy.data(), size, target.field, value);
  // The record reaches the file only when it is given back.
  const ZPO_ERR released = zpo->zpoReleaseRecord(db->openDatabase, record, true);
  if (result == NOX_OK && released != ZPO_ERR_NONE) {
    NoxSetError(db, "Palm Operation failure of [%s]!", CZpoContext::zpoGetErrorText(released));
    return NOX_ERR_RECORD_ACCESS;
  }
  return result;
}

}  // namespace

NOX_ERR PutRcdFldValue(NOX_DB* db, std::uint16_t rowID, NOX_TBLDESC* table, int mode, std::uint8_t* image,
                       std::uint16_t imageSize, int field, NOX_VALUE* value) {
  const NOX_FLDDESC* desc = FieldOf(table, field);
  if (!db || !desc || !image || !value) return NOX_ERR_PARAM;
  const NOX_TYPE type = desc->Type();
  RecordWriter out(db, rowID, image, imageSize);
  if (2u + NoxBitmapSize(table->FieldCount()) > imageSize) return NOX_ERR_STORAGE;
  if (value->isNull && type != NOX_JOIN) return PutNullBit(&out, field, true);
  const bool wasNull = IsFldNull(image + 2, static_cast<std::uint16_t>(field));
  if (const NOX_ERR err = PutNullBit(&out, field, false); err != NOX_OK) return err;

  const bool handheld = Handheld(db);
  const std::uint32_t at = 2u + desc->RecordOffset();
  const std::uint32_t width = NoxFieldWidth(*desc);
  if (type == NOX_VARCHAR) return PutVarchar(db, &out, table, mode, field, wasNull, *value);
  if (type == NOX_JOIN) {
    if (value->isNull) {
      std::uint8_t bytes[2];
      nox::bytes::PutU16(bytes, value->v.u16, handheld);
      return out.Write(at, bytes, 2);
    }
    if (at + 2 > imageSize) return NOX_ERR_STORAGE;
    return PutJoinThrough(db, *desc, mode, nox::bytes::GetU16(image + at, handheld), value);
  }
  if (IsTextField(type)) {
    const char* text = value->v.text ? value->v.text : "";
    const std::size_t length = strlen(text);
    if (length >= width) return NOX_ERR_TEXT_TOO_LONG;
    return out.Write(at, text, static_cast<std::uint32_t>(length + 1));
  }
  if (IsLargeField(type)) {
    std::uint8_t bytes[NOX_BLOBDESC::kSize] = {};
    if (value->v.data) std::memcpy(bytes, value->v.data, sizeof bytes);
    if (handheld) SwapBlobDesc(bytes);
    return out.Write(at, bytes, sizeof bytes);
  }
  std::uint8_t bytes[8] = {};
  if (width > sizeof bytes || !EncodeNumber(bytes, type, *value, handheld)) return NOX_ERR_TYPE;
  return out.Write(at, bytes, width);
}

void CopyValueToRcdBuf(std::uint8_t* image, std::uint16_t imageSize, std::uint16_t recordOffset,
                       const NOX_VALUE* value) {
  if (!image || !value) return;
  const std::uint32_t at = 2u + recordOffset;
  if (IsTextField(value->type)) {
    const char* text = value->v.text ? value->v.text : "";
    const std::size_t length = strlen(text) + 1;
    if (at + length <= imageSize) std::memcpy(image + at, text, length);
    return;
  }
  if (IsLargeField(value->type)) {
    if (value->v.data && at + NOX_BLOBDESC::kSize <= imageSize) std::memcpy(image + at, value->v.data, NOX_BLOBDESC::kSize);
    return;
  }
  const std::uint16_t width = NoxGetTypeWidth(value->type);
  std::uint8_t bytes[8] = {};
  if (width > 0 && width <= sizeof bytes && at + width <= imageSize && EncodeNumber(bytes, value->type, *value, false)) {
    std::memcpy(image + at, bytes, width);
  }
}

void CopyValueFromRcdBuf(const std::uint8_t* image, std::uint16_t imageSize, std::uint16_t recordOffset,
                         NOX_VALUE* value, std::uint16_t declaredLength) {
  if (!image || !value) return;
  const std::uint32_t at = 2u + recordOffset;
  const NOX_TYPE type = value->type;
  if (IsTextField(type) || type == NOX_VARCHAR) {
    value->v.data = nullptr;
    char* text = static_cast<char*>(AllocValueData(value, type, declaredLength + 1u, 0));
    if (!text) return;
    if (at < imageSize) std::memcpy(text, image + at, std::min<std::uint32_t>(declaredLength, imageSize - at));
    value->length = static_cast<std::uint16_t>(strnlen(text, declaredLength));
    return;
  }
  if (IsLargeField(type)) {
    value->v.data = nullptr;
    void* blob = AllocValueData(value, type, NOX_BLOBDESC::kSize, NOX_BLOBDESC::kSize);
    if (blob && at + NOX_BLOBDESC::kSize <= imageSize) std::memcpy(blob, image + at, NOX_BLOBDESC::kSize);
    return;
  }
  const std::uint16_t width = NoxGetTypeWidth(type);
  if (width > 0 && at + width <= imageSize && DecodeNumber(image + at, type, false, value)) value->length = width;
}

namespace {

bool IsIn(NOX_TYPE type, std::initializer_list<NOX_TYPE> set) {
  for (NOX_TYPE t : set) {
    if (t == type) return true;
  }
  return false;
}

// The 32-bit and 16-bit integer payload of a whole-number or real source, as the table says.
bool AsInteger(const NOX_VALUE& value, std::int64_t* number) {
  switch (value.type) {
    case NOX_INT16: *number = value.v.i16; return true;
    case NOX_UINT16: *number = value.v.u16; return true;
    case NOX_INT32: *number = value.v.i32; return true;
    case NOX_UINT32:
    case NOX_DATE:
    case NOX_TIME:
    case NOX_ICON: *number = value.v.u32; return true;
    case NOX_FLOAT: *number = TruncToInt64(value.v.f32); return true;
    case NOX_DOUBLE: *number = TruncToInt64(value.v.f64); return true;
    default: return false;
  }
}

}  // namespace

void ConvertValueType(NOX_VALUE* value, NOX_TYPE target) {
  if (!value || value->type == target) return;
  // Condition and calculate values carry their expression text: their payload is no number, and
  // no number may take their type.
  if (IsIn(value->type, {NOX_CONDITION, NOX_CALCULATE}) || IsIn(target, {NOX_CONDITION, NOX_CALCULATE})) return;
  const NOX_TYPE source = value->type;
  NOX_PAYLOAD out{};
  std::int64_t number = 0;
  double real = 0;
  switch (target) {
    case NOX_INT16:
    case NOX_UINT16:
    case NOX_BOOLEAN:
      if (!IsIn(source, {NOX_INT32, NOX_UINT32, NOX_DATE, NOX_TIME, NOX_ICON, NOX_FLOAT, NOX_DOUBLE})) return;
      AsInteger(*value, &number);
      out.u16 = static_cast<std::uint16_t>(number);
      break;
    case NOX_INT32:
    case NOX_UINT32:
    case NOX_ICON:
      if (!IsIn(source, {NOX_INT16, NOX_UINT16, NOX_FLOAT, NOX_DOUBLE})) return;
      AsInteger(*value, &number);
      out.u32 = static_cast<std::uint32_t>(number);
      break;
    case NOX_CURRENCY:
      if (!IsIn(source, {NOX_INT16, NOX_INT32, NOX_UINT16, NOX_UINT32, NOX_FLOAT, NOX_DOUBLE})) return;
      AsInteger(*value, &number);
      out.currency = number;
      break;
    case NOX_FLOAT:
    case NOX_DOUBLE:
      if (source == NOX_BOOLEAN) {
        real = value->v.u16;
      } else if (IsIn(source, {NOX_DATE, NOX_TIME, NOX_ICON})) {
        real = value->v.u32;
      } else if (!AsReal(*value, &real) || source == target) {
        return;
      }
      if (target == NOX_FLOAT) {
        out.f32 = static_cast<float>(real);
      } else {
        out.f64 = real;
      }
      break;
    case NOX_DATETIME:
      if (source == NOX_TIME) {
        out.dt.time = value->v.u32;
      } else if (IsIn(source, {NOX_INT16, NOX_UINT16, NOX_INT32, NOX_UINT32, NOX_DATE})) {
        AsInteger(*value, &number);
        out.dt.date = static_cast<std::uint32_t>(number);
      } else {
        return;
      }
      break;
    case NOX_DATE:
    case NOX_TIME:
      if (source == NOX_DATETIME) {
        out.u32 = target == NOX_DATE ? value->v.dt.date : value->v.dt.time;
      } else if (IsIn(source, {NOX_INT16, NOX_UINT16, NOX_INT32, NOX_UINT32, NOX_FLOAT, NOX_DOUBLE})) {
        AsInteger(*value, &number);
        out.u32 = static_cast<std::uint32_t>(number);
      } else {
        return;
      }
      break;
    default:
      return;
  }
  value->v = out;
  value->type = target;
}

void ConvertFldValues(const NOX_TBLDESC* table, NOX_FLDVALUE* list, int count) {
  if (!table || !list) return;
  for (int i = 0; i < count; ++i) {
    const NOX_FLDDESC* field = FieldOf(table, list[i].FldOrder);
    if (field) ConvertValueType(&list[i].value, field->Type());
  }
}

#include "engine/NoxCursor.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "engine/NoxRecord.h"
#include "engine/NoxSelect.h"
#include "engine/NoxStatements.h"
#include "engine/NoxTableLists.h"
#include "engine/storage/ZpoContext.h"

namespace {

bool Missing(const NOX_RESULTSET* resultSet) { return !resultSet || !resultSet->db; }

bool IsLargeType(NOX_TYPE type) { return type == NOX_IMAGE || type == NOX_BLOB; }
bool IsTextValueType(NOX_TYPE type) { return type == NOX_CHAR || type == NOX_VARCHAR || type == NOX_LIST; }

std::uint16_t CurrentRowID(const NOX_RESULTSET* resultSet) {
  return resultSet->cursor < resultSet->records.size() ? resultSet->records[resultSet->cursor].rowID : 0;
}

void DropBuffers(NOX_RESULTSET* resultSet) {
  resultSet->text.clear();
  resultSet->bufferLoaded = 0;
  resultSet->recordBuffer.clear();
}

// Field `fldOrder` of the current record into `value`, and its descriptor's type into
// *fieldType (0 when the field is not there). A text decoded from the record copy points into the
// copy (*borrowed set: valid until the cursor moves, never freed); anything else is the caller's
// to free.
NOX_ERR PeekValue(NOX_RESULTSET* resultSet, std::uint16_t fldOrder, NOX_VALUE* value, bool* borrowed,
                  NOX_TYPE* fieldType) {
  *borrowed = false;
  *fieldType = 0;
  if (Missing(resultSet) || !value) return NOX_ERR_PARAM;
  NOX_DB* db = resultSet->db;
  if (resultSet->cursor >= resultSet->records.size()) {
    *value = NOX_VALUE{};
    NoxSetError(db, "Function:NoxGetValue,No record in this Result Set!");
    return NOX_ERR_PARAM;
  }
  NOX_TBLDESC* desc = resultSet->desc.get();
  if (!desc || fldOrder >= desc->FieldCount() || fldOrder >= desc->fields.size()) {
    *value = NOX_VALUE{};
    NoxSetError(db, "FldOrder is too large and out of range!");
    return NOX_ERR_FIELD_ORDER;
  }
  const NOX_TYPE type = desc->fields[fldOrder].Type();
  *fieldType = type;
  // Joins are followed in their target table. Large-value descriptors are read from the record as
  // it is now: a blob written since the record was copied has a new descriptor, and one decoded
  // from an old copy would lead a later write astray. Both read through the storage layer, where
  // only a watch sees damage; a field of the record copy says itself whether its bytes were whole.
  if (resultSet->bufferLoaded && type != NOX_JOIN && !IsLargeType(type)) {
    if (DecodeRcdFld(db, resultSet->recordBuffer.data(), static_cast<std::uint16_t>(resultSet->recordBuffer.size()),
                     fldOrder, value, desc)) {
      *borrowed = !value->isNull && IsTextValueType(value->type) && value->v.text;
      return NOX_OK;
    }
  } else {
    *value = NOX_VALUE{};
    const NoxDamageWatch damage;
    GetRcdFldValueRecalc(db, CurrentRowID(resultSet), desc, fldOrder, value);
    if (!damage.Met()) return NOX_OK;
    NoxFreeValueText(value);
  }
  // The null read in place of the damaged bytes is not the field's value.
  *value = NOX_VALUE{};
  return NoxDamageWatch::Fail(db);
}

// A field of the current record as a getter looks at it, freed (unless borrowed from the record
// copy) when the getter is done with it.
class PeekedValue {
 public:
  PeekedValue() = default;
  PeekedValue(const PeekedValue&) = delete;
  PeekedValue& operator=(const PeekedValue&) = delete;
  ~PeekedValue() {
    if (!borrowed_ && ValueTypeHoldsPointer(value.type)) NoxFreeValueText(&value);
  }
  NOX_ERR Read(NOX_RESULTSET* resultSet, std::uint16_t fldOrder) {
    return PeekValue(resultSet, fldOrder, &value, &borrowed_, &fieldType_);
  }
  // The field's type as its descriptor gives it, not the value's: a null decoded from the record
  // copy carries no type.
  NOX_TYPE FieldType() const { return fieldType_; }
  NOX_VALUE value{};

 private:
  bool borrowed_ = false;
  NOX_TYPE fieldType_ = 0;
};

// Reals cut toward zero; beyond the 64-bit range the nearest limit, NaN 0.
std::int64_t TruncReal(double x) {
  if (std::isnan(x)) return 0;
  if (x >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
  if (x <= -9.2e18) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(x);
}
std::int32_t ToLong(std::int64_t n) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(n, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}
// A negative number is answered as the unsigned reading of its 32-bit form.
std::uint32_t ToULong(std::int64_t n) {
  if (n < 0) return static_cast<std::uint32_t>(ToLong(n));
  return static_cast<std::uint32_t>(std::min<std::int64_t>(n, std::numeric_limits<std::uint32_t>::max()));
}

// The conversions every typed getter shares: 0 or 3430, out set for a convertible type.
enum class Target { kLong, kULong, kDouble };

NOX_ERR ConvertForGetter(NOX_TYPE fieldType, const NOX_VALUE& v, Target target, std::int64_t* whole, double* real) {
  const bool toDouble = target == Target::kDouble;
  switch (fieldType) {
    case NOX_INT16:
      *whole = v.v.i16;
      break;
    case NOX_UINT16:
    case NOX_BOOLEAN:
    case NOX_CONDITION:
      *whole = v.v.u16;
      break;
    case NOX_INT32:
      *whole = target == Target::kULong ? static_cast<std::int64_t>(static_cast<std::uint32_t>(v.v.i32)) : v.v.i32;
      break;
    case NOX_DATE:
    case NOX_TIME:
      if (toDouble) return NOX_ERR_TYPE;
      [[fallthrough]];
    case NOX_UINT32:
    case NOX_ICON:
      *whole = target == Target::kLong ? static_cast<std::int32_t>(v.v.u32) : static_cast<std::int64_t>(v.v.u32);
      break;
    case NOX_CURRENCY:
      if (toDouble) {
        *real = static_cast<double>(v.v.currency) / 10000.0;
        return NOX_OK;
      }
      *whole = v.v.currency / 10000;
      break;
    case NOX_FLOAT:
    case NOX_CALCULATE:
      if (toDouble) {
        *real = v.v.f32;
        return NOX_OK;
      }
      *whole = TruncReal(v.v.f32);
      break;
    case NOX_DOUBLE:
      if (toDouble) {
        *real = v.v.f64;
        return NOX_OK;
      }
      *whole = TruncReal(v.v.f64);
      break;
    default:
      return NOX_ERR_TYPE;
  }
  *real = static_cast<double>(*whole);
  return NOX_OK;
}

// Reads the field and converts it; a null answers 0 with out 0.
NOX_ERR GetConverted(NOX_RESULTSET* resultSet, std::uint16_t fldOrder, Target target, std::int64_t* whole,
                     double* real) {
  *whole = 0;
  *real = 0.0;
  PeekedValue read;
  if (const NOX_ERR err = read.Read(resultSet, fldOrder); err != NOX_OK) return err;
  if (read.value.isNull) return NOX_OK;
  const NOX_ERR err = ConvertForGetter(read.FieldType(), read.value, target, whole, real);
  if (err != NOX_OK) *whole = 0, *real = 0.0;
  return err;
}

// The whole-number getters: the converted value brought into the target's range.
template <typename T>
NOX_ERR GetWhole(NOX_RESULTSET* resultSet, std::uint16_t fldOrder, Target target, T (*fit)(std::int64_t), T* out) {
  if (!out) return NOX_ERR_PARAM;
  std::int64_t whole = 0;
  double real = 0.0;
  const NOX_ERR err = GetConverted(resultSet, fldOrder, target, &whole, &real);
  *out = fit(whole);
  return err;
}

std::string Padded(std::uint32_t number, int width) {
  char out[32];
  IntToPaddedStr(out, static_cast<std::int32_t>(number), width);
  return out;
}

// The getter's text of a value into `out`, whose room is reused from one field to the next.
void DisplayText(NOX_TYPE fieldType, const NOX_VALUE& v, std::string* out) {
  char text[NOX_NUMBER_TEXT_SIZE + NOX_DATETIME_TEXT_SIZE] = {};
  if (fieldType == NOX_BOOLEAN) {
    out->assign(!v.isNull && v.v.u16 != 0 ? "True" : "False");
    return;
  }
  if (v.isNull) {
    out->assign("NULL");
    return;
  }
  switch (fieldType) {
    case NOX_INT16: std::snprintf(text, sizeof text, "%d", v.v.i16); break;
    case NOX_UINT16:
    case NOX_CONDITION: std::snprintf(text, sizeof text, "%u", v.v.u16); break;
    case NOX_INT32: std::snprintf(text, sizeof text, "%" PRId32, v.v.i32); break;
    case NOX_UINT32:
    case NOX_ICON: std::snprintf(text, sizeof text, "%" PRIu32, v.v.u32); break;
    case NOX_CURRENCY: CurrencyToStr(text, v.v.currency); break;
    case NOX_FLOAT:
    case NOX_CALCULATE: NoxDoubleToStr(text, v.v.f32, 4); break;
    case NOX_DOUBLE: NoxDoubleToStr(text, v.v.f64, 6); break;
    case NOX_DATETIME: FormatDateTime(text, v.v.dt.date, v.v.dt.time); break;
    case NOX_DATE:
      *out = Padded(v.v.u32 / 10000, 4) + Padded(v.v.u32 / 100 % 100, 2) + Padded(v.v.u32 % 100, 2);
      return;
    case NOX_TIME:
      *out = Padded(v.v.u32 / 10000, 2) + Padded(v.v.u32 / 100 % 100, 2) + Padded(v.v.u32 % 100, 2);
      return;
    case NOX_CHAR:
    case NOX_VARCHAR:
    case NOX_LIST:
      if (v.v.text) {
        out->assign(v.v.text, v.length);
      } else {
        out->clear();
      }
      return;
    default: break;
  }
  out->assign(text);
}

// Moves to `position` (already within -1 .. count), reading the record when the place changed.
void Land(NOX_RESULTSET* resultSet, int position) {
  const auto target = static_cast<std::uint16_t>(std::max(position, 0));
  const bool moved = target != resultSet->cursor;
  resultSet->cursor = target;
  if (!resultSet->records.empty() && moved) FetchCurrRcd(resultSet);
}

NOX_ERR PastTheEnd(NOX_RESULTSET* resultSet) {
  NoxSetError(resultSet->db, "Function:NoxMoveCursor,Cursor Already moved to the last record!");
  Land(resultSet, static_cast<int>(resultSet->records.size()) - 1);
  return NOX_ERR_CURSOR_END;
}

using DescPtr = std::unique_ptr<NOX_TBLDESC>;

// The table's descriptor as it is now (the result set's copy may be older than the last change).
NOX_ERR LoadCurrentDesc(const NOX_RESULTSET* resultSet, DescPtr* desc) {
  if (!resultSet->desc) return NOX_ERR_PARAM;
  const std::string name(resultSet->desc->Name());
  NOX_TBLDESC* loaded = nullptr;
  const NOX_ERR err = NoxLoadTableDesc(resultSet->db, name.c_str(), &loaded);
  desc->reset(loaded);
  return err;
}

}  // namespace

const NOX_TBLDESC* NoxGetResultDesc(const NOX_RESULTSET* resultSet) {
  return resultSet ? resultSet->desc.get() : nullptr;
}

NOX_ERR NoxGetRcdCount(const NOX_RESULTSET* resultSet, std::uint16_t* count) {
  if (Missing(resultSet) || !count) return NOX_ERR_PARAM;
  *count = resultSet->RecordCount();
  return NOX_OK;
}

NOX_ERR NoxGetCursorPos(const NOX_RESULTSET* resultSet, std::uint16_t* position) {
  if (Missing(resultSet) || !position) return NOX_ERR_PARAM;
  *position = resultSet->cursor;
  return NOX_OK;
}

NOX_ERR NoxGetCurrRcdIndex(const NOX_RESULTSET* resultSet, std::uint16_t* rowID) {
  if (Missing(resultSet) || !rowID) return NOX_ERR_PARAM;
  *rowID = CurrentRowID(resultSet);
  return NOX_OK;
}

NOX_ERR NoxGetCurrRcdSize(NOX_RESULTSET* resultSet, std::uint16_t* size) {
  if (Missing(resultSet) || !size) return NOX_ERR_PARAM;
  *size = 0;
  NOX_DB* db = resultSet->db;
  CZpoContext* zpo = NoxGetContext(db);
  const std::uint16_t record = NoxRowIDToRecord(db, CurrentRowID(resultSet));
  if (!zpo || record == 0 || zpo->zpoGetRecordSize(db->openDatabase, record, size) != ZPO_ERR_NONE) {
    *size = 0;
    NoxSetError(db, "Function:NoxGetCurrRcdSize,Record Error On the Palm Device!");
    return NOX_ERR_RECORD_ACCESS;
  }
  return NOX_OK;
}

NOX_ERR NoxGetValue(NOX_RESULTSET* resultSet, std::uint16_t fldOrder, NOX_VALUE* value) {
  bool borrowed = false;
  NOX_TYPE fieldType = 0;
  if (const NOX_ERR err = PeekValue(resultSet, fldOrder, value, &borrowed, &fieldType); err != NOX_OK || !borrowed) {
    return err;
  }
  // The decoded text points into the record copy, which the next move drops.
  const NOX_VALUE decoded = *value;
  *value = NOX_VALUE{};
  if (!NoxSetValueText(value, decoded.type, decoded.v.text, decoded.length)) return NOX_ERR_NO_MEMORY;
  return NOX_OK;
}

NOX_ERR NoxGetLongValue(NOX_RESULTSET* resultSet, std::uint16_t fldOrder, std::int32_t* out) {
  return GetWhole(resultSet, fldOrder, Target::kLong, ToLong, out);
}

NOX_ERR NoxGetULongValue(NOX_RESULTSET* resultSet, std::uint16_t fldOrder, std::uint32_t* out) {
  return GetWhole(resultSet, fldOrder, Target::kULong, ToULong, out);
}

NOX_ERR NoxGetDoubleValue(NOX_RESULTSET* resultSet, std::uint16_t fldOrder, double* out) {
  if (!out) return NOX_ERR_PARAM;
  *out = 0.0;
  std::int64_t whole = 0;
  return GetConverted(resultSet, fldOrder, Target::kDouble, &whole, out);
}

NOX_ERR NoxGetCurrencyValue(NOX_RESULTSET* resultSet, std::uint16_t fldOrder, std::int64_t* out) {
  if (!out) return NOX_ERR_PARAM;
  *out = 0;
  PeekedValue read;
  if (const NOX_ERR err = read.Read(resultSet, fldOrder); err != NOX_OK) return err;
  if (read.value.isNull) return NOX_OK;
  if (read.FieldType() != NOX_CURRENCY) return NOX_ERR_TYPE;
  *out = read.value.v.currency;
  return NOX_OK;
}

const char* NoxGetValueText(NOX_RESULTSET* resultSet, std::uint16_t fldOrder) {
  PeekedValue read;
  if (read.Read(resultSet, fldOrder) != NOX_OK) return nullptr;
  DisplayText(read.FieldType(), read.value, &resultSet->text);
  return resultSet->text.c_str();
}

NOX_ERR NoxMoveCursor(NOX_RESULTSET* resultSet, std::int16_t offset) {
  if (Missing(resultSet)) return NOX_ERR_PARAM;
  resultSet->text.clear();
  // Counted in full int width: a long move forward from a late record must not wrap round to a
  // negative place.
  const int position = resultSet->cursor + offset;
  if (position >= static_cast<int>(resultSet->records.size())) return PastTheEnd(resultSet);
  if (position < 0) {
    NoxSetError(resultSet->db, "Function:NoxMoveCursor,Cursor Already moved to the first record!");
    Land(resultSet, 0);
    return NOX_ERR_CURSOR_END;
  }
  Land(resultSet, position);
  return NOX_OK;
}

NOX_ERR NoxMoveCursorTo(NOX_RESULTSET* resultSet, std::int16_t position) {
  if (Missing(resultSet)) return NOX_ERR_PARAM;
  resultSet->text.clear();
  const int count = static_cast<int>(resultSet->records.size());
  const int target = position < 0 ? count - 1 : position;
  if (target < 0 || target >= count) return PastTheEnd(resultSet);
  Land(resultSet, target);
  return NOX_OK;
}

NOX_ERR NoxCursorGetPositionOfTable(NOX_RESULTSET* resultSet, std::int16_t* position) {
  if (Missing(resultSet) || !position) return NOX_ERR_PARAM;
  *position = 1;
  const std::uint16_t rowID = CurrentRowID(resultSet);
  if (rowID == 0) return NOX_ERR_RECORD_ACCESS;
  DescPtr desc;
  std::vector<NOX_RCDENTRY> list;
  if (LoadCurrentDesc(resultSet, &desc) != NOX_OK ||
      (desc->IndexRowID() != 0 &&
       NoxReadRcdEntries(resultSet->db, desc->IndexRowID(), desc->RecordCount(), &list) != ZPO_ERR_NONE)) {
    NoxSetError(resultSet->db, "Function:NoxCursorGetPositionOfTable,Open Record Error On the Palm Device!");
    return NOX_ERR_RECORD_ACCESS;
  }
  const auto found = std::find_if(list.begin(), list.end(), [&](const NOX_RCDENTRY& e) { return e.rowID == rowID; });
  if (found == list.end()) return NOX_ERR_NOT_FOUND;
  *position = static_cast<std::int16_t>(found - list.begin());
  return NOX_OK;
}

static NOX_ERR NoxDeleteCurrRecordInStatement(NOX_RESULTSET* resultSet) {
  if (Missing(resultSet)) return NOX_ERR_PARAM;
  if (resultSet->records.empty()) return NOX_ERR_NOT_FOUND;
  DropBuffers(resultSet);
  const std::uint16_t cursor = std::min<std::uint16_t>(resultSet->cursor, resultSet->RecordCount() - 1);
  const std::uint16_t rowID = resultSet->records[cursor].rowID;
  resultSet->records.erase(resultSet->records.begin() + cursor);
  if (resultSet->records.empty()) resultSet->records.shrink_to_fit();
  resultSet->cursor = cursor > 0 ? cursor - 1 : 0;

  DescPtr desc;
  NOX_ERR err = LoadCurrentDesc(resultSet, &desc);
  if (err == NOX_OK) {
    // Nothing of the table changes when the row is no longer listed: 1110.
    err = NoxRemoveTableRows(resultSet->db, desc.get(), {rowID},
                             "Function:NoxDeleteCurrRecord,Open Record Error On the Palm Device!", nullptr);
    resultSet->desc = std::move(desc);
  }
  FetchCurrRcd(resultSet);
  return err;
}

NOX_ERR NoxDeleteCurrRecord(NOX_RESULTSET* resultSet) {
  NOX_DB* db = resultSet ? resultSet->db : nullptr;
  return NoxStatement(db, [&] { return NoxDeleteCurrRecordInStatement(resultSet); });
}

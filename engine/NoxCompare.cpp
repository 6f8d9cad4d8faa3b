/*
 * Orders two typed values, decides whether two values are stored alike, and reduces a value to
 * true or false. The ordering settles nulls first, then booleans through the truth test, then
 * reals and currencies as doubles; what is left goes to a helper picked by the first value's type.
 * The sameness test takes its own path: it converts a copy of the second value to the first one's
 * type and compares the stored form, falling back to the ordering where that gives no common type.
 * No state is kept between calls.
 */
#include "engine/NoxCompare.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/NoxRecord.h"

namespace {

// A missing pointer counts as a null value, so code past this test may dereference.
bool IsNull(const NOX_VALUE* value) { return value == nullptr || value->isNull == 1; }

int FromSign(int sign) { return sign > 0 ? NOX_CMP_GREATER : (sign < 0 ? NOX_CMP_LESS : NOX_CMP_EQUAL); }

template <typename T>
int CompareOrdered(T a, T b) {
  return a > b ? NOX_CMP_GREATER : (a < b ? NOX_CMP_LESS : NOX_CMP_EQUAL);
}

// A value with a text that reads as null: the partner of a null value counts equal to it.
bool IsNullSpelling(const NOX_VALUE& value) { return IsTextType(value.type) && IsNullText(value.v.text); }

// False for texts, datetimes and the other types not listed, which leaves the pair without an
// order.
bool ReadAsDouble(const NOX_VALUE& value, double* out) {
  switch (value.type) {
    case NOX_INT16: *out = value.v.i16; return true;
    case NOX_UINT16: *out = value.v.u16; return true;
    case NOX_INT32: *out = value.v.i32; return true;
    case NOX_UINT32:
    case NOX_DATE:
    case NOX_TIME: *out = value.v.u32; return true;
    // Currency is held in ten-thousandths: 12500 reads as 1.25.
    case NOX_CURRENCY: *out = static_cast<double>(value.v.currency) / 10000.0; return true;
    case NOX_FLOAT: *out = value.v.f32; return true;
    case NOX_DOUBLE: *out = value.v.f64; return true;
    default: return false;
  }
}

// The date (wantDate) or time half of a datetime, date or time value: a date value has only a
// date and a time value only a time. False for other pairings.
bool ReadHalf(const NOX_VALUE& value, bool wantDate, std::uint32_t* out) {
  if (value.type == NOX_DATETIME) {
    *out = wantDate ? value.v.dt.date : value.v.dt.time;
    return true;
  }
  if (value.type == (wantDate ? NOX_DATE : NOX_TIME)) {
    *out = value.v.u32;
    return true;
  }
  return false;
}

// A date or time value (its own half) against a datetime, the same kind, or a 32-bit integer.
int CompareDatePart(const NOX_VALUE& first, const NOX_VALUE& second) {
  const bool isDate = first.type == NOX_DATE;
  const std::uint32_t mine = first.v.u32;
  std::uint32_t other = 0;
  switch (second.type) {
    // Widened with its sign and then compared unsigned: -1 becomes 4294967295, so a date such as
    // 20240105 sorts below it.
    case NOX_INT16: other = static_cast<std::uint32_t>(static_cast<std::int32_t>(second.v.i16)); break;
    case NOX_UINT16: other = second.v.u16; break;
    case NOX_INT32:
    case NOX_UINT32: other = second.v.u32; break;
    default:
      if (!ReadHalf(second, isDate, &other)) return NOX_CMP_NONE;
  }
  return CompareOrdered(mine, other);
}

int CompareDateTimeValue(const NOX_VALUE& first, const NOX_VALUE& second) {
  if (second.type == NOX_DATETIME) {
    return FromSign(CompareDateTime(first.v.dt.date, first.v.dt.time, second.v.dt.date, second.v.dt.time));
  }
  // Only the matching half counts: a datetime on 20240105 equals the date 20240105 whatever its
  // time.
  if (second.type == NOX_DATE) return CompareOrdered(first.v.dt.date, second.v.u32);
  if (second.type == NOX_TIME) return CompareOrdered(first.v.dt.time, second.v.u32);
  return NOX_CMP_NONE;
}

int CompareText(const NOX_VALUE& first, const NOX_VALUE& second) {
  if (!IsTextType(second.type)) return NOX_CMP_NONE;
  // strcmp orders by unsigned bytes, and a prefix sorts before the longer text.
  return FromSign(std::strcmp(first.v.text ? first.v.text : "", second.v.text ? second.v.text : ""));
}

// A number of up to 32 bits as its bare pattern; isSigned tells how to read it, so 0xFFFFFFFF is
// -1 or 4294967295.
struct Number32 {
  std::uint32_t bits = 0;
  bool isSigned = true;
};

// The first value's integer types; on the second side dates and times also count, as signed.
Number32 ReadNumber32(const NOX_VALUE& value, bool secondSide) {
  switch (value.type) {
    case NOX_INT16: return {static_cast<std::uint32_t>(static_cast<std::int32_t>(value.v.i16)), true};
    case NOX_UINT16: return {value.v.u16, false};
    case NOX_INT32: return {value.v.u32, true};
    case NOX_UINT32: return {value.v.u32, false};
    case NOX_DATE:
    case NOX_TIME:
      if (secondSide) return {value.v.u32, true};
      return {};
    default: return {};
  }
}

int CompareNumber32(const NOX_VALUE& first, const NOX_VALUE& second) {
  const Number32 a = ReadNumber32(first, false);
  const Number32 b = ReadNumber32(second, true);
  const auto sa = static_cast<std::int32_t>(a.bits);
  const auto sb = static_cast<std::int32_t>(b.bits);
  // Mixed signs need the two tests below before the patterns are compared: int16 -1 against uint32
  // 5 would otherwise read as 4294967295 and come out greater. Once negatives are gone, pattern
  // and value agree.
  if (a.isSigned && b.isSigned) return CompareOrdered(sa, sb);
  if (a.isSigned && sa < 0) return NOX_CMP_LESS;      // a negative signed number is below
  if (b.isSigned && sb < 0) return NOX_CMP_GREATER;   // any unsigned one
  return CompareOrdered(a.bits, b.bits);
}

bool IsRealOrCurrency(NOX_TYPE type) { return type == NOX_FLOAT || type == NOX_DOUBLE || type == NOX_CURRENCY; }

}  // namespace

bool IsTextType(NOX_TYPE type) { return type == NOX_CHAR || type == NOX_VARCHAR || type == NOX_LIST; }

// Neither pointer may be null. The walk stops at the first difference, so it does not run past the
// end of the shorter text.
bool TextEqualsNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    if (NoxCharToUpper(*a) != NoxCharToUpper(*b)) return false;
    if (*a == '\0') return true;
  }
}

bool IsNullText(const char* text) { return text == nullptr || text[0] == '\0' || TextEqualsNoCase(text, "null"); }

int NoxCompareValue(const NOX_VALUE* first, const NOX_VALUE* second) {
  const bool firstNull = IsNull(first);
  const bool secondNull = IsNull(second);
  if (firstNull && secondNull) return NOX_CMP_EQUAL;
  // A null sorts below everything except a text that reads as null. Equality therefore does not
  // carry over: a null equals both "" and "null", yet those two texts compared with each other
  // differ.
  if (firstNull) return IsNullSpelling(*second) ? NOX_CMP_EQUAL : NOX_CMP_LESS;
  if (secondNull) return IsNullSpelling(*first) ? NOX_CMP_EQUAL : NOX_CMP_GREATER;

  const NOX_VALUE& a = *first;
  const NOX_VALUE& b = *second;
  // Both sides shrink to 0 or 1, so a true boolean equals an int32 5.
  if (a.type == NOX_BOOLEAN || b.type == NOX_BOOLEAN) return CompareOrdered(IsValueTrue(first), IsValueTrue(second));

  // Tested for either side before the switch, so that int32 3 against double 2.5 keeps the
  // fraction.
  if (IsRealOrCurrency(a.type) || IsRealOrCurrency(b.type)) {
    double x = 0.0;
    double y = 0.0;
    if (!ReadAsDouble(a, &x) || !ReadAsDouble(b, &y)) return NOX_CMP_NONE;
    return FromSign(CompareDouble(x, y));
  }

  // Swapping the arguments need not reverse the answer: date 20240105 against int32 -1 is less
  // (unsigned), and -1 against that date is less too (signed).
  switch (a.type) {
    case NOX_DATETIME: return CompareDateTimeValue(a, b);
    case NOX_DATE:
    case NOX_TIME: return CompareDatePart(a, b);
    case NOX_CHAR:
    case NOX_LIST:
    case NOX_VARCHAR: return CompareText(a, b);
    default: return CompareNumber32(a, b);
  }
}

bool NoxSameStoredValue(const NOX_VALUE* stored, const NOX_VALUE* other) {
  const bool storedNull = IsNull(stored);
  // Stricter than the ordering: a null matches only another null, not an empty text.
  if (storedNull || IsNull(other)) return storedNull == IsNull(other);
  const NOX_VALUE& a = *stored;
  if (IsTextType(a.type)) {
    return IsTextType(other->type) && std::strcmp(a.v.text ? a.v.text : "", other->v.text ? other->v.text : "") == 0;
  }
  NOX_VALUE b = *other;  // a view: the conversion touches numbers only
  ConvertValueType(&b, a.type);
  // A pair the conversion table does not join (a date for an int32 field) keeps the order's answer.
  if (b.type != a.type) return NoxCompareValue(stored, other) == NOX_CMP_EQUAL;
  switch (a.type) {
    case NOX_INT16:
    case NOX_UINT16:
    case NOX_BOOLEAN: return a.v.u16 == b.v.u16;
    case NOX_INT32:
    case NOX_UINT32:
    case NOX_DATE:
    case NOX_TIME:
    case NOX_ICON: return a.v.u32 == b.v.u32;
    case NOX_CURRENCY: return a.v.currency == b.v.currency;
    // Bits rather than ==, so 0.0 and -0.0 count as different and a NaN matches its own pattern.
    case NOX_FLOAT: return std::bit_cast<std::uint32_t>(a.v.f32) == std::bit_cast<std::uint32_t>(b.v.f32);
    case NOX_DOUBLE: return std::bit_cast<std::uint64_t>(a.v.f64) == std::bit_cast<std::uint64_t>(b.v.f64);
    case NOX_DATETIME: return a.v.dt.date == b.v.dt.date && a.v.dt.time == b.v.dt.time;
    default: return NoxCompareValue(stored, other) == NOX_CMP_EQUAL;
  }
}

int IsValueTrue(const NOX_VALUE* value) {
  if (IsNull(value)) return 0;
  const NOX_VALUE& v = *value;
  switch (v.type) {
    case NOX_BOOLEAN:
    case NOX_INT16:
    case NOX_UINT16: return v.v.u16 != 0;
    case NOX_INT32:
    case NOX_UINT32:
    case NOX_DATE:
    case NOX_TIME: return v.v.u32 != 0;
    case NOX_CURRENCY:
    // Currency is tested through the datetime's two halves, which relies on both sharing the same
    // storage; either half being nonzero makes it true.
    case NOX_DATETIME: return v.v.dt.date != 0 || v.v.dt.time != 0;
    // Magnitudes under 1e-7 count as zero: 0.00000005 is false, -0.5 true. A NaN fails the
    // comparison and is false.
    case NOX_FLOAT: return std::fabs(static_cast<double>(v.v.f32)) >= 1e-7;
    case NOX_DOUBLE: return std::fabs(v.v.f64) >= 1e-7;
    case NOX_CHAR:
    case NOX_LIST: return !IsNullText(v.v.text);
    // Length alone decides here, so a varchar "null" of length 4 is true while the same text in a
    // char is false.
    case NOX_VARCHAR:
    case NOX_IMAGE:
    case NOX_BLOB: return v.length != 0;
    default: return 0;
  }
}

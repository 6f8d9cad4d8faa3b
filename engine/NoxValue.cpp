/*
 * Builds, frees, type-checks, parses and compares the typed values of the engine. A literal enters
 * through ParseValueText, which trims it, settles NULL and then hands it by field type to the
 * number, text or expression reader; ParseStoredValueText adds a range check for values that are
 * to be written. Text payloads get their buffer from AllocValueData and lose it in
 * NoxFreeValueText, so a value's type has to be right whenever either runs, because the type alone
 * tells whether the payload is a pointer.
 */
#include "engine/NoxValue.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "engine/Nox.h"

void NoxFreeValueText(NOX_VALUE* value) {
  // A number shares its bytes with the pointer, so the type check keeps a number from being freed
  // as an address. Clearing the pointer afterwards makes a second call harmless; the type and the
  // NULL flag stay as they were.
  if (!value || !ValueTypeHoldsPointer(value->type)) return;
  std::free(value->v.data);
  value->v.data = nullptr;
  value->length = 0;
}

void* AllocValueData(NOX_VALUE* value, NOX_TYPE type, std::size_t bytes, std::uint16_t length) {
  NoxFreeValueText(value);
  *value = NOX_VALUE{};
  // At least one byte is requested, so a null result means lack of memory and not a size of 0. The
  // value is already reset here and stays cleared on failure.
  void* data = std::calloc(bytes ? bytes : 1, 1);
  if (!data) return nullptr;
  value->type = type;
  value->length = length;
  value->v.data = data;
  return data;
}

bool NoxSetValueText(NOX_VALUE* value, NOX_TYPE type, const char* text, std::size_t length) {
  // The extra byte comes zeroed and is the terminator. The old buffer is freed before the copy, so
  // text must not point into the value's own text.
  char* copy = static_cast<char*>(
      AllocValueData(value, type, length + 1, static_cast<std::uint16_t>(length)));
  if (!copy) return false;
  std::memcpy(copy, text, length);
  return true;
}

NOX_FLDVALUE* AllocFldValues(std::size_t count) {
  // A null answer for a count of 0 is not a lack of memory; callers have to tell the two apart by
  // the count.
  if (count == 0) return nullptr;
  return static_cast<NOX_FLDVALUE*>(std::calloc(count, sizeof(NOX_FLDVALUE)));
}

NOX_ERR NoxFreeFldValues(NOX_FLDVALUE* list, std::size_t count) {
  if (!list) return NOX_OK;
  // Elements not yet filled have type 0 from the zeroed allocation and are skipped, so a partly
  // filled list can be freed with its full count.
  for (std::size_t i = 0; i < count; ++i) NoxFreeValueText(&list[i].value);
  std::free(list);
  return NOX_OK;
}

namespace {

bool IsOneOf(NOX_TYPE type, std::initializer_list<NOX_TYPE> set) {
  for (NOX_TYPE t : set) {
    if (t == type) return true;
  }
  return false;
}

}  // namespace

NOX_ERR CheckTypeAssignable(NOX_TYPE fieldType, NOX_TYPE valueType) {
  const std::initializer_list<NOX_TYPE> kCurrencyPeers = {
      NOX_INT16, NOX_UINT16, NOX_INT32, NOX_UINT32, NOX_CURRENCY, NOX_FLOAT, NOX_DOUBLE};
  const std::initializer_list<NOX_TYPE> kWholeNumbers = {
      NOX_INT16, NOX_UINT16, NOX_INT32, NOX_UINT32, NOX_DATE, NOX_TIME, NOX_BOOLEAN, NOX_ICON};
  bool ok = false;
  // Currency is settled first and in both directions: a currency field takes a double and a double
  // field takes currency, though a double field refuses an int32. The type 0 of a literal NULL is
  // in no list and answers NOX_ERR_TYPE.
  if (fieldType == NOX_CURRENCY) {
    ok = IsOneOf(valueType, kCurrencyPeers);
  } else if (valueType == NOX_CURRENCY) {
    ok = IsOneOf(fieldType, kCurrencyPeers);
  } else {
    switch (fieldType) {
      case NOX_INT16:
      case NOX_UINT16:
      case NOX_INT32:
      case NOX_UINT32:
      case NOX_BOOLEAN:
      case NOX_ICON:
        // A single date or time is one 32-bit number and is accepted here; a date-time is a pair
        // and is not.
        ok = IsOneOf(valueType, kWholeNumbers);
        break;
      case NOX_FLOAT:
      case NOX_DOUBLE:
        ok = IsOneOf(valueType, {NOX_FLOAT, NOX_DOUBLE});
        break;
      case NOX_DATETIME:
        ok = IsOneOf(valueType, {NOX_DATETIME, NOX_DATE, NOX_TIME});
        break;
      case NOX_DATE:
        ok = IsOneOf(valueType, {NOX_INT16, NOX_UINT16, NOX_INT32, NOX_UINT32, NOX_DATETIME,
                                 NOX_DATE, NOX_BOOLEAN, NOX_ICON});
        break;
      case NOX_TIME:
        ok = IsOneOf(valueType, {NOX_INT16, NOX_UINT16, NOX_INT32, NOX_UINT32, NOX_DATETIME,
                                 NOX_TIME, NOX_BOOLEAN, NOX_ICON});
        break;
      case NOX_CHAR:
      case NOX_VARCHAR:
      case NOX_LIST:
        ok = IsOneOf(valueType, {NOX_CHAR, NOX_VARCHAR, NOX_LIST});
        break;
      case NOX_IMAGE:
      case NOX_BLOB:
        ok = IsOneOf(valueType, {NOX_IMAGE, NOX_BLOB});
        break;
      default:
        break;
    }
  }
  return ok ? NOX_OK : NOX_ERR_TYPE;
}

namespace {

const char kValueDescriberError[] = "Unrecognized Value Describer [%s]!";

// A literal that begins with a quote must end with one; answers false (message written) when it
// does not, else strips the pair.
bool StripLiteralQuotes(NOX_DB* db, char* text) {
  const std::size_t len = std::strlen(text);
  if (text[0] != '\'') return true;
  // The length test catches a lone quote, which would otherwise count as both the opening and the
  // closing one.
  if (len < 2 || text[len - 1] != '\'') {
    NoxSetError(db, "Unrecognized Value Describer [%s]: word ''' mismatch!", text);
    return false;
  }
  std::memmove(text, text + 1, len - 2);
  text[len - 2] = '\0';
  return true;
}

// Removes every backslash and keeps the character after it as it is.
void DropEscapes(char* text) {
  char* out = text;
  for (const char* p = text; *p; ++p) {
    if (*p == '\\') {
      ++p;
      if (!*p) break;
    }
    *out++ = *p;
  }
  *out = '\0';
}

bool EqualsNoCase(const char* text, const char* upperWord) {
  std::size_t i = 0;
  for (; text[i] && upperWord[i]; ++i) {
    if (NoxCharToUpper(text[i]) != upperWord[i]) return false;
  }
  // The loop stops at the end of the shorter text, so equality needs both to end here: NULLS
  // against NULL compares S with the terminator and fails.
  return text[i] == upperWord[i];
}

// Reads a date or a time: an integer, else the matching half of a DT literal.
bool ReadDateOrTimeHalf(const char* text, bool wantDate, std::uint32_t* out) {
  bool error = false;
  // For a date field both 20240131 and DT(20240131,93000) give 20240131; for a time field the
  // second gives 93000.
  const std::int32_t n = NoxStrToInt32(text, &error);
  if (!error) {
    *out = static_cast<std::uint32_t>(n);
    return true;
  }
  std::uint32_t date = 0, time = 0;
  error = false;
  ParseDTLiteral(text, &error, &date, &time);
  if (error) return false;
  *out = wantDate ? date : time;
  return true;
}

NOX_ERR ParseTextLiteral(NOX_DB* db, NOX_VALUE* value, char* text, NOX_TYPE type) {
  if (!StripLiteralQuotes(db, text)) return NOX_ERR_EMPTY_LITERAL;
  // Escapes go only after the outer quotes: 'it\'s' first becomes it\'s and then it's.
  DropEscapes(text);
  const std::size_t len = std::strlen(text);
  // An empty literal '' becomes a NULL that keeps its type, unlike the word NULL, whose type stays
  // 0.
  if (len == 0) {
    value->type = type;
    value->isNull = 1;
    return NOX_OK;
  }
  return NoxSetValueText(value, type, text, len) ? NOX_OK : NOX_ERR_NO_MEMORY;
}

NOX_ERR ParseExpressionLiteral(NOX_DB* db, NOX_VALUE* value, char* text, NOX_TYPE type) {
  if (text[0] == '\'') {
    if (!StripLiteralQuotes(db, text)) return NOX_ERR_EMPTY_LITERAL;
    // The caller trimmed outside the quotes only, so blanks inside them are removed here before
    // the test for an empty expression. Backslashes are kept, unlike in ParseTextLiteral.
    TrimSpaces(text);
    if (text[0] == '\0') {
      NoxSetError(db, "Condition/Calculate Field Cannot be an Empty String!");
      return NOX_ERR_EMPTY_LITERAL;
    }
  }
  return NoxSetValueText(value, type, text, std::strlen(text)) ? NOX_OK : NOX_ERR_NO_MEMORY;
}

// The numeric, boolean and date-time literals; false when the text does not read as the type.
bool ParseNumberLiteral(NOX_VALUE* value, const char* text, NOX_TYPE type) {
  bool error = false;
  value->type = type;
  switch (type) {
    case NOX_INT16:
    case NOX_UINT16:
      value->v.u16 = static_cast<std::uint16_t>(NoxStrToInt32(text, &error));
      return !error;
    case NOX_INT32: {
      const std::int32_t n = NoxStrToInt32(text, &error);
      if (error) return false;
      // For 3000000000 the reader answers -1294967296; without a leading minus in the text that
      // means an overflow into the sign bit, so the text is read again as unsigned. The test of
      // the first character relies on the text being trimmed.
      if (n < 0 && text[0] != '-') {
        // Past the signed range: the number is kept as an unsigned one.
        value->type = NOX_UINT32;
        value->v.u32 = StrToUInt32(text, &error);
      } else {
        value->v.i32 = n;
      }
      return !error;
    }
    case NOX_UINT32:
    case NOX_ICON:
      value->v.u32 = StrToUInt32(text, &error);
      return !error;
    case NOX_CURRENCY:
      value->v.currency = StrToCurrency(text, &error);
      return !error;
    case NOX_FLOAT:
    case NOX_DOUBLE:
      // Both real types are parsed as a double, so the value's type can differ from the field's.
      value->type = NOX_DOUBLE;
      value->v.f64 = NoxStrToDouble(text, &error);
      return !error;
    case NOX_DATE:
    case NOX_TIME:
      return ReadDateOrTimeHalf(text, type == NOX_DATE, &value->v.u32);
    case NOX_DATETIME:
      ParseDTLiteral(text, &error, &value->v.dt.date, &value->v.dt.time);
      return !error;
    case NOX_BOOLEAN:
      // FALSE needs no assignment, since the caller cleared the payload.
      if (EqualsNoCase(text, "TRUE")) {
        value->v.u16 = 1;
      } else if (!EqualsNoCase(text, "FALSE")) {
        value->v.u16 = static_cast<std::uint16_t>(NoxStrToInt32(text, &error));
      }
      return !error;
    default:
      return false;
  }
}

}  // namespace

NOX_ERR ParseValueText(NOX_DB* db, NOX_VALUE* value, char* text, NOX_TYPE fieldType) {
  // The reset below overwrites the value without freeing it, so a text it still owns must be
  // released before the call.
  if (!db || !value || !text) return NOX_ERR_PARAM;
  TrimSpaces(text);
  *value = NOX_VALUE{};
  if (text[0] == '\0') {
    NoxSetError(db, "Cannot Create the field value by Empty String!");
    return NOX_ERR_EMPTY_LITERAL;
  }
  // Tested before the field type, so NULL works for each type. With quotes, 'NULL' does not match
  // and is read as ordinary text.
  if (EqualsNoCase(text, "NULL")) {
    value->isNull = 1;
    return NOX_OK;
  }
  NOX_ERR result = NOX_OK;
  switch (fieldType) {
    case NOX_INT16:
    case NOX_UINT16:
    case NOX_INT32:
    case NOX_UINT32:
    case NOX_ICON:
    case NOX_CURRENCY:
    case NOX_FLOAT:
    case NOX_DOUBLE:
    case NOX_DATE:
    case NOX_TIME:
    case NOX_DATETIME:
    case NOX_BOOLEAN:
      if (!ParseNumberLiteral(value, text, fieldType)) {
        if (fieldType == NOX_BOOLEAN) {
          NoxSetError(db, "Cannot Convert [%s] to BOOLEAN TYPE !", text);
        } else {
          NoxSetError(db, kValueDescriberError, text);
        }
        result = NOX_ERR_LITERAL;
      }
      break;
    case NOX_CONDITION:
    case NOX_CALCULATE:
      result = ParseExpressionLiteral(db, value, text, fieldType);
      break;
    case NOX_CHAR:
    case NOX_VARCHAR:
    case NOX_LIST:
      result = ParseTextLiteral(db, value, text, fieldType);
      break;
    case NOX_JOIN:
      // A join literal is stored as char, a type that NoxFreeValueText recognises as owning its
      // buffer.
      result = ParseTextLiteral(db, value, text, NOX_CHAR);
      break;
    default:
      NoxSetError(db, "Unrecognized Type Describer [%d]!", fieldType);
      result = NOX_ERR_LITERAL;
      break;
  }
  // The number reader sets the type before it knows whether the text is readable, so a failed
  // value has to be reset.
  if (result != NOX_OK) {
    NoxFreeValueText(value);
    *value = NOX_VALUE{};
  }
  return result;
}

namespace {

// True when a parsed value holds what a field of fieldType can store as it is.
bool FitsField(const NOX_VALUE& value, NOX_TYPE fieldType) {
  if (value.isNull) return true;
  switch (fieldType) {
    case NOX_INT32:
      // The literal reader makes a number past the signed range an unsigned value.
      return value.type != NOX_UINT32 || value.v.u32 <= 0x7FFFFFFFu;
    case NOX_DATE: return IsCalendarDate(value.v.u32);
    case NOX_TIME: return IsClockTime(value.v.u32);
    case NOX_DATETIME: return IsCalendarDate(value.v.dt.date) && IsClockTime(value.v.dt.time);
    default: return true;
  }
}

}  // namespace

NOX_ERR ParseStoredValueText(NOX_DB* db, NOX_VALUE* value, char* text, NOX_TYPE fieldType) {
  if (const NOX_ERR err = ParseValueText(db, value, text, fieldType); err != NOX_OK) return err;
  // Parsing alone accepts 20230229; it is refused here because 2023 is no leap year.
  if (FitsField(*value, fieldType)) return NOX_OK;
  NoxSetError(db, "Value [%s] is out of the range of its field!", text);
  NoxFreeValueText(value);
  *value = NOX_VALUE{};
  return NOX_ERR_LITERAL;
}

int CompareDouble(double a, double b) {
  if (a > 0 && b < 0) return 1;
  if (a < 0 && b > 0) return -1;
  int sign = 1;
  // Negative pairs are compared by magnitude with the answer reversed: -5 and -3 become 5 and 3,
  // and the positive difference answers -1.
  if (a < 0) {
    a = -a;
    b = -b;
    sign = -1;
  }
  // Without this line two zeros would answer -1, because the quotient test below skips a zero a.
  if (std::fabs(a) < 1e-300 && std::fabs(b) < 1e-300) return 0;
  // 1000.00001 and 1000 differ by about 1e-8 of a and count as equal. A pair such as 5 and 2000000
  // falls through to the exact comparison.
  const bool relative = a < 1 || (a > 1e6 && b > 1e6) || (a > 1 && a < 1e6 && b < 1e6);
  if (relative) {
    // A zero a makes the quotient infinite: never equal.
    const double diff = a - b;
    if (a != 0 && std::fabs(diff) / a < 1e-7) return 0;
    return diff > 0 ? sign : -sign;
  }
  if (a == b) return 0;
  return a > b ? sign : -sign;
}

int CompareDateTime(std::uint32_t dateA, std::uint32_t timeA, std::uint32_t dateB,
                    std::uint32_t timeB) {
  // The time decides only when the dates are equal or one is 0: date 0 with time 80000 against
  // 20240131 with 93000 answers -1.
  if (dateA != 0 && dateB != 0 && dateA != dateB) return dateA > dateB ? 1 : -1;
  if (timeA != 0 && timeB != 0 && timeA != timeB) return timeA > timeB ? 1 : -1;
  return 0;
}

// Typed values, field types and the text, number and date-time routines the whole engine shares.
//
// Ownership: a NOX_VALUE of a pointer-carrying type (char, varchar, list, condition, calculate,
// image, blob) owns the buffer its payload points to whenever it was made by NoxSetValueText,
// AllocValueData or ParseValueText; release it with NoxFreeValueText, and a field-value list with
// NoxFreeFldValues - never free a payload by hand. Values that point into a record image in
// memory own nothing and must be neither freed nor given a new text. The functions below that
// free take an initialised value (zeroed, or holding what they allocated).
// Failures: ParseValueText answers a NOX_ERR and writes its message into the handle's error
// text; the number and date-time readers report only through their error flag; the routines that
// fill a caller's buffer take its capacity and refuse, never write past it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/NoxTypes.h"

struct NOX_DB;

// The 8 payload bytes of a typed value. Integers, dates and times sit in the first bytes (a date
// or a time value alone is u32; a date-time value is the pair dt); the bytes beyond the value are
// zero.
union NOX_PAYLOAD {
  // First, so that a value-initialised payload ({}) is zero in all eight bytes whatever the
  // compiler: some zero only the first member, and a fresh value's pointer would be garbage.
  std::uint8_t bytes[8];
  std::int16_t i16;
  std::uint16_t u16;
  std::int32_t i32;
  std::uint32_t u32;
  std::int64_t currency;  // units of 1/10000
  float f32;
  double f64;
  struct {
    std::uint32_t date;  // yyyymmdd
    std::uint32_t time;  // hhmmss
  } dt;
  char* text;  // char, varchar, list; the expression of condition and calculate
  void* data;  // the 212-byte descriptor of an image or blob value
};

// A typed value. In memory only: stored value blocks are encoded field by field elsewhere.
struct NOX_VALUE {
  NOX_TYPE type;         // 0 for the untyped NULL of the literal NULL
  std::uint16_t isNull;  // non-zero: NULL, the payload means nothing
  std::uint16_t length;  // characters of a text payload without its terminator
  NOX_PAYLOAD v;
};

// One element of a field-value list: the field's 0-based position in its table and its value.
struct NOX_FLDVALUE {
  std::uint16_t FldOrder;
  NOX_VALUE value;
};

// --- Typed values -------------------------------------------------------------------------------

// True for the types whose payload is a pointer (70, 80, 100, 110, 130, 140, 150).
inline bool ValueTypeHoldsPointer(NOX_TYPE type) {
  switch (type) {
    case NOX_CHAR:
    case NOX_VARCHAR:
    case NOX_LIST:
    case NOX_CONDITION:
    case NOX_CALCULATE:
    case NOX_IMAGE:
    case NOX_BLOB:
      return true;
    default:
      return false;
  }
}

// Gives the value the type, the length and an owned, zero-terminated copy of length characters
// of text (which need not be terminated). Frees any text the value held. False when no memory is
// left; the value is then cleared.
bool NoxSetValueText(NOX_VALUE* value, NOX_TYPE type, const char* text, std::size_t length);

// Gives the value the type, the length word and an owned, zeroed buffer of `bytes` bytes
// (fixed-length char buffers, large-value descriptors). Frees any text the value held. Null when
// no memory is left; the value is then cleared.
void* AllocValueData(NOX_VALUE* value, NOX_TYPE type, std::size_t bytes, std::uint16_t length);

// Frees the buffer a pointer-carrying value owns and clears the pointer and the length; leaves
// other values alone. Accepts null.
void NoxFreeValueText(NOX_VALUE* value);

// A zeroed field-value list of `count` elements for NoxFreeFldValues to free; null when no
// memory is left or count is 0.
NOX_FLDVALUE* AllocFldValues(std::size_t count);

// Frees the texts of the list's values and the list itself. Accepts null and a count of 0.
NOX_ERR NoxFreeFldValues(NOX_FLDVALUE* list, std::size_t count);

// 0 when a value of valueType may be stored in a field of fieldType, else NOX_ERR_TYPE.
[[nodiscard]] NOX_ERR CheckTypeAssignable(NOX_TYPE fieldType, NOX_TYPE valueType);

// Turns one literal of the SQL text into a typed value for a field of fieldType. The text is
// trimmed and may be changed in place. The value is cleared first and left cleared on failure
// (it owns no text then). Errors: NOX_ERR_PARAM without a handle (no message), NOX_ERR_EMPTY_LITERAL
// and NOX_ERR_LITERAL with their messages in db's error text.
[[nodiscard]] NOX_ERR ParseValueText(NOX_DB* db, NOX_VALUE* value, char* text, NOX_TYPE fieldType);
// ParseValueText of a literal that is to be stored in a field of fieldType (a value of an insert or
// an update, a default value): beyond it, NOX_ERR_LITERAL with its message for a value the field
// cannot hold as given, which a comparison in a where clause may still use: a number past the
// int32 range for an int32 field, a date that is no day of the calendar, a time that is no time of
// day (0 stands for "not given" in either). 16-bit fields keep the low 16 bits of their number.
[[nodiscard]] NOX_ERR ParseStoredValueText(NOX_DB* db, NOX_VALUE* value, char* text, NOX_TYPE fieldType);

// --- Text routines (zero-terminated single-byte text) ---------------------------------------

// Removes leading and trailing blanks, tabs, carriage returns and line feeds in place.
void TrimSpaces(char* text);

// Copy `in` to `out` (which may be `in`; it must hold strlen(in) + 1 bytes), changing the case of
// a to z / A to Z only. Answer the length.
int NoxStrToUpper(char* out, const char* in);
inline char NoxCharToUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
int StrToLower(char* out, const char* in);

// Trims the text; when it begins with "(" closed by its last character, removes the pair and
// answers 1, else 0. Parentheses inside single quotes do not count.
int StripOuterParens(char* text);
// Applies StripOuterParens until it answers 0; answers the number of pairs removed.
int StripParens(char* text);

// Reads a name after blanks and tabs: "[" up to "]" (the content is the name), or a run of
// letters, digits, "." and "_" (ReadIdentifierEx also "-"). Answers the name's length and sets
// *consumed to the characters from the start of the text to just after the name. A "[" without
// "]", no name, or a name that does not fit nameCapacity (with its terminator) answers 0 with
// consumed 0 and an empty name. `name` holds nameCapacity bytes.
int ReadIdentifier(const char* text, char* name, std::size_t nameCapacity, int* consumed);
int ReadIdentifierEx(const char* text, char* name, std::size_t nameCapacity, int* consumed);

// Turns every single quote into backslash + quote in place. False, with the text unchanged, when
// it holds more than 20 quotes or the escaped text and terminator need more than capacity bytes.
bool EscapeQuotes(char* text, std::size_t capacity);
// Turns every backslash + quote back into a quote, in place.
void UnescapeQuotes(char* text);
// Turns every quote into backslash + quote and every backslash into two, in place. False, with
// the text unchanged, when the escaped text and terminator need more than capacity bytes.
bool NoxEscapeSqlText(char* text, std::size_t capacity);

// --- Numbers --------------------------------------------------------------------------------

// Number texts: commas are ignored; texts over 63 characters (without commas) are refused.
// NoxStrToInt32 answers a positive number from 2147483648 to 4294967295 with its 32 bits (negative),
// which ParseValueText turns into an unsigned value; beyond that, and past -2147483648, the flag
// is set. Failure sets *error (when given) and answers 0.
std::int32_t NoxStrToInt32(const char* text, bool* error);
std::uint32_t StrToUInt32(const char* text, bool* error);
// Failure: *error set and -1.0.
double NoxStrToDouble(const char* text, bool* error);
// NoxStrToDouble x 10000 truncated toward zero; a number outside the 64-bit range sets the flag.
std::int64_t StrToCurrency(const char* text, bool* error);

// Buffer size that NoxDoubleToStr and CurrencyToStr never exceed.
inline constexpr std::size_t NOX_NUMBER_TEXT_SIZE = 64;

// Decimal text with exactly `decimals` decimals (0 to 18). The last decimal is rounded up only
// when the remainder is more than half of it; with no decimals a half rounds up. `out` holds
// NOX_NUMBER_TEXT_SIZE bytes.
void NoxDoubleToStr(char* out, double x, int decimals);
// NoxDoubleToStr of currency / 10000 with 4 decimals.
void CurrencyToStr(char* out, std::int64_t currency);
// Decimal text, "-" before a negative number, digits zero-padded to at least width. `out` holds
// width + 12 bytes.
void IntToPaddedStr(char* out, std::int32_t number, int width);

// --- Dates and times ------------------------------------------------------------------------

// Buffer size FormatDateTime never exceeds.
inline constexpr std::size_t NOX_DATETIME_TEXT_SIZE = 32;

// "yyyy-mm-dd hh:mm:ss" of a date (yyyymmdd) and a time (hhmmss). `out` holds
// NOX_DATETIME_TEXT_SIZE bytes.
void FormatDateTime(char* out, std::uint32_t date, std::uint32_t time);
// Reads the form FormatDateTime writes; parts not present are 0.
void ParseDateTime(const char* text, std::uint32_t* date, std::uint32_t* time);
// Reads DT(date,time). No "(" or no "," after it, a text that does not begin with dt, or one
// of 3 characters or fewer sets *error (when given).
void ParseDTLiteral(const char* text, bool* error, std::uint32_t* date, std::uint32_t* time);

// The 32-bit change stamp of a date (yyyymmdd) and a time (hhmmss):
// ((year - 2002) * 400 + month * 32 + day) * 100000 + hour * 3600 + minute * 60 + second,
// in unsigned 32-bit arithmetic that wraps.
std::uint32_t DateTimeToStamp(std::uint32_t date, std::uint32_t time);

// True for 0 (not given) and for a day of the calendar written yyyymmdd, years 1 to 9999.
bool IsCalendarDate(std::uint32_t date);
// True for a time of day written hhmmss (0 is midnight, or not given).
bool IsClockTime(std::uint32_t time);

// The current local date (yyyymmdd) and time (hhmmss).
void GetNowDateTime(std::uint32_t* date, std::uint32_t* time);

// --- Comparisons ----------------------------------------------------------------------------

// 1, -1 or 0; equal within a relative tolerance of 1e-7 where both numbers lie in one range.
int CompareDouble(double a, double b);
// 1, -1 or 0; a date (a time) of 0 is not given and takes no part in the comparison.
int CompareDateTime(std::uint32_t dateA, std::uint32_t timeA, std::uint32_t dateB,
                    std::uint32_t timeB);

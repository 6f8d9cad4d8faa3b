/*
 * Keeps a fixed-size table of named functions and computes the results of the built-in ones.
 * InitFunctionTable creates the table and fills it through RegisterFunction; a name is then turned
 * into an id by FindFunctionID, and the id leads to the body, parameter count or stored name.
 * Bodies share one signature, so a caller can run whatever GetFunctionBody returns. They read what
 * they need from the arguments before overwriting the result, so the result may be the same object
 * as an argument. The date bodies turn yyyymmdd numbers into running day counts, calculate on
 * those and convert back.
 */
#include "engine/sql/NoxFunctions.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

#include "engine/NoxCompare.h"
#include "engine/sql/NoxArith.h"

namespace {

bool IsDateType(NOX_TYPE type) { return type == NOX_DATE || type == NOX_DATETIME; }

// The slot of a function id, or null for an id outside 1 to 32 or a free slot.
const NOX_FUNCENTRY* UsedSlot(const NOX_FUNCENTRY* table, std::uint16_t id) {
  // Id 0 has to be refused before the lookup, because ids start at 1 and table[id - 1] would point
  // in front of the table.
  if (table == nullptr || id == 0 || id > NOX_FUNCTION_SLOTS) return nullptr;
  const NOX_FUNCENTRY* slot = &table[id - 1];
  return slot->id == 0 ? nullptr : slot;
}

double NumberOrZero(const NOX_VALUE& value) {
  // x keeps this 0 when the value is no number, so the answer of ReadNumberAsDouble can be ignored
  // here; NoxFuncPow needs that answer and calls the reader directly.
  double x = 0.0;
  ReadNumberAsDouble(value, &x);
  return x;
}

NOX_ERR SetDouble(NOX_VALUE* result, double x) {
  *result = NOX_VALUE{};
  result->type = NOX_DOUBLE;
  result->v.f64 = x;
  return NOX_OK;
}

NOX_ERR OneRealArgument(const NOX_VALUE* arg, NOX_VALUE* result, double (*function)(double)) {
  if (arg == nullptr || result == nullptr) return NOX_ERR_PARAM;
  // The argument is read before SetDouble clears the result. A square root of a negative number
  // gives NaN and still answers NOX_OK.
  return SetDouble(result, function(NumberOrZero(*arg)));
}

// The argument copied whole, its text (which the result then shares) changed in place.
NOX_ERR ConvertTextCase(const NOX_VALUE* arg, NOX_VALUE* result, int (*convert)(char*, const char*)) {
  if (arg == nullptr || result == nullptr) return NOX_ERR_PARAM;
  *result = *arg;
  // Source and destination are the same buffer, so a converter passed in here must be able to work
  // in place.
  if (IsTextType(arg->type) && arg->v.text != nullptr) convert(arg->v.text, arg->v.text);
  return NOX_OK;
}

// --- Calendar ------------------------------------------------------------------------------
// Dates become day numbers and back, so month lengths and leap years come from one place. The
// digits of a yyyymmdd number that name no real day roll over (month 13 is January of the next
// year, 31 February is early March).

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

std::int64_t DayNumber(std::uint32_t yyyymmdd) {
  std::int64_t year = yyyymmdd / 10000;
  const std::int64_t month0 = (yyyymmdd / 100) % 100 - 1;
  const std::int64_t day = yyyymmdd % 100;
  // Flooring also carries month 00 correctly: 20240015 has month0 -1, which gives year 2023 and
  // month 12.
  year += FloorDiv(month0, 12);
  const std::int64_t month = month0 - FloorDiv(month0, 12) * 12 + 1;
  // Days since 1 March of year 0, counted in 400-year eras of 146097 days.
  const std::int64_t y = month <= 2 ? year - 1 : year;
  const std::int64_t era = FloorDiv(y, 400);
  const std::int64_t yearOfEra = y - era * 400;
  // Starting the year in March puts the leap day last, so the lengths of the months before a given
  // month follow one formula: March 0, April 31, May 61, and February 337. For 20240229 the
  // March-based year is 2023 and the result is 739250; 20240301 gives 739251.
  const std::int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra + (day - 1);
}

std::uint32_t DateOfDayNumber(std::int64_t days) {
  const std::int64_t era = FloorDiv(days, 146097);
  const std::int64_t dayOfEra = days - era * 146097;
  // Takes out the leap days so that dividing by 365 lands on the right year. Day 8765 of an era
  // gives (8765 - 6) / 365 = 23 and day 8766 gives 24. The last term keeps day 146096, the end of
  // the era, in year 399 instead of 400.
  const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // Inverts the month formula of DayNumber. Day of year 365 gives mp 11 and day 365 - 337 + 1 =
  // 29, which is 29 February; January and February then belong to the next calendar year.
  const std::int64_t mp = (5 * dayOfYear + 2) / 153;
  const std::int64_t day = dayOfYear - (153 * mp + 2) / 5 + 1;
  const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  // A year before 0 has no yyyymmdd form; its number wraps like every 32-bit date result.
  return static_cast<std::uint32_t>(year * 10000 + month * 100 + day);
}

// Does not check the type, so callers must have passed the value through IsDateType first.
std::uint32_t DateHalf(const NOX_VALUE& value) { return value.type == NOX_DATETIME ? value.v.dt.date : value.v.u32; }

NOX_ERR MoveDate(const NOX_VALUE* date, const NOX_VALUE* days, NOX_VALUE* result, int direction) {
  if (date == nullptr || days == nullptr || result == nullptr || !IsDateType(date->type)) return NOX_ERR_PARAM;
  // Held in 64 bits, so that multiplying the smallest int32 by -1 cannot overflow.
  const std::int64_t n = TruncToInt32(NumberOrZero(*days));
  const std::uint32_t moved = DateOfDayNumber(DayNumber(DateHalf(*date)) + direction * n);
  const NOX_VALUE source = *date;  // the result may be the argument itself
  *result = NOX_VALUE{};
  result->type = source.type;
  // Written through dt.date for a plain date too, while DateHalf reads that one through u32; this
  // relies on both members sharing the same storage.
  result->v.dt.date = moved;
  if (source.type == NOX_DATETIME) result->v.dt.time = source.v.dt.time;
  return NOX_OK;
}

}  // namespace

NOX_ERR InitFunctionTable(NOX_FUNCENTRY** table) {
  if (table == nullptr) return NOX_ERR_PARAM;
  // Makes a second call harmless: functions registered since the first one stay, and the table is
  // not leaked.
  if (*table != nullptr) return NOX_OK;
  *table = new (std::nothrow) NOX_FUNCENTRY[NOX_FUNCTION_SLOTS]();
  NOX_FUNCENTRY* t = *table;
  // Without memory the environment simply has no functions: lookups find none, and
  // RegisterFunction answers NOX_ERR_NO_FUNCTION_TABLE.
  if (t == nullptr) return NOX_OK;
  // A fresh table gives them the ids 1 to 12 in this order (NOX_FUNC_ABS ... NOX_FUNC_DATESPAN).
  static const struct {
    const char* name;
    NOX_FUNCBODY body;
    std::uint16_t params;
  } kBuiltins[] = {
      {"abs", NoxFuncAbs, 1},       {"sin", NoxFuncSin, 1},         {"cos", NoxFuncCos, 1},
      {"pow", NoxFuncPow, 2},       {"sqrt", NoxFuncSqrt, 1},       {"len", NoxFuncLen, 1},
      {"lcase", NoxFuncLCase, 1},   {"ucase", NoxFuncUCase, 1},     {"now", NoxFuncNow, 0},
      {"dateadd", NoxFuncDateAdd, 2}, {"datesub", NoxFuncDateSub, 2}, {"datespan", NoxFuncDateSpan, 2},
  };
  // Ids come from the slot order, so a new entry belongs at the end of kBuiltins and of the enum;
  // one put in the middle would shift the later ids.
  for (const auto& f : kBuiltins) RegisterFunction(t, f.name, f.body, f.params);
  return NOX_OK;
}

NOX_ERR RegisterFunction(NOX_FUNCENTRY* table, const char* name, NOX_FUNCBODY body, std::uint16_t paramCount) {
  if (table == nullptr) return NOX_ERR_NO_FUNCTION_TABLE;
  if (name == nullptr || std::strlen(name) >= NOX_FUNCTION_NAME_SIZE) return NOX_ERR_PARAM;
  NOX_FUNCENTRY* freeSlot = nullptr;
  // The scan goes on after a free slot is found, because the same name may sit in a later slot. A
  // duplicate is therefore reported even when the table is full.
  for (std::uint16_t i = 0; i < NOX_FUNCTION_SLOTS; ++i) {
    NOX_FUNCENTRY& slot = table[i];
    if (slot.id == 0) {
      if (freeSlot == nullptr) freeSlot = &slot;
    } else if (TextEqualsNoCase(slot.name, name)) {
      return NOX_ERR_FUNCTION_EXISTS;
    }
  }
  if (freeSlot == nullptr) return NOX_ERR_FUNCTION_TABLE_FULL;
  // The pointer difference is the slot index, so the third slot gets id 3. A nonzero id is also
  // what marks the slot as used.
  freeSlot->id = static_cast<std::uint16_t>(freeSlot - table + 1);
  freeSlot->paramCount = paramCount;
  std::memcpy(freeSlot->name, name, std::strlen(name) + 1);
  freeSlot->body = body;
  return NOX_OK;
}

NOX_FUNCBODY GetFunctionBody(const NOX_FUNCENTRY* table, std::uint16_t id) {
  const NOX_FUNCENTRY* slot = UsedSlot(table, id);
  return slot ? slot->body : nullptr;
}

// Callers have to test for two failures: 0 for an unknown name and NOX_FUNCTION_NONE for a missing
// table.
std::uint16_t FindFunctionID(const NOX_FUNCENTRY* table, const char* name) {
  if (table == nullptr) return NOX_FUNCTION_NONE;
  if (name == nullptr) return 0;
  for (std::uint16_t i = 0; i < NOX_FUNCTION_SLOTS; ++i) {
    if (table[i].id != 0 && TextEqualsNoCase(table[i].name, name)) return table[i].id;
  }
  return 0;
}

std::uint16_t GetFunctionParamCount(const NOX_FUNCENTRY* table, std::uint16_t id) {
  const NOX_FUNCENTRY* slot = UsedSlot(table, id);
  // 0 cannot stand for failure here, since it is a real count: now takes no parameters.
  return slot ? slot->paramCount : NOX_FUNCTION_NONE;
}

std::uint16_t GetFunctionName(const NOX_FUNCENTRY* table, std::uint16_t id, char* buffer) {
  const NOX_FUNCENTRY* slot = UsedSlot(table, id);
  if (slot == nullptr || buffer == nullptr) return NOX_FUNCTION_NONE;
  // Copies the whole name field even for a short name such as abs, so the buffer must hold all
  // NOX_FUNCTION_NAME_SIZE bytes.
  std::memcpy(buffer, slot->name, NOX_FUNCTION_NAME_SIZE);
  buffer[NOX_FUNCTION_NAME_SIZE - 1] = '\0';
  return 0;
}

// The caller's pointer is not cleared. It must be set to null before InitFunctionTable is used on
// it again, or the freed table would be taken for an existing one.
void FreeFunctionTable(NOX_FUNCENTRY* table) { delete[] table; }

// --- Bodies ------------------------------------------------------------------------------------

NOX_ERR NoxFuncAbs(CNoxEnvironment*, const NOX_VALUE* arg1, const NOX_VALUE*, NOX_VALUE* result) {
  if (arg1 == nullptr || result == nullptr) return NOX_ERR_PARAM;
  *result = *arg1;
  switch (result->type) {
    case NOX_INT16:
      // Negating as unsigned avoids signed overflow: -5 is 0xFFFB and becomes 5, while -32768 is
      // 0x8000 and stays as it is.
      if (result->v.i16 < 0) result->v.u16 = static_cast<std::uint16_t>(0u - result->v.u16);
      break;
    case NOX_INT32:
      if (result->v.i32 < 0) result->v.u32 = 0u - result->v.u32;  // the smallest stays as it is
      break;
    case NOX_FLOAT:
      if (result->v.f32 < 0) result->v.f32 = -result->v.f32;
      break;
    case NOX_DOUBLE:
      if (result->v.f64 < 0) result->v.f64 = -result->v.f64;
      break;
    default: break;
  }
  return NOX_OK;
}

NOX_ERR NoxFuncSin(CNoxEnvironment*, const NOX_VALUE* arg1, const NOX_VALUE*, NOX_VALUE* result) {
  return OneRealArgument(arg1, result, [](double x) { return std::sin(x); });
}

NOX_ERR NoxFuncCos(CNoxEnvironment*, const NOX_VALUE* arg1, const NOX_VALUE*, NOX_VALUE* result) {
  return OneRealArgument(arg1, result, [](double x) { return std::cos(x); });
}

NOX_ERR NoxFuncSqrt(CNoxEnvironment*, const NOX_VALUE* arg1, const NOX_VALUE*, NOX_VALUE* result) {
  return OneRealArgument(arg1, result, [](double x) { return std::sqrt(x); });
}

NOX_ERR NoxFuncPow(CNoxEnvironment*, const NOX_VALUE* arg1, const NOX_VALUE* arg2, NOX_VALUE* result) {
  if (arg1 == nullptr || arg2 == nullptr || result == nullptr) return NOX_ERR_PARAM;
  const double base = NumberOrZero(*arg1);
  double exponent = 0.0;
  // With a text exponent, pow(3, 'x') is computed as 3 to the power 3, which is 27.
  if (!ReadNumberAsDouble(*arg2, &exponent)) exponent = base;
  return SetDouble(result, std::pow(base, exponent));
}

NOX_ERR NoxFuncLen(CNoxEnvironment*, const NOX_VALUE* arg1, const NOX_VALUE*, NOX_VALUE* result) {
  if (arg1 == nullptr || result == nullptr) return NOX_ERR_PARAM;
  // Measured before the result is cleared, since clearing it would lose the text pointer if both
  // are the same value.
  const std::size_t count = IsTextType(arg1->type) && arg1->v.text ? std::strlen(arg1->v.text) : 0;
  *result = NOX_VALUE{};
  result->type = NOX_INT16;
  result->v.u16 = static_cast<std::uint16_t>(count);
  return NOX_OK;
}

NOX_ERR NoxFuncLCase(CNoxEnvironment*, const NOX_VALUE* arg1, const NOX_VALUE*, NOX_VALUE* result) {
  return ConvertTextCase(arg1, result, StrToLower);
}

NOX_ERR NoxFuncUCase(CNoxEnvironment*, const NOX_VALUE* arg1, const NOX_VALUE*, NOX_VALUE* result) {
  return ConvertTextCase(arg1, result, NoxStrToUpper);
}

NOX_ERR NoxFuncNow(CNoxEnvironment*, const NOX_VALUE*, const NOX_VALUE*, NOX_VALUE* result) {
  if (result == nullptr) return NOX_ERR_PARAM;
  *result = NOX_VALUE{};
  result->type = NOX_DATETIME;
  GetNowDateTime(&result->v.dt.date, &result->v.dt.time);
  return NOX_OK;
}

NOX_ERR NoxFuncDateAdd(CNoxEnvironment*, const NOX_VALUE* arg1, const NOX_VALUE* arg2, NOX_VALUE* result) {
  return MoveDate(arg1, arg2, result, 1);
}

NOX_ERR NoxFuncDateSub(CNoxEnvironment*, const NOX_VALUE* arg1, const NOX_VALUE* arg2, NOX_VALUE* result) {
  return MoveDate(arg1, arg2, result, -1);
}

NOX_ERR NoxFuncDateSpan(CNoxEnvironment*, const NOX_VALUE* arg1, const NOX_VALUE* arg2, NOX_VALUE* result) {
  if (arg1 == nullptr || arg2 == nullptr || result == nullptr || !IsDateType(arg1->type) ||
      !IsDateType(arg2->type)) {
    return NOX_ERR_PARAM;
  }
  // Only the date halves count, so 23:59 to 00:01 on the next day is 1. The span is negative when
  // arg1 is the earlier date; 20240301 minus 20240228 is 2.
  const std::int64_t span = DayNumber(DateHalf(*arg1)) - DayNumber(DateHalf(*arg2));
  *result = NOX_VALUE{};
  result->type = NOX_INT32;
  result->v.i32 = static_cast<std::int32_t>(span);
  return NOX_OK;
}

// Date and time numbers (yyyymmdd, hhmmss): their text form, the DT(date,time) literal, the
// current local time and the 32-bit change stamp.
#include <cstring>

#include "engine/NoxValue.h"
#include "platform/win/WinTime.h"

namespace {

// Between the parts of the text form: year-month-day hour:minute:second.
const char kSeparators[] = "-- ::";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The standard decimal reader: leading white space, an optional sign, digits up to the first
// other character; a number past the signed 32-bit range stops at its limit.
std::uint32_t ReadDecimal(const char* p) {
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = false;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  std::int64_t value = 0;
  for (; IsDigit(*p); ++p) {
    value = value * 10 + (*p - '0');
    if (value > 0x80000000LL) value = 0x80000000LL;
  }
  if (negative) value = -value;
  if (value > 0x7FFFFFFFLL) value = 0x7FFFFFFFLL;
  return static_cast<std::uint32_t>(static_cast<std::int32_t>(value));
}

// Reads the run of digits at *p with NoxStrToInt32 and moves *p past it.
std::uint32_t ReadDigitRun(const char** p) {
  char run[64];
  std::size_t n = 0;
  while (IsDigit(**p)) {
    if (n + 1 < sizeof run) run[n++] = **p;
    ++*p;
  }
  run[n] = '\0';
  bool error = false;
  return static_cast<std::uint32_t>(NoxStrToInt32(n + 1 < sizeof run ? run : "", &error));
}

}  // namespace

void FormatDateTime(char* out, std::uint32_t date, std::uint32_t time) {
  const std::uint32_t values[6] = {date / 10000,      date / 100 % 100, date % 100,
                                   time / 10000,      time / 100 % 100, time % 100};
  char* p = out;
  for (int i = 0; i < 6; ++i) {
    if (i > 0) *p++ = kSeparators[i - 1];
    IntToPaddedStr(p, static_cast<std::int32_t>(values[i]), i == 0 ? 4 : 2);
    p += std::strlen(p);
  }
}

void ParseDateTime(const char* text, std::uint32_t* date, std::uint32_t* time) {
  // Year, then each further part only after its separator.
  std::uint32_t parts[6] = {};
  const char* p = text ? text : "";
  parts[0] = ReadDigitRun(&p);
  for (int i = 1; i < 6 && *p == kSeparators[i - 1]; ++i) {
    ++p;
    parts[i] = ReadDigitRun(&p);
  }
  if (date) *date = parts[0] * 10000 + parts[1] * 100 + parts[2];
  if (time) *time = parts[3] * 10000 + parts[4] * 100 + parts[5];
}

void ParseDTLiteral(const char* text, bool* error, std::uint32_t* date, std::uint32_t* time) {
  if (error) *error = true;
  if (date) *date = 0;
  if (time) *time = 0;
  char buffer[64];
  if (!text || std::strlen(text) >= sizeof buffer) return;
  std::strcpy(buffer, text);
  TrimSpaces(buffer);
  if (std::strlen(buffer) <= 3 || NoxCharToUpper(buffer[0]) != 'D' || NoxCharToUpper(buffer[1]) != 'T') {
    return;
  }
  const char* open = std::strchr(buffer + 2, '(');
  if (!open) return;
  const char* comma = std::strchr(open + 1, ',');
  if (!comma) return;
  const char* timeText = comma + 1;
  while (*timeText == ' ' || *timeText == '\t') ++timeText;
  if (date) *date = ReadDecimal(open + 1);
  if (time) *time = ReadDecimal(timeText);
  if (error) *error = false;
}

std::uint32_t DateTimeToStamp(std::uint32_t date, std::uint32_t time) {
  const std::uint32_t year = date / 10000;
  const std::uint32_t month = date / 100 % 100;
  const std::uint32_t day = date % 100;
  const std::uint32_t hour = time / 10000;
  const std::uint32_t minute = time / 100 % 100;
  const std::uint32_t second = time % 100;
  return ((year - 2002u) * 400u + month * 32u + day) * 100000u + hour * 3600u + minute * 60u + second;
}

bool IsCalendarDate(std::uint32_t date) {
  if (date == 0) return true;
  const std::uint32_t year = date / 10000;
  const std::uint32_t month = date / 100 % 100;
  const std::uint32_t day = date % 100;
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  static constexpr std::uint8_t kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= kDays[month - 1] && (month != 2 || day < 29 || leap);
}

bool IsClockTime(std::uint32_t time) {
  return time / 10000 < 24 && time / 100 % 100 < 60 && time % 100 < 60;
}

void GetNowDateTime(std::uint32_t* date, std::uint32_t* time) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  if (date) *date = now.wYear * 10000u + now.wMonth * 100u + now.wDay;
  if (time) *time = now.wHour * 10000u + now.wMinute * 100u + now.wSecond;
}

#include "desktop/exchange/OleDate.h"

#include <cmath>

#include "desktop/data/ProgramFiles.h"

namespace {

constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
// Days from 1 January of year 0 (counted as the rules below count) to 30 December 1899.
constexpr long kDayZero = 693959;
constexpr DWORD kDayZeroDate = 18991230;

bool IsLeap(long year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

// Days of the proleptic calendar as OleDateFromParts counts them, for a valid date.
long DayNumber(long year, int month, int day) {
  long n = year * 365 + year / 4 - year / 100 + year / 400 + day;
  for (int m = 1; m < month; ++m) n += kMonthDays[m - 1];
  if (IsLeap(year) && month <= 2) n -= 1;
  return n;
}

}  // namespace

double OleDateFromParts(std::int16_t year, std::int16_t month, std::int16_t day, std::int16_t hour,
                        std::int16_t minute, std::int16_t second) {
  if (year > 9999 || month < 1 || month > 12) return 0.0;
  const bool leap = IsLeap(year);
  if (day < 1) return 0.0;
  if (day > kMonthDays[month - 1] && !(leap && month == 2 && day == 29)) return 0.0;
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return 0.0;
  const double d = static_cast<double>(DayNumber(year, month, day) - kDayZero);
  const double f = (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
  return d >= 0 ? d + f : d - f;
}

bool PartsFromOleDate(double date, std::uint32_t* yyyymmdd, std::uint32_t* hhmmss) {
  // Far enough outside years 1 to 9999 that the day count below stays in range.
  if (!std::isfinite(date) || std::fabs(date) > 4.0e6) return false;
  double whole = std::trunc(date);
  long seconds = std::lround(std::fabs(date - whole) * 86400.0);
  if (seconds >= 86400) {
    seconds -= 86400;
    whole += date < 0 ? -1.0 : 1.0;
  }
  DWORD day = kDayZeroDate;
  if (!AddDays(day, static_cast<long>(whole)) || day < 10101 || day > 99991231) return false;
  *yyyymmdd = day;
  *hhmmss = static_cast<std::uint32_t>(seconds / 3600 * 10000 + seconds / 60 % 60 * 100 + seconds % 60);
  return true;
}

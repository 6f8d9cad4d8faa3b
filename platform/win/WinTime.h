// Local date and time and the performance counter. "Now" can be fixed: by a test through
// win::FixLocalTime, or for a whole process by TRIMVANTAGE_NOW="YYYY-MM-DD HH:MM:SS". The pauses
// a program makes for its user to read what it shows can be shortened for a whole process by
// TRIMVANTAGE_PAUSE_MS=N (milliseconds, at most 60000), as test runs do.
#pragma once

#include <ctime>
#include <optional>

#include "platform/win/WinTypes.h"

struct SYSTEMTIME {
  WORD wYear;
  WORD wMonth;
  WORD wDayOfWeek;  // 0 = Sunday
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
};

union LARGE_INTEGER {
  struct {
    DWORD LowPart;
    LONG HighPart;
  } u;
  std::int64_t QuadPart;
};

// A file's time: 100-nanosecond intervals since 1601-01-01 00:00 UTC, as two halves, low first.
struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};

// -1, 0 or 1 as `a` is earlier than, equal to or later than `b`.
LONG CompareFileTime(const FILETIME* a, const FILETIME* b);

void GetLocalTime(SYSTEMTIME* out);
BOOL QueryPerformanceCounter(LARGE_INTEGER* out);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* out);

namespace win {

// Fixes what GetLocalTime (and the C time of the run-time library seen through win::Now) answers
// until it is called again with std::nullopt. The day of week is computed from the date.
void FixLocalTime(std::optional<SYSTEMTIME> now);

// The C time of "now": time(nullptr), or the fixed local time turned into a time_t by mktime.
// Code that converts "now" with localtime_r gets the same instant GetLocalTime reports.
std::time_t Now();

// How long a pause of `milliseconds` that lets the user read what a program shows (a progress
// step's) lasts: `milliseconds`, or TRIMVANTAGE_PAUSE_MS when that is shorter. Read on every call;
// a malformed value is reported once on standard error and otherwise ignored.
unsigned ReadingPause(unsigned milliseconds);

// The file time of a POSIX time (seconds and nanoseconds since 1970-01-01 UTC, as stat gives a
// file's times); a time before 1601 answers 0.
FILETIME FileTimeFromUnix(std::int64_t seconds, long nanoseconds);

}  // namespace win

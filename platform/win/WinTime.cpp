// Local time, its fixing for tests and runs, the performance counter, and pauses shortened for
// test runs.
#include "platform/win/WinTime.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>

#include "platform/win/NeverDestroyed.h"

namespace {

// The clock's settings. The clock is still read while the process exits (a database closed then
// stamps its header), so they are never destroyed.
struct ClockState {
  std::mutex mutex;
  std::optional<SYSTEMTIME> fixed;
  std::string warnedNow;    // the last malformed TRIMVANTAGE_NOW already reported
  std::string warnedPause;  // the last malformed TRIMVANTAGE_PAUSE_MS already reported
};

ClockState& Clock() {
  static win::NeverDestroyed<ClockState> state;
  return *state;
}

WORD DayOfWeek(int year, unsigned month, unsigned day) {
  std::chrono::year_month_day date{std::chrono::year{year}, std::chrono::month{month}, std::chrono::day{day}};
  return static_cast<WORD>(std::chrono::weekday{std::chrono::sys_days{date}}.c_encoding());
}

bool ParseNumber(const char* text, int width, int low, int high, int* out) {
  int value = 0;
  for (int i = 0; i < width; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  if (value < low || value > high) return false;
  *out = value;
  return true;
}

// "YYYY-MM-DD HH:MM:SS" naming a real calendar date and a time of day.
std::optional<SYSTEMTIME> ParseNow(const char* text) {
  if (std::strlen(text) != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' ||
      text[16] != ':') {
    return std::nullopt;
  }
  int year, month, day, hour, minute, second;
  if (!ParseNumber(text, 4, 1601, 9999, &year) || !ParseNumber(text + 5, 2, 1, 12, &month) ||
      !ParseNumber(text + 8, 2, 1, 31, &day) || !ParseNumber(text + 11, 2, 0, 23, &hour) ||
      !ParseNumber(text + 14, 2, 0, 59, &minute) || !ParseNumber(text + 17, 2, 0, 59, &second)) {
    return std::nullopt;
  }
  std::chrono::year_month_day date{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                                   std::chrono::day{static_cast<unsigned>(day)}};
  if (!date.ok()) return std::nullopt;
  SYSTEMTIME t{};
  t.wYear = static_cast<WORD>(year);
  t.wMonth = static_cast<WORD>(month);
  t.wDay = static_cast<WORD>(day);
  t.wHour = static_cast<WORD>(hour);
  t.wMinute = static_cast<WORD>(minute);
  t.wSecond = static_cast<WORD>(second);
  t.wDayOfWeek = DayOfWeek(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
  return t;
}

// The fixed "now", if any: a test's wins over the environment's. Read on every call, so a run
// sees a changed TRIMVANTAGE_NOW; a malformed value is reported once and otherwise ignored.
std::optional<SYSTEMTIME> FixedNow() {
  ClockState& clock = Clock();
  std::lock_guard<std::mutex> lock(clock.mutex);
  if (clock.fixed) return clock.fixed;
  const char* env = std::getenv("TRIMVANTAGE_NOW");
  if (!env || !*env) return std::nullopt;
  std::optional<SYSTEMTIME> parsed = ParseNow(env);
  if (!parsed && clock.warnedNow != env) {
    clock.warnedNow = env;
    std::fprintf(stderr, "TRIMVANTAGE_NOW=\"%s\" is not \"YYYY-MM-DD HH:MM:SS\"; using the system clock\n", env);
  }
  return parsed;
}

// The longest pause TRIMVANTAGE_PAUSE_MS allows, if it names one: whole milliseconds, at most
// a minute. A malformed value is reported once and otherwise ignored.
std::optional<unsigned> PauseCap() {
  const char* env = std::getenv("TRIMVANTAGE_PAUSE_MS");
  if (!env || !*env) return std::nullopt;
  const std::size_t digits = std::strspn(env, "0123456789");
  if (env[digits] == '\0' && digits <= 5) {
    const unsigned cap = static_cast<unsigned>(std::strtoul(env, nullptr, 10));
    if (cap <= 60000) return cap;
  }
  ClockState& clock = Clock();
  std::lock_guard<std::mutex> lock(clock.mutex);
  if (clock.warnedPause != env) {
    clock.warnedPause = env;
    std::fprintf(stderr, "TRIMVANTAGE_PAUSE_MS=\"%s\" is not a number of milliseconds up to 60000; pausing in full\n",
                 env);
  }
  return std::nullopt;
}

}  // namespace

void GetLocalTime(SYSTEMTIME* out) {
  if (!out) return;
  if (std::optional<SYSTEMTIME> fixed = FixedNow()) {
    *out = *fixed;
    return;
  }
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  // Every statement that changes a database stamps it with the time: the conversion of a second
  // is kept for the later calls within that second while the zone read last is the same.
  struct Conversion {
    std::time_t second = 0;
    long offset = 0;
    int daylight = 0;
    const char* names[2] = {nullptr, nullptr};
    std::tm local{};
  };
  thread_local std::optional<Conversion> kept;
  if (!kept || kept->second != now.tv_sec || kept->offset != ::timezone || kept->daylight != ::daylight ||
      kept->names[0] != ::tzname[0] || kept->names[1] != ::tzname[1]) {
    Conversion fresh;
    fresh.second = now.tv_sec;
    localtime_r(&now.tv_sec, &fresh.local);
    // The conversion reads the zone first when it has not been read yet.
    fresh.offset = ::timezone;
    fresh.daylight = ::daylight;
    fresh.names[0] = ::tzname[0];
    fresh.names[1] = ::tzname[1];
    kept = fresh;
  }
  const std::tm& local = kept->local;
  out->wYear = static_cast<WORD>(local.tm_year + 1900);
  out->wMonth = static_cast<WORD>(local.tm_mon + 1);
  out->wDayOfWeek = static_cast<WORD>(local.tm_wday);
  out->wDay = static_cast<WORD>(local.tm_mday);
  out->wHour = static_cast<WORD>(local.tm_hour);
  out->wMinute = static_cast<WORD>(local.tm_min);
  out->wSecond = static_cast<WORD>(local.tm_sec);
  out->wMilliseconds = static_cast<WORD>(now.tv_nsec / 1000000);
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* out) {
  if (!out) return FALSE;
  timespec now{};
  if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) return FALSE;
  out->QuadPart = static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
  return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* out) {
  if (!out) return FALSE;
  out->QuadPart = 1000000000;
  return TRUE;
}

LONG CompareFileTime(const FILETIME* a, const FILETIME* b) {
  const auto ticks = [](const FILETIME* time) {
    return (static_cast<std::uint64_t>(time->dwHighDateTime) << 32) | time->dwLowDateTime;
  };
  const std::uint64_t first = ticks(a), second = ticks(b);
  return first < second ? -1 : first > second ? 1 : 0;
}

namespace win {

void FixLocalTime(std::optional<SYSTEMTIME> now) {
  if (now) now->wDayOfWeek = DayOfWeek(now->wYear, now->wMonth, now->wDay);
  ClockState& clock = Clock();
  std::lock_guard<std::mutex> lock(clock.mutex);
  clock.fixed = now;
}

std::time_t Now() {
  std::optional<SYSTEMTIME> fixed = FixedNow();
  if (!fixed) return std::time(nullptr);
  std::tm local{};
  local.tm_year = fixed->wYear - 1900;
  local.tm_mon = fixed->wMonth - 1;
  local.tm_mday = fixed->wDay;
  local.tm_hour = fixed->wHour;
  local.tm_min = fixed->wMinute;
  local.tm_sec = fixed->wSecond;
  local.tm_isdst = -1;
  return std::mktime(&local);
}

unsigned ReadingPause(unsigned milliseconds) {
  const std::optional<unsigned> cap = PauseCap();
  return cap ? std::min(milliseconds, *cap) : milliseconds;
}

FILETIME FileTimeFromUnix(std::int64_t seconds, long nanoseconds) {
  // Seconds from 1601-01-01 to 1970-01-01: 369 years, 89 of them leap years.
  constexpr std::int64_t kEpochGap = 11644473600;
  constexpr std::int64_t kTicksPerSecond = 10000000;
  const std::int64_t sinceFileEpoch = seconds + kEpochGap;
  std::uint64_t ticks = 0;
  if (sinceFileEpoch >= 0) {
    ticks = static_cast<std::uint64_t>(sinceFileEpoch) * kTicksPerSecond + static_cast<std::uint64_t>(nanoseconds / 100);
  }
  return FILETIME{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
}

}  // namespace win

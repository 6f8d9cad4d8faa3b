/*
 * Sets process-wide test state, the prefix override and the local clock, in constructors and
 * resets it in the matching destructors.
 */
#include "tests/support/ScopedPrefix.h"

#include <filesystem>

#include "platform/win/Prefix.h"

namespace tv::test {

ScopedPrefix::ScopedPrefix() {
  std::filesystem::create_directories(dir_.file("drive_c"));
  win::SetPrefixOverride(dir_.path());
}

// This body runs before dir_ is destroyed, so the override is reset while the folder still exists.
ScopedPrefix::~ScopedPrefix() { win::SetPrefixOverride(""); }

SYSTEMTIME MakeLocalTime(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second, WORD milliseconds) {
  SYSTEMTIME t{};
  t.wYear = year;
  t.wMonth = month;
  t.wDay = day;
  t.wHour = hour;
  t.wMinute = minute;
  t.wSecond = second;
  t.wMilliseconds = milliseconds;
  return t;
}

ScopedClock::ScopedClock(const SYSTEMTIME& now) { win::FixLocalTime(now); }

ScopedClock::ScopedClock(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second)
    : ScopedClock(MakeLocalTime(year, month, day, hour, minute, second)) {}

// The clock set before is not kept, so two scopes must not nest.
ScopedClock::~ScopedClock() { win::FixLocalTime(std::nullopt); }

}  // namespace tv::test

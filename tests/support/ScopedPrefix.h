// A private simulated machine for one test: a fresh TempDir set as the prefix override (with an
// empty drive C: in it), removed again when the test ends; and a clock fixed for one test.
// Both restore the process-wide state on destruction, so they must not outlive the test.
#pragma once

#include <string>

#include "platform/win/WinTime.h"
#include "tests/support/TempDir.h"

namespace tv::test {

class ScopedPrefix {
 public:
  ScopedPrefix();
  ~ScopedPrefix();
  ScopedPrefix(const ScopedPrefix&) = delete;
  ScopedPrefix& operator=(const ScopedPrefix&) = delete;

  const std::string& path() const { return dir_.path(); }
  // path() + "/" + relative, e.g. file("drive_c/Data/FoodDB.wde")
  std::string file(const std::string& relative) const { return dir_.file(relative); }

 private:
  TempDir dir_;
};

// A local time; the day of week is filled in by win::FixLocalTime.
SYSTEMTIME MakeLocalTime(WORD year, WORD month, WORD day, WORD hour = 0, WORD minute = 0, WORD second = 0,
                         WORD milliseconds = 0);

// GetLocalTime answers `now` until the object goes away.
class ScopedClock {
 public:
  explicit ScopedClock(const SYSTEMTIME& now);
  ScopedClock(WORD year, WORD month, WORD day, WORD hour = 0, WORD minute = 0, WORD second = 0);
  ~ScopedClock();
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;
};

}  // namespace tv::test

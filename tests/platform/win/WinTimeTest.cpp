// The clock: fixed by a test, fixed by TRIMVANTAGE_NOW, or the system's; the counter; and the
// pauses a test run shortens.
#include "platform/win/WinTime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "tests/support/ScopedEnv.h"
#include "tests/support/ScopedPrefix.h"

namespace {

// Milliseconds are left out. dayOfWeek counts from Sunday as 0 in both SYSTEMTIME and std::tm, so
// either can be compared in this form.
struct Fields {
  int year, month, day, hour, minute, second, dayOfWeek;
  bool operator==(const Fields&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Fields& f) {
  return out << f.year << "-" << f.month << "-" << f.day << " " << f.hour << ":" << f.minute << ":" << f.second
             << " dow " << f.dayOfWeek;
}

Fields LocalNow() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wDayOfWeek};
}

// Unsets the variable at the end of the scope, so a malformed value does not reach later tests in
// the same process.
class EnvNow {
 public:
  explicit EnvNow(const char* value) { setenv("TRIMVANTAGE_NOW", value, 1); }
  ~EnvNow() { unsetenv("TRIMVANTAGE_NOW"); }
};

TEST(WinTime, FixedByATestWithTheDayOfWeekComputed) {
  {
    // No day of the week is passed in, so the 2 expected below has to be worked out from the date.
    tv::test::ScopedClock clock(tv::test::MakeLocalTime(2000, 2, 29, 23, 59, 58, 250));
    EXPECT_EQ(LocalNow(), (Fields{2000, 2, 29, 23, 59, 58, 2}));  // a Tuesday
    SYSTEMTIME t;
    GetLocalTime(&t);
    EXPECT_EQ(t.wMilliseconds, 250);

    // The C time of "now" is the same instant.
    std::time_t now = win::Now();
    std::tm local{};
    localtime_r(&now, &local);
    EXPECT_EQ((Fields{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                      local.tm_sec, local.tm_wday}),
              (Fields{2000, 2, 29, 23, 59, 58, 2}));
  }
  // Only the year is compared, since two readings moments apart can differ in the smaller fields.
  std::time_t real = std::time(nullptr);
  std::tm local{};
  localtime_r(&real, &local);
  EXPECT_EQ(LocalNow().year, local.tm_year + 1900) << "the clock runs again once the fix is lifted";
}

TEST(WinTime, TrimvantageNowFixesTheRunAndATestFixWins) {
  EnvNow env("2005-02-28 07:08:09");
  EXPECT_EQ(LocalNow(), (Fields{2005, 2, 28, 7, 8, 9, 1}));
  // The variable is still set here, so this reading shows which of the two wins.
  tv::test::ScopedClock clock(2010, 1, 1);
  EXPECT_EQ(LocalNow(), (Fields{2010, 1, 1, 0, 0, 0, 5}));
}

TEST(WinTime, MalformedTrimvantageNowIsIgnoredWithOneLine) {
  std::time_t real = std::time(nullptr);
  std::tm local{};
  localtime_r(&real, &local);
  // The form is exact and the values must exist: a day February lacks, a one-digit month, a T for
  // the space, hour 24 and a trailing space are all refused.
  for (const char* bad : {"2005-02-30 10:00:00", "2005-2-28 10:00:00", "2005-02-28T10:00:00", "2005-02-28 24:00:00",
                          "2005-02-28 10:00:00 ", "yesterday"}) {
    EnvNow env(bad);
    testing::internal::CaptureStderr();
    int year = LocalNow().year;
    // A second reading under the same bad value: a message per reading would show up as a second
    // line.
    LocalNow();
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(year, local.tm_year + 1900) << bad;
    EXPECT_NE(said.find(bad), std::string::npos) << bad;
    // The first newline must be the last character. Empty text would pass too, as npos equals 0 -
    // 1 in size_t, so the search above is what proves that a line was written.
    EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line for " << bad << ", got: " << said;
  }
}

TEST(WinTime, TrimvantagePauseMsShortensPausesAndAMalformedValueIsIgnoredWithOneLine) {
  {
    tv::test::ScopedEnv unset("TRIMVANTAGE_PAUSE_MS", nullptr);
    EXPECT_EQ(win::ReadingPause(100), 100u);
  }
  const struct {
    const char* value;
    unsigned pause;  // of a pause of 100 ms
  } shortened[] = {{"0", 0}, {"5", 5}, {"100", 100}, {"250", 100}, {"60000", 100}, {"", 100}};
  // The result is the smaller of pause and value: 5 gives 5, 250 leaves 100. An empty value counts
  // as none, without a message.
  for (const auto& c : shortened) {
    tv::test::ScopedEnv env("TRIMVANTAGE_PAUSE_MS", c.value);
    testing::internal::CaptureStderr();
    EXPECT_EQ(win::ReadingPause(100), c.pause) << c.value;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.value;
  }
  // The largest value taken is 60000, so 60001 is refused. Each bad value needs its own line even
  // after others were reported, but the second call with the same value must add none.
  for (const char* bad : {"-1", "10ms", " 10", "1.5", "60001", "999999999999", "fast"}) {
    tv::test::ScopedEnv env("TRIMVANTAGE_PAUSE_MS", bad);
    testing::internal::CaptureStderr();
    EXPECT_EQ(win::ReadingPause(100), 100u) << bad;
    EXPECT_EQ(win::ReadingPause(100), 100u) << bad;
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(std::string("\"") + bad + "\""), std::string::npos) << bad;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line for " << bad << ", got: " << said;
  }
}

TEST(WinTime, PerformanceCounterCountsNanoseconds) {
  LARGE_INTEGER frequency;
  LARGE_INTEGER first;
  LARGE_INTEGER second;
  ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
  EXPECT_EQ(frequency.QuadPart, 1000000000);
  ASSERT_TRUE(QueryPerformanceCounter(&first));
  ASSERT_TRUE(QueryPerformanceCounter(&second));
  EXPECT_LE(first.QuadPart, second.QuadPart);
  EXPECT_FALSE(QueryPerformanceCounter(nullptr));
}

// The low half comes first in a FILETIME: {0xFFFFFFFF, 0} is 4294967295 and {0, 1} is 4294967296,
// so the first is earlier.
TEST(WinTime, FileTimesCompareAsOneNumberHighHalfFirst) {
  const struct {
    FILETIME a;
    FILETIME b;
    LONG result;
  } cases[] = {
      {{5, 1}, {5, 1}, 0},
      {{4, 1}, {5, 1}, -1},
      {{0xFFFFFFFFu, 0}, {0, 1}, -1},  // the high half decides before the low one
      {{0, 2}, {0xFFFFFFFFu, 1}, 1},
      {{0, 0x80000000u}, {0, 1}, 1},  // unsigned, never a negative time
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CompareFileTime(&c.a, &c.b), c.result) << c.a.dwHighDateTime << ":" << c.a.dwLowDateTime;
    EXPECT_EQ(CompareFileTime(&c.b, &c.a), -c.result);
  }
}

}  // namespace

// The sync stamp: which of two is later, the one a sync writes next, and the clocks that may not
// stamp at all.
#include "desktop/sync/SyncStamp.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <string>

#include "platform/win/WinTime.h"
#include "tests/support/ScopedPrefix.h"

namespace {

constexpr std::uint32_t kTop = 0xFFFFFFFFu;
constexpr std::uint32_t kJune2031 = 1938081600u;  // 2031-06-01 12:00:00 UTC

// The local time that is the instant `time`, as the clock is fixed.
SYSTEMTIME LocalTimeOf(std::time_t time) {
  std::tm local{};
  localtime_r(&time, &local);
  SYSTEMTIME out{};
  out.wYear = static_cast<WORD>(local.tm_year + 1900);
  out.wMonth = static_cast<WORD>(local.tm_mon + 1);
  out.wDay = static_cast<WORD>(local.tm_mday);
  out.wHour = static_cast<WORD>(local.tm_hour);
  out.wMinute = static_cast<WORD>(local.tm_min);
  out.wSecond = static_cast<WORD>(local.tm_sec);
  return out;
}

class SyncStampClock {
 public:
  explicit SyncStampClock(std::time_t now) : clock_(LocalTimeOf(now)) { EXPECT_EQ(win::Now(), now); }

 private:
  tv::test::ScopedClock clock_;
};

TEST(SyncStampTest, ALaterStampIsAheadByLessThanHalfTheRangeAndNoStampIsEarliest) {
  const struct {
    std::uint32_t a;
    std::uint32_t b;
    bool later;
  } cases[] = {
      {2000, 1000, true},       {1000, 2000, false},     {1000, 1000, false},
      {1, 0, true},             {0, 1, false},           {0, kTop, false},
      {kTop, 0, true},          {1, kTop, true},         {kTop, 1, false},
      {kJune2031, kTop, true},  {kTop, kJune2031, false}, {0x80000000u, 1, true},
      {0x80000001u, 1, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SyncStampLater(c.a, c.b), c.later) << c.a << " after " << c.b;
  }
}

TEST(SyncStampTest, TheNextStampIsTheClockWhenItIsLaterAndElseOnePastTheLaterOne) {
  const struct {
    std::time_t clock;
    std::uint32_t a;
    std::uint32_t b;
    std::uint32_t next;
  } cases[] = {
      {kJune2031, 100, 200, kJune2031},
      {kJune2031, kJune2031, 5, kJune2031 + 1},            // within the clock's second
      {kJune2031, 5, kJune2031 + 10, kJune2031 + 11},      // the clock set back
      {kJune2031, kTop, kTop, kJune2031},                  // a stamp at the top gives way to the clock
      {kJune2031, kJune2031 + 10, kTop, kJune2031 + 11},   // the later of the two is past the top
      {kTop, kTop, kTop, 1},                               // on past the top, never to no stamp
      {kTop, kJune2031, kJune2031, kJune2031 + 1},         // a clock that jumped too far is passed over
      {-1, 7, 7, 8},                                       // and so is one before the range
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.clock) + ": " + std::to_string(c.a) + ", " + std::to_string(c.b));
    const SyncStampClock clock(c.clock);
    EXPECT_EQ(NextSyncStamp(c.a, c.b), c.next);
    EXPECT_EQ(NextSyncStamp(c.b, c.a), c.next);
  }
}

TEST(SyncStampTest, StampsNeverStopMovingOnWhileSyncsGoOn) {
  for (const std::time_t clock : {std::time_t{kTop}, std::time_t{kTop - 3}, std::time_t{kJune2031}}) {
    SCOPED_TRACE(clock);
    const SyncStampClock fixed(clock);
    std::uint32_t stamp = kTop - 2;
    for (int sync = 0; sync < 8; ++sync) {
      const std::uint32_t next = NextSyncStamp(stamp, stamp);
      EXPECT_TRUE(SyncStampLater(next, stamp)) << next << " after " << stamp;
      stamp = next;
    }
  }
}

TEST(SyncStampTest, AClockOutsideTheStampsRangeRefusesTheSync) {
  const struct {
    std::time_t clock;
    const char* said;  // nullptr: the clock may stamp
  } cases[] = {
      {-1, "The computer's clock says 1969-12-31 23:59:59 UTC, outside the times a synchronization can record "
           "(1970-01-01 00:00:01 UTC to 2106-02-07 06:28:15 UTC)"},
      {0, "1970-01-01 00:00:00 UTC, outside"},
      {1, nullptr},
      {kJune2031, nullptr},
      {kTop, nullptr},
      {std::time_t{kTop} + 1, "2106-02-07 06:28:16 UTC, outside"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.clock);
    const SyncStampClock clock(c.clock);
    const std::optional<std::string> refusal = SyncClockRefusal();
    if (!c.said) {
      EXPECT_FALSE(refusal) << *refusal;
      continue;
    }
    ASSERT_TRUE(refusal);
    EXPECT_NE(refusal->find(c.said), std::string::npos) << *refusal;
  }
}

}  // namespace

// Date-time texts and literals, the change stamp with its 32-bit wrap, and the local clock.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/NoxValue.h"
#include "platform/win/WinTime.h"

namespace {

// Both numbers split by decimal digits: the last two pairs are the lower parts, and what remains
// is the year or the hour. 991231 leaves 99, padded to 0099. Nothing is held to the calendar, so a
// month of 72 is written as it stands.
TEST(FormatDateTime, WritesZeroPaddedParts) {
  const struct {
    std::uint32_t date, time;
    const char* expected;
  } cases[] = {
      {20050307, 140509, "2005-03-07 14:05:09"},
      {0, 0, "0000-00-00 00:00:00"},
      {991231, 5, "0099-12-31 00:00:05"},
      {4294967295u, 4294967295u, "429496-72-95 429496:72:95"},  // the longest text
  };
  for (const auto& c : cases) {
    char out[NOX_DATETIME_TEXT_SIZE];
    FormatDateTime(out, c.date, c.time);
    EXPECT_STREQ(c.expected, out);
  }
}

// A part that is not reached counts as zero: "2005-03" gives 2005 * 10000 + 3 * 100 = 20050300. A
// T in place of the blank ends the reading after the date, which is kept.
TEST(ParseDateTime, ReadsPartsUntilASeparatorIsMissing) {
  const struct {
    const char* text;
    std::uint32_t date, time;
  } cases[] = {
      {"2005-03-07 14:05:09", 20050307, 140509},
      {"2005-03", 20050300, 0},
      {"2005-03-07T14:05", 20050307, 0},
      {"2005-03-07 14", 20050307, 140000},
      {"", 0, 0},
  };
  for (const auto& c : cases) {
    std::uint32_t date = 1, time = 1;
    ParseDateTime(c.text, &date, &time);
    EXPECT_EQ(c.date, date) << c.text;
    EXPECT_EQ(c.time, time) << c.text;
  }
}

TEST(ParseDTLiteral, ReadsDateAndTimeAfterParenthesisAndComma) {
  // Well formed apart from its 79 characters, so its length alone gets it refused.
  const std::string tooLong = "DT(20050307," + std::string(60, ' ') + "140509)";
  const struct {
    const char* text;
    bool error;
    std::uint32_t date, time;
  } cases[] = {
      {"DT(20050307, 140509)", false, 20050307, 140509},
      {"  dt( 20050307 ,\t140509)  ", false, 20050307, 140509},
      {"Dt(20050307,140509", false, 20050307, 140509},  // the closing parenthesis is not looked for
      {"DT(20050307)", true, 0, 0},
      {"DT20050307,140509", true, 0, 0},
      {"XT(20050307,140509)", true, 0, 0},
      {"DT(", true, 0, 0},
      {"20050307", true, 0, 0},
      {tooLong.c_str(), true, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    bool error = !c.error;
    // Starting at 1 shows that a refused literal sets both outputs to 0.
    std::uint32_t date = 1, time = 1;
    ParseDTLiteral(c.text, &error, &date, &time);
    EXPECT_EQ(c.error, error);
    EXPECT_EQ(c.date, date);
    EXPECT_EQ(c.time, time);
  }
}

// The expected stamps follow ((year - 2002) * 400 + month * 32 + day) * 100000 + seconds of the
// day. For 20051231 235959 that is (1200 + 415) * 100000 + 86399 = 161586399.
TEST(DateTimeToStamp, WrapsInUnsigned32BitArithmetic) {
  const struct {
    std::uint32_t date, time, stamp;
  } cases[] = {
      {20020101, 0, 3300000},
      {20051231, 235959, 161586399},
      {20060101, 0, 163300000},
      // December's month * 32 + day passes 400: into the following year's count, still below
      // that year's first day.
      {20021231, 0, 41500000},
      {20030101, 0, 43300000},
      // Years before 2002 wrap below zero.
      {20011231, 0, 1500000},
      {20000101, 120000, 4218310496u},
      {19991231, 235959, 4216553695u},
      // The product passes 2^32 in 2110.
      {21090101, 0, 4283300000u},
      {21100101, 0, 28332704},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.stamp, DateTimeToStamp(c.date, c.time)) << c.date << " " << c.time;
  }
}

TEST(GetNowDateTime, ReadsTheLocalClock) {
  // SYSTEMTIME holds the day of the week before the day, so the date comes from the 7 and not from
  // the 0.
  win::FixLocalTime(SYSTEMTIME{2005, 3, 0, 7, 14, 5, 9, 0});
  std::uint32_t date = 0, time = 0;
  GetNowDateTime(&date, &time);
  // Undone before the checks, so that the fixed time does not stay behind for later tests.
  win::FixLocalTime(std::nullopt);
  EXPECT_EQ(20050307u, date);
  EXPECT_EQ(140509u, time);
}

}  // namespace

// Dates between the engine's date and time words and the day counts Access files carry.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "desktop/exchange/OleDate.h"

namespace tv::test {
namespace {

// One row of calendar fields with the day count they stand for; the table of dates that do not
// exist leaves ole at 0 and never reads it.
struct DateCase {
  int year, month, day, hour, minute, second;
  double ole;
};

TEST(OleDateTest, PartsBecomeDaysFromTheEndOf1899AndBack) {
  // Before day zero the fraction still counts forward from midnight: 1899-12-29 06:00 is day -1
  // with a quarter day written after it, so -1.25 and not -0.75.
  const DateCase cases[] = {
      {1899, 12, 30, 0, 0, 0, 0.0},        {1900, 1, 1, 0, 0, 0, 2.0},
      {2000, 1, 1, 12, 0, 0, 36526.5},     {2024, 2, 29, 18, 0, 0, 45351.75},
      {1899, 12, 29, 6, 0, 0, -1.25},      {9999, 12, 31, 0, 0, 0, 2958465.0},
      {1, 1, 1, 0, 0, 0, -693593.0},       {2026, 5, 14, 23, 59, 59, 46156.0 + 86399.0 / 86400.0},
  };
  for (const DateCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day);
    EXPECT_DOUBLE_EQ(OleDateFromParts(c.year, c.month, c.day, c.hour, c.minute, c.second), c.ole);
    std::uint32_t date = 0;
    std::uint32_t time = 0;
    ASSERT_TRUE(PartsFromOleDate(c.ole, &date, &time));
    // Both words are packed decimal: 2024-02-29 18:00:00 reads back as 20240229 and 180000.
    EXPECT_EQ(date, static_cast<std::uint32_t>(c.year * 10000 + c.month * 100 + c.day));
    EXPECT_EQ(time, static_cast<std::uint32_t>(c.hour * 10000 + c.minute * 100 + c.second));
  }
}

TEST(OleDateTest, DatesAndTimesThatDoNotExistGiveZero) {
  const DateCase cases[] = {
      {2001, 2, 29, 0, 0, 0, 0}, {1900, 2, 29, 0, 0, 0, 0}, {2000, 13, 1, 0, 0, 0, 0}, {2000, 0, 1, 0, 0, 0, 0},
      {2000, 4, 31, 0, 0, 0, 0}, {2000, 4, 0, 0, 0, 0, 0},  {2000, 1, 1, 24, 0, 0, 0}, {2000, 1, 1, 0, 60, 0, 0},
      {2000, 1, 1, 0, 0, 60, 0}, {10000, 1, 1, 0, 0, 0, 0},
  };
  for (const DateCase& c : cases) {
    // Zero is also the true value of 1899-12-30 at midnight, so the result alone cannot tell a
    // refusal from that date.
    EXPECT_EQ(OleDateFromParts(c.year, c.month, c.day, c.hour, c.minute, c.second), 0.0)
        << c.year << "-" << c.month << "-" << c.day << " " << c.hour << ":" << c.minute << ":" << c.second;
  }
  EXPECT_DOUBLE_EQ(OleDateFromParts(2000, 2, 29, 0, 0, 0), 36585.0) << "2000 is a leap year";
}

TEST(OleDateTest, ReadingRoundsToTheSecondAndRefusesWhatNoDateIs) {
  std::uint32_t date = 0;
  std::uint32_t time = 0;
  // Half a second before midnight rounds into the next day.
  ASSERT_TRUE(PartsFromOleDate(1.0 - 0.4 / 86400.0, &date, &time));
  // 86399.6 seconds round to 86400, which must carry into the day instead of giving the time
  // 240000.
  EXPECT_EQ(date, 18991231u);
  EXPECT_EQ(time, 0u);
  // 2958466 is one day past 9999-12-31, and -700000 lies before year 1, which starts at -693593.
  for (double bad : {-700000.0, 2958466.0, std::numeric_limits<double>::quiet_NaN(), 1e300}) {
    EXPECT_FALSE(PartsFromOleDate(bad, &date, &time)) << bad;
  }
}

}  // namespace
}  // namespace tv::test

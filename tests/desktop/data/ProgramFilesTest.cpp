// The program's files: file names and the file set, day arithmetic under different time zones,
// typed numbers and the plans' rules.
#include "desktop/data/ProgramFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "tests/support/ScopedTimeZone.h"
#include "tests/desktop/data/DailyRowsTestFixture.h"

namespace tv::test {
namespace {

// UTC, and a zone that skipped a whole calendar day (30 December 2011 never happened there) and
// keeps summer time: a count through the local clock loses or gains days in it.
constexpr const char* kZones[] = {"UTC", "Pacific/Apia"};

// Each pair runs under both zones and in both directions. For ordered or equal dates the expected
// count is the day difference plus one: 20050131 to 20050201 is one day apart and counts as 2.
TEST(DayArithmeticTest, CountsAndMovesAcrossMonthEndsLeapYearsAndTimeZones) {
  struct Case {
    DWORD first, second;
    // When the second date is the earlier one, the table expects the difference plus two: 20050110
    // back to 20050101 is -9 days and counts as -7.
    long between;  // both ends counted
  };
  const Case cases[] = {
      {20050131, 20050201, 2}, {20040228, 20040301, 3}, {20050228, 20050301, 2}, {20000228, 20000301, 3},
      {21000228, 21000301, 2}, {20041231, 20050101, 2}, {20040101, 20041231, 366}, {20050101, 20051231, 365},
      {20111229, 20111231, 3}, {20110925, 20110926, 2}, {20120401, 20120402, 2}, {19691231, 19700101, 2},
      {20050102, 20050101, 1}, {20050103, 20050101, 0}, {20050110, 20050101, -7}, {20050101, 20050101, 1},
  };
  for (const char* zone : kZones) {
    ScopedTimeZone tz(zone);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << zone << ": " << c.first << " to " << c.second);
      EXPECT_EQ(DaysBetween(c.first, c.second), c.between);
      // The difference is not compared with a number of its own. It is fed to AddDays, which must
      // land on the second date and, with the sign turned, back on the first.
      const long difference = DayDifference(c.first, c.second);
      DWORD date = c.first;
      ASSERT_TRUE(AddDays(date, difference));
      EXPECT_EQ(date, c.second);
      ASSERT_TRUE(AddDays(date, -difference));
      EXPECT_EQ(date, c.first);
    }
    // Every day of a plan through the skipped day is there once.
    std::vector<DWORD> days;
    // The header has no step because AddDays moves the date in place. The assertion in the body
    // leaves the test when a move fails, so a date that stays put cannot loop forever.
    for (DWORD date = 20111228; date <= 20120102;) {
      days.push_back(date);
      ASSERT_TRUE(AddDays(date, 1));
    }
    EXPECT_EQ(days, (std::vector<DWORD>{20111228, 20111229, 20111230, 20111231, 20120101, 20120102})) << zone;
  }
}

// Each first date is no calendar day and must equal the one it carries over to. February 2005 has
// 28 days, so its day 30 is 2 March; month 0 is the December before, month 13 the January after,
// and day 0 the last day of the previous month.
TEST(DayArithmeticTest, OutOfRangeMonthsAndDaysCarryOverAndAMoveBeyondThirtyTwoBitsFails) {
  for (const auto& [date, same] : {std::pair<DWORD, DWORD>{20050230, 20050302}, {20050001, 20041201},
                                   {20051301, 20060101}, {20050100, 20041231}}) {
    SCOPED_TRACE(date);
    EXPECT_EQ(DayDifference(date, same), 0);
    DWORD moved = date;
    // A move by zero days still rewrites the date in its calendar form.
    ASSERT_TRUE(AddDays(moved, 0));
    EXPECT_EQ(moved, same);
  }
  // Read as year 429496, month 72, day 95, this carries over to 5 March 429502. The day after it,
  // 4295020306 as a number, no longer fits a DWORD.
  DWORD beyond = 4294967295u;
  EXPECT_FALSE(AddDays(beyond, 1));
  EXPECT_EQ(beyond, 4294967295u) << "a failed move leaves the date alone";
}

TEST(DayArithmeticTest, BackupIsDueOnceADayAndTodayIsTheLocalDate) {
  // The first argument is the date of the last backup, with 0 for none, and the second is today.
  EXPECT_TRUE(BackupIsDue(0, 20050101));
  EXPECT_TRUE(BackupIsDue(20041231, 20050101));
  EXPECT_FALSE(BackupIsDue(20050101, 20050101));
  EXPECT_FALSE(BackupIsDue(20050102, 20050101)) << "a backup dated later (clock set back) is not repeated";

  // One second before midnight on a leap day, a date taken with any shift forward would already
  // read 1 March.
  ScopedClock clock(2024, 2, 29, 23, 59, 59);
  EXPECT_EQ(LocalDateNumber(), 20240229u);
  const SYSTEMTIME picked = SystemTimeOfDate(20240229);
  EXPECT_EQ(picked.wYear, 2024);
  EXPECT_EQ(picked.wMonth, 2);
  EXPECT_EQ(picked.wDay, 29);
  EXPECT_EQ(DateOf(picked), 20240229u);
}

TEST(PlanRulesTest, DefaultLevelAndTheDayLimit) {
  ProgramRec plan{};
  // The zeroed record has level 0, which counts as unset and takes the default.
  ApplyPlanDefaults(plan);
  EXPECT_EQ(plan.DefaultCaloriesLevel, 2500);
  plan.DefaultCaloriesLevel = 1500;
  ApplyPlanDefaults(plan);
  EXPECT_EQ(plan.DefaultCaloriesLevel, 1500) << "a level of its own stays";

  // The limit is 365 days with both ends counted, not a calendar year. All of 2005 fits, but 2004
  // is a leap year, so a plan from 1 January may end on 30 December and not on the 31st.
  for (const auto& [start, end, allowed] : {std::tuple{20050101u, 20051231u, true}, std::tuple{20050101u, 20060101u, false},
                                            std::tuple{20040101u, 20041230u, true}, std::tuple{20040101u, 20041231u, false}}) {
    SCOPED_TRACE(testing::Message() << start << " to " << end);
    plan.StartDate = start;
    plan.EndDate = end;
    EXPECT_EQ(PlanLengthAllowed(plan), allowed);
  }
}

// An empty text reads as 0 and succeeds, so a caller that needs a number given must check for
// blank itself. Exponents are refused even where the value would fit.
TEST(TypedNumbersTest, AWholeNumberDropsItsFractionAndRefusesTextAndNumbersPastThirtyTwoBits) {
  struct Case {
    const char* text;
    bool read;
    long value;
  };
  const Case cases[] = {
      {"45", true, 45},          {"45.9", true, 45},       {" 1,250 ", true, 1250},   {"-3", true, -3},
      {"", true, 0},             {"7.00", true, 7},        {"4x", false, 0},          {"abc", false, 0},
      {"1e3", false, 0},         {"4.5.1", false, 0},      {"2147483647", true, 2147483647L},
      {"2147483648", false, 0},  {"4294967295", false, 0}, {"-2147483648", true, -2147483648L},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // No case expects -99, so a reader that reports success without setting the value is caught.
    long value = -99;
    EXPECT_EQ(ParseWholeNumberText(c.text, &value), c.read);
    if (c.read) {
      EXPECT_EQ(value, c.value);
    }
  }
}

class ProgramFilesTest : public DailyDayTest {};

// A decimal comma must never read as ten times the number meant: a comma is taken only between
// whole groups of three digits before the point, by both readers.
TEST(TypedNumbersTest, ACommaOnlySeparatesGroupsOfThreeDigitsBeforeThePoint) {
  struct Case {
    const char* text;
    bool read;
    double value;
  };
  const Case cases[] = {
      {"1,500", true, 1500},         {"12,345.5", true, 12345.5},   {"-1,234,567", true, -1234567},
      {"999,000.", true, 999000},    {" 1,250", true, 1250},        {"150.2", true, 150.2},
      {"1,5", false, 0},             {"150,2", false, 0},           {"18,5", false, 0},
      {"1,50", false, 0},            {"1,5000", false, 0},          {"1500,000", false, 0},
      {",500", false, 0},            {"1,,500", false, 0},          {"1,500,00", false, 0},
      {"1,500.5,0", false, 0},       {"0.5,1", false, 0},           {"1,", false, 0},
      {"-,5", false, 0},             {",", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    double value = -99;
    EXPECT_EQ(ParseNumberText(c.text, &value), c.read);
    if (c.read) {
      EXPECT_DOUBLE_EQ(value, c.value);
    }
    // The same text goes through the whole-number reader, which must accept and refuse exactly the
    // same commas. The cast drops the fraction as that reader does: 12345.5 gives 12345.
    long whole = -99;
    EXPECT_EQ(ParseWholeNumberText(c.text, &whole), c.read);
    if (c.read) {
      EXPECT_EQ(whole, static_cast<long>(c.value));
    }
  }
}

TEST_F(ProgramFilesTest, NamesAndTheFileSetABackupCopies) {
  EXPECT_EQ(DailyDatabaseName(5), "DailyDB5");
  EXPECT_EQ(DailyDatabaseName(65535), "DailyDB65535");
  EXPECT_EQ(DatabaseFilePath("C:\\Data", "UserDB"), "C:\\Data\\UserDB.wde");

  // The folder carries a daily database's name, so matching names alone would wrongly list it.
  std::filesystem::create_directories(DataFile("DailyDB9.wde"));  // a folder is no database
  std::ofstream(DataFile("Notes.txt")) << "x";
  std::vector<std::string> files = DatabaseFileSet(kFolder);
  // The iterators below step three places from the start, so a shorter list has to end the test
  // here.
  ASSERT_GE(files.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(files.begin(), files.begin() + 3),
            (std::vector<std::string>{"FoodDB.wde", "ExerDB.wde", "UserDB.wde"}));
  // The three fixed databases must come first and in order; the daily ones are sorted here because
  // their order is not part of what is checked.
  std::vector<std::string> daily(files.begin() + 3, files.end());
  std::sort(daily.begin(), daily.end());
  EXPECT_EQ(daily, (std::vector<std::string>{"DailyDB0.wde", PlanFileName(plan_.ProgramID)}));
}

}  // namespace
}  // namespace tv::test

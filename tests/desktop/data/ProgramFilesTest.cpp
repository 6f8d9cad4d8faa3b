// The program's files and state: file names and the file set, day arithmetic under different
// time zones, the state kept under the product key, and a new plan's daily database.
#include "desktop/data/ProgramFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <ctime>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "desktop/data/ProductKey.h"
#include "tests/support/ScopedTimeZone.h"
#include "tests/desktop/data/DailyRowsTestFixture.h"

namespace tv::test {
namespace {

// UTC, and a zone that skipped a whole calendar day (30 December 2011 never happened there) and
// keeps summer time: a count through the local clock loses or gains days in it.
constexpr const char* kZones[] = {"UTC", "Pacific/Apia"};

TEST(DayArithmeticTest, CountsAndMovesAcrossMonthEndsLeapYearsAndTimeZones) {
  struct Case {
    DWORD first, second;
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
      const long difference = DayDifference(c.first, c.second);
      DWORD date = c.first;
      ASSERT_TRUE(AddDays(date, difference));
      EXPECT_EQ(date, c.second);
      ASSERT_TRUE(AddDays(date, -difference));
      EXPECT_EQ(date, c.first);
    }
    // Every day of a plan through the skipped day is there once.
    std::vector<DWORD> days;
    for (DWORD date = 20111228; date <= 20120102;) {
      days.push_back(date);
      ASSERT_TRUE(AddDays(date, 1));
    }
    EXPECT_EQ(days, (std::vector<DWORD>{20111228, 20111229, 20111230, 20111231, 20120101, 20120102})) << zone;
  }
}

TEST(DayArithmeticTest, OutOfRangeMonthsAndDaysCarryOverAndAMoveBeyondThirtyTwoBitsFails) {
  for (const auto& [date, same] : {std::pair<DWORD, DWORD>{20050230, 20050302}, {20050001, 20041201},
                                   {20051301, 20060101}, {20050100, 20041231}}) {
    SCOPED_TRACE(date);
    EXPECT_EQ(DayDifference(date, same), 0);
    DWORD moved = date;
    ASSERT_TRUE(AddDays(moved, 0));
    EXPECT_EQ(moved, same);
  }
  DWORD beyond = 4294967295u;
  EXPECT_FALSE(AddDays(beyond, 1));
  EXPECT_EQ(beyond, 4294967295u) << "a failed move leaves the date alone";
}

TEST(DayArithmeticTest, BackupIsDueOnceADayAndTodayIsTheLocalDate) {
  EXPECT_TRUE(BackupIsDue(0, 20050101));
  EXPECT_TRUE(BackupIsDue(20041231, 20050101));
  EXPECT_FALSE(BackupIsDue(20050101, 20050101));
  EXPECT_FALSE(BackupIsDue(20050102, 20050101)) << "a backup dated later (clock set back) is not repeated";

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
  ApplyPlanDefaults(plan);
  EXPECT_EQ(plan.DefaultCaloriesLevel, 2500);
  plan.DefaultCaloriesLevel = 1500;
  ApplyPlanDefaults(plan);
  EXPECT_EQ(plan.DefaultCaloriesLevel, 1500) << "a level of its own stays";

  for (const auto& [start, end, allowed] : {std::tuple{20050101u, 20051231u, true}, std::tuple{20050101u, 20060101u, false},
                                            std::tuple{20040101u, 20041230u, true}, std::tuple{20040101u, 20041231u, false}}) {
    SCOPED_TRACE(testing::Message() << start << " to " << end);
    plan.StartDate = start;
    plan.EndDate = end;
    EXPECT_EQ(PlanLengthAllowed(plan), allowed);
  }
}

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

  std::filesystem::create_directories(DataFile("DailyDB9.wde"));  // a folder is no database
  std::ofstream(DataFile("Notes.txt")) << "x";
  std::vector<std::string> files = DatabaseFileSet(kFolder);
  ASSERT_GE(files.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(files.begin(), files.begin() + 3),
            (std::vector<std::string>{"FoodDB.wde", "ExerDB.wde", "UserDB.wde"}));
  std::vector<std::string> daily(files.begin() + 3, files.end());
  std::sort(daily.begin(), daily.end());
  EXPECT_EQ(daily, (std::vector<std::string>{"DailyDB0.wde", PlanFileName(plan_.ProgramID)}));
}

// The product key's state through the data layer's calls, each opening the key for itself.
class ProductKeyStateTest : public DataLayerTest {
 protected:
  void CreateKey() {
    HKEY created = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, kProductRegistryKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                             &created, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(created);
  }
  // The value's type and bytes as stored; type REG_NONE and no bytes when it is not there.
  static std::pair<DWORD, std::vector<BYTE>> Stored(const char* name) {
    HKEY key = OpenProductKey();
    if (key == nullptr) return {REG_NONE, {}};
    DWORD type = REG_NONE;
    std::vector<BYTE> bytes(1024);
    DWORD size = static_cast<DWORD>(bytes.size());
    if (RegQueryValueEx(key, name, nullptr, &type, bytes.data(), &size) != ERROR_SUCCESS) {
      type = REG_NONE;
      size = 0;
    }
    RegCloseKey(key);
    bytes.resize(size);
    return {type, bytes};
  }
  static void Store(const char* name, DWORD type, const std::vector<BYTE>& bytes) {
    HKEY key = OpenProductKey();
    ASSERT_NE(key, nullptr);
    ASSERT_EQ(RegSetValueEx(key, name, 0, type, bytes.data(), static_cast<DWORD>(bytes.size())), ERROR_SUCCESS);
    RegCloseKey(key);
  }
  static std::vector<BYTE> Little(DWORD value) {
    return {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
            static_cast<BYTE>(value >> 24)};
  }
  // `text` in a zero-filled buffer of `size` bytes, as a text value is stored.
  static std::vector<BYTE> Padded(const std::string& text, std::size_t size) {
    std::vector<BYTE> bytes(size, 0);
    std::copy(text.begin(), text.end(), bytes.begin());
    return bytes;
  }
};

TEST_F(ProductKeyStateTest, WhatIsRecordedIsReadBackAndStoredWithItsNameTypeAndSize) {
  CreateKey();
  RecordedIds ids{5, 6};
  ASSERT_EQ(ReadCurrentUserAndPlan(&ids), KeyResult::kDone) << "missing values are no failure";
  EXPECT_EQ(ids.userId, 0u);
  EXPECT_EQ(ids.programId, 0u);
  LastBackup backup{20260101, "C:\\Old"};
  ASSERT_EQ(ReadLastBackup(&backup), KeyResult::kDone);
  EXPECT_EQ(backup.date, 0u) << "no backup yet";
  EXPECT_EQ(backup.folder, "");

  struct IdCase {
    DWORD user, plan;
    IdRecording how;
    DWORD recordedUser, recordedPlan;
  };
  for (const IdCase& c : {IdCase{7, 1000, IdRecording::kLargeAsZero, 7, 1000},
                          IdCase{1001, 3, IdRecording::kLargeAsZero, 0, 3},
                          IdCase{2, 65535, IdRecording::kLargeAsZero, 2, 0},
                          IdCase{1001, 65535, IdRecording::kAsTheyAre, 1001, 65535}}) {
    SCOPED_TRACE(testing::Message() << c.user << "/" << c.plan);
    ASSERT_EQ(RecordCurrentUserAndPlan(c.user, c.plan, c.how), KeyResult::kDone);
    ASSERT_EQ(ReadCurrentUserAndPlan(&ids), KeyResult::kDone);
    EXPECT_EQ(ids.userId, c.recordedUser);
    EXPECT_EQ(ids.programId, c.recordedPlan);
    EXPECT_EQ(Stored("CurrentUserID"), std::make_pair(REG_DWORD, Little(c.recordedUser)));
    EXPECT_EQ(Stored("CurrentProgramID"), std::make_pair(REG_DWORD, Little(c.recordedPlan)));
  }

  const std::string folder = "C:\\Backups\\" + std::string(300, 'x');
  ASSERT_EQ(RecordBackup(20260514, folder), KeyResult::kDone);
  ASSERT_EQ(ReadLastBackup(&backup), KeyResult::kDone);
  EXPECT_EQ(backup.date, 20260514u);
  EXPECT_EQ(backup.folder, folder.substr(0, kRegistryTextBufferSize - 1)) << "cut to fit its buffer";

  // Each value as a reader of the key finds it.
  struct StoredCase {
    const char* name;
    DWORD type;
    std::vector<BYTE> bytes;
  };
  ASSERT_EQ(RecordLastWeight(81.239f), KeyResult::kDone);
  const StoredCase stored[] = {
      {"LastWeight", REG_SZ, Padded("81.24", 48)},
      {"ModifyDate", REG_DWORD, {0xA2, 0x26, 0x35, 0x01}},
      {"SaveDirect", REG_SZ, Padded(folder.substr(0, kRegistryTextBufferSize - 1), kRegistryTextBufferSize)},
  };
  for (const StoredCase& c : stored) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Stored(c.name), std::make_pair(c.type, c.bytes));
  }
}

// The first-run mark keeps the type the installer gave it, as 4 zero bytes.
TEST_F(ProductKeyStateTest, TheFirstRunMarkBecomesZeroUnderItsOwnType) {
  CreateKey();
  struct Case {
    const char* what;
    DWORD type;  // REG_NONE: no value
    std::vector<BYTE> bytes;
    DWORD recordedType;
  };
  const Case cases[] = {
      {"none", REG_NONE, {}, REG_DWORD},
      {"a number", REG_DWORD, {1, 0, 0, 0}, REG_DWORD},
      {"bytes", REG_BINARY, {1, 0, 0, 0}, REG_BINARY},
      {"a short text", REG_SZ, {'1', 0}, REG_SZ},
      {"a longer value", REG_SZ, Padded("yes", 8), REG_DWORD},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HKEY key = OpenProductKey();
    ASSERT_NE(key, nullptr);
    (void)RegDeleteValue(key, "FirstRun");
    RegCloseKey(key);
    if (c.type != REG_NONE) Store("FirstRun", c.type, c.bytes);
    ASSERT_EQ(RecordFirstRunDone(), KeyResult::kDone);
    EXPECT_EQ(Stored("FirstRun"), std::make_pair(c.recordedType, std::vector<BYTE>{0, 0, 0, 0}));
  }
}

// Every call says when the key is not there, and every record when the registry cannot keep what
// it writes; a failed read answers the missing meaning, and each failure leaves a sentence.
TEST_F(ProductKeyStateTest, AMissingKeyOrARegistryThatCannotWriteIsAnsweredAsAFailure) {
  struct Case {
    const char* call;
    std::function<KeyResult()> run;
    bool writes;
  };
  RecordedIds ids;
  LastBackup backup;
  const Case cases[] = {
      {"ReadCurrentUserAndPlan", [&ids] { ids = {5, 6}; return ReadCurrentUserAndPlan(&ids); }, false},
      {"ReadLastBackup", [&backup] { backup = {20260101, "C:\\Old"}; return ReadLastBackup(&backup); }, false},
      {"RecordCurrentUserAndPlan", [] { return RecordCurrentUserAndPlan(3, 4, IdRecording::kAsTheyAre); }, true},
      {"RecordLastWeight", [] { return RecordLastWeight(70.5f); }, true},
      {"RecordBackup", [] { return RecordBackup(20260514, "C:\\Backups"); }, true},
      {"RecordFirstRunDone", [] { return RecordFirstRunDone(); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    theDataManager.ErrorText[0] = '\0';
    EXPECT_EQ(c.run(), KeyResult::kNoKey);
    EXPECT_STREQ(theDataManager.ErrorText, "The program's registry key is missing! Please install the program again.");
  }
  EXPECT_EQ(ids.userId, 0u);
  EXPECT_EQ(ids.programId, 0u);
  EXPECT_EQ(backup.date, 0u);
  EXPECT_EQ(backup.folder, "");

  // The registry writes a hive beside its file and renames it over: a folder in that place stops
  // every write, while reads go on.
  CreateKey();
  std::filesystem::create_directories(prefix_.file("registry/HKEY_LOCAL_MACHINE.reg.tmp"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    theDataManager.ErrorText[0] = '\0';
    EXPECT_EQ(c.run(), c.writes ? KeyResult::kFailed : KeyResult::kDone);
    EXPECT_STREQ(theDataManager.ErrorText,
                 c.writes ? "The program's settings could not be saved in the registry!" : "");
  }
  for (const char* name : {"CurrentUserID", "CurrentProgramID", "LastWeight", "ModifyDate", "SaveDirect", "FirstRun"}) {
    EXPECT_EQ(Stored(name).first, REG_NONE) << name;
  }
}

TEST_F(ProgramFilesTest, ANewPlansDailyDatabaseIsEmptiedAndGetsOneSummaryRowPerDay) {
  // A file left behind under the id the new plan will take.
  ProgramRec plan{0, user_.UserID, "Leap", 70, 65, 20240227, 20240302, 0, 0, 2500};
  ProgramRec next = plan;
  ASSERT_TRUE(users().InsertProgram(&next)) << error();
  ASSERT_TRUE(manager_.ChangeDailyDatabase(DailyDatabaseName(next.ProgramID).c_str()));
  AddDay(20240228, 99, 2000, next.ProgramID);

  int refusals = 0;
  ASSERT_TRUE(StartPlanDailyDatabase(manager_, next, plan_, [&] { ++refusals; }));
  EXPECT_EQ(refusals, 0) << error();
  CNoxRecordset rs;
  ASSERT_TRUE(daily().SelectDailySummaryRange(rs, next.ProgramID, 20240101, 20241231));
  std::vector<DWORD> dates;
  ASSERT_TRUE(datalayer::ForEachRow(rs, [&] {
    DailySummaryRec row;
    if (!daily().RsToVar(rs, row, true)) return false;
    EXPECT_EQ(row.SumyActivityLevel, kEstimatedDay);
    EXPECT_FLOAT_EQ(row.SumyCurrentWeight, 70);
    dates.push_back(row.SumyDate);
    return true;
  }));
  EXPECT_EQ(dates, (std::vector<DWORD>{20240227, 20240228, 20240229, 20240301, 20240302}));
}

}  // namespace
}  // namespace tv::test

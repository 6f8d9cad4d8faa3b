// What the data manager keeps for the program: the state kept under the product key, and a new
// plan's daily database.
#include "desktop/data/ProgramState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "desktop/data/ProductKey.h"
#include "desktop/data/ProgramFiles.h"
#include "tests/desktop/data/DailyRowsTestFixture.h"

namespace tv::test {
namespace {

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

class NewPlanTest : public DailyDayTest {};

TEST_F(NewPlanTest, ANewPlansDailyDatabaseIsEmptiedAndGetsOneSummaryRowPerDay) {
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

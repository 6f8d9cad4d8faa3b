// The whole device sync as a user starts it: the host program creates the registered provider's
// store from the built library, which lies in the folder of the desktop program's databases, and
// reports the status codes that run the sync.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/syncprovider/DeviceSyncFixture.h"
#include "tests/syncprovider/ProviderHost.h"

#if defined(TV_SYNCPROVIDER_LIBRARY) && defined(TV_ACTIVESYNC_HOST)

namespace tv::test {
namespace {

class DeviceSyncHostTest : public DeviceSyncTest {
 protected:
  void SetUp() override {
    DeviceSyncTest::SetUp();
    std::filesystem::copy_file(TV_SYNCPROVIDER_LIBRARY, DataFile("TrimvantageSync.so"));
    ASSERT_EQ(RunActiveSyncHost(prefix_, {"--install-activesync"}).exitCode, 0);
    const ProgramRun registered = RunActiveSyncHost(prefix_, {"--register", WinPath("TrimvantageSync.so")});
    ASSERT_EQ(registered.exitCode, 0) << registered.out << registered.err;
  }
  void Sync() {
    const ProgramRun run = RunActiveSyncHost(prefix_, {"--sync"});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("Status: Loading databases from device...\n"
                           "Status: Merging databases...\n"
                           "Status: Transfering databases to device...\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("Sync done.\n"), std::string::npos) << run.out;
  }
};

TEST_F(DeviceSyncHostTest, TheHostRunsTheWholeSyncAndASecondRunChangesNothing) {
  MakeDesktop();
  Sync();
  ExpectAllSidesEqual();
  for (const std::string& name : kFiles) EXPECT_EQ(RecordedTime(name), DeviceTime(name)) << name;
  const auto synced = Snapshot();
  Sync();
  EXPECT_EQ(Snapshot(), synced);

  EditDevice("FoodDB.wde", {"update FoodGroup set FoodGroupName = 'DEV' where FoodGroupID = 2"});
  Edit(WinPath("DailyDB1.wde"), {"update DailySummary set SumyActivityLevel = 3 where SumyDate = 20050101"});
  Sync();
  ExpectAllSidesEqual();
  EXPECT_EQ(Group2(WinPath("FoodDB.wde")), std::vector<std::string>{"DEV"});
  CNoxDatabase daily;
  ASSERT_EQ(daily.SetParams(kDataCreator, Device("DailyDB1.wde").c_str(), "DATA", &environment_), NOX_OK);
  ASSERT_EQ(daily.Open(), NOX_OK);
  EXPECT_EQ(Rows(daily, "DailySummary", {"SumyActivityLevel"}), std::vector<std::string>{"3"});
  for (const std::string& name : kFiles) EXPECT_EQ(RecordedTime(name), DeviceTime(name)) << name;
}

// A run the provider refused, or one in which a database did not come over, is no success: the
// host says so, the box's text says what happened, and the exit status is 1.
TEST_F(DeviceSyncHostTest, ARefusedRunAndAFailedDatabaseEndTheHostWithFailure) {
  MakeDesktop();
  auto expectFailure = [](const ProgramRun& run, const std::string& said) {
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_NE(run.err.find(said), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("ReportStatus(RSC_BEGIN_CHECK) failed"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("Sync failed.\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Sync done."), std::string::npos) << run.out;
  };
  {
    // The desktop program holds its food catalogue open.
    CNoxDatabase held;
    ASSERT_EQ(held.SetParams(kDataCreator, WinPath("FoodDB.wde").c_str(), "DATA", &environment_), NOX_OK);
    ASSERT_EQ(held.Open(), NOX_OK);
    const auto before = Snapshot();
    expectFailure(RunActiveSyncHost(prefix_, {"--sync"}), kLockText);
    EXPECT_EQ(Snapshot(), before);
  }
  Sync();
  // The device's food catalogue changed, and its copy cannot be written beside the desktop's.
  EditDevice("FoodDB.wde", {"update FoodGroup set FoodGroupName = 'DEV' where FoodGroupID = 2"});
  std::filesystem::create_directories(DataFile("FoodDB.wde.dev.tmp"));
  expectFailure(RunActiveSyncHost(prefix_, {"--sync"}), kFailuresText);
  std::filesystem::remove(DataFile("FoodDB.wde.dev.tmp"));
  Sync();
  EXPECT_EQ(Group2(WinPath("FoodDB.wde")), std::vector<std::string>{"DEV"});
}

}  // namespace
}  // namespace tv::test

#endif

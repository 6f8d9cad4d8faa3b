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

}  // namespace
}  // namespace tv::test

#endif

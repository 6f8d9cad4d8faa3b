// The whole device sync as a user starts it: the host program creates the registered provider's
// store from the built library, which lies in the folder of the desktop program's databases, and
// reports the status codes that run the sync.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "desktop/sync/SyncStamp.h"
#include "platform/win/WinFile.h"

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
    EXPECT_EQ(run.err.find("ReportStatus(RSC_BEGIN_CHECK) failed"), std::string::npos) << run.err;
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

// A run that ends at its nth write to the device, as one killed there, after its merge changed
// both copies: one clean run then gives the device the desktop's rows, and later changes of each
// side reach the other. The cut moves on write by write until a run ends before reaching it.
TEST_F(DeviceSyncHostTest, ARunCutAtAnyWriteToTheDeviceIsFinishedByTheNextRun) {
  MakeDesktop();
  Sync();
  bool reached = true;
  for (unsigned nth = 1; reached && !HasFailure(); ++nth) {
    SCOPED_TRACE("cut at CeWriteFile " + std::to_string(nth));
    const std::string desk = "DESK" + std::to_string(nth);
    Edit(WinPath("FoodDB.wde"), {"update FoodGroup set FoodGroupName = '" + desk + "' where FoodGroupID = 2",
                                 "INSERT INTO FoodGroup VALUES(" + std::to_string(10 + nth) + ",'" + desk + "')"});
    const ProgramRun cut =
        RunActiveSyncHost(prefix_, {"--sync"}, {{"TRIMVANTAGE_END_AT", "CeWriteFile " + std::to_string(nth)}});
    reached = cut.exitCode == win::kEndedAtFault;
    if (!reached) {
      EXPECT_EQ(cut.exitCode, 0) << cut.out << cut.err;
      EXPECT_GT(nth, 1u) << "no run reached the device";
    }
    Sync();
    ExpectAllSidesEqual();
    EXPECT_EQ(Group2(Device("FoodDB.wde")), std::vector<std::string>{desk});

    // The device changes the row it just got, the desktop another one.
    const std::string dev = "DEV" + std::to_string(nth);
    EditDevice("FoodDB.wde", {"update FoodGroup set FoodGroupName = '" + dev + "' where FoodGroupID = 2"});
    Edit(WinPath("FoodDB.wde"), {"update FoodGroup set FoodGroupName = '" + desk + "' where FoodGroupID = 3"});
    Sync();
    ExpectAllSidesEqual();
    for (const std::string& path : {WinPath("FoodDB.wde"), Device("FoodDB.wde")}) {
      CNoxDatabase db;
      ASSERT_EQ(db.SetParams(kDataCreator, path.c_str(), "DATA", &environment_), NOX_OK);
      ASSERT_EQ(db.Open(), NOX_OK) << path;
      EXPECT_EQ(Rows(db, "FoodGroup", {"FoodGroupName"}, "FoodGroupID = 2 or FoodGroupID = 3"),
                (std::vector<std::string>{dev, desk}))
          << path;
    }
  }
}

// The clock as TRIMVANTAGE_NOW gives it, in UTC.
std::vector<std::pair<std::string, std::string>> ClockAt(const std::string& now) {
  return {{"TRIMVANTAGE_NOW", now}, {"TZ", "UTC"}};
}

TEST_F(DeviceSyncHostTest, AClockOutsideTheStampsRangeIsRefusedAndOneAtItsTopStopsNoLaterStamp) {
  MakeDesktop();
  Sync();
  Edit(WinPath("FoodDB.wde"), {"update FoodGroup set FoodGroupName = 'WAITING' where FoodGroupID = 3"});
  for (const char* outside : {"1969-12-31 23:59:59", "2106-02-07 06:28:16"}) {
    SCOPED_TRACE(outside);
    const auto before = Snapshot();
    const ProgramRun refused = RunActiveSyncHost(prefix_, {"--sync"}, ClockAt(outside));
    EXPECT_EQ(refused.exitCode, 1) << refused.out << refused.err;
    EXPECT_NE(refused.err.find("Error: The computer's clock says " + std::string(outside) +
                               " UTC, outside the times a synchronization can record"),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(Snapshot(), before);
  }

  // A sync with the clock at the top of the range, and later ones with the clock put right:
  // every one stamps past the one before, and the device's changes keep coming over.
  const struct {
    const char* now;  // nullptr: the system's clock
    const char* name;
  } syncs[] = {{"2106-02-07 06:28:15", "AT THE TOP"}, {nullptr, "AFTER"}, {nullptr, "AGAIN"}};
  for (const auto& sync : syncs) {
    SCOPED_TRACE(sync.name);
    const std::uint32_t was = Stamp(WinPath("FoodDB.wde"));
    EditDevice("FoodDB.wde", {"update FoodGroup set FoodGroupName = '" + std::string(sync.name) +
                                  "' where FoodGroupID = 2"});
    const ProgramRun run = RunActiveSyncHost(prefix_, {"--sync"}, sync.now ? ClockAt(sync.now) : ClockAt(""));
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    ExpectAllSidesEqual();
    EXPECT_EQ(Group2(WinPath("FoodDB.wde")), std::vector<std::string>{sync.name});
    EXPECT_TRUE(SyncStampLater(Stamp(WinPath("FoodDB.wde")), was)) << Stamp(WinPath("FoodDB.wde")) << " after " << was;
    EXPECT_EQ(Stamp(Device("FoodDB.wde")), Stamp(WinPath("FoodDB.wde")));
  }
}

}  // namespace
}  // namespace tv::test

#endif

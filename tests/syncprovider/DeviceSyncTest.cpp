// Whole device sync runs over a desktop folder and the device's product folder: what each side
// holds afterwards (read back with the engine), the recorded file times, the merge of a pair, the
// daily databases of plans that are gone, files held by another program, and failed transfers.
#include "syncprovider/DeviceSync.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "desktop/sync/DatabasePair.h"
#include "desktop/sync/TableMerge.h"
#include "platform/ce/Rapi.h"
#include "platform/win/SyncRunLock.h"
#include "platform/win/WinFile.h"
#include "tests/support/StoppedImport.h"
#include "tests/syncprovider/DeviceSyncFixture.h"

namespace tv::test {
namespace {

TEST_F(DeviceSyncTest, AFirstRunFillsTheDeviceAndASecondChangesNothing) {
  MakeDesktop();
  Run();
  EXPECT_TRUE(boxes_.boxes.empty()) << boxes_.boxes.front().text;
  EXPECT_EQ(notify_.statuses, (std::vector<std::string>{"Loading databases from device...", "Merging databases...",
                                                        "Transfering databases to device..."}));
  ExpectAllSidesEqual();
  for (const std::string& name : kFiles) {
    SCOPED_TRACE(name);
    EXPECT_EQ(RecordedTime(name), DeviceTime(name));
    EXPECT_EQ(Stamp(WinPath(name)), Stamp(Device(name)));
    EXPECT_NE(Stamp(WinPath(name)), 0u);
  }
  EXPECT_EQ(Group2(Device("FoodDB.wde")), std::vector<std::string>{"VEGETABLES"});

  const auto before = Snapshot();
  Run();
  EXPECT_TRUE(boxes_.boxes.empty());
  EXPECT_EQ(Snapshot(), before);
}

// Stamps that differ say that something else wrote the desktop database since this pair's last
// sync (the HotSync, a reinstall): the device's changes still come in, and a row changed on both
// sides still goes by the rule; nothing is overwritten whole.
struct StampsAndRule {
  const char* name;
  int rule;
  bool desktopNewer;  // stamped later, as an import does
  bool deviceNewer;
  const char* deviceEdit;  // food group 2's new name on each side, or none
  const char* desktopEdit;
  const char* deviceAfter;
  const char* desktopAfter;
};
void PrintTo(const StampsAndRule& c, std::ostream* out) { *out << c.name; }

class DeviceSyncPairTest : public DeviceSyncTest, public testing::WithParamInterface<StampsAndRule> {};

TEST_P(DeviceSyncPairTest, GoesByTheConflictRuleWhateverItsStamps) {
  const StampsAndRule& c = GetParam();
  MakeSynced();
  ASSERT_TRUE(TheSettingsStore().WriteInt(kSyncOptionsSection, kConflictValueName, c.rule));
  const std::uint32_t synced = Stamp(WinPath("FoodDB.wde"));
  if (c.deviceEdit)
    EditDevice("FoodDB.wde",
               {std::string("update FoodGroup set FoodGroupName = '") + c.deviceEdit + "' where FoodGroupID = 2"});
  if (c.desktopEdit)
    Edit(WinPath("FoodDB.wde"),
         {std::string("update FoodGroup set FoodGroupName = '") + c.desktopEdit + "' where FoodGroupID = 2"});
  if (c.desktopNewer) SetStamp(WinPath("FoodDB.wde"), synced + 100);
  if (c.deviceNewer) {
    SetStamp(Device("FoodDB.wde"), synced + 100);
    EditDevice("FoodDB.wde", {});
  }

  Run();
  EXPECT_TRUE(boxes_.boxes.empty()) << boxes_.boxes.front().text;
  EXPECT_EQ(Group2(Device("FoodDB.wde")), std::vector<std::string>{c.deviceAfter});
  EXPECT_EQ(Group2(WinPath("FoodDB.wde")), std::vector<std::string>{c.desktopAfter});
  EXPECT_EQ(Content(WinPath("FoodDB.wde.dev")), Content(Device("FoodDB.wde")));
  // Both files took a new stamp that puts them past every stamp either had.
  EXPECT_EQ(Stamp(WinPath("FoodDB.wde")), Stamp(Device("FoodDB.wde")));
  EXPECT_GT(Stamp(WinPath("FoodDB.wde")), synced + (c.desktopNewer || c.deviceNewer ? 100 : 0));
  EXPECT_EQ(RecordedTime("FoodDB.wde"), DeviceTime("FoodDB.wde"));
  if (std::string(c.deviceAfter) == c.desktopAfter) ExpectAllSidesEqual();

  // Once merged the pair is quiet, whatever the rule left on each side.
  const auto merged = Snapshot();
  Run();
  EXPECT_EQ(Snapshot(), merged);
}

INSTANTIATE_TEST_SUITE_P(
    StampsAndRules, DeviceSyncPairTest,
    testing::Values(
        StampsAndRule{"DeviceEdit", kConflictNeither, false, false, "DEV", nullptr, "DEV", "DEV"},
        StampsAndRule{"DesktopEdit", kConflictNeither, false, false, nullptr, "DSK", "DSK", "DSK"},
        StampsAndRule{"BothDeviceWins", kConflictHandheldWins, false, false, "DEV", "DSK", "DEV", "DEV"},
        StampsAndRule{"BothDesktopWins", kConflictDesktopWins, false, false, "DEV", "DSK", "DSK", "DSK"},
        StampsAndRule{"BothNeitherWins", kConflictNeither, false, false, "DEV", "DSK", "DEV", "DSK"},
        StampsAndRule{"DesktopStampedLaterDeviceWins", kConflictHandheldWins, true, false, "DEV", "DSK", "DEV", "DEV"},
        StampsAndRule{"DeviceStampedLaterDesktopWins", kConflictDesktopWins, false, true, "DEV", "DSK", "DSK", "DSK"},
        StampsAndRule{"DesktopStampedLaterDeviceEdit", kConflictNeither, true, false, "DEV", nullptr, "DEV", "DEV"},
        StampsAndRule{"DeviceStampedLaterDesktopEdit", kConflictNeither, false, true, nullptr, "DSK", "DSK", "DSK"}),
    [](const testing::TestParamInfo<StampsAndRule>& info) { return std::string(info.param.name); });

TEST_F(DeviceSyncTest, PlansAddedOnEitherSideGetTheirDailyDatabaseAndPlansGoneLoseItEverywhere) {
  MakeSynced();
  // The desktop adds plan 3; the device removes plan 2 and adds plan 4 without its daily
  // database yet. Files that are not the product's stay as they are on both sides, and so does
  // the daily database the program keeps while no plan is chosen.
  AddPlan(WinPath("UserDB.wde"), 3);
  MakeDaily(3);
  EditDevice("UserDB.wde", {"delete Program where ProgramID = 2",
                            "insert into Program values(4,1,'PLAN',80,70,20050101,20050201,0,1,2500)"});
  MakeDaily(0);
  std::ofstream(DataFile("Notes.wde")) << "desktop notes";
  std::ofstream(Device("Notes.wde")) << "device notes";
  std::ofstream(Device("DailyDBx.wde")) << "not a plan's";

  Run();
  EXPECT_TRUE(boxes_.boxes.empty()) << boxes_.boxes.front().text;
  ExpectAllSidesEqual({"UserDB.wde", "DailyDB1.wde", "DailyDB3.wde"});
  for (const std::string& gone : {DataFile("DailyDB2.wde"), DataFile("DailyDB2.wde.dev"), Device("DailyDB2.wde")}) {
    EXPECT_FALSE(std::filesystem::exists(gone)) << gone;
  }
  // Plan 4's daily database exists nowhere yet: nothing is made for it.
  for (const std::string& none : {DataFile("DailyDB4.wde"), DataFile("DailyDB4.wde.dev"), Device("DailyDB4.wde")}) {
    EXPECT_FALSE(std::filesystem::exists(none)) << none;
  }
  EXPECT_TRUE(std::filesystem::exists(DataFile("DailyDB0.wde")));
  EXPECT_FALSE(std::filesystem::exists(Device("DailyDB0.wde")));
  EXPECT_EQ(Bytes("Notes.wde"), "desktop notes");
  EXPECT_FALSE(std::filesystem::exists(DataFile("Notes.wde.dev")));
  EXPECT_TRUE(std::filesystem::exists(Device("Notes.wde")));
  EXPECT_TRUE(std::filesystem::exists(Device("DailyDBx.wde")));
  EXPECT_TRUE(RecordedTime("Notes.wde").empty());

  // An empty plan table takes every plan's daily database.
  EditDevice("UserDB.wde", {"delete Program where ProgramID > 0"});
  Run();
  EXPECT_TRUE(boxes_.boxes.empty());
  for (const std::string name : {"DailyDB1.wde", "DailyDB3.wde"}) {
    EXPECT_FALSE(std::filesystem::exists(DataFile(name))) << name;
    EXPECT_FALSE(std::filesystem::exists(DataFile(name + std::string(".dev")))) << name;
    EXPECT_FALSE(std::filesystem::exists(Device(name))) << name;
  }
  EXPECT_TRUE(std::filesystem::exists(DataFile("DailyDB0.wde")));
}

TEST_F(DeviceSyncTest, AUserDatabaseThatCannotBeReadDeletesNoDailyDatabase) {
  MakeSynced();
  EditDevice("UserDB.wde", {"delete Program where ProgramID = 2"});
  std::ofstream(DataFile("UserDB.wde"), std::ios::binary | std::ios::trunc) << std::string(4096, '\x5A');

  Run();
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(boxes_.boxes[0].caption, "Trimvantage");
  EXPECT_EQ(boxes_.boxes[0].text.rfind(kFailuresText, 0), 0u) << boxes_.boxes[0].text;
  EXPECT_NE(boxes_.boxes[0].text.find("UserDB.wde"), std::string::npos);
  for (const std::string& kept : {DataFile("DailyDB2.wde"), DataFile("DailyDB2.wde.dev"), Device("DailyDB2.wde")}) {
    EXPECT_TRUE(std::filesystem::exists(kept)) << kept;
  }
  EXPECT_EQ(Bytes("UserDB.wde"), std::string(4096, '\x5A'));
  // The device's plan list did not come over: it is fetched again next time.
  EXPECT_TRUE(RecordedTime("UserDB.wde").empty());
  EXPECT_EQ(RecordedTime("FoodDB.wde"), DeviceTime("FoodDB.wde"));
}

// Each refusal says what stands in the way: only a database another program holds asks for
// Trimvantage to be closed.
TEST_F(DeviceSyncTest, AFileHeldByAnotherProgramOrAnUnknownFolderStopsTheRunBeforeAnythingChanges) {
  MakeSynced();
  EditDevice("FoodDB.wde", {"update FoodGroup set FoodGroupName = 'DEV' where FoodGroupID = 2"});
  Edit(WinPath("ExerDB.wde"), {"update ExerciseGroup set ExerciseGroupName = 'RUNNING' where ExerciseGroupID = 1"});

  enum class Setup { kDesktopHeld, kCopyHeld, kDeviceHeld, kNoDeviceFolder, kFolderForADatabase, kLinkOutOfTheDevice };
  const std::string moveAway = " Move it out of \\Program Files\\Zentrivex\\Trimvantage on the device and synchronize again.";
  const struct {
    const char* what;
    Setup setup;
    std::string text;
  } cases[] = {
      {"desktop database", Setup::kDesktopHeld, kLockText},
      {"device copy", Setup::kCopyHeld, kLockText},
      {"device database", Setup::kDeviceHeld, kLockText},
      {"no product folder on the device", Setup::kNoDeviceFolder,
       "Error: Can't load files from the device. The device has no folder \\Program Files\\Zentrivex\\Trimvantage. "
       "Install Trimvantage on the device and synchronize again."},
      {"a folder named as a device database", Setup::kFolderForADatabase,
       "Error: DailyDB9.wde on the device is a folder, not a Trimvantage database." + moveAway},
      {"a device database that leads out of the device", Setup::kLinkOutOfTheDevice,
       "Error: DailyDB9.wde on the device cannot be opened: Permission to use that file or folder was refused." +
           moveAway},
  };
  const std::string away = prefix_.file("device/Program Files/Zentrivex/Away");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HANDLE desktop = INVALID_HANDLE_VALUE;
    HANDLE device = INVALID_HANDLE_VALUE;
    switch (c.setup) {
      case Setup::kDesktopHeld:
      case Setup::kCopyHeld:
        desktop = CreateFileA(WinPath(c.setup == Setup::kDesktopHeld ? "UserDB.wde" : "DailyDB2.wde.dev").c_str(),
                              GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(desktop, INVALID_HANDLE_VALUE);
        break;
      case Setup::kDeviceHeld:
        device = CeCreateFile(L"\\Program Files\\Zentrivex\\Trimvantage\\DailyDB1.wde", GENERIC_READ, FILE_SHARE_READ,
                              nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(device, INVALID_HANDLE_VALUE);
        break;
      case Setup::kNoDeviceFolder: std::filesystem::rename(Device(""), away); break;
      case Setup::kFolderForADatabase: std::filesystem::create_directory(Device("DailyDB9.wde")); break;
      case Setup::kLinkOutOfTheDevice: std::filesystem::create_symlink(DataFile("FoodDB.wde"), Device("DailyDB9.wde")); break;
    }
    const auto before = Snapshot();
    EXPECT_FALSE(Run()) << "a refused run is no success";
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].text, c.text);
    EXPECT_EQ(boxes_.boxes[0].caption, "Trimvantage");
    EXPECT_EQ(Snapshot(), before);
    EXPECT_TRUE(notify_.statuses.empty());

    // Without a notify object the run shows nothing.
    EXPECT_FALSE(CDeviceSync(nullptr, kFolder).Run());
    EXPECT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(Snapshot(), before);
    boxes_.boxes.clear();
    if (desktop != INVALID_HANDLE_VALUE) CloseHandle(desktop);
    if (device != INVALID_HANDLE_VALUE) CeCloseHandle(device);
    if (c.setup == Setup::kNoDeviceFolder) std::filesystem::rename(away, Device(""));
    if (c.setup == Setup::kFolderForADatabase || c.setup == Setup::kLinkOutOfTheDevice) {
      std::filesystem::remove(Device("DailyDB9.wde"));
    }
  }
  // A HotSync running on the installation: the device sync does not start beside it.
  {
    const SyncRunLock hotSync(kFolder);
    ASSERT_TRUE(hotSync.Held());
    const auto held = Snapshot();
    EXPECT_FALSE(Run()) << "a refused run is no success";
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].text,
              "Error: A HotSync or an import of Trimvantage is running. Please synchronize again when it has ended.");
    EXPECT_EQ(Snapshot(), held);
    boxes_.boxes.clear();
  }
  // A library that cannot tell its own folder takes no other folder for it.
  const auto before = Snapshot();
  EXPECT_FALSE(CDeviceSync(&notify_, "").Run());
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(boxes_.boxes[0].text, "Error: Can't find the folder of the Trimvantage databases.");
  EXPECT_EQ(Snapshot(), before);
  boxes_.boxes.clear();

  EXPECT_TRUE(Run());
  EXPECT_TRUE(boxes_.boxes.empty());
  ExpectAllSidesEqual();
  EXPECT_EQ(Group2(WinPath("FoodDB.wde")), std::vector<std::string>{"DEV"});
}

// A run that merged and uploaded everything but could not record the device files' times did
// not end: it fails and says so, and the next run fetches the device's databases again.
TEST_F(DeviceSyncTest, ARunThatCannotRecordTheDeviceFilesTimesFailsAndSaysSo) {
  MakeSynced();
  EditDevice("FoodDB.wde", {"update FoodGroup set FoodGroupName = 'DEV' where FoodGroupID = 2"});
  win::ArmFileStepFault(win::kRegistryWriteStep, 1, win::FileFault::kStop);
  const bool ran = Run();
  const bool given = win::FileFaultGiven();
  win::DisarmFileFault();
  ASSERT_TRUE(given);
  EXPECT_FALSE(ran);
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(boxes_.boxes[0].text.rfind("Error: The databases were synchronized, but the times of the device's files "
                                       "could not be recorded.",
                                       0),
            0u)
      << boxes_.boxes[0].text;
  EXPECT_NE(boxes_.boxes[0].text.find("ERROR: the time of FoodDB.wde cannot be recorded."), std::string::npos)
      << boxes_.boxes[0].text;
  ExpectAllSidesEqual();
  EXPECT_TRUE(RecordedTime("FoodDB.wde").empty());
  boxes_.boxes.clear();

  EXPECT_TRUE(Run());
  EXPECT_TRUE(boxes_.boxes.empty());
  ExpectAllSidesEqual();
  EXPECT_EQ(Group2(Device("FoodDB.wde")), std::vector<std::string>{"DEV"});
  for (const std::string& name : kFiles) EXPECT_EQ(RecordedTime(name), DeviceTime(name)) << name;
}

// An import stopped while it put its databases in place, the built food database beside the live
// one set aside: the run first finishes or undoes it, as the program's next start would, so that
// the device's change goes into the database the desktop keeps. A record it cannot trust stops the
// run before anything is read or written.
TEST_F(DeviceSyncTest, AnImportStoppedHalfWayIsSettledBeforeTheMerge) {
  MakeSynced();
  for (const StoppedImportCase& c : kStoppedImportCases) {
    SCOPED_TRACE(c.what);
    EditDevice("FoodDB.wde", {std::string("update FoodGroup set FoodGroupName = '") + c.peerName +
                              "' where FoodGroupID = 2"});
    std::filesystem::copy_file(DataFile("FoodDB.wde"), DataFile("FoodDB.wde.importing"));
    Edit(WinPath("FoodDB.wde.importing"),
         {std::string("update FoodGroup set FoodGroupName = '") + c.builtName + "' where FoodGroupID = 1"});
    const std::string record = FoodPlacementRecord(DataFile("FoodDB.wde.importing"));
    std::filesystem::rename(DataFile("FoodDB.wde"), DataFile("FoodDB.wde.before-import"));
    if (c.builtInPlace) std::filesystem::rename(DataFile("FoodDB.wde.importing"), DataFile("FoodDB.wde"));
    std::ofstream(DataFile("Import.placement"), std::ios::binary) << record;

    EXPECT_TRUE(Run());
    EXPECT_TRUE(boxes_.boxes.empty()) << boxes_.boxes.front().text;
    for (const char* left : kPlacementFiles) EXPECT_FALSE(Exists(left)) << left;
    EXPECT_EQ(Group2(WinPath("FoodDB.wde")), std::vector<std::string>{c.peerName});
    EXPECT_EQ(GroupName(WinPath("FoodDB.wde"), 1) == std::vector<std::string>{c.builtName}, c.builtInPlace);
    ExpectAllSidesEqual();
  }

  // The same state under a record cut off before its last line end.
  EditDevice("FoodDB.wde", {"update FoodGroup set FoodGroupName = 'DEV WAITING' where FoodGroupID = 2"});
  std::filesystem::copy_file(DataFile("FoodDB.wde"), DataFile("FoodDB.wde.importing"));
  const std::string record = FoodPlacementRecord(DataFile("FoodDB.wde.importing"));
  std::filesystem::rename(DataFile("FoodDB.wde"), DataFile("FoodDB.wde.before-import"));
  std::ofstream(DataFile("Import.placement"), std::ios::binary) << record.substr(0, record.size() - 1);
  const auto before = Snapshot();
  notify_.statuses.clear();
  EXPECT_FALSE(Run()) << "a refused run is no success";
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(boxes_.boxes[0].text.rfind(
                "Error: The record of an interrupted import \"C:\\Data\\Import.placement\" cannot be used: line 3 "
                "has no end.",
                0),
            0u)
      << boxes_.boxes[0].text;
  EXPECT_EQ(Snapshot(), before);
  EXPECT_TRUE(notify_.statuses.empty());
}

// A transfer that fails on its nth read from the device (the download) or write to it (the upload).
struct TransferFault {
  bool writes;
  unsigned nth;
  win::FileFault fault;
};
void PrintTo(const TransferFault& c, std::ostream* out) {
  *out << (c.writes ? "write " : "read ") << c.nth << (c.fault == win::FileFault::kShort ? " short" : " failed");
}

class DeviceSyncTransferTest : public DeviceSyncTest, public testing::WithParamInterface<TransferFault> {};

TEST_P(DeviceSyncTransferTest, AFailedTransferLosesNothingAndTheNextRunEndsWithAllSidesEqual) {
  const TransferFault& c = GetParam();
  MakeSynced();
  EditDevice("FoodDB.wde", {"update FoodGroup set FoodGroupName = 'DEV' where FoodGroupID = 2"});
  Edit(WinPath("FoodDB.wde"), {"update FoodGroup set FoodGroupName = 'DSK' where FoodGroupID = 3"});
  const std::string deviceBefore = [&] {
    std::ifstream in(Device("FoodDB.wde"), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();

  ce::TransferFaults().Arm(c.writes, c.nth, c.fault);
  Run();
  const bool given = ce::TransferFaults().Given();
  ce::TransferFaults().Disarm();
  ASSERT_TRUE(given);
  if (c.fault == win::FileFault::kShort && !c.writes) {
    // A short read is no failure: the rest is read next.
    EXPECT_TRUE(boxes_.boxes.empty()) << boxes_.boxes.front().text;
  } else {
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].text.rfind(kFailuresText, 0), 0u) << boxes_.boxes[0].text;
    EXPECT_NE(boxes_.boxes[0].text.find("FoodDB.wde"), std::string::npos) << boxes_.boxes[0].text;
    // The device keeps its whole old file. A file that did not come over gets no recorded time;
    // one that did not go over comes back into its copy, whose time is then the device file's.
    std::ifstream in(Device("FoodDB.wde"), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), deviceBefore);
    if (c.writes) {
      std::ifstream copy(DataFile("FoodDB.wde.dev"), std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copy), {}), deviceBefore);
      EXPECT_EQ(RecordedTime("FoodDB.wde"), DeviceTime("FoodDB.wde"));
    } else {
      EXPECT_TRUE(RecordedTime("FoodDB.wde").empty());
    }
  }
  for (const std::string& left : {DataFile("FoodDB.wde.dev.tmp"), Device("FoodDB.wde.tmp")}) {
    EXPECT_FALSE(std::filesystem::exists(left)) << left;
  }
  boxes_.boxes.clear();

  Run();
  EXPECT_TRUE(boxes_.boxes.empty()) << boxes_.boxes.front().text;
  ExpectAllSidesEqual();
  EXPECT_EQ(Group2(Device("FoodDB.wde")), std::vector<std::string>{"DEV"});
  const std::vector<const char*> names = {"FoodGroupName"};
  CNoxDatabase device;
  ASSERT_EQ(device.SetParams(kDataCreator, Device("FoodDB.wde").c_str(), "DATA", &environment_), NOX_OK);
  ASSERT_EQ(device.Open(), NOX_OK);
  EXPECT_EQ(Rows(device, "FoodGroup", names, "FoodGroupID = 3"), std::vector<std::string>{"DSK"});
  EXPECT_EQ(RecordedTime("FoodDB.wde"), DeviceTime("FoodDB.wde"));
}

INSTANTIATE_TEST_SUITE_P(ReadsAndWrites, DeviceSyncTransferTest,
                         testing::Values(TransferFault{false, 1, win::FileFault::kFail},
                                         TransferFault{false, 2, win::FileFault::kFail},
                                         TransferFault{false, 1, win::FileFault::kShort},
                                         TransferFault{true, 1, win::FileFault::kFail},
                                         TransferFault{true, 2, win::FileFault::kFail},
                                         TransferFault{true, 1, win::FileFault::kShort}),
                         [](const testing::TestParamInfo<TransferFault>& info) {
                           return std::string(info.param.writes ? "Write" : "Read") + std::to_string(info.param.nth) +
                                  (info.param.fault == win::FileFault::kShort ? "Short" : "Failed");
                         });

// A desktop change merged into the device copy that never reached the device is no value the
// device's later edits were made against: a row both changed goes by the conflict rule, and a
// row only the desktop changed still goes to the device.
TEST_F(DeviceSyncTest, ADeviceEditOfARowWhoseDesktopChangeNeverArrivedGoesByTheConflictRule) {
  MakeSynced();
  Edit(WinPath("FoodDB.wde"), {"update FoodGroup set FoodGroupName = 'DSK' where FoodGroupID = 2",
                               "update FoodGroup set FoodGroupName = 'DSK3' where FoodGroupID = 3"});
  ce::TransferFaults().Arm(true, 1, win::FileFault::kFail);
  Run();
  ce::TransferFaults().Disarm();
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  boxes_.boxes.clear();

  EditDevice("FoodDB.wde", {"update FoodGroup set FoodGroupName = 'DEV' where FoodGroupID = 2"});
  Run();
  EXPECT_TRUE(boxes_.boxes.empty()) << boxes_.boxes.front().text;
  // The rule is "neither": each side keeps its own row.
  EXPECT_EQ(Group2(WinPath("FoodDB.wde")), std::vector<std::string>{"DSK"});
  EXPECT_EQ(Group2(Device("FoodDB.wde")), std::vector<std::string>{"DEV"});
  CNoxDatabase device;
  ASSERT_EQ(device.SetParams(kDataCreator, Device("FoodDB.wde").c_str(), "DATA", &environment_), NOX_OK);
  ASSERT_EQ(device.Open(), NOX_OK);
  EXPECT_EQ(Rows(device, "FoodGroup", {"FoodGroupName"}, "FoodGroupID = 3"), std::vector<std::string>{"DSK3"});
}

// The device's program stopped (killed, its battery out) at its nth write of a statement that
// renames every food group: the device file holds part of it, the journal beside it the rest.
class DeviceSyncStoppedTest : public DeviceSyncTest, public testing::WithParamInterface<unsigned> {};

TEST_P(DeviceSyncStoppedTest, ADeviceDatabaseLeftInTheMiddleOfAChangeSitsOutUntilItsProgramOpensIt) {
  MakeSynced();
  Edit(WinPath("FoodDB.wde"), {"update FoodGroup set FoodGroupName = 'DSK' where FoodGroupID = 3"});
  EditDevice("UserDB.wde", {"update UserProfile set UserName = 'DEV' where UserID = 1"});
  const std::vector<std::string> deviceBefore = Content(Device("FoodDB.wde"));
  {
    CNoxDatabase db;
    ASSERT_EQ(db.SetParams(kDataCreator, Device("FoodDB.wde").c_str(), "DATA", &environment_), NOX_OK);
    ASSERT_EQ(db.Open(), NOX_OK);
    win::ArmFileFault(true, GetParam(), win::FileFault::kStop);
    EXPECT_NE(CNoxTable(db.GetHandle()).ExecuteUpdate("update FoodGroup set FoodGroupName = 'HALF' where FoodGroupID >= 1"),
              NOX_OK);
    (void)db.Close();
    const bool given = win::FileFaultGiven();
    win::DisarmFileFault();
    ASSERT_TRUE(given);
  }
  const std::string journal = Device("FoodDB.wde-journal");
  ASSERT_TRUE(std::filesystem::exists(journal));
  const std::map<std::string, std::string> stopped = Snapshot();
  auto bytes = [&](const std::string& path) {
    return stopped.at(std::filesystem::relative(path, prefix_.path()).string());
  };
  const std::string deskCopy = bytes(DataFile("FoodDB.wde.dev"));

  Run();
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(boxes_.boxes[0].text.rfind(kFailuresText, 0), 0u) << boxes_.boxes[0].text;
  EXPECT_NE(boxes_.boxes[0].text.find("FoodDB.wde on the device was left in the middle of a change"), std::string::npos)
      << boxes_.boxes[0].text;
  // Nothing of the half statement came over, and the device keeps both of its files for its
  // program's next open; the other databases synced.
  const std::map<std::string, std::string> after = Snapshot();
  for (const std::string& kept : {Device("FoodDB.wde"), journal, DataFile("FoodDB.wde.dev")}) {
    const std::string key = std::filesystem::relative(kept, prefix_.path()).string();
    ASSERT_TRUE(after.count(key)) << kept;
    EXPECT_EQ(after.at(key), stopped.at(key)) << kept;
  }
  EXPECT_EQ(bytes(DataFile("FoodDB.wde.dev")), deskCopy);
  EXPECT_TRUE(RecordedTime("FoodDB.wde").empty());
  ExpectAllSidesEqual({"UserDB.wde", "ExerDB.wde", "DailyDB1.wde", "DailyDB2.wde"});
  const std::vector<std::string> users = Content(WinPath("UserDB.wde"));
  EXPECT_TRUE(std::any_of(users.begin(), users.end(), [](const std::string& row) {
    return row.find("DEV") != std::string::npos;
  })) << "the device's change of another database came over";
  boxes_.boxes.clear();

  // The device's program opens the database: its journal puts back the file the statement began on.
  EXPECT_EQ(Content(Device("FoodDB.wde")), deviceBefore);
  EXPECT_FALSE(std::filesystem::exists(journal));
  EXPECT_TRUE(Run());
  EXPECT_TRUE(boxes_.boxes.empty()) << boxes_.boxes.front().text;
  ExpectAllSidesEqual();
  for (const std::string& path : {WinPath("FoodDB.wde"), Device("FoodDB.wde")}) {
    CNoxDatabase db;
    ASSERT_EQ(db.SetParams(kDataCreator, path.c_str(), "DATA", &environment_), NOX_OK);
    ASSERT_EQ(db.Open(), NOX_OK) << path;
    EXPECT_EQ(Rows(db, "FoodGroup", {"FoodGroupName"}, "FoodGroupName = 'HALF'"), std::vector<std::string>{}) << path;
    EXPECT_EQ(Rows(db, "FoodGroup", {"FoodGroupName"}, "FoodGroupID = 3"), std::vector<std::string>{"DSK"}) << path;
  }
}

// Before the file changed, with one group renamed and with two of the three.
INSTANTIATE_TEST_SUITE_P(AtAWrite, DeviceSyncStoppedTest, testing::Values(3u, 7u, 11u),
                         [](const testing::TestParamInfo<unsigned>& info) {
                           return "Write" + std::to_string(info.param);
                         });

// The same with the journal's header damaged since: nothing tells what the statement changed, so
// the file sits out as well, and keeps its journal.
TEST_F(DeviceSyncTest, ADeviceDatabaseBesideADamagedJournalSitsOut) {
  MakeSynced();
  {
    CNoxDatabase db;
    ASSERT_EQ(db.SetParams(kDataCreator, Device("FoodDB.wde").c_str(), "DATA", &environment_), NOX_OK);
    ASSERT_EQ(db.Open(), NOX_OK);
    win::ArmFileFault(true, 7, win::FileFault::kStop);
    EXPECT_NE(CNoxTable(db.GetHandle()).ExecuteUpdate("update FoodGroup set FoodGroupName = 'HALF' where FoodGroupID >= 1"),
              NOX_OK);
    (void)db.Close();
    win::DisarmFileFault();
  }
  const std::string journal = Device("FoodDB.wde-journal");
  std::string damaged;
  {
    std::ifstream in(journal, std::ios::binary);
    damaged.assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_GT(damaged.size(), 44u);
  damaged[9] = static_cast<char>(damaged[9] ^ 0x24);  // the length before the statement
  std::ofstream(journal, std::ios::binary | std::ios::trunc) << damaged;
  const std::map<std::string, std::string> stopped = Snapshot();

  Run();
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_NE(boxes_.boxes[0].text.find("FoodDB.wde on the device was left in the middle of a change"), std::string::npos)
      << boxes_.boxes[0].text;
  const std::map<std::string, std::string> after = Snapshot();
  for (const std::string& kept : {Device("FoodDB.wde"), journal}) {
    const std::string key = std::filesystem::relative(kept, prefix_.path()).string();
    ASSERT_TRUE(after.count(key)) << kept;
    EXPECT_EQ(after.at(key), stopped.at(key)) << kept;
  }
}

TEST_F(DeviceSyncTest, AJournalLeftBetweenStatementsHoldsNothingBack) {
  MakeSynced();
  // The device's program ended its statement and was then stopped with the database open: its
  // journal stays beside the file, cleared.
  std::string cleared;
  {
    CNoxDatabase db;
    ASSERT_EQ(db.SetParams(kDataCreator, Device("FoodDB.wde").c_str(), "DATA", &environment_), NOX_OK);
    ASSERT_EQ(db.Open(), NOX_OK);
    Exec(db, "update FoodGroup set FoodGroupName = 'DEV' where FoodGroupID = 2");
    std::ifstream in(Device("FoodDB.wde-journal"), std::ios::binary);
    cleared.assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_GE(cleared.size(), 4u);
  EXPECT_EQ(cleared.substr(0, 4), std::string(4, '\0')) << "a journal whose statement ended";
  std::ofstream(Device("FoodDB.wde-journal"), std::ios::binary) << cleared;
  struct stat st {};
  ASSERT_EQ(stat(Device("FoodDB.wde").c_str(), &st), 0);
  const timespec times[2] = {st.st_atim, {st.st_mtim.tv_sec + 10, st.st_mtim.tv_nsec}};
  ASSERT_EQ(utimensat(AT_FDCWD, Device("FoodDB.wde").c_str(), times, 0), 0);

  EXPECT_TRUE(Run());
  EXPECT_TRUE(boxes_.boxes.empty()) << boxes_.boxes.front().text;
  ExpectAllSidesEqual();
  EXPECT_EQ(Group2(WinPath("FoodDB.wde")), std::vector<std::string>{"DEV"});
}

}  // namespace
}  // namespace tv::test

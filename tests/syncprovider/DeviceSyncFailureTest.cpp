// Device syncs that meet a failure the system names: a full disk on the desktop, a damaged
// database on either side. Each run fails, says which file on which side and why in the system's
// words, and what to do; nothing is lost, and once that is done the next run ends with every side
// equal. And a run after cut ones removes what they left beside the desktop's databases.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/win/WinFile.h"
#include "tests/support/DesktopLeftovers.h"
#include "tests/syncprovider/DeviceSyncFixture.h"

namespace tv::test {
namespace {

namespace fs = std::filesystem;

enum class Cause { kDesktopDiskFull, kDamagedDesktopFile, kDamagedDeviceFile };
struct FailureCase {
  const char* name;
  Cause cause;
  std::string said;
  const char* file = "FoodDB.wde";  // the database the cause is on
};
void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

const FailureCase kFailureCases[] = {
    {"DesktopDiskFull", Cause::kDesktopDiskFull,
     "C:\\Data\\FoodDB.wde.dev on the desktop: There is no space left on the disk. Make room on the desktop's disk "
     "and synchronize again."},
    {"DamagedDesktopDatabase", Cause::kDamagedDesktopFile,
     "C:\\Data\\FoodDB.wde on the desktop: The file is damaged and cannot be read. Put back a copy of it from a "
     "backup, or delete it on the desktop: the next synchronization then makes it again from the device's."},
    {"DamagedDeviceDatabase", Cause::kDamagedDeviceFile,
     "FoodDB.wde on the device: The file is damaged and cannot be read. Put back a copy of it from a backup, or "
     "delete it on the device: the next synchronization then makes it again from the desktop's."},
    // The plans that say which daily databases there are come from the user database.
    {"DamagedDesktopUserDatabase", Cause::kDamagedDesktopFile,
     "The plans of the user database cannot be read, so no daily database is merged or deleted. "
     "C:\\Data\\UserDB.wde on the desktop: The file is damaged and cannot be read. Put back a copy of it from a "
     "backup, or delete it on the desktop: the next synchronization then makes it again from the device's.",
     "UserDB.wde"},
};

class DeviceSyncFailureTest : public DeviceSyncTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(DeviceSyncFailureTest, FailsTheRunAndSaysWhereAndWhyAndLosesNothing) {
  const FailureCase& c = GetParam();
  const std::string garbage(4096, '\x5A');
  MakeSynced();
  EditDevice("FoodDB.wde", {"update FoodGroup set FoodGroupName = 'DEV' where FoodGroupID = 2"});
  Edit(WinPath("FoodDB.wde"), {"update FoodGroup set FoodGroupName = 'DSK' where FoodGroupID = 3"});
  switch (c.cause) {
    case Cause::kDesktopDiskFull: win::ArmFileFault(true, 1, win::FileFault::kFull); break;
    case Cause::kDamagedDesktopFile:
      std::ofstream(DataFile(c.file), std::ios::binary | std::ios::trunc) << garbage;
      break;
    case Cause::kDamagedDeviceFile:
      std::ofstream(Device(c.file), std::ios::binary | std::ios::trunc) << garbage;
      break;
  }
  const auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string desktopBefore = read(DataFile(c.file));
  const std::string deviceBefore = read(Device(c.file));

  EXPECT_FALSE(Run()) << "a failed run is no success";
  const bool full = win::FileFaultGiven();
  win::DisarmFileFault();
  EXPECT_EQ(full, c.cause == Cause::kDesktopDiskFull);
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  const std::string& text = boxes_.boxes[0].text;
  EXPECT_EQ(text.rfind(kFailuresText, 0), 0u) << text;
  const std::size_t said = text.find(c.said);
  ASSERT_NE(said, std::string::npos) << text;
  // What to do ends the line: nothing after it reads as part of the advice.
  const std::size_t after = said + c.said.size();
  EXPECT_TRUE(after == text.size() || text[after] == '\n') << text;
  EXPECT_EQ(text.find("Palm Device"), std::string::npos) << text;
  // A time the run had to forget is no time it failed to forget.
  EXPECT_EQ(text.find("cannot be forgotten"), std::string::npos) << text;
  // Neither side's database took anything from a run that failed on it.
  EXPECT_EQ(read(DataFile(c.file)), desktopBefore);
  EXPECT_EQ(read(Device(c.file)), deviceBefore);
  boxes_.boxes.clear();

  // What the box says to do, then a run that ends with every side equal and every edit kept.
  if (c.cause == Cause::kDamagedDesktopFile) fs::remove(DataFile(c.file));
  if (c.cause == Cause::kDamagedDeviceFile) fs::remove(Device(c.file));
  const bool foodLost = std::string(c.file) == "FoodDB.wde";
  EXPECT_TRUE(Run());
  EXPECT_TRUE(boxes_.boxes.empty()) << boxes_.boxes.front().text;
  ExpectAllSidesEqual();
  if (c.cause != Cause::kDamagedDesktopFile || !foodLost) {
    EXPECT_EQ(GroupName(Device("FoodDB.wde"), 3), std::vector<std::string>{"DSK"});
  }
  if (c.cause != Cause::kDamagedDeviceFile || !foodLost) {
    EXPECT_EQ(GroupName(WinPath("FoodDB.wde"), 2), std::vector<std::string>{"DEV"});
  }
  boxes_.boxes.clear();
}

// The copies cut runs left beside the desktop's databases go with the next run, and nothing else
// of a like name does.
TEST_F(DeviceSyncTest, ARunRemovesWhatCutRunsLeftBesideTheDesktopsDatabasesAndNothingElse) {
  MakeSynced();
  const PlantedLeftovers planted = PlantDesktopLeftovers([&](const std::string& name) { return DataFile(name); });
  EXPECT_TRUE(Run());
  EXPECT_TRUE(boxes_.boxes.empty()) << boxes_.boxes.front().text;
  for (const std::string& name : planted.left) EXPECT_FALSE(fs::exists(DataFile(name))) << name;
  for (const std::string& name : planted.kept) EXPECT_TRUE(fs::exists(DataFile(name))) << name;
  ExpectAllSidesEqual();
}

INSTANTIATE_TEST_SUITE_P(Causes, DeviceSyncFailureTest, testing::ValuesIn(kFailureCases),
                         [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tv::test

// A device sync cut at its writes in turn, as a process killed there leaves its files: at writes to
// the desktop's files (WriteFile N) and at writes to the device (CeWriteFile N), on either path a
// pair goes: by place (only the desktop and the device changed since the device's last sync) or
// by key (a HotSync wrote the desktop since). Each cut is followed by a desktop edit (and the
// deletion of the device's new row when the cut run brought it in), a device edit of a row the cut
// run may have brought in, a HotSync and one clean device sync (or the device sync
// first, so that no HotSync clears what the cut run left on the desktop before the device sync
// sees it), which must leave the desktop and the device with the same rows and every edit among
// them; one more HotSync carries the device's edits to the handheld, which then holds the same
// rows too.
//
// The run is cut in a child of this process, which ends at the chosen write (the product's own
// fault switch ends it there); the HotSync is the host program with the built conduit, on the same
// machine. What follows a cut depends only on the files the cut leaves, once each database beside
// a journal is put back as the next program to open it puts it back; cuts that leave the same
// files (within one statement, or within the build of a copy that is thrown away) are followed up
// once. A clean run counts the writes first. Every write is cut in the first and the last
// kEveryAtEnds of a run (the copies' first writes; the stamps, the upload's end and the recorded
// times); between them a stride gives at most kBetween cuts, so that a run of a few hundred writes
// costs minutes under the sanitizers, not a quarter of an hour. A cut one past the counted writes
// must find the run ended: the last write was among those cut.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <iterator>
#include <limits>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/NoxClasses.h"
#include "platform/ce/Rapi.h"
#include "platform/win/Registry.h"
#include "platform/win/WinFile.h"
#include "tests/support/ChildProgram.h"
#include "tests/syncprovider/DeviceSyncFixture.h"

#if defined(TV_HOTSYNC_HOST) && defined(TV_CONDUIT_LIBRARY) && defined(TV_PDBTOOL_PATH)

namespace tv::test {
namespace {

namespace fs = std::filesystem;

constexpr char kUninstallKey[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Zentrivex Technology Trimvantage for PalmOS";

struct CutSweep {
  bool byKey;
  bool device;           // CeWriteFile, else WriteFile
  bool deviceSyncFirst;  // the clean device sync comes before the HotSync that follows a cut
};
void PrintTo(const CutSweep& sweep, std::ostream* out) {
  *out << (sweep.byKey ? "by key, " : "by place, ") << (sweep.device ? "CeWriteFile" : "WriteFile")
       << (sweep.deviceSyncFirst ? ", device sync first" : "");
}

constexpr unsigned kEveryAtEnds = 16;
constexpr unsigned kBetween = 24;

// The writes of a run of `total` writes that the sweep cuts at, in order.
std::vector<unsigned> CutPoints(unsigned total) {
  std::vector<unsigned> points;
  const unsigned tail = total > kEveryAtEnds ? total - kEveryAtEnds : 0;
  const unsigned stride = tail > kEveryAtEnds ? std::max(1u, (tail - kEveryAtEnds + kBetween - 1) / kBetween) : 1;
  for (unsigned nth = 1; nth <= total; nth = (nth < kEveryAtEnds || nth >= tail) ? nth + 1 : std::min(nth + stride, tail)) {
    points.push_back(nth);
  }
  return points;
}

class DeviceSyncCutSweepTest : public DeviceSyncTest, public testing::WithParamInterface<CutSweep> {
 protected:
  void SetUp() override {
    DeviceSyncTest::SetUp();
    // The HotSync works in the desktop folder, as an installation there leaves it.
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kUninstallKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::string folder = kFolder;
    EXPECT_EQ(RegSetValueExA(key, "InstallPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                             static_cast<DWORD>(folder.size() + 1)),
              ERROR_SUCCESS);
    RegCloseKey(key);
    Host({"--add-user", "Ann"});
    Host({"--register", TV_CONDUIT_LIBRARY, "--creator", "V318"});

    MakeDesktop();
    Edit(WinPath("FoodDB.wde"), {"INSERT INTO FoodSubGroup VALUES(1,104,'OWN')"});
    Shrink();
    fs::create_directories(prefix_.file("handheld/Ann/ram"));
    for (const char* base : {"FoodDB", "ExerDB", "UserDB"}) {
      Tool({"create", "--name", base, DataFile(std::string(base) + ".wde"), HandheldFile(base)});
    }
  }
  void TearDown() override {
    fs::remove_all(saved_);
    DeviceSyncTest::TearDown();
  }

  // Every database of the desktop copied into a file of a small capacity, which the whole copies
  // of a sync keep: each write of such a copy is one more cut.
  void Shrink() {
    static constexpr NOX_DBSIZES kSmall = {256, 512, 128};
    for (const std::string& name : kFiles) {
      CNoxDatabase source;
      CNoxDatabase small;
      ASSERT_EQ(source.SetParams(kDataCreator, WinPath(name).c_str(), "DATA", &environment_), NOX_OK);
      ASSERT_EQ(small.SetParams(kDataCreator, WinPath(name + ".small").c_str(), "DATA", &environment_), NOX_OK);
      ASSERT_EQ(source.Open(), NOX_OK) << name;
      ASSERT_EQ(source.CopyTo(&small, true, &kSmall), NOX_OK) << name << ": " << source.GetErrorText();
      ASSERT_EQ(small.HotSyncClearRec(false), NOX_OK);
      ASSERT_EQ(small.Close(), NOX_OK);
      ASSERT_EQ(source.Close(), NOX_OK);
      fs::rename(DataFile(name + ".small"), DataFile(name));
    }
  }

  std::string HandheldFile(const std::string& base) const { return prefix_.file("handheld/Ann/ram/" + base + ".pdb"); }
  std::vector<std::pair<std::string, std::string>> Environment() const {
    return {{"TRIMVANTAGE_PREFIX", prefix_.path()}, {"QT_QPA_PLATFORM", "offscreen"}, kNoReadingPauses};
  }
  void Host(const std::vector<std::string>& args) {
    const ProgramRun run = RunProgram(TV_HOTSYNC_HOST, args, Environment(), prefix_.path());
    EXPECT_EQ(run.exitCode, 0) << args[0] << "\n" << run.out << run.err;
  }
  void HotSync() { Host({"--user", "Ann", "--sync", "synchronize"}); }
  void Tool(const std::vector<std::string>& args) const {
    const ProgramRun run = RunProgram(TV_PDBTOOL_PATH, args, Environment(), prefix_.path());
    ASSERT_EQ(run.exitCode, 0) << args[0] << "\n" << run.out << run.err;
  }
  // The handheld's food database as the engine reads it: every row of every table.
  std::vector<std::string> HandheldFood() {
    const std::string file = DataFile("look.hh");
    Tool({"export", HandheldFile("FoodDB"), file});
    std::vector<std::string> rows = Content(WinPath("look.hh"), 1);
    fs::remove(file);
    fs::remove(file + ".pdbinfo");
    return rows;
  }
  // Statements on the handheld's food database, as the handheld application runs them.
  void EditHandheldFood(const std::string& statement) {
    const std::string file = DataFile("edit.hh");
    Tool({"export", HandheldFile("FoodDB"), file});
    {
      CNoxDatabase db;
      db.SetByteOrder(1);
      ASSERT_EQ(db.SetParams(kDataCreator, WinPath("edit.hh").c_str(), "DATA", &environment_), NOX_OK);
      ASSERT_EQ(db.Open(), NOX_OK);
      Exec(db, statement);
    }
    Tool({"import", file, HandheldFile("FoodDB")});
    fs::remove(file);
    fs::remove(file + ".pdbinfo");
  }

  // The folders the syncs write (the desktop's, the device's, the registry, the handheld and its
  // copies), put aside and put back with the files' times: a device file's time tells the next
  // sync whether it changed.
  static constexpr const char* kWritten[] = {"drive_c/Data", "device", "registry", "handheld", "palm"};
  static void CopyFolder(const fs::path& from, const fs::path& to) {
    fs::remove_all(to);
    fs::create_directories(to.parent_path());
    fs::copy(from, to, fs::copy_options::recursive);
    for (const auto& entry : fs::recursive_directory_iterator(from)) {
      if (entry.is_regular_file()) fs::last_write_time(to / fs::relative(entry.path(), from), entry.last_write_time());
    }
  }
  void SaveMachine() {
    for (const char* folder : kWritten) CopyFolder(prefix_.file(folder), saved_ / folder);
  }
  void RestoreMachine() {
    for (const char* folder : kWritten) CopyFolder(saved_ / folder, prefix_.file(folder));
  }

  // Arms the switch that counts the writes the sweep cuts at.
  void ArmWrites(unsigned nth, win::FileFault fault) {
    if (GetParam().device) {
      ce::TransferFaults().Arm(true, nth, fault);
    } else {
      win::ArmFileFault(true, nth, fault);
    }
  }

  // A device sync in a child process (so that nothing it keeps in memory outlives it) whose
  // switch is armed at the nth write the sweep counts; its exit code (kEndedAtFault when it ended
  // there). `counted`: where the child writes the number of writes it counted.
  int ChildRun(unsigned nth, win::FileFault fault, const std::string& counted = "") {
    const pid_t child = fork();
    if (child == 0) {
      ArmWrites(nth, fault);
      const bool ran = Run();
      if (!counted.empty()) {
        std::ofstream(counted) << (GetParam().device ? ce::TransferFaults().Count() : win::FileFaultCount());
      }
      std::_Exit(ran ? 0 : 1);
    }
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << "status " << status;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // The writes of a clean run from the saved machine, which is then put back.
  unsigned CountWrites() {
    const std::string counted = prefix_.path() + ".count";
    EXPECT_EQ(ChildRun(std::numeric_limits<unsigned>::max(), win::FileFault::kFail, counted), 0);
    unsigned count = 0;
    std::ifstream(counted) >> count;
    fs::remove(counted);
    RestoreMachine();
    return count;
  }
  // A device sync cut at the nth write the sweep counts; false when the run ended before it.
  bool CutRun(unsigned nth) {
    const int code = ChildRun(nth, win::FileFault::kEnd);
    EXPECT_TRUE(code == 0 || code == win::kEndedAtFault) << "exit code " << code;
    return code == win::kEndedAtFault;
  }

  // Puts back each desktop database a statement was cut in, as the next program to open it does,
  // and names what the cut left in the places a device sync writes: every file with its bytes,
  // the copies a run builds beside a file (".tmp") and the logs by their names alone.
  std::string CutState() {
    for (const auto& entry : fs::directory_iterator(DataFile(""))) {
      const std::string name = entry.path().filename().string();
      const std::string database = name.size() > 8 ? name.substr(0, name.size() - 8) : "";
      if (!name.ends_with("-journal") || database.ends_with(".tmp") || !fs::exists(DataFile(database))) continue;
      CNoxDatabase db;
      EXPECT_EQ(db.SetParams(kDataCreator, WinPath(database).c_str(), "DATA", &environment_), NOX_OK);
      EXPECT_EQ(db.Open(), NOX_OK) << database << ": " << db.GetErrorText();
    }
    std::string state;
    std::set<std::string> files;
    for (const char* folder : {"drive_c/Data", "device", "registry"}) {
      for (const auto& entry : fs::recursive_directory_iterator(prefix_.file(folder))) {
        if (entry.is_regular_file()) files.insert(fs::relative(entry.path(), prefix_.path()).string());
      }
    }
    for (const std::string& file : files) {
      state += file + "\n";
      const bool nameAlone = file.find(".tmp") != std::string::npos || file.ends_with(".txt") ||
                             file.ends_with(".lock") || file.ends_with(".Log");
      if (nameAlone) continue;
      std::ifstream in(prefix_.file(file), std::ios::binary);
      std::ostringstream bytes;
      bytes << in.rdbuf();
      state += std::to_string(std::hash<std::string>{}(bytes.str())) + "\n";
    }
    return state;
  }

  static bool Holds(const std::vector<std::string>& rows, const std::string& text) {
    return std::any_of(rows.begin(), rows.end(), [&](const std::string& row) { return row.find(text) != row.npos; });
  }

  const fs::path saved_ = prefix_.path() + ".saved";
  // One clock for every run of this process, behind the stamps the HotSync gives: the cuts of a
  // slice that leave the same files then leave the same bytes.
  ScopedClock clock_{2024, 1, 1, 12, 0, 0};
};

std::string FoodOf(const std::string& name) {
  return "insert into Food values (1, 104, '" + name + "', 1.5, 100, 80, 5, 1, 6, 0.5, 0, 0.2, 180, 70)";
}

TEST_P(DeviceSyncCutSweepTest, OneCleanRunAfterEachCutLeavesEverySideWithEveryEdit) {
  const CutSweep& sweep = GetParam();
  Edit(WinPath("FoodDB.wde"), {FoodOf("GONE OWN"), "INSERT INTO FoodGroup VALUES(4,'MEATS')"});
  HotSync();
  ASSERT_TRUE(Run()) << boxes_.boxes.front().text;
  std::vector<std::string> held = {"DESK OWN", "DEV OWN", "DESK BEFORE"};
  if (sweep.byKey) {
    EditHandheldFood(FoodOf("ANN OWN"));
    HotSync();
    held.push_back("ANN OWN");
  }
  Edit(WinPath("FoodDB.wde"),
       {FoodOf("DESK OWN"), "update FoodGroup set FoodGroupName = 'DESK BEFORE' where FoodGroupID = 3"});
  EditDevice("FoodDB.wde",
             {FoodOf("DEV OWN"), "update FoodGroup set FoodGroupName = 'DEV BEFORE' where FoodGroupID = 4"});
  ASSERT_FALSE(HasFailure());
  SaveMachine();

  const unsigned total = CountWrites();
  ASSERT_GT(total, 0u);
  std::set<std::string> followed;
  for (const unsigned nth : CutPoints(total)) {
    SCOPED_TRACE(testing::Message() << "cut at " << (sweep.device ? "CeWriteFile " : "WriteFile ") << nth);
    RestoreMachine();
    boxes_.boxes.clear();
    ASSERT_TRUE(CutRun(nth)) << "the run ended before its write " << nth << " of " << total;
    if (!followed.insert(CutState()).second) continue;

    const std::string edit = "DESK AFTER " + std::to_string(nth);
    Edit(WinPath("FoodDB.wde"), {"delete Food where FoodName = 'GONE OWN'",
                                 "update FoodGroup set FoodGroupName = '" + edit + "' where FoodGroupID = 2"});
    // The desktop deletes the device's new food when the cut run brought it in: the device's mark
    // on it is old, and the deletion the newest change of that row.
    const bool broughtIn = Holds(Content(WinPath("FoodDB.wde")), "DEV OWN");
    if (broughtIn) Edit(WinPath("FoodDB.wde"), {"delete Food where FoodName = 'DEV OWN'"});
    // The device edits again a row only it changed, which the cut run may have brought in.
    const std::string deviceEdit = "DEV AFTER " + std::to_string(nth);
    EditDevice("FoodDB.wde", {"update FoodGroup set FoodGroupName = '" + deviceEdit + "' where FoodGroupID = 4"});
    if (!sweep.deviceSyncFirst) HotSync();
    EXPECT_TRUE(Run()) << (boxes_.boxes.empty() ? "" : boxes_.boxes.front().text);
    ExpectAllSidesEqual();
    if (sweep.deviceSyncFirst) HotSync();
    // The device's edit reaches the handheld with the next HotSync, which finds nothing else to do.
    HotSync();
    const std::vector<std::string> desktop = Content(WinPath("FoodDB.wde"));
    EXPECT_EQ(HandheldFood(), desktop);
    EXPECT_EQ(Content(Device("FoodDB.wde")), desktop);
    std::vector<std::string> expected = held;
    expected.push_back(edit);
    expected.push_back(deviceEdit);
    if (broughtIn) std::erase(expected, "DEV OWN");
    for (const std::string& text : expected) EXPECT_TRUE(Holds(desktop, text)) << text << " is lost";
    EXPECT_FALSE(Holds(desktop, "GONE OWN")) << "a deleted row came back";
    EXPECT_FALSE(broughtIn && Holds(desktop, "DEV OWN")) << "the device's food the desktop deleted came back";
    if (HasFailure()) return;
  }
  RecordProperty("writes", static_cast<int>(total));
  RecordProperty("distinct_cuts", static_cast<int>(followed.size()));
  RestoreMachine();
  EXPECT_FALSE(CutRun(total + 1)) << "the run writes more than the " << total << " writes counted";
}

INSTANTIATE_TEST_SUITE_P(Paths, DeviceSyncCutSweepTest,
                         testing::Values(CutSweep{false, false, false}, CutSweep{true, false, false},
                                         CutSweep{false, true, false}, CutSweep{true, true, false},
                                         CutSweep{false, false, true}, CutSweep{true, false, true},
                                         CutSweep{false, true, true}, CutSweep{true, true, true}),
                         [](const testing::TestParamInfo<CutSweep>& info) {
                           return std::string(info.param.byKey ? "ByKey" : "ByPlace") +
                                  (info.param.device ? "CeWriteFile" : "WriteFile") +
                                  (info.param.deviceSyncFirst ? "DeviceSyncFirst" : "");
                         });

}  // namespace
}  // namespace tv::test

#endif

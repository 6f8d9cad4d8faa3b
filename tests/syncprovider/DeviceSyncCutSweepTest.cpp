// Each sync cut at every change it makes to a file, in turn, as a process killed there leaves its
// files: at each write, rename and delete (the desktop's files and the handheld's, or the device's),
// on the four roads a pair goes: the device sync by place (only the desktop and the device changed
// since the device's last sync) and by key (a HotSync wrote the desktop since), and the HotSync
// after a device sync changed the desktop and after a File/Export + File/Import replaced its
// databases. Before the cut run the peer (the device, or Ann's handheld) edits a row and adds one.
// After each cut the desktop edits the peer's row and deletes the peer's new row wherever the cut
// run brought them in (the peer's marks on them are old, the desktop's change the newest), and
// otherwise the device edits its row again; the desktop edits a row of its own and deletes another.
// Then a HotSync and one clean device sync (or, after a cut device sync at every even step, the
// device sync first, so that no HotSync clears what the cut run left on the desktop before the
// device sync sees it: each order follows up cuts all along the run) must leave the desktop and
// the device with the same rows, and one more HotSync the handheld too, with every later edit
// among them and no deleted row back.
//
// A device sync is cut in a child of this process, which ends at the chosen step (the product's
// own fault switch ends it there); a HotSync is the host program with the built conduit, ended at
// its chosen step by the same switch. What follows a cut depends only on the files the cut leaves,
// once each database beside a journal is put back as the next program to open it puts it back;
// cuts that leave the same files (within one statement, or within the build of a copy that is
// thrown away) are followed up once. A clean run counts the steps first (the host says how many it
// made when armed beyond its last). The steps of a road are split into slices, each slice a test
// of its own, so that the slices run side by side: every step is cut in one of them. A cut one past
// the counted steps must find the run ended: the last step was among those cut.
//
// Every step on the device is cut in every run of the tests; on the desktop and the handheld,
// every kStride-th step from the first (the same slices share them out), unless the environment
// sets TRIMVANTAGE_CUT_EVERY_STEP=1, which cuts every step there too. The whole sweep starts the
// host programs some twenty thousand times: about 6,400 s of processor time in the Release build,
// several times that under the sanitizers, far more than the tests' time allows, so it is run by
// hand before a change of the syncs lands (docs/testing.md). The stride still takes every road
// from the start of each run to its end, in both builds, for what the sanitizers watch for too.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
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

#if defined(TV_HOTSYNC_HOST) && defined(TV_CONDUIT_LIBRARY) && defined(TV_PDBTOOL_PATH) && defined(TV_SOAK_XCHG)

namespace tv::test {
namespace {

namespace fs = std::filesystem;

// Under the sanitizers a run costs several times what it costs in the Release build, and each
// slice starts by preparing its machine and counting its road's steps: fewer cuts, in fewer slices.
#if defined(__SANITIZE_ADDRESS__)
constexpr unsigned kStride = 32;
constexpr unsigned kHotSyncSlices = 3;
constexpr unsigned kDeviceSyncSlices = 2;
#else
constexpr unsigned kStride = 8;
constexpr unsigned kHotSyncSlices = 12;
constexpr unsigned kDeviceSyncSlices = 8;
#endif

unsigned DesktopStride() {
  const char* every = std::getenv("TRIMVANTAGE_CUT_EVERY_STEP");
  return every && std::string(every) == "1" ? 1 : kStride;
}

constexpr char kUninstallKey[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Zentrivex Technology Trimvantage for PalmOS";

// The road a sweep cuts, and on it which steps.
enum class Road { kDeviceByPlace, kDeviceByKey, kHotSyncAfterDeviceSync, kHotSyncAfterImport };
struct CutSweep {
  Road road;
  bool device;      // a device sync's steps on the device, else on the desktop
  unsigned slice;   // the steps n = k * Stride() + 1 with k % Slices() == slice
  bool HotSyncCut() const { return road == Road::kHotSyncAfterDeviceSync || road == Road::kHotSyncAfterImport; }
  bool ByKey() const { return road != Road::kDeviceByPlace; }
  // The clean device sync comes before the HotSync that follows the cut at step n: after a cut
  // device sync, at every other step, so that each order follows up the cuts all along the run.
  bool DeviceSyncFirst(unsigned n) const { return !HotSyncCut() && n % 2 == 0; }
  // A sync makes some hundreds to some two thousand steps on the desktop and the handheld, each
  // cut followed by runs of the host programs (a cut HotSync is itself a start of the host), and
  // a device sync a few on the device: the slices even out the time of the tests.
  unsigned Slices() const {
    if (device) return 1;
    return HotSyncCut() ? kHotSyncSlices : kDeviceSyncSlices;
  }
  // A device sync makes a few steps on the device: each is cut in every run.
  unsigned Stride() const { return device ? 1 : DesktopStride(); }
};
std::string SweepName(const CutSweep& sweep) {
  const char* road = sweep.road == Road::kDeviceByPlace            ? "ByPlace"
                     : sweep.road == Road::kDeviceByKey            ? "ByKey"
                     : sweep.road == Road::kHotSyncAfterDeviceSync ? "HotSyncAfterDeviceSync"
                                                                   : "HotSyncAfterImport";
  const char* steps = sweep.HotSyncCut() ? "" : sweep.device ? "Device" : "Desktop";
  return std::string(road) + steps + "Slice" +
         std::to_string(sweep.slice);
}
void PrintTo(const CutSweep& sweep, std::ostream* out) { *out << SweepName(sweep); }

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
  // File/Export of the desktop's databases to a folder and File/Import of them back, as the
  // program's menu runs them.
  void ExportAndImport() {
    fs::create_directories(prefix_.file("drive_c/exchanged"));
    for (const char* command : {"export", "import"}) {
      const ProgramRun run = RunProgram(TV_SOAK_XCHG, {command, "C:\\exchanged", kFolder}, Environment(), prefix_.path());
      ASSERT_EQ(run.exitCode, 0) << command << "\n" << run.out << run.err;
    }
    fs::remove_all(prefix_.file("drive_c/exchanged"));
  }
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
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &utc);
    cutClock_ = text;
    for (const char* folder : kWritten) CopyFolder(prefix_.file(folder), saved_ / folder);
  }
  void RestoreMachine() {
    for (const char* folder : kWritten) CopyFolder(saved_ / folder, prefix_.file(folder));
  }

  // Arms the switch that counts the steps the sweep cuts at: writes, renames and deletes.
  void ArmSteps(unsigned nth, win::FileFault fault) {
    if (GetParam().device) {
      ce::TransferFaults().ArmSteps(win::kChangeSteps, nth, fault);
    } else {
      win::ArmFileStepFault(win::kChangeSteps, nth, fault);
    }
  }

  // A device sync in a child process (so that nothing it keeps in memory outlives it) whose
  // switch is armed at the nth step the sweep counts; its exit code (kEndedAtFault when it ended
  // there). `counted`: where the child writes the number of steps it counted.
  int ChildRun(unsigned nth, win::FileFault fault, const std::string& counted = "") {
    const pid_t child = fork();
    if (child == 0) {
      ArmSteps(nth, fault);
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
  // A HotSync whose host ends at its nth write, rename or delete of a file.
  ProgramRun CutHotSync(unsigned nth) {
    std::vector<std::pair<std::string, std::string>> set = Environment();
    set.emplace_back("TRIMVANTAGE_END_AT", "FileChange " + std::to_string(nth));
    set.emplace_back("TRIMVANTAGE_NOW", cutClock_);
    set.emplace_back("TZ", "UTC");
    const ProgramRun run = RunProgram(TV_HOTSYNC_HOST, {"--user", "Ann", "--sync", "synchronize"}, set, prefix_.path());
    EXPECT_TRUE(run.exitCode == 0 || run.exitCode == win::kEndedAtFault) << run.exitCode << "\n" << run.out << run.err;
    return run;
  }
  // The steps of a clean run from the saved machine, which is then put back: the host armed
  // beyond its last step says how many its sync made, and the steps of its exit that follow are
  // those at which a cut still ends the run.
  unsigned CountSteps() {
    unsigned count = 0;
    if (GetParam().HotSyncCut()) {
      RestoreMachine();
      const ProgramRun run = CutHotSync(1000000);
      constexpr char kCounted[] = "File changes: ";
      const std::size_t at = run.out.rfind(kCounted);
      EXPECT_EQ(run.exitCode, 0);
      EXPECT_NE(at, std::string::npos) << run.out;
      if (at != std::string::npos) count = static_cast<unsigned>(std::stoul(run.out.substr(at + sizeof kCounted - 1)));
      while (count > 0 && CutRun(count + 1)) ++count;
    } else {
      const std::string counted = prefix_.path() + ".count";
      EXPECT_EQ(ChildRun(std::numeric_limits<unsigned>::max(), win::FileFault::kFail, counted), 0);
      std::ifstream(counted) >> count;
      fs::remove(counted);
    }
    RestoreMachine();
    return count;
  }
  // The run of the sweep, from the saved machine, cut at the nth step the sweep counts; false when
  // the run ended before it.
  bool CutRun(unsigned nth) {
    RestoreMachine();
    if (GetParam().HotSyncCut()) return CutHotSync(nth).exitCode == win::kEndedAtFault;
    const int code = ChildRun(nth, win::FileFault::kEnd);
    EXPECT_TRUE(code == 0 || code == win::kEndedAtFault) << "exit code " << code;
    return code == win::kEndedAtFault;
  }

  // Puts back each desktop database a statement was cut in, as the next program to open it does,
  // and names what the cut left in the places a sync writes: every file with its bytes,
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
    for (const char* folder : kWritten) {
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
  // The clock of every cut HotSync, the moment the machine was saved: the cuts that leave the same
  // files then leave the same bytes.
  std::string cutClock_;
  // One clock for every run of this process, behind the stamps the HotSync gives: the cuts of a
  // slice that leave the same files then leave the same bytes.
  ScopedClock clock_{2024, 1, 1, 12, 0, 0};
};

std::string FoodOf(const std::string& name) {
  return "insert into Food values (1, 104, '" + name + "', 1.5, 100, 80, 5, 1, 6, 0.5, 0, 0.2, 180, 70)";
}

// Whether the food `name` of these rows has these calories.
bool HasCalories(const std::vector<std::string>& rows, const std::string& name, int calories) {
  const std::string value = "|" + std::to_string(calories) + ".00|";
  return std::any_of(rows.begin(), rows.end(), [&](const std::string& row) {
    return row.rfind("Food: ", 0) == 0 && row.find("|" + name + "|") != row.npos && row.find(value) != row.npos;
  });
}

TEST_P(DeviceSyncCutSweepTest, OneCleanRunAfterEachCutLeavesEverySideWithEveryEdit) {
  const CutSweep& sweep = GetParam();
  Edit(WinPath("FoodDB.wde"), {FoodOf("GONE OWN"), FoodOf("ANN BASE"), "INSERT INTO FoodGroup VALUES(4,'MEATS')"});
  HotSync();
  ASSERT_TRUE(Run()) << boxes_.boxes.front().text;
  std::vector<std::string> held = {"DESK OWN", "DESK BEFORE"};
  if (sweep.ByKey()) {
    EditHandheldFood(FoodOf("ANN OWN"));
    HotSync();
    held.push_back("ANN OWN");
  }
  Edit(WinPath("FoodDB.wde"),
       {FoodOf("DESK OWN"), "update FoodGroup set FoodGroupName = 'DESK BEFORE' where FoodGroupID = 3"});
  // The peer's edit of a row and its new row, which the cut run carries: the device's of a food
  // group, the handheld's of a food's calories.
  const std::string peerNew = sweep.HotSyncCut() ? "ANN NEW" : "DEV OWN";
  EditDevice("FoodDB.wde",
             {FoodOf("DEV OWN"), "update FoodGroup set FoodGroupName = 'DEV BEFORE' where FoodGroupID = 4"});
  if (sweep.HotSyncCut()) {
    held.push_back("DEV OWN");
    held.push_back("DEV BEFORE");
    EditHandheldFood(FoodOf("ANN NEW"));
    EditHandheldFood("update Food set Calories = 63 where FoodName = 'ANN BASE'");
    // The device's changes reach the desktop now, or with the clean runs after the cut.
    if (sweep.road == Road::kHotSyncAfterDeviceSync) {
      ASSERT_TRUE(Run()) << boxes_.boxes.front().text;
    } else {
      ExportAndImport();
    }
  }
  ASSERT_FALSE(HasFailure());
  SaveMachine();

  const unsigned total = CountSteps();
  ASSERT_GT(total, 0u);
  std::set<std::string> followed;
  unsigned cuts = 0;
  for (unsigned nth = sweep.slice * sweep.Stride() + 1; nth <= total; nth += sweep.Slices() * sweep.Stride()) {
    SCOPED_TRACE(testing::Message() << SweepName(sweep) << ": cut at step " << nth << " of " << total);
    boxes_.boxes.clear();
    ASSERT_TRUE(CutRun(nth)) << "the run ended before its step " << nth << " of " << total;
    ++cuts;
    if (!followed.insert(CutState()).second) continue;

    const std::string edit = "DESK AFTER " + std::to_string(nth);
    Edit(WinPath("FoodDB.wde"), {"delete Food where FoodName = 'GONE OWN'",
                                 "update FoodGroup set FoodGroupName = '" + edit + "' where FoodGroupID = 2"});
    std::vector<std::string> expected = held;
    expected.push_back(edit);
    // Where the cut run brought the peer's edit and its new row in, the desktop changes that row
    // again and deletes the new one: the peer's marks on them are old, the desktop's change the
    // newest. Otherwise the peer's changes are still to come, and the device edits its row again.
    const std::vector<std::string> before = Content(WinPath("FoodDB.wde"));
    const bool editBroughtIn = sweep.HotSyncCut() ? HasCalories(before, "ANN BASE", 63) : Holds(before, "DEV BEFORE");
    const bool newBroughtIn = Holds(before, peerNew);
    // The calories of the handheld's edited food that every side must end with.
    int calories = sweep.HotSyncCut() ? 63 : 80;
    if (editBroughtIn && sweep.HotSyncCut()) {
      Edit(WinPath("FoodDB.wde"), {"update Food set Calories = 73 where FoodName = 'ANN BASE'"});
      calories = 73;
    } else if (editBroughtIn) {
      const std::string deskEdit = "DESK ON DEV " + std::to_string(nth);
      Edit(WinPath("FoodDB.wde"), {"update FoodGroup set FoodGroupName = '" + deskEdit + "' where FoodGroupID = 4"});
      expected.push_back(deskEdit);
    } else if (!sweep.HotSyncCut()) {
      const std::string deviceEdit = "DEV AFTER " + std::to_string(nth);
      EditDevice("FoodDB.wde", {"update FoodGroup set FoodGroupName = '" + deviceEdit + "' where FoodGroupID = 4"});
      expected.push_back(deviceEdit);
    }
    if (newBroughtIn) {
      Edit(WinPath("FoodDB.wde"), {"delete Food where FoodName = '" + peerNew + "'"});
    } else {
      expected.push_back(peerNew);
    }
    if (!sweep.DeviceSyncFirst(nth)) HotSync();
    EXPECT_TRUE(Run()) << (boxes_.boxes.empty() ? "" : boxes_.boxes.front().text);
    if (sweep.DeviceSyncFirst(nth)) HotSync();
    ExpectAllSidesEqual();
    // The device's edit reaches the handheld with the next HotSync, which finds nothing else to do.
    HotSync();
    const std::vector<std::string> desktop = Content(WinPath("FoodDB.wde"));
    EXPECT_EQ(HandheldFood(), desktop);
    EXPECT_EQ(Content(Device("FoodDB.wde")), desktop);
    for (const std::string& text : expected) EXPECT_TRUE(Holds(desktop, text)) << text << " is lost";
    if (sweep.HotSyncCut()) {
      EXPECT_TRUE(HasCalories(desktop, "ANN BASE", calories)) << calories << " calories are lost";
    }
    EXPECT_FALSE(Holds(desktop, "GONE OWN")) << "a deleted row came back";
    EXPECT_FALSE(newBroughtIn && Holds(desktop, peerNew)) << "the peer's new row the desktop deleted came back";
    EXPECT_FALSE(!sweep.HotSyncCut() && editBroughtIn && Holds(desktop, "DEV BEFORE")) << "the device's edit the desktop changed again came back";
    if (HasFailure()) return;
  }
  RecordProperty("steps", static_cast<int>(total));
  RecordProperty("cuts", static_cast<int>(cuts));
  RecordProperty("distinct_cuts", static_cast<int>(followed.size()));
  std::printf("%s: %u steps, %u cut, %zu followed up\n", SweepName(sweep).c_str(), total, cuts, followed.size());
  if (sweep.slice == 0) {
    EXPECT_FALSE(CutRun(total + 1)) << "the run makes more than the " << total << " steps counted";
  }
}

// Every road, each of its steps in one of its slices.
std::vector<CutSweep> Sweeps() {
  std::vector<CutSweep> sweeps;
  for (const Road road : {Road::kDeviceByPlace, Road::kDeviceByKey}) {
    for (const bool device : {false, true}) {
      for (unsigned slice = 0; slice < CutSweep{road, device, 0}.Slices(); ++slice) sweeps.push_back({road, device, slice});
    }
  }
  for (const Road road : {Road::kHotSyncAfterDeviceSync, Road::kHotSyncAfterImport}) {
    for (unsigned slice = 0; slice < CutSweep{road, false, 0}.Slices(); ++slice) sweeps.push_back({road, false, slice});
  }
  return sweeps;
}

INSTANTIATE_TEST_SUITE_P(Roads, DeviceSyncCutSweepTest, testing::ValuesIn(Sweeps()),
                         [](const testing::TestParamInfo<CutSweep>& info) { return SweepName(info.param); });

}  // namespace
}  // namespace tv::test

#endif

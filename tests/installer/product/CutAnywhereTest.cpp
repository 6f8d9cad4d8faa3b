// Setup and the uninstall of the product, each ended at every change it makes (a file written,
// renamed or deleted, a registry key made or deleted, a value set or deleted), as a kill there ends
// them, and then what a user does next: the uninstall entry's command, when the entry holds one,
// and Setup and then the command when that does not end the matter. Each road ends with nothing
// of the product on the machine but what a whole installation and uninstall keep (the user's
// catalogues, the product's key, the uninstaller and the language library beside Windows, the
// files queued for the handhelds), or with a message that is no "removed" and an exit code of 1.
//
// The setup folder is the build's, with the real provider library (its registration is the
// point) and the setup program; the program and the conduit are small stand-ins, which Setup only
// copies and registers by name.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "platform/ce/Repl.h"
#include "platform/win/Prefix.h"
#include "platform/win/Registry.h"
#include "platform/win/WinFile.h"
#include "platform/win/WinShell.h"
#include "tests/support/ChildProgram.h"
#include "tests/support/ScopedPrefix.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

constexpr char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr char kEntryKey[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Zentrivex Technology Trimvantage for PalmOS";
constexpr char kSharedDllsKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

void MakeKey(HKEY root, const char* path) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), ERROR_SUCCESS);
  RegCloseKey(key);
}

// A copy of a folder's tree, links as links.
void CopyTree(const std::string& from, const std::string& to) {
  fs::remove_all(to);
  fs::create_directories(to);
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
}

// What the machine holds, as entries that must match one for one: each file (by a digest of its
// bytes) and folder under the prefix, and each key and value of the registry, read from the hive
// files as they stand (the registry's lock and temporary files are its own business).
using Machine = std::map<std::string, std::string>;

// The folders of a test made in memory where the machine has a memory file system: every run
// here copies a hundred megabytes and flushes them to the disk, which a disk shared by many
// tests makes slow and memory makes quick. Set before the fixture's folders are made, and put back
// after they are gone.
class TemporaryFoldersInMemory {
 protected:
  TemporaryFoldersInMemory() {
    if (const char* was = std::getenv("TMPDIR")) previous_ = was;
    std::error_code ignored;
    if (fs::is_directory("/dev/shm", ignored) && ::access("/dev/shm", W_OK) == 0) setenv("TMPDIR", "/dev/shm", 1);
  }
  ~TemporaryFoldersInMemory() {
    if (previous_) {
      setenv("TMPDIR", previous_->c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }

 private:
  std::optional<std::string> previous_;
};

class CutAnywhereTest : public TemporaryFoldersInMemory, public testing::Test {
 protected:
  void SetUp() override {
    // Two releases of the setup folder: the second's files are newer, as an upgrade's are.
    for (const auto& [folder, time, program] :
         {std::tuple{&first_, 1800000000, "program 1"}, std::tuple{&second_, 1900000000, "program 2"}}) {
      for (const auto& entry : fs::directory_iterator(TV_SETUP_FOLDER)) {
        fs::copy(entry.path(), folder->path(), fs::copy_options::overwrite_existing);
      }
      WriteBytes(folder->file("00000010"), program);
      WriteBytes(folder->file("00000014"), std::string("conduit of ") + program);
      for (const char* package : {"00000010", "00000013", "00000014", "00000015", "00000016", "00000020", "00000021"}) {
        fs::last_write_time(folder->file(package), fs::file_time_type::clock::from_sys(
                                                       std::chrono::system_clock::from_time_t(time)));
      }
    }
    // Palm Desktop with two HotSync users, as the HotSync host makes it; the keys Windows and the
    // device sync host have, so that the provider registers itself whole.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--add-user", "Ann", "--card"}, std::vector<std::string>{"--add-user", "Bob"}}) {
      const tv::test::ProgramRun added = Run(HOTSYNC_HOST, args);
      ASSERT_EQ(added.exitCode, 0) << added.err;
    }
    MakeKey(HKEY_LOCAL_MACHINE, kUninstallKey);
    MakeKey(HKEY_LOCAL_MACHINE, kSharedDllsKey);
    MakeKey(HKEY_LOCAL_MACHINE, kSyncObjectsKey);
    WriteBytes(prefix_.file("drive_c/answers.ini"),
               "[Answers]\r\nAcceptLicence=1\r\nTargetFolder=C:\\Program Files\\Trimvantage\r\nLaunch=0\r\n");
    CopyTree(prefix_.path(), machineBefore_.path());
    before_ = Look();

    // What a whole installation and its uninstall leave: the measure of every road's end.
    ASSERT_EQ(Setup(first_).exitCode, 0) << said_;
    ASSERT_TRUE(KeyHolds(HKEY_CLASSES_ROOT, "Zentrivex.TrimvantageSync")) << "the provider registers itself";
    CopyTree(prefix_.path(), installed_.path());
    ASSERT_EQ(Command().exitCode, 0) << said_;
    after_ = Look();
    ASSERT_FALSE(KeyHolds(HKEY_CLASSES_ROOT, "Zentrivex.TrimvantageSync"));
  }

  tv::test::ProgramRun Run(const std::string& program, const std::vector<std::string>& args, unsigned endAt = 0) {
    tv::test::ProgramRun run = tv::test::RunProgram(
        program, args,
        {{"TRIMVANTAGE_PREFIX", prefix_.path()},
         {"QT_QPA_PLATFORM", "offscreen"},
         {"TRIMVANTAGE_END_AT", endAt == 0 ? "" : "Change " + std::to_string(endAt)}},
        output_.path());
    said_ = run.out + run.err;
    return run;
  }
  tv::test::ProgramRun Setup(const tv::test::TempDir& folder, unsigned endAt = 0) {
    return Run(folder.file("Setup"), {"-aC:\\answers.ini"}, endAt);
  }
  // The uninstall entry's command as Windows starts it; none when the entry holds none.
  std::optional<std::vector<std::string>> EntryCommand() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kEntryKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
    char command[2048];
    DWORD size = sizeof command;
    DWORD type = 0;
    const LONG read = RegQueryValueExA(key, "UninstallString", nullptr, &type, reinterpret_cast<BYTE*>(command), &size);
    RegCloseKey(key);
    if (read != ERROR_SUCCESS || type != REG_SZ) return std::nullopt;
    return win::SplitCommandLine(command);
  }
  tv::test::ProgramRun Command(unsigned endAt = 0) {
    const std::optional<std::vector<std::string>> command = EntryCommand();
    if (!command) {
      ADD_FAILURE() << "the uninstall entry holds no command";
      return {};
    }
    return Run(win::MapPath(command->front()), {command->begin() + 1, command->end()}, endAt);
  }
  static bool KeyHolds(HKEY root, const char* path) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
  }

  Machine Look() const {
    Machine machine;
    for (const auto& entry : fs::recursive_directory_iterator(prefix_.path())) {
      const std::string path = fs::relative(entry.path(), prefix_.path()).string();
      if (path.rfind("registry", 0) == 0) continue;
      machine[entry.is_directory() ? path + "/" : path] =
          entry.is_regular_file() ? std::to_string(std::hash<std::string>{}(ReadBytes(entry.path()))) : "";
    }
    for (const char* hive : {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE"}) {
      std::istringstream lines(ReadBytes(prefix_.file(std::string("registry/") + hive + ".reg")));
      std::string key;
      for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line == "REGEDIT4") continue;
        if (line.front() == '[') key = line;
        machine[line.front() == '[' ? key : key + " " + line] = "";
      }
    }
    return machine;
  }

  // The machine holds all it held before the installation, and nothing a whole installation and
  // uninstall do not leave.
  void ExpectNothingLeft(const std::string& road) {
    const Machine now = Look();
    std::vector<std::string> lost;
    std::vector<std::string> left;
    for (const auto& [entry, bytes] : before_) {
      if (auto found = now.find(entry); found == now.end() || found->second != bytes) lost.push_back(entry);
    }
    for (const auto& [entry, bytes] : now) {
      if (auto found = after_.find(entry); found == after_.end() || found->second != bytes) left.push_back(entry);
    }
    EXPECT_EQ(lost, std::vector<std::string>{}) << road << ": taken from the machine";
    EXPECT_EQ(left, std::vector<std::string>{}) << road << ": left of the product";
  }

  // After a run that was ended: the entry's command when the entry holds one; when that says it
  // could not finish, Setup (of `release`) and then the command.
  void FinishAfterTheCut(const tv::test::TempDir& release) {
    if (EntryCommand()) {
      const tv::test::ProgramRun run = Command();
      if (run.exitCode == 0) {
        EXPECT_NE(said_.find("has been removed"), std::string::npos) << said_;
        ExpectNothingLeft("the entry's command after the cut");
        return;
      }
      EXPECT_EQ(run.exitCode, 1) << said_;
      EXPECT_EQ(said_.find("has been removed"), std::string::npos) << said_;
      EXPECT_FALSE(said_.empty()) << "a run that does not finish says what stays";
    }
    ASSERT_EQ(Setup(release).exitCode, 0) << said_;
    EXPECT_EQ(Command().exitCode, 0) << said_;
    ExpectNothingLeft("Setup and the command after the cut");
  }

  // Runs `cut` ended at its change `first`, first + `step`, ... from the machine `from` until it
  // runs to its end, each followed by FinishAfterTheCut with `release`; answers the change that
  // let it run to its end.
  unsigned Sweep(const tv::test::TempDir& from, const tv::test::TempDir& release, unsigned first, unsigned step,
                 const std::function<tv::test::ProgramRun(unsigned)>& cut) {
    for (unsigned nth = first;; nth += step) {
      SCOPED_TRACE(testing::Message() << "ended at change " << nth);
      CopyTree(from.path(), prefix_.path());
      const tv::test::ProgramRun run = cut(nth);
      if (run.exitCode != win::kEndedAtFault) {
        EXPECT_EQ(run.exitCode, 0) << said_;
        return nth;
      }
      FinishAfterTheCut(release);
      if (HasFailure()) return nth;
    }
  }

  tv::test::ScopedPrefix prefix_;
  tv::test::TempDir output_;
  tv::test::TempDir first_;
  tv::test::TempDir second_;
  tv::test::TempDir machineBefore_;
  tv::test::TempDir installed_;
  Machine before_;
  Machine after_;
  std::string said_;
};

// Damage a crash or another program can leave on an installed product, then the entry's command:
// each ends with the product gone and "removed", or with exit 1, the log and the entry kept and a
// message saying what stays and why; then what that message asks (the hive mended, the command
// run again) ends with the product gone. The person's own files in the program folder stay.
TEST_F(CutAnywhereTest, DamagedHivesLogsAndLibrariesEndRemovedOrSayWhatStays) {
  const std::string target = prefix_.file("drive_c/Program Files/Trimvantage");
  const std::string log = target + "/install.log";
  const std::string provider = target + "/TrimvantageSync.so";
  const std::string list = prefix_.file("drive_c/Windows/tvnu.lst");
  const std::string targetName = "C:\\Program Files\\Trimvantage";
  const auto hive = [&](const char* name) { return prefix_.file(std::string("registry/") + name + ".reg"); };
  const auto append = [](const std::string& file, const std::string& bytes) { WriteBytes(file, ReadBytes(file) + bytes); };
  const auto cutInHalf = [](const std::string& file) {
    const std::string bytes = ReadBytes(file);
    WriteBytes(file, bytes.substr(0, bytes.size() / 2));
  };
  // The person's databases and a file of their own, which a planted line names.
  const std::vector<std::string> own = {"UserDB.wde", "DailyDB1.wde", "Letter.txt"};
  const auto plantOwnLines = [&] {
    for (const std::string& name : own) {
      WriteBytes(target + "/" + name, "mine");
      append(log, "CopyFile: " + targetName + "\\" + name + "\r\n");
    }
  };
  const auto mend = [&](const char* name) {
    return [&, name] {
      fs::copy_file(installed_.file(std::string("registry/") + name + ".reg"), hive(name),
                    fs::copy_options::overwrite_existing);
    };
  };
  struct Case {
    const char* what;
    std::function<void()> damage;
    std::vector<std::string> said;  // what the first run's message holds
    bool removed;                   // the first run ends it
    std::function<void()> mend;     // what its message asks before the command runs again
  };
  const std::string hiveStays =
      "Nothing was removed, since what this installation registered there cannot be found without it; the install "
      "log and the uninstall entry stay.";
  const Case cases[] = {
      {"a garbage line in HKEY_CURRENT_USER", [&] { append(hive("HKEY_CURRENT_USER"), "this is not a hive line\n"); },
       {"The registry's hive HKEY_CURRENT_USER cannot be read", hiveStays}, false, mend("HKEY_CURRENT_USER")},
      {"HKEY_LOCAL_MACHINE cut in half", [&] { cutInHalf(hive("HKEY_LOCAL_MACHINE")); },
       {"The registry's hive HKEY_LOCAL_MACHINE cannot be read", hiveStays}, false, mend("HKEY_LOCAL_MACHINE")},
      {"NUL bytes at the end of HKEY_CLASSES_ROOT", [&] { append(hive("HKEY_CLASSES_ROOT"), std::string(64, '\0')); },
       {"The registry's hive HKEY_CLASSES_ROOT cannot be read", hiveStays}, false, mend("HKEY_CLASSES_ROOT")},
      {"an empty HKEY_CURRENT_USER", [&] { WriteBytes(hive("HKEY_CURRENT_USER"), ""); },
       {"The registry's hive HKEY_CURRENT_USER cannot be read", hiveStays}, false, mend("HKEY_CURRENT_USER")},
      {"lines of the log the uninstall does not know",
       [&] { append(log, "garbage line\r\ncopyfile: " + targetName + "\\Trimvantage\r\nCopyFile:\tC:\\x\r\n"); },
       {"garbage line", "copyfile: "}, true, nullptr},
      {"the log's last line cut", [&] { append(log, "CopyFile: " + targetName + "\\Trimv"); },
       {"is not whole: its last line is cut short.", "Nothing was removed"}, false,
       [&] { WriteBytes(log, ReadBytes(installed_.file("drive_c/Program Files/Trimvantage/install.log"))); }},
      {"lines naming the person's files", plantOwnLines,
       {"UserDB.wde: the package installs no such file", "Letter.txt: the package installs no such file"}, true,
       nullptr},
      {"lines naming the person's files, the package's list damaged",
       [&] {
         plantOwnLines();
         WriteBytes(list, "not a list\r\n");
       },
       {"UserDB.wde: the package installs no file of that name", "could not be used: its first line is not a list's."},
       true, nullptr},
      {"the provider library random bytes", [&] { WriteBytes(provider, std::string("\x13\x9a\x07garbage\xff", 11)); },
       {"TrimvantageSync.so", "run the uninstall again"}, false, [] {}},
      {"the provider library a text file", [&] { WriteBytes(provider, "a text file\n"); },
       {"TrimvantageSync.so", "run the uninstall again"}, false, [] {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CopyTree(installed_.path(), prefix_.path());
    // Read before the damage: a person starts it from where Windows keeps it.
    const std::optional<std::vector<std::string>> command = EntryCommand();
    ASSERT_TRUE(command);
    c.damage();
    const tv::test::ProgramRun first = Run(win::MapPath(command->front()), {command->begin() + 1, command->end()});
    for (const std::string& part : c.said) EXPECT_NE(said_.find(part), std::string::npos) << said_;
    if (!c.removed) {
      EXPECT_EQ(first.exitCode, 1) << said_;
      EXPECT_EQ(said_.find("has been removed"), std::string::npos) << said_;
      EXPECT_TRUE(fs::exists(log)) << "the log stays";
      c.mend();
      EXPECT_TRUE(EntryCommand()) << "the entry stays";
      EXPECT_EQ(Command().exitCode, 0) << said_;
    } else {
      EXPECT_EQ(first.exitCode, 0) << said_;
    }
    EXPECT_NE(said_.find("has been removed"), std::string::npos) << said_;
    for (const std::string& name : own) {
      if (!fs::exists(target + "/" + name)) continue;
      EXPECT_EQ(ReadBytes(target + "/" + name), "mine") << name;
      fs::remove(target + "/" + name);
    }
    ExpectNothingLeft(c.what);
  }
}

// One road of runs, cut at every `shards`-th change from `shard` on: the roads run side by side,
// each within a test's time.
struct Road {
  enum Kind { kInstallation, kUpgrade, kUninstall } kind;
  unsigned shard;
  unsigned shards;
};

const char* KindName(Road::Kind kind) {
  return kind == Road::kInstallation ? "Installation" : kind == Road::kUpgrade ? "Upgrade" : "Uninstall";
}
void PrintTo(const Road& road, std::ostream* out) { *out << KindName(road.kind) << " " << road.shard << "/" << road.shards; }

class CutAnywhereRoadTest : public CutAnywhereTest, public testing::WithParamInterface<Road> {};

TEST_P(CutAnywhereRoadTest, EndsWithNothingLeftOrSaysWhatStays) {
  const Road& road = GetParam();
  const tv::test::TempDir& from = road.kind == Road::kInstallation ? machineBefore_ : installed_;
  const tv::test::TempDir& release = road.kind == Road::kUpgrade ? second_ : first_;
  const unsigned whole = Sweep(from, release, road.shard, road.shards, [&](unsigned nth) {
    return road.kind == Road::kUninstall ? Command(nth) : Setup(release, nth);
  });
  RecordProperty("uncut at change", static_cast<int>(whole));
  EXPECT_GT(whole, road.kind == Road::kUninstall ? 10u : 30u) << "the runs were cut at their changes";
}

std::vector<Road> Roads() {
  std::vector<Road> roads;
  for (const auto& [kind, shards] : {std::pair{Road::kInstallation, 12u}, std::pair{Road::kUpgrade, 10u},
                                     std::pair{Road::kUninstall, 3u}}) {
    for (unsigned shard = 1; shard <= shards; ++shard) roads.push_back({kind, shard, shards});
  }
  return roads;
}

INSTANTIATE_TEST_SUITE_P(Cut, CutAnywhereRoadTest, testing::ValuesIn(Roads()), [](const auto& info) {
  const Road& road = info.param;
  return std::string(KindName(road.kind)) + "_" + std::to_string(road.shard) + "of" + std::to_string(road.shards);
});

}  // namespace

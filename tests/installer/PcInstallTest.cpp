// The installation run on a machine with Palm Desktop and two HotSync users: every file, queued
// handheld file, registration, uninstall entry and log line it leaves, and the uninstall of its
// log taking the machine back; then the runs that go back a page or fail, and the folders and
// launch command it settles on.
#include "installer/PcInstall.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdlib.h>

#include <filesystem>

#include "installer/ConduitInstall.h"
#include "installer/ConduitRegistration.h"
#include "installer/FileOperations.h"
#include "installer/InstallLog.h"
#include "installer/LanguageLibrary.h"
#include "installer/PackageList.h"
#include "installer/RegistryText.h"
#include "installer/Uninstall.h"
#include "platform/win/WinShell.h"
#include "tests/installer/InstallerFixture.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// Runs the whole installation against a private machine under a temporary prefix and compares what
// is left with a snapshot. The fixture builds Windows, Palm Desktop, two HotSync users and a setup
// folder, reads the project script and keeps the machine's files, folders and registry hives in a
// map. A test then changes the setup or the project, calls RunPcInstallation and often Uninstall,
// strips what is meant to stay and expects the snapshot again. The language library, the log and
// the environment variables are shared by the process, so tests load, set and release them in step
// with those calls.
const std::string kTarget = "C:\\Program Files\\Zentrivex Technology\\Trimvantage";
const std::string kLog = kTarget + "\\install.log";
// The entry's name is the script's Company and Title followed by " for PalmOS". The same text
// names the registry key, its DisplayName and the log's "Application: " line, so a change to the
// script's names must be made here too.
const std::string kEntry = "Zentrivex Technology Trimvantage for PalmOS";
const std::string kEntryKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + kEntry;
const std::string kLanguage = "C:\\Windows\\ResENU.DLL";
const std::string kPrograms = "C:\\Windows\\Start Menu\\Programs";
const std::string kMenu = kPrograms + "\\Zentrivex Technology\\Trimvantage";
const std::string kStartup = "C:\\Windows\\Start Menu\\Programs\\StartUp";
const std::string kSystem = "C:\\Windows\\System";
constexpr char kPalm[] = "Software\\U.S. Robotics\\Pilot Desktop";
constexpr char kFlags[] = "Software\\U.S. Robotics\\Pilot Desktop\\HotSync Manager";
constexpr char kProductKey[] = "Software\\Zentrivex Technology\\Trimvantage";

const std::string kScript =
    "[Project]\n"
    "TavDBVer=4\n"
    "Title=Trimvantage\n"
    "Version=1.0\n"
    "Company=Zentrivex Technology\n"
    "LanguageDLLIndex=9\n"
    "Launch=\"\\\"<InstallDir>\\\\Trimvantage.exe\\\" -first\",\n"
    "[Palm]\n"
    "File1=\"FoodDB.pdb\", 20, 0,\n"
    "File2=\"ExerDB.pdb\", 21, 2,\n"
    "[Application]\n"
    "Folder0=\"\",\n"
    "File0=\"Trimvantage.exe\", 0, 10, 0, 1, 1, 1, \"the program\",\n"
    "File1=\"FoodDB.wde\", 0, 11, 0, 1, 0,\n"
    "File2=\"TrimvantageSync.dll\", 0, 13, 2, 1, 0, 1,\n"
    "[System]\n"
    "Folder0=\"\",\n"
    "File0=\"TvShared.dll\", 0, 12, 0, 1, 0,\n"
    "[Conduit]\n"
    "Folder0=\"\",\n"
    "File0=\"TrimvantageConduit.dll\",0,15,1,1,0,\"\",1446195512,\"Trimvantage\",\"\",\"Diet data\",0,\"\","
    "\"Trimvantage\",2,\"\",\n";

// Four bytes, lowest first: 123456 is 0x0001E240 and gives 40 E2 01 00. The braces build the
// string from a list of characters, so zero bytes stay in it, where a C string would end at the
// first one.
std::string U32(std::uint32_t value) {
  return {static_cast<char>(value), static_cast<char>(value >> 8), static_cast<char>(value >> 16),
          static_cast<char>(value >> 24)};
}

// The tests share one starting state, held in before_. A test that alters something the installer
// does not own, such as a package in C:\Setup, has to put it back or change before_ to match, or
// ExpectMachineAsBefore reports it as a difference.
class PcInstallTest : public tv::test::InstallerFixture {
 protected:
  // The order matters: folders, keys and packages come first, then the project is read from the
  // script just written, and the snapshot is taken last so that it holds all of them.
  void SetUp() override {
    // The machine before: Windows with the language library the setup program placed, its
    // system and Startup folders and the keys Windows always has; Palm Desktop with its HotSync
    // Manager and two users, Bob with a card slot.
    Write(kLanguage, *Read(TV_INSTALLER_LANGUAGE));
    // This call takes the native path, while InstallChoices and the uninstall's -l argument carry
    // the Windows path of the same file.
    ASSERT_TRUE(LoadLanguageLibrary(Native(kLanguage)));
    fs::create_directories(Native(kSystem));
    char folder[MAX_PATH];
    // TRUE makes the folder if it is missing. Both Startup folders therefore exist before the
    // snapshot and do not count as something an installation left. The returned path itself is not
    // used; each call overwrites it.
    ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, folder, CSIDL_STARTUP, TRUE));
    ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, folder, CSIDL_COMMON_STARTUP, TRUE));
    SetText(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", "Programs",
            kPrograms);
    CreateKey(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall");
    // Shared libraries are counted under this key. Two of the failure cases delete it to get an
    // installation that keeps no counts, and make it again afterwards.
    CreateKey(HKEY_LOCAL_MACHINE, tv::test::kSharedDllsKey);
    Write("C:\\Palm\\HotSync.exe", "hotsync");
    // The conduit's destination comes from this value: its folder, C:\Palm, is where
    // TrimvantageConduit.dll is expected. The Path value below does not stand in for it, as the
    // test that empties HotSyncPath shows.
    SetText(HKEY_CURRENT_USER, "Software\\U.S. Robotics\\Pilot Desktop\\Core", "HotSyncPath", "C:\\Palm\\HotSync.exe");
    SetText(HKEY_CURRENT_USER, "Software\\U.S. Robotics\\Pilot Desktop\\Core", "Path", "C:\\Palm");
    CreateKey(HKEY_CURRENT_USER, kFlags);
    // The explicit lengths keep the zero bytes of the pieces that hold them. The length bytes
    // stand apart from the names because A and B are hexadecimal digits: "\x03Ann" in one literal
    // would be read as the escape \x03A. The numbers 123456 and 7 come back in the value names
    // Install123456 and Install7.
    Write("C:\\Palm\\users.dat", std::string("\x02\x00", 2) + std::string(11, '\0') + U32(123456) + "\x03" + "Ann" +
                                     "\x04" + "AnnB" + std::string("\x00\x00\x01\x80", 4) + U32(7) + "\x03" + "Bob" +
                                     "\x04" + "BobC");
    fs::create_directories(Native("C:\\Palm\\AnnB"));
    // Only Bob has a card slot. ExerDB.pdb is therefore expected in his Slot1 folder but in Ann's
    // ordinary Install folder, so one run covers both ways.
    fs::create_directories(Native("C:\\Palm\\BobC\\CardInst\\Slot1"));
    // The setup folder.
    Write("C:\\Setup\\00000001", kScript);
    Write("C:\\Setup\\Setup.exe", "setup program");
    // The packages get a fixed time so that a later run can tell a newer release from the same
    // one. At 1700000000 again an installed file counts as current; the upgrade tests write
    // 1800000000 to have it replaced.
    Write("C:\\Setup\\00000010", "program", 1700000000);
    Write("C:\\Setup\\00000011", "catalogue", 1700000000);
    Write("C:\\Setup\\00000012", "shared library", 1700000000);
    // This package has to be a real library, because its registration functions are called during
    // the run. The others are never loaded, and a few words of text do for them.
    Write("C:\\Setup\\00000013", *Read(TV_FAKE_SERVER), 1700000000);
    Write("C:\\Setup\\00000015", "conduit", 1700000000);
    Write("C:\\Setup\\00000020", "food database", 1700000000);
    Write("C:\\Setup\\00000021", "exercise database", 1700000000);
    ASSERT_EQ(ReadProject(&project_, "C:\\Setup\\00000001", true), kScriptOk);
    // The fake server writes to the file named here when it is registered or unregistered. The
    // variable must be set before the first installation, and the file lies in a temporary folder
    // of its own.
    setenv("TV_FAKE_SERVER_TRACE", trace_.c_str(), 1);
    before_ = Machine();
  }
  // The environment variable and the loaded language library belong to the process, not to the
  // fixture, and would otherwise carry over into the next test. This runs before the members, and
  // with them the temporary folders, are destroyed.
  void TearDown() override {
    unsetenv("TV_FAKE_SERVER_TRACE");
    (void)SetLogFile("", false);
    FreeLanguageLibrary();
  }

  // The users are read afresh on each call, so a test calls this after it has changed the machine.
  // Ann is users[0] and Bob users[1], in the order of users.dat.
  InstallChoices Choices() {
    InstallChoices choices;
    choices.setupFolder = "C:\\Setup\\";
    choices.setupProgram = "C:\\Setup\\Setup.exe";
    choices.languageLibrary = kLanguage;
    // An ASSERT would not compile here, since it returns without a value; a failed read is
    // recorded and the test goes on with the users it has.
    EXPECT_EQ(ReadHotSyncUsers(&choices.users), kHandheldOk);
    choices.userStartupFolder = kStartup;
    choices.commonStartupFolder = "C:\\Windows\\All Users\\Start Menu\\Programs\\StartUp";
    return choices;
  }

  // Everything the installation leaves that the uninstall does not take: the uninstaller and the
  // temporary log, the handheld queue (the next HotSync takes it) and the product's key.
  void ForgetWhatStays() {
    // fs::remove only answers false when the file is missing, so this helper also works after runs
    // that left less than a full installation does.
    fs::remove(Native("C:\\Windows\\tvnu.exe"));
    fs::remove(Native("C:\\install.log"));
    fs::remove_all(Native("C:\\Palm\\AnnB\\Install"));
    fs::remove(Native("C:\\Palm\\BobC\\CardInst\\Slot1\\ExerDB.pdb"));
    fs::remove(Native("C:\\Palm\\BobC\\Install\\FoodDB.pdb"));
    // Unlike remove_all, this throws when the folder still holds something. A file queued for Bob
    // that nobody expected therefore fails the test instead of disappearing. His Slot1 folder
    // stays because it was there before.
    fs::remove(Native("C:\\Palm\\BobC\\Install"));
    HKEY flags = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kFlags, 0, KEY_ALL_ACCESS, &flags), ERROR_SUCCESS);
    // The results are ignored because a run may not have set the flags. The key itself stays:
    // SetUp made it, so it is part of the snapshot.
    RegDeleteValueA(flags, "Install123456");
    RegDeleteValueA(flags, "Install7");
    RegCloseKey(flags);
    // The inner key has to go first, as RegDeleteKeyA refuses a key that still has subkeys.
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kProductKey);
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Zentrivex Technology");
  }

  // The machine as it was before the installation, its differences named by path.
  void ExpectMachineAsBefore() {
    // Two passes are needed. The first goes through today's entries and finds what is new or
    // changed, the second goes through the snapshot and finds what is gone. Contents are compared,
    // not file times.
    const auto now = Machine();
    std::vector<std::string> differences;
    for (const auto& [path, bytes] : now) {
      const auto was = before_.find(path);
      // A hive is text: its new content tells which key or value is left.
      if (was == before_.end() || was->second != bytes) {
        differences.push_back(path.ends_with(".reg") ? path + ":\n" + bytes : path);
      }
    }
    for (const auto& [path, bytes] : before_) {
      if (!now.count(path)) differences.push_back("gone: " + path);
    }
    // Comparing with an empty list, instead of the two maps with each other, makes the failure
    // message show just the differing paths.
    EXPECT_EQ(differences, std::vector<std::string>{});
  }

  static std::optional<std::string> Text(HKEY root, const std::string& key, const char* name) {
    return ReadRegistryText(root, key.c_str(), name, 520);
  }

  InstallProject project_;
  std::map<std::string, std::string> before_;
  tv::test::TempDir traceFolder_;
  // This initializer uses traceFolder_, so it must stay declared below it: members are initialized
  // in the order of their declaration.
  std::string trace_ = traceFolder_.file("trace");
};

TEST_F(PcInstallTest, AnInstallationLeavesItsFilesRegistrationsEntryAndLogAndIsTakenBack) {
  bool running = true;
  int quitRequests = 0;
  int starts = 0;
  // The callbacks act as a small manager that keeps its state in running. The wait sets it to
  // false and returns true through the negation; the start sets it to true and returns that. The
  // expectations inside pin the order: quit is asked while the conduit is not yet there, and the
  // start comes once it has been copied.
  const HotSyncManager hotSync{[&] { return running; }, [] { return true; },
                           [&] {
                             ++quitRequests;
                             EXPECT_FALSE(Exists("C:\\Palm\\TrimvantageConduit.dll")) << "quit before the conduit";
                             return true;
                           },
                           [&](DWORD) { return !(running = false); },
                           [&](const std::string&) {
                             EXPECT_TRUE(Exists("C:\\Palm\\TrimvantageConduit.dll")) << "started after the conduit";
                             ++starts;
                             return running = true;
                           },
                           {}};
  std::vector<int> progress;
  const InstallResult result =
      RunPcInstallation(project_, Choices(), [&](int percent) { progress.push_back(percent); }, hotSync);
  EXPECT_EQ(result.outcome, InstallOutcome::kInstalled);
  EXPECT_EQ(result.launchCommand, "\"" + kTarget + "\\Trimvantage.exe\" -first");
  EXPECT_EQ(progress, std::vector<int>{100});
  EXPECT_EQ(quitRequests, 1);
  EXPECT_EQ(starts, 1);
  // The message after << is evaluated only if the expectation fails, so front() is not called on
  // an empty list.
  EXPECT_TRUE(boxes.empty()) << boxes.front().text;

  // Files.
  EXPECT_EQ(Read(kTarget + "\\Trimvantage.exe"), "program");
  EXPECT_EQ(Read(kTarget + "\\FoodDB.wde"), "catalogue");
  EXPECT_EQ(Read(kTarget + "\\FoodDB.pdb"), "food database");
  EXPECT_EQ(Read(kTarget + "\\ExerDB.pdb"), "exercise database");
  EXPECT_EQ(Read(kSystem + "\\TvShared.dll"), "shared library");
  EXPECT_EQ(Read("C:\\Palm\\TrimvantageConduit.dll"), "conduit");
  EXPECT_EQ(Read("C:\\Windows\\tvnu.exe"), "setup program");
  EXPECT_TRUE(Exists(kMenu + "\\Trimvantage.lnk"));
  EXPECT_TRUE(Exists(kStartup + "\\Trimvantage.lnk"));
  // Queued handheld files, and the flags.
  EXPECT_EQ(Read("C:\\Palm\\AnnB\\Install\\FoodDB.pdb"), "food database");
  EXPECT_EQ(Read("C:\\Palm\\AnnB\\Install\\ExerDB.pdb"), "exercise database");
  EXPECT_EQ(Read("C:\\Palm\\BobC\\Install\\FoodDB.pdb"), "food database");
  EXPECT_EQ(Read("C:\\Palm\\BobC\\CardInst\\Slot1\\ExerDB.pdb"), "exercise database");
  EXPECT_EQ(ReadRegistryDword(HKEY_CURRENT_USER, kFlags, "Install123456"), std::optional<std::uint32_t>(5));
  EXPECT_EQ(ReadRegistryDword(HKEY_CURRENT_USER, kFlags, "Install7"), std::optional<std::uint32_t>(5));
  // Registrations, the uninstall entry and the product key.
  const std::string conduit = std::string(kPalm) + "\\ApplicationTrimvantage";
  EXPECT_EQ(Text(HKEY_CURRENT_USER, conduit, "Conduit"), "TrimvantageConduit.dll");
  EXPECT_EQ(ReadRegistryDword(HKEY_CURRENT_USER, conduit.c_str(), "Creator"), std::optional<std::uint32_t>(1446195512));
  EXPECT_EQ(Text(HKEY_CURRENT_USER, conduit, "Name"), "Trimvantage");
  EXPECT_EQ(Text(HKEY_CURRENT_USER, conduit, "Information"), "Diet data");
  EXPECT_EQ(ReadRegistryDword(HKEY_CURRENT_USER, conduit.c_str(), "Priority"), std::optional<std::uint32_t>(2));
  EXPECT_EQ(Read(trace_), "register\n");
  EXPECT_EQ(Text(HKEY_LOCAL_MACHINE, kEntryKey, "DisplayName"), kEntry);
  EXPECT_EQ(Text(HKEY_LOCAL_MACHINE, kEntryKey, "UninstallString"),
            "\"C:\\Windows\\tvnu.exe\" \"-u" + kLog + "\" \"-l" + kLanguage + "\"");
  EXPECT_EQ(Text(HKEY_LOCAL_MACHINE, kEntryKey, "InstallPath"), kTarget);
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kProductKey));
  EXPECT_FALSE(Exists("C:\\install.log")) << "the lines go to the program folder's log as they are made";
  // The whole list is compared, so its order is part of the test. The system file comes before the
  // application files although the script names it later, folders are logged from the outermost
  // inwards, and a count or registration follows the copy it belongs to. The copy of tvnu.exe has
  // no line, which is why ForgetWhatStays removes it.
  EXPECT_EQ(LogLines(kLog), (std::vector<std::string>{
                                "Application: " + kEntry,
                                "CreateFolder: C:\\Program Files",
                                "CreateFolder: C:\\Program Files\\Zentrivex Technology",
                                "CreateFolder: " + kTarget,
                                "CopyFile: " + kSystem + "\\TvShared.dll",
                                "ModifyShared: " + kSystem + "\\TvShared.dll|1",
                                "CopyFile: " + kTarget + "\\Trimvantage.exe",
                                "CreateFolder: " + kPrograms + "\\Zentrivex Technology",
                                "CreateFolder: " + kMenu,
                                "CreateShortcut: " + kMenu + "\\Trimvantage.lnk",
                                "CreateShortcut: " + kStartup + "\\Trimvantage.lnk",
                                "CopyFile: " + kTarget + "\\FoodDB.wde",
                                "CopyFile: " + kTarget + "\\TrimvantageSync.dll",
                                "Register: " + kTarget + "\\TrimvantageSync.dll",
                                "CopyFile: C:\\Palm\\TrimvantageConduit.dll",
                                "ModifyShared: C:\\Palm\\TrimvantageConduit.dll|1",
                                "InstallConduit: 1446195512",
                                "CopyFile: " + kTarget + "\\FoodDB.pdb",
                                "CopyFile: " + kTarget + "\\ExerDB.pdb",
                                "CopyFile: C:\\Windows\\tvnu.lst",
                            }));
  // Beside the uninstaller, the list of the files the package installs: the user's data is none.
  EXPECT_EQ(Read("C:\\Windows\\tvnu.lst"),
            PackageListText({kTarget + "\\Trimvantage.exe", kTarget + "\\FoodDB.wde", kTarget + "\\TrimvantageSync.dll",
                             kSystem + "\\TvShared.dll", "C:\\Palm\\TrimvantageConduit.dll",
                             kTarget + "\\FoodDB.pdb", kTarget + "\\ExerDB.pdb"}));

  // The uninstall the entry starts takes all of it back.
  const std::string command = *Text(HKEY_LOCAL_MACHINE, kEntryKey, "UninstallString");
  boxes.clear();
  // Cuts the program off the stored command and passes on its arguments, as Windows would. The
  // search finds the blank before "-u, and adding 1 starts the text at the opening quote.
  const UninstallReport report = Uninstall(command.substr(command.find(" \"-u") + 1));
  EXPECT_EQ(report.outcome, UninstallOutcome::kComplete);
  EXPECT_EQ(report.linesLeftAlone, std::vector<std::string>{});
  // The trace file still holds the line from the installation, so the second line shows that the
  // library was unregistered exactly once.
  EXPECT_EQ(Read(trace_), "register\nunregister\n");
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kProductKey)) << "the program's own values stay";
  ForgetWhatStays();
  ExpectMachineAsBefore();
}

// A copy that a killed run left beside an installed file is taken with it; one of another file is not.
TEST_F(PcInstallTest, TheUninstallTakesTheCopiesAKilledRunLeftBesideItsFiles) {
  ASSERT_EQ(RunPcInstallation(project_, Choices()).outcome, InstallOutcome::kInstalled);
  Write(kTarget + "\\Trimvantage.exe.partial", "prog");
  Write("C:\\Palm\\TrimvantageConduit.dll.partial", "cond");
  Write("C:\\Palm\\Other.dll.partial", "other");
  // The switches stand here without quotes, unlike in the stored command. The log's path contains
  // a blank, in Program Files, so this also relies on the arguments not being split at blanks.
  EXPECT_EQ(Uninstall("-u" + kLog + " -l" + kLanguage).outcome, UninstallOutcome::kComplete);
  EXPECT_FALSE(Exists(kTarget + "\\Trimvantage.exe.partial"));
  EXPECT_FALSE(Exists("C:\\Palm\\TrimvantageConduit.dll.partial"));
  EXPECT_EQ(Read("C:\\Palm\\Other.dll.partial"), "other");
  // The test put this file there itself and the uninstall rightly left it, so it has to go before
  // the comparison.
  fs::remove(Native("C:\\Palm\\Other.dll.partial"));
  ForgetWhatStays();
  ExpectMachineAsBefore();
}

// A log cut short after its installation, at the end of any of its lines, lacks counts that
// installation raised. The next run makes it whole again, shared counts included, so that the
// uninstall takes the machine back: no shared file stays counted for an installation gone.
TEST_F(PcInstallTest, ALogCutShortAndMadeWholeByTheNextRunIsTakenBackWhole) {
  ASSERT_EQ(RunPcInstallation(project_, Choices()).outcome, InstallOutcome::kInstalled);
  // A complete log, taken from a first run, is the pattern from which the cuts below are made. The
  // machine is then cleared, so that the loop's rounds begin from the same state.
  const std::vector<std::string> whole = LogLines(kLog);
  ForgetWhatStays();
  ASSERT_EQ(Uninstall("-u" + kLog + " -l" + kLanguage).outcome, UninstallOutcome::kComplete);
  // The full log has twenty lines, so kept runs from 1 to 19 and the first line always stays. With
  // five kept, the log names the copy of TvShared.dll but no longer the ModifyShared line after
  // it, while the registry still counts the file once.
  for (std::size_t kept = 1; kept < whole.size(); ++kept) {
    SCOPED_TRACE(testing::Message() << "cut after line " << kept << ", before: " << whole[kept]);
    // The round before ended with an uninstall that was given the same library, so it is loaded
    // again instead of being expected to have outlasted that.
    ASSERT_TRUE(LoadLanguageLibrary(Native(kLanguage)));
    ASSERT_EQ(RunPcInstallation(project_, Choices()).outcome, InstallOutcome::kInstalled);
    std::string cut;
    for (std::size_t i = 0; i < kept; ++i) cut += whole[i] + "\r\n";
    Write(kLog, cut);
    // This run finds the files in place and the log too short, and has to supply the missing
    // lines. The uninstall after it works from that log alone.
    ASSERT_EQ(RunPcInstallation(project_, Choices()).outcome, InstallOutcome::kInstalled);
    EXPECT_EQ(Uninstall("-u" + kLog + " -l" + kLanguage).outcome, UninstallOutcome::kComplete);
    ASSERT_TRUE(LoadLanguageLibrary(Native(kLanguage)));
    for (const std::string& shared : {kSystem + "\\TvShared.dll", std::string("C:\\Palm\\TrimvantageConduit.dll")}) {
      EXPECT_FALSE(Exists(shared)) << shared;
      // No value at all is expected, not a count of 0: a value left behind would also show in the
      // comparison of the hive.
      EXPECT_EQ(SharedCount(shared), std::nullopt) << shared;
    }
    // The folders whose lines the cut took stay; they are not what this is about.
    ForgetWhatStays();
    fs::remove_all(Native("C:\\Program Files"));
    fs::remove_all(Native("C:\\Windows\\Start Menu\\Programs\\Zentrivex Technology"));
    ExpectMachineAsBefore();
    // The next round builds on the machine this one leaves, so after one failure the later ones
    // would only repeat it under misleading line numbers.
    if (HasFailure()) return;
  }
}

TEST_F(PcInstallTest, ASecondInstallationIntoTheFolderAppendsItsBlockWithoutAnApplicationLine) {
  ASSERT_EQ(RunPcInstallation(project_, Choices()).outcome, InstallOutcome::kInstalled);
  // The number of lines is also the index of the first line that the second run will append.
  const std::size_t first = LogLines(kLog).size();
  // The program's values in the product key survive a second installation.
  SetDword(HKEY_LOCAL_MACHINE, kProductKey, "FirstRun", 0);
  Write("C:\\Setup\\00000010", "program 2", 1800000000);
  // The new package is the test's change and no uninstall undoes it, so the snapshot is brought up
  // to date. Its keys are native paths relative to the prefix, hence drive_c and forward slashes.
  before_["drive_c/Setup/00000010"] = "program 2";
  ASSERT_EQ(RunPcInstallation(project_, Choices()).outcome, InstallOutcome::kInstalled);
  const std::vector<std::string> lines = LogLines(kLog);
  ASSERT_GT(lines.size(), first);
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& line) { return line.starts_with("Application: "); }),
            1);
  // The second block opens with the shared library because the folders already exist and need no
  // line. The package has the same time as before, so there is no CopyFile line either, but the
  // count rises to 2 and the log now has two lines to undo. The uninstall below must take back
  // both.
  EXPECT_EQ(lines[first], "ModifyShared: " + kSystem + "\\TvShared.dll|1") << "not copied again, but counted";
  EXPECT_EQ(Read(kTarget + "\\Trimvantage.exe"), "program 2");
  EXPECT_EQ(ReadRegistryDword(HKEY_LOCAL_MACHINE, kProductKey, "FirstRun"), std::optional<std::uint32_t>(0));
  EXPECT_EQ(Uninstall("-u" + kLog + " -l" + kLanguage).outcome, UninstallOutcome::kComplete);
  ForgetWhatStays();
  ExpectMachineAsBefore();
}

TEST_F(PcInstallTest, AUserWhoseFoldersCannotBePreparedSendsTheWizardBackWithNothingDone) {
  // Bob remains listed in users.dat, so he is still chosen; only his folder is missing.
  fs::remove_all(Native("C:\\Palm\\BobC"));
  const InstallResult result = RunPcInstallation(project_, Choices());
  EXPECT_EQ(result.outcome, InstallOutcome::kBack);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "The handheld folders of the user Bob cannot be prepared.");
  EXPECT_EQ(boxes[0].type & MB_ICONSTOP, MB_ICONSTOP);
  // Ann's Install folder was made by the test of her folders; nothing else.
  fs::remove(Native("C:\\Palm\\AnnB\\Install"));
  // The expected map is the snapshot without Bob's folders, which the test removed itself. Folder
  // keys end in a slash, so each of the three levels has its own entry to erase.
  EXPECT_EQ(Machine(), [&] {
    auto machine = before_;
    machine.erase("drive_c/Palm/BobC/");
    machine.erase("drive_c/Palm/BobC/CardInst/");
    machine.erase("drive_c/Palm/BobC/CardInst/Slot1/");
    return machine;
  }());

  // Users not chosen are not tested or queued.
  InstallChoices annOnly = Choices();
  annOnly.users[1].selected = false;
  boxes.clear();
  EXPECT_EQ(RunPcInstallation(project_, annOnly).outcome, InstallOutcome::kInstalled);
  EXPECT_TRUE(boxes.empty());
  EXPECT_FALSE(Exists("C:\\Palm\\BobC"));
}

// A failed installation takes back what it did, the files queued for handhelds and their flags
// included, writes no entry and no log, and says which step failed and why.
TEST_F(PcInstallTest, AFailedInstallationTakesBackWhatItDidAndSaysWhy) {
  // A case breaks the machine with change, names the start of the expected message in reason, and
  // repairs the machine with undo. Since all cases run on one machine, undo has to restore
  // precisely what change did.
  struct Case {
    const char* what;
    std::function<void()> change;
    std::function<void()> undo;
    std::string reason;
  };
  // Messages that end in a colon and a blank leave the system's own words open, because only the
  // beginning is compared. The fake server takes its answer as a signed decimal number and the
  // message shows it in hexadecimal: -2147467259 is 0x80004005, and -2147024784 is 0x80070070.
  const Case cases[] = {
      {"a package missing", [] { fs::remove(Native("C:\\Setup\\00000011")); },
       [] { Write("C:\\Setup\\00000011", "catalogue", 1700000000); },
       "Copying C:\\Setup\\00000011 to " + kTarget + "\\FoodDB.wde: "},
      {"a file where the target folder should be",
       [] { Write("C:\\Program Files\\Zentrivex Technology", "a file"); },
       [] { fs::remove_all(Native("C:\\Program Files")); },
       "Making the folder " + kTarget + ": a file C:\\Program Files\\Zentrivex Technology is there where the folder "
       "should be."},
      {"the uninstaller's place is a link off the machine",
       [] { fs::create_symlink("/dev/null", Native("C:\\Windows\\tvnu.exe")); },
       [] { fs::remove(Native("C:\\Windows\\tvnu.exe")); }, "Copying the uninstaller to C:\\Windows\\tvnu.exe: "},
      // The registry answers its errors instead of setting the last error: the reason is its own.
      {"the machine's registry hive cannot be written: the shared library's count fails its copy",
       [this] { fs::create_directories(prefix_.path() + "/registry/HKEY_LOCAL_MACHINE.reg.tmp"); },
       [this] { fs::remove(prefix_.path() + "/registry/HKEY_LOCAL_MACHINE.reg.tmp"); },
       "Copying C:\\Setup\\00000012 to " + kSystem + "\\TvShared.dll: Permission to use that file or folder was "
       "refused."},
      // Without the SharedDLLs key no count is kept, and the run goes on to the uninstall entry,
      // after the uninstaller is in place.
      {"the machine's registry hive cannot be written, no counts kept: the uninstaller it put down goes",
       [this] {
         // The key has to be deleted before the hive is blocked, since afterwards the deletion
         // could not be written. The undo step goes the other way round: unblock first, then make
         // the key again.
         ASSERT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, tv::test::kSharedDllsKey), ERROR_SUCCESS);
         // A folder that bears the name of the hive's temporary file keeps the registry from
         // writing the hive, so registry changes fail while ordinary file copies still work.
         fs::create_directories(prefix_.path() + "/registry/HKEY_LOCAL_MACHINE.reg.tmp");
       },
       [this] {
         fs::remove(prefix_.path() + "/registry/HKEY_LOCAL_MACHINE.reg.tmp");
         CreateKey(HKEY_LOCAL_MACHINE, tv::test::kSharedDllsKey);
       },
       "Writing the uninstall entry " + kEntryKey + ": Permission to use that file or folder was refused."},
      {"the machine's registry hive cannot be written, no counts kept: an earlier uninstaller stays",
       [this] {
         // The earlier uninstaller has the same bytes as the setup program. Only its presence
         // before the run distinguishes this case from the one above, and it must survive the
         // take-back.
         fs::copy_file(Native("C:\\Setup\\Setup.exe"), Native("C:\\Windows\\tvnu.exe"));
         ASSERT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, tv::test::kSharedDllsKey), ERROR_SUCCESS);
         fs::create_directories(prefix_.path() + "/registry/HKEY_LOCAL_MACHINE.reg.tmp");
       },
       [this] {
         fs::remove(prefix_.path() + "/registry/HKEY_LOCAL_MACHINE.reg.tmp");
         CreateKey(HKEY_LOCAL_MACHINE, tv::test::kSharedDllsKey);
         fs::remove(Native("C:\\Windows\\tvnu.exe"));
       },
       "Writing the uninstall entry " + kEntryKey + ": Permission to use that file or folder was refused."},
      {"the user's registry hive cannot be written",
       [this] { fs::create_directories(prefix_.path() + "/registry/HKEY_CURRENT_USER.reg.tmp"); },
       [this] { fs::remove(prefix_.path() + "/registry/HKEY_CURRENT_USER.reg.tmp"); },
       "Queueing the handheld files for Ann: the user's install flag could not be written. Permission to use that "
       "file or folder was refused."},
      {"the provider's registration answers a failure",
       [] { setenv("TV_FAKE_SERVER_RESULT", "-2147467259", 1); }, [] { unsetenv("TV_FAKE_SERVER_RESULT"); },
       "Registering " + kTarget + "\\TrimvantageSync.dll: its registration answered the failure 0x80004005."},
      // A failure of the system's that the server passes on is said in the system's words.
      {"the provider's registration finds the disk full",
       [] { setenv("TV_FAKE_SERVER_RESULT", "-2147024784", 1); }, [] { unsetenv("TV_FAKE_SERVER_RESULT"); },
       "Registering " + kTarget + "\\TrimvantageSync.dll: its registration answered 0x80070070: There is no space left "
       "on the disk."},
      // FoodDB.pdb is queued and flagged first: both are taken back, and the reason is the queue's,
      // not an older one of a system call.
      {"a handheld file whose name leads out of the user's folder",
       [this] {
         std::string script = kScript;
         // The 12 characters replaced are the ten of ExerDB.pdb and its two quotes. The project
         // has to be freed and read again, because changing the script file alone does not alter
         // project_.
         script.replace(script.find("\"ExerDB.pdb\""), 12, "\"Sub/ExerDB.pdb\"");
         Write("C:\\Setup\\00000001", script);
         FreeProject(&project_);
         ASSERT_EQ(ReadProject(&project_, "C:\\Setup\\00000001", true), kScriptOk);
         // Comes last, because the file calls before it may set the last error themselves. If the
         // report used the last error, its text would show this unrelated one.
         SetLastError(ERROR_PATH_NOT_FOUND);
       },
       [this] {
         Write("C:\\Setup\\00000001", kScript);
         FreeProject(&project_);
         ASSERT_EQ(ReadProject(&project_, "C:\\Setup\\00000001", true), kScriptOk);
       },
       "Queueing the handheld files for Ann: the file Sub/ExerDB.pdb has no folder of the user's to go to."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    // Taken after the change, so that the planted obstacle belongs to what is expected and only
    // traces of the installation count as differences.
    const auto changed = Machine();
    boxes.clear();
    const InstallResult result = RunPcInstallation(project_, Choices());
    EXPECT_EQ(result.outcome, InstallOutcome::kFailed);
    EXPECT_EQ(result.launchCommand, "");
    ASSERT_EQ(boxes.size(), 1u);
    // rfind with a start of 0 can match only at the beginning, so this asks whether the message
    // starts with the given text.
    EXPECT_EQ(boxes[0].text.rfind("The installation failed.\n" + c.reason, 0), 0u) << boxes[0].text;
    fs::remove(Native("C:\\install.log"));
    fs::remove_all(Native("C:\\Palm\\AnnB\\Install"));  // made empty by the test of Ann's folders
    fs::create_directories(Native("C:\\Palm\\AnnB\\Install"));
    auto now = Machine();
    auto expected = changed;
    // The test of the users' folders may make Install folders that stay after a failure, so their
    // entries are left out on both sides. A file inside has a key of its own and is not hidden by
    // erasing the folder's.
    now.erase("drive_c/Palm/AnnB/Install/");
    expected.erase("drive_c/Palm/AnnB/Install/");
    expected.erase("drive_c/Palm/BobC/Install/");
    now.erase("drive_c/Palm/BobC/Install/");
    EXPECT_EQ(now, expected) << "nothing of the installation stays: no file, flag, registration or entry";
    c.undo();
  }
}

// A server whose host is not installed answers that a key it needs is not there: the library is
// installed unregistered, and the log names no registration to undo.
TEST_F(PcInstallTest, AServerWithoutItsHostIsInstalledUnregistered) {
  setenv("TV_FAKE_SERVER_RESULT", "-2147024894", 1);  // 0x80070002
  const InstallResult result = RunPcInstallation(project_, Choices());
  // Unset before the expectations, so that the answer applies to this one installation.
  unsetenv("TV_FAKE_SERVER_RESULT");
  EXPECT_EQ(result.outcome, InstallOutcome::kInstalled);
  EXPECT_TRUE(Exists(kTarget + "\\TrimvantageSync.dll"));
  const std::vector<std::string> log = LogLines(kLog);
  // The file is there but its Register line is not, so an uninstall would not try to unregister a
  // library that never was registered.
  EXPECT_EQ(std::find(log.begin(), log.end(), "Register: " + kTarget + "\\TrimvantageSync.dll"), log.end());
}

// The steps build on each other: each SetText stays in force for the lines after it. A folder that
// was chosen wins even when an entry names another one, which is why it is tried again near the
// end.
TEST_F(PcInstallTest, TheTargetFolderComesFromTheChoiceThenAPreviousInstallationThenTheTemplate) {
  EXPECT_EQ(TargetFolder(project_, "D:\\Chosen"), "D:\\Chosen");
  EXPECT_EQ(TargetFolder(project_, "D:\\Chosen\\"), "D:\\Chosen");
  // The closing backslash goes from an ordinary folder but stays on a drive's root, where D: alone
  // would mean the current folder of that drive.
  EXPECT_EQ(TargetFolder(project_, "D:\\"), "D:\\");
  EXPECT_EQ(TargetFolder(project_, ""), kTarget);
  SetText(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir", "E:\\Apps");
  EXPECT_EQ(TargetFolder(project_, ""), "E:\\Apps\\Zentrivex Technology\\Trimvantage");
  // The folder is that of the log named after -u, so D:\Apps\Product\install.log gives
  // D:\Apps\Product, ahead of the template and of ProgramFilesDir. The command stands without
  // quotes here and must be understood all the same.
  SetText(HKEY_LOCAL_MACHINE, kEntryKey.c_str(), "UninstallString",
          "C:\\Windows\\tvnu.exe -uD:\\Apps\\Product\\install.log -lC:\\Windows\\ResENU.DLL");
  EXPECT_EQ(TargetFolder(project_, ""), "D:\\Apps\\Product");
  // The entry's command as the installation writes it gives back any folder it was made for.
  for (const std::string folder : {"D:\\My -lApps\\install.log here", "D:\\a\\install.log", "D:\\x -u y"}) {
    SCOPED_TRACE(folder);
    // The folder names contain -l, -u and install.log to tempt a simple search into cutting in the
    // wrong place. For D:\a\install.log the log is D:\a\install.log\install.log, and only the last
    // part may be removed.
    const std::string command =
        UninstallCommand("C:\\Windows\\tvnu.exe", {folder + "\\install.log", "C:\\Windows\\ResENU.DLL"});
    SetText(HKEY_LOCAL_MACHINE, kEntryKey.c_str(), "UninstallString", command);
    EXPECT_EQ(TargetFolder(project_, ""), folder);
    const std::optional<UninstallRequest> request = ParseUninstallRequest(command.substr(command.find(" \"-u") + 1));
    ASSERT_TRUE(request);
    EXPECT_EQ(request->logPath, folder + "\\install.log");
    EXPECT_EQ(request->languageLibraryPath, "C:\\Windows\\ResENU.DLL");
  }
  EXPECT_EQ(TargetFolder(project_, "D:\\Chosen"), "D:\\Chosen");
  // The template has a placeholder that cannot be filled and the entry below no longer names a
  // log, so neither source gives a folder. What remains is the program folder with the company and
  // the title.
  project_.targetTemplate = "<Nowhere>\\x";
  SetText(HKEY_LOCAL_MACHINE, kEntryKey.c_str(), "UninstallString", "C:\\Windows\\tvnu.exe");
  EXPECT_EQ(TargetFolder(project_, ""), "E:\\Apps\\Zentrivex Technology\\Trimvantage");

  EXPECT_EQ(ShortcutFolder(project_), kMenu);
  project_.shortcutTemplate = "<Nowhere>";
  // The fallback for shortcuts is built differently from the one for the target: the title and
  // version form one folder name, without the company.
  EXPECT_EQ(ShortcutFolder(project_), kPrograms + "\\Trimvantage 1.0");
}

TEST_F(PcInstallTest, TheLaunchCommandIsKeptOnlyWhenItNamesAUsableProgram) {
  struct Case {
    const char* launch;
    std::string command;
  };
  // Readme.txt is kept although nothing installs it, so the file need not exist. The command is
  // emptied when a placeholder is unknown or the program's name holds a character such as | that
  // Windows does not allow.
  const std::vector<Case> cases = {
      {"\"<InstallDir>\\Trimvantage.exe\" -first", "\"" + kTarget + "\\Trimvantage.exe\" -first"},
      {"<InstallDir>\\Readme.txt", kTarget + "\\Readme.txt"},
      {"", ""},
      {"<Unknown>\\x.exe", ""},
      {"\"<InstallDir>\\bad|name.exe\" -a", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.launch);
    // Set directly in the project, past the script reader, so the backslashes need only the C++
    // escaping. A launch command that is dropped does not make the installation fail.
    project_.launch = c.launch;
    const InstallResult result = RunPcInstallation(project_, Choices());
    EXPECT_EQ(result.outcome, InstallOutcome::kInstalled);
    EXPECT_EQ(result.launchCommand, c.command);
  }
}

}  // namespace

namespace {

TEST_F(PcInstallTest, TheConduitGroupWaitsForTheHotSyncManagerAndNeedsItsFolder) {
  // A HotSync in progress, and the user gives up waiting.
  HotSyncManager busy;
  busy.busy = [] { return true; };
  // Answers the question about the running HotSync. The list is empty after that, so the second
  // box, the failure report, gets its default answer.
  answers = {IDCANCEL};
  EXPECT_EQ(RunPcInstallation(project_, Choices(), {}, busy).outcome, InstallOutcome::kFailed);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "A HotSync is running. Please wait until it has finished and press OK.");
  EXPECT_EQ(boxes[1].text, "The installation failed.\nInstalling the conduit: a HotSync is running.");
  EXPECT_FALSE(Exists("C:\\Palm\\TrimvantageConduit.dll"));
  EXPECT_FALSE(Exists(kLog)) << "taken back at once";

  // Without the HotSync Manager's folder the conduit group is left out.
  ASSERT_TRUE(LoadLanguageLibrary(Native(kLanguage)));
  boxes.clear();
  // The Path value still names C:\Palm, yet the folder counts as unknown. The user is told and the
  // rest is installed, so this is no failure, unlike the cancelled wait above.
  SetText(HKEY_CURRENT_USER, "Software\\U.S. Robotics\\Pilot Desktop\\Core", "HotSyncPath", "");
  EXPECT_EQ(RunPcInstallation(project_, Choices()).outcome, InstallOutcome::kInstalled);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "The folder of the HotSync Manager is not known; the conduit is not installed.");
  EXPECT_FALSE(Exists("C:\\Palm\\TrimvantageConduit.dll"));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\U.S. Robotics\\Pilot Desktop\\ApplicationTrimvantage"));
}

TEST_F(PcInstallTest, OnlyALowerCaseLibraryNameMakesAConduitFileShared) {
  for (const char* name : {"TrimvantageConduit.DLL", "TrimvantageConduit.ocx", "TrimvantageConduit.so"}) {
    SCOPED_TRACE(name);
    project_.groups[kGroupConduit].files[0].name = name;
    ASSERT_EQ(RunPcInstallation(project_, Choices()).outcome, InstallOutcome::kInstalled);
    const std::string path = std::string("C:\\Palm\\") + name;
    // Just .ocx in lower case gets a count here. TrimvantageConduit.DLL gets none because the
    // comparison minds the case of the letters, and .so is not one of the endings looked for.
    EXPECT_EQ(SharedCount(path).has_value(), std::string(name).ends_with(".ocx"));
    // The runs follow one another without an uninstall, so this also shows that the registration
    // is overwritten with the latest name.
    EXPECT_EQ(Text(HKEY_CURRENT_USER, std::string(kPalm) + "\\ApplicationTrimvantage", "Conduit"), name);
  }
}

// Each component has a script of its own, named by its number like a package: Component1 has the
// number 2 and reads 00000002. Program goes to the main project's folder, while Extras goes to a
// folder of its own title under the company, with Data from its Folder0 below that.
TEST_F(PcInstallTest, ChosenComponentsInstallIntoTheMasterFolderOrTheirOwn) {
  Write("C:\\Setup\\00000001",
        "[Project]\nTavDBVer=4\nTitle=Trimvantage\nVersion=1.0\nCompany=Zentrivex Technology\nMulticomp=1\n"
        "Component1=\"Program\", 2, 1, 1, 0, \"the program\",\n"
        "Component2=\"Extras\", 3, 0, 1, 0, \"extras\",\n"
        "Component3=\"Samples\", 4, 1, 1, 0, \"samples\",\n");
  Write("C:\\Setup\\00000002",
        "[Project]\nTitle=Program\n[Palm]\nFile1=\"FoodDB.pdb\",20,\n"
        "[Application]\nFolder0=\"\",\nFile0=\"Trimvantage.exe\",0,10,0,1,0,\n");
  Write("C:\\Setup\\00000003",
        "[Project]\nTitle=Extras\nCompany=Zentrivex Technology\n[Application]\nFolder0=\"Data\",\n"
        "File0=\"FoodDB.wde\",0,11,0,1,0,\n");
  Write("C:\\Setup\\00000004", "[Project]\nTitle=Samples\n[Application]\nFolder0=\"\",\nFile0=\"Sample.wde\",0,11,0,1,0,\n");
  InstallProject project;
  ASSERT_EQ(ReadProject(&project, "C:\\Setup\\00000001", true), kScriptOk);
  // The index starts at 0, so this is Component3, Samples. Its only file would otherwise be
  // copied, as its package 11 is in the setup folder.
  project.components[2].selected = 0;
  ASSERT_EQ(RunPcInstallation(project, Choices()).outcome, InstallOutcome::kInstalled);
  EXPECT_EQ(Read(kTarget + "\\Trimvantage.exe"), "program");
  EXPECT_EQ(Read(kTarget + "\\FoodDB.pdb"), "food database");
  EXPECT_EQ(Read("C:\\Palm\\AnnB\\Install\\FoodDB.pdb"), "food database");
  EXPECT_EQ(Read("C:\\Program Files\\Zentrivex Technology\\Extras\\Data\\FoodDB.wde"), "catalogue");
  EXPECT_FALSE(Exists(kTarget + "\\Sample.wde"));
}

}  // namespace

namespace {

// What a folder's install.log says about whose it is: another product's is refused before anything
// changes; one that this product's own runs left, whole, empty or with a last line cut, is taken
// on, given its "Application: " line when it lacks it, and uninstalled whole.
TEST_F(PcInstallTest, TheFoldersInstallLogDecidesWhoseInstallationItIs) {
  const std::string command = UninstallCommand("C:\\Windows\\tvnu.exe", {kLog, kLanguage});
  struct Case {
    const char* what;
    std::string log;
    bool ownEntry;  // this product's uninstall entry names the log
    bool refused;
  };
  // The empty log says nothing about its product, so there the uninstall entry has to vouch for
  // it. In the cut log and the last one the "Application: " line is enough, without an entry.
  const Case cases[] = {
      {"another product's log", "Application: Other Product\r\nCopyFile: " + kTarget + "\\other.exe\r\n", false, true},
      {"another product's log without its application line", "CopyFile: " + kTarget + "\\other.exe\r\n", false, true},
      {"an empty log of a run cut short", "", true, false},
      {"a log whose last line was cut", "Application: " + kEntry + "\r\nCopyFile: " + kTarget + "\\Trimv", false, false},
      {"this product's log whose entry went", "Application: " + kEntry + "\r\n", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A stranger's file in the same folder, which neither the installation nor the uninstall may
    // touch. The check at the end of the round applies to refused and accepted logs alike.
    Write(kTarget + "\\other.exe", "other program");
    Write(kLog, c.log);
    if (c.ownEntry) SetText(HKEY_LOCAL_MACHINE, kEntryKey.c_str(), "UninstallString", command);
    const auto planted = Machine();
    boxes.clear();
    const InstallResult result = RunPcInstallation(project_, Choices());
    if (c.refused) {
      EXPECT_EQ(result.outcome, InstallOutcome::kFailed);
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_NE(boxes[0].text.find("The folder " + kTarget + " cannot be the installation folder: it holds the install "
                                   "log of another product, " + kLog + "."),
                std::string::npos)
          << boxes[0].text;
      // Not even the Install folders for handheld users may have appeared, so the refusal has to
      // come before those are tested.
      EXPECT_EQ(Machine(), planted);
    } else {
      ASSERT_EQ(result.outcome, InstallOutcome::kInstalled) << (boxes.empty() ? "" : boxes[0].text);
      const std::vector<std::string> lines = LogLines(kLog);
      ASSERT_FALSE(lines.empty());
      EXPECT_EQ(std::count(lines.begin(), lines.end(), "Application: " + kEntry), 1);
      // The cut line must be dropped. Left in, it would name a file that was never installed, and
      // the next line written would be joined to it.
      EXPECT_EQ(std::count(lines.begin(), lines.end(), "CopyFile: " + kTarget + "\\Trimv"), 0);
      EXPECT_EQ(Uninstall("-u" + kLog + " -l" + kLanguage).outcome, UninstallOutcome::kComplete);
      EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kEntryKey.c_str()));
      EXPECT_FALSE(Exists(kLog));
      ASSERT_TRUE(LoadLanguageLibrary(Native(kLanguage)));
    }
    EXPECT_EQ(Read(kTarget + "\\other.exe"), "other program");
    fs::remove_all(Native("C:\\Program Files"));
    // Some cases never had an entry and others lost it to the uninstall, so the result is not
    // checked.
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kEntryKey.c_str());
  }
}

// An upgrade that fails at any change it makes (a write, rename or delete) leaves the earlier
// installation working: every file it installed is there whole (of either release, never cut or
// gone), its log is as it was, and its uninstall still takes the machine back. With every later
// change failing too, what the take-back could not do is named in the report.
TEST_F(PcInstallTest, AnUpgradeThatFailsAtAnyChangeLeavesTheEarlierInstallationWorking) {
  // Sets both packages that differ between the releases. The time has to rise with the new
  // content, otherwise the files already installed would count as current and the upgrade would
  // change nothing.
  const auto release = [](const std::string& program, std::int64_t time) {
    Write("C:\\Setup\\00000010", program, time);
    Write("C:\\Setup\\00000015", program == "program" ? "conduit" : "conduit 2", time);
  };
  for (const win::FileFault fault : {win::FileFault::kFail, win::FileFault::kStop}) {
    // Has no upper limit: the loop moves the fault one change further each round and ends when an
    // upgrade finishes before reaching it. New steps in the installer are thus covered without a
    // change here.
    for (unsigned nth = 1;; ++nth) {
      SCOPED_TRACE(testing::Message() << (fault == win::FileFault::kFail ? "fail" : "stop") << " at write " << nth);
      release("program", 1700000000);
      ASSERT_EQ(RunPcInstallation(project_, Choices()).outcome, InstallOutcome::kInstalled);
      const std::optional<std::string> earlierLog = Read(kLog);
      release("program 2", 1800000000);
      boxes.clear();
      // Armed only now, so that the counting starts with the upgrade and leaves out the first
      // installation and the writing of the packages.
      win::ArmFileStepFault(win::kChangeSteps, nth, fault);
      const InstallResult result = RunPcInstallation(project_, Choices());
      // Asked before disarming, while the answer still belongs to this run.
      const bool given = win::FileFaultGiven();
      win::DisarmFileFault();
      if (!given) {
        EXPECT_EQ(result.outcome, InstallOutcome::kInstalled);
        // A floor for the number of changes. If the faults stopped being counted, the loop would
        // end at once with a success that had tested nothing.
        EXPECT_GT(nth, 5u);
        break;
      }
      ASSERT_EQ(result.outcome, InstallOutcome::kFailed);
      ASSERT_FALSE(boxes.empty());
      // A reference into the list of boxes, valid only until the next box is added. Its uses
      // therefore come before the uninstall below, which may show boxes of its own.
      const std::string& said = boxes.back().text;
      EXPECT_EQ(said.rfind("The installation failed.\n", 0), 0u) << said;
      const bool leftSomething = said.find("These could not be taken back:") != std::string::npos;
      if (Read(kLog) != earlierLog) {
        EXPECT_NE(said.find("The install log " + kLog), std::string::npos) << "a log not given back is named: " << said;
      }
      // With a single failing change the take-back itself works, so nothing may be left over. With
      // kStop the later changes fail as well, and a remainder is allowed as long as it is named.
      EXPECT_TRUE(fault == win::FileFault::kStop || !leftSomething) << said;
      for (const auto& [file, bytes] : std::vector<std::pair<std::string, std::vector<std::string>>>{
               {kTarget + "\\Trimvantage.exe", {"program", "program 2"}},
               {"C:\\Palm\\TrimvantageConduit.dll", {"conduit", "conduit 2"}},
               {kSystem + "\\TvShared.dll", {"shared library"}},
               {kTarget + "\\FoodDB.wde", {"catalogue"}}}) {
        // A missing file becomes a text that matches no release, so that it fails the search below
        // and the message says what was found.
        const std::string there = Read(file).value_or("(gone)");
        EXPECT_NE(std::find(bytes.begin(), bytes.end(), there), bytes.end()) << file << " holds " << there;
      }
      EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kEntryKey.c_str()));
      EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, (std::string(kPalm) + "\\ApplicationTrimvantage").c_str()));
      if (fault == win::FileFault::kFail) {
        EXPECT_EQ(Read(kLog), earlierLog);
      }
      // Whatever log stays, the uninstall takes all of it back.
      ASSERT_TRUE(LoadLanguageLibrary(Native(kLanguage)));
      EXPECT_EQ(Uninstall("-u" + kLog + " -l" + kLanguage).outcome, UninstallOutcome::kComplete);
      ASSERT_TRUE(LoadLanguageLibrary(Native(kLanguage)));
      // The snapshot holds the first release's packages, so they have to be back in the setup
      // folder before the comparison.
      release("program", 1700000000);
      ForgetWhatStays();
      ExpectMachineAsBefore();
      if (HasFailure()) return;
    }
  }
}

}  // namespace

namespace {

// An uninstall that fails at any change it makes never says the program was removed while
// something of it stays: it names what it could not do and keeps its log and entry, and the next
// run of it takes the machine back.
TEST_F(PcInstallTest, AnUninstallThatFailsAtAnyChangeSaysSoAndItsRerunFinishes) {
  const std::string command = "-u" + kLog + " -l" + kLanguage;
  for (unsigned nth = 1;; ++nth) {
    SCOPED_TRACE(testing::Message() << "fail at change " << nth);
    ASSERT_TRUE(LoadLanguageLibrary(Native(kLanguage)));
    ASSERT_EQ(RunPcInstallation(project_, Choices()).outcome, InstallOutcome::kInstalled);
    boxes.clear();
    // Registry writes are counted as well as file changes, because the uninstall also has counts,
    // registrations and its entry to remove.
    win::ArmFileStepFault(win::kChangeSteps | win::kRegistryWriteStep, nth, win::FileFault::kFail);
    const UninstallReport report = Uninstall(command);
    const bool given = win::FileFaultGiven();
    win::DisarmFileFault();
    const bool removedSaid = std::any_of(boxes.begin(), boxes.end(), [](const tv::test::ShownBox& box) {
      return box.text.find("has been removed") != std::string::npos;
    });
    if (!given) {
      EXPECT_EQ(report.outcome, UninstallOutcome::kComplete);
      // As in the upgrade test, this guards against a loop that ends early because the faults were
      // never given.
      EXPECT_GT(nth, 10u);
      break;
    }
    // A step done on a second try may still end complete; then nothing may stay (checked below).
    EXPECT_EQ(removedSaid, report.outcome == UninstallOutcome::kComplete);
    ASSERT_FALSE(boxes.empty());
    if (report.outcome != UninstallOutcome::kComplete) {
      EXPECT_TRUE(Exists(kLog)) << "kept for the next run";
      ASSERT_TRUE(LoadLanguageLibrary(Native(kLanguage)));
      // The same command has to work on a machine where part of the work is already done: log
      // lines whose files are gone must not stop the second run.
      EXPECT_EQ(Uninstall(command).outcome, UninstallOutcome::kComplete);
    }
    ASSERT_TRUE(LoadLanguageLibrary(Native(kLanguage)));
    ForgetWhatStays();
    ExpectMachineAsBefore();
    if (HasFailure()) return;
  }
}

}  // namespace

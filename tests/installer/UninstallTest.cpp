// The uninstall: an installation made with the installer's own operations is taken back to the
// machine's state before it; an edited log reaches nothing outside this installation; and each
// way a run can end, with its message.
#include "installer/Uninstall.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <tuple>

#include "installer/ConduitInstall.h"
#include "installer/FileOperations.h"
#include "installer/InstallLog.h"
#include "installer/PackageList.h"
#include "platform/win/SyncRunLock.h"
#include "platform/win/WinFile.h"
#include "platform/win/WinProcess.h"
#include "tests/installer/InstallerFixture.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

const std::string kTarget = "C:\\Program Files\\Zentrivex Technology\\Trimvantage";
const std::string kLog = kTarget + "\\install.log";
const std::string kTemporaryLog = "C:\\Windows\\Temp\\install.log";
const std::string kEntry = "Zentrivex Technology Trimvantage for PalmOS";
const std::string kLanguage = "C:\\Windows\\ResENU.DLL";
const std::string kCommand = "-u" + kLog + " -l" + kLanguage;
const std::string kPackageList = "C:\\Windows\\tvnu.lst";
const std::string kPrograms = "C:\\Windows\\Start Menu\\Programs";
const std::string kStartup = "C:\\Windows\\Start Menu\\Programs\\StartUp";
constexpr char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr char kPalmKey[] = "Software\\U.S. Robotics\\Pilot Desktop";
constexpr DWORD kCreator = 0x56333138;  // 'V318'

class UninstallTest : public tv::test::InstallerFixture {
 protected:
  void SetUp() override {
    // The machine before the installation: Windows with its language library and Startup
    // folder, Palm Desktop with its HotSync Manager, and the registry keys Windows always has.
    Write(kLanguage, *Read(TV_INSTALLER_LANGUAGE));
    fs::create_directories(Native(kStartup));
    fs::create_directories(Native("C:\\Windows\\Temp"));
    Write("C:\\Palm\\HotSync.exe", "hotsync");
    SetText(HKEY_CURRENT_USER, "Software\\U.S. Robotics\\Pilot Desktop\\Core", "HotSyncPath", "C:\\Palm\\HotSync.exe");
    SetText(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", "Programs",
            kPrograms);
    CreateKey(HKEY_LOCAL_MACHINE, kUninstallKey);
    CreateKey(HKEY_LOCAL_MACHINE, tv::test::kSharedDllsKey);
    Write("C:\\Setup\\00000010", "program", 1700000000);
    Write("C:\\Setup\\00000011", "catalogue", 1700000000);
    Write("C:\\Setup\\00000012", "shared library", 1700000000);
    Write("C:\\Setup\\00000013", *Read(TV_FAKE_SERVER), 1700000000);
    setenv("TV_FAKE_SERVER_TRACE", trace_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("TV_FAKE_SERVER_TRACE");
    ASSERT_TRUE(SetLogFile("", false));
  }

  // An installation as the setup program makes one: every change through the installer's
  // operations, logged into a temporary log that is then appended to the target folder's log.
  void Install() {
    ASSERT_TRUE(SetLogFile(kTemporaryLog, true));
    LogLine(kLogApplication, kEntry);
    ASSERT_TRUE(CreateFolderChain("C:\\Windows\\System", true));
    ASSERT_TRUE(CopyFileByTime("C:\\Setup\\00000012", "C:\\Windows\\System\\TvShared.dll", 1, nullptr, true, true));
    ASSERT_TRUE(CreateFolderChain(kTarget, true));
    ASSERT_TRUE(CopyFileByTime("C:\\Setup\\00000010", kTarget + "\\Trimvantage.exe", 1, nullptr, false, true));
    ASSERT_TRUE(CopyFileByTime("C:\\Setup\\00000011", kTarget + "\\FoodDB.wde", 1, nullptr, false, true));
    ASSERT_TRUE(CopyFileByTime("C:\\Setup\\00000013", kTarget + "\\Provider.dll", 1, nullptr, false, true));
    const std::string menu = kPrograms + "\\Zentrivex Technology\\Trimvantage";
    int created = 0;
    ASSERT_TRUE(CreateFolderChain(menu, false, &created));
    LogFolderChain(menu, created);
    ASSERT_TRUE(CreateShortcut(kTarget + "\\Trimvantage.exe", "Trimvantage.lnk", menu));
    ASSERT_TRUE(CreateShortcut(kTarget + "\\Trimvantage.exe", "Trimvantage.lnk", kStartup));
    ASSERT_TRUE(CopyFileByTime("C:\\Setup\\00000012", "C:\\Palm\\TvConduit.dll", 1, nullptr, true, true));
    SetText(HKEY_CURRENT_USER, "Software\\U.S. Robotics\\Pilot Desktop\\ApplicationTrimvantage", "Conduit",
            "TvConduit.dll");
    SetDword(HKEY_CURRENT_USER, "Software\\U.S. Robotics\\Pilot Desktop\\ApplicationTrimvantage", "Creator", kCreator);
    LogLine(kLogInstallConduit, std::to_string(static_cast<std::int32_t>(kCreator)));
    ASSERT_TRUE(RegisterServer(kTarget + "\\Provider.dll"));
    LogLine(kLogRegister, kTarget + "\\Provider.dll");
    ASSERT_TRUE(LeavePackageList(kPackageList, {"C:\\Windows\\System\\TvShared.dll", kTarget + "\\Trimvantage.exe",
                                                kTarget + "\\FoodDB.wde", kTarget + "\\Provider.dll",
                                                "C:\\Palm\\TvConduit.dll"}));
    const std::string entry = std::string(kUninstallKey) + "\\" + kEntry;
    SetText(HKEY_LOCAL_MACHINE, entry.c_str(), "DisplayName", kEntry);
    SetText(HKEY_LOCAL_MACHINE, entry.c_str(), "UninstallString", "C:\\Windows\\tvnu.exe " + kCommand);
    SetText(HKEY_LOCAL_MACHINE, entry.c_str(), "InstallPath", kTarget);
    // What the product put in shared folders, as the installation lists it in its entry.
    SetText(HKEY_LOCAL_MACHINE, entry.c_str(), kEntrySharedFiles,
            "C:\\Windows\\System\\TvShared.dll|" + menu + "\\Trimvantage.lnk|" + kStartup +
                "\\Trimvantage.lnk|C:\\Palm\\TvConduit.dll");
    SetText(HKEY_LOCAL_MACHINE, entry.c_str(), kEntryCreators, std::to_string(static_cast<std::int32_t>(kCreator)));
    ASSERT_TRUE(AppendLog(kTemporaryLog, kLog));
    ASSERT_TRUE(SetLogFile("", false));
    // The temporary log stays where the installation left it; it is no part of the installation.
    fs::remove(Native(kTemporaryLog));
  }

  // The product's uninstall entry for the log, listing what it put in shared folders.
  void Entry(const std::string& sharedFiles, const std::string& creators) {
    const std::string entry = std::string(kUninstallKey) + "\\" + kEntry;
    SetText(HKEY_LOCAL_MACHINE, entry.c_str(), "UninstallString", "C:\\Windows\\tvnu.exe " + kCommand);
    SetText(HKEY_LOCAL_MACHINE, entry.c_str(), kEntrySharedFiles, sharedFiles);
    SetText(HKEY_LOCAL_MACHINE, entry.c_str(), kEntryCreators, creators);
  }

  // A log of the product's installation: its Application line, then `lines`; with the entry that
  // undoes it, listing what the lines put in shared folders, and the list of the package's files
  // naming every file the lines copy.
  void WriteLog(const std::string& lines, const std::string& sharedFiles = "", const std::string& creators = "") {
    Entry(sharedFiles, creators);
    Write(kLog, "Application: " + kEntry + "\r\n" + lines);
    std::vector<std::string> files;
    for (const std::string& line : LogTextLines(lines)) {
      if (std::string file; TaggedValue(line, kLogCopyFile, &file)) files.push_back(file);
    }
    Write(kPackageList, PackageListText(files));
  }

  tv::test::TempDir traceFolder_;
  std::string trace_ = traceFolder_.file("trace");
};

TEST_F(UninstallTest, AnInstallationIsTakenBackToTheMachineBeforeIt) {
  const auto before = Machine();
  Install();
  ASSERT_NE(Machine(), before);
  EXPECT_EQ(LogLines(kLog).front(), "Application: " + kEntry);

  const UninstallReport report = Uninstall(kCommand);
  EXPECT_EQ(report.outcome, UninstallOutcome::kComplete);
  EXPECT_EQ(report.linesLeftAlone, std::vector<std::string>{});
  EXPECT_EQ(report.displayName, kEntry);
  EXPECT_EQ(Machine(), before);
  EXPECT_EQ(Read(trace_), "register\nunregister\n");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "The program has been removed from this computer.");
  EXPECT_EQ(boxes[0].caption, kEntry);
}

TEST_F(UninstallTest, AnEditedLogReachesNothingOutsideThisInstallation) {
  Install();
  // What lies outside this installation, and what looks as if it lay inside.
  Write("C:\\Documents\\letter.txt", "mine");
  Write("C:\\Other\\Other.dll", "theirs");
  Write("C:\\Program Files\\Other\\x.txt", "theirs");
  // Names are told by case on this drive: this is another folder than the target.
  Write("C:\\program files\\zentrivex technology\\trimvantage\\Keep.txt", "theirs");
  SetDword(HKEY_LOCAL_MACHINE, tv::test::kSharedDllsKey, "C:\\Other\\Other.dll", 3);
  // Empty folders of the HotSync Manager's installation and of the shared folders.
  for (const char* empty : {"C:\\Palm\\Add-on", "C:\\Windows\\System\\Empty", "C:\\Windows\\Start Menu\\Programs\\Other"}) {
    fs::create_directories(Native(empty));
  }
  fs::copy_file(Native(kTarget + "\\Provider.dll"), Native("C:\\Windows\\System\\Foreign.dll"));
  const std::string other = std::string(kUninstallKey) + "\\Other Product";
  SetText(HKEY_LOCAL_MACHINE, other.c_str(), "UninstallString", "C:\\Windows\\other.exe -uC:\\Other\\install.log -lx");
  const std::vector<std::string> forged = {
      "CopyFile: C:\\Documents\\letter.txt",
      "CopyFile: " + kTarget + "\\..\\..\\Other\\x.txt",
      "CopyFile: C:\\program files\\zentrivex technology\\trimvantage\\Keep.txt",
      "CreateShortcut: C:\\Other\\Other.dll",
      "ModifyShared: C:\\Other\\Other.dll|1",
      "CreateFolder: C:\\Documents\\",
      "CreateFolder: C:\\",
      "CreateFolder: C:\\Palm\\Add-on",
      "CreateFolder: C:\\Palm",
      "CreateFolder: " + kStartup,
      "CreateFolder: C:\\Windows\\System\\Empty",
      "CreateFolder: " + kPrograms + "\\Other",
      "Register: C:\\Windows\\System\\Foreign.dll",
      "Register: C:\\Other\\Other.dll",
      "Application: Other Product",
      "CopyFile: relative\\path.txt",
  };
  {
    std::string lines;
    for (const std::string& line : forged) lines += line + "\r\n";
    Write(kLog, *Read(kLog) + lines);
  }

  const UninstallReport report = Uninstall(kCommand);
  EXPECT_EQ(report.outcome, UninstallOutcome::kComplete);
  EXPECT_EQ(report.linesLeftAlone, std::vector<std::string>(forged.rbegin(), forged.rend()));
  EXPECT_EQ(Read("C:\\Documents\\letter.txt"), "mine");
  EXPECT_EQ(Read("C:\\Other\\Other.dll"), "theirs");
  EXPECT_EQ(Read("C:\\Program Files\\Other\\x.txt"), "theirs");
  EXPECT_EQ(Read("C:\\program files\\zentrivex technology\\trimvantage\\Keep.txt"), "theirs");
  EXPECT_EQ(SharedCount("C:\\Other\\Other.dll"), 3u);
  for (const std::string& folder : {std::string("C:\\Palm\\Add-on"), kStartup, std::string("C:\\Windows\\System\\Empty"),
                                    kPrograms + "\\Other"}) {
    EXPECT_TRUE(fs::is_directory(Native(folder))) << folder;
  }
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, other.c_str()));
  EXPECT_EQ(Read(trace_), "register\nunregister\n");  // the foreign library never ran
  // This installation went all the same, and the user was told what was left alone.
  EXPECT_FALSE(Exists(kTarget));
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].caption, "Uninstall");
  EXPECT_EQ(boxes[0].type & MB_ICONMASK, MB_ICONWARNING);
  EXPECT_NE(boxes[0].text.find("\nCreateFolder: C:\\\n"), std::string::npos);
  EXPECT_EQ(boxes[1].caption, kEntry);
}

TEST_F(UninstallTest, EachWayARunEndsWithItsMessage) {
  struct Case {
    const char* what;
    std::string command;
    std::optional<std::string> log;  // none: no log file
    UninstallOutcome outcome;
    std::string message;  // empty: no message at all
    bool logStays;
  };
  const std::string application = "Application: " + kEntry + "\r\n";
  const std::string ok = application + "CreateFolder: " + kTarget + "\\Sub\r\n";
  const std::string notWhole = "The install log " + kLog + " is not whole: ";
  const auto refused = [](const std::string& why) {
    return " is not the one this installation put in place (" + why + "), and was not loaded.";
  };
  Write("C:\\Palm\\ResENU.DLL", *Read(kLanguage));
  const std::string loads = traceFolder_.file("loads");
  setenv("TV_FAKE_SERVER_LOADS", loads.c_str(), 1);
  const Case cases[] = {
      {"no -l part: an installation", "-u" + kLog, ok, UninstallOutcome::kNotARequest, "", true},
      {"too short", "-u", ok, UninstallOutcome::kNotARequest, "", true},
      {"a library the installation did not put in place", "-u" + kLog + " -lC:\\Windows\\None.DLL", ok,
       UninstallOutcome::kLibraryRefused, "C:\\Windows\\None.DLL" + refused("the uninstall entry names another"), true},
      {"a library outside the prefix", "-u" + kLog + " -l" + TV_FAKE_SERVER, ok, UninstallOutcome::kLibraryRefused,
       TV_FAKE_SERVER + refused("it is not in the Windows folder"), true},
      {"the language library in another folder", "-u" + kLog + " -lC:\\Palm\\ResENU.DLL", ok,
       UninstallOutcome::kLibraryRefused, "C:\\Palm\\ResENU.DLL" + refused("it is not in the Windows folder"), true},
      {"no log", kCommand, std::nullopt, UninstallOutcome::kLogUnreadable,
       "The install log cannot be opened. Uninstall failed.", false},
      {"an empty log", kCommand, "\r\n\r\n", UninstallOutcome::kLogNotWhole, notWhole + "it holds no lines.", true},
      {"a log cut within its first line", kCommand, ok.substr(0, 20), UninstallOutcome::kLogNotWhole,
       notWhole + "its last line is cut short.", true},
      {"a log cut within a later line", kCommand, ok.substr(0, ok.size() - 3), UninstallOutcome::kLogNotWhole,
       notWhole + "its last line is cut short.", true},
      {"a log without its Application line", kCommand, ok.substr(application.size()), UninstallOutcome::kLogNotWhole,
       notWhole + "it lacks its \"Application: \" line.", true},
      {"a log line that holds a NUL byte", kCommand,
       ok + "Register: " + kTarget + "\\Provider" + std::string(1, '\0') + ".dll\r\n", UninstallOutcome::kLogNotWhole,
       notWhole + "its line 3 holds a NUL byte, so it cannot be read whole.", true},
      // A line no installation writes is left alone and named; the rest is undone.
      {"an unknown line", kCommand, ok + "DeleteFile: C:\\x\r\n" + ok, UninstallOutcome::kComplete,
       "or are no line an installation writes, and were left alone:\n\nDeleteFile: C:\\x", false},
      {"a line of no tag", kCommand, ok + "garbage line\r\n", UninstallOutcome::kComplete,
       "were left alone:\n\ngarbage line", false},
      {"a tag in lower case", kCommand, ok + "copyfile: " + kTarget + "\\Sub\\a.txt\r\n", UninstallOutcome::kComplete,
       "were left alone:\n\ncopyfile: " + kTarget + "\\Sub\\a.txt", false},
      {"a tab after the colon", kCommand, ok + "CopyFile:\t" + kTarget + "\\Sub\\a.txt\r\n",
       UninstallOutcome::kComplete, "were left alone:\n\nCopyFile:\t" + kTarget + "\\Sub\\a.txt", false},
      {"a shared count line without its change", kCommand,
       application + "ModifyShared: " + kTarget + "\\a.dll\r\n", UninstallOutcome::kComplete,
       "were left alone:\n\nModifyShared: " + kTarget + "\\a.dll", false},
      {"trailing empty lines", kCommand, ok + "\r\n\r\n\n", UninstallOutcome::kComplete,
       "The program has been removed from this computer.", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes.clear();
    fs::remove_all(Native("C:\\Program Files"));
    fs::create_directories(Native(kTarget + "\\Sub"));
    Entry("", "");
    if (c.log) Write(kLog, *c.log);
    const UninstallReport report = Uninstall(c.command);
    EXPECT_EQ(report.outcome, c.outcome);
    if (c.message.empty()) {
      EXPECT_TRUE(boxes.empty());
    } else {
      ASSERT_FALSE(boxes.empty());
      EXPECT_NE(boxes[0].text.find(c.message), std::string::npos) << boxes[0].text;
    }
    EXPECT_EQ(Exists(kLog), c.logStays);
    if (c.outcome != UninstallOutcome::kComplete && c.outcome != UninstallOutcome::kStepFailed) {
      EXPECT_TRUE(Exists(kTarget + "\\Sub")) << "nothing was removed";
      EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, (std::string(kUninstallKey) + "\\" + kEntry).c_str()));
    }
  }
  unsetenv("TV_FAKE_SERVER_LOADS");
  EXPECT_FALSE(fs::exists(loads)) << "a refused library is never loaded";
  // The library the installation put in place, gone: the run cannot speak its language.
  Entry("", "");
  Write(kLog, ok);
  fs::rename(Native(kLanguage), Native(kLanguage + ".away"));
  boxes.clear();
  EXPECT_EQ(Uninstall(kCommand).outcome, UninstallOutcome::kNoLanguageLibrary);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Couldn't find the language DLL. Uninstall failed.");
  EXPECT_EQ(boxes[0].caption, "Uninstall") << "without its library the uninstall still names itself";
  fs::rename(Native(kLanguage + ".away"), Native(kLanguage));
  EXPECT_EQ(RunUninstall("-u" + kLog), std::nullopt);
  fs::remove(Native(kLog));
  EXPECT_EQ(RunUninstall(kCommand), std::optional<int>(1)) << "no log: the run could not start";
  // An unknown line does not stop the run: the lines before and after it are undone.
  fs::create_directories(Native(kTarget + "\\Before"));
  fs::create_directories(Native(kTarget + "\\After"));
  WriteLog("CreateFolder: " + kTarget + "\\Before\r\nUnknown: x\r\nCreateFolder: " + kTarget + "\\After\r\n");
  const UninstallReport report = Uninstall(kCommand);
  EXPECT_EQ(report.outcome, UninstallOutcome::kComplete);
  EXPECT_EQ(report.linesLeftAlone, std::vector<std::string>{"Unknown: x"});
  EXPECT_FALSE(Exists(kTarget + "\\Before"));
  EXPECT_FALSE(Exists(kTarget + "\\After"));
}

// The language library is loaded only when it is the file the installation put in place: no
// symbolic link, and no file with other names, whose bytes may be any library's elsewhere.
TEST_F(UninstallTest, ALanguageLibraryThatIsALinkIsNeverLoaded) {
  WriteLog("CreateFolder: " + kTarget + "\\Sub\r\n");
  fs::create_directories(Native(kTarget + "\\Sub"));
  const std::string loads = traceFolder_.file("loads");
  setenv("TV_FAKE_SERVER_LOADS", loads.c_str(), 1);
  const std::string refused = kLanguage + " is not the one this installation put in place (";
  struct Case {
    const char* what;
    std::function<void()> plant;
    std::string why;
  };
  const Case cases[] = {
      {"a file with other names",
       [&] {
         Write("C:\\Other\\Other.dll", *Read(TV_FAKE_SERVER));
         fs::create_hard_link(Native("C:\\Other\\Other.dll"), Native(kLanguage));
       },
       "it is a file with other names (hard links)"},
      {"a symbolic link", [&] { fs::create_symlink(TV_FAKE_SERVER, Native(kLanguage)); },
       kLanguage + " is a symbolic link to another place"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes.clear();
    fs::remove(Native(kLanguage));
    c.plant();
    EXPECT_EQ(Uninstall(kCommand).outcome, UninstallOutcome::kLibraryRefused);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find(refused + c.why + "), and was not loaded."), std::string::npos) << boxes[0].text;
    EXPECT_TRUE(Exists(kTarget + "\\Sub")) << "nothing was removed";
  }
  unsetenv("TV_FAKE_SERVER_LOADS");
  EXPECT_FALSE(fs::exists(loads)) << "a refused library is never loaded";
}

// A log cut short, whether within a line or at a line's end, would take the entry and leave what
// its lost lines name: the run is refused, and the whole log afterwards removes everything.
TEST_F(UninstallTest, ALogThatIsNotWholeRemovesNothing) {
  const auto before = Machine();
  Install();
  const std::string whole = *Read(kLog);
  const std::vector<std::string> lines = LogLines(kLog);
  // Up to the line that copies the conduit: the later lines and their registrations are lost.
  std::string beforeConduit;
  for (const std::string& line : lines) {
    if (line == "CopyFile: C:\\Palm\\TvConduit.dll") break;
    beforeConduit += line + "\r\n";
  }
  std::string withoutConduit = whole;
  const std::string conduitLine = "InstallConduit: " + std::to_string(static_cast<std::int32_t>(kCreator)) + "\r\n";
  withoutConduit.erase(withoutConduit.find(conduitLine), conduitLine.size());
  const struct {
    const char* what;
    std::string log;
    std::string why;
  } cases[] = {
      {"cut to half", whole.substr(0, whole.size() / 2), "its last line is cut short."},
      {"cut to 20 bytes", whole.substr(0, 20), "its last line is cut short."},
      {"cut at the end of a line", beforeConduit,
       "it does not name C:\\Palm\\TvConduit.dll, which the uninstall entry lists as installed."},
      {"without the conduit's line", withoutConduit, "it does not name the conduit " + std::to_string(static_cast<std::int32_t>(kCreator))},
      {"without its first line", whole.substr(whole.find("\r\n") + 2), "it lacks its \"Application: \" line."},
  };
  const auto installed = Machine();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    boxes.clear();
    Write(kLog, c.log);
    EXPECT_EQ(RunUninstall(kCommand), std::optional<int>(1));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("The install log " + kLog + " is not whole: " + c.why), std::string::npos)
        << boxes[0].text;
    Write(kLog, whole);
    EXPECT_EQ(Machine(), installed) << "nothing was removed";
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, (std::string(kUninstallKey) + "\\" + kEntry).c_str()));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, (std::string(kPalmKey) + "\\ApplicationTrimvantage").c_str()));
  }
  EXPECT_EQ(Read(trace_), "register\n") << "no library was unregistered";
  boxes.clear();
  EXPECT_EQ(RunUninstall(kCommand), std::optional<int>(0));
  EXPECT_EQ(Machine(), before);
}

// A registry hive that cannot be read hides what the installation registered there, which a run
// would then leave without its entry and its log: nothing is removed, and the hive is named.
TEST_F(UninstallTest, AHiveThatCannotBeReadRemovesNothing) {
  CreateKey(HKEY_CLASSES_ROOT, "CLSID");
  const auto before = Machine();
  Install();
  const auto installed = Machine();
  for (const char* hive : {"HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_CLASSES_ROOT"}) {
    const std::string file = prefix_.file(std::string("registry/") + hive + ".reg");
    std::ostringstream bytes;
    bytes << std::ifstream(file, std::ios::binary).rdbuf();
    const std::string whole = bytes.str();
    for (const auto& [what, damaged] : std::vector<std::pair<const char*, std::string>>{
             {"a line of no hive", whole + "this is not a hive line\n"},
             {"cut in half", whole.substr(0, whole.size() / 2)},
             {"NUL bytes at its end", whole + std::string(64, '\0')},
             {"empty", ""},
         }) {
      SCOPED_TRACE(std::string(hive) + ", " + what);
      boxes.clear();
      std::ofstream(file, std::ios::binary | std::ios::trunc) << damaged;
      EXPECT_EQ(RunUninstall(kCommand), std::optional<int>(1));
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_NE(boxes[0].text.find(std::string("The registry's hive ") + hive +
                                   " cannot be read: A file of the registry is damaged and cannot be read."),
                std::string::npos)
          << boxes[0].text;
      EXPECT_NE(boxes[0].text.find("the install log and the uninstall entry stay"), std::string::npos);
      std::ofstream(file, std::ios::binary | std::ios::trunc) << whole;
      EXPECT_TRUE(Machine() == installed) << "nothing was removed";
    }
  }
  EXPECT_EQ(Read(trace_), "register\n") << "no library was unregistered";
  boxes.clear();
  EXPECT_EQ(RunUninstall(kCommand), std::optional<int>(0));
  EXPECT_EQ(Machine(), before);
}

// A file that no installation keeps as its log is not undone: its lines could name anything in
// its folder.
TEST_F(UninstallTest, AFileThatIsNoInstallationsLogIsRefused) {
  Write("C:\\Documents\\letter.txt", "mine");
  for (const std::string log : {"C:\\install.log", "C:\\Documents\\notes.txt", "C:\\Windows\\Temp\\install.log",
                                "C:\\Windows\\install.log"}) {
    SCOPED_TRACE(log);
    boxes.clear();
    Write(log, "Application: " + kEntry + "\r\nCopyFile: C:\\Documents\\letter.txt\r\nCreateFolder: C:\\Documents\r\n");
    EXPECT_EQ(RunUninstall("-u" + log + " -l" + kLanguage), std::optional<int>(1));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("The file " + log + " is no installation's install log"), std::string::npos)
        << boxes[0].text;
    EXPECT_TRUE(Exists(log));
    EXPECT_EQ(Read("C:\\Documents\\letter.txt"), "mine");
  }
}

TEST_F(UninstallTest, ASharedFileGoesWithTheLastInstallationThatCountedIt) {
  const std::string shared = "C:\\Windows\\System\\TvShared.dll";
  Write(shared, "library");
  SetDword(HKEY_LOCAL_MACHINE, tv::test::kSharedDllsKey, shared.c_str(), 2);
  const std::string lines = "CopyFile: " + shared + "\r\nModifyShared: " + shared + "|1\r\n";
  WriteLog(lines, shared);
  ASSERT_EQ(Uninstall(kCommand).outcome, UninstallOutcome::kComplete);
  EXPECT_EQ(SharedCount(shared), 1u);
  EXPECT_TRUE(Exists(shared));
  WriteLog(lines, shared);
  ASSERT_EQ(Uninstall(kCommand).outcome, UninstallOutcome::kComplete);
  EXPECT_EQ(SharedCount(shared), std::nullopt);
  EXPECT_FALSE(Exists(shared));
  // A count line for a file without a count makes none up.
  WriteLog("ModifyShared: " + shared + "|1\r\n", shared);
  ASSERT_EQ(Uninstall(kCommand).outcome, UninstallOutcome::kComplete);
  EXPECT_EQ(SharedCount(shared), std::nullopt);
}

TEST_F(UninstallTest, LinesForFilesNoLongerThereArePassedOver) {
  WriteLog("CopyFile: " + kTarget + "\\Gone.dll\r\nRegister: " + kTarget + "\\Gone.dll\r\nCreateShortcut: " + kStartup +
                  "\\Gone.lnk\r\nCreateFolder: " + kTarget + "\\Gone\r\n");
  EXPECT_EQ(Uninstall(kCommand).outcome, UninstallOutcome::kComplete);
  EXPECT_EQ(Read(trace_), std::nullopt);  // no library was loaded
  EXPECT_FALSE(Exists(kLog));
}

// A server's registration goes with the keys the registry ties to its library, whether or not the
// library can still be loaded: its class, the ProgID naming the class and the device sync object
// type whose store is that ProgID; another library's keys stay. A library that is there but cannot
// be loaded, or whose keys cannot all be removed, stays with the log and the entry, named with the
// reason, and the next run takes it back.
TEST_F(UninstallTest, AServersKeysGoWhetherOrNotItsLibraryLoads) {
  const std::string provider = kTarget + "\\Provider.dll";
  const std::string objects = "Software\\Microsoft\\Windows CE Services\\Services\\Synchronization\\Objects";
  const auto registerKeys = [&] {
    // What the server's own registration writes, and another's beside it.
    for (const auto& [id, library, progId, type] :
         {std::tuple{"{11111111-0000-0000-0000-000000000001}", provider, "Zentrivex.Provider", "Trimvantage"},
          std::tuple{"{22222222-0000-0000-0000-000000000002}", std::string("C:\\Other\\Other.dll"), "Other.Server",
                     "Other"}}) {
      SetText(HKEY_CLASSES_ROOT, (std::string("CLSID\\") + id + "\\InprocServer32").c_str(), "", library);
      SetText(HKEY_CLASSES_ROOT, (std::string("CLSID\\") + id + "\\ProgId").c_str(), "", progId);
      SetText(HKEY_CLASSES_ROOT, (std::string(progId) + "\\CLSID").c_str(), "", id);
      SetText(HKEY_LOCAL_MACHINE, (objects + "\\" + type).c_str(), "Store", progId);
    }
  };
  const auto keysOf = [&](const char* id, const char* progId, const char* type) {
    return std::vector<bool>{KeyExists(HKEY_CLASSES_ROOT, (std::string("CLSID\\") + id).c_str()),
                             KeyExists(HKEY_CLASSES_ROOT, progId),
                             KeyExists(HKEY_LOCAL_MACHINE, (objects + "\\" + type).c_str())};
  };
  const auto ours = [&] { return keysOf("{11111111-0000-0000-0000-000000000001}", "Zentrivex.Provider", "Trimvantage"); };
  const auto others = [&] { return keysOf("{22222222-0000-0000-0000-000000000002}", "Other.Server", "Other"); };
  const std::vector<bool> none{false, false, false};
  const std::vector<bool> all{true, true, true};
  struct Case {
    const char* what;
    std::function<void()> change;
    std::string stays;  // empty: the run completes
  };
  const Case cases[] = {
      {"the library loads", [] {}, ""},
      {"the library is gone", [&] { fs::remove(Native(provider)); }, ""},
      {"the library cannot be loaded", [&] { Write(provider, "cut short"); },
       "Register: " + provider + ": it cannot be loaded, so what else it registered stays"},
      {"a key cannot be removed", [] { win::ArmFileStepFault(win::kDeleteStep, 1, win::FileFault::kFail); },
       "Register: " + provider + ": the registry key HKEY_LOCAL_MACHINE\\" + objects +
           "\\Trimvantage cannot be removed: Permission to use that file or folder was refused."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes.clear();
    Install();
    registerKeys();
    c.change();
    const UninstallReport report = Uninstall(kCommand);
    win::DisarmFileFault();
    EXPECT_EQ(others(), all);
    if (c.stays.empty()) {
      EXPECT_EQ(report.outcome, UninstallOutcome::kComplete);
      EXPECT_EQ(ours(), none);
      EXPECT_FALSE(Exists(kTarget));
      continue;
    }
    EXPECT_EQ(report.outcome, UninstallOutcome::kIncomplete);
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes.back().text.find(c.stays), std::string::npos) << boxes.back().text;
    EXPECT_NE(boxes.back().text.find("CopyFile: " + provider + ": kept, since its registration could not be taken back"),
              std::string::npos)
        << boxes.back().text;
    EXPECT_TRUE(Exists(provider)) << "the library stays for the next run";
    EXPECT_TRUE(Exists(kLog));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, (std::string(kUninstallKey) + "\\" + kEntry).c_str()));
    Write(provider, *Read(TV_FAKE_SERVER));
    EXPECT_EQ(Uninstall(kCommand).outcome, UninstallOutcome::kComplete);
    EXPECT_EQ(ours(), none);
    EXPECT_FALSE(Exists(kTarget));
  }
}

// A library that cannot be asked to unregister (not loadable, or lacking the entry point) never
// can be: its keys go on the first run, which keeps it and says what the person can do, and the
// next run removes it with the rest. A folder at its name is no file of the installation's.
TEST_F(UninstallTest, ALibraryThatCannotBeAskedGoesOnTheRunAfterItsKeys) {
  const std::string provider = kTarget + "\\Provider.dll";
  const std::string classKey = "CLSID\\{11111111-0000-0000-0000-000000000001}";
  struct Case {
    const char* what;
    std::function<void()> damage;
    std::string why;
  };
  const Case cases[] = {
      {"random bytes", [&] { Write(provider, std::string("\x7f\x45\x4c\x46\x02\x01\x01\x00\x13\x37", 10)); },
       "it cannot be loaded, so what else it registered stays"},
      {"a text file", [&] { Write(provider, "not a library\n"); }, "it cannot be loaded, so what else it registered stays"},
      {"another library", [&] { Write(provider, *Read(kLanguage)); }, "it has no unregistration entry point"},
      {"a folder at its name",
       [&] {
         fs::remove(Native(provider));
         fs::create_directories(Native(provider + "\\inside"));
       },
       "it cannot be loaded, so what else it registered stays"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes.clear();
    Install();
    SetText(HKEY_CLASSES_ROOT, (classKey + "\\InprocServer32").c_str(), "", provider);
    c.damage();
    EXPECT_EQ(RunUninstall(kCommand), std::optional<int>(1));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, classKey.c_str())) << "its keys went on the first run";
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes.back().text.find("Register: " + provider + ": " + c.why +
                                     ". Its keys are removed, and its line leaves the install log. Run Setup again to "
                                     "put the package's copy in its place and then uninstall"),
              std::string::npos)
        << boxes.back().text;
    EXPECT_TRUE(Exists(provider));
    EXPECT_TRUE(Exists(kLog));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, (std::string(kUninstallKey) + "\\" + kEntry).c_str()));

    boxes.clear();
    const UninstallReport again = Uninstall(kCommand);
    EXPECT_EQ(again.outcome, UninstallOutcome::kComplete);
    EXPECT_EQ(boxes.back().text, "The program has been removed from this computer.");
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, (std::string(kUninstallKey) + "\\" + kEntry).c_str()));
    EXPECT_FALSE(Exists(kLog));
    if (fs::is_directory(Native(provider))) {
      EXPECT_EQ(again.linesLeftAlone, std::vector<std::string>{"CopyFile: " + provider});
      EXPECT_TRUE(Exists(provider + "\\inside")) << "a folder at its name is left alone";
      fs::remove_all(Native("C:\\Program Files"));
      continue;
    }
    EXPECT_FALSE(Exists(kTarget));
  }
}

// An installation ended while it replaced the uninstaller or the language library left a copy
// beside it in the Windows folder, which no line of the log names: the uninstall removes it.
TEST_F(UninstallTest, UnfinishedCopiesBesideTheWindowsFilesGo) {
  Install();
  Write("C:\\Windows\\tvnu.exe", "uninstaller");
  Write("C:\\Windows\\tvnu.exe.partial", std::string(2048, 'u'));
  Write(kLanguage + ".partial", std::string(1024, 'l'));
  Write("C:\\Windows\\Other.dll.partial", "another program's");
  EXPECT_EQ(RunUninstall(kCommand), std::optional<int>(0));
  EXPECT_FALSE(Exists("C:\\Windows\\tvnu.exe.partial"));
  EXPECT_FALSE(Exists(kLanguage + ".partial"));
  EXPECT_TRUE(Exists("C:\\Windows\\tvnu.exe"));
  EXPECT_TRUE(Exists(kLanguage));
  EXPECT_EQ(Read("C:\\Windows\\Other.dll.partial"), "another program's");
}

TEST_F(UninstallTest, AConduitIsRemovedOnlyWhileNoHotSyncRuns) {
  const std::string key = std::string(kPalmKey) + "\\ApplicationTrimvantage";
  const std::string line = "InstallConduit: " + std::to_string(static_cast<std::int32_t>(kCreator)) + "\r\n";
  auto registerConduit = [&] {
    SetText(HKEY_CURRENT_USER, key.c_str(), "Conduit", "TvConduit.dll");
    SetDword(HKEY_CURRENT_USER, key.c_str(), "Creator", kCreator);
  };
  int probes = 0;
  HotSyncManager hotSync;
  hotSync.busy = [&probes] { return ++probes <= 2; };
  const std::string creators = "1|" + std::to_string(static_cast<std::int32_t>(kCreator));

  registerConduit();
  WriteLog(line + "InstallConduit: 1\r\n", "", creators);
  answers = {IDOK, IDCANCEL};
  const UninstallReport stopped = Uninstall(kCommand, hotSync);
  EXPECT_EQ(stopped.outcome, UninstallOutcome::kStepFailed);
  EXPECT_EQ(stopped.failedLineNumber, 2u);
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, key.c_str()));
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].text, "A HotSync is running. Please wait until it has finished and press OK.");
  EXPECT_EQ(boxes[0].type & MB_TYPEMASK, MB_OKCANCEL);
  EXPECT_EQ(boxes[0].caption, "Uninstall") << "the uninstall speaks as itself, not as Setup";
  // The box that ends the run names the line, and what stays.
  EXPECT_NE(boxes[2].text.find("It failed on line 2 of the install log, \"" + line.substr(0, line.size() - 2) +
                               "\"; that line and the lines before it were not undone, and the install log and the "
                               "uninstall entry stay"),
            std::string::npos)
      << boxes[2].text;
  EXPECT_TRUE(Exists(kLog));

  boxes.clear();
  EXPECT_EQ(Uninstall(kCommand, hotSync).outcome, UninstallOutcome::kComplete);  // the HotSync has ended
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, key.c_str()));
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, kPalmKey));
  // Another creator's registration is not this line's.
  registerConduit();
  WriteLog("InstallConduit: 1\r\n", "", "1");
  EXPECT_EQ(Uninstall(kCommand, hotSync).outcome, UninstallOutcome::kComplete);
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, key.c_str()));
}

// The product's menu folder made a link by another program: what lies through it is left alone,
// and the warning names the link.
TEST_F(UninstallTest, ALinkedMenuFolderIsNamedAsTheLink) {
  Install();
  const std::string menu = kPrograms + "\\Zentrivex Technology\\Trimvantage";
  tv::test::TempDir host;
  fs::rename(Native(menu), host.file("menu"));
  fs::create_directory_symlink(host.file("menu"), Native(menu));
  const UninstallReport report = Uninstall(kCommand);
  EXPECT_EQ(report.outcome, UninstallOutcome::kComplete);
  EXPECT_EQ(report.linesLeftAlone,
            (std::vector<std::string>{"CreateShortcut: " + menu + "\\Trimvantage.lnk", "CreateFolder: " + menu}));
  EXPECT_TRUE(fs::exists(host.file("menu/Trimvantage.lnk")));
  ASSERT_EQ(boxes.size(), 2u);
  for (const std::string& line : report.linesLeftAlone) {
    EXPECT_NE(boxes[0].text.find(line + ": " + menu + " is a symbolic link to another place"), std::string::npos)
        << boxes[0].text;
  }
  fs::remove(Native(menu));
}

// A device sync runs the provider from its folder, holding the folder's run lock: the provider's
// registration waits for the run as a conduit's waits for a HotSync, and the user may give up.
TEST_F(UninstallTest, AProviderIsUnregisteredOnlyWhileNoSyncRuns) {
  Install();
  {
    const SyncRunLock sync(kTarget);
    ASSERT_TRUE(sync.Held());
    answers = {IDOK, IDCANCEL};
    const UninstallReport stopped = Uninstall(kCommand);
    EXPECT_EQ(stopped.outcome, UninstallOutcome::kStepFailed);
    EXPECT_EQ(stopped.failedLine, "Register: " + kTarget + "\\Provider.dll");
    ASSERT_EQ(boxes.size(), 3u);
    for (int i : {0, 1}) {
      EXPECT_EQ(boxes[i].text, "A synchronization (a HotSync or a sync with the device) is running on " + kTarget +
                                   ". Please wait until it has finished and press OK.");
      EXPECT_EQ(boxes[i].type & MB_TYPEMASK, MB_OKCANCEL);
      EXPECT_EQ(boxes[i].caption, "Uninstall");
    }
    EXPECT_EQ(Read(trace_), "register\n") << "the provider was not asked while the sync ran";
    EXPECT_TRUE(Exists(kTarget + "\\Provider.dll"));
    EXPECT_TRUE(Exists(kLog));
  }
  boxes.clear();
  EXPECT_EQ(Uninstall(kCommand).outcome, UninstallOutcome::kComplete);  // the sync has ended
  EXPECT_EQ(Read(trace_), "register\nunregister\n");
  EXPECT_FALSE(Exists(kTarget));
}

TEST_F(UninstallTest, TheUninstallEntryIsFoundByNameOrByTheCommandThatStartedTheRun) {
  char program[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, program, sizeof program);
  ASSERT_GT(length, 0u);
  const std::string renamed = std::string(kUninstallKey) + "\\Renamed";
  SetText(HKEY_LOCAL_MACHINE, renamed.c_str(), "UninstallString", std::string(program) + " " + kCommand);
  SetText(HKEY_LOCAL_MACHINE, renamed.c_str(), "DisplayName", "Shown Name");
  // The entry named by the line is not there any more (an installation that failed before
  // writing it has none): nothing to remove by name, and the run completes.
  Write(kLog, "Application: " + kEntry + "\r\n");
  UninstallReport report = Uninstall(kCommand);
  EXPECT_EQ(report.outcome, UninstallOutcome::kComplete);
  EXPECT_EQ(report.displayName, kEntry);
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, renamed.c_str()));

  // An entry of that name that cannot be deleted (it holds a key) gives way to the entry whose
  // command started this run.
  const std::string entry = std::string(kUninstallKey) + "\\" + kEntry;
  SetText(HKEY_LOCAL_MACHINE, entry.c_str(), "UninstallString", "C:\\Windows\\tvnu.exe " + kCommand);
  CreateKey(HKEY_LOCAL_MACHINE, (entry + "\\Held").c_str());
  Write(kLog, "Application: " + kEntry + "\r\n");
  report = Uninstall(kCommand);
  EXPECT_EQ(report.outcome, UninstallOutcome::kComplete);
  EXPECT_EQ(report.displayName, "Shown Name");
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, renamed.c_str()));
  EXPECT_EQ(boxes.back().caption, "Shown Name");
  // With neither, the line fails.
  Write(kLog, "Application: " + kEntry + "\r\n");
  EXPECT_EQ(Uninstall(kCommand).outcome, UninstallOutcome::kStepFailed);
}

TEST_F(UninstallTest, TwoInstallationsIntoOneFolderAreUndoneTogether) {
  Install();
  // The second installation finds the log there: no Application line, its block appended.
  Write("C:\\Setup\\00000014", "help", 1700000000);
  ASSERT_TRUE(SetLogFile(kTemporaryLog, true));
  ASSERT_TRUE(CreateFolderChain(kTarget + "\\Help", true));
  ASSERT_TRUE(CopyFileByTime("C:\\Setup\\00000014", kTarget + "\\Help\\Help.chm", 1, nullptr, false, true));
  // Its list holds the earlier installation's files with its own.
  ASSERT_TRUE(LeavePackageList(kPackageList, {kTarget + "\\Help\\Help.chm"}));
  ASSERT_TRUE(AppendLog(kTemporaryLog, kLog));
  ASSERT_TRUE(SetLogFile("", false));
  EXPECT_EQ(LogLines(kLog).back(), "CopyFile: " + kPackageList);

  EXPECT_EQ(Uninstall(kCommand).outcome, UninstallOutcome::kComplete);
  EXPECT_FALSE(Exists("C:\\Program Files"));
}

// A step that cannot be done (a file that cannot be deleted) does not stop the run, but it is
// named, the log is kept for another run, and the run ends as incomplete.
TEST_F(UninstallTest, AStepThatCannotBeDoneIsReportedAndTheLogKept) {
  Write(kTarget + "\\Held.txt", "held");
  ASSERT_TRUE(SetFileAttributesA((kTarget + "\\Held.txt").c_str(), FILE_ATTRIBUTE_READONLY));
  Write(kTarget + "\\Gone.txt", "gone");
  WriteLog("CopyFile: " + kTarget + "\\Held.txt\r\nCopyFile: " + kTarget + "\\Gone.txt\r\n");
  const UninstallReport report = Uninstall(kCommand);
  EXPECT_EQ(report.outcome, UninstallOutcome::kIncomplete);
  // The entry stays with the file.
  EXPECT_EQ(report.notUndone, (std::vector<std::string>{"CopyFile: " + kTarget + "\\Held.txt", "Application: " + kEntry}));
  EXPECT_FALSE(Exists(kTarget + "\\Gone.txt")) << "the run went on";
  EXPECT_TRUE(Exists(kLog));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("CopyFile: " + kTarget + "\\Held.txt"), std::string::npos) << boxes[0].text;
  EXPECT_EQ(RunUninstall(kCommand), std::optional<int>(1));
  ASSERT_TRUE(SetFileAttributesA((kTarget + "\\Held.txt").c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(RunUninstall(kCommand), std::optional<int>(0)) << "run again, it completes";
  EXPECT_FALSE(Exists(kLog));
}

// The log is anyone's to edit: a line naming the person's databases or a file of their own in the
// program folder takes nothing the package did not install. Without a list of the package's files
// that can be read, the names the package gives its files decide, and a database never goes.
TEST_F(UninstallTest, OnlyTheFilesThePackageInstalledAreRemoved) {
  const std::vector<std::string> own = {kTarget + "\\UserDB.wde", kTarget + "\\DailyDB1.wde", kTarget + "\\FoodDB.wde",
                                        kTarget + "\\Letter.txt"};
  const std::vector<std::string> package = {kTarget + "\\Trimvantage", kTarget + "\\Readme.txt"};
  const std::string list = PackageListText(package);
  const struct {
    const char* name;
    std::function<void()> damage;
    const char* said;  // how the list was found, when it could not be used
  } cases[] = {
      {"a whole list", [] {}, nullptr},
      {"no list", [] { fs::remove(Native(kPackageList)); }, "there is none"},
      {"garbage", [] { Write(kPackageList, "this is not a list\r\n"); }, "its first line is not a list's."},
      {"cut short", [&] { Write(kPackageList, list.substr(0, list.size() - 5)); }, "its last line is cut short."},
      {"a line lost", [&] { Write(kPackageList, list.substr(0, list.rfind(kTarget))); },
       "it holds 1 files where it says 2."},
      {"empty", [] { Write(kPackageList, ""); }, "it is empty."},
      {"a folder", [] {
         fs::remove(Native(kPackageList));
         fs::create_directories(Native(kPackageList));
       }, "a folder has its name."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    boxes.clear();
    std::string lines = "CreateFolder: " + kTarget + "\r\n";
    for (const std::string& file : package) lines += "CopyFile: " + file + "\r\n";
    for (const std::string& file : own) lines += "CopyFile: " + file + "\r\n";
    lines += "CopyFile: " + kPackageList + "\r\n";
    for (const std::string& file : package) Write(file, "package");
    for (const std::string& file : own) Write(file, "mine");
    WriteLog(lines);
    Write(kPackageList, list);
    c.damage();

    const UninstallReport report = Uninstall(kCommand);
    EXPECT_EQ(report.outcome, UninstallOutcome::kComplete);
    std::vector<std::string> leftAlone;
    for (auto file = own.rbegin(); file != own.rend(); ++file) leftAlone.push_back("CopyFile: " + *file);
    const bool folder = c.said && std::string(c.said) == "a folder has its name.";
    if (folder) leftAlone.push_back("CopyFile: " + kPackageList);
    EXPECT_EQ(report.linesLeftAlone, leftAlone);
    for (const std::string& file : own) EXPECT_EQ(Read(file), "mine") << file;
    for (const std::string& file : package) EXPECT_FALSE(Exists(file)) << file;
    EXPECT_FALSE(Exists(kLog));
    EXPECT_EQ(fs::is_directory(Native(kPackageList)), folder);
    fs::remove(Native(kPackageList));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].text.find("CopyFile: " + own.back() + ": the package installs no "), std::string::npos)
        << boxes[0].text;
    EXPECT_EQ(boxes[0].text.find("could not be used: " + std::string(c.said ? c.said : "")) != std::string::npos,
              c.said != nullptr)
        << boxes[0].text;
    EXPECT_EQ(boxes[1].text, "The program has been removed from this computer.");
  }
}

}  // namespace

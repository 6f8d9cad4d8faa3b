// The setup program as its users start it: a copy of the program in a setup folder with its
// package files, run in its own process on the test's machine, its messages read from what it
// writes without a display. Start-up failures with their messages and exit codes; a whole
// installation from an answers file; and the uninstall of it from the entry it wrote.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <vector>

#include "installer/PcInstall.h"
#include "platform/win/ProcessWindow.h"
#include "platform/win/WinShell.h"
#include "tests/installer/InstallerFixture.h"

namespace {

namespace fs = std::filesystem;

const std::string kSetup = "C:\\Setup\\Setup";
const std::string kTarget = "C:\\Program Files\\Zentrivex Technology\\Trimvantage";
const std::string kEntry = "Zentrivex Technology Trimvantage for PalmOS";
constexpr char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr char kPalmKey[] = "Software\\U.S. Robotics\\Pilot Desktop";
constexpr char kCore[] = "Software\\U.S. Robotics\\Pilot Desktop\\Core";
constexpr char kFlags[] = "Software\\U.S. Robotics\\Pilot Desktop\\HotSync Manager";

const char kScript[] =
    "[Project]\n"
    "TavDBVer=4\n"
    "Title=Trimvantage\n"
    "Version=1.0\n"
    "Company=Zentrivex Technology\n"
    "LanguageDLLIndex=2\n"
    "Launch=\"\\\"<InstallDir>\\\\Trimvantage.exe\\\"\",\n"
    "EULA=0,1,\n"
    "[Palm]\n"
    "File1=\"FoodDB.pdb\",20,0,\n"
    "File2=\"ExerDB.pdb\",21,2,\n"
    "[Application]\n"
    "Folder0=\"\",\n"
    "File0=\"Trimvantage.exe\",0,10,0,1,1,\n"
    "File1=\"License.txt\",0,11,0,1,0,\n"
    "File2=\"Provider.dll\",0,13,2,1,0,1,\n"
    "File3=\"FoodDB.wde\",0,14,0,4,0,\n"
    "[Conduit]\n"
    "Folder0=\"\",\n"
    "File0=\"TrimvantageConduit.dll\",0,12,1,1,0,\"\",1446130488,\"Trimvantage\",\"\",\"\",0,\"\",\"Trimvantage\",2,\"\",\n";

std::string ReadHost(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "(gone)";
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string U32(std::uint32_t value) {
  return {static_cast<char>(value), static_cast<char>(value >> 8), static_cast<char>(value >> 16),
          static_cast<char>(value >> 24)};
}

// users.dat of Palm Desktop with the users in order.
std::string UsersDat(const std::vector<std::pair<std::uint32_t, std::string>>& users) {
  std::string bytes{static_cast<char>(users.size()), '\0'};
  bytes += std::string(11, '\0');
  for (std::size_t i = 0; i < users.size(); ++i) {
    if (i > 0) bytes += std::string("\x00\x00\x01\x80", 4);
    const std::string& name = users[i].second;
    bytes += U32(users[i].first) + static_cast<char>(name.size()) + name + static_cast<char>(name.size()) + name;
  }
  return bytes;
}

class SetupTest : public tv::test::InstallerFixture {
 protected:
  // A machine with Windows, Palm Desktop with two HotSync users (Bob's handheld has a card slot)
  // and the setup folder.
  void SetUp() override {
    Write(kSetup, *Read(TV_SETUP_PROGRAM));
    fs::permissions(Native(kSetup), fs::perms::owner_all);
    fs::create_directories(Native("C:\\Windows\\System"));
    CreateKey(HKEY_LOCAL_MACHINE, kUninstallKey);
    CreateKey(HKEY_LOCAL_MACHINE, tv::test::kSharedDllsKey);
    SetText(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", "Programs",
            "C:\\Windows\\Start Menu\\Programs");
    SetText(HKEY_CURRENT_USER, kCore, "Path", "C:\\Palm");
    SetText(HKEY_CURRENT_USER, kCore, "HotSyncPath", "C:\\Palm\\HotSync.exe");
    CreateKey(HKEY_CURRENT_USER, kFlags);
    Write("C:\\Palm\\HotSync.exe", "hotsync");
    Write("C:\\Palm\\users.dat", UsersDat({{11, "Ann"}, {12, "Bob"}}));
    fs::create_directories(Native("C:\\Palm\\Ann"));
    fs::create_directories(Native("C:\\Palm\\Bob\\CardInst\\Slot1"));
    Write("C:\\Setup\\00000001", kScript);
    Write("C:\\Setup\\00000002", *Read(TV_INSTALLER_LANGUAGE));
    Write("C:\\Setup\\00000010", "program");
    Write("C:\\Setup\\00000011", "licence text");
    Write("C:\\Setup\\00000012", "conduit");
    Write("C:\\Setup\\00000013", *Read(TV_FAKE_SERVER));
    Write("C:\\Setup\\00000014", "catalogue", 1700000000);
    Write("C:\\Setup\\00000020", "food");
    Write("C:\\Setup\\00000021", "exercise");
    // The program the script launches is a stand-in that no shell could start.
    Write("C:\\answers.ini", "[Answers]\r\nAcceptLicence=1\r\nUsers=Ann,Bob\r\nLaunch=0\r\n");
  }

  // Runs the program at `program` on the command line, in the environment `env` changes (env's
  // arguments); answers its exit code, its messages in `said`.
  int Run(const std::string& program, const std::string& commandLine, const std::string& env = "") {
    return RunArguments(program, commandLine.empty() ? std::vector<std::string>{} : std::vector<std::string>{commandLine},
                        env);
  }
  // The same with the program's arguments one by one, as a Windows command line splits into them.
  int RunArguments(const std::string& program, const std::vector<std::string>& arguments, const std::string& env = "") {
    const std::string said = prefix_.file("said");
    std::string quoted;
    for (const std::string& argument : arguments) {
      std::string escaped;
      for (char c : argument) escaped += c == '\'' ? std::string("'\\''") : std::string(1, c);
      quoted += " '" + escaped + "'";
    }
    const std::string command = "env " + env + " TV_FAKE_SERVER_TRACE='" + prefix_.file("trace") +
                                "' TRIMVANTAGE_PREFIX='" + prefix_.path() + "' '" + Native(program) + "'" +
                                quoted + " 2>'" + said + "' </dev/null";
    const int status = std::system(command.c_str());
    std::ifstream in(said);
    this->said = std::string(std::istreambuf_iterator<char>(in), {});
    fs::remove(said);
    return WIFEXITED(status) ? static_cast<signed char>(WEXITSTATUS(status)) : -1000;
  }

  static std::optional<std::string> Text(HKEY root, const std::string& key, const char* name) {
    HKEY opened = nullptr;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return std::nullopt;
    char buffer[1024];
    DWORD size = sizeof buffer;
    DWORD type = 0;
    const LONG read = RegQueryValueExA(opened, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(opened);
    if (read != ERROR_SUCCESS || type != REG_SZ) return std::nullopt;
    return std::string(buffer);
  }

  // Runs an uninstall entry's command as Windows would start it, without a display (its boxes are
  // then written to standard error); answers the exit code.
  int Uninstall(const std::string& command) {
    std::vector<std::string> arguments = win::SplitCommandLine(command);
    const std::string program = arguments.front();
    arguments.erase(arguments.begin());
    return RunArguments(program, arguments, "-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM");
  }

  std::string said;
};

// A start-up failure: what is changed on the machine before the run, and what the run says.
struct StartUpFailure {
  const char* name;
  void (*change)();
  std::string message;
};
void PrintTo(const StartUpFailure& failure, std::ostream* out) { *out << failure.name; }

class SetupStartUpTest : public SetupTest, public testing::WithParamInterface<StartUpFailure> {
 public:
  static std::vector<StartUpFailure> Failures() {
    return {
        {"NoInstallScript", [] { fs::remove(Native("C:\\Setup\\00000001")); },
         "Couldn't load the install script (error code 0x80660002). The installation will terminate."},
        {"AMalformedScriptLine", [] { Write("C:\\Setup\\00000001", "[Project]\nTitle=T\nEULA=x\n"); },
         "Couldn't load the install script (error code 0x8066000b)."},
        {"NoLanguageLibraryNamed", [] { Write("C:\\Setup\\00000001", "[Project]\nTitle=T\n"); },
         "Couldn't load the message resources (error code 0x0). The installation will terminate."},
        {"TheLanguageLibrarysPackageMissing", [] { fs::remove(Native("C:\\Setup\\00000002")); },
         "Couldn't load the message resources (error code 0x0)."},
        {"NoHotSyncInstallation",
         [] {
           ASSERT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, kCore), ERROR_SUCCESS);
           ASSERT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, kFlags), ERROR_SUCCESS);
           ASSERT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, kPalmKey), ERROR_SUCCESS);
         },
         "Palm Desktop was not found on this computer."},
        // A damaged hive hides Palm Desktop, an earlier installation and the classes the provider
        // writes: it is named, and nothing is installed.
        {"ADamagedCurrentUserHive",
         [] { std::ofstream(win::PrefixPath() + "/registry/HKEY_CURRENT_USER.reg", std::ios::app) << "not a hive line\n"; },
         "The registry's hive HKEY_CURRENT_USER cannot be read: A file of the registry is damaged and cannot be read. "
         "What is registered there cannot be found without it, so nothing was installed."},
        {"ADamagedLocalMachineHive",
         [] { std::ofstream(win::PrefixPath() + "/registry/HKEY_LOCAL_MACHINE.reg", std::ios::app) << "\n[HKEY_LOCAL"; },
         "The registry's hive HKEY_LOCAL_MACHINE cannot be read: A file of the registry is damaged and cannot be read."},
        {"AnAnswersFileThatIsNotThere", [] { fs::remove(Native("C:\\answers.ini")); },
         "The answers file C:\\answers.ini cannot be read: it is not there"},
        {"ALicenceTheAnswersDoNotAccept", [] { Write("C:\\answers.ini", "[Answers]\r\n"); },
         "the licence is not accepted"},
    };
  }
};

TEST_P(SetupStartUpTest, AFailureEndsWithItsMessageAndCode1) {
  ASSERT_NO_FATAL_FAILURE(GetParam().change());
  EXPECT_EQ(Run(kSetup, "-aC:\\answers.ini"), 1);
  EXPECT_NE(said.find(GetParam().message), std::string::npos) << said;
  EXPECT_FALSE(Exists(kTarget + "\\install.log"));
}

INSTANTIATE_TEST_SUITE_P(StartUpFailures, SetupStartUpTest, testing::ValuesIn(SetupStartUpTest::Failures()),
                         [](const testing::TestParamInfo<StartUpFailure>& info) { return std::string(info.param.name); });

TEST_F(SetupTest, AnAnswersRunInstallsAndItsUninstallTakesItBack) {
  const auto before = Machine();
  ASSERT_EQ(Run(kSetup, "-aC:\\answers.ini"), 0) << said;

  EXPECT_EQ(Read(kTarget + "\\Trimvantage.exe"), "program");
  EXPECT_EQ(Read(kTarget + "\\FoodDB.pdb"), "food") << "handheld files are copied to the PC too";
  EXPECT_EQ(Read("C:\\Palm\\TrimvantageConduit.dll"), "conduit");
  EXPECT_EQ(Read("C:\\Palm\\Ann\\Install\\FoodDB.pdb"), "food");
  EXPECT_EQ(Read("C:\\Palm\\Ann\\Install\\ExerDB.pdb"), "exercise");
  EXPECT_EQ(Read("C:\\Palm\\Bob\\Install\\FoodDB.pdb"), "food");
  EXPECT_EQ(Read("C:\\Palm\\Bob\\CardInst\\Slot1\\ExerDB.pdb"), "exercise");
  EXPECT_TRUE(Exists("C:\\Windows\\tvnu.exe"));
  EXPECT_TRUE(Exists("C:\\Windows\\ResENU.DLL"));
  const std::string entry = std::string(kUninstallKey) + "\\" + kEntry;
  const std::string uninstall =
      "\"C:\\Windows\\tvnu.exe\" \"-u" + kTarget + "\\install.log\" \"-lC:\\Windows\\ResENU.DLL\"";
  EXPECT_EQ(Text(HKEY_LOCAL_MACHINE, entry, "DisplayName"), kEntry);
  EXPECT_EQ(Text(HKEY_LOCAL_MACHINE, entry, "UninstallString"), uninstall);
  EXPECT_EQ(Text(HKEY_LOCAL_MACHINE, entry, "InstallPath"), kTarget);
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, "Software\\Zentrivex Technology\\Trimvantage"));
  EXPECT_EQ(Text(HKEY_CURRENT_USER, std::string(kPalmKey) + "\\ApplicationTrimvantage", "Conduit"),
            "TrimvantageConduit.dll");
  const std::vector<std::string> log = LogLines(kTarget + "\\install.log");
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front(), "Application: " + kEntry);
  for (const std::string& line : {"CopyFile: " + kTarget + "\\Trimvantage.exe", "Register: " + kTarget + "\\Provider.dll",
                                  std::string("InstallConduit: 1446130488"), "CopyFile: " + kTarget + "\\FoodDB.pdb"}) {
    EXPECT_NE(std::find(log.begin(), log.end(), line), log.end()) << line;
  }

  // The uninstall entry's command, as Windows would start it; without a display its boxes are
  // written to standard error.
  ASSERT_EQ(Uninstall(uninstall), 0) << said;
  EXPECT_NE(said.find("The program has been removed from this computer."), std::string::npos) << said;
  // What stays: the uninstaller and the language library beside Windows, the files queued for
  // the handhelds (the next HotSync takes them), the temporary log and the Startup folders found
  // at start. Nothing is written into the setup folder, which may be read-only.
  const auto stays = [](const std::string& path) {
    return path == "drive_c/Windows/tvnu.exe" || path == "drive_c/Windows/ResENU.DLL" ||
           path.rfind("drive_c/Palm/Ann/", 0) == 0 || path.rfind("drive_c/Palm/Bob/", 0) == 0 ||
           path == "drive_c/install.log" ||
           path == "trace" || path == "drive_c/Program Files/" ||
           path.rfind("drive_c/Program Files/Zentrivex Technology/", 0) == 0 ||  // with the user's data
           (path.back() == '/' && (path.rfind("drive_c/Windows/Start Menu/", 0) == 0 ||
                                   path.rfind("drive_c/Windows/All Users/", 0) == 0)) ||
           path.rfind("registry/", 0) == 0;  // compared by what they hold, below
  };
  // Paths with a digest of their bytes: the files here are programs too large to show.
  const auto view = [&](const std::map<std::string, std::string>& machine) {
    std::map<std::string, std::size_t> seen;
    for (const auto& [path, bytes] : machine) {
      if ((before.count(path) || !stays(path)) && path.rfind("registry/", 0) != 0) {
        seen[path] = std::hash<std::string>{}(bytes);
      }
    }
    return seen;
  };
  EXPECT_EQ(view(Machine()), view(before));
  // The user's data stays, alone in the program folder.
  EXPECT_EQ(Read(kTarget + "\\FoodDB.wde"), "catalogue");
  std::vector<std::string> left;
  for (const auto& file : fs::recursive_directory_iterator(Native("C:\\Program Files"))) {
    left.push_back(fs::relative(file.path(), Native("C:\\Program Files")).string());
  }
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"Zentrivex Technology", "Zentrivex Technology/Trimvantage",
                                            "Zentrivex Technology/Trimvantage/FoodDB.wde"}));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, entry.c_str()));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, (std::string(kPalmKey) + "\\ApplicationTrimvantage").c_str()));
}

// Installing again over an installation logs its steps again; one uninstall run still takes it
// all back, each library unregistered once.
TEST_F(SetupTest, AnInstallationMadeTwiceIsUninstalledInOneRun) {
  const std::string registered = prefix_.file("registered");
  setenv("TV_FAKE_SERVER_STATE", registered.c_str(), 1);
  ASSERT_EQ(Run(kSetup, "-aC:\\answers.ini"), 0) << said;
  ASSERT_EQ(Run(kSetup, "-aC:\\answers.ini"), 0) << said;
  const std::string entry = std::string(kUninstallKey) + "\\" + kEntry;
  const std::optional<std::string> command = Text(HKEY_LOCAL_MACHINE, entry, "UninstallString");
  ASSERT_TRUE(command);
  const int uninstalled = Uninstall(*command);
  unsetenv("TV_FAKE_SERVER_STATE");
  EXPECT_EQ(uninstalled, 0) << said;
  EXPECT_NE(said.find("The program has been removed from this computer."), std::string::npos) << said;
  EXPECT_FALSE(fs::exists(registered));
  EXPECT_FALSE(Exists(kTarget + "\\install.log"));
  EXPECT_FALSE(Exists(kTarget + "\\Trimvantage.exe"));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, entry.c_str()));
}

// A provider library that cannot be asked to register (damaged, another file) and is newer than
// the package's is no release of it: Setup puts the package's copy in its place, and the
// installation and its uninstall finish.
TEST_F(SetupTest, ASetupRunReplacesAProviderLibraryThatCannotBeAsked) {
  ASSERT_EQ(Run(kSetup, "-aC:\\answers.ini"), 0) << said;
  const std::string provider = kTarget + "\\Provider.dll";
  const std::int64_t newer = 2000000000;
  for (const auto& [what, bytes] : {std::pair{"random bytes", std::string("\x7f\x45\x4c\x46\x02\x13\x37", 7)},
                                    std::pair{"a text file", std::string("not a library\n")},
                                    std::pair{"another library", *Read(TV_INSTALLER_LANGUAGE)}}) {
    SCOPED_TRACE(what);
    Write(provider, bytes, newer);
    EXPECT_EQ(Run(kSetup, "-aC:\\answers.ini"), 0) << said;
    EXPECT_EQ(Read(provider), Read("C:\\Setup\\00000013"));
  }
  const std::optional<std::string> command =
      Text(HKEY_LOCAL_MACHINE, std::string(kUninstallKey) + "\\" + kEntry, "UninstallString");
  ASSERT_TRUE(command);
  EXPECT_EQ(Uninstall(*command), 0) << said;
  EXPECT_FALSE(Exists(provider));
}

// Only the answers run and the uninstall do without a display; the wizard's run says so before it
// changes anything.
TEST_F(SetupTest, WithoutADisplayTheWizardsRunEndsWithItsReason) {
  const auto before = Machine();
  const struct {
    const char* env;
    const char* reason;
  } cases[] = {{"-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM", "neither DISPLAY nor WAYLAND_DISPLAY is set"},
               {"QT_QPA_PLATFORM=offscreen", "QT_QPA_PLATFORM=offscreen shows windows on no screen"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.env);
    EXPECT_EQ(Run(kSetup, "", c.env), 1);
    EXPECT_NE(said.find(c.reason), std::string::npos) << said;
    EXPECT_NE(said.find("start it with -a and the path of an answers file"), std::string::npos) << said;
    EXPECT_EQ(Machine(), before);
  }
}

// Without the shell's Programs value (a machine made fresh here) the shortcuts still go below a
// folder of drive C:, and the uninstall counts that folder as the installation's.
TEST_F(SetupTest, ShortcutsStayOnTheMachineWithoutAProgramsValue) {
  ASSERT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"),
            ERROR_SUCCESS);
  InstallProject project;
  project.company = "Zentrivex Technology";
  project.title = "Trimvantage";
  EXPECT_EQ(ShortcutFolder(project), "C:\\Windows\\Start Menu\\Programs\\Zentrivex Technology\\Trimvantage");
}

// Target folders the installation could not take back, or that lead off the machine, are refused
// on the folder page of an answers run: the run ends with 1 and its reason, and neither the
// machine's files nor its registry change, nothing is registered and nothing lands on the host.
struct RefusedFolder {
  const char* name;
  std::string folder;  // "$HOST" stands for the host folder outside the machine
  std::string reason;
};
void PrintTo(const RefusedFolder& refused, std::ostream* out) { *out << refused.name; }

const RefusedFolder kRefusedFolders[] = {
    {"OnTheHost", "$HOST/Trim", "it is not a full path on a drive of this computer"},
    {"WithoutADrive", "Program Files\\Trim", "it is not a full path on a drive of this computer"},
    {"AboveTheDrive", "C:\\Program Files\\..\\..\\Trim", "it holds a \".\" or \"..\" level."},
    {"TheDrivesRoot", "C:\\", "it is the root of drive C:."},
    {"AnotherDrive", "D:\\Apps\\Trim", "this computer has no drive D:."},
    {"InTheWindowsFolder", "C:\\Windows\\Trim", "it is the Windows folder or a folder in it."},
    {"ACharacterNoFolderNameHolds", "C:\\Apps\\a|b", "it holds characters a folder name cannot hold."},
    {"TooLong", "C:\\" + std::string(250, 'x'),
     "it is longer than the 243 characters a folder can have for this installation."},
    {"ThroughALinkToTheHost", "C:\\Linked\\Trim", "it leads through a symbolic link to another place."},
    {"AFolderOfTheHostThroughALink", "C:\\Linked\\sub", "it leads through a symbolic link to another place."},
};

class SetupRefusedFolderTest : public SetupTest, public testing::WithParamInterface<RefusedFolder> {
 protected:
  static void Answer(const std::string& folder) {
    Write("C:\\answers.ini",
          "[Answers]\r\nAcceptLicence=1\r\nUsers=Ann,Bob\r\nLaunch=0\r\nTargetFolder=" + folder + "\r\n");
  }
};

TEST_P(SetupRefusedFolderTest, IsRefusedAndChangesNothing) {
  const std::string host = prefix_.file("host");
  fs::create_directories(host + "/sub");
  fs::create_symlink(host, Native("C:\\Linked"));
  // A first refused run places what every run places (the language library, the Startup folders).
  Answer("relative");
  ASSERT_EQ(Run(kSetup, "-aC:\\answers.ini"), 1) << said;

  std::string folder = GetParam().folder;
  if (folder.rfind("$HOST", 0) == 0) folder.replace(0, 5, host);
  Answer(folder);
  const auto answered = Machine();
  EXPECT_EQ(Run(kSetup, "-aC:\\answers.ini"), 1);
  EXPECT_NE(said.find("cannot be the installation folder: " + GetParam().reason), std::string::npos) << said;
  EXPECT_EQ(Machine(), answered) << "files and registry as before";
  EXPECT_FALSE(fs::exists(host + "/Trim"));
  EXPECT_TRUE(fs::is_empty(host + "/sub"));
  EXPECT_FALSE(fs::exists(prefix_.file("trace"))) << "nothing was registered, not even from the setup folder";
}

INSTANTIATE_TEST_SUITE_P(TargetFolders, SetupRefusedFolderTest, testing::ValuesIn(kRefusedFolders),
                         [](const testing::TestParamInfo<RefusedFolder>& info) { return std::string(info.param.name); });

// A folder whose name holds " -l" or "install.log" installs, is uninstalled by the entry's command
// and is offered again to the next installation, exactly.
TEST_F(SetupTest, AnyAllowedFolderNameSurvivesTheUninstallEntry) {
  const std::string folder = "C:\\My -lApps\\install.log here";
  Write("C:\\answers.ini",
        "[Answers]\r\nAcceptLicence=1\r\nUsers=Ann,Bob\r\nLaunch=0\r\nTargetFolder=" + folder + "\r\n");
  ASSERT_EQ(Run(kSetup, "-aC:\\answers.ini"), 0) << said;
  EXPECT_EQ(Read(folder + "\\Trimvantage.exe"), "program");
  InstallProject project;
  project.company = "Zentrivex Technology";
  project.title = "Trimvantage";
  EXPECT_EQ(TargetFolder(project, ""), folder);
  const std::optional<std::string> command =
      Text(HKEY_LOCAL_MACHINE, std::string(kUninstallKey) + "\\" + kEntry, "UninstallString");
  ASSERT_TRUE(command);
  ASSERT_EQ(Uninstall(*command), 0) << said;
  EXPECT_FALSE(Exists(folder + "\\Trimvantage.exe"));
  EXPECT_FALSE(Exists(folder + "\\install.log"));
}

// An edited install.log: each line names something this installation did not make, in the shared
// folders, another product's, or off the machine through a link. The uninstall takes the
// installation back and leaves every one of them as it was.
TEST_F(SetupTest, AHostileLogDeletesNothingTheInstallationDidNotMake) {
  const std::string host = prefix_.file("host");
  fs::create_directories(host + "/folder");
  std::ofstream(host + "/victim.txt") << "host file";
  const std::string other = std::string(kPalmKey) + "\\ApplicationOther";
  SetText(HKEY_CURRENT_USER, other.c_str(), "Conduit", "Other.dll");
  SetDword(HKEY_CURRENT_USER, other.c_str(), "Creator", 0x4F746872);
  Write("C:\\Palm\\Other.dll", "other conduit");
  Write("C:\\Windows\\Start Menu\\Programs\\Other\\Other.lnk", "other shortcut");
  Write("C:\\Windows\\System\\Sys.dll", "system file");
  ASSERT_EQ(Run(kSetup, "-aC:\\answers.ini"), 0) << said;
  fs::create_symlink(host, Native(kTarget + "\\link"));
  const auto victims = [&] {
    std::map<std::string, std::string> seen;
    for (const char* file : {"C:\\Palm\\users.dat", "C:\\Palm\\HotSync.exe", "C:\\Palm\\Other.dll",
                             "C:\\Windows\\Start Menu\\Programs\\Other\\Other.lnk", "C:\\Windows\\System\\Sys.dll"}) {
      seen[file] = Read(file).value_or("(gone)");
    }
    seen["host"] = ReadHost(host + "/victim.txt");
    seen["host folder"] = fs::is_directory(host + "/folder") ? "there" : "(gone)";
    seen["other conduit"] = KeyExists(HKEY_CURRENT_USER, other.c_str()) ? "there" : "(gone)";
    return seen;
  };
  const auto before = victims();
  const std::vector<std::string> hostile = {
      "CopyFile: C:\\Palm\\users.dat",
      "CopyFile: C:\\Palm\\HotSync.exe",
      "CopyFile: C:\\Palm\\Other.dll",
      "InstallConduit: " + std::to_string(0x4F746872),
      "CreateShortcut: C:\\Windows\\Start Menu\\Programs\\Other\\Other.lnk",
      "CopyFile: C:\\Windows\\System\\Sys.dll",
      "Register: C:\\Windows\\System\\Sys.dll",
      "CopyFile: " + kTarget + "\\link\\victim.txt",
      "CreateFolder: " + kTarget + "\\link\\folder",
      "CopyFile: " + host + "/victim.txt",
  };
  std::string log = *Read(kTarget + "\\install.log");
  for (const std::string& line : hostile) log += line + "\r\n";
  Write(kTarget + "\\install.log", log);

  const std::optional<std::string> command =
      Text(HKEY_LOCAL_MACHINE, std::string(kUninstallKey) + "\\" + kEntry, "UninstallString");
  ASSERT_TRUE(command);
  EXPECT_EQ(Uninstall(*command), 0) << said;
  EXPECT_EQ(victims(), before);
  for (const std::string& line : hostile) EXPECT_NE(said.find(line), std::string::npos) << "named as left alone: " << line;
  EXPECT_FALSE(Exists(kTarget + "\\Trimvantage.exe"));
  EXPECT_FALSE(Exists("C:\\Palm\\TrimvantageConduit.dll"));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, (std::string(kPalmKey) + "\\ApplicationTrimvantage").c_str()));

  // A log named off the machine is neither read nor deleted; the run ends with 1.
  EXPECT_EQ(RunArguments("C:\\Windows\\tvnu.exe", {"-u" + host + "/victim.txt", "-lC:\\Windows\\ResENU.DLL"},
                         "-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM"),
            1);
  EXPECT_NE(said.find("is not on a drive of this computer"), std::string::npos) << said;
  EXPECT_EQ(ReadHost(host + "/victim.txt"), "host file");
  // A log that cannot be opened ends the run with 1 too.
  EXPECT_EQ(RunArguments("C:\\Windows\\tvnu.exe", {"-uC:\\Nowhere\\install.log", "-lC:\\Windows\\ResENU.DLL"},
                         "-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM"),
            1);
}

// A newer catalogue release keeps the catalogue the user's program has written to, and says so.
TEST_F(SetupTest, AnUpgradeKeepsTheUsersCatalogue) {
  ASSERT_EQ(Run(kSetup, "-aC:\\answers.ini"), 0) << said;
  Write(kTarget + "\\FoodDB.wde", "catalogue with my foods");
  Write("C:\\Setup\\00000014", "catalogue 2", 1800000000);
  Write("C:\\Setup\\00000010", "program 2", 1800000000);
  ASSERT_EQ(Run(kSetup, "-aC:\\answers.ini"), 0) << said;
  EXPECT_EQ(Read(kTarget + "\\Trimvantage.exe"), "program 2");
  EXPECT_EQ(Read(kTarget + "\\FoodDB.wde"), "catalogue with my foods");
  EXPECT_NE(said.find("Your own foods and exercises are kept"), std::string::npos) << said;
  EXPECT_NE(said.find(kTarget + "\\FoodDB.wde"), std::string::npos) << said;
}

// An answers file named without its folder is the one in the working folder, and a value longer
// than a value can be is refused with its name rather than cut.
TEST_F(SetupTest, AnAnswersFileIsReadWholeFromTheWorkingFolder) {
  Write("C:\\Windows\\answers.ini", "[Answers]\r\n");  // what a profile's bare name would find instead
  const fs::path before = fs::current_path();
  fs::current_path(Native("C:\\"));
  const int code = Run(kSetup, "-aanswers.ini");
  fs::current_path(before);
  EXPECT_EQ(code, 0) << said;
  EXPECT_TRUE(Exists(kTarget + "\\install.log"));

  Write("C:\\long.ini", "[Answers]\r\nAcceptLicence=1\r\nUsers=" + std::string(40000, 'A') + "\r\n");
  EXPECT_EQ(Run(kSetup, "-aC:\\long.ini"), 1);
  EXPECT_NE(said.find("The answers file C:\\long.ini cannot be read: the value of Users is longer than 32766 "
                      "characters."),
            std::string::npos)
      << said;
}

// A log cut short or without its first line is refused by the uninstall, which removes nothing;
// Setup run again makes a log without its first line whole, and the uninstall then takes the
// installation back.
TEST_F(SetupTest, AnInstallLogCutShortIsMadeWholeBySetupBeforeItIsUninstalled) {
  ASSERT_EQ(Run(kSetup, "-aC:\\answers.ini"), 0) << said;
  const std::string log = kTarget + "\\install.log";
  const std::string command = "\"C:\\Windows\\tvnu.exe\" \"-u" + log + "\" \"-lC:\\Windows\\ResENU.DLL\"";
  const std::string whole = *Read(log);
  for (const bool halfCut : {true, false}) {
    SCOPED_TRACE(halfCut);
    Write(log, halfCut ? whole.substr(0, whole.size() / 2) : whole.substr(whole.find("\r\n") + 2));
    EXPECT_EQ(Uninstall(command), 1) << said;
    EXPECT_NE(said.find("is not whole"), std::string::npos) << said;
    EXPECT_TRUE(Exists(kTarget + "\\Trimvantage.exe"));
    EXPECT_TRUE(Exists("C:\\Palm\\TrimvantageConduit.dll"));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, (std::string(kUninstallKey) + "\\" + kEntry).c_str()));
  }
  ASSERT_EQ(Run(kSetup, "-aC:\\answers.ini"), 0) << said;
  EXPECT_EQ(Uninstall(command), 0) << said;
  EXPECT_FALSE(Exists(kTarget + "\\Trimvantage.exe"));
  EXPECT_FALSE(Exists("C:\\Palm\\TrimvantageConduit.dll"));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, (std::string(kPalmKey) + "\\ApplicationTrimvantage").c_str()));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, (std::string(kUninstallKey) + "\\" + kEntry).c_str()));
}

// Without a display nobody answers the question about a running HotSync: it is asked once, and
// the run ends with 1, its reason, and nothing of the installation left behind.
TEST_F(SetupTest, WithoutADisplayARunningHotSyncEndsTheRun) {
  auto probe = win::ServeWindow("Bell XS-1", [](UINT message, win::WPARAM, win::LPARAM) -> win::LRESULT {
    return message == 48836 ? 48836 : 0;
  });
  ASSERT_TRUE(probe);
  EXPECT_EQ(Run(kSetup, "-aC:\\answers.ini"), 1);
  std::size_t asked = 0;
  for (std::size_t at = said.find("A HotSync is running"); at != std::string::npos;
       at = said.find("A HotSync is running", at + 1)) {
    ++asked;
  }
  EXPECT_EQ(asked, 1u) << said;
  EXPECT_NE(said.find("The installation failed.\nInstalling the conduit: a HotSync is running."), std::string::npos)
      << said;
  EXPECT_FALSE(Exists(kTarget + "\\install.log"));
  EXPECT_FALSE(Exists("C:\\Palm\\Ann\\Install\\FoodDB.pdb")) << "the queued files are taken back";
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, (std::string(kUninstallKey) + "\\" + kEntry).c_str()));
}

// A prefix made fresh: no Palm Desktop, not even a drive.
TEST_F(SetupTest, AnEmptyMachineSaysPalmDesktopWasNotFound) {
  const std::string empty = prefix_.file("empty");
  fs::create_directories(empty);
  Write("C:\\answers.ini", "[Answers]\r\nAcceptLicence=1\r\n");
  const std::string withAnswers = "env -u DISPLAY TRIMVANTAGE_PREFIX='" + empty + "' '" + Native(kSetup) + "' '-a" +
                                  Native("C:\\answers.ini") + "' 2>'" + prefix_.file("said") + "' </dev/null";
  const int status = std::system(withAnswers.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
  std::ifstream in(prefix_.file("said"));
  const std::string text(std::istreambuf_iterator<char>(in), {});
  EXPECT_NE(text.find("Palm Desktop was not found"), std::string::npos) << text;
}

}  // namespace

namespace {

// Setup and the uninstaller ended at each change they make (a write, rename or delete of a file, a
// registry key made or deleted, a value set or deleted), as by a kill there: the next run of the
// same program ends with the product installed whole, or taken back to what the uninstall keeps.
// The changes are shared among a few tests that run side by side: shard s of k ends the runs at
// changes s, s + k, s + 2k, ...
class SetupEndedTest : public SetupTest, public testing::WithParamInterface<unsigned> {};
constexpr unsigned kEndedShards = 4;

TEST_P(SetupEndedTest, ARunEndedAtAnyWriteIsMadeGoodByTheNextRun) {
  const std::string registered = prefix_.file("registered");
  setenv("TV_FAKE_SERVER_STATE", registered.c_str(), 1);
  const std::string command =
      "\"C:\\Windows\\tvnu.exe\" \"-u" + kTarget + "\\install.log\" \"-lC:\\Windows\\ResENU.DLL\"";
  const std::string noDisplay = "-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM";
  // What an installation holds when it is whole: every package in its place, and its log naming
  // each of them, its registrations and the uninstall entry.
  const auto expectInstalledWhole = [&] {
    const std::pair<std::string, std::string> placed[] = {
        {kTarget + "\\Trimvantage.exe", "C:\\Setup\\00000010"},  {kTarget + "\\License.txt", "C:\\Setup\\00000011"},
        {"C:\\Palm\\TrimvantageConduit.dll", "C:\\Setup\\00000012"}, {kTarget + "\\Provider.dll", "C:\\Setup\\00000013"},
        {kTarget + "\\FoodDB.pdb", "C:\\Setup\\00000020"},        {"C:\\Windows\\ResENU.DLL", "C:\\Setup\\00000002"},
    };
    for (const auto& [file, package] : placed) {
      EXPECT_EQ(Read(file), Read(package)) << file;
    }
    const std::vector<std::string> log = LogLines(kTarget + "\\install.log");
    for (const std::string& line :
         {"Application: " + kEntry, "CopyFile: " + kTarget + "\\Trimvantage.exe", "CopyFile: " + kTarget + "\\Provider.dll",
          "Register: " + kTarget + "\\Provider.dll", std::string("CopyFile: C:\\Palm\\TrimvantageConduit.dll"),
          std::string("InstallConduit: 1446130488"), "CopyFile: " + kTarget + "\\FoodDB.pdb"}) {
      EXPECT_NE(std::find(log.begin(), log.end(), line), log.end()) << "logged: " << line;
    }
  };
  unsigned nth = GetParam();
  for (bool setupEnded = true, uninstallEnded = true; setupEnded || uninstallEnded; nth += kEndedShards) {
    SCOPED_TRACE(testing::Message() << "ended at write " << nth);
    const std::string endAt = "TRIMVANTAGE_END_AT='Change " + std::to_string(nth) + "'";
    if (setupEnded) {
      const int ended = Run(kSetup, "-aC:\\answers.ini", endAt);
      setupEnded = ended == static_cast<signed char>(win::kEndedAtFault);
      if (!setupEnded) {
        EXPECT_EQ(ended, 0) << said;
      }
      ASSERT_EQ(Run(kSetup, "-aC:\\answers.ini"), 0) << said;
      expectInstalledWhole();
    } else {
      ASSERT_EQ(Run(kSetup, "-aC:\\answers.ini"), 0) << said;
    }
    std::vector<std::string> arguments = win::SplitCommandLine(command);
    arguments.erase(arguments.begin());
    if (uninstallEnded) {
      const int ended = RunArguments("C:\\Windows\\tvnu.exe", arguments, noDisplay + " " + endAt);
      uninstallEnded = ended == static_cast<signed char>(win::kEndedAtFault);
      if (!uninstallEnded) {
        EXPECT_EQ(ended, 0) << said;
      }
    }
    if (Exists(kTarget + "\\install.log")) {
      EXPECT_EQ(RunArguments("C:\\Windows\\tvnu.exe", arguments, noDisplay), 0) << said;
    }
    EXPECT_FALSE(fs::exists(registered)) << "the provider is unregistered";
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, (std::string(kUninstallKey) + "\\" + kEntry).c_str()));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, (std::string(kPalmKey) + "\\ApplicationTrimvantage").c_str()));
    EXPECT_FALSE(Exists("C:\\Palm\\TrimvantageConduit.dll"));
    EXPECT_FALSE(Exists("C:\\Windows\\Start Menu\\Programs\\Zentrivex Technology"));
    std::vector<std::string> left;
    for (const auto& file : fs::recursive_directory_iterator(Native(kTarget))) left.push_back(file.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"FoodDB.wde"}) << "only the user's data stays";
    if (HasFailure()) break;
  }
  unsetenv("TV_FAKE_SERVER_STATE");
  EXPECT_GT(nth, 10u) << "runs were ended at their writes";
}

INSTANTIATE_TEST_SUITE_P(Shards, SetupEndedTest, testing::Range(1u, kEndedShards + 1),
                         [](const auto& info) { return std::to_string(info.param) + "of" + std::to_string(kEndedShards); });

// A library cut short where it lies (by a copy that was killed under an earlier installer) is
// replaced by the next Setup, which never maps it; the uninstaller names one it cannot load.
TEST_F(SetupTest, ALibraryCutShortIsReplacedAndNeverMapped) {
  for (const std::string& cut : {std::string("C:\\Windows\\ResENU.DLL"), kTarget + "\\Provider.dll"}) {
    SCOPED_TRACE(cut);
    const std::string package = cut.ends_with("ResENU.DLL") ? "C:\\Setup\\00000002" : "C:\\Setup\\00000013";
    for (const std::size_t kept : {std::size_t{0}, std::size_t{5000}, Read(package)->size() / 2}) {
      SCOPED_TRACE(kept);
      Write(cut, Read(package)->substr(0, kept), 1900000000);
      ASSERT_EQ(Run(kSetup, "-aC:\\answers.ini"), 0) << said;
      EXPECT_EQ(Read(cut), Read(package));
    }
  }
  // Cut after the installation: the uninstall says which library it cannot load, keeps its log,
  // and ends with 1 instead of being ended by the loader.
  Write(kTarget + "\\Provider.dll", Read("C:\\Setup\\00000013")->substr(0, Read("C:\\Setup\\00000013")->size() / 2));
  const std::string command =
      "\"C:\\Windows\\tvnu.exe\" \"-u" + kTarget + "\\install.log\" \"-lC:\\Windows\\ResENU.DLL\"";
  EXPECT_EQ(Uninstall(command), 1) << said;
  EXPECT_NE(said.find("Register: " + kTarget + "\\Provider.dll"), std::string::npos) << said;
  EXPECT_TRUE(Exists(kTarget + "\\install.log"));
  // A language library cut short is reported as one that cannot be loaded.
  Write("C:\\Windows\\ResENU.DLL", Read("C:\\Setup\\00000002")->substr(0, 5000));
  EXPECT_EQ(Uninstall(command), 1) << said;
  EXPECT_NE(said.find("Couldn't find the language DLL. Uninstall failed."), std::string::npos) << said;
}

const std::string kMenu = "C:\\Windows\\Start Menu\\Programs\\Zentrivex Technology\\Trimvantage";

// Links planted in the prefix: nothing is written through one or into a file with other names;
// the run is refused with the link's name and why, and what lies outside keeps its bytes.
TEST_F(SetupTest, NothingIsWrittenThroughALinkPlantedInThePrefix) {
  const std::string host = prefix_.file("host");
  fs::create_directories(host);
  std::ofstream(host + "/victim") << "host file";
  const auto hostNow = [&] {
    std::map<std::string, std::string> seen;
    for (const auto& entry : fs::recursive_directory_iterator(host)) {
      seen[entry.path().string()] = entry.is_regular_file() ? ReadHost(entry.path().string()) : "";
    }
    return seen;
  };
  const auto moveAway = [&](const std::string& native) {
    fs::rename(native, host + "/" + fs::path(native).filename().string());
    fs::create_directory_symlink(host + "/" + fs::path(native).filename().string(), native);
  };
  const auto moveBack = [&](const std::string& native) {
    if (!fs::is_symlink(native)) return;
    fs::remove(native);
    fs::rename(host + "/" + fs::path(native).filename().string(), native);
  };
  const std::string registry = prefix_.file("registry");
  const std::string driveC = prefix_.file("drive_c");
  struct Case {
    const char* what;
    std::function<void()> plant;
    std::string said;
  };
  const Case cases[] = {
      {"the program folder's install.log is a link",
       [&] {
         fs::create_directories(Native(kTarget));
         fs::create_symlink(host + "/victim", Native(kTarget + "\\install.log"));
       },
       "cannot be the installation folder: its install log " + kTarget +
           "\\install.log cannot be written: it leads through a symbolic link to another place."},
      {"the shortcut is a link",
       [&] {
         fs::create_directories(Native(kMenu));
         fs::create_symlink(host + "/victim", Native(kMenu + "\\Trimvantage.lnk"));
       },
       "Making the shortcut " + kMenu + "\\Trimvantage.lnk: it leads through a symbolic link to another place."},
      {"drive D: is a link",
       [&] {
         fs::create_directory_symlink(host, prefix_.file("drive_d"));
         Write("C:\\answers.ini", "[Answers]\r\nAcceptLicence=1\r\nUsers=Ann,Bob\r\nLaunch=0\r\nTargetFolder=D:\\Trim\r\n");
       },
       "cannot be the installation folder: it leads through a symbolic link to another place."},
      {"the all-users folder is a link",
       [&] {
         fs::remove_all(Native("C:\\Windows\\All Users"));
         fs::create_directory_symlink(host, Native("C:\\Windows\\All Users"));
       },
       "The Startup folder C:\\Windows\\All Users\\Start Menu\\Programs\\StartUp cannot be made: C:\\Windows\\All Users "
       "is a symbolic link to another place"},
      {"the uninstaller's name is a link",
       [&] {
         fs::remove(Native("C:\\Windows\\tvnu.exe"));
         fs::create_symlink(host + "/victim", Native("C:\\Windows\\tvnu.exe"));
       },
       "Copying the uninstaller to C:\\Windows\\tvnu.exe: it leads through a symbolic link to another place."},
      {"the language library's name is a link",
       [&] {
         fs::remove(Native("C:\\Windows\\ResENU.DLL"));
         fs::create_symlink(host + "/victim", Native("C:\\Windows\\ResENU.DLL"));
       },
       "Couldn't load the message resources (error code 0x0). The installation will terminate.\nCopying "
       "C:\\Setup\\00000002 to C:\\Windows\\ResENU.DLL: it leads through a symbolic link to another place."},
      {"a queued file is a link",
       [&] {
         fs::create_directories(Native("C:\\Palm\\Ann\\Install"));
         fs::create_symlink(host + "/victim", Native("C:\\Palm\\Ann\\Install\\FoodDB.pdb"));
       },
       "Queueing the handheld files for Ann: copying C:\\Setup\\00000020 as FoodDB.pdb: it leads through a "
       "symbolic link to another place."},
      {"a user's Install folder is a link",
       [&] {
         fs::remove_all(Native("C:\\Palm\\Ann\\Install"));
         fs::create_directory_symlink(host, Native("C:\\Palm\\Ann\\Install"));
       },
       "Queueing the handheld files for Ann: copying C:\\Setup\\00000020 as FoodDB.pdb: it leads through a "
       "symbolic link to another place. The link is C:\\Palm\\Ann\\Install."},
      {"drive C: is a link", [&] { moveAway(driveC); },
       "Couldn't load the message resources (error code 0x0). The installation will terminate.\nMaking the folder "
       "C:\\Windows: the folder C:\\ is a link to another place."},
      {"the registry folder is a link", [&] { moveAway(registry); },
       "The registry's file " + registry + " is a symbolic link to another place."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.plant();
    const std::map<std::string, std::string> before = hostNow();
    EXPECT_EQ(Run(kSetup, "-aC:\\answers.ini"), 1) << said;
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    EXPECT_EQ(hostNow(), before) << "nothing written where the link points";
    moveBack(driveC);
    moveBack(registry);
    EXPECT_FALSE(Exists(kTarget + "\\Trimvantage.exe"));
    for (const std::string& planted : {Native(kTarget + "\\install.log"), Native(kMenu + "\\Trimvantage.lnk"),
                                       prefix_.file("drive_d"), Native("C:\\Windows\\All Users"),
                                       Native("C:\\Windows\\tvnu.exe"), Native("C:\\Windows\\ResENU.DLL"),
                                       Native("C:\\Palm\\Ann\\Install\\FoodDB.pdb"), Native("C:\\Palm\\Ann\\Install")}) {
      if (fs::is_symlink(planted)) fs::remove(planted);
    }
    Write("C:\\answers.ini", "[Answers]\r\nAcceptLicence=1\r\nUsers=Ann,Bob\r\nLaunch=0\r\n");
  }
  // The uninstall refuses a registry folder that is a link before it reads anything.
  ASSERT_EQ(Run(kSetup, "-aC:\\answers.ini"), 0) << said;
  moveAway(registry);
  const std::map<std::string, std::string> before = hostNow();
  EXPECT_EQ(Uninstall("\"C:\\Windows\\tvnu.exe\" \"-u" + kTarget + "\\install.log\" \"-lC:\\Windows\\ResENU.DLL\""), 1);
  EXPECT_NE(said.find("The registry's file " + registry + " is a symbolic link to another place."), std::string::npos)
      << said;
  EXPECT_EQ(hostNow(), before);
  moveBack(registry);
  EXPECT_TRUE(Exists(kTarget + "\\Trimvantage.exe")) << "nothing was removed";
}

}  // namespace

// The setup program as its users start it: a copy of the program in a setup folder with its
// package files, run in its own process on the test's machine, its messages read from what it
// writes without a display. Start-up failures with their messages and exit codes; a whole
// installation from an answers file; and the uninstall of it from the entry it wrote.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <functional>

#include "installer/PcInstall.h"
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
    "[Conduit]\n"
    "Folder0=\"\",\n"
    "File0=\"TrimvantageConduit.dll\",0,12,1,1,0,\"\",1446130488,\"Trimvantage\",\"\",\"\",0,\"\",\"Trimvantage\",2,\"\",\n";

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
    const std::string command = "env " + env + " TRIMVANTAGE_PREFIX='" + prefix_.path() + "' '" + Native(program) + "'" +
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

TEST_F(SetupTest, StartUpFailuresEndWithTheirMessageAndCode) {
  struct Case {
    const char* what;
    std::function<void()> change;
    int code;
    std::string message;
  };
  const Case cases[] = {
      {"no install script", [] { fs::remove(Native("C:\\Setup\\00000001")); }, 1,
       "Couldn't load the install script (error code 0x80660002). The installation will terminate."},
      {"a malformed script line", [] { Write("C:\\Setup\\00000001", "[Project]\nTitle=T\nEULA=x\n"); }, 1,
       "Couldn't load the install script (error code 0x8066000b)."},
      {"no language library named",
       [] { Write("C:\\Setup\\00000001", "[Project]\nTitle=T\n"); }, 1,
       "Couldn't load the message resources (error code 0x0). The installation will terminate."},
      {"the language library's package missing", [] { fs::remove(Native("C:\\Setup\\00000002")); }, 1,
       "Couldn't load the message resources (error code 0x0)."},
      {"no HotSync installation",
       [] { ASSERT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, kCore), ERROR_SUCCESS);
            ASSERT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, kFlags), ERROR_SUCCESS);
            ASSERT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, kPalmKey), ERROR_SUCCESS); },
       1, "Palm Desktop was not found on this computer."},
      {"an answers file that is not there", [] { fs::remove(Native("C:\\answers.ini")); }, 1,
       "The answers file C:\\answers.ini cannot be read."},
      {"a licence the answers do not accept", [] { Write("C:\\answers.ini", "[Answers]\r\n"); }, 1,
       "the licence is not accepted"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    c.change();
    EXPECT_EQ(Run(kSetup, "-aC:\\answers.ini"), c.code);
    EXPECT_NE(said.find(c.message), std::string::npos) << said;
    EXPECT_FALSE(Exists(kTarget + "\\install.log"));
  }
}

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
  // the handhelds (the next HotSync takes them), the temporary log, the program group's copy in
  // the setup folder that the readme is opened from, and the Startup folders found at start.
  const auto stays = [](const std::string& path) {
    return path == "drive_c/Windows/tvnu.exe" || path == "drive_c/Windows/ResENU.DLL" ||
           path.rfind("drive_c/Palm/Ann/", 0) == 0 || path.rfind("drive_c/Palm/Bob/", 0) == 0 ||
           path == "drive_c/install.log" || path.rfind("drive_c/Setup/", 0) == 0 ||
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
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, entry.c_str()));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, (std::string(kPalmKey) + "\\ApplicationTrimvantage").c_str()));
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

}  // namespace

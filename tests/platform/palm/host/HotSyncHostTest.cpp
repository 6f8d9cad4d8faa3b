// hotsync-host run as a program with a fake conduit library: registration written and removed as
// the installer would, the library found by its rule and loaded, its entry points resolved, the
// sync properties and the host's Sync Manager session handed to it, and exit codes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/palm/DesktopUsers.h"
#include "platform/palm/PdbFile.h"
#include "platform/win/Registry.h"
#include "platform/win/WinProcess.h"
#include "tests/support/ScopedPrefix.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

constexpr char kDesktopKey[] = "Software\\U.S. Robotics\\Pilot Desktop";

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct HostRun {
  int code = -1;
  std::string out;
  std::string err;
};

class HotSyncHostTest : public testing::Test {
 protected:
  // The host with these arguments and the test's prefix; extra environment as "NAME=value".
  HostRun Host(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    const std::string out = output_.file("out.txt"), err = output_.file("err.txt");
    const pid_t pid = fork();
    if (pid == 0) {
      setenv("TRIMVANTAGE_PREFIX", prefix_.path().c_str(), 1);
      setenv("QT_QPA_PLATFORM", "offscreen", 1);
      for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
      if (!freopen(out.c_str(), "w", stdout) || !freopen(err.c_str(), "w", stderr)) _exit(127);
      std::vector<char*> argv{const_cast<char*>(HOTSYNC_HOST)};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(HOTSYNC_HOST, argv.data());
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    HostRun run;
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadText(out);
    run.err = ReadText(err);
    return run;
  }

  HostRun Register(const std::string& library, const std::string& creator, const std::string& name = "") {
    std::vector<std::string> args{"--register", library, "--creator", creator};
    if (!name.empty()) args.insert(args.end(), {"--name", name});
    HostRun run = Host(args);
    EXPECT_EQ(run.code, 0) << run.err;
    return run;
  }

  // The value's type and bytes under the Palm Desktop key; type ~0 when it cannot be read.
  static std::pair<DWORD, std::string> Value(const std::string& key, const char* name) {
    HKEY handle = nullptr;
    const std::string path = std::string(kDesktopKey) + "\\" + key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return {~0u, ""};
    DWORD type = 0, size = 0;
    std::string data;
    if (RegQueryValueExA(handle, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
      data.resize(size);
      EXPECT_EQ(RegQueryValueExA(handle, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size),
                ERROR_SUCCESS);
    } else {
      type = ~0u;
    }
    RegCloseKey(handle);
    return {type, data};
  }
  static std::string Sz(const std::string& text) { return text + '\0'; }
  static std::string Dword(DWORD v) {
    return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
  }

  std::string Record() const { return ReadText(prefix_.file("palm/Ann/fake-conduit.txt")); }
  // A copy of a built library at a path under the prefix.
  void Place(const char* library, const std::string& relative) const {
    fs::create_directories(fs::path(prefix_.file(relative)).parent_path());
    fs::copy_file(library, prefix_.file(relative));
  }

  tv::test::ScopedPrefix prefix_;
  tv::test::TempDir output_;
};

TEST_F(HotSyncHostTest, RegistrationIsWrittenAsTheInstallerWritesItAndRemoved) {
  const HostRun first = Register(FAKE_CONDUIT, "Fake", "Fake");
  EXPECT_NE(first.out.find("ApplicationFake"), std::string::npos) << first.out;
  const std::vector<std::pair<const char*, std::pair<DWORD, std::string>>> values = {
      {"Conduit", {REG_SZ, Sz(FAKE_CONDUIT)}}, {"Creator", {REG_DWORD, Dword(palm::FourCc("Fake"))}},
      {"Arguments", {REG_SZ, Sz("")}},        {"Directory", {REG_SZ, Sz("Fake")}},
      {"File0", {REG_SZ, Sz("")}},            {"Information", {REG_SZ, Sz("")}},
      {"Integrate", {REG_DWORD, Dword(0)}},   {"Module", {REG_SZ, Sz("")}},
      {"Name", {REG_SZ, Sz("Fake")}},         {"Priority", {REG_DWORD, Dword(2)}},
      {"Remote0", {REG_SZ, Sz("")}},
  };
  for (const auto& [name, expected] : values) EXPECT_EQ(Value("ApplicationFake", name), expected) << name;
  // The HotSync Manager is this program.
  const auto [type, hotsync] = Value("Core", "HotSyncPath");
  EXPECT_EQ(type, REG_SZ);
  EXPECT_NE(hotsync.find("hotsync-host"), std::string::npos) << hotsync;

  // Without a name the key is the first free numbered one; a creator registered again replaces
  // its older entry.
  Register(FAKE_CONDUIT, "Oth1");
  EXPECT_EQ(Value("Application0", "Creator").second, Dword(palm::FourCc("Oth1")));
  Register(FAKE_CONDUIT_INCOMPLETE, "Fake");
  EXPECT_EQ(Value("ApplicationFake", "Conduit").first, ~0u);
  EXPECT_EQ(Value("Application1", "Conduit").second, Sz(FAKE_CONDUIT_INCOMPLETE));

  EXPECT_EQ(Host({"--unregister", "--creator", "Fake"}).code, 0);
  EXPECT_EQ(Value("Application1", "Conduit").first, ~0u);
  EXPECT_EQ(Value("Application0", "Conduit").second, Sz(FAKE_CONDUIT));
  const HostRun again = Host({"--unregister", "--creator", "Fake"});
  EXPECT_EQ(again.code, 1);
  EXPECT_NE(again.err.find("no conduit is registered for creator Fake"), std::string::npos) << again.err;
}

TEST_F(HotSyncHostTest, SyncHandsTheConduitItsPropertiesAndTheHostsSession) {
  Register(FAKE_CONDUIT, "Fake");
  const HostRun run = Host({"--user", "Ann", "--sync", "desktop-overwrites-handheld"});
  ASSERT_EQ(run.code, 0) << run.err;
  for (const char* line : {"Conduit: Fake Conduit\n", "Conduit version: 0x00000102\n",
                           "Progress: Fake conduit at work\n", "OpenConduit result: 0\n"})
    EXPECT_NE(run.out.find(line), std::string::npos) << line << " in\n" << run.out;

  const std::string expected = "syncType 3\ncreator " + std::to_string(palm::FourCc("Fake")) + "\ndbType " +
                               std::to_string(palm::FourCc("DATA")) + "\nuserName Ann\nlocalDirectory " +
                               prefix_.file("palm/Ann") +
                               "\nSyncRegisterConduit 0\nSyncCreateDB 0\nSyncCloseDB 0\nSyncUnRegisterConduit 0\n"
                               "unloaded\n";
  EXPECT_EQ(Record(), expected);
  // The conduit's database landed in the user's handheld.
  palm::PdbDatabase db;
  std::string error;
  ASSERT_TRUE(palm::LoadPdbFile(prefix_.file("handheld/Ann/ram/FakeDB.pdb"), &db, &error)) << error;
  EXPECT_EQ(db.creator, palm::FourCc("Fake"));
}

TEST_F(HotSyncHostTest, ExitCodeFollowsTheConduitsResultAndTheCommandLine) {
  Register(FAKE_CONDUIT, "Fake");
  const std::vector<std::tuple<std::vector<std::string>, std::string, int>> cases = {
      {{"--user", "Ann"}, "FAKE_CONDUIT_RESULT=0", 0},
      {{"--user", "Ann", "--sync", "9"}, "FAKE_CONDUIT_RESULT=0", 0},
      {{"--user", "Ann"}, "FAKE_CONDUIT_RESULT=7", 1},
      {{"--user", "Ann"}, "FAKE_CONDUIT_RESULT=-1", 1},
      {{"--sync", "nothing"}, "", 2},  // without any argument it is the resident manager instead
      {{"--user"}, "", 2},
      {{"--user", ".."}, "", 2},
      {{"--user", "a/b"}, "", 2},
      {{"--user", "Ann", "--sync", "sideways"}, "", 2},
      {{"--user", "Ann", "--creator", "toolong"}, "", 2},
      {{"--user", "Ann", "--bogus"}, "", 2},
      {{"--register", FAKE_CONDUIT}, "", 2},
      {{"--unregister", "--creator", "Fake", "--user", "Ann"}, "", 2},
  };
  for (const auto& [args, env, code] : cases) {
    std::string shown;
    for (const std::string& a : args) shown += a + " ";
    const HostRun run = Host(args, env.empty() ? std::vector<std::string>{} : std::vector<std::string>{env});
    EXPECT_EQ(run.code, code) << shown << env << "\n" << run.out << run.err;
    if (code == 2) {
      EXPECT_NE(run.err.find("usage:"), std::string::npos) << shown;
    } else {
      const std::string result = "OpenConduit result: " + env.substr(env.find('=') + 1) + "\n";
      EXPECT_NE(run.out.find(result), std::string::npos) << shown << run.out;
    }
  }
}

// A switch the host does not know runs clean and says so: a cut test armed with a misspelt call
// would otherwise pass without ever cutting.
TEST_F(HotSyncHostTest, EndSwitchTheHostDoesNotKnowIsSaidAndIgnored) {
  Register(FAKE_CONDUIT, "Fake");
  for (const char* value : {"FileChang 1", "SyncWriteRecord 1", "FileChange", "FileChange 0", "FileChange 1 2"}) {
    const HostRun run = Host({"--user", "Ann"}, {std::string("TRIMVANTAGE_END_AT=") + value});
    EXPECT_EQ(run.code, 0) << value << "\n" << run.out << run.err;
    EXPECT_NE(run.err.find(std::string("TRIMVANTAGE_END_AT=\"") + value + "\" is not \"WriteFile N\", \"FileChange N\""),
              std::string::npos)
        << value << "\n" << run.err;
    EXPECT_NE(run.err.find("; ignored"), std::string::npos) << value;
  }
  const HostRun armed = Host({"--user", "Ann"}, {"TRIMVANTAGE_END_AT=SyncYieldCycles 1"});
  EXPECT_EQ(armed.err.find("ignored"), std::string::npos) << armed.err;
}

TEST_F(HotSyncHostTest, LibraryIsFoundByItsRuleOrTheFailureIsSaid) {
  // A Windows path maps through the prefix.
  Place(FAKE_CONDUIT, "drive_c/Conduits/fake.so");
  Register("C:\\Conduits\\fake.so", "Fake");
  EXPECT_EQ(Host({"--user", "Ann"}).code, 0);

  // A bare file name lives in the HotSync Manager's folder.
  HKEY core = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, (std::string(kDesktopKey) + "\\Core").c_str(), 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &core, nullptr),
            ERROR_SUCCESS);
  const char program[] = "C:\\Palm\\hotsync.exe";
  ASSERT_EQ(RegSetValueExA(core, "HotSyncPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(program), sizeof program),
            ERROR_SUCCESS);
  RegCloseKey(core);
  Place(FAKE_CONDUIT, "drive_c/Palm/bare.so");
  Register("bare.so", "Fake");
  EXPECT_EQ(Host({"--user", "Ann", "--creator", "Fake"}).code, 0);

  const std::vector<std::tuple<const char*, std::string, const char*>> failures = {
      {"missing library", "C:\\Conduits\\missing.so", "does not load"},
      {"library without CfgConduit", FAKE_CONDUIT_INCOMPLETE, "has no entry point CfgConduit"},
  };
  for (const auto& [what, library, sentence] : failures) {
    Register(library, "Fake");
    const HostRun run = Host({"--user", "Ann"});
    EXPECT_EQ(run.code, 1) << what;
    EXPECT_NE(run.err.find(sentence), std::string::npos) << what << ": " << run.err;
  }

  // Two conduits: the creator chooses; without it the command line is not enough.
  Register(FAKE_CONDUIT, "Oth1");
  EXPECT_EQ(Host({"--user", "Ann"}).code, 2);
  EXPECT_EQ(Host({"--user", "Ann", "--creator", "Oth1"}).code, 0);
  EXPECT_EQ(Host({"--user", "Ann", "--creator", "None"}).code, 1);
  EXPECT_EQ(Host({"--unregister", "--creator", "Oth1"}).code, 0);
  EXPECT_EQ(Host({"--unregister", "--creator", "Fake"}).code, 0);
  const HostRun none = Host({"--user", "Ann"});
  EXPECT_EQ(none.code, 1);
  EXPECT_NE(none.err.find("no conduit is registered"), std::string::npos) << none.err;
}

TEST_F(HotSyncHostTest, OffscreenRunSendsTheConduitsBoxesToStandardError) {
  Register(FAKE_CONDUIT, "Fake");
  const HostRun run = Host({"--user", "Ann"}, {"FAKE_CONDUIT_BOX=1"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_NE(run.err.find("Errors: Files Lock Error!\n"), std::string::npos) << run.err;
  EXPECT_NE(Record().find("box 2\n"), std::string::npos) << Record();  // the default button: Cancel
}

TEST_F(HotSyncHostTest, ConfigureShowsWhatTheDialogChose) {
  Register(FAKE_CONDUIT, "Fake");
  const HostRun run = Host({"--configure", "--user", "Ann", "--sync", "handheld-overwrites-desktop"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_NE(run.out.find("New sync type: 3\nPreference: 2\nCfgConduit result: 0\n"), std::string::npos) << run.out;
  EXPECT_EQ(Record(), "configType 0 size 352\nuserName Ann\ncreator " + std::to_string(palm::FourCc("Fake")) +
                          "\npermanent 2 temporary 2\nunloaded\n");
}

// Without a display the commands that show no window run, and a HotSync or the conduit's dialog
// says why it cannot and ends with 1 before the conduit is loaded.
TEST_F(HotSyncHostTest, OnlyTheCommandsThatShowWindowsNeedADisplay) {
  const std::vector<std::string> noDisplay = {"QT_QPA_PLATFORM=", "DISPLAY=", "WAYLAND_DISPLAY="};
  HostRun run = Host({"--add-user", "Ann"}, noDisplay);
  EXPECT_EQ(run.code, 0) << run.err;
  run = Host({"--register", FAKE_CONDUIT, "--creator", "Fake"}, noDisplay);
  EXPECT_EQ(run.code, 0) << run.err;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--user", "Ann"}, std::vector<std::string>{"--configure", "--user", "Ann"}}) {
    run = Host(args, noDisplay);
    EXPECT_EQ(run.code, 1) << args[0] << ": " << run.err;
    EXPECT_NE(run.err.find("neither DISPLAY nor WAYLAND_DISPLAY is set"), std::string::npos) << run.err;
    EXPECT_EQ(Record(), "") << "the conduit is not loaded";
  }
  run = Host({"--unregister", "--creator", "Fake"}, noDisplay);
  EXPECT_EQ(run.code, 0) << run.err;
}

// The Palm Desktop a prefix gets from the host: made once, with the installation's own copy of the
// host as its HotSync Manager, and one entry, folder and handheld per user.
TEST_F(HotSyncHostTest, AddUserMakesPalmDesktopOnceAndEachUserOnce) {
  ASSERT_EQ(Host({"--add-user", "Ann", "--card"}).code, 0);
  ASSERT_EQ(Host({"--add-user", "Bob Lee"}).code, 0);
  ASSERT_EQ(Host({"--add-user", "Ann!"}).code, 0) << "its folder name is taken: it gets one of its own";
  const std::string usersDat = ReadText(prefix_.file("drive_c/Palm/users.dat"));
  const HostRun again = Host({"--add-user", "Ann"});
  EXPECT_EQ(again.code, 0) << again.err;
  EXPECT_EQ(ReadText(prefix_.file("drive_c/Palm/users.dat")), usersDat) << "a listed user changes nothing";

  EXPECT_EQ(Value("Core", "Path"), std::make_pair(DWORD{REG_SZ}, Sz("C:\\Palm")));
  EXPECT_EQ(Value("Core", "HotSyncPath"), std::make_pair(DWORD{REG_SZ}, Sz("C:\\Palm\\hotsync-host")));
  EXPECT_EQ(ReadText(prefix_.file("drive_c/Palm/hotsync-host")), ReadText(HOTSYNC_HOST));
  EXPECT_EQ(access(prefix_.file("drive_c/Palm/hotsync-host").c_str(), X_OK), 0);
  HKEY flags = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, (std::string(kDesktopKey) + "\\HotSync Manager").c_str(), 0, KEY_READ,
                          &flags),
            ERROR_SUCCESS);
  RegCloseKey(flags);

  std::vector<palm::DesktopUser> users;
  ASSERT_EQ(palm::LoadDesktopUsers("C:\\Palm\\users.dat", &users), palm::DesktopUsersRead::kOk);
  EXPECT_EQ(users, (std::vector<palm::DesktopUser>{{1, "Ann", "Ann"}, {2, "Bob Lee", "BobLee"}, {3, "Ann!", "Ann1"}}));
  for (const char* folder : {"drive_c/Palm/Ann/Install", "drive_c/Palm/Ann/CardInst/Slot1", "handheld/Ann/ram",
                             "handheld/Ann/card", "drive_c/Palm/BobLee/Install", "handheld/Bob Lee/ram"})
    EXPECT_TRUE(fs::is_directory(prefix_.file(folder))) << folder;
  EXPECT_FALSE(fs::exists(prefix_.file("drive_c/Palm/BobLee/CardInst"))) << "a card slot only with --card";

  for (const char* name : {"a/b", "..", "C:x", "twenty-one characters"}) {
    const HostRun bad = Host({"--add-user", name});
    EXPECT_EQ(bad.code, 2) << name;
  }
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--card", "--user", "Ann"}, {"--add-user", "Ann", "--creator", "Fake"}, {"--add-user", "Ann", "--register", "x"}})
    EXPECT_EQ(Host(args).code, 2) << args[0] << " " << args[1];
  ASSERT_EQ(palm::LoadDesktopUsers("C:\\Palm\\users.dat", &users), palm::DesktopUsersRead::kOk);
  EXPECT_EQ(users.size(), 3u);

  // users.dat holds the Windows code page: a name from the UTF-8 command line is converted, its
  // folder spelled in ASCII, and a name the code page cannot hold refused.
  ASSERT_EQ(Host({"--add-user", "Zo\xC3\xAB"}).code, 0);
  ASSERT_EQ(palm::LoadDesktopUsers("C:\\Palm\\users.dat", &users), palm::DesktopUsersRead::kOk);
  EXPECT_EQ(users.back(), (palm::DesktopUser{4, "Zo\xEB", "Zoe"}));
  EXPECT_TRUE(fs::is_directory(prefix_.file("drive_c/Palm/Zoe/Install")));
  EXPECT_TRUE(fs::is_directory(prefix_.file("handheld/Zo\xC3\xAB/ram")));
  EXPECT_EQ(Host({"--add-user", "\xE4\xB8\x80"}).code, 2) << "a character the code page lacks";
  // The converted name is still the user a HotSync is asked for.
  Register(FAKE_CONDUIT, "Fake");
  const HostRun zoe = Host({"--user", "Zo\xC3\xAB"});
  EXPECT_EQ(zoe.code, 0) << zoe.err;
}

// A user taken out goes with the folder the conduits kept of its handheld, so that a handheld
// synced later under the name starts afresh, and with its folder of the installation, its queue
// and its flag; the other users and their folders stay.
TEST_F(HotSyncHostTest, RemoveUserTakesTheUserOutWithItsFolders) {
  ASSERT_EQ(Host({"--add-user", "Ann"}).code, 0);
  ASSERT_EQ(Host({"--add-user", "Bob"}).code, 0);
  Register(FAKE_CONDUIT, "Fake");
  for (const char* user : {"Ann", "Bob"}) ASSERT_EQ(Host({"--user", user}).code, 0) << user;
  for (const char* file : {"palm/Ann/FoodDB.pde", "palm/Ann/FoodDB.dat", "palm/Bob/FoodDB.pde",
                           "drive_c/Palm/Ann/Install/FoodDB.pdb", "drive_c/Palm/Bob/Install/FoodDB.pdb"}) {
    std::ofstream(prefix_.file(file)) << "last-synced state";
  }
  HKEY flags = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, (std::string(kDesktopKey) + "\\HotSync Manager").c_str(), 0,
                          KEY_ALL_ACCESS, &flags),
            ERROR_SUCCESS);
  const BYTE one[4] = {1, 0, 0, 0};
  for (const char* flag : {"Install1", "Install2"}) {
    ASSERT_EQ(RegSetValueExA(flags, flag, 0, REG_DWORD, one, 4), ERROR_SUCCESS);
  }
  RegCloseKey(flags);

  const HostRun removed = Host({"--remove-user", "Ann"});
  EXPECT_EQ(removed.code, 0) << removed.err;
  EXPECT_FALSE(fs::exists(prefix_.file("palm/Ann")));
  EXPECT_FALSE(fs::exists(prefix_.file("drive_c/Palm/Ann")));
  EXPECT_EQ(Value("HotSync Manager", "Install1").first, ~0u);
  EXPECT_EQ(Value("HotSync Manager", "Install2"), std::make_pair(DWORD{REG_DWORD}, Dword(1)));
  EXPECT_TRUE(fs::exists(prefix_.file("palm/Bob/FoodDB.pde")));
  EXPECT_TRUE(fs::exists(prefix_.file("drive_c/Palm/Bob/Install/FoodDB.pdb")));
  std::vector<palm::DesktopUser> users;
  ASSERT_EQ(palm::LoadDesktopUsers("C:\\Palm\\users.dat", &users), palm::DesktopUsersRead::kOk);
  EXPECT_EQ(users, (std::vector<palm::DesktopUser>{{2, "Bob", "Bob"}}));
  const HostRun stranger = Host({"--user", "Ann"});
  EXPECT_EQ(stranger.code, 1);
  EXPECT_NE(stranger.err.find("Ann is not a HotSync user"), std::string::npos) << stranger.err;

  const HostRun again = Host({"--remove-user", "Ann"});
  EXPECT_EQ(again.code, 1);
  EXPECT_NE(again.err.find("Ann is not a HotSync user of this installation"), std::string::npos) << again.err;
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--remove-user", "Bob", "--card"}, {"--remove-user", "Bob", "--sync", "nothing"},
                                             {"--remove-user", "a/b"}, {"--remove-user", "Bob", "--add-user", "Bob"}})
    EXPECT_EQ(Host(args).code, 2) << args[0] << " " << args[1] << " (" << args.size() << " words)";
  ASSERT_EQ(palm::LoadDesktopUsers("C:\\Palm\\users.dat", &users), palm::DesktopUsersRead::kOk);
  EXPECT_EQ(users.size(), 1u);

  // The name may be given again: a new user with a new id, in the folder of its name.
  ASSERT_EQ(Host({"--add-user", "Ann"}).code, 0);
  ASSERT_EQ(palm::LoadDesktopUsers("C:\\Palm\\users.dat", &users), palm::DesktopUsersRead::kOk);
  EXPECT_EQ(users.back().name, "Ann");
  EXPECT_EQ(users.back().id, 3u);
  EXPECT_EQ(users.back().folder, "Ann");
}

TEST_F(HotSyncHostTest, AddUserKeepsAPalmDesktopThatIsThere) {
  HKEY core = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, (std::string(kDesktopKey) + "\\Core").c_str(), 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &core, nullptr),
            ERROR_SUCCESS);
  for (const auto& [name, text] : {std::pair<const char*, std::string>{"Path", "C:\\Desk"}, {"HotSyncPath", "C:\\Desk\\hs.exe"}})
    ASSERT_EQ(RegSetValueExA(core, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                             static_cast<DWORD>(text.size() + 1)),
              ERROR_SUCCESS);
  RegCloseKey(core);
  ASSERT_EQ(Host({"--add-user", "Ann"}).code, 0);
  EXPECT_EQ(Value("Core", "HotSyncPath"), std::make_pair(DWORD{REG_SZ}, Sz("C:\\Desk\\hs.exe")));
  EXPECT_FALSE(fs::exists(prefix_.file("drive_c/Palm")));
  EXPECT_TRUE(fs::is_directory(prefix_.file("drive_c/Desk/Ann/Install")));
}

// A handheld database file with one record.
// A database of one record with these attributes (changed or deleted on the handheld, or not).
std::string Database(const std::string& name, std::uint8_t attributes = 0, const std::string& row = "row") {
  palm::PdbDatabase db;
  db.name = name;
  db.type = palm::FourCc("DATA");
  db.creator = palm::FourCc("Fake");
  db.records.push_back({attributes, 1, std::vector<std::uint8_t>(row.begin(), row.end())});
  std::vector<std::uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(palm::EncodePdb(db, &bytes, &error)) << error;
  return std::string(bytes.begin(), bytes.end());
}

// Files the installer queued reach the handheld at the next HotSync of their user, when the
// user's flag says they wait; what is no database stays queued and keeps the flag up.
TEST_F(HotSyncHostTest, QueuedFilesReachTheHandheldAndLeaveTheQueue) {
  Register(FAKE_CONDUIT, "Fake");
  ASSERT_EQ(Host({"--add-user", "Bob"}).code, 0);
  ASSERT_EQ(Host({"--add-user", "Ann", "--card"}).code, 0);
  const auto put = [&](const std::string& relative, const std::string& bytes) {
    std::ofstream(prefix_.file("drive_c/Palm/Ann/" + relative), std::ios::binary) << bytes;
  };
  const std::string food = Database("FoodDB"), card = Database("CardDB");
  put("Install/Food file.PDB", food);
  put("Install/notes.txt", "not a database");
  put("Install/Broken.pdb", food.substr(0, 40));
  put("CardInst/Slot1/CardDB.pdb", card);
  const std::string flagValue = "Install2";  // Ann's id
  const auto flag = [&] { return Value("HotSync Manager", flagValue.c_str()); };

  // Without the flag nothing waits.
  ASSERT_EQ(Host({"--user", "Ann"}).code, 0);
  EXPECT_TRUE(fs::exists(prefix_.file("drive_c/Palm/Ann/Install/Food file.PDB")));
  EXPECT_FALSE(fs::exists(prefix_.file("handheld/Ann/ram/FoodDB.pdb")));

  HKEY flags = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, (std::string(kDesktopKey) + "\\HotSync Manager").c_str(), 0,
                          KEY_ALL_ACCESS, &flags),
            ERROR_SUCCESS);
  const BYTE five[4] = {5, 0, 0, 0};
  ASSERT_EQ(RegSetValueExA(flags, flagValue.c_str(), 0, REG_DWORD, five, 4), ERROR_SUCCESS);
  RegCloseKey(flags);
  // Another user's HotSync leaves Ann's files queued.
  ASSERT_EQ(Host({"--user", "Bob"}).code, 0);
  EXPECT_FALSE(fs::exists(prefix_.file("handheld/Bob/ram/FoodDB.pdb")));

  const HostRun run = Host({"--user", "Ann"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(ReadText(prefix_.file("handheld/Ann/ram/FoodDB.pdb")), food) << "named after the database";
  EXPECT_EQ(ReadText(prefix_.file("handheld/Ann/card/PALM/Launcher/CardDB.pdb")), card);
  EXPECT_FALSE(fs::exists(prefix_.file("drive_c/Palm/Ann/Install/Food file.PDB")));
  EXPECT_FALSE(fs::exists(prefix_.file("drive_c/Palm/Ann/CardInst/Slot1/CardDB.pdb")));
  for (const char* stays : {"notes.txt", "Broken.pdb"}) {
    EXPECT_TRUE(fs::exists(prefix_.file(std::string("drive_c/Palm/Ann/Install/") + stays))) << stays;
    EXPECT_NE(run.err.find(stays), std::string::npos) << run.err;
  }
  EXPECT_FALSE(fs::exists(prefix_.file("handheld/Ann/ram/Broken.pdb")));
  EXPECT_EQ(flag(), std::make_pair(DWORD{REG_DWORD}, Dword(5))) << "files still wait";
  EXPECT_NE(run.out.find("OpenConduit result: 0"), std::string::npos) << "the conduit runs after them";

  // Once the rest is gone, the next HotSync finds the queue empty and lowers the flag.
  fs::remove(prefix_.file("drive_c/Palm/Ann/Install/notes.txt"));
  fs::remove(prefix_.file("drive_c/Palm/Ann/Install/Broken.pdb"));
  ASSERT_EQ(Host({"--user", "Ann"}).code, 0);
  EXPECT_EQ(flag().first, ~0u);
}

// A queued database does not replace its namesake on the handheld while that one holds records
// changed or deleted since its last HotSync: it waits, flag up, until they are synced.
TEST_F(HotSyncHostTest, AQueuedDatabaseWaitsWhileTheHandheldsHoldsUnsyncedChanges) {
  Register(FAKE_CONDUIT, "Fake");
  ASSERT_EQ(Host({"--add-user", "Ann"}).code, 0);
  const std::string queued = prefix_.file("drive_c/Palm/Ann/Install/FoodDB.pdb");
  const std::string onHandheld = prefix_.file("handheld/Ann/ram/FoodDB.pdb");
  const std::string shipped = Database("FoodDB", 0, "shipped row");
  const auto queue = [&] {
    std::ofstream(queued, std::ios::binary) << shipped;
    HKEY flags = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, (std::string(kDesktopKey) + "\\HotSync Manager").c_str(), 0, nullptr,
                              0, KEY_ALL_ACCESS, nullptr, &flags, nullptr),
              ERROR_SUCCESS);
    const BYTE five[4] = {5, 0, 0, 0};
    ASSERT_EQ(RegSetValueExA(flags, "Install1", 0, REG_DWORD, five, 4), ERROR_SUCCESS);
    RegCloseKey(flags);
  };
  for (const std::uint8_t pending : {palm::kRecDirty, palm::kRecDeleted}) {
    SCOPED_TRACE(pending);
    const std::string edited = Database("FoodDB", pending);
    std::ofstream(onHandheld, std::ios::binary) << edited;
    queue();
    const HostRun run = Host({"--user", "Ann"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(ReadText(onHandheld), edited);
    EXPECT_EQ(ReadText(queued), shipped);
    EXPECT_NE(run.out.find("FoodDB.pdb waits: the handheld's FoodDB holds changes not synced yet"), std::string::npos)
        << run.out;
    EXPECT_EQ(Value("HotSync Manager", "Install1"), std::make_pair(DWORD{REG_DWORD}, Dword(5)));
    EXPECT_NE(run.out.find("OpenConduit result: 0"), std::string::npos) << "the conduit syncs them";
  }
  // Synced (nothing flagged), the handheld's database gives way.
  std::ofstream(onHandheld, std::ios::binary) << Database("FoodDB");
  const HostRun run = Host({"--user", "Ann"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(ReadText(onHandheld), shipped);
  EXPECT_FALSE(fs::exists(queued));
  EXPECT_EQ(Value("HotSync Manager", "Install1").first, ~0u);
}

TEST(LoadLibraryTest, LibraryNeedingWhatTheProcessLacksDoesNotLoad) {
  // This test program lends no Sync Manager, so the conduit's calls cannot be bound.
  EXPECT_EQ(LoadLibraryA(FAKE_CONDUIT), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  EXPECT_NE(win::LastLibraryError().find("undefined symbol"), std::string::npos) << win::LastLibraryError();
}

}  // namespace

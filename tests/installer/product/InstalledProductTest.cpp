// The product as its users get it, end to end on a fresh machine: Palm Desktop with two HotSync
// users (made by the HotSync host), the build's setup folder run with an answers file, the
// installed desktop program started under the test driver, and a HotSync of the installed host
// and conduit that takes the queued handheld catalogues onto the handheld and syncs them.
#include <gtest/gtest.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "desktop/data/ProductKey.h"
#include "desktop/data/TrackerApp.h"
#include "desktop/ui/MainDlg.h"
#include "desktop/ui/Templates.h"
#include "desktop/ui/TrackerApp.h"
#include "installer/InstallScript.h"
#include "platform/mfc/Menu.h"
#include "platform/mfc/QtApplication.h"
#include "platform/mfc/TestDriver.h"
#include "platform/palm/DesktopUsers.h"
#include "platform/palm/HotSyncWindows.h"
#include "platform/palm/PdbFile.h"
#include "platform/win/ProcessWindow.h"
#include "platform/win/Registry.h"
#include "tests/support/ChildProgram.h"
#include "tests/support/Eventually.h"
#include "tests/support/ScopedPrefix.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

constexpr char kProgramFolder[] = "C:\\Program Files\\Trimvantage";
constexpr char kFlagsKey[] = "Software\\U.S. Robotics\\Pilot Desktop\\HotSync Manager";
constexpr char kNow[] = "2026-05-14 10:00:00";

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The install flag of a HotSync user, or none.
std::optional<DWORD> InstallFlag(std::uint32_t id) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kFlagsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
  BYTE value[4] = {};
  DWORD type = 0, size = sizeof value;
  const std::string name = "Install" + std::to_string(id);
  const LONG read = RegQueryValueExA(key, name.c_str(), nullptr, &type, value, &size);
  RegCloseKey(key);
  if (read != ERROR_SUCCESS || type != REG_DWORD) return std::nullopt;
  return static_cast<DWORD>(value[0] | value[1] << 8 | value[2] << 16 | static_cast<DWORD>(value[3]) << 24);
}

std::vector<palm::PdbRecord> Records(const std::string& path) {
  palm::PdbDatabase db;
  std::string error;
  EXPECT_TRUE(palm::LoadPdbFile(path, &db, &error)) << path << ": " << error;
  return db.records;
}

// The ids of `queued` that the synced database lacks: a sync merges into the database the
// installation put on the handheld, it does not put another in its place.
std::vector<std::uint32_t> Lost(const std::vector<palm::PdbRecord>& queued, const std::vector<palm::PdbRecord>& synced) {
  std::vector<std::uint32_t> lost;
  for (const palm::PdbRecord& record : queued) {
    if (std::none_of(synced.begin(), synced.end(), [&](const palm::PdbRecord& s) { return s.uniqueId == record.uniqueId; }))
      lost.push_back(record.uniqueId);
  }
  return lost;
}

// The welcome page's readme and the licence page are files of the script's program group.
TEST(ProductSetupFolder, ItsScriptNamesItsLicenceAndReadmeFiles) {
  InstallProject project;
  ASSERT_EQ(ReadProject(&project, std::string(TV_SETUP_FOLDER) + "/00000001", false), 0);
  const GroupFileEntry* licence = FileOfReference(project, project.eula);
  const GroupFileEntry* readme = FileOfReference(project, project.readme);
  EXPECT_EQ(licence ? licence->name : "(none)", "Licence.txt");
  EXPECT_EQ(readme ? readme->name : "(none)", "Readme.txt");
  FreeProject(&project);
}

class InstalledProductTest : public testing::Test {
 protected:
  // A program of the build, or of the machine, run on this machine as its own process.
  tv::test::ProgramRun Run(const std::string& program, const std::vector<std::string>& args) {
    return tv::test::RunProgram(program, args,
                                {{"TRIMVANTAGE_PREFIX", prefix_.path()}, {"QT_QPA_PLATFORM", "offscreen"},
                                 {"TRIMVANTAGE_NOW", kNow}, tv::test::kNoReadingPauses},
                                output_.path());
  }
  std::string File(const std::string& relative) const { return prefix_.file(relative); }
  static void CloseDatabases() {
    theDataManager.FoodDatabase.CloseDatabase();
    theDataManager.ExerciseDatabase.CloseDatabase();
    theDataManager.UserDatabase.CloseDatabase();
    theDataManager.DailyDatabase.CloseDatabase();
  }
  // The process serving the HotSync Manager's window, waiting for it to come; 0 when none comes.
  static DWORD ManagerProcess() {
    DWORD process = 0;
    (void)tv::test::Eventually([&] {
      const HWND window = win::FindWindowA(palm::kHotSyncManagerClass, nullptr);
      return window && win::GetWindowThreadProcessId(window, &process) != 0 && process != 0;
    });
    return process;
  }
  ~InstalledProductTest() override {
    // The manager the installer started is no child of this test: it is ended by its process id.
    if (restartedManager_ != 0) ::kill(static_cast<pid_t>(restartedManager_), SIGKILL);
    CloseDatabases();
    theDataManager.CurrentUser = UserProfileRec{};
    theDataManager.CurrentPlan = ProgramRec{};
  }

  tv::test::ScopedPrefix prefix_;
  tv::test::TempDir output_;
  tv::test::ScopedClock clock_{2026, 5, 14, 10, 0, 0};
  DWORD restartedManager_ = 0;
};

TEST_F(InstalledProductTest, SetupInstallsAProgramThatStartsAndAHotSyncThatSyncsTheQueuedCatalogues) {
  // Palm Desktop, as the HotSync host makes it on a machine that has none: Ann's handheld has a card.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--add-user", "Ann", "--card"}, std::vector<std::string>{"--add-user", "Bob"}}) {
    const tv::test::ProgramRun added = Run(HOTSYNC_HOST, args);
    ASSERT_EQ(added.exitCode, 0) << added.err;
  }
  std::vector<palm::DesktopUser> users;
  ASSERT_EQ(palm::LoadDesktopUsers("C:\\Palm\\users.dat", &users), palm::DesktopUsersRead::kOk);
  ASSERT_EQ(users, (std::vector<palm::DesktopUser>{{1, "Ann", "Ann"}, {2, "Bob", "Bob"}}));

  // The HotSync Manager of that Palm Desktop runs while the product is installed.
  tv::test::StartedProgram manager(
      File("drive_c/Palm/hotsync-host"), {},
      {{"TRIMVANTAGE_PREFIX", prefix_.path()}, {"QT_QPA_PLATFORM", "offscreen"}, tv::test::kNoReadingPauses},
      output_.path());
  const DWORD firstManager = ManagerProcess();
  ASSERT_EQ(firstManager, static_cast<DWORD>(manager.pid())) << "the HotSync Manager serves its window";

  // The installation, from the build's setup folder as it stands.
  {
    std::ofstream answers(File("drive_c/answers.ini"), std::ios::binary);
    answers << "[Answers]\r\nAcceptLicence=1\r\nTargetFolder=C:\\Program Files\\Trimvantage\r\nLaunch=0\r\n";
  }
  const tv::test::ProgramRun setup = Run(std::string(TV_SETUP_FOLDER) + "/Setup", {"-aC:\\answers.ini"});
  ASSERT_EQ(setup.exitCode, 0) << setup.err;
  const std::string folder = "drive_c/Program Files/Trimvantage/";
  EXPECT_EQ(ReadText(File(folder + "Trimvantage")), ReadText(TV_DESKTOP_PROGRAM)) << "the build's program";
  EXPECT_EQ(ReadText(File("drive_c/Palm/TrimvantageConduit.so")), ReadText(TV_CONDUIT_LIBRARY));
  for (const char* queued : {"drive_c/Palm/Ann/Install/FoodDB.pdb", "drive_c/Palm/Ann/Install/ExerDB.pdb",
                             "drive_c/Palm/Bob/Install/FoodDB.pdb", "drive_c/Palm/Bob/Install/ExerDB.pdb"})
    EXPECT_TRUE(fs::exists(File(queued))) << queued;
  EXPECT_EQ(InstallFlag(1), DWORD{5});
  EXPECT_EQ(InstallFlag(2), DWORD{5});
  // The HotSync Manager that was running was asked to quit before the conduit was copied, and the
  // program at HotSyncPath was started again afterwards.
  EXPECT_EQ(manager.Wait(tv::test::kPatienceSeconds).exitCode, 0) << "the running HotSync Manager agreed to quit and ended";
  restartedManager_ = ManagerProcess();
  EXPECT_NE(restartedManager_, 0u) << "the HotSync Manager runs again after the installation";
  EXPECT_NE(restartedManager_, firstManager);
  const std::vector<palm::PdbRecord> foods = Records(File("drive_c/Palm/Ann/Install/FoodDB.pdb"));
  const std::vector<palm::PdbRecord> exercises = Records(File("drive_c/Palm/Ann/Install/ExerDB.pdb"));
  ASSERT_FALSE(foods.empty());
  ASSERT_FALSE(exercises.empty());

  // The installed program starts in its own folder, finds the key the installer wrote and its
  // catalogues, and quits. A user and plan stand in for the first start's editors, and a backup
  // made today keeps the quit from offering one.
  ASSERT_TRUE(theDataManager.SetDataFolder(kProgramFolder));
  ASSERT_EQ(theDataManager.OpenDatabases(), NOX_OK) << theDataManager.ErrorText;
  UserProfileRec user{};
  std::strcpy(user.UserName, "Ann");
  user.Height = 170;
  user.Age = 40;
  user.Units = 1;
  ASSERT_TRUE(theDataManager.UserDatabase.InsertUserProfile(&user)) << theDataManager.ErrorText;
  ProgramRec plan{};
  plan.UserID = user.UserID;
  std::strcpy(plan.ProgramName, "Spring");
  plan.CurrentWeight = 80;
  plan.TargetWeight = 70;
  plan.StartDate = 20260501;
  plan.EndDate = 20260801;
  ASSERT_TRUE(theDataManager.UserDatabase.InsertProgram(&plan)) << theDataManager.ErrorText;
  HKEY product = OpenProductKey();
  ASSERT_NE(product, nullptr) << "the installer writes the product key";
  ASSERT_TRUE(SetDwordValue(product, "ModifyDate", 20260514));
  RegCloseKey(product);
  CloseDatabases();
  {
    mfc::test::Driver driver;
    bool shown = false;
    driver.QueueDialog([&](mfc::test::DialogRobot& main) {
      shown = true;
      main.ChooseMenuItem(ID_FILE_QUIT);
    });
    const std::optional<int> code = driver.CatchExit([] { theApp.InitInstance(); });
    EXPECT_TRUE(shown);
    EXPECT_TRUE(code == std::nullopt || *code == 0) << *code;
    EXPECT_TRUE(driver.MessageBoxes().empty()) << driver.MessageBoxes().front().text;
    EXPECT_TRUE(driver.Errors().empty()) << driver.Errors().front();
  }
  CloseDatabases();
  ASSERT_TRUE(fs::exists(File(folder + "UserDB.wde")));

  // Ann's HotSync with the installed HotSync Manager and conduit: the queued catalogues reach her
  // handheld first, then the conduit syncs them with the program folder's and sends the user
  // database the handheld lacks.
  const tv::test::ProgramRun sync = Run(File("drive_c/Palm/hotsync-host"), {"--user", "Ann"});
  ASSERT_EQ(sync.exitCode, 0) << sync.out << sync.err;
  EXPECT_NE(sync.out.find("OpenConduit result: 0"), std::string::npos) << sync.out;
  EXPECT_TRUE(fs::is_empty(File("drive_c/Palm/Ann/Install")));
  EXPECT_EQ(InstallFlag(1), std::nullopt);
  EXPECT_EQ(Lost(foods, Records(File("handheld/Ann/ram/FoodDB.pdb"))), std::vector<std::uint32_t>{});
  EXPECT_EQ(Lost(exercises, Records(File("handheld/Ann/ram/ExerDB.pdb"))), std::vector<std::uint32_t>{});
  EXPECT_FALSE(Records(File("handheld/Ann/ram/UserDB.pdb")).empty());
  // Her handheld's sync copies are her own, in her folder of the HotSync Manager.
  for (const char* synced : {"FoodDB.pde", "FoodDB.dat", "ExerDB.pde", "ExerDB.dat", "UserDB.pde", "UserDB.dat"})
    EXPECT_TRUE(fs::exists(File(std::string("palm/Ann/") + synced))) << synced << " in Ann's folder after the sync";

  // Bob has not synced: his files still wait.
  EXPECT_TRUE(fs::exists(File("drive_c/Palm/Bob/Install/FoodDB.pdb")));
  EXPECT_EQ(InstallFlag(2), DWORD{5});
  EXPECT_FALSE(fs::exists(File("handheld/Bob/ram/FoodDB.pdb")));

  // Installing again keeps the catalogues in use (they hold the user's own foods and exercises),
  // even one last written before the build that made the setup folder.
  const std::string catalogue = File(folder + "FoodDB.wde");
  const fs::file_time_type built = fs::last_write_time(std::string(TV_SETUP_FOLDER) + "/00000010");
  fs::last_write_time(catalogue, built - std::chrono::hours(1));
  const std::string inUse = ReadText(catalogue);
  const fs::file_time_type inUseTime = fs::last_write_time(catalogue);
  const tv::test::ProgramRun again = Run(std::string(TV_SETUP_FOLDER) + "/Setup", {"-aC:\\answers.ini"});
  ASSERT_EQ(again.exitCode, 0) << again.err;
  restartedManager_ = ManagerProcess();
  EXPECT_EQ(ReadText(catalogue), inUse);
  EXPECT_EQ(fs::last_write_time(catalogue), inUseTime);
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  std::unique_ptr<QApplication> app = CreateQtApplication(argc, argv);
  RegisterShellTemplates();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

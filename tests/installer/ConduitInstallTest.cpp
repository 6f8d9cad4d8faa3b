// Conduit registration with its exact values, and the HotSync Manager stopped before conduit files
// change and started again afterwards, with the user asked whenever it does not go along.
#include "installer/ConduitInstall.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "installer/ConduitRegistration.h"
#include "installer/InstallLog.h"
#include "installer/LanguageLibrary.h"
#include "installer/RegistryText.h"
#include "platform/win/WinMessageBox.h"
#include "tests/installer/InstallerFixture.h"

namespace {

// Parent key of the registrations. RegisterConduit writes only while it exists, so SetUp creates
// it and one test deletes it.
constexpr char kPalm[] = "Software\\U.S. Robotics\\Pilot Desktop";
const std::string kLog = "C:\\Windows\\Temp\\install.log";
constexpr std::uint32_t kCreator = 0x56333138;  // 'V318'

std::string KeyOf(const std::string& name) { return std::string(kPalm) + "\\" + name; }

// The entry the tests register or vary. The COM type and client are left at their defaults, so a
// plain registration must leave the COMClient value out.
ConduitEntry Entry() {
  ConduitEntry entry;
  entry.conduitFile = "TrimvantageConduit.dll";
  entry.creator = kCreator;
  entry.arguments = "-a";
  entry.directory = "Trimvantage";
  entry.file0 = "FoodDB";
  entry.information = "Diet and exercise";
  entry.integrate = 2;
  entry.module = "mod";
  entry.name = "Trimvantage";
  entry.priority = 3;
  entry.remote0 = "UserDB";
  return entry;
}

// Each test starts with the Palm Desktop key present and logging turned on. The log file and the
// language library are set through free functions, not held by the fixture, so TearDown has to
// release them or they would carry over into the next test.
class ConduitInstallTest : public tv::test::InstallerFixture {
 protected:
  void SetUp() override {
    CreateKey(HKEY_CURRENT_USER, kPalm);
    std::filesystem::create_directories(Native("C:\\Windows\\Temp"));
    ASSERT_TRUE(SetLogFile(kLog, true));
    ASSERT_TRUE(LoadLanguageLibrary(TV_INSTALLER_LANGUAGE));
  }
  void TearDown() override {
    FreeLanguageLibrary();
    ASSERT_TRUE(SetLogFile("", false));
  }

  // Text and Number return an empty optional for a value that cannot be read, so a test can tell
  // an absent value from one stored as empty text or zero.
  static std::optional<std::string> Text(const std::string& key, const char* name) {
    return ReadRegistryText(HKEY_CURRENT_USER, key.c_str(), name, 260);
  }
  static std::optional<std::uint32_t> Number(const std::string& key, const char* name) {
    return ReadRegistryDword(HKEY_CURRENT_USER, key.c_str(), name);
  }
};

TEST_F(ConduitInstallTest, ARegistrationHoldsTheScriptsValues) {
  ASSERT_TRUE(RegisterConduit("ApplicationTrimvantage", Entry()));
  const std::string key = KeyOf("ApplicationTrimvantage");
  EXPECT_EQ(Text(key, "Conduit"), "TrimvantageConduit.dll");
  EXPECT_EQ(Number(key, "Creator"), kCreator);
  EXPECT_EQ(Text(key, "Arguments"), "-a");
  EXPECT_EQ(Text(key, "Directory"), "Trimvantage");
  EXPECT_EQ(Text(key, "File0"), "FoodDB");
  EXPECT_EQ(Text(key, "Information"), "Diet and exercise");
  EXPECT_EQ(Number(key, "Integrate"), 2u);
  EXPECT_EQ(Text(key, "Module"), "mod");
  EXPECT_EQ(Text(key, "Name"), "Trimvantage");
  EXPECT_EQ(Number(key, "Priority"), 3u);
  EXPECT_EQ(Text(key, "Remote0"), "UserDB");
  EXPECT_FALSE(Text(key, "COMClient"));
  // Texts are stored with their terminating zero.
  HKEY open = nullptr;
  // Text() gives "-a" without its terminator, so the stored length is read from the registry
  // directly: with no data buffer the query reports only the size, here two characters plus the
  // zero, 3 bytes.
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &open), ERROR_SUCCESS);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExA(open, "Arguments", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 3u);
  RegCloseKey(open);
  // The creator is logged in decimal: 0x56333138 is 1446195512.
  EXPECT_EQ(LogLines(kLog), std::vector<std::string>{"InstallConduit: 1446195512"});
  EXPECT_TRUE(FindConduit(kCreator));
}

TEST_F(ConduitInstallTest, ACOMConduitGoesThroughTheBridgeWithItsClient) {
  ConduitEntry entry = Entry();
  entry.comType = 1;
  entry.comClient = "C:\\Palm\\TvClient.dll";
  entry.creator = 0x80000001u;  // logged as the signed number
  ASSERT_TRUE(RegisterConduit("ApplicationTrimvantage", entry));
  // With comType 1 the Conduit value names the bridge in place of the entry's own conduitFile, and
  // the client's path goes into COMClient.
  EXPECT_EQ(Text(KeyOf("ApplicationTrimvantage"), "Conduit"), "COMConduit.dll");
  EXPECT_EQ(Text(KeyOf("ApplicationTrimvantage"), "COMClient"), "C:\\Palm\\TvClient.dll");
  EXPECT_EQ(LogLines(kLog), std::vector<std::string>{"InstallConduit: -2147483647"});
}

TEST_F(ConduitInstallTest, AnOlderRegistrationOfTheCreatorMakesWayAndNumberedKeysTakeTheFirstFreeNumber) {
  ConduitEntry unnamed = Entry();
  unnamed.name.clear();
  EXPECT_EQ(FirstFreeConduitKey(), "Application0");
  ASSERT_TRUE(RegisterConduit(FirstFreeConduitKey(), unnamed));
  // A bare key without a creator still occupies its number, so the next free one is 2. It also
  // survives the registration below, which removes only Application0, the key holding the same
  // creator; number 0 is then free again.
  CreateKey(HKEY_CURRENT_USER, KeyOf("Application1").c_str());
  EXPECT_EQ(FirstFreeConduitKey(), "Application2");

  ASSERT_TRUE(RegisterConduit("ApplicationTrimvantage", Entry()));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, KeyOf("Application0").c_str()));
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, KeyOf("Application1").c_str()));
  EXPECT_EQ(Number(KeyOf("ApplicationTrimvantage"), "Creator"), kCreator);
  EXPECT_EQ(FirstFreeConduitKey(), "Application0");
}

TEST_F(ConduitInstallTest, NothingIsRegisteredForCreatorZeroOrWithoutPalmDesktop) {
  ConduitEntry none = Entry();
  none.creator = 0;
  // Both skipped cases return true: having nothing to register is not a failure, and neither
  // leaves a log line.
  EXPECT_TRUE(RegisterConduit("ApplicationTrimvantage", none));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, KeyOf("ApplicationTrimvantage").c_str()));
  ASSERT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, kPalm), ERROR_SUCCESS);
  EXPECT_TRUE(RegisterConduit("ApplicationTrimvantage", Entry()));
  // The call must not bring the deleted parent key back.
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kPalm));
  EXPECT_EQ(LogLines(kLog), std::vector<std::string>{});
}

// A HotSync Manager that refuses to quit and to end a given number of times.
struct FakeHotSync {
  bool running = true;
  bool reachable = true;
  int refusals = 0;
  int slowSteps = 0;
  int startFailures = 0;
  int quitRequests = 0;
  int starts = 0;

  // The callbacks capture this, so the fake must outlive the returned window, and its counters are
  // read from the same object Window() was called on.
  HotSyncManager Window() {
    return {[this] { return running; },
            [this] { return reachable; },
            [this] {
              ++quitRequests;
              // Counts down past zero: with refusals at 2 the first two requests are refused, and
              // the third and later ones agree.
              return refusals-- <= 0;
            },
            [this](DWORD milliseconds) {
              EXPECT_EQ(milliseconds, 2000u);
              // A slow step reports that the process has not ended within the wait and leaves
              // running set. The fake does not really wait.
              if (slowSteps-- > 0) return false;
              running = false;
              return true;
            },
            [this](const std::string& program) {
              EXPECT_EQ(program, "C:\\Palm\\HotSync.exe");
              if (startFailures-- > 0) return false;
              running = true;
              ++starts;
              return true;
            },
            {}};
  }
};

TEST_F(ConduitInstallTest, TheHotSyncManagerIsStoppedAndStartedAsTheUserAllows) {
  // The start callback expects exactly this path, so it proves the program is taken from the
  // registry.
  SetText(HKEY_CURRENT_USER, KeyOf("Core").c_str(), "HotSyncPath", "C:\\Palm\\HotSync.exe");
  const std::string refuses = "The HotSync Manager does not agree to close. Try again?";
  const std::string notEnded = "The HotSync Manager has not finished or cannot be started. Try again?";
  struct Case {
    const char* what;
    FakeHotSync hotSync;
    std::vector<int> answers;
    int result;
    std::vector<std::string> texts;
    int quitRequests;
    int starts;
  };
  FakeHotSync agreeable;
  FakeHotSync stubborn;
  // Every obstacle costs one question: two refused quits, one slow end and one failed start make
  // the four boxes of the second case. Quit requests stay at 3 because a retry after the slow end
  // only waits again.
  stubborn.refusals = 2;
  stubborn.slowSteps = 1;
  stubborn.startFailures = 1;
  FakeHotSync unreachable;
  unreachable.reachable = false;
  const std::vector<Case> cases = {
      {"agrees at once", agreeable, {}, kHotSyncStopStartOk, {}, 1, 1},
      {"asked again", stubborn, {IDYES, IDYES, IDYES, IDYES}, kHotSyncStopStartOk,
       {refuses, refuses, notEnded, notEnded}, 3, 1},
      {"the user gives up on the quit", stubborn, {IDYES, IDNO}, kHotSyncGaveUp, {refuses, refuses}, 2, 0},
      {"its process cannot be reached", unreachable, {}, kHotSyncGaveUp, {"The HotSync Manager cannot be reached."}, 0,
       0},
  };
  // Copied, because the callbacks change the fake's counters while the table is const.
  for (Case c : cases) {
    SCOPED_TRACE(c.what);
    boxes.clear();
    answers = c.answers;
    const HotSyncManager window = c.hotSync.Window();
    int result = StopStartHotSync(window, true, false);
    // Stop and start are separate calls, as around a change of files. A stop the user gave up on
    // must not lead to a start, hence the 0 starts in the last two cases.
    if (result == kHotSyncStopStartOk) result = StopStartHotSync(window, false, true);
    EXPECT_EQ(result, c.result);
    std::vector<std::string> texts;
    for (const auto& box : boxes) texts.push_back(box.text);
    EXPECT_EQ(texts, c.texts);
    EXPECT_EQ(c.hotSync.quitRequests, c.quitRequests);
    EXPECT_EQ(c.hotSync.starts, c.starts);
  }
}

TEST_F(ConduitInstallTest, WithoutAHotSyncManagerWindowNothingIsAskedOrStarted) {
  // A manager with no callbacks set counts as no window.
  EXPECT_FALSE(HotSyncWindowPresent(HotSyncManager{}));
  FakeHotSync closed;
  closed.running = false;
  // Nothing is running, so the stop succeeds at once without a quit request or a question.
  EXPECT_EQ(StopStartHotSync(closed.Window(), true, false), kHotSyncStopStartOk);
  EXPECT_EQ(closed.quitRequests, 0);
  EXPECT_TRUE(boxes.empty());
}

}  // namespace

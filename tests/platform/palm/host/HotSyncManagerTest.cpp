// hotsync-host as the HotSync Manager other programs see: the resident manager's window and its
// quit request, one manager per prefix, the busy probe of a HotSync run, and the manager holding
// on while a HotSync runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/palm/HotSyncWindows.h"
#include "platform/win/ProcessWindow.h"
#include "tests/support/ChildProgram.h"
#include "tests/support/Eventually.h"
#include "tests/support/ScopedPrefix.h"
#include "tests/support/TempDir.h"

namespace {

using tv::test::Eventually;
using tv::test::kPatienceSeconds;
using tv::test::ProgramRun;
using tv::test::StartedProgram;

// Runs the real host program as child processes and looks from the test process for the window
// classes they serve. Every child that Start launches gets the same prefix, so a second run meets
// whatever the first one still holds.
class HotSyncManagerTest : public testing::Test {
 protected:
  // Each run gets its own numbered folder under output_ ("0", "1", ...), so children that are
  // alive together do not share one. It returns without waiting for a window.
  std::unique_ptr<StartedProgram> Start(const std::vector<std::string>& args,
                                        std::vector<std::pair<std::string, std::string>> env = {}) {
    const std::string folder = output_.file(std::to_string(runs_++));
    std::filesystem::create_directories(folder);
    env.insert(env.end(), {{"TRIMVANTAGE_PREFIX", prefix_.path()}, {"QT_QPA_PLATFORM", "offscreen"}});
    return std::make_unique<StartedProgram>(HOTSYNC_HOST, args, env, folder);
  }
  ProgramRun Run(const std::vector<std::string>& args) { return Start(args)->Wait(kPatienceSeconds); }

  // The window of a class and the process serving it; nullptr when there is none.
  static HWND Window(const char* className, DWORD* processId = nullptr) {
    const HWND window = win::FindWindowA(className, nullptr);
    // When there is no window, processId is left as the caller set it.
    if (window && processId) win::GetWindowThreadProcessId(window, processId);
    return window;
  }
  // SendMessageA returns only once the window has answered, so the result is the manager's
  // decision: the request's own number for yes, 0 for no. The window must be up first.
  static win::LRESULT AskToQuit() {
    return win::SendMessageA(Window(palm::kHotSyncManagerClass), palm::kQuitRequest, palm::kQuitRequestParam, 0);
  }

  tv::test::ScopedPrefix prefix_;
  tv::test::TempDir output_;
  int runs_ = 0;
};

TEST_F(HotSyncManagerTest, TheManagerServesItsWindowUntilItAgreesToQuit) {
  const auto manager = Start({});
  DWORD processId = 0;
  ASSERT_TRUE(Eventually([&] { return Window(palm::kHotSyncManagerClass, &processId) != nullptr; }));
  EXPECT_EQ(processId, static_cast<DWORD>(manager->pid()));

  // A second manager is turned away with a message but exit code 0, unlike a second HotSync, which
  // ends with 1.
  const ProgramRun second = Run({});
  EXPECT_EQ(second.exitCode, 0);
  EXPECT_NE(second.err.find("a HotSync Manager is running for this prefix already"), std::string::npos) << second.err;

  struct NotAQuit {
    UINT message;
    win::WPARAM wParam;
  };
  // Message and parameter must both match: the right message with 0 or 2, or another message with
  // the right parameter, gets 0 and ends nothing.
  for (const NotAQuit& m : {NotAQuit{palm::kQuitRequest, 0}, NotAQuit{palm::kQuitRequest, 2},
                            NotAQuit{palm::kBusyProbe, palm::kQuitRequestParam}, NotAQuit{1, 1}}) {
    SCOPED_TRACE(m.message);
    EXPECT_EQ(win::SendMessageA(Window(palm::kHotSyncManagerClass), m.message, m.wParam, 0), 0);
  }
  // Wait(0) only looks; -1 stands for a process that has not ended.
  EXPECT_EQ(manager->Wait(0).exitCode, -1) << "still running";

  EXPECT_EQ(AskToQuit(), palm::kQuitRequest);
  const ProgramRun ended = manager->Wait(kPatienceSeconds);
  EXPECT_EQ(ended.exitCode, 0) << ended.err;
  EXPECT_EQ(ended.err, "");
  EXPECT_EQ(Window(palm::kHotSyncManagerClass), nullptr);
}

TEST_F(HotSyncManagerTest, AHotSyncAnswersTheBusyProbeAndTheManagerWaitsForItsEnd) {
  const ProgramRun registered = Run({"--register", FAKE_CONDUIT, "--creator", "Fake"});
  ASSERT_EQ(registered.exitCode, 0) << registered.err;
  const auto manager = Start({});
  ASSERT_TRUE(Eventually([&] { return Window(palm::kHotSyncManagerClass) != nullptr; }));
  EXPECT_EQ(Window(palm::kHotSyncBusyClass), nullptr) << "no HotSync yet";

  // The file does not exist yet. Its path goes to the HotSync alone, which stays busy until the
  // test creates the file, so the checks in between cannot race with its end.
  const std::string release = output_.file("release");
  const auto sync = Start({"--user", "Ann"}, {{"FAKE_CONDUIT_HOLD", release}});
  DWORD processId = 0;
  ASSERT_TRUE(Eventually([&] { return Window(palm::kHotSyncBusyClass, &processId) != nullptr; }));
  EXPECT_EQ(processId, static_cast<DWORD>(sync->pid()));
  EXPECT_EQ(win::SendMessageA(Window(palm::kHotSyncBusyClass), palm::kBusyProbe, 0, 0), palm::kBusyProbe);

  const ProgramRun second = Run({"--user", "Ann"});
  EXPECT_EQ(second.exitCode, 1);
  EXPECT_NE(second.err.find("a HotSync is running for this prefix already"), std::string::npos) << second.err;

  EXPECT_EQ(AskToQuit(), 0) << "no quitting in the middle of a HotSync";
  EXPECT_EQ(manager->Wait(0).exitCode, -1);

  // The temporary stream is closed at the end of this statement, so the file is there before the
  // wait starts. Waiting first would only use up the patience.
  std::ofstream(release).put('\n');
  const ProgramRun synced = sync->Wait(kPatienceSeconds);
  EXPECT_EQ(synced.exitCode, 0) << synced.err;
  EXPECT_EQ(Window(palm::kHotSyncBusyClass), nullptr);
  // The manager that refused a moment ago now agrees, so a refusal does not stick.
  EXPECT_EQ(AskToQuit(), palm::kQuitRequest);
  EXPECT_EQ(manager->Wait(kPatienceSeconds).exitCode, 0);
}

}  // namespace

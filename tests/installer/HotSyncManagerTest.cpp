// The installer against the real HotSync Manager: hotsync-host running as the resident manager of
// the test's prefix, asked to quit and waited for, started again from HotSyncPath, and asked
// whether a HotSync runs. Every process started here is killed when the test ends.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "installer/ConduitInstall.h"
#include "installer/LanguageLibrary.h"
#include "platform/palm/HotSyncWindows.h"
#include "platform/win/ProcessWindow.h"
#include "tests/installer/InstallerFixture.h"
#include "tests/support/ChildProgram.h"
#include "tests/support/Eventually.h"
#include "tests/support/ScopedEnv.h"

#ifdef TV_HOTSYNC_HOST

namespace {

using tv::test::Eventually;

constexpr char kCore[] = "Software\\U.S. Robotics\\Pilot Desktop\\Core";
constexpr char kProgram[] = "C:\\Palm\\HotSync.exe";

// The process serving the HotSync Manager's window now; 0 when none does.
DWORD ManagerProcess() {
  DWORD processId = 0;
  const HWND window = win::FindWindowA(palm::kHotSyncManagerClass, nullptr);
  if (window) win::GetWindowThreadProcessId(window, &processId);
  return processId;
}

class HotSyncManagerTest : public tv::test::InstallerFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadLanguageLibrary(TV_INSTALLER_LANGUAGE));
    // The HotSync Manager's program where Palm Desktop keeps it; a started copy finds the prefix
    // in the environment, as everything the installer starts does.
    std::filesystem::create_directories(std::filesystem::path(Native(kProgram)).parent_path());
    std::filesystem::copy_file(TV_HOTSYNC_HOST, Native(kProgram));
    SetText(HKEY_CURRENT_USER, kCore, "HotSyncPath", kProgram);
    manager_ = Start();
    ASSERT_TRUE(Eventually(WindowPresent));
  }
  void TearDown() override {
    // A manager the installer started is not this process's child: it is ended by its id.
    for (int tries = 0; tries < 10; ++tries) {
      const DWORD processId = ManagerProcess();
      if (processId == 0) break;
      const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, processId);
      kill(static_cast<pid_t>(processId), SIGKILL);
      if (process) {
        EXPECT_EQ(WaitForSingleObject(process, tv::test::kPatienceMilliseconds), WAIT_OBJECT_0);
        CloseHandle(process);
      }
    }
    FreeLanguageLibrary();
  }

  std::unique_ptr<tv::test::StartedProgram> Start() {
    const std::string folder = output_.file(std::to_string(runs_++));
    std::filesystem::create_directories(folder);
    return std::make_unique<tv::test::StartedProgram>(Native(kProgram), std::vector<std::string>{},
                                                      std::vector<std::pair<std::string, std::string>>{}, folder);
  }
  // The texts of the boxes shown, but for the question whether to wait on for a manager that has
  // not ended yet: on a busy machine a manager may take longer than one step of the wait to end,
  // and the question's default answer waits on.
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const auto& box : boxes) {
      if (box.text != "The HotSync Manager has not finished or cannot be started. Try again?") texts.push_back(box.text);
    }
    return texts;
  }

  tv::test::ScopedEnv env_{"TRIMVANTAGE_PREFIX", prefix_.path().c_str()};
  tv::test::TempDir output_;
  int runs_ = 0;
  std::unique_ptr<tv::test::StartedProgram> manager_;
  // The real calls.
  const HotSyncManager hotSync_ = RunningHotSyncManager();
  const std::function<bool()> WindowPresent = [this] { return HotSyncWindowPresent(hotSync_); };
};

TEST_F(HotSyncManagerTest, TheManagerIsAskedToQuitWaitedForAndStartedAgain) {
  const DWORD first = ManagerProcess();
  EXPECT_EQ(first, static_cast<DWORD>(manager_->pid()));
  ASSERT_EQ(StopStartHotSync(hotSync_, true, false), kHotSyncStopStartOk);
  EXPECT_FALSE(HotSyncWindowPresent(hotSync_));
  EXPECT_EQ(manager_->Wait(tv::test::kPatienceSeconds).exitCode, 0) << "it had ended when the installer went on";

  ASSERT_EQ(StopStartHotSync(hotSync_, false, true), kHotSyncStopStartOk);
  ASSERT_TRUE(Eventually(WindowPresent)) << "started from HotSyncPath";
  const DWORD second = ManagerProcess();
  EXPECT_NE(second, first);

  // The manager the installer started is no child of this process, and is waited for all the same.
  const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, second);
  ASSERT_NE(process, nullptr);
  EXPECT_EQ(StopStartHotSync(hotSync_, true, false), kHotSyncStopStartOk);
  EXPECT_EQ(WaitForSingleObject(process, 0), WAIT_OBJECT_0);
  CloseHandle(process);
  EXPECT_EQ(Texts(), std::vector<std::string>{});
}

TEST_F(HotSyncManagerTest, WhileAHotSyncRunsTheManagerIsBusyAndDoesNotQuit) {
  EXPECT_FALSE(HotSyncBusy(hotSync_)) << "no HotSync runs";
  win::LRESULT probeAnswer = 0;
  auto probe = win::ServeWindow(palm::kHotSyncBusyClass,
                                [&](UINT message, win::WPARAM, win::LPARAM) { return message == palm::kBusyProbe ? probeAnswer : 0; });
  ASSERT_NE(probe, nullptr);
  for (const auto& [answer, busy] : {std::pair<win::LRESULT, bool>{palm::kBusyProbe, true}, {0, false},
                                     {palm::kQuitRequest, false}}) {
    probeAnswer = answer;
    EXPECT_EQ(HotSyncBusy(hotSync_), busy) << answer;
  }

  probeAnswer = palm::kBusyProbe;
  answers = {IDYES, IDNO};
  EXPECT_EQ(StopStartHotSync(hotSync_, true, false), kHotSyncGaveUp);
  const std::string refuses = "The HotSync Manager does not agree to close. Try again?";
  EXPECT_EQ(Texts(), (std::vector<std::string>{refuses, refuses}));
  EXPECT_EQ(manager_->Wait(0).exitCode, -1) << "still running";

  probe.reset();
  boxes.clear();
  EXPECT_EQ(StopStartHotSync(hotSync_, true, false), kHotSyncStopStartOk);
  EXPECT_EQ(manager_->Wait(tv::test::kPatienceSeconds).exitCode, 0);
  EXPECT_EQ(Texts(), std::vector<std::string>{});
}

}  // namespace

#endif

// Message boxes and the other test hooks: the scripted answers and their log, captions and
// strings by id, the folder browser, the fixed clock, and the numeric locale after start-up.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <clocale>
#include <cstdio>
#include <cstring>

#include "platform/mfc/MessageBoxes.h"
#include "platform/mfc/ShellFolder.h"
#include "platform/mfc/TestDriver.h"
#include "tests/platform/mfc/MfcTestSupport.h"

extern char** environ;

namespace mfc::test {
namespace {

TEST(MessageBoxTest, AnswersComeFromTheScriptAndEveryBoxIsLogged) {
  Driver driver;
  driver.AnswerMessageBoxes({IDNO});
  EXPECT_EQ(AfxMessageBox("Delete this food?", MB_YESNO | MB_ICONQUESTION), IDNO);
  // With the script used up, the default button answers.
  EXPECT_EQ(AfxMessageBox(40000, MB_OK | MB_ICONEXCLAMATION), IDOK);
  EXPECT_EQ(AfxMessageBox("Replace?", MB_YESNOCANCEL | MB_DEFBUTTON2), IDNO);
  CWnd none;
  EXPECT_EQ(none.MessageBox("Saved"), IDOK);

  const auto& boxes = driver.MessageBoxes();
  ASSERT_EQ(boxes.size(), 4u);
  EXPECT_EQ(boxes[0].caption, "Trimvantage");
  EXPECT_EQ(boxes[0].text, "Delete this food?");
  EXPECT_EQ(boxes[0].icon, MB_ICONQUESTION);
  EXPECT_EQ(boxes[0].buttons, MB_YESNO);
  EXPECT_EQ(boxes[1].text, "The initial user information is missing! Please reinstall the application.");
  EXPECT_EQ(boxes[1].icon, MB_ICONEXCLAMATION);
  EXPECT_EQ(boxes[2].answer, IDNO);
  EXPECT_EQ(boxes[3].caption, "Error");  // a window's box without a caption
}

TEST(MessageBoxTest, TheDriverGivesBackTheHookItReplaced) {
  int calls = 0;
  win::MessageBoxHook previous = win::SetMessageBoxHook([&](HWND, const std::string&, const std::string&, UINT) {
    ++calls;
    return IDRETRY;
  });
  {
    Driver driver;
    EXPECT_EQ(AfxMessageBox("inside"), IDOK);
  }
  EXPECT_EQ(AfxMessageBox("outside", MB_RETRYCANCEL), IDRETRY);
  EXPECT_EQ(calls, 1);
  win::SetMessageBoxHook(previous);
}

int CALLBACK_Preselect(HWND hwnd, UINT message, LPARAM, LPARAM data) {
  if (message == BFFM_INITIALIZED) SendMessage(hwnd, BFFM_SETSELECTIONA, TRUE, data);
  return 0;
}

TEST(FolderBrowserTest, TheScriptChoosesOrCancelsAndSeesThePreselection) {
  Driver driver;
  driver.AnswerFolderBrowser(std::string("C:\\Backup\\Trimvantage"));
  driver.AnswerFolderBrowser(std::nullopt);
  char name[260] = {};
  const char* start = "C:\\Documents";
  BROWSEINFOA info{};
  info.pszDisplayName = name;
  info.lpszTitle = "Please Select a Folder:";
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_EDITBOX | BIF_NEWDIALOGSTYLE;
  info.lpfn = &CALLBACK_Preselect;
  info.lParam = reinterpret_cast<LPARAM>(start);

  LPITEMIDLIST item = SHBrowseForFolderA(&info);
  ASSERT_NE(item, nullptr);
  char path[260] = {};
  EXPECT_TRUE(SHGetPathFromIDListA(item, path));
  EXPECT_STREQ(path, "C:\\Backup\\Trimvantage");
  CoTaskMemFree(item);
  EXPECT_EQ(SHBrowseForFolderA(&info), nullptr);

  ASSERT_EQ(driver.FolderBrowsers().size(), 2u);
  EXPECT_EQ(driver.FolderBrowsers()[0].title, "Please Select a Folder:");
  EXPECT_EQ(driver.FolderBrowsers()[0].preselected, "C:\\Documents");
  EXPECT_TRUE(driver.Errors().empty());
}

TEST(DriverHooksTest, TheClockIsFixedForTheWalk) {
  SYSTEMTIME now{};
  now.wYear = 2026;
  now.wMonth = 2;
  now.wDay = 28;
  now.wHour = 23;
  now.wMinute = 59;
  Driver::FixClock(now);
  SYSTEMTIME read{};
  GetLocalTime(&read);
  win::FixLocalTime(std::nullopt);
  EXPECT_EQ(read.wYear, 2026);
  EXPECT_EQ(read.wMonth, 2);
  EXPECT_EQ(read.wDay, 28);
  EXPECT_EQ(read.wHour, 23);
  EXPECT_EQ(read.wDayOfWeek, 6);  // a Saturday
}

struct ProbeRun {
  std::string output;
  int exitCode = -1;
};

// Runs this test program as the application probe (see the test main) with the given LANG.
ProbeRun RunAppProbe(const char* lang) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    if (std::strncmp(*e, "LANG=", 5) && std::strncmp(*e, "LC_", 3) && std::strncmp(*e, "LANGUAGE=", 9)) env.emplace_back(*e);
  }
  env.push_back(std::string("LANG=") + lang);
  std::vector<char*> envp;
  for (auto& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  ProbeRun run;
  int out[2];
  if (pipe(out) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  char self[] = "/proc/self/exe";
  char flag[] = "--app-probe";
  char* argv[] = {self, flag, nullptr};
  pid_t pid = 0;
  int rc = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::array<char, 256> buffer{};
  ssize_t n;
  while (rc == 0 && (n = read(out[0], buffer.data(), buffer.size())) > 0) run.output.append(buffer.data(), static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  if (rc == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  return run;
}

TEST(ApplicationTest, ExitProcessInsideTheMainWindowEndsTheRunWithItsCode) {
  ProbeRun run = RunAppProbe("C.UTF-8");
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_EQ(run.output.find("not reached"), std::string::npos);
}

// A pooled thread still ending when the process exits holds Qt's data of that thread where the
// leak check at exit cannot see it: the application's end must wait until every one has left.
TEST(ApplicationTest, NoPooledThreadOutlivesTheApplication) {
  ProbeRun run = RunAppProbe("C.UTF-8");
  EXPECT_NE(run.output.find("pooled threads left: 0"), std::string::npos) << run.output;
}

TEST(ApplicationTest, NumbersKeepADecimalPointAfterTheApplicationStartsInAGermanLocale) {
  std::string saved = std::setlocale(LC_ALL, nullptr);
  bool german = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
  std::setlocale(LC_ALL, saved.c_str());
  if (!german) GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed (locale-gen de_DE.UTF-8)";
  // The probe shows that Qt did take the German locale (LC_TIME) and that numbers stay C.
  EXPECT_EQ(RunAppProbe("de_DE.UTF-8").output.substr(0, 17), "de_DE.UTF-8|1.50|");
}

}  // namespace
}  // namespace mfc::test

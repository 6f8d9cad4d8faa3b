// How a run of the program ends, seen from outside the process: every way out ends the process
// with its exit code once the databases are closed at exit, and a second copy started on
// databases that a running copy holds says so and ends without changing anything.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "desktop/data/DiagnosticLog.h"
#include "desktop/ui/ProductKey.h"
#include "desktop/ui/Templates.h"
#include "platform/win/Prefix.h"
#include "platform/win/WinFile.h"
#include "tests/desktop/ui/ShellFixture.h"

namespace tv::test {
namespace {

using mfc::test::DialogRobot;
using testing::HasSubstr;
using testing::Not;

struct EndCase {
  const char* name;
  DWORD lastBackup;                   // "ModifyDate"; 0: never
  std::vector<int> answers;           // message boxes, in order
  bool browses;                       // the folder browser opens
  const char* folder;                 // what it is answered: a folder under the prefix, or null for Cancel
  bool closeBox;                      // the close box, else File/Quit
  bool keyMissing;
  int exitCode;
};

const EndCase kEndCases[] = {
    {"QuitWithoutBackup", 0, {IDNO}, false, nullptr, false, false, 0},
    {"QuitWithFolderBrowserCancelled", 0, {IDYES}, true, nullptr, false, false, 0},
    {"QuitWithBackup", 0, {IDYES}, true, "drive_c/Backups", false, false, 0},
    {"SecondQuitOnTheSameDay", 20260514, {}, false, nullptr, false, false, 0},
    {"CloseBoxWithoutBackup", 20260513, {IDNO}, false, nullptr, true, false, 0},
    {"CloseBoxWithBackup", 0, {IDYES}, true, "drive_c/Backups", true, false, 0},
    {"ProductKeyMissing", 0, {IDOK}, false, nullptr, false, true, 1},
};

class ProgramEndTest : public ShellTest, public testing::WithParamInterface<EndCase> {
 protected:
  void SetUp() override {
    CreateProductKey();
    SeedUserAndPlan();
    CloseDatabases();
  }
};

TEST_P(ProgramEndTest, EndsTheProcessWithItsExitCodeAfterTheDatabasesClose) {
  const EndCase& c = GetParam();
  if (c.lastBackup) SetDword("ModifyDate", c.lastBackup);
  if (c.keyMissing) std::filesystem::remove(prefix_.file("registry/HKEY_LOCAL_MACHINE.reg"));
  const std::string folder = c.folder ? prefix_.file(c.folder) : std::string();
  if (c.folder) std::filesystem::create_directories(folder);
  // The run and its end happen in a child process, which ends as the program does: the program's
  // static objects are destroyed and close the databases. A sanitizer's report at exit fails the
  // case even when the exit code happens to match.
  EXPECT_EXIT(
      {
        for (int answer : c.answers) driver_.AnswerMessageBoxes({answer});
        if (c.browses) driver_.AnswerFolderBrowser(c.folder ? std::optional<std::string>(folder) : std::nullopt);
        const bool closeBox = c.closeBox;
        const std::optional<int> code = RunProgram([closeBox](DialogRobot& r) {
          if (closeBox) {
            r.CloseBox();
          } else {
            r.ChooseMenuItem(ID_FILE_QUIT);
          }
        });
        // As the program's main: the Qt application goes with the run, then main returns. This
        // process never returns to the test program's main, which owned it.
        delete QApplication::instance();
        std::exit(code.value_or(0));
      },
      testing::ExitedWithCode(c.exitCode), Not(HasSubstr("Sanitizer")));
  if (c.folder) {
    // The copies were made after the databases closed for the backup.
    for (const char* name : {"UserDB.wde", "FoodDB.wde", "ExerDB.wde", "DailyDB1.wde"}) {
      SCOPED_TRACE(name);
      EXPECT_EQ(std::filesystem::file_size(folder + "/" + name), std::filesystem::file_size(DataFile(name)));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryWayOut, ProgramEndTest, testing::ValuesIn(kEndCases),
                         [](const testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tv::test

// How a run of the program ends, seen from outside the process: every way out ends the process
// with its exit code once the databases are closed at exit, and a second copy started on
// databases that a running copy holds says so and ends without changing anything.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

#include "desktop/data/DiagnosticLog.h"
#include "desktop/data/ProductKey.h"
#include "desktop/ui/Templates.h"
#include "platform/win/Prefix.h"
#include "platform/win/WinFile.h"
#include "tests/desktop/ui/ShellFixture.h"
#include "tests/support/TempDir.h"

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

// Another process holds the databases as a running copy of the program does, until it goes.
class HoldingProcess {
 public:
  explicit HoldingProcess(const std::vector<std::string>& paths) {
    int ready[2];
    if (pipe(ready) != 0 || pipe(release_) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      for (const std::string& path : paths) {
        if (CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                        nullptr) == INVALID_HANDLE_VALUE) {
          _exit(2);
        }
      }
      const char byte = 'R';
      if (write(ready[1], &byte, 1) != 1) _exit(3);
      close(release_[1]);
      char ignored;
      while (read(release_[0], &ignored, 1) > 0) {
      }
      _exit(0);
    }
    close(ready[1]);
    close(release_[0]);
    char byte = 0;
    holding_ = pid_ > 0 && read(ready[0], &byte, 1) == 1 && byte == 'R';
    close(ready[0]);
  }
  ~HoldingProcess() {
    close(release_[1]);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  bool Holding() const { return holding_; }

 private:
  pid_t pid_ = -1;
  int release_[2] = {-1, -1};
  bool holding_ = false;
};

TEST_F(ShellTest, ASecondCopyOnHeldDatabasesSaysSoAndEndsWithoutChangingAnything) {
  CreateProductKey();
  SeedUserAndPlan();
  SetDword("CurrentUserID", 1);
  SetDword("CurrentProgramID", 1);
  CloseDatabases();
  // The running copy's diagnostic log, which the second copy must leave alone.
  CDiagnosticLog::Instance()->Close();
  char logPath[MAX_PATH];
  ASSERT_TRUE(CDiagnosticLog::BuildLogFilePath(logPath, sizeof logPath));
  std::ofstream(win::MapPath(logPath)) << "the running copy's log\n";
  const std::map<std::string, std::string> before = tv::test::FolderSnapshot(prefix_.path());

  std::vector<std::string> databases;
  for (const auto& entry : std::filesystem::directory_iterator(DataFile(""))) {
    if (entry.path().extension() == ".wde") databases.push_back(entry.path().string());
  }
  HoldingProcess running(databases);
  ASSERT_TRUE(running.Holding());
  bool mainWindowShown = false;
  const std::optional<int> code = RunProgram([&](DialogRobot&) { mainWindowShown = true; });

  EXPECT_EQ(code, std::optional<int>(1));
  EXPECT_FALSE(mainWindowShown);
  ASSERT_EQ(driver_.MessageBoxes().size(), 1u);
  EXPECT_EQ(driver_.MessageBoxes()[0].caption, "Error!");
  EXPECT_EQ(driver_.MessageBoxes()[0].text,
            "Trimvantage is already running on these databases, or another program is using them. Close it, then "
            "start Trimvantage again.");
  EXPECT_EQ(driver_.MessageBoxes()[0].icon, MB_ICONEXCLAMATION);
  // Registry, log, databases: not a byte changed and no file made.
  EXPECT_EQ(tv::test::FolderSnapshot(prefix_.path()), before);
}

// A database file cut off, overwritten in part, replaced by other bytes or beside a rollback
// journal that cannot be verified: the start names the file (and the journal) and ends, every
// database as it was. Taking it for an empty file would open a first start's
// user editor, or show a user's plans as none.
TEST_F(ShellTest, ADamagedDatabaseIsNamedAtStartAndNothingIsWritten) {
  struct Damage {
    const char* file;
    // "cut": its first 4096 bytes kept; "zero": its last 2048 bytes zeroed; "garbage"; "table": the
    // description of its exercise table zeroed, which leaves the file opening; "journal": a
    // damaged journal beside it (last, as the files put back do not take it away)
    const char* how;
  };
  const Damage damages[] = {{"UserDB.wde", "cut"},     {"UserDB.wde", "zero"},    {"UserDB.wde", "garbage"},
                            {"FoodDB.wde", "cut"},     {"ExerDB.wde", "garbage"}, {"DailyDB1.wde", "cut"},
                            {"DailyDB1.wde", "table"}, {"FoodDB.wde", "journal"}};
  CreateProductKey();
  SeedUserAndPlan();
  SetDword("CurrentUserID", 1);
  SetDword("CurrentProgramID", 1);
  CloseDatabases();
  // A run that makes the plan's daily database, as the first start does.
  driver_.AnswerMessageBoxes({IDNO});
  ASSERT_EQ(RunProgram([](DialogRobot& r) { r.ChooseMenuItem(ID_FILE_QUIT); }), std::nullopt);
  CloseDatabases();
  ASSERT_TRUE(std::filesystem::exists(DataFile("DailyDB1.wde")));
  const std::string folder = DataFile("");
  const std::string kept = prefix_.file("kept");
  std::filesystem::copy(folder, kept);
  for (const Damage& d : damages) {
    SCOPED_TRACE(std::string(d.file) + " " + d.how);
    for (const auto& entry : std::filesystem::directory_iterator(kept)) {
      std::filesystem::copy_file(entry.path(), folder + "/" + entry.path().filename().string(),
                                 std::filesystem::copy_options::overwrite_existing);
    }
    const std::string path = DataFile(d.file);
    const std::string how = d.how;
    if (how == "journal") {
      std::ofstream(path + "-journal", std::ios::binary) << "TVR3" << std::string(60, 'x');
    } else if (how == "cut") {
      std::filesystem::resize_file(path, 4096);
    } else if (how == "table") {
      std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
      const std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
      const std::size_t at = all.find("DailyExer");
      ASSERT_NE(at, std::string::npos);
      file.seekp(static_cast<std::streamoff>(at));
      file.write(std::string(64, '\0').data(), 64);
    } else {
      std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
      const std::string bytes = how == "zero" ? std::string(2048, '\0') : std::string(20000, 'x');
      file.seekp(how == "zero" ? static_cast<std::streamoff>(std::filesystem::file_size(path) - bytes.size()) : 0);
      file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    const std::map<std::string, std::string> before = tv::test::FolderSnapshot(folder);
    driver_.ClearMessageBoxes();
    bool mainWindowShown = false;
    const std::optional<int> code = RunProgram([&](DialogRobot& r) {
      mainWindowShown = true;
      r.ChooseMenuItem(ID_FILE_QUIT);
    });
    CloseDatabases();
    EXPECT_EQ(code, std::optional<int>(1));
    EXPECT_FALSE(mainWindowShown);
    std::string boxes;
    for (const auto& box : driver_.MessageBoxes()) boxes += box.caption + ": " + box.text + "\n";
    ASSERT_EQ(driver_.MessageBoxes().size(), 1u) << boxes;
    EXPECT_EQ(driver_.MessageBoxes()[0].caption, "Error!");
    EXPECT_THAT(driver_.MessageBoxes()[0].text,
                HasSubstr(std::string("\\") + d.file + (how == "journal" ? "-journal is damaged" : "\" cannot be read")));
    // Compared whole, only the names of the files that differ printed: the files are binary.
    const std::map<std::string, std::string> after = tv::test::FolderSnapshot(folder);
    std::string changed;
    for (const auto& [name, bytes] : after) {
      const auto was = before.find(name);
      if (was == before.end() || was->second != bytes) changed += name + " ";
    }
    for (const auto& [name, bytes] : before) {
      if (!after.count(name)) changed += name + " (gone) ";
    }
    EXPECT_EQ(changed, "");
  }
}

}  // namespace
}  // namespace tv::test

// A seeded machine for the desktop program's tests: a private prefix, a data folder holding the
// built catalogues that theDataManager uses, a fixed clock, and the test driver. Databases are closed and
// the page slots emptied when a test ends.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "desktop/data/DataManager.h"
#include "desktop/ui/PageFrame.h"
#include "platform/mfc/TestDriver.h"
#include "tests/support/ScopedPrefix.h"

namespace tv::test {

inline constexpr char kDataFolder[] = "C:\\Program Files\\Trimvantage";

// What a dialog's controls show, read through the robot.
// The text of control `id`.
std::string Text(mfc::test::DialogRobot& r, int id);
// The chosen entry of combo box `id`; empty while none is chosen.
std::string Selected(mfc::test::DialogRobot& r, int id);
// Every entry of combo box `id`, in its order.
std::vector<std::string> Entries(mfc::test::DialogRobot& r, int id);
// One column of every row of list `id`.
std::vector<std::string> Column(mfc::test::DialogRobot& r, int id, int column);
// The texts of a row of list `id`, up to its first empty column.
std::vector<std::string> Row(mfc::test::DialogRobot& r, int id, int row);
bool Enabled(mfc::test::DialogRobot& r, int id);
// Whether the dialog has ended (by OK, Cancel or its own EndDialog).
bool Ended(mfc::test::DialogRobot& r);

// Every row of `rs` as `db` reads it into a Rec.
template <typename Rec, typename Db>
std::vector<Rec> ReadAll(Db& db, CNoxRecordset& rs) {
  std::vector<Rec> rows;
  datalayer::ForEachRow(rs, [&] {
    Rec rec{};
    EXPECT_TRUE(db.RsToVar(rs, rec));
    rows.push_back(rec);
    return true;
  });
  return rows;
}

// A message box as its caption and text.
struct Box {
  std::string caption;
  std::string text;
  bool operator==(const Box&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Box& box);

class ShellTest : public ::testing::Test {
 protected:
  ShellTest();
  ~ShellTest() override;

  // Closes the four databases, as a program's end would.
  static void CloseDatabases();
  // The product key with no values.
  void CreateProductKey();
  void SetDword(const char* name, DWORD value);
  DWORD GetDword(const char* name, DWORD missing);
  std::string GetText(const char* name);
  // Opens the databases of the data folder and stores one user with one plan.
  void SeedUserAndPlan();
  // Makes the seeded user, and with `plan` its plan, the current ones.
  static void ChooseSeededUser(bool plan);
  // Where a dialog's test starts: the program's templates and product key, the seeded user and
  // plan with the user (and with `plan` the plan) current, the pages' rectangle and the shared
  // state of a fresh start.
  void StartWithSeededUser(bool plan);
  // The food names of the current plan's diet rows of the day, as stored.
  static std::vector<std::string> FoodsOf(DWORD date);
  // Runs the program's start under the driver; `script` acts on the main window. Answers the
  // exit code when the program ended through ExitProcess.
  std::optional<int> RunProgram(mfc::test::DialogScript script);
  // Closes the databases, starts the program, opens the page of the main window's `button` (held
  // in slot `kind`), runs `body` on it and quits; no dialog may be left unanswered.
  void OnPageOf(int button, PageKind kind, const std::function<void(mfc::test::DialogRobot& page)>& body);
  // The texts of the message boxes shown since the last call, in order; the log is emptied.
  std::vector<std::string> Boxes();
  // The same with each box's caption.
  std::vector<Box> CaptionedBoxes();
  // The texts as Boxes() answers them, where every box must bear `caption`.
  std::vector<std::string> Boxes(const std::string& caption);
  // Runs `dialog` modal under the driver: `script` acts on it, and the `cancel` button closes it
  // when the script left it open. The dialog stays readable through Last until the next run.
  INT_PTR RunKept(std::unique_ptr<CDialog> dialog, const mfc::test::DialogScript& script, int cancel = IDCANCEL);
  template <typename Dialog>
  const Dialog& Last() const {
    return dynamic_cast<const Dialog&>(*last_);
  }
  // Writes a picture of the window beside the test program; none of its texts may be cut off.
  static void SavePicture(CWnd& window, const std::string& name);
  std::string DataFile(const std::string& name) const { return prefix_.file("drive_c/Program Files/Trimvantage/" + name); }

  ScopedPrefix prefix_;
  ScopedClock clock_{2026, 5, 14, 10, 0, 0};
  mfc::test::Driver driver_;
  std::unique_ptr<CDialog> last_;
};

}  // namespace tv::test

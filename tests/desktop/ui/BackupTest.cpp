// The exit path's backup: when it is offered, what it copies and what it stores, and an
// incomplete copy that stores nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "desktop/data/ProductKey.h"
#include "desktop/ui/Templates.h"
#include "platform/mfc/ShellFolder.h"
#include "platform/win/Prefix.h"
#include "platform/win/WinFile.h"
#include "platform/win/WinMessageBox.h"
#include "tests/desktop/ui/ShellFixture.h"

namespace tv::test {
namespace {

using mfc::test::DialogRobot;

constexpr char kOffer[] = "Do you want to backup database files?";

class BackupTest : public ShellTest {
 protected:
  void SetUp() override {
    CreateProductKey();
    SeedUserAndPlan();
    // A second plan's daily database lies in the data folder too.
    std::ofstream(DataFile("DailyDB7.wde")) << "plan 7";
    CloseDatabases();
  }
  // Starts and quits (through the close box or File/Quit).
  void StartAndQuit(bool closeBox = true) {
    RunProgram([closeBox](DialogRobot& r) {
      if (closeBox) {
        r.CloseBox();
      } else {
        r.ChooseMenuItem(ID_FILE_QUIT);
      }
    });
  }
  static std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  int Offers() const {
    int count = 0;
    for (const auto& box : driver_.MessageBoxes()) count += box.text == kOffer;
    return count;
  }
};

TEST_F(BackupTest, OfferedWhenNeverDoneOrBeforeTodayButNotTodayOrLater) {
  struct Case {
    DWORD stored;  // 0: no value
    int offers;
  };
  const Case cases[] = {{0, 1}, {20260513, 1}, {20251231, 1}, {20260514, 0}, {20260601, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    if (c.stored) SetDword("ModifyDate", c.stored);
    driver_.ClearMessageBoxes();
    driver_.AnswerMessageBoxes({IDNO});
    StartAndQuit(c.stored % 2 == 0);
    EXPECT_EQ(Offers(), c.offers);
    CloseDatabases();
  }
}

TEST_F(BackupTest, CopiesEveryDatabaseFileIntoTheChosenFolderAndStoresDateAndFolder) {
  const std::string chosen = prefix_.file("drive_c/Backups");
  std::filesystem::create_directories(chosen);
  std::ofstream(chosen + "/UserDB.wde") << "old";
  driver_.AnswerMessageBoxes({IDYES});
  driver_.AnswerFolderBrowser(chosen);
  StartAndQuit();

  ASSERT_EQ(Offers(), 1);
  const auto& offer = driver_.MessageBoxes()[0];
  EXPECT_EQ(offer.caption, "Trimvantage Version 4.1");
  EXPECT_EQ(offer.icon, MB_ICONQUESTION);
  EXPECT_EQ(offer.buttons, MB_YESNO);
  ASSERT_EQ(driver_.FolderBrowsers().size(), 1u);
  EXPECT_EQ(driver_.FolderBrowsers()[0].title, "Please Select a Folder:");
  // With no stored folder the documents folder's Trimvantage folder is made and preselected.
  EXPECT_TRUE(std::filesystem::is_directory(prefix_.file("drive_c/Documents/Trimvantage")));
  EXPECT_EQ(win::MapPath(driver_.FolderBrowsers()[0].preselected), prefix_.file("drive_c/Documents/Trimvantage"));

  for (const char* name : {"FoodDB.wde", "ExerDB.wde", "UserDB.wde", "DailyDB1.wde", "DailyDB7.wde"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(std::filesystem::exists(chosen + "/" + name));
    EXPECT_EQ(std::filesystem::file_size(chosen + "/" + name), std::filesystem::file_size(DataFile(name)));
  }
  EXPECT_EQ(GetDword("ModifyDate", 0), 20260514u);
  EXPECT_EQ(GetText("SaveDirect"), chosen);
  EXPECT_EQ(driver_.MessageBoxes().size(), 1u);  // nothing reported
}

// A complete backup whose date and folder the registry cannot keep says so, so that the user
// knows the offer will come again.
TEST_F(BackupTest, ABackupWhoseDateCannotBeKeptSaysSo) {
  const std::string chosen = prefix_.file("drive_c/Backups");
  std::filesystem::create_directories(chosen);
  driver_.AnswerMessageBoxes({IDYES, IDOK});
  driver_.AnswerFolderBrowser(chosen);
  RunProgram([this](DialogRobot& r) {
    // The registry writes each change beside its file first: a folder there stops it.
    std::filesystem::create_directories(prefix_.file("registry/HKEY_LOCAL_MACHINE.reg.tmp"));
    r.CloseBox();
  });
  EXPECT_TRUE(std::filesystem::exists(chosen + "/DailyDB7.wde"));
  ASSERT_EQ(driver_.MessageBoxes().size(), 2u);
  EXPECT_EQ(driver_.MessageBoxes()[1].text, "The program's settings could not be saved in the registry!");
  EXPECT_EQ(driver_.MessageBoxes()[1].caption, "Error!");
  EXPECT_EQ(GetDword("ModifyDate", 0), 0u);
}

TEST_F(BackupTest, StoredFolderIsPreselectedWithoutItsBackslashAndACancelledChoiceStoresNothing) {
  HKEY key = OpenProductKey();
  ASSERT_NE(key, nullptr);
  SetTextValue(key, "SaveDirect", "C:\\Saved\\");
  RegCloseKey(key);
  driver_.AnswerMessageBoxes({IDYES});
  driver_.AnswerFolderBrowser(std::nullopt);
  StartAndQuit(false);
  ASSERT_EQ(driver_.FolderBrowsers().size(), 1u);
  EXPECT_EQ(driver_.FolderBrowsers()[0].preselected, "C:\\Saved");
  EXPECT_EQ(GetDword("ModifyDate", 0), 0u);
  EXPECT_EQ(GetText("SaveDirect"), "C:\\Saved\\");
}

TEST_F(BackupTest, AFileThatCannotBeCopiedIsReportedAndNothingIsStored) {
  const std::string chosen = prefix_.file("drive_c/Backups");
  std::filesystem::create_directories(chosen);
  // Another program holds the second plan's daily database without sharing.
  HANDLE held = CreateFileA(DataFile("DailyDB7.wde").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  driver_.AnswerMessageBoxes({IDYES, IDOK});
  driver_.AnswerFolderBrowser(chosen);
  StartAndQuit();
  CloseHandle(held);

  ASSERT_EQ(driver_.MessageBoxes().size(), 2u);
  EXPECT_EQ(driver_.MessageBoxes()[1].caption, "Error!");
  EXPECT_NE(driver_.MessageBoxes()[1].text.find("DailyDB7.wde"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(chosen + "/UserDB.wde"));
  EXPECT_FALSE(std::filesystem::exists(chosen + "/DailyDB7.wde"));
  EXPECT_EQ(GetDword("ModifyDate", 0), 0u);
  EXPECT_EQ(GetText("SaveDirect"), "");
}

// A copy cut part way (a read of its database fails after the first part was written) must not
// cost the folder its earlier backup of that file: the others are copied, the failed one is named,
// and no date or folder is stored.
TEST_F(BackupTest, ACopyCutPartWayKeepsTheEarlierBackupOfItsFile) {
  const std::string chosen = prefix_.file("drive_c/Backups");
  std::filesystem::create_directories(chosen);
  const std::vector<std::string> names = {"FoodDB.wde", "ExerDB.wde", "UserDB.wde", "DailyDB1.wde", "DailyDB7.wde"};
  for (const std::string& name : names) std::ofstream(chosen + "/" + name) << "earlier " << name;
  // The fault is armed once the offer is answered, so that it meets the backup's own reads.
  win::MessageBoxHook answer = win::SetMessageBoxHook(nullptr);
  win::SetMessageBoxHook([&answer](HWND owner, const std::string& text, const std::string& caption, UINT type) {
    const int given = answer(owner, text, caption, type);
    if (text == kOffer) win::ArmFileFault(false, 2, win::FileFault::kFail);
    return given;
  });
  driver_.AnswerMessageBoxes({IDYES, IDOK});
  driver_.AnswerFolderBrowser(chosen);
  StartAndQuit();
  const bool faulted = win::FileFaultGiven();
  win::DisarmFileFault();
  win::SetMessageBoxHook(answer);
  ASSERT_TRUE(faulted);

  ASSERT_EQ(driver_.MessageBoxes().size(), 2u);
  const auto& report = driver_.MessageBoxes()[1];
  EXPECT_EQ(report.caption, "Error!");
  std::istringstream lines(report.text);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, "These database files could not be copied, the backup is not complete:");
  std::vector<std::string> failed;
  while (std::getline(lines, line)) failed.push_back(line);
  ASSERT_EQ(failed.size(), 1u) << report.text;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string copy = ReadAll(chosen + "/" + name);
    EXPECT_EQ(copy, name == failed[0] ? "earlier " + name : ReadAll(DataFile(name)));
  }
  for (const auto& entry : std::filesystem::directory_iterator(chosen)) {
    EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
  }
  EXPECT_EQ(GetDword("ModifyDate", 0), 0u);
  EXPECT_EQ(GetText("SaveDirect"), "");
}

// A copy that a stopped backup left beside its file is a file the backup never writes over (it
// may be a person's own): that file's copy fails, the message says what is in the way, and the
// earlier backup and the file in the way stay as they were.
TEST_F(BackupTest, ACopyLeftByAStoppedBackupIsNamedAsWhatStopsItsFilesCopy) {
  const std::string chosen = prefix_.file("drive_c/Backups");
  std::filesystem::create_directories(chosen);
  std::ofstream(chosen + "/FoodDB.wde") << "earlier FoodDB.wde";
  std::ofstream(chosen + "/FoodDB.wde.tmp") << "half a copy";
  driver_.AnswerMessageBoxes({IDYES, IDOK});
  driver_.AnswerFolderBrowser(chosen);
  StartAndQuit();

  ASSERT_EQ(driver_.MessageBoxes().size(), 2u);
  EXPECT_EQ(driver_.MessageBoxes()[1].text,
            "These database files could not be copied, the backup is not complete:\n"
            "FoodDB.wde (FoodDB.wde.tmp is in the way)");
  EXPECT_EQ(ReadAll(chosen + "/FoodDB.wde"), "earlier FoodDB.wde");
  EXPECT_EQ(ReadAll(chosen + "/FoodDB.wde.tmp"), "half a copy");
  EXPECT_EQ(ReadAll(chosen + "/ExerDB.wde"), ReadAll(DataFile("ExerDB.wde")));
  EXPECT_EQ(GetDword("ModifyDate", 0), 0u);
}

// The browser's own dialog, as a person uses it: a folder typed into its "Directory:" box is
// taken by Choose; one off the machine's drives, or one that does not exist, is refused aloud and
// the dialog stays open for another.
TEST_F(BackupTest, AFolderTypedIntoTheBrowserIsTakenAndOneOffTheDrivesIsRefusedAloud) {
  std::filesystem::create_directories(prefix_.file("drive_c/Backups"));
  const std::string outside = prefix_.file("outside");  // a folder of the host, on no drive
  std::filesystem::create_directories(outside);
  const std::string offDrives = outside + " is not on this computer's drives (C:\\). Please choose a folder on one of them.";
  const std::string missing = "The folder C:\\Missing does not exist.";
  const struct {
    std::vector<std::string> typed;
    std::vector<std::string> refusals;
    std::string stored;  // empty: the browser was cancelled
  } cases[] = {
      {{"C:\\Backups"}, {}, "C:\\Backups"},
      {{outside, "C:\\Missing", "c:/Backups"}, {offDrives, missing}, "C:\\Backups"},
      {{outside}, {offDrives}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed.back());
    std::filesystem::remove_all(prefix_.file("drive_c/Backups"));
    std::filesystem::create_directories(prefix_.file("drive_c/Backups"));
    HKEY key = OpenProductKey();
    ASSERT_NE(key, nullptr);
    SetTextValue(key, "SaveDirect", "");
    RegCloseKey(key);
    SetDword("ModifyDate", 20260513);
    driver_.ClearMessageBoxes();
    driver_.AnswerMessageBoxes({IDYES});
    driver_.TypeIntoFolderBrowser(c.typed);
    StartAndQuit();
    CloseDatabases();
    EXPECT_TRUE(driver_.Errors().empty());
    std::vector<std::string> refusals;
    for (const auto& box : driver_.MessageBoxes()) {
      if (box.text == kOffer) continue;
      refusals.push_back(box.text);
      EXPECT_EQ(box.icon, MB_ICONEXCLAMATION);
    }
    EXPECT_EQ(refusals, c.refusals);
    EXPECT_EQ(GetText("SaveDirect"), c.stored);
    EXPECT_EQ(std::filesystem::exists(prefix_.file("drive_c/Backups/UserDB.wde")), !c.stored.empty());
    EXPECT_EQ(GetDword("ModifyDate", 0), c.stored.empty() ? 20260513u : 20260514u);
  }
}

}  // namespace
}  // namespace tv::test

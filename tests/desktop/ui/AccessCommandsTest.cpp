// File/Export and File/Import driven through the main window: the folder browser, the guards,
// the message that tells what happened, and the end of the program with its exit code.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "desktop/ui/Templates.h"
#include "platform/mfc/MessageBoxes.h"
#include "tests/desktop/ui/ShellFixture.h"

namespace tv::test {
namespace {

using mfc::test::DialogRobot;

// Both commands must show this text word for word, since the test compares the whole box text.
constexpr char kRefused[] =
    "The chosen folder is the program's data folder. Please choose another folder for the Access files.";

// Each test queues a folder for the browser, runs one command through Run, then checks the boxes,
// the exit code and what is left on disk. The setup leaves the databases closed, with one user and
// a daily database in place, and Users depends on that because it opens them itself.
class AccessCommandsTest : public ShellTest {
 protected:
  void SetUp() override {
    CreateProductKey();
    // One more box from a backup offer would break the tests that expect exactly one message.
    SetDword("ModifyDate", 20260514);  // no backup offer when the program quits
    SeedUserAndPlan();
    CloseDatabases();
    // A first start makes the plan's daily database, as the user's first run did.
    RunProgram([](DialogRobot& r) { r.ChooseMenuItem(ID_FILE_QUIT); });
    CloseDatabases();
    // Reading the boxes also empties their record, so what the setup run showed is not counted in
    // a test.
    Boxes();
    std::filesystem::create_directories(Chosen(""));
  }
  std::string Chosen(const std::string& name) const { return prefix_.file("drive_c/Chosen/" + name); }
  // The names of the data folder's files (starting the program changes their bytes).
  std::vector<std::string> DataFiles() const {
    std::vector<std::string> names;
    // Only names are kept, so comparing two lists shows files added or removed but not changed
    // content; Users checks content where that matters.
    for (const auto& [name, bytes] : FolderSnapshot(DataFile(""))) names.push_back(name);
    return names;
  }
  // The user names the user database holds.
  std::vector<std::string> Users() {
    std::vector<std::string> names;
    EXPECT_EQ(theDataManager.OpenDatabases(), NOX_OK) << theDataManager.ErrorText;
    CNoxRecordset rs;
    EXPECT_TRUE(theDataManager.UserDatabase.SelectUserProfile(rs, 0));
    datalayer::ForEachRow(rs, [&] {
      // A fresh zeroed record for each row keeps one user's values out of the next.
      UserProfileRec user{};
      EXPECT_TRUE(theDataManager.UserDatabase.RsToVar(rs, &user));
      names.push_back(user.UserName);
      return true;
    });
    CloseDatabases();
    return names;
  }

  // Starts the program and runs the command; the program quits unless the command ended it.
  std::optional<int> Run(UINT command) {
    // An empty result means the program was still running to take File/Quit; a number is the exit
    // code of a program that the command itself ended.
    return RunProgram([command](DialogRobot& r) {
      r.ChooseMenuItem(command);
      r.ChooseMenuItem(ID_FILE_QUIT);
    });
  }
};

TEST_F(AccessCommandsTest, CancellingOrChoosingTheDataFolderChangesNothingAndTheProgramGoesOn) {
  struct Case {
    const char* what;
    UINT command;
    std::optional<std::string> folder;
    std::vector<std::string> boxes;
  };
  // The last case reaches the data folder by a detour through its parent, so a guard that only
  // compared path texts would miss it.
  const Case cases[] = {
      {"export cancelled", ID_FILE_EXPORT, std::nullopt, {}},
      {"import cancelled", ID_FILE_IMPORT, std::nullopt, {}},
      {"export into the data folder", ID_FILE_EXPORT, DataFile(""), {kRefused}},
      {"import from the data folder", ID_FILE_IMPORT, DataFile("") + "/../Trimvantage", {kRefused}},
  };
  std::size_t browsers = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> before = DataFiles();
    driver_.AnswerFolderBrowser(c.folder);
    EXPECT_EQ(Run(c.command), std::nullopt) << "the program went on until File/Quit";
    EXPECT_EQ(Boxes(), c.boxes);
    // The browser record grows across the cases, from 1 to 4, unlike the boxes. The assertion also
    // protects the back() call below from an empty list.
    ASSERT_EQ(driver_.FolderBrowsers().size(), ++browsers);
    EXPECT_EQ(driver_.FolderBrowsers().back().title, "Please Select a Folder:");
    EXPECT_EQ(DataFiles(), before);
    CloseDatabases();
  }
}

TEST_F(AccessCommandsTest, ImportFromAFolderWithoutAccessFilesSaysSoAndTheProgramGoesOn) {
  std::ofstream(Chosen("notes.txt")) << "not an Access file";
  // A folder whose name ends in .mdb must not count as an Access file.
  std::filesystem::create_directories(Chosen("folder.mdb"));
  const std::vector<std::string> before = DataFiles();
  driver_.AnswerFolderBrowser(Chosen(""));
  EXPECT_EQ(Run(ID_FILE_IMPORT), std::nullopt) << "the program went on until File/Quit";
  ASSERT_EQ(driver_.MessageBoxes().size(), 1u);
  EXPECT_EQ(driver_.MessageBoxes()[0].text,
            "The chosen folder holds no Access files (*.mdb): there is nothing to import.");
  EXPECT_EQ(driver_.MessageBoxes()[0].icon, MB_ICONINFORMATION);
  EXPECT_EQ(DataFiles(), before);
  EXPECT_EQ(Users(), std::vector<std::string>{"Ann"});
}

TEST_F(AccessCommandsTest, ExportAndImportEndTheProgramAfterTheirMessage) {
  driver_.AnswerFolderBrowser(Chosen(""));
  EXPECT_EQ(Run(ID_FILE_EXPORT), std::optional<int>(0));
  ASSERT_EQ(driver_.MessageBoxes().size(), 1u);
  EXPECT_EQ(driver_.MessageBoxes()[0].text, "Export the data successfully, Please restart this program.");
  EXPECT_EQ(driver_.MessageBoxes()[0].caption, mfc::kAppTitle);
  // DailyDB1.mdb can be expected because the setup's first run made the plan's daily database.
  for (const char* name : {"FoodDB.mdb", "ExerDB.mdb", "UserDB.mdb", "DailyDB1.mdb"}) {
    EXPECT_TRUE(std::filesystem::exists(Chosen(name))) << name;
    EXPECT_FALSE(std::filesystem::exists(DataFile(name))) << name;
  }

  // The import reads the files just exported, so the two halves must stay in this order. The
  // export's box is cleared so that the count is 1 again.
  CloseDatabases();
  driver_.ClearMessageBoxes();
  driver_.AnswerFolderBrowser(Chosen(""));
  EXPECT_EQ(Run(ID_FILE_IMPORT), std::optional<int>(0));
  ASSERT_EQ(driver_.MessageBoxes().size(), 1u);
  EXPECT_EQ(driver_.MessageBoxes()[0].text, "Import the data successfully, Please restart this program.");
}

TEST_F(AccessCommandsTest, AFailedImportSaysWhatFailedAndEndsWithExitCodeOne) {
  // The name gets this file past the check for an empty folder, so the import starts and fails on
  // the content.
  std::ofstream(Chosen("UserDB.mdb")) << "not an Access file";
  const std::vector<std::string> before = DataFiles();
  driver_.AnswerFolderBrowser(Chosen(""));
  EXPECT_EQ(Run(ID_FILE_IMPORT), std::optional<int>(1));
  ASSERT_EQ(driver_.MessageBoxes().size(), 1u);
  const auto& box = driver_.MessageBoxes()[0];
  // A match at position 0 means the text begins with this sentence; the details after it may vary.
  EXPECT_EQ(box.text.rfind("The import did not complete, and the program's databases were left as they were.", 0), 0u)
      << box.text;
  // The leading line break requires the file name to start its own line, with the reason after the
  // colon left open.
  EXPECT_NE(box.text.find("\nUserDB.mdb: "), std::string::npos) << box.text;
  EXPECT_EQ(box.icon, MB_ICONEXCLAMATION);
  EXPECT_EQ(DataFiles(), before);
  EXPECT_EQ(Users(), std::vector<std::string>{"Ann"});
}

}  // namespace
}  // namespace tv::test

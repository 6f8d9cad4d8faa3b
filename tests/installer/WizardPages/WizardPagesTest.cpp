// The wizard's pages as the user meets them: each page a modal dialog from the English language
// library's template, walked by the test driver on a machine with Palm Desktop and two HotSync
// users; what each page shows, what its buttons allow, and what the choices become.
#include "installer/WizardPages.h"

#include <gtest/gtest.h>

#include <QListWidget>
#include <QTextEdit>
#include <filesystem>
#include <functional>

#include "installer/LanguageLibrary.h"
#include "installer/Paths.h"
#include "platform/mfc/DialogProc.h"
#include "platform/mfc/Gdi.h"
#include "platform/mfc/ListBox.h"
#include "platform/mfc/TestDriver.h"
#include "platform/mfc/WndInternals.h"
#include "platform/win/WinShell.h"
#include "tests/installer/InstallerFixture.h"

namespace {

namespace fs = std::filesystem;
using mfc::test::DialogRobot;

// Control ids from the page templates. An id that no longer matches its template gives no compile
// error: the robot finds no item, so Text returns an empty string and Enabled and Visible return
// false, which lets an EXPECT_FALSE pass for the wrong reason. The Select all, Clear all and count
// ids serve both the components and the users page.
constexpr int kNext = 3, kBack = 4, kCancel = 2, kReadme = 5, kClearAll = 6, kLicence = 1011, kAccept = 1012,
              kHeading = 1013, kUsersNote = 1014, kUsersNote2 = 1015, kUsers = 1018, kProgress = 1022,
              kSelectAll = 1023, kComponents = 1033, kBrowse = 1034, kFolder = 1035, kCount = 1036,
              kResult = 1038, kDescription = 1041;
// Built from the company and title that SetUp gives the project, so a change to either there has
// to be repeated here.
const std::string kDefaultTarget = "C:\\Program Files\\Zentrivex Technology\\Trimvantage";

// Lays the value out lowest byte first, whatever the host's byte order: 123456 is 0x0001E240 and
// becomes 40 E2 01 00. The braces build the string from a list of four characters, so zero bytes
// stay in it.
std::string U32(std::uint32_t value) {
  return {static_cast<char>(value), static_cast<char>(value >> 8), static_cast<char>(value >> 16),
          static_cast<char>(value >> 24)};
}

// An absent control reads as an empty string, the same as a control without text.
std::string Text(DialogRobot& robot, int id) {
  std::string text;
  if (CWnd* item = robot.Item(id)) item->GetWindowText(text);
  return text;
}
std::string Caption(DialogRobot& robot) {
  std::string text;
  robot.Dialog().GetWindowText(text);
  return text;
}
// False means either disabled or not on the page at all; a test that must tell the two apart has
// to check Item itself.
bool Enabled(DialogRobot& robot, int id) { return robot.Item(id) && robot.Item(id)->IsWindowEnabled(); }
// As with Enabled, a control the template does not have counts as not visible.
bool Visible(DialogRobot& robot, int id) { return robot.Item(id) && robot.Item(id)->IsWindowVisible(); }
// Reads the list through its Qt widget and marks each selected row, so that one comparison covers
// texts, order and selection: a chosen "Desktop" comes back as "Desktop *". The control must exist
// on the page; if its widget is not a list widget, the result is empty.
std::vector<std::string> Lines(DialogRobot& robot, int id) {
  std::vector<std::string> lines;
  auto* list = qobject_cast<QListWidget*>(robot.Item(id)->GetWidget());
  for (int i = 0; list && i < list->count(); ++i) {
    lines.push_back(list->item(i)->text().toStdString() + (list->item(i)->isSelected() ? " *" : ""));
  }
  return lines;
}

ComponentEntry Component(const std::string& title, int group, int selected, int programPackage, int palmPackage) {
  ComponentEntry component;
  component.choiceGroup = group;
  component.selected = selected;
  // The components page shows this below the title, which is where the tests' "about Desktop"
  // comes from.
  component.description = "about " + title;
  component.project = std::make_unique<InstallProject>();
  component.project->title = title;
  component.project->copyPalmToPc = 0;
  if (programPackage > 0) {
    component.project->groups[kGroupApplication].folders = {""};
    component.project->groups[kGroupApplication].files.push_back(
        {title + ".exe", 0, programPackage, kFilePlain, kCopyIfNewer, 0, 0, "", {}, 0});
  }
  if (palmPackage > 0) component.project->palmFiles.push_back({title + ".pdb", palmPackage, 0});
  return component;
}

// Builds a small machine and an almost empty project for each test. A test fills project_, gets
// its pages from SetupWizard or sets state_.pages by hand, and then calls Walk with its scripts.
// GoogleTest makes a new fixture object for each test, so choices written into project_ and state_
// do not carry over.
class WizardPagesTest : public tv::test::InstallerFixture {
 protected:
  void SetUp() override {
    // Windows with the language library the setup program placed and the keys it always has;
    // Palm Desktop with two HotSync users; the setup folder with its packages.
    Write("C:\\Windows\\ResENU.DLL", *Read(TV_INSTALLER_LANGUAGE));
    // The pages take their templates from this library, so it has to be written to disk and loaded
    // before any page is shown. A fatal failure here also makes GoogleTest skip the test body.
    ASSERT_TRUE(LoadLanguageLibrary(Native("C:\\Windows\\ResENU.DLL")));
    fs::create_directories(Native("C:\\Windows\\System"));
    CreateKey(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall");
    CreateKey(HKEY_LOCAL_MACHINE, tv::test::kSharedDllsKey);
    SetText(HKEY_CURRENT_USER, "Software\\U.S. Robotics\\Pilot Desktop\\Core", "HotSyncPath", "C:\\Palm\\HotSync.exe");
    SetText(HKEY_CURRENT_USER, "Software\\U.S. Robotics\\Pilot Desktop\\Core", "Path", "C:\\Palm");
    CreateKey(HKEY_CURRENT_USER, "Software\\U.S. Robotics\\Pilot Desktop\\HotSync Manager");
    // Pieces with zero bytes are given an explicit length, since a plain literal would end at the
    // first zero. Each name follows a byte equal to its length, 3 before Ann and 4 before AnnB, so
    // a new name needs a new byte. That byte is a literal of its own because a hex escape takes in
    // following hex digits, and A and B are such digits.
    Write("C:\\Palm\\users.dat", std::string("\x02\x00", 2) + std::string(11, '\0') + U32(123456) + "\x03" + "Ann" +
                                     "\x04" + "AnnB" + std::string("\x00\x00\x01\x80", 4) + U32(7) + "\x03" + "Bob" +
                                     "\x04" + "BobC");
    // Named after the second string of each user's entry, AnnB rather than Ann. No Install folder
    // is made here, though the full walk expects a file inside one.
    fs::create_directories(Native("C:\\Palm\\AnnB"));
    fs::create_directories(Native("C:\\Palm\\BobC"));
    Write("C:\\Setup\\Setup.exe", "setup program");
    // Each package has its own content, so a test can tell from an installed file's text which
    // package it came from.
    Write("C:\\Setup\\00000010", "program");
    Write("C:\\Setup\\00000011", "tools");
    Write("C:\\Setup\\00000015", "Licence terms\r\nsecond line");
    Write("C:\\Setup\\00000016", "Read me");
    Write("C:\\Setup\\00000020", "food database");

    project_.title = "Trimvantage";
    project_.version = "1.0";
    project_.company = "Zentrivex Technology";
    // The state points at the fixture's own project, so whatever a test adds to project_ after
    // SetUp is seen by the wizard.
    state_.project = &project_;
    state_.choices.setupFolder = "C:\\Setup\\";
    state_.choices.setupProgram = "C:\\Setup\\Setup.exe";
    state_.choices.languageLibrary = "C:\\Windows\\ResENU.DLL";
  }
  // In MissingTemplateEndsTheWizard this is the second call, as that test frees the library
  // itself.
  void TearDown() override { FreeLanguageLibrary(); }

  // The licence and readme in the program group, and two components: the program, needing a
  // folder and queueing a handheld file, and the tools.
  void FullProject() {
    GroupFiles& group = project_.groups[kGroupApplication];
    group.folders = {""};
    // The order of these two files matters: the licence and readme references below find them by
    // group and index, 0 for the licence and 1 for the readme.
    group.files.push_back({"Licence.txt", 0, 15, kFilePlain, kCopyIfNewer, 0, 0, "", {}, 0});
    group.files.push_back({"Readme.txt", 0, 16, kFilePlain, kCopyIfNewer, 0, 0, "", {}, 0});
    project_.eula = {kGroupApplication, 0};
    project_.readme = {kGroupApplication, 1};
    project_.multiComponent = 1;
    // Only Desktop starts selected. It brings packages 10 and 20, the program and its handheld
    // file; Tools brings package 11.
    project_.components.push_back(Component("Desktop", 0, 1, 10, 20));
    project_.components.push_back(Component("Tools", 0, 0, 11, 0));
  }

  // Runs the wizard with one script a page, in order.
  bool Walk(std::vector<std::function<void(DialogRobot&)>> scripts) {
    // Every page shows its texts whole.
    for (auto& script : scripts) {
      // The queue goes by dialogs shown, not by entries in state_.pages: a page reached again
      // through Back uses up another script. Each queued wrapper owns its script, while the
      // scripts' own reference captures point into the test body, which outlives the walk.
      driver_.QueueDialog([script = std::move(script)](DialogRobot& robot) {
        const std::vector<std::string> clipped = mfc::test::Driver::ClippedTexts(robot.Dialog());
        // The message is evaluated only when the expectation fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(clipped.empty()) << clipped.front();
        script(robot);
      });
    }
    DialogPageDriver pages(nullptr);
    // The pages are modal and the call returns only when the wizard is over, so every script has
    // to be queued before it.
    const bool finished = RunWizard(&state_, pages);
    EXPECT_TRUE(driver_.Errors().empty()) << driver_.Errors().front();
    return finished;
  }

  // Cancel, answered Yes.
  static void CancelPage(DialogRobot& robot, mfc::test::Driver& driver) {
    // The answer is queued before the click, because the question opens and is answered while
    // Click is still running.
    driver.AnswerMessageBoxes({IDYES});
    robot.Click(kCancel);
  }

  // Declared before state_, which points to it, so the project is destroyed after the state.
  InstallProject project_;
  WizardState state_;
  mfc::test::Driver driver_;
};

// Goes forward through all six pages. Each script ends by clicking Next, which closes its page and
// lets the following script run; the checks after the walk then compare the choices with the files
// on disk.
TEST_F(WizardPagesTest, WalkThroughEveryPage) {
  FullProject();
  // The page list is worked out from the project, so FullProject has to come first.
  ASSERT_TRUE(SetupWizard(&state_));
  ASSERT_EQ(state_.pages,
            (std::vector<int>{kPageWelcome, kPageLicence, kPageComponents, kPageFolder, kPageUsers, kPageInstall}));
  // Queued ahead for the Browse click on the folder page.
  driver_.AnswerFolderBrowser("C:\\Apps\\Trim");

  const bool finished = Walk({
      [](DialogRobot& robot) {  // welcome
        EXPECT_EQ(Caption(robot), "Trimvantage Setup");
        EXPECT_EQ(Text(robot, kHeading), "Welcome to the installation of Trimvantage.");
        LOGFONT font{};
        // The structure starts zeroed, so a call that filled in nothing would leave a weight of 0
        // and fail the check for bold.
        robot.Item(kHeading)->GetFont()->GetLogFont(&font);
        EXPECT_EQ(font.lfWeight, FW_BOLD);
        EXPECT_FALSE(Enabled(robot, kBack));
        EXPECT_EQ(Text(robot, kNext), "&Next >");
        EXPECT_TRUE(Visible(robot, kReadme));
        // The focus the page gives once its window is active.
        EXPECT_EQ(robot.Dialog().GetWidget()->focusWidget(), robot.Item(kNext)->GetWidget());
        robot.Click(kNext);
      },
      [](DialogRobot& robot) {  // licence, as plain text
        EXPECT_EQ(Text(robot, kLicence), "Licence terms\r\nsecond line");
        EXPECT_TRUE(Enabled(robot, kBack));
        // Next stays locked until the licence is accepted, and accepting cannot be undone on the
        // page: the Accept button goes grey once clicked.
        EXPECT_FALSE(Enabled(robot, kNext));
        robot.Click(kAccept);
        EXPECT_TRUE(Enabled(robot, kNext));
        EXPECT_FALSE(Enabled(robot, kAccept));
        robot.Click(kNext);
      },
      [](DialogRobot& robot) {  // components
        // The starting selection comes from each component's selected value, 1 for Desktop and 0
        // for Tools.
        EXPECT_EQ(Lines(robot, kComponents), (std::vector<std::string>{"Desktop *", "Tools"}));
        EXPECT_EQ(Text(robot, kDescription), "Desktop:\r\nabout Desktop");
        EXPECT_EQ(Text(robot, kCount), "1 of 2 components selected");
        EXPECT_TRUE(Visible(robot, kSelectAll));
        robot.Click(kSelectAll);
        EXPECT_EQ(Lines(robot, kComponents), (std::vector<std::string>{"Desktop *", "Tools *"}));
        EXPECT_FALSE(Enabled(robot, kSelectAll));
        // A click toggles the row: Tools, just selected by Select all, goes off again, leaving 1
        // of 2. The description follows the clicked row even though it is now deselected. This is
        // why Tools.exe must be missing at the end.
        robot.ClickListItem(kComponents, 1);
        EXPECT_EQ(Text(robot, kCount), "1 of 2 components selected");
        EXPECT_EQ(Text(robot, kDescription), "Tools:\r\nabout Tools");
        robot.Click(kNext);
      },
      [&](DialogRobot& robot) {  // folder: browsed to a folder that does not exist yet
        EXPECT_EQ(Text(robot, kFolder), kDefaultTarget);
        robot.Click(kBrowse);
        EXPECT_EQ(Text(robot, kFolder), "C:\\Apps\\Trim");
        driver_.AnswerMessageBoxes({IDYES});
        robot.Click(kNext);
      },
      [](DialogRobot& robot) {  // users
        EXPECT_EQ(Text(robot, kNext), "&Install");
        // Unlike the components, all users start selected, so Select all has nothing left to do
        // and is disabled.
        EXPECT_EQ(Lines(robot, kUsers), (std::vector<std::string>{"Ann *", "Bob *"}));
        EXPECT_EQ(Text(robot, kCount), "2 of 2 users selected");
        EXPECT_FALSE(Enabled(robot, kSelectAll));
        robot.Click(kClearAll);
        // At least one user is required: with none selected the page cannot be left by Next.
        EXPECT_FALSE(Enabled(robot, kNext));
        EXPECT_FALSE(Enabled(robot, kClearAll));
        EXPECT_EQ(Text(robot, kCount), "0 of 2 users selected");
        // Selects Ann alone, which decides where the handheld file is expected after the walk.
        robot.ClickListItem(kUsers, 0);
        EXPECT_TRUE(Enabled(robot, kNext));
        EXPECT_EQ(Text(robot, kCount), "1 of 2 users selected");
        robot.Click(kNext);
      },
      [](DialogRobot& robot) {  // install: it has run by the time the page is up
        EXPECT_EQ(Text(robot, kNext), "&Finish");
        // Shown because a handheld file was queued; in WelcomeAndInstallOnly, which has none, the
        // note is hidden.
        EXPECT_TRUE(Visible(robot, kUsersNote));
        EXPECT_EQ(Text(robot, kResult), "The installation is complete.");
        EXPECT_EQ(SendDlgItemMessageA(robot.Dialog().m_hWnd, kProgress, PBM_GETPOS, 0, 0), 100);
        robot.Click(kNext);
      },
  });
  EXPECT_TRUE(finished);
  EXPECT_FALSE(state_.cancelled);
  // The size is asserted before the first entry is read, so an empty list ends the test instead of
  // being indexed.
  ASSERT_EQ(driver_.FolderBrowsers().size(), 1u);
  EXPECT_EQ(driver_.FolderBrowsers()[0].title, "Choose the installation folder");
  EXPECT_EQ(driver_.FolderBrowsers()[0].preselected, kDefaultTarget);
  EXPECT_EQ(driver_.FolderBrowsers()[0].drives, std::vector<std::string>{"C:\\"}) << "this machine's drives only";
  // The single box is the folder question: neither finishing nor any other step of the walk asks
  // anything.
  ASSERT_EQ(driver_.MessageBoxes().size(), 1u);
  EXPECT_EQ(driver_.MessageBoxes()[0].text, "The folder does not exist. Do you want to create it?");
  EXPECT_EQ(driver_.MessageBoxes()[0].caption, "Setup");
  EXPECT_EQ(driver_.MessageBoxes()[0].icon, MB_ICONQUESTION);
  EXPECT_EQ(driver_.MessageBoxes()[0].buttons, MB_YESNO);
  // The choices became the installation: the program only, into the folder browsed to, its
  // handheld file queued for Ann alone.
  EXPECT_EQ(state_.choices.targetFolder, "C:\\Apps\\Trim");
  EXPECT_EQ(Read("C:\\Apps\\Trim\\Desktop.exe"), "program");
  EXPECT_FALSE(Exists("C:\\Apps\\Trim\\Tools.exe"));
  // Package 20, the handheld file of the Desktop component, placed under the user's folder name
  // and not the user's name.
  EXPECT_EQ(Read("C:\\Palm\\AnnB\\Install\\Desktop.pdb"), "food database");
  EXPECT_FALSE(Exists("C:\\Palm\\BobC\\Install\\Desktop.pdb"));
}

// A project without licence, components, program files and handheld files: welcome and install
// only, with the Next captions of the last two pages; Cancel answered No keeps the page.
TEST_F(WizardPagesTest, WelcomeAndInstallOnly) {
  ASSERT_TRUE(SetupWizard(&state_));
  ASSERT_EQ(state_.pages, (std::vector<int>{kPageWelcome, kPageInstall}));
  const bool finished = Walk({
      [&](DialogRobot& robot) {
        // The caption depends on what comes next: welcome is directly followed by the install page
        // here, so its button already says Install.
        EXPECT_EQ(Text(robot, kNext), "&Install");
        EXPECT_FALSE(Visible(robot, kReadme));
        EXPECT_FALSE(Visible(robot, 1017));
        driver_.AnswerMessageBoxes({IDNO});
        robot.Click(kCancel);
        // ASSERT leaves only this script, not the test, and works here because the script returns
        // void.
        ASSERT_EQ(driver_.MessageBoxes().size(), 1u);
        EXPECT_EQ(driver_.MessageBoxes()[0].text, "Do you really want to cancel the installation?");
        EXPECT_EQ(driver_.MessageBoxes()[0].icon, MB_ICONQUESTION);
        EXPECT_EQ(driver_.MessageBoxes()[0].buttons, MB_YESNO);
        EXPECT_TRUE(robot.Dialog().IsWindowVisible()) << "No keeps the page";
        robot.Click(kNext);
      },
      [&](DialogRobot& robot) {
        EXPECT_EQ(Text(robot, kNext), "&Finish");
        for (const int id : {kUsersNote, kUsersNote2, kResult}) EXPECT_FALSE(Visible(robot, id)) << id;
        // The finished page offers Finish only: Back and Cancel neither run the installation
        // again nor ask about cancelling it.
        EXPECT_FALSE(Enabled(robot, kBack));
        EXPECT_FALSE(Enabled(robot, kCancel));
        // The list still holds the cancel question from the welcome page, so the count before is
        // compared with the count after. The commands are sent straight to the dialog because a
        // disabled button would not send them on a click.
        const std::size_t shown = driver_.MessageBoxes().size();
        for (const int id : {kBack, kCancel}) robot.Dialog().SendMessage(WM_COMMAND, static_cast<WPARAM>(id), 0);
        EXPECT_TRUE(robot.Dialog().IsWindowVisible());
        EXPECT_EQ(driver_.MessageBoxes().size(), shown);
        robot.Click(kNext);
      },
  });
  EXPECT_TRUE(finished);
  EXPECT_TRUE(state_.installed);
  EXPECT_EQ(RunInstallPage(&state_), kPageNext) << "and does not run again";
}

// Three components in choice group 1 and two in group 0, at least one of group 0 to be chosen.
TEST_F(WizardPagesTest, ComponentChoiceGroups) {
  project_.multiComponent = 1;
  // X, Y and Z become rows 0 to 2, P and Q rows 3 and 4; the row numbers clicked below are also
  // the indexes into project_.components.
  for (const char* title : {"X", "Y", "Z"}) project_.components.push_back(Component(title, 1, 0, 10, 0));
  project_.components.push_back(Component("P", 0, 0, 10, 0));
  project_.components.push_back(Component("Q", 0, 0, 10, 0));
  state_.pages = {kPageComponents, kPageInstall};
  const bool finished = Walk({[&](DialogRobot& robot) {
    // With a group that allows one choice only, Select all is not offered; in the full walk, where
    // both components are in group 0, it is.
    EXPECT_FALSE(Visible(robot, kSelectAll));
    EXPECT_FALSE(Enabled(robot, kNext));
    // The total is the most that can be chosen together, not the number of rows: one of X, Y and Z
    // plus both P and Q makes 3 out of five components.
    EXPECT_EQ(Text(robot, kCount), "0 of 3 components selected");
    robot.ClickListItem(kComponents, 0);
    robot.ClickListItem(kComponents, 3);
    EXPECT_TRUE(Enabled(robot, kNext));
    // Choosing Y drops X from the same group and leaves P alone, so the count stays at 2.
    robot.ClickListItem(kComponents, 1);
    EXPECT_EQ(Lines(robot, kComponents), (std::vector<std::string>{"X", "Y *", "Z", "P *", "Q"}))
        << "one of group 1 at a time";
    EXPECT_EQ(Text(robot, kCount), "2 of 3 components selected");
    // Deselects P. Y is still chosen, but a choice in group 1 does not count towards the minimum
    // of group 0, so Next locks again.
    robot.ClickListItem(kComponents, 3);
    EXPECT_FALSE(Enabled(robot, kNext)) << "none of group 0";
    EXPECT_TRUE(Enabled(robot, kClearAll));
    CancelPage(robot, driver_);
  }});
  EXPECT_FALSE(finished);
  EXPECT_TRUE(state_.cancelled);
  // The page's choices are in the project even though it was left by Cancel: Y is 1, while X, Z
  // and P are 0.
  EXPECT_EQ(project_.components[1].selected, 1);
  EXPECT_EQ(project_.components[0].selected + project_.components[2].selected + project_.components[3].selected, 0);
}

// Without a component that needs a folder the folder page goes; choosing one brings it back.
TEST_F(WizardPagesTest, ComponentsTakeTheFolderPageOutAndBack) {
  project_.multiComponent = 1;
  // With no minimum, the page can be left with nothing selected, which the first walk depends on.
  project_.group0MinComponents = 0;
  project_.components.push_back(Component("Desktop", 0, 1, 10, 0));
  state_.pages = {kPageWelcome, kPageComponents, kPageFolder, kPageInstall};
  std::vector<std::string> seen;
  // Nothing chosen that needs a folder: the folder page goes.
  EXPECT_TRUE(Walk({
      [](DialogRobot& robot) { robot.Click(kNext); },
      [&](DialogRobot& robot) {
        robot.Click(kClearAll);
        robot.Click(kNext);
        // Read after the click, when the components page has already changed the list: four pages
        // have become three.
        seen.push_back(state_.pages.size() == 3 ? "folder page gone" : "folder page kept");
      },
      [&](DialogRobot& robot) {
        // The page is recognised by a control of its own, the progress bar here and the folder
        // field in the second walk.
        seen.push_back(robot.Item(kProgress) ? "install" : "other");
        robot.Click(kNext);
      },
  }));
  // Chosen again: it comes back after the components page.
  state_.installed = false;
  // This walk starts from what the first one left: Desktop deselected and three pages without the
  // folder page. The click selects Desktop again, and Next puts the folder page back in time to be
  // shown third. The installed mark is cleared first, since RunInstallPage passes straight on
  // while it is set.
  EXPECT_FALSE(Walk({
      [](DialogRobot& robot) { robot.Click(kNext); },
      [&](DialogRobot& robot) {
        robot.ClickListItem(kComponents, 0);
        robot.Click(kNext);
      },
      [&](DialogRobot& robot) {
        seen.push_back(robot.Item(kFolder) ? "folder" : "other");
        CancelPage(robot, driver_);
      },
  }));
  EXPECT_EQ(seen, (std::vector<std::string>{"folder page gone", "install", "folder"}));
  EXPECT_EQ(state_.pages, (std::vector<int>{kPageWelcome, kPageComponents, kPageFolder, kPageInstall}));
}

// Back on the folder page checks the folder as Next does: No keeps the page, Yes makes the folder.
TEST_F(WizardPagesTest, BackFromAMissingFolderAsksAndCreatesIt) {
  project_.groups[kGroupApplication].folders = {""};
  project_.groups[kGroupApplication].files.push_back({"T.exe", 0, 10, kFilePlain, kCopyIfNewer, 0, 0, "", {}, 0});
  state_.pages = {kPageWelcome, kPageFolder, kPageInstall};
  const bool finished = Walk({
      [](DialogRobot& robot) { robot.Click(kNext); },
      [&](DialogRobot& robot) {
        // A folder the installation cannot use is refused whole, with its reason, not cut to fit.
        for (const std::string& refused : {"C:\\" + std::string(330, 'x'), std::string("C:\\Windows\\Trim"),
                                           std::string("/tmp/Trim")}) {
          // The three cases are a path of 333 characters, longer than Windows' usual limit of 260,
          // a folder inside the Windows folder, and a path without a drive letter. Each refused
          // Next opens one message box, so each pass queues one answer.
          SetDlgItemTextA(robot.Dialog().m_hWnd, kFolder, refused.c_str());
          driver_.AnswerMessageBoxes({IDOK});
          robot.Click(kNext);
          EXPECT_TRUE(robot.Dialog().IsWindowVisible()) << refused;
          ASSERT_FALSE(driver_.MessageBoxes().empty());
          EXPECT_NE(driver_.MessageBoxes().back().text.find("cannot be the installation folder"), std::string::npos)
              << driver_.MessageBoxes().back().text;
        }
        SetDlgItemTextA(robot.Dialog().m_hWnd, kFolder, "C:\\New\\Place");
        // The same folder is tried twice from the same page: No must leave both the page and the
        // disk as they were, and only then does Yes create the folder and go back.
        driver_.AnswerMessageBoxes({IDNO});
        robot.Click(kBack);
        EXPECT_TRUE(robot.Dialog().IsWindowVisible());
        EXPECT_FALSE(IsFolder("C:\\New\\Place"));
        driver_.AnswerMessageBoxes({IDYES});
        robot.Click(kBack);
      },
      [&](DialogRobot& robot) {
        // This is the welcome page shown a second time, reached through Back; the folder exists
        // before anything is installed.
        EXPECT_TRUE(IsFolder("C:\\New\\Place"));
        CancelPage(robot, driver_);
      },
  });
  EXPECT_FALSE(finished);
  // Back stored the folder as well, and the later Cancel does not take it out of the choices.
  EXPECT_EQ(state_.choices.targetFolder, "C:\\New\\Place");
}

// A rich-text licence shows its text without the control words; a plain one was shown above.
TEST_F(WizardPagesTest, RichTextLicence) {
  // Replaces the plain licence that SetUp wrote as package 15.
  Write("C:\\Setup\\00000015",
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\b Licence\\b0\\par You may use it \\'93as is\\'94.\\par}");
  project_.groups[kGroupApplication].folders = {""};
  project_.groups[kGroupApplication].files.push_back({"Licence.rtf", 0, 15, kFilePlain, kCopyIfNewer, 0, 0, "", {}, 0});
  project_.eula = {kGroupApplication, 0};
  state_.pages = {kPageLicence, kPageInstall};
  state_.accepted = true;
  Walk({[&](DialogRobot& robot) {
    EXPECT_TRUE(Enabled(robot, kNext)) << "accepted before in this run";
    EXPECT_FALSE(Enabled(robot, kAccept));
    // The cast gives null if the page still has its plain edit control, so this also checks that
    // the control was exchanged.
    auto* rich = qobject_cast<QTextEdit*>(robot.Item(kLicence)->GetWidget());
    ASSERT_NE(rich, nullptr) << "a rich edit took the text's place";
    EXPECT_TRUE(rich->isReadOnly());
    // Each \par becomes a line break, the font table and the bold switches vanish, and \'93 and
    // \'94 become the single bytes 0x93 and 0x94, the curly quotes of Windows-1252. The literal is
    // split after \x93 because the a of "as" would otherwise be read as part of the hex escape.
    EXPECT_EQ(Text(robot, kLicence), "Licence\r\nYou may use it \x93" "as is\x94.\r\n");
    CancelPage(robot, driver_);
  }});
}

// A page whose template the language library lacks ends the wizard unfinished, without a word.
TEST_F(WizardPagesTest, MissingTemplateEndsTheWizard) {
  DialogPageDriver pages(nullptr);
  state_.pages = {kPageWelcome, kPageInstall};
  // Asks for a page directly, with the library still loaded: only this one template is absent, and
  // the result is -1.
  EXPECT_EQ(pages.ShowPage(state_, 26009), -1);
  FreeLanguageLibrary();
  // With the library freed no page has a template, so the wizard ends at its first page.
  EXPECT_FALSE(RunWizard(&state_, pages));
  // A false result from RunWizard does not by itself mean that the user cancelled; this flag tells
  // the two apart.
  EXPECT_FALSE(state_.cancelled);
  EXPECT_TRUE(driver_.MessageBoxes().empty());
  EXPECT_TRUE(driver_.Errors().empty());
}

}  // namespace

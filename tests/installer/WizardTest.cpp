// The wizard's page chain and the rules of its pages, the answers file that stands in for the
// pages, and the launch command's split.
#include "installer/Wizard.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "installer/Answers.h"
#include "installer/Paths.h"
#include "installer/Setup.h"
#include "tests/installer/InstallerFixture.h"

namespace {

// The project sits behind a unique_ptr, so a component is moved, never copied, into the list that
// takes it.
ComponentEntry Component(int group, int selected, const std::string& title, bool withProgramFile = true) {
  ComponentEntry component;
  component.choiceGroup = group;
  component.selected = selected;
  component.project = std::make_unique<InstallProject>();
  component.project->title = title;
  if (withProgramFile) component.project->groups[kGroupApplication].files.push_back({});
  return component;
}

// Users made here differ only in name and selection; the other two fields are the same for each,
// so a test tells users apart by name.
HotSyncUser User(const std::string& name, bool selected = true) { return {1, name, "f", selected}; }

TEST(WizardPages, ChainFollowsTheProject) {
  InstallProject bare;
  // With nothing to ask about, the chain shrinks to its two ends.
  EXPECT_EQ(BuildPageTable(bare, {}, false), (std::vector<int>{kPageWelcome, kPageInstall}));

  InstallProject full;
  full.multiComponent = 1;
  full.components.push_back(Component(0, 1, "A"));
  // This file stays in place for both calls below, which differ only in the user list, so the
  // number of users alone decides whether kPageUsers appears.
  full.components[0].project->palmFiles.push_back({"FoodDB.pdb", 5, 0});
  EXPECT_EQ(BuildPageTable(full, {User("Ann"), User("Bob")}, true),
            (std::vector<int>{kPageWelcome, kPageLicence, kPageComponents, kPageFolder, kPageUsers, kPageInstall}));
  // One HotSync user is simply taken: no users page.
  EXPECT_EQ(BuildPageTable(full, {User("Ann")}, true),
            (std::vector<int>{kPageWelcome, kPageLicence, kPageComponents, kPageFolder, kPageInstall}));
}

TEST(WizardPages, InsertAndRemoveKeepTheCurrentPage) {
  WizardState state;
  state.pages = {kPageWelcome, kPageComponents, kPageFolder, kPageInstall};
  // `current` is an index into `pages`, not a page id. Removing index 2, which lies before it,
  // must lower it from 3 to 2, or it would point past the end of the shortened list.
  state.current = 3;
  RemovePage(&state, 2);
  EXPECT_EQ(state.pages[state.current], kPageInstall);
  // The page goes in after index 1, not at it: kPageFolder lands at index 2, and `current` moves
  // from 2 to 3 to stay on kPageInstall.
  InsertPage(&state, kPageFolder, 1);
  EXPECT_EQ(state.pages, (std::vector<int>{kPageWelcome, kPageComponents, kPageFolder, kPageInstall}));
  EXPECT_EQ(state.pages[state.current], kPageInstall);
  // The opposite case: the page removed lies after the current one, so the index must stay at 1.
  state.current = 1;
  RemovePage(&state, 2);
  EXPECT_EQ(state.pages[state.current], kPageComponents);
}

// Three components in choice group 1 and two in group 0, at least one of group 0 to be chosen.
TEST(WizardPages, ComponentRules) {
  InstallProject project;
  project.multiComponent = 1;
  // All three start selected, a state the group's rule forbids, so that the call below has
  // something to clear.
  for (const char* title : {"X", "Y", "Z"}) project.components.push_back(Component(1, 1, title));
  project.components.push_back(Component(0, 0, "P"));
  project.components.push_back(Component(0, 0, "Q"));
  project.components[0].description = "the first";

  // The second argument is the index of the component just changed. It wins within its choice
  // group: X stays selected, Y and Z are cleared in the project itself, and the view describes X.
  ComponentView view = ApplyComponentRules(&project, 0);
  EXPECT_EQ(project.components[1].selected, 0);
  EXPECT_EQ(project.components[2].selected, 0);
  EXPECT_EQ(view.description, "X:\r\nthe first");
  EXPECT_FALSE(view.nextEnabled) << "no component of group 0 chosen";
  EXPECT_FALSE(view.selectAllShown);
  EXPECT_TRUE(view.clearAllEnabled);
  // Five components give 3 choices, so this is not a plain count of the components.
  EXPECT_EQ(view.choices, 3);
  EXPECT_EQ(view.selected, 1);

  project.components[3].selected = 1;
  EXPECT_TRUE(ApplyComponentRules(&project, 3).nextEnabled);
  // P is still selected, so group 0 is satisfied; clearing X leaves group 1 with nothing chosen,
  // and that alone blocks Next.
  project.components[0].selected = 0;
  EXPECT_FALSE(ApplyComponentRules(&project, 0).nextEnabled) << "group 1 needs its one choice";

  // With only group 0 present, selecting everything breaks no rule, so the button is shown; it is
  // enabled because B is still unselected.
  InstallProject independent;
  independent.components.push_back(Component(0, 1, "A"));
  independent.components.push_back(Component(0, 0, "B"));
  view = ApplyComponentRules(&independent, 0);
  EXPECT_TRUE(view.selectAllShown);
  EXPECT_TRUE(view.selectAllEnabled);
  EXPECT_TRUE(view.nextEnabled);
}

TEST(WizardPages, ComponentsNextTakesTheFolderPageOutAndBack) {
  InstallProject project;
  project.multiComponent = 1;
  project.components.push_back(Component(0, 0, "A"));
  WizardState state;
  state.project = &project;
  state.pages = {kPageWelcome, kPageComponents, kPageFolder, kPageInstall};
  state.current = 1;
  // Nothing is selected, so no folder is needed and kPageFolder leaves the chain. The second call
  // starts from that shortened chain and must put the page back in its old place, since a user can
  // go back and choose again.
  ComponentsNext(&state);
  EXPECT_EQ(state.pages, (std::vector<int>{kPageWelcome, kPageComponents, kPageInstall}));
  project.components[0].selected = 1;
  ComponentsNext(&state);
  EXPECT_EQ(state.pages, (std::vector<int>{kPageWelcome, kPageComponents, kPageFolder, kPageInstall}));
}

TEST(WizardPages, UserRules) {
  // With no user selected there is nothing to clear and Next is blocked; with both selected,
  // below, there is nothing more to select.
  UserView view = ApplyUserRules({User("Ann", false), User("Bob", false)});
  EXPECT_FALSE(view.nextEnabled);
  EXPECT_FALSE(view.clearAllEnabled);
  EXPECT_TRUE(view.selectAllEnabled);
  view = ApplyUserRules({User("Ann"), User("Bob")});
  EXPECT_TRUE(view.nextEnabled);
  EXPECT_FALSE(view.selectAllEnabled);
  EXPECT_EQ(view.selected, 2);
}

// A driver that ends each page as told, in order, and records the pages it was shown.
class ScriptedPages : public PageDriver {
 public:
  explicit ScriptedPages(std::vector<int> endings) : endings_(std::move(endings)) {}
  int ShowPage(WizardState&, int page) override {
    shown.push_back(page);
    // The page is recorded before this check, and a script that has run out cancels. A wizard that
    // shows more pages than expected therefore stops with a longer `shown` list instead of looping
    // for ever.
    if (endings_.empty()) return kPageCancel;
    const int ending = endings_.front();
    endings_.erase(endings_.begin());
    return ending;
  }
  std::vector<int> shown;

 private:
  std::vector<int> endings_;
};

TEST(WizardPages, RunWizardMovesByEachPagesResult) {
  struct Case {
    std::vector<int> endings;
    std::vector<int> shown;
    // Two separate outcomes: an ending of -1 stops the wizard with neither flag set, while
    // kPageCancel sets `cancelled`.
    bool finished;
    bool cancelled;
  };
  // In the second case Next leads to the folder page, Back returns to the welcome page, 0 shows
  // that page again, and three Nexts run to the end: six pages shown. In the third, Back on the
  // first page has nowhere to go and shows it again.
  const Case cases[] = {
      {{kPageNext, kPageNext, kPageNext}, {kPageWelcome, kPageFolder, kPageInstall}, true, false},
      {{kPageNext, kPageBack, 0, kPageNext, kPageNext, kPageNext},
       {kPageWelcome, kPageFolder, kPageWelcome, kPageWelcome, kPageFolder, kPageInstall},
       true,
       false},
      {{kPageBack, kPageNext, kPageCancel}, {kPageWelcome, kPageWelcome, kPageFolder}, false, true},
      {{kPageNext, -1}, {kPageWelcome, kPageFolder}, false, false},
  };
  for (const Case& c : cases) {
    WizardState state;
    state.pages = {kPageWelcome, kPageFolder, kPageInstall};
    ScriptedPages driver(c.endings);
    EXPECT_EQ(RunWizard(&state, driver), c.finished);
    EXPECT_EQ(driver.shown, c.shown);
    EXPECT_EQ(state.cancelled, c.cancelled);
  }
}

TEST(WizardPages, LaunchCommandSplit) {
  struct Case {
    const char* command;
    const char* program;
    const char* parameters;
  };
  // A quoted program ends at its closing quote; the quotes and the space after them are dropped,
  // and the rest stays one string. Without quotes nothing is split, so spaces in a path do no
  // harm, but "/first" stays part of the program.
  const Case cases[] = {
      {"\"C:\\Program Files\\X\\X.exe\" /first run", "C:\\Program Files\\X\\X.exe", "/first run"},
      {"\"C:\\X.exe\"", "C:\\X.exe", ""},
      {"C:\\Program Files\\X\\X.exe /first", "C:\\Program Files\\X\\X.exe /first", ""},
  };
  for (const Case& c : cases) {
    const LaunchCommand split = SplitLaunchCommand(c.command);
    EXPECT_EQ(split.program, c.program) << c.command;
    EXPECT_EQ(split.parameters, c.parameters) << c.command;
  }
}

class ReadmeTest : public tv::test::InstallerFixture {};

// The readme is opened from a copy under its own name in the Windows temporary folder: the setup
// folder, which may be read-only, is never written.
TEST_F(ReadmeTest, TheReadmeIsCopiedOutsideTheSetupFolder) {
  InstallProject project;
  // The 16 here matches the package file written below as 00000016: the decimal number, padded to
  // eight digits.
  project.groups[kGroupApplication].files.push_back({"Readme.txt", 0, 16, kFilePlain, kCopyIfNewer, 0, 0, "", {}, 0});
  // The readme is named by its group and its index in that group's file list.
  project.readme = {kGroupApplication, 0};
  WizardState state;
  state.project = &project;
  state.choices.setupFolder = "C:\\Setup\\";
  Write("C:\\Setup\\00000016", "Read me");
  // Taken after the package is written and before the copy, so any change PlaceReadme makes to the
  // setup folder shows up in the comparison.
  const auto setup = tv::test::FolderSnapshot(Native("C:\\Setup"));
  std::string why;
  EXPECT_EQ(PlaceReadme(state, &why), std::optional<std::string>("C:\\Windows\\Temp\\Readme.txt")) << why;
  EXPECT_EQ(Read("C:\\Windows\\Temp\\Readme.txt"), "Read me");
  EXPECT_EQ(tv::test::FolderSnapshot(Native("C:\\Setup")), setup);
  // A copy in place with other names (a hard link) is not written through.
  const tv::test::TempDir outside;
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // link is made.
  std::ofstream(outside.file("victim")) << "outside";
  // The first call's copy has to go, because create_hard_link fails when its target name exists.
  std::filesystem::remove(Native("C:\\Windows\\Temp\\Readme.txt"));
  std::filesystem::create_hard_link(outside.file("victim"), Native("C:\\Windows\\Temp\\Readme.txt"));
  EXPECT_EQ(PlaceReadme(state, &why), std::nullopt);
  EXPECT_EQ(Read("C:\\Windows\\Temp\\Readme.txt"), "outside");
  // A package that is not there is named with its reason.
  std::filesystem::remove(Native("C:\\Setup\\00000016"));
  EXPECT_EQ(PlaceReadme(state, &why), std::nullopt);
  // Searching backwards from position 0 tests for a prefix; the system's own reason after the
  // colon is left open.
  EXPECT_EQ(why.rfind("Copying C:\\Setup\\00000016 to C:\\Windows\\Temp\\Readme.txt: ", 0), 0u) << why;
}

class AnswersTest : public tv::test::InstallerFixture {
 protected:
  std::optional<WizardAnswers> ReadText(const std::string& text) {
    Write("C:\\answers.ini", text);
    return ReadAnswers("C:\\answers.ini");
  }
};

TEST_F(AnswersTest, ReadsEachChoice) {
  // The space after the comma in "Ann, Bob" is not part of the name, and components keep the order
  // given, 2 before 1.
  const std::optional<WizardAnswers> answers = ReadText(
      "[Answers]\r\nAcceptLicence=1\r\nTargetFolder=C:\\Apps\\T\r\nUsers=Ann, Bob\r\nComponents=2,1\r\nLaunch=0\r\n");
  ASSERT_TRUE(answers);
  EXPECT_TRUE(answers->acceptLicence);
  EXPECT_EQ(answers->targetFolder, "C:\\Apps\\T");
  EXPECT_EQ(answers->users, (std::vector<std::string>{"Ann", "Bob"}));
  EXPECT_EQ(answers->components, (std::vector<int>{2, 1}));
  EXPECT_FALSE(answers->launch);

  // Keys left out give no list at all for users and components, which differs from an empty list;
  // the launch defaults to yes and the licence to not accepted.
  const std::optional<WizardAnswers> defaults = ReadText("[Answers]\r\n");
  ASSERT_TRUE(defaults);
  EXPECT_FALSE(defaults->acceptLicence);
  EXPECT_FALSE(defaults->users);
  EXPECT_FALSE(defaults->components);
  EXPECT_TRUE(defaults->launch);

  // One bad item refuses the whole file: an empty name, a word for a number, and numbers below 1,
  // since components count from 1.
  for (const char* bad : {"[Answers]\r\nUsers=Ann,,Bob\r\n", "[Answers]\r\nComponents=1,x\r\n",
                          "[Answers]\r\nComponents=0\r\n", "[Answers]\r\nComponents=-1\r\n"}) {
    EXPECT_FALSE(ReadText(bad)) << bad;
  }
  EXPECT_FALSE(ReadAnswers("C:\\missing.ini"));
}

// The answers take the place of each page; an answer a page cannot take ends the run with a reason.
// A value is read whole, past the 1,023 characters a profile value often stops at.
TEST_F(AnswersTest, LongValuesAreReadWhole) {
  std::string users;
  // User0 to User299 take 1,990 characters and the commas 299 more, 2,289 in all, well past the
  // limit.
  for (int i = 0; i < 300; ++i) users += (users.empty() ? "" : ",") + std::string("User") + std::to_string(i);
  ASSERT_GT(users.size(), 1023u);
  const std::optional<WizardAnswers> answers = ReadText("[Answers]\r\nUsers=" + users + "\r\n");
  ASSERT_TRUE(answers);
  ASSERT_TRUE(answers->users);
  ASSERT_EQ(answers->users->size(), 300u);
  EXPECT_EQ(answers->users->back(), "User299");
}

TEST_F(AnswersTest, PagesFollowTheAnswersOrEndTheRun) {
  InstallProject project;
  project.multiComponent = 1;
  project.components.push_back(Component(1, 1, "A"));
  project.components.push_back(Component(1, 0, "B"));
  WizardState state;
  state.project = &project;
  state.choices.users = {User("Ann"), User("Bob")};

  WizardAnswers answers;
  // Number 2 means the second component, index 1, so the answer must turn A off as well as B on.
  answers.components = std::vector<int>{2};
  answers.users = std::vector<std::string>{"Bob"};
  answers.targetFolder = "C:\\Apps\\T";
  state.pages = {kPageComponents, kPageFolder};
  AnswersDriver driver(answers);
  EXPECT_EQ(driver.ShowPage(state, kPageWelcome), kPageNext);
  EXPECT_EQ(driver.ShowPage(state, kPageLicence), kPageCancel) << "the licence was not accepted";
  // The refused licence marked the state as cancelled; it is reset so that the check after the
  // accepted pages speaks for them alone.
  state.cancelled = false;
  EXPECT_EQ(driver.ShowPage(state, kPageComponents), kPageNext);
  EXPECT_EQ(project.components[0].selected, 0);
  EXPECT_EQ(project.components[1].selected, 1);
  EXPECT_EQ(driver.ShowPage(state, kPageFolder), kPageNext);
  EXPECT_FALSE(IsFolder("C:\\Apps\\T")) << "made by the installation, which logs it";
  EXPECT_EQ(state.choices.targetFolder, "C:\\Apps\\T");
  EXPECT_EQ(driver.ShowPage(state, kPageUsers), kPageNext);
  // Ann started out selected: the answer replaces the selection and does not add to it.
  EXPECT_FALSE(state.choices.users[0].selected);
  EXPECT_TRUE(state.choices.users[1].selected);
  EXPECT_FALSE(state.cancelled);

  struct Refused {
    WizardAnswers answers;
    int page;
  };
  WizardAnswers twoOfOneGroup;
  twoOfOneGroup.components = std::vector<int>{1, 2};
  WizardAnswers noSuchComponent;
  noSuchComponent.components = std::vector<int>{3};
  WizardAnswers noSuchUser;
  noSuchUser.users = std::vector<std::string>{"Cy"};
  WizardAnswers noUser;
  // A list that is present but empty is an answer that names nobody, and is refused.
  noUser.users = std::vector<std::string>{};
  const Refused refused[] = {{twoOfOneGroup, kPageComponents},
                             {noSuchComponent, kPageComponents},
                             {noSuchUser, kPageUsers},
                             {noUser, kPageUsers}};
  for (const Refused& r : refused) {
    // Both are reset for each case, so that the one box and the cancelled mark come from this
    // refusal and not from the one before.
    boxes.clear();
    state.cancelled = false;
    AnswersDriver refusing(r.answers);
    EXPECT_EQ(refusing.ShowPage(state, r.page), kPageCancel);
    EXPECT_TRUE(state.cancelled);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("answers file"), std::string::npos) << boxes[0].text;
  }
}

}  // namespace

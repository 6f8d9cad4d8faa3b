// The installer's wizard: a chain of pages (welcome with an optional readme, licence, components,
// target folder, HotSync users, installation) that collects the user's choices and ends with the
// installation run. The chain and the rules of each page live here, apart from how a page is
// shown: a page driver shows one page and answers how it ended, so the same chain runs with the
// dialogs on a display or from an answers file without one (WizardAnswers.h).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "installer/HandheldQueue.h"
#include "installer/InstallScript.h"
#include "installer/PcInstall.h"

// The pages, by the template id of their dialog in the language library.
inline constexpr int kPageWelcome = 26000;
inline constexpr int kPageLicence = 26001;
inline constexpr int kPageUsers = 26002;
inline constexpr int kPageInstall = 26003;
inline constexpr int kPageComponents = 26004;
inline constexpr int kPageFolder = 26005;
inline constexpr std::size_t kMaxPages = 10;

// How a page ends.
inline constexpr int kPageCancel = 2;
inline constexpr int kPageNext = 3;
inline constexpr int kPageBack = 4;

// Texts of the language library the wizard uses.
inline constexpr unsigned kTextAskCancel = 2;
inline constexpr unsigned kTextNoPalmDesktop = 3;
inline constexpr unsigned kTextUsersUnreadable = 4;
inline constexpr unsigned kTextPageCaption = 6;
inline constexpr unsigned kTextWelcome = 7;
inline constexpr unsigned kTextInstalled = 11;
inline constexpr unsigned kTextInstalledRestart = 12;
inline constexpr unsigned kTextLastNext = 17;
inline constexpr unsigned kTextBeforeLastNext = 18;
inline constexpr unsigned kTextUsersCount = 19;
inline constexpr unsigned kTextComponentsCount = 30;
inline constexpr unsigned kTextCreateFolder = 31;
inline constexpr unsigned kTextFolderNotCreated = 32;

// Everything the wizard keeps over one run of the setup program. The choices (licence accepted,
// components and users selected, target folder) survive moving back and forth between pages.
struct WizardState {
  InstallProject* project = nullptr;  // the top project; its components carry their selection
  InstallChoices choices;             // setup folder, program, language library, users, target
  std::vector<int> pages;             // template ids, in order
  std::size_t current = 0;
  bool accepted = false;   // the licence was accepted in this run
  bool cancelled = false;  // by Cancel or by a failed installation
  bool installed = false;  // the installation ran and succeeded: the page offers Finish only
  InstallResult result;    // of the last installation run
};

// Shows one page and answers how it ended: kPageCancel, kPageNext, kPageBack, another number to
// show the same page again, or a negative number when the page cannot be shown.
class PageDriver {
 public:
  virtual ~PageDriver() = default;
  virtual int ShowPage(WizardState& state, int page) = 0;
};

// Prepares the wizard before any window opens: reads the HotSync users when the project has
// handheld or conduit files (text 3 when Palm Desktop is missing, text 4 for any other failure),
// and builds the page chain. It writes nothing. False when the installer must end.
[[nodiscard]] bool SetupWizard(WizardState* state);

// The readme of the project, copied under its own name into the Windows temporary folder for the
// welcome page to open; none, with the step and its reason in `why`, when it cannot be.
[[nodiscard]] std::optional<std::string> PlaceReadme(const WizardState& state, std::string* why);

// The page chain for the project and the users as they stand.
std::vector<int> BuildPageTable(const InstallProject& project, const std::vector<HotSyncUser>& users,
                                bool hasLicence);
// Keeps the current index on the same page.
void InsertPage(WizardState* state, int page, std::size_t afterIndex);
void RemovePage(WizardState* state, std::size_t index);

// Runs the pages from the first; true when the last page was passed with Next.
bool RunWizard(WizardState* state, PageDriver& driver);

// The components page's view of the selection after a change with the caret on `caret`: a
// selected component of a nonzero choice group deselects the others of its group first.
struct ComponentView {
  bool nextEnabled = false;
  bool selectAllShown = false;
  bool selectAllEnabled = false;
  bool clearAllEnabled = false;
  int selected = 0;
  int choices = 0;
  std::string description;  // of the component under the caret
};
ComponentView ApplyComponentRules(InstallProject* project, std::size_t caret);
// Next on the components page: the folder page after it goes, and comes back when the selection
// now needs a target folder.
void ComponentsNext(WizardState* state);

struct UserView {
  bool nextEnabled = false;
  bool selectAllEnabled = false;
  bool clearAllEnabled = false;
  int selected = 0;
};
UserView ApplyUserRules(const std::vector<HotSyncUser>& users);

// The folder page's check of `folder` on Next or Back: a folder that cannot be a target folder
// (TargetFolderProblem) is refused with its reason; an existing folder passes; a missing one is
// created, after asking (text 31) when `ask`; text 32 with the reason when it cannot be. True when
// the page may end; the folder then becomes the chosen target folder.
[[nodiscard]] bool AcceptTargetFolder(WizardState* state, const std::string& folder, bool ask);

// The installation page's run, its progress answered to `progress`: kPageNext on success (the
// result says whether text 11 or 12 is shown), else the page ends back or cancelled. Once it has
// succeeded it does not run again: kPageNext at once.
int RunInstallPage(WizardState* state, const InstallProgress& progress = {});

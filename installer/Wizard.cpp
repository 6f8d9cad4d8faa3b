/*
 * Decides which setup pages are shown and in what order, and applies the rules each page puts on
 * the user's choices. SetupWizard must run first, since it fills the page chain that RunWizard
 * walks through a page driver. The driver's pages call back into the rule functions here, and
 * these change the same WizardState that RunWizard reads again after each page. A page may
 * therefore lengthen or shorten the chain ahead of it while it is still on screen, and RunWizard
 * follows the new chain when the page ends.
 */
#include "installer/Wizard.h"

#include <algorithm>
#include <optional>
#include <set>

#include "installer/FileOperations.h"
#include "installer/LanguageLibrary.h"
#include "installer/Paths.h"
#include "platform/win/WinFile.h"
#include "platform/win/WinMessageBox.h"
#include "platform/win/WinProcess.h"

namespace {

// The licence is offered only when its file is there with something in it.
bool HasLicence(const InstallProject& project, const std::string& setupFolder) {
  // The script may name no licence file; the page is then left out of the chain, as it is when the
  // file cannot be opened.
  const GroupFileEntry* file = FileOfReference(project, project.eula);
  if (!file) return false;
  const HANDLE handle = CreateFileA(JoinPath(setupFolder, PackageFileName(file->package)).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  DWORD high = 0;
  const DWORD low = GetFileSize(handle, &high);
  CloseHandle(handle);
  // Both halves of the size count: a file of exactly 4 GB has low 0 and high 1 and is not empty.
  // INVALID_FILE_SIZE in the low half is taken as a failed query.
  return low != INVALID_FILE_SIZE && (low != 0 || high != 0);
}

}  // namespace

std::vector<int> BuildPageTable(const InstallProject& project, const std::vector<HotSyncUser>& users,
                                bool hasLicence) {
  std::vector<int> pages{kPageWelcome};
  if (hasLicence) pages.push_back(kPageLicence);
  if (project.multiComponent) pages.push_back(kPageComponents);
  if (NeedsTargetFolder(project)) pages.push_back(kPageFolder);
  // With one user there is nothing to choose, and with conduit files alone the users are read but
  // not asked about. At most six pages come out here, below kMaxPages, so InsertPage still has
  // room.
  if (users.size() > 1 && HandheldFileCount(project) > 0) pages.push_back(kPageUsers);
  pages.push_back(kPageInstall);
  return pages;
}

bool SetupWizard(WizardState* state) {
  const InstallProject& project = *state->project;
  if (HandheldFileCount(project) > 0 || ConduitFileCount(project) > 0) {
    std::vector<HotSyncUser> users;
    const int status = ReadHotSyncUsers(&users);
    // The chain is not built on this path, so a caller that gets false must not go on to
    // RunWizard.
    if (status != kHandheldOk) {
      MessageById(status == kHandheldNoPalmDesktop ? kTextNoPalmDesktop : kTextUsersUnreadable, MB_OK);
      return false;
    }
    state->choices.users = std::move(users);
  }
  state->pages = BuildPageTable(project, state->choices.users, HasLicence(project, state->choices.setupFolder));
  state->current = 0;
  return true;
}

std::optional<std::string> PlaceReadme(const WizardState& state, std::string* why) {
  const InstallProject& project = *state.project;
  const GroupFileEntry* file = FileOfReference(project, project.readme);
  if (!file) {
    *why = "The install script names no readme file.";
    return std::nullopt;
  }
  // The setup folder is left as it is (it may be read-only, or a disc): the readme's package is
  // copied under its own name, which tells the opener its kind, into the Windows temporary folder.
  char windows[MAX_PATH];
  const UINT length = GetWindowsDirectoryA(windows, sizeof windows);
  // GetWindowsDirectoryA answers 0 on failure and the size it needs when the buffer is too short,
  // so a length at or above the buffer's size means that the buffer holds no usable path.
  if (length == 0 || length >= sizeof windows) {
    *why = "The Windows folder is not known.";
    return std::nullopt;
  }
  const std::string folder = JoinPath(std::string(windows, length), "Temp");
  const std::string source = JoinPath(state.choices.setupFolder, PackageFileName(file->package));
  const std::string copy = JoinPath(folder, FileNameOf(file->name));
  if (!CreateFolderChain(folder, false)) {
    *why = "Making the folder " + folder + ": " + FolderChainProblem(folder) + ".";
    return std::nullopt;
  }
  if (!CopyFileByTime(source, copy, kCopyAlways, nullptr, false, false)) {
    *why = "Copying " + source + " to " + copy + ": " + win::ErrorSentence(GetLastError());
    return std::nullopt;
  }
  return copy;
}

// The position is clamped to the end of the chain, and a full chain is left unchanged without
// notice. With `current` 2 and `afterIndex` 2 the page goes in at 3 and `current` stays 2; with
// `afterIndex` 0 it goes in at 1 and `current` becomes 3, still the same page.
void InsertPage(WizardState* state, int page, std::size_t afterIndex) {
  if (state->pages.size() >= kMaxPages) return;
  const std::size_t at = std::min(afterIndex + 1, state->pages.size());
  state->pages.insert(state->pages.begin() + static_cast<std::ptrdiff_t>(at), page);
  if (state->current >= at) ++state->current;
}

void RemovePage(WizardState* state, std::size_t index) {
  if (index >= state->pages.size()) return;
  state->pages.erase(state->pages.begin() + static_cast<std::ptrdiff_t>(index));
  // Only a page before the current one shifts the index. Removing the current page itself leaves
  // `current` on the page that followed it.
  if (state->current > index) --state->current;
}

// Back on the first page, or a result that is none of the known ones, shows the same page again. A
// negative result ends the run without setting `cancelled`, so the caller can tell a page that
// could not be shown from a cancel.
bool RunWizard(WizardState* state, PageDriver& driver) {
  state->current = 0;
  while (state->current < state->pages.size()) {
    const int result = driver.ShowPage(*state, state->pages[state->current]);
    if (result < 0 || state->cancelled) return false;
    if (result == kPageCancel) {
      state->cancelled = true;
      return false;
    }
    if (result == kPageNext) {
      // The size is read after the page has ended, because ComponentsNext may have changed the
      // chain meanwhile.
      if (state->current + 1 >= state->pages.size()) return true;
      ++state->current;
    } else if (result == kPageBack) {
      if (state->current > 0) --state->current;
    }
  }
  return false;
}

ComponentView ApplyComponentRules(InstallProject* project, std::size_t caret) {
  std::vector<ComponentEntry>& components = project->components;
  ComponentView view;
  // A caret outside the list, as with no components at all, applies no group rule and leaves the
  // description empty.
  if (caret < components.size()) {
    const ComponentEntry& chosen = components[caret];
    if (chosen.selected && chosen.choiceGroup != 0) {
      for (std::size_t i = 0; i < components.size(); ++i) {
        if (i != caret && components[i].choiceGroup == chosen.choiceGroup) components[i].selected = 0;
      }
    }
    const std::string title = chosen.project ? chosen.project->title : std::string();
    view.description = title + ":\r\n" + chosen.description;
  }
  int groupZero = 0;
  int groupZeroSelected = 0;
  int groupedSelected = 0;
  std::set<int> groups;
  for (const ComponentEntry& component : components) {
    if (component.selected) ++view.selected;
    if (component.choiceGroup == 0) {
      ++groupZero;
      if (component.selected) ++groupZeroSelected;
    } else {
      groups.insert(component.choiceGroup);
      if (component.selected) ++groupedSelected;
    }
  }
  // Ungrouped components need at least the project's minimum, while choice groups need as many
  // selected components as there are groups. That total means one from each group as long as no
  // group holds two selected components, which is why the deselection above comes first.
  view.nextEnabled = (groupZero == 0 || groupZeroSelected >= project->group0MinComponents) &&
                     (groups.empty() || groupedSelected == static_cast<int>(groups.size()));
  // A choice group counts as one choice however many members it has. Two ungrouped components and
  // two groups of two give 4 choices for 6 components, so Select all is hidden; it shows only when
  // each group has a single member, where selecting everything cannot break the one-per-group
  // rule.
  view.choices = groupZero + static_cast<int>(groups.size());
  view.selectAllShown = view.choices == static_cast<int>(components.size());
  view.selectAllEnabled = view.selectAllShown && view.selected < static_cast<int>(components.size());
  view.clearAllEnabled = view.selected > 0;
  return view;
}

// Must run while `current` is still the components page, before RunWizard steps forward. Removing
// first keeps the folder page from appearing twice: in welcome, components, folder, install, the
// folder page leaves index 2 and returns there only if the selection still needs it.
void ComponentsNext(WizardState* state) {
  if (state->current + 1 < state->pages.size() && state->pages[state->current + 1] == kPageFolder) {
    RemovePage(state, state->current + 1);
  }
  if (NeedsTargetFolder(*state->project)) InsertPage(state, kPageFolder, state->current);
}

UserView ApplyUserRules(const std::vector<HotSyncUser>& users) {
  UserView view;
  view.selected = static_cast<int>(std::count_if(users.begin(), users.end(), [](const HotSyncUser& u) { return u.selected; }));
  view.nextEnabled = view.selected > 0;
  // An empty user list disables all three buttons, as 0 selected is neither above 0 nor below a
  // size of 0.
  view.selectAllEnabled = view.selected < static_cast<int>(users.size());
  view.clearAllEnabled = view.selected > 0;
  return view;
}

bool AcceptTargetFolder(WizardState* state, const std::string& folder, bool ask) {
  if (const std::optional<std::string> problem = TargetFolderProblem(*state->project, folder)) {
    MessageBoxA(nullptr, FormatText(*ProgramText(kTextFolderRefused), {folder, *problem}).c_str(),
                LanguageCaption().c_str(), MB_OK | MB_ICONSTOP);
    return false;
  }
  if (!IsFolder(folder)) {
    // Without `ask` the missing folder is created with no question; a No leaves the page open and
    // creates nothing.
    if (ask && MessageById(kTextCreateFolder, MB_YESNO | MB_ICONQUESTION) != IDYES) return false;
    if (!CreateFolderChain(folder, false)) {
      const std::string problem = FolderChainProblem(folder);
      std::string text;
      if (!FormatById(kTextFolderNotCreated, &text)) text = "The folder cannot be created.";
      MessageBoxA(nullptr, (text + "\n" + problem + ".").c_str(), LanguageCaption().c_str(), MB_OK | MB_ICONSTOP);
      return false;
    }
  }
  // Set only after all checks have passed, so a refused folder leaves the earlier choice in place.
  state->choices.targetFolder = folder;
  return true;
}

int RunInstallPage(WizardState* state, const InstallProgress& progress) {
  // The finished page offers Finish only; an installation runs once.
  if (state->installed) return kPageNext;
  state->result = RunPcInstallation(*state->project, state->choices, progress);
  switch (state->result.outcome) {
    case InstallOutcome::kInstalled:
    case InstallOutcome::kInstalledRestart:
      state->installed = true;
      return kPageNext;
    // Neither `installed` nor `cancelled` is set here, so the user can go back, change a choice
    // and run the installation again.
    case InstallOutcome::kBack:
      return kPageBack;
    case InstallOutcome::kFailed:
      break;
  }
  // A failed run ends the whole wizard like a cancel; `result` still holds the outcome that tells
  // the two apart.
  state->cancelled = true;
  return kPageCancel;
}

// The installation run: the handheld files queued for the chosen HotSync users, the PC files of the
// project and of its chosen components copied into the target, system and HotSync Manager's
// folders with their shortcuts and registrations, the handheld files copied into the target
// folder, the uninstall entry and the product's own registry key, and the install log that lets
// the uninstall take all of it back.
//
// Each run writes its lines into the target folder's install.log as it makes its changes, so that
// a run that is cut short (the process killed) leaves them for the next run and the uninstall; the
// next run drops a last line left unfinished and any line holding a NUL byte, and writes the
// "Application: " line when the log lacks it. A folder holding another product's install.log is refused, since its uninstall would
// take that product's files. A run that fails part way, or that could not make itself
// uninstallable (its uninstaller, uninstall entry, product key or log), takes back what it did
// from the lines it logged, with the files it queued for handhelds and their flags, gives the log
// back as it was, and says which step failed and why, and what could not be taken back.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "installer/HandheldQueue.h"
#include "installer/InstallScript.h"

struct HotSyncManager;

// What the wizard settled before the installation runs, and where the setup program lies.
struct InstallChoices {
  std::string setupFolder;          // the setup program's folder, with a trailing backslash
  std::string setupProgram;         // the running setup program's full path
  std::string languageLibrary;      // the language library's path in the Windows folder
  std::string targetFolder;         // chosen on the folder page; empty: the default
  std::vector<HotSyncUser> users;   // every HotSync user with its selected flag
  std::string userStartupFolder;    // empty: not known
  std::string commonStartupFolder;  // empty: not known
};

enum class InstallOutcome {
  kInstalled,         // result text 11
  kInstalledRestart,  // a file waits for the next start of Windows: result text 12
  kBack,              // a user's handheld folders cannot be prepared (text 38 shown): one page back
  kFailed,            // text 9 shown: the wizard ends as cancelled
};

struct InstallResult {
  InstallOutcome outcome = InstallOutcome::kFailed;
  std::string launchCommand;  // run after the wizard; empty: none
  std::string failure;        // with kFailed: the step that failed and why, as the message says
  std::vector<std::string> keptData;  // the user's data files kept in place of the release's
};

// Answers the progress, 0 to 100.
using InstallProgress = std::function<void(int percent)>;

// The whole installation of the top project with the components selected in it, around the
// HotSync Manager the prefix runs (RunningHotSyncManager), or `hotSync`.
InstallResult RunPcInstallation(const InstallProject& project, const InstallChoices& choices,
                                const InstallProgress& progress = {});
InstallResult RunPcInstallation(const InstallProject& project, const InstallChoices& choices,
                                const InstallProgress& progress, const HotSyncManager& hotSync);

// The target folder of a project: `chosen` when not empty (the top project's choice, without a
// trailing backslash), else the folder of a previous installation of the same product, else its
// template expanded, else "<ProgramFilesDir>\<Company>\<Title>".
std::string TargetFolder(const InstallProject& project, const std::string& chosen);
// Why `folder` cannot be the project's target folder, as a sentence; none when it can. A target
// folder is a full path on one of this machine's drives, below the drive's root, outside the
// Windows folder, without "." or ".." levels, characters a folder name cannot hold or a symbolic
// link on its way, short enough that every file the project puts there keeps its full path
// within 259 characters, and without another product's install.log (one with lines, none of them
// this product's "Application: " line, that this product's uninstall entry does not name).
std::optional<std::string> TargetFolderProblem(const InstallProject& project, const std::string& folder);

// The folder of the project's shortcuts below the Programs menu.
std::string ShortcutFolder(const InstallProject& project);

// Installs one group of the project's PC files below `root`: its folders, then each file by its
// copy mode with its shortcuts (`withShortcuts`, into `shortcutFolder`) and startup shortcuts,
// then the registrations of its conduits (one that cannot be written fails the group) and COM
// servers. Lines are logged with `log`. False at the
// first failure, with its step and reason in run->failure. A file of copy mode kCopyUserData is
// copied, unlogged, only when missing (listed in run->madeData) and else kept (run->keptData).
// The wizard's preparatory copy of the program group into the setup folder is InstallGroup(setup
// folder, false, kGroupApplication, ..., log false) with registrations off: nothing is registered
// from the setup folder.
struct GroupRun {
  bool registrations = true;  // conduits and COM servers are registered
  const HotSyncManager* hotSync = nullptr;  // asked whether a HotSync runs; none: none runs
  std::string failure;
  std::vector<std::string> keptData;
  std::vector<std::string> madeData;
  std::vector<std::string> existed;  // targets that were there before their copy: a take-back keeps them
};
[[nodiscard]] bool InstallGroup(const InstallProject& project, const InstallChoices& choices, const std::string& root,
                                bool withShortcuts, const std::string& shortcutFolder, int group, bool log,
                                GroupRun* run = nullptr);

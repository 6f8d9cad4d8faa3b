// The installation run: the handheld files queued for the chosen HotSync users, the PC files of the
// project and of its chosen components copied into the target, system and HotSync Manager's
// folders with their shortcuts and registrations, the handheld files copied into the target
// folder, the uninstall entry and the product's own registry key, and the install log that lets
// the uninstall take all of it back.
//
// Each run writes its lines into a temporary log first and appends them to the target folder's
// install.log at the end; a run that fails part way appends what it did too, so the uninstall can
// remove it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "installer/HandheldQueue.h"
#include "installer/InstallScript.h"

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
};

// Answers the progress, 0 to 100.
using InstallProgress = std::function<void(int percent)>;

// The whole installation of the top project with the components selected in it.
InstallResult RunPcInstallation(const InstallProject& project, const InstallChoices& choices,
                                const InstallProgress& progress = {});

// The target folder of a project: `chosen` when not empty (the top project's choice, without a
// trailing backslash), else the folder of a previous installation of the same product, else its
// template expanded, else "<ProgramFilesDir>\<Company>\<Title>".
std::string TargetFolder(const InstallProject& project, const std::string& chosen);
// The folder of the project's shortcuts below the Programs menu.
std::string ShortcutFolder(const InstallProject& project);

// Installs one group of the project's PC files below `root`: its folders, then each file by its
// copy mode with its shortcuts (`withShortcuts`, into `shortcutFolder`) and startup shortcuts,
// then the registrations of its conduits and COM servers. Lines are logged with `log`. False at the
// first failure. The wizard's preparatory copy of the program group into the setup folder is
// InstallGroup(setup folder, false, kGroupApplication, ..., log false).
[[nodiscard]] bool InstallGroup(const InstallProject& project, const InstallChoices& choices, const std::string& root,
                                bool withShortcuts, const std::string& shortcutFolder, int group, bool log);

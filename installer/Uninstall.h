// The uninstall: the setup program started with "-u<install log> -l<language library>" reads the
// install log (InstallLog.h) and undoes its lines from the last to the first, so that
// registrations go before their files, files before their folders, a shared file's count is
// lowered before its copy line decides whether the file goes, and the uninstall entry goes last.
//
// The log is a file anyone may have edited, so a line is acted on only where it stays within this
// installation: a path must lie in the target folder (which holds the log) or, for the files this
// product put in the shared folders (the system folder, the HotSync Manager's folder, the Programs
// menu and the two Startup folders), be one that its uninstall entry lists; a folder line may
// name those folders or an outer level of them (removed only when empty); an "Application: " line
// must name the uninstall entry whose command undoes this very log; an "InstallConduit: " line
// must name a creator that entry lists; a library is unregistered only when the log also
// installed or counted it; a "CopyFile: " line removes a file only when the package installed it:
// the list of its files Setup left beside the uninstaller names it (PackageList.h), or, without a
// list that can be read, the package names a file of its own so and it is none of the program's
// databases (the list itself goes last, before the entry); and no path is followed through a
// symbolic link. Any other line, and a
// line that is none of these (its tag unknown, or spelt otherwise), is left alone and listed to the
// user at the end; the run goes on. The log itself must lie on a
// drive of this computer. A file's
// line takes with the file the copy beside it (win::BesidePath) that a run killed part way left.
//
// A file, shortcut, folder, shared count or conduit registration that cannot be removed, or a
// library whose unregistration fails, does not stop the run: the steps are listed at the end with
// text 24, the log is kept so that the uninstall can run again, and the run ends as incomplete.
// So it ends when the log itself cannot be deleted (it is named), or a folder that held it cannot
// be removed after it (the folders are named, and the log is written again with their lines).
//
// Before anything is undone, the run is refused (nothing is removed, the log and the entry stay)
// when the language library is not the one the installation put in place (the one in the Windows
// folder that the entry's command names; it is never loaded), when a registry hive cannot be read
// (it is named: what the installation registered there would look gone), when the log is not an
// installation's (not install.log, or in a drive's root or the Windows folder), or when the log is
// not whole: empty, its last line cut short, without an "Application: " line, or not naming a
// file or conduit that the entry lists. Undoing part of a log would leave what its lost lines name
// with nothing to remove it; Setup run again makes the log whole.
//
// Messages: "Couldn't find the language DLL. Uninstall failed." when the language library cannot
// be loaded; text 23 when the log cannot be opened; text 24 with the line and its number when a
// line's undo fails (the log is kept, the lines after it are undone); text 25 captioned with the product's
// name when all is done (the log is then deleted); the installer's own texts for a refused run.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

struct HotSyncManager;

struct UninstallRequest {
  std::string logPath;
  std::string languageLibraryPath;
};

// "-u<log> -l<library>": at least three characters, starting with "-u" and holding " -l"; the
// log path lies between, the library path follows. A command line that starts with a quotation
// mark is split as Windows splits one: it must be exactly the two arguments "-u<log>" and
// "-l<library>", so that any folder name survives. None for any other command line.
std::optional<UninstallRequest> ParseUninstallRequest(const std::string& commandLine);

// The uninstall entry's command: the uninstaller and its two arguments, each quoted.
std::string UninstallCommand(const std::string& uninstaller, const UninstallRequest& request);
// The request of an uninstall entry's command, as UninstallCommand writes it (or, from an older
// entry, unquoted: the text after " -u" up to the following " -l", and the rest).
std::optional<UninstallRequest> ParseUninstallCommand(const std::string& command);

// Values of the uninstall entry beside DisplayName, UninstallString and InstallPath: the files
// the product put in shared folders and the creators of its conduits, each list separated by '|'.
inline constexpr char kEntrySharedFiles[] = "SharedFiles";
inline constexpr char kEntryCreators[] = "ConduitCreators";
// How long an uninstall entry's command may be read.
inline constexpr std::size_t kUninstallCommandSize = 2048;

enum class UninstallOutcome {
  kNotARequest,
  kLibraryRefused,  // not the language library the installation put in place: never loaded
  kNoLanguageLibrary,
  kLogUnreadable,
  kLogOffMachine,  // the log is not on a drive of this computer
  kLogNotOwn,      // not named install.log, or in a folder no installation has (a drive's root, Windows)
  kLogNotWhole,    // cut short, without its Application line, or not naming what the entry lists
  kHiveUnreadable,  // a registry hive cannot be read: what the installation registered there is hidden
  kStepFailed,
  kIncomplete,     // every line went, but some steps could not be done
  kComplete,
};

struct UninstallReport {
  UninstallOutcome outcome = UninstallOutcome::kNotARequest;
  std::vector<std::string> linesLeftAlone;  // in the order they were met, the last line first
  std::string failedLine;                   // with kStepFailed
  std::size_t failedLineNumber = 0;         // its number in the log, the first line 1
  std::vector<std::string> notUndone;       // with kIncomplete: the lines whose step could not be done
  std::string displayName;                  // the caption of the final message
};

// Runs the uninstall the command line asks for, showing its messages; a conduit's registration
// goes only while no HotSync runs on the HotSync Manager the prefix runs (RunningHotSyncManager),
// or on `hotSync`.
UninstallReport Uninstall(const std::string& commandLine);
UninstallReport Uninstall(const std::string& commandLine, const HotSyncManager& hotSync);

// None when the command line is no uninstall request (the setup program then installs);
// otherwise the uninstall has run and this is the program's exit code: 0 when it was complete, 1
// when it was refused or could not start (no language library, no log) or a step failed.
std::optional<int> RunUninstall(const std::string& commandLine);

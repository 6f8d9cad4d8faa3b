// The uninstall: the setup program started with "-u<install log> -l<language library>" reads the
// install log (InstallLog.h) and undoes its lines from the last to the first, so that
// registrations go before their files, files before their folders, a shared file's count is
// lowered before its copy line decides whether the file goes, and the uninstall entry goes last.
//
// The log is a file anyone may have edited, so a line is acted on only where it stays within this
// installation: a path must lie in one of the folders an installation uses (the target folder,
// which holds the log; the system folder; the HotSync Manager's folder; the Programs menu and the
// two Startup folders), a folder line may also name an outer level of one of them (it is removed
// only when empty), an "Application: " line must name the uninstall entry whose command undoes
// this very log, and a library is unregistered only when the log also installed or counted it.
// Any other line is left alone and listed to the user at the end; the run goes on.
//
// Messages: "Couldn't find the language DLL. Uninstall failed." when the language library cannot
// be loaded; text 23 when the log cannot be opened; text 24 when a line is unknown or its undo
// fails (the log is kept, the lines after it are undone); text 25 captioned with the product's
// name when all is done (the log is then deleted). An empty log ends the run without a word.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct UninstallRequest {
  std::string logPath;
  std::string languageLibraryPath;
};

// "-u<log> -l<library>": at least three characters, starting with "-u" and holding " -l"; the
// log path lies between, the library path follows. None for any other command line.
std::optional<UninstallRequest> ParseUninstallRequest(const std::string& commandLine);

enum class UninstallOutcome {
  kNotARequest,
  kNoLanguageLibrary,
  kLogUnreadable,
  kLogEmpty,
  kStepFailed,
  kComplete,
};

struct UninstallReport {
  UninstallOutcome outcome = UninstallOutcome::kNotARequest;
  std::vector<std::string> linesLeftAlone;  // in the order they were met, the last line first
  std::string failedLine;                   // with kStepFailed
  std::string displayName;                  // the caption of the final message
};

// Runs the uninstall the command line asks for, showing its messages.
UninstallReport Uninstall(const std::string& commandLine);

// False when the command line is no uninstall request (the setup program then installs);
// otherwise the uninstall has run, whatever its outcome.
bool RunUninstall(const std::string& commandLine);

#include "installer/Setup.h"

#include <cctype>
#include <cstdint>
#include <optional>
#include <vector>

#include "installer/Answers.h"
#include "installer/BackgroundWindow.h"
#include "installer/FileOperations.h"
#include "installer/InstallScript.h"
#include "installer/LanguageLibrary.h"
#include "installer/Paths.h"
#include "installer/RegistryText.h"
#include "installer/Uninstall.h"
#include "installer/Wizard.h"
#include "platform/com/Com.h"
#include "platform/win/Prefix.h"
#include "platform/win/Registry.h"
#include "platform/win/WinMessageBox.h"
#include "platform/win/WinProcess.h"
#include "platform/win/WinShell.h"

namespace {

constexpr unsigned kTextComUnavailable = 4;
constexpr unsigned kTextNoStartupFolders = 29;
constexpr char kAnswersFlag[] = "-a";
constexpr char kTopScript[] = "00000001";

// The Startup folder of `kind`, made when missing; none when it cannot be had, with `link` the
// sentence naming a link on its way, through which nothing is made.
std::optional<std::string> StartupFolder(int kind, std::string* link) {
  char folder[MAX_PATH] = {};
  if (SHGetSpecialFolderPathA(nullptr, folder, kind, TRUE)) return std::string(folder);
  if (SHGetSpecialFolderPathA(nullptr, folder, kind, FALSE) && link->empty()) {
    if (const std::optional<std::string> level = win::LinkOnTheWay(folder, true)) {
      *link = "The Startup folder " + std::string(folder) + " cannot be made: " + *level +
              " is a symbolic link to another place, and nothing is made through one. The installation will "
              "terminate.";
    }
  }
  return std::nullopt;
}

// The language library the script names, placed in the Windows folder and loaded from there; none
// when it cannot be, with `why` the sentence that says why where one can be said.
std::optional<std::string> PlaceLanguageLibrary(const InstallProject& project, const std::string& setupFolder,
                                                std::string* why) {
  if (project.languageLibraryPackage < 0) return std::nullopt;
  char windows[MAX_PATH];
  const UINT length = GetWindowsDirectoryA(windows, sizeof windows);
  if (length == 0 || length >= sizeof windows) return std::nullopt;
  // Windows always has its folder; a machine made fresh here may not have it yet.
  const std::string folder(windows, length);
  if (!CreateFolderChain(folder, false)) {
    *why = "Making the folder " + folder + ": " + FolderChainProblem(folder) + ".";
    return std::nullopt;
  }
  const std::string placed = JoinPath(folder, project.languageLibrary);
  const std::string package = JoinPath(setupFolder, PackageFileName(project.languageLibraryPackage));
  if (!CopyFileByTime(package, placed, kCopyIfNewer, nullptr, false, false)) {
    const std::string link = LinkProblem(placed);
    *why = "Copying " + package + " to " + placed + ": " + (link.empty() ? win::ErrorSentence(GetLastError()) : link);
    return std::nullopt;
  }
  if (!LoadLanguageLibrary(placed)) {
    *why = "The language library " + placed + " cannot be loaded, or holds no caption (its text 15).";
    return std::nullopt;
  }
  return placed;
}

// A relative path taken from the working folder, as the user who typed it means it: a bare file
// name would otherwise be looked for in the Windows folder, as profile files are.
std::string FromWorkingFolder(const std::string& path) {
  const bool drive = path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
  if (path.empty() || drive || path[0] == '\\' || path[0] == '/') return path;
  char folder[MAX_PATH];
  const DWORD length = GetCurrentDirectoryA(sizeof folder, folder);
  if (length == 0 || length >= sizeof folder) return path;
  return JoinPath(std::string(folder, length), path);
}

struct Session {
  InstallProject project;
  ~Session() {
    FreeProject(&project);
    FreeLanguageLibrary();
  }
};

}  // namespace

LaunchCommand SplitLaunchCommand(const std::string& command) {
  const std::size_t first = command.find_first_not_of(" \t");
  if (first == std::string::npos || command[first] != '"') return {command, ""};
  const std::size_t close = command.find('"', first + 1);
  if (close == std::string::npos) return {command.substr(first + 1), ""};
  const std::size_t rest = command.find_first_not_of(" \t\r\n", close + 1);
  return {command.substr(first + 1, close - first - 1), rest == std::string::npos ? "" : command.substr(rest)};
}

bool LaunchWithShell(const LaunchCommand& command) {
  const HINSTANCE started = ShellExecuteA(nullptr, "open", command.program.c_str(),
                                          command.parameters.empty() ? nullptr : command.parameters.c_str(), nullptr,
                                          SW_SHOWNORMAL);
  return reinterpret_cast<std::intptr_t>(started) > 32;
}

bool SetupUninstalls(const std::string& commandLine) { return ParseUninstallRequest(commandLine).has_value(); }

bool SetupShowsWindows(const std::string& commandLine) {
  return !ParseUninstallRequest(commandLine) && commandLine.rfind(kAnswersFlag, 0) != 0;
}

int SetupMain(const std::string& commandLine, PageDriver* pages, const LaunchFn& launch) {
  char program[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, program, sizeof program);
  if (length == 0 || length >= sizeof program) return -1;
  const std::string programPath(program, length);
  const std::size_t slash = programPath.find_last_of("\\/");
  if (slash == std::string::npos) return -1;
  const std::string setupFolder = programPath.substr(0, slash + 1);

  // A registry file that is a link would take the registry's changes wherever it points.
  if (const std::string link = win::RegistryLinkProblem(); !link.empty()) {
    MessageBoxA(nullptr, (link + " Nothing is read or written through it; Setup ends.").c_str(), "", MB_OK | MB_ICONSTOP);
    return 1;
  }
  if (const std::optional<int> uninstalled = RunUninstall(commandLine)) return *uninstalled;

  std::optional<WizardAnswers> answers;
  if (commandLine.rfind(kAnswersFlag, 0) == 0) {
    const std::string path = FromWorkingFolder(commandLine.substr(sizeof kAnswersFlag - 1));
    std::string why;
    answers = ReadAnswers(path, &why);
    if (!answers) {
      MessageBoxA(nullptr, ("The answers file " + path + " cannot be read: " + why).c_str(), "", MB_OK | MB_ICONSTOP);
      return 1;
    }
  }

  Session session;
  const std::int32_t read = ReadProject(&session.project, JoinPath(setupFolder, kTopScript), true);
  if (read < 0) {
    MessageById(kTextNoScript, MB_OK, {static_cast<unsigned>(read)});
    return 1;
  }
  std::string why;
  const std::optional<std::string> language = PlaceLanguageLibrary(session.project, setupFolder, &why);
  if (!language) {
    // A machine without Palm Desktop (a prefix made fresh has not even a Windows folder) is told
    // so, in the words of the library as it lies in the setup folder, before what that lacks.
    std::vector<HotSyncUser> users;
    if (session.project.languageLibraryPackage >= 0 &&
        LoadLanguageLibrary(JoinPath(setupFolder, PackageFileName(session.project.languageLibraryPackage))) &&
        ReadHotSyncUsers(&users) == kHandheldNoPalmDesktop) {
      MessageById(kTextNoPalmDesktop, MB_OK);
      return 1;
    }
    FreeLanguageLibrary();
    const std::string text = FormatText(*ProgramText(kTextNoMessages), {0}) + (why.empty() ? "" : "\n" + why);
    MessageBoxA(nullptr, text.c_str(), LanguageCaption().c_str(), MB_OK);
    return 1;
  }

  // A hive that cannot be read hides what is registered there (Palm Desktop, an earlier
  // installation, the classes the provider writes): nothing is installed over it.
  if (const auto hive = UnreadableHive()) {
    MessageBoxA(nullptr, FormatText(*ProgramText(kTextSetupHiveUnreadable), {hive->first, hive->second}).c_str(),
                LanguageCaption().c_str(), MB_OK | MB_ICONSTOP);
    return 1;
  }

  WizardState state;
  state.project = &session.project;
  state.choices.setupFolder = setupFolder;
  state.choices.setupProgram = programPath;
  state.choices.languageLibrary = *language;
  std::string startupLink;
  const std::optional<std::string> common = StartupFolder(CSIDL_COMMON_STARTUP, &startupLink);
  const std::optional<std::string> user = StartupFolder(CSIDL_STARTUP, &startupLink);
  if (!startupLink.empty()) {
    MessageBoxA(nullptr, startupLink.c_str(), LanguageCaption().c_str(), MB_OK | MB_ICONSTOP);
    return 1;
  }
  if (common && user) {
    state.choices.commonStartupFolder = *common;
    state.choices.userStartupFolder = *user;
  } else {
    MessageById(kTextNoStartupFolders, MB_OK);
  }

  // An answers run ends with 1 whenever it did not install, so that a script can tell.
  if (FAILED(CoInitialize(nullptr))) {
    MessageById(kTextComUnavailable, MB_OK);
    return answers ? 1 : 0;
  }
  bool finished = false;
  int code = answers ? 1 : 0;
  if (SetupWizard(&state)) {
    if (answers) {
      AnswersDriver fromAnswers(*answers);
      finished = RunWizard(&state, fromAnswers);
      code = finished && !state.cancelled ? 0 : 1;
    } else {
      code = RunBackgroundWindow(&state, pages, &finished).value_or(0);
    }
  }
  CoUninitialize();

  if (finished && !state.cancelled && !state.result.launchCommand.empty() && launch) {
    launch(SplitLaunchCommand(state.result.launchCommand));
  }
  return code;
}

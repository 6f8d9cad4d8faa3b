#include "installer/PcInstall.h"

#include <algorithm>
#include <optional>

#include "installer/ConduitInstall.h"
#include "installer/ConduitRegistration.h"
#include "installer/FileOperations.h"
#include "installer/InstallLog.h"
#include "installer/LanguageLibrary.h"
#include "installer/PalmDesktop.h"
#include "installer/Paths.h"
#include "installer/RegistryText.h"
#include "platform/win/Registry.h"
#include "platform/win/WinFile.h"
#include "platform/win/WinMessageBox.h"
#include "platform/win/WinProcess.h"

namespace {

constexpr char kLogName[] = "install.log";
constexpr char kUninstallerName[] = "tvnu.exe";
// No temporary folder is known on this machine: the temporary log goes to the drive's root.
constexpr char kTemporaryFolder[] = "C:\\";

constexpr unsigned kTextFailed = 9;
constexpr unsigned kTextReplaceNewer = 26;
constexpr unsigned kTextHotSyncBusy = 27;
constexpr unsigned kTextNoHotSyncFolder = 28;
constexpr unsigned kTextUserFolders = 38;

// The run's folders, fixed once the PC part begins.
struct Run {
  const InstallChoices& choices;
  std::string masterTarget;
  std::string masterShortcuts;
};

std::optional<std::string> WindowsFolder(UINT (*query)(char*, UINT)) {
  char folder[MAX_PATH];
  const UINT length = query(folder, sizeof folder);
  if (length == 0 || length >= sizeof folder) return std::nullopt;
  return std::string(folder, length);
}

std::string EntryName(const InstallProject& project) {
  return FormatText("%s %s for PalmOS", {project.company, project.title});
}

std::string PackagePath(const InstallChoices& choices, int package) {
  return JoinPath(choices.setupFolder, PackageFileName(package));
}

bool IsBadPathName(const std::string& path) {
  SetLastError(ERROR_SUCCESS);
  if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) return false;
  const DWORD error = GetLastError();
  return error == ERROR_INVALID_NAME || error == ERROR_BAD_PATHNAME;
}

// The folder a previous installation of the same product was made into, from its uninstall entry.
std::optional<std::string> PreviousTarget(const InstallProject& project) {
  const std::optional<std::string> command = ReadRegistryText(
      HKEY_LOCAL_MACHINE, (std::string(kUninstallKey) + "\\" + EntryName(project)).c_str(), "UninstallString",
      kPathTextSize);
  if (!command) return std::nullopt;
  const std::size_t flag = command->find(" -u");
  if (flag == std::string::npos) return std::nullopt;
  const std::size_t start = flag + 3;
  const std::size_t log = command->find(kLogName, start);
  if (log == std::string::npos || log <= start + 1) return std::nullopt;
  std::string folder = command->substr(start, log - start - 1);
  if (folder.size() >= kPathTextSize) return std::nullopt;
  return folder;
}

std::string StemOf(const std::string& path) {
  const std::string name = FileNameOf(path);
  return name.substr(0, name.rfind('.'));
}

bool IsSharedConduitFile(const std::string& target) {
  return target.find(".dll") != std::string::npos || target.find(".ocx") != std::string::npos;
}

bool AskReplace(const std::string& target) {
  return MessageById(kTextReplaceNewer, MB_YESNO | MB_ICONQUESTION, {target}) == IDYES;
}

void RegisterConduitFile(const InstallProject& project, const GroupFileEntry& file, const std::string& target,
                         bool log) {
  ConduitEntry entry = file.conduit;
  const std::string keyName = entry.name.empty() ? FirstFreeConduitKey() : "Application" + entry.name;
  if (entry.comType == 1 && RegisterServer(target) && log) LogLine(kLogRegister, target);
  entry.conduitFile = file.name;
  std::string client;
  if (ExpandPath(project, entry.comClient, &client, 256, nullptr, false)) entry.comClient = client;
  if (entry.comType == 3) entry.comClient = target;
  // A registration that cannot be written leaves no log line; the installation goes on.
  RegisterConduit(keyName, entry);
}

bool PcInstallProject(const InstallProject& project, const Run& run, bool useMaster, bool top);

bool InstallComponents(const InstallProject& project, const Run& run) {
  if (!project.multiComponent) return true;
  for (const ComponentEntry& component : project.components) {
    if (!component.selected || !component.project) continue;
    if (!PcInstallProject(*component.project, run, component.masterFolder != 0, false)) return false;
  }
  return true;
}

bool InstallConduitGroup(const InstallProject& project, const Run& run) {
  if (ConduitFileCount(project) == 0) return true;
  const std::optional<std::string> folder = HotSyncFolder();
  if (!folder) {
    MessageById(kTextNoHotSyncFolder, MB_OK);
    return true;
  }
  const bool present = HotSyncWindowPresent();
  if (present && StopStartHotSync(true, false) != kHotSyncStopStartOk) return false;
  const bool installed = InstallGroup(project, run.choices, *folder, false, "", kGroupConduit, true);
  if (present) StopStartHotSync(false, true);
  return installed;
}

bool PcInstallProject(const InstallProject& project, const Run& run, bool useMaster, bool top) {
  const std::optional<std::string> system = WindowsFolder(GetSystemDirectoryA);
  if (!system || !InstallGroup(project, run.choices, *system, false, "", kGroupSystem, true)) return false;
  const std::string target = useMaster ? run.masterTarget : TargetFolder(project, top ? run.choices.targetFolder : "");
  if (!CreateFolderChain(target, true)) return false;
  const std::string shortcuts = useMaster ? run.masterShortcuts : ShortcutFolder(project);
  if (!InstallGroup(project, run.choices, target, true, shortcuts, kGroupApplication, true)) return false;
  return InstallConduitGroup(project, run) && InstallComponents(project, run);
}

bool CopyHandheldFilesToPc(const InstallProject& project, const Run& run, bool useMaster) {
  const std::string target = useMaster ? run.masterTarget : TargetFolder(project, "");
  if (project.copyPalmToPc) {
    for (const PalmFileEntry& file : project.palmFiles) {
      if (!CopyFileByTime(PackagePath(run.choices, file.package), JoinPath(target, file.name), kCopyIfNewer, nullptr,
                          false, true)) {
        return false;
      }
    }
  }
  if (!project.multiComponent) return true;
  for (const ComponentEntry& component : project.components) {
    if (!component.selected || !component.project) continue;
    if (!CopyHandheldFilesToPc(*component.project, run, component.masterFolder != 0)) return false;
  }
  return true;
}

// The command run after the wizard, or empty when it names no usable program.
std::string LaunchCommand(const InstallProject& project, const std::string& masterTarget) {
  std::string command;
  if (!ExpandPath(project, project.launch, &command, kPathTextSize, masterTarget.c_str(), false) || command.empty()) {
    return "";
  }
  std::string program = command;
  const std::size_t open = command.find('"');
  if (open != std::string::npos) {
    const std::size_t close = command.find('"', open + 1);
    program = command.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
  }
  return IsBadPathName(program) ? "" : command;
}

// The uninstaller beside Windows and the uninstall entry that starts it on the target folder's log.
void PrepareUninstall(const InstallProject& project, const Run& run) {
  const std::optional<std::string> windows = WindowsFolder(GetWindowsDirectoryA);
  if (!windows) return;
  const std::string uninstaller = JoinPath(*windows, kUninstallerName);
  (void)CopyFileByTime(run.choices.setupProgram, uninstaller, kCopyIfNewer, nullptr, false, false);
  const std::string name = EntryName(project);
  // Windows always has the Uninstall key; a fresh machine here may not, so it is made with the entry.
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, (std::string(kUninstallKey) + "\\" + name).c_str(), 0, nullptr, 0,
                      KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return;
  }
  const std::string command =
      FormatText("%s -u%s\\%s -l%s", {uninstaller, run.masterTarget, kLogName, run.choices.languageLibrary});
  (void)(WriteRegistryText(key, "DisplayName", name) && WriteRegistryText(key, "UninstallString", command) &&
         WriteRegistryText(key, "InstallPath", run.masterTarget));
  RegCloseKey(key);
}

// The key the installed program refuses to start without. Its values are the program's own: an
// existing key is left as it is, and the uninstall keeps it with the user's data.
void CreateProductKey(const InstallProject& project) {
  HKEY key = nullptr;
  const std::string path = "Software\\" + project.company + "\\" + project.title;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) ==
      ERROR_SUCCESS) {
    RegCloseKey(key);
  }
}

}  // namespace

std::string TargetFolder(const InstallProject& project, const std::string& chosen) {
  if (!chosen.empty()) {
    // The log's path and the uninstall command join the folder with a backslash of their own.
    std::string folder = chosen;
    while (folder.size() > 3 && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
    return folder;
  }
  if (std::optional<std::string> previous = PreviousTarget(project); previous && !previous->empty()) return *previous;
  std::string folder;
  if (ExpandPath(project, project.targetTemplate, &folder, kPathTextSize, nullptr, false) && !folder.empty()) {
    return folder;
  }
  const std::string programFiles =
      ReadRegistryText(HKEY_LOCAL_MACHINE, kCurrentVersionKey, "ProgramFilesDir", kPathTextSize)
          .value_or("C:\\Program Files");
  return programFiles + "\\" + project.company + "\\" + project.title;
}

std::string ShortcutFolder(const InstallProject& project) {
  const std::string programs = ProgramsMenuFolder();
  std::string below;
  if (ExpandTitle(project, project.shortcutTemplate, &below, kPathTextSize)) {
    const std::string folder = ReduceBackslashes(programs + "\\" + below);
    if (!IsBadPathName(folder)) return folder;
  }
  return programs + "\\" + project.title + " " + project.version;
}

bool InstallGroup(const InstallProject& project, const InstallChoices& choices, const std::string& root,
                  bool withShortcuts, const std::string& shortcutFolder, int group, bool log) {
  const GroupFiles& files = project.groups[group];
  if (!CreateFolderChain(root, log)) return false;
  for (const std::string& folder : files.folders) {
    if (!folder.empty() && !CreateFolderChain(JoinPath(root, folder), log)) return false;
  }
  const bool hasConduit = std::any_of(files.files.begin(), files.files.end(),
                                      [](const GroupFileEntry& file) { return file.kind == kFileConduit; });
  while (hasConduit && HotSyncBusy()) {
    if (MessageById(kTextHotSyncBusy, MB_OKCANCEL | MB_ICONWARNING) != IDOK) return false;
  }
  std::vector<std::string> targets;
  bool shortcutFolderReady = false;
  for (const GroupFileEntry& file : files.files) {
    const std::string* folder = FolderOfFile(project, group, file);
    if (!folder) return false;
    const std::string target = ReduceBackslashes(root + "\\" + *folder + "\\" + file.name);
    targets.push_back(target);
    const bool shared = group == kGroupSystem || (group == kGroupConduit && IsSharedConduitFile(target));
    if (!CopyFileByTime(PackagePath(choices, file.package), target, file.mode, AskReplace, shared, log)) return false;
    if (!withShortcuts) continue;
    const std::string link = StemOf(target) + ".lnk";
    if (file.shortcut) {
      if (!shortcutFolderReady) {
        int created = 0;
        if (!CreateFolderChain(shortcutFolder, false, &created)) return false;
        if (log) LogFolderChain(shortcutFolder, created);
        shortcutFolderReady = true;
      }
      CreateShortcut(target, link, shortcutFolder);
    }
    const std::string& startup = file.startup == 1   ? choices.userStartupFolder
                                 : file.startup == 2 ? choices.commonStartupFolder
                                                     : std::string();
    if (!startup.empty()) CreateShortcut(target, link, startup);
  }
  for (std::size_t i = 0; i < files.files.size(); ++i) {
    const GroupFileEntry& file = files.files[i];
    if (file.kind == kFileConduit) {
      RegisterConduitFile(project, file, targets[i], log);
    } else if (file.kind == kFileComServer && file.registerServer && RegisterServer(targets[i]) && log) {
      LogLine(kLogRegister, targets[i]);
    }
  }
  return true;
}

InstallResult RunPcInstallation(const InstallProject& project, const InstallChoices& choices,
                                const InstallProgress& progress) {
  InstallResult result;
  ResetRebootRequired();
  for (std::size_t user = 0; user < choices.users.size(); ++user) {
    if (choices.users[user].selected && !PalmInstallTest(project, choices.setupFolder, choices.users, user)) {
      MessageById(kTextUserFolders, MB_OK | MB_ICONSTOP, {choices.users[user].name});
      result.outcome = InstallOutcome::kBack;
      return result;
    }
  }
  for (std::size_t user = 0; user < choices.users.size(); ++user) {
    if (choices.users[user].selected && !PalmInstall(project, choices.setupFolder, choices.users, user)) {
      MessageById(kTextFailed, MB_OK | MB_ICONSTOP);
      return result;
    }
  }
  if (progress) progress(100);

  Run run{choices, TargetFolder(project, choices.targetFolder), ""};
  const std::string temporaryLog = JoinPath(kTemporaryFolder, kLogName);
  const std::string targetLog = JoinPath(run.masterTarget, kLogName);
  (void)SetLogFile(temporaryLog, true);
  const bool upgrade = PathExists(targetLog);
  if (!upgrade) LogLine(kLogApplication, EntryName(project));
  run.masterShortcuts = ShortcutFolder(project);
  if (!PcInstallProject(project, run, true, true)) {
    // What was installed is taken back by the uninstall, which needs its entry and the log.
    PrepareUninstall(project, run);
    (void)AppendLog(temporaryLog, targetLog);
    MessageById(kTextFailed, MB_OK | MB_ICONSTOP);
    return result;
  }
  result.launchCommand = LaunchCommand(project, run.masterTarget);
  (void)CopyHandheldFilesToPc(project, run, true);
  PrepareUninstall(project, run);
  CreateProductKey(project);
  (void)AppendLog(temporaryLog, targetLog);
  result.outcome = RebootRequired() ? InstallOutcome::kInstalledRestart : InstallOutcome::kInstalled;
  return result;
}

#include "installer/PcInstall.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>

#include "installer/ConduitInstall.h"
#include "installer/ConduitRegistration.h"
#include "installer/FileOperations.h"
#include "installer/InstallLog.h"
#include "installer/LanguageLibrary.h"
#include "installer/PackageList.h"
#include "installer/PalmDesktop.h"
#include "installer/Paths.h"
#include "installer/RegistryText.h"
#include "installer/Text.h"
#include "installer/Uninstall.h"
#include "platform/win/Prefix.h"
#include "platform/win/Registry.h"
#include "platform/win/WinFile.h"
#include "platform/win/WinMessageBox.h"
#include "platform/win/WinProcess.h"
#include "platform/win/WinShell.h"

namespace {

constexpr char kLogName[] = "install.log";

constexpr unsigned kTextFailed = 9;
constexpr unsigned kTextReplaceNewer = 26;
constexpr unsigned kTextHotSyncBusy = 27;
constexpr unsigned kTextNoHotSyncFolder = 28;
constexpr unsigned kTextUserFolders = 38;

// The run's folders, fixed once the PC part begins, and what it met on its way.
struct Run {
  const InstallChoices& choices;
  std::string masterTarget;
  std::string masterShortcuts;
  GroupRun group;  // the first failure, and the user's data kept or made
  std::string uninstallerMade;  // the uninstaller, when this run put it where none was
};

// Where a group's file goes: `name` in `folder` below the group's root.
std::string GroupFileTarget(const std::string& root, const std::string& folder, const std::string& name) {
  return ReduceBackslashes(root + "\\" + folder + "\\" + name);
}

// The reason of the last failed system call, as the system says it.
std::string Reason() { return win::ErrorSentence(GetLastError()); }

// The first failure is the one the run reports.
bool Fail(GroupRun* run, const std::string& why) {
  if (run->failure.empty()) run->failure = why;
  return false;
}

bool Fail(Run* run, const std::string& why) { return Fail(&run->group, why); }

std::optional<std::string> WindowsFolder(UINT (*query)(char*, UINT)) {
  char folder[MAX_PATH];
  const UINT length = query(folder, sizeof folder);
  if (length == 0 || length >= sizeof folder) return std::nullopt;
  return std::string(folder, length);
}

std::string EntryName(const InstallProject& project) {
  return FormatText("%s %s for PalmOS", {project.company, project.title});
}

std::string EntryKey(const InstallProject& project) { return std::string(kUninstallKey) + "\\" + EntryName(project); }

std::string PackagePath(const InstallChoices& choices, int package) {
  return JoinPath(choices.setupFolder, PackageFileName(package));
}

bool IsBadPathName(const std::string& path) {
  SetLastError(ERROR_SUCCESS);
  if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) return false;
  const DWORD error = GetLastError();
  return error == ERROR_INVALID_NAME || error == ERROR_BAD_PATHNAME;
}

// The folder a previous installation of the same product was made into: the folder of the log its
// uninstall entry's command undoes, read back whole.
std::optional<std::string> PreviousTarget(const InstallProject& project) {
  const std::optional<std::string> command =
      ReadRegistryText(HKEY_LOCAL_MACHINE, EntryKey(project).c_str(), "UninstallString", kUninstallCommandSize);
  if (!command) return std::nullopt;
  const std::optional<UninstallRequest> request = ParseUninstallCommand(*command);
  const std::string tail = std::string("\\") + kLogName;
  if (!request || request->logPath.size() <= tail.size() ||
      !EqualNoCase(request->logPath.substr(request->logPath.size() - tail.size()), tail)) {
    return std::nullopt;
  }
  std::string folder = request->logPath.substr(0, request->logPath.size() - tail.size());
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

// Why a library's own registration failed, as a sentence.
std::string ServerFailure(const std::string& target, HRESULT answered) {
  if (answered == HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND)) return "Registering " + target + ": it cannot be loaded.";
  return "Registering " + target + ": its registration answered " + ServerAnswer(answered);
}

// The conduit's registration with the HotSync Manager, and for a server conduit the library's
// own. False with the failure in `why`.
bool RegisterConduitFile(const InstallProject& project, const GroupFileEntry& file, const std::string& target,
                         bool log, std::string* why) {
  ConduitEntry entry = file.conduit;
  const std::string keyName = entry.name.empty() ? FirstFreeConduitKey() : "Application" + entry.name;
  if (entry.comType == 1) {
    HRESULT answered = 0;
    if (!RegisterServer(target, &answered)) {
      *why = ServerFailure(target, answered);
      return false;
    }
    if (log) LogLine(kLogRegister, target);
  }
  entry.conduitFile = file.name;
  std::string client;
  if (ExpandPath(project, entry.comClient, &client, 256, nullptr, false)) entry.comClient = client;
  if (entry.comType == 3) entry.comClient = target;
  // A registration that cannot be written leaves no log line, and fails the installation.
  SetLastError(ERROR_SUCCESS);
  if (RegisterConduit(keyName, entry)) return true;
  *why = "Registering the conduit " + file.name + " with the HotSync Manager: " +
         (GetLastError() == ERROR_SUCCESS ? "its registry key could not be written." : Reason());
  return false;
}

bool PcInstallProject(const InstallProject& project, Run* run, bool useMaster, bool top);

bool InstallComponents(const InstallProject& project, Run* run) {
  if (!project.multiComponent) return true;
  for (const ComponentEntry& component : project.components) {
    if (!component.selected || !component.project) continue;
    if (!PcInstallProject(*component.project, run, component.masterFolder != 0, false)) return false;
  }
  return true;
}

bool InstallConduitGroup(const InstallProject& project, Run* run) {
  if (ConduitFileCount(project) == 0) return true;
  const std::optional<std::string> folder = HotSyncFolder();
  if (!folder) {
    MessageById(kTextNoHotSyncFolder, MB_OK);
    return true;
  }
  const HotSyncManager& hotSync = *run->group.hotSync;
  const bool present = HotSyncWindowPresent(hotSync);
  if (present && StopStartHotSync(hotSync, true, false) != kHotSyncStopStartOk) {
    return Fail(run, "Stopping the HotSync Manager before its conduits change: it was not stopped.");
  }
  const bool installed = InstallGroup(project, run->choices, *folder, false, "", kGroupConduit, true, &run->group);
  if (present) StopStartHotSync(hotSync, false, true);
  return installed;
}

bool PcInstallProject(const InstallProject& project, Run* run, bool useMaster, bool top) {
  const std::optional<std::string> system = WindowsFolder(GetSystemDirectoryA);
  if (!system) return Fail(run, "Finding the system folder: it is not known.");
  if (!InstallGroup(project, run->choices, *system, false, "", kGroupSystem, true, &run->group)) return false;
  const std::string target = useMaster ? run->masterTarget : TargetFolder(project, top ? run->choices.targetFolder : "");
  if (!CreateFolderChain(target, true)) {
    return Fail(run, "Making the folder " + target + ": " + FolderChainProblem(target) + ".");
  }
  const std::string shortcuts = useMaster ? run->masterShortcuts : ShortcutFolder(project);
  if (!InstallGroup(project, run->choices, target, true, shortcuts, kGroupApplication, true, &run->group)) return false;
  return InstallConduitGroup(project, run) && InstallComponents(project, run);
}

bool CopyHandheldFilesToPc(const InstallProject& project, Run* run, bool useMaster) {
  const std::string target = useMaster ? run->masterTarget : TargetFolder(project, "");
  if (project.copyPalmToPc) {
    for (const PalmFileEntry& file : project.palmFiles) {
      const std::string source = PackagePath(run->choices, file.package);
      const std::string copy = JoinPath(target, file.name);
      if (PathExists(copy)) run->group.existed.push_back(copy);
      if (!CopyFileByTime(source, copy, kCopyIfNewer, nullptr, false, true)) {
        const std::string link = LinkProblem(copy);
        return Fail(run, "Copying " + source + " to " + copy + ": " + (link.empty() ? Reason() : link));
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

// A list value of the uninstall entry: entries separated by '|', which no path holds.
std::vector<std::string> SplitList(const std::string& text) {
  std::vector<std::string> entries;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('|', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) entries.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return entries;
}

std::string JoinList(const std::vector<std::string>& entries) {
  std::string text;
  for (const std::string& entry : entries) text += (text.empty() ? "" : "|") + entry;
  return text;
}

// The full paths of the files the project and its selected components install, as the copy steps
// place them (the user's data is none of them): what the list beside the uninstaller names.
void AddPackageFiles(const InstallProject& project, const Run& run, bool useMaster, bool top,
                     std::vector<std::string>* files) {
  const std::string target = useMaster ? run.masterTarget : TargetFolder(project, top ? run.choices.targetFolder : "");
  std::optional<std::string> roots[kGroupCount];
  roots[kGroupApplication] = target;
  roots[kGroupSystem] = WindowsFolder(GetSystemDirectoryA);
  roots[kGroupConduit] = HotSyncFolder();
  for (int group = 0; group < kGroupCount; ++group) {
    for (const GroupFileEntry& file : project.groups[group].files) {
      const std::string* folder = FolderOfFile(project, group, file);
      if (roots[group] && folder && file.mode != kCopyUserData) {
        files->push_back(GroupFileTarget(*roots[group], *folder, file.name));
      }
    }
  }
  if (project.copyPalmToPc) {
    for (const PalmFileEntry& file : project.palmFiles) files->push_back(JoinPath(target, file.name));
  }
  if (!project.multiComponent) return;
  for (const ComponentEntry& component : project.components) {
    if (component.selected && component.project) {
      AddPackageFiles(*component.project, run, component.masterFolder != 0, false, files);
    }
  }
}

// Whether the product's uninstall entry undoes the log at `log`.
bool EntryUndoesLog(const InstallProject& project, const std::string& log) {
  const std::optional<std::string> command =
      ReadRegistryText(HKEY_LOCAL_MACHINE, EntryKey(project).c_str(), "UninstallString", kUninstallCommandSize);
  const std::optional<UninstallRequest> request = command ? ParseUninstallCommand(*command) : std::nullopt;
  return request && EqualNoCase(request->logPath, log);
}

// A list the product's uninstall entry keeps: the shared files or the conduit creators.
std::vector<std::string> EntryList(const InstallProject& project, const char* name) {
  const std::size_t size = name == std::string_view(kEntrySharedFiles) ? kUninstallCommandSize * 16 : kUninstallCommandSize;
  return SplitList(ReadRegistryText(HKEY_LOCAL_MACHINE, EntryKey(project).c_str(), name, size).value_or(""));
}

// What this installation put outside its target folder, read from its log: the files it copied,
// counted, registered or made shortcuts of in the shared folders, and the creators of the conduits
// it registered. The uninstall acts on nothing else there, whatever a log says.
void NoteSharedEntries(const std::string& log, const std::string& target, std::vector<std::string>* files,
                       std::vector<std::string>* creators) {
  const std::optional<std::string> text = ReadLogText(log);
  if (!text) return;
  const std::string inside = target + "\\";
  auto add = [](std::vector<std::string>* list, const std::string& entry) {
    if (std::none_of(list->begin(), list->end(), [&](const std::string& e) { return EqualNoCase(e, entry); })) {
      list->push_back(entry);
    }
  };
  for (const std::string& line : LogTextLines(*text)) {
    std::string value;
    if (TaggedValue(line, kLogInstallConduit, &value)) {
      add(creators, value);
      continue;
    }
    for (const char* tag : {kLogCopyFile, kLogModifyShared, kLogCreateShortcut, kLogRegister}) {
      if (!TaggedValue(line, tag, &value)) continue;
      if (tag == kLogModifyShared) value = value.substr(0, value.find('|'));
      if (!(value.size() > inside.size() && EqualNoCase(value.substr(0, inside.size()), inside))) add(files, value);
    }
  }
}

// The uninstaller beside Windows and the uninstall entry that starts it on the target folder's
// log, with what the installation put in shared folders. False, with the step and reason, when
// any of it cannot be made: an installation that cannot be uninstalled has failed.
bool PrepareUninstall(const InstallProject& project, Run* run, const std::string& log, bool* entryMade) {
  const std::optional<std::string> windows = WindowsFolder(GetWindowsDirectoryA);
  if (!windows) return Fail(run, "Finding the Windows folder for the uninstaller: it is not known.");
  const std::string uninstaller = JoinPath(*windows, kUninstallerName);
  // One that was there is an earlier installation's, and stays whatever this run does.
  if (!PathExists(uninstaller)) run->uninstallerMade = uninstaller;
  if (!CopyFileByTime(run->choices.setupProgram, uninstaller, kCopyIfNewer, nullptr, false, false)) {
    const std::string link = LinkProblem(uninstaller);
    return Fail(run, "Copying the uninstaller to " + uninstaller + ": " + (link.empty() ? Reason() : link));
  }
  const std::string list = JoinPath(*windows, kPackageListName);
  std::vector<std::string> packageFiles;
  AddPackageFiles(project, *run, true, true, &packageFiles);
  if (PathExists(list)) run->group.existed.push_back(list);
  if (!LeavePackageList(list, packageFiles)) {
    const std::string link = LinkProblem(list);
    return Fail(run, "Writing the list of the package's files " + list + ": " + (link.empty() ? Reason() : link));
  }
  const std::string key = EntryKey(project);
  std::vector<std::string> files = EntryList(project, kEntrySharedFiles);
  std::vector<std::string> creators = EntryList(project, kEntryCreators);
  NoteSharedEntries(log, run->masterTarget, &files, &creators);
  HKEY opened = nullptr;
  *entryMade = RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS;
  if (!*entryMade) RegCloseKey(opened);
  // Windows always has the Uninstall key; a fresh machine here may not, so it is made with the entry.
  HKEY entry = nullptr;
  if (const LONG made = RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                        &entry, nullptr);
      made != ERROR_SUCCESS) {
    *entryMade = false;
    return Fail(run, "Writing the uninstall entry " + key + ": " + win::ErrorSentence(made));
  }
  const std::string command =
      UninstallCommand(uninstaller, {JoinPath(run->masterTarget, kLogName), run->choices.languageLibrary});
  // The command last: an entry that starts the uninstall holds all it needs to tell this
  // product's files and conduits from another's, whatever ends this run.
  const bool written = WriteRegistryText(entry, "DisplayName", EntryName(project)) &&
                       WriteRegistryText(entry, "InstallPath", run->masterTarget) &&
                       WriteRegistryText(entry, kEntrySharedFiles, JoinList(files)) &&
                       WriteRegistryText(entry, kEntryCreators, JoinList(creators)) &&
                       WriteRegistryText(entry, "UninstallString", command);
  const std::string why = written ? "" : Reason();
  RegCloseKey(entry);
  if (!written) return Fail(run, "Writing the values of the uninstall entry " + key + ": " + why);
  return true;
}

// The key the installed program refuses to start without. Its values are the program's own: an
// existing key is left as it is, and the uninstall keeps it with the user's data.
bool CreateProductKey(const InstallProject& project, Run* run, bool* made) {
  const std::string path = "Software\\" + project.company + "\\" + project.title;
  HKEY key = nullptr;
  *made = RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS;
  if (!*made) {
    RegCloseKey(key);
    return true;
  }
  if (const LONG created = RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                           &key, nullptr);
      created != ERROR_SUCCESS) {
    *made = false;
    return Fail(run, "Making the program's registry key " + path + ": " + win::ErrorSentence(created) +
                         " The program does not start without it.");
  }
  RegCloseKey(key);
  return true;
}

// Takes back what a failed run did, from the lines it logged, the last first, and gives the log
// back as it was before the run (`earlierLog`; none: there was no log). What an earlier
// installation into the same folder logged is that installation's and stays, and so does a file
// that was there before the run copied over it: what it held cannot be given back. Answers what
// could not be taken back, each with its reason.
std::vector<std::string> TakeBackRun(const std::vector<std::string>& lines, const std::optional<std::string>& earlierLog,
                                     const std::string& log, const GroupRun& group) {
  std::vector<std::string> left;
  // A call that failed without saying why is named without a reason of the system's.
  auto note = [&](const std::string& what) {
    left.push_back(GetLastError() == ERROR_SUCCESS ? what : what + ": " + Reason());
  };
  const std::vector<std::string> earlier = LogTextLines(earlierLog.value_or(""));
  auto earlierHas = [&](const std::string& line) {
    return std::find(earlier.begin(), earlier.end(), line) != earlier.end();
  };
  auto listed = [](const std::vector<std::string>& list, const std::string& path) {
    return std::find(list.begin(), list.end(), path) != list.end();
  };
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    std::string value;
    SetLastError(ERROR_SUCCESS);
    if (TaggedValue(*line, kLogModifyShared, &value)) {
      const std::string path = value.substr(0, value.find('|'));
      if (SharedCount(path) && !ChangeShared(path, -1, false, false)) note("The shared count of " + path);
      continue;
    }
    if (earlierHas(*line)) continue;
    if (TaggedValue(*line, kLogInstallConduit, &value)) {
      const auto creator = static_cast<std::uint32_t>(std::strtoll(value.c_str(), nullptr, 10));
      if (FindConduit(creator) && !RemoveConduit(creator)) note("The conduit registration " + value);
    } else if (TaggedValue(*line, kLogRegister, &value)) {
      std::string why;
      if (!UnregisterServer(value, &why)) left.push_back("The registration of " + value + ": " + why);
    } else if (TaggedValue(*line, kLogCopyFile, &value) || TaggedValue(*line, kLogCreateShortcut, &value)) {
      if (listed(group.existed, value)) continue;
      const std::optional<std::uint32_t> count = SharedCount(value);
      if (count && *count > 0) continue;
      if (count && !ChangeShared(value, 0, true, false)) note("The shared count of " + value);
      if (!win::PassesThroughLink(value, false) && PathExists(value) && !DeleteFileA(value.c_str())) {
        note("The file " + value);
      }
    }
  }
  for (const std::string& made : group.madeData) {
    SetLastError(ERROR_SUCCESS);
    if (PathExists(made) && !DeleteFileA(made.c_str())) note("The file " + made);
  }
  SetLastError(ERROR_SUCCESS);
  if (earlierLog ? !WriteLogText(log, *earlierLog) : PathExists(log) && !DeleteFileA(log.c_str())) {
    note("The install log " + log + " as it was before this installation");
  }
  // The folders last: the log was in one of them.
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    std::string value;
    SetLastError(ERROR_SUCCESS);
    if (TaggedValue(*line, kLogCreateFolder, &value) && !earlierHas(*line) && !win::PassesThroughLink(value, false) &&
        IsFolder(value) && !RemoveDirectoryA(value.c_str())) {
      note("The folder " + value);
    }
  }
  return left;
}

// Whether the install log in `folder` is another product's: one with lines, none of them this
// product's "Application: " line, that this product's uninstall entry does not undo either.
// Appending to it would hand that product's files to this product's uninstall.
bool HoldsAnotherProductsLog(const InstallProject& project, const std::string& folder) {
  const std::string log = JoinPath(folder, kLogName);
  if (!PathExists(log)) return false;
  const std::string own = kLogApplication + EntryName(project);
  if (const std::optional<std::string> text = ReadLogText(log)) {
    const std::vector<std::string> lines = LogTextLines(*text);
    if (lines.empty() || std::find(lines.begin(), lines.end(), own) != lines.end()) return false;
  }
  return !EntryUndoesLog(project, log);
}

// The count lines a log cut short lost: for each shared file that the product's uninstall entry
// for this log lists, that holds a count and that the log names in no count line, one line of
// the count the earlier installation raised (and its copy's line, when the log lost that too). Without them the uninstall would leave that count,
// and the file, behind. A file counted by the earlier installation more than once is restored
// once: the log cannot tell how often.
std::vector<std::string> LostCountLines(const InstallProject& project, const std::string& log,
                                        const std::string& text) {
  if (!EntryUndoesLog(project, log)) return {};
  const std::vector<std::string> lines = LogTextLines(text);
  std::vector<std::string> lost;
  for (const std::string& file : EntryList(project, kEntrySharedFiles)) {
    const std::optional<std::uint32_t> count = SharedCount(file);
    if (!count || *count == 0) continue;
    auto names = [&](const char* tag) {
      return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
        std::string value;
        return TaggedValue(line, tag, &value) && EqualNoCase(value.substr(0, value.find('|')), file);
      });
    };
    if (names(kLogModifyShared)) continue;
    // A file the log names not at all lost its copy's line too, which a run finding the file in
    // place does not log again: without it the uninstall would lower the count and keep the file.
    if (!names(kLogCopyFile)) lost.push_back(kLogCopyFile + file);
    lost.push_back(kLogModifyShared + file + "|1");
  }
  return lost;
}

// The lines of a log's text that can be read whole: a last line a run did not finish goes, and so
// does a line holding a NUL byte, which a write the system cut short leaves. What they named this
// run logs again as it finds it in place.
std::string WholeLines(const std::string& text) {
  std::string whole;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string::npos) break;
    const std::string line = text.substr(start, end + 1 - start);
    if (line.find('\0') == std::string::npos) whole += line;
    start = end + 1;
  }
  return whole;
}

// Makes the target folder's install.log the run's log: each line reaches it as its change is
// made, so that a run cut short leaves them for the next run and for the uninstall. *earlier is
// what the log held before (none: it was not there). A last line that a run cut short did not
// finish is dropped, and a log without this product's "Application: " line (a new one, or one
// whose run was cut short before that line) gets it first.
bool OpenTargetLog(const InstallProject& project, Run* run, const std::string& log, std::optional<std::string>* earlier) {
  int created = 0;
  if (!CreateFolderChain(run->masterTarget, false, &created)) {
    return Fail(run, "Making the folder " + run->masterTarget + ": " + FolderChainProblem(run->masterTarget) + ".");
  }
  if (const std::string link = LinkProblem(log); !link.empty()) {
    return Fail(run, "Writing the install log " + log + ": " + link);
  }
  if (PathExists(log)) {
    *earlier = ReadLogText(log);
    if (!*earlier) return Fail(run, "Reading the install log " + log + ": " + Reason());
    if (std::string whole = WholeLines(**earlier); whole.size() != (*earlier)->size()) {
      if (!WriteLogText(log, whole)) {
        return Fail(run, "Dropping the unfinished lines of the install log " + log + ": " + Reason());
      }
      *earlier = std::move(whole);
    }
  }
  if (const std::vector<std::string> lost = LostCountLines(project, log, earlier->value_or("")); !lost.empty()) {
    // Logged again as the earlier installation's own, not this run's: a failed run keeps them.
    std::string text = earlier->value_or("");
    const std::vector<std::string> lines = LogTextLines(text);
    if (std::find(lines.begin(), lines.end(), kLogApplication + EntryName(project)) == lines.end()) {
      text = kLogApplication + EntryName(project) + "\r\n" + text;
    }
    for (const std::string& line : lost) text += line + "\r\n";
    if (!WriteLogText(log, text)) {
      return Fail(run, "Writing the shared counts it lacks into the install log " + log + ": " + Reason());
    }
    *earlier = std::move(text);
  }
  if (!SetLogFile(log, false)) return Fail(run, "Writing the install log " + log + ": its path is too long.");
  const std::vector<std::string> lines = LogTextLines(earlier->value_or(""));
  if (std::find(lines.begin(), lines.end(), kLogApplication + EntryName(project)) == lines.end()) {
    LogLine(kLogApplication, EntryName(project));
  }
  LogFolderChain(run->masterTarget, created);
  return true;
}

std::string FailedText(const std::string& why) {
  const std::string text = LanguageText(kTextFailed).value_or("The installation failed.");
  return why.empty() ? text : text + "\n" + why;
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

namespace {

// The longest path, below the target folder, of what the project and its components that share
// the folder put there: the program group's files, the handheld files copied there, the log.
std::size_t LongestNameBelowTarget(const InstallProject& project) {
  std::size_t longest = std::string(kLogName).size();
  const GroupFiles& files = project.groups[kGroupApplication];
  for (const GroupFileEntry& file : files.files) {
    const std::string* folder = FolderOfFile(project, kGroupApplication, file);
    const std::string below = folder && !folder->empty() ? *folder + "\\" + file.name : file.name;
    longest = std::max(longest, below.size());
  }
  if (project.copyPalmToPc) {
    for (const PalmFileEntry& file : project.palmFiles) longest = std::max(longest, file.name.size());
  }
  if (project.multiComponent) {
    for (const ComponentEntry& component : project.components) {
      if (component.project && component.masterFolder) {
        longest = std::max(longest, LongestNameBelowTarget(*component.project));
      }
    }
  }
  return longest;
}

}  // namespace

std::optional<std::string> TargetFolderProblem(const InstallProject& project, const std::string& folder) {
  auto separator = [](char c) { return c == '\\' || c == '/'; };
  const std::string drives = win::PrefixDrives();
  if (folder.size() < 3 || !std::isalpha(static_cast<unsigned char>(folder[0])) || folder[1] != ':' ||
      !separator(folder[2])) {
    return "it is not a full path on a drive of this computer, such as C:\\Program Files\\" + project.title + ".";
  }
  const char drive = static_cast<char>(std::toupper(static_cast<unsigned char>(folder[0])));
  if (drives.find(drive) == std::string::npos) {
    return std::string("this computer has no drive ") + drive + ":.";
  }
  std::vector<std::string> names;
  std::size_t start = 3;
  while (start <= folder.size()) {
    std::size_t end = start;
    while (end < folder.size() && !separator(folder[end])) ++end;
    const std::string name = folder.substr(start, end - start);
    if (name == "." || name == "..") return "it holds a \".\" or \"..\" level.";
    if (!name.empty()) names.push_back(name);
    start = end + 1;
  }
  if (names.empty()) return std::string("it is the root of drive ") + drive + ":.";
  if (IsBadPathName(folder)) return "it holds characters a folder name cannot hold.";
  if (const std::optional<std::string> windows = WindowsFolder(GetWindowsDirectoryA)) {
    const std::string inside = ReduceBackslashes(*windows + "\\");
    const std::string candidate = ReduceBackslashes(folder + "\\");
    if (candidate.size() >= inside.size() && EqualNoCase(candidate.substr(0, inside.size()), inside)) {
      return "it is the Windows folder or a folder in it.";
    }
  }
  std::string trimmed = folder;
  while (!trimmed.empty() && separator(trimmed.back())) trimmed.pop_back();
  const std::size_t room = kPathTextSize - 1 - 1 - LongestNameBelowTarget(project);
  if (trimmed.size() > room) {
    return "it is longer than the " + std::to_string(room) + " characters a folder can have for this installation.";
  }
  if (win::PassesThroughLink(trimmed, true)) return "it leads through a symbolic link to another place.";
  const std::string log = JoinPath(trimmed, kLogName);
  if (const std::string link = LinkProblem(log); !link.empty()) {
    return "its install log " + log + " cannot be written: " + link;
  }
  if (HoldsAnotherProductsLog(project, trimmed)) {
    return "it holds the install log of another product, " + log + ".";
  }
  return std::nullopt;
}

namespace {

std::string ShortcutFailure(const std::string& folder, const std::string& name) {
  const std::string shortcut = JoinPath(folder, name);
  const std::string link = win::PassesThroughLink(folder, true) ? LinkProblem(folder) : LinkProblem(shortcut);
  return "Making the shortcut " + shortcut + ": " + (link.empty() ? Reason() : link);
}

// The group's root and the folders it names below it.
bool MakeGroupFolders(const GroupFiles& files, const std::string& root, bool log, GroupRun* run) {
  if (!CreateFolderChain(root, log)) return Fail(run, "Making the folder " + root + ": " + FolderChainProblem(root) + ".");
  for (const std::string& folder : files.folders) {
    const std::string path = JoinPath(root, folder);
    if (!folder.empty() && !CreateFolderChain(path, log)) {
      return Fail(run, "Making the folder " + path + ": " + FolderChainProblem(path) + ".");
    }
  }
  return true;
}

// A conduit is not put down while a HotSync runs; false when the user gives up waiting.
bool WaitForHotSync(const GroupFiles& files, GroupRun* run) {
  const bool hasConduit = std::any_of(files.files.begin(), files.files.end(),
                                      [](const GroupFileEntry& file) { return file.kind == kFileConduit; });
  // Without a display nobody answers: the default button gives up rather than asking forever.
  while (run->registrations && hasConduit && run->hotSync && HotSyncBusy(*run->hotSync)) {
    if (MessageById(kTextHotSyncBusy, MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2) != IDOK) {
      return Fail(run, "Installing the conduit: a HotSync is running.");
    }
  }
  return true;
}

// The user's data is copied only where none is; any other file as its mode says.
bool CopyGroupFile(const InstallChoices& choices, const GroupFileEntry& file, int group, const std::string& target,
                   bool log, GroupRun* run) {
  const std::string source = PackagePath(choices, file.package);
  if (file.mode == kCopyUserData) {
    if (PathExists(target)) {
      run->keptData.push_back(target);
    } else if (CopyFileByTime(source, target, kCopyAlways, nullptr, false, false)) {
      run->madeData.push_back(target);
    } else {
      return Fail(run, "Copying " + source + " to " + target + ": " + Reason());
    }
    return true;
  }
  const bool shared = group == kGroupSystem || (group == kGroupConduit && IsSharedConduitFile(target));
  if (PathExists(target)) run->existed.push_back(target);
  if (!CopyFileByTime(source, target, file.mode, AskReplace, shared, log)) {
    const std::string link = LinkProblem(target);
    return Fail(run, "Copying " + source + " to " + target + ": " + (link.empty() ? Reason() : link));
  }
  return true;
}

// The file's shortcut in the shortcut folder, made on its first shortcut, and in a Startup folder,
// as the script asks.
bool MakeFileShortcuts(const InstallChoices& choices, const GroupFileEntry& file, const std::string& target,
                       const std::string& shortcutFolder, bool log, bool* shortcutFolderReady, GroupRun* run) {
  const std::string link = StemOf(target) + ".lnk";
  if (file.shortcut) {
    if (!*shortcutFolderReady) {
      if (!CreateFolderChain(shortcutFolder, log)) {
        return Fail(run, "Making the folder " + shortcutFolder + ": " + FolderChainProblem(shortcutFolder) + ".");
      }
      *shortcutFolderReady = true;
    }
    if (!CreateShortcut(target, link, shortcutFolder)) return Fail(run, ShortcutFailure(shortcutFolder, link));
  }
  const std::string& startup = file.startup == 1   ? choices.userStartupFolder
                               : file.startup == 2 ? choices.commonStartupFolder
                                                   : std::string();
  if (!startup.empty() && !CreateShortcut(target, link, startup)) return Fail(run, ShortcutFailure(startup, link));
  return true;
}

// Whether a server's answer says it could not be asked at all: it does not load, or lacks the
// entry point.
bool Unaskable(HRESULT answered) {
  return answered == HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND) || answered == HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
}

// The group's conduits and servers registered, each file at its target.
bool RegisterGroupFiles(const InstallProject& project, const InstallChoices& choices, const GroupFiles& files,
                        const std::vector<std::string>& targets, bool log, GroupRun* run) {
  for (std::size_t i = 0; i < files.files.size(); ++i) {
    const GroupFileEntry& file = files.files[i];
    if (file.kind == kFileConduit) {
      std::string why;
      if (!RegisterConduitFile(project, file, targets[i], log, &why)) return Fail(run, why);
    } else if (file.kind == kFileComServer && file.registerServer) {
      // A server whose host is not installed answers that a key it needs is not there: the
      // library stays installed unregistered, as nothing would use it. Any other failure leaves
      // the product without its service, and fails the run.
      HRESULT answered = 0;
      bool registered = RegisterServer(targets[i], &answered);
      // A library kept there for being newer that cannot even be asked is no release of the
      // server at all (damaged, or another file): the package's copy takes its place.
      if (!registered && Unaskable(answered)) {
        const std::string source = PackagePath(choices, file.package);
        if (!CopyFileByTime(source, targets[i], kCopyAlways, nullptr, false, log)) {
          const std::string link = LinkProblem(targets[i]);
          return Fail(run, ServerFailure(targets[i], answered) + " Putting the package's copy in its place: " +
                               (link.empty() ? Reason() : link));
        }
        registered = RegisterServer(targets[i], &answered);
      }
      if (registered) {
        if (log) LogLine(kLogRegister, targets[i]);
      } else if (answered != kServerKeyNotFound) {
        return Fail(run, ServerFailure(targets[i], answered));
      } else if (std::string why; !RemoveServerKeys(targets[i], &why)) {
        // What it wrote before it met the missing key would stay with no line to remove it.
        return Fail(run, "Taking back the registration of " + targets[i] + " that its host lacks: " + why + ".");
      }
    }
  }
  return true;
}

}  // namespace

bool InstallGroup(const InstallProject& project, const InstallChoices& choices, const std::string& root,
                  bool withShortcuts, const std::string& shortcutFolder, int group, bool log, GroupRun* run) {
  GroupRun own;
  if (!run) run = &own;
  const GroupFiles& files = project.groups[group];
  if (!MakeGroupFolders(files, root, log, run) || !WaitForHotSync(files, run)) return false;
  std::vector<std::string> targets;
  bool shortcutFolderReady = false;
  for (const GroupFileEntry& file : files.files) {
    const std::string* folder = FolderOfFile(project, group, file);
    if (!folder) return Fail(run, "Reading the install script: the file " + file.name + " names no folder.");
    const std::string target = GroupFileTarget(root, *folder, file.name);
    targets.push_back(target);
    if (!CopyGroupFile(choices, file, group, target, log, run)) return false;
    if (withShortcuts &&
        !MakeFileShortcuts(choices, file, target, shortcutFolder, log, &shortcutFolderReady, run)) {
      return false;
    }
  }
  return !run->registrations || RegisterGroupFiles(project, choices, files, targets, log, run);
}

namespace {

// What the installing steps made, which a run that fails takes back.
struct Made {
  QueuedRecord queued;
  std::optional<std::string> earlierLog;  // the install log as the run found it; none: there was none
  bool logOpened = false;
  bool entryMade = false;
  bool productKeyMade = false;
};

// A target folder the installation cannot use refuses the run, saying why.
bool TargetRefused(const InstallProject& project, const std::string& target, InstallResult* result) {
  const std::optional<std::string> problem = TargetFolderProblem(project, target);
  if (!problem) return false;
  result->failure = "The folder " + target + " cannot be the installation folder: " + *problem;
  MessageBoxA(nullptr, FailedText(result->failure).c_str(), LanguageCaption().c_str(), MB_OK | MB_ICONSTOP);
  return true;
}

// A chosen HotSync user whose folders cannot take the handheld files sends the wizard back.
bool UserFoldersRefused(const InstallProject& project, const InstallChoices& choices, InstallResult* result) {
  for (std::size_t user = 0; user < choices.users.size(); ++user) {
    if (choices.users[user].selected && !PalmInstallTest(project, choices.setupFolder, choices.users, user)) {
      MessageById(kTextUserFolders, MB_OK | MB_ICONSTOP, {choices.users[user].name});
      result->outcome = InstallOutcome::kBack;
      return true;
    }
  }
  return false;
}

bool QueueHandheldFiles(const InstallProject& project, Run* run, QueuedRecord* queued) {
  const InstallChoices& choices = run->choices;
  for (std::size_t user = 0; user < choices.users.size(); ++user) {
    std::string why;
    if (choices.users[user].selected && !PalmInstall(project, choices.setupFolder, choices.users, user, queued, &why)) {
      return Fail(run, "Queueing the handheld files for " + choices.users[user].name + ": " + why);
    }
  }
  return true;
}

// The installation's steps in their order, up to the first that fails.
bool InstallProduct(const InstallProject& project, const InstallProgress& progress, const std::string& targetLog,
                    Run* run, Made* made, std::string* launchCommand) {
  if (!QueueHandheldFiles(project, run, &made->queued)) return false;
  if (progress) progress(100);
  if (!OpenTargetLog(project, run, targetLog, &made->earlierLog)) return false;
  made->logOpened = true;
  run->masterShortcuts = ShortcutFolder(project);
  if (!PcInstallProject(project, run, true, true)) return false;
  *launchCommand = LaunchCommand(project, run->masterTarget);
  if (!CopyHandheldFilesToPc(project, run, true)) return false;
  if (LogLinesDropped()) return Fail(run, "Writing the install log " + targetLog + ": a line could not be written.");
  return PrepareUninstall(project, run, targetLog, &made->entryMade) &&
         CreateProductKey(project, run, &made->productKeyMade);
}

// An installation that did not finish leaves nothing the uninstall would have to find. Answers
// what could not be taken back, each with its reason.
std::vector<std::string> TakeBackFailedRun(const InstallProject& project, const std::vector<std::string>& lines,
                                           const std::string& targetLog, const Run& run, Made* made) {
  std::vector<std::string> left;
  if (made->logOpened) left = TakeBackRun(lines, made->earlierLog, targetLog, run.group);
  SetLastError(ERROR_SUCCESS);
  if (const std::string& uninstaller = run.uninstallerMade;
      !uninstaller.empty() && PathExists(uninstaller) && !DeleteFileA(uninstaller.c_str())) {
    left.push_back("The file " + uninstaller + ": " + Reason());
  }
  const std::string productKey = "Software\\" + project.company + "\\" + project.title;
  for (const auto& [keyMade, key] :
       {std::pair{made->entryMade, EntryKey(project)}, std::pair{made->productKeyMade, productKey}}) {
    const LONG deleted = keyMade ? RegDeleteKeyA(HKEY_LOCAL_MACHINE, key.c_str()) : ERROR_SUCCESS;
    if (deleted != ERROR_SUCCESS) left.push_back("The registry key " + key + ": " + win::ErrorSentence(deleted));
  }
  if (!TakeBackQueued(&made->queued)) {
    for (const std::string& file : made->queued.files) left.push_back("The file queued for a handheld " + file);
    for (const std::string& flag : made->queued.flags) left.push_back("The handheld flag " + flag);
  }
  return left;
}

// A failed run answers nothing to launch and no data kept, and says its failure and what stays.
void ReportFailure(const GroupRun& group, const std::vector<std::string>& left, InstallResult* result) {
  result->launchCommand.clear();
  result->keptData.clear();
  result->failure = group.failure.empty() ? "A step of the installation failed." : group.failure;
  if (!left.empty()) {
    result->failure += "\nThese could not be taken back:";
    for (const std::string& what : left) result->failure += "\n" + what;
  }
  MessageBoxA(nullptr, FailedText(result->failure).c_str(), LanguageCaption().c_str(), MB_OK | MB_ICONSTOP);
}

void ReportDataKept(const std::vector<std::string>& keptData) {
  if (keptData.empty()) return;
  std::string list;
  for (const std::string& kept : keptData) list += "\n" + kept;
  MessageBoxA(nullptr, FormatText(*ProgramText(kTextDataKept), {list}).c_str(), LanguageCaption().c_str(),
              MB_OK | MB_ICONINFORMATION);
}

}  // namespace

InstallResult RunPcInstallation(const InstallProject& project, const InstallChoices& choices,
                                const InstallProgress& progress) {
  return RunPcInstallation(project, choices, progress, RunningHotSyncManager());
}

InstallResult RunPcInstallation(const InstallProject& project, const InstallChoices& choices,
                                const InstallProgress& progress, const HotSyncManager& hotSync) {
  InstallResult result;
  ResetRebootRequired();
  const std::string masterTarget = TargetFolder(project, choices.targetFolder);
  if (TargetRefused(project, masterTarget, &result) || UserFoldersRefused(project, choices, &result)) return result;
  Run run{choices, masterTarget, "", {}, ""};
  run.group.hotSync = &hotSync;
  const std::string targetLog = JoinPath(run.masterTarget, kLogName);
  Made made;
  const bool ok = InstallProduct(project, progress, targetLog, &run, &made, &result.launchCommand);
  const std::vector<std::string> lines = LinesAsked();
  (void)SetLogFile("", false);  // no path: nothing is made, nothing can fail
  result.keptData = run.group.keptData;
  if (!ok) {
    const std::vector<std::string> left = TakeBackFailedRun(project, lines, targetLog, run, &made);
    ReportFailure(run.group, left, &result);
    return result;
  }
  ReportDataKept(result.keptData);
  result.outcome = RebootRequired() ? InstallOutcome::kInstalledRestart : InstallOutcome::kInstalled;
  return result;
}

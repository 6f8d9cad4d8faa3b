// The uninstall run: the log read whole, its lines undone from the last, each after the check
// that it stays within this installation.
#include "installer/Uninstall.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "installer/ConduitInstall.h"
#include "installer/ConduitRegistration.h"
#include "installer/FileOperations.h"
#include "installer/HandheldQueue.h"
#include "installer/InstallLog.h"
#include "installer/InstallScript.h"
#include "installer/LanguageLibrary.h"
#include "installer/PackageList.h"
#include "installer/Paths.h"
#include "installer/PalmDesktop.h"
#include "installer/RegistryText.h"
#include "installer/Text.h"
#include "platform/win/Prefix.h"
#include "platform/win/Registry.h"
#include "platform/win/SyncRunLock.h"
#include "platform/win/WinFile.h"
#include "platform/win/WinMessageBox.h"
#include "platform/win/WinProcess.h"
#include "platform/win/WinShell.h"

namespace {


// A full Windows path as its drive and its names, for comparing paths name by name. The prefix's
// file system tells names by case, so names compare exactly; drive letters do not.
struct PathParts {
  char drive = 0;
  std::vector<std::string> names;
};

std::optional<PathParts> Split(const std::string& path) {
  auto separator = [](char c) { return c == '\\' || c == '/'; };
  if (path.size() < 3 || !std::isalpha(static_cast<unsigned char>(path[0])) || path[1] != ':' || !separator(path[2])) {
    return std::nullopt;
  }
  PathParts parts;
  parts.drive = static_cast<char>(std::tolower(static_cast<unsigned char>(path[0])));
  std::size_t start = 3;
  while (start <= path.size()) {
    std::size_t end = start;
    while (end < path.size() && !separator(path[end])) ++end;
    const std::string name = path.substr(start, end - start);
    // "." and ".." (and names of dots alone) would lead elsewhere than the names say.
    if (!name.empty() && name.find_first_not_of('.') == std::string::npos) return std::nullopt;
    if (!name.empty()) parts.names.push_back(name);
    start = end + 1;
  }
  return parts;
}

// Whether `inner` lies below `outer` (or is it, with `orEqual`).
bool Below(const PathParts& inner, const PathParts& outer, bool orEqual) {
  if (inner.drive != outer.drive || inner.names.size() < outer.names.size() ||
      (!orEqual && inner.names.size() == outer.names.size())) {
    return false;
  }
  return std::equal(outer.names.begin(), outer.names.end(), inner.names.begin());
}

std::string Key(const PathParts& parts) {
  std::string key(1, parts.drive);
  for (const std::string& name : parts.names) key += "\\" + name;
  return key;
}

// The parts of a Key.
std::optional<PathParts> SplitKey(const std::string& key) {
  return key.empty() ? std::nullopt : Split(key.substr(0, 1) + ":" + key.substr(1));
}

// The first entry below the open Uninstall key whose command `matches`: its name.
std::optional<std::string> FindUninstallEntry(HKEY uninstall, const std::function<bool(const std::string&)>& matches) {
  for (DWORD index = 0;; ++index) {
    char subkey[256];
    DWORD size = sizeof subkey;
    if (RegEnumKeyExA(uninstall, index, subkey, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    const std::string key = std::string(kUninstallKey) + "\\" + subkey;
    const std::optional<std::string> command =
        ReadRegistryText(HKEY_LOCAL_MACHINE, key.c_str(), "UninstallString", kUninstallCommandSize);
    if (command && matches(*command)) return subkey;
  }
  return std::nullopt;
}

// The uninstall entry whose command undoes the log at `logPath`: its key below the Uninstall key.
std::optional<std::string> EntryOfLog(const std::string& logPath) {
  HKEY uninstall = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_READ, &uninstall) != ERROR_SUCCESS) return std::nullopt;
  const std::optional<std::string> found = FindUninstallEntry(uninstall, [&](const std::string& command) {
    const std::optional<UninstallRequest> request = ParseUninstallCommand(command);
    return request && EqualNoCase(request->logPath, logPath);
  });
  RegCloseKey(uninstall);
  return found;
}

std::vector<std::string> EntryList(const std::optional<std::string>& entry, const char* name) {
  std::vector<std::string> list;
  if (!entry) return list;
  const std::string key = std::string(kUninstallKey) + "\\" + *entry;
  const std::string text =
      ReadRegistryText(HKEY_LOCAL_MACHINE, key.c_str(), name, kUninstallCommandSize * 16).value_or("");
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('|', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) list.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return list;
}

// The Windows folder as parts; none when it is not known.
std::optional<PathParts> WindowsParts() {
  char folder[MAX_PATH];
  const UINT length = GetWindowsDirectoryA(folder, sizeof folder);
  return length > 0 && length < sizeof folder ? Split(std::string(folder, length)) : std::nullopt;
}

// Whether the file lies in the Windows folder itself.
bool InWindowsFolder(const std::string& path) {
  const std::optional<PathParts> parts = Split(path);
  const std::optional<PathParts> windows = WindowsParts();
  return parts && windows && parts->names.size() == windows->names.size() + 1 && Below(*parts, *windows, false);
}

// Why the language library at `library` is not the one the installation put in place: Setup places
// it in the Windows folder and names it in the uninstall entry's command (`entry`, when one undoes
// the log). Loading a library runs its code, so any other is refused before it is loaded.
std::optional<std::string> LibraryProblem(const std::string& library, const std::optional<std::string>& entry) {
  if (!InWindowsFolder(library)) return "it is not in the Windows folder";
  if (const std::optional<std::string> link = win::LinkOnTheWay(library, true)) {
    return *link + " is a symbolic link to another place";
  }
  // A file with other names may be any library elsewhere that shares its bytes.
  if (win::WritesThroughLink(library)) return "it is a file with other names (hard links)";
  if (!entry) return std::nullopt;
  const std::string key = std::string(kUninstallKey) + "\\" + *entry;
  const std::optional<std::string> command =
      ReadRegistryText(HKEY_LOCAL_MACHINE, key.c_str(), "UninstallString", kUninstallCommandSize);
  const std::optional<UninstallRequest> request = command ? ParseUninstallCommand(*command) : std::nullopt;
  if (!request || !EqualNoCase(request->languageLibraryPath, library)) return "the uninstall entry names another";
  return std::nullopt;
}

// Why the log's text is not the whole log of an installation, as a sentence; none when it is. A
// log cut short lacks the lines of what was installed last, and undoing only the rest would
// report a complete uninstall over what stays: the entry (`entry`, when one undoes the log) lists
// what the installation put in shared folders and the conduits it registered, and the log must
// name each of them.
std::optional<std::string> NotWhole(const std::string& text, const std::vector<std::string>& lines,
                                    const std::optional<std::string>& entry) {
  if (lines.empty()) return "it holds no lines.";
  if (text.back() != '\n') return "its last line is cut short.";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // What a write cut short by the system leaves: the line cannot be read for what it names.
    if (lines[i].find('\0') != std::string::npos) {
      return "its line " + std::to_string(i + 1) + " holds a NUL byte, so it cannot be read whole.";
    }
  }
  std::set<std::string> named;
  std::set<std::string> creators;
  bool application = false;
  for (const std::string& line : lines) {
    std::string value;
    if (TaggedValue(line, kLogApplication, &value)) application = true;
    if (TaggedValue(line, kLogInstallConduit, &value)) creators.insert(value);
    for (const char* tag : {kLogCopyFile, kLogModifyShared, kLogCreateShortcut, kLogRegister}) {
      if (!TaggedValue(line, tag, &value)) continue;
      if (tag == kLogModifyShared) value = value.substr(0, value.find('|'));
      if (const std::optional<PathParts> parts = Split(value)) named.insert(Key(*parts));
    }
  }
  if (!application) return std::string("it lacks its \"") + kLogApplication + "\" line.";
  for (const std::string& file : EntryList(entry, kEntrySharedFiles)) {
    const std::optional<PathParts> parts = Split(file);
    if (parts && named.count(Key(*parts)) == 0) {
      return "it does not name " + file + ", which the uninstall entry lists as installed.";
    }
  }
  for (const std::string& creator : EntryList(entry, kEntryCreators)) {
    if (creators.count(creator) == 0) {
      return "it does not name the conduit " + creator + ", which the uninstall entry lists as registered.";
    }
  }
  return std::nullopt;
}

// What this installation may touch.
class Scope {
 public:
  Scope(const std::string& logPath, const std::string& commandLine) : logPath_(logPath), commandLine_(commandLine) {
    if (const std::optional<std::string> own = OwnFolder(logPath)) AddRoot(*own, &ownRoots_);
    char folder[MAX_PATH];
    const UINT length = GetSystemDirectoryA(folder, sizeof folder);
    if (length > 0 && length < sizeof folder) AddRoot(std::string(folder, length), &sharedRoots_);
    // The HotSync Manager's folder and the Startup folders are never an installation's to make.
    if (const std::optional<std::string> hotSync = HotSyncFolder()) {
      AddRoot(*hotSync, &sharedRoots_);
      AddRoot(*hotSync, &fixedRoots_);
    }
    AddRoot(ProgramsMenuFolder(), &sharedRoots_);
    for (int kind : {CSIDL_STARTUP, CSIDL_COMMON_STARTUP}) {
      if (SHGetSpecialFolderPathA(nullptr, folder, kind, FALSE)) {
        AddRoot(folder, &sharedRoots_);
        AddRoot(folder, &fixedRoots_);
      }
    }
    const std::optional<std::string> entry = EntryOfLog(logPath);
    for (const std::string& file : EntryList(entry, kEntrySharedFiles)) {
      if (const std::optional<PathParts> parts = Split(file)) productFiles_.insert(Key(*parts));
    }
    for (const std::string& creator : EntryList(entry, kEntryCreators)) productCreators_.insert(creator);
    ReadList();
  }

  // The folder of a log that can be an installation's own: not a drive's root, and not in the
  // Windows folder (a log there would give the log the run of it).
  static std::optional<std::string> OwnFolder(const std::string& logPath) {
    const std::size_t slash = logPath.find_last_of("\\/");
    if (slash == std::string::npos) return std::nullopt;
    const std::optional<PathParts> own = Split(logPath.substr(0, slash));
    const std::optional<PathParts> windows = WindowsParts();
    if (!own || own->names.empty() || (windows && Below(*own, *windows, true))) return std::nullopt;
    return logPath.substr(0, slash);
  }

  const std::string& logPath() const { return logPath_; }
  const std::string& commandLine() const { return commandLine_; }

  // A file the log may remove or count down: one in the target folder, or one in a shared folder
  // that the product's uninstall entry lists; never one reached through a symbolic link.
  bool HoldsFile(const std::string& path) const {
    const std::optional<PathParts> parts = Split(path);
    if (!parts || win::PassesThroughLink(path, false)) return false;
    auto below = [&](const std::vector<PathParts>& roots) {
      return std::any_of(roots.begin(), roots.end(), [&](const PathParts& root) { return Below(*parts, root, false); });
    };
    return below(ownRoots_) || (below(sharedRoots_) && productFiles_.count(Key(*parts)) != 0);
  }

  // A folder the log may remove when empty: the target folder, a folder in it, or an outer level
  // of it or of a shared folder (the levels a folder chain created on the way to it); in a shared
  // folder only one that holds a file the uninstall entry lists; a shared folder itself only when
  // a run could have made it (not the HotSync Manager's or a Startup folder); never a drive's root.
  bool HoldsFolder(const std::string& path) const {
    const std::optional<PathParts> parts = Split(path);
    if (!parts || parts->names.empty() || win::PassesThroughLink(path, false)) return false;
    auto outer = [&](const PathParts& root) { return Below(root, *parts, false); };
    auto same = [&](const PathParts& root) { return Below(*parts, root, true) && Below(root, *parts, true); };
    auto inShared = [&](const PathParts& root) {
      return Below(*parts, root, false) && std::any_of(productFiles_.begin(), productFiles_.end(), [&](const std::string& file) {
               const std::optional<PathParts> listed = SplitKey(file);
               return listed && Below(*listed, *parts, false);
             });
    };
    if (std::any_of(fixedRoots_.begin(), fixedRoots_.end(), same)) return false;
    return std::any_of(ownRoots_.begin(), ownRoots_.end(),
                       [&](const PathParts& root) { return Below(*parts, root, true) || outer(root); }) ||
           std::any_of(sharedRoots_.begin(), sharedRoots_.end(),
                       [&](const PathParts& root) { return same(root) || outer(root) || inShared(root); });
  }

  // Whether `path` is the list of the package's files itself, which goes last.
  bool IsPackageList(const std::string& path) const {
    const std::optional<PathParts> parts = Split(path);
    return parts && !listKey_.empty() && Key(*parts) == listKey_;
  }
  const std::optional<std::string>& packageListPath() const { return listPath_; }

  // Whether the package installs the file at `path`: the list beside the uninstaller names it, or,
  // without a list that can be read, the package names its files so and it is none of the
  // program's databases. Otherwise it is the person's, whatever a line says; `why` says so.
  bool PackageInstalls(const std::string& path, std::string* why) const {
    const std::optional<PathParts> parts = Split(path);
    if (!parts) return false;
    if (listProblem_.empty()) {
      if (packageFiles_.count(Key(*parts)) != 0) return true;
      *why = "the package installs no such file (its list " + *listPath_ + " does not name it)";
      return false;
    }
    const std::string name = FileNameOf(path);
    const std::vector<std::string>& names = BuiltPackageFileNames();
    if (!IsProgramDatabase(name) && std::find(names.begin(), names.end(), name) != names.end()) return true;
    *why = "the package installs no file of that name";
    return false;
  }
  // Why the list of the package's files could not be used; empty when it was.
  const std::string& listProblem() const { return listProblem_; }

  // A conduit registration the log may remove: one of the creators the product registered.
  bool HoldsCreator(const std::string& creator) const { return productCreators_.count(creator) != 0; }

  void NoteInstalled(const std::string& path) {
    if (const std::optional<PathParts> parts = Split(path)) installed_.insert(Key(*parts));
  }
  bool Installed(const std::string& path) const {
    const std::optional<PathParts> parts = Split(path);
    return parts && installed_.count(Key(*parts)) != 0;
  }

 private:
  static void AddRoot(const std::string& path, std::vector<PathParts>* roots) {
    std::optional<PathParts> parts = Split(path);
    // A drive's root would let the log reach every file on it.
    if (parts && !parts->names.empty()) roots->push_back(std::move(*parts));
  }

  void ReadList() {
    const std::optional<std::string> list = PackageListPath();
    const std::optional<PathParts> parts = list ? Split(*list) : std::nullopt;
    if (!parts) {
      listProblem_ = "the Windows folder is not known.";
      return;
    }
    listPath_ = *list;
    listKey_ = Key(*parts);
    const std::optional<std::vector<std::string>> files = ReadPackageList(*list, &listProblem_);
    if (!files) return;
    listProblem_.clear();
    for (const std::string& file : *files) {
      if (const std::optional<PathParts> listed = Split(file)) packageFiles_.insert(Key(*listed));
    }
  }

  std::string logPath_;
  std::string commandLine_;
  std::optional<std::string> listPath_;
  std::string listKey_;
  std::string listProblem_;
  std::set<std::string> packageFiles_;
  std::vector<PathParts> ownRoots_;
  std::vector<PathParts> sharedRoots_;
  std::vector<PathParts> fixedRoots_;
  std::set<std::string> productFiles_;
  std::set<std::string> productCreators_;
  std::set<std::string> installed_;
};

// kNotDone: the line is in scope but its step could not be done; the run goes on.
enum class Undo { kDone, kFailed, kLeftAlone, kNotDone };

// Every box of the run speaks as the uninstall, also before its language library is loaded (or
// when it cannot be), never with Setup's caption.
int ShowUninstallBox(const std::string& text, UINT style) {
  const std::string caption = LanguageText(kTextUninstallCaption).value_or("Uninstall");
  return MessageBoxA(nullptr, text.c_str(), caption.c_str(), MB_OK | style);
}

// The log an uninstall command undoes.
std::string LogOfCommand(const std::string& command) {
  const std::optional<UninstallRequest> request = ParseUninstallCommand(command);
  return request ? request->logPath : std::string();
}

Undo UndoApplication(const std::string& name, const Scope& scope, std::string* displayName) {
  if (name.empty() || name.find('\\') != std::string::npos) return Undo::kLeftAlone;
  HKEY uninstall = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_ALL_ACCESS, &uninstall) != ERROR_SUCCESS) {
    return Undo::kFailed;
  }
  const std::string entryKey = std::string(kUninstallKey) + "\\" + name;
  HKEY entry = nullptr;
  const LONG opened = RegOpenKeyExA(uninstall, name.c_str(), 0, KEY_READ, &entry);
  if (opened == ERROR_SUCCESS) RegCloseKey(entry);
  Undo result = Undo::kFailed;
  if (opened == ERROR_FILE_NOT_FOUND) {
    // An installation that failed before its uninstall entry was written has none to remove.
    *displayName = name;
    result = Undo::kDone;
  } else if (opened == ERROR_SUCCESS) {
    const std::optional<std::string> command =
        ReadRegistryText(HKEY_LOCAL_MACHINE, entryKey.c_str(), "UninstallString", kUninstallCommandSize);
    if (!command || !EqualNoCase(LogOfCommand(*command), scope.logPath())) {
      RegCloseKey(uninstall);
      return Undo::kLeftAlone;
    }
    if (RegDeleteKeyA(uninstall, name.c_str()) == ERROR_SUCCESS) {
      *displayName = name;
      result = Undo::kDone;
    }
  }
  if (result != Undo::kDone) {
    // The entry whose command started this very run, whatever it is called.
    char program[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, program, sizeof program);
    const std::string self = std::string(program, length < sizeof program ? length : 0) + " " + scope.commandLine();
    const std::optional<std::string> subkey = FindUninstallEntry(uninstall, [&](const std::string& command) {
      return EqualNoCase(command, self) || EqualNoCase(LogOfCommand(command), scope.logPath());
    });
    if (subkey) {
      const std::string key = std::string(kUninstallKey) + "\\" + *subkey;
      *displayName = ReadRegistryText(HKEY_LOCAL_MACHINE, key.c_str(), "DisplayName", kListValueSize)
                         .value_or("<Unknown Application>");
      result = RegDeleteKeyA(uninstall, subkey->c_str()) == ERROR_SUCCESS ? Undo::kDone : Undo::kFailed;
    }
  }
  RegCloseKey(uninstall);
  return result;
}

// Deletes a file that is there; kNotDone when it stays.
Undo DeleteIfThere(const std::string& path) {
  if (!PathExists(path) || DeleteFileA(path.c_str())) return Undo::kDone;
  return Undo::kNotDone;
}

// Deletes the file and the copy that a run ended while making it left beside it (win::BesidePath).
Undo DeleteWithBeside(const std::string& path) {
  const std::string beside = win::BesidePath(path);
  if (!win::PassesThroughLink(beside, true) && DeleteIfThere(beside) != Undo::kDone) return Undo::kNotDone;
  return DeleteIfThere(path);
}

Undo UndoCopyFile(const std::string& path, const Scope& scope, std::string* why) {
  // A folder at a file's name is none of the installation's files.
  if (!scope.HoldsFile(path) || IsFolder(path)) return Undo::kLeftAlone;
  // Nothing there is nothing to keep: a run cut short after removing it finds its line again.
  if (!PathExists(path) && !PathExists(win::BesidePath(path))) return Undo::kDone;
  if (!scope.PackageInstalls(path, why)) return Undo::kLeftAlone;
  if (const std::optional<std::uint32_t> count = SharedCount(path)) {
    if (*count > 0) return Undo::kDone;
    if (!ChangeShared(path, 0, true, false)) return Undo::kNotDone;
  }
  return DeleteWithBeside(path);
}

Undo UndoModifyShared(const std::string& value, const Scope& scope) {
  const std::size_t bar = value.find('|');
  if (bar == std::string::npos) return Undo::kLeftAlone;
  const std::string path = value.substr(0, bar);
  if (!scope.HoldsFile(path)) return Undo::kLeftAlone;
  // A count that is not there is not made up at 0; one that is goes down, but not below 0.
  if (SharedCount(path) && !ChangeShared(path, -1, false, false)) return Undo::kNotDone;
  return Undo::kDone;
}

Undo UndoInstallConduit(const std::string& value, const Scope& scope, const HotSyncManager& hotSync) {
  if (!scope.HoldsCreator(value)) return Undo::kLeftAlone;
  const bool negative = !value.empty() && value[0] == '-';
  std::uint32_t creator = 0;
  for (std::size_t i = negative ? 1 : 0; i < value.size() && std::isdigit(static_cast<unsigned char>(value[i])); ++i) {
    creator = creator * 10u + static_cast<std::uint32_t>(value[i] - '0');
  }
  if (negative) creator = 0u - creator;
  if (!FindConduit(creator)) return Undo::kDone;
  while (HotSyncBusy(hotSync)) {
    // Without a display nobody answers: the default button gives up rather than asking forever.
    if (ShowUninstallBox(LanguageText(kTextUninstallHotSyncBusy).value_or(""),
                         MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2) != IDOK) {
      return Undo::kFailed;
    }
  }
  return RemoveConduit(creator) ? Undo::kDone : Undo::kNotDone;
}

// What the undo of the lines leaves for the end of the run.
struct RunState {
  std::string displayName;
  // Folders that were not empty when their line was undone, innermost first: the target folder
  // holds the log itself until the very end.
  std::vector<std::string> foldersLeft;
  // Libraries unregistered so far. An installation made again over itself logs the registration
  // again, and a library answers a second unregistration with a failure: its keys are gone.
  std::set<std::string> unregistered;
  // Libraries whose registration could not be taken back: each stays, so that a later run can.
  std::set<std::string> registered;
  // The registration lines of libraries that cannot be asked to take theirs back, their keys gone.
  std::set<std::string> unaskable;
  std::string applicationLine;
  // The list of the package's files, when a line names it: removed last, before the entry.
  std::string packageListLine;
  // Why the last line's step could not be done, or why it was left alone, when it can be said.
  std::string why;
  // Why lines were left alone, by the line, where it can be said.
  std::map<std::string, std::string> whyLeftAlone;
};

Undo UndoRegister(const std::string& path, const Scope& scope, RunState* state) {
  // Loading a library runs its code: only one this installation put in place.
  if (!scope.HoldsFile(path) || !scope.Installed(path) || win::PassesThroughLink(path, true)) return Undo::kLeftAlone;
  const std::optional<PathParts> parts = Split(path);
  if (!parts) return Undo::kLeftAlone;
  const std::string key = Key(*parts);
  if (state->unregistered.count(key) != 0) return Undo::kDone;
  // A device sync runs the provider from its folder: its registration does not go from under the
  // run, as a conduit's does not while a HotSync runs.
  const std::string folder = path.substr(0, path.find_last_of("\\/"));
  while (SyncRunLockHeld(folder)) {
    // Without a display nobody answers: the default button gives up rather than asking forever.
    if (ShowUninstallBox(FormatText(*ProgramText(kTextUninstallSyncBusy), {folder}),
                         MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2) != IDOK) {
      return Undo::kFailed;
    }
  }
  bool unaskable = false;
  if (state->registered.count(key) == 0 && UnregisterServer(path, &state->why, &unaskable)) {
    state->unregistered.insert(key);
    return Undo::kDone;
  }
  // A library nothing can ask never can be, whatever runs again: with its keys gone, its line leaves
  // the log, so that the next run removes it as the file it is and finishes.
  if (unaskable) {
    state->unaskable.insert(kLogRegister + path);
    state->why += ". Its keys are removed, and its line leaves the install log. Run Setup again to put the "
                  "package's copy in its place and then uninstall, so that what else it registered is taken back "
                  "too; or run the uninstall again, which then removes the library as it is";
  }
  state->registered.insert(key);
  return Undo::kNotDone;
}

Undo UndoLine(const std::string& line, const Scope& scope, const HotSyncManager& hotSync, RunState* state) {
  auto tagged = [&line](const char* tag, std::string* value) { return TaggedValue(line, tag, value); };
  std::string value;
  state->why.clear();
  if (tagged(kLogCopyFile, &value)) {
    // A library whose registration stays is what a later run needs to take it back.
    if (scope.IsPackageList(value)) {
      state->packageListLine = line;
      return Undo::kDone;
    }
    const std::optional<PathParts> parts = Split(value);
    if (parts && state->registered.count(Key(*parts)) != 0 && scope.HoldsFile(value)) {
      state->why = "kept, since its registration could not be taken back";
      return Undo::kNotDone;
    }
    return UndoCopyFile(value, scope, &state->why);
  }
  if (tagged(kLogCreateFolder, &value)) {
    // A link at the folder's name is another program's making, not the folder the run made: it
    // could never be removed as one.
    if (!scope.HoldsFolder(value) || win::PassesThroughLink(value, true)) return Undo::kLeftAlone;
    if (!IsFolder(value) || RemoveDirectoryA(value.c_str())) return Undo::kDone;
    // A folder that still holds something may hold the log, or what the user keeps: it is tried
    // again at the end. One that could not be removed for another reason stays, and is named.
    if (GetLastError() != ERROR_DIR_NOT_EMPTY) return Undo::kNotDone;
    state->foldersLeft.push_back(value);
    return Undo::kDone;
  }
  if (tagged(kLogCreateShortcut, &value)) {
    if (!scope.HoldsFile(value)) return Undo::kLeftAlone;
    return DeleteWithBeside(value);
  }
  if (tagged(kLogInstallConduit, &value)) return UndoInstallConduit(value, scope, hotSync);
  if (tagged(kLogModifyShared, &value)) return UndoModifyShared(value, scope);
  if (tagged(kLogApplication, &value)) {
    state->applicationLine = line;
    return UndoApplication(value, scope, &state->displayName);
  }
  if (tagged(kLogRegister, &value)) return UndoRegister(value, scope, state);
  // A line no installation writes (edited, or of another program's making) says nothing this run
  // can act on; the lines it knows are undone all the same.
  return Undo::kLeftAlone;
}

bool DeleteLog(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  const bool readOnly = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
  if (readOnly) SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  if (DeleteFileA(path.c_str())) return true;
  const DWORD error = GetLastError();
  if (readOnly) SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
  SetLastError(error);
  return false;
}

// The lines left alone, each with why where it can be said; a file kept for want of a usable list
// of the package's files says what became of the list.
void ReportLinesLeftAlone(const std::vector<std::string>& lines, const RunState& state, const Scope& scope) {
  if (lines.empty()) return;
  std::string list;
  bool byName = false;
  for (const std::string& line : lines) {
    const auto why = state.whyLeftAlone.find(line);
    list += "\n" + line + (why != state.whyLeftAlone.end() ? ": " + why->second : "");
    byName = byName || (why != state.whyLeftAlone.end() && !scope.listProblem().empty());
  }
  if (byName) {
    list += "\nThe list of the package's files " + scope.packageListPath().value_or(kPackageListName) +
            " could not be used: " + scope.listProblem() +
            " A file was removed only when the package names a file of its own so, and a database of the "
            "program's never.";
  }
  ShowUninstallBox(FormatText(*ProgramText(kTextLinesLeftAlone), {list}), MB_ICONWARNING);
}

}  // namespace

std::optional<UninstallRequest> ParseUninstallRequest(const std::string& commandLine) {
  if (!commandLine.empty() && commandLine[0] == '"') {
    const std::vector<std::string> arguments = win::SplitCommandLine(commandLine);
    if (arguments.size() != 2 || arguments[0].size() < 3 || arguments[0].compare(0, 2, "-u") != 0 ||
        arguments[1].compare(0, 2, "-l") != 0) {
      return std::nullopt;
    }
    return UninstallRequest{arguments[0].substr(2), arguments[1].substr(2)};
  }
  if (commandLine.size() < 3 || commandLine.compare(0, 2, "-u") != 0) return std::nullopt;
  const std::size_t l = commandLine.find(" -l");
  if (l == std::string::npos) return std::nullopt;
  return UninstallRequest{commandLine.substr(2, l - 2), commandLine.substr(l + 3)};
}

namespace {

// An argument quoted as Windows programs split their command lines: backslashes before the
// closing mark are doubled; no path holds a quotation mark.
std::string Quoted(const std::string& argument) {
  std::size_t trailing = 0;
  while (trailing < argument.size() && argument[argument.size() - 1 - trailing] == '\\') ++trailing;
  return "\"" + argument + std::string(trailing, '\\') + "\"";
}

}  // namespace

std::string UninstallCommand(const std::string& uninstaller, const UninstallRequest& request) {
  return Quoted(uninstaller) + " " + Quoted("-u" + request.logPath) + " " + Quoted("-l" + request.languageLibraryPath);
}

std::optional<UninstallRequest> ParseUninstallCommand(const std::string& command) {
  const std::size_t first = command.find_first_not_of(" \t");
  if (first != std::string::npos && command[first] == '"') {
    const std::vector<std::string> arguments = win::SplitCommandLine(command);
    if (arguments.size() != 3 || arguments[1].size() < 3 || arguments[1].compare(0, 2, "-u") != 0 ||
        arguments[2].compare(0, 2, "-l") != 0) {
      return std::nullopt;
    }
    return UninstallRequest{arguments[1].substr(2), arguments[2].substr(2)};
  }
  const std::size_t u = command.find(" -u");
  if (u == std::string::npos) return std::nullopt;
  return ParseUninstallRequest(command.substr(u + 1));
}

namespace {

// Why a thing the run could not undo stayed, by the thing, where known.
using Reasons = std::map<std::string, std::string>;

void Refuse(UninstallReport* report, UninstallOutcome outcome, const std::string& text) {
  ShowUninstallBox(text, MB_ICONSTOP);
  report->outcome = outcome;
}

// The request's language library loaded; false (after saying why) when it is refused or cannot be.
bool LoadRequestedLanguageLibrary(const UninstallRequest& request, const std::optional<std::string>& entry,
                                  UninstallReport* report) {
  if (const std::optional<std::string> why = LibraryProblem(request.languageLibraryPath, entry)) {
    Refuse(report, UninstallOutcome::kLibraryRefused,
           FormatText(*ProgramText(kTextLibraryRefused), {request.languageLibraryPath, *why}));
    return false;
  }
  if (!LoadLanguageLibrary(request.languageLibraryPath)) {
    Refuse(report, UninstallOutcome::kNoLanguageLibrary, "Couldn't find the language DLL. Uninstall failed.");
    return false;
  }
  return true;
}

// The lines of the request's log; none (after saying why) when the log is not an installation's
// own on this computer, cannot be read or is not whole.
std::optional<std::vector<std::string>> ReadOwnLog(const UninstallRequest& request,
                                                   const std::optional<std::string>& entry, UninstallReport* report) {
  // The log comes from the command line: one off this computer's drives is none of its own.
  const std::optional<PathParts> logParts = Split(request.logPath);
  if (!logParts || logParts->names.empty() ||
      win::PrefixDrives().find(static_cast<char>(std::toupper(logParts->drive))) == std::string::npos ||
      win::PassesThroughLink(request.logPath, true)) {
    Refuse(report, UninstallOutcome::kLogOffMachine, FormatText(*ProgramText(kTextLogOffMachine), {request.logPath}));
    return std::nullopt;
  }
  if (!EqualNoCase(FileNameOf(request.logPath), "install.log") || !Scope::OwnFolder(request.logPath)) {
    Refuse(report, UninstallOutcome::kLogNotOwn, FormatText(*ProgramText(kTextLogNotOwn), {request.logPath}));
    return std::nullopt;
  }
  const std::optional<std::string> log = ReadLogText(request.logPath);
  if (!log) {
    Refuse(report, UninstallOutcome::kLogUnreadable, LanguageText(kTextLogUnreadable).value_or(""));
    return std::nullopt;
  }
  std::vector<std::string> lines = LogTextLines(*log);
  if (const std::optional<std::string> why = NotWhole(*log, lines, entry)) {
    Refuse(report, UninstallOutcome::kLogNotWhole, FormatText(*ProgramText(kTextLogNotWhole), {request.logPath, *why}));
    return std::nullopt;
  }
  return lines;
}

// What the log says the installation put down, which the scope lets the run remove.
void NoteInstalledFiles(const std::vector<std::string>& lines, Scope* scope) {
  for (const std::string& line : lines) {
    for (const char* tag : {kLogCopyFile, kLogModifyShared}) {
      const std::size_t length = std::char_traits<char>::length(tag);
      if (line.compare(0, length, tag) != 0) continue;
      const std::string value = line.substr(length);
      scope->NoteInstalled(tag == kLogModifyShared ? value.substr(0, value.find('|')) : value);
    }
  }
}

// A queueing cut short left a copy beside a handheld file of the product in a HotSync user's
// queue, which the next HotSync would take for a file to install. The product's handheld files
// go into its folder too, under the same names.
void DeleteUnfinishedQueuedCopies(const std::vector<std::string>& lines, UninstallReport* report, Reasons* reasons) {
  std::vector<std::string> names;
  for (const std::string& line : lines) {
    std::string value;
    if (TaggedValue(line, kLogCopyFile, &value)) names.push_back(FileNameOf(value));
  }
  for (const std::string& copy : UnfinishedQueuedCopies(names)) {
    if (!DeleteFileA(copy.c_str())) {
      const std::string what = "The unfinished copy " + copy + " in a HotSync user's queue";
      (*reasons)[what] = win::ErrorSentence(GetLastError());
      report->notUndone.push_back(what);
    }
  }
}

// A copy cut short beside a file the installation keeps in the Windows folder (the uninstaller the
// entry's command starts, and the language library), which no line of the log names: what an
// installation ended while replacing one left.
void DeleteUnfinishedCopiesBesideWindows(const UninstallRequest& request, const std::optional<std::string>& entry,
                                         UninstallReport* report, Reasons* reasons) {
  std::vector<std::string> kept = {request.languageLibraryPath};
  if (entry) {
    const std::string key = std::string(kUninstallKey) + "\\" + *entry;
    const std::optional<std::string> command =
        ReadRegistryText(HKEY_LOCAL_MACHINE, key.c_str(), "UninstallString", kUninstallCommandSize);
    const std::vector<std::string> arguments = command ? win::SplitCommandLine(*command) : std::vector<std::string>{};
    if (!arguments.empty()) kept.push_back(arguments.front());
  }
  for (const std::string& file : kept) {
    if (!InWindowsFolder(file)) continue;
    const std::string beside = win::BesidePath(file);
    if (win::PassesThroughLink(beside, true) || !PathExists(beside) || DeleteFileA(beside.c_str())) continue;
    const std::string what = "The unfinished copy " + beside;
    (*reasons)[what] = win::ErrorSentence(GetLastError());
    report->notUndone.push_back(what);
  }
}

// A line is never followed through a symbolic link: when one is on the way of the path it names
// (a folder of the installation that another program made a link), the link, as the reason the
// line was left alone; empty otherwise.
std::string LinkOnTheLinesWay(const std::string& line) {
  const std::size_t colon = line.find(": ");
  const std::string path = colon == std::string::npos ? "" : line.substr(colon + 2, line.find('|') - colon - 2);
  const std::optional<std::string> link = Split(path) ? win::LinkOnTheWay(path, true) : std::nullopt;
  return link ? *link + " is a symbolic link to another place" : "";
}

// The list of the package's files goes once everything else the log names is gone, just before
// the entry: a run cut short before then finds it again, and tells the package's files by it.
void RemovePackageList(RunState* state, UninstallReport* report, Reasons* reasons) {
  if (state->packageListLine.empty()) return;
  const std::string line = std::exchange(state->packageListLine, "");
  const std::string path = line.substr(std::char_traits<char>::length(kLogCopyFile));
  // A folder at its name is none of the installation's files.
  if (IsFolder(path)) {
    report->linesLeftAlone.push_back(line);
    state->whyLeftAlone[line] = "a folder has its name";
    return;
  }
  if (DeleteWithBeside(path) == Undo::kDone) return;
  report->notUndone.push_back(line);
  (*reasons)[line] = win::ErrorSentence(GetLastError());
}

// The log's lines undone from the last to the first, up to one whose step fails.
void UndoLines(const std::vector<std::string>& lines, const Scope& scope, const HotSyncManager& hotSync,
               RunState* state, UninstallReport* report, Reasons* reasons) {
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    if (line->rfind(kLogApplication, 0) == 0 && report->notUndone.empty()) {
      RemovePackageList(state, report, reasons);
    }
    // The entry stays while anything the log names stays, so that the uninstall can run again.
    if (!report->notUndone.empty() && line->rfind(kLogApplication, 0) == 0) {
      report->notUndone.push_back(*line);
      continue;
    }
    const Undo undo = UndoLine(*line, scope, hotSync, state);
    if (undo == Undo::kLeftAlone) {
      report->linesLeftAlone.push_back(*line);
      if (state->why.empty()) state->why = LinkOnTheLinesWay(*line);
      if (!state->why.empty()) state->whyLeftAlone[*line] = state->why;
    }
    if (undo == Undo::kNotDone) {
      report->notUndone.push_back(*line);
      if (!state->why.empty()) (*reasons)[*line] = state->why;
    }
    if (undo == Undo::kFailed) {
      report->outcome = UninstallOutcome::kStepFailed;
      report->failedLine = *line;
      report->failedLineNumber = static_cast<std::size_t>(lines.rend() - line);
      break;
    }
  }
}

void ReportNotUndone(const Reasons& reasons, UninstallReport* report) {
  report->outcome = UninstallOutcome::kIncomplete;
  std::string list;
  for (const std::string& line : report->notUndone) {
    list += "\n" + line + (reasons.count(line) != 0 ? ": " + reasons.at(line) : "");
  }
  ShowUninstallBox(LanguageText(kTextUninstallStepFailed).value_or("") + "\n" +
                       FormatText(*ProgramText(kTextNotUndone), {list}),
                   MB_ICONSTOP);
}

// The folders left until the log went, removed where they are empty now; those that stay are
// noted in the report, and answered with why, one a line.
std::string RemoveFoldersLeft(const std::vector<std::string>& folders, UninstallReport* report) {
  std::string stayed;
  for (const std::string& folder : folders) {
    if (!RemoveDirectoryA(folder.c_str()) && GetLastError() != ERROR_DIR_NOT_EMPTY) {
      report->notUndone.push_back(std::string(kLogCreateFolder) + folder);
      stayed += "\n" + folder + ": " + win::ErrorSentence(GetLastError());
    }
  }
  return stayed;
}

// The log comes back with the folders that stay, where it can, so that a run of the same command
// can still remove them. Its own folder is made again for it when that one went: the run of the
// command removes it again.
bool WriteLogOfFoldersLeft(const std::string& logPath, const RunState& state) {
  const std::string logFolder = logPath.substr(0, logPath.find_last_of("\\/"));
  if (!CreateFolderChain(logFolder, false)) return false;
  // Its Application line keeps it a whole log.
  std::string rest = state.applicationLine.empty() ? "" : state.applicationLine + "\r\n";
  for (auto folder = state.foldersLeft.rbegin(); folder != state.foldersLeft.rend(); ++folder) {
    if (IsFolder(*folder)) rest += kLogCreateFolder + *folder + "\r\n";
  }
  return WriteLogText(logPath, rest);
}

// With the log gone, the folders that held it (and only it) can go too.
void RemoveLogAndItsFolders(const std::string& logPath, const RunState& state, UninstallReport* report) {
  if (!DeleteLog(logPath)) {
    report->notUndone.push_back(logPath + ": " + win::ErrorSentence(GetLastError()));
    return;
  }
  std::string stayed = RemoveFoldersLeft(state.foldersLeft, report);
  if (stayed.empty()) return;
  if (WriteLogOfFoldersLeft(logPath, state)) stayed += "\n" + logPath;
  ShowUninstallBox(FormatText(*ProgramText(kTextFoldersStayed), {stayed}), MB_ICONSTOP);
}

void ReportCompleteOrWhatStayed(UninstallReport* report) {
  if (report->notUndone.empty()) {
    MessageBoxA(nullptr, LanguageText(kTextUninstallComplete).value_or("").c_str(), report->displayName.c_str(),
                MB_OK);
    return;
  }
  report->outcome = UninstallOutcome::kIncomplete;
  if (report->notUndone.front().rfind(kLogCreateFolder, 0) != 0) {
    ShowUninstallBox(FormatText(*ProgramText(kTextNotUndone), {"\n" + report->notUndone.front()}), MB_ICONSTOP);
  }
}

// The log written again without the registration lines of libraries that cannot be asked (the run
// keeps it, as one of them stays). Where it cannot be, the next run finds the same.
void DropUnaskableLines(const std::string& logPath, const RunState& state, UninstallReport* report) {
  if (state.unaskable.empty()) return;
  const std::optional<std::string> text = ReadLogText(logPath);
  std::string rest;
  for (const std::string& line : LogTextLines(text.value_or(""))) {
    if (state.unaskable.count(line) == 0) rest += line + "\r\n";
  }
  if (!text || !WriteLogText(logPath, rest)) {
    report->notUndone.push_back("The install log " + logPath + " without the lines of the libraries that cannot be "
                                "loaded: " + win::ErrorSentence(GetLastError()));
  }
}

// The lines left alone named, then the run's end said: a failed step, what was not undone, or
// (with everything undone) the log removed and the run complete.
void EndRun(const UninstallRequest& request, const RunState& state, const Scope& scope, const Reasons& reasons,
            UninstallReport* report) {
  report->displayName = state.displayName;
  DropUnaskableLines(request.logPath, state, report);
  ReportLinesLeftAlone(report->linesLeftAlone, state, scope);
  if (report->outcome == UninstallOutcome::kStepFailed) {
    ShowUninstallBox(LanguageText(kTextUninstallStepFailed).value_or("") + "\n" +
                         FormatText(*ProgramText(kTextLineFailed), {static_cast<long long>(report->failedLineNumber), report->failedLine}),
                     MB_ICONSTOP);
  } else if (!report->notUndone.empty()) {
    ReportNotUndone(reasons, report);
  } else {
    RemoveLogAndItsFolders(request.logPath, state, report);
    ReportCompleteOrWhatStayed(report);
  }
}

}  // namespace

UninstallReport Uninstall(const std::string& commandLine) { return Uninstall(commandLine, RunningHotSyncManager()); }

UninstallReport Uninstall(const std::string& commandLine, const HotSyncManager& hotSync) {
  UninstallReport report;
  const std::optional<UninstallRequest> request = ParseUninstallRequest(commandLine);
  if (!request) return report;
  const std::optional<std::string> entry = EntryOfLog(request->logPath);
  if (!LoadRequestedLanguageLibrary(*request, entry, &report)) return report;
  // What the installation registered in a hive that cannot be read would look gone: undone
  // without it, the run would take the entry and the log and leave that.
  if (const auto hive = UnreadableHive()) {
    Refuse(&report, UninstallOutcome::kHiveUnreadable,
           FormatText(*ProgramText(kTextHiveUnreadable), {hive->first, hive->second}));
    FreeLanguageLibrary();
    return report;
  }
  const std::optional<std::vector<std::string>> lines = ReadOwnLog(*request, entry, &report);
  if (!lines) {
    FreeLanguageLibrary();
    return report;
  }
  Scope scope(request->logPath, commandLine);
  NoteInstalledFiles(*lines, &scope);
  report.outcome = UninstallOutcome::kComplete;
  RunState state;
  Reasons reasons;
  DeleteUnfinishedQueuedCopies(*lines, &report, &reasons);
  DeleteUnfinishedCopiesBesideWindows(*request, entry, &report, &reasons);
  UndoLines(*lines, scope, hotSync, &state, &report, &reasons);
  if (report.outcome != UninstallOutcome::kStepFailed && report.notUndone.empty()) {
    RemovePackageList(&state, &report, &reasons);
  }
  EndRun(*request, state, scope, reasons, &report);
  FreeLanguageLibrary();
  return report;
}

std::optional<int> RunUninstall(const std::string& commandLine) {
  switch (Uninstall(commandLine).outcome) {
    case UninstallOutcome::kNotARequest:
      return std::nullopt;
    case UninstallOutcome::kComplete:
      return 0;
    default:
      return 1;
  }
}

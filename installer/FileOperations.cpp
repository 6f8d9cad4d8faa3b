#include "installer/FileOperations.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "installer/InstallLog.h"
#include "installer/Paths.h"
#include "installer/RegistryText.h"
#include "installer/Text.h"
#include "platform/ce/Repl.h"
#include "platform/com/Com.h"
#include "platform/win/Prefix.h"
#include "platform/win/Profile.h"
#include "platform/win/Registry.h"
#include "platform/win/ShellLink.h"
#include "platform/win/WinFile.h"
#include "platform/win/WinMessageBox.h"
#include "platform/win/WinProcess.h"
#include "platform/win/WinShell.h"

namespace {

constexpr char kSharedDllsKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";

bool& RebootFlag() {
  static bool flag = false;
  return flag;
}

std::uint64_t Ticks(const FILETIME& time) {
  return (std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
}

// The time a copy is judged by, when the file can be found.
std::optional<std::uint64_t> FileTimeOf(const std::string& path) {
  WIN32_FIND_DATAA found{};
  HANDLE find = FindFirstFileA(path.c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return std::nullopt;
  FindClose(find);
  if (const std::uint64_t written = Ticks(found.ftLastWriteTime)) return written;
  if (const std::uint64_t accessed = Ticks(found.ftLastAccessTime)) return accessed;
  return Ticks(found.ftCreationTime);
}

// The shared file that cannot be replaced now goes beside it and waits for the next start.
bool ReplaceAtNextStart(const std::string& source, const std::string& target) {
  char shortPath[MAX_PATH] = "";
  const DWORD length = GetShortPathNameA(target.c_str(), shortPath, sizeof shortPath);
  const std::string shortName = length > 0 && length < sizeof shortPath ? std::string(shortPath, length) : target;
  const std::size_t slash = shortName.find_last_of("\\/");
  const std::size_t dot = shortName.find('.', slash == std::string::npos ? 0 : slash + 1);
  const std::string temporary = shortName.substr(0, dot) + ".new";
  if (length > 0 && length < sizeof shortPath && CopyFileByTime(source, temporary, 2, nullptr, false, false) &&
      ScheduleRename(temporary, shortName, MOVEFILE_DELAY_UNTIL_REBOOT)) {
    RebootFlag() = true;
    return true;
  }
  const std::string baseAndExtension = temporary.substr(slash == std::string::npos ? 0 : slash + 1);
  const std::string text = "Unable to copy a system file (" + baseAndExtension +
                           ").\nPlease check if you have the right permissions for this operation.";
  MessageBoxA(nullptr, text.c_str(), "Error", MB_OK | MB_ICONWARNING);
  return false;
}

// The folders of a path from the outermost in: "C:\A\B" gives "C:\A", "C:\A\B". A drive, or a
// network path's server and share, is no level of its own.
std::vector<std::string> FolderLevels(std::string path) {
  auto separator = [](char c) { return c == '\\' || c == '/'; };
  if (!path.empty() && separator(path.back())) path.pop_back();
  std::size_t first = 0;  // where the first level's name may start
  if (path.size() >= 2 && path[1] == ':') {
    first = 3;
  } else if (path.size() >= 2 && separator(path[0]) && separator(path[1])) {
    const std::size_t server = path.find_first_of("\\/", 2);
    const std::size_t share = server == std::string::npos ? server : path.find_first_of("\\/", server + 1);
    first = share == std::string::npos ? path.size() : share + 1;
  } else if (!path.empty() && separator(path[0])) {
    first = 1;
  }
  std::vector<std::string> levels;
  for (std::size_t at = first; at < path.size(); ++at) {
    const bool endsName = at + 1 == path.size() || separator(path[at + 1]);
    if (!separator(path[at]) && endsName) levels.push_back(path.substr(0, at + 1));
  }
  return levels;
}

// How a target stands to the package it would be copied from.
enum class Likeness {
  kSame,      // the same bytes
  kCutShort,  // the package's first bytes and no more: a copy that did not finish
  kOther,     // bytes of its own
  kUnknown,   // either cannot be read
};

Likeness Compare(const std::string& source, const std::string& target) {
  HANDLE from = CreateFileA(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (from == INVALID_HANDLE_VALUE) return Likeness::kUnknown;
  HANDLE to = CreateFileA(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
  if (to == INVALID_HANDLE_VALUE) {
    CloseHandle(from);
    return Likeness::kUnknown;
  }
  Likeness likeness = Likeness::kUnknown;
  std::vector<char> a(65536);
  std::vector<char> b(a.size());
  for (;;) {
    DWORD gotA = 0;
    DWORD gotB = 0;
    if (!ReadFile(from, a.data(), static_cast<DWORD>(a.size()), &gotA, nullptr) ||
        !ReadFile(to, b.data(), static_cast<DWORD>(b.size()), &gotB, nullptr)) {
      break;
    }
    if (gotB > gotA || !std::equal(b.begin(), b.begin() + gotB, a.begin())) {
      likeness = Likeness::kOther;
      break;
    }
    if (gotB < gotA) {
      likeness = Likeness::kCutShort;
      break;
    }
    if (gotA == 0) {
      likeness = Likeness::kSame;
      break;
    }
  }
  CloseHandle(from);
  CloseHandle(to);
  return likeness;
}

bool CallServerEntry(const std::string& path, const char* entry, bool goneIsDone, HRESULT* answered) {
  HRESULT ignored = 0;
  if (!answered) answered = &ignored;
  HMODULE library = LoadLibraryA(path.c_str());
  if (!library) {
    *answered = HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
    return false;
  }
  const auto call = reinterpret_cast<DllRegisterServerFn>(GetProcAddress(library, entry));
  *answered = call ? call() : HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
  const bool ran = call && (*answered >= 0 || (goneIsDone && *answered == kServerKeyNotFound));
  FreeLibrary(library);
  return ran;
}

// Whether the SharedDLLs key is there: without it no count is kept.
bool SharedCountsKept() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSharedDllsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// Counts this installation of a shared file. Without the SharedDLLs key no count is kept, which
// is no failure; a count that cannot be stored fails the copy, its reason the last error.
bool CountInstallation(const std::string& target, bool log) {
  if (ChangeShared(target, +1, false, log)) return true;
  const DWORD why = GetLastError();
  if (!SharedCountsKept()) return true;
  SetLastError(why);
  return false;
}

}  // namespace

bool CopyFileByTime(const std::string& source, const std::string& target, int mode, const ReplaceQuestion& ask,
                    bool shared, bool log) {
  const std::optional<std::uint64_t> sourceTime = FileTimeOf(source);
  // A missing package is a failed copy, whatever the target's age.
  if (!sourceTime) return false;
  // A link would take the copy wherever it points, off this machine too, and a file with other
  // names would change under all of them.
  if (win::WritesThroughLink(target)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  const std::optional<std::uint64_t> targetTime = FileTimeOf(target);
  if (shared && !PreCount(target)) return false;
  bool copy = false;
  bool inPlace = false;  // the target already is the package's file
  switch (mode) {
    case 0:
      return true;
    case 2:
      copy = true;
      break;
    case 1:
    case 3:
      if (!targetTime || *sourceTime > *targetTime) {
        copy = true;
        break;
      }
      // A copy that did not finish is no version of its own, whatever its time says; one of the
      // package's own version must hold the package's bytes.
      switch (Compare(source, target)) {
        case Likeness::kCutShort:
          copy = true;
          break;
        case Likeness::kSame:
          inPlace = true;
          break;
        case Likeness::kOther:
          copy = *sourceTime == *targetTime;
          break;
        case Likeness::kUnknown:
          break;
      }
      if (!copy && !inPlace && mode == 3 && *sourceTime < *targetTime && ask && ask(target)) copy = true;
      break;
    default:
      return false;
  }
  if (!copy) {
    // A copy that a run ended while making left its bytes beside the target, under the copy's own
    // name: nothing else takes it away when the target stays as it is.
    if (const std::string beside = win::BesidePath(target); !win::PassesThroughLink(beside, true)) {
      DeleteFileA(beside.c_str());
    }
    // The file is the installation's all the same, whoever put it there: a run cut short before
    // it logged its copy.
    if (inPlace && log && !shared) LogLine(kLogCopyFile, target);
    return !shared || CountInstallation(target, log);
  }
  if (!targetTime) {
    // A new file's lines go first: a run ended during its copy leaves lines for a file that may not
    // be there, which the take-back and the uninstall pass over, and never a file no log names.
    if (log) LogLine(kLogCopyFile, target);
    if (shared && !CountInstallation(target, log)) return false;
    if (!win::CopyFileWhole(source.c_str(), target.c_str())) return false;
    SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    return true;
  }
  // A read-only target is replaced all the same; a failure shows in the copy's.
  SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
  if (!win::CopyFileWhole(source.c_str(), target.c_str())) {
    // Only a file in use waits for the next start; any other failure is the copy's.
    return shared && GetLastError() == ERROR_SHARING_VIOLATION && ReplaceAtNextStart(source, target);
  }
  SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
  if (log) LogLine(kLogCopyFile, target);
  return !shared || CountInstallation(target, log);
}

std::optional<std::uint32_t> SharedCount(const std::string& path) {
  return ReadRegistryDword(HKEY_LOCAL_MACHINE, kSharedDllsKey, path.c_str());
}

bool PreCount(const std::string& path) {
  return !PathExists(path) || SharedCount(path) || ChangeShared(path, 1, false, false) || !SharedCountsKept();
}

bool ChangeShared(const std::string& path, int change, bool deleteAtZero, bool log) {
  HKEY key = nullptr;
  if (const LONG opened = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSharedDllsKey, 0, KEY_ALL_ACCESS, &key);
      opened != ERROR_SUCCESS) {
    SetLastError(static_cast<DWORD>(opened));
    return false;
  }
  const std::int64_t count = std::int64_t{SharedCount(path).value_or(0)} + change;
  LONG result;
  if (count <= 0 && deleteAtZero) {
    result = RegDeleteValueA(key, path.c_str());
  } else {
    const DWORD stored = count <= 0 ? 0 : static_cast<DWORD>(count);
    const BYTE bytes[4] = {static_cast<BYTE>(stored), static_cast<BYTE>(stored >> 8), static_cast<BYTE>(stored >> 16),
                           static_cast<BYTE>(stored >> 24)};
    // The line goes first: a run ended between the two leaves a line for a count that was not
    // raised, which the uninstall lowers to 0 at most, and never a raised count no log names.
    if (log) LogLine(kLogModifyShared, path + "|" + std::to_string(change));
    result = RegSetValueExA(key, path.c_str(), 0, REG_DWORD, bytes, sizeof bytes);
  }
  RegCloseKey(key);
  if (result != ERROR_SUCCESS) SetLastError(static_cast<DWORD>(result));
  return result == ERROR_SUCCESS;
}

bool ScheduleRename(const std::string& existing, const std::string& newName, DWORD flags) {
  if (flags != MOVEFILE_DELAY_UNTIL_REBOOT) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  char windows[MAX_PATH];
  const UINT length = GetWindowsDirectoryA(windows, sizeof windows);
  if (length == 0 || length >= sizeof windows) return false;
  const std::string list = std::string(windows, length) + "\\WinInit.ini";
  if (!PathExists(list)) {
    return WritePrivateProfileStringA("rename", newName.c_str(), existing.c_str(), list.c_str()) != FALSE;
  }
  HANDLE file = CreateFileA(list.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const DWORD size = GetFileSize(file, nullptr);
  std::string text(size == INVALID_FILE_SIZE ? 0 : size, '\0');
  DWORD got = 0;
  bool ok = size != INVALID_FILE_SIZE && ReadFile(file, text.data(), size, &got, nullptr) && got == size;

  const std::string line = newName + "=" + existing + "\r\n";
  std::string upper = text;
  for (char& c : upper) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  std::size_t header = std::string::npos;
  for (std::size_t at = upper.find("[RENAME]"); at != std::string::npos; at = upper.find("[RENAME]", at + 1)) {
    if (at == 0 || text[at - 1] == '\r' || text[at - 1] == '\n') {
      header = at;
      break;
    }
  }
  std::size_t insertAt = text.size();
  std::string inserted;
  if (header == std::string::npos) {
    inserted = "\r\n[rename]\r\n" + line;
  } else {
    for (std::size_t at = text.find('[', header + 1); at != std::string::npos; at = text.find('[', at + 1)) {
      if (text[at - 1] == '\r' || text[at - 1] == '\n') {
        insertAt = at;
        break;
      }
    }
    // The last line of a file without a final line break is not joined to the new one.
    const bool joins = insertAt == text.size() && !text.empty() && text.back() != '\n' && text.back() != '\r';
    inserted = (joins ? "\r\n" : "") + line;
  }
  const std::string rest = inserted + text.substr(insertAt);
  DWORD written = 0;
  ok = ok && SetFilePointer(file, static_cast<LONG>(insertAt), nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
       WriteFile(file, rest.data(), static_cast<DWORD>(rest.size()), &written, nullptr) && written == rest.size();
  CloseHandle(file);
  return ok;
}

bool RebootRequired() { return RebootFlag(); }

void ResetRebootRequired() { RebootFlag() = false; }

std::string LinkProblem(const std::string& path) {
  if (const std::optional<std::string> link = win::LinkOnTheWay(path, true)) {
    const std::string named = win::MapPath(*link) == win::MapPath(path) ? "" : " The link is " + *link + ".";
    return "it leads through a symbolic link to another place." + named;
  }
  if (win::WritesThroughLink(path)) return "it is a file with other names (hard links), which would change with it.";
  return "";
}

bool CreateFolderChain(const std::string& path, bool log, int* created) {
  if (created) *created = 0;
  std::string folder = path;
  if (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  if (win::PassesThroughLink(folder, true)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  if (IsFolder(folder)) return true;
  for (const std::string& level : FolderLevels(folder)) {
    if (IsFolder(level)) continue;
    if (PathExists(level)) {
      SetLastError(ERROR_ALREADY_EXISTS);
      return false;
    }
    // The line goes first: a run ended between the two leaves a line for a folder that is not
    // there, which the uninstall passes over, and never a folder that no log names.
    if (log) LogLine(kLogCreateFolder, level);
    if (!CreateDirectoryA(level.c_str(), nullptr)) return false;
    if (created) ++*created;
  }
  return true;
}

std::string FolderChainProblem(const std::string& path) {
  for (const std::string& level : FolderLevels(path)) {
    if (const std::optional<std::string> link = win::LinkOnTheWay(level, true)) {
      return "the folder " + *link + " is a link to another place";
    }
    if (IsFolder(level)) continue;
    if (PathExists(level)) return "a file " + level + " is there where the folder should be";
    SetLastError(ERROR_SUCCESS);
    if (GetFileAttributesA(level.c_str()) == INVALID_FILE_ATTRIBUTES && GetLastError() == ERROR_INVALID_NAME) {
      return "the name " + FileNameOf(level) + " holds characters a folder name cannot hold";
    }
    if (!CreateDirectoryA(level.c_str(), nullptr)) {
      return "the folder " + level + " cannot be made: " + win::ErrorSentence(GetLastError());
    }
    RemoveDirectoryA(level.c_str());
    break;
  }
  return "the folder " + path + " cannot be made";
}

void LogFolderChain(const std::string& path, int count) {
  const std::vector<std::string> levels = FolderLevels(path);
  const std::size_t first = count <= 0 ? levels.size()
                            : static_cast<std::size_t>(count) >= levels.size() ? 0
                                                                               : levels.size() - static_cast<std::size_t>(count);
  for (std::size_t i = first; i < levels.size(); ++i) LogLine(kLogCreateFolder, levels[i]);
}

bool CreateShortcut(const std::string& target, const std::string& linkName, const std::string& folder) {
  std::string link = folder;
  if (!link.empty() && link.back() != '\\') link += '\\';
  link += linkName;
  if (win::PassesThroughLink(folder, true) || win::WritesThroughLink(link)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  if (!win::SaveShellLink(link.c_str(), win::ShellLink{target, target, 0})) return false;
  LogLine(kLogCreateShortcut, link);
  return true;
}

bool RegisterServer(const std::string& path, HRESULT* answered) {
  return CallServerEntry(path, "DllRegisterServer", false, answered);
}

namespace {

// The names of the subkeys of an open key, in index order; none when they cannot all be read.
std::optional<std::vector<std::string>> Subkeys(HKEY root, const char* path) {
  HKEY key = nullptr;
  const LONG opened = RegOpenKeyExA(root, path, 0, KEY_READ, &key);
  if (opened == ERROR_FILE_NOT_FOUND) return std::vector<std::string>{};
  if (opened != ERROR_SUCCESS) return std::nullopt;
  std::vector<std::string> names;
  for (DWORD index = 0;; ++index) {
    char name[MAX_PATH];
    DWORD size = sizeof name;
    const LONG found = RegEnumKeyExA(key, index, name, &size, nullptr, nullptr, nullptr, nullptr);
    if (found == static_cast<LONG>(ERROR_NO_MORE_ITEMS)) break;
    if (found != ERROR_SUCCESS) {
      RegCloseKey(key);
      return std::nullopt;
    }
    names.emplace_back(name, size);
  }
  RegCloseKey(key);
  return names;
}

std::string DefaultText(HKEY root, const std::string& path) {
  return ReadRegistryText(root, path.c_str(), "", MAX_PATH * 2).value_or("");
}

const char* HiveName(HKEY root) { return root == HKEY_CLASSES_ROOT ? "HKEY_CLASSES_ROOT" : "HKEY_LOCAL_MACHINE"; }

}  // namespace

bool RemoveServerKeys(const std::string& path, std::string* why) {
  auto fail = [&](HKEY root, const std::string& key, const std::string& reason) {
    if (why) *why = std::string("the registry key ") + HiveName(root) + "\\" + key + " " + reason;
    return false;
  };
  // What the registry ties to the library: the classes whose server it is, the ProgIDs naming
  // those classes, and the device sync object types whose store is one of those ProgIDs.
  std::vector<std::pair<HKEY, std::string>> keys;
  const std::optional<std::vector<std::string>> classes = Subkeys(HKEY_CLASSES_ROOT, "CLSID");
  const std::optional<std::vector<std::string>> names = Subkeys(HKEY_CLASSES_ROOT, "");
  const std::optional<std::vector<std::string>> types = Subkeys(HKEY_LOCAL_MACHINE, kSyncObjectsKey);
  if (!classes) return fail(HKEY_CLASSES_ROOT, "CLSID", "cannot be read.");
  if (!names) return fail(HKEY_CLASSES_ROOT, "", "cannot be read.");
  if (!types) return fail(HKEY_LOCAL_MACHINE, kSyncObjectsKey, "cannot be read.");
  std::vector<std::string> serverClasses;
  for (const std::string& id : *classes) {
    const std::string server = DefaultText(HKEY_CLASSES_ROOT, "CLSID\\" + id + "\\InprocServer32");
    if (!server.empty() && win::MapPath(server) == win::MapPath(path)) serverClasses.push_back(id);
  }
  std::vector<std::string> progIds;
  for (const std::string& name : *names) {
    if (EqualNoCase(name, "CLSID")) continue;
    const std::string id = DefaultText(HKEY_CLASSES_ROOT, name + "\\CLSID");
    if (std::any_of(serverClasses.begin(), serverClasses.end(), [&](const std::string& c) { return EqualNoCase(c, id); })) {
      progIds.push_back(name);
    }
  }
  for (const std::string& type : *types) {
    const std::string store =
        ReadRegistryText(HKEY_LOCAL_MACHINE, (std::string(kSyncObjectsKey) + "\\" + type).c_str(), "Store", MAX_PATH)
            .value_or("");
    if (std::any_of(progIds.begin(), progIds.end(), [&](const std::string& p) { return EqualNoCase(p, store); })) {
      keys.emplace_back(HKEY_LOCAL_MACHINE, std::string(kSyncObjectsKey) + "\\" + type);
    }
  }
  for (const std::string& progId : progIds) keys.emplace_back(HKEY_CLASSES_ROOT, progId);
  // The classes last: while one is there, it leads a later run to whatever else is left.
  for (const std::string& id : serverClasses) keys.emplace_back(HKEY_CLASSES_ROOT, "CLSID\\" + id);
  for (const auto& [root, key] : keys) {
    const LONG deleted = RegDeleteTreeA(root, key.c_str());
    if (deleted != ERROR_SUCCESS && deleted != ERROR_FILE_NOT_FOUND) {
      return fail(root, key, "cannot be removed: " + win::ErrorSentence(static_cast<DWORD>(deleted)));
    }
  }
  return true;
}

std::string ServerAnswer(HRESULT answered) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08x", static_cast<unsigned>(answered));
  const auto bits = static_cast<std::uint32_t>(answered);
  // A failure of the system's, passed on by the server, is told in the system's words.
  if ((bits & 0xFFFF0000u) == 0x80070000u) return std::string(code) + ": " + win::ErrorSentence(bits & 0xFFFFu);
  return std::string("the failure ") + code + ".";
}

bool UnregisterServer(const std::string& path, std::string* why, bool* unaskable) {
  if (unaskable) *unaskable = false;
  if (!RemoveServerKeys(path, why)) return false;
  // A library that is gone left nothing but its keys.
  if (!PathExists(path)) return true;
  HRESULT answered = 0;
  if (CallServerEntry(path, "DllUnregisterServer", true, &answered)) return true;
  if (unaskable) {
    *unaskable = answered == HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND) || answered == HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
  }
  if (why) {
    *why = answered == HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND)    ? "it cannot be loaded, so what else it registered stays"
           : answered == HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND) ? "it has no unregistration entry point"
                                                                   : "its unregistration answered " + ServerAnswer(answered);
  }
  return false;
}

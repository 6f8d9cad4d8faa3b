#include "conduit/ConduitSettings.h"

#include <cstdlib>
#include <cstring>
#include <list>
#include <strings.h>

#include "desktop/sync/TableMerge.h"
#include "platform/win/Registry.h"
#include "platform/win/WinFile.h"
#include "platform/win/WinProcess.h"

namespace {

// The key the installer writes when it installs the product for handheld use.
constexpr char kUninstallKey[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Zentrivex Technology Trimvantage for PalmOS";
constexpr char kInstallPathValue[] = "InstallPath";
constexpr DWORD kInstallPathMax = 260;

// What a line of the file may hold, and what a stored value may hold.
constexpr std::size_t kLineMax = 1023;
constexpr std::size_t kValueMax = 255;
constexpr std::size_t kLogLineMax = 1023;

struct Setting {
  std::string key;
  std::string value;
};

// In memory from the library's load to its unload; the run and the dialog share it.
std::list<Setting>& Settings() {
  static auto* settings = new std::list<Setting>;
  return *settings;
}

HANDLE& ErrorLog() {
  static HANDLE log = INVALID_HANDLE_VALUE;
  return log;
}

std::string TrimBlanks(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  const std::size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

// The file in the install folder; without one, the bare name (the current folder).
std::string InstallFolderFile(const char* fileName) {
  const std::optional<std::string> folder = GetInstallPath();
  if (!folder) return fileName;
  std::string path = *folder;
  if (path.back() != '\\') path += '\\';
  return path + fileName;
}

Setting* FindSetting(const std::string& key) {
  for (Setting& setting : Settings())
    if (strcasecmp(setting.key.c_str(), key.c_str()) == 0) return &setting;
  return nullptr;
}

// The whole file as bytes; false when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string* bytes) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bytes->clear();
  char buffer[4096];
  bool ok = true;
  for (;;) {
    DWORD done = 0;
    if (!ReadFile(file, buffer, sizeof buffer, &done, nullptr)) {
      ok = false;
      break;
    }
    if (done == 0) break;
    bytes->append(buffer, done);
  }
  CloseHandle(file);
  return ok;
}

bool WriteAll(HANDLE file, const std::string& bytes) {
  DWORD done = 0;
  return bytes.empty() ||
         (WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) && done == bytes.size());
}

}  // namespace

std::optional<std::string> GetInstallPath() {
  HKEY key = nullptr;
  // Reading needs no more than query access, which a user without rights to change the key has.
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
  BYTE buffer[kInstallPathMax] = {};
  DWORD size = sizeof buffer;
  DWORD type = REG_NONE;
  const LONG result = RegQueryValueExA(key, kInstallPathValue, nullptr, &type, buffer, &size);
  RegCloseKey(key);
  if (result != ERROR_SUCCESS || type != REG_SZ) return std::nullopt;
  // The stored bytes may or may not end with the terminating zero.
  std::string path(reinterpret_cast<const char*>(buffer), strnlen(reinterpret_cast<const char*>(buffer), size));
  // An empty value names no folder: the files then go where they go without an install path,
  // never to the root of the drive.
  if (path.empty()) return std::nullopt;
  return path;
}

std::string GetDataFolder() {
  std::string folder;
  if (std::optional<std::string> stored = GetSetting(kDataFolderKey)) {
    folder = *stored;
  } else if (std::optional<std::string> install = GetInstallPath()) {
    folder = *install;
  } else {
    char current[MAX_PATH] = {};
    const DWORD length = GetCurrentDirectoryA(MAX_PATH, current);
    if (length > 0 && length < MAX_PATH) folder = current;
  }
  if (!folder.empty() && folder.back() == '\\') folder.pop_back();
  SetSetting(kDataFolderKey, folder.c_str());
  return folder;
}

std::optional<std::pair<std::string, std::string>> ParseSettingsLine(const std::string& line) {
  std::size_t at = line.find_first_not_of(" \t");
  if (at == std::string::npos) return std::nullopt;
  const char first = line[at];
  if (first == '$' || first == '\r' || first == '\n') return std::nullopt;
  const std::size_t end = std::min(line.find_first_of("$\r\n", at), line.size());
  const std::string content = line.substr(at, end - at);
  std::string key = content;
  std::string value;
  if (const std::size_t equals = content.find('='); equals != std::string::npos) {
    key = content.substr(0, equals);
    // A second equals sign ends the value.
    const std::size_t second = content.find('=', equals + 1);
    value = content.substr(equals + 1, second == std::string::npos ? std::string::npos : second - equals - 1);
  }
  key = TrimBlanks(key);
  value = TrimBlanks(value);
  if (key.empty() && value.empty()) return std::nullopt;
  return std::make_pair(key, value);
}

bool LoadSettings(const char* fileName) {
  std::string bytes;
  if (!ReadWholeFile(InstallFolderFile(fileName), &bytes)) return false;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    end = end == std::string::npos ? bytes.size() : end + 1;
    // A longer line is read in pieces of the reader's length, each piece a line of its own.
    for (std::size_t piece = start; piece < end; piece += kLineMax) {
      if (auto setting = ParseSettingsLine(bytes.substr(piece, std::min(kLineMax, end - piece))))
        Settings().push_back({setting->first, setting->second});
    }
    start = end;
  }
  return true;
}

bool SaveSettings(const char* fileName) {
  std::string text;
  for (const Setting& setting : Settings()) text += setting.key + " = " + setting.value + " \n";
  HANDLE file = CreateFileA(InstallFolderFile(fileName).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool written = WriteAll(file, text);
  return CloseHandle(file) && written;
}

std::optional<std::string> GetSetting(const char* key) {
  if (!key) return std::nullopt;
  if (const Setting* setting = FindSetting(TrimBlanks(key))) return setting->value;
  return std::nullopt;
}

void SetSetting(const char* key, const char* value) {
  if (!key || !value || !*key || !*value) return;
  const std::string trimmedKey = TrimBlanks(key);
  const std::string trimmedValue = TrimBlanks(value).substr(0, kValueMax);
  if (Setting* setting = FindSetting(trimmedKey)) {
    setting->value = trimmedValue;
    return;
  }
  Settings().push_front({trimmedKey, trimmedValue});
}

void FreeSettings() { Settings().clear(); }

void OpenConduitErrorLog() {
  CloseConduitErrorLog();
  if (!GetInstallPath()) return;
  HANDLE log = CreateFileA(InstallFolderFile(kConduitErrorLogFile).c_str(), GENERIC_WRITE, 0, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (log == INVALID_HANDLE_VALUE) return;
  if (SetFilePointer(log, 0, nullptr, FILE_END) == INVALID_SET_FILE_POINTER) {
    CloseHandle(log);
    return;
  }
  ErrorLog() = log;
}

void CloseConduitErrorLog() {
  if (ErrorLog() == INVALID_HANDLE_VALUE) return;
  CloseHandle(ErrorLog());
  ErrorLog() = INVALID_HANDLE_VALUE;
}

void LogConduitError(const char* sourceUnit, int line, const char* text) {
  if (!text || ErrorLog() == INVALID_HANDLE_VALUE) return;
  std::string entry = "File is:" + std::string(sourceUnit ? sourceUnit : "") + ", Line at:" + std::to_string(line) +
                      ", Error Info:" + text;
  // A long text is cut so that the entry still ends its line.
  entry = entry.substr(0, kLogLineMax - 2) + "\r\n";
  // The log is best effort: a failed write has nowhere else to be reported.
  (void)WriteAll(ErrorLog(), entry);
}

int ConflictRuleFromSettings() {
  const std::optional<std::string> value = GetSetting(kConflictResolutionKey);
  if (!value || value->empty()) return kConflictNeither;
  char* end = nullptr;
  const long number = std::strtol(value->c_str(), &end, 10);
  // Text that is no number is no choice of the user's: neither row is overwritten.
  if (*end != '\0') return kConflictNeither;
  if (number == 0) return kConflictDesktopWins;
  if (number == 1) return kConflictHandheldWins;
  return kConflictNeither;
}

/*
 * Reads and writes single registry values and probes whether the hives open at all. The readers
 * open and close their own key and turn every failure into none, so only UnreadableHive can tell a
 * damaged hive from a missing value. The writers use a key the caller has opened and leave it
 * open.
 */
#include "installer/RegistryText.h"

#include <vector>

std::optional<std::string> ReadRegistryText(HKEY root, const char* subKey, const char* name, std::size_t size) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, subKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
  std::vector<BYTE> buffer(size);
  DWORD type = REG_NONE;
  DWORD length = static_cast<DWORD>(buffer.size());
  const LONG result = RegQueryValueExA(key, name, nullptr, &type, buffer.data(), &length);
  RegCloseKey(key);
  // A value larger than the buffer makes the query fail, so it is refused here rather than cut
  // short.
  if (result != ERROR_SUCCESS || type != REG_SZ) return std::nullopt;
  std::string text(buffer.begin(), buffer.begin() + length);
  // Cuts at the first zero: with a size of 260, 259 characters and their zero pass, while 260
  // characters without one are refused below.
  const std::size_t end = text.find('\0');
  if (end != std::string::npos) text.resize(end);
  // A text that fills the whole buffer has no room for the zero its reader needs.
  if (text.size() >= size) return std::nullopt;
  return text;
}

std::optional<std::uint32_t> ReadRegistryDword(HKEY root, const char* subKey, const char* name) {
  win::OwnedKey key;
  if (RegOpenKeyExA(root, subKey, 0, KEY_READ, key.out()) != ERROR_SUCCESS) return std::nullopt;
  return win::ReadDword(key.get(), name);
}

namespace {

// The registry answers its error instead of setting the last error; the caller tells the reason.
bool Written(LONG result) {
  // Callers word their messages from GetLastError, which registry functions do not set.
  if (result != ERROR_SUCCESS) SetLastError(static_cast<DWORD>(result));
  return result == ERROR_SUCCESS;
}

}  // namespace

bool WriteRegistryText(HKEY key, const char* name, const std::string& text) {
  // The length includes the zero c_str() supplies, so "abc" is written as 4 bytes.
  return Written(RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                static_cast<DWORD>(text.size() + 1)));
}

bool WriteRegistryDword(HKEY key, const char* name, std::uint32_t value) {
  return Written(win::SetDword(key, name, value));
}

std::string ProgramsMenuFolder() {
  return ReadRegistryText(HKEY_CURRENT_USER, kShellFoldersKey, "Programs", 260)
      .value_or("C:\\Windows\\Start Menu\\Programs");
}

std::optional<std::pair<std::string, std::string>> UnreadableHive() {
  for (const auto& [root, name] : {std::pair{HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE"},
                                   std::pair{HKEY_CURRENT_USER, "HKEY_CURRENT_USER"},
                                   std::pair{HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT"}}) {
    HKEY key = nullptr;
    // A null subkey opens the hive's root itself, so no particular key has to exist.
    const LONG opened = RegOpenKeyExA(root, nullptr, 0, KEY_READ, &key);
    if (opened == ERROR_SUCCESS) {
      RegCloseKey(key);
      continue;
    }
    return std::pair{std::string(name), win::ErrorSentence(static_cast<DWORD>(opened))};
  }
  return std::nullopt;
}

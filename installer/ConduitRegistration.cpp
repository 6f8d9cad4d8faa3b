#include "installer/ConduitRegistration.h"

#include <string>

#include "installer/PalmDesktop.h"
#include "platform/win/Registry.h"

namespace {

bool Matches(HKEY key, std::uint32_t creator) {
  DWORD type = REG_NONE;
  DWORD size = 0;
  if (RegQueryValueExA(key, "Conduit", nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ) {
    return false;
  }
  return win::ReadDword(key, "Creator") == creator;
}

// The name of the first registration with this creator under the open Palm Desktop key.
bool FindIn(HKEY palm, std::uint32_t creator, std::string* name) {
  for (DWORD index = 0;; ++index) {
    char subkey[256];
    DWORD length = sizeof subkey;
    if (RegEnumKeyExA(palm, index, subkey, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) return false;
    HKEY key = nullptr;
    if (RegOpenKeyExA(palm, subkey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return false;
    const bool match = Matches(key, creator);
    RegCloseKey(key);
    if (match) {
      *name = subkey;
      return true;
    }
  }
}

}  // namespace

std::optional<std::string> FindConduitKey(std::uint32_t creator) {
  HKEY palm = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kPalmDesktopKey, 0, KEY_ALL_ACCESS, &palm) != ERROR_SUCCESS) return std::nullopt;
  std::string name;
  const bool found = FindIn(palm, creator, &name);
  RegCloseKey(palm);
  return found ? std::optional<std::string>(name) : std::nullopt;
}

bool FindConduit(std::uint32_t creator) { return FindConduitKey(creator).has_value(); }

bool RemoveConduit(std::uint32_t creator) {
  HKEY palm = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kPalmDesktopKey, 0, KEY_ALL_ACCESS, &palm) != ERROR_SUCCESS) return false;
  std::string name;
  bool removed = false;
  // The key goes with its values in one step: values removed one by one before it, their creator
  // among them, would leave a key that no later run finds by its creator once a run ends between.
  if (FindIn(palm, creator, &name)) removed = RegDeleteKeyA(palm, name.c_str()) == ERROR_SUCCESS;
  RegCloseKey(palm);
  return removed;
}

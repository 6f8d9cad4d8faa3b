#include "desktop/data/ProductKey.h"

#include <algorithm>
#include <cstring>

HKEY OpenProductKey() {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kProductRegistryKey, 0, KEY_READ | KEY_WRITE, &key) != ERROR_SUCCESS) {
    return nullptr;
  }
  return key;
}

DWORD QueryDwordValue(HKEY key, const char* name, DWORD missing) {
  DWORD value = missing;
  return ReadDwordValue(key, name, &value) ? value : missing;
}

bool ReadDwordValue(HKEY key, const char* name, DWORD* value) {
  DWORD size = 4;
  BYTE bytes[4] = {};
  if (RegQueryValueEx(key, name, nullptr, nullptr, bytes, &size) != ERROR_SUCCESS || size != 4) return false;
  *value = static_cast<DWORD>(bytes[0]) | (static_cast<DWORD>(bytes[1]) << 8) | (static_cast<DWORD>(bytes[2]) << 16) |
           (static_cast<DWORD>(bytes[3]) << 24);
  return true;
}

bool SetDwordValue(HKEY key, const char* name, DWORD value) {
  const BYTE bytes[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
                         static_cast<BYTE>(value >> 24)};
  return RegSetValueEx(key, name, 0, REG_DWORD, bytes, sizeof bytes) == ERROR_SUCCESS;
}

std::string QueryTextValue(HKEY key, const char* name) {
  char buffer[kRegistryTextBufferSize + 1] = {};
  DWORD size = kRegistryTextBufferSize;
  if (RegQueryValueEx(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS) {
    return std::string();
  }
  return std::string(buffer, strnlen(buffer, std::min<DWORD>(size, kRegistryTextBufferSize)));
}

void SetTextValue(HKEY key, const char* name, const std::string& text) {
  char buffer[kRegistryTextBufferSize] = {};
  std::memcpy(buffer, text.data(), std::min<std::size_t>(text.size(), kRegistryTextBufferSize - 1));
  RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(buffer), kRegistryTextBufferSize);
}

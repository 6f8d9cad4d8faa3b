/*
 * Reads and writes numbers and text under one registry key. The caller opens the key first and
 * passes its handle to the readers and writers. Reads sort the registry's code into read, missing
 * or failed; the plain number readers treat the last two alike, while the checked ones answer
 * false only for a failure.
 */
#include "desktop/data/ProductKey.h"

#include <algorithm>
#include <cstring>

namespace {

enum class ValueState { kRead, kMissing, kFailed };

// A value that is not there, or longer than the reader's buffer, is missing to every reader; any
// other failure is the registry's.
ValueState StateOf(LONG code) {
  if (code == ERROR_SUCCESS) return ValueState::kRead;
  return code == ERROR_FILE_NOT_FOUND || code == ERROR_MORE_DATA ? ValueState::kMissing : ValueState::kFailed;
}

// A value of another size than 4 bytes is missing.
ValueState QueryFourBytes(HKEY key, const char* name, DWORD* value) {
  const LONG code = win::QueryDword(key, name, value);
  return code == ERROR_INVALID_DATA ? ValueState::kMissing : StateOf(code);
}

ValueState QueryText(HKEY key, const char* name, std::string* text) {
  char buffer[kRegistryTextBufferSize + 1] = {};
  DWORD size = kRegistryTextBufferSize;
  const ValueState state =
      StateOf(RegQueryValueEx(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size));
  // Registry text may lack its closing zero, so the length ends at the first zero or at the bytes
  // returned, whichever comes first.
  if (state == ValueState::kRead) {
    *text = std::string(buffer, strnlen(buffer, std::min<DWORD>(size, kRegistryTextBufferSize)));
  }
  return state;
}

}  // namespace

HKEY OpenProductKey() {
  HKEY key = nullptr;
  // Both rights are asked for at once, so an account that may only read gets null.
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kProductRegistryKey, 0, KEY_READ | KEY_WRITE, &key) != ERROR_SUCCESS) {
    return nullptr;
  }
  return key;
}

DWORD QueryDwordValue(HKEY key, const char* name, DWORD missing) {
  DWORD value = missing;
  (void)QueryFourBytes(key, name, &value);  // left as it was unless read
  return value;
}

bool ReadDwordValue(HKEY key, const char* name, DWORD* value) {
  return QueryFourBytes(key, name, value) == ValueState::kRead;
}

bool QueryDwordChecked(HKEY key, const char* name, DWORD missing, DWORD* value) {
  *value = missing;
  return QueryFourBytes(key, name, value) != ValueState::kFailed;
}

bool SetDwordValue(HKEY key, const char* name, DWORD value) {
  return win::SetDword(key, name, value) == ERROR_SUCCESS;
}

bool QueryTextChecked(HKEY key, const char* name, std::string* text) {
  text->clear();
  return QueryText(key, name, text) != ValueState::kFailed;
}

bool SetTextValue(HKEY key, const char* name, const std::string& text) {
  char buffer[kRegistryTextBufferSize] = {};
  // Copies at most 259 bytes, so a closing zero remains: a text of 300 bytes loses its last 41.
  std::memcpy(buffer, text.data(), std::min<std::size_t>(text.size(), kRegistryTextBufferSize - 1));
  // The full 260 bytes are written, padding included, which just fits the size QueryText offers.
  return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(buffer), kRegistryTextBufferSize) ==
         ERROR_SUCCESS;
}

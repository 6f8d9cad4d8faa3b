/*
 * Thin wrappers over the ANSI registry calls: reads turn failure into an empty optional, writes
 * hand back the Win32 code for the caller to check.
 */
#include "platform/palm/host/HostRegistry.h"

#include <cstdio>
#include <cstring>

#include "platform/win/WinFile.h"

namespace palm::host {

int Fail(const std::string& sentence) {
  std::fprintf(stderr, "hotsync-host: %s\n", sentence.c_str());
  return 1;
}

std::optional<std::string> ReadString(HKEY key, const char* name) {
  DWORD type = 0, size = 0;
  // Without a buffer this call only asks for type and size; a missing value and one of another
  // type both give none.
  if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ)
    return std::nullopt;
  std::string text(size, '\0');
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size) != ERROR_SUCCESS)
    return std::nullopt;
  text.resize(size);
  // The size counts a stored terminating zero: "abc" arrives as 4 bytes and is cut to 3; text
  // stored without one keeps its length.
  text.resize(strnlen(text.c_str(), text.size()));
  return text;
}

LONG WriteString(HKEY key, const char* name, const std::string& text) {
  return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                        static_cast<DWORD>(text.size() + 1));
}

LONG WriteDword(HKEY key, const char* name, DWORD value) {
  return win::SetDword(key, name, value);
}

std::string RegistryError(LONG code) { return win::ErrorSentence(static_cast<DWORD>(code)); }

}  // namespace palm::host

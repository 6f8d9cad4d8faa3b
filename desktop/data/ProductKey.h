// The product registry key of the desktop program (HKEY_LOCAL_MACHINE) and its values. The
// program opens the key for reading and writing and never creates it. Each reader answers the
// value's "missing" meaning when the value cannot be read.
#pragma once

#include <string>

#include "platform/win/Registry.h"

inline constexpr char kProductRegistryKey[] = "Software\\Zentrivex Technology\\Trimvantage";
inline constexpr DWORD kRegistryTextBufferSize = 260;

// Null when the key cannot be opened; the caller closes a key it got with RegCloseKey.
HKEY OpenProductKey();
DWORD QueryDwordValue(HKEY key, const char* name, DWORD missing);
// The value as a 4-byte number; false (value unchanged) when it cannot be read as one.
[[nodiscard]] bool ReadDwordValue(HKEY key, const char* name, DWORD* value);
// True when the value was written.
bool SetDwordValue(HKEY key, const char* name, DWORD value);
// A text value of at most kRegistryTextBufferSize bytes; empty when missing.
std::string QueryTextValue(HKEY key, const char* name);
// Written from a zero-filled kRegistryTextBufferSize-byte buffer; longer text is cut to fit.
void SetTextValue(HKEY key, const char* name, const std::string& text);

// The product registry key of the desktop program (HKEY_LOCAL_MACHINE) and its values. The
// program opens the key for reading and writing and never creates it. Each reader answers the
// value's "missing" meaning when the value cannot be read. These are the data layer's own tools:
// the dialogs reach the key's state through the calls of ProgramState.h, which answer a result.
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
// Written from a zero-filled kRegistryTextBufferSize-byte buffer; longer text is cut to fit.
// True when the value was written.
bool SetTextValue(HKEY key, const char* name, const std::string& text);
// QueryDwordValue and a text value (of at most kRegistryTextBufferSize bytes) that tell a value the registry could not give from one that
// is not there: a missing value, or one of another size, is `missing` (empty) as those read it and
// answers true; false (with `missing`, empty) when the registry itself failed to answer.
[[nodiscard]] bool QueryDwordChecked(HKEY key, const char* name, DWORD missing, DWORD* value);
[[nodiscard]] bool QueryTextChecked(HKEY key, const char* name, std::string* text);

// Profile files (".ini"): sections in brackets, "key=value" lines, with the Windows calls' names
// and the rules that settings files and install scripts rely on. Section and key names are
// compared without case (ASCII letters); a value loses the blanks around it and one pair of
// matching quotes ('"' or '\'') around it. Lines starting with ';' are comments.
//
// A file name without a folder names a file in the Windows folder (C:\Windows, that is
// <prefix>/drive_c/Windows); any other name goes through win::MapPath. The profile calls without
// "Private" read win.ini there.
//
// Reading never creates anything. A missing file, section or key gives the default; so does a
// file that cannot be read, which also sets the last error (GetLastError). Writing
// rewrites the whole file through a temporary file and a rename, so that a reader sees either the
// old or the new file; lines it does not change keep their bytes. Files are text in the Windows
// ANSI code page with CR LF line ends (LF alone is read as well).
#pragma once

#include "platform/win/WinTypes.h"

// Copies the value (or `defaultValue`, null meaning "", its trailing blanks dropped) into
// `buffer`, cut to size - 1 characters and always terminated; answers the characters copied.
// A null section or key (the lists of names) is not supported: it gives the default.
DWORD GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue,
                               char* buffer, DWORD size, const char* fileName);
// Sets key=value in the section, creating the file and the section as needed. A null value
// deletes the key; a null key deletes the whole section. FALSE when the file cannot be written
// (GetLastError tells why) or a name cannot be held by the file (an empty section or key, a
// line break in any text, ']' in a section name, '=' in a key).
BOOL WritePrivateProfileStringA(const char* section, const char* key, const char* value, const char* fileName);

// The value read as GetPrivateProfileStringA reads it, as a decimal number: blanks, an optional
// sign, then the digits up to the first other character (none: 0). A missing or empty value gives
// `defaultValue`. A negative number comes back as its two's complement, as the Windows call does.
UINT GetPrivateProfileIntA(const char* section, const char* key, int defaultValue, const char* fileName);

// The same on win.ini in the Windows folder.
DWORD GetProfileStringA(const char* section, const char* key, const char* defaultValue, char* buffer,
                        DWORD size);

inline DWORD GetPrivateProfileString(const char* section, const char* key, const char* defaultValue,
                                     char* buffer, DWORD size, const char* fileName) {
  return GetPrivateProfileStringA(section, key, defaultValue, buffer, size, fileName);
}
inline UINT GetPrivateProfileInt(const char* section, const char* key, int defaultValue, const char* fileName) {
  return GetPrivateProfileIntA(section, key, defaultValue, fileName);
}
inline BOOL WritePrivateProfileString(const char* section, const char* key, const char* value,
                                      const char* fileName) {
  return WritePrivateProfileStringA(section, key, value, fileName);
}
inline DWORD GetProfileString(const char* section, const char* key, const char* defaultValue, char* buffer,
                              DWORD size) {
  return GetProfileStringA(section, key, defaultValue, buffer, size);
}

// The registry: keys and values with the Windows calls' names, result codes and rules, kept in
// three hive files of the prefix (registry/HKEY_LOCAL_MACHINE.reg, HKEY_CURRENT_USER.reg,
// HKEY_CLASSES_ROOT.reg) in the plain-text REGEDIT4 syntax.
//
// Nothing is cached: every call reads the hive file, so a value written by one process is seen by
// the next call of any other. A change is made under an exclusive flock on the hive's lock file
// (registry/<hive>.lock): read, change, write a temporary file, rename it over the hive. Readers
// take no lock; the rename means they see either the old or the new file, never half of one.
// Reads never create a key, a hive file or the registry folder.
//
// Nothing is read or written through a link: a registry folder or hive file that is a symbolic
// link, or a lock or temporary file of a hive that is one or has other names (hard links), makes
// every change of that hive fail with ERROR_ACCESS_DENIED (a read, for the folder or the hive);
// win::RegistryLinkProblem names it.
//
// Key and value names are compared without case (ASCII letters); a key keeps the spelling it was
// created with. A name holding a control character (below 0x20) is refused with
// ERROR_INVALID_PARAMETER, since the text file could not hold it. A hive file that cannot be parsed
// gives ERROR_REGISTRY_CORRUPT and is never rewritten, so nothing in it is lost; so does one that
// is empty or lacks its header, or whose last line has no line end (cut short), and a key deeper
// than 512 levels makes a hive file damaged. A missing hive file is an empty hive.
//
// A handle returned by RegOpenKeyEx/RegCreateKeyEx belongs to the caller until RegCloseKey; the
// predefined keys are never closed. A handle whose key has since been deleted answers
// ERROR_KEY_DELETED. Every call returns a Windows error code (ERROR_SUCCESS on success).
#pragma once

#include <optional>
#include <string>

#include "platform/win/WinFile.h"
#include "platform/win/WinTypes.h"

struct HKEY__;
using HKEY = HKEY__*;
using REGSAM = DWORD;

extern HKEY const HKEY_CLASSES_ROOT;
extern HKEY const HKEY_CURRENT_USER;
extern HKEY const HKEY_LOCAL_MACHINE;

inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_MULTI_SZ = 7;

inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_NOTIFY = 0x0010;
inline constexpr REGSAM KEY_READ = 0x20019;
inline constexpr REGSAM KEY_WRITE = 0x20006;
inline constexpr REGSAM KEY_EXECUTE = KEY_READ;
inline constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

inline constexpr DWORD ERROR_INVALID_DATA = 13;
inline constexpr DWORD ERROR_MORE_DATA = 234;
inline constexpr DWORD ERROR_NO_MORE_ITEMS = 259;
inline constexpr DWORD ERROR_REGISTRY_CORRUPT = 1015;
inline constexpr DWORD ERROR_KEY_DELETED = 1018;

// Opens an existing key below `key`; never creates one. A missing key gives ERROR_FILE_NOT_FOUND.
// An empty or null subKey opens a new handle on `key` itself.
LONG RegOpenKeyExA(HKEY key, const char* subKey, DWORD options, REGSAM desired, HKEY* result);

// Opens the key, creating it and every missing key on its path; *disposition (when given) tells
// which happened. Creating needs KEY_CREATE_SUB_KEY on `key`. A key lies at most 512 levels below
// its hive's root: a deeper path gives ERROR_INVALID_PARAMETER and changes nothing.
LONG RegCreateKeyExA(HKEY key, const char* subKey, DWORD reserved, char* keyClass, DWORD options,
                     REGSAM desired, void* security, HKEY* result, DWORD* disposition);

// Null or empty valueName is the key's default value. With data null, *dataSize receives the
// value's size. With a buffer shorter than the value, *dataSize receives the size needed and the
// result is ERROR_MORE_DATA (the buffer is left untouched). Otherwise the value's exact bytes are
// copied - a string gets no terminating zero the writer did not store - and *dataSize is their
// count. *type (when given) is set whenever the value exists.
LONG RegQueryValueExA(HKEY key, const char* valueName, DWORD* reserved, DWORD* type, BYTE* data,
                      DWORD* dataSize);

// Stores exactly dataSize bytes under the given type (a REG_SZ keeps the byte count the caller
// gives, padding included).
LONG RegSetValueExA(HKEY key, const char* valueName, DWORD reserved, DWORD type, const BYTE* data,
                    DWORD dataSize);

LONG RegDeleteValueA(HKEY key, const char* valueName);

// Deletes subKey of `key` (an empty subKey: `key` itself). A key that still has subkeys is not
// deleted: ERROR_ACCESS_DENIED. The predefined keys cannot be deleted.
LONG RegDeleteKeyA(HKEY key, const char* subKey);

// Deletes subKey of `key` with all its subkeys and values, in one change that a reader sees
// whole or not at all. A null or empty subKey empties `key` itself of its subkeys and values and
// keeps it. A missing key gives ERROR_FILE_NOT_FOUND; a predefined key cannot be emptied
// (ERROR_ACCESS_DENIED).
LONG RegDeleteTreeA(HKEY key, const char* subKey);

// The name of subkey number `index` of `key` (0-based, the subkeys ordered by name without case),
// written with its terminating zero. *nameSize is the buffer's size in characters on entry and the
// name's length without the zero on success; a buffer too small gives ERROR_MORE_DATA and writes
// nothing. Past the last subkey: ERROR_NO_MORE_ITEMS. Needs KEY_ENUMERATE_SUB_KEYS. Keys have no
// class and no write time here: *classSize (when given) becomes 0, lastWriteTime is left alone.
LONG RegEnumKeyExA(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD* reserved, char* keyClass,
                   DWORD* classSize, void* lastWriteTime);

// An unknown or already closed handle gives ERROR_INVALID_HANDLE.
LONG RegCloseKey(HKEY key);

namespace win {
// The first of the registry's files that is a link (see above), as a sentence naming it; empty
// when none is.
std::string RegistryLinkProblem();

// A four-byte number value, kept in the registry's little-endian order. Reading answers as
// RegQueryValueExA does, and a value there of fewer bytes ERROR_INVALID_DATA; *type (when given)
// receives the value's type, for the readers that take only REG_DWORD.
[[nodiscard]] LONG QueryDword(HKEY key, const char* name, DWORD* value, DWORD* type = nullptr);
[[nodiscard]] LONG SetDword(HKEY key, const char* name, DWORD value);
// A REG_DWORD value of four bytes, or none: missing, of another type or size, or not read.
std::optional<DWORD> ReadDword(HKEY key, const char* name);

// A key handle the object owns: closed when the object goes or on Close. out() takes the handle
// of the call that opens the key; the constructor takes one opened before.
class OwnedKey {
 public:
  OwnedKey() = default;
  explicit OwnedKey(HKEY key) : key_(key) {}
  ~OwnedKey() { Close(); }
  OwnedKey(const OwnedKey&) = delete;
  OwnedKey& operator=(const OwnedKey&) = delete;
  HKEY* out() { return &key_; }
  HKEY get() const { return key_; }
  void Close() {
    if (key_) RegCloseKey(key_);
    key_ = nullptr;
  }

 private:
  HKEY key_ = nullptr;
};
}  // namespace win

inline LONG RegOpenKeyEx(HKEY key, const char* subKey, DWORD options, REGSAM desired, HKEY* result) {
  return RegOpenKeyExA(key, subKey, options, desired, result);
}
inline LONG RegCreateKeyEx(HKEY key, const char* subKey, DWORD reserved, char* keyClass,
                           DWORD options, REGSAM desired, void* security, HKEY* result,
                           DWORD* disposition) {
  return RegCreateKeyExA(key, subKey, reserved, keyClass, options, desired, security, result,
                         disposition);
}
inline LONG RegQueryValueEx(HKEY key, const char* valueName, DWORD* reserved, DWORD* type,
                            BYTE* data, DWORD* dataSize) {
  return RegQueryValueExA(key, valueName, reserved, type, data, dataSize);
}
inline LONG RegSetValueEx(HKEY key, const char* valueName, DWORD reserved, DWORD type,
                          const BYTE* data, DWORD dataSize) {
  return RegSetValueExA(key, valueName, reserved, type, data, dataSize);
}
inline LONG RegDeleteValue(HKEY key, const char* valueName) { return RegDeleteValueA(key, valueName); }
inline LONG RegDeleteKey(HKEY key, const char* subKey) { return RegDeleteKeyA(key, subKey); }

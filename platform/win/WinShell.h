// The file and shell calls of the backup and the help command: copying a file, listing the files
// of a folder that match a wildcard name, creating folders, and the documents folder.
//
// Paths go through win::MapPath like every other path of this layer. A find handle belongs to
// the caller, who releases it with FindClose. Failures answer FALSE (or INVALID_HANDLE_VALUE)
// and set the thread's last error (GetLastError).
#pragma once

#include "platform/win/WinFile.h"
#include "platform/win/WinProcess.h"
#include "platform/win/WinTime.h"
#include "platform/win/WinTypes.h"

inline constexpr DWORD ERROR_NO_MORE_FILES = 18;
inline constexpr int CSIDL_PERSONAL = 0x0005;
inline constexpr int CSIDL_DRIVES = 0x0011;

// Copies the file's bytes; the destination is replaced unless failIfExists. A source that another
// open holds without sharing cannot be read and fails with ERROR_SHARING_VIOLATION.
BOOL CopyFileA(const char* existingPath, const char* newPath, BOOL failIfExists);
inline BOOL CopyFile(const char* existingPath, const char* newPath, BOOL failIfExists) {
  return CopyFileA(existingPath, newPath, failIfExists);
}

struct WIN32_FIND_DATAA {
  DWORD dwFileAttributes;
  DWORD nFileSizeLow;
  char cFileName[MAX_PATH];
};
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;

// What GetFileAttributesExA tells of a file or folder. The file system keeps no creation time, so
// ftCreationTime holds the time of the last change of the file's status.
enum GET_FILEEX_INFO_LEVELS { GetFileExInfoStandard = 0 };
struct WIN32_FILE_ATTRIBUTE_DATA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
};
// Fills *data for the file or folder at `path` (GetFileExInfoStandard only). FALSE with
// ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND when it is missing, ERROR_INVALID_PARAMETER for
// another level or a null argument.
BOOL GetFileAttributesExA(const char* path, GET_FILEEX_INFO_LEVELS level, void* data);
inline BOOL GetFileAttributesEx(const char* path, GET_FILEEX_INFO_LEVELS level, void* data) {
  return GetFileAttributesExA(path, level, data);
}

// "folder\pattern": the wildcards * and ? in the last part only, matched without regard to case.
// Entries are answered in name order; INVALID_HANDLE_VALUE with ERROR_FILE_NOT_FOUND when none
// matches.
HANDLE FindFirstFileA(const char* pattern, WIN32_FIND_DATAA* data);
BOOL FindNextFileA(HANDLE find, WIN32_FIND_DATAA* data);
BOOL FindClose(HANDLE find);

// One folder; FALSE with ERROR_ALREADY_EXISTS when it is there, ERROR_PATH_NOT_FOUND when its
// parent is missing.
BOOL CreateDirectoryA(const char* path, void* security);
// The folder and every missing parent; ERROR_SUCCESS, or ERROR_ALREADY_EXISTS when it was there.
int SHCreateDirectoryExA(HWND owner, const char* path, void* security);

// CSIDL_PERSONAL is "C:\Documents" of the prefix, created when `create`; other folders fail.
BOOL SHGetSpecialFolderPathA(HWND owner, char* path, int folder, BOOL create);

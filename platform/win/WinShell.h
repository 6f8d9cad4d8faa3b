// The file and shell calls of the backup, the help command and the installer: copying a file,
// listing the files of a folder that match a wildcard name, file times, short path names,
// creating and removing folders, and the special folders.
//
// Paths go through win::MapPath like every other path of this layer. A find handle belongs to
// the caller, who releases it with FindClose. Failures answer FALSE (or INVALID_HANDLE_VALUE)
// and set the thread's last error (GetLastError).
#pragma once

#include <string>
#include <vector>

#include "platform/win/WinFile.h"
#include "platform/win/WinProcess.h"
#include "platform/win/WinTime.h"
#include "platform/win/WinTypes.h"

inline constexpr DWORD ERROR_NO_MORE_FILES = 18;
inline constexpr int CSIDL_PERSONAL = 0x0005;
inline constexpr int CSIDL_STARTUP = 0x0007;
inline constexpr int CSIDL_COMMON_STARTUP = 0x0018;
inline constexpr int CSIDL_DRIVES = 0x0011;

// Copies the file's bytes, and as Windows does its last-write and last-access times and its
// read-only attribute; the destination is replaced unless failIfExists. A source that another
// open holds without sharing cannot be read and fails with ERROR_SHARING_VIOLATION; a destination
// so held, or read-only, cannot be replaced (ERROR_SHARING_VIOLATION, ERROR_ACCESS_DENIED).
BOOL CopyFileA(const char* existingPath, const char* newPath, BOOL failIfExists);
inline BOOL CopyFile(const char* existingPath, const char* newPath, BOOL failIfExists) {
  return CopyFileA(existingPath, newPath, failIfExists);
}

namespace win {
// CopyFileA's copy, replacing: made beside `newPath` and renamed over it only once whole, with
// its times and attributes (ReplaceFileWhole), so that `newPath` names its old file or the whole
// copy whatever ends the program, and a failed copy leaves the old file as it was. A read-only
// `newPath`, or one another handle holds, cannot be replaced (ERROR_ACCESS_DENIED,
// ERROR_SHARING_VIOLATION).
BOOL CopyFileWhole(const char* existingPath, const char* newPath);
}  // namespace win

// The times are those of the file system: the creation time is the file's birth time where the
// file system keeps one, else the time its status last changed.
struct WIN32_FIND_DATAA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeLow;
  char cFileName[MAX_PATH];
};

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
// An empty folder; ERROR_DIR_NOT_EMPTY when it holds anything, ERROR_DIRECTORY when the path is
// a file.
BOOL RemoveDirectoryA(const char* path);
// The folder and every missing parent; ERROR_SUCCESS, or ERROR_ALREADY_EXISTS when it was there.
int SHCreateDirectoryExA(HWND owner, const char* path, void* security);

// The short (8.3) form of an existing path. The prefix's drive keeps no short names, as a Windows
// volume with short names turned off: the answer is the path as given. The result is its length,
// or the size needed (terminator included) when the buffer is too small; then nothing is
// written. 0 with ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND when the path is not there.
DWORD GetShortPathNameA(const char* longPath, char* shortPath, DWORD size);

// CSIDL_PERSONAL is "C:\Documents" of the prefix, CSIDL_STARTUP the user's Startup folder
// "C:\Windows\Start Menu\Programs\StartUp", CSIDL_COMMON_STARTUP the all-users one
// "C:\Windows\All Users\Start Menu\Programs\StartUp"; each is created when `create`, unless a
// level of it is a symbolic link (win::LinkOnTheWay names it): then nothing is made and the call
// fails with ERROR_ACCESS_DENIED. Other folders fail with ERROR_INVALID_PARAMETER.
BOOL SHGetSpecialFolderPathA(HWND owner, char* path, int folder, BOOL create);

// The shell's "open" of a file (verb "open" or null): a program is started with `parameters`
// split as a Windows command line (win::SplitCommandLine) and `directory` (null or empty: this
// process's folder) as its working folder, detached (win::StartProgram); any other file is handed
// to the desktop's opener of documents (xdg-open), which starts the program the user chose for
// its kind. `show` is not used: windows open as their programs open them. Answers a value above
// 32 on success, else SE_ERR_FNF (the file is missing), SE_ERR_NOASSOC (a document and no opener
// on this machine), SE_ERR_ACCESSDENIED (it cannot be started) or, for another verb,
// SE_ERR_NOASSOC. Nothing here passes through a shell, so no text of the file's name or
// parameters can run as a command.
struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;
inline constexpr int SE_ERR_FNF = 2;
inline constexpr int SE_ERR_ACCESSDENIED = 5;
inline constexpr int SE_ERR_NOASSOC = 31;
HINSTANCE ShellExecuteA(HWND owner, const char* verb, const char* file, const char* parameters,
                        const char* directory, int show);
inline HINSTANCE ShellExecute(HWND owner, const char* verb, const char* file, const char* parameters,
                              const char* directory, int show) {
  return ShellExecuteA(owner, verb, file, parameters, directory, show);
}

namespace win {

// A command line's arguments as a Windows program's start-up splits them: blanks and tabs
// separate; a quotation mark starts or ends a quoted part, in which blanks are kept; 2n
// backslashes before a quotation mark are n backslashes and the mark quotes, 2n + 1 are n and a
// literal mark; other backslashes are kept as they are.
std::vector<std::string> SplitCommandLine(const std::string& commandLine);

}  // namespace win

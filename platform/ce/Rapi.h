// The Pocket PC's remote file calls, over the folder that stands for the device's file system.
//
// The device's root "\" is <prefix>/device (ce::DeviceFolder): "\Program Files\Zentrivex\a.wde"
// is <prefix>/device/Program Files/Zentrivex/a.wde. The connection is always up; nothing here
// needs initialising.
//
// Paths are wide strings (WCHAR is wchar_t; L"..." literals, swprintf and wcscpy work on them),
// absolute ("\" first; '\' and '/' both separate names), at most MAX_PATH - 1 characters, and are
// stored on the host as UTF-8. A path that is not absolute, holds a ".." name, a control character
// or one of < > : " | (or * ? outside a search pattern's last name), or is not Unicode, fails with
// ERROR_INVALID_NAME; one that would reach outside the device folder through a link fails with
// ERROR_ACCESS_DENIED. Names are compared with their case, except by the search patterns.
//
// Files are opened through the desktop's file calls (platform/win/WinFile.h), so share modes have
// the Windows meaning across both machines: an open without sharing (share mode 0) holds the file
// against every other open, through these calls or the desktop's, in this process or another; a
// held file is neither truncated by CREATE_ALWAYS nor deleted. A device handle is good only for
// these calls, and a desktop handle is not one.
//
// Every failure answers FALSE, INVALID_HANDLE_VALUE or 0 and sets the calling thread's device
// error (CeGetLastError) to a Windows error code; the desktop's GetLastError is left as it was.
#pragma once

#include <string>

#include "platform/com/Com.h"
#include "platform/win/WinFile.h"
#include "platform/win/WinShell.h"
#include "platform/win/WinTime.h"
#include "platform/win/WinTypes.h"

using WCHAR = wchar_t;

// What CeFindAllFiles fills in; fields not asked for are zero.
inline constexpr DWORD FAF_ATTRIBUTES = 0x01;
inline constexpr DWORD FAF_LASTWRITE_TIME = 0x08;
inline constexpr DWORD FAF_NAME = 0x80;

struct CE_FIND_DATA {
  DWORD dwFileAttributes;     // FILE_ATTRIBUTE_DIRECTORY for a folder, else FILE_ATTRIBUTE_NORMAL
  FILETIME ftLastWriteTime;   // the file's modification time
  WCHAR cFileName[MAX_PATH];  // the name alone, no folder, NUL-terminated
};

// Lists what matches `pattern`: a folder and a last name that may hold the wildcards * and ?,
// matched without regard to case ("\Program Files\Zentrivex\Trimvantage\*.wde"). `flags` is a
// combination of the FAF_ bits (another bit: ERROR_INVALID_PARAMETER). On success *count is the
// number of entries, in name order, and *found an array of them that the caller frees with
// CeRapiFreeBuffer, or null when nothing matched (which is success). A folder that is missing or
// is a file fails with ERROR_PATH_NOT_FOUND, and *count is 0 and *found null. Host names that no
// device path could name (not UTF-8, or holding a character refused above) are left out.
BOOL CeFindAllFiles(const WCHAR* pattern, DWORD flags, DWORD* count, CE_FIND_DATA** found);

// Frees an array that CeFindAllFiles handed out (null is allowed). Always S_OK.
HRESULT CeRapiFreeBuffer(void* buffer);

// Opens or creates a file. access: GENERIC_READ and/or GENERIC_WRITE; share: 0 or FILE_SHARE_
// bits; disposition: CREATE_NEW, CREATE_ALWAYS, OPEN_EXISTING, OPEN_ALWAYS or TRUNCATE_EXISTING;
// security, flags and template are ignored. Fails with INVALID_HANDLE_VALUE and:
// ERROR_FILE_NOT_FOUND (no such file), ERROR_PATH_NOT_FOUND (a folder on the way is missing),
// ERROR_FILE_EXISTS (CREATE_NEW over a file), ERROR_SHARING_VIOLATION (held by another open),
// ERROR_ACCESS_DENIED (a folder, or refused by the host), ERROR_INVALID_PARAMETER (a bad
// disposition), or a path error above. A CREATE_ALWAYS or OPEN_ALWAYS that found the file there
// succeeds with the device error ERROR_ALREADY_EXISTS. The handle belongs to the caller until
// CeCloseHandle.
HANDLE CeCreateFile(const WCHAR* path, DWORD access, DWORD share, void* security, DWORD disposition,
                    DWORD flagsAndAttributes, HANDLE templateFile);

// Read or write at the handle's position, which moves by what was transferred; *done (may be
// null) tells how much that was. A read at the end answers TRUE with 0 bytes. Failures:
// ERROR_INVALID_HANDLE (not an open device file), ERROR_ACCESS_DENIED (not opened for that),
// ERROR_INVALID_PARAMETER (a null buffer or an overlapped pointer), ERROR_READ_FAULT,
// ERROR_WRITE_FAULT or ERROR_DISK_FULL.
BOOL CeReadFile(HANDLE file, void* buffer, DWORD toRead, DWORD* done, void* overlapped);
BOOL CeWriteFile(HANDLE file, const void* buffer, DWORD toWrite, DWORD* done, void* overlapped);

// Closes a handle of CeCreateFile (a search handle: ERROR_INVALID_HANDLE, use CeFindClose).
BOOL CeCloseHandle(HANDLE file);

// The first entry that matches `pattern` (as CeFindAllFiles, every field filled in), and a search
// handle the caller closes with CeFindClose; with a plain path it tells whether the file or folder
// is there. No match: INVALID_HANDLE_VALUE with ERROR_FILE_NOT_FOUND; a missing folder:
// ERROR_PATH_NOT_FOUND.
HANDLE CeFindFirstFile(const WCHAR* pattern, CE_FIND_DATA* found);
BOOL CeFindClose(HANDLE search);

// Deletes a file. ERROR_SHARING_VIOLATION while any open holds it (shared or not),
// ERROR_ACCESS_DENIED for a folder, ERROR_FILE_NOT_FOUND / ERROR_PATH_NOT_FOUND when missing.
BOOL CeDeleteFile(const WCHAR* path);

// Renames a device file, within a folder or to another. A file already at the new path is
// replaced in the same step, so that the path always names a whole file: the old one or the new
// one. Fails with ERROR_FILE_NOT_FOUND / ERROR_PATH_NOT_FOUND (no such file, or the new path's
// folder is missing), ERROR_ACCESS_DENIED (either is a folder), ERROR_SHARING_VIOLATION (an open
// holds the file at the new path; both files stay as they were), or a path error above.
BOOL CeMoveFile(const WCHAR* existingPath, const WCHAR* newPath);

// The error of the calling thread's last failed device call.
DWORD CeGetLastError();

namespace ce {

// <prefix>/device: the device's root "\".
std::string DeviceFolder();

// Test-only: the switch that makes the nth CeReadFile or CeWriteFile fail or come back short, or
// the nth CeMoveFile or CeDeleteFile fail (win::FaultSwitch). It is the device's own: the
// desktop's file calls neither count nor get its fault, and the device's neither count nor get
// the desktop's.
win::FaultSwitch& TransferFaults();

}  // namespace ce

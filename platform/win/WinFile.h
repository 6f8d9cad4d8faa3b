// Files with the Windows calls' names and meanings, over POSIX.
//
// A file whose every write permission bit is clear is read-only (FILE_ATTRIBUTE_READONLY): it
// cannot be opened for writing, created over or deleted (ERROR_ACCESS_DENIED), whoever runs the
// program, as on Windows; SetFileAttributesA sets and clears that.
//
// An open without sharing (share mode 0) takes a non-blocking exclusive flock on the file: a
// second such open, from this process or another, fails with ERROR_SHARING_VIOLATION. While a
// file is held that way a CREATE_ALWAYS create neither truncates it nor succeeds, and
// DeleteFileA does not remove it. Reads and writes loop over short transfers; what they report
// in *done is what really moved. Every failure sets the thread's last error (GetLastError) to a
// Windows error code; FormatMessageA turns such a code into this layer's own sentence.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/win/WinTypes.h"

inline constexpr DWORD GENERIC_READ = 0x80000000u;
inline constexpr DWORD GENERIC_WRITE = 0x40000000u;
inline constexpr DWORD FILE_SHARE_READ = 0x1;
inline constexpr DWORD FILE_SHARE_WRITE = 0x2;
inline constexpr DWORD CREATE_NEW = 1;
inline constexpr DWORD CREATE_ALWAYS = 2;
inline constexpr DWORD OPEN_EXISTING = 3;
inline constexpr DWORD OPEN_ALWAYS = 4;
inline constexpr DWORD TRUNCATE_EXISTING = 5;
inline constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
inline constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;
inline constexpr DWORD FILE_BEGIN = 0;
inline constexpr DWORD FILE_CURRENT = 1;
inline constexpr DWORD FILE_END = 2;
inline constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFFu;
inline constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFFu;

inline constexpr DWORD ERROR_SUCCESS = 0;
inline constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
inline constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
inline constexpr DWORD ERROR_TOO_MANY_OPEN_FILES = 4;
inline constexpr DWORD ERROR_ACCESS_DENIED = 5;
inline constexpr DWORD ERROR_INVALID_HANDLE = 6;
inline constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr DWORD ERROR_BAD_FORMAT = 11;
inline constexpr DWORD ERROR_WRITE_FAULT = 29;
inline constexpr DWORD ERROR_READ_FAULT = 30;
inline constexpr DWORD ERROR_SHARING_VIOLATION = 32;
inline constexpr DWORD ERROR_BAD_NETPATH = 53;
inline constexpr DWORD ERROR_HANDLE_EOF = 38;
inline constexpr DWORD ERROR_FILE_EXISTS = 80;
inline constexpr DWORD ERROR_INVALID_PARAMETER = 87;
inline constexpr DWORD ERROR_DISK_FULL = 112;
inline constexpr DWORD ERROR_INVALID_NAME = 123;
inline constexpr DWORD ERROR_NEGATIVE_SEEK = 131;
inline constexpr DWORD ERROR_DIR_NOT_EMPTY = 145;
inline constexpr DWORD ERROR_BAD_PATHNAME = 161;
inline constexpr DWORD ERROR_ALREADY_EXISTS = 183;
inline constexpr DWORD ERROR_FILENAME_EXCED_RANGE = 206;
inline constexpr DWORD ERROR_DIRECTORY = 267;
inline constexpr DWORD ERROR_FILE_CORRUPT = 1392;

inline constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x00000200;
inline constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x00001000;

extern HANDLE const INVALID_HANDLE_VALUE;

// Paths go through win::MapPath, so "C:\..." lands under the prefix.
HANDLE CreateFileA(const char* path, DWORD desiredAccess, DWORD shareMode, void* security,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile);
BOOL ReadFile(HANDLE file, void* buffer, DWORD toRead, DWORD* done, void* overlapped);
BOOL WriteFile(HANDLE file, const void* buffer, DWORD toWrite, DWORD* done, void* overlapped);
DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD moveMethod);
// Moves the file's last-write time, as every length change does, also to the same length.
BOOL SetEndOfFile(HANDLE file);
DWORD GetFileSize(HANDLE file, DWORD* sizeHigh);
// Returns once the file's bytes written so far are on the disk (ERROR_WRITE_FAULT when they
// cannot be put there); a file opened without write access is refused (ERROR_ACCESS_DENIED).
BOOL FlushFileBuffers(HANDLE file);
// Moves the file's last-write time to now. Writes through a view do not always move it (some
// file systems never do, others only at the first write to a clean page), so a writer through a
// view calls this once its writes are done; a file opened without write access is refused
// (ERROR_ACCESS_DENIED).
BOOL TouchLastWriteTime(HANDLE file);
// What tells an open file from every other on the machine: its volume and its index there (the
// same for every name the file has had, different for a file put in its place).
struct BY_HANDLE_FILE_INFORMATION {
  DWORD dwVolumeSerialNumber = 0;
  DWORD nFileSizeHigh = 0;
  DWORD nFileSizeLow = 0;
  DWORD nNumberOfLinks = 0;
  DWORD nFileIndexHigh = 0;
  DWORD nFileIndexLow = 0;
};
BOOL GetFileInformationByHandle(HANDLE file, BY_HANDLE_FILE_INFORMATION* info);
// Closes a file handle, or a process handle of OpenProcess (ProcessWindow.h).
BOOL CloseHandle(HANDLE handle);
BOOL DeleteFileA(const char* path);

// FILE_ATTRIBUTE_DIRECTORY for a folder, else FILE_ATTRIBUTE_NORMAL or FILE_ATTRIBUTE_READONLY
// (with FILE_ATTRIBUTE_DIRECTORY when a folder is read-only). INVALID_FILE_ATTRIBUTES when the
// path cannot be had: ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND when it is not there,
// ERROR_INVALID_NAME when a name holds a character Windows never allows in one (a control
// character, < > " | ? * or a ':' other than the drive's), ERROR_BAD_NETPATH for a network path
// ("\\server\share\..."), which this machine has no network to reach, and ERROR_BAD_PATHNAME
// for one that lacks its server or share name.
DWORD GetFileAttributesA(const char* path);
// Only FILE_ATTRIBUTE_READONLY is kept (clearing or setting every write permission bit); other
// bits are accepted and have no effect. FALSE with the reasons of GetFileAttributesA.
BOOL SetFileAttributesA(const char* path, DWORD attributes);
inline DWORD GetFileAttributes(const char* path) { return GetFileAttributesA(path); }
inline BOOL SetFileAttributes(const char* path, DWORD attributes) { return SetFileAttributesA(path, attributes); }

inline constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;
// Renames the file in one step; an existing destination is replaced only with
// MOVEFILE_REPLACE_EXISTING (else ERROR_ALREADY_EXISTS), and not while a handle holds it
// (ERROR_SHARING_VIOLATION), even one that another process renamed there meanwhile and opened.
// The name moves as it is: a link as the link, even one to nothing, and a folder, to a free name
// only (ERROR_ACCESS_DENIED over an existing one). Both paths on one drive.
BOOL MoveFileExA(const char* existingPath, const char* newPath, DWORD flags);

// File mappings over mmap, shared: what a view's bytes become is the file's at once (in the page
// cache, as WriteFile's writes are), and a read of a view sees the file as it is.
// Unlike Windows, a mapping object never changes its file: a maximum size above the file's
// length does not lengthen the file, and the file's length may change under a view. A view may
// thus reach past the file's end; the bytes there are not the file's, and touching them ends the
// process (SIGBUS) until SetEndOfFile lengthens the file over them. The same holds for a view
// whose file another program cuts shorter.
inline constexpr DWORD PAGE_READONLY = 0x02;
inline constexpr DWORD PAGE_READWRITE = 0x04;
inline constexpr DWORD FILE_MAP_WRITE = 0x0002;
inline constexpr DWORD FILE_MAP_READ = 0x0004;
inline constexpr DWORD ERROR_FILE_INVALID = 1006;
inline constexpr DWORD ERROR_MAPPED_ALIGNMENT = 1132;

// A mapping object of an open file, of the given maximum size (0: the file's length now, which
// must not be 0: ERROR_FILE_INVALID); nullptr on failure. PAGE_READWRITE needs a file opened for
// writing. The object keeps the file open for its views; CloseHandle closes it.
HANDLE CreateFileMappingA(HANDLE file, void* security, DWORD protect, DWORD maximumSizeHigh, DWORD maximumSizeLow,
                          const char* name);
// A view of `bytesToMap` bytes from the offset (a multiple of the page size, else
// ERROR_MAPPED_ALIGNMENT; 0 bytes: up to the object's maximum size); nullptr on failure.
void* MapViewOfFile(HANDLE mapping, DWORD desiredAccess, DWORD offsetHigh, DWORD offsetLow, std::size_t bytesToMap);
BOOL UnmapViewOfFile(const void* baseAddress);

DWORD GetLastError();
void SetLastError(DWORD code);

// FORMAT_MESSAGE_FROM_SYSTEM: writes the sentence for messageId (with "\r\n" at its end, as the
// system table does) into buffer, cut to size - 1 characters; returns its length, 0 on failure.
DWORD FormatMessageA(DWORD flags, const void* source, DWORD messageId, DWORD languageId, char* buffer,
                     DWORD size, void* arguments);

namespace win {

// FormatMessageA's sentence for a Windows error code, without its line end, for messages.
std::string ErrorSentence(DWORD code);

// Whether another open holds the file at `path` without sharing. The probe holds it the same way
// for a moment, and only when nobody else does; a missing file is not held.
[[nodiscard]] bool HeldUnshared(const char* path);

// The Windows error code for a POSIX errno; `otherwise` for an errno with no closer meaning (a
// read passes ERROR_READ_FAULT, a write ERROR_WRITE_FAULT). Other platform units use it too, so
// that every errno means the same code everywhere.
DWORD ErrorFromErrno(int err, DWORD otherwise = ERROR_ACCESS_DENIED);

// Test-only fault injection into a stream of file steps, off until a test arms it. Once armed,
// the steps of the chosen kinds are counted together, and the `nth` of them (1-based) fails having
// changed nothing (FALSE, ERROR_READ_FAULT or ERROR_WRITE_FAULT for a transfer, ERROR_ACCESS_DENIED
// for a rename or a delete) or, for a transfer, comes back short (TRUE with half of the bytes
// moved; a rename or delete armed short fails). One fault per arming; arming again restarts the
// count. A call refused before it changes anything (a bad handle, no access, a missing file) is
// not counted. kStop fails the nth and every later step, as a process killed at that point leaves
// its files. kEnd ends the process at the nth step, before it changes anything, with exit status
// kEndedAtFault: what a process killed there leaves, seen by the next program that starts.
// kFull is a disk that fills at the nth step: that step and every later one fail as with kStop,
// a transfer or a write to a view with ERROR_DISK_FULL.
enum class FileFault { kNone, kFail, kShort, kStop, kEnd, kFull };
inline constexpr int kEndedAtFault = 137;

// The kinds of step a switch counts, as bits of a set. A rename is MoveFileExA's (the device's
// CeMoveFile on its own switch); a delete is DeleteFileA's, RemoveDirectoryA's, RegDeleteKeyA's or
// RegDeleteValueA's (the device's CeDeleteFile on its own switch).
// kRegistryWriteStep is a key that RegCreateKeyExA makes or a value that RegSetValueExA changes.
enum FileStep : unsigned { kReadStep = 1, kWriteStep = 2, kRenameStep = 4, kDeleteStep = 8, kRegistryWriteStep = 16 };
// Every step that changes a file: a loop arming these at the 1st, 2nd, ... step cuts a run at each
// of its file changes in turn; with kRegistryWriteStep, at each of its registry changes too.
inline constexpr unsigned kChangeSteps = kWriteStep | kRenameStep | kDeleteStep;

class FaultSwitch {
 public:
  // Reads (writes false) or writes alone.
  void Arm(bool writes, unsigned nth, FileFault fault) { ArmSteps(writes ? kWriteStep : kReadStep, nth, fault); }
  // `steps`: a set of FileStep bits.
  void ArmSteps(unsigned steps, unsigned nth, FileFault fault);
  void Disarm() { *this = FaultSwitch{}; }
  // Counts a step of an armed kind and answers the fault it gets (kNone but for the nth).
  FileFault Take(bool writing) { return TakeStep(writing ? kWriteStep : kReadStep); }
  FileFault TakeStep(FileStep step);
  // Whether steps of the kind are armed: unarmed, no step of it is counted or faulted.
  bool Armed(FileStep step) const { return fault_ != FileFault::kNone && (steps_ & step) != 0; }
  // Steps of the armed kinds counted since arming, and whether the fault has been given.
  unsigned Count() const { return count_; }
  bool Given() const { return given_; }

 private:
  FileFault fault_ = FileFault::kNone;
  unsigned steps_ = 0;
  unsigned nth_ = 0;
  unsigned count_ = 0;
  bool given_ = false;
};

// The desktop's switch: ReadFile, WriteFile and writes to views, MoveFileExA, DeleteFileA,
// RemoveDirectoryA, RegDeleteKeyA and RegDeleteValueA.
void ArmFileFault(bool writes, unsigned nth, FileFault fault);
void ArmFileStepFault(unsigned steps, unsigned nth, FileFault fault);
// The desktop's switch taking a step of the other platform units (folders, the registry).
FileFault TakeFileStepFault(FileStep step);
// The programs' test switch TRIMVANTAGE_END_AT="CALL N" as its two words (N from 1), CALL one of
// `calls`; false when it is not set, and, with a line on standard error that says what it is not
// and that it is ignored, when it is not two such words.
bool EndAtFromEnvironment(const std::vector<std::string>& calls, std::string* call, unsigned* nth);
void DisarmFileFault();
unsigned FileFaultCount();
bool FileFaultGiven();

// Test-only: counts the length changes (SetEndOfFile) of the file that `path` names now, through
// any handle, from this call until StopCountingLengthChanges; LengthChangesCounted answers them.
void CountLengthChanges(const char* path);
unsigned LengthChangesCounted();
void StopCountingLengthChanges();

// ReadFile (writing false) or WriteFile, faulted from `faults` instead of the desktop's switch:
// the device's file calls (platform/ce) go through these handles but stand for another machine's
// transfers, armed and counted on their own.
BOOL TransferFile(HANDLE file, bool writing, void* buffer, DWORD count, DWORD* done, FaultSwitch& faults);
// DeleteFileA and MoveFileExA, faulted from `faults` instead of the desktop's switch (the
// device's CeDeleteFile and CeMoveFile).
BOOL DeleteFileFaulted(const char* path, FaultSwitch& faults);
BOOL MoveFileFaulted(const char* existingPath, const char* newPath, DWORD flags, FaultSwitch& faults);

// Swaps what the names `a` and `b` hold (a file, a folder, a link as the link) in one step, so that
// no moment finds either name empty. FALSE with the last error when either holds nothing or the
// swap fails; then both hold what they held. A rename step of the desktop's switch.
BOOL ExchangeNames(const std::string& a, const std::string& b);

// What a name holds for a tool that writes a file under it, links followed to the end as opening
// follows them: *target is the name they lead to (`path` itself when no link is there, the name a
// link gives when nothing is there), and *holds what is found at it. FALSE with the last error
// when that cannot be told (a loop of links, a folder on the way that cannot be searched).
enum class NameHolds { kNothing, kRegularFile, kFolder, kOther };
BOOL ResolveWrittenName(const std::string& path, std::string* target, NameHolds* holds);

// The name beside `path` that ReplaceFileWhole writes before its rename: the same name with
// ".partial" added, in the same folder (so on the same drive).
std::string BesidePath(const std::string& path);

// Makes the file at `path` anew so that no moment finds a part of it under that name: `fill` writes
// the new bytes (and may set the times and attributes of `besidePath`) into a new file at
// BesidePath(path), which is then flushed to the disk and renamed over `path` in one step. Until
// then `path` keeps the file it had, whatever ends the program; a link there is replaced, never
// written through. What a cut run left at the beside name is removed first (a link there too).
// FALSE with the last error, and no beside file left, when it cannot be made, `fill` answers false
// (its last error is kept), or the flush or the rename fails (ERROR_SHARING_VIOLATION while another
// handle holds `path`).
using FillFile = std::function<bool(HANDLE file, const std::string& besidePath)>;
BOOL ReplaceFileWhole(const std::string& path, const FillFile& fill);
// ReplaceFileWhole with these bytes as the new file.
BOOL ReplaceFileWithBytes(const std::string& path, const void* bytes, std::size_t size);

// Writes `count` bytes into a view of a file (MapViewOfFile, FILE_MAP_WRITE) at `at`: every write
// to a mapped file goes through here, so that the desktop's switch counts and faults it as it
// does WriteFile's (a fault moves nothing, or half the bytes when short).
BOOL WriteView(void* at, const void* bytes, DWORD count, DWORD* done);
// Whether the desktop's switch may count or fault a write to a view now: while it may not, a
// caller that writes many pieces of a view at once may copy them itself, as WriteView would.
bool ViewWritesArmed();

// Makes the first `length` bytes of a writable view ready to be written in one call, instead of a
// fault at the first write to each page. Only a hint: the bytes stay as they are, and where the
// system cannot do it the writes fault as before.
void PrepareViewForWrites(void* view, std::size_t length);

}  // namespace win

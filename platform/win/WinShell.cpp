// File copies, folder listing, file times and folders over POSIX, with the Windows calls' results.
#include "platform/win/WinShell.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/Prefix.h"
#include "platform/win/WinFile.h"

namespace {

// What a find handle points to: the matches, collected and sorted once by FindFirstFileA, and the
// index of the one FindNextFileA gives next. FindClose deletes it.
struct FindState {
  std::vector<WIN32_FIND_DATAA> entries;
  std::size_t next = 0;
};

// stat follows links, so a link to a folder counts as a folder; a path that cannot be read counts
// as none.
bool IsDirectory(const std::string& native) {
  struct stat st {};
  return stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

FILETIME FileTimeOf(const struct statx_timestamp& t) { return win::FileTimeFromUnix(t.tv_sec, t.tv_nsec); }

// The find data of one existing entry; false (errno set) when it cannot be had.
bool Describe(const std::string& native, WIN32_FIND_DATAA* found) {
  struct statx sx {};
  // Flags of 0 make statx follow links, so a link is described by its target and a dangling one
  // fails. Nothing is written to found before this succeeds.
  if (statx(AT_FDCWD, native.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return false;
  const bool folder = S_ISDIR(sx.stx_mode);
  found->dwFileAttributes = folder ? FILE_ATTRIBUTE_DIRECTORY : 0;
  // Read-only means that nobody has a write bit: 0444 is read-only, 0644 and 0200 are not.
  if ((sx.stx_mode & 0222) == 0) found->dwFileAttributes |= FILE_ATTRIBUTE_READONLY;
  // FILE_ATTRIBUTE_NORMAL stands only alone, so it is set when neither of the other two applied.
  if (!found->dwFileAttributes) found->dwFileAttributes = FILE_ATTRIBUTE_NORMAL;
  found->nFileSizeLow = static_cast<DWORD>(sx.stx_size);
  found->ftLastWriteTime = FileTimeOf(sx.stx_mtime);
  found->ftLastAccessTime = FileTimeOf(sx.stx_atime);
  // Not every file system records a birth time; the returned mask tells, and the time of the last
  // status change stands in for it.
  found->ftCreationTime = FileTimeOf((sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_ctime);
  return true;
}

}  // namespace

BOOL GetFileAttributesExA(const char* path, GET_FILEEX_INFO_LEVELS level, void* data) {
  if (!path || !data || level != GetFileExInfoStandard) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  struct stat st {};
  if (stat(win::MapPath(path).c_str(), &st) != 0) {
    SetLastError(win::ErrorFromErrno(errno));
    return FALSE;
  }
  auto* attributes = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(data);
  attributes->dwFileAttributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
  // struct stat carries no birth time, so the status change time is given as the creation time.
  attributes->ftCreationTime = win::FileTimeFromUnix(st.st_ctim.tv_sec, st.st_ctim.tv_nsec);
  attributes->ftLastAccessTime = win::FileTimeFromUnix(st.st_atim.tv_sec, st.st_atim.tv_nsec);
  attributes->ftLastWriteTime = win::FileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
  const auto size = static_cast<std::uint64_t>(st.st_size);
  // The 64-bit size is split over two fields: 0x100000005 bytes become high 1 and low 5.
  attributes->nFileSizeHigh = static_cast<DWORD>(size >> 32);
  attributes->nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

namespace {

// Copies what is left of `source` into `target`; false with the failing call's last error. The
// blocks are large: a program of a hundred megabytes is a few dozen writes, each a step a test
// can end a run at.
bool CopyBytes(HANDLE source, HANDLE target) {
  // Left uninitialised: filling a block that a small file barely touches costs more than the copy.
  constexpr DWORD kBlock = DWORD{16} << 20;
  const std::unique_ptr<char[]> buffer(new char[kBlock]);
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(source, buffer.get(), kBlock, &got, nullptr)) return false;
    // A successful read of no bytes is the end of the file, so an empty source succeeds without a
    // write.
    if (got == 0) return true;
    DWORD written = 0;
    if (!WriteFile(target, buffer.get(), got, &written, nullptr)) return false;
    if (written != got) {
      SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
  }
}

// A copy carries the source's times and read-only attribute, which installers compare and clear.
bool CopyTimesAndMode(const char* existingPath, const std::string& toNative) {
  struct stat st {};
  if (stat(win::MapPath(existingPath).c_str(), &st) != 0) {
    SetLastError(win::ErrorFromErrno(errno));
    return false;
  }
  // utimensat takes the access time first and the modification time second.
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  // A copied program stays one: Windows runs any program file, here its execute bits carry that.
  const bool readOnly = (st.st_mode & 0222) == 0;
  const mode_t execute = st.st_mode & 0111;
  // The mode is touched only for a read-only or executable source: 0555 gives 0555, 0755 gives
  // 0755, 0444 gives 0444, while 0640 leaves the mode the target was created with.
  if (utimensat(AT_FDCWD, toNative.c_str(), times, 0) != 0 ||
      ((readOnly || execute) && chmod(toNative.c_str(), (readOnly ? 0444 : 0644) | execute) != 0)) {
    SetLastError(win::ErrorFromErrno(errno));
    return false;
  }
  return true;
}

HANDLE OpenSource(const char* existingPath) {
  return CreateFileA(existingPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                     nullptr);
}

}  // namespace

BOOL CopyFileA(const char* existingPath, const char* newPath, BOOL failIfExists) {
  if (!existingPath || !newPath) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The source is opened before the target, so a source that cannot be opened leaves an existing
  // target as it was.
  HANDLE source = OpenSource(existingPath);
  if (source == INVALID_HANDLE_VALUE) return FALSE;
  HANDLE target = CreateFileA(newPath, GENERIC_WRITE, 0, nullptr, failIfExists ? CREATE_NEW : CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (target == INVALID_HANDLE_VALUE) {
    // The error is kept across CloseHandle, which may set one of its own.
    const DWORD error = GetLastError();
    CloseHandle(source);
    SetLastError(error);
    return FALSE;
  }
  const bool ok = CopyBytes(source, target);
  const DWORD error = GetLastError();
  // Both handles are closed before the target is deleted or given its times; a write after that
  // would move the modification time again.
  CloseHandle(source);
  CloseHandle(target);
  if (!ok) {
    DeleteFileA(newPath);  // a partial copy is no copy
    SetLastError(error);
    return FALSE;
  }
  // The bytes are already in place, so a failure here fails the call but keeps them.
  if (!CopyTimesAndMode(existingPath, win::MapPath(newPath))) return FALSE;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

namespace win {

// Copies through ReplaceFileWhole, whose callback fills the handle it is given and then sets times
// and mode under the name `beside`. Unlike in CopyFileA, a failure to carry over times or mode
// makes the callback itself fail, so it counts like a failed copy of the bytes.
BOOL CopyFileWhole(const char* existingPath, const char* newPath) {
  if (!existingPath || !newPath) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Windows refuses to replace a read-only file, which a rename alone would not.
  const DWORD attributes = GetFileAttributesA(newPath);
  // The first comparison has to come first: INVALID_FILE_ATTRIBUTES has every bit set in Windows,
  // so a missing target would otherwise look read-only.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  HANDLE source = OpenSource(existingPath);
  if (source == INVALID_HANDLE_VALUE) return FALSE;
  const BOOL ok = ReplaceFileWhole(newPath, [&](HANDLE target, const std::string& beside) {
    return CopyBytes(source, target) && CopyTimesAndMode(existingPath, MapPath(beside));
  });
  const DWORD error = GetLastError();
  CloseHandle(source);
  SetLastError(error);
  return ok;
}

}  // namespace win

// Reads the whole folder at once and hands out the first match. The handle holds that snapshot, so
// files made or deleted later do not change what FindNextFileA answers. Only the last part of the
// pattern may hold wildcards, as the rest is opened as a folder.
HANDLE FindFirstFileA(const char* pattern, WIN32_FIND_DATAA* data) {
  if (!pattern || !data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  const std::string native = win::MapPath(pattern);
  const std::size_t slash = native.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : native.substr(0, slash == 0 ? 1 : slash);
  const std::string name = slash == std::string::npos ? native : native.substr(slash + 1);
  DIR* dir = opendir(folder.c_str());
  if (!dir) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  auto* state = new FindState;
  while (const dirent* entry = readdir(dir)) {
    // Bounds the strcpy below to 259 characters and the terminator.
    if (std::strlen(entry->d_name) >= MAX_PATH) continue;
    // Case is ignored, so "*.TXT" finds "a.txt". FNM_PERIOD wants a leading dot matched by a dot
    // in the pattern, so "*" passes over ".", ".." and hidden files.
    if (fnmatch(name.c_str(), entry->d_name, FNM_CASEFOLD | FNM_PERIOD) != 0) continue;
    WIN32_FIND_DATAA found{};
    std::strcpy(found.cFileName, entry->d_name);
    // The result is not checked: an entry that cannot be described, such as a dangling link, stays
    // in the list with its name and zeros elsewhere.
    Describe(folder + "/" + entry->d_name, &found);
    state->entries.push_back(found);
  }
  closedir(dir);
  // readdir promises no order. Sorting by bytes makes the listing repeatable, with "B.txt" before
  // "a.txt".
  std::sort(state->entries.begin(), state->entries.end(),
            [](const WIN32_FIND_DATAA& a, const WIN32_FIND_DATAA& b) { return std::strcmp(a.cFileName, b.cFileName) < 0; });
  // Without a match the caller gets no handle to close, so the state is freed here.
  if (state->entries.empty()) {
    delete state;
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  *data = state->entries[0];
  // Entry 0 has just been given out, so FindNextFileA goes on with entry 1.
  state->next = 1;
  return state;
}

BOOL FindNextFileA(HANDLE find, WIN32_FIND_DATAA* data) {
  if (!find || find == INVALID_HANDLE_VALUE || !data) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The handle is cast back without a check of its kind, so it must come from FindFirstFileA and
  // not have been closed.
  auto* state = static_cast<FindState*>(find);
  // The index stays at the end, so further calls fail the same way until FindClose releases the
  // handle.
  if (state->next >= state->entries.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  *data = state->entries[state->next++];
  return TRUE;
}

BOOL FindClose(HANDLE find) {
  if (!find || find == INVALID_HANDLE_VALUE) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  delete static_cast<FindState*>(find);
  return TRUE;
}

BOOL CreateDirectoryA(const char* path, void*) {
  if (!path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (mkdir(win::MapPath(path).c_str(), 0777) != 0) {
    // mkdir makes only the last folder of the path: ENOENT means a parent is missing. EEXIST is
    // also the answer when a plain file has the name.
    SetLastError(errno == EEXIST ? ERROR_ALREADY_EXISTS : errno == ENOENT ? ERROR_PATH_NOT_FOUND
                                                                          : win::ErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

BOOL RemoveDirectoryA(const char* path) {
  if (!path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::string native = win::MapPath(path);
  // Only a removal that would happen is a step of the fault switch.
  std::error_code ec;
  if (std::filesystem::is_directory(native, ec) && std::filesystem::is_empty(native, ec) && !ec &&
      win::TakeFileStepFault(win::kDeleteStep) != win::FileFault::kNone) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (rmdir(native.c_str()) != 0) {
    // Saved because the stat below may overwrite errno.
    const int err = errno;
    struct stat st {};
    if (err == ENOTDIR) {
      // ENOTDIR has two causes. If stat finds the path, it is itself no folder; if not, something
      // earlier in the path is a file.
      SetLastError(stat(native.c_str(), &st) == 0 ? ERROR_DIRECTORY : ERROR_PATH_NOT_FOUND);
    } else {
      // POSIX lets rmdir report a folder with contents as EEXIST as well as ENOTEMPTY, hence the
      // case of its own.
      SetLastError(err == EEXIST ? ERROR_DIR_NOT_EMPTY : win::ErrorFromErrno(err));
    }
    return FALSE;
  }
  return TRUE;
}

// No short names are made up: an existing path is answered unchanged, and a missing one fails.
DWORD GetShortPathNameA(const char* longPath, char* shortPath, DWORD size) {
  if (!longPath) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (GetFileAttributesA(longPath) == INVALID_FILE_ATTRIBUTES) return 0;
  const std::size_t length = std::strlen(longPath);
  // Too small a buffer gets the size with the terminator, a sufficient one the length without it:
  // for "C:\a", size 4 answers 5 and writes nothing, size 5 answers 4.
  if (!shortPath || size <= length) return static_cast<DWORD>(length + 1);
  // memmove, because the caller may pass one buffer as both input and output.
  std::memmove(shortPath, longPath, length + 1);
  return static_cast<DWORD>(length);
}

// Makes the folder with all its missing parents. The error code is the return value itself, not
// the thread's last error, and folders already made stay when a later one fails.
int SHCreateDirectoryExA(HWND, const char* path, void*) {
  if (!path || !*path) return static_cast<int>(ERROR_INVALID_PARAMETER);
  const std::string native = win::MapPath(path);
  if (IsDirectory(native)) return static_cast<int>(ERROR_ALREADY_EXISTS);
  // Each slash after the first character ends one step: "/a/b/c" makes "/a", "/a/b" and then, with
  // no slash left, the whole path.
  for (std::size_t at = native.find('/', 1);; at = native.find('/', at + 1)) {
    const std::string part = native.substr(0, at);
    if (!part.empty() && mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
      return static_cast<int>(win::ErrorFromErrno(errno));
    }
    if (at == std::string::npos) break;
  }
  // EEXIST was accepted on the way, and it may have meant a plain file, so the result is checked
  // once more.
  return IsDirectory(native) ? static_cast<int>(ERROR_SUCCESS) : static_cast<int>(ERROR_PATH_NOT_FOUND);
}

BOOL SHGetSpecialFolderPathA(HWND owner, char* path, int folder, BOOL create) {
  const char* known = folder == CSIDL_PERSONAL         ? "C:\\Documents"
                      : folder == CSIDL_STARTUP        ? "C:\\Windows\\Start Menu\\Programs\\StartUp"
                      : folder == CSIDL_COMMON_STARTUP ? "C:\\Windows\\All Users\\Start Menu\\Programs\\StartUp"
                                                       : nullptr;
  if (!path || !known) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A folder made through a link would be made wherever the link points, off the machine too.
  if (create && win::PassesThroughLink(known, true)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // The result is dropped, so TRUE says that the path is known, not that the folder exists.
  if (create) SHCreateDirectoryExA(owner, known, nullptr);
  // No size is passed in: the caller's buffer must hold the longest of these paths, 48 characters
  // and the terminator.
  std::strcpy(path, known);
  return TRUE;
}

namespace {

// The opener of documents on this machine, from PATH; empty when there is none.
std::string DocumentOpener() {
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "";
  std::size_t start = 0;
  while (start <= folders.size()) {
    // The last entry has no colon after it, so its end is the string's end; start then becomes
    // size + 1 and ends the loop.
    const std::size_t end = std::min(folders.find(':', start), folders.size());
    const std::string folder = folders.substr(start, end - start);
    // Empty and relative entries are skipped, as what they name depends on the current folder.
    if (!folder.empty() && folder.front() == '/') {
      const std::string candidate = folder + "/xdg-open";
      if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    start = end + 1;
  }
  return {};
}

// The Windows call returns a number dressed as a handle: values above 32 mean success, lower ones
// are error codes.
HINSTANCE ShellResult(int code) { return reinterpret_cast<HINSTANCE>(static_cast<std::intptr_t>(code)); }

}  // namespace

HINSTANCE ShellExecuteA(HWND /*owner*/, const char* verb, const char* file, const char* parameters,
                        const char* directory, int /*show*/) {
  if (verb && std::strcmp(verb, "open") != 0) return ShellResult(SE_ERR_NOASSOC);
  if (!file || !*file) return ShellResult(SE_ERR_FNF);
  const std::string path = win::MapPath(file);
  struct stat info {};
  if (path.empty() || ::stat(path.c_str(), &info) != 0) return ShellResult(SE_ERR_FNF);
  const std::string folder = directory ? directory : "";
  // Folders usually carry execute bits too, so only a regular file counts as a program; a folder
  // goes to the document opener.
  const bool program = S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
  bool started = false;
  if (program) {
    // The path is passed as the caller gave it, because StartProgram maps it itself. The opener
    // below gets the mapped path instead, since it knows only native ones.
    started = win::StartProgram(file, win::SplitCommandLine(parameters ? parameters : ""), nullptr, folder);
  } else {
    const std::string opener = DocumentOpener();
    if (opener.empty()) return ShellResult(SE_ERR_NOASSOC);
    started = win::StartProgram(opener, {path}, nullptr, folder);
  }
  return ShellResult(started ? 42 : SE_ERR_ACCESSDENIED);
}

namespace win {

// Splits by the quoting rules of Windows programs. The text holds arguments only, with no program
// name in front, so the first word gets no special treatment.
std::vector<std::string> SplitCommandLine(const std::string& commandLine) {
  std::vector<std::string> arguments;
  std::string current;
  bool inArgument = false;
  bool quoted = false;
  std::size_t i = 0;
  while (i < commandLine.size()) {
    const char c = commandLine[i];
    if (c == '\\') {
      std::size_t backslashes = 0;
      while (i < commandLine.size() && commandLine[i] == '\\') {
        ++backslashes;
        ++i;
      }
      inArgument = true;
      // Backslashes are special only before a quote. Each pair gives one; an odd one left over
      // makes the quote literal, while after an even count the quote stays unread and the next
      // pass takes it as a delimiter. In C:\dir\file they are all kept.
      if (i < commandLine.size() && commandLine[i] == '"') {
        current.append(backslashes / 2, '\\');
        if (backslashes % 2 == 1) {
          current += '"';
          ++i;
        }
      } else {
        current.append(backslashes, '\\');
      }
      continue;
    }
    if (c == '"') {
      // A quote only switches the mode and adds no character, so a" "b is the single argument "a
      // b". Marking the argument as begun lets "" yield an empty one.
      quoted = !quoted;
      inArgument = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      // A run of blanks ends at most one argument. The clear is needed because a moved-from string
      // has no specified content.
      if (inArgument) arguments.push_back(std::move(current));
      current.clear();
      inArgument = false;
    } else {
      current += c;
      inArgument = true;
    }
    ++i;
  }
  // The last argument has no blank behind it; one with an unclosed quote ends here as well.
  if (inArgument) arguments.push_back(std::move(current));
  return arguments;
}

}  // namespace win

// File copies, folder listing and folder creation over POSIX, with the Windows calls' results.
#include "platform/win/WinShell.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win/Prefix.h"

namespace {

struct FindState {
  std::vector<WIN32_FIND_DATAA> entries;
  std::size_t next = 0;
};

bool IsDirectory(const std::string& native) {
  struct stat st {};
  return stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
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
  attributes->ftCreationTime = win::FileTimeFromUnix(st.st_ctim.tv_sec, st.st_ctim.tv_nsec);
  attributes->ftLastAccessTime = win::FileTimeFromUnix(st.st_atim.tv_sec, st.st_atim.tv_nsec);
  attributes->ftLastWriteTime = win::FileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
  const auto size = static_cast<std::uint64_t>(st.st_size);
  attributes->nFileSizeHigh = static_cast<DWORD>(size >> 32);
  attributes->nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL CopyFileA(const char* existingPath, const char* newPath, BOOL failIfExists) {
  if (!existingPath || !newPath) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  HANDLE source = CreateFileA(existingPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (source == INVALID_HANDLE_VALUE) return FALSE;
  HANDLE target = CreateFileA(newPath, GENERIC_WRITE, 0, nullptr, failIfExists ? CREATE_NEW : CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (target == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    CloseHandle(source);
    SetLastError(error);
    return FALSE;
  }
  BOOL ok = TRUE;
  char buffer[65536];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(source, buffer, sizeof buffer, &got, nullptr)) {
      ok = FALSE;
      break;
    }
    if (got == 0) break;
    DWORD written = 0;
    if (!WriteFile(target, buffer, got, &written, nullptr) || written != got) {
      ok = FALSE;
      break;
    }
  }
  const DWORD error = GetLastError();
  CloseHandle(source);
  CloseHandle(target);
  if (!ok) {
    DeleteFileA(newPath);  // a partial copy is no copy
    SetLastError(error);
    return FALSE;
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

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
    if (std::strlen(entry->d_name) >= MAX_PATH) continue;
    if (fnmatch(name.c_str(), entry->d_name, FNM_CASEFOLD | FNM_PERIOD) != 0) continue;
    WIN32_FIND_DATAA found{};
    std::strcpy(found.cFileName, entry->d_name);
    const std::string full = folder + "/" + entry->d_name;
    struct stat st {};
    if (stat(full.c_str(), &st) == 0) {
      found.dwFileAttributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
      found.nFileSizeLow = static_cast<DWORD>(st.st_size);
    }
    state->entries.push_back(found);
  }
  closedir(dir);
  std::sort(state->entries.begin(), state->entries.end(),
            [](const WIN32_FIND_DATAA& a, const WIN32_FIND_DATAA& b) { return std::strcmp(a.cFileName, b.cFileName) < 0; });
  if (state->entries.empty()) {
    delete state;
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  *data = state->entries[0];
  state->next = 1;
  return state;
}

BOOL FindNextFileA(HANDLE find, WIN32_FIND_DATAA* data) {
  if (!find || find == INVALID_HANDLE_VALUE || !data) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  auto* state = static_cast<FindState*>(find);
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
    SetLastError(errno == EEXIST ? ERROR_ALREADY_EXISTS : errno == ENOENT ? ERROR_PATH_NOT_FOUND
                                                                          : win::ErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

int SHCreateDirectoryExA(HWND, const char* path, void*) {
  if (!path || !*path) return static_cast<int>(ERROR_INVALID_PARAMETER);
  const std::string native = win::MapPath(path);
  if (IsDirectory(native)) return static_cast<int>(ERROR_ALREADY_EXISTS);
  for (std::size_t at = native.find('/', 1);; at = native.find('/', at + 1)) {
    const std::string part = native.substr(0, at);
    if (!part.empty() && mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
      return static_cast<int>(win::ErrorFromErrno(errno));
    }
    if (at == std::string::npos) break;
  }
  return IsDirectory(native) ? static_cast<int>(ERROR_SUCCESS) : static_cast<int>(ERROR_PATH_NOT_FOUND);
}

BOOL SHGetSpecialFolderPathA(HWND owner, char* path, int folder, BOOL create) {
  if (!path || folder != CSIDL_PERSONAL) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  static constexpr char kDocuments[] = "C:\\Documents";
  if (create) SHCreateDirectoryExA(owner, kDocuments, nullptr);
  std::strcpy(path, kDocuments);
  return TRUE;
}

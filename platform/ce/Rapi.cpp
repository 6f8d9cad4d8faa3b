// The device's file calls over <prefix>/device, through the desktop's file and search calls.
#include "platform/ce/Rapi.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <string_view>
#include <vector>

#include "platform/win/NeverDestroyed.h"
#include "platform/win/Prefix.h"

namespace {

thread_local DWORD t_deviceError = ERROR_SUCCESS;

// A device call works through the desktop's calls, which set the desktop's last error; the
// desktop code around the call must not see its error change.
class DesktopErrorKept {
 public:
  DesktopErrorKept() : saved_(GetLastError()) {}
  ~DesktopErrorKept() { SetLastError(saved_); }
  DesktopErrorKept(const DesktopErrorKept&) = delete;
  DesktopErrorKept& operator=(const DesktopErrorKept&) = delete;

 private:
  DWORD saved_;
};

BOOL Fail(DWORD code) {
  t_deviceError = code;
  return FALSE;
}

HANDLE FailHandle(DWORD code) {
  t_deviceError = code;
  return INVALID_HANDLE_VALUE;
}

// Open device handles: a file's desktop handle, or a search (which holds nothing). Handles are
// numbers of their own, so that a desktop handle passed here, or a device handle passed to the
// desktop's calls, is refused rather than used. Device files are still closed while the process
// exits, so the table is never destroyed.
struct DeviceHandle {
  HANDLE desktop = nullptr;  // null for a search
};

struct HandleTable {
  std::mutex mutex;
  std::map<HANDLE, DeviceHandle> handles;
  std::uintptr_t next = 0x1000;
};

HandleTable& Handles() {
  static win::NeverDestroyed<HandleTable> table;
  return *table;
}

HANDLE AddHandle(DeviceHandle entry) {
  HandleTable& table = Handles();
  std::lock_guard<std::mutex> lock(table.mutex);
  HANDLE handle = reinterpret_cast<HANDLE>(table.next++);
  table.handles.emplace(handle, entry);
  return handle;
}

// Removes a handle of the wanted kind; false (and the table unchanged) for any other handle.
bool TakeHandle(HANDLE handle, bool search, DeviceHandle* out) {
  HandleTable& table = Handles();
  std::lock_guard<std::mutex> lock(table.mutex);
  auto it = table.handles.find(handle);
  if (it == table.handles.end() || (it->second.desktop == nullptr) != search) return false;
  *out = it->second;
  table.handles.erase(it);
  return true;
}

HANDLE DesktopFile(HANDLE handle) {
  HandleTable& table = Handles();
  std::lock_guard<std::mutex> lock(table.mutex);
  auto it = table.handles.find(handle);
  return it == table.handles.end() ? nullptr : it->second.desktop;
}

// UTF-8 of a wide string; false for a value that is not a Unicode scalar (a surrogate, or past
// U+10FFFF).
bool ToUtf8(std::wstring_view wide, std::string* out) {
  for (wchar_t w : wide) {
    auto c = static_cast<std::uint32_t>(w);
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    if (c < 0x80) {
      *out += static_cast<char>(c);
    } else if (c < 0x800) {
      *out += static_cast<char>(0xC0 | (c >> 6));
      *out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      *out += static_cast<char>(0xE0 | (c >> 12));
      *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      *out += static_cast<char>(0xF0 | (c >> 18));
      *out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return true;
}

// The wide form of a UTF-8 name; false for bytes that are not well-formed UTF-8 (overlong forms,
// surrogates and values past U+10FFFF included), which ToUtf8 could never have produced.
bool FromUtf8(std::string_view bytes, std::wstring* out) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    const int extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0 || bytes.size() - i < static_cast<std::size_t>(extra) + 1) return false;
    std::uint32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      c = (c << 6) | (next & 0x3F);
    }
    static constexpr std::uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    if (c < kSmallest[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    *out += static_cast<wchar_t>(c);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return true;
}

// Whether one name (no separators) may appear in a device path.
bool ValidName(std::string_view name, bool wildcards) {
  for (char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || std::string_view("<>:\"|\\/").find(ch) != std::string_view::npos) return false;
    if (!wildcards && (ch == '*' || ch == '?')) return false;
  }
  return true;
}

// Whether `native` stays inside the device folder once the links on its way are followed.
bool InsideDevice(const std::string& native) {
  std::error_code error;
  const std::filesystem::path root = std::filesystem::weakly_canonical(ce::DeviceFolder(), error);
  if (error) return false;
  const std::filesystem::path real = std::filesystem::weakly_canonical(native, error);
  if (error) return false;
  auto rootEnd = root.end();
  if (!root.empty() && root.filename().empty()) --rootEnd;  // a trailing separator
  auto [rootStop, realStop] = std::mismatch(root.begin(), rootEnd, real.begin(), real.end());
  return rootStop == rootEnd;
}

// The host path of a device path, or the error that refuses it. `pattern`: the last name may
// hold wildcards.
DWORD Resolve(const WCHAR* path, bool pattern, std::string* native) {
  if (!path) return ERROR_INVALID_PARAMETER;
  const std::wstring_view wide(path);
  if (wide.size() >= MAX_PATH) return ERROR_FILENAME_EXCED_RANGE;
  std::string utf8;
  if (!ToUtf8(wide, &utf8)) return ERROR_INVALID_NAME;
  if (utf8.empty() || (utf8.front() != '\\' && utf8.front() != '/')) return ERROR_INVALID_NAME;
  std::vector<std::string> names;
  std::size_t start = 1;
  while (start <= utf8.size()) {
    const std::size_t end = std::min(utf8.find_first_of("\\/", start), utf8.size());
    std::string name = utf8.substr(start, end - start);
    start = end + 1;
    if (name == "..") return ERROR_INVALID_NAME;
    if (!name.empty() && name != ".") names.push_back(std::move(name));
  }
  std::string out = ce::DeviceFolder();
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!ValidName(names[i], pattern && i + 1 == names.size())) return ERROR_INVALID_NAME;
    out += "/" + names[i];
  }
  if (!InsideDevice(out)) return ERROR_ACCESS_DENIED;
  *native = out;
  return ERROR_SUCCESS;
}

// Every entry that matches the pattern, in name order, with the fields of `flags`. A missing
// folder is ERROR_PATH_NOT_FOUND; no match is success with nothing listed.
DWORD List(const WCHAR* pattern, DWORD flags, std::vector<CE_FIND_DATA>* entries) {
  std::string native;
  if (DWORD error = Resolve(pattern, true, &native)) return error;
  const std::string folder = native.substr(0, native.rfind('/'));
  // The desktop's search holds the one wildcard rule (its order and case too); the device
  // adds the times.
  WIN32_FIND_DATAA desktop;
  HANDLE search = FindFirstFileA(native.c_str(), &desktop);
  if (search == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : GetLastError();
  do {
    const std::string_view name(desktop.cFileName);
    std::wstring wide;
    struct stat st;
    if (name == "." || name == ".." || !ValidName(name, false) || !FromUtf8(name, &wide) ||
        stat((folder + "/" + desktop.cFileName).c_str(), &st) != 0) {
      continue;  // gone meanwhile, or not a name these calls can give
    }
    CE_FIND_DATA entry{};
    if (flags & FAF_ATTRIBUTES) entry.dwFileAttributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    if (flags & FAF_LASTWRITE_TIME) entry.ftLastWriteTime = win::FileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    if (flags & FAF_NAME) wide.copy(entry.cFileName, MAX_PATH - 1);
    entries->push_back(entry);
  } while (FindNextFileA(search, &desktop));
  FindClose(search);
  return ERROR_SUCCESS;
}

}  // namespace

namespace ce {

std::string DeviceFolder() { return win::PrefixPath() + "/device"; }

win::FaultSwitch& TransferFaults() {
  static win::FaultSwitch faults;
  return faults;
}

}  // namespace ce

BOOL CeFindAllFiles(const WCHAR* pattern, DWORD flags, DWORD* count, CE_FIND_DATA** found) {
  DesktopErrorKept kept;
  if (!count || !found) return Fail(ERROR_INVALID_PARAMETER);
  *count = 0;
  *found = nullptr;
  if (flags & ~(FAF_ATTRIBUTES | FAF_LASTWRITE_TIME | FAF_NAME)) return Fail(ERROR_INVALID_PARAMETER);
  std::vector<CE_FIND_DATA> entries;
  if (DWORD error = List(pattern, flags, &entries)) return Fail(error);
  if (entries.empty()) return TRUE;
  auto* array = static_cast<CE_FIND_DATA*>(std::calloc(entries.size(), sizeof(CE_FIND_DATA)));
  if (!array) return Fail(ERROR_NOT_ENOUGH_MEMORY);
  std::copy(entries.begin(), entries.end(), array);
  *count = static_cast<DWORD>(entries.size());
  *found = array;
  return TRUE;
}

HRESULT CeRapiFreeBuffer(void* buffer) {
  std::free(buffer);
  return S_OK;
}

HANDLE CeCreateFile(const WCHAR* path, DWORD access, DWORD share, void* /*security*/, DWORD disposition,
                    DWORD flagsAndAttributes, HANDLE /*templateFile*/) {
  DesktopErrorKept kept;
  std::string native;
  if (DWORD error = Resolve(path, false, &native)) return FailHandle(error);
  HANDLE desktop = CreateFileA(native.c_str(), access, share, nullptr, disposition, flagsAndAttributes, nullptr);
  t_deviceError = GetLastError();  // ERROR_ALREADY_EXISTS on success tells an existing file
  if (desktop == INVALID_HANDLE_VALUE) return INVALID_HANDLE_VALUE;
  return AddHandle(DeviceHandle{desktop});
}

namespace {

BOOL Transfer(HANDLE file, bool writing, void* buffer, DWORD count, DWORD* done, void* overlapped) {
  DesktopErrorKept kept;
  if (done) *done = 0;
  HANDLE desktop = DesktopFile(file);
  if (!desktop) return Fail(ERROR_INVALID_HANDLE);
  if (overlapped) return Fail(ERROR_INVALID_PARAMETER);
  if (!win::TransferFile(desktop, writing, buffer, count, done, ce::TransferFaults())) return Fail(GetLastError());
  return TRUE;
}

}  // namespace

BOOL CeReadFile(HANDLE file, void* buffer, DWORD toRead, DWORD* done, void* overlapped) {
  return Transfer(file, false, buffer, toRead, done, overlapped);
}

BOOL CeWriteFile(HANDLE file, const void* buffer, DWORD toWrite, DWORD* done, void* overlapped) {
  // Transfer only reads from the buffer when writing.
  return Transfer(file, true, const_cast<void*>(buffer), toWrite, done, overlapped);
}

BOOL CeCloseHandle(HANDLE file) {
  DesktopErrorKept kept;
  DeviceHandle entry;
  if (!TakeHandle(file, false, &entry)) return Fail(ERROR_INVALID_HANDLE);
  if (!CloseHandle(entry.desktop)) return Fail(GetLastError());
  return TRUE;
}

HANDLE CeFindFirstFile(const WCHAR* pattern, CE_FIND_DATA* found) {
  DesktopErrorKept kept;
  if (!found) return FailHandle(ERROR_INVALID_PARAMETER);
  std::vector<CE_FIND_DATA> entries;
  if (DWORD error = List(pattern, FAF_ATTRIBUTES | FAF_LASTWRITE_TIME | FAF_NAME, &entries)) return FailHandle(error);
  if (entries.empty()) return FailHandle(ERROR_FILE_NOT_FOUND);
  *found = entries.front();
  return AddHandle(DeviceHandle{});
}

BOOL CeFindClose(HANDLE search) {
  DeviceHandle entry;
  if (!TakeHandle(search, true, &entry)) return Fail(ERROR_INVALID_HANDLE);
  return TRUE;
}

BOOL CeDeleteFile(const WCHAR* path) {
  DesktopErrorKept kept;
  std::string native;
  if (DWORD error = Resolve(path, false, &native)) return Fail(error);
  if (!win::DeleteFileFaulted(native.c_str(), ce::TransferFaults())) return Fail(GetLastError());
  return TRUE;
}

BOOL CeMoveFile(const WCHAR* existingPath, const WCHAR* newPath) {
  DesktopErrorKept kept;
  std::string source;
  std::string target;
  if (DWORD error = Resolve(existingPath, false, &source)) return Fail(error);
  if (DWORD error = Resolve(newPath, false, &target)) return Fail(error);
  if (!win::MoveFileFaulted(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING, ce::TransferFaults())) {
    return Fail(GetLastError());
  }
  return TRUE;
}

DWORD CeGetLastError() { return t_deviceError; }

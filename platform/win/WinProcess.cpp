// Process services over /proc, POSIX threads and the prefix.
#include "platform/win/WinProcess.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <link.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <system_error>

#include "platform/win/NeverDestroyed.h"
#include "platform/win/Prefix.h"

namespace {

// The Windows form of a native path: under the prefix's drive_<x>/ it is "X:\...", elsewhere the
// native path with '\' separators, which MapPath maps back to itself.
std::string WindowsFormOf(const std::string& native) {
  std::string path = native;
  const std::string drives = win::PrefixPath() + "/drive_";
  if (path.size() > drives.size() + 1 && path.compare(0, drives.size(), drives) == 0 &&
      std::isalpha(static_cast<unsigned char>(path[drives.size()])) &&
      path[drives.size() + 1] == '/') {
    char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(path[drives.size()])));
    path = std::string(1, letter) + ":" + path.substr(drives.size() + 1);
  }
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

// Allocated slots, so that a freed or invented index is refused instead of reaching pthreads.
// Slots are still freed while the process exits, so the table is never destroyed.
struct SlotTable {
  std::mutex mutex;
  std::set<DWORD> slots;
};

SlotTable& Slots() {
  static win::NeverDestroyed<SlotTable> table;
  return *table;
}

thread_local std::string t_libraryError;

// The loader's sentence of the failure that just happened, kept for win::LastLibraryError.
void KeepLibraryError(DWORD code) {
  const char* text = dlerror();
  t_libraryError = text ? text : "";
  SetLastError(code);
}

// The running program's native path.
bool ProgramPath(std::string* native) {
  native->assign(4096, '\0');
  ssize_t length = readlink("/proc/self/exe", native->data(), native->size());
  if (length <= 0 || static_cast<std::size_t>(length) >= native->size()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  native->resize(static_cast<std::size_t>(length));
  return true;
}

// The loader's entry of a module handle, or null when the handle names no loaded module. The
// loader's handles are its entries in the list of loaded objects, so a handle is checked by
// looking for it there rather than by reading through it.
const link_map* LoadedModule(HMODULE module) {
  void* program = dlopen(nullptr, RTLD_NOW);
  link_map* entry = nullptr;
  const bool listed = program && dlinfo(program, RTLD_DI_LINKMAP, &entry) == 0;
  if (program) dlclose(program);
  if (!listed) return nullptr;
  while (entry && entry->l_prev) entry = entry->l_prev;
  for (; entry; entry = entry->l_next)
    if (static_cast<void*>(entry) == module) return entry;
  return nullptr;
}

bool IsAllocated(DWORD index) {
  SlotTable& table = Slots();
  std::lock_guard<std::mutex> lock(table.mutex);
  return table.slots.count(index) != 0;
}

}  // namespace

DWORD GetModuleFileNameA(HMODULE module, char* fileName, DWORD size) {
  if (!fileName || size == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string native;
  if (module == nullptr) {
    if (!ProgramPath(&native)) return 0;
  } else {
    const link_map* loaded = LoadedModule(module);
    if (!loaded) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return 0;
    }
    // The program's own entry has no name; a library's is the path it was loaded by.
    if (!loaded->l_name || !*loaded->l_name) {
      if (!ProgramPath(&native)) return 0;
    } else {
      std::error_code error;
      const std::filesystem::path absolute = std::filesystem::absolute(loaded->l_name, error);
      if (error) {
        SetLastError(win::ErrorFromErrno(error.value()));
        return 0;
      }
      native = absolute.lexically_normal().string();
    }
  }
  const std::string path = WindowsFormOf(native);
  std::size_t copied = std::min<std::size_t>(path.size(), size - 1);
  std::memcpy(fileName, path.data(), copied);
  fileName[copied] = '\0';
  if (copied < path.size()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(copied);
}

BOOL GetModuleHandleExA(DWORD flags, const char* nameOrAddress, HMODULE* module) {
  constexpr DWORD kKnownFlags = GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
  if (module) *module = nullptr;
  if (!module || !nameOrAddress || !(flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) || (flags & ~kKnownFlags)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Dl_info info{};
  link_map* found = nullptr;
  if (!dladdr1(nameOrAddress, &info, reinterpret_cast<void**>(&found), RTLD_DL_LINKMAP) || !found) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return FALSE;
  }
  if (!(flags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT)) {
    // A reference of the caller's own: the loader counts it when the module is opened again by the
    // name it was loaded with (the program by the null name).
    const bool program = !found->l_name || !*found->l_name;
    void* again = dlopen(program ? nullptr : found->l_name, RTLD_NOW | (program ? 0 : RTLD_NOLOAD));
    if (again != found) {
      if (again) dlclose(again);
      SetLastError(ERROR_MOD_NOT_FOUND);
      return FALSE;
    }
  }
  *module = found;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

DWORD GetCurrentDirectoryA(DWORD size, char* buffer) {
  std::string native(4096, '\0');
  if (!getcwd(native.data(), native.size())) {
    SetLastError(win::ErrorFromErrno(errno));
    return 0;
  }
  native.resize(std::strlen(native.c_str()));
  const std::string path = WindowsFormOf(native);
  if (!buffer || size <= path.size()) return static_cast<DWORD>(path.size() + 1);
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  return static_cast<DWORD>(path.size());
}

namespace {

UINT AnswerFolder(const char* folder, char* buffer, UINT size) {
  const UINT length = static_cast<UINT>(std::strlen(folder));
  if (!buffer || size <= length) return length + 1;
  std::memcpy(buffer, folder, length + 1);
  return length;
}

}  // namespace

UINT GetWindowsDirectoryA(char* buffer, UINT size) { return AnswerFolder("C:\\Windows", buffer, size); }

UINT GetSystemDirectoryA(char* buffer, UINT size) { return AnswerFolder("C:\\Windows\\System", buffer, size); }

DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }

DWORD GetCurrentThreadId() { return static_cast<DWORD>(syscall(SYS_gettid)); }

void InitializeCriticalSection(CRITICAL_SECTION* section) {
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&section->mutex, &attributes);
  pthread_mutexattr_destroy(&attributes);
}

void EnterCriticalSection(CRITICAL_SECTION* section) { pthread_mutex_lock(&section->mutex); }

void LeaveCriticalSection(CRITICAL_SECTION* section) { pthread_mutex_unlock(&section->mutex); }

void DeleteCriticalSection(CRITICAL_SECTION* section) { pthread_mutex_destroy(&section->mutex); }

DWORD TlsAlloc() {
  pthread_key_t key;
  if (pthread_key_create(&key, nullptr) != 0) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return TLS_OUT_OF_INDEXES;
  }
  const DWORD index = static_cast<DWORD>(key);
  SlotTable& table = Slots();
  std::lock_guard<std::mutex> lock(table.mutex);
  table.slots.insert(index);
  return index;
}

void* TlsGetValue(DWORD index) {
  if (!IsAllocated(index)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  SetLastError(ERROR_SUCCESS);
  return pthread_getspecific(static_cast<pthread_key_t>(index));
}

BOOL TlsSetValue(DWORD index, void* value) {
  if (!IsAllocated(index) || pthread_setspecific(static_cast<pthread_key_t>(index), value) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}

BOOL TlsFree(DWORD index) {
  SlotTable& table = Slots();
  std::lock_guard<std::mutex> lock(table.mutex);
  if (table.slots.erase(index) == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  pthread_key_delete(static_cast<pthread_key_t>(index));
  return TRUE;
}

namespace {

// Whether the parts of a table of `count` entries of `size` bytes at `offset` lie within `length`.
bool Within(std::uint64_t offset, std::uint64_t count, std::uint64_t size, std::uint64_t length) {
  return offset <= length && (size == 0 || count <= (length - offset) / size);
}

// Why the library file cannot be mapped whole: the loader maps what its header names, and a part
// that reaches past the file's end (a copy cut short) ends the process at its first touch. Empty
// when every part lies within the file, and for a file that is no 64-bit library at all, which
// the loader refuses by itself.
std::string CutLibraryProblem(const std::string& native) {
  const int fd = open(native.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  struct stat status {};
  Elf64_Ehdr header{};
  std::string problem;
  if (fstat(fd, &status) == 0 && pread(fd, &header, sizeof header, 0) == static_cast<ssize_t>(sizeof header) &&
      std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 && header.e_ident[EI_CLASS] == ELFCLASS64) {
    const auto length = static_cast<std::uint64_t>(status.st_size);
    bool whole = Within(header.e_phoff, header.e_phnum, header.e_phentsize, length) &&
                 header.e_phentsize >= sizeof(Elf64_Phdr) &&
                 (header.e_shoff == 0 || Within(header.e_shoff, header.e_shnum, header.e_shentsize, length));
    for (unsigned i = 0; whole && i < header.e_phnum; ++i) {
      Elf64_Phdr part{};
      const off_t at = static_cast<off_t>(header.e_phoff + std::uint64_t{i} * header.e_phentsize);
      whole = pread(fd, &part, sizeof part, at) == static_cast<ssize_t>(sizeof part) &&
              Within(part.p_offset, 1, part.p_filesz, length);
    }
    if (!whole) problem = "the library " + native + " is cut short: its parts reach past its " + std::to_string(length) + " bytes";
  }
  close(fd);
  return problem;
}

}  // namespace

HMODULE LoadLibraryA(const char* path) {
  if (!path || !*path) {
    t_libraryError = "no library path was given";
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::string native = win::MapPath(path);
  // A bare name would send the loader through the system's search path.
  if (native.find('/') == std::string::npos) native = "./" + native;
  if (std::string cut = CutLibraryProblem(native); !cut.empty()) {
    t_libraryError = std::move(cut);
    SetLastError(ERROR_BAD_FORMAT);
    return nullptr;
  }
  void* module = dlopen(native.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    KeepLibraryError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  SetLastError(ERROR_SUCCESS);
  return module;
}

FARPROC GetProcAddress(HMODULE module, const char* name) {
  if (!module || !name) {
    t_libraryError = "no library or no symbol name was given";
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  dlerror();
  void* symbol = dlsym(module, name);
  if (!symbol) {
    KeepLibraryError(ERROR_PROC_NOT_FOUND);
    if (t_libraryError.empty()) t_libraryError = std::string("the symbol ") + name + " is null";
    return nullptr;
  }
  // The loader hands out functions as object pointers; POSIX guarantees the round trip.
  return reinterpret_cast<FARPROC>(symbol);
}

BOOL FreeLibrary(HMODULE module) {
  if (!module || dlclose(module) != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

namespace {

// Writes all of `size` bytes, through interruptions; false when the pipe is gone.
bool WriteWhole(int fd, const void* data, std::size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = ::write(fd, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// Reads up to `size` bytes until the other end closes; answers how many arrived.
std::size_t ReadWhole(int fd, void* data, std::size_t size) {
  char* bytes = static_cast<char*>(data);
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::read(fd, bytes + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

}  // namespace

namespace win {

std::string LastLibraryError() { return t_libraryError; }

bool StartProgram(const std::string& program, const std::vector<std::string>& arguments, DWORD* processId,
                  const std::string& workingFolder) {
  const std::string path = MapPath(program);
  const std::string folder = workingFolder.empty() ? std::string() : MapPath(workingFolder);
  struct stat folderInfo {};
  if (!workingFolder.empty() && (folder.empty() || ::stat(folder.c_str(), &folderInfo) != 0 || !S_ISDIR(folderInfo.st_mode))) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  struct stat info {};
  if (path.empty() || ::stat(path.c_str(), &info) != 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  if (!S_ISREG(info.st_mode) || ::access(path.c_str(), X_OK) != 0) {
    SetLastError(ERROR_BAD_FORMAT);
    return false;
  }
  std::vector<std::string> argv{path};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> argvPointers;
  for (std::string& argument : argv) argvPointers.push_back(argument.data());
  argvPointers.push_back(nullptr);

  // The program is started by a short-lived middle process, so that it is adopted by the
  // system at once and never lingers as this process's unreaped child. The pipe carries the
  // program's process id from the middle process and, only when exec failed, the errno from the
  // program's side; exec closes the pipe. The two write in no fixed order, so each says what it
  // is, in one write small enough to arrive whole.
  enum : std::int32_t { kProcessId = 1, kExecError = 2 };
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  const pid_t middle = ::fork();
  if (middle < 0) {
    ::close(report[0]);
    ::close(report[1]);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  if (middle == 0) {
    ::close(report[0]);
    ::setsid();
    const pid_t child = ::fork();
    if (child != 0) {
      const std::int32_t id[2] = {kProcessId, child > 0 ? static_cast<std::int32_t>(child) : 0};
      WriteWhole(report[1], id, sizeof id);
      ::_exit(0);
    }
    if (folder.empty() || ::chdir(folder.c_str()) == 0) ::execv(argvPointers[0], argvPointers.data());
    const std::int32_t error[2] = {kExecError, errno};
    WriteWhole(report[1], error, sizeof error);
    ::_exit(127);
  }
  ::close(report[1]);
  std::int32_t values[4] = {0, 0, 0, 0};
  const std::size_t got = ReadWhole(report[0], values, sizeof values);
  ::close(report[0]);
  int status = 0;
  while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
  }
  std::int32_t id = 0;
  std::optional<std::int32_t> execError;
  for (std::size_t at = 0; at + 2 <= got / sizeof(std::int32_t); at += 2) {
    if (values[at] == kProcessId) id = values[at + 1];
    if (values[at] == kExecError) execError = values[at + 1];
  }
  if (id <= 0) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  if (execError) {
    SetLastError(*execError == ENOEXEC ? ERROR_BAD_FORMAT : ERROR_FILE_NOT_FOUND);
    return false;
  }
  if (processId) *processId = static_cast<DWORD>(id);
  return true;
}

}  // namespace win

// Files with the Windows calls' meanings over POSIX descriptors and flock.
#include "platform/win/WinFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>

#include "platform/win/MappingFault.h"
#include "platform/win/NeverDestroyed.h"
#include "platform/win/ProcessWindow.h"
#include "platform/win/Prefix.h"
#include "platform/win/Registry.h"

HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));

namespace {

thread_local DWORD t_lastError = ERROR_SUCCESS;

// One open file. The descriptor is this handle's own open file description, so its flock is
// distinct from any other open of the same file, in this process or another.
static_assert(sizeof(off_t) == 8, "positions are 64-bit");

struct FileObject {
  int fd = -1;
  bool canRead = false;
  bool canWrite = false;
  // The file pointer lives here rather than in the descriptor: reads and writes are positioned,
  // so moving the pointer costs no system call (the engine seeks before every transfer).
  std::int64_t position = 0;

  FileObject() = default;
  FileObject(const FileObject&) = delete;
  FileObject& operator=(const FileObject&) = delete;
  ~FileObject() {
    // Unlock explicitly: a child forked meanwhile shares the description and would keep the
    // lock alive although this handle, the only one that opened the file, is gone.
    flock(fd, LOCK_UN);
    close(fd);
  }
};

// Live handles. A handle that is not here (closed twice, never opened, garbage) is reported as
// ERROR_INVALID_HANDLE instead of being dereferenced; shared ownership keeps an object alive
// while a call on another thread is still using it. Files are still written and closed while the
// process exits, so the table is never destroyed.
// A file mapping object: its file stays open while the object lives.
struct MappingObject {
  std::shared_ptr<FileObject> file;
  std::uint64_t size = 0;
  bool writable = false;
};

// A view: what UnmapViewOfFile gives back to the system.
struct View {
  std::size_t length = 0;
  std::shared_ptr<FileObject> file;  // the descriptor must outlive the view's pages
};

struct HandleTable {
  std::mutex mutex;
  std::map<HANDLE, std::shared_ptr<FileObject>> handles;
  std::map<HANDLE, std::shared_ptr<MappingObject>> mappings;
  std::map<const void*, View> views;
};

HandleTable& Handles() {
  static win::NeverDestroyed<HandleTable> table;
  return *table;
}

std::shared_ptr<FileObject> Lookup(HANDLE handle) {
  HandleTable& table = Handles();
  std::lock_guard<std::mutex> lock(table.mutex);
  auto it = table.handles.find(handle);
  if (it == table.handles.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return it->second;
}

BOOL Fail(DWORD code) {
  SetLastError(code);
  return FALSE;
}

bool FolderExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Windows tells a missing file in an existing folder from a missing folder on the way.
DWORD PathError(int err, const std::string& native) {
  if (err == ENOENT) {
    std::string::size_type slash = native.find_last_of('/');
    std::string parent = slash == std::string::npos ? "." : (slash == 0 ? "/" : native.substr(0, slash));
    return FolderExists(parent) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
  }
  return win::ErrorFromErrno(err);
}

int OpenRetryingInterrupts(const std::string& native, int flags) {
  int fd;
  do {
    fd = open(native.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Whether no living process holds a flock lock on the file of `fd` (every lock there was taken by
// a process that has ended, or the lock met a moment ago is gone already). A process
// that ends, killed or not, can keep its locks for some milliseconds after its parent has reaped
// it (the system closes a dying process's files after the fact), so that the program started
// next would take a file nobody holds for a file in use. Files are opened close-on-exec, so no
// other program can hold a lock an ended process took.
bool NoLivingProcessLocks(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return false;
  char key[64];
  std::snprintf(key, sizeof key, " %02x:%02x:%llu ", major(st.st_dev), minor(st.st_dev),
                static_cast<unsigned long long>(st.st_ino));
  std::FILE* locks = std::fopen("/proc/locks", "re");
  if (!locks) return false;
  bool anyLiving = false;
  char line[256];
  while (!anyLiving && std::fgets(line, sizeof line, locks)) {
    // "N: FLOCK  ADVISORY  WRITE <pid> <maj>:<min>:<inode> 0 EOF": the pid stands before the key.
    char* end = std::strstr(line, key);
    if (!end || !std::strstr(line, " FLOCK ")) continue;
    char* start = end;
    while (start > line && std::isdigit(static_cast<unsigned char>(start[-1]))) --start;
    const unsigned long pid = start == end ? 0 : std::strtoul(start, nullptr, 10);
    // A holder not known to have ended (no pid, another namespace's, or one that answers) lives.
    anyLiving = pid == 0 || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
  }
  std::fclose(locks);
  return !anyLiving;
}

int LockRetryingInterrupts(int fd, int operation) {
  // Waiting for an ended process's locks to go: at most about two seconds, a millisecond a try.
  constexpr int kEndedHolderTries = 2000;
  for (int tries = 0;; ++tries) {
    int rc;
    do {
      rc = flock(fd, operation | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0 || errno != EWOULDBLOCK) return rc;
    if (tries >= kEndedHolderTries || !NoLivingProcessLocks(fd)) {
      errno = EWOULDBLOCK;
      return rc;
    }
    ::usleep(1000);
  }
}

// Opens the path as the disposition asks, never truncating (a held file must survive a
// CREATE_ALWAYS). *existed tells whether the file was there before.
int OpenForDisposition(const std::string& native, int flags, DWORD disposition, bool* existed) {
  *existed = true;
  switch (disposition) {
    case CREATE_NEW: {
      int fd = OpenRetryingInterrupts(native, flags | O_CREAT | O_EXCL);
      if (fd >= 0) *existed = false;
      return fd;
    }
    case CREATE_ALWAYS:
    case OPEN_ALWAYS:
      // Create it, or else open what is there; a file removed between the two tries is created.
      for (int attempt = 0; attempt < 8; ++attempt) {
        int fd = OpenRetryingInterrupts(native, flags | O_CREAT | O_EXCL);
        if (fd >= 0) {
          *existed = false;
          return fd;
        }
        if (errno != EEXIST) return -1;
        fd = OpenRetryingInterrupts(native, flags);
        if (fd >= 0 || errno != ENOENT) return fd;
      }
      errno = EWOULDBLOCK;
      return -1;
    default:
      return OpenRetryingInterrupts(native, flags);
  }
}

// Read-only is every write bit clear; the owner's own bit alone would not stop a program run as
// root, which Windows' attribute does.
bool IsReadOnly(const struct stat& st) { return (st.st_mode & 0222) == 0; }

// ERROR_SUCCESS, or why Windows would refuse the path before looking for it.
DWORD PathNameError(const char* path) {
  const std::string text = path;
  auto separator = [](char c) { return c == '\\' || c == '/'; };
  if (text.size() >= 2 && separator(text[0]) && separator(text[1])) {
    // "\\server\share\...": no network here to find it on. Without a server and a share name
    // it is no path at all.
    const std::size_t server = text.find_first_of("\\/", 2);
    const bool named = server != std::string::npos && server > 2 && server + 1 < text.size() &&
                       !separator(text[server + 1]);
    return named ? ERROR_BAD_NETPATH : ERROR_BAD_PATHNAME;
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || std::strchr("<>\"|?*", c) != nullptr) return ERROR_INVALID_NAME;
    if (c == ':' && !(i == 1 && std::isalpha(static_cast<unsigned char>(text[0])))) return ERROR_INVALID_NAME;
  }
  return ERROR_SUCCESS;
}

bool SameFile(int fd, const std::string& native) {
  struct stat byFd;
  struct stat byPath;
  return fstat(fd, &byFd) == 0 && stat(native.c_str(), &byPath) == 0 && byFd.st_dev == byPath.st_dev &&
         byFd.st_ino == byPath.st_ino;
}

struct Sentence {
  DWORD code;
  const char* text;
};

constexpr Sentence kSentences[] = {
    {ERROR_SUCCESS, "The operation succeeded."},
    {ERROR_FILE_NOT_FOUND, "There is no file of that name."},
    {ERROR_PATH_NOT_FOUND, "A folder named in the path does not exist."},
    {ERROR_TOO_MANY_OPEN_FILES, "Too many files are open at once."},
    {ERROR_ACCESS_DENIED, "Permission to use that file or folder was refused."},
    {ERROR_INVALID_HANDLE, "The handle does not refer to an open file."},
    {ERROR_NOT_ENOUGH_MEMORY, "There is not enough memory to carry out this operation."},
    {ERROR_WRITE_FAULT, "The data could not be written to the file."},
    {ERROR_READ_FAULT, "The data could not be read from the file."},
    {ERROR_SHARING_VIOLATION, "The file is held open by another program, or by this one, and cannot be used now."},
    {ERROR_BAD_FORMAT, "The file is not in the format expected."},
    {ERROR_HANDLE_EOF, "The end of the file has been reached."},
    {ERROR_BAD_NETPATH, "The network path was not found."},
    {ERROR_FILE_EXISTS, "A file of that name is already there."},
    {ERROR_INVALID_PARAMETER, "One of the values passed to the operation is not valid."},
    {ERROR_DISK_FULL, "There is no space left on the disk."},
    {ERROR_INVALID_NAME, "The file name, folder name or path is not valid."},
    {ERROR_NEGATIVE_SEEK, "The file position would lie before the start of the file."},
    {ERROR_DIR_NOT_EMPTY, "The folder still holds files or folders."},
    {ERROR_BAD_PATHNAME, "The path is not a valid path."},
    {ERROR_ALREADY_EXISTS, "Something of that name is already there."},
    {ERROR_FILENAME_EXCED_RANGE, "The file name or path is too long."},
    {ERROR_DIRECTORY, "The name is not a folder."},
    {ERROR_FILE_CORRUPT, "The file is damaged and cannot be read."},
    {ERROR_FILE_INVALID, "The file is empty and cannot be mapped."},
    {ERROR_MAPPED_ALIGNMENT, "A view of a file must start at a multiple of the page size."},
    {ERROR_INVALID_WINDOW_HANDLE, "The window is gone."},
    {ERROR_CLASS_ALREADY_EXISTS, "A window of that class is there already."},
    {ERROR_REGISTRY_CORRUPT, "A file of the registry is damaged and cannot be read."},
    {ERROR_KEY_DELETED, "The registry key has been deleted."},
};

}  // namespace

namespace win {

DWORD ErrorFromErrno(int err, DWORD otherwise) {
  switch (err) {
    case 0:
      return ERROR_SUCCESS;
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return ERROR_ACCESS_DENIED;
    case EEXIST:
      return ERROR_FILE_EXISTS;
    case EMFILE:
    case ENFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    case EBADF:
      return ERROR_INVALID_HANDLE;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return ERROR_DISK_FULL;
    case ENAMETOOLONG:
      return ERROR_FILENAME_EXCED_RANGE;
    case EINVAL:
      return ERROR_INVALID_PARAMETER;
    case EWOULDBLOCK:
      return ERROR_SHARING_VIOLATION;
    case ENOTEMPTY:
      return ERROR_DIR_NOT_EMPTY;
    default:
      return otherwise;
  }
}

}  // namespace win

DWORD GetLastError() { return t_lastError; }

void SetLastError(DWORD code) { t_lastError = code; }

HANDLE CreateFileA(const char* path, DWORD desiredAccess, DWORD shareMode, void* /*security*/,
                   DWORD creationDisposition, DWORD /*flagsAndAttributes*/, HANDLE /*templateFile*/) {
  if (!path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  if (!*path) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  bool wantRead = (desiredAccess & GENERIC_READ) != 0;
  bool wantWrite = (desiredAccess & GENERIC_WRITE) != 0;
  bool truncates = creationDisposition == CREATE_ALWAYS || creationDisposition == TRUNCATE_EXISTING;
  if (creationDisposition < CREATE_NEW || creationDisposition > TRUNCATE_EXISTING ||
      (creationDisposition == TRUNCATE_EXISTING && !wantWrite)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  // Truncation happens on the descriptor after the lock is taken, so it needs write access even
  // when the caller asked only to read; what the handle may do is still what was asked.
  int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  if (!wantWrite && !truncates) {
    flags |= O_RDONLY;
  } else if (wantWrite && !wantRead) {
    flags |= O_WRONLY;
  } else {
    flags |= O_RDWR;
  }

  const std::string native = win::MapPath(path);
  // A DeleteFileA that runs between our open and our lock removes the name we opened; the open
  // is then tried again so that the handle never refers to a file that is no longer there.
  for (int attempt = 0; attempt < 8; ++attempt) {
    bool existed = true;
    int fd = OpenForDisposition(native, flags, creationDisposition, &existed);
    if (fd < 0) {
      SetLastError(PathError(errno, native));
      return INVALID_HANDLE_VALUE;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        ((wantWrite || truncates) && existed && IsReadOnly(st))) {
      close(fd);
      SetLastError(ERROR_ACCESS_DENIED);
      return INVALID_HANDLE_VALUE;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (LockRetryingInterrupts(fd, shareMode == 0 ? LOCK_EX : LOCK_SH) != 0) {
      int err = errno;
      close(fd);
      SetLastError(err == EWOULDBLOCK ? ERROR_SHARING_VIOLATION : win::ErrorFromErrno(err));
      return INVALID_HANDLE_VALUE;
    }
    if (!SameFile(fd, native)) {
      close(fd);
      continue;
    }
    if (truncates && existed && ftruncate(fd, 0) != 0) {
      int err = errno;
      close(fd);
      SetLastError(win::ErrorFromErrno(err, ERROR_WRITE_FAULT));
      return INVALID_HANDLE_VALUE;
    }
    auto object = std::make_shared<FileObject>();
    object->fd = fd;
    object->canRead = wantRead;
    object->canWrite = wantWrite;
    HANDLE handle = object.get();
    {
      HandleTable& table = Handles();
      std::lock_guard<std::mutex> lock(table.mutex);
      table.handles.emplace(handle, std::move(object));
    }
    bool reportsExisting =
        existed && (creationDisposition == CREATE_ALWAYS || creationDisposition == OPEN_ALWAYS);
    SetLastError(reportsExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
  }
  SetLastError(ERROR_SHARING_VIOLATION);
  return INVALID_HANDLE_VALUE;
}

namespace {

// The file whose length changes are counted (CountLengthChanges), by its device and inode.
struct LengthChangeCount {
  bool counting = false;
  dev_t device = 0;
  ino_t inode = 0;
  unsigned count = 0;
};

LengthChangeCount& LengthChanges() {
  static LengthChangeCount counted;
  return counted;
}

win::FaultSwitch& DesktopFaults() {
  static win::FaultSwitch faults;
  return faults;
}

// Moves `count` bytes between the buffer and the file at its position, looping over short
// transfers and interrupted calls; the end of the file ends a read early, and that is success.
BOOL Transfer(HANDLE file, bool writing, unsigned char* bytes, DWORD count, DWORD* done, void* overlapped,
              win::FaultSwitch& faults) {
  if (done) *done = 0;
  std::shared_ptr<FileObject> object = Lookup(file);
  if (!object) return FALSE;
  if (overlapped || (!bytes && count > 0)) return Fail(ERROR_INVALID_PARAMETER);
  if (!(writing ? object->canWrite : object->canRead)) return Fail(ERROR_ACCESS_DENIED);
  const win::FileFault injected = faults.Take(writing);
  if (injected == win::FileFault::kFail) return Fail(writing ? ERROR_WRITE_FAULT : ERROR_READ_FAULT);
  if (injected == win::FileFault::kFull) return Fail(ERROR_DISK_FULL);
  if (injected == win::FileFault::kShort) count /= 2;
  DWORD total = 0;
  while (total < count) {
    const off_t at = static_cast<off_t>(object->position + total);
    ssize_t n = writing ? pwrite(object->fd, bytes + total, count - total, at)
                        : pread(object->fd, bytes + total, count - total, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || (n == 0 && writing)) {
      object->position += total;
      if (done) *done = total;
      DWORD fault = writing ? ERROR_WRITE_FAULT : ERROR_READ_FAULT;
      return Fail(n < 0 ? win::ErrorFromErrno(errno, fault) : fault);
    }
    if (n == 0) break;
    total += static_cast<DWORD>(n);
  }
  object->position += total;
  if (done) *done = total;
  return TRUE;
}

}  // namespace

namespace win {

void FaultSwitch::ArmSteps(unsigned steps, unsigned nth, FileFault fault) {
  *this = FaultSwitch{};
  fault_ = fault;
  steps_ = steps;
  nth_ = nth;
}

FileFault FaultSwitch::TakeStep(FileStep step) {
  const bool lasting = fault_ == FileFault::kStop || fault_ == FileFault::kFull;
  if (fault_ == FileFault::kNone || !(steps_ & step) || (given_ && !lasting)) return FileFault::kNone;
  if (++count_ < nth_ || nth_ == 0 || (count_ > nth_ && !lasting)) return FileFault::kNone;
  given_ = true;
  if (fault_ == FileFault::kEnd) std::_Exit(kEndedAtFault);
  return fault_ == FileFault::kStop ? FileFault::kFail : fault_;
}

void ArmFileFault(bool writes, unsigned nth, FileFault fault) { DesktopFaults().Arm(writes, nth, fault); }
void ArmFileStepFault(unsigned steps, unsigned nth, FileFault fault) { DesktopFaults().ArmSteps(steps, nth, fault); }
FileFault TakeFileStepFault(FileStep step) { return DesktopFaults().TakeStep(step); }
void DisarmFileFault() { DesktopFaults().Disarm(); }

bool EndAtFromEnvironment(const std::vector<std::string>& calls, std::string* call, unsigned* nth) {
  const char* env = std::getenv("TRIMVANTAGE_END_AT");
  if (!env || !*env) return false;
  std::istringstream words(env);
  *nth = 0;
  std::string rest;
  if (!(words >> *call >> *nth) || *nth == 0 || words >> rest ||
      std::find(calls.begin(), calls.end(), *call) == calls.end()) {
    std::string form;
    for (std::size_t i = 0; i < calls.size(); ++i) {
      form += (i == 0 ? "\"" : i + 1 == calls.size() ? " or \"" : ", \"") + calls[i] + " N\"";
    }
    std::fprintf(stderr, "TRIMVANTAGE_END_AT=\"%s\" is not %s; ignored\n", env, form.c_str());
    return false;
  }
  return true;
}
unsigned FileFaultCount() { return DesktopFaults().Count(); }
void CountLengthChanges(const char* path) {
  struct stat st;
  LengthChanges() = LengthChangeCount{};
  if (path && stat(path, &st) == 0) LengthChanges() = LengthChangeCount{true, st.st_dev, st.st_ino, 0};
}
unsigned LengthChangesCounted() { return LengthChanges().count; }
void StopCountingLengthChanges() { LengthChanges() = LengthChangeCount{}; }

bool FileFaultGiven() { return DesktopFaults().Given(); }

BOOL ResolveWrittenName(const std::string& path, std::string* target, NameHolds* holds) {
  std::string name = MapPath(path);
  // As many links as the system itself follows before it calls them a loop.
  for (int links = 0; links <= 40; ++links) {
    struct stat st;
    if (::lstat(name.c_str(), &st) != 0) {
      if (errno != ENOENT) return Fail(PathError(errno, name));
      *target = name;
      *holds = NameHolds::kNothing;
      return TRUE;
    }
    if (!S_ISLNK(st.st_mode)) {
      *target = name;
      *holds = S_ISREG(st.st_mode) ? NameHolds::kRegularFile
               : S_ISDIR(st.st_mode) ? NameHolds::kFolder
                                     : NameHolds::kOther;
      return TRUE;
    }
    std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
    const ssize_t length = ::readlink(name.c_str(), link.data(), link.size());
    if (length < 0) return Fail(PathError(errno, name));
    link.resize(static_cast<std::size_t>(length));
    const std::size_t slash = name.find_last_of('/');
    const bool absolute = !link.empty() && link.front() == '/';
    name = absolute || slash == std::string::npos ? link : name.substr(0, slash + 1) + link;
  }
  return Fail(ErrorFromErrno(ELOOP));
}

std::string BesidePath(const std::string& path) { return path + ".partial"; }

BOOL ReplaceFileWhole(const std::string& path, const FillFile& fill) {
  const std::string beside = BesidePath(path);
  const std::string besideNative = MapPath(beside);
  if (::unlink(besideNative.c_str()) != 0 && errno != ENOENT) return Fail(PathError(errno, besideNative));
  // CREATE_NEW never opens what is there, so a link put at the beside name meanwhile is not followed.
  HANDLE file = CreateFileA(beside.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FALSE;
  DWORD error = ERROR_SUCCESS;
  if (!fill(file, beside)) error = GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_WRITE_FAULT;
  if (error == ERROR_SUCCESS) {
    const std::shared_ptr<FileObject> object = Lookup(file);
    if (!object || ::fsync(object->fd) != 0) error = object ? ErrorFromErrno(errno, ERROR_WRITE_FAULT) : GetLastError();
  }
  CloseHandle(file);
  if (error == ERROR_SUCCESS && !MoveFileExA(beside.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    error = GetLastError();
  }
  if (error != ERROR_SUCCESS) {
    ::unlink(besideNative.c_str());  // the beside file is ours alone; nothing else may be named so
    return Fail(error);
  }
  // The rename itself reaches the disk with its folder.
  const std::size_t slash = besideNative.find_last_of('/');
  const int folder = OpenRetryingInterrupts(slash == std::string::npos ? "." : besideNative.substr(0, slash + 1),
                                            O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);  // the file is in place either way; a folder that cannot be flushed changes nothing of it
    close(folder);
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL ReplaceFileWithBytes(const std::string& path, const void* bytes, std::size_t size) {
  if (size > 0xFFFFFFFFu) return Fail(ERROR_INVALID_PARAMETER);
  return ReplaceFileWhole(path, [&](HANDLE file, const std::string&) {
    DWORD written = 0;
    if (!WriteFile(file, bytes, static_cast<DWORD>(size), &written, nullptr)) return false;
    if (written == size) return true;
    SetLastError(ERROR_WRITE_FAULT);
    return false;
  });
}

BOOL TransferFile(HANDLE file, bool writing, void* buffer, DWORD count, DWORD* done, FaultSwitch& faults) {
  return Transfer(file, writing, static_cast<unsigned char*>(buffer), count, done, nullptr, faults);
}

}  // namespace win

BOOL ReadFile(HANDLE file, void* buffer, DWORD toRead, DWORD* done, void* overlapped) {
  return Transfer(file, false, static_cast<unsigned char*>(buffer), toRead, done, overlapped, DesktopFaults());
}

BOOL WriteFile(HANDLE file, const void* buffer, DWORD toWrite, DWORD* done, void* overlapped) {
  // Transfer only reads from the buffer when writing.
  return Transfer(file, true, static_cast<unsigned char*>(const_cast<void*>(buffer)), toWrite, done, overlapped,
                  DesktopFaults());
}

DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD moveMethod) {
  auto refuse = [](DWORD code) {
    SetLastError(code);
    return INVALID_SET_FILE_POINTER;
  };
  std::shared_ptr<FileObject> object = Lookup(file);
  if (!object) return INVALID_SET_FILE_POINTER;
  std::int64_t move = distance;
  if (distanceHigh) {
    auto high = static_cast<std::uint64_t>(static_cast<DWORD>(*distanceHigh));
    move = static_cast<std::int64_t>((high << 32) | static_cast<DWORD>(distance));
  }
  std::int64_t base = 0;
  if (moveMethod == FILE_CURRENT) {
    base = object->position;
  } else if (moveMethod == FILE_END) {
    struct stat st;
    if (fstat(object->fd, &st) != 0) return refuse(win::ErrorFromErrno(errno));
    base = st.st_size;
  } else if (moveMethod != FILE_BEGIN) {
    return refuse(ERROR_INVALID_PARAMETER);
  }
  if (move > 0 && base > INT64_MAX - move) return refuse(ERROR_INVALID_PARAMETER);
  std::int64_t position = base + move;
  if (position < 0) return refuse(ERROR_NEGATIVE_SEEK);
  // Without a high half the caller can only be told a 32-bit position.
  if (!distanceHigh && position > 0xFFFFFFFFll) return refuse(ERROR_INVALID_PARAMETER);
  object->position = position;
  if (distanceHigh) *distanceHigh = static_cast<LONG>(static_cast<std::uint64_t>(position) >> 32);
  // A position whose low half is 0xFFFFFFFF is told from a failure by a last error of 0.
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(position & 0xFFFFFFFFu);
}

BOOL FlushFileBuffers(HANDLE file) {
  std::shared_ptr<FileObject> object = Lookup(file);
  if (!object) return FALSE;
  if (!object->canWrite) return Fail(ERROR_ACCESS_DENIED);
  int rc;
  do {
    rc = fsync(object->fd);
  } while (rc != 0 && errno == EINTR);
  return rc == 0 ? TRUE : Fail(win::ErrorFromErrno(errno, ERROR_WRITE_FAULT));
}

BOOL TouchLastWriteTime(HANDLE file) {
  std::shared_ptr<FileObject> object = Lookup(file);
  if (!object) return FALSE;
  if (!object->canWrite) return Fail(ERROR_ACCESS_DENIED);
  // No look at the time first: that costs a call as well, and a time already moved within this
  // clock tick may have been read by a watcher since. Setting it again gives one the watcher has
  // not seen (file systems hand out a finer time than the tick once the last one was read).
  const timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
  return futimens(object->fd, times) == 0 ? TRUE : Fail(win::ErrorFromErrno(errno, ERROR_WRITE_FAULT));
}

BOOL SetEndOfFile(HANDLE file) {
  std::shared_ptr<FileObject> object = Lookup(file);
  if (!object) return FALSE;
  if (!object->canWrite) return Fail(ERROR_ACCESS_DENIED);
  const auto length = static_cast<off_t>(object->position);
  struct stat st;
  if (fstat(object->fd, &st) != 0) return Fail(win::ErrorFromErrno(errno, ERROR_WRITE_FAULT));
  if (LengthChangeCount& counted = LengthChanges();
      counted.counting && counted.device == st.st_dev && counted.inode == st.st_ino) {
    ++counted.count;
  }
  int rc;
  if (length > st.st_size) {
    // The new bytes take their disk space now, as on Windows: a file lengthened over a hole would
    // let a full disk surface as a write through a view, which ends the process (SIGBUS), where
    // here it is an error the caller sees. A file system that cannot reserve space gets the hole.
    do {
      rc = fallocate(object->fd, 0, st.st_size, length - st.st_size);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) return TRUE;
    if (errno != EOPNOTSUPP) return Fail(win::ErrorFromErrno(errno, ERROR_WRITE_FAULT));
  }
  do {
    rc = ftruncate(object->fd, length);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) return Fail(win::ErrorFromErrno(errno, ERROR_WRITE_FAULT));
  return TRUE;
}

DWORD GetFileSize(HANDLE file, DWORD* sizeHigh) {
  std::shared_ptr<FileObject> object = Lookup(file);
  if (!object) return INVALID_FILE_SIZE;
  struct stat st;
  if (fstat(object->fd, &st) != 0) {
    SetLastError(win::ErrorFromErrno(errno));
    return INVALID_FILE_SIZE;
  }
  auto size = static_cast<std::uint64_t>(st.st_size);
  if (sizeHigh) *sizeHigh = static_cast<DWORD>(size >> 32);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(size & 0xFFFFFFFFu);
}

BOOL GetFileInformationByHandle(HANDLE file, BY_HANDLE_FILE_INFORMATION* info) {
  if (!info) return Fail(ERROR_INVALID_PARAMETER);
  std::shared_ptr<FileObject> object = Lookup(file);
  if (!object) return Fail(ERROR_INVALID_HANDLE);
  struct stat st;
  if (fstat(object->fd, &st) != 0) return Fail(win::ErrorFromErrno(errno));
  const auto size = static_cast<std::uint64_t>(st.st_size);
  const auto index = static_cast<std::uint64_t>(st.st_ino);
  info->dwVolumeSerialNumber = static_cast<DWORD>(st.st_dev ^ (static_cast<std::uint64_t>(st.st_dev) >> 32));
  info->nFileSizeHigh = static_cast<DWORD>(size >> 32);
  info->nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
  info->nNumberOfLinks = static_cast<DWORD>(st.st_nlink);
  info->nFileIndexHigh = static_cast<DWORD>(index >> 32);
  info->nFileIndexLow = static_cast<DWORD>(index & 0xFFFFFFFFu);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL CloseHandle(HANDLE handle) {
  std::shared_ptr<FileObject> object;
  {
    HandleTable& table = Handles();
    std::lock_guard<std::mutex> lock(table.mutex);
    auto it = table.handles.find(handle);
    if (it == table.handles.end()) {
      if (table.mappings.erase(handle) == 1) return TRUE;
      return win::CloseProcessHandle(handle) ? TRUE : Fail(ERROR_INVALID_HANDLE);
    }
    object = std::move(it->second);
    table.handles.erase(it);
  }
  return TRUE;
}

BOOL DeleteFileA(const char* path) { return win::DeleteFileFaulted(path, DesktopFaults()); }

BOOL win::DeleteFileFaulted(const char* path, win::FaultSwitch& faults) {
  if (!path) return Fail(ERROR_INVALID_PARAMETER);
  if (!*path) return Fail(ERROR_PATH_NOT_FOUND);
  const std::string native = win::MapPath(path);
  struct stat st;
  if (stat(native.c_str(), &st) != 0) return Fail(PathError(errno, native));
  if (S_ISDIR(st.st_mode) || IsReadOnly(st)) return Fail(ERROR_ACCESS_DENIED);
  // Holding an exclusive lock of our own while unlinking is what refuses a file that any
  // handle holds; a file we may not even read cannot be held through this layer.
  int fd = OpenRetryingInterrupts(native, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0 && errno != EACCES) return Fail(PathError(errno, native));
  if (fd >= 0 && LockRetryingInterrupts(fd, LOCK_EX) != 0) {
    int err = errno;
    close(fd);
    return Fail(err == EWOULDBLOCK ? ERROR_SHARING_VIOLATION : win::ErrorFromErrno(err));
  }
  if (faults.TakeStep(win::kDeleteStep) != win::FileFault::kNone) {
    if (fd >= 0) close(fd);
    return Fail(ERROR_ACCESS_DENIED);
  }
  int rc = unlink(native.c_str());
  int err = errno;
  if (fd >= 0) close(fd);
  if (rc != 0) return Fail(PathError(err, native));
  return TRUE;
}

DWORD GetFileAttributesA(const char* path) {
  if (!path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_FILE_ATTRIBUTES;
  }
  if (!*path) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_FILE_ATTRIBUTES;
  }
  if (const DWORD refused = PathNameError(path); refused != ERROR_SUCCESS) {
    SetLastError(refused);
    return INVALID_FILE_ATTRIBUTES;
  }
  const std::string native = win::MapPath(path);
  struct stat st;
  if (stat(native.c_str(), &st) != 0) {
    SetLastError(PathError(errno, native));
    return INVALID_FILE_ATTRIBUTES;
  }
  DWORD attributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : 0;
  if (IsReadOnly(st)) attributes |= FILE_ATTRIBUTE_READONLY;
  SetLastError(ERROR_SUCCESS);
  return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

BOOL SetFileAttributesA(const char* path, DWORD attributes) {
  if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) return FALSE;
  const std::string native = win::MapPath(path);
  struct stat st;
  if (stat(native.c_str(), &st) != 0) return Fail(PathError(errno, native));
  const mode_t mode = (attributes & FILE_ATTRIBUTE_READONLY) ? (st.st_mode & ~0222) : (st.st_mode | 0200);
  if (chmod(native.c_str(), mode & 07777) != 0) return Fail(win::ErrorFromErrno(errno));
  return TRUE;
}

BOOL MoveFileExA(const char* existingPath, const char* newPath, DWORD flags) {
  return win::MoveFileFaulted(existingPath, newPath, flags, DesktopFaults());
}

BOOL win::ExchangeNames(const std::string& a, const std::string& b) {
  const std::string first = win::MapPath(a);
  const std::string second = win::MapPath(b);
  if (DesktopFaults().TakeStep(win::kRenameStep) != win::FileFault::kNone) return Fail(ERROR_ACCESS_DENIED);
  if (renameat2(AT_FDCWD, first.c_str(), AT_FDCWD, second.c_str(), RENAME_EXCHANGE) != 0) {
    return Fail(PathError(errno, first));
  }
  return TRUE;
}

BOOL win::MoveFileFaulted(const char* existingPath, const char* newPath, DWORD flags, win::FaultSwitch& faults) {
  if (!existingPath || !newPath) return Fail(ERROR_INVALID_PARAMETER);
  if (!*existingPath || !*newPath) return Fail(ERROR_PATH_NOT_FOUND);
  const std::string source = win::MapPath(existingPath);
  const std::string target = win::MapPath(newPath);
  // The name itself moves, as on Windows: a link as the link (one to nothing too), and a folder
  // to a name that is free.
  struct stat st;
  if (lstat(source.c_str(), &st) != 0) return Fail(PathError(errno, source));
  const bool folder = S_ISDIR(st.st_mode);
  // One rename is one step, however often the destination has to be looked at again.
  bool taken = false;
  auto faulted = [&] {
    if (taken) return false;
    taken = true;
    return faults.TakeStep(win::kRenameStep) != win::FileFault::kNone;
  };
  // Another mover may put a file at the destination at any moment and hand it to its opener, so
  // the destination is looked at again whenever it changed under us.
  for (int attempt = 0; attempt < 8; ++attempt) {
    if (stat(target.c_str(), &st) != 0) {
      if (errno != ENOENT) return Fail(PathError(errno, target));
      // A link to nothing takes the name as any link does: it is replaced, the link itself, and
      // kept out of the way otherwise; left to the loop below it looked taken and free by turns.
      struct stat link;
      if (lstat(target.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        if (!(flags & MOVEFILE_REPLACE_EXISTING)) return Fail(ERROR_ALREADY_EXISTS);
        if (folder) return Fail(ERROR_ACCESS_DENIED);
        if (faulted()) return Fail(ERROR_ACCESS_DENIED);
        if (rename(source.c_str(), target.c_str()) != 0) return Fail(PathError(errno, source));
        return TRUE;
      }
      // No destination: rename only while the name is still free.
      if (faulted()) return Fail(ERROR_ACCESS_DENIED);
      int rc = renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
      if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) rc = rename(source.c_str(), target.c_str());
      if (rc == 0) return TRUE;
      if (errno == EEXIST) continue;
      return Fail(PathError(errno, source));
    }
    if (!(flags & MOVEFILE_REPLACE_EXISTING)) return Fail(ERROR_ALREADY_EXISTS);
    if (folder || S_ISDIR(st.st_mode)) return Fail(ERROR_ACCESS_DENIED);
    // A destination that a handle holds is refused as DeleteFileA refuses it: our own exclusive
    // lock on it, kept across the rename, is what finds the holder.
    int fd = OpenRetryingInterrupts(target, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0 && errno == ENOENT) continue;
    if (fd < 0 && errno != EACCES) return Fail(PathError(errno, target));
    if (fd >= 0 && LockRetryingInterrupts(fd, LOCK_EX) != 0) {
      int err = errno;
      close(fd);
      return Fail(err == EWOULDBLOCK ? ERROR_SHARING_VIOLATION : win::ErrorFromErrno(err));
    }
    if (fd >= 0 && !SameFile(fd, target)) {
      close(fd);
      continue;
    }
    if (faulted()) {
      if (fd >= 0) close(fd);
      return Fail(ERROR_ACCESS_DENIED);
    }
    int rc = rename(source.c_str(), target.c_str());
    int err = errno;
    if (fd >= 0) close(fd);
    if (rc != 0) return Fail(PathError(err, source));
    return TRUE;
  }
  return Fail(ERROR_SHARING_VIOLATION);
}

DWORD FormatMessageA(DWORD flags, const void* /*source*/, DWORD messageId, DWORD /*languageId*/, char* buffer,
                     DWORD size, void* /*arguments*/) {
  if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM) || !buffer || size == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string text;
  for (const Sentence& sentence : kSentences) {
    if (sentence.code == messageId) text = sentence.text;
  }
  if (text.empty()) {
    char generic[96];
    std::snprintf(generic, sizeof generic, "The system has no description of error %u.", messageId);
    text = generic;
  }
  text += "\r\n";
  std::size_t length = std::min<std::size_t>(text.size(), size - 1);
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
  return static_cast<DWORD>(length);
}

namespace win {

std::string ErrorSentence(DWORD code) {
  char text[256];
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                                sizeof text, nullptr);
  while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r')) --length;
  return std::string(text, length);
}

bool HeldUnshared(const char* path) {
  HANDLE file = CreateFileA(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    CloseHandle(file);
    return false;
  }
  return GetLastError() == ERROR_SHARING_VIOLATION;
}

}  // namespace win

HANDLE CreateFileMappingA(HANDLE file, void* security, DWORD protect, DWORD maximumSizeHigh, DWORD maximumSizeLow,
                          const char* name) {
  if (security || name || (protect != PAGE_READONLY && protect != PAGE_READWRITE)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::shared_ptr<FileObject> object = Lookup(file);
  if (!object) return nullptr;
  if (!object->canRead || (protect == PAGE_READWRITE && !object->canWrite)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  std::uint64_t size = (static_cast<std::uint64_t>(maximumSizeHigh) << 32) | maximumSizeLow;
  if (size == 0) {
    struct stat st;
    if (fstat(object->fd, &st) != 0) {
      SetLastError(win::ErrorFromErrno(errno));
      return nullptr;
    }
    size = static_cast<std::uint64_t>(st.st_size);
    if (size == 0) {
      SetLastError(ERROR_FILE_INVALID);
      return nullptr;
    }
  }
  auto mapping = std::make_shared<MappingObject>();
  mapping->file = std::move(object);
  mapping->size = size;
  mapping->writable = protect == PAGE_READWRITE;
  HANDLE handle = mapping.get();
  HandleTable& table = Handles();
  std::lock_guard<std::mutex> lock(table.mutex);
  table.mappings.emplace(handle, std::move(mapping));
  SetLastError(ERROR_SUCCESS);
  return handle;
}

namespace {

struct MappingFault {
  unsigned nth = 0;
  unsigned count = 0;
  bool given = false;
};

MappingFault& MappingFaults() {
  static MappingFault fault;
  return fault;
}

}  // namespace

void* MapViewOfFile(HANDLE mapping, DWORD desiredAccess, DWORD offsetHigh, DWORD offsetLow, std::size_t bytesToMap) {
  std::shared_ptr<MappingObject> object;
  {
    HandleTable& table = Handles();
    std::lock_guard<std::mutex> lock(table.mutex);
    auto it = table.mappings.find(mapping);
    if (it != table.mappings.end()) object = it->second;
  }
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  const bool writing = (desiredAccess & FILE_MAP_WRITE) != 0;
  if (writing && !object->writable) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  const std::uint64_t offset = (static_cast<std::uint64_t>(offsetHigh) << 32) | offsetLow;
  if (offset % static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE)) != 0) {
    SetLastError(ERROR_MAPPED_ALIGNMENT);
    return nullptr;
  }
  if (offset >= object->size || bytesToMap > object->size - offset) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  MappingFault& fault = MappingFaults();
  if (fault.nth != 0 && ++fault.count == fault.nth) {
    fault = MappingFault{0, 0, true};
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  const std::size_t length = bytesToMap ? bytesToMap : static_cast<std::size_t>(object->size - offset);
  void* base = mmap(nullptr, length, PROT_READ | (writing ? PROT_WRITE : 0), MAP_SHARED, object->file->fd,
                    static_cast<off_t>(offset));
  if (base == MAP_FAILED) {
    SetLastError(win::ErrorFromErrno(errno, ERROR_NOT_ENOUGH_MEMORY));
    return nullptr;
  }
  HandleTable& table = Handles();
  std::lock_guard<std::mutex> lock(table.mutex);
  table.views[base] = View{length, object->file};
  SetLastError(ERROR_SUCCESS);
  return base;
}

BOOL UnmapViewOfFile(const void* baseAddress) {
  View view;
  {
    HandleTable& table = Handles();
    std::lock_guard<std::mutex> lock(table.mutex);
    auto it = table.views.find(baseAddress);
    if (it == table.views.end()) return Fail(ERROR_INVALID_PARAMETER);
    view = std::move(it->second);
    table.views.erase(it);
  }
  // The pages' changes are the file's already: nothing is lost by dropping them.
  munmap(const_cast<void*>(baseAddress), view.length);
  return TRUE;
}

namespace win {

void ArmMappingFault(unsigned nth) { MappingFaults() = MappingFault{nth, 0, false}; }
void DisarmMappingFault() { MappingFaults() = MappingFault{}; }
bool MappingFaultGiven() { return MappingFaults().given; }

BOOL WriteView(void* at, const void* bytes, DWORD count, DWORD* done) {
  if (done) *done = 0;
  if (!at || (!bytes && count > 0)) return Fail(ERROR_INVALID_PARAMETER);
  const FileFault injected = DesktopFaults().Take(true);
  if (injected == FileFault::kFail) return Fail(ERROR_WRITE_FAULT);
  if (injected == FileFault::kFull) return Fail(ERROR_DISK_FULL);
  if (injected == FileFault::kShort) count /= 2;
  if (count) std::memcpy(at, bytes, count);
  if (done) *done = count;
  return TRUE;
}

bool ViewWritesArmed() { return DesktopFaults().Armed(kWriteStep); }

void PrepareViewForWrites(void* view, std::size_t length) {
#ifdef MADV_POPULATE_WRITE
  // Only a hint: where the system cannot ready the pages, the writes fault them in as before.
  if (view && length) (void)madvise(view, length, MADV_POPULATE_WRITE);
#else
  (void)view;
  (void)length;
#endif
}

}  // namespace win

// Expansion-card file calls over a folder of the prefix. Files go through the desktop's file
// calls, so an exclusive card open and an exclusive desktop open keep each other out.
#include "platform/palm/Vfs.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <vector>

#include "platform/palm/HandheldUser.h"
#include "platform/win/NeverDestroyed.h"
#include "platform/win/Prefix.h"
#include "platform/win/WinFile.h"

namespace {

// Gives handheld programs their card file calls by turning a volume number and card path into a
// native path below that card's root, then working on it with desktop handles or host folder
// calls. MountCard must come first, since resolving a path fails without a mounted volume. Opening
// stores a handle or a folder path in one shared table and returns a number, which later calls
// look up under the table's mutex. Failures pass through the Windows error code into a VfsErr, and
// SystemErrorOf maps back the other way. UnmountAll closes what is still open and empties the
// table.
constexpr char kDefaultFolder[] = "/PALM/Launcher/";
constexpr std::uint32_t kServiceVersion = 1;

struct Mount {
  std::uint16_t volume;
  std::string root;  // native folder of the card, without a trailing '/'
};

struct OpenRef {
  HANDLE file = INVALID_HANDLE_VALUE;  // a file's handle; INVALID_HANDLE_VALUE for a folder
  std::string folder;                  // a folder's native path
};

// Mounted cards and open references. Card files are still closed while the process exits, so the
// table is never destroyed.
struct CardTable {
  // Held for the whole of a file operation, not just the lookup, so one thread cannot close a
  // handle while another is reading through it. It is not recursive: the helpers below expect it
  // held and must not lock it themselves.
  std::mutex mutex;
  std::vector<Mount> mounts;
  // Starts at 1 because MountCard returns 0 for failure.
  std::uint16_t nextVolume = 1;
  // Owns the handles, but OpenRef has no destructor that closes them: call CloseRef before erasing
  // an entry or the handle leaks.
  std::map<VfsFileRef, OpenRef> refs;
  VfsFileRef nextRef = 1;
};

CardTable& Cards() {
  static win::NeverDestroyed<CardTable> table;
  return *table;
}

// Several Windows codes share one card code, so the trip through SystemErrorOf is not exact:
// ERROR_PATH_NOT_FOUND becomes VFS_ERR_NOT_FOUND and comes back as ERROR_FILE_NOT_FOUND.
VfsErr FromWinError(DWORD code) {
  switch (code) {
    case ERROR_SUCCESS:
      return VFS_ERR_NONE;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return VFS_ERR_NOT_FOUND;
    case ERROR_SHARING_VIOLATION:
      return VFS_ERR_IN_USE;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return VFS_ERR_EXISTS;
    case ERROR_DISK_FULL:
      return VFS_ERR_NO_SPACE;
    case ERROR_ACCESS_DENIED:
      return VFS_ERR_ACCESS;
    case ERROR_FILENAME_EXCED_RANGE:
      return VFS_ERR_BAD_PATH;
    case ERROR_INVALID_PARAMETER:
    case ERROR_NEGATIVE_SEEK:
      return VFS_ERR_BAD_PARAM;
    default:
      return VFS_ERR_IO;
  }
}

// Call it directly after the failing call, before another one can replace the thread's last error.
VfsErr FromLastError() { return FromWinError(GetLastError()); }

}  // namespace

std::uint32_t palm::vfs::SystemErrorOf(VfsErr err) {
  switch (err) {
    case VFS_ERR_NONE: return ERROR_SUCCESS;
    case VFS_ERR_NOT_FOUND: return ERROR_FILE_NOT_FOUND;
    case VFS_ERR_IN_USE: return ERROR_SHARING_VIOLATION;
    case VFS_ERR_EXISTS: return ERROR_ALREADY_EXISTS;
    case VFS_ERR_NO_SPACE: return ERROR_DISK_FULL;
    case VFS_ERR_ACCESS: return ERROR_ACCESS_DENIED;
    case VFS_ERR_IS_FOLDER: return ERROR_ACCESS_DENIED;  // as the desktop refuses to open a folder as a file
    case VFS_ERR_NOT_FOLDER: return ERROR_DIRECTORY;
    case VFS_ERR_BAD_PATH: return ERROR_BAD_PATHNAME;
    case VFS_ERR_NO_CARD: return ERROR_PATH_NOT_FOUND;
    case VFS_ERR_EOF: return ERROR_HANDLE_EOF;
    case VFS_ERR_BAD_REF: return ERROR_INVALID_HANDLE;
    case VFS_ERR_BAD_PARAM:
    case VFS_ERR_BUFFER_TOO_SMALL: return ERROR_INVALID_PARAMETER;
    default: return 0;  // VFS_ERR_IO: a failure of the host the card's codes do not name
  }
}

namespace {

// A path that cannot be examined, such as a missing one, counts as no folder, so callers go on to
// the real file call and get its precise error.
bool IsFolder(const std::string& native) {
  struct stat st;
  return stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The native path of a card path on a mounted volume. Call with Cards().mutex held.
VfsErr Resolve(std::uint16_t volume, const char* cardPath, std::string* native) {
  if (!cardPath) return VFS_ERR_BAD_PARAM;
  auto mount = std::find_if(Cards().mounts.begin(), Cards().mounts.end(), [&](const Mount& m) { return m.volume == volume; });
  if (mount == Cards().mounts.end()) return VFS_ERR_NO_CARD;
  std::string path = cardPath;
  // The desktop's file calls read '\' as a separator too; a ".." hidden behind one must not pass.
  std::replace(path.begin(), path.end(), '\\', '/');
  if (path.empty() || path.front() != '/') return VFS_ERR_BAD_PATH;
  std::string out = mount->root;
  // Rebuilds the path name by name, dropping empty names and ".". For "/PALM//./Launcher/" the
  // names are "PALM", "", ".", "Launcher" and "", which gives root + "/PALM/Launcher". A plain "/"
  // yields the root itself, and no result gains a trailing '/'.
  std::size_t start = 1;
  while (start <= path.size()) {
    std::size_t end = std::min(path.find('/', start), path.size());
    std::string name = path.substr(start, end - start);
    if (name == "..") return VFS_ERR_BAD_PATH;
    if (!name.empty() && name != ".") out += "/" + name;
    start = end + 1;
  }
  *native = out;
  return VFS_ERR_NONE;
}

// The native path of a card path that must not name a folder. Call with Cards().mutex held.
VfsErr ResolveFile(std::uint16_t volume, const char* cardPath, std::string* native) {
  if (VfsErr err = Resolve(volume, cardPath, native)) return err;
  // A missing file passes here, which VFSFileCreate depends on.
  return IsFolder(*native) ? VFS_ERR_IS_FOLDER : VFS_ERR_NONE;
}

// The open reference, or null. Call with Cards().mutex held.
OpenRef* FindRef(VfsFileRef file) {
  auto it = Cards().refs.find(file);
  return it == Cards().refs.end() ? nullptr : &it->second;
}

// The open file of a reference: VFS_ERR_BAD_REF, or VFS_ERR_IS_FOLDER for a folder.
VfsErr FindFile(VfsFileRef file, HANDLE* handle) {
  OpenRef* ref = FindRef(file);
  if (!ref) return VFS_ERR_BAD_REF;
  if (ref->file == INVALID_HANDLE_VALUE) return VFS_ERR_IS_FOLDER;
  *handle = ref->file;
  return VFS_ERR_NONE;
}

// Call with Cards().mutex held. Number 0 is not handed out, because VFSFileOpen stores 0 when it
// fails, and after the counter wraps the loop skips numbers that are still open. Takes over the
// handle in the reference.
VfsFileRef AddRef(OpenRef ref) {
  while (Cards().nextRef == 0 || Cards().refs.count(Cards().nextRef)) ++Cards().nextRef;
  VfsFileRef id = Cards().nextRef++;
  Cards().refs.emplace(id, std::move(ref));
  return id;
}

// Leaves the table entry in place with a dead handle, so the caller must erase it before releasing
// the mutex.
void CloseRef(OpenRef& ref) {
  if (ref.file != INVALID_HANDLE_VALUE) CloseHandle(ref.file);
}

// Sorted because readdir promises no order, while VFSDirEntryEnumerate finds entries by index in a
// list it reads anew each time. An empty result with *ok true is an empty folder; with *ok false
// the folder could not be opened.
std::vector<std::string> FolderNames(const std::string& native, bool* ok) {
  std::vector<std::string> names;
  DIR* dir = opendir(native.c_str());
  *ok = dir != nullptr;
  if (!dir) return names;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

VfsErr VFSSupport(std::uint32_t* version, std::uint32_t* flags) {
  if (!version || !flags) return VFS_ERR_BAD_PARAM;
  *version = kServiceVersion;
  *flags = 0;
  return VFS_ERR_NONE;
}

// The iterator is the index of the next mount. With two cards, 0 returns the first and becomes 1,
// 1 returns the second and becomes VFS_VOLUME_ITERATOR_STOP, and a further call returns
// VFS_ERR_NO_MORE.
VfsErr VFSVolumeEnumerate(std::uint16_t* volume, std::uint16_t* iterator) {
  if (!volume || !iterator) return VFS_ERR_BAD_PARAM;
  std::lock_guard<std::mutex> lock(Cards().mutex);
  std::size_t index = *iterator;
  if (*iterator == VFS_VOLUME_ITERATOR_STOP || index >= Cards().mounts.size()) {
    *iterator = VFS_VOLUME_ITERATOR_STOP;
    return VFS_ERR_NO_MORE;
  }
  *volume = Cards().mounts[index].volume;
  *iterator = index + 1 < Cards().mounts.size() ? static_cast<std::uint16_t>(index + 1) : VFS_VOLUME_ITERATOR_STOP;
  return VFS_ERR_NONE;
}

VfsErr VFSFileCreate(std::uint16_t volume, const char* path) {
  std::lock_guard<std::mutex> lock(Cards().mutex);
  std::string native;
  if (VfsErr err = ResolveFile(volume, path, &native)) return err;
  // CREATE_ALWAYS empties a file that already exists. Share mode 0 makes the call fail when the
  // file is open elsewhere, rather than emptying it under its user.
  HANDLE file = CreateFileA(native.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FromLastError();
  CloseHandle(file);
  return VFS_ERR_NONE;
}

VfsErr VFSFileOpen(std::uint16_t volume, const char* path, std::uint16_t mode, VfsFileRef* file) {
  if (!file) return VFS_ERR_BAD_PARAM;
  *file = 0;
  if ((mode & ~VFS_MODE_READ_WRITE) != 0 || (mode & (VFS_MODE_READ | VFS_MODE_WRITE)) == 0) return VFS_ERR_BAD_PARAM;
  std::lock_guard<std::mutex> lock(Cards().mutex);
  std::string native;
  if (VfsErr err = Resolve(volume, path, &native)) return err;
  OpenRef ref;
  if (IsFolder(native)) {
    // Folders open for reading only; the reference then serves VFSDirEntryEnumerate, and the
    // exclusive bit has no effect on it.
    if (mode & VFS_MODE_WRITE) return VFS_ERR_IS_FOLDER;
    ref.folder = native;
  } else {
    DWORD access = ((mode & VFS_MODE_READ) ? GENERIC_READ : 0) | ((mode & VFS_MODE_WRITE) ? GENERIC_WRITE : 0);
    // Share mode 0 refuses other opens while this handle lives; otherwise others may read and
    // write alongside it.
    DWORD share = (mode & VFS_MODE_EXCLUSIVE) ? 0 : FILE_SHARE_READ | FILE_SHARE_WRITE;
    ref.file = CreateFileA(native.c_str(), access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (ref.file == INVALID_HANDLE_VALUE) return FromLastError();
  }
  *file = AddRef(std::move(ref));
  return VFS_ERR_NONE;
}

VfsErr VFSFileClose(VfsFileRef file) {
  std::lock_guard<std::mutex> lock(Cards().mutex);
  auto it = Cards().refs.find(file);
  if (it == Cards().refs.end()) return VFS_ERR_BAD_REF;
  CloseRef(it->second);
  Cards().refs.erase(it);
  return VFS_ERR_NONE;
}

namespace {

// A read or write through the file's desktop handle; a read cut short by the end is VFS_ERR_EOF.
VfsErr Transfer(VfsFileRef file, bool writing, void* buffer, std::uint32_t length, std::uint32_t* done) {
  // Cleared before the lookup so that a bad reference also reports zero bytes.
  if (done) *done = 0;
  std::lock_guard<std::mutex> lock(Cards().mutex);
  HANDLE handle;
  if (VfsErr err = FindFile(file, &handle)) return err;
  DWORD moved = 0;
  BOOL ok = writing ? WriteFile(handle, buffer, length, &moved, nullptr)
                    : ReadFile(handle, buffer, length, &moved, nullptr);
  if (done) *done = moved;
  if (!ok) return FromLastError();
  // Asking for 100 bytes with 30 left stores 30 in *done and returns VFS_ERR_EOF; those 30 bytes
  // are valid.
  return moved < length ? VFS_ERR_EOF : VFS_ERR_NONE;
}

}  // namespace

VfsErr VFSFileRead(VfsFileRef file, std::uint32_t length, void* buffer, std::uint32_t* done) {
  return Transfer(file, false, buffer, length, done);
}

VfsErr VFSFileWrite(VfsFileRef file, std::uint32_t length, const void* buffer, std::uint32_t* done) {
  // Transfer only reads from the buffer when writing.
  return Transfer(file, true, const_cast<void*>(buffer), length, done);
}

VfsErr VFSFileSeek(VfsFileRef file, std::uint16_t origin, std::int32_t offset) {
  // Indexed by the origin, so the order must match the VFS_ORIGIN values; the range check below
  // keeps the index inside the table.
  static constexpr DWORD kMethods[] = {FILE_BEGIN, FILE_CURRENT, FILE_END};
  std::lock_guard<std::mutex> lock(Cards().mutex);
  HANDLE handle;
  if (VfsErr err = FindFile(file, &handle)) return err;
  if (origin > VFS_ORIGIN_END) return VFS_ERR_BAD_PARAM;
  // With a high half given, SetFilePointer reads both halves as one 64-bit distance, so the sign
  // must be extended: -10 needs high -1, or it would move almost 4 GB forward.
  LONG high = offset < 0 ? -1 : 0;
  // INVALID_SET_FILE_POINTER is also a valid low half of a large position, so only the last error
  // tells failure from success.
  if (SetFilePointer(handle, offset, &high, kMethods[origin]) == INVALID_SET_FILE_POINTER &&
      GetLastError() != ERROR_SUCCESS) {
    return FromLastError();
  }
  return VFS_ERR_NONE;
}

VfsErr VFSFileResize(VfsFileRef file, std::uint32_t length) {
  std::lock_guard<std::mutex> lock(Cards().mutex);
  HANDLE handle;
  if (VfsErr err = FindFile(file, &handle)) return err;
  LONG positionHigh = 0;
  // SetEndOfFile cuts or extends at the current position, so the caller's position is saved in
  // both halves and put back afterwards.
  DWORD positionLow = SetFilePointer(handle, 0, &positionHigh, FILE_CURRENT);
  LONG lengthHigh = 0;
  // The zero high half keeps the length unsigned: 3000000000 turns negative as a LONG but still
  // means 3000000000 here.
  SetFilePointer(handle, static_cast<LONG>(length), &lengthHigh, FILE_BEGIN);
  // The error is taken before the position is restored, as that call may change the last error.
  VfsErr result = SetEndOfFile(handle) ? VFS_ERR_NONE : FromLastError();
  SetFilePointer(handle, static_cast<LONG>(positionLow), &positionHigh, FILE_BEGIN);
  return result;
}

VfsErr VFSFileDelete(std::uint16_t volume, const char* path) {
  std::lock_guard<std::mutex> lock(Cards().mutex);
  std::string native;
  if (VfsErr err = ResolveFile(volume, path, &native)) return err;
  return DeleteFileA(native.c_str()) ? VFS_ERR_NONE : FromLastError();
}

VfsErr VFSDirCreate(std::uint16_t volume, const char* path) {
  std::lock_guard<std::mutex> lock(Cards().mutex);
  std::string native;
  if (VfsErr err = Resolve(volume, path, &native)) return err;
  // Makes only the last folder of the path; its parent must exist. The errno goes through a
  // Windows code so that FromWinError stays the one mapping to card codes.
  if (mkdir(native.c_str(), 0777) != 0) return FromWinError(win::ErrorFromErrno(errno, ERROR_WRITE_FAULT));
  return VFS_ERR_NONE;
}

VfsErr VFSDirEntryEnumerate(VfsFileRef folder, std::uint32_t* iterator, VfsEntryInfo* info) {
  if (!iterator || !info) return VFS_ERR_BAD_PARAM;
  std::lock_guard<std::mutex> lock(Cards().mutex);
  OpenRef* ref = FindRef(folder);
  if (!ref) return VFS_ERR_BAD_REF;
  if (ref->file != INVALID_HANDLE_VALUE) return VFS_ERR_NOT_FOLDER;
  bool ok = false;
  // The folder is read again on each call, so an iterator keeps its meaning only while the
  // folder's entries stay the same.
  std::vector<std::string> names = FolderNames(ref->folder, &ok);
  if (!ok) return VFS_ERR_IO;
  std::size_t index = *iterator;
  if (*iterator == VFS_ENTRY_ITERATOR_STOP || index >= names.size()) {
    *iterator = VFS_ENTRY_ITERATOR_STOP;
    return VFS_ERR_NO_MORE;
  }
  const std::string& name = names[index];
  *iterator = index + 1 < names.size() ? static_cast<std::uint32_t>(index + 1) : VFS_ENTRY_ITERATOR_STOP;
  info->attributes = IsFolder(ref->folder + "/" + name) ? VFS_ATTR_FOLDER : 0;
  if (!info->nameP) return VFS_ERR_NONE;
  // The extra byte is the terminator: an 8-byte name needs a buffer of 9. The iterator has already
  // advanced, so a retry for the same entry must pass its earlier value.
  if (name.size() + 1 > info->nameBufLen) {
    if (info->nameBufLen > 0) info->nameP[0] = '\0';
    return VFS_ERR_BUFFER_TOO_SMALL;
  }
  std::memcpy(info->nameP, name.c_str(), name.size() + 1);
  return VFS_ERR_NONE;
}

VfsErr VFSGetDefaultDirectory(std::uint16_t volume, const char* fileType, char* path, std::uint16_t* length) {
  if (!fileType || !path || !length) return VFS_ERR_BAD_PARAM;
  {
    std::lock_guard<std::mutex> lock(Cards().mutex);
    std::string native;
    // Only checks that the volume is mounted; the resolved path is not used.
    if (VfsErr err = Resolve(volume, "/", &native)) return err;
  }
  // The folder text has 15 characters, so *length must come in as at least 16 to fit the
  // terminator and goes out as 15.
  constexpr std::uint16_t kLength = sizeof kDefaultFolder - 1;
  if (*length < kLength + 1) return VFS_ERR_BUFFER_TOO_SMALL;
  std::memcpy(path, kDefaultFolder, kLength + 1);
  *length = kLength;
  return VFS_ERR_NONE;
}

namespace palm::vfs {

// Only builds the path; it neither checks the name nor makes the folder, both of which MountCard
// does.
std::string CardFolder(const std::string& user) { return win::PrefixPath() + "/handheld/" + user + "/card"; }

std::uint16_t MountCard(const std::string& user) {
  if (!palm::ValidUserName(user)) return 0;
  std::string root = CardFolder(user);
  std::error_code ignored;
  std::filesystem::create_directories(root, ignored);
  // Decides the outcome in place of the ignored error: whatever creation reported, the root must
  // now be a folder.
  if (!IsFolder(root)) return 0;
  std::lock_guard<std::mutex> lock(Cards().mutex);
  for (const Mount& mount : Cards().mounts) {
    // Mounting the same user again returns the existing volume, so one card is not listed twice.
    if (mount.root == root) return mount.volume;
  }
  Cards().mounts.push_back({Cards().nextVolume++, root});
  return Cards().mounts.back().volume;
}

// Volume numbers restart at 1, but nextRef keeps counting, so a reference kept from before gets
// VFS_ERR_BAD_REF instead of soon matching a newly opened file.
void UnmountAll() {
  std::lock_guard<std::mutex> lock(Cards().mutex);
  for (auto& [id, ref] : Cards().refs) CloseRef(ref);
  Cards().refs.clear();
  Cards().mounts.clear();
  Cards().nextVolume = 1;
}

}  // namespace palm::vfs

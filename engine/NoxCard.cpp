// The card-folder walk. Compiled twice: only the conduit's build (ZPO_WITH_CARD=1) reaches the
// card through the VFS calls; the other builds answer that there is no card.
#include "engine/NoxCard.h"

#include <climits>
#include <cstring>

#if ZPO_WITH_CARD
#include "platform/palm/Vfs.h"
#endif

#if ZPO_WITH_CARD

namespace {

// Iterator values at or past this one say that a folder has no more entries.
constexpr std::uint32_t kLastEntry = 0xFFFF;

bool FolderExists(std::uint16_t volume, const char* path) {
  VfsFileRef folder = 0;
  if (VFSFileOpen(volume, path, VFS_MODE_READ, &folder) != VFS_ERR_NONE) return false;
  VFSFileClose(folder);
  return true;
}

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// True when the name is longer than the extension and ends in it, case ignored.
bool HasExtension(const char* name, std::size_t length, const char* extension, std::size_t extLength) {
  if (length <= extLength) return false;
  for (std::size_t i = 0; i < extLength; ++i) {
    if (AsciiUpper(name[length - extLength + i]) != AsciiUpper(extension[i])) return false;
  }
  return true;
}

// Where a walk puts its finds; without entries it only counts.
struct Finds {
  std::uint16_t volume;
  const char* extension;
  std::size_t extLength;
  NOX_CARDFILE* entries;
  int capacity;
  int found;
};

// The file whose full path now stands in `path` (pathLength characters, its name being the last
// nameLength of them). A path that does not fit an entry is passed over by counting and listing
// alike, so that a count always equals what a listing can deliver.
void AddFile(const char* path, std::size_t pathLength, std::size_t nameLength, Finds* finds) {
  if (pathLength >= NOX_CARD_ENTRY_PATH_SIZE) return;
  if (finds->entries) {
    NOX_CARDFILE& entry = finds->entries[finds->found];
    std::memset(&entry, 0, sizeof entry);
    std::memcpy(entry.path, path, pathLength);
    std::size_t stem = nameLength - finds->extLength;
    if (stem > NOX_CARD_NAME_SIZE - 1) stem = NOX_CARD_NAME_SIZE - 1;
    std::memcpy(entry.name, path + pathLength - nameLength, stem);
    entry.volume = finds->volume;
  }
  ++finds->found;
}

// Walks the folder in `path` and every folder below it. The path buffer holds NOX_CARD_PATH_SIZE
// bytes; each entry's name is read straight behind the folder's path, into what is left of it.
void Walk(char* path, Finds* finds) {
  std::size_t length = strnlen(path, NOX_CARD_PATH_SIZE);
  if (length + 2 > NOX_CARD_PATH_SIZE) return;  // unterminated, or no room for a "/"
  if (length == 0 || path[length - 1] != '/') {
    path[length++] = '/';
    path[length] = '\0';
  }
  // The name's room ends one byte short of the buffer, so that a folder's "/" still fits.
  if (length + 2 > NOX_CARD_PATH_SIZE - 1) return;
  const std::uint16_t room = static_cast<std::uint16_t>(NOX_CARD_PATH_SIZE - 1 - length);

  VfsFileRef folder = 0;
  if (VFSFileOpen(finds->volume, path, VFS_MODE_READ, &folder) != VFS_ERR_NONE) return;
  std::uint32_t iterator = VFS_ENTRY_ITERATOR_START;
  while (iterator < kLastEntry && (!finds->entries || finds->found < finds->capacity)) {
    VfsEntryInfo info{0, path + length, room};
    const std::uint32_t before = iterator;
    const VfsErr err = VFSDirEntryEnumerate(folder, &iterator, &info);
    if (err == VFS_ERR_BUFFER_TOO_SMALL && iterator != before) {
      path[length] = '\0';  // a name longer than the path can take is skipped
      continue;
    }
    if (err != VFS_ERR_NONE) break;
    const std::size_t nameLength = strnlen(path + length, room);
    if (nameLength > 0 && nameLength < room) {
      if (info.attributes & VFS_ATTR_FOLDER) {
        Walk(path, finds);
      } else if (HasExtension(path + length, nameLength, finds->extension, finds->extLength)) {
        AddFile(path, length + nameLength, nameLength, finds);
      }
    }
    path[length] = '\0';
  }
  VFSFileClose(folder);
}

int WalkFrom(std::uint16_t volume, char* path, const char* extension, NOX_CARDFILE* entries, int capacity) {
  if (!path || !extension) return 0;
  Finds finds{volume, extension, std::strlen(extension), entries, capacity, 0};
  Walk(path, &finds);
  return finds.found;
}

}  // namespace

int NoxMakeCardFolders(const char* appFolder, std::uint16_t* volume) {
  if (!appFolder || !volume) return 0;
  if (*volume != 0) return 1;
  std::uint32_t version = 0;
  std::uint32_t flags = 0;
  if (VFSSupport(&version, &flags) != VFS_ERR_NONE || version == 0) return 0;
  std::uint16_t first = 0;
  std::uint16_t iterator = VFS_VOLUME_ITERATOR_START;
  if (VFSVolumeEnumerate(&first, &iterator) != VFS_ERR_NONE || first == 0) return 0;
  for (const char* folder : {"/PALM", "/PALM/Programs", appFolder}) {
    if (!FolderExists(first, folder) && VFSDirCreate(first, folder) != VFS_ERR_NONE) return 0;
  }
  *volume = first;
  return 1;
}

int NoxCountCardFiles(std::uint16_t volume, char* path, const char* extension) {
  return WalkFrom(volume, path, extension, nullptr, INT_MAX);
}

int NoxListCardFiles(std::uint16_t volume, char* path, const char* extension, int* capacity,
                     NOX_CARDFILE* entries) {
  if (!capacity) return 1;
  *capacity = entries && *capacity > 0 ? WalkFrom(volume, path, extension, entries, *capacity) : 0;
  return 1;
}

bool NoxFindCardFiles(char* path, const char* extension, int* count, std::vector<NOX_CARDFILE>* entries) {
  if (count) *count = 0;
  if (entries) entries->clear();
  if (!path || !extension || !count || !entries) return false;
  std::vector<std::uint16_t> volumes;
  int total = 0;
  std::uint16_t iterator = VFS_VOLUME_ITERATOR_START;
  while (iterator != VFS_VOLUME_ITERATOR_STOP) {
    std::uint16_t volume = 0;
    if (VFSVolumeEnumerate(&volume, &iterator) != VFS_ERR_NONE) break;
    if (path[0] == '\0') {
      std::uint16_t length = NOX_CARD_PATH_SIZE;
      if (VFSGetDefaultDirectory(volume, extension, path, &length) != VFS_ERR_NONE) {
        path[0] = '\0';
        continue;
      }
      path[NOX_CARD_PATH_SIZE - 1] = '\0';
    }
    const int found = NoxCountCardFiles(volume, path, extension);
    if (found > 0) volumes.push_back(volume);
    total += found;
  }
  if (total == 0) return false;
  entries->resize(static_cast<std::size_t>(total));
  int filled = 0;
  for (const std::uint16_t volume : volumes) {
    int capacity = total - filled;
    NoxListCardFiles(volume, path, extension, &capacity, entries->data() + filled);
    filled += capacity;
  }
  entries->resize(static_cast<std::size_t>(filled));
  *count = filled;
  return filled > 0;
}

#else  // the desktop program's and the provider's builds: there is no card

int NoxMakeCardFolders(const char*, std::uint16_t*) { return 0; }

int NoxCountCardFiles(std::uint16_t, char*, const char*) { return 0; }

int NoxListCardFiles(std::uint16_t, char*, const char*, int* capacity, NOX_CARDFILE*) {
  if (capacity) *capacity = 0;
  return 1;
}

bool NoxFindCardFiles(char*, const char*, int* count, std::vector<NOX_CARDFILE>* entries) {
  if (count) *count = 0;
  if (entries) entries->clear();
  return false;
}

#endif

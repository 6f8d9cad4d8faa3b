// The file primitives of the storage layer. Compiled twice: the conduit's build defines
// ZPO_WITH_CARD=1 and serves files on the expansion card as well.
#include "engine/storage/ZpoFile.h"

#include <cstring>
#include <utility>

#include "platform/win/WinFile.h"

#if ZPO_WITH_CARD
#include "platform/palm/Vfs.h"
#endif

namespace {

constexpr DWORD kUserDefaultLanguage = 0x0400;
char g_lastErrorText[512] = "";
// The system's code of the first failure since it was last taken (see zpoTakeSystemError).
thread_local std::uint32_t t_systemError = 0;

// A Windows failure: keep the system's sentence for whoever wants to show it, and its code for
// the engine to hand up with the failure it reports.
ZPO_ERR WindowsFailure() {
  zpoNoteSystemError(GetLastError());
  zpoFormatLastError();
  return ZPO_ERR_NOT_SUPPORTED;
}

// Offsets reach 4 GB, past what the low distance word alone can say. A failed move is reported,
// so that no read or write lands at the wrong place.
bool SeekDesktop(HANDLE handle, std::uint32_t offset) {
  LONG high = 0;
  SetLastError(ERROR_SUCCESS);
  const DWORD low = SetFilePointer(handle, static_cast<LONG>(offset), &high, FILE_BEGIN);
  return !(low == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS);
}

#if ZPO_WITH_CARD
// A card failure keeps the system's code too, so that a full card is told from a damaged file.
ZPO_ERR CardResult(VfsErr err) {
  if (err == VFS_ERR_NONE) return ZPO_ERR_NONE;
  zpoNoteSystemError(palm::vfs::SystemErrorOf(err));
  return ZPO_ERR_NOT_SUPPORTED;
}
#endif

}  // namespace

const char* zpoFormatLastError() {
  const DWORD code = GetLastError();
  if (FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                     kUserDefaultLanguage, g_lastErrorText, sizeof g_lastErrorText, nullptr) == 0) {
    g_lastErrorText[0] = '\0';
  }
  return g_lastErrorText;
}

const char* zpoLastErrorText() { return g_lastErrorText; }

void zpoNoteSystemError(std::uint32_t code) {
  if (t_systemError == 0) t_systemError = code;
}

std::uint32_t zpoTakeSystemError() { return std::exchange(t_systemError, 0); }

void zpoClearSystemError() { t_systemError = 0; }

ZPO_ERR zpoFileCreate(ZPO_KIND kind, [[maybe_unused]] std::uint16_t volume, const char* path) {
  if (kind == ZPO_KIND_DESKTOP) {
    HANDLE handle = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return WindowsFailure();
    CloseHandle(handle);
    return ZPO_ERR_NONE;
  }
#if ZPO_WITH_CARD
  if (kind == ZPO_KIND_CARD) return CardResult(VFSFileCreate(volume, path));
#endif
  return ZPO_ERR_NOT_SUPPORTED;
}

ZPO_ERR zpoFileOpen(ZPO_KIND kind, [[maybe_unused]] std::uint16_t volume, const char* path, ZpoFileRef* file) {
  if (kind == ZPO_KIND_DESKTOP) {
    // Share mode 0: no other opener, in this program or another, may hold the file meanwhile.
    HANDLE handle = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return WindowsFailure();
    file->handle = handle;
    return ZPO_ERR_NONE;
  }
#if ZPO_WITH_CARD
  if (kind == ZPO_KIND_CARD) return CardResult(VFSFileOpen(volume, path, VFS_MODE_READ_WRITE, &file->card));
#endif
  return ZPO_ERR_NOT_SUPPORTED;
}

ZPO_ERR zpoFileClose(ZPO_KIND kind, ZpoFileRef file) {
  if (kind == ZPO_KIND_DESKTOP) {
    CloseHandle(file.handle);
    return ZPO_ERR_NONE;
  }
#if ZPO_WITH_CARD
  if (kind == ZPO_KIND_CARD) return CardResult(VFSFileClose(file.card));
#endif
  return ZPO_ERR_NOT_SUPPORTED;
}

ZPO_ERR zpoFileRead(ZPO_KIND kind, ZpoFileRef file, std::uint32_t length, void* buffer, std::uint32_t* done) {
  *done = 0;
  if (kind == ZPO_KIND_DESKTOP) {
    DWORD moved = 0;
    const BOOL ok = ReadFile(file.handle, buffer, length, &moved, nullptr);
    *done = moved;
    return ok ? ZPO_ERR_NONE : WindowsFailure();
  }
#if ZPO_WITH_CARD
  if (kind == ZPO_KIND_CARD) {
    // The card tells a read that met the end of the file by an error; here it is a short read,
    // as on the desktop.
    const VfsErr err = VFSFileRead(file.card, length, buffer, done);
    return err == VFS_ERR_EOF ? ZPO_ERR_NONE : CardResult(err);
  }
#endif
  return ZPO_ERR_NOT_SUPPORTED;
}

ZPO_ERR zpoFileWrite(ZPO_KIND kind, ZpoFileRef file, std::uint32_t length, const void* buffer,
                     std::uint32_t* done) {
  *done = 0;
  if (kind == ZPO_KIND_DESKTOP) {
    DWORD moved = 0;
    const BOOL ok = WriteFile(file.handle, buffer, length, &moved, nullptr);
    *done = moved;
    return ok ? ZPO_ERR_NONE : WindowsFailure();
  }
#if ZPO_WITH_CARD
  if (kind == ZPO_KIND_CARD) return CardResult(VFSFileWrite(file.card, length, buffer, done));
#endif
  return ZPO_ERR_NOT_SUPPORTED;
}

ZPO_ERR zpoFileSeek(ZPO_KIND kind, ZpoFileRef file, std::uint32_t offset) {
  if (kind == ZPO_KIND_DESKTOP) return SeekDesktop(file.handle, offset) ? ZPO_ERR_NONE : WindowsFailure();
#if ZPO_WITH_CARD
  if (kind == ZPO_KIND_CARD) return CardResult(VFSFileSeek(file.card, VFS_ORIGIN_BEGINNING, static_cast<std::int32_t>(offset)));
#endif
  return ZPO_ERR_NOT_SUPPORTED;
}

ZPO_ERR zpoFileResize(ZPO_KIND kind, ZpoFileRef file, std::uint32_t length) {
  if (kind == ZPO_KIND_DESKTOP) {
    if (!SeekDesktop(file.handle, length) || !SetEndOfFile(file.handle)) return WindowsFailure();
    return ZPO_ERR_NONE;
  }
#if ZPO_WITH_CARD
  if (kind == ZPO_KIND_CARD) return CardResult(VFSFileResize(file.card, length));
#endif
  return ZPO_ERR_NOT_SUPPORTED;
}

ZPO_ERR zpoFileDelete(ZPO_KIND kind, [[maybe_unused]] std::uint16_t volume, const char* path) {
  if (kind == ZPO_KIND_DESKTOP) {
    DeleteFileA(path);  // a file that is not there is as good as deleted
    return ZPO_ERR_NONE;
  }
#if ZPO_WITH_CARD
  if (kind == ZPO_KIND_CARD) return CardResult(VFSFileDelete(volume, path));
#endif
  return ZPO_ERR_NOT_SUPPORTED;
}

ZPO_ERR zpoFileIdentity(ZPO_KIND kind, ZpoFileRef file, std::uint64_t* volume, std::uint64_t* index) {
  *volume = 0;
  *index = 0;
  if (kind == ZPO_KIND_DESKTOP) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file.handle, &info)) return WindowsFailure();
    *volume = info.dwVolumeSerialNumber | (std::uint64_t{1} << 32);  // never all zeros
    *index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return ZPO_ERR_NONE;
  }
  return kind == ZPO_KIND_CARD ? ZPO_ERR_NONE : ZPO_ERR_NOT_SUPPORTED;
}

ZPO_ERR zpoFileExists(ZPO_KIND kind, [[maybe_unused]] std::uint16_t volume, const char* path, bool* exists) {
  *exists = false;
  if (kind == ZPO_KIND_DESKTOP) {
    if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) {
      *exists = true;
      return ZPO_ERR_NONE;
    }
    const DWORD err = GetLastError();
    return err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND ? ZPO_ERR_NONE : WindowsFailure();
  }
#if ZPO_WITH_CARD
  if (kind == ZPO_KIND_CARD) {
    VfsFileRef file = 0;
    const VfsErr err = VFSFileOpen(volume, path, VFS_MODE_READ, &file);
    if (err == VFS_ERR_NONE) {
      // Opened only to see that it exists; nothing was written.
      (void)VFSFileClose(file);
      *exists = true;
      return ZPO_ERR_NONE;
    }
    return err == VFS_ERR_NOT_FOUND ? ZPO_ERR_NONE : ZPO_ERR_NOT_SUPPORTED;
  }
#endif
  return ZPO_ERR_NOT_SUPPORTED;
}

ZPO_ERR zpoFileRename(ZPO_KIND kind, const char* from, const char* to) {
  if (kind != ZPO_KIND_DESKTOP) return ZPO_ERR_NOT_SUPPORTED;
  return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING) ? ZPO_ERR_NONE : WindowsFailure();
}

ZPO_ERR zpoFileMap(ZPO_KIND kind, ZpoFileRef file, std::uint64_t size, ZpoFileMap* map) {
  *map = ZpoFileMap{};
  if (kind != ZPO_KIND_DESKTOP || size == 0) return ZPO_ERR_NOT_SUPPORTED;
  HANDLE mapping = CreateFileMappingA(file.handle, nullptr, PAGE_READWRITE, static_cast<DWORD>(size >> 32),
                                      static_cast<DWORD>(size & 0xFFFFFFFFu), nullptr);
  if (!mapping) return WindowsFailure();
  void* view = MapViewOfFile(mapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, 0);
  if (!view) {
    const bool noMemory = GetLastError() == ERROR_NOT_ENOUGH_MEMORY;
    const ZPO_ERR err = WindowsFailure();
    CloseHandle(mapping);
    return noMemory ? ZPO_ERR_NO_MEMORY : err;
  }
  *map = ZpoFileMap{mapping, static_cast<std::uint8_t*>(view), size};
  return ZPO_ERR_NONE;
}

void zpoFileUnmap(ZpoFileMap* map) {
  if (map->view) UnmapViewOfFile(map->view);
  if (map->mapping) CloseHandle(map->mapping);
  *map = ZpoFileMap{};
}

ZPO_ERR zpoFileWriteMapped(const ZpoFileMap& map, std::uint64_t offset, std::uint32_t length, const void* buffer,
                           std::uint32_t* done) {
  *done = 0;
  if (!map.view || offset > map.size || length > map.size - offset) return ZPO_ERR_NOT_SUPPORTED;
  DWORD moved = 0;
  const BOOL ok = win::WriteView(map.view + offset, buffer, length, &moved);
  *done = moved;
  return ok ? ZPO_ERR_NONE : WindowsFailure();
}

ZPO_ERR zpoFileWriteMappedSpans(const ZpoFileMap& map, const ZpoFileSpan* spans, std::size_t count,
                                const void* buffer) {
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  const bool armed = win::ViewWritesArmed();
  // Held apart from the map: the copies write bytes, which the compiler would otherwise take to
  // change it.
  std::uint8_t* const view = map.view;
  const std::uint64_t size = map.size;
  if (!view && count) return ZPO_ERR_NOT_SUPPORTED;
  for (const ZpoFileSpan* span = spans; span != spans + count; ++span) {
    if (span->offset > size || span->length > size - span->offset || span->length > 0xFFFFFFFFu) {
      return ZPO_ERR_NOT_SUPPORTED;
    }
    const auto length = static_cast<std::uint32_t>(span->length);
    if (armed) {
      std::uint32_t done = 0;
      if (ZPO_ERR err = zpoFileWriteMapped(map, span->offset, length, bytes, &done)) return err;
      if (done != length) return ZPO_ERR_FAILED;
    } else if (length) {
      std::memcpy(view + span->offset, bytes, length);
    }
    bytes += length;
  }
  return ZPO_ERR_NONE;
}

void zpoFilePrepareWrites(const ZpoFileMap& map, std::uint64_t length) {
  if (!map.view) return;
  win::PrepareViewForWrites(map.view, static_cast<std::size_t>(std::min(length, map.size)));
}

ZPO_ERR zpoFileLength(ZPO_KIND kind, ZpoFileRef file, std::uint64_t* length) {
  *length = 0;
  if (kind != ZPO_KIND_DESKTOP) return ZPO_ERR_NOT_SUPPORTED;
  DWORD high = 0;
  SetLastError(ERROR_SUCCESS);
  const DWORD low = GetFileSize(file.handle, &high);
  if (low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) return WindowsFailure();
  *length = (static_cast<std::uint64_t>(high) << 32) | low;
  return ZPO_ERR_NONE;
}

ZPO_ERR zpoFileMarkWritten(ZPO_KIND kind, ZpoFileRef file) {
  if (kind != ZPO_KIND_DESKTOP) return ZPO_ERR_NOT_SUPPORTED;
  return TouchLastWriteTime(file.handle) ? ZPO_ERR_NONE : WindowsFailure();
}

// The storage layer's file primitives: create, open (exclusively), read, write, seek, resize,
// delete, rename and close, each chosen by storage kind. Desktop files (kind 30) go through the Windows
// file calls; files on the handheld's expansion card (kind 10) through the card's file calls,
// but only in the conduit's build (ZPO_WITH_CARD); every other kind answers 1.
//
// Every primitive answers 0 or ZPO_ERR_NOT_SUPPORTED (1). On a Windows failure the system's
// message for the last error is left in one buffer shared by the whole program (zpoLastErrorText,
// engine/storage/ZpoContext.h).
// A read or write reports in *done what really moved; callers decide whether a short transfer
// is a failure. The caller owns the ZpoFileRef from zpoFileOpen and gives it back to zpoFileClose.
#pragma once

#include <cstdint>

#include "engine/storage/ZpoContext.h"
#include "platform/win/WinTypes.h"

// An open file of either medium; only the member of the file's kind is meaningful.
struct ZpoFileRef {
  HANDLE handle = nullptr;  // kind 30
  std::uint32_t card = 0;   // kind 10
};

[[nodiscard]] ZPO_ERR zpoFileCreate(ZPO_KIND kind, std::uint16_t volume, const char* path);
[[nodiscard]] ZPO_ERR zpoFileOpen(ZPO_KIND kind, std::uint16_t volume, const char* path, ZpoFileRef* file);
[[nodiscard]] ZPO_ERR zpoFileClose(ZPO_KIND kind, ZpoFileRef file);
[[nodiscard]] ZPO_ERR zpoFileRead(ZPO_KIND kind, ZpoFileRef file, std::uint32_t length, void* buffer, std::uint32_t* done);
[[nodiscard]] ZPO_ERR zpoFileWrite(ZPO_KIND kind, ZpoFileRef file, std::uint32_t length, const void* buffer,
                                   std::uint32_t* done);
[[nodiscard]] ZPO_ERR zpoFileSeek(ZPO_KIND kind, ZpoFileRef file, std::uint32_t offset);
// Desktop files: moves the file's last-write time too, as every length change does.
[[nodiscard]] ZPO_ERR zpoFileResize(ZPO_KIND kind, ZpoFileRef file, std::uint32_t length);
[[nodiscard]] ZPO_ERR zpoFileDelete(ZPO_KIND kind, std::uint16_t volume, const char* path);
// What tells the open file from any other put under its name since (desktop files: its volume
// and index, never all zero); all zeros for a card file, whose file calls cannot tell.
[[nodiscard]] ZPO_ERR zpoFileIdentity(ZPO_KIND kind, ZpoFileRef file, std::uint64_t* volume, std::uint64_t* index);
// Whether a file of that name is there (*exists); 1 when that cannot be told.
[[nodiscard]] ZPO_ERR zpoFileExists(ZPO_KIND kind, std::uint16_t volume, const char* path, bool* exists);
// Desktop files only: gives the file at `from` the name `to` in one step, replacing a file of that
// name unless someone holds it open. The card's file calls have no rename: 1.
[[nodiscard]] ZPO_ERR zpoFileRename(ZPO_KIND kind, const char* from, const char* to);

// Desktop files only: the file's bytes mapped shared, so that reads and writes are the file's
// without a system call. The view reaches `size` bytes, which may pass the file's end (see
// CreateFileMappingA): bytes past it must not be touched until zpoFileResize lengthens the file
// over them. The card's file calls have no mapping: 1. A view for which memory or address space
// lacks: ZPO_ERR_NO_MEMORY (8).
struct ZpoFileMap {
  HANDLE mapping = nullptr;
  std::uint8_t* view = nullptr;
  std::uint64_t size = 0;
};
[[nodiscard]] ZPO_ERR zpoFileMap(ZPO_KIND kind, ZpoFileRef file, std::uint64_t size, ZpoFileMap* map);
// Gives a view and its mapping back; nothing to do for an empty map.
void zpoFileUnmap(ZpoFileMap* map);
// Every write to a mapped file goes through here (the file fault switch reaches it); *done tells
// what really moved.
[[nodiscard]] ZPO_ERR zpoFileWriteMapped(const ZpoFileMap& map, std::uint64_t offset, std::uint32_t length,
                                         const void* buffer, std::uint32_t* done);
// A stretch of a file.
struct ZpoFileSpan {
  std::uint64_t offset;
  std::uint64_t length;
};
// Writes the `count` stretches of the map in turn from the bytes at `buffer`, one after another,
// as zpoFileWriteMapped would one at a time (a write a stretch for the file fault switch), but
// without a call each while the switch is not armed: a row list's write changes hundreds of
// stretches spread over the file. Stops at the first that fails or moves fewer bytes.
[[nodiscard]] ZPO_ERR zpoFileWriteMappedSpans(const ZpoFileMap& map, const ZpoFileSpan* spans, std::size_t count,
                                              const void* buffer);
// Readies the map's first `length` bytes for writes (a hint: nothing fails when it cannot).
void zpoFilePrepareWrites(const ZpoFileMap& map, std::uint64_t length);
// The file's length now.
[[nodiscard]] ZPO_ERR zpoFileLength(ZPO_KIND kind, ZpoFileRef file, std::uint64_t* length);
// Desktop files: moves the file's last-write time to now. Writes through the map do not always
// move it, and whoever watches the file for changes (the device sync) goes by it, so a writer
// through the map calls this once its writes are done, unless a length change moved it since they
// began (zpoFileResize always moves it). Other kinds: 1.
[[nodiscard]] ZPO_ERR zpoFileMarkWritten(ZPO_KIND kind, ZpoFileRef file);

// The engine's function interface: the database handle NOX_DB that every Nox function receives,
// the single writer of its error text, the database lifecycle (create, open, close, drop,
// stamps, copy), the row-id map, and the large-value (image and blob) functions.
//
// Every function returns a NOX_ERR (0 success, see engine/NoxTypes.h) and on most failures leaves
// a message in the handle's error text. A handle belongs to one environment and one thread. The
// caller owns the handle; the functions never free it. Structures that live in records (database
// header, large-value descriptor) are handled here as host-order images: little-endian byte
// arrays read and written at explicit offsets. Slots that once held memory addresses are 0.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "base/Bytes.h"
#include "engine/NoxTypes.h"

class CNoxEnvironment;
class CZpoContext;
struct NOX_RCDARRAY;  // the key tuple buffer, owned through the handle when present

// The database handle. Make it value-initialised (NOX_DB db{}): closed, desktop file, host order.
struct NOX_DB {
  CNoxEnvironment* environment = nullptr;
  std::uint32_t creator = 0;
  char type[4] = {};
  char path[260] = {};
  NOX_KIND storageKind = NOX_KIND_DESKTOP;
  std::uint16_t handheldByteOrder = 0;  // non-zero: record contents are big-endian
  std::uint16_t openDatabase = 0;       // the storage layer's slot of the open database; 0 while closed
  std::uint16_t recordCount = 0;
  std::uint16_t highestRowID = 0;
  std::uint16_t mapCapacity = 0;
  std::vector<std::uint16_t> rowIDMap;  // entry r - 1: record number of row id r; 0 = free
  NOX_RCDARRAY* keyTupleBuffer = nullptr;
  char errorText[256] = {};
  // The system's error code (a Windows code) under the failure the handle reported last, when the
  // system gave one (a full disk, a damaged file: ERROR_FILE_CORRUPT); 0 otherwise. Cleared where
  // an open, a creation or an outermost statement begins.
  std::uint32_t systemError = 0;
  std::uint16_t lastRowID = 0;
  std::uint32_t changeStamp = 0;
  // The map's size and the stamp as the open found them: a close writes the header back only when
  // a statement of this open changed either, so that opening and closing a damaged file, whose
  // header disagrees with the records found, leaves it as it was.
  std::uint16_t mapSizeAtOpen = 0;
  std::uint32_t stampAtOpen = 0;
  // The entries (row id, flags) of the record-id lists and change logs read last, each kept for
  // as long as its record's storage stamp (new at every change of the record) is the one it was
  // read or written under.
  struct ListCopy {
    std::uint16_t database = 0;
    std::uint16_t record = 0;
    std::uint64_t stamp = 0;
    // Row id and flags of each entry in turn; shared with the readers that walk the list in place
    // (NoxViewTableRows), so that a write while one still reads changes a copy of its own.
    std::shared_ptr<std::vector<std::uint16_t>> words;
    // The first `checkedRows` entries were found to name data rows of the table the record lists:
    // read anew, a copy is checked again; the engine's own writes keep what they find true.
    std::size_t checkedRows = 0;
    // For a change log whose flags change: index + 1 of each row id's entry (0: none), made at the
    // first such change and following every write, so that flagging a row looks it up rather
    // than walking the log. Empty while not made, or when a row id is listed twice.
    std::vector<std::uint16_t> positions;
  };
  std::array<ListCopy, 4> lists;
  std::size_t nextList = 0;
  // The descriptor records loaded last (see NoxDesc.cpp), trusted on the same storage stamps.
  std::shared_ptr<struct NoxDescCache> descriptors;
  // The way back of the statement running on the handle (see NoxStatement): the handle's numbers
  // as the outermost one began and the old value of every map entry it changed, oldest first.
  struct StatementStart {
    int depth = 0;
    std::uint16_t database = 0;
    std::uint16_t recordCount = 0;
    std::uint16_t highestRowID = 0;
    std::uint16_t lastRowID = 0;
    std::uint32_t changeStamp = 0;
    std::size_t mapSize = 0;
    std::vector<std::pair<std::uint16_t, std::uint16_t>> mapEntries;  // index, old value
    bool mapLost = false;  // an entry's old value could not be kept
  };
  StatementStart statement;
};

// Writes the handle's error text (printf form, cut to 255 characters), and takes the storage
// layer's system error code, when it holds one, into the handle's. Does nothing for a null
// handle. Every engine function reports its messages through this one writer.
void NoxSetError(NOX_DB* db, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Forgets the system error code of earlier failures, the handle's and the storage layer's, as
// an operation begins. Null handle: only the storage layer's.
void NoxClearSystemError(NOX_DB* db);

// The storage context of the handle's environment; null when there is none.
CZpoContext* NoxGetContext(const NOX_DB* db);

// The storage record number of a row id; 0 when the row id is free or lies beyond the map.
std::uint16_t NoxRowIDToRecord(const NOX_DB* db, std::uint16_t rowID);

// The change stamp of the current local date and time.
std::uint32_t NoxStampOfNow();

// A host-order image of a structure kept in records: N bytes, zero when made, with its numbers
// little-endian at their offsets.
template <std::size_t N>
struct NoxByteImage {
  static constexpr std::uint16_t kSize = N;
  std::array<std::uint8_t, N> bytes{};

  std::uint16_t u16(std::uint16_t offset) const { return base::bytes::GetU16LE(&bytes[offset]); }
  std::uint32_t u32(std::uint16_t offset) const { return base::bytes::GetU32LE(&bytes[offset]); }
  void setU16(std::uint16_t offset, std::uint16_t v) { base::bytes::PutU16LE(&bytes[offset], v); }
  void setU32(std::uint16_t offset, std::uint32_t v) { base::bytes::PutU32LE(&bytes[offset], v); }
};

// The 98-byte database header that follows row id 1 in record 1, as a host-order image.
struct NOX_DBHEADER : NoxByteImage<98> {
  static constexpr std::uint16_t kVersion = 0;
  static constexpr std::uint16_t kName = 4;  // 48 bytes, zero-terminated
  static constexpr std::uint16_t kNameSize = 48;
  static constexpr std::uint16_t kPassword = 52;  // 16 bytes, zero-terminated
  static constexpr std::uint16_t kPasswordSize = 16;
  static constexpr std::uint16_t kRowIDMapSize = 68;
  static constexpr std::uint16_t kLiveTables = 70;
  static constexpr std::uint16_t kDirectoryEntries = 72;
  static constexpr std::uint16_t kTableIDCounter = 74;
  static constexpr std::uint16_t kReserved = 76;  // 4 bytes, always 0 in these images
  static constexpr std::uint16_t kDirectoryOffset = 80;
  static constexpr std::uint16_t kChangeStamp = 82;
  static constexpr std::uint16_t kSyncStamp = 86;

  std::uint8_t version() const { return bytes[kVersion]; }
  const char* name() const { return reinterpret_cast<const char*>(&bytes[kName]); }
  const char* password() const { return reinterpret_cast<const char*>(&bytes[kPassword]); }
};

// NoxGetDBInfo's answer: the header (offset 76 zero) and, when the database has a note, the
// note's stored bytes (directory offset - 98 of them, zero-terminated text and padding).
struct NOX_DBINFO {
  NOX_DBHEADER header;
  std::vector<std::uint8_t> note;
};

// Read / write the 98 header bytes at offset 2 of a storage record, converting between the
// database's byte order and the host-order image. They answer the storage layer's result.
[[nodiscard]] NOX_RCDERR NoxReadDBHeader(NOX_DB* db, std::uint16_t record, NOX_DBHEADER* header);
[[nodiscard]] NOX_RCDERR NoxWriteDBHeader(NOX_DB* db, std::uint16_t record, const NOX_DBHEADER& header);

// A desktop database appears under its name whole, header record written, or not at all: it is
// built under a temporary name beside it and renamed into place, replacing a file of that name
// unless another opener holds it (then 1310, and that file stays as it was).
[[nodiscard]] NOX_ERR NoxCreateDatabase(NOX_DB* db, const NOX_DBSIZES* sizes);
[[nodiscard]] NOX_ERR NoxUseDatabase(NOX_DB* db, bool withoutMap);
[[nodiscard]] NOX_ERR NoxCloseDatabase(NOX_DB* db);
[[nodiscard]] NOX_ERR NoxDropDatabase(NOX_DB* db);
[[nodiscard]] NOX_ERR NoxSetDBStamp(NOX_DB* db, std::uint32_t stamp);
[[nodiscard]] NOX_ERR NoxGetDBStamp(NOX_DB* db, std::uint32_t* stamp);
[[nodiscard]] NOX_ERR NoxGetDBInfo(NOX_DB* db, NOX_DBINFO* info);
[[nodiscard]] NOX_ERR NoxGetDBSizes(NOX_DB* db, NOX_DBSIZES* sizes);
[[nodiscard]] NOX_ERR NoxCopyDatabaseFile(NOX_DB* source, std::uint32_t targetCreator, const char* targetPath,
                                          NOX_KIND targetKind, std::uint16_t volume, const NOX_DBSIZES* sizes);

// Every replacement or deletion of a desktop database file outside the engine goes through these,
// so that a rollback journal a stopped statement left beside a name stays with its file: the
// replacement moves the file at `from` over `to` in one step (unless `to` is held open), its
// journal with it, and deletes the journal of the file replaced; the deletion deletes the file
// and then its journal. They answer as MoveFileExA and DeleteFileA do: false with the system's
// error (GetLastError) for the database file; the deletion of a file that is not there fails
// with ERROR_FILE_NOT_FOUND but still deletes a journal left beside its name.
[[nodiscard]] bool NoxReplaceDatabaseFile(const char* from, const char* to);
[[nodiscard]] bool NoxDeleteDatabaseFile(const char* path);

// Runs `body` (answering a NOX_ERR) as one statement of the handle's open database: a process
// stopped anywhere in it leaves the database, at the next open, as it was before the statement or
// as the statement left it. Statements nest; the outermost one's end makes the changes permanent.
// An outermost statement that fails (its body answers an error, or its changes cannot all be
// made or made permanent: 1340) is undone at once: the database and the handle answer as before
// it and take the next statement. Without an open database the body simply runs.
std::uint16_t NoxBeginStatement(NOX_DB* db);
[[nodiscard]] NOX_ERR NoxEndStatement(NOX_DB* db, std::uint16_t ref, NOX_ERR result);
template <typename Body>
[[nodiscard]] NOX_ERR NoxStatement(NOX_DB* db, Body&& body) {
  const std::uint16_t ref = NoxBeginStatement(db);
  return NoxEndStatement(db, ref, body());
}

// Gives record *recordInRowIDOut a row id (written into its first two bytes) and answers it there.
[[nodiscard]] NOX_ERR NoxAddRowID(NOX_DB* db, std::uint16_t* recordInRowIDOut);
NOX_ERR NoxRemoveRowID(NOX_DB* db, std::uint16_t rowID);

bool NoxIsLegalName(const char* name);

// The 212-byte descriptor of an image or blob value, as a host-order image.
struct NOX_BLOBDESC : NoxByteImage<212> {
  static constexpr std::uint16_t kVersion = 0;
  static constexpr std::uint16_t kKind = 2;
  static constexpr std::uint16_t kChainFlag = 3;
  static constexpr std::uint16_t kName = 4;  // 48 bytes, zero-terminated
  static constexpr std::uint16_t kNameSize = 48;
  static constexpr std::uint16_t kFormat = 52;  // 12 bytes, zero-terminated
  static constexpr std::uint16_t kFormatSize = 12;
  static constexpr std::uint16_t kFieldOffset = 64;
  static constexpr std::uint16_t kLength = 66;
  static constexpr std::uint16_t kOwnerRowID = 70;
  static constexpr std::uint16_t kFirstChunk = 84;
  static constexpr std::uint16_t kInitialVersion = 256;

};

// Bytes a field of the type takes in a record's fixed area; 0 for char and list fields, which take
// their declared length. Every field read asks it: the answer is a look-up by type number.
inline std::uint16_t NoxGetTypeWidth(NOX_TYPE type) {
  static constexpr auto kWidths = [] {
    std::array<std::uint8_t, NOX_JOIN + 1> widths{};
    for (const NOX_TYPE two : {NOX_INT16, NOX_UINT16, NOX_BOOLEAN, NOX_CONDITION, NOX_JOIN}) widths[two] = 2;
    for (const NOX_TYPE four : {NOX_INT32, NOX_UINT32, NOX_FLOAT, NOX_DATE, NOX_TIME, NOX_VARCHAR, NOX_CALCULATE, NOX_ICON}) {
      widths[four] = 4;
    }
    for (const NOX_TYPE eight : {NOX_CURRENCY, NOX_DOUBLE, NOX_DATETIME}) widths[eight] = 8;
    for (const NOX_TYPE large : {NOX_IMAGE, NOX_BLOB}) widths[large] = NOX_BLOBDESC::kSize;
    return widths;
  }();
  static_assert(NOX_BLOBDESC::kSize <= 0xFF, "a width fits the table's bytes");
  return type < kWidths.size() ? kWidths[type] : 0;
}

// Bytes a chunk record carries at most, after its row id and 12-byte chunk header.
inline constexpr std::uint32_t NOX_BLOB_CHUNK_BYTES = 61440;

[[nodiscard]] NOX_ERR NoxReadBlob(NOX_DB* db, const NOX_BLOBDESC* desc, void* buffer, std::uint32_t offset,
                                  std::uint32_t length);
[[nodiscard]] NOX_ERR NoxWriteBlob(NOX_DB* db, NOX_BLOBDESC* desc, const void* buffer, std::uint32_t offset,
                                   std::uint32_t length);
[[nodiscard]] NOX_ERR NoxResizeBlob(NOX_DB* db, NOX_BLOBDESC* desc, std::uint32_t newLength);
void NoxClearBlob(NOX_DB* db, NOX_BLOBDESC* desc);
std::uint32_t NoxGetBlobSize(const NOX_BLOBDESC* desc);
// Writes the descriptor into the record its owner row id maps to, at field offset + 2.
[[nodiscard]] NOX_ERR NoxSaveBlobDesc(NOX_DB* db, const NOX_BLOBDESC* desc);
// The name (at most 47 characters) and format (at most 11) are copied out into buffers of at
// least 48 and 12 bytes; the setters cut longer texts and write the descriptor back.
void NoxGetBlobName(const NOX_BLOBDESC* desc, char* name);
[[nodiscard]] NOX_ERR NoxSetBlobName(NOX_DB* db, NOX_BLOBDESC* desc, const char* name);
void NoxGetBlobFormat(const NOX_BLOBDESC* desc, char* format);
[[nodiscard]] NOX_ERR NoxSetBlobFormat(NOX_DB* db, NOX_BLOBDESC* desc, const char* format);
std::uint8_t NoxGetBlobKind(const NOX_BLOBDESC* desc);
[[nodiscard]] NOX_ERR NoxSetBlobKind(NOX_DB* db, NOX_BLOBDESC* desc, std::uint8_t kind);

// The storage layer: every engine database as a numbered set of variable-length records, each
// with a 16-bit attribute word, on three media: desktop files, files on the handheld's
// expansion card (conduit build only) and databases held in memory. It knows nothing of tables
// or fields. One CZpoContext serves a program run; it belongs to one thread.
//
// Record numbers are 1-based; 0 is never a record. Buffers handed out by zpoQueryRecord belong to
// the context until zpoReleaseRecord gives them back; callers release what they queried before
// closing the database.
#pragma once

#include <cstdint>
#include <memory>

using ZPO_ERR = std::uint16_t;
using ZPO_DBREF = std::uint16_t;  // 1-based open-database slot; 0 = not open
using ZPO_KIND = std::uint16_t;

inline constexpr ZPO_KIND ZPO_KIND_CARD = 10;
inline constexpr ZPO_KIND ZPO_KIND_HANDHELD = 20;
inline constexpr ZPO_KIND ZPO_KIND_DESKTOP = 30;
inline constexpr ZPO_KIND ZPO_KIND_MEMORY = 40;

inline constexpr ZPO_ERR ZPO_ERR_NONE = 0;
inline constexpr ZPO_ERR ZPO_ERR_NOT_SUPPORTED = 1;
inline constexpr ZPO_ERR ZPO_ERR_PARAM_RANGE = 2;
inline constexpr ZPO_ERR ZPO_ERR_FAILED = 3;
inline constexpr ZPO_ERR ZPO_ERR_INACTIVE_DB = 4;
inline constexpr ZPO_ERR ZPO_ERR_EXISTS = 5;
inline constexpr ZPO_ERR ZPO_ERR_NO_SPACE = 6;
inline constexpr ZPO_ERR ZPO_ERR_NOT_FOUND = 7;
inline constexpr ZPO_ERR ZPO_ERR_NO_MEMORY = 8;
inline constexpr ZPO_ERR ZPO_ERR_BUSY = 9;

inline constexpr std::uint16_t ZPO_ATTR_DELETED = 0x80;
inline constexpr std::uint16_t ZPO_ATTR_MODIFIED = 0x40;
inline constexpr std::uint16_t ZPO_ATTR_BUSY = 0x20;

inline constexpr int ZPO_OPEN_SLOTS = 20;
inline constexpr int ZPO_MEMORY_SLOTS = 10;
inline constexpr int ZPO_QUERY_PLACES = 32;

// The capacity triple of a file; for a memory database only the record capacity counts.
struct ZPO_DBSIZES {
  std::uint16_t recordCapacity;
  std::uint16_t blockCapacity;
  std::uint16_t blockSize;
};

inline constexpr ZPO_DBSIZES ZPO_DEFAULT_SIZES = {0x4000, 0x4000, 128};

class CZpoContext {
 public:
  CZpoContext();
  ~CZpoContext();
  CZpoContext(const CZpoContext&) = delete;
  CZpoContext& operator=(const CZpoContext&) = delete;

  [[nodiscard]] ZPO_ERR zpoInitialize();
  [[nodiscard]] ZPO_ERR zpoTerminate();
  static const char* zpoGetErrorText(ZPO_ERR code);

  [[nodiscard]] ZPO_ERR zpoCreateDatabase(ZPO_KIND kind, std::uint32_t creator, std::uint32_t type, const char* name,
                                          std::uint16_t volume, const ZPO_DBSIZES* sizes);
  [[nodiscard]] ZPO_ERR zpoGetDatabaseSizes(ZPO_KIND kind, const char* name, std::uint16_t volume, ZPO_DBSIZES* sizes);
  [[nodiscard]] ZPO_ERR zpoOpenDatabase(ZPO_KIND kind, std::uint32_t creator, std::uint32_t type, const char* name,
                                        std::uint16_t volume, std::uint16_t* recordCount, ZPO_DBREF* ref);
  [[nodiscard]] ZPO_ERR zpoCloseDatabase(ZPO_DBREF ref);
  [[nodiscard]] ZPO_ERR zpoDeleteDatabase(ZPO_KIND kind, std::uint32_t creator, std::uint32_t type, const char* name,
                                          std::uint16_t volume);
  [[nodiscard]] ZPO_ERR zpoCopyDatabase(ZPO_KIND sourceKind, std::uint32_t sourceCreator, std::uint32_t sourceType,
                                        const char* sourceName, std::uint16_t sourceVolume, ZPO_KIND targetKind,
                                        std::uint32_t targetCreator, std::uint32_t targetType, const char* targetName,
                                        std::uint16_t targetVolume, const ZPO_DBSIZES* sizes);
  // Desktop files: gives the file `from` the name `to` in one step, replacing a database of that
  // name unless someone holds it; a rollback journal left beside `to` goes with the file it
  // belongs to, and one beside `from` follows its file.
  [[nodiscard]] ZPO_ERR zpoReplaceDatabase(ZPO_KIND kind, const char* from, const char* to);
  [[nodiscard]] ZPO_ERR zpoGetDatabaseInfo(ZPO_DBREF ref, ZPO_DBSIZES* sizes);
  // Why the last zpoOpenDatabase or zpoGetDatabaseSizes of a file was refused for a rollback
  // journal beside it that does not lead back to the file (naming both); "" after any other
  // answer.
  const char* zpoGetOpenRefusal() const;

  // A statement: the changes to an open file database between the outermost begin and its end
  // reach the file together or, for a process stopped in between, not at all (the next open
  // undoes them). Statements nest. A change made outside every statement is one of its own.
  // Memory databases answer 0 and keep no journal. The outermost end undoes the statement at
  // once when `undo` asks it (answering 0) or when its changes could not all be made or made
  // permanent (answering ZPO_ERR_FAILED); *undone tells whether it did. Should the old bytes not
  // go back, the database answers ZPO_ERR_FAILED until the next open undoes the statement.
  [[nodiscard]] ZPO_ERR zpoBeginStatement(ZPO_DBREF ref);
  [[nodiscard]] ZPO_ERR zpoEndStatement(ZPO_DBREF ref, bool undo, bool* undone);
  [[nodiscard]] ZPO_ERR zpoGetRecordCount(ZPO_DBREF ref, std::uint16_t* count);

  [[nodiscard]] ZPO_ERR zpoNewRecord(ZPO_DBREF ref, std::uint16_t* record, std::uint16_t size, std::uint16_t hint);
  [[nodiscard]] ZPO_ERR zpoDeleteRecord(ZPO_DBREF ref, std::uint16_t record);
  [[nodiscard]] ZPO_ERR zpoRemoveRecord(ZPO_DBREF ref, std::uint16_t record);
  [[nodiscard]] ZPO_ERR zpoGetRecordAttr(ZPO_DBREF ref, std::uint16_t record, std::uint16_t* attr);
  [[nodiscard]] ZPO_ERR zpoSetRecordAttr(ZPO_DBREF ref, std::uint16_t record, std::uint16_t attr);
  [[nodiscard]] ZPO_ERR zpoResizeRecord(ZPO_DBREF ref, std::uint16_t record, std::uint16_t newSize);
  [[nodiscard]] ZPO_ERR zpoGetRecordSize(ZPO_DBREF ref, std::uint16_t record, std::uint16_t* size);
  [[nodiscard]] ZPO_ERR zpoQueryRecord(ZPO_DBREF ref, std::uint16_t record, std::uint16_t* size, std::uint8_t** bytes);
  [[nodiscard]] ZPO_ERR zpoReleaseRecord(ZPO_DBREF ref, std::uint16_t record, bool writeBack);
  [[nodiscard]] ZPO_ERR zpoReadQueried(ZPO_DBREF ref, std::uint16_t record, void* buffer, std::uint16_t offset,
                                       std::uint16_t length);
  [[nodiscard]] ZPO_ERR zpoWriteQueried(ZPO_DBREF ref, std::uint16_t record, const void* buffer, std::uint16_t offset,
                                        std::uint16_t length);
  // A record's stamp in an open database (see ZpoStore::RecordStamp); 0 for a reference not open.
  std::uint64_t zpoGetRecordStamp(ZPO_DBREF ref, std::uint16_t record);
  [[nodiscard]] ZPO_ERR zpoReadRecord(ZPO_DBREF ref, std::uint16_t record, void* buffer, std::uint16_t offset,
                                      std::uint16_t length);
  // Bytes [offset, offset + length) of a record as they lie in the mapped file, for a look that
  // ends before the next change to the database; null where they cannot be seen in place, and
  // zpoReadRecord then reads them (and answers any failure).
  const std::uint8_t* zpoViewRecordBytes(ZPO_DBREF ref, std::uint16_t record, std::uint16_t offset,
                                         std::uint16_t length);
  [[nodiscard]] ZPO_ERR zpoWriteRecord(ZPO_DBREF ref, std::uint16_t record, const void* buffer, std::uint16_t offset,
                                       std::uint16_t length);

 private:
  struct State;  // the 20 open-database slots and 10 memory-database slots
  std::unique_ptr<State> state_;
};

// The system's message for the last failed file call of the storage layer, kept in one buffer
// shared by the whole program. zpoFormatLastError puts the message for GetLastError() there and
// returns the buffer; zpoLastErrorText returns it as the last one left it ("" before the first
// failure).
const char* zpoFormatLastError();
const char* zpoLastErrorText();

// The system's error code (a Windows code) of the first failed system call of the storage layer
// on this thread since the code was last taken or cleared; a file that opens but holds no
// container of ours counts as ERROR_FILE_CORRUPT. 0: none. The engine takes it into the handle
// whose failure it reports, so that a caller can tell a full disk from a damaged file.
std::uint32_t zpoTakeSystemError();
void zpoClearSystemError();
// Keeps `code` unless a code is kept already: the first failure is the cause, later ones follow it.
void zpoNoteSystemError(std::uint32_t code);

// Gives back a record queried only for reading. Without write-back a release just forgets the
// queried copy, which cannot fail once the query succeeded, so there is nothing to report.
inline void zpoReleaseUnchanged(CZpoContext* zpo, ZPO_DBREF ref, std::uint16_t record) {
  (void)zpo->zpoReleaseRecord(ref, record, false);
}

// Takes a record away again on a path that has already failed (deleted, and with `removeToo`
// removed from storage). The caller reports that first failure; a second one here would only
// hide it, so it is not reported.
inline void zpoDiscardAfterFailure(CZpoContext* zpo, ZPO_DBREF ref, std::uint16_t record, bool removeToo) {
  (void)zpo->zpoDeleteRecord(ref, record);
  if (removeToo) (void)zpo->zpoRemoveRecord(ref, record);
}

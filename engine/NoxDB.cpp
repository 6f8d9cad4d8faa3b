// The database handle: error text, row-id map, header record and the database lifecycle.
#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "engine/ByteOrder.h"
#include "engine/Nox.h"
#include "engine/NoxEnvironment.h"
#include "engine/NoxValue.h"
#include "engine/storage/ZpoContext.h"
#include "engine/storage/ZpoFile.h"
#include "engine/storage/ZpoJournal.h"
#include "platform/win/WinFile.h"
#include "platform/win/WinMessageBox.h"
#include "platform/win/WinProcess.h"

namespace {

constexpr std::uint32_t kMaxMapEntries = 0xFFFF;  // row ids are 16-bit
constexpr std::uint16_t kMapGrowth = 256;
constexpr std::uint16_t kHeaderRecordSize = 2 + NOX_DBHEADER::kSize;

bool Handheld(const NOX_DB* db) { return db->handheldByteOrder != 0; }

// The storage layer knows the kinds and capacities the engine's callers name by names of its own:
// the same numbers, handed on here.
static_assert(NOX_KIND_CARD == ZPO_KIND_CARD && NOX_KIND_HANDHELD == ZPO_KIND_HANDHELD &&
                  NOX_KIND_DESKTOP == ZPO_KIND_DESKTOP && NOX_KIND_MEMORY == ZPO_KIND_MEMORY,
              "a database kind is the storage layer's own");
static_assert(NOX_DEFAULT_SIZES.recordCapacity == ZPO_DEFAULT_SIZES.recordCapacity &&
                  NOX_DEFAULT_SIZES.blockCapacity == ZPO_DEFAULT_SIZES.blockCapacity &&
                  NOX_DEFAULT_SIZES.blockSize == ZPO_DEFAULT_SIZES.blockSize,
              "the default capacities are the storage layer's own");

// The caller's capacities as the storage layer takes them, kept in *copy; null for none.
const ZPO_DBSIZES* StorageSizes(const NOX_DBSIZES* sizes, ZPO_DBSIZES* copy) {
  if (!sizes) return nullptr;
  *copy = {sizes->recordCapacity, sizes->blockCapacity, sizes->blockSize};
  return copy;
}

// Every kind but handheld RAM, desktop files and memory is served from the card.
bool IsCardKind(ZPO_KIND kind) {
  return kind != ZPO_KIND_HANDHELD && kind != ZPO_KIND_DESKTOP && kind != ZPO_KIND_MEMORY;
}

std::uint16_t CardVolume(const NOX_DB* db) {
  return db->environment ? db->environment->GetCardVolume() : 0;
}

bool MissingCardVolume(const NOX_DB* db, ZPO_KIND kind) {
  return IsCardKind(kind) && CardVolume(db) == 0;
}

// What the storage layer knows a database by: card databases live in the application folder.
std::string StorageName(const NOX_DB* db, ZPO_KIND kind, const std::string& path) {
  if (!IsCardKind(kind)) return path;
  return std::string(db->environment ? db->environment->GetAppFolder() : "") + path + ".dat";
}

// The handle's own path; a path that fills the whole field ends there.
std::string HandlePath(const NOX_DB* db) { return std::string(db->path, strnlen(db->path, sizeof db->path)); }

// The name a new desktop database is built under beside its own: unique to this process and this
// creation, so that no other creator or opener ever uses it.
std::string BuildingName(const std::string& name) {
  static std::atomic<unsigned> creations{0};
  return name + "." + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++creations) + ".tmp";
}

std::uint32_t TypeCode(const NOX_DB* db) {
  const auto c = [db](int i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(db->type[i])); };
  return (c(0) << 24) | (c(1) << 16) | (c(2) << 8) | c(3);
}

// Grows the map to newCapacity entries (never beyond the last row id), keeping every entry.
bool GrowMap(NOX_DB* db, std::uint32_t newCapacity) {
  newCapacity = std::min(newCapacity, kMaxMapEntries);
  if (newCapacity <= db->rowIDMap.size()) return true;
  try {
    db->rowIDMap.resize(newCapacity, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  db->mapCapacity = static_cast<std::uint16_t>(newCapacity);
  return true;
}

void ResetMap(NOX_DB* db) {
  db->rowIDMap.clear();
  db->rowIDMap.shrink_to_fit();
  db->mapCapacity = 0;
  db->mapSizeAtOpen = 0;
  db->stampAtOpen = 0;
}

bool GrowMapOrTell(NOX_DB* db, std::uint32_t newCapacity) {
  if (GrowMap(db, newCapacity)) return true;
  MessageBoxA(nullptr, "MemPtrNew Mapping Table Error!", "Errors", MB_OK);
  return false;
}

// Every change of a map entry inside a statement goes through here, so that an undone statement
// can give the entry its old value back.
void SetMapEntry(NOX_DB* db, std::size_t index, std::uint16_t record) {
  if (db->statement.depth > 0 && !db->statement.mapLost) {
    try {
      db->statement.mapEntries.emplace_back(static_cast<std::uint16_t>(index), db->rowIDMap[index]);
    } catch (const std::bad_alloc&) {
      db->statement.mapLost = true;  // an undo builds the map again from the records
    }
  }
  db->rowIDMap[index] = record;
}

std::uint16_t HighestMappedRecord(const NOX_DB* db) {
  const auto it = std::max_element(db->rowIDMap.begin(), db->rowIDMap.end());
  return it == db->rowIDMap.end() ? 0 : *it;
}

// Two live records that carry one row id: at most one of them is the row the id names, and
// nothing tells which.
struct SharedRowID {
  std::uint16_t rowID = 0;
  std::uint16_t first = 0;  // storage record numbers
  std::uint16_t second = 0;
};

// Fills the map from the row ids at the head of every live record. A row id that two records
// carry is damage (NOX_ERR_STORAGE, *shared says where), found as the map takes it.
NOX_ERR BuildRowIDMap(NOX_DB* db, CZpoContext* zpo, std::uint16_t storageCount, SharedRowID* shared = nullptr) {
  ResetMap(db);
  if (!GrowMap(db, static_cast<std::uint32_t>(db->highestRowID) + kMapGrowth)) return NOX_ERR_NO_MEMORY;
  std::uint16_t answered = 0;
  for (std::uint32_t record = 1; answered < storageCount && record <= 0xFFFF; ++record) {
    std::uint16_t attr = 0;
    if (zpo->zpoGetRecordAttr(db->openDatabase, static_cast<std::uint16_t>(record), &attr) != ZPO_ERR_NONE) {
      continue;
    }
    ++answered;
    if (attr & ZPO_ATTR_DELETED) continue;
    std::uint8_t head[2];
    if (zpo->zpoReadRecord(db->openDatabase, static_cast<std::uint16_t>(record), head, 0, 2) != ZPO_ERR_NONE) {
      continue;  // a record too short to carry a row id belongs to no one
    }
    const std::uint16_t rowID = nox::bytes::GetU16(head, Handheld(db));
    if (rowID == 0) continue;
    if (rowID > db->mapCapacity) {
      const std::uint32_t capacity = db->mapCapacity;
      const std::uint32_t grown = rowID <= capacity + kMapGrowth ? capacity + kMapGrowth : rowID + 128u;
      if (!GrowMap(db, grown)) return NOX_ERR_NO_MEMORY;
    }
    if (const std::uint16_t taken = db->rowIDMap[rowID - 1]; taken != 0) {
      if (shared) *shared = {rowID, taken, static_cast<std::uint16_t>(record)};
      return NOX_ERR_STORAGE;
    }
    db->rowIDMap[rowID - 1] = static_cast<std::uint16_t>(record);
  }
  return NOX_OK;
}

}  // namespace

void NoxSetError(NOX_DB* db, const char* format, ...) {
  if (!db) return;
  // Formatted aside first, so a message may quote the handle's previous text.
  char text[sizeof db->errorText];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  std::memcpy(db->errorText, text, sizeof text);
  if (const std::uint32_t code = zpoTakeSystemError()) db->systemError = code;
}

void NoxClearSystemError(NOX_DB* db) {
  zpoClearSystemError();
  if (db) db->systemError = 0;
}

CZpoContext* NoxGetContext(const NOX_DB* db) {
  return db && db->environment ? db->environment->GetContext() : nullptr;
}

std::uint16_t NoxRowIDToRecord(const NOX_DB* db, std::uint16_t rowID) {
  if (!db || rowID == 0 || rowID > db->rowIDMap.size()) return 0;
  return db->rowIDMap[rowID - 1];
}

std::uint32_t NoxStampOfNow() {
  std::uint32_t date = 0;
  std::uint32_t time = 0;
  GetNowDateTime(&date, &time);
  return DateTimeToStamp(date, time);
}

ZPO_DBREF NoxBeginStatement(NOX_DB* db) {
  CZpoContext* zpo = NoxGetContext(db);
  if (!zpo || db->openDatabase == 0) return 0;
  if (db->statement.depth == 0) NoxClearSystemError(db);
  if (zpo->zpoBeginStatement(db->openDatabase) != ZPO_ERR_NONE) return 0;
  NOX_DB::StatementStart& start = db->statement;
  if (start.depth++ == 0) {
    start.database = db->openDatabase;
    start.recordCount = db->recordCount;
    start.highestRowID = db->highestRowID;
    start.lastRowID = db->lastRowID;
    start.changeStamp = db->changeStamp;
    start.mapSize = db->rowIDMap.size();
    start.mapEntries.clear();
    start.mapLost = false;
  }
  return db->openDatabase;
}

NOX_ERR NoxEndStatement(NOX_DB* db, ZPO_DBREF ref, NOX_ERR result) {
  CZpoContext* zpo = NoxGetContext(db);
  if (!zpo || ref == 0) return result;
  NOX_DB::StatementStart& start = db->statement;
  const bool outermost = start.depth > 0 && --start.depth == 0;
  bool undone = false;
  const ZPO_ERR err = zpo->zpoEndStatement(ref, outermost && result != NOX_OK, &undone);
  if (undone && start.database == ref && db->openDatabase == ref) {
    // The storage answers as before the statement: so does the handle.
    for (auto it = start.mapEntries.rbegin(); it != start.mapEntries.rend(); ++it) {
      if (it->first < db->rowIDMap.size()) db->rowIDMap[it->first] = it->second;
    }
    if (db->rowIDMap.size() > start.mapSize) db->rowIDMap.resize(start.mapSize);
    db->mapCapacity = static_cast<std::uint16_t>(db->rowIDMap.size());
    db->recordCount = start.recordCount;
    db->highestRowID = start.highestRowID;
    db->lastRowID = start.lastRowID;
    db->changeStamp = start.changeStamp;
    db->lists.fill(NOX_DB::ListCopy{});
    db->nextList = 0;
    std::uint16_t count = 0;
    // Only memory can fail it, and the undone statement already answers its failure.
    if (start.mapLost && zpo->zpoGetRecordCount(ref, &count) == ZPO_ERR_NONE) (void)BuildRowIDMap(db, zpo, count);
  }
  if (outermost) start.mapEntries.clear();
  // A database the statement closed ended its statements with it.
  if (err == ZPO_ERR_NONE || err == ZPO_ERR_INACTIVE_DB || result != NOX_OK) return result;
  NoxSetError(db, "Function:NoxEndStatement,Palm Error at [%s]!", CZpoContext::zpoGetErrorText(err));
  return NOX_ERR_RECORD_ACCESS;
}

bool NoxReplaceDatabaseFile(const char* from, const char* to) {
  if (zpoFileRename(ZPO_KIND_DESKTOP, from, to) != ZPO_ERR_NONE) return false;
  // The file has its new name whatever happens to the journals: a journal left beside `to` by a
  // failure here names the file replaced, and the next open discards it.
  (void)ZpoJournal::Follow(ZPO_KIND_DESKTOP, from, to);
  return true;
}

bool NoxDeleteDatabaseFile(const char* path) {
  if (!DeleteFileA(path)) {
    const DWORD code = GetLastError();
    if (code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND) return false;
    // A journal left names a file that is gone, and the next open discards it.
    (void)ZpoJournal::Discard(ZPO_KIND_DESKTOP, 0, path);
    SetLastError(code);
    return false;
  }
  (void)ZpoJournal::Discard(ZPO_KIND_DESKTOP, 0, path);  // as above
  return true;
}

ZPO_ERR NoxReadDBHeader(NOX_DB* db, std::uint16_t record, NOX_DBHEADER* header) {
  CZpoContext* zpo = NoxGetContext(db);
  if (!zpo) return ZPO_ERR_INACTIVE_DB;
  const ZPO_ERR err = zpo->zpoReadRecord(db->openDatabase, record, header->bytes.data(), 2, NOX_DBHEADER::kSize);
  if (err == ZPO_ERR_NONE && Handheld(db)) SwapDBHeader(header->bytes.data());
  return err;
}

ZPO_ERR NoxWriteDBHeader(NOX_DB* db, std::uint16_t record, const NOX_DBHEADER& header) {
  CZpoContext* zpo = NoxGetContext(db);
  if (!zpo) return ZPO_ERR_INACTIVE_DB;
  NOX_DBHEADER stored = header;
  if (Handheld(db)) SwapDBHeader(stored.bytes.data());
  return zpo->zpoWriteRecord(db->openDatabase, record, stored.bytes.data(), 2, NOX_DBHEADER::kSize);
}

NOX_ERR NoxCreateDatabase(NOX_DB* db, const NOX_DBSIZES* sizes) {
  CZpoContext* zpo = NoxGetContext(db);
  if (!db || !zpo || db->creator == 0 || db->path[0] == '\0' || HandlePath(db).size() > 259) {
    NoxSetError(db, "Function:NoxCreateDatabase,Parameter Error!");
    return NOX_ERR_PARAM;
  }
  NoxClearSystemError(db);
  if (MissingCardVolume(db, db->storageKind)) return NOX_ERR_CREATE_DB;
  const std::string name = StorageName(db, db->storageKind, HandlePath(db));
  const std::uint16_t volume = CardVolume(db);
  // Other processes may open or create the same desktop file at any moment. The database is
  // therefore built whole under a name of this process's own and only then renamed into place:
  // nobody ever finds the file without its header record, and a creation that fails leaves any
  // file of that name as it was.
  const bool buildAside = db->storageKind == ZPO_KIND_DESKTOP;
  const std::string building = buildAside ? BuildingName(name) : name;
  const auto dropBuilding = [&] {
    // Best effort after the failure reported: the file aside is under this process's own name.
    if (buildAside) (void)zpo->zpoDeleteDatabase(db->storageKind, db->creator, TypeCode(db), building.c_str(), volume);
  };
  ZPO_DBSIZES storageSizes{};
  if (zpo->zpoCreateDatabase(db->storageKind, db->creator, TypeCode(db), building.c_str(), volume,
                             StorageSizes(sizes, &storageSizes)) != ZPO_ERR_NONE) {
    dropBuilding();
    NoxSetError(db, "Function:NoxCreateDatabase,Create Database Error On the Palm Device!");
    return NOX_ERR_CREATE_DB;
  }
  std::uint16_t storageCount = 0;
  ZPO_DBREF ref = 0;
  if (zpo->zpoOpenDatabase(db->storageKind, db->creator, TypeCode(db), building.c_str(), volume, &storageCount,
                           &ref) != ZPO_ERR_NONE) {
    dropBuilding();
    NoxSetError(db, "Function:NoxCreateDatabase,Open Database Error On the Palm Device!");
    return NOX_ERR_OPEN_DB;
  }
  db->openDatabase = ref;
  db->recordCount = storageCount;
  db->highestRowID = 0;
  ResetMap(db);

  NOX_ERR result = NOX_OK;
  std::uint16_t record = 0;
  if (zpo->zpoNewRecord(ref, &record, kHeaderRecordSize, 1) != ZPO_ERR_NONE || record != 1) {
    NoxSetError(db, "Function:NoxCreateDatabase,Create Palm Record Error!");
    result = NOX_ERR_CREATE_RECORD;
  }
  if (result == NOX_OK) {
    std::uint16_t rowID = record;
    result = NoxAddRowID(db, &rowID);
  }
  if (result == NOX_OK) {
    NOX_DBHEADER header;
    header.bytes[NOX_DBHEADER::kVersion] = 1;
    header.bytes[1] = 6;
    header.bytes[2] = 2;
    header.bytes[3] = 10;
    const char* slash = std::strrchr(db->path, '/');
    const char* backslash = std::strrchr(db->path, '\\');
    const char* base = std::max(slash, backslash);  // null when the path holds neither
    base = base ? base + 1 : db->path;
    // The header starts zeroed, so copying at most 47 bytes leaves the name terminated (and keeps
    // an optimising build from warning about a cut string).
    const std::size_t nameLength = std::min<std::size_t>(std::strlen(base), NOX_DBHEADER::kNameSize - 1);
    std::memcpy(&header.bytes[NOX_DBHEADER::kName], base, nameLength);
    // The map now holds record 1 and the stamp is the handle's: close finds nothing to write back,
    // so a database opened and closed without a change keeps its bytes.
    db->changeStamp = NoxStampOfNow();
    header.setU16(NOX_DBHEADER::kRowIDMapSize, HighestMappedRecord(db));
    header.setU16(NOX_DBHEADER::kDirectoryOffset, NOX_DBHEADER::kSize);
    header.setU32(NOX_DBHEADER::kChangeStamp, db->changeStamp);
    const ZPO_ERR err = NoxWriteDBHeader(db, record, header);
    if (err != ZPO_ERR_NONE) {
      NoxSetError(db, "Function:NoxCreateDatabase,WriteRecordFast Error at [%s]!", CZpoContext::zpoGetErrorText(err));
      result = NOX_ERR_STORAGE;
    }
  }
  if (const NOX_ERR closed = NoxCloseDatabase(db); result == NOX_OK) result = closed;
  if (result == NOX_OK && buildAside && zpo->zpoReplaceDatabase(db->storageKind, building.c_str(), name.c_str()) != ZPO_ERR_NONE) {
    NoxSetError(db, "Function:NoxCreateDatabase,Create Database Error On the Palm Device!");
    result = NOX_ERR_CREATE_DB;
  }
  if (result != NOX_OK) dropBuilding();
  return result;
}

NOX_ERR NoxUseDatabase(NOX_DB* db, bool withoutMap) {
  CZpoContext* zpo = NoxGetContext(db);
  if (!db || !zpo) return NOX_ERR_PARAM;
  NoxClearSystemError(db);
  if (MissingCardVolume(db, db->storageKind)) return NOX_ERR_OPEN_DB;
  const std::string name = StorageName(db, db->storageKind, HandlePath(db));
  std::uint16_t storageCount = 0;
  ZPO_DBREF ref = 0;
  const ZPO_ERR openErr =
      zpo->zpoOpenDatabase(db->storageKind, db->creator, TypeCode(db), name.c_str(), CardVolume(db), &storageCount, &ref);
  if (openErr != ZPO_ERR_NONE) {
    // A file refused for its journal says so, naming both: nobody is to take it for missing.
    NoxSetError(db, "Function:NoxUseDatabase,Open Database Error On the Palm Device!%s%s",
                *zpo->zpoGetOpenRefusal() != '\0' ? " " : "", zpo->zpoGetOpenRefusal());
    return openErr == ZPO_ERR_NOT_FOUND ? NOX_ERR_NOT_FOUND : NOX_ERR_OPEN_DB;
  }
  db->openDatabase = ref;
  db->recordCount = storageCount;

  NOX_DBHEADER header;
  const ZPO_ERR readErr = NoxReadDBHeader(db, 1, &header);
  NOX_ERR result = NOX_OK;
  if (readErr != ZPO_ERR_NONE) {
    NoxSetError(db, "Function:NoxUseDatabase,ReadRecordFast Error at [%s]!", CZpoContext::zpoGetErrorText(readErr));
    result = NOX_ERR_STORAGE;
  } else if (header.version() != 1) {
    NoxSetError(db, "Incompatibale database version!");
    result = NOX_ERR_INCOMPATIBLE;
  } else if (withoutMap) {
    db->highestRowID = 0;
    ResetMap(db);
  } else {
    db->highestRowID = header.u16(NOX_DBHEADER::kRowIDMapSize);
    db->changeStamp = header.u32(NOX_DBHEADER::kChangeStamp);
    SharedRowID shared;
    result = BuildRowIDMap(db, zpo, storageCount, &shared);
    if (shared.rowID != 0) {
      NoxSetError(db, "Function:NoxUseDatabase,Records %u and %u both carry row id %u: the database is damaged!",
                  shared.first, shared.second, shared.rowID);
    }
    db->mapSizeAtOpen = HighestMappedRecord(db);
    db->stampAtOpen = db->changeStamp;
  }
  if (result != NOX_OK) {
    (void)zpo->zpoCloseDatabase(ref);  // the failed open is the error reported
    db->openDatabase = 0;
    db->recordCount = 0;
    ResetMap(db);
    return result;
  }
  db->errorText[0] = '\0';
  return NOX_OK;
}

NOX_ERR NoxCloseDatabase(NOX_DB* db) {
  if (!db) return NOX_ERR_PARAM;
  CZpoContext* zpo = NoxGetContext(db);
  NOX_ERR result = NOX_OK;
  if (zpo && db->openDatabase != 0) {
    const std::uint16_t mapSize = HighestMappedRecord(db);
    if (!db->rowIDMap.empty() && (mapSize != db->mapSizeAtOpen || db->changeStamp != db->stampAtOpen)) {
      NOX_DBHEADER header;
      // A header that cannot be read cannot be brought up to date either: the close fails.
      if (NoxReadDBHeader(db, 1, &header) != ZPO_ERR_NONE) {
        result = NOX_ERR_STORAGE;
      } else if (header.u16(NOX_DBHEADER::kRowIDMapSize) != mapSize ||
                 header.u32(NOX_DBHEADER::kChangeStamp) != db->changeStamp) {
        header.setU16(NOX_DBHEADER::kRowIDMapSize, mapSize);
        header.setU32(NOX_DBHEADER::kChangeStamp, db->changeStamp);
        const std::uint16_t headerRecord = NoxRowIDToRecord(db, 1);
        if (headerRecord != 0 && NoxWriteDBHeader(db, headerRecord, header) != ZPO_ERR_NONE) {
          result = NOX_ERR_STORAGE;
        }
      }
    }
    // The handle is closed whatever happened above: a close that failed still gives up the file.
    if (zpo->zpoCloseDatabase(db->openDatabase) != ZPO_ERR_NONE) result = NOX_ERR_STORAGE;
  }
  db->openDatabase = 0;
  db->recordCount = 0;
  ResetMap(db);
  return result;
}

NOX_ERR NoxDropDatabase(NOX_DB* db) {
  CZpoContext* zpo = NoxGetContext(db);
  if (!db || !zpo || db->creator == 0) {
    NoxSetError(db, "Function:NoxUseDatabase,Parameter Error!");
    return NOX_ERR_PARAM;
  }
  if (MissingCardVolume(db, db->storageKind)) return NOX_ERR_STORAGE;
  const std::string name = StorageName(db, db->storageKind, HandlePath(db));
  const ZPO_ERR err = zpo->zpoDeleteDatabase(db->storageKind, db->creator, TypeCode(db), name.c_str(), CardVolume(db));
  if (err == ZPO_ERR_NOT_FOUND) {
    NoxSetError(db, "Function:NoxDropDatabase,The Database is not existed!");
    return NOX_ERR_DB_NOT_EXIST;
  }
  if (err != ZPO_ERR_NONE) {
    NoxSetError(db, "Function:NoxDropDatabase,Call zpozpoDeleteDatabase failed!");
    return NOX_ERR_STORAGE;
  }
  return NOX_OK;
}

static NOX_ERR NoxSetDBStampInStatement(NOX_DB* db, std::uint32_t stamp) {
  if (!db || !NoxGetContext(db) || db->openDatabase == 0) return NOX_ERR_PARAM;
  NOX_DBHEADER header;
  if (NoxReadDBHeader(db, 1, &header) != ZPO_ERR_NONE) return NOX_ERR_STORAGE;
  header.setU32(NOX_DBHEADER::kSyncStamp, stamp);
  return NoxWriteDBHeader(db, 1, header) == ZPO_ERR_NONE ? NOX_OK : NOX_ERR_STORAGE;
}

NOX_ERR NoxSetDBStamp(NOX_DB* db, std::uint32_t stamp) {
  return NoxStatement(db, [&] { return NoxSetDBStampInStatement(db, stamp); });
}

NOX_ERR NoxGetDBStamp(NOX_DB* db, std::uint32_t* stamp) {
  if (!db || !stamp || !NoxGetContext(db) || db->openDatabase == 0) return NOX_ERR_PARAM;
  NOX_DBHEADER header;
  if (NoxReadDBHeader(db, 1, &header) != ZPO_ERR_NONE) return NOX_ERR_STORAGE;
  *stamp = header.u32(NOX_DBHEADER::kSyncStamp);
  return NOX_OK;
}

NOX_ERR NoxGetDBInfo(NOX_DB* db, NOX_DBINFO* info) {
  CZpoContext* zpo = NoxGetContext(db);
  if (!db || !zpo || db->openDatabase == 0 || !info) {
    NoxSetError(db, "Function:NoxGetDBInfo,Parameter Error!");
    return NOX_ERR_PARAM;
  }
  const std::uint16_t record = NoxRowIDToRecord(db, 1);
  std::uint16_t size = 0;
  std::uint8_t* bytes = nullptr;
  if (record == 0 || zpo->zpoQueryRecord(db->openDatabase, record, &size, &bytes) != ZPO_ERR_NONE) {
    NoxSetError(db, "Function:NoxGetDBInfo,Open Record Error On the Palm Device!");
    return NOX_ERR_RECORD_ACCESS;
  }
  NOX_DBINFO out;
  ZPO_ERR err = zpo->zpoReadQueried(db->openDatabase, record, out.header.bytes.data(), 2, NOX_DBHEADER::kSize);
  if (err == ZPO_ERR_NONE) {
    if (Handheld(db)) SwapDBHeader(out.header.bytes.data());
    out.header.setU32(NOX_DBHEADER::kReserved, 0);
    const std::uint16_t directoryOffset = out.header.u16(NOX_DBHEADER::kDirectoryOffset);
    if (directoryOffset > NOX_DBHEADER::kSize) {
      out.note.resize(directoryOffset - NOX_DBHEADER::kSize);
      err = zpo->zpoReadQueried(db->openDatabase, record, out.note.data(), kHeaderRecordSize,
                                static_cast<std::uint16_t>(out.note.size()));
    }
  }
  zpoReleaseUnchanged(zpo, db->openDatabase, record);
  if (err != ZPO_ERR_NONE) {
    NoxSetError(db, "Function:NoxGetDBInfo,ReadRecordFast Error at [%s]!", CZpoContext::zpoGetErrorText(err));
    return NOX_ERR_STORAGE;
  }
  *info = std::move(out);
  return NOX_OK;
}

NOX_ERR NoxGetDBSizes(NOX_DB* db, NOX_DBSIZES* sizes) {
  CZpoContext* zpo = NoxGetContext(db);
  if (!db || !zpo || db->openDatabase == 0 || !sizes) return NOX_ERR_PARAM;
  ZPO_DBSIZES held{};
  if (zpo->zpoGetDatabaseInfo(db->openDatabase, &held) != ZPO_ERR_NONE) return NOX_ERR_STORAGE;
  *sizes = {held.recordCapacity, held.blockCapacity, held.blockSize};
  return NOX_OK;
}

NOX_ERR NoxCopyDatabaseFile(NOX_DB* source, std::uint32_t targetCreator, const char* targetPath,
                            NOX_KIND targetKind, std::uint16_t volume, const NOX_DBSIZES* sizes) {
  CZpoContext* zpo = NoxGetContext(source);
  if (!source || !zpo || !targetPath) return NOX_ERR_PARAM;
  if (MissingCardVolume(source, source->storageKind)) return NOX_ERR_STORAGE;
  const std::string sourceName = StorageName(source, source->storageKind, HandlePath(source));
  const std::string targetName = StorageName(source, targetKind, targetPath);
  const std::uint32_t type = TypeCode(source);
  // An old target goes first; most often there is none. One that stays makes the copy fail.
  (void)zpo->zpoDeleteDatabase(targetKind, targetCreator, type, targetName.c_str(), volume);
  // The copy's own failure is the one to hand up, not the missing old target's.
  NoxClearSystemError(source);
  ZPO_DBSIZES storageSizes{};
  const ZPO_ERR err = zpo->zpoCopyDatabase(source->storageKind, source->creator, type, sourceName.c_str(),
                                           CardVolume(source), targetKind, targetCreator, type,
                                           targetName.c_str(), volume, StorageSizes(sizes, &storageSizes));
  if (err == ZPO_ERR_NONE) return NOX_OK;
  if (const std::uint32_t code = zpoTakeSystemError()) source->systemError = code;
  return NOX_ERR_STORAGE;
}

NOX_ERR NoxAddRowID(NOX_DB* db, std::uint16_t* recordInRowIDOut) {
  CZpoContext* zpo = NoxGetContext(db);
  if (!db || !zpo || !recordInRowIDOut || *recordInRowIDOut == 0) return NOX_ERR_PARAM;
  const std::uint16_t record = *recordInRowIDOut;
  std::uint16_t rowID = 0;
  if (db->rowIDMap.empty()) {
    if (!GrowMapOrTell(db, 512)) return NOX_ERR_NO_MEMORY;
    SetMapEntry(db, 0, record);
    rowID = 1;
    db->highestRowID = 1;
  } else {
    // The record's own number is its preferred row id; a number beyond the map grows it first.
    if (record > db->mapCapacity && !GrowMapOrTell(db, static_cast<std::uint32_t>(record) + kMapGrowth)) {
      return NOX_ERR_NO_MEMORY;
    }
    if (db->rowIDMap[record - 1] == 0) {
      rowID = record;
    } else {
      const auto freeEntry = std::find(db->rowIDMap.begin(), db->rowIDMap.end(), 0);
      std::size_t index = static_cast<std::size_t>(freeEntry - db->rowIDMap.begin());
      if (freeEntry == db->rowIDMap.end() && !GrowMapOrTell(db, static_cast<std::uint32_t>(index) + kMapGrowth)) {
        return NOX_ERR_NO_MEMORY;
      }
      if (index >= db->rowIDMap.size()) return NOX_ERR_NO_MEMORY;  // every row id is taken
      rowID = static_cast<std::uint16_t>(index + 1);
    }
    SetMapEntry(db, rowID - 1u, record);
    db->highestRowID = std::max(db->highestRowID, rowID);
    if (db->mapCapacity - rowID < 4) GrowMapOrTell(db, static_cast<std::uint32_t>(rowID) + kMapGrowth);
  }
  ++db->recordCount;
  std::uint8_t head[2];
  nox::bytes::PutU16(head, rowID, Handheld(db));
  *recordInRowIDOut = rowID;
  return zpo->zpoWriteRecord(db->openDatabase, record, head, 0, 2) == ZPO_ERR_NONE ? NOX_OK : NOX_ERR_STORAGE;
}

NOX_ERR NoxRemoveRowID(NOX_DB* db, std::uint16_t rowID) {
  if (!db) return NOX_ERR_PARAM;
  if (NoxRowIDToRecord(db, rowID) != 0) {
    SetMapEntry(db, rowID - 1u, 0);
    if (db->recordCount > 0) --db->recordCount;
  }
  return NOX_OK;
}

bool NoxIsLegalName(const char* name) {
  if (!name) return false;
  if (name[0] == ' ') return false;
  std::size_t length = 0;
  for (; name[length] != '\0'; ++length) {
    const unsigned char c = static_cast<unsigned char>(name[length]);
    if (c < 0x20 || c > 0x7F || std::strchr(".!`[]", c)) return false;
  }
  return length < 64;
}

#include "conduit/Transfer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

#include "base/Bytes.h"
#include "desktop/data/ProgramFiles.h"
#include "desktop/sync/DatabasePair.h"
#include "desktop/sync/SyncFailure.h"
#include "desktop/sync/SyncStamp.h"
#include "engine/Nox.h"
#include "engine/NoxClasses.h"
#include "engine/NoxEnvironment.h"
#include "engine/NoxRawRecords.h"
#include "platform/palm/SyncMgr.h"
#include "platform/win/WinFile.h"
#include "platform/win/WinMessageBox.h"

namespace {

// The units the error log names for the transfer and for the whole-file copy.
constexpr char kTransferUnit[] = "ZentrivexIO";
constexpr char kCopyUnit[] = "ZentrivexConduit";
constexpr int kCardOpenLine = 223;
constexpr int kCopyLine = 233;

// A record is at most 65,535 bytes (its size is 16-bit); one more keeps the buffer a round size.
constexpr std::size_t kTransferBufferSize = 65536;
constexpr DWORD kSyncBufferRoom = 65535;

constexpr BYTE kOpenMode = SYNC_MODE_READ | SYNC_MODE_WRITE | SYNC_MODE_SECRET;
constexpr char kMirrorType[] = "DATA";

// Record 0 of a RAM database is the engine's header record: its row id, then the 98-byte header.
constexpr std::size_t kHeaderRecordMin = 2 + NOX_DBHEADER::kSize;

// The handheld database a mirror copies: the mirror's file name without its folder and extension.
std::string HandheldNameOfMirror(const std::string& mirrorPath) {
  const std::size_t slash = mirrorPath.find_last_of("\\/");
  std::string name = slash == std::string::npos ? mirrorPath : mirrorPath.substr(slash + 1);
  if (name.size() > std::strlen(kMirrorExtension) && name.ends_with(kMirrorExtension))
    name.resize(name.size() - std::strlen(kMirrorExtension));
  return name;
}

// `systemError`: the system's code under the failure (see NOX_DB::systemError), said in its words
// with the side the file is on (the mirror's is the desktop, a card's the handheld).
std::string EngineFailure(const char* what, const std::string& path, const char* engineText,
                          std::uint32_t systemError = 0, SyncSide side = SyncSide::kDesktop) {
  std::string text = std::string(what) + " '" + path + "'";
  const SyncSide other = side == SyncSide::kDesktop ? SyncSide::kHandheld : SyncSide::kDesktop;
  // The system's words say where and why; the engine's own name neither side.
  if (const std::string words = SystemFailureWords(path, side, other, systemError); !words.empty()) {
    return text + ". " + words;
  }
  if (engineText && *engineText) text += ": " + std::string(engineText);
  return text;
}
std::string EngineFailure(const char* what, const std::string& path, const CNoxDatabase& db,
                          SyncSide side = SyncSide::kDesktop) {
  return EngineFailure(what, path, db.GetErrorText(), db.GetSystemError(), side);
}

std::string StorageFailure(const char* what, const std::string& path, NOX_RCDERR err, std::uint32_t systemError = 0) {
  return EngineFailure(what, path, NoxStoredErrorText(err), systemError);
}

// The row id a record carries in its first two bytes, in the handheld's byte order.
std::uint32_t RowIdOf(const BYTE* bytes, std::size_t size) { return size >= 2 ? base::bytes::GetU16BE(bytes) : 0; }

bool DeleteIfPresent(const std::string& path) {
  return DeleteFileA(path.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND;
}

// Throws the mirror and its map away so that a full download follows; false when either stays.
bool DiscardMirror(CNoxDatabase& mirror, const std::string& mirrorPath, const std::string& mapPath,
                   RunReport& report) {
  if (FileExists(mirrorPath)) {
    const NOX_ERR err = mirror.Drop();
    if (err != NOX_OK && err != NOX_ERR_DB_NOT_EXIST) {
      report.Failure(kTransferUnit, __LINE__, EngineFailure("Cannot delete the mirror", mirrorPath, mirror));
      return false;
    }
  }
  if (!DeleteIfPresent(mapPath)) {
    report.Failure(kTransferUnit, __LINE__, "Cannot delete the record map '" + mapPath + "'");
    return false;
  }
  return true;
}

// What the download reads the handheld through: a RAM database handle or the open card file.
struct HandheldSide {
  BYTE handle = 0;
  CNoxDatabase* card = nullptr;
  const std::string& name;
};

enum class Step { kRecord, kEnd, kFailed };

// The next record flagged deleted or modified after `lastIndex`; see NextModifiedRecord.
Step NextChanged(const HandheldSide& side, WORD lastIndex, WORD* processed, WORD* index, BYTE* attributes,
                 WORD* size, BYTE* buffer, RunReport* report) {
  *index = 0;
  if (side.handle != 0) {
    SyncRecordInfo info;
    info.fileHandle = side.handle;
    info.bufferSize = kSyncBufferRoom;
    info.buffer = buffer;
    const SyncErr err = SyncReadNextModifiedRec(&info);
    if (err == SYNCERR_NOT_FOUND) return Step::kEnd;
    if (err != SYNCERR_NONE || info.recordSize > kSyncBufferRoom) {
      if (report) report->Failure(kTransferUnit, __LINE__, SyncFailure("SyncReadNextModifiedRec", side.name, err));
      return Step::kFailed;
    }
    *index = static_cast<WORD>(info.recordIndex + 1);
    *attributes = info.attributes;
    *size = static_cast<WORD>(info.recordSize);
    return Step::kRecord;
  }

  NOX_RCDERR read = NOX_RCDERR_NONE;
  std::uint32_t found = *processed;
  const NOX_RCDERR walked = WalkStoredRecords(*side.card, lastIndex, &found, [&](std::uint16_t record, std::uint16_t attr) {
    if (!(attr & (NOX_ATTR_DELETED | NOX_ATTR_MODIFIED))) return true;
    *size = 0;
    // A deleted record's bytes are not needed, and a deletion marker has none to read.
    if (!(attr & NOX_ATTR_DELETED)) read = ReadStoredRecord(*side.card, record, buffer, size);
    *index = record;
    *attributes = static_cast<BYTE>(attr);
    return false;
  });
  *processed = static_cast<WORD>(found);
  if (walked != NOX_RCDERR_NONE || read != NOX_RCDERR_NONE) {
    if (report) {
      report->Failure(kTransferUnit, __LINE__,
                      StorageFailure("Cannot read the changed records of", side.name, walked ? walked : read));
    }
    *index = 0;
    return Step::kFailed;
  }
  return *index != 0 ? Step::kRecord : Step::kEnd;
}

// Hands each record changed or deleted on the handheld since its last HotSync, in order, to
// `visit(index, attributes, size)` (its bytes in `buffer`) until that answers false. kEnd when
// every one was visited; kFailed when `visit` stopped or a record could not be read (recorded in
// `report` when there is one).
template <typename Visit>
Step VisitChanged(const HandheldSide& side, BYTE* buffer, RunReport* report, Visit visit) {
  WORD last = 0;
  WORD processed = 0;
  for (;;) {
    WORD index = 0;
    BYTE attributes = 0;
    WORD size = 0;
    const Step step = NextChanged(side, last, &processed, &index, &attributes, &size, buffer, report);
    if (step != Step::kRecord) return step;
    last = index;
    if (!visit(index, attributes, size)) return Step::kFailed;
  }
}

// Whether the handheld may hold a record changed or deleted since its last HotSync: it holds
// one, or its changes cannot be read.
bool HoldsChangedRecords(const HandheldSide& side, BYTE* buffer) {
  bool changed = false;
  const Step walked = VisitChanged(side, buffer, nullptr, [&](WORD, BYTE, WORD) {
    changed = true;
    return false;
  });
  return changed || walked == Step::kFailed;
}

// The open mirror's records as storage keeps them.
class MirrorRecords {
 public:
  MirrorRecords(CNoxDatabase& mirror, const std::string& path) : db_(mirror.GetHandle()), path_(path) {}

  // Appends a record with these bytes; its number in *record.
  NOX_RCDERR Append(const BYTE* bytes, std::uint16_t size, std::uint16_t* record) {
    NOX_RCDERR err = NoxNewStored(db_, record, size);
    if (err == NOX_RCDERR_NONE && size > 0) err = NoxWriteStored(db_, *record, bytes, 0, size);
    if (err != NOX_RCDERR_NONE && *record != 0) NoxDiscardStoredAfterFailure(db_, *record);
    return err;
  }
  // Replaces the bytes of the record of `rowId`, resizing it first when the size differs;
  // NOT_FOUND when that row's record is gone.
  NOX_RCDERR Overwrite(std::uint16_t record, std::uint32_t rowId, const BYTE* bytes, std::uint16_t size) {
    std::uint16_t had = 0;
    NOX_RCDERR err = Holding(record, rowId, &had);
    if (err == NOX_RCDERR_NONE && had != size) err = NoxResizeStored(db_, record, size);
    if (err == NOX_RCDERR_NONE && size > 0) err = NoxWriteStored(db_, record, bytes, 0, size);
    return err;
  }
  // Deletes the record of `rowId` with its storage; NOT_FOUND when it is gone already.
  NOX_RCDERR Remove(std::uint16_t record, std::uint32_t rowId) {
    std::uint16_t had = 0;
    NOX_RCDERR err = Holding(record, rowId, &had);
    if (err == NOX_RCDERR_NONE) err = NoxDeleteStored(db_, record);
    if (err == NOX_RCDERR_NONE) err = NoxRemoveStored(db_, record);
    return err;
  }
  NOX_RCDERR RemoveHeaderRecord() { return NoxRemoveStored(db_, 1); }
  const std::string& path() const { return path_; }
  std::uint32_t SystemError() const { return db_->systemError; }

 private:
  // The map's record number of a row is trusted only while the record still carries that row:
  // the mirror's purge may have removed it and a new record may have taken its number.
  NOX_RCDERR Holding(std::uint16_t record, std::uint32_t rowId, std::uint16_t* size) {
    NOX_RCDERR err = NoxGetStoredSize(db_, record, size);
    std::uint8_t head[2] = {};
    if (err == NOX_RCDERR_NONE && *size >= 2) err = NoxReadStored(db_, record, head, 0, 2);
    if (err == NOX_RCDERR_NONE && RowIdOf(head, *size) != rowId) err = NOX_RCDERR_NOT_FOUND;
    return err;
  }

  NOX_DB* db_;
  std::string path_;
};

// The mirror entry that holds this row id; none when the mirror has no such record.
RecordMapEntry* FindMirrorEntry(RecordMap& map, std::uint32_t rowId) {
  const std::uint32_t count = std::min(map.mirrorCount, kRecordMapEntries);
  for (std::uint32_t j = 0; j < count; ++j) {
    RecordMapEntry& entry = map.mirror[j];
    if (entry.recordNumber != 0 && entry.deleted == 0 && entry.rowId == rowId) return &entry;
  }
  return nullptr;
}

// A live handheld record into a new mirror record, both entered in the map.
bool AppendToMirror(MirrorRecords& mirror, RecordMap& map, std::uint32_t handheldNumber, const BYTE* bytes,
                    std::uint16_t size, RunReport& report) {
  const std::uint32_t rowId = RowIdOf(bytes, size);
  std::uint16_t record = 0;
  if (const NOX_RCDERR err = mirror.Append(bytes, size, &record); err != NOX_RCDERR_NONE) {
    report.Failure(kTransferUnit, __LINE__,
                   StorageFailure("Cannot add a record to the mirror", mirror.path(), err, mirror.SystemError()));
    return false;
  }
  map.handheld[handheldNumber - 1] = {0, handheldNumber, rowId};
  map.handheldCount = std::max(map.handheldCount, handheldNumber);
  map.mirror[record - 1u] = {0, record, rowId};
  map.mirrorCount = std::max<std::uint32_t>(map.mirrorCount, record);
  return true;
}

// Copies every live handheld record into the freshly created, open mirror.
bool FullDownload(const HandheldSide& side, MirrorRecords& mirror, RecordMap& map, BYTE* buffer,
                  RunReport& report) {
  if (side.handle != 0) {
    WORD count = 0;
    if (const SyncErr err = SyncGetDBRecordCount(side.handle, &count); err != SYNCERR_NONE) {
      report.Failure(kTransferUnit, __LINE__, SyncFailure("SyncGetDBRecordCount", side.name, err));
      return false;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
      SyncRecordInfo info;
      info.fileHandle = side.handle;
      info.recordIndex = static_cast<WORD>(i);
      info.bufferSize = kSyncBufferRoom;
      info.buffer = buffer;
      const SyncErr err = SyncReadRecordByIndex(&info);
      if (err == SYNCERR_RECORD_DELETED || (err == SYNCERR_NONE && (info.attributes & SYNC_REC_DELETED))) continue;
      // A record left out of the mirror would be left out of the handheld at the write-back.
      if (err != SYNCERR_NONE || info.recordSize > kSyncBufferRoom) {
        report.Failure(kTransferUnit, __LINE__, SyncFailure("SyncReadRecordByIndex", side.name, err));
        return false;
      }
      if (!AppendToMirror(mirror, map, i + 1, buffer, static_cast<std::uint16_t>(info.recordSize), report)) return false;
    }
    return true;
  }

  NOX_RCDERR read = NOX_RCDERR_NONE;
  bool appended = true;
  std::uint32_t found = 0;
  const NOX_RCDERR walked = WalkStoredRecords(*side.card, 0, &found, [&](std::uint16_t record, std::uint16_t attr) {
    if (attr & NOX_ATTR_DELETED) return true;
    std::uint16_t size = 0;
    if ((read = ReadStoredRecord(*side.card, record, buffer, &size)) != NOX_RCDERR_NONE) return false;
    appended = AppendToMirror(mirror, map, record, buffer, size, report);
    return appended;
  });
  if (walked != NOX_RCDERR_NONE || read != NOX_RCDERR_NONE) {
    report.Failure(kTransferUnit, __LINE__,
                   StorageFailure("Cannot read the records of", side.name, walked ? walked : read));
    return false;
  }
  return appended;
}

// Applies the records changed on the handheld since the map was written to the open mirror.
bool IncrementalDownload(const HandheldSide& side, MirrorRecords& mirror, RecordMap& map, BYTE* buffer,
                         RunReport& report) {
  return VisitChanged(side, buffer, &report, [&](WORD index, BYTE attributes, WORD size) {
    RecordMapEntry& handheld = map.handheld[index - 1u];
    if (attributes & SYNC_REC_DELETED) {
      handheld.deleted = 1;
      if (handheld.rowId == 0) return true;
      RecordMapEntry* entry = FindMirrorEntry(map, handheld.rowId);
      if (!entry) return true;
      const NOX_RCDERR err = mirror.Remove(static_cast<std::uint16_t>(entry->recordNumber), handheld.rowId);
      if (err != NOX_RCDERR_NONE && err != NOX_RCDERR_NOT_FOUND) {
        report.Failure(kTransferUnit, __LINE__,
                       StorageFailure("Cannot delete a record of the mirror", mirror.path(), err, mirror.SystemError()));
        return false;
      }
      entry->deleted = 1;
    } else if (attributes & SYNC_REC_DIRTY) {
      if (handheld.rowId == 0) return AppendToMirror(mirror, map, index, buffer, size, report);
      // A mirror record that is gone (its row taken out since) takes nothing.
      RecordMapEntry* entry = FindMirrorEntry(map, handheld.rowId);
      if (!entry) return true;
      const NOX_RCDERR err = mirror.Overwrite(static_cast<std::uint16_t>(entry->recordNumber), handheld.rowId, buffer, size);
      if (err != NOX_RCDERR_NONE && err != NOX_RCDERR_NOT_FOUND) {
        report.Failure(kTransferUnit, __LINE__,
                       StorageFailure("Cannot rewrite a record of the mirror", mirror.path(), err, mirror.SystemError()));
        return false;
      }
    }
    return true;
  }) == Step::kEnd;
}

// The record map of the mirror while it still describes the mirror's state. A map that cannot
// be read, or that belongs to another state of the mirror, cannot say which records are which:
// the mirror goes with it (*mirrorStamp 0, no map) and the download is a full one. False
// (recorded) when they cannot be deleted.
bool MapOfMirror(CNoxDatabase& mirror, const std::string& mirrorPath, const std::string& mapPath,
                 std::uint32_t* mirrorStamp, std::unique_ptr<RecordMap>* map, RunReport& report) {
  *map = ReadRecordMap(mapPath);
  if (*map && (*map)->stamp == *mirrorStamp) return true;
  if (!DiscardMirror(mirror, mirrorPath, mapPath, report)) return false;
  map->reset();
  *mirrorStamp = 0;
  return true;
}

// Opens the handheld side of `entry` for reading and reads its sync stamp: a RAM database, whose
// handle goes to *opened, or a card file, opened in `card`. False when it cannot be read
// (recorded, and nothing left open) or is a RAM database without records: every database of the
// product holds the engine's header record, so an empty one is what a write-back cut off between
// creating the database and closing it leaves, and it holds nothing to lose. Its entry is then
// cleared, and the run takes it for missing.
bool OpenHandheldSide(SyncDbEntry& entry, DWORD creatorHH, CNoxDatabase& card, CNoxEnvironment* environment,
                      BYTE* buffer, BYTE* opened, std::uint32_t* handheldStamp, RunReport& report) {
  if (entry.kind == NOX_KIND_HANDHELD) {
    if (const SyncErr err = SyncOpenDB(entry.name.c_str(), 0, opened, kOpenMode); err != SYNCERR_NONE) {
      report.Failure(kTransferUnit, __LINE__, SyncFailure("SyncOpenDB", entry.name, err));
      return false;
    }
    WORD records = 0;
    if (const SyncErr err = SyncGetDBRecordCount(*opened, &records); err != SYNCERR_NONE) {
      report.Failure(kTransferUnit, __LINE__, SyncFailure("SyncGetDBRecordCount", entry.name, err));
      // Read-only handle: closing it cannot lose anything, here and below; the failure is reported.
      (void)SyncCloseDB(*opened);
      return false;
    }
    if (records == 0) {
      (void)SyncCloseDB(*opened);
      entry = SyncDbEntry{};
      return false;
    }
    SyncRecordInfo info;
    info.fileHandle = *opened;
    info.recordIndex = 0;
    info.bufferSize = kSyncBufferRoom;
    info.buffer = buffer;
    const SyncErr err = SyncReadRecordByIndex(&info);
    if (err != SYNCERR_NONE || info.recordSize < kHeaderRecordMin || info.recordSize > kSyncBufferRoom) {
      report.Failure(kTransferUnit, __LINE__,
                     err != SYNCERR_NONE ? SyncFailure("SyncReadRecordByIndex", entry.name, err)
                                         : "The handheld database '" + entry.name + "' has no database header");
      (void)SyncCloseDB(*opened);
      return false;
    }
    *handheldStamp = base::bytes::GetU32BE(&buffer[2 + NOX_DBHEADER::kSyncStamp]);
    return true;
  }
  if (entry.kind == NOX_KIND_CARD) {
    // The card database is opened afresh below; a close that fails leaves the open to say so.
    (void)card.Close();
    NOX_ERR err = card.SetParams(creatorHH, entry.name.c_str(), kMirrorType, environment);
    if (err == NOX_OK) {
      card.SetStorageKind(NOX_KIND_CARD);
      card.SetByteOrder(1);
      err = card.Open();
    }
    if (err == NOX_OK) err = card.GetStamp(handheldStamp);
    if (err != NOX_OK) {
      report.Failure(kTransferUnit, kCardOpenLine,
                     EngineFailure("Cannot open the card database", entry.name, card, SyncSide::kHandheld));
      // The failure is reported; the card was only read.
      (void)card.Close();
      return false;
    }
    return true;
  }
  report.Failure(kTransferUnit, __LINE__, "The handheld database '" + entry.name + "' is of no kind the conduit reads");
  return false;
}

// Brings the open mirror that `map` describes up to date with the records changed on the
// handheld. False (recorded) when it could not; the mirror then has no map.
bool DownloadChanges(const HandheldSide& side, CNoxDatabase& mirror, const std::string& mirrorPath,
                     const std::string& mapPath, NOX_KIND kind, RecordMap& map, BYTE* buffer, RunReport& report) {
  // From here on the mirror moves away from the state its map describes, and the merge moves
  // it further; the write-back writes the map of the state it leaves. A run that ends before
  // (the host killed, the machine off) leaves no map, so that the next run downloads whole:
  // the handheld's change marks are cleared by then, and an incremental download would clear
  // the marks the mirror still holds and pair its new rows with the desktop's as unchanged.
  if (!DeleteIfPresent(mapPath)) {
    report.Failure(kTransferUnit, __LINE__, "Cannot delete the record map '" + mapPath + "'");
    return false;
  }
  if (mirror.HotSyncClearRec(false) != NOX_OK || mirror.Close() != NOX_OK || mirror.Open(true) != NOX_OK) {
    report.Failure(kTransferUnit, __LINE__, EngineFailure("Cannot clear the mirror", mirrorPath, mirror));
    return false;
  }
  map.kind = kind;
  if (map.handheld.empty()) map.handheld.assign(kRecordMapEntries, RecordMapEntry{});
  if (map.mirror.empty()) map.mirror.assign(kRecordMapEntries, RecordMapEntry{});
  MirrorRecords records(mirror, mirrorPath);
  if (!IncrementalDownload(side, records, map, buffer, report)) {
    // Part of the changes are in the mirror now; without its map the next run downloads whole.
    // A map left behind no longer matches the mirror's stamp, so the next run downloads whole anyway.
    (void)DeleteIfPresent(mapPath);
    return false;
  }
  return true;
}

// Makes the mirror afresh from every live handheld record, with a new map in *map; a mirror
// that *map described but that does not open goes first. False (recorded) when it could not.
bool DownloadWhole(const HandheldSide& side, CNoxDatabase& mirror, const std::string& mirrorPath,
                   const std::string& mapPath, NOX_KIND kind, std::unique_ptr<RecordMap>* map, BYTE* buffer,
                   RunReport& report) {
  // A mirror that is there but does not open is no mirror.
  if (*map && !DiscardMirror(mirror, mirrorPath, mapPath, report)) return false;
  if (mirror.Create() != NOX_OK || mirror.Open(true) != NOX_OK) {
    report.Failure(kTransferUnit, __LINE__, EngineFailure("Cannot create the mirror", mirrorPath, mirror));
    return false;
  }
  MirrorRecords records(mirror, mirrorPath);
  // Creation wrote a header record; the handheld's own comes first instead.
  *map = NewRecordMap(kind);
  const NOX_RCDERR removed = records.RemoveHeaderRecord();
  if (removed != NOX_RCDERR_NONE || !FullDownload(side, records, **map, buffer, report)) {
    if (removed != NOX_RCDERR_NONE) {
      report.Failure(kTransferUnit, __LINE__,
                     StorageFailure("Cannot prepare the mirror", mirrorPath, removed, records.SystemError()));
    }
    // A mirror missing records is worse than none: the next run starts again.
    // Best effort: without its map beside it, a mirror left here is discarded by the next run.
    (void)mirror.Drop();
    return false;
  }
  return true;
}

}  // namespace

std::string SyncErrorText(SyncErr err) {
  char text[40];
  std::snprintf(text, sizeof text, "Sync Manager error 0x%04X", static_cast<unsigned>(err));
  return text;
}

std::string SyncFailure(const char* call, const std::string& name, SyncErr err) {
  return std::string(call) + " failed for the handheld database '" + name + "' (" + SyncErrorText(err) + ")";
}

std::string RunFilePath(const std::string& folder, const std::string& name, const char* extension) {
  std::string path = folder;
  if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
  return path + name + (extension ? extension : "");
}

bool DeleteMirror(const std::string& folder, const std::string& name, std::string* stays) {
  for (const char* extension : {kMirrorExtension, kRecordMapExtension}) {
    const std::string path = RunFilePath(folder, name, extension);
    if (!NoxDeleteDatabaseFile(path.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) {
      *stays = path;
      return false;
    }
  }
  const PeerCompanions companions(RunFilePath(folder, name, kMirrorExtension), PeerByteOrder(MergePeer::kHandheld),
                                   nullptr);
  std::string error;
  return companions.Drop(&error, stays);
}

std::unique_ptr<RecordMap> DownloadHandheldDatabase(const std::string& runFolder, SyncDbEntry& entry, BYTE* handle,
                                                    DWORD creatorHH, CNoxDatabase& mirror, CNoxDatabase& card,
                                                    CNoxEnvironment* environment, RunReport& report) {
  *handle = 0;
  entry.mirrorKept = false;
  const std::string mirrorPath = RunFilePath(runFolder, entry.name, kMirrorExtension);
  const std::string mapPath = RunFilePath(runFolder, entry.name, kRecordMapExtension);
  // A mirror left open by an earlier database is only named again below; its close has nothing left to write.
  (void)mirror.Close();
  if (mirror.SetParams(creatorHH, mirrorPath.c_str(), kMirrorType, environment) != NOX_OK) {
    report.Failure(kTransferUnit, __LINE__, "Cannot name the mirror '" + mirrorPath + "'");
    return nullptr;
  }
  mirror.SetStorageKind(NOX_KIND_DESKTOP);
  mirror.SetByteOrder(1);
  std::uint32_t mirrorStamp = 0;
  (void)mirror.GetStamp(&mirrorStamp);  // stays 0 without a mirror
  std::unique_ptr<RecordMap> map;
  if (!MapOfMirror(mirror, mirrorPath, mapPath, &mirrorStamp, &map, report)) return nullptr;

  BYTE opened = 0;
  std::vector<BYTE> buffer(kTransferBufferSize);
  std::uint32_t handheldStamp = 0;
  if (!OpenHandheldSide(entry, creatorHH, card, environment, buffer.data(), &opened, &handheldStamp, report)) {
    return nullptr;
  }
  const HandheldSide side{opened, &card, entry.name};
  // On a failure from here on the handheld database is closed and its handle not handed out, so
  // that nobody clears the change marks of records that never reached the mirror.
  auto fail = [&]() -> std::unique_ptr<RecordMap> {
    // Cleanup after the failure already reported; the handheld database was only read.
    (void)mirror.Close();
    if (opened != 0) (void)SyncCloseDB(opened);
    return nullptr;
  };

  if (SyncStampLater(mirrorStamp, handheldStamp)) {
    // An older copy on the handheld (restored from a backup): the mirror stays as it is and the
    // write-back puts it on the handheld, over whatever was changed there since.
    entry.changed = true;
    entry.mirrorKept = true;
    if (HoldsChangedRecords(side, buffer.data())) {
      report.Note(kTransferUnit, __LINE__,
                  "The handheld database '" + entry.name +
                      "' is older than its copy from this handheld's last HotSync (a backup put back?): it gets "
                      "that copy, and what was changed in it on the handheld since is lost");
    }
    *handle = opened;
    return nullptr;
  }
  if (handheldStamp != mirrorStamp) {
    if (!DiscardMirror(mirror, mirrorPath, mapPath, report)) return fail();
    map.reset();
  }

  // The records are copied raw into a mirror opened without its row-id map: a close with the map
  // would write the engine's idea of the header over the header record the handheld sent.
  bool kept = false;
  if (map && mirror.Open() == NOX_OK) {
    if (!DownloadChanges(side, mirror, mirrorPath, mapPath, entry.kind, *map, buffer.data(), report)) return fail();
    kept = true;
  } else if (!DownloadWhole(side, mirror, mirrorPath, mapPath, entry.kind, &map, buffer.data(), report)) {
    return fail();
  }
  if (mirror.Close() != NOX_OK) {
    report.Failure(kTransferUnit, __LINE__, EngineFailure("Cannot close the mirror", mirrorPath, mirror));
    // A map left behind no longer matches the mirror's stamp, so the next run downloads whole anyway.
    (void)DeleteIfPresent(mapPath);
    return fail();
  }
  entry.mirrorKept = kept;
  *handle = opened;
  return map;
}

WORD NextModifiedRecord(BYTE handle, CNoxDatabase& card, WORD lastIndex, WORD* processed, BYTE* attributes,
                        WORD* size, BYTE* buffer) {
  static const std::string kUnnamed;
  const HandheldSide side{handle, &card, kUnnamed};
  WORD index = 0;
  return NextChanged(side, lastIndex, processed, &index, attributes, size, buffer, nullptr) == Step::kRecord ? index : 0;
}

bool WriteHandheldDatabase(BYTE handle, CNoxDatabase* card, CNoxDatabase& mirror, RunReport& report) {
  const std::string mirrorPath = mirror.GetHandle() ? mirror.GetHandle()->path : "";
  if (mirror.Close() != NOX_OK) {
    report.Failure(kTransferUnit, __LINE__, EngineFailure("Cannot close the mirror", mirrorPath, mirror));
    return false;
  }

  if (handle != 0) {
    auto engineFailure = [&](const char* what) {
      report.Failure(kTransferUnit, __LINE__, EngineFailure(what, mirrorPath, mirror));
      // Cleanup after the failure reported above, here and in the steps below.
      (void)mirror.Close();
      return false;
    };
    if (mirror.Open() != NOX_OK) return engineFailure("Cannot open the mirror");
    if (mirror.HotSyncClearRec(false) != NOX_OK) return engineFailure("Cannot clear the mirror");
    if (mirror.Close() != NOX_OK || mirror.Open() != NOX_OK) return engineFailure("Cannot reopen the mirror");
    if (const SyncErr err = SyncPurgeAllRecs(handle); err != SYNCERR_NONE) {
      report.Failure(kTransferUnit, __LINE__, SyncFailure("SyncPurgeAllRecs", HandheldNameOfMirror(mirrorPath), err));
      (void)mirror.Close();
      return false;
    }
    std::vector<std::uint8_t> buffer(kTransferBufferSize);
    NOX_RCDERR err = NOX_RCDERR_NONE;
    SyncErr written = SYNCERR_NONE;
    std::uint32_t found = 0;
    const NOX_RCDERR walked = WalkStoredRecords(mirror, 0, &found, [&](std::uint16_t record, std::uint16_t attr) {
      if (attr & NOX_ATTR_DELETED) return true;
      std::uint16_t size = 0;
      if ((err = ReadStoredRecord(mirror, record, buffer.data(), &size)) != NOX_RCDERR_NONE) return false;
      if (size == 0) return true;
      SyncRecordInfo info;
      info.fileHandle = handle;
      info.recordId = 0;  // a new record
      info.attributes = 0;
      info.category = 0;
      info.recordSize = size;
      info.bufferSize = size;
      info.buffer = buffer.data();
      written = SyncWriteRec(&info);
      return written == SYNCERR_NONE;
    });
    if (written != SYNCERR_NONE) {
      report.Failure(kTransferUnit, __LINE__, SyncFailure("SyncWriteRec", HandheldNameOfMirror(mirrorPath), written));
      (void)mirror.Close();
      return false;
    }
    if (walked != NOX_RCDERR_NONE) err = walked;
    if (err != NOX_RCDERR_NONE) {
      report.Failure(kTransferUnit, __LINE__,
                     StorageFailure("Cannot read the mirror", mirrorPath, err, mirror.GetSystemError()));
      (void)mirror.Close();
      return false;
    }
  } else if (card) {
    // The mirror keeps every record until the next run; the card file is rebuilt from it whole.
    const std::uint32_t creator = card->GetHandle()->creator;
    const std::string cardPath = card->GetHandle()->path;
    // The card database is dropped next; a drop that fails is reported.
    (void)card->Close();
    NOX_ERR err = card->Drop();
    if (err == NOX_ERR_DB_NOT_EXIST) err = NOX_OK;
    if (err != NOX_OK) {
      report.Failure(kTransferUnit, __LINE__,
                     EngineFailure("Cannot delete the card database", cardPath, *card, SyncSide::kHandheld));
      return false;
    }
    if (mirror.CopyDatabase(creator, cardPath.c_str(), NOX_KIND_CARD, &NOX_DEFAULT_SIZES) != NOX_OK) {
      report.Failure(kTransferUnit, __LINE__,
                     EngineFailure("Cannot copy the mirror to the card as", cardPath, mirror, SyncSide::kHandheld));
      (void)mirror.Close();
      return false;
    }
    card->SetStorageKind(NOX_KIND_CARD);
    if (card->HotSyncClearRec(false) != NOX_OK || card->Close() != NOX_OK) {
      report.Failure(kTransferUnit, __LINE__,
                     EngineFailure("Cannot clear the card database", cardPath, *card, SyncSide::kHandheld));
      (void)card->Close();
      (void)mirror.Close();
      return false;
    }
  } else {
    report.Failure(kTransferUnit, __LINE__,
                   "The handheld database '" + HandheldNameOfMirror(mirrorPath) + "' is not open to be written");
    return false;
  }

  if (mirror.Close() != NOX_OK) {
    report.Failure(kTransferUnit, __LINE__, EngineFailure("Cannot close the mirror", mirrorPath, mirror));
    return false;
  }
  return true;
}

bool CopyDatabaseFile(CNoxDatabase& source, CNoxDatabase& target, bool handheldOrder, RunReport& report) {
  NOX_DB* to = target.GetHandle();
  auto failed = [&](const std::string& text) {
    report.Failure(kCopyUnit, kCopyLine, text.empty() ? "Copy database Error!" : text);
    MessageBoxA(nullptr, "Copy database Error!", "Errors", MB_OK);
    return false;
  };
  if (!to || to->storageKind != NOX_KIND_DESKTOP) return failed("The copy target is not a desktop file");
  const std::string targetPath = to->path;
  // The target is replaced whole below; a close that fails has nothing to keep.
  (void)target.Close();
  std::string error;
  if (!ReplaceDatabaseWhole(source, targetPath, handheldOrder ? 1 : 0, to->creator, to->environment, &error))
    return failed(error);
  target.SetByteOrder(handheldOrder ? 1 : 0);
  return true;
}

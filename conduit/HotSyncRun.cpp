#include "conduit/HotSyncRun.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "conduit/ConduitSettings.h"
#include "conduit/Merge.h"
#include "conduit/ProgressWindow.h"
#include "conduit/RecordMap.h"
#include "conduit/Transfer.h"
#include "desktop/data/DatabasePlacement.h"
#include "desktop/data/ProgramFiles.h"
#include "desktop/sync/DatabasePair.h"
#include "desktop/sync/SyncFailure.h"
#include "desktop/sync/SyncStamp.h"
#include "desktop/sync/TableMerge.h"
#include "engine/Nox.h"
#include "engine/NoxCard.h"
#include "engine/NoxClasses.h"
#include "engine/NoxEnvironment.h"
#include "engine/NoxRawRecords.h"
#include "platform/palm/SyncMgr.h"
#include "platform/win/SyncRunLock.h"
#include "platform/win/WinFile.h"
#include "platform/win/WinMessageBox.h"
#include "platform/win/WinShell.h"

namespace {

constexpr char kSourceUnit[] = "conduit/HotSyncRun.cpp";
constexpr char kAppWord[] = "Trimvantage";
constexpr char kDataType[] = "DATA";
constexpr char kCardExtension[] = ".dat";
constexpr DWORD kConduitVersion = 257;
constexpr std::size_t kErrorLinesShown = 20;

// --- Names -----------------------------------------------------------------------------------------

const char* const kFixedNames[kSyncFirstDailySlot] = {kFoodDatabaseName, kExerciseDatabaseName, kUserDatabaseName};

// The slot of one of the three fixed product databases; none for another name.
std::optional<int> FixedSlotOf(const std::string& name) {
  for (int slot = 0; slot < kSyncFirstDailySlot; ++slot)
    if (name == kFixedNames[slot]) return slot;
  return std::nullopt;
}

// The plan of a daily database's name as the handheld knows it ("DailyDB7", no extension).
std::optional<WORD> PlanOf(const std::string& name) {
  WORD plan = 0;
  if (!ParseDailyDatabaseName(name, &plan) || name != DailyDatabaseName(plan)) return std::nullopt;
  return plan;
}

// "FoodDB.wde" -> "FoodDB": the desktop list names files, the handheld list databases.
std::string WithoutExtension(const std::string& fileName) {
  const std::size_t dot = fileName.rfind('.');
  return dot == std::string::npos ? fileName : fileName.substr(0, dot);
}

std::string Quoted(const char* format, const std::string& name) {
  std::string text = format;
  const std::size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, name);
  return text;
}

void UseEntry(SyncDbList* list, int slot, NOX_KIND kind, const std::string& name) {
  SyncDbEntry& entry = list->entries[static_cast<std::size_t>(slot)];
  entry.kind = kind;
  entry.changed = false;
  entry.name = name;
  list->count = std::max(list->count, slot + 1);
}

// The first free daily entry; none when every one is used.
std::optional<int> FreeDailySlot(const SyncDbList& list) {
  for (int slot = kSyncFirstDailySlot; slot < kSyncDbSlots; ++slot)
    if (!list.entries[static_cast<std::size_t>(slot)].Used()) return slot;
  return std::nullopt;
}

// --- One run ---------------------------------------------------------------------------------------

struct Run {
  Run(const CSyncProperties& properties, std::string folder, CNoxEnvironment& environment, ProgressWindow& report)
      : properties(properties), folder(std::move(folder)), environment(environment), report(report) {
    const std::string user(properties.localDirectory, strnlen(properties.localDirectory, sizeof properties.localDirectory));
    mirrorFolder = user.empty() ? this->folder : user;
  }

  const CSyncProperties& properties;
  std::string folder;
  // Each handheld's last-synced state, its mirrors and record maps, is its own: they live in the
  // folder the HotSync Manager gives the user (the run folder when it gives none).
  std::string mirrorFolder;
  CNoxEnvironment& environment;
  ProgressWindow& report;
  DWORD creatorHH = 0;
  SyncDbList desktop;
  SyncDbList handheld;
  CNoxDatabase mirror;
  CNoxDatabase desktopDb;
  CNoxDatabase card;

  void Fail(int line, const std::string& text) { report.Failure(kSourceUnit, line, text); }
  void Step(const std::string& status, int position) { report.Progress(status, position); }

  std::string MirrorPath(const std::string& name) const { return RunFilePath(mirrorFolder, name, kMirrorExtension); }
  std::string MapPath(const std::string& name) const { return RunFilePath(mirrorFolder, name, kRecordMapExtension); }
  std::string DesktopPath(const std::string& name) const { return RunFilePath(folder, name, kDatabaseExtension); }

  [[nodiscard]] bool SetUpMirror(const std::string& name) {
    if (const NOX_ERR err = mirror.SetParams(creatorHH, MirrorPath(name).c_str(), kDataType, &environment)) {
      Fail(__LINE__, "The mirror of '" + name + "' cannot be set up: " + mirror.GetErrorText() + " (" +
                         std::to_string(err) + ")");
      return false;
    }
    mirror.SetStorageKind(NOX_KIND_DESKTOP);
    mirror.SetByteOrder(1);
    return true;
  }
  [[nodiscard]] bool SetUpDesktop(const std::string& path, const std::string& name) {
    if (const NOX_ERR err = desktopDb.SetParams(creatorHH, path.c_str(), kDataType, &environment)) {
      Fail(__LINE__, "The desktop database '" + name + "' cannot be set up: " + desktopDb.GetErrorText() + " (" +
                         std::to_string(err) + ")");
      return false;
    }
    desktopDb.SetStorageKind(NOX_KIND_DESKTOP);
    desktopDb.SetByteOrder(0);
    return true;
  }

  void SyncCall(int line, SyncErr err, const char* call, const std::string& name) {
    if (err != SYNCERR_NONE) Fail(line, SyncFailure(call, name, err));
  }

  [[nodiscard]] bool EngineCall(int line, NOX_ERR err, const std::string& what, const CNoxDatabase& db) {
    if (err == NOX_OK) return true;
    Fail(line, what + ": " + db.GetErrorText() + " (" + std::to_string(err) + ")");
    return false;
  }

  // Once the handheld holds the mirror with its marks cleared: a mirror kept with its map has no
  // merged copy beside it (see DatabasePair.h).
  void WriteMap(const std::string& name, RecordMap* map) {
    const PeerCompanions companions(MirrorPath(name), PeerByteOrder(MergePeer::kHandheld), nullptr);
    if (std::string error; !companions.Drop(&error)) {
      Fail(__LINE__, error);
      return;
    }
    if (!WriteRecordMap(MapPath(name), map)) Fail(__LINE__, "The record map of '" + name + "' cannot be written");
  }

  // The pair of a handheld entry whose download failed sits out this run: neither side changes
  // and the handheld's change marks stay for the next run.
  void SetAsideAfterFailedDownload(int slot);
  [[nodiscard]] bool SendMirror(const std::string& name, DWORD oldStamp, DWORD newStamp);
  void Download(SyncDbEntry& entry, int slot, bool* setAside);

  void Synchronise();
  void WriteBack();
  void DesktopOverwritesHandheld();
  void HandheldOverwritesDesktop();
};

void EraseEntry(SyncDbList& list, int at) {
  if (at < kSyncFirstDailySlot) {
    list.entries[static_cast<std::size_t>(at)] = SyncDbEntry{};
    return;
  }
  // Daily entries stay in plan order without gaps: the merge stops at the first empty pair.
  std::move(list.entries.begin() + at + 1, list.entries.end(), list.entries.begin() + at);
  list.entries.back() = SyncDbEntry{};
  list.count = 0;
  for (int i = 0; i < kSyncDbSlots; ++i)
    if (list.entries[static_cast<std::size_t>(i)].Used()) list.count = i + 1;
}

void Run::SetAsideAfterFailedDownload(int slot) {
  const std::string name = handheld.entries[static_cast<std::size_t>(slot)].name;
  const auto erase = EraseEntry;
  const std::string desktopName = name + kDatabaseExtension;
  for (int i = 0; i < kSyncDbSlots; ++i) {
    if (desktop.entries[static_cast<std::size_t>(i)].name == desktopName) {
      erase(desktop, i);
      break;
    }
  }
  erase(handheld, slot);
}

void Run::Download(SyncDbEntry& entry, int slot, bool* setAside) {
  *setAside = false;
  BYTE handle = 0;
  const std::size_t failuresBefore = report.Failures().size();
  std::unique_ptr<RecordMap> map =
      DownloadHandheldDatabase(mirrorFolder, entry, &handle, creatorHH, mirror, card, &environment, report);
  const bool newFailures = report.Failures().size() != failuresBefore;
  if (map) CompactRecordMap(map.get());
  if (handle != 0) {
    // Only records that reached the mirror may lose their handheld marks.
    if (map && !newFailures) {
      SyncCall(__LINE__, SyncPurgeDeletedRecs(handle), "SyncPurgeDeletedRecs", entry.name);
      SyncCall(__LINE__, SyncResetSyncFlags(handle), "SyncResetSyncFlags", entry.name);
    }
    SyncCall(__LINE__, SyncCloseDB(handle), "SyncCloseDB", entry.name);
  } else {
    card.Close();
  }
  mirror.Close();
  if (!map && newFailures) {
    SetAsideAfterFailedDownload(slot);
    *setAside = true;
  }
}

void Run::Synchronise() {
  const int rule = ConflictRuleFromSettings();
  const MergeSwitches switches;

  Step("Downloading data from Palm Device...", 5);
  int position = 0;
  for (int slot = 0; slot < kSyncDbSlots;) {
    SyncDbEntry& entry = handheld.entries[static_cast<std::size_t>(slot)];
    if (!entry.Used()) {
      ++slot;
      continue;
    }
    position = std::min(position + 5, 35);
    Step(Quoted("Downloading Palm database '%s'...", entry.name), position);
    bool setAside = false;
    Download(entry, slot, &setAside);
    if (!entry.Used()) {
      // An empty handheld database is taken for missing: the desktop's copy goes in its place.
      EraseEntry(handheld, slot);
      if (slot < kSyncFirstDailySlot) ++slot;
      continue;
    }
    // A daily pair set aside moved the next entry into this slot.
    if (!setAside || slot < kSyncFirstDailySlot) ++slot;
  }

  Step("Merging databases...", 40);
  MergeDatabases(switches, folder, mirrorFolder, desktop, handheld, &environment, rule, report);

  Step("Removing old data...", 80);
  // A run that already failed somewhere removes nothing: the plan list may be half merged.
  if (!report.Failed()) RemoveOldDailyDatabases(folder, mirrorFolder, desktop, &environment, report);

  Step("Writing new data to Palm Device...", 85);
  WriteBack();
}

// The records of a handheld RAM database, read whole, to put it back as it was.
struct HandheldCopy {
  struct Record {
    BYTE attributes = 0;
    short category = 0;
    std::vector<BYTE> bytes;
  };
  bool present = false;
  std::vector<Record> records;
};

// Reads the handheld database `name` whole; false (recorded) when it is there and cannot be read.
bool ReadHandheldCopy(const std::string& name, HandheldCopy* copy, RunReport& report, const char* unit) {
  BYTE handle = 0;
  const SyncErr opened = SyncOpenDB(name.c_str(), 0, &handle, SYNC_MODE_READ | SYNC_MODE_SECRET);
  if (opened == SYNCERR_NOT_FOUND) return true;
  auto failed = [&](int line, const char* call, SyncErr err) {
    report.Failure(unit, line, std::string(call) + " failed for '" + name + "' (Sync Manager error " +
                                   std::to_string(err) + "): it is not replaced");
    // Read-only handle: its close cannot lose anything; the failure is reported.
    if (handle != 0) (void)SyncCloseDB(handle);
    return false;
  };
  if (opened != SYNCERR_NONE) return failed(__LINE__, "SyncOpenDB", opened);
  WORD count = 0;
  if (const SyncErr err = SyncGetDBRecordCount(handle, &count); err != SYNCERR_NONE)
    return failed(__LINE__, "SyncGetDBRecordCount", err);
  std::vector<BYTE> buffer(65536);
  for (WORD i = 0; i < count; ++i) {
    SyncRecordInfo info;
    info.fileHandle = handle;
    info.recordIndex = i;
    info.bufferSize = 65535;
    info.buffer = buffer.data();
    const SyncErr err = SyncReadRecordByIndex(&info);
    if (err == SYNCERR_RECORD_DELETED) continue;
    if (err != SYNCERR_NONE || info.recordSize > 65535) return failed(__LINE__, "SyncReadRecordByIndex", err);
    copy->records.push_back({info.attributes, info.category, {buffer.begin(), buffer.begin() + info.recordSize}});
  }
  // Read-only handle: its close cannot lose anything.
  (void)SyncCloseDB(handle);
  copy->present = true;
  return true;
}

// Replaces the handheld database `name` with the mirror's records. The mirror takes `newStamp`
// only for the copy (the handheld's header record comes from it) and keeps `oldStamp` when the
// handheld does not end up holding the data. The Sync Manager has no rename, so the old database
// is read whole before it is deleted, and a copy that fails part way is replaced by the old
// database again; its record map goes, so that the next run downloads it whole. True when the
// handheld holds the mirror.
bool Run::SendMirror(const std::string& name, DWORD oldStamp, DWORD newStamp) {
  HandheldCopy old;
  if (!ReadHandheldCopy(name, &old, report, kSourceUnit)) return false;
  if (const SyncErr err = SyncDeleteDB(name.c_str(), 0); err != SYNCERR_NONE && err != SYNCERR_NOT_FOUND) {
    SyncCall(__LINE__, err, "SyncDeleteDB", name);
    return false;
  }
  auto create = [&](BYTE* handle) {
    SyncCreateDbRecord record;
    record.creator = properties.creator;
    record.flags = SYNC_DB_BACKUP;
    record.cardNo = 0;
    std::memcpy(record.name, name.c_str(), std::min(name.size(), sizeof record.name - 1));
    record.type = properties.dbType;
    const SyncErr err = SyncCreateDB(&record);
    *handle = record.fileHandle;
    return err != SYNCERR_NONE || record.fileHandle == 0 ? (err != SYNCERR_NONE ? err : SYNCERR_FILE_NOT_OPEN)
                                                        : SYNCERR_NONE;
  };
  bool sent = false;
  BYTE handle = 0;
  if (const SyncErr err = create(&handle); err != SYNCERR_NONE) {
    SyncCall(__LINE__, err, "SyncCreateDB", name);
  } else {
    sent = EngineCall(__LINE__, mirror.SetStamp(newStamp), "The mirror of '" + name + "' cannot take its stamp",
                      mirror) &&
           WriteHandheldDatabase(handle, nullptr, mirror, report);
    if (sent) SyncCall(__LINE__, SyncResetSyncFlags(handle), "SyncResetSyncFlags", name);
    if (const SyncErr err = SyncCloseDB(handle); err != SYNCERR_NONE) {
      SyncCall(__LINE__, err, "SyncCloseDB", name);
      sent = false;
    }
  }
  if (sent) return true;
  mirror.Close();
  // EngineCall reports its own failure; the run goes on with the next step.
  (void)EngineCall(__LINE__, mirror.SetStamp(oldStamp), "The mirror of '" + name + "' cannot take back its stamp",
                   mirror);
  if (const SyncErr err = SyncDeleteDB(name.c_str(), 0); err != SYNCERR_NONE && err != SYNCERR_NOT_FOUND)
    SyncCall(__LINE__, err, "SyncDeleteDB", name);
  if (!old.present) return false;
  // The old database back, record for record with its marks.
  bool restored = create(&handle) == SYNCERR_NONE;
  for (std::size_t i = 0; restored && i < old.records.size(); ++i) {
    HandheldCopy::Record& record = old.records[i];
    SyncRecordInfo info;
    info.fileHandle = handle;
    info.attributes = record.attributes;
    info.category = record.category;
    info.recordSize = static_cast<DWORD>(record.bytes.size());
    info.bufferSize = info.recordSize;
    info.buffer = record.bytes.data();
    restored = SyncWriteRec(&info) == SYNCERR_NONE;
  }
  if (handle != 0 && SyncCloseDB(handle) != SYNCERR_NONE) restored = false;
  if (!restored) {
    Fail(__LINE__, "The handheld database '" + name + "' could not be put back; the next HotSync sends it whole");
    if (const SyncErr err = SyncDeleteDB(name.c_str(), 0); err != SYNCERR_NONE && err != SYNCERR_NOT_FOUND)
      SyncCall(__LINE__, err, "SyncDeleteDB", name);
  }
  if (!DeleteFileA(MapPath(name).c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND)
    Fail(__LINE__, "The record map of '" + name + "' cannot be deleted");
  return false;
}

void Run::WriteBack() {
  int position = 85;
  for (int slot = 0; slot < kSyncDbSlots; ++slot) {
    SyncDbEntry& hh = handheld.entries[static_cast<std::size_t>(slot)];
    SyncDbEntry& dt = desktop.entries[static_cast<std::size_t>(slot)];
    if (!hh.Used() && !dt.Used()) continue;
    if (!hh.Used()) hh.name = WithoutExtension(dt.name);
    const std::string name = hh.name;
    const std::string desktopPath = DesktopPath(name);
    if (!SetUpMirror(name) || !SetUpDesktop(desktopPath, name)) continue;
    if (!FileExists(desktopPath)) continue;
    position = std::min(position + 3, 96);
    Step(Quoted("Writing new data to database '%s'...", name), position);

    if (hh.mergeFailed || dt.mergeFailed) {
      // Both sides keep their change logs; the next run downloads the handheld's copy whole and
      // pairs the same entries again.
      mirror.Close();
      (void)NoxDeleteDatabaseFile(MirrorPath(name).c_str());  // without its map (below), discarded next run
      if (!DeleteFileA(MapPath(name).c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND)
        Fail(__LINE__, "The record map of '" + name + "' cannot be deleted");
      continue;
    }

    if (!EngineCall(__LINE__, mirror.Open(), "The mirror of '" + name + "' cannot be opened", mirror)) continue;
    const WORD countBefore = mirror.GetRecordCount();
    if (!EngineCall(__LINE__, mirror.HotSyncClearRec(false), "The mirror of '" + name + "' cannot be cleared",
                    mirror)) {
      mirror.Close();
      continue;
    }
    WORD countAfter = countBefore;
    // Without a count the mirror's size is taken as unchanged, which only costs a record map check.
    (void)NoxGetStoredCount(mirror.GetHandle(), &countAfter);
    DWORD oldStamp = 0;
    if (!EngineCall(__LINE__, mirror.GetStamp(&oldStamp), "The mirror of '" + name + "' has no stamp", mirror)) {
      mirror.Close();
      continue;
    }

    const bool send = oldStamp == 0 || hh.changed || dt.changed || countBefore != countAfter;
    DWORD newStamp = oldStamp;
    if (send) {
      DWORD desktopStamp = 0;
      if (!EngineCall(__LINE__, desktopDb.GetStamp(&desktopStamp),
                      "The desktop database '" + name + "' has no stamp", desktopDb)) {
        mirror.Close();
        continue;
      }
      // A stamp that did not move would make the next run take the changed copies for equal.
      // It also passes the desktop's: another handheld synced within the same second (or
      // before the clock was set back) left its own stamp there, and a mirror of this one
      // that had that stamp would pair its rows with the desktop's by place.
      newStamp = NextSyncStamp(oldStamp, desktopStamp);
      if (!SendMirror(name, oldStamp, newStamp)) {
        // The desktop keeps its change flags: the next run merges them into the mirror again.
        mirror.Close();
        continue;
      }
    }
    mirror.Close();
    // The desktop database leaves with the mirror's stamp, sent or not: a next run that finds
    // another stamp on it knows that something else wrote it since (see DatabasePair.h). The
    // stamp and the cleared flags are one statement: a run stopped between them would leave the
    // last handheld's stamp over a log that lost its deleted entries, and that handheld's next
    // run would pair the rows by place one entry out.
    // EngineCall reports its own failure; the run goes on with the next step.
    (void)EngineCall(__LINE__, StampAndClear(desktopDb, newStamp),
                     "The desktop database '" + name + "' cannot be cleared and take its stamp", desktopDb);
    desktopDb.Close();

    DWORD mirrorStamp = 0;
    if (!EngineCall(__LINE__, mirror.GetStamp(&mirrorStamp), "The mirror of '" + name + "' has no stamp", mirror))
      continue;
    std::unique_ptr<RecordMap> map = BuildRecordMap(mirror);
    mirror.Close();
    if (!map) {
      Fail(__LINE__, "The record map of '" + name + "' cannot be built");
      continue;
    }
    map->kind = NOX_KIND_HANDHELD;
    RebuildHandheldTable(map.get());
    map->stamp = mirrorStamp;
    WriteMap(name, map.get());
  }
  mirror.Close();
  desktopDb.Close();
}

void Run::DesktopOverwritesHandheld() {
  int position = 0;
  std::vector<std::string> sent;
  for (const SyncDbEntry& entry : desktop.entries) {
    if (!entry.Used()) continue;
    const std::string base = entry.name.substr(0, entry.name.find('.'));
    if (!SetUpDesktop(RunFilePath(folder, entry.name), base) || !SetUpMirror(base)) continue;
    position = std::min(position + 10, 90);
    Step(Quoted("Translating database '%s'...", base), position);
    // The handheld's copy stays until its replacement is ready in the mirror.
    if (!CopyDatabaseFile(desktopDb, mirror, true, report)) {
      mirror.Close();
      desktopDb.Close();
      continue;
    }
    DWORD oldStamp = 0;
    if (!EngineCall(__LINE__, mirror.HotSyncClearRec(false), "The mirror of '" + base + "' cannot be cleared",
                    mirror) ||
        !EngineCall(__LINE__, mirror.GetStamp(&oldStamp), "The mirror of '" + base + "' has no stamp", mirror)) {
      mirror.Close();
      desktopDb.Close();
      continue;
    }
    mirror.Close();
    desktopDb.Close();
    DWORD desktopStamp = 0;
    if (!EngineCall(__LINE__, desktopDb.GetStamp(&desktopStamp), "The desktop database '" + base + "' has no stamp",
                    desktopDb))
      continue;
    // Past the desktop's stamp too, for the reason the write-back of a synchronisation gives.
    const DWORD newStamp = NextSyncStamp(oldStamp, desktopStamp);
    std::unique_ptr<RecordMap> map = BuildRecordMap(mirror);
    mirror.Close();
    if (!map) {
      Fail(__LINE__, "The record map of '" + base + "' cannot be built");
      continue;
    }
    map->kind = NOX_KIND_HANDHELD;
    RebuildHandheldTable(map.get());

    position = std::min(position + 5, 95);
    Step(Quoted("Writing database '%s' to Palm Device...", base), position);
    if (!SendMirror(base, oldStamp, newStamp)) continue;
    mirror.Close();
    sent.push_back(base);
    if (EngineCall(__LINE__, desktopDb.HotSyncClearRec(false),
                   "The desktop database '" + base + "' cannot be cleared", desktopDb))
      // EngineCall reports its own failure; the run goes on with the next step.
      (void)EngineCall(__LINE__, desktopDb.SetStamp(newStamp),
                       "The desktop database '" + base + "' cannot take its stamp", desktopDb);
    desktopDb.Close();
    map->stamp = newStamp;
    WriteMap(base, map.get());
  }
  // What the desktop does not have leaves the handheld last, and only after a run without failure.
  if (report.Failed()) return;
  for (const SyncDbEntry& entry : handheld.entries) {
    if (!entry.Used() || entry.kind != NOX_KIND_HANDHELD) continue;
    if (std::find(sent.begin(), sent.end(), entry.name) != sent.end()) continue;
    SyncCall(__LINE__, SyncDeleteDB(entry.name.c_str(), 0), "SyncDeleteDB", entry.name);
  }
}

void Run::HandheldOverwritesDesktop() {
  int position = 0;
  // Handheld databases found empty, as a HotSync cut off while writing one back leaves it: the
  // handheld had the database and lost its records to the cut, so the desktop's stays.
  std::vector<std::string> emptied;
  for (SyncDbEntry& entry : handheld.entries) {
    if (!entry.Used()) continue;
    const std::string name = entry.name;
    position = std::min(position + 8, 90);
    Step(Quoted("Downloading database '%s'...", name), position);
    BYTE handle = 0;
    const std::size_t failuresBefore = report.Failures().size();
    std::unique_ptr<RecordMap> map =
        DownloadHandheldDatabase(mirrorFolder, entry, &handle, creatorHH, mirror, card, &environment, report);
    if (!entry.Used()) emptied.push_back(name);
    bool done = map && report.Failures().size() == failuresBefore;
    if (done) {
      if (handle != 0) {
        SyncCall(__LINE__, SyncPurgeDeletedRecs(handle), "SyncPurgeDeletedRecs", name);
      } else {
        // EngineCall reports its own failure; the run goes on with the next step.
        (void)EngineCall(__LINE__, card.HotSyncClearRec(false), "The card database '" + name + "' cannot be cleared",
                         card);
      }
      CompactRecordMap(map.get());

      position = std::min(position + 15, 96);
      Step(Quoted("Translating database '%s'...", name), position);
      // The desktop database is replaced only now that its handheld copy is in the mirror.
      done = SetUpMirror(name) && SetUpDesktop(DesktopPath(name), name) &&
             CopyDatabaseFile(mirror, desktopDb, false, report);
      DWORD mirrorStamp = 0;
      if (done) {
        done = EngineCall(__LINE__, mirror.HotSyncClearRec(false), "The mirror of '" + name + "' cannot be cleared",
                          mirror) &&
               EngineCall(__LINE__, desktopDb.HotSyncClearRec(false),
                          "The desktop database '" + name + "' cannot be cleared", desktopDb) &&
               EngineCall(__LINE__, mirror.GetStamp(&mirrorStamp), "The mirror of '" + name + "' has no stamp",
                          mirror) &&
               EngineCall(__LINE__, desktopDb.SetStamp(mirrorStamp),
                          "The desktop database '" + name + "' cannot take its stamp", desktopDb);
      }
      mirror.Close();
      desktopDb.Close();
      if (done) {
        map->stamp = mirrorStamp;
        WriteMap(name, map.get());
      }
    }
    if (handle != 0) {
      if (done) SyncCall(__LINE__, SyncResetSyncFlags(handle), "SyncResetSyncFlags", name);
      SyncCall(__LINE__, SyncCloseDB(handle), "SyncCloseDB", name);
    } else {
      card.Close();
    }
    mirror.Close();
    SyncYieldCycles(1);
  }
  // What the handheld does not have leaves the desktop last, and only after a run without failure;
  // a database the handheld holds in an older copy stays as it is.
  if (report.Failed()) return;
  for (const SyncDbEntry& entry : desktop.entries) {
    if (!entry.Used()) continue;
    const bool onHandheld = std::any_of(handheld.entries.begin(), handheld.entries.end(), [&](const SyncDbEntry& h) {
      return h.Used() && h.name + kDatabaseExtension == entry.name;
    });
    const bool emptiedThere = std::any_of(emptied.begin(), emptied.end(), [&](const std::string& name) {
      return name + kDatabaseExtension == entry.name;
    });
    if (onHandheld || emptiedThere) continue;
    if (!SetUpDesktop(RunFilePath(folder, entry.name), entry.name)) continue;
    // EngineCall reports its own failure; the run goes on with the next step.
    (void)EngineCall(__LINE__, desktopDb.Drop(), "The desktop database '" + entry.name + "' cannot be deleted",
                     desktopDb);
  }
}

// Matches of `pattern` in `folder` (files only, in the search's order); false when the folder
// cannot be searched.
bool FindFiles(const std::string& folder, const std::string& pattern, std::vector<std::string>* names) {
  names->clear();
  WIN32_FIND_DATAA found{};
  HANDLE find = FindFirstFileA(RunFilePath(folder, pattern).c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names->emplace_back(found.cFileName);
  } while (FindNextFileA(find, &found));
  const bool complete = GetLastError() == ERROR_NO_MORE_FILES;
  FindClose(find);
  return complete;
}

void DeleteMatchingFiles(const std::string& folder, const std::string& pattern, RunReport& report) {
  std::vector<std::string> names;
  if (!FindFiles(folder, pattern, &names))
    report.Failure(kSourceUnit, __LINE__, "The folder '" + folder + "' cannot be searched for " + pattern);
  for (const std::string& name : names) {
    if (!NoxDeleteDatabaseFile(RunFilePath(folder, name).c_str()))
      report.Failure(kSourceUnit, __LINE__, "The file '" + name + "' cannot be deleted");
  }
}

// One box naming `items` under `header`, the first ones only when they are many.
void ShowItems(const std::vector<std::string>& items, const char* header, const char* caption, UINT icon) {
  std::string text = header;
  for (std::size_t i = 0; i < items.size() && i < kErrorLinesShown; ++i) text += "\n" + items[i];
  if (items.size() > kErrorLinesShown)
    text += "\n... and " + std::to_string(items.size() - kErrorLinesShown) + " more (see the error log)";
  MessageBoxA(nullptr, text.c_str(), caption, MB_OK | icon);
}

void ShowFailures(const RunReport& report) {
  ShowItems(report.Failures(), "The HotSync did not complete:", "Errors", MB_ICONERROR);
}

// Names what the run left alone on purpose, and what it replaced that the user may miss;
// nothing when there is neither.
void ShowSkippedAndNotes(const RunReport& report) {
  if (!report.SkippedItems().empty())
    ShowItems(report.SkippedItems(), "The HotSync left these handheld databases alone:", "Trimvantage",
              MB_ICONINFORMATION);
  if (!report.Notes().empty())
    ShowItems(report.Notes(), "The HotSync replaced handheld data:", "Trimvantage", MB_ICONWARNING);
}

}  // namespace

// --- The steps ---------------------------------------------------------------------------------------

bool ListDesktopDatabases(const std::string& runFolder, SyncDbList* list, RunReport& report) {
  *list = SyncDbList{};
  for (int slot = 0; slot < kSyncFirstDailySlot; ++slot) {
    const std::string name = std::string(kFixedNames[slot]) + kDatabaseExtension;
    if (FileExists(RunFilePath(runFolder, name))) UseEntry(list, slot, NOX_KIND_DESKTOP, name);
  }
  std::vector<std::string> names;
  if (!FindFiles(runFolder, std::string(kDailyDatabasePrefix) + "*" + kDatabaseExtension, &names)) {
    report.Failure(kSourceUnit, __LINE__, "The folder '" + runFolder + "' cannot be searched");
    return false;
  }
  bool complete = true;
  for (const std::string& name : names) {
    // Copies such as "DailyDB5 backup.wde" are not the plan's database.
    const std::size_t extension = name.size() - std::strlen(kDatabaseExtension);
    if (name.size() <= std::strlen(kDatabaseExtension) || name.compare(extension, std::string::npos, kDatabaseExtension) != 0 ||
        !PlanOf(name.substr(0, extension)))
      continue;
    const std::optional<int> slot = FreeDailySlot(*list);
    if (!slot) {
      report.Failure(kSourceUnit, __LINE__, "Too many daily databases on the desktop: '" + name + "' and later ones");
      complete = false;
      break;
    }
    UseEntry(list, *slot, NOX_KIND_DESKTOP, name);
  }
  return complete;
}

bool ListHandheldDatabases(const CSyncProperties& properties, CNoxEnvironment* environment, SyncDbList* list,
                           RunReport& report, std::vector<std::string>* unreadable) {
  *list = SyncDbList{};
  bool complete = true;
  auto place = [&](const std::string& name, NOX_KIND kind) {
    if (const std::optional<int> slot = FixedSlotOf(name)) {
      UseEntry(list, *slot, kind, name);
      return;
    }
    if (!PlanOf(name)) {
      // Only the product's own names become file names.
      report.Skipped(kSourceUnit, __LINE__, "The handheld database '" + name + "' is not one of Trimvantage's; skipped");
      return;
    }
    for (const SyncDbEntry& entry : list->entries)
      if (entry.name == name) return;  // a RAM database and a card file of one plan: the RAM one
    const std::optional<int> slot = FreeDailySlot(*list);
    if (!slot) {
      if (complete)
        report.Failure(kSourceUnit, __LINE__, "Too many daily databases on the handheld: '" + name + "' and others");
      complete = false;
      return;
    }
    UseEntry(list, *slot, kind, name);
  };

  SyncFindDbParams params;
  params.newSearch = true;
  params.creator = properties.creator;
  params.type = properties.dbType;
  for (;;) {
    SyncFindDbResult found;
    const SyncErr err = SyncFindDbByTypeCreator(params, &found);
    params.newSearch = false;
    if (err == SYNCERR_NOT_FOUND) break;
    const std::string name(found.name, strnlen(found.name, sizeof found.name));
    if (err == SYNCERR_DAMAGED && !name.empty() && !FixedSlotOf(name) && !PlanOf(name)) {
      report.Skipped(kSourceUnit, __LINE__,
                     "The handheld database '" + name + "' cannot be read (" + SyncErrorText(err) + "); skipped");
      continue;
    }
    if (err == SYNCERR_DAMAGED && !name.empty() && unreadable) {
      // One of ours: the run must not take it for missing and create it afresh, nor merge its
      // desktop side with nothing.
      report.Failure(kSourceUnit, __LINE__,
                     "The handheld database '" + name + "' cannot be read (" + SyncErrorText(err) +
                         "); it and its desktop database are left as they are. " +
                         SystemFailureWords(name, SyncSide::kHandheld, SyncSide::kDesktop, ERROR_FILE_CORRUPT));
      unreadable->push_back(name);
      continue;
    }
    if (err != SYNCERR_NONE) {
      // A database the search could not name might be one of ours.
      report.Failure(kSourceUnit, __LINE__,
                     (name.empty() ? std::string("The handheld's databases cannot be listed")
                                   : "The handheld database '" + name + "' cannot be read") +
                         " (" + SyncErrorText(err) + ")");
      return false;
    }
    place(name, NOX_KIND_HANDHELD);
  }
  SyncYieldCycles(1);

  if (environment && environment->GetCardVolume() != 0) {
    char folder[NOX_CARD_PATH_SIZE] = {};
    std::snprintf(folder, sizeof folder, "%s", environment->GetAppFolder());
    const int count = NoxCountCardFiles(environment->GetCardVolume(), folder, kCardExtension);
    std::vector<NOX_CARDFILE> files(static_cast<std::size_t>(std::max(count, 0)));
    int capacity = count;
    if (count > 0) NoxListCardFiles(environment->GetCardVolume(), folder, kCardExtension, &capacity, files.data());
    for (int i = 0; i < capacity && i < count; ++i) {
      const NOX_CARDFILE& file = files[static_cast<std::size_t>(i)];
      const std::string name(file.name, strnlen(file.name, sizeof file.name));
      // Files in folders below the application folder are not opened by name.
      if (std::string(file.path, strnlen(file.path, sizeof file.path)) != std::string(folder) + name + kCardExtension)
        continue;
      place(name, NOX_KIND_CARD);
    }
  }
  return complete;
}

void SetPairsAside(SyncDbList* desktop, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    auto& entries = desktop->entries;
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [&](const SyncDbEntry& e) { return e.Used() && WithoutExtension(e.name) == name; });
    if (found == entries.end()) continue;
    if (found - entries.begin() < kSyncFirstDailySlot) {
      *found = SyncDbEntry{};
      continue;
    }
    // The daily walk ends at the first free entry: the later ones close up.
    std::move(found + 1, entries.end(), found);
    entries.back() = SyncDbEntry{};
    desktop->count = std::max(desktop->count - 1, kSyncFirstDailySlot);
  }
}

void SortDailyEntries(SyncDbList& list) {
  auto first = list.entries.begin() + kSyncFirstDailySlot;
  auto last = std::find_if(first, list.entries.end(), [](const SyncDbEntry& e) { return !e.Used(); });
  std::stable_sort(first, last, [](const SyncDbEntry& a, const SyncDbEntry& b) {
    return PlanOf(WithoutExtension(a.name)).value_or(0) < PlanOf(WithoutExtension(b.name)).value_or(0);
  });
}

bool TestFilesInUse(const std::string& runFolder, const SyncDbList& desktop) {
  for (const SyncDbEntry& entry : desktop.entries) {
    if (!entry.Used()) continue;
    const std::string path = RunFilePath(runFolder, entry.name);
    if (!FileExists(path)) continue;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return true;
    CloseHandle(file);
  }
  return false;
}

void CheckConduitVersion(const std::string& dataFolder, RunReport& report) {
  if (const std::optional<std::string> version = GetSetting(kConduitVersionKey)) {
    if (std::strtol(version->c_str(), nullptr, 10) != static_cast<long>(kConduitVersion)) {
      DeleteMatchingFiles(dataFolder, std::string("*") + kMirrorExtension, report);
      DeleteMatchingFiles(dataFolder, std::string("*") + kRecordMapExtension, report);
    }
  }
  SetSetting(kConduitVersionKey, std::to_string(kConduitVersion).c_str());
}

void DropStaleMirrors(const std::string& dataFolder, const SyncDbList& handheld, RunReport& report) {
  for (int slot = 0; slot < handheld.count && slot < kSyncDbSlots; ++slot) {
    const SyncDbEntry& entry = handheld.entries[static_cast<std::size_t>(slot)];
    if (!entry.Used()) continue;
    const std::unique_ptr<RecordMap> map = ReadRecordMap(RunFilePath(dataFolder, entry.name, kRecordMapExtension));
    if (!map || map->kind == entry.kind) continue;
    if (std::string stays; !DeleteMirror(dataFolder, entry.name, &stays))
      report.Failure(kSourceUnit, __LINE__, "The file '" + stays + "' cannot be deleted");
  }
}

// --- The run -------------------------------------------------------------------------------------------

namespace {

// The desktop's databases listed; true (after saying so) when another program holds one of them.
bool DesktopHeldElsewhere(Run& run, bool* desktopListed) {
  *desktopListed = ListDesktopDatabases(run.folder, &run.desktop, run.report);
  if (!TestFilesInUse(run.folder, run.desktop)) return false;
  MessageBoxA(nullptr, "Database Files is opened by other programs, Please exit then retry the hotsync!",
              "Files Lock Error!", MB_OK);
  return true;
}

// An import stopped while it put its databases in place left them half old and half new; the
// program's next start would undo it over whatever this run merged into them. False (after
// saying so) when it cannot be settled; the desktop's list is made again when it was.
bool SettleStoppedImport(Run& run, bool* desktopListed) {
  const bool placementLeft = PlacementRecordLeft(run.folder);
  if (std::string unsettled; !RecoverPlacement(run.folder, &unsettled)) {
    LogConduitError(kSourceUnit, __LINE__, unsettled.c_str());
    MessageBoxA(nullptr, unsettled.c_str(), "Errors", MB_OK);
    return false;
  }
  if (placementLeft) *desktopListed = ListDesktopDatabases(run.folder, &run.desktop, run.report);
  return true;
}

// The handheld's databases listed, with the desktop's pairs of those that cannot be read set
// aside, both lists in plan order and the mirrors of another kind of database gone.
bool ListHandheldSide(Run& run) {
  std::vector<std::string> unreadable;
  const bool listed = ListHandheldDatabases(run.properties, &run.environment, &run.handheld, run.report, &unreadable);
  SetPairsAside(&run.desktop, unreadable);
  SyncYieldCycles(1);
  SortDailyEntries(run.desktop);
  SortDailyEntries(run.handheld);
  DropStaleMirrors(run.mirrorFolder, run.handheld, run.report);
  SyncYieldCycles(1);
  return listed;
}

void Branch(Run& run, int syncType) {
  switch (syncType) {
    case kSyncFast:
    case kSyncSlow: run.Synchronise(); break;
    case kSyncDesktopToHandheld: run.DesktopOverwritesHandheld(); break;
    case kSyncHandheldToDesktop: run.HandheldOverwritesDesktop(); break;
    default: break;
  }
}

// The conduit unregistered, the run's objects closed and what happened said: the run's result.
long EndRun(Run& run, CONDHANDLE conduit, ProgressWindow& window) {
  const SyncErr unregistered = SyncUnRegisterConduit(conduit);
  if (unregistered != SYNCERR_NONE)
    window.Failure(kSourceUnit, __LINE__,
                   "SyncUnRegisterConduit failed (" + SyncErrorText(unregistered) + ")");
  run.mirror.Close();
  run.desktopDb.Close();
  run.card.Close();
  ShowSkippedAndNotes(window);
  if (window.Failed()) {
    ShowFailures(window);
    return unregistered != SYNCERR_NONE ? unregistered : kRunFailed;
  }
  window.Progress("Hotsync Completely Successfully!", 100);
  return 0;
}

}  // namespace

long RunHotSync(ProgressFn progress, const CSyncProperties& properties) {
  if (properties.syncType == kSyncDoNothing) return 0;
  if (!progress) return kRunRefused;

  ProgressWindow window;
  window.Progress("Initialize Conduit Environment", 0);
  // Stamps from such a clock would stop the stamps' growth or make older files look newer.
  if (const std::optional<std::string> refusal = SyncClockRefusal()) {
    window.Failure(kSourceUnit, __LINE__, *refusal);
    ShowFailures(window);
    return kRunFailed;
  }
  CNoxEnvironment environment(kAppWord, SyncHostToHHDWord(properties.creator), true);
  auto fail = [&](int line, const std::string& text) {
    window.Failure(kSourceUnit, line, text);
    ShowFailures(window);
    return kRunFailed;
  };
  if (!environment.IsReady()) return fail(__LINE__, "The database engine cannot be started");
  // Without a card there are no card folders to make; every card database then says what failed.
  (void)environment.CreateCardFolders();

  const std::optional<std::string> installPath = GetInstallPath();
  if (!installPath || installPath->empty())
    return fail(__LINE__, "The install folder of Trimvantage is not recorded; reinstall the program");

  Run run(properties, *installPath, environment, window);
  run.creatorHH = SyncHostToHHDWord(properties.creator);
  bool desktopListed = false;
  if (DesktopHeldElsewhere(run, &desktopListed)) return kRunRefused;
  const SyncRunLock lock(run.folder);
  if (!lock.Held()) {
    MessageBoxA(nullptr,
                "A device synchronization or an import of Trimvantage is running. Please retry the HotSync when it "
                "has ended!",
                "Files Lock Error!", MB_OK);
    return kRunRefused;
  }
  if (!SettleStoppedImport(run, &desktopListed)) return kRunRefused;
  // What cut runs left beside the desktop's databases: no run writes those names but under the lock.
  std::string swept;
  SweepDesktopLeftovers(lock, run.folder, &swept);
  if (!swept.empty()) LogConduitError(kSourceUnit, __LINE__, swept.c_str());
  CheckConduitVersion(run.mirrorFolder, window);

  CONDHANDLE conduit = 0;
  if (const SyncErr err = SyncRegisterConduit(&conduit); err != SYNCERR_NONE) {
    window.Failure(kSourceUnit, __LINE__, "SyncRegisterConduit failed (" + SyncErrorText(err) + ")");
    MessageBoxA(nullptr, "Register Condiuit Error!", "Errors", MB_OK);
    return err;
  }
  const bool handheldListed = ListHandheldSide(run);
  // Lists that may miss a database would make the run take it for missing on one side.
  if (desktopListed && handheldListed) Branch(run, properties.syncType);
  return EndRun(run, conduit, window);
}

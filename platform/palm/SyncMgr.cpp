// The Sync Manager calls over the handheld's RAM database files. An open database lives in memory
// (a PdbDatabase) from its open to its close; the file is read once at open and written whole at
// close, so a call that fails, or a fault a test injects, leaves the file as it was.
#include "platform/palm/SyncMgr.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/palm/HandheldUser.h"
#include "platform/palm/PdbFile.h"
#include "platform/win/Prefix.h"
#include "platform/win/WinFile.h"
#include "platform/win/WinTime.h"

namespace {

// Handles therefore run from 1 to 12, and a thirteenth open is refused with SYNCERR_TOO_MANY_OPEN.
constexpr std::size_t kMaxOpen = 12;
// The file stores its record count in 16 bits, so a larger database could not be saved.
constexpr std::size_t kMaxRecords = 65535;
constexpr DWORD kMaxRecordSize = 65535;
// One conduit is registered at a time, so one fixed handle is enough.
constexpr CONDHANDLE kConduitHandle = 1;
constexpr BYTE kKnownModes = SYNC_MODE_READ | SYNC_MODE_WRITE | SYNC_MODE_EXCLUSIVE | SYNC_MODE_SECRET;
// The record bits a caller may see or set. The category shares the same byte in the file but
// travels in a field of its own.
constexpr BYTE kAttributeBits = SYNC_REC_DELETED | SYNC_REC_DIRTY | SYNC_REC_BUSY | SYNC_REC_SECRET;

// The calls work on `db` in memory; `changed` decides whether a close writes it back to `path`.
struct OpenDb {
  std::string path;  // the file it came from and goes back to
  palm::PdbDatabase db;
  BYTE mode = 0;
  bool changed = false;
  std::size_t nextModified = 0;  // where SyncReadNextModifiedRec looks next
};

// One entry of a database search: the database as its file says, or the error its file gave.
struct Found {
  // The database name, or the file name when the file gave an error. Sorting by it makes the
  // result order independent of the folder's listing order.
  std::string sortKey;
  SyncErr error = SYNCERR_NONE;
  SyncFindDbResult result;
};

// `count` rises with each call of the armed name until it reaches `nth`.
struct Fault {
  unsigned nth = 0;
  unsigned count = 0;
  bool ends = false;  // the process ends there instead
};

// The state all the calls share. A call takes the mutex on entry and holds it to its end, and the
// helpers taking a State expect it to be held. The mutex is not recursive, so a call must not call
// another one that locks.
struct State {
  std::mutex mutex;
  bool inSession = false;
  std::string user;
  std::string folder;
  bool registered = false;
  std::array<std::optional<OpenDb>, kMaxOpen> open;  // handle = index + 1
  std::vector<Found> search;
  std::size_t searchNext = 0;
  std::map<std::string, Fault> faults;
};

State& TheState() {
  static State* state = new State;  // never destroyed: calls may come while statics are torn down
  return *state;
}

// The armed fault of `call` fires on its nth call; it fires once.
bool Injected(State& s, const char* call) {
  // The calls ask this before they check their arguments or the session, so calls that would fail
  // anyway are counted too.
  auto it = s.faults.find(call);
  if (it == s.faults.end()) return false;
  // Armed with nth 3, the first two calls count up and go on as usual, and the third fires.
  if (++it->second.count < it->second.nth) return false;
  // As the host killed at this call: nothing more is written, nothing still open is saved.
  if (it->second.ends) std::_Exit(palm::sync::kEndedByFault);
  s.faults.erase(it);
  return true;
}

// Needs both a session and a registered conduit; after SyncUnRegisterConduit the calls refuse
// although the session goes on.
SyncErr Connected(const State& s) { return s.inSession && s.registered ? SYNCERR_NONE : SYNCERR_NOT_CONNECTED; }

// A database name: 1 to 31 bytes, looked at no further than its field's 32 bytes.
bool ValidName(const char* name, std::string* out) {
  if (!name) return false;
  // A result of 32 means no NUL was found within the field, and such a name is refused.
  const std::size_t length = strnlen(name, SYNC_DB_NAME_SIZE);
  if (length == 0 || length >= SYNC_DB_NAME_SIZE) return false;
  out->assign(name, length);
  return true;
}

// The handheld's clock counts seconds of local time from 1 January 1904.
std::uint32_t HandheldNow() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  namespace c = std::chrono;
  // Whole days between the two dates are turned into seconds and the time of day is added:
  // 00:01:00 on 2 January 1904 gives 86400 + 60 = 86460. No time zone is applied, and the 32-bit
  // result lasts until 2040.
  const c::sys_days today = c::year{now.wYear} / c::month{now.wMonth} / c::day{now.wDay};
  const c::sys_days epoch = c::year{1904} / c::January / 1;
  const auto seconds = (today - epoch).count() * 86400LL + now.wHour * 3600LL + now.wMinute * 60LL + now.wSecond;
  return static_cast<std::uint32_t>(seconds);
}

// Null for handle 0, one above 12 or a slot that is closed. The pointer leads into the table, so
// it holds only until the slot is reset.
OpenDb* Handle(State& s, BYTE handle) {
  if (handle == 0 || handle > kMaxOpen || !s.open[handle - 1]) return nullptr;
  return &*s.open[handle - 1];
}

OpenDb* OpenByName(State& s, const std::string& name) {
  for (auto& slot : s.open) {
    if (slot && slot->db.name == name) return &*slot;
  }
  return nullptr;
}

// Takes the lowest free slot, so the number of a closed handle is soon given out again.
std::optional<BYTE> FreeHandle(const State& s) {
  for (std::size_t i = 0; i < kMaxOpen; ++i) {
    if (!s.open[i]) return static_cast<BYTE>(i + 1);
  }
  return std::nullopt;
}

// SYNCERR_NONE when no file is at path, SYNCERR_ALREADY_EXISTS when one is, SYNCERR_IO when the
// folder cannot tell.
SyncErr Absent(const std::string& path) {
  std::error_code error;
  if (std::filesystem::exists(path, error)) return SYNCERR_ALREADY_EXISTS;
  // exists() answers false both for a missing file and for a failed query; only the error code
  // tells them apart.
  return error ? SYNCERR_IO : SYNCERR_NONE;
}

// Reads a database file: SYNCERR_NOT_FOUND when it is missing, SYNCERR_DAMAGED when it does not
// decode or is not the file of `name`, SYNCERR_IO when it cannot be read.
SyncErr LoadDatabase(const std::string& path, const std::string* name, palm::PdbDatabase* db) {
  // Asked first so that a missing file can be told from one that fails to load.
  const SyncErr absent = Absent(path);
  if (absent != SYNCERR_ALREADY_EXISTS) return absent == SYNCERR_NONE ? SYNCERR_NOT_FOUND : absent;
  std::string why;
  if (!palm::LoadPdbFile(path, db, &why)) {
    // A file that opens and still does not load is one that does not decode: damaged. One that
    // does not open is the file system's failure.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return SYNCERR_IO;
    CloseHandle(file);
    return SYNCERR_DAMAGED;
  }
  // A file whose header names another database is refused. The search passes null and compares the
  // file name itself.
  if (name && db->name != *name) return SYNCERR_DAMAGED;
  return SYNCERR_NONE;
}

SyncErr Save(OpenDb& open) {
  if (!open.changed) return SYNCERR_NONE;
  // The date and number are stamped on a copy, and the open database takes them over only after
  // the file is written. With number 7, a failed save leaves 7 and the retry stores 8, not 9.
  palm::PdbDatabase copy = open.db;
  copy.modificationDate = HandheldNow();
  ++copy.modificationNumber;
  std::string why;
  if (!palm::SavePdbFile(open.path, copy, &why)) {
    std::fprintf(stderr, "Sync Manager: %s\n", why.c_str());
    return SYNCERR_IO;
  }
  open.db = std::move(copy);
  open.changed = false;
  return SYNCERR_NONE;
}

// A secret record shows only through a handle opened with SYNC_MODE_SECRET. The calls report a
// hidden one as not found, just like a missing one.
bool Visible(const OpenDb& open, const palm::PdbRecord& record) {
  return !(record.attributes & palm::kRecSecret) || (open.mode & SYNC_MODE_SECRET);
}

// Fills the caller's record from `record` at `index`. A deleted record hands out no bytes; a
// record larger than the buffer hands out its size only.
SyncErr HandOut(const palm::PdbRecord& record, std::size_t index, SyncRecordInfo* info) {
  // These fields are filled before any failure, so a caller told SYNCERR_BUFFER_TOO_SMALL can read
  // recordSize and come back with a larger buffer.
  info->recordId = record.uniqueId;
  info->recordIndex = static_cast<WORD>(index);
  info->attributes = record.attributes & kAttributeBits;
  info->category = static_cast<short>(record.attributes & palm::kRecCategoryMask);
  if (record.attributes & palm::kRecDeleted) {
    info->recordSize = 0;
    return SYNCERR_RECORD_DELETED;
  }
  info->recordSize = static_cast<DWORD>(record.data.size());
  // An empty record needs no buffer, so a null one is accepted here.
  if (record.data.empty()) return SYNCERR_NONE;
  if (info->bufferSize < record.data.size()) return SYNCERR_BUFFER_TOO_SMALL;
  if (!info->buffer) return SYNCERR_BAD_ARG;
  std::memcpy(info->buffer, record.data.data(), record.data.size());
  return SYNCERR_NONE;
}

// The checks shared by the calls that change a database, in this order: session, handle, write
// mode. *out is set only when all three pass.
SyncErr Writable(State& s, BYTE handle, OpenDb** out) {
  if (SyncErr err = Connected(s)) return err;
  OpenDb* open = Handle(s, handle);
  if (!open) return SYNCERR_FILE_NOT_OPEN;
  if (!(open->mode & SYNC_MODE_WRITE)) return SYNCERR_READ_ONLY;
  *out = open;
  return SYNCERR_NONE;
}

// A unique id not in use, from the database's seed on; the seed moves past it.
std::optional<std::uint32_t> NewUniqueId(palm::PdbDatabase& db) {
  std::vector<std::uint32_t> used;
  used.reserve(db.records.size());
  for (const palm::PdbRecord& record : db.records) used.push_back(record.uniqueId);
  // Sorted so that each candidate costs a binary search instead of a pass over all the records.
  std::sort(used.begin(), used.end());
  // 0 is never given out, because SyncWriteRec takes it to mean a new record. A seed of 0 or one
  // over 24 bits starts again at 1.
  std::uint32_t id = db.uniqueIdSeed == 0 || db.uniqueIdSeed > palm::kPdbUniqueIdMax ? 1 : db.uniqueIdSeed;
  for (std::uint32_t tried = 0; tried < palm::kPdbUniqueIdMax; ++tried) {
    // With seed 5 and ids 5 and 6 in use, this returns 7 and leaves the seed at 8. After 0xFFFFFF
    // the search goes on at 1.
    if (!std::binary_search(used.begin(), used.end(), id)) {
      db.uniqueIdSeed = id == palm::kPdbUniqueIdMax ? 1 : id + 1;
      return id;
    }
    id = id == palm::kPdbUniqueIdMax ? 1 : id + 1;
  }
  return std::nullopt;
}

// A whole-database call on a database open for writing; `change` answers whether it changed
// anything.
SyncErr ChangeDatabase(const char* call, BYTE handle, const std::function<bool(OpenDb&)>& change) {
  State& s = TheState();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (Injected(s, call)) return SYNCERR_INJECTED;
  OpenDb* open = nullptr;
  if (SyncErr err = Writable(s, handle, &open)) return err;
  // The flag is only set here, never cleared, so a call that changes nothing does not cancel an
  // earlier change that still has to be saved.
  if (change(*open)) open->changed = true;
  return SYNCERR_NONE;
}

void CloseAll(State& s) {
  for (auto& slot : s.open) {
    // Closing everything at the end of a run: a save that fails has no caller left to hear it.
    if (slot) (void)Save(*slot);
    // Freed even after a failed save, so no handle lives on into the next session.
    slot.reset();
  }
}

}  // namespace

SyncErr SyncRegisterConduit(CONDHANDLE* handle) {
  State& s = TheState();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (Injected(s, "SyncRegisterConduit")) return SYNCERR_INJECTED;
  if (!handle) return SYNCERR_BAD_ARG;
  if (!s.inSession) return SYNCERR_NOT_CONNECTED;
  // A second registration is refused until the first is undone or a session begins or ends.
  if (s.registered) return SYNCERR_IN_USE;
  s.registered = true;
  *handle = kConduitHandle;
  return SYNCERR_NONE;
}

SyncErr SyncUnRegisterConduit(CONDHANDLE handle) {
  State& s = TheState();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (Injected(s, "SyncUnRegisterConduit")) return SYNCERR_INJECTED;
  if (SyncErr err = Connected(s)) return err;
  if (handle != kConduitHandle) return SYNCERR_BAD_ARG;
  // Open databases keep their slots. The calls refuse them until a conduit registers again, and
  // the session's end still saves them.
  s.registered = false;
  return SYNCERR_NONE;
}

SyncErr SyncFindDbByTypeCreator(const SyncFindDbParams& params, SyncFindDbResult* result) {
  State& s = TheState();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (Injected(s, "SyncFindDbByTypeCreator")) return SYNCERR_INJECTED;
  if (!result) return SYNCERR_BAD_ARG;
  if (SyncErr err = Connected(s)) return err;

  // A new search reads the whole folder into a sorted list; later calls hand out one entry each
  // and ignore the type and creator given then. Databases created or deleted meanwhile show up
  // only in the next new search.
  if (params.newSearch) {
    s.search.clear();
    s.searchNext = 0;
    std::error_code error;
    for (std::filesystem::directory_iterator it(s.folder, error), end; !error && it != end; it.increment(error)) {
      const std::string fileName = it->path().filename().string();
      // Skips a bare ".pdb" and also the ".pdb.tmp" files that a save writes.
      if (fileName.size() <= 4 || fileName.compare(fileName.size() - 4, 4, ".pdb") != 0) continue;
      Found found;
      palm::PdbDatabase db;
      found.error = LoadDatabase(it->path().string(), nullptr, &db);
      if (found.error == SYNCERR_NONE && palm::sync::DatabaseFileName(db.name) != fileName)
        found.error = SYNCERR_DAMAGED;  // a file no name would open
      // A damaged file takes its place in the results instead of ending the search. Type and
      // creator are not compared for it, and its name comes from the file name when that can be
      // turned back.
      if (found.error != SYNCERR_NONE) {
        found.sortKey = fileName;
        const std::string name = palm::sync::DatabaseNameOfFile(fileName);
        std::memcpy(found.result.name, name.data(), std::min(name.size(), SYNC_DB_NAME_SIZE - 1));
        s.search.push_back(std::move(found));
        continue;
      }
      // 0 as type or creator matches any.
      if ((params.type != 0 && db.type != params.type) || (params.creator != 0 && db.creator != params.creator))
        continue;
      if (const OpenDb* open = OpenByName(s, db.name)) db = open->db;  // what the handheld holds now
      found.sortKey = db.name;
      // The decoder accepts at most 31 bytes, so the name fits its field.
      std::memcpy(found.result.name, db.name.data(), db.name.size());
      found.result.cardNo = 0;
      found.result.creator = db.creator;
      found.result.type = db.type;
      found.result.recordCount = static_cast<WORD>(db.records.size());
      s.search.push_back(std::move(found));
    }
    // A listing that broke off is thrown away whole, so a later call cannot hand out half a folder
    // as if it were complete.
    if (error) {
      s.search.clear();
      return SYNCERR_IO;
    }
    std::sort(s.search.begin(), s.search.end(),
              [](const Found& a, const Found& b) { return a.sortKey < b.sortKey; });
  }
  if (s.searchNext >= s.search.size()) return SYNCERR_NOT_FOUND;
  // The position moves on before the entry's error is returned, so a damaged file is reported once
  // and the next call goes past it.
  const Found& found = s.search[s.searchNext++];
  *result = found.result;
  return found.error;
}

SyncErr SyncOpenDB(const char* name, int cardNo, BYTE* handle, BYTE mode) {
  State& s = TheState();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (Injected(s, "SyncOpenDB")) return SYNCERR_INJECTED;
  std::string dbName;
  // Unknown bits are refused, and read or write must be among the known ones: exclusive or secret
  // alone opens nothing.
  if (!handle || !ValidName(name, &dbName) || (mode & ~kKnownModes) ||
      !(mode & (SYNC_MODE_READ | SYNC_MODE_WRITE)))
    return SYNCERR_BAD_ARG;
  if (SyncErr err = Connected(s)) return err;
  if (cardNo != 0) return SYNCERR_NOT_FOUND;
  // Two copies of one file in memory would overwrite each other's changes when they close.
  if (OpenByName(s, dbName)) return SYNCERR_IN_USE;
  const std::optional<BYTE> free = FreeHandle(s);
  if (!free) return SYNCERR_TOO_MANY_OPEN;

  OpenDb open;
  open.path = s.folder + "/" + palm::sync::DatabaseFileName(dbName);
  open.mode = mode;
  // The slot is filled only after the load succeeds, so a failed open uses up no handle.
  if (SyncErr err = LoadDatabase(open.path, &dbName, &open.db)) return err;
  s.open[*free - 1] = std::move(open);
  *handle = *free;
  return SYNCERR_NONE;
}

SyncErr SyncCreateDB(SyncCreateDbRecord* record) {
  State& s = TheState();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (Injected(s, "SyncCreateDB")) return SYNCERR_INJECTED;
  std::string dbName;
  if (!record || !ValidName(record->name, &dbName) || record->cardNo != 0 || (record->flags & palm::kPdbResourceDb))
    return SYNCERR_BAD_ARG;
  if (SyncErr err = Connected(s)) return err;
  const std::string path = s.folder + "/" + palm::sync::DatabaseFileName(dbName);
  if (OpenByName(s, dbName)) return SYNCERR_ALREADY_EXISTS;
  // Passes on SYNCERR_ALREADY_EXISTS for a file that is there and SYNCERR_IO when the folder
  // cannot be asked.
  if (SyncErr err = Absent(path)) return err;
  // Looked for before the file is written; otherwise a full table would leave behind a new file
  // that the caller got no handle for.
  const std::optional<BYTE> free = FreeHandle(s);
  if (!free) return SYNCERR_TOO_MANY_OPEN;

  OpenDb open;
  open.path = path;
  open.mode = SYNC_MODE_READ | SYNC_MODE_WRITE;
  open.db.name = dbName;
  open.db.attributes = record->flags;
  open.db.version = record->version;
  open.db.creationDate = open.db.modificationDate = HandheldNow();
  open.db.type = record->type;
  open.db.creator = record->creator;
  std::string why;
  // The empty database reaches the disk at once, so it exists even if nothing is ever written to
  // it. `changed` stays false, so closing it untouched does not write it again.
  if (!palm::SavePdbFile(path, open.db, &why)) {
    std::fprintf(stderr, "Sync Manager: %s\n", why.c_str());
    return SYNCERR_IO;
  }
  s.open[*free - 1] = std::move(open);
  record->fileHandle = *free;
  return SYNCERR_NONE;
}

SyncErr SyncCloseDB(BYTE handle) {
  State& s = TheState();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (Injected(s, "SyncCloseDB")) return SYNCERR_INJECTED;
  if (SyncErr err = Connected(s)) return err;
  OpenDb* open = Handle(s, handle);
  if (!open) return SYNCERR_FILE_NOT_OPEN;
  // A database whose file could not be written stays open, so its changes are not lost: a
  // later close or the end of the session tries again.
  if (SyncErr err = Save(*open)) return err;
  s.open[handle - 1].reset();
  return SYNCERR_NONE;
}

SyncErr SyncDeleteDB(const char* name, int cardNo) {
  State& s = TheState();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (Injected(s, "SyncDeleteDB")) return SYNCERR_INJECTED;
  std::string dbName;
  if (!ValidName(name, &dbName)) return SYNCERR_BAD_ARG;
  if (SyncErr err = Connected(s)) return err;
  if (cardNo != 0) return SYNCERR_NOT_FOUND;
  // The close of an open database could write the deleted file back.
  if (OpenByName(s, dbName)) return SYNCERR_IN_USE;
  const std::string path = s.folder + "/" + palm::sync::DatabaseFileName(dbName);
  const SyncErr absent = Absent(path);
  if (absent != SYNCERR_ALREADY_EXISTS) return absent == SYNCERR_NONE ? SYNCERR_NOT_FOUND : absent;
  if (!DeleteFileA(path.c_str())) return SYNCERR_IO;
  return SYNCERR_NONE;
}

SyncErr SyncGetDBRecordCount(BYTE handle, WORD* count) {
  State& s = TheState();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (Injected(s, "SyncGetDBRecordCount")) return SYNCERR_INJECTED;
  if (!count) return SYNCERR_BAD_ARG;
  if (SyncErr err = Connected(s)) return err;
  // Counts every record held, deleted and hidden secret ones included, so an index below the count
  // can still give SYNCERR_NOT_FOUND.
  const OpenDb* open = Handle(s, handle);
  if (!open) return SYNCERR_FILE_NOT_OPEN;
  *count = static_cast<WORD>(open->db.records.size());
  return SYNCERR_NONE;
}

SyncErr SyncReadRecordByIndex(SyncRecordInfo* info) {
  State& s = TheState();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (Injected(s, "SyncReadRecordByIndex")) return SYNCERR_INJECTED;
  if (!info) return SYNCERR_BAD_ARG;
  if (SyncErr err = Connected(s)) return err;
  const OpenDb* open = Handle(s, info->fileHandle);
  if (!open) return SYNCERR_FILE_NOT_OPEN;
  if (info->recordIndex >= open->db.records.size()) return SYNCERR_NOT_FOUND;
  const palm::PdbRecord& record = open->db.records[info->recordIndex];
  // Tested before the busy bit, so a hidden record does not give itself away by being busy.
  if (!Visible(*open, record)) return SYNCERR_NOT_FOUND;
  if (record.attributes & palm::kRecBusy) return SYNCERR_RECORD_BUSY;
  return HandOut(record, info->recordIndex, info);
}

SyncErr SyncReadNextModifiedRec(SyncRecordInfo* info) {
  State& s = TheState();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (Injected(s, "SyncReadNextModifiedRec")) return SYNCERR_INJECTED;
  if (!info) return SYNCERR_BAD_ARG;
  if (SyncErr err = Connected(s)) return err;
  OpenDb* open = Handle(s, info->fileHandle);
  if (!open) return SYNCERR_FILE_NOT_OPEN;
  const auto& records = open->db.records;
  // The position belongs to the open database and starts at 0. A record rewritten behind it is not
  // handed out again until the database is reopened, but one appended later is.
  std::size_t index = open->nextModified;
  while (index < records.size() && (!(records[index].attributes & (palm::kRecDirty | palm::kRecDeleted)) ||
                                    !Visible(*open, records[index])))
    ++index;
  if (index >= records.size()) {
    open->nextModified = index;
    return SYNCERR_NOT_FOUND;
  }
  if (records[index].attributes & palm::kRecBusy) {
    open->nextModified = index + 1;  // reported, not handed out; the next call goes on after it
    return SYNCERR_RECORD_BUSY;
  }
  // For a deleted record the caller gets its id and attributes with size 0, and SYNCERR_NONE in
  // place of SYNCERR_RECORD_DELETED.
  SyncErr err = HandOut(records[index], index, info);
  if (err == SYNCERR_RECORD_DELETED) err = SYNCERR_NONE;  // a deleted record is a change like any other
  // A record the buffer could not take is handed out again by the next call.
  open->nextModified = err == SYNCERR_NONE ? index + 1 : index;
  return err;
}

SyncErr SyncWriteRec(SyncRecordInfo* info) {
  State& s = TheState();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (Injected(s, "SyncWriteRec")) return SYNCERR_INJECTED;
  if (!info) return SYNCERR_BAD_ARG;
  OpenDb* open = nullptr;
  if (SyncErr err = Writable(s, info->fileHandle, &open)) return err;
  // The category goes into the low four bits of the attribute byte; 16 would spill into 0x10, the
  // secret bit. A null buffer is fine for a record of size 0.
  if (info->category < 0 || info->category > 15 || (info->recordSize > 0 && !info->buffer)) return SYNCERR_BAD_ARG;
  if (info->recordSize > kMaxRecordSize) return SYNCERR_NO_SPACE;

  palm::PdbDatabase& db = open->db;
  palm::PdbRecord record;
  record.attributes = static_cast<std::uint8_t>((info->attributes & kAttributeBits) | info->category);
  // A deleted record keeps its id and nothing else.
  if (!(record.attributes & palm::kRecDeleted)) record.data.assign(info->buffer, info->buffer + info->recordSize);

  std::size_t index = 0;
  // Id 0 appends a new record. Any other id replaces that record whole and in place, attributes
  // included; an id that is not found is refused, not added.
  if (info->recordId == 0) {
    if (db.records.size() >= kMaxRecords) return SYNCERR_NO_SPACE;
    const std::uint32_t seed = db.uniqueIdSeed;
    const std::optional<std::uint32_t> id = NewUniqueId(db);
    if (!id) {
      db.uniqueIdSeed = seed;
      return SYNCERR_NO_SPACE;
    }
    record.uniqueId = *id;
    index = db.records.size();
    db.records.push_back(std::move(record));
  } else {
    auto it = std::find_if(db.records.begin(), db.records.end(),
                           [&](const palm::PdbRecord& r) { return r.uniqueId == info->recordId; });
    if (it == db.records.end() || !Visible(*open, *it)) return SYNCERR_NOT_FOUND;
    if (it->attributes & palm::kRecBusy) return SYNCERR_RECORD_BUSY;
    record.uniqueId = it->uniqueId;
    *it = std::move(record);
    index = static_cast<std::size_t>(it - db.records.begin());
  }
  open->changed = true;
  // Handed back so that the caller learns the id given to a new record and can use it in later
  // writes.
  info->recordId = db.records[index].uniqueId;
  info->recordIndex = static_cast<WORD>(index);
  return SYNCERR_NONE;
}

SyncErr SyncPurgeDeletedRecs(BYTE handle) {
  return ChangeDatabase("SyncPurgeDeletedRecs", handle, [](OpenDb& open) {
    auto& records = open.db.records;
    std::size_t before = 0;  // purged records ahead of the modified-record position
    // Counted before the erase, while the old indexes still hold. With deleted, live, deleted,
    // live and the position at 3, two purged records lie ahead of it; the position becomes 1,
    // where the last live record now stands.
    for (std::size_t i = 0; i < std::min(open.nextModified, records.size()); ++i)
      before += (records[i].attributes & palm::kRecDeleted) ? 1 : 0;
    const std::size_t count = records.size();
    std::erase_if(records, [](const palm::PdbRecord& r) { return (r.attributes & palm::kRecDeleted) != 0; });
    open.nextModified -= std::min(before, open.nextModified);
    return records.size() != count;
  });
}

SyncErr SyncPurgeAllRecs(BYTE handle) {
  return ChangeDatabase("SyncPurgeAllRecs", handle, [](OpenDb& open) {
    const bool any = !open.db.records.empty();
    open.db.records.clear();
    // No index is left to point at, so the search for modified records starts over with whatever
    // is added next.
    open.nextModified = 0;
    return any;
  });
}

SyncErr SyncResetSyncFlags(BYTE handle) {
  return ChangeDatabase("SyncResetSyncFlags", handle, [](OpenDb& open) {
    bool any = false;
    for (palm::PdbRecord& record : open.db.records) {
      any = any || (record.attributes & palm::kRecDirty);
      // Clears the dirty bit only. A deleted record keeps its mark and still counts as modified
      // until SyncPurgeDeletedRecs removes it.
      record.attributes &= static_cast<std::uint8_t>(~palm::kRecDirty);
    }
    return any;
  });
}

DWORD SyncHostToHHDWord(DWORD value) {
  // Lays the value out high byte first, whatever the host's own order, and reads those bytes back
  // as a host number. On a little-endian host 0x11223344 becomes 0x44332211, and a second call
  // restores it.
  std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
                           static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
  DWORD out = 0;
  std::memcpy(&out, bytes, sizeof out);
  return out;
}

// The argument is not used: the call does not wait, it only reports whether the conduit is still
// connected.
SyncErr SyncYieldCycles(WORD) {
  State& s = TheState();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (Injected(s, "SyncYieldCycles")) return SYNCERR_INJECTED;
  return Connected(s);
}

namespace palm::sync {

// Joins the name in unchecked. BeginSession tests it first, since a separator in it would lead to
// another folder.
std::string RamFolder(const std::string& user) { return win::PrefixPath() + "/handheld/" + user + "/ram"; }

std::string DatabaseFileName(const std::string& name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    // The ranges are spelled out so that the result does not depend on the locale. '%' is escaped
    // too, so two names never share a file. "To Do.x" becomes "To Do%2Ex.pdb".
    if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') || byte == '_' ||
        byte == '-' || byte == ' ') {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    }
  }
  return out + ".pdb";
}

// The reverse of DatabaseFileName. An empty result means that no database name leads to this file.
std::string DatabaseNameOfFile(const std::string& fileName) {
  static constexpr std::string_view kExtension = ".pdb";
  if (fileName.size() <= kExtension.size() || !fileName.ends_with(kExtension)) return {};
  std::string name;
  for (std::size_t i = 0; i + kExtension.size() < fileName.size(); ++i) {
    if (fileName[i] != '%') {
      name += fileName[i];
      continue;
    }
    // Both digits must stand before the extension; "a%4.pdb" is refused here.
    if (i + 2 + kExtension.size() >= fileName.size()) return {};
    unsigned value = 0;
    for (const char digit : fileName.substr(i + 1, 2)) {
      const std::size_t at = std::string_view("0123456789ABCDEF").find(digit);
      if (at == std::string_view::npos) return {};
      // "2E" gives 2 * 16 + 14 = 46, the dot. Lower-case digits are not found and refuse the name.
      value = value * 16 + static_cast<unsigned>(at);
    }
    name += static_cast<char>(value);
    i += 2;
  }
  // Only the one spelling DatabaseFileName gives stands for the name, and only a name it may have.
  std::string checked;
  // "a%41.pdb" fails because 'A' is written unescaped. A name holding %00 is cut short by c_str()
  // and so differs from `checked`.
  if (DatabaseFileName(name) != fileName || !ValidName(name.c_str(), &checked) || checked != name) return {};
  return name;
}

bool BeginSession(const std::string& user) {
  if (!palm::ValidUserName(user)) return false;
  State& s = TheState();
  std::lock_guard<std::mutex> lock(s.mutex);
  // Databases left open by an earlier session are saved first; each goes to the path it was opened
  // with, not to the new user's folder.
  CloseAll(s);
  const std::string folder = RamFolder(user);
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  // The result of creating the folder is not looked at; what counts is that a directory is there
  // now, new or old.
  if (!std::filesystem::is_directory(folder, error)) return false;
  s.inSession = true;
  s.user = user;
  s.folder = folder;
  s.registered = false;
  s.search.clear();
  s.searchNext = 0;
  return true;
}

void EndSession() {
  State& s = TheState();
  std::lock_guard<std::mutex> lock(s.mutex);
  // Saves what the conduit left open. Armed faults are not touched here and carry over into the
  // next session.
  CloseAll(s);
  s.inSession = false;
  s.registered = false;
  s.user.clear();
  s.folder.clear();
  s.search.clear();
  s.searchNext = 0;
}

void ArmFault(const std::string& call, unsigned nth) {
  State& s = TheState();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (nth == 0) {
    s.faults.erase(call);
    return;
  }
  // Arming a call again replaces its earlier fault and starts the count from zero.
  s.faults[call] = Fault{nth, 0, false};
}

void ArmProcessEnd(const std::string& call, unsigned nth) {
  State& s = TheState();
  std::lock_guard<std::mutex> lock(s.mutex);
  // Counts like ArmFault, but when it fires the process leaves through std::_Exit, without
  // destructors or a last save, so the files stay as they were at that call.
  s.faults[call] = Fault{nth, 0, true};
}

void DisarmFaults() {
  State& s = TheState();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.faults.clear();
}

}  // namespace palm::sync

// The handheld's database calls that a conduit makes during a HotSync, served from the handheld's
// RAM databases of the prefix: <prefix>/handheld/<user>/ram/, one Palm database file (.pdb) each.
//
// The HotSync host opens a session for one handheld user (palm::sync::BeginSession) before it
// calls the conduit and ends it afterwards; outside a session every call fails with
// SYNCERR_NOT_CONNECTED. A database is read from its file when it is opened or created and written
// back whole (a temporary file renamed over the old one) when it is closed, so the file on disk
// changes only at SyncCloseDB, SyncCreateDB and SyncDeleteDB, and a database left open when the
// session ends is written then.
//
// Record attributes keep their handheld meaning: a deleted record (SYNC_REC_DELETED) stays, with
// its unique id and no data, until SyncPurgeDeletedRecs removes it; a record changed on the
// handheld carries SYNC_REC_DIRTY until SyncResetSyncFlags clears it; a secret record is seen only
// by a database opened with SYNC_MODE_SECRET; a busy record is never handed out.
//
// Database names on the handheld are any text of 1 to 31 bytes without NUL; they are never used
// as a path as they stand: the file name of a database is its name with every byte that is not a
// letter, a digit, '_', '-' or a blank written as '%' and two hex digits, and ".pdb" appended.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win/WinTypes.h"

using SyncErr = std::int32_t;

inline constexpr SyncErr SYNCERR_NONE = 0;
inline constexpr SyncErr SYNCERR_NOT_CONNECTED = 0x4001;   // no session, or the conduit is not registered
inline constexpr SyncErr SYNCERR_BAD_ARG = 0x4002;         // a null pointer, an empty or too long name, a mode not known
inline constexpr SyncErr SYNCERR_NOT_FOUND = 0x4003;       // no such database, record or search result
inline constexpr SyncErr SYNCERR_FILE_NOT_OPEN = 0x4004;   // not an open database handle
inline constexpr SyncErr SYNCERR_ALREADY_EXISTS = 0x4005;  // SyncCreateDB of a name that exists
inline constexpr SyncErr SYNCERR_IN_USE = 0x4006;          // the database is open (delete, second open)
inline constexpr SyncErr SYNCERR_READ_ONLY = 0x4007;       // a write to a database opened without SYNC_MODE_WRITE
inline constexpr SyncErr SYNCERR_TOO_MANY_OPEN = 0x4008;   // more than 12 open databases
inline constexpr SyncErr SYNCERR_BUFFER_TOO_SMALL = 0x4009;  // the record does not fit the caller's buffer
inline constexpr SyncErr SYNCERR_RECORD_DELETED = 0x400A;  // a read by index of a deleted record
inline constexpr SyncErr SYNCERR_RECORD_BUSY = 0x400B;
inline constexpr SyncErr SYNCERR_NO_SPACE = 0x400C;        // 65,535 records, or a record over 65,535 bytes
inline constexpr SyncErr SYNCERR_DAMAGED = 0x400D;         // the database file does not decode
inline constexpr SyncErr SYNCERR_IO = 0x400E;              // the file could not be read or written
inline constexpr SyncErr SYNCERR_INJECTED = 0x40FF;        // a fault armed by a test (palm::sync::ArmFault)

// Open modes (bits).
inline constexpr BYTE SYNC_MODE_READ = 0x80;
inline constexpr BYTE SYNC_MODE_WRITE = 0x40;
inline constexpr BYTE SYNC_MODE_EXCLUSIVE = 0x20;
inline constexpr BYTE SYNC_MODE_SECRET = 0x10;

// Record attributes, as the .pdb file stores them.
inline constexpr BYTE SYNC_REC_DELETED = 0x80;
inline constexpr BYTE SYNC_REC_DIRTY = 0x40;
inline constexpr BYTE SYNC_REC_BUSY = 0x20;
inline constexpr BYTE SYNC_REC_SECRET = 0x10;

// Database flags of SyncCreateDB (the .pdb header's attribute word).
inline constexpr WORD SYNC_DB_BACKUP = 0x0008;

inline constexpr std::size_t SYNC_DB_NAME_SIZE = 32;  // 31 bytes and the NUL

using CONDHANDLE = DWORD;

// One record between a conduit and the handheld. The caller owns the buffer.
struct SyncRecordInfo {
  BYTE fileHandle = 0;
  DWORD recordId = 0;     // the record's unique id (24 bits); 0 in SyncWriteRec: a new record
  WORD recordIndex = 0;   // 0-based
  BYTE attributes = 0;    // SYNC_REC_* bits
  short category = 0;     // 0 to 15
  DWORD recordSize = 0;   // bytes of the record (out), or bytes to write (in)
  DWORD bufferSize = 0;   // room in buffer
  BYTE* buffer = nullptr;
};

// The record SyncCreateDB reads; the new database's handle comes back in its first field.
struct SyncCreateDbRecord {
  BYTE fileHandle = 0;  // out
  DWORD creator = 0;
  WORD flags = 0;       // SYNC_DB_* bits
  BYTE cardNo = 0;      // 0: the handheld's RAM
  char name[SYNC_DB_NAME_SIZE] = {};
  DWORD type = 0;
  WORD version = 0;
};

// A search of the handheld's databases by type and creator (either 0: any).
struct SyncFindDbParams {
  bool newSearch = true;  // true starts again from the first database, false continues
  DWORD creator = 0;
  DWORD type = 0;
};
struct SyncFindDbResult {
  char name[SYNC_DB_NAME_SIZE] = {};
  BYTE cardNo = 0;
  DWORD creator = 0;
  DWORD type = 0;
  WORD recordCount = 0;
};

// The conduit's session with the handheld; every other call needs it. Registering twice without
// unregistering fails with SYNCERR_IN_USE.
SyncErr SyncRegisterConduit(CONDHANDLE* handle);
SyncErr SyncUnRegisterConduit(CONDHANDLE handle);

// Databases in the order of their names' bytes; SYNCERR_NOT_FOUND after the last one. A file of
// the folder that does not decode (or that no database name would open) answers SYNCERR_DAMAGED
// in its turn, with result->name the database its file name stands for (empty when it stands for
// none) and nothing else known; continuing the search goes on after it.
SyncErr SyncFindDbByTypeCreator(const SyncFindDbParams& params, SyncFindDbResult* result);
SyncErr SyncOpenDB(const char* name, int cardNo, BYTE* handle, BYTE mode);
// Creates the database empty (read and write) and opens it; the record's fileHandle receives the
// handle.
SyncErr SyncCreateDB(SyncCreateDbRecord* record);
// A database whose file cannot be written (SYNCERR_IO) stays open with its changes, so that a
// later close or the end of the session tries again.
SyncErr SyncCloseDB(BYTE handle);
SyncErr SyncDeleteDB(const char* name, int cardNo);

// Records of the database, deleted ones included.
SyncErr SyncGetDBRecordCount(BYTE handle, WORD* count);
// The record at info->recordIndex: its id, attributes, category, size and bytes. A deleted record
// answers SYNCERR_RECORD_DELETED with its id and attributes; a secret one without
// SYNC_MODE_SECRET SYNCERR_NOT_FOUND; a record bigger than bufferSize SYNCERR_BUFFER_TOO_SMALL
// with recordSize set.
SyncErr SyncReadRecordByIndex(SyncRecordInfo* info);
// The next record after the previous one this call handed out since the database was opened that
// is dirty or deleted: index, id, attributes, size and (not for a deleted record) bytes.
// SYNCERR_NOT_FOUND after the last one. A busy record answers SYNCERR_RECORD_BUSY and is passed;
// a record too big for the buffer (SYNCERR_BUFFER_TOO_SMALL, recordSize set) is handed out again
// by the next call.
SyncErr SyncReadNextModifiedRec(SyncRecordInfo* info);
// recordId 0 appends a new record with a new unique id; another id replaces that record's bytes,
// attributes and category (a secret one only with SYNC_MODE_SECRET, a busy one never). A record
// written with SYNC_REC_DELETED keeps its id and no bytes. New ids are taken from the database's
// seed, skipping ids in use. The id and index come back in info.
SyncErr SyncWriteRec(SyncRecordInfo* info);
SyncErr SyncPurgeDeletedRecs(BYTE handle);
SyncErr SyncPurgeAllRecs(BYTE handle);
// Clears the dirty bit of every record.
SyncErr SyncResetSyncFlags(BYTE handle);

// A 32-bit value of the desktop in the handheld's (big-endian) byte order.
DWORD SyncHostToHHDWord(DWORD value);
// Lets the host breathe during a long step.
SyncErr SyncYieldCycles(WORD maxMilliseconds);

namespace palm::sync {

// The folder a user's RAM databases live in: <prefix>/handheld/<user>/ram.
std::string RamFolder(const std::string& user);
// The file name (without folder) of a database name, as the header comment says.
std::string DatabaseFileName(const std::string& name);
// The database name a file name stands for: the name whose DatabaseFileName it is; empty for none.
std::string DatabaseNameOfFile(const std::string& fileName);

// Starts the HotSync of `user` (a name palm::ValidUserName accepts); creates the folder when
// missing. False for a bad name or a folder that cannot be made. A session still running is ended
// first.
[[nodiscard]] bool BeginSession(const std::string& user);
// Writes every database still open and ends the session.
void EndSession();

// Test switch: the `nth` call (1-based, counted from arming) of the named Sync Manager function
// ("SyncWriteRec", ...) answers SYNCERR_INJECTED and does nothing.
void ArmFault(const std::string& call, unsigned nth);
// Test switch: the `nth` call of the named function ends the process at once with exit status
// kEndedByFault, as a host killed there would end.
inline constexpr int kEndedByFault = 137;
void ArmProcessEnd(const std::string& call, unsigned nth);
// The calls the two switches above count (a program refuses a switch naming any other).
inline constexpr const char* kFaultCalls[] = {
    "SyncRegisterConduit", "SyncUnRegisterConduit", "SyncFindDbByTypeCreator", "SyncOpenDB",
    "SyncCreateDB",        "SyncCloseDB",           "SyncDeleteDB",            "SyncGetDBRecordCount",
    "SyncReadRecordByIndex", "SyncReadNextModifiedRec", "SyncWriteRec",        "SyncPurgeDeletedRecs",
    "SyncPurgeAllRecs",    "SyncResetSyncFlags",    "SyncYieldCycles"};
void DisarmFaults();

}  // namespace palm::sync

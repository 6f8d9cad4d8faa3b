// One handheld database and its desktop mirror: the mirror ({run folder}\{name}.pde, an engine
// database in handheld byte order whose records are the handheld's records byte for byte) is
// brought up to date from the handheld (in full, or only the changed records once a record map
// agrees with it), and written back to the handheld whole.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "conduit/RecordMap.h"
#include "conduit/RunReport.h"
#include "conduit/SyncDbList.h"
#include "desktop/sync/PeerFiles.h"
#include "platform/palm/SyncMgr.h"
#include "platform/win/WinTypes.h"

class CNoxDatabase;
class CNoxEnvironment;

inline constexpr char kRecordMapExtension[] = ".dat";
inline constexpr std::uint32_t kProductCreator = 0x56333138;  // "V318"

// "{folder}\{name}{extension}" in Windows form (win::WindowsFormOf), a folder given as a native path
// (the HotSync user's) too.
std::string RunFilePath(const std::string& folder, const std::string& name, const char* extension = "");

// How every message of a HotSync gives a Sync Manager result: "Sync Manager error 0x400D".
std::string SyncErrorText(SyncErr err);
// "<call> failed for the handheld database '<name>' (Sync Manager error 0x....)".
std::string SyncFailure(const char* call, const std::string& name, SyncErr err);

// Deletes the mirror of the handheld database `name` in `folder` (with a journal left beside it)
// and its record map; false when one of them stays, its path in *stays.
[[nodiscard]] bool DeleteMirror(const std::string& folder, const std::string& name, std::string* stays);

// Brings the mirror of `entry` up to date. *handle receives the opened RAM database's handle (0
// for a card file or when nothing was opened). None when the handheld database cannot be opened
// or read (recorded in `report`), or when the handheld's copy is older than the mirror (the entry
// is then marked changed and the mirror kept). After a failure *handle is 0 and the handheld
// database closed again: its change marks stay for the next run, and this mirror is not to be
// written back in this run.
std::unique_ptr<RecordMap> DownloadHandheldDatabase(const std::string& runFolder, SyncDbEntry& entry, BYTE* handle,
                                                    DWORD creatorHH, CNoxDatabase& mirror, CNoxDatabase& card,
                                                    CNoxEnvironment* environment, RunReport& report);

// The 1-based index of the next record changed on the handheld after `lastIndex`, with its
// attributes, size and bytes (buffer of 65,536 bytes); 0 when there is none.
WORD NextModifiedRecord(BYTE handle, CNoxDatabase& card, WORD lastIndex, WORD* processed, BYTE* attributes,
                        WORD* size, BYTE* buffer);

// Writes every mirror record to the handheld database `handle` (a RAM database, emptied first), or
// with handle 0 replaces the card file of `card` with a copy of the mirror. False, recorded in
// `report`, when a step failed; the handheld database may then be incomplete, and the caller keeps
// the mirror's old stamp so that the next run sends it again.
[[nodiscard]] bool WriteHandheldDatabase(BYTE handle, CNoxDatabase* card, CNoxDatabase& mirror, RunReport& report);

// Replaces the target's file with a copy of the source in the byte order `handheldOrder` says;
// on failure logs, shows "Copy database Error!" and answers false. The target is a desktop file;
// the copy is made beside it and renamed over it, so a failed copy leaves the target as it was.
[[nodiscard]] bool CopyDatabaseFile(CNoxDatabase& source, CNoxDatabase& target, bool handheldOrder, RunReport& report);

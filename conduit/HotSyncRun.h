// One HotSync of the product databases: the lists of both sides, then the handheld overwritten by
// the desktop, the desktop by the handheld, or both synchronised record by record, with a small
// progress window of its own.
//
// A run says "Hotsync Completely Successfully!" only when every step succeeded; each failure is
// written to the error log as it happens and named in one "Errors" box at the end. Nothing is
// deleted before its replacement exists, and a side's change flags are cleared only once the other
// side holds the data, so a failed run loses nothing and the next one sends what is missing.
// Database names from the handheld are used in paths only when they are the product's own.
#pragma once

#include <string>
#include <vector>

#include "conduit/RunReport.h"
#include "conduit/SyncDbList.h"
#include "platform/palm/ConduitApi.h"

class CNoxEnvironment;

// A desktop database file held by another program, or a run without progress function.
inline constexpr long kRunRefused = -1;
// A step failed (reported to the user and in the error log).
inline constexpr long kRunFailed = -2;

// The run; 0 when every step succeeded, kRunRefused, kRunFailed, or the Sync Manager's code when
// registering or unregistering the conduit failed.
long RunHotSync(ProgressFn progress, const CSyncProperties& properties);

// --- The steps of a run ---------------------------------------------------------------------------

// The product databases of the run folder: FoodDB.wde, ExerDB.wde and UserDB.wde in entries 0 to
// 2 when they exist, then each DailyDB<plan>.wde in the order the folder search answers, kind
// desktop. False, recorded in `report`, when the folder cannot be searched or holds more daily
// databases than the list has entries (the list then holds the first ones).
[[nodiscard]] bool ListDesktopDatabases(const std::string& runFolder, SyncDbList* list, RunReport& report);

// The handheld's RAM databases of the properties' creator and type, and the engine files of the
// card's application folder when the environment holds a card. A name that is not one of the
// product's, and a database that cannot be read and is none of the product's (another
// program's), is skipped and named in `report`. A product database that cannot be read is a
// failure recorded in `report` and goes to `unreadable` (its name), so that the run leaves it and
// its desktop side alone; without `unreadable` it makes the list incomplete. False, recorded in
// `report`, when the search failed or found more daily databases than the list holds.
[[nodiscard]] bool ListHandheldDatabases(const CSyncProperties& properties, CNoxEnvironment* environment,
                                         SyncDbList* list, RunReport& report,
                                         std::vector<std::string>* unreadable = nullptr);

// Takes the desktop entries of the named handheld databases out of the desktop list (the daily
// ones closing up), so that the run touches neither side of those pairs.
void SetPairsAside(SyncDbList* desktop, const std::vector<std::string>& names);

// The daily entries (3 up to the first empty one) in ascending plan order.
void SortDailyEntries(SyncDbList& list);

// True when a listed desktop database exists and cannot be opened for reading (another program
// holds it).
[[nodiscard]] bool TestFilesInUse(const std::string& runFolder, const SyncDbList& desktop);

// A settings file written by another conduit version (ConduitVersion not 257) makes every mirror
// and record map of the data folder go; ConduitVersion becomes 257.
void CheckConduitVersion(const std::string& dataFolder, RunReport& report);

// Deletes the mirror and record map of each handheld entry whose map was written for another
// kind of handheld database (a RAM database that became a card file, or back).
void DropStaleMirrors(const std::string& dataFolder, const SyncDbList& handheld, RunReport& report);

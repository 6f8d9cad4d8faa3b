// After every handheld database was brought into its desktop mirror, the merge makes each mirror
// and its desktop product database agree, database by database in the order parents first, and
// then removes the desktop daily databases of plans that no longer exist.
#pragma once

#include <string>

#include "conduit/RunReport.h"
#include "conduit/SyncDbList.h"

class CNoxEnvironment;

struct MergeSwitches {
  bool food = true;
  bool exercise = true;
  bool user = true;
  bool daily = true;
};

// Marks changed the entries whose side it changed and inserts daily entries into either list, in
// plan order; a list with no free slot gets no new entry (the plan stays where it is, recorded).
// Each pair goes through the pair step of desktop/sync/DatabasePair.h: a database that does not
// open is a failure of its pair and stays as it is. Failures are
// recorded in `report`, and the pair's entries on both lists are marked mergeFailed: the run
// must then leave both files' change flags, so that the next run pairs the same rows again.
// The desktop databases are in `runFolder`, the mirrors in `mirrorFolder` (the HotSync user's).
void MergeDatabases(const MergeSwitches& switches, const std::string& runFolder, const std::string& mirrorFolder,
                    SyncDbList& desktop, SyncDbList& handheld, CNoxEnvironment* environment, int conflictRule,
                    RunReport& report);

// Deletes every DailyDB<n>.wde of the run folder whose plan n the desktop user database no longer
// holds (plan 0 stays), and such a plan's record map and mirror in `mirrorFolder`; only files named as a plan's daily
// database are touched. Removes nothing when the plan list cannot be read or the user
// database's merge failed (recorded in `report`).
void RemoveOldDailyDatabases(const std::string& runFolder, const std::string& mirrorFolder, const SyncDbList& desktop,
                             CNoxEnvironment* environment, RunReport& report);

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

// Marks changed the entries whose side it changed and inserts daily entries into either list.
// Failures are recorded in `report`; a table that failed keeps its change logs for the next run.
void MergeDatabases(const MergeSwitches& switches, const std::string& runFolder, SyncDbList& desktop,
                    SyncDbList& handheld, CNoxEnvironment* environment, int conflictRule, RunReport& report);

// Deletes every DailyDB<n>.wde of the run folder whose plan n the desktop user database no longer
// holds (plan 0 stays), with its record map and mirror. Removes nothing when the plan list cannot
// be read (recorded in `report`).
void RemoveOldDailyDatabases(const std::string& runFolder, const SyncDbList& desktop, CNoxEnvironment* environment,
                             RunReport& report);

// What an import stopped while it put the food database in place leaves in the desktop folder,
// for the tests of the programs that must settle it before they touch the databases: the live
// database set aside, the built one beside it or already under its name, and the record.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "desktop/data/DatabasePlacement.h"

namespace tv::test {

// An entry of a placement record ("aside" or "new") for the database `name` built as the file at
// `built` (a Windows or native path); empty when the file cannot be read.
inline std::string PlacementEntry(const char* word, const std::string& name, const std::string& built) {
  BuiltDatabasePrint print;
  if (!BuiltDatabaseChecksum(built, &print)) return {};
  char checksum[17];
  std::snprintf(checksum, sizeof checksum, "%016llx", static_cast<unsigned long long>(print.checksum));
  return std::string(word) + " " + name + " " + std::to_string(print.size) + " " + checksum + "\n";
}
inline std::string PlacementRecord(const std::vector<std::string>& entries) {
  std::string text = "Trimvantage placement 1\n";
  for (const std::string& entry : entries) text += entry;
  return text + "end\n";
}

struct StoppedImportCase {
  const char* what;
  bool builtInPlace;     // every built database has its name: the placement is finished, else undone
  const char* peerName;  // food group 2's name as the synced side changes it meanwhile
  const char* builtName;  // food group 1's name in the built database
};
inline constexpr StoppedImportCase kStoppedImportCases[] = {
    {"the built one not yet in place", false, "PEER UNDONE", "BUILT UNDONE"},
    {"the built one in place", true, "PEER FINISHED", "BUILT FINISHED"},
};

// The record of the food database's placement, built as the file at `built`.
inline std::string FoodPlacementRecord(const std::string& built) {
  return PlacementRecord({PlacementEntry("aside", "FoodDB.wde", built)});
}

// The files of the placement, and the sync lock's, none of which a settled folder keeps.
inline constexpr const char* kPlacementFiles[] = {"Import.placement", "FoodDB.wde.importing", "FoodDB.wde.before-import",
                                                  "Sync.lck"};

}  // namespace tv::test

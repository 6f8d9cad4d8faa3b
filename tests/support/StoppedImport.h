// What an import stopped while it put the food database in place leaves in the desktop folder,
// for the tests of the programs that must settle it before they touch the databases: the live
// database set aside, the built one beside it or already under its name, and the record.
#pragma once

namespace tv::test {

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

inline constexpr char kFoodPlacementRecord[] = "Trimvantage placement 1\naside FoodDB.wde\nend\n";

// The files of the placement, and the sync lock's, none of which a settled folder keeps.
inline constexpr const char* kPlacementFiles[] = {"Import.placement", "FoodDB.wde.importing", "FoodDB.wde.before-import",
                                                  "Sync.lck"};

}  // namespace tv::test

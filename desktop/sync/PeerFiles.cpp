/*
 * Decides by name alone which files count as peers of a desktop database and which tables a merge
 * visits in it.
 */
#include "desktop/sync/PeerFiles.h"

#include "desktop/data/ProgramFiles.h"
#include "desktop/sync/TableMerge.h"
#include "platform/palm/ConduitApi.h"
#include "platform/win/Prefix.h"

// Cuts four characters whatever they are; a name of four or fewer comes back whole, which also
// keeps the subtraction from wrapping.
std::string HandheldNameOf(const std::string& desktopName) {
  return desktopName.size() > 4 ? desktopName.substr(0, desktopName.size() - 4) : desktopName;
}

bool IsPeerFileOf(const std::string& desktopPath, const std::string& peerPath) {
  const std::string desktop = win::MapPath(desktopPath);
  const std::string peer = win::MapPath(peerPath);
  // The extension is added to the full path, so a device copy counts only in the desktop file's
  // own folder.
  if (peer == win::MapPath(desktopPath + kDeviceCopyExtension)) return true;
  const std::size_t desktopSlash = desktop.find_last_of('/');
  const std::size_t peerSlash = peer.find_last_of('/');
  if (desktopSlash == std::string::npos || peerSlash == std::string::npos) return false;
  const std::string folder = peer.substr(0, peerSlash);
  // The right name is not enough: "FoodDB.pde" in a folder that is neither the desktop's nor a
  // user's conduit folder is refused.
  return peer.substr(peerSlash + 1) == HandheldNameOf(desktop.substr(desktopSlash + 1)) + kMirrorExtension &&
         (folder == desktop.substr(0, desktopSlash) || palm::IsUserConduitFolder(folder));
}

std::span<const char* const> MergeTablesOf(const std::string& desktopName) {
  const std::string database = desktopName.ends_with(kDatabaseExtension) ? desktopName : desktopName + kDatabaseExtension;
  if (database == std::string(kFoodDatabaseName) + kDatabaseExtension) return kFoodMergeTables;
  if (database == std::string(kExerciseDatabaseName) + kDatabaseExtension) return kExerciseMergeTables;
  if (database == std::string(kUserDatabaseName) + kDatabaseExtension) return kUserMergeTables;
  if (ParseDailyDatabaseName(database, nullptr)) return kDailyMergeTables;
  return {};
}

// The work of File/Export and File/Import between the data folder and a folder the user chose,
// without the windows: the main window chooses the folder, shows the progress and the outcome,
// and ends the program.
//
// Nothing is lost by either: the export writes its Access files into the data folder, copies them
// to the chosen folder and removes exactly the files it wrote; the import builds each database
// beside the live ones under a name of its own and replaces the live databases only once every
// Access file was imported whole, never writing into the chosen folder. Both refuse the data folder
// itself as the chosen folder. Both close the four databases of the data manager first.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CDataManager;

// What a command did: the message for the user, and whether everything succeeded.
struct ExchangeOutcome {
  bool succeeded = false;
  std::string message;
};

// Called after each step with the progress position (0 to 100 and beyond).
using ExchangeProgress = std::function<void(int position)>;

// True when `folder` (a Windows path) names the data folder of `data`, however it is written.
[[nodiscard]] bool IsDataFolder(const CDataManager& data, const std::string& folder);
// The message that refuses the data folder as the chosen folder.
extern const char kDataFolderRefusedText[];

// Writes one Access file per product database (food, exercise, user, each plan's daily database)
// into `folder`, replacing files of the same names there.
ExchangeOutcome ExportDatabases(CDataManager& data, const std::string& folder, const ExchangeProgress& progress);

// Builds a database from every Access file of `folder` and, when all were imported whole, puts
// them in place of the data folder's databases of the same names: the product's databases all or
// none (desktop/data/DatabasePlacement.h), then each database of another name. A row of a product
// database that comes back with the key and values it had keeps the change flag it had
// (ImportChangeFlags.h). Then sets the product tables' keys and writes `stamp` as the sync stamp
// of every product database of the data folder, or one past the stamp of the database it replaces
// when `stamp` is not later, so that no sync peer holds the stamp of a rebuilt file. Holds
// the data folder's SyncRunLock throughout; while a sync holds it, the import is refused before
// anything is closed or changed.
ExchangeOutcome ImportDatabases(CDataManager& data, const std::string& folder, std::uint32_t stamp,
                                const ExchangeProgress& progress);

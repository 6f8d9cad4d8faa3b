#include "desktop/exchange/ExchangeCommands.h"

#include <strings.h>

#include <algorithm>
#include <filesystem>

#include "desktop/data/DataManager.h"
#include "desktop/data/DatabasePlacement.h"
#include "desktop/data/ProgramFiles.h"
#include "desktop/data/Statements.h"
#include "desktop/exchange/AccessExport.h"
#include "desktop/exchange/AccessImport.h"
#include "desktop/exchange/ImportChangeFlags.h"
#include "desktop/sync/DatabasePair.h"
#include "desktop/sync/SyncStamp.h"
#include "engine/Nox.h"
#include "engine/NoxClasses.h"
#include "engine/NoxStatements.h"
#include "platform/win/Prefix.h"
#include "platform/win/SyncRunLock.h"
#include "platform/win/WinFile.h"
#include "platform/win/WinShell.h"

const char kDataFolderRefusedText[] =
    "The chosen folder is the program's data folder. Please choose another folder for the Access files.";

namespace {

constexpr char kExportDoneText[] = "Export the data successfully, Please restart this program.";
constexpr char kImportDoneText[] = "Import the data successfully, Please restart this program.";
constexpr char kExportFailedText[] =
    "The export did not complete; these parts were not exported:";
constexpr char kImportFailedText[] =
    "The import did not complete, and the program's databases were left as they were. These parts could not be "
    "imported:";
constexpr char kPlacementLeftText[] =
    "The import did not complete, and the program's databases could not all be put back yet; the next start of the "
    "program puts them back as they were. These steps failed:";
constexpr char kKeysFailedText[] =
    "The Access files were imported and put in place, but these steps failed (keys, sync stamp, the removal of an "
    "earlier database, or the placing of a database of another name):";
constexpr char kTwoFilesText[] =
    "The import did not start: these files of the chosen folder would be one database of the program. Keep one of "
    "each, then import again:";
constexpr char kExportedHereText[] = "These files in the chosen folder are from this export:";
constexpr char kNoneExportedText[] = "No file in the chosen folder is from this export.";
constexpr char kSyncRunningText[] =
    "A synchronization of Trimvantage is running. Please retry the import when it has ended!";
constexpr char kRestartText[] = "Please restart this program.";
constexpr char kDatabaseType[] = "DATA";
constexpr char kAccessExtension[] = ".mdb";

struct KeyRule {
  const char* table;
  const char* keys;
};
constexpr KeyRule kExerciseKeys[] = {
    {"ExerciseGroup", "ExerciseGroupID"},
    {"ExerciseSubGroup", "ExerciseGroupID,ExerciseSubGroupID"},
    {"Exercise", "ExerciseGroupID,ExerciseSubGroupID,ExerciseName"},
    {"ExerciseSuit", "SuitID"},
    {"ExerciseSuitItem", "SuitID,ExerciseGroupID,ExerciseSubGroupID,ExerciseName"},
};
constexpr KeyRule kFoodKeys[] = {
    {"FoodGroup", "FoodGroupID"},
    {"FoodSubGroup", "FoodGroupID,FoodSubGroupID"},
    {"Food", "FoodGroupID,FoodSubGroupID,FoodName"},
    {"Meal", "MealID"},
    {"MealItem", "MealID,FoodGroupID,FoodSubGroupID,FoodName"},
};
constexpr KeyRule kUserKeys[] = {
    {"UserProfile", "UserID"},
    {"Program", "ProgramID"},
    {"DietSchedule", "ScheduleID"},
    {"DietScheduleItem", "ScheduleID,FoodName,FoodGroupID,FoodSubGroupID,DayNo,MealType"},
    {"DietSchdRS", "ProgramID,DietScheduleID"},
    {"ExerciseSchedule", "ScheduleID"},
    {"ExerciseScheduleItem", "ScheduleID,ExerciseName,ExerciseGroupID,ExerciseSubGroupID,DayNo"},
    {"ExerSchdRS", "ProgramID,ExerScheduleID"},
};
constexpr KeyRule kDailyKeys[] = {
    {"DailyDiet", "DietProgramID,DietDate,DietMealType,DietFoodName"},
    {"DailyExer", "ExerProgramID,ExerExerciseName,ExerDate"},
    {"DailySummary", "SumyProgramID,SumyDate"},
};

std::string InFolder(const std::string& folder, const std::string& name) { return folder + "\\" + name; }

void CloseDatabases(CDataManager& data) {
  data.FoodDatabase.CloseDatabase();
  data.ExerciseDatabase.CloseDatabase();
  data.UserDatabase.CloseDatabase();
  data.DailyDatabase.CloseDatabase();
}

std::string Lines(const char* heading, const std::vector<std::string>& lines, const char* end) {
  std::string text = heading;
  for (const std::string& line : lines) text += "\n" + line;
  if (end) text += std::string("\n") + end;
  return text;
}

// The file name with its extension replaced: "FoodDB.wde" -> "FoodDB.mdb".
std::string WithExtension(const std::string& name, const char* extension) {
  const std::size_t dot = name.rfind('.');
  return (dot == std::string::npos ? name : name.substr(0, dot)) + extension;
}

// The name an imported base name takes in the data folder: a product database's own spelling when
// it names one in other letter case, so that one database never becomes two files.
std::string DatabaseNameOf(const std::string& base) {
  for (const char* name : {kFoodDatabaseName, kExerciseDatabaseName, kUserDatabaseName}) {
    if (strcasecmp(base.c_str(), name) == 0) return name;
  }
  const std::size_t prefix = sizeof kDailyDatabasePrefix - 1;
  if (base.size() > prefix && strncasecmp(base.c_str(), kDailyDatabasePrefix, prefix) == 0) {
    const std::string daily = kDailyDatabasePrefix + base.substr(prefix);
    if (ParseDailyDatabaseName(daily, nullptr)) return daily;
  }
  return base;
}

// The Access files of a folder (names with extension), in the order the folder lists them.
std::vector<std::string> AccessFilesIn(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found{};
  HANDLE find = FindFirstFileA(InFolder(folder, std::string("*") + kAccessExtension).c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string name = found.cFileName;
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name.size() > 4) names.push_back(name);
  } while (FindNextFileA(find, &found));
  FindClose(find);
  return names;
}

std::string LastErrorText() { return win::ErrorSentence(GetLastError()); }

// Removes a built database that will not be put in place; one that stays is a stray file, named in
// the run's report, that the next import builds over.
void RemoveBuilt(const std::string& path, std::vector<std::string>* failures) {
  if (NoxDeleteDatabaseFile(path.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND) return;
  failures->push_back(path + ": it could not be removed: " + LastErrorText());
}

const KeyRule* KeyRulesOf(const std::string& name, std::size_t* count) {
  if (name == std::string(kExerciseDatabaseName) + kDatabaseExtension) {
    *count = std::size(kExerciseKeys);
    return kExerciseKeys;
  }
  if (name == std::string(kFoodDatabaseName) + kDatabaseExtension) {
    *count = std::size(kFoodKeys);
    return kFoodKeys;
  }
  if (name == std::string(kUserDatabaseName) + kDatabaseExtension) {
    *count = std::size(kUserKeys);
    return kUserKeys;
  }
  *count = std::size(kDailyKeys);
  return kDailyKeys;
}

// The sync stamp of the database at `path`; 0 when it is missing or cannot be read (a damaged
// one, which the import may be there to replace).
std::uint32_t StampOfReplaced(CDataManager& data, const std::string& path) {
  CNoxDatabase db;
  std::uint32_t stamp = 0;
  if (datalayer::FileIsMissing(path.c_str()) ||
      db.SetParams(kDataCreator, path.c_str(), kDatabaseType, &data.Environment) != NOX_OK ||
      db.GetStamp(&stamp) != NOX_OK) {
    return 0;
  }
  return stamp;
}

// Sets the keys of the product tables of the database `name` (at `path`) and writes `stamp`, or
// one past the stamp the file holds when that is not earlier; each step that fails leaves its line
// in *failures.
void FinishDatabase(CDataManager& data, const std::string& path, const std::string& name, std::uint32_t stamp,
                    std::vector<std::string>* failures) {
  CNoxDatabase db;
  if (db.SetParams(kDataCreator, path.c_str(), kDatabaseType, &data.Environment) != NOX_OK || db.Open() != NOX_OK) {
    failures->push_back(name + ": " + db.GetErrorText());
    return;
  }
  std::size_t count = 0;
  const KeyRule* rules = KeyRulesOf(name, &count);
  for (std::size_t i = 0; i < count; ++i) {
    if (NoxSetTableKeyByNames(db.GetHandle(), rules[i].table, rules[i].keys) != NOX_OK) {
      failures->push_back(name + ", table " + rules[i].table + ": " + db.GetErrorText());
    }
  }
  std::uint32_t held = 0;
  if (db.GetStamp(&held) != NOX_OK || db.SetStamp(StampPast(stamp, held)) != NOX_OK) {
    failures->push_back(name + ": " + db.GetErrorText());
  }
  if (db.Close() != NOX_OK) failures->push_back(name + ": " + db.GetErrorText());
}

// The pairs of Access files that would become one database of the data folder, whose names
// differ only in letter case there as they do on the system the files come from.
std::vector<std::string> FilesOfOneDatabase(const std::vector<std::string>& files) {
  std::vector<std::string> pairs;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string name = DatabaseNameOf(files[i].substr(0, files[i].size() - 4));
    for (std::size_t j = i + 1; j < files.size(); ++j) {
      if (strcasecmp(name.c_str(), DatabaseNameOf(files[j].substr(0, files[j].size() - 4)).c_str()) == 0) {
        pairs.push_back(files[i] + " and " + files[j]);
      }
    }
  }
  return pairs;
}

}  // namespace

bool IsDataFolder(const CDataManager& data, const std::string& folder) {
  std::error_code error;
  const std::filesystem::path chosen = win::MapPath(folder);
  const std::filesystem::path dataFolder = win::MapPath(data.DataFolder);
  if (std::filesystem::equivalent(chosen, dataFolder, error)) return true;
  // Folders that do not exist yet compare by their written form.
  return std::filesystem::weakly_canonical(chosen, error) == std::filesystem::weakly_canonical(dataFolder, error);
}

ExchangeOutcome ExportDatabases(CDataManager& data, const std::string& folder, const ExchangeProgress& progress) {
  CloseDatabases(data);
  progress(15);
  std::vector<std::string> failures;
  std::vector<std::string> written;  // the Access files this export wrote into the data folder
  std::vector<std::string> copied;   // the files of the chosen folder that are from this export

  // Exports one database and copies its Access file to the chosen folder, beside an earlier
  // export of it there, which it replaces only once the copy is whole.
  auto exportOne = [&](CNoxDatabase& database, const std::string& name) {
    const std::string accessName = WithExtension(name, kAccessExtension);
    const std::string accessPath = InFolder(data.DataFolder, accessName);
    ExchangeFailures exported;
    const bool whole = ExportToAccess(database, &exported);
    if (!datalayer::FileIsMissing(accessPath.c_str())) written.push_back(accessPath);
    for (const std::string& line : exported) failures.push_back(name + ": " + line);
    if (!whole) return;
    const std::string target = InFolder(folder, accessName);
    const bool earlier = FileExists(target);
    if (CopyFileWhole(accessPath, target)) {
      copied.push_back(accessName);
    } else {
      const std::string inTheWay = CopyInTheWayNote(accessName);
      failures.push_back(accessName + ": it could not be copied to the chosen folder: " + LastErrorText() + inTheWay +
                         (earlier ? " The earlier file of that name there was left as it was." : ""));
    }
  };

  // Positions after the food, exercise and user databases; each daily database adds 10.
  constexpr int kPositions[] = {50, 60, 70};
  const std::vector<std::string> files = DatabaseFileSet(data.DataFolder);
  CNoxDatabase* own[] = {&data.FoodDatabase.Database, &data.ExerciseDatabase.Database, &data.UserDatabase.Database};
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (i < std::size(own)) {
      exportOne(*own[i], files[i]);
      progress(kPositions[i]);
      continue;
    }
    CNoxDatabase daily;
    const std::string path = InFolder(data.DataFolder, files[i]);
    if (daily.SetParams(kDataCreator, path.c_str(), kDatabaseType, &data.Environment) != NOX_OK) {
      failures.push_back(files[i] + ": the path is too long");
    } else {
      exportOne(daily, files[i]);
    }
    progress(70 + 10 * static_cast<int>(i - 2));
  }

  // Only the files this export wrote go; others of the data folder stay.
  for (const std::string& path : written) {
    if (!DeleteFileA(path.c_str()) && !datalayer::FileIsMissing(path.c_str())) {
      failures.push_back(path + ": the temporary Access file could not be removed: " + LastErrorText());
    }
  }
  if (failures.empty()) return {true, kExportDoneText};
  std::string message = Lines(kExportFailedText, failures, nullptr) + "\n";
  message += copied.empty() ? kNoneExportedText : Lines(kExportedHereText, copied, nullptr);
  return {false, message + "\n" + kRestartText};
}

ExchangeOutcome ImportDatabases(CDataManager& data, const std::string& folder, std::uint32_t stamp,
                                const ExchangeProgress& progress) {
  // Held until the last rename is done: a sync would merge into a folder half old and half new,
  // and a sync or another copy of the program settling a placement would undo this one.
  const SyncRunLock lock(data.DataFolder);
  if (!lock.Held()) return {false, std::string(kSyncRunningText) + "\n" + kRestartText};
  CloseDatabases(data);
  progress(5);
  // A placement an earlier run left half done is settled first: this one's would rest on it.
  std::string unsettled;
  if (!RecoverPlacement(data.DataFolder, &unsettled)) return {false, unsettled + "\n" + kRestartText};
  const std::vector<std::string> files = AccessFilesIn(folder);
  if (const std::vector<std::string> pairs = FilesOfOneDatabase(files); !pairs.empty()) {
    return {false, Lines(kTwoFilesText, pairs, kRestartText)};
  }

  std::vector<std::string> failures;
  struct Built {
    std::string name;      // the database's file name
    std::string building;  // where it was built
  };
  std::vector<Built> built;
  int position = 5;
  for (const std::string& file : files) {
    const std::string name = DatabaseNameOf(file.substr(0, file.size() - 4)) + kDatabaseExtension;
    Built b{name, InFolder(data.DataFolder, name) + kBuildingSuffix};
    ExchangeFailures imported;
    if (!ImportFromAccess(InFolder(folder, file), b.building, DatabaseCreationSizes(name), &data.Environment,
                          &imported) &&
        imported.empty()) {
      imported.push_back("it could not be imported");
    }
    built.push_back(std::move(b));
    for (const std::string& line : imported) failures.push_back(file + ": " + line);
    position += 15;
    progress(position);
  }
  // A product database gets its keys and stamp while it is still apart, so that one lacking a
  // product table or holding rows its keys refuse is refused before anything is replaced. Its
  // stamp is past the one of the database it replaces, which every sync peer's is at most: a
  // clock in the second of the last sync (or behind it) would otherwise give it a peer's stamp,
  // and that peer would pair the rebuilt file's rows with its own by place. A row it brings back
  // as it was keeps the change flag it had, so that a sync does not take it for an edit of the
  // desktop's.
  if (failures.empty()) {
    for (const Built& b : built) {
      if (!IsProductDatabaseName(b.name)) continue;
      const std::string live = InFolder(data.DataFolder, b.name);
      const std::uint32_t replaced = StampOfReplaced(data, live);
      // A sync's merge left under way is told by the stamp that this replacement takes away.
      if (std::string error; SettleMerging(live, replaced, nullptr, &error) == CompanionResult::kFailed) {
        failures.push_back(b.name + ": " + error);
      }
      FinishDatabase(data, b.building, b.name, StampPast(stamp, replaced), &failures);
      if (failures.empty()) {
        ExchangeFailures flagged;
        if (!KeepFlagsOfUnchangedRows(live, b.building, &data.Environment, &flagged)) {
          for (const std::string& line : flagged) failures.push_back(b.name + ", " + line);
        }
      }
    }
  }
  if (!failures.empty()) {
    for (const Built& b : built) RemoveBuilt(b.building, &failures);
    return {false, Lines(kImportFailedText, failures, kRestartText)};
  }

  // The product's databases go in place all or none. A database of another name, which no program
  // of the product reads, follows on its own: the placement's record names only the product's, so
  // that a record found later never moves another file of the folder, which is the program's too.
  std::vector<std::string> names;
  for (const Built& b : built) {
    if (IsProductDatabaseName(b.name)) names.push_back(b.name);
  }
  switch (PlaceBuiltDatabases(data.DataFolder, names, &failures)) {
    case Placement::kPlaced:
      break;
    case Placement::kUndone:
      for (const Built& b : built) RemoveBuilt(b.building, &failures);
      return {false, Lines(kImportFailedText, failures, kRestartText)};
    case Placement::kLeft:
      for (const Built& b : built) {
        if (!IsProductDatabaseName(b.name)) RemoveBuilt(b.building, &failures);
      }
      return {false, Lines(kPlacementLeftText, failures, kRestartText)};
  }
  for (const Built& b : built) {
    if (IsProductDatabaseName(b.name)) continue;
    const std::string live = InFolder(data.DataFolder, b.name);
    if (!NoxReplaceDatabaseFile(b.building.c_str(), live.c_str())) {
      failures.push_back(live + ": it could not be put in place: " + LastErrorText());
      RemoveBuilt(b.building, &failures);
    }
  }

  for (const std::string& name : DatabaseFileSet(data.DataFolder)) {
    const bool imported =
        std::any_of(built.begin(), built.end(), [&name](const Built& b) { return b.name == name; });
    if (!imported) FinishDatabase(data, InFolder(data.DataFolder, name), name, stamp, &failures);
  }
  if (!failures.empty()) return {false, Lines(kKeysFailedText, failures, kRestartText)};
  return {true, kImportDoneText};
}

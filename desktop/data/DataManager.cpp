// The data manager.
#include "desktop/data/DataManager.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <optional>

#include "desktop/data/DatabasePlacement.h"
#include "desktop/data/ProgramFiles.h"
#include "engine/NoxClasses.h"
#include "engine/NoxEnvironment.h"
#include "engine/NoxTypes.h"
#include "platform/win/SyncRunLock.h"
#include "platform/win/WinFile.h"
#include "platform/win/WinProcess.h"

namespace {

constexpr char kHeldSentence[] =
    "Trimvantage is already running on these databases, or another program is using them. Close it, then start "
    "Trimvantage again.";

constexpr char kPlacementBusyText[] =
    "An import or a synchronization of Trimvantage is running on these databases. Start Trimvantage again when it "
    "has ended.";

}  // namespace

CDataManager::CDataManager() : Environment(kAppFolderName, kDataCreator, true) {
  DWORD length = GetModuleFileNameA(nullptr, DataFolder, sizeof DataFolder);
  if (length == 0 || length >= sizeof DataFolder) DataFolder[0] = '\0';
  if (char* backslash = std::strrchr(DataFolder, '\\')) *backslash = '\0';
}

CDataManager::CDataManager(const char* dataFolder) : Environment(kAppFolderName, kDataCreator, true) {
  // A folder that does not fit leaves none, so every open fails on its path instead of using
  // some other folder.
  if (!SetDataFolder(dataFolder)) DataFolder[0] = '\0';
}

CDataManager::~CDataManager() {
  UserDatabase.CloseDatabase();
  DailyDatabase.CloseDatabase();
  DailyDatabase.ExerciseDatabase = nullptr;
  DailyDatabase.FoodDatabase = nullptr;
  DailyDatabase.UserDatabase = nullptr;
  DailyDatabase.Calculator = nullptr;
  ExerciseDatabase.CloseDatabase();
  // The members go in reverse order: the food database's handle closes with it, and the
  // environment goes last, after every handle bound to it.
}

bool CDataManager::SetDataFolder(const char* folder) {
  if (!folder || std::strlen(folder) >= sizeof DataFolder) return false;
  std::snprintf(DataFolder, sizeof DataFolder, "%s", folder);
  return true;
}

bool CDataManager::BuildPath(char* path, std::size_t size, const char* name) const {
  return datalayer::FitsWhole(std::snprintf(path, size, "%s\\%s%s", DataFolder, name, kDatabaseExtension), size);
}

NOX_ERR CDataManager::OpenDailyDatabase(const char* name) {
  char path[kDataFolderSize + 64];
  // A path the handle cannot hold is refused by its parameters, with the daily database's texts.
  if (!BuildPath(path, sizeof path, name)) path[0] = '\0';
  return DailyDatabase.OpenDatabase(kDataCreator, path, kDataType, &Environment, ErrorText);
}

NOX_ERR CDataManager::OpenDatabases() {
  char path[kDataFolderSize + 64];
  FailedDatabase.clear();
  PlacementText.clear();
  FailedReason.clear();
  const auto failed = [&](NOX_ERR err) {
    FailedDatabase = path;
    if (const char* refusal = Environment.GetOpenRefusal()) FailedReason = refusal;
    return err;
  };
  // An import stopped while it put its databases in place left some old and some new, or one
  // missing, which the opens below would take or create anew. A live import of another copy of the
  // program, or a sync, holds the folder's sync lock for its whole run: its files (an import's
  // databases being built, a sync's pair) are not this start's to settle or to open, so the start
  // takes the lock until its databases are open, or is refused before it changes anything.
  const auto refused = [&] {
    datalayer::SetErrorText(ErrorText, PlacementText.c_str());
    FailedDatabase = std::string(DataFolder) + "\\" + kPlacementRecordName;
    return NOX_ERR_OPEN_DB;
  };
  const SyncRunLock starting(DataFolder);
  // Nothing is written, the diagnostic log included: the folder is the other program's now. A lock
  // that cannot be taken for another reason (a folder that is not there) leaves the opens below to
  // fail with their own sentences.
  if (starting.HeldElsewhere()) {
    PlacementText = kPlacementBusyText;
    return refused();
  }
  if (!RecoverPlacement(DataFolder, &PlacementText)) {
    datalayer::LogText(PlacementText.c_str());
    return refused();
  }
  // The plans' daily database files, which go with their plans, are in the data folder.
  UserDatabase.DataFolder = DataFolder;
  if (!BuildPath(path, sizeof path, kUserDatabaseName)) path[0] = '\0';
  if (const NOX_ERR err = UserDatabase.OpenDatabase(kDataCreator, path, kDataType, &Environment, ErrorText)) {
    return failed(err);
  }
  if (!BuildPath(path, sizeof path, DailyDatabaseName(CurrentPlan.ProgramID).c_str())) path[0] = '\0';
  if (const NOX_ERR err = OpenDailyDatabase(DailyDatabaseName(CurrentPlan.ProgramID).c_str())) return failed(err);
  if (!BuildPath(path, sizeof path, kFoodDatabaseName)) path[0] = '\0';
  if (const NOX_ERR err = FoodDatabase.OpenDatabase(kDataCreator, path, kDataType, &Environment, ErrorText)) {
    return failed(err);
  }
  if (!BuildPath(path, sizeof path, kExerciseDatabaseName)) path[0] = '\0';
  if (const NOX_ERR err = ExerciseDatabase.OpenDatabase(kDataCreator, path, kDataType, &Environment, ErrorText)) {
    return failed(err);
  }
  DailyDatabase.UserDatabase = &UserDatabase;
  DailyDatabase.ExerciseDatabase = &ExerciseDatabase;
  DailyDatabase.FoodDatabase = &FoodDatabase;
  DailyDatabase.Calculator = &Calculator;
  FoodDatabase.Calculator = &Calculator;
  UserDatabase.DailyDatabase = &DailyDatabase;
  UserDatabase.Calculator = &Calculator;
  return NOX_OK;
}

bool CDataManager::ChangeDailyDatabase(const char* name) {
  if (!name || name[0] == '\0' || std::strlen(name) >= 30) return false;
  DailyDatabase.CloseDatabase();
  return OpenDailyDatabase(name) == NOX_OK;
}

bool CDataManager::ModifyPlan(const ProgramRec& newRec, const ProgramRec& oldRec) {
  char path[kDataFolderSize + 64];
  if (!BuildPath(path, sizeof path, DailyDatabaseName(newRec.ProgramID).c_str())) path[0] = '\0';
  if (DailyDatabase.Database.IsOpen() && DailyDatabase.OpenPath() == path) {
    return UserDatabase.Prg_Modify(&newRec, oldRec);
  }
  CDailyDB planDaily;
  if (planDaily.OpenDatabase(kDataCreator, path, kDataType, &Environment, ErrorText) != NOX_OK) return false;
  planDaily.UserDatabase = &UserDatabase;
  planDaily.ExerciseDatabase = &ExerciseDatabase;
  planDaily.FoodDatabase = &FoodDatabase;
  planDaily.Calculator = &Calculator;
  CDailyDB* const open = UserDatabase.DailyDatabase;
  UserDatabase.DailyDatabase = &planDaily;
  const bool modified = UserDatabase.Prg_Modify(&newRec, oldRec);
  UserDatabase.DailyDatabase = open;
  planDaily.CloseDatabase();
  return modified;
}

bool CDataManager::DatabasesHeldElsewhere() {
  struct Held {
    const char* name;
    const CNoxDatabase& database;
  };
  const Held files[] = {{kUserDatabaseName, UserDatabase.Database},
                        {kFoodDatabaseName, FoodDatabase.Database},
                        {kExerciseDatabaseName, ExerciseDatabase.Database}};
  for (const Held& file : files) {
    char path[kDataFolderSize + 64];
    if (file.database.IsOpen() || !BuildPath(path, sizeof path, file.name) || !win::HeldUnshared(path)) continue;
    datalayer::SetErrorText(ErrorText, kHeldSentence);
    return true;
  }
  // An import or a sync holds the folder between the databases it opens, too.
  if (SyncRunLockHeld(DataFolder)) {
    datalayer::SetErrorText(ErrorText, kPlacementBusyText);
    return true;
  }
  return false;
}

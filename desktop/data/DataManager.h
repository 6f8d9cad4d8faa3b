// The data manager: the one object that owns the desktop program's engine environment, its four
// database objects (user, daily, food and exercise), the calculator, the current user and plan,
// the shared error text and the data folder for the whole run. The rules every data-layer
// operation shares (the statement buffer, how a failure is reported, how a database file is
// opened) are below it, in desktop/data/Statements.h.
//
// Ownership: the data manager owns everything it holds; the database objects borrow its error
// text, calculator and each other through pointers it sets.
// Failures: an operation leaves a technical text in ErrorText, writes it to the diagnostic log,
// then leaves a sentence for the user there, and answers false or an engine code.
#pragma once

#include <cstddef>
#include <string>

#include "desktop/data/Calculator.h"
#include "desktop/data/DailyDB.h"
#include "desktop/data/ExerDB.h"
#include "desktop/data/FoodDB.h"
#include "desktop/data/Statements.h"
#include "desktop/data/UserDB.h"
#include "engine/NoxClasses.h"
#include "engine/NoxEnvironment.h"

inline constexpr std::size_t kDataFolderSize = 260;  // 259 characters and the terminator
inline constexpr char kAppFolderName[] = "Trimvantage";

class CDataManager {
 public:
  // The data folder is the folder of the running program.
  CDataManager();
  // The data folder is `dataFolder` (tests, tools); see SetDataFolder.
  explicit CDataManager(const char* dataFolder);
  // Closes the user, daily and exercise databases, then the food database and the environment go.
  ~CDataManager();
  CDataManager(const CDataManager&) = delete;
  CDataManager& operator=(const CDataManager&) = delete;

  // Holds the data folder's SyncRunLock until the opens below are done: while another program (an
  // import, a sync) holds it, answers 1320 at once, having written nothing, with the sentence in
  // PlacementText. Then finishes or undoes an import's placement of databases that a stopped run
  // left in the data folder (desktop/data/DatabasePlacement.h); when that fails, answers 1320 with
  // the whole sentence in PlacementText and the record's path in FailedDatabase, having opened
  // nothing.
  // Then opens the user database, the daily database of CurrentPlan, the food and the exercise
  // catalogues, in this order, creating the first two when missing; stops at the first failure
  // (the earlier ones stay open) and answers its code, with that object's sentence in ErrorText,
  // the path of the file that did not open in FailedDatabase and, when the engine refused it for
  // a rollback journal beside it that it cannot verify, the engine's words in FailedReason.
  // Then lends the objects each other and the calculator.
  [[nodiscard]] NOX_ERR OpenDatabases();
  // Closes the daily database and opens or creates "<DataFolder>\<name>.wde". False at once for no
  // name or one of 30 characters or more; false when the open fails (ErrorText says why).
  [[nodiscard]] bool ChangeDailyDatabase(const char* name);
  // Writes the changed plan (CUserDB::Prg_Modify) with its day rows in the plan's own daily
  // database, whichever daily database is open: another plan's file stays open and untouched,
  // and the plan's file is opened beside it for the change and closed again.
  [[nodiscard]] bool ModifyPlan(const ProgramRec& newRec, const ProgramRec& oldRec);
  // True when another program - another copy of this one, or a sync - holds the user, food or
  // exercise database of the data folder, or when an import or a sync holds the folder's
  // SyncRunLock, with a sentence for the user in ErrorText. Databases
  // this data manager has open do not count. Nothing is written, the diagnostic log included: its
  // file belongs to the program that holds the databases.
  [[nodiscard]] bool DatabasesHeldElsewhere();

  // A folder without its trailing backslash, at most 259 characters; false (folder unchanged)
  // for none or a longer one.
  [[nodiscard]] bool SetDataFolder(const char* folder);

  CNoxEnvironment Environment;
  CFoodDB FoodDatabase;
  CExerDB ExerciseDatabase;
  CDailyDB DailyDatabase;
  CUserDB UserDatabase;
  CCalculator Calculator;
  UserProfileRec CurrentUser{};
  ProgramRec CurrentPlan{};
  char ErrorText[kErrorTextSize] = {};
  char DataFolder[kDataFolderSize] = {};
  std::string FailedDatabase;
  // Why OpenDatabases could not finish or undo an interrupted placement; empty otherwise.
  std::string PlacementText;
  std::string FailedReason;

 private:
  // "<DataFolder>\<name>.wde" into `path`; false when it would not fit.
  bool BuildPath(char* path, std::size_t size, const char* name) const;
  NOX_ERR OpenDailyDatabase(const char* name);
};

// The program's one data manager, built after the application object and destroyed before it
// (see desktop/data/TrackerApp.h).
extern CDataManager& theDataManager;

// The exercise catalogue ExerDB.wde: exercise groups, subgroups and exercises delivered with the
// program, and the exercise sets the user composes. The catalogue is never created here: a
// missing file fails the open. The exercise set tables are created when the file lacks them.
//
// Ownership: CExerDB owns its engine handle and borrows the error text from the data manager.
// Failures follow the data layer's convention (desktop/data/DataManager.h).
#pragma once

#include <cstdint>

#include "engine/NoxClasses.h"

class CExerDB {
 public:
  CExerDB() = default;
  ~CExerDB();
  CExerDB(const CExerDB&) = delete;
  CExerDB& operator=(const CExerDB&) = delete;

  // Opens the file at `path` and adds the exercise set tables it lacks; 0 or the failing step's
  // engine code, with "Required databases not found. Please reinstall the program!" in the
  // error text.
  NOX_ERR OpenDatabase(std::uint32_t creator, const char* path, const char* type, CNoxEnvironment* environment,
                       char* errorText);
  void CloseDatabase();

  CNoxDatabase Database;
  char* ErrorText = nullptr;
};

// The food catalogue FoodDB.wde: food groups, subgroups and foods delivered with the program, and
// the meals the user composes. The catalogue is never created here: a missing file fails the
// open. The meal tables are created when the file lacks them.
//
// Ownership: CFoodDB owns its engine handle and borrows the error text and the calculator from
// the data manager. Failures follow the data layer's convention (desktop/data/DataManager.h).
#pragma once

#include <cstdint>

#include "engine/NoxClasses.h"

class CCalculator;

class CFoodDB {
 public:
  CFoodDB() = default;
  ~CFoodDB();
  CFoodDB(const CFoodDB&) = delete;
  CFoodDB& operator=(const CFoodDB&) = delete;

  // Opens the file at `path` and adds the meal tables it lacks; 0 or the failing step's engine
  // code, with "Required databases not found. Please reinstall the program!" in the error text.
  NOX_ERR OpenDatabase(std::uint32_t creator, const char* path, const char* type, CNoxEnvironment* environment,
                       char* errorText);
  void CloseDatabase();

  CNoxDatabase Database;
  char* ErrorText = nullptr;
  CCalculator* Calculator = nullptr;
};

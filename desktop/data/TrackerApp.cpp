// The one data manager of the program and the one binding of theDataManager.
#include "desktop/data/TrackerApp.h"

CDataManager& ProgramDataManager() {
  static CDataManager manager;
  return manager;
}

// Code that may run before the program's statics are built uses ProgramDataManager().
CDataManager& theDataManager = ProgramDataManager();

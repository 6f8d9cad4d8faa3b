// The program's static objects, built in their one order on first use.
#include "desktop/data/TrackerApp.h"

CProgramObjects& CProgramObjects::Instance() {
  static CProgramObjects objects;
  return objects;
}

// Bound while the program's statics are constructed; code that may run before that uses
// CProgramObjects::Instance().DataManager.
CDataManager& theDataManager = CProgramObjects::Instance().DataManager;

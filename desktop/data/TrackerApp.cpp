// The static objects of a program without an application object, built in their one order on
// first use. The desktop program binds theDataManager to its own pair and never links this file.
#include "desktop/data/TrackerApp.h"

// Bound while the program's statics are constructed; code that may run before that uses
// CProgramObjects::Instance().DataManager.
CDataManager& theDataManager = CProgramObjects::Instance().DataManager;

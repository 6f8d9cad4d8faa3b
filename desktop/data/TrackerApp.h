// The desktop program's own static objects in their one order: the application object first,
// then theDataManager. At exit they go in reverse: theDataManager (its databases closed) first,
// the application object last. Both are members of one object, built on the first use of either
// (at the latest while the program's statics are constructed, before main), so the order never
// depends on the order in which the program's files are linked.
//
// The data layer cannot see the desktop program's application class (it lives on the UI layer);
// TrackerAppPlace holds its place in the order here and does nothing else. The desktop program's
// application object takes that place, first member of CProgramObjects.
// Instance() returns the one process-wide object, which is never deleted by its callers.
#pragma once

#include "desktop/data/DataManager.h"

struct TrackerAppPlace {
  TrackerAppPlace() = default;
  TrackerAppPlace(const TrackerAppPlace&) = delete;
  TrackerAppPlace& operator=(const TrackerAppPlace&) = delete;
};

class CProgramObjects {
 public:
  static CProgramObjects& Instance();
  CProgramObjects(const CProgramObjects&) = delete;
  CProgramObjects& operator=(const CProgramObjects&) = delete;

  // Member order is construction order.
  TrackerAppPlace App;
  CDataManager DataManager;

 private:
  CProgramObjects() = default;
};

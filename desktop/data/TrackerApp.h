// The desktop program's own static objects in their one order: the application object first,
// then theDataManager. At exit they go in reverse: theDataManager (its databases closed) first,
// the application object last. Both are members of one object, built on the first use of either
// (at the latest while the program's statics are constructed, before main), so the order never
// depends on the order in which the program's files are linked.
//
// The data layer cannot see the desktop program's application class (it lives on the UI layer),
// so the pair is a template over the application type. The desktop program instantiates it with
// its application object and binds theDataManager itself; programs without an application object
// (tools, tests) use CProgramObjects, whose TrackerAppPlace only holds the first place.
// Instance() returns the one process-wide object, which is never deleted by its callers.
#pragma once

#include "desktop/data/DataManager.h"

struct TrackerAppPlace {
  TrackerAppPlace() = default;
  TrackerAppPlace(const TrackerAppPlace&) = delete;
  TrackerAppPlace& operator=(const TrackerAppPlace&) = delete;
};

template <typename Application>
class CProgramObjectsOf {
 public:
  static CProgramObjectsOf& Instance() {
    static CProgramObjectsOf objects;
    return objects;
  }
  CProgramObjectsOf(const CProgramObjectsOf&) = delete;
  CProgramObjectsOf& operator=(const CProgramObjectsOf&) = delete;

  // Member order is construction order.
  Application App;
  CDataManager DataManager;

 private:
  CProgramObjectsOf() = default;
};

using CProgramObjects = CProgramObjectsOf<TrackerAppPlace>;

// The data manager that every program of the product shares: the desktop program, the conduit,
// the provider, the tools and the tests. It is built on the first call of ProgramDataManager and
// destroyed at exit after every static object built after that call; theDataManager
// (desktop/data/DataManager.h) is bound to it once, in the data layer, while the program's
// statics are built. No program defines theDataManager, so none depends on the order in which
// its files are linked.
//
// A program whose own static objects must go before the data manager at exit (the desktop
// program's application object) calls ProgramDataManager before building them.
#pragma once

#include "desktop/data/DataManager.h"

CDataManager& ProgramDataManager();

// The desktop program's application object: prepares the run, opens the product databases and
// runs the main window modally; the program ends when the main window closes. It exists once,
// built after the program's data manager and destroyed before it (see desktop/data/TrackerApp.h).
#pragma once

#include "platform/mfc/WinApp.h"

class CTrackerApp : public CWinApp {
 public:
  CTrackerApp();
  // Always FALSE, so that the framework ends the program once the main window has closed.
  BOOL InitInstance() override;

  DECLARE_MESSAGE_MAP()
};

extern CTrackerApp& theApp;

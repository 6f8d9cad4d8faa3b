#include "desktop/ui/TrackerApp.h"

#include <memory>

#include "desktop/data/TrackerApp.h"
#include "desktop/ui/MainDlg.h"
#include "desktop/data/ProgramState.h"
#include "desktop/ui/Templates.h"
#include "platform/com/Com.h"
#include "platform/win/WinMessageBox.h"

namespace {

// The data manager is built first, so that at exit it goes after the application object.
CTrackerApp& MakeApplication() {
  ProgramDataManager();
  static CTrackerApp app;
  return app;
}

}  // namespace

CTrackerApp& theApp = MakeApplication();

BEGIN_MESSAGE_MAP(CTrackerApp, CWinApp)
  ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()

CTrackerApp::CTrackerApp() : CWinApp(nullptr) {}

BOOL CTrackerApp::InitInstance() {
  AfxEnableControlContainer();
  CoInitialize(nullptr);  // failure is not examined: nothing in the program needs COM to run
  RegisterShellTemplates();

  // Another copy of the program (or a sync) holds the databases: this one could open none of
  // them, so it says so and ends before it writes anything.
  if (theDataManager.DatabasesHeldElsewhere()) {
    MessageBoxA(nullptr, theDataManager.ErrorText, "Error!", MB_OK | MB_ICONEXCLAMATION);
    CoUninitialize();
    ExitProcess(1);
  }

  // Without the product key the main window says so and ends the run; a mark that cannot be
  // written is said here, and the run goes on.
  if (RecordFirstRunDone() == KeyResult::kFailed) {
    MessageBoxA(nullptr, theDataManager.ErrorText, "Error!", MB_OK | MB_ICONEXCLAMATION);
  }

  // A database that does not open is said at once: the program could only show it as empty.
  if (theDataManager.OpenDatabases() != 0) {  // an engine code; 0 is success
    CoUninitialize();
    if (!theDataManager.PlacementText.empty()) {
      MessageBoxA(nullptr, theDataManager.PlacementText.c_str(), "Error!", MB_OK | MB_ICONEXCLAMATION);
      ExitProcess(1);
    }
    EndOnUnreadableDatabase(theDataManager.FailedDatabase, theDataManager.FailedReason);
  }

  auto mainWindow = std::make_unique<CMainDlg>(nullptr);
  m_pMainWnd = mainWindow.get();
  // The main window may end the run from inside its modal loop (a program ending through
  // ExitProcess unwinds from there); the application must not keep pointing at it.
  struct ForgetMainWindow {
    CWnd*& mainWnd;
    ~ForgetMainWindow() { mainWnd = nullptr; }
  } forget{m_pMainWnd};
  mainWindow->DoModal();
  CoUninitialize();
  return FALSE;
}

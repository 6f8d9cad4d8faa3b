// Public (product code may include it). The application object and the program's start: CWinApp
// with InitInstance, the main window, and the QApplication that every window of this layer needs.
//
// RunWinApp is the body of a desktop program's main: it creates the QApplication (through
// CreateQtApplication, QtApplication.h), then calls the application object's InitInstance, and
// returns the exit code. CreateQtApplication forces the C numeric locale after Qt has read the
// user's locale, so that numbers written with the C library keep a decimal point whatever LANG
// says, and installs the Qt message box; before it runs, message boxes go to standard error.
// ExitProcess ends the program with an exit code: inside RunWinApp (or a test driver's CatchExit)
// the run stops at once and RunWinApp answers the code; elsewhere the process exits.
#pragma once

#include "platform/mfc/Wnd.h"

class CWinApp : public CCmdTarget {
 public:
  explicit CWinApp(const char* appName = nullptr);
  ~CWinApp() override;

  virtual BOOL InitInstance();
  // Called after InitInstance returned TRUE; the run of the message loop until the main window
  // closes. Answers the exit code.
  virtual int Run();
  virtual int ExitInstance();

  // The help command of the framework; without a help system it does nothing.
  void OnHelp() {}

  CWnd* m_pMainWnd = nullptr;

  DECLARE_MESSAGE_MAP()
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
void AfxEnableControlContainer();

// main(): CreateQtApplication, then the application object's InitInstance (and Run when it
// answers TRUE). Returns the process exit code: ExitProcess's code when the program ended
// through it, else 0.
int RunWinApp(int argc, char** argv);

// Ends the process with this exit code (windows are not asked).
[[noreturn]] void ExitProcess(UINT exitCode);

#include "platform/mfc/WinApp.h"

#include <clocale>
#include <cstdlib>

#include "platform/mfc/MessageBoxes.h"
#include "platform/mfc/QtApplication.h"

namespace {
CWinApp* g_app = nullptr;
}  // namespace

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
  ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()

CWinApp::CWinApp(const char*) { g_app = this; }

CWinApp::~CWinApp() {
  if (g_app == this) g_app = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::Run() {
  if (m_pMainWnd && QApplication::instance()) QApplication::exec();
  return ExitInstance();
}

int CWinApp::ExitInstance() { return 0; }

CWinApp* AfxGetApp() { return g_app; }

CWnd* AfxGetMainWnd() { return g_app ? g_app->m_pMainWnd : nullptr; }

void AfxEnableControlContainer() {}

std::unique_ptr<QApplication> CreateQtApplication(int& argc, char** argv) {
  auto app = std::make_unique<mfc::Application>(argc, argv);
  // Qt has set the C library's locale from the environment; numbers written by the engine and
  // the statements must keep a decimal point whatever the user's locale is.
  std::setlocale(LC_NUMERIC, "C");
  mfc::InstallQtMessageBox();
  return app;
}

int RunWinApp(int argc, char** argv) {
  std::unique_ptr<QApplication> qtApp = CreateQtApplication(argc, argv);
  CWinApp* app = AfxGetApp();
  if (!app) return 1;
  mfc::ArmExitCatcher(true);
  int code = 0;
  try {
    code = app->InitInstance() ? app->Run() : app->ExitInstance();
  } catch (const mfc::ProcessExitRequested& exit) {
    code = exit.code;
  }
  if (auto pending = mfc::PendingExit()) code = *pending;
  mfc::ArmExitCatcher(false);
  // Boxes shown after the windows are gone go to standard error again.
  win::SetMessageBoxHook(nullptr);
  return code;
}

void ExitProcess(UINT exitCode) {
  if (mfc::ExitCatcherArmed()) throw mfc::ProcessExitRequested{static_cast<int>(exitCode)};
  std::exit(static_cast<int>(exitCode));
}

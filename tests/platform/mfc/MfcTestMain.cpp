// The test program of the UI layer: one QApplication for every test, on the offscreen platform
// unless the environment names another. Started with "--app-probe" it runs a small program through
// RunWinApp instead: it reports how the C library writes a number once the program has started,
// then ends through ExitProcess(3) from inside its main window's modal loop, with work given to
// Qt's thread pool on the way, and reports how many pooled threads are left once RunWinApp is back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QThreadPool>
#include <QTimer>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/mfc/QtApplication.h"
#include "platform/mfc/WinApp.h"
#include "tests/platform/mfc/MfcTestSupport.h"

namespace {

class ProbeApp : public CWinApp {
 public:
  BOOL InitInstance() override {
    mfc::test::RegisterTestTemplates();
    const char* time = std::setlocale(LC_TIME, nullptr);
    std::printf("%s|%.2f|", time ? time : "", 1.5);
    std::fflush(stdout);
    CDialog mainWindow(mfc::test::kSmallDialogId);
    m_pMainWnd = &mainWindow;
    for (int i = 0; i < 8; ++i) QThreadPool::globalInstance()->start([] {});
    QTimer::singleShot(0, []() { ExitProcess(3); });
    mainWindow.DoModal();
    std::printf("not reached");
    return FALSE;
  }
};

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  if (argc > 1 && std::strcmp(argv[1], "--app-probe") == 0) {
    ProbeApp app;
    const int code = RunWinApp(argc, argv);
    std::printf("pooled threads left: %d", mfc::PooledThreadCount());
    return code;
  }
  std::unique_ptr<QApplication> app = CreateQtApplication(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

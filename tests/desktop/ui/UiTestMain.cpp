// The desktop program's test program: one QApplication for every test, on the offscreen platform
// unless the environment names another.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "desktop/ui/Templates.h"
#include "platform/mfc/QtApplication.h"
#include "platform/mfc/WinApp.h"

// Memory that the system's font library keeps until the process ends is not the program's to free;
// a child process that ends the way the program does (ProgramEndTest) would show it as a leak.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  std::unique_ptr<QApplication> app = CreateQtApplication(argc, argv);
  RegisterShellTemplates();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

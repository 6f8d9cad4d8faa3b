// The test program of the wizard's dialog pages: one QApplication, on the offscreen platform
// unless the environment names another; the test driver answers every page and box.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "platform/mfc/QtApplication.h"

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  std::unique_ptr<QApplication> app = CreateQtApplication(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

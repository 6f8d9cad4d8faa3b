// The test program of the UI layer: one QApplication for every test, on the offscreen platform
// unless the environment names another. Started with "--locale-probe" it only reports how the C
// library writes a number once the QApplication has started (the locale test runs it that way).
#include <gtest/gtest.h>

#include <QApplication>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/mfc/WinApp.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  bool probe = argc > 1 && std::strcmp(argv[1], "--locale-probe") == 0;
  std::unique_ptr<QApplication> app = CreateQtApplication(argc, argv);
  if (probe) {
    const char* time = std::setlocale(LC_TIME, nullptr);
    std::printf("%s|%.2f\n", time ? time : "", 1.5);
    return 0;
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

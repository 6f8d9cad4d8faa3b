// The test program of the installer's windows: one QApplication for every test, on the offscreen
// platform unless the environment names another. Started with "--setup <finish|cancel>" (as a
// copy named Setup in a setup folder) it is the setup program run on a display instead, with
// pages that report the background window they run over and pass or cancel each page; it prints
// what it saw and ends with SetupMain's code.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "installer/Answers.h"
#include "installer/Setup.h"
#include "platform/mfc/QtApplication.h"
#include "platform/mfc/WindowProc.h"
#include "platform/mfc/WndInternals.h"
#include "platform/win/WinMessageBox.h"

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

// Reports the background window at each page: its title, whether it is shown maximised, its
// client size and the colours at points around a 200 x 100 picture in the top-right corner.
class ReportingPages : public PageDriver {
 public:
  explicit ReportingPages(bool cancel) : cancel_(cancel), answers_(WizardAnswers{true, "", {}, {}, true}) {}

  int ShowPage(WizardState& state, int page) override {
    QWidget* background = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (widget->isVisible() && CWnd::FromHandle(widget)) background = widget;
    if (!background) {
      std::printf("page %d without a window\n", page);
    } else {
      RECT client{};
      GetClientRect(background, &client);
      std::printf("page %d window '%s'%s client %d %d\n", page, background->windowTitle().toStdString().c_str(),
                  background->isMaximized() ? " maximised" : "", client.right, client.bottom);
      const QImage shot = background->grab().toImage();
      const int w = client.right, h = client.bottom;
      const struct {
        const char* name;
        int x, y;
      } points[] = {{"picture's corner", w - 200, 0}, {"left of the picture", w - 201, 0},
                    {"below the picture", w - 200, 100}, {"picture's last", w - 1, 99},
                    {"bottom left", 0, h - 1}};
      for (const auto& point : points)
        std::printf("%s %06x\n", point.name, shot.pixel(point.x, point.y) & 0xFFFFFF);
      bool black = false, white = false;
      for (int y = 20; y < 70; ++y)
        for (int x = 40; x < w - 201; ++x) {
          black = black || (shot.pixel(x, y) & 0xFFFFFF) == 0;
          white = white || (shot.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF;
        }
      std::printf("title%s%s\n", black ? " black" : "", white ? " white" : "");
    }
    std::fflush(stdout);
    return cancel_ ? kPageCancel : answers_.ShowPage(state, page);
  }

 private:
  bool cancel_;
  AnswersDriver answers_;
};

int RunSetup(int argc, char** argv) {
  std::unique_ptr<QApplication> app = CreateQtApplication(argc, argv);
  // Nobody answers a box here: each goes to standard error with its default answer.
  win::SetMessageBoxHook(nullptr);
  const LaunchFn launch = [](const LaunchCommand& command) {
    std::printf("launch %s|%s\n", command.program.c_str(), command.parameters.c_str());
    std::fflush(stdout);
    return LaunchWithShell(command);
  };
  ReportingPages pages(std::strcmp(argv[2], "cancel") == 0);
  const int code = SetupMain("", &pages, launch);
  std::printf("ended\n");
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  if (argc > 2 && std::strcmp(argv[1], "--setup") == 0) return RunSetup(argc, argv);
  std::unique_ptr<QApplication> app = CreateQtApplication(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

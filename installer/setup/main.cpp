// The setup program `Setup`: everything it does is SetupMain's; the program's own arguments are
// joined into the one command line the setup program reads. A run that shows the wizard needs a
// display and the application's QApplication; an uninstall shows its boxes on a display when there is
// one, and an answers run needs none.
#include <cstdio>
#include <string>

#include "installer/Setup.h"
#include "platform/mfc/WinApp.h"
#include "platform/mfc/WindowProc.h"
#include "platform/win/WinFile.h"
#include "platform/win/WinMessageBox.h"

// Memory the system's display libraries keep until the process ends is not this program's to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\nleak:libfontconfig.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }

namespace {

// The application object: the QApplication exists (RunWinApp made it) when the pages run.
class SetupApp : public CWinApp {
 public:
  explicit SetupApp(std::string commandLine) : commandLine_(std::move(commandLine)) {}
  BOOL InitInstance() override {
    code_ = SetupMain(commandLine_);
    return FALSE;
  }
  int ExitInstance() override { return code_; }

 private:
  std::string commandLine_;
  int code_ = 0;
};

}  // namespace

// Test switch: TRIMVANTAGE_END_AT="WriteFile N" ends the program at its Nth write to a file, and
// "Change N" at its Nth change of what is stored (a write, a rename or a delete of a file or folder,
// a registry key made or deleted, a registry value set or deleted), before that step changes
// anything, as a program killed there, so that a test can
// cut an installation or an uninstall at each of its steps and check what the next run makes of it.
static void ArmProcessEndFromEnvironment() {
  std::string call;
  unsigned nth = 0;
  if (!win::EndAtFromEnvironment({"WriteFile", "Change"}, &call, &nth)) return;
  if (call == "WriteFile") {
    win::ArmFileFault(true, nth, win::FileFault::kEnd);
  } else {
    win::ArmFileStepFault(win::kChangeSteps | win::kRegistryWriteStep, nth, win::FileFault::kEnd);
  }
}

int main(int argc, char** argv) {
  ArmProcessEndFromEnvironment();
  // One argument is the command line as it stands; several are joined as Windows quotes them, so
  // that the uninstall entry's "-u<log>" and "-l<library>" keep any blank or " -l" in their paths.
  std::string commandLine = argc == 2 ? argv[1] : "";
  for (int i = 1; argc > 2 && i < argc; ++i) {
    const std::string argument = argv[i];
    if (i > 1) commandLine += ' ';
    if (argument.find_first_of(" \t\"") == std::string::npos && !argument.empty()) {
      commandLine += argument;
      continue;
    }
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (char c : argument) {
      if (c == '\\') {
        ++backslashes;
        continue;
      }
      quoted += std::string(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
      backslashes = 0;
      quoted += c;
    }
    commandLine += quoted + std::string(2 * backslashes, '\\') + "\"";
  }
  std::string why;
  const bool display = mfc::CanShowWindows(&why);
  if (!SetupShowsWindows(commandLine) && !(SetupUninstalls(commandLine) && display)) return SetupMain(commandLine);
  if (!display) {
    MessageBoxA(nullptr,
                (why + " Setup shows its wizard on a display; to install without one, start it with -a and the "
                       "path of an answers file.")
                    .c_str(),
                "Setup", MB_OK | MB_ICONSTOP);
    return 1;
  }
  SetupApp app(commandLine);
  // Qt reads the program name only; the command line is SetupMain's.
  int qtArgc = 1;
  return RunWinApp(qtArgc, argv);
}

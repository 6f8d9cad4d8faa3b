// The setup program: installs the product from the install script (package file "00000001") and
// the package files beside it, or, started with "-u<install log> -l<language library>", takes an
// installation back (Uninstall.h).
//
// Before any page: the script is read (text 99 with the reader's code when it cannot be, exit 1),
// the language library named by the script is placed in the Windows folder and loaded (text 98
// with the code 0 when it cannot be, exit 1), the two Startup folders are found (text 29 when they
// cannot be; the installation goes on without startup shortcuts), COM starts (text 4, exit 0),
// and the wizard is prepared (its own messages, exit 0). Then the wizard's pages run as dialogs
// over the background window (BackgroundWindow.h; text 5 and exit 0 when it cannot be made), and
// the program ends with the code of the window's quit message. When the pages finished and were
// not cancelled (a failed installation cancels them), the script's launch command is started.
//
// "-a<answers file>" takes the wizard's choices from that file (Answers.h) instead of showing the
// pages, with no window at all, so it runs without a display; such a run ends with 0 only when it
// installed and with 1 whenever it did not (any start-up or wizard failure), so that a script can
// tell. Its "Launch=0" keeps the launch command from being started. An uninstall ends with 0 when
// it was complete and 1 when it could not start or a step failed.
//
// When the language library cannot be placed and the machine has no Palm Desktop (a prefix made
// fresh), text 3 is shown from the library in the setup folder before text 98.
#pragma once

#include <functional>
#include <string>

class PageDriver;

// The launch command split as the shell is handed it: a command that begins with a quoted text
// runs that text as the program with the rest, after whitespace, as its parameters; any other
// command is the program as a whole, without parameters.
struct LaunchCommand {
  std::string program;
  std::string parameters;
};
LaunchCommand SplitLaunchCommand(const std::string& command);

// Starts the launch command; true when it started. An empty one runs nothing.
using LaunchFn = std::function<bool(const LaunchCommand& command)>;
// The shell's "open" verb with a normal window (ShellExecuteA), as a user's double click would
// start the program.
bool LaunchWithShell(const LaunchCommand& command);

// Whether a run on `commandLine` shows windows: any but an uninstall or an answers run. Those
// need a display and the application's QApplication (QtApplication.h).
bool SetupShowsWindows(const std::string& commandLine);
// Whether `commandLine` asks for an uninstall. Its message boxes are shown on a display when
// there is one, else written to standard error.
bool SetupUninstalls(const std::string& commandLine);

// The whole program run on `commandLine` (the text after the program's name); answers the exit
// code: -1 when the program's own path cannot be had, 1 after a start-up failure, the quit code of
// the background window after the pages, 0 after another failure of the wizard's run; an answers
// run answers 0 only when it installed and 1 otherwise; an uninstall as RunUninstall says. `pages`,
// when given, shows the wizard's pages in the background window in place of the dialogs; an
// answers run takes its answers file instead. `launch` starts the script's launch command.
int SetupMain(const std::string& commandLine, PageDriver* pages = nullptr, const LaunchFn& launch = LaunchWithShell);

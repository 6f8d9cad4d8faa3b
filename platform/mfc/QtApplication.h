// Internal to platform/mfc (the layer's units and its tests; product code never includes it). The
// layer's own QApplication and the state that spans all windows: the walk of PreTranslateMessage
// over every key and mouse event before it is dispatched, the stack of modal loops, and the
// process exit that a test driver catches.
#pragma once

#include <QApplication>
#include <functional>
#include <memory>
#include <optional>

#include "platform/mfc/AfxTypes.h"

class QEventLoop;
class QWidget;

// Creates the QApplication (one per process; argc and argv must outlive it), forces the C
// numeric locale and installs the Qt message box. RunWinApp (WinApp.h) calls it; a test program
// calls it in its main.
std::unique_ptr<QApplication> CreateQtApplication(int& argc, char** argv);

namespace mfc {

// Installs the Qt message box as the hook of platform/win; needs the QApplication.
void InstallQtMessageBox();

class Application : public QApplication {
 public:
  Application(int& argc, char** argv);
  // Ends Qt's pooled threads and waits until each has left the process (see PooledThreadCount).
  ~Application() override;
  // Every event passes here once: input goes through the PreTranslateMessage walk, and an
  // ExitProcess caught by the test driver stops here instead of crossing Qt's frames.
  bool notify(QObject* receiver, QEvent* event) override;
};

// The Windows message for a Qt key or mouse event aimed at target; false for other events.
bool MessageOfEvent(QWidget* target, const QEvent* event, MSG* msg);
UINT VirtualKeyOfQtKey(int key);
// Walks from the target up through its ancestors (and owners) to the main window, offering the
// message to each CWnd's PreTranslateMessage. True when the input is to be swallowed.
bool WalkPreTranslate(QWidget* target, const QEvent* event);
// CDialog's pre-translation marks that the walk stops there and the input goes on normally.
void MarkDialogInput();

// A window that a modal window has just blocked loses the mouse capture that it or one of its
// controls holds, as disabling a window for a modal dialog cancels its capture: the modal window
// takes the mouse. `window` is the blocked QWindow or its top-level widget.
void CancelCaptureOfBlockedWindow(const QObject* window);

void PushModalLoop(QEventLoop* loop);
void PopModalLoop(QEventLoop* loop);

// ExitProcess under a test driver: thrown from ExitProcess, caught at the event boundary.
struct ProcessExitRequested {
  int code;
};
void ArmExitCatcher(bool armed);
bool ExitCatcherArmed();
// Records the exit, quits every modal loop; later DoModal returns rethrow it.
void RequestExit(int code);
std::optional<int> PendingExit();
void ClearPendingExit();

// Every call from Qt into the dialogs' code goes through this, so that an ExitProcess inside it
// stops here and never unwinds through Qt's own frames. False when an exit stopped the call.
bool GuardProductCall(const std::function<void()>& call);

// How many of Qt's pooled threads (those that convert and scale images while a window paints)
// are still in the process, ending or not; -1 when the process's threads cannot be listed.
int PooledThreadCount();

}  // namespace mfc

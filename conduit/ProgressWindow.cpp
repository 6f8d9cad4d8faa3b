/*
 * Shows a run's progress in a modeless dialog, whose dialog procedure prepares the bar while the
 * dialog is being created. A Progress call on the base class arrives in Show, which updates text
 * and bar and then holds the calling thread for the pause. The window handle is the only state
 * kept; when it is null, the drawing is skipped but not the pause.
 */
#include "conduit/ProgressWindow.h"

#include <chrono>
#include <thread>

#include "conduit/ConduitTemplates.h"
#include "conduit/HotSyncRun.h"
#include "platform/mfc/DialogProc.h"
#include "platform/mfc/Wnd.h"
#include "platform/win/WinTime.h"

namespace {

constexpr unsigned kPauseMs = 100;

HWND ProgressBar(HWND window) { return GetDlgItem(window, kProgressBar); }

INT_PTR ProgressDlgProc(HWND dialog, UINT message, WPARAM, LPARAM) {
  if (message != WM_INITDIALOG) return FALSE;
  HWND bar = ProgressBar(dialog);
  SendMessage(bar, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
  SendMessage(bar, PBM_SETSTEP, 1, 0);
  SendMessage(bar, PBM_SETPOS, 0, 0);
  return TRUE;
}

// Lets the window system deliver what waits (the window's painting among it) for the whole pause,
// in short slices so that the window stays painted.
void PauseWithWindowPainted(unsigned milliseconds) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(milliseconds);
  MSG msg{};
  do {
    // PM_NOREMOVE leaves posted messages in the queue; the call itself delivers those sent from
    // other threads.
    PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
    if (Clock::now() >= end) break;
    // With 97 of 100 ms gone this sleeps 3 ms, not 10, so the last slice does not stretch the
    // pause.
    std::this_thread::sleep_for(std::min<Clock::duration>(std::chrono::milliseconds(10), end - Clock::now()));
  } while (Clock::now() < end);
}

}  // namespace

unsigned ProgressPause() { return win::ReadingPause(kPauseMs); }

ProgressWindow::ProgressWindow()
    : window_(CreateDialogA(AfxGetInstanceHandle(), MAKEINTRESOURCE(kProgressTemplate), GetForegroundWindow(),
                            ProgressDlgProc)) {}

ProgressWindow::~ProgressWindow() {
  if (window_) DestroyWindow(window_);
}

void ProgressWindow::Show(const std::string& status, int position) {
  if (window_) {
    SetDlgItemText(window_, kProgressStatus, status.c_str());
    SendMessage(ProgressBar(window_), PBM_SETPOS, static_cast<WPARAM>(position), 0);
    if (CWnd* wnd = CWnd::FromHandle(window_)) wnd->ShowWindow(SW_SHOW);
  }
  PauseWithWindowPainted(ProgressPause());
}

// The small window a HotSync run shows while it works: a fixed line, the status text of the
// current step and a bar from 0 to 100. It has no message loop of its own; each step lets the
// window system paint it and pauses so that the text can be read.
#pragma once

#include <string>

#include "conduit/RunReport.h"
#include "platform/win/WinTypes.h"

class ProgressWindow : public RunReport {
 public:
  // Creates the window (template 4) owned by the foreground window; a window that cannot be made
  // leaves the run without one, the steps still recorded.
  ProgressWindow();
  ~ProgressWindow() override;
  ProgressWindow(const ProgressWindow&) = delete;
  ProgressWindow& operator=(const ProgressWindow&) = delete;

  HWND Handle() const { return window_; }

 protected:
  void Show(const std::string& status, int position) override;

 private:
  HWND window_ = nullptr;
};

// The pause after each step, in milliseconds: 100, unless a test run shortens it for the whole
// process (TRIMVANTAGE_PAUSE_MS, which the host programs see too).
unsigned ProgressPause();

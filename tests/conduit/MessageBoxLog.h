// The message boxes a conduit test shows, answered OK and kept in order; the hook that was there
// before comes back when the log goes.
#pragma once

#include <string>
#include <vector>

#include "platform/mfc/AfxTypes.h"
#include "platform/win/WinMessageBox.h"

namespace tv::test {

struct Box {
  std::string text;
  std::string caption;
};

class MessageBoxLog {
 public:
  MessageBoxLog()
      : previous_(win::SetMessageBoxHook([this](HWND, const std::string& text, const std::string& caption, UINT) {
          boxes.push_back({text, caption});
          return IDOK;
        })) {}
  ~MessageBoxLog() { win::SetMessageBoxHook(previous_); }
  MessageBoxLog(const MessageBoxLog&) = delete;
  MessageBoxLog& operator=(const MessageBoxLog&) = delete;

  std::vector<Box> boxes;

 private:
  win::MessageBoxHook previous_;
};

}  // namespace tv::test

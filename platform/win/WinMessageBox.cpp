// Message boxes through one replaceable hook.
#include "platform/win/WinMessageBox.h"

#include <cstdio>
#include <mutex>
#include <utility>

#include "platform/win/NeverDestroyed.h"

namespace {

// Boxes may still be shown while the process exits, so the hook is never destroyed.
struct HookState {
  std::mutex mutex;
  win::MessageBoxHook hook;
};

HookState& Hook() {
  static win::NeverDestroyed<HookState> state;
  return *state;
}

}  // namespace

int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type) {
  std::string textString = text ? text : "";
  std::string captionString = caption ? caption : "";
  win::MessageBoxHook hook;
  {
    HookState& state = Hook();
    std::lock_guard<std::mutex> lock(state.mutex);
    hook = state.hook;
  }
  // Called outside the lock: a hook may itself show a box or replace the hook.
  if (hook) return hook(owner, textString, captionString, type);
  std::fprintf(stderr, "%s: %s\n", captionString.c_str(), textString.c_str());
  return win::DefaultMessageBoxAnswer(type);
}

namespace win {

MessageBoxHook SetMessageBoxHook(MessageBoxHook hook) {
  HookState& state = Hook();
  std::lock_guard<std::mutex> lock(state.mutex);
  return std::exchange(state.hook, std::move(hook));
}

int DefaultMessageBoxAnswer(UINT type) {
  struct ButtonSet {
    int count;
    int answers[3];
  };
  static constexpr ButtonSet kSets[] = {
      {1, {IDOK}},                        // MB_OK
      {2, {IDOK, IDCANCEL}},              // MB_OKCANCEL
      {3, {IDABORT, IDRETRY, IDIGNORE}},  // MB_ABORTRETRYIGNORE
      {3, {IDYES, IDNO, IDCANCEL}},       // MB_YESNOCANCEL
      {2, {IDYES, IDNO}},                 // MB_YESNO
      {2, {IDRETRY, IDCANCEL}},           // MB_RETRYCANCEL
  };
  UINT set = type & MB_TYPEMASK;
  if (set >= sizeof kSets / sizeof kSets[0]) return IDOK;
  // A default button beyond the set's last falls back to the first, as the system does.
  UINT button = (type & MB_DEFMASK) >> 8;
  if (button >= static_cast<UINT>(kSets[set].count)) button = 0;
  return kSets[set].answers[button];
}

}  // namespace win

// Message boxes: default answers without a hook, and the hook's place.
#include "platform/win/WinMessageBox.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The answer is the button at the place the MB_DEFBUTTON flag names, counted within the box's own
// set: the second of abort, retry and ignore is IDRETRY. Without such a flag it is the first, and
// the icon bits change nothing.
TEST(WinMessageBox, WithoutAHookWritesTheBoxAndAnswersTheDefaultButton) {
  struct Case {
    UINT type;
    int answer;
  } cases[] = {
      {MB_OK, IDOK},
      {MB_OK | MB_ICONERROR, IDOK},
      {MB_OKCANCEL, IDOK},
      {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE},
      {MB_YESNOCANCEL | MB_ICONQUESTION, IDYES},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
      {MB_YESNO | MB_DEFBUTTON2 | MB_ICONWARNING, IDNO},
      {MB_YESNO | MB_DEFBUTTON3, IDYES},  // no third button: the first is the default
      {MB_RETRYCANCEL, IDRETRY},
      {MB_RETRYCANCEL | MB_DEFBUTTON2, IDCANCEL},
  };
  for (const Case& c : cases) {
    // Captured afresh for each case, so every box's line is compared alone.
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBoxA(nullptr, "Delete the plan?", "Trimvantage", c.type), c.answer) << std::hex << c.type;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Trimvantage: Delete the plan?\n");
  }
}

TEST(WinMessageBox, HookSeesEveryBoxAndDecidesTheAnswer) {
  std::string seen;
  win::MessageBoxHook previous = win::SetMessageBoxHook(
      [&](HWND, const std::string& text, const std::string& caption, UINT type) {
        seen = caption + "|" + text + "|" + std::to_string(type);
        return IDNO;
      });
  EXPECT_FALSE(previous);
  // A null caption reaches the hook as an empty string, so nothing stands before the first bar.
  EXPECT_EQ(MessageBoxA(nullptr, "50% done", nullptr, MB_YESNO | MB_ICONQUESTION), IDNO);
  EXPECT_EQ(seen, "|50% done|" + std::to_string(MB_YESNO | MB_ICONQUESTION));

  // The hook refers to the local string seen, so it must be taken out before the test returns.
  // Setting an empty one hands back the old hook and restores the default answers.
  EXPECT_TRUE(win::SetMessageBoxHook({}));
  testing::internal::CaptureStderr();
  EXPECT_EQ(MessageBoxA(nullptr, "Saved.", "Info", MB_OK), IDOK);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Info: Saved.\n");
}

}  // namespace

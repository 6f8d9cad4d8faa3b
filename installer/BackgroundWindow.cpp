/*
 * Shows a full-screen backdrop and runs the whole wizard from inside its window procedure.
 * RunBackgroundWindow registers the class, gathers what the procedure needs in a Run on its own
 * stack, creates the window and pumps messages; WM_CREATE publishes that Run through g_run, which
 * painting and the wizard message then read. Paint asks LayOutBackground, a pure calculation,
 * where the picture and the fills go, and draws the title over them. Cleanup follows the message
 * loop, because g_run and the picture have to outlast the window's painting.
 */
#include "installer/BackgroundWindow.h"

#include "installer/InstallScript.h"
#include "installer/LanguageLibrary.h"
#include "installer/Paths.h"
#include "installer/WizardPages.h"
#include "platform/mfc/DialogProc.h"
#include "platform/mfc/GdiCalls.h"
#include "platform/mfc/WindowProc.h"

namespace {

constexpr UINT kIconResource = 1000;
constexpr int kTitleHeight = 44;
constexpr int kTitleLeft = 40;
constexpr int kTitleTop = 20;
constexpr int kShadowOffset = 2;
constexpr std::size_t kTitleSize = 260;

// What the window's procedure works with; one background window runs at a time.
struct Run {
  WizardState* state;
  PageDriver* pages;
  bool* finished;
  // Null when the script names no picture or it could not be loaded; RunBackgroundWindow deletes
  // it.
  HBITMAP picture;
};
// Points into RunBackgroundWindow's stack frame, from WM_CREATE until the message loop has ended.
// Paint and the wizard message use it without a null check.
Run* g_run = nullptr;

// Empty and inverted rectangles are dropped. A picture wider than the window gives a negative left
// edge, and the strip beside it vanishes here.
void AddFill(std::vector<RECT>* fills, LONG left, LONG top, LONG right, LONG bottom) {
  if (right > left && bottom > top) fills->push_back(RECT{left, top, right, bottom});
}

// The picture and the fills, then the title in black with a white copy over it, a little right
// and down.
void Paint(HWND window) {
  PAINTSTRUCT paint;
  // BeginPaint also validates the update region; without the BeginPaint and EndPaint pair Windows
  // would keep sending WM_PAINT.
  HDC dc = BeginPaint(window, &paint);
  RECT client{};
  GetClientRect(window, &client);
  std::optional<SIZE> pictureSize;
  BITMAP info{};
  // If the bitmap cannot be queried the size stays empty and the whole area is filled. The layout
  // has a picture just when this size is set, which is what makes reading pictureSize in the blit
  // valid.
  if (g_run->picture && GetObjectA(g_run->picture, sizeof info, &info)) pictureSize = SIZE{info.bmWidth, info.bmHeight};
  const InstallProject& project = *g_run->state->project;
  const BackgroundLayout layout = LayOutBackground(project.backgroundMode, pictureSize, SIZE{client.right, client.bottom});

  HBRUSH brush = CreateSolidBrush(kBackgroundColour);
  for (const RECT& fill : layout.fills) FillRect(dc, &fill, brush);
  DeleteObject(brush);
  if (layout.picture) {
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ before = SelectObject(memory, g_run->picture);
    const RECT& to = *layout.picture;
    // In the corner modes source and target sizes are equal, so this is a plain copy; the
    // stretched mode scales.
    StretchBlt(dc, to.left, to.top, to.right - to.left, to.bottom - to.top, memory, 0, 0, pictureSize->cx,
               pictureSize->cy, SRCCOPY);
    // The bitmap has to leave the memory context before that is deleted, as it is selected again
    // at the next paint.
    SelectObject(memory, before);
    DeleteDC(memory);
  }

  std::string title;
  if (!ExpandTitle(project, project.windowTitle, &title, kTitleSize)) title = project.windowTitle;
  HFONT font = CreateFontA(kTitleHeight, 0, 0, 0, FW_BOLD, TRUE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_ROMAN, "Times New Roman");
  HGDIOBJ before = SelectObject(dc, font);
  // Otherwise each letter's background box would cover the picture, and the white copy would blot
  // out the black one.
  SetBkMode(dc, TRANSPARENT);
  RECT text{kTitleLeft, kTitleTop, client.right, client.bottom};
  SetTextColor(dc, RGB(0, 0, 0));
  DrawTextA(dc, title.c_str(), -1, &text, DT_WORDBREAK);
  // Moves from (40, 20) to (42, 22). The right edge moves too, so the width is unchanged and both
  // copies break their lines at the same words.
  text = RECT{text.left + kShadowOffset, text.top + kShadowOffset, text.right + kShadowOffset, text.bottom + kShadowOffset};
  SetTextColor(dc, RGB(255, 255, 255));
  DrawTextA(dc, title.c_str(), -1, &text, DT_WORDBREAK);
  // A font still selected into a device context cannot be deleted, so the earlier one goes back
  // first.
  SelectObject(dc, before);
  DeleteObject(font);
  EndPaint(window, &paint);
}

LRESULT BackgroundProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      g_run = static_cast<Run*>(reinterpret_cast<const CREATESTRUCTA*>(lParam)->lpCreateParams);
      // Posted, not run here: WM_CREATE arrives inside CreateWindowExA, which would not return,
      // nor the window be shown, until the wizard was over.
      PostMessageA(window, kRunWizardMessage, 0, 0);
      return 0;
    case kRunWizardMessage: {
      DialogPageDriver dialogs(window);
      *g_run->finished = RunWizard(g_run->state, g_run->pages ? *g_run->pages : dialogs);
      // The window goes with the page loop; its WM_DESTROY ends the message loop.
      DestroyWindow(window);
      return 0;
    }
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    case WM_PAINT:
      Paint(window);
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

HBITMAP LoadPicture(const WizardState& state) {
  // -1 stands for a script without a background picture.
  if (state.project->backgroundPackage == -1) return nullptr;
  const std::string path = JoinPath(state.choices.setupFolder, PackageFileName(state.project->backgroundPackage));
  return static_cast<HBITMAP>(LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
}

}  // namespace

BackgroundLayout LayOutBackground(int mode, std::optional<SIZE> picture, SIZE client) {
  BackgroundLayout layout;
  const LONG width = client.cx;
  const LONG height = client.cy;
  if (!picture) {
    AddFill(&layout.fills, 0, 0, width, height);
    return layout;
  }
  // Either edge is negative when the picture is larger than the client area; the overhang is then
  // clipped by the window.
  const LONG right = width - picture->cx;    // left edge of a picture in a right corner
  const LONG bottom = height - picture->cy;  // top edge of a picture in a bottom corner
  switch (mode) {
    case 1:
      // For an 800 x 600 area and a 200 x 100 picture: picture (600, 0, 800, 100), fills (0, 0,
      // 600, 600) and (600, 100, 800, 600).
      layout.picture = RECT{right, 0, width, picture->cy};
      AddFill(&layout.fills, 0, 0, right, height);
      AddFill(&layout.fills, right, picture->cy, width, height);
      break;
    case 2:
      // With the same sizes: picture (0, 500, 200, 600), fills (0, 0, 800, 500) and (200, 500,
      // 800, 600).
      layout.picture = RECT{0, bottom, picture->cx, height};
      AddFill(&layout.fills, 0, 0, width, bottom);
      AddFill(&layout.fills, picture->cx, bottom, width, height);
      break;
    case 3:
      layout.picture = RECT{right, bottom, width, height};
      AddFill(&layout.fills, 0, 0, width, bottom);
      AddFill(&layout.fills, 0, bottom, right, height);
      break;
    // Any mode other than 1, 2 and 3 stretches, not just 0.
    default:
      layout.picture = RECT{0, 0, width, height};
      break;
  }
  return layout;
}

std::optional<int> RunBackgroundWindow(WizardState* state, PageDriver* pages, bool* finished) {
  *finished = false;
  const std::string className = LanguageCaption();
  HICON icon = LoadIconA(nullptr, MAKEINTRESOURCEA(kIconResource));
  // A resize repaints everything, since the layout depends on the client size. The class has no
  // background brush, so Paint has to cover the whole area itself.
  const WNDCLASSA windowClass{CS_HREDRAW | CS_VREDRAW, BackgroundProcedure, 0, 0, nullptr, icon,
                              LoadCursorA(nullptr, IDC_ARROW), nullptr, nullptr, className.c_str()};
  if (!RegisterClassA(&windowClass)) {
    if (icon) DestroyIcon(icon);
    MessageById(kTextNoBackgroundWindow, MB_OK | MB_ICONSTOP);
    return std::nullopt;
  }
  // Handed to WM_CREATE by address, so it must stay alive until the message loop below is done.
  Run run{state, pages, finished, LoadPicture(*state)};
  std::string title;
  if (!FormatById(kTextWindowTitle, &title, {state->project->title})) title = state->project->title;
  RECT area{};
  // Without a known work area Windows chooses position and size. The window is shown maximised
  // either way, so this is the size it restores to.
  const bool known = SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
  HWND window = CreateWindowExA(0, className.c_str(), title.c_str(), WS_CAPTION | WS_THICKFRAME | WS_MAXIMIZEBOX,
                                known ? area.left : CW_USEDEFAULT, known ? area.top : CW_USEDEFAULT,
                                known ? area.right - area.left : CW_USEDEFAULT,
                                known ? area.bottom - area.top : CW_USEDEFAULT, nullptr, nullptr, nullptr, &run);
  int code = 0;
  // Without the window nothing would ever post the quit message: the run ends here instead.
  if (!window) {
    MessageById(kTextNoBackgroundWindow, MB_OK | MB_ICONSTOP);
  } else {
    ShowWindow(window, SW_SHOWMAXIMIZED);
    // Sends WM_PAINT straight away, so the background is drawn before the loop fetches the posted
    // wizard message.
    UpdateWindow(window);
    InvalidateRect(window, nullptr, TRUE);
    MSG msg{};
    BOOL got = 0;
    // GetMessageA answers 0 for the quit message and -1 for an error; testing for more than 0 ends
    // the loop on both.
    while ((got = GetMessageA(&msg, nullptr, 0, 0)) > 0) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    code = got == 0 ? static_cast<int>(msg.wParam) : 0;
  }
  g_run = nullptr;
  // A later run in the same process registers the class again.
  UnregisterClassA(className.c_str(), nullptr);
  if (icon) DestroyIcon(icon);
  if (run.picture) DeleteObject(run.picture);
  // Checked last, so that a failed creation still releases the class and the picture.
  if (!window) return std::nullopt;
  return code;
}

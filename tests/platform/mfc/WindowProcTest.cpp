// Windows of a registered class run by their procedure: class registration, the messages of a
// window's life in order, the posted-message queue with its quit message, painting by handle
// through BeginPaint (fills without their right and bottom edge, text, a stretched bitmap from a
// .bmp file), and whether a process can show windows at all.
#include "platform/mfc/WindowProc.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QImage>
#include <functional>
#include <string>
#include <vector>

#include "platform/mfc/DialogProc.h"
#include "platform/mfc/GdiCalls.h"
#include "platform/mfc/WndInternals.h"
#include "tests/platform/mfc/MfcTestSupport.h"
#include "tests/support/ScopedPrefix.h"

namespace {

constexpr char kClass[] = "TestProcWindow";
// Taken from the WM_USER range, which is left to each window class, so the default procedure gives
// it no meaning.
constexpr UINT kPrivate = WM_USER + 5;

// One message as the procedure saw it; note is filled for WM_CREATE only.
struct Seen {
  HWND window;
  UINT message;
  WPARAM wParam;
  std::string note;
};
// Global because a window procedure is a plain function with no object to write to. SetUp empties
// it before each test.
std::vector<Seen> g_seen;
// What the procedure does on WM_PAINT and WM_CREATE; empty: nothing.
std::function<void(HWND)> g_paint;
// Returned from WM_CREATE: 0 lets the creation go on, -1 refuses it.
LRESULT g_createAnswer = 0;

// Logs creation, destruction and the private message, and leaves the rest to DefWindowProcA.
// Closing therefore follows the default path, which the tests on closing depend on.
LRESULT Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      // The title and the creation parameter are copied into one string, as the structure is only
      // good during the message. Both must be non-null C strings, so a window of this class can't
      // be created without a parameter.
      const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
      g_seen.push_back({window, message, wParam,
                        std::string(create->lpszName) + "|" + static_cast<const char*>(create->lpCreateParams)});
      return g_createAnswer;
    }
    case WM_PAINT:
      // With no painter set, the message falls through to the default handling.
      if (g_paint) {
        g_paint(window);
        return 0;
      }
      break;
    case WM_DESTROY:
    case kPrivate:
      g_seen.push_back({window, message, wParam, ""});
      return 0;
    default:
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// Registers the class before each test and removes it afterwards. A test that unregisters it
// itself must register it again, or the check in TearDown fails.
class WindowProcTest : public testing::Test {
 protected:
  void SetUp() override {
    g_seen.clear();
    g_paint = nullptr;
    g_createAnswer = 0;
    WNDCLASSA windowClass{CS_HREDRAW | CS_VREDRAW, Procedure, 0, 0, nullptr, nullptr,
                          LoadCursorA(nullptr, IDC_ARROW), nullptr, nullptr, kClass};
    ASSERT_NE(RegisterClassA(&windowClass), 0);
  }
  void TearDown() override {
    // The window has to go first, because a class can't be unregistered while one of its windows
    // exists. IsWindow covers tests that have already destroyed it.
    if (window_ && IsWindow(window_)) DestroyWindow(window_);
    EXPECT_TRUE(UnregisterClassA(kClass, nullptr));
    MSG msg;
    // Empties the message queue, which outlives the test, so that leftovers don't reach the next
    // one.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
  // The default style has no WS_SYSMENU, so a close request from the window system is ignored
  // unless a test passes that style.
  HWND Create(int width = 200, int height = 120, DWORD style = WS_CAPTION | WS_THICKFRAME) {
    window_ = CreateWindowExA(0, kClass, "Title", style, 10, 10, width, height, nullptr, nullptr, nullptr,
                              const_cast<char*>("param"));
    return window_;
  }
  // Rendering the widget into a pixmap makes it paint, so g_paint runs inside this call even
  // though the window was never shown.
  static QImage Grab(HWND window) { return CWnd::FromHandle(window)->GetWidget()->grab().toImage(); }

  HWND window_ = nullptr;
};

TEST_F(WindowProcTest, AClassNameIsRegisteredOnceUntilItsWindowsAreGone) {
  WNDCLASSA again{0, Procedure, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, "testprocWINDOW"};
  EXPECT_EQ(RegisterClassA(&again), 0) << "names compare without case";
  WNDCLASSA noProcedure{0, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, "Other"};
  EXPECT_EQ(RegisterClassA(&noProcedure), 0);
  EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);

  ASSERT_NE(Create(), nullptr);
  EXPECT_FALSE(UnregisterClassA(kClass, nullptr)) << "a window of the class still exists";
  DestroyWindow(window_);
  ASSERT_TRUE(UnregisterClassA(kClass, nullptr));
  // Registered once more under the original name, which TearDown expects to find.
  WNDCLASSA fresh{0, Procedure, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, kClass};
  EXPECT_NE(RegisterClassA(&fresh), 0);
}

TEST_F(WindowProcTest, AWindowsMessagesArriveInOrderAndTheQuitMessageEndsTheLoop) {
  ASSERT_NE(Create(200, 120, WS_CAPTION | WS_SYSMENU), nullptr);
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_EQ(g_seen[0].message, WM_CREATE);
  EXPECT_EQ(g_seen[0].note, "Title|param");
  EXPECT_EQ(CWnd::FromHandle(window_)->GetWidget()->windowTitle().toStdString(), "Title");

  ASSERT_TRUE(PostMessageA(window_, kPrivate, 1, 0));
  ASSERT_TRUE(PostMessageA(window_, kPrivate, 2, 0));
  // The quit keeps its place among the posted messages: the loop handles 1 and 2, then stops with
  // message 3 still waiting.
  PostQuitMessage(7);
  ASSERT_TRUE(PostMessageA(window_, kPrivate, 3, 0));
  MSG msg{};
  std::vector<WPARAM> order;
  BOOL got = 0;
  // GetMessageA gives 0 for the quit message and -1 for an error, and both end the loop; the check
  // on got below tells them apart.
  while ((got = GetMessageA(&msg, nullptr, 0, 0)) > 0) {
    DispatchMessageA(&msg);
    order.push_back(g_seen.back().wParam);
  }
  EXPECT_EQ(got, 0);
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 7u);
  EXPECT_EQ(order, (std::vector<WPARAM>{1, 2}));

  // With a system menu, the window system's close request reaches the procedure; its default
  // destroys the window, and what was still waiting for it is dropped.
  CWnd::FromHandle(window_)->GetWidget()->close();
  // The close request is only queued at first, so the window lives until events are processed.
  EXPECT_TRUE(IsWindow(window_));
  QApplication::processEvents();
  EXPECT_FALSE(IsWindow(window_));
  EXPECT_EQ(g_seen.back().message, static_cast<UINT>(WM_DESTROY));
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) << "the message for the window went with it";
  EXPECT_FALSE(PostMessageA(window_, kPrivate, 4, 0));
}

TEST_F(WindowProcTest, WithoutASystemMenuOnlyTheProgramClosesTheWindow) {
  ASSERT_NE(Create(), nullptr);
  CWnd::FromHandle(window_)->GetWidget()->close();
  QApplication::processEvents();
  EXPECT_TRUE(IsWindow(window_));
  EXPECT_EQ(g_seen.size(), 1u) << "nothing but WM_CREATE";
}

TEST_F(WindowProcTest, ACreationTheProcedureRefusesMakesNoWindow) {
  g_createAnswer = -1;
  EXPECT_EQ(Create(), nullptr);
  // WM_CREATE and then WM_DESTROY: a refused window is still told of its end, so a procedure can
  // release there what it had set up.
  ASSERT_EQ(g_seen.size(), 2u);
  EXPECT_EQ(g_seen[1].message, static_cast<UINT>(WM_DESTROY));
}

TEST_F(WindowProcTest, APaintDrawsThroughTheHandleCalls) {
  // The prefix is a directory standing for the Windows drives: the file saved under drive_c is the
  // one that C:\pic.bmp opens.
  tv::test::ScopedPrefix prefix;
  // A 2 x 1 picture, red then blue, as a .bmp file.
  QImage picture(2, 1, QImage::Format_RGB32);
  picture.setPixel(0, 0, qRgb(255, 0, 0));
  picture.setPixel(1, 0, qRgb(0, 0, 255));
  ASSERT_TRUE(picture.save(QString::fromStdString(prefix.file("drive_c/pic.bmp")), "BMP"));
  HBITMAP bitmap = static_cast<HBITMAP>(LoadImageA(nullptr, "C:\\pic.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
  ASSERT_NE(bitmap, nullptr);
  BITMAP info{};
  ASSERT_TRUE(GetObjectA(bitmap, sizeof info, &info));
  EXPECT_EQ(info.bmWidth, 2);
  EXPECT_EQ(info.bmHeight, 1);
  EXPECT_EQ(LoadImageA(nullptr, "C:\\missing.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);

  int textHeight = 0;
  g_paint = [&](HWND window) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    HBRUSH brush = CreateSolidBrush(RGB(0, 130, 132));
    // Right and bottom are exclusive, so the last filled pixel is (49, 39), as the checks below
    // confirm.
    const RECT fill{0, 0, 50, 40};
    EXPECT_EQ(FillRect(dc, &fill, brush), 1);
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ before = SelectObject(memory, bitmap);
    // Two source pixels spread over 40 columns give 20 each: red in 100 to 119, blue in 120 to
    // 139.
    EXPECT_TRUE(StretchBlt(dc, 100, 0, 40, 20, memory, 0, 0, 2, 1, SRCCOPY));
    // The former bitmap is put back before the DC is deleted, so that the test's bitmap is free to
    // be deleted at the end.
    SelectObject(memory, before);
    DeleteDC(memory);
    HFONT font = CreateFontA(44, 0, 0, 0, FW_BOLD, TRUE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_ROMAN, "Times New Roman");
    HGDIOBJ oldFont = SelectObject(dc, font);
    EXPECT_NE(oldFont, nullptr);
    SetBkMode(dc, TRANSPARENT);
    // SetTextColor returns the previous colour, which is black in a fresh DC.
    EXPECT_EQ(SetTextColor(dc, RGB(255, 255, 255)), RGB(0, 0, 0));
    RECT text{0, 60, 200, 120};
    textHeight = DrawTextA(dc, "Wg", -1, &text, DT_WORDBREAK);
    SelectObject(dc, oldFont);
    DeleteObject(font);
    EndPaint(window, &paint);
    // The brush is kept until after this call, so the failure can only come from the DC.
    EXPECT_EQ(FillRect(dc, &fill, brush), 0) << "the DC went with EndPaint";
    DeleteObject(brush);
  };
  ASSERT_NE(Create(200, 120), nullptr);
  const QImage shot = Grab(window_);
  const QRgb teal = qRgb(0, 130, 132);
  EXPECT_EQ(shot.pixel(0, 0), teal);
  EXPECT_EQ(shot.pixel(49, 39), teal);
  EXPECT_NE(shot.pixel(50, 39), teal) << "no right edge";
  EXPECT_NE(shot.pixel(49, 40), teal) << "no bottom edge";
  EXPECT_EQ(shot.pixel(100, 0), qRgb(255, 0, 0));
  EXPECT_EQ(shot.pixel(119, 19), qRgb(255, 0, 0));
  EXPECT_EQ(shot.pixel(120, 0), qRgb(0, 0, 255));
  EXPECT_EQ(shot.pixel(139, 19), qRgb(0, 0, 255));
  EXPECT_NE(shot.pixel(140, 0), qRgb(0, 0, 255));
  EXPECT_GT(textHeight, 30) << "the font of height 44 is the one drawn";
  bool white = false;
  // Searches for one pure white pixel, since smoothed glyph edges are blends and the exact shape
  // depends on the installed font.
  for (int y = 60; y < 120 && !white; ++y)
    for (int x = 0; x < 100 && !white; ++x) white = shot.pixel(x, y) == qRgb(255, 255, 255);
  EXPECT_TRUE(white) << "the text in the text colour";
  DeleteObject(bitmap);
}

TEST_F(WindowProcTest, AMaximisedWindowFillsTheWorkArea) {
  ASSERT_NE(Create(), nullptr);
  RECT area{};
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0));
  // ShowWindow returns whether the window was visible before: false here, as it was created
  // without WS_VISIBLE, and true when it is hidden at the end.
  EXPECT_FALSE(ShowWindow(window_, SW_SHOWMAXIMIZED));
  QApplication::processEvents();
  RECT frame{}, client{};
  CWnd::FromHandle(window_)->GetWindowRect(&frame);
  EXPECT_EQ(CRect(frame), CRect(area)) << "the frame fills it";
  ASSERT_TRUE(GetClientRect(window_, &client));
  EXPECT_LE(client.right, area.right - area.left);
  // More than half the work area is a loose bound that leaves room for borders of any width while
  // still showing that the client area grew with the frame.
  EXPECT_GT(client.right, (area.right - area.left) / 2);
  EXPECT_TRUE(ShowWindow(window_, SW_HIDE));
}

TEST(CanShowWindows, NeedsADisplayThatSomeoneSees) {
  struct Case {
    const char* platform;
    const char* display;
    const char* wayland;
    bool can;
  };
  // With no platform named, either display will do. A named one needs its own: xcb needs DISPLAY
  // and wayland needs WAYLAND_DISPLAY, so xcb with only wayland-0 fails. For offscreen and minimal
  // the answer is no even with a display set.
  const Case cases[] = {
      {"", ":0", "", true},          {"", "", "wayland-0", true},   {"", "", "", false},
      {"xcb", "", "wayland-0", false}, {"wayland", ":0", "", false}, {"offscreen", ":0", "wayland-0", false},
      {"minimal", ":0", "", false},  {"xcb", ":1", "", true},
  };
  // Keeps whether the variable existed as well as its text, since unset and empty must be restored
  // differently. The text is copied because a later setenv may invalidate the pointer from getenv.
  const auto keep = [](const char* name) {
    const char* value = std::getenv(name);
    return std::make_pair(value != nullptr, std::string(value ? value : ""));
  };
  const auto saved = std::vector{std::make_pair("QT_QPA_PLATFORM", keep("QT_QPA_PLATFORM")),
                                 std::make_pair("DISPLAY", keep("DISPLAY")),
                                 std::make_pair("WAYLAND_DISPLAY", keep("WAYLAND_DISPLAY"))};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.platform) + "/" + c.display + "/" + c.wayland);
    setenv("QT_QPA_PLATFORM", c.platform, 1);
    setenv("DISPLAY", c.display, 1);
    setenv("WAYLAND_DISPLAY", c.wayland, 1);
    std::string why;
    EXPECT_EQ(mfc::CanShowWindows(&why), c.can);
    // A reason is given exactly when the answer is no.
    EXPECT_EQ(why.empty(), c.can) << why;
  }
  // The environment belongs to the whole process, so without this the last case's values would
  // stay in force for later tests.
  for (const auto& [name, value] : saved) {
    if (value.first) setenv(name, value.second.c_str(), 1);
    else unsetenv(name);
  }
}

}  // namespace

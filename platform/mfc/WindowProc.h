// Public (product code may include it). Top-level windows run by a window procedure instead of a
// CWnd class, and the thread's queue of posted messages that such a program's message loop reads.
//
// A class is registered by name (RegisterClassA; a second registration of a name fails with 0
// until UnregisterClassA). CreateWindowExA makes a top-level window of a registered class: its
// procedure gets WM_CREATE with the CREATESTRUCTA of the call before CreateWindowExA returns (-1
// from it makes the call fail and answer null), WM_PAINT when the window system repaints it
// (BeginPaint and EndPaint give the paint's DC, GdiCalls.h), WM_CLOSE from the window system's
// close request when the window has WS_SYSMENU (without it the request is ignored), and WM_DESTROY from DestroyWindow, after which the handle means nothing. What the
// procedure does not handle it hands to DefWindowProcA: WM_CLOSE destroys the window, the rest
// keeps the window system's behaviour.
//
// The message queue belongs to the process (one thread): PostMessageA and PostQuitMessage append,
// GetMessageA waits (running the window system meanwhile) and takes the oldest message, answering
// 0 for WM_QUIT, whose wParam is the code given to PostQuitMessage; PeekMessageA takes one without
// waiting. DispatchMessageA hands a message to the procedure of its window. A window's messages
// still waiting when it is destroyed are dropped. Windows need the application's QApplication
// (QtApplication.h): without one CreateWindowExA answers null and GetMessageA -1.
#pragma once

#include <string>

#include "platform/mfc/AfxTypes.h"
#include "platform/mfc/Gdi.h"
#include "platform/mfc/Menu.h"
#include "platform/mfc/Resource.h"

using WNDPROC = LRESULT (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
using ATOM = WORD;

inline constexpr UINT WM_QUIT = 0x0012;

// Class styles: redrawn whole when resized across or down.
inline constexpr UINT CS_VREDRAW = 0x0001;
inline constexpr UINT CS_HREDRAW = 0x0002;

inline constexpr DWORD WS_THICKFRAME = 0x00040000;
inline constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
inline constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000u);
inline constexpr int SW_SHOWMAXIMIZED = 3;

// The arrow, the only cursor there is (LoadCursorA with a null instance).
inline const char* const IDC_ARROW = MAKEINTRESOURCEA(32512);

struct WNDCLASSA {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;  // a solid brush filled in before each paint; null: the procedure paints all
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
};
using WNDCLASS = WNDCLASSA;

struct CREATESTRUCTA {
  void* lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCSTR lpszName;
  LPCSTR lpszClass;
  DWORD dwExStyle;
};

struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
};

// Answers a nonzero atom, 0 when the name is empty or registered already.
ATOM RegisterClassA(const WNDCLASSA* windowClass);
inline ATOM RegisterClass(const WNDCLASSA* windowClass) { return RegisterClassA(windowClass); }
// FALSE when the name is not registered or a window of the class still exists.
BOOL UnregisterClassA(const char* className, HINSTANCE instance);

// A top-level window (parent must be null; WS_CAPTION gives it a title bar, WS_MAXIMIZEBOX and
// WS_MINIMIZEBOX their boxes, WS_SYSMENU the close box; it can always be resized), hidden until
// ShowWindow unless WS_VISIBLE is given. CW_USEDEFAULT for x or width lets the window
// system place or size it. Null for an unknown class, a parent, or no QApplication.
HWND CreateWindowExA(DWORD exStyle, const char* className, const char* windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, void* param);
inline HWND CreateWindowEx(DWORD exStyle, const char* className, const char* windowName, DWORD style, int x, int y,
                           int width, int height, HWND parent, HMENU menu, HINSTANCE instance, void* param) {
  return CreateWindowExA(exStyle, className, windowName, style, x, y, width, height, parent, menu, instance, param);
}
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
inline LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

// SW_SHOWMAXIMIZED fills the work area; SW_HIDE hides; the others show. Answers whether the
// window was visible before.
BOOL ShowWindow(HWND window, int command);
// The client area of any window of this layer, from 0, 0.
BOOL GetClientRect(HWND window, RECT* rect);
// The whole client area is repainted at the next chance (null rectangle) or that part of it.
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
// Repaints what is invalid now.
BOOL UpdateWindow(HWND window);
// The most milliseconds between the presses of a double click.
UINT GetDoubleClickTime();

// The DC of the window's paint (GdiCalls.h), valid until EndPaint; outside WM_PAINT what it draws
// goes nowhere. rcPaint is the client area.
HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);

HCURSOR LoadCursorA(HINSTANCE instance, const char* name);
inline HCURSOR LoadCursor(HINSTANCE instance, const char* name) { return LoadCursorA(instance, name); }

// FALSE when the handle names no window (a null handle posts to the thread).
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
inline BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return PostMessageA(window, message, wParam, lParam);
}
void PostQuitMessage(int exitCode);
// Only messages of `window` when it is not null, and only first..last unless both are 0.
BOOL GetMessageA(MSG* msg, HWND window, UINT first, UINT last);
inline BOOL GetMessage(MSG* msg, HWND window, UINT first, UINT last) { return GetMessageA(msg, window, first, last); }

inline constexpr UINT PM_NOREMOVE = 0x0000;
inline constexpr UINT PM_REMOVE = 0x0001;

// Lets the window system deliver what is waiting for this layer's windows (input, paints) without
// waiting for more, then answers the oldest posted message that matches, as GetMessageA filters,
// removing it with PM_REMOVE; FALSE when none is waiting.
BOOL PeekMessageA(MSG* msg, HWND window, UINT first, UINT last, UINT remove);
inline BOOL PeekMessage(MSG* msg, HWND window, UINT first, UINT last, UINT remove) {
  return PeekMessageA(msg, window, first, last, remove);
}
// Key input reaches the windows from the window system itself; no message needs translating.
BOOL TranslateMessage(const MSG* msg);
// Calls the window procedure of the message's window (a CWnd gets it through its WindowProc) and
// answers what it answered; 0 for a window that is gone.
LRESULT DispatchMessageA(const MSG* msg);
inline LRESULT DispatchMessage(const MSG* msg) { return DispatchMessageA(msg); }

namespace mfc {

// Whether this process can show windows to a person: a display of the window system (DISPLAY or
// WAYLAND_DISPLAY, as QT_QPA_PLATFORM chooses) and not a platform that draws for nobody
// (offscreen, minimal). When not, `why` says so in a sentence. Checked before the QApplication is
// made, which cannot be made without its display.
bool CanShowWindows(std::string* why);
// Whether the QApplication can be made at all: windows can be shown, or the platform draws them
// for nobody (offscreen, minimal), as tests run. When not, `why` says so as CanShowWindows does.
bool CanMakeWindows(std::string* why);
// Whether the platform QT_QPA_PLATFORM chooses draws windows into memory only (offscreen,
// minimal), where nobody could answer them.
bool DrawsForNobody();

}  // namespace mfc

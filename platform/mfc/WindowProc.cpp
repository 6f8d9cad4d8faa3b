/*
 * Runs C-style window procedures on top of Qt widgets. Registered classes sit in a table under
 * lower-cased names; creating a window looks its class up there and wraps a new QWidget in an
 * object that passes each message sent to it to the class's procedure. What the procedure declines
 * comes back through DefWindowProcA to the same object's default handling. Posted messages wait in
 * one deque, which the Get and Peek calls search between turns of Qt's event loop. Table and queue
 * are shared without a lock, so all calls belong on one thread. Destroying a window drops its
 * queued messages and lowers its class's window count.
 */
#include "platform/mfc/WindowProc.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QPalette>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <deque>
#include <map>

#include "platform/mfc/DialogProc.h"
#include "platform/mfc/GdiCalls.h"
#include "platform/mfc/GdiInternals.h"
#include "platform/mfc/QtApplication.h"
#include "platform/mfc/WidgetInternals.h"
#include "platform/mfc/WndInternals.h"
#include "platform/win/NeverDestroyed.h"

namespace {

struct WindowClass {
  WNDCLASSA record;
  std::string name;
  // Living windows of the class: raised in CreateWindowExA, lowered in PostNcDestroy.
  // UnregisterClassA refuses while it is above zero, so a window's class entry stays in the table
  // as long as the window does.
  int windows = 0;
};

// Class names compare without regard to case.
std::string ClassKey(const char* name) {
  std::string key(name);
  // The lambda takes unsigned char because tolower is undefined for negative values, which a plain
  // char above 127 can be. "MainWnd" and "MAINWND" both become "mainwnd".
  std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
  return key;
}

std::map<std::string, WindowClass>& Classes() {
  // Built at first use, so a class registered from another unit's static initializer already finds
  // a constructed table.
  static win::NeverDestroyed<std::map<std::string, WindowClass>> classes;
  return *classes;
}

std::deque<MSG>& Queue() {
  static win::NeverDestroyed<std::deque<MSG>> queue;
  return *queue;
}

void DropMessagesOf(HWND window) {
  auto& queue = Queue();
  // The messages kept stay in posting order. A quit message has a null window and therefore
  // survives the destruction of any window.
  queue.erase(std::remove_if(queue.begin(), queue.end(), [window](const MSG& m) { return m.hwnd == window; }),
              queue.end());
}

// A window of a registered class: every message goes to the class's procedure.
class ProcWindow : public CWnd {
 public:
  ProcWindow(WNDPROC procedure, std::string classKey, HWND handle)
      : m_procedure(procedure), m_classKey(std::move(classKey)), m_handle(handle) {}

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // The message map is bypassed here: the procedure sees the message first, and default handling
    // happens only if it calls DefWindowProcA.
    return m_procedure(m_hWnd, message, wParam, lParam);
  }
  LRESULT DefaultProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The low four bits of a WM_SYSCOMMAND wParam are reserved by Windows, so they are masked off
    // before comparing: 0xF063 counts as SC_CLOSE (0xF060).
    if (message == WM_CLOSE || (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE)) {
      ::DestroyWindow(m_hWnd);
      // PostNcDestroy deletes this object, so no member may be touched after DestroyWindow.
      return 0;
    }
    // Goes to the base class's default handling. Calling WindowProc here would enter the procedure
    // again, and one that hands the message back to DefWindowProcA would recurse without end.
    return CWnd::DefWindowProc(message, wParam, lParam);
  }
  // Turns a paint dispatched through the message map back into a WM_PAINT call of the procedure.
  void OnPaint() { m_procedure(m_hWnd, WM_PAINT, 0, 0); }

 protected:
  // The window is gone: so are its waiting messages and this object.
  void PostNcDestroy() override {
    DropMessagesOf(m_handle);
    auto found = Classes().find(m_classKey);
    if (found != Classes().end()) --found->second.windows;
    // Must stay the last statement. It requires the object to come from new, as CreateWindowExA
    // makes it.
    delete this;
  }

 private:
  WNDPROC m_procedure;
  std::string m_classKey;
  HWND m_handle;  // kept for after the window has let go of its widget

  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ProcWindow, CWnd)
  ON_WM_PAINT()
END_MESSAGE_MAP()

ProcWindow* ProcWindowOf(HWND window) { return dynamic_cast<ProcWindow*>(CWnd::FromHandle(window)); }

// The window system's close request reaches the procedure as WM_CLOSE, just after the request,
// when the window has a system menu (and so a close command); the window stays unless the
// procedure destroys it. Without a system menu nothing can close it but its program.
class CloseToProcedure : public QObject {
 public:
  // The widget is the QObject parent, so it deletes this filter with itself and the creator need
  // not keep the pointer.
  explicit CloseToProcedure(QWidget* widget) : QObject(widget), m_widget(widget) { widget->installEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != m_widget || event->type() != QEvent::Close) return false;
    // Ignoring the event keeps Qt from hiding the window; returning true below keeps the widget
    // from seeing the event at all.
    event->ignore();
    if (!(mfc::WidgetStyle(m_widget) & WS_SYSMENU)) return true;
    // After the close event has finished: the procedure may destroy the window.
    QTimer::singleShot(0, m_widget, [widget = m_widget]() {
      // The widget is the timer's context object, so the call is dropped if the window is
      // destroyed before the timer fires.
      mfc::GuardProductCall([widget]() { SendMessageA(widget, WM_CLOSE, 0, 0); });
    });
    return true;
  }

 private:
  QWidget* m_widget;
};

Qt::WindowFlags FlagsOfStyle(DWORD style) {
  // CustomizeWindowHint switches off Qt's default decorations, so only the hints added below
  // appear.
  Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint;
  // WS_CAPTION is two bits in Windows (WS_BORDER and WS_DLGFRAME), hence the comparison with the
  // whole mask: a style with only one of them gets no title bar.
  if ((style & WS_CAPTION) == WS_CAPTION) flags |= Qt::WindowTitleHint;
  else flags |= Qt::FramelessWindowHint;
  if (style & WS_SYSMENU) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (style & WS_MAXIMIZEBOX) flags |= Qt::WindowMaximizeButtonHint;
  if (style & WS_MINIMIZEBOX) flags |= Qt::WindowMinimizeButtonHint;
  return flags;
}

bool Matches(const MSG& msg, HWND window, UINT first, UINT last) {
  // Quit passes every filter, so a loop that reads only one window's messages or a narrow range
  // still ends.
  if (msg.message == WM_QUIT) return true;
  if (window && msg.hwnd != window) return false;
  // Both bounds are inclusive: 0x100 to 0x108 takes 0x102 and leaves 0x113. Zero for both means no
  // range.
  return (first == 0 && last == 0) || (msg.message >= first && msg.message <= last);
}

// Takes the oldest match; messages the filter skips keep their places for a later call. The copy
// to msg comes before the erase, which invalidates the iterator.
bool TakePosted(MSG* msg, HWND window, UINT first, UINT last, bool remove) {
  auto& queue = Queue();
  auto found = std::find_if(queue.begin(), queue.end(),
                            [&](const MSG& m) { return Matches(m, window, first, last); });
  if (found == queue.end()) return false;
  if (msg) *msg = *found;
  if (remove) queue.erase(found);
  return true;
}

void Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Queue().push_back(MSG{window, message, wParam, lParam, 0, POINT{0, 0}});
  // A GetMessageA waiting in the window system returns to look.
  if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) dispatcher->wakeUp();
}

}  // namespace

ATOM RegisterClassA(const WNDCLASSA* windowClass) {
  // Successful registrations count up from 0xC000; a refused one uses no number, and unregistering
  // gives none back.
  static ATOM next = 0xC000;
  // The order of the tests matters: an integer passed in place of a name must be caught before the
  // last test reads through the pointer.
  if (!windowClass || !windowClass->lpfnWndProc || !windowClass->lpszClassName ||
      IS_INTRESOURCE(windowClass->lpszClassName) || !*windowClass->lpszClassName)
    return 0;
  const std::string key = ClassKey(windowClass->lpszClassName);
  if (Classes().count(key)) return 0;
  Classes()[key] = WindowClass{*windowClass, windowClass->lpszClassName, 0};
  Classes()[key].record.lpszClassName = nullptr;  // the caller's text need not outlive the call
  Classes()[key].record.lpszMenuName = nullptr;
  return next++;
}

BOOL UnregisterClassA(const char* className, HINSTANCE) {
  if (!className || IS_INTRESOURCE(className)) return FALSE;
  auto found = Classes().find(ClassKey(className));
  if (found == Classes().end() || found->second.windows > 0) return FALSE;
  Classes().erase(found);
  return TRUE;
}

HWND CreateWindowExA(DWORD exStyle, const char* className, const char* windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, void* param) {
  // Checked before any widget is made, since Qt cannot construct a QWidget without a QApplication.
  if (!QApplication::instance() || parent || !className || IS_INTRESOURCE(className)) return nullptr;
  auto found = Classes().find(ClassKey(className));
  if (found == Classes().end()) return nullptr;
  const WNDCLASSA& record = found->second.record;

  auto* widget = new QWidget(nullptr, FlagsOfStyle(style));
  widget->setWindowTitle(mfc::FromAnsi(windowName ? windowName : ""));
  if (record.hIcon) widget->setWindowIcon(record.hIcon->icon);
  // Any non-null class cursor gives the arrow.
  if (record.hCursor) widget->setCursor(Qt::ArrowCursor);
  // A handle that is not a CBrush leaves the background unfilled, as a null one does.
  if (auto* brush = record.hbrBackground ? dynamic_cast<CBrush*>(CGdiObject::FromHandle(record.hbrBackground)) : nullptr) {
    QPalette palette = widget->palette();
    palette.setBrush(QPalette::Window, brush->Brush());
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
  }
  new CloseToProcedure(widget);

  // No owner is kept here: the object deletes itself in PostNcDestroy.
  auto* window = new ProcWindow(record.lpfnWndProc, found->first, widget);
  window->AttachWidget(widget, 0, style, true);
  // Counted before WM_CREATE, because a procedure that destroys its window there already lowers
  // the count.
  ++found->second.windows;
  // The default is recognised by x alone; y is then ignored. Likewise width decides for height
  // below, and a width of 0 becomes 1.
  if (x != CW_USEDEFAULT) widget->move(x, y);
  if (width != CW_USEDEFAULT) widget->resize(std::max(1, width), std::max(1, height));

  // Carries the caller's arguments unchanged, CW_USEDEFAULT included. It lives on this stack
  // frame, so the procedure may use the pointer only during WM_CREATE.
  CREATESTRUCTA create{param, instance, menu, parent, height, width, y, x, static_cast<LONG>(style),
                       windowName, className, exStyle};
  // The procedure may destroy the window during WM_CREATE; the QPointer then turns null, while the
  // raw pointer would dangle.
  QPointer<QWidget> alive(widget);
  const LRESULT created = SendMessageA(widget, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create));
  if (!alive) return nullptr;
  if (created == -1) {
    ::DestroyWindow(widget);
    return nullptr;
  }
  // Shown only after WM_CREATE has succeeded, so a refused window never appears.
  if (style & WS_VISIBLE) ShowWindow(widget, SW_SHOW);
  return widget;
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (ProcWindow* proc = ProcWindowOf(window)) return proc->DefaultProc(message, wParam, lParam);
  CWnd* wnd = CWnd::FromHandle(window);
  return wnd ? wnd->DefWindowProc(message, wParam, lParam) : 0;
}

BOOL ShowWindow(HWND window, int command) {
  CWnd* wnd = CWnd::FromHandle(window);
  if (!wnd || !wnd->GetWidget()) return FALSE;
  QWidget* widget = wnd->GetWidget();
  // Read before the command is carried out, since the answer is the earlier state.
  const BOOL wasVisible = widget->isVisible() ? TRUE : FALSE;
  if (command == SW_SHOWMAXIMIZED) {
    widget->showMaximized();
  } else {
    wnd->ShowWindow(command);
  }
  return wasVisible;
}

BOOL GetClientRect(HWND window, RECT* rect) {
  CWnd* wnd = CWnd::FromHandle(window);
  if (!wnd || !rect) return FALSE;
  wnd->GetClientRect(rect);
  return TRUE;
}

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
  CWnd* wnd = CWnd::FromHandle(window);
  if (!wnd) return FALSE;
  // With a rectangle the erase argument has no effect; only the whole-window path passes it on.
  if (rect) return wnd->RedrawWindow(rect, nullptr, RDW_INVALIDATE);
  wnd->Invalidate(erase);
  return TRUE;
}

BOOL UpdateWindow(HWND window) {
  CWnd* wnd = CWnd::FromHandle(window);
  if (!wnd) return FALSE;
  wnd->UpdateWindow();
  return TRUE;
}

UINT GetDoubleClickTime() { return static_cast<UINT>(QApplication::doubleClickInterval()); }

HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
  CWnd* wnd = CWnd::FromHandle(window);
  if (!wnd || !paint) return nullptr;
  *paint = PAINTSTRUCT{};
  paint->hdc = mfc::BeginPaintDc(wnd);
  wnd->GetClientRect(&paint->rcPaint);
  return paint->hdc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* paint) { return paint ? mfc::EndPaintDc(paint->hdc) : FALSE; }

HCURSOR LoadCursorA(HINSTANCE instance, const char* name) {
  // The name is compared as a pointer, because IDC_ARROW is an integer resource value and not
  // readable text.
  if (instance || name != IDC_ARROW) return nullptr;
  // Shared, as the system's cursors are: never destroyed.
  static HICON__* const arrow = new HICON__{QIcon(), 32, 32};
  return arrow;
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (window && !CWnd::FromHandle(window)) return FALSE;
  Post(window, message, wParam, lParam);
  return TRUE;
}

// Quit queues like any other message: in an unfiltered loop, what was posted earlier is read first
// and what was posted later stays behind it.
void PostQuitMessage(int exitCode) { Post(nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0); }

BOOL GetMessageA(MSG* msg, HWND window, UINT first, UINT last) {
  if (!msg || !QApplication::instance()) return -1;
  for (;;) {
    // A program ended by ExitProcess under the test driver reads its quit at once.
    if (const std::optional<int> exit = mfc::PendingExit()) {
      *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(*exit), 0, 0, POINT{0, 0}};
      return FALSE;
    }
    if (TakePosted(msg, window, first, last, true)) return msg->message == WM_QUIT ? FALSE : TRUE;
    // Sleeps until Qt has something to do; the wake-up in Post ends the sleep. The loop then looks
    // again, as the handlers just run may have posted messages.
    QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
}

BOOL PeekMessageA(MSG* msg, HWND window, UINT first, UINT last, UINT remove) {
  // Events run before the queue is searched, so messages their handlers post can be found by this
  // same call.
  if (QApplication::instance()) QApplication::processEvents(QEventLoop::AllEvents);
  return TakePosted(msg, window, first, last, (remove & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessageA(const MSG* msg) {
  // A message posted with a null window has no procedure and answers 0; the program's loop must
  // act on it before dispatching.
  CWnd* wnd = msg && msg->hwnd ? CWnd::FromHandle(msg->hwnd) : nullptr;
  return wnd ? wnd->SendMessage(msg->message, msg->wParam, msg->lParam) : 0;
}

namespace {

// The Qt platform QT_QPA_PLATFORM chooses ("" for Qt's own choice).
std::string ChosenPlatform() {
  const char* chosen = std::getenv("QT_QPA_PLATFORM");
  return chosen ? chosen : "";
}

bool PlatformDrawsForNobody(const std::string& platform) {
  // Prefixes are compared, so a name followed by options matches, and so does "minimalegl".
  return platform.starts_with("offscreen") || platform.starts_with("minimal");
}

}  // namespace

bool mfc::DrawsForNobody() { return PlatformDrawsForNobody(ChosenPlatform()); }

bool mfc::CanShowWindows(std::string* why) {
  const auto set = [](const char* name) {
    const char* value = std::getenv(name);
    // A variable set to an empty string counts as unset.
    return value && *value;
  };
  const std::string platform = ChosenPlatform();
  std::string reason;
  // Tested first, because these platforms need no display and the later tests would find nothing
  // wrong. A platform name that no branch covers leaves the reason empty and is accepted.
  if (PlatformDrawsForNobody(platform)) {
    reason = "QT_QPA_PLATFORM=" + platform + " shows windows on no screen, so nobody could see or answer them.";
  } else if (platform.starts_with("xcb") && !set("DISPLAY")) {
    reason = "QT_QPA_PLATFORM=" + platform + " needs an X display, and DISPLAY is not set.";
  } else if (platform.starts_with("wayland") && !set("WAYLAND_DISPLAY")) {
    reason = "QT_QPA_PLATFORM=" + platform + " needs a Wayland display, and WAYLAND_DISPLAY is not set.";
  } else if (platform.empty() && !set("DISPLAY") && !set("WAYLAND_DISPLAY")) {
    reason = "There is no display to show windows on: neither DISPLAY nor WAYLAND_DISPLAY is set.";
  }
  // Written on success too, as an empty string, so no older reason is left with the caller.
  if (why) *why = reason;
  return reason.empty();
}

bool mfc::CanMakeWindows(std::string* why) {
  if (DrawsForNobody()) {
    if (why) why->clear();
    return true;
  }
  return CanShowWindows(why);
}

/*
 * Runs Windows-style window objects on top of Qt widgets. A shared map leads from a widget's
 * address to the CWnd attached to it now, and an event filter on the widget looks that object up
 * and turns mouse, focus and paint events into messages. WindowProc offers a message to the
 * message maps from the derived class towards the base, and to DefWindowProc when no entry takes
 * it. AttachWidget must come before a window can receive events; DetachWidget or the widget's
 * destruction ends that. Two more pieces of state are shared by the whole process: the window
 * holding the mouse capture and the control whose focus the menu bar has borrowed.
 */
#include "platform/mfc/Wnd.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QFocusEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "platform/mfc/Dc.h"
#include "platform/mfc/Dialog.h"
#include "platform/mfc/Gdi.h"
#include "platform/mfc/QtApplication.h"
#include "platform/mfc/WidgetInternals.h"
#include "platform/win/NeverDestroyed.h"
#include "platform/win/WinMessageBox.h"

namespace {

// Window objects may still be destroyed while the process exits, so the map is never destroyed.
std::unordered_map<const void*, CWnd*>& WidgetMap() {
  // The key is an untyped address because the entry is also looked up while the widget is being
  // destroyed, when it is no longer a complete QWidget. The map compares addresses and doesn't
  // follow them, and it owns neither the widgets nor the CWnd objects.
  static win::NeverDestroyed<std::unordered_map<const void*, CWnd*>> map;
  return *map;
}

// A handle is simply the widget's address, so this conversion checks nothing and null stays null.
QWidget* AsWidget(HWND hwnd) { return static_cast<QWidget*>(hwnd); }

// The window that holds the mouse capture, not owned. The destructor and WidgetDestroyed clear it
// so that it can't outlive the object it points to.
CWnd* g_capture = nullptr;

// A menu that a person opens leaves the focus where it was, as Windows does: a control is told of
// no focus it lost to a menu's popup or to the menu bar, which Qt gives the keyboard for Alt and a
// menu's letter (Alt+F), and of none it gets back from them. Should the focus go on from the menu
// bar to another place, the control that lent it is told then that it lost it.
bool IsMenuFocusReason(Qt::FocusReason reason) {
  return reason == Qt::PopupFocusReason || reason == Qt::MenuBarFocusReason;
}

// The control whose focus the menu bar holds.
QPointer<QWidget>& FocusLentToMenuBar() {
  // The QPointer turns null when the lending control is deleted, which FollowLentFocus then treats
  // as a loan that has ended.
  static win::NeverDestroyed<QPointer<QWidget>> lender;
  return *lender;
}

// A control's WM_KILLFOCUS and, for an edit, its EN_KILLFOCUS after the focus change has
// finished, so that the handler may open a modal window.
void TellFocusLost(QWidget* widget) {
  // WM_KILLFOCUS is sent at once, with the widget that has the focus now (or null) in wParam.
  // EN_KILLFOCUS waits for a zero timer, that is, for the event loop. The timer has the widget as
  // its context, so it doesn't fire once the edit is deleted.
  CWnd* wnd = AfxWndOfWidget(widget);
  if (!wnd) return;
  wnd->WindowProc(WM_KILLFOCUS, reinterpret_cast<WPARAM>(static_cast<HWND>(QApplication::focusWidget())), 0);
  if (mfc::WidgetClass(widget) == WC_EDIT) {
    QPointer<QWidget> edit(widget);
    QTimer::singleShot(0, widget, [edit]() {
      if (edit) mfc::SendCommandNotify(edit, EN_KILLFOCUS);
    });
  }
}

// Follows the focus while the menu bar holds a control's: back at the control, the loan ends
// unnoticed; anywhere else but the menu bar and its popups, the control has lost the focus.
void FollowLentFocus(QWidget* now) {
  QPointer<QWidget>& lender = FocusLentToMenuBar();
  if (!lender || now == lender.data()) {
    lender = nullptr;
    return;
  }
  // A null widget means that no widget of the program has the focus, and that counts as a loss.
  // Example: an edit lends its focus for Alt+F and the menu's popup opens, so the loan stands; a
  // click on another field then ends it and the edit gets its WM_KILLFOCUS.
  if (now && (qobject_cast<QMenuBar*>(now) || now->window()->windowType() == Qt::Popup)) return;
  QWidget* lost = lender.data();
  // The loan is cleared before the control is told, because its handler may move the focus and so
  // enter this function again; that inner call then finds no loan.
  lender = nullptr;
  mfc::GuardProductCall([lost]() { TellFocusLost(lost); });
}

void LendFocusToMenuBar(QWidget* widget) {
  // Remembers which application object is already connected, so that repeated loans don't add a
  // second connection, while a new QApplication in the same process gets its own.
  static win::NeverDestroyed<QPointer<QApplication>> followed;
  if (*followed != qApp) {
    QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget*, QWidget* now) { FollowLentFocus(now); });
    *followed = qApp;
  }
  FocusLentToMenuBar() = widget;
}

}  // namespace

// Turns the Qt events of one widget into the messages of the CWnd attached to it now.
class WndEventBridge : public QObject {
 public:
  // The bridge is a child of the widget and dies with it. It holds no CWnd pointer, because
  // another object can be attached to the same widget later.
  explicit WndEventBridge(QWidget* widget) : QObject(widget), m_widget(widget) {
    widget->installEventFilter(this);
    // Covers a widget that Qt deletes first, for instance along with its parent. After
    // DetachWidget the map has no entry left, so nothing happens here and PostNcDestroy isn't
    // called a second time.
    QObject::connect(widget, &QObject::destroyed, [key = static_cast<const void*>(widget)]() {
      auto& map = WidgetMap();
      auto it = map.find(key);
      if (it != map.end()) {
        CWnd* wnd = it->second;
        // Erased before the window is told, since WidgetDestroyed ends in PostNcDestroy, where a
        // derived class may delete the object.
        map.erase(it);
        wnd->WidgetDestroyed();
      }
    });
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != m_widget) return false;
    // Stays false unless Filter delivers an answer, so by default the event goes on to the widget.
    bool result = false;
    mfc::GuardProductCall([&]() { result = Filter(event); });
    return result;
  }

 private:
  // Returning true keeps the event from the widget; false lets the widget handle it after the
  // message. Apart from owner-drawn buttons, painting and edit keys, the answer is false whatever
  // the message handler returned.
  bool Filter(QEvent* event) {
    CWnd* wnd = AfxWndOfWidget(m_widget);
    if (!wnd) return false;
    switch (event->type()) {
      case QEvent::MouseMove:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick: {
        MSG msg{};
        if (mfc::MessageOfEvent(m_widget, event, &msg)) wnd->WindowProc(msg.message, msg.wParam, msg.lParam);
        return false;
      }
      case QEvent::FocusIn:
        if (IsMenuFocusReason(static_cast<QFocusEvent*>(event)->reason())) return false;
        // wParam is 0 here, so an OnSetFocus handler receives a null CWnd for the window that had
        // the focus before.
        wnd->WindowProc(WM_SETFOCUS, 0, 0);
        return false;
      case QEvent::FocusOut: {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // A loan is recorded only when the focus has really moved off this widget. The menu bar
        // reason then suppresses WM_KILLFOCUS below, and FollowLentFocus decides later whether to
        // send it.
        if (reason == Qt::MenuBarFocusReason && QApplication::focusWidget() != m_widget) {
          LendFocusToMenuBar(m_widget);
        }
        if (IsMenuFocusReason(reason)) return false;
        TellFocusLost(m_widget);
        return false;
      }
      case QEvent::KeyPress:
        return mfc::WidgetClass(m_widget) == WC_EDIT && mfc::FilterEditKey(m_widget, event);
      case QEvent::Paint: {
        if (mfc::PaintOwnerDrawButton(m_widget, wnd)) return true;
        // Without a WM_PAINT entry in the class's maps no painter is opened and the widget draws
        // itself as usual.
        if (!wnd->FindMapEntry(WM_PAINT, 0, 0)) return false;
        // Dispatches to the map directly instead of through WindowProc, because WindowProc
        // restores m_defaultRequested before it returns and the handler's request for default
        // painting would be lost.
        AFX_MSG_ARGS args{WM_PAINT, 0, 0, 0};
        bool saved = wnd->m_defaultRequested;
        wnd->m_defaultRequested = false;
        {
          // The painter lives in its own block so that it is closed before this filter returns. If
          // the handler called Default(), the widget's paint event opens another painter on the
          // same widget, and Qt allows one at a time.
          QPainter painter(m_widget);
          mfc::BeginWindowPaint(wnd, &painter);
          wnd->DispatchToMap(WM_PAINT, 0, 0, args);
          mfc::EndWindowPaint(wnd, &painter);
        }
        bool wantDefault = wnd->m_defaultRequested;
        wnd->m_defaultRequested = saved;
        // With Default() requested the event goes on, so the widget's own drawing comes after the
        // handler's and on top of it.
        return !wantDefault;
      }
      default:
        return false;
    }
  }

  QWidget* m_widget;
};

namespace {

// Mouse input on a dialog's client area is the dialog's own (the client widget has no CWnd).
class MouseForwarder : public QObject {
 public:
  // Owned by the widget it watches. The target's CWnd is looked up for every event, so a change of
  // the attached object takes effect at once.
  MouseForwarder(QWidget* from, QWidget* to) : QObject(from), m_from(from), m_to(to) { from->installEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != m_from) return false;
    CWnd* wnd = AfxWndOfWidget(m_to);
    MSG msg{};
    // Key input is left to Qt's normal delivery; what MessageOfEvent translates otherwise goes to
    // the target window.
    if (!wnd || !mfc::MessageOfEvent(m_from, event, &msg) || msg.message == WM_KEYDOWN || msg.message == WM_KEYUP) {
      return false;
    }
    mfc::GuardProductCall([&]() { wnd->WindowProc(msg.message, msg.wParam, msg.lParam); });
    return true;  // the dialog's window has had it; it goes no further up
  }

 private:
  QWidget* m_from;
  QWidget* m_to;
};

}  // namespace

void mfc::ForwardMouseInput(QWidget* from, QWidget* to) {
  // Without tracking, Qt reports moves over this widget only while a button is pressed.
  from->setMouseTracking(true);
  new MouseForwarder(from, to);
}

namespace {

// Reuses the bridge a widget already has. A detached widget keeps its bridge, and a second filter
// after a new attachment would deliver each message twice.
WndEventBridge* EnsureBridge(QWidget* widget) {
  auto* bridge = mfc::ChildOfType<WndEventBridge>(widget);
  return bridge ? bridge : new WndEventBridge(widget);
}

QRect ScreenRectOf(const QWidget* widget) {
  return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

}  // namespace

void AfxMapWidget(QWidget* widget, CWnd* wnd) {
  if (wnd) {
    WidgetMap()[widget] = wnd;
  } else {
    WidgetMap().erase(widget);
  }
}

CWnd* AfxWndOfWidget(QWidget* widget) {
  // Uses find rather than the index operator, which would leave a null entry behind for every
  // unknown widget.
  auto it = WidgetMap().find(widget);
  return it == WidgetMap().end() ? nullptr : it->second;
}

LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  CWnd* wnd = CWnd::FromHandle(hwnd);
  return wnd ? wnd->SendMessage(message, wParam, lParam) : 0;
}

// ---- CCmdTarget -----------------------------------------------------------------------------------

const CRuntimeClass CCmdTarget::classRecordCCmdTarget = {"CCmdTarget", nullptr};

const CRuntimeClass* CCmdTarget::GetRuntimeClass() const { return &classRecordCCmdTarget; }

BOOL CCmdTarget::IsKindOf(const CRuntimeClass* runtimeClass) const {
  // Compares the addresses of the class records, not their names, from the object's own class
  // towards the root. A class therefore counts as a kind of itself.
  for (const CRuntimeClass* c = GetRuntimeClass(); c; c = c->m_pBaseClass) {
    if (c == runtimeClass) return TRUE;
  }
  return FALSE;
}

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, nullptr}};
  // The root of the chain: a null base function ends the walk over the maps, and a null thunk ends
  // a list of entries.
  static const AFX_MSGMAP map = {nullptr, &entries[0]};
  return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

// GetMessageMap is virtual, so the search starts at the most derived class and a derived entry
// hides a base entry with the same three keys. Ordinary window messages are listed with code and
// id 0, which is what callers must pass for them.
const AFX_MSGMAP_ENTRY* CCmdTarget::FindMapEntry(UINT message, UINT code, UINT id) const {
  for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->thunk; ++e) {
      if (e->message == message && e->code == code && e->id == id) return e;
    }
  }
  return nullptr;
}

BOOL CCmdTarget::DispatchToMap(UINT message, UINT code, UINT id, AFX_MSG_ARGS& args) {
  const AFX_MSGMAP_ENTRY* entry = FindMapEntry(message, code, id);
  if (!entry) return FALSE;
  entry->thunk(this, args);
  return TRUE;
}

BOOL CCmdTarget::OnCmdMsg(UINT id, UINT code) {
  // Command handlers take no arguments, so the message values are left at 0; the code and id serve
  // only to find the entry.
  AFX_MSG_ARGS args{WM_COMMAND, 0, 0, 0};
  return DispatchToMap(WM_COMMAND, code, id, args);
}

// ---- CWnd -----------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

CWnd::CWnd() = default;

// By the time this runs the derived part is gone, so virtual calls and message maps resolve to
// CWnd's own. A derived class whose handlers must see WM_DESTROY has to call DestroyWindow
// earlier.
CWnd::~CWnd() {
  if (g_capture == this) g_capture = nullptr;
  if (!m_hWnd) return;
  if (m_ownsWidget) {
    DestroyWindow();
  } else {
    DetachWidget();
  }
}

CWnd* CWnd::FromHandle(HWND hwnd) { return hwnd ? AfxWndOfWidget(AsWidget(hwnd)) : nullptr; }

HWND CWnd::ClientHandle() const { return m_hWnd; }

// Needs a valid widget. Id and style are also stored on the widget itself: GetDlgItem considers
// only children that carry the id, and the values remain there when another object takes the
// widget over. An existing map entry is replaced.
void CWnd::AttachWidget(HWND hwnd, UINT id, DWORD style, bool owned) {
  QWidget* widget = AsWidget(hwnd);
  m_hWnd = widget;
  m_ownsWidget = owned;
  m_id = id;
  m_style = style;
  widget->setProperty(mfc::kPropId, id);
  widget->setProperty(mfc::kPropStyle, static_cast<uint>(style));
  AfxMapWidget(widget, this);
  // Windows sends WM_MOUSEMOVE without a pressed button too (hover tracking relies on it).
  widget->setMouseTracking(true);
  m_bridge = EnsureBridge(widget);
}

HWND CWnd::DetachWidget() {
  QWidget* widget = GetWidget();
  // The entry is removed only if it still names this object, so that a window attached to the
  // widget in the meantime keeps receiving events. The widget itself isn't deleted, even if it was
  // owned.
  if (widget && AfxWndOfWidget(widget) == this) AfxMapWidget(widget, nullptr);
  m_hWnd = nullptr;
  m_ownsWidget = false;
  m_bridge = nullptr;
  return widget;
}

void CWnd::WidgetDestroyed() {
  m_hWnd = nullptr;
  m_ownsWidget = false;
  m_bridge = nullptr;
  if (g_capture == this) g_capture = nullptr;
  // Comes last because an override may delete this object; no member may be touched after it.
  PostNcDestroy();
}

BOOL CWnd::SubclassWindow(HWND hwnd) {
  QWidget* widget = AsWidget(hwnd);
  if (!widget || m_hWnd) return FALSE;
  CWnd* previous = AfxWndOfWidget(widget);
  // The id and style move over to the new object, so the parent still finds the control by the
  // same id.
  UINT id = previous ? previous->m_id : mfc::WidgetId(widget);
  DWORD style = mfc::WidgetStyle(widget);
  // With a null handle the previous object's destructor returns early, so it neither deletes the
  // widget nor removes the map entry that now belongs to this object.
  if (previous) previous->m_hWnd = nullptr;  // the layer's wrapper lets go of the widget
  AttachWidget(widget, id, style, false);
  // Called after attaching, so that an override can already use the window.
  PreSubclassWindow();
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
  if (!parent) return FALSE;
  CWnd* item = parent->GetDlgItem(static_cast<int>(id));
  // Two cases in one return: a missing control gives FALSE, while a control this object is already
  // attached to gives TRUE.
  if (!item || item == this) return item == this;
  return SubclassWindow(item->m_hWnd);
}

HWND CWnd::UnsubclassWindow() { return DetachWidget(); }

BOOL CWnd::DestroyWindow() {
  QWidget* widget = GetWidget();
  if (!widget) return FALSE;
  // WM_DESTROY reaches the window first, then the windows inside it.
  SendMessage(WM_DESTROY);
  if (!m_hWnd) return TRUE;  // a WM_DESTROY handler destroyed it already
  // The list is taken before any child is told, and guarded pointers are used because a WM_DESTROY
  // handler may delete other widgets in it.
  std::vector<QPointer<QWidget>> children;
  for (QWidget* child : widget->findChildren<QWidget*>()) children.emplace_back(child);
  for (const QPointer<QWidget>& child : children) {
    CWnd* wnd = child ? AfxWndOfWidget(child) : nullptr;
    if (wnd && wnd->m_hWnd) wnd->SendMessage(WM_DESTROY);
  }
  if (!m_hWnd) return TRUE;  // a WM_DESTROY handler destroyed it already
  // Read before DetachWidget, which resets it. Detaching in turn comes before the delete, so that
  // the widget's destroyed signal finds no entry for this window and PostNcDestroy runs once. A
  // borrowed widget is left alive.
  bool owned = m_ownsWidget;
  DetachWidget();
  if (owned) delete widget;
  PostNcDestroy();
  return TRUE;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return WindowProc(message, wParam, lParam);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  // Messages can nest: a handler may call Default() and then send its own window another message.
  // Saving and restoring the flag keeps the inner message from wiping out the outer request.
  bool saved = m_defaultRequested;
  m_defaultRequested = false;
  if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
  m_defaultRequested = saved;
  return result;
}

// FALSE means nobody handled the message, and WindowProc then calls DefWindowProc. Commands and
// notifications take their own routes because their map entries are also keyed by code and control
// id.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_COMMAND) return OnCommand(wParam, lParam);
  if (message == WM_NOTIFY) return OnNotify(wParam, lParam, result);
  AFX_MSG_ARGS args{message, wParam, lParam, 0};
  if (!DispatchToMap(message, 0, 0, args)) return FALSE;
  *result = args.result;
  return TRUE;
}

// The low word is the control id and the high word the notification code: 0x00010064 gives id 100
// and code 1.
BOOL CWnd::OnCommand(WPARAM wParam, LPARAM) { return OnCmdMsg(LOWORD(wParam), HIWORD(wParam)); }

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* result) {
  auto* hdr = reinterpret_cast<NMHDR*>(lParam);
  // A notification without a header has no code or id to look up, so it counts as unhandled.
  if (!hdr) return FALSE;
  AFX_MSG_ARGS args{WM_NOTIFY, 0, lParam, 0};
  if (!DispatchToMap(WM_NOTIFY, hdr->code, static_cast<UINT>(hdr->idFrom), args)) return FALSE;
  *result = args.result;
  return TRUE;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETTEXT:
      SetWindowText(reinterpret_cast<const char*>(lParam));
      return TRUE;
    case WM_SYSCOMMAND:
      // Windows uses the low four bits of a system command internally, so they are masked off
      // first: 0xF063 becomes 0xF060, which is SC_CLOSE. Closing then arrives as an IDCANCEL
      // command with code 0, as a Cancel button's would.
      if ((wParam & 0xFFF0) == SC_CLOSE) return SendMessage(WM_COMMAND, IDCANCEL, 0);
      return 0;
    case WM_SETCURSOR:
      return FALSE;
    default:
      // The widget's own behaviour (input, focus, paint) runs after the message anyway.
      m_defaultRequested = true;
      return 0;
  }
}

// Runs nothing by itself; it only sets a flag that is read once the handler has returned. Whatever
// a paint handler draws after calling this still lies under the widget's own drawing.
LRESULT CWnd::Default() {
  m_defaultRequested = true;
  return 0;
}

void CWnd::OnSysCommand(UINT id, LPARAM lParam) { DefWindowProc(WM_SYSCOMMAND, id, lParam); }

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

// ---- geometry -------------------------------------------------------------------------------------

void CWnd::GetWindowRect(RECT* rect) const {
  QWidget* w = GetWidget();
  if (!w || !rect) return;
  // RECT's right and bottom are exclusive, while QRect::right() is one less than left plus width.
  // A widget at 10 that is 100 wide must give 110, not 109, hence the sums below. A top-level
  // window is measured with its frame.
  QRect r = w->isWindow() ? w->frameGeometry() : ScreenRectOf(w);
  *rect = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

void CWnd::GetClientRect(RECT* rect) const {
  QWidget* w = ClientWidget();
  if (!w || !rect) return;
  *rect = RECT{0, 0, w->width(), w->height()};
}

void CWnd::ClientToScreen(POINT* point) const {
  QWidget* w = ClientWidget();
  if (!w || !point) return;
  QPoint p = w->mapToGlobal(QPoint(point->x, point->y));
  *point = POINT{p.x(), p.y()};
}

namespace {
// Maps both corners of a rectangle with a point mapping.
template <typename MapPoint>
void MapRectCorners(RECT* rect, MapPoint map) {
  // The rectangle must not be null. Without a widget the mapping leaves both points alone, and the
  // rectangle keeps its values.
  POINT a{rect->left, rect->top}, b{rect->right, rect->bottom};
  map(&a);
  map(&b);
  *rect = RECT{a.x, a.y, b.x, b.y};
}
}  // namespace

void CWnd::ClientToScreen(RECT* rect) const {
  MapRectCorners(rect, [this](POINT* p) { ClientToScreen(p); });
}

void CWnd::ScreenToClient(POINT* point) const {
  QWidget* w = ClientWidget();
  if (!w || !point) return;
  QPoint p = w->mapFromGlobal(QPoint(point->x, point->y));
  *point = POINT{p.x(), p.y()};
}

void CWnd::ScreenToClient(RECT* rect) const {
  MapRectCorners(rect, [this](POINT* p) { ScreenToClient(p); });
}

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL) {
  QWidget* w = GetWidget();
  if (!w) return;
  // A dialog keeps the size of its template against the user, not against the program.
  auto resize = [w](int cx, int cy) {
    // Equal minimum and maximum sizes mark a fixed-size window. A plain resize would be held to
    // the old size, so both limits are moved along.
    if (w->minimumSize() == w->maximumSize()) {
      w->setFixedSize(cx, cy);
    } else {
      w->resize(cx, cy);
    }
  };
  if (w->isWindow()) {
    // The window rectangle includes the frame the window system adds.
    QRect frame = w->frameGeometry();
    QRect inner = w->geometry();
    // Qt sizes a window without its frame, so the frame's share is subtracted. With a frame of 816
    // by 639 around 800 by 600, the shares are 16 and 39, and a request for 416 by 339 gives an
    // inner size of 400 by 300.
    int dw = frame.width() - inner.width();
    int dh = frame.height() - inner.height();
    w->move(x, y);
    resize(std::max(0, width - dw), std::max(0, height - dh));
  } else {
    w->move(x, y);
    resize(std::max(0, width), std::max(0, height));
  }
}

void CWnd::MoveWindow(const RECT* rect, BOOL repaint) {
  MoveWindow(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, repaint);
}

BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags) {
  QWidget* w = GetWidget();
  if (!w) return FALSE;
  RECT r{};
  GetWindowRect(&r);
  if (!w->isWindow()) {
    CWnd* parent = GetParent();
    // MoveWindow expects a child's position in its parent's client area, but GetWindowRect answers
    // in screen coordinates. A child at screen (150, 220) in a client area starting at (100, 200)
    // becomes (50, 20), which SWP_NOMOVE then keeps.
    if (parent) parent->ScreenToClient(&r);
  }
  int nx = (flags & SWP_NOMOVE) ? r.left : x;
  int ny = (flags & SWP_NOMOVE) ? r.top : y;
  int ncx = (flags & SWP_NOSIZE) ? r.right - r.left : cx;
  int ncy = (flags & SWP_NOSIZE) ? r.bottom - r.top : cy;
  MoveWindow(nx, ny, ncx, ncy, TRUE);
  // insertAfter is compared by address with the two marker objects and is not otherwise used, so
  // passing another window leaves the z order as it is.
  if (!(flags & SWP_NOZORDER) && insertAfter == &wndTop) w->raise();
  if (!(flags & SWP_NOZORDER) && insertAfter == &wndBottom) w->lower();
  if (flags & SWP_SHOWWINDOW) w->show();
  return TRUE;
}

const CWnd CWnd::wndTop;
const CWnd CWnd::wndBottom;

void CWnd::CenterWindow(CWnd* alternateOwner) {
  QWidget* w = GetWidget();
  if (!w) return;
  CWnd* owner = alternateOwner ? alternateOwner : GetOwner();
  QRect area;
  // A hidden owner is no useful reference, so the primary screen's free area serves instead.
  if (owner && owner->GetWidget() && owner->GetWidget()->isVisible()) {
    RECT r{};
    owner->GetWindowRect(&r);
    area = QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
  } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
    area = screen->availableGeometry();
  }
  RECT mine{};
  GetWindowRect(&mine);
  // Half the spare width goes on the left: a 400 wide window in an area 1920 wide starting at 0
  // lands at 760. A window wider than the area gets a negative offset and sticks out equally on
  // both sides.
  int x = area.left() + (area.width() - (mine.right - mine.left)) / 2;
  int y = area.top() + (area.height() - (mine.bottom - mine.top)) / 2;
  w->move(x, y);
}

// ---- state ----------------------------------------------------------------------------------------

BOOL CWnd::ShowWindow(int cmdShow) {
  QWidget* w = GetWidget();
  if (!w) return FALSE;
  BOOL wasVisible = w->isVisible();
  w->setVisible(cmdShow != SW_HIDE);
  // Painted now: a window shown while the program works without returning to the loop (a
  // progress window) still shows its state.
  if (cmdShow != SW_HIDE) w->repaint();
  return wasVisible;
}

BOOL CWnd::IsWindowVisible() const { return GetWidget() && GetWidget()->isVisible(); }

BOOL CWnd::EnableWindow(BOOL enable) {
  QWidget* w = GetWidget();
  if (!w) return FALSE;
  // Answers the state before the call, and TRUE means it was disabled. Qt also reports a widget as
  // disabled while its parent is.
  BOOL wasDisabled = !w->isEnabled();
  w->setEnabled(enable != FALSE);
  return wasDisabled;
}

BOOL CWnd::IsWindowEnabled() const { return GetWidget() && GetWidget()->isEnabled(); }

BOOL CWnd::IsIconic() const { return GetWidget() && GetWidget()->isMinimized(); }

void CWnd::SetWindowText(const char* text) {
  QWidget* w = GetWidget();
  // Controls with a text of their own are tried first; where SetControlText answers false, the
  // text becomes the window title. The getters below follow the same order.
  if (w && !mfc::SetControlText(w, text ? text : "")) w->setWindowTitle(mfc::FromAnsi(text));
}

void CWnd::GetWindowText(std::string& text) const {
  QWidget* w = GetWidget();
  text.clear();
  if (w && !mfc::GetControlText(w, &text)) text = mfc::ToAnsi(w->windowTitle());
}

void CWnd::GetWindowTextUtf8(std::string& text) const {
  QWidget* w = GetWidget();
  text.clear();
  if (!w) return;
  QString shown;
  if (!mfc::GetControlText(w, &shown)) shown = w->windowTitle();
  text = shown.toStdString();
}

int CWnd::GetWindowText(char* buffer, int maxCount) const {
  if (!buffer || maxCount <= 0) return 0;
  std::string text;
  GetWindowText(text);
  // maxCount includes the terminating zero. With a maxCount of 5, "Document" is cut to "Docu" and
  // 4 is returned.
  size_t n = std::min(text.size(), static_cast<size_t>(maxCount - 1));
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

// Counts code page bytes without the terminating zero, so a buffer for GetWindowText needs one
// more. The whole text is fetched for each call.
int CWnd::GetWindowTextLength() const {
  std::string text;
  GetWindowText(text);
  return static_cast<int>(text.size());
}

DWORD CWnd::GetStyle() const { return m_hWnd ? mfc::WidgetStyle(GetWidget()) : m_style; }

int CWnd::GetDlgCtrlID() const { return static_cast<int>(m_hWnd ? mfc::WidgetId(GetWidget()) : m_id); }

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT) {
  DWORD before = GetStyle();
  // Removal comes first, so a bit named in both arguments ends up set. Example: 0x5 with 0x4
  // removed and 0x8 added gives 0x9.
  DWORD after = (before & ~remove) | add;
  m_style = after;
  if (QWidget* w = GetWidget()) {
    mfc::SetWidgetStyle(w, after);
    w->update();
  }
  return before != after;
}

// ---- family ---------------------------------------------------------------------------------------

CWnd* CWnd::GetParent() const {
  QWidget* w = GetWidget();
  return w ? mfc::ParentWndOf(w) : nullptr;
}

CWnd* CWnd::GetOwner() const { return GetParent(); }

CWnd* CWnd::GetTopLevelParent() const {
  QWidget* w = GetWidget();
  if (!w) return nullptr;
  // Starts with the widget itself, so a top-level window is its own answer. The result is null
  // when the top-level widget has no CWnd.
  for (QWidget* p = w; p; p = p->parentWidget()) {
    if (p->isWindow()) return AfxWndOfWidget(p);
  }
  return nullptr;
}

CWnd* CWnd::GetDlgItem(int id) const {
  QWidget* client = ClientWidget();
  if (!client) return nullptr;
  // Looks at direct children of the client area only, and the first one with the id wins. Widgets
  // that were given no id are skipped.
  for (QObject* child : client->children()) {
    auto* w = qobject_cast<QWidget*>(child);
    if (w && w->property(mfc::kPropId).isValid() && static_cast<int>(mfc::WidgetId(w)) == id) {
      return AfxWndOfWidget(w);
    }
  }
  return nullptr;
}

void CWnd::CheckDlgButton(int id, UINT check) {
  if (CWnd* item = GetDlgItem(id)) mfc::SetButtonChecked(item->GetWidget(), check);
}

UINT CWnd::IsDlgButtonChecked(int id) const {
  CWnd* item = GetDlgItem(id);
  return item ? mfc::ButtonChecked(item->GetWidget()) : 0u;
}

void CWnd::CheckRadioButton(int firstId, int lastId, int checkId) {
  // Both ends are included and ids without a control are passed over. A checkId outside the range
  // clears the whole group.
  for (int id = firstId; id <= lastId; ++id) CheckDlgButton(id, id == checkId ? 1u : 0u);
}

void CWnd::SetDlgItemText(int id, const char* text) {
  if (CWnd* item = GetDlgItem(id)) item->SetWindowText(text);
}

void CWnd::GetDlgItemText(int id, std::string& text) const {
  CWnd* item = GetDlgItem(id);
  if (item) {
    item->GetWindowText(text);
  } else {
    text.clear();
  }
}

void CWnd::GetDlgItemTextUtf8(int id, std::string& text) const {
  text.clear();
  if (CWnd* item = GetDlgItem(id)) item->GetWindowTextUtf8(text);
}

int CWnd::GetDlgItemText(int id, char* buffer, int maxCount) const {
  CWnd* item = GetDlgItem(id);
  if (!item) {
    // A missing control still leaves an empty, terminated string, so the caller can read the
    // buffer without testing the result.
    if (buffer && maxCount > 0) buffer[0] = '\0';
    return 0;
  }
  return item->GetWindowText(buffer, maxCount);
}

// ---- focus, capture, painting ---------------------------------------------------------------------

CWnd* CWnd::SetFocus() {
  // Read before the focus moves. The reason passed to Qt isn't one of the menu reasons, so the
  // focus messages are not suppressed.
  CWnd* previous = GetFocus();
  if (QWidget* w = GetWidget()) w->setFocus(Qt::OtherFocusReason);
  return previous;
}

CWnd* CWnd::GetFocus() {
  QWidget* w = QApplication::focusWidget();
  return w ? AfxWndOfWidget(w) : nullptr;
}

void CWnd::SendCaptureChanged(CWnd* newCapture) {
  SendMessage(WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(newCapture ? newCapture->m_hWnd : nullptr));
}

CWnd* CWnd::SetCapture() {
  CWnd* previous = g_capture;
  if (previous == this) return previous;
  // Set before the previous holder is told, so GetCapture inside its handler already answers the
  // new window. A window that has the capture already returned above, without a second grab or
  // message.
  g_capture = this;
  if (QWidget* w = GetWidget()) w->grabMouse();
  if (previous) previous->SendCaptureChanged(this);
  return previous;
}

CWnd* CWnd::GetCapture() { return g_capture; }

HWND GetForegroundWindow() {
  // A window system that activates no window (the offscreen one) still has the modal window on top.
  QWidget* active = QApplication::activeWindow();
  return active ? active : QApplication::activeModalWidget();
}

HWND GetDesktopWindow() { return nullptr; }

CWaitCursor::CWaitCursor() {
  // Without an application object no cursor is pushed, and m_shown stays false so that the
  // destructor doesn't take one off the stack either.
  if (!QApplication::instance()) return;
  QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  m_shown = true;
}

CWaitCursor::~CWaitCursor() {
  if (m_shown && QApplication::instance()) QApplication::restoreOverrideCursor();
}

void CWaitCursor::Restore() {
  // Replaces the top of Qt's cursor stack instead of pushing, which keeps the destructor's single
  // restore in balance.
  if (m_shown && QApplication::instance()) QApplication::changeOverrideCursor(QCursor(Qt::WaitCursor));
}

BOOL ReleaseCapture() {
  CWnd* previous = g_capture;
  if (!previous) return TRUE;
  // Cleared before the message goes out, so a WM_CAPTURECHANGED handler that calls ReleaseCapture
  // again returns at once instead of recursing.
  g_capture = nullptr;
  if (QWidget* w = previous->GetWidget()) w->releaseMouse();
  previous->SendMessage(WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

void mfc::CancelCaptureOfBlockedWindow(const QObject* window) {
  QWidget* holder = g_capture ? g_capture->GetWidget() : nullptr;
  if (!holder || !window) return;
  QWidget* topLevel = holder->window();
  // The caller may pass either the top-level widget or its native QWindow, so both addresses are
  // compared. A capture held in another top-level window is left alone.
  if (window == topLevel || window == topLevel->windowHandle()) ReleaseCapture();
}

void CWnd::Invalidate(BOOL) {
  if (QWidget* w = GetWidget()) w->update();
}

void CWnd::UpdateWindow() {
  if (QWidget* w = GetWidget()) w->repaint();
}

BOOL CWnd::RedrawWindow(const RECT* update, void*, UINT flags) {
  QWidget* w = GetWidget();
  if (!w) return FALSE;
  const QRect area = update ? QRect(update->left, update->top, update->right - update->left, update->bottom - update->top)
                            : w->rect();
  auto redraw = [flags](QWidget* widget, const QRect& part) {
    // repaint draws before this call returns; update only schedules drawing for the event loop.
    if (flags & RDW_UPDATENOW) {
      widget->repaint(part);
    } else {
      widget->update(part);
    }
  };
  redraw(w, area);
  // A repaint of the window alone leaves the screen under some of its controls as it was (such as
  // what a dialog closed a moment ago left there); with RDW_ALLCHILDREN each shown control in the
  // area is drawn again as well.
  if (flags & RDW_ALLCHILDREN) {
    for (QWidget* child : w->findChildren<QWidget*>()) {
      // Owned windows are no controls of this one.
      if (!child->isVisible() || child->window() != w->window()) continue;
      // Moves the area into the child's coordinates and cuts it to the child. For an area of 100
      // by 100 at (0, 0) and a 50 by 20 child at (80, 10), the moved area starts at (-80, -10) and
      // 20 by 20 at the child's origin remains.
      const QRect part = QRect(child->mapFrom(w, area.topLeft()), area.size()).intersected(child->rect());
      if (!part.isEmpty()) redraw(child, part);
    }
  }
  return TRUE;
}

BOOL CWnd::EnableToolTips(BOOL) { return TRUE; }

CFont* CWnd::GetFont() const {
  QWidget* w = GetWidget();
  if (!w) return nullptr;
  if (!m_font) m_font = std::make_unique<CFont>();
  // The same CFont object is refilled on every call, so a pointer from an earlier call stays valid
  // while the window object lives but shows the font as of the latest call.
  m_font->DeleteObject();
  m_font->CreateFromQFont(w->font());
  return m_font.get();
}

void CWnd::SetFont(CFont* font, BOOL redraw) {
  QWidget* w = GetWidget();
  if (!w || !font) return;
  w->setFont(font->Font());
  if (redraw) w->update();
}

int CWnd::MessageBox(const char* text, const char* caption, UINT type) {
  return MessageBoxA(m_hWnd, text, caption ? caption : "Error", type);
}

// Public (product code may include it). CCmdTarget and CWnd: the window base of the UI layer. A
// CWnd is attached to one QWidget (its HWND, opaque outside the layer; the widget is reached
// through WndInternals.h by the layer and its tests only); Qt input, focus, paint and destruction
// reach the CWnd as Windows messages through WindowProc and the class's message map, and
// PreTranslateMessage sees key and mouse input of every descendant before it is dispatched, walking
// from the target up through its parents and owners to the main window (a CDialog on the way ends
// the walk and lets the input go on).
//
// Message maps: a class declares DECLARE_MESSAGE_MAP() and lists (notification, control id, member)
// entries between BEGIN_MESSAGE_MAP and END_MESSAGE_MAP; the first match along the chain of base
// maps is called. WM_COMMAND and WM_NOTIFY go to the control's parent window.
//
// Ownership: a CWnd never owns the object of another CWnd. The QWidget of a window created by this
// layer (a dialog, the controls of its template) belongs to that window and is deleted by
// DestroyWindow or by the destructor; a CWnd attached to a control by SubclassDlgItem or
// DDX_Control only borrows the control's widget and lets go of it when either side goes first. Text
// crosses this interface as Windows-1252 bytes (std::string) and is converted at the widget.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/mfc/AfxTypes.h"
#include "platform/win/WinMessageBox.h"

class CFont;
class CCmdTarget;
class CWnd;

// One message-map entry: a message (WM_COMMAND and WM_NOTIFY carry a notification code and a
// control id), and the thunk that calls the member of the class that declared the map.
struct AFX_MSG_ARGS {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  LRESULT result;
};
using AFX_THUNK = void (*)(CCmdTarget* target, AFX_MSG_ARGS& args);
struct AFX_MSGMAP_ENTRY {
  UINT message;
  UINT code;
  UINT id;
  AFX_THUNK thunk;
};
struct AFX_MSGMAP {
  const AFX_MSGMAP* (*pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY* lpEntries;
};

// In a class: declares its map (the map's entries live in its .cpp between BEGIN_MESSAGE_MAP and
// END_MESSAGE_MAP). Leaves the class in protected access, as the framework's macro does.
#define DECLARE_MESSAGE_MAP()                       \
 protected:                                         \
  static const AFX_MSGMAP* GetThisMessageMap();     \
  const AFX_MSGMAP* GetMessageMap() const override; \
                                                    \
 protected:

// The runtime-class record of a class declared with DECLARE_DYNAMIC: its name and its base's.
struct CRuntimeClass {
  const char* m_lpszClassName;
  const CRuntimeClass* m_pBaseClass;
};
#define RUNTIME_CLASS(theClass) (&theClass::classRecord##theClass)
#define DECLARE_DYNAMIC(theClass)                                 \
 public:                                                          \
  static const CRuntimeClass classRecord##theClass;               \
  const CRuntimeClass* GetRuntimeClass() const override;          \
                                                                  \
 private:
#define IMPLEMENT_DYNAMIC(theClass, baseClass)                                                    \
  const CRuntimeClass theClass::classRecord##theClass = {#theClass, RUNTIME_CLASS(baseClass)};     \
  const CRuntimeClass* theClass::GetRuntimeClass() const { return RUNTIME_CLASS(theClass); }

class CCmdTarget {
 public:
  CCmdTarget() = default;
  CCmdTarget(const CCmdTarget&) = delete;
  CCmdTarget& operator=(const CCmdTarget&) = delete;
  virtual ~CCmdTarget() = default;

  // Finds the first entry for (message, code, id) along the chain of maps and calls it; returns
  // whether one was found. args.result carries the member's answer where it has one.
  BOOL DispatchToMap(UINT message, UINT code, UINT id, AFX_MSG_ARGS& args);
  const AFX_MSGMAP_ENTRY* FindMapEntry(UINT message, UINT code, UINT id) const;
  // WM_COMMAND routing: the command is offered to this target's map.
  virtual BOOL OnCmdMsg(UINT id, UINT code);

  static const CRuntimeClass classRecordCCmdTarget;
  virtual const CRuntimeClass* GetRuntimeClass() const;
  BOOL IsKindOf(const CRuntimeClass* runtimeClass) const;

 protected:
  virtual const AFX_MSGMAP* GetMessageMap() const;
  static const AFX_MSGMAP* GetThisMessageMap();
};

class CWnd : public CCmdTarget {
 public:
  CWnd();
  ~CWnd() override;

  // The window as a handle, and back. FromHandle answers nullptr for a widget without a CWnd.
  HWND m_hWnd = nullptr;
  HWND GetSafeHwnd() const { return m_hWnd; }
  static CWnd* FromHandle(HWND hwnd);
  // For the layer and its tests: the window's QWidget (defined in WndInternals.h).
  auto GetWidget() const;

  // Attaching a C++ window object to an existing control (a custom class on a template
  // control). Fails when the id names no control or the object is already attached.
  BOOL SubclassDlgItem(UINT id, CWnd* parent);
  BOOL SubclassWindow(HWND hwnd);
  HWND UnsubclassWindow();
  virtual void PreSubclassWindow() {}

  virtual BOOL DestroyWindow();
  virtual void PostNcDestroy() {}

  // Messages.
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  // What the window does with a message nobody handled: the control messages of the control
  // classes; for the rest the widget's own behaviour stands.
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // Inside a handler: let the widget's own behaviour for the current message run as well.
  LRESULT Default();
  virtual BOOL PreTranslateMessage(MSG* msg);
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);

  // Geometry. Window rectangles are in screen coordinates; a child's MoveWindow and
  // SetWindowPos take coordinates in its parent's client area.
  void GetWindowRect(RECT* rect) const;
  void GetClientRect(RECT* rect) const;
  void ClientToScreen(POINT* point) const;
  void ClientToScreen(RECT* rect) const;
  void ScreenToClient(POINT* point) const;
  void ScreenToClient(RECT* rect) const;
  void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
  void MoveWindow(const RECT* rect, BOOL repaint = TRUE);
  // insertAfter: &wndTop or &wndBottom moves the window in the z order (unless SWP_NOZORDER).
  BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);
  static const CWnd wndTop;
  static const CWnd wndBottom;
  void CenterWindow(CWnd* alternateOwner = nullptr);

  // State.
  BOOL ShowWindow(int cmdShow);
  BOOL IsWindowVisible() const;
  BOOL EnableWindow(BOOL enable = TRUE);
  BOOL IsWindowEnabled() const;
  BOOL IsIconic() const;
  void SetWindowText(const char* text);
  void SetWindowText(const std::string& text) { SetWindowText(text.c_str()); }
  int GetWindowText(char* buffer, int maxCount) const;
  void GetWindowText(std::string& text) const;
  // The text as UTF-8, every character kept, where GetWindowText answers the code page's bytes
  // with '?' for a character the code page lacks.
  void GetWindowTextUtf8(std::string& text) const;
  int GetWindowTextLength() const;
  DWORD GetStyle() const;
  BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
  int GetDlgCtrlID() const;

  // Family. GetParent answers the parent of a child and the owner of a top-level window.
  CWnd* GetParent() const;
  CWnd* GetOwner() const;
  CWnd* GetTopLevelParent() const;
  CWnd* GetDlgItem(int id) const;
  // Check boxes and radio buttons by id: CheckRadioButton checks one of the ids first..last and
  // clears the others in that range.
  void CheckDlgButton(int id, UINT check);
  UINT IsDlgButtonChecked(int id) const;
  void CheckRadioButton(int firstId, int lastId, int checkId);
  void SetDlgItemText(int id, const char* text);
  int GetDlgItemText(int id, char* buffer, int maxCount) const;
  void GetDlgItemText(int id, std::string& text) const;
  void GetDlgItemTextUtf8(int id, std::string& text) const;

  // Focus, capture, painting.
  CWnd* SetFocus();
  static CWnd* GetFocus();
  CWnd* SetCapture();
  static CWnd* GetCapture();
  void Invalidate(BOOL erase = TRUE);
  void UpdateWindow();
  BOOL RedrawWindow(const RECT* update = nullptr, void* region = nullptr,
                    UINT flags = RDW_INVALIDATE | RDW_ERASE);
  BOOL EnableToolTips(BOOL enable = TRUE);
  // The font the window shows; the object belongs to the window and follows its font.
  CFont* GetFont() const;
  void SetFont(CFont* font, BOOL redraw = TRUE);

  // Owned by this window; without a caption the box says "Error".
  int MessageBox(const char* text, const char* caption = nullptr, UINT type = 0);

  // Default handlers that message maps name (each lets the widget's own behaviour run).
  void OnPaint() { Default(); }
  void OnDestroy() { Default(); }
  void OnMouseMove(UINT, CPoint) { Default(); }
  void OnLButtonDown(UINT, CPoint) { Default(); }
  void OnLButtonUp(UINT, CPoint) { Default(); }
  void OnCaptureChanged(CWnd*) { Default(); }
  void OnKillFocus(CWnd*) { Default(); }
  void OnSetFocus(CWnd*) { Default(); }
  void OnSysCommand(UINT id, LPARAM lParam);
  BOOL OnSetCursor(CWnd*, UINT, UINT) { return static_cast<BOOL>(Default()); }

  // For the layer itself: attach this object to a widget the layer made (owned: the widget is
  // deleted with the window) or borrowed; and detach.
  void AttachWidget(HWND widget, UINT id, DWORD style, bool owned);
  HWND DetachWidget();
  // For the layer and its tests: the widget that holds the children and gives the client area
  // (a dialog's client area lies below its menu bar), as a QWidget (defined in WndInternals.h)
  // and as a handle.
  auto ClientWidget() const;
  virtual HWND ClientHandle() const;
  // Called when the widget is being destroyed by Qt (its parent went first).
  void WidgetDestroyed();

  DECLARE_DYNAMIC(CWnd)
  DECLARE_MESSAGE_MAP()

 protected:
  // Set when a handler asks for the widget's own behaviour of the message it handles.
  bool m_defaultRequested = false;
  UINT m_id = 0;
  DWORD m_style = 0;

 private:
  friend class WndEventBridge;
  void SendCaptureChanged(CWnd* newCapture);

  bool m_ownsWidget = false;
  class WndEventBridge* m_bridge = nullptr;
  mutable std::unique_ptr<CFont> m_font;
};

// The wait cursor over every window of the program from construction to destruction (or
// Restore); nested ones stack, and the cursor before the outermost comes back after it.
class CWaitCursor {
 public:
  CWaitCursor();
  ~CWaitCursor();
  CWaitCursor(const CWaitCursor&) = delete;
  CWaitCursor& operator=(const CWaitCursor&) = delete;
  // Shows the wait cursor again after something in between replaced it.
  void Restore();

 private:
  bool m_shown = false;
};

BOOL ReleaseCapture();
// The active top-level window (when the window system activates none, the modal window on top;
// nullptr when there is none either), and the desktop as an owner (nullptr).
HWND GetForegroundWindow();
HWND GetDesktopWindow();

// SendMessage to a window known only by its handle (a CWnd's, or the folder browser's).
LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
inline LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return SendMessageA(hwnd, message, wParam, lParam);
}

// ---- message maps -------------------------------------------------------------------------------


#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                         \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); }   \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                                    \
    using ThisClass [[maybe_unused]] = theClass;                                       \
    using TheBaseClass = baseClass;                                                    \
    static const AFX_MSGMAP_ENTRY afxEntries[] = {
#define END_MESSAGE_MAP()                                                              \
  { 0, 0, 0, nullptr }                                                                 \
  }                                                                                    \
  ;                                                                                    \
  static const AFX_MSGMAP afxMap = {&TheBaseClass::GetThisMessageMap, &afxEntries[0]}; \
  return &afxMap;                                                                      \
  }

// An entry whose body runs with `self` (the map's class) and `afxArgs`.
#define AFX_MAP_ENTRY(message, code, id, ...)                                         \
  {message, static_cast<UINT>(code), static_cast<UINT>(id),                           \
   [](CCmdTarget* afxTarget, [[maybe_unused]] AFX_MSG_ARGS& afxArgs) {                 \
     [[maybe_unused]] auto* self = static_cast<ThisClass*>(afxTarget);                 \
     __VA_ARGS__;                                                                      \
   }},

#define ON_COMMAND(id, memberFxn) AFX_MAP_ENTRY(WM_COMMAND, 0, id, (self->*(memberFxn))())
#define ON_BN_CLICKED(id, memberFxn) AFX_MAP_ENTRY(WM_COMMAND, BN_CLICKED, id, (self->*(memberFxn))())
#define ON_CBN_SELCHANGE(id, memberFxn) \
  AFX_MAP_ENTRY(WM_COMMAND, CBN_SELCHANGE, id, (self->*(memberFxn))())
#define ON_EN_KILLFOCUS(id, memberFxn) \
  AFX_MAP_ENTRY(WM_COMMAND, EN_KILLFOCUS, id, (self->*(memberFxn))())
#define ON_NOTIFY(code, id, memberFxn)                                                   \
  AFX_MAP_ENTRY(WM_NOTIFY, code, id, (self->*(memberFxn))(reinterpret_cast<NMHDR*>(afxArgs.lParam), \
                                                         &afxArgs.result))
#define ON_WM_PAINT() AFX_MAP_ENTRY(WM_PAINT, 0, 0, self->OnPaint())
#define ON_WM_DESTROY() AFX_MAP_ENTRY(WM_DESTROY, 0, 0, self->OnDestroy())
#define ON_WM_MOUSEMOVE()                                                     \
  AFX_MAP_ENTRY(WM_MOUSEMOVE, 0, 0,                                            \
                self->OnMouseMove(static_cast<UINT>(afxArgs.wParam),           \
                                  CPoint(GET_X_LPARAM(afxArgs.lParam), GET_Y_LPARAM(afxArgs.lParam))))
#define ON_WM_LBUTTONDOWN()                                                    \
  AFX_MAP_ENTRY(WM_LBUTTONDOWN, 0, 0,                                          \
                self->OnLButtonDown(static_cast<UINT>(afxArgs.wParam),         \
                                    CPoint(GET_X_LPARAM(afxArgs.lParam), GET_Y_LPARAM(afxArgs.lParam))))
#define ON_WM_LBUTTONUP()                                                      \
  AFX_MAP_ENTRY(WM_LBUTTONUP, 0, 0,                                            \
                self->OnLButtonUp(static_cast<UINT>(afxArgs.wParam),           \
                                  CPoint(GET_X_LPARAM(afxArgs.lParam), GET_Y_LPARAM(afxArgs.lParam))))
#define ON_WM_CAPTURECHANGED() \
  AFX_MAP_ENTRY(WM_CAPTURECHANGED, 0, 0, self->OnCaptureChanged(CWnd::FromHandle(reinterpret_cast<HWND>(afxArgs.lParam))))
#define ON_WM_KILLFOCUS() \
  AFX_MAP_ENTRY(WM_KILLFOCUS, 0, 0, self->OnKillFocus(CWnd::FromHandle(reinterpret_cast<HWND>(afxArgs.wParam))))
#define ON_WM_SETFOCUS() \
  AFX_MAP_ENTRY(WM_SETFOCUS, 0, 0, self->OnSetFocus(CWnd::FromHandle(reinterpret_cast<HWND>(afxArgs.wParam))))
#define ON_WM_SYSCOMMAND() \
  AFX_MAP_ENTRY(WM_SYSCOMMAND, 0, 0, self->OnSysCommand(static_cast<UINT>(afxArgs.wParam), afxArgs.lParam))
#define ON_WM_QUERYDRAGICON() \
  AFX_MAP_ENTRY(WM_QUERYDRAGICON, 0, 0, afxArgs.result = reinterpret_cast<LRESULT>(self->OnQueryDragIcon()))
#define ON_WM_SETCURSOR()                                                                   \
  AFX_MAP_ENTRY(WM_SETCURSOR, 0, 0,                                                         \
                afxArgs.result = self->OnSetCursor(CWnd::FromHandle(reinterpret_cast<HWND>(afxArgs.wParam)), \
                                                   LOWORD(static_cast<std::uintptr_t>(afxArgs.lParam)),       \
                                                   HIWORD(static_cast<std::uintptr_t>(afxArgs.lParam))))

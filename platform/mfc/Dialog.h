// Public (product code may include it). Dialogs: templates as data, CDialog (modal DoModal with
// nested loops, modeless Create) and data exchange.
//
// A template is registered once under its id (or name) and read by every dialog made from it.
// Dialog units become pixels with the fixed base units of the templates' 8-point font: 6 pixels
// across and 12.875 down (x * 6 / 4, y * 103 / 64, rounded as MulDiv rounds), so that a page
// template fills the 470 pixels of a page. Every template is drawn in one bundled font whose widths
// the templates were laid out for, whatever font its template names. The template size is the
// client area; a menu bar adds to the window above it and moves no control. A combo box's
// template height includes its drop-down list; the widget keeps only the edit height.
//
// Owner rules: a popup dialog made with no parent has the main window as owner; a child dialog
// (WS_CHILD, a page) made with no parent is created inside the main window. After OnInitDialog the
// framework centres a popup dialog over its owner unless OnInitDialog placed it. DoModal answers -1
// when the template is missing; a dialog object outlives its window.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/mfc/Wnd.h"

using INT_PTR = std::intptr_t;

// Windows class names of template controls.
inline constexpr const char* WC_STATIC = "Static";
inline constexpr const char* WC_BUTTON = "Button";
inline constexpr const char* WC_EDIT = "Edit";
inline constexpr const char* WC_COMBOBOX = "ComboBox";
inline constexpr const char* WC_LISTVIEW = "SysListView32";
inline constexpr const char* WC_DATETIMEPICK = "SysDateTimePick32";
inline constexpr const char* WC_PROGRESS = "msctls_progress32";

struct ControlTemplate {
  int id = -1;
  std::string windowClass;  // one of the WC_ names
  std::string text;         // caption; for an SS_BITMAP static "#<bitmap id>"
  int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  DWORD style = WS_CHILD | WS_VISIBLE;
  std::vector<std::string> items;  // initial combo box entries
};

// A control of a template, in the order a resource script names its parts.
ControlTemplate Control(int id, const char* windowClass, const char* text, int x, int y, int cx, int cy,
                        DWORD style, std::vector<std::string> items = {});

struct DialogTemplate {
  UINT id = 0;
  std::string name;  // for a template known by name instead of id
  std::string caption;
  int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  std::string fontName = "MS Sans Serif";
  int fontSize = 8;
  DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  UINT menuId = 0;
  std::vector<ControlTemplate> controls;
};

// Registers (or replaces) a template; the registry keeps its own copy.
void RegisterDialogTemplate(const DialogTemplate& dialogTemplate);
const DialogTemplate* FindDialogTemplate(UINT id);
const DialogTemplate* FindDialogTemplate(const std::string& name);

int DialogUnitsToPixelsX(int units);
int DialogUnitsToPixelsY(int units);
// A control's pixel rectangle in the client area of its dialog, as the widget is placed.
CRect ControlPixelRect(const ControlTemplate& control);

class CDataExchange {
 public:
  CDataExchange(CWnd* dialog, BOOL saveAndValidate) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}
  BOOL m_bSaveAndValidate;
  CWnd* m_pDlgWnd;
};

class CDialog : public CWnd {
 public:
  CDialog();
  explicit CDialog(UINT templateId, CWnd* parent = nullptr);
  explicit CDialog(const char* templateName, CWnd* parent = nullptr);
  ~CDialog() override;

  // Runs the dialog modally; returns the EndDialog result, -1 when the window cannot be made.
  virtual INT_PTR DoModal();
  // Creates the dialog modeless; FALSE when the template is missing.
  virtual BOOL Create(UINT templateId, CWnd* parent = nullptr);
  BOOL Create(const char* templateName, CWnd* parent = nullptr);
  void EndDialog(int result);
  BOOL DestroyWindow() override;

  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();
  virtual void DoDataExchange(CDataExchange* dx);
  BOOL UpdateData(BOOL saveAndValidate = TRUE);

  // The dialog's part of the pre-translation: input for the dialog's own controls is dispatched
  // normally (the walk stops here); answers TRUE like the framework.
  BOOL PreTranslateMessage(MSG* msg) override;

  void MapDialogRect(RECT* rect) const;
  void SetDefID(UINT id) { m_defId = id; }
  DWORD GetDefID() const;
  HICON SetIcon(HICON icon, BOOL big);

  // For the layer: the client widget, and the keys the dialog itself handles.
  HWND ClientHandle() const override;
  void HandleEnter();
  void HandleEscape();
  // A letter typed (a UTF-16 unit) where the focused control does not take it (or with Alt): the
  // control whose caption underlines that letter is clicked, or for a label the control after it
  // gets the focus. False when no caption has it.
  bool HandleMnemonic(char16_t letter);
  bool IsModal() const;
  bool IsEnded() const { return m_ended; }
  void MarkDataExchangeFailed() { m_ddxFailed = true; }

  DECLARE_DYNAMIC(CDialog)
  DECLARE_MESSAGE_MAP()

 private:
  BOOL CreateIndirect(CWnd* parent, bool modal);
  void BuildControls();
  void FinishInit();

  UINT m_templateId = 0;
  std::string m_templateName;
  CWnd* m_parentArg = nullptr;
  std::shared_ptr<const DialogTemplate> m_template;
  struct QtState;  // the client widget and the modal loop: Dialog.cpp
  std::unique_ptr<QtState> m_qt;
  std::vector<std::unique_ptr<CWnd>> m_controlObjects;  // wrappers of template controls
  UINT m_defId = 0;
  int m_result = 0;
  bool m_ended = false;
  bool m_ddxFailed = false;
  HICON m_icons[2] = {nullptr, nullptr};
};

// Data exchange kinds. Each fails (and UpdateData returns FALSE) only when the id names no
// control of the right kind.
void DDX_Control(CDataExchange* dx, int id, CWnd& control);
void DDX_CBIndex(CDataExchange* dx, int id, int& index);
void DDX_Check(CDataExchange* dx, int id, int& value);
void DDX_Text(CDataExchange* dx, int id, std::string& value);

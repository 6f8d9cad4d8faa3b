// Public (product code may include it). The control classes of dialog templates, each over a real
// Qt widget: static (text, etched frame, bitmap), button (push, default push, owner-draw, check
// box, auto radio group, group box), edit, combo box, list view in report mode, date-time picker,
// progress bar, and the tooltip control.
//
// Notifications reach the dialog's message map: BN_CLICKED on a click; CBN_SELCHANGE and
// DTN_DATETIMECHANGE only when the user changes the selection or the date, never on a program's
// SetCurSel or SetTime (a date typed into a picker is reported once Enter is pressed or the focus
// leaves it, so that half-typed dates are never reported; a step with Up or Down at once); DTN_CLOSEUP when the calendar closes; EN_KILLFOCUS after the focus change
// has finished, so that its handler may open a message box or a dialog; LVN_ITEMCHANGED for
// every state change of an item (the user's, or SetItemState; inserting and deleting items report
// nothing), the items losing their selection first, then their focus, then the item gaining.
// Text getters answer "" and index getters CB_ERR or -1 for an index out of range.
// A control object made by the layer for a template control is owned by its dialog; the control
// objects a dialog declares itself are bound to the template control by DDX_Control or
// SubclassDlgItem.
#pragma once

#include <string>
#include <vector>

#include "platform/mfc/Wnd.h"
#include "platform/win/WinTime.h"

inline constexpr int BST_UNCHECKED = 0;
inline constexpr int BST_CHECKED = 1;

// What DTN_DATETIMECHANGE carries.
struct NMDATETIMECHANGE {
  NMHDR nmhdr;
  DWORD dwFlags;  // GDT_VALID
  SYSTEMTIME st;
};

// A static's SS_BITMAP template text "#<id>" names the bitmap resource it shows at its own size.
class CStatic : public CWnd {};

class CButton : public CWnd {
 public:
  int GetCheck() const;
  void SetCheck(int check);
  UINT GetButtonStyle() const { return GetStyle() & 0xFFFF; }
  void SetButtonStyle(UINT style, BOOL redraw = TRUE);
  // Owner-draw buttons paint here; hDC is valid only during the call.
  virtual void DrawItem(DRAWITEMSTRUCT* item);
};

class CEdit : public CWnd {
 public:
  // Multi-line edits answer and take line ends as "\r\n".
  // Limits what the user can type or paste; text set by the program is never cut.
  void LimitText(int maxChars = 0);
  void SetLimitText(UINT maxChars) { LimitText(static_cast<int>(maxChars)); }
  UINT GetLimitText() const;
  void SetReadOnly(BOOL readOnly = TRUE);
  void SetSel(int start, int end, BOOL noScroll = FALSE);
  // The selection's first character and the one after its last (both the caret without one).
  void GetSel(int& start, int& end) const;
  void ReplaceSel(const char* text, BOOL canUndo = FALSE);
};

class CComboBox : public CWnd {
 public:
  // Adds at the end, or at the case-insensitive sorted place with CBS_SORT; returns the index.
  int AddString(const char* text);
  int InsertString(int index, const char* text);
  int DeleteString(UINT index);
  void ResetContent();
  int GetCount() const;
  int GetCurSel() const;
  // -1 or an index out of range selects nothing and answers CB_ERR (for -1 too).
  int SetCurSel(int index);
  int GetLBText(int index, char* buffer) const;
  void GetLBText(int index, std::string& text) const;
  int GetLBTextLen(int index) const;
  int FindStringExact(int startAfter, const char* text) const;
  int SetItemData(int index, DWORD_PTR data);
  DWORD_PTR GetItemData(int index) const;
};

class CListCtrl : public CWnd {
 public:
  int InsertColumn(int column, const char* heading, int format = LVCFMT_LEFT, int width = -1,
                   int subItem = -1);
  BOOL DeleteColumn(int column);
  int GetColumnWidth(int column) const;
  // LVSCW_AUTOSIZE: the widest item text; LVSCW_AUTOSIZE_USEHEADER: the larger of that and the
  // header text, and for the last column at least the rest of the view's width.
  BOOL SetColumnWidth(int column, int width);
  int InsertItem(int item, const char* text);
  BOOL SetItemText(int item, int subItem, const char* text);
  std::string GetItemText(int item, int subItem) const;
  int GetItemText(int item, int subItem, char* buffer, int maxLength) const;
  BOOL DeleteItem(int item);
  BOOL DeleteAllItems();
  int GetItemCount() const;
  BOOL SetItemState(int item, UINT state, UINT mask);
  UINT GetItemState(int item, UINT mask) const;
  int GetNextItem(int start, int flags) const;
  int GetSelectionMark() const;
  UINT GetSelectedCount() const;
  BOOL SetItemData(int item, DWORD_PTR data);
  DWORD_PTR GetItemData(int item) const;
  DWORD SetExtendedStyle(DWORD exStyle);
  DWORD GetExtendedStyle() const { return m_exStyle; }
  BOOL EnsureVisible(int item, BOOL partialOk);


 private:
  DWORD m_exStyle = 0;
};

class CDateTimeCtrl : public CWnd {
 public:
  // Date part only (the pickers of the dialogs show the short date); the time fields are 0.
  DWORD GetTime(SYSTEMTIME* time) const;
  BOOL SetTime(const SYSTEMTIME* time);
  BOOL SetRange(const SYSTEMTIME* minTime, const SYSTEMTIME* maxTime);
  // TRUE while the calendar is dropped down: a date chosen there is followed by DTN_CLOSEUP.
  BOOL GetDroppedState() const;
};

class CProgressCtrl : public CWnd {
 public:
  void SetRange(short lower, short upper);
  void SetRange32(int lower, int upper);
  void GetRange(int& lower, int& upper) const;
  // Positions outside the range are clamped to it; answers the previous position.
  int SetPos(int pos);
  int GetPos() const;
  int SetStep(int step);
  int StepIt();
  int OffsetPos(int delta);
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// Tooltips map onto the Qt tooltips of the tool windows; Qt shows them itself, so relaying
// mouse messages has nothing to do.
class CToolTipCtrl : public CWnd {
 public:
  ~CToolTipCtrl() override;
  BOOL Create(CWnd* parent, DWORD style = 0);
  void Activate(BOOL activate);
  BOOL AddTool(CWnd* tool, const char* text);
  BOOL AddTool(CWnd* tool, UINT stringId);
  void DelTool(CWnd* tool);
  void UpdateTipText(const char* text, CWnd* tool);
  void RelayEvent(MSG* msg);
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Apply();
  std::vector<std::pair<HWND, std::string>> m_tools;
  bool m_active = false;
  bool m_created = false;
};

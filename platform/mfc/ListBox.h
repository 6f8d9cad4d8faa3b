// Public (product code may include it). The list box control of dialog templates (class
// "ListBox"), driven by its messages: lines added at the end, one or several selected.
//
// LBS_MULTIPLESEL: a click toggles its line; LBS_EXTENDEDSEL: a click selects its line alone,
// Ctrl and Shift add; otherwise one line at most. With LBS_NOTIFY the parent gets LBN_SELCHANGE
// through WM_COMMAND when the user changes the selection (after the click has been handled, so
// that the handler may change the selection itself), never for LB_SETSEL. The caret is the line
// the user last clicked or moved to (LB_GETCARETINDEX; 0 in a list without one, as Windows
// answers). Indexes out of range answer LB_ERR.
#pragma once

#include "platform/mfc/Wnd.h"

inline constexpr const char* WC_LISTBOX = "ListBox";

inline constexpr DWORD LBS_NOTIFY = 0x0001;
inline constexpr DWORD LBS_MULTIPLESEL = 0x0008;
inline constexpr DWORD LBS_EXTENDEDSEL = 0x0800;

// lParam: the line's text.
inline constexpr UINT LB_ADDSTRING = 0x0180;
inline constexpr UINT LB_RESETCONTENT = 0x0184;
// wParam: TRUE to select, FALSE to clear; lParam: the line, -1 for every line.
inline constexpr UINT LB_SETSEL = 0x0185;
// wParam: the line; answers 1 when it is selected, 0 when not.
inline constexpr UINT LB_GETSEL = 0x0187;
inline constexpr UINT LB_GETCOUNT = 0x018B;
inline constexpr UINT LB_GETSELCOUNT = 0x0190;
inline constexpr UINT LB_GETCARETINDEX = 0x019F;
inline constexpr LRESULT LB_ERR = -1;

inline constexpr UINT LBN_SELCHANGE = 1;

class CListBox : public CWnd {
 public:
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// Public (product code may include it). Dialogs run by a dialog procedure instead of a CDialog
// class, and the calls such code makes by window handle. The peek at waiting input that keeps a
// window responsive during a long operation is WindowProc.h's.
//
// A dialog run by DialogBoxParamA is modal: its procedure gets WM_INITDIALOG with the caller's
// parameter, and the call returns what the procedure passed to EndDialog. Templates are named by
// name or by MAKEINTRESOURCE id. F1 in such a dialog reaches its procedure as WM_HELP (lParam 0:
// no HELPINFO record here).
//
// A dialog made by CreateDialogA is modeless and belongs to this layer: DestroyWindow hides it
// and ends it for every call at once (IsWindow answers FALSE); its window and object go once the
// call that destroyed it has returned (the procedure often destroys it from a click of its own
// button). Its procedure gets
// WM_INITDIALOG (answer TRUE to let the dialog place the focus) and every WM_COMMAND of its
// controls and of Enter and Escape; what it does not handle (FALSE) gets the dialog's default.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/mfc/AfxTypes.h"
#include "platform/mfc/Dialog.h"
#include "platform/mfc/Resource.h"
#include "platform/mfc/WindowProc.h"

using DLGPROC = INT_PTR (*)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

using ULONG_PTR = std::uintptr_t;

inline constexpr UINT WM_SYSCOLORCHANGE = 0x0015;
inline constexpr UINT WM_HELP = 0x0053;
inline constexpr UINT STM_SETIMAGE = 0x0172;
inline constexpr UINT STM_GETIMAGE = 0x0173;

// The dialog of the named template, owned by the top-level window of `owner` (null: the main
// window), shown when its template is visible. Null when the template is missing.
HWND CreateDialogA(HINSTANCE instance, const char* templateName, HWND owner, DLGPROC procedure);
inline HWND CreateDialog(HINSTANCE instance, const char* templateName, HWND owner, DLGPROC procedure) {
  return CreateDialogA(instance, templateName, owner, procedure);
}
// Runs the dialog modally, owned by the top-level window of `owner` (null: the main window);
// answers the EndDialog result, -1 when the template is missing.
INT_PTR DialogBoxParamA(HINSTANCE instance, const char* templateName, HWND owner, DLGPROC procedure,
                        LPARAM parameter);
inline INT_PTR DialogBoxParam(HINSTANCE instance, const char* templateName, HWND owner, DLGPROC procedure,
                              LPARAM parameter) {
  return DialogBoxParamA(instance, templateName, owner, procedure, parameter);
}
// Ends a dialog of DialogBoxParamA once its procedure returns; FALSE for any other window.
BOOL EndDialog(HWND dialog, INT_PTR result);

// FALSE when the handle names no window.
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
HWND GetDlgItem(HWND dialog, int id);
BOOL SetDlgItemTextA(HWND dialog, int id, const char* text);
inline BOOL SetDlgItemText(HWND dialog, int id, const char* text) { return SetDlgItemTextA(dialog, id, text); }
BOOL SetWindowTextA(HWND window, const char* text);
inline BOOL SetWindowText(HWND window, const char* text) { return SetWindowTextA(window, text); }
// Check boxes and radio buttons of a dialog by id (CheckRadioButton: one of first..last checked,
// the others in that range cleared). FALSE when the dialog or the control is missing.
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId);
// Answers whether the window was disabled before.
BOOL EnableWindow(HWND window, BOOL enable);
BOOL IsWindowEnabled(HWND window);
// SendMessage to a control of the dialog; 0 when the id names none. A picture static (SS_BITMAP)
// takes STM_SETIMAGE with IMAGE_BITMAP and an HBITMAP (null: no picture) and answers the bitmap
// it showed before, which stays the caller's to delete, as the new one does: the static shows a
// copy of the pixels. STM_GETIMAGE answers the bitmap set last.
LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
inline LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  return SendDlgItemMessageA(dialog, id, message, wParam, lParam);
}

// WinHelp's help files are outside this system: a request is recorded (see mfc::HelpRequests)
// and answered TRUE, and nothing is shown.
inline constexpr UINT HELP_CONTEXT = 0x0001;
inline constexpr UINT HELP_QUIT = 0x0002;
BOOL WinHelpA(HWND window, const char* helpFile, UINT command, ULONG_PTR data);
inline BOOL WinHelp(HWND window, const char* helpFile, UINT command, ULONG_PTR data) {
  return WinHelpA(window, helpFile, command, data);
}
// The window with the keyboard focus, and giving it; each answers the one that had it before.
HWND GetFocus();
HWND SetFocus(HWND window);

// The loops written around PeekMessageA (WindowProc.h) ask this; the dialogs here take their
// keys from the window system, so no message is a dialog's.
BOOL IsDialogMessageA(HWND dialog, MSG* msg);
inline BOOL IsDialogMessage(HWND dialog, MSG* msg) { return IsDialogMessageA(dialog, msg); }

namespace mfc {

struct HelpRequest {
  std::string file;
  UINT command = 0;
  ULONG_PTR data = 0;
};
// Every WinHelp request of the process so far, oldest first (for tests).
std::vector<HelpRequest>& HelpRequests();

}  // namespace mfc

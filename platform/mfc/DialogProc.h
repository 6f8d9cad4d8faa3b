// Public (product code may include it). Dialogs run by a dialog procedure instead of a CDialog
// class, and the calls such code makes by window handle, including the peek at waiting input
// that keeps a window responsive during a long operation.
//
// A dialog made by CreateDialogA is modeless and belongs to this layer: DestroyWindow hides it
// and ends it for every call at once (IsWindow answers FALSE); its window and object go once the
// call that destroyed it has returned (the procedure often destroys it from a click of its own
// button). Its procedure gets
// WM_INITDIALOG (answer TRUE to let the dialog place the focus) and every WM_COMMAND of its
// controls and of Enter and Escape; what it does not handle (FALSE) gets the dialog's default.
#pragma once

#include "platform/mfc/AfxTypes.h"
#include "platform/mfc/Dialog.h"
#include "platform/mfc/Resource.h"

using DLGPROC = INT_PTR (*)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The dialog of the named template (or of the id that MAKEINTRESOURCE carries), owned by the
// top-level window of `owner` (null: the main window), shown when its template is visible. Null
// when the template is missing.
HWND CreateDialogA(HINSTANCE instance, const char* templateName, HWND owner, DLGPROC procedure);
inline HWND CreateDialog(HINSTANCE instance, const char* templateName, HWND owner, DLGPROC procedure) {
  return CreateDialogA(instance, templateName, owner, procedure);
}
// FALSE when the handle names no window.
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
HWND GetDlgItem(HWND dialog, int id);
BOOL SetDlgItemTextA(HWND dialog, int id, const char* text);
inline BOOL SetDlgItemText(HWND dialog, int id, const char* text) { return SetDlgItemTextA(dialog, id, text); }
// The window with the keyboard focus, and giving it; each answers the one that had it before.
HWND GetFocus();
HWND SetFocus(HWND window);

inline constexpr UINT PM_NOREMOVE = 0x0000;
inline constexpr UINT PM_REMOVE = 0x0001;

// The window system delivers waiting input to its windows itself: PeekMessageA lets everything
// that is waiting be delivered now, without waiting for more, and then answers FALSE (nothing
// left to hand back). The other three are there for the loops written around it; they are
// never given a message.
BOOL PeekMessageA(MSG* msg, HWND window, UINT first, UINT last, UINT remove);
inline BOOL PeekMessage(MSG* msg, HWND window, UINT first, UINT last, UINT remove) {
  return PeekMessageA(msg, window, first, last, remove);
}
BOOL IsDialogMessageA(HWND dialog, MSG* msg);
inline BOOL IsDialogMessage(HWND dialog, MSG* msg) { return IsDialogMessageA(dialog, msg); }
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageA(const MSG* msg);
inline LRESULT DispatchMessage(const MSG* msg) { return DispatchMessageA(msg); }

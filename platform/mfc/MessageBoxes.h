// Public (product code may include it). Message boxes of the dialogs: CWnd::MessageBox (Wnd.h) and
// AfxMessageBox, all through the one hook of platform/win (WinMessageBox.h), so that a test can
// answer them.
//
// AfxMessageBox's caption is the application's title ("Trimvantage"); a box by string id shows
// the string table's text for that id. The Qt message box (installed by CreateQtApplication,
// QtApplication.h) shows the MB_ button set and icon and is owned by the given window, or by the
// active window.
#pragma once

#include <string>

#include "platform/mfc/AfxTypes.h"
#include "platform/win/WinMessageBox.h"

int AfxMessageBox(const char* text, UINT type = MB_OK, UINT helpId = 0);
int AfxMessageBox(const std::string& text, UINT type = MB_OK, UINT helpId = 0);
int AfxMessageBox(UINT stringId, UINT type = MB_OK, UINT helpId = UINT(-1));

namespace mfc {

// The caption AfxMessageBox uses.
inline constexpr const char* kAppTitle = "Trimvantage";

}  // namespace mfc

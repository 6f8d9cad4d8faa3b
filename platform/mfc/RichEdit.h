// Public (product code may include it). The rich edit control (class "RICHEDIT") as a read-only
// multi-line text: EM_STREAMIN reads its content through the caller's callback, as rich text
// (SF_RTF: the text with its paragraphs, bold and italic; see RtfReader.h) or as plain
// Windows-1252 text (SF_TEXT). WM_SETTEXT and the window text are plain text with "\r\n" line
// ends.
#pragma once

#include "platform/mfc/Wnd.h"

inline constexpr const char* WC_RICHEDIT = "RICHEDIT";

inline constexpr UINT EM_STREAMIN = WM_USER + 73;
inline constexpr WPARAM SF_TEXT = 0x0001;
inline constexpr WPARAM SF_RTF = 0x0002;

// Fills up to `size` bytes at `buffer`, sets *read to the number filled (0 at the end) and
// answers 0; any other answer stops the stream and becomes dwError.
using EDITSTREAMCALLBACK = DWORD (*)(DWORD_PTR cookie, BYTE* buffer, LONG size, LONG* read);

struct EDITSTREAM {
  DWORD_PTR dwCookie;
  DWORD dwError;
  EDITSTREAMCALLBACK pfnCallback;
};

class CRichEditCtrl : public CWnd {
 public:
  // EM_STREAMIN (wParam SF_RTF or SF_TEXT, lParam the EDITSTREAM*): replaces the content with
  // what was read, also after a stopped stream; answers the number of bytes read.
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

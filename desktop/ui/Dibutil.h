// Screen capture into a packed device-independent bitmap: a whole window, a window's client area
// or any screen rectangle, as the screen shows it at that moment (what covers the window is
// captured too; what lies off the screen is not). The DIB is one global memory block holding the
// 40-byte header, the colour table and the pixel rows bottom-up, each row padded to 4 bytes; a
// true-colour display gives 24 bits a pixel and no colour table.
//
// A DIB handle belongs to the caller, who frees it with FreeDib; a bitmap from GrabScreenBitmap
// and a palette from CopySystemPalette are the caller's until DeleteObject. Every function
// answers null when the capture cannot be made.
#pragma once

#include "platform/mfc/GdiCalls.h"
#include "platform/win/GlobalMemory.h"

using HDIB = HGLOBAL;

// What GrabWindowDib captures.
inline constexpr short kGrabWindow = 1;
inline constexpr short kGrabClientArea = 2;

HDIB GrabWindowDib(HWND window, short what);
HDIB GrabScreenDib(const RECT* screenRect);
HBITMAP GrabScreenBitmap(const RECT* screenRect);
// Null on a display without a palette.
HPALETTE CopySystemPalette();
// Null palette: the default palette.
HDIB MakePackedDib(HBITMAP bitmap, HPALETTE palette);
// Bytes of the colour table that follows the header at `header`.
DWORD DibColorTableSize(const BITMAPINFO* header);
// The pixel rows of the DIB whose header is at `header`.
const BYTE* DibBits(const BITMAPINFO* header);
BYTE* DibBits(BITMAPINFO* header);
void FreeDib(HDIB dib);

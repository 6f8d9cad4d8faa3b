// Public (product code may include it). The GDI calls by handle that capture the screen into a
// device-independent bitmap and print one: device contexts of the display, in memory and of a
// printer; compatible bitmaps; packed DIBs; palettes as far as a true-colour display has them;
// stretching a DIB onto a device; and the printer escapes.
//
// The display is true colour (32 bits a pixel, no system palette: SIZEPALETTE 0, NUMCOLORS -1,
// 96 pixels per inch). A display DC shows what the screen shows at the moment it is made: on a
// window system the screen itself; under the offscreen platform the top-level windows, each
// drawn from its own rendering at its position over the desktop colour (owned windows above
// their owners, the active window on top).
//
// A DC from CreateDCA, CreateCompatibleDC or GetDC belongs to the caller until DeleteDC (GetDC:
// ReleaseDC). A bitmap or palette from CreateCompatibleBitmap or CreatePalette belongs to the
// caller until DeleteObject; stock objects are never deleted. DeleteObject refuses a bitmap
// still selected into a DC.
//
// Packed DIBs: a BITMAPINFO* is the address of a packed DIB's bytes (header, colour table),
// never a C++ struct laid over them; its header is read and written at its byte offsets in
// little-endian order by ReadBitmapInfoHeader and WriteBitmapInfoHeader. GetDIBits and
// StretchDIBits know BI_RGB DIBs of 24 and 32 bits a pixel with a 40-byte header, the rows
// bottom-up (a positive height) or top-down, each padded to a multiple of 4 bytes; other forms
// are refused (0).
//
// Printers: CreateDCA(driver, device, port) makes the DC of the printer named `device`. The port
// "FILE:" (any case) makes it a file printer: each document becomes a PDF file
// <prefix>/printer/<document name>.pdf (" (2)", " (3)"... before ".pdf" when that name is taken;
// characters a file name cannot hold become '_'), US Letter portrait, 300 pixels per inch, the
// whole sheet printable. Any other port names a printer of the system, and the DC is refused when
// the system has no printer of that name. The escapes SETABORTPROC, STARTDOC, QUERYESCSUPPORT,
// NEWFRAME, ENDDOC and ABORTDOC are answered; NEXTBAND and BANDINFO only by a banding printer
// (a test makes one with mfc::test::SetPrinterBands). The abort procedure is called at every
// NEWFRAME and NEXTBAND; when it answers FALSE the document is cancelled: that escape answers
// SP_APPABORT and nothing is printed. A document that was started and not ended when its DC is
// deleted is cancelled too.
#pragma once

#include <functional>

#include "platform/mfc/AfxTypes.h"
#include "platform/mfc/Dc.h"
#include "platform/mfc/Gdi.h"

using HPALETTE = HGDIOBJ;

// GetDeviceCaps indexes.
inline constexpr int HORZRES = 8;
inline constexpr int VERTRES = 10;
inline constexpr int BITSPIXEL = 12;
inline constexpr int PLANES = 14;
inline constexpr int NUMCOLORS = 24;
inline constexpr int RASTERCAPS = 38;
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;
inline constexpr int SIZEPALETTE = 104;
inline constexpr int RC_BITBLT = 0x0001;
inline constexpr int RC_BANDING = 0x0002;
inline constexpr int RC_DI_BITMAP = 0x0080;
inline constexpr int RC_PALETTE = 0x0100;
inline constexpr int RC_STRETCHDIB = 0x2000;

// Stretch modes: COLORONCOLOR and the two older ones take the nearest pixel; HALFTONE averages.
inline constexpr int BLACKONWHITE = 1;
inline constexpr int WHITEONBLACK = 2;
inline constexpr int COLORONCOLOR = 3;
inline constexpr int HALFTONE = 4;

inline constexpr UINT DIB_RGB_COLORS = 0;
inline constexpr DWORD BI_RGB = 0;
inline constexpr int DEFAULT_PALETTE = 15;
inline constexpr int GDI_ERROR = -1;

// Printer escapes and their failure answers.
inline constexpr int NEWFRAME = 1;
inline constexpr int ABORTDOC = 2;
inline constexpr int NEXTBAND = 3;
inline constexpr int QUERYESCSUPPORT = 8;
inline constexpr int SETABORTPROC = 9;
inline constexpr int STARTDOC = 10;
inline constexpr int ENDDOC = 11;
inline constexpr int BANDINFO = 24;
inline constexpr int SP_ERROR = -1;
inline constexpr int SP_APPABORT = -2;

// The abort procedure given with SETABORTPROC: answers FALSE to cancel the document.
using ABORTPROC = BOOL (*)(HDC dc, int error);

// The record of BANDINFO: sent with the flags the application wants, read back with what the
// band holds.
struct BANDINFOSTRUCT {
  BOOL fGraphics;
  BOOL fText;
  RECT rcGraphics;
};

struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};

struct PALETTEENTRY {
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
};
// palNumEntries entries follow in memory (the array is declared with one).
struct LOGPALETTE {
  WORD palVersion;
  WORD palNumEntries;
  PALETTEENTRY palPalEntry[1];
};

// The 40-byte header of a DIB, as values.
struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};
// The older 12-byte header, as values.
struct BITMAPCOREHEADER {
  DWORD bcSize;
  WORD bcWidth;
  WORD bcHeight;
  WORD bcPlanes;
  WORD bcBitCount;
};
inline constexpr DWORD kBitmapInfoHeaderSize = 40;
inline constexpr DWORD kBitmapCoreHeaderSize = 12;

// The bytes of a packed DIB, starting with its header; never defined.
struct BITMAPINFO;

// The header's size field (its first four bytes), which tells the two headers apart.
DWORD ReadBitmapHeaderSize(const BITMAPINFO* info);
BITMAPINFOHEADER ReadBitmapInfoHeader(const BITMAPINFO* info);
BITMAPCOREHEADER ReadBitmapCoreHeader(const BITMAPINFO* info);
void WriteBitmapInfoHeader(BITMAPINFO* info, const BITMAPINFOHEADER& header);

// Device contexts. CreateDCA with the driver "DISPLAY" (any case) makes a display DC.
HDC CreateDCA(const char* driver, const char* device, const char* port, const void* devMode);
inline HDC CreateDC(const char* driver, const char* device, const char* port, const void* devMode) {
  return CreateDCA(driver, device, port, devMode);
}
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
// Only the screen's DC (a null window) is served.
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
int GetDeviceCaps(HDC dc, int index);

// Objects. HBITMAP handles are CBitmap objects (Bitmap.h), so a CBitmap's handle works here too.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
// Into a memory DC: a bitmap; answers the one selected before, null on failure.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
BOOL DeleteObject(HGDIOBJ object);
HGDIOBJ GetStockObject(int which);
// A bitmap fills a BITMAP; a palette a WORD with its number of entries. Answers the bytes written.
int GetObjectA(HGDIOBJ object, int size, void* out);
inline int GetObject(HGDIOBJ object, int size, void* out) { return GetObjectA(object, size, out); }

// Copies from the display or a memory DC into a memory DC or a window's paint DC (SRCCOPY only);
// parts of the source outside its picture come out black.
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int xSource, int ySource, DWORD rop);

// With bits null: completes the header at `info` for the bitmap (its width and height, 1 plane,
// the image size). With bits: also writes the scan lines start .. start + lines - 1 (counted
// in the DIB's own row order) there, and answers how many it wrote. 0 on failure.
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage);

// Palettes: a true-colour display has no system palette, so there are no entries to copy and
// realising a palette maps none.
HPALETTE CreatePalette(const LOGPALETTE* palette);
UINT GetSystemPaletteEntries(HDC dc, UINT start, UINT count, PALETTEENTRY* entries);
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL forceBackground);
UINT RealizePalette(HDC dc);

int SetStretchBltMode(HDC dc, int mode);
// Draws the source rectangle of the DIB (ySource counted from the bottom row of a bottom-up DIB)
// stretched over the destination rectangle of a memory or printer DC; answers the number of
// source scan lines, 0 on failure.
int StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSource, int ySource,
                  int sourceWidth, int sourceHeight, const void* bits, const BITMAPINFO* info, UINT usage,
                  DWORD rop);

// Drawing on a window's paint DC (BeginPaint, WindowProc.h) by handle, with CDC's rules (Dc.h):
// FillRect fills the rectangle without its right and bottom edge, DrawTextA places text as the
// DT_ flags say (with DT_CALCRECT only measures), the text colour and background mode apply to
// the text drawn after them. SelectObject takes fonts and brushes on such a DC (and answers the
// one selected before). Other DCs refuse these calls (0, or CLR_INVALID for SetTextColor).
// Brushes and fonts made here belong to the caller until DeleteObject.
inline constexpr DWORD ANSI_CHARSET = 0;
inline constexpr DWORD DEFAULT_CHARSET = 1;
inline constexpr DWORD OUT_DEFAULT_PRECIS = 0;
inline constexpr DWORD CLIP_DEFAULT_PRECIS = 0;
inline constexpr DWORD DEFAULT_QUALITY = 0;
inline constexpr DWORD DEFAULT_PITCH = 0;
inline constexpr DWORD FF_ROMAN = 0x10;
inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
HBRUSH CreateSolidBrush(COLORREF color);
// The font of a LOGFONT with these fields (height as LOGFONT's lfHeight).
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, const char* faceName);
inline HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                        DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                        DWORD quality, DWORD pitchAndFamily, const char* faceName) {
  return CreateFontA(height, width, escapement, orientation, weight, italic, underline, strikeOut, charSet,
                     outPrecision, clipPrecision, quality, pitchAndFamily, faceName);
}
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
// Answers the height of the text, 0 on failure.
int DrawTextA(HDC dc, const char* text, int count, RECT* rect, UINT format);
inline int DrawText(HDC dc, const char* text, int count, RECT* rect, UINT format) {
  return DrawTextA(dc, text, count, rect, format);
}
// Each answers the value before.
int SetBkMode(HDC dc, int mode);
COLORREF SetTextColor(HDC dc, COLORREF color);
// Copies the source rectangle of a memory DC or the display, stretched over the destination
// rectangle of a memory DC or a window's paint DC (SRCCOPY only; the destination's stretch mode
// decides between the nearest pixel and averaging).
BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int xSource, int ySource,
                int sourceWidth, int sourceHeight, DWORD rop);

// A printer escape; see the top of this header. `in` and `out` as each escape defines them:
// SETABORTPROC takes the ABORTPROC in `in`; STARTDOC the document name (inSize characters);
// QUERYESCSUPPORT an int escape number; NEXTBAND a RECT in `out`; BANDINFO a BANDINFOSTRUCT in
// both. Answers > 0 on success, SP_ERROR or SP_APPABORT on failure, 0 for an unknown escape.
int Escape(HDC dc, int escape, int inSize, const void* in, void* out);

namespace mfc::test {

// Test-only. The next call of the armed kind after arming fails: an escape (of number
// `escape`) answers SP_ERROR, StretchDIBits and GetDIBits answer 0. One fault per arming.
enum class GdiFault { kNone, kEscape, kStretchDIBits, kGetDIBits };
void ArmGdiFault(GdiFault fault, int escape = 0);
// Printers made from now on print in `bands` horizontal bands of equal height (0: no banding);
// onBand, when given, is called with the band's number (from 1) as each NEXTBAND begins.
void SetPrinterBands(int bands, std::function<void(int band)> onBand = {});

}  // namespace mfc::test

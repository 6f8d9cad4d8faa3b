// Public (product code may include it). CDC: a Windows device context over a QPainter. The HDC of a
// DC is its painter (HdcFromPainter, GdiInternals.h); a DC that this layer makes owns its painter,
// a DC attached to someone else's painter (FromHandle, Attach, a paint DC) only borrows it. The Qt
// side of a DC (painter, target image, selected values) is its QtState, in Dc.cpp. Drawing follows
// GDI's rules where the dialogs depend on them: rectangles exclude their right and bottom edges,
// LineTo does not paint its end point, nothing is antialiased but text, SetWindowOrg moves logical
// coordinates, and DrawText places and measures text as the DT_ flags say.
//
// A memory DC (CreateCompatibleDC) paints into the CBitmap selected into it; before a bitmap is
// selected it holds a 1 x 1 one. BitBlt copies from a DC that paints into an image (a memory DC);
// any other source fails (FALSE). Only the part of the source rectangle that lies on the source's
// bitmap is copied; the target keeps its pixels where the rectangle reaches past it.
//
// Windows: the window layer registers the painter of each paint (mfc::BeginWindowPaint) so that
// CPaintDC finds it, and ends it with EndWindowPaint, which also deletes the temporary DCs that
// FromHandle made for that painter. CClientDC and CWindowDC outside a paint measure and create
// compatible DCs, but what they draw goes nowhere (Qt paints a window only inside its paint).
#pragma once

#include <memory>
#include <string>

#include "platform/mfc/AfxTypes.h"
#include "platform/mfc/Bitmap.h"
#include "platform/mfc/Colors.h"
#include "platform/mfc/Gdi.h"

class CWnd;

// DrawText formats.
inline constexpr UINT DT_TOP = 0x0000;
inline constexpr UINT DT_LEFT = 0x0000;
inline constexpr UINT DT_CENTER = 0x0001;
inline constexpr UINT DT_RIGHT = 0x0002;
inline constexpr UINT DT_VCENTER = 0x0004;
inline constexpr UINT DT_BOTTOM = 0x0008;
inline constexpr UINT DT_WORDBREAK = 0x0010;
inline constexpr UINT DT_SINGLELINE = 0x0020;
inline constexpr UINT DT_NOCLIP = 0x0100;
inline constexpr UINT DT_CALCRECT = 0x0400;
inline constexpr UINT DT_NOPREFIX = 0x0800;

// DrawState kinds and states.
inline constexpr UINT DST_TEXT = 0x0001;
inline constexpr UINT DST_PREFIXTEXT = 0x0002;
inline constexpr UINT DST_ICON = 0x0003;
inline constexpr UINT DST_BITMAP = 0x0004;
inline constexpr UINT DSS_NORMAL = 0x0000;
inline constexpr UINT DSS_DISABLED = 0x0020;

// Background modes, raster operations, clip box results.
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;
inline constexpr DWORD SRCCOPY = 0x00CC0020;
inline constexpr int NULLREGION = 1;
inline constexpr int SIMPLEREGION = 2;

using LPRECT = RECT*;
using LPCRECT = const RECT*;

class CDC {
 public:
  CDC();
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;
  virtual ~CDC();

  // The painter (see HdcFromPainter). Product code may share another DC's handles by copying
  // these members, as a DC for a printer does; the DC then draws through that painter.
  HDC m_hDC = nullptr;
  HDC m_hAttribDC = nullptr;
  BOOL m_bPrinting = FALSE;

  HDC GetSafeHdc() const { return m_hDC; }
  operator HDC() const { return m_hDC; }
  BOOL IsPrinting() const { return m_bPrinting; }

  // The DC attached to this painter, else a temporary one that lives until EndWindowPaint of
  // the painter (or DeleteTempMap). Null for a null handle.
  static CDC* FromHandle(HDC dc);
  static void DeleteTempMap();
  BOOL Attach(HDC dc);
  HDC Detach();

  BOOL CreateCompatibleDC(CDC* dc);
  BOOL DeleteDC();

  // Selection answers the object selected before (a stock object at first); null on failure.
  CPen* SelectObject(CPen* pen);
  CBrush* SelectObject(CBrush* brush);
  CFont* SelectObject(CFont* font);
  CBitmap* SelectObject(CBitmap* bitmap);
  CGdiObject* SelectObject(CGdiObject* object);
  CFont* GetCurrentFont() const { return m_font; }

  COLORREF SetTextColor(COLORREF color);
  COLORREF GetTextColor() const { return m_textColor; }
  COLORREF SetBkColor(COLORREF color);
  COLORREF GetBkColor() const { return m_bkColor; }
  int SetBkMode(int mode);
  int GetBkMode() const { return m_bkMode; }
  // Every colour is shown exactly.
  COLORREF GetNearestColor(COLORREF color) const { return color & 0x00FFFFFF; }

  // Logical coordinates: device point = logical point - window origin + viewport origin.
  CPoint SetWindowOrg(int x, int y);
  CPoint SetWindowOrg(POINT point) { return SetWindowOrg(point.x, point.y); }
  CPoint GetWindowOrg() const { return m_windowOrg; }
  CPoint SetViewportOrg(int x, int y);
  CPoint GetViewportOrg() const { return m_viewportOrg; }
  // The bounding box of what can be painted, in logical coordinates.
  int GetClipBox(LPRECT rect) const;

  CPoint MoveTo(int x, int y);
  CPoint MoveTo(POINT point) { return MoveTo(point.x, point.y); }
  BOOL LineTo(int x, int y);
  BOOL LineTo(POINT point) { return LineTo(point.x, point.y); }
  BOOL Polyline(const POINT* points, int count);
  BOOL Rectangle(int left, int top, int right, int bottom);
  BOOL Rectangle(LPCRECT rect) { return Rectangle(rect->left, rect->top, rect->right, rect->bottom); }
  void FillRect(LPCRECT rect, CBrush* brush);
  // The dotted outline of [left, right) x [top, bottom) that marks the keyboard focus: every other
  // pixel inverted, so that a second call takes it away again.
  void DrawFocusRect(LPCRECT rect);
  void FillSolidRect(LPCRECT rect, COLORREF color);
  void FillSolidRect(int x, int y, int cx, int cy, COLORREF color);
  COLORREF GetPixel(int x, int y) const;

  // Text is Windows-1252 bytes; count -1 means up to the terminating zero. DrawText answers the
  // height of the text; with DT_CALCRECT it draws nothing and sets rect's right and bottom to the
  // text's extent (with DT_WORDBREAK only the bottom).
  int DrawText(const char* text, int count, LPRECT rect, UINT format);
  int DrawText(const std::string& text, LPRECT rect, UINT format) {
    return DrawText(text.c_str(), static_cast<int>(text.size()), rect, format);
  }
  BOOL TextOut(int x, int y, const char* text, int count);
  BOOL TextOut(int x, int y, const std::string& text) {
    return TextOut(x, y, text.c_str(), static_cast<int>(text.size()));
  }
  CSize GetTextExtent(const char* text, int count) const;
  CSize GetTextExtent(const std::string& text) const {
    return GetTextExtent(text.c_str(), static_cast<int>(text.size()));
  }

  // Icons at the size they were loaded with.
  BOOL DrawIcon(int x, int y, HICON icon);
  BOOL DrawIcon(POINT point, HICON icon) { return DrawIcon(point.x, point.y, icon); }
  // DrawState draws an icon at its own size, or text in the selected font and text colour on a
  // transparent background, at `point`, clipped to `size` (0 x 0: not clipped). DSS_DISABLED
  // draws the embossed look: the shape in the highlight colour one pixel right and down, then in
  // the shadow colour in place. The brush is not used.
  BOOL DrawState(CPoint point, CSize size, HICON icon, UINT flags, HBRUSH brush = nullptr);
  BOOL DrawState(CPoint point, CSize size, const char* text, UINT flags, BOOL prefixText = TRUE,
                 int textLength = 0, HBRUSH brush = nullptr);

  BOOL BitBlt(int x, int y, int width, int height, CDC* source, int xSource, int ySource, DWORD rop);

 protected:
  // For paint DCs: borrow the painter of the window's paint, else (outside a paint) become a DC
  // over a scratch image.
  void BorrowPainterOf(CWnd* wnd);

 private:
  struct QtState;  // defined in Dc.cpp

  // The painter (QPainter*), the image it paints into when that is an image (QImage*, else
  // null), and a logical point in device coordinates (QPoint): defined in Dc.cpp.
  auto Painter() const;
  auto TargetImage() const;
  auto ToDevice(int x, int y) const;
  // Puts pen, brush, font and origins of this DC into its painter.
  void ApplyState();
  void ApplyTransform();
  void ReleasePainter();

  std::unique_ptr<QtState> m_qt;
  std::unique_ptr<CBitmap> m_defaultBitmap;   // a memory DC's bitmap before one is selected
  bool m_borrowed = false;
  CPen* m_pen;
  CBrush* m_brush;
  CFont* m_font;
  CBitmap* m_bitmap = nullptr;
  COLORREF m_textColor = RGB(0, 0, 0);
  COLORREF m_bkColor = RGB(255, 255, 255);
  int m_bkMode = OPAQUE;
  CPoint m_position;
  CPoint m_windowOrg;
  CPoint m_viewportOrg;
};

// The DC of a window's paint (inside OnPaint): the painter registered for the window.
class CPaintDC : public CDC {
 public:
  explicit CPaintDC(CWnd* wnd);
};

// A DC of a window's client area (CWindowDC: the whole window): inside the window's paint the
// painter of that paint, outside it a DC over a scratch image.
class CClientDC : public CDC {
 public:
  explicit CClientDC(CWnd* wnd);
};
class CWindowDC : public CDC {
 public:
  explicit CWindowDC(CWnd* wnd);
};

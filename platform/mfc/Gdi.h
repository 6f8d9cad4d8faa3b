// Pens, brushes and fonts: the drawing objects a CDC selects. Each object holds its Qt value
// (QPen, QBrush, QFont) once created; a CDC copies that value when the object is selected, so
// deleting or reusing an object afterwards never reaches into a painter. CBitmap is in Bitmap.h.
//
// The handle of an object (GetSafeHandle, HGDIOBJ) is the object's own address, null until it is
// created; FromHandle turns it back. LOGFONT heights follow Windows: negative = character height
// in pixels, positive = cell height, 0 = the default size.
#pragma once

#include <QBrush>
#include <QFont>
#include <QPen>

#include "platform/mfc/AfxTypes.h"
#include "platform/mfc/Colors.h"

struct HGDIOBJ__;
using HGDIOBJ = HGDIOBJ__*;
using HPEN = HGDIOBJ;
using HBRUSH = HGDIOBJ;
using HFONT = HGDIOBJ;
using HBITMAP = HGDIOBJ;

inline constexpr int PS_SOLID = 0;
inline constexpr int PS_DASH = 1;
inline constexpr int PS_DOT = 2;
inline constexpr int PS_DASHDOT = 3;
inline constexpr int PS_DASHDOTDOT = 4;
inline constexpr int PS_NULL = 5;
inline constexpr int PS_INSIDEFRAME = 6;

inline constexpr int FW_DONTCARE = 0;
inline constexpr int FW_NORMAL = 400;
inline constexpr int FW_BOLD = 700;
inline constexpr int LF_FACESIZE = 32;

struct LOGFONT {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  char lfFaceName[LF_FACESIZE];
};
using LOGFONTA = LOGFONT;

inline constexpr UINT SPI_GETICONTITLELOGFONT = 0x001F;

// SPI_GETICONTITLELOGFONT fills the LOGFONT at `param` (size must be sizeof(LOGFONT)) with the
// font of icon titles; any other action fails (FALSE).
BOOL SystemParametersInfoA(UINT action, UINT size, void* param, UINT winIni);
inline BOOL SystemParametersInfo(UINT action, UINT size, void* param, UINT winIni) {
  return SystemParametersInfoA(action, size, param, winIni);
}

class CGdiObject {
 public:
  CGdiObject() = default;
  CGdiObject(const CGdiObject&) = delete;
  CGdiObject& operator=(const CGdiObject&) = delete;
  virtual ~CGdiObject() = default;

  HGDIOBJ GetSafeHandle() const {
    return m_created ? reinterpret_cast<HGDIOBJ>(const_cast<CGdiObject*>(this)) : nullptr;
  }
  operator HGDIOBJ() const { return GetSafeHandle(); }
  static CGdiObject* FromHandle(HGDIOBJ handle) { return reinterpret_cast<CGdiObject*>(handle); }
  // Forgets the object's value; FALSE when there was none.
  BOOL DeleteObject();

 protected:
  virtual void Clear() = 0;
  bool m_created = false;
};

class CPen : public CGdiObject {
 public:
  CPen() = default;
  CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
  // Width 0 or 1 is the one-pixel cosmetic pen; wider pens have round ends, as on Windows.
  BOOL CreatePen(int style, int width, COLORREF color);
  const QPen& Pen() const { return m_pen; }

 private:
  void Clear() override { m_pen = QPen(); }
  QPen m_pen;
};

class CBrush : public CGdiObject {
 public:
  CBrush() = default;
  explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
  BOOL CreateSolidBrush(COLORREF color);
  BOOL CreateSysColorBrush(int index) { return CreateSolidBrush(GetSysColor(index)); }
  const QBrush& Brush() const { return m_brush; }

 private:
  void Clear() override { m_brush = QBrush(); }
  QBrush m_brush;
};

class CFont : public CGdiObject {
 public:
  BOOL CreateFontIndirect(const LOGFONT* logFont);
  // pointSize in tenths of a point, at the screen's 96 pixels per inch.
  BOOL CreatePointFont(int pointSize, const char* faceName, class CDC* dc = nullptr);
  // For the layer: the font a widget shows (CWnd::GetFont).
  BOOL CreateFromQFont(const QFont& font);
  int GetLogFont(LOGFONT* logFont) const;
  const QFont& Font() const { return m_font; }

 private:
  void Clear() override { m_font = QFont(); }
  QFont m_font;
};

namespace mfc {

// The objects a DC holds before anything is selected: a black one-pixel pen, a white brush and
// the default font of this layer (8 points, sans serif).
CPen* StockPen();
CBrush* StockBrush();
CFont* StockFont();

}  // namespace mfc

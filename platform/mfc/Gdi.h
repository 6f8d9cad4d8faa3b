// Public (product code may include it). Pens, brushes and fonts: the drawing objects a CDC
// selects. Each object holds its drawing value once created; a CDC copies that value when the
// object is selected, so deleting or reusing an object afterwards never reaches into a painter.
// CBitmap is in Bitmap.h. The values are Qt's, kept behind each object's QtState and reached by
// the layer through GdiInternals.h.
//
// The handle of an object (GetSafeHandle, HGDIOBJ) is the object's own address, null until it is
// created; FromHandle turns it back. LOGFONT heights follow Windows: negative = character height
// in pixels, positive = cell height, 0 = the default size.
#pragma once

#include <memory>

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
inline constexpr UINT SPI_GETWORKAREA = 0x0030;

// SPI_GETICONTITLELOGFONT fills the LOGFONT at `param` (size must be sizeof(LOGFONT)) with the
// font of icon titles; SPI_GETWORKAREA the RECT at `param` with the primary screen's area that
// panels and task bars leave free (FALSE without a QApplication); any other action fails (FALSE).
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
  CPen();
  CPen(int style, int width, COLORREF color);
  ~CPen() override;
  // Width 0 or 1 is the one-pixel cosmetic pen; wider pens have round ends, as on Windows.
  BOOL CreatePen(int style, int width, COLORREF color);
  // For the layer and its tests: the QPen (defined in GdiInternals.h).
  const auto& Pen() const;

  struct QtState;  // defined in GdiInternals.h

 private:
  void Clear() override;
  std::unique_ptr<QtState> m_qt;
};

class CBrush : public CGdiObject {
 public:
  CBrush();
  explicit CBrush(COLORREF color);
  ~CBrush() override;
  BOOL CreateSolidBrush(COLORREF color);
  BOOL CreateSysColorBrush(int index) { return CreateSolidBrush(GetSysColor(index)); }
  // For the layer and its tests: the QBrush (defined in GdiInternals.h).
  const auto& Brush() const;

  struct QtState;  // defined in GdiInternals.h

 private:
  void Clear() override;
  std::unique_ptr<QtState> m_qt;
};

class CFont : public CGdiObject {
 public:
  CFont();
  ~CFont() override;
  BOOL CreateFontIndirect(const LOGFONT* logFont);
  // pointSize in tenths of a point, at the screen's 96 pixels per inch.
  BOOL CreatePointFont(int pointSize, const char* faceName, class CDC* dc = nullptr);
  struct QtState;  // defined in GdiInternals.h; a QFont converts to it

  // For the layer: the font a widget shows (CWnd::GetFont).
  BOOL CreateFromQFont(const QtState& font);
  int GetLogFont(LOGFONT* logFont) const;
  // For the layer and its tests: the QFont.
  const auto& Font() const;

 private:
  void Clear() override;
  std::unique_ptr<QtState> m_qt;
};

namespace mfc {

// The objects a DC holds before anything is selected: a black one-pixel pen, a white brush and
// the default font of this layer (8 points, sans serif).
CPen* StockPen();
CBrush* StockBrush();
CFont* StockFont();

}  // namespace mfc

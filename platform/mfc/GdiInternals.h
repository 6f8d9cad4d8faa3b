// Internal to platform/mfc (the layer's units and its tests; product code never includes it): the
// Qt side of drawing and text. The public headers Colors.h, Gdi.h, Bitmap.h, Dc.h and Resource.h
// name no Qt type; what they keep opaque is defined here.
//
// - Text: Windows-1252 bytes to QString and back, the one place where the two meet.
// - Colours: a COLORREF as a QColor and back.
// - Handles: the HDC of a DC is the QPainter that draws at that moment; an HICON holds the icon's
//   picture at every size drawn and the size it was loaded at.
// - The Qt value each pen, brush and font holds, and the image a bitmap holds (shared with the
//   memory DC that has the bitmap selected).
// - The painter of each window's paint, so that CPaintDC finds it.
#pragma once

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QString>
#include <memory>
#include <string>

#include "platform/mfc/Bitmap.h"
#include "platform/mfc/Colors.h"
#include "platform/mfc/Gdi.h"
#include "platform/mfc/Resource.h"

class CWnd;

// An icon: its picture at every size drawn, and the size it was loaded at (what DrawIcon and
// DrawState draw).
struct HICON__ {
  QIcon icon;
  int width;
  int height;
};

inline HDC HdcFromPainter(QPainter* painter) { return reinterpret_cast<HDC>(painter); }
inline QPainter* PainterFromHdc(HDC dc) { return reinterpret_cast<QPainter*>(dc); }

struct CPen::QtState {
  QPen pen;
};
inline const auto& CPen::Pen() const { return m_qt->pen; }

struct CBrush::QtState {
  QBrush brush;
};
inline const auto& CBrush::Brush() const { return m_qt->brush; }

struct CFont::QtState {
  QtState(const QFont& value = QFont()) : font(value) {}  // implicit: CreateFromQFont takes a QFont
  QFont font;
};
inline const auto& CFont::Font() const { return m_qt->font; }

struct CBitmap::QtState {
  QImage image;
};
// Null until the bitmap is created; shares the bitmap's pixels.
inline auto CBitmap::Image() const {
  return m_qt ? std::shared_ptr<QImage>(m_qt, &m_qt->image) : std::shared_ptr<QImage>();
}

namespace mfc {

// Windows-1252 text to QString and back; characters outside the code page become '?'.
QString FromAnsi(const char* text, int count = -1);
std::string ToAnsi(const QString& text);

// Opaque Qt colour of a COLORREF (the top byte is ignored), and back (alpha is dropped).
QColor ToQColor(COLORREF color);
COLORREF FromQColor(const QColor& color);

// A bitmap resource as it was drawn (its own depth), null when the id has none.
QImage LoadBitmapResource(UINT id);

// The window layer wraps each paint of a window, and each owner-draw call, in these.
void BeginWindowPaint(CWnd* wnd, QPainter* painter);
void EndWindowPaint(CWnd* wnd, QPainter* painter);

// The DC by handle of the window's paint in progress (GdiCalls.h), for BeginPaint and EndPaint;
// EndPaintDc is FALSE for any other DC.
HDC BeginPaintDc(CWnd* wnd);
BOOL EndPaintDc(HDC dc);

}  // namespace mfc

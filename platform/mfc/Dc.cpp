/*
 * Gives GDI-style device contexts on top of QPainter. A CDC either borrows the painter of a
 * window's paint in progress or owns one that paints into a bitmap's image, and every drawing call
 * finds that painter through the DC's handle. Selected objects and origins are kept in the CDC and
 * pushed onto the painter whenever it is gained or restarted, while text colours and the
 * background mode are read when text is drawn. Maps shared by all DCs lead from a window to its
 * painter and from a painter to its CDC. A borrowed painter must outlive the DCs attached to it,
 * because releasing a DC restores the painter's saved state.
 */
#include "platform/mfc/Dc.h"

#include <QFontMetrics>
#include <QPaintEngine>
#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "platform/mfc/GdiInternals.h"
#include "platform/mfc/Resource.h"
#include "platform/win/Windows1252.h"

struct CDC::QtState {
  // Set only for a memory DC; a DC on a borrowed painter leaves it null, which is how SelectObject
  // tells that no bitmap can be selected.
  std::unique_ptr<QPainter> ownPainter;
  std::shared_ptr<QImage> image;  // what the own painter paints into
  QTransform baseTransform;       // the borrowed painter's transform when it was attached
  // Copies of the selected objects' Qt values, kept so that ApplyState can set them again after a
  // painter is attached or restarted.
  QPen penValue;
  QBrush brushValue;
  QFont fontValue;
};

// The return type is deduced, so this and the next two helpers must stay above their first use in
// this file.
auto CDC::Painter() const { return PainterFromHdc(m_hDC); }

// The image behind the painter, or null when the DC draws on anything else, such as a widget.
// GetPixel and BitBlt can read pixels only where this is not null.
auto CDC::TargetImage() const {
  QPainter* painter = Painter();
  QImage* image = nullptr;
  if (painter && painter->device() && painter->device()->devType() == QInternal::Image)
    image = static_cast<QImage*>(painter->device());
  return image;
}

// Maps a logical point through both origins and the base transform to a pixel of the painter's
// device; without a painter the point comes back unchanged.
auto CDC::ToDevice(int x, int y) const {
  QPainter* painter = Painter();
  return painter ? painter->transform().map(QPoint(x, y)) : QPoint(x, y);
}

namespace {

// DCs that draw through a painter, so that FromHandle finds them, and the temporary DCs that
// FromHandle made, which belong to this map until the paint of their painter ends.
std::map<QPainter*, CDC*> g_attached;
std::map<QPainter*, std::unique_ptr<CDC>> g_temporary;
// The painter of each window's paint in progress.
std::map<CWnd*, QPainter*> g_paints;

// Text of a line as drawn: with prefix processing "&x" underlines x and "&&" is one ampersand.
QString WithoutPrefixes(const QString& text, bool prefix, int* underline) {
  *underline = -1;
  if (!prefix) return text;
  QString out;
  for (int i = 0; i < text.size(); ++i) {
    if (text[i] == QLatin1Char('&') && i + 1 < text.size()) {
      ++i;
      if (text[i] != QLatin1Char('&')) *underline = static_cast<int>(out.size());
    } else if (text[i] == QLatin1Char('&')) {
      // A single ampersand at the very end marks nothing and is dropped.
      continue;
    }
    out.append(text[i]);
  }
  return out;
}

// Lines broken at CR, LF and CR LF; with wrapping, also at the last blank that keeps a line
// within `width` (a word longer than the width stays whole).
QStringList BreakLines(const QString& text, bool wrap, int width, const QFontMetrics& metrics) {
  QString normalised = text;
  // CR LF has to be replaced first; otherwise its CR would become a second line break.
  normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  const QStringList hard = normalised.split(QLatin1Char('\n'));
  if (!wrap) return hard;
  QStringList lines;
  for (const QString& paragraph : hard) {
    const QStringList words = paragraph.split(QLatin1Char(' '));
    QString line;
    for (int i = 0; i < words.size(); ++i) {
      const QString candidate = i == 0 ? words[i] : line + QLatin1Char(' ') + words[i];
      // The first word is taken whatever its width, so no empty line precedes a long word. With
      // characters 10 wide and a width of 50, "ab cd ef" gives "ab cd" (exactly 50 still fits) and
      // "ef"; the blank at the break is dropped.
      if (i > 0 && metrics.horizontalAdvance(candidate) > width) {
        lines.append(line);
        line = words[i];
      } else {
        line = candidate;
      }
    }
    // Runs for an empty paragraph too, so blank lines survive and empty text still counts as one
    // line.
    lines.append(line);
  }
  return lines;
}

// A line of text with its top-left corner at (x, y), and the underline of one of its characters.
void DrawTextAndUnderline(QPainter& painter, const QFontMetrics& metrics, const QString& text,
                          int underline, int x, int y, const QColor& color) {
  painter.setPen(color);
  // Qt places text by its baseline, so the ascent turns the top edge into the baseline.
  painter.drawText(QPoint(x, y + metrics.ascent()), text);
  if (underline < 0 || underline >= text.size()) return;
  // The underline is filled by hand under one character: it starts after the advance of the text
  // before it and is at least one pixel thick.
  painter.fillRect(QRect(x + metrics.horizontalAdvance(text.left(underline)),
                         y + metrics.ascent() + metrics.underlinePos(),
                         metrics.horizontalAdvance(text.at(underline)), std::max(1, metrics.lineWidth())),
                   color);
}

// A one-colour silhouette of `shape`: pixels with alpha 128 or more become fully opaque in
// `color`, those up to 127 fully transparent, so soft edges turn hard.
QImage ShapeIn(const QImage& shape, const QColor& color) {
  QImage out(shape.size(), QImage::Format_ARGB32);
  for (int y = 0; y < shape.height(); ++y)
    for (int x = 0; x < shape.width(); ++x)
      out.setPixel(x, y, qAlpha(shape.pixel(x, y)) >= 128 ? color.rgb() : qRgba(0, 0, 0, 0));
  return out;
}

// One line of text with its top-left corner at (x, y): the opaque background in `background`
// when `opaque`, the text, and the underline of the character at `underline` (-1: none).
void PaintTextLine(QPainter& painter, const QString& text, int underline, int x, int y,
                   const QColor& color, bool opaque, COLORREF background) {
  const QFontMetrics metrics(painter.font(), painter.device());
  if (opaque)
    painter.fillRect(QRect(x, y, metrics.horizontalAdvance(text), metrics.height()),
                     mfc::ToQColor(background));
  // The text colour is set as the painter's pen, so the state is saved to keep the DC's selected
  // pen for later lines and outlines.
  painter.save();
  DrawTextAndUnderline(painter, metrics, text, underline, x, y, color);
  painter.restore();
}

// The disabled look: a highlight copy one pixel right and down, then the shadow copy over it. The
// order matters, since the shadow must cover the highlight where they overlap.
void PaintEmbossed(QPainter& painter, const QImage& shape, QPoint at) {
  painter.drawImage(at + QPoint(1, 1), ShapeIn(shape, mfc::ToQColor(GetSysColor(COLOR_3DHILIGHT))));
  painter.drawImage(at, ShapeIn(shape, mfc::ToQColor(GetSysColor(COLOR_3DSHADOW))));
}

}  // namespace

// ---- Attaching ----

CDC::CDC()
    : m_qt(std::make_unique<QtState>()),
      m_pen(mfc::StockPen()),
      m_brush(mfc::StockBrush()),
      m_font(mfc::StockFont()) {
  // The stock objects count as selected from the start, so the first SelectObject of a pen, brush
  // or font has an old object to answer.
  m_qt->penValue = m_pen->Pen();
  m_qt->brushValue = m_brush->Brush();
  m_qt->fontValue = m_font->Font();
}

CDC::~CDC() { ReleasePainter(); }

// Answers the CDC already drawing through this painter, or makes a temporary one. The caller does
// not own the result and must not keep it past EndWindowPaint or DeleteTempMap, which destroy
// temporary DCs.
CDC* CDC::FromHandle(HDC dc) {
  if (!dc) return nullptr;
  QPainter* painter = PainterFromHdc(dc);
  auto found = g_attached.find(painter);
  if (found != g_attached.end()) return found->second;
  auto temporary = std::make_unique<CDC>();
  temporary->Attach(dc);
  CDC* result = temporary.get();
  g_temporary[painter] = std::move(temporary);
  return result;
}

void CDC::DeleteTempMap() { g_temporary.clear(); }

BOOL CDC::Attach(HDC dc) {
  if (m_hDC || !dc) return FALSE;
  QPainter* painter = PainterFromHdc(dc);
  // Paired with the restore in ReleasePainter, so that the painter's owner gets back its pen,
  // font, clip and transform.
  painter->save();
  m_hDC = m_hAttribDC = dc;
  m_borrowed = true;
  // Must be read before ApplyState, which replaces the painter's transform with the DC's origins
  // combined with this one.
  m_qt->baseTransform = painter->transform();
  // A later DC on the same painter takes over the entry, and FromHandle then answers that one.
  g_attached[painter] = this;
  ApplyState();
  return TRUE;
}

HDC CDC::Detach() {
  HDC dc = m_hDC;
  if (m_borrowed) ReleasePainter();
  return dc;
}

// Shared end of Detach, DeleteDC and the destructor; harmless on a DC that holds nothing. The
// painter is looked up first because clearing the handle at the end makes it unreachable.
void CDC::ReleasePainter() {
  QPainter* painter = Painter();
  // The entry goes only if it still names this DC; another DC attached later to the same painter
  // keeps its own.
  if (painter && g_attached.count(painter) && g_attached[painter] == this) g_attached.erase(painter);
  if (m_qt->ownPainter) {
    // The painter must end before the image it paints into is let go below.
    m_qt->ownPainter->end();
    m_qt->ownPainter.reset();
  } else if (m_borrowed && painter) {
    painter->restore();
  }
  m_borrowed = false;
  m_qt->image.reset();
  m_defaultBitmap.reset();
  m_bitmap = nullptr;
  m_hDC = m_hAttribDC = nullptr;
}

BOOL CDC::CreateCompatibleDC(CDC*) {
  if (m_hDC) return FALSE;
  // A new memory DC starts on a 1 x 1 bitmap of its own. The first SelectObject of a bitmap
  // answers it, so callers can select it back, but it dies with the DC's painter.
  m_defaultBitmap = std::make_unique<CBitmap>();
  m_defaultBitmap->CreateCompatibleBitmap(nullptr, 1, 1);
  m_bitmap = m_defaultBitmap.get();
  m_qt->image = m_bitmap->Image();
  m_qt->ownPainter = std::make_unique<QPainter>(m_qt->image.get());
  m_hDC = m_hAttribDC = HdcFromPainter(m_qt->ownPainter.get());
  m_qt->baseTransform = QTransform();
  g_attached[m_qt->ownPainter.get()] = this;
  ApplyState();
  return TRUE;
}

BOOL CDC::DeleteDC() {
  if (!m_hDC) return FALSE;
  ReleasePainter();
  return TRUE;
}

// Inside a paint the DC draws on the window. Outside one it gets a memory DC of a single pixel:
// nothing drawn shows up in the window, but there is a painter, so text can still be measured.
void CDC::BorrowPainterOf(CWnd* wnd) {
  auto paint = g_paints.find(wnd);
  if (paint != g_paints.end())
    Attach(HdcFromPainter(paint->second));
  else
    CreateCompatibleDC(nullptr);
}

CPaintDC::CPaintDC(CWnd* wnd) { BorrowPainterOf(wnd); }
CClientDC::CClientDC(CWnd* wnd) { BorrowPainterOf(wnd); }
CWindowDC::CWindowDC(CWnd* wnd) { BorrowPainterOf(wnd); }

namespace mfc {

void BeginWindowPaint(CWnd* wnd, QPainter* painter) { g_paints[wnd] = painter; }

void EndWindowPaint(CWnd* wnd, QPainter* painter) {
  auto paint = g_paints.find(wnd);
  // Erased only if this painter is still the registered one, so ending an earlier paint does not
  // remove the entry of a later one.
  if (paint != g_paints.end() && paint->second == painter) g_paints.erase(paint);
  // Destroys the temporary DC and thereby restores the painter, so this must run while the painter
  // is still alive.
  g_temporary.erase(painter);
}

// A negative `count` reads up to the terminating zero; otherwise exactly `count` bytes are read,
// and no terminator is needed. Null gives an empty string.
QString FromAnsi(const char* text, int count) {
  if (!text) return QString();
  const size_t length = count < 0 ? std::strlen(text) : static_cast<size_t>(count);
  QString out;
  out.reserve(static_cast<qsizetype>(length));
  for (size_t i = 0; i < length; ++i) {
    out.append(QChar(static_cast<char16_t>(win::Windows1252ToUnicode(static_cast<unsigned char>(text[i])))));
  }
  return out;
}

std::string ToAnsi(const QString& text) {
  std::string out;
  out.reserve(static_cast<size_t>(text.size()));
  for (QChar c : text) {
    // A character without a Windows-1252 byte becomes '?', so converting to and fro can lose text.
    const int byte = win::UnicodeToWindows1252(c.unicode());
    out.push_back(byte < 0 ? '?' : static_cast<char>(byte));
  }
  return out;
}

}  // namespace mfc

// ---- State ----

void CDC::ApplyState() {
  QPainter* painter = Painter();
  if (!painter) return;
  painter->setPen(m_qt->penValue);
  painter->setBrush(m_qt->brushValue);
  painter->setFont(m_qt->fontValue);
  painter->setRenderHint(QPainter::Antialiasing, false);
  painter->setRenderHint(QPainter::TextAntialiasing, true);
  painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
  ApplyTransform();
}

void CDC::ApplyTransform() {
  // The origins shift a point first, then the base transform places it. With window origin (10,
  // 20) and viewport origin (0, 0), logical (10, 20) lands where the attached painter had its (0,
  // 0). The product is built from the stored base each time, so repeated calls do not add up.
  if (QPainter* painter = Painter())
    painter->setTransform(QTransform::fromTranslate(m_viewportOrg.x - m_windowOrg.x,
                                                    m_viewportOrg.y - m_windowOrg.y) *
                          m_qt->baseTransform);
}

// Null or an object without a handle changes nothing and answers null. The DC does not own the
// object: it keeps the pointer to answer it later and draws with a copy of its value. Without a
// painter the choice waits for ApplyState. The brush and font versions work alike.
CPen* CDC::SelectObject(CPen* pen) {
  if (!pen || !pen->GetSafeHandle()) return nullptr;
  CPen* old = m_pen;
  m_pen = pen;
  m_qt->penValue = pen->Pen();
  if (QPainter* painter = Painter()) painter->setPen(m_qt->penValue);
  return old;
}

CBrush* CDC::SelectObject(CBrush* brush) {
  if (!brush || !brush->GetSafeHandle()) return nullptr;
  CBrush* old = m_brush;
  m_brush = brush;
  m_qt->brushValue = brush->Brush();
  if (QPainter* painter = Painter()) painter->setBrush(m_qt->brushValue);
  return old;
}

CFont* CDC::SelectObject(CFont* font) {
  if (!font || !font->GetSafeHandle()) return nullptr;
  CFont* old = m_font;
  m_font = font;
  m_qt->fontValue = font->Font();
  if (QPainter* painter = Painter()) painter->setFont(m_qt->fontValue);
  return old;
}

CBitmap* CDC::SelectObject(CBitmap* bitmap) {
  // Only a memory DC holds a bitmap.
  if (!bitmap || !bitmap->Image() || !m_qt->ownPainter) return nullptr;
  CBitmap* old = m_bitmap;
  // The painter has to leave the old image before the new one is set. The same QPainter object is
  // restarted, so the DC's handle and its entry in g_attached stay valid.
  m_qt->ownPainter->end();
  m_qt->image = bitmap->Image();
  m_bitmap = bitmap;
  m_qt->ownPainter->begin(m_qt->image.get());
  // The restart lost the selected pen, brush, font and origins; this puts them back.
  ApplyState();
  return old;
}

// Picks the overload by the object's real type; null matches none and answers null.
CGdiObject* CDC::SelectObject(CGdiObject* object) {
  if (auto* pen = dynamic_cast<CPen*>(object)) return SelectObject(pen);
  if (auto* brush = dynamic_cast<CBrush*>(object)) return SelectObject(brush);
  if (auto* font = dynamic_cast<CFont*>(object)) return SelectObject(font);
  if (auto* bitmap = dynamic_cast<CBitmap*>(object)) return SelectObject(bitmap);
  return nullptr;
}

COLORREF CDC::SetTextColor(COLORREF color) {
  const COLORREF old = m_textColor;
  m_textColor = color;
  return old;
}

COLORREF CDC::SetBkColor(COLORREF color) {
  const COLORREF old = m_bkColor;
  m_bkColor = color;
  return old;
}

int CDC::SetBkMode(int mode) {
  // An unknown mode answers 0 and leaves the current one in place.
  if (mode != TRANSPARENT && mode != OPAQUE) return 0;
  const int old = m_bkMode;
  m_bkMode = mode;
  return old;
}

CPoint CDC::SetWindowOrg(int x, int y) {
  const CPoint old = m_windowOrg;
  m_windowOrg = CPoint(x, y);
  ApplyTransform();
  return old;
}

CPoint CDC::SetViewportOrg(int x, int y) {
  const CPoint old = m_viewportOrg;
  m_viewportOrg = CPoint(x, y);
  ApplyTransform();
  return old;
}

// The drawable area in logical coordinates, from bounding rectangles, so a clip of any shape is
// reported as SIMPLEREGION. When nothing can be drawn the rectangle stays all zeros.
int CDC::GetClipBox(LPRECT rect) const {
  QPainter* painter = Painter();
  if (!rect) return 0;
  *rect = RECT{0, 0, 0, 0};
  if (!painter || !painter->device()) return 0;
  // A widget painted into its window's buffer is offset there; the system clip is in the
  // buffer's coordinates, and so is the device transform.
  const QTransform redirect = painter->transform().inverted() * painter->deviceTransform();
  QRect device = redirect.mapRect(QRect(0, 0, painter->device()->width(), painter->device()->height()));
  if (QPaintEngine* engine = painter->paintEngine(); engine && !engine->systemClip().isEmpty())
    device &= engine->systemClip().boundingRect();
  if (painter->hasClipping())
    device &= painter->deviceTransform().mapRect(painter->clipBoundingRect()).toAlignedRect();
  if (device.isEmpty()) return NULLREGION;
  // Back to logical units. The right and bottom edges are computed from the size because
  // QRect::right() and bottom() name the last pixel inside, while a RECT ends one past it.
  const QRect logical = painter->deviceTransform().inverted().mapRect(device);
  *rect = RECT{logical.left(), logical.top(), logical.left() + logical.width(),
               logical.top() + logical.height()};
  return SIMPLEREGION;
}

// ---- Lines and areas ----

CPoint CDC::MoveTo(int x, int y) {
  const CPoint old = m_position;
  m_position = CPoint(x, y);
  return old;
}

BOOL CDC::LineTo(int x, int y) {
  QPainter* painter = Painter();
  if (!painter) return FALSE;
  painter->drawLine(QPoint(m_position.x, m_position.y), QPoint(x, y));
  m_position = CPoint(x, y);
  return TRUE;
}

// Neither uses nor moves the current position, unlike LineTo; fewer than two points answer FALSE.
BOOL CDC::Polyline(const POINT* points, int count) {
  QPainter* painter = Painter();
  if (!painter || !points || count < 2) return FALSE;
  QPolygon polygon;
  for (int i = 0; i < count; ++i) polygon << QPoint(points[i].x, points[i].y);
  painter->drawPolyline(polygon);
  return TRUE;
}

BOOL CDC::Rectangle(int left, int top, int right, int bottom) {
  QPainter* painter = Painter();
  if (!painter) return FALSE;
  // Corners may come in any order.
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  // The outline takes the outermost pixels of [left, right) x [top, bottom); without a pen the
  // filled area is one pixel smaller to the right and below, as on Windows.
  const QRect outline(left, top, right - left - 1, bottom - top - 1);
  if (m_qt->penValue.style() == Qt::NoPen) {
    painter->fillRect(QRect(left, top, right - left - 1, bottom - top - 1), m_qt->brushValue);
    return TRUE;
  }
  // The interior goes first and the outline over it with no brush, so nothing is filled twice.
  // Rectangle(0, 0, 10, 5) fills x 1 to 8 and y 1 to 3, and a one-pixel pen takes the border of
  // the 10 x 5 area.
  painter->fillRect(outline.adjusted(1, 1, 0, 0), m_qt->brushValue);
  painter->save();
  painter->setBrush(Qt::NoBrush);
  painter->drawRect(outline);
  painter->restore();
  return TRUE;
}

void CDC::FillRect(LPCRECT rect, CBrush* brush) {
  QPainter* painter = Painter();
  if (!painter || !rect || !brush) return;
  painter->fillRect(QRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top),
                    brush->Brush());
}

// Inverts every other pixel of the border, so drawing the same rectangle a second time removes it.
void CDC::DrawFocusRect(LPCRECT rect) {
  QPainter* painter = Painter();
  if (!painter || !rect || rect->right <= rect->left || rect->bottom <= rect->top) return;
  painter->save();
  painter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  const auto dot = [painter](int x, int y) {
    // The pattern depends on x + y, not on the distance from the corner, so a second call hits
    // exactly the same pixels.
    if ((x + y) % 2 == 0) painter->fillRect(QRect(x, y, 1, 1), Qt::white);
  };
  for (int x = rect->left; x < rect->right; ++x) {
    dot(x, rect->top);
    // A rectangle one pixel high or wide has a single edge; inverting its pixels twice would erase
    // them. For the same reason the vertical edges below leave out the corners.
    if (rect->bottom - 1 > rect->top) dot(x, rect->bottom - 1);
  }
  for (int y = rect->top + 1; y < rect->bottom - 1; ++y) {
    dot(rect->left, y);
    if (rect->right - 1 > rect->left) dot(rect->right - 1, y);
  }
  painter->restore();
}

void CDC::FillSolidRect(LPCRECT rect, COLORREF color) {
  if (rect) FillSolidRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, color);
}

// Like the framework's, it leaves `color` as the DC's background colour.
void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF color) {
  m_bkColor = color;
  if (QPainter* painter = Painter()) painter->fillRect(QRect(x, y, cx, cy), mfc::ToQColor(color));
}

COLORREF CDC::GetPixel(int x, int y) const {
  const QImage* image = TargetImage();
  // `image->pixel` knows nothing of the painter's transform, so the point is mapped first. In a
  // memory DC with window origin (10, 0), GetPixel(10, 0) reads pixel (0, 0).
  const QPoint at = ToDevice(x, y);
  if (!image || !image->rect().contains(at)) return 0xFFFFFFFF;  // CLR_INVALID
  return mfc::FromQColor(QColor(image->pixel(at)));
}

// ---- Text ----

int CDC::DrawText(const char* text, int count, LPRECT rect, UINT format) {
  QPainter* painter = Painter();
  if (!painter || !text || !rect) return 0;
  const QFontMetrics metrics(painter->font(), painter->device());
  const bool single = format & DT_SINGLELINE;
  const int width = rect->right - rect->left;
  QString all = mfc::FromAnsi(text, count);
  // Without line ends BreakLines gives exactly one line, which the vertical placement below relies
  // on.
  if (single) all.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
  const QStringList raw = BreakLines(all, !single && (format & DT_WORDBREAK), width, metrics);

  struct Line {
    QString text;
    int underline;
    int width;
  };
  std::vector<Line> lines;
  int widest = 0;
  for (const QString& r : raw) {
    Line line;
    line.text = WithoutPrefixes(r, !(format & DT_NOPREFIX), &line.underline);
    line.width = metrics.horizontalAdvance(line.text);
    widest = std::max(widest, line.width);
    lines.push_back(line);
  }
  const int lineHeight = metrics.height();
  const int height = lineHeight * static_cast<int>(lines.size());

  // Measures only: left and top stay, right and bottom are moved to fit the text. With word
  // breaking the incoming width still decides where lines break, so the caller must set it
  // beforehand.
  if (format & DT_CALCRECT) {
    rect->right = rect->left + widest;
    rect->bottom = rect->top + height;
    return height;
  }

  int top = rect->top;
  // Vertical placement applies to single-line text only. In a rectangle 30 high with a line height
  // of 16, DT_VCENTER starts the text 7 below the top and the call answers 23; DT_BOTTOM starts it
  // at 14 and answers 30.
  if (single && (format & DT_VCENTER))
    top = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
  else if (single && (format & DT_BOTTOM))
    top = rect->bottom - lineHeight;

  painter->save();
  // The clip is cut with the one already in force, never widened, and the restore after the loop
  // removes it.
  if (!(format & DT_NOCLIP))
    painter->setClipRect(QRect(rect->left, rect->top, width, rect->bottom - rect->top), Qt::IntersectClip);
  for (size_t i = 0; i < lines.size(); ++i) {
    int x = rect->left;
    // DT_CENTER wins over DT_RIGHT. Each line is placed by its own width; one wider than the
    // rectangle sticks out equally on both sides.
    if (format & DT_CENTER)
      x = rect->left + (width - lines[i].width) / 2;
    else if (format & DT_RIGHT)
      x = rect->right - lines[i].width;
    PaintTextLine(*painter, lines[i].text, lines[i].underline, x,
                  top + static_cast<int>(i) * lineHeight, mfc::ToQColor(m_textColor),
                  m_bkMode == OPAQUE, m_bkColor);
  }
  painter->restore();
  // With a vertical placement the answer is the offset from the rectangle's top to the text's bottom.
  return single && (format & (DT_VCENTER | DT_BOTTOM)) ? top - rect->top + lineHeight : height;
}

// Draws one line as it stands: ampersands are ordinary characters, and the current position is
// neither used nor moved.
BOOL CDC::TextOut(int x, int y, const char* text, int count) {
  QPainter* painter = Painter();
  if (!painter || !text) return FALSE;
  PaintTextLine(*painter, mfc::FromAnsi(text, count), -1, x, y, mfc::ToQColor(m_textColor),
                m_bkMode == OPAQUE, m_bkColor);
  return TRUE;
}

// Measures with the font set on the painter and counts ampersands as characters, so text with
// prefixes comes out wider than DrawText shows it. Without a painter the size is empty.
CSize CDC::GetTextExtent(const char* text, int count) const {
  QPainter* painter = Painter();
  if (!painter || !text) return CSize();
  const QFontMetrics metrics(painter->font(), painter->device());
  return CSize(metrics.horizontalAdvance(mfc::FromAnsi(text, count)), metrics.height());
}

// ---- Icons, states, copies ----

namespace {

QImage IconImage(HICON icon) {
  QImage image = icon->icon.pixmap(QSize(icon->width, icon->height)).toImage();
  // QIcon may answer a smaller pixmap than asked for, so the image is scaled to the icon's nominal
  // size.
  if (image.size() != QSize(icon->width, icon->height))
    image = image.scaled(icon->width, icon->height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return image.convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

BOOL CDC::DrawIcon(int x, int y, HICON icon) {
  QPainter* painter = Painter();
  if (!painter || !icon) return FALSE;
  painter->drawImage(QPoint(x, y), IconImage(icon));
  return TRUE;
}

BOOL CDC::DrawState(CPoint point, CSize size, HICON icon, UINT flags, HBRUSH) {
  QPainter* painter = Painter();
  if (!painter || !icon) return FALSE;
  painter->save();
  // A size of 0 in either direction means no clipping; the icon is not scaled to `size`.
  if (size.cx > 0 && size.cy > 0)
    painter->setClipRect(QRect(point.x, point.y, size.cx, size.cy), Qt::IntersectClip);
  const QImage image = IconImage(icon);
  if (flags & DSS_DISABLED)
    PaintEmbossed(*painter, image, QPoint(point.x, point.y));
  else
    painter->drawImage(QPoint(point.x, point.y), image);
  painter->restore();
  return TRUE;
}

BOOL CDC::DrawState(CPoint point, CSize size, const char* text, UINT flags, BOOL prefixText,
                    int textLength, HBRUSH) {
  QPainter* painter = Painter();
  if (!painter || !text) return FALSE;
  int underline = -1;
  // Prefixes count if either the argument or the type in the low four bits of `flags` asks for
  // them.
  const bool prefix = prefixText || (flags & 0xF) == DST_PREFIXTEXT;
  const QString line =
      WithoutPrefixes(mfc::FromAnsi(text, textLength > 0 ? textLength : -1), prefix, &underline);
  painter->save();
  if (size.cx > 0 && size.cy > 0)
    painter->setClipRect(QRect(point.x, point.y, size.cx, size.cy), Qt::IntersectClip);
  if (flags & DSS_DISABLED) {
    // The text becomes a shape first, so that it is embossed exactly like an icon.
    const QFontMetrics metrics(painter->font(), painter->device());
    // The extra column keeps the image from being 0 wide when the text is empty.
    QImage shape(metrics.horizontalAdvance(line) + 1, metrics.height() + 2, QImage::Format_ARGB32);
    shape.fill(Qt::transparent);
    QPainter shapePainter(&shape);
    shapePainter.setFont(painter->font());
    DrawTextAndUnderline(shapePainter, metrics, line, underline, 0, 0, Qt::black);
    // The painter must be done with the image before its pixels are read.
    shapePainter.end();
    PaintEmbossed(*painter, shape, QPoint(point.x, point.y));
  } else {
    PaintTextLine(*painter, line, underline, point.x, point.y, mfc::ToQColor(m_textColor), false,
                  m_bkColor);
  }
  painter->restore();
  return TRUE;
}

BOOL CDC::BitBlt(int x, int y, int width, int height, CDC* source, int xSource, int ySource,
                 DWORD rop) {
  QPainter* painter = Painter();
  // Plain copies only; any other raster operation answers FALSE and draws nothing.
  if (!painter || !source || rop != SRCCOPY) return FALSE;
  const QImage* from = source->TargetImage();
  if (!from) return FALSE;
  // Only what lies on the source's bitmap is copied; the rest of the target keeps its pixels.
  const QRect asked(source->ToDevice(xSource, ySource), QSize(width, height));
  const QRect held = asked & from->rect();
  if (held.isEmpty()) return TRUE;
  // A copy first: the source may be the image this DC paints into.
  const QImage part = from->copy(held);
  painter->save();
  // Replaces the target pixels, alpha included, instead of blending over them.
  painter->setCompositionMode(QPainter::CompositionMode_Source);
  // What was cut off at the left or top shifts the target by as much. From a 10 x 10 source,
  // asking for 5 x 5 at (-2, 0) holds 3 x 5 at (0, 0), drawn at (x + 2, y).
  painter->drawImage(QRect(QPoint(x, y) + (held.topLeft() - asked.topLeft()), held.size()), part);
  painter->restore();
  return TRUE;
}

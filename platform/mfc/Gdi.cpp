/*
 * Turns Windows-style pen, brush and font requests into Qt values. A create call works out a QPen,
 * QBrush or QFont, stores it behind the object's QtState pointer and sets m_created; DeleteObject
 * resets both, after which the same object can be created again. Fonts are built from a LOGFONT by
 * FontFromLogFont, except those copied from an existing QFont. The stock objects are made through
 * the same create calls on first use.
 */
#include "platform/mfc/Gdi.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/mfc/Dc.h"
#include "platform/mfc/GdiInternals.h"

namespace {

// The layer's default face: the dialogs' fonts are not on this machine, so every face falls back
// to a sans serif one through the font matcher.
constexpr char kDefaultFace[] = "MS Sans Serif";
constexpr int kDefaultPixelSize = 11;  // 8 points at 96 pixels per inch
constexpr int kScreenDpi = 96;

QFont FontFromLogFont(const LOGFONT& lf) {
  QFont font;
  // strnlen stops at LF_FACESIZE, so a face name that fills the array without a terminator is
  // still read within bounds.
  const std::string face(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE));
  font.setFamilies({QString::fromLatin1(face.empty() ? kDefaultFace : face.c_str())});
  font.setStyleHint(QFont::SansSerif);
  // FW_DONTCARE is 0, below the range that Qt weights accept, so it becomes normal weight; other
  // values are clamped to 1 to 1000.
  font.setWeight(static_cast<QFont::Weight>(lf.lfWeight == FW_DONTCARE ? FW_NORMAL
                                                                        : std::clamp<LONG>(lf.lfWeight, 1, 1000)));
  font.setItalic(lf.lfItalic != 0);
  font.setUnderline(lf.lfUnderline != 0);
  font.setStrikeOut(lf.lfStrikeOut != 0);
  if (lf.lfHeight < 0) {
    font.setPixelSize(-lf.lfHeight);
  } else if (lf.lfHeight > 0) {
    // A cell height: the largest character size whose line fits in it.
    int size = lf.lfHeight;
    // The search starts at the cell height itself and shrinks one pixel at a time until the line
    // height fits, stopping at size 1 even if that is still too tall.
    font.setPixelSize(size);
    while (size > 1 && QFontMetrics(font).height() > lf.lfHeight) font.setPixelSize(--size);
  } else {
    font.setPixelSize(kDefaultPixelSize);
  }
  return font;
}

}  // namespace

BOOL SystemParametersInfoA(UINT action, UINT size, void* param, UINT) {
  if (action == SPI_GETWORKAREA) {
    QScreen* screen = QGuiApplication::instance() ? QGuiApplication::primaryScreen() : nullptr;
    if (!screen || !param) return FALSE;
    // RECT's right and bottom lie one past the area, while QRect::right() is the last column
    // inside it, so the edges are built from width and height: left 0 and width 1024 give right
    // 1024, not 1023.
    const QRect area = screen->availableGeometry();
    *static_cast<RECT*>(param) = RECT{area.left(), area.top(), area.left() + area.width(), area.top() + area.height()};
    return TRUE;
  }
  if (action != SPI_GETICONTITLELOGFONT || size != sizeof(LOGFONT) || !param) return FALSE;
  LOGFONT lf{};
  lf.lfHeight = -kDefaultPixelSize;
  lf.lfWeight = FW_NORMAL;
  // The copy stops one short of the array, and the zeroed struct supplies the terminator.
  std::strncpy(lf.lfFaceName, kDefaultFace, LF_FACESIZE - 1);
  *static_cast<LOGFONT*>(param) = lf;
  return TRUE;
}

BOOL CGdiObject::DeleteObject() {
  // Creation refuses an object that already holds a value, so this call has to come before an
  // object is created a second time.
  if (!m_created) return FALSE;
  Clear();
  m_created = false;
  return TRUE;
}

CPen::CPen() : m_qt(std::make_unique<QtState>()) {}
CPen::CPen(int style, int width, COLORREF color) : CPen() { CreatePen(style, width, color); }
CPen::~CPen() = default;
void CPen::Clear() { m_qt->pen = QPen(); }

BOOL CPen::CreatePen(int style, int width, COLORREF color) {
  // Indexed by the PS_ constants, 0 to 6, so the order must match them; PS_INSIDEFRAME, the last,
  // draws as a solid line.
  static const Qt::PenStyle kStyles[] = {Qt::SolidLine,   Qt::DashLine,       Qt::DotLine,
                                         Qt::DashDotLine, Qt::DashDotDotLine, Qt::NoPen,
                                         Qt::SolidLine};
  if (m_created || style < PS_SOLID || style > PS_INSIDEFRAME) return FALSE;
  QPen& pen = m_qt->pen;
  pen = QPen(mfc::ToQColor(color));
  pen.setStyle(kStyles[style]);
  if (width <= 1) {
    // The cosmetic pen: one pixel whatever the transform, and its end point left unpainted.
    pen.setWidth(0);
    pen.setCapStyle(Qt::FlatCap);
  } else {
    pen.setWidth(width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
  }
  m_created = true;
  return TRUE;
}

CBrush::CBrush() : m_qt(std::make_unique<QtState>()) {}
CBrush::CBrush(COLORREF color) : CBrush() { CreateSolidBrush(color); }
CBrush::~CBrush() = default;
void CBrush::Clear() { m_qt->brush = QBrush(); }

BOOL CBrush::CreateSolidBrush(COLORREF color) {
  if (m_created) return FALSE;
  m_qt->brush = QBrush(mfc::ToQColor(color));
  m_created = true;
  return TRUE;
}

CFont::CFont() : m_qt(std::make_unique<QtState>()) {}
CFont::~CFont() = default;
void CFont::Clear() { m_qt->font = QFont(); }

BOOL CFont::CreateFontIndirect(const LOGFONT* logFont) {
  if (m_created || !logFont) return FALSE;
  m_qt->font = FontFromLogFont(*logFont);
  m_created = true;
  return TRUE;
}

BOOL CFont::CreatePointFont(int pointSize, const char* faceName, CDC*) {
  LOGFONT lf{};
  // Tenths of a point to pixels: 80 is 8 points, 80 * 96 / 720 = 10.67, rounded to 11. The minus
  // sign marks a character height.
  lf.lfHeight = -static_cast<LONG>(std::lround(pointSize * kScreenDpi / 720.0));
  lf.lfWeight = FW_NORMAL;
  if (faceName) std::strncpy(lf.lfFaceName, faceName, LF_FACESIZE - 1);
  return CreateFontIndirect(&lf);
}

BOOL CFont::CreateFromQFont(const QtState& font) {
  if (m_created) return FALSE;
  m_qt->font = font.font;
  m_created = true;
  return TRUE;
}

int CFont::GetLogFont(LOGFONT* logFont) const {
  if (!m_created || !logFont) return 0;
  const QFont& font = m_qt->font;
  LOGFONT lf{};
  // pixelSize() is -1 for a QFont that was sized in points, so the pixels are then derived at 96
  // per inch: 9 points give 12.
  const int pixels = font.pixelSize() > 0
                         ? font.pixelSize()
                         : static_cast<int>(std::lround(font.pointSizeF() * kScreenDpi / 72.0));
  lf.lfHeight = -pixels;
  lf.lfWeight = static_cast<LONG>(font.weight());
  lf.lfItalic = font.italic();
  lf.lfUnderline = font.underline();
  lf.lfStrikeOut = font.strikeOut();
  const QStringList families = font.families();
  const QByteArray face = (families.isEmpty() ? font.family() : families.first()).toLatin1();
  std::strncpy(lf.lfFaceName, face.constData(), LF_FACESIZE - 1);
  *logFont = lf;
  return static_cast<int>(sizeof(LOGFONT));
}

namespace mfc {

CPen* StockPen() {
  // Allocated once and not freed, so the pointer stays valid while other static objects are being
  // destroyed at exit.
  static CPen* pen = new CPen(PS_SOLID, 1, RGB(0, 0, 0));
  return pen;
}

CBrush* StockBrush() {
  static CBrush* brush = new CBrush(RGB(255, 255, 255));
  return brush;
}

CFont* StockFont() {
  static CFont* font = [] {
    LOGFONT lf{};
    SystemParametersInfoA(SPI_GETICONTITLELOGFONT, sizeof lf, &lf, 0);
    auto* stock = new CFont;
    stock->CreateFontIndirect(&lf);
    return stock;
  }();
  return font;
}

}  // namespace mfc

/*
 * Answers system colours from a switch and converts between COLORREF and QColor, one channel at a
 * time.
 */
#include "platform/mfc/Colors.h"

#include <QColor>

#include "platform/mfc/GdiInternals.h"

// Names that alias another constant, such as COLOR_3DFACE for COLOR_BTNFACE, share its case; a
// case of their own would be a duplicate label and not compile.
DWORD GetSysColor(int index) {
  switch (index) {
    case COLOR_SCROLLBAR: return RGB(200, 200, 200);
    case COLOR_BACKGROUND: return RGB(58, 110, 165);
    case COLOR_WINDOW: return RGB(255, 255, 255);
    case COLOR_WINDOWFRAME: return RGB(100, 100, 100);
    case COLOR_WINDOWTEXT: return RGB(0, 0, 0);
    case COLOR_HIGHLIGHT: return RGB(0, 120, 215);
    case COLOR_HIGHLIGHTTEXT: return RGB(255, 255, 255);
    case COLOR_BTNFACE: return RGB(240, 240, 240);
    case COLOR_BTNSHADOW: return RGB(160, 160, 160);
    case COLOR_GRAYTEXT: return RGB(109, 109, 109);
    case COLOR_BTNTEXT: return RGB(0, 0, 0);
    case COLOR_BTNHIGHLIGHT: return RGB(255, 255, 255);
    case COLOR_3DDKSHADOW: return RGB(105, 105, 105);
    case COLOR_3DLIGHT: return RGB(227, 227, 227);
    case COLOR_INFOTEXT: return RGB(0, 0, 0);
    case COLOR_INFOBK: return RGB(255, 255, 225);
    default: return RGB(0, 0, 0);
  }
}

namespace mfc {

QColor ToQColor(COLORREF color) { return QColor(GetRValue(color), GetGValue(color), GetBValue(color)); }

// A COLORREF has no room for alpha, so a half-transparent colour comes back from a round trip
// through ToQColor as opaque.
COLORREF FromQColor(const QColor& color) {
  const QColor rgb = color.toRgb();
  return RGB(static_cast<BYTE>(rgb.red()), static_cast<BYTE>(rgb.green()),
             static_cast<BYTE>(rgb.blue()));
}

}  // namespace mfc

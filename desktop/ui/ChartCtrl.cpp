#include "desktop/ui/ChartCtrl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "desktop/data/ProgramFiles.h"
#include "platform/win/WinLocale.h"

namespace {

// The arrow picture in the bottom-right corner, and how far one click on an arrow scrolls.
constexpr UINT kArrowsBitmap = 226;
constexpr int kArrowsSize = 21;
constexpr int kScrollStep = 30;

// 31 days fill the control's width (1/31 as a single-precision constant).
constexpr float kMonthOfDays = 0.032258064f;
constexpr int kDaysAcross = 31;

// A side no chart reaches: 400% of the longest plan stays far below it. Dates damaged past any
// plan would otherwise ask for a bitmap no memory holds.
constexpr long long kLargestSide = 1 << 16;

float ZoomFactor(int zoom) {
  switch (zoom) {
    case 0: return 0.25f;
    case 1: return 0.5f;
    case 3: return 2.0f;
    case 4: return 4.0f;
    default: return 1.0f;
  }
}

// The plot height and the days' width follow the zoom in whole pixels.
long long Zoomed(long long pixels, int zoom) {
  switch (zoom) {
    case 0: return pixels / 4;
    case 1: return pixels / 2;
    case 3: return pixels * 2;
    case 4: return pixels * 4;
    default: return pixels;
  }
}

// A float position as a pixel, cut towards zero; a value no row should hold (not a number, or
// beyond any bitmap) is kept to a coordinate every painter takes.
int Pixel(float position) {
  if (std::isnan(position)) return 0;
  return static_cast<int>(std::clamp(position, -1.0e6f, 1.0e6f));
}

// The quantities of one rendering, in pixels of the bitmap.
struct Layout {
  int textHeight;   // H0: "00000"
  int textWidth;    // W0
  int unitBand;     // m: the band of the unit text at the top
  int margin;       // t: between the plot and the bands around it
  int left;         // G: the value labels' margin
  int legendBand;   // B
  int days;         // N
  float stepHeight;
  float dayWidth;   // d
  int plotTop;      // P0
  int plotBottom;   // P1
  int baseline;     // A
  long long width;
  long long height;
};

}  // namespace

std::string GetMonthAbbreviation(int month) {
  if (month < 1 || month > 12) return "";
  char name[256] = "";
  if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SABBREVMONTHNAME1 + static_cast<LCTYPE>(month - 1), name,
                     static_cast<int>(sizeof name)) == 0) {
    return "";
  }
  return name;
}

int CountDaysInclusive(int startDate, int endDate) {
  const long days = DayDifference(static_cast<DWORD>(startDate), static_cast<DWORD>(endDate)) + 1;
  return static_cast<int>(std::clamp<long>(days, -kLargestSide, kLargestSide));
}

BEGIN_MESSAGE_MAP(CChartCtrl, CStatic)
  ON_WM_PAINT()
  ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CChartCtrl::~CChartCtrl() { m_bitmap.DeleteObject(); }

void CChartCtrl::SetDataSource(CChartDataSource* source) {
  m_source = source;
  Render();
  m_verticalOffset = 0;
  m_horizontalOffset = 0;
  Invalidate(TRUE);
  UpdateWindow();
}

void CChartCtrl::SetZoom(int zoom) {
  m_zoom = zoom;
  SetDataSource(m_source);
}

int CChartCtrl::GetTextWidth(CDC* dc, const std::string& text) {
  CRect rect;
  dc->DrawText(text, &rect, DT_SINGLELINE | DT_CALCRECT);
  return rect.Width();
}

int CChartCtrl::GetTextHeight(CDC* dc, const std::string& text) {
  CRect rect;
  dc->DrawText(text, &rect, DT_SINGLELINE | DT_CALCRECT);
  return rect.Height();
}

CSize CChartCtrl::ChartSize() const {
  BITMAP info{};
  if (m_bitmap.GetBitmap(&info) == 0) return CSize(0, 0);
  return CSize(info.bmWidth, info.bmHeight);
}

void CChartCtrl::Render() {
  if (!m_source) return;
  CWaitCursor wait;
  m_bitmap.DeleteObject();

  CClientDC client(this);
  CDC memory;
  if (!memory.CreateCompatibleDC(&client)) return;
  LOGFONT logFont{};
  SystemParametersInfo(SPI_GETICONTITLELOGFONT, sizeof logFont, &logFont, 0);
  CFont font;
  font.CreateFontIndirect(&logFont);
  CFont* oldClientFont = client.SelectObject(&font);
  CFont* oldFont = memory.SelectObject(&font);

  CRect clientRect;
  GetClientRect(&clientRect);
  int start = 0, end = 0;
  m_source->GetDateRange(&start, &end);
  const int steps = m_source->GetStepCount();

  Layout l{};
  l.textHeight = GetTextHeight(&memory, "00000");
  l.textWidth = GetTextWidth(&memory, "00000");
  const int lineHeight = GetTextHeight(&memory, "Mg");
  l.unitBand = GetTextHeight(&memory, m_source->GetUnitText()) + 2;
  l.margin = lineHeight / 2 + 2;
  l.left = GetTextWidth(&memory, m_source->GetSampleLabel()) + 7;
  l.legendBand = lineHeight + 4;
  l.days = CountDaysInclusive(start, end);
  long long plotHeight =
      clientRect.Height() - 2 * l.margin - l.legendBand - (l.textHeight + 9) - l.unitBand;
  l.stepHeight = steps > 0 ? static_cast<float>(plotHeight) / static_cast<float>(steps) : 0.0f;
  const int plotWidth = clientRect.Width() - l.left;
  if (l.days >= kDaysAcross) {
    l.dayWidth = static_cast<float>(plotWidth) * kMonthOfDays;
  } else {
    // An end before the start leaves no day to spread.
    l.dayWidth = l.days > 0 ? static_cast<float>(plotWidth) / static_cast<float>(l.days) : 0.0f;
  }
  long long daysWidth = std::max(0LL, static_cast<long long>(static_cast<float>(l.days) * l.dayWidth));
  const float zoom = ZoomFactor(m_zoom);
  l.dayWidth *= zoom;
  l.stepHeight *= zoom;
  plotHeight = Zoomed(plotHeight, m_zoom);
  daysWidth = Zoomed(daysWidth, m_zoom);
  l.plotTop = l.unitBand + l.margin;
  l.plotBottom = static_cast<int>(std::clamp(l.plotTop + plotHeight, -kLargestSide, kLargestSide));
  l.baseline = l.plotBottom + l.margin;
  l.width = daysWidth + l.left;
  l.height = l.baseline + l.textHeight + 9 + l.legendBand;

  CBitmap* oldBitmap = nullptr;
  if (l.width <= kLargestSide && l.height <= kLargestSide &&
      m_bitmap.CreateCompatibleBitmap(&client, static_cast<int>(l.width), static_cast<int>(l.height))) {
    oldBitmap = memory.SelectObject(&m_bitmap);
  }
  if (oldBitmap) {
    const int width = static_cast<int>(l.width);
    const int height = static_cast<int>(l.height);
    memory.FillSolidRect(0, 0, width, height, GetSysColor(COLOR_WINDOW));

    CRect unitRect(0, 0, width, l.unitBand);
    memory.DrawText(m_source->GetUnitText(), &unitRect, DT_SINGLELINE | DT_VCENTER | DT_LEFT);

    // Value axis, lowest value at the bottom: a label that would run into the one below it, or
    // into the unit band, is left out and keeps only a short tick.
    int lastTop = l.baseline;
    for (int i = 0; i <= steps; ++i) {
      const int y = Pixel(static_cast<float>(l.plotBottom) - static_cast<float>(i) * l.stepHeight - 1.0f);
      CRect label(0, y - l.textHeight / 2, l.left - 5, y + l.textHeight / 2);
      const bool drawn = label.bottom <= lastTop && label.top >= l.unitBand;
      if (drawn) {
        memory.DrawText(m_source->GetAxisLabel(i), &label, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
        lastTop = label.top;
      }
      memory.MoveTo(l.left - 5, y);
      memory.LineTo(drawn ? l.left - 1 : l.left - 3, y);
    }

    // Date axis: the day of the month under each day, the month's name on its first day. A day
    // label that would overlap the last one drawn, or run past the chart, is left out with a
    // short tick; the first of a month is always shown.
    DWORD date = static_cast<DWORD>(start);
    int lastRight = 0;
    for (int j = 0; j < l.days && AddDays(date, j == 0 ? 0 : 1); ++j) {
      const int x = Pixel(static_cast<float>(j) * l.dayWidth + static_cast<float>(l.left));
      const int dayOfMonth = static_cast<int>(date % 100);
      CRect label(x - l.textWidth / 2, l.baseline + 5, x - l.textWidth / 2 + l.textWidth,
                  l.baseline + l.textHeight + 9);
      const bool firstOfMonth = dayOfMonth == 1;
      const bool drawn = firstOfMonth || (label.left >= lastRight && label.right <= width);
      if (drawn) {
        char text[16];
        std::snprintf(text, sizeof text, "%d", dayOfMonth);
        const std::string shown = firstOfMonth ? GetMonthAbbreviation(static_cast<int>(date / 100 % 100)) : text;
        memory.DrawText(shown, &label, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
        lastRight = label.right;
      }
      memory.MoveTo(x, drawn ? l.baseline : l.baseline + 2);
      memory.LineTo(x, l.baseline + 5);
    }

    // Legend: each series' name under a line of its colour, side by side.
    const int seriesCount = m_source->GetSeriesCount();
    CRect legend(0, l.baseline + l.textHeight + 9, 0, height);
    for (int i = 0; i < seriesCount; ++i) {
      const std::string name = m_source->GetSeriesName(i);
      CPen pen(PS_SOLID, 2, memory.GetNearestColor(m_source->GetSeriesColor(i)));
      CPen* oldPen = memory.SelectObject(&pen);
      legend.right = legend.left + GetTextWidth(&memory, name);
      memory.MoveTo(legend.left, legend.top);
      memory.LineTo(legend.right, legend.top);
      memory.DrawText(name, &legend, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
      legend.OffsetRect(legend.Width() + 15, 0);
      memory.SelectObject(oldPen);
    }

    // Series: one point per day for as many days as the series holds values.
    float low = 0, high = 0;
    m_source->GetValueRange(&low, &high);
    const int held = std::min(l.days, std::max(0, m_source->GetValueCount()));
    const float plotSpan = static_cast<float>(l.plotBottom - l.plotTop);
    std::vector<POINT> points;
    for (int i = 0; i < seriesCount; ++i) {
      const float* values = m_source->GetSeriesValues(i);
      if (!values) continue;
      CPen pen(PS_SOLID, 2, memory.GetNearestColor(m_source->GetSeriesColor(i)));
      CPen* oldPen = memory.SelectObject(&pen);
      points.clear();
      for (int j = 0; j < held; ++j) {
        // With no range to spread over, every value sits in the middle of the plot.
        const float share = high != low ? 1.0f - (values[j] - low) / (high - low) : 0.5f;
        points.push_back(POINT{Pixel(static_cast<float>(l.left) + static_cast<float>(j) * l.dayWidth),
                               Pixel(static_cast<float>(l.plotTop) + plotSpan * share)});
      }
      memory.Polyline(points.data(), static_cast<int>(points.size()));
      memory.SelectObject(oldPen);
    }
    memory.SelectObject(oldBitmap);
  } else {
    m_bitmap.DeleteObject();
  }

  memory.SelectObject(oldFont);
  client.SelectObject(oldClientFont);
  font.DeleteObject();
}

void CChartCtrl::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  dc.FillSolidRect(&client, GetSysColor(COLOR_WINDOW));
  if (!m_source || !m_bitmap.GetSafeHandle()) return;
  const CSize chart = ChartSize();
  CDC memory;
  if (!memory.CreateCompatibleDC(&dc)) return;
  CBitmap* old = memory.SelectObject(&m_bitmap);
  dc.BitBlt(0, 0, client.Width(), client.Height(), &memory, m_horizontalOffset, m_verticalOffset, SRCCOPY);
  CBitmap arrows;
  if ((client.Width() < chart.cx || client.Height() < chart.cy) && arrows.LoadBitmap(kArrowsBitmap)) {
    memory.SelectObject(&arrows);
    dc.BitBlt(client.right - kArrowsSize, client.bottom - kArrowsSize, kArrowsSize, kArrowsSize, &memory, 0, 0,
              SRCCOPY);
  }
  memory.SelectObject(old);
}

void CChartCtrl::OnLButtonDown(UINT flags, CPoint point) {
  CRect client;
  GetClientRect(&client);
  const CSize chart = ChartSize();
  if (chart.cx > kArrowsSize || chart.cy > kArrowsSize) {
    const int r = client.right;
    const int b = client.bottom;
    if (CRect(r - 14, b - 21, r - 7, b - 16).PtInRect(point)) {
      m_verticalOffset -= kScrollStep;
    } else if (CRect(r - 14, b - 5, r - 7, b).PtInRect(point)) {
      m_verticalOffset += kScrollStep;
    } else if (CRect(r - 21, b - 14, r - 16, b - 7).PtInRect(point)) {
      m_horizontalOffset -= kScrollStep;
    } else if (CRect(r - 5, b - 14, r, b - 7).PtInRect(point)) {
      m_horizontalOffset += kScrollStep;
    } else {
      return;  // not on an arrow: the click is not the control's
    }
  }
  if (client.Width() + m_horizontalOffset > chart.cx) m_horizontalOffset = chart.cx - client.Width();
  if (client.Height() + m_verticalOffset > chart.cy) m_verticalOffset = chart.cy - client.Height();
  m_horizontalOffset = std::max(0, m_horizontalOffset);
  m_verticalOffset = std::max(0, m_verticalOffset);
  Invalidate(TRUE);
  UpdateWindow();
  CStatic::OnLButtonDown(flags, point);
}

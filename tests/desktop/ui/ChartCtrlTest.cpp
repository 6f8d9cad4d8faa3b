// The chart control drawing a small fake source: where the series' lines, the date and value
// labels and their ticks land in the chart's bitmap, how the zoom sizes it, what is painted of it,
// and how the corner arrows scroll it. Positions are checked against the layout computed here
// from the measured font, so a misplaced point or a label drawn over another shows.
#include "desktop/ui/ChartCtrl.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "desktop/data/ProgramFiles.h"
#include "platform/mfc/Dialog.h"
#include "platform/mfc/GdiInternals.h"
#include "platform/mfc/TestDriver.h"
#include "platform/mfc/WndInternals.h"
#include "tests/support/ScopedEnv.h"

namespace {

constexpr UINT kTemplate = 9311;
constexpr int kChart = 1166;
constexpr int kArrowsSize = 21;
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGreen = RGB(0, 160, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

class FakeSource : public CChartDataSource {
 public:
  FakeSource(int start, int end) : start_(start), end_(end) {}

  // A series holding exactly these values (the control must not read past them).
  void AddSeries(const char* name, COLORREF colour, std::vector<float> values) {
    names_.push_back(name);
    colours_.push_back(colour);
    series_.push_back(std::move(values));
  }
  void SetRange(float low, float high) { low_ = low, high_ = high; }

  std::string GetSampleLabel() const override { return "112.1"; }
  std::string GetAxisLabel(int step) const override {
    askedLabels.push_back(step);
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", low_ + (high_ - low_) * 0.1f * static_cast<float>(step));
    return text;
  }
  int GetSeriesCount() const override { return static_cast<int>(series_.size()); }
  COLORREF GetSeriesColor(int series) const override { return colours_.at(static_cast<size_t>(series)); }
  std::string GetSeriesName(int series) const override { return names_.at(static_cast<size_t>(series)); }
  std::string GetUnitText() const override { return "kg"; }
  void GetValueRange(float* min, float* max) const override { *min = low_, *max = high_; }
  int GetStepCount() const override { return 10; }
  void GetDateRange(int* start, int* end) const override { *start = start_, *end = end_; }
  const float* GetSeriesValues(int series) const override {
    if (series < 0 || series >= GetSeriesCount() || series_[static_cast<size_t>(series)].empty()) return nullptr;
    return series_[static_cast<size_t>(series)].data();
  }
  // The shortest series: every series holds at least this many values.
  int GetValueCount() const override {
    size_t count = series_.empty() ? 0 : series_.front().size();
    for (const auto& values : series_) count = std::min(count, values.size());
    return static_cast<int>(count);
  }

  mutable std::vector<int> askedLabels;

 private:
  int start_, end_;
  std::vector<std::string> names_;
  std::vector<COLORREF> colours_;
  std::vector<std::vector<float>> series_;
  float low_ = 0, high_ = 0;
};

std::vector<float> Ramp(int count, float first, float step) {
  std::vector<float> values;
  for (int i = 0; i < count; ++i) values.push_back(first + step * static_cast<float>(i));
  return values;
}

// The layout the control documents, from the icon-title font measured here.
struct Layout {
  int textHeight, textWidth, unitBand, margin, left, legendBand, days;
  float step, dayWidth;
  int plotTop, plotBottom, baseline, width, height;

  int DayX(int day) const { return static_cast<int>(static_cast<float>(left) + static_cast<float>(day) * dayWidth); }
  int ValueY(float value, float low, float high) const {
    return static_cast<int>(static_cast<float>(plotTop) +
                            static_cast<float>(plotBottom - plotTop) * (1.0f - (value - low) / (high - low)));
  }
};

CSize Measure(CDC& dc, const std::string& text) {
  CRect rect;
  dc.DrawText(text, &rect, DT_SINGLELINE | DT_CALCRECT);
  return CSize(rect.Width(), rect.Height());
}

Layout Expected(const CRect& client, int days, int zoom) {
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  LOGFONT lf{};
  SystemParametersInfo(SPI_GETICONTITLELOGFONT, sizeof lf, &lf, 0);
  CFont font;
  font.CreateFontIndirect(&lf);
  dc.SelectObject(&font);
  Layout l{};
  l.textHeight = Measure(dc, "00000").cy;
  l.textWidth = Measure(dc, "00000").cx;
  const int mg = Measure(dc, "Mg").cy;
  l.unitBand = Measure(dc, "kg").cy + 2;
  l.margin = mg / 2 + 2;
  l.left = Measure(dc, "112.1").cx + 7;
  l.legendBand = mg + 4;
  l.days = days;
  int plotHeight = client.Height() - 2 * l.margin - l.legendBand - (l.textHeight + 9) - l.unitBand;
  l.step = static_cast<float>(plotHeight) / 10.0f;
  const int plotWidth = client.Width() - l.left;
  l.dayWidth = days >= 31 ? static_cast<float>(plotWidth) * 0.032258064f
                          : static_cast<float>(plotWidth) / static_cast<float>(days);
  int daysWidth = static_cast<int>(static_cast<float>(days) * l.dayWidth);
  const float factor[] = {0.25f, 0.5f, 1.0f, 2.0f, 4.0f};
  if (zoom >= 0 && zoom <= 4) {
    l.dayWidth *= factor[zoom];
    l.step *= factor[zoom];
    const auto scale = [zoom](int pixels) {
      return zoom < 2 ? pixels / (zoom == 0 ? 4 : 2) : pixels * (zoom == 4 ? 4 : zoom == 3 ? 2 : 1);
    };
    plotHeight = scale(plotHeight);
    daysWidth = scale(daysWidth);
  }
  l.plotTop = l.unitBand + l.margin;
  l.plotBottom = l.plotTop + plotHeight;
  l.baseline = l.plotBottom + l.margin;
  l.width = daysWidth + l.left;
  l.height = l.baseline + l.textHeight + 9 + l.legendBand;
  return l;
}

COLORREF At(const QImage& image, int x, int y) { return mfc::FromQColor(image.pixelColor(x, y)); }

// Whether the colour lies on (x, y) or a pixel next to it (a two-pixel pen straddles its line).
bool Near(const QImage& image, int x, int y, COLORREF colour) {
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (image.rect().contains(x + dx, y + dy) && At(image, x + dx, y + dy) == colour) return true;
  return false;
}

// Whether the colour lies anywhere in the plot's rows between the two columns.
bool InPlot(const QImage& image, const Layout& l, int fromX, int toX, COLORREF colour) {
  for (int x = std::max(0, fromX); x < std::min(toX, image.width()); ++x)
    for (int y = std::max(0, l.plotTop - 2); y <= std::min(l.plotBottom + 2, image.height() - 1); ++y)
      if (At(image, x, y) == colour) return true;
  return false;
}

bool SamePixels(const QImage& a, const QImage& b) {
  return a.convertToFormat(QImage::Format_RGB32) == b.convertToFormat(QImage::Format_RGB32);
}

class ChartCtrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DialogTemplate t;
    t.id = kTemplate;
    t.cx = 466;
    t.cy = 290;
    t.style = WS_POPUP | WS_CAPTION;
    t.controls.push_back(Control(kChart, WC_STATIC, "", 3, 3, 460, 260, WS_CHILD | WS_VISIBLE | SS_NOTIFY));
    RegisterDialogTemplate(t);
    ASSERT_TRUE(dialog_.Create(kTemplate));
    ASSERT_TRUE(chart_.SubclassDlgItem(kChart, &dialog_));
    chart_.GetClientRect(&client_);
    CBitmap arrows;
    ASSERT_TRUE(arrows.LoadBitmap(226));
    arrows_ = *arrows.Image();
  }
  void TearDown() override {
    chart_.SetDataSource(nullptr);
    dialog_.DestroyWindow();
  }

  // Draws the source once, at this zoom.
  void Show(FakeSource& source, int zoom = 2) {
    chart_.SetDataSource(nullptr);
    chart_.SetZoom(zoom);
    chart_.SetDataSource(&source);
  }
  // The whole chart the control drew, read from what it shows. Grown, the control draws nothing
  // anew and shows the chart from its top-left corner (where Show leaves it), with the arrows
  // while it is narrower or lower than the chart: the chart's size is the smallest without them.
  // The control gets its size back.
  QImage Chart() {
    CRect was;
    chart_.GetWindowRect(&was);
    dialog_.ScreenToClient(&was);
    int room = 64;
    while (ArrowsAt(room, room) && room < (1 << 17)) room *= 2;
    const auto smallest = [&](const std::function<bool(int)>& arrows) {
      int lo = 0, hi = room;  // arrows at lo (or nothing to show), none at hi
      while (hi - lo > 1) (arrows((lo + hi) / 2) ? lo : hi) = (lo + hi) / 2;
      return hi;
    };
    const int width = smallest([&](int w) { return ArrowsAt(w, room); });
    const int height = smallest([&](int h) { return ArrowsAt(room, h); });
    chart_.MoveWindow(0, 0, width, height);
    const QImage chart = Painted();
    chart_.MoveWindow(was.left, was.top, was.Width(), was.Height());
    return chart;
  }
  // Whether the control, at this size, shows the scroll arrows in its bottom-right corner.
  bool ArrowsAt(int width, int height) {
    chart_.MoveWindow(0, 0, width, height);
    const int w = std::min(width, kArrowsSize), h = std::min(height, kArrowsSize);
    const QImage corner = chart_.GetWidget()->grab(QRect(width - w, height - h, w, h)).toImage();
    return SamePixels(corner, arrows_.copy(kArrowsSize - w, kArrowsSize - h, w, h));
  }
  QImage Painted() { return chart_.GetWidget()->grab().toImage(); }
  // Whether the control shows the chart from `offset` on, the arrows' column left out.
  bool ShowsFrom(const QImage& chart, CPoint offset) {
    const int w = client_.Width() - kArrowsSize, h = client_.Height();
    return SamePixels(Painted().copy(0, 0, w, h), chart.copy(offset.x, offset.y, w, h));
  }
  // A click in the control's client coordinates, as the mouse gives it.
  void Click(int x, int y) {
    QWidget* w = chart_.GetWidget();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(x, y), w->mapToGlobal(QPointF(x, y)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(x, y), w->mapToGlobal(QPointF(x, y)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
  }
  // Whether the date label of `day` was drawn: its tick starts at the baseline, else 2 pixels lower.
  static bool DateLabelDrawn(const QImage& chart, const Layout& l, int day) {
    return At(chart, l.DayX(day), l.baseline) == kBlack;
  }

  CDialog dialog_;
  CChartCtrl chart_;
  CRect client_;
  QImage arrows_;
};

TEST_F(ChartCtrlTest, TenDaysSpreadOverTheWidthWithEachSeriesThroughItsPoints) {
  FakeSource source(20260224, 20260305);
  const std::vector<float> rising = Ramp(10, 60, 1);   // 60 .. 69
  const std::vector<float> falling = Ramp(10, 69, -1);  // 69 .. 60
  source.AddSeries("Rising", kRed, rising);
  source.AddSeries("Falling", kBlue, falling);
  source.SetRange(60, 69);
  Show(source);

  const Layout l = Expected(client_, 10, 2);
  const QImage chart = Chart();
  ASSERT_EQ(chart.size(), QSize(l.width, l.height));
  // The ten days fill the control's width: nothing to scroll, no arrows.
  EXPECT_GE(l.width, client_.Width() - 1);
  EXPECT_LE(l.width, client_.Width());
  EXPECT_GT(l.DayX(9), client_.Width() * 8 / 10);
  for (int j = 0; j < 10; ++j) {
    const int x = l.DayX(j);
    EXPECT_TRUE(Near(chart, x, l.ValueY(rising[j], 60, 69), kRed)) << "day " << j;
    EXPECT_TRUE(Near(chart, x, l.ValueY(falling[j], 60, 69), kBlue)) << "day " << j;
    EXPECT_TRUE(DateLabelDrawn(chart, l, j)) << "day " << j;
  }
  // The lowest value sits on the plot's bottom, the highest on its top.
  EXPECT_EQ(l.ValueY(60, 60, 69), l.plotBottom);
  EXPECT_EQ(l.ValueY(69, 60, 69), l.plotTop);
  // Nothing of a series left of the first day or right of the last.
  EXPECT_FALSE(InPlot(chart, l, 0, l.left - 2, kRed));
  EXPECT_FALSE(InPlot(chart, l, l.DayX(9) + 2, chart.width(), kRed));
  // The legend: a line of each series' colour above its name, the second after the first.
  const int legendTop = l.baseline + l.textHeight + 9;
  EXPECT_TRUE(Near(chart, 2, legendTop, kRed));
  EXPECT_FALSE(Near(chart, 2, legendTop, kBlue));
  int blueFrom = -1;
  for (int x = 0; x < chart.width() && blueFrom < 0; ++x)
    if (At(chart, x, legendTop) == kBlue) blueFrom = x;
  EXPECT_GT(blueFrom, 15);
  // What is painted is the chart itself, without the arrows.
  EXPECT_TRUE(SamePixels(Painted().copy(0, 0, l.width, l.height), chart));
}

TEST_F(ChartCtrlTest, TheFirstOfAMonthShowsTheMonthsAbbreviation) {
  tv::test::ScopedEnv locale("LC_ALL", "C");
  EXPECT_EQ(GetMonthAbbreviation(3), "Mar");
  EXPECT_EQ(GetMonthAbbreviation(0), "");
  EXPECT_EQ(GetMonthAbbreviation(13), "");

  FakeSource source(20260224, 20260305);  // 1 March is day 5
  source.AddSeries("Flat", kRed, Ramp(10, 1, 0));
  Show(source);
  const Layout l = Expected(client_, 10, 2);
  const QImage chart = Chart();
  // Each label drawn alone, centred in its box under its day, as the chart must show it.
  const auto label = [&](int day, const char* text) {
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&dc, l.textWidth, l.textHeight + 4);
    CBitmap* old = dc.SelectObject(&bitmap);
    LOGFONT lf{};
    SystemParametersInfo(SPI_GETICONTITLELOGFONT, sizeof lf, &lf, 0);
    CFont font;
    font.CreateFontIndirect(&lf);
    dc.SelectObject(&font);
    dc.FillSolidRect(0, 0, l.textWidth, l.textHeight + 4, kWhite);
    CRect box(0, 0, l.textWidth, l.textHeight + 4);
    dc.DrawText(text, -1, &box, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    dc.SelectObject(old);
    const QImage drawn = *bitmap.Image();
    return SamePixels(chart.copy(l.DayX(day) - l.textWidth / 2, l.baseline + 5, l.textWidth, l.textHeight + 4), drawn);
  };
  EXPECT_TRUE(label(5, "Mar"));
  EXPECT_TRUE(label(4, "28"));
  EXPECT_TRUE(label(6, "2"));
  EXPECT_FALSE(label(5, "1"));
}

// Day labels that would overlap the last one drawn are left out, with a short tick; the first of
// each month is always shown, even over the day label before it.
TEST_F(ChartCtrlTest, OverlappingDayLabelsAreSkippedButNeverTheFirstOfAMonth) {
  struct Case {
    int start, end, zoom;
  } cases[] = {
      {20260120, 20260320, 2},  // 60 days at 100%
      {20260130, 20260602, 0},  // 124 days at 25%: Feb 1 two days after a drawn Jan 30
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    FakeSource source(c.start, c.end);
    const int days = CountDaysInclusive(c.start, c.end);
    source.AddSeries("Flat", kRed, Ramp(days, 1, 0));
    Show(source, c.zoom);
    const Layout l = Expected(client_, days, c.zoom);
    const QImage chart = Chart();
    ASSERT_EQ(chart.size(), QSize(l.width, l.height));

    int lastRight = 0, skipped = 0, forced = 0;
    DWORD date = static_cast<DWORD>(c.start);
    for (int j = 0; j < days; ++j, (void)AddDays(date, 1)) {
      const int left = l.DayX(j) - l.textWidth / 2;
      const bool first = date % 100 == 1;
      const bool drawn = DateLabelDrawn(chart, l, j);
      EXPECT_EQ(At(chart, l.DayX(j), l.baseline + 2), kBlack) << date;  // every day has its tick
      if (first) {
        EXPECT_TRUE(drawn) << date;
        forced += left < lastRight;
      } else {
        EXPECT_EQ(drawn, left >= lastRight && left + l.textWidth <= l.width) << date;
      }
      if (drawn) {
        lastRight = left + l.textWidth;
      } else {
        ++skipped;
      }
    }
    EXPECT_GT(skipped, days / 3);
    if (c.zoom == 0) {
      EXPECT_GE(forced, 1);
    }
  }
}

TEST_F(ChartCtrlTest, ValueLabelsRunFromTheLowestUpAndAreLeftOutWhenThePlotIsTooLow) {
  FakeSource source(20260101, 20260110);
  source.AddSeries("Values", kRed, Ramp(10, 0, 1));
  source.SetRange(0, 9);
  Show(source);
  EXPECT_EQ(source.askedLabels, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  const Layout l = Expected(client_, 10, 2);
  const QImage chart = Chart();
  for (int i = 0; i <= 10; ++i) {
    const int y = static_cast<int>(static_cast<float>(l.plotBottom) - static_cast<float>(i) * l.step - 1.0f);
    EXPECT_EQ(At(chart, l.left - 2, y), kBlack) << "long tick of step " << i;
  }

  // A control so low that the labels would run into each other: every other one at most, the
  // lowest always, and each step keeps at least its short tick.
  chart_.MoveWindow(0, 0, client_.Width(), 110);
  CRect low;
  chart_.GetClientRect(&low);
  source.askedLabels.clear();
  Show(source);
  const Layout s = Expected(low, 10, 2);
  const QImage small = Chart();
  ASSERT_FALSE(source.askedLabels.empty());
  EXPECT_EQ(source.askedLabels.front(), 0);
  EXPECT_LT(source.askedLabels.size(), 11u);
  std::set<int> asked(source.askedLabels.begin(), source.askedLabels.end());
  for (int i = 0; i <= 10; ++i) {
    const int y = static_cast<int>(static_cast<float>(s.plotBottom) - static_cast<float>(i) * s.step - 1.0f);
    EXPECT_EQ(At(small, s.left - 4, y), kBlack) << "tick of step " << i;
    EXPECT_EQ(At(small, s.left - 2, y) == kBlack, asked.count(i) == 1) << "long tick only with a label, step " << i;
  }
}

TEST_F(ChartCtrlTest, TheZoomScalesTheDaysAndThePlotHeight) {
  FakeSource source(20260101, 20260301);  // 60 days
  source.AddSeries("Values", kRed, Ramp(60, 0, 1));
  source.SetRange(0, 59);
  for (int zoom : {0, 1, 2, 3, 4, 5, -1}) {
    Show(source, zoom);
    const Layout l = Expected(client_, 60, zoom);
    EXPECT_EQ(Chart().size(), QSize(l.width, l.height)) << "zoom " << zoom;
    EXPECT_TRUE(Near(Chart(), l.DayX(40), l.ValueY(40, 0, 59), kRed)) << "zoom " << zoom;
  }
  // 60 days need scrolling at 100%, and 124 days fit the width at 25% but not at 50%.
  Show(source, 2);
  EXPECT_GT(Chart().width(), client_.Width() * 3 / 2);
  FakeSource longer(20260101, 20260504);
  ASSERT_EQ(CountDaysInclusive(20260101, 20260504), 124);
  longer.AddSeries("Values", kRed, Ramp(124, 0, 1));
  Show(longer, 0);
  EXPECT_LE(Chart().width(), client_.Width());
  EXPECT_EQ(Chart().height(), Expected(client_, 124, 0).height);
  Show(longer, 1);
  EXPECT_GT(Chart().width(), client_.Width());
}

TEST_F(ChartCtrlTest, TheArrowsScrollInStepsOfThirtyAndStopAtTheChartsEdges) {
  FakeSource source(20260101, 20260301);
  source.AddSeries("Values", kRed, Ramp(60, 0, 1));
  source.SetRange(0, 59);
  Show(source, 2);
  const QImage normal = Chart();  // read before anything scrolled
  Show(source, 3);  // 200%: wider and higher than the control
  const QImage chart = Chart();
  const int r = client_.right;
  const int b = client_.bottom;
  const int maxX = chart.width() - client_.Width();
  const int maxY = chart.height() - client_.Height();
  ASSERT_GT(maxX, 60);
  ASSERT_GT(maxY, 30);
  const CPoint up(r - 10, b - 19), down(r - 10, b - 1), left(r - 20, b - 10), right(r - 1, b - 10);
  struct Step {
    CPoint at;
    int clicks;
    CPoint offset;
  } steps[] = {
      {right, 1, CPoint(30, 0)},
      {right, 1, CPoint(60, 0)},
      {left, 1, CPoint(30, 0)},
      {left, 3, CPoint(0, 0)},            // not before the left edge
      {down, 1, CPoint(0, 30)},
      {up, 2, CPoint(0, 0)},              // not above the top
      {right, 100, CPoint(maxX, 0)},     // not past the right edge
      {down, 100, CPoint(maxX, maxY)},   // nor past the bottom
      {CPoint(r / 2, b / 2), 1, CPoint(maxX, maxY)},  // elsewhere: nothing
      {CPoint(r - 10, b - 10), 1, CPoint(maxX, maxY)},  // the middle of the arrows: nothing
  };
  for (const Step& s : steps) {
    for (int i = 0; i < s.clicks; ++i) Click(s.at.x, s.at.y);
    EXPECT_TRUE(ShowsFrom(chart, s.offset)) << s.at.x << "," << s.at.y << " x" << s.clicks;
  }
  // The arrows lie over the bottom-right corner of the part shown.
  EXPECT_TRUE(SamePixels(Painted().copy(r - 21, b - 21, 21, 21), arrows_));

  // A new source or zoom starts at the top-left corner again.
  Show(source, 2);
  EXPECT_TRUE(ShowsFrom(normal, CPoint(0, 0)));
  // At 100% the chart is exactly as high as the control: down leaves it where it is.
  EXPECT_LE(normal.height(), client_.Height());
  Click(down.x, down.y);
  EXPECT_TRUE(ShowsFrom(normal, CPoint(0, 0)));
  Click(right.x, right.y);
  EXPECT_TRUE(ShowsFrom(normal, CPoint(30, 0)));
}

TEST_F(ChartCtrlTest, AChartSmallerThanTheControlIsPaintedOnTheWindowColourWithoutArrows) {
  FakeSource source(20260101, 20260504);
  source.AddSeries("Values", kRed, Ramp(124, 0, 1));
  source.SetRange(0, 123);
  Show(source, 0);
  const QImage chart = Chart();
  const QImage painted = Painted();
  ASSERT_LT(chart.height(), client_.Height());
  EXPECT_TRUE(SamePixels(painted.copy(0, 0, chart.width(), chart.height()), chart));
  for (int x = 0; x < painted.width(); ++x) EXPECT_EQ(At(painted, x, painted.height() - 1), kWhite) << x;
  for (int y = chart.height(); y < painted.height(); ++y)
    EXPECT_EQ(At(painted, painted.width() - 5, y), kWhite) << y;
  // A click on the arrows' place scrolls nothing: the chart fits.
  Click(client_.right - 1, client_.bottom - 10);
  EXPECT_TRUE(SamePixels(Painted(), painted));
}

TEST_F(ChartCtrlTest, FewerValuesThanDaysAndAFlatSeriesAreDrawnWithoutFault) {
  FakeSource source(20260101, 20260110);
  source.AddSeries("Short", kRed, Ramp(4, 10, 2));  // 4 values for 10 days
  source.AddSeries("Also short", kBlue, Ramp(6, 15, -1.5f));
  source.SetRange(10, 16);
  Show(source);
  Layout l = Expected(client_, 10, 2);
  QImage chart = Chart();
  for (int j = 0; j < 4; ++j) EXPECT_TRUE(Near(chart, l.DayX(j), l.ValueY(10.0f + 2.0f * static_cast<float>(j), 10, 16), kRed)) << j;
  // Only the values every series holds are drawn.
  EXPECT_FALSE(InPlot(chart, l, l.DayX(3) + 2, chart.width(), kRed));
  EXPECT_FALSE(InPlot(chart, l, l.DayX(3) + 2, chart.width(), kBlue));

  // All values alike (lowest = highest): a level line across the middle of the plot.
  FakeSource flat(20260101, 20260110);
  flat.AddSeries("Flat", kGreen, Ramp(10, 5, 0));
  flat.SetRange(5, 5);
  Show(flat);
  chart = Chart();
  const int middle = static_cast<int>(static_cast<float>(l.plotTop) + static_cast<float>(l.plotBottom - l.plotTop) * 0.5f);
  for (int x = l.DayX(0); x <= l.DayX(9); ++x) EXPECT_TRUE(Near(chart, x, middle, kGreen)) << x;

  // No values at all, and a series without an array: the axes and the legend only.
  FakeSource empty(20260101, 20260110);
  empty.AddSeries("None", kRed, {});
  empty.SetRange(0, 0);
  Show(empty);
  chart = Chart();
  ASSERT_EQ(chart.size(), QSize(l.width, l.height));
  EXPECT_FALSE(InPlot(chart, l, l.left - 2, chart.width(), kRed));
  EXPECT_TRUE(Near(chart, 2, l.baseline + l.textHeight + 9, kRed));  // the legend's line

  // An end before the start: no day to draw, and no fault.
  FakeSource backwards(20260110, 20260101);
  backwards.AddSeries("Values", kRed, Ramp(3, 0, 1));
  Show(backwards);
  EXPECT_LE(Chart().width(), Expected(client_, 10, 2).left);
  Painted();
}

TEST_F(ChartCtrlTest, DaysAreCountedWithBothEnds) {
  EXPECT_EQ(CountDaysInclusive(20260101, 20260101), 1);
  EXPECT_EQ(CountDaysInclusive(20260101, 20260110), 10);
  EXPECT_EQ(CountDaysInclusive(20260225, 20260301), 5);  // over the end of February
  EXPECT_EQ(CountDaysInclusive(20240225, 20240301), 6);  // of a leap year
  EXPECT_EQ(CountDaysInclusive(20261231, 20270101), 2);
  EXPECT_EQ(CountDaysInclusive(20260329, 20260330), 2);  // over the change to summer time
  EXPECT_EQ(CountDaysInclusive(20260102, 20260101), 0);
}

// A picture for a person to look at: two weight lines over 60 days at 100%, with the arrows.
TEST_F(ChartCtrlTest, PictureOfAChart) {
  FakeSource source(20260115, 20260315);
  std::vector<float> target = Ramp(60, 90, -0.1f), actual;
  for (int i = 0; i < 60; ++i) actual.push_back(90.5f - 0.12f * static_cast<float>(i) + (i % 5 == 0 ? 0.8f : 0.0f));
  source.AddSeries("Target Weight", RGB(0, 0, 255), target);
  source.AddSeries("Actual Weight", RGB(255, 0, 0), actual);
  source.SetRange(83.4f, 91.3f);
  Show(source);
  dialog_.ShowWindow(SW_SHOW);
  const std::filesystem::path png =
      std::filesystem::read_symlink("/proc/self/exe").parent_path() / "chart_control.png";
  EXPECT_TRUE(mfc::test::Driver::SaveWindowPng(dialog_, png.string()));
  EXPECT_TRUE(std::filesystem::exists(png));
}

}  // namespace

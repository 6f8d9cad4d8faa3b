// The chart control of the chart page: draws the series of a chart data source over the plan's
// days into an off-screen bitmap, paints the visible part and scrolls it by its corner arrows.
//
// One position per day of the plan runs along the bottom, 31 days to the control's width (fewer
// days spread over it); the value axis is split into the source's steps; the zoom scales the day
// width and the plot height together. The chart is drawn only when the source or the zoom
// changes; painting and scrolling copy from the kept bitmap. A series is drawn with the values it
// holds, never more than the plan's days; a series whose lowest and highest value are the same is
// a level line across the middle of the plot.
#pragma once

#include <string>

#include "desktop/ui/ChartDataSource.h"
#include "platform/mfc/Bitmap.h"
#include "platform/mfc/Controls.h"
#include "platform/mfc/Dc.h"

class CChartCtrl : public CStatic {
 public:
  CChartCtrl() = default;
  ~CChartCtrl() override;

  // Borrowed: the control never deletes its source. Draws the chart anew, scrolled to its
  // top-left corner, and paints it at once.
  void SetDataSource(CChartDataSource* source);
  // 0 to 4: 25%, 50%, 100%, 200%, 400%; any other index draws at 100%. Then as SetDataSource.
  void SetZoom(int zoom);

 protected:
  void Render();
  // The extent of a single line of text in the font selected into dc.
  static int GetTextWidth(CDC* dc, const std::string& text);
  static int GetTextHeight(CDC* dc, const std::string& text);

  afx_msg void OnPaint();
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  DECLARE_MESSAGE_MAP()

 private:
  CSize ChartSize() const;

  int m_verticalOffset = 0;
  int m_horizontalOffset = 0;
  CBitmap m_bitmap;
  int m_zoom = 2;
  CChartDataSource* m_source = nullptr;
};

// The user locale's abbreviated name of month 1 to 12; "" for any other number.
std::string GetMonthAbbreviation(int month);
// Days from one yyyymmdd date to the other, both counted: 1 for the same day, 0 or less when the
// end lies before the start.
int CountDaysInclusive(int startDate, int endDate);

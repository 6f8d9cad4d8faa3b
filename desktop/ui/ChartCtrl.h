// The chart control of the chart page: draws the series of a chart data source over the plan's
// days into an off-screen bitmap, paints the visible part and scrolls it by its corner arrows.
#pragma once

#include "desktop/ui/ChartDataSource.h"
#include "platform/mfc/Controls.h"

class CChartCtrl : public CStatic {
 public:
  // Borrowed: the control never deletes its source.
  void SetDataSource(CChartDataSource* source) { m_source = source; }
  // 0 to 4: 25%, 50%, 100%, 200%, 400%.
  void SetZoom(int zoom) { m_zoom = zoom; }

 private:
  int m_zoom = 2;
  CChartDataSource* m_source = nullptr;
};

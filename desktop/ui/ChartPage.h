// The chart page: one chart of the current plan, its kind and zoom chosen below it; the zoom of
// each kind is kept in the registry across runs.
//
// The page owns one chart data source at a time and lends it to its chart control; choosing a
// kind builds a new source after the old one is gone. The page is a modeless child of the main
// window, owned through the page slots.
#pragma once

#include <memory>

#include "desktop/ui/ChartCtrl.h"
#include "desktop/ui/ChartDataSource.h"
#include "desktop/ui/Pages.h"
#include "platform/mfc/Controls.h"

inline constexpr int IDC_CHART_CTRL = 1166;
inline constexpr int IDC_CHART_KIND = 1167;
inline constexpr int IDC_CHART_ZOOM = 1168;

class HCHART : public CPageFrameDlg {
 public:
  HCHART();
  static DialogTemplate Template();

  BOOL OnInitDialog() override;

 protected:
  afx_msg void OnSelchangeKind();
  afx_msg void OnSelchangeZoom();
  void DoDataExchange(CDataExchange* dx) override;

 private:
  // The zoom kept for the current kind, shown in the zoom box (no entry for a stored number
  // outside the zoom entries).
  void ReadKindZoom();
  void BuildChart();

  int m_kind = 0;
  int m_zoom = 2;
  // Declared before the control, which borrows it, so that the control goes first.
  std::unique_ptr<CChartDataSource> m_source;
  CChartCtrl m_chart;
  CComboBox m_zoomBox;

  DECLARE_MESSAGE_MAP()
};

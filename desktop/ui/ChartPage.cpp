/*
 * Connects the kind box, the zoom box and the chart control. A new kind first brings back the zoom
 * stored for it and then replaces the data source, while a new zoom is stored under the current
 * kind and redraws the same source. Both handlers start by copying the boxes into m_kind and
 * m_zoom, because the later steps read those members and not the boxes.
 */
#include "desktop/ui/ChartPage.h"

#include <iterator>

#include "desktop/data/ChartSeries.h"
#include "desktop/ui/ChartDataSources.h"
#include "desktop/ui/TemplateParts.h"
#include "desktop/ui/Templates.h"

namespace {

// The kind box's texts by kind index; each is also the name of the kind's zoom value.
constexpr const char* kKindTexts[] = {"Weight", "Calories", "Blood Pressure", "Body Fat Percentage",
                                      "Body Measurements"};
static_assert(std::size(kKindTexts) == kChartKindCount);
constexpr const char* kZoomTexts[] = {"25%", "50%", "100%", "200%", "400%"};

// The box index is cast straight to ChartKind, so kKindTexts must follow the order of that
// enumeration. An index without a kind, such as -1 for no selection, gives null, and the control
// then shows an empty area.
std::unique_ptr<CChartDataSource> MakeSource(int kind) {
  switch (static_cast<ChartKind>(kind)) {
    case ChartKind::kWeight:
      return std::make_unique<CWeightChartData>();
    case ChartKind::kCalories:
      return std::make_unique<CDietChartData>();
    case ChartKind::kBloodPressure:
      return std::make_unique<CBloodPressureChartData>();
    case ChartKind::kBodyFat:
      return std::make_unique<CBodyFatChartData>();
    case ChartKind::kMeasurements:
      return std::make_unique<CMeasurementChartData>();
  }
  return nullptr;
}

const char* KindText(int kind) { return kind >= 0 && kind < kChartKindCount ? kKindTexts[kind] : nullptr; }

}  // namespace

BEGIN_MESSAGE_MAP(HCHART, CPageFrameDlg)
  ON_CBN_SELCHANGE(IDC_CHART_KIND, &HCHART::OnSelchangeKind)
  ON_CBN_SELCHANGE(IDC_CHART_ZOOM, &HCHART::OnSelchangeZoom)
END_MESSAGE_MAP()

HCHART::HCHART() : CPageFrameDlg(IDD_CHART) {}

void HCHART::DoDataExchange(CDataExchange* dx) {
  CPageFrameDlg::DoDataExchange(dx);
  DDX_Control(dx, IDC_CHART_ZOOM, m_zoomBox);
  DDX_CBIndex(dx, IDC_CHART_KIND, m_kind);
  DDX_CBIndex(dx, IDC_CHART_ZOOM, m_zoom);
}

BOOL HCHART::OnInitDialog() {
  m_chart.SubclassDlgItem(IDC_CHART_CTRL, this);
  CPageFrameDlg::OnInitDialog();
  // The zoom box gets its window during the data exchange in the base class's OnInitDialog, so it
  // can be set only after that call.
  ReadKindZoom();
  BuildChart();
  return TRUE;
}

void HCHART::ReadKindZoom() {
  // Without the product key the zoom stays as it is; the chart still draws.
  if (const char* name = KindText(m_kind)) (void)ReadChartZoom(name, &m_zoom);
  m_zoomBox.SetCurSel(m_zoom);
}

void HCHART::BuildChart() {
  // The control lets go of the old source first: a failing read of the new one shows a message
  // box, and the control may repaint meanwhile.
  m_chart.SetDataSource(nullptr);
  m_source.reset();
  m_source = MakeSource(m_kind);
  m_chart.SetDataSource(m_source.get());
  // Until this call the control still has the zoom of the previous kind, so the chart is drawn
  // again here at the new one.
  m_chart.SetZoom(m_zoom);
}

void HCHART::OnSelchangeKind() {
  UpdateData(TRUE);
  ReadKindZoom();
  BuildChart();
}

void HCHART::OnSelchangeZoom() {
  UpdateData(TRUE);
  if (const char* name = KindText(m_kind)) WriteChartZoom(name, m_zoom);
  m_chart.SetZoom(m_zoom);
}

DialogTemplate HCHART::Template() {
  DialogTemplate t;
  t.id = IDD_CHART;
  t.cx = 466;
  t.cy = 293;
  t.fontSize = 9;
  t.style = WS_CHILD;
  // Positions in both lists carry meaning, so neither may be sorted: in text order "100%" would
  // come first and, as index 0, draw at 25%.
  constexpr DWORD kUnsortedList = kDropList;
  // A static control receives mouse clicks only with SS_NOTIFY; without it the chart's scroll
  // arrows would not respond.
  t.controls.push_back(Control(IDC_CHART_CTRL, WC_STATIC, "", 4, 4, 458, 262, kChild | SS_NOTIFY));
  t.controls.push_back(Control(IDC_CHART_KIND, WC_COMBOBOX, "", 4, 273, 110, 80, kUnsortedList,
                               {std::begin(kKindTexts), std::end(kKindTexts)}));
  t.controls.push_back(Control(IDC_CHART_ZOOM, WC_COMBOBOX, "", 122, 273, 50, 80, kUnsortedList,
                               {std::begin(kZoomTexts), std::end(kZoomTexts)}));
  return t;
}

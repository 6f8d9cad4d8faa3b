/*
 * Five constant tables and one shared base class make up the chart sources. The constructor sends
 * the table's kind to the data layer and keeps the values that come back. From then on the base
 * class answers the chart control from the table and from those values. The unit text and the date
 * range are the exceptions, looked up in the data manager at each call.
 */
#include "desktop/ui/ChartDataSources.h"

#include <cstdio>

#include "desktop/data/DataManager.h"
#include "desktop/ui/EditorFields.h"
#include "platform/mfc/MessageBoxes.h"

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kOrange = RGB(255, 128, 0);
constexpr COLORREF kMagenta = RGB(255, 0, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

constexpr int kStepCount = 10;

constexpr ChartSeriesLook kWeightSeries[] = {{"Target Weight", kBlue}, {"Actual Weight", kRed}};
constexpr ChartSeriesLook kDietSeries[] = {{"Diet In", kOrange}, {"Burnt", kBlue}, {"Blance", kGreen}};
constexpr ChartSeriesLook kPressureSeries[] = {{"Systolic", kRed}, {"Diastolic", kGreen}};
constexpr ChartSeriesLook kBodyFatSeries[] = {{"Body Fat Percentage", kBlue}};
constexpr ChartSeriesLook kMeasurementSeries[] = {
    {"Waist", kRed}, {"Wrist", kGreen}, {"Hip", kBlue}, {"Forearm", kMagenta}};

// The base class keeps a reference to its look, not a copy, so a look must outlive every source
// made from it; these live as long as the program.
constexpr ChartSourceLook kWeightLook = {ChartKind::kWeight, kWeightSeries, kGreen, "kg", "lbs", "112.1", "%.1f"};
constexpr ChartSourceLook kDietLook = {ChartKind::kCalories, kDietSeries, kBlack, "cal", "cal", "0000", "%.0f"};
constexpr ChartSourceLook kPressureLook = {ChartKind::kBloodPressure, kPressureSeries, kGreen, "mmHg", "mmHg",
                                           "000", "%.0f"};
// The doubled percent sign in the format prints a single one: 23.46 is labelled "23.5%".
constexpr ChartSourceLook kBodyFatLook = {ChartKind::kBodyFat, kBodyFatSeries, kGreen, "%", "%", "000.0%", "%.1f%%"};
constexpr ChartSourceLook kMeasurementLook = {ChartKind::kMeasurements, kMeasurementSeries, kBlack, "cm", "in",
                                              "000", "%.0f"};

}  // namespace

CChartSeriesSource::CChartSeriesSource(const ChartSourceLook& look) : m_look(look) {
  if (!ReadChartSeries(theDataManager, look.kind, &m_series)) AfxMessageBox(theDataManager.ErrorText, MB_OK);
}

// The bound is the data layer's count for the kind, not the length of the look's table. A series
// added there needs an entry here too, since the getters index the table with whatever passes this
// test.
bool CChartSeriesSource::HasSeries(int series) const { return series >= 0 && series < GetSeriesCount(); }

std::string CChartSeriesSource::GetSampleLabel() const { return m_look.sampleLabel; }

std::string CChartSeriesSource::GetAxisLabel(int step) const {
  // The factor 0.1 is one part in kStepCount, so the two must change together. With values from 60
  // to 80, step 0 gives 60, step 3 gives 66 and step 10 gives 80, the highest.
  const float value = m_series.lowest + (m_series.highest - m_series.lowest) * 0.1f * static_cast<float>(step);
  char text[64];
  std::snprintf(text, sizeof text, m_look.axisFormat, static_cast<double>(value));
  return text;
}

int CChartSeriesSource::GetSeriesCount() const { return ChartSeriesCount(m_look.kind); }

COLORREF CChartSeriesSource::GetSeriesColor(int series) const {
  return HasSeries(series) ? m_look.series[series].color : m_look.errorColor;
}

std::string CChartSeriesSource::GetSeriesName(int series) const {
  return HasSeries(series) ? m_look.series[series].name : "Error";
}

std::string CChartSeriesSource::GetUnitText() const { return MetricUnits() ? m_look.metricUnit : m_look.poundUnit; }

void CChartSeriesSource::GetValueRange(float* min, float* max) const {
  *min = m_series.lowest;
  *max = m_series.highest;
}

int CChartSeriesSource::GetStepCount() const { return kStepCount; }

void CChartSeriesSource::GetDateRange(int* start, int* end) const {
  *start = static_cast<int>(theDataManager.CurrentPlan.StartDate);
  *end = static_cast<int>(theDataManager.CurrentPlan.EndDate);
}

const float* CChartSeriesSource::GetSeriesValues(int series) const {
  // The pointer leads into the source's own storage and is good only while the source lives. It
  // carries no length, so a caller has to stop at GetValueCount().
  return HasSeries(series) ? m_series.values[static_cast<std::size_t>(series)].data() : nullptr;
}

int CChartSeriesSource::GetValueCount() const { return m_series.count; }

CWeightChartData::CWeightChartData() : CChartSeriesSource(kWeightLook) {}
CDietChartData::CDietChartData() : CChartSeriesSource(kDietLook) {}
CBloodPressureChartData::CBloodPressureChartData() : CChartSeriesSource(kPressureLook) {}
CBodyFatChartData::CBodyFatChartData() : CChartSeriesSource(kBodyFatLook) {}
CMeasurementChartData::CMeasurementChartData() : CChartSeriesSource(kMeasurementLook) {}

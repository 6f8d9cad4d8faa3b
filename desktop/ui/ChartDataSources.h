// The five chart data sources of the chart page, one per chart kind: each reads its series from
// the current plan when it is made (the data layer's ReadChartSeries) and holds them until it is
// destroyed; a new source is the only way to see new data. Names, colours, unit texts and the value
// axis texts are the source's own.
//
// A read that fails shows the data manager's sentence in a message box and leaves the source with
// no values (GetValueCount() 0). A series index outside the source's series is named "Error" and
// has no values. The unit texts follow the current user's units at the time of the call, the date
// range the current plan at the time of the call.
#pragma once

#include <string>

#include "desktop/data/ChartSeries.h"
#include "desktop/ui/ChartDataSource.h"

// One series' legend text and line colour.
struct ChartSeriesLook {
  const char* name;
  COLORREF color;
};

// What a source shows beside its values.
struct ChartSourceLook {
  ChartKind kind;
  const ChartSeriesLook* series;  // ChartSeriesCount(kind) entries
  COLORREF errorColor;            // of a series index outside the source's series
  const char* metricUnit;
  const char* poundUnit;  // the unit text under pounds, feet and inches
  const char* sampleLabel;
  const char* axisFormat;  // printf format of one float
};

// The part the five sources share: the values read, their range, the date range and the step
// count.
class CChartSeriesSource : public CChartDataSource {
 public:
  std::string GetSampleLabel() const override;
  std::string GetAxisLabel(int step) const override;
  int GetSeriesCount() const override;
  COLORREF GetSeriesColor(int series) const override;
  std::string GetSeriesName(int series) const override;
  std::string GetUnitText() const override;
  void GetValueRange(float* min, float* max) const override;
  int GetStepCount() const override;
  void GetDateRange(int* start, int* end) const override;
  const float* GetSeriesValues(int series) const override;
  int GetValueCount() const override;

 protected:
  // Reads the values at once.
  explicit CChartSeriesSource(const ChartSourceLook& look);

 private:
  bool HasSeries(int series) const;

  const ChartSourceLook& m_look;
  ChartSeries m_series;
};

class CWeightChartData : public CChartSeriesSource {
 public:
  CWeightChartData();
};

class CDietChartData : public CChartSeriesSource {
 public:
  CDietChartData();
};

class CBloodPressureChartData : public CChartSeriesSource {
 public:
  CBloodPressureChartData();
};

class CBodyFatChartData : public CChartSeriesSource {
 public:
  CBodyFatChartData();
};

class CMeasurementChartData : public CChartSeriesSource {
 public:
  CMeasurementChartData();
};

// What the chart control draws: the series of one chart kind over the current plan's days, with
// their common value range, names, colours, the unit text and the value axis labels. The chart
// page creates and owns a source; the chart control only borrows it.
//
// A source reads its values once, when it is made; each series holds GetValueCount() values, one
// per day row read, in date order (fewer than the plan's days when rows are missing, none when
// the read failed). The control never reads past them.
#pragma once

#include <string>

#include "platform/mfc/Colors.h"

class CChartDataSource {
 public:
  virtual ~CChartDataSource() = default;

  // A text as wide as the widest value-axis label: its width is the chart's left margin.
  virtual std::string GetSampleLabel() const = 0;
  // The label of value-axis step `step`: min + (max - min) x 0.1 x step, as the source formats it.
  virtual std::string GetAxisLabel(int step) const = 0;
  virtual int GetSeriesCount() const = 0;
  virtual COLORREF GetSeriesColor(int series) const = 0;
  virtual std::string GetSeriesName(int series) const = 0;
  virtual std::string GetUnitText() const = 0;
  // The lowest and highest value over all series.
  virtual void GetValueRange(float* min, float* max) const = 0;
  // Value-axis steps.
  virtual int GetStepCount() const = 0;
  // The current plan's first and last day (yyyymmdd).
  virtual void GetDateRange(int* start, int* end) const = 0;
  // The series' values, GetValueCount() of them; null for an index outside the series.
  virtual const float* GetSeriesValues(int series) const = 0;
  virtual int GetValueCount() const = 0;
};

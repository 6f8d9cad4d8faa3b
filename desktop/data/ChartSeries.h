// What the chart page draws, as data: the series of each chart kind read from the current plan's
// day summaries (one value per row, in date order) with their common lowest and highest value,
// and the zoom kept for each chart kind under the product registry key.
//
// Weights and girths are read in the current user's units at the time of the read (pounds and
// inches when Units is 0). The weight chart's target line runs from the plan's start weight in
// equal steps, one per row read, towards its target weight; its last point lies one step short.
//
// Failures: a select or a row that cannot be read leaves no values (every series empty, count 0)
// and answers false with a sentence for the user in the data manager's ErrorText.
#pragma once

#include <vector>

class CDataManager;

enum class ChartKind { kWeight, kCalories, kBloodPressure, kBodyFat, kMeasurements };
inline constexpr int kChartKindCount = 5;

// The series of each kind, in this order:
//   weight: target line, actual weight (SumyCurrentWeight)
//   calories: eaten (SumyCalories), burnt (SumyBMR + SumyCaloriesBurnt), balance
//   blood pressure: systolic (high), diastolic (low)
//   body fat: the percentage
//   measurements: waist, wrist, hip, forearm
int ChartSeriesCount(ChartKind kind);

struct ChartSeries {
  // Start from the first row read (the weight chart: from the plan's start and target weight,
  // before any row), lowered and raised by every value stored. With no rows both stay 0, except
  // for the weight chart.
  float lowest = 0;
  float highest = 0;
  // One array per series of the kind, each with `count` values.
  std::vector<std::vector<float>> values;
  int count = 0;
};

// Reads the current plan's DailySummary rows from its start date to its end date.
[[nodiscard]] bool ReadChartSeries(CDataManager& data, ChartKind kind, ChartSeries* series);

// --- The zoom of each chart kind ---------------------------------------------------------------

// Zoom indexes: 0 25%, 1 50%, 2 100%, 3 200%, 4 400%.
inline constexpr int kDefaultChartZoom = 2;
// The zoom kept under the value named `kindName` (at most 47 characters are used). A value that
// cannot be read as a 4-byte number is written as kDefaultChartZoom and that is answered; a stored
// number is answered as it is, even outside the zoom indexes. False, *zoom unchanged, when the
// product key does not open.
[[nodiscard]] bool ReadChartZoom(const char* kindName, int* zoom);
// Nothing when the product key does not open.
void WriteChartZoom(const char* kindName, int zoom);

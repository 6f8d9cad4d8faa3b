/*
 * Turns the current plan's day summaries into the arrays and the common range of one chart, and
 * keeps a zoom number for a chart kind in the registry. ReadChartSeries empties the error text,
 * selects the rows, sets where the range starts and then walks the rows. RowValues maps one record
 * to the values of the kind, both for the start of the range and for the stored points, so the two
 * share units and series order. When the select or a row fails, Failed empties the arrays and sees
 * that a sentence is left. The two zoom functions stand apart: they open and close the product key
 * themselves.
 */
#include "desktop/data/ChartSeries.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "desktop/data/DataManager.h"
#include "desktop/data/ProductKey.h"

namespace {

// Size of the arrays RowValues fills. ChartSeriesCount must not answer more than this, since the
// storing loop reads that many values from such an array.
constexpr int kMostSeries = 4;
constexpr std::size_t kZoomNameLength = 47;

constexpr char kReadPrefix[] = "Error:Read record in 'DailySummary' for the chart failure!";
constexpr char kReadSentence[] = "Look for daily summary record error! Please try again!";

// Which of a row's values (by series) start the lowest and the highest value.
struct FirstRange {
  int lowest;
  int highest;
};

// The values are indexes into RowValues' output and must follow its order: for blood pressure, 120
// over 80 starts the range at lowest 80 (series 1) and highest 120 (series 0).
FirstRange FirstRangeOf(ChartKind kind) {
  switch (kind) {
    case ChartKind::kBloodPressure:
      return {1, 0};
    case ChartKind::kMeasurements:
      return {2, 2};  // the hip
    default:
      return {0, 0};
  }
}

// The weight chart's target line: point i is start + i x step.
struct TargetLine {
  float start = 0;
  float target = 0;
  float step = 0;
};

TargetLine TargetLineOf(const CDataManager& data, bool metric, int rows) {
  const ProgramRec& plan = data.CurrentPlan;
  TargetLine line{plan.CurrentWeight, plan.TargetWeight, 0};
  float diff = plan.TargetWeight - plan.CurrentWeight;
  // The difference is converted as a magnitude and gets its sign back afterwards, so a plan that
  // loses weight keeps a falling line in pounds too.
  if (!metric) {
    data.Calculator.KgToLbs(line.start, plan.CurrentWeight);
    data.Calculator.KgToLbs(line.target, plan.TargetWeight);
    float pounds = 0;
    data.Calculator.KgToLbs(pounds, std::fabs(diff));
    diff = diff < 0 ? -pounds : pounds;
  }
  // From 80 to 70 kg over 10 rows the step is -1, so the points run 80, 79 and so on to 71.
  // Without rows the step stays 0 and nothing is divided by zero.
  if (rows > 0) line.step = diff / static_cast<float>(rows);
  return line;
}

// Row `index`'s values of the kind, in series order and the user's units.
void RowValues(const CCalculator& calc, ChartKind kind, bool metric, const TargetLine& line, int index,
               const DailySummaryRec& row, float (&out)[kMostSeries]) {
  const auto girth = [&](float cm) {
    if (metric) return cm;
    WORD feet = 0;
    float inches = 0;
    calc.CmToFeetInches(feet, inches, cm);
    // Feet and inches become inches alone: 2 feet 11.4 inches give 35.4.
    return static_cast<float>(feet) * 12 + inches;
  };
  switch (kind) {
    case ChartKind::kWeight:
      out[0] = static_cast<float>(index) * line.step + line.start;
      out[1] = row.SumyCurrentWeight;
      if (!metric) calc.KgToLbs(out[1], row.SumyCurrentWeight);
      break;
    case ChartKind::kCalories:
      out[0] = row.SumyCalories;
      out[1] = row.SumyBMR + row.SumyCaloriesBurnt;
      out[2] = row.SumyCalorieBalance;
      break;
    case ChartKind::kBloodPressure:
      out[0] = row.SumyBloodPressureHigh;
      out[1] = row.SumyBloodPressureLow;
      break;
    case ChartKind::kBodyFat:
      out[0] = row.SumyBodyFatPercentage;
      break;
    case ChartKind::kMeasurements:
      out[0] = girth(row.SumyBMWaist);
      out[1] = girth(row.SumyBMWrist);
      out[2] = girth(row.SumyBMHip);
      out[3] = girth(row.SumyBMForearm);
      break;
  }
}

// The failure's sentence: the data layer's own when it left one, else ours (a column that cannot
// be read, or no current plan, leaves none).
bool Failed(CDataManager& data, ChartSeries* series) {
  // The inner arrays are emptied but not removed, so the number of series still fits the kind. The
  // range keeps what it had reached.
  for (std::vector<float>& values : series->values) values.clear();
  series->count = 0;
  if (data.ErrorText[0] == '\0') datalayer::ReportFailure(data.ErrorText, kReadPrefix, nullptr, kReadSentence);
  return false;
}

}  // namespace

int ChartSeriesCount(ChartKind kind) {
  switch (kind) {
    case ChartKind::kWeight:
    case ChartKind::kBloodPressure:
      return 2;
    case ChartKind::kCalories:
      return 3;
    case ChartKind::kBodyFat:
      return 1;
    case ChartKind::kMeasurements:
      return kMostSeries;
  }
  return 0;
}

bool ReadChartSeries(CDataManager& data, ChartKind kind, ChartSeries* series) {
  *series = ChartSeries{};
  series->values.resize(static_cast<std::size_t>(ChartSeriesCount(kind)));
  const bool metric = data.CurrentUser.Units != 0;
  const ProgramRec& plan = data.CurrentPlan;
  // A stale sentence of an earlier call must not stand for this read's failure.
  datalayer::SetErrorText(data.ErrorText, "");

  CNoxRecordset rs;
  const bool selected = data.DailyDatabase.SelectDailySummaryRange(rs, plan.ProgramID, plan.StartDate, plan.EndDate);
  const int rows = selected ? rs.GetRecordCount() : 0;
  const TargetLine line = TargetLineOf(data, metric, rows);
  if (kind == ChartKind::kWeight) {
    series->lowest = line.start;
    series->highest = line.target;
  } else {
    // The first row starts the range; without one (or when it cannot be read) the empty
    // record's zeros do.
    DailySummaryRec first;
    // RsToVar fills the record column by column and stops at the first failure, so a half-read
    // record is replaced by an empty one before it can set the range.
    if (rows > 0 && !data.DailyDatabase.RsToVar(rs, first, true)) first = DailySummaryRec();
    float values[kMostSeries] = {};
    RowValues(data.Calculator, kind, metric, line, 0, first, values);
    const FirstRange range = FirstRangeOf(kind);
    series->lowest = values[range.lowest];
    series->highest = values[range.highest];
  }
  if (!selected) return Failed(data, series);

  for (std::vector<float>& values : series->values) values.resize(static_cast<std::size_t>(rows));
  int index = 0;
  const bool read = datalayer::ForEachRow(rs, [&] {
    DailySummaryRec row;
    if (!data.DailyDatabase.RsToVar(rs, row, true)) return false;
    float values[kMostSeries] = {};
    RowValues(data.Calculator, kind, metric, line, index, row, values);
    for (std::size_t s = 0; s < series->values.size(); ++s) {
      series->values[s][static_cast<std::size_t>(index)] = values[s];
      series->lowest = std::min(series->lowest, values[s]);
      series->highest = std::max(series->highest, values[s]);
    }
    ++index;
    return true;
  });
  if (!read) return Failed(data, series);
  series->count = rows;
  return true;
}

bool ReadChartZoom(const char* kindName, int* zoom) {
  HKEY key = OpenProductKey();
  if (key == nullptr) return false;
  // Cut exactly as in WriteChartZoom; a different length would make long names read and write
  // different registry values.
  const std::string name = std::string(kindName).substr(0, kZoomNameLength);
  DWORD stored = 0;
  if (ReadDwordValue(key, name.c_str(), &stored)) {
    *zoom = static_cast<int>(stored);
  } else {
    *zoom = kDefaultChartZoom;
    SetDwordValue(key, name.c_str(), kDefaultChartZoom);
  }
  RegCloseKey(key);
  return true;
}

void WriteChartZoom(const char* kindName, int zoom) {
  HKEY key = OpenProductKey();
  if (key == nullptr) return;
  SetDwordValue(key, std::string(kindName).substr(0, kZoomNameLength).c_str(), static_cast<DWORD>(zoom));
  RegCloseKey(key);
}

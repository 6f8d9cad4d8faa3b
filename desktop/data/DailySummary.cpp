// The daily summary rows: their storage, the adjustment of a day by one changed row, and the
// recomputation of a day from its rows.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/data/Calculator.h"
#include "desktop/data/DailyDB.h"
#include "desktop/data/Statements.h"
#include "desktop/data/UserDB.h"

namespace {

// Turns daily summary records into SQL text, runs it through the datalayer helpers and reads rows
// back into records. An existing row's calories change along two paths: AdjustSummary shifts one
// stored sum by a single diet or exercise row, while RecalcDailySummary replaces both sums with
// fresh totals. Both then pass through RenewBalanceAndBudget, because balance and budget depend on
// the sums, and end in UpdateDailySummary. They need UserDatabase and Calculator to be set
// beforehand, and without them they fail before anything is written. RenewTrackedDayFigures works
// on a record in memory only and also renews BMR and body fat, which the two paths leave as
// stored.
constexpr char kTable[] = "DailySummary";

constexpr char kSelectPrefix[] = "Error:Select record in 'DailySummary' failure! The details is: ";
constexpr char kUpdatePrefix[] = "Error:Update record in 'DailySummary' failure! The details is: ";
constexpr char kInsertPrefix[] = "Error:Insert record in 'DailySummary' failure! The details is: ";
constexpr char kInsertSentence[] = "Insert daily summary error! Please try again!";
constexpr char kNoJournalMemory[] = "No enough memory to allocat to daily journal!";
constexpr char kAdjustSentence[] = "Operation to daily summary record failure, please try again!";

// Sets the day's balance from its sums and BMR; answers the daily calorie change that takes the
// day's weight to the plan's target by its end date.
float BalanceAndGoal(const CCalculator& calc, const ProgramRec& plan, DailySummaryRec& rec) {
  // With 1500 eaten, 300 burnt and a BMR of 1800 the balance is -600; a negative balance means the
  // day used more than it took in.
  rec.SumyCalorieBalance = rec.SumyCalories - rec.SumyCaloriesBurnt - rec.SumyBMR;
  const long days = calc.DaysBetween(rec.SumyDate, plan.EndDate);
  return calc.CalcDailyCalorieChange(static_cast<DWORD>(days), rec.SumyCurrentWeight, plan.TargetWeight);
}

// The fourteen fractional columns in column order.
constexpr const char* kFractionNames[] = {
    "SumyCurrentWeight", "SumyCalories",          "SumyBMR",      "SumyCaloriesBurnt",  "SumyCalorieBalance",
    "SumyFoodBudget",    "SumyWaterIntake",       "SumyBloodPressureHigh", "SumyBloodPressureLow", "SumyBMWaist",
    "SumyBMWrist",       "SumyBMHip",             "SumyBMForearm", "SumyBodyFatPercentage"};

// The record's fractional columns, each with 2 decimals except the weight, as "v,v,..." or as
// "c = v,c = v,...".
std::string FractionList(const DailySummaryRec& rec, bool withNames) {
  // The order must match kFractionNames and the table's columns, since the INSERT names no
  // columns. The assertion below compares only the counts, so two swapped entries would compile
  // and store values in the wrong columns.
  const float values[] = {rec.SumyCurrentWeight, rec.SumyCalories,          rec.SumyBMR,
                          rec.SumyCaloriesBurnt, rec.SumyCalorieBalance,    rec.SumyFoodBudget,
                          rec.SumyWaterIntake,   rec.SumyBloodPressureHigh, rec.SumyBloodPressureLow,
                          rec.SumyBMWaist,       rec.SumyBMWrist,           rec.SumyBMHip,
                          rec.SumyBMForearm,     rec.SumyBodyFatPercentage};
  static_assert(std::size(values) == std::size(kFractionNames));
  std::string list;
  for (std::size_t i = 0; i < std::size(values); ++i) {
    if (i) list += ',';
    if (withNames) list += std::string(kFractionNames[i]) + " = ";
    // Index 0 picks the weight's own precision, so the weight has to stay first in both lists.
    list += datalayer::NumberText(values[i], i == 0 ? datalayer::kWeightDecimals : 2).text;
  }
  return list;
}

// Adds up one column over the rows of an open result set; false when a row cannot be read.
template <typename Row>
bool SumRows(CDailyDB& daily, CNoxRecordset& rs, float Row::*column, float* sum) {
  // The total is added to whatever sum already holds, so callers start it at 0; after a failure it
  // may hold only part of the rows.
  return datalayer::ForEachRow(rs, [&] {
    Row row{};
    if (!daily.RsToVar(rs, row)) return false;
    *sum += row.*column;
    return true;
  });
}

}  // namespace

// Every write of a summary row rewrites the day's journal too, so an operation on a day writes
// its row once.
bool CDailyDB::InsertDailySummary(const DailySummaryRec& rec) {
  // A null journal is stored as an empty one. The prepared text lives in this buffer, which has to
  // outlast the formatting of the statement.
  std::vector<char> journal;
  if (!datalayer::PrepareJournal(rec.SumyDailyJournal ? rec.SumyDailyJournal : "", &journal)) {
    datalayer::ReportFailure(ErrorText, kInsertPrefix, kNoJournalMemory, kInsertSentence);
    return false;
  }
  // The values go in by position: program, date, activity level, the fractional columns, then the
  // journal. A change to the table's column order has to be made here too.
  const std::string statement = datalayer::FormatLongStatement(
      "INSERT INTO %s VALUES(%u, %ld,%u,%s,'%s')", kTable, unsigned{rec.SumyProgramID}, long{rec.SumyDate},
      unsigned{rec.SumyActivityLevel}, FractionList(rec, false).c_str(), journal.data());
  return datalayer::RunLongStatement(Database, ErrorText, datalayer::StatementKind::kInsert, statement,
                                     kInsertPrefix, kInsertSentence);
}

// The key alone picks the row, and the program and date in rec are not written, so an update
// cannot move a summary to another day or plan.
bool CDailyDB::UpdateDailySummary(const DailySummaryRec& rec, const DailySummaryRec& key) {
  std::vector<char> journal;
  if (!datalayer::PrepareJournal(rec.SumyDailyJournal ? rec.SumyDailyJournal : "", &journal)) {
    datalayer::ReportFailure(ErrorText, kUpdatePrefix, kNoJournalMemory,
                             "Update daily summary record error! Not enough memory!");
    return false;
  }
  const std::string statement = datalayer::FormatLongStatement(
      "UPDATE %s SET %s = %ld,%s,%s = '%s' WHERE %s = %ld AND %s = %ld", kTable, "SumyActivityLevel",
      long{rec.SumyActivityLevel}, FractionList(rec, true).c_str(), "SumyDailyJournal", journal.data(),
      "SumyProgramID", long{key.SumyProgramID}, "SumyDate", long{key.SumyDate});
  return datalayer::RunLongStatement(Database, ErrorText, datalayer::StatementKind::kUpdate, statement,
                                     kUpdatePrefix, "Update daily summary record error! Please try again!");
}

// A program with date 0 covers all days of that plan, and a program with a date covers that day.
// With program 0 neither branch runs, so a date given alone does not narrow the deletion.
bool CDailyDB::DeleteDailySummary(WORD programID, DWORD date) {
  bool formatted = datalayer::FormatStatement("%s", "");
  if (programID != 0 && date == 0) {
    formatted = datalayer::FormatStatement("WHERE %s = %u ", "SumyProgramID", unsigned{programID});
  } else if (programID != 0) {
    formatted = datalayer::FormatStatement("WHERE %s = %u AND %s =%ld", "SumyProgramID", unsigned{programID},
                                           "SumyDate", long{date});
  }
  return datalayer::DeleteRows(Database, ErrorText, kTable, formatted,
                               "Error:Delete record in 'DailySummary' failure! The details is: ",
                               "Delete daily summary error! please try again!");
}

bool CDailyDB::SelectDailySummary(CNoxRecordset& rs, WORD programID, DWORD date) {
  bool formatted = datalayer::FormatStatement("%s", "");
  if (programID != 0 && date == 0) {
    formatted = datalayer::FormatStatement("WHERE %s = %u ", "SumyProgramID", unsigned{programID});
  } else if (programID != 0) {
    formatted = datalayer::FormatStatement("WHERE %s = %u AND %s = %ld", "SumyProgramID", unsigned{programID},
                                           "SumyDate", long{date});
  }
  return datalayer::SelectRows(Database, ErrorText, rs, kTable, formatted, "SumyDate ASC", kSelectPrefix,
                               "Look for daily summary record error! Please try again!");
}

// A day without a row is not an error: the answer is true with found left false. False means that
// the select or the reading of the row failed, so callers have to check both results.
bool CDailyDB::ReadDailySummary(WORD programID, DWORD date, DailySummaryRec& rec, bool* found) {
  *found = false;
  // Plan or date 0 would select the rows of every plan or day.
  if (programID == 0 || date == 0) return true;
  CNoxRecordset rs;
  if (!SelectDailySummary(rs, programID, date)) return false;
  if (rs.GetRecordCount() == 0) return true;
  // The row is read into a copy, so a failed read leaves the caller's record as it was.
  DailySummaryRec read(rec);
  if (!RsToVar(rs, read, false)) return false;
  rec = read;
  *found = true;
  return true;
}

// Both ends of the range are included, and a lastDate of 0 leaves it open towards later days.
// Closing the result set first means that a refused program 0 does not leave the rows of an
// earlier query in it.
bool CDailyDB::SelectDailySummaryRange(CNoxRecordset& rs, WORD programID, DWORD firstDate, DWORD lastDate) {
  rs.Close();
  if (programID == 0) return false;
  const bool formatted =
      lastDate != 0 ? datalayer::FormatStatement("WHERE %s = %u AND %s >= %ld and %s <= %ld", "SumyProgramID",
                                                 unsigned{programID}, "SumyDate", long{firstDate}, "SumyDate",
                                                 long{lastDate})
                    : datalayer::FormatStatement("WHERE %s = %u AND %s >= %ld", "SumyProgramID", unsigned{programID},
                                                 "SumyDate", long{firstDate});
  return datalayer::SelectRows(Database, ErrorText, rs, kTable, formatted, "SumyDate asc", kSelectPrefix,
                               "Look for daily summary record error! Please try again!");
}

// Finds the latest weight on or before the date, passing over days whose activity level is
// kEstimatedDay. The descending sort puts the newest matching day first, and only that row is
// read. The answer 0 stands for no such day as well as for a failed query, so it must not be taken
// as a weight.
float CDailyDB::GetLastCurrentWeight(WORD programID, DWORD date) {
  if (programID == 0 || date == 0) return 0;
  const bool formatted =
      datalayer::FormatStatement("WHERE %s = %u AND %s <= %ld AND %s <> %ld", "SumyProgramID", unsigned{programID},
                                 "SumyDate", long{date}, "SumyActivityLevel", long{kEstimatedDay});
  CNoxRecordset rs;
  if (!datalayer::SelectRows(Database, ErrorText, rs, kTable, formatted, "SumyDate desc", kSelectPrefix,
                             "One error occurred in look for daily summary record. Please try again!")) {
    return 0;
  }
  if (rs.GetRecordCount() == 0) return 0;
  DailySummaryRec rec;
  return RsToVar(rs, rec, true) ? rec.SumyCurrentWeight : 0;
}

bool CDailyDB::RenewBalanceAndBudget(DailySummaryRec& rec) {
  ProgramRec plan{};
  bool read = false;
  if (UserDatabase && Calculator) {
    CNoxRecordset rs;
    read = UserDatabase->SelectProgram(rs, rec.SumyProgramID) && UserDatabase->RsToVar(rs, &plan);
  } else {
    datalayer::ReportFailure(ErrorText, "The plan of the day cannot be read: no user database", nullptr, nullptr);
  }
  // Without its plan the day has no target to budget for: the summary is left as it was rather
  // than given a budget made up from nothing.
  if (!read) {
    // Set last, so that ErrorText ends with this sentence whichever step of reading the plan
    // failed.
    datalayer::SetErrorText(ErrorText, kAdjustSentence);
    return false;
  }
  rec.SumyFoodBudget = BalanceAndGoal(*Calculator, plan, rec) - rec.SumyCalorieBalance;
  return true;
}

// The eaten and burnt sums are taken as they stand in the record, so they must be right before the
// call. BMR comes before the balance, which subtracts it.
float RenewTrackedDayFigures(const CCalculator& calc, const UserProfileRec& user, const ProgramRec& plan,
                             DailySummaryRec& rec) {
  // An estimated day has no real level of its own, so the plan's default stands in for the BMR
  // factor; the record keeps its kEstimatedDay mark.
  const WORD level = rec.SumyActivityLevel == kEstimatedDay ? plan.DefaultActiveLevel : rec.SumyActivityLevel;
  rec.SumyBMR = calc.ApplyActivityFactor(calc.CalcBMR(user.Gender, user.Height, rec.SumyCurrentWeight, user.Age), level);
  rec.SumyBodyFatPercentage = calc.CalcBodyFat(user.Gender, rec.SumyCurrentWeight, rec.SumyBMWrist, rec.SumyBMWaist,
                                               rec.SumyBMHip, rec.SumyBMForearm);
  const float goal = BalanceAndGoal(calc, plan, rec);
  // BalanceAndGoal has just renewed the balance subtracted here. With a goal of -500 and a balance
  // of -600 the budget is 100: that much more can be eaten before the day reaches its goal.
  rec.SumyFoodBudget = goal - rec.SumyCalorieBalance;
  return goal;
}

// Compares the numbers as the text that would be stored, so differences lost in rounding do not
// count: calories of 1500.001 and 1500.004 both become 1500.00 and are alike. A null journal
// equals an empty one.
bool SummaryStoresAlike(const DailySummaryRec& a, const DailySummaryRec& b) {
  const auto journal = [](const DailySummaryRec& rec) {
    return std::string_view(rec.SumyDailyJournal ? rec.SumyDailyJournal : "");
  };
  return a.SumyProgramID == b.SumyProgramID && a.SumyDate == b.SumyDate &&
         a.SumyActivityLevel == b.SumyActivityLevel && journal(a) == journal(b) &&
         FractionList(a, false) == FractionList(b, false);
}

// Unlike RecalcDailySummary, this treats a day without a summary row as a failure, reported with
// the caller's text.
bool CDailyDB::AdjustSummary(WORD programID, DWORD date, float calories, bool burnt, bool add,
                             const char* notFoundText) {
  DailySummaryRec stored;
  {
    // The inner block ends the result set's life before the plan is read and the row is updated.
    CNoxRecordset rs;
    if (!SelectDailySummary(rs, programID, date) || rs.GetRecordCount() == 0) {
      datalayer::ReportFailure(ErrorText, notFoundText, nullptr, kAdjustSentence);
      return false;
    }
    if (!RsToVar(rs, stored, false)) return false;
  }
  DailySummaryRec changed(stored);
  float& sum = burnt ? changed.SumyCaloriesBurnt : changed.SumyCalories;
  sum = add ? sum + calories : sum - calories;
  // Taking 250 from a sum of 200 gives 0, not -50. The missing 50 is not remembered, so adding 250
  // again gives 250.
  if (sum < 0) sum = 0;
  if (!RenewBalanceAndBudget(changed)) return false;
  return UpdateDailySummary(changed, stored);
}

// Diet calories go to the eaten sum; with add false they are taken out again.
bool CDailyDB::DailySumy_ChangeByDietExer(const DailyDietRec& rec, bool add) {
  return AdjustSummary(rec.DietProgramID, rec.DietDate, rec.DietCalories, false, add,
                       "Update record in table 'DailySummary' Failure! Daily Summary record not found");
}

// The exercise counterpart, which changes the burnt sum instead.
bool CDailyDB::DailySumy_ChangeByDietExer(const DailyExerRec& rec, bool add) {
  return AdjustSummary(rec.ExerProgramID, rec.ExerDate, rec.ExerCaloriesBurnt, true, add,
                       "Update record in table 'DailySummary' Failure!");
}

bool CDailyDB::RecalcDailySummary(WORD programID, DWORD date) {
  DailySummaryRec rec;
  {
    CNoxRecordset rs;
    if (!SelectDailySummary(rs, programID, date)) return false;
    // With no summary row there is nothing to renew, so this counts as success and no row is
    // created.
    if (rs.GetRecordCount() == 0) return true;
    if (!RsToVar(rs, rec, false)) return false;
  }
  // The sums are taken over the rows of the day that was read, in single precision.
  float eaten = 0;
  float burnt = 0;
  {
    CNoxRecordset rs;
    if (!SelectDailyDiet(rs, rec.SumyProgramID, rec.SumyDate, kMealAll, nullptr) ||
        !SumRows<DailyDietRec>(*this, rs, &DailyDietRec::DietCalories, &eaten)) {
      return false;
    }
  }
  {
    CNoxRecordset rs;
    if (!SelectDailyExer(rs, rec.SumyProgramID, rec.SumyDate, nullptr) ||
        !SumRows<DailyExerRec>(*this, rs, &DailyExerRec::ExerCaloriesBurnt, &burnt)) {
      return false;
    }
  }
  // Assigned only after both tables were read completely, so a failure in either leaves the stored
  // row untouched.
  rec.SumyCalories = eaten;
  rec.SumyCaloriesBurnt = burnt;
  if (!RenewBalanceAndBudget(rec)) return false;
  // The record serves as its own key, because its program and date have not changed since it was
  // read.
  return UpdateDailySummary(rec, rec);
}

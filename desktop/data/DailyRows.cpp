// The day's food and exercise rows: selecting, adding (merged into the row of the same food and
// meal, or of the same exercise), rewriting and deleting them, in calls that leave the day's
// summary to the caller (the day service) and in additions and deletions followed by the summary
// recount or adjustment that keeps the day in step; and the day's nutrient totals.
#include <cstring>
#include <vector>

#include "desktop/data/Calculator.h"
#include "desktop/data/DailyDB.h"
#include "desktop/data/Nutrients.h"
#include "desktop/data/ProgramFiles.h"
#include "desktop/data/Statements.h"

namespace {

constexpr char kDiet[] = "DailyDiet";
constexpr char kExer[] = "DailyExer";

constexpr char kDietSelectPrefix[] = "Error:Select record in 'DailyDiet' failure! The details is: ";
constexpr char kDietSelectSentence[] = "Select daily diet error! Please try again!";
constexpr char kExerSelectPrefix[] = "Error:Select record in 'DailyExer' failure! The details is: ";
constexpr char kExerSelectSentence[] = "Look for daily exercise record failure! please try again!";
constexpr char kDietInsertPrefix[] = "Error:Insert record in 'DailyDiet' failure! The details is: ";
constexpr char kDietInsertSentence[] = "Insert daily diet error! Please try again!";
constexpr char kExerInsertPrefix[] = "Error:Insert record in 'DailyExer' failure! The details is: ";
constexpr char kExerInsertSentence[] = "Insert daily exercise error! Please try again!";
// A new row needs an id below 8000 in its table; none is left, or the ids cannot be read.
constexpr char kNoRowIdText[] = "No free row id is left, or the row ids cannot be read.";
// Both deletes report through this one prefix, since their summary step goes through the overloads
// of the same method.
constexpr char kAfterDeletePrefix[] = "Error in DailySumy_ChangeByDietExer()! The details is: ";

// The two stored forms of a food or exercise name: in capitals (name buffer `slot`) and padded
// with blanks to the column width. False when either cannot be escaped.
struct NameForms {
  const char* plain = nullptr;
  const char* padded = nullptr;
};
// The returned pointers refer to buffers of the data layer, not to copies. The plain form goes
// into the buffer picked by `slot`, so a caller that needs two names at once must give them
// different slots. The padded form has no slot, so only one padded name should be in use at a
// time.
bool PrepareNameForms(const char* name, int slot, NameForms* forms) {
  forms->padded = datalayer::PreparePaddedName(name);
  forms->plain = datalayer::PrepareName(slot, name, true);
  return forms->padded && forms->plain;
}

// A null name and an empty one count alike as "no name", which ends the narrowing of the selects
// and deletes one step earlier.
bool HasName(const char* name) { return name && name[0] != '\0'; }

// Callers may leave the flag out, so a null pointer is simply skipped.
void SetWritten(bool* flag, bool value) {
  if (flag) *flag = value;
}

// Reads every row of an open result set; false when one cannot be read.
template <typename Row>
bool ReadAll(CDailyDB& daily, CNoxRecordset& rs, std::vector<Row>* rows) {
  // Rows are appended, so callers clear the vector first. When a row cannot be read, the ones read
  // before it stay in the vector, and only the return value tells that the list is incomplete.
  return datalayer::ForEachRow(rs, [&] {
    // A fresh zeroed record for each row keeps values of the previous row from leaking into this
    // one.
    Row row{};
    if (!daily.RsToVar(rs, row)) return false;
    rows->push_back(row);
    return true;
  });
}

}  // namespace

// --- Selecting ----------------------------------------------------------------------------------

bool CDailyDB::SelectDailyDiet(CNoxRecordset& rs, WORD programID, DWORD date, WORD mealType, const char* foodName) {
  // FormatStatement answers only whether the formatting worked. The text itself stays with the
  // data layer, so SelectRows gets the flag and no clause, and no other statement may be formatted
  // between the last FormatStatement and SelectRows.
  bool formatted = datalayer::FormatStatement("%s", "");
  NameForms name;
  // The order of these tests is the narrowing rule. Plan 0 adds no condition and ignores the other
  // arguments. Plan 3 with date 0 and meal 2 gives "where DietProgramID = 3", so the meal is
  // ignored too, because no date was given before it.
  if (programID == 0) {
  } else if (date == 0) {
    formatted = datalayer::FormatStatement("where %s = %u", "DietProgramID", unsigned{programID});
  } else if (mealType == 0) {
    // Meal type 0 is kMealAll, so this is the whole day; a food name passed along with it is not
    // looked at.
    formatted = datalayer::FormatStatement("where %s = %u and %s = %ld", "DietProgramID", unsigned{programID},
                                           "DietDate", long{date});
  } else if (!HasName(foodName)) {
    formatted = datalayer::FormatStatement("where %s = %u and %s = %ld and %s = %u", "DietProgramID",
                                           unsigned{programID}, "DietDate", long{date}, "DietMealType",
                                           unsigned{mealType});
  } else {
    // A name that cannot be escaped returns before SelectRows is reached. Closing the set here
    // keeps the promise that it is closed after a failure, even if the caller passed in one that
    // was still open.
    rs.Close();
    if (!PrepareNameForms(foodName, 0, &name)) return datalayer::ReportQuoteFailure(ErrorText);
    // The brackets around the two name tests are needed. AND binds tighter than OR, so without
    // them the padded name would match rows of any plan, day and meal.
    formatted = datalayer::FormatStatement(
        "where %s = %u and %s = %ld and %s = %u and (%s = '%s' or %s = '%s')", "DietProgramID", unsigned{programID},
        "DietDate", long{date}, "DietMealType", unsigned{mealType}, "DietFoodName", name.plain, "DietFoodName",
        name.padded);
  }
  return datalayer::SelectRows(Database, ErrorText, rs, kDiet, formatted, nullptr, kDietSelectPrefix,
                               kDietSelectSentence);
}

// The same narrowing as for food, one step shorter because exercise rows have no meal: plan, then
// date, then name.
bool CDailyDB::SelectDailyExer(CNoxRecordset& rs, WORD programID, DWORD date, const char* exerciseName) {
  bool formatted = datalayer::FormatStatement("%s", "");
  NameForms name;
  if (programID == 0) {
  } else if (date == 0) {
    formatted = datalayer::FormatStatement("WHERE %s =%u ", "ExerProgramID", unsigned{programID});
  } else if (!HasName(exerciseName)) {
    formatted = datalayer::FormatStatement("WHERE %s = %u and %s = %ld ", "ExerProgramID", unsigned{programID},
                                           "ExerDate", long{date});
  } else {
    // Closed first for the same reason as in SelectDailyDiet: the early return below must not
    // leave an old result open.
    rs.Close();
    if (!PrepareNameForms(exerciseName, 0, &name)) return datalayer::ReportQuoteFailure(ErrorText);
    // As with food, the brackets tie both name forms to this plan and date.
    formatted = datalayer::FormatStatement("WHERE %s = %u and %s = %ld and (%s = '%s' or %s = '%s')",
                                           "ExerProgramID", unsigned{programID}, "ExerDate", long{date},
                                           "ExerExerciseName", name.plain, "ExerExerciseName", name.padded);
  }
  return datalayer::SelectRows(Database, ErrorText, rs, kExer, formatted, nullptr, kExerSelectPrefix,
                               kExerSelectSentence);
}

bool CDailyDB::SelectDailyExerByName(CNoxRecordset& rs, const char* exerciseName) {
  bool formatted = datalayer::FormatStatement("%s", "");
  if (HasName(exerciseName)) {
    NameForms name;
    // This early return also bypasses SelectRows, so the set is closed before the name is
    // prepared.
    rs.Close();
    if (!PrepareNameForms(exerciseName, 0, &name)) return datalayer::ReportQuoteFailure(ErrorText);
    formatted = datalayer::FormatStatement("WHERE (%s = '%s' or %s = '%s')", "ExerExerciseName", name.plain,
                                           "ExerExerciseName", name.padded);
  }
  return datalayer::SelectRows(Database, ErrorText, rs, kExer, formatted, nullptr, kExerSelectPrefix,
                               kExerSelectSentence);
}

// Passing kMealAll and no name stops the narrowing at the day. The zero rules of the select still
// apply: date 0 reads all days of the plan, and plan 0 the whole table. After a failure `rows` may
// hold part of the rows.
bool CDailyDB::ReadDietRows(WORD programID, DWORD date, std::vector<DailyDietRec>& rows) {
  rows.clear();
  CNoxRecordset rs;
  return SelectDailyDiet(rs, programID, date, kMealAll, nullptr) && ReadAll(*this, rs, &rows);
}

// Works like ReadDietRows, with the missing name ending the narrowing at the day.
bool CDailyDB::ReadExerRows(WORD programID, DWORD date, std::vector<DailyExerRec>& rows) {
  rows.clear();
  CNoxRecordset rs;
  return SelectDailyExer(rs, programID, date, nullptr) && ReadAll(*this, rs, &rows);
}

bool CDailyDB::GetDailyNutrientTotals(NutrientTotal* totals, WORD programID, DWORD date) {
  // Date 0 is refused because the select would take it as "all days" and the sums would no longer
  // belong to one day.
  if (!totals || date == 0) return false;
  CNoxRecordset rs;
  if (!SelectDailyDiet(rs, programID, date, kMealAll, nullptr)) return false;
  // The order here is a contract: RecommendedDailyValue uses the same indexes, so a nutrient moved
  // in one place must move in the other. Names and units are copied into 6-byte fields, which
  // leaves 5 characters and the terminator; "Chole" and "Sugar" already fill them. The member
  // pointers let one loop add up all the amounts.
  static constexpr struct {
    const char* name;
    const char* unit;
    float DailyDietRec::*amount;
  } kTotals[kNutrientTotalCount] = {
      {"Fat", "g", &DailyDietRec::DietFat},           {"SFat", "g", &DailyDietRec::DietSaturatedFat},
      {"Chole", "mg", &DailyDietRec::DietCholesterol}, {"Na", "mg", &DailyDietRec::DietSodium},
      {"Cb", "g", &DailyDietRec::DietCarbohydrates},  {"Fib", "g", &DailyDietRec::DietFiber},
      {"Pr", "g", &DailyDietRec::DietProtein},        {"Sugar", "g", &DailyDietRec::DietSugar},
  };
  // Labels and zeros are set only after the select worked, so a failed select leaves the caller's
  // array as it was. A day without food rows ends with labelled totals of 0.
  for (int i = 0; i < kNutrientTotalCount; ++i) {
    std::strcpy(totals[i].Name, kTotals[i].name);
    std::strcpy(totals[i].Unit, kTotals[i].unit);
    totals[i].Amount = 0;
  }
  return datalayer::ForEachRow(rs, [&] {
    DailyDietRec row{};
    if (!RsToVar(rs, row)) return false;
    // The stored amounts are for the whole quantity eaten, so they are added as they are, without
    // multiplying by DietQuantity. If a later row cannot be read, the totals hold the sums up to
    // that row and the method answers false.
    for (int i = 0; i < kNutrientTotalCount; ++i) totals[i].Amount += row.*kTotals[i].amount;
    return true;
  });
}

// Both limits belong to the valid range: 500 and 5000 are kept, 499 and 5001 give the default. A
// level between the steps, such as 1750, is kept and not rounded to a step.
WORD DailyValueLevel(WORD planLevel) {
  return planLevel < kLowestCalorieLevel || planLevel > kHighestCalorieLevel ? kDefaultCaloriesLevel : planLevel;
}

// For a level of 2500, fat is 81.25 + 0.5 = 81.75, cut to 81, and protein is 63.75 + 0.5 = 64.25,
// cut to 64. The result fits a WORD for any level: even 65535 gives only 9830 for carbohydrates,
// the largest factor.
WORD RecommendedDailyValue(int index, WORD level) {
  // Amounts per calorie of the diet, rounded half up to whole units; cholesterol and sodium have
  // a fixed ceiling whatever the diet.
  switch (index) {
    case 0: return static_cast<WORD>(level * 0.0325 + 0.5);  // fat, g
    case 1: return static_cast<WORD>(level * 0.01 + 0.5);    // saturated fat, g
    case 2: return 300;                                      // cholesterol, mg
    case 3: return 2400;                                     // sodium, mg
    case 4: return static_cast<WORD>(level * 0.15 + 0.5);    // carbohydrates, g
    case 5: return static_cast<WORD>(level * 0.0125 + 0.5);  // fibre, g
    case 6: return static_cast<WORD>(level * 0.0255 + 0.5);  // protein, g
    default: return 0;
  }
}

// --- Writing rows -------------------------------------------------------------------------------

bool CDailyDB::WriteDietRow(const DailyDietRec& newRec, const DailyDietRec& oldRec) {
  // The new name uses slot 0 and the old one slot 1, because both must be intact when the
  // statement is formatted below. With one slot for both, the second call would overwrite the
  // first name.
  const char* newName = datalayer::PrepareName(0, newRec.DietFoodName, true);
  NameForms oldName;
  if (!PrepareNameForms(oldRec.DietFoodName, 1, &oldName) || !newName) return datalayer::ReportQuoteFailure(ErrorText);
  // The row is found by its old plan, date, meal and name, not by ID, so `oldRec` must hold these
  // as stored; changing them in `newRec` moves the row to another day or meal. Column names are
  // arguments too, so a new column needs its pair in the format and two arguments at the same
  // position. Each NumberText is a temporary that lives until the end of this statement, so its
  // text must not be kept in a pointer for later use.
  const bool formatted = datalayer::FormatStatement(
      "UPDATE %s SET %s = %u,%s = %ld,%s = %u,%s = '%s',%s = %u,%s = %u,%s = %s,%s = %u,%s = %s,%s = %s,%s = %s,%s = "
      "%s,%s = %s,%s = %s,%s = %s,%s = %s,%s = %s  WHERE %s =%u AND %s = %ld  AND %s =%u AND (%s = '%s' or %s = "
      "'%s')",
      kDiet, "DietProgramID", unsigned{newRec.DietProgramID}, "DietDate", long{newRec.DietDate}, "DietMealType",
      unsigned{newRec.DietMealType}, "DietFoodName", newName, "DietFoodGroupID", unsigned{newRec.DietFoodGroupID},
      "DietFoodSubGroupID", unsigned{newRec.DietFoodSubGroupID}, "DietQuantity",
      datalayer::NumberText(newRec.DietQuantity).text, "Units", unsigned{newRec.Units}, "DietCalories",
      datalayer::NumberText(newRec.DietCalories).text, "DietFat", datalayer::NumberText(newRec.DietFat).text, "DietSaturatedFat",
      datalayer::NumberText(newRec.DietSaturatedFat).text, "DietProtein", datalayer::NumberText(newRec.DietProtein).text,
      "DietCarbohydrates", datalayer::NumberText(newRec.DietCarbohydrates).text, "DietFiber", datalayer::NumberText(newRec.DietFiber).text,
      "DietSugar", datalayer::NumberText(newRec.DietSugar).text, "DietCholesterol", datalayer::NumberText(newRec.DietCholesterol).text,
      "DietSodium", datalayer::NumberText(newRec.DietSodium).text, "DietProgramID", unsigned{oldRec.DietProgramID}, "DietDate",
      long{oldRec.DietDate}, "DietMealType", unsigned{oldRec.DietMealType}, "DietFoodName", oldName.plain,
      "DietFoodName", oldName.padded);
  return datalayer::RunStatement(Database, ErrorText, datalayer::StatementKind::kUpdate, formatted,
                                 "Error:Update record in 'DailyDiet' failure! The details is: ",
                                 "Update daily diet error! Please try again!");
}

bool CDailyDB::WriteExerRow(const DailyExerRec& newRec, const DailyExerRec& oldRec) {
  // Slots are shared out as in WriteDietRow: 0 for the new name, 1 for the old.
  const char* newName = datalayer::PrepareName(0, newRec.ExerExerciseName, true);
  NameForms oldName;
  if (!PrepareNameForms(oldRec.ExerExerciseName, 1, &oldName) || !newName) {
    return datalayer::ReportQuoteFailure(ErrorText);
  }
  // The key here is the old plan, date and exercise name. ID is not among the columns set, so the
  // row keeps its own.
  const bool formatted = datalayer::FormatStatement(
      "UPDATE  %s SET %s = %u,%s = '%s',%s = %ld,%s = %u,%s = %u,%s = %s,%s = %s WHERE %s = %u AND %s = %ld AND (%s "
      "= '%s' or %s = '%s')",
      kExer, "ExerProgramID", unsigned{newRec.ExerProgramID}, "ExerExerciseName", newName, "ExerDate",
      long{newRec.ExerDate}, "ExerExerciseGroupID", unsigned{newRec.ExerExerciseGroupID}, "ExerExerciseSubGroupID",
      unsigned{newRec.ExerExerciseSubGroupID}, "ExerTimeSpent", datalayer::NumberText(newRec.ExerTimeSpent).text,
      "ExerCaloriesBurnt", datalayer::NumberText(newRec.ExerCaloriesBurnt).text, "ExerProgramID",
      unsigned{oldRec.ExerProgramID}, "ExerDate", long{oldRec.ExerDate}, "ExerExerciseName", oldName.plain,
      "ExerExerciseName", oldName.padded);
  return datalayer::RunStatement(Database, ErrorText, datalayer::StatementKind::kUpdate, formatted,
                                 "Error:Update record in 'DailyExer' failure! The details is: ",
                                 "Update daily exercise error! Please try again!");
}

// --- Adding -------------------------------------------------------------------------------------

bool CDailyDB::StoreDietRow(const DailyDietRec& rec) {
  // A zero would not just store an odd row. The select below stops narrowing at a zero, so it
  // could find a row of another day or meal, and this food would be merged into that one.
  if (rec.DietProgramID == 0 || rec.DietDate == 0 || rec.DietMealType == 0) {
    datalayer::ReportFailure(ErrorText, kDietInsertPrefix, "the plan, the date and the meal must be given",
                             kDietInsertSentence);
    return false;
  }
  // Checked before the select so that a name that cannot be escaped is reported as such; inside
  // the select the same failure would be covered by the general lookup sentence. The pointer is
  // not kept.
  if (!datalayer::PrepareName(0, rec.DietFoodName, true)) return datalayer::ReportQuoteFailure(ErrorText);
  DailyDietRec existing{};
  bool exists = false;
  {
    // The inner block ends the result set's life before the insert or update runs on the same
    // table.
    CNoxRecordset rs;
    if (!SelectDailyDiet(rs, rec.DietProgramID, rec.DietDate, rec.DietMealType, rec.DietFoodName)) {
      datalayer::ReportFailure(ErrorText, "Error: select data in DailyDiet failed.", nullptr,
                               "Look for daily diet failure!");
      return false;
    }
    exists = rs.GetRecordCount() > 0;
    if (exists && !RsToVar(rs, existing)) return false;
  }
  if (!exists) {
    // 0 is GetNextID's answer for failure, so it must not reach the insert as an id.
    const DWORD id = GetNextID(kDietTable);
    if (id == 0) {
      datalayer::ReportFailure(ErrorText, kDietInsertPrefix, kNoRowIdText, kDietInsertSentence);
      return false;
    }
    // Prepared again because the select has used slot 0 since the first check. That check already
    // passed for the same name.
    const char* name = datalayer::PrepareName(0, rec.DietFoodName, true);
    // The insert names no columns, so its 18 values must stand in the order of the table's
    // columns, with the new id last.
    const bool formatted = datalayer::FormatStatement(
        "INSERT INTO  %s  VALUES(%u,%ld,%u,'%s',%u,%u,%s,%u,%s,%s,%s,%s,%s,%s,%s,%s,%s,%ld)", kDiet,
        unsigned{rec.DietProgramID}, long{rec.DietDate}, unsigned{rec.DietMealType}, name,
        unsigned{rec.DietFoodGroupID}, unsigned{rec.DietFoodSubGroupID}, datalayer::NumberText(rec.DietQuantity).text,
        unsigned{rec.Units}, datalayer::NumberText(rec.DietCalories).text, datalayer::NumberText(rec.DietFat).text,
        datalayer::NumberText(rec.DietSaturatedFat).text, datalayer::NumberText(rec.DietProtein).text,
        datalayer::NumberText(rec.DietCarbohydrates).text, datalayer::NumberText(rec.DietFiber).text, datalayer::NumberText(rec.DietSugar).text,
        datalayer::NumberText(rec.DietCholesterol).text, datalayer::NumberText(rec.DietSodium).text, long{id});
    return datalayer::RunStatement(Database, ErrorText, datalayer::StatementKind::kInsert, formatted,
                                   kDietInsertPrefix, kDietInsertSentence);
  }
  // Starting from the stored row keeps its plan, date, meal, name, food group and unit; only the
  // amounts grow. The untouched `existing` then serves as the key of the update.
  DailyDietRec merged = existing;
  MergeDietRow(merged, rec);
  return WriteDietRow(merged, existing);
}

bool CDailyDB::AddDailyDiet(const DailyDietRec& rec, bool* rowWritten) {
  SetWritten(rowWritten, false);
  if (!StoreDietRow(rec)) return false;
  // Set before the recount on purpose. False with the flag true means the food is stored and only
  // the summary failed; adding it again would merge it a second time, turning a quantity of 1 into
  // 2.
  SetWritten(rowWritten, true);
  // The day is recomputed from its rows, so the row was written without adjusting the summary.
  return RecalcDailySummary(rec.DietProgramID, rec.DietDate);
}

bool CDailyDB::StoreExerRow(const DailyExerRec& rec) {
  // Refused for the same reason as in StoreDietRow: with a zero the select would widen and could
  // offer a row of another day for the merge.
  if (rec.ExerProgramID == 0 || rec.ExerDate == 0) {
    datalayer::ReportFailure(ErrorText, kExerInsertPrefix, "the plan and the date must be given",
                             kExerInsertSentence);
    return false;
  }
  if (!datalayer::PrepareName(0, rec.ExerExerciseName, true)) return datalayer::ReportQuoteFailure(ErrorText);
  DailyExerRec existing{};
  bool exists = false;
  {
    // As for food, the result set is gone before the table is written.
    CNoxRecordset rs;
    if (!SelectDailyExer(rs, rec.ExerProgramID, rec.ExerDate, rec.ExerExerciseName)) {
      datalayer::ReportFailure(ErrorText, "Error: select data in DailyExer failed.", nullptr,
                               "Some error occurred in record lookup, please try again!");
      return false;
    }
    exists = rs.GetRecordCount() > 0;
    if (exists && !RsToVar(rs, existing)) return false;
  }
  if (!exists) {
    const DWORD id = GetNextID(kExerTable);
    if (id == 0) {
      datalayer::ReportFailure(ErrorText, kExerInsertPrefix, kNoRowIdText, kExerInsertSentence);
      return false;
    }
    const char* name = datalayer::PrepareName(0, rec.ExerExerciseName, true);
    // Eight values in the table's column order. Here the name comes before the date, unlike in the
    // food table.
    const bool formatted = datalayer::FormatStatement(
        "INSERT INTO %s VALUES(%u,'%s',%ld,%u,%u,%s,%s,%ld)", kExer, unsigned{rec.ExerProgramID}, name,
        long{rec.ExerDate}, unsigned{rec.ExerExerciseGroupID}, unsigned{rec.ExerExerciseSubGroupID},
        datalayer::NumberText(rec.ExerTimeSpent).text, datalayer::NumberText(rec.ExerCaloriesBurnt).text, long{id});
    return datalayer::RunStatement(Database, ErrorText, datalayer::StatementKind::kInsert, formatted,
                                   kExerInsertPrefix, kExerInsertSentence);
  }
  // Logging an exercise twice on a day gives one row: a time of 30 with 200 calories and a time of
  // 15 with 100 become 45 and 300.
  DailyExerRec merged = existing;
  MergeExerRow(merged, rec);
  return WriteExerRow(merged, existing);
}

bool CDailyDB::AddDailyExer(const DailyExerRec& rec, bool* rowWritten) {
  SetWritten(rowWritten, false);
  if (!StoreExerRow(rec)) return false;
  SetWritten(rowWritten, true);
  // The recount also succeeds for a day without a summary row, so exercise can be logged before
  // the day has one.
  return RecalcDailySummary(rec.ExerProgramID, rec.ExerDate);
}

void CDailyDB::MergeDietRow(DailyDietRec& into, const DailyDietRec& from) const {
  // The condition covers both the equal units and the missing calculator; only otherwise is the
  // quantity converted, from the unit of `from` into that of `into`. The unit of the stored row
  // therefore stays.
  into.DietQuantity += from.Units == into.Units || !Calculator
                           ? from.DietQuantity
                           : Calculator->ConvertUnit(from.DietQuantity, from.Units, into.Units);
  // Nutrients need no conversion: they are amounts for the whole quantity, whatever unit it was
  // given in.
  AddNutrients(into, from);
}

void CDailyDB::MergeExerRow(DailyExerRec& into, const DailyExerRec& from) const {
  into.ExerTimeSpent += from.ExerTimeSpent;
  into.ExerCaloriesBurnt += from.ExerCaloriesBurnt;
}

// --- Deleting -----------------------------------------------------------------------------------

namespace {

// Takes each deleted row's calories out of its day; the first failure is reported with `sentence`.
template <typename Row>
bool TakeOutOfTheirDays(CDailyDB& daily, const std::vector<Row>& rows, const char* sentence) {
  // A delete with date 0 or plan 0 can cover many days, so each row is taken out of the day named
  // by its own plan and date. The loop stops at the first failure, leaving the days of the
  // remaining rows unadjusted although their rows are already deleted.
  for (const Row& row : rows) {
    if (!daily.DailySumy_ChangeByDietExer(row, false)) {
      datalayer::ReportFailure(daily.ErrorText, kAfterDeletePrefix, daily.Database.GetErrorText(), sentence);
      return false;
    }
  }
  return true;
}

}  // namespace

bool CDailyDB::DeleteDailyDiet(WORD programID, DWORD date, WORD mealType, const char* foodName, bool* rowsDeleted) {
  SetWritten(rowsDeleted, false);
  std::vector<DailyDietRec> rows;
  if (!DeleteDietRows(programID, date, mealType, foodName, rows)) return false;
  // True means that the delete ran, not that it found something. When no row matched, the list is
  // empty, nothing is adjusted and the method answers true.
  SetWritten(rowsDeleted, true);
  return TakeOutOfTheirDays(*this, rows, "Some error occurred after delete daily diet record, Please try again!");
}

bool CDailyDB::DeleteDietRows(WORD programID, DWORD date, WORD mealType, const char* foodName,
                              std::vector<DailyDietRec>& rows) {
  rows.clear();
  // Every row that goes must be known first, or its calories would stay in its day.
  {
    // The set is closed at the end of this block, before the delete runs. If the delete then
    // fails, `rows` still lists rows that were not removed, so callers must go by the return
    // value.
    CNoxRecordset rs;
    if (!SelectDailyDiet(rs, programID, date, mealType, foodName) || !ReadAll(*this, rs, &rows)) return false;
  }
  bool formatted = datalayer::FormatStatement("%s", "");
  // These branches must mirror those of SelectDailyDiet, or the rows answered would differ from
  // the rows deleted. Mind the wide cases: plan 0 empties the table for all plans, and date 0
  // removes all food rows of the plan.
  if (programID == 0) {
  } else if (date == 0) {
    formatted = datalayer::FormatStatement("WHERE %s = %u ", "DietProgramID", unsigned{programID});
  } else if (mealType == 0) {
    formatted = datalayer::FormatStatement("WHERE %s =%u AND %s =%ld", "DietProgramID", unsigned{programID},
                                           "DietDate", long{date});
  } else if (!HasName(foodName)) {
    formatted = datalayer::FormatStatement("WHERE %s =%u AND %s =%ld AND %s = %u", "DietProgramID",
                                           unsigned{programID}, "DietDate", long{date}, "DietMealType",
                                           unsigned{mealType});
  } else {
    NameForms name;
    if (!PrepareNameForms(foodName, 0, &name)) return datalayer::ReportQuoteFailure(ErrorText);
    // The brackets matter even more here than in the select: without them the padded name would
    // delete that food from other plans and days.
    formatted = datalayer::FormatStatement(
        "WHERE %s =%u AND %s =%ld AND %s = %u AND (%s = '%s' or %s = '%s')", "DietProgramID", unsigned{programID},
        "DietDate", long{date}, "DietMealType", unsigned{mealType}, "DietFoodName", name.plain, "DietFoodName",
        name.padded);
  }
  if (!datalayer::DeleteRows(Database, ErrorText, kDiet, formatted,
                             "Error:Delete record in 'DailyDiet' failure! The details is: ",
                             "Delete daily diet error! Please try again!")) {
    return false;
  }
  return true;
}

bool CDailyDB::DeleteDailyExer(WORD programID, DWORD date, const char* exerciseName, bool* rowsDeleted) {
  SetWritten(rowsDeleted, false);
  std::vector<DailyExerRec> rows;
  if (!DeleteExerRows(programID, date, exerciseName, rows)) return false;
  // As for food, set once the delete has run, so a later false with this flag true means that only
  // the summary adjustment failed.
  SetWritten(rowsDeleted, true);
  return TakeOutOfTheirDays(*this, rows, "Some error occurred after delete daily exercise, pleas try again!");
}

bool CDailyDB::DeleteExerRows(WORD programID, DWORD date, const char* exerciseName, std::vector<DailyExerRec>& rows) {
  rows.clear();
  {
    // The rows are read before they go because their calories, plans and dates are needed
    // afterwards to adjust the days.
    CNoxRecordset rs;
    if (!SelectDailyExer(rs, programID, date, exerciseName) || !ReadAll(*this, rs, &rows)) return false;
  }
  bool formatted = datalayer::FormatStatement("%s", "");
  // Kept in step with SelectDailyExer, including its wide cases: plan 0 removes the exercise rows
  // of all plans, date 0 those of the whole plan.
  if (programID == 0) {
  } else if (date == 0) {
    formatted = datalayer::FormatStatement("WHERE %s = %u ", "ExerProgramID", unsigned{programID});
  } else if (!HasName(exerciseName)) {
    formatted = datalayer::FormatStatement("WHERE %s = %u AND %s = %ld", "ExerProgramID", unsigned{programID},
                                           "ExerDate", long{date});
  } else {
    NameForms name;
    if (!PrepareNameForms(exerciseName, 0, &name)) return datalayer::ReportQuoteFailure(ErrorText);
    formatted = datalayer::FormatStatement("WHERE %s = %u AND %s = %ld AND (%s = '%s' or %s = '%s')",
                                           "ExerProgramID", unsigned{programID}, "ExerDate", long{date},
                                           "ExerExerciseName", name.plain, "ExerExerciseName", name.padded);
  }
  if (!datalayer::DeleteRows(Database, ErrorText, kExer, formatted,
                             "Error:Delete record in 'DailyExer' failure! The details is: ",
                             "Delete daily exercise error! Please try again!")) {
    return false;
  }
  return true;
}

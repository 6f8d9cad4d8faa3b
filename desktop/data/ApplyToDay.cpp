// A whole meal, exercise set or schedule day logged into a day in one step, item by item through
// the single-row operations: a meal's or a set's rows alone (the day service writes the summary
// after them), a schedule day's rows each with the day's summary kept in step.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "desktop/data/Calculator.h"
#include "desktop/data/DailyDB.h"
#include "desktop/data/ExerDB.h"
#include "desktop/data/FoodDB.h"
#include "desktop/data/Nutrients.h"
#include "desktop/data/Statements.h"
#include "desktop/data/UserDB.h"

namespace {

constexpr char kEarlierSentence[] = "Current date is earlier than plan start date!";
constexpr char kLaterSentence[] = "Current date is later than plan end date!";

// A food of a meal or of a schedule day into the template; the template's plan, date and meal
// stay.
template <typename Item>
void FillDiet(DailyDietRec& row, const Item& item) {
  std::snprintf(row.DietFoodName, sizeof row.DietFoodName, "%s", item.FoodName);
  row.DietFoodGroupID = item.FoodGroupID;
  row.DietFoodSubGroupID = item.FoodSubGroupID;
  row.DietQuantity = item.Quantity;
  row.Units = item.Units;
  CopyNutrients(row, item);
}

// An exercise of a set or of a schedule day, its calories per kg turned into those of `weight`.
template <typename Item>
void FillExer(DailyExerRec& row, const Item& item, float weight) {
  std::snprintf(row.ExerExerciseName, sizeof row.ExerExerciseName, "%s", item.ExerciseName);
  row.ExerExerciseGroupID = item.ExerciseGroupID;
  row.ExerExerciseSubGroupID = item.ExerciseSubGroupID;
  row.ExerTimeSpent = item.TimeSpent;
  row.ExerCaloriesBurnt = weight * item.CaloriesBurnt;
}

// The two passes of a meal or a set. `fill` reads the item under the cursor into the template,
// `add` adds it and says whether its row was written, `merge` folds it into the day's row of the
// same food or exercise. Only items whose row was not written are merged, so none is counted
// twice when the first pass wrote its row but failed afterwards. *added tells whether the first
// pass wrote a row.
template <typename Fill, typename Add, typename Merge>
void LogItems(CNoxRecordset& items, Fill fill, Add add, bool* added, Merge merge) {
  const auto moveTo = [&](std::uint16_t position) {
    return NoxMoveCursorTo(items.GetResultSet(), static_cast<std::int16_t>(position)) == NOX_OK && fill();
  };
  std::vector<std::uint16_t> retry;
  const std::uint16_t count = items.GetRecordCount();
  for (std::uint16_t i = 0; i < count; ++i) {
    if (!moveTo(i)) continue;
    bool written = false;
    if (!add(&written) && !written) retry.push_back(i);
    if (written) *added = true;
  }
  for (const std::uint16_t position : retry) {
    if (moveTo(position)) merge();
  }
}

}  // namespace

bool CDailyDB::StoreMealRows(const DailyDietRec& rec, short mealId, bool* added) {
  *added = false;
  static constexpr char kIncompleteSentence[] =
      "Insert Meal failure - meal information is not complete. Please try again!";
  const char* missing = rec.DietProgramID == 0  ? "ProgramID cant't Be Null"
                        : rec.DietMealType == 0 ? "MealType cant't Be Null"
                        : rec.DietDate == 0     ? "Date cant't Be Null"
                        : !FoodDatabase         ? "no food database"
                                                : nullptr;
  if (missing) {
    datalayer::ReportFailure(ErrorText, "Error:Select record in 'DailySummary' failure! The details is: ", missing,
                             kIncompleteSentence);
    return false;
  }
  CNoxRecordset items;
  if (!FoodDatabase->SelectMealItem(items, mealId)) return false;
  DailyDietRec row = rec;
  LogItems(
      items,
      [&] {
        MealItemRec item{};
        if (!FoodDatabase->RsToVar(items, item)) return false;
        FillDiet(row, item);
        return true;
      },
      [&](bool* written) {
        *written = StoreDietRow(row);
        return *written;
      },
      added,
      [&] {
        DailyDietRec existing{};
        {
          CNoxRecordset rs;
          if (!SelectDailyDiet(rs, row.DietProgramID, row.DietDate, row.DietMealType, row.DietFoodName) ||
              rs.GetRecordCount() == 0 || !RsToVar(rs, existing)) {
            return;
          }
        }
        // The merged row takes the item's unit.
        DailyDietRec merged = row;
        MergeDietRow(merged, existing);
        if (!WriteDietRow(merged, existing)) {
          datalayer::ReportFailure(ErrorText, "At least one daiy diet update failure! The details is:",
                                   Database.GetErrorText(),
                                   "At least one daiy diet record update failure! Pleas try again!");
        }
      });
  return true;
}

bool CDailyDB::StoreExerciseSetRows(const DailyExerRec& rec, short suitId, float weight, bool* added) {
  *added = false;
  const char* missing = rec.ExerDate == 0        ? "Date Can't be NULL"
                        : rec.ExerProgramID == 0 ? "ProgramID can't be NULL"
                        : weight == 0            ? "current weight can't be 0 kg"
                        : !ExerciseDatabase      ? "no exercise database"
                                                 : nullptr;
  if (missing) {
    datalayer::ReportFailure(ErrorText, missing, nullptr, "Exercise set information is not complete, please check!");
    return false;
  }
  CNoxRecordset items;
  if (!ExerciseDatabase->SelectExerciseSuitItem(items, suitId)) return false;
  DailyExerRec row = rec;
  LogItems(
      items,
      [&] {
        ExerciseSuitItemRec item{};
        if (!ExerciseDatabase->RsToVar(items, item)) return false;
        FillExer(row, item, weight);
        return true;
      },
      [&](bool* written) {
        *written = StoreExerRow(row);
        return *written;
      },
      added,
      [&] {
        DailyExerRec existing{};
        {
          CNoxRecordset rs;
          if (!SelectDailyExer(rs, row.ExerProgramID, row.ExerDate, row.ExerExerciseName) ||
              rs.GetRecordCount() == 0 || !RsToVar(rs, existing)) {
            return;
          }
        }
        DailyExerRec merged = row;
        MergeExerRow(merged, existing);
        // The second pass does what it can: a row it cannot merge stays as the first pass left
        // it, with the failure logged and its sentence in ErrorText.
        static_cast<void>(WriteExerRow(merged, existing));
      });
  return true;
}

bool CDailyDB::ApplyDietScheduleDay(DWORD date, WORD dayNo, const ProgramRec& plan, WORD scheduleID,
                                    std::vector<DietScheduleItemRec>* skipped) {
  skipped->clear();
  if (date < plan.StartDate || date > plan.EndDate) {
    datalayer::SetErrorText(ErrorText, date < plan.StartDate ? kEarlierSentence : kLaterSentence);
    return false;
  }
  if (!UserDatabase) return false;
  CNoxRecordset items;
  if (!UserDatabase->SelectDietScheduleItemsOfDay(items, scheduleID, dayNo)) return false;
  // Every item is read before the first is added, so that an item that cannot be read leaves the
  // day as it was and the day can be applied again whole.
  std::vector<DailyDietRec> rows;
  const bool read = datalayer::ForEachRow(items, [&] {
    DietScheduleItemRec item{};
    if (!UserDatabase->RsToVar(items, &item)) return false;
    if (item.Quantity < 0) {
      skipped->push_back(item);
      return true;
    }
    DailyDietRec& row = rows.emplace_back();
    row.DietProgramID = plan.ProgramID;
    row.DietDate = date;
    row.DietMealType = item.MealType;
    FillDiet(row, item);
    return true;
  });
  if (!read) return false;
  for (const DailyDietRec& row : rows) {
    if (!AddDailyDiet(row)) return false;
  }
  return true;
}

bool CDailyDB::ApplyExerciseScheduleDay(DWORD date, WORD dayNo, const ProgramRec& plan, WORD scheduleID,
                                        float weight) {
  if (date < plan.StartDate) {
    datalayer::ReportFailure(ErrorText, "Daily Exer:Insert date cant't be earlier than program start date", nullptr,
                             kEarlierSentence);
    return false;
  }
  if (date > plan.EndDate) {
    datalayer::ReportFailure(ErrorText, "Daily Exer:Insert date cant't be later than program end date", nullptr,
                             kLaterSentence);
    return false;
  }
  if (!UserDatabase) return false;
  CNoxRecordset items;
  if (!UserDatabase->SelectExerciseScheduleItemsOfDay(items, scheduleID, dayNo)) return false;
  std::vector<DailyExerRec> rows;
  const bool read = datalayer::ForEachRow(items, [&] {
    ExerciseScheduleItemRec item{};
    if (!UserDatabase->RsToVar(items, &item)) return false;
    DailyExerRec& row = rows.emplace_back();
    row.ExerProgramID = plan.ProgramID;
    row.ExerDate = date;
    FillExer(row, item, weight);
    return true;
  });
  if (!read) return false;
  for (const DailyExerRec& row : rows) {
    if (!AddDailyExer(row)) return false;
  }
  return true;
}

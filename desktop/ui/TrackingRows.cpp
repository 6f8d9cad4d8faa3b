/*
 * Turns stored food rows into list view text, makes the day service for the current plan, and
 * keeps what a tracking dialog's last operation answered. AppendDietItem asks DietFieldText for
 * one text per requested field, which looks names up through the calculator or CDailyDB and
 * formats the numbers. The service is built anew from theDataManager on each call, so it starts
 * from the user, plan and day current at that moment.
 */
#include "desktop/ui/TrackingRows.h"

#include "desktop/data/DataManager.h"
#include "desktop/data/ProgramFiles.h"
#include "desktop/ui/DialogParts.h"
#include "desktop/ui/EditorFields.h"
#include "desktop/ui/PageFrame.h"

std::string UnitName(WORD unitId) {
  const UnitRec* unit = theDataManager.Calculator.FindUnit(unitId);
  return unit ? unit->Name : "";
}

std::string DietFieldText(const DailyDietRec& row, DietField field) {
  switch (field) {
    case DietField::kName:
      return DisplayName(row.DietFoodName);
    case DietField::kMealType: {
      char name[10] = {};
      return CDailyDB::GetMealTypeName(row.DietMealType, name) ? name : "";
    }
    case DietField::kUnit:
      return UnitName(row.Units);
    case DietField::kAmount:
      return NumberAsText(row.DietQuantity, 2);
    case DietField::kCalories:
      return NumberAsText(row.DietCalories, 2);
    case DietField::kFat:
      return NumberAsText(row.DietFat, 2);
    case DietField::kSaturatedFat:
      return NumberAsText(row.DietSaturatedFat, 2);
    case DietField::kProtein:
      return NumberAsText(row.DietProtein, 2);
    case DietField::kCarbohydrates:
      return NumberAsText(row.DietCarbohydrates, 2);
    case DietField::kFiber:
      return NumberAsText(row.DietFiber, 2);
    case DietField::kSugar:
      return NumberAsText(row.DietSugar, 2);
    case DietField::kCholesterol:
      return NumberAsText(row.DietCholesterol, 2);
    case DietField::kSodium:
      return NumberAsText(row.DietSodium, 2);
  }
  return "";
}

void AppendDietItem(CListCtrl& list, const DailyDietRec& row, std::span<const DietField> fields) {
  // InsertItem fills only the first column, so the loop starts at 1. With the fields kName, kUnit
  // and kAmount, the name is inserted and columns 1 and 2 are set afterwards.
  const int item = list.InsertItem(list.GetItemCount(), fields.empty() ? "" : DietFieldText(row, fields[0]).c_str());
  for (std::size_t i = 1; i < fields.size(); ++i) {
    list.SetItemText(item, static_cast<int>(i), DietFieldText(row, fields[i]).c_str());
  }
}

datalayer::DayService TrackingDayService() {
  return datalayer::DayService(theDataManager.DailyDatabase, theDataManager.CurrentUser, theDataManager.CurrentPlan,
                               TrackingDay, TrackingDayWeight);
}

bool AnsweredDay::Take(CWnd& wnd, datalayer::DayResult result, const datalayer::TrackedDay& day) {
  // Set before the result is examined: a failed operation counts too, so Follow then replaces an
  // earlier day with none.
  operated_ = true;
  if (result == datalayer::DayResult::kDone) {
    day_ = day;
    return true;
  }
  day_.reset();
  ShowDataLayerSentence(wnd);
  return false;
}

void AnsweredDay::Follow(const AnsweredDay& later) {
  if (later.operated_) *this = later;
}

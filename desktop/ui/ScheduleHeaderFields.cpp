#include "desktop/ui/ScheduleHeaderFields.h"

#include <limits>

namespace {

constexpr UINT kStrBadPeriod = 40202;
constexpr int kPeriodChars = 9;
constexpr WORD kWeekDays = 7;

}  // namespace

void ShowScheduleHeader(CWnd& dialog, const ScheduleHeaderIds& ids, const char* name, BYTE weekly, WORD frequency) {
  dialog.SetDlgItemText(ids.name, name);
  dialog.CheckDlgButton(ids.weekly, weekly != 0 ? BST_CHECKED : BST_UNCHECKED);
  dialog.SetDlgItemText(ids.period, std::to_string(weekly != 0 ? kWeekDays : frequency).c_str());
  ShowWeeklyPeriod(dialog, ids, weekly != 0);
}

void ShowWeeklyPeriod(CWnd& dialog, const ScheduleHeaderIds& ids, bool weekly) {
  if (weekly) dialog.SetDlgItemText(ids.period, std::to_string(kWeekDays).c_str());
  if (CWnd* period = dialog.GetDlgItem(ids.period)) period->EnableWindow(weekly ? FALSE : TRUE);
}

std::string TypedScheduleName(const CWnd& dialog, const ScheduleHeaderIds& ids) {
  return FieldText(dialog, ids.name, kScheduleNameChars);
}

bool ReadTypedSchedule(CWnd& dialog, const ScheduleHeaderIds& ids, TypedSchedule& typed) {
  long period = 0;
  if (!ReadWholeNumberField(dialog, ids.period, kPeriodChars, period) || period < 1 ||
      period > std::numeric_limits<WORD>::max()) {
    ShowErrorString(dialog, kStrBadPeriod);
    return false;
  }
  typed.name = TypedScheduleName(dialog, ids);
  typed.weekly = dialog.IsDlgButtonChecked(ids.weekly) == BST_CHECKED ? 1 : 0;
  typed.period = static_cast<WORD>(period);
  return true;
}

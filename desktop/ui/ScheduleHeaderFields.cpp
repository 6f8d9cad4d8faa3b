/*
 * Moves a schedule's name, weekly flag and period between the dialog's controls and a record.
 * Typed values are gathered in a TypedSchedule first, which can then be compared with the stored
 * record or copied into one to be written. StoreSchedule passes that record to the given writer
 * and hands back what was stored.
 */
#include "desktop/ui/ScheduleHeaderFields.h"

#include <cstring>

namespace {

constexpr UINT kStrBadPeriod = 40202;
constexpr int kPeriodChars = 9;
constexpr WORD kWeekDays = 7;

}  // namespace

void ShowScheduleHeader(CWnd& dialog, const ScheduleHeaderIds& ids, const char* name, BYTE weekly,
                        const std::string& periodText) {
  dialog.SetDlgItemText(ids.name, name);
  dialog.CheckDlgButton(ids.weekly, weekly != 0 ? BST_CHECKED : BST_UNCHECKED);
  dialog.SetDlgItemText(ids.period, periodText.c_str());
  // A weekly schedule keeps its seven days, as when the box is ticked.
  if (CWnd* period = dialog.GetDlgItem(ids.period)) period->EnableWindow(weekly != 0 ? FALSE : TRUE);
}

// Unticking leaves the 7 in the box and only makes it editable again.
void ShowWeeklyPeriod(CWnd& dialog, const ScheduleHeaderIds& ids, bool weekly) {
  if (weekly) dialog.SetDlgItemText(ids.period, std::to_string(kWeekDays).c_str());
  if (CWnd* period = dialog.GetDlgItem(ids.period)) period->EnableWindow(weekly ? FALSE : TRUE);
}

std::string TypedScheduleName(const CWnd& dialog, const ScheduleHeaderIds& ids) {
  return FieldText(dialog, ids.name, kNameColumnChars);
}

bool ReadTypedSchedule(CWnd& dialog, const ScheduleHeaderIds& ids, TypedSchedule& typed) {
  // A local takes the number, so a refused period leaves `typed` untouched.
  WORD period = 0;
  if (!ReadCountField(dialog, ids.period, kPeriodChars, period)) {
    ShowErrorString(dialog, kStrBadPeriod);
    return false;
  }
  if (!ReadTypedText(dialog, ids.name, kNameColumnChars, typed.name)) return false;
  typed.weekly = dialog.IsDlgButtonChecked(ids.weekly) == BST_CHECKED ? 1 : 0;
  typed.period = period;
  return true;
}

void TakeTypedSchedule(datalayer::ScheduleRecord& rec, const TypedSchedule& typed) {
  CopyText(rec.ScheduleName, typed.name);
  rec.WeeklySchedule = typed.weekly;
  rec.Frequency = typed.period;
}

bool TypedAsStored(const datalayer::ScheduleRecord& stored, const TypedSchedule& typed) {
  // Name, flag and period must all match: changing only the period from 7 to 10 already answers
  // false.
  return typed.name == std::string(stored.ScheduleName, strnlen(stored.ScheduleName, sizeof stored.ScheduleName)) &&
         typed.weekly == stored.WeeklySchedule && typed.period == stored.Frequency;
}

bool StoreSchedule(CWnd& dialog, ScheduleWriter write, const datalayer::ScheduleShape& shape,
                   const datalayer::ScheduleRecord& typed, datalayer::ScheduleRecord& current) {
  // The writer fills a local record, so a failed write leaves `current` as it was.
  datalayer::ScheduleRecord stored{};
  const datalayer::ScheduleWrite written = write(shape, typed, stored);
  // A result other than kStored and kFailed shows the sentence but still counts as success, so
  // `current` is replaced and the caller goes on.
  if (written != datalayer::ScheduleWrite::kStored) ShowDataLayerSentence(dialog);
  if (written == datalayer::ScheduleWrite::kFailed) return false;
  current = stored;
  return true;
}

// The diet schedule editor: a new diet schedule from a name and a period, or the shown one
// renamed, its period or weekly flag changed and its foods added and removed day by day and meal
// by meal. The diet schedules page says which through ScheduleEditMode.
#pragma once

#include "platform/mfc/Dialog.h"

inline constexpr UINT IDD_DIET_SCHEDULE_EDIT = 194;

class HDIETSCHEDIT : public CDialog {
 public:
  HDIETSCHEDIT() : CDialog(IDD_DIET_SCHEDULE_EDIT, nullptr) {}
  static DialogTemplate Template();
};

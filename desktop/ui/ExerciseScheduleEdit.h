// The exercise schedule editor: a new exercise schedule from a name and a period, or the shown
// one renamed, its period or weekly flag changed and its exercises added and removed day by day.
// The exercise schedules page says which through ScheduleEditMode.
#pragma once

#include "platform/mfc/Dialog.h"

inline constexpr UINT IDD_EXERCISE_SCHEDULE_EDIT = 186;

class HEXERSCHEDIT : public CDialog {
 public:
  HEXERSCHEDIT() : CDialog(IDD_EXERCISE_SCHEDULE_EDIT, nullptr) {}
  static DialogTemplate Template();
};

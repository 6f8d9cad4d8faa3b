// The exercise schedules page: every exercise schedule, the chosen one's period, weekly flag and
// items, the doors to the exercise schedule editor, and the switch that makes the chosen schedule
// the current plan's active exercise schedule from a start date.
#pragma once

#include "desktop/ui/Pages.h"

class HEXERCISESCHEDULE : public CPageFrameDlg {
 public:
  HEXERCISESCHEDULE();
  static DialogTemplate Template();
};

// The exercise schedules page: every exercise schedule, the chosen one's period, weekly flag and
// items, the doors to the exercise schedule editor, and the switch that makes the chosen schedule
// the current plan's active exercise schedule from a start date.
//
// A weekly schedule's period reads 7.
// After the editor the first schedule is shown; after a delete the one at the same place (the
// new last one when the last went). From the check box a Sunday before a weekly start is stored
// as day 7, from the calendar as day 0.
#pragma once

#include "desktop/ui/SchedulePage.h"

inline constexpr int IDC_EXSCHED_NAME = 1016;
inline constexpr int IDC_EXSCHED_PERIOD = 1029;
inline constexpr int IDC_EXSCHED_WEEKLY = 1151;
inline constexpr int IDC_EXSCHED_ACTIVE = 1158;
inline constexpr int IDC_EXSCHED_START = 1052;
inline constexpr int IDC_EXSCHED_USER = 1028;
inline constexpr int IDC_EXSCHED_ITEMS = 1077;
inline constexpr int IDC_EXSCHED_INSERT = 1125;
inline constexpr int IDC_EXSCHED_EDIT = 1126;
inline constexpr int IDC_EXSCHED_DELETE = 1091;

// The exercise kind of the schedules page (desktop/ui/SchedulePage.h).
class HEXERCISESCHEDULE : public SchedulePage {
 public:
  HEXERCISESCHEDULE();
  static DialogTemplate Template();
};

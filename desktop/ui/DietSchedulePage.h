// The diet schedules page: every diet schedule, the chosen one's period, weekly flag and items,
// the doors to the diet schedule editor, and the switch that makes the chosen schedule the
// current plan's active diet schedule from a start date.
//
// A weekly schedule's period reads 7.00.
// After the editor inserted a schedule, and after a delete, the first schedule is shown; after an
// edit the chosen one stays.
#pragma once

#include "desktop/ui/SchedulePage.h"

inline constexpr int IDC_DIETSCHED_NAME = 1016;
inline constexpr int IDC_DIETSCHED_PERIOD = 1028;
inline constexpr int IDC_DIETSCHED_WEEKLY = 1151;
inline constexpr int IDC_DIETSCHED_ACTIVE = 1158;
inline constexpr int IDC_DIETSCHED_START = 1052;
inline constexpr int IDC_DIETSCHED_USER = 1029;
inline constexpr int IDC_DIETSCHED_ITEMS = 1063;
inline constexpr int IDC_DIETSCHED_INSERT = 1125;
inline constexpr int IDC_DIETSCHED_EDIT = 1126;
inline constexpr int IDC_DIETSCHED_DELETE = 1123;

// The diet kind of the schedules page (desktop/ui/SchedulePage.h).
class HFoodSchedule : public SchedulePage {
 public:
  HFoodSchedule();
  static DialogTemplate Template();
};

// The diet schedules page: every diet schedule, the chosen one's period, weekly flag and items,
// the doors to the diet schedule editor, and the switch that makes the chosen schedule the
// current plan's active diet schedule from a start date.
#pragma once

#include "desktop/ui/Pages.h"

class HFoodSchedule : public CPageFrameDlg {
 public:
  HFoodSchedule();
  static DialogTemplate Template();
};

// The daily values dialog: the tracking day's intake of eight nutrients against the recommended
// daily values of a calorie level.
#pragma once

#include "platform/mfc/Dialog.h"

inline constexpr UINT IDD_DAILY_VALUES = 233;

class HDAILYVALUE : public CDialog {
 public:
  HDAILYVALUE() : CDialog(IDD_DAILY_VALUES, nullptr) {}
  static DialogTemplate Template();
};

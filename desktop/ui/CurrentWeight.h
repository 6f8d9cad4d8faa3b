// The current weight dialog: asks the tracking day's weight and confirms or changes the current
// user and plan.
#pragma once

#include "platform/mfc/Dialog.h"

inline constexpr UINT IDD_CURRENT_WEIGHT = 236;

class HINPUTCURWEI : public CDialog {
 public:
  HINPUTCURWEI() : CDialog(IDD_CURRENT_WEIGHT, nullptr) {}
  static DialogTemplate Template();
};

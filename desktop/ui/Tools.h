// The tools dialog: the basal metabolic rate and body fat calculators, and the recorders of body
// measurements, blood pressure and water intake into the tracking day's summary.
#pragma once

#include "platform/mfc/Dialog.h"

inline constexpr UINT IDD_TOOLS = 193;

class HTOOLS : public CDialog {
 public:
  HTOOLS() : CDialog(IDD_TOOLS, nullptr) {}
  static DialogTemplate Template();
};

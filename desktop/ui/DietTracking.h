// The diet tracking dialog, in which the tracking day's foods and meals are logged, and its edit
// dialog for one logged row.
#pragma once

#include "platform/mfc/Dialog.h"

inline constexpr UINT IDD_DIET_TRACKING = 187;
inline constexpr UINT IDD_EDIT_DAILY_DIET = 188;

class HDIETTRACKINGDIETIN : public CDialog {
 public:
  HDIETTRACKINGDIETIN() : CDialog(IDD_DIET_TRACKING, nullptr) {}
  static DialogTemplate Template();
};

class HEDITDAILYDIET : public CDialog {
 public:
  HEDITDAILYDIET() : CDialog(IDD_EDIT_DAILY_DIET, nullptr) {}
  static DialogTemplate Template();
};

// The exercise tracking dialog, in which the tracking day's exercises and exercise sets are
// logged, and its edit dialog for one logged row.
#pragma once

#include "platform/mfc/Dialog.h"

inline constexpr UINT IDD_EXERCISE_TRACKING = 189;
inline constexpr UINT IDD_EDIT_DAILY_EXERCISE = 190;

class HEXERTRACKIN : public CDialog {
 public:
  HEXERTRACKIN() : CDialog(IDD_EXERCISE_TRACKING, nullptr) {}
  static DialogTemplate Template();
};

class HDAILYEXEREDIT : public CDialog {
 public:
  HDAILYEXEREDIT() : CDialog(IDD_EDIT_DAILY_EXERCISE, nullptr) {}
  static DialogTemplate Template();
};

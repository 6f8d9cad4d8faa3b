// The exercise catalogue page's dialogs: the name of a new or renamed exercise group or
// subgroup, a new exercise's values (with a paste from the exercise clipboard), and the shown
// exercise's values changed.
#pragma once

#include "platform/mfc/Dialog.h"

inline constexpr UINT IDD_EXERCISE_NAME = 178;
inline constexpr UINT IDD_INSERT_EXERCISE = 179;
inline constexpr UINT IDD_EDIT_EXERCISE = 180;

class HEXEREDIT : public CDialog {
 public:
  HEXEREDIT() : CDialog(IDD_EXERCISE_NAME, nullptr) {}
  static DialogTemplate Template();
};

class HEXERINSERT : public CDialog {
 public:
  HEXERINSERT() : CDialog(IDD_INSERT_EXERCISE, nullptr) {}
  static DialogTemplate Template();
};

class HEXERITEMEDIT : public CDialog {
 public:
  HEXERITEMEDIT() : CDialog(IDD_EDIT_EXERCISE, nullptr) {}
  static DialogTemplate Template();
};

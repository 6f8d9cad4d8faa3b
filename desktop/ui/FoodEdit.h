// The food insert and edit dialogs of the food catalogue page: a food's name, amount, unit and
// nine nutrients, checked field by field.
#pragma once

#include "platform/mfc/Dialog.h"

inline constexpr UINT IDD_INSERT_FOOD = 162;
inline constexpr UINT IDD_EDIT_FOOD = 175;

class HINSERTFOODNAME : public CDialog {
 public:
  HINSERTFOODNAME() : CDialog(IDD_INSERT_FOOD, nullptr) {}
  static DialogTemplate Template();
};

class HEDITFOODNAME : public CDialog {
 public:
  HEDITFOODNAME() : CDialog(IDD_EDIT_FOOD, nullptr) {}
  static DialogTemplate Template();
};

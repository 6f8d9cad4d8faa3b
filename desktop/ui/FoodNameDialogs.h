// The name dialogs of the food catalogue page: the name of a new food group or subgroup, and a
// new name for the page's current group or subgroup.
#pragma once

#include "platform/mfc/Dialog.h"

inline constexpr UINT IDD_INSERT_FOOD_GROUP = 171;
inline constexpr UINT IDD_EDIT_FOOD_GROUP = 173;
inline constexpr UINT IDD_EDIT_FOOD_SUBGROUP = 174;

class HINSERTFOODGRP : public CDialog {
 public:
  HINSERTFOODGRP() : CDialog(IDD_INSERT_FOOD_GROUP, nullptr) {}
  static DialogTemplate Template();
};

class HEDITFOODGRP : public CDialog {
 public:
  HEDITFOODGRP() : CDialog(IDD_EDIT_FOOD_GROUP, nullptr) {}
  static DialogTemplate Template();
};

class HEDITFOODSUNGRP : public CDialog {
 public:
  HEDITFOODSUNGRP() : CDialog(IDD_EDIT_FOOD_SUBGROUP, nullptr) {}
  static DialogTemplate Template();
};

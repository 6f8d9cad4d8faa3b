// The name dialogs of the food catalogue page: the name of a new food group or subgroup, and a
// new name for the page's current group or subgroup.
//
// The insert dialog only asks: it leaves the typed name in NewFoodGroupName for the page, which
// stores the group or subgroup itself. The two rename dialogs store the new name through the food
// database and close with IDOK only once it was accepted; a refused name leaves the dialog open
// with the data layer's sentence, to be corrected or cancelled. Each takes at most the first 29
// characters typed and refuses an empty name.
#pragma once

#include "platform/mfc/Dialog.h"

inline constexpr UINT IDD_INSERT_FOOD_GROUP = 171;
inline constexpr UINT IDD_EDIT_FOOD_GROUP = 173;
inline constexpr UINT IDD_EDIT_FOOD_SUBGROUP = 174;

// The stored name shown read-only (rename dialogs), and the new name.
inline constexpr int IDC_FOODNAME_OLD = 1021;
inline constexpr int IDC_FOODNAME_NEW = 1028;

class HINSERTFOODGRP : public CDialog {
 public:
  HINSERTFOODGRP() : CDialog(IDD_INSERT_FOOD_GROUP, nullptr) {}
  static DialogTemplate Template();

  BOOL OnInitDialog() override;
  void OnOK() override;
};

class HEDITFOODGRP : public CDialog {
 public:
  HEDITFOODGRP() : CDialog(IDD_EDIT_FOOD_GROUP, nullptr) {}
  static DialogTemplate Template();

  BOOL OnInitDialog() override;
  void OnOK() override;
};

class HEDITFOODSUNGRP : public CDialog {
 public:
  HEDITFOODSUNGRP() : CDialog(IDD_EDIT_FOOD_SUBGROUP, nullptr) {}
  static DialogTemplate Template();

  BOOL OnInitDialog() override;
  void OnOK() override;
};

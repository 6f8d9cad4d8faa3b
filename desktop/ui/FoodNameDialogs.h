// The name dialogs of the food catalogue page: the name of a new food group or subgroup, and a
// new name for the group or subgroup the page hands the rename dialog.
//
// The insert dialog only asks: the page reads the typed name from it after IDOK and stores the
// group or subgroup itself. The two rename dialogs store the new name through the food
// database and close with IDOK only once it was accepted; a refused name leaves the dialog open
// with the data layer's sentence, to be corrected or cancelled. Each takes at most the 29
// characters a name column keeps and refuses an empty name.
#pragma once

#include <string>

#include "desktop/data/FoodDB.h"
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

  // The name typed, once the dialog closed with IDOK; empty otherwise.
  const std::string& Name() const { return m_name; }

 private:
  std::string m_name;
};

class HEDITFOODGRP : public CDialog {
 public:
  // Renames `group`, as stored.
  explicit HEDITFOODGRP(const FoodGroupRec& group) : CDialog(IDD_EDIT_FOOD_GROUP, nullptr), m_group(group) {}
  static DialogTemplate Template();

  BOOL OnInitDialog() override;
  void OnOK() override;

 private:
  FoodGroupRec m_group;
};

class HEDITFOODSUNGRP : public CDialog {
 public:
  // Renames `sub`, as stored.
  explicit HEDITFOODSUNGRP(const FoodSubGroupRec& sub) : CDialog(IDD_EDIT_FOOD_SUBGROUP, nullptr), m_sub(sub) {}
  static DialogTemplate Template();

  BOOL OnInitDialog() override;
  void OnOK() override;

 private:
  FoodSubGroupRec m_sub;
};

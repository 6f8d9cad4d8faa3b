// The food catalogue page: browses the food catalogue group by group and subgroup by subgroup,
// shows the chosen food's amount and nine nutrients in the current user's units, and is the door
// to inserting, renaming and deleting groups and subgroups and to inserting, editing and deleting
// foods. It also fills the in-program food clipboard (Copy, Cut) that the food dialogs paste from.
//
// The page keeps the chosen rows and hands its dialogs what they need; the food is kept as shown,
// in the user's units. Every handler reads the catalogue again rather than trusting the lists, so
// a change made elsewhere is picked up.
//
// The page is a modeless child of the main window, owned through the page slots.
#pragma once

#include "desktop/ui/CatalogPicker.h"
#include "desktop/ui/IconButton.h"
#include "desktop/ui/Pages.h"
#include "platform/mfc/Controls.h"

inline constexpr int IDC_FOODDB_GROUP = 1016;
inline constexpr int IDC_FOODDB_SUBGROUP = 1017;
inline constexpr int IDC_FOODDB_FOOD = 1019;
inline constexpr int IDC_FOODDB_AMOUNT = 1021;
inline constexpr int IDC_FOODDB_UNIT = 1022;
inline constexpr int IDC_FOODDB_CALORIES = 1028;
inline constexpr int IDC_FOODDB_FAT = 1029;
inline constexpr int IDC_FOODDB_SATURATED_FAT = 1030;
inline constexpr int IDC_FOODDB_PROTEIN = 1031;
inline constexpr int IDC_FOODDB_FIBER = 1032;
inline constexpr int IDC_FOODDB_CHOLESTEROL = 1033;
inline constexpr int IDC_FOODDB_SODIUM = 1034;
inline constexpr int IDC_FOODDB_CARBOHYDRATES = 1035;
inline constexpr int IDC_FOODDB_SUGAR = 1038;
inline constexpr int IDC_FOODDB_USER = 1131;
inline constexpr int IDC_FOODDB_USER_HIDDEN = 1159;
inline constexpr int IDC_FOODDB_INSERT_GROUP = 1091;
inline constexpr int IDC_FOODDB_EDIT_GROUP = 1128;
inline constexpr int IDC_FOODDB_DELETE_GROUP = 1130;
inline constexpr int IDC_FOODDB_INSERT_SUBGROUP = 1123;
inline constexpr int IDC_FOODDB_EDIT_SUBGROUP = 1092;
inline constexpr int IDC_FOODDB_DELETE_SUBGROUP = 1093;
inline constexpr int IDC_FOODDB_INSERT_FOOD = 1127;
inline constexpr int IDC_FOODDB_EDIT_FOOD = 1129;
inline constexpr int IDC_FOODDB_DELETE_FOOD = 1147;
inline constexpr int IDC_FOODDB_COPY = 1125;
inline constexpr int IDC_FOODDB_CUT = 1126;

class HFoodDataBase : public CPageFrameDlg {
 public:
  HFoodDataBase();
  static DialogTemplate Template();

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;

  // The chosen group and food (the food in the user's units; zeros when none is shown).
  const FoodGroupRec& group() const { return m_group; }
  const FoodRec& food() const { return m_food; }

 protected:
  afx_msg void OnSelchangeGroup();
  afx_msg void OnSelchangeSubGroup();
  afx_msg void OnSelchangeFood();
  afx_msg void OnCopyFood();
  afx_msg void OnCutFood();
  afx_msg void OnInsertGroup();
  afx_msg void OnEditGroup();
  afx_msg void OnDeleteGroup();
  afx_msg void OnInsertSubGroup();
  afx_msg void OnEditSubGroup();
  afx_msg void OnDeleteSubGroup();
  afx_msg void OnInsertFood();
  afx_msg void OnEditFood();
  afx_msg void OnDeleteFood();
  void DoDataExchange(CDataExchange* dx) override;

 private:
  // The picker's rows become the current group, subgroup and food (the food in the user's units)
  // and the food is shown; a level without rows shows zeros, a failed read the data layer's
  // sentence.
  void TakePicked(PickResult picked);
  void ShowFood(const FoodRec& food);
  void ClearFoodInfo();
  void FillUnitCombo(WORD unitId);
  // Back to the current group (its first subgroup and food), to the current subgroup (its first
  // food), or to the current food.
  void ReloadKeepGroup();
  void ReloadKeepSubGroup();
  void ReloadToCurrentFood();
  // False, with the "select one item first" message, when the list has no chosen entry.
  bool Chosen(const CComboBox& box);
  // Whether a food is chosen and m_food names it; the message when not.
  bool FoodChosen();
  // Copy and Cut: the shown food into the clipboard.
  bool FillClipboard(bool copied);

  CComboBox m_groups;
  CComboBox m_subs;
  CComboBox m_foods;
  CComboBox m_units;
  FoodPicker m_picker{m_groups, m_subs, m_foods};
  FoodGroupRec m_group{};
  FoodSubGroupRec m_sub{};
  FoodRec m_food{};
  CToolTipCtrl m_toolTip;
  CIconButton m_buttons[11];

  DECLARE_MESSAGE_MAP()
};

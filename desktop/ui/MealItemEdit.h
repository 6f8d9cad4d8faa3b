// The meal item editor: a new meal from a name, or the current meal renamed and its foods added
// or removed.
//
// The meals page says which when it makes the editor. A food is picked from the catalogue (by its
// lists, the search dialog or the food clipboard), restated in the user's unit system, and added
// to the meal as an amount of one unit of its family, its nine nutrients scaled to that amount.
// Every add, remove, insert and rename goes to the catalogue at once; OK and Cancel only close.
//
// An add is refused, with its message and nothing written, when the food is not complete, is in
// the meal already, has no number or a zero amount, or has no size to scale by. A refused
// data-layer call shows the data layer's sentence.
#pragma once

#include <string>
#include <vector>

#include "desktop/data/FoodDB.h"
#include "desktop/data/RecordLists.h"
#include "desktop/ui/FoodChoice.h"
#include "desktop/ui/IconButton.h"
#include "platform/mfc/Controls.h"
#include "platform/mfc/Dialog.h"

inline constexpr UINT IDD_MEAL_ITEM_EDIT = 184;

inline constexpr int IDC_MEAL_EDIT_NAME = 1131;
inline constexpr int IDC_MEAL_EDIT_INSERT = 1091;
inline constexpr int IDC_MEAL_EDIT_RENAME = 1123;
inline constexpr int IDC_MEAL_EDIT_GROUP = 1017;
inline constexpr int IDC_MEAL_EDIT_SUBGROUP = 1019;
inline constexpr int IDC_MEAL_EDIT_FOOD = 1022;
inline constexpr int IDC_MEAL_EDIT_UNIT = 1023;
inline constexpr int IDC_MEAL_EDIT_AMOUNT = 1130;
inline constexpr int IDC_MEAL_EDIT_CALORIES = 1028;
inline constexpr int IDC_MEAL_EDIT_FAT = 1029;
inline constexpr int IDC_MEAL_EDIT_SATURATED_FAT = 1030;
inline constexpr int IDC_MEAL_EDIT_PROTEIN = 1031;
inline constexpr int IDC_MEAL_EDIT_FIBER = 1032;
inline constexpr int IDC_MEAL_EDIT_CHOLESTEROL = 1033;
inline constexpr int IDC_MEAL_EDIT_SODIUM = 1034;
inline constexpr int IDC_MEAL_EDIT_CARBOHYDRATES = 1035;
inline constexpr int IDC_MEAL_EDIT_SUGAR = 1038;
inline constexpr int IDC_MEAL_EDIT_PASTE = 1128;
inline constexpr int IDC_MEAL_EDIT_SEARCH = 1127;
inline constexpr int IDC_MEAL_EDIT_ADD = 1125;
inline constexpr int IDC_MEAL_EDIT_LIST = 1077;
inline constexpr int IDC_MEAL_EDIT_REMOVE = 1126;

// What the meals page and the editor both show of meals; they read them with ReadMeals and
// ReadMealItems (desktop/data/RecordLists.h).
//
// The item as a row of a meal item list at `index`: name capitalised, quantity, unit name, then
// the nine nutrients with two decimals.
void InsertMealItemRow(CListCtrl& list, int index, const MealItemRec& item);

class HMEALITEMEDIT : public CDialog {
 public:
  // Mode 1: a new meal; 0: `meal` edited. In both modes `meal` is the meal the page shows: a new
  // meal of its name is not inserted.
  HMEALITEMEDIT(int mode, const MealRec& meal);
  static DialogTemplate Template();

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void OnOK() override;

  // The meal edited, renamed when the rename was stored; after a new meal was inserted, that meal.
  const MealRec& Meal() const { return m_meal; }

 protected:
  afx_msg void OnSelchangeGroup();
  afx_msg void OnSelchangeSubGroup();
  afx_msg void OnSelchangeFood();
  afx_msg void OnSelchangeUnit();
  afx_msg void OnAddFood();
  afx_msg void OnRemoveFood();
  afx_msg void OnInsertMeal();
  afx_msg void OnRenameMeal();
  afx_msg void OnSearchFood();
  afx_msg void OnPasteFood();
  afx_msg void OnItemchangedItemList(NMHDR* header, LRESULT* result);
  void DoDataExchange(CDataExchange* dx) override;

 private:
  void ForgetRow();
  // The name field's text as a meal name is kept.
  std::string TypedName() const;

  CComboBox m_groups;
  CComboBox m_subs;
  CComboBox m_foods;
  CComboBox m_units;
  CListCtrl m_list;
  CToolTipCtrl m_toolTip;
  CIconButton m_buttons[6];
  FoodChoice m_choice;
  int m_mode;
  MealRec m_meal;
  int m_row = -1;
  std::string m_rowName;

  DECLARE_MESSAGE_MAP()
};

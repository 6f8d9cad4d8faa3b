// The meals page: the meals of the food catalogue by name, the chosen meal's items with their
// nutrients and one row of the meal's totals, and the doors to the meal item editor (a new meal,
// or the chosen one edited) and to deleting a meal with its items.
//
// The page keeps the meal whose items are shown and hands it to the editor; after the editor
// closes and after a delete the page returns to the first meal by name. The page is a modeless child of the main
// window, owned through the page slots, and re-reads everything each time it opens.
#pragma once

#include "desktop/data/FoodDB.h"
#include "desktop/ui/IconButton.h"
#include "desktop/ui/Pages.h"
#include "platform/mfc/Controls.h"

inline constexpr int IDC_MEALS_NAME = 1016;
inline constexpr int IDC_MEALS_ITEMS = 1067;
inline constexpr int IDC_MEALS_TOTALS = 1145;
inline constexpr int IDC_MEALS_USER = 1065;
inline constexpr int IDC_MEALS_INSERT = 1073;
inline constexpr int IDC_MEALS_EDIT = 1074;
inline constexpr int IDC_MEALS_DELETE = 1076;

class HMEAL : public CPageFrameDlg {
 public:
  HMEAL();
  static DialogTemplate Template();

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;

  // The meal whose items are shown (the last one shown while there is none).
  const MealRec& meal() const { return m_meal; }

 protected:
  afx_msg void OnSelchangeMeal();
  afx_msg void OnInsertMeal();
  afx_msg void OnEditMeal();
  afx_msg void OnDeleteMeal();
  void DoDataExchange(CDataExchange* dx) override;

 private:
  // The meals listed again with entry `k` chosen and its items shown, in descending name order
  // when `descending` (a choice in the selector) and ascending otherwise. False when there is no
  // meal k (or the meals cannot be read).
  bool ShowMeal(int k, bool descending);
  // Back to the first meal by name; Edit Meal only while there is a meal.
  void ReloadMeals();
  // Runs the editor in the mode given, then reloads.
  void RunEditor(int mode);

  CComboBox m_meals;
  MealRec m_meal{};
  CListCtrl m_items;
  CListCtrl m_totals;
  CToolTipCtrl m_toolTip;
  CIconButton m_buttons[3];

  DECLARE_MESSAGE_MAP()
};

// The diet tracking dialog, in which the tracking day's foods and meals are logged for the current
// plan, and its edit dialog for one logged row.
//
// The tracking dialog picks a food from the catalogue (by its lists, the search dialog or the
// food clipboard) or a meal, and adds it to a meal type of the tracking day; it lists the day's
// rows and deletes or edits one. Every change goes straight to the day service, which keeps the
// day's summary in step and answers the day, which the list shows and the page takes when the
// dialog closes; OK and Cancel only close. The food shown is the catalogue's row restated in the
// user's unit system.
//
// A change is refused, with its message and nothing written, when its amount is no number or
// when it would divide by zero (a food of no size, a row of no quantity). A refused data-layer
// call shows the data layer's sentence and keeps the dialog open.
#pragma once

#include <vector>

#include "desktop/data/Calculator.h"
#include "desktop/data/DailyDB.h"
#include "desktop/data/FoodDB.h"
#include "desktop/ui/FoodChoice.h"
#include "desktop/ui/IconButton.h"
#include "desktop/ui/TrackingRows.h"
#include "platform/mfc/Controls.h"
#include "platform/mfc/Dialog.h"

inline constexpr UINT IDD_DIET_TRACKING = 187;
inline constexpr UINT IDD_EDIT_DAILY_DIET = 188;

inline constexpr int IDC_DIET_GROUP = 1016;
inline constexpr int IDC_DIET_SUBGROUP = 1017;
inline constexpr int IDC_DIET_FOOD = 1019;
inline constexpr int IDC_DIET_MEALS = 1132;
inline constexpr int IDC_DIET_MEAL_TYPE = 1022;
inline constexpr int IDC_DIET_UNIT = 1023;
inline constexpr int IDC_DIET_AMOUNT = 1028;
inline constexpr int IDC_DIET_CALORIES = 1029;
inline constexpr int IDC_DIET_FAT = 1030;
inline constexpr int IDC_DIET_SATURATED_FAT = 1031;
inline constexpr int IDC_DIET_PROTEIN = 1032;
inline constexpr int IDC_DIET_FIBER = 1033;
inline constexpr int IDC_DIET_CHOLESTEROL = 1034;
inline constexpr int IDC_DIET_SODIUM = 1035;
inline constexpr int IDC_DIET_CARBOHYDRATES = 1036;
inline constexpr int IDC_DIET_SUGAR = 1038;
inline constexpr int IDC_DIET_LIST = 1077;
inline constexpr int IDC_DIET_ADD_MEAL = 1091;
inline constexpr int IDC_DIET_ADD_FOOD = 1123;
inline constexpr int IDC_DIET_SEARCH = 1127;
inline constexpr int IDC_DIET_PASTE = 1128;
inline constexpr int IDC_DIET_EDIT = 1126;
inline constexpr int IDC_DIET_DELETE = 1125;

// The edit dialog; its nutrient edits carry the tracking dialog's ids.
inline constexpr int IDC_EDIT_DIET_NAME = 1021;
inline constexpr int IDC_EDIT_DIET_MEAL_TYPE = 1016;
inline constexpr int IDC_EDIT_DIET_UNIT = 1023;
inline constexpr int IDC_EDIT_DIET_AMOUNT = 1028;
inline constexpr int IDC_EDIT_DIET_CALCULATE = 1123;

class HDIETTRACKINGDIETIN : public CDialog {
 public:
  HDIETTRACKINGDIETIN();
  static DialogTemplate Template();

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;

  // Reads the day's rows into the list; a failed read keeps the list as it was.
  void RefreshDietList();
  void AutoSizeColumns();
  const AnsweredDay& Answered() const { return m_answered; }

 protected:
  afx_msg void OnCbnSelchangeFoodGroup();
  afx_msg void OnCbnSelchangeFoodSubgroup();
  afx_msg void OnCbnSelchangeFood();
  afx_msg void OnCbnSelchangeMeal();
  afx_msg void OnCbnSelchangeUnit();
  afx_msg void OnBnClickedAddMeal();
  afx_msg void OnBnClickedAddFood();
  afx_msg void OnBnClickedSearchFood();
  afx_msg void OnBnClickedPasteFood();
  afx_msg void OnBnClickedDelete();
  afx_msg void OnBnClickedEdit();
  afx_msg void OnLvnItemchangedDietList(NMHDR* header, LRESULT* result);
  void DoDataExchange(CDataExchange* dx) override;

 private:
  // The user turned to a food (its lists, the search, the clipboard): no meal and no meal type
  // selected, and Add Food on.
  void TurnToFood();
  // A level of the food lists chosen by the user.
  void ChooseFoodLevel(PickLevel level, CComboBox& box);
  void ForgetRow();
  // Food chosen: Add Food on, Add Meal off; meal chosen: the other way round.
  void EnableAdding(bool food);
  // The rows into the list, no remembered row.
  void ShowRows(const std::vector<DailyDietRec>& rows);
  // Takes what an operation answered into the list, or reads the day after a failure.
  void TakeDay(datalayer::DayResult result, const datalayer::TrackedDay& day);

  CComboBox m_groups;
  CComboBox m_subs;
  CComboBox m_foods;
  CComboBox m_meals;
  CComboBox m_mealTypes;
  CComboBox m_units;
  CListCtrl m_list;
  CToolTipCtrl m_toolTip;
  CIconButton m_buttons[6];
  FoodChoice m_choice;
  MealRec m_meal{};
  int m_rowIndex = -1;
  AnsweredDay m_answered;

  DECLARE_MESSAGE_MAP()
};

// Edits `row`, one of the day's rows as stored; a row of no plan (as default-made) leaves every
// field disabled.
class HEDITDAILYDIET : public CDialog {
 public:
  explicit HEDITDAILYDIET(const DailyDietRec& row = {}) : CDialog(IDD_EDIT_DAILY_DIET, nullptr), m_row(row) {}
  static DialogTemplate Template();

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void OnOK() override;
  const AnsweredDay& Answered() const { return m_answered; }

 protected:
  afx_msg void OnBnClickedCalculate();
  void DoDataExchange(CDataExchange* dx) override;

 private:
  // The typed amount, after the checks of Calculate; false once a refusal was shown.
  bool ReadAmount(double& amount);

  // The row as stored, whose amounts are those of its quantity.
  DailyDietRec m_row;
  CComboBox m_mealTypes;
  CComboBox m_units;
  CToolTipCtrl m_toolTip;
  CIconButton m_calculate[1];
  AnsweredDay m_answered;

  DECLARE_MESSAGE_MAP()
};

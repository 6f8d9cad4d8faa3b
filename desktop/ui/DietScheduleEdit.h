// The diet schedule editor: a new diet schedule from a name and a period, or the shown one
// renamed, its period or weekly flag changed and its foods added and removed day by day and meal
// by meal. The diet schedules page says which through ScheduleEditMode just before it opens the
// editor; the mode stays as it was at opening. In insert mode the editor only creates the
// schedule, reads it back into CurrentDietSchedule and closes.
//
// A food is picked from the catalogue (by its lists, the search dialog or the food clipboard),
// restated in the user's unit system, and added for a day number and a meal type as an amount of
// one unit of its family, its nine nutrients scaled to that amount. Every add, remove, insert and
// update goes to the user database at once; OK and Cancel only close.
//
// An add is refused, with its message and nothing written, when the food is not complete, the
// day number is no count or lies beyond the period, the amount is no number, the food has no
// size to scale by, or the food is on that day's meal already. An item is removed by its whole
// key, as it was read or added for its row. A refused data-layer call shows the data layer's
// sentence.
#pragma once

#include <string>
#include <vector>

#include "desktop/data/UserDB.h"
#include "desktop/ui/FoodChoice.h"
#include "desktop/ui/IconButton.h"
#include "platform/mfc/Controls.h"
#include "platform/mfc/Dialog.h"

inline constexpr UINT IDD_DIET_SCHEDULE_EDIT = 194;

inline constexpr int IDC_DIETSCHED_EDIT_NAME = 1028;
inline constexpr int IDC_DIETSCHED_EDIT_PERIOD = 1130;
inline constexpr int IDC_DIETSCHED_EDIT_WEEKLY = 1151;
inline constexpr int IDC_DIETSCHED_EDIT_INSERT = 1125;
inline constexpr int IDC_DIETSCHED_EDIT_UPDATE = 1126;
inline constexpr int IDC_DIETSCHED_EDIT_GROUP = 1016;
inline constexpr int IDC_DIETSCHED_EDIT_SUBGROUP = 1017;
inline constexpr int IDC_DIETSCHED_EDIT_FOOD = 1022;
inline constexpr int IDC_DIETSCHED_EDIT_UNIT = 1019;
inline constexpr int IDC_DIETSCHED_EDIT_AMOUNT = 1021;
inline constexpr int IDC_DIETSCHED_EDIT_MEAL_TYPE = 1023;
inline constexpr int IDC_DIETSCHED_EDIT_DAY = 1030;
inline constexpr int IDC_DIETSCHED_EDIT_CALORIES = 1029;
inline constexpr int IDC_DIETSCHED_EDIT_FAT = 1031;
inline constexpr int IDC_DIETSCHED_EDIT_SATURATED_FAT = 1032;
inline constexpr int IDC_DIETSCHED_EDIT_PROTEIN = 1033;
inline constexpr int IDC_DIETSCHED_EDIT_FIBER = 1034;
inline constexpr int IDC_DIETSCHED_EDIT_CHOLESTEROL = 1035;
inline constexpr int IDC_DIETSCHED_EDIT_SODIUM = 1036;
inline constexpr int IDC_DIETSCHED_EDIT_CARBOHYDRATES = 1037;
inline constexpr int IDC_DIETSCHED_EDIT_SUGAR = 1038;
inline constexpr int IDC_DIETSCHED_EDIT_ADD = 1091;
inline constexpr int IDC_DIETSCHED_EDIT_REMOVE = 1123;
inline constexpr int IDC_DIETSCHED_EDIT_SEARCH = 1127;
inline constexpr int IDC_DIETSCHED_EDIT_PASTE = 1128;
inline constexpr int IDC_DIETSCHED_EDIT_LIST = 1077;

class HDIETSCHEDIT : public CDialog {
 public:
  HDIETSCHEDIT();
  static DialogTemplate Template();

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void OnOK() override;

 protected:
  afx_msg void OnInsertSchedule();
  afx_msg void OnUpdateSchedule();
  afx_msg void OnWeeklyClicked();
  afx_msg void OnSelchangeGroup();
  afx_msg void OnSelchangeSubGroup();
  afx_msg void OnSelchangeFood();
  afx_msg void OnSelchangeUnits();
  afx_msg void OnSelchangeMealType();
  afx_msg void OnAddFood();
  afx_msg void OnRemoveFood();
  afx_msg void OnSearchFood();
  afx_msg void OnPasteFood();
  afx_msg void OnItemchangedItemList(NMHDR* header, LRESULT* result);
  void DoDataExchange(CDataExchange* dx) override;

 private:
  // The item's row appended to the list, the item kept beside it.
  void AppendItem(const DietScheduleItemRec& item);
  // The choice cleared, and the list's selection with it.
  void ForgetRow();
  // The name field's text as a schedule name is kept.
  std::string TypedName() const;
  bool WeeklyTicked() const;

  CComboBox m_groups;
  CComboBox m_subs;
  CComboBox m_foods;
  CComboBox m_units;
  CComboBox m_mealTypes;
  CListCtrl m_list;
  CToolTipCtrl m_toolTip;
  CIconButton m_buttons[6];
  FoodChoice m_choice;
  int m_mode = 0;
  // The chosen meal type, 1 Breakfast to 4 Snack; 0 while none is chosen.
  WORD m_mealType = 0;
  // The items as stored, one for each list row and in the rows' order.
  std::vector<DietScheduleItemRec> m_items;
  int m_row = -1;
  std::string m_rowName;

  DECLARE_MESSAGE_MAP()
};

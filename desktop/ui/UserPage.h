// The users and plans page: lists the users and the chosen user's plans, shows the profile and
// the plan in the user's unit system, switches that unit system, and runs the user and plan
// editors and the deletes. A choice on the page is the program's current user or plan at once;
// the daily database and the registry follow when the page closes (SetCurrentUserAndPlan), and
// the page refuses to close while no user and plan are chosen.
//
// The page is a modeless child of the main window, owned through the page slots.
#pragma once

#include "desktop/data/UserDB.h"
#include "desktop/ui/IconButton.h"
#include "desktop/ui/Pages.h"
#include "platform/mfc/Controls.h"

inline constexpr int IDC_PAGE_USERS = 1016;
inline constexpr int IDC_PAGE_UNITS = 1019;
inline constexpr int IDC_PAGE_GENDER = 1029;
inline constexpr int IDC_PAGE_AGE = 1030;
inline constexpr int IDC_PAGE_HEIGHT = 1031;
inline constexpr int IDC_PAGE_INCHES = 1032;
inline constexpr int IDC_PAGE_HEIGHT_UNIT = 1134;
inline constexpr int IDC_PAGE_INCHES_LABEL = 1135;
inline constexpr int IDC_PAGE_PLANS = 1017;
inline constexpr int IDC_PAGE_CURRENT_WEIGHT = 1028;
inline constexpr int IDC_PAGE_TARGET_WEIGHT = 1021;
inline constexpr int IDC_PAGE_CURRENT_UNIT = 1149;
inline constexpr int IDC_PAGE_TARGET_UNIT = 1150;
inline constexpr int IDC_PAGE_START_DAY = 1033;
inline constexpr int IDC_PAGE_END_DAY = 1034;
inline constexpr int IDC_PAGE_START_PICKER = 1052;
inline constexpr int IDC_PAGE_END_PICKER = 1053;
inline constexpr int IDC_PAGE_CURRENT_USER = 1048;
inline constexpr int IDC_PAGE_INSERT_USER = 1125;
inline constexpr int IDC_PAGE_EDIT_USER = 1126;
inline constexpr int IDC_PAGE_DELETE_USER = 1091;
inline constexpr int IDC_PAGE_INSERT_PLAN = 1123;
inline constexpr int IDC_PAGE_EDIT_PLAN = 1127;
inline constexpr int IDC_PAGE_DELETE_PLAN = 1128;

class HUSERDATABASE : public CPageFrameDlg {
 public:
  HUSERDATABASE();
  static DialogTemplate Template();

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  // Applies the user and plan chosen on the page; 1 lets the page close, 0 keeps it open.
  int SetCurrentUserAndPlan();

  void ShowPlanValues();
  void ShowPlanDates();
  void ClearUserFields();
  void ClearPlanFields();

 protected:
  afx_msg void OnSelchangeUser();
  afx_msg void OnSelchangePlan();
  afx_msg void OnSelchangeUnits();
  afx_msg void OnInsertUser();
  afx_msg void OnEditUser();
  afx_msg void OnDeleteUser();
  afx_msg void OnInsertPlan();
  afx_msg void OnEditPlan();
  afx_msg void OnDeletePlan();
  afx_msg void OnDatetimechange(NMHDR* header, LRESULT* result);
  void DoDataExchange(CDataExchange* dx) override;

 private:
  void ShowUser();
  // Shows the height and the weights in a unit system (0 feet, inches and pounds).
  void ShowUnits(int units);
  // Lists the current user's plans and shows the one at `selectIndex` (-1: the current plan's,
  // else the first); false when the user has none.
  bool ListPlans(int selectIndex);
  void RelistPlans(int selectIndex);
  void ChooseFirstUser();
  void CloseDailyDatabase();

  CComboBox m_users;
  CComboBox m_units;
  CComboBox m_plans;
  CDateTimeCtrl m_startPicker;
  CDateTimeCtrl m_endPicker;
  CToolTipCtrl m_toolTip;
  CIconButton m_buttons[6];
  UserProfileRec m_user{};
  ProgramRec m_plan{};
  int m_shownUnits = 0;

  DECLARE_MESSAGE_MAP()
};

// The current weight dialog: asks the tracking day's weight and confirms or changes the current
// user and plan. On OK the chosen user and plan become current, the daily database follows the
// plan, the weight in kilograms becomes the tracking day's weight, and the choice and the weight
// are recorded under the product key. Choosing another user shows that user's unit system at
// once, so the weight is read in the unit the dialog shows; Cancel puts back the unit system that
// was in force when the dialog opened.
#pragma once

#include "desktop/data/UserDB.h"
#include "platform/mfc/Controls.h"
#include "platform/mfc/Dialog.h"

inline constexpr UINT IDD_CURRENT_WEIGHT = 236;
inline constexpr int IDC_WEIGHT_USERS = 1017;
inline constexpr int IDC_WEIGHT_PLANS = 1019;
inline constexpr int IDC_WEIGHT_UNITS = 1016;
inline constexpr int IDC_WEIGHT_VALUE = 1028;
inline constexpr int IDC_WEIGHT_UNIT = 1178;

class HINPUTCURWEI : public CDialog {
 public:
  HINPUTCURWEI() : CDialog(IDD_CURRENT_WEIGHT, nullptr) {}
  static DialogTemplate Template();

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

 protected:
  afx_msg void OnSelchangeUser();
  afx_msg void OnSelchangePlan();
  void DoDataExchange(CDataExchange* dx) override;

 private:
  // Shows the unit system of the dialog's user: the units box and the weight's unit.
  void ShowUnits();
  // Ends with IDCANCEL, the unit system back as it was at opening.
  void Refuse();

  CComboBox m_users;
  CComboBox m_plans;
  CComboBox m_units;
  UserProfileRec m_user{};
  ProgramRec m_plan{};
  WORD m_unitsAtOpening = 0;

  DECLARE_MESSAGE_MAP()
};

// The daily values dialog: the tracking day's intake of eight nutrients against the recommended
// daily values of a calorie level, and the intake as a percentage of each. The level starts at the
// current plan's and can be changed in the dialog; the change stays in the current plan record
// for the rest of the run and is not written to the database.
#pragma once

#include "desktop/data/DailyDB.h"
#include "platform/mfc/Controls.h"
#include "platform/mfc/Dialog.h"

inline constexpr UINT IDD_DAILY_VALUES = 233;
inline constexpr int IDC_VALUES_LIST = 1077;
inline constexpr int IDC_VALUES_LEVEL = 1016;

// The list's columns, in order.
enum DailyValueColumn { kValueName, kValueUnit, kValueIntake, kValueRecommended, kValuePercent };

class HDAILYVALUE : public CDialog {
 public:
  HDAILYVALUE() : CDialog(IDD_DAILY_VALUES, nullptr) {}
  static DialogTemplate Template();

  BOOL OnInitDialog() override;

 protected:
  afx_msg void OnSelchangeLevel();
  void DoDataExchange(CDataExchange* dx) override;

 private:
  // The day's totals against the values of the plan's calorie level `level`.
  void ShowValues(WORD level);

  CListCtrl m_list;
  CComboBox m_level;

  DECLARE_MESSAGE_MAP()
};

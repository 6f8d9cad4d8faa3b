// The diet schedules page: every diet schedule, the chosen one's period, weekly flag and items,
// the doors to the diet schedule editor, and the switch that makes the chosen schedule the
// current plan's active diet schedule from a start date.
//
// CurrentDietSchedule always names the schedule shown. The active box and the start date picker
// show what is stored for the current plan and the shown schedule: ticked with the picker locked
// on the stored start date, or cleared with the picker free. After a refused activation or
// deactivation they show the stored state again. The page keeps nothing but the index chosen in
// the schedule list; every refresh reads the schedules again.
#pragma once

#include "desktop/data/UserDB.h"
#include "desktop/ui/IconButton.h"
#include "desktop/ui/Pages.h"
#include "platform/mfc/Controls.h"

inline constexpr int IDC_DIETSCHED_NAME = 1016;
inline constexpr int IDC_DIETSCHED_PERIOD = 1028;
inline constexpr int IDC_DIETSCHED_WEEKLY = 1151;
inline constexpr int IDC_DIETSCHED_ACTIVE = 1158;
inline constexpr int IDC_DIETSCHED_START = 1052;
inline constexpr int IDC_DIETSCHED_USER = 1029;
inline constexpr int IDC_DIETSCHED_ITEMS = 1063;
inline constexpr int IDC_DIETSCHED_INSERT = 1125;
inline constexpr int IDC_DIETSCHED_EDIT = 1126;
inline constexpr int IDC_DIETSCHED_DELETE = 1123;

class HFoodSchedule : public CPageFrameDlg {
 public:
  HFoodSchedule();
  static DialogTemplate Template();

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;

 protected:
  afx_msg void OnSelchangeSchedule();
  afx_msg void OnActiveClicked();
  afx_msg void OnStartDateCloseup(NMHDR* header, LRESULT* result);
  afx_msg void OnInsertSchedule();
  afx_msg void OnEditSchedule();
  afx_msg void OnDeleteSchedule();
  void DoDataExchange(CDataExchange* dx) override;

 private:
  enum class Activation { kActive, kInactive, kUnknown };

  // Lists the schedules again and shows the one at `index` (the first when there is none such).
  void ShowSchedule(int index);
  // The current plan's activation row of the shown schedule; kUnknown when it cannot be read,
  // with the data layer's sentence left.
  Activation ReadActivation(DietSchdRSRec& row);
  // The box and the picker as stored; a failed read shows its sentence and leaves neither to act on.
  void ShowActivation();
  void ShowActivationAs(Activation state, const DietSchdRSRec& row);
  // After a refused activation or deactivation: the stored state, or, when even that cannot be
  // read, the state shown before the click.
  void ShowStoredActivation(bool wasActive);
  // Activates the shown schedule from `start` in the current plan; false, with the sentence
  // shown, when the data layer refuses.
  bool Activate(DWORD start);
  DWORD PickedDate();
  void PutDateInPicker(DWORD date);

  CComboBox m_schedules;
  CButton m_weekly;
  CButton m_active;
  CDateTimeCtrl m_start;
  CListCtrl m_items;
  CToolTipCtrl m_toolTip;
  CIconButton m_buttons[3];
  int m_chosen = 0;

  DECLARE_MESSAGE_MAP()
};

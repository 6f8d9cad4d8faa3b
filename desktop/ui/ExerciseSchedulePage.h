// The exercise schedules page: every exercise schedule, the chosen one's period, weekly flag and
// items, the doors to the exercise schedule editor, and the switch that makes the chosen schedule
// the current plan's active exercise schedule from a start date.
//
// CurrentExerciseSchedule always names the schedule shown; the page keeps its own copy as the
// source of Edit and Delete. The Active box and the start date picker show what is stored: after
// an activation or deactivation that failed they are read again from the plan's activation row.
// The page is a modeless child of the main window, owned through the page slots, and re-reads
// everything each time it opens.
#pragma once

#include "desktop/data/UserDB.h"
#include "desktop/ui/IconButton.h"
#include "desktop/ui/Pages.h"
#include "platform/mfc/Controls.h"

inline constexpr int IDC_EXSCHED_NAME = 1016;
inline constexpr int IDC_EXSCHED_PERIOD = 1029;
inline constexpr int IDC_EXSCHED_WEEKLY = 1151;
inline constexpr int IDC_EXSCHED_ACTIVE = 1158;
inline constexpr int IDC_EXSCHED_START = 1052;
inline constexpr int IDC_EXSCHED_USER = 1028;
inline constexpr int IDC_EXSCHED_ITEMS = 1077;
inline constexpr int IDC_EXSCHED_INSERT = 1125;
inline constexpr int IDC_EXSCHED_EDIT = 1126;
inline constexpr int IDC_EXSCHED_DELETE = 1091;

class HEXERCISESCHEDULE : public CPageFrameDlg {
 public:
  HEXERCISESCHEDULE();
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
  // The schedules listed again with entry `k` shown (the last one when k lies beyond the list),
  // with its period, weekly flag, items and activation. Without schedules (or when they cannot
  // be read) Edit, Active and the picker are disabled.
  void ShowSchedule(int k);
  // Back to the first schedule, as after the editor.
  void ReloadSchedules();
  // The Active box and the picker as the plan's activation row of the shown schedule says.
  void ShowActivation();
  // What became of a switch: stored (and said so), refused before anything was written (a start
  // date outside the plan, or nothing active to end), or failed in the data layer (its sentence
  // shown).
  enum class Outcome { kStored, kRefused, kFailed };
  // Makes the shown schedule the plan's active one from `startDate`; a Sunday before the start is
  // numbered as `sunday` says.
  Outcome Activate(DWORD startDate, SundayNumber sunday);
  // Ends the shown schedule's activation in the plan.
  Outcome Deactivate();
  void RunEditor(int mode);
  void EnableScheduleControls(bool enable);
  void PutDateInPicker(DWORD date);
  DWORD PickedDate() const;

  CComboBox m_schedules;
  CListCtrl m_items;
  CDateTimeCtrl m_startDate;
  CToolTipCtrl m_toolTip;
  CIconButton m_buttons[3];
  // The shown schedule; Edit and Delete act on it.
  ExerciseScheduleRec m_schedule{};
  // The entry chosen last, shown again when the list is read again.
  int m_chosen = 0;

  DECLARE_MESSAGE_MAP()
};

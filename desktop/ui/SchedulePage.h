// The schedules page of either kind: every schedule of the kind, the chosen one's period, weekly
// flag and items, the doors to the kind's schedule editor, and the switch that makes the chosen
// schedule the current plan's active one of its kind from a start date. What differs between the
// diet and the exercise page (control ids, texts, columns, the editor) is given once in a
// SchedulePageKind; the data layer's shape (desktop/data/ScheduleShape.h) does the storing.
//
// The active box and the
// start date picker show what is stored for the current plan and the shown schedule: ticked with
// the picker locked on the stored start date, or cleared with the picker free. An activation row
// that cannot be read is never taken for an inactive one: the page then offers no switch. After a
// refused activation or deactivation they show the stored state again. Without a plan no schedule
// is active, and schedule 0 (none shown) is never deleted.
#pragma once

#include <string>

#include "desktop/data/ScheduleShape.h"
#include "desktop/ui/IconButton.h"
#include "desktop/ui/Pages.h"
#include "platform/mfc/Controls.h"

// The controls both pages have, with the same ids.
inline constexpr int IDC_SCHED_NAME = 1016;
inline constexpr int IDC_SCHED_WEEKLY = 1151;
inline constexpr int IDC_SCHED_ACTIVE = 1158;
inline constexpr int IDC_SCHED_START = 1052;
inline constexpr int IDC_SCHED_INSERT = 1125;
inline constexpr int IDC_SCHED_EDIT = 1126;

struct SchedulePageKind {
  UINT templateId;
  const datalayer::ScheduleShape* shape;
  // The ids that differ between the pages.
  int periodId;
  int userId;
  int itemsId;
  int deleteId;
  // Tooltips of insert, edit, delete and the active box.
  UINT tips[4];
  UINT selectScheduleFirst;
  UINT askDelete;
  UINT activated;
  UINT deactivated;
  const char* askActivate;
  // The icon of the notice after an activation from the calendar.
  UINT calendarActivatedIcon;
  // After the editor: true keeps the chosen schedule shown (after an edit), false shows the first.
  bool editKeepsChoice;
  // After a delete: true shows the schedule at the same place, false the first.
  bool deleteKeepsChoice;
  // The period as the read-only field shows it.
  std::string (*periodText)(const datalayer::ScheduleRecord& schedule);
  void (*insertColumns)(CListCtrl& list);
  // The schedule's items appended to the list; false (the sentence left) when they cannot be read.
  bool (*showItems)(CListCtrl& list, WORD scheduleId);
  // Runs the kind's editor modally in `mode` (kScheduleInsert or kScheduleEdit) on the shown
  // schedule.
  void (*runEditor)(int mode, datalayer::ScheduleRecord& schedule);
};

class SchedulePage : public CPageFrameDlg {
 public:
  explicit SchedulePage(const SchedulePageKind& kind);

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
  using Activation = datalayer::ActivationState;

  // Lists the schedules again and shows the one at `index` (the last one when the index lies
  // beyond the list, the first for a negative one).
  void ShowSchedule(int index);
  Activation ReadActivation(datalayer::ScheduleActivation& row);
  // The box and the picker as stored; a failed read shows its sentence and leaves neither to act on.
  void ShowActivation();
  void ShowActivationAs(Activation state, const datalayer::ScheduleActivation& row);
  // After a refused activation or deactivation: the stored state, or, when even that cannot be
  // read, the state shown before the click.
  void ShowStoredActivation(bool wasActive);
  // Activates the shown schedule from `start` in the current plan, the day before numbered as
  // `sunday` says; false, with the message shown, when the date or the data layer refuses.
  bool Activate(DWORD start, SundayNumber sunday);
  // The start date refused with its message when it lies outside the current plan; true then.
  bool RefuseStartDate(DWORD start);
  void RunEditor(int mode, int showAfter);
  DWORD PickedDate();
  void PutDateInPicker(DWORD date);

  const SchedulePageKind& m_kind;
  CComboBox m_schedules;
  CButton m_weekly;
  CButton m_active;
  CDateTimeCtrl m_start;
  CListCtrl m_items;
  CToolTipCtrl m_toolTip;
  CIconButton m_buttons[3];
  // The shown schedule; Edit, Delete and the switch act on it.
  datalayer::ScheduleRecord m_schedule{};
  int m_chosen = 0;

  DECLARE_MESSAGE_MAP()
};

/*
 * Lets the user pick a schedule and switch it on or off for the current plan. ShowSchedule is the
 * hub: it reads the schedules anew, keeps the shown one in m_schedule and its place in m_chosen,
 * and sets the controls to match. Opening the page, choosing, closing the editor and a successful
 * delete all lead there. Ticking the box and closing the calendar both pass RefuseStartDate and
 * then Activate, which stores a row for m_schedule under CurrentPlan.
 */
#include "desktop/ui/SchedulePage.h"

#include <algorithm>
#include <vector>

#include "desktop/data/DataManager.h"
#include "desktop/data/ProgramFiles.h"
#include "desktop/ui/DialogParts.h"
#include "desktop/ui/EditorFields.h"
#include "desktop/ui/ScheduleEditor.h"

namespace {

constexpr UINT kStrBeforePlan = 40027;
constexpr UINT kStrAfterPlan = 40028;

// The diet page's delete button; the exercise page's is the kind's own id (handled alike).
constexpr int kDietDeleteId = 1123;
constexpr int kExerciseDeleteId = 1091;

}  // namespace

// The map is one static table for the class and cannot look at m_kind.deleteId, so both delete ids
// are listed and lead to the same handler.
BEGIN_MESSAGE_MAP(SchedulePage, CPageFrameDlg)
  ON_CBN_SELCHANGE(IDC_SCHED_NAME, &SchedulePage::OnSelchangeSchedule)
  ON_BN_CLICKED(IDC_SCHED_ACTIVE, &SchedulePage::OnActiveClicked)
  ON_NOTIFY(DTN_CLOSEUP, IDC_SCHED_START, &SchedulePage::OnStartDateCloseup)
  ON_BN_CLICKED(IDC_SCHED_INSERT, &SchedulePage::OnInsertSchedule)
  ON_BN_CLICKED(IDC_SCHED_EDIT, &SchedulePage::OnEditSchedule)
  ON_BN_CLICKED(kDietDeleteId, &SchedulePage::OnDeleteSchedule)
  ON_BN_CLICKED(kExerciseDeleteId, &SchedulePage::OnDeleteSchedule)
END_MESSAGE_MAP()

SchedulePage::SchedulePage(const SchedulePageKind& kind) : CPageFrameDlg(kind.templateId), m_kind(kind) {}

void SchedulePage::DoDataExchange(CDataExchange* dx) {
  CPageFrameDlg::DoDataExchange(dx);
  DDX_Control(dx, IDC_SCHED_NAME, m_schedules);
  DDX_Control(dx, IDC_SCHED_WEEKLY, m_weekly);
  DDX_Control(dx, IDC_SCHED_ACTIVE, m_active);
  DDX_Control(dx, IDC_SCHED_START, m_start);
  DDX_Control(dx, m_kind.itemsId, m_items);
}

// The tooltip control must see mouse messages meant for the page's child controls, so they are
// relayed before normal dispatch.
BOOL SchedulePage::PreTranslateMessage(MSG* msg) {
  RelayToolTipMouse(m_toolTip, msg);
  return CPageFrameDlg::PreTranslateMessage(msg);
}

BOOL SchedulePage::OnInitDialog() {
  // The base call comes first: it runs DoDataExchange, which binds the control members used below.
  CPageFrameDlg::OnInitDialog();
  SetDlgItemText(m_kind.userId, theDataManager.CurrentUser.UserName);
  const IconButtonEntry buttons[3] = {{IDC_SCHED_INSERT, 205, m_kind.tips[0]},
                                      {IDC_SCHED_EDIT, 206, m_kind.tips[1]},
                                      {m_kind.deleteId, 207, m_kind.tips[2]}};
  SetUpIconButtons(*this, m_toolTip, buttons, m_buttons);
  m_toolTip.AddTool(GetDlgItem(IDC_SCHED_ACTIVE), m_kind.tips[3]);
  m_items.SetExtendedStyle(LVS_EX_FULLROWSELECT);
  m_kind.insertColumns(m_items);
  SizeListColumns(m_items);
  // Today goes in before ShowSchedule because that leaves the picker's date alone when there is no
  // schedule or its activation cannot be read.
  PutDateInPicker(TodayDate);
  ShowSchedule(0);
  return TRUE;
}

void SchedulePage::ShowSchedule(int index) {
  m_schedules.ResetContent();
  m_items.DeleteAllItems();
  std::vector<datalayer::ScheduleRecord> schedules;
  const bool read = m_kind.shape->readSchedules(schedules);
  if (!read) ShowDataLayerSentence(*this);
  // A failed read counts as an empty list even if some rows arrived, so a partial list is never
  // offered.
  if (!read || schedules.empty()) {
    // Nothing shown: nothing to edit, activate or date.
    m_chosen = 0;
    // The blank record has ScheduleID 0, which OnDeleteSchedule refuses.
    m_schedule = datalayer::ScheduleRecord{};
    SetDlgItemText(m_kind.periodId, "");
    m_weekly.SetCheck(BST_UNCHECKED);
    m_active.SetCheck(BST_UNCHECKED);
    for (int id : {IDC_SCHED_EDIT, IDC_SCHED_START, IDC_SCHED_ACTIVE}) GetDlgItem(id)->EnableWindow(FALSE);
    SizeListColumns(m_items);
    return;
  }
  // Negative values are raised to 0 before the cast, since -1 (no selection) would otherwise
  // become a huge unsigned number. With 4 schedules, index 6 gives 3 and -1 gives 0. The
  // subtraction relies on the early return for an empty list.
  const std::size_t shown = std::min(static_cast<std::size_t>(std::max(index, 0)), schedules.size() - 1);
  m_chosen = static_cast<int>(shown);
  m_schedule = schedules[shown];
  // OnSelchangeSchedule passes the combo position back as an index into this list, so names must
  // stand in the order the schedules were read.
  for (const datalayer::ScheduleRecord& schedule : schedules) m_schedules.AddString(schedule.ScheduleName);
  m_schedules.SetCurSel(m_chosen);
  GetDlgItem(IDC_SCHED_EDIT)->EnableWindow(TRUE);
  m_weekly.SetCheck(m_schedule.WeeklySchedule ? BST_CHECKED : BST_UNCHECKED);
  SetDlgItemText(m_kind.periodId, m_kind.periodText(m_schedule).c_str());
  // Both are enabled before ShowActivation, which may lock them again; the other way round would
  // undo that lock.
  m_start.EnableWindow(TRUE);
  m_active.EnableWindow(TRUE);
  ShowActivation();
  if (!m_kind.showItems(m_items, m_schedule.ScheduleID)) ShowDataLayerSentence(*this);
  SizeListColumns(m_items);
}

SchedulePage::Activation SchedulePage::ReadActivation(datalayer::ScheduleActivation& row) {
  return datalayer::ReadScheduleActivation(*m_kind.shape, theDataManager.CurrentPlan.ProgramID,
                                           m_schedule.ScheduleID, row);
}

// `row` is read only for an active state; an inactive one shows today, whatever `row` holds.
void SchedulePage::ShowActivationAs(Activation state, const datalayer::ScheduleActivation& row) {
  if (state == Activation::kUnknown) {
    // Not knowing what is stored, the page offers no switch that might contradict it.
    m_active.SetCheck(BST_UNCHECKED);
    m_active.EnableWindow(FALSE);
    m_start.EnableWindow(FALSE);
    return;
  }
  const bool active = state == Activation::kActive;
  m_active.EnableWindow(TRUE);
  m_active.SetCheck(active ? BST_CHECKED : BST_UNCHECKED);
  m_start.EnableWindow(active ? FALSE : TRUE);
  PutDateInPicker(active ? row.StartDate : TodayDate);
}

void SchedulePage::ShowActivation() {
  datalayer::ScheduleActivation row{};
  const Activation state = ReadActivation(row);
  if (state == Activation::kUnknown) ShowDataLayerSentence(*this);
  ShowActivationAs(state, row);
}

// Callers pass the state before the click, because the box has already changed by then: Activate
// passes false, a failed deactivation true. The fallback leaves the picker's date as it is.
void SchedulePage::ShowStoredActivation(bool wasActive) {
  datalayer::ScheduleActivation row{};
  const Activation state = ReadActivation(row);
  if (state != Activation::kUnknown) {
    ShowActivationAs(state, row);
    return;
  }
  // The failure was shown already; the last state read stands.
  m_active.SetCheck(wasActive ? BST_CHECKED : BST_UNCHECKED);
  m_start.EnableWindow(wasActive ? FALSE : TRUE);
}

DWORD SchedulePage::PickedDate() {
  SYSTEMTIME picked{};
  m_start.GetTime(&picked);
  return DateOf(picked);
}

void SchedulePage::PutDateInPicker(DWORD date) {
  const SYSTEMTIME t = SystemTimeOfDate(date);
  m_start.SetTime(&t);
}

// This only shows the message. Each caller puts its own control back: the box is cleared, or the
// picker returns to today.
bool SchedulePage::RefuseStartDate(DWORD start) {
  switch (PlaceOfStartDate(start, theDataManager.CurrentPlan)) {
    case StartDatePlace::kBeforePlan:
      ShowErrorString(*this, kStrBeforePlan);
      return true;
    case StartDatePlace::kAfterPlan:
      ShowErrorString(*this, kStrAfterPlan);
      return true;
    case StartDatePlace::kInsidePlan:
      break;
  }
  return false;
}

// On failure the controls are already reset here, so callers just return; on success the notice,
// the tick and the picker lock are left to them.
bool SchedulePage::Activate(DWORD start, SundayNumber sunday) {
  datalayer::ScheduleActivation row{};
  if (!datalayer::MakeScheduleActivation(theDataManager.CurrentPlan.ProgramID, m_schedule, start, sunday, &row)) {
    // The start is the first day that dates reach: no day before it to record.
    ShowErrorString(*this, kStrBeforePlan);
    ShowStoredActivation(false);
    return false;
  }
  if (!m_kind.shape->activate(row)) {
    ShowDataLayerSentence(*this);
    ShowStoredActivation(false);
    return false;
  }
  return true;
}

void SchedulePage::OnSelchangeSchedule() { ShowSchedule(m_schedules.GetCurSel()); }

void SchedulePage::OnActiveClicked() {
  // The check mark read here is the one after the click, so a ticked box asks for activation.
  if (m_active.GetCheck() == BST_CHECKED) {
    const DWORD start = PickedDate();
    if (RefuseStartDate(start)) {
      m_active.SetCheck(BST_UNCHECKED);
      return;
    }
    // The box and the calendar each take their own Sunday numbering from the shape; compare
    // OnStartDateCloseup.
    if (!Activate(start, m_kind.shape->boxSunday)) return;
    ShowInfoString(*this, m_kind.activated, MB_ICONINFORMATION);
    m_start.EnableWindow(FALSE);
    return;
  }
  datalayer::ScheduleActivation row{};
  const Activation state = ReadActivation(row);
  if (state == Activation::kInactive) {
    // Gone already, so there is nothing to delete; the picker is free again all the same.
    ShowActivationAs(state, row);
    return;
  }
  // The order of the test matters: with an unknown state `row` was not read, and deactivate must
  // not be called with it.
  if (state == Activation::kUnknown || !m_kind.shape->deactivate(row)) {
    ShowDataLayerSentence(*this);
    ShowStoredActivation(true);
    return;
  }
  ShowInfoString(*this, m_kind.deactivated, MB_ICONINFORMATION);
  m_start.EnableWindow(TRUE);
}

void SchedulePage::OnStartDateCloseup(NMHDR*, LRESULT* result) {
  *result = 0;
  const DWORD start = PickedDate();
  if (RefuseStartDate(start)) {
    PutDateInPicker(TodayDate);
    return;
  }
  datalayer::ScheduleActivation row{};
  // The stored state is asked again before offering anything, so an already active schedule is not
  // activated a second time.
  switch (ReadActivation(row)) {
    case Activation::kActive:
      return;
    case Activation::kUnknown:
      // Not knowing whether the schedule is active, the page offers nothing.
      ShowDataLayerSentence(*this);
      return;
    case Activation::kInactive:
      break;
  }
  // Answering no keeps the picked date and the cleared box, so ticking the box afterwards starts
  // from that same date.
  if (!AskYesNo(*this, m_kind.askActivate) || !Activate(start, m_kind.shape->calendarSunday)) return;
  ShowInfoString(*this, m_kind.activated, m_kind.calendarActivatedIcon);
  m_active.SetCheck(BST_CHECKED);
  m_start.EnableWindow(FALSE);
}

// `showAfter` is a place in the list, not an id; ShowSchedule clamps it to the rows that exist
// after the editor closes.
void SchedulePage::RunEditor(int mode, int showAfter) {
  // The editor stores every change at once, so even a cancelled editor may have changed the rows.
  m_kind.runEditor(mode, m_schedule);
  ShowSchedule(showAfter);
}

void SchedulePage::OnInsertSchedule() { RunEditor(kScheduleInsert, 0); }

void SchedulePage::OnEditSchedule() { RunEditor(kScheduleEdit, m_kind.editKeepsChoice ? m_chosen : 0); }

void SchedulePage::OnDeleteSchedule() {
  if (m_schedules.GetCount() == 0 || m_schedules.GetCurSel() < 0 || m_schedule.ScheduleID == 0) {
    ShowErrorString(*this, m_kind.selectScheduleFirst);
    return;
  }
  if (!AskYesNo(*this, m_kind.askDelete)) return;
  if (!datalayer::DeleteSchedule(*m_kind.shape, m_schedule.ScheduleID)) {
    ShowDataLayerSentence(*this);
    return;
  }
  m_schedule = datalayer::ScheduleRecord{};
  // Keeping the place works even for the last row: deleting index 3 of 4 leaves three schedules,
  // and ShowSchedule clamps 3 to 2.
  ShowSchedule(m_kind.deleteKeepsChoice ? m_chosen : 0);
}

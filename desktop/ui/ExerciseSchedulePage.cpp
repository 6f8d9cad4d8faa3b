#include "desktop/ui/ExerciseSchedulePage.h"

#include <algorithm>
#include <string>
#include <vector>

#include "desktop/data/DataManager.h"
#include "desktop/data/ProgramFiles.h"
#include "desktop/ui/DialogParts.h"
#include "desktop/ui/EditorFields.h"
#include "desktop/ui/ExerciseScheduleEdit.h"
#include "desktop/ui/ExerciseSetEdit.h"
#include "desktop/ui/ScheduleRows.h"
#include "desktop/ui/SharedState.h"
#include "desktop/ui/TemplateParts.h"
#include "desktop/ui/Templates.h"

namespace {

constexpr UINT kStrBeforePlan = 40027;
constexpr UINT kStrAfterPlan = 40028;
constexpr UINT kStrSelectSchedule = 40049;
constexpr UINT kStrAskDelete = 40050;
constexpr UINT kStrDeactivated = 40172;
constexpr UINT kStrActivated = 40173;
constexpr UINT kStrActiveTip = 40361;
constexpr char kAskActivate[] = "Do you want to activate selected Exercise Schedule?";

constexpr IconButtonEntry kButtons[3] = {
    {IDC_EXSCHED_INSERT, 205, 40358}, {IDC_EXSCHED_EDIT, 206, 40359}, {IDC_EXSCHED_DELETE, 207, 40360}};

// A weekly schedule's period, whatever its Frequency says.
constexpr WORD kWeekDays = 7;

// The start date refused with its message when it lies outside the current plan; true then.
bool RefuseStartDate(CWnd& wnd, DWORD startDate) {
  switch (PlaceOfStartDate(startDate, theDataManager.CurrentPlan)) {
    case StartDatePlace::kBeforePlan:
      ShowErrorString(wnd, kStrBeforePlan);
      return true;
    case StartDatePlace::kAfterPlan:
      ShowErrorString(wnd, kStrAfterPlan);
      return true;
    case StartDatePlace::kInsidePlan:
      break;
  }
  return false;
}

enum class Activation { kActive, kInactive, kFailed };

// The current plan's activation row of the schedule; a failed read leaves the data layer's
// sentence and is never taken for an inactive schedule.
Activation ReadActivation(WORD scheduleId, ExerSchdRSRec& row) {
  CUserDB& users = theDataManager.UserDatabase;
  CNoxRecordset rs;
  if (!users.SelectExerSchdRS(rs, theDataManager.CurrentPlan.ProgramID, scheduleId)) return Activation::kFailed;
  if (rs.GetRecordCount() == 0) return Activation::kInactive;
  return users.RsToVar(rs, &row) ? Activation::kActive : Activation::kFailed;
}

}  // namespace

BEGIN_MESSAGE_MAP(HEXERCISESCHEDULE, CPageFrameDlg)
  ON_CBN_SELCHANGE(IDC_EXSCHED_NAME, &HEXERCISESCHEDULE::OnSelchangeSchedule)
  ON_BN_CLICKED(IDC_EXSCHED_ACTIVE, &HEXERCISESCHEDULE::OnActiveClicked)
  ON_NOTIFY(DTN_CLOSEUP, IDC_EXSCHED_START, &HEXERCISESCHEDULE::OnStartDateCloseup)
  ON_BN_CLICKED(IDC_EXSCHED_INSERT, &HEXERCISESCHEDULE::OnInsertSchedule)
  ON_BN_CLICKED(IDC_EXSCHED_EDIT, &HEXERCISESCHEDULE::OnEditSchedule)
  ON_BN_CLICKED(IDC_EXSCHED_DELETE, &HEXERCISESCHEDULE::OnDeleteSchedule)
END_MESSAGE_MAP()

HEXERCISESCHEDULE::HEXERCISESCHEDULE() : CPageFrameDlg(IDD_EXERCISE_SCHEDULE) {}

void HEXERCISESCHEDULE::DoDataExchange(CDataExchange* dx) {
  CPageFrameDlg::DoDataExchange(dx);
  DDX_Control(dx, IDC_EXSCHED_NAME, m_schedules);
  DDX_Control(dx, IDC_EXSCHED_ITEMS, m_items);
  DDX_Control(dx, IDC_EXSCHED_START, m_startDate);
}

BOOL HEXERCISESCHEDULE::PreTranslateMessage(MSG* msg) {
  RelayToolTipMouse(m_toolTip, msg);
  return CPageFrameDlg::PreTranslateMessage(msg);
}

BOOL HEXERCISESCHEDULE::OnInitDialog() {
  CPageFrameDlg::OnInitDialog();
  SetDlgItemText(IDC_EXSCHED_USER, theDataManager.CurrentUser.UserName);
  SetUpIconButtons(*this, m_toolTip, kButtons, m_buttons);
  m_toolTip.AddTool(GetDlgItem(IDC_EXSCHED_ACTIVE), kStrActiveTip);
  const std::string calories = CaloriesBurntHeading();
  const ListColumn columns[] = {{"Name", 75}, {"Day No", 75}, {"TimeSpent(min)", 75}, {calories.c_str(), 75}};
  m_items.SetExtendedStyle(LVS_EX_FULLROWSELECT);
  InsertListColumns(m_items, columns);
  PutDateInPicker(TodayDate);
  ReloadSchedules();
  return TRUE;
}

void HEXERCISESCHEDULE::PutDateInPicker(DWORD date) {
  const SYSTEMTIME t = SystemTimeOfDate(date);
  m_startDate.SetTime(&t);
}

DWORD HEXERCISESCHEDULE::PickedDate() const {
  SYSTEMTIME picked{};
  m_startDate.GetTime(&picked);
  return DateOf(picked);
}

void HEXERCISESCHEDULE::EnableScheduleControls(bool enable) {
  for (int id : {IDC_EXSCHED_EDIT, IDC_EXSCHED_ACTIVE, IDC_EXSCHED_START}) GetDlgItem(id)->EnableWindow(enable);
}

void HEXERCISESCHEDULE::ShowSchedule(int k) {
  m_schedules.ResetContent();
  m_items.DeleteAllItems();
  SetDlgItemText(IDC_EXSCHED_PERIOD, "");
  CheckDlgButton(IDC_EXSCHED_WEEKLY, BST_UNCHECKED);
  CheckDlgButton(IDC_EXSCHED_ACTIVE, BST_UNCHECKED);
  std::vector<ExerciseScheduleRec> schedules;
  const bool read = ReadExerciseSchedules(schedules);
  if (!read || schedules.empty()) {
    if (!read) ShowDataLayerSentence(*this);
    m_schedule = ExerciseScheduleRec{};
    CurrentExerciseSchedule = m_schedule;
    EnableScheduleControls(false);
    SizeListColumns(m_items);
    return;
  }
  const std::size_t shown = std::min(static_cast<std::size_t>(std::max(k, 0)), schedules.size() - 1);
  m_chosen = static_cast<int>(shown);
  m_schedule = schedules[shown];
  CurrentExerciseSchedule = m_schedule;
  for (const ExerciseScheduleRec& schedule : schedules) m_schedules.AddString(schedule.ScheduleName);
  m_schedules.SetCurSel(static_cast<int>(shown));
  EnableScheduleControls(true);

  const bool weekly = m_schedule.WeeklySchedule != 0;
  CheckDlgButton(IDC_EXSCHED_WEEKLY, weekly ? BST_CHECKED : BST_UNCHECKED);
  SetDlgItemText(IDC_EXSCHED_PERIOD, std::to_string(weekly ? kWeekDays : m_schedule.Frequency).c_str());
  std::vector<ExerciseScheduleItemRec> items;
  if (ReadExerciseScheduleItems(m_schedule.ScheduleID, items)) {
    for (const ExerciseScheduleItemRec& item : items) AppendExerciseScheduleItem(m_items, item);
  } else {
    ShowDataLayerSentence(*this);
  }
  SizeListColumns(m_items);
  ShowActivation();
}

void HEXERCISESCHEDULE::ReloadSchedules() { ShowSchedule(0); }

void HEXERCISESCHEDULE::ShowActivation() {
  ExerSchdRSRec row{};
  switch (ReadActivation(m_schedule.ScheduleID, row)) {
    case Activation::kActive:
      CheckDlgButton(IDC_EXSCHED_ACTIVE, BST_CHECKED);
      PutDateInPicker(row.StartDate);
      m_startDate.EnableWindow(FALSE);
      break;
    case Activation::kInactive:
      CheckDlgButton(IDC_EXSCHED_ACTIVE, BST_UNCHECKED);
      PutDateInPicker(TodayDate);
      m_startDate.EnableWindow(TRUE);
      break;
    case Activation::kFailed:
      // Not knowing what is stored, the page offers no switch that might contradict it.
      ShowDataLayerSentence(*this);
      CheckDlgButton(IDC_EXSCHED_ACTIVE, BST_UNCHECKED);
      GetDlgItem(IDC_EXSCHED_ACTIVE)->EnableWindow(FALSE);
      m_startDate.EnableWindow(FALSE);
      break;
  }
}

void HEXERCISESCHEDULE::OnSelchangeSchedule() { ShowSchedule(m_schedules.GetCurSel()); }

HEXERCISESCHEDULE::Outcome HEXERCISESCHEDULE::Activate(DWORD startDate, SundayNumber sunday) {
  ExerSchdRSRec row{};
  if (RefuseStartDate(*this, startDate) ||
      !MakeExerciseActivation(theDataManager.CurrentPlan.ProgramID, CurrentExerciseSchedule, startDate, sunday, &row)) {
    return Outcome::kRefused;
  }
  if (!theDataManager.UserDatabase.ActivateExerciseSchedule(row)) {
    ShowDataLayerSentence(*this);
    return Outcome::kFailed;
  }
  ShowInfoString(*this, kStrActivated, MB_ICONINFORMATION);
  return Outcome::kStored;
}

HEXERCISESCHEDULE::Outcome HEXERCISESCHEDULE::Deactivate() {
  ExerSchdRSRec row{};
  const Activation found = ReadActivation(CurrentExerciseSchedule.ScheduleID, row);
  if (found == Activation::kInactive) return Outcome::kRefused;
  if (found == Activation::kFailed || !theDataManager.UserDatabase.DeactivateExerciseSchedule(row)) {
    ShowDataLayerSentence(*this);
    return Outcome::kFailed;
  }
  ShowInfoString(*this, kStrDeactivated, MB_ICONINFORMATION);
  return Outcome::kStored;
}

void HEXERCISESCHEDULE::OnActiveClicked() {
  const bool ticked = IsDlgButtonChecked(IDC_EXSCHED_ACTIVE) == BST_CHECKED;
  const Outcome outcome = ticked ? Activate(PickedDate(), SundayNumber::kSeven) : Deactivate();
  switch (outcome) {
    case Outcome::kStored:
      // The picker keeps the date: the start of the schedule now active, or of the one just ended.
      m_startDate.EnableWindow(ticked ? FALSE : TRUE);
      break;
    case Outcome::kRefused:
      CheckDlgButton(IDC_EXSCHED_ACTIVE, BST_UNCHECKED);
      break;
    case Outcome::kFailed:
      // The box and the picker say what is stored, whatever the failed step left.
      ShowActivation();
      break;
  }
}

void HEXERCISESCHEDULE::OnStartDateCloseup(NMHDR*, LRESULT* result) {
  *result = 0;
  const DWORD startDate = PickedDate();
  if (RefuseStartDate(*this, startDate)) {
    PutDateInPicker(TodayDate);
    return;
  }
  ExerSchdRSRec row{};
  switch (ReadActivation(CurrentExerciseSchedule.ScheduleID, row)) {
    case Activation::kActive:
      return;
    case Activation::kFailed:
      // Not knowing whether the schedule is active, the page offers nothing.
      ShowDataLayerSentence(*this);
      return;
    case Activation::kInactive:
      break;
  }
  if (!AskYesNo(*this, kAskActivate)) return;
  if (Activate(startDate, SundayNumber::kZero) == Outcome::kStored) {
    CheckDlgButton(IDC_EXSCHED_ACTIVE, BST_CHECKED);
    m_startDate.EnableWindow(FALSE);
  } else {
    ShowActivation();
  }
}

void HEXERCISESCHEDULE::RunEditor(int mode) {
  ScheduleEditMode = mode;
  HEXERSCHEDIT editor;
  editor.DoModal();
  ReloadSchedules();
}

void HEXERCISESCHEDULE::OnInsertSchedule() { RunEditor(kScheduleInsert); }

void HEXERCISESCHEDULE::OnEditSchedule() {
  CurrentExerciseSchedule = m_schedule;
  RunEditor(kScheduleEdit);
}

void HEXERCISESCHEDULE::OnDeleteSchedule() {
  if (m_schedules.GetCurSel() < 0) {
    ShowErrorString(*this, kStrSelectSchedule);
    return;
  }
  if (!AskYesNo(*this, kStrAskDelete)) return;
  if (!theDataManager.UserDatabase.DeleteExerciseSchedule(m_schedule.ScheduleID)) {
    ShowDataLayerSentence(*this);
    return;
  }
  CurrentExerciseSchedule = ExerciseScheduleRec{};
  ShowSchedule(m_chosen);
}

DialogTemplate HEXERCISESCHEDULE::Template() {
  DialogTemplate t = PageFrameTemplate(IDD_EXERCISE_SCHEDULE);
  constexpr DWORD kIconButton = kChild | WS_TABSTOP | BS_PUSHBUTTON;
  constexpr DWORD kList = kChild | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS;
  t.controls.push_back(Control(-1, WC_BUTTON, "Welcome!", 8, 4, 459, 30, kChild | BS_GROUPBOX));
  t.controls.push_back(Control(-1, WC_STATIC, "Current User Name:", 16, 18, 70, 8, kChild));
  t.controls.push_back(Control(IDC_EXSCHED_USER, WC_EDIT, "", 88, 16, 140, 12, kEdit | ES_READONLY));

  t.controls.push_back(Control(-1, WC_BUTTON, "Exercise Schedules :", 8, 38, 459, 248, kChild | BS_GROUPBOX));
  t.controls.push_back(Control(-1, WC_STATIC, "Exercise Schedule:", 16, 56, 70, 8, kChild));
  t.controls.push_back(Control(IDC_EXSCHED_NAME, WC_COMBOBOX, "", 88, 54, 150, 100, kDropList));
  int x = 375;
  for (int id : {IDC_EXSCHED_INSERT, IDC_EXSCHED_EDIT, IDC_EXSCHED_DELETE}) {
    t.controls.push_back(Control(id, WC_BUTTON, "", x, 48, 24, 24, kIconButton));
    x += 30;
  }
  t.controls.push_back(Control(-1, WC_STATIC, "Period:", 16, 80, 30, 8, kChild));
  t.controls.push_back(Control(IDC_EXSCHED_PERIOD, WC_EDIT, "", 48, 78, 40, 12, kEdit | ES_READONLY));
  t.controls.push_back(Control(-1, WC_STATIC, "Weekly Schedule:", 100, 80, 62, 8, kChild));
  t.controls.push_back(
      Control(IDC_EXSCHED_WEEKLY, WC_BUTTON, "", 164, 79, 10, 10, kChild | BS_CHECKBOX | WS_DISABLED));
  t.controls.push_back(Control(-1, WC_STATIC, "Active:", 186, 80, 26, 8, kChild));
  t.controls.push_back(
      Control(IDC_EXSCHED_ACTIVE, WC_BUTTON, "", 214, 79, 10, 10, kChild | WS_TABSTOP | BS_AUTOCHECKBOX));
  t.controls.push_back(Control(-1, WC_STATIC, "Start Date:", 236, 80, 40, 8, kChild));
  t.controls.push_back(Control(IDC_EXSCHED_START, WC_DATETIMEPICK, "", 278, 78, 80, 13, kChild | WS_TABSTOP));

  t.controls.push_back(Control(-1, WC_STATIC, "Exercise Schedule Item Information :", 16, 100, 140, 8, kChild));
  t.controls.push_back(Control(IDC_EXSCHED_ITEMS, WC_LISTVIEW, "", 16, 110, 443, 170, kList));
  return t;
}

#include "desktop/ui/DietSchedulePage.h"

#include <vector>

#include "desktop/data/DataManager.h"
#include "desktop/data/ProgramFiles.h"
#include "desktop/ui/DialogParts.h"
#include "desktop/ui/DietScheduleEdit.h"
#include "desktop/ui/EditorFields.h"
#include "desktop/ui/PageFrame.h"
#include "desktop/ui/ScheduleRows.h"
#include "desktop/ui/SharedState.h"
#include "desktop/ui/TemplateParts.h"
#include "desktop/ui/Templates.h"

namespace {

constexpr UINT kStrBeforePlan = 40027;
constexpr UINT kStrAfterPlan = 40028;
constexpr UINT kStrActivated = 40029;
constexpr UINT kStrDeactivated = 40030;
constexpr UINT kStrAskActivate = 40031;
constexpr UINT kStrSelectSchedule = 40032;
constexpr UINT kStrAskDelete = 40034;
constexpr UINT kStrActiveTip = 40399;

constexpr IconButtonEntry kButtons[3] = {
    {IDC_DIETSCHED_INSERT, 205, 40396}, {IDC_DIETSCHED_EDIT, 206, 40397}, {IDC_DIETSCHED_DELETE, 207, 40398}};

constexpr ListColumn kItemColumns[] = {
    {"Name", 50},   {"DayNo.", 30},  {"MealType", 50}, {"Quantity", 30}, {"Units", 30},
    {"Cal(Cal)", 50}, {"Fat(g)", 50}, {"S.Fat(g)", 50}, {"Prot(g)", 50}, {"Carb(g)", 50},
    {"Fib(g)", 50}, {"Sug(g)", 50},  {"Chole(mg)", 50}, {"Na(mg)", 50},
};

}  // namespace

BEGIN_MESSAGE_MAP(HFoodSchedule, CPageFrameDlg)
  ON_CBN_SELCHANGE(IDC_DIETSCHED_NAME, &HFoodSchedule::OnSelchangeSchedule)
  ON_BN_CLICKED(IDC_DIETSCHED_ACTIVE, &HFoodSchedule::OnActiveClicked)
  ON_NOTIFY(DTN_CLOSEUP, IDC_DIETSCHED_START, &HFoodSchedule::OnStartDateCloseup)
  ON_BN_CLICKED(IDC_DIETSCHED_INSERT, &HFoodSchedule::OnInsertSchedule)
  ON_BN_CLICKED(IDC_DIETSCHED_EDIT, &HFoodSchedule::OnEditSchedule)
  ON_BN_CLICKED(IDC_DIETSCHED_DELETE, &HFoodSchedule::OnDeleteSchedule)
END_MESSAGE_MAP()

HFoodSchedule::HFoodSchedule() : CPageFrameDlg(IDD_DIET_SCHEDULE) {}

void HFoodSchedule::DoDataExchange(CDataExchange* dx) {
  CPageFrameDlg::DoDataExchange(dx);
  DDX_Control(dx, IDC_DIETSCHED_NAME, m_schedules);
  DDX_Control(dx, IDC_DIETSCHED_WEEKLY, m_weekly);
  DDX_Control(dx, IDC_DIETSCHED_ACTIVE, m_active);
  DDX_Control(dx, IDC_DIETSCHED_START, m_start);
  DDX_Control(dx, IDC_DIETSCHED_ITEMS, m_items);
}

BOOL HFoodSchedule::PreTranslateMessage(MSG* msg) {
  RelayToolTipMouse(m_toolTip, msg);
  return CPageFrameDlg::PreTranslateMessage(msg);
}

BOOL HFoodSchedule::OnInitDialog() {
  CPageFrameDlg::OnInitDialog();
  SetDlgItemText(IDC_DIETSCHED_USER, theDataManager.CurrentUser.UserName);
  SetUpIconButtons(*this, m_toolTip, kButtons, m_buttons);
  m_toolTip.AddTool(GetDlgItem(IDC_DIETSCHED_ACTIVE), kStrActiveTip);
  m_items.SetExtendedStyle(LVS_EX_FULLROWSELECT);
  InsertListColumns(m_items, kItemColumns);
  SizeListColumns(m_items);
  PutDateInPicker(TodayDate);
  ShowSchedule(0);
  return TRUE;
}

void HFoodSchedule::ShowSchedule(int index) {
  m_chosen = index;
  m_schedules.ResetContent();
  m_items.DeleteAllItems();
  std::vector<DietScheduleRec> schedules;
  const bool read = ReadDietSchedules(schedules);
  if (!read) ShowDataLayerSentence(*this);
  if (!read || schedules.empty()) {
    // Nothing shown: nothing to edit, activate or date.
    SetDlgItemText(IDC_DIETSCHED_PERIOD, "");
    m_weekly.SetCheck(BST_UNCHECKED);
    m_active.SetCheck(BST_UNCHECKED);
    for (int id : {IDC_DIETSCHED_EDIT, IDC_DIETSCHED_START, IDC_DIETSCHED_ACTIVE}) GetDlgItem(id)->EnableWindow(FALSE);
    return;
  }
  GetDlgItem(IDC_DIETSCHED_EDIT)->EnableWindow(TRUE);
  for (const DietScheduleRec& schedule : schedules) m_schedules.AddString(schedule.ScheduleName);
  if (index < 0 || static_cast<std::size_t>(index) >= schedules.size()) index = 0;
  CurrentDietSchedule = schedules[static_cast<std::size_t>(index)];
  m_schedules.SetCurSel(index);
  m_weekly.SetCheck(CurrentDietSchedule.WeeklySchedule ? BST_CHECKED : BST_UNCHECKED);
  SetNumberField(*this, IDC_DIETSCHED_PERIOD, CurrentDietSchedule.Frequency, 2);
  m_start.EnableWindow(TRUE);
  m_active.EnableWindow(TRUE);
  ShowActivation();

  std::vector<DietScheduleItemRec> items;
  if (!ReadDietScheduleItems(CurrentDietSchedule.ScheduleID, items)) {
    ShowDataLayerSentence(*this);
  } else {
    for (const DietScheduleItemRec& item : items) AppendDietScheduleItem(m_items, item);
  }
  SizeListColumns(m_items);
}

HFoodSchedule::Activation HFoodSchedule::ReadActivation(DietSchdRSRec& row) {
  const WORD plan = theDataManager.CurrentPlan.ProgramID;
  // Without a plan the data layer would answer every plan's rows of the schedule.
  if (plan == 0) return Activation::kInactive;
  CUserDB& users = theDataManager.UserDatabase;
  CNoxRecordset rs;
  if (!users.SelectDietSchdRS(rs, plan, CurrentDietSchedule.ScheduleID)) return Activation::kUnknown;
  if (rs.GetRecordCount() == 0) return Activation::kInactive;
  row = DietSchdRSRec{};
  if (!users.RsToVar(rs, &row)) return Activation::kUnknown;
  return Activation::kActive;
}

void HFoodSchedule::ShowActivationAs(Activation state, const DietSchdRSRec& row) {
  if (state == Activation::kUnknown) {
    m_active.SetCheck(BST_UNCHECKED);
    m_active.EnableWindow(FALSE);
    m_start.EnableWindow(FALSE);
    return;
  }
  const bool active = state == Activation::kActive;
  m_active.SetCheck(active ? BST_CHECKED : BST_UNCHECKED);
  m_start.EnableWindow(active ? FALSE : TRUE);
  PutDateInPicker(active ? row.StartDate : TodayDate);
}

void HFoodSchedule::ShowActivation() {
  DietSchdRSRec row{};
  const Activation state = ReadActivation(row);
  if (state == Activation::kUnknown) ShowDataLayerSentence(*this);
  ShowActivationAs(state, row);
}

void HFoodSchedule::ShowStoredActivation(bool wasActive) {
  DietSchdRSRec row{};
  const Activation state = ReadActivation(row);
  if (state != Activation::kUnknown) {
    ShowActivationAs(state, row);
    return;
  }
  // The failure was shown already; the last state read stands.
  m_active.SetCheck(wasActive ? BST_CHECKED : BST_UNCHECKED);
  m_start.EnableWindow(wasActive ? FALSE : TRUE);
}

DWORD HFoodSchedule::PickedDate() {
  SYSTEMTIME picked{};
  m_start.GetTime(&picked);
  return DateOf(picked);
}

void HFoodSchedule::PutDateInPicker(DWORD date) {
  const SYSTEMTIME t = SystemTimeOfDate(date);
  m_start.SetTime(&t);
}

bool HFoodSchedule::Activate(DWORD start) {
  DietSchdRSRec row{};
  if (!MakeDietActivation(theDataManager.CurrentPlan.ProgramID, CurrentDietSchedule, start, &row)) {
    // The start is the first day that dates reach: no day before it to record.
    ShowErrorString(*this, kStrBeforePlan);
    ShowStoredActivation(false);
    return false;
  }
  if (!theDataManager.UserDatabase.ActivateDietSchedule(row)) {
    ShowDataLayerSentence(*this);
    ShowStoredActivation(false);
    return false;
  }
  return true;
}

void HFoodSchedule::OnSelchangeSchedule() { ShowSchedule(m_schedules.GetCurSel()); }

void HFoodSchedule::OnActiveClicked() {
  if (m_active.GetCheck() == BST_CHECKED) {
    const DWORD start = PickedDate();
    const StartDatePlace place = PlaceOfStartDate(start, theDataManager.CurrentPlan);
    if (place != StartDatePlace::kInsidePlan) {
      ShowErrorString(*this, place == StartDatePlace::kBeforePlan ? kStrBeforePlan : kStrAfterPlan);
      m_active.SetCheck(BST_UNCHECKED);
      return;
    }
    if (!Activate(start)) return;
    ShowInfoString(*this, kStrActivated, MB_ICONINFORMATION);
    m_start.EnableWindow(FALSE);
    return;
  }
  DietSchdRSRec row{};
  const Activation state = ReadActivation(row);
  if (state == Activation::kInactive) {
    // Gone already, so there is nothing to delete; the picker is free again all the same.
    ShowActivationAs(state, row);
    return;
  }
  if (state == Activation::kUnknown || !theDataManager.UserDatabase.DeactivateDietSchedule(row)) {
    ShowDataLayerSentence(*this);
    ShowStoredActivation(true);
    return;
  }
  ShowInfoString(*this, kStrDeactivated, MB_ICONINFORMATION);
  m_start.EnableWindow(TRUE);
}

void HFoodSchedule::OnStartDateCloseup(NMHDR*, LRESULT* result) {
  *result = 0;
  const DWORD start = PickedDate();
  const StartDatePlace place = PlaceOfStartDate(start, theDataManager.CurrentPlan);
  if (place != StartDatePlace::kInsidePlan) {
    ShowErrorString(*this, place == StartDatePlace::kAfterPlan ? kStrAfterPlan : kStrBeforePlan);
    PutDateInPicker(TodayDate);
    return;
  }
  // A schedule whose activation cannot be read is offered like one that is not active.
  DietSchdRSRec row{};
  if (ReadActivation(row) == Activation::kActive) return;
  if (!AskYesNo(*this, kStrAskActivate) || !Activate(start)) return;
  ShowInfoString(*this, kStrActivated, MB_ICONWARNING);
  m_active.SetCheck(BST_CHECKED);
  m_start.EnableWindow(FALSE);
}

void HFoodSchedule::OnInsertSchedule() {
  ScheduleEditMode = kScheduleInsert;
  HDIETSCHEDIT editor;
  editor.DoModal();
  ShowSchedule(0);
}

void HFoodSchedule::OnEditSchedule() {
  ScheduleEditMode = kScheduleEdit;
  HDIETSCHEDIT editor;
  // The editor stores every change at once, so even a cancelled editor may have changed items.
  editor.DoModal();
  ShowSchedule(m_chosen);
}

void HFoodSchedule::OnDeleteSchedule() {
  // Schedule 0 would ask the data layer to delete every schedule.
  if (m_schedules.GetCount() == 0 || m_schedules.GetCurSel() < 0 || CurrentDietSchedule.ScheduleID == 0) {
    ShowErrorString(*this, kStrSelectSchedule);
    return;
  }
  if (!AskYesNo(*this, kStrAskDelete)) return;
  if (!theDataManager.UserDatabase.DeleteDietSchedule(CurrentDietSchedule.ScheduleID)) {
    ShowDataLayerSentence(*this);
    return;
  }
  CurrentDietSchedule = DietScheduleRec{};
  ShowSchedule(0);
}

DialogTemplate HFoodSchedule::Template() {
  DialogTemplate t = PageFrameTemplate(IDD_DIET_SCHEDULE);
  constexpr DWORD kIconButton = kChild | WS_TABSTOP | BS_PUSHBUTTON;
  constexpr DWORD kList = kChild | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS;
  t.controls.push_back(Control(-1, WC_BUTTON, "Welcome!", 8, 4, 459, 30, kChild | BS_GROUPBOX));
  t.controls.push_back(Control(-1, WC_STATIC, "Current User Name:", 16, 18, 70, 8, kChild));
  t.controls.push_back(Control(IDC_DIETSCHED_USER, WC_EDIT, "", 88, 16, 140, 12, kEdit | ES_READONLY));

  t.controls.push_back(Control(-1, WC_BUTTON, "Diet Schedule", 8, 38, 459, 248, kChild | BS_GROUPBOX));
  t.controls.push_back(Control(-1, WC_STATIC, "Diet Schedule Name:", 16, 56, 74, 8, kChild));
  t.controls.push_back(Control(IDC_DIETSCHED_NAME, WC_COMBOBOX, "", 92, 54, 150, 100, kDropList));
  int x = 375;
  for (int id : {IDC_DIETSCHED_INSERT, IDC_DIETSCHED_EDIT, IDC_DIETSCHED_DELETE}) {
    t.controls.push_back(Control(id, WC_BUTTON, "", x, 48, 24, 24, kIconButton));
    x += 30;
  }
  t.controls.push_back(Control(-1, WC_STATIC, "Period:", 16, 80, 28, 8, kChild));
  t.controls.push_back(
      Control(IDC_DIETSCHED_PERIOD, WC_EDIT, "", 46, 78, 40, 12, kEdit | ES_READONLY | ES_NUMBER));
  t.controls.push_back(Control(-1, WC_STATIC, "Weekly Schedule:", 98, 80, 62, 8, kChild));
  t.controls.push_back(
      Control(IDC_DIETSCHED_WEEKLY, WC_BUTTON, "", 162, 79, 10, 10, kChild | WS_DISABLED | BS_AUTOCHECKBOX));
  t.controls.push_back(Control(-1, WC_STATIC, "Schedule Active:", 184, 80, 62, 8, kChild));
  t.controls.push_back(
      Control(IDC_DIETSCHED_ACTIVE, WC_BUTTON, "", 248, 79, 10, 10, kChild | WS_TABSTOP | BS_AUTOCHECKBOX));
  t.controls.push_back(Control(-1, WC_STATIC, "Choose Start Date:", 270, 80, 70, 8, kChild));
  t.controls.push_back(Control(IDC_DIETSCHED_START, WC_DATETIMEPICK, "", 342, 78, 72, 13, kChild | WS_TABSTOP));

  t.controls.push_back(Control(-1, WC_STATIC, "Diet Schedule Items :", 16, 98, 100, 8, kChild));
  t.controls.push_back(Control(IDC_DIETSCHED_ITEMS, WC_LISTVIEW, "", 16, 108, 443, 172, kList));
  return t;
}

/*
 * Runs the page where a user and one of the user's plans are chosen, edited and deleted. A
 * selection is an index into a fresh read of the database: the handlers read the records again,
 * copy the chosen one into m_user or m_plan and into theDataManager, and redraw the fields from
 * these copies. The user comes first, since the plans are read by the current user's id.
 * SetCurrentUserAndPlan then makes the choice final: it resolves both indexes once more, opens the
 * plan's daily database and records the choice for the next run.
 */
#include "desktop/ui/UserPage.h"

#include <string>
#include <tuple>
#include <vector>

#include "desktop/data/DataManager.h"
#include "desktop/data/RecordLists.h"
#include "desktop/data/ProgramFiles.h"
#include "desktop/data/ProgramState.h"
#include "desktop/ui/DialogParts.h"
#include "desktop/ui/EditorFields.h"
#include "desktop/ui/MainDlg.h"
#include "desktop/ui/PlanEdit.h"
#include "desktop/ui/TemplateParts.h"
#include "desktop/ui/Templates.h"
#include "desktop/ui/UserEdit.h"
#include "platform/mfc/Resource.h"

namespace {

constexpr UINT kStrFemale = 40163;
constexpr UINT kStrLbsInches = 40165;
constexpr IconButtonEntry kPageButtons[6] = {
    {IDC_PAGE_INSERT_USER, 205, 40417}, {IDC_PAGE_EDIT_USER, 206, 40418}, {IDC_PAGE_DELETE_USER, 207, 40419},
    {IDC_PAGE_INSERT_PLAN, 205, 40420}, {IDC_PAGE_EDIT_PLAN, 206, 40421}, {IDC_PAGE_DELETE_PLAN, 207, 40422},
};

std::string String(UINT id) { return mfc::LoadResourceString(id); }

// Every user, and the current user's plans; a failed read shows its sentence and lists nothing.
bool ReadAllUsers(CWnd& wnd, std::vector<UserProfileRec>& users) {
  if (datalayer::ReadUsers(0, users)) return true;
  ShowDataLayerSentence(wnd);
  return false;
}

bool ReadPlansOfCurrentUser(CWnd& wnd, std::vector<ProgramRec>& plans) {
  if (datalayer::ReadPlansOfUser(theDataManager.CurrentUser.UserID, plans)) return true;
  ShowDataLayerSentence(wnd);
  return false;
}

}  // namespace

BEGIN_MESSAGE_MAP(HUSERDATABASE, CDialog)
  ON_CBN_SELCHANGE(IDC_PAGE_USERS, &HUSERDATABASE::OnSelchangeUser)
  ON_CBN_SELCHANGE(IDC_PAGE_PLANS, &HUSERDATABASE::OnSelchangePlan)
  ON_CBN_SELCHANGE(IDC_PAGE_UNITS, &HUSERDATABASE::OnSelchangeUnits)
  ON_BN_CLICKED(IDC_PAGE_INSERT_USER, &HUSERDATABASE::OnInsertUser)
  ON_BN_CLICKED(IDC_PAGE_EDIT_USER, &HUSERDATABASE::OnEditUser)
  ON_BN_CLICKED(IDC_PAGE_DELETE_USER, &HUSERDATABASE::OnDeleteUser)
  ON_BN_CLICKED(IDC_PAGE_INSERT_PLAN, &HUSERDATABASE::OnInsertPlan)
  ON_BN_CLICKED(IDC_PAGE_EDIT_PLAN, &HUSERDATABASE::OnEditPlan)
  ON_BN_CLICKED(IDC_PAGE_DELETE_PLAN, &HUSERDATABASE::OnDeletePlan)
  ON_NOTIFY(DTN_DATETIMECHANGE, IDC_PAGE_START_PICKER, &HUSERDATABASE::OnDatetimechange)
  ON_NOTIFY(DTN_DATETIMECHANGE, IDC_PAGE_END_PICKER, &HUSERDATABASE::OnDatetimechange)
END_MESSAGE_MAP()

HUSERDATABASE::HUSERDATABASE() : CPageFrameDlg(IDD_USERS_AND_PLANS) {}

void HUSERDATABASE::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_PAGE_USERS, m_users);
  DDX_Control(dx, IDC_PAGE_UNITS, m_units);
  DDX_Control(dx, IDC_PAGE_PLANS, m_plans);
  DDX_Control(dx, IDC_PAGE_START_PICKER, m_startPicker);
  DDX_Control(dx, IDC_PAGE_END_PICKER, m_endPicker);
}

BOOL HUSERDATABASE::PreTranslateMessage(MSG* msg) {
  // A tooltip control gets no mouse messages meant for other windows, so they are relayed to it
  // before the dialog handles them.
  RelayToolTipMouse(m_toolTip, msg);
  return CDialog::PreTranslateMessage(msg);
}

void HUSERDATABASE::OnDatetimechange(NMHDR*, LRESULT* result) { *result = 0; }

BOOL HUSERDATABASE::OnInitDialog() {
  CPageFrameDlg::OnInitDialog();
  SetUpIconButtons(*this, m_toolTip, kPageButtons, m_buttons);
  SetDlgItemText(IDC_PAGE_CURRENT_USER, theDataManager.CurrentUser.UserName);

  m_users.ResetContent();
  m_units.ResetContent();
  m_plans.ResetContent();
  for (int id : {IDC_PAGE_START_DAY, IDC_PAGE_END_DAY, IDC_PAGE_CURRENT_WEIGHT, IDC_PAGE_TARGET_WEIGHT, IDC_PAGE_INCHES,
                 IDC_PAGE_GENDER, IDC_PAGE_AGE, IDC_PAGE_HEIGHT}) {
    SetDlgItemText(id, "");
  }
  m_units.AddString(String(kStrLbsInches).c_str());
  m_units.AddString(String(kStrLbsInches + 1).c_str());

  std::vector<UserProfileRec> users;
  if (!ReadAllUsers(*this, users) || users.empty()) {
    ClearUserFields();
    return TRUE;
  }
  // Stays 0, the first user, when the current user's id is not in the list, for example after that
  // user was deleted.
  std::size_t chosen = 0;
  for (std::size_t i = 0; i < users.size(); ++i) {
    m_users.AddString(users[i].UserName);
    if (users[i].UserID == theDataManager.CurrentUser.UserID) chosen = i;
  }
  m_user = users[chosen];
  // The freshly read record replaces the remembered one before ShowUser and ListPlans, which take
  // the height and the user id from it.
  theDataManager.CurrentUser = m_user;
  m_users.SetCurSel(static_cast<int>(chosen));
  ShowUser();
  if (!ListPlans(-1)) ClearPlanFields();
  return TRUE;
}

// Refills the plan list and makes one plan current. A negative selectIndex asks for the plan with
// CurrentPlan's id, or the first when that is not listed; otherwise the index itself counts. With
// plans of ids 4, 7 and 9 and 7 current, -1 chooses index 1, while 0 chooses the plan with id 4.
// False means that no plan was chosen; m_plan and CurrentPlan are then unchanged, and clearing
// them is up to the caller.
bool HUSERDATABASE::ListPlans(int selectIndex) {
  m_plans.ResetContent();
  std::vector<ProgramRec> plans;
  if (!ReadPlansOfCurrentUser(*this, plans) || plans.empty()) return false;
  int chosen = selectIndex < 0 ? 0 : selectIndex;
  for (std::size_t i = 0; i < plans.size(); ++i) {
    m_plans.AddString(plans[i].ProgramName);
    if (selectIndex < 0 && plans[i].ProgramID == theDataManager.CurrentPlan.ProgramID) chosen = static_cast<int>(i);
  }
  // Only an index given by the caller can fall outside. The list box is already filled by now,
  // which is why RelistPlans empties it on false.
  if (static_cast<std::size_t>(chosen) >= plans.size()) return false;
  m_plan = plans[static_cast<std::size_t>(chosen)];
  theDataManager.CurrentPlan = m_plan;
  m_plans.SetCurSel(chosen);
  ShowPlanValues();
  return true;
}

// Gender, age and unit come from m_user, but ShowUnits takes the height from
// theDataManager.CurrentUser, so both must hold the same user before this is called.
void HUSERDATABASE::ShowUser() {
  SetDlgItemText(IDC_PAGE_GENDER, String(kStrFemale + (m_user.Gender != 0 ? 1 : 0)).c_str());
  SetNumberField(*this, IDC_PAGE_AGE, m_user.Age, 1);
  m_shownUnits = m_user.Units != 0 ? 1 : 0;
  m_units.SetCurSel(m_shownUnits);
  ShowUnits(m_shownUnits);
}

// Expects 0 for feet and pounds, anything else for centimetres and kilograms. It changes the
// height and the unit labels only; the weights are redrawn by ShowPlanValues, which a caller that
// switches units must call too.
void HUSERDATABASE::ShowUnits(int units) {
  const float height = theDataManager.CurrentUser.Height;
  const int feetAndInches = units == 0 ? SW_SHOW : SW_HIDE;
  SetDlgItemText(IDC_PAGE_HEIGHT_UNIT, String(units != 0 ? kStrCm : kStrFoot).c_str());
  GetDlgItem(IDC_PAGE_HEIGHT_UNIT)->ShowWindow(SW_SHOW);
  GetDlgItem(IDC_PAGE_INCHES_LABEL)->ShowWindow(feetAndInches);
  GetDlgItem(IDC_PAGE_INCHES)->ShowWindow(feetAndInches);
  const std::string weightUnit = String(units != 0 ? kStrKg : kStrLb);
  SetDlgItemText(IDC_PAGE_CURRENT_UNIT, weightUnit.c_str());
  SetDlgItemText(IDC_PAGE_TARGET_UNIT, weightUnit.c_str());
  if (units != 0) {
    SetNumberField(*this, IDC_PAGE_HEIGHT, height, 2);
    SetDlgItemText(IDC_PAGE_INCHES, "");
  } else {
    WORD feet = 0;
    float inches = 0;
    theDataManager.Calculator.CmToFeetInches(feet, inches, height);
    SetNumberField(*this, IDC_PAGE_HEIGHT, feet, 0);
    SetNumberField(*this, IDC_PAGE_INCHES, inches, 2);
  }
}

void HUSERDATABASE::ShowPlanValues() {
  for (auto [id, kg] : {std::pair{IDC_PAGE_CURRENT_WEIGHT, m_plan.CurrentWeight},
                        std::pair{IDC_PAGE_TARGET_WEIGHT, m_plan.TargetWeight}}) {
    SetNumberField(*this, id, ShownWeight(kg), 2);
  }
  ShowPlanDates();
}

// The pickers are created hidden: each is set to the plan's date only so that its window text can
// be read back as the date in the control's own format, which then goes into the visible field.
void HUSERDATABASE::ShowPlanDates() {
  for (auto [picker, date, textId] : {std::tuple{&m_startPicker, m_plan.StartDate, IDC_PAGE_START_DAY},
                                      std::tuple{&m_endPicker, m_plan.EndDate, IDC_PAGE_END_DAY}}) {
    const SYSTEMTIME t = SystemTimeOfDate(date);
    picker->SetTime(&t);
    std::string text;
    picker->GetWindowText(text);
    SetDlgItemText(textId, text.c_str());
  }
}

// Used when no user could be read. With the selections at -1 the edit and delete buttons and
// SetCurrentUserAndPlan refuse to act, and the emptied records keep a former user or plan from
// staying current.
void HUSERDATABASE::ClearUserFields() {
  for (int id : {IDC_PAGE_GENDER, IDC_PAGE_AGE, IDC_PAGE_HEIGHT, IDC_PAGE_INCHES, IDC_PAGE_CURRENT_WEIGHT,
                 IDC_PAGE_TARGET_WEIGHT, IDC_PAGE_START_DAY, IDC_PAGE_END_DAY}) {
    SetDlgItemText(id, "");
  }
  m_users.SetCurSel(-1);
  m_units.SetCurSel(-1);
  m_plans.SetCurSel(-1);
  theDataManager.CurrentUser = UserProfileRec{};
  theDataManager.CurrentPlan = ProgramRec{};
}

void HUSERDATABASE::ClearPlanFields() {
  m_plans.SetCurSel(-1);
  SetDlgItemText(IDC_PAGE_CURRENT_WEIGHT, "0.00");
  SetDlgItemText(IDC_PAGE_TARGET_WEIGHT, "0.00");
  // No plan has no dates: the days of the plan shown before must not stay.
  SetDlgItemText(IDC_PAGE_START_DAY, "");
  SetDlgItemText(IDC_PAGE_END_DAY, "");
  // A unit switch afterwards shows no weights of a plan that is no longer chosen.
  m_plan = ProgramRec{};
  theDataManager.CurrentPlan = ProgramRec{};
}

void HUSERDATABASE::OnSelchangeUser() {
  // The index is saved before ResetContent, which drops the selection. A -1 becomes 0, so with
  // nothing chosen the first user is taken.
  const int k = m_users.GetCurSel() < 0 ? 0 : m_users.GetCurSel();
  m_plans.ResetContent();
  m_users.ResetContent();
  std::vector<UserProfileRec> users;
  if (!ReadAllUsers(*this, users) || users.empty()) {
    ClearUserFields();
    SetDlgItemText(IDC_PAGE_CURRENT_USER, " ");
    return;
  }
  for (const UserProfileRec& user : users) m_users.AddString(user.UserName);
  m_users.SetCurSel(k);
  if (static_cast<std::size_t>(k) < users.size()) m_user = users[static_cast<std::size_t>(k)];
  theDataManager.CurrentUser = m_user;
  ShowUser();
  if (!ListPlans(0)) ClearPlanFields();
  SetDlgItemText(IDC_PAGE_CURRENT_USER, theDataManager.CurrentUser.UserName);
}

void HUSERDATABASE::OnSelchangePlan() {
  const int k = m_plans.GetCurSel() < 0 ? 0 : m_plans.GetCurSel();
  std::vector<ProgramRec> plans;
  if (!ReadPlansOfCurrentUser(*this, plans) || plans.empty()) {
    ClearPlanFields();
    return;
  }
  // The list box keeps its entries here; the plans are read again only to fetch the record behind
  // the index.
  if (static_cast<std::size_t>(k) < plans.size()) {
    m_plan = plans[static_cast<std::size_t>(k)];
    theDataManager.CurrentPlan = m_plan;
  }
  m_plans.SetCurSel(k);
  ShowPlanValues();
}

void HUSERDATABASE::OnSelchangeUnits() {
  const int k = m_units.GetCurSel();
  if (k == m_shownUnits) return;
  theDataManager.CurrentUser.Units = static_cast<WORD>(k != 0 ? 1 : 0);
  ShowUnits(k);
  ShowPlanValues();
  m_shownUnits = k;
  if (!theDataManager.UserDatabase.UpdateUserProfile(&theDataManager.CurrentUser)) ShowErrorString(*this, 40012);
}

// SetCurSel called from code sends no CBN_SELCHANGE, so the handler is called directly; it rereads
// the users and lists the first one's plans.
void HUSERDATABASE::ChooseFirstUser() {
  m_users.SetCurSel(0);
  OnSelchangeUser();
}

void HUSERDATABASE::OnInsertUser() {
  HUSEREDIT editor(1);
  // The answer of DoModal is not needed: the lists are reread after Cancel as well, and the first
  // user becomes current whatever profile the editor left there.
  editor.DoModal();
  ChooseFirstUser();
}

void HUSERDATABASE::OnEditUser() {
  if (m_users.GetCurSel() < 0) {
    ShowErrorString(*this, 40431);
    return;
  }
  HUSEREDIT editor(0);
  editor.DoModal();
  ChooseFirstUser();
}

void HUSERDATABASE::CloseDailyDatabase() { theDataManager.DailyDatabase.CloseDatabase(); }

void HUSERDATABASE::OnDeleteUser() {
  if (m_users.GetCurSel() < 0) {
    ShowErrorString(*this, 40436);
    return;
  }
  if (!AskYesNo(*this, 40009)) return;
  // Closed only after the yes, and before the delete. It is not reopened here;
  // SetCurrentUserAndPlan opens the one of the plan chosen next.
  CloseDailyDatabase();
  if (!theDataManager.UserDatabase.DeleteUserProfile(m_user.UserID)) {
    ShowDataLayerSentence(*this);
    return;
  }
  ChooseFirstUser();
}

// Unlike OnSelchangeUser, this clears no plan fields when nothing is listed; OnDeletePlan does
// that itself before it comes here.
void HUSERDATABASE::RelistPlans(int selectIndex) {
  if (!ListPlans(selectIndex)) m_plans.ResetContent();
}

void HUSERDATABASE::OnInsertPlan() {
  HUSEREDITPORGRAM editor(1);
  editor.DoModal();
  // With -1 the choice follows CurrentPlan's id rather than a position, so it holds even if the
  // new plan shifts the list.
  RelistPlans(-1);
}

void HUSERDATABASE::OnEditPlan() {
  if (m_plans.GetCurSel() < 0) {
    ShowErrorString(*this, 40424);
    return;
  }
  HUSEREDITPORGRAM editor(0);
  editor.DoModal();
  RelistPlans(-1);
}

void HUSERDATABASE::OnDeletePlan() {
  if (m_plans.GetCurSel() < 0) {
    ShowErrorString(*this, 40008);
    return;
  }
  if (!AskYesNo(*this, 40013)) return;
  CloseDailyDatabase();
  if (theDataManager.UserDatabase.DeleteProgram(theDataManager.CurrentPlan.ProgramID)) {
    // Cleared before the relist, so that a deleted plan does not stay current when it was the last
    // one; if others remain, RelistPlans(0) makes the first of them current.
    ClearPlanFields();
  } else {
    ShowDataLayerSentence(*this);
  }
  RelistPlans(0);
}

// Makes the two selections the run's user and plan: answers 1 when they hold, 0 after a message.
// The indexes are looked up in new reads, which relies on these giving the same order as the reads
// that filled the boxes; the range checks catch lists that became shorter.
int HUSERDATABASE::SetCurrentUserAndPlan() {
  const int a = m_users.GetCurSel();
  const int b = m_plans.GetCurSel();
  if (a < 0 || b < 0) {
    ShowErrorString(*this, 40154);
    return 0;
  }
  std::vector<UserProfileRec> users;
  if (!datalayer::ReadUsers(0, users) || static_cast<std::size_t>(a) >= users.size()) {
    ShowErrorString(*this, 40177);
    return 0;
  }
  const UserProfileRec user = users[static_cast<std::size_t>(a)];
  theDataManager.CurrentUser = user;
  std::vector<ProgramRec> plans;
  if (!datalayer::ReadPlansOfUser(user.UserID, plans)) {
    ShowDataLayerSentence(*this);
    return 0;
  }
  if (static_cast<std::size_t>(b) >= plans.size()) {
    ShowErrorString(*this, 40176);
    return 0;
  }
  const ProgramRec plan = plans[static_cast<std::size_t>(b)];
  theDataManager.CurrentPlan = plan;
  // A daily database that does not open has its own box; the plan stays the chosen one.
  (void)OpenDailyDatabaseOf(*this, plan.ProgramID);
  // The choice holds for this run whether or not it is kept for the next one.
  if (RecordCurrentUserAndPlan(user.UserID, plan.ProgramID, IdRecording::kLargeAsZero) != KeyResult::kDone) {
    ShowDataLayerSentence(*this);
  }
  // Reached also when the daily database did not open or the choice was not recorded: neither
  // undoes the selection.
  return 1;
}

// The edit fields are read-only: values change in the editor dialogs, apart from the unit, which
// its combo box stores at once through OnSelchangeUnits.
DialogTemplate HUSERDATABASE::Template() {
  DialogTemplate t = PageFrameTemplate(IDD_USERS_AND_PLANS);
  constexpr DWORD kShown = kEdit | ES_READONLY;
  constexpr DWORD kNumber = kShown | ES_RIGHT;
  constexpr DWORD kIconButton = kChild | WS_TABSTOP | BS_PUSHBUTTON;
  constexpr DWORD kGroupBox = kChild | BS_GROUPBOX;
  t.controls.push_back(Control(-1, WC_BUTTON, "Welcome!", 10, 8, 455, 30, kGroupBox));
  t.controls.push_back(Control(-1, WC_STATIC, "Current User Name:", 16, 20, 70, 8, kChild));
  t.controls.push_back(Control(IDC_PAGE_CURRENT_USER, WC_STATIC, "", 90, 20, 150, 8, kChild));
  t.controls.push_back(Control(-1, WC_BUTTON, "User Database", 10, 45, 455, 152, kGroupBox));
  t.controls.push_back(Control(-1, WC_STATIC, "User:", 16, 62, 50, 8, kChild));
  t.controls.push_back(Control(IDC_PAGE_USERS, WC_COMBOBOX, "", 80, 60, 136, 80, kDropList));
  t.controls.push_back(Control(-1, WC_STATIC, "Unit:", 16, 82, 50, 8, kChild));
  t.controls.push_back(Control(IDC_PAGE_UNITS, WC_COMBOBOX, "", 80, 80, 80, 40, kDropList));
  t.controls.push_back(Control(-1, WC_STATIC, "Gender:", 16, 102, 50, 8, kChild));
  t.controls.push_back(Control(IDC_PAGE_GENDER, WC_EDIT, "", 80, 100, 60, 12, kShown));
  t.controls.push_back(Control(-1, WC_STATIC, "Age:", 16, 122, 50, 8, kChild));
  t.controls.push_back(Control(IDC_PAGE_AGE, WC_EDIT, "", 80, 120, 40, 12, kNumber));
  t.controls.push_back(Control(-1, WC_STATIC, "Years", 124, 122, 30, 8, kChild));
  t.controls.push_back(Control(-1, WC_STATIC, "Height: ", 16, 142, 50, 8, kChild));
  t.controls.push_back(Control(IDC_PAGE_HEIGHT, WC_EDIT, "", 80, 140, 40, 12, kNumber));
  // Plain WS_CHILD leaves the label hidden until ShowUnits shows it; the inches label below works
  // the same way.
  t.controls.push_back(Control(IDC_PAGE_HEIGHT_UNIT, WC_STATIC, "", 124, 142, 25, 8, WS_CHILD));
  t.controls.push_back(Control(IDC_PAGE_INCHES, WC_EDIT, "", 152, 140, 40, 12, kNumber));
  t.controls.push_back(Control(IDC_PAGE_INCHES_LABEL, WC_STATIC, "Inches", 196, 142, 30, 8, WS_CHILD));
  t.controls.push_back(Control(-1, WC_STATIC, "Plan:", 250, 62, 60, 8, kChild));
  t.controls.push_back(Control(IDC_PAGE_PLANS, WC_COMBOBOX, "", 320, 60, 136, 80, kDropList));
  t.controls.push_back(Control(-1, WC_STATIC, "Current Weight:", 250, 82, 60, 8, kChild));
  t.controls.push_back(Control(IDC_PAGE_CURRENT_WEIGHT, WC_EDIT, "", 320, 80, 50, 12, kNumber));
  t.controls.push_back(Control(IDC_PAGE_CURRENT_UNIT, WC_STATIC, "", 374, 82, 20, 8, kChild));
  t.controls.push_back(Control(-1, WC_STATIC, "Target Weight:", 250, 102, 60, 8, kChild));
  t.controls.push_back(Control(IDC_PAGE_TARGET_WEIGHT, WC_EDIT, "", 320, 100, 50, 12, kNumber));
  t.controls.push_back(Control(IDC_PAGE_TARGET_UNIT, WC_STATIC, "", 374, 102, 20, 8, kChild));
  t.controls.push_back(Control(-1, WC_STATIC, "Start Day:", 250, 122, 60, 8, kChild));
  t.controls.push_back(Control(IDC_PAGE_START_DAY, WC_EDIT, "", 320, 120, 80, 12, kShown));
  t.controls.push_back(Control(-1, WC_STATIC, "End Day:", 250, 142, 60, 8, kChild));
  t.controls.push_back(Control(IDC_PAGE_END_DAY, WC_EDIT, "", 320, 140, 80, 12, kShown));
  t.controls.push_back(Control(IDC_PAGE_START_PICKER, WC_DATETIMEPICK, "", 405, 120, 60, 12, WS_CHILD | WS_DISABLED));
  t.controls.push_back(Control(IDC_PAGE_END_PICKER, WC_DATETIMEPICK, "", 405, 140, 60, 12, WS_CHILD | WS_DISABLED));
  // Each button is 24 wide and the step is 30, so the user buttons stand at 16, 46 and 76 with
  // gaps of 6, and the plan buttons at 250, 280 and 310.
  int x = 16;
  for (int id : {IDC_PAGE_INSERT_USER, IDC_PAGE_EDIT_USER, IDC_PAGE_DELETE_USER}) {
    t.controls.push_back(Control(id, WC_BUTTON, "", x, 165, 24, 24, kIconButton));
    x += 30;
  }
  x = 250;
  for (int id : {IDC_PAGE_INSERT_PLAN, IDC_PAGE_EDIT_PLAN, IDC_PAGE_DELETE_PLAN}) {
    t.controls.push_back(Control(id, WC_BUTTON, "", x, 165, 24, 24, kIconButton));
    x += 30;
  }
  return t;
}

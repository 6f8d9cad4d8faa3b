/*
 * Lets the user pick a user, one of that user's plans and a current weight, and makes all three
 * current on OK. The choice builds up in m_user and m_plan as the boxes change, and OnOK copies
 * them to the data manager before it opens the plan's daily database and records the choice. The
 * current user's unit flag already changes when another user is picked, because the typed weight
 * is converted by it. Cancelling, or a failed read that closes the dialog, therefore goes through
 * Refuse, which puts the flag back.
 */
#include "desktop/ui/CurrentWeight.h"

#include <vector>

#include "desktop/data/DataManager.h"
#include "desktop/data/ProfileRules.h"
#include "desktop/data/ProgramState.h"
#include "desktop/data/RecordLists.h"
#include "desktop/ui/DialogParts.h"
#include "desktop/ui/MainDlg.h"
#include "desktop/ui/EditorFields.h"
#include "desktop/ui/PageFrame.h"
#include "desktop/ui/TemplateParts.h"
#include "desktop/ui/UserRows.h"
#include "platform/mfc/Resource.h"

namespace {

constexpr int kWeightChars = 47;
// Positions in the units box, which must match the order in which OnInitDialog adds its entries.
constexpr int kPounds = 0;
constexpr int kKilograms = 1;

}  // namespace

BEGIN_MESSAGE_MAP(HINPUTCURWEI, CDialog)
  ON_CBN_SELCHANGE(IDC_WEIGHT_USERS, &HINPUTCURWEI::OnSelchangeUser)
  ON_CBN_SELCHANGE(IDC_WEIGHT_PLANS, &HINPUTCURWEI::OnSelchangePlan)
END_MESSAGE_MAP()

void HINPUTCURWEI::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_WEIGHT_USERS, m_users);
  DDX_Control(dx, IDC_WEIGHT_PLANS, m_plans);
  DDX_Control(dx, IDC_WEIGHT_UNITS, m_units);
}

BOOL HINPUTCURWEI::OnInitDialog() {
  m_unitsAtOpening = theDataManager.CurrentUser.Units;
  CDialog::OnInitDialog();
  // Wider than the template of old, so that user and plan names show whole.
  MoveWindow(200, 300, 300, 200);
  SetDlgItemText(IDC_WEIGHT_VALUE, "");
  m_units.ResetContent();
  m_units.AddString("lbs-inch");
  m_units.AddString("cm-kg");

  TrackingDayWeight = theDataManager.DailyDatabase.GetLastCurrentWeight(theDataManager.CurrentPlan.ProgramID, TrackingDay);
  // Zero stands for no weight found in the daily database, and the plan's own current weight takes
  // its place.
  if (TrackingDayWeight == 0) TrackingDayWeight = theDataManager.CurrentPlan.CurrentWeight;
  SetNumberField(*this, IDC_WEIGHT_VALUE, ShownWeight(TrackingDayWeight), 2);

  // The user comes first because the plan list below is read for m_user. If either list fails, the
  // dialog is ended while it is still being set up, so it closes without waiting for input.
  if (!ListUsersChoosing(*this, m_users, theDataManager.CurrentUser.UserID, m_user)) {
    ShowErrorText(*this, "Get Current User Information Failure!");
    Refuse();
    return TRUE;
  }
  if (!ListPlansChoosing(*this, m_plans, m_user.UserID, theDataManager.CurrentPlan.ProgramID, m_plan)) {
    ShowErrorText(*this, "Get Current Plan Information Failure!");
    Refuse();
    return TRUE;
  }
  ShowUnits();
  return TRUE;
}

void HINPUTCURWEI::ShowUnits() {
  // Any unit number other than 0 counts as kilograms.
  const bool kilograms = m_user.Units != 0;
  m_units.SetCurSel(kilograms ? kKilograms : kPounds);
  SetDlgItemText(IDC_WEIGHT_UNIT, mfc::LoadResourceString(kilograms ? kStrKg : kStrLb).c_str());
}

void HINPUTCURWEI::OnSelchangeUser() {
  const int k = m_users.GetCurSel();
  // Emptied before the read, so that after a failure no plan is selected and OnOK turns the input
  // down.
  m_plans.ResetContent();
  std::vector<UserProfileRec> users;
  // The position in the box is used as an index into a fresh read: position 2 takes the third user
  // read. This finds the right user only while the box and ReadUsers keep the same order.
  if (!datalayer::ReadUsers(0, users) || k < 0 || static_cast<std::size_t>(k) >= users.size()) {
    ShowErrorText(*this, "Read User Information From Database Failure!");
    return;
  }
  m_user = users[static_cast<std::size_t>(k)];
  std::vector<ProgramRec> plans;
  const bool read = datalayer::ReadPlansOfUser(m_user.UserID, plans);
  // The rows decide here, not the result of the read: plans that did arrive are listed even when
  // the read failed, and the failure is then reported beside them. With no rows m_plan keeps its
  // earlier plan, which the empty box stops OnOK from using.
  if (plans.empty()) {
    ShowErrorText(*this, "Read Plan Information From Database Failure!");
  } else {
    // The plan box is left without a choice: OK waits until the user picks one of the new plans.
    for (const ProgramRec& plan : plans) m_plans.AddString(plan.ProgramName);
    if (!read) ShowDataLayerSentence(*this);
    // Only a placeholder, since OnOK needs a selection and making one runs OnSelchangePlan, which
    // sets m_plan again.
    m_plan = plans.front();
  }
  // The weight typed next is read in the unit system the dialog now shows.
  m_user.Units = m_user.Units != 0 ? 1 : 0;
  theDataManager.CurrentUser.Units = m_user.Units;
  ShowUnits();
}

void HINPUTCURWEI::OnSelchangePlan() {
  const int k = m_plans.GetCurSel();
  std::vector<ProgramRec> plans;
  // Unlike a failed user read, which leaves the dialog open for another try, a failure here closes
  // it.
  if (!datalayer::ReadPlansOfUser(m_user.UserID, plans) || k < 0 || static_cast<std::size_t>(k) >= plans.size()) {
    ShowErrorText(*this, "Get Current Plan Information Failure!");
    Refuse();
    return;
  }
  m_plan = plans[static_cast<std::size_t>(k)];
}

void HINPUTCURWEI::OnOK() {
  double typed = 0;
  // The order matters: typed is still 0 until ReadNumberField has filled it, so the weight test
  // comes last. It works on kilograms, which gives both unit systems the same limits; 180 typed as
  // pounds is tested as about 81.6.
  if (m_plans.GetCurSel() < 0 || m_units.GetCurSel() < 0 ||
      !ReadNumberField(*this, IDC_WEIGHT_VALUE, kWeightChars, typed, nullptr) ||
      !IsPersonWeight(TypedWeightInKg(typed))) {
    ShowErrorText(*this, "Invalid Current Weight!");
    return;
  }
  const float kg = TypedWeightInKg(typed);
  // From here on nothing is undone: the steps that follow can only show a message, and the dialog
  // still ends with IDOK.
  TrackingDayWeight = kg;
  theDataManager.CurrentPlan = m_plan;
  theDataManager.CurrentUser = m_user;
  // A daily database that does not open has its own box; the weight is stored either way.
  (void)OpenDailyDatabaseOf(*this, m_plan.ProgramID);
  // The weight and the choice hold for this run whether or not they are kept for the next one.
  if (RecordCurrentUserAndPlan(m_user.UserID, m_plan.ProgramID, IdRecording::kLargeAsZero) != KeyResult::kDone ||
      RecordLastWeight(kg) != KeyResult::kDone) {
    // Either failure leads here. When the user and plan could not be recorded, RecordLastWeight is
    // not called.
    ShowDataLayerSentence(*this);
  }
  EndDialog(IDOK);
}

// Escape and the caption's close button arrive here as well, so they restore the units too.
void HINPUTCURWEI::OnCancel() { Refuse(); }

void HINPUTCURWEI::Refuse() {
  theDataManager.CurrentUser.Units = m_unitsAtOpening;
  EndDialog(IDCANCEL);
}

DialogTemplate HINPUTCURWEI::Template() {
  DialogTemplate t;
  t.id = IDD_CURRENT_WEIGHT;
  t.caption = "Input Current Weight";
  t.cx = 200;
  t.cy = 111;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  t.controls.push_back(Control(-1, WC_STATIC, "Current User:", 6, 10, 50, 8, kChild));
  t.controls.push_back(Control(IDC_WEIGHT_USERS, WC_COMBOBOX, "", 56, 8, 136, 80, kDropList));
  t.controls.push_back(Control(-1, WC_STATIC, "Program:", 6, 28, 50, 8, kChild));
  t.controls.push_back(Control(IDC_WEIGHT_PLANS, WC_COMBOBOX, "", 56, 26, 136, 80, kDropList));
  t.controls.push_back(Control(-1, WC_STATIC, "Units:", 6, 46, 50, 8, kChild));
  // Disabled because the units belong to the chosen user; ShowUnits alone sets the selection.
  t.controls.push_back(Control(IDC_WEIGHT_UNITS, WC_COMBOBOX, "", 56, 44, 60, 40, kDropList | WS_DISABLED));
  t.controls.push_back(Control(-1, WC_STATIC, "Set Current Weight:", 6, 66, 68, 8, kChild));
  t.controls.push_back(Control(IDC_WEIGHT_VALUE, WC_EDIT, "", 76, 64, 56, 12, kEdit | ES_RIGHT));
  t.controls.push_back(Control(IDC_WEIGHT_UNIT, WC_STATIC, "Lbs", 136, 66, 24, 8, kChild));
  AddOkCancel(t, 91);
  return t;
}

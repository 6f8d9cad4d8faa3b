/*
 * Lets the user type a plan and stores it, either as a new plan or as a change to the current one.
 * OnInitDialog copies the current plan twice: m_plan is the base of what gets stored, and
 * m_original stays unchanged for the data layer to compare with or return to. Weights are typed in
 * the user's unit and turned into kilograms before they are checked, stored or used for a body
 * mass index. OnOK runs its checks one by one, and the first that fails leaves the dialog open
 * with nothing stored.
 */
#include "desktop/ui/PlanEdit.h"

#include <cstring>
#include <string>

#include "desktop/data/DataManager.h"
#include "desktop/data/RecordLists.h"
#include "desktop/data/ProfileRules.h"
#include "desktop/data/ProgramFiles.h"
#include "desktop/data/ProgramState.h"
#include "desktop/ui/DialogParts.h"
#include "desktop/ui/EditorFields.h"
#include "desktop/ui/PageFrame.h"
#include "desktop/ui/TemplateParts.h"

namespace {

constexpr int kWeightChars = 29;
// The ProgramName column holds 30 bytes with its terminator; a longer name is cut to fit.
constexpr UINT kStrInvalidCurrentWeight = 40179;
constexpr UINT kStrInvalidTargetWeight = 40201;
constexpr UINT kStrDateBeforeToday = 40433;
constexpr UINT kStrNameEmpty = 40079;
constexpr UINT kStrInvalidWeight = 40120;
constexpr UINT kStrEndNotAfterStart = 40028;
constexpr UINT kStrTooLong = 40423;
constexpr UINT kStrPlanExists = 40429;
constexpr UINT kStrNoNewDatabase = 40083;


}  // namespace

BEGIN_MESSAGE_MAP(HUSEREDITPORGRAM, CDialog)
  ON_EN_KILLFOCUS(IDC_PLAN_START_WEIGHT, &HUSEREDITPORGRAM::OnKillfocusStartWeight)
  ON_EN_KILLFOCUS(IDC_PLAN_TARGET_WEIGHT, &HUSEREDITPORGRAM::OnKillfocusTargetWeight)
  ON_NOTIFY(DTN_CLOSEUP, IDC_PLAN_START_DATE, &HUSEREDITPORGRAM::OnCloseupStartDate)
  ON_NOTIFY(DTN_CLOSEUP, IDC_PLAN_END_DATE, &HUSEREDITPORGRAM::OnCloseupEndDate)
END_MESSAGE_MAP()

void HUSEREDITPORGRAM::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_PLAN_START_DATE, m_startDate);
  DDX_Control(dx, IDC_PLAN_END_DATE, m_endDate);
}

BOOL HUSEREDITPORGRAM::OnInitDialog() {
  // Both copies are taken in mode 1 too: a new plan also needs the plan that was current before
  // it, which OnOK passes to StartPlanDailyDatabase.
  m_plan = theDataManager.CurrentPlan;
  m_original = m_plan;
  // The base call runs DoDataExchange, which attaches the two date pickers; setting their times
  // has to wait until after it.
  CDialog::OnInitDialog();
  MoveWindow(PageRect.left + 400, PageRect.top + 200, 228, 322);
  LimitNameField(*this, IDC_PLAN_NAME);
  const char* unit = theDataManager.CurrentUser.Units != 0 ? "Kg" : "Lbs";
  SetDlgItemText(IDC_PLAN_START_UNIT, unit);
  SetDlgItemText(IDC_PLAN_TARGET_UNIT, unit);

  // A new plan starts with empty fields and both dates on today. The end date must therefore be
  // moved before OnOK accepts the plan.
  if (m_mode == 1) {
    for (int id : {IDC_PLAN_NAME, IDC_PLAN_START_WEIGHT, IDC_PLAN_TARGET_WEIGHT}) SetDlgItemText(id, "");
    const SYSTEMTIME today = SystemTimeOfDate(LocalDateNumber());
    m_startDate.SetTime(&today);
    m_endDate.SetTime(&today);
    return TRUE;
  }
  SetDlgItemText(IDC_PLAN_NAME, m_plan.ProgramName);
  // The plan keeps kilograms; ShownWeight turns them into the unit named beside the fields.
  for (auto [id, kg] : {std::pair{IDC_PLAN_START_WEIGHT, m_plan.CurrentWeight},
                        std::pair{IDC_PLAN_TARGET_WEIGHT, m_plan.TargetWeight}}) {
    SetNumberField(*this, id, ShownWeight(kg), 2);
  }
  // Filling a field does not move the focus, so the handlers are called directly to show the first
  // body mass indexes.
  OnKillfocusStartWeight();
  OnKillfocusTargetWeight();
  const SYSTEMTIME start = SystemTimeOfDate(m_plan.StartDate);
  const SYSTEMTIME end = SystemTimeOfDate(m_plan.EndDate);
  m_startDate.SetTime(&start);
  m_endDate.SetTime(&end);
  return TRUE;
}

// Reads the weight again from its field each time, so the index follows the text and not m_plan.
// Nothing is stored here; a text that is no number is refused with the message of its own field.
void HUSEREDITPORGRAM::ShowBmi(int weightId, int bmiId, UINT invalidStringId) {
  const double zero = 0;
  double typed = 0;
  if (!ReadNumberField(*this, weightId, kWeightChars, typed, &zero)) {
    // The field left for Cancel: nothing is to be stored, and the dialog goes.
    if (CWnd::GetFocus() != nullptr && CWnd::GetFocus() == GetDlgItem(IDCANCEL)) return;
    RefuseWeight(weightId, invalidStringId);
    return;
  }
  const float bmi = theDataManager.Calculator.CalcBMI(TypedWeightInKg(typed), theDataManager.CurrentUser.Height);
  SetNumberField(*this, bmiId, bmi, 2);
}

void HUSEREDITPORGRAM::RefuseWeight(int weightId, UINT stringId) {
  // The message box takes the focus while it is open, which can bring a kill-focus handler back
  // here; without this flag one refusal would open another box on top of the first.
  if (m_refusingWeight) return;
  m_refusingWeight = true;
  ShowErrorString(*this, stringId);
  m_refusingWeight = false;
  auto* field = static_cast<CEdit*>(GetDlgItem(weightId));
  if (!field) return;
  field->SetFocus();
  field->SetSel(0, -1);
}

void HUSEREDITPORGRAM::OnKillfocusStartWeight() {
  ShowBmi(IDC_PLAN_START_WEIGHT, IDC_PLAN_START_BMI, kStrInvalidCurrentWeight);
}

void HUSEREDITPORGRAM::OnKillfocusTargetWeight() {
  ShowBmi(IDC_PLAN_TARGET_WEIGHT, IDC_PLAN_TARGET_BMI, kStrInvalidTargetWeight);
}

// Runs when a picker's calendar closes and puts an earlier date back to today; today itself is
// allowed. The dates compare as yyyymmdd numbers, whose order is that of the calendar: 20240131 is
// less than 20240201. A stored start date in the past stays as it is while its calendar is not
// opened.
void HUSEREDITPORGRAM::RefuseDateBeforeToday(CDateTimeCtrl& picker) {
  SYSTEMTIME picked{};
  picker.GetTime(&picked);
  const DWORD today = LocalDateNumber();
  if (DateOf(picked) >= today) return;
  ShowErrorString(*this, kStrDateBeforeToday);
  const SYSTEMTIME t = SystemTimeOfDate(today);
  picker.SetTime(&t);
}

void HUSEREDITPORGRAM::OnCloseupStartDate(NMHDR*, LRESULT* result) {
  RefuseDateBeforeToday(m_startDate);
  *result = 0;
}

void HUSEREDITPORGRAM::OnCloseupEndDate(NMHDR*, LRESULT* result) {
  RefuseDateBeforeToday(m_endDate);
  *result = 0;
}

void HUSEREDITPORGRAM::OnOK() {
  // The checks fill a copy, so a refused OK leaves m_plan as it was for the next try.
  ProgramRec plan = m_plan;
  ApplyPlanDefaults(plan);
  std::string name;
  if (!ReadTypedText(*this, IDC_PLAN_NAME, kNameColumnChars, name)) return;
  if (name.empty()) {
    ShowErrorString(*this, kStrNameEmpty);
    return;
  }
  // Clearing the whole column first keeps the tail of a longer old name from staying behind the
  // new one.
  std::memset(plan.ProgramName, 0, sizeof plan.ProgramName);
  CopyText(plan.ProgramName, name);
  double start = 0;
  // The range is checked on kilograms, so the same limits hold whichever unit the user types in.
  if (!ReadNumberField(*this, IDC_PLAN_START_WEIGHT, kWeightChars, start, nullptr) ||
      !IsPersonWeight(TypedWeightInKg(start))) {
    RefuseWeight(IDC_PLAN_START_WEIGHT, kStrInvalidWeight);
    return;
  }
  double target = 0;
  if (!ReadNumberField(*this, IDC_PLAN_TARGET_WEIGHT, kWeightChars, target, nullptr) ||
      !IsPersonWeight(TypedWeightInKg(target))) {
    RefuseWeight(IDC_PLAN_TARGET_WEIGHT, kStrInvalidTargetWeight);
    return;
  }
  plan.CurrentWeight = TypedWeightInKg(start);
  plan.TargetWeight = TypedWeightInKg(target);
  plan.UserID = theDataManager.CurrentUser.UserID;
  SYSTEMTIME picked{};
  m_startDate.GetTime(&picked);
  plan.StartDate = DateOf(picked);
  m_endDate.GetTime(&picked);
  plan.EndDate = DateOf(picked);
  // The end must be later than the start: a plan from 20240105 to 20240105 is refused, one to
  // 20240106 passes on to the length check. Both dates must be in the plan before
  // PlanLengthAllowed is asked.
  if (plan.EndDate <= plan.StartDate) {
    ShowErrorString(*this, kStrEndNotAfterStart);
    return;
  }
  if (!PlanLengthAllowed(plan)) {
    ShowErrorString(*this, kStrTooLong);
    return;
  }

  if (m_mode == 1) {
    // A lookup that fails is no answer: storing then could make a second plan of the same name.
    bool taken = false;
    if (!datalayer::PlanNameTaken(plan.ProgramName, taken)) {
      ShowDataLayerSentence(*this);
      return;
    }
    if (taken) {
      ShowErrorString(*this, kStrPlanExists);
      return;
    }
    if (!theDataManager.UserDatabase.InsertProgram(&plan)) {
      ShowDataLayerSentence(*this);
      return;
    }
    // The new plan becomes the current one before its daily database is started. m_original still
    // holds the plan that was current when the dialog opened, and the callback lets the data
    // layer's sentence be shown from inside that call.
    theDataManager.CurrentPlan = plan;
    if (!StartPlanDailyDatabase(theDataManager, plan, m_original, [this] { ShowDataLayerSentence(*this); })) {
      ShowErrorString(*this, kStrNoNewDatabase);
      return;
    }
  } else {
    if (!theDataManager.ModifyPlan(plan, m_original)) {
      ShowDataLayerSentence(*this);
      return;
    }
    theDataManager.CurrentPlan = plan;
  }
  // The plan is stored by now, so a last weight that cannot be recorded is reported but no longer
  // keeps the dialog open.
  if (RecordLastWeight(theDataManager.CurrentPlan.CurrentWeight) != KeyResult::kDone) ShowDataLayerSentence(*this);
  EndDialog(IDOK);
}

// The size here is in dialog units; OnInitDialog then sets the window to 228 by 322 pixels. The
// two index fields are read-only because ShowBmi writes them.
DialogTemplate HUSEREDITPORGRAM::Template() {
  DialogTemplate t;
  t.id = IDD_PLAN_EDIT;
  t.caption = "Insert & Edit Program";
  t.cx = 152;
  t.cy = 183;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  constexpr DWORD kNumber = kEdit | ES_RIGHT;
  t.controls.push_back(Control(-1, WC_STATIC, "Plan Name:", 8, 12, 55, 8, kChild));
  t.controls.push_back(Control(IDC_PLAN_NAME, WC_EDIT, "", 65, 10, 80, 12, kEdit));
  t.controls.push_back(Control(-1, WC_STATIC, "Start Weight:", 8, 32, 55, 8, kChild));
  t.controls.push_back(Control(IDC_PLAN_START_WEIGHT, WC_EDIT, "", 65, 30, 50, 12, kNumber));
  t.controls.push_back(Control(IDC_PLAN_START_UNIT, WC_STATIC, "", 118, 32, 25, 8, kChild));
  t.controls.push_back(Control(-1, WC_STATIC, "Start BMI:", 8, 52, 55, 8, kChild));
  t.controls.push_back(Control(IDC_PLAN_START_BMI, WC_EDIT, "", 65, 50, 50, 12, kNumber | ES_READONLY));
  t.controls.push_back(Control(-1, WC_STATIC, "Target Weight: ", 8, 72, 55, 8, kChild));
  t.controls.push_back(Control(IDC_PLAN_TARGET_WEIGHT, WC_EDIT, "", 65, 70, 50, 12, kNumber));
  t.controls.push_back(Control(IDC_PLAN_TARGET_UNIT, WC_STATIC, "", 118, 72, 25, 8, kChild));
  t.controls.push_back(Control(-1, WC_STATIC, "Target BMI:", 8, 92, 55, 8, kChild));
  t.controls.push_back(Control(IDC_PLAN_TARGET_BMI, WC_EDIT, "", 65, 90, 50, 12, kNumber | ES_READONLY));
  t.controls.push_back(Control(-1, WC_STATIC, "Start Date:", 8, 112, 55, 8, kChild));
  t.controls.push_back(Control(IDC_PLAN_START_DATE, WC_DATETIMEPICK, "", 65, 110, 80, 13, kChild | WS_TABSTOP));
  t.controls.push_back(Control(-1, WC_STATIC, "End Date:", 8, 132, 55, 8, kChild));
  t.controls.push_back(Control(IDC_PLAN_END_DATE, WC_DATETIMEPICK, "", 65, 130, 80, 13, kChild | WS_TABSTOP));
  AddOkCancel(t, 158);
  return t;
}

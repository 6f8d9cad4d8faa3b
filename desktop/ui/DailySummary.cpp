/*
 * Fills two modal dialogs from the current plan's summary rows: one shows a day's figures read
 * only, the other edits the day's journal. Both open on TrackingDay, then follow their own date
 * picker without writing TrackingDay back, and both fetch the row through ReadDay. Weights and
 * girths are converted to the shown units on their way to the boxes. The journal dialog remembers
 * the stored text and the text its box gave back, so that OK can tell an edit from an untouched
 * journal, and it stores through a DayService built for the chosen day.
 */
#include "desktop/ui/DailySummary.h"

#include "desktop/data/DataManager.h"
#include "desktop/data/DayService.h"
#include "desktop/data/ProgramFiles.h"
#include "desktop/ui/DialogParts.h"
#include "desktop/ui/EditorFields.h"
#include "desktop/ui/PageFrame.h"
#include "desktop/ui/TemplateParts.h"
#include "platform/mfc/Resource.h"

namespace {

constexpr char kInch[] = "Inch";
constexpr UINT kStrBeforePlan = 40027;
constexpr UINT kStrAfterPlan = 40028;
// ShowDay selects an entry by the stored level's number, so the order must follow the numbers: 0
// is Sedentary, 4 is Extremely Active.
constexpr const char* kActivityLevels[] = {"Sedentary", "Lightly Active", "Moderately Active", "Very Active",
                                           "Extremely Active"};

// The value boxes of the summary, each with the member it shows.
struct SummaryBox {
  int id;
  // A member pointer lets one loop read each value as day.*box.value, so a new box needs only a
  // table line and a control.
  float DailySummaryRec::*value;
};
// These values are shown as stored. The weight is not listed because it has to pass through
// ShownWeight first.
constexpr SummaryBox kPlainBoxes[] = {
    {IDC_SUMY_CALORIES, &DailySummaryRec::SumyCalories},
    {IDC_SUMY_BURNT, &DailySummaryRec::SumyCaloriesBurnt},
    {IDC_SUMY_BMR, &DailySummaryRec::SumyBMR},
    {IDC_SUMY_BALANCE, &DailySummaryRec::SumyCalorieBalance},
    {IDC_SUMY_BUDGET, &DailySummaryRec::SumyFoodBudget},
    {IDC_SUMY_PRESSURE_HIGH, &DailySummaryRec::SumyBloodPressureHigh},
    {IDC_SUMY_PRESSURE_LOW, &DailySummaryRec::SumyBloodPressureLow},
    {IDC_SUMY_WATER, &DailySummaryRec::SumyWaterIntake},
    {IDC_SUMY_BODY_FAT, &DailySummaryRec::SumyBodyFatPercentage},
};
// Girths are stored in centimetres and stand apart because ShowDay turns them into inches when the
// units are not metric.
constexpr SummaryBox kGirthBoxes[] = {
    {IDC_SUMY_WAIST, &DailySummaryRec::SumyBMWaist},
    {IDC_SUMY_WRIST, &DailySummaryRec::SumyBMWrist},
    {IDC_SUMY_HIP, &DailySummaryRec::SumyBMHip},
    {IDC_SUMY_FOREARM, &DailySummaryRec::SumyBMForearm},
};
constexpr int kGirthUnits[] = {IDC_SUMY_WAIST_UNIT, IDC_SUMY_WRIST_UNIT, IDC_SUMY_HIP_UNIT, IDC_SUMY_FOREARM_UNIT};

DWORD PickedDate(const CDateTimeCtrl& picker) {
  SYSTEMTIME picked{};
  picker.GetTime(&picked);
  return DateOf(picked);
}

void SetPickedDate(CDateTimeCtrl& picker, DWORD date) {
  const SYSTEMTIME time = SystemTimeOfDate(date);
  picker.SetTime(&time);
}

// The current plan's row of the day into `rec`; false when the day has none or it cannot be read
// (the data layer's sentence is then shown).
bool ReadDay(CWnd& wnd, DWORD date, DailySummaryRec& rec) {
  // A failed read and a day without a row both end in false, but only the failure shows a message.
  // The caller must not use `rec` after false.
  bool found = false;
  if (!theDataManager.DailyDatabase.ReadDailySummary(theDataManager.CurrentPlan.ProgramID, date, rec, &found)) {
    ShowDataLayerSentence(wnd);
    return false;
  }
  return found;
}

}  // namespace

// --- The daily summary ------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(HOPENdAILYSUMY, CDialog)
  ON_NOTIFY(DTN_DATETIMECHANGE, IDC_SUMY_DATE, &HOPENdAILYSUMY::OnDatetimechange)
END_MESSAGE_MAP()

void HOPENdAILYSUMY::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_SUMY_DATE, m_date);
  DDX_Control(dx, IDC_SUMY_ACTIVITY, m_activity);
}

BOOL HOPENdAILYSUMY::OnInitDialog() {
  // The base call runs DoDataExchange, which attaches m_date and m_activity, so neither can be
  // used before it.
  CDialog::OnInitDialog();
  const int width = PageRect.right - PageRect.left;
  const int height = PageRect.bottom - PageRect.top;
  // With a page 800 wide and 600 high whose corner is at 0, 0 the four numbers are 280, 100, 620
  // and 560.
  PlaceDialog(*this, PageRect.left + width / 2 - 120, PageRect.top + height / 2 - 200, width - 180, height - 40);
  m_activity.ResetContent();
  for (const char* level : kActivityLevels) m_activity.AddString(level);
  // The unit labels are set once, while ShowDay asks MetricUnits again for each day; labels and
  // figures agree as long as the unit system does not change while the dialog is open.
  SetDlgItemText(IDC_SUMY_WEIGHT_UNIT, mfc::LoadResourceString(MetricUnits() ? kStrKg : kStrLb).c_str());
  const std::string girthUnit = MetricUnits() ? mfc::LoadResourceString(kStrCm) : kInch;
  for (int id : kGirthUnits) SetDlgItemText(id, girthUnit.c_str());
  SetPickedDate(m_date, TrackingDay);
  ShowDay(TrackingDay);
  return TRUE;
}

void HOPENdAILYSUMY::OnDatetimechange(NMHDR*, LRESULT* result) {
  ShowDay(PickedDate(m_date));
  *result = 0;
}

// Resets the boxes so that the figures of the day shown before do not stay beside a date that has
// no row.
void HOPENdAILYSUMY::ShowNoRow() {
  m_activity.SetCurSel(-1);
  for (const SummaryBox& box : kPlainBoxes) SetDlgItemText(box.id, "0.00");
  for (const SummaryBox& box : kGirthBoxes) SetDlgItemText(box.id, "0.00");
  SetDlgItemText(IDC_SUMY_WEIGHT, "0.00");
  SetDlgItemText(IDC_SUMY_JOURNAL, "0.00");
}

void HOPENdAILYSUMY::ShowDay(DWORD date) {
  DailySummaryRec day;
  if (!ReadDay(*this, date, day)) {
    ShowNoRow();
    return;
  }
  // kEstimatedDay is a marker and not a place in the level list, so such a day shows the plan's
  // default level instead: with a default of 2 the box reads Moderately Active.
  const WORD level =
      day.SumyActivityLevel == kEstimatedDay ? theDataManager.CurrentPlan.DefaultActiveLevel : day.SumyActivityLevel;
  m_activity.SetCurSel(level);
  for (const SummaryBox& box : kPlainBoxes) SetNumberField(*this, box.id, day.*box.value, 2);
  SetNumberField(*this, IDC_SUMY_WEIGHT, ShownWeight(day.SumyCurrentWeight), 2);
  for (const SummaryBox& box : kGirthBoxes) {
    // CmToInches writes its result into the first argument, so `shown` keeps the centimetres when
    // the units are metric. A stored 76.2 becomes 30 inches otherwise.
    float shown = day.*box.value;
    if (!MetricUnits()) theDataManager.Calculator.CmToInches(shown, day.*box.value);
    SetNumberField(*this, box.id, shown, 2);
  }
  SetDlgItemText(IDC_SUMY_JOURNAL, day.SumyDailyJournal);
}

DialogTemplate HOPENdAILYSUMY::Template() {
  DialogTemplate t;
  t.id = IDD_DAILY_SUMMARY;
  t.caption = "Daily Summary";
  t.cx = 340;
  t.cy = 279;
  t.fontName = "MS Shell Dlg";
  constexpr DWORD kValue = kEdit | ES_RIGHT | ES_READONLY;
  auto label = [&t](const char* text, int x, int y, int cx) {
    t.controls.push_back(Control(-1, WC_STATIC, text, x, y + 2, cx, 8, kChild));
  };
  // Adds one line of the form: label, read-only box and unit. At x = 8 they start at 8, 84 and
  // 148. A unit with an id of its own can be replaced in OnInitDialog; the others get -1 and keep
  // the text given here.
  auto row = [&](const char* text, int id, int unitId, const char* unit, int x, int y) {
    label(text, x, y, 74);
    t.controls.push_back(Control(id, WC_EDIT, "", x + 76, y, 60, 12, kValue));
    if (unitId != 0 || unit[0] != '\0') {
      t.controls.push_back(Control(unitId ? unitId : -1, WC_STATIC, unit, x + 140, y + 2, 26, 8, kChild));
    }
  };
  label("Date:", 8, 10, 74);
  t.controls.push_back(Control(IDC_SUMY_DATE, WC_DATETIMEPICK, "", 84, 10, 80, 13, kChild | WS_TABSTOP));
  label("ActivityLevel:", 176, 10, 60);
  t.controls.push_back(Control(IDC_SUMY_ACTIVITY, WC_COMBOBOX, "", 240, 10, 92, 80, kDropList | WS_DISABLED));

  // Seven rows, 17 apart from 32, put the last one at 134. The journal label then falls at 155 and
  // its box at 167, ending at 253, just above the button at 259.
  constexpr int kLeft = 8;
  constexpr int kRight = 176;
  constexpr int kTop = 32;
  constexpr int kStep = 17;
  row("Current Weight:", IDC_SUMY_WEIGHT, IDC_SUMY_WEIGHT_UNIT, "Kg", kLeft, kTop);
  row("Calories:", IDC_SUMY_CALORIES, 0, "Cal", kLeft, kTop + kStep);
  row("CaloriesBurnt:", IDC_SUMY_BURNT, 0, "Cal", kLeft, kTop + 2 * kStep);
  row("BMR:", IDC_SUMY_BMR, 0, "Cal", kLeft, kTop + 3 * kStep);
  row("CaloriesBalance:", IDC_SUMY_BALANCE, 0, "Cal", kLeft, kTop + 4 * kStep);
  row("FoodBudget:", IDC_SUMY_BUDGET, 0, "Cal", kLeft, kTop + 5 * kStep);
  row("WaterIntake:", IDC_SUMY_WATER, 0, "litter", kLeft, kTop + 6 * kStep);
  row("BloodPressureHigh:", IDC_SUMY_PRESSURE_HIGH, 0, "mmHg", kRight, kTop);
  row("BloodPressureLow:", IDC_SUMY_PRESSURE_LOW, 0, "mmHg", kRight, kTop + kStep);
  row("BMWaist:", IDC_SUMY_WAIST, IDC_SUMY_WAIST_UNIT, "Cm", kRight, kTop + 2 * kStep);
  row("BMWrist:", IDC_SUMY_WRIST, IDC_SUMY_WRIST_UNIT, "Cm", kRight, kTop + 3 * kStep);
  row("BMHip:", IDC_SUMY_HIP, IDC_SUMY_HIP_UNIT, "Cm", kRight, kTop + 4 * kStep);
  row("BMForearm:", IDC_SUMY_FOREARM, IDC_SUMY_FOREARM_UNIT, "Cm", kRight, kTop + 5 * kStep);
  row("BodyFatPercentage:", IDC_SUMY_BODY_FAT, 0, "", kRight, kTop + 6 * kStep);

  label("DailyJournal:", kLeft, kTop + 7 * kStep + 4, 74);
  t.controls.push_back(Control(IDC_SUMY_JOURNAL, WC_EDIT, "", kLeft, kTop + 7 * kStep + 16, 324, 86,
                               kChild | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY));
  t.controls.push_back(
      Control(IDOK, WC_BUTTON, "Return(&Y)", 145, 259, 50, 14, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON));
  return t;
}

// --- The daily journal ------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(HOPENDAILYJOURNAL, CDialog)
  ON_NOTIFY(DTN_DATETIMECHANGE, IDC_JOURNAL_DATE, &HOPENDAILYJOURNAL::OnDatetimechange)
END_MESSAGE_MAP()

void HOPENDAILYJOURNAL::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_JOURNAL_DATE, m_date);
  DDX_Control(dx, IDC_JOURNAL_TEXT, m_text);
}

BOOL HOPENDAILYJOURNAL::OnInitDialog() {
  CDialog::OnInitDialog();
  // OnOK stores to m_chosenDate, so it has to change together with the text in the box, here and
  // in OnDatetimechange.
  m_chosenDate = TrackingDay;
  PlaceDialog(*this, PageRect.left + (PageRect.right - PageRect.left) / 2,
              PageRect.top + (PageRect.bottom - PageRect.top) / 2, 300, 300);
  SetPickedDate(m_date, TrackingDay);
  m_text.LimitText(kJournalTypingLimit);
  ShowJournal(m_chosenDate);
  return TRUE;
}

void HOPENDAILYJOURNAL::OnDatetimechange(NMHDR*, LRESULT* result) {
  // Only OnOK stores. Moving the date reloads the box from the new day's row, and what was typed
  // for the previous day is not carried along.
  m_chosenDate = PickedDate(m_date);
  ShowJournal(m_chosenDate);
  *result = 0;
}

void HOPENDAILYJOURNAL::ShowJournal(DWORD date) {
  DailySummaryRec day;
  // A day without a row, or one that cannot be read, starts from an empty journal.
  m_storedJournal = ReadDay(*this, date, day) ? day.SumyDailyJournal : "";
  m_text.SetWindowText(m_storedJournal);
  // Has to follow SetWindowText directly: it captures the box's own form of the text, the baseline
  // OnOK compares with. Comparing with m_storedJournal would take changed line ends for an edit.
  m_text.GetWindowText(m_shownText);
}

void HOPENDAILYJOURNAL::OnOK() {
  std::string shown;
  m_text.GetWindowText(shown);
  // Line ends read back from the box may differ from the stored ones; an untouched journal is
  // stored as it was read.
  std::string text = m_storedJournal;
  // An untouched box is not read a second time. When typed text cannot be taken, the dialog stays
  // open with the text still in it.
  if (shown != m_shownText && !ReadTypedText(*this, IDC_JOURNAL_TEXT, 0, text)) return;

  // A day outside the plan has no summary row to hold a journal: none is made for it.
  switch (PlaceOfStartDate(m_chosenDate, theDataManager.CurrentPlan)) {
    case StartDatePlace::kBeforePlan:
      ShowErrorString(*this, kStrBeforePlan);
      return;
    case StartDatePlace::kAfterPlan:
      ShowErrorString(*this, kStrAfterPlan);
      return;
    case StartDatePlace::kInsidePlan:
      break;
  }
  // The journal's day is the one chosen here, whose weight the journal does not need.
  datalayer::DayService day(theDataManager.DailyDatabase, theDataManager.CurrentUser, theDataManager.CurrentPlan,
                            m_chosenDate, 0.0f);
  if (day.StoreJournal(text) != datalayer::DayResult::kDone) {
    ShowDataLayerSentence(*this);
    return;
  }
  EndDialog(IDOK);
}

DialogTemplate HOPENDAILYJOURNAL::Template() {
  DialogTemplate t;
  t.id = IDD_DAILY_JOURNAL;
  t.caption = "Daily Journal";
  t.cx = 189;
  t.cy = 176;
  t.controls.push_back(Control(-1, WC_STATIC, "Check History:", 8, 11, 55, 8, kChild));
  t.controls.push_back(Control(IDC_JOURNAL_DATE, WC_DATETIMEPICK, "", 66, 9, 80, 13, kChild | WS_TABSTOP));
  t.controls.push_back(Control(-1, WC_STATIC, "Text:", 8, 30, 55, 8, kChild));
  // ES_WANTRETURN lets Enter start a new line in the journal instead of pressing the default
  // button.
  t.controls.push_back(Control(IDC_JOURNAL_TEXT, WC_EDIT, "", 8, 41, 173, 106,
                               kChild | WS_BORDER | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL |
                                   ES_WANTRETURN));
  AddOkCancel(t, 156);
  return t;
}

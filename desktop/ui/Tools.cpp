/*
 * Calculates BMR and body fat from typed values and saves girths, blood pressure and water intake
 * in the day's summary record. OnInitDialog fills the boxes from the current user and from the day
 * that OpenDay reads into m_summary. Each save handler checks its boxes, changes a copy of
 * m_summary and gives it to Store, which writes the whole record and keeps it as the new
 * m_summary. Girths, weight and height are handled in centimetres and kilograms inside; the user's
 * units matter only where boxes are filled or read.
 */
#include "desktop/ui/Tools.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "desktop/data/DataManager.h"
#include "desktop/data/ProfileRules.h"
#include "desktop/data/ProgramFiles.h"
#include "desktop/ui/DialogParts.h"
#include "desktop/ui/EditorFields.h"
#include "desktop/ui/PageFrame.h"
#include "desktop/ui/TemplateParts.h"
#include "desktop/ui/TrackingRows.h"
#include "platform/mfc/MessageBoxes.h"
#include "platform/mfc/Resource.h"

namespace {

constexpr UINT kStrInvalidAge = 40091;
constexpr UINT kStrInvalidWeight = 40092;
constexpr UINT kStrInvalidHeight = 40093;
constexpr UINT kStrFemale = 40163;
constexpr UINT kStrMale = 40164;
constexpr char kInch[] = "Inch";
constexpr char kNoDay[] = "Today's Daily Summary Not Found!";
constexpr char kInvalidGender[] = "Invalid Gender!";
constexpr char kNoWeight[] = "Please input your current weight!";
constexpr char kOverwrite[] = "Do you want to over write the old record?";

// The age, weight and height boxes hold at most this many characters.
constexpr int kShortField = 6;
// A field is read whole: a number is never cut to fit.
constexpr int kWholeField = 63;

// Ties a girth's box and unit label to its record member and error text, so that showing and
// reading can loop over one table. The table's order must match the array of targets in
// ReadGirths, which pairs the two by index.
struct GirthField {
  int id;
  int unitId;
  float DailySummaryRec::*stored;
  const char* invalid;
};
// In the order they are read and checked.
constexpr GirthField kGirths[] = {
    {IDC_TOOLS_WRIST, IDC_TOOLS_WRIST_UNIT, &DailySummaryRec::SumyBMWrist, "Invalid  Wrist Measure Value!"},
    {IDC_TOOLS_WAIST, IDC_TOOLS_WAIST_UNIT, &DailySummaryRec::SumyBMWaist, "Invalid  Waist Measure Value!"},
    {IDC_TOOLS_HIP, IDC_TOOLS_HIP_UNIT, &DailySummaryRec::SumyBMHip, "Invalid  Hip Measure Value!"},
    {IDC_TOOLS_FOREARM, IDC_TOOLS_FOREARM_UNIT, &DailySummaryRec::SumyBMForearm, "Invalid  Forearm Measure Value!"},
};

// Ties a box to the record member it shows and saves, and to the range check its number must pass.
// Because `stored` is used in both directions, a new row here is shown by ShowDay and saved by
// OnSavePressureAndWater without further code.
struct DayField {
  int id;
  float DailySummaryRec::*stored;
  bool (*possible)(double);
  const char* invalid;
};
// The blood pressure and water boxes, in the order they are read and checked.
constexpr DayField kPressureAndWater[] = {
    {IDC_TOOLS_WATER, &DailySummaryRec::SumyWaterIntake, IsWaterIntake, "Invalid Water Intake Value!"},
    {IDC_TOOLS_PRESSURE_HIGH, &DailySummaryRec::SumyBloodPressureHigh, IsBloodPressure,
     "Invalid Blood Pressure High Value!"},
    {IDC_TOOLS_PRESSURE_LOW, &DailySummaryRec::SumyBloodPressureLow, IsBloodPressure,
     "Invalid Blood Pressure Low Value!"},
};

std::string String(UINT id) { return mfc::LoadResourceString(id); }

// The format must hold exactly one floating-point conversion, as the value is passed to snprintf
// as a double. Text beyond 127 characters is cut.
void ShowInformation(const char* format, double value) {
  char text[128];
  std::snprintf(text, sizeof text, format, value);
  AfxMessageBox(text, MB_OK | MB_ICONINFORMATION);
}

}  // namespace

BEGIN_MESSAGE_MAP(HTOOLS, CDialog)
  ON_CBN_SELCHANGE(IDC_TOOLS_GENDER, &HTOOLS::OnSelchangeGender)
  ON_BN_CLICKED(IDC_TOOLS_CAL_BMR, &HTOOLS::OnCalBmr)
  ON_BN_CLICKED(IDC_TOOLS_CALCULATE, &HTOOLS::OnCalculate)
  ON_BN_CLICKED(IDC_TOOLS_SAVE_MEASUREMENTS, &HTOOLS::OnSaveMeasurements)
  ON_BN_CLICKED(IDC_TOOLS_SAVE_PRESSURE, &HTOOLS::OnSavePressureAndWater)
END_MESSAGE_MAP()

void HTOOLS::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_TOOLS_GENDER, m_gender);
}

BOOL HTOOLS::OnInitDialog() {
  // The base call runs DoDataExchange, which attaches m_gender to its combo box; m_gender cannot
  // be used before it.
  CDialog::OnInitDialog();
  const int width = PageRect.right - PageRect.left;
  const int height = PageRect.bottom - PageRect.top;
  PlaceDialog(*this, PageRect.left + width / 2 - 200, PageRect.top + height / 2 - 200, width - 250, height - 100);
  // Every opening starts without a body fat result, so the first save of measurements has to
  // calculate one.
  m_lastBodyFat = 0;
  m_bodyFatCalculated = false;

  m_gender.ResetContent();
  m_gender.AddString(String(kStrFemale).c_str());
  m_gender.AddString(String(kStrMale).c_str());
  const UserProfileRec& user = theDataManager.CurrentUser;
  // The index in this list doubles as the gender code. The combo box has CBS_SORT, so the order of
  // the two texts, not the order of the AddString calls, decides which index each gets. A stored
  // code outside the list leaves nothing selected, which both calculations refuse.
  m_gender.SetCurSel(user.Gender);
  m_chosenGender = user.Gender;
  char age[32];
  std::snprintf(age, sizeof age, "%.1f", double{user.Age});
  SetDlgItemText(IDC_TOOLS_AGE, age);
  // LimitText restricts typing only, not text set by the program, so OnCalBmr checks the lengths
  // again.
  for (int id : {IDC_TOOLS_AGE, IDC_TOOLS_HEIGHT, IDC_TOOLS_WEIGHT}) {
    static_cast<CEdit*>(GetDlgItem(id))->LimitText(kShortField);
  }

  const std::string girthUnit = MetricUnits() ? String(kStrCm) : kInch;
  for (const GirthField& girth : kGirths) SetDlgItemText(girth.unitId, girthUnit.c_str());
  SetDlgItemText(IDC_TOOLS_WEIGHT_UNIT, String(MetricUnits() ? kStrKg : kStrLb).c_str());
  SetDlgItemText(IDC_TOOLS_HEIGHT_UNIT, String(MetricUnits() ? kStrCm : kStrFoot).c_str());
  for (int id : {IDC_TOOLS_INCHES, IDC_TOOLS_INCHES_LABEL}) GetDlgItem(id)->ShowWindow(MetricUnits() ? SW_HIDE : SW_SHOW);
  if (MetricUnits()) {
    SetNumberField(*this, IDC_TOOLS_HEIGHT, user.Height, 2);
  } else {
    // Feet and inches go to separate boxes: 175.26 cm is 5 feet 9 inches. In metric units the
    // inches box is hidden and gets no value.
    WORD feet = 0;
    float inches = 0;
    theDataManager.Calculator.CmToFeetInches(feet, inches, user.Height);
    SetNumberField(*this, IDC_TOOLS_HEIGHT, feet, 2);
    SetNumberField(*this, IDC_TOOLS_INCHES, inches, 2);
  }

  // Without a day the dialog still opens: BMR and body fat can be worked out from typed values,
  // while HaveDay stops both saves.
  m_haveDay = OpenDay();
  if (m_haveDay) ShowDay();
  return TRUE;
}

bool HTOOLS::OpenDay() {
  bool created = false;
  const datalayer::DayResult result = TrackingDayService().OpenToolsDay(m_summary, created);
  // A newly created day is reported as not found, yet it can be used: the return value depends on
  // the result alone. A failure shows the data layer's own sentence.
  if (created) ShowErrorText(*this, kNoDay);
  if (result == datalayer::DayResult::kDone) return true;
  ShowDataLayerSentence(*this);
  return false;
}

void HTOOLS::ShowDay() {
  SetNumberField(*this, IDC_TOOLS_WEIGHT, ShownWeight(m_summary.SumyCurrentWeight), 2);
  for (const GirthField& girth : kGirths) {
    // Stored girths are in centimetres, so the metric case shows them unchanged and the other
    // converts them: 25.4 cm appears as 10 inches. The calculator's first argument receives the
    // result.
    float shown = m_summary.*girth.stored;
    if (!MetricUnits()) theDataManager.Calculator.CmToInches(shown, m_summary.*girth.stored);
    SetNumberField(*this, girth.id, shown, 2);
  }
  for (const DayField& field : kPressureAndWater) SetNumberField(*this, field.id, m_summary.*field.stored, 2);
}

// Any index but 0 becomes 1, including the -1 of an empty selection; the calculations therefore
// test GetCurSel before they use m_chosenGender.
void HTOOLS::OnSelchangeGender() { m_chosenGender = m_gender.GetCurSel() != 0 ? 1 : 0; }

void HTOOLS::OnCalBmr() {
  // All three lengths are checked before any number is read, so an empty or overlong box is
  // reported first, in the order age, weight, height.
  for (auto [id, invalid] : {std::pair{IDC_TOOLS_AGE, kStrInvalidAge}, std::pair{IDC_TOOLS_WEIGHT, kStrInvalidWeight},
                             std::pair{IDC_TOOLS_HEIGHT, kStrInvalidHeight}}) {
    // Reading up to 63 characters shows the real length: a seven-character entry is refused
    // instead of passing as its first six.
    const std::size_t length = FieldText(*this, id, kWholeField).size();
    if (length < 1 || length > kShortField) {
      ShowErrorString(*this, invalid);
      return;
    }
  }
  if (m_gender.GetCurSel() < 0) {
    ShowErrorText(*this, kInvalidGender);
    return;
  }
  double age = 0;
  // Age and height are taken in whole years and whole centimetres (or feet): a fraction is
  // refused, never dropped.
  if (!ReadNumberField(*this, IDC_TOOLS_AGE, kWholeField, age, nullptr) || age != std::floor(age) ||
      !IsPersonAge(age)) {
    ShowErrorString(*this, kStrInvalidAge);
    return;
  }
  double typedWeight = 0;
  // The range check takes kilograms, so one set of limits serves both units; typed pounds are
  // converted first.
  if (!ReadNumberField(*this, IDC_TOOLS_WEIGHT, kWholeField, typedWeight, nullptr) ||
      !IsPersonWeight(TypedWeightInKg(typedWeight))) {
    ShowErrorString(*this, kStrInvalidWeight);
    return;
  }
  // The inches box may stay blank and then counts as 0, which also covers metric units, where it
  // is hidden.
  const double noInches = 0;
  double typedHeight = 0;
  double inches = 0;
  if (!ReadNumberField(*this, IDC_TOOLS_HEIGHT, kWholeField, typedHeight, nullptr) ||
      !ReadNumberField(*this, IDC_TOOLS_INCHES, kWholeField, inches, &noInches) ||
      typedHeight != std::floor(typedHeight)) {
    ShowErrorString(*this, kStrInvalidHeight);
    return;
  }
  const auto wholeAge = static_cast<int>(age);
  const auto wholeHeight = static_cast<int>(typedHeight);
  // Both start as the typed numbers, which is already right for metric units; otherwise the
  // conversions below replace them.
  float kg = static_cast<float>(typedWeight);
  float cm = static_cast<float>(wholeHeight);
  if (!MetricUnits()) {
    theDataManager.Calculator.LbsToKg(kg, static_cast<float>(typedWeight));
    theDataManager.Calculator.FeetInchesToCm(cm, static_cast<WORD>(wholeHeight), static_cast<float>(inches));
  }
  // The range is tested on centimetres, after feet and inches are joined: 5 and 9 make 69 inches,
  // or 175.26 cm.
  if (!IsPersonHeight(cm)) {
    ShowErrorString(*this, kStrInvalidHeight);
    return;
  }
  // CalcBMR takes height before weight. The result is shown but not put into the day's record.
  m_lastBmr = theDataManager.Calculator.CalcBMR(m_chosenGender, cm, kg, static_cast<float>(wholeAge));
  ShowInformation("Your BMR base is: %f", m_lastBmr);
}

bool HTOOLS::ReadGirths(bool checkLength, Girths* girths) {
  // The targets stand in the order of kGirths: wrist, waist, hip, forearm. Reading stops at the
  // first bad box, when earlier targets are already filled, so a caller must drop the struct on
  // false.
  float* const into[] = {&girths->wrist, &girths->waist, &girths->hip, &girths->forearm};
  for (std::size_t i = 0; i < std::size(kGirths); ++i) {
    const GirthField& girth = kGirths[i];
    const std::size_t length = FieldText(*this, girth.id, kWholeField).size();
    double typed = 0;
    // Calculate also enforces the length of one to six characters, while a save reads the number
    // alone: 35.1250, with seven characters, is refused by the first and read by the second.
    if ((checkLength && (length < 1 || length > kShortField)) ||
        !ReadNumberField(*this, girth.id, kWholeField, typed, nullptr)) {
      ShowErrorText(*this, girth.invalid);
      return false;
    }
    *into[i] = static_cast<float>(typed);
    // Inches are converted as a height of 0 feet, so 10 becomes 25.4; the range check below then
    // works in centimetres for both units.
    if (!MetricUnits()) theDataManager.Calculator.FeetInchesToCm(*into[i], 0, static_cast<float>(typed));
    // A girth no body has would be stored, and the body fat worked out from it.
    if (!IsBodyGirth(*into[i])) {
      ShowErrorText(*this, girth.invalid);
      return false;
    }
  }
  return true;
}

bool HTOOLS::CalculateBodyFat() {
  if (m_gender.GetCurSel() < 0) {
    ShowErrorText(*this, kInvalidGender);
    return false;
  }
  Girths girths;
  if (!ReadGirths(true, &girths)) return false;
  double typedWeight = 0;
  if (!ReadNumberField(*this, IDC_TOOLS_WEIGHT, kWholeField, typedWeight, nullptr) ||
      !IsPersonWeight(TypedWeightInKg(typedWeight))) {
    ShowErrorText(*this, kNoWeight);
    return false;
  }
  // The fraction is cut after the conversion to kilograms, not before: 154.3 lb is about 69.99 kg
  // and enters the formula as 69.
  const float kg = TypedWeightInKg(typedWeight);
  // The formula takes whole kilograms.
  m_lastBodyFat = theDataManager.Calculator.CalcBodyFat(m_chosenGender, std::trunc(kg), girths.wrist, girths.waist,
                                                        girths.hip, girths.forearm);
  // Set only once every input has passed; from then on OnSaveMeasurements uses m_lastBodyFat
  // without calculating first.
  m_bodyFatCalculated = true;
  ShowInformation("Your Body Fat Percentage Is: %f", m_lastBodyFat);
  return true;
}

void HTOOLS::OnCalculate() { CalculateBodyFat(); }

bool HTOOLS::HaveDay() {
  if (!m_haveDay) ShowErrorText(*this, kNoDay);
  return m_haveDay;
}

// A day with a stored current weight of 0 is written without asking. Neither save changes that
// weight, so one save does not make the next one ask.
bool HTOOLS::MayOverwrite() { return m_summary.SumyCurrentWeight == 0 || AskYesNo(*this, kOverwrite); }

// Takes the complete record, not just the changed members. As each save starts from m_summary, it
// must be replaced here: otherwise saving the blood pressure after the girths would write the old
// girths back.
void HTOOLS::Store(const DailySummaryRec& changed) {
  if (TrackingDayService().StoreToolsDay(changed) != datalayer::DayResult::kDone) ShowDataLayerSentence(*this);
  // A failed write keeps the new values, so that the next save writes them again.
  m_summary = changed;
}

void HTOOLS::OnSaveMeasurements() {
  if (!HaveDay()) return;
  Girths girths;
  if (!ReadGirths(false, &girths)) return;
  // The body fat percentage is stored beside the girths, so a save without an earlier calculation
  // runs one, which also needs a gender and a weight. If it is refused, nothing is saved.
  if (!m_bodyFatCalculated && !CalculateBodyFat()) return;
  if (!MayOverwrite()) return;
  DailySummaryRec changed(m_summary);
  changed.SumyBMWrist = girths.wrist;
  changed.SumyBMWaist = girths.waist;
  changed.SumyBMHip = girths.hip;
  changed.SumyBMForearm = girths.forearm;
  changed.SumyBodyFatPercentage = m_lastBodyFat;
  Store(changed);
}

void HTOOLS::OnSavePressureAndWater() {
  if (!HaveDay()) return;
  // Working on a copy keeps m_summary whole when a later box is refused or the overwrite question
  // is declined.
  DailySummaryRec changed(m_summary);
  const double empty = 0;
  for (const DayField& field : kPressureAndWater) {
    double typed = 0;
    // An empty box counts as 0, and that 0 still has to pass the field's own range check.
    if (!ReadNumberField(*this, field.id, kWholeField, typed, &empty) || !field.possible(typed)) {
      ShowErrorText(*this, field.invalid);
      return;
    }
    changed.*field.stored = static_cast<float>(typed);
  }
  if (!MayOverwrite()) return;
  Store(changed);
}

DialogTemplate HTOOLS::Template() {
  DialogTemplate t;
  t.id = IDD_TOOLS;
  t.caption = "Tools";
  t.cx = 297;
  t.cy = 239;
  constexpr DWORD kNumber = kEdit | ES_RIGHT;
  constexpr DWORD kGroupBox = kChild | BS_GROUPBOX;
  constexpr DWORD kButton = kChild | WS_TABSTOP | BS_PUSHBUTTON;
  // Labels are 8 units high and edit boxes 12, so the 2 added to y centres a label on the box in
  // its row.
  auto label = [&t](int id, const char* text, int x, int y, int cx) {
    t.controls.push_back(Control(id, WC_STATIC, text, x, y + 2, cx, 8, kChild));
  };
  auto number = [&t](int id, int x, int y, int cx, DWORD style) {
    t.controls.push_back(Control(id, WC_EDIT, "", x, y, cx, 12, style));
  };

  t.controls.push_back(Control(-1, WC_BUTTON, "BMR", 6, 4, 285, 60, kGroupBox));
  label(-1, "Age:", 14, 18, 34);
  number(IDC_TOOLS_AGE, 50, 18, 40, kNumber);
  label(-1, "Y", 93, 18, 20);
  label(-1, "Gender:", 120, 18, 34);
  // The height of 40 includes the opened list, as usual for a drop-down combo box.
  t.controls.push_back(Control(IDC_TOOLS_GENDER, WC_COMBOBOX, "", 156, 18, 60, 40, kDropList | CBS_SORT));
  t.controls.push_back(Control(IDC_TOOLS_CAL_BMR, WC_BUTTON, "Cal &BMR", 228, 17, 55, 14, kButton));
  label(-1, "Weight:", 14, 40, 34);
  number(IDC_TOOLS_WEIGHT, 50, 40, 40, kNumber);
  // Unit labels have ids of their own because OnInitDialog replaces their text; labels with -1
  // keep the text given here.
  label(IDC_TOOLS_WEIGHT_UNIT, "Kg", 93, 40, 20);
  label(-1, "Height:", 120, 40, 34);
  number(IDC_TOOLS_HEIGHT, 156, 40, 40, kNumber);
  label(IDC_TOOLS_HEIGHT_UNIT, "Cm", 199, 40, 22);
  number(IDC_TOOLS_INCHES, 222, 40, 34, kEdit | ES_RIGHT);
  label(IDC_TOOLS_INCHES_LABEL, "Inches", 259, 40, 28);

  t.controls.push_back(Control(-1, WC_BUTTON, "Body Fat Percentage:", 6, 70, 285, 62, kGroupBox));
  label(-1, "Waist:", 14, 86, 34);
  number(IDC_TOOLS_WAIST, 50, 86, 40, kNumber);
  label(IDC_TOOLS_WAIST_UNIT, "Cm", 93, 86, 20);
  label(-1, "Wrist:", 120, 86, 34);
  number(IDC_TOOLS_WRIST, 156, 86, 40, kNumber);
  label(IDC_TOOLS_WRIST_UNIT, "Cm", 199, 86, 20);
  label(-1, "Hip:", 14, 108, 34);
  number(IDC_TOOLS_HIP, 50, 108, 40, kNumber);
  label(IDC_TOOLS_HIP_UNIT, "Cm", 93, 108, 20);
  label(-1, "Forearm:", 120, 108, 34);
  number(IDC_TOOLS_FOREARM, 156, 108, 40, kNumber);
  label(IDC_TOOLS_FOREARM_UNIT, "Cm", 199, 108, 20);
  t.controls.push_back(Control(IDC_TOOLS_CALCULATE, WC_BUTTON, "&Calculate", 228, 85, 55, 14, kButton));
  t.controls.push_back(Control(IDC_TOOLS_SAVE_MEASUREMENTS, WC_BUTTON, "&Save", 228, 107, 55, 14, kButton));

  t.controls.push_back(Control(-1, WC_BUTTON, "Blood Pressure and Water Intake", 6, 138, 285, 74, kGroupBox));
  label(-1, "Please Inplute You Water Intake:", 14, 152, 130);
  number(IDC_TOOLS_WATER, 156, 152, 40, kNumber);
  label(-1, "Blood Pressure Low:", 14, 172, 130);
  number(IDC_TOOLS_PRESSURE_LOW, 156, 172, 40, kNumber);
  label(-1, "mmHg", 199, 172, 24);
  label(-1, "Blood Pressure High:", 14, 192, 130);
  number(IDC_TOOLS_PRESSURE_HIGH, 156, 192, 40, kNumber);
  label(-1, "mmHg", 199, 192, 24);
  // The access key is V because S belongs to the other save button; B and C are taken by the two
  // calculations.
  t.controls.push_back(Control(IDC_TOOLS_SAVE_PRESSURE, WC_BUTTON, "Sa&ve", 228, 191, 55, 14, kButton));

  AddOkCancel(t, 219);
  return t;
}

#include "desktop/ui/ExerciseEdit.h"

#include <cmath>
#include <limits>
#include <string>

#include "desktop/data/DataManager.h"
#include "desktop/data/RecordLists.h"
#include "desktop/data/ProfileRules.h"
#include "desktop/ui/DialogParts.h"
#include "desktop/ui/EditorFields.h"
#include "desktop/ui/PageFrame.h"
#include "desktop/ui/SharedState.h"
#include "desktop/ui/TemplateParts.h"
#include "platform/mfc/Resource.h"

namespace {

constexpr int kFieldChars = 29;

constexpr UINT kStrNameEmpty = 40060;
constexpr UINT kStrIncomplete = 40138;
constexpr UINT kStrInvalidWeight = 40092;
constexpr UINT kStrInvalidCalories = 40186;
constexpr UINT kStrInvalidTime = 40195;
constexpr UINT kStrClipboardEmpty = 40183;
constexpr UINT kStrRecordNotFound = 40016;

constexpr IconButtonEntry kPasteButton[1] = {{IDC_EXEREDIT_PASTE, 252, 40400}};

// The weight that a new exercise's calories are typed for, until the user types another.
constexpr const char* kOneUnitWeight = "1.00";
constexpr char kNoSubGroupText[] =
    "This exercise group has no subgroup. Please insert an Exercise Subgroup first, then insert the exercise into it.";

// The values read from the fields, checked in the order the user is told about them.
struct TypedExercise {
  std::string name;
  float weightKg = 0;
  double calories = 0;
  WORD minutes = 0;
};

// Reads the four fields; false once a refusal was shown. `emptyOrder` is the order in which the
// dialog looks for an empty field (all share one message).
template <std::size_t N>
bool ReadExercise(CWnd& dialog, const int (&emptyOrder)[N], TypedExercise& typed) {
  for (int id : emptyOrder) {
    if (FieldText(dialog, id, kFieldChars).empty()) {
      ShowErrorString(dialog, kStrIncomplete);
      return false;
    }
  }
  double weight = 0;
  // A weight of no kilograms would divide the calories by zero, and a negative one turns them.
  if (!ReadNumberField(dialog, IDC_EXEREDIT_WEIGHT, kFieldChars, weight, nullptr) || !(weight > 0) ||
      !(TypedWeightInKg(weight) > 0) || !std::isfinite(TypedWeightInKg(weight))) {
    ShowErrorString(dialog, kStrInvalidWeight);
    return false;
  }
  typed.weightKg = TypedWeightInKg(weight);
  if (!ReadNumberField(dialog, IDC_EXEREDIT_CALORIES, kFieldChars, typed.calories, nullptr) ||
      !IsBurntCalories(typed.calories)) {
    ShowErrorString(dialog, kStrInvalidCalories);
    return false;
  }
  // Whole minutes: the time unit is stored as a count, so a fraction is refused rather than
  // dropped ("40.00" is 40); a count the stored field cannot hold would wrap to another one.
  double minutes = 0;
  if (!ReadNumberField(dialog, IDC_EXEREDIT_TIME, kFieldChars, minutes, nullptr) || !(minutes >= 1) ||
      !(minutes < double{std::numeric_limits<WORD>::max()} + 1) || minutes != std::floor(minutes)) {
    ShowErrorString(dialog, kStrInvalidTime);
    return false;
  }
  typed.minutes = static_cast<WORD>(minutes);
  return ReadTypedText(dialog, IDC_EXEREDIT_NAME, kNameColumnChars, typed.name);
}

// The weight unit's label, the weight field with one unit, and the other fields empty.
void ShowFreshFields(CWnd& dialog, int unitLabel) {
  dialog.SetDlgItemText(unitLabel, mfc::LoadResourceString(MetricUnits() ? kStrKg : kStrLb).c_str());
  dialog.SetDlgItemText(IDC_EXEREDIT_WEIGHT, kOneUnitWeight);
  for (int id : {IDC_EXEREDIT_NAME, IDC_EXEREDIT_CALORIES, IDC_EXEREDIT_TIME}) dialog.SetDlgItemText(id, "");
}

// The fields of the insert and edit dialogs with their labels and units.
void AddExerciseFields(DialogTemplate& t, const char* nameLabel, int unitLabel) {
  auto label = [&](const char* text, int x, int y, int cx) {
    t.controls.push_back(Control(-1, WC_STATIC, text, x, y + 2, cx, 8, kChild));
  };
  constexpr int kLeft = 10;
  int y = 12;
  label(nameLabel, kLeft, y, 150);
  t.controls.push_back(Control(IDC_EXEREDIT_NAME, WC_EDIT, "", kLeft, y + 12, 150, 12, kEdit));
  y += 34;
  constexpr int kField = 66;
  label("Weight:", kLeft, y, 54);
  t.controls.push_back(Control(IDC_EXEREDIT_WEIGHT, WC_EDIT, "", kField, y, 50, 12, kEdit | ES_RIGHT));
  t.controls.push_back(Control(unitLabel, WC_STATIC, "", kField + 54, y + 2, 16, 8, kChild));
  y += 18;
  label("Time Spent:", kLeft, y, 54);
  t.controls.push_back(Control(IDC_EXEREDIT_TIME, WC_EDIT, "", kField, y, 50, 12, kEdit | ES_RIGHT));
  label("min", kField + 54, y, 16);
  y += 18;
  label("Calories:", kLeft, y, 54);
  t.controls.push_back(Control(IDC_EXEREDIT_CALORIES, WC_EDIT, "", kField, y, 50, 12, kEdit | ES_RIGHT));
  label("Cal", kField + 54, y, 16);
}

}  // namespace

// --- A group or subgroup name ---

BOOL HEXEREDIT::OnInitDialog() {
  CDialog::OnInitDialog();
  PlaceDialog(*this, PageRect.left + 276, PageRect.top + 228, 272, 138);
  const char* prompts[] = {"Insert Exercise Group:", "Rename Exercise Group Name:", "Insert Exercise Subgroup:",
                           "Rename Exercise Subgroup Name:"};
  if (m_mode >= kNameInsertGroup && m_mode <= kNameRenameSubGroup) {
    SetDlgItemText(IDC_EXERNAME_PROMPT, prompts[m_mode - 1]);
  }
  LimitNameField(*this, IDC_EXERNAME_NAME);
  // A rename starts from an empty field, not from the old name.
  SetDlgItemText(IDC_EXERNAME_NAME, "");
  return TRUE;
}

void HEXEREDIT::OnOK() {
  std::string name;
  if (!ReadTypedText(*this, IDC_EXERNAME_NAME, kNameColumnChars, name)) return;
  if (name.empty()) {
    ShowErrorString(*this, kStrNameEmpty);
    return;
  }
  m_name = name;
  EndDialog(IDOK);
}

DialogTemplate HEXEREDIT::Template() {
  DialogTemplate t;
  t.id = IDD_EXERCISE_NAME;
  t.caption = "Insert Or Edit Exercise Item";
  t.cx = 179;
  t.cy = 89;
  t.controls.push_back(Control(IDC_EXERNAME_PROMPT, WC_STATIC, "Input New Exercise Name:", 12, 16, 155, 8, kChild));
  t.controls.push_back(Control(IDC_EXERNAME_NAME, WC_EDIT, "", 12, 30, 155, 12, kEdit));
  AddOkCancel(t, 62);
  return t;
}

// --- A new exercise ---

BEGIN_MESSAGE_MAP(HEXERINSERT, CDialog)
  ON_BN_CLICKED(IDC_EXEREDIT_PASTE, &HEXERINSERT::OnPasteExercise)
END_MESSAGE_MAP()

BOOL HEXERINSERT::PreTranslateMessage(MSG* msg) {
  RelayToolTipMouse(m_toolTip, msg);
  return CDialog::PreTranslateMessage(msg);
}

BOOL HEXERINSERT::OnInitDialog() {
  CDialog::OnInitDialog();
  PlaceDialog(*this, PageRect.left + 204, PageRect.top + 204, 261, 235);
  SetUpIconButtons(*this, m_toolTip, kPasteButton, m_paste);
  ShowFreshFields(*this, IDC_EXEREDIT_INSERT_UNIT);
  LimitNameField(*this, IDC_EXEREDIT_NAME);
  return TRUE;
}

void HEXERINSERT::OnOK() {
  // An exercise is stored under a subgroup: the dialog stays open with what was typed until there
  // is one to take it.
  if (m_group.ExerciseGroupID == 0 || m_sub.ExerciseSubGroupID == 0 ||
      m_sub.ExerciseGroupID != m_group.ExerciseGroupID) {
    ShowErrorText(*this, kNoSubGroupText);
    return;
  }
  constexpr int kEmptyOrder[] = {IDC_EXEREDIT_CALORIES, IDC_EXEREDIT_NAME, IDC_EXEREDIT_TIME, IDC_EXEREDIT_WEIGHT};
  TypedExercise typed;
  if (!ReadExercise(*this, kEmptyOrder, typed)) return;
  m_exercise = ExerciseRec{};
  m_exercise.Calories = static_cast<float>(typed.calories / typed.weightKg);
  m_exercise.TimeUnit = typed.minutes;
  CopyText(m_exercise.ExerciseName, typed.name);
  m_exercise.ExerciseGroupID = m_group.ExerciseGroupID;
  m_exercise.ExerciseSubGroupID = m_sub.ExerciseSubGroupID;
  EndDialog(IDOK);
}

void HEXERINSERT::OnPasteExercise() {
  const ExerciseRec copied = ExerciseClipboard.Exercise;
  if (copied.ExerciseGroupID == 0) {
    ShowErrorString(*this, kStrClipboardEmpty);
    return;
  }
  // The exercise goes under the subgroup shown; one whose own group or subgroup was deleted since
  // it was copied is not brought back.
  bool ownStored = false;
  if (!datalayer::ExerciseSubGroupStored(static_cast<short>(copied.ExerciseGroupID),
                                         static_cast<short>(copied.ExerciseSubGroupID), ownStored)) {
    ShowDataLayerSentence(*this);
    return;
  }
  if (!ownStored) {
    ShowErrorString(*this, kStrRecordNotFound);
    return;
  }
  // Exercise names are one list across the catalogue: the name is looked up in every group.
  std::string name(copied.ExerciseName, strnlen(copied.ExerciseName, sizeof copied.ExerciseName));
  const bool looked = FreeName(name, kNameColumnChars, [&](const std::string& candidate, bool& found) {
    if (!datalayer::ExerciseNameTaken(candidate.c_str(), found)) {
      ShowDataLayerSentence(*this);
      return false;
    }
    return true;
  });
  if (!looked) return;
  SetDlgItemText(IDC_EXEREDIT_NAME, name.c_str());
  SetNumberField(*this, IDC_EXEREDIT_TIME, copied.TimeUnit, 2);
  SetDlgItemText(IDC_EXEREDIT_WEIGHT, kOneUnitWeight);
  SetNumberField(*this, IDC_EXEREDIT_CALORIES, ShownCaloriesPerKg(copied.Calories), 2);
}

DialogTemplate HEXERINSERT::Template() {
  DialogTemplate t;
  t.id = IDD_INSERT_EXERCISE;
  t.caption = "Insert Exercise Item";
  t.cx = 174;
  t.cy = 141;
  AddExerciseFields(t, "New Exercise Item Name:", IDC_EXEREDIT_INSERT_UNIT);
  t.controls.push_back(
      Control(IDC_EXEREDIT_PASTE, WC_BUTTON, "", 140, 46, 26, 26, kChild | WS_TABSTOP | BS_PUSHBUTTON));
  AddOkCancel(t, 116);
  return t;
}

// --- The shown exercise changed ---

BOOL HEXERITEMEDIT::OnInitDialog() {
  CDialog::OnInitDialog();
  PlaceDialog(*this, PageRect.left + 204, PageRect.top + 204, 261, 235);
  ShowFreshFields(*this, IDC_EXEREDIT_EDIT_UNIT);
  LimitNameField(*this, IDC_EXEREDIT_NAME);
  char name[sizeof m_exercise.ExerciseName + 1] = {};
  CopyText(name, m_exercise.ExerciseName);
  theDataManager.Calculator.CapitalizeName(name, sizeof name);
  SetDlgItemText(IDC_EXEREDIT_NAME, name);
  SetNumberField(*this, IDC_EXEREDIT_CALORIES, ShownCaloriesPerKg(m_exercise.Calories), 2);
  m_shownCalories = FieldText(*this, IDC_EXEREDIT_CALORIES, kFieldChars);
  SetDlgItemText(IDC_EXEREDIT_TIME, std::to_string(m_exercise.TimeUnit).c_str());
  return TRUE;
}

void HEXERITEMEDIT::OnOK() {
  constexpr int kEmptyOrder[] = {IDC_EXEREDIT_WEIGHT, IDC_EXEREDIT_CALORIES, IDC_EXEREDIT_TIME, IDC_EXEREDIT_NAME};
  TypedExercise typed;
  if (!ReadExercise(*this, kEmptyOrder, typed)) return;
  // The shown calories are rounded to two decimals (and per pound for some users): read back
  // unchanged they would move the stored rate a little on every edit.
  const bool unchanged = FieldText(*this, IDC_EXEREDIT_CALORIES, kFieldChars) == m_shownCalories &&
                         FieldText(*this, IDC_EXEREDIT_WEIGHT, kFieldChars) == kOneUnitWeight;
  if (!unchanged) m_exercise.Calories = static_cast<float>(typed.calories / typed.weightKg);
  m_exercise.TimeUnit = typed.minutes;
  CopyText(m_exercise.ExerciseName, typed.name);
  EndDialog(IDOK);
}

DialogTemplate HEXERITEMEDIT::Template() {
  DialogTemplate t;
  t.id = IDD_EDIT_EXERCISE;
  t.caption = "Edit Exercise Information";
  t.cx = 174;
  t.cy = 141;
  AddExerciseFields(t, "Exercise Item Name:", IDC_EXEREDIT_EDIT_UNIT);
  AddOkCancel(t, 116);
  return t;
}

#include "desktop/ui/ExercisePage.h"

#include <cstdio>

#include "desktop/data/DataManager.h"
#include "desktop/ui/DialogParts.h"
#include "desktop/ui/EditorFields.h"
#include "desktop/ui/ExerciseEdit.h"
#include "desktop/ui/SharedState.h"
#include "desktop/ui/TemplateParts.h"
#include "desktop/ui/Templates.h"

namespace {

constexpr UINT kStrSelectFirst = 40043;
constexpr UINT kStrEmptyGroupName = 40053;
constexpr UINT kStrEmptySubGroupName = 40055;
constexpr UINT kStrSelectGroup = 40057;
constexpr UINT kStrSelectSubGroup = 40058;
constexpr UINT kStrEmptyExerciseName = 40060;
constexpr UINT kStrSelectExercise = 40061;
constexpr UINT kStrSelectGroupToDelete = 40062;
constexpr UINT kStrAskDeleteExercise = 40063;
constexpr UINT kStrAskDeleteSubGroup = 40064;
constexpr UINT kStrAskDeleteGroup = 40065;

constexpr IconButtonEntry kButtons[] = {
    {IDC_EXERDB_INSERT_GROUP, 205, 40247},    {IDC_EXERDB_EDIT_GROUP, 206, 40248},
    {IDC_EXERDB_DELETE_GROUP, 207, 40249},    {IDC_EXERDB_INSERT_SUBGROUP, 205, 40250},
    {IDC_EXERDB_EDIT_SUBGROUP, 206, 40251},   {IDC_EXERDB_DELETE_SUBGROUP, 207, 40252},
    {IDC_EXERDB_INSERT_EXERCISE, 205, 40253}, {IDC_EXERDB_EDIT_EXERCISE, 206, 40354},
    {IDC_EXERDB_DELETE_EXERCISE, 207, 40355}, {IDC_EXERDB_COPY, 251, 40356},
    {IDC_EXERDB_CUT, 250, 40357},
};

CExerDB& Exercises() { return theDataManager.ExerciseDatabase; }

}  // namespace

BEGIN_MESSAGE_MAP(HEXERCISEDATABASE, CDialog)
  ON_CBN_SELCHANGE(IDC_EXERDB_GROUP, &HEXERCISEDATABASE::OnSelchangeGroup)
  ON_CBN_SELCHANGE(IDC_EXERDB_SUBGROUP, &HEXERCISEDATABASE::OnSelchangeSubGroup)
  ON_CBN_SELCHANGE(IDC_EXERDB_EXERCISE, &HEXERCISEDATABASE::OnSelchangeExercise)
  ON_BN_CLICKED(IDC_EXERDB_COPY, &HEXERCISEDATABASE::OnCopyExercise)
  ON_BN_CLICKED(IDC_EXERDB_CUT, &HEXERCISEDATABASE::OnCutExercise)
  ON_BN_CLICKED(IDC_EXERDB_INSERT_GROUP, &HEXERCISEDATABASE::OnInsertGroup)
  ON_BN_CLICKED(IDC_EXERDB_EDIT_GROUP, &HEXERCISEDATABASE::OnEditGroup)
  ON_BN_CLICKED(IDC_EXERDB_DELETE_GROUP, &HEXERCISEDATABASE::OnDeleteGroup)
  ON_BN_CLICKED(IDC_EXERDB_INSERT_SUBGROUP, &HEXERCISEDATABASE::OnInsertSubGroup)
  ON_BN_CLICKED(IDC_EXERDB_EDIT_SUBGROUP, &HEXERCISEDATABASE::OnEditSubGroup)
  ON_BN_CLICKED(IDC_EXERDB_DELETE_SUBGROUP, &HEXERCISEDATABASE::OnDeleteSubGroup)
  ON_BN_CLICKED(IDC_EXERDB_INSERT_EXERCISE, &HEXERCISEDATABASE::OnInsertExercise)
  ON_BN_CLICKED(IDC_EXERDB_EDIT_EXERCISE, &HEXERCISEDATABASE::OnEditExercise)
  ON_BN_CLICKED(IDC_EXERDB_DELETE_EXERCISE, &HEXERCISEDATABASE::OnDeleteExercise)
END_MESSAGE_MAP()

HEXERCISEDATABASE::HEXERCISEDATABASE() : CPageFrameDlg(IDD_EXERCISE_DATABASE) {}

void HEXERCISEDATABASE::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_EXERDB_GROUP, m_groups);
  DDX_Control(dx, IDC_EXERDB_SUBGROUP, m_subs);
  DDX_Control(dx, IDC_EXERDB_EXERCISE, m_exercises);
}

BOOL HEXERCISEDATABASE::PreTranslateMessage(MSG* msg) {
  RelayToolTipMouse(m_toolTip, msg);
  return CDialog::PreTranslateMessage(msg);
}

BOOL HEXERCISEDATABASE::OnInitDialog() {
  CPageFrameDlg::OnInitDialog();
  m_picker.Clear();
  SetUpIconButtons(*this, m_toolTip, kButtons, m_buttons);
  SetDlgItemText(IDC_EXERDB_USER, theDataManager.CurrentUser.UserName);
  const PickResult picked = m_picker.Fill();
  if (picked == PickResult::kNoGroup) {
    // A group remembered from before the catalogue was emptied elsewhere would otherwise receive
    // a new subgroup that no page can show.
    m_group = ExerciseGroupRec{};
    m_sub = ExerciseSubGroupRec{};
  }
  TakePicked(picked);
  return TRUE;
}

void HEXERCISEDATABASE::TakePicked(PickResult picked) {
  if (picked == PickResult::kFailed) ShowDataLayerSentence(*this);
  m_group = m_picker.group();
  m_sub = m_picker.sub();
  if (picked != PickResult::kItem) {
    ClearExercise();
    return;
  }
  m_exercise = m_picker.item();
  char minutes[16];
  std::snprintf(minutes, sizeof minutes, "%d", int{m_exercise.TimeUnit});
  SetDlgItemText(IDC_EXERDB_TIME_UNIT, minutes);
  SetNumberField(*this, IDC_EXERDB_CALORIES, ShownCaloriesPerKg(m_exercise.Calories), 2);
}

void HEXERCISEDATABASE::ClearExercise() {
  m_exercise = ExerciseRec{};
  SetDlgItemText(IDC_EXERDB_TIME_UNIT, "");
  SetDlgItemText(IDC_EXERDB_CALORIES, "");
}

void HEXERCISEDATABASE::ReloadKeepGroup() {
  TakePicked(m_picker.Position(m_group.ExerciseGroupID, 0, nullptr));
}

void HEXERCISEDATABASE::ReloadKeepSubGroup() {
  TakePicked(m_picker.Position(m_sub.ExerciseGroupID, m_sub.ExerciseSubGroupID, nullptr));
}

void HEXERCISEDATABASE::ReloadTo(const ExerciseRec& exercise) {
  // The dialogs hand the name as typed; the catalogue holds it in capitals.
  const ExerciseRec wanted = exercise;
  TakePicked(m_picker.Position(wanted.ExerciseGroupID, wanted.ExerciseSubGroupID, wanted.ExerciseName, true));
}

void HEXERCISEDATABASE::OnSelchangeGroup() { TakePicked(m_picker.Choose(PickLevel::kGroup, m_groups.GetCurSel())); }
void HEXERCISEDATABASE::OnSelchangeSubGroup() { TakePicked(m_picker.Choose(PickLevel::kSub, m_subs.GetCurSel())); }
void HEXERCISEDATABASE::OnSelchangeExercise() {
  TakePicked(m_picker.Choose(PickLevel::kItem, m_exercises.GetCurSel()));
}

bool HEXERCISEDATABASE::Chosen(const CComboBox& box, UINT stringId) {
  if (box.GetCurSel() >= 0) return true;
  ShowErrorString(*this, stringId);
  return false;
}

bool HEXERCISEDATABASE::ExerciseChosen(UINT stringId) {
  if (m_exercises.GetCurSel() >= 0 && m_exercise.ExerciseGroupID != 0 && m_exercise.ExerciseName[0] != '\0') {
    return true;
  }
  ShowErrorString(*this, stringId);
  return false;
}

bool HEXERCISEDATABASE::AskName(int mode, UINT emptyStringId, std::string& name) {
  HEXEREDIT dialog(mode);
  if (dialog.DoModal() == IDCANCEL) return false;
  name = dialog.Name();
  if (!name.empty()) return true;
  ShowErrorString(*this, emptyStringId);
  return false;
}

bool HEXERCISEDATABASE::FillClipboard(bool copied) {
  if (!ExerciseChosen(kStrSelectFirst)) return false;
  ExerciseClipboard.Exercise = m_exercise;
  ExerciseClipboard.Copied = copied ? 1 : 0;
  return true;
}

// Copy without a chosen exercise copies nothing, and has nothing to say.
void HEXERCISEDATABASE::OnCopyExercise() { (void)FillClipboard(true); }

void HEXERCISEDATABASE::OnCutExercise() {
  if (!FillClipboard(false)) return;
  if (!Exercises().DeleteExercise(static_cast<short>(m_exercise.ExerciseGroupID),
                                  static_cast<short>(m_exercise.ExerciseSubGroupID), m_exercise.ExerciseName)) {
    ShowDataLayerSentence(*this);
    return;
  }
  ReloadKeepSubGroup();
}

void HEXERCISEDATABASE::OnInsertGroup() {
  std::string name;
  if (!AskName(kNameInsertGroup, kStrEmptyGroupName, name)) return;
  ExerciseGroupRec group{};
  CopyText(group.ExerciseGroupName, name);
  if (!Exercises().InsertExerciseGroup(group)) {
    ShowDataLayerSentence(*this);
    return;
  }
  m_group = group;
  ReloadKeepGroup();
}

void HEXERCISEDATABASE::OnEditGroup() {
  std::string name;
  if (!Chosen(m_groups, kStrSelectGroup) || !AskName(kNameRenameGroup, kStrEmptyGroupName, name)) return;
  const ExerciseGroupRec old = m_picker.group();
  ExerciseGroupRec renamed = old;
  CopyText(renamed.ExerciseGroupName, name);
  if (!Exercises().UpdateExerciseGroupName(renamed, old)) {
    ShowDataLayerSentence(*this);
    return;
  }
  ReloadKeepGroup();
}

void HEXERCISEDATABASE::OnDeleteGroup() {
  if (!Chosen(m_groups, kStrSelectGroupToDelete) || !AskYesNo(*this, kStrAskDeleteGroup)) return;
  if (!Exercises().DeleteExerciseGroup(static_cast<short>(m_picker.group().ExerciseGroupID))) {
    ShowDataLayerSentence(*this);
    return;
  }
  ReloadKeepGroup();
}

void HEXERCISEDATABASE::OnInsertSubGroup() {
  std::string name;
  if (!AskName(kNameInsertSubGroup, kStrEmptySubGroupName, name)) return;
  ExerciseSubGroupRec sub{};
  sub.ExerciseGroupID = m_group.ExerciseGroupID;
  CopyText(sub.ExerciseSubGroupName, name);
  if (!Exercises().InsertExerciseSubGroup(sub)) {
    ShowDataLayerSentence(*this);
    return;
  }
  m_sub = sub;
  ReloadKeepSubGroup();
}

void HEXERCISEDATABASE::OnEditSubGroup() {
  std::string name;
  if (!Chosen(m_subs, kStrSelectSubGroup) || !AskName(kNameRenameSubGroup, kStrEmptySubGroupName, name)) return;
  const ExerciseSubGroupRec old = m_picker.sub();
  ExerciseSubGroupRec renamed = old;
  CopyText(renamed.ExerciseSubGroupName, name);
  if (!Exercises().UpdateExerciseSubGroupName(renamed, old)) {
    ShowDataLayerSentence(*this);
    return;
  }
  ReloadKeepSubGroup();
}

void HEXERCISEDATABASE::OnDeleteSubGroup() {
  if (!Chosen(m_subs, kStrSelectSubGroup) || !AskYesNo(*this, kStrAskDeleteSubGroup)) return;
  const ExerciseSubGroupRec& sub = m_picker.sub();
  if (!Exercises().DeleteExerciseSubGroup(static_cast<short>(sub.ExerciseGroupID),
                                          static_cast<short>(sub.ExerciseSubGroupID))) {
    ShowDataLayerSentence(*this);
    return;
  }
  ReloadKeepGroup();
}

void HEXERCISEDATABASE::OnInsertExercise() {
  HEXERINSERT dialog(m_group, m_sub);
  if (dialog.DoModal() == IDCANCEL) return;
  const ExerciseRec typed = dialog.Exercise();
  if (typed.ExerciseName[0] == '\0') {
    ShowErrorString(*this, kStrEmptyExerciseName);
    return;
  }
  if (!Exercises().InsertExercise(typed)) {
    ShowDataLayerSentence(*this);
    return;
  }
  ReloadTo(typed);
}

void HEXERCISEDATABASE::OnEditExercise() {
  if (!ExerciseChosen(kStrSelectExercise)) return;
  // A value the dialog leaves alone comes back with the stored bits.
  const ExerciseRec old = m_exercise;
  HEXERITEMEDIT dialog(old);
  if (dialog.DoModal() == IDCANCEL) return;
  ExerciseRec changed = dialog.Exercise();
  changed.ExerciseGroupID = old.ExerciseGroupID;
  changed.ExerciseSubGroupID = old.ExerciseSubGroupID;
  if (changed.ExerciseName[0] == '\0') {
    ShowErrorString(*this, kStrEmptyExerciseName);
    return;
  }
  if (!Exercises().UpdateExercise(changed, old)) {
    ShowDataLayerSentence(*this);
    return;
  }
  ReloadTo(changed);
}

void HEXERCISEDATABASE::OnDeleteExercise() {
  if (!ExerciseChosen(kStrSelectExercise) || !AskYesNo(*this, kStrAskDeleteExercise)) return;
  if (!Exercises().DeleteExercise(static_cast<short>(m_exercise.ExerciseGroupID),
                                  static_cast<short>(m_exercise.ExerciseSubGroupID), m_exercise.ExerciseName)) {
    ShowDataLayerSentence(*this);
    return;
  }
  ReloadKeepSubGroup();
}

DialogTemplate HEXERCISEDATABASE::Template() {
  DialogTemplate t = PageFrameTemplate(IDD_EXERCISE_DATABASE);
  constexpr DWORD kGroupBox = kChild | BS_GROUPBOX;
  constexpr DWORD kShown = kEdit | ES_READONLY | ES_RIGHT | ES_NUMBER;

  t.controls.push_back(Control(-1, WC_BUTTON, "Welcome!", 6, 4, 463, 30, kGroupBox));
  t.controls.push_back(Control(-1, WC_STATIC, "Current User Name:", 14, 17, 70, 8, kChild));
  t.controls.push_back(Control(IDC_EXERDB_USER, WC_EDIT, "", 86, 15, 150, 12, kEdit | ES_READONLY));

  t.controls.push_back(Control(-1, WC_BUTTON, "Exercise Database", 6, 40, 262, 246, kGroupBox));
  const CatalogLevel levels[] = {
      {"Exercise Group:", IDC_EXERDB_GROUP,
       {IDC_EXERDB_INSERT_GROUP, IDC_EXERDB_EDIT_GROUP, IDC_EXERDB_DELETE_GROUP}},
      {"Exercise Subgroup:", IDC_EXERDB_SUBGROUP,
       {IDC_EXERDB_INSERT_SUBGROUP, IDC_EXERDB_EDIT_SUBGROUP, IDC_EXERDB_DELETE_SUBGROUP}},
      {"Exercise Item:", IDC_EXERDB_EXERCISE,
       {IDC_EXERDB_INSERT_EXERCISE, IDC_EXERDB_EDIT_EXERCISE, IDC_EXERDB_DELETE_EXERCISE}},
  };
  AddCatalogPickers(t, levels, IDC_EXERDB_COPY, IDC_EXERDB_CUT);

  t.controls.push_back(Control(-1, WC_BUTTON, "Exercise Information", 274, 40, 195, 246, kGroupBox));
  t.controls.push_back(Control(-1, WC_STATIC, "Time Spent:", 282, 58, 58, 8, kChild));
  t.controls.push_back(Control(IDC_EXERDB_TIME_UNIT, WC_EDIT, "", 342, 56, 60, 12, kShown));
  t.controls.push_back(Control(-1, WC_STATIC, "Min", 406, 58, 50, 8, kChild));
  t.controls.push_back(Control(-1, WC_STATIC, "Calories:", 282, 78, 58, 8, kChild));
  t.controls.push_back(Control(IDC_EXERDB_CALORIES, WC_EDIT, "", 342, 76, 60, 12, kShown));
  t.controls.push_back(Control(-1, WC_STATIC, "Cal/UnitWeight", 406, 78, 58, 8, kChild));
  return t;
}

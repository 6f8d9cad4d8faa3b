/*
 * Lists the tracking day's exercises for the current plan and lets the user add one, add a whole
 * set, or edit and delete a row. A catalogue exercise and a set exclude each other: choosing one
 * clears the boxes of the other, and a set also switches the minutes field off. Changes go through
 * TrackingDayService, whose answer carries the day's rows; TakeDay shows those, or reads the day
 * again when the answer is not accepted. The list must stay in the data layer's order, because a
 * delete finds its record by row number. The second dialog changes one stored row's minutes and
 * hands its answer back.
 */
#include "desktop/ui/ExerciseTracking.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "desktop/data/DataManager.h"
#include "desktop/data/ProfileRules.h"
#include "desktop/data/RecordLists.h"
#include "desktop/ui/DialogParts.h"
#include "desktop/ui/EditorFields.h"
#include "desktop/ui/PageFrame.h"
#include "desktop/ui/Search.h"
#include "desktop/ui/SharedState.h"
#include "desktop/ui/TemplateParts.h"

namespace {

constexpr char kStrNoExercise[] = "Please select Exercise item first!";
constexpr char kStrBadTime[] = "Invaid Time Spent!";
constexpr char kStrDeleteQuestion[] = "Are you sure to delete this daily exercise item?";
constexpr UINT kStrRecordNotFound = 40016;
constexpr UINT kStrSelectToDelete = 40024;
constexpr UINT kStrSelectOne = 40043;
constexpr UINT kStrEmptyClipboard = 40183;
// Shown when the service answers kNoRate to an add.
constexpr UINT kStrBadTimeUnit = 40195;
constexpr UINT kStrCalculate = 40245;

// The time fields read at most this many characters.
constexpr int kTimeChars = 29;
// The remembered row keeps this much of its Name column.
constexpr std::size_t kRowNameChars = 48;

// The last number is 0 throughout; the tip texts are in kTrackingTips and are attached in
// OnInitDialog.
constexpr IconButtonEntry kTrackingButtons[6] = {
    {IDC_EXTRACK_SEARCH, 215, 0}, {IDC_EXTRACK_ADD_SET, 205, 0}, {IDC_EXTRACK_ADD, 205, 0},
    {IDC_EXTRACK_EDIT, 206, 0},   {IDC_EXTRACK_DELETE, 207, 0},  {IDC_EXTRACK_PASTE, 252, 0},
};
constexpr struct {
  int id;
  const char* tip;
} kTrackingTips[] = {
    {IDC_EXTRACK_EDIT, "Edit Exercise Tracking Info"}, {IDC_EXTRACK_DELETE, "Delete Exercise Tracking Info"},
    {IDC_EXTRACK_ADD, "Add Exercise"},                 {IDC_EXTRACK_ADD_SET, "Add Exercise Set"},
    {IDC_EXTRACK_SEARCH, "Search Exercise"},           {IDC_EXTRACK_PASTE, "Paste Exercise"},
};
constexpr ListColumn kListColumns[] = {{"Name", 150}, {"CaloriesBurnt(Cal).", 150}, {"TimeSpent(min)", 150}};

// The current plan's exercise rows of the tracking day in the order the data layer gives them;
// false, with the data layer's sentence shown, when they cannot be read.
bool ReadDayRows(CWnd& wnd, std::vector<DailyExerRec>& rows) {
  // No name is given here, so the whole day is read; OnEdit makes the same call with a name.
  const bool read = datalayer::ReadDailyExer(theDataManager.CurrentPlan.ProgramID, TrackingDay, nullptr, rows);
  if (!read) ShowDataLayerSentence(wnd);
  return read;
}

// One decimal, so 12.34 reads "12.3". The longest float needs a sign, 39 digits, the point, one
// decimal and the final zero, 43 characters, which fits the buffer.
std::string MinutesText(float minutes) {
  char text[48];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(minutes));
  return text;
}

// Off while a set is chosen, on again with a group or subgroup. The field must already exist, as
// the pointer is used without a check.
void EnableTime(CWnd& wnd, bool enable) {
  wnd.GetDlgItem(IDC_EXTRACK_TIME)->EnableWindow(enable ? TRUE : FALSE);
}

}  // namespace

// --- HEXERTRACKIN ---------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(HEXERTRACKIN, CDialog)
  ON_CBN_SELCHANGE(IDC_EXTRACK_GROUP, &HEXERTRACKIN::OnSelchangeGroup)
  ON_CBN_SELCHANGE(IDC_EXTRACK_SUBGROUP, &HEXERTRACKIN::OnSelchangeSubGroup)
  ON_CBN_SELCHANGE(IDC_EXTRACK_ITEM, &HEXERTRACKIN::OnSelchangeItem)
  ON_CBN_SELCHANGE(IDC_EXTRACK_SET, &HEXERTRACKIN::OnSelchangeSet)
  ON_BN_CLICKED(IDC_EXTRACK_ADD, &HEXERTRACKIN::OnAddExercise)
  ON_BN_CLICKED(IDC_EXTRACK_ADD_SET, &HEXERTRACKIN::OnAddSet)
  ON_BN_CLICKED(IDC_EXTRACK_SEARCH, &HEXERTRACKIN::OnSearch)
  ON_BN_CLICKED(IDC_EXTRACK_PASTE, &HEXERTRACKIN::OnPaste)
  ON_BN_CLICKED(IDC_EXTRACK_EDIT, &HEXERTRACKIN::OnEdit)
  ON_BN_CLICKED(IDC_EXTRACK_DELETE, &HEXERTRACKIN::OnDelete)
  ON_NOTIFY(LVN_ITEMCHANGED, IDC_EXTRACK_LIST, &HEXERTRACKIN::OnItemchangedList)
END_MESSAGE_MAP()

void HEXERTRACKIN::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  // Bound during the base OnInitDialog; the picker and the list work through these members, so
  // nothing may use them earlier.
  DDX_Control(dx, IDC_EXTRACK_GROUP, m_group);
  DDX_Control(dx, IDC_EXTRACK_SUBGROUP, m_subGroup);
  DDX_Control(dx, IDC_EXTRACK_ITEM, m_item);
  DDX_Control(dx, IDC_EXTRACK_SET, m_set);
  DDX_Control(dx, IDC_EXTRACK_LIST, m_list);
}

BOOL HEXERTRACKIN::PreTranslateMessage(MSG* msg) {
  RelayToolTipMouse(m_toolTip, msg);
  return CDialog::PreTranslateMessage(msg);
}

// Order matters: controls are bound by the base call, the tooltip is set up with the buttons
// before texts are added to it, and the list gets its columns before its rows.
BOOL HEXERTRACKIN::OnInitDialog() {
  CDialog::OnInitDialog();
  // For a page whose right edge is 1000 and bottom edge 700 the corner lands at 300, 250.
  // SWP_NOZORDER makes Windows ignore the null window.
  SetWindowPos(nullptr, PageRect.right / 2 - 200, PageRect.bottom / 2 - 100, 548, 499, SWP_NOZORDER);
  ForgetRow();
  SetUpIconButtons(*this, m_toolTip, kTrackingButtons, m_buttons);
  for (const auto& tip : kTrackingTips) m_toolTip.AddTool(GetDlgItem(tip.id), tip.tip);
  // Set once, when the dialog opens; a copy made later does not switch it on here.
  GetDlgItem(IDC_EXTRACK_PASTE)->EnableWindow(ExerciseClipboard.Copied == 1 ? TRUE : FALSE);

  for (CComboBox* box : {&m_group, &m_subGroup, &m_item, &m_set}) box->ResetContent();
  SetDlgItemText(IDC_EXTRACK_TIME, "");
  if (!TakePick(m_picker.Fill())) SetDlgItemText(IDC_EXTRACK_TIME, "");
  m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  InsertListColumns(m_list, kListColumns);
  SizeListColumns(m_list);

  FillSets();
  RefreshList();
  return TRUE;
}

// The sets go in as read, because OnSelchangeSet uses the box's position as an index into a new
// read. Whatever was read is listed before a failure is told.
void HEXERTRACKIN::FillSets() {
  m_set.ResetContent();
  std::vector<ExerciseSuitRec> sets;
  const bool read = datalayer::ReadExerciseSets(sets);
  for (const ExerciseSuitRec& set : sets) m_set.AddString(set.SuitName);
  if (!read) ShowDataLayerSentence(*this);
}

// The read's answer is not needed: ReadDayRows has shown the message, and the list is rebuilt from
// the rows it gave, be there none.
void HEXERTRACKIN::RefreshList() {
  std::vector<DailyExerRec> rows;
  ReadDayRows(*this, rows);
  ShowRows(rows);
}

// An accepted answer brings the rows with it, which saves a second read. Otherwise the stored rows
// are fetched, since part of a change may have been written.
void HEXERTRACKIN::TakeDay(datalayer::DayResult result, const datalayer::TrackedDay& day) {
  if (m_answered.Take(*this, result, day)) {
    ShowRows(day.exercises);
  } else {
    RefreshList();
  }
}

// Rows keep the order given, so list row n is rows[n]; OnDelete counts on that. Sorting the list
// would make it remove the wrong record.
void HEXERTRACKIN::ShowRows(const std::vector<DailyExerRec>& rows) {
  m_list.DeleteAllItems();
  int index = 0;
  for (const DailyExerRec& row : rows) {
    const int item = m_list.InsertItem(index++, DisplayName(row.ExerExerciseName).c_str());
    m_list.SetItemText(item, 1, NumberAsText(row.ExerCaloriesBurnt, 2).c_str());
    m_list.SetItemText(item, 2, MinutesText(row.ExerTimeSpent).c_str());
  }
  // With no rows the columns keep their width.
  if (!rows.empty()) SizeListColumns(m_list);
}

// An index of -1 is what OnEdit and OnDelete test for to see that no row is chosen.
void HEXERTRACKIN::ForgetRow() {
  m_rowIndex = -1;
  m_rowName.clear();
}

// A row that merely loses its state reports 0 and is passed over, so the last row touched stays
// remembered until ForgetRow. The name is taken from the list, hence in its displayed form.
void HEXERTRACKIN::OnItemchangedList(NMHDR* header, LRESULT* result) {
  const auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
  if (change->uNewState != 0) {
    m_rowIndex = change->iItem;
    m_rowName = m_list.GetItemText(change->iItem, 0).substr(0, kRowNameChars);
  }
  *result = 0;
}

// m_exercise follows the picker whatever the result; the answer tells whether the picker got as
// far as an exercise.
bool HEXERTRACKIN::TakePick(PickResult result) {
  m_exercise = m_picker.item();
  if (result == PickResult::kFailed) ShowDataLayerSentence(*this);
  return result == PickResult::kItem;
}

// Leaves set mode: the set box is cleared, the minutes field is switched on and emptied, since
// minutes typed for another exercise should not carry over.
void HEXERTRACKIN::OnSelchangeGroup() {
  m_set.SetCurSel(-1);
  TakePick(m_picker.Choose(PickLevel::kGroup, m_group.GetCurSel()));
  EnableTime(*this, true);
  SetDlgItemText(IDC_EXTRACK_TIME, "");
}

void HEXERTRACKIN::OnSelchangeSubGroup() {
  m_set.SetCurSel(-1);
  TakePick(m_picker.Choose(PickLevel::kSub, m_subGroup.GetCurSel()));
  EnableTime(*this, true);
  SetDlgItemText(IDC_EXTRACK_TIME, "");
}

// Unlike the group and subgroup handlers, this keeps the minutes already typed.
void HEXERTRACKIN::OnSelchangeItem() {
  m_set.SetCurSel(-1);
  TakePick(m_picker.Choose(PickLevel::kItem, m_item.GetCurSel()));
}

// Used by search and paste. The minutes field is switched on when the boxes reached the exercise
// and emptied when they did not.
void HEXERTRACKIN::PositionOn(ExerciseRec exercise) {
  const bool whole = TakePick(m_picker.Position(exercise.ExerciseGroupID, exercise.ExerciseSubGroupID,
                                                exercise.ExerciseName));
  // Must follow TakePick, which has just overwritten m_exercise with the picker's item: here the
  // numbers of the record handed in are the ones that count.
  m_exercise = exercise;
  if (whole) {
    EnableTime(*this, true);
  } else {
    SetDlgItemText(IDC_EXTRACK_TIME, "");
  }
}

// Enters set mode. Clearing the exercise boxes makes OnAddExercise refuse until an exercise is
// picked again, and a failed lookup clears the set box so that OnAddSet refuses too.
void HEXERTRACKIN::OnSelchangeSet() {
  const int index = m_set.GetCurSel();
  for (CComboBox* box : {&m_item, &m_subGroup, &m_group}) box->SetCurSel(-1);
  std::vector<ExerciseSuitRec> sets;
  // The sets are read again rather than kept from FillSets, so the position is checked against the
  // current number before it is used.
  if (!datalayer::ReadExerciseSets(sets) || index < 0 || static_cast<std::size_t>(index) >= sets.size()) {
    ShowDataLayerSentence(*this);
    m_set.SetCurSel(-1);
    return;
  }
  const ExerciseSuitRec& set = sets[static_cast<std::size_t>(index)];
  m_chosenSet = set;
  m_set.SetCurSel(index);
  // A set brings its own minutes for each of its exercises.
  SetDlgItemText(IDC_EXTRACK_TIME, "");
  EnableTime(*this, false);
}

// Needs a chosen item and valid minutes before the service is asked; m_exercise supplies the rest.
void HEXERTRACKIN::OnAddExercise() {
  if (m_item.GetCurSel() < 0) {
    ShowErrorText(*this, kStrNoExercise);
    return;
  }
  double typed = 0;
  // An empty field is refused here, as nullptr offers no value to use in its place.
  if (!ReadNumberField(*this, IDC_EXTRACK_TIME, kTimeChars, typed, nullptr) || !IsExerciseMinutes(typed)) {
    ShowErrorText(*this, kStrBadTime);
    return;
  }
  datalayer::TrackedDay day;
  // The result is held back from TakeDay so that a missing rate can have its own message; that
  // case returns with the list untouched.
  const datalayer::DayResult result = TrackingDayService().AddExercise(m_exercise, static_cast<float>(typed), day);
  // The catalogue's calories are per TimeUnit minutes: without minutes there is no rate.
  if (result == datalayer::DayResult::kNoRate) {
    ShowErrorString(*this, kStrBadTimeUnit);
    return;
  }
  TakeDay(result, day);
}

void HEXERTRACKIN::OnAddSet() {
  // A chosen entry means OnSelchangeSet has succeeded, so m_chosenSet is the set shown in the box.
  if (m_set.GetCurSel() < 0) {
    ShowErrorText(*this, kStrNoExercise);
    return;
  }
  // TakeDay takes this by reference, so it sees what the service wrote although both calls stand
  // in one expression.
  datalayer::TrackedDay day;
  // Items added before a failure are stored: the list shows them either way.
  TakeDay(TrackingDayService().AddExerciseSet(static_cast<short>(m_chosenSet.SuitID), day), day);
}

void HEXERTRACKIN::OnSearch() {
  ExerciseRec found{};
  if (SearchExercises(found)) PositionOn(found);
}

void HEXERTRACKIN::OnPaste() {
  if (ExerciseClipboard.Exercise.ExerciseGroupID == 0) {
    ShowErrorString(*this, kStrEmptyClipboard);
    return;
  }
  PositionOn(ExerciseClipboard.Exercise);
}

// The remembered row number is applied to a new read of the day, so the full stored record goes to
// the service instead of the text in the list.
void HEXERTRACKIN::OnDelete() {
  if (m_rowIndex < 0) {
    ShowErrorString(*this, kStrSelectToDelete);
    return;
  }
  if (!AskYesNo(*this, kStrDeleteQuestion)) return;
  std::vector<DailyExerRec> rows;
  if (!ReadDayRows(*this, rows)) return;
  // The day may hold fewer rows by now than the list showed; the number is checked before it is
  // used as an index.
  if (static_cast<std::size_t>(m_rowIndex) >= rows.size()) {
    ShowErrorString(*this, kStrRecordNotFound);
    return;
  }
  datalayer::TrackedDay day;
  // On a failure the rows may be gone although their day could not follow: the list reads them.
  TakeDay(TrackingDayService().RemoveExercise(rows[static_cast<std::size_t>(m_rowIndex)], day), day);
  // The rows behind a deleted one move up: with A, B, C and row 1 removed, index 1 would now mean
  // C.
  ForgetRow();
}

// Finds the record by the remembered name, not by the row number, and edits the first row that
// read returns.
void HEXERTRACKIN::OnEdit() {
  if (m_rowIndex < 0) {
    ShowErrorString(*this, kStrSelectOne);
    return;
  }
  std::vector<DailyExerRec> rows;
  if (!datalayer::ReadDailyExer(theDataManager.CurrentPlan.ProgramID, TrackingDay, m_rowName.c_str(), rows)) {
    ShowDataLayerSentence(*this);
    return;
  }
  if (rows.empty()) {
    ShowErrorText(*this, kStrNoExercise);
    return;
  }
  HDAILYEXEREDIT edit(rows.front());
  edit.DoModal();
  // The edit dialog's answer becomes this dialog's own, so a change made there counts as if it had
  // been made here.
  m_answered.Follow(edit.Answered());
  // The day belongs to the edit dialog's answer, so it is used while that dialog object still
  // exists. Without one, the stored rows are read again.
  if (const datalayer::TrackedDay* day = edit.Answered().Day()) {
    ShowRows(day->exercises);
  } else {
    RefreshList();
  }
  ForgetRow();
}

// Builds the dialog in three parts: one exercise with its minutes, a whole set, and the day's list
// with its two row buttons.
DialogTemplate HEXERTRACKIN::Template() {
  DialogTemplate t;
  t.id = IDD_EXERCISE_TRACKING;
  t.caption = "Exercise Tracking";
  t.cx = 351;
  t.cy = 292;
  constexpr DWORD kGroupBox = kChild | BS_GROUPBOX;
  constexpr DWORD kIconButton = kChild | WS_TABSTOP | BS_PUSHBUTTON;
  constexpr DWORD kTime = kEdit | ES_RIGHT;
  // Single selection, as one row index and one name are remembered.
  constexpr DWORD kList = kChild | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS;
  t.controls.push_back(Control(-1, WC_BUTTON, "Exercise", 6, 4, 339, 86, kGroupBox));
  t.controls.push_back(Control(-1, WC_STATIC, "Exercise Group:", 14, 20, 70, 8, kChild));
  // The height of 120 covers the dropped list, not just the closed box.
  t.controls.push_back(Control(IDC_EXTRACK_GROUP, WC_COMBOBOX, "", 86, 18, 170, 120, kDropList));
  t.controls.push_back(Control(-1, WC_STATIC, "Exercise Subgroup:", 14, 38, 70, 8, kChild));
  t.controls.push_back(Control(IDC_EXTRACK_SUBGROUP, WC_COMBOBOX, "", 86, 36, 170, 120, kDropList));
  t.controls.push_back(Control(-1, WC_STATIC, "Exercise Item:", 14, 56, 70, 8, kChild));
  t.controls.push_back(Control(IDC_EXTRACK_ITEM, WC_COMBOBOX, "", 86, 54, 170, 120, kDropList));
  t.controls.push_back(Control(-1, WC_STATIC, "Time Spent:", 14, 74, 70, 8, kChild));
  t.controls.push_back(Control(IDC_EXTRACK_TIME, WC_EDIT, "", 86, 72, 50, 12, kTime));
  t.controls.push_back(Control(-1, WC_STATIC, "min", 140, 74, 20, 8, kChild));
  t.controls.push_back(Control(IDC_EXTRACK_SEARCH, WC_BUTTON, "", 266, 16, 24, 24, kIconButton));
  t.controls.push_back(Control(IDC_EXTRACK_PASTE, WC_BUTTON, "", 296, 16, 24, 24, kIconButton));
  t.controls.push_back(Control(IDC_EXTRACK_ADD, WC_BUTTON, "", 266, 56, 24, 24, kIconButton));
  t.controls.push_back(Control(-1, WC_BUTTON, "Exercise Set", 6, 94, 339, 38, kGroupBox));
  t.controls.push_back(Control(-1, WC_STATIC, "Exercise Sets:", 14, 111, 70, 8, kChild));
  t.controls.push_back(Control(IDC_EXTRACK_SET, WC_COMBOBOX, "", 86, 109, 170, 120, kDropList));
  t.controls.push_back(Control(IDC_EXTRACK_ADD_SET, WC_BUTTON, "", 266, 103, 24, 24, kIconButton));
  t.controls.push_back(Control(-1, WC_STATIC, "Daily Exercise:", 8, 138, 70, 8, kChild));
  t.controls.push_back(Control(IDC_EXTRACK_LIST, WC_LISTVIEW, "", 8, 148, 300, 110, kList));
  t.controls.push_back(Control(IDC_EXTRACK_EDIT, WC_BUTTON, "", 316, 148, 24, 24, kIconButton));
  t.controls.push_back(Control(IDC_EXTRACK_DELETE, WC_BUTTON, "", 316, 178, 24, 24, kIconButton));
  AddOkCancel(t, 266);
  return t;
}

// --- HDAILYEXEREDIT -------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(HDAILYEXEREDIT, CDialog)
  ON_BN_CLICKED(IDC_EXEDIT_CALCULATE, &HDAILYEXEREDIT::OnCalculate)
END_MESSAGE_MAP()

BOOL HDAILYEXEREDIT::PreTranslateMessage(MSG* msg) {
  RelayToolTipMouse(m_toolTip, msg);
  return CDialog::PreTranslateMessage(msg);
}

// Fills the fields from the stored row, which stays unchanged in m_stored as the base for the
// calculation and the save.
BOOL HDAILYEXEREDIT::OnInitDialog() {
  CDialog::OnInitDialog();
  // The top left corner goes to the page's middle: 0 to 1000 across and 100 to 700 down give 500,
  // 400.
  MoveWindow(PageRect.left + (PageRect.right - PageRect.left) / 2, PageRect.top + (PageRect.bottom - PageRect.top) / 2,
             300, 200);
  const IconButtonEntry calculate[] = {{IDC_EXEDIT_CALCULATE, 196, kStrCalculate}};
  IconButtonLook look;
  // Set before SetUpIconButtons, which takes the look as an argument.
  look.size = 16;
  SetUpIconButtons(*this, m_toolTip, calculate, m_calculate, look);

  SetDlgItemText(IDC_EXEDIT_NAME, m_stored.ExerExerciseName);
  SetNumberField(*this, IDC_EXEDIT_CALORIES, m_stored.ExerCaloriesBurnt, 2);
  SetNumberField(*this, IDC_EXEDIT_TIME, m_stored.ExerTimeSpent, 2);
  return TRUE;
}

// The pointer says how an empty field is treated: null refuses it, otherwise the value pointed to
// is read in its place. `minutes` is written only on success; a refusal shows the message here, so
// callers simply return.
bool HDAILYEXEREDIT::ReadTime(float& minutes, const double* empty) {
  double typed = 0;
  // An empty field, where it counts as none, is the one way to 0 minutes.
  if (!ReadNumberField(*this, IDC_EXEDIT_TIME, kTimeChars, typed, empty) ||
      !((empty != nullptr && typed == 0) || IsExerciseMinutes(typed))) {
    ShowErrorText(*this, kStrBadTime);
    return false;
  }
  minutes = static_cast<float>(typed);
  return true;
}

// A preview: nothing is stored. The rate comes from the stored row, not from the calories field,
// so pressing twice gives the same result; a rate of 4 with 30 minutes shows 120.
void HDAILYEXEREDIT::OnCalculate() {
  float minutes = 0;
  if (!ReadTime(minutes, nullptr)) return;
  SetNumberField(*this, IDC_EXEDIT_CALORIES, minutes * datalayer::DayService::ExerciseRowRate(m_stored), 2);
}

// Accepts an empty field as 0 minutes, unlike OnCalculate. Only the minutes go to the service, so
// the calories on screen need not be calculated first.
void HDAILYEXEREDIT::OnOK() {
  const double none = 0;
  float minutes = 0;
  if (!ReadTime(minutes, &none)) return;
  datalayer::TrackedDay day;
  // When the answer is not accepted the dialog stays open with the typed minutes, and OnEdit gets
  // its answer only after closing.
  if (!m_answered.Take(*this, TrackingDayService().EditExerciseMinutes(m_stored, minutes, day), day)) return;
  EndDialog(IDOK);
}

DialogTemplate HDAILYEXEREDIT::Template() {
  DialogTemplate t;
  t.id = IDD_EDIT_DAILY_EXERCISE;
  t.caption = "Edit Daily Exercise";
  t.cx = 206;
  t.cy = 126;
  constexpr DWORD kNumber = kEdit | ES_RIGHT;
  t.controls.push_back(Control(-1, WC_STATIC, "Daily Exercise Name:", 8, 8, 80, 8, kChild));
  t.controls.push_back(Control(IDC_EXEDIT_NAME, WC_EDIT, "", 8, 18, 180, 12, kEdit | ES_READONLY));
  t.controls.push_back(Control(-1, WC_STATIC, "Calories Burnt:", 8, 40, 60, 8, kChild));
  // Read-only: this number is filled from the stored row or by the calculate button, never typed.
  t.controls.push_back(Control(IDC_EXEDIT_CALORIES, WC_EDIT, "", 70, 38, 60, 12, kNumber | ES_READONLY));
  t.controls.push_back(Control(-1, WC_STATIC, "Cal", 134, 40, 16, 8, kChild));
  t.controls.push_back(Control(-1, WC_STATIC, "Time Spent:", 8, 58, 60, 8, kChild));
  t.controls.push_back(Control(IDC_EXEDIT_TIME, WC_EDIT, "", 70, 56, 60, 12, kNumber));
  t.controls.push_back(Control(-1, WC_STATIC, "min", 134, 58, 16, 8, kChild));
  t.controls.push_back(Control(IDC_EXEDIT_CALCULATE, WC_BUTTON, "", 160, 40, 20, 20, kChild | WS_TABSTOP | BS_PUSHBUTTON));
  AddOkCancel(t, 80);
  return t;
}

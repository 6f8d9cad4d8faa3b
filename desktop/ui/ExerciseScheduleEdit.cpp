#include "desktop/ui/ExerciseScheduleEdit.h"

#include <string>

#include "desktop/data/DataManager.h"
#include "desktop/data/ProfileRules.h"
#include "desktop/ui/DialogParts.h"
#include "desktop/ui/EditorFields.h"
#include "desktop/ui/ExerciseSetEdit.h"
#include "desktop/ui/PageFrame.h"
#include "desktop/ui/ScheduleHeaderFields.h"
#include "desktop/ui/ScheduleRows.h"
#include "desktop/ui/Search.h"
#include "desktop/ui/SharedState.h"
#include "desktop/ui/TemplateParts.h"

namespace {

constexpr int kDayChars = 9;
constexpr int kTimeChars = 29;
// Column 0 of a chosen row, as the row shows it.
constexpr std::size_t kRowNameChars = 48;

constexpr UINT kStrRecordNotFound = 40016;
constexpr UINT kStrSelectToDelete = 40024;
constexpr UINT kStrDayAbovePeriod = 40039;
constexpr UINT kStrEmptyName = 40040;
constexpr UINT kStrEmptyPeriod = 40069;
constexpr UINT kStrIncomplete = 40136;
constexpr UINT kStrClipboardEmpty = 40183;
constexpr UINT kStrBadTimeUnit = 40195;
constexpr UINT kStrBadDay = 40198;
constexpr UINT kStrWeeklyTip = 40371;
constexpr UINT kStrAskDelete = 40441;
constexpr UINT kStrDuplicate = 40426;
constexpr char kNotChanged[] = "Exercise Schedule Name Is Null Or N0t Changed,Try Again";
constexpr char kNotChangedCaption[] = "herror";

constexpr ScheduleHeaderIds kHeader = {IDC_EXSCHED_EDIT_NAME, IDC_EXSCHED_EDIT_PERIOD, IDC_EXSCHED_EDIT_WEEKLY};

constexpr IconButtonEntry kButtons[6] = {
    {IDC_EXSCHED_EDIT_INSERT, 205, 40365}, {IDC_EXSCHED_EDIT_UPDATE, 206, 40366},
    {IDC_EXSCHED_EDIT_ADD, 205, 40367},    {IDC_EXSCHED_EDIT_REMOVE, 207, 40368},
    {IDC_EXSCHED_EDIT_SEARCH, 215, 40369}, {IDC_EXSCHED_EDIT_PASTE, 252, 40370},
};

// What insert mode leaves unusable until the schedule exists and the editor opens on it.
constexpr int kItemControls[] = {
    IDC_EXSCHED_EDIT_LIST,  IDC_EXSCHED_EDIT_GROUP,  IDC_EXSCHED_EDIT_SUBGROUP, IDC_EXSCHED_EDIT_EXERCISE,
    IDC_EXSCHED_EDIT_CALORIES, IDC_EXSCHED_EDIT_TIME_UNIT, IDC_EXSCHED_EDIT_DAY, IDC_EXSCHED_EDIT_TIME,
    IDC_EXSCHED_EDIT_REMOVE, IDC_EXSCHED_EDIT_ADD,  IDC_EXSCHED_EDIT_UPDATE, IDC_EXSCHED_EDIT_SEARCH,
    IDC_EXSCHED_EDIT_PASTE,
};

void Enable(CWnd& wnd, int id, bool on) {
  if (CWnd* item = wnd.GetDlgItem(id)) item->EnableWindow(on ? TRUE : FALSE);
}

}  // namespace

BEGIN_MESSAGE_MAP(HEXERSCHEDIT, CDialog)
  ON_BN_CLICKED(IDC_EXSCHED_EDIT_INSERT, &HEXERSCHEDIT::OnInsertSchedule)
  ON_BN_CLICKED(IDC_EXSCHED_EDIT_UPDATE, &HEXERSCHEDIT::OnUpdateSchedule)
  ON_BN_CLICKED(IDC_EXSCHED_EDIT_WEEKLY, &HEXERSCHEDIT::OnWeeklyClicked)
  ON_CBN_SELCHANGE(IDC_EXSCHED_EDIT_GROUP, &HEXERSCHEDIT::OnSelchangeGroup)
  ON_CBN_SELCHANGE(IDC_EXSCHED_EDIT_SUBGROUP, &HEXERSCHEDIT::OnSelchangeSubGroup)
  ON_CBN_SELCHANGE(IDC_EXSCHED_EDIT_EXERCISE, &HEXERSCHEDIT::OnSelchangeExercise)
  ON_BN_CLICKED(IDC_EXSCHED_EDIT_ADD, &HEXERSCHEDIT::OnAddExercise)
  ON_BN_CLICKED(IDC_EXSCHED_EDIT_REMOVE, &HEXERSCHEDIT::OnRemoveExercise)
  ON_BN_CLICKED(IDC_EXSCHED_EDIT_SEARCH, &HEXERSCHEDIT::OnSearchExercise)
  ON_BN_CLICKED(IDC_EXSCHED_EDIT_PASTE, &HEXERSCHEDIT::OnPasteExercise)
  ON_NOTIFY(LVN_ITEMCHANGED, IDC_EXSCHED_EDIT_LIST, &HEXERSCHEDIT::OnItemchangedItemList)
END_MESSAGE_MAP()

void HEXERSCHEDIT::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_EXSCHED_EDIT_GROUP, m_groups);
  DDX_Control(dx, IDC_EXSCHED_EDIT_SUBGROUP, m_subs);
  DDX_Control(dx, IDC_EXSCHED_EDIT_EXERCISE, m_exercises);
  DDX_Control(dx, IDC_EXSCHED_EDIT_LIST, m_list);
}

BOOL HEXERSCHEDIT::PreTranslateMessage(MSG* msg) {
  RelayToolTipMouse(m_toolTip, msg);
  return CDialog::PreTranslateMessage(msg);
}

BOOL HEXERSCHEDIT::OnInitDialog() {
  CDialog::OnInitDialog();
  const CRect& page = PageRect;
  PlaceDialog(*this, (page.right - page.left) / 2 + page.left - 200, (page.bottom - page.top) / 2 + page.top - 200, 674,
              484);
  m_mode = ScheduleEditMode;
  ForgetRow();
  SetUpIconButtons(*this, m_toolTip, kButtons, m_buttons);
  m_toolTip.AddTool(GetDlgItem(IDC_EXSCHED_EDIT_WEEKLY), kStrWeeklyTip);
  Enable(*this, IDC_EXSCHED_EDIT_PASTE, ExerciseClipboard.Copied == 1);

  for (int id : {IDC_EXSCHED_EDIT_NAME, IDC_EXSCHED_EDIT_PERIOD, IDC_EXSCHED_EDIT_CALORIES, IDC_EXSCHED_EDIT_DAY,
                 IDC_EXSCHED_EDIT_TIME_UNIT}) {
    SetDlgItemText(id, "");
  }
  m_picker.Clear();
  CheckDlgButton(IDC_EXSCHED_EDIT_WEEKLY, BST_UNCHECKED);
  m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
  const std::string calories = CaloriesBurntHeading();
  const ListColumn columns[] = {{"Name", 180}, {"DayNo", 60}, {"Time Spent(min)", 150}, {calories.c_str(), 200}};
  InsertListColumns(m_list, columns);
  SizeListColumns(m_list);

  if (m_mode == kScheduleInsert) {
    for (int id : kItemControls) Enable(*this, id, false);
    return TRUE;
  }

  Enable(*this, IDC_EXSCHED_EDIT_INSERT, false);
  const ExerciseScheduleRec& schedule = CurrentExerciseSchedule;
  ShowScheduleHeader(*this, kHeader, schedule.ScheduleName, schedule.WeeklySchedule, schedule.Frequency);
  std::vector<ExerciseScheduleItemRec> items;
  if (ReadExerciseScheduleItems(schedule.ScheduleID, items)) {
    for (const ExerciseScheduleItemRec& item : items) AddRow(item);
    SizeListColumns(m_list);
  } else {
    ShowDataLayerSentence(*this);
  }
  TakePickedExercise(m_picker.Fill());
  return TRUE;
}

void HEXERSCHEDIT::ForgetRow() {
  m_chosenRow = -1;
  m_chosenName.clear();
}

void HEXERSCHEDIT::AddRow(const ExerciseScheduleItemRec& item) {
  AppendExerciseScheduleItem(m_list, item);
  m_rowItems.push_back(item);
}

void HEXERSCHEDIT::TakePickedExercise(PickResult picked) {
  if (picked == PickResult::kFailed) ShowDataLayerSentence(*this);
  m_hasExercise = picked == PickResult::kItem;
  m_exercise = m_hasExercise ? m_picker.item() : ExerciseRec{};
  if (!m_hasExercise) {
    SetDlgItemText(IDC_EXSCHED_EDIT_CALORIES, "");
    SetDlgItemText(IDC_EXSCHED_EDIT_TIME_UNIT, "");
    return;
  }
  SetNumberField(*this, IDC_EXSCHED_EDIT_CALORIES, m_exercise.Calories, 2);
  SetDlgItemText(IDC_EXSCHED_EDIT_TIME_UNIT, std::to_string(m_exercise.TimeUnit).c_str());
}

void HEXERSCHEDIT::OnSelchangeGroup() {
  TakePickedExercise(m_picker.Choose(PickLevel::kGroup, m_groups.GetCurSel()));
}
void HEXERSCHEDIT::OnSelchangeSubGroup() { TakePickedExercise(m_picker.Choose(PickLevel::kSub, m_subs.GetCurSel())); }
void HEXERSCHEDIT::OnSelchangeExercise() {
  TakePickedExercise(m_picker.Choose(PickLevel::kItem, m_exercises.GetCurSel()));
}

void HEXERSCHEDIT::OnWeeklyClicked() {
  ShowWeeklyPeriod(*this, kHeader, IsDlgButtonChecked(IDC_EXSCHED_EDIT_WEEKLY) == BST_CHECKED);
}

bool HEXERSCHEDIT::InsertSchedule() {
  if (TypedScheduleName(*this, kHeader).empty()) {
    ShowErrorString(*this, kStrEmptyName);
    return false;
  }
  if (FieldText(*this, IDC_EXSCHED_EDIT_PERIOD, 1).empty()) {
    ShowErrorString(*this, kStrEmptyPeriod);
    return false;
  }
  TypedSchedule typed;
  if (!ReadTypedSchedule(*this, kHeader, typed)) return false;
  // The page's schedule stays as it was until the new one is stored.
  ExerciseScheduleRec schedule{};
  TakeTypedSchedule(schedule, typed);
  return StoreSchedule(*this, datalayer::InsertSchedule, datalayer::kExerciseScheduleShape, schedule,
                       CurrentExerciseSchedule);
}

void HEXERSCHEDIT::OnInsertSchedule() {
  if (InsertSchedule()) EndDialog(IDOK);
}

void HEXERSCHEDIT::OnUpdateSchedule() {
  TypedSchedule typed;
  if (!ReadTypedSchedule(*this, kHeader, typed)) return;
  if (typed.name.empty() || TypedAsStored(CurrentExerciseSchedule, typed)) {
    MessageBox(kNotChanged, kNotChangedCaption, MB_OK);
    return;
  }
  ExerciseScheduleRec schedule = CurrentExerciseSchedule;
  TakeTypedSchedule(schedule, typed);
  if (!StoreSchedule(*this, datalayer::UpdateSchedule, datalayer::kExerciseScheduleShape, schedule,
                     CurrentExerciseSchedule)) {
    return;
  }
  EndDialog(IDOK);
}

void HEXERSCHEDIT::OnOK() {
  // Items are stored as they are added; a name typed in edit mode is stored by the update only.
  if (m_mode != kScheduleInsert || TypedScheduleName(*this, kHeader) == CurrentExerciseSchedule.ScheduleName) {
    EndDialog(IDOK);
    return;
  }
  OnInsertSchedule();
}

bool HEXERSCHEDIT::TypedItem(ExerciseScheduleItemRec& item) {
  if (m_groups.GetCurSel() < 0 || m_subs.GetCurSel() < 0 || m_exercises.GetCurSel() < 0 || !m_hasExercise ||
      FieldText(*this, IDC_EXSCHED_EDIT_PERIOD, 1).empty() || FieldText(*this, IDC_EXSCHED_EDIT_DAY, 1).empty() ||
      FieldText(*this, IDC_EXSCHED_EDIT_TIME, 1).empty()) {
    ShowErrorString(*this, kStrIncomplete);
    return false;
  }
  // Whole minutes only: a typed fraction is dropped.
  long minutes = 0;
  if (!ReadWholeNumberField(*this, IDC_EXSCHED_EDIT_TIME, kTimeChars, minutes) ||
      !IsExerciseMinutes(static_cast<double>(minutes))) {
    ShowErrorString(*this, kStrIncomplete);
    return false;
  }
  // The stored period counts, not one typed and not yet stored.
  WORD day = 0;
  if (!ReadCountField(*this, IDC_EXSCHED_EDIT_DAY, kDayChars, day)) {
    ShowErrorString(*this, kStrBadDay);
    return false;
  }
  if (day > CurrentExerciseSchedule.Frequency) {
    ShowErrorString(*this, kStrDayAbovePeriod);
    return false;
  }
  item = ExerciseScheduleItemRec{};
  if (!ExerciseSetItemCalories(m_exercise, static_cast<double>(minutes), item.CaloriesBurnt)) {
    ShowErrorString(*this, kStrBadTimeUnit);
    return false;
  }
  item.ScheduleID = CurrentExerciseSchedule.ScheduleID;
  CopyText(item.ExerciseName, m_exercise.ExerciseName);
  item.ExerciseGroupID = m_exercise.ExerciseGroupID;
  item.ExerciseSubGroupID = m_exercise.ExerciseSubGroupID;
  item.DayNo = day;
  item.TimeSpent = static_cast<float>(minutes);
  return true;
}

bool HEXERSCHEDIT::FreeOnItsDay(const ExerciseScheduleItemRec& item) {
  CUserDB& users = theDataManager.UserDatabase;
  CNoxRecordset rs;
  std::vector<ExerciseScheduleItemRec> sameDay;
  if (!users.SelectExerciseScheduleItemsOfDay(rs, item.ScheduleID, item.DayNo) ||
      !ReadAllRows(rs, sameDay,
                   [&](CNoxRecordset& set, ExerciseScheduleItemRec& row) { return users.RsToVar(set, &row); })) {
    ShowDataLayerSentence(*this);
    return false;
  }
  for (const ExerciseScheduleItemRec& other : sameDay) {
    if (std::string(other.ExerciseName) == item.ExerciseName) {
      ShowErrorString(*this, kStrDuplicate);
      return false;
    }
  }
  return true;
}

void HEXERSCHEDIT::OnAddExercise() {
  ExerciseScheduleItemRec item{};
  if (!TypedItem(item) || !FreeOnItsDay(item)) return;
  if (!theDataManager.UserDatabase.InsertExerciseScheduleItem(&item)) {
    ShowDataLayerSentence(*this);
    return;
  }
  AddRow(item);
  SizeListColumns(m_list);
}

void HEXERSCHEDIT::OnItemchangedItemList(NMHDR* header, LRESULT* result) {
  const auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
  if ((change->uNewState & LVIS_SELECTED) != 0 && change->iItem >= 0) {
    m_chosenRow = change->iItem;
    m_chosenName = m_list.GetItemText(change->iItem, 0).substr(0, kRowNameChars);
  }
  *result = 0;
}

void HEXERSCHEDIT::OnRemoveExercise() {
  if (m_chosenName.empty()) {
    ShowErrorString(*this, kStrSelectToDelete);
    return;
  }
  if (!AskYesNo(*this, kStrAskDelete)) return;
  std::vector<ExerciseScheduleItemRec> stored;
  if (!ReadExerciseScheduleItems(CurrentExerciseSchedule.ScheduleID, stored)) {
    ShowDataLayerSentence(*this);
    return;
  }
  const auto row = static_cast<std::size_t>(m_chosenRow);
  if (stored.empty() || m_chosenRow < 0 || row >= m_rowItems.size()) {
    ShowErrorString(*this, kStrRecordNotFound);
    return;
  }
  // The row's own item, whatever order the table keeps its rows in.
  if (theDataManager.UserDatabase.DeleteExerciseScheduleItem(&m_rowItems[row])) {
    m_rowItems.erase(m_rowItems.begin() + static_cast<std::ptrdiff_t>(row));
    m_list.DeleteItem(m_chosenRow);
  } else {
    ShowDataLayerSentence(*this);
  }
  ForgetRow();
}

void HEXERSCHEDIT::OnSearchExercise() {
  ExerciseRec found{};
  if (!SearchExercises(found)) return;
  TakePickedExercise(m_picker.Position(found.ExerciseGroupID, found.ExerciseSubGroupID, found.ExerciseName));
}

void HEXERSCHEDIT::OnPasteExercise() {
  if (ExerciseClipboard.Exercise.ExerciseGroupID == 0) {
    ShowErrorString(*this, kStrClipboardEmpty);
    return;
  }
  // The numbers come from the catalogue's row, not from the copy.
  const ExerciseRec pasted = ExerciseClipboard.Exercise;
  TakePickedExercise(m_picker.Position(pasted.ExerciseGroupID, pasted.ExerciseSubGroupID, pasted.ExerciseName));
}

DialogTemplate HEXERSCHEDIT::Template() {
  DialogTemplate t;
  t.id = IDD_EXERCISE_SCHEDULE_EDIT;
  t.caption = "Exercise Schedule Edit";
  t.cx = 435;
  t.cy = 287;
  constexpr DWORD kIconButton = kChild | WS_TABSTOP | BS_PUSHBUTTON;
  constexpr DWORD kNumber = kEdit | ES_RIGHT;
  constexpr DWORD kShown = kNumber | ES_READONLY;
  auto label = [&](const char* text, int x, int y, int cx) {
    t.controls.push_back(Control(-1, WC_STATIC, text, x, y + 2, cx, 8, kChild));
  };
  label("Exercise Schedule Name:", 10, 10, 92);
  t.controls.push_back(Control(IDC_EXSCHED_EDIT_NAME, WC_EDIT, "", 104, 10, 150, 12, kEdit));
  label("Period:", 10, 28, 92);
  t.controls.push_back(Control(IDC_EXSCHED_EDIT_PERIOD, WC_EDIT, "", 104, 28, 40, 12, kNumber));
  label("Weekly Schedule:", 158, 28, 64);
  t.controls.push_back(
      Control(IDC_EXSCHED_EDIT_WEEKLY, WC_BUTTON, "", 224, 28, 12, 12, kChild | WS_TABSTOP | BS_AUTOCHECKBOX));
  t.controls.push_back(Control(IDC_EXSCHED_EDIT_INSERT, WC_BUTTON, "", 266, 8, 24, 24, kIconButton));
  t.controls.push_back(Control(IDC_EXSCHED_EDIT_UPDATE, WC_BUTTON, "", 296, 8, 24, 24, kIconButton));

  t.controls.push_back(Control(-1, WC_BUTTON, "Select Exercise", 6, 46, 423, 88, kChild | BS_GROUPBOX));
  label("Exercise Group:", 12, 58, 72);
  t.controls.push_back(Control(IDC_EXSCHED_EDIT_GROUP, WC_COMBOBOX, "", 86, 58, 150, 100, kDropList));
  label("Exercise Subgroup:", 12, 76, 72);
  t.controls.push_back(Control(IDC_EXSCHED_EDIT_SUBGROUP, WC_COMBOBOX, "", 86, 76, 150, 100, kDropList));
  label("Exercise Item:", 12, 94, 72);
  t.controls.push_back(Control(IDC_EXSCHED_EDIT_EXERCISE, WC_COMBOBOX, "", 86, 94, 150, 100, kDropList));
  label("Day No:", 12, 112, 72);
  t.controls.push_back(Control(IDC_EXSCHED_EDIT_DAY, WC_EDIT, "", 86, 112, 40, 12, kNumber));
  label("Calories Burnt:", 246, 58, 58);
  t.controls.push_back(Control(IDC_EXSCHED_EDIT_CALORIES, WC_EDIT, "", 306, 58, 46, 12, kShown));
  label("Cal", 356, 58, 14);
  label("Time Unit:", 246, 76, 58);
  t.controls.push_back(Control(IDC_EXSCHED_EDIT_TIME_UNIT, WC_EDIT, "", 306, 76, 46, 12, kShown));
  label("min", 356, 76, 14);
  label("Time Spent:", 246, 94, 58);
  t.controls.push_back(Control(IDC_EXSCHED_EDIT_TIME, WC_EDIT, "", 306, 94, 46, 12, kNumber));
  label("min", 356, 94, 14);
  t.controls.push_back(Control(IDC_EXSCHED_EDIT_PASTE, WC_BUTTON, "", 374, 56, 24, 24, kIconButton));
  t.controls.push_back(Control(IDC_EXSCHED_EDIT_SEARCH, WC_BUTTON, "", 400, 56, 24, 24, kIconButton));
  t.controls.push_back(Control(IDC_EXSCHED_EDIT_ADD, WC_BUTTON, "", 400, 100, 24, 24, kIconButton));

  label("Exercise Schedule Item Information:", 10, 138, 140);
  t.controls.push_back(Control(IDC_EXSCHED_EDIT_LIST, WC_LISTVIEW, "", 10, 150, 386, 108,
                               kChild | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS));
  t.controls.push_back(Control(IDC_EXSCHED_EDIT_REMOVE, WC_BUTTON, "", 402, 150, 24, 24, kIconButton));
  AddOkCancel(t, 267);
  return t;
}

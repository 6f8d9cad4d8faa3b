/*
 * Runs the dialog that names an exercise set and fills it, and supplies the row, heading and item
 * helpers behind it. Mode 1 is about a name alone and fills neither the picker nor the list; any
 * other mode edits m_set. A choice from the boxes, the search or the clipboard goes through the
 * picker to TakePickedExercise, which keeps m_exercise and the number fields in step.
 * OnAddExercise turns that and the typed minutes into an item, stores it, then shows it.
 * m_rowNames runs parallel to the list, so the two must change together. The caller reads m_set
 * back after closing.
 */
#include "desktop/ui/ExerciseSetEdit.h"

#include <cstring>
#include <strings.h>

#include "desktop/data/DataManager.h"
#include "desktop/data/ProfileRules.h"
#include "desktop/ui/DialogParts.h"
#include "desktop/ui/EditorFields.h"
#include "desktop/ui/PageFrame.h"
#include "desktop/ui/Search.h"
#include "desktop/ui/SharedState.h"
#include "desktop/ui/TemplateParts.h"

namespace {

// The most characters taken from the time and calories fields when an add is checked.
constexpr int kTimeChars = 29;
// Column 0 of a chosen row, as the row shows it.
constexpr std::size_t kRowNameChars = 47;

constexpr UINT kStrSelectToDelete = 40024;
constexpr UINT kStrNameUnchanged = 40133;
// Covers a missing choice as well as minutes that cannot be read or fail IsExerciseMinutes.
constexpr UINT kStrIncomplete = 40136;
constexpr UINT kStrClipboardEmpty = 40183;
constexpr UINT kStrBadTimeUnit = 40195;
constexpr UINT kStrCaloriesPerKg = 40207;
constexpr UINT kStrCaloriesPerLb = 40208;
constexpr UINT kStrAskDelete = 40425;
constexpr UINT kStrDuplicate = 40426;

// Six entries to match m_buttons, which SetUpIconButtons receives along with this table; a new
// button needs both sizes changed.
constexpr IconButtonEntry kButtons[6] = {
    {IDC_EXSET_EDIT_INSERT, 205, 40372}, {IDC_EXSET_EDIT_RENAME, 206, 40373}, {IDC_EXSET_EDIT_ADD, 205, 40375},
    {IDC_EXSET_EDIT_SEARCH, 215, 40376}, {IDC_EXSET_EDIT_PASTE, 252, 40377},  {IDC_EXSET_EDIT_REMOVE, 207, 40374},
};

// An id without a control is passed over, so a control dropped from the template does not crash
// the caller.
void Enable(CWnd& wnd, int id, bool on) {
  if (CWnd* item = wnd.GetDlgItem(id)) item->EnableWindow(on ? TRUE : FALSE);
}

}  // namespace

// Column 0 holds DisplayName's form of the name, which may differ from the stored one; a caller
// that needs the stored name must keep it itself, as AddRow does.
int InsertExerciseSetItemRow(CListCtrl& list, int index, const ExerciseSuitItemRec& item) {
  const int row = list.InsertItem(index, DisplayName(item.ExerciseName).c_str());
  list.SetItemText(row, 1, NumberAsText(item.TimeSpent, 2).c_str());
  list.SetItemText(row, 2, NumberAsText(ShownCaloriesPerKg(item.CaloriesBurnt), 2).c_str());
  return row;
}

// Follows the same unit setting as the numbers under it, so heading and values have to be produced
// under one setting.
std::string CaloriesBurntHeading() {
  return mfc::LoadResourceString(MetricUnits() ? kStrCaloriesPerKg : kStrCaloriesPerLb);
}

// The calories are worked out first, straight into the item; when that fails the name, groups and
// minutes are left as they were. The owner's id (a set's SuitID, for instance) is not filled in
// here, because the template serves more than one item type: the caller sets it.
template <typename Item>
bool TakeExerciseMinutes(CWnd& dialog, Item& item, const ExerciseRec& exercise, double minutes) {
  if (!ExerciseSetItemCalories(exercise, minutes, item.CaloriesBurnt)) {
    ShowErrorString(dialog, kStrBadTimeUnit);
    return false;
  }
  CopyText(item.ExerciseName, exercise.ExerciseName);
  item.ExerciseGroupID = exercise.ExerciseGroupID;
  item.ExerciseSubGroupID = exercise.ExerciseSubGroupID;
  item.TimeSpent = static_cast<float>(minutes);
  return true;
}

// The template's body is in this source file, so other sources can link only to the instantiations
// named here. Another item type needs its own line, or its callers fail at link time.
template bool TakeExerciseMinutes(CWnd&, ExerciseSuitItemRec&, const ExerciseRec&, double);
template bool TakeExerciseMinutes(CWnd&, ExerciseScheduleItemRec&, const ExerciseRec&, double);

// OK has no entry: it arrives through the virtual OnOK, not through this map.
BEGIN_MESSAGE_MAP(HEXERSUITEDIT, CDialog)
  ON_BN_CLICKED(IDC_EXSET_EDIT_INSERT, &HEXERSUITEDIT::OnInsertSet)
  ON_BN_CLICKED(IDC_EXSET_EDIT_RENAME, &HEXERSUITEDIT::OnRenameSet)
  ON_CBN_SELCHANGE(IDC_EXSET_EDIT_GROUP, &HEXERSUITEDIT::OnSelchangeGroup)
  ON_CBN_SELCHANGE(IDC_EXSET_EDIT_SUBGROUP, &HEXERSUITEDIT::OnSelchangeSubGroup)
  ON_CBN_SELCHANGE(IDC_EXSET_EDIT_EXERCISE, &HEXERSUITEDIT::OnSelchangeExercise)
  ON_BN_CLICKED(IDC_EXSET_EDIT_ADD, &HEXERSUITEDIT::OnAddExercise)
  ON_BN_CLICKED(IDC_EXSET_EDIT_REMOVE, &HEXERSUITEDIT::OnRemoveExercise)
  ON_BN_CLICKED(IDC_EXSET_EDIT_SEARCH, &HEXERSUITEDIT::OnSearchExercise)
  ON_BN_CLICKED(IDC_EXSET_EDIT_PASTE, &HEXERSUITEDIT::OnPasteExercise)
  ON_NOTIFY(LVN_ITEMCHANGED, IDC_EXSET_EDIT_LIST, &HEXERSUITEDIT::OnItemchangedItemList)
END_MESSAGE_MAP()

void HEXERSUITEDIT::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  // These bindings are made when CDialog::OnInitDialog runs its data exchange, so the box and list
  // members have no window before that call.
  DDX_Control(dx, IDC_EXSET_EDIT_GROUP, m_groups);
  DDX_Control(dx, IDC_EXSET_EDIT_SUBGROUP, m_subs);
  DDX_Control(dx, IDC_EXSET_EDIT_EXERCISE, m_exercises);
  DDX_Control(dx, IDC_EXSET_EDIT_LIST, m_list);
}

// Mouse messages go to the child control under the pointer, so the tooltip learns of them only by
// being handed each message before it is dispatched.
BOOL HEXERSUITEDIT::PreTranslateMessage(MSG* msg) {
  RelayToolTipMouse(m_toolTip, msg);
  return CDialog::PreTranslateMessage(msg);
}

// Sets up what both modes share, then returns early for a new set or goes on to fill the picker
// and the list. The base call comes first because the control members are bound in it.
BOOL HEXERSUITEDIT::OnInitDialog() {
  CDialog::OnInitDialog();
  const CRect& page = PageRect;
  // The corner is put 200 up and left of the page's middle: a page from 0 to 1000 across and 100
  // to 700 down gives x = 500 - 200 = 300 and y = 300 + 100 - 200 = 200.
  PlaceDialog(*this, (page.right - page.left) / 2 + page.left - 200, (page.bottom - page.top) / 2 + page.top - 200, 700,
              477);
  LimitNameField(*this, IDC_EXSET_EDIT_NAME);
  ForgetRow();
  SetUpIconButtons(*this, m_toolTip, kButtons, m_buttons);
  // Mode 1 switches this button off again below, whatever the clipboard holds.
  Enable(*this, IDC_EXSET_EDIT_PASTE, ExerciseClipboard.Copied == 1);

  m_picker.Clear();
  m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
  // The column table keeps a bare pointer into this string, so the string must live until
  // InsertListColumns has run.
  const std::string calories = CaloriesBurntHeading();
  const ListColumn columns[] = {{"Name ", 100}, {"TimeSpent(min)", 100}, {calories.c_str(), 100}};
  InsertListColumns(m_list, columns);
  SizeListColumns(m_list);
  SetDlgItemText(IDC_EXSET_EDIT_NAME, "");

  // A new set has no id yet that items could be stored under, so the catalogue controls are
  // switched off and neither the picker nor the items are read.
  if (m_mode == 1) {
    for (int id : {IDC_EXSET_EDIT_GROUP, IDC_EXSET_EDIT_EXERCISE, IDC_EXSET_EDIT_SUBGROUP, IDC_EXSET_EDIT_RENAME,
                   IDC_EXSET_EDIT_TIME_UNIT, IDC_EXSET_EDIT_REMOVE, IDC_EXSET_EDIT_ADD, IDC_EXSET_EDIT_PASTE,
                   IDC_EXSET_EDIT_SEARCH, IDC_EXSET_EDIT_LIST}) {
      Enable(*this, id, false);
    }
    return TRUE;
  }

  // The set exists already: its name can be changed by Rename, while Insert stays off.
  Enable(*this, IDC_EXSET_EDIT_INSERT, false);
  SetDlgItemText(IDC_EXSET_EDIT_NAME, m_set.SuitName);
  SetDlgItemText(IDC_EXSET_EDIT_TIME, "");
  // The picker's first answer takes the same path as a later choice, so m_exercise and the number
  // fields match the boxes from the start.
  TakePickedExercise(m_picker.Fill());

  std::vector<ExerciseSuitItemRec> items;
  // A failed read leaves the dialog open with an empty list; TRUE only lets Windows place the
  // first focus.
  if (!datalayer::ReadExerciseSetItems(m_set.SuitID, items)) {
    ShowDataLayerSentence(*this);
    return TRUE;
  }
  for (const ExerciseSuitItemRec& item : items) AddRow(item);
  SizeListColumns(m_list);
  return TRUE;
}

// Reads the field without judging it or showing a message; OnOK uses it to see whether the name
// was changed.
std::string HEXERSUITEDIT::TypedName() const { return FieldText(*this, IDC_EXSET_EDIT_NAME, kNameColumnChars); }

void HEXERSUITEDIT::ForgetRow() { m_chosenName.clear(); }

// The list row goes in first, and its returned index places the name: with three rows the new one
// gets index 3 and its name goes to the end of m_rowNames. The stored name is kept, not the shown
// one, because the delete needs it.
void HEXERSUITEDIT::AddRow(const ExerciseSuitItemRec& item) {
  const int row = InsertExerciseSetItemRow(m_list, m_list.GetItemCount(), item);
  m_rowNames.insert(m_rowNames.begin() + row, item.ExerciseName);
}

// Anything short of an exercise resets m_exercise to zeros, so an earlier choice cannot be added
// by mistake once the boxes have moved on. The fields are written from m_exercise in both cases
// and then show zeros.
void HEXERSUITEDIT::TakePickedExercise(PickResult picked) {
  if (picked == PickResult::kFailed) ShowDataLayerSentence(*this);
  if (picked != PickResult::kItem) {
    m_exercise = ExerciseRec{};
    m_hasExercise = false;
  } else {
    m_exercise = m_picker.item();
    m_hasExercise = true;
  }
  SetNumberField(*this, IDC_EXSET_EDIT_TIME_UNIT, m_exercise.TimeUnit, 2);
  SetNumberField(*this, IDC_EXSET_EDIT_CALORIES, m_exercise.Calories, 2);
}

// The three selection handlers differ just in the level they give the picker; a box with nothing
// chosen passes -1.
void HEXERSUITEDIT::OnSelchangeGroup() {
  TakePickedExercise(m_picker.Choose(PickLevel::kGroup, m_groups.GetCurSel()));
}
void HEXERSUITEDIT::OnSelchangeSubGroup() { TakePickedExercise(m_picker.Choose(PickLevel::kSub, m_subs.GetCurSel())); }
void HEXERSUITEDIT::OnSelchangeExercise() {
  TakePickedExercise(m_picker.Choose(PickLevel::kItem, m_exercises.GetCurSel()));
}

// Checks run from the cheapest to the stored data: choice and fields present, exercise not yet in
// the set, minutes valid, calories computable. A failed check shows a message and leaves the list
// as it was.
void HEXERSUITEDIT::OnAddExercise() {
  if (m_groups.GetCurSel() < 0 || m_subs.GetCurSel() < 0 || m_exercises.GetCurSel() < 0 || !m_hasExercise ||
      FieldText(*this, IDC_EXSET_EDIT_TIME, kTimeChars).empty() ||
      FieldText(*this, IDC_EXSET_EDIT_CALORIES, kTimeChars).empty()) {
    ShowErrorString(*this, kStrIncomplete);
    return;
  }
  // The exercise already in the set is refused before the minutes are read; the add checks again.
  bool held = false;
  // Asks the stored set rather than the list on screen.
  if (!datalayer::ExerciseSetHoldsExercise(m_set.SuitID, m_exercise.ExerciseName, held)) {
    ShowDataLayerSentence(*this);
    return;
  }
  if (held) {
    ShowErrorString(*this, kStrDuplicate);
    return;
  }
  double minutes = 0;
  if (!ReadNumberField(*this, IDC_EXSET_EDIT_TIME, kTimeChars, minutes, nullptr) || !IsExerciseMinutes(minutes)) {
    ShowErrorString(*this, kStrIncomplete);
    return;
  }
  ExerciseSuitItemRec item{};
  // TakeExerciseMinutes has already shown its message when it answers false.
  if (!TakeExerciseMinutes(*this, item, m_exercise, minutes)) return;
  // Filled in here because TakeExerciseMinutes leaves the owner's id alone; the item started out
  // zeroed.
  item.SuitID = m_set.SuitID;
  // The row is added after the store has accepted the item, so a refused add never appears in the
  // list.
  if (!ShowListAdd(*this, datalayer::AddExerciseSetItem(item))) return;
  AddRow(item);
  SizeListColumns(m_list);
}

// The notice comes for a row losing its selection as well as for one gaining it, so the memory is
// cleared first and set again when the selected bit is on. The bound check matters because AddRow
// creates the list row before its name: a notice in between could carry an index one past the
// names.
void HEXERSUITEDIT::OnItemchangedItemList(NMHDR* header, LRESULT* result) {
  const auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
  ForgetRow();
  if ((change->uNewState & LVIS_SELECTED) != 0 && change->iItem >= 0 &&
      static_cast<std::size_t>(change->iItem) < m_rowNames.size()) {
    m_chosenName = m_rowNames[static_cast<std::size_t>(change->iItem)].substr(0, kRowNameChars);
  }
  *result = 0;
}

// Works by name, not by row number: the stored item goes first, then the row whose stored name
// matches. The choice is forgotten even after a failure, so the user has to pick a row again.
void HEXERSUITEDIT::OnRemoveExercise() {
  if (m_chosenName.empty()) {
    ShowErrorString(*this, kStrSelectToDelete);
    return;
  }
  if (!AskYesNo(*this, kStrAskDelete)) return;
  const std::string name = m_chosenName;
  if (theDataManager.ExerciseDatabase.DeleteExerciseSuitItem(static_cast<short>(m_set.SuitID),
                                                         name.c_str())) {
    // Name and row leave together to keep the indexes parallel, and the loop stops there because
    // the rows behind have moved up by one.
    for (std::size_t row = 0; row < m_rowNames.size(); ++row) {
      if (strcasecmp(m_rowNames[row].c_str(), name.c_str()) != 0) continue;
      m_rowNames.erase(m_rowNames.begin() + static_cast<std::ptrdiff_t>(row));
      m_list.DeleteItem(static_cast<int>(row));
      break;
    }
  } else {
    ShowDataLayerSentence(*this);
  }
  ForgetRow();
}

// The comparison is by exact characters, so a name that differs from the set's in case alone
// passes. In mode 1 m_set is the set the page shows, which is why that set's name is refused for a
// new one too.
bool HEXERSUITEDIT::TypedName(std::string& name) {
  if (!ReadTypedText(*this, IDC_EXSET_EDIT_NAME, kNameColumnChars, name)) return false;
  if (name.empty() || name == m_set.SuitName) {
    ShowErrorString(*this, kStrNameUnchanged);
    return false;
  }
  return true;
}

// A name refused by TypedName keeps the dialog open. Past that point it closes either way, and
// m_set changes only if the insert was stored, so the caller never gets a set that was not.
void HEXERSUITEDIT::OnInsertSet() {
  std::string name;
  if (!TypedName(name)) return;
  ExerciseSuitRec set{};
  CopyText(set.SuitName, name);
  if (theDataManager.ExerciseDatabase.InsertExerciseSuit(set)) {
    m_set = set;
  } else {
    ShowDataLayerSentence(*this);
  }
  EndDialog(IDOK);
}

void HEXERSUITEDIT::OnRenameSet() {
  std::string name;
  if (!TypedName(name)) return;
  // A copy of the whole record, so the id and the other fields stay and only the name differs; the
  // update is given both the new and the old record.
  ExerciseSuitRec renamed = m_set;
  CopyText(renamed.SuitName, name);
  if (theDataManager.ExerciseDatabase.UpdateExerciseSuitName(renamed, m_set)) {
    m_set = renamed;
  } else {
    ShowDataLayerSentence(*this);
  }
  EndDialog(IDOK);
}

// In mode 1 the untouched name of the page's set means there is nothing to insert: with "Legs"
// shown on the page, typing "Legs" just closes, while "Arms" goes on to OnInsertSet.
void HEXERSUITEDIT::OnOK() {
  // The items are stored as they are added; a name typed in edit mode is stored by Rename only.
  if (m_mode != 1 || TypedName() == m_set.SuitName) {
    EndDialog(IDOK);
    return;
  }
  OnInsertSet();
}

// Only the found exercise's groups and name are used; the picker looks it up again, so the boxes,
// m_exercise and the number fields agree.
void HEXERSUITEDIT::OnSearchExercise() {
  ExerciseRec found{};
  if (!SearchExercises(found)) return;
  TakePickedExercise(m_picker.Position(found.ExerciseGroupID, found.ExerciseSubGroupID, found.ExerciseName));
}

// A group id of 0 counts as an empty clipboard.
void HEXERSUITEDIT::OnPasteExercise() {
  if (ExerciseClipboard.Exercise.ExerciseGroupID == 0) {
    ShowErrorString(*this, kStrClipboardEmpty);
    return;
  }
  // The numbers come from the catalogue's row, not from the copy.
  const ExerciseRec pasted = ExerciseClipboard.Exercise;
  TakePickedExercise(m_picker.Position(pasted.ExerciseGroupID, pasted.ExerciseSubGroupID, pasted.ExerciseName));
}

DialogTemplate HEXERSUITEDIT::Template() {
  DialogTemplate t;
  t.id = IDD_EXERCISE_SET_EDIT;
  t.caption = "Exercise Set Item Edit:";
  t.cx = 451;
  t.cy = 278;
  constexpr DWORD kIconButton = kChild | WS_TABSTOP | BS_PUSHBUTTON;
  // TimeUnit and Calories are read-only because they come from the chosen exercise; Time Spent is
  // the number the user types.
  constexpr DWORD kShown = kEdit | ES_RIGHT | ES_READONLY;
  // Labels sit 2 units lower than the y given, so a label and its field can share one y: at 48 the
  // text starts at 50 beside a box starting at 48. They take id -1 since no code looks them up.
  auto label = [&](const char* text, int x, int y, int cx) {
    t.controls.push_back(Control(-1, WC_STATIC, text, x, y + 2, cx, 8, kChild));
  };
  label("Exercise Set Name:", 10, 12, 70);
  t.controls.push_back(Control(IDC_EXSET_EDIT_NAME, WC_EDIT, "", 82, 12, 150, 12, kEdit));
  t.controls.push_back(Control(IDC_EXSET_EDIT_INSERT, WC_BUTTON, "", 240, 6, 24, 24, kIconButton));
  t.controls.push_back(Control(IDC_EXSET_EDIT_RENAME, WC_BUTTON, "", 268, 6, 24, 24, kIconButton));

  t.controls.push_back(Control(-1, WC_BUTTON, "Select Exercise", 6, 34, 439, 76, kChild | BS_GROUPBOX));
  label("Exercise Group:", 12, 48, 66);
  // A combo box's height includes its dropped list, hence 100 here although the rows are 18 apart.
  t.controls.push_back(Control(IDC_EXSET_EDIT_GROUP, WC_COMBOBOX, "", 82, 48, 150, 100, kDropList));
  label("Exercies Subgroup:", 12, 66, 66);
  t.controls.push_back(Control(IDC_EXSET_EDIT_SUBGROUP, WC_COMBOBOX, "", 82, 66, 150, 100, kDropList));
  label("Exercise Item:", 12, 84, 66);
  t.controls.push_back(Control(IDC_EXSET_EDIT_EXERCISE, WC_COMBOBOX, "", 82, 84, 150, 100, kDropList));
  label("Time Unit:", 244, 48, 42);
  t.controls.push_back(Control(IDC_EXSET_EDIT_TIME_UNIT, WC_EDIT, "", 288, 48, 50, 12, kShown));
  label("min", 342, 48, 16);
  label("Calories:", 244, 66, 42);
  t.controls.push_back(Control(IDC_EXSET_EDIT_CALORIES, WC_EDIT, "", 288, 66, 50, 12, kShown));
  label("Cal", 342, 66, 16);
  label("Time Spent:", 244, 84, 42);
  t.controls.push_back(Control(IDC_EXSET_EDIT_TIME, WC_EDIT, "", 288, 84, 50, 12, kEdit | ES_RIGHT));
  label("min", 342, 84, 16);
  t.controls.push_back(Control(IDC_EXSET_EDIT_PASTE, WC_BUTTON, "", 380, 44, 24, 24, kIconButton));
  t.controls.push_back(Control(IDC_EXSET_EDIT_SEARCH, WC_BUTTON, "", 410, 44, 24, 24, kIconButton));
  t.controls.push_back(Control(IDC_EXSET_EDIT_ADD, WC_BUTTON, "", 380, 80, 24, 24, kIconButton));

  label("Exercise Set Items:", 10, 122, 80);
  // Single selection fits m_chosenName, which remembers one row.
  t.controls.push_back(Control(IDC_EXSET_EDIT_LIST, WC_LISTVIEW, "", 10, 134, 400, 116,
                               kChild | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS));
  t.controls.push_back(Control(IDC_EXSET_EDIT_REMOVE, WC_BUTTON, "", 416, 134, 24, 24, kIconButton));
  AddOkCancel(t, 258);
  return t;
}

/*
 * Shows one exercise set at a time with its items and totals, and opens the editor or deletes the
 * set. Each change of what is shown goes through ShowSet, which reads the sets afresh and copies
 * the chosen one into m_set; the editor and the delete then work on m_set. A position in the box
 * is used as an index into the sets just read, so both must keep the same order. After an edit or
 * a delete, ReloadSets starts again from entry 0.
 */
#include "desktop/ui/ExerciseSetsPage.h"

#include <string>
#include <vector>

#include "desktop/data/DataManager.h"
#include "desktop/ui/DialogParts.h"
#include "desktop/ui/EditorFields.h"
#include "desktop/ui/ExerciseSetEdit.h"
#include "desktop/ui/SharedState.h"
#include "desktop/ui/TemplateParts.h"
#include "desktop/ui/Templates.h"

namespace {

constexpr UINT kStrAskDelete = 40046;
constexpr UINT kStrSelectSet = 40127;

// Three entries to match m_buttons in the class.
constexpr IconButtonEntry kButtons[3] = {
    {IDC_EXSETS_INSERT, 205, 40362}, {IDC_EXSETS_EDIT, 206, 40363}, {IDC_EXSETS_DELETE, 207, 40364}};

}  // namespace

BEGIN_MESSAGE_MAP(HEXERCISESORT, CPageFrameDlg)
  ON_CBN_SELCHANGE(IDC_EXSETS_NAME, &HEXERCISESORT::OnSelchangeSet)
  ON_BN_CLICKED(IDC_EXSETS_INSERT, &HEXERCISESORT::OnInsertSet)
  ON_BN_CLICKED(IDC_EXSETS_EDIT, &HEXERCISESORT::OnEditSet)
  ON_BN_CLICKED(IDC_EXSETS_DELETE, &HEXERCISESORT::OnDeleteSet)
END_MESSAGE_MAP()

HEXERCISESORT::HEXERCISESORT() : CPageFrameDlg(IDD_EXERCISE_SETS) {}

void HEXERCISESORT::DoDataExchange(CDataExchange* dx) {
  CPageFrameDlg::DoDataExchange(dx);
  // The members get their windows here, during the base OnInitDialog; ShowSet relies on all three.
  DDX_Control(dx, IDC_EXSETS_NAME, m_sets);
  DDX_Control(dx, IDC_EXSETS_ITEMS, m_items);
  DDX_Control(dx, IDC_EXSETS_TOTALS, m_totals);
}

BOOL HEXERCISESORT::PreTranslateMessage(MSG* msg) {
  RelayToolTipMouse(m_toolTip, msg);
  return CPageFrameDlg::PreTranslateMessage(msg);
}

// The sets are loaded last, because rows can be filled only once the lists have their columns.
BOOL HEXERCISESORT::OnInitDialog() {
  CPageFrameDlg::OnInitDialog();
  SetUpIconButtons(*this, m_toolTip, kButtons, m_buttons);
  SetDlgItemText(IDC_EXSETS_USER, theDataManager.CurrentUser.UserName);
  // Both column tables point into this string, so it has to outlive the two InsertListColumns
  // calls.
  const std::string calories = CaloriesBurntHeading();
  const ListColumn totalColumns[] = {{"Name", 200}, {"Total Time Spent(min)", 200}, {calories.c_str(), 200}};
  const ListColumn itemColumns[] = {{"Name", 200}, {"TimeSpent(min)", 200}, {calories.c_str(), 200}};
  for (CListCtrl* list : {&m_items, &m_totals}) list->SetExtendedStyle(LVS_EX_FULLROWSELECT);
  InsertListColumns(m_totals, totalColumns);
  SizeListColumns(m_totals);
  InsertListColumns(m_items, itemColumns);
  SizeListColumns(m_items);
  ReloadSets();
  return TRUE;
}

// Empties everything before reading, so a failure leaves blank lists rather than another set's
// rows. m_set is changed only once entry k is known to exist.
bool HEXERCISESORT::ShowSet(int k) {
  m_sets.ResetContent();
  m_items.DeleteAllItems();
  m_totals.DeleteAllItems();
  std::vector<ExerciseSuitRec> sets;
  if (!datalayer::ReadExerciseSets(sets)) {
    ShowDataLayerSentence(*this);
    return false;
  }
  // Catches -1 from a box with nothing chosen, and k = 0 when there are no sets, since 0 >= 0.
  if (k < 0 || static_cast<std::size_t>(k) >= sets.size()) return false;
  m_set = sets[static_cast<std::size_t>(k)];
  // Added in the order read, so position k in the box stands for sets[k]; OnSelchangeSet depends
  // on this when it passes the box's position back.
  for (const ExerciseSuitRec& set : sets) m_sets.AddString(set.SuitName);
  m_sets.SetCurSel(k);

  // The totals row gets the set's name before the items are read, so the name shows even if that
  // read fails.
  const int summary = m_totals.InsertItem(0, m_set.SuitName);
  std::vector<ExerciseSuitItemRec> items;
  ExerciseSuitItemRec totals{};
  // The totals are not asked for when the items cannot be read. The answer is still true, because
  // the set itself is chosen and Edit may stay on.
  if (!datalayer::ReadExerciseSetItems(m_set.SuitID, items) ||
      !theDataManager.ExerciseDatabase.GetExerciseSuitTotals(totals, static_cast<short>(m_set.SuitID))) {
    ShowDataLayerSentence(*this);
    return true;
  }
  for (const ExerciseSuitItemRec& item : items) InsertExerciseSetItemRow(m_items, m_items.GetItemCount(), item);
  m_totals.SetItemText(summary, 1, NumberAsText(totals.TimeSpent, 2).c_str());
  m_totals.SetItemText(summary, 2, NumberAsText(ShownCaloriesPerKg(totals.CaloriesBurnt), 2).c_str());
  SizeListColumns(m_items);
  SizeListColumns(m_totals);
  return true;
}

void HEXERCISESORT::ReloadSets() {
  const bool shown = ShowSet(0);
  if (CWnd* edit = GetDlgItem(IDC_EXSETS_EDIT)) edit->EnableWindow(shown ? TRUE : FALSE);
}

// A list that cannot be read is said by ShowSet; no set chosen shows none.
void HEXERCISESORT::OnSelchangeSet() { (void)ShowSet(m_sets.GetCurSel()); }

// DoModal's result is not looked at: items are stored while the editor is open, so even a
// cancelled run may have changed the set. The editor's set is taken over first, and the reload
// replaces it with the first set if there is one.
void HEXERCISESORT::RunEditor(int mode) {
  HEXERSUITEDIT editor(mode, m_set);
  editor.DoModal();
  m_set = editor.Set();
  ReloadSets();
}

// The new-set mode gets m_set as well, for the editor to compare the typed name with.
void HEXERCISESORT::OnInsertSet() { RunEditor(1); }
void HEXERCISESORT::OnEditSet() { RunEditor(0); }

// The box is checked for a choice, but the set deleted is m_set, which ShowSet keeps equal to the
// chosen entry.
void HEXERCISESORT::OnDeleteSet() {
  if (m_sets.GetCount() == 0 || m_sets.GetCurSel() < 0) {
    ShowErrorString(*this, kStrSelectSet);
    return;
  }
  if (!AskYesNo(*this, kStrAskDelete)) return;
  if (!theDataManager.ExerciseDatabase.DeleteExerciseSuit(static_cast<short>(m_set.SuitID))) {
    ShowDataLayerSentence(*this);
    return;
  }
  // Cleared because ShowSet leaves m_set alone when no set remains; without this the deleted set
  // would still be handed to the editor.
  m_set = ExerciseSuitRec{};
  ReloadSets();
}

DialogTemplate HEXERCISESORT::Template() {
  DialogTemplate t = PageFrameTemplate(IDD_EXERCISE_SETS);
  constexpr DWORD kIconButton = kChild | WS_TABSTOP | BS_PUSHBUTTON;
  constexpr DWORD kList = kChild | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS;
  t.controls.push_back(Control(-1, WC_BUTTON, "Welcome!", 8, 4, 459, 30, kChild | BS_GROUPBOX));
  t.controls.push_back(Control(-1, WC_STATIC, "Current User Name:", 16, 18, 70, 8, kChild));
  t.controls.push_back(Control(IDC_EXSETS_USER, WC_EDIT, "", 88, 16, 140, 12, kEdit | ES_READONLY));

  t.controls.push_back(Control(-1, WC_BUTTON, "Exercise Sets :", 8, 38, 459, 248, kChild | BS_GROUPBOX));
  t.controls.push_back(Control(-1, WC_STATIC, "Exercise Set Name:", 16, 56, 70, 8, kChild));
  t.controls.push_back(Control(IDC_EXSETS_NAME, WC_COMBOBOX, "", 88, 54, 150, 100, kDropList));
  // The buttons start at 375, 405 and 435; the last, 24 wide, ends at 459, level with the right
  // edge of the lists (16 + 443).
  int x = 375;
  for (int id : {IDC_EXSETS_INSERT, IDC_EXSETS_EDIT, IDC_EXSETS_DELETE}) {
    t.controls.push_back(Control(id, WC_BUTTON, "", x, 48, 24, 24, kIconButton));
    x += 30;
  }
  t.controls.push_back(Control(-1, WC_STATIC, "Exercise Set Information:", 16, 78, 100, 8, kChild));
  // Low, since it holds a single row under its heading.
  t.controls.push_back(Control(IDC_EXSETS_TOTALS, WC_LISTVIEW, "", 16, 88, 443, 30, kList));
  t.controls.push_back(Control(-1, WC_STATIC, "Exercise Set Items :", 16, 124, 100, 8, kChild));
  t.controls.push_back(Control(IDC_EXSETS_ITEMS, WC_LISTVIEW, "", 16, 134, 443, 146, kList));
  return t;
}

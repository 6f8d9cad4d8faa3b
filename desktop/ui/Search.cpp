/*
 * Finds a food or an exercise by keyword and hands the picked record to the caller. The group and
 * subgroup boxes narrow the search; OnSearch keeps the records found, and ListFound lists them in
 * the same order, so a row number is also the index of its record. OnOK copies the chosen record
 * into SearchResultFood or SearchResultExercise, shared variables that SearchFoods and
 * SearchExercises read once the dialog ends with IDOK. CatalogRow gives both catalogues one form,
 * so most steps are written once.
 */
#include "desktop/ui/Search.h"

#include <algorithm>
#include <span>
#include <utility>
#include <vector>

#include "desktop/data/DataManager.h"
#include "desktop/data/RecordLists.h"
#include "desktop/ui/DialogParts.h"
#include "desktop/ui/EditorFields.h"
#include "desktop/ui/SharedState.h"
#include "desktop/ui/TemplateParts.h"

namespace {

constexpr int kKeywordChars = 29;
constexpr std::size_t kChosenNameChars = 48;
constexpr UINT kIconSearch = 215;
constexpr UINT kStrChooseOne = 40104;
constexpr UINT kStrKeywordRefused = 40105;
constexpr UINT kStrNothingFound = 40106;
constexpr UINT kStrKeywordEmpty = 40107;
constexpr char kAllGroups[] = "Search In All Group";
constexpr char kAllSubGroups[] = "Search In All Sub Group";
constexpr char kAllSubGroupsOfGroup[] = "Search In All Subgroups In the group";
constexpr char kNotFound[] = "Not Found";

// ListFound writes by column number: 0 is the item, 1 its subgroup, 2 its group. A change of order
// here must be made there too.
constexpr ListColumn kColumns[] = {{"Name", 150}, {"Subgroup Name", 100}, {"Group Name", 100}};

// A row of a group, subgroup or item table: its ids (0 where the table has none) and name.
struct CatalogRow {
  WORD group = 0;
  WORD sub = 0;
  std::string name;
};

CatalogRow RowOf(const FoodGroupRec& rec) { return {rec.FoodGroupID, 0, rec.FoodGroupName}; }
CatalogRow RowOf(const ExerciseGroupRec& rec) { return {rec.ExerciseGroupID, 0, rec.ExerciseGroupName}; }
CatalogRow RowOf(const FoodSubGroupRec& rec) { return {rec.FoodGroupID, rec.FoodSubGroupID, rec.FoodSubGroupName}; }
CatalogRow RowOf(const ExerciseSubGroupRec& rec) {
  return {rec.ExerciseGroupID, rec.ExerciseSubGroupID, rec.ExerciseSubGroupName};
}
CatalogRow RowOf(const FoodRec& rec) { return {rec.FoodGroupID, rec.FoodSubGroupID, rec.FoodName}; }
CatalogRow RowOf(const ExerciseRec& rec) { return {rec.ExerciseGroupID, rec.ExerciseSubGroupID, rec.ExerciseName}; }

// The records `read(records)` gave as catalogue rows, those read before a failure included.
template <typename Record, typename Read>
bool ReadAsRows(std::vector<CatalogRow>& rows, Read read) {
  // Callers name Record themselves, since a generic lambda gives the compiler nothing to deduce it
  // from; the type then selects the RowOf overload.
  std::vector<Record> records;
  const bool whole = read(records);
  rows.clear();
  for (const Record& record : records) rows.push_back(RowOf(record));
  return whole;
}

// The groups of the id (0: every group) of the food catalogue (`foods`) or the exercise one, in
// the table's order.
bool ReadGroups(bool foods, WORD group, std::vector<CatalogRow>& rows) {
  if (foods) {
    return ReadAsRows<FoodGroupRec>(rows, [&](auto& records) { return datalayer::ReadFoodGroups(group, records); });
  }
  return ReadAsRows<ExerciseGroupRec>(rows, [&](auto& records) { return datalayer::ReadExerciseGroups(group, records); });
}

// A `sub` of 0 asks for all subgroups of the group, as ListSubGroups does; LookUpName passes a
// real id to get one.
bool ReadSubGroups(bool foods, WORD group, WORD sub, std::vector<CatalogRow>& rows) {
  if (foods) {
    return ReadAsRows<FoodSubGroupRec>(rows, [&](auto& records) { return datalayer::ReadFoodSubGroups(group, sub, records); });
  }
  return ReadAsRows<ExerciseSubGroupRec>(rows,
                                         [&](auto& records) { return datalayer::ReadExerciseSubGroups(group, sub, records); });
}

// Adds each row to the combo box with its id; the first row's id goes to `firstId`.
void AddRows(const std::vector<CatalogRow>& rows, CComboBox& combo, bool subGroups, WORD& firstId) {
  // `firstId` stays untouched when there are no rows, so a caller that needs a known value must
  // set it beforehand.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const WORD id = subGroups ? rows[i].sub : rows[i].group;
    if (i == 0) firstId = id;
    const int index = combo.AddString(DisplayName(rows[i].name.c_str()).c_str());
    // The id is attached at the index AddString returned, not at `i`, because the box already
    // holds its "all" line: the first row normally lands at 1.
    combo.SetItemData(index, id);
  }
}

// The shown name of the group (sub 0) or subgroup of these ids, "Not Found" when there is none;
// false when the lookup fails. An id of 0 would select every row, so it names nothing.
bool LookUpName(bool foods, WORD group, WORD sub, bool subGroup, std::string& name) {
  // Set first, so that both a zero id and an empty result leave this text. Without the zero test,
  // group 3 with subgroup 0 would read all of group 3's subgroups and return the first one's name.
  name = kNotFound;
  if (group == 0 || (subGroup && sub == 0)) return true;
  std::vector<CatalogRow> rows;
  if (!(subGroup ? ReadSubGroups(foods, group, sub, rows) : ReadGroups(foods, group, rows))) return false;
  if (rows.empty()) return true;
  name = DisplayName(rows.front().name.c_str());
  return true;
}

}  // namespace

BEGIN_MESSAGE_MAP(HSEARCH, CDialog)
  ON_CBN_SELCHANGE(IDC_SEARCH_GROUP, &HSEARCH::OnSelchangeGroup)
  ON_CBN_SELCHANGE(IDC_SEARCH_SUBGROUP, &HSEARCH::OnSelchangeSubGroup)
  ON_BN_CLICKED(IDC_SEARCH_RUN, &HSEARCH::OnSearch)
  ON_NOTIFY(LVN_ITEMCHANGED, IDC_SEARCH_RESULTS, &HSEARCH::OnItemchangedResultList)
END_MESSAGE_MAP()

void HSEARCH::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_SEARCH_GROUP, m_groups);
  DDX_Control(dx, IDC_SEARCH_SUBGROUP, m_subGroups);
  DDX_Control(dx, IDC_SEARCH_RESULTS, m_results);
}

BOOL HSEARCH::OnInitDialog() {
  CDialog::OnInitDialog();
  MoveWindow(200, 300, 392, 463);
  SearchResultFood = FoodRec{};
  // The opening choice is all groups, for which OnSearch ignores the subgroup, so that box starts
  // disabled.
  m_subGroups.EnableWindow(FALSE);
  static constexpr IconButtonEntry kButtons[] = {{IDC_SEARCH_RUN, kIconSearch, 0}};
  SetUpIconButtons(*this, m_toolTip, kButtons, std::span(&m_searchButton, 1));

  m_chosenIndex = -1;
  m_chosenName.clear();
  SetDlgItemText(IDC_SEARCH_KEYWORD, "");
  m_groups.ResetContent();
  m_subGroups.ResetContent();
  m_results.DeleteAllItems();
  InsertListColumns(m_results, kColumns);
  SizeListColumns(m_results);
  // The "all" lines go in before any rows: position 0 means no restriction to the handlers below,
  // and ids are read from position 1 on.
  m_groups.AddString(kAllGroups);
  m_subGroups.AddString(kAllSubGroups);
  m_groups.SetCurSel(0);
  m_subGroups.SetCurSel(0);

  std::vector<CatalogRow> groups;
  const bool read = ReadGroups(Foods(), 0, groups);
  // Groups read before a failure are still added, so they can be chosen. The call also sets
  // m_groupId to the first group, which ListSubGroups needs.
  AddRows(groups, m_groups, false, m_groupId);
  if (!read) {
    ShowDataLayerSentence(*this);
    return TRUE;
  }
  if (!groups.empty()) ListSubGroups();
  return TRUE;
}

// Appends the subgroups of m_groupId below what the box holds, so the caller must first empty it
// and add the "all" line. The id is zeroed because AddRows would leave the previous group's
// subgroup there if the new group has none.
bool HSEARCH::ListSubGroups() {
  m_subGroupId = 0;
  std::vector<CatalogRow> subGroups;
  const bool read = ReadSubGroups(Foods(), m_groupId, 0, subGroups);
  AddRows(subGroups, m_subGroups, true, m_subGroupId);
  if (!read) {
    ShowDataLayerSentence(*this);
    return false;
  }
  return true;
}

void HSEARCH::OnSelchangeGroup() {
  const int k = m_groups.GetCurSel();
  m_subGroups.EnableWindow(k > 0);
  // "Search In All Group" keeps the first group's subgroups listed, as at the opening.
  const int row = std::max(k, 1);
  // Choices 0 and -1 both lead to row 1, the first group. If the box holds only the "all" line,
  // the count is 1, the test fails and m_groupId keeps its value.
  if (row < m_groups.GetCount()) m_groupId = static_cast<WORD>(m_groups.GetItemData(row));
  m_subGroups.ResetContent();
  m_subGroups.AddString(kAllSubGroupsOfGroup);
  m_subGroups.SetCurSel(0);
  ListSubGroups();
}

void HSEARCH::OnSelchangeSubGroup() {
  // Choosing the "all" line also stores the first subgroup's id; that does no harm because
  // OnSearch looks at the selection before using the id.
  const int row = std::max(m_subGroups.GetCurSel(), 1);
  if (row < m_subGroups.GetCount()) m_subGroupId = static_cast<WORD>(m_subGroups.GetItemData(row));
}

void HSEARCH::OnSearch() {
  const int g = m_groups.GetCurSel();
  const int s = m_subGroups.GetCurSel();
  const std::string keyword = FieldText(*this, IDC_SEARCH_KEYWORD, kKeywordChars);
  m_results.DeleteAllItems();
  // The choice goes with the rows, since an index kept from the previous search would point at a
  // different record in the next one.
  m_chosenIndex = -1;
  m_chosenName.clear();
  if (keyword.empty()) {
    ShowErrorString(*this, kStrKeywordEmpty);
    return;
  }
  // The member ids hold a first entry even while "all" is chosen, so the selections decide.
  // Positions 0 and 0 search everything, 2 and 0 search one group, and 2 and 1 search one subgroup
  // of it.
  const WORD group = g > 0 ? m_groupId : 0;
  const WORD sub = g > 0 && s > 0 ? m_subGroupId : 0;
  std::vector<FoodRec> foods;
  std::vector<ExerciseRec> exercises;
  // Only the vector of the catalogue being searched is filled; the other stays empty and clears
  // its member in the moves below.
  const datalayer::SearchOutcome outcome = Foods() ? datalayer::FindFoods(group, sub, keyword.c_str(), foods)
                                                   : datalayer::FindExercises(group, sub, keyword.c_str(), exercises);
  switch (outcome) {
    case datalayer::SearchOutcome::kKeywordRefused:
      ShowErrorString(*this, kStrKeywordRefused);
      return;
    case datalayer::SearchOutcome::kFailed:
      ForgetFound();
      ShowErrorText(*this, theDataManager.ErrorText);
      return;
    case datalayer::SearchOutcome::kOpen:
      break;
  }
  // Moved in before the count is tested, so a search without a hit also replaces the previous
  // results, and OK then closes the dialog as cancelled.
  m_foundFoods = std::move(foods);
  m_foundExercises = std::move(exercises);
  if (FoundCount() == 0) {
    ShowErrorString(*this, kStrNothingFound);
    return;
  }
  // A failed name lookup can leave some rows listed, so rows and records are dropped together to
  // stay in step.
  if (!ListFound()) {
    m_results.DeleteAllItems();
    ForgetFound();
    ShowDataLayerSentence(*this);
    return;
  }
  SizeListColumns(m_results);
}

std::size_t HSEARCH::FoundCount() const { return Foods() ? m_foundFoods.size() : m_foundExercises.size(); }

bool HSEARCH::ListFound() {
  std::string groupName;
  std::string subName;
  CatalogRow last;
  for (std::size_t i = 0; i < FoundCount(); ++i) {
    const CatalogRow item = Foods() ? RowOf(m_foundFoods[i]) : RowOf(m_foundExercises[i]);
    // Names are looked up only when the ids change from the row before. Items in (2,5), (2,5) and
    // (2,7) cost one group lookup and two subgroup lookups. A new group also forces a subgroup
    // lookup, because (2,1) and (3,1) share a subgroup number but are different subgroups.
    const bool newGroup = i == 0 || item.group != last.group;
    if (newGroup && !LookUpName(Foods(), item.group, 0, false, groupName)) return false;
    if ((newGroup || item.sub != last.sub) && !LookUpName(Foods(), item.group, item.sub, true, subName)) return false;
    last = item;
    const int row = static_cast<int>(i);
    // The row number equals the record's index, and OnOK depends on it; sorting the list alone
    // would make it return the wrong record.
    m_results.InsertItem(row, DisplayName(item.name.c_str()).c_str());
    m_results.SetItemText(row, 1, subName.c_str());
    m_results.SetItemText(row, 2, groupName.c_str());
  }
  return true;
}

void HSEARCH::ForgetFound() {
  m_foundFoods.clear();
  m_foundExercises.clear();
}

void HSEARCH::OnItemchangedResultList(NMHDR* header, LRESULT* result) {
  // The cast is valid because this notification sends an NMLISTVIEW, whose first member is the
  // NMHDR.
  const auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
  // Only a row turning selected counts. Focus changes and deselection are ignored, so the last
  // choice stands until another row is selected or a new search starts.
  if ((change->uNewState & LVIS_SELECTED) && !(change->uOldState & LVIS_SELECTED)) {
    m_chosenIndex = change->iItem;
    // OnOK takes a non-empty name as the sign that a row was chosen.
    m_chosenName = m_results.GetItemText(change->iItem, 0).substr(0, kChosenNameChars);
  }
  *result = 0;
}

void HSEARCH::OnOK() {
  // Enter in the keyword field searches; it ends the dialog only from elsewhere.
  if (const CWnd* focus = GetFocus();
      focus && GetDlgItem(IDC_SEARCH_KEYWORD) && focus->GetSafeHwnd() == GetDlgItem(IDC_SEARCH_KEYWORD)->GetSafeHwnd()) {
    OnSearch();
    return;
  }
  // With no results there is nothing to return, so OK acts as Cancel and the calling function
  // reports false.
  if (FoundCount() == 0) {
    EndDialog(IDCANCEL);
    return;
  }
  if (m_chosenName.empty()) {
    ShowErrorString(*this, kStrChooseOne);
    return;
  }
  // The negative test comes first, since the cast would turn -1 into a very large number.
  if (m_chosenIndex < 0 || static_cast<std::size_t>(m_chosenIndex) >= FoundCount()) {
    ShowDataLayerSentence(*this);
    return;
  }
  const auto chosen = static_cast<std::size_t>(m_chosenIndex);
  if (Foods()) {
    SearchResultFood = m_foundFoods[chosen];
  } else {
    SearchResultExercise = m_foundExercises[chosen];
  }
  // The records may go only after the chosen one has been copied out above.
  ForgetFound();
  EndDialog(IDOK);
}

DialogTemplate HSEARCH::Template() {
  DialogTemplate t;
  t.id = IDD_SEARCH;
  t.caption = "Search";
  t.cx = 261;
  t.cy = 281;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  t.controls.push_back(Control(-1, WC_STATIC, "Group:", 10, 12, 50, 8, kChild));
  t.controls.push_back(Control(IDC_SEARCH_GROUP, WC_COMBOBOX, "", 74, 10, 177, 120, kDropList));
  t.controls.push_back(Control(-1, WC_STATIC, "Subgroup:", 10, 30, 50, 8, kChild));
  t.controls.push_back(Control(IDC_SEARCH_SUBGROUP, WC_COMBOBOX, "", 74, 28, 177, 120, kDropList));
  t.controls.push_back(Control(-1, WC_STATIC, "Search Keyword:", 10, 52, 62, 8, kChild));
  t.controls.push_back(Control(IDC_SEARCH_KEYWORD, WC_EDIT, "", 74, 50, 130, 12, kEdit));
  t.controls.push_back(Control(IDC_SEARCH_RUN, WC_BUTTON, "Search", 211, 44, 40, 28, kChild | WS_TABSTOP | BS_PUSHBUTTON));
  t.controls.push_back(Control(-1, WC_STATIC, "Result List:", 10, 76, 60, 8, kChild));
  // LVS_SHOWSELALWAYS keeps the chosen row marked while the focus is on another control, such as
  // the OK button.
  t.controls.push_back(Control(IDC_SEARCH_RESULTS, WC_LISTVIEW, "", 10, 86, 241, 164,
                               kChild | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS));
  AddOkCancel(t, 258);
  return t;
}

// `found` is written only after IDOK, so a cancelled search leaves the caller's record as it was.
bool SearchFoods(FoodRec& found) {
  HSEARCH search(kSearchFoods);
  if (search.DoModal() != IDOK) return false;
  found = SearchResultFood;
  return true;
}

bool SearchExercises(ExerciseRec& found) {
  HSEARCH search(kSearchExercises);
  if (search.DoModal() != IDOK) return false;
  // The copy is taken right after the dialog closes, because the shared variable is overwritten by
  // the next successful exercise search.
  found = SearchResultExercise;
  return true;
}

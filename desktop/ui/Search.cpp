#include "desktop/ui/Search.h"

#include <algorithm>
#include <span>

#include "desktop/data/DataManager.h"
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

constexpr ListColumn kColumns[] = {{"Name", 150}, {"Subgroup Name", 100}, {"Group Name", 100}};

// A row of a group, subgroup or item table: its ids (0 where the table has none) and name.
struct CatalogRow {
  WORD group = 0;
  WORD sub = 0;
  std::string name;
};

// The catalogue SearchKind names, read through its database in the data layer.
bool Foods() { return SearchKind == kSearchFoods; }

bool SelectGroups(CNoxRecordset& rs, WORD group) {
  const auto id = static_cast<short>(group);
  return Foods() ? theDataManager.FoodDatabase.SelectFoodGroup(rs, id)
                 : theDataManager.ExerciseDatabase.SelectExerciseGroup(rs, id);
}

bool SelectSubGroups(CNoxRecordset& rs, WORD group, WORD sub) {
  const auto groupId = static_cast<short>(group);
  const auto subId = static_cast<short>(sub);
  return Foods() ? theDataManager.FoodDatabase.SelectFoodSubGroup(rs, groupId, subId)
                 : theDataManager.ExerciseDatabase.SelectExerciseSubGroup(rs, groupId, subId);
}

bool ReadGroup(CNoxRecordset& rs, CatalogRow& row) {
  if (Foods()) {
    FoodGroupRec rec{};
    if (!theDataManager.FoodDatabase.RsToVar(rs, rec)) return false;
    row = {rec.FoodGroupID, 0, rec.FoodGroupName};
    return true;
  }
  ExerciseGroupRec rec{};
  if (!theDataManager.ExerciseDatabase.RsToVar(rs, rec)) return false;
  row = {rec.ExerciseGroupID, 0, rec.ExerciseGroupName};
  return true;
}

bool ReadSubGroup(CNoxRecordset& rs, CatalogRow& row) {
  if (Foods()) {
    FoodSubGroupRec rec{};
    if (!theDataManager.FoodDatabase.RsToVar(rs, rec)) return false;
    row = {rec.FoodGroupID, rec.FoodSubGroupID, rec.FoodSubGroupName};
    return true;
  }
  ExerciseSubGroupRec rec{};
  if (!theDataManager.ExerciseDatabase.RsToVar(rs, rec)) return false;
  row = {rec.ExerciseGroupID, rec.ExerciseSubGroupID, rec.ExerciseSubGroupName};
  return true;
}

bool ReadItem(CNoxRecordset& rs, CatalogRow& row) {
  if (Foods()) {
    FoodRec rec{};
    if (!theDataManager.FoodDatabase.RsToVar(rs, rec)) return false;
    row = {rec.FoodGroupID, rec.FoodSubGroupID, rec.FoodName};
    return true;
  }
  ExerciseRec rec{};
  if (!theDataManager.ExerciseDatabase.RsToVar(rs, rec)) return false;
  row = {rec.ExerciseGroupID, rec.ExerciseSubGroupID, rec.ExerciseName};
  return true;
}

datalayer::SearchOutcome SearchItems(CNoxRecordset& rs, WORD group, WORD sub, const char* keyword) {
  const auto groupId = static_cast<short>(group);
  const auto subId = static_cast<short>(sub);
  return Foods() ? theDataManager.FoodDatabase.SearchFood(rs, groupId, subId, keyword)
                 : theDataManager.ExerciseDatabase.SearchExercise(rs, groupId, subId, keyword);
}

// Reads each row of an open result set in turn, from the first, and adds it to the combo box
// with its id; the first row's id goes to `firstId`. False when a row cannot be read.
template <typename Read>
bool AddRows(CNoxRecordset& rs, CComboBox& combo, Read read, bool subGroups, WORD& firstId) {
  for (int i = 0; i < rs.GetRecordCount(); ++i) {
    CatalogRow row;
    if ((i > 0 && rs.Move(1) != NOX_OK) || !read(rs, row)) return false;
    const WORD id = subGroups ? row.sub : row.group;
    if (i == 0) firstId = id;
    const int index = combo.AddString(DisplayName(row.name.c_str()).c_str());
    combo.SetItemData(index, id);
  }
  return true;
}

// The shown name of the group (sub 0) or subgroup of these ids, "Not Found" when there is none;
// false when the lookup fails. An id of 0 would select every row, so it names nothing.
bool LookUpName(WORD group, WORD sub, bool subGroup, std::string& name) {
  name = kNotFound;
  if (group == 0 || (subGroup && sub == 0)) return true;
  CNoxRecordset rs;
  if (!(subGroup ? SelectSubGroups(rs, group, sub) : SelectGroups(rs, group))) return false;
  if (rs.GetRecordCount() == 0) return true;
  CatalogRow row;
  if (!(subGroup ? ReadSubGroup(rs, row) : ReadGroup(rs, row))) return false;
  name = DisplayName(row.name.c_str());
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
  m_groups.AddString(kAllGroups);
  m_subGroups.AddString(kAllSubGroups);
  m_groups.SetCurSel(0);
  m_subGroups.SetCurSel(0);

  CNoxRecordset groups;
  if (!SelectGroups(groups, 0) || !AddRows(groups, m_groups, ReadGroup, false, m_groupId)) {
    ShowDataLayerSentence(*this);
    return TRUE;
  }
  if (groups.GetRecordCount() > 0) ListSubGroups();
  return TRUE;
}

bool HSEARCH::ListSubGroups() {
  m_subGroupId = 0;
  CNoxRecordset subGroups;
  if (!SelectSubGroups(subGroups, m_groupId, 0) ||
      !AddRows(subGroups, m_subGroups, ReadSubGroup, true, m_subGroupId)) {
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
  if (row < m_groups.GetCount()) m_groupId = static_cast<WORD>(m_groups.GetItemData(row));
  m_subGroups.ResetContent();
  m_subGroups.AddString(kAllSubGroupsOfGroup);
  m_subGroups.SetCurSel(0);
  ListSubGroups();
}

void HSEARCH::OnSelchangeSubGroup() {
  const int row = std::max(m_subGroups.GetCurSel(), 1);
  if (row < m_subGroups.GetCount()) m_subGroupId = static_cast<WORD>(m_subGroups.GetItemData(row));
}

void HSEARCH::OnSearch() {
  const int g = m_groups.GetCurSel();
  const int s = m_subGroups.GetCurSel();
  const std::string keyword = FieldText(*this, IDC_SEARCH_KEYWORD, kKeywordChars);
  m_results.DeleteAllItems();
  m_chosenIndex = -1;
  m_chosenName.clear();
  if (keyword.empty()) {
    ShowErrorString(*this, kStrKeywordEmpty);
    return;
  }
  const WORD group = g > 0 ? m_groupId : 0;
  const WORD sub = g > 0 && s > 0 ? m_subGroupId : 0;
  switch (SearchItems(m_found, group, sub, keyword.c_str())) {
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
  m_foundRow = 0;
  if (m_found.GetRecordCount() == 0) {
    ShowErrorString(*this, kStrNothingFound);
    return;
  }
  if (!ListFound()) {
    m_results.DeleteAllItems();
    ForgetFound();
    ShowDataLayerSentence(*this);
    return;
  }
  SizeListColumns(m_results);
}

bool HSEARCH::ListFound() {
  std::string groupName;
  std::string subName;
  CatalogRow last;
  for (int i = 0; i < m_found.GetRecordCount(); ++i) {
    if (i > 0) {
      if (m_found.Move(1) != NOX_OK) return false;
      m_foundRow = i;
    }
    CatalogRow item;
    if (!ReadItem(m_found, item)) return false;
    const bool newGroup = i == 0 || item.group != last.group;
    if (newGroup && !LookUpName(item.group, 0, false, groupName)) return false;
    if ((newGroup || item.sub != last.sub) && !LookUpName(item.group, item.sub, true, subName)) return false;
    last = item;
    m_results.InsertItem(i, DisplayName(item.name.c_str()).c_str());
    m_results.SetItemText(i, 1, subName.c_str());
    m_results.SetItemText(i, 2, groupName.c_str());
  }
  return true;
}

void HSEARCH::ForgetFound() {
  m_found.Close();
  m_foundRow = 0;
}

void HSEARCH::OnItemchangedResultList(NMHDR* header, LRESULT* result) {
  const auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
  if ((change->uNewState & LVIS_SELECTED) && !(change->uOldState & LVIS_SELECTED)) {
    m_chosenIndex = change->iItem;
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
  if (m_found.GetResultSet() == nullptr || m_found.GetRecordCount() == 0) {
    EndDialog(IDCANCEL);
    return;
  }
  if (m_chosenName.empty()) {
    ShowErrorString(*this, kStrChooseOne);
    return;
  }
  FoodRec food{};
  ExerciseRec exercise{};
  const bool moved = m_found.Move(static_cast<std::int16_t>(m_chosenIndex - m_foundRow)) == NOX_OK;
  if (moved) m_foundRow = m_chosenIndex;
  const bool read = moved && (Foods() ? theDataManager.FoodDatabase.RsToVar(m_found, food)
                                      : theDataManager.ExerciseDatabase.RsToVar(m_found, exercise));
  if (!read) {
    ShowDataLayerSentence(*this);
    return;
  }
  if (Foods()) {
    SearchResultFood = food;
  } else {
    SearchResultExercise = exercise;
  }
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
  t.controls.push_back(Control(IDC_SEARCH_RESULTS, WC_LISTVIEW, "", 10, 86, 241, 164,
                               kChild | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS));
  AddOkCancel(t, 258);
  return t;
}

bool SearchFoods(FoodRec& found) {
  SearchKind = kSearchFoods;
  HSEARCH search;
  if (search.DoModal() != IDOK) return false;
  found = SearchResultFood;
  return true;
}

bool SearchExercises(ExerciseRec& found) {
  SearchKind = kSearchExercises;
  HSEARCH search;
  if (search.DoModal() != IDOK) return false;
  found = SearchResultExercise;
  return true;
}

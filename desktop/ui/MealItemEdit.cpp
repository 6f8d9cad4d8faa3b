/*
 * Edits the foods of one meal, or, in mode 1, takes the name of a new meal. The mode decides at
 * set-up which controls are usable. In edit mode m_choice runs the group, subgroup, food and unit
 * lists with their nutrient fields, and each add or removal is stored at once, before the list on
 * screen changes. The stored name changes through Insert or Rename, which put the new record in
 * m_meal after the database took it and then close the dialog.
 */
#include "desktop/ui/MealItemEdit.h"

#include <array>
#include <cstring>
#include <strings.h>

#include "desktop/data/DataManager.h"
#include "desktop/data/Nutrients.h"
#include "desktop/ui/DialogParts.h"
#include "desktop/ui/EditorFields.h"
#include "desktop/ui/PageFrame.h"
#include "desktop/ui/Search.h"
#include "desktop/ui/SharedState.h"
#include "desktop/ui/TemplateParts.h"
#include "desktop/ui/TrackingRows.h"

namespace {

// The check for an empty amount and the reading of the portion use the same limit, so both look at
// the same text.
constexpr int kAmountChars = 9;
// Column 0 of a chosen row, as the row shows it, with room for the terminator.
constexpr std::size_t kRowNameChars = 47;

constexpr UINT kStrNameUnchanged = 103;
constexpr UINT kStrNameEmpty = 40018;
constexpr UINT kStrFoodIncomplete = 40022;
constexpr UINT kStrSelectToDelete = 40024;
constexpr UINT kStrAskDelete = 40025;
constexpr UINT kStrRecordNotFound = 40038;
constexpr UINT kStrBadAmount = 40185;
constexpr UINT kStrDuplicate = 40426;

// The amount and the nutrient fields in the nutrients' column order (desktop/data/Nutrients.h).
constexpr FoodFields kFoodFields = {
    IDC_MEAL_EDIT_AMOUNT,
    {IDC_MEAL_EDIT_CALORIES, IDC_MEAL_EDIT_FAT, IDC_MEAL_EDIT_SATURATED_FAT, IDC_MEAL_EDIT_PROTEIN,
     IDC_MEAL_EDIT_CARBOHYDRATES, IDC_MEAL_EDIT_FIBER, IDC_MEAL_EDIT_SUGAR, IDC_MEAL_EDIT_CHOLESTEROL,
     IDC_MEAL_EDIT_SODIUM}};

constexpr IconButtonEntry kButtons[6] = {
    {IDC_MEAL_EDIT_INSERT, 205, 40413}, {IDC_MEAL_EDIT_RENAME, 206, 40414}, {IDC_MEAL_EDIT_PASTE, 252, 40416},
    {IDC_MEAL_EDIT_SEARCH, 215, 40415}, {IDC_MEAL_EDIT_ADD, 205, 40411},    {IDC_MEAL_EDIT_REMOVE, 207, 40412},
};

// Columns 3 to 11 are filled by counting through NutrientMembers, so these nine titles must stay
// in that list's order; a title moved here alone would stand over another nutrient's values.
constexpr ListColumn kItemColumns[] = {
    {"Name", 70},   {"Quantity", 50}, {"Units", 50},   {"Cal(Cal)", 50}, {"Fat(g)", 50},    {"S.Fat(g)", 50},
    {"Prot(g)", 50}, {"Carb(g)", 50}, {"Fib(g)", 50},  {"Sugar(g)", 50}, {"Chole(mg)", 50}, {"Na(mg)", 50},
};

struct NutrientField {
  int id;
  const char* label;
  const char* unit;
};
// The order on screen, which differs from the column order above: carbohydrates come eighth here
// and fifth in kFoodFields. That does no harm, since the fields are found by their ids.
constexpr NutrientField kNutrientLayout[] = {
    {IDC_MEAL_EDIT_CALORIES, "Calories:", "Cal"},       {IDC_MEAL_EDIT_FAT, "Fat:", "g"},
    {IDC_MEAL_EDIT_SATURATED_FAT, "SaturatedFat:", "g"}, {IDC_MEAL_EDIT_PROTEIN, "Protein:", "g"},
    {IDC_MEAL_EDIT_FIBER, "Fiber:", "g"},               {IDC_MEAL_EDIT_CHOLESTEROL, "Cholesterol:", "mg"},
    {IDC_MEAL_EDIT_SODIUM, "Na:", "mg"},                {IDC_MEAL_EDIT_CARBOHYDRATES, "Carbohydrates:", "g"},
    {IDC_MEAL_EDIT_SUGAR, "Sugar:", "g"},
};

void Enable(CWnd& wnd, int id, bool on) {
  // An id without a control is passed over quietly.
  if (CWnd* item = wnd.GetDlgItem(id)) item->EnableWindow(on ? TRUE : FALSE);
}

}  // namespace

// The row shows the name as DisplayName gives it, not as it is stored, which is why OnRemoveFood
// compares names without regard to case. The other cells go to the row InsertItem answers, not to
// the index asked for.
void InsertMealItemRow(CListCtrl& list, int index, const MealItemRec& item) {
  const int row = list.InsertItem(index, DisplayName(item.FoodName).c_str());
  list.SetItemText(row, 1, NumberAsText(item.Quantity, 2).c_str());
  list.SetItemText(row, 2, UnitName(item.Units).c_str());
  int column = 3;
  for (float MealItemRec::*member : NutrientMembers<MealItemRec>::kList) {
    list.SetItemText(row, column++, NumberAsText(item.*member, 2).c_str());
  }
}

// The four combo boxes handed to m_choice have no windows yet. DoDataExchange attaches them during
// CDialog::OnInitDialog, so m_choice can be used from that point on.
HMEALITEMEDIT::HMEALITEMEDIT(int mode, const MealRec& meal)
    : CDialog(IDD_MEAL_ITEM_EDIT, nullptr),
      m_choice(*this, m_groups, m_subs, m_foods, m_units, kFoodFields),
      m_mode(mode),
      m_meal(meal) {}

BEGIN_MESSAGE_MAP(HMEALITEMEDIT, CDialog)
  ON_CBN_SELCHANGE(IDC_MEAL_EDIT_GROUP, &HMEALITEMEDIT::OnSelchangeGroup)
  ON_CBN_SELCHANGE(IDC_MEAL_EDIT_SUBGROUP, &HMEALITEMEDIT::OnSelchangeSubGroup)
  ON_CBN_SELCHANGE(IDC_MEAL_EDIT_FOOD, &HMEALITEMEDIT::OnSelchangeFood)
  ON_CBN_SELCHANGE(IDC_MEAL_EDIT_UNIT, &HMEALITEMEDIT::OnSelchangeUnit)
  ON_BN_CLICKED(IDC_MEAL_EDIT_ADD, &HMEALITEMEDIT::OnAddFood)
  ON_BN_CLICKED(IDC_MEAL_EDIT_REMOVE, &HMEALITEMEDIT::OnRemoveFood)
  ON_BN_CLICKED(IDC_MEAL_EDIT_INSERT, &HMEALITEMEDIT::OnInsertMeal)
  ON_BN_CLICKED(IDC_MEAL_EDIT_RENAME, &HMEALITEMEDIT::OnRenameMeal)
  ON_BN_CLICKED(IDC_MEAL_EDIT_SEARCH, &HMEALITEMEDIT::OnSearchFood)
  ON_BN_CLICKED(IDC_MEAL_EDIT_PASTE, &HMEALITEMEDIT::OnPasteFood)
  ON_NOTIFY(LVN_ITEMCHANGED, IDC_MEAL_EDIT_LIST, &HMEALITEMEDIT::OnItemchangedItemList)
END_MESSAGE_MAP()

void HMEALITEMEDIT::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_MEAL_EDIT_GROUP, m_groups);
  DDX_Control(dx, IDC_MEAL_EDIT_SUBGROUP, m_subs);
  DDX_Control(dx, IDC_MEAL_EDIT_FOOD, m_foods);
  DDX_Control(dx, IDC_MEAL_EDIT_UNIT, m_units);
  DDX_Control(dx, IDC_MEAL_EDIT_LIST, m_list);
}

BOOL HMEALITEMEDIT::PreTranslateMessage(MSG* msg) {
  // The tooltip sees the mouse message first, because the base class may consume it.
  RelayToolTipMouse(m_toolTip, msg);
  return CDialog::PreTranslateMessage(msg);
}

BOOL HMEALITEMEDIT::OnInitDialog() {
  CDialog::OnInitDialog();
  // PageRect must have been computed by the main window before this. The position is the middle of
  // the page less 200 each way: for a page from 10 to 810 across and 100 to 700 down, x is 10 +
  // 398 - 200 = 208 and y is 104 + 296 - 200 = 200, with a size of 791 by 602.
  const CRect& page = PageRect;
  PlaceDialog(*this, page.left + (page.right - page.left - 4) / 2 - 200, page.top + 4 + (page.bottom - page.top - 8) / 2 - 200,
              page.right - page.left - 9, page.bottom - page.top + 2);
  LimitNameField(*this, IDC_MEAL_EDIT_NAME);
  ForgetRow();
  SetUpIconButtons(*this, m_toolTip, kButtons, m_buttons);
  // The food clipboard is looked at once, here, so the button's state is the one at the time of
  // opening.
  Enable(*this, IDC_MEAL_EDIT_PASTE, FoodClipboard.Copied == 1);

  m_choice.Clear();
  m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
  // The columns have to exist before rows are added, since a cell can be set only in a column that
  // is there.
  InsertListColumns(m_list, kItemColumns);
  SizeListColumns(m_list);

  // Items are stored under the meal's id, so a meal not inserted yet can take none: the food
  // controls, the list and Rename are switched off, leaving the name and Insert. The method
  // returns before any food or item is read.
  if (m_mode == 1) {
    for (int id : {IDC_MEAL_EDIT_GROUP, IDC_MEAL_EDIT_SUBGROUP, IDC_MEAL_EDIT_FOOD, IDC_MEAL_EDIT_AMOUNT,
                   IDC_MEAL_EDIT_UNIT, IDC_MEAL_EDIT_LIST, IDC_MEAL_EDIT_RENAME, IDC_MEAL_EDIT_ADD,
                   IDC_MEAL_EDIT_REMOVE, IDC_MEAL_EDIT_SEARCH, IDC_MEAL_EDIT_PASTE}) {
      Enable(*this, id, false);
    }
    return TRUE;
  }

  Enable(*this, IDC_MEAL_EDIT_INSERT, false);
  SetDlgItemText(IDC_MEAL_EDIT_NAME, m_meal.MealName);
  // A meal without a name is reported, and the dialog stays open with no foods to choose from and
  // no items listed.
  if (TypedName().empty()) {
    ShowErrorString(*this, kStrNameEmpty);
    return TRUE;
  }
  // The choice shows its own failure and the level left empty.
  (void)m_choice.Fill();

  std::vector<MealItemRec> items;
  // On a failed read the dialog stays open with an empty list, after the error was shown, so that
  // it does not pass silently for a meal without items.
  if (!datalayer::ReadMealItems(m_meal.MealID, items)) {
    ShowDataLayerSentence(*this);
    return TRUE;
  }
  // Each row goes in at the current count, that is at the end, which keeps the order the items
  // were read in.
  for (const MealItemRec& item : items) InsertMealItemRow(m_list, m_list.GetItemCount(), item);
  SizeListColumns(m_list);
  return TRUE;
}

std::string HMEALITEMEDIT::TypedName() const { return FieldText(*this, IDC_MEAL_EDIT_NAME, kNameColumnChars); }

// The index and the name describe one row and are dropped together: OnRemoveFood tests the name
// but deletes by the index.
void HMEALITEMEDIT::ForgetRow() {
  m_row = -1;
  m_rowName.clear();
}

// The choice shows its own failure and the level left empty, here and in the two below.
void HMEALITEMEDIT::OnSelchangeGroup() { (void)m_choice.Choose(PickLevel::kGroup, m_groups.GetCurSel()); }
void HMEALITEMEDIT::OnSelchangeSubGroup() { (void)m_choice.Choose(PickLevel::kSub, m_subs.GetCurSel()); }
void HMEALITEMEDIT::OnSelchangeFood() { (void)m_choice.Choose(PickLevel::kItem, m_foods.GetCurSel()); }

void HMEALITEMEDIT::OnSelchangeUnit() {
  if (!m_choice.ShowPerUnit(2)) ShowErrorString(*this, kStrBadAmount);
}

void HMEALITEMEDIT::OnAddFood() {
  WORD unit = 0;
  // GetCurSel answers -1 for a list with nothing chosen. `unit` just receives the value
  // SelectedUnit needs a place for; what counts here is whether there is one.
  if (m_groups.GetCurSel() < 0 || m_subs.GetCurSel() < 0 || m_foods.GetCurSel() < 0 || !m_choice.HasFood() ||
      !m_choice.SelectedUnit(unit) || FieldText(*this, IDC_MEAL_EDIT_AMOUNT, kAmountChars).empty()) {
    ShowErrorString(*this, kStrFoodIncomplete);
    return;
  }
  // The food already in the meal is refused before the amount is read; the add checks again.
  bool held = false;
  // A failed check and a food that is not held are kept apart: the answer tells whether the read
  // worked, `held` what it found.
  if (!datalayer::MealHoldsFood(m_meal.MealID, m_choice.Food().FoodName, held)) {
    ShowDataLayerSentence(*this);
    return;
  }
  if (held) {
    ShowErrorString(*this, kStrDuplicate);
    return;
  }
  MealItemRec item{};
  if (!m_choice.TakePortion(item, kAmountChars)) return;
  // The portion comes from the food choice, and the meal's id is added here, before the store. The
  // row is appended after the add succeeded, so the list shows no item that was not stored.
  item.MealID = m_meal.MealID;
  if (!ShowListAdd(*this, datalayer::AddMealItem(item))) return;
  InsertMealItemRow(m_list, m_list.GetItemCount(), item);
  SizeListColumns(m_list);
}

void HMEALITEMEDIT::OnItemchangedItemList(NMHDR* header, LRESULT* result) {
  const auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
  // A change of selection sends one notice for the row that loses it and one for the row that
  // gains it. Only the gain is noted, so the order of the two does not matter.
  if ((change->uNewState & LVIS_SELECTED) != 0) {
    m_row = change->iItem;
    m_rowName = m_list.GetItemText(m_row, 0).substr(0, kRowNameChars);
  }
  *result = 0;
}

void HMEALITEMEDIT::OnRemoveFood() {
  if (m_rowName.empty()) {
    ShowErrorString(*this, kStrSelectToDelete);
    return;
  }
  if (!AskYesNo(*this, kStrAskDelete)) return;
  // The row holds display text, so the stored items are read again to get the full record that the
  // deletion needs.
  std::vector<MealItemRec> items;
  if (!datalayer::ReadMealItems(m_meal.MealID, items)) {
    ShowDataLayerSentence(*this);
    return;
  }
  // Points into `items`, which must stay unchanged until the deletion is done.
  const MealItemRec* chosen = nullptr;
  // The row shows the name capitalised; the catalogue keeps it in capitals.
  for (const MealItemRec& item : items) {
    if (strcasecmp(item.FoodName, m_rowName.c_str()) == 0) chosen = &item;
  }
  if (!chosen) {
    ShowErrorString(*this, kStrRecordNotFound);
  } else if (theDataManager.FoodDatabase.DeleteMealItem(*chosen)) {
    m_list.DeleteItem(m_row);
  } else {
    ShowDataLayerSentence(*this);
  }
  // Comes last, whatever the outcome: once row 2 of 5 is deleted, index 2 means the former row 3,
  // and a second press must not act on it without a new selection.
  ForgetRow();
}

void HMEALITEMEDIT::OnInsertMeal() {
  std::string name;
  if (!ReadTypedText(*this, IDC_MEAL_EDIT_NAME, kNameColumnChars, name)) return;
  if (name.empty()) {
    ShowErrorString(*this, kStrNameEmpty);
    return;
  }
  // The record starts zeroed and carries just the name. If the insert fails, m_meal is untouched
  // and the dialog stays open for another try.
  MealRec meal{};
  CopyText(meal.MealName, name);
  if (!theDataManager.FoodDatabase.InsertMeal(meal)) {
    ShowDataLayerSentence(*this);
    return;
  }
  m_meal = meal;
  EndDialog(IDOK);
}

void HMEALITEMEDIT::OnRenameMeal() {
  std::string name;
  if (!ReadTypedText(*this, IDC_MEAL_EDIT_NAME, kNameColumnChars, name)) return;
  // The comparison is exact, so changing "soup" to "Soup" counts as a new name. An empty name gets
  // the same message as an unchanged one.
  if (name.empty() || name == m_meal.MealName) {
    ShowErrorString(*this, kStrNameUnchanged);
    return;
  }
  // The copy keeps the id and the other fields. Its name is cleared in full first, so that no tail
  // of a longer name can stay behind the terminator: "Lunch" over "Breakfast" could otherwise
  // leave "ast" in the field.
  MealRec renamed = m_meal;
  std::memset(renamed.MealName, 0, sizeof renamed.MealName);
  CopyText(renamed.MealName, name);
  // The update gets the new and the old record, so m_meal must hold the old name until it has
  // succeeded. Unlike a failed insert, a failed rename closes the dialog, with IDCANCEL.
  if (!theDataManager.FoodDatabase.UpdateMealName(renamed, m_meal)) {
    ShowDataLayerSentence(*this);
    EndDialog(IDCANCEL);
    return;
  }
  m_meal = renamed;
  EndDialog(IDOK);
}

// In mode 1, OK does the work of Insert once the name differs from the one the dialog was opened
// with, and then the dialog closes only if the insert succeeds. With the name unchanged, for
// example empty from the start, it closes without storing a meal.
void HMEALITEMEDIT::OnOK() {
  // The items are stored as they are added; a name typed in edit mode is stored by Rename only.
  if (m_mode != 1 || TypedName() == m_meal.MealName) {
    EndDialog(IDOK);
    return;
  }
  OnInsertMeal();
}

void HMEALITEMEDIT::OnSearchFood() {
  FoodRec found{};
  // The choice shows its own failure and the level left empty.
  if (SearchFoods(found)) (void)m_choice.Position(found);
}

void HMEALITEMEDIT::OnPasteFood() { m_choice.PasteClipboardFood(); }

// Builds the dialog in code, in dialog units. The controls' order in the vector is also their tab
// order, so a new control belongs where the keyboard should reach it.
DialogTemplate HMEALITEMEDIT::Template() {
  DialogTemplate t;
  t.id = IDD_MEAL_ITEM_EDIT;
  t.caption = "Insert & Edit Meal Item";
  t.cx = 489;
  t.cy = 288;
  constexpr DWORD kIconButton = kChild | WS_TABSTOP | BS_PUSHBUTTON;
  // A label is 8 high and stands beside fields 12 high, so y + 2 centres its text on the field's
  // row. Labels share the id -1, as no code looks them up.
  auto label = [&](const char* text, int x, int y, int cx) {
    t.controls.push_back(Control(-1, WC_STATIC, text, x, y + 2, cx, 8, kChild));
  };
  label("Meals:", 10, 12, 40);
  t.controls.push_back(Control(IDC_MEAL_EDIT_NAME, WC_EDIT, "", 70, 12, 146, 12, kEdit));
  t.controls.push_back(Control(IDC_MEAL_EDIT_INSERT, WC_BUTTON, "", 224, 6, 24, 24, kIconButton));
  t.controls.push_back(Control(IDC_MEAL_EDIT_RENAME, WC_BUTTON, "", 252, 6, 24, 24, kIconButton));

  t.controls.push_back(Control(-1, WC_BUTTON, "Select Food", 6, 34, 479, 100, kChild | BS_GROUPBOX));
  // The lists are wide enough for names as long as they are stored.
  label("Food Group:", 12, 48, 56);
  // For a drop-down list the height includes the opened list, so 100 is not the height of the
  // closed box.
  t.controls.push_back(Control(IDC_MEAL_EDIT_GROUP, WC_COMBOBOX, "", 70, 48, 140, 100, kDropList));
  label("Food Subgroup:", 12, 66, 56);
  t.controls.push_back(Control(IDC_MEAL_EDIT_SUBGROUP, WC_COMBOBOX, "", 70, 66, 140, 100, kDropList));
  label("Food Item:", 12, 84, 56);
  t.controls.push_back(Control(IDC_MEAL_EDIT_FOOD, WC_COMBOBOX, "", 70, 84, 140, 100, kDropList));
  label("Unit:", 12, 102, 56);
  t.controls.push_back(Control(IDC_MEAL_EDIT_UNIT, WC_COMBOBOX, "", 70, 102, 46, 80, kDropList));
  label("Amount:", 122, 102, 30);
  t.controls.push_back(Control(IDC_MEAL_EDIT_AMOUNT, WC_EDIT, "", 154, 102, 42, 12, kEdit | ES_RIGHT));
  t.controls.push_back(Control(IDC_MEAL_EDIT_PASTE, WC_BUTTON, "", 214, 46, 24, 24, kIconButton));
  t.controls.push_back(Control(IDC_MEAL_EDIT_SEARCH, WC_BUTTON, "", 242, 46, 24, 24, kIconButton));
  t.controls.push_back(Control(IDC_MEAL_EDIT_ADD, WC_BUTTON, "", 242, 96, 24, 24, kIconButton));

  // Five nutrients go in the first column and four in the second. For i = 7, x is 272 + 108 = 380
  // and y is 46 + 2 * 16 = 78; the field then starts at 432 and the unit at 472, ending at 484,
  // just inside the group box's edge at 485.
  for (int i = 0; i < 9; ++i) {
    const int x = 272 + (i / 5) * 108;
    const int y = 46 + (i % 5) * 16;
    label(kNutrientLayout[i].label, x, y, 50);
    t.controls.push_back(
        Control(kNutrientLayout[i].id, WC_EDIT, "", x + 52, y, 38, 12, kEdit | ES_RIGHT | ES_READONLY));
    label(kNutrientLayout[i].unit, x + 92, y, 12);
  }

  label("Meal Item:", 10, 138, 60);
  // Single selection matches the one row that m_row can remember, and LVS_SHOWSELALWAYS keeps that
  // row marked when the focus moves to the Remove button.
  t.controls.push_back(Control(IDC_MEAL_EDIT_LIST, WC_LISTVIEW, "", 10, 150, 436, 110,
                               kChild | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS));
  t.controls.push_back(Control(IDC_MEAL_EDIT_REMOVE, WC_BUTTON, "", 454, 150, 24, 24, kIconButton));
  AddOkCancel(t, 268);
  return t;
}

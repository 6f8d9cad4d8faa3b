/*
 * Shows the meals of the food catalogue one at a time and leads to editing and deleting them.
 * Opening the page, choosing a meal, closing the editor and deleting a meal all end in ShowMeal,
 * which clears and refills the selector, the item list and the totals row and sets m_meal. The
 * editor and the delete then act on m_meal, so it has to stay in step with the selector.
 */
#include "desktop/ui/MealsPage.h"

#include <vector>

#include "desktop/data/DataManager.h"
#include "desktop/data/Nutrients.h"
#include "desktop/ui/DialogParts.h"
#include "desktop/ui/EditorFields.h"
#include "desktop/ui/MealItemEdit.h"
#include "desktop/ui/SharedState.h"
#include "desktop/ui/TemplateParts.h"
#include "desktop/ui/Templates.h"

namespace {

constexpr UINT kStrAskDelete = 40014;
constexpr UINT kStrSelectMeal = 40435;

constexpr IconButtonEntry kButtons[3] = {
    {IDC_MEALS_INSERT, 205, 40408}, {IDC_MEALS_EDIT, 206, 40409}, {IDC_MEALS_DELETE, 207, 40410}};

// Rows are filled by position: name, quantity and unit, then the nine nutrients, 3 + 9 = 12
// columns. A column added or moved here needs the same change in InsertMealItemRow.
constexpr ListColumn kItemColumns[] = {
    {"Name", 60},    {"Quantity", 50}, {"Units", 50},  {"Cal(Cal)", 50}, {"Fat(g)", 50},    {"S.Fat(g)", 50},
    {"Prot(g)", 50}, {"Carb(g)", 50},  {"Fib(g)", 50}, {"Sugar(g)", 50}, {"Chole(mg)", 50}, {"Na(mg)", 50},
};
// ShowMeal writes the name into column 0 and the members of NutrientMembers::kList from column 1
// on, so the nutrient titles must stand in the order of that list.
constexpr ListColumn kTotalColumns[] = {
    {"Name", 70},    {"Cal(Cal)", 60}, {"Fat(g)", 60},   {"S.Fat(g)", 60},  {"Prot(g)", 60},
    {"Carb(g)", 60}, {"Fib(g)", 60},   {"Sugar(g)", 60}, {"Chole(mg)", 60}, {"Na(mg)", 60},
};

}  // namespace

BEGIN_MESSAGE_MAP(HMEAL, CPageFrameDlg)
  ON_CBN_SELCHANGE(IDC_MEALS_NAME, &HMEAL::OnSelchangeMeal)
  ON_BN_CLICKED(IDC_MEALS_INSERT, &HMEAL::OnInsertMeal)
  ON_BN_CLICKED(IDC_MEALS_EDIT, &HMEAL::OnEditMeal)
  ON_BN_CLICKED(IDC_MEALS_DELETE, &HMEAL::OnDeleteMeal)
END_MESSAGE_MAP()

HMEAL::HMEAL() : CPageFrameDlg(IDD_MEALS) {}

void HMEAL::DoDataExchange(CDataExchange* dx) {
  CPageFrameDlg::DoDataExchange(dx);
  DDX_Control(dx, IDC_MEALS_NAME, m_meals);
  DDX_Control(dx, IDC_MEALS_ITEMS, m_items);
  DDX_Control(dx, IDC_MEALS_TOTALS, m_totals);
}

BOOL HMEAL::PreTranslateMessage(MSG* msg) {
  RelayToolTipMouse(m_toolTip, msg);
  return CPageFrameDlg::PreTranslateMessage(msg);
}

BOOL HMEAL::OnInitDialog() {
  CPageFrameDlg::OnInitDialog();
  SetUpIconButtons(*this, m_toolTip, kButtons, m_buttons);
  SetDlgItemText(IDC_MEALS_USER, theDataManager.CurrentUser.UserName);
  for (CListCtrl* list : {&m_items, &m_totals}) list->SetExtendedStyle(LVS_EX_FULLROWSELECT);
  // Both lists need their columns before ReloadMeals puts the first rows into them.
  InsertListColumns(m_items, kItemColumns);
  SizeListColumns(m_items);
  InsertListColumns(m_totals, kTotalColumns);
  SizeListColumns(m_totals);
  ReloadMeals();
  return TRUE;
}

// Everything is cleared before the first read, so a failed read leaves an empty page and not the
// rows of another meal. The answer tells whether meal k is shown; it stays true when only its
// items or totals could not be read.
bool HMEAL::ShowMeal(int k, bool descending) {
  m_meals.ResetContent();
  m_items.DeleteAllItems();
  m_totals.DeleteAllItems();
  std::vector<MealRec> meals;
  if (!datalayer::ReadMeals(meals)) {
    ShowDataLayerSentence(*this);
    return false;
  }
  // An empty selector answers -1 from GetCurSel, and an empty catalogue has no meal 0. Both end
  // here with m_meal left as it was.
  if (k < 0 || static_cast<std::size_t>(k) >= meals.size()) return false;
  m_meal = meals[static_cast<std::size_t>(k)];
  // Entry k of the selector must be meal k of the vector, since OnSelchangeMeal hands the
  // selector's index back as k.
  for (const MealRec& meal : meals) m_meals.AddString(meal.MealName);
  m_meals.SetCurSel(k);

  std::vector<MealItemRec> items;
  if (!datalayer::ReadMealItems(m_meal.MealID, items)) {
    ShowDataLayerSentence(*this);
    return true;
  }
  if (items.empty()) return true;
  // Inserting each row at 0 pushes the earlier ones down, so items read as A, B, C stand as C, B,
  // A; otherwise each row goes to the end.
  for (const MealItemRec& item : items) InsertMealItemRow(m_items, descending ? 0 : m_items.GetItemCount(), item);
  MealItemRec totals{};
  if (!theDataManager.FoodDatabase.GetMealTotals(totals, static_cast<short>(m_meal.MealID))) {
    ShowDataLayerSentence(*this);
  } else {
    // The editor opened next shows and compares the name as the totals row shows it.
    theDataManager.Calculator.CapitalizeName(m_meal.MealName, sizeof m_meal.MealName);
    const int row = m_totals.InsertItem(0, m_meal.MealName);
    int column = 1;
    for (float MealItemRec::*member : NutrientMembers<MealItemRec>::kList) {
      m_totals.SetItemText(row, column++, NumberAsText(totals.*member, 2).c_str());
    }
  }
  SizeListColumns(m_items);
  SizeListColumns(m_totals);
  return true;
}

void HMEAL::ReloadMeals() {
  const bool shown = ShowMeal(0, false);
  if (CWnd* edit = GetDlgItem(IDC_MEALS_EDIT)) edit->EnableWindow(shown ? TRUE : FALSE);
}

// A list that cannot be read is said by ShowMeal; no meal chosen shows none.
void HMEAL::OnSelchangeMeal() { (void)ShowMeal(m_meals.GetCurSel(), true); }

void HMEAL::RunEditor(int mode) {
  // The editor works on its own copy of the meal, read back after it closes whatever the button,
  // because its changes are stored at once. The reload then puts the first meal in its place, so
  // the copy lasts only when there is no meal to show.
  HMEALITEMEDIT editor(mode, m_meal);
  editor.DoModal();
  m_meal = editor.Meal();
  ReloadMeals();
}

void HMEAL::OnInsertMeal() { RunEditor(1); }
void HMEAL::OnEditMeal() { RunEditor(0); }

void HMEAL::OnDeleteMeal() {
  if (m_meals.GetCount() == 0 || m_meals.GetCurSel() < 0) {
    ShowErrorString(*this, kStrSelectMeal);
    return;
  }
  if (!AskYesNo(*this, kStrAskDelete)) return;
  if (!theDataManager.FoodDatabase.DeleteMeal(static_cast<short>(m_meal.MealID))) {
    ShowDataLayerSentence(*this);
    return;
  }
  ReloadMeals();
}

DialogTemplate HMEAL::Template() {
  DialogTemplate t = PageFrameTemplate(IDD_MEALS);
  constexpr DWORD kIconButton = kChild | WS_TABSTOP | BS_PUSHBUTTON;
  constexpr DWORD kList = kChild | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS;
  t.controls.push_back(Control(-1, WC_BUTTON, "Welcome!", 8, 4, 459, 30, kChild | BS_GROUPBOX));
  t.controls.push_back(Control(-1, WC_STATIC, "Current User Name:", 16, 18, 70, 8, kChild));
  t.controls.push_back(Control(IDC_MEALS_USER, WC_EDIT, "", 88, 16, 140, 12, kEdit | ES_READONLY));

  t.controls.push_back(Control(-1, WC_BUTTON, "Meal Database", 8, 38, 459, 248, kChild | BS_GROUPBOX));
  t.controls.push_back(Control(-1, WC_STATIC, "Meal Name:", 16, 56, 44, 8, kChild));
  t.controls.push_back(Control(IDC_MEALS_NAME, WC_COMBOBOX, "", 62, 54, 150, 100, kDropList));
  // The buttons stand at 375, 405 and 435; the last one ends at 459, level with the right edge of
  // the lists (16 + 443).
  int x = 375;
  for (int id : {IDC_MEALS_INSERT, IDC_MEALS_EDIT, IDC_MEALS_DELETE}) {
    t.controls.push_back(Control(id, WC_BUTTON, "", x, 48, 24, 24, kIconButton));
    x += 30;
  }
  t.controls.push_back(Control(-1, WC_STATIC, "Meal Items:", 16, 76, 80, 8, kChild));
  t.controls.push_back(Control(IDC_MEALS_ITEMS, WC_LISTVIEW, "", 16, 86, 443, 148, kList));
  t.controls.push_back(Control(-1, WC_STATIC, "Meal Information:", 16, 240, 80, 8, kChild));
  t.controls.push_back(Control(IDC_MEALS_TOTALS, WC_LISTVIEW, "", 16, 250, 443, 30, kList));
  return t;
}

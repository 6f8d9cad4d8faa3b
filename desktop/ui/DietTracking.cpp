/*
 * Runs two dialogs over the diet rows of TrackingDay in the current plan: one lists the day and
 * adds foods or meals, the other changes the amount and meal type of a single row. Changes go
 * through TrackingDayService, and the list is then redrawn from the day it answers with or,
 * without one, from a new read. Edit and Delete look up their row by list index in a fresh read,
 * so the list must keep the order of ReadDayRows. A food and a meal are alternatives: choosing one
 * clears the other and switches the two add buttons.
 */
#include "desktop/ui/DietTracking.h"

#include <cstring>
#include <vector>

#include "desktop/data/DataManager.h"
#include "desktop/data/ProfileRules.h"
#include "desktop/data/Nutrients.h"
#include "desktop/data/RecordLists.h"
#include "desktop/ui/DialogParts.h"
#include "desktop/ui/EditorFields.h"
#include "desktop/ui/PageFrame.h"
#include "desktop/ui/Search.h"
#include "desktop/ui/SharedState.h"
#include "desktop/ui/TemplateParts.h"
#include "desktop/ui/TrackingRows.h"

namespace {

// The character limit for the amount fields of both dialogs.
constexpr int kAmountChars = 29;
constexpr UINT kStrNoMealType = 40148;
constexpr UINT kStrAmountEmpty = 40150;
constexpr UINT kStrNoUnit = 40151;
constexpr UINT kStrNoCatalogue = 40152;
constexpr UINT kStrBadAmount = 40185;
constexpr UINT kStrSelectToDelete = 40024;
constexpr UINT kStrAskDelete = 40438;
constexpr UINT kStrSelectFirst = 40043;
constexpr UINT kStrRecordNotFound = 40016;
constexpr UINT kStrInvalidUnit = 40114;
// The edit dialog has its own sentence for a bad amount; the tracking dialog uses kStrBadAmount.
constexpr UINT kStrEditBadAmount = 40182;
constexpr UINT kStrAmountZero = 40023;
constexpr UINT kStrNoMealChosen = 40435;

// The amount and the nutrient edits in the nutrients' column order (desktop/data/Nutrients.h).
constexpr FoodFields kFoodFields = {
    IDC_DIET_AMOUNT,
    {IDC_DIET_CALORIES, IDC_DIET_FAT, IDC_DIET_SATURATED_FAT, IDC_DIET_PROTEIN, IDC_DIET_CARBOHYDRATES, IDC_DIET_FIBER,
     IDC_DIET_SUGAR, IDC_DIET_CHOLESTEROL, IDC_DIET_SODIUM},
};

constexpr IconButtonEntry kTrackingButtons[6] = {
    {IDC_DIET_ADD_MEAL, 205, 40241}, {IDC_DIET_ADD_FOOD, 205, 40242}, {IDC_DIET_SEARCH, 215, 40243},
    {IDC_DIET_PASTE, 252, 40244},    {IDC_DIET_EDIT, 206, 40239},     {IDC_DIET_DELETE, 207, 40240},
};
constexpr IconButtonEntry kCalculateButton[1] = {{IDC_EDIT_DIET_CALCULATE, 196, 40245}};

// Runs parallel to kDietFields: the heading at an index belongs to the field at the same index, so
// both tables change together.
constexpr ListColumn kDietColumns[] = {
    {"Name", 75},    {"MealType", 50}, {"Amount", 30},  {"Units", 50},   {"Cal(Cal)", 35},
    {"Fat(g)", 35},  {"S.Fat(g)", 35}, {"Prot(g)", 35}, {"Carb(g)", 35}, {"Fib(g)", 40},
    {"Sugar(g)", 40}, {"Chole(mg)", 35}, {"Na(mg)", 30},
};
// Passed to AppendDietItem for each row, and so decides which value lands under which heading of
// kDietColumns.
constexpr DietField kDietFields[] = {
    DietField::kName,    DietField::kMealType,      DietField::kAmount, DietField::kUnit,
    DietField::kCalories, DietField::kFat,          DietField::kSaturatedFat, DietField::kProtein,
    DietField::kCarbohydrates, DietField::kFiber,   DietField::kSugar,  DietField::kCholesterol,
    DietField::kSodium,
};

// The nutrient edits of both dialogs as laid out, with their labels and units.
struct NutrientEdit {
  // Both dialogs use the same control ids for their nutrient edits, which lets ShowNutrients and
  // this table serve either one.
  int id;
  const char* label;
  const char* unit;
};
constexpr NutrientEdit kNutrientLayout[] = {
    {IDC_DIET_CALORIES, "Calories:", "Cal"},         {IDC_DIET_FAT, "Fat:", "g"},
    {IDC_DIET_SATURATED_FAT, "Saturated Fat:", "g"}, {IDC_DIET_PROTEIN, "Protein:", "g"},
    {IDC_DIET_FIBER, "Fiber:", "g"},                 {IDC_DIET_CHOLESTEROL, "Cholesterol:", "mg"},
    {IDC_DIET_SODIUM, "Na:", "mg"},                  {IDC_DIET_CARBOHYDRATES, "Carbohydrates:", "g"},
    {IDC_DIET_SUGAR, "Sugar:", "g"},
};

// The record's nine nutrients, each as `shown(amount)` gives it, into the edits.
template <typename Record, typename Shown>
void ShowNutrients(CWnd& wnd, const Record& record, Shown shown) {
  // kList holds pointers to the record's members and must run in the same order as
  // kFoodFields.nutrients, because index i picks both the value and its edit. That order is not
  // the one on screen, where Fiber comes before Carbohydrates.
  for (std::size_t i = 0; i < kNutrientCount; ++i) {
    SetNumberField(wnd, kFoodFields.nutrients[i], shown(record.*NutrientMembers<Record>::kList[i]), 2);
  }
}
// For records whose amounts are shown as they stand, such as a meal's totals or a row already
// scaled to an amount.
template <typename Record>
void ShowNutrients(CWnd& wnd, const Record& record) {
  ShowNutrients(wnd, record, [](float amount) { return static_cast<double>(amount); });
}

// An id without a control in the dialog is passed over.
void Enable(CWnd& wnd, int id, bool on) {
  if (CWnd* item = wnd.GetDlgItem(id)) item->EnableWindow(on ? TRUE : FALSE);
}

// The day's diet rows of the current plan, in the order the daily database reads them; false
// (with the data layer's sentence left) when they cannot be read.
bool ReadDayRows(std::vector<DailyDietRec>& rows) {
  // The plan and the day are shared state read at each call, so a later call follows them if they
  // have changed in between.
  return datalayer::ReadDailyDiet(theDataManager.CurrentPlan.ProgramID, TrackingDay, rows);
}

// Callers turn the box index plus one into the stored meal type, so the names must come in the
// order breakfast, lunch, dinner, snack. Only the position counts; the two dialogs even spell the
// first name differently.
void AddMealTypes(CComboBox& box, const char* const (&names)[4]) {
  box.ResetContent();
  for (const char* name : names) box.AddString(name);
}

}  // namespace

// --- The tracking dialog ---

HDIETTRACKINGDIETIN::HDIETTRACKINGDIETIN()
    : CDialog(IDD_DIET_TRACKING, nullptr), m_choice(*this, m_groups, m_subs, m_foods, m_units, kFoodFields, "0.00") {}

// The meal type box has no entry here: its selection is read when one of the add buttons is
// clicked.
BEGIN_MESSAGE_MAP(HDIETTRACKINGDIETIN, CDialog)
  ON_CBN_SELCHANGE(IDC_DIET_GROUP, &HDIETTRACKINGDIETIN::OnCbnSelchangeFoodGroup)
  ON_CBN_SELCHANGE(IDC_DIET_SUBGROUP, &HDIETTRACKINGDIETIN::OnCbnSelchangeFoodSubgroup)
  ON_CBN_SELCHANGE(IDC_DIET_FOOD, &HDIETTRACKINGDIETIN::OnCbnSelchangeFood)
  ON_CBN_SELCHANGE(IDC_DIET_MEALS, &HDIETTRACKINGDIETIN::OnCbnSelchangeMeal)
  ON_CBN_SELCHANGE(IDC_DIET_UNIT, &HDIETTRACKINGDIETIN::OnCbnSelchangeUnit)
  ON_BN_CLICKED(IDC_DIET_ADD_MEAL, &HDIETTRACKINGDIETIN::OnBnClickedAddMeal)
  ON_BN_CLICKED(IDC_DIET_ADD_FOOD, &HDIETTRACKINGDIETIN::OnBnClickedAddFood)
  ON_BN_CLICKED(IDC_DIET_SEARCH, &HDIETTRACKINGDIETIN::OnBnClickedSearchFood)
  ON_BN_CLICKED(IDC_DIET_PASTE, &HDIETTRACKINGDIETIN::OnBnClickedPasteFood)
  ON_BN_CLICKED(IDC_DIET_DELETE, &HDIETTRACKINGDIETIN::OnBnClickedDelete)
  ON_BN_CLICKED(IDC_DIET_EDIT, &HDIETTRACKINGDIETIN::OnBnClickedEdit)
  ON_NOTIFY(LVN_ITEMCHANGED, IDC_DIET_LIST, &HDIETTRACKINGDIETIN::OnLvnItemchangedDietList)
END_MESSAGE_MAP()

void HDIETTRACKINGDIETIN::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_DIET_GROUP, m_groups);
  DDX_Control(dx, IDC_DIET_SUBGROUP, m_subs);
  DDX_Control(dx, IDC_DIET_FOOD, m_foods);
  DDX_Control(dx, IDC_DIET_MEALS, m_meals);
  DDX_Control(dx, IDC_DIET_MEAL_TYPE, m_mealTypes);
  DDX_Control(dx, IDC_DIET_UNIT, m_units);
  DDX_Control(dx, IDC_DIET_LIST, m_list);
}

// The tooltip gets the message before the base class, which may consume it.
BOOL HDIETTRACKINGDIETIN::PreTranslateMessage(MSG* msg) {
  RelayToolTipMouse(m_toolTip, msg);
  return CDialog::PreTranslateMessage(msg);
}

BOOL HDIETTRACKINGDIETIN::OnInitDialog() {
  // The base call runs DoDataExchange and so attaches the boxes and the list; everything below
  // relies on that.
  CDialog::OnInitDialog();
  PlaceDialog(*this, PageRect.right / 2 - 300, PageRect.bottom / 2 - 100, 588, 499);
  ForgetRow();
  SetUpIconButtons(*this, m_toolTip, kTrackingButtons, m_buttons);
  // Tested once, as the dialog opens.
  Enable(*this, IDC_DIET_PASTE, FoodClipboard.Copied != 0);

  m_choice.Clear();
  m_meals.ResetContent();
  AddMealTypes(m_mealTypes, {"BreakFast", "Lunch", "Dinner", "Snack"});
  m_mealTypes.SetCurSel(0);
  m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
  // A report list shows rows only under columns it has, so these go in before the first
  // RefreshDietList.
  InsertListColumns(m_list, kDietColumns);
  AutoSizeColumns();

  // A failed read has shown its sentence already.
  const PickResult picked = m_choice.Fill();
  // Without a catalogue the boxes for choosing a food or a meal are switched off and the meals are
  // not read. Other results of Fill go on to the meals.
  if (picked == PickResult::kFailed || picked == PickResult::kNoGroup) {
    if (picked == PickResult::kNoGroup) ShowErrorString(*this, kStrNoCatalogue);
    for (int id : {IDC_DIET_GROUP, IDC_DIET_SUBGROUP, IDC_DIET_FOOD, IDC_DIET_MEAL_TYPE, IDC_DIET_UNIT, IDC_DIET_MEALS}) {
      Enable(*this, id, false);
    }
    // The day's rows are still shown, and can still be edited and deleted.
    RefreshDietList();
    return FALSE;
  }

  std::vector<MealRec> meals;
  const bool read = datalayer::ReadMeals(meals);
  // Names are added in the order read, so a box index is also an index into the meals;
  // OnCbnSelchangeMeal counts on that.
  for (const MealRec& meal : meals) m_meals.AddString(DisplayName(meal.MealName).c_str());
  // Only makes the test for a meal below work. Nothing is selected in the box yet, and
  // OnBnClickedAddMeal requires a selection as well.
  if (!meals.empty()) m_meal = meals.front();
  if (!read) ShowDataLayerSentence(*this);
  // Without a meal there is nothing for Add Meal to add.
  if (m_meal.MealID == 0) Enable(*this, IDC_DIET_ADD_MEAL, false);

  RefreshDietList();
  return m_list.GetItemCount() > 0 ? TRUE : FALSE;
}

void HDIETTRACKINGDIETIN::AutoSizeColumns() { SizeListColumns(m_list); }

// When the read fails, the old rows and the remembered row stay as they are.
void HDIETTRACKINGDIETIN::RefreshDietList() {
  std::vector<DailyDietRec> rows;
  if (!ReadDayRows(rows)) {
    ShowDataLayerSentence(*this);
    return;
  }
  ShowRows(rows);
}

// Rows must come in the order of ReadDayRows, since Edit and Delete use the list index in a fresh
// read. The columns are sized after the rows are in, so that the new texts are there to be
// measured.
void HDIETTRACKINGDIETIN::ShowRows(const std::vector<DailyDietRec>& rows) {
  m_list.DeleteAllItems();
  for (const DailyDietRec& row : rows) AppendDietItem(m_list, row, kDietFields);
  AutoSizeColumns();
  // A remembered row would name whatever now stands at its index, with nothing shown selected.
  ForgetRow();
}

// When the answer is taken, its day is shown without another read. Otherwise the list is read
// again, so that it shows what is stored rather than what was asked for.
void HDIETTRACKINGDIETIN::TakeDay(datalayer::DayResult result, const datalayer::TrackedDay& day) {
  if (m_answered.Take(*this, result, day)) {
    ShowRows(day.foods);
  } else {
    RefreshDietList();
  }
}

// -1 stands for no row; Edit and Delete refuse any negative index.
void HDIETTRACKINGDIETIN::ForgetRow() { m_rowIndex = -1; }

// At most one add button is on at a time. Turning to a meal while MealID is 0 leaves both off.
void HDIETTRACKINGDIETIN::EnableAdding(bool food) {
  Enable(*this, IDC_DIET_ADD_FOOD, food);
  Enable(*this, IDC_DIET_ADD_MEAL, !food && m_meal.MealID != 0);
}

// The meal type is cleared too, so it must be picked again before Add Food accepts anything.
// Setting a selection from code sends no CBN_SELCHANGE, so OnCbnSelchangeMeal does not run from
// here.
void HDIETTRACKINGDIETIN::TurnToFood() {
  m_mealTypes.SetCurSel(-1);
  m_meals.SetCurSel(-1);
  EnableAdding(true);
}

// TurnToFood leaves the food boxes alone, so the index read after it is still the one the user
// picked.
void HDIETTRACKINGDIETIN::ChooseFoodLevel(PickLevel level, CComboBox& box) {
  TurnToFood();
  // The choice shows its own failure and the level left empty.
  (void)m_choice.Choose(level, box.GetCurSel());
}

void HDIETTRACKINGDIETIN::OnCbnSelchangeFoodGroup() { ChooseFoodLevel(PickLevel::kGroup, m_groups); }
void HDIETTRACKINGDIETIN::OnCbnSelchangeFoodSubgroup() { ChooseFoodLevel(PickLevel::kSub, m_subs); }
void HDIETTRACKINGDIETIN::OnCbnSelchangeFood() { ChooseFoodLevel(PickLevel::kItem, m_foods); }

// Does not turn to food: the meal, the meal type and the add buttons stay as they are.
void HDIETTRACKINGDIETIN::OnCbnSelchangeUnit() {
  if (!m_choice.ShowPerUnit(2)) ShowErrorString(*this, kStrBadAmount);
}

// The meals are read again and matched by position, as the box keeps names only. An index past the
// end, when fewer meals come back than are listed, is ignored.
void HDIETTRACKINGDIETIN::OnCbnSelchangeMeal() {
  const int k = m_meals.GetCurSel();
  if (k < 0) return;
  std::vector<MealRec> meals;
  if (!datalayer::ReadMeals(meals)) {
    ShowDataLayerSentence(*this);
    return;
  }
  if (static_cast<std::size_t>(k) >= meals.size()) return;
  m_meal = meals[static_cast<std::size_t>(k)];
  // The meal type goes with the food boxes, so it has to be chosen after the meal; Add Meal
  // refuses without it.
  for (CComboBox* box : {&m_groups, &m_subs, &m_foods, &m_mealTypes, &m_units}) box->SetCurSel(-1);
  Enable(*this, IDC_DIET_AMOUNT, true);
  SetDlgItemText(IDC_DIET_AMOUNT, "");
  EnableAdding(false);
  MealItemRec totals{};
  // If the totals cannot be read, the meal stays chosen and can still be added; the nutrient edits
  // keep their earlier figures.
  if (!theDataManager.FoodDatabase.GetMealTotals(totals, static_cast<short>(m_meal.MealID))) {
    ShowDataLayerSentence(*this);
    return;
  }
  ShowNutrients(*this, totals);
}

// The checks run from the meal type through the amount and the unit to the portion, and the first
// to fail ends the attempt with nothing stored. The service is called only after all of them pass.
void HDIETTRACKINGDIETIN::OnBnClickedAddFood() {
  const int mealType = m_mealTypes.GetCurSel();
  if (mealType < 0) {
    ShowErrorString(*this, kStrNoMealType);
    return;
  }
  if (FieldText(*this, IDC_DIET_AMOUNT, kAmountChars).empty()) {
    ShowErrorString(*this, kStrAmountEmpty);
    return;
  }
  WORD unit = 0;
  // A missing food and a missing unit share one sentence.
  if (!m_choice.HasFood() || !m_choice.SelectedUnit(unit)) {
    ShowErrorString(*this, kStrNoUnit);
    return;
  }
  double amount = 0;
  if (!ReadNumberField(*this, IDC_DIET_AMOUNT, kAmountChars, amount, nullptr)) {
    ShowErrorString(*this, kStrBadAmount);
    return;
  }
  DailyDietRec row{};
  // Fills the zeroed row from the food, unit and amount; the meal type is not part of that and is
  // set afterwards, so that index 2, Dinner, is stored as 3.
  if (!TakeFoodPortion(*this, row, m_choice.Food(), unit, amount)) return;
  row.DietMealType = static_cast<WORD>(mealType + 1);
  datalayer::TrackedDay day;
  // The service fills the day while the arguments are being evaluated. This works in whatever
  // order that happens because TakeDay takes the day by reference; taken by value, it could be
  // copied while still empty.
  TakeDay(TrackingDayService().AddFood(row, day), day);
}

void HDIETTRACKINGDIETIN::OnBnClickedAddMeal() {
  const int mealType = m_mealTypes.GetCurSel();
  if (mealType < 0) {
    ShowErrorString(*this, kStrNoMealType);
    return;
  }
  // Only a meal the person chose in the list is added, never the one read first for the list.
  if (m_meals.GetCurSel() < 0 || m_meal.MealID == 0) {
    ShowErrorString(*this, kStrNoMealChosen);
    return;
  }
  const double zero = 0;
  double amount = 0;
  if (!ReadNumberField(*this, IDC_DIET_AMOUNT, kAmountChars, amount, &zero)) {
    ShowErrorString(*this, kStrBadAmount);
    return;
  }
  datalayer::TrackedDay day;
  TakeDay(TrackingDayService().AddMeal(static_cast<WORD>(mealType + 1), static_cast<short>(m_meal.MealID), day), day);
}

// A search without a result returns before TurnToFood, so a chosen meal and meal type survive it.
void HDIETTRACKINGDIETIN::OnBnClickedSearchFood() {
  FoodRec found{};
  if (!SearchFoods(found)) return;
  TurnToFood();
  // The choice shows its own failure and the level left empty.
  (void)m_choice.Position(found);
}

void HDIETTRACKINGDIETIN::OnBnClickedPasteFood() {
  // An empty clipboard leaves the meal and meal type as they were.
  if (m_choice.PasteClipboardFood()) TurnToFood();
}

void HDIETTRACKINGDIETIN::OnLvnItemchangedDietList(NMHDR* header, LRESULT* result) {
  const auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
  // The notification also comes for a row losing its selection. Without this test, a move from row
  // 2 to row 4 could leave row 2 remembered.
  if ((change->uNewState & LVIS_SELECTED) != 0) m_rowIndex = change->iItem;
  *result = 0;
}

// The list rows carry no record, so the day is read again and the remembered index picks the row
// from it. The question comes before the read, which keeps the rows as fresh as possible for the
// removal.
void HDIETTRACKINGDIETIN::OnBnClickedDelete() {
  if (m_rowIndex < 0) {
    ShowErrorString(*this, kStrSelectToDelete);
    return;
  }
  if (!AskYesNo(*this, kStrAskDelete)) return;
  std::vector<DailyDietRec> rows;
  if (!ReadDayRows(rows)) {
    ShowDataLayerSentence(*this);
    return;
  }
  // With three rows read, an index of 3 or more has no row. The list is out of date then and is
  // read again.
  if (static_cast<std::size_t>(m_rowIndex) >= rows.size()) {
    ShowErrorString(*this, kStrRecordNotFound);
    RefreshDietList();
    return;
  }
  datalayer::TrackedDay day;
  TakeDay(TrackingDayService().RemoveFood(rows[static_cast<std::size_t>(m_rowIndex)], day), day);
}

// Finds the row in the same way as Delete and hands it to the edit dialog. The rows read here
// outlive the dialog.
void HDIETTRACKINGDIETIN::OnBnClickedEdit() {
  if (m_rowIndex < 0) {
    ShowErrorString(*this, kStrSelectFirst);
    return;
  }
  std::vector<DailyDietRec> rows;
  if (!ReadDayRows(rows)) {
    ShowDataLayerSentence(*this);
    return;
  }
  if (static_cast<std::size_t>(m_rowIndex) >= rows.size()) {
    ShowErrorString(*this, kStrRecordNotFound);
    return;
  }
  HEDITDAILYDIET edit(rows[static_cast<std::size_t>(m_rowIndex)]);
  edit.DoModal();
  // Takes over what the edit dialog was answered before the list is redrawn. If that holds a day,
  // it is shown directly; if not, the rows are read again.
  m_answered.Follow(edit.Answered());
  if (const datalayer::TrackedDay* day = edit.Answered().Day()) {
    ShowRows(day->foods);
  } else {
    RefreshDietList();
  }
}

DialogTemplate HDIETTRACKINGDIETIN::Template() {
  DialogTemplate t;
  t.id = IDD_DIET_TRACKING;
  t.caption = "Daily Diet Tracking";
  t.cx = 400;
  t.cy = 293;
  constexpr DWORD kList = kDropList;
  constexpr DWORD kShown = kEdit | ES_RIGHT | ES_READONLY;
  constexpr DWORD kIconButton = kChild | WS_TABSTOP | BS_PUSHBUTTON;
  // The shift of 2 centres the 8-unit text on a 12-unit field given the same y.
  auto label = [&](const char* text, int x, int y, int cx) {
    t.controls.push_back(Control(-1, WC_STATIC, text, x, y + 2, cx, 8, kChild));
  };
  // The food and the meal on the left, in lists wide enough for names as long as they are stored;
  // how much of it on the right.
  label("Food Group:", 8, 10, 56);
  t.controls.push_back(Control(IDC_DIET_GROUP, WC_COMBOBOX, "", 66, 10, 140, 100, kList));
  label("Food Subgroup:", 8, 28, 56);
  t.controls.push_back(Control(IDC_DIET_SUBGROUP, WC_COMBOBOX, "", 66, 28, 140, 100, kList));
  label("Food Item:", 8, 46, 56);
  t.controls.push_back(Control(IDC_DIET_FOOD, WC_COMBOBOX, "", 66, 46, 140, 100, kList));
  label("Meals:", 8, 70, 56);
  t.controls.push_back(Control(IDC_DIET_MEALS, WC_COMBOBOX, "", 66, 70, 140, 100, kList));
  t.controls.push_back(Control(IDC_DIET_SEARCH, WC_BUTTON, "", 212, 10, 24, 24, kIconButton));
  t.controls.push_back(Control(IDC_DIET_PASTE, WC_BUTTON, "", 240, 10, 24, 24, kIconButton));
  t.controls.push_back(Control(IDC_DIET_ADD_MEAL, WC_BUTTON, "", 212, 64, 24, 24, kIconButton));
  label("Meal Type:", 270, 10, 44);
  t.controls.push_back(Control(IDC_DIET_MEAL_TYPE, WC_COMBOBOX, "", 316, 10, 76, 60, kList));
  label("Unit:", 270, 28, 44);
  t.controls.push_back(Control(IDC_DIET_UNIT, WC_COMBOBOX, "", 316, 28, 76, 80, kList));
  label("Amount:", 270, 46, 44);
  t.controls.push_back(Control(IDC_DIET_AMOUNT, WC_EDIT, "", 316, 46, 48, 12, kEdit | ES_RIGHT));
  t.controls.push_back(Control(IDC_DIET_ADD_FOOD, WC_BUTTON, "", 368, 64, 24, 24, kIconButton));

  t.controls.push_back(Control(-1, WC_BUTTON, "Nutrients", 6, 94, 388, 62, kChild | BS_GROUPBOX));
  // Fills row by row, unlike the edit dialog, which fills by columns. Fiber, at index 4, gets
  // column 1 and row 1: x = 12 + 126 = 138, y = 106 + 16 = 122.
  for (int i = 0; i < 9; ++i) {
    const int x = 12 + (i % 3) * 126;
    const int y = 106 + (i / 3) * 16;
    label(kNutrientLayout[i].label, x, y, 54);
    t.controls.push_back(Control(kNutrientLayout[i].id, WC_EDIT, "", x + 56, y, 46, 12, kShown));
    label(kNutrientLayout[i].unit, x + 105, y, 16);
  }

  label("Diet Tracking:", 8, 160, 80);
  // The selected row stays marked while the focus is on Edit or Delete, so the user sees which row
  // they act on.
  t.controls.push_back(Control(IDC_DIET_LIST, WC_LISTVIEW, "", 8, 172, 352, 94,
                               kChild | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS));
  t.controls.push_back(Control(IDC_DIET_EDIT, WC_BUTTON, "", 368, 172, 24, 24, kIconButton));
  t.controls.push_back(Control(IDC_DIET_DELETE, WC_BUTTON, "", 368, 202, 24, 24, kIconButton));
  AddOkCancel(t, 273);
  return t;
}

// --- The edit dialog ---

BEGIN_MESSAGE_MAP(HEDITDAILYDIET, CDialog)
  ON_BN_CLICKED(IDC_EDIT_DIET_CALCULATE, &HEDITDAILYDIET::OnBnClickedCalculate)
END_MESSAGE_MAP()

void HEDITDAILYDIET::DoDataExchange(CDataExchange* dx) {
  // Only the two combo boxes get members; the name, the amount and the nutrients are reached by
  // control id.
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_EDIT_DIET_MEAL_TYPE, m_mealTypes);
  DDX_Control(dx, IDC_EDIT_DIET_UNIT, m_units);
}

BOOL HEDITDAILYDIET::PreTranslateMessage(MSG* msg) {
  RelayToolTipMouse(m_toolTip, msg);
  return CDialog::PreTranslateMessage(msg);
}

BOOL HEDITDAILYDIET::OnInitDialog() {
  CDialog::OnInitDialog();
  // Placed by the corner of PageRect and sized in pixels, which replaces the size given in the
  // template.
  MoveWindow(PageRect.left + 200, PageRect.top + 200, 368, 307);
  SetUpIconButtons(*this, m_toolTip, kCalculateButton, m_calculate, IconButtonLook{16});
  m_mealTypes.ResetContent();
  m_units.ResetContent();
  const DailyDietRec& row = m_row;
  // A program id of 0 marks a row with nothing to edit. OK stays enabled, but the unit box was
  // just emptied, so OnOK refuses for want of a unit and only Cancel closes the dialog.
  if (row.DietProgramID == 0) {
    for (int id : {IDC_EDIT_DIET_AMOUNT, IDC_EDIT_DIET_UNIT, IDC_EDIT_DIET_MEAL_TYPE, IDC_EDIT_DIET_CALCULATE}) {
      Enable(*this, id, false);
    }
    return FALSE;
  }
  AddMealTypes(m_mealTypes, {"Breakfast", "Lunch", "Dinner", "Snack"});
  // Stored types 1 to 4 become indexes 0 to 3, so 3 selects Dinner. A stored 0 gives -1, which
  // selects nothing, and OnOK then asks for a meal type.
  m_mealTypes.SetCurSel(row.DietMealType - 1);
  SetDlgItemText(IDC_EDIT_DIET_NAME, row.DietFoodName);
  // FillUnits hands back the unit family and its size as well; only its answer is used here.
  const UnitRec* family = nullptr;
  int size = 0;
  // A unit outside the table selects nothing: Calculate and OK then refuse it.
  if (!FillUnits(m_units, row.Units, family, size)) m_units.SetCurSel(-1);
  SetNumberField(*this, IDC_EDIT_DIET_AMOUNT, row.DietQuantity, 2);
  ShowNutrients(*this, row);
  return TRUE;
}

// True only for an amount the row can be rescaled to. Zero is tested before IsFoodAmount so that
// it gets its own sentence rather than the general one. Calculate and OK both come through here
// and so accept the same amounts.
bool HEDITDAILYDIET::ReadAmount(double& amount) {
  const double zero = 0;
  // The stored amounts are per the row's quantity: a row of none has no amount per unit.
  if (!ReadNumberField(*this, IDC_EDIT_DIET_AMOUNT, kAmountChars, amount, &zero) ||
      m_row.DietQuantity == 0.0f) {
    ShowErrorString(*this, kStrEditBadAmount);
    return false;
  }
  // A row of amount 0 would keep no amount per unit for any later edit.
  if (IsZeroAmount(amount)) {
    ShowErrorString(*this, kStrAmountZero);
    return false;
  }
  if (!IsFoodAmount(amount)) {
    ShowErrorString(*this, kStrEditBadAmount);
    return false;
  }
  return true;
}

// Shows the figures for the typed amount and stores nothing. They are worked out from m_row, not
// from the edits, so the rounding to two decimals does not build up when it is pressed again.
void HEDITDAILYDIET::OnBnClickedCalculate() {
  if (m_units.GetCurSel() < 0) {
    ShowErrorString(*this, kStrInvalidUnit);
    return;
  }
  double amount = 0;
  if (!ReadAmount(amount)) return;
  ShowNutrients(*this, datalayer::DayService::FoodRowForAmount(m_row, amount));
}

// Replaces the base handler, so the dialog stays open until a check passes or it is cancelled. The
// service gets the row and the new amount rather than the figures shown, so Calculate need not be
// pressed first.
void HEDITDAILYDIET::OnOK() {
  if (m_units.GetCurSel() < 0) {
    ShowErrorString(*this, kStrInvalidUnit);
    return;
  }
  const int mealType = m_mealTypes.GetCurSel();
  if (mealType < 0) {
    ShowErrorString(*this, kStrNoMealType);
    return;
  }
  double amount = 0;
  if (!ReadAmount(amount)) return;
  datalayer::TrackedDay day;
  // A refused change is said; the dialog closes either way.
  (void)m_answered.Take(*this, TrackingDayService().EditFood(m_row, amount, static_cast<WORD>(mealType + 1), day), day);
  EndDialog(IDOK);
}

DialogTemplate HEDITDAILYDIET::Template() {
  DialogTemplate t;
  t.id = IDD_EDIT_DAILY_DIET;
  t.caption = "Edit Daily Diet";
  t.cx = 232;
  t.cy = 178;
  t.fontName = "MS Shell Dlg";
  t.fontSize = 8;
  auto label = [&](const char* text, int x, int y, int cx) {
    t.controls.push_back(Control(-1, WC_STATIC, text, x, y + 2, cx, 8, kChild));
  };
  label("Food Item Name:", 8, 8, 60);
  t.controls.push_back(Control(IDC_EDIT_DIET_NAME, WC_EDIT, "", 70, 8, 154, 12, kEdit | ES_READONLY));
  label("Meal Type:", 8, 26, 60);
  t.controls.push_back(Control(IDC_EDIT_DIET_MEAL_TYPE, WC_COMBOBOX, "", 70, 26, 80, 60, kDropList));
  label("Unit:", 8, 44, 60);
  // Disabled, so the unit is shown but cannot be changed; only the amount and the meal type can be
  // edited.
  t.controls.push_back(Control(IDC_EDIT_DIET_UNIT, WC_COMBOBOX, "", 70, 44, 80, 80, kDropList | WS_DISABLED));
  label("Amount:", 8, 62, 60);
  t.controls.push_back(Control(IDC_EDIT_DIET_AMOUNT, WC_EDIT, "", 70, 62, 50, 12, kEdit | ES_RIGHT));
  t.controls.push_back(Control(IDC_EDIT_DIET_CALCULATE, WC_BUTTON, "", 126, 60, 16, 16, kChild | WS_TABSTOP | BS_PUSHBUTTON));

  // Five rows go into the first column and four into the second. Sodium, at index 6, gets column 1
  // and row 1: x = 6 + 114 = 120, y = 84 + 14 = 98. The lowest edit ends at 84 + 56 + 12 = 152,
  // above the 160 passed to AddOkCancel.
  for (int i = 0; i < 9; ++i) {
    const int x = 6 + (i / 5) * 114;
    const int y = 84 + (i % 5) * 14;
    label(kNutrientLayout[i].label, x, y, 52);
    t.controls.push_back(Control(kNutrientLayout[i].id, WC_EDIT, "", x + 54, y, 36, 12, kEdit | ES_RIGHT | ES_READONLY));
    label(kNutrientLayout[i].unit, x + 93, y, 16);
  }
  AddOkCancel(t, 160);
  return t;
}

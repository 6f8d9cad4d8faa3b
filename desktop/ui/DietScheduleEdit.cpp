#include "desktop/ui/DietScheduleEdit.h"

#include <array>
#include <cstring>

#include "desktop/data/DataManager.h"
#include "desktop/data/Nutrients.h"
#include "desktop/ui/DialogParts.h"
#include "desktop/ui/EditorFields.h"
#include "desktop/ui/PageFrame.h"
#include "desktop/ui/ScheduleHeaderFields.h"
#include "desktop/ui/ScheduleRows.h"
#include "desktop/ui/Search.h"
#include "desktop/ui/SharedState.h"
#include "desktop/ui/TemplateParts.h"

namespace {

constexpr int kNumberChars = 9;
// Column 0 of a chosen row, as the row shows it, with room for the terminator.
constexpr std::size_t kRowNameChars = 47;
// The nutrients of one unit, after a unit change, are shown to six decimals.
constexpr int kPerUnitDecimals = 6;

constexpr UINT kStrFoodIncomplete = 40022;
constexpr UINT kStrSelectToDelete = 40024;
constexpr UINT kStrDayBeyondPeriod = 40039;
constexpr UINT kStrNameEmpty = 40068;
constexpr UINT kStrPeriodEmpty = 40069;
constexpr UINT kStrBadAmount = 40185;
constexpr UINT kStrBadDay = 40198;
constexpr UINT kStrDuplicate = 40426;
constexpr UINT kStrNotChanged = 40437;
constexpr UINT kStrAskDelete = 40440;
constexpr char kRecordNotFound[] = "Record Haven't Found";

constexpr ScheduleHeaderIds kHeader = {IDC_DIETSCHED_EDIT_NAME, IDC_DIETSCHED_EDIT_PERIOD, IDC_DIETSCHED_EDIT_WEEKLY};
constexpr const char* kMealTypes[] = {"BreakFast", "Lunch", "Dinner", "Snack"};

// The amount and the nutrient fields in the nutrients' column order (desktop/data/Nutrients.h).
constexpr FoodFields kFoodFields = {
    IDC_DIETSCHED_EDIT_AMOUNT,
    {IDC_DIETSCHED_EDIT_CALORIES, IDC_DIETSCHED_EDIT_FAT, IDC_DIETSCHED_EDIT_SATURATED_FAT, IDC_DIETSCHED_EDIT_PROTEIN,
     IDC_DIETSCHED_EDIT_CARBOHYDRATES, IDC_DIETSCHED_EDIT_FIBER, IDC_DIETSCHED_EDIT_SUGAR,
     IDC_DIETSCHED_EDIT_CHOLESTEROL, IDC_DIETSCHED_EDIT_SODIUM}};

constexpr IconButtonEntry kButtons[6] = {
    {IDC_DIETSCHED_EDIT_INSERT, 205, 40402}, {IDC_DIETSCHED_EDIT_UPDATE, 206, 40403},
    {IDC_DIETSCHED_EDIT_ADD, 205, 40404},    {IDC_DIETSCHED_EDIT_REMOVE, 207, 40405},
    {IDC_DIETSCHED_EDIT_SEARCH, 215, 40406}, {IDC_DIETSCHED_EDIT_PASTE, 252, 40407},
};

constexpr ListColumn kItemColumns[] = {
    {"Name", 50},    {"DayNo", 50},   {"MealType", 50}, {"Quantity", 30}, {"Units", 30},
    {"Cal(Cal)", 50}, {"Fat(g)", 50}, {"S.Fat(g)", 50}, {"Prot(g)", 50},  {"Carb(g)", 50},
    {"Fib(g)", 50},  {"Sugar(g)", 50}, {"Chole(mg)", 50}, {"Na(mg)", 50},
};

struct NutrientField {
  int id;
  const char* label;
  const char* unit;
};
// As laid out, column by column.
constexpr NutrientField kNutrientLayout[] = {
    {IDC_DIETSCHED_EDIT_CALORIES, "Calories:", "Cal"},
    {IDC_DIETSCHED_EDIT_FAT, "Fat:", "g"},
    {IDC_DIETSCHED_EDIT_SATURATED_FAT, "Saturated Fat:", "g"},
    {IDC_DIETSCHED_EDIT_PROTEIN, "Protein:", "g"},
    {IDC_DIETSCHED_EDIT_FIBER, "Fiber:", "g"},
    {IDC_DIETSCHED_EDIT_CHOLESTEROL, "Cholesterol:", "mg"},
    {IDC_DIETSCHED_EDIT_SODIUM, "Na:", "mg"},
    {IDC_DIETSCHED_EDIT_CARBOHYDRATES, "Carbohydrates:", "g"},
    {IDC_DIETSCHED_EDIT_SUGAR, "Sugar:", "g"},
};

template <std::size_t N>
std::string StoredText(const char (&text)[N]) {
  return std::string(text, strnlen(text, N));
}

}  // namespace

HDIETSCHEDIT::HDIETSCHEDIT()
    : CDialog(IDD_DIET_SCHEDULE_EDIT, nullptr), m_choice(*this, m_groups, m_subs, m_foods, m_units, kFoodFields) {}

BEGIN_MESSAGE_MAP(HDIETSCHEDIT, CDialog)
  ON_BN_CLICKED(IDC_DIETSCHED_EDIT_INSERT, &HDIETSCHEDIT::OnInsertSchedule)
  ON_BN_CLICKED(IDC_DIETSCHED_EDIT_UPDATE, &HDIETSCHEDIT::OnUpdateSchedule)
  ON_BN_CLICKED(IDC_DIETSCHED_EDIT_WEEKLY, &HDIETSCHEDIT::OnWeeklyClicked)
  ON_CBN_SELCHANGE(IDC_DIETSCHED_EDIT_GROUP, &HDIETSCHEDIT::OnSelchangeGroup)
  ON_CBN_SELCHANGE(IDC_DIETSCHED_EDIT_SUBGROUP, &HDIETSCHEDIT::OnSelchangeSubGroup)
  ON_CBN_SELCHANGE(IDC_DIETSCHED_EDIT_FOOD, &HDIETSCHEDIT::OnSelchangeFood)
  ON_CBN_SELCHANGE(IDC_DIETSCHED_EDIT_UNIT, &HDIETSCHEDIT::OnSelchangeUnits)
  ON_CBN_SELCHANGE(IDC_DIETSCHED_EDIT_MEAL_TYPE, &HDIETSCHEDIT::OnSelchangeMealType)
  ON_BN_CLICKED(IDC_DIETSCHED_EDIT_ADD, &HDIETSCHEDIT::OnAddFood)
  ON_BN_CLICKED(IDC_DIETSCHED_EDIT_REMOVE, &HDIETSCHEDIT::OnRemoveFood)
  ON_BN_CLICKED(IDC_DIETSCHED_EDIT_SEARCH, &HDIETSCHEDIT::OnSearchFood)
  ON_BN_CLICKED(IDC_DIETSCHED_EDIT_PASTE, &HDIETSCHEDIT::OnPasteFood)
  ON_NOTIFY(LVN_ITEMCHANGED, IDC_DIETSCHED_EDIT_LIST, &HDIETSCHEDIT::OnItemchangedItemList)
END_MESSAGE_MAP()

void HDIETSCHEDIT::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_DIETSCHED_EDIT_GROUP, m_groups);
  DDX_Control(dx, IDC_DIETSCHED_EDIT_SUBGROUP, m_subs);
  DDX_Control(dx, IDC_DIETSCHED_EDIT_FOOD, m_foods);
  DDX_Control(dx, IDC_DIETSCHED_EDIT_UNIT, m_units);
  DDX_Control(dx, IDC_DIETSCHED_EDIT_MEAL_TYPE, m_mealTypes);
  DDX_Control(dx, IDC_DIETSCHED_EDIT_LIST, m_list);
}

BOOL HDIETSCHEDIT::PreTranslateMessage(MSG* msg) {
  RelayToolTipMouse(m_toolTip, msg);
  return CDialog::PreTranslateMessage(msg);
}

BOOL HDIETSCHEDIT::OnInitDialog() {
  CDialog::OnInitDialog();
  const CRect& page = PageRect;
  PlaceDialog(*this, (page.left + page.right) / 2 - 200, (page.top + page.bottom) / 2 - 200, page.right - page.left,
              page.bottom - page.top);
  m_mode = ScheduleEditMode;
  ForgetRow();
  SetUpIconButtons(*this, m_toolTip, kButtons, m_buttons);
  EnableControls(*this, {IDC_DIETSCHED_EDIT_PASTE}, FoodClipboard.Copied != 0);

  m_choice.Clear();
  for (int id : {IDC_DIETSCHED_EDIT_NAME, IDC_DIETSCHED_EDIT_PERIOD, IDC_DIETSCHED_EDIT_DAY}) SetDlgItemText(id, "");
  m_mealTypes.ResetContent();
  for (const char* name : kMealTypes) m_mealTypes.AddString(name);
  m_mealType = 0;
  m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
  InsertListColumns(m_list, kItemColumns);
  SizeListColumns(m_list);

  SetDlgItemText(IDC_DIETSCHED_EDIT_NAME, StoredText(CurrentDietSchedule.ScheduleName).c_str());

  if (m_mode == kScheduleInsert) {
    EnableControls(*this,
                   {IDC_DIETSCHED_EDIT_FOOD, IDC_DIETSCHED_EDIT_SUBGROUP, IDC_DIETSCHED_EDIT_GROUP,
                    IDC_DIETSCHED_EDIT_UNIT, IDC_DIETSCHED_EDIT_MEAL_TYPE, IDC_DIETSCHED_EDIT_DAY,
                    IDC_DIETSCHED_EDIT_AMOUNT, IDC_DIETSCHED_EDIT_LIST, IDC_DIETSCHED_EDIT_UPDATE,
                    IDC_DIETSCHED_EDIT_REMOVE, IDC_DIETSCHED_EDIT_ADD, IDC_DIETSCHED_EDIT_SEARCH,
                    IDC_DIETSCHED_EDIT_PASTE},
                   false);
    for (int id : kFoodFields.nutrients) EnableControls(*this, {id}, false);
    SetDlgItemText(IDC_DIETSCHED_EDIT_NAME, "");
    return TRUE;
  }

  EnableControls(*this, {IDC_DIETSCHED_EDIT_INSERT}, false);
  SetNumberField(*this, IDC_DIETSCHED_EDIT_PERIOD, CurrentDietSchedule.Frequency, 2);
  CheckDlgButton(IDC_DIETSCHED_EDIT_WEEKLY, CurrentDietSchedule.WeeklySchedule != 0 ? BST_CHECKED : BST_UNCHECKED);
  // A weekly schedule keeps its seven days, as when the box is ticked here.
  EnableControls(*this, {IDC_DIETSCHED_EDIT_PERIOD}, CurrentDietSchedule.WeeklySchedule == 0);
  (void)m_choice.Fill();

  std::vector<DietScheduleItemRec> items;
  if (!ReadDietScheduleItems(CurrentDietSchedule.ScheduleID, items)) {
    ShowDataLayerSentence(*this);
    return TRUE;
  }
  for (const DietScheduleItemRec& item : items) AppendItem(item);
  SizeListColumns(m_list);
  return TRUE;
}

void HDIETSCHEDIT::ForgetRow() {
  m_row = -1;
  m_rowName.clear();
  // No row stays shown chosen, so that a click on any row chooses it again.
  if (m_list.GetSafeHwnd()) m_list.SetItemState(-1, 0, LVIS_SELECTED);
}

void HDIETSCHEDIT::AppendItem(const DietScheduleItemRec& item) {
  AppendDietScheduleItem(m_list, item);
  m_items.push_back(item);
}

// --- The schedule itself ---

void HDIETSCHEDIT::OnInsertSchedule() {
  if (TypedScheduleName(*this, kHeader).empty()) {
    ShowErrorString(*this, kStrNameEmpty);
    return;
  }
  if (FieldText(*this, IDC_DIETSCHED_EDIT_PERIOD, kNumberChars).empty()) {
    ShowErrorString(*this, kStrPeriodEmpty);
    return;
  }
  TypedSchedule typed;
  if (!ReadTypedSchedule(*this, kHeader, typed)) return;
  DietScheduleRec schedule{};
  TakeTypedSchedule(schedule, typed);
  if (!StoreSchedule(*this, datalayer::InsertSchedule, datalayer::kDietScheduleShape, schedule,
                     CurrentDietSchedule)) {
    return;
  }
  EndDialog(IDOK);
}

void HDIETSCHEDIT::OnUpdateSchedule() {
  TypedSchedule typed;
  if (!ReadTypedSchedule(*this, kHeader, typed)) return;
  if (typed.name.empty() || TypedAsStored(CurrentDietSchedule, typed)) {
    ShowErrorString(*this, kStrNotChanged);
    return;
  }
  DietScheduleRec schedule = CurrentDietSchedule;
  TakeTypedSchedule(schedule, typed);
  if (!StoreSchedule(*this, datalayer::UpdateSchedule, datalayer::kDietScheduleShape, schedule,
                     CurrentDietSchedule)) {
    return;
  }
  EndDialog(IDOK);
}

void HDIETSCHEDIT::OnWeeklyClicked() {
  ShowWeeklyPeriod(*this, kHeader, IsDlgButtonChecked(IDC_DIETSCHED_EDIT_WEEKLY) == BST_CHECKED);
}

void HDIETSCHEDIT::OnOK() {
  // The items are stored as they are added; a name typed in edit mode is stored by Update only.
  if (m_mode != kScheduleInsert || TypedScheduleName(*this, kHeader) == StoredText(CurrentDietSchedule.ScheduleName)) {
    EndDialog(IDOK);
    return;
  }
  OnInsertSchedule();
}

// --- The food ---

void HDIETSCHEDIT::OnSelchangeGroup() { (void)m_choice.Choose(PickLevel::kGroup, m_groups.GetCurSel()); }
void HDIETSCHEDIT::OnSelchangeSubGroup() { (void)m_choice.Choose(PickLevel::kSub, m_subs.GetCurSel()); }
void HDIETSCHEDIT::OnSelchangeFood() { (void)m_choice.Choose(PickLevel::kItem, m_foods.GetCurSel()); }

void HDIETSCHEDIT::OnSelchangeUnits() {
  if (!m_choice.ShowPerUnit(kPerUnitDecimals)) ShowErrorString(*this, kStrBadAmount);
}

void HDIETSCHEDIT::OnSelchangeMealType() {
  const int k = m_mealTypes.GetCurSel();
  m_mealType = k < 0 ? 0 : static_cast<WORD>(k + 1);
}

void HDIETSCHEDIT::OnSearchFood() {
  FoodRec found{};
  if (SearchFoods(found)) (void)m_choice.Position(found);
}

void HDIETSCHEDIT::OnPasteFood() { m_choice.PasteClipboardFood(); }

// --- The items ---

void HDIETSCHEDIT::OnAddFood() {
  WORD unit = 0;
  if (m_groups.GetCurSel() < 0 || m_subs.GetCurSel() < 0 || m_foods.GetCurSel() < 0 || !m_choice.HasFood() ||
      FieldText(*this, IDC_DIETSCHED_EDIT_AMOUNT, kNumberChars).empty() ||
      FieldText(*this, IDC_DIETSCHED_EDIT_DAY, kNumberChars).empty() || m_mealType == 0 ||
      !m_choice.SelectedUnit(unit)) {
    ShowErrorString(*this, kStrFoodIncomplete);
    return;
  }
  WORD day = 0;
  if (!ReadCountField(*this, IDC_DIETSCHED_EDIT_DAY, kNumberChars, day)) {
    ShowErrorString(*this, kStrBadDay);
    return;
  }
  if (day > CurrentDietSchedule.Frequency) {
    ShowErrorString(*this, kStrDayBeyondPeriod);
    return;
  }
  double amount = 0;
  if (!ReadNumberField(*this, IDC_DIETSCHED_EDIT_AMOUNT, kNumberChars, amount, nullptr)) {
    ShowErrorString(*this, kStrBadAmount);
    return;
  }
  DietScheduleItemRec item{};
  // A schedule may take a portion away from a day: negative amounts stand.
  if (!TakeFoodPortion(*this, item, m_choice.Food(), unit, amount, AmountSign::kEitherSign)) return;
  item.ScheduleID = CurrentDietSchedule.ScheduleID;
  item.DayNo = day;
  item.MealType = m_mealType;
  CUserDB& users = theDataManager.UserDatabase;
  CNoxRecordset rs;
  std::vector<DietScheduleItemRec> sameMeal;
  if (!users.SelectDietScheduleItemsOfMeal(rs, item.ScheduleID, item.DayNo, item.MealType) ||
      !ReadAllRows(rs, sameMeal,
                   [&](CNoxRecordset& set, DietScheduleItemRec& row) { return users.RsToVar(set, &row); })) {
    ShowDataLayerSentence(*this);
    return;
  }
  for (const DietScheduleItemRec& other : sameMeal) {
    if (StoredText(other.FoodName) == StoredText(item.FoodName)) {
      ShowErrorString(*this, kStrDuplicate);
      return;
    }
  }
  if (!users.InsertDietScheduleItem(&item)) {
    ShowDataLayerSentence(*this);
    return;
  }
  AppendItem(item);
  SizeListColumns(m_list);
}

void HDIETSCHEDIT::OnItemchangedItemList(NMHDR* header, LRESULT* result) {
  const auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
  if ((change->uNewState & LVIS_SELECTED) != 0) {
    m_row = change->iItem;
    m_rowName = m_list.GetItemText(m_row, 0).substr(0, kRowNameChars);
  }
  *result = 0;
}

void HDIETSCHEDIT::OnRemoveFood() {
  const int row = m_row;
  if (m_rowName.empty() || row < 0 || static_cast<std::size_t>(row) >= m_items.size()) {
    ShowErrorString(*this, kStrSelectToDelete);
    return;
  }
  if (!AskYesNo(*this, kStrAskDelete)) {
    ForgetRow();
    return;
  }
  std::vector<DietScheduleItemRec> stored;
  if (!ReadDietScheduleItems(CurrentDietSchedule.ScheduleID, stored)) {
    ShowDataLayerSentence(*this);
  } else if (stored.empty()) {
    MessageBox(kRecordNotFound, nullptr, MB_OK);
  } else if (theDataManager.UserDatabase.DeleteDietScheduleItem(&m_items[static_cast<std::size_t>(row)])) {
    // The item kept for the row names the stored one by its whole key, wherever it is stored.
    m_items.erase(m_items.begin() + row);
    m_list.DeleteItem(row);
  } else {
    ShowDataLayerSentence(*this);
  }
  ForgetRow();
}

DialogTemplate HDIETSCHEDIT::Template() {
  DialogTemplate t;
  t.id = IDD_DIET_SCHEDULE_EDIT;
  t.caption = "Insert & Edit Diet Schedule";
  t.cx = 474;
  t.cy = 302;
  constexpr DWORD kIconButton = kChild | WS_TABSTOP | BS_PUSHBUTTON;
  constexpr DWORD kCount = kEdit | ES_RIGHT;
  auto label = [&](const char* text, int x, int y, int cx) {
    t.controls.push_back(Control(-1, WC_STATIC, text, x, y + 2, cx, 8, kChild));
  };

  label("Diet Schedule:", 10, 12, 54);
  t.controls.push_back(Control(IDC_DIETSCHED_EDIT_NAME, WC_EDIT, "", 66, 12, 150, 12, kEdit));
  label("Period:", 226, 12, 28);
  t.controls.push_back(Control(IDC_DIETSCHED_EDIT_PERIOD, WC_EDIT, "", 256, 12, 36, 12, kCount));
  t.controls.push_back(Control(IDC_DIETSCHED_EDIT_WEEKLY, WC_BUTTON, "Weekly Schedule:", 304, 12, 82, 12,
                               kChild | WS_TABSTOP | BS_AUTOCHECKBOX | BS_LEFTTEXT));
  t.controls.push_back(Control(IDC_DIETSCHED_EDIT_INSERT, WC_BUTTON, "", 408, 6, 24, 24, kIconButton));
  t.controls.push_back(Control(IDC_DIETSCHED_EDIT_UPDATE, WC_BUTTON, "", 438, 6, 24, 24, kIconButton));

  t.controls.push_back(Control(-1, WC_BUTTON, "Select Food", 6, 36, 462, 94, kChild | BS_GROUPBOX));
  label("Food Group:", 14, 50, 58);
  t.controls.push_back(Control(IDC_DIETSCHED_EDIT_GROUP, WC_COMBOBOX, "", 74, 50, 170, 100, kDropList));
  label("Food Subgroup:", 14, 68, 58);
  t.controls.push_back(Control(IDC_DIETSCHED_EDIT_SUBGROUP, WC_COMBOBOX, "", 74, 68, 170, 100, kDropList));
  label("Food Item:", 14, 86, 58);
  t.controls.push_back(Control(IDC_DIETSCHED_EDIT_FOOD, WC_COMBOBOX, "", 74, 86, 170, 100, kDropList));
  label("Units:", 14, 104, 58);
  t.controls.push_back(Control(IDC_DIETSCHED_EDIT_UNIT, WC_COMBOBOX, "", 74, 104, 60, 80, kDropList));
  label("Amount:", 142, 104, 30);
  t.controls.push_back(Control(IDC_DIETSCHED_EDIT_AMOUNT, WC_EDIT, "", 174, 104, 70, 12, kEdit | ES_RIGHT));

  label("Meal Type:", 256, 50, 42);
  t.controls.push_back(Control(IDC_DIETSCHED_EDIT_MEAL_TYPE, WC_COMBOBOX, "", 300, 50, 70, 80, kDropList));
  label("Day No.:", 256, 68, 42);
  t.controls.push_back(Control(IDC_DIETSCHED_EDIT_DAY, WC_EDIT, "", 300, 68, 40, 12, kCount));
  t.controls.push_back(Control(IDC_DIETSCHED_EDIT_SEARCH, WC_BUTTON, "", 256, 92, 24, 24, kIconButton));
  t.controls.push_back(Control(IDC_DIETSCHED_EDIT_PASTE, WC_BUTTON, "", 286, 92, 24, 24, kIconButton));
  t.controls.push_back(Control(IDC_DIETSCHED_EDIT_ADD, WC_BUTTON, "", 346, 92, 24, 24, kIconButton));

  t.controls.push_back(Control(-1, WC_BUTTON, "Nutrients", 6, 134, 462, 56, kChild | BS_GROUPBOX));
  for (int i = 0; i < 9; ++i) {
    const int x = 14 + (i / 3) * 152;
    const int y = 146 + (i % 3) * 14;
    label(kNutrientLayout[i].label, x, y, 56);
    t.controls.push_back(
        Control(kNutrientLayout[i].id, WC_EDIT, "", x + 58, y, 64, 12, kEdit | ES_RIGHT | ES_READONLY));
    label(kNutrientLayout[i].unit, x + 126, y, 16);
  }

  label("Diet Schedule Item Information:", 10, 192, 150);
  t.controls.push_back(Control(IDC_DIETSCHED_EDIT_LIST, WC_LISTVIEW, "", 10, 204, 424, 72,
                               kChild | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS));
  t.controls.push_back(Control(IDC_DIETSCHED_EDIT_REMOVE, WC_BUTTON, "", 440, 204, 24, 24, kIconButton));
  AddOkCancel(t, 282);
  return t;
}

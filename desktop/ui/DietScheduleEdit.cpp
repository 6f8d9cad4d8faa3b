/*
 * Supplies the food side of the schedule editor: FoodItems picks a food, a unit and a meal type,
 * adds the portion to a schedule and keeps a copy of each listed item. The dialog class itself
 * only hands kDietEditor to ScheduleEditor, and the last entry of that table makes the FoodItems
 * for a dialog. DoDataExchange must attach the boxes before the other methods fill or read them.
 * Append puts an item into the list control and items_ together, so a row number means the same
 * item in both.
 */
#include "desktop/ui/DietScheduleEdit.h"

#include <string>
#include <vector>

#include "desktop/data/DataManager.h"
#include "desktop/data/Nutrients.h"
#include "desktop/data/RecordLists.h"
#include "desktop/ui/EditorFields.h"
#include "desktop/ui/FoodChoice.h"
#include "desktop/ui/ScheduleRows.h"
#include "desktop/ui/Search.h"
#include "desktop/ui/SharedState.h"
#include "desktop/ui/TemplateParts.h"

namespace {

// Handed both to the test for an empty amount in Complete and to the portion taken in Add, so the
// two read the field with the same limit.
constexpr int kNumberChars = 9;
// The nutrients of one unit, after a unit change, are shown to six decimals.
constexpr int kPerUnitDecimals = 6;

constexpr UINT kStrBadAmount = 40185;

// The position in this table plus one is the stored meal type, so the order must not change:
// Dinner, at index 2, is stored as 3.
constexpr const char* kMealTypes[] = {"BreakFast", "Lunch", "Dinner", "Snack"};

// The amount and the nutrient fields in the nutrients' column order (desktop/data/Nutrients.h).
constexpr FoodFields kFoodFields = {
    IDC_DIETSCHED_EDIT_AMOUNT,
    {IDC_DIETSCHED_EDIT_CALORIES, IDC_DIETSCHED_EDIT_FAT, IDC_DIETSCHED_EDIT_SATURATED_FAT, IDC_DIETSCHED_EDIT_PROTEIN,
     IDC_DIETSCHED_EDIT_CARBOHYDRATES, IDC_DIETSCHED_EDIT_FIBER, IDC_DIETSCHED_EDIT_SUGAR,
     IDC_DIETSCHED_EDIT_CHOLESTEROL, IDC_DIETSCHED_EDIT_SODIUM}};

// Headings and widths only. AppendDietScheduleItem fills the cells without being given this table,
// so a column moved or added here must be matched there.
constexpr ListColumn kItemColumns[] = {
    {"Name", 50},    {"DayNo", 50},   {"MealType", 50}, {"Quantity", 30}, {"Units", 30},
    {"Cal(Cal)", 50}, {"Fat(g)", 50}, {"S.Fat(g)", 50}, {"Prot(g)", 50},  {"Carb(g)", 50},
    {"Fib(g)", 50},  {"Sugar(g)", 50}, {"Chole(mg)", 50}, {"Na(mg)", 50},
};

// The controls that pick, show or list items. The name, period and weekly fields and the Insert
// button are left out, as they concern the schedule itself.
constexpr int kItemControls[] = {
    IDC_DIETSCHED_EDIT_FOOD,      IDC_DIETSCHED_EDIT_SUBGROUP,  IDC_DIETSCHED_EDIT_GROUP,
    IDC_DIETSCHED_EDIT_UNIT,      IDC_DIETSCHED_EDIT_MEAL_TYPE, IDC_DIETSCHED_EDIT_DAY,
    IDC_DIETSCHED_EDIT_AMOUNT,    IDC_DIETSCHED_EDIT_LIST,      IDC_DIETSCHED_EDIT_UPDATE,
    IDC_DIETSCHED_EDIT_REMOVE,    IDC_DIETSCHED_EDIT_ADD,       IDC_DIETSCHED_EDIT_SEARCH,
    IDC_DIETSCHED_EDIT_PASTE,     IDC_DIETSCHED_EDIT_CALORIES,  IDC_DIETSCHED_EDIT_FAT,
    IDC_DIETSCHED_EDIT_SATURATED_FAT, IDC_DIETSCHED_EDIT_PROTEIN, IDC_DIETSCHED_EDIT_CARBOHYDRATES,
    IDC_DIETSCHED_EDIT_FIBER,     IDC_DIETSCHED_EDIT_SUGAR,     IDC_DIETSCHED_EDIT_CHOLESTEROL,
    IDC_DIETSCHED_EDIT_SODIUM,
};

// The layout needs its own table because the screen order differs from kFoodFields: Fiber is fifth
// here but sixth there.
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

// A food of the catalogue for a meal of a day, as an amount of one unit of its family.
class FoodItems : public ScheduleItemPart {
 public:
  // choice_ receives the dialog and the boxes once and is later called without them, so they must
  // stay alive and in place as long as it does.
  explicit FoodItems(CDialog& dialog)
      : dialog_(dialog), choice_(dialog, groups_, subs_, foods_, units_, kFoodFields) {}

  // The box members have no window until this has run, so Clear, Fill and Selchange depend on it.
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Control(dx, IDC_DIETSCHED_EDIT_GROUP, groups_);
    DDX_Control(dx, IDC_DIETSCHED_EDIT_SUBGROUP, subs_);
    DDX_Control(dx, IDC_DIETSCHED_EDIT_FOOD, foods_);
    DDX_Control(dx, IDC_DIETSCHED_EDIT_UNIT, units_);
    DDX_Control(dx, IDC_DIETSCHED_EDIT_MEAL_TYPE, mealTypes_);
  }

  // Emptying the meal type box also drops its selection, so mealType_ goes back to 0 with it;
  // otherwise Complete would accept a meal type that is no longer shown.
  void Clear() override {
    choice_.Clear();
    mealTypes_.ResetContent();
    for (const char* name : kMealTypes) mealTypes_.AddString(name);
    mealType_ = 0;
  }

  // The choice shows its own failure and the level left empty, here and below.
  void Fill() override { (void)choice_.Fill(); }

  void Selchange(int id) override {
    switch (id) {
      case IDC_DIETSCHED_EDIT_GROUP:
        (void)choice_.Choose(PickLevel::kGroup, groups_.GetCurSel());
        break;
      case IDC_DIETSCHED_EDIT_SUBGROUP:
        (void)choice_.Choose(PickLevel::kSub, subs_.GetCurSel());
        break;
      case IDC_DIETSCHED_EDIT_FOOD:
        (void)choice_.Choose(PickLevel::kItem, foods_.GetCurSel());
        break;
      case IDC_DIETSCHED_EDIT_UNIT:
        if (!choice_.ShowPerUnit(kPerUnitDecimals)) ShowErrorString(dialog_, kStrBadAmount);
        break;
      case IDC_DIETSCHED_EDIT_MEAL_TYPE: {
        const int k = mealTypes_.GetCurSel();
        // No selection (-1) becomes 0, which Complete refuses; index 1, Lunch, becomes 2. Complete
        // and Add read mealType_ rather than the box.
        mealType_ = k < 0 ? 0 : static_cast<WORD>(k + 1);
        break;
      }
      default:
        break;
    }
  }

  // The found record counts only when SearchFoods answers true; otherwise the boxes keep their
  // selections.
  void Search() override {
    FoodRec found{};
    if (SearchFoods(found)) (void)choice_.Position(found);
  }

  void Paste() override { choice_.PasteClipboardFood(); }
  bool CanPaste() const override { return FoodClipboard.Copied != 0; }
  void InsertColumns(CListCtrl& list) override { InsertListColumns(list, kItemColumns); }

  // All items are read before the first row is appended, so a failed read leaves the list and
  // items_ untouched. Rows go after those already there; neither the list nor items_ is emptied
  // here.
  bool ListItems(CListCtrl& list, WORD scheduleId) override {
    std::vector<DietScheduleItemRec> items;
    if (!datalayer::ReadDietScheduleItems(scheduleId, items)) return false;
    for (const DietScheduleItemRec& item : items) Append(list, item);
    return true;
  }

  // The amount is tested only for being present; whether it is usable is settled in Add. The day
  // number is not looked at, since Add gets it as an argument. SelectedUnit needs somewhere to put
  // the unit, but only its answer matters here.
  bool Complete() const override {
    WORD unit = 0;
    return groups_.GetCurSel() >= 0 && subs_.GetCurSel() >= 0 && foods_.GetCurSel() >= 0 && choice_.HasFood() &&
           !FieldText(dialog_, IDC_DIETSCHED_EDIT_AMOUNT, kNumberChars).empty() && mealType_ != 0 &&
           choice_.SelectedUnit(unit);
  }

  // TakePortion fills the zeroed record first; the schedule, day and meal type are set on it
  // afterwards. Each refusal returns before Append, so the list does not show an item the database
  // did not take.
  bool Add(CListCtrl& list, WORD scheduleId, WORD day) override {
    DietScheduleItemRec item{};
    if (!choice_.TakePortion(item, kNumberChars)) return false;
    item.ScheduleID = scheduleId;
    item.DayNo = day;
    item.MealType = mealType_;
    if (!ShowListAdd(dialog_, datalayer::AddDietScheduleItem(item))) return false;
    Append(list, item);
    return true;
  }

  // Asks the database rather than items_. The flag is written only when the read succeeds, so the
  // caller must look at the result before using it.
  bool AnyStored(WORD scheduleId, bool& any) override {
    std::vector<DietScheduleItemRec> stored;
    if (!datalayer::ReadDietScheduleItems(scheduleId, stored)) return false;
    any = !stored.empty();
    return true;
  }

  std::size_t RowCount() const override { return items_.size(); }

  // The row must lie between 0 and RowCount() - 1; it is not checked here. The stored item goes
  // first, and a failure there leaves items_ as it was. The erase moves later items down by one:
  // with three rows, deleting row 1 turns the old row 2 into row 1. The list control is not
  // touched, so the caller has to remove its row too.
  bool DeleteRow(int row) override {
    if (!theDataManager.UserDatabase.DeleteDietScheduleItem(&items_[static_cast<std::size_t>(row)])) return false;
    items_.erase(items_.begin() + row);
    return true;
  }

 private:
  // Both ListItems and Add go through here, which keeps the list and items_ growing together and
  // in the same order.
  void Append(CListCtrl& list, const DietScheduleItemRec& item) {
    AppendDietScheduleItem(list, item);
    items_.push_back(item);
  }

  CDialog& dialog_;
  CComboBox groups_;
  CComboBox subs_;
  CComboBox foods_;
  CComboBox units_;
  CComboBox mealTypes_;
  // Declared after the boxes it works on, so it is built after them and destroyed before them.
  FoodChoice choice_;
  // The chosen meal type, 1 Breakfast to 4 Snack; 0 while none is chosen.
  WORD mealType_ = 0;
  // The items as stored, one for each list row and in the rows' order.
  std::vector<DietScheduleItemRec> items_;
};

// Filled by position, so the entries must follow the member order of ScheduleEditorKind. The
// function at the end makes a fresh FoodItems on each call, so no selection or item copy carries
// over from one dialog to the next.
const ScheduleEditorKind kDietEditor = {
    IDD_DIET_SCHEDULE_EDIT,
    &datalayer::kDietScheduleShape,
    {IDC_DIETSCHED_EDIT_NAME, IDC_DIETSCHED_EDIT_PERIOD, IDC_DIETSCHED_EDIT_WEEKLY},
    IDC_DIETSCHED_EDIT_DAY,
    0,
    0,
    {
        {IDC_DIETSCHED_EDIT_INSERT, 205, 40402},
        {IDC_DIETSCHED_EDIT_UPDATE, 206, 40403},
        {IDC_DIETSCHED_EDIT_ADD, 205, 40404},
        {IDC_DIETSCHED_EDIT_REMOVE, 207, 40405},
        {IDC_DIETSCHED_EDIT_SEARCH, 215, 40406},
        {IDC_DIETSCHED_EDIT_PASTE, 252, 40407},
    },
    0,
    kItemControls,
    40068,
    40022,
    40440,
    {40437, nullptr, nullptr},
    {0, "Record Haven't Found", nullptr},
    DietPeriodText,
    [](CDialog& dialog) -> std::unique_ptr<ScheduleItemPart> { return std::make_unique<FoodItems>(dialog); },
};

}  // namespace

HDIETSCHEDIT::HDIETSCHEDIT(int mode, datalayer::ScheduleRecord& schedule) : ScheduleEditor(kDietEditor, mode, schedule) {}

DialogTemplate HDIETSCHEDIT::Template() {
  DialogTemplate t;
  t.id = IDD_DIET_SCHEDULE_EDIT;
  t.caption = "Insert & Edit Diet Schedule";
  t.cx = 474;
  t.cy = 302;
  constexpr DWORD kIconButton = kChild | WS_TABSTOP | BS_PUSHBUTTON;
  constexpr DWORD kCount = kEdit | ES_RIGHT;
  // Moves the 8-unit text down by 2 to centre it on a 12-unit field at the same y: a label at 50
  // covers 52 to 60 beside a field covering 50 to 62.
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
  // The height of a combo box counts its dropped list, so 100 does not collide with the next row
  // at 68.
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
  // Fills three columns from top to bottom. Fiber, at index 4, gets column 1 and row 1: x = 14 +
  // 152 = 166, y = 146 + 14 = 160. The bound must equal the length of kNutrientLayout.
  for (int i = 0; i < 9; ++i) {
    const int x = 14 + (i / 3) * 152;
    const int y = 146 + (i % 3) * 14;
    label(kNutrientLayout[i].label, x, y, 56);
    t.controls.push_back(
        Control(kNutrientLayout[i].id, WC_EDIT, "", x + 58, y, 64, 12, kEdit | ES_RIGHT | ES_READONLY));
    label(kNutrientLayout[i].unit, x + 126, y, 16);
  }

  label("Diet Schedule Item Information:", 10, 192, 150);
  // The list allows one selected row, as DeleteRow takes one, and keeps it marked while the focus
  // is on the Remove button.
  t.controls.push_back(Control(IDC_DIETSCHED_EDIT_LIST, WC_LISTVIEW, "", 10, 204, 424, 72,
                               kChild | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS));
  t.controls.push_back(Control(IDC_DIETSCHED_EDIT_REMOVE, WC_BUTTON, "", 440, 204, 24, 24, kIconButton));
  AddOkCancel(t, 282);
  return t;
}

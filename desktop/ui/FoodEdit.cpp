#include "desktop/ui/FoodEdit.h"

#include <array>
#include <span>
#include <string>

#include "desktop/data/DataManager.h"
#include "desktop/data/RecordLists.h"
#include "desktop/data/ProfileRules.h"
#include "desktop/data/Nutrients.h"
#include "desktop/data/ProgramFiles.h"
#include "desktop/ui/DialogParts.h"
#include "desktop/ui/EditorFields.h"
#include "desktop/ui/PageFrame.h"
#include "desktop/ui/SharedState.h"
#include "desktop/ui/TemplateParts.h"

namespace {

constexpr int kFieldChars = 29;
constexpr WORD kItemUnit = 100;

constexpr UINT kStrNoSubGroup = 40112;
constexpr UINT kStrAmountEmpty = 40113;
constexpr UINT kStrInvalidUnit = 40114;
constexpr UINT kStrNoName = 40115;
constexpr UINT kStrSelectUnit = 40144;
constexpr UINT kStrClipboardEmpty = 40183;
constexpr UINT kStrRecordNotFound = 40016;

constexpr IconButtonEntry kPasteButton[1] = {{IDC_FOODEDIT_PASTE, 252, 40416}};

// A number field, the member of the food it fills and the message when it holds no number.
struct NumberField {
  int id;
  float FoodRec::*member;
  UINT refusal;
};
constexpr NumberField kAmount = {IDC_FOODEDIT_AMOUNT, &FoodRec::Size, 40185};
constexpr NumberField kCalories = {IDC_FOODEDIT_CALORIES, &FoodRec::Calories, 40186};
constexpr NumberField kFat = {IDC_FOODEDIT_FAT, &FoodRec::Fat, 40187};
constexpr NumberField kCarbohydrates = {IDC_FOODEDIT_CARBOHYDRATES, &FoodRec::Carbohydrates, 40188};
constexpr NumberField kCholesterol = {IDC_FOODEDIT_CHOLESTEROL, &FoodRec::Cholesterol, 40189};
constexpr NumberField kFiber = {IDC_FOODEDIT_FIBER, &FoodRec::Fiber, 40190};
constexpr NumberField kProtein = {IDC_FOODEDIT_PROTEIN, &FoodRec::Protein, 40191};
constexpr NumberField kSaturatedFat = {IDC_FOODEDIT_SATURATED_FAT, &FoodRec::SaturatedFat, 40192};
constexpr NumberField kSodium = {IDC_FOODEDIT_SODIUM, &FoodRec::Sodium, 40193};
constexpr NumberField kSugar = {IDC_FOODEDIT_SUGAR, &FoodRec::Sugar, 40194};

// The order in which each dialog reads its numbers, and so which bad field it reports first.
constexpr NumberField kInsertNumbers[] = {kAmount, kCalories, kFat,           kCarbohydrates, kCholesterol,
                                          kFiber,  kProtein,  kSaturatedFat, kSodium,        kSugar};
constexpr NumberField kEditNumbers[] = {kCalories, kAmount, kCarbohydrates, kCholesterol, kFat,
                                        kFiber,    kProtein, kSaturatedFat, kSodium,      kSugar};

// The nutrient edits in the nutrients' column order (desktop/data/Nutrients.h).
constexpr std::array<int, kNutrientCount> kNutrientEdits = {
    IDC_FOODEDIT_CALORIES, IDC_FOODEDIT_FAT,   IDC_FOODEDIT_SATURATED_FAT, IDC_FOODEDIT_PROTEIN, IDC_FOODEDIT_CARBOHYDRATES,
    IDC_FOODEDIT_FIBER,    IDC_FOODEDIT_SUGAR, IDC_FOODEDIT_CHOLESTEROL,   IDC_FOODEDIT_SODIUM};

// Reads the fields in their order into the food, an empty field as 0; false after showing the
// message of the first field that holds no number. The amount must stay above 0 as it is
// stored: every amount scaled from the food is divided by it.
bool ReadNumbers(CWnd& dialog, std::span<const NumberField> fields, FoodRec& food) {
  const double zero = 0;
  for (const NumberField& field : fields) {
    double value = 0;
    bool good = ReadNumberField(dialog, field.id, kFieldChars, value, &zero);
    if (good && field.member == &FoodRec::Size) {
      good = !IsZeroAmount(value) && IsFoodAmount(value);
    } else if (good) {
      good = IsNutrientAmount(value);
    }
    if (!good) {
      ShowErrorString(dialog, field.refusal);
      return false;
    }
    food.*field.member = static_cast<float>(value);
  }
  return true;
}

void ShowFoodNumbers(CWnd& dialog, const FoodRec& food) {
  SetNumberField(dialog, IDC_FOODEDIT_AMOUNT, food.Size, 2);
  for (std::size_t i = 0; i < kNutrientCount; ++i) {
    SetNumberField(dialog, kNutrientEdits[i], food.*NutrientMembers<FoodRec>::kList[i], 2);
  }
}

// The entry of the unit in the list that starts at `first`; -1 when it is not there.
int UnitEntry(const UnitRec* first, int size, WORD unitId) {
  for (int i = 0; first && i < size; ++i) {
    if (first[i].UnitID == unitId) return i;
  }
  return -1;
}

// The nutrient edits as laid out: two columns, with their labels and units.
struct NutrientEdit {
  int id;
  const char* label;
  const char* unit;
};

// The layout both dialogs share: group, subgroup (and, when editing, the food), name, amount
// with its unit, and the nine nutrients.
void AddFoodFields(DialogTemplate& t, bool edit) {
  constexpr DWORD kShown = kDropList | WS_DISABLED;
  auto label = [&](const char* text, int x, int y, int cx) {
    t.controls.push_back(Control(-1, WC_STATIC, text, x, y + 2, cx, 8, kChild));
  };
  constexpr int kLeft = 10;
  constexpr int kField = 94;
  // The lists are wide enough for names as long as they are stored; the insert dialog's Paste
  // button stands right of the group and subgroup.
  constexpr int kListWidth = 140;
  int y = 10;
  label("Food Group:", kLeft, y, 80);
  t.controls.push_back(Control(IDC_FOODEDIT_GROUP, WC_COMBOBOX, "", kField, y, kListWidth, 100, kShown));
  y += 18;
  label("Food Subgroup:", kLeft, y, 80);
  t.controls.push_back(Control(IDC_FOODEDIT_SUBGROUP, WC_COMBOBOX, "", kField, y, kListWidth, 100, kShown));
  y += 18;
  if (edit) {
    label("Food Item:", kLeft, y, 80);
    t.controls.push_back(Control(IDC_FOODEDIT_FOOD, WC_COMBOBOX, "", kField, y, kListWidth, 100, kShown));
    y += 18;
  }
  label(edit ? "New Food Item Name :" : "Food Item:", kLeft, y, 82);
  t.controls.push_back(Control(IDC_FOODEDIT_NAME, WC_EDIT, "", kField, y, 140, 12, kEdit));
  y += 18;
  label(edit ? "Amount :" : "Amount:", kLeft, y, 80);
  t.controls.push_back(Control(IDC_FOODEDIT_AMOUNT, WC_EDIT, "", kField, y, 50, 12, kEdit | ES_RIGHT));
  label("Unit:", 154, y, 22);
  t.controls.push_back(Control(IDC_FOODEDIT_UNIT, WC_COMBOBOX, "", 178, y, 56, 120, kDropList));
  y += 22;

  const NutrientEdit nutrients[9] = {
      {IDC_FOODEDIT_CALORIES, "Calories:", "Cal"},
      {IDC_FOODEDIT_FAT, "Fat:", "g"},
      {IDC_FOODEDIT_SATURATED_FAT, edit ? "Saturated Fat:" : "SaturatedFat:", "g"},
      {IDC_FOODEDIT_PROTEIN, "Protein:", "g"},
      {IDC_FOODEDIT_CARBOHYDRATES, "Carbohydrates:", "g"},
      {IDC_FOODEDIT_FIBER, "Fiber:", "g"},
      {IDC_FOODEDIT_SUGAR, "Sugar:", "g"},
      {IDC_FOODEDIT_CHOLESTEROL, "Cholesterol:", "mg"},
      {IDC_FOODEDIT_SODIUM, "Na:", "mg"},
  };
  const int step = edit ? 16 : 18;
  t.controls.push_back(Control(-1, WC_BUTTON, "Nutrients", 6, y, 240, 20 + 5 * step, kChild | BS_GROUPBOX));
  for (int i = 0; i < 9; ++i) {
    const int x = 14 + (i / 5) * 116;
    const int row = y + 12 + (i % 5) * step;
    label(nutrients[i].label, x, row, 54);
    t.controls.push_back(Control(nutrients[i].id, WC_EDIT, "", x + 56, row, 40, 12, kEdit | ES_RIGHT));
    label(nutrients[i].unit, x + 99, row, 14);
  }
}

}  // namespace

// --- Inserting a food ---

BEGIN_MESSAGE_MAP(HINSERTFOODNAME, CDialog)
  ON_BN_CLICKED(IDC_FOODEDIT_OK, &HINSERTFOODNAME::OnOK)
  ON_BN_CLICKED(IDC_FOODEDIT_CANCEL, &HINSERTFOODNAME::OnCancel)
  ON_BN_CLICKED(IDC_FOODEDIT_PASTE, &HINSERTFOODNAME::OnPasteFood)
END_MESSAGE_MAP()

void HINSERTFOODNAME::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_FOODEDIT_GROUP, m_groups);
  DDX_Control(dx, IDC_FOODEDIT_SUBGROUP, m_subs);
  DDX_Control(dx, IDC_FOODEDIT_UNIT, m_units);
}

BOOL HINSERTFOODNAME::PreTranslateMessage(MSG* msg) {
  RelayToolTipMouse(m_toolTip, msg);
  return CDialog::PreTranslateMessage(msg);
}

BOOL HINSERTFOODNAME::OnInitDialog() {
  CDialog::OnInitDialog();
  PlaceDialog(*this, PageRect.left + 331, PageRect.top + 128, 386, 400);
  LimitNameField(*this, IDC_FOODEDIT_NAME);
  SetUpIconButtons(*this, m_toolTip, kPasteButton, m_paste);
  m_units.ResetContent();
  const PickResult picked =
      m_picker.Position(m_groupId, m_subGroupId, nullptr);
  if (picked == PickResult::kFailed) ShowDataLayerSentence(*this);
  // Without a subgroup to file it under no food can be inserted: the unit and amount stay empty.
  m_hasSubGroup = m_picker.sub().FoodSubGroupID != 0;
  if (m_hasSubGroup) {
    const UnitRec* table = nullptr;
    int size = 0;
    // Unit 0 lists the whole table: no unit can be missing from it.
    (void)FillUnits(m_units, 0, table, size);
    m_units.SetCurSel(UnitEntry(table, size, kItemUnit));
    SetDlgItemText(IDC_FOODEDIT_AMOUNT, "1");
  }
  SetDlgItemText(IDC_FOODEDIT_NAME, "");
  for (int id : kNutrientEdits) SetDlgItemText(id, "");
  return TRUE;
}

void HINSERTFOODNAME::OnOK() {
  if (!m_hasSubGroup || m_groups.GetCurSel() < 0 || m_subs.GetCurSel() < 0) {
    ShowErrorString(*this, kStrNoSubGroup);
    return;
  }
  if (FieldText(*this, IDC_FOODEDIT_AMOUNT, kFieldChars).empty()) {
    ShowErrorString(*this, kStrAmountEmpty);
    return;
  }
  const int unit = m_units.GetCurSel();
  int size = 0;
  const UnitRec* table = theDataManager.Calculator.GetUnitList(0, size);
  if (unit < 0 || unit >= size) {
    ShowErrorString(*this, kStrInvalidUnit);
    return;
  }
  std::string name;
  if (!ReadTypedText(*this, IDC_FOODEDIT_NAME, kNameColumnChars, name)) return;
  if (name.empty()) {
    ShowErrorString(*this, kStrNoName);
    return;
  }
  FoodRec food{};
  food.FoodGroupID = m_picker.group().FoodGroupID;
  food.FoodSubGroupID = m_picker.sub().FoodSubGroupID;
  CopyText(food.FoodName, name);
  food.Units = table[unit].UnitID;
  if (!ReadNumbers(*this, kInsertNumbers, food)) return;
  if (!theDataManager.FoodDatabase.InsertFood(food)) {
    ShowDataLayerSentence(*this);
    return;
  }
  m_inserted = food;
  EndDialog(IDOK);
}

bool HINSERTFOODNAME::ProposedName(const FoodRec& food, std::string& name) {
  name = food.FoodName;
  if (!m_hasSubGroup) return true;
  const auto group = static_cast<short>(m_picker.group().FoodGroupID);
  const auto sub = static_cast<short>(m_picker.sub().FoodSubGroupID);
  return FreeName(name, kNameColumnChars, [&](const std::string& candidate, bool& found) {
    if (!datalayer::FoodNameTaken(group, sub, candidate.c_str(), found)) {
      ShowDataLayerSentence(*this);
      return false;
    }
    return true;
  });
}

void HINSERTFOODNAME::OnPasteFood() {
  const FoodRec copied = FoodClipboard.Food;
  if (copied.FoodGroupID == 0) {
    ShowErrorString(*this, kStrClipboardEmpty);
    return;
  }
  // The food goes under the subgroup shown here; one whose own group or subgroup was deleted
  // since it was copied is not brought back.
  bool ownStored = false;
  if (!datalayer::FoodSubGroupStored(static_cast<short>(copied.FoodGroupID), static_cast<short>(copied.FoodSubGroupID),
                                     ownStored)) {
    ShowDataLayerSentence(*this);
    return;
  }
  if (!ownStored) {
    ShowErrorString(*this, kStrRecordNotFound);
    return;
  }
  std::string name;
  if (!ProposedName(copied, name)) return;
  SetDlgItemText(IDC_FOODEDIT_NAME, name.c_str());
  ShowFoodNumbers(*this, copied);
  int size = 0;
  const UnitRec* table = theDataManager.Calculator.GetUnitList(0, size);
  m_units.SetCurSel(UnitEntry(table, size, copied.Units));
}

DialogTemplate HINSERTFOODNAME::Template() {
  DialogTemplate t;
  t.id = IDD_INSERT_FOOD;
  t.caption = "Insert & Edit Food Information";
  t.cx = 273;
  t.cy = 247;
  AddFoodFields(t, false);
  t.controls.push_back(
      Control(IDC_FOODEDIT_PASTE, WC_BUTTON, "", 240, 10, 26, 26, kChild | WS_TABSTOP | BS_PUSHBUTTON));
  AddOkCancel(t, 227);
  t.controls[t.controls.size() - 2].id = IDC_FOODEDIT_OK;
  t.controls[t.controls.size() - 1].id = IDC_FOODEDIT_CANCEL;
  return t;
}

// --- Editing a food ---

BEGIN_MESSAGE_MAP(HEDITFOODNAME, CDialog)
END_MESSAGE_MAP()

void HEDITFOODNAME::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_FOODEDIT_GROUP, m_groups);
  DDX_Control(dx, IDC_FOODEDIT_SUBGROUP, m_subs);
  DDX_Control(dx, IDC_FOODEDIT_FOOD, m_foods);
  DDX_Control(dx, IDC_FOODEDIT_UNIT, m_units);
}

BOOL HEDITFOODNAME::OnInitDialog() {
  CDialog::OnInitDialog();
  PlaceDialog(*this, PageRect.left + 131, PageRect.top + 128, 386, 400);
  LimitNameField(*this, IDC_FOODEDIT_NAME);
  m_units.ResetContent();
  const PickResult picked =
      m_picker.Position(m_shown.FoodGroupID, m_shown.FoodSubGroupID, m_shown.FoodName);
  if (picked == PickResult::kFailed) ShowDataLayerSentence(*this);
  SetDlgItemText(IDC_FOODEDIT_NAME, "");
  // Without the food the unit list stays empty, and OK refuses.
  if (picked != PickResult::kItem) return TRUE;
  // The food as stored, in its own unit: what is saved is what is shown.
  m_food = m_picker.item();
  if (!FillUnits(m_units, m_food.Units, m_family, m_familySize)) m_units.SetCurSel(-1);
  ShowFoodNumbers(*this, m_food);
  return TRUE;
}

bool HEDITFOODNAME::ReadFields(FoodRec& food) {
  std::string name;
  if (!ReadTypedText(*this, IDC_FOODEDIT_NAME, kNameColumnChars, name)) return false;
  if (!name.empty()) CopyText(food.FoodName, name);
  const int unit = m_units.GetCurSel();
  if (unit < 0 || unit >= m_familySize || !m_family) {
    ShowErrorString(*this, kStrSelectUnit);
    return false;
  }
  food.Units = m_family[unit].UnitID;
  return ReadNumbers(*this, kEditNumbers, food);
}

void HEDITFOODNAME::OnOK() {
  FoodRec food = m_food;
  if (!ReadFields(food)) return;
  if (!theDataManager.FoodDatabase.UpdateFood(food, m_food)) {
    ShowDataLayerSentence(*this);
    return;
  }
  EndDialog(IDOK);
}

DialogTemplate HEDITFOODNAME::Template() {
  DialogTemplate t;
  t.id = IDD_EDIT_FOOD;
  t.caption = "Edit Food Information";
  t.cx = 250;
  t.cy = 228;
  AddFoodFields(t, true);
  AddOkCancel(t, 208);
  return t;
}

#include "desktop/ui/FoodPage.h"

#include "desktop/data/DataManager.h"
#include "desktop/ui/DialogParts.h"
#include "desktop/ui/EditorFields.h"
#include "desktop/ui/FoodEdit.h"
#include "desktop/ui/FoodNameDialogs.h"
#include "desktop/ui/SharedState.h"
#include "desktop/ui/TemplateParts.h"
#include "desktop/ui/Templates.h"

namespace {

constexpr UINT kStrSelectFirst = 40043;
constexpr UINT kStrAskDeleteGroup = 40035;
constexpr UINT kStrAskDeleteSubGroup = 40036;
constexpr UINT kStrAskDeleteFood = 40037;
constexpr UINT kStrInsertGroupFailed = 40125;
constexpr UINT kStrInsertFailed = 40111;

constexpr IconButtonEntry kButtons[] = {
    {IDC_FOODDB_INSERT_GROUP, 205, 40387},    {IDC_FOODDB_EDIT_GROUP, 206, 40390},
    {IDC_FOODDB_DELETE_GROUP, 207, 40393},    {IDC_FOODDB_INSERT_SUBGROUP, 205, 40388},
    {IDC_FOODDB_EDIT_SUBGROUP, 206, 40391},   {IDC_FOODDB_DELETE_SUBGROUP, 207, 40394},
    {IDC_FOODDB_INSERT_FOOD, 205, 40389},     {IDC_FOODDB_EDIT_FOOD, 206, 40392},
    {IDC_FOODDB_DELETE_FOOD, 207, 40395},     {IDC_FOODDB_COPY, 251, 40385},
    {IDC_FOODDB_CUT, 250, 40386},
};

// The nine nutrient fields with their labels and units, in the order the page lists them.
struct NutrientField {
  int id;
  float FoodRec::*amount;
  const char* label;
  const char* unit;
};
constexpr NutrientField kNutrients[] = {
    {IDC_FOODDB_CALORIES, &FoodRec::Calories, "Calories:", "Cal"},
    {IDC_FOODDB_FAT, &FoodRec::Fat, "Fat:", "g"},
    {IDC_FOODDB_SATURATED_FAT, &FoodRec::SaturatedFat, "SaturatedFat:", "g"},
    {IDC_FOODDB_PROTEIN, &FoodRec::Protein, "Protein:", "g"},
    {IDC_FOODDB_FIBER, &FoodRec::Fiber, "Fiber:", "g"},
    {IDC_FOODDB_CHOLESTEROL, &FoodRec::Cholesterol, "Cholesterol:", "mg"},
    {IDC_FOODDB_SODIUM, &FoodRec::Sodium, "Na:", "mg"},
    {IDC_FOODDB_CARBOHYDRATES, &FoodRec::Carbohydrates, "Carbohydrates:", "g"},
    {IDC_FOODDB_SUGAR, &FoodRec::Sugar, "Sugar:", "g"},
};

}  // namespace

BEGIN_MESSAGE_MAP(HFoodDataBase, CDialog)
  ON_CBN_SELCHANGE(IDC_FOODDB_GROUP, &HFoodDataBase::OnSelchangeGroup)
  ON_CBN_SELCHANGE(IDC_FOODDB_SUBGROUP, &HFoodDataBase::OnSelchangeSubGroup)
  ON_CBN_SELCHANGE(IDC_FOODDB_FOOD, &HFoodDataBase::OnSelchangeFood)
  ON_BN_CLICKED(IDC_FOODDB_COPY, &HFoodDataBase::OnCopyFood)
  ON_BN_CLICKED(IDC_FOODDB_CUT, &HFoodDataBase::OnCutFood)
  ON_BN_CLICKED(IDC_FOODDB_INSERT_GROUP, &HFoodDataBase::OnInsertGroup)
  ON_BN_CLICKED(IDC_FOODDB_EDIT_GROUP, &HFoodDataBase::OnEditGroup)
  ON_BN_CLICKED(IDC_FOODDB_DELETE_GROUP, &HFoodDataBase::OnDeleteGroup)
  ON_BN_CLICKED(IDC_FOODDB_INSERT_SUBGROUP, &HFoodDataBase::OnInsertSubGroup)
  ON_BN_CLICKED(IDC_FOODDB_EDIT_SUBGROUP, &HFoodDataBase::OnEditSubGroup)
  ON_BN_CLICKED(IDC_FOODDB_DELETE_SUBGROUP, &HFoodDataBase::OnDeleteSubGroup)
  ON_BN_CLICKED(IDC_FOODDB_INSERT_FOOD, &HFoodDataBase::OnInsertFood)
  ON_BN_CLICKED(IDC_FOODDB_EDIT_FOOD, &HFoodDataBase::OnEditFood)
  ON_BN_CLICKED(IDC_FOODDB_DELETE_FOOD, &HFoodDataBase::OnDeleteFood)
END_MESSAGE_MAP()

HFoodDataBase::HFoodDataBase() : CPageFrameDlg(IDD_FOOD_DATABASE) {}

void HFoodDataBase::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_FOODDB_GROUP, m_groups);
  DDX_Control(dx, IDC_FOODDB_SUBGROUP, m_subs);
  DDX_Control(dx, IDC_FOODDB_FOOD, m_foods);
  DDX_Control(dx, IDC_FOODDB_UNIT, m_units);
}

BOOL HFoodDataBase::PreTranslateMessage(MSG* msg) {
  RelayToolTipMouse(m_toolTip, msg);
  return CDialog::PreTranslateMessage(msg);
}

BOOL HFoodDataBase::OnInitDialog() {
  CPageFrameDlg::OnInitDialog();
  m_picker.Clear();
  SetUpIconButtons(*this, m_toolTip, kButtons, m_buttons);
  m_food = FoodRec{};
  SetDlgItemText(IDC_FOODDB_USER, theDataManager.CurrentUser.UserName);
  SetDlgItemText(IDC_FOODDB_USER_HIDDEN, theDataManager.CurrentUser.UserName);
  const PickResult picked = m_picker.Fill();
  if (picked == PickResult::kNoGroup) {
    // The fields stay as the template has them. A group remembered from before the catalogue was
    // emptied elsewhere would otherwise receive a new subgroup that no page can show.
    m_group = FoodGroupRec{};
    m_sub = FoodSubGroupRec{};
    return TRUE;
  }
  TakePicked(picked);
  return TRUE;
}

void HFoodDataBase::TakePicked(PickResult picked) {
  if (picked == PickResult::kFailed) ShowDataLayerSentence(*this);
  m_group = m_picker.group();
  m_sub = m_picker.sub();
  if (picked != PickResult::kItem) {
    m_food = FoodRec{};
    ClearFoodInfo();
    return;
  }
  m_food = m_picker.item();
  theDataManager.FoodDatabase.ConvertFoodUnits(m_food, theDataManager.CurrentUser.Units);
  ShowFood(m_food);
}

void HFoodDataBase::ShowFood(const FoodRec& food) {
  SetNumberField(*this, IDC_FOODDB_AMOUNT, food.Size, 2);
  for (const NutrientField& n : kNutrients) SetNumberField(*this, n.id, food.*n.amount, 2);
  FillUnitCombo(food.Units);
}

void HFoodDataBase::ClearFoodInfo() {
  SetNumberField(*this, IDC_FOODDB_AMOUNT, 0, 2);
  for (const NutrientField& n : kNutrients) SetNumberField(*this, n.id, 0, 2);
  m_units.ResetContent();
}

void HFoodDataBase::FillUnitCombo(WORD unitId) {
  const UnitRec* family = nullptr;
  int size = 0;
  // A unit outside the list leaves the first one selected, which is what the box then shows.
  (void)FillUnits(m_units, unitId, family, size);
}

void HFoodDataBase::ReloadKeepGroup() { TakePicked(m_picker.Position(m_group.FoodGroupID, 0, nullptr)); }

void HFoodDataBase::ReloadKeepSubGroup() {
  TakePicked(m_picker.Position(m_sub.FoodGroupID, m_sub.FoodSubGroupID, nullptr));
}

void HFoodDataBase::ReloadToCurrentFood() {
  // The insert dialog hands the food as typed; the catalogue holds its name in capitals.
  const FoodRec wanted = m_food;
  TakePicked(m_picker.Position(wanted.FoodGroupID, wanted.FoodSubGroupID, wanted.FoodName, true));
}

void HFoodDataBase::OnSelchangeGroup() { TakePicked(m_picker.Choose(PickLevel::kGroup, m_groups.GetCurSel())); }
void HFoodDataBase::OnSelchangeSubGroup() { TakePicked(m_picker.Choose(PickLevel::kSub, m_subs.GetCurSel())); }
void HFoodDataBase::OnSelchangeFood() { TakePicked(m_picker.Choose(PickLevel::kItem, m_foods.GetCurSel())); }

bool HFoodDataBase::Chosen(const CComboBox& box) {
  if (box.GetCurSel() >= 0) return true;
  ShowErrorString(*this, kStrSelectFirst);
  return false;
}

bool HFoodDataBase::FoodChosen() {
  if (m_foods.GetCurSel() >= 0 && m_food.FoodGroupID != 0 && m_food.FoodSubGroupID != 0 &&
      m_food.FoodName[0] != '\0') {
    return true;
  }
  ShowErrorString(*this, kStrSelectFirst);
  return false;
}

bool HFoodDataBase::FillClipboard(bool copied) {
  if (!Chosen(m_foods)) return false;
  FoodClipboard.Food = m_food;
  FoodClipboard.Copied = copied ? 1 : 0;
  return true;
}

// Copy without a chosen food copies nothing, and has nothing to say.
void HFoodDataBase::OnCopyFood() { (void)FillClipboard(true); }

void HFoodDataBase::OnCutFood() {
  if (!FillClipboard(false)) return;
  if (!theDataManager.FoodDatabase.DeleteFood(static_cast<short>(m_food.FoodGroupID),
                                              static_cast<short>(m_food.FoodSubGroupID), m_food.FoodName)) {
    ShowDataLayerSentence(*this);
    return;
  }
  ReloadToCurrentFood();
}

void HFoodDataBase::OnInsertGroup() {
  HINSERTFOODGRP dialog;
  if (dialog.DoModal() != IDOK) return;
  FoodGroupRec group{};
  CopyText(group.FoodGroupName, dialog.Name());
  if (!theDataManager.FoodDatabase.InsertFoodGroup(group)) ShowErrorString(*this, kStrInsertGroupFailed);
  m_group = group;
  ReloadKeepGroup();
}

void HFoodDataBase::OnEditGroup() {
  if (!Chosen(m_groups)) return;
  HEDITFOODGRP dialog(m_group);
  if (dialog.DoModal() == IDOK) ReloadKeepGroup();
}

void HFoodDataBase::OnDeleteGroup() {
  if (!Chosen(m_groups) || !AskYesNo(*this, kStrAskDeleteGroup)) return;
  if (!theDataManager.FoodDatabase.DeleteFoodGroup(static_cast<short>(m_group.FoodGroupID))) {
    ShowDataLayerSentence(*this);
  }
  ReloadKeepGroup();
}

void HFoodDataBase::OnInsertSubGroup() {
  HINSERTFOODGRP dialog;
  if (dialog.DoModal() != IDOK) return;
  FoodSubGroupRec sub{};
  sub.FoodGroupID = m_group.FoodGroupID;
  CopyText(sub.FoodSubGroupName, dialog.Name());
  if (theDataManager.FoodDatabase.InsertFoodSubGroup(sub)) {
    m_sub = sub;
    m_food = FoodRec{};
    m_food.FoodGroupID = sub.FoodGroupID;
    m_food.FoodSubGroupID = sub.FoodSubGroupID;
  } else {
    ShowErrorString(*this, kStrInsertFailed);
  }
  ReloadKeepSubGroup();
}

void HFoodDataBase::OnEditSubGroup() {
  if (!Chosen(m_subs)) return;
  HEDITFOODSUNGRP dialog(m_sub);
  if (dialog.DoModal() == IDOK) ReloadKeepSubGroup();
}

void HFoodDataBase::OnDeleteSubGroup() {
  if (!Chosen(m_subs) || !AskYesNo(*this, kStrAskDeleteSubGroup)) return;
  if (!theDataManager.FoodDatabase.DeleteFoodSubGroup(static_cast<short>(m_sub.FoodGroupID),
                                                      static_cast<short>(m_sub.FoodSubGroupID))) {
    ShowDataLayerSentence(*this);
  }
  ReloadKeepGroup();
}

void HFoodDataBase::OnInsertFood() {
  HINSERTFOODNAME dialog(m_group.FoodGroupID, m_sub.FoodSubGroupID);
  if (dialog.DoModal() != IDOK) return;
  m_food = dialog.Inserted();
  ReloadToCurrentFood();
}

void HFoodDataBase::OnEditFood() {
  if (!FoodChosen()) return;
  HEDITFOODNAME dialog(m_food);
  if (dialog.DoModal() == IDOK) ReloadToCurrentFood();
}

void HFoodDataBase::OnDeleteFood() {
  if (!FoodChosen() || !AskYesNo(*this, kStrAskDeleteFood)) return;
  if (!theDataManager.FoodDatabase.DeleteFood(static_cast<short>(m_food.FoodGroupID),
                                              static_cast<short>(m_food.FoodSubGroupID), m_food.FoodName)) {
    ShowDataLayerSentence(*this);
  }
  ReloadKeepGroup();
}

DialogTemplate HFoodDataBase::Template() {
  DialogTemplate t = PageFrameTemplate(IDD_FOOD_DATABASE);
  constexpr DWORD kGroupBox = kChild | BS_GROUPBOX;
  constexpr DWORD kShown = kEdit | ES_READONLY | ES_RIGHT | ES_NUMBER;
  constexpr DWORD kList = kDropList;

  t.controls.push_back(Control(-1, WC_BUTTON, "Welcome!", 6, 4, 463, 30, kGroupBox));
  t.controls.push_back(Control(-1, WC_STATIC, "Current User Name:", 14, 17, 70, 8, kChild));
  t.controls.push_back(Control(IDC_FOODDB_USER, WC_EDIT, "", 86, 15, 150, 12, kEdit | ES_READONLY));
  t.controls.push_back(Control(IDC_FOODDB_USER_HIDDEN, WC_STATIC, "", 244, 17, 100, 8, WS_CHILD));

  t.controls.push_back(Control(-1, WC_BUTTON, "Food Database", 6, 40, 262, 246, kGroupBox));
  const CatalogLevel levels[] = {
      {"Food Group:", IDC_FOODDB_GROUP, {IDC_FOODDB_INSERT_GROUP, IDC_FOODDB_EDIT_GROUP, IDC_FOODDB_DELETE_GROUP}},
      {"Food Subgroup:", IDC_FOODDB_SUBGROUP,
       {IDC_FOODDB_INSERT_SUBGROUP, IDC_FOODDB_EDIT_SUBGROUP, IDC_FOODDB_DELETE_SUBGROUP}},
      {"Food Item:", IDC_FOODDB_FOOD, {IDC_FOODDB_INSERT_FOOD, IDC_FOODDB_EDIT_FOOD, IDC_FOODDB_DELETE_FOOD}},
  };
  AddCatalogPickers(t, levels, IDC_FOODDB_COPY, IDC_FOODDB_CUT);

  t.controls.push_back(Control(-1, WC_BUTTON, "Information of food", 274, 40, 195, 246, kGroupBox));
  t.controls.push_back(Control(-1, WC_STATIC, "Amount:", 282, 56, 58, 8, kChild));
  t.controls.push_back(Control(IDC_FOODDB_AMOUNT, WC_EDIT, "", 342, 54, 80, 12, kShown));
  t.controls.push_back(Control(-1, WC_STATIC, "Unit :", 282, 76, 58, 8, kChild));
  t.controls.push_back(Control(IDC_FOODDB_UNIT, WC_COMBOBOX, "", 342, 74, 80, 120, kList | WS_DISABLED));
  int y = 98;
  for (const NutrientField& n : kNutrients) {
    t.controls.push_back(Control(-1, WC_STATIC, n.label, 282, y + 2, 58, 8, kChild));
    t.controls.push_back(Control(n.id, WC_EDIT, "", 342, y, 80, 12, kShown));
    t.controls.push_back(Control(-1, WC_STATIC, n.unit, 426, y + 2, 20, 8, kChild));
    y += 20;
  }
  return t;
}

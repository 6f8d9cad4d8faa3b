#include "desktop/ui/FoodNameDialogs.h"

#include <string>

#include "desktop/data/DataManager.h"
#include "desktop/ui/DialogParts.h"
#include "desktop/ui/EditorFields.h"
#include "desktop/ui/PageFrame.h"
#include "desktop/ui/TemplateParts.h"

namespace {

constexpr UINT kStrNoGroupName = 40124;
constexpr UINT kStrNoSubGroupName = 40109;

// The typed name as the catalogue keeps it; empty when it cannot be kept or the user typed
// nothing (its message shown: `refusal` for none).
std::string TypedName(CWnd& dialog, UINT refusal) {
  std::string name;
  if (!ReadTypedText(dialog, IDC_FOODNAME_NEW, kNameColumnChars, name)) return "";
  if (name.empty()) ShowErrorString(dialog, refusal);
  return name;
}

// The old name shown as the user reads it, and the new name empty.
void ShowNames(CDialog& dialog, const char* storedName) {
  dialog.SetDlgItemText(IDC_FOODNAME_OLD, DisplayName(storedName).c_str());
  dialog.SetDlgItemText(IDC_FOODNAME_NEW, "");
  LimitNameField(dialog, IDC_FOODNAME_NEW);
}

// Stores the typed name into a copy of `current` through `store`, and closes with IDOK once the
// food database accepted it; an empty or refused name keeps the dialog open with its message.
template <typename Rec, std::size_t N>
void Rename(CDialog& dialog, const Rec& current, char (Rec::*name)[N], UINT refusal,
            bool (CFoodDB::*store)(const Rec&, const Rec&)) {
  const std::string typed = TypedName(dialog, refusal);
  if (typed.empty()) return;
  Rec renamed = current;
  CopyText(renamed.*name, typed);
  if (!(theDataManager.FoodDatabase.*store)(renamed, current)) {
    ShowDataLayerSentence(dialog);
    return;
  }
  dialog.EndDialog(IDOK);
}

// The label above a name field and the field itself, across the dialog.
void AddNameField(DialogTemplate& t, int id, const char* label, int y, DWORD style) {
  t.controls.push_back(Control(-1, WC_STATIC, label, 12, y, t.cx - 24, 8, kChild));
  t.controls.push_back(Control(id, WC_EDIT, "", 12, y + 11, t.cx - 24, 12, style));
}

}  // namespace

// --- A new group or subgroup ---

BOOL HINSERTFOODGRP::OnInitDialog() {
  CDialog::OnInitDialog();
  PlaceDialog(*this, PageRect.left + 276, PageRect.top + 228, 272, 140);
  m_name.clear();
  SetDlgItemText(IDC_FOODNAME_NEW, "");
  LimitNameField(*this, IDC_FOODNAME_NEW);
  return TRUE;
}

void HINSERTFOODGRP::OnOK() {
  const std::string name = TypedName(*this, kStrNoGroupName);
  if (name.empty()) return;
  m_name = name;
  EndDialog(IDOK);
}

DialogTemplate HINSERTFOODGRP::Template() {
  DialogTemplate t;
  t.id = IDD_INSERT_FOOD_GROUP;
  t.caption = "Insert Food Group&Subgroup";
  t.cx = 169;
  t.cy = 81;
  AddNameField(t, IDC_FOODNAME_NEW, "Input New Name:", 14, kEdit);
  AddOkCancel(t, 61);
  return t;
}

// --- Renaming the group ---

BOOL HEDITFOODGRP::OnInitDialog() {
  CDialog::OnInitDialog();
  PlaceDialog(*this, PageRect.left + 204, PageRect.top + 204, 255, 221);
  ShowNames(*this, m_group.FoodGroupName);
  return TRUE;
}

void HEDITFOODGRP::OnOK() {
  Rename(*this, m_group, &FoodGroupRec::FoodGroupName, kStrNoGroupName, &CFoodDB::UpdateFoodGroupName);
}

DialogTemplate HEDITFOODGRP::Template() {
  DialogTemplate t;
  t.id = IDD_EDIT_FOOD_GROUP;
  t.caption = "Edit Food Group Name";
  t.cx = 170;
  t.cy = 119;
  AddNameField(t, IDC_FOODNAME_OLD, "Original Food Group Name:", 14, kEdit | ES_READONLY);
  AddNameField(t, IDC_FOODNAME_NEW, "New Food Group Name:", 52, kEdit);
  AddOkCancel(t, 99);
  return t;
}

// --- Renaming the subgroup ---

BOOL HEDITFOODSUNGRP::OnInitDialog() {
  CDialog::OnInitDialog();
  PlaceDialog(*this, PageRect.left + 204, PageRect.top + 204, 270, 266);
  ShowNames(*this, m_sub.FoodSubGroupName);
  return TRUE;
}

void HEDITFOODSUNGRP::OnOK() {
  Rename(*this, m_sub, &FoodSubGroupRec::FoodSubGroupName, kStrNoSubGroupName,
         &CFoodDB::UpdateFoodSubGroupName);
}

DialogTemplate HEDITFOODSUNGRP::Template() {
  DialogTemplate t;
  t.id = IDD_EDIT_FOOD_SUBGROUP;
  t.caption = "Edit Food Subgroup Name";
  t.cx = 184;
  t.cy = 151;
  AddNameField(t, IDC_FOODNAME_OLD, "Original Food Subgroup Name:", 24, kEdit | ES_READONLY);
  AddNameField(t, IDC_FOODNAME_NEW, "Input New Subgroup Name:", 72, kEdit);
  AddOkCancel(t, 131);
  t.controls[t.controls.size() - 2].text = "OK (&Y)";
  return t;
}

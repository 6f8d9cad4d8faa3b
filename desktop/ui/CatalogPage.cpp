/*
 * Turns button clicks and list choices on a catalogue page into dialogs, deletes and fresh reads
 * of the catalogue. OnCommand looks the control id up in kKind's table and calls one handler. A
 * handler that changes something goes on to one of the reloads, which position the picker on ids
 * kept in m_group, m_sub or an item. The picker's answer then passes through TakePicked, which
 * copies its rows into the page and shows or clears the item. The ids kept from the last read
 * therefore decide where the next one lands.
 */
#include "desktop/ui/CatalogPage.h"

#include "desktop/data/DataManager.h"
#include "desktop/ui/EditorFields.h"
#include "desktop/ui/ExercisePage.h"
#include "desktop/ui/FoodPage.h"
#include "desktop/ui/TemplateParts.h"
#include "desktop/ui/Templates.h"

template <const auto& kKind>
void CatalogPage<kKind>::DoDataExchange(CDataExchange* dx) {
  // The picker holds references to these combo boxes, so they must be attached here before its
  // first Clear or Fill.
  CPageFrameDlg::DoDataExchange(dx);
  DDX_Control(dx, kKind.groupListId, m_groups);
  DDX_Control(dx, kKind.subListId, m_subs);
  DDX_Control(dx, kKind.itemListId, m_items);
  // Without a unit list m_units stays unattached, yet it is still passed to the kind's showItem
  // and clearItem, which must not use it then.
  if (kKind.unitListId != 0) DDX_Control(dx, kKind.unitListId, m_units);
}

template <const auto& kKind>
BOOL CatalogPage<kKind>::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  const UINT code = HIWORD(wParam);
  if (code == CBN_SELCHANGE) {
    const struct {
      int id;
      PickLevel level;
      const CComboBox& box;
    } lists[] = {{kKind.groupListId, PickLevel::kGroup, m_groups},
                 {kKind.subListId, PickLevel::kSub, m_subs},
                 {kKind.itemListId, PickLevel::kItem, m_items}};
    for (const auto& list : lists) {
      if (list.id != id) continue;
      OnSelchange(list.level, list.box);
      return TRUE;
    }
  }
  if (code == BN_CLICKED) {
    // The position in kKind.buttons is the CatalogButton value: a match at i = 9 is kCopyButton,
    // so the table and the enum must keep the same order.
    for (std::size_t i = 0; i < kCatalogButtonCount; ++i) {
      if (kKind.buttons[i].id != id) continue;
      OnButton(static_cast<CatalogButton>(i));
      return TRUE;
    }
  }
  return CPageFrameDlg::OnCommand(wParam, lParam);
}

template <const auto& kKind>
void CatalogPage<kKind>::OnButton(CatalogButton button) {
  switch (button) {
    case kInsertGroupButton: return OnInsertGroup();
    case kEditGroupButton: return OnEditGroup();
    case kDeleteGroupButton: return OnDeleteGroup();
    case kInsertSubButton: return OnInsertSubGroup();
    case kEditSubButton: return OnEditSubGroup();
    case kDeleteSubButton: return OnDeleteSubGroup();
    case kInsertItemButton: return OnInsertItem();
    case kEditItemButton: return OnEditItem();
    case kDeleteItemButton: return OnDeleteItem();
    case kCopyButton: return OnCopyItem();
    case kCutButton: return OnCutItem();
    case kCatalogButtonCount: return;
  }
}

template <const auto& kKind>
BOOL CatalogPage<kKind>::PreTranslateMessage(MSG* msg) {
  // Messages for the child controls pass through here before they are dispatched, which lets the
  // tooltip learn of the mouse over the buttons.
  RelayToolTipMouse(m_toolTip, msg);
  return CPageFrameDlg::PreTranslateMessage(msg);
}

template <const auto& kKind>
BOOL CatalogPage<kKind>::OnInitDialog() {
  // In MFC the base call runs DoDataExchange, so it has to come before the picker touches its
  // boxes.
  CPageFrameDlg::OnInitDialog();
  m_picker.Clear();
  SetUpIconButtons(*this, m_toolTip, kKind.buttons, m_buttons);
  // Emptied here because the return for a catalogue without groups skips TakePicked.
  m_item = Item{};
  SetDlgItemText(kKind.userId, theDataManager.CurrentUser.UserName);
  if (kKind.userHiddenId != 0) SetDlgItemText(kKind.userHiddenId, theDataManager.CurrentUser.UserName);
  const PickResult picked = m_picker.Fill();
  if (picked == PickResult::kNoGroup) {
    // The fields stay as the template has them. A group remembered from before the catalogue was
    // emptied elsewhere would otherwise receive a new subgroup that no page can show.
    m_group = Group{};
    m_sub = Sub{};
    return TRUE;
  }
  TakePicked(picked);
  return TRUE;
}

template <const auto& kKind>
void CatalogPage<kKind>::TakePicked(PickResult picked) {
  // After a failure the copying still goes on: the picker has zeroed the failed level and those
  // below it. If the subgroups could not be read, m_group is the chosen group while m_sub and
  // m_item are zeros.
  if (picked == PickResult::kFailed) ShowDataLayerSentence(*this);
  m_group = m_picker.group();
  m_sub = m_picker.sub();
  if (picked != PickResult::kItem) {
    m_item = Item{};
    kKind.clearItem(*this, m_units);
    return;
  }
  m_item = m_picker.item();
  // The kind may convert m_item in place, so from here on it can differ from the picker's row, and
  // Copy and Cut hand over this converted form.
  kKind.showItem(*this, m_units, m_item);
}

template <const auto& kKind>
void CatalogPage<kKind>::ReloadKeepGroup() {
  // Subgroup 0 and a null name match no row, so those levels fall back to their first entries. So
  // does the group level when the group's id is gone.
  TakePicked(m_picker.Position(m_group.*Kind::kShape.groupId, 0, nullptr));
}

template <const auto& kKind>
void CatalogPage<kKind>::ReloadKeepSubGroup() {
  // The group is taken from the subgroup's own row, not from m_group, so a row just taken from a
  // door must have its group filled in.
  TakePicked(m_picker.Position(m_sub.*kKind.subGroup, m_sub.*Kind::kShape.subId, nullptr));
}

template <const auto& kKind>
void CatalogPage<kKind>::ReloadTo(const Item& item) {
  // The dialogs hand the name as typed; the catalogue holds it in capitals.
  const Item wanted = item;
  TakePicked(m_picker.Position(wanted.*kKind.itemGroup, wanted.*kKind.itemSub, wanted.*Kind::kShape.itemName, true));
}

template <const auto& kKind>
void CatalogPage<kKind>::OnSelchange(PickLevel level, const CComboBox& box) {
  // Only the index is passed on: the picker reads this level again and takes the row now at that
  // index, then refills the levels below.
  TakePicked(m_picker.Choose(level, box.GetCurSel()));
}

template <const auto& kKind>
bool CatalogPage<kKind>::Chosen(const CComboBox& box, UINT stringId) {
  if (box.GetCurSel() >= 0) return true;
  ShowErrorString(*this, stringId);
  return false;
}

template <const auto& kKind>
bool CatalogPage<kKind>::ItemChosen(UINT stringId) {
  // A selected entry is not enough: the kept row must also have a group and a name, and a subgroup
  // where the kind demands one. A named row with group 3 and subgroup 0 passes only when
  // itemNeedsSub is false.
  if (m_items.GetCurSel() >= 0 && m_item.*kKind.itemGroup != 0 && (!kKind.itemNeedsSub || m_item.*kKind.itemSub != 0) &&
      (m_item.*Kind::kShape.itemName)[0] != '\0') {
    return true;
  }
  ShowErrorString(*this, stringId);
  return false;
}

template <const auto& kKind>
bool CatalogPage<kKind>::FillClipboard(bool copied) {
  if (!ItemChosen(kKind.selectToCopy)) return false;
  kKind.toClipboard(m_item, copied);
  return true;
}

// Copy without a chosen item copies nothing, and has nothing to say.
template <const auto& kKind>
void CatalogPage<kKind>::OnCopyItem() {
  (void)FillClipboard(true);
}

template <const auto& kKind>
void CatalogPage<kKind>::OnCutItem() {
  // The clipboard is filled before the delete, while m_item still holds the row; without a chosen
  // item nothing is deleted.
  if (!FillClipboard(false)) return;
  if (!kKind.deleteItem(static_cast<short>(m_item.*kKind.itemGroup), static_cast<short>(m_item.*kKind.itemSub),
                        m_item.*Kind::kShape.itemName)) {
    ShowDataLayerSentence(*this);
    return;
  }
  ReloadKeepSubGroup();
}

template <const auto& kKind>
bool CatalogPage<kKind>::RefusedDeleteReloads() {
  ShowDataLayerSentence(*this);
  return kKind.reloadAfterRefusedDelete;
}

template <const auto& kKind>
void CatalogPage<kKind>::OnInsertGroup() {
  Group group{};
  if (kKind.insertGroup(*this, group) != DoorOutcome::kTake) return;
  // Set before the reload, which positions the lists on this id.
  m_group = group;
  ReloadKeepGroup();
}

template <const auto& kKind>
void CatalogPage<kKind>::OnEditGroup() {
  if (!Chosen(m_groups, kKind.selectGroup)) return;
  // The door gets the row as const, so a new name reaches the page only through the reload, which
  // finds the group by its id.
  if (kKind.renameGroup(*this, m_group)) ReloadKeepGroup();
}

template <const auto& kKind>
void CatalogPage<kKind>::OnDeleteGroup() {
  if (!Chosen(m_groups, kKind.selectGroupToDelete) || !AskYesNo(*this, kKind.askDeleteGroup)) return;
  // The right-hand side runs only after a refusal, and when it answers true control falls through
  // to the reload. After a successful delete the id matches nothing and the first group is shown;
  // after a refusal the group is found again if it is still there.
  if (!kKind.deleteGroup(static_cast<short>(m_group.*Kind::kShape.groupId)) && !RefusedDeleteReloads()) return;
  ReloadKeepGroup();
}

template <const auto& kKind>
void CatalogPage<kKind>::OnInsertSubGroup() {
  Sub sub{};
  // The door needs to know the parent group, and ReloadKeepSubGroup later reads it from this same
  // field.
  sub.*kKind.subGroup = m_group.*Kind::kShape.groupId;
  const DoorOutcome outcome = kKind.insertSub(*this, sub);
  if (outcome == DoorOutcome::kStay) return;
  // With kReload the old m_sub stays, so the lists return to the subgroup shown before.
  if (outcome == DoorOutcome::kTake) m_sub = sub;
  ReloadKeepSubGroup();
}

template <const auto& kKind>
void CatalogPage<kKind>::OnEditSubGroup() {
  if (!Chosen(m_subs, kKind.selectSub)) return;
  if (kKind.renameSub(*this, m_sub)) ReloadKeepSubGroup();
}

template <const auto& kKind>
void CatalogPage<kKind>::OnDeleteSubGroup() {
  if (!Chosen(m_subs, kKind.selectSub) || !AskYesNo(*this, kKind.askDeleteSub)) return;
  if (!kKind.deleteSub(static_cast<short>(m_sub.*kKind.subGroup), static_cast<short>(m_sub.*Kind::kShape.subId)) &&
      !RefusedDeleteReloads()) {
    return;
  }
  // The group's id is still valid, so the lists stay in it and show its first subgroup.
  ReloadKeepGroup();
}

template <const auto& kKind>
void CatalogPage<kKind>::OnInsertItem() {
  Item item{};
  if (kKind.insertItem(*this, m_group, m_sub, item)) ReloadTo(item);
}

template <const auto& kKind>
void CatalogPage<kKind>::OnEditItem() {
  if (!ItemChosen(kKind.selectItem)) return;
  // The dialog works on a copy, so giving up the edit leaves the shown item untouched.
  Item item = m_item;
  if (kKind.editItem(*this, item)) ReloadTo(item);
}

template <const auto& kKind>
void CatalogPage<kKind>::OnDeleteItem() {
  if (!ItemChosen(kKind.selectItem) || !AskYesNo(*this, kKind.askDeleteItem)) return;
  if (!kKind.deleteItem(static_cast<short>(m_item.*kKind.itemGroup), static_cast<short>(m_item.*kKind.itemSub),
                        m_item.*Kind::kShape.itemName) &&
      !RefusedDeleteReloads()) {
    return;
  }
  if (kKind.deleteItemKeepsSub) {
    ReloadKeepSubGroup();
  } else {
    ReloadKeepGroup();
  }
}

template <const auto& kKind>
DialogTemplate CatalogPage<kKind>::Template() {
  DialogTemplate t = PageFrameTemplate(kKind.templateId);
  constexpr DWORD kGroupBox = kChild | BS_GROUPBOX;
  t.controls.push_back(Control(-1, WC_BUTTON, "Welcome!", 6, 4, 463, 30, kGroupBox));
  t.controls.push_back(Control(-1, WC_STATIC, "Current User Name:", 14, 17, 70, 8, kChild));
  t.controls.push_back(Control(kKind.userId, WC_EDIT, "", 86, 15, 150, 12, kEdit | ES_READONLY));
  if (kKind.userHiddenId != 0) {
    // WS_CHILD without WS_VISIBLE: the control exists to receive the user name in OnInitDialog but
    // is not seen.
    t.controls.push_back(Control(kKind.userHiddenId, WC_STATIC, "", 244, 17, 100, 8, WS_CHILD));
  }

  t.controls.push_back(Control(-1, WC_BUTTON, kKind.catalogCaption, 6, 40, 262, 246, kGroupBox));
  const IconButtonEntry* b = kKind.buttons;
  // Each row gives the caption, the list and its insert, edit and delete buttons, in that order,
  // from group down to item.
  const CatalogLevel levels[] = {
      {kKind.levelCaptions[0], kKind.groupListId,
       {b[kInsertGroupButton].id, b[kEditGroupButton].id, b[kDeleteGroupButton].id}},
      {kKind.levelCaptions[1], kKind.subListId, {b[kInsertSubButton].id, b[kEditSubButton].id, b[kDeleteSubButton].id}},
      {kKind.levelCaptions[2], kKind.itemListId,
       {b[kInsertItemButton].id, b[kEditItemButton].id, b[kDeleteItemButton].id}},
  };
  AddCatalogPickers(t, levels, b[kCopyButton].id, b[kCutButton].id);
  kKind.addInformation(t);
  return t;
}

// The member bodies are in this source file, so both kinds are instantiated here for other files
// to link against.
template class CatalogPage<kFoodCatalogPage>;
template class CatalogPage<kExerciseCatalogPage>;

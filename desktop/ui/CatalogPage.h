// The catalogue page of either kind: browses the kind's catalogue group by group and subgroup by
// subgroup, shows the chosen item's information, and is the door to inserting, renaming and
// deleting groups and subgroups and to inserting, editing and deleting items. It also fills the
// kind's in-program clipboard (Copy, Cut) that the kind's dialogs paste from. What differs between
// the food and the exercise page (control ids, texts, the information panel, the dialogs behind
// the doors) is given once in a CatalogPageKind; the data layer does the storing.
//
// The page keeps the chosen rows and hands its dialogs what they need. Every handler reads the
// catalogue again rather than trusting the lists, so a change made elsewhere is picked up.
//
// The page is a modeless child of the main window, owned through the page slots.
#pragma once

#include <cstddef>
#include <type_traits>

#include "desktop/ui/CatalogPicker.h"
#include "desktop/ui/DialogParts.h"
#include "desktop/ui/IconButton.h"
#include "desktop/ui/Pages.h"
#include "platform/mfc/Controls.h"

// The page's buttons, in the order of CatalogPageKind::buttons.
enum CatalogButton : std::size_t {
  kInsertGroupButton,
  kEditGroupButton,
  kDeleteGroupButton,
  kInsertSubButton,
  kEditSubButton,
  kDeleteSubButton,
  kInsertItemButton,
  kEditItemButton,
  kDeleteItemButton,
  kCopyButton,
  kCutButton,
  kCatalogButtonCount
};

// What a door that adds or renames a group or subgroup asks of the page afterwards: nothing (the
// dialog was cancelled, or the refusal is shown and the lists stay as they are), reading the
// catalogue again where it stood, or taking the door's row and reading the catalogue again there.
enum class DoorOutcome { kStay, kReload, kTake };

template <const auto& kPickerShape>
struct CatalogPageKind {
  using Shape = std::remove_cvref_t<decltype(kPickerShape)>;
  using Group = typename Shape::Group;
  using Sub = typename Shape::Sub;
  using Item = typename Shape::Item;
  using Picker = CatalogPicker<kPickerShape>;
  static constexpr const Shape& kShape = kPickerShape;

  UINT templateId;
  int groupListId;
  int subListId;
  int itemListId;
  int userId;
  int userHiddenId;  // 0: the page has none
  int unitListId;    // 0: the page has none
  IconButtonEntry buttons[kCatalogButtonCount];

  // Captions of the catalogue box and of the three lists.
  const char* catalogCaption;
  const char* levelCaptions[3];

  // Messages when nothing is chosen: for Edit Group, Delete Group, the subgroup buttons, Edit and
  // Delete Item, and Copy and Cut.
  UINT selectGroup;
  UINT selectGroupToDelete;
  UINT selectSub;
  UINT selectItem;
  UINT selectToCopy;
  UINT askDeleteGroup;
  UINT askDeleteSub;
  UINT askDeleteItem;

  // Where an item row holds its group and subgroup, and a subgroup row its group.
  WORD Item::*itemGroup;
  WORD Item::*itemSub;
  WORD Sub::*subGroup;
  // Whether a shown item counts as chosen only with a subgroup.
  bool itemNeedsSub;
  // After a refused delete of a group, subgroup or item: true reads the catalogue again as after
  // a delete, false leaves the lists as they are.
  bool reloadAfterRefusedDelete;
  // After deleting an item: true shows the first item of its subgroup, false the first subgroup
  // of its group.
  bool deleteItemKeepsSub;

  // The data layer's deletes; false with the data layer's sentence left.
  bool (*deleteGroup)(short group);
  bool (*deleteSub)(short group, short sub);
  bool (*deleteItem)(short group, short sub, const char* name);

  // The doors: each runs the kind's dialog on `page` and shows what refuses it. `group` and `sub`
  // come in as the page has them (an inserted subgroup with its group filled in) and go out as
  // the door left them.
  DoorOutcome (*insertGroup)(CDialog& page, Group& group);
  bool (*renameGroup)(CDialog& page, const Group& shown);
  DoorOutcome (*insertSub)(CDialog& page, Sub& sub);
  bool (*renameSub)(CDialog& page, const Sub& shown);
  // True with the item to show afterwards.
  bool (*insertItem)(CDialog& page, const Group& group, const Sub& sub, Item& item);
  bool (*editItem)(CDialog& page, Item& item);

  // The item's information shown on `page` (the item may be turned into the user's units, and is
  // then kept so), or emptied.
  void (*showItem)(CDialog& page, CComboBox& units, Item& item);
  void (*clearItem)(CDialog& page, CComboBox& units);
  void (*toClipboard)(const Item& item, bool copied);
  // The information box with its fields, right of the lists.
  void (*addInformation)(DialogTemplate& t);
};

template <const auto& kKind>
class CatalogPage : public CPageFrameDlg {
 public:
  using Kind = std::remove_cvref_t<decltype(kKind)>;
  using Group = typename Kind::Group;
  using Sub = typename Kind::Sub;
  using Item = typename Kind::Item;

  CatalogPage() : CPageFrameDlg(kKind.templateId) {}
  static DialogTemplate Template();

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;

  // The chosen group and item (as the page keeps it; zeros when none is shown).
  const Group& group() const { return m_group; }
  const Item& item() const { return m_item; }

 protected:
  // The kind's ids differ (one page's Delete Group is the other's Insert Group), so the commands
  // are routed here through the kind's table rather than a message map.
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void DoDataExchange(CDataExchange* dx) override;

 private:
  void OnSelchange(PickLevel level, const CComboBox& box);
  void OnButton(CatalogButton button);
  void OnCopyItem();
  void OnCutItem();
  void OnInsertGroup();
  void OnEditGroup();
  void OnDeleteGroup();
  void OnInsertSubGroup();
  void OnEditSubGroup();
  void OnDeleteSubGroup();
  void OnInsertItem();
  void OnEditItem();
  void OnDeleteItem();

  // The picker's rows become the current group, subgroup and item and the item is shown; a level
  // without rows empties the information, a failed read shows the data layer's sentence.
  void TakePicked(PickResult picked);
  // Back to the current group (its first subgroup and item), to the current subgroup (its first
  // item), or to the item of that group, subgroup and name (in any case).
  void ReloadKeepGroup();
  void ReloadKeepSubGroup();
  void ReloadTo(const Item& item);
  // False, with the message of `stringId`, when the list has no chosen entry.
  bool Chosen(const CComboBox& box, UINT stringId);
  // Whether an item is chosen and shown; the message of `stringId` when not.
  bool ItemChosen(UINT stringId);
  // Copy and Cut: the shown item into the clipboard.
  bool FillClipboard(bool copied);
  // After a delete the data layer refused: its sentence, and whether to read the catalogue again.
  bool RefusedDeleteReloads();

  CComboBox m_groups;
  CComboBox m_subs;
  CComboBox m_items;
  CComboBox m_units;
  typename Kind::Picker m_picker{m_groups, m_subs, m_items};
  Group m_group{};
  Sub m_sub{};
  Item m_item{};
  CToolTipCtrl m_toolTip;
  CIconButton m_buttons[kCatalogButtonCount];
};

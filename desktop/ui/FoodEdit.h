// The food insert and edit dialogs of the food catalogue page: a food's name, amount, unit and
// nine nutrients, checked field by field.
//
// The insert dialog files a new food under the group and subgroup the page shows, from what was
// typed or from the food clipboard (Paste), and hands the stored food back to the page. The edit
// dialog changes the food the page hands it as that food is stored, in its own unit family;
// a new name replaces the food by one of that name. Both close with IDOK only once the food
// database accepted the food; a refusal leaves the dialog open with its message. A food of no
// size, or a negative one, is refused: nothing could be scaled from it.
#pragma once

#include "desktop/data/Calculator.h"
#include "desktop/data/FoodDB.h"
#include "desktop/ui/CatalogPicker.h"
#include "desktop/ui/IconButton.h"
#include "platform/mfc/Controls.h"
#include "platform/mfc/Dialog.h"

inline constexpr UINT IDD_INSERT_FOOD = 162;
inline constexpr UINT IDD_EDIT_FOOD = 175;

inline constexpr int IDC_FOODEDIT_GROUP = 1016;
inline constexpr int IDC_FOODEDIT_SUBGROUP = 1017;
inline constexpr int IDC_FOODEDIT_FOOD = 1022;  // the edit dialog's food being edited
inline constexpr int IDC_FOODEDIT_NAME = 1021;
inline constexpr int IDC_FOODEDIT_AMOUNT = 1029;
inline constexpr int IDC_FOODEDIT_UNIT = 1019;
inline constexpr int IDC_FOODEDIT_CALORIES = 1031;
inline constexpr int IDC_FOODEDIT_FAT = 1030;
inline constexpr int IDC_FOODEDIT_SATURATED_FAT = 1130;
inline constexpr int IDC_FOODEDIT_PROTEIN = 1032;
inline constexpr int IDC_FOODEDIT_CARBOHYDRATES = 1038;
inline constexpr int IDC_FOODEDIT_FIBER = 1033;
inline constexpr int IDC_FOODEDIT_SUGAR = 1034;
inline constexpr int IDC_FOODEDIT_CHOLESTEROL = 1131;
inline constexpr int IDC_FOODEDIT_SODIUM = 1035;
// The insert dialog's buttons; the edit dialog has IDOK and IDCANCEL.
inline constexpr int IDC_FOODEDIT_OK = 1125;
inline constexpr int IDC_FOODEDIT_CANCEL = 1126;
inline constexpr int IDC_FOODEDIT_PASTE = 1091;

class HINSERTFOODNAME : public CDialog {
 public:
  // Files the food under the subgroup `subGroupId` of the group `groupId`.
  HINSERTFOODNAME(WORD groupId, WORD subGroupId)
      : CDialog(IDD_INSERT_FOOD, nullptr), m_picker(m_groups, m_subs, m_noFoods), m_groupId(groupId),
        m_subGroupId(subGroupId) {}
  static DialogTemplate Template();

  // The food as typed and stored, once the dialog closed with IDOK.
  const FoodRec& Inserted() const { return m_inserted; }

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  // Also Enter: the checks run whichever way the user confirms.
  void OnOK() override;

 protected:
  afx_msg void OnPasteFood();
  void DoDataExchange(CDataExchange* dx) override;

 private:
  // The food's name as the paste proposes it: the clipboard's, with a point appended for as long
  // as the subgroup shown holds a food of that name and the name has room. False when the
  // subgroup could not be read (its sentence shown).
  bool ProposedName(const FoodRec& food, std::string& name);

  CComboBox m_groups;
  CComboBox m_subs;
  // The dialog lists no foods: the picker's food level goes to a box without a window.
  CComboBox m_noFoods;
  CComboBox m_units;
  CToolTipCtrl m_toolTip;
  CIconButton m_paste[1];
  FoodPicker m_picker;
  WORD m_groupId;
  WORD m_subGroupId;
  bool m_hasSubGroup = false;
  FoodRec m_inserted{};

  DECLARE_MESSAGE_MAP()
};

class HEDITFOODNAME : public CDialog {
 public:
  // Edits the stored food of `shown`'s group, subgroup and name.
  explicit HEDITFOODNAME(const FoodRec& shown)
      : CDialog(IDD_EDIT_FOOD, nullptr), m_picker(m_groups, m_subs, m_foods), m_shown(shown) {}
  static DialogTemplate Template();

  BOOL OnInitDialog() override;
  void OnOK() override;

 protected:
  void DoDataExchange(CDataExchange* dx) override;

 private:
  // The fields read into `food` in their order; false once a refusal was shown.
  bool ReadFields(FoodRec& food);

  CComboBox m_groups;
  CComboBox m_subs;
  CComboBox m_foods;
  CComboBox m_units;
  FoodPicker m_picker;
  FoodRec m_shown;
  // The food as stored; what the new values replace.
  FoodRec m_food{};
  const UnitRec* m_family = nullptr;
  int m_familySize = 0;

  DECLARE_MESSAGE_MAP()
};

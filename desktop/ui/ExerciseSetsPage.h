// The exercise sets page: the sets of the exercise catalogue by name, the chosen set's items with
// their minutes and calories and one row of the set's totals, and the doors to the exercise set
// editor (a new set, or the chosen one edited) and to deleting a set with its items.
//
// The page keeps the set whose items are shown and hands it to the editor; after the editor closes
// and after a delete the page returns to the first set by name. The page is a modeless child of the
// main window, owned through the page slots, and re-reads everything each time it opens.
#pragma once

#include "desktop/data/ExerDB.h"
#include "desktop/ui/IconButton.h"
#include "desktop/ui/Pages.h"
#include "platform/mfc/Controls.h"

inline constexpr int IDC_EXSETS_NAME = 1016;
inline constexpr int IDC_EXSETS_TOTALS = 1077;
inline constexpr int IDC_EXSETS_ITEMS = 1067;
inline constexpr int IDC_EXSETS_USER = 1082;
inline constexpr int IDC_EXSETS_INSERT = 1125;
inline constexpr int IDC_EXSETS_EDIT = 1126;
inline constexpr int IDC_EXSETS_DELETE = 1091;

class HEXERCISESORT : public CPageFrameDlg {
 public:
  HEXERCISESORT();
  static DialogTemplate Template();

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;

 protected:
  afx_msg void OnSelchangeSet();
  afx_msg void OnInsertSet();
  afx_msg void OnEditSet();
  afx_msg void OnDeleteSet();
  void DoDataExchange(CDataExchange* dx) override;

 private:
  // The sets listed again with entry `k` chosen and its items and totals shown. False when there
  // is no set k (or the sets cannot be read).
  bool ShowSet(int k);
  // Back to the first set by name; Edit only while there is a set.
  void ReloadSets();
  // Runs the editor in the mode given, then reloads.
  void RunEditor(int mode);

  CComboBox m_sets;
  ExerciseSuitRec m_set{};
  CListCtrl m_items;
  CListCtrl m_totals;
  CToolTipCtrl m_toolTip;
  CIconButton m_buttons[3];

  DECLARE_MESSAGE_MAP()
};

// The exercise set editor: a new set from a name, or the sets page's set renamed and its
// exercises added or removed.
//
// The sets page says which, and hands the set it shows, when it makes the editor. An exercise is
// picked from the catalogue (by its lists, the search dialog or the exercise clipboard) and added
// for the minutes typed, burning the catalogue's calories scaled to those minutes, per kilogram
// of body weight. Every add, remove, insert and rename goes to the catalogue at once; OK and
// Cancel only close.
//
// An add is refused, with its message and nothing written, when the choice or the minutes are
// missing, the minutes are no number, the exercise is in the set already, or the exercise has no
// TimeUnit to scale by. A refused data-layer call shows the data layer's sentence.
#pragma once

#include <string>
#include <vector>

#include "desktop/data/ExerDB.h"
#include "desktop/data/RecordLists.h"
#include "desktop/ui/CatalogPicker.h"
#include "desktop/ui/IconButton.h"
#include "platform/mfc/Controls.h"
#include "platform/mfc/Dialog.h"

inline constexpr UINT IDD_EXERCISE_SET_EDIT = 185;

inline constexpr int IDC_EXSET_EDIT_NAME = 1028;
inline constexpr int IDC_EXSET_EDIT_INSERT = 1125;
inline constexpr int IDC_EXSET_EDIT_RENAME = 1126;
inline constexpr int IDC_EXSET_EDIT_GROUP = 1017;
inline constexpr int IDC_EXSET_EDIT_SUBGROUP = 1022;
inline constexpr int IDC_EXSET_EDIT_EXERCISE = 1019;
inline constexpr int IDC_EXSET_EDIT_TIME_UNIT = 1030;
inline constexpr int IDC_EXSET_EDIT_CALORIES = 1031;
inline constexpr int IDC_EXSET_EDIT_TIME = 1021;
inline constexpr int IDC_EXSET_EDIT_ADD = 1123;
inline constexpr int IDC_EXSET_EDIT_SEARCH = 1127;
inline constexpr int IDC_EXSET_EDIT_PASTE = 1128;
inline constexpr int IDC_EXSET_EDIT_LIST = 1077;
inline constexpr int IDC_EXSET_EDIT_REMOVE = 1091;

// What the exercise sets page and the editor both show of sets; they read them with
// ReadExerciseSets and ReadExerciseSetItems (desktop/data/RecordLists.h).
//
// The item as a row of a set item list at `index`: name capitalised, minutes and calories in the
// user's unit, two decimals each. Returns the row's index.
int InsertExerciseSetItemRow(CListCtrl& list, int index, const ExerciseSuitItemRec& item);
// The heading of a calories-burnt column in the user's unit.
std::string CaloriesBurntHeading();
// The exercise for `minutes` into a set's or a schedule's item: its name and groups, the minutes
// and the calories per kilogram that ExerciseSetItemCalories gives. An exercise without a
// TimeUnit shows 40195 "Invalid TimeUnit Value!" and answers false.
template <typename Item>
[[nodiscard]] bool TakeExerciseMinutes(CWnd& dialog, Item& item, const ExerciseRec& exercise, double minutes);

class HEXERSUITEDIT : public CDialog {
 public:
  // Mode 1: a new set; 0: `set` edited. In both modes `set` is the set the page shows: a new set
  // of its name is not inserted.
  HEXERSUITEDIT(int mode, const ExerciseSuitRec& set)
      : CDialog(IDD_EXERCISE_SET_EDIT, nullptr), m_picker(m_groups, m_subs, m_exercises), m_mode(mode), m_set(set) {}
  static DialogTemplate Template();

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void OnOK() override;

  // The set edited, renamed when the rename was stored; after a new set was inserted, that set.
  const ExerciseSuitRec& Set() const { return m_set; }

 protected:
  afx_msg void OnInsertSet();
  afx_msg void OnRenameSet();
  afx_msg void OnSelchangeGroup();
  afx_msg void OnSelchangeSubGroup();
  afx_msg void OnSelchangeExercise();
  afx_msg void OnAddExercise();
  afx_msg void OnRemoveExercise();
  afx_msg void OnSearchExercise();
  afx_msg void OnPasteExercise();
  afx_msg void OnItemchangedItemList(NMHDR* header, LRESULT* result);
  void DoDataExchange(CDataExchange* dx) override;

 private:
  // Takes the picker's exercise when the picker reached one and shows its TimeUnit and Calories.
  void TakePickedExercise(PickResult picked);
  void AddRow(const ExerciseSuitItemRec& item);
  void ForgetRow();
  // The name field's text as a set name is kept.
  std::string TypedName() const;
  // The typed name for a new or renamed set; false (with its message) when it cannot be kept, is
  // empty or is the shown set's.
  bool TypedName(std::string& name);

  CComboBox m_groups;
  CComboBox m_subs;
  CComboBox m_exercises;
  CListCtrl m_list;
  CToolTipCtrl m_toolTip;
  CIconButton m_buttons[6];
  ExercisePicker m_picker;
  int m_mode;
  ExerciseSuitRec m_set;
  ExerciseRec m_exercise{};
  bool m_hasExercise = false;
  // The stored names of the list's rows, row by row.
  std::vector<std::string> m_rowNames;
  std::string m_chosenName;

  DECLARE_MESSAGE_MAP()
};

// The exercise catalogue page: browses the exercise catalogue group by group and subgroup by
// subgroup, shows the chosen exercise's time unit and its calories per unit of body weight in the
// current user's units, and is the door to inserting, renaming and deleting groups and subgroups
// and to inserting, editing and deleting exercises. It also fills the in-program exercise
// clipboard (Copy, Cut) that the exercise dialogs paste from.
//
// The page keeps the chosen rows, the exercise as stored (calories per kilogram), and hands its
// dialogs what they need; they hand their values back to it. Every handler reads the catalogue
// again rather than trusting the lists, so a change made elsewhere is picked up.
//
// The page is a modeless child of the main window, owned through the page slots.
#pragma once

#include <string>

#include "desktop/ui/CatalogPicker.h"
#include "desktop/ui/IconButton.h"
#include "desktop/ui/Pages.h"
#include "platform/mfc/Controls.h"

inline constexpr int IDC_EXERDB_GROUP = 1016;
inline constexpr int IDC_EXERDB_SUBGROUP = 1017;
inline constexpr int IDC_EXERDB_EXERCISE = 1019;
inline constexpr int IDC_EXERDB_TIME_UNIT = 1029;
inline constexpr int IDC_EXERDB_CALORIES = 1030;
inline constexpr int IDC_EXERDB_USER = 1028;
inline constexpr int IDC_EXERDB_INSERT_GROUP = 1125;
inline constexpr int IDC_EXERDB_EDIT_GROUP = 1126;
inline constexpr int IDC_EXERDB_DELETE_GROUP = 1091;
inline constexpr int IDC_EXERDB_INSERT_SUBGROUP = 1127;
inline constexpr int IDC_EXERDB_EDIT_SUBGROUP = 1128;
inline constexpr int IDC_EXERDB_DELETE_SUBGROUP = 1092;
inline constexpr int IDC_EXERDB_INSERT_EXERCISE = 1129;
inline constexpr int IDC_EXERDB_EDIT_EXERCISE = 1130;
inline constexpr int IDC_EXERDB_DELETE_EXERCISE = 1093;
inline constexpr int IDC_EXERDB_COPY = 1123;
inline constexpr int IDC_EXERDB_CUT = 1147;

class HEXERCISEDATABASE : public CPageFrameDlg {
 public:
  HEXERCISEDATABASE();
  static DialogTemplate Template();

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;

  // The chosen group and exercise, as stored (zeros when none is shown).
  const ExerciseGroupRec& group() const { return m_group; }
  const ExerciseRec& exercise() const { return m_exercise; }

 protected:
  afx_msg void OnSelchangeGroup();
  afx_msg void OnSelchangeSubGroup();
  afx_msg void OnSelchangeExercise();
  afx_msg void OnCopyExercise();
  afx_msg void OnCutExercise();
  afx_msg void OnInsertGroup();
  afx_msg void OnEditGroup();
  afx_msg void OnDeleteGroup();
  afx_msg void OnInsertSubGroup();
  afx_msg void OnEditSubGroup();
  afx_msg void OnDeleteSubGroup();
  afx_msg void OnInsertExercise();
  afx_msg void OnEditExercise();
  afx_msg void OnDeleteExercise();
  void DoDataExchange(CDataExchange* dx) override;

 private:
  // The picker's rows become the current group, subgroup and exercise, and the exercise is
  // shown; a level without rows shows empty fields, a failed read the data layer's sentence.
  void TakePicked(PickResult picked);
  void ClearExercise();
  // Back to the current group (its first subgroup and exercise), to the current subgroup (its
  // first exercise), or to the exercise of that group, subgroup and name.
  void ReloadKeepGroup();
  void ReloadKeepSubGroup();
  void ReloadTo(const ExerciseRec& exercise);
  // False, with the message of `stringId`, when the list has no chosen entry.
  bool Chosen(const CComboBox& box, UINT stringId);
  // Whether an exercise is chosen and shown; the message of `stringId` when not.
  bool ExerciseChosen(UINT stringId);
  // Runs the name-entry dialog in `mode`; true with the typed name in `name`, false when it was
  // cancelled or came back empty (then with the message of `emptyStringId`).
  bool AskName(int mode, UINT emptyStringId, std::string& name);
  // Copy and Cut: the shown exercise into the clipboard.
  bool FillClipboard(bool copied);

  CComboBox m_groups;
  CComboBox m_subs;
  CComboBox m_exercises;
  ExercisePicker m_picker{m_groups, m_subs, m_exercises};
  ExerciseGroupRec m_group{};
  ExerciseSubGroupRec m_sub{};
  ExerciseRec m_exercise{};
  CToolTipCtrl m_toolTip;
  CIconButton m_buttons[11];

  DECLARE_MESSAGE_MAP()
};

// The exercise catalogue page's dialogs: the name of a new or renamed exercise group or
// subgroup, a new exercise's values (with a paste from the exercise clipboard), and the shown
// exercise's values changed.
//
// None of them writes to the database: they close with IDOK and the page reads their result from
// them and files it. The calories are typed as what a person
// of the typed weight (in the user's units) burns in the typed minutes and kept per kilogram.
#pragma once

#include <string>

#include "desktop/data/ExerDB.h"
#include "desktop/ui/IconButton.h"
#include "platform/mfc/Controls.h"
#include "platform/mfc/Dialog.h"

inline constexpr UINT IDD_EXERCISE_NAME = 178;
inline constexpr UINT IDD_INSERT_EXERCISE = 179;
inline constexpr UINT IDD_EDIT_EXERCISE = 180;

inline constexpr int IDC_EXERNAME_NAME = 1028;
inline constexpr int IDC_EXERNAME_PROMPT = 1182;

inline constexpr int IDC_EXEREDIT_NAME = 1028;
inline constexpr int IDC_EXEREDIT_WEIGHT = 1030;
inline constexpr int IDC_EXEREDIT_TIME = 1021;
inline constexpr int IDC_EXEREDIT_CALORIES = 1029;
inline constexpr int IDC_EXEREDIT_INSERT_UNIT = 1191;  // the insert dialog's weight unit
inline constexpr int IDC_EXEREDIT_EDIT_UNIT = 1192;    // the edit dialog's weight unit
inline constexpr int IDC_EXEREDIT_PASTE = 1125;

// What the name-entry dialog asks for: its prompt.
inline constexpr int kNameInsertGroup = 1;
inline constexpr int kNameRenameGroup = 2;
inline constexpr int kNameInsertSubGroup = 3;
inline constexpr int kNameRenameSubGroup = 4;

class HEXEREDIT : public CDialog {
 public:
  // `mode` is one of the kName values above.
  explicit HEXEREDIT(int mode) : CDialog(IDD_EXERCISE_NAME, nullptr), m_mode(mode) {}
  static DialogTemplate Template();

  BOOL OnInitDialog() override;
  void OnOK() override;

  // The name typed, once the dialog closed with IDOK; empty otherwise.
  const std::string& Name() const { return m_name; }

 private:
  int m_mode;
  std::string m_name;
};

class HEXERINSERT : public CDialog {
 public:
  // Files the new exercise under `sub` of `group`, the rows the page shows (zeros when none).
  HEXERINSERT(const ExerciseGroupRec& group, const ExerciseSubGroupRec& sub)
      : CDialog(IDD_INSERT_EXERCISE, nullptr), m_group(group), m_sub(sub) {}
  static DialogTemplate Template();

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void OnOK() override;

  // The new exercise as typed (calories per kilogram), once the dialog closed with IDOK.
  const ExerciseRec& Exercise() const { return m_exercise; }

 protected:
  afx_msg void OnPasteExercise();

 private:
  ExerciseGroupRec m_group;
  ExerciseSubGroupRec m_sub;
  ExerciseRec m_exercise{};
  CToolTipCtrl m_toolTip;
  CIconButton m_paste[1];

  DECLARE_MESSAGE_MAP()
};

class HEXERITEMEDIT : public CDialog {
 public:
  // Changes `exercise`, as stored.
  explicit HEXERITEMEDIT(const ExerciseRec& exercise) : CDialog(IDD_EDIT_EXERCISE, nullptr), m_exercise(exercise) {}
  static DialogTemplate Template();

  BOOL OnInitDialog() override;
  void OnOK() override;

  // The exercise with the new name, TimeUnit and Calories; as it was handed until IDOK.
  const ExerciseRec& Exercise() const { return m_exercise; }

 private:
  ExerciseRec m_exercise;
  // The calories as first shown: left as they are (and the weight too), the stored rate stays.
  std::string m_shownCalories;
};

// The exercise catalogue page's dialogs: the name of a new or renamed exercise group or
// subgroup, a new exercise's values (with a paste from the exercise clipboard), and the shown
// exercise's values changed.
//
// None of them writes to the database: they hand their result to the page in NameEntryBuffer or
// CurrentExercise and close with IDOK; the page files it. The calories are typed as what a person
// of the typed weight (in the user's units) burns in the typed minutes and kept per kilogram.
#pragma once

#include <string>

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

class HEXEREDIT : public CDialog {
 public:
  HEXEREDIT() : CDialog(IDD_EXERCISE_NAME, nullptr) {}
  static DialogTemplate Template();

  BOOL OnInitDialog() override;
  void OnOK() override;
};

class HEXERINSERT : public CDialog {
 public:
  HEXERINSERT() : CDialog(IDD_INSERT_EXERCISE, nullptr) {}
  static DialogTemplate Template();

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void OnOK() override;

 protected:
  afx_msg void OnPasteExercise();

 private:
  CToolTipCtrl m_toolTip;
  CIconButton m_paste[1];

  DECLARE_MESSAGE_MAP()
};

class HEXERITEMEDIT : public CDialog {
 public:
  HEXERITEMEDIT() : CDialog(IDD_EDIT_EXERCISE, nullptr) {}
  static DialogTemplate Template();

  BOOL OnInitDialog() override;
  void OnOK() override;

 private:
  // The calories as first shown: left as they are (and the weight too), the stored rate stays.
  std::string m_shownCalories;
};

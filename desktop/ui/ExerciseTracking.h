// The exercise tracking dialog, in which the tracking day's exercises and exercise sets are
// logged, and its edit dialog for one logged row.
//
// Both dialogs change the day through the day service of the current plan (which keeps the day's
// summary in step and answers the day); the day last answered is the opener's to show when they
// close. A refused write shows the data layer's sentence and writes nothing more.
// The chosen catalogue rows live in the program-wide values of SharedState.h; the tracking dialog
// hands the row to edit to the edit dialog.
#pragma once

#include <string>
#include <vector>

#include "desktop/data/DailyDB.h"
#include "desktop/ui/CatalogPicker.h"
#include "desktop/ui/IconButton.h"
#include "desktop/ui/TrackingRows.h"
#include "platform/mfc/Controls.h"
#include "platform/mfc/Dialog.h"

inline constexpr UINT IDD_EXERCISE_TRACKING = 189;
inline constexpr UINT IDD_EDIT_DAILY_EXERCISE = 190;

inline constexpr int IDC_EXTRACK_GROUP = 1016;
inline constexpr int IDC_EXTRACK_SUBGROUP = 1017;
inline constexpr int IDC_EXTRACK_ITEM = 1019;
inline constexpr int IDC_EXTRACK_SET = 1132;
inline constexpr int IDC_EXTRACK_TIME = 1028;
inline constexpr int IDC_EXTRACK_LIST = 1067;
inline constexpr int IDC_EXTRACK_ADD = 1091;
inline constexpr int IDC_EXTRACK_ADD_SET = 1123;
inline constexpr int IDC_EXTRACK_SEARCH = 1128;
inline constexpr int IDC_EXTRACK_PASTE = 1092;
inline constexpr int IDC_EXTRACK_EDIT = 1125;
inline constexpr int IDC_EXTRACK_DELETE = 1126;

inline constexpr int IDC_EXEDIT_NAME = 1028;
inline constexpr int IDC_EXEDIT_CALORIES = 1021;
inline constexpr int IDC_EXEDIT_TIME = 1029;
inline constexpr int IDC_EXEDIT_CALCULATE = 1125;

class HEXERTRACKIN : public CDialog {
 public:
  HEXERTRACKIN() : CDialog(IDD_EXERCISE_TRACKING, nullptr) {}
  static DialogTemplate Template();

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  const AnsweredDay& Answered() const { return m_answered; }

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  afx_msg void OnSelchangeGroup();
  afx_msg void OnSelchangeSubGroup();
  afx_msg void OnSelchangeItem();
  afx_msg void OnSelchangeSet();
  afx_msg void OnAddExercise();
  afx_msg void OnAddSet();
  afx_msg void OnSearch();
  afx_msg void OnPaste();
  afx_msg void OnEdit();
  afx_msg void OnDelete();
  afx_msg void OnItemchangedList(NMHDR* header, LRESULT* result);

 private:
  // Takes the picker's rows as the chosen group, subgroup and exercise; false, with the sentence
  // shown when a read failed, unless all three levels have a row.
  bool TakePick(PickResult result);
  // The lists positioned on the exercise (from the search or the clipboard), which becomes the
  // chosen exercise whether or not the catalogue still holds it.
  void PositionOn(ExerciseRec exercise);
  void FillSets();
  // The day's rows into the list; the remembered row stays.
  void RefreshList();
  void ShowRows(const std::vector<DailyExerRec>& rows);
  // Takes what an operation answered into the list, or reads the day after a failure.
  void TakeDay(datalayer::DayResult result, const datalayer::TrackedDay& day);
  void ForgetRow();

  CComboBox m_group;
  CComboBox m_subGroup;
  CComboBox m_item;
  CComboBox m_set;
  ExercisePicker m_picker{m_group, m_subGroup, m_item};
  // The exercise and the set last chosen.
  ExerciseRec m_exercise{};
  ExerciseSuitRec m_chosenSet{};
  CListCtrl m_list;
  CToolTipCtrl m_toolTip;
  CIconButton m_buttons[6];
  // The list row last selected: its index and the text of its Name column; -1 for none.
  int m_rowIndex = -1;
  std::string m_rowName;
  AnsweredDay m_answered;

  DECLARE_MESSAGE_MAP()
};

// Edits `row`, one of the day's rows as stored.
class HDAILYEXEREDIT : public CDialog {
 public:
  explicit HDAILYEXEREDIT(const DailyExerRec& row = {}) : CDialog(IDD_EDIT_DAILY_EXERCISE, nullptr), m_stored(row) {}
  static DialogTemplate Template();

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void OnOK() override;
  const AnsweredDay& Answered() const { return m_answered; }

 protected:
  afx_msg void OnCalculate();

 private:
  // The typed minutes; false, with the message shown, when the field holds no number (an empty
  // field is `empty` when given).
  bool ReadTime(float& minutes, const double* empty);

  CToolTipCtrl m_toolTip;
  CIconButton m_calculate[1];
  DailyExerRec m_stored;
  AnsweredDay m_answered;

  DECLARE_MESSAGE_MAP()
};

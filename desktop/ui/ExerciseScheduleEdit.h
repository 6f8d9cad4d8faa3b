// The exercise schedule editor: a new exercise schedule from a name and a period, or the shown
// one renamed, its period or weekly flag changed and its exercises added and removed day by day.
// The exercise schedules page says which through ScheduleEditMode; the mode stays as it was at
// opening.
//
// An exercise is picked from the catalogue (by its lists, the search dialog or the exercise
// clipboard) and added to a day of the period for the whole minutes typed, burning the
// catalogue's calories scaled to those minutes, per kilogram of body weight. Every insert, update,
// add and remove goes to the user database at once; OK and Cancel only close. A shorter period
// drops the items of the days beyond it.
//
// An add is refused, with its message and nothing written, when the choice, the day or the
// minutes are missing, the minutes are no number, the day lies outside the period, the exercise
// is on that day already, or the exercise has no TimeUnit to scale by. A refused data-layer call
// shows the data layer's sentence. A removed item goes by the whole key of the row read for it.
#pragma once

#include <string>
#include <vector>

#include "desktop/data/ExerDB.h"
#include "desktop/data/UserDB.h"
#include "desktop/ui/CatalogPicker.h"
#include "desktop/ui/IconButton.h"
#include "platform/mfc/Controls.h"
#include "platform/mfc/Dialog.h"

inline constexpr UINT IDD_EXERCISE_SCHEDULE_EDIT = 186;

inline constexpr int IDC_EXSCHED_EDIT_NAME = 1021;
inline constexpr int IDC_EXSCHED_EDIT_PERIOD = 1029;
inline constexpr int IDC_EXSCHED_EDIT_WEEKLY = 1151;
inline constexpr int IDC_EXSCHED_EDIT_INSERT = 1125;
inline constexpr int IDC_EXSCHED_EDIT_UPDATE = 1126;
inline constexpr int IDC_EXSCHED_EDIT_GROUP = 1017;
inline constexpr int IDC_EXSCHED_EDIT_SUBGROUP = 1019;
inline constexpr int IDC_EXSCHED_EDIT_EXERCISE = 1022;
inline constexpr int IDC_EXSCHED_EDIT_CALORIES = 1030;
inline constexpr int IDC_EXSCHED_EDIT_TIME_UNIT = 1031;
inline constexpr int IDC_EXSCHED_EDIT_DAY = 1032;
inline constexpr int IDC_EXSCHED_EDIT_TIME = 1028;
inline constexpr int IDC_EXSCHED_EDIT_ADD = 1091;
inline constexpr int IDC_EXSCHED_EDIT_REMOVE = 1123;
inline constexpr int IDC_EXSCHED_EDIT_SEARCH = 1127;
inline constexpr int IDC_EXSCHED_EDIT_PASTE = 1128;
inline constexpr int IDC_EXSCHED_EDIT_LIST = 1077;

class HEXERSCHEDIT : public CDialog {
 public:
  HEXERSCHEDIT() : CDialog(IDD_EXERCISE_SCHEDULE_EDIT, nullptr), m_picker(m_groups, m_subs, m_exercises) {}
  static DialogTemplate Template();

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void OnOK() override;

 protected:
  afx_msg void OnInsertSchedule();
  afx_msg void OnUpdateSchedule();
  afx_msg void OnWeeklyClicked();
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
  // Takes the picker's exercise when the picker reached one and shows its Calories and TimeUnit.
  void TakePickedExercise(PickResult picked);
  // The typed day and minutes as an item of the shown exercise; false after the refusal's
  // message.
  bool TypedItem(ExerciseScheduleItemRec& item);
  // False after the message when the day already holds the exercise or its items cannot be read.
  bool FreeOnItsDay(const ExerciseScheduleItemRec& item);
  void AddRow(const ExerciseScheduleItemRec& item);
  void ForgetRow();
  // Stores the typed schedule as a new one; false (the dialog stays) after its message.
  bool InsertSchedule();

  CComboBox m_groups;
  CComboBox m_subs;
  CComboBox m_exercises;
  CListCtrl m_list;
  CToolTipCtrl m_toolTip;
  CIconButton m_buttons[6];
  ExercisePicker m_picker;
  int m_mode = 0;
  ExerciseRec m_exercise{};
  bool m_hasExercise = false;
  // The stored item behind each row of the list, row by row.
  std::vector<ExerciseScheduleItemRec> m_rowItems;
  int m_chosenRow = -1;
  std::string m_chosenName;

  DECLARE_MESSAGE_MAP()
};

// The exercise kind of the schedule editor (desktop/ui/ScheduleEditor.h): "Exercise Schedule
// Edit". An item is an exercise picked from the catalogue (by its lists, the search dialog or the
// exercise clipboard) and added to a day of the period for the whole minutes typed, burning the
// catalogue's calories scaled to those minutes, per kilogram of body weight.
//
// Beyond the editor's refusals, an add is refused when the minutes are no number, the exercise has
// no TimeUnit to scale by, or the exercise is on that day already.
#pragma once

#include "desktop/ui/ScheduleEditor.h"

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

class HEXERSCHEDIT : public ScheduleEditor {
 public:
  HEXERSCHEDIT(int mode, datalayer::ScheduleRecord& schedule);
  static DialogTemplate Template();
};

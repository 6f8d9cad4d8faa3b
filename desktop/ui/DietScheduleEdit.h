// The diet kind of the schedule editor (desktop/ui/ScheduleEditor.h): "Insert & Edit Diet
// Schedule". An item is a food picked from the catalogue (by its lists, the search dialog or the
// food clipboard), restated in the user's unit system, and added for a day number and a meal type
// as an amount of one unit of its family, its nine nutrients scaled to that amount.
//
// Beyond the editor's refusals, an add is refused when the amount is no number or the food has no
// size to scale by, and when the food is on that day's meal already.
#pragma once

#include "desktop/ui/ScheduleEditor.h"

inline constexpr UINT IDD_DIET_SCHEDULE_EDIT = 194;

inline constexpr int IDC_DIETSCHED_EDIT_NAME = 1028;
inline constexpr int IDC_DIETSCHED_EDIT_PERIOD = 1130;
inline constexpr int IDC_DIETSCHED_EDIT_WEEKLY = 1151;
inline constexpr int IDC_DIETSCHED_EDIT_INSERT = 1125;
inline constexpr int IDC_DIETSCHED_EDIT_UPDATE = 1126;
inline constexpr int IDC_DIETSCHED_EDIT_GROUP = 1016;
inline constexpr int IDC_DIETSCHED_EDIT_SUBGROUP = 1017;
inline constexpr int IDC_DIETSCHED_EDIT_FOOD = 1022;
inline constexpr int IDC_DIETSCHED_EDIT_UNIT = 1019;
inline constexpr int IDC_DIETSCHED_EDIT_AMOUNT = 1021;
inline constexpr int IDC_DIETSCHED_EDIT_MEAL_TYPE = 1023;
inline constexpr int IDC_DIETSCHED_EDIT_DAY = 1030;
inline constexpr int IDC_DIETSCHED_EDIT_CALORIES = 1029;
inline constexpr int IDC_DIETSCHED_EDIT_FAT = 1031;
inline constexpr int IDC_DIETSCHED_EDIT_SATURATED_FAT = 1032;
inline constexpr int IDC_DIETSCHED_EDIT_PROTEIN = 1033;
inline constexpr int IDC_DIETSCHED_EDIT_FIBER = 1034;
inline constexpr int IDC_DIETSCHED_EDIT_CHOLESTEROL = 1035;
inline constexpr int IDC_DIETSCHED_EDIT_SODIUM = 1036;
inline constexpr int IDC_DIETSCHED_EDIT_CARBOHYDRATES = 1037;
inline constexpr int IDC_DIETSCHED_EDIT_SUGAR = 1038;
inline constexpr int IDC_DIETSCHED_EDIT_ADD = 1091;
inline constexpr int IDC_DIETSCHED_EDIT_REMOVE = 1123;
inline constexpr int IDC_DIETSCHED_EDIT_SEARCH = 1127;
inline constexpr int IDC_DIETSCHED_EDIT_PASTE = 1128;
inline constexpr int IDC_DIETSCHED_EDIT_LIST = 1077;

class HDIETSCHEDIT : public ScheduleEditor {
 public:
  HDIETSCHEDIT(int mode, datalayer::ScheduleRecord& schedule);
  static DialogTemplate Template();
};

// The template ids of the desktop program's shell and pages, and the registration of every
// dialog template of the program: the main window's and the About box's (Templates.cpp), each
// page's and dialog's from its own class. Registered once per process before the first of them
// is made; registering again replaces them with the same data.
#pragma once

#include "platform/mfc/AfxTypes.h"

inline constexpr UINT IDD_ABOUTBOX = 100;
inline constexpr UINT IDD_MAIN = 102;
inline constexpr UINT IDD_WELCOME = 103;
inline constexpr UINT IDM_MAIN_MENU = 129;
inline constexpr UINT IDI_APPLICATION_ICON = 128;
inline constexpr UINT IDB_WELCOME = 263;

// Page templates, one per page kind.
inline constexpr UINT IDD_DAILY_TRACKING = 158;
inline constexpr UINT IDD_USERS_AND_PLANS = 150;
inline constexpr UINT IDD_FOOD_DATABASE = 101;
inline constexpr UINT IDD_MEALS = 153;
inline constexpr UINT IDD_DIET_SCHEDULE = 152;
inline constexpr UINT IDD_EXERCISE_DATABASE = 147;
inline constexpr UINT IDD_EXERCISE_SETS = 155;
inline constexpr UINT IDD_EXERCISE_SCHEDULE = 154;
inline constexpr UINT IDD_CHART = 161;

// The main window's controls.
inline constexpr int IDC_PAGE_PANE = 1128;
inline constexpr int IDC_BTN_DAILY_TRACKING = 1125;
inline constexpr int IDC_BTN_USERS_AND_PLANS = 1126;
inline constexpr int IDC_BTN_FOOD_DATABASE = 1127;
inline constexpr int IDC_BTN_EXERCISE_DATABASE = 1129;
inline constexpr int IDC_BTN_MEALS = 1130;
inline constexpr int IDC_BTN_DIET_SCHEDULE = 1131;
inline constexpr int IDC_BTN_EXERCISE_SCHEDULE = 1132;
inline constexpr int IDC_BTN_EXERCISE_SETS = 1133;
inline constexpr int IDC_BTN_CHARTS = 1134;
inline constexpr int IDC_BTN_HELP = 1135;

// Menu commands of the main window.
inline constexpr UINT ID_FILE_IMPORT = 32881;
inline constexpr UINT ID_FILE_EXPORT = 32882;
inline constexpr UINT ID_FILE_PRINT = 57607;
inline constexpr UINT ID_FILE_QUIT = 32792;
inline constexpr UINT ID_OPERATION_DAILY_TRACKING = 32884;
inline constexpr UINT ID_OPERATION_USERS_AND_PLANS = 32885;
inline constexpr UINT ID_OPERATION_FOOD_DATABASE = 32886;
inline constexpr UINT ID_OPERATION_EXERCISE_DATABASE = 32887;
inline constexpr UINT ID_OPERATION_DIET_SCHEDULE = 32888;
inline constexpr UINT ID_OPERATION_MEALS = 32889;
inline constexpr UINT ID_OPERATION_EXERCISE_SCHEDULE = 32890;
inline constexpr UINT ID_OPERATION_EXERCISE_SETS = 32891;
inline constexpr UINT ID_OPERATION_TOOLS = 32892;
inline constexpr UINT ID_OPERATION_CHART = 32893;
inline constexpr UINT ID_OPERATION_ABOUT = 32894;

void RegisterShellTemplates();

#include "desktop/ui/Templates.h"

#include "desktop/ui/PlanEdit.h"
#include "desktop/ui/ProcessTips.h"
#include "desktop/ui/UserEdit.h"
#include "desktop/ui/UserPage.h"
#include "platform/mfc/Dialog.h"

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

ControlTemplate Control(int id, const char* windowClass, const char* text, int x, int y, int cx, int cy,
                        DWORD style) {
  ControlTemplate c;
  c.id = id;
  c.windowClass = windowClass;
  c.text = text;
  c.x = x;
  c.y = y;
  c.cx = cx;
  c.cy = cy;
  c.style = style;
  return c;
}

DialogTemplate MainWindow() {
  DialogTemplate t;
  t.id = IDD_MAIN;
  t.caption = "Trimvantage For Windows";
  t.cx = 485;
  t.cy = 333;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_MODALFRAME | WS_VISIBLE;
  t.menuId = IDM_MAIN_MENU;
  t.controls.push_back(Control(IDC_PAGE_PANE, WC_STATIC, "", 3, 33, 479, 295, kChild | SS_ETCHEDFRAME));
  // The buttons stand 28 dialog units apart, in this order from the left.
  const int buttons[] = {IDC_BTN_USERS_AND_PLANS, IDC_BTN_DAILY_TRACKING, IDC_BTN_FOOD_DATABASE,
                         IDC_BTN_MEALS,           IDC_BTN_DIET_SCHEDULE,  IDC_BTN_EXERCISE_DATABASE,
                         IDC_BTN_EXERCISE_SETS,   IDC_BTN_EXERCISE_SCHEDULE, IDC_BTN_CHARTS,
                         IDC_BTN_HELP};
  int x = 2;
  for (int id : buttons) {
    t.controls.push_back(Control(id, WC_BUTTON, "", x, 3, 26, 26, kChild | WS_TABSTOP | BS_PUSHBUTTON));
    x += 28;
  }
  return t;
}

DialogTemplate Page(UINT id) {
  DialogTemplate t;
  t.id = id;
  t.cx = 475;
  t.cy = 292;
  t.style = WS_CHILD;
  t.controls.push_back(Control(-1, WC_STATIC, "", 2, 1, 471, 291, kChild | SS_ETCHEDFRAME));
  return t;
}

DialogTemplate Welcome() {
  DialogTemplate t = Page(IDD_WELCOME);
  t.controls.push_back(Control(-1, WC_STATIC, "#263", 3, 2, 0, 0, kChild | SS_BITMAP));
  t.controls.push_back(Control(-1, WC_STATIC, "", 10, 270, 200, 8, kChild | SS_LEFT));
  t.controls.push_back(Control(-1, WC_STATIC, "", 265, 270, 200, 8, kChild | SS_LEFT));
  return t;
}

DialogTemplate AboutBox() {
  DialogTemplate t;
  t.id = IDD_ABOUTBOX;
  t.caption = "About Trimvantage";
  t.cx = 235;
  t.cy = 62;
  t.controls.push_back(Control(-1, WC_STATIC, "Trimvantage Version 4.1", 12, 10, 160, 8, kChild | SS_NOPREFIX));
  t.controls.push_back(
      Control(-1, WC_STATIC, "Personal diet and exercise tracker", 12, 24, 160, 8, kChild | SS_NOPREFIX));
  t.controls.push_back(Control(-1, WC_STATIC, "Copyright (C) Zentrivex Technology", 12, 38, 160, 8, kChild));
  t.controls.push_back(
      Control(IDOK, WC_BUTTON, "OK", 178, 7, 50, 14, kChild | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON));
  return t;
}

DialogTemplate ProcessTips() {
  DialogTemplate t;
  t.id = IDD_PROCESS_TIPS;
  t.caption = "This operation may take several minutes, please wait...";
  t.cx = 379;
  t.cy = 41;
  t.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
  t.controls.push_back(Control(IDC_PROCESS_PROGRESS, WC_PROGRESS, "", 7, 7, 365, 20, kChild | WS_BORDER));
  return t;
}


constexpr DWORD kEdit = kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
constexpr DWORD kDropList = kChild | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;

void AddOkCancel(DialogTemplate& t, int y) {
  t.controls.push_back(Control(IDOK, WC_BUTTON, "OK(&Y)", t.cx / 2 - 60, y, 50, 14, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON));
  t.controls.push_back(Control(IDCANCEL, WC_BUTTON, "Cancel(&N)", t.cx / 2 + 10, y, 50, 14, kChild | WS_TABSTOP | BS_PUSHBUTTON));
}

DialogTemplate UserEditor() {
  DialogTemplate t;
  t.id = IDD_USER_EDIT;
  t.caption = "Insert & Edit User Information";
  t.cx = 197;
  t.cy = 158;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  t.controls.push_back(Control(-1, WC_STATIC, "User Name:", 10, 12, 50, 8, kChild));
  t.controls.push_back(Control(IDC_USER_NAME, WC_EDIT, "", 65, 10, 120, 12, kEdit));
  t.controls.push_back(Control(-1, WC_STATIC, "Age:", 10, 32, 50, 8, kChild));
  t.controls.push_back(Control(IDC_USER_AGE, WC_EDIT, "", 65, 30, 40, 12, kEdit | ES_RIGHT));
  t.controls.push_back(Control(-1, WC_STATIC, "Gender:", 10, 52, 50, 8, kChild));
  t.controls.push_back(Control(IDC_USER_GENDER, WC_COMBOBOX, "", 65, 50, 80, 40, kDropList));
  t.controls.push_back(Control(-1, WC_STATIC, "Unit:", 10, 72, 50, 8, kChild));
  t.controls.push_back(Control(IDC_USER_UNITS, WC_COMBOBOX, "", 65, 70, 80, 40, kDropList));
  t.controls.push_back(Control(-1, WC_STATIC, "Height:", 10, 92, 50, 8, kChild));
  t.controls.push_back(Control(IDC_USER_HEIGHT, WC_EDIT, "", 65, 90, 40, 12, kEdit | ES_RIGHT));
  t.controls.push_back(Control(IDC_USER_HEIGHT_UNIT, WC_STATIC, "", 108, 92, 25, 8, kChild));
  t.controls.push_back(Control(IDC_USER_INCHES, WC_EDIT, "", 135, 90, 30, 12, kEdit | ES_RIGHT));
  t.controls.push_back(Control(IDC_USER_INCHES_LABEL, WC_STATIC, "Inches", 168, 92, 25, 8, kChild));
  AddOkCancel(t, 130);
  return t;
}

DialogTemplate PlanEditor() {
  DialogTemplate t;
  t.id = IDD_PLAN_EDIT;
  t.caption = "Insert & Edit Program";
  t.cx = 152;
  t.cy = 183;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  constexpr DWORD kNumber = kEdit | ES_RIGHT;
  t.controls.push_back(Control(-1, WC_STATIC, "Plan Name:", 8, 12, 55, 8, kChild));
  t.controls.push_back(Control(IDC_PLAN_NAME, WC_EDIT, "", 65, 10, 80, 12, kEdit));
  t.controls.push_back(Control(-1, WC_STATIC, "Start Weight:", 8, 32, 55, 8, kChild));
  t.controls.push_back(Control(IDC_PLAN_START_WEIGHT, WC_EDIT, "", 65, 30, 50, 12, kNumber));
  t.controls.push_back(Control(IDC_PLAN_START_UNIT, WC_STATIC, "", 118, 32, 25, 8, kChild));
  t.controls.push_back(Control(-1, WC_STATIC, "Start BMI:", 8, 52, 55, 8, kChild));
  t.controls.push_back(Control(IDC_PLAN_START_BMI, WC_EDIT, "", 65, 50, 50, 12, kNumber | ES_READONLY));
  t.controls.push_back(Control(-1, WC_STATIC, "Target Weight: ", 8, 72, 55, 8, kChild));
  t.controls.push_back(Control(IDC_PLAN_TARGET_WEIGHT, WC_EDIT, "", 65, 70, 50, 12, kNumber));
  t.controls.push_back(Control(IDC_PLAN_TARGET_UNIT, WC_STATIC, "", 118, 72, 25, 8, kChild));
  t.controls.push_back(Control(-1, WC_STATIC, "Target BMI:", 8, 92, 55, 8, kChild));
  t.controls.push_back(Control(IDC_PLAN_TARGET_BMI, WC_EDIT, "", 65, 90, 50, 12, kNumber | ES_READONLY));
  t.controls.push_back(Control(-1, WC_STATIC, "Start Date:", 8, 112, 55, 8, kChild));
  t.controls.push_back(Control(IDC_PLAN_START_DATE, WC_DATETIMEPICK, "", 65, 110, 80, 13, kChild | WS_TABSTOP));
  t.controls.push_back(Control(-1, WC_STATIC, "End Date:", 8, 132, 55, 8, kChild));
  t.controls.push_back(Control(IDC_PLAN_END_DATE, WC_DATETIMEPICK, "", 65, 130, 80, 13, kChild | WS_TABSTOP));
  AddOkCancel(t, 158);
  return t;
}

DialogTemplate UsersPage() {
  DialogTemplate t = Page(IDD_USERS_AND_PLANS);
  constexpr DWORD kShown = kEdit | ES_READONLY;
  constexpr DWORD kNumber = kShown | ES_RIGHT;
  constexpr DWORD kIconButton = kChild | WS_TABSTOP | BS_PUSHBUTTON;
  constexpr DWORD kGroupBox = kChild | BS_GROUPBOX;
  t.controls.push_back(Control(-1, WC_BUTTON, "Welcome!", 10, 8, 455, 30, kGroupBox));
  t.controls.push_back(Control(-1, WC_STATIC, "Current User Name:", 16, 20, 70, 8, kChild));
  t.controls.push_back(Control(IDC_PAGE_CURRENT_USER, WC_STATIC, "", 90, 20, 150, 8, kChild));
  t.controls.push_back(Control(-1, WC_BUTTON, "User Database", 10, 45, 455, 152, kGroupBox));
  t.controls.push_back(Control(-1, WC_STATIC, "User:", 16, 62, 50, 8, kChild));
  t.controls.push_back(Control(IDC_PAGE_USERS, WC_COMBOBOX, "", 80, 60, 120, 80, kDropList));
  t.controls.push_back(Control(-1, WC_STATIC, "Unit:", 16, 82, 50, 8, kChild));
  t.controls.push_back(Control(IDC_PAGE_UNITS, WC_COMBOBOX, "", 80, 80, 80, 40, kDropList));
  t.controls.push_back(Control(-1, WC_STATIC, "Gender:", 16, 102, 50, 8, kChild));
  t.controls.push_back(Control(IDC_PAGE_GENDER, WC_EDIT, "", 80, 100, 60, 12, kShown));
  t.controls.push_back(Control(-1, WC_STATIC, "Age:", 16, 122, 50, 8, kChild));
  t.controls.push_back(Control(IDC_PAGE_AGE, WC_EDIT, "", 80, 120, 40, 12, kNumber));
  t.controls.push_back(Control(-1, WC_STATIC, "Years", 124, 122, 30, 8, kChild));
  t.controls.push_back(Control(-1, WC_STATIC, "Height: ", 16, 142, 50, 8, kChild));
  t.controls.push_back(Control(IDC_PAGE_HEIGHT, WC_EDIT, "", 80, 140, 40, 12, kNumber));
  t.controls.push_back(Control(IDC_PAGE_HEIGHT_UNIT, WC_STATIC, "", 124, 142, 25, 8, WS_CHILD));
  t.controls.push_back(Control(IDC_PAGE_INCHES, WC_EDIT, "", 152, 140, 40, 12, kNumber));
  t.controls.push_back(Control(IDC_PAGE_INCHES_LABEL, WC_STATIC, "Inches", 196, 142, 30, 8, WS_CHILD));
  t.controls.push_back(Control(-1, WC_STATIC, "Plan:", 250, 62, 60, 8, kChild));
  t.controls.push_back(Control(IDC_PAGE_PLANS, WC_COMBOBOX, "", 320, 60, 120, 80, kDropList));
  t.controls.push_back(Control(-1, WC_STATIC, "Current Weight:", 250, 82, 60, 8, kChild));
  t.controls.push_back(Control(IDC_PAGE_CURRENT_WEIGHT, WC_EDIT, "", 320, 80, 50, 12, kNumber));
  t.controls.push_back(Control(IDC_PAGE_CURRENT_UNIT, WC_STATIC, "", 374, 82, 20, 8, kChild));
  t.controls.push_back(Control(-1, WC_STATIC, "Target Weight:", 250, 102, 60, 8, kChild));
  t.controls.push_back(Control(IDC_PAGE_TARGET_WEIGHT, WC_EDIT, "", 320, 100, 50, 12, kNumber));
  t.controls.push_back(Control(IDC_PAGE_TARGET_UNIT, WC_STATIC, "", 374, 102, 20, 8, kChild));
  t.controls.push_back(Control(-1, WC_STATIC, "Start Day:", 250, 122, 60, 8, kChild));
  t.controls.push_back(Control(IDC_PAGE_START_DAY, WC_EDIT, "", 320, 120, 80, 12, kShown));
  t.controls.push_back(Control(-1, WC_STATIC, "End Day:", 250, 142, 60, 8, kChild));
  t.controls.push_back(Control(IDC_PAGE_END_DAY, WC_EDIT, "", 320, 140, 80, 12, kShown));
  t.controls.push_back(Control(IDC_PAGE_START_PICKER, WC_DATETIMEPICK, "", 405, 120, 60, 12, WS_CHILD | WS_DISABLED));
  t.controls.push_back(Control(IDC_PAGE_END_PICKER, WC_DATETIMEPICK, "", 405, 140, 60, 12, WS_CHILD | WS_DISABLED));
  int x = 16;
  for (int id : {IDC_PAGE_INSERT_USER, IDC_PAGE_EDIT_USER, IDC_PAGE_DELETE_USER}) {
    t.controls.push_back(Control(id, WC_BUTTON, "", x, 165, 24, 24, kIconButton));
    x += 30;
  }
  x = 250;
  for (int id : {IDC_PAGE_INSERT_PLAN, IDC_PAGE_EDIT_PLAN, IDC_PAGE_DELETE_PLAN}) {
    t.controls.push_back(Control(id, WC_BUTTON, "", x, 165, 24, 24, kIconButton));
    x += 30;
  }
  return t;
}

}  // namespace

void RegisterShellTemplates() {
  RegisterDialogTemplate(MainWindow());
  RegisterDialogTemplate(Welcome());
  for (UINT id : {IDD_DAILY_TRACKING, IDD_FOOD_DATABASE, IDD_MEALS, IDD_DIET_SCHEDULE,
                  IDD_EXERCISE_DATABASE, IDD_EXERCISE_SETS, IDD_EXERCISE_SCHEDULE, IDD_CHART}) {
    RegisterDialogTemplate(Page(id));
  }
  RegisterDialogTemplate(AboutBox());
  RegisterDialogTemplate(ProcessTips());
  RegisterDialogTemplate(UsersPage());
  RegisterDialogTemplate(UserEditor());
  RegisterDialogTemplate(PlanEditor());
}

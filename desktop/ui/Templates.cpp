/*
 * Describes the main window and the About box as dialog templates and registers them together with
 * those of the pages and the other dialogs. RegisterShellTemplates is the single entry point; it
 * builds each template as a value and passes it on, so it has to run before the first dialog is
 * made.
 */
#include "desktop/ui/Templates.h"

#include "desktop/ui/CurrentWeight.h"
#include "desktop/ui/DailySummary.h"
#include "desktop/ui/DailyValues.h"
#include "desktop/ui/DietScheduleEdit.h"
#include "desktop/ui/DietTracking.h"
#include "desktop/ui/ExerciseEdit.h"
#include "desktop/ui/ExerciseScheduleEdit.h"
#include "desktop/ui/ExerciseSetEdit.h"
#include "desktop/ui/ExerciseTracking.h"
#include "desktop/ui/FoodEdit.h"
#include "desktop/ui/FoodNameDialogs.h"
#include "desktop/ui/MealItemEdit.h"
#include "desktop/ui/Pages.h"
#include "desktop/ui/PlanEdit.h"
#include "desktop/ui/ProcessTips.h"
#include "desktop/ui/PrintWindow.h"
#include "desktop/ui/Search.h"
#include "desktop/ui/SetPrinter.h"
#include "desktop/ui/TemplateParts.h"
#include "desktop/ui/Tools.h"
#include "desktop/ui/UserEdit.h"

namespace {

DialogTemplate MainWindow() {
  DialogTemplate t;
  t.id = IDD_MAIN;
  t.caption = "Trimvantage For Windows";
  t.cx = 485;
  t.cy = 333;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_MODALFRAME | WS_VISIBLE;
  t.menuId = IDM_MAIN_MENU;
  // The pane's frame measures 479 x 295 units, slightly more than the 475 x 292 of
  // PageFrameTemplate, so that a page fits inside it; a change to one size calls for a look at the
  // other.
  t.controls.push_back(Control(IDC_PAGE_PANE, WC_STATIC, "", 3, 33, 479, 295, kChild | SS_ETCHEDFRAME));
  // The buttons stand 28 dialog units apart, in this order from the left.
  const int buttons[] = {IDC_BTN_USERS_AND_PLANS, IDC_BTN_DAILY_TRACKING, IDC_BTN_FOOD_DATABASE,
                         IDC_BTN_MEALS,           IDC_BTN_DIET_SCHEDULE,  IDC_BTN_EXERCISE_DATABASE,
                         IDC_BTN_EXERCISE_SETS,   IDC_BTN_EXERCISE_SCHEDULE, IDC_BTN_CHARTS,
                         IDC_BTN_HELP};
  // Buttons 26 units wide at a step of 28 leave gaps of 2. The first starts at 2, the tenth at 2 +
  // 9 * 28 = 254 and ends at 280, within the window's 485. Their place follows the array, not the
  // value of their ids.
  int x = 2;
  for (int id : buttons) {
    t.controls.push_back(Control(id, WC_BUTTON, "", x, 3, 26, 26, kChild | WS_TABSTOP | BS_PUSHBUTTON));
    x += 28;
  }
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
  // IDOK goes to CDialog's own OK handling, so this button closes the box without a message map
  // entry.
  t.controls.push_back(
      Control(IDOK, WC_BUTTON, "OK", 178, 7, 50, 14, kChild | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON));
  return t;
}

}  // namespace

// A dialog added to the program needs its template registered here, under the id its constructor
// passes to CDialog: HSETPRINTER uses IDD_SET_PRINTER in both places.
void RegisterShellTemplates() {
  RegisterDialogTemplate(MainWindow());
  RegisterPageTemplates();
  RegisterDialogTemplate(AboutBox());
  RegisterDialogTemplate(CProcessTips::Template());
  RegisterDialogTemplate(HUSEREDIT::Template());
  RegisterDialogTemplate(HUSEREDITPORGRAM::Template());
  RegisterDialogTemplate(HINPUTCURWEI::Template());
  RegisterDialogTemplate(HDIETTRACKINGDIETIN::Template());
  RegisterDialogTemplate(HEDITDAILYDIET::Template());
  RegisterDialogTemplate(HEXERTRACKIN::Template());
  RegisterDialogTemplate(HDAILYEXEREDIT::Template());
  RegisterDialogTemplate(HOPENdAILYSUMY::Template());
  RegisterDialogTemplate(HOPENDAILYJOURNAL::Template());
  RegisterDialogTemplate(HDAILYVALUE::Template());
  RegisterDialogTemplate(HTOOLS::Template());
  RegisterDialogTemplate(HSEARCH::Template());
  RegisterDialogTemplate(HSETPRINTER::Template());
  // This template comes from a free function instead of a class's Template() member.
  RegisterDialogTemplate(PrintingDialogTemplate());
  RegisterDialogTemplate(HINSERTFOODGRP::Template());
  RegisterDialogTemplate(HEDITFOODGRP::Template());
  RegisterDialogTemplate(HEDITFOODSUNGRP::Template());
  RegisterDialogTemplate(HINSERTFOODNAME::Template());
  RegisterDialogTemplate(HEDITFOODNAME::Template());
  RegisterDialogTemplate(HMEALITEMEDIT::Template());
  RegisterDialogTemplate(HEXEREDIT::Template());
  RegisterDialogTemplate(HEXERINSERT::Template());
  RegisterDialogTemplate(HEXERITEMEDIT::Template());
  RegisterDialogTemplate(HEXERSUITEDIT::Template());
  RegisterDialogTemplate(HDIETSCHEDIT::Template());
  RegisterDialogTemplate(HEXERSCHEDIT::Template());
}

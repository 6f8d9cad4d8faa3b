/*
 * Describes the diet schedules page to the shared SchedulePage by way of the kDietPage table. The
 * functions in the table set up the columns of the item list, fill it with the items of one
 * schedule and open the diet schedule editor. The page class adds the constructor that hands over
 * the table and the dialog template.
 */
#include "desktop/ui/DietSchedulePage.h"

#include <vector>

#include "desktop/data/DataManager.h"
#include "desktop/data/ProgramFiles.h"
#include "desktop/ui/DialogParts.h"
#include "desktop/ui/DietScheduleEdit.h"
#include "desktop/ui/PageFrame.h"
#include "desktop/data/RecordLists.h"
#include "desktop/ui/ScheduleRows.h"
#include "desktop/ui/TemplateParts.h"
#include "desktop/ui/Templates.h"

namespace {

// Must keep the cell order of AppendDietScheduleItem, which fills the rows without being given
// this table.
constexpr ListColumn kItemColumns[] = {
    {"Name", 50},   {"DayNo.", 30},  {"MealType", 50}, {"Quantity", 30}, {"Units", 30},
    {"Cal(Cal)", 50}, {"Fat(g)", 50}, {"S.Fat(g)", 50}, {"Prot(g)", 50}, {"Carb(g)", 50},
    {"Fib(g)", 50}, {"Sug(g)", 50},  {"Chole(mg)", 50}, {"Na(mg)", 50},
};

// Filled by position, so an entry added or moved must follow the member order of SchedulePageKind.
const SchedulePageKind kDietPage = {
    IDD_DIET_SCHEDULE,
    &datalayer::kDietScheduleShape,
    IDC_DIETSCHED_PERIOD,
    IDC_DIETSCHED_USER,
    IDC_DIETSCHED_ITEMS,
    IDC_DIETSCHED_DELETE,
    {40396, 40397, 40398, 40399},
    40032,
    40034,
    40029,
    40030,
    "Do you want to activate selected Diet Schedule?",
    MB_ICONWARNING,
    true,
    false,
    DietPeriodText,
    [](CListCtrl& list) { InsertListColumns(list, kItemColumns); },
    [](CListCtrl& list, WORD scheduleId) {
      std::vector<DietScheduleItemRec> items;
      // A failed read returns before the first row is appended, so the list stays as the caller
      // left it.
      if (!datalayer::ReadDietScheduleItems(scheduleId, items)) return false;
      for (const DietScheduleItemRec& item : items) AppendDietScheduleItem(list, item);
      return true;
    },
    [](int mode, datalayer::ScheduleRecord& schedule) {
      // The schedule is passed on by reference. DoModal returns once the editor is closed, and its
      // result is not passed back, so the caller cannot tell OK from Cancel here.
      HDIETSCHEDIT editor(mode, schedule);
      editor.DoModal();
    },
};

}  // namespace

HFoodSchedule::HFoodSchedule() : SchedulePage(kDietPage) {}

DialogTemplate HFoodSchedule::Template() {
  DialogTemplate t = PageFrameTemplate(IDD_DIET_SCHEDULE);
  constexpr DWORD kIconButton = kChild | WS_TABSTOP | BS_PUSHBUTTON;
  constexpr DWORD kList = kChild | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS;
  t.controls.push_back(Control(-1, WC_BUTTON, "Welcome!", 8, 4, 459, 30, kChild | BS_GROUPBOX));
  t.controls.push_back(Control(-1, WC_STATIC, "Current User Name:", 16, 18, 70, 8, kChild));
  t.controls.push_back(Control(IDC_DIETSCHED_USER, WC_EDIT, "", 88, 16, 140, 12, kEdit | ES_READONLY));

  t.controls.push_back(Control(-1, WC_BUTTON, "Diet Schedule", 8, 38, 459, 248, kChild | BS_GROUPBOX));
  t.controls.push_back(Control(-1, WC_STATIC, "Diet Schedule Name:", 16, 56, 74, 8, kChild));
  t.controls.push_back(Control(IDC_DIETSCHED_NAME, WC_COMBOBOX, "", 92, 54, 150, 100, kDropList));
  // The buttons stand at 375, 405 and 435; the last ends at 459, inside the group box edge at 8 +
  // 459 = 467.
  int x = 375;
  for (int id : {IDC_DIETSCHED_INSERT, IDC_DIETSCHED_EDIT, IDC_DIETSCHED_DELETE}) {
    t.controls.push_back(Control(id, WC_BUTTON, "", x, 48, 24, 24, kIconButton));
    x += 30;
  }
  t.controls.push_back(Control(-1, WC_STATIC, "Period:", 16, 80, 28, 8, kChild));
  // ES_NUMBER restricts typing only, so a period set by the program with a decimal point, such as
  // 7.00, still shows.
  t.controls.push_back(
      Control(IDC_DIETSCHED_PERIOD, WC_EDIT, "", 46, 78, 40, 12, kEdit | ES_READONLY | ES_NUMBER));
  t.controls.push_back(Control(-1, WC_STATIC, "Weekly Schedule:", 98, 80, 62, 8, kChild));
  // Disabled, so it only shows the flag; the schedule is made weekly in the editor. The caption is
  // a separate static to place it left of the box.
  t.controls.push_back(
      Control(IDC_DIETSCHED_WEEKLY, WC_BUTTON, "", 162, 79, 10, 10, kChild | WS_DISABLED | BS_AUTOCHECKBOX));
  t.controls.push_back(Control(-1, WC_STATIC, "Schedule Active:", 184, 80, 62, 8, kChild));
  t.controls.push_back(
      Control(IDC_DIETSCHED_ACTIVE, WC_BUTTON, "", 248, 79, 10, 10, kChild | WS_TABSTOP | BS_AUTOCHECKBOX));
  t.controls.push_back(Control(-1, WC_STATIC, "Choose Start Date:", 270, 80, 70, 8, kChild));
  t.controls.push_back(Control(IDC_DIETSCHED_START, WC_DATETIMEPICK, "", 342, 78, 72, 13, kChild | WS_TABSTOP));

  t.controls.push_back(Control(-1, WC_STATIC, "Diet Schedule Items :", 16, 98, 100, 8, kChild));
  t.controls.push_back(Control(IDC_DIETSCHED_ITEMS, WC_LISTVIEW, "", 16, 108, 443, 172, kList));
  return t;
}

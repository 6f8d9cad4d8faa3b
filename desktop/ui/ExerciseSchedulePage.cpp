/*
 * Sets up the page that shows a user's exercise schedules: a table of ids, texts and callbacks for
 * the shared SchedulePage, and the page's layout. The shared page picks the schedule and calls the
 * table to make the item columns, to fill them for a schedule id, or to open the editor. Items are
 * only displayed here; changing them is left to the modal HEXERSCHEDIT.
 */
#include "desktop/ui/ExerciseSchedulePage.h"

#include <string>
#include <vector>

#include "desktop/data/DataManager.h"
#include "desktop/ui/DialogParts.h"
#include "desktop/ui/ExerciseScheduleEdit.h"
#include "desktop/ui/ExerciseSetEdit.h"
#include "desktop/data/RecordLists.h"
#include "desktop/ui/ScheduleRows.h"
#include "desktop/ui/TemplateParts.h"
#include "desktop/ui/Templates.h"

namespace {

// Initialised by position, so the entries must follow the member order of SchedulePageKind; the
// two bools in a row could be swapped unnoticed.
const SchedulePageKind kExercisePage = {
    IDD_EXERCISE_SCHEDULE,
    &datalayer::kExerciseScheduleShape,
    IDC_EXSCHED_PERIOD,
    IDC_EXSCHED_USER,
    IDC_EXSCHED_ITEMS,
    IDC_EXSCHED_DELETE,
    {40358, 40359, 40360, 40361},
    40049,
    40050,
    40173,
    40172,
    "Do you want to activate selected Exercise Schedule?",
    MB_ICONINFORMATION,
    false,
    true,
    ExercisePeriodText,
    [](CListCtrl& list) {
      // Kept in a named string because the column array stores only a pointer to its text.
      const std::string calories = CaloriesBurntHeading();
      const ListColumn columns[] = {{"Name", 75}, {"Day No", 75}, {"TimeSpent(min)", 75}, {calories.c_str(), 75}};
      InsertListColumns(list, columns);
    },
    [](CListCtrl& list, WORD scheduleId) {
      std::vector<ExerciseScheduleItemRec> items;
      // A failed read returns before a row is added and shows no message here; reporting it is
      // left to the caller. Unlike the editor, this keeps no copy of the items behind the rows.
      if (!datalayer::ReadExerciseScheduleItems(scheduleId, items)) return false;
      for (const ExerciseScheduleItemRec& item : items) AppendExerciseScheduleItem(list, item);
      return true;
    },
    [](int mode, datalayer::ScheduleRecord& schedule) {
      // The record is passed on by reference and the result of DoModal is dropped, so the caller
      // is not told here whether the editor was confirmed or cancelled.
      HEXERSCHEDIT editor(mode, schedule);
      editor.DoModal();
    },
};

}  // namespace

HEXERCISESCHEDULE::HEXERCISESCHEDULE() : SchedulePage(kExercisePage) {}

DialogTemplate HEXERCISESCHEDULE::Template() {
  // Starts from the frame shared by the pages and only adds controls to it, so the id passed here
  // must be the one in kExercisePage.
  DialogTemplate t = PageFrameTemplate(IDD_EXERCISE_SCHEDULE);
  constexpr DWORD kIconButton = kChild | WS_TABSTOP | BS_PUSHBUTTON;
  constexpr DWORD kList = kChild | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS;
  t.controls.push_back(Control(-1, WC_BUTTON, "Welcome!", 8, 4, 459, 30, kChild | BS_GROUPBOX));
  t.controls.push_back(Control(-1, WC_STATIC, "Current User Name:", 16, 18, 70, 8, kChild));
  t.controls.push_back(Control(IDC_EXSCHED_USER, WC_EDIT, "", 88, 16, 140, 12, kEdit | ES_READONLY));

  t.controls.push_back(Control(-1, WC_BUTTON, "Exercise Schedules :", 8, 38, 459, 248, kChild | BS_GROUPBOX));
  t.controls.push_back(Control(-1, WC_STATIC, "Exercise Schedule:", 16, 56, 70, 8, kChild));
  t.controls.push_back(Control(IDC_EXSCHED_NAME, WC_COMBOBOX, "", 88, 54, 150, 100, kDropList));
  int x = 375;
  // Places the buttons at x 375, 405 and 435, leaving 6 units between them. The last one ends at
  // 459, flush with the right edge of the item list (16 + 443).
  for (int id : {IDC_EXSCHED_INSERT, IDC_EXSCHED_EDIT, IDC_EXSCHED_DELETE}) {
    t.controls.push_back(Control(id, WC_BUTTON, "", x, 48, 24, 24, kIconButton));
    x += 30;
  }
  t.controls.push_back(Control(-1, WC_STATIC, "Period:", 16, 80, 30, 8, kChild));
  t.controls.push_back(Control(IDC_EXSCHED_PERIOD, WC_EDIT, "", 48, 78, 40, 12, kEdit | ES_READONLY));
  t.controls.push_back(Control(-1, WC_STATIC, "Weekly Schedule:", 100, 80, 62, 8, kChild));
  // A plain BS_CHECKBOX that is also disabled: it only displays the schedule's setting, and the
  // page has to set the mark itself.
  t.controls.push_back(
      Control(IDC_EXSCHED_WEEKLY, WC_BUTTON, "", 164, 79, 10, 10, kChild | BS_CHECKBOX | WS_DISABLED));
  t.controls.push_back(Control(-1, WC_STATIC, "Active:", 186, 80, 26, 8, kChild));
  // BS_AUTOCHECKBOX flips its mark on the click itself, before the page handles it, so a change
  // that is turned down has to be set back by code.
  t.controls.push_back(
      Control(IDC_EXSCHED_ACTIVE, WC_BUTTON, "", 214, 79, 10, 10, kChild | WS_TABSTOP | BS_AUTOCHECKBOX));
  t.controls.push_back(Control(-1, WC_STATIC, "Start Date:", 236, 80, 40, 8, kChild));
  t.controls.push_back(Control(IDC_EXSCHED_START, WC_DATETIMEPICK, "", 278, 78, 80, 13, kChild | WS_TABSTOP));

  t.controls.push_back(Control(-1, WC_STATIC, "Exercise Schedule Item Information :", 16, 100, 140, 8, kChild));
  t.controls.push_back(Control(IDC_EXSCHED_ITEMS, WC_LISTVIEW, "", 16, 110, 443, 170, kList));
  return t;
}

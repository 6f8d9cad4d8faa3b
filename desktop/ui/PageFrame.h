// The page frame of the main window, shared with every page and dialog of the program: the page
// rectangle (its top-left corner is the page origin), the page slots that hold the one page shown,
// today's date and the tracking day (yyyymmdd), and the tracking day's weight.
//
// The main window owns the page objects through the slots; a page is deleted only by
// CloseCurrentPage. Everything here lives on the user-interface thread.
#pragma once

#include "desktop/data/ProgramFiles.h"  // IWYU pragma: export (today's date)
#include "platform/mfc/Dialog.h"

// The slots in the order in which CloseCurrentPage closes them.
enum class PageKind {
  kWelcome,
  kDailyTracking,
  kFoodDatabase,
  kDietSchedule,
  kExerciseDatabase,
  kExerciseSchedule,
  kExerciseSets,
  kMeals,
  kUsersAndPlans,
  kChart,
};
inline constexpr int kPageKindCount = 10;

extern CRect PageRect;
extern CDialog* PageSlots[kPageKindCount];
extern DWORD TodayDate;
extern DWORD TrackingDay;
// The tracking day's weight in kilograms: 0 until the daily tracking page first opens, 1.0 for a
// weight not known yet. Set by the daily tracking page and the current weight dialog only.
extern float TrackingDayWeight;

inline CDialog*& PageSlot(PageKind kind) { return PageSlots[static_cast<int>(kind)]; }

// Destroys the open page. With force 0 the users and plans page is asked first and may refuse:
// then 0 is answered and the page stays. 1 when no page is open any more.
int CloseCurrentPage(int force);

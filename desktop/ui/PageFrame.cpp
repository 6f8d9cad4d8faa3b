/*
 * Holds the state that the pages share and closes the open page, which the users and plans page
 * can refuse unless forced.
 */
#include "desktop/ui/PageFrame.h"

#include "desktop/ui/Pages.h"

CRect PageRect;
CDialog* PageSlots[kPageKindCount] = {};
DWORD TodayDate = 0;
DWORD TrackingDay = 0;
float TrackingDayWeight = 0;

int CloseCurrentPage(int force) {
  for (CDialog*& slot : PageSlots) {
    if (!slot) continue;
    if (force == 0 && &slot == &PageSlot(PageKind::kUsersAndPlans) &&
        static_cast<HUSERDATABASE*>(slot)->SetCurrentUserAndPlan() == 0) {
      return 0;
    }
    CDialog* page = slot;
    // The slot is emptied first, so that nothing run by the destruction finds a dying page in it.
    slot = nullptr;
    page->DestroyWindow();
    delete page;
  }
  return 1;
}

#include "desktop/ui/PageFrame.h"

#include "desktop/ui/Pages.h"
#include "platform/win/WinTime.h"

CRect PageRect;
CDialog* PageSlots[kPageKindCount] = {};
DWORD TodayDate = 0;
DWORD TrackingDay = 0;

int CloseCurrentPage(int force) {
  for (CDialog*& slot : PageSlots) {
    if (!slot) continue;
    if (force == 0 && &slot == &PageSlot(PageKind::kUsersAndPlans) &&
        static_cast<HUSERDATABASE*>(slot)->SetCurrentUserAndPlan() == 0) {
      return 0;
    }
    CDialog* page = slot;
    slot = nullptr;
    page->DestroyWindow();
    delete page;
  }
  return 1;
}

DWORD LocalDateNumber() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return static_cast<DWORD>(now.wYear) * 10000 + now.wMonth * 100 + now.wDay;
}

/*
 * Ties each page kind to its template and its maker through one constant table, and gives the
 * pages their common place and size. PageOf looks a line up by using the kind as an index, which
 * is why the order of the table is checked while compiling. Pages derived from CPageFrameDlg reach
 * their place through its OnInitDialog.
 */
#include "desktop/ui/Pages.h"

#include <cstddef>
#include <iterator>

#include "desktop/ui/ChartPage.h"
#include "desktop/ui/DailyTrackingPage.h"
#include "desktop/ui/DietSchedulePage.h"
#include "desktop/ui/ExercisePage.h"
#include "desktop/ui/ExerciseSchedulePage.h"
#include "desktop/ui/ExerciseSetsPage.h"
#include "desktop/ui/FoodPage.h"
#include "desktop/ui/MealsPage.h"
#include "desktop/ui/TemplateParts.h"
#include "desktop/ui/Templates.h"

namespace {

// The size every page of the pane takes.
constexpr int kPageWidth = 714;
constexpr int kPageHeight = 470;

// Gives every page class a maker of the same plain function type, which the table can hold. The
// caller gets a new object to own; CloseCurrentPage deletes it once it is in a slot.
template <typename Page>
CDialog* Make() {
  return new Page;
}

// The page switch: one line per page kind.
constexpr PageEntry kPages[] = {
    {PageKind::kWelcome, IDD_WELCOME, &Make<HWELCOME>, &HWELCOME::Template},
    {PageKind::kDailyTracking, IDD_DAILY_TRACKING, &Make<HDailyTracking>, &HDailyTracking::Template},
    {PageKind::kFoodDatabase, IDD_FOOD_DATABASE, &Make<HFoodDataBase>, &HFoodDataBase::Template},
    {PageKind::kDietSchedule, IDD_DIET_SCHEDULE, &Make<HFoodSchedule>, &HFoodSchedule::Template},
    {PageKind::kExerciseDatabase, IDD_EXERCISE_DATABASE, &Make<HEXERCISEDATABASE>, &HEXERCISEDATABASE::Template},
    {PageKind::kExerciseSchedule, IDD_EXERCISE_SCHEDULE, &Make<HEXERCISESCHEDULE>, &HEXERCISESCHEDULE::Template},
    {PageKind::kExerciseSets, IDD_EXERCISE_SETS, &Make<HEXERCISESORT>, &HEXERCISESORT::Template},
    {PageKind::kMeals, IDD_MEALS, &Make<HMEAL>, &HMEAL::Template},
    {PageKind::kUsersAndPlans, IDD_USERS_AND_PLANS, &Make<HUSERDATABASE>, &HUSERDATABASE::Template},
    {PageKind::kChart, IDD_CHART, &Make<HCHART>, &HCHART::Template},
};
// The count is compared first, then each line's kind with its index. Two swapped lines would
// otherwise open the wrong page without any error.
constexpr bool OneLinePerKindInOrder() {
  if (std::size(kPages) != static_cast<std::size_t>(kPageKindCount)) return false;
  for (std::size_t i = 0; i < std::size(kPages); ++i) {
    if (static_cast<std::size_t>(kPages[i].kind) != i) return false;
  }
  return true;
}
static_assert(OneLinePerKindInOrder(), "one line per page kind, in the order of PageKind");

}  // namespace

const PageEntry& PageOf(PageKind kind) { return kPages[static_cast<std::size_t>(kind)]; }

void RegisterPageTemplates() {
  for (const PageEntry& page : kPages) RegisterDialogTemplate(page.dialogTemplate());
}

BOOL CPageFrameDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // Only the corner comes from PageRect; its right and bottom edges play no part in the page's
  // size.
  MoveWindow(PageRect.left, PageRect.top, kPageWidth, kPageHeight);
  return TRUE;
}

HWELCOME::HWELCOME() : CPageFrameDlg(IDD_WELCOME) {}

DialogTemplate HWELCOME::Template() {
  DialogTemplate t = PageFrameTemplate(IDD_WELCOME);
  // The text "#263" names bitmap resource 263. The size can be 0 by 0 because a bitmap static
  // takes the size of its picture.
  t.controls.push_back(Control(-1, WC_STATIC, "#263", 3, 2, 0, 0, kChild | SS_BITMAP));
  t.controls.push_back(Control(-1, WC_STATIC, "", 10, 270, 200, 8, kChild | SS_LEFT));
  t.controls.push_back(Control(-1, WC_STATIC, "", 265, 270, 200, 8, kChild | SS_LEFT));
  return t;
}

#include "desktop/ui/DietSchedulePage.h"

#include "desktop/ui/TemplateParts.h"
#include "desktop/ui/Templates.h"

HFoodSchedule::HFoodSchedule() : CPageFrameDlg(IDD_DIET_SCHEDULE) {}

DialogTemplate HFoodSchedule::Template() { return PageFrameTemplate(IDD_DIET_SCHEDULE); }

#include "desktop/ui/ExerciseSchedulePage.h"

#include "desktop/ui/TemplateParts.h"
#include "desktop/ui/Templates.h"

HEXERCISESCHEDULE::HEXERCISESCHEDULE() : CPageFrameDlg(IDD_EXERCISE_SCHEDULE) {}

DialogTemplate HEXERCISESCHEDULE::Template() { return PageFrameTemplate(IDD_EXERCISE_SCHEDULE); }

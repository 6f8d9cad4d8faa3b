#include "desktop/ui/ExerciseScheduleEdit.h"

#include "desktop/ui/TemplateParts.h"

DialogTemplate HEXERSCHEDIT::Template() {
  DialogTemplate t;
  t.id = IDD_EXERCISE_SCHEDULE_EDIT;
  t.caption = "Exercise Schedule Edit";
  t.cx = 435;
  t.cy = 287;
  AddOkCancel(t, 267);
  return t;
}

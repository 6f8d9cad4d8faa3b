#include "desktop/ui/DietScheduleEdit.h"

#include "desktop/ui/TemplateParts.h"

DialogTemplate HDIETSCHEDIT::Template() {
  DialogTemplate t;
  t.id = IDD_DIET_SCHEDULE_EDIT;
  t.caption = "Insert & Edit Diet Schedule";
  t.cx = 474;
  t.cy = 302;
  AddOkCancel(t, 282);
  return t;
}

#include "desktop/ui/DailyValues.h"

#include "desktop/ui/TemplateParts.h"

DialogTemplate HDAILYVALUE::Template() {
  DialogTemplate t;
  t.id = IDD_DAILY_VALUES;
  t.caption = "Daily Value Dialog";
  t.cx = 238;
  t.cy = 207;
  AddOkCancel(t, 187);
  return t;
}

#include "desktop/ui/DailySummary.h"

#include "desktop/ui/TemplateParts.h"

DialogTemplate HOPENdAILYSUMY::Template() {
  DialogTemplate t;
  t.id = IDD_DAILY_SUMMARY;
  t.caption = "Daily Summary";
  t.cx = 340;
  t.cy = 279;
  AddOkCancel(t, 259);
  return t;
}

DialogTemplate HOPENDAILYJOURNAL::Template() {
  DialogTemplate t;
  t.id = IDD_DAILY_JOURNAL;
  t.caption = "Daily Journal";
  t.cx = 189;
  t.cy = 176;
  AddOkCancel(t, 156);
  return t;
}

#include "desktop/ui/DietTracking.h"

#include "desktop/ui/TemplateParts.h"

DialogTemplate HDIETTRACKINGDIETIN::Template() {
  DialogTemplate t;
  t.id = IDD_DIET_TRACKING;
  t.caption = "Daily Diet Tracking";
  t.cx = 392;
  t.cy = 293;
  AddOkCancel(t, 273);
  return t;
}

DialogTemplate HEDITDAILYDIET::Template() {
  DialogTemplate t;
  t.id = IDD_EDIT_DAILY_DIET;
  t.caption = "Edit Daily Diet";
  t.cx = 232;
  t.cy = 178;
  AddOkCancel(t, 158);
  return t;
}

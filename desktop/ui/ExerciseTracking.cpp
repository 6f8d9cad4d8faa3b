#include "desktop/ui/ExerciseTracking.h"

#include "desktop/ui/TemplateParts.h"

DialogTemplate HEXERTRACKIN::Template() {
  DialogTemplate t;
  t.id = IDD_EXERCISE_TRACKING;
  t.caption = "Exercise Tracking";
  t.cx = 351;
  t.cy = 292;
  AddOkCancel(t, 272);
  return t;
}

DialogTemplate HDAILYEXEREDIT::Template() {
  DialogTemplate t;
  t.id = IDD_EDIT_DAILY_EXERCISE;
  t.caption = "Edit Daily Exercise";
  t.cx = 206;
  t.cy = 126;
  AddOkCancel(t, 106);
  return t;
}

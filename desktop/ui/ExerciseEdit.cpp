#include "desktop/ui/ExerciseEdit.h"

#include "desktop/ui/TemplateParts.h"

DialogTemplate HEXEREDIT::Template() {
  DialogTemplate t;
  t.id = IDD_EXERCISE_NAME;
  t.caption = "Insert Or Edit Exercise Item";
  t.cx = 179;
  t.cy = 89;
  AddOkCancel(t, 69);
  return t;
}

DialogTemplate HEXERINSERT::Template() {
  DialogTemplate t;
  t.id = IDD_INSERT_EXERCISE;
  t.caption = "Insert Exercise Item";
  t.cx = 174;
  t.cy = 141;
  AddOkCancel(t, 121);
  return t;
}

DialogTemplate HEXERITEMEDIT::Template() {
  DialogTemplate t;
  t.id = IDD_EDIT_EXERCISE;
  t.caption = "Edit Exercise Information";
  t.cx = 174;
  t.cy = 141;
  AddOkCancel(t, 121);
  return t;
}

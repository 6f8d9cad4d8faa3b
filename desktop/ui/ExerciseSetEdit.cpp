#include "desktop/ui/ExerciseSetEdit.h"

#include "desktop/ui/TemplateParts.h"

DialogTemplate HEXERSUITEDIT::Template() {
  DialogTemplate t;
  t.id = IDD_EXERCISE_SET_EDIT;
  t.caption = "Exercise Set Item Edit:";
  t.cx = 451;
  t.cy = 278;
  AddOkCancel(t, 258);
  return t;
}

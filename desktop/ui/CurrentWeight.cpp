#include "desktop/ui/CurrentWeight.h"

#include "desktop/ui/TemplateParts.h"

DialogTemplate HINPUTCURWEI::Template() {
  DialogTemplate t;
  t.id = IDD_CURRENT_WEIGHT;
  t.caption = "Input Current Weight";
  t.cx = 173;
  t.cy = 111;
  AddOkCancel(t, 91);
  return t;
}

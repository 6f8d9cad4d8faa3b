#include "desktop/ui/Tools.h"

#include "desktop/ui/TemplateParts.h"

DialogTemplate HTOOLS::Template() {
  DialogTemplate t;
  t.id = IDD_TOOLS;
  t.caption = "Tools";
  t.cx = 297;
  t.cy = 239;
  AddOkCancel(t, 219);
  return t;
}

#include "desktop/ui/Search.h"

#include "desktop/ui/TemplateParts.h"

DialogTemplate HSEARCH::Template() {
  DialogTemplate t;
  t.id = IDD_SEARCH;
  t.caption = "Search";
  t.cx = 261;
  t.cy = 281;
  AddOkCancel(t, 261);
  return t;
}

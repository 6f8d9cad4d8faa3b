#include "desktop/ui/FoodEdit.h"

#include "desktop/ui/TemplateParts.h"

DialogTemplate HINSERTFOODNAME::Template() {
  DialogTemplate t;
  t.id = IDD_INSERT_FOOD;
  t.caption = "Insert & Edit Food Information";
  t.cx = 257;
  t.cy = 247;
  AddOkCancel(t, 227);
  return t;
}

DialogTemplate HEDITFOODNAME::Template() {
  DialogTemplate t;
  t.id = IDD_EDIT_FOOD;
  t.caption = "Edit Food Information";
  t.cx = 250;
  t.cy = 228;
  AddOkCancel(t, 208);
  return t;
}

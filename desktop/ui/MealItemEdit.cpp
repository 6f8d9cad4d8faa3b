#include "desktop/ui/MealItemEdit.h"

#include "desktop/ui/TemplateParts.h"

DialogTemplate HMEALITEMEDIT::Template() {
  DialogTemplate t;
  t.id = IDD_MEAL_ITEM_EDIT;
  t.caption = "Insert & Edit Meal Item";
  t.cx = 475;
  t.cy = 288;
  AddOkCancel(t, 268);
  return t;
}

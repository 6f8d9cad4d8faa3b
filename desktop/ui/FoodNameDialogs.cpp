#include "desktop/ui/FoodNameDialogs.h"

#include "desktop/ui/TemplateParts.h"

DialogTemplate HINSERTFOODGRP::Template() {
  DialogTemplate t;
  t.id = IDD_INSERT_FOOD_GROUP;
  t.caption = "Insert Food Group&Subgroup";
  t.cx = 169;
  t.cy = 81;
  AddOkCancel(t, 61);
  return t;
}

DialogTemplate HEDITFOODGRP::Template() {
  DialogTemplate t;
  t.id = IDD_EDIT_FOOD_GROUP;
  t.caption = "Edit Food Group Name";
  t.cx = 170;
  t.cy = 119;
  AddOkCancel(t, 99);
  return t;
}

DialogTemplate HEDITFOODSUNGRP::Template() {
  DialogTemplate t;
  t.id = IDD_EDIT_FOOD_SUBGROUP;
  t.caption = "Edit Food Subgroup Name";
  t.cx = 184;
  t.cy = 151;
  AddOkCancel(t, 131);
  return t;
}

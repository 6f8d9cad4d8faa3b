/*
 * Builds the controls that dialog templates share and appends them to the template passed in, or
 * to a new page template.
 */
#include "desktop/ui/TemplateParts.h"

DialogTemplate PageFrameTemplate(UINT id) {
  DialogTemplate t;
  t.id = id;
  t.cx = 475;
  t.cy = 292;
  t.style = WS_CHILD;
  t.controls.push_back(Control(-1, WC_STATIC, "", 2, 1, 471, 291, kChild | SS_ETCHEDFRAME));
  return t;
}

void AddOkCancel(DialogTemplate& t, int y) {
  // The pair is placed from t.cx, so the width must be set first: at 271, t.cx / 2 is 135, giving
  // OK at 75 and Cancel at 145.
  t.controls.push_back(Control(IDOK, WC_BUTTON, "OK(&Y)", t.cx / 2 - 60, y, 50, 14, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON));
  t.controls.push_back(Control(IDCANCEL, WC_BUTTON, "Cancel(&N)", t.cx / 2 + 10, y, 50, 14, kChild | WS_TABSTOP | BS_PUSHBUTTON));
}

void AddCatalogPickers(DialogTemplate& t, const CatalogLevel (&levels)[3], int copyId, int cutId) {
  constexpr DWORD kIconButton = kChild | WS_TABSTOP | BS_PUSHBUTTON;
  int y = 56;
  for (const CatalogLevel& level : levels) {
    t.controls.push_back(Control(-1, WC_STATIC, level.label, 14, y, 80, 8, kChild));
    t.controls.push_back(Control(level.list, WC_COMBOBOX, "", 14, y + 11, 150, 120, kDropList));
    int x = 172;
    for (int id : level.buttons) {
      t.controls.push_back(Control(id, WC_BUTTON, "", x, y + 4, 26, 24, kIconButton));
      x += 30;
    }
    y += 44;
  }
  // After three levels of 44 units from 56, y is 188, so both buttons sit at 192.
  t.controls.push_back(Control(copyId, WC_BUTTON, "Copy", 172, y + 4, 42, 34, kIconButton));
  t.controls.push_back(Control(cutId, WC_BUTTON, "Cut", 218, y + 4, 42, 34, kIconButton));
}

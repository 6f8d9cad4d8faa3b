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
  t.controls.push_back(Control(IDOK, WC_BUTTON, "OK(&Y)", t.cx / 2 - 60, y, 50, 14, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON));
  t.controls.push_back(Control(IDCANCEL, WC_BUTTON, "Cancel(&N)", t.cx / 2 + 10, y, 50, 14, kChild | WS_TABSTOP | BS_PUSHBUTTON));
}

// The chart page: one chart of the current plan, its kind and zoom chosen below it; the zoom of
// each kind is kept in the registry across runs.
#pragma once

#include "desktop/ui/Pages.h"

class HCHART : public CPageFrameDlg {
 public:
  HCHART();
  static DialogTemplate Template();
};

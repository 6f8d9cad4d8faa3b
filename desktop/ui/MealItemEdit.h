// The meal item editor: a new meal from a name, or the current meal renamed and its foods added
// or removed.
#pragma once

#include "platform/mfc/Dialog.h"

inline constexpr UINT IDD_MEAL_ITEM_EDIT = 184;

class HMEALITEMEDIT : public CDialog {
 public:
  HMEALITEMEDIT() : CDialog(IDD_MEAL_ITEM_EDIT, nullptr) {}
  static DialogTemplate Template();
};

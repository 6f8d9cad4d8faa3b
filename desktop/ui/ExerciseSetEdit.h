// The exercise set editor: a new set from a name, or the sets page's set renamed and its
// exercises added or removed.
#pragma once

#include "platform/mfc/Dialog.h"

inline constexpr UINT IDD_EXERCISE_SET_EDIT = 185;

class HEXERSUITEDIT : public CDialog {
 public:
  HEXERSUITEDIT() : CDialog(IDD_EXERCISE_SET_EDIT, nullptr) {}
  static DialogTemplate Template();
};

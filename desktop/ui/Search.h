// The search dialog: finds foods or exercises whose name contains a keyword, in the whole
// catalogue, a group or a subgroup, and hands the chosen row back to its opener.
#pragma once

#include "platform/mfc/Dialog.h"

inline constexpr UINT IDD_SEARCH = 224;

class HSEARCH : public CDialog {
 public:
  HSEARCH() : CDialog(IDD_SEARCH, nullptr) {}
  static DialogTemplate Template();
};

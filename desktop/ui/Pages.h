// The pages the main window shows in its pane: the welcome picture, the users and plans page, and
// the empty frames of the pages that are not built yet. A page is a modeless child dialog that
// moves to the page origin when it opens; Enter and Escape inside it do nothing.
#pragma once

#include "platform/mfc/Dialog.h"

class CPageFrameDlg : public CDialog {
 public:
  explicit CPageFrameDlg(UINT templateId) : CDialog(templateId, nullptr) {}

  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}
};

class HWELCOME : public CPageFrameDlg {
 public:
  HWELCOME();
};

// The users and plans page. Until its lists and editors exist it is an empty frame with nothing
// chosen on it, so it never keeps itself open.
class HUSERDATABASE : public CPageFrameDlg {
 public:
  HUSERDATABASE();
  // Applies the user and plan chosen on the page; 1 lets the page close, 0 keeps it open.
  int SetCurrentUserAndPlan() { return 1; }
};

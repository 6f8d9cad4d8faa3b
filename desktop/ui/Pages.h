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

// The users and plans page has its own unit.
#include "desktop/ui/UserPage.h"  // IWYU pragma: export

// The pages the main window shows in its pane: the welcome picture, the users and plans page, and
// the empty frames of the pages that are not built yet. A page is a modeless child dialog that
// moves to the page origin when it opens; Enter and Escape inside it do nothing.
//
// The page switch finds each page through one line of the page table in Pages.cpp: its template
// id, how the page object is made and how its template is built. A new page is a class derived
// from CPageFrameDlg with its template in a static Template() beside it, and its line in the
// table in place of the empty frame.
#pragma once

#include "desktop/ui/PageFrame.h"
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
  static DialogTemplate Template();
};

struct PageEntry {
  PageKind kind;
  UINT templateId;
  CDialog* (*make)();
  DialogTemplate (*dialogTemplate)();
};
// The table's line of a page kind.
const PageEntry& PageOf(PageKind kind);
// Registers the template of every page of the table.
void RegisterPageTemplates();

// The users and plans page has its own unit.
#include "desktop/ui/UserPage.h"  // IWYU pragma: export

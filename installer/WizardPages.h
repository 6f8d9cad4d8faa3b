// The wizard's pages as dialogs: each page is a modal dialog made from the language library's
// template of its id (kPageWelcome ... kPageFolder), owned by the background window, with the
// shared page behaviour (caption, Back/Next/Cancel, the Next captions of the last two pages) and
// each page's own controls, checks and results. The rules of the pages are Wizard.h's; this file
// only shows them.
#pragma once

#include "installer/Wizard.h"
#include "platform/mfc/AfxTypes.h"

class DialogPageDriver : public PageDriver {
 public:
  // `parent`: the window that owns the pages (the background window); null for the main window.
  explicit DialogPageDriver(HWND parent) : parent_(parent) {}
  // The page's result (kPageCancel, kPageNext, kPageBack), or -1 when its template is missing
  // from the language library.
  int ShowPage(WizardState& state, int page) override;

 private:
  HWND parent_;
};

#include "desktop/ui/Pages.h"

#include "desktop/ui/PageFrame.h"
#include "desktop/ui/Templates.h"

namespace {
// The size every page of the pane takes.
constexpr int kPageWidth = 714;
constexpr int kPageHeight = 470;
}  // namespace

BOOL CPageFrameDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  MoveWindow(PageRect.left, PageRect.top, kPageWidth, kPageHeight);
  return TRUE;
}

HWELCOME::HWELCOME() : CPageFrameDlg(IDD_WELCOME) {}

/*
 * Builds the wait window's template in code and ties its progress bar to m_progress during data
 * exchange, when the window is created.
 */
#include "desktop/ui/ProcessTips.h"

#include "desktop/ui/TemplateParts.h"

IMPLEMENT_DYNAMIC(CProcessTips, CDialog)

BEGIN_MESSAGE_MAP(CProcessTips, CDialog)
END_MESSAGE_MAP()

CProcessTips::CProcessTips(CWnd* parent) : CDialog(IDD_PROCESS_TIPS, parent) {}

CProcessTips::~CProcessTips() {
  // The bar is a child window, so it goes before its parent.
  m_progress.DestroyWindow();
  DestroyWindow();
}

void CProcessTips::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_PROCESS_PROGRESS, m_progress);
}

DialogTemplate CProcessTips::Template() {
  DialogTemplate t;
  t.id = IDD_PROCESS_TIPS;
  t.caption = "This operation may take several minutes, please wait...";
  t.cx = 379;
  t.cy = 41;
  t.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
  // 7 + 365 leaves a right margin of 7 in the width of 379.
  t.controls.push_back(Control(IDC_PROCESS_PROGRESS, WC_PROGRESS, "", 7, 7, 365, 20, kChild | WS_BORDER));
  return t;
}

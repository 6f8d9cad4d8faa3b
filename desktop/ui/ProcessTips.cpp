#include "desktop/ui/ProcessTips.h"

IMPLEMENT_DYNAMIC(CProcessTips, CDialog)

BEGIN_MESSAGE_MAP(CProcessTips, CDialog)
END_MESSAGE_MAP()

CProcessTips::CProcessTips(CWnd* parent) : CDialog(IDD_PROCESS_TIPS, parent) {}

CProcessTips::~CProcessTips() {
  m_progress.DestroyWindow();
  DestroyWindow();
}

void CProcessTips::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_PROCESS_PROGRESS, m_progress);
}

// The small modeless window that long commands show while they work: a caption asking the user
// to wait and one progress bar (control 1200 of template 264). The commands create it, drive the
// bar with progress messages and delete the object at the end, which destroys the window.
#pragma once

#include "platform/mfc/Controls.h"
#include "platform/mfc/Dialog.h"

inline constexpr UINT IDD_PROCESS_TIPS = 264;
inline constexpr int IDC_PROCESS_PROGRESS = 1200;

class CProcessTips : public CDialog {
 public:
  explicit CProcessTips(CWnd* parent = nullptr);
  ~CProcessTips() override;
  static DialogTemplate Template();

  CProgressCtrl m_progress;

 protected:
  void DoDataExchange(CDataExchange* dx) override;

  DECLARE_DYNAMIC(CProcessTips)
  DECLARE_MESSAGE_MAP()
};

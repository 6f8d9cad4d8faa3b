// The progress window as the long commands drive it: made modeless without a parent, moved by
// progress messages, full above 100, and gone with its object.
#include <gtest/gtest.h>

#include <QPointer>
#include <QWidget>

#include "desktop/ui/ProcessTips.h"
#include "platform/mfc/WndInternals.h"

namespace {

TEST(ProcessTipsTest, DrivenByProgressMessagesAndDestroyedWithItsObject) {
  auto* tips = new CProcessTips;
  ASSERT_TRUE(tips->Create(IDD_PROCESS_TIPS));
  std::string caption;
  tips->GetWindowText(caption);
  EXPECT_EQ(caption, "This operation may take several minutes, please wait...");
  tips->m_progress.SendMessage(PBM_SETRANGE32, 0, 100);
  tips->m_progress.SendMessage(PBM_SETSTEP, 1, 0);
  tips->m_progress.SendMessage(PBM_SETPOS, 0, 0);
  tips->ShowWindow(SW_SHOW);
  tips->m_progress.SendMessage(PBM_SETPOS, 40, 0);
  EXPECT_EQ(tips->m_progress.GetPos(), 40);
  tips->m_progress.SendMessage(PBM_SETPOS, 110, 0);
  EXPECT_EQ(tips->m_progress.GetPos(), 100);
  QPointer<QWidget> window = tips->GetWidget();
  delete tips;
  EXPECT_TRUE(window.isNull());
}

}  // namespace

// Routing of input: Enter and Escape, the close box, PreTranslateMessage over descendants,
// nested modal loops, EndDialog during initialisation, and ExitProcess under the driver.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

#include "platform/mfc/MessageBoxes.h"
#include "platform/mfc/TestDriver.h"
#include "platform/mfc/WinApp.h"
#include "platform/mfc/WndInternals.h"
#include "tests/platform/mfc/MfcTestSupport.h"

namespace mfc::test {
namespace {

class RoutingTest : public testing::Test {
 protected:
  void SetUp() override { RegisterTestTemplates(); }
  Driver driver;
};

TEST_F(RoutingTest, EnterReachesOnOkAndEscapeAndTheCloseBoxReachOnCancel) {
  struct Case {
    const char* name;
    std::function<void(DialogRobot&)> act;
    INT_PTR result;
    int ok, cancel;
  } cases[] = {
      {"Enter in an edit", [](DialogRobot& r) { r.PressKey(VK_RETURN, kIdEdit); }, IDOK, 1, 0},
      {"Escape in an edit", [](DialogRobot& r) { r.PressKey(VK_ESCAPE, kIdEdit); }, IDCANCEL, 0, 1},
      {"Escape in a combo box", [](DialogRobot& r) { r.PressKey(VK_ESCAPE, kIdComboList); }, IDCANCEL, 0, 1},
      {"close box", [](DialogRobot& r) { r.CloseBox(); }, IDCANCEL, 0, 1},
      {"OK button", [](DialogRobot& r) { r.Click(IDOK); }, IDOK, 1, 0},
  };
  for (const Case& c : cases) {
    RecordingDialog dialog;
    ASSERT_TRUE(dialog.IsKindOf(RUNTIME_CLASS(CDialog)));
    ASSERT_STREQ(dialog.GetRuntimeClass()->m_lpszClassName, "RecordingDialog");
    EXPECT_EQ(driver.RunModal(dialog, c.act), c.result) << c.name;
    EXPECT_EQ(dialog.okCount, c.ok) << c.name;
    EXPECT_EQ(dialog.cancelCount, c.cancel) << c.name;
  }
  EXPECT_TRUE(driver.Errors().empty());
}

// The default push button takes Enter; a multi-line edit with ES_WANTRETURN keeps it.
TEST_F(RoutingTest, EnterGoesToTheDefaultButtonAndStaysInAWantReturnEdit) {
  RecordingDialog small(kSmallDialogId);
  driver.RunModal(small, [](DialogRobot& r) {
    r.PressKey(VK_RETURN, kIdEdit);
    r.Click(IDCANCEL);
  });
  EXPECT_EQ(small.Count("BN_CLICKED", kIdPush), 1);
  EXPECT_EQ(small.okCount, 0);

  RecordingDialog dialog;
  std::string text;
  driver.RunModal(dialog, [&](DialogRobot& r) {
    r.TypeText(kIdMultiLine, "a");
    r.PressKey(VK_RETURN, kIdMultiLine);
    r.TypeText(kIdNumber, "1");
    r.Item(kIdMultiLine)->GetWindowText(text);
    r.Click(IDCANCEL);
  });
  EXPECT_EQ(dialog.okCount, 0);
  EXPECT_EQ(text, "a\r\n");
}

TEST_F(RoutingTest, ALetterOutsideAnEditPressesTheControlItUnderlines) {
  RecordingDialog dialog;
  bool editFocused = false;
  std::string typed;
  driver.RunModal(dialog, [&](DialogRobot& r) {
    r.PressKey('A', IDCANCEL);  // "&Apply"
    r.PressKey('N', IDCANCEL);  // the label "&Name:" hands the focus to the edit after it
    editFocused = CWnd::GetFocus() == r.Item(kIdEdit);
    r.PressKey('A');  // typed into the edit, no button
    r.Item(kIdEdit)->GetWindowText(typed);
    r.Click(IDOK);
  });
  EXPECT_EQ(dialog.Count("BN_CLICKED", kIdPush), 1);
  EXPECT_TRUE(editFocused);
  EXPECT_EQ(typed, "a");
  EXPECT_EQ(dialog.okCount, 1);
}

// A main window's kind of map: a menu command, the system command and the mouse on its own
// client area.
class MenuDialog : public CDialog {
 public:
  MenuDialog() : CDialog(kMenuDialogId) {}
  int tools = 0, sysCommands = 0, cancels = 0, downs = 0, ups = 0;
  CPoint down;
  void OnCancel() override {
    ++cancels;
    CDialog::OnCancel();
  }

 protected:
  afx_msg void OnTools() { ++tools; }
  afx_msg void OnSysCommand(UINT id, LPARAM lParam) {
    ++sysCommands;
    CDialog::OnSysCommand(id, lParam);
  }
  afx_msg HCURSOR OnQueryDragIcon() { return nullptr; }
  afx_msg void OnLButtonDown(UINT, CPoint point) {
    ++downs;
    down = point;
  }
  afx_msg void OnLButtonUp(UINT, CPoint) { ++ups; }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(MenuDialog, CDialog)
  ON_COMMAND(32892, &MenuDialog::OnTools)
  ON_WM_SYSCOMMAND()
  ON_WM_QUERYDRAGICON()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

TEST_F(RoutingTest, MenuCommandsTheCloseBoxAndClicksOnTheClientAreaReachTheMap) {
  MenuDialog dialog;
  INT_PTR result = driver.RunModal(dialog, [](DialogRobot& r) {
    r.ChooseMenuItem(32892);
    QWidget* client = r.Dialog().ClientWidget();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 60), client->mapToGlobal(QPointF(5, 60)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(client, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 60), client->mapToGlobal(QPointF(5, 60)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(client, &release);
    r.CloseBox();
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(dialog.tools, 1);
  EXPECT_EQ(dialog.sysCommands, 1);
  EXPECT_EQ(dialog.cancels, 1);
  EXPECT_EQ(dialog.downs, 1);
  EXPECT_EQ(dialog.ups, 1);
  EXPECT_EQ(dialog.down, CPoint(5, 60));  // client coordinates, below the menu bar
}

// Swallows Escape anywhere inside it and logs what it saw, like the main window does.
class EscapeEatingDialog : public RecordingDialog {
 public:
  std::vector<MSG> seen;
  BOOL PreTranslateMessage(MSG* msg) override {
    seen.push_back(*msg);
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) return TRUE;
    return CDialog::PreTranslateMessage(msg);
  }
};

TEST_F(RoutingTest, PreTranslateMessageSeesTheEscapeOfADescendantBeforeItIsDispatched) {
  EscapeEatingDialog dialog;
  driver.RunModal(dialog, [](DialogRobot& r) {
    r.PressKey(VK_ESCAPE, kIdEdit);
    r.PressKey(VK_ESCAPE, kIdList);
    r.Click(IDOK);
  });
  EXPECT_EQ(dialog.cancelCount, 0);
  EXPECT_EQ(dialog.okCount, 1);
  int escapes = 0;
  bool sawButtonDown = false;
  for (const MSG& m : dialog.seen) {
    if (m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE) {
      ++escapes;
      EXPECT_NE(m.hwnd, dialog.m_hWnd);  // the target is the focused control, not the dialog
    }
    sawButtonDown |= m.message == WM_LBUTTONDOWN && CWnd::FromHandle(m.hwnd) == dialog.GetDlgItem(IDOK);
  }
  EXPECT_EQ(escapes, 2);
  EXPECT_TRUE(sawButtonDown);
}

// Opens the small dialog from its push button and remembers its result.
class OpeningDialog : public RecordingDialog {
 public:
  INT_PTR innerResult = 0;
  std::function<void()> onPush;

 protected:
  void OnOpen() {
    if (onPush) {
      onPush();
      return;
    }
    CDialog inner(kSmallDialogId);
    innerResult = inner.DoModal();
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(OpeningDialog, RecordingDialog)
  ON_BN_CLICKED(kIdPush, &OpeningDialog::OnOpen)
END_MESSAGE_MAP()

TEST_F(RoutingTest, AModalDialogOpensInsideAModalDialog) {
  OpeningDialog outer;
  bool innerBlocksOuter = false;
  driver.QueueDialog([&](DialogRobot& r) {
    r.Click(kIdPush);  // opens the inner dialog; its script is queued next
    r.PressKey(VK_ESCAPE, kIdEdit);
  });
  driver.QueueDialog([&](DialogRobot& r) {
    innerBlocksOuter = QApplication::activeModalWidget() == r.Dialog().GetWidget();
    r.TypeText(kIdEdit, "x");
    r.Click(IDOK);
  });
  EXPECT_EQ(outer.DoModal(), IDCANCEL);
  EXPECT_EQ(outer.innerResult, IDOK);
  EXPECT_TRUE(innerBlocksOuter);
  EXPECT_TRUE(driver.Errors().empty());
}

class EndsAtOnce : public CDialog {
 public:
  EndsAtOnce() : CDialog(kSmallDialogId) {}
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    EndDialog(42);
    return TRUE;
  }
};

TEST_F(RoutingTest, EndDialogInsideOnInitDialogEndsWithoutEnteringTheLoop) {
  EndsAtOnce dialog;
  EXPECT_EQ(dialog.DoModal(), 42);
  EXPECT_EQ(dialog.m_hWnd, nullptr);
  EXPECT_TRUE(driver.Errors().empty());  // no script was needed
}

TEST_F(RoutingTest, AModalDialogWithoutAScriptIsEndedAndReported) {
  CDialog dialog(kSmallDialogId);
  EXPECT_EQ(dialog.DoModal(), IDABORT);
  ASSERT_EQ(driver.Errors().size(), 1u);
  EXPECT_NE(driver.Errors()[0].find("without a script"), std::string::npos);
}

TEST_F(RoutingTest, ExitProcessInsideNestedDialogsEndsTheWalkWithItsCode) {
  OpeningDialog outer;
  bool ranOn = false;
  outer.onPush = [&]() {
    CDialog inner(kSmallDialogId);
    inner.DoModal();
    ranOn = true;  // never reached: the process has ended inside the inner dialog
  };
  driver.QueueDialog([](DialogRobot& r) { r.Click(kIdPush); });
  driver.QueueDialog([](DialogRobot&) { ExitProcess(1); });
  std::optional<int> code = driver.CatchExit([&]() { outer.DoModal(); });
  EXPECT_EQ(code, 1);
  EXPECT_FALSE(ranOn);
  EXPECT_EQ(outer.m_hWnd, nullptr);

  EXPECT_EQ(driver.CatchExit([]() {}), std::nullopt);
  EXPECT_EQ(driver.CatchExit([]() { ExitProcess(0); }), 0);
}

// Shows a message box when the edit loses the focus, as the plan editor does.
class KillFocusBoxDialog : public RecordingDialog {
 public:
  int answer = 0;

 protected:
  void OnKill() {
    Record("EN_KILLFOCUS", kIdEdit);
    answer = MessageBox("Weight out of range", "Error!", MB_OK | MB_ICONEXCLAMATION);
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(KillFocusBoxDialog, RecordingDialog)
  ON_EN_KILLFOCUS(kIdEdit, &KillFocusBoxDialog::OnKill)
END_MESSAGE_MAP()

TEST_F(RoutingTest, AMessageBoxOpensInsideEnKillFocus) {
  KillFocusBoxDialog dialog;
  driver.RunModal(dialog, [](DialogRobot& r) {
    r.TypeText(kIdEdit, "900");
    r.Click(kIdPush);
    r.Click(IDOK);
  });
  EXPECT_EQ(dialog.Count("EN_KILLFOCUS", kIdEdit), 1);
  EXPECT_EQ(dialog.Count("BN_CLICKED", kIdPush), 1);
  EXPECT_EQ(dialog.okCount, 1);
  ASSERT_EQ(driver.MessageBoxes().size(), 1u);
  EXPECT_EQ(driver.MessageBoxes()[0].text, "Weight out of range");
}

TEST(RoutingQtBox, TheRealMessageBoxOpensInsideEnKillFocusOfAModelessDialog) {
  RegisterTestTemplates();
  KillFocusBoxDialog dialog;
  ASSERT_TRUE(dialog.Create(kTestDialogId));
  dialog.ShowWindow(SW_SHOW);
  // Closes the Qt message box once it is up, as a user pressing its button.
  bool sawBox = false;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&]() {
    if (QWidget* box = QApplication::activeModalWidget()) {
      sawBox = true;
      box->close();
    }
  });
  closer.start(10);
  DialogRobot robot(dialog);
  robot.TypeText(kIdEdit, "900");
  robot.Click(kIdPush);
  for (int i = 0; i < 50 && dialog.Count("EN_KILLFOCUS", kIdEdit) == 0; ++i) Driver::ProcessEvents();
  closer.stop();
  EXPECT_TRUE(sawBox);
  EXPECT_EQ(dialog.Count("EN_KILLFOCUS", kIdEdit), 1);
  EXPECT_EQ(dialog.answer, IDOK);
  // The box came up between the press and the release and took the release, as it takes a
  // person's; the next click reaches the button.
  EXPECT_EQ(dialog.Count("BN_CLICKED", kIdPush), 0);
  robot.Click(kIdPush);
  EXPECT_EQ(dialog.Count("BN_CLICKED", kIdPush), 1);
  dialog.DestroyWindow();
}

}  // namespace
}  // namespace mfc::test

// Dialogs made from templates: where each control lands, the menu bar, owners, centring and the
// modeless page in the main window's pane.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFileInfo>
#include <QWidget>

#include "platform/mfc/TestDriver.h"
#include "platform/mfc/WinApp.h"
#include "platform/mfc/WndInternals.h"
#include "tests/platform/mfc/MfcTestSupport.h"
#include "tests/support/TempDir.h"

namespace mfc::test {
namespace {

// The templates must be registered before a dialog is built from them, so SetUp does it for each
// test. GoogleTest creates a new fixture per test, which gives each its own driver.
class DialogTemplateTest : public testing::Test {
 protected:
  void SetUp() override { RegisterTestTemplates(); }
  Driver driver;
};

TEST(DialogUnits, BecomePixelsWithTheFixedBaseUnitsRoundedLikeMulDiv) {
  struct Case {
    int units, x, y;
  } cases[] = {{0, 0, 0}, {1, 2, 2}, {2, 3, 3}, {4, 6, 7}, {7, 11, 11}, {26, 39, 42}, {485, 728, 788}, {333, 500, 541}};
  for (const Case& c : cases) {
    EXPECT_EQ(DialogUnitsToPixelsX(c.units), c.x) << c.units;
    EXPECT_EQ(DialogUnitsToPixelsY(c.units), c.y) << c.units;
  }
}

TEST_F(DialogTemplateTest, EveryControlSitsAtThePixelRectangleOfItsDialogUnits) {
  tv::test::TempDir dir;
  const DialogTemplate* t = FindDialogTemplate(kTestDialogId);
  ASSERT_NE(t, nullptr);
  RecordingDialog dialog;
  std::string png = dir.file("every-control.png");
  // The callback runs while the dialog is open, and its click on IDCANCEL is what lets RunModal
  // return.
  INT_PTR result = driver.RunModal(dialog, [&](DialogRobot& robot) {
    RECT client{};
    robot.Dialog().GetClientRect(&client);
    EXPECT_EQ(client.right, DialogUnitsToPixelsX(t->cx));
    EXPECT_EQ(client.bottom, DialogUnitsToPixelsY(t->cy));
    for (const ControlTemplate& c : t->controls) {
      CWnd* item = robot.Item(c.id);
      ASSERT_NE(item, nullptr) << c.id;
      QRect g = item->GetWidget()->geometry();
      // Edges are converted, not sizes. A control at 7 units and 287 wide ends at 294, which is
      // 441 pixels; rounding the width by itself would give 11 + 431 = 442.
      CRect expected = ControlPixelRect(c);
      EXPECT_EQ(g.x(), expected.left) << c.id;
      EXPECT_EQ(g.y(), expected.top) << c.id;
      EXPECT_EQ(g.width(), expected.Width()) << c.id;
      EXPECT_EQ(g.height(), expected.Height()) << c.id;
    }
    // Worked examples: the progress bar at (7, 165) 287 x 10; a combo keeps its edit height only.
    EXPECT_EQ(ControlPixelRect(t->controls[17]), CRect(11, 268, 441, 284));
    EXPECT_EQ(robot.Item(kIdComboList)->GetWidget()->height(), 21);
    // The controls are filled before the picture is saved, so that it shows them with content.
    auto* list = static_cast<CListCtrl*>(robot.Item(kIdList));
    list->InsertColumn(0, "Name", LVCFMT_LEFT, 80);
    list->InsertColumn(1, "Cal(Cal)", LVCFMT_RIGHT, 60);
    list->InsertItem(0, "Apple");
    list->SetItemText(0, 1, "52.00");
    static_cast<CProgressCtrl*>(robot.Item(kIdProgress))->SetPos(40);
    static_cast<CComboBox*>(robot.Item(kIdComboList))->SetCurSel(0);
    robot.Item(kIdEdit)->SetWindowText("Banana bread");
    EXPECT_TRUE(Driver::SaveWindowPng(robot.Dialog(), png));
    robot.Click(IDCANCEL);
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_TRUE(QFileInfo(QString::fromStdString(png)).size() > 0);
  if (const char* keep = std::getenv("TV_KEEP_PNG")) {
    // QFile::copy does not overwrite, so an earlier picture has to be removed first.
    QFile::remove(QString::fromStdString(keep));
    QFile::copy(QString::fromStdString(png), QString::fromStdString(keep));
  }
  EXPECT_TRUE(driver.Errors().empty());
}

TEST_F(DialogTemplateTest, AMenuBarMovesNoControl) {
  CRect plain, withMenu;
  int plainTop = 0, menuTop = 0;
  // Builds the robot callback for one dialog. It keeps pointers to the caller's variables, which
  // must therefore outlive the modal run.
  auto measure = [](CRect* rect, int* clientTop) {
    return [rect, clientTop](DialogRobot& robot) {
      QWidget* edit = robot.Item(kIdEdit)->GetWidget();
      *rect = CRect(edit->x(), edit->y(), edit->x() + edit->width(), edit->y() + edit->height());
      // The client origin in screen coordinates, less the top of the dialog's widget, gives the
      // height taken above the client area: 0 without a menu and the bar's height with one.
      POINT origin{0, 0};
      robot.Dialog().ClientToScreen(&origin);
      *clientTop = origin.y - robot.Dialog().GetWidget()->mapToGlobal(QPoint(0, 0)).y();
      robot.Click(IDOK);
    };
  };
  CDialog a(kSmallDialogId), b(kMenuDialogId);
  driver.RunModal(a, measure(&plain, &plainTop));
  driver.RunModal(b, measure(&withMenu, &menuTop));
  EXPECT_EQ(plain, withMenu);
  EXPECT_EQ(plainTop, 0);
  EXPECT_GT(menuTop, 0);  // the client area starts below the menu bar
}

// A dialog that places itself during initialisation.
class PlacedDialog : public CDialog {
 public:
  // `place` chooses whether the dialog moves itself, so one class covers both the centred and the
  // self-placed case.
  explicit PlacedDialog(bool place) : CDialog(kSmallDialogId), m_place(place) {}
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    // Moves the window during initialisation, which must keep the later centring from overriding
    // it.
    if (m_place) MoveWindow(40, 30, 200, 100);
    return TRUE;
  }

 private:
  bool m_place;
};

TEST_F(DialogTemplateTest, OwnerIsTheMainWindowAndCentringOnlyWhenTheDialogDidNotPlaceItself) {
  CWinApp app;
  // A stand-in main window: a modeless popup of the small template.
  CDialog mainWindow(kSmallDialogId);
  ASSERT_TRUE(mainWindow.Create(kSmallDialogId));
  // Must be set before the dialogs run, because the owner, and the parent of a page made without
  // one, are found through it.
  app.m_pMainWnd = &mainWindow;
  mainWindow.GetWidget()->move(100, 100);
  mainWindow.ShowWindow(SW_SHOW);

  PlacedDialog centred(false), placed(true);
  QPoint centredPos, placedPos;
  QWidget* centredOwner = nullptr;
  driver.RunModal(centred, [&](DialogRobot& robot) {
    centredPos = robot.Dialog().GetWidget()->pos();
    centredOwner = robot.Dialog().GetWidget()->parentWidget();
    robot.Click(IDOK);
  });
  driver.RunModal(placed, [&](DialogRobot& robot) {
    placedPos = robot.Dialog().GetWidget()->pos();
    robot.Click(IDOK);
  });
  EXPECT_EQ(centredOwner, mainWindow.GetWidget());
  RECT mainRect{}, size{};
  mainWindow.GetWindowRect(&mainRect);
  // The dialog is 120 units wide, which is 180 pixels. Over an owner 300 wide starting at 100 it
  // would sit at 100 + (300 - 180) / 2 = 160.
  EXPECT_EQ(centredPos.x(), mainRect.left + (mainRect.right - mainRect.left - DialogUnitsToPixelsX(120)) / 2);
  EXPECT_EQ(placedPos, QPoint(40, 30));
  (void)size;

  // A page made with no parent window lands in the main window's client area.
  CDialog page(kPageId);
  ASSERT_TRUE(page.Create(kPageId, nullptr));
  // The page becomes a child of the client widget and not a window of its own, while GetParent
  // still names the main window.
  EXPECT_EQ(page.GetWidget()->parentWidget(), mainWindow.ClientWidget());
  EXPECT_FALSE(page.GetWidget()->isWindow());
  EXPECT_EQ(page.GetParent(), &mainWindow);
  page.DestroyWindow();
  // Destroying the window clears the handle, but the C++ object lives on, so code holding a page
  // can test m_hWnd.
  EXPECT_EQ(page.m_hWnd, nullptr);

  // A page still open when the main window goes is gone with it.
  CDialog second(kPageId);
  ASSERT_TRUE(second.Create(kPageId, nullptr));
  // Takes the child page down as well. `second` is still a live object on the stack, and its calls
  // must now answer null or FALSE instead of reaching for the destroyed window.
  mainWindow.DestroyWindow();
  EXPECT_EQ(second.m_hWnd, nullptr);
  EXPECT_EQ(second.GetDlgItem(kIdEdit), nullptr);
  EXPECT_FALSE(second.DestroyWindow());
  // `mainWindow` is destroyed before `app`, being declared after it, so the pointer is cleared
  // first and never dangles.
  app.m_pMainWnd = nullptr;
}

}  // namespace
}  // namespace mfc::test

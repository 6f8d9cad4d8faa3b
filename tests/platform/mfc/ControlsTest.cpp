// Control behaviours the dialogs rely on: sorted and cleared combo boxes, digits-only and limited
// edits, multi-line text, check and radio rules, the progress bar's clamping, list column sizing,
// tooltips and binding a custom class to a template control.
#include <gtest/gtest.h>

#include <algorithm>

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTreeWidget>

#include "platform/mfc/Dc.h"
#include "platform/mfc/Gdi.h"
#include "platform/mfc/Resource.h"
#include "platform/mfc/TestDriver.h"
#include "platform/mfc/WndInternals.h"
#include "tests/platform/mfc/MfcTestSupport.h"

namespace mfc::test {
namespace {

// Drives the layer's controls as a user would, through a DialogRobot, and as a program would,
// through their methods and messages, then checks the state they report and the Qt widgets behind
// them. The fixture registers the templates, creates and shows a modeless dialog, and its tests
// fetch controls from it by id. Tests of bound classes instead run a dialog modally through a
// Driver: a callback works the controls while the dialog is open, and handlers leave counts and
// log lines that are checked after RunModal returns. Controls and logs must therefore outlive the
// dialog they are used in.
class ControlsTest : public testing::Test {
 protected:
  void SetUp() override {
    RegisterTestTemplates();
    // A fatal failure here makes the test framework skip the test body, so no test works on a
    // dialog that was not created.
    ASSERT_TRUE(dialog.Create(kTestDialogId));
    dialog.ShowWindow(SW_SHOW);
  }
  void TearDown() override { dialog.DestroyWindow(); }

  template <typename T>
  T* Item(int id) {
    // The cast is unchecked: T has to be the class the dialog created for this id.
    return static_cast<T*>(dialog.GetDlgItem(id));
  }

  RecordingDialog dialog;
  // Declared after the dialog it is built from, so the dialog exists first and goes last.
  DialogRobot robot{dialog};
};

TEST_F(ControlsTest, ComboBoxSortsWithoutCaseAndSelectsNothingOutOfRange) {
  auto* sorted = Item<CComboBox>(kIdComboSorted);
  std::string text;
  std::vector<std::string> order;
  // Index 2 shows that case is ignored: "banana" is a prefix of the new text and "Cherry" follows
  // it. By character code the capital B would have put it at index 0.
  EXPECT_EQ(sorted->AddString("Banana split"), 2);
  for (int i = 0; i < sorted->GetCount(); ++i) {
    sorted->GetLBText(i, text);
    order.push_back(text);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"apple", "banana", "Banana split", "Cherry"}));
  EXPECT_EQ(sorted->GetCurSel(), CB_ERR);  // the template's entries select nothing

  auto* list = Item<CComboBox>(kIdComboList);
  EXPECT_EQ(list->GetItemData(0), 0u);
  EXPECT_EQ(list->SetCurSel(2), 2);
  EXPECT_EQ(list->GetCurSel(), 2);
  // Clearing the selection on purpose also returns CB_ERR, so the result alone does not tell it
  // from an index out of range.
  EXPECT_EQ(list->SetCurSel(-1), CB_ERR);
  EXPECT_EQ(list->GetCurSel(), CB_ERR);
  // A valid choice comes first, so the next call has to clear it and not just leave an empty
  // selection empty.
  list->SetCurSel(1);
  EXPECT_EQ(list->SetCurSel(4), CB_ERR);
  EXPECT_EQ(list->GetCurSel(), CB_ERR);
  EXPECT_EQ(list->FindStringExact(-1, "dinner"), 2);
  // Part of an entry is no match; the whole text has to be equal.
  EXPECT_EQ(list->FindStringExact(-1, "Din"), CB_ERR);
  char buffer[32];
  EXPECT_EQ(list->GetLBText(9, buffer), CB_ERR);
  list->ResetContent();
  EXPECT_EQ(list->GetCount(), 0);
  // Indexes start again at 0 after the reset, and adding a first entry does not choose it.
  EXPECT_EQ(list->AddString("One"), 0);
  EXPECT_EQ(list->GetCurSel(), CB_ERR);
}

TEST_F(ControlsTest, DigitsOnlyAndLimitsFilterTypingButNotTheProgramsText) {
  auto* number = Item<CEdit>(kIdNumber);
  auto* edit = Item<CEdit>(kIdEdit);
  std::string text;
  // The letter and the point are dropped one by one while the digits around them go in, leaving
  // "123".
  robot.TypeText(kIdNumber, "12a.3");
  number->GetWindowText(text);
  EXPECT_EQ(text, "123");
  number->SetWindowText("4.5kg");
  number->GetWindowText(text);
  EXPECT_EQ(text, "4.5kg");

  // The limit stops typing at four characters; the longer text set by the program below goes in
  // whole and leaves the limit at 4.
  edit->LimitText(4);
  robot.TypeText(kIdEdit, "Oatmeal");
  edit->GetWindowText(text);
  EXPECT_EQ(text, "Oatm");
  edit->SetWindowText("Oatmeal with milk");
  edit->GetWindowText(text);
  EXPECT_EQ(text, "Oatmeal with milk");
  EXPECT_EQ(edit->GetLimitText(), 4u);

  // A multi-line edit counts a line end as two characters, as the journal's limit does.
  auto* multi = Item<CEdit>(kIdMultiLine);
  // Two letters and one line end make 2 + 2 = 4, which just fits the limit.
  multi->LimitText(4);
  robot.TypeText(kIdMultiLine, "ab");
  robot.PressKey(VK_RETURN, kIdMultiLine);
  robot.TypeText(kIdMultiLine, "");
  multi->GetWindowText(text);
  EXPECT_EQ(text, "ab\r\n");
  // Eight characters counted this way, twice the limit, yet kept because the program sets them.
  multi->SetWindowText("one\r\ntwo");
  multi->GetWindowText(text);
  EXPECT_EQ(text, "one\r\ntwo");
}

TEST_F(ControlsTest, CheckBoxesAndRadioGroupsFollowTheirStyles) {
  auto* check = Item<CButton>(kIdCheck);
  auto* autoCheck = Item<CButton>(kIdAutoCheck);
  robot.Click(kIdCheck);
  EXPECT_EQ(check->GetCheck(), BST_UNCHECKED);  // a plain check box waits for the program
  EXPECT_EQ(dialog.Count("BN_CLICKED", kIdCheck), 1);
  robot.Click(kIdAutoCheck);
  EXPECT_EQ(autoCheck->GetCheck(), BST_CHECKED);

  auto* a1 = Item<CButton>(kIdRadioA1);
  auto* a2 = Item<CButton>(kIdRadioA2);
  auto* b1 = Item<CButton>(kIdRadioB1);
  auto* b2 = Item<CButton>(kIdRadioB2);
  // One button is checked in each group, so the click on A2 can show that it clears A1 and does
  // not reach B1.
  a1->SetCheck(BST_CHECKED);
  b1->SetCheck(BST_CHECKED);
  robot.Click(kIdRadioA2);
  EXPECT_EQ(a1->GetCheck(), BST_UNCHECKED);
  EXPECT_EQ(a2->GetCheck(), BST_CHECKED);
  EXPECT_EQ(b1->GetCheck(), BST_CHECKED);  // the other group keeps its choice
  robot.Click(kIdRadioA2);
  EXPECT_EQ(a2->GetCheck(), BST_CHECKED);  // clicking the checked one keeps it
  b2->SetCheck(BST_CHECKED);
  EXPECT_EQ(b1->GetCheck(), BST_CHECKED);  // the program's SetCheck clears nothing
  // SetCheck has left both B buttons checked. CheckRadioButton clears the range from its first to
  // its second id and checks the third, which repairs that.
  dialog.CheckRadioButton(kIdRadioB1, kIdRadioB2, kIdRadioB2);
  EXPECT_EQ(dialog.IsDlgButtonChecked(kIdRadioB1), 0u);
  EXPECT_EQ(dialog.IsDlgButtonChecked(kIdRadioB2), 1u);
}

TEST_F(ControlsTest, ProgressPositionIsClampedToItsRange) {
  auto* bar = Item<CProgressCtrl>(kIdProgress);
  bar->SendMessage(PBM_SETRANGE32, 0, 100);
  bar->SendMessage(PBM_SETSTEP, 1);
  // Setting a position returns the one before it: 0 here, then 40 from the next call, although
  // that call's 110 is cut to 100.
  EXPECT_EQ(bar->SendMessage(PBM_SETPOS, 40), 0);
  EXPECT_EQ(bar->SetPos(110), 40);
  EXPECT_EQ(bar->GetPos(), 100);
  bar->SetPos(-5);
  EXPECT_EQ(bar->GetPos(), 0);
  // A new range moves a position that lies outside it: 0 becomes the new lower end, 10.
  bar->SetRange32(10, 20);
  EXPECT_EQ(bar->GetPos(), 10);
  bar->SetPos(20);
  // 20 + 3 = 23 is 3 past the upper end, and the excess is counted from the lower end: 10 + 3 =
  // 13.
  bar->SetStep(3);
  bar->StepIt();  // past the end it starts over
  EXPECT_EQ(bar->GetPos(), 13);
}

TEST_F(ControlsTest, AutoSizedColumnsFitTheirTextAndHeader) {
  auto* list = Item<CListCtrl>(kIdList);
  list->InsertColumn(0, "Name", LVCFMT_LEFT, 75);
  list->InsertColumn(1, "A very long heading", LVCFMT_RIGHT, 30);
  list->InsertColumn(2, "Na(mg)", LVCFMT_LEFT, 30);
  list->InsertItem(0, "Whole wheat bread");
  list->SetItemText(0, 1, "1.00");
  list->SetItemText(0, 2, "3.00");
  // The list's own font is measured, since the widths expected below are text widths in that font
  // plus 12 pixels.
  QFontMetrics metrics(dialog.GetDlgItem(kIdList)->GetWidget()->font());
  int nameText = metrics.horizontalAdvance(QStringLiteral("Whole wheat bread"));
  int headingText = metrics.horizontalAdvance(QStringLiteral("A very long heading"));
  int numberText = metrics.horizontalAdvance(QStringLiteral("1.00"));

  list->SetColumnWidth(0, LVSCW_AUTOSIZE);
  EXPECT_EQ(list->GetColumnWidth(0), nameText + 12);
  // Plain autosizing looks at the cells and not at the heading, so the column becomes narrower
  // than "A very long heading".
  list->SetColumnWidth(1, LVSCW_AUTOSIZE);
  EXPECT_EQ(list->GetColumnWidth(1), numberText + 12);
  list->SetColumnWidth(1, LVSCW_AUTOSIZE_USEHEADER);
  EXPECT_EQ(list->GetColumnWidth(1), headingText + 12);
  // The last column with USEHEADER also takes what is left of the view.
  list->SetColumnWidth(2, LVSCW_AUTOSIZE_USEHEADER);
  // The viewport is measured because it leaves out the frame and any scroll bar. The larger of
  // this rest and the heading's width is expected, so the heading fits even when little room is
  // left.
  int rest = static_cast<QTreeWidget*>(dialog.GetDlgItem(kIdList)->GetWidget())->viewport()->width() -
             list->GetColumnWidth(0) - list->GetColumnWidth(1);
  EXPECT_EQ(list->GetColumnWidth(2), std::max(rest, metrics.horizontalAdvance(QStringLiteral("Na(mg)")) + 12));
  EXPECT_EQ(list->GetItemText(0, 1), "1.00");
  // The list has three columns; asking for one that does not exist gives empty text.
  EXPECT_EQ(list->GetItemText(0, 7), "");
}

// A dialog that remembers the chosen row forgets it when that row is deleted; the list must not
// then choose a neighbour on its own, or a click on that neighbour would change nothing.
TEST_F(ControlsTest, DeletingTheSelectedRowSelectsNoOtherRow) {
  auto* list = Item<CListCtrl>(kIdList);
  list->InsertColumn(0, "Name", LVCFMT_LEFT, 75);
  for (int i = 0; i < 3; ++i) list->InsertItem(i, ("Row " + std::to_string(i)).c_str());
  // The second argument holds the new state bits and the third the mask of bits to change, so both
  // have to name a flag to set it.
  list->SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  ASSERT_EQ(list->GetNextItem(-1, LVNI_SELECTED), 1);
  ASSERT_TRUE(list->DeleteItem(1));
  EXPECT_EQ(list->GetNextItem(-1, LVNI_SELECTED), -1);

  // Deleting another row keeps the chosen one chosen.
  list->SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
  ASSERT_TRUE(list->DeleteItem(0));
  // The chosen row was "Row 2" at index 1; deleting the row above moves it to index 0, and the
  // selection moves with the row, not the index.
  EXPECT_EQ(list->GetNextItem(-1, LVNI_SELECTED), 0);
  EXPECT_EQ(list->GetItemText(0, 0), "Row 2");
}

TEST(StaticBitmapTest, ABitmapStaticTakesTheSizeOfItsBitmap) {
  DialogTemplate t;
  t.id = 9010;
  t.style = WS_CHILD;
  t.cx = 475;
  t.cy = 292;
  ControlTemplate picture;
  picture.id = 1000;
  picture.windowClass = WC_STATIC;
  // A number sign and digits name a bitmap resource by its number, here the one loaded for
  // comparison below.
  picture.text = "#263";
  picture.x = 3;
  picture.y = 2;
  // This size is in dialog units and gives way to the bitmap's pixel size, while the position
  // above is still converted and used.
  picture.cx = 20;
  picture.cy = 20;
  picture.style = WS_CHILD | WS_VISIBLE | SS_BITMAP;
  t.controls = {picture};
  RegisterDialogTemplate(t);
  CDialog page(9010u);
  ASSERT_TRUE(page.Create(9010u));
  QWidget* w = page.GetDlgItem(1000)->GetWidget();
  EXPECT_EQ(w->size(), mfc::LoadBitmapResource(263).size());
  EXPECT_EQ(w->pos(), QPoint(DialogUnitsToPixelsX(3), DialogUnitsToPixelsY(2)));
  page.DestroyWindow();
}

TEST_F(ControlsTest, ToolTipsShowOnlyWhileActive) {
  CToolTipCtrl tips;
  ASSERT_TRUE(tips.Create(&dialog));
  CWnd* push = dialog.GetDlgItem(kIdPush);
  EXPECT_TRUE(tips.AddTool(push, "Add Food"));
  // Adding a tool to an inactive control stores the text without showing it. The TTM_ACTIVATE
  // message and Activate work the same switch.
  EXPECT_TRUE(push->GetWidget()->toolTip().isEmpty());
  tips.SendMessage(TTM_ACTIVATE, TRUE);
  EXPECT_EQ(push->GetWidget()->toolTip(), QStringLiteral("Add Food"));
  tips.Activate(FALSE);
  EXPECT_TRUE(push->GetWidget()->toolTip().isEmpty());
}

// A custom button bound to a template control; it draws itself.
class DrawnButton : public CButton {
 public:
  int draws = 0;
  UINT lastState = 0;
  CRect lastRect;
  bool sawPainter = false;
  // Runs as the button is bound and swaps its type bits for owner drawing, so that painting goes
  // through DrawItem.
  void PreSubclassWindow() override { ModifyStyle(BS_TYPEMASK, BS_OWNERDRAW); }
  void DrawItem(DRAWITEMSTRUCT* item) override {
    ++draws;
    lastState = item->itemState;
    lastRect = item->rcItem;
    // Drawing code needs the painter behind the device context, so the handle has to lead back to
    // one during the call.
    sawPainter = PainterFromHdc(item->hDC) != nullptr;
    fontPixels = GetFont()->Font().pixelSize();
  }
  int fontPixels = 0;
};

class BindingDialog : public RecordingDialog {
 public:
  DrawnButton drawn;
  // Differs from the index chosen later, so one field shows both directions: 2 goes to the combo
  // box on opening and 3 comes back on OK.
  int kind = 2;

 protected:
  // One function serves both directions. The control is bound as the dialog opens, before the
  // robot looks it up.
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Control(dx, kIdPush, drawn);
    DDX_CBIndex(dx, kIdComboList, kind);
  }
};

TEST_F(ControlsTest, DataExchangeBindsACustomClassAndMovesComboIndexes) {
  Driver driver;
  BindingDialog binding;
  int kindAfterUser = -1;
  CWnd* boundItem = nullptr;
  driver.RunModal(binding, [&](DialogRobot& r) {
    // The pointer is kept for comparison after the dialog has closed; it stays valid because it
    // should be the member of binding, which outlives the run.
    boundItem = r.Item(kIdPush);
    EXPECT_EQ(static_cast<CComboBox*>(r.Item(kIdComboList))->GetCurSel(), 2);
    Driver::SaveWindowPng(r.Dialog(), "/dev/null");  // paints every control once
    r.ChooseComboItem(kIdComboList, 3);
    r.Click(kIdPush);
    r.Click(IDOK);  // OnOK reads the controls back
    kindAfterUser = binding.kind;
  });
  EXPECT_EQ(boundItem, &binding.drawn);
  EXPECT_GE(binding.drawn.draws, 1);
  EXPECT_TRUE(binding.drawn.sawPainter);
  // The expected width is the difference of two converted edges, 190 and 140. Converting 50 units
  // directly could round differently.
  EXPECT_EQ(binding.drawn.lastRect.Width(), DialogUnitsToPixelsX(190) - DialogUnitsToPixelsX(140));
  EXPECT_EQ(binding.drawn.fontPixels, 11);  // the template's 8-point font
  EXPECT_EQ(binding.Count("BN_CLICKED", kIdPush), 1);  // still routed to the dialog's map
  EXPECT_EQ(kindAfterUser, 3);
  EXPECT_EQ(binding.drawn.m_hWnd, nullptr);  // the window went with the dialog
}

// Window messages of a control reach the map of the class bound to it.
class TrackingButton : public CButton {
 public:
  // Must be set before the button is bound, as the handlers use it without a check.
  std::vector<std::string>* log = nullptr;
  CPoint lastMove;

 protected:
  afx_msg void OnMouseMove(UINT flags, CPoint point) {
    lastMove = point;
    // Capture is taken just once while it is held, so further moves add no "capture" line.
    if (GetCapture() != this) {
      SetCapture();
      log->push_back("capture");
    }
    CButton::OnMouseMove(flags, point);
  }
  afx_msg void OnCaptureChanged(CWnd* newCapture) { log->push_back(newCapture ? "capture moved" : "capture released"); }
  afx_msg void OnKillFocus(CWnd*) { log->push_back("kill focus"); }
  afx_msg void OnDestroy() { log->push_back("button destroyed"); }
  DECLARE_MESSAGE_MAP()
};
// Messages reach the handlers above through these entries; a message without an entry goes on to
// CButton's map.
BEGIN_MESSAGE_MAP(TrackingButton, CButton)
  ON_WM_MOUSEMOVE()
  ON_WM_CAPTURECHANGED()
  ON_WM_KILLFOCUS()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

// A static that paints itself and takes clicks, as the chart does.
class PaintedStatic : public CStatic {
 public:
  int paints = 0;
  bool paintedWithDc = false;
  std::vector<CPoint> clicks;

 protected:
  afx_msg void OnPaint() {
    // The paint context is made for this window and ends with the handler, so the fill has to
    // happen while it is in scope.
    CPaintDC dc(this);
    paintedWithDc = dc.GetSafeHdc() != nullptr;
    dc.FillSolidRect(0, 0, 10, 10, RGB(255, 0, 0));
    ++paints;
  }
  afx_msg void OnLButtonDown(UINT, CPoint point) { clicks.push_back(point); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(PaintedStatic, CStatic)
  ON_WM_PAINT()
  ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

TEST(WindowMessageTest, MouseCaptureFocusPaintAndDestroyReachABoundClass) {
  RegisterTestTemplates();
  Driver driver;
  // The log, the controls and then the dialog are declared in this order, so the dialog is
  // destroyed first and its last messages still find a live button and log.
  std::vector<std::string> log;
  TrackingButton button;
  PaintedStatic picture;
  button.log = &log;
  RecordingDialog dialog;
  QImage shot;
  driver.RunModal(dialog, [&](DialogRobot& r) {
    ASSERT_TRUE(button.SubclassDlgItem(kIdPush, &r.Dialog()));
    ASSERT_TRUE(picture.SubclassDlgItem(kIdStatic, &r.Dialog()));
    // The click brings the pointer over the button first, and that move is what takes the capture.
    r.Click(kIdPush);
    EXPECT_EQ(CWnd::GetCapture(), &button);
    QWidget* w = button.GetWidget();
    // The robot clicks the middle pixel of the control.
    EXPECT_EQ(button.lastMove, CPoint(w->rect().center().x(), w->rect().center().y()));
    // Released before the focus moves, which fixes the order of "capture released" and "kill
    // focus" in the log.
    ReleaseCapture();
    r.Focus(kIdEdit);
    // Grabbing renders the widget at once, so OnPaint has run when the image is taken. The pixel
    // checked later, (2, 2), lies inside the 10 by 10 red square.
    shot = picture.GetWidget()->grab().toImage();
    QWidget* label = picture.GetWidget();
    // Sent straight to the widget because the robot clicks the middle, while this check needs a
    // known point.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(3, 4), label->mapToGlobal(QPointF(3, 4)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(label, &press);
    r.Click(IDOK);
  });
  EXPECT_EQ(picture.clicks, std::vector<CPoint>{CPoint(3, 4)});  // in the static's own coordinates
  EXPECT_EQ(log, (std::vector<std::string>{"capture", "capture released", "kill focus", "button destroyed"}));
  EXPECT_GE(picture.paints, 1);
  EXPECT_TRUE(picture.paintedWithDc);
  EXPECT_EQ(shot.pixelColor(2, 2), QColor(255, 0, 0));
  EXPECT_EQ(dialog.Count("BN_CLICKED", kIdPush), 1);
}

// A control that holds the mouse capture (as an icon button does while hovered) loses it when a
// modal window blocks its window, and the modal window gets the clicks: a Qt box (as message
// boxes and the folder browser are) and a dialog of the layer run from the control.
TEST(WindowMessageTest, AModalWindowTakesTheCaptureFromTheWindowItBlocks) {
  RegisterTestTemplates();
  Driver driver;
  std::vector<std::string> log;
  TrackingButton button;
  button.log = &log;
  RecordingDialog dialog;
  // Both start as the button, not null, so a null at the end proves that the callback ran and the
  // capture was gone.
  CWnd* captureUnderTheBox = &button;
  CWnd* captureInTheDialog = &button;
  INT_PTR innerResult = 0;
  driver.RunModal(dialog, [&](DialogRobot& r) {
    ASSERT_TRUE(button.SubclassDlgItem(kIdPush, &r.Dialog()));
    r.Click(kIdPush);
    ASSERT_EQ(CWnd::GetCapture(), &button);
    {
      QMessageBox box(QMessageBox::Question, "Question", "Go on?", QMessageBox::Yes | QMessageBox::No,
                      r.Dialog().GetWidget());
      box.setWindowModality(Qt::ApplicationModal);
      // Shown without a loop of its own, so control returns here; processing events then lets the
      // blocking of the dialog take effect.
      box.show();
      Driver::ProcessEvents();
      captureUnderTheBox = CWnd::GetCapture();
    }
    // Takes the capture directly and not through OnMouseMove, so no second "capture" line is
    // logged. That is why the log ends with one "capture" but two releases.
    button.SetCapture();  // hovered again
    RecordingDialog inner;
    innerResult = driver.RunModal(inner, [&](DialogRobot& in) {
      captureInTheDialog = CWnd::GetCapture();
      in.Click(IDOK);
    });
    r.Click(IDOK);
  });
  EXPECT_EQ(captureUnderTheBox, nullptr);
  EXPECT_EQ(captureInTheDialog, nullptr);
  EXPECT_EQ(innerResult, IDOK);
  // The first error is read only if the check fails, that is, when the list is not empty.
  EXPECT_TRUE(driver.Errors().empty()) << driver.Errors().front();
  EXPECT_EQ(std::count(log.begin(), log.end(), "capture released"), 2);
  EXPECT_EQ(std::count(log.begin(), log.end(), "capture"), 1);
}

TEST(WaitCursorTest, NestedWaitCursorsGiveBackTheCursorBeforeThem) {
  // Puts a cursor on Qt's override stack that is not the wait cursor, so the end of the test can
  // tell whether it came back.
  QApplication::setOverrideCursor(QCursor(Qt::CrossCursor));
  {
    CWaitCursor outer;
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    {
      CWaitCursor inner;
      // Replaces the top cursor without adding one, as other code might during a long task;
      // Restore then has to bring the wait cursor back.
      QApplication::changeOverrideCursor(QCursor(Qt::IBeamCursor));
      inner.Restore();
      EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    // The inner object has removed just its own entry, so the outer wait cursor still shows.
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  }
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::CrossCursor);
  // Removes the test's own cursor. Nothing left after it shows that the wait cursors took off as
  // many entries as they put on.
  QApplication::restoreOverrideCursor();
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace mfc::test

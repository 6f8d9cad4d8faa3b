// The icon button's painting, read back from the pixels of the real widget: the background at
// rest and hovered, the hover frame, the centred icon and the pressed shift.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QWidget>

#include "desktop/ui/IconButton.h"
#include "platform/mfc/Dialog.h"
#include "platform/mfc/TestDriver.h"
#include "platform/mfc/WndInternals.h"

namespace {

constexpr UINT kTemplate = 9301;
constexpr int kButton = 1001;
constexpr COLORREF kNormal = 0xC8C8D8;
constexpr COLORREF kHover = 0xC8C8E0;
constexpr UINT kIcon = 238;

void RegisterButtonTemplate() {
  DialogTemplate t;
  t.id = kTemplate;
  t.cx = 100;
  t.cy = 60;
  t.style = WS_POPUP | WS_CAPTION;
  ControlTemplate button;
  button.id = kButton;
  button.windowClass = WC_BUTTON;
  button.x = 10;
  button.y = 10;
  button.cx = 40;
  button.cy = 30;
  button.style = WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON;
  t.controls.push_back(button);
  RegisterDialogTemplate(t);
}

COLORREF At(const QImage& image, int x, int y) { return mfc::FromQColor(image.pixelColor(x, y)); }

// The smallest rectangle holding every pixel that differs from `background`, inside `inner`.
QRect Painted(const QImage& image, COLORREF background, const QRect& inner) {
  QRect box;
  for (int y = inner.top(); y <= inner.bottom(); ++y) {
    for (int x = inner.left(); x <= inner.right(); ++x) {
      if (At(image, x, y) != background) box |= QRect(x, y, 1, 1);
    }
  }
  return box;
}

// Where the icon's own pixels lie when it is drawn alone at (0, 0) on the normal background.
QRect IconPixels() {
  HICON icon = mfc::LoadIconResource(kIcon, 32);
  if (!icon) return QRect();
  QImage alone(32, 32, QImage::Format_ARGB32);
  alone.fill(mfc::ToQColor(kNormal));
  {
    QPainter painter(&alone);
    icon->icon.paint(&painter, QRect(0, 0, 32, 32));
  }
  DestroyIcon(icon);
  return Painted(alone, kNormal, alone.rect());
}

class IconButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterButtonTemplate();
    ASSERT_TRUE(dialog_.Create(kTemplate));
    ASSERT_TRUE(button_.SubclassDlgItem(kButton, &dialog_));
    button_.SetIcons(kIcon, 0, 32, 32);
    button_.SetIconAlign(1);
    button_.SetNormalBkColor(kNormal, FALSE);
    button_.SetHoverBkColor(kHover, FALSE);
  }
  QImage Shot() { return button_.GetWidget()->grab().toImage(); }
  bool HoldsMouse() const {
    const CWnd* capture = CWnd::GetCapture();
    return capture && capture->GetSafeHwnd() == button_.GetSafeHwnd();
  }
  QPushButton* Push() { return qobject_cast<QPushButton*>(button_.GetWidget()); }

  CDialog dialog_;
  CIconButton button_;
};

TEST_F(IconButtonTest, SubclassingMakesThePushButtonOwnerDrawn) {
  EXPECT_EQ(button_.GetButtonStyle() & BS_TYPEMASK, BS_OWNERDRAW);
}

TEST_F(IconButtonTest, AtRestTheNormalBackgroundFillsTheButtonWithoutFrameAndTheIconIsCentred) {
  const QImage rest = Shot();
  const int w = rest.width();
  const int h = rest.height();
  for (QPoint corner : {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1)}) {
    EXPECT_EQ(At(rest, corner.x(), corner.y()), kNormal);
  }
  // The icon's own painted pixels, placed at the centre of the button.
  const QRect own = IconPixels();
  ASSERT_FALSE(own.isEmpty());
  EXPECT_EQ(Painted(rest, kNormal, rest.rect()), own.translated((w - 32) / 2, (h - 32) / 2));
}

TEST_F(IconButtonTest, HoveringLightsTheBackgroundWithARaisedFrameAndLeavingEndsIt) {
  button_.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
  // A hovered button holds the mouse, so that it hears the mouse leave.
  ASSERT_TRUE(HoldsMouse());
  const QImage lit = Shot();
  const int w = lit.width();
  const int h = lit.height();
  EXPECT_EQ(At(lit, 2, 2), kHover);
  EXPECT_EQ(At(lit, 0, h / 2), GetSysColor(COLOR_BTNHIGHLIGHT));      // left edge
  EXPECT_EQ(At(lit, w / 2, 0), GetSysColor(COLOR_BTNHIGHLIGHT));      // top edge
  EXPECT_EQ(At(lit, w - 1, h / 2), GetSysColor(COLOR_BTNSHADOW));     // right edge
  EXPECT_EQ(At(lit, w / 2, h - 1), GetSysColor(COLOR_BTNSHADOW));     // bottom edge

  button_.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(w + 10, 5));
  EXPECT_FALSE(HoldsMouse());
  EXPECT_EQ(At(Shot(), 0, h / 2), kNormal);
}

TEST_F(IconButtonTest, PressedDrawsASunkenFrameAndMovesTheIconOnePixel) {
  const QImage rest = Shot();
  const int w = rest.width();
  const int h = rest.height();
  const QRect inner(1, 1, w - 2, h - 2);
  const QRect atRest = Painted(rest, kNormal, inner);

  Push()->setDown(true);
  const QImage pressed = Shot();
  Push()->setDown(false);
  EXPECT_EQ(At(pressed, 0, h / 2), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(At(pressed, w - 1, h / 2), GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(At(pressed, 2, 2), kHover);
  EXPECT_EQ(Painted(pressed, kHover, inner), atRest.translated(1, 1));
}

TEST_F(IconButtonTest, KeyboardFocusDrawsADottedMarkInsideTheEdgeAndLosingItTakesItAway) {
  dialog_.ShowWindow(SW_SHOW);
  const QImage rest = Shot();
  const int w = rest.width();
  const int h = rest.height();
  mfc::test::DialogRobot robot(dialog_);
  robot.Focus(kButton);
  ASSERT_TRUE(Push()->hasFocus());
  const QImage focused = Shot();
  // Every other pixel of the ring two pixels inside the edge differs from the background.
  int marked = 0;
  for (int x = 2; x < w - 2; ++x) marked += At(focused, x, 2) != kNormal ? 1 : 0;
  EXPECT_GE(marked, (w - 4) / 2 - 1);
  EXPECT_EQ(At(focused, 0, 0), kNormal) << "the edge stays as it was";
  EXPECT_EQ(Painted(focused, kNormal, QRect(3, 3, w - 6, h - 6)), Painted(rest, kNormal, QRect(3, 3, w - 6, h - 6)));
  Push()->clearFocus();
  EXPECT_EQ(Shot(), rest);
}

TEST_F(IconButtonTest, AnUnknownAlignmentKeepsTheIconWhereItWas) {
  const QImage before = Shot();
  button_.SetIconAlign(2);
  EXPECT_EQ(Shot(), before);
}

TEST_F(IconButtonTest, ACaptionPutsTheIconAtTheTopWithTheTextBelow) {
  button_.SetWindowText("Go");
  const QImage shot = Shot();
  const QRect painted = Painted(shot, kNormal, shot.rect());
  const QRect own = IconPixels();
  EXPECT_EQ(painted.top(), own.top());        // the icon stays at the top of the button
  EXPECT_GT(painted.bottom(), 32);           // the caption lies below the icon
}

}  // namespace

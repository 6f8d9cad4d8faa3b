/*
 * Checks a GDI-style device context by painting into memory bitmaps and reading the pixels back.
 * Canvas carries most of it: it selects a bitmap into a DC, whitens it, and reports single pixels,
 * the box of what was painted, or the set of colours present. Text positions are derived from
 * Measure, which runs DrawText itself with DT_CALCRECT, so the text tests compare drawing with
 * measuring and need no fixed font sizes. The memory tests copy between two DCs, and the last test
 * leaves Canvas's bitmap for a QPainter lent by a window being painted.
 */
#include "platform/mfc/Dc.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <set>
#include <vector>

#include "platform/mfc/GdiInternals.h"
#include "platform/mfc/Resource.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// A memory DC painting into a white bitmap.
struct Canvas {
  // The bitmap has to be selected before the fill, because a DC paints into whatever bitmap it
  // currently holds. The checks are EXPECT and not ASSERT because a fatal assertion returns from
  // the function, which a constructor does not allow.
  Canvas(int width, int height) {
    EXPECT_TRUE(dc.CreateCompatibleDC(nullptr));
    EXPECT_TRUE(bitmap.CreateCompatibleBitmap(&dc, width, height));
    old = dc.SelectObject(&bitmap);
    dc.FillSolidRect(0, 0, width, height, kWhite);
  }
  // Members are destroyed in reverse order, so `bitmap` goes before `dc`. Selecting the old bitmap
  // back first means the DC no longer holds `bitmap` when it is destroyed.
  ~Canvas() { dc.SelectObject(old); }
  // Reads the image directly, so x and y are bitmap pixels and a window origin set on the DC does
  // not shift them. CDC::GetPixel takes logical coordinates instead.
  COLORREF At(int x, int y) const { return mfc::FromQColor(QColor(bitmap.Image()->pixel(x, y))); }
  // The bounding box of every pixel that is not `background`.
  QRect Ink(COLORREF background = kWhite) const {
    // Starts as a null rectangle, which a union ignores, so the first differing pixel begins the
    // box. A canvas with nothing painted returns the null rectangle, and isEmpty() is then true.
    QRect box;
    const QImage& image = *bitmap.Image();
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (At(x, y) != background) box |= QRect(x, y, 1, 1);
    return box;
  }
  // Gathers each distinct colour once, so a test can demand an exact palette or show that a colour
  // is absent.
  std::set<COLORREF> Colours() const {
    std::set<COLORREF> colours;
    const QImage& image = *bitmap.Image();
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) colours.insert(At(x, y));
    return colours;
  }
  CDC dc;
  CBitmap bitmap;
  CBitmap* old = nullptr;
};

// Measures from (0, 0), so the width and height DrawText writes back are the text's own. The
// 1000-pixel rectangle leaves room for these short strings. Passing 0 as the format drops the
// default DT_SINGLELINE and lets line ends count.
CSize Measure(CDC& dc, const char* text, UINT format = DT_SINGLELINE) {
  CRect rect(0, 0, 1000, 1000);
  dc.DrawText(text, -1, &rect, format | DT_CALCRECT);
  return CSize(rect.Width(), rect.Height());
}

TEST(DcTextTest, DrawTextPlacesTheLineWhereTheFlagsSay) {
  const CRect box(10, 5, 190, 45);
  struct Case {
    UINT format;
    char x;  // 'l' left, 'c' centre, 'r' right
    char y;  // 't' top, 'c' centre, 'b' bottom
  };
  const Case cases[] = {
      {DT_SINGLELINE | DT_LEFT | DT_TOP, 'l', 't'},
      {DT_SINGLELINE | DT_CENTER | DT_VCENTER, 'c', 'c'},
      {DT_SINGLELINE | DT_RIGHT | DT_BOTTOM, 'r', 'b'},
      {DT_SINGLELINE | DT_CENTER | DT_BOTTOM, 'c', 'b'},
      {DT_CENTER | DT_VCENTER, 'c', 't'},  // vertical placement needs a single line
      {DT_RIGHT | DT_BOTTOM, 'r', 't'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    Canvas canvas(200, 50);
    // With an opaque blue background the whole text cell differs from white, so Ink() returns the
    // cell and not just the outline of the letters.
    canvas.dc.SetBkMode(OPAQUE);
    canvas.dc.SetBkColor(kBlue);
    const CSize text = Measure(canvas.dc, "Hxo");
    ASSERT_GT(text.cx, 0);
    // DrawText takes a pointer and could write through it, so it gets a copy to be compared with
    // `box` afterwards.
    CRect rect = box;
    const int answer = canvas.dc.DrawText("Hxo", -1, &rect, c.format);
    // The box is 180 wide, so a text 30 wide would start at 10 when left, at 10 + 150 / 2 = 85
    // when centred and at 190 - 30 = 160 when right.
    const int x = c.x == 'l' ? box.left : c.x == 'c' ? box.left + (box.Width() - text.cx) / 2 : box.right - text.cx;
    const int y = c.y == 't' ? box.top : c.y == 'c' ? box.top + (box.Height() - text.cy) / 2 : box.bottom - text.cy;
    // The opaque background covers exactly the text's cell; the ink stays inside it.
    EXPECT_EQ(QRect(x, y, text.cx, text.cy), canvas.Ink());
    EXPECT_EQ(kBlue, canvas.At(x, y));
    // The answer is the distance from the top of the box to the bottom of the text. With a cell 16
    // high in this box of 40, that is 16 at the top, 12 + 16 = 28 when centred and 40 at the
    // bottom.
    EXPECT_EQ(c.y == 't' ? text.cy : y - box.top + text.cy, answer);
    EXPECT_EQ(box, rect) << "drawing leaves the rectangle alone";
  }
}

TEST(DcTextTest, CalcRectMeasuresAndDrawsNothing) {
  Canvas canvas(200, 80);
  const CSize line = Measure(canvas.dc, "File");
  CRect rect(4, 6, 200, 80);
  // DT_CENTER must not move the rectangle while measuring: the corner (4, 6) stays and only the
  // right and bottom edges are pulled in to the text.
  EXPECT_EQ(line.cy, canvas.dc.DrawText("File", -1, &rect, DT_SINGLELINE | DT_CENTER | DT_CALCRECT));
  EXPECT_EQ(CRect(4, 6, 4 + line.cx, 6 + line.cy), rect);
  EXPECT_TRUE(canvas.Ink().isEmpty());

  // Prefixes: "&F" shows F underlined, "&&" one ampersand; DT_NOPREFIX shows them as typed.
  EXPECT_EQ(line.cx, Measure(canvas.dc, "&File").cx);
  // GetTextExtent treats an ampersand as an ordinary character, so it gives the reference width
  // for what DrawText should show once prefixes are resolved.
  EXPECT_EQ(canvas.dc.GetTextExtent("A&B").cx, Measure(canvas.dc, "A&&B").cx);
  EXPECT_EQ(canvas.dc.GetTextExtent("AB").cx, Measure(canvas.dc, "A&B").cx);
  EXPECT_EQ(canvas.dc.GetTextExtent("&File").cx, Measure(canvas.dc, "&File", DT_SINGLELINE | DT_NOPREFIX).cx);

  // Lines break at line ends, and with DT_WORDBREAK between words that do not fit.
  EXPECT_EQ(2 * line.cy, Measure(canvas.dc, "one\r\ntwo", 0).cy);
  EXPECT_EQ(line.cy, Measure(canvas.dc, "one\r\ntwo").cy);
  // Just wide enough for the longest word, while "one two" is expected not to fit, so each of the
  // three words takes a line of its own.
  const int narrow = Measure(canvas.dc, "three").cx + 2;
  CRect wrapped(0, 0, narrow, 0);
  EXPECT_EQ(3 * line.cy, canvas.dc.DrawText("one two three", -1, &wrapped, DT_WORDBREAK | DT_CALCRECT));
  EXPECT_EQ(3 * line.cy, wrapped.bottom);
  EXPECT_LE(wrapped.right, narrow);
}

TEST(DcTextTest, PrefixUnderlineClippingAndTransparency) {
  Canvas plain(120, 30), prefixed(120, 30);
  CRect rect(0, 0, 120, 30);
  plain.dc.DrawText("File", -1, &rect, DT_SINGLELINE);
  prefixed.dc.DrawText("&File", -1, &rect, DT_SINGLELINE);
  // Both canvases show the same letters in the same place, so only the underline can push the ink
  // lower.
  EXPECT_GT(prefixed.Ink().bottom(), plain.Ink().bottom()) << "the underline lies below the letters";

  Canvas clipped(120, 30);
  CRect small(0, 0, 12, 30);
  clipped.dc.DrawText("Wide text", -1, &small, DT_SINGLELINE);
  // The right edge of a rectangle is exclusive: a width of 12 from 0 ends at pixel 11.
  EXPECT_LE(clipped.Ink().right(), 11);
  Canvas unclipped(120, 30);
  unclipped.dc.DrawText("Wide text", -1, &small, DT_SINGLELINE | DT_NOCLIP);
  EXPECT_GT(unclipped.Ink().right(), 11);

  Canvas transparent(120, 30);
  transparent.dc.SetBkColor(kBlue);
  transparent.dc.SetBkMode(TRANSPARENT);
  transparent.dc.SetTextColor(kRed);
  transparent.dc.DrawText("File", -1, &rect, DT_SINGLELINE);
  const std::set<COLORREF> colours = transparent.Colours();
  EXPECT_EQ(0u, colours.count(kBlue));
  // Looks for a nearly pure red and not for kRed itself, which allows for letter edges blended
  // with the white behind them.
  EXPECT_TRUE(std::any_of(colours.begin(), colours.end(), [](COLORREF c) {
    return GetRValue(c) > 200 && GetGValue(c) < 100 && GetBValue(c) < 100;
  })) << "the text is drawn in the text colour";
}

TEST(DcDrawingTest, LinesAndRectanglesTakeThePixelsWindowsGivesThem) {
  Canvas canvas(12, 12);
  canvas.dc.MoveTo(1, 1);
  canvas.dc.LineTo(6, 1);
  // No pen was selected, so the line comes out in the DC's initial black pen, on pixels 1 to 5.
  for (int x = 1; x < 6; ++x) EXPECT_EQ(RGB(0, 0, 0), canvas.At(x, 1)) << x;
  EXPECT_EQ(kWhite, canvas.At(6, 1)) << "LineTo leaves its end point";

  Canvas rectangle(12, 12);
  CBrush red(kRed);
  rectangle.dc.SelectObject(&red);
  rectangle.dc.Rectangle(2, 2, 8, 6);
  // Right and bottom are exclusive and the border lies inside: (2, 2, 8, 6) covers columns 2 to 7
  // and rows 2 to 5. That leaves columns 3 to 6 and rows 3 to 4 for the brush, whose opposite
  // corners are checked below.
  EXPECT_EQ(QRect(2, 2, 6, 4), rectangle.Ink());
  for (QPoint corner : {QPoint(2, 2), QPoint(7, 2), QPoint(2, 5), QPoint(7, 5)})
    EXPECT_EQ(RGB(0, 0, 0), rectangle.At(corner.x(), corner.y()));
  EXPECT_EQ(kRed, rectangle.At(3, 3));
  EXPECT_EQ(kRed, rectangle.At(6, 4));

  Canvas fill(12, 12);
  CRect area(1, 1, 4, 3);
  fill.dc.FillSolidRect(&area, kRed);
  EXPECT_EQ(QRect(1, 1, 3, 2), fill.Ink());
  EXPECT_EQ(kRed, fill.dc.GetBkColor()) << "a solid fill leaves its colour as the background colour";

  Canvas moved(12, 12);
  // The origin is subtracted from logical coordinates, so (13, 22) lands on pixel (3, 2). The clip
  // box is reported in logical units as well, hence 10 + 12 = 22 and 20 + 12 = 32 for its far
  // corner.
  moved.dc.SetWindowOrg(10, 20);
  moved.dc.FillSolidRect(13, 22, 2, 1, kRed);
  EXPECT_EQ(QRect(3, 2, 2, 1), moved.Ink());
  EXPECT_EQ(kRed, moved.dc.GetPixel(13, 22));
  CRect clip;
  EXPECT_EQ(SIMPLEREGION, moved.dc.GetClipBox(&clip));
  EXPECT_EQ(CRect(10, 20, 22, 32), clip);

  Canvas wide(20, 20);
  CPen pen(PS_SOLID, 2, kBlue);
  wide.dc.SelectObject(&pen);
  const POINT points[] = {{2, 2}, {15, 2}, {15, 15}};
  EXPECT_TRUE(wide.dc.Polyline(points, 3));
  // Both samples lie in the middle of a segment, away from the ends and the corner, where the
  // shape of a wide pen's caps and joins would matter.
  EXPECT_EQ(kBlue, wide.At(8, 2));
  EXPECT_EQ(kBlue, wide.At(15, 8));
}

// The double-buffer pattern of the icon button: draw in target coordinates into a bitmap the
// size of the target's clip box, then copy it back.
TEST(DcMemoryTest, BufferedDrawingLandsWhereItWasDrawn) {
  Canvas target(40, 30);
  CRect clip;
  ASSERT_EQ(SIMPLEREGION, target.dc.GetClipBox(&clip));
  EXPECT_EQ(CRect(0, 0, 40, 30), clip);

  CDC buffer;
  ASSERT_TRUE(buffer.CreateCompatibleDC(&target.dc));
  CBitmap pixels;
  ASSERT_TRUE(pixels.CreateCompatibleBitmap(&target.dc, 20, 15));
  CBitmap* previous = buffer.SelectObject(&pixels);
  ASSERT_NE(nullptr, previous) << "a memory DC starts with a bitmap of its own";
  // Makes logical (5, 4) the first pixel of the 20 x 15 bitmap, so the drawing code can use the
  // target's coordinates unchanged. BitBlt reads its source position in the same logical units,
  // which is why it also passes 5, 4.
  buffer.SetWindowOrg(5, 4);
  buffer.FillSolidRect(5, 4, 20, 15, kBlue);
  buffer.FillSolidRect(10, 8, 2, 2, kRed);
  EXPECT_TRUE(target.dc.BitBlt(5, 4, 20, 15, &buffer, 5, 4, SRCCOPY));
  EXPECT_EQ(&pixels, buffer.SelectObject(previous));

  EXPECT_EQ(QRect(5, 4, 20, 15), target.Ink());
  EXPECT_EQ(kRed, target.At(10, 8));
  // The red square covers columns 10 and 11 and rows 8 and 9, so (11, 9) is its last pixel and
  // (12, 8) is blue again.
  EXPECT_EQ(kRed, target.At(11, 9));
  EXPECT_EQ(kBlue, target.At(12, 8));
  EXPECT_EQ(kBlue, target.At(5, 4));

  EXPECT_FALSE(target.dc.BitBlt(0, 0, 5, 5, &buffer, 0, 0, 0x00EE0086)) << "only SRCCOPY";

  // A bitmap destroyed while selected leaves the DC painting into pixels it still holds.
  CDC lone;
  lone.CreateCompatibleDC(nullptr);
  {
    CBitmap shortLived;
    shortLived.CreateCompatibleBitmap(&lone, 8, 8);
    lone.SelectObject(&shortLived);
  }
  lone.FillSolidRect(0, 0, 8, 8, kRed);
  EXPECT_EQ(kRed, lone.GetPixel(7, 7));
}

TEST(DcMemoryTest, ALoadedBitmapCopiesThroughAMemoryDC) {
  CBitmap arrows;
  ASSERT_TRUE(arrows.LoadBitmap(226));
  CDC source;
  source.CreateCompatibleDC(nullptr);
  CBitmap* old = source.SelectObject(&arrows);
  Canvas target(30, 30);
  target.dc.BitBlt(9, 9, 21, 21, &source, 0, 0, SRCCOPY);
  source.SelectObject(old);
  // The box equals the full 21 x 21 copy only if each outer row and column of the loaded picture
  // holds some pixel that is not white.
  EXPECT_EQ(QRect(9, 9, 21, 21), target.Ink());
}

// A copy larger than its source, or starting before it, paints only what the source holds.
TEST(DcMemoryTest, ACopyReachingPastTheSourceBitmapLeavesTheTargetThere) {
  Canvas source(10, 8);
  source.dc.FillSolidRect(0, 0, 10, 8, kRed);
  struct Case {
    // The source is 10 x 8. Starting at (6, 5) leaves 10 - 6 = 4 by 8 - 5 = 3 pixels to copy.
    // Starting at (-4, -2) moves the first real pixel to 12 + 4 = 16 and 14 + 2 = 16 in the
    // target.
    int x, y, width, height, xSource, ySource;
    QRect red;
  } cases[] = {
      {2, 3, 30, 25, 0, 0, QRect(2, 3, 10, 8)},     // past the right and bottom
      {2, 3, 30, 25, 6, 5, QRect(2, 3, 4, 3)},      // from inside the source
      {12, 14, 20, 20, -4, -2, QRect(16, 16, 10, 8)},  // from before its top-left corner
      {0, 0, 5, 5, 20, 20, QRect()},                // nothing of the source
  };
  for (const Case& c : cases) {
    Canvas target(40, 40);
    EXPECT_TRUE(target.dc.BitBlt(c.x, c.y, c.width, c.height, &source.dc, c.xSource, c.ySource, SRCCOPY));
    EXPECT_EQ(target.Ink(), c.red) << c.x << "," << c.y << " from " << c.xSource << "," << c.ySource;
    // Neither canvas contains black, so a black pixel would mean that the area outside the source
    // had been painted too.
    EXPECT_EQ(target.Colours().count(RGB(0, 0, 0)), 0u);
  }
}

TEST(DcStateTest, IconsNormalDisabledAndClipped) {
  HICON icon = static_cast<HICON>(LoadImage(AfxGetInstanceHandle(), MAKEINTRESOURCE(205), IMAGE_ICON, 24, 24, 0));
  ASSERT_NE(nullptr, icon);
  const COLORREF face = RGB(0xD8, 0xC8, 0xC8);

  Canvas normal(40, 40);
  // Canvas starts white, so the whole surface is refilled and Ink() is then asked for pixels that
  // differ from `face`.
  normal.dc.FillSolidRect(0, 0, 40, 40, face);
  EXPECT_TRUE(normal.dc.DrawState(CPoint(5, 6), CSize(40, 40), icon, DST_ICON | DSS_NORMAL));
  const QRect drawn = normal.Ink(face);
  EXPECT_FALSE(drawn.isEmpty());
  EXPECT_TRUE(QRect(5, 6, 24, 24).contains(drawn)) << "at its own size, not stretched";

  Canvas disabled(40, 40);
  disabled.dc.FillSolidRect(0, 0, 40, 40, face);
  disabled.dc.DrawState(CPoint(5, 6), CSize(40, 40), icon, DST_ICON | DSS_DISABLED);
  // Demands exactly these three colours: the icon's own colours must be gone and no blended shades
  // may appear.
  EXPECT_EQ((std::set<COLORREF>{face, GetSysColor(COLOR_3DHILIGHT), GetSysColor(COLOR_3DSHADOW)}),
            disabled.Colours());

  Canvas clipped(40, 40);
  clipped.dc.FillSolidRect(0, 0, 40, 40, face);
  // The size given here is smaller than the 24 x 24 icon and acts as a clip, whereas the larger
  // one above did not stretch it.
  clipped.dc.DrawState(CPoint(5, 6), CSize(10, 10), icon, DST_ICON);
  EXPECT_TRUE(QRect(5, 6, 10, 10).contains(clipped.Ink(face)));

  Canvas text(80, 30);
  text.dc.FillSolidRect(0, 0, 80, 30, face);
  text.dc.DrawState(CPoint(2, 2), CSize(0, 0), "&Go", DSS_DISABLED, TRUE);
  EXPECT_EQ((std::set<COLORREF>{face, GetSysColor(COLOR_3DHILIGHT), GetSysColor(COLOR_3DSHADOW)}),
            text.Colours())
      << "disabled text is embossed on a transparent background";
  DestroyIcon(icon);
}

TEST(DcHandleTest, BorrowedPaintersAreFoundAgainAndLeftAsFound) {
  Canvas canvas(10, 10);
  EXPECT_EQ(&canvas.dc, CDC::FromHandle(canvas.dc.GetSafeHdc()));

  QImage image(10, 10, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  // The pointer serves only as a key pairing the painter with a window. It is not a real CWnd and
  // must not be used as one.
  auto* window = reinterpret_cast<CWnd*>(&image);  // any address names the window being painted
  // Has to come before CPaintDC, which takes the painter registered for its window.
  mfc::BeginWindowPaint(window, &painter);
  {
    CPaintDC paint(window);
    EXPECT_EQ(HdcFromPainter(&painter), paint.GetSafeHdc());
    CDC* temporary = CDC::FromHandle(HdcFromPainter(&painter));
    EXPECT_EQ(&paint, temporary) << "the paint DC is the painter's DC";
  }
  // The paint DC is gone, so the same handle now yields a temporary DC, and asking again must
  // return that same object.
  CDC* temporary = CDC::FromHandle(HdcFromPainter(&painter));
  ASSERT_NE(nullptr, temporary);
  EXPECT_EQ(temporary, CDC::FromHandle(HdcFromPainter(&painter)));
  // Deliberately shifts the borrowed painter, so that EndWindowPaint has something to undo. With
  // this origin, logical (3, 3) is pixel (0, 0) of the image.
  temporary->SetWindowOrg(3, 3);
  temporary->FillSolidRect(3, 3, 1, 1, kRed);
  mfc::EndWindowPaint(window, &painter);
  EXPECT_TRUE(painter.transform().isIdentity()) << "the temporary DC put the painter back";
  painter.end();
  EXPECT_EQ(QColor(Qt::red).rgb(), image.pixel(0, 0));

  // The window has no painter any more, yet the DC must still have a handle and be able to measure
  // text.
  CClientDC outside(window);
  EXPECT_NE(nullptr, outside.GetSafeHdc());
  EXPECT_GT(outside.GetTextExtent("measure").cx, 0) << "outside a paint a DC still measures";
}

}  // namespace

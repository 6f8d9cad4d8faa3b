/*
 * Checks the value conversions under the drawing layer: colours packed and unpacked and taken to
 * Qt and back, Windows-1252 bytes to QString and back, and font heights in the Windows sense. The
 * tests share no state and open no window, but the font metrics need the QApplication that the
 * test program creates first.
 */
#include <gtest/gtest.h>

#include <QColor>

#include "platform/mfc/Colors.h"
#include "platform/mfc/Dc.h"
#include "platform/mfc/Gdi.h"
#include "platform/mfc/GdiInternals.h"

namespace {

TEST(GdiColorsTest, ColorrefHoldsRedInTheLowByte) {
  struct Case {
    COLORREF color;
    int red, green, blue;
  };
  const Case cases[] = {
      {0x00C8C8D8, 0xD8, 0xC8, 0xC8},  // the icon buttons' background
      {0x00F8F8F4, 0xF4, 0xF8, 0xF8},
      {0x000000FF, 0xFF, 0x00, 0x00},
      {0x0000FF00, 0x00, 0xFF, 0x00},
      {0x00FF0000, 0x00, 0x00, 0xFF},
      {0x00010203, 0x03, 0x02, 0x01},
  };
  // Each row is checked in both directions. The last one, 0x00010203, has three different bytes
  // and so catches any swap of channels.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.color);
    EXPECT_EQ(c.color, RGB(c.red, c.green, c.blue));
    EXPECT_EQ(c.red, GetRValue(c.color));
    EXPECT_EQ(c.green, GetGValue(c.color));
    EXPECT_EQ(c.blue, GetBValue(c.color));
    EXPECT_EQ(QColor(c.red, c.green, c.blue), mfc::ToQColor(c.color));
    EXPECT_EQ(c.color, mfc::FromQColor(QColor(c.red, c.green, c.blue)));
  }
  EXPECT_EQ(QColor(3, 2, 1), mfc::ToQColor(0xFF010203)) << "the top byte is not a colour";
  EXPECT_EQ(RGB(255, 255, 255), GetSysColor(COLOR_WINDOW));
  EXPECT_NE(GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
}

// The five bytes that Windows-1252 leaves undefined, such as 0x81, become the code points of the
// same number, so they survive the way back.
TEST(GdiTextTest, Windows1252BytesBecomeTheirCharactersAndBack) {
  const struct {
    const char* bytes;
    const char16_t* text;
  } cases[] = {
      {"plain", u"plain"},
      {"caf\xE9 \xFC\xDF", u"caf\u00E9 \u00FC\u00DF"},
      {"\x80 \x85 \x92\x93\x94 \x9F", u"\u20AC \u2026 \u2019\u201C\u201D \u0178"},
      {"\x81\x8D\x8F\x90\x9D", u"\u0081\u008D\u008F\u0090\u009D"},
  };
  for (const auto& c : cases) {
    const QString text = QString::fromUtf16(c.text);
    EXPECT_EQ(text, mfc::FromAnsi(c.bytes)) << c.bytes;
    EXPECT_EQ(std::string(c.bytes), mfc::ToAnsi(text));
  }
  // A character outside Windows-1252 becomes a question mark.
  EXPECT_EQ("a?b", mfc::ToAnsi(QString::fromUtf16(u"a\u4E2Db")));
  EXPECT_EQ(QString("ab"), mfc::FromAnsi("abc", 2));
}

TEST(GdiFontTest, LogFontHeightsFollowWindows) {
  CFont points;
  // The size is in tenths of a point: 80 is 8 points, 8 * 96 / 72 is 10.67, rounded to 11. The
  // minus sign marks a character height, not a line height.
  ASSERT_TRUE(points.CreatePointFont(80, "MS Sans Serif"));
  LOGFONT lf{};
  ASSERT_EQ(static_cast<int>(sizeof lf), points.GetLogFont(&lf));
  EXPECT_EQ(-11, lf.lfHeight) << "8 points at 96 pixels per inch";
  EXPECT_STREQ("MS Sans Serif", lf.lfFaceName);

  LOGFONT cell{};
  cell.lfHeight = 20;  // positive: the whole line must fit
  cell.lfWeight = FW_BOLD;
  CFont bold;
  ASSERT_TRUE(bold.CreateFontIndirect(&cell));
  EXPECT_LE(QFontMetrics(bold.Font()).height(), 20);
  EXPECT_TRUE(bold.Font().bold());
  EXPECT_FALSE(bold.CreateFontIndirect(&cell)) << "an object is created once";
  EXPECT_TRUE(bold.DeleteObject());
  EXPECT_EQ(nullptr, bold.GetSafeHandle());

  LOGFONT icon{};
  ASSERT_TRUE(SystemParametersInfo(SPI_GETICONTITLELOGFONT, sizeof icon, &icon, 0));
  EXPECT_LT(icon.lfHeight, 0);
}

}  // namespace

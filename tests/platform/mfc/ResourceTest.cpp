/*
 * Checks the built-in resources by number: icons, bitmaps, strings and the main menu. Some checks
 * call the mfc:: lookup functions directly and others the Windows-style calls such as LoadIcon and
 * LoadString. Ids with no resource are tried too, and each kind has its own answer: a null handle
 * or pointer, false, a null image or an empty string. The tests share no state, so they can run in
 * any order.
 */
#include "platform/mfc/Resource.h"

#include <gtest/gtest.h>

#include <QImage>

#include "platform/mfc/Bitmap.h"
#include "platform/mfc/GdiInternals.h"

namespace {

// Every icon the main window, the pages and the dialogs put on their buttons, and the
// application's icon.
const UINT kIconIds[] = {128, 141, 142, 143, 166, 196, 205, 206, 207, 213, 214, 215, 216, 218,
                         219, 220, 221, 238, 239, 240, 241, 242, 249, 250, 251, 252, 267};

TEST(ResourceIconTest, EveryIconIsDrawnAtEachSize) {
  for (UINT id : kIconIds) {
    for (int size : {16, 24, 32}) {
      SCOPED_TRACE(testing::Message() << "icon " << id << " at " << size);
      HICON icon = mfc::LoadIconResource(id, size);
      ASSERT_NE(nullptr, icon);
      // QIcon can produce a pixmap for a size it does not hold by scaling another, so the list of
      // held sizes is checked and not just the pixmap.
      EXPECT_TRUE(icon->icon.availableSizes().contains(QSize(size, size))) << "drawn, not scaled";
      const QImage image = icon->icon.pixmap(QSize(size, size)).toImage();
      int opaque = 0;
      for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) opaque += qAlpha(image.pixel(x, y)) == 255;
      // The bar rises with the area: more than 32 fully opaque pixels at 16, 72 at 24 and 128 at
      // 32. Half-transparent pixels don't count.
      EXPECT_GT(opaque, size * size / 8) << "a legible shape, not a speck";
      DestroyIcon(icon);
    }
  }
}

TEST(ResourceIconTest, LoadingCallsTakeTheirSize) {
  HICON buttonIcon = static_cast<HICON>(LoadImage(AfxGetInstanceHandle(), MAKEINTRESOURCE(205), IMAGE_ICON, 24, 24, LR_DEFAULTCOLOR));
  ASSERT_NE(nullptr, buttonIcon);
  EXPECT_EQ(24, buttonIcon->width);
  HICON standard = LoadIcon(AfxGetInstanceHandle(), MAKEINTRESOURCE(128));
  ASSERT_NE(nullptr, standard);
  // LoadIcon takes no size, so the result follows the system metric, where LoadImage above was
  // told 24.
  EXPECT_EQ(GetSystemMetrics(SM_CXICON), standard->width);
  EXPECT_EQ(32, standard->height);
  // Three requests that must give null: an id with no icon, a name in place of a number, and an
  // icon's id asked for as a bitmap.
  EXPECT_EQ(nullptr, LoadIcon(nullptr, MAKEINTRESOURCE(9999)));
  EXPECT_EQ(nullptr, LoadImage(nullptr, "by name", IMAGE_ICON, 0, 0, 0));
  EXPECT_EQ(nullptr, LoadImage(nullptr, MAKEINTRESOURCE(205), IMAGE_BITMAP, 0, 0, 0));
  EXPECT_TRUE(DestroyIcon(buttonIcon));
  EXPECT_TRUE(DestroyIcon(standard));
  EXPECT_FALSE(DestroyIcon(nullptr));
}

TEST(ResourceBitmapTest, BitmapsKeepTheirSizeAndDepth) {
  const struct {
    UINT id;
    int width, height, bitsPixel;
  } cases[] = {{226, 21, 21, 8}, {263, 694, 462, 32}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.LoadBitmap(c.id));
    BITMAP info{};
    // GetBitmap returns the number of bytes it filled in, so success is the size of the structure
    // and not 1.
    ASSERT_EQ(static_cast<int>(sizeof info), bitmap.GetBitmap(&info));
    EXPECT_EQ(c.width, info.bmWidth);
    EXPECT_EQ(c.height, info.bmHeight);
    EXPECT_EQ(c.bitsPixel, info.bmBitsPixel);
  }
  CBitmap missing;
  // An id with no bitmap fails in both layers: false from the class, a null image from the
  // function beneath.
  EXPECT_FALSE(missing.LoadBitmap(227));
  EXPECT_TRUE(mfc::LoadBitmapResource(227).isNull());
}

TEST(ResourceStringTest, StringsAreTheExactTexts) {
  const struct {
    UINT id;
    const char* text;
  } cases[] = {
      {40000, "The initial user information is missing! Please reinstall the application."},
      {40010, "Trimvantage Version 4.1"},
      {40222, "Dalily Tracking"},
      {40424, "Please  select one plan first! "},
      {40113, "Amount cannot be empty! "},
      {40180, "Current day's DailySummary data not found!"},
      {103, "Meal name not changed."},
      {40441, "Are you sure to delete this exercise schedule item?"},
  };
  // Compared character by character, so double spaces and trailing blanks in the table are part of
  // the expected text.
  for (const auto& c : cases) EXPECT_EQ(c.text, mfc::LoadResourceString(c.id)) << c.id;

  char buffer[8];
  // Eight bytes hold seven characters and the terminating zero, so the longer text is cut and the
  // return value is 7, without the zero.
  EXPECT_EQ(7, LoadString(AfxGetInstanceHandle(), 40010, buffer, sizeof buffer));
  EXPECT_STREQ("Trimvan", buffer);
  // The buffer still holds the cut text from above, so the empty string afterwards shows that a
  // missing id clears it.
  EXPECT_EQ(0, LoadString(AfxGetInstanceHandle(), 40001, buffer, sizeof buffer));
  EXPECT_STREQ("", buffer);
  EXPECT_EQ("", mfc::LoadResourceString(40001));
}

TEST(ResourceMenuTest, TheMainMenuHasItsCommandsInOrder) {
  const auto* menu = mfc::FindMenuResource(129);
  ASSERT_NE(nullptr, menu);
  ASSERT_EQ(2u, menu->size());
  // Separators have id 0 and stay in the list, so their places are checked along with the
  // commands. They also count as positions: items[8] of the second popup is 32890, with two
  // separators before it.
  auto ids = [](const mfc::MenuItemResource& popup) {
    std::vector<UINT> out;
    for (const auto& item : popup.items) out.push_back(item.id);
    return out;
  };
  EXPECT_EQ("&File", (*menu)[0].text);
  EXPECT_EQ((std::vector<UINT>{32881, 32882, 57607, 0, 32792}), ids((*menu)[0]));
  EXPECT_EQ("&Operation", (*menu)[1].text);
  EXPECT_EQ((std::vector<UINT>{32884, 0, 32885, 32886, 32887, 0, 32888, 32889, 32890, 32891, 0,
                               32892, 32893, 32894}),
            ids((*menu)[1]));
  EXPECT_EQ("E&xercise Schedule", (*menu)[1].items[8].text);
  EXPECT_TRUE((*menu)[1].items[1].text.empty());
  EXPECT_EQ(nullptr, mfc::FindMenuResource(130));
}

}  // namespace

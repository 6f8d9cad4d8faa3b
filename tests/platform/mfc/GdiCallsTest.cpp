// The GDI calls by handle: DIB rows written and read back byte by byte (padding, both row orders,
// part of the rows), and the printer: its escapes in and out of order, pages, the file names of
// its PDF documents, and the documents it drops (abort, cancel by the abort procedure, a DC
// deleted before the end).
#include "platform/mfc/GdiCalls.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/Bytes.h"
#include "platform/mfc/Dc.h"
#include "tests/support/ScopedPrefix.h"

namespace {

namespace fs = std::filesystem;

// Gives the six pixels six different colours, each with three different channel values, so a
// swapped channel, column or row shows up in a comparison. Pixel(0, 0) is RGB(10, 20, 250) and
// Pixel(2, 1) is RGB(90, 70, 170).
COLORREF Pixel(int x, int y) { return RGB(10 + 40 * x, 20 + 50 * y, 250 - 30 * x - 20 * y); }

// A 3 x 2 compatible bitmap with Pixel(x, y) in it.
struct KnownBitmap {
  KnownBitmap() {
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateCompatibleBitmap(dc, 3, 2);
    // The painting goes through a second DC, so the bitmap is never selected into dc here and the
    // tests can read it through dc at once.
    CDC painter;
    painter.CreateCompatibleDC(nullptr);
    CBitmap* old = painter.SelectObject(CBitmap::FromHandle(bitmap));
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) painter.FillSolidRect(x, y, 1, 1, Pixel(x, y));
    // Takes the bitmap out of the painter again, because DeleteObject refuses a bitmap that is
    // still selected in a DC.
    painter.SelectObject(old);
  }
  ~KnownBitmap() {
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  HDC dc;
  HBITMAP bitmap;
};

// Builds the 40 header bytes in a vector, so that a caller can append pixel rows right behind
// them. A negative height asks for top-down rows. The image size starts as 0 and is left for
// GetDIBits to fill in.
std::vector<BYTE> Header(LONG width, LONG height, WORD bits) {
  std::vector<BYTE> header(40, 0);
  WriteBitmapInfoHeader(reinterpret_cast<BITMAPINFO*>(header.data()),
                        BITMAPINFOHEADER{40, width, height, 1, bits, BI_RGB, 0, 0, 0, 0, 0});
  return header;
}

TEST(DibBitsTest, RowsArePaddedInTheirOrderAndReadBackUnchanged) {
  KnownBitmap known;
  // 24 bits, bottom-up: 9 bytes a row and 3 of padding; the bottom row first.
  std::vector<BYTE> info = Header(3, 2, 24);
  auto* header = reinterpret_cast<BITMAPINFO*>(info.data());
  // Without a buffer the call only completes the header: 2 rows of 12 bytes make biSizeImage 24.
  ASSERT_NE(GetDIBits(known.dc, known.bitmap, 0, 2, nullptr, header, DIB_RGB_COLORS), 0);
  EXPECT_EQ(ReadBitmapInfoHeader(header).biSizeImage, 24u);
  // The 0xEE filling proves that the padding is written as zeros and not just skipped.
  std::vector<BYTE> rows(24, 0xEE);
  ASSERT_EQ(GetDIBits(known.dc, known.bitmap, 0, 2, rows.data(), header, DIB_RGB_COLORS), 2);
  std::vector<BYTE> expected;
  // Builds the expected rows by hand, in blue, green, red order. The first pixel is Pixel(0, 1),
  // RGB(10, 70, 230), so the bytes start with 230, 70, 10.
  for (int y : {1, 0}) {
    for (int x = 0; x < 3; ++x) {
      const COLORREF c = Pixel(x, y);
      expected.insert(expected.end(), {GetBValue(c), GetGValue(c), GetRValue(c)});
    }
    expected.insert(expected.end(), {0, 0, 0});
  }
  EXPECT_EQ(rows, expected);

  // Only scan line 1 (the top row of a bottom-up DIB).
  std::vector<BYTE> one(12, 0xEE);
  ASSERT_EQ(GetDIBits(known.dc, known.bitmap, 1, 5, one.data(), header, DIB_RGB_COLORS), 1);
  EXPECT_EQ(one, std::vector<BYTE>(expected.begin() + 12, expected.end()));

  // 32 bits, top-down: the top row first, a zero fourth byte.
  std::vector<BYTE> info32 = Header(3, -2, 32);
  auto* header32 = reinterpret_cast<BITMAPINFO*>(info32.data());
  std::vector<BYTE> rows32(24, 0xEE);
  ASSERT_EQ(GetDIBits(known.dc, known.bitmap, 0, 2, rows32.data(), header32, DIB_RGB_COLORS), 2);
  // The height keeps its sign after the call; a positive value would turn the same rows upside
  // down when they are drawn.
  EXPECT_EQ(ReadBitmapInfoHeader(header32).biHeight, -2);
  const COLORREF topLeft = Pixel(0, 0);
  EXPECT_EQ(std::vector<BYTE>(rows32.begin(), rows32.begin() + 4),
            (std::vector<BYTE>{GetBValue(topLeft), GetGValue(topLeft), GetRValue(topLeft), 0}));

  // Drawn 1:1 into another bitmap and read again, the rows come back the same.
  HBITMAP copy = CreateCompatibleBitmap(known.dc, 3, 2);
  // The copy must be selected to be drawn on, and the old bitmap must go back before the copy is
  // read or deleted.
  HGDIOBJ old = SelectObject(known.dc, copy);
  ASSERT_EQ(StretchDIBits(known.dc, 0, 0, 3, 2, 0, 0, 3, 2, rows.data(), header, DIB_RGB_COLORS, SRCCOPY), 2);
  EXPECT_FALSE(DeleteObject(copy));  // still selected
  SelectObject(known.dc, old);
  std::vector<BYTE> again(24, 0xEE);
  ASSERT_EQ(GetDIBits(known.dc, copy, 0, 2, again.data(), header, DIB_RGB_COLORS), 2);
  EXPECT_EQ(again, rows);
  EXPECT_TRUE(DeleteObject(copy));

  // A palette-based DIB is not one this layer makes.
  std::vector<BYTE> info8 = Header(3, 2, 8);
  // Even the query without a buffer fails with 0 for 8 bits.
  EXPECT_EQ(GetDIBits(known.dc, known.bitmap, 0, 2, nullptr, reinterpret_cast<BITMAPINFO*>(info8.data()),
                      DIB_RGB_COLORS),
            0);
}

class PrinterTest : public ::testing::Test {
 protected:
  fs::path Printed(const std::string& name) const { return fs::path(prefix_.file("printer")) / name; }
  // Asks the pdfinfo tool for the page count. The result stays -1 when the pipe cannot be opened
  // or no line starts with "Pages:", which also covers a missing file, so a comparison with a real
  // count then fails.
  static int Pages(const fs::path& pdf) {
    const std::string command = "pdfinfo '" + pdf.string() + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    char line[256];
    int pages = -1;
    while (std::fgets(line, sizeof line, pipe)) std::sscanf(line, "Pages: %d", &pages);
    pclose(pipe);
    return pages;
  }
  // Draws a small DIB in the top-left corner of the page.
  static int Draw(HDC printer) {
    // One red pixel: the bytes 0, 0, 255 in blue, green, red order and one byte of padding to
    // reach 4. The result is the number of rows drawn, 1 inside a document and 0 outside one.
    std::vector<BYTE> dib = Header(1, 1, 24);
    dib.insert(dib.end(), {0, 0, 255, 0});
    // The pointers are taken only after the insert, which may have moved the vector's storage.
    return StretchDIBits(printer, 0, 0, 100, 100, 0, 0, 1, 1, dib.data() + 40,
                         reinterpret_cast<BITMAPINFO*>(dib.data()), DIB_RGB_COLORS, SRCCOPY);
  }
  // STARTDOC takes the length of the name without its terminating zero.
  static int Doc(HDC printer, const char* name) {
    return Escape(printer, STARTDOC, static_cast<int>(std::string(name).size()), name, nullptr);
  }

  tv::test::ScopedPrefix prefix_;
};

TEST_F(PrinterTest, FilePrinterWritesOnePdfADocumentWithItsPagesUnderUniqueNames) {
  EXPECT_EQ(CreateDC("pdf", "", "FILE:", nullptr), nullptr);
  EXPECT_EQ(CreateDC("winspool", "No Such Printer", "LPT1:", nullptr), nullptr);
  // The port is given in lower case here and in capitals in the other tests; both must be
  // accepted.
  HDC printer = CreateDC("pdf", "Trimvantage PDF", "file:", nullptr);
  ASSERT_NE(printer, nullptr);
  EXPECT_EQ(GetDeviceCaps(printer, LOGPIXELSX), 300);
  EXPECT_EQ(GetDeviceCaps(printer, LOGPIXELSY), 300);
  // QUERYESCSUPPORT reads the number of the escape in question through the input pointer, hence
  // the address of the loop variable.
  for (int escape : {QUERYESCSUPPORT, SETABORTPROC, STARTDOC, NEWFRAME, ENDDOC, ABORTDOC})
    EXPECT_EQ(Escape(printer, QUERYESCSUPPORT, sizeof escape, &escape, nullptr), 1) << escape;
  // The two banding escapes are refused because this printer was created without bands.
  for (int escape : {NEXTBAND, BANDINFO, 999})
    EXPECT_EQ(Escape(printer, QUERYESCSUPPORT, sizeof escape, &escape, nullptr), 0) << escape;
  // Out of order: nothing is started.
  EXPECT_EQ(Escape(printer, NEWFRAME, 0, nullptr, nullptr), SP_ERROR);
  EXPECT_EQ(Escape(printer, ENDDOC, 0, nullptr, nullptr), SP_ERROR);
  EXPECT_EQ(Draw(printer), 0);

  ASSERT_GT(Doc(printer, "Week: 1/2"), 0);
  // A second STARTDOC fails and leaves the open document alone, which is still saved under its
  // first name below.
  EXPECT_EQ(Doc(printer, "again"), SP_ERROR);
  EXPECT_EQ(Draw(printer), 1);
  EXPECT_GT(Escape(printer, NEWFRAME, 0, nullptr, nullptr), 0);
  EXPECT_EQ(Draw(printer), 1);
  EXPECT_GT(Escape(printer, NEWFRAME, 0, nullptr, nullptr), 0);
  EXPECT_GT(Escape(printer, ENDDOC, 0, nullptr, nullptr), 0);
  EXPECT_TRUE(DeleteDC(printer));
  // The colon and the slash cannot stay in the file name and become underscores.
  EXPECT_EQ(Pages(Printed("Week_ 1_2.pdf")), 2);  // no blank page after the last NEWFRAME

  // The same document name again must not overwrite the earlier file: the second one gets (2), the
  // third (3).
  for (const char* expected : {"Week_ 1_2 (2).pdf", "Week_ 1_2 (3).pdf"}) {
    printer = CreateDC("pdf", "Trimvantage PDF", "FILE:", nullptr);
    ASSERT_GT(Doc(printer, "Week: 1/2"), 0);
    EXPECT_EQ(Draw(printer), 1);
    EXPECT_GT(Escape(printer, NEWFRAME, 0, nullptr, nullptr), 0);
    EXPECT_GT(Escape(printer, ENDDOC, 0, nullptr, nullptr), 0);
    DeleteDC(printer);
    EXPECT_EQ(Pages(Printed(expected)), 1) << expected;
  }
}

// An abort procedure that returns FALSE asks for the print job to be cancelled.
BOOL StopPrinting(HDC, int) { return FALSE; }

TEST_F(PrinterTest, AbortedCancelledOrUnfinishedDocumentsLeaveNoFile) {
  enum class End { kAbortDoc, kAbortProc, kDeleteDc };
  for (End end : {End::kAbortDoc, End::kAbortProc, End::kDeleteDc}) {
    HDC printer = CreateDC("pdf", "Trimvantage PDF", "FILE:", nullptr);
    ASSERT_NE(printer, nullptr);
    if (end == End::kAbortProc) {
      // The procedure is set before STARTDOC and travels as the input data pointer.
      ASSERT_GT(Escape(printer, SETABORTPROC, 0, reinterpret_cast<const void*>(&StopPrinting), nullptr), 0);
    }
    ASSERT_GT(Doc(printer, "dropped"), 0);
    EXPECT_EQ(Draw(printer), 1);
    // The folder has to exist at this point, or is_empty below would throw instead of reporting an
    // empty folder.
    ASSERT_TRUE(fs::exists(prefix_.file("printer")));
    if (end == End::kAbortDoc) {
      EXPECT_GT(Escape(printer, ABORTDOC, 0, nullptr, nullptr), 0);
    }
    if (end == End::kAbortProc) {
      // NEWFRAME is where the abort procedure's FALSE takes effect, with a code of its own,
      // SP_APPABORT.
      EXPECT_EQ(Escape(printer, NEWFRAME, 0, nullptr, nullptr), SP_APPABORT);
    }
    // Both kinds of abort have already closed the document, so ENDDOC finds none. The third case
    // skips this and leaves the document open for DeleteDC.
    if (end != End::kDeleteDc) {
      EXPECT_EQ(Escape(printer, ENDDOC, 0, nullptr, nullptr), SP_ERROR);
    }
    DeleteDC(printer);
    EXPECT_TRUE(fs::is_empty(prefix_.file("printer"))) << static_cast<int>(end);
  }
}

TEST_F(PrinterTest, BandingPrinterServesItsBandsThenAnEmptyOne) {
  mfc::test::SetPrinterBands(2);
  HDC printer = CreateDC("pdf", "Trimvantage PDF", "FILE:", nullptr);
  // Reset right after the creation and before the assertion, so a failure cannot leave banding on
  // for later tests. The DC made above still serves its two bands.
  mfc::test::SetPrinterBands(0);
  ASSERT_NE(printer, nullptr);
  const int next = NEXTBAND;
  EXPECT_EQ(Escape(printer, QUERYESCSUPPORT, sizeof next, &next, nullptr), 1);
  ASSERT_GT(Doc(printer, "bands"), 0);
  const int height = GetDeviceCaps(printer, VERTRES);
  const int width = GetDeviceCaps(printer, HORZRES);
  // The bands split the page height in two: a height of 3000 would give 0 to 1500 and 1500 to
  // 3000. The empty rectangle then says that the page is done.
  for (RECT expected : {RECT{0, 0, width, height / 2}, RECT{0, height / 2, width, height}, RECT{0, 0, 0, 0}}) {
    // Starts with values that match no expected band, so a call that leaves the rectangle
    // untouched is noticed.
    RECT band{-1, -1, -1, -1};
    EXPECT_GT(Escape(printer, NEXTBAND, 0, nullptr, &band), 0);
    EXPECT_EQ(CRect(band), CRect(expected));
    if (CRect(band).IsRectEmpty()) {
      break;
    }
    // Announces graphics and no text. The same struct serves as input and output, and comes back
    // with the rectangle of the current band.
    BANDINFOSTRUCT info{TRUE, FALSE, RECT{}};
    EXPECT_GT(Escape(printer, BANDINFO, sizeof info, &info, &info), 0);
    EXPECT_EQ(info.fGraphics, TRUE);
    EXPECT_EQ(info.fText, FALSE);
    EXPECT_EQ(CRect(info.rcGraphics), CRect(expected));
    EXPECT_EQ(Draw(printer), 1);
  }
  EXPECT_GT(Escape(printer, ENDDOC, 0, nullptr, nullptr), 0);
  DeleteDC(printer);
  // Two bands make one page, although no NEWFRAME was sent.
  EXPECT_EQ(Pages(Printed("bands.pdf")), 1);
}

}  // namespace

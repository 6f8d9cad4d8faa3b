// Window capture and printing: the captured DIB byte by byte against a window drawn with known
// pixels; the page area and band arithmetic; File/Print of the main window into a PDF whose page,
// rendered by pdftoppm, shows the window in the best-fit area; every result code with the printer
// left clean; banding, Cancel, a missing printer; and the print options dialog with its picture.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/Bytes.h"
#include "desktop/ui/Dibutil.h"
#include "desktop/ui/MainDlg.h"
#include "desktop/ui/PageFrame.h"
#include "desktop/ui/PrintWindow.h"
#include "desktop/ui/SetPrinter.h"
#include "desktop/ui/Templates.h"
#include "platform/mfc/Dc.h"
#include "platform/win/Profile.h"
#include "tests/desktop/ui/ShellFixture.h"

// Checks work on three levels: pure arithmetic on hand-built headers and rectangles, drawing into
// memory bitmaps, and whole print runs. A print run names a printer in win.ini, shows the
// program's main window through a fixture helper, grabs a reference picture, prints, and compares
// the resulting file with that picture. Dialogs opened by a menu command are modal, so their
// answers are queued before the command is chosen. Armed faults, printer bands and win.ini outlive
// a single call, so tests set them just before use and the fixture resets the faults and bands
// afterwards. The rectangle printer at the top makes failed comparisons readable.
inline void PrintTo(const CRect& r, std::ostream* os) {
  *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

namespace tv::test {
namespace {

namespace fs = std::filesystem;
using mfc::test::DialogRobot;
using mfc::test::Driver;
using mfc::test::GdiFault;

// The fields are the printer's name, driver and port, separated by commas, as the device entry of
// win.ini holds them.
constexpr char kFilePrinter[] = "Trimvantage PDF,pdf,FILE:";
constexpr char kDocument[] = "Trimvantage Window";

// ---- a window with known pixels ------------------------------------------------------------------

constexpr UINT kPixelWindowId = 9901;
constexpr int kPixelWidth = 11;  // 33 bytes a row: 3 bytes of padding
constexpr int kPixelHeight = 5;

// Each channel depends on the position in its own way, so a swapped channel, a flipped row or a
// shifted column all change the result. Pixel (2, 1), for example, is RGB(65, 47, 171).
COLORREF KnownPixel(int x, int y) { return RGB(30 * x + 5, 40 * y + 7, 200 - 9 * x - 11 * y); }

// A dialog that paints nothing but the known pattern, one filled 1 x 1 square per pixel, so a
// capture of it can be predicted exactly.
class PixelWindow : public CDialog {
 public:
  PixelWindow() : CDialog(kPixelWindowId, nullptr) {}
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    // Away from the screen's origin, client and screen coordinates differ, so a capture that mixed
    // them up would read the wrong pixels. SWP_NOSIZE keeps the size that came from the template.
    SetWindowPos(nullptr, 41, 37, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    return TRUE;
  }
  afx_msg void OnPaint() {
    // The paint DC begins painting here and ends it in its destructor, which also validates the
    // window; without it WM_PAINT would keep coming.
    CPaintDC dc(this);
    for (int y = 0; y < kPixelHeight; ++y)
      for (int x = 0; x < kPixelWidth; ++x) dc.FillSolidRect(x, y, 1, 1, KnownPixel(x, y));
  }
  DECLARE_MESSAGE_MAP()
};

// OnPaint is not virtual: it is reached only through this map, so removing the entry would leave
// the window without its pattern.
BEGIN_MESSAGE_MAP(PixelWindow, CDialog)
  ON_WM_PAINT()
END_MESSAGE_MAP()

std::vector<BYTE> BlockBytes(HDIB dib) {
  const auto* p = static_cast<const BYTE*>(GlobalLock(dib));
  // The copy takes the block's full size, so comparing it with an expected vector also checks the
  // length of the allocation, not only its contents.
  std::vector<BYTE> bytes(p, p + GlobalSize(dib));
  GlobalUnlock(dib);
  return bytes;
}

// The DIB as an image, for comparing regions.
QImage DibImage(HDIB dib) {
  auto* info = static_cast<BITMAPINFO*>(GlobalLock(dib));
  const BITMAPINFOHEADER h = ReadBitmapInfoHeader(info);
  const BYTE* bits = DibBits(info);
  // Rows of a DIB are padded to a multiple of 4 bytes: 11 pixels give (264 + 31) / 32 = 9 words of
  // 32 bits, or 36 bytes.
  const int stride = ((h.biWidth * 24 + 31) / 32) * 4;
  QImage image(h.biWidth, h.biHeight, QImage::Format_RGB32);
  for (int y = 0; y < h.biHeight; ++y)
    for (int x = 0; x < h.biWidth; ++x) {
      // The last row of the picture is stored first, so image row 0 of a 5-row DIB starts 4
      // strides into the bits. Each pixel is stored as blue, green, red, which is why the next
      // line reads the bytes backwards. Only 24-bit DIBs can be read this way.
      const BYTE* p = bits + (h.biHeight - 1 - y) * stride + x * 3;
      image.setPixel(x, y, qRgb(p[2], p[1], p[0]));
    }
  GlobalUnlock(dib);
  return image;
}

class PrintingTest : public ShellTest {
 protected:
  void SetUp() override {
    // The dialogs are created by template id, so the templates have to be registered before a test
    // builds its first window.
    RegisterShellTemplates();
    DialogTemplate pixels;
    pixels.id = kPixelWindowId;
    // Template sizes are dialog units, not pixels. These 7 x 3 units must come out as the 11 x 5
    // pixels of the pattern, which the capture test asserts; change both together.
    pixels.cx = 7;
    pixels.cy = 3;
    pixels.style = WS_POPUP | WS_VISIBLE;
    RegisterDialogTemplate(pixels);
    // A bare file name such as win.ini refers to the Windows directory, so the folder is made
    // before a test writes the default printer there.
    fs::create_directories(prefix_.file("drive_c/Windows"));
  }
  // A failed ASSERT leaves a test early, possibly with a fault still armed or bands still set.
  // Clearing them here keeps the next test independent, and the last call lets pending window
  // events run out.
  void TearDown() override {
    mfc::test::SetPrinterBands(0);
    mfc::test::ArmGdiFault(GdiFault::kNone);
    win::DisarmMemoryFault();
    Driver::ProcessEvents();
  }
  static void SetDefaultPrinter(const char* entry) {
    // A failed ASSERT returns from this helper only; the calling test goes on and fails later for
    // want of a printer.
    ASSERT_TRUE(WritePrivateProfileString("windows", "device", entry, "win.ini"));
  }
  std::vector<fs::path> PrintedFiles() const {
    std::vector<fs::path> files;
    // Without the folder the list is empty, which is how the tests see that nothing was printed.
    // Everything in the folder is counted, so files rendered beside a PDF would count too: take
    // the list before calling RenderPage there.
    if (fs::exists(prefix_.file("printer")))
      for (const auto& entry : fs::directory_iterator(prefix_.file("printer"))) files.push_back(entry.path());
    return files;
  }
  // Runs the program's main window and calls `body` with it while it is shown.
  void WithMainWindow(const std::function<void(CMainDlg&, DialogRobot&)>& body) {
    // The data is seeded and the databases closed before the program starts, so the program opens
    // them itself with everything already written.
    CreateProductKey();
    SeedUserAndPlan();
    SetDword("ModifyDate", 20260514);
    CloseDatabases();
    // An ASSERT that fails inside the body only returns from the body, so the quit command still
    // follows and the program's loop ends.
    RunProgram([&](DialogRobot& r) {
      body(static_cast<CMainDlg&>(r.Dialog()), r);
      r.ChooseMenuItem(ID_FILE_QUIT);
    });
  }
  // The PRINTING dialog's widgets still around (shown or on their way out).
  static std::vector<QWidget*> PrintingWidgetList() {
    std::vector<QWidget*> found;
    // Widgets are matched by window title alone. The title does not follow the document's name:
    // the banding test finds the dialog this way for a document called Cancelled as well.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->windowTitle() == QStringLiteral("Printing Trimvantage Window")) found.push_back(w);
    return found;
  }
  static int PrintingWidgets() { return static_cast<int>(PrintingWidgetList().size()); }
  // The PRINTING dialog while it is a window (null once it is destroyed), found by its title.
  static HWND PrintingDialog() {
    for (QWidget* w : PrintingWidgetList())
      if (IsWindow(w)) return w;
    return nullptr;
  }
};

TEST_F(PrintingTest, CaptureOfAWindowIsThePackedDibOfItsPixelsByteByByte) {
  std::vector<BYTE> client;
  QImage whole;
  CRect windowRect, clientRect;
  PixelWindow window;
  driver_.RunModal(window, [&](DialogRobot&) {
    // Rectangles and captures are taken while the modal loop still shows the window; the
    // comparisons wait until it has closed.
    window.GetWindowRect(&windowRect);
    window.GetClientRect(&clientRect);
    // Client rectangles start at (0, 0). In screen coordinates the rectangle can be subtracted
    // from the window's to give the width of the frame.
    window.ClientToScreen(&clientRect);
    HDIB dib = GrabWindowDib(window.m_hWnd, kGrabClientArea);
    ASSERT_NE(dib, nullptr);
    client = BlockBytes(dib);
    FreeDib(dib);
    dib = GrabWindowDib(window.m_hWnd, kGrabWindow);
    ASSERT_NE(dib, nullptr);
    whole = DibImage(dib);
    FreeDib(dib);
    // 3 is neither of the capture kinds used above, so the call must give no DIB rather than fall
    // back on one of them.
    EXPECT_EQ(GrabWindowDib(window.m_hWnd, 3), nullptr);
    EXPECT_EQ(GrabWindowDib(nullptr, kGrabWindow), nullptr);
    window.EndDialog(IDOK);
  });
  ASSERT_EQ(clientRect.Width(), kPixelWidth);
  ASSERT_EQ(clientRect.Height(), kPixelHeight);
  const int stride = 36;
  // 40 + 36 * 5 = 220 bytes. Starting from zeros fixes the expected value of the padding bytes and
  // of the header fields not written below, so the capture must leave those zero as well.
  std::vector<BYTE> expected(40 + stride * kPixelHeight, 0);
  namespace b = base::bytes;
  b::PutU32LE(&expected[0], 40);
  b::PutU32LE(&expected[4], kPixelWidth);
  b::PutU32LE(&expected[8], kPixelHeight);
  b::PutU16LE(&expected[12], 1);
  b::PutU16LE(&expected[14], 24);
  b::PutU32LE(&expected[20], stride * kPixelHeight);
  for (int row = 0; row < kPixelHeight; ++row) {
    const int y = kPixelHeight - 1 - row;  // bottom-up
    for (int x = 0; x < kPixelWidth; ++x) {
      const COLORREF c = KnownPixel(x, y);
      // Pixel (2, 1) belongs to stored row 3 and starts at byte 40 + 3 * 36 + 6 = 154, holding
      // 171, 47, 65.
      BYTE* p = &expected[40 + row * stride + x * 3];
      p[0] = GetBValue(c);
      p[1] = GetGValue(c);
      p[2] = GetRValue(c);
    }
  }
  EXPECT_EQ(client, expected);
  // The whole window adds its frame around the same pixels.
  ASSERT_EQ(whole.size(), QSize(windowRect.Width(), windowRect.Height()));
  for (int y = 0; y < kPixelHeight; ++y)
    for (int x = 0; x < kPixelWidth; ++x) {
      // The frame's offset is the difference of the two screen rectangles, so the check holds for
      // whatever frame the window has.
      const COLORREF c = KnownPixel(x, y);
      EXPECT_EQ(whole.pixel(x + clientRect.left - windowRect.left, y + clientRect.top - windowRect.top),
                qRgb(GetRValue(c), GetGValue(c), GetBValue(c)));
    }
  // Both DIBs were freed and the two refused captures must not have left a block behind either.
  EXPECT_EQ(win::LiveGlobalBlocks(), 0u);
}

TEST_F(PrintingTest, CaptureIsCutToTheScreenAndAnEmptyRectangleGivesNone) {
  // Left and right are both 10, so the width is 0 although the height is 30; one empty side is
  // enough to give no DIB.
  const RECT empty{10, 10, 10, 40};
  EXPECT_EQ(GrabScreenDib(&empty), nullptr);
  const RECT offScreen{-5000, -5000, -4000, -4000};
  EXPECT_EQ(GrabScreenBitmap(&offScreen), nullptr);
  // The part left of and above the screen is dropped: -3 to 6 becomes 0 to 6, and -4 to 8 becomes
  // 0 to 8, giving the 6 x 8 expected below.
  const RECT overlapping{-3, -4, 6, 8};
  HDIB dib = GrabScreenDib(&overlapping);
  ASSERT_NE(dib, nullptr);
  const auto* info = static_cast<const BITMAPINFO*>(GlobalLock(dib));
  const BITMAPINFOHEADER h = ReadBitmapInfoHeader(info);
  EXPECT_EQ(h.biWidth, 6);
  EXPECT_EQ(h.biHeight, 8);
  EXPECT_EQ(h.biBitCount, 24);  // a 32-bit display
  EXPECT_EQ(DibColorTableSize(info), 0u);
  GlobalUnlock(dib);
  FreeDib(dib);
  EXPECT_EQ(CopySystemPalette(), nullptr);  // no palette on a true-colour display
}

TEST(DibutilTest, ColorTableSizeFollowsTheHeaderKindBitCountAndColoursUsed) {
  struct Case {
    DWORD headerSize;
    WORD bitCount;
    DWORD coloursUsed;
    DWORD bytes;
  };
  // A table entry takes 4 bytes behind a 40-byte header and 3 behind a 12-byte one, so 8 bits give
  // 256 * 4 = 1024 or 256 * 3 = 768. A colours-used count of 16 replaces the 256 and gives 64. At
  // 24 bits there is no table.
  const Case cases[] = {{40, 1, 0, 8},   {40, 4, 0, 64}, {40, 8, 0, 1024}, {40, 24, 0, 0},
                        {40, 8, 16, 64}, {12, 1, 0, 6},  {12, 4, 0, 48},   {12, 8, 0, 768}, {12, 24, 0, 0}};
  for (const Case& c : cases) {
    BYTE header[40] = {};
    base::bytes::PutU32LE(header, c.headerSize);
    // The 12-byte header keeps its bit count at offset 10 and has no colours-used field; the
    // 40-byte one has them at offsets 14 and 32.
    if (c.headerSize == 12) {
      base::bytes::PutU16LE(header + 10, c.bitCount);
    } else {
      base::bytes::PutU16LE(header + 14, c.bitCount);
      base::bytes::PutU32LE(header + 32, c.coloursUsed);
    }
    const auto* info = reinterpret_cast<const BITMAPINFO*>(header);
    EXPECT_EQ(DibColorTableSize(info), c.bytes) << c.headerSize << "/" << c.bitCount << "/" << c.coloursUsed;
    // The pixels follow the table directly: a 40-byte header with 4 bits a pixel puts them at 40 +
    // 64 = 104.
    EXPECT_EQ(DibBits(info), header + c.headerSize + c.bytes);
  }
}

TEST_F(PrintingTest, PrintAreaIsBestFitCustomOrTheWholePage) {
  SetDefaultPrinter(kFilePrinter);
  HDC printer = OpenDefaultPrinterDC();
  ASSERT_NE(printer, nullptr);
  // US Letter at 300 pixels an inch.
  ASSERT_EQ(GetDeviceCaps(printer, HORZRES), 2550);
  ASSERT_EQ(GetDeviceCaps(printer, VERTRES), 3300);
  struct Case {
    short scaling;
    double xFactor, yFactor;
    int width, height;
    RECT area;
  };
  // Best fit fills the page's width and lets the height follow: 557 * 2550 / 728 is 1951.03, kept
  // as 1951. Custom factors multiply the bitmap's own size: 11 * 1.5 = 16.5 becomes 17, and 10 *
  // 0.01 = 0.1 is raised to 1, while a factor of 0 stays 0. Stretching ignores the factors, so the
  // 5s must have no effect.
  const Case cases[] = {
      {kScaleBestFit, 0, 0, 728, 557, {0, 0, 2550, 1951}},
      {kScaleBestFit, 0, 0, 100, 400, {0, 0, 2550, 10200}},  // four times taller: past the page
      {kScaleCustom, 2, 3, 10, 20, {0, 0, 20, 60}},
      {kScaleCustom, 0.5, 0.5, 10, 20, {0, 0, 5, 10}},
      {kScaleCustom, 1.5, 0.25, 11, 20, {0, 0, 17, 5}},  // rounded
      {kScaleCustom, 0.01, 0.01, 10, 20, {0, 0, 1, 1}},  // never nothing
      {kScaleCustom, 0, 0, 10, 20, {0, 0, 0, 0}},
      {kScaleStretchToPage, 5, 5, 10, 20, {0, 0, 2550, 3300}},
  };
  for (const Case& c : cases) {
    RECT area{};
    ComputePrintArea(printer, &area, c.scaling, c.xFactor, c.yFactor, c.width, c.height);
    EXPECT_EQ(CRect(area), CRect(c.area)) << c.scaling << " " << c.xFactor << " " << c.width << "x" << c.height;
  }
  // With no DC there is no page to measure, and the caller's rectangle must keep its old values.
  RECT untouched{1, 2, 3, 4};
  ComputePrintArea(nullptr, &untouched, kScaleBestFit, 0, 0, 10, 10);
  EXPECT_EQ(CRect(untouched), CRect(1, 2, 3, 4));
  DeleteDC(printer);
  // Opening and closing the printer DC without starting a document must not create a file.
  EXPECT_TRUE(PrintedFiles().empty());
}

// A 4 x 2 DIB, bottom-up, 24 bits: 12 bytes a row, no padding.
std::vector<BYTE> SmallDib() {
  std::vector<BYTE> dib(40 + 2 * 12, 0);
  BITMAPINFOHEADER h{40, 4, 2, 1, 24, BI_RGB, 24, 0, 0, 0, 0};
  WriteBitmapInfoHeader(reinterpret_cast<BITMAPINFO*>(dib.data()), h);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) {
      // Picture row 0 is stored second, at byte 40 + 12 = 52. Blue encodes the column and green
      // the row, so any pixel read back tells which source pixel it came from.
      BYTE* p = &dib[40 + (1 - y) * 12 + x * 3];
      p[0] = static_cast<BYTE>(10 + x);
      p[1] = static_cast<BYTE>(100 + y);
      p[2] = static_cast<BYTE>(200);
    }
  return dib;
}

TEST(StretchBitmapToBandTest, EachBandDrawsOnlyItsPartOfTheStretchedBitmap) {
  const std::vector<BYTE> dib = SmallDib();
  const auto* info = reinterpret_cast<const BITMAPINFO*>(dib.data());
  const BYTE* bits = DibBits(info);
  constexpr COLORREF kWhite = RGB(255, 255, 255);
  struct Case {
    RECT area;
    RECT band;
    int graphics;
    GdiFault fault;
    int result;
  };
  // In the offset case, the area from (2, 2) to (10, 6) meets the band in x 2 to 6 and y 4 to 6,
  // so only source columns 0 and 1 of row 1 may appear.
  const Case cases[] = {
      {{0, 0, 8, 4}, {0, 0, 8, 4}, 1, GdiFault::kNone, kPrintDone},     // the whole bitmap, 2 x 2 a pixel
      {{0, 0, 8, 4}, {0, 0, 8, 2}, 1, GdiFault::kNone, kPrintDone},     // the top band: row 0 only
      {{0, 0, 8, 4}, {0, 2, 10, 9}, 1, GdiFault::kNone, kPrintDone},    // the bottom band
      {{2, 2, 10, 6}, {0, 4, 6, 20}, 1, GdiFault::kNone, kPrintDone},   // a corner of an offset area
      {{0, 0, 8, 4}, {0, 4, 8, 8}, 1, GdiFault::kNone, kPrintDone},     // below the area: nothing
      {{0, 0, 8, 4}, {0, 0, 8, 4}, 0, GdiFault::kNone, kPrintDone},     // no graphics in the band
      {{0, 0, 8, 4}, {0, 0, 8, 4}, 1, GdiFault::kStretchDIBits, kPrintBandFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.band.left << "," << c.band.top << "," << c.band.right << "," << c.band.bottom);
    HDC dc = CreateCompatibleDC(nullptr);
    // At 12 x 10 the target is larger than the areas drawn, leaving room around them where stray
    // drawing would show.
    HBITMAP target = CreateCompatibleBitmap(dc, 12, 10);
    HGDIOBJ old = SelectObject(dc, target);
    // White first, through a 12 x 10 white DIB.
    std::vector<BYTE> white(40 + 36 * 10, 255);
    // The header overwrites the first 40 bytes of 255; the remaining 360 bytes are 10 rows of 12
    // white pixels, 36 bytes each.
    WriteBitmapInfoHeader(reinterpret_cast<BITMAPINFO*>(white.data()), BITMAPINFOHEADER{40, 12, 10, 1, 24, BI_RGB, 0, 0, 0, 0, 0});
    ASSERT_EQ(StretchDIBits(dc, 0, 0, 12, 10, 0, 0, 12, 10, white.data() + 40, reinterpret_cast<BITMAPINFO*>(white.data()),
                            DIB_RGB_COLORS, SRCCOPY),
              10);
    // Armed only now, because the white fill above also goes through StretchDIBits and would meet
    // the fault first.
    mfc::test::ArmGdiFault(c.fault);
    EXPECT_EQ(StretchBitmapToBand(dc, &c.area, &c.band, 1, c.graphics, info, bits), c.result);
    mfc::test::ArmGdiFault(GdiFault::kNone);
    // A bitmap can be selected into one DC at a time, so it has to leave this one before the
    // reader below can select it.
    SelectObject(dc, old);

    CDC reader;
    reader.CreateCompatibleDC(nullptr);
    reader.SelectObject(CBitmap::FromHandle(target));
    const bool drawn = c.graphics && c.result == kPrintDone;
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 12; ++x) {
        // A pixel should be painted exactly where area and band overlap; everywhere else, and in
        // cases that draw nothing, it must have stayed white.
        const bool inside = drawn && x >= std::max(c.area.left, c.band.left) && x < std::min(c.area.right, c.band.right) &&
                            y >= std::max(c.area.top, c.band.top) && y < std::min(c.area.bottom, c.band.bottom);
        // Each source pixel covers 2 x 2 target pixels. Outside the overlap these values mean
        // nothing and are not used.
        const int sx = (x - c.area.left) / 2, sy = (y - c.area.top) / 2;
        const COLORREF expected = inside ? RGB(200, 100 + sy, 10 + sx) : kWhite;
        // ASSERT stops at the first wrong pixel instead of reporting up to 120 of them.
        ASSERT_EQ(reader.GetPixel(x, y), expected) << x << "," << y;
      }
    reader.DeleteDC();
    // Both DCs go before the bitmap does, since GDI does not delete a bitmap that is still
    // selected.
    DeleteDC(dc);
    DeleteObject(target);
  }
}

// The page of a one-page PDF, rendered at `dpi`.
QImage RenderPage(const fs::path& pdf, int dpi, int* pages) {
  // The rendered page and the text file land in the PDF's own folder, named page.png and page.txt.
  const fs::path out = pdf.parent_path() / "page";
  // The pipeline's exit status is grep's, so the count is 1 only when pdfinfo reports exactly one
  // page. A 0 stands for any other number and for a failed command.
  const std::string info = "pdfinfo '" + pdf.string() + "' | grep -c '^Pages: *1$' > '" + (out.string() + ".txt") + "'";
  *pages = std::system(info.c_str()) == 0 ? 1 : 0;
  const std::string render = "pdftoppm -r " + std::to_string(dpi) + " -png -singlefile '" + pdf.string() + "' '" + out.string() + "'";
  // Callers have to check for a null image, which stands for a rendering that failed.
  if (std::system(render.c_str()) != 0) return QImage();
  return QImage(QString::fromStdString(out.string() + ".png")).convertToFormat(QImage::Format_RGB32);
}

QRgb Mean(const QImage& image, const QRect& r);

// The cells of the page's `area` whose mean colour differs from that of the picture scaled over
// the area (the cells' edges are left out: rendering blurs them).
int DifferingCells(const QImage& page, const QRect& area, const QImage& picture) {
  // Aspect ratio is ignored so that picture and area match cell for cell; a printout of the wrong
  // proportions then shows up as differing cells.
  const QImage expected = picture.scaled(area.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  constexpr int kCells = 8;
  int differing = 0;
  for (int cy = 0; cy < kCells; ++cy)
    for (int cx = 0; cx < kCells; ++cx) {
      // For an area 255 wide, the second column starts at 255 / 8 + 1 = 32 and is 31 - 2 = 29
      // wide. Both sides of the area must be at least 24, or the cells become empty and Mean would
      // divide by zero.
      const QRect cell(cx * area.width() / kCells + 1, cy * area.height() / kCells + 1, area.width() / kCells - 2,
                       area.height() / kCells - 2);
      // The page's cell is shifted by the area's corner; the scaled picture starts at its own
      // origin and needs no shift.
      const QRgb a = Mean(page, cell.translated(area.topLeft())), b = Mean(expected, cell);
      if (std::abs(qRed(a) - qRed(b)) > 12 || std::abs(qGreen(a) - qGreen(b)) > 12 || std::abs(qBlue(a) - qBlue(b)) > 12)
        ++differing;
    }
  return differing;
}

QRgb Mean(const QImage& image, const QRect& r) {
  long sum[3] = {0, 0, 0};
  // QRect's bottom and right are the last row and column inside it, hence the inclusive loops. The
  // rectangle must be non-empty and lie within the image.
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      const QRgb p = image.pixel(x, y);
      sum[0] += qRed(p);
      sum[1] += qGreen(p);
      sum[2] += qBlue(p);
    }
  const long n = static_cast<long>(r.width()) * r.height();
  // The division cuts off fractions, so one pixel slightly darker than white already lowers a mean
  // from 255 to 254. Comparing a mean with pure white therefore demands that every pixel is white.
  return qRgb(static_cast<int>(sum[0] / n), static_cast<int>(sum[1] / n), static_cast<int>(sum[2] / n));
}

TEST_F(PrintingTest, FilePrintPutsTheMainWindowOnOnePdfPageInTheBestFitArea) {
  SetDefaultPrinter(kFilePrinter);
  QImage window;
  std::string printerLine;
  WithMainWindow([&](CMainDlg& main, DialogRobot& r) {
    EXPECT_EQ(GetForegroundWindow(), main.m_hWnd);
    // The reference picture is taken before the menu command, while no dialog lies over the
    // window.
    HDIB dib = GrabWindowDib(main.m_hWnd, kGrabWindow);
    ASSERT_NE(dib, nullptr);
    window = DibImage(dib);
    FreeDib(dib);
    driver_.QueueDialog([](DialogRobot& options) { options.Click(IDOK); });
    mfc::test::SetPrinterBands(0);
    r.ChooseMenuItem(ID_FILE_PRINT);
    EXPECT_EQ(PrintingDialog(), nullptr);
  });
  EXPECT_TRUE(driver_.Errors().empty());
  EXPECT_TRUE(driver_.MessageBoxes().empty());
  const std::vector<fs::path> files = PrintedFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].filename(), "Trimvantage Window.pdf");

  // 30 pixels an inch: the page is 255 x 330, the best-fit area 255 wide.
  int pages = 0;
  const QImage page = RenderPage(files[0], 30, &pages);
  ASSERT_FALSE(page.isNull());
  // For a person to look at, beside the test program.
  page.save(QString::fromStdString((fs::read_symlink("/proc/self/exe").parent_path() / "printed_main_window.png").string()));
  EXPECT_EQ(pages, 1);
  ASSERT_EQ(page.size(), QSize(255, 330));
  // The printer has 300 pixels an inch and the rendering 30, hence the 10. A 728 x 557 window
  // gives 1951 printer rows and 195 rows here.
  const int areaHeight = static_cast<int>(2550.0 * window.height() / window.width()) / 10;
  // No cell may differ: the whole window must be there, in place and at the right scale.
  EXPECT_EQ(DifferingCells(page, QRect(0, 0, 255, areaHeight), window), 0);
  // Below the area the page is blank.
  EXPECT_EQ(Mean(page, QRect(0, areaHeight + 3, 255, 330 - areaHeight - 3)), qRgb(255, 255, 255));
}

// The options dialog closes just before the capture: where it stood, the printout of each page
// shows the page and its controls as the window shows them, never what was left of the dialog.
TEST_F(PrintingTest, FilePrintOfEveryPageShowsThePageWhereTheOptionsDialogStood) {
  SetDefaultPrinter(kFilePrinter);
  const struct {
    int button;
    const char* name;
  } pages[] = {
      {IDC_BTN_DAILY_TRACKING, "daily_tracking"}, {IDC_BTN_FOOD_DATABASE, "food_database"},
      {IDC_BTN_USERS_AND_PLANS, "users_and_plans"}, {IDC_BTN_MEALS, "meals"},
      {IDC_BTN_EXERCISE_SETS, "exercise_sets"},     {IDC_BTN_CHARTS, "charts"},
  };
  WithMainWindow([&](CMainDlg& main, DialogRobot& r) {
    for (const auto& p : pages) {
      SCOPED_TRACE(p.name);
      // The daily tracking page asks the weight of a day it has no row for.
      if (p.button == IDC_BTN_DAILY_TRACKING) driver_.QueueDialog([](DialogRobot& weight) { weight.Click(IDOK); });
      r.Click(p.button);
      // The page just chosen gets to finish its pending events, so that the reference and the
      // printout show the same state.
      Driver::ProcessEvents();
      CRect mainRect, optionsRect;
      main.GetWindowRect(&mainRect);
      HDIB dib = GrabWindowDib(main.m_hWnd, kGrabWindow);
      ASSERT_NE(dib, nullptr);
      const QImage window = DibImage(dib);
      FreeDib(dib);
      driver_.QueueDialog([&](DialogRobot& options) {
        // The position has to be read before OK is clicked, as the dialog is gone afterwards.
        options.Dialog().GetWindowRect(&optionsRect);
        options.Click(IDOK);
      });
      r.ChooseMenuItem(ID_FILE_PRINT);
      const std::vector<fs::path> files = PrintedFiles();
      // This holds on every round only because the previous file was moved away; the fixed
      // document name would otherwise meet an existing file.
      ASSERT_EQ(files.size(), 1u);
      // Out of the printer's folder, which the next print writes into.
      const fs::path kept = prefix_.file(std::string("printed_") + p.name) / files[0].filename();
      fs::create_directories(kept.parent_path());
      fs::rename(files[0], kept);
      int pageCount = 0;
      const QImage page = RenderPage(kept, 100, &pageCount);  // 850 pixels across
      ASSERT_FALSE(page.isNull());
      page.save(QString::fromStdString(
          (fs::read_symlink("/proc/self/exe").parent_path() / ("printed_" + std::string(p.name) + ".png")).string()));
      // The part of the window the options dialog covered, and where it lies on the page.
      const QRect covered = QRect(optionsRect.left - mainRect.left, optionsRect.top - mainRect.top,
                                  optionsRect.Width(), optionsRect.Height())
                                .intersected(window.rect());
      // A small overlap, or none, would make the comparison meaningless and could leave cells
      // without pixels.
      ASSERT_GT(covered.width(), 100);
      ASSERT_GT(covered.height(), 100);
      // Page pixels per window pixel: best fit spreads the window over the full 850, so a
      // 728-pixel window gives about 1.17.
      const double k = 850.0 / window.width();
      const QRect onPage(static_cast<int>(covered.left() * k), static_cast<int>(covered.top() * k),
                         static_cast<int>(covered.width() * k), static_cast<int>(covered.height() * k));
      // Only the part once covered by the dialog is compared, so remains of it cannot be averaged
      // away by the rest of the page.
      EXPECT_EQ(DifferingCells(page, onPage, window.copy(covered)), 0);
    }
  });
  EXPECT_TRUE(driver_.Errors().empty());
}

TEST_F(PrintingTest, ACustomScaleBelowOnePrintsTheWindowAtThatScale) {
  SetDefaultPrinter(kFilePrinter);
  QImage window;
  WithMainWindow([&](CMainDlg& main, DialogRobot& r) {
    HDIB dib = GrabWindowDib(main.m_hWnd, kGrabWindow);
    ASSERT_NE(dib, nullptr);
    window = DibImage(dib);
    FreeDib(dib);
    driver_.QueueDialog([](DialogRobot& options) {
      // The scale option is chosen before typing, and the text must reach the field before OK
      // reads it.
      options.Click(IDC_PRINT_CUSTOM_SCALE);
      options.TypeText(IDC_PRINT_SCALE, "0.5");
      options.Click(IDOK);
    });
    r.ChooseMenuItem(ID_FILE_PRINT);
  });
  EXPECT_TRUE(driver_.Errors().empty());
  EXPECT_TRUE(driver_.MessageBoxes().empty());
  const std::vector<fs::path> files = PrintedFiles();
  ASSERT_EQ(files.size(), 1u);
  // 150 pixels an inch, half the printer's: a window pixel is half a printer pixel, a quarter here.
  int pages = 0;
  const QImage page = RenderPage(files[0], 150, &pages);
  ASSERT_FALSE(page.isNull());
  EXPECT_EQ(pages, 1);
  // A 728-pixel window takes 364 printer pixels and so 182 on this rendering. Rounding comes
  // first, as in the print area, and the halving follows.
  const QSize area(static_cast<int>(std::lround(window.width() * 0.5)) / 2,
                   static_cast<int>(std::lround(window.height() * 0.5)) / 2);
  ASSERT_GT(area.width(), 100);
  EXPECT_EQ(DifferingCells(page, QRect(QPoint(0, 0), area), window), 0);
  // Right of and below the area the page is blank.
  EXPECT_EQ(Mean(page, QRect(area.width() + 2, 0, page.width() - area.width() - 2, page.height())), qRgb(255, 255, 255));
  // The 2 pixels left out next to the area allow for the soft edge of the rendered picture.
  EXPECT_EQ(Mean(page, QRect(0, area.height() + 2, page.width(), page.height() - area.height() - 2)),
            qRgb(255, 255, 255));
}

TEST_F(PrintingTest, WithoutADefaultPrinterPrintingGives6AndShowsNoDialog) {
  // Null removes the entry altogether; the others are an empty value, a name alone, an entry
  // lacking its port, and a well-formed entry for a printer that does not exist.
  const char* entries[] = {nullptr, "", "NoCommas", "Printer,driver", "Unknown Printer,winspool,LPT1:"};
  WithMainWindow([&](CMainDlg& main, DialogRobot& r) {
    for (const char* entry : entries) {
      SCOPED_TRACE(entry ? entry : "(none)");
      ASSERT_TRUE(WritePrivateProfileString("windows", "device", entry, "win.ini"));
      EXPECT_EQ(PrintCapturedWindow(main.m_hWnd, kPrintWholeWindow, kScaleBestFit, 0, 0, kDocument), kPrintNoPrinter);
      EXPECT_EQ(PrintingWidgets(), 0);
    }
    // Through the menu the options dialog still comes up, but after OK no printing dialog and no
    // message box may follow.
    driver_.QueueDialog([](DialogRobot& options) { options.Click(IDOK); });
    r.ChooseMenuItem(ID_FILE_PRINT);
    EXPECT_EQ(PrintingWidgets(), 0);
  });
  EXPECT_TRUE(driver_.MessageBoxes().empty());
  EXPECT_TRUE(PrintedFiles().empty());
  // The last unknown printer is still set in win.ini here, so the result also shows that a null
  // window is noticed before the missing printer.
  EXPECT_EQ(PrintCapturedWindow(nullptr, kPrintWholeWindow, kScaleBestFit, 0, 0, kDocument), kPrintNothingToPrint);
}

TEST_F(PrintingTest, EveryFailureGivesItsCodeAndLeavesNoDocumentDialogOrMemory) {
  SetDefaultPrinter(kFilePrinter);
  struct Case {
    GdiFault gdi;
    int escape;
    win::MemoryCall memory;
    int result;
  };
  // Rows with a GDI fault leave the memory column unused; kAlloc there is only a filler. The
  // escape number selects which printer call fails.
  const Case cases[] = {
      {GdiFault::kEscape, SETABORTPROC, win::MemoryCall::kAlloc, kPrintAbortProcFailed},
      {GdiFault::kEscape, STARTDOC, win::MemoryCall::kAlloc, kPrintStartDocFailed},
      {GdiFault::kEscape, NEWFRAME, win::MemoryCall::kAlloc, kPrintEndPageFailed},
      {GdiFault::kEscape, ENDDOC, win::MemoryCall::kAlloc, kPrintEndDocFailed},
      {GdiFault::kStretchDIBits, 0, win::MemoryCall::kAlloc, kPrintBandFailed},
      {GdiFault::kGetDIBits, 0, win::MemoryCall::kAlloc, kPrintCaptureFailed},
      {GdiFault::kNone, 0, win::MemoryCall::kReAlloc, kPrintCaptureFailed},
      // The capture locks its block twice; the third lock is the printing's.
      {GdiFault::kNone, 0, win::MemoryCall::kLock, kPrintLockFailed},
  };
  WithMainWindow([&](CMainDlg& main, DialogRobot&) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.result);
      mfc::test::ArmGdiFault(c.gdi, c.escape);
      // A re-allocation fails on its first call, a lock only on the third.
      if (c.gdi == GdiFault::kNone) win::ArmMemoryFault(c.memory, c.memory == win::MemoryCall::kLock ? 3 : 1);
      EXPECT_EQ(PrintCapturedWindow(main.m_hWnd, kPrintWholeWindow, kScaleBestFit, 0, 0, kDocument), c.result);
      // Disarmed before the checks, so that neither they nor the next row can run into a leftover
      // fault.
      win::DisarmMemoryFault();
      mfc::test::ArmGdiFault(GdiFault::kNone);
      // The dialog must already be destroyed when the call returns; its widget may remain until
      // the events are processed, after which the count must be 0.
      EXPECT_EQ(PrintingDialog(), nullptr);
      Driver::ProcessEvents();
      EXPECT_EQ(PrintingWidgets(), 0);
      EXPECT_EQ(win::LiveGlobalBlocks(), 0u);
      EXPECT_TRUE(PrintedFiles().empty());
    }
  });
}

TEST_F(PrintingTest, BandingPrinterGetsEveryBandCountedAndCancelDropsTheDocument) {
  SetDefaultPrinter(kFilePrinter);
  std::vector<std::string> bandLines;
  WithMainWindow([&](CMainDlg& main, DialogRobot&) {
    // The hook runs before the dialog's text moves on, so each call records the previous step:
    // band 1 sees Spooling, and the fourth, empty band sees number 3.
    mfc::test::SetPrinterBands(3, [&](int) {
      if (HWND dialog = PrintingDialog()) {
        std::string line;
        CWnd::FromHandle(dialog)->GetDlgItemText(IDC_PRINTING_PROGRESS, line);
        bandLines.push_back(line);
      }
    });
    EXPECT_EQ(PrintCapturedWindow(main.m_hWnd, kPrintClientArea, kScaleStretchToPage, 0, 0, kDocument), kPrintDone);
    EXPECT_EQ(PrintedFiles().size(), 1u);

    // Cancel pressed while the second band is being printed.
    mfc::test::SetPrinterBands(3, [&](int band) {
      if (band != 2 || !PrintingDialog()) return;
      DialogRobot printing(*CWnd::FromHandle(PrintingDialog()));
      printing.Click(IDC_PRINTING_CANCEL);
    });
    // Cancelling is not an error: the result is kPrintDone as for a finished print, and only the
    // missing file shows the difference.
    EXPECT_EQ(PrintCapturedWindow(main.m_hWnd, kPrintWholeWindow, kScaleBestFit, 0, 0, "Cancelled"), kPrintDone);
    EXPECT_EQ(PrintingDialog(), nullptr);
    Driver::ProcessEvents();
    EXPECT_EQ(PrintingWidgets(), 0);
  });
  // The page's three bands, then the empty band that ends it.
  EXPECT_EQ(bandLines, (std::vector<std::string>{"Spooling", "Printing Band Number 1", "Printing Band Number 2",
                                                  "Printing Band Number 3"}));
  const std::vector<fs::path> files = PrintedFiles();
  // The file of the first print alone remains; the cancelled document must leave not even a
  // partial one.
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].filename(), "Trimvantage Window.pdf");
}

TEST_F(PrintingTest, OptionsDialogChecksTheCustomScaleAndHandsTheChoiceOn) {
  struct Case {
    std::vector<int> clicks;
    std::string scale;
    int pressed;
    int boxes;
    PrintOptions after;
  };
  const PrintOptions preset{kPrintWholeWindow, kScaleBestFit, 0};
  // Except for the first three rows, every row ends in Cancel, and the options must then equal the
  // preset even where other buttons had been clicked.
  const Case cases[] = {
      {{}, "", IDOK, 0, {kPrintWholeWindow, kScaleBestFit, 0}},
      {{IDC_PRINT_CLIENT_AREA, IDC_PRINT_STRETCH}, "", IDOK, 0, {kPrintClientArea, kScaleStretchToPage, 0}},
      {{IDC_PRINT_CUSTOM_SCALE}, "2.5", IDOK, 0, {kPrintWholeWindow, kScaleCustom, 2.5f}},
      {{IDC_PRINT_CUSTOM_SCALE}, "", IDOK, 1, preset},     // empty: refused, then Cancel
      {{IDC_PRINT_CUSTOM_SCALE}, "x2", IDOK, 1, preset},   // no number
      {{IDC_PRINT_CUSTOM_SCALE}, "-2", IDOK, 1, preset},   // no scale a printout has
      {{IDC_PRINT_CUSTOM_SCALE}, "0", IDOK, 1, preset},
      {{IDC_PRINT_CLIENT_AREA, IDC_PRINT_CUSTOM_SCALE}, "3", IDCANCEL, 0, preset},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    // Cleared for each row, because the number of boxes is compared row by row.
    driver_.ClearMessageBoxes();
    PrintOptions options = preset;
    HSETPRINTER dialog(options);
    bool scaleEnabledAtStart = false, scaleEnabledAfterBestFit = true;
    CRect rect;
    const INT_PTR result = driver_.RunModal(dialog, [&](DialogRobot& r) {
      dialog.GetWindowRect(&rect);
      scaleEnabledAtStart = r.Item(IDC_PRINT_SCALE)->IsWindowEnabled();
      // Best fit disables the scale field, so the rows that type a scale also depend on the custom
      // scale button enabling it again.
      r.Click(IDC_PRINT_BEST_FIT);
      scaleEnabledAfterBestFit = r.Item(IDC_PRINT_SCALE)->IsWindowEnabled();
      for (int id : c.clicks) r.Click(id);
      if (!c.scale.empty()) r.TypeText(IDC_PRINT_SCALE, c.scale);
      r.Click(c.pressed);
      // A refused scale keeps the dialog open after OK. Without this click the modal loop would
      // not end.
      if (!dialog.IsEnded()) r.Click(IDCANCEL);
    });
    EXPECT_EQ(result, c.boxes ? IDCANCEL : c.pressed);
    EXPECT_EQ(rect.TopLeft(), CPoint(300, 300));
    EXPECT_TRUE(scaleEnabledAtStart);
    EXPECT_FALSE(scaleEnabledAfterBestFit);
    // ASSERT, because the lines below index the first box.
    ASSERT_EQ(static_cast<int>(driver_.MessageBoxes().size()), c.boxes);
    if (c.boxes) {
      EXPECT_EQ(driver_.MessageBoxes()[0].text, "Invalid Scale Number!");
      EXPECT_EQ(driver_.MessageBoxes()[0].caption, "Error!");
      EXPECT_EQ(driver_.MessageBoxes()[0].icon, MB_ICONEXCLAMATION);
    }
    EXPECT_EQ(options.what, c.after.what);
    EXPECT_EQ(options.scaling, c.after.scaling);
    EXPECT_FLOAT_EQ(options.customScale, c.after.customScale);
  }
}

TEST_F(PrintingTest, OptionsAndPrintingDialogsShowEveryTextWhole) {
  PrintOptions options;
  HSETPRINTER dialog(options);
  std::vector<std::string> clipped;
  driver_.RunModal(dialog, [&](DialogRobot& r) {
    const fs::path png = fs::read_symlink("/proc/self/exe").parent_path() / "set_print_options.png";
    EXPECT_TRUE(Driver::SaveWindowPng(r.Dialog(), png.string()));
    // The check collects the texts that do not fit their controls; the list must be empty. The
    // saved picture is for viewing and is not compared.
    clipped = Driver::ClippedTexts(r.Dialog());
    r.Click(IDCANCEL);
  });
  EXPECT_EQ(clipped, std::vector<std::string>{});
  // Built straight from its template, the dialog can be measured without a print running; its
  // three texts are therefore filled in by hand with samples of what a print shows.
  CDialog printing(kPrintingTemplate);
  driver_.RunModal(printing, [&](DialogRobot& r) {
    r.Dialog().SetDlgItemText(IDC_PRINTING_DOCUMENT, "Printing 'Trimvantage Window'");
    r.Dialog().SetDlgItemText(IDC_PRINTING_PRINTER, "on Trimvantage PDF on FILE:");
    r.Dialog().SetDlgItemText(IDC_PRINTING_PROGRESS, "Sending bitmap to printer...");
    clipped = Driver::ClippedTexts(r.Dialog());
    printing.EndDialog(IDCANCEL);
  });
  EXPECT_EQ(clipped, std::vector<std::string>{});
}

}  // namespace
}  // namespace tv::test

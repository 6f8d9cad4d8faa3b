/*
 * Implements handle-based GDI calls on top of Qt images, painters and printers. An HDC is the
 * address of a GdiDc record held in the Dcs() table, and its kind (display, memory, printer or
 * window paint) decides which calls accept it. Objects made here are kept in OwnedObjects() until
 * DeleteObject. Pixels travel between DIB buffers, bitmap images and DCs through GetDIBits,
 * StretchDIBits and Blit. Printing runs through Escape: STARTDOC opens the painter, StretchDIBits
 * draws, NEWFRAME or NEXTBAND ends pages, and ENDDOC or ABORTDOC closes the job. Test hooks can
 * inject one failure or turn on banding.
 */
#include "platform/mfc/GdiCalls.h"

#include <QApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/Bytes.h"
#include "platform/mfc/GdiInternals.h"
#include "platform/win/Prefix.h"

namespace bytes = base::bytes;

namespace {

// ---- packed DIB headers: byte offsets of the 40-byte and the 12-byte header ----------------------

constexpr size_t kOffSize = 0;
constexpr size_t kOffWidth = 4;
constexpr size_t kOffHeight = 8;
constexpr size_t kOffPlanes = 12;
constexpr size_t kOffBitCount = 14;
constexpr size_t kOffCompression = 16;
constexpr size_t kOffSizeImage = 20;
constexpr size_t kOffXPels = 24;
constexpr size_t kOffYPels = 28;
constexpr size_t kOffClrUsed = 32;
constexpr size_t kOffClrImportant = 36;
// The 12-byte header stores width and height in 16 bits, so the fields after the size sit at
// different offsets from those of the 40-byte header.
constexpr size_t kCoreOffWidth = 4;
constexpr size_t kCoreOffHeight = 6;
constexpr size_t kCoreOffPlanes = 8;
constexpr size_t kCoreOffBitCount = 10;

const std::uint8_t* BytesOf(const BITMAPINFO* info) { return reinterpret_cast<const std::uint8_t*>(info); }
std::uint8_t* BytesOf(BITMAPINFO* info) { return reinterpret_cast<std::uint8_t*>(info); }

// Header fields are read as unsigned; the cast brings back the sign, which for the height tells
// the row order: 0xFFFFFF9C becomes -100, a top-down DIB of 100 rows.
LONG Signed(DWORD value) { return static_cast<LONG>(value); }

// The stride of a DIB row: whole 32-bit words.
size_t DibStride(int width, int bitCount) {
  // Rounds the row's bits up to 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 =
  // 4 words, so 16 bytes of which 15 hold pixels.
  return ((static_cast<size_t>(width) * static_cast<size_t>(bitCount) + 31) / 32) * 4;
}

// A header this layer reads and writes pixels of: 40 bytes, BI_RGB, 24 or 32 bits, one plane.
bool KnownDib(const BITMAPINFOHEADER& header) {
  // Height may be negative, meaning top-down rows, but not zero; width must be positive because
  // the stride is computed from it.
  return header.biSize == kBitmapInfoHeaderSize && header.biCompression == BI_RGB &&
         (header.biBitCount == 24 || header.biBitCount == 32) && header.biWidth > 0 && header.biHeight != 0;
}

// ---- objects ------------------------------------------------------------------------------------

class PaletteObject : public CGdiObject {
 public:
  // Marks the object created at once, because GetSafeHandle gives null until m_created is set;
  // even the empty default palette therefore has a usable handle.
  explicit PaletteObject(std::vector<PALETTEENTRY> entries) : m_entries(std::move(entries)) { m_created = true; }
  WORD Count() const { return static_cast<WORD>(m_entries.size()); }

 private:
  void Clear() override { m_entries.clear(); }
  std::vector<PALETTEENTRY> m_entries;
};

// The objects this unit made for its callers (until DeleteObject), and the stock palette.
std::map<HGDIOBJ, std::unique_ptr<CGdiObject>>& OwnedObjects() {
  // The map is allocated once and not freed, so objects still held at exit are not destroyed after
  // the Qt application they may depend on.
  static auto* objects = new std::map<HGDIOBJ, std::unique_ptr<CGdiObject>>;
  return *objects;
}
PaletteObject& DefaultPalette() {
  static auto* palette = new PaletteObject({});
  return *palette;
}

HGDIOBJ Own(std::unique_ptr<CGdiObject> object) {
  // The handle must be read before the pointer is moved into the map. The object has to be created
  // already, or the key would be null.
  HGDIOBJ handle = object->GetSafeHandle();
  OwnedObjects()[handle] = std::move(object);
  return handle;
}

CBitmap* BitmapOf(HGDIOBJ handle) {
  // The handle is an object address that dynamic_cast inspects, so it must belong to a live
  // object. An object of another kind gives null, which callers use to tell the kinds apart.
  return handle ? dynamic_cast<CBitmap*>(CGdiObject::FromHandle(handle)) : nullptr;
}
PaletteObject* PaletteOf(HGDIOBJ handle) {
  return handle ? dynamic_cast<PaletteObject*>(CGdiObject::FromHandle(handle)) : nullptr;
}

// ---- faults and banding (tests) -----------------------------------------------------------------

struct TestHooks {
  // The armed fault is used up by the first call that matches it; bands and onBand stay set and
  // are copied into printer jobs as those are made.
  mfc::test::GdiFault fault = mfc::test::GdiFault::kNone;
  int faultEscape = 0;
  int bands = 0;
  std::function<void(int)> onBand;
};
TestHooks& Hooks() {
  static auto* hooks = new TestHooks;
  return *hooks;
}
bool FaultNow(mfc::test::GdiFault kind, int escape = 0) {
  TestHooks& hooks = Hooks();
  // The escape number counts only for kEscape faults. A call that does not match leaves the fault
  // armed for a later one.
  if (hooks.fault != kind || (kind == mfc::test::GdiFault::kEscape && hooks.faultEscape != escape)) return false;
  hooks.fault = mfc::test::GdiFault::kNone;
  return true;
}

// ---- the screen ---------------------------------------------------------------------------------

QRect ScreenGeometry() {
  QScreen* screen = QGuiApplication::primaryScreen();
  // Without a primary screen a fixed size stands in, so the metrics and the composed image still
  // have a usable rectangle.
  return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

// Counts the parents above a window: 0 for a main window, 1 for a dialog it owns, 2 for a dialog
// owned by that dialog. ComposeScreen uses this as the stacking order.
int OwnerDepth(const QWidget* window) {
  int depth = 0;
  for (const QWidget* w = window->parentWidget(); w; w = w->parentWidget()) ++depth;
  return depth;
}

// Grabs the real screen where the platform allows it. On the offscreen platform, or when the grab
// comes back empty, it paints the visible top-level windows over the desktop colour instead.
QImage ComposeScreen() {
  const QRect geometry = ScreenGeometry();
  QScreen* screen = QGuiApplication::primaryScreen();
  if (screen && QGuiApplication::platformName() != QLatin1String("offscreen")) {
    const QPixmap shot = screen->grabWindow(0);
    if (!shot.isNull()) return shot.toImage().convertToFormat(QImage::Format_RGB32);
  }
  QImage image(geometry.size(), QImage::Format_RGB32);
  image.fill(mfc::ToQColor(GetSysColor(COLOR_BACKGROUND)));
  std::vector<QWidget*> windows;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && !w->isMinimized()) windows.push_back(w);
  QWidget* active = QApplication::activeWindow();
  std::stable_sort(windows.begin(), windows.end(), [active](QWidget* a, QWidget* b) {
    // Windows are painted in ascending order, so a higher key ends up on top. Owned windows cover
    // their owners, and the 1000 lifts the active window above the others unless ownership is
    // nested that deep; equal keys keep Qt's order.
    const int ka = (a == active ? 1000 : 0) + OwnerDepth(a);
    const int kb = (b == active ? 1000 : 0) + OwnerDepth(b);
    return ka < kb;
  });
  QPainter painter(&image);
  // Window positions are in desktop coordinates, so the screen's origin is subtracted: a window at
  // x 1930 on a screen that starts at 1920 lands at x 10.
  for (QWidget* w : windows) painter.drawImage(w->geometry().topLeft() - geometry.topLeft(), w->grab().toImage());
  painter.end();
  return image;
}

// ---- device contexts ----------------------------------------------------------------------------

struct PrinterJob {
  // Declared before the painter so that it is destroyed after it; a painter must finish before its
  // paint device goes away.
  std::unique_ptr<QPrinter> printer;
  QPainter painter;
  bool toFile = false;
  std::string outputPath;
  ABORTPROC abortProc = nullptr;
  // A job moves from kIdle to kStarted and then to kCancelled or kEnded, with no way back, so one
  // printer DC prints one document.
  enum class State { kIdle, kStarted, kCancelled, kEnded } state = State::kIdle;
  bool pageDone = false;  // the page was ended; the next drawing starts a new one
  int band = 0;           // bands served on the current page
  int bands = 0;
  std::function<void(int)> onBand;
};

struct GdiDc {
  // Decides which of the fields below are in use: job is set for printers only, paint for windows
  // only and image for memory DCs only. Code must check the kind before it follows those pointers.
  enum class Kind { kDisplay, kMemory, kPrinter, kWindow } kind;
  QImage screen;                           // display: the screen when the DC was made
  std::shared_ptr<QImage> image;           // memory: the selected bitmap's pixels
  HGDIOBJ bitmap = nullptr;                // memory: the selected bitmap
  std::unique_ptr<CBitmap> defaultBitmap;  // memory: selected until another is
  HPALETTE palette = nullptr;
  int stretchMode = BLACKONWHITE;
  std::unique_ptr<PrinterJob> job;
  std::unique_ptr<CPaintDC> paint;  // window: the DC of the window's paint
};

std::map<HDC, std::unique_ptr<GdiDc>>& Dcs() {
  static auto* dcs = new std::map<HDC, std::unique_ptr<GdiDc>>;
  return *dcs;
}

GdiDc* DcOf(HDC dc) {
  // The handle is looked up as a key and not dereferenced, so a null, deleted or foreign handle
  // simply gives null.
  auto found = Dcs().find(dc);
  return found == Dcs().end() ? nullptr : found->second.get();
}

HDC Register(std::unique_ptr<GdiDc> dc) {
  // Starting with the default palette lets the first SelectPalette return a real previous handle
  // that the caller can put back later.
  dc->palette = DefaultPalette().GetSafeHandle();
  // The record's address is its handle, so it must be read before the move. The record itself
  // stays at that address for as long as the map holds it.
  HDC handle = reinterpret_cast<HDC>(dc.get());
  Dcs()[handle] = std::move(dc);
  return handle;
}

HDC MakeDisplayDc() {
  auto dc = std::make_unique<GdiDc>();
  dc->kind = GdiDc::Kind::kDisplay;
  // The picture is taken now; what changes on the screen later does not show in this DC.
  dc->screen = ComposeScreen();
  return Register(std::move(dc));
}

bool SameText(const char* a, const char* b) {
  // Only the first argument may be null, and null matches nothing.
  if (!a) return false;
  const size_t n = std::strlen(b);
  if (std::strlen(a) != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// ---- printing -----------------------------------------------------------------------------------

constexpr int kFileResolution = 300;

std::unique_ptr<QPrinter> MakeFilePrinter() {
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  printer->setOutputFormat(QPrinter::PdfFormat);
  printer->setResolution(kFileResolution);
  // Full page with zero margins puts the origin at the paper's corner and makes the drawing area
  // the whole sheet: Letter, 8.5 by 11 inches, is 2550 by 3300 pixels at 300 per inch.
  printer->setFullPage(true);
  printer->setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
  return printer;
}

// A file name for the document under <prefix>/printer/ that no earlier document took.
std::string OutputPathFor(const std::string& documentName) {
  std::string name;
  // Control characters and those with a meaning in paths become underscores, so a document name
  // cannot lead into another folder: "a/b" gives a_b.pdf, and a_b (2).pdf if that exists.
  for (unsigned char c : documentName) name += (c < 0x20 || std::strchr("/\\:*?\"<>|", c)) ? '_' : static_cast<char>(c);
  if (name.empty() || name == "." || name == "..") name = "Document";
  const std::filesystem::path folder = std::filesystem::path(win::PrefixPath()) / "printer";
  std::filesystem::path path = folder / (name + ".pdf");
  for (int n = 2; std::filesystem::exists(path); ++n) path = folder / (name + " (" + std::to_string(n) + ").pdf");
  return path.string();
}

void CancelJob(PrinterJob& job) {
  // The painter has to end before the file is removed, since it is still writing to it.
  if (job.painter.isActive()) job.painter.end();
  if (job.toFile && !job.outputPath.empty()) {
    std::error_code ec;
    // The error_code form does not throw, so a file that is already gone or cannot be removed does
    // not stop the cancellation.
    std::filesystem::remove(job.outputPath, ec);
  }
  job.state = PrinterJob::State::kCancelled;
}

// Asks the abort procedure whether the document goes on; cancels it when not.
bool GoesOn(HDC dc, PrinterJob& job) {
  // With no procedure set, printing goes on. A zero answer ends the job here, so callers only have
  // to return SP_APPABORT.
  if (job.abortProc && !job.abortProc(dc, 0)) {
    CancelJob(job);
    return false;
  }
  return true;
}

// Starts the new page that the end of the last one asked for, before anything is drawn on it.
bool ReadyToDraw(PrinterJob& job) {
  if (job.state != PrinterJob::State::kStarted) return false;
  // Waiting for the first drawing avoids a blank sheet after the last page. If newPage fails, the
  // flag stays set and the next drawing tries again.
  if (job.pageDone) {
    if (!job.printer->newPage()) return false;
    job.pageDone = false;
  }
  return true;
}

int StartDoc(PrinterJob& job, int inSize, const void* in) {
  // Refuses a second STARTDOC on the same DC, even after the first document has ended. The
  // failures further down leave the state at kIdle, so those can be tried again.
  if (job.state != PrinterJob::State::kIdle) return SP_ERROR;
  const char* name = static_cast<const char*>(in);
  std::string documentName;
  if (name) {
    size_t length = std::strlen(name);
    // A positive inSize shortens the name, so 5 turns "Report" into "Repor"; zero or less takes
    // the whole string. The name needs its terminator either way, because strlen runs first.
    if (inSize > 0) length = std::min(length, static_cast<size_t>(inSize));
    documentName.assign(name, length);
  }
  job.printer->setDocName(mfc::FromAnsi(documentName.c_str()));
  if (job.toFile) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(win::PrefixPath()) / "printer", ec);
    if (ec) return SP_ERROR;
    job.outputPath = OutputPathFor(documentName);
    // The file name must be set before the painter begins, because begin is what opens the output.
    job.printer->setOutputFileName(QString::fromStdString(job.outputPath));
  }
  if (!job.painter.begin(job.printer.get())) return SP_ERROR;
  job.state = PrinterJob::State::kStarted;
  job.pageDone = false;
  job.band = 0;
  return 1;
}

// Serves the page as horizontal strips from top to bottom, one per call. With two bands the calls
// yield band 1, band 2, an empty rectangle, and then band 1 of the next page.
int NextBand(HDC dc, PrinterJob& job, void* out) {
  auto* band = static_cast<RECT*>(out);
  if (job.state != PrinterJob::State::kStarted || !band) return SP_ERROR;
  // The hook gets a number counted from 1, and bands + 1 on the call that closes the page. It runs
  // before the abort procedure is asked, so that procedure sees whatever the hook changed.
  if (job.onBand) job.onBand(job.band + 1);
  if (!GoesOn(dc, job)) return SP_APPABORT;
  if (job.band == job.bands) {
    // The page is done: an empty band says so, and the next band is on a new page.
    *band = RECT{0, 0, 0, 0};
    job.band = 0;
    job.pageDone = true;
    return 1;
  }
  const int height = job.printer->height();
  // Multiplying before dividing makes each bottom equal the next top and the last bottom equal the
  // page height: 1000 rows in 3 bands split at 333 and 666, with no gap or lost row.
  const int top = height * job.band / job.bands;
  const int bottom = height * (job.band + 1) / job.bands;
  *band = RECT{0, top, job.printer->width(), bottom};
  ++job.band;
  return 1;
}

int BandInfo(PrinterJob& job, const void* in, void* out) {
  // A band of 0 means that none is current: either no NEXTBAND has come yet or the last one closed
  // the page.
  if (job.state != PrinterJob::State::kStarted || job.band == 0) return SP_ERROR;
  // Both flags default to TRUE; when the caller passes a structure, its own flags are echoed back.
  BANDINFOSTRUCT answer{TRUE, TRUE, RECT{0, 0, 0, 0}};
  if (in) {
    const auto* asked = static_cast<const BANDINFOSTRUCT*>(in);
    answer.fGraphics = asked->fGraphics;
    answer.fText = asked->fText;
  }
  const int height = job.printer->height();
  // NextBand has already advanced the counter, so the current strip is band - 1: after the first
  // of 2 bands on 3300 rows, this gives 0 to 1650.
  answer.rcGraphics = RECT{0, height * (job.band - 1) / job.bands, job.printer->width(), height * job.band / job.bands};
  if (out) *static_cast<BANDINFOSTRUCT*>(out) = answer;
  return 1;
}

int PrinterEscape(HDC dc, PrinterJob& job, int escape, int inSize, const void* in, void* out) {
  // Banding is on when the job was made with a positive band count. The support query and the two
  // band escapes share this test, so they cannot disagree.
  const bool banding = job.bands > 0;
  switch (escape) {
    case QUERYESCSUPPORT: {
      if (!in) return 0;
      int asked = 0;
      // Copied bytewise because the caller's pointer need not be aligned for an int.
      std::memcpy(&asked, in, sizeof asked);
      switch (asked) {
        case QUERYESCSUPPORT: case SETABORTPROC: case STARTDOC: case NEWFRAME: case ENDDOC: case ABORTDOC:
          return 1;
        case NEXTBAND: case BANDINFO:
          return banding ? 1 : 0;
        default:
          return 0;
      }
    }
    case SETABORTPROC:
      // The procedure arrives as the escape's input pointer; passing null removes an earlier one.
      // It may be set before STARTDOC, as no state is checked.
      job.abortProc = reinterpret_cast<ABORTPROC>(const_cast<void*>(in));
      return 1;
    case STARTDOC:
      return StartDoc(job, inSize, in);
    case NEWFRAME:
      if (job.state != PrinterJob::State::kStarted) return SP_ERROR;
      if (!GoesOn(dc, job)) return SP_APPABORT;
      // The page is only marked as done; ReadyToDraw starts the next one when something is drawn.
      job.pageDone = true;
      return 1;
    case NEXTBAND:
      return banding ? NextBand(dc, job, out) : 0;
    case BANDINFO:
      return banding ? BandInfo(job, in, out) : 0;
    case ENDDOC:
      if (job.state != PrinterJob::State::kStarted) return SP_ERROR;
      // The state changes before the painter ends, so even if ending fails, a later DeleteDC does
      // not treat the job as running and remove its file.
      job.state = PrinterJob::State::kEnded;
      return job.painter.end() ? 1 : SP_ERROR;
    case ABORTDOC:
      if (job.state != PrinterJob::State::kStarted) return SP_ERROR;
      CancelJob(job);
      return 1;
    default:
      return 0;
  }
}

HDC MakePrinterDc(const char* device, const char* port) {
  if (!device || !*device || !port || !*port) return nullptr;
  auto job = std::make_unique<PrinterJob>();
  // On the port "FILE:" the device name only has to be non-empty, and output goes to a PDF. For
  // other ports the device must name an installed printer, and the port itself is not used
  // further.
  if (SameText(port, "FILE:")) {
    job->toFile = true;
    job->printer = MakeFilePrinter();
  } else {
    const QPrinterInfo info = QPrinterInfo::printerInfo(mfc::FromAnsi(device));
    if (info.isNull()) return nullptr;
    job->printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
  }
  // The test settings are copied now, so a later SetPrinterBands leaves this DC as it is.
  job->bands = Hooks().bands;
  job->onBand = Hooks().onBand;
  auto dc = std::make_unique<GdiDc>();
  dc->kind = GdiDc::Kind::kPrinter;
  dc->job = std::move(job);
  return Register(std::move(dc));
}

// The DIB as an image, top row first; null when the DIB is not one this layer reads.
QImage DecodeDib(const BITMAPINFOHEADER& header, const std::uint8_t* bits) {
  // A null image covers both an unsupported header and missing bits. The buffer must hold stride
  // times height bytes, since its length is not passed in.
  if (!KnownDib(header) || !bits) return QImage();
  const int width = header.biWidth;
  const int height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
  const bool bottomUp = header.biHeight > 0;
  const size_t stride = DibStride(width, header.biBitCount);
  const int step = header.biBitCount / 8;
  QImage image(width, height, QImage::Format_RGB32);
  if (image.isNull()) return image;
  for (int row = 0; row < height; ++row) {
    const std::uint8_t* p = bits + stride * static_cast<size_t>(row);
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(bottomUp ? height - 1 - row : row));
    // DIB pixels are stored blue, green, red; at 32 bits the fourth byte is skipped by the step.
    for (int x = 0; x < width; ++x, p += step) line[x] = qRgb(p[2], p[1], p[0]);
  }
  return image;
}

}  // namespace

// ---- headers -----------------------------------------------------------------------------------

DWORD ReadBitmapHeaderSize(const BITMAPINFO* info) { return bytes::GetU32LE(BytesOf(info) + kOffSize); }

// Assembles the fields from little-endian bytes, so the result does not depend on the alignment of
// the buffer or on struct padding. It reads 40 bytes; for a 12-byte header, which
// ReadBitmapHeaderSize reveals, use ReadBitmapCoreHeader.
BITMAPINFOHEADER ReadBitmapInfoHeader(const BITMAPINFO* info) {
  const std::uint8_t* p = BytesOf(info);
  BITMAPINFOHEADER h;
  h.biSize = bytes::GetU32LE(p + kOffSize);
  h.biWidth = Signed(bytes::GetU32LE(p + kOffWidth));
  h.biHeight = Signed(bytes::GetU32LE(p + kOffHeight));
  h.biPlanes = bytes::GetU16LE(p + kOffPlanes);
  h.biBitCount = bytes::GetU16LE(p + kOffBitCount);
  h.biCompression = bytes::GetU32LE(p + kOffCompression);
  h.biSizeImage = bytes::GetU32LE(p + kOffSizeImage);
  h.biXPelsPerMeter = Signed(bytes::GetU32LE(p + kOffXPels));
  h.biYPelsPerMeter = Signed(bytes::GetU32LE(p + kOffYPels));
  h.biClrUsed = bytes::GetU32LE(p + kOffClrUsed);
  h.biClrImportant = bytes::GetU32LE(p + kOffClrImportant);
  return h;
}

BITMAPCOREHEADER ReadBitmapCoreHeader(const BITMAPINFO* info) {
  const std::uint8_t* p = BytesOf(info);
  return BITMAPCOREHEADER{bytes::GetU32LE(p + kOffSize), bytes::GetU16LE(p + kCoreOffWidth),
                          bytes::GetU16LE(p + kCoreOffHeight), bytes::GetU16LE(p + kCoreOffPlanes),
                          bytes::GetU16LE(p + kCoreOffBitCount)};
}

// Writes the 40 header bytes alone; a colour table behind them is left as it was.
void WriteBitmapInfoHeader(BITMAPINFO* info, const BITMAPINFOHEADER& h) {
  std::uint8_t* p = BytesOf(info);
  bytes::PutU32LE(p + kOffSize, h.biSize);
  bytes::PutU32LE(p + kOffWidth, static_cast<std::uint32_t>(h.biWidth));
  bytes::PutU32LE(p + kOffHeight, static_cast<std::uint32_t>(h.biHeight));
  bytes::PutU16LE(p + kOffPlanes, h.biPlanes);
  bytes::PutU16LE(p + kOffBitCount, h.biBitCount);
  bytes::PutU32LE(p + kOffCompression, h.biCompression);
  bytes::PutU32LE(p + kOffSizeImage, h.biSizeImage);
  bytes::PutU32LE(p + kOffXPels, static_cast<std::uint32_t>(h.biXPelsPerMeter));
  bytes::PutU32LE(p + kOffYPels, static_cast<std::uint32_t>(h.biYPelsPerMeter));
  bytes::PutU32LE(p + kOffClrUsed, h.biClrUsed);
  bytes::PutU32LE(p + kOffClrImportant, h.biClrImportant);
}

// ---- device contexts ----------------------------------------------------------------------------

HDC CreateDCA(const char* driver, const char* device, const char* port, const void*) {
  // Any other driver name, null included, is ignored, and the request is treated as one for a
  // printer.
  if (SameText(driver, "DISPLAY")) return MakeDisplayDc();
  return MakePrinterDc(device, port);
}

HDC CreateCompatibleDC(HDC dc) {
  // Null is accepted as a reference DC, but a handle that is not registered is refused.
  if (dc && !DcOf(dc)) return nullptr;
  auto memory = std::make_unique<GdiDc>();
  memory->kind = GdiDc::Kind::kMemory;
  // The 1 by 1 bitmap gives the DC an image from the start and gives the first SelectObject a
  // previous handle to return. It lives as long as the DC, so callers select a bitmap of the size
  // they need.
  memory->defaultBitmap = std::make_unique<CBitmap>();
  if (!memory->defaultBitmap->CreateCompatibleBitmap(nullptr, 1, 1)) return nullptr;
  memory->bitmap = memory->defaultBitmap->GetSafeHandle();
  memory->image = memory->defaultBitmap->Image();
  return Register(std::move(memory));
}

BOOL DeleteDC(HDC dc) {
  GdiDc* record = DcOf(dc);
  // A paint's DC goes with EndPaint.
  if (!record || record->kind == GdiDc::Kind::kWindow) return FALSE;
  // Deleting the DC in the middle of a document counts as aborting it: a PDF in progress is
  // removed, while an ended one stays.
  if (record->job && record->job->state == PrinterJob::State::kStarted) CancelJob(*record->job);
  Dcs().erase(dc);
  return TRUE;
}

HDC GetDC(HWND window) { return window ? nullptr : MakeDisplayDc(); }

int ReleaseDC(HWND window, HDC dc) {
  GdiDc* record = DcOf(dc);
  // Accepts what GetDC hands out, a display DC with a null window; other kinds are left untouched
  // and give 0.
  if (window || !record || record->kind != GdiDc::Kind::kDisplay) return 0;
  Dcs().erase(dc);
  return 1;
}

int GetDeviceCaps(HDC dc, int index) {
  GdiDc* record = DcOf(dc);
  if (!record) return 0;
  const bool printer = record->kind == GdiDc::Kind::kPrinter;
  switch (index) {
    case HORZRES: return printer ? record->job->printer->width() : ScreenGeometry().width();
    case VERTRES: return printer ? record->job->printer->height() : ScreenGeometry().height();
    case LOGPIXELSX: return printer ? record->job->printer->logicalDpiX() : 96;
    case LOGPIXELSY: return printer ? record->job->printer->logicalDpiY() : 96;
    case BITSPIXEL: return printer ? 24 : 32;
    case PLANES: return 1;
    // GDI reports -1 colours for devices deeper than 8 bits per pixel.
    case NUMCOLORS: return -1;
    case SIZEPALETTE: return 0;
    case RASTERCAPS:
      // The flags follow what the calls here accept: Blit refuses printers, so they lack
      // RC_BITBLT, and RC_BANDING appears only when NEXTBAND will be served.
      return RC_DI_BITMAP | RC_STRETCHDIB | (printer ? (record->job->bands > 0 ? RC_BANDING : 0) : RC_BITBLT);
    default: return 0;
  }
}

// ---- objects ------------------------------------------------------------------------------------

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
  // The DC is only checked for being registered; its kind and depth do not affect the bitmap.
  if (!DcOf(dc)) return nullptr;
  auto bitmap = std::make_unique<CBitmap>();
  if (!bitmap->CreateCompatibleBitmap(nullptr, width, height)) return nullptr;
  return Own(std::move(bitmap));
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  GdiDc* record = DcOf(dc);
  if (!record || !object) return nullptr;
  if (record->kind == GdiDc::Kind::kWindow) {
    CGdiObject* previous = nullptr;
    // An object has one type, so at most one of these two casts succeeds; other objects leave
    // previous null and the call fails.
    if (auto* font = dynamic_cast<CFont*>(CGdiObject::FromHandle(object))) previous = record->paint->SelectObject(font);
    if (auto* brush = dynamic_cast<CBrush*>(CGdiObject::FromHandle(object))) previous = record->paint->SelectObject(brush);
    return previous ? previous->GetSafeHandle() : nullptr;
  }
  CBitmap* bitmap = BitmapOf(object);
  if (record->kind != GdiDc::Kind::kMemory || !bitmap || !bitmap->Image()) return nullptr;
  HGDIOBJ previous = record->bitmap;
  // The DC records the bitmap without owning it. The stored handle is what makes DeleteObject
  // refuse the bitmap until another is selected here.
  record->bitmap = object;
  record->image = bitmap->Image();
  return previous;
}

BOOL DeleteObject(HGDIOBJ object) {
  // The shared default palette reports success but is kept, because new DCs start with it. Null
  // gives FALSE.
  if (!object || object == DefaultPalette().GetSafeHandle()) return object ? TRUE : FALSE;
  for (const auto& [handle, dc] : Dcs())
    if (dc->bitmap == object || dc->palette == object) return FALSE;
  auto owned = OwnedObjects().find(object);
  if (owned != OwnedObjects().end()) {
    // Objects made by this unit are destroyed, so their handles must not be used again.
    OwnedObjects().erase(owned);
    return TRUE;
  }
  // An object that belongs to the caller only loses its value here; the C++ object remains and can
  // be created again.
  return CGdiObject::FromHandle(object)->DeleteObject();
}

HGDIOBJ GetStockObject(int which) {
  return which == DEFAULT_PALETTE ? DefaultPalette().GetSafeHandle() : nullptr;
}

int GetObjectA(HGDIOBJ object, int size, void* out) {
  if (!object || !out) return 0;
  if (CBitmap* bitmap = BitmapOf(object)) {
    if (size < static_cast<int>(sizeof(BITMAP))) return 0;
    return bitmap->GetBitmap(static_cast<BITMAP*>(out));
  }
  if (PaletteObject* palette = PaletteOf(object)) {
    if (size < static_cast<int>(sizeof(WORD))) return 0;
    // A palette answers with its entry count as one WORD, not with the entries, and the return
    // value is the number of bytes written.
    const WORD count = palette->Count();
    std::memcpy(out, &count, sizeof count);
    return static_cast<int>(sizeof count);
  }
  return 0;
}

namespace {

// Draws the source rectangle of a memory DC or the display over the destination rectangle of a
// memory DC or a window's paint.
bool Blit(HDC dest, QRect target, HDC source, QRect from, DWORD rop) {
  GdiDc* to = DcOf(dest);
  GdiDc* record = DcOf(source);
  if (!to || !record || rop != SRCCOPY || (to->kind != GdiDc::Kind::kMemory && to->kind != GdiDc::Kind::kWindow) ||
      (record->kind != GdiDc::Kind::kMemory && record->kind != GdiDc::Kind::kDisplay) || target.width() <= 0 || target.height() <= 0 || from.width() <= 0 ||
      from.height() <= 0)
    return false;
  const QImage& picture = record->kind == GdiDc::Kind::kDisplay ? record->screen : *record->image;
  // Copying the part first lets source and destination be the same image, even where the
  // rectangles overlap. Areas outside the source come out as zero pixels.
  const QImage part = picture.copy(from);
  QPainter own;
  QPainter* painter = &own;
  if (to->kind == GdiDc::Kind::kWindow) {
    // A window's paint already has an active painter, which is borrowed; a memory DC gets its own
    // for this call, ended by its destructor.
    painter = PainterFromHdc(to->paint->GetSafeHdc());
  } else if (!own.begin(to->image.get())) {
    return false;
  }
  painter->save();
  // Source mode replaces the destination pixels instead of blending by alpha, as SRCCOPY requires.
  // The save and restore around it keep these settings from leaking into a borrowed painter.
  painter->setCompositionMode(QPainter::CompositionMode_Source);
  painter->setRenderHint(QPainter::SmoothPixmapTransform, to->stretchMode == HALFTONE);
  painter->drawImage(target, part);
  painter->restore();
  return true;
}

CDC* PaintDcOf(HDC dc) {
  GdiDc* record = DcOf(dc);
  // Fills, text and their colours work on window paints only; the calls below return their failure
  // value when this gives null.
  return record && record->kind == GdiDc::Kind::kWindow ? record->paint.get() : nullptr;
}

}  // namespace

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int xSource, int ySource, DWORD rop) {
  // Source and destination share one size, so nothing is scaled.
  return Blit(dest, QRect(x, y, width, height), source, QRect(xSource, ySource, width, height), rop) ? TRUE : FALSE;
}

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int xSource, int ySource, int sourceWidth,
                int sourceHeight, DWORD rop) {
  return Blit(dest, QRect(x, y, width, height), source, QRect(xSource, ySource, sourceWidth, sourceHeight), rop)
             ? TRUE
             : FALSE;
}

HBRUSH CreateSolidBrush(COLORREF color) {
  auto brush = std::make_unique<CBrush>();
  if (!brush->CreateSolidBrush(color)) return nullptr;
  return Own(std::move(brush));
}

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, const char* faceName) {
  // FontFromLogFont uses the height, weight, three style flags and face name; the remaining fields
  // are filled in but have no effect on the QFont.
  LOGFONT lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  lf.lfItalic = static_cast<BYTE>(italic != 0);
  lf.lfUnderline = static_cast<BYTE>(underline != 0);
  lf.lfStrikeOut = static_cast<BYTE>(strikeOut != 0);
  lf.lfCharSet = static_cast<BYTE>(charSet);
  lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
  lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
  lf.lfQuality = static_cast<BYTE>(quality);
  lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
  if (faceName) std::strncpy(lf.lfFaceName, faceName, LF_FACESIZE - 1);
  auto font = std::make_unique<CFont>();
  if (!font->CreateFontIndirect(&lf)) return nullptr;
  return Own(std::move(font));
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brushHandle) {
  CDC* paint = PaintDcOf(dc);
  auto* brush = brushHandle ? dynamic_cast<CBrush*>(CGdiObject::FromHandle(brushHandle)) : nullptr;
  if (!paint || !rect || !brush) return 0;
  paint->FillRect(rect, brush);
  return 1;
}

int DrawTextA(HDC dc, const char* text, int count, RECT* rect, UINT format) {
  CDC* paint = PaintDcOf(dc);
  if (!paint || !text || !rect) return 0;
  return paint->DrawText(text, count, rect, format);
}

int SetBkMode(HDC dc, int mode) {
  CDC* paint = PaintDcOf(dc);
  return paint && (mode == TRANSPARENT || mode == OPAQUE) ? paint->SetBkMode(mode) : 0;
}

COLORREF SetTextColor(HDC dc, COLORREF color) {
  CDC* paint = PaintDcOf(dc);
  // CLR_INVALID marks failure because 0 is a real colour, black.
  return paint ? paint->SetTextColor(color) : CLR_INVALID;
}

HDC mfc::BeginPaintDc(CWnd* wnd) {
  auto dc = std::make_unique<GdiDc>();
  dc->kind = GdiDc::Kind::kWindow;
  // The record owns the CPaintDC, so the paint lasts until EndPaintDc erases the record. DeleteDC
  // and ReleaseDC both refuse this kind, so each begin needs its matching end.
  dc->paint = std::make_unique<CPaintDC>(wnd);
  return Register(std::move(dc));
}

BOOL mfc::EndPaintDc(HDC dc) {
  if (!PaintDcOf(dc)) return FALSE;
  Dcs().erase(dc);
  return TRUE;
}

int GetDIBits(HDC dc, HBITMAP bitmapHandle, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage) {
  CBitmap* bitmap = BitmapOf(bitmapHandle);
  if (!DcOf(dc) || !bitmap || !bitmap->Image() || !info || usage != DIB_RGB_COLORS) return 0;
  // Checked after the arguments, so an invalid call does not use up the armed fault.
  if (FaultNow(mfc::test::GdiFault::kGetDIBits)) return 0;
  // The caller chooses the header size, bit depth, compression and, by the sign of the height, the
  // row order. The dimensions, planes, image size and colours used are replaced by the bitmap's
  // own.
  BITMAPINFOHEADER header = ReadBitmapInfoHeader(info);
  const QImage& image = *bitmap->Image();
  const bool topDown = header.biHeight < 0;
  header.biWidth = image.width();
  header.biHeight = topDown ? -image.height() : image.height();
  header.biPlanes = 1;
  // Tested before the header is written back, so an unsupported request leaves the caller's
  // structure unchanged.
  if (!KnownDib(header)) return 0;
  const size_t stride = DibStride(image.width(), header.biBitCount);
  header.biSizeImage = static_cast<DWORD>(stride * static_cast<size_t>(image.height()));
  header.biClrUsed = 0;
  WriteBitmapInfoHeader(info, header);
  // Without a buffer this is a size query: the header now holds biSizeImage, and 1 reports
  // success.
  if (!bits) return 1;

  const UINT height = static_cast<UINT>(image.height());
  // Rows past the image are dropped: with 10 rows, start 8 and 5 lines, only rows 8 and 9 are
  // written and the call returns 2.
  const UINT end = std::min<UINT>(height, start + lines);
  auto* out = static_cast<std::uint8_t*>(bits);
  int written = 0;
  for (UINT row = start; row < end; ++row, ++written) {
    std::uint8_t* p = out + stride * (row - start);
    // Clears the padding at the row's end and, at 32 bits, the fourth byte of the pixels, neither
    // of which the loop below writes.
    std::memset(p, 0, stride);
    const int y = topDown ? static_cast<int>(row) : static_cast<int>(height - 1 - row);
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      p[0] = static_cast<std::uint8_t>(qBlue(line[x]));
      p[1] = static_cast<std::uint8_t>(qGreen(line[x]));
      p[2] = static_cast<std::uint8_t>(qRed(line[x]));
      p += header.biBitCount / 8;
    }
  }
  return written;
}

HPALETTE CreatePalette(const LOGPALETTE* palette) {
  if (!palette || palette->palVersion != 0x300) return nullptr;
  const PALETTEENTRY* first = palette->palPalEntry;
  // The entries follow the structure in memory, so the caller's block must hold palNumEntries of
  // them. They are copied, and the block can be freed afterwards.
  std::vector<PALETTEENTRY> entries(first, first + palette->palNumEntries);
  return Own(std::make_unique<PaletteObject>(std::move(entries)));
}

// Zero entries agrees with the SIZEPALETTE of 0 from GetDeviceCaps: the devices here have no
// hardware palette.
UINT GetSystemPaletteEntries(HDC, UINT, UINT, PALETTEENTRY*) { return 0; }

HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL) {
  GdiDc* record = DcOf(dc);
  if (!record || !PaletteOf(palette)) return nullptr;
  HPALETTE previous = record->palette;
  // The selection is recorded but does not change how anything is drawn. It does keep DeleteObject
  // from removing the palette until another is selected.
  record->palette = palette;
  return previous;
}

UINT RealizePalette(HDC dc) { return DcOf(dc) ? 0 : static_cast<UINT>(GDI_ERROR); }

int SetStretchBltMode(HDC dc, int mode) {
  GdiDc* record = DcOf(dc);
  if (!record || mode < BLACKONWHITE || mode > HALFTONE) return 0;
  const int previous = record->stretchMode;
  // Of the accepted modes only HALFTONE changes the drawing, by turning on smooth scaling in Blit
  // and StretchDIBits.
  record->stretchMode = mode;
  return previous;
}

int StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSource, int ySource,
                  int sourceWidth, int sourceHeight, const void* bits, const BITMAPINFO* info, UINT usage,
                  DWORD rop) {
  GdiDc* record = DcOf(dc);
  if (!record || record->kind == GdiDc::Kind::kDisplay || !info || usage != DIB_RGB_COLORS || rop != SRCCOPY ||
      destWidth <= 0 || destHeight <= 0 || sourceWidth <= 0 || sourceHeight <= 0)
    return 0;
  if (FaultNow(mfc::test::GdiFault::kStretchDIBits)) return 0;
  const BITMAPINFOHEADER header = ReadBitmapInfoHeader(info);
  const QImage image = DecodeDib(header, static_cast<const std::uint8_t*>(bits));
  if (image.isNull()) return 0;
  // In a bottom-up DIB ySource counts from the bottom, while the decoded image counts from the
  // top: 100 rows, ySource 10 and 30 source rows give top 100 - 10 - 30 = 60.
  const int top = header.biHeight > 0 ? image.height() - ySource - sourceHeight : ySource;
  const QRect target(xDest, yDest, destWidth, destHeight);
  const QRect source(xSource, top, sourceWidth, sourceHeight);

  QPainter own;
  QPainter* painter = &own;
  if (record->kind == GdiDc::Kind::kPrinter) {
    // The pending page must start before painting, or this picture would land on the page just
    // ended. Outside a started document the call returns 0.
    if (!ReadyToDraw(*record->job)) return 0;
    painter = &record->job->painter;
  } else if (!own.begin(record->image.get())) {
    return 0;
  }
  // The printer's painter lives for the whole document, so the scaling hint is undone after each
  // picture.
  painter->save();
  painter->setRenderHint(QPainter::SmoothPixmapTransform, record->stretchMode == HALFTONE);
  painter->drawImage(target, image, source);
  painter->restore();
  // Success is reported as the number of source rows, not of destination rows.
  return sourceHeight;
}

int Escape(HDC dc, int escape, int inSize, const void* in, void* out) {
  GdiDc* record = DcOf(dc);
  if (!record || record->kind != GdiDc::Kind::kPrinter) return 0;
  // An injected failure returns before the job is touched, so the document's state is the same as
  // before the call.
  if (FaultNow(mfc::test::GdiFault::kEscape, escape)) return SP_ERROR;
  return PrinterEscape(dc, *record->job, escape, inSize, in, out);
}

namespace mfc::test {

void ArmGdiFault(GdiFault fault, int escape) {
  // Replaces a fault armed earlier; kNone disarms it. The escape number matters for kEscape alone.
  Hooks().fault = fault;
  Hooks().faultEscape = escape;
}

void SetPrinterBands(int bands, std::function<void(int band)> onBand) {
  // A count of 0 turns banding off, and negative counts are treated as 0. Only printer DCs made
  // after this call pick up the count and the callback.
  Hooks().bands = std::max(0, bands);
  Hooks().onBand = std::move(onBand);
}

}  // namespace mfc::test

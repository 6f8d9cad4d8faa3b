/*
 * Prints a picture of a window on the default printer while a small modeless dialog shows the
 * progress and offers Cancel. The window is captured as a bitmap, the target area is computed from
 * the scaling, and the picture goes out either in the bands the printer asks for or as one page.
 * Both ways draw through StretchBitmapToBand. The abort procedure and the dialog procedure reach
 * the running job through one static state, so only one printing can be under way at a time.
 */
#include "desktop/ui/PrintWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "desktop/ui/TemplateParts.h"
#include "platform/mfc/Resource.h"
#include "platform/mfc/Wnd.h"
#include "platform/win/Profile.h"

namespace {

constexpr size_t kDocumentNameShown = 31;
constexpr DWORD kProfileEntryChars = 64;

// The printing in progress: the procedures the printer and the dialog call know no more than
// their handles, so what they share lives here.
struct PrintingState {
  bool aborted = false;
  HWND dialog = nullptr;
  std::string device;
  std::string port;
};
PrintingState& State() {
  static PrintingState state;
  return state;
}

void DestroyPrintingDialog() {
  // The handle is forgotten before the window goes, so a second call, or one after Cancel, does
  // nothing.
  if (HWND dialog = State().dialog) {
    State().dialog = nullptr;
    DestroyWindow(dialog);
  }
}

bool Intersect(const RECT& a, const RECT& b, RECT* out) {
  *out = RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  // Rectangles that only touch do not count as overlapping: one ending at 100 and one starting at
  // 100 share no pixel.
  return out->left < out->right && out->top < out->bottom;
}

bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// The comma- or blank-separated tokens of `text`, empty ones skipped.
std::vector<std::string> Tokens(const std::string& text) {
  std::vector<std::string> tokens;
  std::string token;
  for (char c : text) {
    if (c == ',' || c == ' ') {
      if (!token.empty()) tokens.push_back(token);
      token.clear();
    } else {
      token += c;
    }
  }
  // The last token has no separator after it and would be lost without this.
  if (!token.empty()) tokens.push_back(token);
  return tokens;
}

// A side of `pixels` pixels scaled by `factor`, rounded; a factor above 0 keeps at least a pixel,
// so that a small scale never prints an empty page.
LONG ScaledLength(double factor, int pixels) {
  // Written as a negated comparison so that a factor that is not a number gives 0 as well.
  if (!(factor > 0) || pixels <= 0) return 0;
  // A factor of 0.001 on 300 pixels gives 0.3, which rounds to 0 and is raised to 1.
  return std::max<LONG>(1, static_cast<LONG>(std::lround(factor * pixels)));
}

int IntEscape(HDC printer, int escape, int value) { return Escape(printer, escape, sizeof value, &value, nullptr); }

// Draws every band the printer asks for; answers the result of the last band, or the failure.
int PrintInBands(HDC printer, const RECT& area, const BITMAPINFO* header, const void* bits) {
  const bool bandInfo = IntEscape(printer, QUERYESCSUPPORT, BANDINFO) > 0;
  int result = kPrintDone;
  // The loop has no limit of its own: it ends on a cancel, a failure or the empty band that the
  // printer sends after the last one.
  for (int count = 1;; ++count) {
    RECT band{};
    const int next = Escape(printer, NEXTBAND, 0, nullptr, &band);
    // A cancelled document ends the bands as well as the empty band that ends the page.
    if (State().aborted) return result;
    if (next < 0) return kPrintBandFailed;
    if (next == 0 || IsEmpty(band)) return result;
    // Graphics and text are both set to TRUE beforehand. A printer without BANDINFO leaves them
    // so, and every band is drawn.
    BANDINFOSTRUCT info{TRUE, TRUE, area};
    if (bandInfo) Escape(printer, BANDINFO, sizeof info, &info, &info);
    char line[64];
    std::snprintf(line, sizeof line, "Printing Band Number %d", count);
    SetDlgItemText(State().dialog, IDC_PRINTING_PROGRESS, line);
    result = StretchBitmapToBand(printer, &area, &band, info.fText, info.fGraphics, header, bits);
    if (result != kPrintDone) return result;
  }
}

}  // namespace

int PrintCapturedWindow(HWND window, short printWhat, short scaling, double xFactor, double yFactor,
                        const char* documentName) {
  if (!window) return kPrintNothingToPrint;
  // The bitmap belongs to this function. PrintBitmapBanded only locks and unlocks it, so it is
  // freed here after success and failure alike.
  HDIB dib = GrabWindowDib(window, printWhat);
  if (!dib) return kPrintCaptureFailed;
  const int result = PrintBitmapBanded(dib, scaling, xFactor, yFactor, documentName);
  FreeDib(dib);
  return result;
}

int PrintBitmapBanded(HDIB dib, short scaling, double xFactor, double yFactor, const char* documentName) {
  if (!dib) return kPrintNothingToPrint;
  auto* header = static_cast<BITMAPINFO*>(GlobalLock(dib));
  if (!header) return kPrintLockFailed;
  const BYTE* bits = DibBits(header);
  HDC printer = OpenDefaultPrinterDC();
  if (!printer) {
    // Only the lock is held at this point, so it is released directly; later exits go through
    // finish.
    GlobalUnlock(dib);
    return kPrintNoPrinter;
  }
  SetStretchBltMode(printer, COLORONCOLOR);
  const BITMAPINFOHEADER info = ReadBitmapInfoHeader(header);
  RECT area{};
  ComputePrintArea(printer, &area, scaling, xFactor, yFactor, info.biWidth, info.biHeight);

  const std::string name = documentName ? documentName : "";
  // Must come after OpenDefaultPrinterDC, because the dialog shows the device and port that it
  // stored as soon as it is created.
  State().dialog = CreateDialog(AfxGetInstanceHandle(), kPrintingTemplate, GetFocus(), PrintingDialogProc);
  SetDlgItemText(State().dialog, IDC_PRINTING_DOCUMENT,
                 ("Printing '" + name.substr(0, kDocumentNameShown) + "'").c_str());
  // The state outlives each printing, so the mark of an earlier cancel has to be cleared before
  // the abort procedure is first asked.
  State().aborted = false;

  // Every exit from here on goes through this, so the dialog, the printer context and the lock are
  // released once each. The lock goes last because header and bits point into the locked memory.
  auto finish = [&](int result) {
    DestroyPrintingDialog();
    DeleteDC(printer);
    GlobalUnlock(dib);
    return result;
  };
  // The abort procedure has to be in place before STARTDOC, or Cancel could not reach the
  // document.
  if (Escape(printer, SETABORTPROC, 0, reinterpret_cast<const void*>(&PrintAbortPump), nullptr) < 0)
    return finish(kPrintAbortProcFailed);
  if (Escape(printer, STARTDOC, static_cast<int>(name.size()), name.c_str(), nullptr) < 0)
    return finish(kPrintStartDocFailed);

  int result = kPrintDone;
  // With bands, the request that returns the empty band also ends the page, so only the other
  // branch sends NEWFRAME.
  if (IntEscape(printer, QUERYESCSUPPORT, NEXTBAND) > 0) {
    result = PrintInBands(printer, area, header, bits);
    if (result != kPrintDone) return finish(result);
  } else {
    SetDlgItemText(State().dialog, IDC_PRINTING_PROGRESS, "Sending bitmap to printer...");
    // The area serves as its own band, so the whole picture is drawn in one call.
    result = StretchBitmapToBand(printer, &area, &area, 1, 1, header, bits);
    if (result != kPrintDone) return finish(result);
    // A page that fails because of a cancel is not an error; the answer is then still kPrintDone.
    if (Escape(printer, NEWFRAME, 0, nullptr, nullptr) < 0 && !State().aborted) return finish(kPrintEndPageFailed);
  }
  // After a cancel the printer has dropped the document already.
  if (!State().aborted && Escape(printer, ENDDOC, 0, nullptr, nullptr) < 0) return finish(kPrintEndDocFailed);
  return finish(result);
}

void ComputePrintArea(HDC printer, RECT* area, short scaling, double xFactor, double yFactor, int bitmapWidth,
                      int bitmapHeight) {
  if (!printer || !area) return;
  const int pageWidth = GetDeviceCaps(printer, HORZRES);
  const int pageHeight = GetDeviceCaps(printer, VERTRES);
  const int pixelsX = GetDeviceCaps(printer, LOGPIXELSX);
  const int pixelsY = GetDeviceCaps(printer, LOGPIXELSY);
  switch (scaling) {
    // Fills the page width and keeps the proportions, even where the two resolutions differ. An
    // 800 by 600 bitmap on a page 2400 wide at 300 by 300 dots per inch becomes 300 * 2400 * 600 /
    // (300 * 800) = 1800 high; at 300 by 600 it becomes 3600. A bitmap without width gives height
    // 0 and not a division by zero.
    case kScaleBestFit: {
      const double across = static_cast<double>(pixelsX) * bitmapWidth;
      const int height = across > 0 ? static_cast<int>(static_cast<double>(pixelsY) * pageWidth * bitmapHeight / across) : 0;
      *area = RECT{0, 0, pageWidth, height};
      break;
    }
    case kScaleCustom:
      *area = RECT{0, 0, ScaledLength(xFactor, bitmapWidth), ScaledLength(yFactor, bitmapHeight)};
      break;
    // Any other scaling stretches the picture over the whole page without keeping its proportions.
    default:
      *area = RECT{0, 0, pageWidth, pageHeight};
      break;
  }
}

int StretchBitmapToBand(HDC printer, const RECT* area, const RECT* band, int, int graphicsFlag,
                        const BITMAPINFO* header, const void* bits) {
  // Some printers send separate bands for text; the picture has nothing to draw in those.
  if (!graphicsFlag) return kPrintDone;
  RECT part{};
  if (!Intersect(*area, *band, &part)) return kPrintDone;
  const BITMAPINFOHEADER info = ReadBitmapInfoHeader(header);
  const double xScale = static_cast<double>(area->right - area->left) / info.biWidth;
  const double yScale = static_cast<double>(area->bottom - area->top) / info.biHeight;
  // Maps the printed part back to bitmap pixels. With a 400 by 300 bitmap on an 800 by 600 area
  // the scale is 2, so a band from 100 to 200 takes the rows from 50 up to, but not including,
  // 100. The end is computed from the rounded start to keep the two consistent.
  const int sourceX = static_cast<int>((part.left - area->left) / xScale + 0.5);
  const int sourceTop = static_cast<int>((part.top - area->top) / yScale + 0.5);
  const int sourceEnd = static_cast<int>((part.bottom - part.top) / yScale + sourceTop + 0.5);
  const int sourceWidth = static_cast<int>((part.right - part.left) / xScale + sourceX + 0.5) - sourceX;
  // A sliver of a band thinner than half a bitmap pixel holds no source row or column.
  if (sourceWidth <= 0 || sourceEnd <= sourceTop) return kPrintDone;
  // The rows of the bitmap count from the bottom, so the source starts at height minus end: 300 -
  // 100 = 200 in the example above.
  const int lines = StretchDIBits(printer, part.left, part.top, part.right - part.left, part.bottom - part.top, sourceX,
                                  info.biHeight - sourceEnd, sourceWidth, sourceEnd - sourceTop, bits, header,
                                  DIB_RGB_COLORS, SRCCOPY);
  return lines == 0 || lines == GDI_ERROR ? kPrintBandFailed : kPrintDone;
}

HDC OpenDefaultPrinterDC() {
  char entry[kProfileEntryChars + 1] = {};
  // The entry has the form device,driver,port. From "Office Printer,winspool,Ne00:" come the
  // device "Office Printer", the driver "winspool" and the port "Ne00:". Only the part after the
  // first comma is split, so blanks in the device name survive. No entry, or one with a part
  // missing, answers null.
  GetProfileString("windows", "device", "", entry, sizeof entry);
  const std::string text = entry;
  const size_t comma = text.find(',');
  if (comma == std::string::npos || comma == 0) return nullptr;
  const std::vector<std::string> rest = Tokens(text.substr(comma + 1));
  if (rest.size() < 2) return nullptr;
  State().device = text.substr(0, comma);
  State().port = rest[1];
  return CreateDC(rest[0].c_str(), State().device.c_str(), State().port.c_str(), nullptr);
}

// Called by the printing system during the job. It handles the waiting messages without blocking,
// which is what keeps the Cancel button working, and answers FALSE to stop the job. The cancel
// mark is tested before each message, so nothing more is taken from the queue after a cancel.
BOOL PrintAbortPump(HDC, int) {
  MSG msg{};
  while (!State().aborted && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (!State().dialog || !IsDialogMessage(State().dialog, &msg)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
  return State().aborted ? FALSE : TRUE;
}

INT_PTR PrintingDialogProc(HWND dialog, UINT message, WPARAM, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      const std::string line = "on " + State().device + " on " + State().port;
      SetDlgItemText(dialog, IDC_PRINTING_PRINTER, line.c_str());
      SetFocus(GetDlgItem(dialog, IDC_PRINTING_CANCEL));
      return TRUE;
    }
    // Any command counts as a cancel, Escape included. The shared handle is dropped before the
    // window is destroyed, so finish does not destroy it again and the message pump no longer uses
    // it.
    case WM_COMMAND:
      State().aborted = true;
      if (State().dialog == dialog) State().dialog = nullptr;
      DestroyWindow(dialog);
      return TRUE;
    default:
      return FALSE;
  }
}

DialogTemplate PrintingDialogTemplate() {
  DialogTemplate t;
  t.name = kPrintingTemplate;
  t.caption = "Printing Trimvantage Window";
  t.cx = 231;
  t.cy = 82;
  t.fontName = "MS Shell Dlg";
  // A modeless dialog is not shown by its creation alone, hence WS_VISIBLE.
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE;
  t.controls.push_back(Control(IDC_PRINTING_FRAME, WC_BUTTON, "", 7, 4, 217, 52, kChild | BS_GROUPBOX));
  // SS_NOPREFIX shows an ampersand in a document name as typed and not as an underline.
  t.controls.push_back(Control(IDC_PRINTING_DOCUMENT, WC_STATIC, "Printing", 12, 14, 207, 9, kChild | SS_CENTER | SS_NOPREFIX));
  t.controls.push_back(Control(IDC_PRINTING_PRINTER, WC_STATIC, "on printer", 12, 27, 207, 9, kChild | SS_CENTER | SS_NOPREFIX));
  t.controls.push_back(Control(IDC_PRINTING_PROGRESS, WC_STATIC, "Spooling", 12, 40, 207, 9, kChild | SS_CENTER | SS_NOPREFIX));
  t.controls.push_back(
      Control(IDC_PRINTING_CANCEL, WC_BUTTON, "Cancel", 90, 62, 50, 14, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON));
  return t;
}

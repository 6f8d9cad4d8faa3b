// Printing a picture of a window on the default printer: the window (whole, or only its client
// area) is captured from the screen as a DIB (Dibutil.h) and printed scaled to the page width
// (best fit: the height follows, and may run past the page), stretched over the page, or scaled
// by a custom factor (1: a printer pixel for each pixel of the window) from the page's top-left
// corner. Printing goes through the printer escapes, band by band when the printer prints in
// bands, and shows the modeless "PRINTING" dialog, whose Cancel stops the document after the
// current band: nothing is printed then.
//
// The default printer is the profile value "windows"/"device" (win.ini in the Windows folder) in
// the form "device,driver,port". The routines answer the result codes below and show nothing.
#pragma once

#include <string>

#include "desktop/ui/Dibutil.h"
#include "platform/mfc/Dialog.h"
#include "platform/mfc/DialogProc.h"

// What is printed, and how it is scaled.
inline constexpr short kPrintWholeWindow = 1;
inline constexpr short kPrintClientArea = 2;
inline constexpr short kScaleBestFit = 1;
inline constexpr short kScaleStretchToPage = 2;
inline constexpr short kScaleCustom = 3;

// Result codes of printing.
inline constexpr int kPrintDone = 0;
inline constexpr int kPrintLockFailed = 3;
inline constexpr int kPrintNoPrinter = 6;
inline constexpr int kPrintBandFailed = 9;
inline constexpr int kPrintStartDocFailed = 11;
inline constexpr int kPrintAbortProcFailed = 13;
inline constexpr int kPrintEndPageFailed = 15;
inline constexpr int kPrintEndDocFailed = 17;
inline constexpr int kPrintNothingToPrint = 20;
inline constexpr int kPrintCaptureFailed = 21;

// The print options the print command and the options dialog share.
struct PrintOptions {
  short what = kPrintWholeWindow;
  short scaling = kScaleBestFit;
  float customScale = 0;
};

// The PRINTING dialog's template (known by its name) and its controls.
inline constexpr char kPrintingTemplate[] = "PRINTING";
inline constexpr int IDC_PRINTING_FRAME = 1170;
inline constexpr int IDC_PRINTING_CANCEL = 1171;
inline constexpr int IDC_PRINTING_DOCUMENT = 401;
inline constexpr int IDC_PRINTING_PRINTER = 402;
inline constexpr int IDC_PRINTING_PROGRESS = 403;
DialogTemplate PrintingDialogTemplate();

// Captures the window and prints it; the factors matter only for kScaleCustom.
[[nodiscard]] int PrintCapturedWindow(HWND window, short printWhat, short scaling, double xFactor, double yFactor,
                                      const char* documentName);
// Prints the packed DIB (which stays the caller's).
[[nodiscard]] int PrintBitmapBanded(HDIB dib, short scaling, double xFactor, double yFactor, const char* documentName);
// The area of the page the bitmap covers, in printer pixels; the custom factors for x and y
// matter only for kScaleCustom, where a factor above 0 covers at least one pixel. Without a
// printer the area is left alone.
void ComputePrintArea(HDC printer, RECT* area, short scaling, double xFactor, double yFactor, int bitmapWidth,
                      int bitmapHeight);
// Draws the part of the bitmap stretched over `area` that falls into `band`: kPrintDone, or
// kPrintBandFailed when the printer refused it.
[[nodiscard]] int StretchBitmapToBand(HDC printer, const RECT* area, const RECT* band, int textFlag, int graphicsFlag,
                                      const BITMAPINFO* header, const void* bits);
// The DC of the default printer, null when the profile names none or it cannot be made.
HDC OpenDefaultPrinterDC();
// The abort procedure given to the printer: lets waiting input reach the windows (so the
// PRINTING dialog's Cancel works) and answers whether printing may go on.
BOOL PrintAbortPump(HDC printer, int error);
INT_PTR PrintingDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Dialogs run by a procedure: the modal run with its parameter and result, the calls by handle on
// its controls, F1 as WM_HELP, the WinHelp stand-in, and a picture static given loaded bitmaps
// with the 3-D greys mapped.
#include "platform/mfc/DialogProc.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <vector>

#include "platform/mfc/Bitmap.h"
#include "platform/mfc/Colors.h"
#include "platform/mfc/Controls.h"
#include "platform/mfc/GdiCalls.h"
#include "platform/mfc/GdiInternals.h"
#include "platform/mfc/TestDriver.h"
#include "platform/mfc/WndInternals.h"

namespace mfc::test {
namespace {

// kMissingTemplate is deliberately never registered, to exercise the failing run. The two radio
// ids are consecutive because CheckRadioButton takes a first and a last id.
enum : int { kProcTemplate = 9101, kMissingTemplate = 9199, kRadio1 = 1201, kRadio2 = 1202, kCheck = 1203, kPicture = 1204 };
constexpr UINT kBitmapWithGreys = 226;

// WS_GROUP on the first radio button and again on the check box bounds the radio group, so
// choosing "Two" clears "One" and leaves "Keep" alone. The static's text "#226" names a bitmap by
// its resource number.
void RegisterProcTemplate() {
  DialogTemplate t;
  t.id = kProcTemplate;
  t.caption = "Procedure";
  t.cx = 160;
  t.cy = 70;
  const DWORD child = WS_CHILD | WS_VISIBLE;
  t.controls = {Control(kRadio1, WC_BUTTON, "One", 7, 7, 30, 10, child | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON),
                Control(kRadio2, WC_BUTTON, "Two", 7, 19, 30, 10, child | BS_AUTORADIOBUTTON),
                Control(kCheck, WC_BUTTON, "Keep", 7, 31, 32, 10, child | WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX),
                Control(kPicture, WC_STATIC, "#226", 80, 7, 20, 20, child | SS_BITMAP),
                Control(IDOK, WC_BUTTON, "OK", 103, 50, 50, 14, child | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON),
                Control(IDCANCEL, WC_BUTTON, "Cancel", 48, 50, 50, 14, child | WS_TABSTOP)};
  RegisterDialogTemplate(t);
}

// What the dialog procedure saw. The procedure is a plain function and cannot capture a test's
// locals, so this lives in a static, and a test must reset it before running a dialog.
struct Seen {
  std::vector<UINT> messages;
  LPARAM initParameter = 0;
};
Seen& TheSeen() {
  static Seen seen;
  return seen;
}

// Returns TRUE for what it handles and FALSE for the rest. Its checks run inside the modal loop,
// between the robot's steps, and it hands the result out through EndDialog.
INT_PTR RecordingProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  TheSeen().messages.push_back(message);
  switch (message) {
    case WM_INITDIALOG:
      TheSeen().initParameter = lParam;
      EXPECT_TRUE(CheckRadioButton(dialog, kRadio1, kRadio2, kRadio1));
      // EnableWindow answers whether the window was disabled before, so FALSE here means the check
      // box had been enabled. It stays disabled until the OK branch looks at it again.
      EXPECT_FALSE(EnableWindow(GetDlgItem(dialog, kCheck), FALSE));
      return TRUE;
    case WM_HELP:
      WinHelp(dialog, "C:\\Help\\test.hlp", HELP_CONTEXT, 42);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, kCheck)));
        // The result carries the radio state: 7 + 1 = 8 with "Two" checked, and 7 with "One". The
        // second EndDialog must fail and leave that result alone, or the caller would get 3.
        EXPECT_TRUE(EndDialog(dialog, 7 + static_cast<INT_PTR>(IsDlgButtonChecked(dialog, kRadio2))));
        EXPECT_FALSE(EndDialog(dialog, 3)) << "already ended";
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

TEST(DialogProcTest, ModalRunPassesItsParameterAndAnswersWhatTheProcedureEndedWith) {
  RegisterProcTemplate();
  TheSeen() = {};
  // The list of help requests is shared state, and the test later expects exactly one entry.
  HelpRequests().clear();
  Driver driver;
  // Queued before the dialog exists, because DialogBoxParam does not return until the dialog has
  // ended.
  driver.QueueDialog([](DialogRobot& r) {
    EXPECT_EQ(r.Dialog().IsDlgButtonChecked(kRadio1), 1u);
    r.Click(kRadio2);
    EXPECT_EQ(r.Dialog().IsDlgButtonChecked(kRadio2), 1u);
    EXPECT_EQ(r.Dialog().IsDlgButtonChecked(kRadio1), 0u);
    r.PressKey(VK_F1);
    r.Click(IDOK);
  });
  // Only the address matters: it is a value the procedure can receive solely by having it passed
  // through to WM_INITDIALOG.
  int parameter = 0;
  EXPECT_EQ(DialogBoxParam(nullptr, MAKEINTRESOURCE(kProcTemplate), nullptr, RecordingProc,
                           reinterpret_cast<LPARAM>(&parameter)),
            8);
  EXPECT_TRUE(driver.Errors().empty());
  EXPECT_EQ(TheSeen().initParameter, reinterpret_cast<LPARAM>(&parameter));
  ASSERT_EQ(HelpRequests().size(), 1u);
  EXPECT_EQ(HelpRequests()[0].file, "C:\\Help\\test.hlp");
  EXPECT_EQ(HelpRequests()[0].command, HELP_CONTEXT);
  EXPECT_EQ(HelpRequests()[0].data, 42u);

  // A template that cannot be found gives -1, which differs from the results the procedure can end
  // with.
  EXPECT_EQ(DialogBoxParam(nullptr, MAKEINTRESOURCE(kMissingTemplate), nullptr, RecordingProc, 0), -1);
  EXPECT_FALSE(EndDialog(nullptr, 1));
}

TEST(DialogProcTest, PictureStaticShowsTheBitmapsItIsGivenAndHandsBackTheOneBefore) {
  RegisterProcTemplate();
  // A modeless dialog returns at once, so the test can work on its controls directly and has to
  // destroy it itself at the end. The procedure handles nothing, which leaves the messages to
  // their default treatment.
  HWND dialog = CreateDialog(nullptr, MAKEINTRESOURCE(kProcTemplate), nullptr,
                             [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; });
  ASSERT_NE(dialog, nullptr);

  // The same resource is loaded twice, with and without the colour mapping, so the two handles
  // have pictures that can be told apart by their pixels.
  auto first = static_cast<HBITMAP>(LoadImage(nullptr, MAKEINTRESOURCE(kBitmapWithGreys), IMAGE_BITMAP, 0, 0, LR_LOADMAP3DCOLORS));
  auto second = static_cast<HBITMAP>(LoadImage(nullptr, MAKEINTRESOURCE(kBitmapWithGreys), IMAGE_BITMAP, 0, 0, 0));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(LoadImage(nullptr, MAKEINTRESOURCE(227), IMAGE_BITMAP, 0, 0, 0), nullptr);

  // Only the three greys change, each into its 3-D colour (the conduit's tests show a picture
  // with greys mapped).
  const QImage drawn = LoadBitmapResource(kBitmapWithGreys).convertToFormat(QImage::Format_RGB32);
  const QImage mapped = *CBitmap::FromHandle(first)->Image();
  const QImage plain = *CBitmap::FromHandle(second)->Image();
  ASSERT_EQ(mapped.size(), drawn.size());
  EXPECT_EQ(plain, drawn);
  for (int y = 0; y < drawn.height(); ++y) {
    for (int x = 0; x < drawn.width(); ++x) {
      // QImage::pixel returns an opaque alpha in the top byte, so 0xFFC0C0C0 is masked to 0xC0C0C0
      // for the comparison. `expected` keeps its alpha, because it is compared with a full pixel.
      const QRgb was = drawn.pixel(x, y) & 0xFFFFFF;
      QRgb expected = drawn.pixel(x, y);
      // Each test looks at the original colour and not at `expected`, so a grey is mapped once at
      // most, even if a system colour happens to equal one of the other greys.
      if (was == 0xC0C0C0) expected = ToQColor(GetSysColor(COLOR_3DFACE)).rgb();
      if (was == 0x808080) expected = ToQColor(GetSysColor(COLOR_3DSHADOW)).rgb();
      if (was == 0xDFDFDF) expected = ToQColor(GetSysColor(COLOR_3DLIGHT)).rgb();
      ASSERT_EQ(mapped.pixel(x, y), expected) << x << "," << y;
    }
  }

  auto* label = qobject_cast<QLabel*>(CWnd::FromHandle(GetDlgItem(dialog, kPicture))->GetWidget());
  ASSERT_NE(label, nullptr);
  // STM_SETIMAGE answers with the handle set before, so the replies run 0, `first`, `second` as
  // the picture is replaced and finally cleared.
  EXPECT_EQ(SendDlgItemMessage(dialog, kPicture, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(first)), 0)
      << "the template's own picture is no bitmap of the caller's";
  EXPECT_EQ(label->pixmap().toImage().convertToFormat(QImage::Format_RGB32), mapped);
  EXPECT_EQ(SendDlgItemMessage(dialog, kPicture, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(second)),
            reinterpret_cast<LRESULT>(first));
  EXPECT_EQ(SendDlgItemMessage(dialog, kPicture, STM_GETIMAGE, IMAGE_BITMAP, 0), reinterpret_cast<LRESULT>(second));
  // The handles stay with the caller: the static gives the old one back and the test deletes it.
  // `first` is no longer shown, and deleting it must not disturb the picture of `second`.
  EXPECT_TRUE(DeleteObject(first));
  EXPECT_EQ(label->pixmap().toImage().convertToFormat(QImage::Format_RGB32), plain) << "a copy of the pixels";
  EXPECT_EQ(SendDlgItemMessage(dialog, kPicture, STM_SETIMAGE, IMAGE_BITMAP, 0), reinterpret_cast<LRESULT>(second));
  EXPECT_TRUE(label->pixmap().isNull());
  EXPECT_TRUE(DeleteObject(second));
  // No control has this id, so there is nothing to send the message to and the answer is 0.
  EXPECT_EQ(SendDlgItemMessage(dialog, 9999, STM_SETIMAGE, IMAGE_BITMAP, 0), 0);

  EXPECT_TRUE(SetWindowText(dialog, "Renamed"));
  std::string caption;
  CWnd::FromHandle(dialog)->GetWindowText(caption);
  EXPECT_EQ(caption, "Renamed");
  EXPECT_TRUE(DestroyWindow(dialog));
}

}  // namespace
}  // namespace mfc::test

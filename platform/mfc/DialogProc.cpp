/*
 * Runs dialogs whose behaviour sits in a plain callback on top of CDialog, and lets callers work
 * on windows through bare handles. ProcDialog passes initialisation, commands and F1 to the
 * callback. A modal dialog lives only as long as the DialogBoxParamA call, while a modeless one is
 * owned by the Dialogs() list. Modeless ones go in two steps: DestroyWindow marks and hides the
 * dialog, then ReleaseEndedDialogs destroys its window and frees the object. Most other functions
 * look up the CWnd of a handle and forward to it, with a fixed answer when there is none.
 */
#include "platform/mfc/DialogProc.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QTimer>
#include <QVariant>
#include <algorithm>
#include <memory>
#include <vector>

#include "platform/mfc/Bitmap.h"
#include "platform/mfc/GdiInternals.h"
#include "platform/mfc/WidgetInternals.h"
#include "platform/mfc/WndInternals.h"

namespace {

class ProcDialog : public CDialog {
 public:
  ProcDialog(const char* templateName, CWnd* owner, DLGPROC procedure, LPARAM parameter)
      : CDialog(templateName, owner), m_procedure(procedure), m_parameter(parameter) {}
  ProcDialog(UINT templateId, CWnd* owner, DLGPROC procedure, LPARAM parameter)
      : CDialog(templateId, owner), m_procedure(procedure), m_parameter(parameter) {}

  // The base class runs first and its answer is dropped; the procedure's answer is the one
  // returned.
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    return m_procedure(m_hWnd, WM_INITDIALOG, 0, m_parameter) ? TRUE : FALSE;
  }
  // The procedure sees each command first; only when it answers 0 does CDialog act on it.
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (m_procedure(m_hWnd, WM_COMMAND, wParam, lParam)) return TRUE;
    return CDialog::OnCommand(wParam, lParam);
  }
  // F1 stops here whatever the procedure answers, so CDialog never sees that key press.
  BOOL PreTranslateMessage(MSG* msg) override {
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_F1) {
      m_procedure(m_hWnd, WM_HELP, 0, 0);
      return TRUE;
    }
    return CDialog::PreTranslateMessage(msg);
  }
  // Hidden at once; the window goes when the call that ended it (often a click of one of its
  // own buttons) has returned.
  void End() {
    // Set before hiding, so code that runs while the widget hides already finds the dialog ended.
    m_ending = true;
    if (QWidget* widget = GetWidget()) widget->hide();
  }
  bool Ending() const { return m_ending; }

 private:
  // Never null: CreateDialogA and DialogBoxParamA refuse a null procedure, so the calls above need
  // no test.
  DLGPROC m_procedure;
  LPARAM m_parameter;
  bool m_ending = false;
};

// A template named by MAKEINTRESOURCE is known by its id.
UINT TemplateIdOf(const char* templateName) {
  // The pointer's value is the id and is never dereferenced: MAKEINTRESOURCE(130) gives 130. Valid
  // only after IS_INTRESOURCE has said yes.
  return static_cast<UINT>(reinterpret_cast<std::uintptr_t>(templateName));
}

std::unique_ptr<ProcDialog> MakeProcDialog(const char* templateName, CWnd* owner, DLGPROC procedure,
                                           LPARAM parameter) {
  // Tested before the pointer is used as text, since reading a string at an address such as 130
  // would crash.
  if (IS_INTRESOURCE(templateName))
    return std::make_unique<ProcDialog>(TemplateIdOf(templateName), owner, procedure, parameter);
  return std::make_unique<ProcDialog>(templateName, owner, procedure, parameter);
}

// The pixels a picture static shows and the bitmap they came from.
constexpr const char* kPropImage = "tvImage";

// The dialogs made here, until their windows are gone.
std::vector<std::unique_ptr<ProcDialog>>& Dialogs() {
  // Never freed, so no dialog left in the list is destroyed during static destruction, when the
  // QApplication may be gone.
  static auto* dialogs = new std::vector<std::unique_ptr<ProcDialog>>;
  return *dialogs;
}

// Works in two passes: the first destroys the windows of ended dialogs, the second frees every
// object without a window. That also collects a dialog whose window went without End.
void ReleaseEndedDialogs() {
  auto& dialogs = Dialogs();
  for (auto& dialog : dialogs)
    if (dialog->Ending() && dialog->m_hWnd) dialog->DestroyWindow();
  dialogs.erase(std::remove_if(dialogs.begin(), dialogs.end(), [](const auto& d) { return !d->m_hWnd; }),
                dialogs.end());
}

// Null both for a handle without a window and for a window that is not a ProcDialog.
ProcDialog* ProcDialogOf(HWND window) { return dynamic_cast<ProcDialog*>(CWnd::FromHandle(window)); }

}  // namespace

HWND CreateDialogA(HINSTANCE, const char* templateName, HWND owner, DLGPROC procedure) {
  ReleaseEndedDialogs();
  if (!templateName || !procedure) return nullptr;
  auto dialog = MakeProcDialog(templateName, nullptr, procedure, 0);
  const BOOL created = IS_INTRESOURCE(templateName) ? dialog->Create(TemplateIdOf(templateName), CWnd::FromHandle(owner))
                                                    : dialog->Create(templateName, CWnd::FromHandle(owner));
  if (!created) return nullptr;
  // Read before the move, which leaves the local pointer empty.
  HWND handle = dialog->m_hWnd;
  Dialogs().push_back(std::move(dialog));
  return handle;
}

INT_PTR DialogBoxParamA(HINSTANCE, const char* templateName, HWND owner, DLGPROC procedure, LPARAM parameter) {
  if (!templateName || !procedure) return -1;
  CWnd* ownerWnd = CWnd::FromHandle(owner);
  // The owner handle may be that of a control or page, so its top-level window is taken.
  if (ownerWnd) ownerWnd = ownerWnd->GetTopLevelParent();
  std::unique_ptr<ProcDialog> dialog = MakeProcDialog(templateName, ownerWnd, procedure, parameter);
  return dialog->DoModal();
}

BOOL EndDialog(HWND window, INT_PTR result) {
  ProcDialog* dialog = ProcDialogOf(window);
  // A second call answers FALSE, so the first result stands. The result must fit an int, as the
  // cast below narrows it.
  if (!dialog || !dialog->IsModal() || dialog->IsEnded()) return FALSE;
  dialog->CDialog::EndDialog(static_cast<int>(result));
  return TRUE;
}

BOOL DestroyWindow(HWND window) {
  if (ProcDialog* dialog = ProcDialogOf(window)) {
    if (dialog->Ending()) return FALSE;
    dialog->End();
    // The zero timer fires from the event loop, after the handler that called this has returned.
    // One sweep takes all ended dialogs, so a later timer may find nothing to do.
    QTimer::singleShot(0, qApp, []() { ReleaseEndedDialogs(); });
    return TRUE;
  }
  CWnd* wnd = CWnd::FromHandle(window);
  return wnd ? wnd->DestroyWindow() : FALSE;
}

BOOL IsWindow(HWND window) {
  ProcDialog* dialog = ProcDialogOf(window);
  // An ended dialog may still have its window until the sweep, so its flag decides rather than the
  // handle lookup.
  return (dialog ? !dialog->Ending() : CWnd::FromHandle(window) != nullptr) ? TRUE : FALSE;
}

HWND GetDlgItem(HWND dialog, int id) {
  CWnd* wnd = CWnd::FromHandle(dialog);
  CWnd* item = wnd ? wnd->GetDlgItem(id) : nullptr;
  return item ? item->m_hWnd : nullptr;
}

BOOL SetDlgItemTextA(HWND dialog, int id, const char* text) {
  CWnd* wnd = CWnd::FromHandle(dialog);
  // The control is looked up first so that a missing one can be reported as FALSE.
  if (!wnd || !wnd->GetDlgItem(id)) return FALSE;
  wnd->SetDlgItemText(id, text ? text : "");
  return TRUE;
}

BOOL SetWindowTextA(HWND window, const char* text) {
  CWnd* wnd = CWnd::FromHandle(window);
  if (!wnd) return FALSE;
  wnd->SetWindowText(text ? text : "");
  return TRUE;
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  CWnd* wnd = CWnd::FromHandle(dialog);
  if (!wnd || !wnd->GetDlgItem(id)) return FALSE;
  wnd->CheckDlgButton(id, check);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  CWnd* wnd = CWnd::FromHandle(dialog);
  // An unknown dialog answers 0, the same as an unchecked button.
  return wnd ? wnd->IsDlgButtonChecked(id) : 0u;
}

BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId) {
  CWnd* wnd = CWnd::FromHandle(dialog);
  if (!wnd) return FALSE;
  wnd->CheckRadioButton(firstId, lastId, checkId);
  return TRUE;
}

BOOL EnableWindow(HWND window, BOOL enable) {
  CWnd* wnd = CWnd::FromHandle(window);
  // FALSE for an unknown handle looks the same as a window that was enabled before.
  return wnd ? wnd->EnableWindow(enable) : FALSE;
}

BOOL IsWindowEnabled(HWND window) {
  CWnd* wnd = CWnd::FromHandle(window);
  return wnd ? wnd->IsWindowEnabled() : FALSE;
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  CWnd* wnd = CWnd::FromHandle(dialog);
  CWnd* item = wnd ? wnd->GetDlgItem(id) : nullptr;
  if (!item) return 0;
  auto* picture = qobject_cast<QLabel*>(item->GetWidget());
  // The static's type is a number within the masked bits, not a flag, so it is compared whole.
  const bool isPicture = picture && (mfc::WidgetStyle(picture) & SS_TYPEMASK) == SS_BITMAP;
  if (isPicture && (message == STM_SETIMAGE || message == STM_GETIMAGE)) {
    // An unset property reads as 0, so the first set answers 0. Setting A, then B answers 0, then
    // A; a get now answers B.
    const auto previous = static_cast<LRESULT>(picture->property(kPropImage).value<quintptr>());
    // Setting another image type answers 0 and leaves the picture as it is.
    if (message == STM_GETIMAGE || wParam != IMAGE_BITMAP) return message == STM_GETIMAGE ? previous : 0;
    auto* bitmap = lParam ? CBitmap::FromHandle(reinterpret_cast<HBITMAP>(lParam)) : nullptr;
    std::shared_ptr<QImage> image = bitmap ? bitmap->Image() : nullptr;
    // A null handle and a bitmap without pixels both clear the picture, and the widget then keeps
    // its size.
    if (image) {
      picture->setPixmap(QPixmap::fromImage(*image));
      picture->resize(image->size());
    } else {
      picture->setPixmap(QPixmap());
    }
    // The handle is kept only when pixels were found, so a get after clearing answers 0.
    picture->setProperty(kPropImage, QVariant::fromValue<quintptr>(image ? static_cast<quintptr>(lParam) : 0));
    return previous;
  }
  return item->SendMessage(message, wParam, lParam);
}

BOOL WinHelpA(HWND, const char* helpFile, UINT command, ULONG_PTR data) {
  mfc::HelpRequests().push_back({helpFile ? helpFile : "", command, data});
  return TRUE;
}

std::vector<mfc::HelpRequest>& mfc::HelpRequests() {
  static auto* requests = new std::vector<HelpRequest>;
  return *requests;
}

HWND GetFocus() {
  CWnd* focus = CWnd::GetFocus();
  return focus ? focus->m_hWnd : nullptr;
}

HWND SetFocus(HWND window) {
  // Read before the change. An unknown handle moves no focus but still gets the current holder as
  // answer.
  HWND previous = GetFocus();
  if (CWnd* wnd = CWnd::FromHandle(window)) wnd->SetFocus();
  return previous;
}

// FALSE tells the caller's loop to translate and dispatch the message itself.
BOOL IsDialogMessageA(HWND, MSG*) { return FALSE; }

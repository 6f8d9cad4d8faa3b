#include "platform/mfc/DialogProc.h"

#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/mfc/WndInternals.h"

namespace {

class ProcDialog : public CDialog {
 public:
  explicit ProcDialog(DLGPROC procedure) : m_procedure(procedure) {}

  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    return m_procedure(m_hWnd, WM_INITDIALOG, 0, 0) ? TRUE : FALSE;
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (m_procedure(m_hWnd, WM_COMMAND, wParam, lParam)) return TRUE;
    return CDialog::OnCommand(wParam, lParam);
  }
  // Hidden at once; the window goes when the call that ended it (often a click of one of its
  // own buttons) has returned.
  void End() {
    m_ending = true;
    if (QWidget* widget = GetWidget()) widget->hide();
  }
  bool Ending() const { return m_ending; }

 private:
  DLGPROC m_procedure;
  bool m_ending = false;
};

// The dialogs made here, until their windows are gone.
std::vector<std::unique_ptr<ProcDialog>>& Dialogs() {
  static auto* dialogs = new std::vector<std::unique_ptr<ProcDialog>>;
  return *dialogs;
}

void ReleaseEndedDialogs() {
  auto& dialogs = Dialogs();
  for (auto& dialog : dialogs)
    if (dialog->Ending() && dialog->m_hWnd) dialog->DestroyWindow();
  dialogs.erase(std::remove_if(dialogs.begin(), dialogs.end(), [](const auto& d) { return !d->m_hWnd; }),
                dialogs.end());
}

ProcDialog* ProcDialogOf(HWND window) { return dynamic_cast<ProcDialog*>(CWnd::FromHandle(window)); }

}  // namespace

HWND CreateDialogA(HINSTANCE, const char* templateName, HWND owner, DLGPROC procedure) {
  ReleaseEndedDialogs();
  if (!templateName || !procedure) return nullptr;
  auto dialog = std::make_unique<ProcDialog>(procedure);
  // A template registered by id comes as MAKEINTRESOURCE(id), which is no text.
  const BOOL created =
      IS_INTRESOURCE(templateName)
          ? dialog->Create(static_cast<UINT>(reinterpret_cast<std::uintptr_t>(templateName)), CWnd::FromHandle(owner))
          : dialog->Create(templateName, CWnd::FromHandle(owner));
  if (!created) return nullptr;
  HWND handle = dialog->m_hWnd;
  Dialogs().push_back(std::move(dialog));
  return handle;
}

BOOL DestroyWindow(HWND window) {
  if (ProcDialog* dialog = ProcDialogOf(window)) {
    if (dialog->Ending()) return FALSE;
    dialog->End();
    QTimer::singleShot(0, qApp, []() { ReleaseEndedDialogs(); });
    return TRUE;
  }
  CWnd* wnd = CWnd::FromHandle(window);
  return wnd ? wnd->DestroyWindow() : FALSE;
}

BOOL IsWindow(HWND window) {
  ProcDialog* dialog = ProcDialogOf(window);
  return (dialog ? !dialog->Ending() : CWnd::FromHandle(window) != nullptr) ? TRUE : FALSE;
}

HWND GetDlgItem(HWND dialog, int id) {
  CWnd* wnd = CWnd::FromHandle(dialog);
  CWnd* item = wnd ? wnd->GetDlgItem(id) : nullptr;
  return item ? item->m_hWnd : nullptr;
}

BOOL SetDlgItemTextA(HWND dialog, int id, const char* text) {
  CWnd* wnd = CWnd::FromHandle(dialog);
  if (!wnd || !wnd->GetDlgItem(id)) return FALSE;
  wnd->SetDlgItemText(id, text ? text : "");
  return TRUE;
}

HWND GetFocus() {
  CWnd* focus = CWnd::GetFocus();
  return focus ? focus->m_hWnd : nullptr;
}

HWND SetFocus(HWND window) {
  HWND previous = GetFocus();
  if (CWnd* wnd = CWnd::FromHandle(window)) wnd->SetFocus();
  return previous;
}

BOOL PeekMessageA(MSG*, HWND, UINT, UINT, UINT) {
  QApplication::processEvents(QEventLoop::AllEvents);
  return FALSE;
}

BOOL IsDialogMessageA(HWND, MSG*) { return FALSE; }
BOOL TranslateMessage(const MSG*) { return FALSE; }
LRESULT DispatchMessageA(const MSG*) { return 0; }

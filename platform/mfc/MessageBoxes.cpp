/*
 * Shows message boxes through QMessageBox. The AfxMessageBox overloads reduce their text to a C
 * string and call MessageBoxA without an owner; InstallQtMessageBox registers ShowQtMessageBox as
 * the hook of the win layer, where it turns the MB_ flags into buttons and an icon and the clicked
 * button back into an ID answer.
 */
#include "platform/mfc/MessageBoxes.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "platform/mfc/Dc.h"
#include "platform/mfc/GdiInternals.h"
#include "platform/mfc/QtApplication.h"
#include "platform/mfc/Resource.h"
#include "platform/mfc/WinApp.h"

int AfxMessageBox(const char* text, UINT type, UINT) {
  return MessageBoxA(nullptr, text ? text : "", mfc::kAppTitle, type);
}

int AfxMessageBox(const std::string& text, UINT type, UINT helpId) {
  return AfxMessageBox(text.c_str(), type, helpId);
}

int AfxMessageBox(UINT stringId, UINT type, UINT helpId) {
  return AfxMessageBox(mfc::LoadResourceString(stringId), type, helpId);
}

namespace mfc {
namespace {

struct ButtonSpec {
  QMessageBox::StandardButton button;
  int answer;
};

// The order matters, since the default button is chosen by position. No list is empty: MB_OK and
// unknown types get OK alone.
std::vector<ButtonSpec> ButtonsOf(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_ABORTRETRYIGNORE:
      return {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
    case MB_YESNOCANCEL: return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_YESNO: return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
    case MB_RETRYCANCEL: return {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
    default: return {{QMessageBox::Ok, IDOK}};
  }
}

QMessageBox::Icon IconOf(UINT type) {
  switch (type & MB_ICONMASK) {
    case MB_ICONHAND: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONEXCLAMATION: return QMessageBox::Warning;
    case MB_ICONASTERISK: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

int ShowQtMessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type) {
  // Without an owner the active modal dialog comes before the active window, so that the box
  // belongs to the dialog the user is in.
  QWidget* parent = owner ? static_cast<QWidget*>(owner) : QApplication::activeModalWidget();
  if (!parent) parent = QApplication::activeWindow();
  QMessageBox box(IconOf(type), FromAnsi(caption.c_str()), FromAnsi(text.c_str()), QMessageBox::NoButton, parent);
  std::vector<ButtonSpec> buttons = ButtonsOf(type);
  // Stays 0 for types with neither Cancel nor a lone OK, such as MB_YESNO; no escape button is
  // then set here.
  int answerOfEscape = 0;
  for (const ButtonSpec& b : buttons) {
    box.addButton(b.button);
    if (b.answer == IDCANCEL || ((type & MB_TYPEMASK) == MB_OK && b.answer == IDOK)) answerOfEscape = b.answer;
  }
  // The default button's number sits in bits 8 and up, counted from zero. MB_DEFBUTTON3 (0x200)
  // gives 2, which MB_OKCANCEL with its two buttons clamps to 1, Cancel.
  size_t defIndex = std::min<size_t>((type & MB_DEFMASK) >> 8, buttons.size() - 1);
  box.setDefaultButton(buttons[defIndex].button);
  for (const ButtonSpec& b : buttons) {
    if (b.answer == answerOfEscape) box.setEscapeButton(b.button);
  }
  int clicked = box.exec();
  for (const ButtonSpec& b : buttons) {
    if (b.button == clicked) return b.answer;
  }
  // Reached when the result matches none of the buttons: Cancel or the lone OK answers if there is
  // one, otherwise the default button.
  return answerOfEscape ? answerOfEscape : buttons[defIndex].answer;
}

}  // namespace

void InstallQtMessageBox() { win::SetMessageBoxHook(&ShowQtMessageBox); }

}  // namespace mfc

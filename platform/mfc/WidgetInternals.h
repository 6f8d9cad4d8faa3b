// Internal to platform/mfc (the layer's units and its tests; product code never includes it). What
// the window, dialog and control units of the layer share about widgets: the properties a control
// widget carries (id, Windows class, style), the sending of control notifications to the parent
// window, and the making of template controls.
#pragma once

#include <QWidget>
#include <string>

#include "platform/mfc/Dialog.h"
#include "platform/mfc/WndInternals.h"

namespace mfc {

inline constexpr const char* kPropId = "tvId";
inline constexpr const char* kPropClass = "tvClass";
inline constexpr const char* kPropStyle = "tvStyle";
inline constexpr const char* kPropLimit = "tvLimit";
inline constexpr const char* kPropStep = "tvStep";

// A direct child of a class without its own meta-object (findChild cannot tell those apart).
template <typename T>
T* ChildOfType(const QObject* parent) {
  for (QObject* child : parent->children()) {
    if (auto* found = dynamic_cast<T*>(child)) return found;
  }
  return nullptr;
}

UINT WidgetId(const QWidget* widget);

// The menu item (no submenu, no separator) with this command id among `actions` and, at any depth,
// their submenus; null when none has it.
QAction* FindMenuCommand(const QList<QAction*>& actions, UINT commandId);
DWORD WidgetStyle(const QWidget* widget);
void SetWidgetStyle(QWidget* widget, DWORD style);
std::string WidgetClass(const QWidget* widget);

// The window that gets a widget's notifications: the nearest ancestor with a CWnd.
CWnd* ParentWndOf(const QWidget* widget);
// WM_COMMAND with (id, code) to the control's parent.
void SendCommandNotify(QWidget* control, UINT code);
// WM_NOTIFY: fills hwndFrom and idFrom of hdr and sends it to the control's parent.
LRESULT SendNmhdrNotify(QWidget* control, NMHDR* hdr);

// Makes the widget of a template control inside parent (a dialog's client widget), placed at its
// pixel rectangle, and the CWnd object of its class that wraps it.
QWidget* CreateControlWidget(const ControlTemplate& control, QWidget* parent);
std::unique_ptr<CWnd> MakeControlObject(const std::string& windowClass);
// The widgets of the list box (ListBox.cpp) and the rich edit (RichEdit.cpp).
QWidget* MakeListBox(const ControlTemplate& control, QWidget* parent);
QWidget* MakeRichEdit(const ControlTemplate& control, QWidget* parent);

// The check state of a check box or radio button widget (BST_CHECKED or BST_UNCHECKED).
UINT ButtonChecked(const QWidget* widget);
void SetButtonChecked(QWidget* widget, UINT check);

// Mouse input on `from` (a dialog's client widget) reaches the window of `to` as its messages.
void ForwardMouseInput(QWidget* from, QWidget* to);

// Owner-draw buttons: true when the widget's paint was done by DrawItem.
bool PaintOwnerDrawButton(QWidget* widget, CWnd* wnd);
// Edits: the typed-key rules (digits only, text limit, Enter); true when the key is refused.
bool FilterEditKey(QWidget* edit, const QEvent* event);

// The window text of a control widget; false for a widget that is not a control.
bool SetControlText(QWidget* widget, const std::string& text);
bool GetControlText(const QWidget* widget, std::string* text);
// The same as the widget holds it, every character kept.
bool GetControlText(const QWidget* widget, QString* text);

// The family of the font every dialog template is drawn in: the bundled Liberation Sans, whose
// widths at 8 points are those the templates were laid out for. Empty when it cannot be loaded
// (then the application's font stands in).
QString TemplateFontFamily();

// The text a widget shows for a Windows caption: "&&" is a literal ampersand; for widgets that
// do not underline mnemonics the single '&' is dropped.
QString CaptionWithoutMnemonic(const QString& caption);

}  // namespace mfc

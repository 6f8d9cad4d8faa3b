/*
 * Turns registered dialog templates into Qt windows and runs them with the modal or modeless
 * behaviour of Windows dialogs. DoModal and Create both go through CreateIndirect, which builds
 * the window and its controls, and then FinishInit, which calls OnInitDialog and shows the window.
 * Enter, Escape and the close box come in through the Qt window and are passed on as messages, so
 * product handlers can override them. m_ended and m_qt->loop carry the dialog's end: EndDialog
 * sets the one and quits the other, and DoModal checks both. UpdateData moves values through the
 * DDX functions, which report failure back to the dialog.
 */
#include "platform/mfc/Dialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QAbstractButton>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <map>

#include "platform/mfc/Controls.h"
#include "platform/mfc/Dc.h"
#include "platform/mfc/QtApplication.h"
#include "platform/mfc/Resource.h"
#include "platform/mfc/TestDriver.h"
#include "platform/mfc/WidgetInternals.h"
#include "platform/mfc/WinApp.h"

namespace {

// A template is filed under its name if it has one, otherwise under its id, so a named template
// cannot be found by id.
struct TemplateRegistry {
  std::map<UINT, std::shared_ptr<const DialogTemplate>> byId;
  std::map<std::string, std::shared_ptr<const DialogTemplate>> byName;
};
TemplateRegistry& Templates() {
  // Constructed on the first call, so templates may be registered during static initialization in
  // any order.
  static TemplateRegistry registry;
  return registry;
}

// The base units of the templates' 8-point font: 6 pixels across, and 12.875 pixels (103 / 8)
// down. A page template is 292 units high and every page is 470 pixels high; at 13 pixels a unit
// the bottom of a page's frame would fall outside its page. The font (12 pixels a line) fits the
// 8-unit text lines either way.
constexpr int kBaseUnitX = 6;
constexpr int kBaseUnitYEighths = 103;
// The edit part of a combo box in that font.
constexpr int kComboEditHeight = 21;

// MulDiv's rounding: to the nearest, halves away from zero.
int MulDivRound(int value, int numerator, int denominator) {
  // Widened to 64 bits so that the product cannot overflow. With 6 / 4, 7 units give (42 + 2) / 4
  // = 11, and -7 units give -11, because the negative branch rounds the positive value and then
  // negates it.
  long long product = static_cast<long long>(value) * numerator;
  long long half = denominator / 2;
  return static_cast<int>(product >= 0 ? (product + half) / denominator : -((-product + half) / denominator));
}

QFont TemplateFont(const DialogTemplate& t) {
  QFont font = QApplication::font();
  // Every template font name stands for the bundled face of the templates' widths.
  if (const QString family = mfc::TemplateFontFamily(); !family.isEmpty()) font.setFamilies({family});
  // Point sizes at the screen's 96 pixels per inch.
  font.setPixelSize(std::max(1, MulDivRound(t.fontSize, 96, 72)));
  return font;
}

// The Qt window of a dialog: Enter, Escape and the close box go to the dialog's routing.
class DialogWidget : public QWidget {
 public:
  DialogWidget(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags) {}

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    auto* dialog = dynamic_cast<CDialog*>(AfxWndOfWidget(this));
    // Qt marks keys of the numeric pad with a modifier of their own; without dropping it, the
    // pad's Enter would not count as unmodified.
    Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (dialog && mods == Qt::NoModifier) {
      switch (event->key()) {
        case Qt::Key_Escape:
          mfc::GuardProductCall([dialog]() { dialog->HandleEscape(); });
          return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
          mfc::GuardProductCall([dialog]() { dialog->HandleEnter(); });
          return;
        default:
          break;
      }
    }
    // Only a single letter or digit, alone or with Alt, is tried as a mnemonic. A control that
    // uses the key itself, such as an edit field, does not let it get this far.
    QString text = event->text();
    if (dialog && (mods == Qt::NoModifier || mods == Qt::AltModifier) && text.size() == 1 && text[0].isLetterOrNumber()) {
      bool handled = false;
      mfc::GuardProductCall([&]() { handled = dialog->HandleMnemonic(text[0].unicode()); });
      if (handled) return;
    }
    QWidget::keyPressEvent(event);
  }

  void closeEvent(QCloseEvent* event) override {
    // The close is refused at the Qt level, so Qt does not hide the window by itself; the handling
    // of SC_CLOSE decides whether the dialog ends.
    event->ignore();
    if (CWnd* dialog = AfxWndOfWidget(this)) {
      mfc::GuardProductCall([dialog]() { dialog->SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0); });
    }
  }
};

void BuildMenuBar(QMenuBar* bar, const std::vector<mfc::MenuItemResource>& items, QWidget* dialogWidget) {
  // Held in a std::function so that the lambda can call itself for submenus. Its captures by
  // reference last only for this call, while the action handlers below copy what they need.
  std::function<void(QMenu*, const std::vector<mfc::MenuItemResource>&)> fill =
      [&](QMenu* menu, const std::vector<mfc::MenuItemResource>& list) {
        for (const auto& item : list) {
          if (!item.items.empty()) {
            fill(menu->addMenu(mfc::FromAnsi(item.text.c_str())), item.items);
          } else if (item.id == 0 && item.text.empty()) {
            menu->addSeparator();
          } else {
            QAction* action = menu->addAction(mfc::FromAnsi(item.text.c_str()));
            UINT id = item.id;
            action->setData(id);
            // With dialogWidget as context, the connection ends with the window. The CWnd is
            // looked up when the item is chosen, not when the menu is built, because the widget is
            // attached to its dialog only later in CreateIndirect.
            QObject::connect(action, &QAction::triggered, dialogWidget, [dialogWidget, id]() {
              if (CWnd* wnd = AfxWndOfWidget(dialogWidget)) {
                mfc::GuardProductCall([wnd, id]() { wnd->SendMessage(WM_COMMAND, id, 0); });
              }
            });
          }
        }
      };
  for (const auto& top : items) {
    QMenu* menu = bar->addMenu(mfc::FromAnsi(top.text.c_str()));
    fill(menu, top.items);
  }
}

}  // namespace

// ---- templates ------------------------------------------------------------------------------------

ControlTemplate Control(int id, const char* windowClass, const char* text, int x, int y, int cx, int cy,
                        DWORD style, std::vector<std::string> items) {
  ControlTemplate c;
  c.id = id;
  c.windowClass = windowClass;
  c.text = text;
  c.x = x;
  c.y = y;
  c.cx = cx;
  c.cy = cy;
  c.style = style;
  c.items = std::move(items);
  return c;
}

void RegisterDialogTemplate(const DialogTemplate& dialogTemplate) {
  // The registry shares ownership with open dialogs: registering the same key again replaces the
  // entry, but a dialog already built keeps its old template through m_template. A bare pointer
  // from FindDialogTemplate has no such hold.
  auto copy = std::make_shared<const DialogTemplate>(dialogTemplate);
  if (dialogTemplate.name.empty()) {
    Templates().byId[dialogTemplate.id] = copy;
  } else {
    Templates().byName[dialogTemplate.name] = copy;
  }
}

const DialogTemplate* FindDialogTemplate(UINT id) {
  auto it = Templates().byId.find(id);
  return it == Templates().byId.end() ? nullptr : it->second.get();
}

const DialogTemplate* FindDialogTemplate(const std::string& name) {
  auto it = Templates().byName.find(name);
  return it == Templates().byName.end() ? nullptr : it->second.get();
}

int DialogUnitsToPixelsX(int units) { return MulDivRound(units, kBaseUnitX, 4); }
// The second 8 cancels the eighths in the base unit: 292 units give (292 * 103 + 32) / 64 = 470
// pixels.
int DialogUnitsToPixelsY(int units) { return MulDivRound(units, kBaseUnitYEighths, 8 * 8); }

CRect ControlPixelRect(const ControlTemplate& control) {
  // Edges are converted, not sizes, so that neighbours still meet after rounding. A control at x 3
  // with width 3 spans pixels 5 to 9, and one starting at unit 6 begins at 9; converting the width
  // alone would give 5 and make them overlap.
  int left = DialogUnitsToPixelsX(control.x);
  int top = DialogUnitsToPixelsY(control.y);
  int right = DialogUnitsToPixelsX(control.x + control.cx);
  int bottom = DialogUnitsToPixelsY(control.y + control.cy);
  // The template's height is not used for a combo box; only the edit part is laid out.
  if (control.windowClass == WC_COMBOBOX) bottom = top + kComboEditHeight;
  return CRect(left, top, right, bottom);
}

// ---- CDialog --------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
  ON_COMMAND(IDOK, &CDialog::OnOK)
  ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

struct CDialog::QtState {
  QPointer<QWidget> client;  // gone with the window, whoever deletes it
  // Points to the loop on DoModal's stack and is null outside it. Non-null is what makes the
  // dialog count as modal.
  QEventLoop* loop = nullptr;
};

CDialog::CDialog() : m_qt(std::make_unique<QtState>()) {}

CDialog::CDialog(UINT templateId, CWnd* parent)
    : m_templateId(templateId), m_parentArg(parent), m_qt(std::make_unique<QtState>()) {}

CDialog::CDialog(const char* templateName, CWnd* parent)
    : m_templateName(templateName ? templateName : ""),
      m_parentArg(parent),
      m_qt(std::make_unique<QtState>()) {}

CDialog::~CDialog() {
  // Done here because DestroyWindow uses m_qt and the control objects, which no longer exist when
  // the base destructor runs.
  if (m_hWnd) DestroyWindow();
}

HWND CDialog::ClientHandle() const { return m_qt->client ? m_qt->client.data() : GetWidget(); }

bool CDialog::IsModal() const { return m_qt->loop != nullptr; }

BOOL CDialog::CreateIndirect(CWnd* parent, bool modal) {
  if (m_hWnd) return FALSE;
  const DialogTemplate* found =
      m_templateName.empty() ? FindDialogTemplate(m_templateId) : FindDialogTemplate(m_templateName);
  if (!found) return FALSE;
  // The lookup above has shown that the key exists, so operator[] does not insert an empty entry
  // here.
  m_template = m_templateName.empty() ? Templates().byId[m_templateId] : Templates().byName[m_templateName];
  const DialogTemplate& t = *m_template;

  CWnd* mainWnd = AfxGetMainWnd();
  // A dialog that is itself the main window must not become its own parent.
  if (mainWnd == this) mainWnd = nullptr;
  // WS_CHILD is disregarded for a modal dialog, which needs a window of its own.
  bool child = (t.style & WS_CHILD) != 0 && !modal;
  QWidget* parentWidget = nullptr;
  if (child) {
    // A page made with no parent window still lands in the main window's pane.
    CWnd* host = parent ? parent : mainWnd;
    parentWidget = host ? host->ClientWidget() : nullptr;
  } else {
    // A dialog made with no parent has the main window as owner.
    CWnd* owner = parent ? parent : mainWnd;
    // The owner is the top-level window, even when the parent given is a page or control inside
    // it.
    if (owner && owner->GetWidget()) parentWidget = owner->GetWidget()->window();
  }

  Qt::WindowFlags flags = child ? Qt::Widget : Qt::Dialog;
  if (!child) {
    // Turns off Qt's default title bar buttons, so that the style bits below decide which ones
    // appear.
    flags |= Qt::CustomizeWindowHint;
    if (t.style & WS_CAPTION) flags |= Qt::WindowTitleHint;
    if (t.style & WS_SYSMENU) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (t.style & WS_MINIMIZEBOX) flags |= Qt::WindowMinimizeButtonHint;
  }
  auto* widget = new DialogWidget(parentWidget, flags);
  widget->setFont(TemplateFont(t));
  widget->setWindowTitle(mfc::FromAnsi(t.caption.c_str()));

  int clientWidth = DialogUnitsToPixelsX(t.cx);
  int clientHeight = DialogUnitsToPixelsY(t.cy);
  int menuHeight = 0;
  if (t.menuId) {
    if (const auto* items = mfc::FindMenuResource(t.menuId)) {
      auto* bar = new QMenuBar(widget);
      BuildMenuBar(bar, *items, widget);
      menuHeight = bar->sizeHint().height();
      bar->setGeometry(0, 0, clientWidth, menuHeight);
    }
  }
  // The controls live in this inner widget, so their template coordinates start below the menu bar
  // and need no offset for it.
  m_qt->client = new QWidget(widget);
  m_qt->client->setGeometry(0, menuHeight, clientWidth, clientHeight);
  mfc::ForwardMouseInput(m_qt->client, widget);
  widget->setFixedSize(clientWidth, clientHeight + menuHeight);

  QPoint position(DialogUnitsToPixelsX(t.x), DialogUnitsToPixelsY(t.y));
  if (!child && parentWidget) {
    // A popup's template position is in its owner's client area.
    CWnd* owner = AfxWndOfWidget(parentWidget);
    QWidget* ownerClient = owner ? owner->ClientWidget() : parentWidget;
    // Top-level windows are moved in screen coordinates, whereas a child page keeps its position
    // relative to its parent.
    position = ownerClient->mapToGlobal(position);
  }
  widget->move(position);
  // Must precede show(), since Qt does not apply a modality change to a visible window.
  if (modal) widget->setWindowModality(Qt::ApplicationModal);

  AttachWidget(static_cast<QWidget*>(widget), 0, t.style, true);
  BuildControls();
  return TRUE;
}

void CDialog::BuildControls() {
  const DialogTemplate& t = *m_template;
  for (const ControlTemplate& control : t.controls) {
    QWidget* w = mfc::CreateControlWidget(control, m_qt->client);
    if (!w) continue;
    std::unique_ptr<CWnd> object = mfc::MakeControlObject(control.windowClass);
    object->AttachWidget(w, static_cast<UINT>(control.id), control.style, false);
    m_controlObjects.push_back(std::move(object));
    // The first default push button in template order wins; an id already in m_defId is kept.
    if (control.windowClass == WC_BUTTON && (control.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON && !m_defId) {
      m_defId = static_cast<UINT>(control.id);
    }
  }
}

void CDialog::FinishInit() {
  QWidget* widget = GetWidget();
  // Remembered to tell whether OnInitDialog moved the window; a position chosen there is not
  // overridden by centring.
  QPoint before = widget->pos();
  BOOL setFocusToFirst = OnInitDialog();
  // OnInitDialog is product code and may have destroyed the window or ended the dialog, so the
  // pointer is fetched again and an ended dialog is never shown.
  widget = GetWidget();
  if (!widget || m_ended) return;
  bool child = widget->parentWidget() && !widget->isWindow();
  // Modal dialogs and those without an owner are centred; an owned modeless one stays at its
  // template position.
  if (!child && widget->pos() == before && (m_qt->loop || !widget->parentWidget())) CenterWindow();
  if ((m_template->style & WS_VISIBLE) || m_qt->loop) widget->show();
  (void)setFocusToFirst;  // Qt gives the first control the focus when the window activates
}

INT_PTR CDialog::DoModal() {
  if (auto pending = mfc::PendingExit()) throw mfc::ProcessExitRequested{*pending};
  if (!CreateIndirect(m_parentArg, true)) return -1;
  QEventLoop loop;
  // Set before FinishInit, which shows and centres a modal dialog on the strength of it.
  m_qt->loop = &loop;
  m_ended = false;
  m_result = 0;
  try {
    FinishInit();
  } catch (...) {
    // An ExitProcess in OnInitDialog: the loop dies with this frame, the object may outlive it.
    m_qt->loop = nullptr;
    throw;
  }
  if (!m_ended && m_hWnd) {
    mfc::PushModalLoop(&loop);
    if (auto* driver = mfc::test::Driver::Current()) {
      // The zero timer fires once the loop below is running, and is dropped if the window goes
      // first.
      QTimer::singleShot(0, GetWidget(), [this, driver]() {
        mfc::GuardProductCall([this, driver]() { driver->RunScriptFor(*this); });
      });
    }
    GetWidget()->activateWindow();
    // Tested again because activating the window can run handlers. A quit() before exec() has no
    // effect, so entering the loop after EndDialog would wait forever.
    if (!m_ended) loop.exec();
    mfc::PopModalLoop(&loop);
  }
  // Cleared before DestroyWindow, which would otherwise take the dialog for a running modal one
  // and could set the result to IDCANCEL.
  m_qt->loop = nullptr;
  if (m_hWnd) DestroyWindow();
  if (auto pending = mfc::PendingExit()) throw mfc::ProcessExitRequested{*pending};
  return m_result;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent) {
  m_templateId = templateId;
  // CreateIndirect prefers a name to an id, so a name left from earlier would win over templateId.
  m_templateName.clear();
  if (!CreateIndirect(parent ? parent : m_parentArg, false)) return FALSE;
  m_ended = false;
  FinishInit();
  // The window can already be gone here if OnInitDialog destroyed it.
  return m_hWnd != nullptr;
}

BOOL CDialog::Create(const char* templateName, CWnd* parent) {
  m_templateName = templateName ? templateName : "";
  if (!CreateIndirect(parent ? parent : m_parentArg, false)) return FALSE;
  m_ended = false;
  FinishInit();
  return m_hWnd != nullptr;
}

void CDialog::EndDialog(int result) {
  m_result = result;
  m_ended = true;
  // A modal dialog is destroyed by DoModal after its loop returns. A modeless one is only hidden,
  // and its window lasts until DestroyWindow.
  if (m_qt->loop) {
    m_qt->loop->quit();
  } else if (QWidget* w = GetWidget()) {
    w->hide();
  }
}

BOOL CDialog::DestroyWindow() {
  // Destroying a running modal dialog has to release its loop too; a result set earlier by
  // EndDialog is kept.
  if (m_qt->loop && !m_ended) EndDialog(IDCANCEL);
  BOOL result = CWnd::DestroyWindow();
  m_qt->client = nullptr;
  m_controlObjects.clear();
  m_template.reset();
  return result;
}

BOOL CDialog::OnInitDialog() {
  // The first exchange also attaches the members named in DDX_Control, so an override should call
  // this before it uses them.
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  // A failed exchange leaves the dialog open.
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::DoDataExchange(CDataExchange*) {}

BOOL CDialog::UpdateData(BOOL saveAndValidate) {
  CDataExchange dx(this, saveAndValidate);
  m_ddxFailed = false;
  // A failure does not stop the exchange: the remaining DDX calls still run, so some variables may
  // already hold new values when this returns FALSE.
  DoDataExchange(&dx);
  return m_ddxFailed ? FALSE : TRUE;
}

BOOL CDialog::PreTranslateMessage(MSG*) {
  mfc::MarkDialogInput();
  return TRUE;
}

void CDialog::MapDialogRect(RECT* rect) const {
  rect->left = DialogUnitsToPixelsX(rect->left);
  rect->right = DialogUnitsToPixelsX(rect->right);
  rect->top = DialogUnitsToPixelsY(rect->top);
  rect->bottom = DialogUnitsToPixelsY(rect->bottom);
}

// The id sits in the low word under a fixed high word, so id 1 gives 0x534B0001; 0 means that
// there is no default button.
DWORD CDialog::GetDefID() const { return m_defId ? (0x534B0000u | m_defId) : 0; }

HICON CDialog::SetIcon(HICON icon, BOOL big) {
  HICON previous = m_icons[big ? 1 : 0];
  m_icons[big ? 1 : 0] = icon;
  // Either size replaces the window's icon, so the last call shows. A null icon empties the slot
  // but leaves the window's icon as it is.
  if (icon && GetWidget()) GetWidget()->setWindowIcon(icon->icon);
  return previous;
}

void CDialog::HandleEnter() {
  // A focused push button takes Enter itself (Qt's button does); otherwise the default button,
  // or IDOK when the dialog has none.
  UINT id = m_defId ? m_defId : IDOK;
  CWnd* button = GetDlgItem(static_cast<int>(id));
  // A disabled button blocks the key, but a missing one does not: the command is then sent with a
  // null handle.
  if (button && !button->IsWindowEnabled()) return;
  SendMessage(WM_COMMAND, id, reinterpret_cast<LPARAM>(button ? button->m_hWnd : nullptr));
}

void CDialog::HandleEscape() {
  CWnd* button = GetDlgItem(IDCANCEL);
  if (button && !button->IsWindowEnabled()) return;
  SendMessage(WM_COMMAND, IDCANCEL, reinterpret_cast<LPARAM>(button ? button->m_hWnd : nullptr));
}

namespace {

// The letter a Windows caption underlines ('&' before it; "&&" is a plain ampersand), or 0.
QChar MnemonicOf(const std::string& caption) {
  for (size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != '&') continue;
    if (caption[i + 1] == '&') {
      // Steps over the second ampersand, so "R&&D &Go" yields G and not D.
      ++i;
      continue;
    }
    return QChar(static_cast<unsigned char>(caption[i + 1])).toUpper();
  }
  return QChar();
}

}  // namespace

bool CDialog::HandleMnemonic(char16_t letter) {
  if (!m_template || !m_qt->client) return false;
  const auto& controls = m_template->controls;
  for (size_t i = 0; i < controls.size(); ++i) {
    CWnd* item = GetDlgItem(controls[i].id);
    QWidget* w = item ? item->GetWidget() : nullptr;
    if (!w || !w->isVisible() || !w->isEnabled()) continue;
    std::string caption;
    item->GetWindowText(caption);
    if (MnemonicOf(caption) != QChar(letter).toUpper()) continue;
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
      button->setFocus(Qt::ShortcutFocusReason);
      // The click may run product code that closes the dialog and releases the template, so
      // nothing of either is touched afterwards.
      button->click();
      return true;
    }
    // A label: the focus goes to the next control that takes it.
    for (size_t j = i + 1; j < controls.size(); ++j) {
      CWnd* next = GetDlgItem(controls[j].id);
      QWidget* nw = next ? next->GetWidget() : nullptr;
      if (nw && nw->isVisible() && nw->isEnabled() && nw->focusPolicy() != Qt::NoFocus) {
        nw->setFocus(Qt::ShortcutFocusReason);
        return true;
      }
    }
    // The first caption with the letter settles the search, even if no later control can take the
    // focus.
    return false;
  }
  return false;
}

// ---- data exchange --------------------------------------------------------------------------------

namespace {

void FailExchange(CDataExchange* dx) {
  if (auto* dialog = dynamic_cast<CDialog*>(dx->m_pDlgWnd)) dialog->MarkDataExchangeFailed();
}

template <typename Control>
Control* ExchangeControl(CDataExchange* dx, int id) {
  // Null when the item is missing or of another class; both mark the exchange as failed.
  auto* control = dynamic_cast<Control*>(dx->m_pDlgWnd->GetDlgItem(id));
  if (!control) FailExchange(dx);
  return control;
}

}  // namespace

void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
  // UpdateData runs this in both directions and repeatedly, so a control attached by an earlier
  // exchange is left alone.
  if (control.m_hWnd) return;
  if (!control.SubclassDlgItem(static_cast<UINT>(id), dx->m_pDlgWnd)) FailExchange(dx);
}

void DDX_CBIndex(CDataExchange* dx, int id, int& index) {
  auto* combo = ExchangeControl<CComboBox>(dx, id);
  if (!combo) return;
  if (dx->m_bSaveAndValidate) {
    index = combo->GetCurSel();
  } else {
    combo->SetCurSel(index);
  }
}

void DDX_Check(CDataExchange* dx, int id, int& value) {
  auto* button = ExchangeControl<CButton>(dx, id);
  if (!button) return;
  if (dx->m_bSaveAndValidate) {
    value = button->GetCheck();
  } else {
    button->SetCheck(value);
  }
}

void DDX_Text(CDataExchange* dx, int id, std::string& value) {
  // Asks for a plain CWnd, so any kind of item will do, not only edit fields.
  CWnd* item = ExchangeControl<CWnd>(dx, id);
  if (!item) return;
  if (dx->m_bSaveAndValidate) {
    item->GetWindowText(value);
  } else {
    item->SetWindowText(value.c_str());
  }
}

#include "platform/mfc/TestDriver.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <QWindow>

#include "platform/mfc/Controls.h"
#include "platform/mfc/Dc.h"
#include "platform/mfc/QtApplication.h"
#include "platform/mfc/WidgetInternals.h"

// Qt's entry for mouse input as the window system delivers it (the one its own test library
// uses); it is exported by Qt GUI.
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow* window, const QPointF& local, const QPointF& global,
                                      Qt::MouseButtons state, Qt::MouseButton button, QEvent::Type type,
                                      Qt::KeyboardModifiers mods, int timestamp);
QT_END_NAMESPACE

namespace mfc::test {
namespace {

Driver* g_driver = nullptr;

// A real window system grants an activation when it gets round to it, and until then a focus set
// in the window is only noted for later: the robot waits for the grant (a while at most) where a
// grant can come, a shown window that no other modal one blocks.
void ActivateWindowOf(QWidget* w) {
  QWidget* window = w->window();
  if (QApplication::activeWindow() == window) return;
  window->activateWindow();
  Driver::ProcessEvents();
  const QWidget* modal = QApplication::activeModalWidget();
  if (!window->isVisible() || (modal && modal != window)) return;
  const QDeadlineTimer deadline(10000);
  while (QApplication::activeWindow() != window && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    QCoreApplication::sendPostedEvents();
  }
}

// The mouse goes in where the window system's input comes in, so that Qt routes it as it routes
// a person's: at the window under the pointer or, while a widget grabs the mouse, at the
// grabbing window wherever the pointer is (as a pointer grab does), never into a window that a
// modal one blocks, with the focus moving on a press and no double click out of two clicks.
void SendMouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
  static int timestamp = 0;
  timestamp += QApplication::doubleClickInterval() + 1;
  const QPoint global = target->mapToGlobal(at);
  QWidget* window = QWidget::mouseGrabber() ? QWidget::mouseGrabber()->window() : target->window();
  if (QWindow* handle = window->windowHandle()) {
    qt_handleMouseEvent(handle, QPointF(window->mapFromGlobal(global)), QPointF(global), buttons, button, type,
                        Qt::NoModifier, timestamp);
    return;
  }
  QMouseEvent event(type, QPointF(at), QPointF(global), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(target, &event);
}

void ClickAt(QWidget* target, QPoint at) {
  SendMouse(target, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
  Driver::ProcessEvents();
  SendMouse(target, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
  Driver::ProcessEvents();
  SendMouse(target, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
  Driver::ProcessEvents();
}

int QtKeyOfVirtualKey(UINT vk) {
  if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return static_cast<int>(vk);
  switch (vk) {
    case VK_RETURN: return Qt::Key_Return;
    case VK_ESCAPE: return Qt::Key_Escape;
    case VK_TAB: return Qt::Key_Tab;
    case VK_BACK: return Qt::Key_Backspace;
    case VK_SPACE: return Qt::Key_Space;
    case VK_DELETE: return Qt::Key_Delete;
    case VK_HOME: return Qt::Key_Home;
    case VK_END: return Qt::Key_End;
    case VK_LEFT: return Qt::Key_Left;
    case VK_UP: return Qt::Key_Up;
    case VK_RIGHT: return Qt::Key_Right;
    case VK_DOWN: return Qt::Key_Down;
    default:
      if (vk >= VK_F1 && vk < VK_F1 + 12) return Qt::Key_F1 + static_cast<int>(vk - VK_F1);
      return Qt::Key_unknown;
  }
}

void SendKey(QWidget* target, int key, const QString& text, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QApplication::sendEvent(target, &press);
  Driver::ProcessEvents();
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QApplication::sendEvent(target, &release);
  Driver::ProcessEvents();
}

// Where typed keys go: an open menu, else the focused widget when it lies in w, else w itself.
QWidget* KeyTarget(QWidget* w) {
  if (QWidget* popup = QApplication::activePopupWidget()) return popup;
  QWidget* focus = QApplication::focusWidget();
  if (focus && (focus == w || w->isAncestorOf(focus))) return focus;
  return w;
}

// The text a key of a letter or digit types.
QString KeyText(UINT virtualKey) {
  if (virtualKey == VK_RETURN) return QStringLiteral("\r");
  if (virtualKey == VK_ESCAPE) return QString(QChar(0x1B));
  if (virtualKey == VK_SPACE) return QStringLiteral(" ");
  if ((virtualKey >= 'A' && virtualKey <= 'Z') || (virtualKey >= '0' && virtualKey <= '9')) {
    return QString(QChar(static_cast<char16_t>(virtualKey))).toLower();
  }
  return {};
}

// The menu bar action whose menu holds (at any depth) the item with this command id, and the item.
std::pair<QAction*, QAction*> FindMenuItem(QMenuBar* bar, UINT commandId) {
  for (QAction* top : bar->actions()) {
    if (!top->menu()) continue;
    if (QAction* item = FindMenuCommand(top->menu()->actions(), commandId)) return {top, item};
  }
  return {nullptr, nullptr};
}

}  // namespace

// ---- DialogRobot ----------------------------------------------------------------------------------

CWnd* DialogRobot::Item(int id) const { return m_dialog.GetDlgItem(id); }

void DialogRobot::Click(int id) {
  CWnd* item = Item(id);
  if (!item || !item->GetWidget()) return;
  QWidget* w = item->GetWidget();
  ActivateWindowOf(w);
  ClickAt(w, w->rect().center());
}

void DialogRobot::Focus(int id) {
  CWnd* item = Item(id);
  if (!item || !item->GetWidget()) return;
  QWidget* w = item->GetWidget();
  ActivateWindowOf(w);
  w->setFocus(Qt::TabFocusReason);
  Driver::ProcessEvents();
}

namespace {

// Focuses the control as a click would and selects all its text; null without the control.
QWidget* FocusAndSelectAll(DialogRobot& robot, int id) {
  CWnd* item = robot.Item(id);
  if (!item || !item->GetWidget()) return nullptr;
  robot.Focus(id);
  QWidget* w = item->GetWidget();
  if (auto* line = qobject_cast<QLineEdit*>(w)) line->selectAll();
  if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) plain->selectAll();
  if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo->lineEdit()) combo->lineEdit()->selectAll();
  return w;
}

}  // namespace

void DialogRobot::TypeText(int id, const std::string& text) {
  QWidget* w = FocusAndSelectAll(*this, id);
  if (!w) return;
  for (QChar ch : FromAnsi(text.c_str())) {
    int key = ch.isLetterOrNumber() && ch.unicode() < 0x80 ? static_cast<int>(ch.toUpper().unicode()) : static_cast<int>(Qt::Key_unknown);
    if (ch == QLatin1Char(' ')) key = Qt::Key_Space;
    SendKey(KeyTarget(w), key, QString(ch));
  }
}

void DialogRobot::PasteText(int id, const std::string& utf8) {
  QWidget* w = FocusAndSelectAll(*this, id);
  if (!w) return;
  QApplication::clipboard()->setText(QString::fromStdString(utf8));
  SendKey(KeyTarget(w), Qt::Key_V, QString(), Qt::ControlModifier);
}

void DialogRobot::PressKey(UINT virtualKey, int id) {
  QWidget* target = nullptr;
  if (id >= 0) {
    Focus(id);
    if (CWnd* item = Item(id)) target = item->GetWidget() ? KeyTarget(item->GetWidget()) : nullptr;
  } else {
    ActivateWindowOf(m_dialog.GetWidget());
    target = KeyTarget(m_dialog.GetWidget());
  }
  if (!target) return;
  SendKey(target, QtKeyOfVirtualKey(virtualKey), KeyText(virtualKey));
}

void DialogRobot::PressAltKey(UINT virtualKey) {
  ActivateWindowOf(m_dialog.GetWidget());
  SendKey(KeyTarget(m_dialog.GetWidget()), QtKeyOfVirtualKey(virtualKey), KeyText(virtualKey), Qt::AltModifier);
}

void DialogRobot::ChooseComboItem(int id, int index) {
  CWnd* item = Item(id);
  auto* combo = item ? qobject_cast<QComboBox*>(item->GetWidget()) : nullptr;
  if (!combo || index < 0 || index >= combo->count()) return;
  Focus(id);
  // What the drop-down list does when the user picks an entry.
  combo->setCurrentIndex(index);
  emit combo->activated(index);
  Driver::ProcessEvents();
}

void DialogRobot::ChooseComboText(int id, const std::string& text) {
  CWnd* item = Item(id);
  auto* combo = item ? qobject_cast<QComboBox*>(item->GetWidget()) : nullptr;
  if (!combo) return;
  ChooseComboItem(id, combo->findText(FromAnsi(text.c_str()), Qt::MatchFixedString));
}

void DialogRobot::PickDate(int id, const SYSTEMTIME& date) {
  CWnd* item = Item(id);
  auto* picker = item ? qobject_cast<QDateEdit*>(item->GetWidget()) : nullptr;
  if (!picker) return;
  ActivateWindowOf(picker);
  ClickAt(picker, QPoint(picker->width() - 6, picker->height() / 2));  // the arrow opens the calendar
  QCalendarWidget* calendar = picker->calendarWidget();
  QDate day(date.wYear, date.wMonth, date.wDay);
  calendar->setSelectedDate(day);
  emit calendar->clicked(day);
  if (calendar->window()->isVisible()) calendar->window()->hide();
  Driver::ProcessEvents();
}

void DialogRobot::ClickListItem(int id, int row) {
  CWnd* item = Item(id);
  if (auto* list = item ? qobject_cast<QListWidget*>(item->GetWidget()) : nullptr) {
    if (!list->item(row)) return;
    ActivateWindowOf(list);
    list->scrollToItem(list->item(row));
    const QRect rect = list->visualItemRect(list->item(row));
    ClickAt(list->viewport(), QPoint(rect.left() + 4, rect.center().y()));
    return;
  }
  auto* view = item ? qobject_cast<QTreeWidget*>(item->GetWidget()) : nullptr;
  if (!view || !view->topLevelItem(row)) return;
  ActivateWindowOf(view);
  view->scrollToItem(view->topLevelItem(row));
  QRect rect = view->visualItemRect(view->topLevelItem(row));
  ClickAt(view->viewport(), QPoint(rect.left() + 4, rect.center().y()));
}

void DialogRobot::ChooseMenuItem(UINT commandId) {
  QWidget* w = m_dialog.GetWidget();
  auto* bar = w ? w->findChild<QMenuBar*>() : nullptr;
  if (!bar) return;
  if (QAction* action = FindMenuItem(bar, commandId).second; action && action->isEnabled()) {
    action->trigger();
    Driver::ProcessEvents();
  }
}

void DialogRobot::ClickMenuItem(UINT commandId) {
  QWidget* w = m_dialog.GetWidget();
  auto* bar = w ? w->findChild<QMenuBar*>() : nullptr;
  if (!bar) return;
  const auto [top, item] = FindMenuItem(bar, commandId);
  if (!top || !item) return;
  ActivateWindowOf(bar);
  ClickAt(bar, bar->actionGeometry(top).center());
  // Only the items of the menu the click opened (a submenu's are out of reach).
  QMenu* menu = top->menu();
  if (!menu->isVisible() || !menu->actions().contains(item)) return;
  ClickAt(menu, menu->actionGeometry(item).center());
}

void DialogRobot::CloseBox() {
  if (QWidget* w = m_dialog.GetWidget()) {
    w->close();
    Driver::ProcessEvents();
  }
}

void DialogRobot::SystemClose() {
  QWidget* w = m_dialog.GetWidget();
  QWindow* window = w ? w->window()->windowHandle() : nullptr;
  if (!window) return;
  QCloseEvent close;
  QApplication::sendEvent(window, &close);
  Driver::ProcessEvents();
}

// ---- Driver ---------------------------------------------------------------------------------------

Driver::Driver() {
  g_driver = this;
  m_previousHook = win::SetMessageBoxHook(
      [this](HWND, const std::string& text, const std::string& caption, UINT type) {
        return AnswerBox(text, caption, type);
      });
}

Driver::~Driver() {
  win::SetMessageBoxHook(m_previousHook);
  if (g_driver == this) g_driver = nullptr;
}

Driver* Driver::Current() { return g_driver; }

int Driver::AnswerBox(const std::string& text, const std::string& caption, UINT type) {
  int answer = win::DefaultMessageBoxAnswer(type);
  if (!m_answers.empty()) {
    answer = m_answers.front();
    m_answers.pop_front();
  }
  m_boxes.push_back(MessageBoxRecord{caption, text, type & MB_ICONMASK, type & MB_TYPEMASK, answer});
  return answer;
}

void Driver::AnswerMessageBoxes(std::initializer_list<int> answers) {
  m_answers.insert(m_answers.end(), answers.begin(), answers.end());
}

void Driver::QueueDialog(DialogScript script) { m_scripts.push_back(std::move(script)); }

INT_PTR Driver::RunModal(CDialog& dialog, DialogScript script) {
  m_scripts.push_front(std::move(script));
  return dialog.DoModal();
}

void Driver::RunScriptFor(CDialog& dialog) {
  std::string caption;
  dialog.GetWindowText(caption);
  if (m_scripts.empty()) {
    m_errors.push_back("modal dialog \"" + caption + "\" opened without a script");
    dialog.EndDialog(IDABORT);
    return;
  }
  DialogScript script = std::move(m_scripts.front());
  m_scripts.pop_front();
  DialogRobot robot(dialog);
  script(robot);
  ProcessEvents();
  if (dialog.IsModal() && !dialog.IsEnded() && !PendingExit()) {
    m_errors.push_back("modal dialog \"" + caption + "\" still open after its script");
    dialog.EndDialog(IDABORT);
  }
}

void Driver::AnswerFolderBrowser(std::optional<std::string> path) {
  m_folderAnswers.push_back(FolderAnswer{std::move(path), std::nullopt});
}

void Driver::TypeIntoFolderBrowser(std::vector<std::string> texts) {
  m_folderAnswers.push_back(FolderAnswer{std::nullopt, std::move(texts)});
}

std::optional<FolderAnswer> Driver::NextFolderAnswer(const FolderBrowserRecord& record) {
  m_browsers.push_back(record);
  if (m_folderAnswers.empty()) {
    m_errors.push_back("folder browser \"" + record.title + "\" opened without an answer");
    return std::nullopt;
  }
  FolderAnswer answer = std::move(m_folderAnswers.front());
  m_folderAnswers.pop_front();
  return answer;
}

std::optional<int> Driver::CatchExit(const std::function<void()>& body) {
  bool wasArmed = ExitCatcherArmed();
  ArmExitCatcher(true);
  std::optional<int> code;
  try {
    body();
  } catch (const ProcessExitRequested& exit) {
    code = exit.code;
  }
  if (!code) code = PendingExit();
  ClearPendingExit();
  ArmExitCatcher(wasArmed);
  return code;
}

void Driver::FixClock(const SYSTEMTIME& now) { win::FixLocalTime(now); }

void Driver::ProcessEvents() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  QCoreApplication::sendPostedEvents();
}

namespace {

// The room a control gives its text and the size the text takes there; false for a widget that
// shows no text of its own.
struct TextRoom {
  QString text;
  QSize needed;
  QSize room;
};

QSize LineSize(const QFontMetrics& metrics, const QString& text) {
  return QSize(metrics.horizontalAdvance(text), metrics.height());
}

// A single-line edit's text area: the style's contents rectangle less the edit's own margin of 2
// pixels a side.
QSize LineEditRoom(const QLineEdit* edit) {
  QStyleOptionFrame option;
  option.initFrom(edit);
  option.rect = edit->rect();
  // The edit inside a combo box or date picker draws no frame of its own.
  option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
  option.midLineWidth = 0;
  option.state |= QStyle::State_Sunken;
  const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
  const QMargins margins = edit->textMargins();
  return QSize(contents.width() - margins.left() - margins.right() - 2 * 2,
               contents.height() - margins.top() - margins.bottom());
}

bool MeasureText(QWidget* w, TextRoom* out) {
  const QFontMetrics metrics(w->font());
  if (auto* label = qobject_cast<QLabel*>(w)) {
    if (label->text().isEmpty() || !label->pixmap().isNull()) return false;
    out->text = label->text();
    // A label wraps its words; a text is cut when its lines need more height than the label has.
    const QRect lines = metrics.boundingRect(QRect(0, 0, label->width(), 1 << 20), Qt::TextWordWrap, out->text);
    out->needed = QSize(std::min(lines.width(), label->width()), lines.height());
    if (metrics.horizontalAdvance(out->text) <= label->width()) out->needed = LineSize(metrics, out->text);
    out->room = label->size();
    return true;
  }
  if (auto* group = qobject_cast<QGroupBox*>(w)) {
    if (group->title().isEmpty()) return false;
    QStyleOptionGroupBox option;
    option.initFrom(group);
    option.text = group->title();
    option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    out->text = group->title();
    out->needed = LineSize(metrics, out->text);
    out->room = group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group).size();
    return true;
  }
  if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
    auto* button = static_cast<QAbstractButton*>(w);
    if (button->text().isEmpty()) return false;
    out->text = button->text();
    // Across: the box or circle, its spacing and the text; down: the text's line.
    out->needed = QSize(button->sizeHint().width(), metrics.height());
    out->room = button->size();
    return true;
  }
  if (auto* push = qobject_cast<QPushButton*>(w)) {
    if (push->text().isEmpty()) return false;
    QStyleOptionButton option;
    option.initFrom(push);
    option.text = push->text();
    out->text = push->text();
    out->needed = LineSize(metrics, CaptionWithoutMnemonic(push->text()));
    out->room = push->style()->subElementRect(QStyle::SE_PushButtonContents, &option, push).size();
    return true;
  }
  if (auto* edit = qobject_cast<QLineEdit*>(w)) {
    if (edit->text().isEmpty()) return false;
    out->text = edit->text();
    out->needed = LineSize(metrics, out->text);
    out->room = LineEditRoom(edit);
    return true;
  }
  if (auto* combo = qobject_cast<QComboBox*>(w)) {
    if (combo->currentText().isEmpty()) return false;
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    out->text = combo->currentText();
    out->needed = LineSize(metrics, out->text);
    out->room = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo).size();
    return true;
  }
  if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) {
    auto* edit = spin->findChild<QLineEdit*>();
    if (!edit || edit->text().isEmpty()) return false;
    out->text = edit->text();
    out->needed = LineSize(metrics, out->text);
    out->room = LineEditRoom(edit);
    return true;
  }
  return false;
}

}  // namespace

std::vector<std::string> Driver::ClippedTexts(CWnd& window) {
  std::vector<std::string> clipped;
  QWidget* top = window.GetWidget();
  if (!top) return clipped;
  for (QWidget* w : top->findChildren<QWidget*>()) {
    // Template controls only; a combo box or date picker answers for the edit inside it.
    if (!w->property(kPropClass).isValid()) continue;
    TextRoom measured;
    if (!MeasureText(w, &measured)) continue;
    if (measured.needed.width() <= measured.room.width() && measured.needed.height() <= measured.room.height()) continue;
    const int id = static_cast<int>(WidgetId(w));
    clipped.push_back(std::to_string(id) + " '" + measured.text.toStdString() + "': needs " +
                      std::to_string(measured.needed.width()) + " x " + std::to_string(measured.needed.height()) +
                      ", has " + std::to_string(measured.room.width()) + " x " + std::to_string(measured.room.height()));
  }
  return clipped;
}

bool Driver::SaveWindowPng(CWnd& window, const std::string& path) {
  QWidget* w = window.GetWidget();
  if (!w) return false;
  return w->grab().save(QString::fromStdString(path), "PNG");
}

}  // namespace mfc::test

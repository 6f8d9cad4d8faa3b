/*
 * Builds Qt widgets for the controls of dialog templates and lets the control classes work on them
 * with Windows semantics. CreateControlWidget picks a maker by window class and stores class, id
 * and style as widget properties, which the later helpers read back. What a user does travels from
 * a Qt signal through SendCommandNotify or SendNmhdrNotify to the nearest parent CWnd. Changes
 * made by the program are kept out of that path by QuietScope, or by listening to signals that Qt
 * sends for user actions alone. The wrapper methods hold little state: they look up the widget on
 * each call and fail softly without one.
 */
#include "platform/mfc/Controls.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionComplex>
#include <QTimer>
#include <QTextEdit>
#include <QTreeWidget>
#include <QValidator>
#include <algorithm>
#include <cstring>

#include "platform/mfc/Dc.h"
#include "platform/mfc/ListBox.h"
#include "platform/mfc/QtApplication.h"
#include "platform/mfc/Resource.h"
#include "platform/mfc/RichEdit.h"
#include "platform/mfc/WidgetInternals.h"

namespace mfc {
namespace {

// The caption as the program set it, with its & markers. A label shows a stripped text, so the
// original has to be kept apart for GetControlText.
constexpr const char* kPropCaption = "tvCaption";
// A nesting count, not a flag; see QuietScope.
constexpr const char* kPropQuiet = "tvQuiet";
// Cell margins of a list view column around its text (both sides together).
constexpr int kListCellMargin = 12;
// The narrowest a list view column may be after sizing.
constexpr int kDefaultListColumnWidth = 50;

QString FromString(const std::string& text) { return FromAnsi(text.c_str(), static_cast<int>(text.size())); }

// Buttons with the Windows checking rules: a plain check box or radio button changes only when
// the program says so; an auto radio button stays checked when clicked again and clears the
// other auto radio buttons of its group (the run of buttons up to the next WS_GROUP).
template <typename Base>
class TemplateButton : public Base {
 public:
  using Base::Base;

 protected:
  // Qt calls this when a click is about to change the button. The type is read from the style at
  // each click, not fixed when the widget is made.
  void nextCheckState() override {
    DWORD type = WidgetStyle(this) & BS_TYPEMASK;
    if (type == BS_CHECKBOX || type == BS_RADIOBUTTON) return;
    if (type != BS_AUTORADIOBUTTON) {
      Base::nextCheckState();
      return;
    }
    // The clicked button is checked first and the others are cleared after it, so a second click
    // on a checked auto radio button leaves it checked.
    this->setChecked(true);
    for (QWidget* other : RadioGroupOf(this)) {
      if (other != this) static_cast<QAbstractButton*>(other)->setChecked(false);
    }
  }

 private:
  // Finds the group by position among the parent's children. The button must itself carry
  // kPropStyle, as CreateControlWidget arranges, or it would be missing from the siblings searched
  // here.
  static std::vector<QWidget*> RadioGroupOf(QWidget* button) {
    std::vector<QWidget*> siblings;
    for (QObject* o : button->parentWidget()->children()) {
      if (auto* w = qobject_cast<QWidget*>(o); w && w->property(kPropStyle).isValid()) siblings.push_back(w);
    }
    auto self = std::find(siblings.begin(), siblings.end(), button);
    // Walks back to the nearest control with WS_GROUP, or to the first sibling if there is none.
    // With controls A (WS_GROUP), B, C, D (WS_GROUP) and a click on C, the walk stops at A and the
    // loop below ends before D.
    auto first = self;
    while (first != siblings.begin() && !(WidgetStyle(*first) & WS_GROUP)) --first;
    std::vector<QWidget*> group;
    for (auto it = first; it != siblings.end(); ++it) {
      if (it != first && (WidgetStyle(*it) & WS_GROUP)) break;
      // Controls of other kinds inside the run are passed over but do not end it; WS_GROUP on a
      // later control does.
      if (WidgetClass(*it) == WC_BUTTON && (WidgetStyle(*it) & BS_TYPEMASK) == BS_AUTORADIOBUTTON) group.push_back(*it);
    }
    return group;
  }
};

// Marks a widget as being changed by the program while the scope lives, so that signal handlers
// that ask IsQuiet send nothing. The count lets scopes nest: two scopes give 2, and the end of the
// inner one leaves 1, still quiet. The widget must outlive the scope, because the destructor
// writes to it.
struct QuietScope {
  explicit QuietScope(QWidget* w) : widget(w) {
    widget->setProperty(kPropQuiet, widget->property(kPropQuiet).toInt() + 1);
  }
  ~QuietScope() { widget->setProperty(kPropQuiet, widget->property(kPropQuiet).toInt() - 1); }
  QWidget* widget;
};
bool IsQuiet(const QWidget* w) { return w->property(kPropQuiet).toInt() > 0; }

// ---- list view state --------------------------------------------------------------------------------

// The item states last reported through LVN_ITEMCHANGED, kept beside the view.
class ListStates : public QObject {
 public:
  explicit ListStates(QTreeWidget* view) : QObject(view), m_view(view) {}
  // One entry for each row, by row index. Whoever inserts or removes rows has to call Resync, or
  // the entries after that row would describe its neighbours.
  std::vector<UINT> reported;

  // Reads the live state from the view. An index outside the list gives 0, because topLevelItem
  // returns null for it.
  UINT StateOf(int item) const {
    QTreeWidgetItem* it = m_view->topLevelItem(item);
    if (!it) return 0;
    UINT state = it->isSelected() ? LVIS_SELECTED : 0;
    if (m_view->currentItem() == it) state |= LVIS_FOCUSED;
    return state;
  }
  // Takes the present states as already reported, without sending anything. InsertItem, DeleteItem
  // and DeleteAllItems use it so that shifted rows do not look like changed ones.
  void Resync() {
    reported.resize(static_cast<size_t>(m_view->topLevelItemCount()));
    for (size_t i = 0; i < reported.size(); ++i) reported[i] = StateOf(static_cast<int>(i));
  }
  // Sends the changes since the last report: items lose their selection, then their focus, then
  // items gain their new states.
  void Report() {
    size_t count = static_cast<size_t>(m_view->topLevelItemCount());
    reported.resize(count, 0);
    // The new states are captured before the first notification, so one report describes one
    // moment even if a handler changes the selection meanwhile.
    std::vector<UINT> now(count);
    for (size_t i = 0; i < count; ++i) now[i] = StateOf(static_cast<int>(i));
    // A handler may close the window and destroy the view, and this object with it as its child.
    // The loops test this pointer before they touch a member again.
    QPointer<QTreeWidget> view(m_view);
    for (UINT bit : {LVIS_SELECTED, LVIS_FOCUSED}) {
      for (size_t i = 0; i < count && view; ++i) {
        // Only the one lost bit is cleared here; bits gained by the same row wait for the last
        // loop. Moving the selection from row 2 to row 5 therefore reports row 2 first and row 5
        // afterwards.
        if ((reported[i] & bit) && !(now[i] & bit)) Send(static_cast<int>(i), reported[i], reported[i] & ~bit);
      }
    }
    for (size_t i = 0; i < count && view; ++i) {
      // Compares with the entries as Send has updated them, so a loss reported above is not sent
      // twice. The size test covers a handler that removed rows and so shortened the list.
      if (i < reported.size() && reported[i] != now[i]) Send(static_cast<int>(i), reported[i], now[i]);
    }
  }

 private:
  void Send(int item, UINT oldState, UINT newState) {
    // The entry is updated before the handler runs, so a nested Report started by the handler does
    // not send this same change again.
    reported[static_cast<size_t>(item)] = newState;
    NMLISTVIEW nm{};
    nm.hdr.code = LVN_ITEMCHANGED;
    nm.iItem = item;
    nm.iSubItem = 0;
    nm.uOldState = oldState;
    nm.uNewState = newState;
    nm.uChanged = LVIF_STATE;
    SendNmhdrNotify(m_view, &nm.hdr);
  }
  QTreeWidget* m_view;
};

// The ListStates object is found as a child of the view, where MakeListView put it; there is no
// separate table to keep in step.
ListStates* StatesOfView(QTreeWidget* view) { return ChildOfType<ListStates>(view); }

// Puts the report off until control is back in the event loop. One click can change both selection
// and current row through separate signals, and by then both have settled. If several reports are
// queued, the first sends the differences and the later ones find none left. Quiet is tested again
// when the timer fires.
void ScheduleListReport(QTreeWidget* view) {
  QPointer<QTreeWidget> guard(view);
  QTimer::singleShot(0, view, [guard]() {
    if (guard && !IsQuiet(guard)) {
      if (ListStates* states = StatesOfView(guard)) states->Report();
    }
  });
}

SYSTEMTIME SystemTimeOfDate(const QDate& d) {
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(d.year());
  st.wMonth = static_cast<WORD>(d.month());
  st.wDay = static_cast<WORD>(d.day());
  // Qt counts Monday as 1 to Sunday as 7, SYSTEMTIME counts Sunday as 0 to Saturday as 6. The
  // remainder turns 7 into 0 and leaves the other days alone.
  st.wDayOfWeek = static_cast<WORD>(d.dayOfWeek() % 7);
  return st;
}

// ---- widgets of template controls -------------------------------------------------------------------

QWidget* MakeStatic(const ControlTemplate& c, QWidget* parent) {
  DWORD type = c.style & SS_TYPEMASK;
  if (type == SS_ETCHEDFRAME) {
    auto* frame = new QFrame(parent);
    frame->setFrameShape(QFrame::Box);
    frame->setFrameShadow(QFrame::Sunken);
    frame->setLineWidth(1);
    frame->setMidLineWidth(0);
    return frame;
  }
  auto* label = new QLabel(parent);
  if (type == SS_BITMAP) {
    // A bitmap control names its picture in the text as # and a decimal id: "#102" gives 102. Text
    // without the # gives 0.
    UINT id = c.text.size() > 1 && c.text[0] == '#' ? static_cast<UINT>(std::stoul(c.text.substr(1))) : 0;
    QImage image = LoadBitmapResource(id);
    if (!image.isNull()) label->setPixmap(QPixmap::fromImage(image));
    return label;
  }
  label->setWordWrap(true);
  Qt::Alignment align = Qt::AlignTop | Qt::AlignLeft;
  if (type == SS_CENTER) align = Qt::AlignTop | Qt::AlignHCenter;
  if (type == SS_RIGHT) align = Qt::AlignTop | Qt::AlignRight;
  label->setAlignment(align);
  return label;
}

QWidget* MakeButton(const ControlTemplate& c, QWidget* parent) {
  DWORD type = c.style & BS_TYPEMASK;
  QAbstractButton* button = nullptr;
  switch (type) {
    case BS_GROUPBOX:
      // A group box returns before the click connection below, since it is no QAbstractButton and
      // sends no BN_CLICKED.
      return new QGroupBox(parent);
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
      button = new TemplateButton<QCheckBox>(parent);
      break;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
      button = new TemplateButton<QRadioButton>(parent);
      // Qt's own exclusivity covers the radio buttons of a whole parent. It is off so that
      // TemplateButton can apply the WS_GROUP runs, and so that a plain radio button changes only
      // by program.
      button->setAutoExclusive(false);
      break;
    default: {
      auto* push = new QPushButton(parent);
      push->setAutoDefault(true);
      push->setDefault(type == BS_DEFPUSHBUTTON);
      button = push;
      break;
    }
  }
  // The clicked signal comes from a click but not from setChecked, so SetCheck and the clearing of
  // the other radio buttons cause no BN_CLICKED.
  QObject::connect(button, &QAbstractButton::clicked, button, [button]() { SendCommandNotify(button, BN_CLICKED); });
  return button;
}

QWidget* MakeEdit(const ControlTemplate& c, QWidget* parent) {
  if (c.style & ES_MULTILINE) {
    auto* edit = new QPlainTextEdit(parent);
    // Tab moves on to the next control instead of putting a tab character into the text.
    edit->setTabChangesFocus(true);
    edit->setReadOnly((c.style & ES_READONLY) != 0);
    // ES_AUTOHSCROLL means long lines run on to the right; without it they wrap at the edge of the
    // control.
    edit->setLineWrapMode((c.style & ES_AUTOHSCROLL) ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
    edit->setVerticalScrollBarPolicy((c.style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    return edit;
  }
  auto* edit = new QLineEdit(parent);
  edit->setReadOnly((c.style & ES_READONLY) != 0);
  Qt::Alignment align = Qt::AlignVCenter | Qt::AlignLeft;
  if (c.style & ES_RIGHT) align = Qt::AlignVCenter | Qt::AlignRight;
  if (c.style & ES_CENTER) align = Qt::AlignVCenter | Qt::AlignHCenter;
  edit->setAlignment(align);
  return edit;
}

QWidget* MakeCombo(const ControlTemplate& c, QWidget* parent) {
  auto* combo = new QComboBox(parent);
  // The low two bits of the style hold the combo type. Of the types, only CBS_DROPDOWN gets a text
  // field to type in.
  combo->setEditable((c.style & 0x3) == CBS_DROPDOWN);
  // Without this, Enter in an editable box would add the typed text to the list.
  combo->setInsertPolicy(QComboBox::NoInsert);
  // Qt sends activated for a user's choice, not for setCurrentIndex, so SetCurSel sends no
  // CBN_SELCHANGE. It also comes when the user picks the item that was selected already.
  QObject::connect(combo, QOverload<int>::of(&QComboBox::activated), combo,
                   [combo](int) { SendCommandNotify(combo, CBN_SELCHANGE); });
  return combo;
}

QWidget* MakeListView(const ControlTemplate& c, QWidget* parent) {
  auto* view = new QTreeWidget(parent);
  view->setRootIsDecorated(false);
  view->setUniformRowHeights(true);
  view->setItemsExpandable(false);
  view->setColumnCount(0);
  view->header()->setStretchLastSection(false);
  view->header()->setSectionsMovable(false);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setSelectionMode((c.style & LVS_SINGLESEL) ? QAbstractItemView::SingleSelection
                                                   : QAbstractItemView::ExtendedSelection);
  view->setAllColumnsShowFocus(true);
  // Owned by the view through its QObject parent. It must exist before a report can be made;
  // StatesOfView finds it there.
  new ListStates(view);
  // Quiet is tested when the signal arrives, too. A test in the timer alone would come too late,
  // as a QuietScope has normally ended by then.
  auto changed = [view]() {
    if (!IsQuiet(view)) ScheduleListReport(view);
  };
  QObject::connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, view, changed);
  QObject::connect(view->selectionModel(), &QItemSelectionModel::currentChanged, view, changed);
  return view;
}

// A date picker's frame and drop-down button as narrow as the templates' pickers were drawn with
// (a 1-pixel edge and a 16-pixel button), so that a short date fills the width they give it.
class PickerStyle : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;
  QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                       const QWidget* widget) const override {
    // With the calendar popup on, Qt lays a date edit out as a combo box, so these two parts
    // decide the picker's look.
    if (control == CC_ComboBox && (part == SC_ComboBoxEditField || part == SC_ComboBoxArrow)) {
      constexpr int kButton = 16;
      const QRect r = option->rect;
      // For a 100 by 20 picker at 0,0 right() is 99, so the button covers x 83 to 98 and leaves
      // pixel 99 for the edge. The text field below covers x 1 to 81.
      if (part == SC_ComboBoxArrow) return QRect(r.right() - kButton, r.top() + 1, kButton, r.height() - 2);
      return r.adjusted(1, 1, -kButton - 2, -1);
    }
    return QProxyStyle::subControlRect(control, option, part, widget);
  }
};

// One style object serves all the date pickers, because setStyle does not take ownership. The
// application owns it, and the QPointer turns null when the application goes, so a later
// application object gets a new one.
QStyle* DatePickerStyle() {
  static QPointer<PickerStyle> style;
  if (!style) {
    // Built from the style's name, not from the style object: a QProxyStyle takes ownership of an
    // object handed to it, and the application still owns its own.
    style = new PickerStyle(QApplication::style()->name());
    style->setParent(qApp);
  }
  return style;
}

// The system's short date format. The C locale has none of its own (Qt's stand-in spells the
// month, wider than the templates' pickers), so there the English one stands in, as a system
// without settings shows it.
QString ShortDateFormat() {
  const QLocale system = QLocale::system();
  return system.language() == QLocale::C ? QStringLiteral("M/d/yyyy") : system.dateFormat(QLocale::ShortFormat);
}

QWidget* MakeDatePicker(const ControlTemplate&, QWidget* parent) {
  auto* picker = new QDateEdit(parent);
  picker->setStyle(DatePickerStyle());
  picker->setCalendarPopup(true);
  picker->setDisplayFormat(ShortDateFormat());
  picker->setWrapping(true);  // a field stepped past its end starts again and leaves the others
  // Set before the signals are connected, so the starting date is not reported.
  picker->setDate(QDate::currentDate());
  // A date being typed changes with each key; it is reported once Enter is pressed or the focus
  // leaves the picker. Steps (Up, Down) and the calendar report at once.
  class TypingWatcher : public QObject {
   public:
    using QObject::QObject;
    // True while the last key seen was a printable one. Up, Down and Enter give no printable text
    // and set it back to false.
    bool typing = false;
    // True when a typed change has been held back and still has to be reported.
    bool pending = false;
    bool eventFilter(QObject*, QEvent* event) override {
      switch (event->type()) {
        case QEvent::KeyPress: {
          const QString text = static_cast<QKeyEvent*>(event)->text();
          typing = !text.isEmpty() && text.at(0).isPrint();
          break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::FocusIn:
          typing = false;
          break;
        default:
          break;
      }
      // The filter only watches; the event goes on to the widget.
      return false;
    }
  };
  auto* watcher = new TypingWatcher(picker);
  picker->installEventFilter(watcher);
  // The text field is a child widget with events of its own, such as mouse presses, so the
  // picker's filter alone would miss them.
  if (QLineEdit* edit = picker->findChild<QLineEdit*>()) edit->installEventFilter(watcher);
  const auto report = [picker](QDate date) {
    NMDATETIMECHANGE nm{};
    nm.nmhdr.code = DTN_DATETIMECHANGE;
    nm.dwFlags = GDT_VALID;
    nm.st = SystemTimeOfDate(date);
    SendNmhdrNotify(picker, &nm.nmhdr);
  };
  QObject::connect(picker, &QDateEdit::dateChanged, picker, [picker, watcher, report](QDate date) {
    // SetTime and SetRange change the date inside a QuietScope and end here.
    if (IsQuiet(picker)) return;
    // Typing counts only while the picker has the focus. A change that comes without it would get
    // no later editingFinished to report it.
    if (watcher->typing && picker->hasFocus()) {
      watcher->pending = true;
      return;
    }
    // The report below carries the current date, which includes what was typed before, so nothing
    // stays held back.
    watcher->pending = false;
    report(date);
  });
  QObject::connect(picker, &QDateEdit::editingFinished, picker, [picker, watcher, report]() {
    if (!watcher->pending) return;
    // Cleared before the report. The handler may open a window and so take the focus away, which
    // makes Qt send editingFinished again; that second call has to find nothing pending.
    watcher->pending = false;
    watcher->typing = false;
    report(picker->date());
  });
  // The calendar's closing, after it has finished, so that the handler may open a window.
  class CloseWatcher : public QObject {
   public:
    CloseWatcher(QDateEdit* picker, QObject* parent) : QObject(parent), m_picker(picker) {}
    bool eventFilter(QObject*, QEvent* event) override {
      // Hiding the popup is the common end of choosing a date and of dismissing the calendar, so
      // DTN_CLOSEUP follows both.
      if (event->type() == QEvent::Hide) {
        QPointer<QDateEdit> picker(m_picker);
        QTimer::singleShot(0, m_picker, [picker]() {
          if (!picker) return;
          NMHDR hdr{};
          hdr.code = DTN_CLOSEUP;
          SendNmhdrNotify(picker, &hdr);
        });
      }
      return false;
    }

   private:
    QDateEdit* m_picker;
  };
  // calendarWidget() returns null unless the calendar popup is on, so setCalendarPopup must come
  // first. Its window is the popup, which is what gets hidden.
  QWidget* popup = picker->calendarWidget()->window();
  popup->installEventFilter(new CloseWatcher(picker, picker));
  return picker;
}

QWidget* MakeProgress(const ControlTemplate&, QWidget* parent) {
  auto* bar = new QProgressBar(parent);
  bar->setTextVisible(false);
  bar->setRange(0, 100);
  // A new QProgressBar holds a value below its minimum until one is set; 0 makes GetPos start
  // inside the range.
  bar->setValue(0);
  bar->setProperty(kPropStep, 10);
  return bar;
}

}  // namespace

// ---- shared with the window and dialog units --------------------------------------------------------

UINT WidgetId(const QWidget* widget) { return widget->property(kPropId).toUInt(); }
// Reads the stored template style. A widget that has none gives 0, so bit tests on it come out
// false.
DWORD WidgetStyle(const QWidget* widget) { return widget->property(kPropStyle).toUInt(); }
void SetWidgetStyle(QWidget* widget, DWORD style) { widget->setProperty(kPropStyle, static_cast<uint>(style)); }
std::string WidgetClass(const QWidget* widget) { return widget->property(kPropClass).toString().toStdString(); }

// Starts at the parent, so a control's own CWnd is not returned, and passes over plain Qt widgets
// in between that have no CWnd.
CWnd* ParentWndOf(const QWidget* widget) {
  for (QWidget* p = widget->parentWidget(); p; p = p->parentWidget()) {
    if (CWnd* wnd = AfxWndOfWidget(p)) return wnd;
  }
  return nullptr;
}

void SendCommandNotify(QWidget* control, UINT code) {
  CWnd* parent = ParentWndOf(control);
  if (!parent) return;
  // The id goes into the low word and the code into the high word: id 5 with code 1 makes
  // 0x00010005.
  WPARAM wParam = static_cast<WPARAM>(MAKELPARAM(static_cast<int>(WidgetId(control)), static_cast<int>(code)));
  GuardProductCall(
      [&]() { parent->SendMessage(WM_COMMAND, wParam, reinterpret_cast<LPARAM>(static_cast<HWND>(control))); });
}

// The caller fills in the code and any data after the header; sender and id are set here. The
// structure usually lives on the caller's stack, so a handler must not keep the pointer. Without a
// parent CWnd nothing is sent and the result is 0.
LRESULT SendNmhdrNotify(QWidget* control, NMHDR* hdr) {
  CWnd* parent = ParentWndOf(control);
  if (!parent) return 0;
  hdr->hwndFrom = control;
  hdr->idFrom = WidgetId(control);
  LRESULT result = 0;
  GuardProductCall([&]() { result = parent->SendMessage(WM_NOTIFY, hdr->idFrom, reinterpret_cast<LPARAM>(hdr)); });
  return result;
}

UINT ButtonChecked(const QWidget* widget) {
  auto* button = qobject_cast<const QAbstractButton*>(widget);
  return button && button->isChecked() ? BST_CHECKED : BST_UNCHECKED;
}

void SetButtonChecked(QWidget* widget, UINT check) {
  auto* button = qobject_cast<QAbstractButton*>(widget);
  if (!button) return;
  // setChecked has no effect on a button that is not checkable, as a push button is at first.
  button->setCheckable(true);
  // Only BST_CHECKED checks the button; every other value clears it.
  button->setChecked(check == BST_CHECKED);
}

// A single & is dropped and a double one becomes a literal &: "&Save && exit" gives "Save & exit".
// An & at the very end is dropped as well.
QString CaptionWithoutMnemonic(const QString& caption) {
  QString out;
  for (qsizetype i = 0; i < caption.size(); ++i) {
    if (caption[i] == QLatin1Char('&')) {
      if (i + 1 < caption.size() && caption[i + 1] == QLatin1Char('&')) {
        out.append(QLatin1Char('&'));
        ++i;
      }
      continue;
    }
    out.append(caption[i]);
  }
  return out;
}

// Makes the widget in a fixed order: create, store the properties, place, set text and items, then
// apply the disabled and hidden styles. Returns null for an unknown window class, where
// MakeControlObject gives a plain CWnd instead; a new control class needs an entry in both chains.
QWidget* CreateControlWidget(const ControlTemplate& c, QWidget* parent) {
  QWidget* w = nullptr;
  if (c.windowClass == WC_STATIC) {
    w = MakeStatic(c, parent);
  } else if (c.windowClass == WC_BUTTON) {
    w = MakeButton(c, parent);
  } else if (c.windowClass == WC_EDIT) {
    w = MakeEdit(c, parent);
  } else if (c.windowClass == WC_COMBOBOX) {
    w = MakeCombo(c, parent);
  } else if (c.windowClass == WC_LISTVIEW) {
    w = MakeListView(c, parent);
  } else if (c.windowClass == WC_DATETIMEPICK) {
    w = MakeDatePicker(c, parent);
  } else if (c.windowClass == WC_PROGRESS) {
    w = MakeProgress(c, parent);
  } else if (c.windowClass == WC_LISTBOX) {
    w = MakeListBox(c, parent);
  } else if (c.windowClass == WC_RICHEDIT) {
    w = MakeRichEdit(c, parent);
  }
  if (!w) return nullptr;
  // The properties come before the text, because SetControlText looks at the class to keep the
  // caption and at the style for SS_NOPREFIX.
  w->setProperty(kPropClass, QString::fromStdString(c.windowClass));
  w->setProperty(kPropId, static_cast<uint>(c.id));
  SetWidgetStyle(w, c.style);
  CRect r = ControlPixelRect(c);
  w->setGeometry(r.left, r.top, r.Width(), r.Height());
  if (c.windowClass == WC_STATIC && (c.style & SS_TYPEMASK) == SS_BITMAP) {
    auto* label = static_cast<QLabel*>(w);
    // The picture's own size wins over the size in the template.
    if (!label->pixmap().isNull()) w->resize(label->pixmap().size());
  } else if (!c.text.empty() || c.windowClass == WC_STATIC) {
    // A static is set even with empty text, so that its caption property exists. A bitmap static
    // is left out above, since its text names a resource.
    SetControlText(w, c.text);
  }
  if (auto* combo = qobject_cast<QComboBox*>(w)) {
    for (const std::string& item : c.items) {
      // The items go through CComboBox::AddString so that CBS_SORT orders them as it does for
      // items added later. The wrapper is attached just for the call and detached before it is
      // destroyed.
      CComboBox wrapper;
      wrapper.AttachWidget(w, static_cast<UINT>(c.id), c.style, false);
      wrapper.AddString(item.c_str());
      wrapper.DetachWidget();
    }
    combo->setCurrentIndex(-1);
  }
  if (c.style & WS_DISABLED) w->setEnabled(false);
  if (!(c.style & WS_VISIBLE)) w->hide();
  return w;
}

// Makes the C++ object that matches the window class; it is not attached to a widget yet, and the
// caller owns it.
std::unique_ptr<CWnd> MakeControlObject(const std::string& windowClass) {
  if (windowClass == WC_STATIC) return std::make_unique<CStatic>();
  if (windowClass == WC_BUTTON) return std::make_unique<CButton>();
  if (windowClass == WC_EDIT) return std::make_unique<CEdit>();
  if (windowClass == WC_COMBOBOX) return std::make_unique<CComboBox>();
  if (windowClass == WC_LISTVIEW) return std::make_unique<CListCtrl>();
  if (windowClass == WC_DATETIMEPICK) return std::make_unique<CDateTimeCtrl>();
  if (windowClass == WC_PROGRESS) return std::make_unique<CProgressCtrl>();
  if (windowClass == WC_LISTBOX) return std::make_unique<CListBox>();
  if (windowClass == WC_RICHEDIT) return std::make_unique<CRichEditCtrl>();
  return std::make_unique<CWnd>();
}

// Tries the widget types in turn and returns false when the widget is neither one of these nor a
// template control. Other template controls, such as a date picker, just keep the text as their
// caption.
bool SetControlText(QWidget* widget, const std::string& text) {
  QString q = FromString(text);
  if (widget->property(kPropClass).isValid()) widget->setProperty(kPropCaption, q);
  if (auto* label = qobject_cast<QLabel*>(widget)) {
    // Unlike buttons and group boxes, a QLabel without a buddy would show the & itself, so it is
    // taken out here unless SS_NOPREFIX asks for the text as written.
    label->setText((WidgetStyle(widget) & SS_NOPREFIX) ? q : CaptionWithoutMnemonic(q));
    return true;
  }
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    button->setText(q);
    return true;
  }
  if (auto* group = qobject_cast<QGroupBox*>(widget)) {
    group->setTitle(q);
    return true;
  }
  if (auto* line = qobject_cast<QLineEdit*>(widget)) {
    // The program's own text passes no limit: the limit holds only what a person puts in.
    const QValidator* limit = line->validator();
    line->setValidator(nullptr);
    line->setText(q);
    line->setValidator(limit);
    return true;
  }
  if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
    // The widget holds \n alone between lines; GetControlText puts \r\n back, so a text with
    // Windows line ends survives the round trip.
    plain->setPlainText(q.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    return true;
  }
  if (auto* rich = qobject_cast<QTextEdit*>(widget)) {
    rich->setPlainText(q.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    return true;
  }
  if (auto* combo = qobject_cast<QComboBox*>(widget)) {
    // A box without a text field shows its selected item, so the text is not displayed there, but
    // the call still counts as handled.
    if (combo->isEditable()) combo->setEditText(q);
    return true;
  }
  return widget->property(kPropClass).isValid();
}

bool GetControlText(const QWidget* widget, QString* text) {
  // A static answers with its stored caption, & markers included, not with the stripped text on
  // the label.
  if (WidgetClass(widget) == WC_STATIC) {
    *text = widget->property(kPropCaption).toString();
  } else if (auto* button = qobject_cast<const QAbstractButton*>(widget)) {
    *text = button->text();
  } else if (auto* group = qobject_cast<const QGroupBox*>(widget)) {
    *text = group->title();
  } else if (auto* line = qobject_cast<const QLineEdit*>(widget)) {
    *text = line->text();
  } else if (auto* plain = qobject_cast<const QPlainTextEdit*>(widget)) {
    *text = plain->toPlainText().replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  } else if (auto* rich = qobject_cast<const QTextEdit*>(widget)) {
    *text = rich->toPlainText().replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  } else if (auto* combo = qobject_cast<const QComboBox*>(widget)) {
    *text = combo->currentText();
  } else if (auto* picker = qobject_cast<const QDateEdit*>(widget)) {
    *text = picker->text();
  } else if (widget->property(kPropClass).isValid()) {
    *text = widget->property(kPropCaption).toString();
  } else {
    return false;
  }
  return true;
}

bool GetControlText(const QWidget* widget, std::string* text) {
  QString shown;
  if (!GetControlText(widget, &shown)) return false;
  *text = ToAnsi(shown);
  return true;
}

// Returns false to let the normal painting go on: for other button types, or when the CWnd is no
// CButton. It has to run inside the widget's paint event, the only time a QPainter may be opened
// on a widget.
bool PaintOwnerDrawButton(QWidget* widget, CWnd* wnd) {
  auto* push = qobject_cast<QPushButton*>(widget);
  if (!push || (WidgetStyle(widget) & BS_TYPEMASK) != BS_OWNERDRAW) return false;
  auto* button = dynamic_cast<CButton*>(wnd);
  if (!button) return false;
  QPainter painter(widget);
  DRAWITEMSTRUCT item{};
  item.CtlType = ODT_BUTTON;
  item.CtlID = WidgetId(widget);
  item.itemAction = ODA_DRAWENTIRE;
  // Pressed, disabled and focused are independent bits, so a pressed button with the focus hands
  // over both.
  item.itemState = (push->isDown() ? ODS_SELECTED : 0) | (push->isEnabled() ? 0 : ODS_DISABLED) |
                   (push->hasFocus() ? ODS_FOCUS : 0);
  item.hwndItem = widget;
  item.hDC = HdcFromPainter(&painter);
  item.rcItem = RECT{0, 0, widget->width(), widget->height()};
  BeginWindowPaint(wnd, &painter);
  button->DrawItem(&item);
  EndWindowPaint(wnd, &painter);
  return true;
}

// Returns true when the key must not reach the edit. The event has to be a key event, since it is
// cast without a check.
bool FilterEditKey(QWidget* edit, const QEvent* event) {
  const auto* key = static_cast<const QKeyEvent*>(event);
  DWORD style = WidgetStyle(edit);
  bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
  auto* plain = qobject_cast<QPlainTextEdit*>(edit);
  if (enter && plain && !(style & ES_WANTRETURN)) {
    // Enter in a multi-line edit without ES_WANTRETURN belongs to the dialog.
    for (QWidget* p = edit->parentWidget(); p; p = p->parentWidget()) {
      // The nearest dialog above gets the Enter, and the search ends there. The key is swallowed
      // even if no dialog is found.
      if (auto* dialog = dynamic_cast<CDialog*>(AfxWndOfWidget(p))) {
        dialog->HandleEnter();
        break;
      }
    }
    return true;
  }
  QString typed = key->text();
  bool printable = !typed.isEmpty() && typed[0].unicode() >= 0x20 && typed[0].unicode() != 0x7F;
  // Ctrl combinations are commands such as copy or paste, not text, so neither the digit rule nor
  // the limit stops them. Enter is left out because Ctrl+Enter can still add a line.
  if ((key->modifiers() & Qt::ControlModifier) && !enter) printable = false;
  if (printable && (style & ES_NUMBER)) {
    for (QChar ch : typed) {
      // isDigit also accepts the digits of other scripts; the second test keeps 0 to 9 alone.
      if (!ch.isDigit() || ch.unicode() > 0x7F) return true;
    }
  }
  int limit = edit->property(kPropLimit).toInt();
  if (limit > 0 && (printable || (enter && plain))) {
    std::string current;
    GetControlText(edit, &current);
    int selected = 0;
    if (auto* line = qobject_cast<QLineEdit*>(edit)) selected = static_cast<int>(ToAnsi(line->selectedText()).size());
    // Selected text will be replaced by the key, so its length is taken off before the limit is
    // compared.
    if (plain) selected = static_cast<int>(ToAnsi(plain->textCursor().selectedText()).size());
    // A line break counts as two characters, as GetControlText returns it as \r\n. With limit 5
    // and five characters, one more key makes 6 and is swallowed; with two of them selected it
    // makes 5 - 2 + 1 = 4 and passes.
    int adding = enter ? 2 : static_cast<int>(ToAnsi(typed).size());
    if (static_cast<int>(current.size()) - selected + adding > limit) return true;
  }
  return false;
}

}  // namespace mfc

// ---- CButton --------------------------------------------------------------------------------------

int CButton::GetCheck() const { return static_cast<int>(mfc::ButtonChecked(GetWidget())); }

void CButton::SetCheck(int check) { mfc::SetButtonChecked(GetWidget(), static_cast<UINT>(check)); }

void CButton::SetButtonStyle(UINT style, BOOL redraw) {
  // Replaces just the low word, where the BS_ bits are; the WS_ bits in the high word stay.
  ModifyStyle(0xFFFF, style & 0xFFFF);
  if (redraw) Invalidate();
}

// Draws nothing. PaintOwnerDrawButton counts the painting as done after this call, so an
// owner-draw button needs a class that draws here.
void CButton::DrawItem(DRAWITEMSTRUCT*) {}

// ---- CEdit ----------------------------------------------------------------------------------------

namespace {

// Cuts what a person puts into a one-line edit (a paste, a drop) at the edit's limit as it goes in,
// where the person sees it. The program's own text (SetWindowText) is set past it.
class LimitValidator : public QValidator {
 public:
  LimitValidator(int limit, QObject* parent) : QValidator(parent), m_limit(limit) {}
  // With limit 5, "abcdefg" and the cursor at 7 become "abcde" and 5. The result is Acceptable
  // even after a cut; Invalid would make the line edit refuse the whole input.
  State validate(QString& input, int& pos) const override {
    if (input.size() > m_limit) {
      input.truncate(m_limit);
      pos = std::min(pos, m_limit);
    }
    return Acceptable;
  }

 private:
  int m_limit;
};

}  // namespace

// Stores the limit for FilterEditKey, which checks single keys, and for a one-line edit also
// installs the validator that cuts pasted text. Zero or less removes both.
void CEdit::LimitText(int maxChars) {
  QWidget* w = GetWidget();
  if (!w) return;
  w->setProperty(mfc::kPropLimit, maxChars > 0 ? maxChars : 0);
  if (auto* line = qobject_cast<QLineEdit*>(w)) {
    const QValidator* previous = line->validator();
    line->setValidator(maxChars > 0 ? new LimitValidator(maxChars, line) : nullptr);
    // setValidator does not delete the old validator, so repeated calls would pile them up. It
    // goes only after it has been replaced, and only if the line edit owns it.
    if (previous && previous->parent() == line) delete previous;
  }
}

UINT CEdit::GetLimitText() const {
  QWidget* w = GetWidget();
  int limit = w ? w->property(mfc::kPropLimit).toInt() : 0;
  // 30000 is just the answer when no limit is stored; FilterEditKey reads the property itself and
  // takes 0 as no limit.
  return limit > 0 ? static_cast<UINT>(limit) : 30000u;
}

void CEdit::SetReadOnly(BOOL readOnly) {
  QWidget* w = GetWidget();
  if (auto* line = qobject_cast<QLineEdit*>(w)) line->setReadOnly(readOnly != FALSE);
  if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) plain->setReadOnly(readOnly != FALSE);
  // The style bit follows the widget, so that later reads of the style agree with what the user
  // can do.
  if (w) ModifyStyle(readOnly ? 0 : ES_READONLY, readOnly ? ES_READONLY : 0);
}

void CEdit::SetSel(int start, int end, BOOL) {
  QWidget* w = GetWidget();
  if (auto* line = qobject_cast<QLineEdit*>(w)) {
    int length = static_cast<int>(line->text().size());
    if (start == -1) {
      line->deselect();
      return;
    }
    // A negative end means the end of the text. For a text of 4 characters, SetSel(0, -1) gives
    // start 0 and length 4, the whole text.
    if (end < 0 || end > length) end = length;
    start = std::clamp(start, 0, length);
    line->setSelection(start, end - start);
  } else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
    QTextCursor cursor = plain->textCursor();
    if (end < 0) {
      cursor.movePosition(QTextCursor::End);
      cursor.setPosition(std::max(start, 0), QTextCursor::KeepAnchor);
      // Without KeepAnchor this puts both anchor and cursor at the start; the next line moves the
      // cursor alone, which stretches the selection to the end.
      cursor.setPosition(std::max(start, 0));
      cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    } else {
      cursor.setPosition(std::max(start, 0));
      cursor.setPosition(end, QTextCursor::KeepAnchor);
    }
    plain->setTextCursor(cursor);
  }
}

void CEdit::GetSel(int& start, int& end) const {
  QWidget* w = GetWidget();
  start = end = 0;
  if (auto* line = qobject_cast<QLineEdit*>(w)) {
    // QLineEdit gives -1 as the start when nothing is selected, so the cursor position stands in
    // and both ends are equal. QTextCursor does this by itself.
    start = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
    end = line->hasSelectedText() ? line->selectionEnd() : start;
  } else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
    start = plain->textCursor().selectionStart();
    end = plain->textCursor().selectionEnd();
  }
}

// In both kinds of edit the insertion replaces the selection, or goes in at the cursor if there is
// none.
void CEdit::ReplaceSel(const char* text, BOOL) {
  QWidget* w = GetWidget();
  QString q = mfc::FromAnsi(text);
  if (auto* line = qobject_cast<QLineEdit*>(w)) line->insert(q);
  if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) plain->insertPlainText(q.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

// ---- CComboBox ------------------------------------------------------------------------------------

namespace {
QComboBox* ComboOf(const CWnd* wnd) { return qobject_cast<QComboBox*>(wnd->GetWidget()); }
}  // namespace

int CComboBox::AddString(const char* text) {
  QComboBox* combo = ComboOf(this);
  if (!combo) return CB_ERR;
  QString q = mfc::FromAnsi(text);
  int index = combo->count();
  // A sorted box takes the place after the last item that is less than or equal, ignoring case:
  // "banana" goes to index 1 between "apple" and "Pear", and an equal text goes after its twin.
  // The scan stops at the first greater item, so it counts on the list being in order.
  if (GetStyle() & CBS_SORT) {
    index = 0;
    while (index < combo->count() && QString::compare(combo->itemText(index), q, Qt::CaseInsensitive) <= 0) ++index;
  }
  mfc::QuietScope quiet(combo);
  int current = combo->currentIndex();
  combo->insertItem(index, q);
  // Qt selects the first item added to an empty box; Windows selects nothing.
  if (current < 0) combo->setCurrentIndex(-1);
  return index;
}

// Puts the text exactly where asked, without regard to CBS_SORT. A negative index appends, while
// one beyond the end is an error.
int CComboBox::InsertString(int index, const char* text) {
  QComboBox* combo = ComboOf(this);
  if (!combo || index > combo->count()) return CB_ERR;
  if (index < 0) index = combo->count();
  int current = combo->currentIndex();
  combo->insertItem(index, mfc::FromAnsi(text));
  if (current < 0) combo->setCurrentIndex(-1);
  return index;
}

int CComboBox::DeleteString(UINT index) {
  QComboBox* combo = ComboOf(this);
  if (!combo || static_cast<int>(index) >= combo->count()) return CB_ERR;
  combo->removeItem(static_cast<int>(index));
  // The result is the number of items left, not the index removed.
  return combo->count();
}

void CComboBox::ResetContent() {
  if (QComboBox* combo = ComboOf(this)) {
    combo->clear();
    // Typed text belongs to the text field and need not match an item, so it is emptied separately
    // from the list.
    if (combo->isEditable()) combo->setEditText(QString());
  }
}

int CComboBox::GetCount() const {
  QComboBox* combo = ComboOf(this);
  return combo ? combo->count() : CB_ERR;
}

int CComboBox::GetCurSel() const {
  QComboBox* combo = ComboOf(this);
  return combo && combo->currentIndex() >= 0 ? combo->currentIndex() : CB_ERR;
}

int CComboBox::SetCurSel(int index) {
  QComboBox* combo = ComboOf(this);
  if (!combo) return CB_ERR;
  // An index outside the list clears the selection. The usual call with -1 to deselect therefore
  // also returns CB_ERR, though it did its work.
  if (index < 0 || index >= combo->count()) {
    combo->setCurrentIndex(-1);
    if (combo->isEditable()) combo->setEditText(QString());
    return CB_ERR;
  }
  combo->setCurrentIndex(index);
  return index;
}

void CComboBox::GetLBText(int index, std::string& text) const {
  QComboBox* combo = ComboOf(this);
  text = combo && index >= 0 && index < combo->count() ? mfc::ToAnsi(combo->itemText(index)) : std::string();
}

int CComboBox::GetLBText(int index, char* buffer) const {
  QComboBox* combo = ComboOf(this);
  if (!combo || index < 0 || index >= combo->count() || !buffer) return CB_ERR;
  std::string text = mfc::ToAnsi(combo->itemText(index));
  // The copy includes the terminating null, so the buffer needs GetLBTextLen(index) + 1 bytes. No
  // size is passed that could be checked.
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<int>(text.size());
}

int CComboBox::GetLBTextLen(int index) const {
  QComboBox* combo = ComboOf(this);
  if (!combo || index < 0 || index >= combo->count()) return CB_ERR;
  // Counts the characters after conversion to the ANSI text that GetLBText delivers, which may
  // differ from the length of the Unicode string.
  return static_cast<int>(mfc::ToAnsi(combo->itemText(index)).size());
}

int CComboBox::FindStringExact(int startAfter, const char* text) const {
  QComboBox* combo = ComboOf(this);
  if (!combo || combo->count() == 0) return CB_ERR;
  QString q = mfc::FromAnsi(text);
  int count = combo->count();
  // The search begins after startAfter and wraps, looking at startAfter itself last. With 4 items
  // and startAfter 2 the order is 3, 0, 1, 2; a startAfter outside the list begins at 0.
  int start = (startAfter < 0 || startAfter >= count) ? 0 : startAfter + 1;
  for (int n = 0; n < count; ++n) {
    int i = (start + n) % count;
    if (QString::compare(combo->itemText(i), q, Qt::CaseInsensitive) == 0) return i;
  }
  return CB_ERR;
}

int CComboBox::SetItemData(int index, DWORD_PTR data) {
  QComboBox* combo = ComboOf(this);
  if (!combo || index < 0 || index >= combo->count()) return CB_ERR;
  combo->setItemData(index, QVariant::fromValue<qulonglong>(data));
  return 0;
}

DWORD_PTR CComboBox::GetItemData(int index) const {
  QComboBox* combo = ComboOf(this);
  // CB_ERR cast to an unsigned type has all bits set, so an item that stores this very value
  // cannot be told from a bad index. An item without data gives 0.
  if (!combo || index < 0 || index >= combo->count()) return static_cast<DWORD_PTR>(CB_ERR);
  return static_cast<DWORD_PTR>(combo->itemData(index).toULongLong());
}

// ---- CListCtrl ------------------------------------------------------------------------------------

namespace {
QTreeWidget* ViewOf(const CWnd* wnd) { return qobject_cast<QTreeWidget*>(wnd->GetWidget()); }

Qt::Alignment ColumnAlignment(QTreeWidget* view, int column) {
  if (column == 0) return Qt::AlignLeft | Qt::AlignVCenter;  // the first column is always left-aligned
  // InsertColumn keeps the column's format in the header item under this role; a column without
  // one counts as left-aligned.
  QVariant v = view->headerItem()->data(column, Qt::UserRole);
  int format = v.isValid() ? v.toInt() : LVCFMT_LEFT;
  if (format & LVCFMT_RIGHT) return Qt::AlignRight | Qt::AlignVCenter;
  if (format & LVCFMT_CENTER) return Qt::AlignHCenter | Qt::AlignVCenter;
  return Qt::AlignLeft | Qt::AlignVCenter;
}
}  // namespace

int CListCtrl::InsertColumn(int column, const char* heading, int format, int width, int) {
  QTreeWidget* view = ViewOf(this);
  if (!view || column < 0) return -1;
  int count = view->columnCount();
  // A position past the end appends, and the return value tells the caller where the column went.
  column = std::min(column, count);
  view->setColumnCount(count + 1);
  QTreeWidgetItem* header = view->headerItem();
  // Move the later columns one place right.
  for (int c = count; c > column; --c) {
    // The loop runs from the right so that each source is read before it is overwritten. Inserting
    // at 1 into three columns copies 2 to 3, then 1 to 2. Rows move their text only; the data from
    // SetItemData belongs to the row and stays in column 0.
    header->setText(c, header->text(c - 1));
    header->setData(c, Qt::UserRole, header->data(c - 1, Qt::UserRole));
    view->setColumnWidth(c, view->columnWidth(c - 1));
    for (int i = 0; i < view->topLevelItemCount(); ++i) {
      QTreeWidgetItem* item = view->topLevelItem(i);
      item->setText(c, item->text(c - 1));
    }
  }
  header->setText(column, mfc::FromAnsi(heading));
  // The format has to be stored first, because ColumnAlignment on the next line reads it back.
  header->setData(column, Qt::UserRole, format);
  header->setTextAlignment(column, ColumnAlignment(view, column));
  // The old texts of this place have been copied one column to the right, so the new column starts
  // empty.
  for (int i = 0; i < view->topLevelItemCount(); ++i) view->topLevelItem(i)->setText(column, QString());
  view->setColumnWidth(column, width >= 0 ? width : mfc::kDefaultListColumnWidth);
  return column;
}

BOOL CListCtrl::DeleteColumn(int column) {
  QTreeWidget* view = ViewOf(this);
  if (!view || column < 0 || column >= view->columnCount()) return FALSE;
  int count = view->columnCount();
  QTreeWidgetItem* header = view->headerItem();
  // Runs from the left, the reverse of InsertColumn: deleting column 1 of three copies 2 to 1, and
  // the cut below drops the last column, which is now a duplicate.
  for (int c = column; c + 1 < count; ++c) {
    header->setText(c, header->text(c + 1));
    header->setData(c, Qt::UserRole, header->data(c + 1, Qt::UserRole));
    view->setColumnWidth(c, view->columnWidth(c + 1));
    for (int i = 0; i < view->topLevelItemCount(); ++i) {
      QTreeWidgetItem* item = view->topLevelItem(i);
      item->setText(c, item->text(c + 1));
    }
  }
  view->setColumnCount(count - 1);
  return TRUE;
}

int CListCtrl::GetColumnWidth(int column) const {
  QTreeWidget* view = ViewOf(this);
  return view && column >= 0 && column < view->columnCount() ? view->columnWidth(column) : 0;
}

BOOL CListCtrl::SetColumnWidth(int column, int width) {
  QTreeWidget* view = ViewOf(this);
  if (!view || column < 0 || column >= view->columnCount()) return FALSE;
  // The two LVSCW_ values are negative codes, not widths, so they must be caught before the clamp
  // to 0 below.
  if (width == LVSCW_AUTOSIZE || width == LVSCW_AUTOSIZE_USEHEADER) {
    QFontMetrics metrics(view->font());
    int content = 0;
    for (int i = 0; i < view->topLevelItemCount(); ++i) {
      content = std::max(content, metrics.horizontalAdvance(view->topLevelItem(i)->text(column)));
    }
    int sized = content + mfc::kListCellMargin;
    if (width == LVSCW_AUTOSIZE_USEHEADER) {
      QFontMetrics headerMetrics(view->header()->font());
      sized = std::max(sized, headerMetrics.horizontalAdvance(view->headerItem()->text(column)) + mfc::kListCellMargin);
      if (column == view->columnCount() - 1) {
        // The last column also takes the rest of the view's width.
        int others = 0;
        for (int c = 0; c < column; ++c) others += view->columnWidth(c);
        // With a widest text of 80, a heading of 100 and 150 pixels left in the view, the steps
        // give 92, then 112, then 150. If the other columns fill the view already, the width stays
        // 112.
        sized = std::max(sized, view->viewport()->width() - others);
      }
    }
    width = sized;
  }
  view->setColumnWidth(column, std::max(0, width));
  return TRUE;
}

int CListCtrl::InsertItem(int item, const char* text) {
  QTreeWidget* view = ViewOf(this);
  if (!view || item < 0) return -1;
  item = std::min(item, view->topLevelItemCount());
  auto* row = new QTreeWidgetItem();
  row->setText(0, mfc::FromAnsi(text));
  row->setTextAlignment(0, ColumnAlignment(view, 0));
  {
    // Qt may change the current row on its own when rows are added. The scope keeps that from
    // being reported, and Resync then moves the stored states along with the shifted rows.
    mfc::QuietScope quiet(view);
    view->insertTopLevelItem(item, row);
    if (auto* states = mfc::StatesOfView(view)) states->Resync();
  }
  return item;
}

BOOL CListCtrl::SetItemText(int item, int subItem, const char* text) {
  QTreeWidget* view = ViewOf(this);
  QTreeWidgetItem* row = view ? view->topLevelItem(item) : nullptr;
  // Column 0 is accepted even before a column exists, since a row has its item text from the
  // start.
  if (!row || subItem < 0 || subItem >= std::max(1, view->columnCount())) return FALSE;
  row->setText(subItem, mfc::FromAnsi(text));
  row->setTextAlignment(subItem, ColumnAlignment(view, subItem));
  return TRUE;
}

std::string CListCtrl::GetItemText(int item, int subItem) const {
  QTreeWidget* view = ViewOf(this);
  QTreeWidgetItem* row = view ? view->topLevelItem(item) : nullptr;
  return row ? mfc::ToAnsi(row->text(subItem)) : std::string();
}

int CListCtrl::GetItemText(int item, int subItem, char* buffer, int maxLength) const {
  if (!buffer || maxLength <= 0) return 0;
  std::string text = GetItemText(item, subItem);
  // Leaves room for the terminator: a text of 5 characters with maxLength 4 copies 3, ends it with
  // a null and returns 3.
  size_t n = std::min(text.size(), static_cast<size_t>(maxLength - 1));
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

BOOL CListCtrl::DeleteItem(int item) {
  QTreeWidget* view = ViewOf(this);
  if (!view || item < 0 || item >= view->topLevelItemCount()) return FALSE;
  mfc::QuietScope quiet(view);
  // The view would hand the removed row's selection and focus to its neighbour; a list control
  // leaves the other rows as they were, so that no row is chosen that the user did not click.
  QTreeWidgetItem* removed = view->topLevelItem(item);
  QList<QTreeWidgetItem*> kept = view->selectedItems();
  // The row is deleted below, so its pointer must leave the list before the selection is restored
  // from it.
  kept.removeAll(removed);
  const bool wasCurrent = view->currentItem() == removed;
  // takeTopLevelItem hands the row over to the caller, so it has to be deleted here.
  delete view->takeTopLevelItem(item);
  // NoUpdate clears the focus without touching the selection. If another row had the focus, it
  // keeps it.
  if (wasCurrent) view->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
  view->clearSelection();
  for (QTreeWidgetItem* row : kept) row->setSelected(true);
  if (auto* states = mfc::StatesOfView(view)) states->Resync();
  return TRUE;
}

BOOL CListCtrl::DeleteAllItems() {
  QTreeWidget* view = ViewOf(this);
  if (!view) return FALSE;
  mfc::QuietScope quiet(view);
  view->clear();
  if (auto* states = mfc::StatesOfView(view)) states->Resync();
  return TRUE;
}

int CListCtrl::GetItemCount() const {
  QTreeWidget* view = ViewOf(this);
  return view ? view->topLevelItemCount() : 0;
}

// The mask names the bits to change and state gives their new values; bits outside the mask stay
// as they are. Item -1 means every row. The resulting notifications are sent before the call
// returns, unlike those for a user's click, which wait for the event loop.
BOOL CListCtrl::SetItemState(int item, UINT state, UINT mask) {
  QTreeWidget* view = ViewOf(this);
  if (!view || item < -1 || item >= view->topLevelItemCount()) return FALSE;
  {
    mfc::QuietScope quiet(view);
    int first = item < 0 ? 0 : item;
    int last = item < 0 ? view->topLevelItemCount() - 1 : item;
    for (int i = first; i <= last; ++i) {
      QTreeWidgetItem* row = view->topLevelItem(i);
      QModelIndex index = view->model()->index(i, 0);
      if (mask & LVIS_FOCUSED) {
        if (state & LVIS_FOCUSED) {
          view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        } else if (view->currentItem() == row) {
          view->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        }
      }
      if (mask & LVIS_SELECTED) {
        auto flags = QItemSelectionModel::Rows |
                     ((state & LVIS_SELECTED) ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
        // Selecting through the model goes past the view's single-selection mode, so the previous
        // row has to be cleared explicitly.
        if ((state & LVIS_SELECTED) && (GetStyle() & LVS_SINGLESEL)) flags |= QItemSelectionModel::Clear;
        view->selectionModel()->select(index, flags);
      }
    }
  }
  // Stands outside the quiet block so that changes a handler makes while it is being notified are
  // noticed as usual.
  if (auto* states = mfc::StatesOfView(view)) states->Report();
  return TRUE;
}

UINT CListCtrl::GetItemState(int item, UINT mask) const {
  QTreeWidget* view = ViewOf(this);
  auto* states = view ? mfc::StatesOfView(view) : nullptr;
  return states ? (states->StateOf(item) & mask) : 0;
}

// Looks only at rows after start, so -1 begins at row 0, and passing each result back in visits
// all matches once. When both flags are given a row must meet both; with neither the next row is
// returned.
int CListCtrl::GetNextItem(int start, int flags) const {
  QTreeWidget* view = ViewOf(this);
  auto* states = view ? mfc::StatesOfView(view) : nullptr;
  if (!states) return -1;
  for (int i = start + 1; i < view->topLevelItemCount(); ++i) {
    UINT state = states->StateOf(i);
    if ((flags & LVNI_SELECTED) && !(state & LVIS_SELECTED)) continue;
    if ((flags & LVNI_FOCUSED) && !(state & LVIS_FOCUSED)) continue;
    return i;
  }
  return -1;
}

int CListCtrl::GetSelectionMark() const {
  QTreeWidget* view = ViewOf(this);
  if (!view || !view->currentItem()) return -1;
  // The row with the focus stands in for the selection mark; no separate mark is kept.
  return view->indexOfTopLevelItem(view->currentItem());
}

UINT CListCtrl::GetSelectedCount() const {
  QTreeWidget* view = ViewOf(this);
  return view ? static_cast<UINT>(view->selectedItems().size()) : 0;
}

BOOL CListCtrl::SetItemData(int item, DWORD_PTR data) {
  QTreeWidget* view = ViewOf(this);
  QTreeWidgetItem* row = view ? view->topLevelItem(item) : nullptr;
  if (!row) return FALSE;
  // Stored in column 0 of the row under the role that the header item uses for column formats.
  // They are different items, so the two do not collide.
  row->setData(0, Qt::UserRole, QVariant::fromValue<qulonglong>(data));
  return TRUE;
}

DWORD_PTR CListCtrl::GetItemData(int item) const {
  QTreeWidget* view = ViewOf(this);
  QTreeWidgetItem* row = view ? view->topLevelItem(item) : nullptr;
  return row ? static_cast<DWORD_PTR>(row->data(0, Qt::UserRole).toULongLong()) : 0;
}

DWORD CListCtrl::SetExtendedStyle(DWORD exStyle) {
  DWORD previous = m_exStyle;
  m_exStyle = exStyle;
  // Qt's report view always selects whole rows; grid lines are drawn by the style when asked.
  return previous;
}

BOOL CListCtrl::EnsureVisible(int item, BOOL) {
  QTreeWidget* view = ViewOf(this);
  QTreeWidgetItem* row = view ? view->topLevelItem(item) : nullptr;
  if (!row) return FALSE;
  view->scrollToItem(row);
  return TRUE;
}

// ---- CDateTimeCtrl --------------------------------------------------------------------------------

DWORD CDateTimeCtrl::GetTime(SYSTEMTIME* time) const {
  auto* picker = qobject_cast<QDateEdit*>(GetWidget());
  if (!picker || !time) return GDT_NONE;
  *time = mfc::SystemTimeOfDate(picker->date());
  return GDT_VALID;
}

BOOL CDateTimeCtrl::SetTime(const SYSTEMTIME* time) {
  auto* picker = qobject_cast<QDateEdit*>(GetWidget());
  if (!picker || !time) return FALSE;
  QDate date(time->wYear, time->wMonth, time->wDay);
  // A date that does not exist, such as 31 April, is refused and leaves the picker unchanged. The
  // time of day in the structure is not used.
  if (!date.isValid()) return FALSE;
  mfc::QuietScope quiet(picker);
  picker->setDate(date);
  return TRUE;
}

BOOL CDateTimeCtrl::SetRange(const SYSTEMTIME* minTime, const SYSTEMTIME* maxTime) {
  auto* picker = qobject_cast<QDateEdit*>(GetWidget());
  if (!picker) return FALSE;
  // A narrower range can push the current date to its edge, which would otherwise be reported as a
  // user's change. A null limit leaves that side as it was.
  mfc::QuietScope quiet(picker);
  if (minTime) picker->setMinimumDate(QDate(minTime->wYear, minTime->wMonth, minTime->wDay));
  if (maxTime) picker->setMaximumDate(QDate(maxTime->wYear, maxTime->wMonth, maxTime->wDay));
  return TRUE;
}

BOOL CDateTimeCtrl::GetDroppedState() const {
  auto* picker = qobject_cast<QDateEdit*>(GetWidget());
  return picker && picker->calendarWidget() && picker->calendarWidget()->window()->isVisible() ? TRUE : FALSE;
}

// ---- CProgressCtrl --------------------------------------------------------------------------------

void CProgressCtrl::SetRange(short lower, short upper) {
  // The setters go through SendMessage, so that a direct call and a message from elsewhere end in
  // the same code in DefWindowProc.
  SendMessage(PBM_SETRANGE, 0, MAKELPARAM(lower, upper));
}
void CProgressCtrl::SetRange32(int lower, int upper) {
  SendMessage(PBM_SETRANGE32, static_cast<WPARAM>(lower), upper);
}
void CProgressCtrl::GetRange(int& lower, int& upper) const {
  auto* bar = qobject_cast<QProgressBar*>(GetWidget());
  lower = bar ? bar->minimum() : 0;
  upper = bar ? bar->maximum() : 0;
}
int CProgressCtrl::SetPos(int pos) { return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<WPARAM>(pos))); }
int CProgressCtrl::GetPos() const {
  auto* bar = qobject_cast<QProgressBar*>(GetWidget());
  return bar ? bar->value() : 0;
}
int CProgressCtrl::SetStep(int step) { return static_cast<int>(SendMessage(PBM_SETSTEP, static_cast<WPARAM>(step))); }
int CProgressCtrl::StepIt() { return static_cast<int>(SendMessage(PBM_STEPIT)); }
int CProgressCtrl::OffsetPos(int delta) { return static_cast<int>(SendMessage(PBM_DELTAPOS, static_cast<WPARAM>(delta))); }

LRESULT CProgressCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  auto* bar = qobject_cast<QProgressBar*>(GetWidget());
  if (!bar) return CWnd::DefWindowProc(message, wParam, lParam);
  // Read before anything changes, because the position messages return the old value and a new
  // range may reset the bar.
  int previous = bar->value();
  auto setClamped = [bar](long long pos) {
    bar->setValue(static_cast<int>(std::clamp<long long>(pos, bar->minimum(), bar->maximum())));
  };
  switch (message) {
    case PBM_SETRANGE:
    case PBM_SETRANGE32: {
      // PBM_SETRANGE packs both limits into 16 bits each, and the cast to int16 brings the sign
      // back: -5 travels as 65531 and becomes -5 again. PBM_SETRANGE32 carries full integers in
      // the two parameters.
      int lower = message == PBM_SETRANGE ? static_cast<std::int16_t>(LOWORD(static_cast<std::uintptr_t>(lParam)))
                                          : static_cast<int>(static_cast<std::intptr_t>(wParam));
      int upper = message == PBM_SETRANGE ? static_cast<std::int16_t>(HIWORD(static_cast<std::uintptr_t>(lParam)))
                                          : static_cast<int>(lParam);
      int oldLower = bar->minimum(), oldUpper = bar->maximum();
      bar->setRange(lower, std::max(lower, upper));
      // Qt resets the bar when its value falls outside the new range, so the old position is put
      // back, clamped: 80 in a new range of 0 to 50 becomes 50.
      setClamped(previous);
      return MAKELPARAM(oldLower, oldUpper);
    }
    case PBM_SETPOS:
      setClamped(static_cast<int>(static_cast<std::intptr_t>(wParam)));
      return previous;
    case PBM_DELTAPOS:
      // The sum is made in 64 bits, so a large delta ends at the limit instead of overflowing.
      setClamped(static_cast<long long>(previous) + static_cast<int>(static_cast<std::intptr_t>(wParam)));
      return previous;
    case PBM_SETSTEP: {
      int oldStep = bar->property(mfc::kPropStep).toInt();
      bar->setProperty(mfc::kPropStep, static_cast<int>(static_cast<std::intptr_t>(wParam)));
      return oldStep;
    }
    case PBM_STEPIT: {
      // Stepping past the end starts over from the beginning of the range.
      long long next = static_cast<long long>(previous) + bar->property(mfc::kPropStep).toInt();
      // In a range of 0 to 100, position 95 with step 10 gives 105 and wraps to 5. Backwards,
      // position 3 with step -10 gives -7 and wraps to 93. A step longer than the range can still
      // land outside, and setClamped catches that.
      if (next > bar->maximum()) next = bar->minimum() + (next - bar->maximum());
      if (next < bar->minimum()) next = bar->maximum() - (bar->minimum() - next);
      setClamped(next);
      return previous;
    }
    case PBM_GETPOS:
      return previous;
    default:
      return CWnd::DefWindowProc(message, wParam, lParam);
  }
}

// ---- CToolTipCtrl ---------------------------------------------------------------------------------

CToolTipCtrl::~CToolTipCtrl() {
  // Applying the inactive state takes the tips off the widgets that are still alive, which would
  // otherwise go on showing them.
  m_active = false;
  Apply();
}

BOOL CToolTipCtrl::Create(CWnd*, DWORD) {
  m_created = true;
  return TRUE;
}

void CToolTipCtrl::Activate(BOOL activate) {
  m_active = activate != FALSE;
  Apply();
}

BOOL CToolTipCtrl::AddTool(CWnd* tool, const char* text) {
  if (!m_created || !tool || !tool->m_hWnd) return FALSE;
  // Removes an earlier entry for the same window, so each tool has one text. The entry holds the
  // window handle, not the CWnd pointer, so it can be looked up again later.
  DelTool(tool);
  m_tools.emplace_back(tool->m_hWnd, text ? text : "");
  Apply();
  return TRUE;
}

BOOL CToolTipCtrl::AddTool(CWnd* tool, UINT stringId) {
  return AddTool(tool, mfc::LoadResourceString(stringId).c_str());
}

void CToolTipCtrl::DelTool(CWnd* tool) {
  if (!tool) return;
  for (auto it = m_tools.begin(); it != m_tools.end(); ++it) {
    if (it->first == tool->m_hWnd) {
      // The tip lives on the widget, so dropping the entry alone would leave it showing.
      if (QWidget* w = tool->GetWidget()) w->setToolTip(QString());
      m_tools.erase(it);
      return;
    }
  }
}

void CToolTipCtrl::UpdateTipText(const char* text, CWnd* tool) {
  if (!tool) return;
  for (auto& entry : m_tools) {
    if (entry.first == tool->m_hWnd) entry.second = text ? text : "";
  }
  Apply();
}

// Nothing to relay: Qt shows a widget's tip by itself when the mouse rests on it.
void CToolTipCtrl::RelayEvent(MSG*) {}

// Writes the texts to the widgets again, or empty ones while inactive. Activate and UpdateTipText
// change only the members and rely on this to make the change visible.
void CToolTipCtrl::Apply() {
  for (const auto& [hwnd, text] : m_tools) {
    // A tool whose window has gone is skipped: only live windows are in the window map.
    CWnd* tool = CWnd::FromHandle(hwnd);
    if (tool && tool->GetWidget()) tool->GetWidget()->setToolTip(m_active ? mfc::FromAnsi(text.c_str()) : QString());
  }
}

LRESULT CToolTipCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == TTM_ACTIVATE) {
    Activate(wParam != 0);
    return 0;
  }
  if (message == TTM_RELAYEVENT) return 0;
  return CWnd::DefWindowProc(message, wParam, lParam);
}

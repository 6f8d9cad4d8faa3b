/*
 * Builds a QListWidget from a list box template and answers the LB_ messages by acting on that
 * widget, which itself holds the lines and the selection. Selection changes come back to the
 * parent as LBN_SELCHANGE through the signal connected at creation; clearing the list or selecting
 * by message blocks that signal first.
 */
#include "platform/mfc/ListBox.h"

#include <QListWidget>
#include <QPointer>
#include <QSignalBlocker>
#include <QTimer>

#include "platform/mfc/WidgetInternals.h"

namespace mfc {

QWidget* MakeListBox(const ControlTemplate& c, QWidget* parent) {
  auto* list = new QListWidget(parent);
  list->setSelectionMode((c.style & LBS_MULTIPLESEL)   ? QAbstractItemView::MultiSelection
                         : (c.style & LBS_EXTENDEDSEL) ? QAbstractItemView::ExtendedSelection
                                                       : QAbstractItemView::SingleSelection);
  list->setVerticalScrollBarPolicy((c.style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  QObject::connect(list, &QListWidget::itemSelectionChanged, list, [list]() {
    if (!(WidgetStyle(list) & LBS_NOTIFY)) return;
    QPointer<QListWidget> guard(list);
    // The zero timer fires once control is back in the event loop, after the click is finished.
    // The guard turns null if the list is destroyed in the meantime.
    QTimer::singleShot(0, list, [guard]() {
      if (guard) SendCommandNotify(guard, LBN_SELCHANGE);
    });
  });
  return list;
}

}  // namespace mfc

LRESULT CListBox::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  auto* list = qobject_cast<QListWidget*>(GetWidget());
  if (!list) return CWnd::DefWindowProc(message, wParam, lParam);
  const int count = list->count();
  const auto index = static_cast<int>(lParam);
  switch (message) {
    case LB_ADDSTRING: {
      const auto* text = reinterpret_cast<const char*>(lParam);
      list->addItem(mfc::FromAnsi(text ? text : ""));
      // The count taken before the insertion is the new line's zero-based index: with three lines
      // present, the answer is 3.
      return count;
    }
    case LB_RESETCONTENT: {
      const QSignalBlocker quiet(list);
      list->clear();
      return 0;
    }
    case LB_GETCOUNT:
      return count;
    case LB_SETSEL: {
      // Index -1 passes this check because it addresses all lines below.
      if (list->selectionMode() == QAbstractItemView::SingleSelection || index < -1 || index >= count) return LB_ERR;
      const QSignalBlocker quiet(list);
      for (int i = 0; i < count; ++i) {
        if (index == -1 || i == index) list->item(i)->setSelected(wParam != 0);
      }
      return 0;
    }
    case LB_GETSEL: {
      const auto line = static_cast<int>(wParam);
      if (line < 0 || line >= count) return LB_ERR;
      return list->item(line)->isSelected() ? 1 : 0;
    }
    case LB_GETSELCOUNT:
      if (list->selectionMode() == QAbstractItemView::SingleSelection) return LB_ERR;
      return static_cast<LRESULT>(list->selectedItems().size());
    case LB_GETCARETINDEX:
      return list->currentRow() < 0 ? 0 : list->currentRow();
    default:
      return CWnd::DefWindowProc(message, wParam, lParam);
  }
}

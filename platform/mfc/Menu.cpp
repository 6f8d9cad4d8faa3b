// Menu items are the QActions of the dialog's QMenuBar, which carry their command id as data.
#include "platform/mfc/Menu.h"

#include <QAction>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QUrl>
#include <QWidget>

#include "platform/mfc/WidgetInternals.h"
#include "platform/win/Prefix.h"

namespace mfc {

// Searches depth first and answers the first match. An action that opens a submenu is only
// descended into, so its own data is never compared with the id.
QAction* FindMenuCommand(const QList<QAction*>& actions, UINT commandId) {
  for (QAction* action : actions) {
    if (action->menu()) {
      if (QAction* inner = FindMenuCommand(action->menu()->actions(), commandId)) return inner;
    } else if (!action->isSeparator() && action->data().toUInt() == commandId) {
      return action;
    }
  }
  return nullptr;
}

}  // namespace mfc

namespace {

QAction* FindItem(HMENU menu, UINT commandId) {
  auto* bar = reinterpret_cast<QMenuBar*>(menu);
  if (!bar) return nullptr;
  return mfc::FindMenuCommand(bar->actions(), commandId);
}

}  // namespace

HMENU GetMenu(HWND window) {
  auto* widget = static_cast<QWidget*>(window);
  if (!widget) return nullptr;
  // Only a direct child counts, so a menu bar nested deeper in a child widget is not taken for
  // this window's. The handle is the QMenuBar pointer itself, which FindItem casts back.
  return reinterpret_cast<HMENU>(widget->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly));
}

UINT GetMenuState(HMENU menu, UINT commandId, UINT) {
  QAction* action = FindItem(menu, commandId);
  if (!action) return static_cast<UINT>(-1);
  return action->isEnabled() ? MF_ENABLED : MF_GRAYED;
}

UINT EnableMenuItem(HMENU menu, UINT commandId, UINT enable) {
  QAction* action = FindItem(menu, commandId);
  if (!action) return static_cast<UINT>(-1);
  const UINT previous = action->isEnabled() ? MF_ENABLED : MF_GRAYED;
  // Either flag disables the item, and the widget keeps just enabled or not: an item set with
  // MF_DISABLED reads back as MF_GRAYED.
  action->setEnabled((enable & (MF_GRAYED | MF_DISABLED)) == 0);
  return previous;
}

HWND HtmlHelpA(HWND, const char* file, UINT command, DWORD_PTR) {
  if (!file || command != HH_DISPLAY_TOPIC) return nullptr;
  const QString native = QString::fromLocal8Bit(win::MapPath(file).c_str());
  // The path is mapped to a native one first; a file that does not exist is silently ignored, and
  // the answer is null either way.
  if (QFileInfo(native).isFile()) QDesktopServices::openUrl(QUrl::fromLocalFile(native));
  return nullptr;
}

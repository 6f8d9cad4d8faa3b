#include "platform/mfc/QtApplication.h"

#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QThreadPool>
#include <QWidget>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/mfc/WinApp.h"
#include "platform/mfc/Wnd.h"
#include "platform/mfc/WndInternals.h"

namespace mfc {
namespace {

std::vector<QEventLoop*>& ModalLoops() {
  static std::vector<QEventLoop*> loops;
  return loops;
}

bool g_dialogInput = false;
bool g_exitCatcherArmed = false;
std::optional<int> g_pendingExit;

UINT MouseKeyFlags(const QMouseEvent* e) {
  UINT flags = 0;
  if (e->buttons() & Qt::LeftButton) flags |= MK_LBUTTON;
  if (e->buttons() & Qt::RightButton) flags |= MK_RBUTTON;
  if (e->modifiers() & Qt::ShiftModifier) flags |= MK_SHIFT;
  if (e->modifiers() & Qt::ControlModifier) flags |= MK_CONTROL;
  return flags;
}

}  // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

// Qt's own end of the application waits only until the pooled threads have finished their work,
// not until they have left: the process may then exit while one is still ending, holding Qt's
// data of that thread where the leak check at exit cannot see it (a leak reported now and then,
// under load). So the pool is emptied here and the process waits until the last one is gone, a
// matter of microseconds; the bound only keeps a thread that never ends from holding the exit.
Application::~Application() {
  if (QThreadPool* pool = QThreadPool::globalInstance()) pool->waitForDone();
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (PooledThreadCount() > 0 && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

bool Application::notify(QObject* receiver, QEvent* event) {
  if (g_pendingExit && event->type() != QEvent::DeferredDelete) return true;
  if (event->type() == QEvent::WindowBlocked) CancelCaptureOfBlockedWindow(receiver);
  bool swallow = false;
  if (receiver->isWidgetType()) {
    GuardProductCall([&]() { swallow = WalkPreTranslate(static_cast<QWidget*>(receiver), event); });
    if (g_pendingExit) return true;
  }
  if (swallow) return true;
  // The calls into dialog code guard themselves; this catches an exit from anything else that
  // runs from the loop (a timer of the program's own).
  bool result = false;
  GuardProductCall([&]() { result = QApplication::notify(receiver, event); });
  return result;
}

UINT VirtualKeyOfQtKey(int key) {
  if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) return static_cast<UINT>(key);
  if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return VK_F1 + static_cast<UINT>(key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    default: return 0;
  }
}

bool MessageOfEvent(QWidget* target, const QEvent* event, MSG* msg) {
  *msg = MSG{};
  msg->hwnd = target;
  // The time of the input, in milliseconds: what tells the presses of one hurried gesture apart.
  if (event->isInputEvent()) msg->time = static_cast<DWORD>(static_cast<const QInputEvent*>(event)->timestamp());
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      const auto* key = static_cast<const QKeyEvent*>(event);
      msg->message = event->type() == QEvent::KeyPress ? WM_KEYDOWN : WM_KEYUP;
      msg->wParam = VirtualKeyOfQtKey(key->key());
      msg->lParam = event->type() == QEvent::KeyPress ? 1 : static_cast<LPARAM>(0xC0000001u);
      return true;
    }
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
      const auto* mouse = static_cast<const QMouseEvent*>(event);
      bool right = mouse->button() == Qt::RightButton;
      switch (event->type()) {
        case QEvent::MouseMove: msg->message = WM_MOUSEMOVE; break;
        case QEvent::MouseButtonPress: msg->message = right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN; break;
        case QEvent::MouseButtonRelease: msg->message = right ? WM_RBUTTONUP : WM_LBUTTONUP; break;
        default: msg->message = right ? WM_RBUTTONDOWN : WM_LBUTTONDBLCLK; break;
      }
      msg->wParam = MouseKeyFlags(mouse);
      QPoint p = mouse->position().toPoint();
      msg->lParam = MAKELPARAM(p.x(), p.y());
      QPoint global = mouse->globalPosition().toPoint();
      msg->pt = POINT{global.x(), global.y()};
      return true;
    }
    default:
      return false;
  }
}

void MarkDialogInput() { g_dialogInput = true; }

bool WalkPreTranslate(QWidget* target, const QEvent* event) {
  MSG msg{};
  if (!MessageOfEvent(target, event, &msg)) return false;
  CWnd* mainWnd = AfxGetMainWnd();
  QWidget* stop = mainWnd ? mainWnd->GetWidget() : nullptr;
  for (QWidget* w = target; w; w = w->parentWidget()) {
    CWnd* wnd = AfxWndOfWidget(w);
    if (wnd) {
      bool saved = g_dialogInput;
      g_dialogInput = false;
      BOOL result = wnd->PreTranslateMessage(&msg);
      bool dialogInput = g_dialogInput;
      g_dialogInput = saved;
      if (result) return !dialogInput;  // a dialog's own input goes on to its widgets
    }
    if (w == stop) break;
    if (w->isWindow() && !wnd) break;  // a window of Qt's own (a message box, a drop-down list)
  }
  return false;
}

void PushModalLoop(QEventLoop* loop) { ModalLoops().push_back(loop); }

void PopModalLoop(QEventLoop* loop) {
  auto& loops = ModalLoops();
  for (auto it = loops.begin(); it != loops.end(); ++it) {
    if (*it == loop) {
      loops.erase(it);
      break;
    }
  }
}

void ArmExitCatcher(bool armed) { g_exitCatcherArmed = armed; }
bool ExitCatcherArmed() { return g_exitCatcherArmed; }

void RequestExit(int code) {
  if (!g_pendingExit) g_pendingExit = code;
  for (QEventLoop* loop : ModalLoops()) loop->exit(0);
}

std::optional<int> PendingExit() { return g_pendingExit; }
void ClearPendingExit() { g_pendingExit.reset(); }

bool GuardProductCall(const std::function<void()>& call) {
  try {
    call();
    return true;
  } catch (const ProcessExitRequested& exit) {
    RequestExit(exit.code);
    return false;
  }
}

int PooledThreadCount() {
  // Qt names each pooled thread so; the name is what the system lists for the thread.
  constexpr char kPooledName[] = "Thread (pooled)";
  std::error_code error;
  int count = 0;
  for (std::filesystem::directory_iterator task("/proc/self/task", error), end; !error && task != end;
       task.increment(error)) {
    std::ifstream comm(task->path() / "comm");
    std::string name;
    if (std::getline(comm, name) && name == kPooledName) ++count;
  }
  return error ? -1 : count;
}

}  // namespace mfc

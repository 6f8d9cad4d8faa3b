/*
 * Serves the windows by which other processes see HotSync: a resident one that can agree to quit,
 * and a probe that answers while a sync runs. win::ServeWindow calls each handler on the window's
 * own thread. RunManager therefore sleeps on a condition variable until its handler sets the flag,
 * then destroys the window.
 */
#include "platform/palm/host/Manager.h"

#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "platform/palm/HotSyncWindows.h"

namespace hotsync {

int RunManager() {
  std::mutex mutex;
  std::condition_variable asked;
  bool quit = false;
  // Declared after the mutex, condition and flag its handler captures by reference, so it is
  // destroyed first and joins its thread while they still exist.
  std::unique_ptr<win::ServedWindow> window =
      win::ServeWindow(palm::kHotSyncManagerClass, [&](UINT message, win::WPARAM wParam, win::LPARAM) -> win::LRESULT {
        if (message != palm::kQuitRequest || wParam != palm::kQuitRequestParam) return 0;
        // Quitting in the middle of a HotSync would leave its conduit's work half done.
        if (palm::HotSyncRunning()) return 0;
        {
          std::lock_guard<std::mutex> lock(mutex);
          quit = true;
        }
        asked.notify_one();
        return palm::kQuitRequest;
      });
  if (!window) {
    const DWORD code = GetLastError();
    if (code == ERROR_CLASS_ALREADY_EXISTS) {
      std::fprintf(stderr, "hotsync-host: a HotSync Manager is running for this prefix already\n");
      return 0;
    }
    std::fprintf(stderr, "hotsync-host: the HotSync Manager's window cannot be served: %s\n",
                 win::ErrorSentence(code).c_str());
    return 1;
  }
  std::unique_lock<std::mutex> lock(mutex);
  asked.wait(lock, [&] { return quit; });
  // A second quit request may be in the handler, waiting for this mutex; holding it while the
  // reset joins that thread would deadlock.
  lock.unlock();
  // Stopping the window waits until the agreement has gone out to the one who asked.
  window.reset();
  return 0;
}

std::unique_ptr<win::ServedWindow> AnnounceHotSync(std::string* error) {
  std::unique_ptr<win::ServedWindow> probe =
      win::ServeWindow(palm::kHotSyncBusyClass, [](UINT message, win::WPARAM, win::LPARAM) -> win::LRESULT {
        return message == palm::kBusyProbe ? palm::kBusyProbe : 0;
      });
  if (!probe) {
    const DWORD code = GetLastError();
    *error = code == ERROR_CLASS_ALREADY_EXISTS ? "a HotSync is running for this prefix already"
                                                : "the HotSync busy probe cannot be served: " + win::ErrorSentence(code);
  }
  return probe;
}

}  // namespace hotsync

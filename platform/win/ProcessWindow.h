// Windows of other processes, and waiting for another process to end: what one program needs to
// find a window that another program serves by its class name, send it a message and have the
// answer, learn which process serves it, and wait for that process to end.
//
// A window here is a name served by one process: ServeWindow in one process, FindWindowA and
// SendMessageA in any other of the same user and the same prefix. Windows of two prefixes never
// see each other; a window vanishes with its process however it ends. One class name has at most
// one window per prefix: the first process to serve it holds it until it stops serving.
//
// A message carries three numbers (message, wParam, lParam) and is answered with one (LRESULT);
// no pointer crosses, so an lParam is a plain number to the receiver. The handler runs on a
// thread of the serving process, one message at a time, so it must not send to its own window.
//
// Only a window served by the same user is ever found or spoken to, and a serving process only
// answers peers of its own user: another user's window counts as absent.
//
// These names live in namespace win because platform/mfc has the same Windows names for the
// windows of this process; an HWND of one kind means nothing to the other's calls. Failures set
// the thread's last error (GetLastError).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/win/WinFile.h"
#include "platform/win/WinTypes.h"

inline constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
inline constexpr DWORD ERROR_CLASS_ALREADY_EXISTS = 1410;

// Process handles for waiting (OpenProcess): SYNCHRONIZE is the only right there is.
inline constexpr DWORD SYNCHRONIZE = 0x00100000;
inline constexpr DWORD INFINITE = 0xFFFFFFFFu;
inline constexpr DWORD WAIT_OBJECT_0 = 0;
inline constexpr DWORD WAIT_TIMEOUT = 258;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;

// A handle to wait for the process `processId` to end; CloseHandle gives it back. Fails with
// ERROR_INVALID_PARAMETER when no such process exists, ERROR_ACCESS_DENIED for a right other than
// SYNCHRONIZE or a process of another user.
HANDLE OpenProcess(DWORD desiredAccess, BOOL inheritHandle, DWORD processId);
// WAIT_OBJECT_0 once the process has ended (at once when it already has), WAIT_TIMEOUT when it
// is still running after `milliseconds` (INFINITE: no limit), WAIT_FAILED for a handle that is
// not an open process handle (ERROR_INVALID_HANDLE).
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);

namespace win {

using WPARAM = std::uint64_t;
using LPARAM = std::int64_t;
using LRESULT = std::int64_t;

// Answers one message sent to a served window.
using WindowHandler = std::function<LRESULT(UINT message, WPARAM wParam, LPARAM lParam)>;

// A window this process serves; it stops serving (and waits for a message being answered) when
// the object goes.
class ServedWindow {
 public:
  virtual ~ServedWindow() = default;
};

// Serves a window of `className` (1 to 64 characters) with `handler` until the result goes. None
// with ERROR_CLASS_ALREADY_EXISTS when a process of this prefix serves that class already (or
// another user holds the name), ERROR_INVALID_PARAMETER for a bad class name, another code when
// the system refuses.
[[nodiscard]] std::unique_ptr<ServedWindow> ServeWindow(const std::string& className, WindowHandler handler);

// The window of `className` in this prefix, or nullptr (ERROR_FILE_NOT_FOUND) when none is served
// by a process of this user. `windowName` must be null: windows here have no titles. The handle
// stays valid while the process that served it serves that class.
HWND FindWindowA(const char* className, const char* windowName);
// Sends a message and waits for the answer. 0 with ERROR_INVALID_WINDOW_HANDLE when the window is
// gone (its process stopped serving it, or ended) or answered nothing.
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The id of the window's thread, with its process's id in *processId when that is not null; 0
// when the window is gone. A window's thread here is its process's main thread, whose id is the
// process id.
DWORD GetWindowThreadProcessId(HWND window, DWORD* processId);

// Closes a handle OpenProcess gave; false for any other handle (CloseHandle asks it).
bool CloseProcessHandle(HANDLE handle);

}  // namespace win

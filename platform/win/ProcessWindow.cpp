// A served window is a listening Unix-domain socket of kind SOCK_SEQPACKET in the abstract
// namespace, named
//
//   "trimvantage-window/" <16 hex digits> "/" <class name>
//
// where the digits are the 64-bit FNV-1a hash of the prefix's canonical path. The abstract
// namespace gives the two promises the header makes: the name goes when the last descriptor of
// the listening socket closes, which the kernel does however the process ends, and binding a name
// that is bound already fails, so one class has one window per prefix. The namespace has no file
// permissions, so both ends check the other's user with SO_PEERCRED; the server's process id
// comes from the same credentials.
//
// One connection carries one message. Request, 20 bytes, little-endian:
//   offset 0  u32 message
//   offset 4  u64 wParam
//   offset 12 i64 lParam
// Answer, 8 bytes, little-endian:
//   offset 0  i64 LRESULT
// A sequenced-packet socket keeps each message whole, so a request of any other length (short,
// long, empty) is seen as such and dropped without an answer, as is a peer that sends nothing
// within the receive limit; the server then goes on with the next connection.
#include "platform/win/ProcessWindow.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "base/Bytes.h"
#include "platform/win/NeverDestroyed.h"
#include "platform/win/Prefix.h"

namespace win {
namespace {

constexpr std::size_t kMaxClassName = 64;
constexpr std::size_t kRequestSize = 20;
constexpr std::size_t kAnswerSize = 8;
// How long a server waits for a connected peer's request, and for its answer to leave, before it
// drops that peer and serves the next.
constexpr int kPeerLimitSeconds = 2;

using base::bytes::GetU32LE;
using base::bytes::GetU64LE;
using base::bytes::PutU32LE;
using base::bytes::PutU64LE;

bool ValidClassName(const char* className) {
  if (!className) return false;
  const std::size_t length = std::strlen(className);
  return length > 0 && length <= kMaxClassName;
}

// The socket address of a class's window in this prefix.
std::pair<sockaddr_un, socklen_t> Address(const std::string& className) {
  std::error_code error;
  std::string prefix = std::filesystem::weakly_canonical(PrefixPath(), error).string();
  if (error || prefix.empty()) prefix = PrefixPath();
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char c : prefix) {
    hash ^= c;
    hash *= 0x100000001b3ull;
  }
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
  const std::string name = std::string("trimvantage-window/") + digits + "/" + className;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  address.sun_path[0] = '\0';  // the abstract namespace
  std::memcpy(address.sun_path + 1, name.data(), name.size());
  return {address, static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size())};
}

class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

bool PeerCredentials(int fd, ucred* credentials) {
  socklen_t size = sizeof *credentials;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, credentials, &size) == 0 && size == sizeof *credentials;
}

// ----- serving -----

class Server final : public ServedWindow {
 public:
  Server(int listening, int stop, WindowHandler handler)
      : listening_(listening), stop_(stop), handler_(std::move(handler)), thread_([this] { Run(); }) {}
  ~Server() override {
    const std::uint64_t one = 1;
    while (::write(stop_.get(), &one, sizeof one) < 0 && errno == EINTR) {
    }
    thread_.join();
  }

 private:
  void Run() {
    for (;;) {
      pollfd waits[2] = {{listening_.get(), POLLIN, 0}, {stop_.get(), POLLIN, 0}};
      if (::poll(waits, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (waits[1].revents) return;
      if (!(waits[0].revents & POLLIN)) continue;
      Descriptor peer(::accept4(listening_.get(), nullptr, nullptr, SOCK_CLOEXEC));
      if (peer.get() >= 0) Answer(peer.get());
    }
  }

  void Answer(int peer) {
    ucred credentials{};
    if (!PeerCredentials(peer, &credentials) || credentials.uid != ::geteuid()) return;
    const timeval limit{kPeerLimitSeconds, 0};
    if (::setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) != 0 ||
        ::setsockopt(peer, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) != 0) {
      return;
    }
    std::uint8_t request[kRequestSize + 1];
    ssize_t got;
    do {
      got = ::recv(peer, request, sizeof request, MSG_TRUNC);
    } while (got < 0 && errno == EINTR);
    if (got != static_cast<ssize_t>(kRequestSize)) return;
    const LRESULT result = handler_(GetU32LE(request), GetU64LE(request + 4),
                                    static_cast<LPARAM>(GetU64LE(request + 12)));
    std::uint8_t answer[kAnswerSize];
    PutU64LE(answer, static_cast<std::uint64_t>(result));
    while (::send(peer, answer, sizeof answer, MSG_NOSIGNAL) < 0 && errno == EINTR) {
    }
  }

  Descriptor listening_;
  Descriptor stop_;
  WindowHandler handler_;
  std::thread thread_;  // last: it starts once everything it uses is there
};

// ----- finding and sending -----

struct WindowEntry {
  std::string className;
  pid_t processId;
};

// Every window found, each (class, process) once, so that finding the same window again gives
// the same handle. Handles are never given back, as a window handle is never closed.
struct WindowTable {
  std::mutex mutex;
  std::vector<WindowEntry> entries;
};

WindowTable& Windows() {
  static NeverDestroyed<WindowTable> table;
  return *table;
}

constexpr std::uintptr_t kFirstWindowHandle = 0x7E570000;

bool LookUp(HWND window, WindowEntry* entry) {
  const auto value = reinterpret_cast<std::uintptr_t>(window);
  WindowTable& table = Windows();
  std::lock_guard<std::mutex> lock(table.mutex);
  if (value < kFirstWindowHandle || value - kFirstWindowHandle >= table.entries.size()) return false;
  *entry = table.entries[value - kFirstWindowHandle];
  return true;
}

// A connection to the class's window served by a process of this user, with that process's id;
// -1 with the last error set when there is none.
int Connect(const std::string& className, pid_t* processId) {
  Descriptor fd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
  if (fd.get() < 0) {
    SetLastError(ErrorFromErrno(errno));
    return -1;
  }
  const auto [address, length] = Address(className);
  int connected;
  do {
    connected = ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), length);
  } while (connected != 0 && errno == EINTR);
  if (connected != 0) {
    SetLastError(errno == ECONNREFUSED || errno == ENOENT ? ERROR_FILE_NOT_FOUND : ErrorFromErrno(errno));
    return -1;
  }
  ucred credentials{};
  if (!PeerCredentials(fd.get(), &credentials)) {
    SetLastError(ErrorFromErrno(errno));
    return -1;
  }
  if (credentials.uid != ::geteuid()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return -1;
  }
  *processId = credentials.pid;
  return fd.release();
}

// A connection to the window of the handle, provided the same process still serves it.
int Reach(HWND window, WindowEntry* entry) {
  if (!LookUp(window, entry)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return -1;
  }
  pid_t processId = 0;
  Descriptor fd(Connect(entry->className, &processId));
  if (fd.get() < 0 || processId != entry->processId) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return -1;
  }
  return fd.release();
}

// ----- processes -----

struct ProcessObject {
  pid_t processId = 0;
  int pidfd = -1;  // -1: pidfd_open is not available, and waiting polls the process instead
  ~ProcessObject() {
    if (pidfd >= 0) ::close(pidfd);
  }
};

struct ProcessTable {
  std::mutex mutex;
  std::map<HANDLE, std::shared_ptr<ProcessObject>> handles;
};

ProcessTable& Processes() {
  static NeverDestroyed<ProcessTable> table;
  return *table;
}

std::shared_ptr<ProcessObject> FindProcess(HANDLE handle) {
  ProcessTable& table = Processes();
  std::lock_guard<std::mutex> lock(table.mutex);
  auto it = table.handles.find(handle);
  return it == table.handles.end() ? nullptr : it->second;
}

// Ended: gone, or a zombie that its parent has not reaped yet.
bool Ended(pid_t processId) {
  if (::kill(processId, 0) != 0) return errno == ESRCH;
  std::ifstream stat("/proc/" + std::to_string(processId) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  const std::size_t close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && (text[close + 2] == 'Z' || text[close + 2] == 'X');
}

}  // namespace

std::unique_ptr<ServedWindow> ServeWindow(const std::string& className, WindowHandler handler) {
  if (!ValidClassName(className.c_str()) || !handler) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Descriptor listening(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
  if (listening.get() < 0) {
    SetLastError(ErrorFromErrno(errno));
    return nullptr;
  }
  const auto [address, length] = Address(className);
  if (::bind(listening.get(), reinterpret_cast<const sockaddr*>(&address), length) != 0) {
    SetLastError(errno == EADDRINUSE ? ERROR_CLASS_ALREADY_EXISTS : ErrorFromErrno(errno));
    return nullptr;
  }
  if (::listen(listening.get(), 16) != 0) {
    SetLastError(ErrorFromErrno(errno));
    return nullptr;
  }
  Descriptor stop(::eventfd(0, EFD_CLOEXEC));
  if (stop.get() < 0) {
    SetLastError(ErrorFromErrno(errno));
    return nullptr;
  }
  return std::make_unique<Server>(listening.release(), stop.release(), std::move(handler));
}

HWND FindWindowA(const char* className, const char* windowName) {
  if (!ValidClassName(className) || windowName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  pid_t processId = 0;
  const Descriptor fd(Connect(className, &processId));
  if (fd.get() < 0) return nullptr;
  WindowTable& table = Windows();
  std::lock_guard<std::mutex> lock(table.mutex);
  std::size_t index = 0;
  while (index < table.entries.size() &&
         (table.entries[index].className != className || table.entries[index].processId != processId)) {
    ++index;
  }
  if (index == table.entries.size()) table.entries.push_back({className, processId});
  return reinterpret_cast<HWND>(kFirstWindowHandle + index);
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowEntry entry;
  const Descriptor fd(Reach(window, &entry));
  if (fd.get() < 0) return 0;
  std::uint8_t request[kRequestSize];
  PutU32LE(request, message);
  PutU64LE(request + 4, wParam);
  PutU64LE(request + 12, static_cast<std::uint64_t>(lParam));
  ssize_t sent;
  do {
    sent = ::send(fd.get(), request, sizeof request, MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  std::uint8_t answer[kAnswerSize + 1];
  ssize_t got = -1;
  if (sent == static_cast<ssize_t>(sizeof request)) {
    do {
      got = ::recv(fd.get(), answer, sizeof answer, MSG_TRUNC);
    } while (got < 0 && errno == EINTR);
  }
  if (got != static_cast<ssize_t>(kAnswerSize)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  SetLastError(ERROR_SUCCESS);
  return static_cast<LRESULT>(GetU64LE(answer));
}

DWORD GetWindowThreadProcessId(HWND window, DWORD* processId) {
  WindowEntry entry;
  const Descriptor fd(Reach(window, &entry));
  if (fd.get() < 0) return 0;
  if (processId) *processId = static_cast<DWORD>(entry.processId);
  return static_cast<DWORD>(entry.processId);
}

bool CloseProcessHandle(HANDLE handle) {
  std::shared_ptr<ProcessObject> object;
  ProcessTable& table = Processes();
  std::lock_guard<std::mutex> lock(table.mutex);
  auto it = table.handles.find(handle);
  if (it == table.handles.end()) return false;
  object = std::move(it->second);
  table.handles.erase(it);
  return true;
}

}  // namespace win

HANDLE OpenProcess(DWORD desiredAccess, BOOL /*inheritHandle*/, DWORD processId) {
  if (desiredAccess != SYNCHRONIZE) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  const auto pid = static_cast<pid_t>(processId);
  if (pid <= 0 || static_cast<DWORD>(pid) != processId) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (::kill(pid, 0) != 0) {
    SetLastError(errno == EPERM ? ERROR_ACCESS_DENIED : ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto object = std::make_shared<win::ProcessObject>();
  object->processId = pid;
  object->pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (object->pidfd < 0 && errno == ESRCH) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HANDLE handle = object.get();
  win::ProcessTable& table = win::Processes();
  std::lock_guard<std::mutex> lock(table.mutex);
  table.handles.emplace(handle, std::move(object));
  return handle;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  const std::shared_ptr<win::ProcessObject> process = win::FindProcess(handle);
  if (!process) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  auto left = [&]() -> int {
    if (milliseconds == INFINITE) return -1;
    const auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(rest, 0, 1 << 30));
  };
  for (;;) {
    if (process->pidfd >= 0) {
      pollfd wait{process->pidfd, POLLIN, 0};
      const int ready = ::poll(&wait, 1, left());
      if (ready > 0) return WAIT_OBJECT_0;
      if (ready < 0 && errno != EINTR) {
        SetLastError(win::ErrorFromErrno(errno));
        return WAIT_FAILED;
      }
    } else {
      if (win::Ended(process->processId)) return WAIT_OBJECT_0;
      const int rest = left();
      ::usleep(static_cast<useconds_t>(1000 * (rest < 0 ? 10 : std::min(rest, 10))));
    }
    if (left() == 0) return process->pidfd < 0 && win::Ended(process->processId) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
  }
}

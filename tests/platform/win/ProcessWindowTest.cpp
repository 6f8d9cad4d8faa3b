// Windows of other processes: found by class in one prefix only, messages answered across the
// process boundary in the stated byte layout, damaged requests left unanswered without harming
// the server, another user's window never trusted, and waiting for a process to end.
#include "platform/win/ProcessWindow.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/win/Prefix.h"
#include "tests/support/Eventually.h"
#include "tests/support/ScopedPrefix.h"
#include "tests/support/TempDir.h"

namespace {

constexpr UINT kWhoAreYou = 1;
constexpr UINT kEnd = 2;

// A process of its own (optionally of another user) serving `className`: it answers kWhoAreYou
// with its process id and ends once it has answered kEnd. Killed by the test if still there.
class ServingChild {
 public:
  explicit ServingChild(const std::string& className, std::optional<uid_t> user = std::nullopt) {
    int ready[2];
    if (pipe(ready) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      if (user && (setresgid(*user, *user, *user) != 0 || setresuid(*user, *user, *user) != 0)) _exit(3);
      std::atomic<bool> ended{false};
      auto window = win::ServeWindow(className, [&](UINT message, win::WPARAM, win::LPARAM) -> win::LRESULT {
        if (message == kEnd) ended = true;
        return message == kWhoAreYou ? getpid() : message;
      });
      const char ok = window ? 'y' : 'n';
      if (write(ready[1], &ok, 1) != 1 || !window) _exit(4);
      while (!ended) usleep(1000);
      window.reset();
      _exit(0);
    }
    close(ready[1]);
    char ok = 0;
    serving_ = read(ready[0], &ok, 1) == 1 && ok == 'y';
    close(ready[0]);
  }
  ~ServingChild() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  ServingChild(const ServingChild&) = delete;
  ServingChild& operator=(const ServingChild&) = delete;

  pid_t pid() const { return pid_; }
  bool serving() const { return serving_; }

 private:
  pid_t pid_ = -1;
  bool serving_ = false;
};

// The socket address of a class's window by its documented name, to speak the wire format directly.
struct RawAddress {
  sockaddr_un address{};
  socklen_t length = 0;
};
RawAddress AddressOf(const std::string& className) {
  const std::string prefix = std::filesystem::weakly_canonical(win::PrefixPath()).string();
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char c : prefix) hash = (hash ^ c) * 0x100000001b3ull;
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
  const std::string name = std::string("trimvantage-window/") + digits + "/" + className;
  RawAddress raw;
  raw.address.sun_family = AF_UNIX;
  std::memcpy(raw.address.sun_path + 1, name.data(), name.size());
  raw.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  return raw;
}
// Only system calls, so that a child forked beside a serving thread may use it.
int ConnectRaw(const RawAddress& raw) {
  const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&raw.address), raw.length) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}
int ConnectRaw(const std::string& className) { return ConnectRaw(AddressOf(className)); }

TEST(ProcessWindowTest, MessagesCrossToTheServingProcessAndItsAnswerComesBack) {
  tv::test::ScopedPrefix prefix;
  ServingChild child("Tower");
  ASSERT_TRUE(child.serving());
  const HWND window = win::FindWindowA("Tower", nullptr);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(win::FindWindowA("Tower", nullptr), window) << "the same window, the same handle";
  DWORD processId = 0;
  EXPECT_EQ(win::GetWindowThreadProcessId(window, &processId), static_cast<DWORD>(child.pid()));
  EXPECT_EQ(processId, static_cast<DWORD>(child.pid()));
  EXPECT_EQ(win::SendMessageA(window, kWhoAreYou, 0, 0), child.pid());
  // Every bit of each number crosses: the child answers the message number it got.
  EXPECT_EQ(win::SendMessageA(window, 0xBEC5, ~0ull, -1), 0xBEC5);

  // Its process can be waited for; it ends after answering kEnd, and its window goes with it.
  const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, processId);
  ASSERT_NE(process, nullptr);
  EXPECT_EQ(WaitForSingleObject(process, 50), WAIT_TIMEOUT);
  EXPECT_EQ(win::SendMessageA(window, kEnd, 0, 0), static_cast<win::LRESULT>(kEnd));
  EXPECT_EQ(WaitForSingleObject(process, tv::test::kPatienceMilliseconds), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(process, 0), WAIT_OBJECT_0) << "an ended process stays ended";
  EXPECT_EQ(CloseHandle(process), TRUE);
  EXPECT_EQ(WaitForSingleObject(process, 0), WAIT_FAILED);
  EXPECT_EQ(CloseHandle(process), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  EXPECT_EQ(win::FindWindowA("Tower", nullptr), nullptr);
  EXPECT_EQ(win::SendMessageA(window, kWhoAreYou, 0, 0), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_EQ(win::GetWindowThreadProcessId(window, &processId), 0u);
}

TEST(ProcessWindowTest, OneWindowPerClassAndPrefixAndPrefixesDoNotMeet) {
  std::optional<tv::test::ScopedPrefix> first(std::in_place);
  auto window = win::ServeWindow("Tower", [](UINT, win::WPARAM, win::LPARAM) -> win::LRESULT { return 7; });
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(win::ServeWindow("Tower", [](UINT, win::WPARAM, win::LPARAM) -> win::LRESULT { return 8; }), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
  const HWND found = win::FindWindowA("Tower", nullptr);
  EXPECT_EQ(win::SendMessageA(found, 1, 0, 0), 7);
  EXPECT_EQ(win::FindWindowA("Tower2", nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

  first.reset();
  tv::test::ScopedPrefix second;
  EXPECT_EQ(win::FindWindowA("Tower", nullptr), nullptr);
  auto own = win::ServeWindow("Tower", [](UINT, win::WPARAM, win::LPARAM) -> win::LRESULT { return 9; });
  ASSERT_NE(own, nullptr) << "the other prefix's window does not hold the name here";
  EXPECT_EQ(win::SendMessageA(win::FindWindowA("Tower", nullptr), 1, 0, 0), 9);

  // Handles that name no window, and names that cannot be classes.
  EXPECT_EQ(win::SendMessageA(nullptr, 1, 0, 0), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  for (const std::string& bad : {std::string(), std::string(65, 'x')}) {
    EXPECT_EQ(win::ServeWindow(bad, [](UINT, win::WPARAM, win::LPARAM) -> win::LRESULT { return 0; }), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(win::FindWindowA(bad.c_str(), nullptr), nullptr);
  }
}

TEST(ProcessWindowTest, RequestsOfTheWrongSizeGetNoAnswerAndTheWindowServesOn) {
  tv::test::ScopedPrefix prefix;
  std::vector<std::vector<std::uint64_t>> handled;
  auto window = win::ServeWindow("Tower", [&](UINT message, win::WPARAM wParam, win::LPARAM lParam) -> win::LRESULT {
    handled.push_back({message, wParam, static_cast<std::uint64_t>(lParam)});
    return -2;
  });
  ASSERT_NE(window, nullptr);
  struct Case {
    const char* what;
    bool sends;        // false: the peer closes its side without sending
    std::size_t size;  // bytes of the one packet it sends
  };
  for (const Case& c : {Case{"nothing", false, 0}, Case{"empty", true, 0}, Case{"short", true, 19},
                        Case{"long", true, 21}}) {
    SCOPED_TRACE(c.what);
    const int fd = ConnectRaw("Tower");
    ASSERT_GE(fd, 0);
    if (c.sends) {
      const std::vector<std::uint8_t> bytes(c.size + 1, 0x41);
      EXPECT_EQ(send(fd, bytes.data(), c.size, MSG_NOSIGNAL), static_cast<ssize_t>(c.size));
    } else {
      shutdown(fd, SHUT_WR);
    }
    std::uint8_t answer[16];
    EXPECT_EQ(recv(fd, answer, sizeof answer, 0), 0) << "closed without an answer";
    close(fd);
  }
  EXPECT_TRUE(handled.empty());

  // A well-formed request in the stated layout: u32 message at 0, u64 wParam at 4, i64 lParam at
  // 12, little-endian; the answer is an i64 at 0.
  const int fd = ConnectRaw("Tower");
  ASSERT_GE(fd, 0);
  const std::uint8_t request[20] = {0xC4, 0xBE, 0,    0,    1,    2,    3,    4,    5,    6,
                                    7,    8,    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  ASSERT_EQ(send(fd, request, sizeof request, MSG_NOSIGNAL), 20);
  std::uint8_t answer[16];
  ASSERT_EQ(recv(fd, answer, sizeof answer, 0), 8);
  close(fd);
  EXPECT_EQ(std::vector<std::uint8_t>(answer, answer + 8),
            (std::vector<std::uint8_t>{0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  ASSERT_EQ(handled.size(), 1u);
  EXPECT_EQ(handled[0], (std::vector<std::uint64_t>{0xBEC4, 0x0807060504030201ull, ~0ull}));
  EXPECT_EQ(win::SendMessageA(win::FindWindowA("Tower", nullptr), 5, 0, 0), -2);
}

TEST(ProcessWindowTest, AnotherUsersWindowIsNeverFoundNorItsPeersAnswered) {
  if (geteuid() != 0) GTEST_SKIP() << "needs to start a process of another user";
  tv::test::ScopedPrefix prefix;
  constexpr uid_t kNobody = 65534;
  {
    ServingChild stranger("Tower", kNobody);
    ASSERT_TRUE(stranger.serving());
    EXPECT_EQ(win::FindWindowA("Tower", nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  }
  // The other way round: a window of ours does not answer a process of another user.
  int handled = 0;
  auto window = win::ServeWindow("Tower", [&](UINT, win::WPARAM, win::LPARAM) -> win::LRESULT { return ++handled; });
  ASSERT_NE(window, nullptr);
  const RawAddress tower = AddressOf("Tower");
  const pid_t child = fork();
  if (child == 0) {
    if (setresgid(kNobody, kNobody, kNobody) != 0 || setresuid(kNobody, kNobody, kNobody) != 0) _exit(3);
    const int fd = ConnectRaw(tower);
    if (fd < 0) _exit(4);
    const std::uint8_t request[20] = {1};
    // The server may have dropped the connection before the request goes out: no answer either.
    if (send(fd, request, sizeof request, MSG_NOSIGNAL) != 20) _exit(0);
    std::uint8_t answer[8];
    _exit(recv(fd, answer, sizeof answer, 0) <= 0 ? 0 : 6);  // closed or reset: no answer
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_EQ(handled, 0);
}

TEST(ProcessWindowTest, OpenProcessRefusesWhatCannotBeWaitedFor) {
  EXPECT_EQ(OpenProcess(SYNCHRONIZE | 0x1, FALSE, static_cast<DWORD>(getpid())), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  for (DWORD id : {0u, 0x7FFFFFF0u, 0xFFFFFFFFu}) {
    EXPECT_EQ(OpenProcess(SYNCHRONIZE, FALSE, id), nullptr) << id;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << id;
  }
  int dummy = 0;
  EXPECT_EQ(WaitForSingleObject(&dummy, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

}  // namespace

// The platform's services still work for a static object destroyed after every other one: a
// program's data manager closes its databases (writes their headers through the file layer, reads
// the clock, logs) while the process exits, in an order between files that no program controls.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/win/Registry.h"
#include "platform/win/WinFile.h"
#include "platform/win/WinMessageBox.h"
#include "platform/win/WinProcess.h"
#include "platform/win/WinTime.h"
#include "tests/support/ScopedPrefix.h"

namespace tv::test {
namespace {

// What the last object does at exit; each failed step ends the process with its own code.
struct UsesThePlatformAtExit {
  bool armed = false;
  std::string path;
  HANDLE file = INVALID_HANDLE_VALUE;
  HKEY key = nullptr;
  DWORD slot = TLS_OUT_OF_INDEXES;

  ~UsesThePlatformAtExit() {
    if (!armed) return;
    SYSTEMTIME now{};
    GetLocalTime(&now);
    if (now.wYear != 2026 || now.wMonth != 5 || now.wDay != 14) _exit(10);
    DWORD done = 0;
    if (SetFilePointer(file, 0, nullptr, FILE_END) == INVALID_SET_FILE_POINTER) _exit(11);
    if (!WriteFile(file, " closed", 7, &done, nullptr) || done != 7) _exit(12);
    if (!CloseHandle(file)) _exit(13);
    // The path goes through the prefix again.
    HANDLE again = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (again == INVALID_HANDLE_VALUE || !CloseHandle(again)) _exit(14);
    if (RegCloseKey(key) != ERROR_SUCCESS) _exit(15);
    if (!TlsFree(slot)) _exit(16);
    if (MessageBoxA(nullptr, "at exit", "Error!", MB_OK) != 42) _exit(17);
  }
};

// Constructed before every static object of default priority, the platform's own included, so
// destroyed after all of them.
__attribute__((init_priority(101))) UsesThePlatformAtExit g_lastObject;

TEST(ExitOrderTest, AnObjectDestroyedAfterEveryOtherStillWritesClosesAndReadsThroughThePlatform) {
  ScopedPrefix prefix;
  ScopedClock clock(2026, 5, 14, 10, 0, 0);
  const std::string path = "C:\\last.txt";
  EXPECT_EXIT(
      {
        g_lastObject.path = path;
        g_lastObject.file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD done = 0;
        if (!WriteFile(g_lastObject.file, "opened", 6, &done, nullptr)) _exit(2);
        if (RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Exit", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                           &g_lastObject.key, nullptr) != ERROR_SUCCESS) {
          _exit(3);
        }
        g_lastObject.slot = TlsAlloc();
        win::SetMessageBoxHook([](HWND, const std::string&, const std::string&, UINT) { return 42; });
        g_lastObject.armed = true;
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
  std::ifstream in(prefix.file("drive_c/last.txt"));
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "opened closed");
}

}  // namespace
}  // namespace tv::test

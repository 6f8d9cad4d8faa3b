// Process services: the program's own path in Windows form, the Windows folder, ids, critical
// sections and thread-local slots.
#include "platform/win/WinProcess.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>
#include <thread>

#include "platform/win/Prefix.h"
#include "tests/support/ScopedPrefix.h"

namespace {

std::string NativeProgramPath() {
  char path[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path);
  return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
}

TEST(WinProcess, ModuleFileNameMapsBackToTheRunningProgram) {
  tv::test::ScopedPrefix prefix;
  char path[MAX_PATH];
  DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  ASSERT_GT(length, 0u);
  EXPECT_EQ(length, std::strlen(path));
  EXPECT_EQ(std::strchr(path, '/'), nullptr) << path;
  EXPECT_EQ(win::MapPath(path), NativeProgramPath());

  // Cut to the buffer and terminated, and said so.
  char small[6];
  std::memset(small, 'x', sizeof small);
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof small), sizeof small);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::string(small), std::string(path, sizeof small - 1));

  EXPECT_EQ(GetModuleFileNameA(reinterpret_cast<HMODULE>(0x1000), path, sizeof path), 0u) << "only the program";
  EXPECT_EQ(GetModuleFileNameA(nullptr, path, 0), 0u);
}

TEST(WinProcess, WindowsFolderIsOnThePrefixDriveC) {
  tv::test::ScopedPrefix prefix;
  char folder[MAX_PATH];
  EXPECT_EQ(GetWindowsDirectoryA(folder, sizeof folder), 10u);
  EXPECT_STREQ(folder, "C:\\Windows");
  EXPECT_EQ(win::MapPath(folder), prefix.file("drive_c/Windows"));

  char tooSmall[10];
  std::memset(tooSmall, 'x', sizeof tooSmall);
  EXPECT_EQ(GetWindowsDirectoryA(tooSmall, sizeof tooSmall), 11u) << "the size needed, terminator included";
  EXPECT_EQ(tooSmall[0], 'x') << "nothing written";
}

TEST(WinProcess, CurrentFolderInWindowsFormMapsBackToTheWorkingFolder) {
  tv::test::ScopedPrefix prefix;
  ASSERT_EQ(mkdir(prefix.file("drive_c/Work").c_str(), 0700), 0);
  char previous[PATH_MAX];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(chdir(prefix.file("drive_c/Work").c_str()), 0);
  char folder[MAX_PATH];
  const DWORD length = GetCurrentDirectoryA(sizeof folder, folder);
  char tooSmall[7];
  std::memset(tooSmall, 'x', sizeof tooSmall);
  const DWORD needed = GetCurrentDirectoryA(sizeof tooSmall, tooSmall);
  ASSERT_EQ(chdir(previous), 0);

  EXPECT_STREQ(folder, "C:\\Work");
  EXPECT_EQ(length, 7u);
  EXPECT_EQ(needed, 8u) << "the size needed, terminator included";
  EXPECT_EQ(tooSmall[0], 'x') << "nothing written";
}

TEST(WinProcess, ProcessAndThreadIds) {
  EXPECT_EQ(GetCurrentProcessId(), static_cast<DWORD>(getpid()));
  DWORD mine = GetCurrentThreadId();
  EXPECT_EQ(mine, static_cast<DWORD>(syscall(SYS_gettid)));
  DWORD other = 0;
  std::thread([&] { other = GetCurrentThreadId(); }).join();
  EXPECT_NE(other, 0u);
  EXPECT_NE(other, mine);
}

TEST(WinProcess, CriticalSectionExcludesOtherThreadsAndLetsItsOwnerReenter) {
  CRITICAL_SECTION section;
  InitializeCriticalSection(&section);
  EnterCriticalSection(&section);
  EnterCriticalSection(&section);  // the owner may enter again
  LeaveCriticalSection(&section);
  LeaveCriticalSection(&section);

  long counter = 0;
  auto work = [&] {
    for (int i = 0; i < 100000; ++i) {
      EnterCriticalSection(&section);
      long seen = counter;
      counter = seen + 1;
      LeaveCriticalSection(&section);
    }
  };
  std::thread first(work), second(work);
  first.join();
  second.join();
  EXPECT_EQ(counter, 200000);
  DeleteCriticalSection(&section);

  // A deleted section can be initialised again.
  InitializeCriticalSection(&section);
  EnterCriticalSection(&section);
  LeaveCriticalSection(&section);
  DeleteCriticalSection(&section);
}

TEST(WinProcess, ThreadLocalSlotsAreEmptyPerThreadAndRefusedOnceFreed) {
  DWORD slot = TlsAlloc();
  ASSERT_NE(slot, TLS_OUT_OF_INDEXES);
  EXPECT_EQ(TlsGetValue(slot), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  int mine = 1, theirs = 2;
  ASSERT_TRUE(TlsSetValue(slot, &mine));

  void* seenBefore = &mine;
  void* seenAfter = nullptr;
  std::thread([&] {
    seenBefore = TlsGetValue(slot);
    TlsSetValue(slot, &theirs);
    seenAfter = TlsGetValue(slot);
  }).join();
  EXPECT_EQ(seenBefore, nullptr) << "a new thread starts empty";
  EXPECT_EQ(seenAfter, &theirs);
  EXPECT_EQ(TlsGetValue(slot), &mine) << "another thread's value is its own";

  ASSERT_TRUE(TlsFree(slot));
  EXPECT_FALSE(TlsFree(slot));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(TlsSetValue(slot, &mine));
  EXPECT_EQ(TlsGetValue(slot), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(TlsGetValue(TLS_OUT_OF_INDEXES - 1), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  DWORD again = TlsAlloc();
  ASSERT_NE(again, TLS_OUT_OF_INDEXES);
  EXPECT_EQ(TlsGetValue(again), nullptr) << "a slot allocated again starts empty";
  TlsFree(again);
}

}  // namespace

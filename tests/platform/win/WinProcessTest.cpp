// Process services: the program's and a loaded library's own path in Windows form, the Windows
// folder, ids, critical sections and thread-local slots.
#include "platform/win/WinProcess.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/win/Prefix.h"
#include "tests/support/Eventually.h"
#include "tests/support/ScopedPrefix.h"

namespace {

// readlink writes no terminator, so the string is built from the length it returns. A failure, -1,
// gives an empty path, which no mapped module path should equal.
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
  // Compared after mapping back, because the Windows form depends on the prefix while the native
  // path comes straight from the kernel.
  EXPECT_EQ(win::MapPath(path), NativeProgramPath());

  // Cut to the buffer and terminated, and said so.
  char small[6];
  std::memset(small, 'x', sizeof small);
  // Cleared first, so that an error left by an earlier call cannot pass for the one expected from
  // the cut.
  SetLastError(ERROR_SUCCESS);
  // A cut answers the whole buffer size, here 6, while a path that fits answers its length without
  // the terminator. The six bytes hold the first five characters and a null.
  EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof small), sizeof small);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::string(small), std::string(path, sizeof small - 1));

  EXPECT_EQ(GetModuleFileNameA(reinterpret_cast<HMODULE>(0x1000), path, sizeof path), 0u) << "no such module";
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  EXPECT_EQ(GetModuleFileNameA(nullptr, path, 0), 0u);
}

// A length equal to the buffer size means the path was cut, so it counts as a failure just as 0
// does.
std::string ModuleFileName(HMODULE module) {
  char path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameA(module, path, sizeof path);
  return length > 0 && length < sizeof path ? std::string(path, length) : "<failed>";
}

// RTLD_NOLOAD gives a handle only if the library is already in the process. That handle is a
// reference of its own, so it is closed at once; kept, it would hold the library loaded and spoil
// the later checks.
bool IsLoaded(const std::string& native) {
  void* probe = dlopen(native.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (probe) dlclose(probe);
  return probe != nullptr;
}

TEST(WinProcess, LibraryFindsItsOwnHandleAndWindowsPathFromAnAddressInsideIt) {
  tv::test::ScopedPrefix prefix;
  // Under the prefix's drive C: the path is the Windows one the library would have there.
  const std::string native = prefix.file("drive_c/Program Files/Probe/Probe.so");
  std::filesystem::create_directories(prefix.file("drive_c/Program Files/Probe"));
  std::filesystem::copy_file(TV_TEST_MODULE_PROBE, native);
  HMODULE library = LoadLibraryA("C:\\Program Files\\Probe\\Probe.so");
  ASSERT_NE(library, nullptr) << win::LastLibraryError();
  // Any address within the library would serve; an exported symbol is simply one that can be
  // looked up by name.
  const auto inside = reinterpret_cast<const char*>(GetProcAddress(library, "ModuleProbeAnchor"));
  ASSERT_NE(inside, nullptr);

  HMODULE found = nullptr;
  // With UNCHANGED_REFCOUNT the answer is only borrowed: no FreeLibrary is owed for found, and it
  // is good only while library is held.
  ASSERT_TRUE(GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                 inside, &found));
  EXPECT_EQ(found, library) << "the handle LoadLibraryA gave";
  EXPECT_EQ(ModuleFileName(found), "C:\\Program Files\\Probe\\Probe.so");

  // An address of the program names the program.
  HMODULE program = nullptr;
  ASSERT_TRUE(GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                 reinterpret_cast<const char*>(&NativeProgramPath), &program));
  EXPECT_NE(program, nullptr);
  // The program's handle need not be null, so the two are compared by the path they name.
  EXPECT_EQ(ModuleFileName(program), ModuleFileName(nullptr));

  // Without UNCHANGED_REFCOUNT the handle holds the library until its own FreeLibrary.
  HMODULE counted = nullptr;
  ASSERT_TRUE(GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, inside, &counted));
  EXPECT_EQ(counted, library);
  // Two references exist here, one from LoadLibraryA and one from the counted lookup. The first
  // FreeLibrary leaves one, so the library stays; the second drops the last and it goes. The
  // address in inside must not be used after that.
  ASSERT_TRUE(FreeLibrary(library));
  EXPECT_TRUE(IsLoaded(native));
  ASSERT_TRUE(FreeLibrary(counted));
  EXPECT_FALSE(IsLoaded(native));

  const int local = 0;
  auto heap = std::make_unique<int>(0);
  // The rows with an unknown flag or nowhere to answer still pass a real address, so the refusal
  // is due to the argument the row names.
  const struct {
    const char* what;
    DWORD flags;
    const char* address;
    bool giveModule;
    DWORD error;
  } refused[] = {
      {"an address in no module", GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<const char*>(heap.get()),
       true, ERROR_MOD_NOT_FOUND},
      {"a lookup by name", 0, "Probe.so", true, ERROR_INVALID_PARAMETER},
      {"an unknown flag", GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | 0x1, reinterpret_cast<const char*>(&local),
       true, ERROR_INVALID_PARAMETER},
      {"no address", GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, nullptr, true, ERROR_INVALID_PARAMETER},
      {"nowhere to answer", GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<const char*>(&local), false,
       ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    // Starts as a value that is not null, so the check below proves that a refused call clears the
    // answer and does not merely leave it alone.
    HMODULE module = reinterpret_cast<HMODULE>(0x1234);
    EXPECT_FALSE(GetModuleHandleExA(c.flags, c.address, c.giveModule ? &module : nullptr));
    EXPECT_EQ(GetLastError(), c.error);
    if (c.giveModule) {
      EXPECT_EQ(module, nullptr);
    }
  }
}

TEST(WinProcess, WindowsFolderIsOnThePrefixDriveC) {
  tv::test::ScopedPrefix prefix;
  char folder[MAX_PATH];
  // "C:\Windows" has 10 characters, and success answers the length without the terminator. The
  // 10-byte buffer below is therefore one short, and the call answers 11 instead.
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
  // The working folder belongs to the whole process. Between this line and the change back there
  // is no check that could end the test early, so results are gathered first and judged
  // afterwards.
  ASSERT_EQ(chdir(prefix.file("drive_c/Work").c_str()), 0);
  char folder[MAX_PATH];
  const DWORD length = GetCurrentDirectoryA(sizeof folder, folder);
  // "C:\Work" has 7 characters, so 7 bytes leave no room for the terminator and the answer becomes
  // 8.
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
  // Asked of the kernel directly, so the id is the thread's own and not a library handle for it.
  EXPECT_EQ(mine, static_cast<DWORD>(syscall(SYS_gettid)));
  DWORD other = 0;
  // The join comes before other is read, so the write in the thread is finished and visible.
  std::thread([&] { other = GetCurrentThreadId(); }).join();
  EXPECT_NE(other, 0u);
  EXPECT_NE(other, mine);
}

TEST(WinProcess, CriticalSectionExcludesOtherThreadsAndLetsItsOwnerReenter) {
  CRITICAL_SECTION section;
  InitializeCriticalSection(&section);
  EnterCriticalSection(&section);
  EnterCriticalSection(&section);  // the owner may enter again
  // Each enter needs its own leave. With one missing, this thread would still own the section and
  // the two workers below would wait forever.
  LeaveCriticalSection(&section);
  LeaveCriticalSection(&section);

  long counter = 0;
  auto work = [&] {
    for (int i = 0; i < 100000; ++i) {
      EnterCriticalSection(&section);
      // Reading and writing are separate steps, so two threads inside at once would lose counts.
      // Two threads of 100000 rounds reach exactly 200000 only if the section keeps them apart.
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
  // A null value is also what a failed read gives, so the last error tells them apart:
  // ERROR_SUCCESS for an empty slot, ERROR_INVALID_PARAMETER for a slot that is not allocated.
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  int mine = 1, theirs = 2;
  ASSERT_TRUE(TlsSetValue(slot, &mine));

  // Each starts as the opposite of what is expected, so a thread that stored nothing would fail
  // the checks.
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

  // The new slot may have the same index as the freed one, which last held &mine in this thread;
  // that old value must not show through.
  DWORD again = TlsAlloc();
  ASSERT_NE(again, TLS_OUT_OF_INDEXES);
  EXPECT_EQ(TlsGetValue(again), nullptr) << "a slot allocated again starts empty";
  TlsFree(again);
}


TEST(WinProcess, StartedProgramRunsDetachedWithItsArgumentsAndFailuresSayWhy) {
  tv::test::ScopedPrefix prefix;
  const std::string folder = win::PrefixPath() + "/drive_c/Tools";
  std::filesystem::create_directories(folder);
  const std::string script = folder + "/record";
  const std::string out = folder + "/out.txt";
  {
    std::FILE* file = std::fopen(script.c_str(), "w");
    ASSERT_NE(file, nullptr);
    // The script writes to a .part file and renames it, so out.txt appears only once it is
    // complete. "$$" is the shell's own process id, and the doubled percent signs are for fprintf,
    // leaving single ones for the script's printf.
    std::fprintf(file, "#!/bin/sh\nprintf '%%s|%%s|%%s' \"$$\" \"$1\" \"$2\" > '%s.part' && mv '%s.part' '%s'\n",
                 out.c_str(), out.c_str(), out.c_str());
    // Closed before the start, both to get the text onto the disk and because Linux can refuse to
    // run a file that is still open for writing.
    std::fclose(file);
  }
  ASSERT_EQ(::chmod(script.c_str(), 0755), 0);

  DWORD id = 0;
  ASSERT_TRUE(win::StartProgram("C:\\Tools\\record", {"one two", "three"}, &id));
  EXPECT_GT(id, 0u);
  (void)tv::test::Eventually([&] { return std::filesystem::exists(out); });
  // The wait's result is not checked: if the file never came, the text is empty and the comparison
  // below fails.
  std::ifstream in(out);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The id answered is the program's own, not that of a process in between.
  EXPECT_EQ(text, std::to_string(id) + "|one two|three");

  struct Case {
    const char* name;
    std::string program;
    DWORD error;
  };
  std::filesystem::create_directories(folder + "/Folder");
  { std::ofstream(folder + "/notes.txt") << "text"; }
  { std::ofstream(folder + "/badexe") << "\x7f" "ELF garbage"; }
  // Given execute permission so that only its contents can be the reason for the refusal, unlike
  // notes.txt, which lacks the permission.
  ASSERT_EQ(::chmod((folder + "/badexe").c_str(), 0755), 0);
  for (const Case& c : {Case{"missing", "C:\\Tools\\nothing", ERROR_FILE_NOT_FOUND},
                        Case{"a folder", "C:\\Tools\\Folder", ERROR_BAD_FORMAT},
                        Case{"not executable", "C:\\Tools\\notes.txt", ERROR_BAD_FORMAT},
                        Case{"not a program", "C:\\Tools\\badexe", ERROR_BAD_FORMAT}}) {
    // Cleared for each case, since two neighbouring cases expect the same error and an old one
    // could pass for the new.
    SetLastError(0);
    EXPECT_FALSE(win::StartProgram(c.program, {})) << c.name;
    EXPECT_EQ(GetLastError(), c.error) << c.name;
  }
}

}  // namespace

namespace {

// A library cut short (a copy that did not finish) is refused before the loader maps it: mapping
// its parts past the file's end would end the process at their first touch.
TEST(WinProcess, ALibraryCutShortIsRefusedBeforeItIsMapped) {
  tv::test::ScopedPrefix prefix;
  std::ifstream in(TV_TEST_MODULE_PROBE, std::ios::binary);
  const std::string whole(std::istreambuf_iterator<char>(in), {});
  std::filesystem::create_directories(prefix.file("drive_c/Cut"));
  // The lengths run from a bare beginning to a file that lacks only its last byte, the hardest cut
  // to notice.
  for (const std::size_t kept : {std::size_t{100}, std::size_t{5000}, whole.size() / 2, whole.size() - 1}) {
    SCOPED_TRACE(kept);
    std::ofstream(prefix.file("drive_c/Cut/Probe.so"), std::ios::binary | std::ios::trunc) << whole.substr(0, kept);
    EXPECT_EQ(LoadLibraryA("C:\\Cut\\Probe.so"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_BAD_FORMAT);
    // The text shows that the length check refused the file and not the system's loader, which
    // could also fail on such a file.
    EXPECT_NE(win::LastLibraryError().find("is cut short"), std::string::npos) << win::LastLibraryError();
  }
  // The same path with the whole contents loads, so the refusals above came from the missing bytes
  // alone.
  std::ofstream(prefix.file("drive_c/Cut/Probe.so"), std::ios::binary | std::ios::trunc) << whole;
  HMODULE library = LoadLibraryA("C:\\Cut\\Probe.so");
  ASSERT_NE(library, nullptr) << win::LastLibraryError();
  EXPECT_TRUE(FreeLibrary(library));
}

}  // namespace

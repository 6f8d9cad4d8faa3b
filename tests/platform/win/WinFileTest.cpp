// Files: exclusive opens within and across processes, held files surviving create and delete,
// dispositions, short reads at the end, positions, handles and error sentences.
#include "platform/win/WinFile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/Prefix.h"
#include "platform/win/Registry.h"
#include "platform/win/WinShell.h"
#include "tests/support/ChildProgram.h"
#include "tests/support/ScopedPrefix.h"

namespace {

// Exercises Win32-style file, mapping, registry and error calls on a POSIX host, comparing
// results, last errors and stored bytes with what is expected. Tests on the WinFileTest fixture
// use Windows paths such as C:\held.dat, which land under the fixture's own prefix, so native
// calls such as stat and lstat can cross-check them. Locks between processes are tried from a
// forked child and from a second run of this test program. Faults come from a switch that is armed
// before the calls under test and disarmed after them. A last error has to be read before another
// call can replace it.
constexpr DWORD kReadWrite = GENERIC_READ | GENERIC_WRITE;
const char* const kPath = "C:\\held.dat";

// Leaves the last error as CreateFileA set it, so a caller can check it straight after a failed or
// successful open.
HANDLE Open(const char* path, DWORD share, DWORD disposition, DWORD access = kReadWrite) {
  return CreateFileA(path, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Writes at the handle's current position. The ASSERT macros return from this helper only, so a
// failed write is reported but the calling test goes on.
void WriteText(HANDLE file, const std::string& text) {
  DWORD done = 0;
  ASSERT_TRUE(WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &done, nullptr));
  ASSERT_EQ(done, text.size());
}

// Rewinds first, so the result doesn't depend on where the handle stood, and leaves the position
// after the bytes it read. A test that goes on to write must set the position again. One read of
// at most 256 bytes is made, so longer files come back cut.
std::string ReadAll(HANDLE file) {
  SetFilePointer(file, 0, nullptr, FILE_BEGIN);
  char buffer[256];
  DWORD done = 0;
  EXPECT_TRUE(ReadFile(file, buffer, sizeof buffer, &done, nullptr));
  return std::string(buffer, done);
}

// Runs CreateFileA(OPEN_EXISTING) in a forked child and returns what the child saw: the
// last error of a failed open, or ERROR_SUCCESS when the open succeeded.
DWORD OpenInChild(const char* path, DWORD share) {
  // The child gets a copy of this process, gtest included. It must leave through _exit, which
  // skips exit handlers and stdio flushing, or it would go on running the tests and print buffered
  // output twice.
  pid_t pid = fork();
  if (pid == 0) {
    HANDLE h = Open(path, share, OPEN_EXISTING);
    // An exit status carries only 8 bits, so the error travels in the low 7 of them.
    // ERROR_SHARING_VIOLATION is 32 and comes back whole; a code of 128 or more would not, and 128
    // itself would read as success.
    _exit(h == INVALID_HANDLE_VALUE ? static_cast<int>(GetLastError() & 0x7F) : 0);
  }
  // Waiting here keeps the parent's handles open for the whole of the child's attempt. WIFEXITED
  // rules out a child ended by a signal, whose status would hold no exit code.
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  return static_cast<DWORD>(WEXITSTATUS(status));
}

// gtest builds a new fixture object for each test, so tests can reuse the same names on C: without
// meeting files left by one another.
class WinFileTest : public testing::Test {
 protected:
  tv::test::ScopedPrefix prefix_;
};

TEST_F(WinFileTest, ExclusiveOpenShutsOutEveryOtherOpenInThisProcess) {
  HANDLE held = Open(kPath, 0, CREATE_ALWAYS);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);

  // The holder shares nothing, so what the second open offers to share or how it treats an
  // existing file makes no difference: all three rows must be refused.
  struct Case {
    DWORD share;
    DWORD disposition;
  } cases[] = {{0, OPEN_EXISTING}, {FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING}, {0, OPEN_ALWAYS}};
  for (const Case& c : cases) {
    // Clears the violation left by the previous row, which would otherwise satisfy the check below
    // even if this open set no error.
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(Open(kPath, c.share, c.disposition), INVALID_HANDLE_VALUE) << c.share << "/" << c.disposition;
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  }

  ASSERT_TRUE(CloseHandle(held));
  // The same arguments as the first refused row now succeed, which shows that the close gave up
  // the lock.
  HANDLE again = Open(kPath, 0, OPEN_EXISTING);
  EXPECT_NE(again, INVALID_HANDLE_VALUE);
  CloseHandle(again);
}

TEST_F(WinFileTest, SharedOpensCoexistButKeepAnExclusiveOpenOut) {
  HANDLE first = Open(kPath, FILE_SHARE_READ | FILE_SHARE_WRITE, CREATE_ALWAYS);
  HANDLE second = Open(kPath, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
  ASSERT_NE(first, INVALID_HANDLE_VALUE);
  ASSERT_NE(second, INVALID_HANDLE_VALUE);
  // Both holders allow sharing, but this open offers none, and the conflict counts in that
  // direction too.
  EXPECT_EQ(Open(kPath, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  CloseHandle(first);
  CloseHandle(second);
}

TEST_F(WinFileTest, ExclusiveOpenShutsOutAnotherProcessUntilClosed) {
  HANDLE held = Open(kPath, 0, CREATE_ALWAYS);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  // The parent still holds the file during both attempts. The second child offers to share reads
  // and is refused as well, because the holder offered nothing.
  EXPECT_EQ(OpenInChild(kPath, 0), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(OpenInChild(kPath, FILE_SHARE_READ), ERROR_SHARING_VIOLATION);
  ASSERT_TRUE(CloseHandle(held));
  EXPECT_EQ(OpenInChild(kPath, 0), ERROR_SUCCESS);
}

// Run by the test below as a program of its own: holds the file mapped, as the engine holds a
// database, and ends without closing it, as a host cut at a step ends.
TEST(WinFileChild, HoldsTheFileMappedAndEnds) {
  // In an ordinary run of all tests the variable is unset and this test is skipped. It uses TEST
  // without the fixture because the prefix comes from the parent through the environment, so both
  // programs mean the same file.
  const char* path = std::getenv("TV_HOLD_FILE");
  if (!path) GTEST_SKIP() << "run by AnEndedHoldersLockNeverShutsOutTheNextOpen";
  HANDLE h = Open(path, 0, OPEN_ALWAYS);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // The file needs a length before it is mapped: a mapping of size 0 takes the file's size, and an
  // empty file is refused. Here that is 1 << 20, or 1048576 bytes.
  ASSERT_EQ(SetFilePointer(h, 1 << 20, nullptr, FILE_BEGIN), 1u << 20);
  ASSERT_TRUE(SetEndOfFile(h));
  HANDLE mapping = CreateFileMappingA(h, nullptr, PAGE_READWRITE, 0, 0, nullptr);
  ASSERT_NE(mapping, nullptr);
  auto* view = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, 0));
  ASSERT_NE(view, nullptr);
  // Touches the whole view, so the program ends with changed pages still mapped.
  std::memset(view, 'x', 1 << 20);
  // A program has threads besides its first, and all of them end with it.
  for (int i = 0; i < 5; ++i) std::thread([] { for (;;) pause(); }).detach();
  // _Exit runs no destructors or exit handlers, so the view, the mapping and the handle are all
  // still open at the end. The code 137 cannot be confused with gtest's own 0 or 1, which a
  // skipped or failed run would give.
  std::_Exit(137);
}

// A program that ended while it held a mapped file: the next program's exclusive open finds the
// file free, although the system lets an ended program's lock outlive it for a moment.
TEST_F(WinFileTest, AnEndedHoldersLockNeverShutsOutTheNextOpen) {
  const std::string native = prefix_.file("drive_c/held.dat");
  // Whether a lock outlives its program depends on timing, so one round that passes proves little.
  // The first round creates the file, and later rounds reopen it through OPEN_ALWAYS.
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    // Runs this same test binary again with a filter that picks only the holder, and hands it the
    // file name and this fixture's prefix.
    const tv::test::ProgramRun run =
        tv::test::RunProgram("/proc/self/exe", {"--gtest_filter=WinFileChild.*"}, {{"TV_HOLD_FILE", kPath},
                             {"TRIMVANTAGE_PREFIX", prefix_.path()}}, prefix_.path());
    // Proves that the holder got as far as its last line with the file mapped. Without this check,
    // a holder that failed early would let the open below pass for the wrong reason.
    ASSERT_EQ(run.exitCode, 137) << run.out << run.err;
    HANDLE next = Open(kPath, 0, OPEN_EXISTING);
    ASSERT_NE(next, INVALID_HANDLE_VALUE) << GetLastError();
    CloseHandle(next);
  }
}

TEST_F(WinFileTest, HeldFileSurvivesCreateAlwaysAndDelete) {
  // The result must not depend on what the holder shares. The second round's holder shares reads
  // and writes, and still neither an exclusive create nor a delete gets through. Each round
  // deletes the file at its end, so the next starts with none.
  for (DWORD holderShare : {DWORD{0}, FILE_SHARE_READ | FILE_SHARE_WRITE}) {
    HANDLE held = Open(kPath, holderShare, CREATE_ALWAYS);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    WriteText(held, "precious");

    // CREATE_ALWAYS empties an existing file, so the sharing check has to come before any
    // truncation. A create that truncated first would be refused here and still destroy the
    // content; the size of 8, the length of "precious", and the read through the holder would show
    // it.
    EXPECT_EQ(Open(kPath, 0, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_FALSE(DeleteFileA(kPath));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);

    struct stat st;
    ASSERT_EQ(stat(prefix_.file("drive_c/held.dat").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 8);
    EXPECT_EQ(ReadAll(held), "precious");
    ASSERT_TRUE(CloseHandle(held));
    EXPECT_TRUE(DeleteFileA(kPath));
  }
}

TEST_F(WinFileTest, MoveReplacesOnlyWhenAskedAndNeverAHeldFile) {
  const char* const kNew = "C:\\new.dat";
  // The source is closed before the moves, so the destination is the only file held.
  HANDLE seed = Open(kNew, 0, CREATE_ALWAYS);
  ASSERT_NE(seed, INVALID_HANDLE_VALUE);
  WriteText(seed, "new");
  CloseHandle(seed);
  HANDLE held = Open(kPath, 0, CREATE_ALWAYS);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  WriteText(held, "old");

  // The destination is both taken and held. Without the replace flag the answer is that the name
  // exists; only with the flag does the holder become the reason for refusal.
  EXPECT_FALSE(MoveFileExA(kNew, kPath, 0));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_FALSE(MoveFileExA(kNew, kPath, MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(ReadAll(held), "old");
  ASSERT_TRUE(CloseHandle(held));

  // The call refused above now succeeds, as only the holder stood in its way.
  EXPECT_TRUE(MoveFileExA(kNew, kPath, MOVEFILE_REPLACE_EXISTING));
  HANDLE moved = Open(kPath, 0, OPEN_EXISTING);
  ASSERT_NE(moved, INVALID_HANDLE_VALUE);
  EXPECT_EQ(ReadAll(moved), "new");
  CloseHandle(moved);
  // The first move took the source name away, so repeating it finds nothing to move, even though
  // the destination exists.
  EXPECT_FALSE(MoveFileExA(kNew, kPath, MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

// A name that holds a folder or a link to nothing moves as the name it is, to a free name only for
// a folder; nothing is followed.
TEST_F(WinFileTest, MoveTakesAFolderOrALinkToNothingAsItsName) {
  ASSERT_TRUE(CreateDirectoryA("C:\\folder.dat", nullptr));
  // The link is made natively, so its target has to be a host path, which MapPath gives. Nothing
  // is ever created at nowhere.dat, which leaves the link dangling.
  ASSERT_EQ(symlink(win::MapPath("C:\\nowhere.dat").c_str(), win::MapPath("C:\\link.dat").c_str()), 0);
  HANDLE seed = Open("C:\\taken.dat", 0, CREATE_NEW);
  ASSERT_NE(seed, INVALID_HANDLE_VALUE);
  CloseHandle(seed);

  // Even the replace flag does not let a folder take the place of a file.
  EXPECT_FALSE(MoveFileExA("C:\\folder.dat", "C:\\taken.dat", MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(MoveFileExA("C:\\folder.dat", "C:\\folder.aside", 0));
  EXPECT_EQ(GetFileAttributesA("C:\\folder.aside"), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_TRUE(MoveFileExA("C:\\link.dat", "C:\\link.aside", MOVEFILE_REPLACE_EXISTING));
  struct stat st;
  // lstat looks at the link itself. stat would follow it to the missing target and fail, whether
  // or not the move had worked.
  EXPECT_EQ(lstat(win::MapPath("C:\\link.aside").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_NE(lstat(win::MapPath("C:\\link.dat").c_str(), &st), 0);
  EXPECT_FALSE(MoveFileExA("C:\\link.dat", "C:\\link.aside", MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

  // A link to nothing at the destination is a name taken: kept without the replace flag, replaced
  // (the link, not what it names) with it.
  EXPECT_FALSE(MoveFileExA("C:\\taken.dat", "C:\\link.aside", 0));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_FALSE(MoveFileExA("C:\\folder.aside", "C:\\link.aside", MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // After this move the name holds a regular file, so the link was replaced. That nowhere.dat is
  // still missing shows that nothing was written through the link to its target.
  EXPECT_TRUE(MoveFileExA("C:\\taken.dat", "C:\\link.aside", MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(lstat(win::MapPath("C:\\link.aside").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_NE(lstat(win::MapPath("C:\\nowhere.dat").c_str(), &st), 0);
}

TEST_F(WinFileTest, DispositionsTable) {
  HANDLE seed = Open(kPath, 0, CREATE_NEW);
  ASSERT_NE(seed, INVALID_HANDLE_VALUE);
  WriteText(seed, "abc");
  CloseHandle(seed);
  ASSERT_EQ(mkdir(prefix_.file("drive_c/folder").c_str(), 0777), 0);

  // The rows share one file and run in order. Refused rows must leave "abc" in place for the later
  // ones, and the CREATE_ALWAYS row comes last because it empties the file.
  struct Case {
    const char* path;
    DWORD disposition;
    DWORD access;
    bool opens;
    // Checked for successful opens too: OPEN_ALWAYS and CREATE_ALWAYS succeed and still report
    // ERROR_ALREADY_EXISTS when the file was there.
    DWORD lastError;
    const char* contentAfter;  // of kPath, when the open succeeded
  } cases[] = {
      {"C:\\missing.dat", OPEN_EXISTING, kReadWrite, false, ERROR_FILE_NOT_FOUND, nullptr},
      {"C:\\no\\such\\folder.dat", OPEN_EXISTING, kReadWrite, false, ERROR_PATH_NOT_FOUND, nullptr},
      {"C:\\no\\such\\folder.dat", CREATE_ALWAYS, kReadWrite, false, ERROR_PATH_NOT_FOUND, nullptr},
      {"C:\\folder", OPEN_EXISTING, GENERIC_READ, false, ERROR_ACCESS_DENIED, nullptr},
      {"", OPEN_EXISTING, kReadWrite, false, ERROR_PATH_NOT_FOUND, nullptr},
      {kPath, 0, kReadWrite, false, ERROR_INVALID_PARAMETER, nullptr},
      {kPath, TRUNCATE_EXISTING, GENERIC_READ, false, ERROR_INVALID_PARAMETER, nullptr},
      {kPath, CREATE_NEW, kReadWrite, false, ERROR_FILE_EXISTS, nullptr},
      {kPath, OPEN_EXISTING, kReadWrite, true, ERROR_SUCCESS, "abc"},
      {kPath, OPEN_ALWAYS, kReadWrite, true, ERROR_ALREADY_EXISTS, "abc"},
      {kPath, CREATE_ALWAYS, kReadWrite, true, ERROR_ALREADY_EXISTS, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " disposition " + std::to_string(c.disposition));
    HANDLE h = Open(c.path, 0, c.disposition, c.access);
    // Read before ReadAll and CloseHandle can change it. The code isn't cleared between rows, so
    // the OPEN_EXISTING row, which follows one that ends in ERROR_FILE_EXISTS, passes only if a
    // successful open sets ERROR_SUCCESS itself.
    EXPECT_EQ(GetLastError(), c.lastError);
    ASSERT_EQ(h != INVALID_HANDLE_VALUE, c.opens);
    if (c.opens) {
      EXPECT_EQ(ReadAll(h), c.contentAfter);
      // Each row opens with no sharing, so a handle left open here would turn the next row on this
      // file into a sharing violation.
      CloseHandle(h);
    }
  }

  // A create that makes the file new reports no earlier file.
  HANDLE fresh = Open("C:\\fresh.dat", 0, CREATE_ALWAYS);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  CloseHandle(fresh);
}

TEST_F(WinFileTest, TruncateExistingEmptiesTheFile) {
  HANDLE h = Open(kPath, 0, CREATE_ALWAYS);
  WriteText(h, "abcdef");
  CloseHandle(h);
  h = Open(kPath, 0, TRUNCATE_EXISTING);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetFileSize(h, nullptr), 0u);
  CloseHandle(h);
}

TEST_F(WinFileTest, ReadAtTheEndReportsWhatItGotAndSucceeds) {
  HANDLE h = Open(kPath, 0, CREATE_ALWAYS);
  WriteText(h, "0123456789");
  // Ten bytes are written and the position is set to 6, so a request for 16 can deliver only the
  // last 4.
  ASSERT_EQ(SetFilePointer(h, 6, nullptr, FILE_BEGIN), 6u);

  char buffer[16] = {};
  // Starts at a value that neither read can return, so a call that left the count alone would be
  // noticed.
  DWORD done = 99;
  EXPECT_TRUE(ReadFile(h, buffer, sizeof buffer, &done, nullptr));
  EXPECT_EQ(done, 4u);
  EXPECT_EQ(std::string(buffer, done), "6789");

  done = 99;
  // At the end of the file the call still succeeds, with a count of 0. A reader has to find the
  // end by the count and not by a failure.
  EXPECT_TRUE(ReadFile(h, buffer, sizeof buffer, &done, nullptr));
  EXPECT_EQ(done, 0u);
  CloseHandle(h);
}

TEST_F(WinFileTest, HandleDoesOnlyWhatItWasOpenedFor) {
  HANDLE h = Open(kPath, 0, CREATE_ALWAYS, GENERIC_WRITE);
  char byte = 0;
  // The refused read must set this count to 0, so a caller who overlooks the failure doesn't take
  // the old 7 as bytes received.
  DWORD done = 7;
  EXPECT_FALSE(ReadFile(h, &byte, 1, &done, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(done, 0u);
  CloseHandle(h);

  h = Open(kPath, 0, OPEN_EXISTING, GENERIC_READ);
  EXPECT_FALSE(WriteFile(h, "x", 1, &done, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // Changing the length counts as writing, so a handle opened for reading is refused here as well.
  EXPECT_FALSE(SetEndOfFile(h));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseHandle(h);
}

// A view and the file calls see one set of bytes, both ways; a view reaching past the file's end
// gains bytes as the file is lengthened, and every write to a view meets the fault switch.
// A lengthened file holds its disk space, so that a full disk fails SetEndOfFile instead of a
// later write through a view (which would end the process); shortening still cuts it.
TEST_F(WinFileTest, ALengthenedFileHoldsTheSpaceOfItsNewBytes) {
  HANDLE h = Open(kPath, 0, CREATE_ALWAYS);
  WriteText(h, "0123456789");
  constexpr DWORD kLength = 1u << 20;
  // Moving past the end does not lengthen the file; SetEndOfFile does that, at the current
  // position.
  ASSERT_EQ(SetFilePointer(h, kLength, nullptr, FILE_BEGIN), kLength);
  ASSERT_TRUE(SetEndOfFile(h));
  EXPECT_EQ(GetFileSize(h, nullptr), kLength);
  struct stat st;
  ASSERT_EQ(stat(prefix_.file("drive_c/held.dat").c_str(), &st), 0);
  // st_blocks counts units of 512 bytes, so 1 MiB needs at least 2048 of them. A sparse file would
  // show the right length in GetFileSize but far fewer blocks.
  EXPECT_GE(static_cast<long long>(st.st_blocks) * 512, static_cast<long long>(kLength));
  ASSERT_EQ(SetFilePointer(h, 4, nullptr, FILE_BEGIN), 4u);
  ASSERT_TRUE(SetEndOfFile(h));
  EXPECT_EQ(ReadAll(h), "0123");
  CloseHandle(h);
}

TEST_F(WinFileTest, AViewIsTheFilesBytes) {
  HANDLE h = Open(kPath, 0, CREATE_ALWAYS);
  WriteText(h, "0123456789");
  // The mapping is given 8192 bytes over a file of 10. Until the file grows, only the bytes inside
  // its length are compared through the view.
  HANDLE mapping = CreateFileMappingA(h, nullptr, PAGE_READWRITE, 0, 8192, nullptr);
  ASSERT_NE(mapping, nullptr);
  auto* view = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, 0));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(std::string(view, 10), "0123456789");

  DWORD done = 0;
  // Goes through WriteView and not a plain store, because a store through the pointer could not be
  // counted or faulted by the switch.
  ASSERT_TRUE(win::WriteView(view + 2, "ab", 2, &done));
  EXPECT_EQ(done, 2u);
  EXPECT_EQ(ReadAll(h), "01ab456789");
  // ReadAll left the position at 10. Going back to 8 makes "XY" replace the "89" at the end
  // instead of lengthening the file.
  ASSERT_EQ(SetFilePointer(h, 8, nullptr, FILE_BEGIN), 8u);
  WriteText(h, "XY");
  EXPECT_EQ(std::string(view, 10), "01ab4567XY");
  // The file is not lengthened by its mapping; SetEndOfFile brings the view's next bytes in.
  EXPECT_EQ(GetFileSize(h, nullptr), 10u);
  ASSERT_EQ(SetFilePointer(h, 20, nullptr, FILE_BEGIN), 20u);
  ASSERT_TRUE(SetEndOfFile(h));
  ASSERT_TRUE(win::WriteView(view + 15, "z", 1, &done));
  // The length of 20 is passed because the text holds zero bytes, and a plain C string would end
  // at the first. It is made up of ten written bytes, five zeros, the z at offset 15 and four more
  // zeros.
  EXPECT_EQ(ReadAll(h), std::string("01ab4567XY\0\0\0\0\0z\0\0\0\0", 20));
  // Readying the view for writes, even past the file's end, changes neither its bytes nor its length.
  win::PrepareViewForWrites(view, 8192);
  EXPECT_EQ(GetFileSize(h, nullptr), 20u);
  EXPECT_EQ(ReadAll(h), std::string("01ab4567XY\0\0\0\0\0z\0\0\0\0", 20));

  // The first armed write fails with nothing moved. The second, armed short, moves 1 byte of 2 and
  // still returns TRUE, so only the count tells. The view goes from "01" to "-1": the second dash
  // never arrives, in either call. The fault count is 1 after both, so arming starts it afresh.
  win::ArmFileFault(true, 1, win::FileFault::kFail);
  EXPECT_FALSE(win::WriteView(view, "--", 2, &done));
  EXPECT_EQ(GetLastError(), ERROR_WRITE_FAULT);
  EXPECT_EQ(done, 0u);
  win::ArmFileFault(true, 1, win::FileFault::kShort);
  EXPECT_TRUE(win::WriteView(view, "--", 2, &done));
  EXPECT_EQ(done, 1u);
  EXPECT_EQ(win::FileFaultCount(), 1u);
  win::DisarmFileFault();
  EXPECT_EQ(std::string(view, 2), "-1");

  EXPECT_TRUE(UnmapViewOfFile(view));
  // A second unmap of the same address is refused, as is a second close of the mapping below, so
  // neither is silently accepted.
  EXPECT_FALSE(UnmapViewOfFile(view));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_TRUE(CloseHandle(mapping));
  EXPECT_FALSE(CloseHandle(mapping));
  CloseHandle(h);
}

// Every call that changes what is stored is a step of the desktop's switch: a run armed at its
// nth change fails exactly there (kStop and kFull: there and after), the step changing nothing, and a run
// armed past its last change passes with no fault given. Reads and refused calls are not steps.
TEST_F(WinFileTest, EveryChangeIsAStepOfTheSwitch) {
  // One change that can be faulted. The loop below treats all of them alike, except that index 0
  // must stay the WriteFile step, since short writes and full disks have their own expectations
  // there.
  struct Step {
    const char* name;
    std::function<bool()> run;        // true when the call succeeded
    DWORD error;                      // the error of the call when faulted
    std::function<bool()> unchanged;  // what the call would change is as it was
  };
  auto exists = [this](const std::string& relative) { return access(prefix_.file(relative).c_str(), F_OK) == 0; };
  auto hasKey = [](const char* subKey) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, subKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
  };
  auto hasValue = [] {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Faulted", 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    DWORD size = 0;
    // Asking with no buffer, only for the size, is enough to learn whether the value exists.
    const bool found = RegQueryValueExA(key, "kept", nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS;
    RegCloseKey(key);
    return found;
  };
  // The steps capture this variable by reference, so each one uses the handle that the latest
  // setUp stored, although the list is built only once.
  HANDLE file = INVALID_HANDLE_VALUE;
  // The steps run in this order, and the value is deleted before the key that holds it. When the
  // value's deletion is faulted alone, the key's deletion must still succeed with the value inside
  // it. The move goes from a.txt onto an existing c.txt, so finding both afterwards means that it
  // did not happen.
  const std::vector<Step> steps = {
      {"WriteFile",
       [&] {
         DWORD done = 0;
         return WriteFile(file, "xy", 2, &done, nullptr) == TRUE;
       },
       ERROR_WRITE_FAULT, [&] { return GetFileSize(file, nullptr) == 0; }},
      {"MoveFileExA", [] { return MoveFileExA("C:\\a.txt", "C:\\c.txt", MOVEFILE_REPLACE_EXISTING) == TRUE; },
       ERROR_ACCESS_DENIED, [&] { return exists("drive_c/a.txt") && exists("drive_c/c.txt"); }},
      {"DeleteFileA", [] { return DeleteFileA("C:\\b.txt") == TRUE; }, ERROR_ACCESS_DENIED,
       [&] { return exists("drive_c/b.txt"); }},
      {"RemoveDirectoryA", [] { return RemoveDirectoryA("C:\\empty") == TRUE; }, ERROR_ACCESS_DENIED,
       [&] { return exists("drive_c/empty"); }},
      {"RegDeleteValueA",
       [] {
         HKEY key = nullptr;
         if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Faulted", 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) {
           return false;
         }
         const LONG result = RegDeleteValueA(key, "kept");
         RegCloseKey(key);
         // Registry calls return their error instead of leaving it as the last error, so it is
         // copied there for the loop to check like the others. This comes after RegCloseKey, so
         // that call cannot overwrite it.
         SetLastError(static_cast<DWORD>(result));
         return result == ERROR_SUCCESS;
       },
       ERROR_ACCESS_DENIED, hasValue},
      {"RegDeleteKeyA",
       [] {
         const LONG result = RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Faulted");
         SetLastError(static_cast<DWORD>(result));
         return result == ERROR_SUCCESS;
       },
       ERROR_ACCESS_DENIED, [&] { return hasKey("Software\\Faulted"); }},
  };
  // Restores everything the steps may have removed, whichever of them succeeded in the round
  // before. The folder may still be there after a faulted removal, so ERROR_ALREADY_EXISTS is
  // accepted. It has to run before the switch is armed, or its own changes would be counted.
  auto setUp = [&] {
    for (const char* name : {"C:\\a.txt", "C:\\b.txt", "C:\\c.txt"}) {
      HANDLE h = Open(name, 0, CREATE_ALWAYS);
      ASSERT_NE(h, INVALID_HANDLE_VALUE);
      CloseHandle(h);
    }
    ASSERT_TRUE(CreateDirectoryA("C:\\empty", nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Faulted", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key, "kept", 0, REG_SZ, reinterpret_cast<const BYTE*>("v"), 2), ERROR_SUCCESS);
    RegCloseKey(key);
    file = Open(kPath, 0, CREATE_ALWAYS);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
  };

  for (win::FileFault fault :
       {win::FileFault::kFail, win::FileFault::kShort, win::FileFault::kStop, win::FileFault::kFull}) {
    const bool lasting = fault == win::FileFault::kStop || fault == win::FileFault::kFull;
    // Has no upper bound: it ends at the first round in which no fault was given. With 6 steps,
    // rounds 1 to 6 each fault one and round 7 passes through.
    for (unsigned nth = 1;; ++nth) {
      SCOPED_TRACE(testing::Message() << "fault " << static_cast<int>(fault) << " at step " << nth);
      setUp();
      win::ArmFileStepFault(win::kChangeSteps, nth, fault);
      // Calls refused before they change anything, and reads, are not counted.
      EXPECT_FALSE(DeleteFileA("C:\\missing.txt"));
      // b.txt exists and the replace flag is missing, so the move is refused and a.txt stays for
      // the real step.
      EXPECT_FALSE(MoveFileExA("C:\\a.txt", "C:\\b.txt", 0));
      EXPECT_FALSE(RemoveDirectoryA("C:\\missing"));
      EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Missing"), ERROR_FILE_NOT_FOUND);
      char buffer[4];
      DWORD done = 0;
      EXPECT_TRUE(ReadFile(file, buffer, sizeof buffer, &done, nullptr));
      EXPECT_EQ(win::FileFaultCount(), 0u);

      for (std::size_t i = 0; i < steps.size(); ++i) {
        // Steps are counted from 1 and i from 0. With nth at 3, kFail hits only DeleteFileA, while
        // kStop and kFull also hit the three steps after it.
        const bool faulted = i + 1 == nth || (lasting && i + 1 > nth);
        // A short write moves half; any other step armed short fails.
        const bool fails = faulted && !(fault == win::FileFault::kShort && i == 0);
        // Clears what the earlier step left, so that the code checked below belongs to this one.
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(steps[i].run(), !fails) << steps[i].name;
        if (fails) {
          // A full disk refuses the write for its space.
          EXPECT_EQ(GetLastError(), fault == win::FileFault::kFull && i == 0 ? ERROR_DISK_FULL : steps[i].error)
              << steps[i].name;
          EXPECT_TRUE(steps[i].unchanged()) << steps[i].name;
        }
      }
      // A lasting fault goes on counting, so all 6 steps are seen whatever nth is. The others stop
      // counting once the fault is given: armed at 3 the count ends at 3, and armed at 7 it ends
      // at 6.
      EXPECT_EQ(win::FileFaultCount(), lasting ? steps.size() : std::min<unsigned>(nth, steps.size()));
      const bool given = win::FileFaultGiven();
      // setUp opens the same path with no sharing, so the handle must be closed before the next
      // round.
      CloseHandle(file);
      win::DisarmFileFault();
      if (!given) {
        EXPECT_EQ(nth, steps.size() + 1);
        break;
      }
    }
  }

  // Armed for writes alone, as before: renames and deletes pass uncounted.
  setUp();
  win::ArmFileFault(true, 1, win::FileFault::kFail);
  EXPECT_TRUE(MoveFileExA("C:\\a.txt", "C:\\c.txt", MOVEFILE_REPLACE_EXISTING));
  EXPECT_TRUE(DeleteFileA("C:\\b.txt"));
  EXPECT_EQ(win::FileFaultCount(), 0u);
  // The move and the delete above went uncounted, so this write is the first the switch sees and
  // takes the fault armed at 1.
  EXPECT_FALSE(steps[0].run());
  EXPECT_EQ(GetLastError(), ERROR_WRITE_FAULT);
  win::DisarmFileFault();
  CloseHandle(file);
}

TEST_F(WinFileTest, MappingsThatCannotBeMadeSayWhy) {
  HANDLE h = Open(kPath, 0, CREATE_ALWAYS);
  // With both size arguments 0 the mapping would take the file's length, which is 0 here.
  EXPECT_EQ(CreateFileMappingA(h, nullptr, PAGE_READWRITE, 0, 0, nullptr), nullptr);  // an empty file
  EXPECT_EQ(GetLastError(), ERROR_FILE_INVALID);
  WriteText(h, "0123456789");
  CloseHandle(h);
  h = Open(kPath, 0, OPEN_EXISTING, GENERIC_READ);
  // The handle was opened for reading only, so a writable mapping is refused and a read-only one
  // accepted. The same rule holds one level down, where a read-only mapping refuses a writable
  // view.
  EXPECT_EQ(CreateFileMappingA(h, nullptr, PAGE_READWRITE, 0, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  HANDLE mapping = CreateFileMappingA(h, nullptr, PAGE_READONLY, 0, 0, nullptr);
  ASSERT_NE(mapping, nullptr);
  EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // The offset of a view has to fall on an allocation boundary, and 1 does not.
  EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_READ, 0, 1, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MAPPED_ALIGNMENT);
  // Asks for 11 bytes of a mapping that took the file's 10.
  EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 11), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(MapViewOfFile(reinterpret_cast<HANDLE>(0x1234), FILE_MAP_READ, 0, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  // The mapping keeps the file's bytes reachable after the handle that made it is closed.
  CloseHandle(h);
  auto* view = static_cast<const char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(std::string(view, 10), "0123456789");
  EXPECT_TRUE(UnmapViewOfFile(view));
  EXPECT_TRUE(CloseHandle(mapping));
}

TEST_F(WinFileTest, PositionsAndEndOfFile) {
  HANDLE h = Open(kPath, 0, CREATE_ALWAYS);
  WriteText(h, "0123456789");

  // From the end of 10 bytes, -3 gives 7, and -2 from there gives 5. A further -6 would land at -1
  // and is refused.
  EXPECT_EQ(SetFilePointer(h, -3, nullptr, FILE_END), 7u);
  EXPECT_EQ(SetFilePointer(h, -2, nullptr, FILE_CURRENT), 5u);
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(SetFilePointer(h, -6, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 5u) << "a refused move leaves the position";

  // Cut at 5, then grow to 8: the new bytes read as zero.
  ASSERT_TRUE(SetEndOfFile(h));
  EXPECT_EQ(GetFileSize(h, nullptr), 5u);
  SetFilePointer(h, 8, nullptr, FILE_BEGIN);
  ASSERT_TRUE(SetEndOfFile(h));
  EXPECT_EQ(ReadAll(h), std::string("01234\0\0\0", 8));

  // Positions past 4 GiB need the high half; without it the move is refused.
  LONG high = 1;
  EXPECT_EQ(SetFilePointer(h, 16, &high, FILE_BEGIN), 16u);
  EXPECT_EQ(high, 1);
  // Counted from the position just set, the target still lies past 4 GiB, and with no pointer for
  // the high half it could not be reported.
  EXPECT_EQ(SetFilePointer(h, 0x7FFFFFFF, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // Starts at 9 to show that the call writes the high half even when it is 0. The size is still 8,
  // because moving the position that far did not lengthen the file.
  DWORD sizeHigh = 9;
  EXPECT_EQ(GetFileSize(h, &sizeHigh), 8u);
  EXPECT_EQ(sizeHigh, 0u);
  CloseHandle(h);
}

TEST_F(WinFileTest, StaleAndBogusHandlesAreRefused) {
  HANDLE h = Open(kPath, 0, CREATE_ALWAYS);
  ASSERT_TRUE(CloseHandle(h));
  char byte;
  DWORD done;
  int notAFile = 0;
  // Covers a closed handle, the invalid marker, null and the address of an ordinary int. Nothing
  // is opened after the first close, so its value cannot have been given out again. The last is a
  // readable address that was never a handle, so comparing with null is not enough to refuse it.
  for (HANDLE bad : {h, INVALID_HANDLE_VALUE, HANDLE{nullptr}, static_cast<HANDLE>(&notAFile)}) {
    EXPECT_FALSE(CloseHandle(bad));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(ReadFile(bad, &byte, 1, &done, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(GetFileSize(bad, nullptr), INVALID_FILE_SIZE);
  }
}

TEST_F(WinFileTest, DeleteReportsMissingFilesAndRefusesFolders) {
  EXPECT_FALSE(DeleteFileA("C:\\missing.dat"));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // POSIX reports ENOENT both for a missing file and for a missing folder on the way to it, and
  // ErrorFromErrno turns that into ERROR_FILE_NOT_FOUND. Telling the two apart therefore takes
  // more than the errno.
  EXPECT_FALSE(DeleteFileA("C:\\no\\missing.dat"));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  ASSERT_EQ(mkdir(prefix_.file("drive_c/folder").c_str(), 0777), 0);
  EXPECT_FALSE(DeleteFileA("C:\\folder"));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST(WinLastError, IsKeptPerThread) {
  SetLastError(ERROR_DISK_FULL);
  // Starts at 1, so reading ERROR_SUCCESS proves that a new thread begins with a clear code and
  // not with this thread's. The join comes before the value is read, so the two threads never use
  // it at once.
  DWORD seenByOther = 1;
  std::thread other([&] {
    seenByOther = GetLastError();
    SetLastError(ERROR_FILE_EXISTS);
  });
  other.join();
  EXPECT_EQ(seenByOther, ERROR_SUCCESS);
  EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
}

TEST(WinErrorFromErrno, MapsTheErrnosFileCallsMeet) {
  struct Case {
    int err;
    DWORD code;
  } cases[] = {{ENOENT, ERROR_FILE_NOT_FOUND}, {ENOTDIR, ERROR_PATH_NOT_FOUND}, {EACCES, ERROR_ACCESS_DENIED},
               {EEXIST, ERROR_FILE_EXISTS},    {EMFILE, ERROR_TOO_MANY_OPEN_FILES}, {ENOSPC, ERROR_DISK_FULL},
               {EWOULDBLOCK, ERROR_SHARING_VIOLATION}, {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE}};
  for (const Case& c : cases) EXPECT_EQ(win::ErrorFromErrno(c.err), c.code) << std::strerror(c.err);
  // The second argument is the code that comes back for EIO, which lets a caller say whether a
  // read or a write went wrong.
  EXPECT_EQ(win::ErrorFromErrno(EIO, ERROR_READ_FAULT), ERROR_READ_FAULT);
}

// Fills the buffer with x first, so strlen finds the right end only if the call wrote a terminator
// there itself. The returned length leaves the terminator out. size must not exceed the 512 bytes
// of the buffer.
std::string Format(DWORD code, DWORD size = 512) {
  char buffer[512];
  std::memset(buffer, 'x', sizeof buffer);
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                buffer, size, nullptr);
  EXPECT_EQ(std::strlen(buffer), length);
  return std::string(buffer, length);
}

TEST(WinFormatMessage, EveryKnownCodeHasItsOwnSentence) {
  const DWORD known[] = {ERROR_SUCCESS,        ERROR_FILE_NOT_FOUND,     ERROR_PATH_NOT_FOUND,
                         ERROR_TOO_MANY_OPEN_FILES, ERROR_ACCESS_DENIED, ERROR_INVALID_HANDLE,
                         ERROR_NOT_ENOUGH_MEMORY,   ERROR_WRITE_FAULT,   ERROR_READ_FAULT,
                         ERROR_SHARING_VIOLATION,   ERROR_HANDLE_EOF,    ERROR_FILE_EXISTS,
                         ERROR_INVALID_PARAMETER,   ERROR_DISK_FULL,     ERROR_NEGATIVE_SEEK,
                         ERROR_DIR_NOT_EMPTY,       ERROR_ALREADY_EXISTS, ERROR_FILENAME_EXCED_RANGE,
                         ERROR_FILE_INVALID,        ERROR_MAPPED_ALIGNMENT, ERROR_FILE_CORRUPT};
  // An unknown code gets a general sentence that holds its number. Finding no "9999" in the known
  // sentences shows that they are not this one.
  const std::string generic = Format(9999);
  EXPECT_NE(generic.find("9999"), std::string::npos);
  std::set<std::string> seen;
  for (DWORD code : known) {
    std::string sentence = Format(code);
    // Has to stop the test on failure: on a sentence shorter than 3 characters, the subtraction
    // below would wrap around and substr would throw.
    ASSERT_GE(sentence.size(), 4u) << code;
    EXPECT_EQ(sentence.substr(sentence.size() - 3), ".\r\n") << code;
    EXPECT_TRUE(seen.insert(sentence).second) << "sentence of " << code << " repeats another";
    EXPECT_EQ(sentence.find("9999"), std::string::npos);
  }
}

TEST(WinFormatMessage, CutsToTheBufferAndRefusesWhatItCannotServe) {
  std::string whole = Format(ERROR_SHARING_VIOLATION);
  // A size of 6 leaves room for 5 characters and the terminator.
  EXPECT_EQ(Format(ERROR_SHARING_VIOLATION, 6), whole.substr(0, 5));
  char buffer[8];
  EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 2, 0, buffer, 0, nullptr), 0u);
  // Names no source for the message, so there is nothing to format; this is refused as a bad
  // parameter, with a result of 0.
  EXPECT_EQ(FormatMessageA(0, nullptr, 2, 0, buffer, sizeof buffer, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace

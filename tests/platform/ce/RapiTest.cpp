// The device's remote file calls: listings with times, files and their sharing with the desktop's
// calls, paths that would leave the device, and the device's own injected faults.
#include "platform/ce/Rapi.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/win/WinFile.h"
#include "tests/support/ScopedPrefix.h"

namespace {

// The leading backslash is the device's root, so this names `Program
// Files/Zentrivex/Trimvantage/FoodDB.wde` below the host directory that Native resolves against. A
// test has to create the folder first, since even CREATE_ALWAYS fails with ERROR_PATH_NOT_FOUND
// without it.
constexpr const WCHAR* kFood = L"\\Program Files\\Zentrivex\\Trimvantage\\FoodDB.wde";

// Sets up and inspects files from the host side with the standard library, so that a wrong device
// call cannot hide behind another device call that is wrong in the same way.
class RapiTest : public testing::Test {
 protected:
  // Both fault switches live outside the fixture. One left armed, for example after a failed
  // ASSERT, would strike a file call of the next test in this process, so both are disarmed after
  // each test.
  void TearDown() override {
    ce::TransferFaults().Disarm();
    win::DisarmFileFault();
  }

  // The host path of a path below the device's root.
  std::string Native(const std::string& relative) const { return prefix_.file("device/" + relative); }

  // An ofstream does not create folders, so the parents are made first. The stream is a temporary
  // that closes at the end of its statement, so the bytes are written out before a device call
  // opens the file.
  void MakeHostFile(const std::string& relative, const std::string& content) const {
    std::filesystem::create_directories(std::filesystem::path(Native(relative)).parent_path());
    std::ofstream(Native(relative), std::ios::binary) << content;
  }

  // A file that cannot be opened also reads as "", so an expected empty content does not by itself
  // show that the file exists.
  std::string HostContent(const std::string& relative) const {
    std::ifstream in(Native(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // utimensat takes the access time first and the modification time second; both get the same
  // value here. A failed ASSERT leaves only this helper, and the calling test runs on.
  void SetModified(const std::string& relative, time_t seconds, long nanoseconds) const {
    const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(utimensat(AT_FDCWD, Native(relative).c_str(), times, 0), 0);
  }

  static HANDLE Open(const WCHAR* path, DWORD access, DWORD share, DWORD disposition) {
    return CeCreateFile(path, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  }

  // Ends at the first read that fails or delivers nothing, so an error shows up as missing
  // content. Only `got` bytes are appended because the last chunk is usually short: 10000 bytes
  // arrive as 4096, 4096 and 1808.
  static std::string ReadAll(HANDLE file) {
    std::string content;
    char chunk[4096];
    DWORD got = 0;
    while (CeReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0) content.append(chunk, got);
    return content;
  }

  tv::test::ScopedPrefix prefix_;
};

// Joins the two halves into one count of 100-ns ticks since 1601, which can be compared and
// calculated with as a single number.
std::uint64_t Ticks(const FILETIME& time) {
  return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// Eight entries are made and five must come back. Notes.txt fails the pattern and two names cannot
// be expressed on the device, while DailyDB3.WDE shows that the pattern ignores case. The files
// are created out of order, so the sorted result has to come from the call.
TEST_F(RapiTest, ListsMatchingEntriesInNameOrderWithTheirTimes) {
  const std::string folder = "Program Files/Zentrivex/Trimvantage/";
  MakeHostFile(folder + "UserDB.wde", "u");
  MakeHostFile(folder + "FoodDB.wde", "f");
  MakeHostFile(folder + "DailyDB3.WDE", "d");
  MakeHostFile(folder + "Notes.txt", "n");
  MakeHostFile(folder + "\xC3\xA9t\xC3\xA9.wde", "e");  // "été.wde"
  MakeHostFile(folder + "bad\xFF.wde", "x");             // not UTF-8: no device path can name it
  MakeHostFile(folder + "a\\b.wde", "x");                // '\' separates names on the device
  std::filesystem::create_directory(Native(folder + "Old.wde"));
  SetModified(folder + "FoodDB.wde", 0, 0);
  // The nanoseconds do not divide evenly into 100-ns ticks: 123456789 / 100 gives 1234567, and the
  // remaining 89 ns are dropped.
  SetModified(folder + "UserDB.wde", 1600000000, 123456789);

  // A nonzero start value, so the count has to be written by the call.
  DWORD count = 99;
  CE_FIND_DATA* found = nullptr;
  ASSERT_TRUE(CeFindAllFiles(L"\\Program Files\\Zentrivex\\Trimvantage\\*.wde", FAF_NAME | FAF_LASTWRITE_TIME | FAF_ATTRIBUTES,
                             &count, &found));
  ASSERT_EQ(count, 5u);
  std::vector<std::wstring> names;
  for (DWORD i = 0; i < count; ++i) names.push_back(found[i].cFileName);
  EXPECT_EQ(names, (std::vector<std::wstring>{L"DailyDB3.WDE", L"FoodDB.wde", L"Old.wde", L"UserDB.wde", L"\u00E9t\u00E9.wde"}));
  // 1970-01-01 is 11644473600 s after 1601-01-01; the time keeps its 100-ns part.
  EXPECT_EQ(found[1].ftLastWriteTime.dwLowDateTime, 0xD53E8000u);
  // Together the halves are 0x019DB1DED53E8000 = 116444736000000000 ticks, which is 11644473600 s
  // times 10000000 ticks per second. A Unix time of zero must therefore not come out as a zero
  // FILETIME.
  EXPECT_EQ(found[1].ftLastWriteTime.dwHighDateTime, 0x019DB1DEu);
  EXPECT_EQ(Ticks(found[3].ftLastWriteTime), (1600000000ull + 11644473600ull) * 10000000ull + 1234567ull);
  EXPECT_EQ(found[1].dwFileAttributes, FILE_ATTRIBUTE_NORMAL);
  // Old.wde is a folder; it is matched by name like the files and can be told apart only by its
  // attribute.
  EXPECT_EQ(found[2].dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(CeRapiFreeBuffer(found), S_OK);

  // Names only: the other fields stay zero.
  ASSERT_TRUE(CeFindAllFiles(L"\\Program Files\\Zentrivex\\Trimvantage\\Food*", FAF_NAME, &count, &found));
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(std::wstring(found[0].cFileName), L"FoodDB.wde");
  EXPECT_EQ(Ticks(found[0].ftLastWriteTime), 0u);
  EXPECT_EQ(found[0].dwFileAttributes, 0u);
  EXPECT_EQ(CeRapiFreeBuffer(found), S_OK);

  // Nothing matching is an empty success; a flag this layer does not fill is refused.
  ASSERT_TRUE(CeFindAllFiles(L"\\Program Files\\Zentrivex\\Trimvantage\\*.mdb", FAF_NAME, &count, &found));
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(found, nullptr);
  EXPECT_FALSE(CeFindAllFiles(L"\\Program Files\\Zentrivex\\Trimvantage\\*.wde", FAF_NAME | 0x40, &count, &found));
  EXPECT_EQ(CeGetLastError(), ERROR_INVALID_PARAMETER);
}

// Runs the same patterns through both searches because they differ in one case: with the folder
// present but no match, CeFindAllFiles succeeds with nothing, while CeFindFirstFile fails with
// ERROR_FILE_NOT_FOUND.
TEST_F(RapiTest, AMissingFolderFailsTheSearches) {
  MakeHostFile("Program Files/Other/a.wde", "a");
  struct Case {
    const WCHAR* pattern;
    DWORD allFilesError;    // CeFindAllFiles; 0: succeeds with nothing
    DWORD firstFileError;   // CeFindFirstFile; 0: finds something
  } cases[] = {
      {L"\\Program Files\\Zentrivex\\Trimvantage\\*.wde", ERROR_PATH_NOT_FOUND, ERROR_PATH_NOT_FOUND},
      {L"\\Program Files\\Other\\a.wde\\*", ERROR_PATH_NOT_FOUND, ERROR_PATH_NOT_FOUND},  // a file, not a folder
      {L"\\Program Files\\Other\\b.wde", 0, ERROR_FILE_NOT_FOUND},
      {L"\\Program Files\\Other\\A.WDE", 0, 0},
  };
  for (const Case& c : cases) {
    // The count starts at 7 and the pointer is not null, so the zero and the null checked after a
    // failure must have been stored by the failing call.
    DWORD count = 7;
    CE_FIND_DATA* found = reinterpret_cast<CE_FIND_DATA*>(&count);  // must not survive the call
    const bool listed = CeFindAllFiles(c.pattern, FAF_NAME, &count, &found);
    EXPECT_EQ(listed, c.allFilesError == 0) << c.pattern;
    if (listed) {
      CeRapiFreeBuffer(found);
    } else {
      EXPECT_EQ(CeGetLastError(), c.allFilesError) << c.pattern;
      EXPECT_EQ(count, 0u);
      EXPECT_EQ(found, nullptr);
    }

    CE_FIND_DATA first{};
    HANDLE search = CeFindFirstFile(c.pattern, &first);
    if (c.firstFileError) {
      EXPECT_EQ(search, INVALID_HANDLE_VALUE) << c.pattern;
      EXPECT_EQ(CeGetLastError(), c.firstFileError) << c.pattern;
    } else {
      ASSERT_NE(search, INVALID_HANDLE_VALUE) << c.pattern;
      // The pattern was A.WDE, but the result carries the name as it is stored on the disk.
      EXPECT_EQ(std::wstring(first.cFileName), L"a.wde");
      // This search takes no flags, so the time is filled in without being asked for, unlike a
      // listing with FAF_NAME alone.
      EXPECT_NE(Ticks(first.ftLastWriteTime), 0u);
      EXPECT_FALSE(CeCloseHandle(search));  // a search is closed with CeFindClose
      // Succeeds only if the refused CeCloseHandle above left the search open. The second
      // CeFindClose then finds the handle already spent.
      EXPECT_TRUE(CeFindClose(search));
      EXPECT_FALSE(CeFindClose(search));
      EXPECT_EQ(CeGetLastError(), ERROR_INVALID_HANDLE);
    }
  }
  // Without the device's root nothing can be listed either.
  std::filesystem::remove_all(Native(""));
  DWORD count = 0;
  CE_FIND_DATA* found = nullptr;
  // The root itself is listed here, so no folder below it could be the missing one.
  EXPECT_FALSE(CeFindAllFiles(L"\\*", FAF_NAME, &count, &found));
  EXPECT_EQ(CeGetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(RapiTest, FilesRoundTripAndKeepTheDesktopLastError) {
  std::filesystem::create_directories(Native("Program Files/Zentrivex/Trimvantage"));
  std::string content;
  // The pattern repeats every 23 bytes, which does not divide the 4096-byte chunk: offset 4096
  // holds 'a' + 2 = 'c', not 'a'. A chunk written twice or in the wrong place therefore changes
  // the content.
  for (int i = 0; i < 10000; ++i) content += static_cast<char>('a' + i % 23);

  // Plants a marker in the desktop's last error. Device calls report through CeGetLastError only,
  // so the marker must still be there at the end.
  SetLastError(ERROR_DISK_FULL);
  HANDLE file = Open(kFood, GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_EQ(CeGetLastError(), ERROR_SUCCESS);
  // Three writes of 4096, 4096 and 1808 bytes; each has to continue where the one before it
  // stopped.
  for (std::size_t at = 0; at < content.size(); at += 4096) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(4096, content.size() - at));
    DWORD written = 0;
    ASSERT_TRUE(CeWriteFile(file, content.data() + at, chunk, &written, nullptr));
    EXPECT_EQ(written, chunk);
  }
  ASSERT_TRUE(CeCloseHandle(file));
  EXPECT_FALSE(CeCloseHandle(file));
  EXPECT_EQ(CeGetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(HostContent("Program Files/Zentrivex/Trimvantage/FoodDB.wde"), content);

  file = Open(kFood, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_EQ(ReadAll(file), content);
  // Starts at 5 to show that a refused write resets the count to 0.
  DWORD written = 5;
  EXPECT_FALSE(CeWriteFile(file, "x", 1, &written, nullptr));
  EXPECT_EQ(CeGetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(written, 0u);
  // Device and desktop handles do not mix.
  DWORD got = 0;
  char byte;
  EXPECT_FALSE(ReadFile(file, &byte, 1, &got, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  // The desktop read above changed the desktop's last error on purpose, so the marker is planted
  // again for the check at the end of the test.
  SetLastError(ERROR_DISK_FULL);
  ASSERT_TRUE(CeCloseHandle(file));

  // Created again over the old file: emptied, and the device says it was there.
  file = Open(kFood, GENERIC_WRITE, 0, CREATE_ALWAYS);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // The open succeeded and still sets an error code, so a valid handle does not imply
  // ERROR_SUCCESS; compare the first creation above.
  EXPECT_EQ(CeGetLastError(), ERROR_ALREADY_EXISTS);
  ASSERT_TRUE(CeCloseHandle(file));
  EXPECT_EQ(HostContent("Program Files/Zentrivex/Trimvantage/FoodDB.wde"), "");

  // These cases rely on the state reached so far: kFood exists, which is why CREATE_NEW is
  // refused, and ExerDB.wde does not. A folder opened as a file gives ERROR_ACCESS_DENIED, and an
  // unknown disposition is refused although the file is there.
  struct Refusal {
    const WCHAR* path;
    DWORD disposition;
    DWORD error;
  } refusals[] = {
      {L"\\Program Files\\Zentrivex\\Trimvantage\\ExerDB.wde", OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
      {L"\\Program Files\\Nobody\\ExerDB.wde", CREATE_ALWAYS, ERROR_PATH_NOT_FOUND},
      {kFood, CREATE_NEW, ERROR_FILE_EXISTS},
      {L"\\Program Files\\Zentrivex", OPEN_EXISTING, ERROR_ACCESS_DENIED},
      {kFood, 9, ERROR_INVALID_PARAMETER},
  };
  for (const Refusal& r : refusals) {
    EXPECT_EQ(Open(r.path, GENERIC_READ | GENERIC_WRITE, 0, r.disposition), INVALID_HANDLE_VALUE) << r.path;
    EXPECT_EQ(CeGetLastError(), r.error) << r.path;
  }
  // Not one of those device calls touched the desktop's last error.
  EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
}

// CeCreateFile(OPEN_EXISTING, no sharing) in a forked child: what the child's device saw.
DWORD DeviceOpenInChild(const WCHAR* path) {
  // The open runs in a second process, so the test also covers sharing between processes and not
  // just between handles of one process.
  pid_t pid = fork();
  if (pid == 0) {
    HANDLE h = CeCreateFile(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    // An exit status carries only 8 bits, so codes must stay below 128 to come back intact:
    // ERROR_SHARING_VIOLATION (32) does, while ERROR_ALREADY_EXISTS (183) would arrive as 55.
    // `_exit` skips the exit handlers and destructors, so the child does not clean up what the
    // parent still uses.
    _exit(h == INVALID_HANDLE_VALUE ? static_cast<int>(CeGetLastError() & 0x7F) : 0);
  }
  int status = 0;
  // Waits until the child is gone, and with it any handle it opened, so the caller can delete the
  // file right afterwards.
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  return static_cast<DWORD>(WEXITSTATUS(status));
}

TEST_F(RapiTest, AFileHeldWithoutSharingShutsOutDeviceAndDesktopOpensAndDeletes) {
  MakeHostFile("Program Files/Zentrivex/Trimvantage/FoodDB.wde", "kept");
  const std::string native = Native("Program Files/Zentrivex/Trimvantage/FoodDB.wde");
  HANDLE held = Open(kFood, GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);

  // The holder shares nothing, so what the newcomer offers to share makes no difference.
  // CREATE_ALWAYS is included because it must be refused before it empties the file; the content
  // is compared once the holder has closed.
  struct Attempt {
    DWORD share;
    DWORD disposition;
  } attempts[] = {{0, OPEN_EXISTING}, {FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING}, {0, CREATE_ALWAYS}};
  for (const Attempt& a : attempts) {
    EXPECT_EQ(Open(kFood, GENERIC_READ | GENERIC_WRITE, a.share, a.disposition), INVALID_HANDLE_VALUE) << a.share;
    EXPECT_EQ(CeGetLastError(), ERROR_SHARING_VIOLATION);
  }
  // The desktop call opens the same host file by its native path, so both sets of calls have to
  // honour one common sharing state.
  EXPECT_EQ(CreateFileA(native.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(DeviceOpenInChild(kFood), ERROR_SHARING_VIOLATION);
  EXPECT_FALSE(CeDeleteFile(kFood));
  EXPECT_EQ(CeGetLastError(), ERROR_SHARING_VIOLATION);
  ASSERT_TRUE(CeCloseHandle(held));
  EXPECT_EQ(HostContent("Program Files/Zentrivex/Trimvantage/FoodDB.wde"), "kept");  // not truncated

  // The desktop's exclusive open holds the file against the device the same way.
  HANDLE desktop = CreateFileA(native.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(desktop, INVALID_HANDLE_VALUE);
  // This open offers to share reading, but the desktop's share mode of 0 decides and the device is
  // refused.
  EXPECT_EQ(Open(kFood, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(CeGetLastError(), ERROR_SHARING_VIOLATION);
  CloseHandle(desktop);

  // With both holders closed the same open succeeds, which shows that the earlier refusals came
  // from sharing and not from the child process.
  EXPECT_EQ(DeviceOpenInChild(kFood), ERROR_SUCCESS);
  ASSERT_TRUE(CeDeleteFile(kFood));
  CE_FIND_DATA found;
  EXPECT_EQ(CeFindFirstFile(kFood, &found), INVALID_HANDLE_VALUE);
  EXPECT_FALSE(CeDeleteFile(kFood));
  EXPECT_EQ(CeGetLastError(), ERROR_FILE_NOT_FOUND);
  // A folder is not deleted as a file; it gives the same ERROR_ACCESS_DENIED as opening one.
  EXPECT_FALSE(CeDeleteFile(L"\\Program Files\\Zentrivex"));
  EXPECT_EQ(CeGetLastError(), ERROR_ACCESS_DENIED);
}

// Covers the pattern of writing a temporary file and renaming it over the real one: the target
// must hold either the complete old content or the complete new content.
TEST_F(RapiTest, ARenameReplacesTheFileAtTheNewPathWholeUnlessAnOpenHoldsIt) {
  MakeHostFile("Program Files/Zentrivex/Trimvantage/FoodDB.wde", "old");
  MakeHostFile("Program Files/Zentrivex/Trimvantage/FoodDB.tmp", "new");
  const WCHAR* temporary = L"\\Program Files\\Zentrivex\\Trimvantage\\FoodDB.tmp";

  // Held: both files stay as they were.
  HANDLE held = Open(kFood, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  SetLastError(ERROR_HANDLE_EOF);
  // The holder only reads and shares reading, yet that is enough to refuse the replacement of its
  // file.
  EXPECT_FALSE(CeMoveFile(temporary, kFood));
  EXPECT_EQ(CeGetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(GetLastError(), ERROR_HANDLE_EOF);
  ASSERT_TRUE(CeCloseHandle(held));
  EXPECT_EQ(HostContent("Program Files/Zentrivex/Trimvantage/FoodDB.wde"), "old");
  EXPECT_EQ(HostContent("Program Files/Zentrivex/Trimvantage/FoodDB.tmp"), "new");

  // An existing target is no error for this call; it is replaced, and the old name disappears.
  ASSERT_TRUE(CeMoveFile(temporary, kFood));
  EXPECT_EQ(HostContent("Program Files/Zentrivex/Trimvantage/FoodDB.wde"), "new");
  EXPECT_FALSE(std::filesystem::exists(Native("Program Files/Zentrivex/Trimvantage/FoodDB.tmp")));

  // The move above has used up the temporary file, so the first case now fails with
  // ERROR_FILE_NOT_FOUND. The last two show that ".." is refused in the source as well as in the
  // target.
  struct Case {
    const WCHAR* from;
    const WCHAR* to;
    DWORD error;
  } cases[] = {
      {temporary, kFood, ERROR_FILE_NOT_FOUND},
      {L"\\Missing\\a.wde", kFood, ERROR_PATH_NOT_FOUND},
      {kFood, L"\\Program Files\\Zentrivex", ERROR_ACCESS_DENIED},
      {kFood, L"\\..\\outside.wde", ERROR_INVALID_NAME},
      {L"\\Program Files\\..\\..\\outside.wde", kFood, ERROR_INVALID_NAME},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(CeMoveFile(c.from, c.to)) << c.from << " -> " << c.to;
    EXPECT_EQ(CeGetLastError(), c.error) << c.from << " -> " << c.to;
  }
  EXPECT_EQ(HostContent("Program Files/Zentrivex/Trimvantage/FoodDB.wde"), "new");
  // The target `\..\outside.wde` would land here, one level above the device's root.
  EXPECT_FALSE(std::filesystem::exists(prefix_.file("outside.wde")));
}

TEST_F(RapiTest, PathsThatWouldLeaveTheDeviceOrAreNotNamesAreRefused) {
  MakeHostFile("Program Files/a.wde", "a");
  std::ofstream(prefix_.file("outside.wde")) << "secret";  // beside the device's root
  // The path through this link contains no "..", so its spelling is valid and only following the
  // link shows that it leaves the device. That is why it gives ERROR_ACCESS_DENIED and not
  // ERROR_INVALID_NAME.
  std::filesystem::create_directory_symlink(prefix_.path(), Native("Program Files/Link"));
  // One character longer than MAX_PATH and made of ordinary letters, so length is the only reason
  // to refuse it.
  const std::wstring tooLong = L"\\" + std::wstring(MAX_PATH, L'a');
  // Half of a surrogate pair on its own is no character and has no valid UTF-8 form for a host
  // name.
  const WCHAR surrogate[] = {L'\\', static_cast<WCHAR>(0xD800), L'\0'};
  const WCHAR control[] = {L'\\', L'a', static_cast<WCHAR>(0x01), L'\0'};

  // `/Program Files/../a.wde` would still end inside the device, so ".." is refused wherever it
  // stands, not only where it climbs past the root.
  struct Case {
    const WCHAR* path;
    DWORD error;
  } cases[] = {
      {L"\\..\\outside.wde", ERROR_INVALID_NAME},
      {L"\\Program Files\\..\\..\\outside.wde", ERROR_INVALID_NAME},
      {L"/Program Files/../a.wde", ERROR_INVALID_NAME},
      {L"Program Files\\a.wde", ERROR_INVALID_NAME},
      {L"", ERROR_INVALID_NAME},
      {L"\\Program Files\\a*.wde", ERROR_INVALID_NAME},
      {L"\\Program Files\\a:b.wde", ERROR_INVALID_NAME},
      {control, ERROR_INVALID_NAME},
      {surrogate, ERROR_INVALID_NAME},
      {tooLong.c_str(), ERROR_FILENAME_EXCED_RANGE},
      {L"\\Program Files\\Link\\outside.wde", ERROR_ACCESS_DENIED},
      {nullptr, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    // A wstring cannot be built from a null pointer, so the null case gets a text of its own for
    // the failure messages.
    const std::wstring shown = c.path ? c.path : L"(null)";
    // CREATE_ALWAYS does the most damage if a path slips through: it would empty outside.wde,
    // whose 6 bytes of "secret" are counted after the loop.
    EXPECT_EQ(Open(c.path, GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS), INVALID_HANDLE_VALUE) << shown;
    EXPECT_EQ(CeGetLastError(), c.error) << shown;
    EXPECT_FALSE(CeDeleteFile(c.path)) << shown;
    EXPECT_EQ(CeGetLastError(), c.error) << shown;
  }
  EXPECT_EQ(std::filesystem::file_size(prefix_.file("outside.wde")), 6u);

  // The searches refuse the same ways, and take wildcards only in the last name.
  DWORD count = 0;
  CE_FIND_DATA* found = nullptr;
  for (const WCHAR* pattern : {L"\\..\\*", L"\\Program Files\\Link\\*", L"\\Program*\\a.wde"}) {
    EXPECT_FALSE(CeFindAllFiles(pattern, FAF_NAME, &count, &found)) << pattern;
    EXPECT_NE(CeGetLastError(), ERROR_SUCCESS) << pattern;
  }
  // Forward slashes and a "." step are accepted, in contrast to "..". Link does not begin with
  // "a", so a.wde is the only match.
  ASSERT_TRUE(CeFindAllFiles(L"/Program Files/./a*", FAF_NAME, &count, &found));
  EXPECT_EQ(count, 1u);
  CeRapiFreeBuffer(found);
}

// Follows one device handle through all the steps, so the byte counts depend on the position left
// by the calls before; adding or moving a call changes them.
TEST_F(RapiTest, InjectedTransferFaultsAreTheDevicesOwn) {
  MakeHostFile("Program Files/a.wde", std::string(120, 'a'));
  MakeHostFile("desktop.bin", std::string(300, 'd'));
  const std::string desktopPath = Native("desktop.bin");
  HANDLE device = Open(L"\\Program Files\\a.wde", GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING);
  HANDLE desktop = CreateFileA(desktopPath.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(device, INVALID_HANDLE_VALUE);
  ASSERT_NE(desktop, INVALID_HANDLE_VALUE);
  char buffer[100];
  DWORD done = 0;

  // The second device read fails; desktop reads in between neither count nor fail.
  ce::TransferFaults().Arm(false, 2, win::FileFault::kFail);
  // The first counted read takes 100 of the 120 bytes and leaves the position at 100.
  EXPECT_TRUE(CeReadFile(device, buffer, 100, &done, nullptr));
  EXPECT_TRUE(ReadFile(desktop, buffer, 100, &done, nullptr));
  EXPECT_TRUE(ReadFile(desktop, buffer, 100, &done, nullptr));
  // Overwrites the byte at position 100, which moves the position to 101 without making the file
  // longer. It does not count as a read, so the next read is the second one.
  EXPECT_TRUE(CeWriteFile(device, "w", 1, &done, nullptr));  // the other direction
  EXPECT_FALSE(CeReadFile(device, buffer, 100, &done, nullptr));
  EXPECT_EQ(CeGetLastError(), ERROR_READ_FAULT);
  EXPECT_EQ(done, 0u);
  EXPECT_TRUE(ce::TransferFaults().Given());
  EXPECT_TRUE(CeReadFile(device, buffer, 100, &done, nullptr));  // one fault per arming
  // The position is 101 of 120, so 19 bytes are left. Had the failed read moved it, there would be
  // nothing left to read.
  EXPECT_EQ(done, 19u);  // the failed read did not move the position

  // A short device write, while the desktop's own switch is armed against desktop writes only.
  win::ArmFileFault(true, 1, win::FileFault::kFail);
  ce::TransferFaults().Arm(true, 1, win::FileFault::kShort);
  EXPECT_TRUE(CeWriteFile(device, buffer, 100, &done, nullptr));
  // A short fault carries out half of the request, 50 of 100 bytes, and still reports success;
  // callers have to compare the count.
  EXPECT_EQ(done, 50u);
  EXPECT_EQ(win::FileFaultCount(), 0u);
  // The desktop's switch was not used up by the device write, so it strikes the first desktop
  // write.
  EXPECT_FALSE(WriteFile(desktop, buffer, 10, &done, nullptr));
  ce::TransferFaults().Arm(true, 1, win::FileFault::kFail);
  EXPECT_FALSE(CeWriteFile(device, buffer, 100, &done, nullptr));
  EXPECT_EQ(CeGetLastError(), ERROR_WRITE_FAULT);
  // Reads and a write were counted under the earlier armings; a count of 1 shows that arming
  // starts again from zero.
  EXPECT_EQ(ce::TransferFaults().Count(), 1u);

  CeCloseHandle(device);
  CloseHandle(desktop);
  // 120 bytes plus the 50 of the short write. The one-byte write fell inside the file and the
  // failed write added nothing.
  EXPECT_EQ(std::filesystem::file_size(Native("Program Files/a.wde")), 170u);
}

// The two switches are armed in turn, and each time the other side's calls must pass uncounted.
TEST_F(RapiTest, InjectedRenameAndDeleteFaultsAreTheDevicesOwn) {
  MakeHostFile("a.wde", "a");
  MakeHostFile("b.wde", "b");
  MakeHostFile("c.wde", "c");
  const std::string desktopA = Native("a.wde");
  const std::string desktopMoved = Native("moved.wde");

  // The device's rename and delete are steps of its own switch; the desktop's are not.
  ce::TransferFaults().ArmSteps(win::kRenameStep | win::kDeleteStep, 2, win::FileFault::kStop);
  // The file is moved away and back, so a.wde is in place for the device. Had these two renames
  // counted, the second would have been stopped.
  EXPECT_TRUE(MoveFileExA(desktopA.c_str(), desktopMoved.c_str(), 0));
  EXPECT_TRUE(MoveFileExA(desktopMoved.c_str(), desktopA.c_str(), 0));
  EXPECT_TRUE(CeMoveFile(L"\\a.wde", L"\\d.wde"));
  EXPECT_FALSE(CeDeleteFile(L"\\b.wde"));
  EXPECT_EQ(CeGetLastError(), ERROR_ACCESS_DENIED);
  // The stop was set for step 2, yet step 3 is refused as well: kStop goes on failing, while kFail
  // strikes once per arming.
  EXPECT_FALSE(CeMoveFile(L"\\c.wde", L"\\d.wde"));
  EXPECT_EQ(CeGetLastError(), ERROR_ACCESS_DENIED);
  // One completed rename and two refused steps; a refused step counts too.
  EXPECT_EQ(ce::TransferFaults().Count(), 3u);
  EXPECT_EQ(HostContent("b.wde"), "b");
  EXPECT_EQ(HostContent("c.wde"), "c");
  // Still the content of a.wde, because the stopped rename of c.wde did not replace it.
  EXPECT_EQ(HostContent("d.wde"), "a");

  // The desktop's switch armed for renames and deletes leaves the device's calls alone.
  ce::TransferFaults().Disarm();
  win::ArmFileStepFault(win::kRenameStep | win::kDeleteStep, 1, win::FileFault::kFail);
  EXPECT_TRUE(CeDeleteFile(L"\\b.wde"));
  // Replaces the d.wde left from the first half, so its content changes from "a" to "c" below.
  EXPECT_TRUE(CeMoveFile(L"\\c.wde", L"\\d.wde"));
  EXPECT_EQ(win::FileFaultCount(), 0u);
  EXPECT_EQ(HostContent("d.wde"), "c");
}

}  // namespace

// What the shell calls tell of a file: attributes, size and times.
#include "platform/win/WinShell.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/win/Prefix.h"
#include "tests/support/Eventually.h"
#include "tests/support/ScopedPrefix.h"

namespace {

TEST(WinShell, FileAttributesGiveSizeAndLastWriteTimeOrTheMissingFile) {
  tv::test::ScopedPrefix prefix;
  std::filesystem::create_directories(prefix.file("drive_c/Data"));
  std::ofstream(prefix.file("drive_c/Data/notes.txt")) << "twelve bytes";
  // 2001-09-09 01:46:40.5 UTC, a time whose file time is known.
  const timespec times[2] = {{1000000000, 500000000}, {1000000000, 500000000}};
  // Sets access and write time together; the half second is 500000000 ns, or 5000000 ticks of 100
  // ns.
  ASSERT_EQ(utimensat(AT_FDCWD, prefix.file("drive_c/Data/notes.txt").c_str(), times, 0), 0);

  WIN32_FILE_ATTRIBUTE_DATA data{};
  ASSERT_TRUE(GetFileAttributesExA("C:\\Data\\notes.txt", GetFileExInfoStandard, &data));
  EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(data.nFileSizeHigh, 0u);
  EXPECT_EQ(data.nFileSizeLow, 12u);
  // (1000000000 + 11644473600) * 10^7 + 5000000 ticks since 1601.
  const std::uint64_t ticks = 126444736000000000ull + 5000000ull;
  // The 64-bit count is split into two halves: 126444736005000000 gives 29440209 in the high one
  // and 1162595136 in the low one.
  EXPECT_EQ(data.ftLastWriteTime.dwLowDateTime, static_cast<DWORD>(ticks & 0xFFFFFFFFu));
  EXPECT_EQ(data.ftLastWriteTime.dwHighDateTime, static_cast<DWORD>(ticks >> 32));

  ASSERT_TRUE(GetFileAttributesExA("C:\\Data", GetFileExInfoStandard, &data));
  EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);

  EXPECT_FALSE(GetFileAttributesExA("C:\\Data\\missing.txt", GetFileExInfoStandard, &data));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // The file exists and the buffer is good, so only the information level can be what is refused.
  EXPECT_FALSE(GetFileAttributesExA("C:\\Data\\notes.txt", static_cast<GET_FILEEX_INFO_LEVELS>(1), &data));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(GetFileAttributesExA("C:\\Data\\notes.txt", GetFileExInfoStandard, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace

namespace {

TEST(WinShell, CommandLineSplitsAsAWindowsProgramSplitsIt) {
  struct Case {
    const char* line;
    std::vector<std::string> arguments;
  };
  for (const Case& c : {Case{"", {}},
                        Case{"  one\ttwo  ", {"one", "two"}},
                        Case{"\"C:\\Program Files\\x\" -u", {"C:\\Program Files\\x", "-u"}},
                        Case{"a\\\\b \"c\\\\\" d", {"a\\\\b", "c\\", "d"}},
                        Case{"say \\\"hi\\\"", {"say", "\"hi\""}},
                        Case{"\"\" x", {"", "x"}},
                        Case{"pre\"quoted part\"post", {"prequoted partpost"}}}) {
    EXPECT_EQ(win::SplitCommandLine(c.line), c.arguments) << c.line;
  }
}

TEST(WinShell, OpenStartsAProgramWithItsParametersAndSaysWhyItCannot) {
  tv::test::ScopedPrefix prefix;
  const std::string folder = win::PrefixPath() + "/drive_c/Tools";
  std::filesystem::create_directories(folder + "/Work");
  const std::string out = folder + "/out.txt";
  {
    std::ofstream script(folder + "/record");
    script << "#!/bin/sh\nprintf '%s|%s|%s' \"$1\" \"$2\" \"$(pwd)\" > '" << out << ".part' && mv '" << out << ".part' '"
           << out << "'\n";
  }
  // The script's stream went out of scope above, so the file is written and closed before it is
  // made executable and started.
  ASSERT_EQ(::chmod((folder + "/record").c_str(), 0755), 0);
  // ShellExecuteA answers a number in the shape of a handle: above 32 is success, anything else an
  // error code. The step through intptr_t is needed because a pointer can be wider than an int.
  auto code = [](HINSTANCE result) { return static_cast<int>(reinterpret_cast<std::intptr_t>(result)); };

  // The parameters come as one string and must reach the script as two, "a b" and "c". The folder
  // argument becomes the working folder, which the script reports through pwd.
  EXPECT_GT(code(ShellExecuteA(nullptr, "open", "C:\\Tools\\record", "\"a b\" c", "C:\\Tools\\Work", SW_SHOWNORMAL)), 32);
  (void)tv::test::Eventually([&] { return std::filesystem::exists(out); });
  std::ifstream in(out);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "a b|c|" + folder + "/Work");

  EXPECT_EQ(code(ShellExecuteA(nullptr, "open", "C:\\Tools\\missing", nullptr, nullptr, SW_SHOWNORMAL)), SE_ERR_FNF);
  EXPECT_EQ(code(ShellExecuteA(nullptr, "print", "C:\\Tools\\record", nullptr, nullptr, SW_SHOWNORMAL)), SE_ERR_NOASSOC);
  // A document with no opener of documents on this machine.
  { std::ofstream(folder + "/Readme.txt") << "text"; }
  // Copied into a string, because setenv may invalidate the pointer getenv returned. PATH is put
  // back before the result is checked, so later tests see the old value.
  const std::string savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", "", 1);
  const int document = code(ShellExecuteA(nullptr, nullptr, "C:\\Tools\\Readme.txt", nullptr, nullptr, SW_SHOWNORMAL));
  ::setenv("PATH", savedPath.c_str(), 1);
  EXPECT_EQ(document, SE_ERR_NOASSOC);
}

}  // namespace

namespace {

// "(gone)" tells a missing file from an empty one. Opening follows links, so for a linked target
// this reads the file the link points to.
std::string HostText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return in ? std::string(std::istreambuf_iterator<char>(in), {}) : "(gone)";
}

// A whole copy replaces its target in one step: until then the target keeps its file, whatever
// fails on the way, and nothing is written through a link at the target or beside it.
TEST(WinShell, AWholeCopyReplacesItsTargetOnlyOnceComplete) {
  tv::test::ScopedPrefix prefix;
  const std::string folder = prefix.file("drive_c/App");
  std::filesystem::create_directories(folder);
  // The file outside the drive that the links below point to; its text must survive every case.
  std::ofstream(prefix.file("host")) << "host file";
  // Larger than one block of the copy, so that a write fails after one went through.
  const std::string package((std::size_t{33} << 20) + 150000, 'p');
  std::ofstream(folder + "/package", std::ios::binary) << package;
  // An old, fixed time, so a target that carries it must have been given the source's time and not
  // the moment of copying.
  const timespec times[2] = {{1700000000, 0}, {1700000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (folder + "/package").c_str(), times, 0), 0);
  // One way for the copy to go: before sets up the target, fault arms a failure, and error is what
  // the copy must then report.
  struct Case {
    const char* what;
    std::function<void()> before;
    std::function<void()> fault;
    DWORD error;  // ERROR_SUCCESS: the copy is made
  };
  const auto plain = [&] { std::ofstream(folder + "/target", std::ios::trunc) << "old"; };
  const Case cases[] = {
      {"over a file", plain, [] {}, ERROR_SUCCESS},
      {"a write that fails", plain, [] { win::ArmFileFault(true, 2, win::FileFault::kFail); }, ERROR_WRITE_FAULT},
      {"a write that falls short", plain, [] { win::ArmFileFault(true, 1, win::FileFault::kShort); }, ERROR_WRITE_FAULT},
      {"a rename that fails", plain, [] { win::ArmFileStepFault(win::kRenameStep, 1, win::FileFault::kFail); },
       ERROR_ACCESS_DENIED},
      {"a read-only target",
       [&] {
         plain();
         std::filesystem::permissions(folder + "/target", std::filesystem::perms::owner_read);
       },
       [] {}, ERROR_ACCESS_DENIED},
      {"a target that is a link", [&] { std::filesystem::create_symlink(prefix.file("host"), folder + "/target"); },
       [] {}, ERROR_SUCCESS},
      {"a link left beside the target",
       [&] {
         plain();
         std::filesystem::create_symlink(prefix.file("host"), folder + "/target.partial");
       },
       [] {}, ERROR_SUCCESS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.before();
    const std::string before = HostText(folder + "/target");
    // Armed only after the target is set up and its old text read, so the fault is left for the
    // copy itself.
    c.fault();
    const BOOL copied = win::CopyFileWhole("C:\\App\\package", "C:\\App\\target");
    // Taken at once, since later calls may change the last error.
    const DWORD error = GetLastError();
    win::DisarmFileFault();
    EXPECT_EQ(copied != FALSE, c.error == ERROR_SUCCESS);
    if (c.error == ERROR_SUCCESS) {
      EXPECT_EQ(HostText(folder + "/target"), package);
      struct stat status {};
      // lstat does not follow links, so a target that was a link must now be a regular file
      // itself, not a link to one.
      ASSERT_EQ(lstat((folder + "/target").c_str(), &status), 0);
      EXPECT_TRUE(S_ISREG(status.st_mode));
      EXPECT_EQ(status.st_mtim.tv_sec, 1700000000);
    } else {
      EXPECT_EQ(error, c.error);
      // After a failure the target must read exactly as it did before, even when one block of the
      // copy had already been written.
      EXPECT_EQ(HostText(folder + "/target"), before);
    }
    // symlink_status looks at the name itself, so a link left behind would count too, whatever it
    // points to.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(folder + "/target.partial")));
    EXPECT_EQ(HostText(prefix.file("host")), "host file");
    std::filesystem::permissions(folder + "/target", std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace | std::filesystem::perm_options::nofollow);
    // Every case must start without a target: creating the link would throw if the name were still
    // taken.
    std::filesystem::remove(folder + "/target");
  }
  // A target another handle holds stays as it is.
  std::ofstream(folder + "/target") << "old";
  // Share mode 0 lets no other handle open the file meanwhile, so the copy must be refused with a
  // sharing violation until this one is closed.
  HANDLE held = CreateFileA("C:\\App\\target", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(win::CopyFileWhole("C:\\App\\package", "C:\\App\\target"));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  CloseHandle(held);
  EXPECT_EQ(HostText(folder + "/target"), "old");
}

// A drive whose folder is a link leads off the prefix as a folder that is one does; a file with
// other names would change under all of them.
TEST(WinShell, LinksAreFoundFromTheDrivesOwnFolderAndFilesWithOtherNames) {
  tv::test::ScopedPrefix prefix;
  std::filesystem::create_directories(prefix.file("host/Apps"));
  std::filesystem::create_directories(prefix.file("drive_c/Data"));
  // Apps is a plain folder inside host; the only link on the way is the folder of drive D: itself.
  std::filesystem::create_directory_symlink(prefix.file("host"), prefix.file("drive_d"));
  EXPECT_TRUE(win::PassesThroughLink("D:\\Apps", true));
  // Trim does not exist, yet the link above it is still found.
  EXPECT_TRUE(win::PassesThroughLink("D:\\Apps\\Trim", false));
  EXPECT_FALSE(win::PassesThroughLink("C:\\Data", true));
  std::ofstream(prefix.file("drive_c/Data/one")) << "x";
  EXPECT_FALSE(win::WritesThroughLink("C:\\Data\\one"));
  // A second name for the same file, not a link to follow: a write through either name changes
  // both. Before this line the file had one name and the answer was false.
  std::filesystem::create_hard_link(prefix.file("drive_c/Data/one"), prefix.file("host/two"));
  EXPECT_TRUE(win::WritesThroughLink("C:\\Data\\one"));
  EXPECT_FALSE(win::WritesThroughLink("C:\\Data\\missing"));
}

// A special folder asked for with `create` is made only where no level of it is a link: a linked
// "All Users", "Start Menu" or "Programs" would have it made outside the machine. The link is
// found and named by LinkOnTheWay.
TEST(WinShell, ASpecialFolderIsNeverMadeThroughALink) {
  tv::test::ScopedPrefix prefix;
  const std::string host = prefix.file("host");
  // Each round puts the link one level deeper, so every level of the way is tried as the link.
  for (const char* level : {"All Users", "All Users\\Start Menu", "All Users\\Start Menu\\Programs"}) {
    SCOPED_TRACE(level);
    // remove_all takes away the link from the last round without entering it, so host has to be
    // emptied separately.
    std::filesystem::remove_all(prefix.file("drive_c"));
    std::filesystem::remove_all(host);
    std::filesystem::create_directories(host);
    const std::string windows = std::string("C:\\Windows\\") + level;
    // The levels above are real folders, which leaves exactly one link on the way.
    std::filesystem::create_directories(std::filesystem::path(win::MapPath(windows)).parent_path());
    std::filesystem::create_directory_symlink(host, win::MapPath(windows));
    char folder[MAX_PATH] = {};
    EXPECT_FALSE(SHGetSpecialFolderPathA(nullptr, folder, CSIDL_COMMON_STARTUP, TRUE));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(std::filesystem::is_empty(host)) << "nothing made where the link points";
    // The answer is the path up to the link, not the whole path asked for: with "All Users\Start
    // Menu" linked it is C:\Windows\All Users\Start Menu.
    EXPECT_EQ(win::LinkOnTheWay("C:\\Windows\\All Users\\Start Menu\\Programs\\StartUp", true), windows);
    // Without create nothing is made on the disk, so the link is no reason to refuse and the path
    // is still given.
    EXPECT_TRUE(SHGetSpecialFolderPathA(nullptr, folder, CSIDL_COMMON_STARTUP, FALSE)) << "named, not made";
    EXPECT_STREQ(folder, "C:\\Windows\\All Users\\Start Menu\\Programs\\StartUp");
    EXPECT_TRUE(SHGetSpecialFolderPathA(nullptr, folder, CSIDL_STARTUP, TRUE)) << "the user's is no link";
  }
  std::filesystem::create_directory_symlink(host, prefix.file("drive_e"));
  EXPECT_EQ(win::LinkOnTheWay("E:\\Apps", false), "E:\\") << "a drive that is a link";
  // The last round's link lies below C:\Windows, so the way to that folder itself has none.
  EXPECT_EQ(win::LinkOnTheWay("C:\\Windows", true), std::nullopt);
}

}  // namespace

// What the installer asks of files beyond their bytes: attributes and the read-only rule, the
// times a copy carries, short names, empty-folder removal, the Startup folders, numbers read from
// profile files and shortcut files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/win/Profile.h"
#include "platform/win/ShellLink.h"
#include "platform/win/WinFile.h"
#include "platform/win/WinShell.h"
#include "tests/support/ScopedPrefix.h"

namespace {

namespace fs = std::filesystem;

// Sets up and inspects files directly on the host through prefix_, while the calls under test name
// the same files by drive letter: "drive_c/a/file.txt" here is "C:\\a\\file.txt" there. Each test
// gets a fresh prefix.
class FileInfoTest : public testing::Test {
 protected:
  // Creates missing parent folders and replaces earlier content. Binary mode keeps line ends and
  // NULs as given, and the stream closes before the next call looks at the file.
  void Write(const std::string& relative, const std::string& text) {
    fs::create_directories(fs::path(prefix_.file(relative)).parent_path());
    std::ofstream(prefix_.file(relative), std::ios::binary) << text;
  }
  // A missing file reads as an empty string, so comparing with non-empty text also shows that the
  // file exists.
  std::string Read(const std::string& relative) {
    std::ifstream in(prefix_.file(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Joins the two 32-bit halves into one count of 100-ns ticks, so that times can be compared and
  // calculated as plain numbers.
  static std::uint64_t WriteTime(const char* path) {
    WIN32_FIND_DATAA found{};
    HANDLE find = FindFirstFileA(path, &found);
    EXPECT_NE(find, INVALID_HANDLE_VALUE) << path;
    if (find != INVALID_HANDLE_VALUE) FindClose(find);
    return (std::uint64_t{found.ftLastWriteTime.dwHighDateTime} << 32) | found.ftLastWriteTime.dwLowDateTime;
  }
  tv::test::ScopedPrefix prefix_;
};

TEST_F(FileInfoTest, AttributesTellFilesFoldersAndPathsWindowsRefuses) {
  Write("drive_c/a/file.txt", "x");
  struct Case {
    const char* path;
    DWORD attributes;
    DWORD error;
  };
  // A missing name in an existing folder and a missing folder give different errors. So do a
  // network path with server and share, which is well formed but not reachable, and one that lacks
  // the share.
  const Case cases[] = {
      {"C:\\a\\file.txt", FILE_ATTRIBUTE_NORMAL, ERROR_SUCCESS},
      {"C:\\a", FILE_ATTRIBUTE_DIRECTORY, ERROR_SUCCESS},
      {"C:\\a\\missing.txt", INVALID_FILE_ATTRIBUTES, ERROR_FILE_NOT_FOUND},
      {"C:\\nowhere\\missing.txt", INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND},
      {"C:\\a\\b?c", INVALID_FILE_ATTRIBUTES, ERROR_INVALID_NAME},
      {"C:\\a\\b:c", INVALID_FILE_ATTRIBUTES, ERROR_INVALID_NAME},
      {"C:\\a\\b|c", INVALID_FILE_ATTRIBUTES, ERROR_INVALID_NAME},
      {"\\\\server\\share\\x", INVALID_FILE_ATTRIBUTES, ERROR_BAD_NETPATH},
      {"\\\\server", INVALID_FILE_ATTRIBUTES, ERROR_BAD_PATHNAME},
      {"\\\\", INVALID_FILE_ATTRIBUTES, ERROR_BAD_PATHNAME},
  };
  for (const Case& c : cases) {
    // Clears the error left by the previous case, which could otherwise pass for this one's.
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(GetFileAttributesA(c.path), c.attributes) << c.path;
    if (c.attributes == INVALID_FILE_ATTRIBUTES) {
      EXPECT_EQ(GetLastError(), c.error) << c.path;
    }
  }
}

TEST_F(FileInfoTest, AReadOnlyFileCannotBeWrittenReplacedOrDeletedUntilTheAttributeIsCleared) {
  Write("drive_c/ro.txt", "keep");
  ASSERT_TRUE(SetFileAttributesA("C:\\ro.txt", FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(GetFileAttributesA("C:\\ro.txt"), FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(CreateFileA("C:\\ro.txt", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  Write("drive_c/new.txt", "new");
  // FALSE allows an existing target to be overwritten, so the refusal comes from the read-only
  // attribute and not from the file being there.
  EXPECT_FALSE(CopyFileA("C:\\new.txt", "C:\\ro.txt", FALSE));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(DeleteFileA("C:\\ro.txt"));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(Read("drive_c/ro.txt"), "keep");
  // The attribute blocks writing only; opening for reading still works.
  HANDLE reader = CreateFileA("C:\\ro.txt", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(reader, INVALID_HANDLE_VALUE);
  CloseHandle(reader);

  ASSERT_TRUE(SetFileAttributesA("C:\\ro.txt", FILE_ATTRIBUTE_NORMAL));
  EXPECT_TRUE(CopyFileA("C:\\new.txt", "C:\\ro.txt", FALSE));
  EXPECT_EQ(Read("drive_c/ro.txt"), "new");
  EXPECT_TRUE(DeleteFileA("C:\\ro.txt"));
  // The file was deleted just above, so there is nothing left to set the attribute on.
  EXPECT_FALSE(SetFileAttributesA("C:\\ro.txt", FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(FileInfoTest, ACopyCarriesTheSourcesWriteTimeAndReadOnlyAttribute) {
  Write("drive_c/src/old.dll", "library");
  // The second entry is the modification time. Its 500 ns are 5 ticks, which a copy that kept only
  // seconds or microseconds would lose.
  const struct timespec times[2] = {{1000000000, 0}, {1000000000, 500}};
  ASSERT_EQ(utimensat(AT_FDCWD, prefix_.file("drive_c/src/old.dll").c_str(), times, 0), 0);
  ASSERT_TRUE(SetFileAttributesA("C:\\src\\old.dll", FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(CreateDirectoryA("C:\\dst", nullptr));
  ASSERT_TRUE(CopyFileA("C:\\src\\old.dll", "C:\\dst\\old.dll", FALSE));
  EXPECT_EQ(Read("drive_c/dst/old.dll"), "library");
  EXPECT_EQ(WriteTime("C:\\dst\\old.dll"), WriteTime("C:\\src\\old.dll"));
  // 2001-09-09 01:46:40 UTC plus 500 ns, in 100-ns ticks since 1601.
  EXPECT_EQ(WriteTime("C:\\dst\\old.dll"), (1000000000ull + 11644473600ull) * 10000000ull + 5);
  EXPECT_EQ(GetFileAttributesA("C:\\dst\\old.dll"), FILE_ATTRIBUTE_READONLY);
}

TEST_F(FileInfoTest, ShortNamesAreTheLongNamesAndNeedTheFile) {
  Write("drive_c/Windows/System/LONGFILENAME.DLL", "x");
  char buffer[MAX_PATH];
  const char* path = "C:\\Windows\\System\\LONGFILENAME.DLL";
  // On success the result is the length without the terminator, 34 for this path. With a buffer
  // that is too small it is the size needed, terminator included: 35.
  EXPECT_EQ(GetShortPathNameA(path, buffer, sizeof buffer), std::strlen(path));
  EXPECT_STREQ(buffer, path);
  EXPECT_EQ(GetShortPathNameA(path, buffer, 5), std::strlen(path) + 1);
  EXPECT_EQ(GetShortPathNameA("C:\\Windows\\System\\NONE.DLL", buffer, sizeof buffer), 0u);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(FileInfoTest, OnlyAnEmptyFolderIsRemoved) {
  Write("drive_c/full/file.txt", "x");
  ASSERT_TRUE(CreateDirectoryA("C:\\empty", nullptr));
  EXPECT_FALSE(RemoveDirectoryA("C:\\full"));
  EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
  // A file in place of a folder has its own error, distinct from a folder that is not empty and
  // from a missing name.
  EXPECT_FALSE(RemoveDirectoryA("C:\\full\\file.txt"));
  EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
  EXPECT_FALSE(RemoveDirectoryA("C:\\missing"));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(RemoveDirectoryA("C:\\empty"));
  EXPECT_FALSE(fs::exists(prefix_.file("drive_c/empty")));
}

TEST_F(FileInfoTest, TheStartupFoldersAndTheSystemFolderLieOnDriveC) {
  char path[MAX_PATH];
  // TRUE asks for the folder to be created as well. The FALSE call below only reports the path, so
  // "All Users" must not appear on disk.
  ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, path, CSIDL_STARTUP, TRUE));
  EXPECT_STREQ(path, "C:\\Windows\\Start Menu\\Programs\\StartUp");
  EXPECT_TRUE(fs::is_directory(prefix_.file("drive_c/Windows/Start Menu/Programs/StartUp")));
  ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, path, CSIDL_COMMON_STARTUP, FALSE));
  EXPECT_STREQ(path, "C:\\Windows\\All Users\\Start Menu\\Programs\\StartUp");
  EXPECT_FALSE(fs::exists(prefix_.file("drive_c/Windows/All Users")));
  EXPECT_FALSE(SHGetSpecialFolderPathA(nullptr, path, 0x26, FALSE));
  char system[8];
  // Eight bytes are too few, so the result is the size needed with the terminator, 18; the call
  // that fits returns the 17 characters written.
  EXPECT_EQ(GetSystemDirectoryA(system, sizeof system), 18u);
  ASSERT_EQ(GetSystemDirectoryA(path, sizeof path), 17u);
  EXPECT_STREQ(path, "C:\\Windows\\System");
}

TEST_F(FileInfoTest, ProfileNumbersAreReadAsWindowsReadsThem) {
  Write("drive_c/Windows/n.ini", "[s]\r\nplain=42\r\nneg= -7 \r\nplus=+3\r\ntail=12abc\r\nword=abc\r\nempty=\r\n"
                                 "quoted=\"5\"\r\nhuge=4294967297\r\n");
  struct Case {
    const char* key;
    UINT value;
  };
  // Reading takes an optional sign and digits up to the first other character, so "12abc" is 12
  // and "abc" is 0. An empty value counts as missing and gives the default, 99. Quotes are
  // dropped, and a number too big for 32 bits wraps: 4294967297 - 4294967296 = 1.
  const Case cases[] = {
      {"plain", 42},      {"neg", static_cast<UINT>(-7)}, {"plus", 3},   {"tail", 12}, {"word", 0},
      {"empty", 99},      {"missing", 99},                 {"quoted", 5}, {"huge", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(GetPrivateProfileIntA("s", c.key, 99, "n.ini"), c.value) << c.key;
  EXPECT_EQ(GetPrivateProfileIntA("s", "missing", -1, "n.ini"), static_cast<UINT>(-1));
}

TEST_F(FileInfoTest, AShortcutFileKeepsItsTargetAndIconAtTheFormatsOffsets) {
  Write("drive_c/Program Files/App/App.exe", "program");
  const win::ShellLink link{"C:\\Program Files\\App\\App.exe", "C:\\Program Files\\App\\App.exe", 0};
  ASSERT_TRUE(win::SaveShellLink("C:\\App.lnk", link));
  const std::string bytes = Read("drive_c/App.lnk");
  ASSERT_GE(bytes.size(), 76u);
  // The first field is the header's size, 0x4C = 76, the minimum length required above. The
  // explicit lengths matter: without them the expected strings would end at their first NUL.
  EXPECT_EQ(bytes.substr(0, 4), std::string("\x4C\0\0\0", 4));
  EXPECT_EQ(bytes.substr(4, 16), std::string("\x01\x14\x02\0\0\0\0\0\xC0\0\0\0\0\0\0\x46", 16));
  EXPECT_EQ(bytes[20], '\x42');  // link info and icon location
  // "program", the text written to the target, has 7 bytes.
  EXPECT_EQ(bytes[52], 7);       // the target's size
  EXPECT_NE(bytes.find(std::string("C:\\Program Files\\App\\App.exe") + '\0'), std::string::npos);
  // The file ends with four zero bytes.
  EXPECT_EQ(bytes.substr(bytes.size() - 4), std::string(4, '\0'));

  win::ShellLink back;
  ASSERT_TRUE(win::LoadShellLink("C:\\App.lnk", &back));
  EXPECT_EQ(back.path, link.path);
  EXPECT_EQ(back.iconPath, link.iconPath);
  EXPECT_EQ(back.iconIndex, 0);

  // Cut anywhere, the file is refused rather than read past its end.
  for (std::size_t cut : {std::size_t{10}, std::size_t{80}, bytes.size() - 40}) {
    // The cuts fall inside the 76-byte header, just after it, and 40 bytes before the end, so each
    // stage of loading meets missing data. Each pass replaces the previous cut file.
    Write("drive_c/cut.lnk", bytes.substr(0, cut));
    EXPECT_FALSE(win::LoadShellLink("C:\\cut.lnk", &back)) << cut;
    EXPECT_EQ(GetLastError(), ERROR_BAD_FORMAT) << cut;
  }
  // A link without a target is refused before the folder matters, and saving does not create a
  // missing folder.
  EXPECT_FALSE(win::SaveShellLink("C:\\empty.lnk", win::ShellLink{}));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(win::SaveShellLink("C:\\no folder\\App.lnk", link));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

}  // namespace

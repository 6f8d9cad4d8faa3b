// What the shell calls tell of a file: attributes, size and times.
#include "platform/win/WinShell.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/ScopedPrefix.h"

namespace {

TEST(WinShell, FileAttributesGiveSizeAndLastWriteTimeOrTheMissingFile) {
  tv::test::ScopedPrefix prefix;
  std::filesystem::create_directories(prefix.file("drive_c/Data"));
  std::ofstream(prefix.file("drive_c/Data/notes.txt")) << "twelve bytes";
  // 2001-09-09 01:46:40.5 UTC, a time whose file time is known.
  const timespec times[2] = {{1000000000, 500000000}, {1000000000, 500000000}};
  ASSERT_EQ(utimensat(AT_FDCWD, prefix.file("drive_c/Data/notes.txt").c_str(), times, 0), 0);

  WIN32_FILE_ATTRIBUTE_DATA data{};
  ASSERT_TRUE(GetFileAttributesExA("C:\\Data\\notes.txt", GetFileExInfoStandard, &data));
  EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(data.nFileSizeHigh, 0u);
  EXPECT_EQ(data.nFileSizeLow, 12u);
  // (1000000000 + 11644473600) * 10^7 + 5000000 ticks since 1601.
  const std::uint64_t ticks = 126444736000000000ull + 5000000ull;
  EXPECT_EQ(data.ftLastWriteTime.dwLowDateTime, static_cast<DWORD>(ticks & 0xFFFFFFFFu));
  EXPECT_EQ(data.ftLastWriteTime.dwHighDateTime, static_cast<DWORD>(ticks >> 32));

  ASSERT_TRUE(GetFileAttributesExA("C:\\Data", GetFileExInfoStandard, &data));
  EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);

  EXPECT_FALSE(GetFileAttributesExA("C:\\Data\\missing.txt", GetFileExInfoStandard, &data));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(GetFileAttributesExA("C:\\Data\\notes.txt", static_cast<GET_FILEEX_INFO_LEVELS>(1), &data));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(GetFileAttributesExA("C:\\Data\\notes.txt", GetFileExInfoStandard, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace

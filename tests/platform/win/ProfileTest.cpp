// Profile files: reading a hand-written file by the Windows rules (names without case, blanks and
// quotes around values, comments, defaults, cut to the buffer), writing keys and sections into
// place, and the profile calls that read win.ini in the Windows folder.
#include "platform/win/Profile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/win/WinFile.h"
#include "tests/support/ScopedPrefix.h"

namespace {

class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(prefix_.file("drive_c/Windows")); }
  void WriteText(const std::string& relative, const std::string& text) {
    std::ofstream(prefix_.file(relative), std::ios::binary) << text;
  }
  std::string ReadText(const std::string& relative) {
    std::ifstream in(prefix_.file(relative), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static std::string Get(const char* section, const char* key, const char* fallback, const char* file,
                         DWORD size = 256, DWORD* count = nullptr) {
    char buffer[256] = "untouched";
    const DWORD n = GetPrivateProfileString(section, key, fallback, buffer, size, file);
    if (count) *count = n;
    return buffer;
  }

  tv::test::ScopedPrefix prefix_;
};

TEST_F(ProfileTest, ReadsValuesByTheWindowsRules) {
  WriteText("drive_c/Windows/test.ini",
            "; a comment\r\n[Windows]\r\n  Device = Office Printer,winspool,LPT1:  \r\nQuoted=\"  spaced  \"\r\n"
            "Single='x'\r\nEmpty=\r\n[other]\ndevice=elsewhere\n");
  struct Case {
    const char* section;
    const char* key;
    const char* fallback;
    std::string value;
  };
  const Case cases[] = {
      {"windows", "device", "", "Office Printer,winspool,LPT1:"},  // names without case, blanks dropped
      {"WINDOWS", "quoted", "", "  spaced  "},                      // one pair of quotes dropped
      {"windows", "single", "", "x"},
      {"windows", "empty", "dflt", ""},  // present but empty: not the default
      {"windows", "missing", "dflt  ", "dflt"},  // the default loses its trailing blanks
      {"windows", "missing", nullptr, ""},
      {"nosuch", "device", "d", "d"},
      {"other", "device", "", "elsewhere"},  // LF line ends too
      {"windows", "; a comment", "d", "d"},
  };
  for (const Case& c : cases) EXPECT_EQ(Get(c.section, c.key, c.fallback, "test.ini"), c.value) << c.section << "/" << c.key;
  // A full path works as well, and a missing file gives the default.
  EXPECT_EQ(Get("other", "device", "", "C:\\Windows\\test.ini"), "elsewhere");
  EXPECT_EQ(Get("windows", "device", "none", "C:\\nowhere\\missing.ini"), "none");

  DWORD count = 0;
  EXPECT_EQ(Get("windows", "device", "", "test.ini", 7, &count), "Office");
  EXPECT_EQ(count, 6u);
}

TEST_F(ProfileTest, WritesKeysAndSectionsInPlaceKeepingTheOtherLines) {
  WriteText("drive_c/Windows/win.ini", "; keep me\r\n[windows]\r\nload=\r\nDevice=Old,drv,LPT1:\r\n\r\n[fonts]\r\n");
  EXPECT_TRUE(WritePrivateProfileString("Windows", "device", "New,drv,FILE:", "win.ini"));
  EXPECT_TRUE(WritePrivateProfileString("windows", "run", "x", "win.ini"));
  EXPECT_TRUE(WritePrivateProfileString("ports", "FILE:", "", "win.ini"));
  EXPECT_TRUE(WritePrivateProfileString("windows", "load", nullptr, "win.ini"));
  EXPECT_TRUE(WritePrivateProfileString("fonts", nullptr, nullptr, "win.ini"));
  EXPECT_TRUE(WritePrivateProfileString("absent", "key", nullptr, "win.ini"));
  EXPECT_EQ(ReadText("drive_c/Windows/win.ini"),
            "; keep me\r\n[windows]\r\ndevice=New,drv,FILE:\r\nrun=x\r\n\r\n[ports]\r\nFILE:=\r\n");
  char buffer[80];
  EXPECT_EQ(GetProfileString("windows", "device", "", buffer, sizeof buffer), 13u);
  EXPECT_STREQ(buffer, "New,drv,FILE:");

  // A file is made when missing; names the file could not hold are refused and change nothing.
  EXPECT_TRUE(WritePrivateProfileString("s", "k", "v", "C:\\Windows\\new.ini"));
  EXPECT_EQ(ReadText("drive_c/Windows/new.ini"), "[s]\r\nk=v\r\n");
  const char* refused[][3] = {{"", "k", "v"}, {"s", "", "v"}, {"s]", "k", "v"}, {"s", "k=", "v"}, {"s", "k", "a\nb"}};
  for (const auto& r : refused) {
    SetLastError(0);
    EXPECT_FALSE(WritePrivateProfileString(r[0], r[1], r[2], "new.ini"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  EXPECT_EQ(ReadText("drive_c/Windows/new.ini"), "[s]\r\nk=v\r\n");
  // The folder must exist, as on Windows.
  EXPECT_FALSE(WritePrivateProfileString("s", "k", "v", "C:\\No Folder\\x.ini"));
}

}  // namespace

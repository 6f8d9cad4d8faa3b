// The install log writer: lines with their CR LF ends, cut at 510 characters, dropped without a
// log or when the log is held; and one installation's block appended to the target folder's log.
#include "installer/InstallLog.h"

#include <gtest/gtest.h>

#include "platform/win/WinFile.h"
#include "tests/installer/InstallerFixture.h"

namespace {

class InstallLogTest : public tv::test::InstallerFixture {
 protected:
  void TearDown() override { ASSERT_TRUE(SetLogFile("", false)); }
};

TEST_F(InstallLogTest, LinesGoToTheLogAsTheyAreWritten) {
  Write("C:\\Temp\\install.log", "stale\r\n");
  EXPECT_FALSE(LogLine(kLogCopyFile, "C:\\nowhere"));  // no log set: dropped
  ASSERT_TRUE(SetLogFile("C:\\Temp\\install.log", true));
  EXPECT_EQ(Read("C:\\Temp\\install.log"), "");
  EXPECT_TRUE(LogLine(kLogApplication, "Zentrivex Technology Trimvantage for PalmOS"));
  EXPECT_TRUE(LogLine(kLogInstallConduit, std::to_string(-5)));
  EXPECT_TRUE(LogLine(kLogCopyFile, std::string(600, 'x')));
  const std::vector<std::string> lines = LogLines("C:\\Temp\\install.log");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Application: Zentrivex Technology Trimvantage for PalmOS");
  EXPECT_EQ(lines[1], "InstallConduit: -5");
  EXPECT_EQ(lines[2], "CopyFile: " + std::string(kLogLineLimit - 10, 'x'));

  // A log another program holds drops the line and the installation goes on.
  HANDLE held = CreateFileA("C:\\Temp\\install.log", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_FALSE(LogLine(kLogCopyFile, "C:\\a"));
  CloseHandle(held);
  EXPECT_EQ(LogLines("C:\\Temp\\install.log").size(), 3u);
  // Without create an existing log is kept and written on.
  ASSERT_TRUE(SetLogFile("C:\\Temp\\install.log", false));
  EXPECT_TRUE(LogLine(kLogCopyFile, "C:\\a"));
  EXPECT_EQ(LogLines("C:\\Temp\\install.log").size(), 4u);
}

TEST_F(InstallLogTest, AnInstallationsBlockIsAppendedToTheTargetLog) {
  std::string block;
  for (int i = 0; block.size() < 5000; ++i) block += "CopyFile: C:\\T\\file" + std::to_string(i) + "\r\n";
  Write("C:\\Temp\\install.log", block);
  Write("C:\\T\\other.txt", "");
  EXPECT_TRUE(AppendLog("C:\\Temp\\install.log", "C:\\T\\install.log"));
  EXPECT_EQ(Read("C:\\T\\install.log"), block);
  EXPECT_TRUE(AppendLog("C:\\Temp\\install.log", "C:\\T\\install.log"));
  EXPECT_EQ(Read("C:\\T\\install.log"), block + block);
  EXPECT_FALSE(AppendLog("C:\\Temp\\missing.log", "C:\\T\\install.log"));
  EXPECT_FALSE(AppendLog("C:\\Temp\\install.log", "C:\\No Folder\\install.log"));
  EXPECT_EQ(Read("C:\\Temp\\install.log"), block);
}

}  // namespace

// Palm Desktop's users.dat as this machine writes it: the bytes at their offsets, read back by the
// same reader the installer uses, names the reader would pass over refused before they are
// written, and the file replaced whole. (The reader's defences against damaged files are tested
// with the installer's queueing, which reads the file the way the installer does.)
#include "platform/palm/DesktopUsers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/ScopedPrefix.h"

namespace {

using palm::DesktopUser;

TEST(DesktopUsersTest, WrittenUsersSitAtTheirOffsetsAndReadBack) {
  const std::vector<DesktopUser> users = {{0x01020304, "Ann", "Ann"}, {7, "Bob Lee", "BobLee"}};
  std::vector<std::uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(palm::EncodeDesktopUsers(users, &bytes, &error)) << error;
  const std::string expected = std::string("\x02\x00", 2) + std::string(11, '\0') +
                               std::string("\x04\x03\x02\x01\x03" "Ann\x03" "Ann", 12) +
                               std::string("\x00\x00\x01\x80", 4) +
                               std::string("\x07\x00\x00\x00\x07" "Bob Lee\x06" "BobLee", 19);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
  EXPECT_EQ(palm::DecodeDesktopUsers(bytes.data(), bytes.size()), users);

  ASSERT_TRUE(palm::EncodeDesktopUsers({}, &bytes, &error)) << error;
  EXPECT_EQ(bytes, std::vector<std::uint8_t>(13, 0));
}

TEST(DesktopUsersTest, NamesTheReaderWouldPassOverAreNotWritten) {
  const std::vector<DesktopUser> refused = {
      {1, std::string(21, 'n'), "Long"}, {1, "", "Empty"},   {1, "A\\B", "AB"},  {1, "A/B", "AB"},
      {1, "C:", "C"},                     {1, "..", "Dots"},  {1, "Ann", "Folder78"}, {1, "Ann", ""},
      {1, "Ann", "."},                    {1, "Ann", ".."},   {1, "Ann", "a\\b"}, {1, "Ann", "D:x"},
  };
  for (const DesktopUser& user : refused) {
    SCOPED_TRACE(user.name + " / " + user.folder);
    std::vector<std::uint8_t> bytes = {9};
    std::string error;
    EXPECT_FALSE(palm::EncodeDesktopUsers({{2, "Cleo", "Cleo"}, user}, &bytes, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(bytes, std::vector<std::uint8_t>{9}) << "nothing is handed out";
  }
  std::vector<std::uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(palm::EncodeDesktopUsers({{1, std::string(20, 'n'), "Seven77"}}, &bytes, &error)) << error;
}

TEST(DesktopUsersTest, TheFileIsReplacedWholeAndReadWithoutSharing) {
  tv::test::ScopedPrefix prefix;
  std::filesystem::create_directories(prefix.file("drive_c/Palm"));
  const std::string path = "C:\\Palm\\users.dat";
  std::vector<DesktopUser> read = {{5, "Old", "Old"}};
  EXPECT_EQ(palm::LoadDesktopUsers(path, &read), palm::DesktopUsersRead::kUnopenable);
  EXPECT_EQ(read.size(), 1u) << "the list is replaced only when the file was read";

  std::string error;
  ASSERT_TRUE(palm::SaveDesktopUsers(path, {{1, "Ann", "Ann"}}, &error)) << error;
  ASSERT_TRUE(palm::SaveDesktopUsers(path, {{1, "Ann", "Ann"}, {2, "Bob", "Bob"}}, &error)) << error;
  ASSERT_EQ(palm::LoadDesktopUsers(path, &read), palm::DesktopUsersRead::kOk);
  EXPECT_EQ(read, (std::vector<DesktopUser>{{1, "Ann", "Ann"}, {2, "Bob", "Bob"}}));
  EXPECT_FALSE(std::filesystem::exists(prefix.file("drive_c/Palm/users.dat.tmp")));

  // A list that cannot be written leaves the old file as it was.
  EXPECT_FALSE(palm::SaveDesktopUsers(path, {{1, "A/B", "AB"}}, &error));
  ASSERT_EQ(palm::LoadDesktopUsers(path, &read), palm::DesktopUsersRead::kOk);
  EXPECT_EQ(read.size(), 2u);
}

}  // namespace

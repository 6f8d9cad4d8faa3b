// The card stand-in: mounting, files with exclusive opens, folders and their entries, and the
// refusal of paths that would leave the card.
#include "platform/palm/Vfs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/win/WinFile.h"
#include "tests/support/ScopedPrefix.h"

namespace {

// Fixture that gives each test its own prefix with a card mounted for the user Ann. As a member,
// prefix_ is built before SetUp and destroyed after TearDown, so the card is mounted and unmounted
// while its directory exists.
class VfsTest : public testing::Test {
 protected:
  void SetUp() override { volume_ = palm::vfs::MountCard("Ann"); }
  void TearDown() override { palm::vfs::UnmountAll(); }

  // Maps a card path to the host's file system so a test can check the result without the card
  // API. cardPath must start with a slash: "/db.dat" becomes handheld/Ann/card/db.dat under the
  // prefix.
  std::string Native(const std::string& cardPath) const { return prefix_.file("handheld/Ann/card" + cardPath); }

  // Uses EXPECT because ASSERT needs a function returning void. After a failed open the test
  // therefore goes on with whatever ref holds.
  VfsFileRef Open(const char* path, std::uint16_t mode) {
    VfsFileRef ref = 0;
    EXPECT_EQ(VFSFileOpen(volume_, path, mode, &ref), VFS_ERR_NONE) << path;
    return ref;
  }

  // Creating does not open the file, so writing takes a separate open. The close at the end
  // matters: a reference left open would make the test's own later open fail with VFS_ERR_IN_USE.
  // A failing ASSERT leaves this helper only, not the calling test.
  void MakeFile(const char* path, const std::string& content) {
    ASSERT_EQ(VFSFileCreate(volume_, path), VFS_ERR_NONE) << path;
    VfsFileRef ref = Open(path, VFS_MODE_READ_WRITE);
    std::uint32_t done = 0;
    ASSERT_EQ(VFSFileWrite(ref, static_cast<std::uint32_t>(content.size()), content.data(), &done), VFS_ERR_NONE);
    ASSERT_EQ(VFSFileClose(ref), VFS_ERR_NONE);
  }

  // Reads from the start whatever the current position, up to 128 bytes, and moves the position.
  // The read's result is ignored because a file shorter than the buffer reports VFS_ERR_EOF; done
  // gives the true length.
  std::string ReadAll(VfsFileRef ref) {
    EXPECT_EQ(VFSFileSeek(ref, VFS_ORIGIN_BEGINNING, 0), VFS_ERR_NONE);
    char buffer[128];
    std::uint32_t done = 0;
    VFSFileRead(ref, sizeof buffer, buffer, &done);
    return std::string(buffer, done);
  }

  tv::test::ScopedPrefix prefix_;
  std::uint16_t volume_ = 0;
};

TEST_F(VfsTest, MountingAndVolumeEnumeration) {
  ASSERT_NE(volume_, 0);
  EXPECT_TRUE(std::filesystem::is_directory(prefix_.file("handheld/Ann/card")));
  EXPECT_EQ(palm::vfs::MountCard("Ann"), volume_);
  // A user name becomes one folder name, so empty names, dots and names with either separator are
  // refused with 0, which is never a mounted volume here.
  for (const char* bad : {"", ".", "..", "a/b", "..\\x"}) EXPECT_EQ(palm::vfs::MountCard(bad), 0) << bad;

  std::uint16_t second = palm::vfs::MountCard("Bob");
  ASSERT_NE(second, 0);
  ASSERT_NE(second, volume_);
  std::vector<std::uint16_t> seen;
  std::uint16_t iterator = VFS_VOLUME_ITERATOR_START;
  std::uint16_t volume = 0;
  // The call that delivers the last volume already sets the iterator to STOP, so two cards take
  // two passes and no failing call ends the loop.
  while (iterator != VFS_VOLUME_ITERATOR_STOP) {
    ASSERT_EQ(VFSVolumeEnumerate(&volume, &iterator), VFS_ERR_NONE);
    seen.push_back(volume);
  }
  EXPECT_EQ(seen, (std::vector<std::uint16_t>{volume_, second}));
  EXPECT_EQ(VFSVolumeEnumerate(&volume, &iterator), VFS_ERR_NO_MORE);

  palm::vfs::UnmountAll();
  iterator = VFS_VOLUME_ITERATOR_START;
  EXPECT_EQ(VFSVolumeEnumerate(&volume, &iterator), VFS_ERR_NO_MORE);
  // With nothing mounted, the first call itself moves the iterator from START to STOP, so a loop
  // like the one above would still end.
  EXPECT_EQ(iterator, VFS_VOLUME_ITERATOR_STOP);
  EXPECT_EQ(VFSFileCreate(volume_, "/x.dat"), VFS_ERR_NO_CARD);

  std::uint32_t version = 0;
  std::uint32_t flags = 9;
  EXPECT_EQ(VFSSupport(&version, &flags), VFS_ERR_NONE);
  EXPECT_NE(version, 0u);
}

TEST_F(VfsTest, FileReadWriteSeekResizeAndCreateOver) {
  MakeFile("/db.dat", "hello world");
  EXPECT_TRUE(std::filesystem::is_regular_file(Native("/db.dat")));

  VfsFileRef ref = Open("/db.dat", VFS_MODE_READ_WRITE);
  ASSERT_EQ(VFSFileSeek(ref, VFS_ORIGIN_BEGINNING, 6), VFS_ERR_NONE);
  char buffer[16] = {};
  std::uint32_t done = 0;
  // Offset 6 is the "w", and five bytes end exactly at the file's length of 11. Reaching the end
  // without asking for more is no VFS_ERR_EOF.
  EXPECT_EQ(VFSFileRead(ref, 5, buffer, &done), VFS_ERR_NONE);
  EXPECT_EQ(std::string(buffer, done), "world");
  // Past the end: what there was, and the end reported.
  ASSERT_EQ(VFSFileSeek(ref, VFS_ORIGIN_BEGINNING, 8), VFS_ERR_NONE);
  EXPECT_EQ(VFSFileRead(ref, 10, buffer, &done), VFS_ERR_EOF);
  EXPECT_EQ(std::string(buffer, done), "rld");
  EXPECT_EQ(VFSFileSeek(ref, VFS_ORIGIN_BEGINNING, -1), VFS_ERR_BAD_PARAM);

  // Resizing keeps the position: a write after it lands where the position was.
  ASSERT_EQ(VFSFileSeek(ref, VFS_ORIGIN_BEGINNING, 2), VFS_ERR_NONE);
  ASSERT_EQ(VFSFileResize(ref, 4), VFS_ERR_NONE);
  // The file is now "hell" with the position at 2, so the single byte replaces the first "l".
  ASSERT_EQ(VFSFileWrite(ref, 1, "L", &done), VFS_ERR_NONE);
  EXPECT_EQ(ReadAll(ref), "heLl");
  ASSERT_EQ(VFSFileResize(ref, 6), VFS_ERR_NONE);
  // Growing from 4 to 6 bytes fills with zeros. The explicit length keeps them in the expected
  // string, which would otherwise stop at the first zero.
  EXPECT_EQ(ReadAll(ref), std::string("heLl\0\0", 6));
  ASSERT_EQ(VFSFileClose(ref), VFS_ERR_NONE);
  EXPECT_EQ(VFSFileClose(ref), VFS_ERR_BAD_REF);

  // Creating over a file empties it.
  ASSERT_EQ(VFSFileCreate(volume_, "/db.dat"), VFS_ERR_NONE);
  EXPECT_EQ(std::filesystem::file_size(Native("/db.dat")), 0u);
}

TEST_F(VfsTest, ReadOnlyOpenCannotChangeTheFile) {
  MakeFile("/ro.dat", "abc");
  VfsFileRef ref = Open("/ro.dat", VFS_MODE_READ);
  std::uint32_t done = 0;
  EXPECT_EQ(VFSFileWrite(ref, 1, "x", &done), VFS_ERR_ACCESS);
  EXPECT_EQ(VFSFileResize(ref, 0), VFS_ERR_ACCESS);
  EXPECT_EQ(ReadAll(ref), "abc");
  VFSFileClose(ref);
}

TEST_F(VfsTest, ExclusiveOpenHoldsTheFileAgainstCardDesktopAndOtherProcesses) {
  MakeFile("/held.dat", "keep me");
  VfsFileRef held = Open("/held.dat", VFS_MODE_READ_WRITE);
  // Starts nonzero so that the check below proves a failed open clears the reference.
  VfsFileRef other = 77;
  EXPECT_EQ(VFSFileOpen(volume_, "/held.dat", VFS_MODE_READ_WRITE, &other), VFS_ERR_IN_USE);
  EXPECT_EQ(other, 0u);
  EXPECT_EQ(VFSFileOpen(volume_, "/held.dat", VFS_MODE_READ, &other), VFS_ERR_IN_USE);
  EXPECT_EQ(VFSFileCreate(volume_, "/held.dat"), VFS_ERR_IN_USE);
  EXPECT_EQ(VFSFileDelete(volume_, "/held.dat"), VFS_ERR_IN_USE);
  EXPECT_EQ(CreateFileA(Native("/held.dat").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);

  pid_t pid = fork();
  // The child leaves through _exit so that it runs neither the rest of the test nor the fixture's
  // destructors, which belong to the parent. Its verdict travels back as the exit code.
  if (pid == 0) {
    VfsFileRef child = 0;
    _exit(VFSFileOpen(volume_, "/held.dat", VFS_MODE_READ_WRITE, &child) == VFS_ERR_IN_USE ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "another process opened a held card file";

  EXPECT_EQ(ReadAll(held), "keep me");
  ASSERT_EQ(VFSFileClose(held), VFS_ERR_NONE);
  EXPECT_EQ(VFSFileDelete(volume_, "/held.dat"), VFS_ERR_NONE);
  EXPECT_FALSE(std::filesystem::exists(Native("/held.dat")));
  EXPECT_EQ(VFSFileDelete(volume_, "/held.dat"), VFS_ERR_NOT_FOUND);
}

TEST_F(VfsTest, UnmountClosesWhatWasLeftOpen) {
  MakeFile("/left.dat", "x");
  VfsFileRef ref = Open("/left.dat", VFS_MODE_READ_WRITE);
  palm::vfs::UnmountAll();
  // Share mode 0 asks for the file exclusively, so this open succeeds only if unmounting released
  // the card's hold.
  HANDLE desktop = CreateFileA(Native("/left.dat").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(desktop, INVALID_HANDLE_VALUE);
  CloseHandle(desktop);
  EXPECT_EQ(VFSFileClose(ref), VFS_ERR_BAD_REF);
}

TEST_F(VfsTest, FoldersAreCreatedOneAtATime) {
  EXPECT_EQ(VFSDirCreate(volume_, "/PALM/Programs"), VFS_ERR_NOT_FOUND);
  EXPECT_EQ(VFSDirCreate(volume_, "/PALM"), VFS_ERR_NONE);
  EXPECT_EQ(VFSDirCreate(volume_, "/PALM/Programs/"), VFS_ERR_NONE);
  EXPECT_EQ(VFSDirCreate(volume_, "/PALM/Programs"), VFS_ERR_EXISTS);
  EXPECT_TRUE(std::filesystem::is_directory(Native("/PALM/Programs")));
  EXPECT_EQ(VFSFileCreate(volume_, "/PALM/Missing/x.dat"), VFS_ERR_NOT_FOUND);

  // Opening tells a folder from a missing one; a folder is read only and holds no bytes.
  VfsFileRef folder = Open("/PALM/Programs", VFS_MODE_READ);
  VfsFileRef ref = 5;
  EXPECT_EQ(VFSFileOpen(volume_, "/PALM/Nothing", VFS_MODE_READ, &ref), VFS_ERR_NOT_FOUND);
  EXPECT_EQ(VFSFileOpen(volume_, "/PALM/Programs", VFS_MODE_READ_WRITE, &ref), VFS_ERR_IS_FOLDER);
  char byte;
  // The folder is reported even though no count pointer is passed.
  EXPECT_EQ(VFSFileRead(folder, 1, &byte, nullptr), VFS_ERR_IS_FOLDER);
  EXPECT_EQ(VFSFileDelete(volume_, "/PALM/Programs"), VFS_ERR_IS_FOLDER);
  EXPECT_EQ(VFSFileClose(folder), VFS_ERR_NONE);
}

TEST_F(VfsTest, FolderEntriesInNameOrderWithAttributes) {
  ASSERT_EQ(VFSDirCreate(volume_, "/App"), VFS_ERR_NONE);
  ASSERT_EQ(VFSDirCreate(volume_, "/App/sub"), VFS_ERR_NONE);
  MakeFile("/App/b.dat", "");
  MakeFile("/App/A.DAT", "");
  MakeFile("/App/sub/c.dat", "");

  VfsFileRef folder = Open("/App", VFS_MODE_READ);
  std::vector<std::pair<std::string, std::uint32_t>> seen;
  std::uint32_t iterator = VFS_ENTRY_ITERATOR_START;
  // START and the positions after it lie below 0xFFFF; STOP does not, which ends the loop after
  // the last entry.
  while (iterator < 0xFFFF) {
    char name[32];
    VfsEntryInfo info{0, name, sizeof name};
    ASSERT_EQ(VFSDirEntryEnumerate(folder, &iterator, &info), VFS_ERR_NONE);
    seen.emplace_back(name, info.attributes);
  }
  // The entries were created as sub, b.dat, A.DAT, so the order comes from the names. c.dat is
  // absent because enumeration does not descend into sub.
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, std::uint32_t>>{
                      {"A.DAT", 0}, {"b.dat", 0}, {"sub", VFS_ATTR_FOLDER}}));
  EXPECT_EQ(iterator, VFS_ENTRY_ITERATOR_STOP);
  VfsEntryInfo info{0, nullptr, 0};
  EXPECT_EQ(VFSDirEntryEnumerate(folder, &iterator, &info), VFS_ERR_NO_MORE);

  // A name that does not fit is refused without writing past the buffer, and skipped.
  char tiny[4] = {'x', 'x', 'x', 'x'};
  iterator = VFS_ENTRY_ITERATOR_START;
  info = {0, tiny, sizeof tiny};
  // "A.DAT" needs six bytes with its terminator and tiny has four. The iterator still advances, so
  // a caller can pass over a long name; "sub" later fits exactly.
  EXPECT_EQ(VFSDirEntryEnumerate(folder, &iterator, &info), VFS_ERR_BUFFER_TOO_SMALL);
  EXPECT_EQ(tiny[0], '\0');
  EXPECT_EQ(iterator, 1u);
  EXPECT_EQ(VFSDirEntryEnumerate(folder, &iterator, &info), VFS_ERR_BUFFER_TOO_SMALL);
  EXPECT_EQ(VFSDirEntryEnumerate(folder, &iterator, &info), VFS_ERR_NONE);
  EXPECT_STREQ(tiny, "sub");
  VFSFileClose(folder);

  ASSERT_EQ(VFSDirCreate(volume_, "/Empty"), VFS_ERR_NONE);
  VfsFileRef empty = Open("/Empty", VFS_MODE_READ);
  iterator = VFS_ENTRY_ITERATOR_START;
  EXPECT_EQ(VFSDirEntryEnumerate(empty, &iterator, &info), VFS_ERR_NO_MORE);
  EXPECT_EQ(iterator, VFS_ENTRY_ITERATOR_STOP);
  VFSFileClose(empty);

  VfsFileRef file = Open("/App/b.dat", VFS_MODE_READ);
  iterator = VFS_ENTRY_ITERATOR_START;
  EXPECT_EQ(VFSDirEntryEnumerate(file, &iterator, &info), VFS_ERR_NOT_FOLDER);
  VFSFileClose(file);
}

TEST_F(VfsTest, PathsThatWouldLeaveTheCardAreRefused) {
  // The folder beside the card really exists, so a path reaching it cannot fail merely for want of
  // a target.
  std::filesystem::create_directories(prefix_.file("handheld/Ann/outside"));
  // Backslashes count as separators too. "/a/../b.dat" would stay on the card and is refused all
  // the same, while "/PALM/../../x.dat" would land in Ann's folder, where the check below looks.
  const char* refused[] = {"/..",           "/../x.dat",       "/PALM/../../x.dat", "/PALM\\..\\..\\x.dat",
                           "/a/../b.dat",   "relative/x.dat",  "",                  "..\\outside\\x.dat"};
  for (const char* path : refused) {
    SCOPED_TRACE(path);
    VfsFileRef ref = 0;
    EXPECT_EQ(VFSFileCreate(volume_, path), VFS_ERR_BAD_PATH);
    EXPECT_EQ(VFSFileOpen(volume_, path, VFS_MODE_READ, &ref), VFS_ERR_BAD_PATH);
    EXPECT_EQ(VFSFileDelete(volume_, path), VFS_ERR_BAD_PATH);
    EXPECT_EQ(VFSDirCreate(volume_, path), VFS_ERR_BAD_PATH);
  }
  EXPECT_TRUE(std::filesystem::is_empty(prefix_.file("handheld/Ann/outside")));
  EXPECT_FALSE(std::filesystem::exists(prefix_.file("handheld/Ann/x.dat")));
  EXPECT_EQ(VFSFileCreate(volume_, nullptr), VFS_ERR_BAD_PARAM);

  // "." and repeated separators are harmless and stay.
  EXPECT_EQ(VFSFileCreate(volume_, "/./in.dat"), VFS_ERR_NONE);
  // Deletes the file just created as "/./in.dat", which shows that both spellings name the same
  // file.
  EXPECT_EQ(VFSFileDelete(volume_, "//in.dat"), VFS_ERR_NONE);
}

TEST_F(VfsTest, DefaultDirectoryIsTheLauncherFolder) {
  char path[128];
  std::uint16_t length = sizeof path;
  ASSERT_EQ(VFSGetDefaultDirectory(volume_, ".dat", path, &length), VFS_ERR_NONE);
  EXPECT_STREQ(path, "/PALM/Launcher/");
  // The length goes in as the buffer's size and comes back as the text's length without the
  // terminator. The 15 characters therefore need 16 bytes, and a size of 15 is too small.
  EXPECT_EQ(length, 15);
  length = 15;
  EXPECT_EQ(VFSGetDefaultDirectory(volume_, ".pdb", path, &length), VFS_ERR_BUFFER_TOO_SMALL);
  length = sizeof path;
  EXPECT_EQ(VFSGetDefaultDirectory(static_cast<std::uint16_t>(volume_ + 1), ".dat", path, &length), VFS_ERR_NO_CARD);
}

}  // namespace

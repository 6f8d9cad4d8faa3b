// The installer's file operations: copies decided by mode and time with their log lines, shared
// counts, the copy that waits for the next start of Windows, the rename list, folder chains,
// shortcuts and the registration entry points.
#include "installer/FileOperations.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "installer/InstallLog.h"
#include "platform/win/ShellLink.h"
#include "platform/win/WinFile.h"
#include "tests/installer/InstallerFixture.h"
#include "tests/support/TempDir.h"

namespace {

constexpr std::int64_t kSourceTime = 1700000000;
const std::string kLog = "C:\\Temp\\install.log";

class FileOperationsTest : public tv::test::InstallerFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SetLogFile(kLog, false));
    std::filesystem::create_directories(Native("C:\\Temp"));
    ResetRebootRequired();
  }
  void TearDown() override {
    ASSERT_TRUE(SetLogFile("", false));
    ResetRebootRequired();
  }
};

TEST_F(FileOperationsTest, CopyModesDecideByTheFilesTimes) {
  // kSame and kNewer hold bytes of their own; kSameBytes the package's, at its time; kNewerSameBytes
  // the package's with a later time; kCutShort the package's first bytes only, with a later time:
  // what a copy cut short leaves.
  enum Target { kMissing, kOlder, kSame, kNewer, kSameBytes, kNewerSameBytes, kCutShort };
  struct Case {
    int mode;
    Target target;
    std::optional<bool> answer;  // to the replace question; none: it must not be asked
    bool result;
    bool copied;
    bool logged;
  };
  const Case cases[] = {
      {0, kOlder, {}, true, false, false},   {1, kMissing, {}, true, true, true},
      {1, kOlder, {}, true, true, true},     {1, kSame, {}, true, true, true},
      {1, kNewer, {}, true, false, false},   {2, kNewer, {}, true, true, true},
      {2, kSame, {}, true, true, true},      {3, kMissing, {}, true, true, true},
      {3, kOlder, {}, true, true, true},     {3, kSame, {}, true, true, true},
      {3, kNewer, true, true, true, true},   {3, kNewer, false, true, false, false},
      {4, kOlder, {}, false, false, false},  {-1, kMissing, {}, false, false, false},
      {1, kSameBytes, {}, true, false, true}, {3, kSameBytes, {}, true, false, true},
      {1, kNewerSameBytes, {}, true, false, true}, {3, kNewerSameBytes, {}, true, false, true},
      {1, kCutShort, {}, true, true, true},  {3, kCutShort, {}, true, true, true},
  };
  const std::string target = "C:\\Program Files\\T\\a.exe";
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", target " << c.target);
    std::filesystem::remove_all(Native("C:\\Program Files"));
    std::filesystem::remove(Native(kLog));
    Write("C:\\Setup\\00000010", "new", kSourceTime);
    const std::int64_t offsets[] = {0, -100, 0, 100, 0, 100, 100};
    const char* bytes[] = {"", "old", "old", "old", "new", "new", "ne"};
    if (c.target != kMissing) Write(target, bytes[c.target], kSourceTime + offsets[c.target]);
    // What an earlier copy ended part way left beside it, which goes whether or not this one copies.
    Write(target + ".partial", "ne");
    std::vector<std::string> asked;
    const ReplaceQuestion ask = [&](const std::string& path) {
      asked.push_back(path);
      return c.answer.value_or(false);
    };
    EXPECT_EQ(CopyFileByTime("C:\\Setup\\00000010", target, c.mode, ask, false, true), c.result);
    EXPECT_EQ(Read(target).value_or(""), c.copied ? "new" : bytes[c.target]);
    EXPECT_EQ(asked, c.answer ? std::vector<std::string>{target} : std::vector<std::string>{});
    EXPECT_EQ(LogLines(kLog), c.logged ? std::vector<std::string>{"CopyFile: " + target} : std::vector<std::string>{});
    EXPECT_EQ(Exists(target + ".partial"), !c.result || c.mode == 0);
  }
  // A package that is not there fails whatever the target, and copies keep the package's time: the
  // next run finds the copy in place and logs it without asking.
  std::filesystem::remove(Native(kLog));
  EXPECT_FALSE(CopyFileByTime("C:\\Setup\\00000099", target, 1, nullptr, false, true));
  ASSERT_TRUE(CopyFileByTime("C:\\Setup\\00000010", "C:\\Program Files\\T\\b.exe", 1, nullptr, false, false));
  EXPECT_TRUE(CopyFileByTime("C:\\Setup\\00000010", "C:\\Program Files\\T\\b.exe", 3, nullptr, false, true));
  EXPECT_EQ(LogLines(kLog), std::vector<std::string>{"CopyFile: C:\\Program Files\\T\\b.exe"});
}

// A copy that fails part way (a write refused, as on a full disk) leaves the file that was there
// whole and no part of the new one anywhere.
TEST_F(FileOperationsTest, AFailedCopyLeavesTheTargetAsItWas) {
  // Three blocks of a copy, so that each write armed is one of the copy's: the first, one between
  // and the last.
  Write("C:\\Setup\\00000010", std::string((std::size_t{32} << 20) + 1000, 'n'), kSourceTime);
  const std::string target = "C:\\Program Files\\T\\a.exe";
  for (const win::FileFault fault : {win::FileFault::kFail, win::FileFault::kShort}) {
    for (unsigned nth : {1u, 2u, 3u}) {
      SCOPED_TRACE(testing::Message() << "write " << nth);
      Write(target, "installed program", kSourceTime - 100);
      win::ArmFileFault(true, nth, fault);
      EXPECT_FALSE(CopyFileByTime("C:\\Setup\\00000010", target, 1, nullptr, false, true));
      EXPECT_TRUE(win::FileFaultGiven());
      win::DisarmFileFault();
      EXPECT_EQ(Read(target), "installed program");
      EXPECT_FALSE(Exists(target + ".partial"));
      EXPECT_EQ(LogLines(kLog), std::vector<std::string>{});
    }
  }
}

TEST_F(FileOperationsTest, ACopyReplacesAReadOnlyTargetAndIsNotReadOnlyItself) {
  Write("C:\\Setup\\00000010", "new", kSourceTime);
  ASSERT_TRUE(SetFileAttributesA("C:\\Setup\\00000010", FILE_ATTRIBUTE_READONLY));
  Write("C:\\Windows\\System\\x.dll", "old", kSourceTime - 10);
  ASSERT_TRUE(SetFileAttributesA("C:\\Windows\\System\\x.dll", FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(CopyFileByTime("C:\\Setup\\00000010", "C:\\Windows\\System\\x.dll", 1, nullptr, false, false));
  EXPECT_EQ(Read("C:\\Windows\\System\\x.dll"), "new");
  EXPECT_EQ(GetFileAttributesA("C:\\Windows\\System\\x.dll"), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(FileOperationsTest, SharedFilesCountEveryInstallation) {
  CreateKey(HKEY_LOCAL_MACHINE, tv::test::kSharedDllsKey);
  Write("C:\\Setup\\00000010", "new", kSourceTime);
  // A file already there without a count counts once, and this installation once more.
  const std::string there = "C:\\Windows\\System\\there.dll";
  Write(there, "newer", kSourceTime + 100);
  ASSERT_TRUE(CopyFileByTime("C:\\Setup\\00000010", there, 1, nullptr, true, true));
  EXPECT_EQ(SharedCount(there), 2u);
  EXPECT_EQ(Read(there), "newer");
  // A new file: copied, counted 1.
  const std::string fresh = "C:\\Windows\\System\\fresh.dll";
  ASSERT_TRUE(CopyFileByTime("C:\\Setup\\00000010", fresh, 1, nullptr, true, true));
  EXPECT_EQ(SharedCount(fresh), 1u);
  EXPECT_EQ(LogLines(kLog), (std::vector<std::string>{"ModifyShared: " + there + "|1", "CopyFile: " + fresh,
                                                       "ModifyShared: " + fresh + "|1"}));

  // Going down: to 0 kept or deleted as asked.
  EXPECT_TRUE(ChangeShared(fresh, -1, false, false));
  EXPECT_EQ(SharedCount(fresh), 0u);
  EXPECT_TRUE(ChangeShared(fresh, -1, false, false));
  EXPECT_EQ(SharedCount(fresh), 0u);
  EXPECT_TRUE(ChangeShared(there, -1, true, false));
  EXPECT_EQ(SharedCount(there), 1u);
  EXPECT_TRUE(ChangeShared(there, -1, true, false));
  EXPECT_EQ(SharedCount(there), std::nullopt);
  // A value of another type is no count.
  SetText(HKEY_LOCAL_MACHINE, tv::test::kSharedDllsKey, "C:\\Windows\\System\\text.dll", "3");
  EXPECT_EQ(SharedCount("C:\\Windows\\System\\text.dll"), std::nullopt);
}

TEST_F(FileOperationsTest, WithoutTheSharedDllsKeyNoCountIsKeptAndCopyingGoesOn) {
  Write("C:\\Setup\\00000010", "new", kSourceTime);
  std::filesystem::create_directories(Native("C:\\Windows\\System"));
  ASSERT_TRUE(CopyFileByTime("C:\\Setup\\00000010", "C:\\Windows\\System\\a.dll", 1, nullptr, true, true));
  EXPECT_EQ(Read("C:\\Windows\\System\\a.dll"), "new");
  EXPECT_EQ(SharedCount("C:\\Windows\\System\\a.dll"), std::nullopt);
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, tv::test::kSharedDllsKey));
  EXPECT_EQ(LogLines(kLog), std::vector<std::string>{"CopyFile: C:\\Windows\\System\\a.dll"});
}

// A shared file's count that cannot be stored fails the copy with its reason, whichever way the
// copy goes, and a new file is then not put down: the uninstall would take its count for another
// installation's, or find a file no count holds.
TEST_F(FileOperationsTest, ACountThatCannotBeStoredFailsTheCopy) {
  CreateKey(HKEY_LOCAL_MACHINE, tv::test::kSharedDllsKey);
  Write("C:\\Setup\\00000010", "new", kSourceTime);
  struct Case {
    const char* what;
    std::optional<std::string> there;  // none: the target is missing
    std::int64_t time;
    bool counted;  // whether the target has a count before
  };
  const Case cases[] = {
      {"a new file", std::nullopt, 0, false},
      {"an older file, copied over", "old", kSourceTime - 100, true},
      {"the package's file, counted in place", "new", kSourceTime, true},
      {"a file there without a count", "newer", kSourceTime + 100, false},
  };
  // The hive is written beside itself and renamed over: a folder in that place refuses the write.
  const std::string blocked = prefix_.file("registry/HKEY_LOCAL_MACHINE.reg.tmp");
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string target = "C:\\Windows\\System\\case" + std::to_string(++n) + ".dll";
    if (c.there) Write(target, *c.there, c.time);
    if (c.counted) SetDword(HKEY_LOCAL_MACHINE, tv::test::kSharedDllsKey, target.c_str(), 1);
    std::filesystem::create_directories(blocked);
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(CopyFileByTime("C:\\Setup\\00000010", target, 1, nullptr, true, true));
    EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    std::filesystem::remove(blocked);
    EXPECT_EQ(SharedCount(target), c.counted ? std::optional<std::uint32_t>(1) : std::nullopt);
    EXPECT_EQ(Exists(target), c.there.has_value()) << "a new file is not put down";
  }
}

TEST_F(FileOperationsTest, ASharedFileInUseIsReplacedAtTheNextStartOfWindows) {
  CreateKey(HKEY_LOCAL_MACHINE, tv::test::kSharedDllsKey);
  Write("C:\\Setup\\00000010", "new", kSourceTime);
  const std::string target = "C:\\Windows\\System\\LONGFILENAME.DLL";
  Write(target, "old", kSourceTime - 100);
  HANDLE held = CreateFileA(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);

  // Not shared: the copy simply fails, without a word.
  EXPECT_FALSE(CopyFileByTime("C:\\Setup\\00000010", target, 1, nullptr, false, true));
  EXPECT_FALSE(RebootRequired());
  EXPECT_TRUE(boxes.empty());

  ASSERT_TRUE(CopyFileByTime("C:\\Setup\\00000010", target, 1, nullptr, true, true));
  EXPECT_TRUE(RebootRequired());
  EXPECT_EQ(Read("C:\\Windows\\System\\LONGFILENAME.new"), "new");
  EXPECT_EQ(Read(target), "old");
  EXPECT_EQ(Read("C:\\Windows\\WinInit.ini"),
            "[rename]\r\nC:\\Windows\\System\\LONGFILENAME.DLL=C:\\Windows\\System\\LONGFILENAME.new\r\n");
  EXPECT_EQ(SharedCount(target), 1u);  // the installation already there; this one adds at the next start
  EXPECT_EQ(LogLines(kLog), std::vector<std::string>{});
  EXPECT_TRUE(boxes.empty());

  // When not even the copy beside it can be made: the message, and failure.
  ResetRebootRequired();
  std::filesystem::remove(Native("C:\\Windows\\System\\LONGFILENAME.new"));
  std::filesystem::create_directories(Native("C:\\Windows\\System\\LONGFILENAME.new"));
  EXPECT_FALSE(CopyFileByTime("C:\\Setup\\00000010", target, 1, nullptr, true, true));
  EXPECT_FALSE(RebootRequired());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text,
            "Unable to copy a system file (LONGFILENAME.new).\nPlease check if you have the right permissions for "
            "this operation.");
  EXPECT_EQ(boxes[0].caption, "Error");
  EXPECT_EQ(boxes[0].type & MB_ICONMASK, MB_ICONWARNING);
  CloseHandle(held);
}

TEST_F(FileOperationsTest, RenamesAreListedInTheRenameSectionOfWinInit) {
  struct Case {
    const char* what;
    std::optional<std::string> before;
    std::string after;
  };
  const std::string line = "C:\\S\\A.DLL=C:\\S\\A.new\r\n";
  const Case cases[] = {
      {"no file", std::nullopt, "[rename]\r\n" + line},
      {"before the next section", "[boot]\r\na=1\r\n[Rename]\r\nX=Y\r\n[386Enh]\r\nb=2\r\n",
       "[boot]\r\na=1\r\n[Rename]\r\nX=Y\r\n" + line + "[386Enh]\r\nb=2\r\n"},
      {"the last section", "[rename]\r\nX=Y\r\n", "[rename]\r\nX=Y\r\n" + line},
      {"the last section without a final line break", "[rename]\r\nX=Y", "[rename]\r\nX=Y\r\n" + line},
      {"no rename section; one named inside a line does not count", "[boot]\r\nshell=[rename]\r\n",
       "[boot]\r\nshell=[rename]\r\n\r\n[rename]\r\n" + line},
      {"an empty file", "", "\r\n[rename]\r\n" + line},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(Native("C:\\Windows\\WinInit.ini"));
    if (c.before) Write("C:\\Windows\\WinInit.ini", *c.before);
    std::filesystem::create_directories(Native("C:\\Windows"));
    ASSERT_TRUE(ScheduleRename("C:\\S\\A.new", "C:\\S\\A.DLL", MOVEFILE_DELAY_UNTIL_REBOOT));
    EXPECT_EQ(Read("C:\\Windows\\WinInit.ini"), c.after);
  }
  EXPECT_FALSE(ScheduleRename("C:\\S\\B.new", "C:\\S\\B.DLL", 1));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(Read("C:\\Windows\\WinInit.ini"), cases[5].after);
  // A write that falls short fails the call.
  win::ArmFileFault(true, 1, win::FileFault::kShort);
  EXPECT_FALSE(ScheduleRename("C:\\S\\B.new", "C:\\S\\B.DLL", MOVEFILE_DELAY_UNTIL_REBOOT));
  EXPECT_TRUE(win::FileFaultGiven());
  win::DisarmFileFault();
  // A list held by another program cannot be changed.
  HANDLE held = CreateFileA("C:\\Windows\\WinInit.ini", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_FALSE(ScheduleRename("C:\\S\\B.new", "C:\\S\\B.DLL", MOVEFILE_DELAY_UNTIL_REBOOT));
  CloseHandle(held);
}

TEST_F(FileOperationsTest, FolderChainsLogEachLevelTheyCreate) {
  std::filesystem::create_directories(Native("C:\\A"));
  int created = -1;
  ASSERT_TRUE(CreateFolderChain("C:\\A\\B\\C\\", true, &created));
  EXPECT_EQ(created, 2);
  EXPECT_TRUE(std::filesystem::is_directory(Native("C:\\A\\B\\C")));
  ASSERT_TRUE(CreateFolderChain("C:\\A\\B\\D", true, &created));
  EXPECT_EQ(created, 1);
  ASSERT_TRUE(CreateFolderChain("C:\\A\\B", true, &created));
  EXPECT_EQ(created, 0);
  EXPECT_EQ(LogLines(kLog), (std::vector<std::string>{"CreateFolder: C:\\A\\B", "CreateFolder: C:\\A\\B\\C",
                                                       "CreateFolder: C:\\A\\B\\D"}));
  // A level that is a file stops the chain.
  Write("C:\\A\\file", "x");
  EXPECT_FALSE(CreateFolderChain("C:\\A\\file\\F", true, &created));
  EXPECT_EQ(LogLines(kLog).size(), 3u);

  std::filesystem::remove(Native(kLog));
  ASSERT_TRUE(CreateFolderChain("C:\\P\\Q\\R", false, &created));
  EXPECT_EQ(created, 3);
  EXPECT_FALSE(Exists(kLog));
  LogFolderChain("C:\\P\\Q\\R", created - 1);
  EXPECT_EQ(LogLines(kLog), (std::vector<std::string>{"CreateFolder: C:\\P\\Q", "CreateFolder: C:\\P\\Q\\R"}));
}

TEST_F(FileOperationsTest, AShortcutIsLoggedOnlyOnceSaved) {
  Write("C:\\Program Files\\T\\T.exe", "program");
  std::filesystem::create_directories(Native("C:\\Menu"));
  ASSERT_TRUE(CreateShortcut("C:\\Program Files\\T\\T.exe", "T.lnk", "C:\\Menu"));
  win::ShellLink link;
  ASSERT_TRUE(win::LoadShellLink("C:\\Menu\\T.lnk", &link));
  EXPECT_EQ(link.path, "C:\\Program Files\\T\\T.exe");
  EXPECT_EQ(link.iconPath, "C:\\Program Files\\T\\T.exe");
  EXPECT_FALSE(CreateShortcut("C:\\Program Files\\T\\T.exe", "T.lnk", "C:\\No Menu"));
  EXPECT_EQ(LogLines(kLog), std::vector<std::string>{"CreateShortcut: C:\\Menu\\T.lnk"});
  EXPECT_TRUE(boxes.empty());
}

TEST_F(FileOperationsTest, RegistrationEntryPointsRunAndAnswer) {
  const std::string trace = prefix_.file("trace");
  setenv("TV_FAKE_SERVER_TRACE", trace.c_str(), 1);
  std::filesystem::create_directories(Native("C:\\Windows\\System"));
  std::filesystem::copy_file(TV_FAKE_SERVER, Native("C:\\Windows\\System\\Server.dll"));
  EXPECT_TRUE(RegisterServer("C:\\Windows\\System\\Server.dll"));
  EXPECT_TRUE(UnregisterServer("C:\\Windows\\System\\Server.dll"));
  setenv("TV_FAKE_SERVER_RESULT", "-2147467259", 1);
  EXPECT_FALSE(RegisterServer("C:\\Windows\\System\\Server.dll"));
  unsetenv("TV_FAKE_SERVER_RESULT");
  unsetenv("TV_FAKE_SERVER_TRACE");
  EXPECT_EQ(Read(trace), "register\nunregister\nregister\n");
  EXPECT_FALSE(RegisterServer(TV_INSTALLER_LANGUAGE));  // no entry point
  EXPECT_FALSE(RegisterServer("C:\\Windows\\System\\Missing.dll"));
}

// A symbolic link on the way leads off the machine: nothing is copied, made or linked through it.
TEST_F(FileOperationsTest, NothingIsWrittenThroughASymbolicLink) {
  tv::test::TempDir host;
  std::ofstream(host.file("hosts")) << "host file";
  std::filesystem::create_directories(Native("C:\\Program Files\\Trim"));
  std::filesystem::create_symlink(host.file("hosts"), Native("C:\\Program Files\\Trim\\Trim.exe"));
  std::filesystem::create_symlink(host.path(), Native("C:\\Program Files\\Trim\\Data"));
  Write("C:\\Setup\\00000010", "program", 1900000000);
  EXPECT_FALSE(CopyFileByTime("C:\\Setup\\00000010", "C:\\Program Files\\Trim\\Trim.exe", 2, nullptr, false, false));
  EXPECT_FALSE(CopyFileByTime("C:\\Setup\\00000010", "C:\\Program Files\\Trim\\Data\\x", 2, nullptr, false, false));
  EXPECT_FALSE(CreateFolderChain("C:\\Program Files\\Trim\\Data\\Sub", false));
  EXPECT_EQ(FolderChainProblem("C:\\Program Files\\Trim\\Data\\Sub"),
            "the folder C:\\Program Files\\Trim\\Data is a link to another place");
  EXPECT_FALSE(CreateShortcut("C:\\x.exe", "x.lnk", "C:\\Program Files\\Trim\\Data"));
  // Nor into a file with other names, nor over a shortcut that is a link.
  std::filesystem::create_hard_link(host.file("hosts"), Native("C:\\Program Files\\Trim\\Readme.txt"));
  EXPECT_FALSE(CopyFileByTime("C:\\Setup\\00000010", "C:\\Program Files\\Trim\\Readme.txt", 2, nullptr, false, false));
  std::filesystem::create_symlink(host.file("hosts"), Native("C:\\Program Files\\Trim\\T.lnk"));
  EXPECT_FALSE(CreateShortcut("C:\\x.exe", "T.lnk", "C:\\Program Files\\Trim"));
  std::filesystem::remove(Native("C:\\Program Files\\Trim\\Readme.txt"));
  std::ifstream in(host.file("hosts"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "host file");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(host.path()), {}), 1);
}

}  // namespace

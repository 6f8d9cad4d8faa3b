/*
 * Drives a registry that is kept as text, one .reg file for each root key, through the Windows
 * registry calls. The fixture points the prefix at a temporary folder of its own, so the hives a
 * test sees are those it made or planted there. Most checks write through one key handle, close
 * it, and read back through a newly opened one, or compare the hive file's bytes before and after
 * a call that must be refused. Two tests fork to show that processes meet in these files, and two
 * arm the shared fault switch, which has to be disarmed again before the test goes on.
 */
#include "platform/win/Registry.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win/Prefix.h"
#include "platform/win/WinFile.h"
#include "tests/support/TempDir.h"

namespace {

// Three levels deep. The fault switch test counts on this: with "Software" there already, creating
// this path makes two more keys.
const char kProductKey[] = "Software\\Zentrivex Technology\\Trimvantage";

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { win::SetPrefixOverride(dir_.path()); }
  // The prefix is state of the whole process, so it is reset here, while dir_ still exists, and
  // later tests don't inherit a path to a folder that is gone.
  void TearDown() override { win::SetPrefixOverride(""); }

  // The link test builds the names of the lock and the temporary file by hand from this same
  // layout, so a change here has to be made there too.
  std::string HiveFile(const char* hive) const { return dir_.path() + "/registry/" + hive + ".reg"; }
  // Opened as binary so that line ends and NUL bytes compare exactly. A file that is missing reads
  // as an empty string, so tests that care about existence ask the file system as well.
  std::string ReadText(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Makes the folder first, because a test may plant a hive before any registry call has made one.
  // The stream is a temporary, so the text is flushed and the file closed before the next
  // statement runs.
  void WriteText(const std::string& path, const std::string& text) const {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }

  // Makes missing parent keys on the way. A failure is recorded but does not stop the test, and
  // the caller then gets a null key; otherwise the caller has to close the key.
  HKEY Create(HKEY root, const char* path) {
    HKEY key = nullptr;
    EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyExA(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                             KEY_ALL_ACCESS, nullptr, &key, nullptr));
    return key;
  }
  // Hands back the result code instead of checking it, because many callers expect a refusal.
  static LONG Open(HKEY root, const char* path, HKEY* key, REGSAM access = KEY_READ | KEY_WRITE) {
    return RegOpenKeyExA(root, path, 0, access, key);
  }
  // ASSERT in a helper returns from the helper only, so the calling test runs on after a failure
  // here.
  static void SetBytes(HKEY key, const char* name, DWORD type, const std::vector<BYTE>& data) {
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, name, 0, type, data.data(),
                                            static_cast<DWORD>(data.size())));
  }
  // Passes the number's own memory, so the bytes go in host order; the tests that expect {7, 0, 0,
  // 0} count on a little-endian machine.
  static void SetDword(HKEY key, const char* name, DWORD value) {
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, name, 0, REG_DWORD,
                                            reinterpret_cast<const BYTE*>(&value), 4));
  }
  // The value's type and exact bytes; type REG_NONE - 1 when the query fails.
  static std::pair<DWORD, std::vector<BYTE>> Get(HKEY key, const char* name) {
    DWORD type = 0, size = 0;
    // Asks twice: first without a buffer to learn the size, then with a buffer of exactly that
    // size, so a wrongly reported size shows up in the compared bytes.
    if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
      return {~0u, {}};
    std::vector<BYTE> data(size);
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, name, nullptr, &type, data.data(), &size));
    return {type, data};
  }

  tv::test::TempDir dir_;
};

// Copies by the string's length, so NUL bytes are kept. Callers give the length themselves, as in
// std::string("top\0", 4), because a bare literal would end at its first NUL.
std::vector<BYTE> Bytes(const std::string& s) { return std::vector<BYTE>(s.begin(), s.end()); }

TEST_F(RegistryTest, DwordAndPaddedStringRoundTripWithTheirSizes) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, kProductKey);
  SetDword(key, "CurrentUserID", 0x01020304);
  // Five characters of text followed by 43 zero bytes. The stored size has to stay 48; cutting the
  // value at its terminator would give 6.
  std::vector<BYTE> weight(48, 0);
  std::memcpy(weight.data(), "72.50", 5);
  SetBytes(key, "LastWeight", REG_SZ, weight);
  ASSERT_EQ(ERROR_SUCCESS, RegCloseKey(key));

  ASSERT_EQ(ERROR_SUCCESS, Open(HKEY_LOCAL_MACHINE, kProductKey, &key));
  DWORD type = 0, value = 0, size = sizeof value;
  ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, "CurrentUserID", nullptr, &type,
                                            reinterpret_cast<BYTE*>(&value), &size));
  EXPECT_EQ(REG_DWORD, type);
  EXPECT_EQ(4u, size);
  EXPECT_EQ(0x01020304u, value);

  // Without a buffer the call succeeds and only reports the type and the size needed, even though
  // the size passed in is 0.
  size = 0;
  ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, "LastWeight", nullptr, &type, nullptr, &size));
  EXPECT_EQ(REG_SZ, type);
  EXPECT_EQ(48u, size);

  BYTE small[8];
  // The fill byte does not occur in the value, so a partial copy into the short buffer would be
  // seen. The size still comes back as the 48 bytes needed, not the 8 offered.
  std::memset(small, 0xAA, sizeof small);
  size = sizeof small;
  EXPECT_EQ(static_cast<LONG>(ERROR_MORE_DATA),
            RegQueryValueExA(key, "LastWeight", nullptr, &type, small, &size));
  EXPECT_EQ(48u, size);
  EXPECT_EQ(0xAA, small[0]) << "a short buffer is left untouched";

  BYTE big[64];
  std::memset(big, 0xAA, sizeof big);
  size = sizeof big;
  ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, "LastWeight", nullptr, &type, big, &size));
  EXPECT_EQ(48u, size);
  EXPECT_EQ(weight, std::vector<BYTE>(big, big + 48));
  // The byte just past the value keeps its fill, so the call writes the value's 48 bytes and not
  // the whole buffer it was offered.
  EXPECT_EQ(0xAA, big[48]);

  size = 4;
  EXPECT_EQ(static_cast<LONG>(ERROR_FILE_NOT_FOUND),
            RegQueryValueExA(key, "FirstRun", nullptr, &type, big, &size));
  EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(key));
}

// The number values every program of the product shares are four bytes, least significant first,
// whichever way the reader takes them; a value of another length is no number.
TEST_F(RegistryTest, NumberValuesAreFourBytesLeastSignificantFirst) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, kProductKey);
  // The win:: prefix matters: without it the fixture's own SetDword would be found, and the helper
  // shared by the programs would go untested.
  ASSERT_EQ(ERROR_SUCCESS, win::SetDword(key, "Written", 0x01020304));
  EXPECT_EQ(Get(key, "Written"), (std::pair<DWORD, std::vector<BYTE>>{REG_DWORD, {4, 3, 2, 1}}));

  SetBytes(key, "Binary", REG_BINARY, {0xFF, 0, 0, 0x80});
  SetBytes(key, "Short", REG_DWORD, {1, 2});
  SetBytes(key, "Long", REG_DWORD, {1, 2, 3, 4, 5});
  // FF 00 00 80 read least significant first is 0x800000FF, whatever the type says. Two bytes are
  // invalid data, while five don't fit the four-byte buffer and give the more-data error. The 7 in
  // the failing rows is the value the loop starts with.
  const struct {
    const char* name;
    LONG result;
    DWORD type;
    DWORD value;
  } cases[] = {
      {"Written", ERROR_SUCCESS, REG_DWORD, 0x01020304},
      {"Binary", ERROR_SUCCESS, REG_BINARY, 0x800000FF},
      {"Short", static_cast<LONG>(ERROR_INVALID_DATA), REG_DWORD, 7},
      {"Long", static_cast<LONG>(ERROR_MORE_DATA), REG_DWORD, 7},
      {"Missing", static_cast<LONG>(ERROR_FILE_NOT_FOUND), REG_NONE, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Set afresh for each row, so that a result left from the row before cannot pass for an
    // untouched one.
    DWORD value = 7, type = REG_NONE;
    EXPECT_EQ(win::QueryDword(key, c.name, &value, &type), c.result);
    EXPECT_EQ(value, c.value) << "a value that is no number leaves the reader's as it was";
    EXPECT_EQ(type, c.type);
    // The typed reader takes only a four-byte REG_DWORD.
    const bool number = c.result == ERROR_SUCCESS && c.type == REG_DWORD;
    // The "Binary" row is where the two readers part: QueryDword accepts its four bytes, but
    // ReadDword gives nothing because the type is not REG_DWORD.
    EXPECT_EQ(win::ReadDword(key, c.name), number ? std::optional<DWORD>(c.value) : std::nullopt);
  }
  EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(key));
}

TEST_F(RegistryTest, AnOwnedKeyClosesItsHandle) {
  HKEY handle = nullptr;
  {
    win::OwnedKey key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, kProductKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                             KEY_ALL_ACCESS, nullptr, key.out(), nullptr));
    // The raw handle is copied out so that it can be tried again after the owner has gone. A
    // second close is refused, which shows that the first one happened.
    handle = key.get();
    ASSERT_NE(handle, nullptr);
  }
  EXPECT_EQ(static_cast<LONG>(ERROR_INVALID_HANDLE), RegCloseKey(handle)) << "closed as the key went";

  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProductKey, 0, KEY_READ, &handle));
  // An owner can also take a handle opened elsewhere. Close then gives it up at once, before the
  // owner's scope ends, and leaves get() null.
  win::OwnedKey taken(handle);
  taken.Close();
  EXPECT_EQ(taken.get(), nullptr);
  EXPECT_EQ(static_cast<LONG>(ERROR_INVALID_HANDLE), RegCloseKey(handle)) << "closed by Close";
}

TEST_F(RegistryTest, ReadsNeverCreateAKeyOrAFile) {
  // Starts as a non-null value, so the null check below proves that a failed open clears the
  // caller's key.
  HKEY key = reinterpret_cast<HKEY>(1);
  EXPECT_EQ(static_cast<LONG>(ERROR_FILE_NOT_FOUND), Open(HKEY_LOCAL_MACHINE, kProductKey, &key));
  EXPECT_EQ(nullptr, key);
  EXPECT_FALSE(std::filesystem::exists(dir_.path() + "/registry"));

  // Now one hive file exists. A failed open in it must leave its bytes alone, and looking in the
  // other root must neither find the key there nor make that root's file.
  RegCloseKey(Create(HKEY_LOCAL_MACHINE, "Software\\Other"));
  const std::string before = ReadText(HiveFile("HKEY_LOCAL_MACHINE"));
  EXPECT_EQ(static_cast<LONG>(ERROR_FILE_NOT_FOUND), Open(HKEY_LOCAL_MACHINE, kProductKey, &key));
  EXPECT_EQ(static_cast<LONG>(ERROR_FILE_NOT_FOUND),
            Open(HKEY_CURRENT_USER, "Software\\Other", &key));
  EXPECT_EQ(before, ReadText(HiveFile("HKEY_LOCAL_MACHINE")));
  EXPECT_FALSE(std::filesystem::exists(HiveFile("HKEY_CURRENT_USER")));
}

TEST_F(RegistryTest, AnotherProcessSeesWhatOneWrote) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, kProductKey);
  SetDword(key, "ModifyDate", 20261214);

  // The child inherits a copy of the parent's memory, but what either writes afterwards can reach
  // the other only through the hive file. It opens a handle of its own and reports by exit status,
  // since test failures recorded in it would not reach the parent.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child reads the parent's value and answers with a value of its own.
    HKEY mine = nullptr;
    DWORD date = 0, size = 4;
    int status = 1;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProductKey, 0, KEY_ALL_ACCESS, &mine) == ERROR_SUCCESS &&
        RegQueryValueExA(mine, "ModifyDate", nullptr, nullptr, reinterpret_cast<BYTE*>(&date),
                         &size) == ERROR_SUCCESS &&
        date == 20261214) {
      const DWORD answer = 7;
      if (RegSetValueExA(mine, "CurrentProgramID", 0, REG_DWORD,
                         reinterpret_cast<const BYTE*>(&answer), 4) == ERROR_SUCCESS)
        status = 0;
    }
    // Ends the child at once. Returning would run the fixture's TearDown and destructors in the
    // child, on the folder the parent is still using.
    _exit(status);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(0, WEXITSTATUS(status)) << "the child did not see the parent's value";
  // The parent's handle was opened before the child wrote, so this read has to go back to the file
  // and not to what was known at opening.
  EXPECT_EQ(std::make_pair(REG_DWORD, std::vector<BYTE>{7, 0, 0, 0}), Get(key, "CurrentProgramID"));
  EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(key));
}

TEST_F(RegistryTest, WritersInTwoProcessesLoseNothing) {
  RegCloseKey(Create(HKEY_CURRENT_USER, "Software\\Counts"));
  constexpr int kEach = 40;
  // Runs in both processes, so it returns success as a bool instead of asserting. Each run opens
  // its own handle, and the prefix keeps the two sets of names apart.
  auto writeMany = [](const char* prefix) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Counts", 0, KEY_ALL_ACCESS, &key)) return false;
    for (DWORD i = 0; i < kEach; ++i) {
      const std::string name = prefix + std::to_string(i);
      if (RegSetValueExA(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&i), 4))
        return false;
    }
    return RegCloseKey(key) == ERROR_SUCCESS;
  };
  // Forked before either side writes, so the two loops can overlap. The parent does its 40 writes
  // before it waits for the child.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(writeMany("child") ? 0 : 1);
  EXPECT_TRUE(writeMany("parent"));
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, Open(HKEY_CURRENT_USER, "Software\\Counts", &key));
  // Looks for 80 values, 40 from each side. If a writer put back a hive it had read before the
  // other's change, some of these would be missing.
  for (DWORD i = 0; i < kEach; ++i) {
    for (const char* prefix : {"parent", "child"}) {
      const std::string name = prefix + std::to_string(i);
      EXPECT_EQ(REG_DWORD, Get(key, name.c_str()).first) << name;
    }
  }
  RegCloseKey(key);
}

TEST_F(RegistryTest, DeleteRules) {
  // Creating the deepest path also makes "CLSID" and "{X}", which the steps below open and delete
  // one by one from the bottom up.
  HKEY sub = Create(HKEY_CLASSES_ROOT, "CLSID\\{X}\\InprocServer32");
  RegCloseKey(sub);
  // Held open across the deletion of its key, to check what a handle answers once its key is gone.
  HKEY classKey = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, Open(HKEY_CLASSES_ROOT, "CLSID\\{X}", &classKey));

  EXPECT_EQ(static_cast<LONG>(ERROR_ACCESS_DENIED), RegDeleteKeyA(HKEY_CLASSES_ROOT, "CLSID\\{X}"))
      << "a key with subkeys stays";
  EXPECT_EQ(ERROR_SUCCESS, Open(HKEY_CLASSES_ROOT, "CLSID\\{X}\\InprocServer32", &sub));
  RegCloseKey(sub);
  EXPECT_EQ(static_cast<LONG>(ERROR_FILE_NOT_FOUND), RegDeleteKeyA(classKey, "Missing"));
  EXPECT_EQ(ERROR_SUCCESS, RegDeleteKeyA(classKey, "InprocServer32"));
  EXPECT_EQ(ERROR_SUCCESS, RegDeleteKeyA(HKEY_CLASSES_ROOT, "CLSID\\{X}"));
  EXPECT_EQ(static_cast<LONG>(ERROR_FILE_NOT_FOUND), Open(HKEY_CLASSES_ROOT, "CLSID\\{X}", &sub));

  // The handle outlives its key; it answers that the key is gone.
  DWORD size = 0;
  EXPECT_EQ(static_cast<LONG>(ERROR_KEY_DELETED),
            RegQueryValueExA(classKey, "", nullptr, nullptr, nullptr, &size));
  EXPECT_EQ(static_cast<LONG>(ERROR_KEY_DELETED), RegSetValueExA(classKey, "", 0, REG_SZ, nullptr, 0));
  // The key being gone does not close the handle: it still has to be closed, and that works
  // exactly once.
  EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(classKey));
  EXPECT_EQ(static_cast<LONG>(ERROR_INVALID_HANDLE), RegCloseKey(classKey));

  EXPECT_EQ(static_cast<LONG>(ERROR_ACCESS_DENIED), RegDeleteKeyA(HKEY_CLASSES_ROOT, ""));
  // Closing a predefined root succeeds but does not use it up; the next line creates a key through
  // it again.
  EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(HKEY_CLASSES_ROOT));

  HKEY key = Create(HKEY_CLASSES_ROOT, "CLSID");
  SetDword(key, "Count", 1);
  // The value was set as "Count" and is deleted as "count". The second call then finds nothing, so
  // case made no second value.
  EXPECT_EQ(ERROR_SUCCESS, RegDeleteValueA(key, "count"));
  EXPECT_EQ(static_cast<LONG>(ERROR_FILE_NOT_FOUND), RegDeleteValueA(key, "Count"));
  RegCloseKey(key);
}

TEST_F(RegistryTest, NamesAreComparedWithoutCase) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, kProductKey);
  SetDword(key, "FirstRun", 1);
  // Replaces the value set just above instead of adding one beside it. The number becomes 0, but
  // the spelling used first is kept, as the file text below shows.
  SetDword(key, "FIRSTRUN", 0);
  RegCloseKey(key);

  DWORD disposition = 0;
  // Spelled differently from the existing key, so the disposition tells whether a lookup without
  // case found it or a twin was made.
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\zentrivex technology", 0,
                                           nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, &disposition));
  EXPECT_EQ(REG_OPENED_EXISTING_KEY, disposition);
  RegCloseKey(key);
  ASSERT_EQ(ERROR_SUCCESS, Open(HKEY_LOCAL_MACHINE, "software\\ZENTRIVEX TECHNOLOGY\\trimvantage", &key));
  EXPECT_EQ(std::make_pair(REG_DWORD, std::vector<BYTE>{0, 0, 0, 0}), Get(key, "firstrun"));
  RegCloseKey(key);

  const std::string text = ReadText(HiveFile("HKEY_LOCAL_MACHINE"));
  // The value must follow the header directly, which fixes the spelling of both the key and the
  // value as first written, and the new number 0.
  EXPECT_NE(std::string::npos, text.find("[HKEY_LOCAL_MACHINE\\Software\\Zentrivex Technology\\Trimvantage]\n"
                                         "\"FirstRun\"=dword:00000000\n"))
      << text;
}

TEST_F(RegistryTest, SubkeysAreEnumeratedByNameWithoutCase) {
  RegCloseKey(Create(HKEY_CURRENT_USER, "Top\\beta"));
  RegCloseKey(Create(HKEY_CURRENT_USER, "Top\\Alpha\\Inner"));
  RegCloseKey(Create(HKEY_CURRENT_USER, "Top\\Gamma"));
  HKEY top = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, Open(HKEY_CURRENT_USER, "Top", &top, KEY_READ));
  std::vector<std::string> names;
  char name[16];
  // The size goes in as the buffer's room and comes back as the name's length without the
  // terminator. The loop has to restore it each round, or a short name would shrink the room for
  // the next.
  DWORD size = sizeof name;
  for (DWORD i = 0; RegEnumKeyExA(top, i, name, &size, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
       ++i, size = sizeof name) {
    EXPECT_EQ(std::strlen(name), size);
    names.push_back(name);
  }
  // Plain byte order would put "beta" last, after "Gamma". "Inner" is absent because only direct
  // subkeys are listed.
  EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "beta", "Gamma"}));
  size = sizeof name;
  EXPECT_EQ(ERROR_NO_MORE_ITEMS, RegEnumKeyExA(top, 3, name, &size, nullptr, nullptr, nullptr, nullptr));
  size = 5;  // "Alpha" needs six
  EXPECT_EQ(ERROR_MORE_DATA, RegEnumKeyExA(top, 0, name, &size, nullptr, nullptr, nullptr, nullptr));
  RegCloseKey(top);
  // The right to query values does not include the right to list subkeys, so the same call that
  // worked with KEY_READ is now refused.
  ASSERT_EQ(ERROR_SUCCESS, Open(HKEY_CURRENT_USER, "Top", &top, KEY_QUERY_VALUE));
  size = sizeof name;
  EXPECT_EQ(ERROR_ACCESS_DENIED, RegEnumKeyExA(top, 0, name, &size, nullptr, nullptr, nullptr, nullptr));
  RegCloseKey(top);
}

TEST_F(RegistryTest, AwkwardTextSurvivesTheFile) {
  HKEY key = Create(HKEY_CURRENT_USER, "Software\\Name \"with\" quotes");
  // Strings with quotes, backslashes, bytes above 0x7F, line breaks, inner NULs or no terminator,
  // and a REG_DWORD of two bytes, must keep type and length through the text form. A value named
  // "@" must not be mixed up with the default value, which a hive writes as a bare @.
  const std::vector<std::pair<std::string, std::pair<DWORD, std::vector<BYTE>>>> cases = {
      {"", {REG_SZ, Bytes(std::string("default\0", 8))}},
      {"C:\\Program Files\\\"Quoted\"\\a.dll", {REG_DWORD, {1, 0, 0, 0}}},
      {"plain", {REG_SZ, Bytes(std::string("back\\slash \"quote\" caf\xE9 \xFC\xFF\0", 27))}},
      {"two lines", {REG_SZ, Bytes(std::string("one\r\ntwo\0", 9))}},
      {"no terminator", {REG_SZ, Bytes("abc")}},
      {"inner zero", {REG_SZ, Bytes(std::string("a\0b\0", 4))}},
      {"empty", {REG_SZ, {}}},
      {"short dword", {REG_DWORD, {1, 2}}},
      {"expand", {REG_EXPAND_SZ, Bytes(std::string("%PATH%\0", 7))}},
      {"@", {REG_BINARY, {0x00, 0x7F, 0x80, 0xFF, '"', '\\', '\n'}}},
  };
  // The values go into one key together, so two names that the file form confuses would overwrite
  // each other and fail the comparison below.
  for (const auto& [name, value] : cases) SetBytes(key, name.c_str(), value.first, value.second);
  RegCloseKey(key);

  ASSERT_EQ(ERROR_SUCCESS, Open(HKEY_CURRENT_USER, "Software\\Name \"with\" quotes", &key));
  for (const auto& [name, value] : cases) EXPECT_EQ(value, Get(key, name.c_str())) << name;
  RegCloseKey(key);
}

TEST_F(RegistryTest, ReadsAHandWrittenHiveAndKeepsADamagedOne) {
  // Covers forms a person may type: CRLF line ends, a comment, a dword with two hex digits (2A is
  // 42), and a hex list carried over two lines by a backslash. 43 3a 5c 42 00 is "C:\B" with its
  // terminator, and hex(1) makes it REG_SZ.
  WriteText(HiveFile("HKEY_LOCAL_MACHINE"),
            "REGEDIT4\r\n\r\n; written by hand\r\n"
            "[HKEY_LOCAL_MACHINE\\Software\\Zentrivex Technology\\Trimvantage]\r\n"
            "\"DatabaseFormat\"=dword:2A\r\n"
            "\"SaveDirect\"=hex(1):43,3a,5c,\\\r\n  42,00\r\n"
            "@=\"top\"\r\n");
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, Open(HKEY_LOCAL_MACHINE, kProductKey, &key));
  EXPECT_EQ(std::make_pair(REG_DWORD, std::vector<BYTE>{42, 0, 0, 0}), Get(key, "DatabaseFormat"));
  EXPECT_EQ(std::make_pair(REG_SZ, Bytes(std::string("C:\\B\0", 5))), Get(key, "SaveDirect"));
  EXPECT_EQ(std::make_pair(REG_SZ, Bytes(std::string("top\0", 4))), Get(key, nullptr));
  RegCloseKey(key);

  // A bad value, a line of no hive, and what a crash or a full disk can leave of a whole hive.
  const std::string whole = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software]\n\"Name\"=\"value\"\n\n";
  for (const auto& [what, damaged] : std::vector<std::pair<const char*, std::string>>{
           {"a bad value", "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software]\n\"Broken\"=dword:xyz\n"},
           {"a line of no hive", whole + "this is not a hive line\n"},
           {"cut within its last line", whole.substr(0, whole.size() - 8)},
           {"cut within its header", "REGED"},
           {"NUL bytes at its end", whole + std::string(16, '\0')},
           {"empty", ""},
           {"blank", "\n\n"},
       }) {
    SCOPED_TRACE(what);
    WriteText(HiveFile("HKEY_CURRENT_USER"), damaged);
    EXPECT_EQ(static_cast<LONG>(ERROR_REGISTRY_CORRUPT), Open(HKEY_CURRENT_USER, "Software", &key));
    // Creating is refused as well: a write would replace the file with only what could be read of
    // it. The bytes are compared afterwards to show that the file was left alone.
    EXPECT_EQ(static_cast<LONG>(ERROR_REGISTRY_CORRUPT),
              RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\New", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr));
    EXPECT_EQ(damaged, ReadText(HiveFile("HKEY_CURRENT_USER")));
  }
  // The same hive opens once its text is good again, so an earlier refusal is not remembered.
  WriteText(HiveFile("HKEY_CURRENT_USER"), whole);
  ASSERT_EQ(ERROR_SUCCESS, Open(HKEY_CURRENT_USER, "Software", &key));
  RegCloseKey(key);
}

// A key path is at most 512 levels deep below its hive's root. A damaged hive holding a deeper key
// is refused whole and kept; a deeper key cannot be created, and the refusal leaves no file
// behind; a key at the limit is written and read back.
TEST_F(RegistryTest, KeyDepthIsBounded) {
  // Builds a path of that many one-letter keys: path(3) is "a\a\a".
  const auto path = [](int levels) {
    std::string text = "a";
    for (int i = 1; i < levels; ++i) text += "\\a";
    return text;
  };
  const std::string deepHive = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\" + path(200000) + "]\n\"v\"=dword:1\n";
  WriteText(HiveFile("HKEY_LOCAL_MACHINE"), deepHive);
  HKEY key = nullptr;
  // Even the shallow key "a", which lies on the deep path, cannot be opened, and the unrelated "b"
  // cannot be created: the limit judges the hive, not the path asked for.
  EXPECT_EQ(static_cast<LONG>(ERROR_REGISTRY_CORRUPT), Open(HKEY_LOCAL_MACHINE, "a", &key));
  EXPECT_EQ(static_cast<LONG>(ERROR_REGISTRY_CORRUPT),
            RegCreateKeyExA(HKEY_LOCAL_MACHINE, "b", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
  EXPECT_EQ(deepHive, ReadText(HiveFile("HKEY_LOCAL_MACHINE")));

  const std::string before = ReadText(HiveFile("HKEY_CURRENT_USER"));
  // 513 is the first depth past the limit; 40000 checks that a far longer path gets the same plain
  // refusal.
  for (int levels : {513, 40000}) {
    EXPECT_EQ(static_cast<LONG>(ERROR_INVALID_PARAMETER),
              RegCreateKeyExA(HKEY_CURRENT_USER, path(levels).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr))
        << levels;
  }
  EXPECT_EQ(before, ReadText(HiveFile("HKEY_CURRENT_USER")));
  // The temporary file is checked too, since a refusal made only after writing had begun could
  // leave it behind.
  EXPECT_FALSE(std::filesystem::exists(HiveFile("HKEY_CURRENT_USER") + ".tmp"));

  // Depth counts from the hive's root and not from the handle used. Below this key at level 256, a
  // path of 257 would reach 513 and is refused, while 256 reaches exactly 512.
  HKEY half = Create(HKEY_CURRENT_USER, path(256).c_str());
  EXPECT_EQ(static_cast<LONG>(ERROR_INVALID_PARAMETER),
            RegCreateKeyExA(half, path(257).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
  HKEY deepest = Create(half, path(256).c_str());
  SetDword(deepest, "v", 7);
  RegCloseKey(deepest);
  RegCloseKey(half);
  ASSERT_EQ(ERROR_SUCCESS, Open(HKEY_CURRENT_USER, path(512).c_str(), &key));
  EXPECT_EQ(std::make_pair(REG_DWORD, std::vector<BYTE>{7, 0, 0, 0}), Get(key, "v"));
  RegCloseKey(key);
}

TEST_F(RegistryTest, HandlesKeepTheirAccessAndRefuseBadNames) {
  RegCloseKey(Create(HKEY_LOCAL_MACHINE, kProductKey));
  HKEY readOnly = nullptr;
  // Access is fixed when the handle is opened. The key itself allows writing, as the later Create
  // shows, yet this handle can neither set a value nor make a subkey.
  ASSERT_EQ(ERROR_SUCCESS, Open(HKEY_LOCAL_MACHINE, kProductKey, &readOnly, KEY_READ));
  EXPECT_EQ(static_cast<LONG>(ERROR_ACCESS_DENIED), RegSetValueExA(readOnly, "x", 0, REG_SZ, nullptr, 0));
  HKEY sub = nullptr;
  EXPECT_EQ(static_cast<LONG>(ERROR_ACCESS_DENIED),
            RegCreateKeyExA(readOnly, "Sync Options", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub,
                            nullptr));
  RegCloseKey(readOnly);

  // A leading or doubled backslash leaves a part of the path without a name and gives the bad-path
  // error. A line break in a key or value name is an invalid parameter instead; hive files are
  // read line by line.
  EXPECT_EQ(static_cast<LONG>(ERROR_BAD_PATHNAME), Open(HKEY_LOCAL_MACHINE, "\\Software", &sub));
  EXPECT_EQ(static_cast<LONG>(ERROR_BAD_PATHNAME), Open(HKEY_LOCAL_MACHINE, "Software\\\\Zentrivex", &sub));
  EXPECT_EQ(static_cast<LONG>(ERROR_INVALID_PARAMETER),
            RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\line\nbreak", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &sub, nullptr));
  HKEY key = Create(HKEY_LOCAL_MACHINE, kProductKey);
  EXPECT_EQ(static_cast<LONG>(ERROR_INVALID_PARAMETER), RegSetValueExA(key, "a\nb", 0, REG_SZ, nullptr, 0));
  RegCloseKey(key);
}

// A tree goes in one change: a reader sees it whole or gone, and a run ended at that change
// leaves it whole. Emptying a key keeps the key; the hive's root cannot be emptied.
TEST_F(RegistryTest, ATreeIsDeletedInOneChange) {
  for (const char* path : {"CLSID\\{X}\\InprocServer32", "CLSID\\{X}\\ProgId", "CLSID\\{Y}"}) RegCloseKey(Create(HKEY_CLASSES_ROOT, path));
  HKEY key = Create(HKEY_CLASSES_ROOT, "CLSID\\{X}");
  SetDword(key, "Count", 1);
  RegCloseKey(key);
  // Fails the first delete step. The tree has a value and two subkeys, so deleting piece by piece
  // would need several steps, and a count of one shows that it doesn't.
  win::ArmFileStepFault(win::kDeleteStep, 1, win::FileFault::kFail);
  EXPECT_EQ(static_cast<LONG>(ERROR_ACCESS_DENIED), RegDeleteTreeA(HKEY_CLASSES_ROOT, "CLSID\\{X}"));
  EXPECT_EQ(win::FileFaultCount(), 1u) << "one change for the whole tree";
  win::DisarmFileFault();
  // A subkey is opened, not just the top key, because children would be the first to go in a
  // deletion done in parts.
  EXPECT_EQ(ERROR_SUCCESS, Open(HKEY_CLASSES_ROOT, "CLSID\\{X}\\ProgId", &key)) << "nothing went";
  RegCloseKey(key);
  EXPECT_EQ(ERROR_SUCCESS, RegDeleteTreeA(HKEY_CLASSES_ROOT, "clsid\\{x}"));
  EXPECT_EQ(static_cast<LONG>(ERROR_FILE_NOT_FOUND), Open(HKEY_CLASSES_ROOT, "CLSID\\{X}", &key));
  EXPECT_EQ(static_cast<LONG>(ERROR_FILE_NOT_FOUND), RegDeleteTreeA(HKEY_CLASSES_ROOT, "CLSID\\{X}"));

  ASSERT_EQ(ERROR_SUCCESS, Open(HKEY_CLASSES_ROOT, "CLSID", &key, KEY_ALL_ACCESS));
  // A null subkey means the contents of the key behind the handle. "{Y}" is still there at this
  // point, so the listing below would find it had nothing been emptied.
  EXPECT_EQ(ERROR_SUCCESS, RegDeleteTreeA(key, nullptr));
  RegCloseKey(key);
  EXPECT_EQ(ERROR_SUCCESS, Open(HKEY_CLASSES_ROOT, "CLSID", &key)) << "the emptied key stays";
  char name[16];
  DWORD size = sizeof name;
  EXPECT_EQ(static_cast<LONG>(ERROR_NO_MORE_ITEMS), RegEnumKeyExA(key, 0, name, &size, nullptr, nullptr, nullptr, nullptr));
  RegCloseKey(key);
  EXPECT_EQ(static_cast<LONG>(ERROR_ACCESS_DENIED), RegDeleteTreeA(HKEY_CLASSES_ROOT, ""));
}

// A key made and a value set are steps of their own for a switch armed with them; a value set to
// what it holds changes nothing and is none.
TEST_F(RegistryTest, KeysMadeAndValuesSetAreStepsOfTheFaultSwitch) {
  // Step 1 is making "Software". The repeat below is no step, so the armed second step falls on
  // the deeper path.
  win::ArmFileStepFault(win::kRegistryWriteStep, 2, win::FileFault::kFail);
  RegCloseKey(Create(HKEY_LOCAL_MACHINE, "Software"));
  RegCloseKey(Create(HKEY_LOCAL_MACHINE, "Software"));  // there already: no step
  HKEY key = nullptr;
  EXPECT_EQ(static_cast<LONG>(ERROR_WRITE_FAULT),
            RegCreateKeyExA(HKEY_LOCAL_MACHINE, kProductKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
  // The path lacked two keys and neither was made: the failure did not leave the upper one behind.
  EXPECT_EQ(static_cast<LONG>(ERROR_FILE_NOT_FOUND), Open(HKEY_LOCAL_MACHINE, "Software\\Zentrivex Technology", &key));
  // Arming again starts the count afresh: the two keys are step 1, the first "A" is step 2, the
  // repeated "A" is none, and "B" is step 3 and fails. The final count of 3 confirms that nothing
  // else was counted.
  win::ArmFileStepFault(win::kRegistryWriteStep, 3, win::FileFault::kFail);
  key = Create(HKEY_LOCAL_MACHINE, kProductKey);  // two keys made in one step
  SetDword(key, "A", 1);
  SetDword(key, "A", 1);
  EXPECT_EQ(static_cast<LONG>(ERROR_WRITE_FAULT), RegSetValueExA(key, "B", 0, REG_SZ, nullptr, 0));
  EXPECT_EQ(win::FileFaultCount(), 3u);
  win::DisarmFileFault();
  EXPECT_EQ(Get(key, "B").first, ~0u) << "a failed write changes nothing";
  RegCloseKey(key);
}

// A link planted at any name the registry writes (its folder, a hive, the hive's lock or its
// temporary file): nothing is written through it, the change is refused, the file it points to
// keeps its bytes, and RegistryLinkProblem names it.
TEST_F(RegistryTest, NothingIsWrittenThroughALinkAtAnyOfItsNames) {
  namespace fs = std::filesystem;
  // Lies beside the registry folder, so removing or moving that folder does not touch it.
  const std::string outside = dir_.file("outside");
  const std::string registry = dir_.path() + "/registry";
  // folder marks the round that links the whole registry folder, and hard picks a hard link over a
  // symbolic one. what is more than a label: the loop compares it with "a missing target" to
  // choose that round.
  struct Case {
    const char* what;
    std::string name;
    bool folder;
    bool hard;
  };
  const Case cases[] = {
      {"the registry folder", registry, true, false},
      {"a hive", registry + "/HKEY_LOCAL_MACHINE.reg", false, false},
      {"a hive's lock", registry + "/HKEY_LOCAL_MACHINE.lock", false, false},
      {"a hive's lock with other names", registry + "/HKEY_LOCAL_MACHINE.lock", false, true},
      {"a hive's temporary file", registry + "/HKEY_LOCAL_MACHINE.reg.tmp", false, false},
      {"a hive's temporary file with other names", registry + "/HKEY_LOCAL_MACHINE.reg.tmp", false, true},
      {"a missing target", registry + "/HKEY_LOCAL_MACHINE.reg.tmp", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(registry);
    fs::remove_all(outside);
    // Gives each round a real hive and lock to replace, and a key for the refused delete to aim
    // at.
    RegCloseKey(Create(HKEY_LOCAL_MACHINE, "Software"));
    if (c.folder) {
      fs::create_directories(outside);
      // The true registry is moved away and linked back, so following the link would find a
      // working hive and change it.
      fs::rename(registry, outside + "/registry");
      fs::create_directory_symlink(outside + "/registry", registry);
    } else {
      WriteText(outside, "outside file");
      // A link cannot be made at a name that is taken. For the temporary file there is usually
      // nothing to remove, which is no error.
      fs::remove(c.name);
      if (c.hard) {
        // Both names now share one file, so there is no link to see at the path itself; only the
        // file's having other names gives it away, hence the different message below.
        fs::create_hard_link(outside, c.name);
      } else if (std::string(c.what) == "a missing target") {
        // The link now points to nothing. Opening it for writing would create the target, which
        // the snapshot below would show as a new entry.
        fs::remove(outside);
        fs::create_symlink(outside, c.name);
      } else {
        fs::create_symlink(outside, c.name);
      }
    }
    // Snapshot of what the link leads to: path and text for each entry of a folder, the text alone
    // for a file, and an empty list when nothing is there. It therefore catches new, changed and
    // vanished files alike.
    const auto outsideNow = [&] {
      std::vector<std::string> seen;
      if (fs::is_directory(outside)) {
        for (const auto& entry : fs::recursive_directory_iterator(outside)) {
          seen.push_back(entry.path().string() + "=" + (entry.is_regular_file() ? ReadText(entry.path()) : ""));
        }
      } else if (fs::exists(outside)) {
        seen.push_back(ReadText(outside));
      }
      return seen;
    };
    const std::vector<std::string> before = outsideNow();
    HKEY key = nullptr;
    EXPECT_EQ(static_cast<LONG>(ERROR_ACCESS_DENIED), RegCreateKeyExA(HKEY_LOCAL_MACHINE, kProductKey, 0, nullptr, 0,
                                                                      KEY_ALL_ACCESS, nullptr, &key, nullptr));
    // Deleting needs a write too, so it is refused like creating, although "Software" has no
    // subkeys and could otherwise go.
    EXPECT_EQ(static_cast<LONG>(ERROR_ACCESS_DENIED), RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software"));
    EXPECT_EQ(outsideNow(), before) << "nothing written where the link points";
    EXPECT_EQ(win::RegistryLinkProblem(), "The registry's file " + (c.folder ? registry : c.name) +
                                              (c.hard ? " is a file with other names (hard links), which would change with it."
                                                      : " is a symbolic link to another place."));
    // Takes away the link itself, not its target. In the folder round this frees the name, so the
    // real registry can be moved back.
    fs::remove(c.name);
    if (c.folder) fs::rename(outside + "/registry", registry);
  }
  fs::remove_all(registry);
  EXPECT_EQ(win::RegistryLinkProblem(), "");
  // What a writer that was ended left is no link: it is taken away and the change is made.
  RegCloseKey(Create(HKEY_LOCAL_MACHINE, "Software"));
  // An ordinary file with a single name, unlike the rounds above. Its text is no hive, so the open
  // at the end also shows that none of it got into the new one.
  WriteText(registry + "/HKEY_LOCAL_MACHINE.reg.tmp", "left by a writer that was ended");
  RegCloseKey(Create(HKEY_LOCAL_MACHINE, kProductKey));
  EXPECT_FALSE(fs::exists(registry + "/HKEY_LOCAL_MACHINE.reg.tmp"));
  HKEY key = nullptr;
  EXPECT_EQ(ERROR_SUCCESS, Open(HKEY_LOCAL_MACHINE, kProductKey, &key));
  RegCloseKey(key);
}

}  // namespace

// Handheld file queueing: the HotSync users as users.dat lists them, read defensively, and the
// files put into each user's install or card slot folder with the flag the HotSync Manager reads.
#include "installer/HandheldQueue.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>

#include "installer/RegistryText.h"
#include "tests/installer/InstallerFixture.h"

namespace {

namespace fs = std::filesystem;

// Both keys sit under the same parent key. Core supplies the data folder through its Path value,
// and the HotSync Manager key receives one Install value per user once a file is queued.
constexpr char kCore[] = "Software\\U.S. Robotics\\Pilot Desktop\\Core";
constexpr char kFlags[] = "Software\\U.S. Robotics\\Pilot Desktop\\HotSync Manager";
const std::string kData = "C:\\Palm";
const std::string kUsersDat = "C:\\Palm\\users.dat";

// Four bytes, lowest first: 123456 is 0x0001E240 and becomes 40 E2 01 00. The braces build the
// string from single characters, so zero bytes stay in it.
std::string U32(std::uint32_t value) {
  return {static_cast<char>(value), static_cast<char>(value >> 8), static_cast<char>(value >> 16),
          static_cast<char>(value >> 24)};
}

// One user record: id, length-prefixed name, length-prefixed folder name.
std::string Record(std::uint32_t id, const std::string& name, const std::string& folder) {
  // Each length is one byte with no terminator after the text, so Record(7, "Bob", "BobC") takes 4
  // + 1 + 3 + 1 + 4 = 13 bytes.
  return U32(id) + static_cast<char>(name.size()) + name + static_cast<char>(folder.size()) + folder;
}

// The explicit length is needed because the literal begins with zero bytes; without it the string
// would be empty.
const std::string kSeparator("\x00\x00\x01\x80", 4);

// users.dat with a count and the records, each record after the first placed after bytes Palm
// Desktop keeps there and the separator.
std::string UsersDat(std::uint16_t count, const std::vector<std::string>& records) {
  // The count is written as given and never derived from the records, so a case can claim more or
  // fewer users than the file holds.
  std::string bytes{static_cast<char>(count), static_cast<char>(count >> 8)};
  // Eleven filler bytes after the two of the count put the first record at offset 13.
  bytes += std::string(11, '\x07');
  for (std::size_t i = 0; i < records.size(); ++i) {
    // The two bytes ahead of the separator keep it from following the record directly, so a reader
    // has to look for it instead of assuming its place.
    if (i > 0) bytes += std::string("\x11\x22", 2) + kSeparator;
    bytes += records[i];
  }
  return bytes;
}

// What a test compares of a HotSyncUser; the selected flag is left out because ReadUsers checks it
// for each user.
struct User {
  std::uint32_t id;
  std::string name;
  std::string folder;
  bool operator==(const User&) const = default;
};

// Lets a failed comparison print users as id:name/folder.
std::ostream& operator<<(std::ostream& out, const User& user) {
  return out << user.id << ":" << user.name << "/" << user.folder;
}

// Each test starts with a Palm Desktop whose data folder is known, an empty flags key and one file
// to queue. Neither users.dat nor the users' folders are made here, so a test creates the ones it
// needs.
class HandheldQueueTest : public tv::test::InstallerFixture {
 protected:
  void SetUp() override {
    SetText(HKEY_CURRENT_USER, kCore, "Path", kData);
    CreateKey(HKEY_CURRENT_USER, kFlags);
    Write("C:\\Setup\\00000005", "database");
  }

  // Expects success even for a damaged file, since damage only shortens the list, and expects each
  // user to come back selected.
  std::vector<User> ReadUsers() {
    std::vector<HotSyncUser> users;
    EXPECT_EQ(ReadHotSyncUsers(&users), kHandheldOk);
    std::vector<User> read;
    for (const HotSyncUser& user : users) {
      EXPECT_TRUE(user.selected);
      read.push_back({user.id, user.name, user.folder});
    }
    return read;
  }

  static std::vector<HotSyncUser> Users() {
    return {{123456, "Ann", "AnnB", true}, {7, "Bob", "BobC", true}};
  }
};

// A damaged or short file is no error: the users read whole before the damage are kept, and a user
// with an unusable name or folder is skipped without ending the reading.
TEST_F(HandheldQueueTest, UsersAreReadAsFarAsTheFileHoldsThemWhole) {
  const std::string ann = Record(123456, "Ann", "AnnB");
  const std::string bob = Record(7, "Bob", "BobC");
  const std::string cleo = Record(9, "Cleo", "CleoD");
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<User> users;
  };
  // The two-user file is 45 bytes long and its last record 13. Cutting 7 bytes leaves that record
  // its id, its length byte and the "B" of "Bob"; cutting 1 leaves the folder name a character
  // short of its length. Either way only Ann remains.
  const std::vector<Case> cases = {
      {"two users", UsersDat(2, {ann, bob}), {{123456, "Ann", "AnnB"}, {7, "Bob", "BobC"}}},
      {"no user", UsersDat(0, {}), {}},
      {"the count is what is read", UsersDat(1, {ann, bob}), {{123456, "Ann", "AnnB"}}},
      {"no separator after the first user", UsersDat(2, {ann}) + std::string(8, '\0'), {{123456, "Ann", "AnnB"}}},
      {"the last record cut in its name", UsersDat(2, {ann, bob}).substr(0, UsersDat(2, {ann, bob}).size() - 7),
       {{123456, "Ann", "AnnB"}}},
      {"the last record cut in its folder name", UsersDat(2, {ann, bob}).substr(0, UsersDat(2, {ann, bob}).size() - 1),
       {{123456, "Ann", "AnnB"}}},
      {"a length byte past the end", UsersDat(1, {U32(1) + "\x7f" + "Ann"}), {}},
      {"shorter than the first record", std::string("\x02\x00\x07\x07", 4), {}},
      {"shorter than the count", std::string("\x02", 1), {}},
      {"a name of 21 characters is passed over",
       UsersDat(3, {ann, Record(8, std::string(21, 'n'), "Long"), cleo}),
       {{123456, "Ann", "AnnB"}, {9, "Cleo", "CleoD"}}},
      {"a name of 20 characters fits", UsersDat(1, {Record(8, std::string(20, 'n'), "Long")}),
       {{8, std::string(20, 'n'), "Long"}}},
      {"folder names that do not fit or lead elsewhere are passed over",
       UsersDat(7, {Record(1, "A", "Folder78"), Record(2, "B", ".."), Record(3, "C", "..\\x"), Record(4, "D", "a\\b"),
                    Record(5, "E", "a/b"), Record(6, "F", ""), cleo}),
       {{9, "Cleo", "CleoD"}}},
      {"a name with a separator is passed over", UsersDat(2, {Record(1, "A\\B", "AB"), cleo}), {{9, "Cleo", "CleoD"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write(kUsersDat, c.bytes);
    EXPECT_EQ(ReadUsers(), c.users);
  }
}

TEST_F(HandheldQueueTest, UsersCannotBeReadWithoutPalmDesktopOrItsFile) {
  // Starts with two users so that a failed read that cleared or replaced the list would show.
  std::vector<HotSyncUser> users = Users();
  EXPECT_EQ(ReadHotSyncUsers(&users), kHandheldUsersUnopenable);
  EXPECT_EQ(users.size(), 2u) << "the list is handed out only on success";

  // Palm Desktop holds its file: it is read without sharing.
  Write(kUsersDat, UsersDat(0, {}));
  // The exclusive lock plays the other program's open file. The file itself is well formed by now,
  // so only the lock can make the read fail; LOCK_NB keeps the test from hanging.
  const int held = open(Native(kUsersDat).c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(ReadHotSyncUsers(&users), kHandheldUsersUnopenable);
  // Closing the only descriptor drops the lock, so the codes expected below come from the registry
  // alone.
  close(held);

  SetText(HKEY_CURRENT_USER, kCore, "Path", "");
  EXPECT_EQ(ReadHotSyncUsers(&users), kHandheldNoDataFolder);
  // The two subkeys go before their parent, because a key that still has subkeys may refuse
  // deletion.
  ASSERT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, kFlags), ERROR_SUCCESS);
  ASSERT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, kCore), ERROR_SUCCESS);
  ASSERT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\U.S. Robotics\\Pilot Desktop"), ERROR_SUCCESS);
  EXPECT_EQ(ReadHotSyncUsers(&users), kHandheldNoPalmDesktop);
}

// Only Bob has a card slot folder. Type 2 uses it when it exists and otherwise falls back to
// Install, as for Ann; type 0 goes to Install even for Bob. An empty name takes the source file's
// own name.
TEST_F(HandheldQueueTest, AFileGoesToTheFolderItsCardTypeNamesAndRaisesTheUsersFlag) {
  fs::create_directories(Native("C:\\Palm\\BobC\\CardInst\\Slot1"));
  struct Case {
    // An index into Users(), not a user id: 0 is Ann, 1 is Bob.
    std::size_t user;
    int cardType;
    const char* name;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {0, 0, "FoodDB.pdb", "C:\\Palm\\AnnB\\Install\\FoodDB.pdb"},
      {0, 2, "ExerDB.pdb", "C:\\Palm\\AnnB\\Install\\ExerDB.pdb"},
      {1, 2, "FoodDB.pdb", "C:\\Palm\\BobC\\CardInst\\Slot1\\FoodDB.pdb"},
      {1, 1, "ExerDB.pdb", "C:\\Palm\\BobC\\CardInst\\Slot1\\ExerDB.pdb"},
      {1, 0, "", "C:\\Palm\\BobC\\Install\\00000005"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(QueueFile(Users(), c.user, "C:\\Setup\\00000005", c.name, c.cardType), kHandheldOk);
    EXPECT_EQ(Read(c.expected), "database");
  }
  // The value's name is "Install" followed by the user's id. Ann got two files and Bob three, yet
  // both values are 5, so the value does not count files.
  EXPECT_EQ(ReadRegistryDword(HKEY_CURRENT_USER, kFlags, "Install123456"), std::optional<std::uint32_t>(5));
  EXPECT_EQ(ReadRegistryDword(HKEY_CURRENT_USER, kFlags, "Install7"), std::optional<std::uint32_t>(5));
}

TEST_F(HandheldQueueTest, AFileThatCannotBeQueuedSaysWhy) {
  const std::vector<HotSyncUser> users = Users();
  const std::string source = "C:\\Setup\\00000005";
  // Card type 1 wants a card slot folder, which Ann has not.
  fs::create_directories(Native("C:\\Palm\\AnnB"));
  // The same obstacle has two codes: the folder test names the missing destination, while queueing
  // reports a failed copy.
  EXPECT_EQ(TestUserFolder(users, 0, source, "x.pdb", 1), kHandheldNoDestination);
  EXPECT_EQ(QueueFile(users, 0, source, "x.pdb", 1), kHandheldCopyFailed);
  EXPECT_EQ(TestUserFolder(users, 0, source, "x.pdb", 5), kHandheldNoDestination);
  EXPECT_EQ(QueueFile(users, 0, source, "x.pdb", 5), kHandheldCopyFailed);
  // Followed from Install, this name would land in Ann's own folder, which is where the file is
  // looked for below.
  EXPECT_EQ(QueueFile(users, 0, source, "..\\x.pdb", 0), kHandheldCopyFailed);
  EXPECT_EQ(QueueFile(users, 0, "C:\\Setup\\missing", "x.pdb", 0), kHandheldCopyFailed);
  EXPECT_FALSE(Exists("C:\\Palm\\AnnB\\x.pdb"));
  // None of the failed calls may leave the flag behind, so it must not be raised before the copy
  // has succeeded.
  EXPECT_FALSE(ReadRegistryDword(HKEY_CURRENT_USER, kFlags, "Install123456"));

  // The test of card type 0 makes the Install folder, but only its last level.
  EXPECT_EQ(TestUserFolder(users, 0, source, "x.pdb", 0), kHandheldOk);
  EXPECT_TRUE(fs::is_directory(Native("C:\\Palm\\AnnB\\Install")));
  // Bob's own folder is missing, so Install would need two new levels; the test gives up and
  // leaves nothing behind.
  EXPECT_EQ(TestUserFolder(users, 1, source, "x.pdb", 0), kHandheldNoDestination);
  EXPECT_FALSE(Exists("C:\\Palm\\BobC"));

  // Index 2 is one past the last user. An empty list and an empty source path share this code.
  EXPECT_EQ(QueueFile(users, 2, source, "x.pdb", 0), kHandheldNoUser);
  EXPECT_EQ(QueueFile({}, 0, source, "x.pdb", 0), kHandheldNoUser);
  EXPECT_EQ(QueueFile(users, 0, "", "x.pdb", 0), kHandheldNoUser);
  // Ann's Install folder and the source both exist by now, so the missing key is the only thing
  // left to fail.
  ASSERT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, kFlags), ERROR_SUCCESS);
  EXPECT_EQ(QueueFile(users, 0, source, "x.pdb", 0), kHandheldNoHotSyncKey);
  EXPECT_EQ(TestUserFolder(users, 0, source, "x.pdb", 0), kHandheldNoHotSyncKey);
}

}  // namespace

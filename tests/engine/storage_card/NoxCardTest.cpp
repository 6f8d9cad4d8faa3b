// The engine's folders on the expansion card and the search for its files, over the stand-in card.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/NoxCard.h"
#include "engine/NoxEnvironment.h"
#include "platform/palm/Vfs.h"
#include "tests/engine/storage/ZpoTestFiles.h"
#include "tests/support/ScopedPrefix.h"

namespace {

constexpr const char* kAppFolder = "/PALM/Programs/Trimvantage/";

class NoxCardTest : public ::testing::Test {
 protected:
  // Mounted cards belong to palm::vfs rather than to the fixture, so they are taken away here,
  // before prefix_ is destroyed.
  void TearDown() override { palm::vfs::UnmountAll(); }

  // Makes the folders in the order given, so a parent has to stand before its child. A failed
  // ASSERT returns only from this helper; the test itself goes on with the failure recorded.
  static void MakeFolders(std::uint16_t volume, const std::vector<std::string>& folders) {
    for (const std::string& folder : folders) ASSERT_EQ(VFSDirCreate(volume, folder.c_str()), VFS_ERR_NONE) << folder;
  }
  static void MakeFile(std::uint16_t volume, const std::string& path) {
    ASSERT_EQ(VFSFileCreate(volume, path.c_str()), VFS_ERR_NONE) << path;
  }
  // A card with the application folder made.
  static std::uint16_t AppCard(const char* user) {
    const std::uint16_t volume = palm::vfs::MountCard(user);
    EXPECT_NE(volume, 0);
    MakeFolders(volume, {"/PALM", "/PALM/Programs", "/PALM/Programs/Trimvantage"});
    return volume;
  }
  // Fills the whole buffer with 'x' before the text goes in, so the bytes behind the terminator
  // are not zero: a slash added without a new terminator would run on into the x's and fail the
  // STREQ checks. The text must be shorter than NOX_CARD_PATH_SIZE.
  static void SetPath(char* path, const char* text) {
    std::memset(path, 'x', NOX_CARD_PATH_SIZE);
    std::strcpy(path, text);
  }
  static bool FolderExists(std::uint16_t volume, const char* path) {
    VfsFileRef ref = 0;
    if (VFSFileOpen(volume, path, VFS_MODE_READ, &ref) != VFS_ERR_NONE) return false;
    VFSFileClose(ref);
    return true;
  }

  tv::test::ScopedPrefix prefix_;
};

TEST_F(NoxCardTest, MakesTheMissingFoldersAndKeepsTheVolume) {
  CNoxEnvironment env("Trimvantage", tv::test::kCreator, true);
  EXPECT_EQ(env.CreateCardFolders(), 0) << "no card yet";
  EXPECT_EQ(env.GetCardVolume(), 0);

  const std::uint16_t volume = palm::vfs::MountCard("Ann");
  // Only the top level is there, so the call below has two levels to make, Programs and then
  // Trimvantage.
  MakeFolders(volume, {"/PALM"});
  EXPECT_EQ(env.CreateCardFolders(), 1);
  EXPECT_EQ(env.GetCardVolume(), volume);
  EXPECT_TRUE(FolderExists(volume, "/PALM/Programs"));
  EXPECT_TRUE(FolderExists(volume, kAppFolder));

  // A volume already known is taken as it is, card or no card.
  palm::vfs::UnmountAll();
  EXPECT_EQ(env.CreateCardFolders(), 1);
  std::uint16_t unknown = 0;
  EXPECT_EQ(NoxMakeCardFolders(nullptr, &unknown), 0);
  EXPECT_EQ(unknown, 0);
}

TEST_F(NoxCardTest, CountsAndListsByExtensionDownTheFolders) {
  const std::uint16_t volume = AppCard("Ann");
  const std::string app = kAppFolder;
  MakeFolders(volume, {app + "Plans", app + "Plans/2026"});
  // Four of the seven match: case does not matter (USERS.DAT), but a name that is only the
  // extension (.dat) does not count, nor does one without the dot (dat).
  for (const std::string file : {"FoodDB.dat", "USERS.DAT", ".dat", "notes.txt", "dat", "Plans/Daily.dat",
                                 "Plans/2026/A23456789012345678901234567890123456.dat"}) {
    MakeFile(volume, app + file);
  }

  char path[NOX_CARD_PATH_SIZE];
  SetPath(path, "/PALM/Programs/Trimvantage");
  EXPECT_EQ(NoxCountCardFiles(volume, path, ".dat"), 4);
  EXPECT_STREQ(path, kAppFolder) << "the path is given back with its slash";

  std::vector<NOX_CARDFILE> entries(8);
  // Goes in as the capacity of the array and comes out as the number of entries filled.
  int found = 8;
  EXPECT_EQ(NoxListCardFiles(volume, path, ".dat", &found, entries.data()), 1);
  ASSERT_EQ(found, 4);
  EXPECT_STREQ(path, kAppFolder);
  struct Expected {
    const char* name;
    std::string path;
  };
  // A name loses its extension and is cut to 31 characters, here from 36, while the path keeps the
  // file's name whole.
  const Expected expected[] = {
      {"FoodDB", app + "FoodDB.dat"},
      {"A234567890123456789012345678901", app + "Plans/2026/A23456789012345678901234567890123456.dat"},
      {"Daily", app + "Plans/Daily.dat"},
      {"USERS", app + "USERS.DAT"},
  };
  std::vector<std::string> names;
  for (int i = 0; i < found; ++i) names.emplace_back(entries[i].name);
  // Entries are looked up by name, so the test does not depend on the order of the walk.
  for (const Expected& e : expected) {
    const auto it = std::find(names.begin(), names.end(), e.name);
    ASSERT_NE(it, names.end()) << e.name;
    const NOX_CARDFILE& entry = entries[it - names.begin()];
    EXPECT_EQ(entry.path, e.path);
    EXPECT_EQ(entry.volume, volume);
  }

  // A full capacity ends the walk, subfolders included.
  found = 2;
  std::vector<NOX_CARDFILE> two(2);
  // Four files match but the array has room for two; the call still answers 1, so the result alone
  // does not tell a caller that the list was cut short.
  EXPECT_EQ(NoxListCardFiles(volume, path, ".dat", &found, two.data()), 1);
  EXPECT_EQ(found, 2);
}

TEST_F(NoxCardTest, PathsThatDoNotFitAreSkippedNeverWrittenPast) {
  const std::uint16_t volume = AppCard("Ann");
  const std::string app = kAppFolder;
  // 27 characters of folder: a name of 48 characters makes a full path of 75 + ".dat" = 79, the
  // most an entry holds; one more character is too long for an entry.
  const std::string fits(48, 'f');
  const std::string tooLongForEntry(49, 'e');
  // With the folder and extension this makes 27 + 110 + 4 = 141 characters, and 146 inside Deep.
  const std::string tooLongForPath(110, 'p');
  MakeFolders(volume, {app + "Deep"});
  for (const std::string& name : {fits, tooLongForEntry, tooLongForPath, std::string("Deep/") + tooLongForPath}) {
    MakeFile(volume, app + name + ".dat");
  }

  char path[NOX_CARD_PATH_SIZE];
  SetPath(path, kAppFolder);
  EXPECT_EQ(NoxCountCardFiles(volume, path, ".dat"), 1);
  NOX_CARDFILE entries[4];
  // A known pattern in every byte lets the check on entries[1] see a write past the one entry
  // found.
  std::memset(entries, 0x5A, sizeof entries);
  int found = 4;
  NoxListCardFiles(volume, path, ".dat", &found, entries);
  ASSERT_EQ(found, 1);
  EXPECT_EQ(std::string(entries[0].path), app + fits + ".dat");
  EXPECT_EQ(std::string(entries[0].name), std::string(31, 'f'));
  EXPECT_EQ(entries[1].path[0], 0x5A) << "nothing beyond the found entries";
  // The walk has been offered an overlong name inside Deep as well, and the caller's path must
  // still come back as it was.
  EXPECT_STREQ(path, kAppFolder);

  // A folder path that leaves no room for a name, or holds no terminator, finds nothing.
  std::memset(path, 'a', NOX_CARD_PATH_SIZE);
  path[0] = '/';
  EXPECT_EQ(NoxCountCardFiles(volume, path, ".dat"), 0);
  // Now the text ends, but only at the last byte, so there is no room left even for a slash.
  path[NOX_CARD_PATH_SIZE - 1] = '\0';
  EXPECT_EQ(NoxCountCardFiles(volume, path, ".dat"), 0);
}

TEST_F(NoxCardTest, FindsOverEveryVolume) {
  const std::uint16_t ann = AppCard("Ann");
  const std::uint16_t bob = AppCard("Bob");
  MakeFile(ann, std::string(kAppFolder) + "FoodDB.dat");
  MakeFile(bob, std::string(kAppFolder) + "ExerDB.dat");
  MakeFile(bob, std::string(kAppFolder) + "UserDB.dat");

  char path[NOX_CARD_PATH_SIZE];
  SetPath(path, kAppFolder);
  int count = -1;
  std::vector<NOX_CARDFILE> entries;
  ASSERT_TRUE(NoxFindCardFiles(path, ".dat", &count, &entries));
  ASSERT_EQ(count, 3);
  ASSERT_EQ(entries.size(), 3u);
  // Volumes are searched in the order they were mounted here, so Ann's one file comes before Bob's
  // two.
  EXPECT_STREQ(entries[0].name, "FoodDB");
  EXPECT_EQ(entries[0].volume, ann);
  EXPECT_STREQ(entries[1].name, "ExerDB");
  EXPECT_EQ(entries[1].volume, bob);
  EXPECT_EQ(entries[2].volume, bob);

  // Without a path each volume's default folder for the type is searched.
  MakeFolders(bob, {"/PALM/Launcher"});
  MakeFile(bob, "/PALM/Launcher/Game.dat");
  SetPath(path, "");
  ASSERT_TRUE(NoxFindCardFiles(path, ".dat", &count, &entries));
  // Only Game.dat is found: the three files in the application folders lie outside the default
  // folder, and Ann's card, where no Launcher folder was made, does not make the search fail.
  ASSERT_EQ(count, 1);
  EXPECT_STREQ(entries[0].path, "/PALM/Launcher/Game.dat");

  SetPath(path, "/PALM/Launcher/");
  // entries still holds the result of the search before, so finding it empty shows that a search
  // without a match clears it along with the count.
  EXPECT_FALSE(NoxFindCardFiles(path, ".pdb", &count, &entries));
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(entries.empty());
}

}  // namespace

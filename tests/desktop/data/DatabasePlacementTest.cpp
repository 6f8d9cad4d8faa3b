// Databases put in place of the live ones, all or none: whatever state a stopped placement or a
// stopped undoing of it left, the next open settles it from the record, and a record or a folder
// it cannot trust changes nothing.
#include "desktop/data/DatabasePlacement.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>

#include "platform/win/SyncRunLock.h"
#include "tests/desktop/data/DataManagerTestFixture.h"
#include "tests/support/StoppedImport.h"
#include "tests/support/TempDir.h"

namespace tv::test {
namespace {

// A placement of UserDB.wde, which had a live database, and DailyDB3.wde, which had none; in the
// tests below the built databases hold "new" and the earlier one "old".
constexpr char kBuilt[] = "new";

using Layout = std::map<std::string, std::string>;

class DatabasePlacementTest : public DataLayerTest {
 protected:
  void Put(const std::string& name, const std::string& bytes) const {
    std::ofstream(DataFile(name), std::ios::binary | std::ios::trunc) << bytes;
  }
  // The files of the data folder and their bytes.
  std::map<std::string, std::string> Files() const { return FolderSnapshot(DataFile("")); }

  // An entry of a record for the database built as `bytes`.
  std::string Entry(const char* word, const std::string& name, const std::string& bytes) const {
    const std::string scratch = prefix_.file("drive_c/scratch");
    std::ofstream(scratch, std::ios::binary | std::ios::trunc) << bytes;
    const std::string entry = PlacementEntry(word, name, scratch);
    std::filesystem::remove(scratch);
    return entry;
  }
  static std::string Record(const std::vector<std::string>& entries) { return PlacementRecord(entries); }
  // Settles a folder of exactly `files` and `record`, which must be refused with nothing changed;
  // the refusal's sentence.
  std::string Refusal(const Layout& files, const std::string& record) {
    std::filesystem::remove_all(DataFile(""));
    std::filesystem::create_directories(DataFile(""));
    for (const auto& [name, bytes] : files) Put(name, bytes);
    Put("Import.placement", record);
    const auto before = Files();
    std::string error;
    EXPECT_FALSE(RecoverPlacement(kFolder, &error));
    EXPECT_EQ(Files(), before);
    return error;
  }
  std::string TwoDatabases() const { return Record({Entry("aside", "UserDB.wde", kBuilt), Entry("new", "DailyDB3.wde", kBuilt)}); }
};

// Layouts of the files along a placement and along its undoing, each with the record still there.
TEST_F(DatabasePlacementTest, EveryStateAStoppedPlacementLeavesEndsAllOldOrAllNew) {
  struct Case {
    const char* when;
    Layout files;
    bool imported;
  };
  const Case cases[] = {
      {"nothing moved yet", {{"UserDB.wde", "old"}, {"UserDB.wde.importing", "new"}, {"DailyDB3.wde.importing", "new"}}, false},
      {"the live one aside", {{"UserDB.wde.before-import", "old"}, {"UserDB.wde.importing", "new"}, {"DailyDB3.wde.importing", "new"}}, false},
      {"one in place", {{"UserDB.wde.before-import", "old"}, {"UserDB.wde", "new"}, {"DailyDB3.wde.importing", "new"}}, false},
      {"undoing: the first taken back", {{"UserDB.wde.before-import", "old"}, {"UserDB.wde.importing", "new"}, {"DailyDB3.wde", "new"}}, false},
      {"undoing: a built one removed", {{"UserDB.wde", "old"}, {"DailyDB3.wde.importing", "new"}}, false},
      {"undoing: every built one removed", {{"UserDB.wde", "old"}}, false},
      {"every one in place", {{"UserDB.wde.before-import", "old"}, {"UserDB.wde", "new"}, {"DailyDB3.wde", "new"}}, true},
      {"finishing: the earlier one removed", {{"UserDB.wde", "new"}, {"DailyDB3.wde", "new"}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.when);
    std::filesystem::remove_all(DataFile(""));
    std::filesystem::create_directories(DataFile(""));
    for (const auto& [name, bytes] : c.files) Put(name, bytes);
    Put("Import.placement", TwoDatabases());
    std::string error;
    ASSERT_TRUE(RecoverPlacement(kFolder, &error)) << error;
    const Layout expected = c.imported ? Layout{{"UserDB.wde", "new"}, {"DailyDB3.wde", "new"}} : Layout{{"UserDB.wde", "old"}};
    EXPECT_EQ(Files(), expected);
  }
}

TEST_F(DatabasePlacementTest, ARecordItCannotTrustChangesNothingAndIsNamed) {
  const std::string header = "Trimvantage placement 1\n";
  const std::string user = Entry("aside", "UserDB.wde", kBuilt);
  struct Case {
    std::string record;
    const char* reason;
  };
  const Case cases[] = {
      {"", "it is cut off"},
      {"Trimvantage placement 2\n" + user + "end\n", "it does not begin as a placement record"},
      {header + user, "it is cut off"},
      {header + user + "end", "line 3 has no end"},
      {header + "end\n", "it names no database"},
      {header + user + "end\n" + Entry("new", "DailyDB3.wde", kBuilt), "line 4 follows the end"},
      {header + "moved UserDB.wde 3 0000000000000000\nend\n", "line 2 names no database of the program"},
      {header + "aside \nend\n", "line 2 names no database of the program"},
      {header + "aside ..\nend\n", "line 2 names no database of the program"},
      {header + "aside ..\\UserDB.wde\nend\n", "line 2 names no database of the program"},
      {header + "aside User\rDB.wde\nend\n", "line 2 names no database of the program"},
      {header + user + "new USERDB.wde 3 0000000000000000\nend\n", "line 3 names no database of the program"},
      {header + user + user + "end\n", "line 3 names UserDB.wde again"},
      // A record of an earlier build, which kept no size and checksum.
      {header + "aside UserDB.wde\nend\n", "line 2 does not give the size and checksum of the database the import built"},
      {header + "aside UserDB.wde 3\nend\n", "line 2 does not give the size and checksum of the database the import built"},
      {header + "aside UserDB.wde 3 00000000000000zz\nend\n",
       "line 2 does not give the size and checksum of the database the import built"},
      {header + "aside UserDB.wde 99999999999999999999 0000000000000000\nend\n",
       "line 2 does not give the size and checksum of the database the import built"},
      {std::string(2 << 20, 'x'), "it is larger than any placement record"},
  };
  // Only the earlier database aside: a record that names it would bring it back.
  Put("UserDB.wde.before-import", "old");
  Put("UserDB.wde.importing", "new");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    Put("Import.placement", c.record);
    const auto before = Files();
    std::string error;
    EXPECT_FALSE(RecoverPlacement(kFolder, &error));
    EXPECT_NE(error.find("\"C:\\Data\\Import.placement\" cannot be used: " + std::string(c.reason) + "."),
              std::string::npos)
        << error;
    EXPECT_EQ(Files(), before);
  }

  // The program's start stops there too, before it makes a database anew in place of the one aside.
  const auto before = Files();
  CDataManager manager(kFolder);
  EXPECT_NE(manager.OpenDatabases(), NOX_OK);
  EXPECT_NE(manager.PlacementText.find("C:\\Data\\Import.placement"), std::string::npos) << manager.PlacementText;
  EXPECT_EQ(manager.FailedDatabase, "C:\\Data\\Import.placement");
  EXPECT_FALSE(manager.UserDatabase.Database.IsOpen());
  EXPECT_EQ(Files(), before);
}

// Files in no state a placement leaves: an earlier database that is gone, or a database of the
// name beside both copies. Nothing is guessed; each odd database is named.
TEST_F(DatabasePlacementTest, FilesThatDoNotMatchTheRecordChangeNothing) {
  const Layout layouts[] = {
      {{"UserDB.wde.importing", "new"}, {"DailyDB3.wde.importing", "new"}},
      {{"UserDB.wde", "?"}, {"UserDB.wde.before-import", "old"}, {"UserDB.wde.importing", "new"}, {"DailyDB3.wde.importing", "new"}},
      {{"UserDB.wde", "old"}, {"UserDB.wde.importing", "new"}, {"DailyDB3.wde", "?"}, {"DailyDB3.wde.importing", "new"}},
      {{"DailyDB3.wde", "new"}},
  };
  for (const Layout& layout : layouts) {
    const std::string error = Refusal(layout, TwoDatabases());
    EXPECT_NE(error.find("\"C:\\Data\\Import.placement\" does not match the files of the folder"), std::string::npos)
        << error;
  }
}

// Records no import of these databases wrote, found beside the program's files (the data folder is
// the program's folder): each would have moved or removed a file the import never built. Each is
// refused, named, and every file of the folder stays as it was, at the program's start too.
TEST_F(DatabasePlacementTest, HostileRecordsLeaveEveryFileAsItWas) {
  const Layout folder = {{"UserDB.wde", "the user's database"},
                         {"DailyDB1.wde", "a plan's days"},
                         {"FoodDB.wde", "the food catalogue"},
                         {"Trimvantage", "the program"},
                         {"install.log", "the install log"}};
  struct Case {
    const char* what;
    Layout planted;  // beside the folder's own files
    std::vector<std::string> entries;
    const char* said;
  };
  const std::string empty;
  const Case cases[] = {
      {"a plan's database taken for a new one, beside a built file of another",
       {{"DailyDB2.wde.importing", empty}},
       {Entry("new", "DailyDB1.wde", "a plan's day"), Entry("new", "DailyDB2.wde", empty)},
       "DailyDB1.wde is not the database the import built"},
      {"a planted earlier database to put in place of the live one",
       {{"UserDB.wde.before-import", "planted"}, {"DailyDB2.wde.importing", empty}},
       {Entry("aside", "UserDB.wde", kBuilt), Entry("new", "DailyDB2.wde", empty)},
       "UserDB.wde is not the database the import built"},
      {"a finished placement that would remove the only copy of an earlier database",
       {{"FoodDB.wde.before-import", "the only copy"}},
       {Entry("aside", "FoodDB.wde", kBuilt)},
       "FoodDB.wde is not the database the import built"},
      {"a built file that is not the one the record describes",
       {{"DailyDB2.wde.importing", "other bytes"}},
       {Entry("new", "DailyDB2.wde", kBuilt)},
       "DailyDB2.wde.importing is not the database the import built"},
      // Names of other files of the folder, even with their own size and checksum.
      {"the program file", {{"DailyDB2.wde.importing", empty}},
       {Entry("new", "Trimvantage", "the program"), Entry("new", "DailyDB2.wde", empty)},
       "line 2 names no database of the program"},
      {"the install log", {{"install.log.before-import", "planted"}, {"DailyDB2.wde.importing", empty}},
       {Entry("aside", "install.log", "the install log"), Entry("new", "DailyDB2.wde", empty)},
       "line 2 names no database of the program"},
      {"a database of another name", {{"Extras.wde.importing", empty}}, {Entry("new", "Extras.wde", empty)},
       "line 2 names no database of the program"},
      {"the user database without its size and checksum",
       {{"UserDB.wde.before-import", "planted"}, {"DailyDB2.wde.importing", empty}},
       {"aside UserDB.wde\n", Entry("new", "DailyDB2.wde", empty)},
       "line 2 does not give the size and checksum"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Layout files = folder;
    files.insert(c.planted.begin(), c.planted.end());
    const std::string error = Refusal(files, Record(c.entries));
    EXPECT_NE(error.find("\"C:\\Data\\Import.placement\""), std::string::npos) << error;
    EXPECT_NE(error.find(c.said), std::string::npos) << error;
    const auto before = Files();
    CDataManager manager(kFolder);
    EXPECT_NE(manager.OpenDatabases(), NOX_OK);
    EXPECT_NE(manager.PlacementText.find(c.said), std::string::npos) << manager.PlacementText;
    EXPECT_EQ(Files(), before);
  }
}

// Without a record, what a run stopped before its placement built is removed: its built files, the
// engine's files they were created under, the journals of both (a run killed as it removed the
// journal of a finished creation leaves one) and its record not yet in place; no other file, a
// name ending in ".importing" that no import of the program makes among them. An earlier database
// set aside by a run of an older build stays, and a placement that would write over it is refused.
TEST_F(DatabasePlacementTest, WithoutARecordOnlyTheImportsOwnFilesGoAndAnEarlierDatabaseAsideIsKept) {
  const Layout kept = {{"UserDB.wde", "live"},
                       {"UserDB.wde.before-import", "the only copy"},
                       {"notes.importing", "the user's"},
                       {"Trimvantage.importing", "the user's"},
                       {"Extras.wde.importing", "the user's"},
                       {"DailyDB01.wde.importing", "the user's"},
                       {"FoodDB.wde.importing.tmp", "the user's"},
                       {"FoodDB.wde.importing.x-1.tmp", "the user's"}};
  for (const auto& [name, bytes] : kept) Put(name, bytes);
  Put("DailyDB1.wde.importing", "built");
  Put("DailyDB1.wde.importing-journal", "its journal");
  Put("FoodDB.wde.importing-journal", "the journal of one removed");
  Put("DailyDB2.wde.importing.4242-1.tmp", "being built");
  Put("DailyDB2.wde.importing.4242-2.tmp-journal", "the journal of a finished creation");
  Put("Import.placement.tmp", "Trimvantage placement 1\n");
  std::string error;
  ASSERT_TRUE(RecoverPlacement(kFolder, &error)) << error;
  EXPECT_EQ(Files(), kept);

  Put("UserDB.wde.importing", "built");
  std::vector<std::string> failures;
  EXPECT_EQ(PlaceBuiltDatabases(kFolder, {"UserDB.wde"}, &failures), Placement::kUndone);
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].rfind("C:\\Data\\UserDB.wde.before-import: an earlier database waits under this name", 0), 0u)
      << failures[0];
  EXPECT_EQ(Bytes("UserDB.wde"), "live");
  EXPECT_EQ(Bytes("UserDB.wde.before-import"), "the only copy");
}

// An import holds the folder's sync lock from before it builds its databases until they are in
// place, and a sync for its whole run: a start in that time would remove the import's built files
// (or settle its record) and hold databases the sync is about to merge. It is refused before it
// changes anything, and settles what a stopped import left only while it holds the lock itself,
// which it leaves no file of.
TEST_F(DatabasePlacementTest, TheStartIsRefusedWhileAnImportOrSyncHoldsTheFolder) {
  MakeFoodDB();
  MakeExerDB();
  struct Case {
    const char* what;
    bool record;
    bool heldElsewhere;
  };
  const Case cases[] = {
      {"an import putting its databases in place", true, true},
      {"a stopped import's record", true, false},
      {"an import building its databases, or a sync", false, true},
      {"a stopped import's built file", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A record of a finished placement, else a built file.
    Put(c.record ? "DailyDB3.wde" : "DailyDB3.wde.importing", kBuilt);
    if (c.record) Put("Import.placement", Record({Entry("new", "DailyDB3.wde", kBuilt)}));
    std::optional<SyncRunLock> other;
    if (c.heldElsewhere) {
      other.emplace(kFolder);
      ASSERT_TRUE(other->Held());
    }
    const auto before = Files();
    CDataManager manager(kFolder);
    EXPECT_EQ(manager.DatabasesHeldElsewhere(), c.heldElsewhere);
    const NOX_ERR err = manager.OpenDatabases();
    if (c.heldElsewhere) {
      EXPECT_EQ(err, NOX_ERR_OPEN_DB);
      const char* busy =
          "An import or a synchronization of Trimvantage is running on these databases. Start Trimvantage again "
          "when it has ended.";
      EXPECT_STREQ(manager.ErrorText, busy);
      EXPECT_EQ(manager.PlacementText, busy);
      EXPECT_FALSE(manager.UserDatabase.Database.IsOpen());
      EXPECT_EQ(Files(), before);
      continue;
    }
    EXPECT_EQ(err, NOX_OK) << manager.PlacementText << manager.ErrorText;
    EXPECT_EQ(Exists("DailyDB3.wde"), c.record);
    EXPECT_FALSE(Exists("Import.placement"));
    EXPECT_FALSE(Exists("DailyDB3.wde.importing"));
    EXPECT_FALSE(Exists("Sync.lck"));
    std::filesystem::remove(DataFile("DailyDB3.wde"));
  }
}

}  // namespace
}  // namespace tv::test

// Databases put in place of the live ones, all or none: whatever state a stopped placement or a
// stopped undoing of it left, the next open settles it from the record, and a record or a folder
// it cannot trust changes nothing.
#include "desktop/data/DatabasePlacement.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>

#include "desktop/data/DatabasePair.h"
#include "tests/desktop/data/DataManagerTestFixture.h"
#include "tests/support/TempDir.h"

namespace tv::test {
namespace {

// The record of a placement of UserDB.wde, which had a live database, and Extras.wde, which had
// none.
constexpr char kRecord[] = "Trimvantage placement 1\naside UserDB.wde\nnew Extras.wde\nend\n";

class DatabasePlacementTest : public DataLayerTest {
 protected:
  void Put(const std::string& name, const std::string& bytes) const {
    std::ofstream(DataFile(name), std::ios::binary | std::ios::trunc) << bytes;
  }
  // The files of the data folder and their bytes.
  std::map<std::string, std::string> Files() const { return FolderSnapshot(DataFile("")); }
};

// Layouts of the files along a placement and along its undoing, each with the record still there.
TEST_F(DatabasePlacementTest, EveryStateAStoppedPlacementLeavesEndsAllOldOrAllNew) {
  using Layout = std::map<std::string, std::string>;
  struct Case {
    const char* when;
    Layout files;
    bool imported;
  };
  const Case cases[] = {
      {"nothing moved yet", {{"UserDB.wde", "old"}, {"UserDB.wde.importing", "new"}, {"Extras.wde.importing", "new"}}, false},
      {"the live one aside", {{"UserDB.wde.before-import", "old"}, {"UserDB.wde.importing", "new"}, {"Extras.wde.importing", "new"}}, false},
      {"one in place", {{"UserDB.wde.before-import", "old"}, {"UserDB.wde", "new"}, {"Extras.wde.importing", "new"}}, false},
      {"undoing: the first taken back", {{"UserDB.wde.before-import", "old"}, {"UserDB.wde.importing", "new"}, {"Extras.wde", "new"}}, false},
      {"undoing: a built one removed", {{"UserDB.wde", "old"}, {"Extras.wde.importing", "new"}}, false},
      {"undoing: every built one removed", {{"UserDB.wde", "old"}}, false},
      {"every one in place", {{"UserDB.wde.before-import", "old"}, {"UserDB.wde", "new"}, {"Extras.wde", "new"}}, true},
      {"finishing: the earlier one removed", {{"UserDB.wde", "new"}, {"Extras.wde", "new"}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.when);
    std::filesystem::remove_all(DataFile(""));
    std::filesystem::create_directories(DataFile(""));
    for (const auto& [name, bytes] : c.files) Put(name, bytes);
    Put("Import.placement", kRecord);
    std::string error;
    ASSERT_TRUE(RecoverPlacement(kFolder, &error)) << error;
    const Layout expected = c.imported ? Layout{{"UserDB.wde", "new"}, {"Extras.wde", "new"}} : Layout{{"UserDB.wde", "old"}};
    EXPECT_EQ(Files(), expected);
  }
}

TEST_F(DatabasePlacementTest, ARecordItCannotTrustChangesNothingAndIsNamed) {
  const std::string header = "Trimvantage placement 1\n";
  struct Case {
    std::string record;
    const char* reason;
  };
  const Case cases[] = {
      {"", "it is cut off"},
      {"Trimvantage placement 2\naside UserDB.wde\nend\n", "it does not begin as a placement record"},
      {header + "aside UserDB.wde\n", "it is cut off"},
      {header + "aside UserDB.wde\nend", "line 3 has no end"},
      {header + "end\n", "it names no database"},
      {header + "aside UserDB.wde\nend\nnew Extras.wde\n", "line 4 follows the end"},
      {header + "moved UserDB.wde\nend\n", "line 2 names no database"},
      {header + "aside \nend\n", "line 2 names no database"},
      {header + "aside ..\nend\n", "line 2 names no database"},
      {header + "aside ..\\UserDB.wde\nend\n", "line 2 names no database"},
      {header + "aside User\rDB.wde\nend\n", "line 2 names no database"},
      {header + "aside UserDB.wde\nnew USERDB.wde\nend\n", "line 3 names USERDB.wde again"},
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
  using Layout = std::map<std::string, std::string>;
  const Layout layouts[] = {
      {{"UserDB.wde.importing", "new"}, {"Extras.wde.importing", "new"}},
      {{"UserDB.wde", "?"}, {"UserDB.wde.before-import", "old"}, {"UserDB.wde.importing", "new"}, {"Extras.wde.importing", "new"}},
      {{"UserDB.wde", "old"}, {"UserDB.wde.importing", "new"}, {"Extras.wde", "?"}, {"Extras.wde.importing", "new"}},
      {{"Extras.wde", "new"}},
  };
  for (const Layout& layout : layouts) {
    std::filesystem::remove_all(DataFile(""));
    std::filesystem::create_directories(DataFile(""));
    for (const auto& [name, bytes] : layout) Put(name, bytes);
    Put("Import.placement", kRecord);
    const auto before = Files();
    std::string error;
    EXPECT_FALSE(RecoverPlacement(kFolder, &error));
    EXPECT_NE(error.find("\"C:\\Data\\Import.placement\" does not match the files of the folder"), std::string::npos)
        << error;
    EXPECT_EQ(Files(), before);
  }
}

// Without a record, what a run stopped before its placement built is removed; an earlier database
// set aside by a run of an older build stays, and a placement that would write over it is refused.
TEST_F(DatabasePlacementTest, WithoutARecordOnlyBuiltFilesGoAndAnEarlierDatabaseAsideIsKept) {
  Put("UserDB.wde", "live");
  Put("UserDB.wde.before-import", "the only copy");
  Put("DailyDB1.wde.importing", "built");
  Put("DailyDB2.wde.importing.4242-1.tmp", "being built");
  Put("Import.placement.tmp", "Trimvantage placement 1\n");
  std::string error;
  ASSERT_TRUE(RecoverPlacement(kFolder, &error)) << error;
  EXPECT_EQ(Files(), (std::map<std::string, std::string>{{"UserDB.wde", "live"},
                                                         {"UserDB.wde.before-import", "the only copy"}}));

  Put("UserDB.wde.importing", "built");
  std::vector<std::string> failures;
  EXPECT_EQ(PlaceBuiltDatabases(kFolder, {"UserDB.wde"}, &failures), Placement::kUndone);
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].rfind("C:\\Data\\UserDB.wde.before-import: an earlier database waits under this name", 0), 0u)
      << failures[0];
  EXPECT_EQ(Bytes("UserDB.wde"), "live");
  EXPECT_EQ(Bytes("UserDB.wde.before-import"), "the only copy");
}

// The program's start settles a record only while it holds the folder's sync lock, which another
// copy's live import, or a sync, holds: the record may be that import's. Without a record the start
// takes no lock and leaves no file of it.
TEST_F(DatabasePlacementTest, TheStartSettlesARecordOnlyWhileNoImportOrSyncHoldsTheFolder) {
  MakeFoodDB();
  MakeExerDB();
  struct Case {
    const char* what;
    bool record;
    bool heldElsewhere;
  };
  const Case cases[] = {
      {"a record, the folder held elsewhere", true, true},
      {"a record, the folder free", true, false},
      {"no record, the folder held elsewhere", false, true},
      {"no record, the folder free", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.record) {
      Put("Extras.wde.importing", "built");
      Put("Import.placement", "Trimvantage placement 1\nnew Extras.wde\nend\n");
    }
    std::optional<SyncRunLock> other;
    if (c.heldElsewhere) {
      other.emplace(kFolder);
      ASSERT_TRUE(other->Held());
    }
    const auto before = Files();
    CDataManager manager(kFolder);
    const NOX_ERR err = manager.OpenDatabases();
    if (c.record && c.heldElsewhere) {
      EXPECT_EQ(err, NOX_ERR_OPEN_DB);
      EXPECT_EQ(manager.PlacementText,
                "An import or a synchronization of Trimvantage is running on these databases. Start Trimvantage "
                "again when it has ended.");
      EXPECT_EQ(manager.FailedDatabase, "C:\\Data\\Import.placement");
      EXPECT_FALSE(manager.UserDatabase.Database.IsOpen());
      EXPECT_EQ(Files(), before);
      continue;
    }
    EXPECT_EQ(err, NOX_OK) << manager.PlacementText << manager.ErrorText;
    EXPECT_FALSE(Exists("Import.placement"));
    EXPECT_FALSE(Exists("Extras.wde.importing"));
    EXPECT_EQ(Exists("Sync.lck"), c.heldElsewhere);
  }
}

}  // namespace
}  // namespace tv::test

// An engine database written into the Access file beside it, new or existing, and the rows that
// fail on the way: each is cancelled and reported, never carried into the next row.
#include <gmock/gmock.h>

#include "desktop/exchange/AccessExport.h"
#include "tests/desktop/exchange/ExchangeTestFixture.h"

namespace tv::test {
namespace {

using jet::ColumnType;
using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;

// Exports a small engine database of one table and three rows, then reads the Access file back to
// see what arrived. SetUp makes the database, Export runs the exchange and hands on its result,
// and AccessTable supplies the contents of a file that was there before. A false result means that
// something was reported in the failures, not that nothing was written: rows that did not fail are
// still in the file.
class AccessExportTest : public ExchangeTest {
 protected:
  void SetUp() override {
    MakeDatabase(Win(kData, "Db.wde"), {"create table Plan(ID uint16 not null,Name char(20),Note char(20),primary key(ID))",
                                         "insert into Plan values(1,'one','x')", "insert into Plan values(2,'two','y')",
                                         "insert into Plan(ID,Name) values(3,'three')"});
  }
  // The database is handed over with its parameters set but not opened. It has to be closed again
  // afterwards, whether the export succeeded or not.
  bool Export(ExchangeFailures* failures) {
    CNoxDatabase db;
    EXPECT_EQ(db.SetParams(kDataCreator, Win(kData, "Db.wde").c_str(), "DATA", &environment_), NOX_OK);
    const bool whole = ExportToAccess(db, failures);
    EXPECT_FALSE(db.IsOpen());
    return whole;
  }
  static jet::Table AccessTable(const char* name) {
    jet::Table t;
    t.name = name;
    t.columns = {{"ID", ColumnType::kLong, 0, true, false}, {"Name", ColumnType::kText, 20, false, false}};
    t.primaryKey = {"ID"};
    // A row that the engine database does not have, so it shows if an old table was not emptied.
    t.rows = {{std::int64_t{9}, std::string("old")}};
    return t;
  }
};

TEST_F(AccessExportTest, AnExistingFileIsEmptiedRefilledAndLosesTheTablesTheDatabaseLacks) {
  jet::Database old;
  old.tables = {AccessTable("Plan"), AccessTable("_Hidden"), AccessTable("Zed")};
  // Gives the old table the three columns of the engine table. Its row needs a third value to
  // match.
  old.tables[0].columns.push_back({"Note", ColumnType::kText, 20, false, false});
  old.tables[0].rows[0].push_back(std::string("n"));
  WriteAccess(Win(kData, "Db.mdb"), old);
  // The second run meets the file the first one left; without emptying, the rows would appear
  // twice.
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    ExchangeFailures failures;
    ASSERT_TRUE(Export(&failures)) << testing::PrintToString(failures);
    EXPECT_EQ(AccessTables(Win(kData, "Db.mdb")), std::vector<std::string>{"Plan"});
    // A null engine value leaves the Access field null.
    EXPECT_THAT(AccessRows(Win(kData, "Db.mdb"), "Plan"), ElementsAre("1|one|x", "2|two|y", "3|three|NULL"));
  }
}

// Access ignores letter case in table names, but "plan" is not taken for "Plan". Creating the
// table then fails, which is what marker No.21 stands for.
TEST_F(AccessExportTest, ATableOfTheSameNameInOtherLetterCaseEndsTheExportAsAFailure) {
  jet::Database old;
  old.tables = {AccessTable("plan")};
  WriteAccess(Win(kData, "Db.mdb"), old);
  ExchangeFailures failures;
  EXPECT_FALSE(Export(&failures));
  EXPECT_THAT(theAdoErrorText, EndsWith("No.21\n"));
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_THAT(failures[0], HasSubstr("table Plan: "));
}

TEST_F(AccessExportTest, ARowThatFailsIsCancelledAndReportedAndTheNextRowStartsEmpty) {
  struct Case {
    const char* what;
    ado::Call call;
    unsigned nth;
    const char* marker;
  };
  // Calls are counted over the whole export. Each row writes three fields, so the fifth write is
  // the Name of row 2, after its ID has already been set.
  const Case cases[] = {
      {"the save of row 2", ado::Call::kUpdate, 2, "No.17\n"},
      {"a field of row 2", ado::Call::kFieldWrite, 5, "No.16\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts without an Access file, so the rows found come from this run.
    std::filesystem::remove(Native(Win(kData, "Db.mdb")));
    ado::ArmFault(c.call, c.nth);
    ExchangeFailures failures;
    EXPECT_FALSE(Export(&failures));
    // Makes sure that the fault really struck; a count too high would leave it waiting.
    EXPECT_TRUE(ado::FaultGiven());
    EXPECT_THAT(theAdoErrorText, EndsWith(c.marker));
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_THAT(failures[0], HasSubstr("table Plan, row 2: "));
    // Row 3 has no note: nothing of row 2 reached it.
    EXPECT_THAT(AccessRows(Win(kData, "Db.mdb"), "Plan"), ElementsAre("1|one|x", "3|three|NULL"));
  }
}

// Just a dot after the last backslash counts, and a name must stand before it. A path without such
// an extension gives an empty result, not a path with ".mdb" added.
TEST(AccessPathTest, TheAccessFileIsBesideTheDatabaseWithItsExtensionReplaced) {
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\Data\\FoodDB.wde", "C:\\Data\\FoodDB.mdb"},
      {"C:\\Data.old\\DailyDB3.wde", "C:\\Data.old\\DailyDB3.mdb"},
      {"C:\\Data.old\\NoExtension", ""},
      {"C:\\Data\\.wde", ""},
      {"Plain", ""},
  };
  for (const auto& [database, access] : cases) EXPECT_EQ(AccessPathOf(database), access) << database;
}

}  // namespace
}  // namespace tv::test

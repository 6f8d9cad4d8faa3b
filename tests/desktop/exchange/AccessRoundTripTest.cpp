// An engine database exported into an Access file that the independent readers read as the engine
// holds it, and imported back into an engine database with the same tables, keys and rows.
#include <gmock/gmock.h>

#include <algorithm>
#include <limits>

#include "desktop/exchange/AccessExport.h"
#include "desktop/exchange/AccessImport.h"
#include "engine/NoxClasses.h"
#include "engine/NoxStatements.h"
#include "engine/NoxTypes.h"
#include "engine/NoxValue.h"
#include "tests/desktop/exchange/ExchangeTestFixture.h"

namespace tv::test {
namespace {

using testing::HasSubstr;

// Sends one database with many column types, null values, a two-column key and a long text through
// the Access file and back. The first test has the file read by the mdb tools, so an error made
// alike in writing and reading cannot hide; the second imports it and compares both databases as
// text. The last test adds values that are not finite. Export and import use separate folders for
// the engine files, which keeps the original there for comparison.
class AccessRoundTripTest : public ExchangeTest {
 protected:
  void SetUp() override {
    journal_ = std::string(4000, 'j');
    // Replaces 11 characters by 11, so the length stays 4000 while the start can be recognised.
    journal_.replace(0, 11, "Dear diary ");
    // Rows go in against their key order, 2 before 1 and b before a, so the order of the output
    // shows that the key decides. One literal is split after \xe9 because the letter e that
    // follows would be read as part of the hex number.
    MakeDatabase(Win(kData, "Mixed.wde"),
                 {"create table Plan(PlanID uint16 not null,Name char(30) not null,Small int16,Big int32,Count uint32,"
                  "Weight float,Ratio double,Price currency,Started datetime,Journal varchar,primary key(PlanID))",
                  "create table Pair(A uint16 not null,B char(10) not null,Note char(20),primary key(A,B))",
                  "insert into Plan values(2,'Cr\xe8me br\xfbl\xe9" "e',-7,-100000,4000000,61.5,0.125,12.3456,"
                  "DT(20260514,083000),'" + journal_ + "')",
                  "insert into Plan(PlanID,Name) values(1,'Plain')",
                  "insert into Pair values(1,'b','second')", "insert into Pair values(1,'a',NULL)"});
  }
  std::string journal_;
};

TEST_F(AccessRoundTripTest, TheAccessFileReadsAsTheEngineHoldsIt) {
  CNoxDatabase db;
  ASSERT_EQ(db.SetParams(kDataCreator, Win(kData, "Mixed.wde").c_str(), "DATA", &environment_), NOX_OK);
  ExchangeFailures failures;
  ASSERT_TRUE(ExportToAccess(db, &failures)) << testing::PrintToString(failures);
  EXPECT_FALSE(db.IsOpen());
  const std::string file = Quoted(Win(kData, "Mixed.mdb"));

  const std::string version = Tool("mdb-ver", file);
  TV_REQUIRE_TOOL(version);
  EXPECT_EQ(version, "JET4\n");
  EXPECT_THAT(Tool("mdb-tables", "-1 " + file), testing::AllOf(HasSubstr("Plan\n"), HasSubstr("Pair\n")));

  const std::string schema = Tool("mdb-schema", file + " access");
  // A uint16 goes up to 65535, too much for the signed 16-bit Integer of Access, so it becomes a
  // Long Integer. The int16 column below fits and stays an Integer.
  EXPECT_THAT(schema, HasSubstr("[PlanID]\t\t\tLong Integer NOT NULL"));
  EXPECT_THAT(schema, HasSubstr("[Name]\t\t\tText (30) NOT NULL"));
  EXPECT_THAT(schema, HasSubstr("[Small]\t\t\tInteger"));
  EXPECT_THAT(schema, HasSubstr("[Ratio]\t\t\tDouble"));
  EXPECT_THAT(schema, HasSubstr("[Price]\t\t\tCurrency"));
  EXPECT_THAT(schema, HasSubstr("[Started]\t\t\tDateTime"));
  EXPECT_THAT(schema, HasSubstr("[Journal]\t\t\tMemo/Hyperlink (255)"));
  const std::string keys = Tool("mdb-schema", "--indexes " + file + " mysql");
  EXPECT_THAT(keys, HasSubstr("ALTER TABLE `Plan` ADD PRIMARY KEY (`PlanID`);"));
  // The order of the key columns matters as well: A before B, as in the engine.
  EXPECT_THAT(keys, HasSubstr("ALTER TABLE `Pair` ADD PRIMARY KEY (`A`, `B`);"));

  // The date format is given so that the output does not depend on the tool's own default.
  const std::string rows = Tool("mdb-export", "-T '%Y%m%d %H%M%S' " + file + " Plan");
  // Ten columns with values just in the first two: the eight commas after the name stand for eight
  // nulls, not for zeros or empty quoted texts.
  EXPECT_THAT(rows, HasSubstr("1,\"Plain\",,,,,,,,\n"));
  EXPECT_THAT(rows, HasSubstr("2,\"Cr\xc3\xa8me br\xc3\xbbl\xc3\xa9" "e\",-7,-100000,4000000,61.5,0.125,12.3456,"
                              "\"20260514 083000\",\"Dear diary jjj"));
  // The closing quote and line end directly after the text show that nothing was cut off or added.
  EXPECT_NE(rows.find(journal_ + "\"\n"), std::string::npos) << "the whole journal";
  EXPECT_THAT(Tool("mdb-export", file + " Pair"), HasSubstr("1,\"a\",\n1,\"b\",\"second\"\n"));
}

TEST_F(AccessRoundTripTest, ExportThenImportGivesTheSameTablesKeysAndRows) {
  CNoxDatabase db;
  ASSERT_EQ(db.SetParams(kDataCreator, Win(kData, "Mixed.wde").c_str(), "DATA", &environment_), NOX_OK);
  ExchangeFailures failures;
  ASSERT_TRUE(ExportToAccess(db, &failures)) << testing::PrintToString(failures);
  // The same list of failures is used for both directions; it is still empty here, as the export
  // succeeded.
  ASSERT_TRUE(ImportFromAccess(Win(kData, "Mixed.mdb"), Win(kChosen, "Mixed.wde"), NOX_DEFAULT_SIZES, &environment_, &failures))
      << testing::PrintToString(failures);

  // The Access file lists the tables in reverse, and the import keeps the file's order.
  std::vector<std::string> tables = Tables(Win(kData, "Mixed.wde"));
  std::reverse(tables.begin(), tables.end());
  EXPECT_EQ(Tables(Win(kChosen, "Mixed.wde")), tables);
  for (const char* table : {"Plan", "Pair"}) {
    SCOPED_TRACE(table);
    // The first line holds the column names and key marks, so keys are compared along with the
    // rows. Column types are not part of it: the uint16 key passed through a Long Integer.
    const std::vector<std::string> back = Rows(Win(kChosen, "Mixed.wde"), table);
    const std::vector<std::string> original = Rows(Win(kData, "Mixed.wde"), table);
    ASSERT_EQ(back.size(), original.size());
    // Row by row; the journal is compared without printing it.
    for (std::size_t r = 0; r < back.size(); ++r) EXPECT_TRUE(back[r] == original[r]) << back[r].substr(0, 200);
  }
}

// A float or double that is no finite number is kept as it is: it would otherwise have stopped the
// export of its whole database.
TEST_F(AccessRoundTripTest, InfinitiesAndNaNsExportAndComeBack) {
  MakeDatabase(Win(kData, "Odd.wde"), {"create table Odd(K uint16 not null,F float,D double,primary key(K))"});
  CNoxDatabase db;
  ASSERT_EQ(db.SetParams(kDataCreator, Win(kData, "Odd.wde").c_str(), "DATA", &environment_), NOX_OK);
  ASSERT_EQ(db.Open(), NOX_OK);
  // Not a number and an infinity occur in both widths, crossed between the columns. The last row
  // is ordinary and exact in binary, to show that rows after the odd ones still arrive.
  const std::pair<float, double> values[] = {{std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<double>::infinity()},
                                             {-std::numeric_limits<float>::infinity(), std::numeric_limits<double>::quiet_NaN()},
                                             {1.5f, -2.25}};
  std::uint16_t key = 0;
  for (const auto& [f, d] : values) {
    // The values go in as binary fields, so no text form of an infinity is needed in a statement.
    // Each length has to match its type: 2, 4 and 8 bytes.
    NOX_FLDVALUE row[3]{};
    row[0].FldOrder = 0;
    row[0].value.type = NOX_UINT16;
    row[0].value.length = 2;
    // Raised before use, so the keys are 1, 2 and 3.
    row[0].value.v.u16 = ++key;
    row[1].FldOrder = 1;
    row[1].value.type = NOX_FLOAT;
    row[1].value.length = 4;
    row[1].value.v.f32 = f;
    row[2].FldOrder = 2;
    row[2].value.type = NOX_DOUBLE;
    row[2].value.length = 8;
    row[2].value.v.f64 = d;
    ASSERT_EQ(NoxInsertOrUpdate(db.GetHandle(), "Odd", row, 3), NOX_OK) << db.GetErrorText();
  }
  // It was opened just for the inserts; the export gets a closed database, as in the other tests.
  db.Close();
  ExchangeFailures failures;
  ASSERT_TRUE(ExportToAccess(db, &failures)) << testing::PrintToString(failures);
  ASSERT_TRUE(ImportFromAccess(Win(kData, "Odd.mdb"), Win(kChosen, "Odd.wde"), NOX_DEFAULT_SIZES, &environment_, &failures))
      << testing::PrintToString(failures);
  // The sign of the infinity is kept, and not a number comes back as such rather than as null or
  // zero.
  EXPECT_THAT(Rows(Win(kChosen, "Odd.wde"), "Odd"), testing::ElementsAre("K:1|F:0|D:0", "1|nan|inf", "2|-inf|nan", "3|1.5|-2.25"));
}

}  // namespace
}  // namespace tv::test

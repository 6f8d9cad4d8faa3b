// Files from the writer read by the independent mdbtools programs, as another program that reads
// Access files would see them.
#include <gtest/gtest.h>

#include "tests/platform/ado/jet/JetSample.h"
#include "tests/support/TempDir.h"

namespace jet::test {
namespace {

// Each test gets its own directory and a newly written Sample.mdb, so none depends on another.
class JetToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping here leaves SetUp at once, and gtest then does not run the test body.
    if (!HaveMdbTools()) GTEST_SKIP() << "mdbtools is not installed";
    path_ = dir_.file("Sample.mdb");
    std::string error;
    ASSERT_TRUE(WriteDatabase(path_, Sample(), &error)) << error;
  }
  // Takes the whole command line, program name included. A non-zero exit fails the test but the
  // output is still returned, so the caller's own checks run too.
  std::string Tool(const std::string& arguments) {
    int status = 0;
    // The name is qualified because gtest's Test class has a member called Run, which would hide
    // the free function.
    std::string out = jet::test::Run(arguments + " 2>/dev/null", &status);
    EXPECT_EQ(status, 0) << arguments;
    return out;
  }
  tv::test::TempDir dir_;
  std::string path_;
};

TEST_F(JetToolsTest, VersionAndTablesInCatalogueOrder) {
  // The comparisons are exact: the plain listing must hold the two user tables in the order
  // written and nothing else, so a system table not marked as such would break it.
  EXPECT_EQ(Tool("mdb-ver '" + path_ + "'"), "JET4\n");
  EXPECT_EQ(Tool("mdb-tables -1 '" + path_ + "'"), "FoodGroup\nJournal\n");
  // The system tables are there and marked as such.
  const std::string all = Tool("mdb-tables -S -1 '" + path_ + "'");
  EXPECT_NE(all.find("MSysObjects\n"), std::string::npos) << all;
}

TEST_F(JetToolsTest, SchemaHasTypesLengthsNotNullAndPrimaryKeys) {
  const std::string schema = Tool("mdb-schema --no-drop-table '" + path_ + "'");
  // A comma right after the type shows that no NOT NULL follows: "Long Integer," does not match
  // "Long Integer NOT NULL,". Done is the exception, reported as NOT NULL although the sample
  // declares it without that flag.
  for (const char* line : {"[FoodGroupID]\t\t\tLong Integer NOT NULL", "[FoodGroupName]\t\t\tText (29) NOT NULL",
                           "[Name]\t\t\tText (40) NOT NULL", "[Day]\t\t\tInteger NOT NULL", "[Serial]\t\t\tLong Integer,",
                           "[Weight]\t\t\tDouble,", "[Eaten]\t\t\tDateTime,", "[Portions]\t\t\tByte,",
                           "[Done]\t\t\tBoolean NOT NULL,", "[Price]\t\t\tCurrency,", "[Ratio]\t\t\tSingle,",
                           "[Note]\t\t\tMemo/Hyperlink (255),", "[Picture]\t\t\tOLE (255)"}) {
    EXPECT_NE(schema.find(line), std::string::npos) << line << "\n" << schema;
  }
  // The postgres output puts names in lower case, so FoodGroup is searched for as "foodgroup". For
  // Journal the order of the two key columns counts as well.
  const std::string keys = Tool("mdb-schema --indexes '" + path_ + "' postgres");
  EXPECT_NE(keys.find("ALTER TABLE \"foodgroup\" ADD CONSTRAINT \"foodgroup_pkey\" PRIMARY KEY (\"foodgroupid\");"),
            std::string::npos)
      << keys;
  EXPECT_NE(keys.find("ALTER TABLE \"journal\" ADD CONSTRAINT \"journal_pkey\" PRIMARY KEY (\"name\", \"day\");"),
            std::string::npos)
      << keys;
  // The auto-number column is one.
  EXPECT_NE(keys.find("\"serial\"\t\t\tSERIAL"), std::string::npos) << keys;
}

TEST_F(JetToolsTest, ExportHasEveryRowWithNullsTextsNumbersAndDates) {
  // Rows are expected in the order written, not in key order, so -7 comes last.
  EXPECT_EQ(Tool("mdb-export -0 NULL '" + path_ + "' FoodGroup"),
            "FoodGroupID,FoodGroupName\n"
            "1,\"CR\xC3\x88ME BR\xC3\x9BL\xC3\x89" "E\"\n"
            "2,\"Pi\xC3\xB1" "a colada \xE2\x82\xAC\"\n"
            "-7,\"Fruit\"\n");
  // Explicit date formats and hex for binary data fix the text form of both, so the export can be
  // compared as one string.
  const std::string journal =
      Tool("mdb-export -0 NULL -b hex -D '%Y-%m-%d %H:%M:%S' -T '%Y-%m-%d %H:%M:%S' '" + path_ + "' Journal");
  std::string long20000;
  // Must build the same text as the third Journal row in Sample; a change there has to be repeated
  // here.
  for (int i = 0; i < 20000; ++i) long20000.push_back(static_cast<char>('a' + i % 26));
  // The second row was written without its auto-number and got the next one, 8.
  EXPECT_EQ(journal,
            "Name,Day,Serial,Weight,Eaten,Portions,Done,Price,Ratio,Note,Picture\n"
            "\"Ann\",1,1,72.125,\"2023-03-15 12:00:00\",3,1,12.3456,0.5,\"Caf\xC3\xA9 au lait\",\"010203\"\n"
            "\"Ann\",2,8,-0.000123456789012345,\"2000-01-01 12:00:00\",NULL,0,NULL,NULL,\"" +
                std::string(4096, 'j') +
                "\",NULL\n"
                "\"Bob\",1,7,NULL,NULL,255,1,-0.0005,NULL,\"" +
                long20000 + "\",\"" + [] {
                  // Two digits for each of the picture's 5,000 bytes of 0xAB, 10,000 characters in
                  // all.
                  std::string hex;
                  for (int i = 0; i < 5000; ++i) hex += "AB";
                  return hex;
                }() + "\"\n");
}

TEST_F(JetToolsTest, ManyRowsSpreadOverPagesAllExport) {
  const std::string big = dir_.file("Big.mdb");
  std::string error;
  ASSERT_TRUE(WriteDatabase(big, Big(5000), &error)) << error;
  // -H leaves out the header line and no label contains a line break, so the number of newlines
  // equals the number of rows.
  const std::string out = Tool("mdb-export -H '" + big + "' Big");
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 5000);
  // The first row written: for i = 0 the ID is 0 - 5000 / 2 = -2500, also the lowest key.
  EXPECT_NE(out.find("-2500,\"label number -2500 with some words to fill the page\""), std::string::npos);
}

}  // namespace
}  // namespace jet::test

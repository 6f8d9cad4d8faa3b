// Access files made by other programs imported into engine databases: numbering keys for tables
// without one, values by type, and the refusals that keep anything from being lost without a trace.
#include <gmock/gmock.h>

#include <fstream>

#include "desktop/exchange/AccessImport.h"
#include "tests/desktop/exchange/ExchangeTestFixture.h"

namespace tv::test {
namespace {

using jet::ColumnType;
using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;

// Builds Access files from a model, imports them and compares the engine database with what is
// expected. Import writes the model and runs the exchange, and Rows gives a table as text: first
// the columns, each followed by 1 if it belongs to the primary key, then the rows in key order.
// Tables without a usable key receive a numbering column, and whatever cannot arrive whole is
// reported in the failures with its table, and its row or column where one is to blame.
jet::Column Col(const char* name, ColumnType type, std::uint16_t length = 0, bool notNull = false) {
  return {name, type, length, notNull, false};
}

class AccessImportTest : public ExchangeTest {
 protected:
  // The source and the new database lie in different folders. anyNames goes on to WriteAccess, for
  // models with names such as "Odd]Name".
  bool Import(const jet::Database& model, ExchangeFailures* failures, bool anyNames = false) {
    WriteAccess(Win(kChosen, "In.mdb"), model, anyNames);
    return ImportFromAccess(Win(kChosen, "In.mdb"), Win(kData, "In.wde"), NOX_DEFAULT_SIZES, &environment_, failures);
  }
};

TEST_F(AccessImportTest, TablesWithoutPrimaryKeyAreNumberedInTheOrderAccessGivesTheRows) {
  jet::Database model;
  jet::Table loose;
  loose.name = "Loose";
  loose.columns = {Col("Name", ColumnType::kText, 20)};
  // Out of alphabetical order, so that numbers given after sorting would be noticed.
  loose.rows = {{std::string("c")}, {std::string("a")}, {std::string("b")}};
  jet::Table taken = loose;
  taken.name = "Taken";
  taken.columns.push_back(Col("Id", ColumnType::kLong));
  // The same value in each row: the column has the look of a key by its name, but could not tell
  // the rows apart.
  const jet::Value seven = std::int64_t{7};
  for (jet::Row& row : taken.rows) row.push_back(seven);
  model.tables = {loose, taken};
  ExchangeFailures failures;
  ASSERT_TRUE(Import(model, &failures)) << testing::PrintToString(failures);
  EXPECT_THAT(Rows(Win(kData, "In.wde"), "Loose"), ElementsAre("ID:1|Name:0", "1|c", "2|a", "3|b"));
  // "Id" already takes the name "ID", since letter case does not count, so the numbering column
  // becomes "ID0".
  EXPECT_THAT(Rows(Win(kData, "In.wde"), "Taken"), ElementsAre("ID0:1|Name:0|Id:0", "1|c|7", "2|a|7", "3|b|7"));
}

TEST_F(AccessImportTest, ValuesArriveByTypeNullsStayNullAndTextsAreTrimmed) {
  jet::Table t;
  t.name = "Values";
  t.columns = {Col("K", ColumnType::kLong, 0, true), Col("Flag", ColumnType::kBoolean), Col("Small", ColumnType::kInteger),
               Col("Real", ColumnType::kDouble),     Col("Single", ColumnType::kSingle), Col("Money", ColumnType::kCurrency),
               Col("When", ColumnType::kDateTime),   Col("Name", ColumnType::kText, 30), Col("Note", ColumnType::kMemo)};
  t.primaryKey = {"K"};
  // Row 2 is given before row 1, and the keys put them in order on reading. The date 36526.5 is in
  // days from 30 December 1899, which makes it noon on 1 January 2000, and 15000 is 1.5 in
  // ten-thousandths.
  t.rows = {{std::int64_t{2}, true, std::int64_t{-3}, 2.5, 0.25, std::int64_t{15000}, 36526.5,
             std::string(" \tPadded\r\n "), std::string("Cr\xc3\xa8me")},
            {std::int64_t{1}, jet::Value{}, jet::Value{}, jet::Value{}, jet::Value{}, jet::Value{}, jet::Value{},
             jet::Value{}, jet::Value{}}};
  jet::Database model;
  model.tables = {t};
  ExchangeFailures failures;
  ASSERT_TRUE(Import(model, &failures)) << testing::PrintToString(failures);
  // True is -1 in Access and reads as 65535 in an unsigned 16-bit column. The two UTF-8 bytes of
  // the accented letter become the single byte E8.
  EXPECT_THAT(Rows(Win(kData, "In.wde"), "Values"),
              ElementsAre("K:1|Flag:0|Small:0|Real:0|Single:0|Money:0|When:0|Name:0|Note:0",
                          "1|0|NULL|NULL|NULL|NULL|NULL|NULL|NULL",  // a Yes/No is never null
                          "2|65535|-3|2.5|0.25|15000/10000|20000101 120000|Padded|Cr\xe8me"));
}

TEST_F(AccessImportTest, WhatCannotArriveWholeIsRefusedNamingTableAndRow) {
  struct Case {
    const char* what;
    jet::Column column;
    std::string value;
    const char* failure;
  };
  // The first case is a limit: a text of exactly the column's 50 characters is already refused.
  // Neither text is cut to fit.
  const Case cases[] = {
      {"a text as long as its engine column", Col("Name", ColumnType::kText, 50), std::string(50, 'x'),
       "table T, row 2: the text of column Name (50 characters) is longer than the column holds"},
      {"a memo longer than a value can carry", Col("Note", ColumnType::kMemo), std::string(70000, 'm'),
       "table T, row 2: the text of column Note (70000 characters) is longer than the column holds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    jet::Table t;
    t.name = "T";
    t.columns = {Col("K", ColumnType::kLong, 0, true), c.column};
    t.primaryKey = {"K"};
    // The first row fits, so the failure has to name row 2, and a single failure shows that row 1
    // caused none.
    t.rows = {{std::int64_t{1}, std::string("fits")}, {std::int64_t{2}, c.value}};
    jet::Database model;
    model.tables = {t};
    ExchangeFailures failures;
    EXPECT_FALSE(Import(model, &failures));
    EXPECT_THAT(failures, ElementsAre(c.failure));
  }
}

// A Replication ID has no place in the engine: the column is left out, and a table keyed by one
// is numbered, since its other columns may not tell its rows apart.
TEST_F(AccessImportTest, ReplicationIdColumnsAreLeftOutAndATableKeyedByOneIsNumbered) {
  const std::vector<std::uint8_t> guid1(16, 0x11);
  const std::vector<std::uint8_t> guid2(16, 0x22);
  jet::Table kept;
  kept.name = "Kept";
  kept.columns = {Col("K", ColumnType::kLong, 0, true), Col("G", ColumnType::kGuid), Col("Name", ColumnType::kText, 20)};
  kept.primaryKey = {"K"};
  kept.rows = {{std::int64_t{1}, guid1, std::string("a")}, {std::int64_t{2}, guid2, std::string("b")}};
  jet::Table keyed;
  keyed.name = "Keyed";
  keyed.columns = {Col("G", ColumnType::kGuid, 0, true), Col("Name", ColumnType::kText, 20)};
  keyed.primaryKey = {"G"};
  // Both rows hold the same name; without the left-out column just the numbers keep them apart.
  keyed.rows = {{guid1, std::string("same")}, {guid2, std::string("same")}};
  jet::Database model;
  model.tables = {kept, keyed};
  ExchangeFailures failures;
  // Leaving out such a column is no failure: the result is true.
  ASSERT_TRUE(Import(model, &failures)) << testing::PrintToString(failures);
  EXPECT_THAT(Rows(Win(kData, "In.wde"), "Kept"), ElementsAre("K:1|Name:0", "1|a", "2|b"));
  EXPECT_THAT(Rows(Win(kData, "In.wde"), "Keyed"), ElementsAre("ID:1|Name:0", "1|same", "2|same"));
}

// Texts that differ only in blanks at their ends are distinct keys in Access, one key once trimmed.
TEST_F(AccessImportTest, RowsThatBecomeOneByTheirKeysAreRefused) {
  jet::Table t;
  t.name = "T";
  t.columns = {Col("Name", ColumnType::kText, 20, true)};
  t.primaryKey = {"Name"};
  // Both become "Apple". The second row does not fail by itself, so the loss comes to light by
  // comparing the rows read with the rows in the new table.
  t.rows = {{std::string("Apple")}, {std::string("Apple ")}};
  jet::Database model;
  model.tables = {t};
  ExchangeFailures failures;
  EXPECT_FALSE(Import(model, &failures));
  EXPECT_THAT(failures, ElementsAre("table T: 2 rows were read, but 1 are in the new table (rows with equal keys)"));
}

// In a name quoted with brackets a "]" would end the name early. One bad column is enough to
// refuse its whole table.
TEST_F(AccessImportTest, ANameWithABracketIsRefusedAndTheOtherTablesStillArrive) {
  jet::Table odd;
  odd.name = "Odd]Name";
  odd.columns = {Col("A", ColumnType::kLong)};
  jet::Table fine;
  fine.name = "Fine";
  fine.columns = {Col("B]", ColumnType::kLong)};
  jet::Table good;
  good.name = "Good";
  good.columns = {Col("A", ColumnType::kLong)};
  jet::Database model;
  model.tables = {odd, fine, good};
  ExchangeFailures failures;
  EXPECT_FALSE(Import(model, &failures, true));
  ASSERT_EQ(failures.size(), 2u);
  EXPECT_THAT(failures[0], HasSubstr("table Odd]Name"));
  EXPECT_THAT(failures[1], HasSubstr("table Fine, column B]"));
  // "Fine" is missing altogether, not present without its column.
  EXPECT_EQ(Tables(Win(kData, "In.wde")), std::vector<std::string>{"Good"});
}

// Each damaged file is refused on opening, before the new database is created, so no half-made
// database is left behind.
TEST_F(AccessImportTest, ADamagedFileGivesTheErrorTextAndNoDatabase) {
  jet::Table t;
  t.name = "T";
  t.columns = {Col("A", ColumnType::kLong)};
  t.rows = {{std::int64_t{1}}};
  jet::Database model;
  model.tables = {t};
  WriteAccess(Win(kChosen, "Whole.mdb"), model);
  std::ifstream in(Native(Win(kChosen, "Whole.mdb")), std::ios::binary);
  // The extra brackets keep this from being read as the declaration of a function.
  const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string random(whole.size(), '\0');
  unsigned seed = 12345;
  // The fixed seed gives the same bytes in each run, so a failure can be repeated. The upper bits
  // are used because the lowest ones of such a generator repeat after a few steps.
  for (char& c : random) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 16);
  // The file consists of pages of 4096 bytes, so half of its size falls on a page edge or a page
  // middle. The added 100 bytes move the cut off the edge.
  const std::pair<const char*, std::string> damaged[] = {
      {"cut in the middle of a page", whole.substr(0, whole.size() / 2 + 100)},
      {"cut after the first page", whole.substr(0, 4096)},
      {"random bytes", random},
      {"empty", ""},
  };
  for (const auto& [what, bytes] : damaged) {
    SCOPED_TRACE(what);
    // The unnamed stream is closed at the end of this statement, so the bytes are on disk before
    // the import. Truncating removes what is left of a longer case before.
    std::ofstream(Native(Win(kChosen, "Bad.mdb")), std::ios::binary | std::ios::trunc) << bytes;
    ExchangeFailures failures;
    EXPECT_FALSE(ImportFromAccess(Win(kChosen, "Bad.mdb"), Win(kData, "Bad.wde"), NOX_DEFAULT_SIZES, &environment_, &failures));
    EXPECT_THAT(theAdoErrorText, EndsWith("No.01\n"));
    EXPECT_EQ(failures.size(), 1u);
    EXPECT_FALSE(Exists(Win(kData, "Bad.wde")));
  }
}

}  // namespace
}  // namespace tv::test

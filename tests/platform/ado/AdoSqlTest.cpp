// The statement subset and the connection text, parsed.
#include "platform/ado/AdoSql.h"

#include <gtest/gtest.h>

namespace {

using ado::sql::ParseStatement;
using ado::sql::Statement;

// The text keeps doubled blanks, mixed letter case in the type names and a trailing blank, so the
// parser has to skip runs of blanks and match type names whatever their case. The parse is
// asserted because the std::get after it needs a parsed statement.
TEST(AdoSql, CreateTableAsTheEngineWritesIt) {
  Statement statement;
  std::string error;
  ASSERT_TRUE(ParseStatement(
      "create table [Food] ( [ID]  AUTOINCREMENT(1,1)  ,  [FoodName]  char(29)  not null  ,  [Note]  varchar(240)  ,"
      "  [Kcal]  double  ,  [Qty]  SMALLINT  ,  [Pic]  image  ,  [Price]  currency  ,  [When]  datetime  ,"
      "  [Small]  float  ,  [Count]  int  ,  primary key ( [ID] , [FoodName] ) ) ",
      &statement, &error))
      << error;
  // std::get throws std::bad_variant_access when the parser chose another kind of statement, which
  // fails the test, so the kind itself needs no separate check.
  const auto& create = std::get<ado::sql::CreateTable>(statement);
  EXPECT_EQ(create.table, "Food");
  // The brackets hold eleven items, but the primary key clause is no column, which leaves ten. It
  // is asserted because the loop below indexes the expected array by the parsed count.
  ASSERT_EQ(create.columns.size(), 10u);
  struct Expect {
    jet::ColumnType type;
    // The length stays 0 for a type written without one; char(29) and varchar(240) both become
    // text and differ here.
    int length;
    bool notNull;
    bool autoNumber;
  };
  // FLOAT is the double-precision type in this dialect; REAL is the single one.
  const Expect expect[] = {
      {jet::ColumnType::kLong, 0, false, true},     {jet::ColumnType::kText, 29, true, false},
      {jet::ColumnType::kText, 240, false, false},  {jet::ColumnType::kDouble, 0, false, false},
      {jet::ColumnType::kInteger, 0, false, false}, {jet::ColumnType::kOle, 0, false, false},
      {jet::ColumnType::kCurrency, 0, false, false}, {jet::ColumnType::kDateTime, 0, false, false},
      {jet::ColumnType::kDouble, 0, false, false},  {jet::ColumnType::kLong, 0, false, false},
  };
  for (std::size_t i = 0; i < create.columns.size(); ++i) {
    EXPECT_EQ(create.columns[i].type, expect[i].type) << i;
    EXPECT_EQ(create.columns[i].maxLength, expect[i].length) << i;
    EXPECT_EQ(create.columns[i].notNull, expect[i].notNull) << i;
    EXPECT_EQ(create.columns[i].autoNumber, expect[i].autoNumber) << i;
  }
  // The key keeps the order written in the statement. Being in it does not set notNull: ID is a
  // key column, and the first row of the table above still expects false.
  EXPECT_EQ(create.primaryKey, (std::vector<std::string>{"ID", "FoodName"}));
}

// One statement object is parsed into again and again, so a successful parse has to replace what
// was there. A reference from std::get is stale after the next parse; its checks therefore come
// before it.
TEST(AdoSql, TheOtherStatements) {
  Statement statement;
  std::string error;
  ASSERT_TRUE(ParseStatement("Alter table [Meal] add [MealID] int not null primary key", &statement, &error)) << error;
  const auto& alter = std::get<ado::sql::AlterTableAdd>(statement);
  EXPECT_EQ(alter.table, "Meal");
  EXPECT_EQ(alter.column.name, "MealID");
  EXPECT_TRUE(alter.column.notNull);
  EXPECT_TRUE(alter.primaryKey);

  ASSERT_TRUE(ParseStatement("delete from [Meal] ", &statement, &error)) << error;
  EXPECT_EQ(std::get<ado::sql::DeleteFrom>(statement).table, "Meal");
  // A closing semicolon is accepted, and the blank inside the brackets belongs to the name.
  ASSERT_TRUE(ParseStatement("drop table [Old Table];", &statement, &error)) << error;
  EXPECT_EQ(std::get<ado::sql::DropTable>(statement).table, "Old Table");

  ASSERT_TRUE(ParseStatement("select *  from [Food] where true order by [FoodGroupID],[Name] desc", &statement, &error))
      << error;
  const auto& select = std::get<ado::sql::Select>(statement);
  EXPECT_EQ(select.table, "Food");
  // The where member is the literal itself: true here, and false for WHERE FALSE below.
  EXPECT_TRUE(select.where);
  ASSERT_EQ(select.orderBy.size(), 2u);
  EXPECT_EQ(select.orderBy[0].column, "FoodGroupID");
  // A column without a direction sorts ascending; desc applies to the column it follows, so Name
  // descends while FoodGroupID does not.
  EXPECT_FALSE(select.orderBy[0].descending);
  EXPECT_TRUE(select.orderBy[1].descending);
  ASSERT_TRUE(ParseStatement("SELECT * FROM [Food] WHERE FALSE  ", &statement, &error)) << error;
  EXPECT_FALSE(std::get<ado::sql::Select>(statement).where);
}

// A text is refused when part of it is left over, even if its beginning is a complete statement:
// delete from [Food] parses alone, but not with where true behind it.
TEST(AdoSql, RefusesWhatItDoesNotUnderstandWhole) {
  const char* refused[] = {
      // A name holding ']' cannot be written between brackets: what follows it is left over.
      "select * from [a]b] where false",
      "delete from [Food] ] ",
      "drop table [x][]",
      "select * from [Food] where true or [x] = 1",
      "select * from [A] order by [B] where false",
      "delete from [Food] where true",
      "select [Name] from [Food]",
      "create table [t] ( [a] int , [A] int )",      // a column named twice, letter case ignored
      "create table [t] ( [a] int , primary key ( [b] ) )",
      "create table [t] ( [a] int primary key , [b] int primary key )",
      "create table [t] ( [a] text(256) )",
      "create table [t] ( [a] char(0) )",
      "create table [t] ( [a] widget )",
      "create table [t] ( [a] AUTOINCREMENT(5,2) )",
      "create table [t] ( )",
      "create table [a.b] ( [c] int )",
      "create table [t] ( [ c] int )",
      "create table [t] ( [a!] int )",
      "create table [0123456789012345678901234567890123456789012345678901234567890123456789] ( [c] int )",
      "select * from [unclosed",
      "update [t] set [a] = 1",
      "",
  };
  // Statement and error are made anew for each text, so a message left by an earlier refusal
  // cannot satisfy the check for a non-empty one.
  for (const char* text : refused) {
    Statement statement;
    std::string error;
    EXPECT_FALSE(ParseStatement(text, &statement, &error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
}

TEST(AdoConnectionText, ThePathIsOneValue) {
  struct Case {
    const char* text;
    // The expected path is the value without the blanks around it or its quotes. In the third case
    // the text after the semicolon starts with Mode, a property the last case really sets, yet it
    // stays in the path.
    const char* dataSource;
  };
  const Case cases[] = {
      {"Provider=Microsoft.JET.OLEDB.4.0;Data source = C:\\Data\\FoodDB.mdb;Jet OLEDB:Engine Type=5;",
       "C:\\Data\\FoodDB.mdb"},
      // A ';' in a folder name adds no property, and the text after it is no property either.
      {"Provider=Microsoft.JET.OLEDB.4.0;Data source = C:\\a;b\\FoodDB.mdb;Jet OLEDB:Engine Type=5;",
       "C:\\a;b\\FoodDB.mdb"},
      {"Provider=Microsoft.JET.OLEDB.4.0;Data source = C:\\a;Mode\\x.mdb;Jet OLEDB:Engine Type=5;", "C:\\a;Mode\\x.mdb"},
      {"Provider=Microsoft.JET.OLEDB.4.0;Data source = C:\\Data\\x.mdb", "C:\\Data\\x.mdb"},
      {"Provider=Microsoft.JET.OLEDB.4.0;Data Source=\"C:\\q;uoted\\x.mdb\";Mode=Share Deny None", "C:\\q;uoted\\x.mdb"},
  };
  for (const Case& c : cases) {
    ado::sql::ConnectionText parsed;
    std::string error;
    ASSERT_TRUE(ado::sql::ParseConnectionText(c.text, &parsed, &error)) << c.text << ": " << error;
    EXPECT_EQ(parsed.dataSource, c.dataSource) << c.text;
    EXPECT_EQ(parsed.provider, "Microsoft.JET.OLEDB.4.0");
  }
  ado::sql::ConnectionText parsed;
  std::string error;
  // The first text is parsed again for its engine type, which is kept as text. The two refusals
  // after it are a property name that is not known and a quoted value whose closing quote is
  // absent.
  ASSERT_TRUE(ado::sql::ParseConnectionText(cases[0].text, &parsed, &error));
  EXPECT_EQ(parsed.engineType, "5");
  EXPECT_FALSE(ado::sql::ParseConnectionText("Provider=x;Colour=blue", &parsed, &error));
  EXPECT_FALSE(ado::sql::ParseConnectionText("Provider=x;Data Source=\"C:\\open", &parsed, &error));
}

// Names are UTF-8 here: the two accented letters differ in their second byte, A9 against 89, so
// folding ASCII letters alone would not match them. The accent still counts, and Cafe is another
// name.
TEST(AdoSql, NamesCompareWithoutLetterCase) {
  EXPECT_TRUE(ado::sql::SameName("FoodName", "FOODNAME"));
  EXPECT_TRUE(ado::sql::SameName("Caf\xC3\xA9", "CAF\xC3\x89"));  // e acute against E acute
  EXPECT_FALSE(ado::sql::SameName("Cafe", "Caf\xC3\xA9"));
}

}  // namespace

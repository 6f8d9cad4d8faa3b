// The alter-table statement: the request each form reads into, the grammar errors with their
// codes and messages, the default-value conversion, and the statement entry end to end.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/NoxAlter.h"
#include "engine/NoxStatements.h"
#include "engine/NoxTableLists.h"
#include "engine/NoxUpdate.h"
#include "engine/sql/NoxAlterParse.h"
#include "tests/engine/sql/NoxCreateParseTestFixture.h"

namespace tv::test {
namespace {

// Holds the outputs of the parser as members, so one test can read several statements in a row and
// see whether an earlier result leaks into the next.
class AlterParseTest : public StatementTest {
 protected:
  void SetUp() override {
    // The base has to set up first, since the table is created through its database. The Food
    // table gives the modify, delete and join forms existing fields to name.
    StatementTest::SetUp();
    Create("create table Food(FoodID uint16 not null, Name char(20), Fiber float, primary key(FoodID))");
  }
  // The parser takes writable text, so it works on a copy. Table name, field description and
  // action are left in the members; on failure the message is in db_.
  NOX_ERR Parse(const std::string& sql) {
    std::string text = sql;
    return ParserAlter(&db_, text.data(), table_, &field_, &action_);
  }

  char table_[NOX_NAME_SIZE] = {};
  NOX_FLDDESC field_;
  int action_ = 0;
};

// One field description serves all the forms, so the parser has to reset it: after the add with a
// default, the modify must show no value and an empty name. Keywords are read without regard to
// case, and a table name may stand in brackets.
TEST_P(AlterParseTest, ReadsEachFormIntoItsRequest) {
  ASSERT_EQ(Parse("alter table Food add (Fiber2 float default 0)"), NOX_OK) << db_.errorText;
  EXPECT_STREQ(table_, "Food");
  EXPECT_EQ(action_, NOX_ALTER_ADD);
  EXPECT_EQ(field_.Name(), "Fiber2");
  EXPECT_EQ(field_.Type(), NOX_FLOAT);
  EXPECT_EQ(field_.FldOrder(), 240);
  ASSERT_TRUE(field_.value);
  // The parser leaves the default as the literal gave it; turning it into the type of the field is
  // a separate step that the caller takes.
  ConvertAlterValueType(field_.value.get(), field_.Type());
  EXPECT_EQ(field_.value->type, NOX_FLOAT);
  EXPECT_EQ(field_.value->v.f32, 0.0f);

  ASSERT_EQ(Parse("ALTER TABLE [Food] MODIFY ((Fiber null double))"), NOX_OK) << db_.errorText;
  EXPECT_EQ(action_, NOX_ALTER_MODIFY);
  // The word null in place of a new name keeps the old one, reported as an empty name. The field
  // is then known by its position, counted from zero, so Fiber is 2.
  EXPECT_EQ(field_.Name(), "");
  EXPECT_EQ(field_.FldOrder(), 2);
  EXPECT_EQ(field_.Type(), NOX_DOUBLE);
  EXPECT_FALSE(field_.value);

  // Parentheses around the name are optional for del, though add insists on them. No type is read,
  // so it stays 0.
  for (const char* sql : {"alter table Food del Fiber", "alter table Food del (Fiber)"}) {
    ASSERT_EQ(Parse(sql), NOX_OK) << sql;
    EXPECT_EQ(action_, NOX_ALTER_DELETE);
    EXPECT_EQ(field_.Name(), "Fiber");
    EXPECT_EQ(field_.Type(), 0);
  }

  // The properties may follow in a row, split by blanks or tabs, and the equals sign may have
  // blanks around it.
  ASSERT_EQ(Parse("alter table Food add (Tag char(12) re-use\tKeyLevel = 2 default 'a b')"), NOX_OK) << db_.errorText;
  EXPECT_EQ(field_.Length(), 12);
  EXPECT_EQ(field_.KeyOption(), NOX_KEYOPT_REUSE);
  EXPECT_EQ(field_.KeyLevel(), 2);
  EXPECT_STREQ(field_.value->v.text, "a b");

  ASSERT_EQ(Parse("alter table Food add (Eaten date default NULL)"), NOX_OK);
  ConvertAlterValueType(field_.value.get(), NOX_DATE);
  EXPECT_TRUE(field_.value->isNull);

  // For a join field the default names the target instead of a value. Its table must exist, since
  // the join type comes from the target field: FoodID was created as uint16.
  ASSERT_EQ(Parse("alter table Food add (Ref join default Food.FoodID)"), NOX_OK) << db_.errorText;
  EXPECT_EQ(field_.JoinName(), "FoodID");
  EXPECT_EQ(field_.JoinType(), NOX_UINT16);
  EXPECT_NE(field_.TableID(), 0);
  EXPECT_FALSE(field_.value);
}

// Messages are compared in full, trailing blanks included, so a change of wording shows up here.
// The code does not tell the causes apart: 4130 covers unknown field types, char lengths and
// leftover text, and 4160 the other refusals in the table. A table name that is too long reads as
// a missing one.
TEST_P(AlterParseTest, RefusesBadStatementsWithTheirMessages) {
  struct Case {
    const char* sql;
    NOX_ERR code;
    const char* message;
  };
  const Case cases[] = {
      {"change table Food add (X int16)", 4160, "Function:ParserAlter,Cannot find key word 'Alter'!"},
      {"alter Food add (X int16)", 4160, "Function:ParserAlter,Cannot find key word 'table' after 'Alter'!"},
      {"alter table", 4160, "Function:ParserAlter,Cannot find TableName!"},
      {"alter table aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa add (X int16)", 4160,
       "Function:ParserAlter,Cannot find TableName!"},
      {"alter table Food", 4160,
       "Function:ParserAlter,Cannot find Alter table method( 'add' or 'del' or 'modify' is needed. )!"},
      {"alter table Food drop X", 4160, "Unrecognized Alter table Method: [drop]!"},
      {"alter table Food add Fiber float", 4160, "Function:ParserAlter,Cannot find '(' after Alter table method! "},
      {"alter table Food del Fiber Sugar", 4160, "Unrecognized Alter table Body [Fiber Sugar]!"},
      {"alter table Food del", 4160, "Function:ParserAlter,Cannot find Delete Field Name!"},
      {"alter table Food modify (Sugar null int16)", 4160, "Unrecognized Alter table Body [Food] and [Sugar]!"},
      {"alter table Food modify (Fiber)", 4160, "Function:ParserAlter,Cannot find Delete Field Name!"},
      {"alter table Food add (X number)", 4130, "Create table:  Unrecognized Fields type [number]!"},
      {"alter table Food add (X char(241))", 4130, "Max Length of Char-type is 240!"},
      {"alter table Food add (X int16 not empty)", 4160,
       "Function:ParserAlter, Field Extend Property: 'Not NULL' Error!"},
      {"alter table Food add (X int16 re-use not null)", 4160,
       "Function:ParserAlter, 're-use', 'auto-increase', 'not null' only can use one !"},
      {"alter table Food add (X int16 KeyLevel=2 KeyLevel=2)", 4160, "Function:ParserAlter, Too many 'KeyLevel' !"},
      {"alter table Food add (X int16 KeyLevel 2)", 4160,
       "Function:ParserAlter, Field Extend Property: 'KeyLevel' Error!"},
      {"alter table Food add (X int16 KeyLevel = )", 4160, "Function:ParserAlter,Cannot KeyLevel Value Name!"},
      {"alter table Food add (X int16 default 1 default 2)", 4160, "Function:ParserAlter, Too many 'Default value' !"},
      {"alter table Food add (X join)", 4160, "Join field must point to a table!"},
      {"alter table Food add (X join default Drink.ID)", 4160, "Join field must point to a EXISTED table!"},
      {"alter table Food add (X join default Food.Sugar)", 4160, "Join field must be a EXISTED field!"},
      {"alter table Food add (X int16 unique now)", 4130, "Alter table:  Unrecognized Sql part [unique now]!"},
      {"alter table Food add (X int16 =)", 4160, "Function:ParserAlter,Cannot find Delete Field Name!"},
  };
  for (const Case& c : cases) {
    // Cleared for each case, so a failure that sets no message cannot pass on the one left by the
    // case before.
    db_.errorText[0] = '\0';
    EXPECT_EQ(Parse(c.sql), c.code) << c.sql;
    EXPECT_STREQ(db_.errorText, c.message) << c.sql;
  }
}

// Conversion changes the value in place. Whole targets cut toward zero or keep the low bits:
// currency 123456 is 12.3456 and becomes 12, and 70000 becomes 70000 - 65536 = 4464 in an int16.
// Toward currency the number is scaled by 10000 first, so 1.23456 gives 12345.
TEST_P(AlterParseTest, ConvertsDefaultsByTheStatementsOwnTable) {
  const auto make = [](NOX_TYPE type, auto set) {
    NOX_VALUE v{};
    v.type = type;
    // A length that is not zero, so that the check for 0 after a conversion proves something.
    v.length = 4;
    set(v.v);
    return v;
  };
  struct Case {
    const char* what;
    NOX_VALUE value;
    NOX_TYPE target;
    double expected;  // the converted number, read by the target type
  };
  const Case cases[] = {
      {"int32 to int16 keeps the low bits", make(NOX_INT32, [](NOX_PAYLOAD& p) { p.i32 = 70000; }), NOX_INT16, 4464},
      {"currency to int32 divides", make(NOX_CURRENCY, [](NOX_PAYLOAD& p) { p.currency = 123456; }), NOX_INT32, 12},
      {"double to int32 truncates", make(NOX_DOUBLE, [](NOX_PAYLOAD& p) { p.f64 = -2.9; }), NOX_INT32, -2},
      {"int16 to currency scales", make(NOX_INT16, [](NOX_PAYLOAD& p) { p.i16 = -3; }), NOX_CURRENCY, -30000},
      {"double to currency scales", make(NOX_DOUBLE, [](NOX_PAYLOAD& p) { p.f64 = 1.23456; }), NOX_CURRENCY, 12345},
      {"currency to double divides", make(NOX_CURRENCY, [](NOX_PAYLOAD& p) { p.currency = 25000; }), NOX_DOUBLE, 2.5},
      {"uint32 to float", make(NOX_UINT32, [](NOX_PAYLOAD& p) { p.u32 = 7; }), NOX_FLOAT, 7},
      {"int16 to date sign-extends", make(NOX_INT16, [](NOX_PAYLOAD& p) { p.i16 = -1; }), NOX_DATE, 4294967295.0},
      {"datetime to time", make(NOX_DATETIME, [](NOX_PAYLOAD& p) { p.dt = {20261214, 93015}; }), NOX_TIME, 93015},
      {"float to date is not converted", make(NOX_FLOAT, [](NOX_PAYLOAD& p) { p.f32 = 3; }), NOX_DATE, -1},
  };
  for (const Case& c : cases) {
    NOX_VALUE v = c.value;
    ConvertAlterValueType(&v, c.target);
    // Here -1 marks a pair without a conversion, where the value must keep its type. A case whose
    // true result is -1 therefore cannot go into this table.
    if (c.expected == -1) {
      EXPECT_EQ(v.type, c.value.type) << c.what;
      continue;
    }
    EXPECT_EQ(v.type, c.target) << c.what;
    EXPECT_EQ(v.length, 0) << c.what;
    double got = 0;
    // The payload has to be read through the member of the new type. Dates and times share the
    // unsigned default branch, so an int16 of -1 shows up as 4294967295.
    switch (c.target) {
      case NOX_INT16: got = v.v.i16; break;
      case NOX_INT32: got = v.v.i32; break;
      case NOX_CURRENCY: got = static_cast<double>(v.v.currency); break;
      case NOX_DOUBLE: got = v.v.f64; break;
      case NOX_FLOAT: got = v.v.f32; break;
      default: got = v.v.u32; break;
    }
    EXPECT_DOUBLE_EQ(got, c.expected) << c.what;
  }
  // Kept out of the table because the result has two parts, which one expected number cannot hold.
  // A date brings no time, so that part becomes 0.
  NOX_VALUE date{};
  date.type = NOX_DATE;
  date.v.u32 = 20261214;
  ConvertAlterValueType(&date, NOX_DATETIME);
  EXPECT_EQ(date.v.dt.date, 20261214u);
  EXPECT_EQ(date.v.dt.time, 0u);
}

TEST_P(AlterParseTest, RunsTheStatementThroughAlterTable) {
  EXPECT_EQ(NoxExecAlterSQL(&db_, ""), NOX_ERR_PARAM);
  EXPECT_EQ(NoxExecAlterSQL(nullptr, "alter table Food del Fiber"), NOX_ERR_PARAM);
  std::string insert = "insert into Food(FoodID, Name) values(3, 'pear')";
  // The record must exist before the field is added; it shows later that the default 4 reaches
  // records already stored.
  ASSERT_EQ(NoxExecInsertSQL(&db_, insert.c_str()), NOX_OK) << db_.errorText;
  ASSERT_EQ(NoxExecAlterSQL(&db_, "alter table Food add (Sugar double not null default 4)"), NOX_OK) << db_.errorText;
  // Another length is refused even though the name stays, whereas the next statement renames the
  // field and passes because it repeats the length of 20.
  EXPECT_EQ(NoxExecAlterSQL(&db_, "alter table Food modify (Name null char(30))"), NOX_ERR_TYPE_CHANGE);
  EXPECT_STREQ(db_.errorText, "Function:NoxAlterTable,Modify One Field to another Length is Not support now!");
  ASSERT_EQ(NoxExecAlterSQL(&db_, "alter table Food modify (Name Title char(20))"), NOX_OK) << db_.errorText;
  EXPECT_EQ(NoxExecAlterSQL(&db_, "alter table Food del Sugar Fiber"), NOX_ERR_ALTER_SYNTAX);
  ASSERT_EQ(NoxExecAlterSQL(&db_, "alter table Food del (Fiber)"), NOX_OK) << db_.errorText;
  DescPtr desc = Describe("Food");
  // Sugar was added behind Fiber and moves from position 3 to 2 once Fiber is gone, so positions
  // taken before a delete must not be used after it.
  ASSERT_EQ(desc->FieldCount(), 3);
  EXPECT_EQ(desc->fields[1].Name(), "Title");
  EXPECT_EQ(desc->fields[1].Length(), 20);
  EXPECT_EQ(desc->fields[2].Name(), "Sugar");
  // The literal 4 is an integer; the stored default has been converted to the type of the field.
  EXPECT_EQ(desc->fields[2].value->type, NOX_DOUBLE);
  std::vector<NOX_RCDENTRY> list;
  ASSERT_EQ(NoxReadRcdEntries(&db_, desc->IndexRowID(), desc->RecordCount(), &list), ZPO_ERR_NONE);
  NOX_VALUE v{};
  GetRcdFldValue(&db_, list[0].rowID, desc.get(), 2, &v);
  EXPECT_EQ(v.v.f64, 4.0);
  // Reusing the value is fine because it held a double, which owns nothing. The text read now is
  // the caller's to free.
  GetRcdFldValue(&db_, list[0].rowID, desc.get(), 1, &v);
  EXPECT_STREQ(v.v.text, "pear");
  NoxFreeValueText(&v);
}

// TEST_P only defines the bodies; they run for the parameters that an instantiation supplies.
TV_STATEMENT_TEST_SUITE(AlterParseTest);

}  // namespace
}  // namespace tv::test

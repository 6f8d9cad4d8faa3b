// The create-table text of a table in the engine's dialect and in the Access dialect, and the
// engine's text read back through the create-table parser.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/NoxStatements.h"
#include "engine/sql/NoxCreateParse.h"
#include "engine/sql/NoxCreateText.h"
#include "tests/engine/NoxSchemaTestFixture.h"

namespace {

using tv::test::DescPtr;
using tv::test::MakeDesc;

// Turns table descriptors into create-table text and compares it blank for blank in the engine's
// and the Access dialect. The plain tests build descriptors in memory and need no database. The
// round trip creates a real table, writes its text, drops the table, creates it again from that
// text and compares the two stored descriptors. Gen reports a failed call without stopping the
// test and returns whatever text it has, so the comparison in the caller shows the difference.
std::string Gen(const NOX_TBLDESC& desc, int dialect) {
  std::string text;
  EXPECT_EQ(NoxGenCreateTableSQL(&desc, &text, dialect), NOX_OK);
  return text;
}

// A descriptor field with a default of its own type set straight into the value block.
template <typename Set>
DescPtr OneFieldWithDefault(NOX_TYPE type, Set set) {
  // The field is made without a default, and the block is then attached by hand so that the
  // caller's function can set the binary payload directly.
  DescPtr desc = MakeDesc("T", {{"f", type}});
  // The braces clear the block, so the payload bytes that the caller's function does not set have
  // a known value.
  desc->fields[0].value.reset(new NOX_VALUE{});
  desc->fields[0].value->type = type;
  set(&desc->fields[0].value->v);
  return desc;
}

// The expected strings keep the doubled blanks that arise where fragments with blanks of their own
// meet. Tidying them here would break the comparison.
TEST(NoxCreateTextTest, EngineTextFollowsTheFragmentsBlankForBlank) {
  DescPtr keyed = MakeDesc("T", {{"a", NOX_INT16, 0, 1, NOX_KEYOPT_NOTNULL}, {"b", NOX_CHAR, 30}});
  EXPECT_EQ(Gen(*keyed, NOX_DIALECT_ENGINE), "create table [T] ( [a]  int16  not null  ,  [b]  char(30)  ,  primary key ( [a]  ) ) ");
  DescPtr plain = MakeDesc("T", {{"a", NOX_INT16}, {"b", NOX_CHAR, 30}});
  // A dialect number such as -3 gives the engine's text.
  EXPECT_EQ(Gen(*plain, -3), "create table [T] ( [a]  int16  ,  [b]  char(30)   ) ");

  // Key levels decide the key list's order, not field order; options are written as they are.
  DescPtr levels = MakeDesc("Plan", {{"x", NOX_UINT16, 0, 2, NOX_KEYOPT_NOTNULL},
                                     {"y", NOX_UINT32, 0, 1, NOX_KEYOPT_AUTOINC},
                                     {"z", NOX_INT32, 0, 0, NOX_KEYOPT_REUSE}});
  // y has key level 1 and x level 2, so the key list reads y, x although x is declared first.
  EXPECT_EQ(Gen(*levels, NOX_DIALECT_ENGINE),
            "create table [Plan] ( [x]  uint16  not null  ,  [y]  uint32  auto-increase ,  [z]  int32  re-use  ,  "
            "primary key ( [y] , [x]  ) ) ");
  // In the Access text AUTOINCREMENT(1,1) takes the place of y's type word instead of following
  // it, and the re-use option of z is left out.
  EXPECT_EQ(Gen(*levels, NOX_DIALECT_ACCESS),
            "create table [Plan] ( [x]  int  not null  ,  [y]  AUTOINCREMENT(1,1)  ,  [z]  int  ,  "
            "primary key ( [y] , [x]  ) ) ");
}

// The Access dialect maps several types to one word, for instance uint16, int32, uint32, condition
// and icon all to int, so its text cannot tell them apart again.
TEST(NoxCreateTextTest, TypeWordsOfBothDialects) {
  struct Case {
    NOX_TYPE type;
    std::uint8_t length;
    const char* engine;
    const char* access;
  };
  // The join row has length 2 but still gives char(48) for Access, so that width does not come
  // from the field.
  const Case cases[] = {
      {NOX_INT16, 0, " int16", " SMALLINT"},      {NOX_UINT16, 0, " uint16", " int"},
      {NOX_INT32, 0, " int32", " int"},           {NOX_UINT32, 0, " uint32", " int"},
      {NOX_CURRENCY, 0, " currency", " currency"}, {NOX_FLOAT, 0, " float", " float"},
      {NOX_DOUBLE, 0, " double", " double"},      {NOX_DATETIME, 0, " datetime", " datetime"},
      {NOX_DATE, 0, " date", " datetime"},        {NOX_TIME, 0, " time", " datetime"},
      {NOX_CHAR, 12, " char(12)", " char(12)"},   {NOX_VARCHAR, 0, " varchar", " memo"},
      {NOX_BOOLEAN, 0, " boolean", " SMALLINT"},  {NOX_CONDITION, 0, " condition", " int"},
      {NOX_CALCULATE, 0, " calculate", " double"}, {NOX_ICON, 0, " icon", " int"},
      {NOX_IMAGE, 0, " image", " image"},         {NOX_BLOB, 0, " blob", " image"},
      {NOX_LIST, 48, " list", " char(48)"},       {NOX_JOIN, 2, " join", " char(48)"},
  };
  for (const Case& c : cases) {
    NOX_FLDDESC field;
    field.SetType(c.type);
    field.SetLength(c.length);
    std::string text;
    EXPECT_EQ(FieldTypeToSQL(&field, &text, NOX_DIALECT_ENGINE), 0);
    EXPECT_EQ(text, c.engine) << c.type;
    // The same string is used for both calls, so this also shows that the function replaces the
    // text and does not append to it.
    EXPECT_EQ(FieldTypeToSQL(&field, &text, NOX_DIALECT_ACCESS), 0);
    EXPECT_EQ(text, c.access) << c.type;
  }
  NOX_FLDDESC unknown;
  // 77 is not among the types above; the call answers 1 instead of 0.
  unknown.SetType(77);
  // Starts with some text to show that an unknown type empties it.
  std::string text = "left";
  EXPECT_EQ(FieldTypeToSQL(&unknown, &text, NOX_DIALECT_ENGINE), 1);
  EXPECT_EQ(text, "");
}

// Each row sets one payload member and gives the text it should become. Currency is a whole number
// of ten-thousandths, so -12345 is written as -1.2345. Floats get four decimals and doubles eight,
// while a value as small as 0.00000001 becomes 0.0. A time alone keeps its digits, 93015, but
// inside a datetime it is padded to 09:30:15.
TEST(NoxCreateTextTest, DefaultsAreWrittenByTheFieldsType) {
  struct Case {
    DescPtr desc;
    const char* expected;  // what follows " default "
  };
  Case cases[] = {
      {OneFieldWithDefault(NOX_INT16, [](NOX_PAYLOAD* v) { v->i16 = -5; }), " -5 "},
      {OneFieldWithDefault(NOX_UINT16, [](NOX_PAYLOAD* v) { v->u16 = 65535; }), " 65535 "},
      {OneFieldWithDefault(NOX_BOOLEAN, [](NOX_PAYLOAD* v) { v->u16 = 1; }), " 1 "},
      {OneFieldWithDefault(NOX_INT32, [](NOX_PAYLOAD* v) { v->i32 = -70000; }), " -70000 "},
      {OneFieldWithDefault(NOX_UINT32, [](NOX_PAYLOAD* v) { v->u32 = 4000000000u; }), " 4000000000 "},
      {OneFieldWithDefault(NOX_ICON, [](NOX_PAYLOAD* v) { v->u32 = 7; }), " 7 "},
      {OneFieldWithDefault(NOX_CURRENCY, [](NOX_PAYLOAD* v) { v->currency = 0; }), " 0.0 "},
      {OneFieldWithDefault(NOX_CURRENCY, [](NOX_PAYLOAD* v) { v->currency = -12345; }), " -1.2345 "},
      {OneFieldWithDefault(NOX_FLOAT, [](NOX_PAYLOAD* v) { v->f32 = 0.00000001f; }), " 0.0 "},
      {OneFieldWithDefault(NOX_FLOAT, [](NOX_PAYLOAD* v) { v->f32 = 2.5f; }), " 2.5000 "},
      {OneFieldWithDefault(NOX_DOUBLE, [](NOX_PAYLOAD* v) { v->f64 = 0.00000001; }), " 0.0 "},
      {OneFieldWithDefault(NOX_DOUBLE, [](NOX_PAYLOAD* v) { v->f64 = 2.5; }), " 2.50000000 "},
      {OneFieldWithDefault(NOX_DATE, [](NOX_PAYLOAD* v) { v->u32 = 20261214; }), " 20261214 "},
      {OneFieldWithDefault(NOX_TIME, [](NOX_PAYLOAD* v) { v->u32 = 93015; }), " 93015 "},
      {OneFieldWithDefault(NOX_DATETIME, [](NOX_PAYLOAD* v) { v->dt = {20261214, 93015}; }), " 2026-12-14 09:30:15 "},
  };
  for (Case& c : cases) {
    std::string type;
    // The type word is asked from the generator, so a row needs to spell out only its default; the
    // words themselves have their own test above.
    FieldTypeToSQL(&c.desc->fields[0], &type, NOX_DIALECT_ENGINE);
    EXPECT_EQ(Gen(*c.desc, NOX_DIALECT_ENGINE), "create table [T] ( [f] " + type + "  default " + c.expected + "  ) ");
    // The Access dialect writes no defaults.
    EXPECT_EQ(Gen(*c.desc, NOX_DIALECT_ACCESS).find("default"), std::string::npos);
  }
}

TEST(NoxCreateTextTest, TextsCannotChangeWhatTheStatementSays) {
  // Quotes and backslashes in a default are escaped, so the text stays one literal.
  DescPtr quoted = MakeDesc("T", {{"n", NOX_CHAR, 40, 0, NOX_KEYOPT_NONE, "x"}});
  // This text would end its literal early and add a column if it were written as it is. The 26
  // counts its characters, the last being a single backslash. The "x" above is there so that the
  // field already has a value block to fill.
  NoxSetValueText(quoted->fields[0].value.get(), NOX_CHAR, "O'Brien' , [y] int16 , [z\\", 26);
  // Both quotes get a backslash and the final backslash is doubled; left single, it would escape
  // the closing quote and the literal would run on.
  EXPECT_EQ(Gen(*quoted, NOX_DIALECT_ENGINE),
            "create table [T] ( [n]  char(40)  default  'O\\'Brien\\' , [y] int16 , [z\\\\'   ) ");

  // Names that could not stand between brackets are refused.
  DescPtr badTable = MakeDesc("T", {{"a", NOX_INT16}});
  // Put between brackets, this name would close its own bracket and open a field list.
  badTable->SetName("T] ( [x");
  std::string text = "kept";
  EXPECT_EQ(NoxGenCreateTableSQL(badTable.get(), &text, NOX_DIALECT_ACCESS), NOX_ERR_PARAM);
  // A refusal leaves the caller's text as it was, unlike FieldTypeToSQL, which empties it for an
  // unknown type.
  EXPECT_EQ(text, "kept");
  DescPtr badField = MakeDesc("T", {{"a]", NOX_INT16}});
  EXPECT_EQ(NoxGenCreateTableSQL(badField.get(), &text, NOX_DIALECT_ENGINE), NOX_ERR_PARAM);
  EXPECT_EQ(NoxGenCreateTableSQL(nullptr, &text, NOX_DIALECT_ENGINE), NOX_ERR_PARAM);
}

class NoxCreateTextRoundTrip : public tv::test::SchemaTest {
 protected:
  // Parses a copy, since the parser changes its text, and passes the descriptor to the returned
  // pointer, which then owns it. A failure is only recorded here, so callers have to check for
  // null.
  DescPtr Parse(const std::string& statement) {
    std::string text = statement;
    NOX_TBLDESC* desc = nullptr;
    EXPECT_EQ(NoxParseCreateTable(&db_, text.data(), &desc), NOX_OK) << db_.errorText << "\n" << statement;
    return DescPtr(desc);
  }
};

TEST_P(NoxCreateTextRoundTrip, EngineTextReadsBackToTheSameTable) {
  // Mixes fields with and without defaults, an escaped quote and backslash, and a key whose order,
  // Grp then ID, is the reverse of the declaration.
  const char* statement =
      "create table [Food Log] (ID uint16 auto-increase, Grp int16 default -3, Name char(30) not null default "
      "'Ann\\'s \\\\ pie', Note varchar default 'a b', Kcal double default 2.5, Gram float default 0.25, "
      "Cost currency default 1.2345, Big uint32 default 4000000000, Small int32 default -70000, "
      "Day date default 20261214, At time default 93015, Stamp datetime, Done boolean default 1, "
      "Pic icon default 3, Photo image, Raw blob, Kind list default 'fruit', "
      "Twice calculate default 'Kcal * 2', Heavy condition default 'Gram > 100', "
      "primary key(Grp, ID))";
  ASSERT_EQ(NoxExecCreateTableSQL(&db_, statement), NOX_OK) << db_.errorText;
  DescPtr stored = Describe("Food Log");
  const std::string text = Gen(*stored, NOX_DIALECT_ENGINE);

  // The table has to go before the second creation because the text names the same table; its
  // descriptor and text were taken beforehand.
  ASSERT_EQ(NoxDropTable(&db_, "Food Log"), NOX_OK) << db_.errorText;
  DescPtr parsed = Parse(text);
  ASSERT_TRUE(parsed);
  ASSERT_EQ(NoxCreateTable(&db_, parsed.get()), NOX_OK) << db_.errorText << "\n" << text;
  DescPtr again = Describe("Food Log");

  // Writing the recreated table must give the very same text, so a second round would change
  // nothing.
  EXPECT_EQ(Gen(*again, NOX_DIALECT_ENGINE), text);
  ASSERT_EQ(again->FieldCount(), stored->FieldCount());
  EXPECT_EQ(again->KeyCount(), 2);
  EXPECT_EQ(again->DataSize(), stored->DataSize());
  for (std::uint16_t i = 0; i < stored->FieldCount(); ++i) {
    NOX_FLDDESC& a = stored->fields[i];
    NOX_FLDDESC& b = again->fields[i];
    // The recreated table may get another id, so the id is cleared on both sides before the raw
    // field records are compared.
    a.SetTableID(0);
    b.SetTableID(0);
    EXPECT_EQ(a.bytes, b.bytes) << a.Name();
    // Both fields must have a default or neither; the code below reads both blocks after testing
    // only the first.
    ASSERT_EQ(a.value == nullptr, b.value == nullptr) << a.Name();
    if (!a.value) continue;
    EXPECT_EQ(a.value->type, b.value->type) << a.Name();
    EXPECT_EQ(a.value->length, b.value->length) << a.Name();
    // Text payloads are pointers into separate blocks, so their addresses differ even when the
    // texts agree and the strings are compared instead.
    if (ValueTypeHoldsPointer(a.value->type)) {
      EXPECT_STREQ(a.value->v.text, b.value->v.text) << a.Name();
    } else {
      EXPECT_EQ(std::memcmp(a.value->v.bytes, b.value->v.bytes, 8), 0) << a.Name();
    }
  }
}

TV_SCHEMA_TEST_SUITE(NoxCreateTextRoundTrip);

}  // namespace

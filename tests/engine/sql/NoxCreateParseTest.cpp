// The create-table statement parser: the statements the data layer writes, every type word,
// options, defaults, keys, joins, the exact grammar errors, and what the descriptor gives
// NoxCreateTable.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/engine/sql/NoxCreateParseTestFixture.h"

namespace {

using namespace tv::test;

// Feeds create-table statements to the parser through the fixture's ParseCreate and checks either
// the descriptor that comes back or the error code with its exact text in db_. Accepted statements
// are mostly compared field by field, with ExpectFields doing this for whole field lists. Refused
// statements must leave no descriptor behind. Most cases only parse, but the join test first
// creates a real table, because a join takes its type and length from a field that already exists.
// The last test hands the descriptor on to NoxCreateTable and reads the stored table back.
class CreateParse : public StatementTest {};
TV_STATEMENT_TEST_SUITE(CreateParse);

// One expected row per field, in declaration order. Type and option are mostly given as raw
// numbers, so a renumbered constant fails here too: {"Name", 70, 30, 0, 3} is a char(30) outside
// the key with not null.
struct ExpectedField {
  const char* name;
  NOX_TYPE type;
  std::uint8_t length;
  // 0 for a field outside the primary key, otherwise its place in the key counted from 1.
  std::uint8_t keyLevel;
  // In the cases below 0 stands for no option, 1 for re-use, 2 for auto-increase and 3 for not
  // null.
  NOX_KEYOPT option;
};

// Compares a whole field list and derives the expected key count from the rows with a key level.
// The ASSERT lines return from this helper only, so the calling test carries on after a size
// mismatch.
void ExpectFields(const NOX_TBLDESC& desc, const std::vector<ExpectedField>& expected, const std::string& sql) {
  ASSERT_EQ(desc.FieldCount(), expected.size()) << sql;
  // Checked apart from FieldCount() because the loop indexes the vector itself; a shorter vector
  // would be read past its end.
  ASSERT_EQ(desc.fields.size(), expected.size()) << sql;
  std::uint8_t keys = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const NOX_FLDDESC& field = desc.fields[i];
    // The checks below carry no message of their own, so the trace names the statement and the
    // field when one fails.
    SCOPED_TRACE(sql + " field " + expected[i].name);
    EXPECT_EQ(field.Name(), expected[i].name);
    EXPECT_EQ(field.Type(), expected[i].type);
    EXPECT_EQ(field.Length(), expected[i].length);
    EXPECT_EQ(field.KeyLevel(), expected[i].keyLevel);
    EXPECT_EQ(field.KeyOption(), expected[i].option);
    // The order counts fields from 0 and skips key clauses: in the statement that starts with
    // primary key(b), field a still has order 0 and b has order 1.
    EXPECT_EQ(field.FldOrder(), i);
    if (expected[i].keyLevel) ++keys;
  }
  EXPECT_EQ(desc.KeyCount(), keys) << sql;
}

// Key levels follow the key clauses and not the field list: primary key(b,a) gives b level 1 and a
// level 2, and the separate clauses primary key(b) and PRIMARY KEY (a) give the same levels.
// Brackets are taken off names, while a blank inside them stays.
TEST_P(CreateParse, ReadsTheStatementFormsIntoFieldsAndKeys) {
  const struct {
    const char* sql;
    const char* table;
    std::vector<ExpectedField> fields;
  } cases[] = {
      {"CREATE TABLE Food(ID UINT16 NOT NULL,Name CHAR(30) NOT NULL,Flag BOOLEAN NOT NULL,Grams UINT16 NOT "
       "NULL,PRIMARY KEY(ID))",
       "Food",
       {{"ID", 20, 0, 1, 3}, {"Name", 70, 30, 0, 3}, {"Flag", 90, 0, 0, 3}, {"Grams", 20, 0, 0, 3}}},
      {"Create table Day(a uint16 not null,b uint16 not null,c UInt32 not null,d UInt32 not null,e uint16 not "
       "null,f UInt32 not null,primary key(b,a))",
       "Day",
       {{"a", 20, 0, 2, 3}, {"b", 20, 0, 1, 3}, {"c", 40, 0, 0, 3}, {"d", 40, 0, 0, 3}, {"e", 20, 0, 0, 3},
        {"f", 40, 0, 0, 3}}},
      // Items are trimmed after the split, so blanks after a comma do not become part of a name.
      {"create table T (a uint16, b char(5))", "T", {{"a", 20, 0, 0, 0}, {"b", 70, 5, 0, 0}}},
      {"create table [My Table] ( [Food Name] char(10) , [ID] int , primary key ( [ID] ) )",
       "My Table",
       {{"Food Name", 70, 10, 0, 0}, {"ID", 30, 0, 1, 0}}},
      // Items in any order; several key clauses add up; enclosing pairs of parentheses go.
      {"create\ttable  T ((primary key(b), a int16 auto-increase, b int32,\tPRIMARY KEY (a)))",
       "T",
       {{"a", 10, 0, 2, 2}, {"b", 30, 0, 1, 0}}},
      // A later option replaces an earlier one; char alone has no length.
      {"create table T (a int auto-increase not null, b char, c character(240))",
       "T",
       {{"a", 30, 0, 0, 3}, {"b", 70, 0, 0, 0}, {"c", 70, 240, 0, 0}}},
  };
  for (const auto& c : cases) {
    DescPtr desc;
    // ASSERT and not EXPECT, since the descriptor is dereferenced right after; the message adds
    // the parser's own error text.
    ASSERT_EQ(ParseCreate(c.sql, &desc), NOX_OK) << c.sql << ": " << db_.errorText;
    EXPECT_EQ(desc->Name(), c.table);
    EXPECT_EQ(desc->FieldListOffset(), NOX_TBLDESC::kSize);
    // Parsing alone assigns no table id, so the descriptor still carries 0.
    EXPECT_EQ(desc->TableID(), 0);
    ExpectFields(*desc, c.fields, c.sql);
  }
}

// Puts each word into a one-field statement and checks the type number. Some words share a type,
// such as int and Int32 with 30, or char and Chars with 70. The condition and calculate types are
// tried with a default further down, and join has its own test because it needs a target table.
TEST_P(CreateParse, KnowsEveryTypeWordInAnyCase) {
  const struct {
    const char* word;
    NOX_TYPE type;
  } cases[] = {{"int16", 10},     {"BOOLEAN", 90},  {"uint16", 20},    {"Int32", 30},     {"int", 30},
               {"icon", 120},     {"UINT32", 40},   {"date", 62},      {"time", 64},      {"float", 50},
               {"double", 54},    {"currency", 48}, {"DateTime", 60},  {"varchar", 80},   {"image", 130},
               {"blob", 140},     {"list", 150},    {"char(12)", 70},  {"Chars(3)", 70}};
  for (const auto& c : cases) {
    DescPtr desc;
    const std::string sql = std::string("create table T (f ") + c.word + ")";
    ASSERT_EQ(ParseCreate(sql, &desc), NOX_OK) << sql << ": " << db_.errorText;
    EXPECT_EQ(desc->fields[0].Type(), c.type) << sql;
  }
  // Computed fields carry their expression as the default.
  DescPtr desc;
  // The quoted expression loses its quotes and keeps its inner blanks, while the unquoted a*2 is
  // taken as it stands.
  ASSERT_EQ(ParseCreate("create table T (a int, c condition default 'a > 1', k calculate default a*2)", &desc),
            NOX_OK)
      << db_.errorText;
  // Both value blocks have to exist before their texts are read below.
  ASSERT_TRUE(desc->fields[1].value && desc->fields[2].value);
  EXPECT_EQ(desc->fields[1].Type(), NOX_CONDITION);
  EXPECT_STREQ(desc->fields[1].value->v.text, "a > 1");
  EXPECT_EQ(desc->fields[2].Type(), NOX_CALCULATE);
  EXPECT_STREQ(desc->fields[2].value->v.text, "a*2");
}

// One statement covers the ways a default can be written. It also shows that an option after a
// default is still read, and that the comma inside DT(...) does not split the item in two.
TEST_P(CreateParse, ReadsDefaultValuesAsTheFieldsType) {
  DescPtr desc;
  ASSERT_EQ(ParseCreate("create table T (s char(20) default 'Hello world' not null, n uint16 default 5,"
                        " z int default NULL, when datetime default DT(20050307, 140509),"
                        " q char(9) default 'it\\'s', e char(9) default 'end\\\\' not null,"
                        " l list default 'a;b', r float default 2.5)",
                        &desc),
            NOX_OK)
      << db_.errorText;
  const auto& f = desc->fields;
  ASSERT_EQ(f.size(), 8u);
  ASSERT_TRUE(f[0].value);
  EXPECT_EQ(f[0].value->type, NOX_CHAR);
  EXPECT_STREQ(f[0].value->v.text, "Hello world");
  EXPECT_EQ(f[0].KeyOption(), NOX_KEYOPT_NOTNULL);
  ASSERT_TRUE(f[1].value);
  // The value block takes the field's own type, so the number is read from the 16-bit unsigned
  // member.
  EXPECT_EQ(f[1].value->type, NOX_UINT16);
  EXPECT_EQ(f[1].value->v.u16, 5);
  EXPECT_FALSE(f[2].value) << "a NULL default gives no value block";
  ASSERT_TRUE(f[3].value);
  // Date and time are kept as decimal digits: 20050307 is 2005-03-07 and 140509 is 14:05:09.
  EXPECT_EQ(f[3].value->v.dt.date, 20050307u);
  EXPECT_EQ(f[3].value->v.dt.time, 140509u);
  ASSERT_TRUE(f[4].value);
  // After C++ unescaping the statement holds a backslash before the quote; the parser drops the
  // backslash and keeps the quote as part of the text.
  EXPECT_STREQ(f[4].value->v.text, "it's");
  // The escaped backslash ends the literal where the text says, and the option after it is read.
  ASSERT_TRUE(f[5].value);
  // The statement holds two backslashes after end, which the parser reads as one.
  EXPECT_STREQ(f[5].value->v.text, "end\\");
  EXPECT_EQ(f[5].KeyOption(), NOX_KEYOPT_NOTNULL);
  // The statement gives no length for the list field, so the 48 comes from the parser.
  EXPECT_EQ(f[6].Length(), 48) << "a list field with a default";
  ASSERT_TRUE(f[7].value);
  // A default on a float field is held as a double, unlike the uint16 default that keeps its
  // field's type, so the value has to be read from f64.
  EXPECT_EQ(f[7].value->type, NOX_DOUBLE);
  EXPECT_DOUBLE_EQ(f[7].value->v.f64, 2.5);
}

// Each row breaks one rule of the grammar. Messages are compared character for character, so their
// spelling and double blanks are part of what callers see, and a changed message must be changed
// here too. A char length of -1 and one of twenty digits get the same answer as 241, which shows
// that neither wraps into the accepted range.
TEST_P(CreateParse, RefusesWithTheGrammarsCodesAndMessages) {
  const std::string long47(47, 'n');
  const struct {
    std::string sql;
    NOX_ERR code;
    std::string message;
  } cases[] = {
      {"   ", 1100, "Function:NoxParseCreateTable,The lenght of SQL is 0!"},
      {"create", 4130, "Not completed SQL sentence [create]!"},
      {"drop table T (a int)", 4130, "Cannot found 'create' Key words!"},
      {"create tabel T (a int)", 4130, "Cannot found 'table' Key words!"},
      {"create table (a int)", 4130, "Not completed SQL sentence [create table (a int)]!"},
      {"create table T a int)", 4130, "Cannot found '(' after Key words 'values'!"},
      {"create table T (a int", 4130, "Word ')' mismatch the word '(' after Key words 'values'!"},
      {"create table T ()", 4130, "At least one field should add to the new table!"},
      {"create table T (a)", 4130, "Create table: length of a field is 0!"},
      {"create table T (a int,)", 4130, "Create table: length of a field is 0!"},
      {"create table T (a varchar(20))", 4130, "Create table:  Unrecognized Fields type [varchar(20)]!"},
      {"create table T (a number)", 4130, "Create table:  Unrecognized Fields type [number]!"},
      {"create table T (a ch)", 4130, "Create table:  Unrecognized Fields type [ch]!"},
      {"create table T (a char[5])", 4130, "Create table:  Unrecognized Fields type [char[5]]!"},
      {"create table T (a char(241))", 4130, "Max Length of Char-type is 240!"},
      {"create table T (a char(99999999999999999999))", 4130, "Max Length of Char-type is 240!"},
      {"create table T (a char(-1))", 4130, "Max Length of Char-type is 240!"},
      {"create table T (a uint32 not nullprimary key(a))", 4130,
       "Unrecognized Filed Describer [nullprimary]: after 'not',must be 'null' !"},
      {"create table T (a int not)", 4130, "Unrecognized Filed Describer []: after 'not',must be 'null' !"},
      {"create table T (a int re-use auto-increase)", 4130, "if a field is 're-use',it cannot be 'auto-increase'!"},
      {"create table T (a int auto-increase re-use)", 4130, "if a field is 'auto-increase',it cannot be 're-use'!"},
      {"create table T (a int unique)", 4130, "Unrecognized Filed Describer [unique] !"},
      {"create table T (a uint16 default abc)", 4130, "Unrecognized Value Describer [abc]!"},
      {"create table T (a char(5) default)", 4130, "Cannot Create the field value by Empty String!"},
      {"create table T (a char(5) default 'abc)", 4130, "Unrecognized Field Describer [a char(5) default 'abc]!"},
      {"create table T (a char(5) default [it's])", 4130, "Unrecognized Filed Describer [[it's]]: ''' mismatch !"},
      {"create table T (a uint16, primary (a))", 4130, "Unrecognized Field Describer [primary (a)]: word 'key' losing!"},
      {"create table T (a uint16, primary key a)", 4130,
       "Unrecognized Field Describer [primary key a]: word '(' and ')' losing!"},
      {"create table T (a uint16, primary key(a) x)", 4130,
       "Unrecognized Field Describer [primary key(a) x]: word ')' losing!"},
      {"create table T (a uint16, primary key(b))", 4130, "Unrecognized Primary Key Describer [b] !"},
      {"create table T (primary key(a))", 4130, "Unrecognized Primary Key Describer [a] !"},
      // Naming a key field twice would leave a key count that no key level matches.
      {"create table T (a uint16, primary key(a, [a]))", 4130, "Unrecognized Primary Key Describer [a] !"},
      {"create table T (a varchar, primary key(a))", 4130, "[a]: Incorrect Data Type and Cannot set to Key!"},
      {"create table T (a int auto-increase, b int, primary key(a,b))", 4130,
       "The table can only have one Key Field of 'atuo-increasment' or 're-use'!"},
      {"create table T (ID int, id int)", 3230, "New Field Name is conflicted with other Fields!"},
      {"create table T (" + std::string(48, 'f') + " int)", 4130,
       "Unrecognized Field Describer [" + std::string(48, 'f') + " int]!"},
      {"create table T (j join)", 4130, "Join field must point to a table!"},
      {"create table T (j join default Nope.x)", 4130, "Join field must point to a EXISTED table!"},
  };
  for (const auto& c : cases) {
    // Neighbouring rows often expect the same message, as the three char length rows do. Resetting
    // the text first keeps a message left by the previous row from passing for a new one.
    MarkErrorText();
    // Starts with a real descriptor so that the null check below proves the failed parse cleared
    // it; an empty pointer would pass without proving anything.
    DescPtr desc(new NOX_TBLDESC);
    EXPECT_EQ(ParseCreate(c.sql, &desc), c.code) << c.sql;
    EXPECT_EQ(std::string(db_.errorText), c.message) << c.sql;
    EXPECT_FALSE(desc) << c.sql;
  }
}

// Tries each limit on both sides: 47 characters are accepted in a name and 48 refused, 239 fields
// are accepted and 240 refused.
TEST_P(CreateParse, LimitsNamesAndFieldCounts) {
  const std::string n47(47, 'n');
  DescPtr desc;
  ASSERT_EQ(ParseCreate("create table " + n47 + " (" + n47 + " int)", &desc), NOX_OK) << db_.errorText;
  EXPECT_EQ(desc->Name(), n47);
  EXPECT_EQ(desc->fields[0].Name(), n47);
  // Brackets count toward the table name's 47 characters.
  ASSERT_EQ(ParseCreate("create table [" + std::string(45, 'b') + "] (a int)", &desc), NOX_OK) << db_.errorText;
  // Both names are one character too long as counted: 48 plain letters, and 46 letters plus two
  // brackets. The accepted name above has 45 letters and two brackets, which makes 47.
  for (const std::string& name : {std::string(48, 'n'), "[" + std::string(46, 'b') + "]"}) {
    MarkErrorText();
    EXPECT_EQ(ParseCreate("create table " + name + " (a int)", &desc), NOX_ERR_LITERAL) << name;
    EXPECT_STREQ(db_.errorText, "Function:NoxParseCreateTable,TblName Cannot be longer than 47 Chars!");
  }

  std::string fields;
  // Builds f0 to f238 with a comma before each name but the first, because an empty item would be
  // refused.
  for (int i = 0; i < 239; ++i) fields += (i ? ",f" : "f") + std::to_string(i) + " int16";
  ASSERT_EQ(ParseCreate("create table T (" + fields + ")", &desc), NOX_OK) << db_.errorText;
  EXPECT_EQ(desc->FieldCount(), 239);
  // Orders start at 0, so the last of 239 fields has order 238.
  EXPECT_EQ(desc->fields[238].FldOrder(), 238);
  // The 240th field fails with NOX_ERR_FIELD_EXISTS, not with the NOX_ERR_LITERAL of the name
  // limits.
  EXPECT_EQ(ParseCreate("create table T (" + fields + ",f239 int16)", &desc), NOX_ERR_FIELD_EXISTS);
  EXPECT_STREQ(db_.errorText, "Too many fields!");
}

TEST_P(CreateParse, RefusesMissingArguments) {
  // A writable array and not a string literal, because the parser changes the text it is given.
  char text[] = "create table T (a int)";
  NOX_TBLDESC* desc = nullptr;
  // Without a database there is no error text to look at, so only the code is checked.
  EXPECT_EQ(NoxParseCreateTable(nullptr, text, &desc), NOX_ERR_PARAM);
  EXPECT_EQ(NoxParseCreateTable(&db_, nullptr, &desc), NOX_ERR_PARAM);
  EXPECT_STREQ(db_.errorText, "Function:NoxParseCreateTable,One of parameters is  NULL!");
  // The call before left exactly the message expected next, so without this reset the last check
  // could pass on the old text.
  MarkErrorText();
  EXPECT_EQ(NoxParseCreateTable(&db_, text, nullptr), NOX_ERR_PARAM);
  EXPECT_STREQ(db_.errorText, "Function:NoxParseCreateTable,One of parameters is  NULL!");
}

TEST_P(CreateParse, PointsJoinFieldsAtTheirTargets) {
  // The target table has to exist before the statement with the joins is parsed, since the parser
  // looks it up.
  Create("create table Food (FoodID uint16 not null, Name char(30), primary key(FoodID))");
  const std::uint16_t foodID = Describe("Food")->TableID();
  DescPtr desc;
  // Shows three ways to name a target. Food.FoodID gives table and field; [Food] gives only the
  // table, and the field is then found by the join's own name, Name; the quoted form finds [name]
  // whatever its case and reports the stored spelling, Name.
  ASSERT_EQ(ParseCreate("create table Meal (Item join default Food.FoodID re-use, Name join default [Food],"
                        " Other join default '[Food].[name]')",
                        &desc),
            NOX_OK)
      << db_.errorText;
  const struct {
    const char* joinName;
    NOX_TYPE joinType;
    std::uint8_t length;
  } expected[] = {{"FoodID", NOX_UINT16, 0}, {"Name", NOX_CHAR, 30}, {"Name", NOX_CHAR, 30}};
  for (std::size_t i = 0; i < 3; ++i) {
    const NOX_FLDDESC& field = desc->fields[i];
    EXPECT_EQ(field.Type(), NOX_JOIN);
    // On a join field the table id is that of the table it points to.
    EXPECT_EQ(field.TableID(), foodID);
    EXPECT_EQ(field.JoinName(), expected[i].joinName);
    EXPECT_EQ(field.JoinType(), expected[i].joinType);
    // The length comes from the target field: 30 for Name char(30), 0 for the uint16 FoodID.
    EXPECT_EQ(field.Length(), expected[i].length);
    EXPECT_EQ(field.KeyOption(), NOX_KEYOPT_NONE) << "the join's own options are not used";
    // For a join the default clause names the target, so no value block is made from it.
    EXPECT_FALSE(field.value);
  }
  // Food exists but has no field Nope, which gives a different message from a target table that is
  // not found.
  EXPECT_EQ(ParseCreate("create table Meal (Item join default Food.Nope)", &desc), NOX_ERR_LITERAL);
  EXPECT_STREQ(db_.errorText, "Join field must be a EXISTED field!");
}

// Follows a statement through parsing, creation and reading back from the database.
TEST_P(CreateParse, GivesNoxCreateTableWhatItStores) {
  Create("create table Food (ID uint16, Name char(20) default 'Hello world', Kind uint16 re-use,"
         " primary key(ID, Kind))");
  DescPtr stored = Describe("Food");
  // A failed ASSERT inside Create does not end this test, so the descriptor is checked before it
  // is dereferenced.
  ASSERT_TRUE(stored);
  // ID was declared without an option but comes back with 3, not null, because it is a key field;
  // parsing alone leaves such a field at 0. Kind is a key field too and keeps its own option,
  // re-use.
  ExpectFields(*stored, {{"ID", 20, 0, 1, 3}, {"Name", 70, 20, 0, 0}, {"Kind", 20, 0, 2, 1}}, "stored");
  ASSERT_TRUE(stored->fields[1].value);
  EXPECT_STREQ(stored->fields[1].value->v.text, "Hello world");
}

}  // namespace

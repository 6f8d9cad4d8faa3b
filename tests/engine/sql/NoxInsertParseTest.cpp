// The insert and update statement parsers and the set-list comma splitters: the statements the
// data layer writes, values typed by their fields, NULLs, quoting and escapes, where-keyword
// scanning, name limits, and the exact codes and messages of every refusal.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/sql/NoxInsertParse.h"
#include "engine/sql/NoxWhere.h"
#include "tests/engine/sql/NoxCreateParseTestFixture.h"

namespace {

using namespace tv::test;

// What a parser handed out; freed with the parser's own free functions.
struct Parsed {
  // Starts as a text that is no table's name, so a comparison after parsing cannot pass unless the
  // parser wrote it.
  char table[NOX_NAME_SIZE] = "unset";
  NOX_FLDVALUE* list = nullptr;
  // Starts at 7 rather than 0, so that a count of 0 after a refusal proves the parser reset it.
  std::uint16_t count = 7;
  NOX_WHERE* where = nullptr;

  Parsed() = default;
  // A copy would hold the same list and clause and free them a second time, so copying is ruled
  // out.
  Parsed(const Parsed&) = delete;
  Parsed& operator=(const Parsed&) = delete;
  ~Parsed() {
    // The count must still belong to the list at this point. After a refusal the list is null, and
    // after an insert the where clause is null, and both are passed on as they are.
    NoxFreeFldValues(list, count);
    NoxFreeWhereClause(where);
  }
};

// One element as "order:type=value", so that whole lists compare in one line.
std::string Render(const NOX_FLDVALUE& element) {
  // The number after the colon is the raw type code, so "2:70='Apple'" is field order 2, type 70,
  // text Apple. Expected strings therefore check the type given to a value as well as its content.
  const NOX_VALUE& v = element.value;
  char text[128];
  const int head = std::snprintf(text, sizeof text, "%u:%u=", element.FldOrder, v.type);
  // The value is printed straight after the head. For "2:70=" the head takes 5 of the 128 bytes
  // and leaves 123; snprintf cuts a longer text there instead of writing past the buffer.
  char* out = text + head;
  const std::size_t room = sizeof text - static_cast<std::size_t>(head);
  // Tested before the type, because a null value has nothing to print. Its type is already in the
  // head, which gives "2:70=NULL".
  if (v.isNull) {
    std::snprintf(out, room, "NULL");
  } else {
    switch (v.type) {
      case NOX_CHAR:
      case NOX_VARCHAR:
      case NOX_LIST:
        std::snprintf(out, room, "'%s'", v.v.text);
        break;
      case NOX_INT16:
        std::snprintf(out, room, "%d", v.v.i16);
        break;
      case NOX_UINT16:
      // A boolean is read through the 16-bit member, so true shows as 1.
      case NOX_BOOLEAN:
        std::snprintf(out, room, "%u", v.v.u16);
        break;
      case NOX_DOUBLE:
        std::snprintf(out, room, "%g", v.v.f64);
        break;
      case NOX_DATETIME:
        std::snprintf(out, room, "%u,%u", v.v.dt.date, v.v.dt.time);
        break;
      default:
        // Types not named above are printed through the 32-bit member. A plain date takes this way
        // and shows as 20050307.
        std::snprintf(out, room, "%u", v.v.u32);
        break;
    }
  }
  return text;
}

// Keeps the order of the list, so comparing the result also checks the order in which the parser
// placed the elements.
std::vector<std::string> Render(const Parsed& parsed) {
  std::vector<std::string> out;
  for (std::uint16_t i = 0; i < parsed.count; ++i) out.push_back(Render(parsed.list[i]));
  return out;
}

class StatementParse : public StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    // Field orders count from 0: ID is 0, Kind 1, Name 2, Grams 3 and Note 4. ID is not null and
    // has no default, so an insert that leaves it out is refused, whereas the keys of Auto and Def
    // may be left out.
    Create("create table Food (ID uint16 not null, Kind uint16, Name char(30), Grams float default 100,"
           " Note varchar, primary key(ID))");
    Create("create table Auto (ID uint16 auto-increase, Name char(10), primary key(ID))");
    Create("create table Def (ID uint16 default 5, primary key(ID))");
    Create("create table Link (FoodID join default Food.ID, Day date, At datetime, Ok boolean, primary key(Day))");
  }

 public:
  // The parser takes writable text, so it works on a local copy that is gone on return; texts in
  // the list must not point into it. The method is public because the tests are derived classes,
  // and C++ does not let them form &StatementParse::Insert for a protected member.
  NOX_ERR Insert(const std::string& sql, Parsed* out) {
    std::string text = sql;
    return NoxParseInsertValue(&db_, text.data(), out->table, &out->list, &out->count);
  }
  // Parses a local copy and is public for the same reasons as Insert. Here the parser may hand out
  // a where clause too, which Parsed frees together with the list.
  NOX_ERR Update(const std::string& sql, Parsed* out) {
    std::string text = sql;
    return ParserUpdate(&db_, text.data(), out->table, &out->list, &out->count, &out->where);
  }

 protected:
  // Runs a table of failing statements through `parse` and checks code, message and that nothing
  // was handed out.
  template <typename Parse, typename Cases>
  void ExpectRefusals(Parse parse, const Cases& cases) {
    for (const auto& c : cases) {
      MarkErrorText();
      // Made anew for each case, so the null list and zero count come from this parse and not from
      // an earlier one. The where check below has weight only for Update, as Insert never passes
      // that pointer on.
      Parsed parsed;
      EXPECT_EQ((this->*parse)(c.sql, &parsed), c.code) << c.sql;
      EXPECT_EQ(std::string(db_.errorText), c.message) << c.sql;
      EXPECT_EQ(parsed.list, nullptr) << c.sql;
      EXPECT_EQ(parsed.count, 0) << c.sql;
      EXPECT_EQ(parsed.where, nullptr) << c.sql;
    }
  }

  struct Refusal {
    // A string and not a pointer, because some statements are put together at run time from long
    // names.
    std::string sql;
    NOX_ERR code;
    std::string message;
  };
};
TV_STATEMENT_TEST_SUITE(StatementParse);

TEST_P(StatementParse, InsertTypesEachValueByItsField) {
  // Without a field list the values go to the fields in table order; with one they follow the
  // list, so (Name,ID) gives order 2 before 0. A NULL leaves no element at all: the third case
  // goes from order 2 to 4. The outer pair of doubled parentheses is dropped.
  const struct {
    const char* sql;
    std::vector<std::string> values;
  } cases[] = {
      {"INSERT INTO Food VALUES(1, 2, 'Apple')", {"0:20=1", "1:20=2", "2:70='Apple'"}},
      {"insert into Food(Name,ID) values('Pear',7)", {"2:70='Pear'", "0:20=7"}},
      {"INSERT INTO  Food  VALUES(3,4,'It\\'s',NULL,'x')", {"0:20=3", "1:20=4", "2:70='It's'", "4:80='x'"}},
      {"insert into [Food] values((5,6,'a,b'))", {"0:20=5", "1:20=6", "2:70='a,b'"}},
      {"insert into Food values(9,1,'end\\\\', 2.5)", {"0:20=9", "1:20=1", "2:70='end\\'", "3:54=2.5"}},
      {"insert into Food ( ID , Kind ) values ( 1 , NULL )", {"0:20=1"}},
      {"insert into Link values(3, DT(20050307,140509), DT(20050307, 140509), true)",
       {"0:20=3", "1:62=20050307", "2:60=20050307,140509", "3:90=1"}},
      // Generated and defaulted keys need no value.
      {"insert into Auto(Name) values('x')", {"1:70='x'"}},
      {"insert into Def values(NULL)", {}},
  };
  for (const auto& c : cases) {
    Parsed parsed;
    ASSERT_EQ(Insert(c.sql, &parsed), NOX_OK) << c.sql << ": " << db_.errorText;
    EXPECT_EQ(Render(parsed), c.values) << c.sql;
    EXPECT_EQ(parsed.where, nullptr);
  }
  Parsed parsed;
  // The brackets only delimit the name and are not part of what is handed out.
  ASSERT_EQ(Insert("insert into [Food] values(1)", &parsed), NOX_OK) << db_.errorText;
  EXPECT_STREQ(parsed.table, "Food");
}

TEST_P(StatementParse, InsertRefusesWithTheGrammarsCodesAndMessages) {
  // The same 48 characters are refused in two ways: as a table name they are a syntax error with
  // code 4140, as a field name they get as far as the field lookup and give 1110.
  const std::string n48(48, 'n');
  // A blank statement gives 1100 and a field the table does not have gives 1110; the other
  // refusals, an unknown table among them, give 4140. Messages quote the rest of the statement as
  // it stands, so the one for the long table name begins with the space after "into".
  const Refusal cases[] = {
      {"   ", 1100, "Function:NoxParseInsertValue,The lenght of SQL is 0!"},
      {"insert", 4140, "Not completed SQL sentence []!"},
      {"insret into Food values(1)", 4140, "Cannot found 'insert' Key words!"},
      {"insert in Food values(1)", 4140, "Cannot found 'into' Key words!"},
      {"insert into", 4140, "Not completed SQL sentence []!"},
      {"insert into " + n48 + " values(1)", 4140, "Not completed SQL sentence [ " + n48 + " values(1)]!"},
      {"insert into Food(ID", 4140, "Error of'insert into ... ': '(' and ')' mismatch!"},
      {"insert into Food(ID)", 4140, "Not completed SQL sentence []!"},
      {"insert into Food valus(1)", 4140, "Cannot found 'values' Key words!"},
      {"insert into Food values 1,2)", 4140, "Cannot found '(' after Key words 'values'!"},
      {"insert into Food values(1,2", 4140, "Word ')' mismatch the word '(' after Key words 'values'!"},
      {"insert into Nope values(1)", 4140, "Function:GetRcdIDOfSchemaTbl,There is no correct table founded in the Database!"},
      {"insert into Food(ID,Kind,Name) values(1,2,'a',4)", 4140, "The Field List is mismatch with the Value List!"},
      {"insert into Food(ID,Kind,Name) values(1,2)", 4140, "The Field List is mismatch with the Value List!"},
      // The list has room for one value per field: more values, or a field named twice, do not fit.
      {"insert into Food values(1,2,'a',4,'n',6)", 4140, "The Field List is mismatch with the Value List!"},
      {"insert into Food(ID,id) values(1,2)", 4140, "The Field List is mismatch with the Value List!"},
      {"insert into Food values('abc')", 4140, "Unrecognized Value Describer ['abc']!"},
      {"insert into Food values(1,2,'abc)", 4140, "Unrecognized value describer Type ['abc]!"},
      {"insert into Food values(1,(2,'a')", 4140, "[(2,'a']: mismatch the '(' and ')'!"},
      {"insert into Food values(1,2),(3)", 4140, "[2),(3]: mismatch the '(' and ')'!"},
      {"insert into Food(Kind) values(1)", 4140, "One of field must give the vaule, but here is no value to give!"},
      {"insert into Food values(NULL, 1)", 4140, "One of field must give the vaule, but here is no value to give!"},
      {"insert into Food(Nope) values(1)", 1110, "Field [Nope] is not in table [Food]!"},
      {"insert into Food(" + n48 + ") values(1)", 1110, "Field [" + n48 + "] is not in table [Food]!"},
  };
  ExpectRefusals(&StatementParse::Insert, cases);
}

TEST_P(StatementParse, UpdateKeepsNullsAndFindsTheWhereKeyword) {
  // Unlike an insert, an update must list a NULL, since it is a change to the field. An empty text
  // literal also arrives as null: Note='' gives "4:80=NULL". A where inside quotes belongs to the
  // text and starts no clause.
  const struct {
    const char* sql;
    std::vector<std::string> values;
    bool hasWhere;
  } cases[] = {
      {"UPDATE Food SET Name = 'Kiwi',Kind = 3,Grams = 2.5 WHERE ID = 1 and Kind = 2 and Name = 'x'",
       {"2:70='Kiwi'", "1:20=3", "3:54=2.5"},
       true},
      {"update [Food] set Kind=7, Name='a,b, where'", {"1:20=7", "2:70='a,b, where'"}, false},
      // NULL keeps its place in the list, flagged null and typed by its field.
      {"update Food set Name = NULL, Kind=null, Note=''", {"2:70=NULL", "1:20=NULL", "4:80=NULL"}, false},
      // An escaped backslash ends the literal, so the where after it is found.
      {"update Food set Name = 'end\\\\' where ID = 1", {"2:70='end\\'"}, true},
      {"update Food set Name = 'it\\'s where' where ID = 1", {"2:70='it's where'"}, true},
      {"update Link set FoodID = 4, Day = DT(20050307,0)", {"0:20=4", "1:62=20050307"}, false},
  };
  for (const auto& c : cases) {
    Parsed parsed;
    ASSERT_EQ(Update(c.sql, &parsed), NOX_OK) << c.sql << ": " << db_.errorText;
    EXPECT_EQ(Render(parsed), c.values) << c.sql;
    EXPECT_EQ(parsed.where != nullptr, c.hasWhere) << c.sql;
    // The expected table is taken from the statement itself, which works as long as no statement
    // on Food contains the word Link.
    EXPECT_STREQ(parsed.table, strstr(c.sql, "Link") ? "Link" : "Food") << c.sql;
  }
}

TEST_P(StatementParse, UpdateRefusesWithTheGrammarsCodesAndMessages) {
  // Codes tell the stage: 1100 for keywords, table name and shape of the set list, 4150 for an
  // open quote or an empty where clause, 4130 for a value. An unreadable value has the same
  // message as in an insert, but there the code is 4140. An unknown table gives 1110 here and 4140
  // there.
  const Refusal cases[] = {
      {"updat Food set Kind=1", 1100, "Function:ParserUpdate,Syntax Error:Cannot find key word 'update'!"},
      {"update", 1100, "Function:ParserUpdate,Table name Error!"},
      {"update Food Kind=1", 1100, "Function:ParserUpdate,Syntax Error:Cannot find key word 'set'!"},
      {"update Food", 1100, "Function:ParserUpdate,Syntax Error:Cannot find key word 'set'!"},
      {"update Food set Name='abc where ID=1", 4150, "Function:ParserUpdate,Syntax Error:A quote is not closed!"},
      {"update Food set Kind=1 where", 4150,
       "Function:ParserUpdate,Syntax Error:Must be some conditions after key word 'where'!"},
      {"update Food set Kind=1 WHERE   ", 4150,
       "Function:ParserUpdate,Syntax Error:Must be some conditions after key word 'where'!"},
      {"update Food set where ID=1", 1100, "Function:ParserUpdate,Content Error!"},
      {"update Food set   ", 1100, "Function:ParserUpdate,Content Error!"},
      {"update Food set Kind 1", 1100, "Function:ParserUpdate,Content Error!"},
      {"update Food set Kind=1,,Name='a'", 1100, "Function:ParserUpdate,Content Error!"},
      {"update Nope set a=1", 1110,
       "Function:ParserUpdate,Error:Table Name is not existed or table is cannot open now!"},
      // With a where clause, the table is missed by the load the clause is read over, and that
      // load's message stands; the clause is read before the set list.
      {"update Nope set a=1 where a = 1", 1110,
       "Function:GetRcdIDOfSchemaTbl,There is no correct table founded in the Database!"},
      {"update Food set Nope=1 where Gone = 1", 4000, "Unrecognized Key words [Gone]!"},
      {"update Food set Nope=1", 1110, "Field [Nope] is not in table [Food]!"},
      {"update Food set Kind='abc'", 4130, "Unrecognized Value Describer ['abc']!"},
      // The where letters inside a word cut the set list there.
      {"update Food set Kind = 1 somewhere ID = 1", 4130, "Unrecognized Value Describer [1 some]!"},
  };
  ExpectRefusals(&StatementParse::Update, cases);
}

TEST_P(StatementParse, ParsersHandOutTheDescriptorTheyReadTheStatementBy) {
  const struct {
    bool update;
    const char* sql;
    const char* table;  // null: refused, nothing handed out
  } cases[] = {
      {false, "insert into Food values (1, 2, 'x')", "Food"},
      {false, "insert into [Auto] (Name) values ('a')", "Auto"},
      {false, "insert into Food values (1, 'x')", nullptr},
      {false, "insert into Nope values (1)", nullptr},
      {true, "update Food set Kind = 3 where ID = 1", "Food"},
      {true, "update Link set Ok = 1", "Link"},
      {true, "update [Food] set Kind = 3 where ID = 1", "Food"},
      {true, "update [ Food ] set Kind = 3 where ID = 1", "Food"},  // the where parser trims this name
      {true, "update Food set Kind = 3 where Gone = 1", nullptr},
      {true, "update Nope set Kind = 3 where ID = 1", nullptr},
  };
  for (const auto& c : cases) {
    std::string text = c.sql;
    Parsed parsed;
    // Gives the pointer a non-null start without allocating anything, so a parser that leaves it
    // alone on refusal is noticed.
    NOX_TBLDESC unset;
    NOX_TBLDESC* table = &unset;  // must be cleared on refusal
    // The last argument is optional; the other tests leave it out and get only the table name.
    const NOX_ERR err = c.update ? ParserUpdate(&db_, text.data(), parsed.table, &parsed.list, &parsed.count,
                                                &parsed.where, &table)
                                 : NoxParseInsertValue(&db_, text.data(), parsed.table, &parsed.list, &parsed.count,
                                                       &table);
    // On success the descriptor belongs to the caller and is deleted here. On refusal nothing is
    // taken over, so the local object above is never deleted.
    const std::unique_ptr<NOX_TBLDESC> held(err == NOX_OK ? table : nullptr);
    if (!c.table) {
      EXPECT_NE(err, NOX_OK) << c.sql;
      EXPECT_EQ(table, nullptr) << c.sql;
      continue;
    }
    ASSERT_EQ(err, NOX_OK) << c.sql << ": " << db_.errorText;
    ASSERT_NE(table, nullptr) << c.sql;
    EXPECT_EQ(std::string(table->Name()), c.table) << c.sql;
    // Loads the table again by its plain name and compares, which shows that the descriptor handed
    // out is the one for that table and has its full set of fields.
    NOX_TBLDESC* loaded = nullptr;
    ASSERT_EQ(NoxLoadTableDesc(&db_, c.table, &loaded), NOX_OK);
    const std::unique_ptr<NOX_TBLDESC> fresh(loaded);
    EXPECT_EQ(table->header, fresh->header) << c.sql;
    EXPECT_EQ(table->fields.size(), fresh->fields.size()) << c.sql;
  }
}

TEST_P(StatementParse, UpdateTableNamesHoldAtMost46Characters) {
  const std::string n46(46, 'n');
  const std::string n47(47, 'm');
  Create("create table " + n46 + " (a int, primary key(a))");
  // This table is created as well, so the refusal below is about the length of the name and not
  // about a missing table. The brackets around it do not count toward the limit.
  Create("create table " + n47 + " (a int, primary key(a))");
  Parsed accepted;
  ASSERT_EQ(Update("update " + n46 + " set a = 1", &accepted), NOX_OK) << db_.errorText;
  EXPECT_EQ(std::string(accepted.table), n46);
  Parsed refused;
  EXPECT_EQ(Update("update [" + n47 + "] set a = 1", &refused), NOX_ERR_PARAM);
  EXPECT_STREQ(db_.errorText, "Function:ParserUpdate,Table name Error!");
}

TEST_P(StatementParse, ParsersRefuseMissingArguments) {
  char text[] = "insert into Food values(1)";
  char table[NOX_NAME_SIZE];
  NOX_FLDVALUE* list = nullptr;
  std::uint16_t count = 0;
  NOX_WHERE* where = nullptr;
  // Only the code can be checked here, because the message would be stored in the database object
  // that is null.
  EXPECT_EQ(NoxParseInsertValue(nullptr, text, table, &list, &count), NOX_ERR_PARAM);
  EXPECT_EQ(ParserUpdate(nullptr, text, table, &list, &count, &where), NOX_ERR_PARAM);
  // The counter picks the argument that is null: 0 the statement, 1 the list, 2 the count. The
  // others stay valid, so each check is tried by itself.
  for (int missing = 0; missing < 3; ++missing) {
    MarkErrorText();
    EXPECT_EQ(NoxParseInsertValue(&db_, missing == 0 ? nullptr : text, table, missing == 1 ? nullptr : &list,
                                  missing == 2 ? nullptr : &count),
              NOX_ERR_PARAM);
    EXPECT_STREQ(db_.errorText, "Function:NoxParseInsertValue,One of parameters is  NULL!");
  }
  for (int missing = 0; missing < 2; ++missing) {
    MarkErrorText();
    // The text is an insert statement, which does not matter: the arguments are checked before any
    // of it is read, so the message is about the null and not about a missing 'update'.
    EXPECT_EQ(ParserUpdate(&db_, missing == 0 ? nullptr : text, table, &list, &count, missing == 1 ? nullptr : &where),
              NOX_ERR_PARAM);
    EXPECT_STREQ(db_.errorText, "Function:ParserUpdate,One of parameters is  NULL!");
  }
}

// Statements come from users: cut or damaged at any place they are refused or read, never read or
// written past their buffers (the sanitizers watch), and a refusal hands out nothing.
TEST_P(StatementParse, SurvivesCutAndDamagedStatements) {
  const std::string seeds[] = {
      "create table T2 ([a b] char(5) default 'x\\'y', k uint16 not null, j join default Food.ID, primary key(k))",
      "INSERT INTO Food(ID,Name,Note) VALUES(1,'a\\\\b',DT(20050307, 1))",
      "UPDATE Food SET Name = 'w\\'here', Kind = (1) WHERE ID = 1 and Name = 'x'",
  };
  // The eight characters that steer the parsers: quote, backslash, both kinds of brackets, comma
  // and space.
  const char damage[] = "'\\()[], ";
  for (const std::string& seed : seeds) {
    // The end is included, so the last round tries the whole seed. No character is left to replace
    // there, so a seed of n characters yields 9n + 1 statements.
    for (std::size_t at = 0; at <= seed.size(); ++at) {
      std::vector<std::string> variants = {seed.substr(0, at)};
      for (const char* c = damage; *c && at < seed.size(); ++c) variants.push_back(seed.substr(0, at) + *c + seed.substr(at + 1));
      for (const std::string& sql : variants) {
        // The parser is chosen by the seed's first letter and not by the variant's, which may be
        // cut off or replaced.
        if (seed[0] == 'c') {
          // Starts non-null, so the check below also requires ParseCreate to clear it when it
          // refuses.
          DescPtr desc(new NOX_TBLDESC);
          const NOX_ERR err = ParseCreate(sql, &desc);
          EXPECT_EQ(err == NOX_OK, desc != nullptr) << sql;
          continue;
        }
        Parsed parsed;
        // Success is a valid outcome, since damage can leave a correct statement: with a comma in
        // place of the x, the final 'x' is still a literal. Parsed then frees what was handed out.
        if ((seed[0] == 'U' ? Update(sql, &parsed) : Insert(sql, &parsed)) == NOX_OK) continue;
        EXPECT_EQ(parsed.list, nullptr) << sql;
        EXPECT_EQ(parsed.count, 0) << sql;
        EXPECT_EQ(parsed.where, nullptr) << sql;
      }
    }
  }
}

// Names, numbers and texts far longer than any buffer are refused by their own rules.
TEST_P(StatementParse, RefusesOverlongNamesByTheirRules) {
  const std::string huge(20000, 'h');
  // The code depends on where the name stands. An overlong field name in an insert or update is
  // simply not found, while an overlong table name breaks the insert's syntax or the update's name
  // limit.
  const struct {
    std::string sql;
    NOX_ERR code;
  } cases[] = {
      {"create table " + huge + " (a int)", NOX_ERR_LITERAL},
      {"create table T (" + huge + " char(5))", NOX_ERR_LITERAL},
      {"create table T (a char(" + std::string(20000, '9') + "))", NOX_ERR_LITERAL},
      {"insert into " + huge + " values(1)", NOX_ERR_INSERT_SYNTAX},
      {"insert into Food(" + huge + ") values(1)", NOX_ERR_NOT_FOUND},
      {"update [" + huge + "] set a = 1", NOX_ERR_PARAM},
      {"update Food set " + huge + " = 1", NOX_ERR_NOT_FOUND},
  };
  for (const auto& c : cases) {
    if (c.sql[0] == 'c') {
      DescPtr desc;
      // Only the first 40 characters are shown on failure, enough to tell the cases apart without
      // printing 20000.
      EXPECT_EQ(ParseCreate(c.sql, &desc), c.code) << c.sql.substr(0, 40);
      continue;
    }
    Parsed parsed;
    EXPECT_EQ(c.sql[0] == 'u' ? Update(c.sql, &parsed) : Insert(c.sql, &parsed), c.code) << c.sql.substr(0, 40);
  }
  // A long text is read whole: measuring it against its field is the insert's business.
  Parsed longText;
  ASSERT_EQ(Insert("insert into Food(ID, Name) values(1, '" + huge + "')", &longText), NOX_OK) << db_.errorText;
  // Must stop the test on a mismatch, because the next line reads the second element.
  ASSERT_EQ(longText.count, 2);
  EXPECT_EQ(std::strlen(longText.list[1].value.v.text), huge.size());
}

TEST(SetListSplitters, CountAndCutCommasOutsideLiteralsAndParentheses) {
  // There is one item more than there are commas, so an empty text has no comma but still one
  // empty item. In the second case the escaped quote keeps the literal open and its comma is not
  // counted. Spaces around items are kept, as in " y=2".
  const struct {
    const char* text;
    std::uint16_t commas;
    std::vector<std::string> items;
  } cases[] = {
      {"a,'b,c',(d,e),f", 3, {"a", "'b,c'", "(d,e)", "f"}},
      {"x='b\\',c', y=2", 1, {"x='b\\',c'", " y=2"}},
      {"x='end\\\\',y=2", 1, {"x='end\\\\'", "y=2"}},
      {"", 0, {""}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CountTopLevelCommas(c.text), c.commas) << c.text;
    // Items come back as terminated strings out of the text itself, so the splitter needs a
    // writable copy.
    std::string text = c.text;
    // Moves past each item and becomes null after the last one, which ends the loop below.
    char* cursor = text.data();
    std::vector<std::string> items;
    while (cursor) items.emplace_back(NextTopLevelItem(&cursor));
    EXPECT_EQ(items, c.items) << c.text;
  }
  // An unclosed literal gives 0xFFFF in place of a count, so a caller must test for it before
  // using the number as a size.
  EXPECT_EQ(CountTopLevelCommas("a,'open"), 0xFFFF);
  char open[] = "a,'open";
  char* cursor = open;
  // The splitter looks only as far as the next item, so "a" still comes out although a later
  // literal is open. The fault shows on the following call, as a null item and a null cursor.
  // Counting the commas first finds it before anything is cut.
  EXPECT_STREQ(NextTopLevelItem(&cursor), "a");
  EXPECT_EQ(NextTopLevelItem(&cursor), nullptr);
  EXPECT_EQ(cursor, nullptr);
  EXPECT_EQ(NextTopLevelItem(nullptr), nullptr);
}

}  // namespace

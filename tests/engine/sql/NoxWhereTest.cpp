#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstring>
#include <random>
#include <string>
#include <utility>

#include "engine/NoxSchema.h"
#include "engine/NoxStatements.h"
#include "engine/sql/NoxWhere.h"
#include "tests/engine/sql/NoxWhereTestFixture.h"
#include "tests/support/ScopedPrefix.h"

namespace {

using tv::test::WhereTest;

struct Case {
  const char* text;
  const char* expected;
};

// Field orders of Food: ID 0, Name 1, Weight 2, Active 3, Start 4, Height 5.
TEST_F(WhereTest, ParsedForm) {
  const Case cases[] = {
      {"ID = 5", "mode=4 ops=[80(F0,C0)] fields=[0] consts=[i32:5]"},
      {"WHERE ID = 5;", "mode=4 ops=[80(F0,C0)] fields=[0] consts=[i32:5]"},
      {"  where\tID=5 ; ", "mode=4 ops=[80(F0,C0)] fields=[0] consts=[i32:5]"},
      {"[where] ID = 5", "mode=4 ops=[80(F0,C0)] fields=[0] consts=[i32:5]"},
      {"Weight = 3", "mode=4 ops=[80(F0,C0)] fields=[2] consts=[i32:3]"},
      {"[Weight] >= 2.5", "mode=4 ops=[110(F0,C0)] fields=[2] consts=[dbl:2.5]"},
      {"ID = 3000000000", "mode=4 ops=[80(F0,C0)] fields=[0] consts=[u32:3000000000]"},
      // a = b + 1 groups as a = (b + 1); a - b - d as (a - b) - d.
      {"Weight = Height + 1", "mode=4 ops=[80(F0,O1) 140(F1,C0)] fields=[2,5] consts=[i32:1]"},
      {"Weight = Height - ID - Weight", "mode=4 ops=[80(F0,O1) 150(O2,F3) 150(F1,F2)] fields=[2,5,0,2] consts=[]"},
      {"Weight = Height + ID * Weight", "mode=4 ops=[80(F0,O1) 140(F1,O2) 160(F2,F3)] fields=[2,5,0,2] consts=[]"},
      // Parentheses keep their grouping; and binds tighter than or.
      {"(ID = 1 or Height = 2) and Weight = 3",
       "mode=4 ops=[20(O4,O1) 30(O2,O3) 80(F0,C0) 80(F1,C1) 80(F2,C2)] fields=[0,5,2] consts=[i32:1,i32:2,i32:3]"},
      {"ID = 1 or Height = 2 and Weight = 3",
       "mode=4 ops=[30(O1,O2) 80(F0,C0) 20(O3,O4) 80(F1,C1) 80(F2,C2)] fields=[0,5,2] consts=[i32:1,i32:2,i32:3]"},
      // The lighter operand of an and / or goes first.
      {"Height = 2 and Weight = 3 or ID = 1",
       "mode=4 ops=[30(O4,O1) 20(O2,O3) 80(F0,C0) 80(F1,C1) 80(F2,C2)] fields=[5,2,0] consts=[i32:2,i32:3,i32:1]"},
      // not a = 1 and b = 2 or d = 3 groups as (not (a = 1)) and ((b = 2) or (d = 3)).
      {"not ID = 1 and Height = 2 or Weight = 3",
       "mode=4 ops=[20(O1,O3) 40(O2,-) 80(F0,C0) 30(O4,O5) 80(F1,C1) 80(F2,C2)] fields=[0,5,2] "
       "consts=[i32:1,i32:2,i32:3]"},
      {"not Active", "mode=4 ops=[40(F0,-)] fields=[3] consts=[]"},
      // Unary minus: x > -5 reads x > (0-5), and y = -(a + 1) reads y = (0-(a + 1)).
      {"Height > -5", "mode=4 ops=[100(F0,C0)] fields=[5] consts=[i32:-5]"},
      {"Height = -(ID + 1)", "mode=4 ops=[80(F0,O1) 150(C0,O2) 140(F1,C1)] fields=[5,0] consts=[i32:0,i32:1]"},
      {"ID = 1 and -Height < 0", "mode=4 ops=[20(O1,O2) 80(F0,C0) 120(O3,C2) 150(C1,F1)] fields=[0,5] "
                                 "consts=[i32:1,i32:0,i32:0]"},
      {"Name like 'abc'", "mode=4 ops=[70(F0,C0)] fields=[1] consts=[chr:abc]"},
      {"Name = 'O\\'Brien -x'", "mode=4 ops=[80(F0,C0)] fields=[1] consts=[chr:O'Brien -x]"},
      {"Name = ''", "mode=4 ops=[80(F0,C0)] fields=[1] consts=[null70]"},
      {"Weight is null", "mode=4 ops=[50(F0,-)] fields=[2] consts=[]"},
      {"Weight IS NOT NULL", "mode=4 ops=[60(F0,-)] fields=[2] consts=[]"},
      {"Weight is null and ID = 1", "mode=4 ops=[20(O1,O2) 50(F0,-) 80(F1,C0)] fields=[2,0] consts=[i32:1]"},
      {"Active = TRUE", "mode=4 ops=[80(F0,C0)] fields=[3] consts=[bool:1]"},
      {"Start > DT(20050101, 120000)", "mode=4 ops=[100(F0,C0)] fields=[4] consts=[dt:20050101,120000]"},
      {"Start > DT(20050101, Height)", "mode=4 ops=[100(F0,O1) 190(C0,F1)] fields=[4,5] consts=[i32:20050101]"},
      // Constant parts are folded; comparisons are turned so that the field stands on the left.
      {"Height > 7 / 2", "mode=4 ops=[100(F0,C0)] fields=[5] consts=[i32:3]"},
      {"Weight > 7 / 2.0", "mode=4 ops=[100(F0,C0)] fields=[2] consts=[dbl:3.5]"},
      {"Height = 7 % 0", "mode=4 ops=[80(F0,C0)] fields=[5] consts=[i32:0]"},
      {"5 < Height", "mode=4 ops=[100(F0,C0)] fields=[5] consts=[i32:5]"},
      {"3 >= Height", "mode=4 ops=[130(F0,C0)] fields=[5] consts=[i32:3]"},
      {"5 = Height", "mode=4 ops=[80(C0,F0)] fields=[5] consts=[i32:5]"},
      {"1 and Height = 2", "mode=4 ops=[80(F0,C0)] fields=[5] consts=[i32:2]"},
      {"Height = 2 or 0", "mode=4 ops=[80(F0,C0)] fields=[5] consts=[i32:2]"},
      // Always true, always false, empty.
      {"1 = 1", "mode=1"},
      {"1 = 0", "mode=2"},
      {"0 and Height = 2", "mode=2"},
      {"Height = 2 and 0", "mode=2"},
      {"1 or Height = 2", "mode=1"},
      {"", "mode=1"},
      {"WHERE ;", "mode=1"},
      {"true", "mode=1"},
      {"Height", "mode=2"},
  };
  for (const Case& c : cases) EXPECT_EQ(Parse(c.text), c.expected) << c.text;
}

// Comparisons of a field with a value joined by and / or are read in one pass; in parentheses the
// same text goes through the grammar's levels, which must read it alike. Near misses of that form
// (a keyword as a name, no blank after a quote, a line break) are read by the levels either way.
TEST_F(WhereTest, ComparisonChainsReadAsTheLevelsReadThem) {
  for (const char* text : {"ID = 5", "ID=5", "ID <> 5 and Height>=2.5", "ID = 1 or Height = 2 and Weight = 3",
                           "ID = 1 AND Height < 2 Or Weight > 3 and Name <= 'x'", "ID\t=\t1\tand\tName = 'a\\'b'",
                           "Name = 'x'and ID = 1", "Name = 'x' and ID = 1.", "ID = 1\nand Height = 2",
                           "Active = true and ID = 1", "ID = 1 and Nope = 2", "ID = 1.2.3 and Height = 1",
                           "ID = 1 and Height = 2 and Weight = 3 and Start = 4 and Active = 0 or Name = ''",
                           "ID = 1 and Height = 2 and Weight = 3 and Start = 4 and Name = 'x'",
                           "ID = 1 or Height = 2 or Weight = 3 or Start = 4", "ID = 1 and Height = 2"}) {
    EXPECT_EQ(Parse(text, 100), Parse((std::string("(") + text + ")").c_str(), 100)) << text;
  }
}

TEST_F(WhereTest, KeyPlanNeedsTheFirstKeyFieldAndSixtyFourRecords) {
  const struct {
    const char* text;
    std::uint16_t records;
    const char* plan;  // "none" for mode 4
  } cases[] = {
      {"ID >= 10 and ID < 20", 64, "20(110@1,120@2)"},
      {"ID >= 10 and ID < 20", 63, "none"},
      {"20 > ID", 64, "120@0"},
      {"ID = 1 or ID = 7", 64, "30(80@1,80@2)"},
      {"ID = 1 or Name = 'x'", 64, "none"},
      {"ID > 5 and Name = 'x'", 64, "20(100@1,#2)"},
      {"(ID > 5 or ID < 2) and (Name = 'x' and Height = 3)", 100, "20(30(100@2,120@3),#4)"},
      {"Height = 5", 64, "none"},
      {"ID = Height", 64, "none"},
      {"ID + 1 = 5", 64, "none"},
  };
  for (const auto& c : cases) {
    const std::string shown = Parse(c.text, c.records);
    const std::size_t at = shown.find(" plan=");
    EXPECT_EQ(shown.rfind(std::string("mode=") + (at == std::string::npos ? "4" : "3"), 0), 0u) << c.text;
    EXPECT_EQ(at == std::string::npos ? "none" : shown.substr(at + 6), c.plan) << c.text << " -> " << shown;
  }
}

TEST_F(WhereTest, GrammarErrors) {
  const Case cases[] = {
      {"ID = (1", "error 1100: SQL Syntax Error!"},
      {"Name = 'abc", "error 1100: SQL Syntax Error!"},
      {"[Name = 'abc'", "error 1100: SQL Syntax Error!"},
      {"ID = 1) and (Height = 2", "error 4000: '(' and ')' mismatch of [ID = 1) and (Height = 2]"},
      {"Nope = 1", "error 4000: Unrecognized Key words [Nope]!"},
      {"ID = 1 Height = 2", "error 4000: Need Operator between [1] and [Height]!"},
      {"ID = @", "error 4000: Unrecognized Value Describer [@]!"},
      {"ID = like", "error 4000: Unrecognized Value Describer [like]!"},
      {"ID = 1.2.3", "error 4000: Unrecognized Value Describer [1.2.3]!"},
      {"ID = -", "error 4000: SQL Syntax Error!"},
      {"ID = 1 and Weight is null or", "error 4000: SQL Syntax Error!"},
      {"Weight is null + 1", "error 4000: SQL Syntax Error!"},
  };
  for (const Case& c : cases) EXPECT_EQ(Parse(c.text), c.expected) << c.text;
}

TEST_F(WhereTest, FunctionCalls) {
  if (!HasFunctions()) GTEST_SKIP() << "the environment has no built-in function table";
  const Case cases[] = {
      {"len(Name) > 3", "mode=4 ops=[100(O1,C0) 200#6(F0,-)] fields=[1] consts=[i32:3]"},
      {"LEN( Name ) > 3", "mode=4 ops=[100(O1,C0) 200#6(F0,-)] fields=[1] consts=[i32:3]"},
      {"dateadd(Start, -7) < Start", "mode=4 ops=[100(F0,O1) 200#10(F1,C0)] fields=[4,4] consts=[i32:-7]"},
      {"pow(Weight, 2) > 10", "mode=4 ops=[100(O1,C1) 200#4(F0,C0)] fields=[2] consts=[i32:2,i32:10]"},
      {"abs(Height - 5) < 2", "mode=4 ops=[120(O1,C1) 200#1(O2,-) 150(F0,C0)] fields=[5] consts=[i32:5,i32:2]"},
      // now() is left for the evaluation of each record.
      {"Start < now()", "mode=4 ops=[120(F0,O1) 200#9(-,-)] fields=[4] consts=[]"},
      {"Start = dateadd(DT(20040228, 0), 1)", "mode=4 ops=[80(F0,C0)] fields=[4] consts=[dt:20040229,0]"},
      {"Name = ucase('abc')", "mode=4 ops=[80(F0,C0)] fields=[1] consts=[chr:ABC]"},
      {"sqrt(1, 2) > 1", "error 4000: Function [sqrt], Need 1 parameters "},
      {"Now(1) > Start", "error 4000: Function [Now], Need 0 parameters "},
      {"ID = nofunc(3)", "error 4000: Unrecognized Value Describer [nofunc(3)]!"},
  };
  for (const Case& c : cases) EXPECT_EQ(Parse(c.text), c.expected) << c.text;
}

// Input from users never reaches past a buffer or the stack: what is too deep or too big for
// the clause is refused as a syntax error.
TEST_F(WhereTest, DeepOrHugeConditionsAreRefused) {
  const auto nested = [](int levels) {
    std::string text = "ID = ";
    for (int i = 0; i < levels; ++i) text += "(1 + ";
    text += "1";
    text += std::string(static_cast<std::size_t>(levels), ')');
    return text;
  };
  EXPECT_EQ(Parse(nested(10).c_str()), "mode=4 ops=[80(F0,C0)] fields=[0] consts=[i32:11]");
  EXPECT_EQ(Parse(nested(300).c_str()), "error 4000: SQL Syntax Error!");

  std::string nots;
  for (int i = 0; i < 300; ++i) nots += "not ";
  EXPECT_EQ(Parse((nots + "ID = 1").c_str()), "error 4000: SQL Syntax Error!");

  std::string minus = "ID = ";
  for (int i = 0; i < 300; ++i) minus += "-(";
  minus += "1" + std::string(300, ')');
  EXPECT_EQ(Parse(minus.c_str()), "error 4000: SQL Syntax Error!");

  std::string chain = "ID = 1";
  for (int i = 0; i < 2000; ++i) chain += " + 1";
  EXPECT_EQ(Parse(chain.c_str()), "error 4000: SQL Syntax Error!");

  // 129 comparisons make 257 operations: more than the clause's byte counts hold, which the
  // message says.
  std::string many = "ID = 0";
  for (int i = 1; i < 129; ++i) many += " or ID = " + std::to_string(i);
  EXPECT_EQ(Parse(many.c_str()),
            "error 4000: Condition too long: at most 255 operators, 255 field uses and 255 values (128 "
            "comparisons joined by 'and' or 'or')!");
  std::string enough = "ID = 0";
  for (int i = 1; i < 128; ++i) enough += " or ID = " + std::to_string(i);
  EXPECT_EQ(Parse(enough.c_str()).rfind("mode=4 ops=[30(", 0), 0u);

  const std::string longName = "ID = 1 and " + std::string(200, 'x') + " = 2";
  EXPECT_EQ(Parse(longName.c_str()), "error 4000: Unrecognized Key words [" + std::string(200, 'x') + "]!");
}

// Nesting is measured before anything is parsed: a condition up to the limit parses, and a
// deeper one is refused at once, however long it is, with no copy of the text per level. Each
// hostile text here is a megabyte of one nesting form; none costs more than a few copies of
// itself in time or memory.
TEST_F(WhereTest, NestingBeyondTheLimitIsRefusedCheaply) {
  const auto wrapped = [](const std::string& open, const std::string& inner, const std::string& close, int levels) {
    std::string text;
    for (int i = 0; i < levels; ++i) text += open;
    text += inner;
    for (int i = 0; i < levels; ++i) text += close;
    return text;
  };
  constexpr int kLimit = NOX_WHERE_MAX_NESTING;
  EXPECT_EQ(Parse(wrapped("(", "ID = 1", ")", kLimit).c_str()), "mode=4 ops=[80(F0,C0)] fields=[0] consts=[i32:1]");
  EXPECT_EQ(Parse(wrapped("(", "ID = 1", ")", kLimit + 1).c_str()), "error 4000: SQL Syntax Error!");
  EXPECT_EQ(Parse(("ID = " + wrapped("abs(", "1", ")", kLimit)).c_str()),
            "mode=4 ops=[80(F0,C0)] fields=[0] consts=[i32:1]");
  EXPECT_EQ(Parse(("ID = " + wrapped("abs(", "1", ")", kLimit + 1)).c_str()), "error 4000: SQL Syntax Error!");
  EXPECT_EQ(Parse(wrapped("not ", "Active", "", kLimit).c_str()).rfind("mode=4 ops=[40(O1,-)", 0), 0u);
  EXPECT_EQ(Parse(wrapped("not ", "Active", "", kLimit + 1).c_str()), "error 4000: SQL Syntax Error!");
  // A flat chain of negated terms nests as well: each not takes everything after it.
  EXPECT_EQ(Parse((wrapped("not Active and ", "ID = 1", "", kLimit + 1)).c_str()), "error 4000: SQL Syntax Error!");
  // The not of "is not null" negates nothing.
  EXPECT_EQ(Parse(wrapped("Weight is not null and ", "ID = 1", "", kLimit + 1).c_str()).rfind("mode=4", 0), 0u);

  constexpr int kLevels = 200000;
  const std::string hostile[] = {
      wrapped("(", "ID = 1", ")", kLevels / 2 * 5),
      "ID = " + wrapped("lcase(", "'a'", ")", kLevels),
      wrapped("not ", "ID = 1", "", kLevels),
      wrapped("not (", "ID = 1", ")", kLevels),
      wrapped("ID = 1 and not ", "ID = 1", "", kLevels / 3),
      // Within the limit, but every level would copy a megabyte.
      "Name = " + wrapped("lcase(", "'" + std::string(1 << 20, 'x') + "'", ")", kLimit),
  };
  for (const std::string& text : hostile) {
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    EXPECT_EQ(Parse(text.c_str()), "error 4000: SQL Syntax Error!") << text.substr(0, 40);
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    // The processor time this process spent, which other work on the machine does not stretch:
    // a parse that copied the text per level would need hours, a linear one well under a second
    // (the bound leaves room for the sanitizers).
    const auto cpuSeconds = [](const rusage& usage) {
      return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
             static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    };
    EXPECT_LT(cpuSeconds(after) - cpuSeconds(before), 60.0) << text.substr(0, 40);
    // Peak memory in kilobytes: some copies of the text, not several per level. (Under the
    // address sanitizer freed memory is held back, so all that was allocated counts.)
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 128 * 1024) << text.substr(0, 40);
  }
}

// Random texts from the grammar's pieces: every parse either fails with a message and no clause,
// or hands out a clause whose operand indexes all lie inside its arrays.
TEST_F(WhereTest, RandomTextsGiveAMessageOrAConsistentClause) {
  static const char* kPieces[] = {
      "ID", "Name", "Weight", "Active", "Start", "Height", "Nope", " ", " ", "\t", "(", ")", "'", "'abc'", "''",
      "\\", "[", "]", "[Name]", ",", ";", "-", "+", "*", "/", "%", "=", "<", ">", "<=", ">=", "<>", " and ",
      " or ", "not ", " is ", " null", " not ", " like ", "0", "1", "7", "2.5", "1.2.3", "true", "DT(",
      "dt(20050101,0)", "abs(", "len(", "pow(", "now()", "dateadd(", "where ", "-5", "3000000000"};
  std::mt19937 random(20261214);
  for (int iteration = 0; iteration < 20000; ++iteration) {
    std::string text;
    for (int i = 1 + static_cast<int>(random() % 14); i > 0; --i) text += kPieces[random() % std::size(kPieces)];
    auto table = tv::test::MakeFoodTable(random() % 2 ? 100 : 0);
    NOX_WHERE* raw = nullptr;
    db_.errorText[0] = '\0';
    const NOX_ERR err = ParseWhereText(&db_, table.get(), text.c_str(), &raw);
    tv::test::WherePtr where(raw);
    if (err != NOX_OK) {
      ASSERT_EQ(raw, nullptr) << text;
      ASSERT_NE(db_.errorText[0], '\0') << text;
      continue;
    }
    ASSERT_NE(raw, nullptr) << text;
    ASSERT_EQ(raw->opCount == 0, raw->mode == NOX_WHERE_ALL || raw->mode == NOX_WHERE_NONE) << text;
    for (int i = 0; i < raw->opCount; ++i) {
      const NOX_WHEREOP& op = raw->ops[i];
      for (const auto& [kind, index] : {std::pair{op.leftKind, op.leftIndex}, std::pair{op.rightKind, op.rightIndex}}) {
        ASSERT_LE(kind, NOX_OPERAND_CONST) << text;
        const int limit = kind == NOX_OPERAND_OP ? raw->opCount : kind == NOX_OPERAND_FIELD ? raw->fieldCount
                                                                                          : raw->constCount;
        if (kind != NOX_OPERAND_NONE) {
          ASSERT_LT(index, limit) << text;
        }
        if (kind == NOX_OPERAND_OP) {
          ASSERT_GT(index, i) << text;
        }
      }
    }
  }
}

TEST_F(WhereTest, CheckConditionTextTellsWhichFieldsAreUsed) {
  auto table = tv::test::MakeFoodTable(0);
  bool uses = false;
  EXPECT_EQ(NoxCheckConditionText(&db_, table.get(), "Weight * 2 + Height", 5, &uses), NOX_OK);
  EXPECT_TRUE(uses);
  EXPECT_EQ(NoxCheckConditionText(&db_, table.get(), "Weight * 2 + Height", 0, &uses), NOX_OK);
  EXPECT_FALSE(uses);
  EXPECT_EQ(NoxCheckConditionText(&db_, table.get(), "Weight * ", 0, &uses), NOX_ERR_CONDITION_SYNTAX);
}

TEST(WhereGrammar, ClassifyAndRewrite) {
  const struct {
    const char* text;
    int cls;
  } classes[] = {{"a = 1 and b = 2", 0}, {"not a", 0},          {"a = b + 1", 2},      {"a + 1 = b", 1},
                 {"Name like 'x'", 1},   {"a is not null", 1},  {"'and or' = a", 1},   {"Brand = 1", 1},
                 {"a", 2},               {"'abc", -1},          {"(a or b)", 0},
                 // keywords in every case, and the operators, wherever they stand
                 {"A = 1 AND B = 2", 0}, {"a = 1 Or b", 0},     {"NOT a", 0},          {"x LIKE 'y'", 1},
                 {"a IS NULL", 1},       {"a <> b", 1},         {"a / b", 2},          {"a % 2 > b", 1},
                 {"Oil = 1 and b", 0},   {"'it\\'s' = n", 1}};
  for (const auto& c : classes) EXPECT_EQ(ClassifyCondition(c.text), c.cls) << c.text;

  const Case rewrites[] = {{"x > -5", "x > (0-5)"},
                           {"y = -(a + 1)", "y = (0-(a + 1))"},
                           {"-a = b", "(0-a) = b"},
                           {"a = 1 and -b < 0 or -c", "a = 1 and (0-b) < 0 or (0-c)"},
                           {"a - b", "a - b"},
                           {"f(-1, -(2))", "f((0-1), (0-(2)))"},
                           {"n = '-x'", "n = '-x'"},
                           {"-(-(a))", "(0-((0-(a))))"}};
  for (const Case& c : rewrites) {
    std::string out;
    ASSERT_TRUE(RewriteUnaryMinus(c.text, &out)) << c.text;
    EXPECT_EQ(out, c.expected) << c.text;
  }
  std::string out;
  for (const char* bad : {"a = -", "a = -( )", "-'abc", "a = -(b"}) EXPECT_FALSE(RewriteUnaryMinus(bad, &out)) << bad;
}

// The functions that take a table name load its descriptor from a database.
class WhereOnDatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db_.environment = &env_;
    db_.creator = NoxFourCC("V318");
    std::memcpy(db_.type, "DATA", 4);
    std::snprintf(db_.path, sizeof db_.path, "WhereDB");
    db_.storageKind = NOX_KIND_MEMORY;
    const NOX_DBSIZES sizes{2000, 0x4000, 128};
    ASSERT_EQ(NoxCreateDatabase(&db_, &sizes), NOX_OK) << db_.errorText;
    ASSERT_EQ(NoxUseDatabase(&db_, false), NOX_OK) << db_.errorText;
    for (const std::string& name : {std::string("Food"), kLongName}) {
      auto table = tv::test::MakeFoodTable(0);
      table->SetName(name);
      ASSERT_EQ(NoxCreateTable(&db_, table.get()), NOX_OK) << db_.errorText;
    }
  }
  void TearDown() override {
    EXPECT_EQ(NoxCloseDatabase(&db_), NOX_OK);
    EXPECT_EQ(NoxDropDatabase(&db_), NOX_OK);
  }

  std::string Sort(const char* table, const char* text) {
    NOX_SORTLIST* list = nullptr;
    db_.errorText[0] = '\0';
    const NOX_ERR err = NoxParseSortClause(&db_, table, text, &list);
    if (err != NOX_OK) {
      EXPECT_EQ(list, nullptr);
      return "error " + std::to_string(err) + ": " + db_.errorText;
    }
    if (!list) return "none";
    std::string out;
    for (int i = 0; i < list->count; ++i) {
      out += (i ? " " : "") + std::to_string(list->keys[i].FldOrder) + "/" + std::to_string(list->keys[i].direction);
    }
    NoxFreeSortClause(list);
    return out;
  }

  std::string Where(const char* table, const char* text) {
    NOX_WHERE* where = nullptr;
    db_.errorText[0] = '\0';
    const NOX_ERR err = NoxParseWhereClause(&db_, table, text, &where);
    tv::test::WherePtr owned(where);
    if (err != NOX_OK) return "error " + std::to_string(err) + ": " + db_.errorText;
    return tv::test::ShowWhere(where);
  }

  const std::string kLongName = std::string(47, 'T');
  tv::test::ScopedPrefix prefix_;
  tv::test::ScopedClock clock_{2026, 12, 14, 9, 30, 15};
  CNoxEnvironment env_{"Trimvantage", NoxFourCC("V318"), true};
  NOX_DB db_{};
};

TEST_F(WhereOnDatabaseTest, OrderTexts) {
  const struct {
    const char* table;
    const char* text;
    const char* expected;
  } cases[] = {
      {"Food", "ID asc, Name desc", "0/10 1/20"},
      {"Food", "ID,Name", "0/10 1/10"},
      {"[Food]", "  Height DESC  ", "5/20"},
      {" Food ", "[Weight] desc,,  Start", "2/20 4/10"},
      {"Food", "ID", "0/10"},
      {"Food", "", "none"},
      {"Food", nullptr, "none"},
      {"Food", "ID up", "error 4110: Unrecognized 'Order by' KeyWords [up]!"},
      {"Food", ", ID", "error 4110: Not completed SQL sentence [, ID]!"},
      {"Food", "ID asc, ;", "error 4110: Not completed SQL sentence [;]!"},
  };
  for (const auto& c : cases) EXPECT_EQ(Sort(c.table, c.text), c.expected) << (c.text ? c.text : "(null)");

  NOX_SORTLIST* list = nullptr;
  EXPECT_EQ(NoxParseSortClause(&db_, "Food", "Nope desc", &list), NOX_ERR_ORDER_SYNTAX);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(NoxFreeSortClause(nullptr), NOX_OK);
}

// The clause is read over the table as it stands: the key plan comes with the 64th row and goes
// with it, however often the same condition was read before.
TEST_F(WhereOnDatabaseTest, ClauseFollowsTheTablesRowCount) {
  EXPECT_EQ(Where("Food", "ID = 1"), "mode=4 ops=[80(F0,C0)] fields=[0] consts=[i32:1]");
  for (int id = 1; id <= 64; ++id) {
    ASSERT_EQ(NoxExecInsertSQL(&db_, ("insert into Food (ID) values (" + std::to_string(id) + ")").c_str()), NOX_OK)
        << db_.errorText;
    EXPECT_EQ(Where("Food", "ID = 1").rfind(id < 64 ? "mode=4" : "mode=3", 0), 0u) << id;
  }
  NOX_WHERE* where = nullptr;
  ASSERT_EQ(NoxParseWhereClause(&db_, "Food", "ID = 64", &where), NOX_OK) << db_.errorText;
  const NOX_ERR deleted = NoxDelete(&db_, "Food", where);
  NoxFreeWhereClause(where);
  ASSERT_EQ(deleted, NOX_OK) << db_.errorText;
  EXPECT_EQ(Where("Food", "ID = 1"), "mode=4 ops=[80(F0,C0)] fields=[0] consts=[i32:1]");
}

TEST_F(WhereOnDatabaseTest, TableNameAndParameterChecks) {
  const std::string tooLong(48, 'T');
  const struct {
    const char* table;
    const char* where;
    const char* sort;
  } cases[] = {
      {"", "error 1100: Function:NoxParseWhereClause,TblName cannot be Empty!",
       "error 1100: Function:NoxParseSortClause,TblName cannot be Empty!"},
      {tooLong.c_str(), "error 1100: Function:NoxParseWhereClause,TblName Cannot be longer than 47 Chars!",
       "error 1100: Function:NoxParseSortClause,TblName Cannot be longer than 47 Chars!"},
      {kLongName.c_str(), "mode=4 ops=[80(F0,C0)] fields=[0] consts=[i32:1]", "0/10"},
      {"[Food]", "mode=4 ops=[80(F0,C0)] fields=[0] consts=[i32:1]", "0/10"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Where(c.table, "ID = 1"), c.where) << c.table;
    EXPECT_EQ(Sort(c.table, "ID"), c.sort) << c.table;
  }

  NOX_WHERE* where = nullptr;
  NOX_SORTLIST* list = nullptr;
  EXPECT_EQ(NoxParseWhereClause(&db_, nullptr, "ID = 1", &where), NOX_ERR_PARAM);
  EXPECT_STREQ(db_.errorText, "Function:NoxParseWhereClause,One of parameters is  NULL!");
  EXPECT_EQ(NoxParseSortClause(&db_, "Food", "ID", nullptr), NOX_ERR_PARAM);
  EXPECT_STREQ(db_.errorText, "Function:NoxParseSortClause,One of parameters is  NULL!");
  EXPECT_EQ(NoxParseWhereClause(nullptr, "Food", "ID = 1", &where), NOX_ERR_PARAM);
  EXPECT_EQ(NoxParseSortClause(nullptr, "Food", "ID", &list), NOX_ERR_PARAM);

  // A blank condition is no clause at all; a missing table is the loader's failure.
  EXPECT_EQ(Where("Food", "  \t"), "none");
  EXPECT_EQ(Where("Food", nullptr), "none");
  EXPECT_NE(Where("Nothing", "ID = 1").rfind("error 1110", 0), std::string::npos);
  EXPECT_EQ(NoxFreeWhereClause(nullptr), NOX_OK);

  // The caller's text is read, not changed.
  char text[] = "WHERE ID = -5;";
  EXPECT_EQ(Where("Food", text), "mode=4 ops=[80(F0,C0)] fields=[0] consts=[i32:-5]");
  EXPECT_STREQ(text, "WHERE ID = -5;");
}

}  // namespace

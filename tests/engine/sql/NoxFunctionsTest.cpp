// The built-in function table (registration, its limits and every lookup) and each body called
// through the table, with its examples and its refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "engine/sql/NoxFunctions.h"
#include "tests/engine/NoxCompareTestValues.h"
#include "tests/support/ScopedPrefix.h"

namespace {

using namespace tv::test;

// Gives the registration tests a non-null body. They only register it and never call it, so it
// neither reads its arguments nor writes a result.
NOX_ERR NoBody(CNoxEnvironment*, const NOX_VALUE*, const NOX_VALUE*, NOX_VALUE*) { return 0; }

// Each test gets a table of its own from SetUp, so registrations that fill it or extend it in one
// test do not shift the ids another test expects.
class FunctionTable : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(NOX_OK, InitFunctionTable(&table_)); }
  void TearDown() override { FreeFunctionTable(table_); }

  // Calls a function through the table, as the evaluator does.
  NOX_ERR Call(const char* name, const NOX_VALUE* arg1, const NOX_VALUE* arg2, NOX_VALUE* result) {
    // Two steps: the name gives an id, and the id gives the body. A name not in the table gives id
    // 0, for which GetFunctionBody answers null.
    NOX_FUNCBODY body = GetFunctionBody(table_, FindFunctionID(table_, name));
    EXPECT_NE(nullptr, body) << name;
    // EXPECT does not end the function, so the null check is still needed here. The code returned
    // is also the one the refusal tests wait for, so only the EXPECT above tells a missing
    // function from a refused argument.
    return body ? body(nullptr, arg1, arg2, result) : NOX_ERR_PARAM;
  }

  // Must start null: InitFunctionTable leaves a table that is already set in place, as the second
  // call in the first test shows.
  NOX_FUNCENTRY* table_ = nullptr;
};

TEST_F(FunctionTable, RegistersTheTwelveFunctionsInOrder) {
  // The row order is part of the check, since a function's id is its index plus one: "abs" at
  // index 0 has id 1 and "datespan" at index 11 has id 12.
  const struct {
    const char* name;
    std::uint16_t params;
  } expected[] = {{"abs", 1},   {"sin", 1},   {"cos", 1}, {"pow", 2},     {"sqrt", 1},    {"len", 1},
                  {"lcase", 1}, {"ucase", 1}, {"now", 0}, {"dateadd", 2}, {"datesub", 2}, {"datespan", 2}};
  for (std::uint16_t i = 0; i < std::size(expected); ++i) {
    const std::uint16_t id = i + 1;
    // Filled beforehand with a text no function is named by, so the comparison below holds only if
    // GetFunctionName wrote the name.
    char name[NOX_FUNCTION_NAME_SIZE] = "x";
    EXPECT_EQ(id, FindFunctionID(table_, expected[i].name));
    EXPECT_EQ(expected[i].params, GetFunctionParamCount(table_, id));
    EXPECT_EQ(0, GetFunctionName(table_, id, name));
    EXPECT_STREQ(expected[i].name, name);
    EXPECT_NE(nullptr, GetFunctionBody(table_, id));
  }
  EXPECT_EQ(NOX_FUNC_DATESPAN, FindFunctionID(table_, "datespan"));

  // A second init on a live table succeeds and keeps the same pointer, so ids already handed out
  // stay valid.
  NOX_FUNCENTRY* const before = table_;
  EXPECT_EQ(NOX_OK, InitFunctionTable(&table_));
  EXPECT_EQ(before, table_);
  // Further registrations continue after the built-ins.
  EXPECT_EQ(NOX_OK, RegisterFunction(table_, "extra", NoBody, 0));
  // The built-ins hold ids 1 to 12, so the next registration gets 13. It is found in capitals
  // although it was registered in small letters.
  EXPECT_EQ(13, FindFunctionID(table_, "EXTRA"));
}

TEST_F(FunctionTable, LooksUpNamesWithoutCaseAndAnswersNoneOutsideTheUsedSlots) {
  EXPECT_EQ(1, FindFunctionID(table_, "ABS"));
  EXPECT_EQ(1, FindFunctionID(table_, "aBs"));
  EXPECT_EQ(0, FindFunctionID(table_, "nosuch"));
  EXPECT_EQ(0, FindFunctionID(table_, ""));
  EXPECT_EQ(0, FindFunctionID(table_, nullptr));
  // Without a table the answer is NOX_FUNCTION_NONE, while a name that is merely unknown, empty or
  // null gives 0.
  EXPECT_EQ(NOX_FUNCTION_NONE, FindFunctionID(nullptr, "abs"));

  char name[NOX_FUNCTION_NAME_SIZE] = "unchanged";
  // 0 is the id of a failed lookup, 13 the first one no built-in holds, and 0xFFFF the largest the
  // type can carry. A parameter count of 0 cannot signal a miss, because "now" really takes none.
  for (std::uint16_t id : {0, 13, 32, 33, 0xFFFF}) {
    EXPECT_EQ(nullptr, GetFunctionBody(table_, id)) << id;
    EXPECT_EQ(NOX_FUNCTION_NONE, GetFunctionParamCount(table_, id)) << id;
    EXPECT_EQ(NOX_FUNCTION_NONE, GetFunctionName(table_, id, name)) << id;
  }
  EXPECT_STREQ("unchanged", name);
  EXPECT_EQ(NOX_FUNCTION_NONE, GetFunctionName(table_, 1, nullptr));
  EXPECT_EQ(nullptr, GetFunctionBody(nullptr, 1));
  EXPECT_EQ(NOX_FUNCTION_NONE, GetFunctionParamCount(nullptr, 1));
  EXPECT_EQ(NOX_FUNCTION_NONE, GetFunctionName(nullptr, 1, name));
}

TEST_F(FunctionTable, RefusesDuplicateNamesAFullTableAndNoTable) {
  EXPECT_EQ(NOX_ERR_NO_FUNCTION_TABLE, RegisterFunction(nullptr, "f", NoBody, 0));
  EXPECT_EQ(NOX_ERR_FUNCTION_EXISTS, RegisterFunction(table_, "len", NoBody, 0));
  EXPECT_EQ(NOX_ERR_FUNCTION_EXISTS, RegisterFunction(table_, "LeN", NoBody, 0));
  // Names live in 12 bytes with their terminator.
  EXPECT_EQ(NOX_ERR_PARAM, RegisterFunction(table_, "twelve_chars", NoBody, 0));
  EXPECT_EQ(NOX_ERR_PARAM, RegisterFunction(table_, nullptr, NoBody, 0));
  EXPECT_EQ(0, FindFunctionID(table_, "twelve_chars"));

  // Starting at 13 also shows that the refused registrations above used up no slot.
  for (int i = 13; i <= NOX_FUNCTION_SLOTS; ++i) {
    // Adding 1000 keeps the number at four digits, so each name has 7 + 4 = 11 characters, for
    // example "eleven_1013". That is the longest that fits in 12 bytes with the terminator.
    const std::string name = "eleven_" + std::to_string(1000 + i);
    ASSERT_EQ(NOX_OK, RegisterFunction(table_, name.c_str(), NoBody, 2)) << name;
    ASSERT_EQ(i, FindFunctionID(table_, name.c_str()));
  }
  EXPECT_EQ(NOX_ERR_FUNCTION_TABLE_FULL, RegisterFunction(table_, "f33", NoBody, 1));
  EXPECT_EQ(0, FindFunctionID(table_, "f33"));
  // The duplicate check comes before the check for room: a known name is reported as existing even
  // when the table is full.
  EXPECT_EQ(NOX_ERR_FUNCTION_EXISTS, RegisterFunction(table_, "ABS", NoBody, 1));
  EXPECT_EQ(1, GetFunctionParamCount(table_, 1));
}

// An argument written as {} is still passed by address, so functions of one argument get a
// non-null second pointer here and must ignore it.
struct BodyCase {
  const char* function;
  NOX_VALUE arg1;
  NOX_VALUE arg2;
  NOX_VALUE expected;
};

TEST_F(FunctionTable, BodiesComputeTheirResults) {
  // Non-numeric operands do not fail: they count as 0, but as 2 for the exponent of pow, so pow(2,
  // "x") is 4. Day offsets are cut toward zero, 2.9 to 2 and -2.9 to -2. From 20041231, 59 days
  // reach 20050228 and the 60th gives 20050301. A datespan is the first date minus the second in
  // whole days, with the times ignored.
  const BodyCase cases[] = {
      {"abs", I16(-5), {}, I16(5)},
      {"abs", I32(-70000), {}, I32(70000)},
      {"abs", I32(std::numeric_limits<std::int32_t>::min()), {}, I32(std::numeric_limits<std::int32_t>::min())},
      {"abs", Dbl(-2.5), {}, Dbl(2.5)},
      {"abs", Flt(-1.5f), {}, Flt(1.5f)},
      {"abs", Cur(-5), {}, Cur(-5)},
      {"abs", U16(65535), {}, U16(65535)},
      {"sin", Dbl(0.0), {}, Dbl(0.0)},
      {"cos", I32(0), {}, Dbl(1.0)},
      {"cos", Cur(10000), {}, Dbl(1.0)},  // currency is no number here
      {"sqrt", U16(16), {}, Dbl(4.0)},
      {"sqrt", Text(NOX_CHAR, "16"), {}, Dbl(0.0)},
      {"pow", I32(2), I32(10), Dbl(1024.0)},
      {"pow", I32(2), Text(NOX_CHAR, "x"), Dbl(4.0)},
      {"pow", Text(NOX_CHAR, "x"), I32(3), Dbl(0.0)},
      {"pow", Flt(0.5f), I16(-2), Dbl(4.0)},
      {"len", Text(NOX_CHAR, "abcd"), {}, I16(4)},
      {"len", Text(NOX_LIST, ""), {}, I16(0)},
      {"len", Null(NOX_VARCHAR), {}, I16(0)},
      {"len", I32(12345), {}, I16(0)},
      {"dateadd", Date(20040228), I32(1), Date(20040229)},
      {"dateadd", Date(20050228), I32(1), Date(20050301)},
      {"dateadd", Date(19000228), I16(1), Date(19000301)},
      {"dateadd", Date(20000228), I16(1), Date(20000229)},
      {"dateadd", Date(20041231), U16(60), Date(20050301)},
      {"dateadd", DateTime(20050228, 235959), I32(1), DateTime(20050301, 235959)},
      {"dateadd", Date(20050307), Dbl(2.9), Date(20050309)},
      {"dateadd", Date(20050307), Dbl(-2.9), Date(20050305)},
      {"dateadd", Date(20050307), Text(NOX_CHAR, "5"), Date(20050307)},
      {"dateadd", Date(20050307), I32(-366), Date(20040306)},
      {"datesub", Date(20050101), I32(1), Date(20041231)},
      {"datesub", DateTime(20040301, 10), I32(1), DateTime(20040229, 10)},
      {"datespan", Date(20050301), Date(20050228), I32(1)},
      {"datespan", Date(20050228), Date(20050301), I32(-1)},
      {"datespan", DateTime(20050101, 235959), Date(20040101), I32(366)},
      {"datespan", Date(20050307), DateTime(20050307, 120000), I32(0)},
  };
  for (const BodyCase& c : cases) {
    // No case expects 77, so a body that reports success without writing its result fails the
    // comparison.
    NOX_VALUE result = I32(77);
    EXPECT_EQ(NOX_OK, Call(c.function, &c.arg1, &c.arg2, &result)) << c.function;
    EXPECT_TRUE(SameValue(c.expected, result)) << c.function << " of " << Describe(c.arg1) << ", "
                                               << Describe(c.arg2);
  }

  NOX_VALUE result{};
  // Kept out of the table above because NaN compares unequal even to itself. The call succeeds;
  // only the value shows that there is no real root.
  const NOX_VALUE minusOne = Dbl(-1.0);
  ASSERT_EQ(NOX_OK, Call("sqrt", &minusOne, nullptr, &result));
  EXPECT_EQ(NOX_DOUBLE, result.type);
  EXPECT_TRUE(std::isnan(result.v.f64));
}

TEST_F(FunctionTable, NowReadsTheLocalClock) {
  // Minute 5 and second 9 are below ten, so the test catches lost zeros: the time is 14 * 10000 +
  // 5 * 100 + 9 = 140509.
  ScopedClock clock(2005, 3, 7, 14, 5, 9);
  NOX_VALUE result = I32(77);
  ASSERT_EQ(NOX_OK, Call("now", nullptr, nullptr, &result));
  EXPECT_TRUE(SameValue(DateTime(20050307, 140509), result));
}

TEST_F(FunctionTable, BodiesRefuseMissingArgumentsAndNonDatesWithoutWriting) {
  const NOX_VALUE date = Date(20050307);
  const NOX_VALUE one = I32(1);
  const struct {
    const char* function;
    const NOX_VALUE* arg1;
    const NOX_VALUE* arg2;
  } cases[] = {
      {"abs", nullptr, nullptr},      {"sin", nullptr, nullptr},      {"cos", nullptr, nullptr},
      {"sqrt", nullptr, nullptr},     {"pow", &one, nullptr},         {"pow", nullptr, &one},
      {"len", nullptr, nullptr},      {"lcase", nullptr, nullptr},    {"ucase", nullptr, nullptr},
      {"dateadd", &date, nullptr},    {"dateadd", &one, &one},        {"datesub", nullptr, &one},
      {"datesub", &one, &one},        {"datespan", &date, &one},      {"datespan", &one, &date},
      {"datespan", &date, nullptr},
  };
  for (const auto& c : cases) {
    // Preset to a value no body would produce, so any write before the refusal shows up.
    NOX_VALUE result = Bool(7);
    EXPECT_EQ(NOX_ERR_PARAM, Call(c.function, c.arg1, c.arg2, &result)) << c.function;
    EXPECT_TRUE(SameValue(Bool(7), result)) << c.function;
  }
  // A null result pointer is refused with the same code, even by "now", which needs no arguments.
  for (const char* name : {"abs", "sin", "pow", "len", "lcase", "now", "dateadd", "datespan"}) {
    EXPECT_EQ(NOX_ERR_PARAM, Call(name, &date, &one, nullptr)) << name;
  }
}

TEST_F(FunctionTable, CaseFunctionsConvertTheArgumentsTextWhichTheResultBorrows) {
  NOX_VALUE arg{};
  // The value needs a writable text of its own because the conversion happens in place. The length
  // 14 leaves out the terminator.
  ASSERT_TRUE(NoxSetValueText(&arg, NOX_VARCHAR, "MiXed Case 1_z", 14));
  NOX_VALUE result{};
  ASSERT_EQ(NOX_OK, Call("lcase", &arg, nullptr, &result));
  EXPECT_STREQ("mixed case 1_z", arg.v.text);
  // Compares pointers, not characters: the result shares the argument's buffer, so it is usable
  // only as long as the argument keeps its text.
  EXPECT_EQ(arg.v.text, result.v.text);
  EXPECT_TRUE(SameValue(arg, result));

  ASSERT_EQ(NOX_OK, Call("ucase", &arg, nullptr, &result));
  EXPECT_STREQ("MIXED CASE 1_Z", result.v.text);
  // The argument stays the only owner: freeing it alone releases the text exactly once.
  NoxFreeValueText(&arg);

  // The result still points at the released text here and must not be read until the next call has
  // overwritten it. Values without text, a number or a null text pointer, come back unchanged and
  // without an error.
  const NOX_VALUE number = I32(-3);
  ASSERT_EQ(NOX_OK, Call("ucase", &number, nullptr, &result));
  EXPECT_TRUE(SameValue(number, result));
  const NOX_VALUE noText = Text(NOX_CHAR, nullptr);
  ASSERT_EQ(NOX_OK, Call("lcase", &noText, nullptr, &result));
  EXPECT_TRUE(SameValue(noText, result));
}

}  // namespace

// Literal parsing per field type, the type-assignment matrix, value ownership and the tolerant
// comparisons.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "engine/Nox.h"
#include "engine/NoxValue.h"

namespace {

// Copies the whole payload whatever the type, so that stale bytes above a narrow value are seen
// too.
std::uint64_t PayloadBits(const NOX_VALUE& v) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, v.v.bytes, sizeof bits);
  return bits;
}

std::uint64_t DoubleBits(double d) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &d, sizeof bits);
  return bits;
}

// Mirrors the payload of a date-time on a little-endian machine: the date in the first four bytes,
// the time in the next four.
std::uint64_t DateTimeBits(std::uint32_t date, std::uint32_t time) {
  return date | (static_cast<std::uint64_t>(time) << 32);
}

// The type asked for and the type received are kept apart because they can differ: 3000000000 for
// an INT32 field arrives as UINT32, and a FLOAT literal arrives as DOUBLE.
struct NumberCase {
  NOX_TYPE field;
  const char* text;
  NOX_TYPE type;
  std::uint16_t isNull;
  std::uint64_t bits;  // all 8 payload bytes
};

// Two kinds of null are told apart. The word null, in mixed case too, gives type 0, while an empty
// pair of quotes gives a null that keeps the type of its text field. Narrow integers keep their
// low bits, so 70000 becomes 4464 in a UINT16 field, and an INT16 of -1 fills two bytes and leaves
// the other six zero.
TEST(ParseValueText, ReadsNumberDateAndBooleanLiterals) {
  const NumberCase cases[] = {
      {NOX_INT16, "12.5", NOX_INT16, 0, 12},
      {NOX_INT16, " 1,234 ", NOX_INT16, 0, 1234},
      {NOX_INT16, "-1", NOX_INT16, 0, 0xFFFF},
      {NOX_UINT16, "70000", NOX_UINT16, 0, 70000 & 0xFFFF},
      {NOX_INT32, "-5", NOX_INT32, 0, 0xFFFFFFFB},
      {NOX_INT32, "2147483647", NOX_INT32, 0, 2147483647},
      {NOX_INT32, "3000000000", NOX_UINT32, 0, 3000000000u},
      {NOX_INT32, "3,000,000,000", NOX_UINT32, 0, 3000000000u},
      {NOX_UINT32, "4294967295", NOX_UINT32, 0, 4294967295u},
      {NOX_ICON, "7", NOX_ICON, 0, 7},
      {NOX_CURRENCY, "1.5", NOX_CURRENCY, 0, 15000},
      {NOX_CURRENCY, "-2.75", NOX_CURRENCY, 0, static_cast<std::uint64_t>(-27500)},
      {NOX_FLOAT, "2.5", NOX_DOUBLE, 0, DoubleBits(2.5)},
      {NOX_DOUBLE, "-0.25", NOX_DOUBLE, 0, DoubleBits(-0.25)},
      {NOX_DATE, "20050307", NOX_DATE, 0, 20050307},
      {NOX_DATE, "DT(20050307,140509)", NOX_DATE, 0, 20050307},
      {NOX_TIME, "DT(20050307,140509)", NOX_TIME, 0, 140509},
      {NOX_DATETIME, "dt(20050307, 140509)", NOX_DATETIME, 0, DateTimeBits(20050307, 140509)},
      {NOX_BOOLEAN, "TRUE", NOX_BOOLEAN, 0, 1},
      {NOX_BOOLEAN, "fAlSe", NOX_BOOLEAN, 0, 0},
      {NOX_BOOLEAN, "5", NOX_BOOLEAN, 0, 5},
      {NOX_INT32, "null", 0, 1, 0},
      {NOX_CHAR, "NuLl", 0, 1, 0},
      {NOX_CHAR, "''", NOX_CHAR, 1, 0},
      {NOX_VARCHAR, "  ''  ", NOX_VARCHAR, 1, 0},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " as type " + std::to_string(c.field));
    NOX_DB db{};
    // The parser takes a writable buffer, so each case gets its own copy instead of the string
    // literal.
    std::string text = c.text;
    NOX_VALUE value;
    std::memset(&value, 0xAB, sizeof value);  // the parser must clear every byte
    ASSERT_EQ(NOX_OK, ParseValueText(&db, &value, text.data(), c.field));
    EXPECT_EQ(c.type, value.type);
    EXPECT_EQ(c.isNull, value.isNull);
    EXPECT_EQ(0, value.length);
    EXPECT_EQ(c.bits, PayloadBits(value));
  }
}

// The expected text is what remains after quotes and escapes are dealt with; its length also gives
// the expected value length, without the terminator.
struct TextCase {
  NOX_TYPE field;
  const char* text;
  NOX_TYPE type;
  const char* expected;
};

// A backslash in a quoted text gives way to the character after it, so O\'Brien loses its
// backslash. Condition and calculate texts keep theirs, which leaves the escapes in place for
// whoever reads the expression later. A literal for a JOIN field comes back as CHAR.
TEST(ParseValueText, TextLiteralsAreOwnedCopies) {
  const TextCase cases[] = {
      {NOX_CHAR, "'O\\'Brien'", NOX_CHAR, "O'Brien"},
      {NOX_VARCHAR, "  'a\\\\b'  ", NOX_VARCHAR, "a\\b"},
      {NOX_LIST, "plain", NOX_LIST, "plain"},
      {NOX_JOIN, "'x y'", NOX_CHAR, "x y"},
      {NOX_CHAR, "'ends with \\'", NOX_CHAR, "ends with "},
      // Expression texts lose their quotes and blanks but keep their backslashes.
      {NOX_CONDITION, "' Name = \\'a\\' '", NOX_CONDITION, "Name = \\'a\\'"},
      {NOX_CALCULATE, "Fat * 9", NOX_CALCULATE, "Fat * 9"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.text);
    NOX_DB db{};
    std::string text = c.text;
    NOX_VALUE value{};
    ASSERT_EQ(NOX_OK, ParseValueText(&db, &value, text.data(), c.field));
    EXPECT_EQ(c.type, value.type);
    EXPECT_EQ(0, value.isNull);
    ASSERT_NE(nullptr, value.v.text);
    EXPECT_STREQ(c.expected, value.v.text);
    EXPECT_EQ(std::strlen(c.expected), value.length);
    // The value must not point into the caller's buffer, or it would dangle once that buffer goes.
    EXPECT_NE(text.data(), value.v.text);
    // The value owns its copy, so each round has to release it. The pointer is also cleared, which
    // keeps a later free of the same value from releasing the text twice.
    NoxFreeValueText(&value);
    EXPECT_EQ(nullptr, value.v.text);
  }
}

struct BadCase {
  NOX_TYPE field;
  const char* text;
  NOX_ERR code;
  const char* message;
};

// The code alone does not name the cause: NOX_ERR_EMPTY_LITERAL stands for blank input and also
// for an opening quote that is never closed. 5000000000 fails for INT32 because it exceeds the
// unsigned range as well, to which 3000000000 could still move. For a type without literals the
// message carries the type number, not the text.
TEST(ParseValueText, RefusesBadLiteralsWithTheirMessages) {
  const BadCase cases[] = {
      {NOX_INT32, " \t ", NOX_ERR_EMPTY_LITERAL, "Cannot Create the field value by Empty String!"},
      {NOX_INT16, "'5'", NOX_ERR_LITERAL, "Unrecognized Value Describer ['5']!"},
      {NOX_INT32, "5000000000", NOX_ERR_LITERAL, "Unrecognized Value Describer [5000000000]!"},
      {NOX_INT32, "-2147483649", NOX_ERR_LITERAL, "Unrecognized Value Describer [-2147483649]!"},
      {NOX_UINT32, "-1", NOX_ERR_LITERAL, "Unrecognized Value Describer [-1]!"},
      {NOX_CURRENCY, "1.2.3", NOX_ERR_LITERAL, "Unrecognized Value Describer [1.2.3]!"},
      {NOX_DOUBLE, "1e5", NOX_ERR_LITERAL, "Unrecognized Value Describer [1e5]!"},
      {NOX_DATE, "DT20050307", NOX_ERR_LITERAL, "Unrecognized Value Describer [DT20050307]!"},
      {NOX_DATETIME, "20050307", NOX_ERR_LITERAL, "Unrecognized Value Describer [20050307]!"},
      {NOX_BOOLEAN, "yes", NOX_ERR_LITERAL, "Cannot Convert [yes] to BOOLEAN TYPE !"},
      {NOX_CHAR, "'abc", NOX_ERR_EMPTY_LITERAL,
       "Unrecognized Value Describer ['abc]: word ''' mismatch!"},
      {NOX_LIST, "'", NOX_ERR_EMPTY_LITERAL, "Unrecognized Value Describer [']: word ''' mismatch!"},
      {NOX_CONDITION, "'a = 1", NOX_ERR_EMPTY_LITERAL,
       "Unrecognized Value Describer ['a = 1]: word ''' mismatch!"},
      {NOX_CALCULATE, "'  '", NOX_ERR_EMPTY_LITERAL,
       "Condition/Calculate Field Cannot be an Empty String!"},
      {NOX_IMAGE, "x", NOX_ERR_LITERAL, "Unrecognized Type Describer [130]!"},
      {999, "x", NOX_ERR_LITERAL, "Unrecognized Type Describer [999]!"},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.text);
    NOX_DB db{};
    std::string text = c.text;
    NOX_VALUE value;
    std::memset(&value, 0xAB, sizeof value);
    EXPECT_EQ(c.code, ParseValueText(&db, &value, text.data(), c.field));
    EXPECT_STREQ(c.message, db.errorText);
    // A refused literal leaves a value of zero bytes, not the 0xAB filling or a half-built result,
    // so the caller has no text to release.
    const NOX_VALUE cleared{};
    EXPECT_EQ(0, std::memcmp(&cleared, &value, sizeof value));
  }
}

// Without a handle there is nowhere to put a message, so the code is the whole answer.
TEST(ParseValueText, WithoutHandleIsAParameterError) {
  char text[] = "5";
  NOX_VALUE value{};
  EXPECT_EQ(NOX_ERR_PARAM, ParseValueText(nullptr, &value, text, NOX_INT32));
}

// The relation is not symmetric. Field type 10 accepts value type 48 but not 50, whereas field
// type 48 accepts both. Likewise, field type 62 refuses value type 64, though field type 10 takes
// either. Type 0, which the null literal carries, is accepted by no field, so nulls cannot be
// passed through this check.
TEST(CheckTypeAssignable, FollowsTheMatrix) {
  const NOX_TYPE all[] = {0,  10, 20, 30,  40,  48,  50,  54,  60,  62,  64,
                          70, 80, 90, 100, 110, 120, 130, 140, 150, 160, 999};
  const std::set<NOX_TYPE> wholeAndCurrency = {10, 20, 30, 40, 48, 62, 64, 90, 120};
  const std::set<NOX_TYPE> whole = {10, 20, 30, 40, 62, 64, 90, 120};
  const std::set<NOX_TYPE> currencyPeers = {10, 20, 30, 40, 48, 50, 54};
  const std::set<NOX_TYPE> real = {48, 50, 54};
  const std::set<NOX_TYPE> dateTime = {60, 62, 64};
  const std::set<NOX_TYPE> date = {10, 20, 30, 40, 60, 62, 90, 120};
  const std::set<NOX_TYPE> time = {10, 20, 30, 40, 60, 64, 90, 120};
  const std::set<NOX_TYPE> text = {70, 80, 150};
  const std::set<NOX_TYPE> large = {130, 140};
  const std::set<NOX_TYPE> none = {};
  const struct {
    NOX_TYPE field;
    const std::set<NOX_TYPE>* accepted;
  } rows[] = {
      {10, &wholeAndCurrency}, {20, &wholeAndCurrency}, {30, &wholeAndCurrency},
      {40, &wholeAndCurrency}, {48, &currencyPeers},    {50, &real},
      {54, &real},             {60, &dateTime},         {62, &date},
      {64, &time},             {70, &text},             {80, &text},
      {90, &whole},            {100, &none},            {110, &none},
      {120, &whole},           {130, &large},           {140, &large},
      {150, &text},            {160, &none},            {999, &none},
  };
  // Every row meets every value type in the list, so the refusals are checked as strictly as the
  // acceptances. A new type needs an entry in the list of values as well as a row.
  for (const auto& row : rows) {
    for (NOX_TYPE value : all) {
      SCOPED_TRACE("field " + std::to_string(row.field) + ", value " + std::to_string(value));
      EXPECT_EQ(row.accepted->count(value) ? NOX_OK : NOX_ERR_TYPE,
                CheckTypeAssignable(row.field, value));
    }
  }
}

TEST(ValueOwnership, ListFreeReleasesEveryTextAndLeavesNumbersAlone) {
  NOX_FLDVALUE* list = AllocFldValues(4);
  ASSERT_NE(nullptr, list);
  // The source is longer than the length given: three characters are copied and a terminator is
  // added behind them.
  ASSERT_TRUE(NoxSetValueText(&list[0].value, NOX_CHAR, "abcdef", 3));
  EXPECT_STREQ("abc", list[0].value.v.text);
  EXPECT_EQ(3, list[0].value.length);
  ASSERT_TRUE(NoxSetValueText(&list[1].value, NOX_CONDITION, "a = 1", 5));
  ASSERT_NE(nullptr, AllocValueData(&list[2].value, NOX_BLOB, 212, 212));
  list[3].value.type = NOX_DOUBLE;
  list[3].value.v.f64 = 1.5;
  // Release goes by the type of the value. Were the payload of a double taken for a pointer, 1.5
  // would be freed as an address.
  NoxFreeValueText(&list[3].value);
  EXPECT_EQ(1.5, list[3].value.v.f64);
  // Replacing a text frees the old one; the leak checker would see it otherwise.
  ASSERT_TRUE(NoxSetValueText(&list[0].value, NOX_VARCHAR, "xy", 2));
  // One call releases the owned texts and data together with the array, so the count has to be the
  // one the list was allocated with. A null list is accepted whatever the count.
  EXPECT_EQ(NOX_OK, NoxFreeFldValues(list, 4));
  EXPECT_EQ(NOX_OK, NoxFreeFldValues(nullptr, 3));
}

// Within one range a small relative difference counts as equal: 2.0 and 2.0000001 differ by 5e-8
// of their size and match, while 2.0000003 differs by 1.5e-7 and does not. Pairs on two sides of 1
// or of 1e6 are ordered without tolerance, so 1.0 lies below 1.00000001. Because of the tolerance,
// equality need not carry over from one pair to the next.
TEST(CompareDouble, UsesRelativeToleranceWithinOneRange) {
  const struct {
    double a, b;
    int expected;
  } cases[] = {
      {1.0, 1.0, 0},          {1e6, 1e6, 0},         {0.30000001, 0.3, 0},
      {0.3, 0.30000001, 0},   {2.0, 2.0000003, -1},  {2.0000003, 2.0, 1},
      {2.0, 2.0000001, 0},    {0.0, -5.0, 1},        {-5.0, 0.0, -1},
      {0.0, 1e-301, 0},       {0.0, 1e-200, -1},     {-2.0, -2.0000003, 1},
      {-0.5, -0.5, 0},        {5e6, 5.0000001e6, 0}, {5e6, 5.000001e6, -1},
      {1.0, 1.00000001, -1},  {1e6, 1000000.01, -1}, {3.0, 2e6, -1},
      {2e6, 3.0, 1},          {0.5, 0.4, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.a) + " vs " + std::to_string(c.b));
    EXPECT_EQ(c.expected, CompareDouble(c.a, c.b));
  }
}

// A part is compared when both sides give it, and the date decides before the time. With the first
// date 0, 120000 against 110000 decides alone. Midnight is also written as 0, so it equals every
// time on the same date.
TEST(CompareDateTime, ZeroPartsAreNotGiven) {
  const struct {
    std::uint32_t dateA, timeA, dateB, timeB;
    int expected;
  } cases[] = {
      {0, 120000, 20050101, 110000, 1},
      {20050102, 0, 20050101, 235959, 1},
      {20050101, 235959, 20050102, 0, -1},
      {20050101, 0, 20050101, 120000, 0},
      {20050101, 120000, 20050101, 120001, -1},
      {0, 0, 20050101, 120000, 0},
      {0xFFFFFFFFu, 0, 1, 0, 1},  // unsigned
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected, CompareDateTime(c.dateA, c.timeA, c.dateB, c.timeB))
        << c.dateA << " " << c.timeA << " vs " << c.dateB << " " << c.timeB;
  }
}

}  // namespace

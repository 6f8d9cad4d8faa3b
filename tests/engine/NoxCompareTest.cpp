// The shared value ordering, rule by rule and across type pairs, including the places where the
// first value's type decides (both engines order by these answers, so they are pinned here), and
// the truth value of every kind of value.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/NoxCompare.h"
#include "tests/engine/NoxCompareTestValues.h"

namespace {

using namespace tv::test;

// The answer for a pair that has no order at all, which is different from equal.
constexpr int kNone = NOX_CMP_NONE;
constexpr int kEq = NOX_CMP_EQUAL;
constexpr int kGt = NOX_CMP_GREATER;
constexpr int kLt = NOX_CMP_LESS;

// The expected answer holds for first against second in that order only. Swapping a pair does not
// always mirror it: image against text is equal, while text against image has no order.
struct CompareCase {
  const char* what;
  NOX_VALUE first;
  NOX_VALUE second;
  int expected;
};

// Goes through all cases even after a failure, and prints type, null flag, length and payload of
// both values for each one that fails.
void ExpectCompares(const CompareCase* cases, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const CompareCase& c = cases[i];
    EXPECT_EQ(c.expected, NoxCompareValue(&c.first, &c.second))
        << c.what << ": " << Describe(c.first) << " against " << Describe(c.second);
  }
}

TEST(NoxCompareValue, NullsAreEqualToEachOtherAndToTextsSpellingNull) {
  // A text counts as null when it is empty, has no text pointer, or is the whole word "null" in
  // any case; "nul" and "nulls" are ordinary texts and so greater than null. The last case has the
  // same zero payload on both sides, so only the null flag can make the first one less.
  const CompareCase cases[] = {
      {"null, null", Null(), Null(NOX_INT32), kEq},
      {"null, 5", Null(), I32(5), kLt},
      {"5, null", I32(5), Null(NOX_INT32), kGt},
      {"null, empty char", Null(), Text(NOX_CHAR, ""), kEq},
      {"null, char without text", Null(), Text(NOX_CHAR, nullptr), kEq},
      {"null, NULL varchar", Null(), Text(NOX_VARCHAR, "NULL"), kEq},
      {"nUlL list, null", Text(NOX_LIST, "nUlL"), Null(), kEq},
      {"null, other text", Null(), Text(NOX_CHAR, "nul"), kLt},
      {"text, null", Text(NOX_CHAR, "nulls"), Null(), kGt},
      {"null, false boolean", Null(), Bool(0), kLt},
      {"null, empty blob", Null(), Typed(NOX_BLOB), kLt},
      {"null flag wins over payload", Null(NOX_INT32), I32(0), kLt},
  };
  ExpectCompares(cases, std::size(cases));

  // A null pointer stands for a null value on either side, so even an empty varchar equals it.
  const NOX_VALUE five = I32(5);
  const NOX_VALUE empty = Text(NOX_VARCHAR, "");
  EXPECT_EQ(kEq, NoxCompareValue(nullptr, nullptr));
  EXPECT_EQ(kLt, NoxCompareValue(nullptr, &five));
  EXPECT_EQ(kGt, NoxCompareValue(&five, nullptr));
  EXPECT_EQ(kEq, NoxCompareValue(&empty, nullptr));
}

TEST(NoxCompareValue, BooleansCompareByTruth) {
  // One boolean on either side is enough to turn both values into truth values, compared as 0 and
  // 1. False against 7 is thus 0 against 1, less, and true against 7 is equal. 1e-8 lies below the
  // 1e-7 from which a double counts as true, so true is greater than it. This also gives an order
  // to pairs such as boolean and text.
  const CompareCase cases[] = {
      {"true, 7", Bool(1), I32(7), kEq},
      {"false, 7", Bool(0), I32(7), kLt},
      {"0, true", I32(0), Bool(1), kLt},
      {"boolean 5 is just true", Bool(5), Bool(1), kEq},
      {"true, text", Bool(1), Text(NOX_CHAR, "abc"), kEq},
      {"false, text null", Bool(0), Text(NOX_CHAR, "Null"), kEq},
      {"true, tiny double", Bool(1), Dbl(1e-8), kGt},
      {"datetime, false", DateTime(0, 1), Bool(0), kGt},
  };
  ExpectCompares(cases, std::size(cases));
}

TEST(NoxCompareValue, RealsAndCurrencyCompareAsDoublesWithTolerance) {
  // One float, double or currency on either side makes the comparison one of doubles, even when
  // the other value is a date or a time. Currency is held in units of 1/10000, so 12345 is 1.2345
  // and 10000 is 1, less than the int 2. Unsigned values must keep their range: 65535 read as
  // signed would be -1. Types without a number give no order here, whereas against an integer an
  // icon counts as 0.
  const CompareCase cases[] = {
      {"1.0000001, 1.0", Dbl(1.0000001), Dbl(1.0), kEq},
      {"currency 1.2345, double 1.2345", Cur(12345), Dbl(1.2345), kEq},
      {"2.0, float 3", Dbl(2.0), Flt(3.0f), kLt},
      {"currency 1, int 2", Cur(10000), I32(2), kLt},
      {"int16 -1, -1.0", I16(-1), Dbl(-1.0), kEq},
      {"uint16 65535 unsigned", U16(65535), Dbl(65535.0), kEq},
      {"uint32 max unsigned", U32(0xFFFFFFFFu), Dbl(4294967295.0), kEq},
      {"date as its number", Date(20050307), Dbl(20050307.0), kEq},
      {"time as its number", Flt(140509.0f), Time(140510), kLt},
      {"datetime is no number", Dbl(1.0), DateTime(20050307, 0), kNone},
      {"text is no number", Text(NOX_CHAR, "1"), Dbl(1.0), kNone},
      {"icon is no number", Cur(0), Typed(NOX_ICON), kNone},
  };
  ExpectCompares(cases, std::size(cases));
}

// Whether a value changed, as the update of one record and the sync merge ask it: exact in the
// stored value's own type, where the ordering above is tolerant.
TEST(NoxSameStoredValue, AnyChangeOfTheStoredBitsIsAChange) {
  // The other value is brought to the stored value's type before the two are matched. The double
  // 1.0000001 becomes the float next above 1, about 1.00000012, and so differs from 1.0f, while
  // the double made from 12345.678f turns back into the same float. Negative zero differs from
  // zero although the two are numerically equal, because the sign bit is stored. A text spelling
  // null is not a null here, unlike in the ordering.
  const struct {
    const char* what;
    NOX_VALUE stored;
    NOX_VALUE other;
    bool same;
  } cases[] = {
      {"double, one step in the sixth decimal", Dbl(80.123456), Dbl(80.123457), false},
      {"double, equal", Dbl(80.123456), Dbl(80.123456), true},
      {"double, within 1e-7 below 1", Dbl(0.30000001), Dbl(0.3), false},
      {"float, one step in the eighth digit", Flt(12345.678f), Flt(12345.679f), false},
      {"float, a double that stores as it", Flt(12345.678f), Dbl(12345.678f), true},
      {"float, a double whose float differs", Flt(1.0f), Dbl(1.0000001), false},
      {"double, an int of its value", Dbl(5.0), I32(5), true},
      {"negative zero", Dbl(0.0), Dbl(-0.0), false},
      {"currency", Cur(12345), Cur(12346), false},
      {"int32, an int16 of its value", I32(-5), I16(-5), true},
      {"datetime by its time", DateTime(20050307, 140509), DateTime(20050307, 140510), false},
      {"date, equal", Date(20050307), Date(20050307), true},
      {"text byte for byte", Text(NOX_CHAR, "abc"), Text(NOX_VARCHAR, "abc"), true},
      {"text, case", Text(NOX_CHAR, "abc"), Text(NOX_CHAR, "ABC"), false},
      {"null, a text spelling null", Null(NOX_CHAR), Text(NOX_CHAR, "null"), false},
      {"null, zero", Null(NOX_INT32), I32(0), false},
      {"null, null", Null(NOX_DOUBLE), Null(NOX_DOUBLE), true},
      {"number, text", I32(5), Text(NOX_CHAR, "5"), false},
      {"int32, a date of its number", I32(20050315), Date(20050315), true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NoxSameStoredValue(&c.stored, &c.other), c.same)
        << c.what << ": " << Describe(c.stored) << " against " << Describe(c.other);
  }
  // A null pointer matches another null pointer but not a value of zero.
  const NOX_VALUE zero = I32(0);
  EXPECT_TRUE(NoxSameStoredValue(nullptr, nullptr));
  EXPECT_FALSE(NoxSameStoredValue(&zero, nullptr));
}

TEST(NoxCompareValue, DatesAndTimesCompareByTheFirstValuesKind) {
  // A first datetime compares only the part that the second value has: against a date its time is
  // ignored, against a time its date is. A date of 0 is left out between two datetimes, so
  // DateTime(0, 120000) is greater than one of 2005 at 110000 by time alone. The int16 -1 is
  // widened with its sign and then read as 4294967295, which is above 20050307; widened as 65535
  // it would be below, and the answer would be greater.
  const CompareCase cases[] = {
      {"datetime by time on one day", DateTime(20050307, 140509), DateTime(20050307, 140510), kLt},
      {"datetime by date first", DateTime(20050308, 0), DateTime(20050307, 235959), kGt},
      {"zero date is not compared", DateTime(0, 120000), DateTime(20050101, 110000), kGt},
      {"datetime against date", DateTime(20050307, 140509), Date(20050307), kEq},
      {"datetime against time", DateTime(20050307, 140509), Time(140600), kLt},
      {"datetime against int", DateTime(20050307, 0), I32(20050307), kNone},
      {"date against datetime", Date(20050307), DateTime(20050308, 0), kLt},
      {"date against date", Date(20050307), Date(20050307), kEq},
      {"date against int32 yyyymmdd", Date(20050307), I32(20050307), kEq},
      {"date against uint16", Date(7), U16(8), kLt},
      {"date against int16 -1 taken unsigned", Date(20050307), I16(-1), kLt},
      {"date against text", Date(20050307), Text(NOX_CHAR, "20050307"), kNone},
      {"date against time", Date(20050307), Time(140509), kNone},
      {"time against datetime", Time(140509), DateTime(20050307, 140509), kEq},
      {"time against int32", Time(140509), I32(140000), kGt},
      {"time against date", Time(140509), Date(20050307), kNone},
  };
  ExpectCompares(cases, std::size(cases));
}

TEST(NoxCompareValue, TextsCompareByteWiseWithCase) {
  // Char, list and varchar mix freely, and a text that is the beginning of the other comes first.
  // Case counts by byte value: 'Z' is 90 and 'a' is 97, so "Zebra" precedes "apple". The byte 0xE9
  // must count as 233, above 'z' at 122; read as a signed char it would be -23 and sort before it.
  // A condition is no text for this purpose, though it holds one.
  const CompareCase cases[] = {
      {"greater byte", Text(NOX_CHAR, "abc"), Text(NOX_CHAR, "abd"), kLt},
      {"own prefix", Text(NOX_CHAR, "abc"), Text(NOX_CHAR, "ab"), kGt},
      {"prefix", Text(NOX_VARCHAR, "ab"), Text(NOX_LIST, "abc"), kLt},
      {"capitals first", Text(NOX_CHAR, "Zebra"), Text(NOX_CHAR, "apple"), kLt},
      {"equal across text types", Text(NOX_LIST, "x"), Text(NOX_VARCHAR, "x"), kEq},
      {"bytes are unsigned", Text(NOX_CHAR, "\xE9"), Text(NOX_CHAR, "z"), kGt},
      {"text against int", Text(NOX_CHAR, "5"), I32(5), kNone},
      {"text against condition", Text(NOX_VARCHAR, "a"), Text(NOX_CONDITION, "a"), kNone},
  };
  ExpectCompares(cases, std::size(cases));
}

TEST(NoxCompareValue, IntegersCompareWithTheirSigns) {
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  // Signed against unsigned must not be decided on the raw 32 bits: -1 and 0xFFFFFFFF have the
  // same bits, yet the unsigned one is greater, and the int16 -1 is less than 1. A date as the
  // second value is read as signed, however: 3000000000 becomes -1294967296, so -1 is greater than
  // it.
  const CompareCase cases[] = {
      {"int16 -1, uint32 1", I16(-1), U32(1), kLt},
      {"uint32 max, int32 -1", U32(0xFFFFFFFFu), I32(-1), kGt},
      {"signed pair", I32(-5), I16(3), kLt},
      {"signed extremes", I32(kMin), I32(kMin + 1), kLt},
      {"unsigned pair", U32(0x80000000u), U16(1), kGt},
      {"positive signed against unsigned", I32(7), U32(7), kEq},
      {"uint16 against signed date", U16(5), Date(20050307), kLt},
      {"int32 against a date as signed", I32(-1), Date(3000000000u), kGt},
      // The first value's type decides: a type that is no 32-bit number counts as 0 on either
      // side, and only a first char, list or varchar refuses the pair.
      {"int against icon", I32(5), Typed(NOX_ICON), kGt},
      {"icon against int", Typed(NOX_ICON), I32(5), kLt},
      {"image against text", Typed(NOX_IMAGE), Text(NOX_CHAR, "x"), kEq},
      {"text against image", Text(NOX_CHAR, "x"), Typed(NOX_IMAGE), kNone},
  };
  ExpectCompares(cases, std::size(cases));
}

TEST(NoxCompareValue, LeavesBothValuesUnchanged) {
  char text[] = "Null";
  const NOX_VALUE first = Text(NOX_CHAR, text);
  const NOX_VALUE second = Null(NOX_CHAR);
  // Copies of the whole structures hold the text pointer but not the characters behind it, so the
  // last check looks at the buffer itself. A text spelling null against a null makes the
  // comparison examine the letters whatever their case, which must not be done by rewriting them.
  const NOX_VALUE firstBefore = first;
  const NOX_VALUE secondBefore = second;
  EXPECT_EQ(kEq, NoxCompareValue(&first, &second));
  EXPECT_TRUE(SameValue(firstBefore, first));
  EXPECT_TRUE(SameValue(secondBefore, second));
  EXPECT_STREQ("Null", text);
}

// Sorting skips the comparison of two numbers of one type with the same bits, taking them as
// equal; every finite number must compare equal to itself for that to change no order.
TEST(NoxCompareValue, EveryFiniteNumberEqualsItself) {
  const double big = 1e300;
  // Covers both zeros, values near the float limit and numbers too small for normal precision,
  // such as 1e-45f and 1e-310. NaN stays out, since it never equals itself.
  const NOX_VALUE numbers[] = {I16(-32768), I16(0),  I16(7),       U16(65535),  I32(-5),    U32(4000000000u),
                               Cur(-12345), Cur(0),  Flt(0.0f),    Flt(-0.0f),  Flt(1.0f),  Flt(3.4e38f),
                               Flt(1e-45f), Dbl(1.0), Dbl(1e6),    Dbl(-2.5e7), Dbl(1e-310), Dbl(big)};
  for (const NOX_VALUE& number : numbers) {
    // A separate copy gives the two arguments different addresses, so the answer has to come from
    // the values.
    const NOX_VALUE copy = number;
    EXPECT_EQ(kEq, NoxCompareValue(&number, &copy)) << "type " << number.type;
  }
}

TEST(IsValueTrue, AnswersByType) {
  // 2^32 units have a low half of zero, so a test of the lower 32 bits alone would take this
  // amount for false.
  NOX_VALUE currencyHighHalf = Cur(std::int64_t{1} << 32);
  // Text and length are made to disagree: a varchar goes by its length and is false here, although
  // its text is "abc". For the same reason a varchar "null" is true with its length of 4, while a
  // char "NULL" is false by its text.
  NOX_VALUE varcharWithoutLength = Text(NOX_VARCHAR, "abc");
  varcharWithoutLength.length = 0;
  // Has a length but no data pointer, which shows that the length alone makes an image true.
  NOX_VALUE image = Typed(NOX_IMAGE);
  image.length = 212;
  const struct {
    const char* what;
    NOX_VALUE value;
    int expected;
  } cases[] = {
      {"null int", [] { NOX_VALUE v = I32(1); v.isNull = 1; return v; }(), 0},
      {"boolean 0", Bool(0), 0},
      {"boolean 2", Bool(2), 1},
      {"int16 -1", I16(-1), 1},
      {"uint16 0", U16(0), 0},
      {"uint32 high bit", U32(0x80000000u), 1},
      {"date 0", Date(0), 0},
      {"time 1", Time(1), 1},
      {"currency high half only", currencyHighHalf, 1},
      {"currency 0", Cur(0), 0},
      {"datetime time only", DateTime(0, 5), 1},
      {"datetime 0", DateTime(0, 0), 0},
      {"double at threshold", Dbl(1e-7), 1},
      {"double below threshold", Dbl(9.9e-8), 0},
      {"negative double", Dbl(-1e-7), 1},
      {"double NaN", Dbl(std::nan("")), 0},
      {"float 0.5", Flt(0.5f), 1},
      {"empty char", Text(NOX_CHAR, ""), 0},
      {"char without text", Text(NOX_CHAR, nullptr), 0},
      {"char NULL", Text(NOX_CHAR, "NULL"), 0},
      {"list nul", Text(NOX_LIST, "nul"), 1},
      {"char 0", Text(NOX_CHAR, "0"), 1},
      {"varchar by its length", varcharWithoutLength, 0},
      {"varchar null", Text(NOX_VARCHAR, "null"), 1},
      {"image with length", image, 1},
      {"blob without length", Typed(NOX_BLOB), 0},
      {"icon", [] { NOX_VALUE v = Typed(NOX_ICON); v.v.u32 = 5; return v; }(), 0},
      {"condition", Text(NOX_CONDITION, "a = 1"), 0},
      {"untyped", [] { NOX_VALUE v = Typed(0); v.v.u32 = 1; return v; }(), 0},
  };
  // The double cases fix the threshold by magnitude: 1e-7 and -1e-7 are true and 9.9e-8 is false,
  // as is NaN. Icon, condition and untyped values are false whatever their payload.
  for (const auto& c : cases) EXPECT_EQ(c.expected, IsValueTrue(&c.value)) << c.what;
  EXPECT_EQ(0, IsValueTrue(nullptr));
}

}  // namespace

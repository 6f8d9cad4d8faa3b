// The five arithmetic operators over typed values: which kind of arithmetic the operand types
// choose, currency against numbers, wrap-around, zero divisors, and the operands that are no
// numbers. Every case checks the whole result value.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/sql/NoxArith.h"
#include "tests/engine/NoxCompareTestValues.h"

namespace {

using namespace tv::test;

constexpr std::int32_t kIntMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kIntMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kCurMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kCurMax = std::numeric_limits<std::int64_t>::max();
const double kInf = std::numeric_limits<double>::infinity();

using Operation = NOX_VALUE (*)(const NOX_VALUE&, const NOX_VALUE&);

// The expected entry is a full value, so a right number of the wrong type still fails.
struct ArithCase {
  const char* what;
  Operation op;
  NOX_VALUE left;
  NOX_VALUE right;
  NOX_VALUE expected;
};

// Takes a pointer and a count so that tables of different sizes share one loop. The label names
// the failing case, as the values alone say little.
void ExpectResults(const ArithCase* cases, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const ArithCase& c = cases[i];
    EXPECT_TRUE(SameValue(c.expected, c.op(c.left, c.right))) << c.what;
  }
}

// The result is an int32 even when both operands are unsigned, so 0xFFFFFFFF enters as -1 and
// adding 1 gives 0. A uint16 widens without a sign, hence 7 + 65535 = 65542. An operand that is no
// number counts as 0: it leaves a sum at the other side and turns a product into 0.
TEST(ValueArithmetic, IntegersWrapInThirtyTwoBits) {
  const ArithCase cases[] = {
      {"int16 7 + uint16 65535", ValueAdd, I16(7), U16(65535), I32(65542)},
      {"max + 1 wraps", ValueAdd, I32(kIntMax), I32(1), I32(kIntMin)},
      {"uint32 enters with its bits", ValueAdd, U32(0xFFFFFFFFu), I32(1), I32(0)},
      {"min - 1 wraps", ValueSub, I32(kIntMin), I16(1), I32(kIntMax)},
      {"product wraps", ValueMul, I32(65536), U16(32768), I32(kIntMin)},
      {"-1 * min", ValueMul, I32(-1), I32(kIntMin), I32(kIntMin)},
      {"a date is no number", ValueAdd, Date(20050307), I32(1), I32(1)},
      {"a text is no number", ValueSub, I32(5), Text(NOX_CHAR, "3"), I32(5)},
      {"a boolean is no number", ValueMul, Bool(1), I32(4), I32(0)},
  };
  ExpectResults(cases, std::size(cases));
}

// One real operand moves the whole operation to double. A uint32 then keeps its unsigned value, so
// 4294967295 + 1.0 is 4294967296 and does not wrap as it does between integers.
TEST(ValueArithmetic, AnyRealMakesADouble) {
  const ArithCase cases[] = {
      {"float 0.5 + int32 1", ValueAdd, Flt(0.5f), I32(1), Dbl(1.5)},
      {"0.5 - int16 -1", ValueSub, Dbl(0.5), I16(-1), Dbl(1.5)},
      {"uint32 unsigned in a double", ValueAdd, U32(0xFFFFFFFFu), Dbl(1.0), Dbl(4294967296.0)},
      {"2.5 * int 4", ValueMul, I32(4), Dbl(2.5), Dbl(10.0)},
      {"text counts 0.0", ValueSub, Text(NOX_VARCHAR, "9"), Dbl(2.0), Dbl(-2.0)},
  };
  ExpectResults(cases, std::size(cases));
}

// Sums scale the plain number to units of 1/10000 before adding: 1.5 becomes 15000, and with 20000
// gives 35000. Products instead cut the factor to a whole number, so 25000 * 1.9 is 25000 * 1. Two
// currencies have no product and give 0.
TEST(ValueArithmetic, CurrencyWorksOnItsUnits) {
  const ArithCase cases[] = {
      {"1.5 + $2", ValueAdd, Dbl(1.5), Cur(20000), Cur(35000)},
      {"$2 + 1.5", ValueAdd, Cur(20000), Dbl(1.5), Cur(35000)},
      {"$2 + int 3", ValueAdd, Cur(20000), I32(3), Cur(50000)},
      {"fraction below a unit truncated", ValueAdd, Cur(0), Dbl(0.00009), Cur(0)},
      // Two currency values meet unit to unit; through a double this one lost a unit.
      {"$ + $ exact", ValueAdd, Cur(-16777214), Cur(0), Cur(-16777214)},
      {"$ + text", ValueAdd, Cur(12345), Text(NOX_CHAR, "x"), Cur(12345)},
      {"$1 - int 3", ValueSub, Cur(10000), I32(3), Cur(-20000)},
      {"int 3 - $1 stays left - right", ValueSub, I32(3), Cur(10000), Cur(20000)},
      {"$ - $", ValueSub, Cur(50000), Cur(20001), Cur(29999)},
      {"sum wraps in 64 bits", ValueAdd, Cur(kCurMax), Cur(1), Cur(kCurMin)},
      {"$2.5 * 3", ValueMul, Cur(25000), I32(3), Cur(75000)},
      {"$2.5 * 1.9 truncates the factor", ValueMul, Cur(25000), Dbl(1.9), Cur(25000)},
      {"3 * $2.5", ValueMul, I32(3), Cur(25000), Cur(75000)},
      {"$ * $ is 0", ValueMul, Cur(25000), Cur(20000), Cur(0)},
      {"$ * NaN is 0", ValueMul, Cur(25000), Dbl(std::nan("")), Cur(0)},
      {"$ * huge saturates the factor", ValueMul, Cur(1), Dbl(1e300), Cur(kCurMax)},
  };
  ExpectResults(cases, std::size(cases));
}

// The divisor decides between signed and unsigned division: -8 over the uint32 2 is 4294967288 / 2
// = 0x7FFFFFFC, while a uint32 dividend over an int32 is taken as signed. A divisor that is zero
// gives 0, but one that is no number leaves the dividend unchanged. Currency cuts a real divisor
// first, so 2.5 divides as 2 and 0.5 counts as zero. Over a floating zero, a real dividend follows
// IEEE rules.
TEST(ValueArithmetic, DivisionTruncatesAndZeroDivisorsGiveZero) {
  const ArithCase cases[] = {
      {"7 / 2", ValueDiv, I32(7), I32(2), I32(3)},
      {"-7 / 2", ValueDiv, I32(-7), I16(2), I32(-3)},
      {"7 / 0", ValueDiv, I32(7), I32(0), I32(0)},
      {"min / -1 wraps", ValueDiv, I32(kIntMin), I32(-1), I32(kIntMin)},
      {"uint32 divisor divides unsigned", ValueDiv, I32(-8), U32(2), I32(0x7FFFFFFC)},
      {"uint32 dividend enters signed", ValueDiv, U32(0xFFFFFFFEu), I32(2), I32(-1)},
      {"divisor no number leaves dividend", ValueDiv, I32(7), Date(2), I32(7)},
      {"7.0 / integer 0", ValueDiv, Dbl(7.0), I32(0), Dbl(0.0)},
      {"7.0 / 0.0", ValueDiv, Dbl(7.0), Dbl(0.0), Dbl(kInf)},
      {"7 / 2.0", ValueDiv, I32(7), Dbl(2.0), Dbl(3.5)},
      {"real / text leaves dividend", ValueDiv, Flt(7.5f), Text(NOX_CHAR, "2"), Dbl(7.5)},
      {"$10 / 4", ValueDiv, Cur(100000), I32(4), Cur(25000)},
      {"$10 / 2.5", ValueDiv, Cur(100000), Dbl(2.5), Cur(50000)},
      {"$10 / 0", ValueDiv, Cur(100000), I32(0), Cur(0)},
      {"$10 / 0.5 truncates to 0", ValueDiv, Cur(100000), Dbl(0.5), Cur(0)},
      {"$ / $ is 0", ValueDiv, Cur(100000), Cur(20000), Cur(0)},
      {"smallest $ / -1 wraps", ValueDiv, Cur(kCurMin), I32(-1), Cur(kCurMin)},
      {"int / $ leaves int dividend", ValueDiv, I32(7), Cur(20000), I32(7)},
      {"real / $ leaves real dividend", ValueDiv, Dbl(7.5), Cur(20000), Dbl(7.5)},
      {"text / $ is 0", ValueDiv, Text(NOX_CHAR, "7"), Cur(20000), I32(0)},
  };
  ExpectResults(cases, std::size(cases));

  // Checked apart from the table because a NaN does not compare equal, even to itself.
  const NOX_VALUE nan = ValueDiv(Dbl(0.0), Dbl(0.0));
  EXPECT_EQ(NOX_DOUBLE, nan.type);
  EXPECT_TRUE(std::isnan(nan.v.f64));
}

// Real operands are cut to int32 first, so 7 % 2.9 is 7 % 2 = 1 and a divisor of 0.5 becomes 0,
// which gives 0. A dividend of 1e20 stops at 2147483647, whose remainder by 10 is 7. With a uint32
// divisor, -7 enters as 4294967289 and leaves 4. The smallest int32 by -1 needs its own case, as
// C++ leaves that operation undefined.
TEST(ValueArithmetic, RemainderIsAnInt32WithTheDividendsSign) {
  const ArithCase cases[] = {
      {"7 % 3", ValueMod, I32(7), I32(3), I32(1)},
      {"-7 % 3", ValueMod, I32(-7), I32(3), I32(-1)},
      {"7 % 2.9", ValueMod, I32(7), Dbl(2.9), I32(1)},
      {"7.9 % 3", ValueMod, Dbl(7.9), I16(3), I32(1)},
      {"7 % 0", ValueMod, I32(7), I32(0), I32(0)},
      {"7 % 0.5", ValueMod, I32(7), Flt(0.5f), I32(0)},
      {"min % -1", ValueMod, I32(kIntMin), I32(-1), I32(0)},
      {"uint32 divisor unsigned", ValueMod, I32(-7), U32(5), I32(4)},
      {"divisor no number leaves dividend", ValueMod, I32(7), Text(NOX_CHAR, "3"), I32(7)},
      {"currency is not an integer here", ValueMod, I32(7), Cur(30000), I32(7)},
      {"currency dividend counts 0", ValueMod, Cur(70000), I32(3), I32(0)},
      {"NaN dividend counts 0", ValueMod, Dbl(std::nan("")), I32(3), I32(0)},
      {"huge dividend saturates", ValueMod, Dbl(1e20), I32(10), I32(7)},
  };
  ExpectResults(cases, std::size(cases));
}

// A plain cast is undefined in C++ once the value does not fit, so both functions stop at the ends
// of their range and turn NaN into 0. At 64 bits the limit is delicate: the largest int64 rounds
// up to 2^63 as a double, so a bound check that lets equality through would cast a value that does
// not fit.
TEST(ValueArithmetic, DoubleTruncationIsDefinedForEveryDouble) {
  const struct {
    double x;
    std::int32_t to32;
    std::int64_t to64;
  } cases[] = {
      {2.9, 2, 2},
      {-2.9, -2, -2},
      {std::nan(""), 0, 0},
      {kInf, kIntMax, kCurMax},
      {-kInf, kIntMin, kCurMin},
      {3e9, kIntMax, 3000000000},
      {-3e9, kIntMin, -3000000000},
      {9223372036854774784.0, kIntMax, 9223372036854774784},  // largest double below 2^63
      {9223372036854775808.0, kIntMax, kCurMax},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.to32, TruncToInt32(c.x)) << c.x;
    EXPECT_EQ(c.to64, TruncToInt64(c.x)) << c.x;
  }
}

}  // namespace

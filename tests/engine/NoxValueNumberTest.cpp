// The number readers and writers: what each reads, where it fails, and the rounding of the
// fixed-decimal writer.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <limits>
#include <string>

#include "engine/NoxValue.h"

namespace {

// T is deduced from both the reader and the table, so a table of the wrong number type does not
// compile. The text is a borrowed pointer; a case built from a std::string needs that string to
// outlive the table.
template <typename T>
struct ReadCase {
  const char* text;
  T expected;
  bool error;
};

// Each reader must answer the number and set the flag exactly as the case says; the flag starts
// at the opposite value so that a reader which leaves it alone is caught.
template <typename T, std::size_t N>
void ExpectReads(T (*read)(const char*, bool*), const ReadCase<T> (&cases)[N]) {
  for (const ReadCase<T>& c : cases) {
    SCOPED_TRACE(c.text);
    bool error = !c.error;
    EXPECT_EQ(c.expected, read(c.text, &error));
    EXPECT_EQ(c.error, error);
  }
}

// A refused text answers 0, which is also the answer for an empty text or a lone minus, so the
// flag is what tells them apart. What follows the decimal point must still be digits, although its
// value is dropped.
TEST(NoxStrToInt32, ReadsWholeNumbersAndFlagsTheRest) {
  const std::string tooLong(64, '1');
  const ReadCase<std::int32_t> cases[] = {
      {"1,250", 1250, false},
      {"12.9", 12, false},  // the fraction is dropped, not rounded
      {" \t42 \t", 42, false},
      {"-17", -17, false},
      {"", 0, false},
      {"-", 0, false},
      {"-2147483648", INT_MIN, false},
      // Past the signed range a positive number keeps its 32 bits.
      {"2147483648", INT_MIN, false},
      {"4294967295", -1, false},
      {"4294967296", 0, true},
      {"99999999999", 0, true},
      {"-2147483649", 0, true},
      {"+5", 0, true},
      {"12 3", 0, true},
      {"12.x", 0, true},
      {"12.3 4", 0, true},
      {"1e3", 0, true},
      {"--1", 0, true},
      {tooLong.c_str(), 0, true},
  };
  ExpectReads(NoxStrToInt32, cases);
}

// Unlike the signed reader, this one refuses the minus sign itself, so a lone "-" is an error here
// and a plain 0 there.
TEST(StrToUInt32, ReadsTheFullUnsignedRange) {
  const ReadCase<std::uint32_t> cases[] = {
      {"4294967295", 4294967295u, false},
      {"3,000,000,000", 3000000000u, false},
      {"7.99", 7, false},
      {"4294967296", 0, true},
      {"-1", 0, true},
      {"-", 0, true},
  };
  ExpectReads(StrToUInt32, cases);
}

// The text is 42 characters long, but without its commas just "15" is left to measure and read.
TEST(NoxStrToInt32, CommasDoNotCountTowardTheTextLimit) {
  std::string text = "1";
  for (int i = 0; i < 40; ++i) text += ",";
  text += "5";
  bool error = true;
  EXPECT_EQ(15, NoxStrToInt32(text.c_str(), &error));
  EXPECT_FALSE(error);
}

// Failure answers -1.0, which is also a valid number, so callers must look at the flag. Blanks are
// accepted in front but not behind, unlike in the integer readers. The expected values are exact
// in binary, which makes plain equality a fair check.
TEST(NoxStrToDouble, ReadsPlainDecimalsOnly) {
  const ReadCase<double> cases[] = {
      {"1.", 1.0, false},     {"-+3", -3.0, false},  {"", 0.0, false},
      {".5", 0.5, false},     {" 7", 7.0, false},    {"1,234.5", 1234.5, false},
      {"+2.25", 2.25, false}, {"1.2.3", -1.0, true}, {"5 ", -1.0, true},
      {"1..", -1.0, true},    {"+-3", -1.0, true},   {"1.x", -1.0, true},
      {"1e5", -1.0, true},    {"- 3", -1.0, true},
  };
  ExpectReads(NoxStrToDouble, cases);
}

// The number is multiplied by 10000 and cut toward zero: 0.00019 becomes 1.9 and then 1, and its
// negative becomes -1. A malformed text passes on the double reader's -1.0, scaled to -10000,
// whereas a number out of range answers 0.
TEST(StrToCurrency, ScalesByTenThousandAndTruncates) {
  const ReadCase<std::int64_t> cases[] = {
      {"1.5", 15000, false},
      {"-2.7", -27000, false},
      {"0.00019", 1, false},
      {"-0.00019", -1, false},
      {"123456789012", 1234567890120000, false},
      {"99999999999999999999", 0, true},  // past the 64-bit range
      {"1.2.3", -10000, true},
  };
  ExpectReads(StrToCurrency, cases);
}

// Two rounding rules meet here. With decimals, 0.125 at two places is 12.5 units and goes down to
// 12; with none, 2.5 goes to 3 and -2.5 to -3. A carry may lengthen the number, as 0.999 becomes
// 1.00, and the minus sign stays even when the digits round to zero. The 23-digit case shows the
// digits of the nearest double, not those of the literal.
TEST(NoxDoubleToStr, RoundsTheLastDecimalOnlyAboveOneHalf) {
  const struct {
    double x;
    int decimals;
    const char* expected;
  } cases[] = {
      {2.675, 2, "2.67"},  // just below 2.675 in binary
      {0.125, 2, "0.12"},  // an exact half of the last unit goes down
      {0.375, 2, "0.37"},
      {0.1251, 2, "0.13"},
      {100000000.25, 1, "100000000.2"},
      {0.999, 2, "1.00"},
      {9.9999, 3, "10.000"},
      {123456789.5, 1, "123456789.5"},
      {3.05, 2, "3.05"},
      {-0.001, 2, "-0.00"},
      {-1.25, 1, "-1.2"},
      {0.0, 2, "0.00"},
      {1.5, 8, "1.50000000"},
      {2.5, 0, "3"},  // without decimals a half rounds up
      {2.4999, 0, "2"},
      {-2.5, 0, "-3"},
      {0.5, 0, "1"},
      {100000000.0, 0, "100000000"},
      {1e20, 0, "100000000000000000000"},
      {12345678901234567890123.0, 0, "12345678901234567741440"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    char out[NOX_NUMBER_TEXT_SIZE];
    NoxDoubleToStr(out, c.x, c.decimals);
    EXPECT_STREQ(c.expected, out);
  }
}

TEST(NoxDoubleToStr, StaysWithinItsBufferOutsideTheExactRange) {
  const double xs[] = {-1.7e308, 1e38, std::numeric_limits<double>::infinity(), -123456789012345678901234567890.0};
  for (double x : xs) {
    // The spare bytes and the 'z' filling make a terminator written too late show up as a length
    // of at least NOX_NUMBER_TEXT_SIZE. The digits themselves are left open for these values.
    char out[NOX_NUMBER_TEXT_SIZE + 8];
    std::memset(out, 'z', sizeof out);
    NoxDoubleToStr(out, x, 18);
    EXPECT_LT(std::strlen(out), NOX_NUMBER_TEXT_SIZE);
  }
}

TEST(CurrencyToStr, WritesFourDecimals) {
  const struct {
    std::int64_t currency;
    const char* expected;
  } cases[] = {{15000, "1.5000"}, {-27500, "-2.7500"}, {29999, "2.9999"}, {0, "0.0000"}, {5, "0.0005"}};
  for (const auto& c : cases) {
    char out[NOX_NUMBER_TEXT_SIZE];
    CurrencyToStr(out, c.currency);
    EXPECT_STREQ(c.expected, out);
  }
}

// The width counts digits, so -7 at width 3 takes four characters. A longer number is not cut, and
// 0 at width 0 leaves an empty text. INT_MIN needs care because its magnitude does not fit a
// signed 32-bit integer.
TEST(IntToPaddedStr, PadsTheDigitsNotTheSign) {
  const struct {
    std::int32_t number;
    int width;
    const char* expected;
  } cases[] = {
      {5, 2, "05"},   {0, 2, "00"},   {0, 0, ""},   {-7, 3, "-007"},
      {123, 2, "123"}, {2005, 4, "2005"}, {INT_MIN, 0, "-2147483648"},
  };
  for (const auto& c : cases) {
    char out[32];
    IntToPaddedStr(out, c.number, c.width);
    EXPECT_STREQ(c.expected, out) << c.number << " width " << c.width;
  }
}

}  // namespace

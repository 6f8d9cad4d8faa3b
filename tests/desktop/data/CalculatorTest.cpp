// The calculator: unit table and conversions, body formulas, snapping, capitalisation and dates.
#include "desktop/data/Calculator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "tests/support/ScopedTimeZone.h"

namespace {

using tv::test::ScopedTimeZone;

// Checks a calculator against fixed tables of inputs and expected results, mostly one table per
// test with the boundary cases beside the ordinary ones. Unit ids fall into ranges, and lookup,
// conversion and default units all rest on them: below 50 is weight, 50 to 99 volume, and from 100
// on countable things. Lengths snap to nearby whole numbers while weights and calorie rates do
// not, and dates are plain yyyymmdd numbers. The fixture makes a new calculator for each test, so
// no test depends on another having run.
class CalculatorTest : public ::testing::Test {
 protected:
  CCalculator calc;
};

TEST_F(CalculatorTest, UnitTableHoldsTheFifteenUnitsInOrder) {
  struct Row {
    WORD id;
    const char* name;
    WORD isBase;
    float factor;
  };
  const Row expected[] = {{1, "kg", 1, 1.0f},    {2, "oz", 0, 0.02835f},  {3, "lbs", 0, 0.4536f}, {4, "g", 0, 0.001f},
                          {50, "cup", 1, 1.0f},  {51, "fl oz", 0, 0.125f}, {52, "tbsp", 0, 0.06f}, {53, "tsp", 0, 0.02f},
                          {54, "pint", 0, 2.5f}, {55, "qt", 0, 5.0f},     {56, "gal", 0, 20.0f},  {57, "l", 0, 4.22f},
                          {58, "ml", 0, 0.0042f}, {100, "item", 1, 1.0f}, {101, "pinch", 1, 1.0f}};
  // Starts at a value no list can have, so a call that leaves the count unset is noticed. Id 0
  // asks for the whole table.
  int count = -1;
  const UnitRec* table = calc.GetUnitList(0, count);
  ASSERT_EQ(count, 15);
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(table[i].UnitID, expected[i].id);
    EXPECT_STREQ(table[i].Name, expected[i].name);
    EXPECT_EQ(table[i].IsBase, expected[i].isBase);
    EXPECT_EQ(table[i].Factor, expected[i].factor);
    EXPECT_EQ(calc.GetUnitIndex(expected[i].id), i);
    EXPECT_EQ(calc.FindUnit(expected[i].id), &table[i]);
  }
  EXPECT_EQ(calc.FindUnit(77), nullptr);
  // An unknown id gets index 0, which is also the index of kg. Only FindUnit, with its null
  // result, tells an unknown unit from kg.
  EXPECT_EQ(calc.GetUnitIndex(77), 0);
}

TEST_F(CalculatorTest, UnitListGivesTheFamilyOfAnId) {
  struct Case {
    WORD id;
    WORD firstId;  // 0: no entry
    int count;
  };
  // The family follows from the id's range, not from a match in the table: 49 and 99 are no units,
  // yet give the weights and the volumes. Count units each stand alone, and above 101 the list is
  // null with a count of 0.
  for (const Case& c : {Case{1, 1, 4}, Case{4, 1, 4}, Case{49, 1, 4}, Case{50, 50, 9}, Case{58, 50, 9},
                        Case{99, 50, 9}, Case{100, 100, 1}, Case{101, 101, 1}, Case{102, 0, 0}, Case{65535, 0, 0}}) {
    SCOPED_TRACE(c.id);
    int count = -1;
    const UnitRec* first = calc.GetUnitList(c.id, count);
    EXPECT_EQ(count, c.count);
    if (c.firstId == 0) {
      EXPECT_EQ(first, nullptr);
    } else {
      ASSERT_NE(first, nullptr);
      EXPECT_EQ(first->UnitID, c.firstId);
    }
  }
}

TEST_F(CalculatorTest, ConvertUnit) {
  struct Case {
    float value;
    WORD from, to;
    float expected;
  };
  // The value is multiplied by the factor of the source unit and divided by that of the target: 16
  // oz is 16 * 0.02835 / 0.4536 = 1 lb. If either side is a count unit, the value comes back
  // unchanged.
  for (const Case& c : {
           Case{16, 2, 3, 1.0f},              // oz to lbs
           Case{1, 51, 50, 0.125f},           // fl oz to cup
           Case{2, 1, 4, 2000.0f},            // kg to g
           Case{500, 58, 57, 0.49763033f},    // ml to l
           Case{1, 56, 52, 333.33334f},       // gal to tbsp
           Case{1, 77, 4, 1000.0f},           // an unknown id below 100 counts as kg
           Case{1, 3, 57, 0.10748815f},       // a weight to a volume by the same formula
           Case{2, 100, 4, 2.0f},             // count units are never converted
           Case{2, 4, 101, 2.0f},
       }) {
    SCOPED_TRACE(testing::Message() << c.value << " from " << c.from << " to " << c.to);
    EXPECT_FLOAT_EQ(calc.ConvertUnit(c.value, c.from, c.to), c.expected);
  }
}

TEST_F(CalculatorTest, DefaultUnitAndAmountPerDefaultUnit) {
  struct Case {
    WORD id;
    int metric;
    WORD defaultId;
  };
  // Weights default to g or oz and volumes to ml or fl oz, depending on the metric flag. From 100
  // on an id is its own default, even one like 500 that the table does not hold.
  for (const Case& c : {Case{0, 1, 4}, Case{1, 1, 4}, Case{3, 0, 2}, Case{49, 1, 4}, Case{50, 1, 58},
                        Case{57, 0, 51}, Case{99, 1, 58}, Case{100, 1, 100}, Case{101, 0, 101}, Case{500, 1, 500}}) {
    SCOPED_TRACE(testing::Message() << c.id << " metric " << c.metric);
    EXPECT_EQ(calc.GetDefaultUnit(c.id, c.metric), c.defaultId);
  }

  struct Amount {
    float amount;
    WORD id;
    int metric;
    float expected;
  };
  // These are amounts per unit, so the factor works the opposite way to ConvertUnit: 10 per kg is
  // 10 * 0.001 = 0.01 per g, and 16 per lb is 16 * 0.02835 / 0.4536 = 1 per oz.
  for (const Amount& a : {
           Amount{10, 1, 1, 0.01f},   // per kg to per g
           Amount{16, 3, 0, 1.0f},    // per lbs to per oz
           Amount{8, 50, 0, 1.0f},    // per cup to per fl oz
           Amount{5, 4, 1, 5.0f},     // already the default unit
           Amount{3, 100, 1, 3.0f},   // count units stay
       }) {
    SCOPED_TRACE(testing::Message() << a.amount << " per unit " << a.id);
    EXPECT_NEAR(calc.ConvertToDefaultUnit(a.amount, a.id, a.metric), a.expected, 1e-4);
  }
}

TEST_F(CalculatorTest, BodyMassIndexAndBasalMetabolicRate) {
  EXPECT_NEAR(calc.CalcBMI(70, 175), 22.86, 0.005);
  // A height of 0 gives 0 instead of a division by zero.
  EXPECT_EQ(calc.CalcBMI(70, 0), 0.0f);

  // The arguments are gender, height in cm, weight in kg and age. The figures agree with the
  // rounded Harris-Benedict equation, for men 66 + 13.7 * 80 + 5 * 180 - 6.8 * 30 = 1858. Age
  // keeps its fraction: half a year more takes off 3.4.
  EXPECT_FLOAT_EQ(calc.CalcBMR(1, 180, 80, 30), 1858.0f);
  EXPECT_FLOAT_EQ(calc.CalcBMR(0, 165, 60, 30), 1387.0f);
  EXPECT_FLOAT_EQ(calc.CalcBMR(2, 165, 60, 30), 1387.0f) << "any gender but 1 is female";
  EXPECT_FLOAT_EQ(calc.CalcBMR(1, 180, 80, 30.5f), 1854.6f);

  const float factors[] = {1.2f, 1.375f, 1.55f, 1.725f, 1.9f};
  for (WORD level = 0; level < 5; ++level) {
    EXPECT_FLOAT_EQ(calc.ApplyActivityFactor(1000, level), 1000 * factors[level]) << "level " << level;
  }
  // Levels past the last factor leave the calories as they are, so a bad level must not read
  // beyond the five factors.
  EXPECT_EQ(calc.ApplyActivityFactor(1000, 5), 1000.0f);
  EXPECT_EQ(calc.ApplyActivityFactor(1000, 65535), 1000.0f);
}

TEST_F(CalculatorTest, DailyCalorieChange) {
  // One kilogram counts as about 7717.5 calories, spread over the days: losing 1 kg in 7 days is
  // -7717.5 / 7 = -1102.5 a day. The sign follows target minus current weight.
  EXPECT_FLOAT_EQ(calc.CalcDailyCalorieChange(7, 80, 79), -1102.4999f);
  EXPECT_FLOAT_EQ(calc.CalcDailyCalorieChange(30, 70, 73), 771.74994f);
  EXPECT_FLOAT_EQ(calc.CalcDailyCalorieChange(0, 80, 79), -7717.4995f) << "no days: the whole change";
  int negativeDays = -1;
  // The day count is unsigned, so -1 turns into 4294967295 days and the daily change shrinks to
  // almost nothing rather than switching sign.
  EXPECT_NEAR(calc.CalcDailyCalorieChange(static_cast<DWORD>(negativeDays), 80, 79), 0.0, 1e-5);
}

TEST_F(CalculatorTest, BodyFatForBothGendersWithinZeroAndHundred) {
  struct Case {
    WORD gender;
    float weight, wrist, waist, hip, forearm;
    float expected;
  };
  // The result is the share of the weight that is not lean, held between 0 and 100. A lean weight
  // below 0 would give more than 100 percent, and one above the body weight a negative share.
  for (const Case& c : {
           Case{1, 90, 17, 100, 105, 28, 26.558775f},
           Case{1, 90, 1, 100, 1, 1, 26.558775f},  // men: weight and waist only
           Case{0, 60, 15, 70, 95, 23, 25.924633f},
           Case{0, 45, 20, 40, 40, 40, 14.768923f},
           Case{1, 50, 0, 200, 0, 0, 100.0f},  // lean weight below 0
           Case{1, 100, 0, 40, 0, 0, 0.0f},    // lean weight above the weight
           Case{1, 0, 0, 80, 0, 0, 0.0f},      // no weight: no division
           Case{0, 0, 15, 70, 95, 23, 0.0f},
       }) {
    SCOPED_TRACE(testing::Message() << "gender " << c.gender << " weight " << c.weight << " waist " << c.waist);
    EXPECT_FLOAT_EQ(calc.CalcBodyFat(c.gender, c.weight, c.wrist, c.waist, c.hip, c.forearm), c.expected);
  }
}

TEST_F(CalculatorTest, PoundsStoredAsKilogramsComeBackAsTyped) {
  // Not snapped: 99.998 pounds stay what they are.
  float out = -1;
  // The factor is 0.4536 kg to the pound, so 45.3592 / 0.4536 = 99.99824. Snapping would turn this
  // into 100.
  calc.KgToLbs(out, 45.3592f);
  EXPECT_NEAR(out, 99.99824, 1e-4);
  calc.LbsToKg(out, 100);
  EXPECT_FLOAT_EQ(out, 45.36f);
  // Every hundredth of a pound from 50 to 400, stored in kilograms with four decimals, reads back
  // to the same hundredth.
  for (long hundredths = 5000; hundredths <= 40000; ++hundredths) {
    float kg = 0;
    calc.LbsToKg(kg, static_cast<float>(hundredths / 100.0));
    // Rounding to four decimals shifts the weight by at most 0.00005 kg, about 0.00011 lb. That is
    // far below the 0.005 lb that could change the hundredth.
    const float stored = static_cast<float>(std::round(kg * 10000.0) / 10000.0);
    float pounds = 0;
    calc.KgToLbs(pounds, stored);
    // ASSERT ends the test at the first mismatch; a wrong factor would otherwise report thousands
    // of them.
    ASSERT_EQ(std::lround(pounds * 100.0), hundredths) << "stored as " << stored << " kg";
  }
}

TEST_F(CalculatorTest, ConversionsSnapNearWholeNumbers) {
  float out = -1;
  calc.CmToInches(out, 2.54f);
  EXPECT_EQ(out, 1.0f);
  calc.CmToInches(out, 10);
  EXPECT_FLOAT_EQ(out, 3.9370078f);
  calc.FeetInchesToCm(out, 5, 11);
  EXPECT_FLOAT_EQ(out, 180.34f);

  // Within 0.005 below or 0.01 above a whole number, and just outside.
  struct Case {
    double cm;  // the wanted result
    float expected;
  };
  for (const Case& c : {Case{20.008, 20.0f}, Case{20.012, 20.012f}, Case{19.996, 20.0f}, Case{19.994, 19.994f},
                        Case{0.003, 0.0f}}) {
    SCOPED_TRACE(c.cm);
    // With 0 feet the result is simply inches * 2.54, so dividing the wanted centimetres by 2.54
    // first brings the result to the chosen distance from the whole number.
    calc.FeetInchesToCm(out, 0, static_cast<float>(c.cm / 2.54));
    EXPECT_NEAR(out, c.expected, 1e-5);
  }

  // A negative value is left alone, never wrapped around to a large whole number.
  calc.CmToInches(out, -2.54f);
  EXPECT_FLOAT_EQ(out, -1.0f);
  calc.KgToLbs(out, -45.3592f);
  EXPECT_NEAR(out, -99.998, 1e-3);
}

TEST_F(CalculatorTest, CaloriesPerKilogramAsPerPound) {
  // Not snapped: a rate near a whole number stays what it is.
  EXPECT_FLOAT_EQ(calc.PerKgAsPerPound(10.0f), 4.536f);
  // A rate per kg is multiplied by 0.4536, where a weight in kg is divided by it: 2.2045856 *
  // 0.4536 = 1. Mixing up the two directions would make the rate almost five times too large.
  EXPECT_FLOAT_EQ(calc.PerKgAsPerPound(2.2045856f), 1.0f);
  EXPECT_EQ(calc.PerKgAsPerPound(0.0f), 0.0f);
  EXPECT_NEAR(calc.PerKgAsPerPound(6.0f), 2.7216, 1e-4);
  EXPECT_NEAR(calc.PerKgAsPerPound(4.4091712f), 2.0, 1e-6);
}

TEST_F(CalculatorTest, CentimetresToFeetAndInches) {
  struct Case {
    float cm;
    WORD feet;
    float inches;
  };
  // 182.85 cm is 71.988 inches, which counts as 6 feet and leaves -0.012 inches, hence the 0. A
  // negative height must give 0 feet, as the unsigned feet could not hold a value below that.
  for (const Case& c : {Case{182.88f, 6, 0.0f}, Case{152.4f, 5, 0.0f}, Case{180, 5, 10.866140f},
                        Case{182.85f, 6, 0.0f},  // a hair under 6 feet: negative inches become 0
                        Case{30, 0, 11.811024f}, Case{0, 0, 0.0f}, Case{-10, 0, 0.0f}}) {
    SCOPED_TRACE(c.cm);
    WORD feet = 99;
    float inches = -1;
    calc.CmToFeetInches(feet, inches, c.cm);
    EXPECT_EQ(feet, c.feet);
    EXPECT_NEAR(inches, c.inches, 1e-4);
  }
}

TEST_F(CalculatorTest, CapitalizeName) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Spaces and hyphens begin a new word, but an apostrophe does not, not even at the start of the
  // text. The byte \xC9 is kept as it is and the letter after it is a capital. Its literal is
  // split because the C that follows would otherwise be read as part of the hex escape.
  for (const Case& c : {Case{"O'NEIL's GYM", "O'neil's Gym"}, Case{"mcdonald's big mac", "Mcdonald's Big Mac"},
                        Case{"2% MILK, low-fat", "2% Milk, Low-Fat"}, Case{"x", "X"}, Case{"", ""},
                        Case{"'TIS", "'tis"}, Case{"\xC9" "CLAIR au CHOCOLAT", "\xC9" "Clair Au Chocolat"}}) {
    SCOPED_TRACE(c.in);
    std::string text = c.in;
    // The text is changed in place and the same pointer returned. The capacity includes the
    // terminator, hence the + 1.
    EXPECT_EQ(calc.CapitalizeName(text.data(), text.size() + 1), text.data());
    EXPECT_EQ(text, c.out);
  }
  EXPECT_EQ(calc.CapitalizeName(nullptr, 10), nullptr);

  // A buffer without a terminator: nothing past its capacity is read or changed.
  struct {
    char name[4];
    char after[2];
  } buffer = {{'b', 'I', 'G', 'M'}, {'A', 'C'}};
  // The neighbouring capitals are the guard: a loop that ran past the four bytes would turn AC
  // into lower case.
  calc.CapitalizeName(buffer.name, sizeof buffer.name);
  EXPECT_EQ(std::string(buffer.name, 4), "Bigm");
  EXPECT_EQ(std::string(buffer.after, 2), "AC");
}

TEST_F(CalculatorTest, DaysBetweenCountsBothEnds) {
  struct Case {
    DWORD first, second;
    long days;
  };
  // Both days are counted, so a date paired with itself gives 1. February 28 to March 1 is 3 days
  // in 2000 but 2 in 2100, which is no leap year although it divides by 4. The last case crosses
  // 1970, where a time counted in seconds changes sign.
  for (const Case& c : {Case{20050101, 20050101, 1}, Case{20050101, 20050102, 2}, Case{20050102, 20050101, 1},
                        Case{20050103, 20050101, 0}, Case{20050110, 20050101, -7}, Case{20040101, 20041231, 366},
                        Case{20050101, 20051231, 365}, Case{20040228, 20040301, 3}, Case{20050228, 20050301, 2},
                        Case{20000228, 20000301, 3}, Case{21000228, 21000301, 2}, Case{20050131, 20050201, 2},
                        Case{19691231, 19700101, 2}}) {
    SCOPED_TRACE(testing::Message() << c.first << " to " << c.second);
    EXPECT_EQ(calc.DaysBetween(c.first, c.second), c.days);
  }
}

TEST_F(CalculatorTest, AddDaysAcrossMonthEndsAndLeapYears) {
  struct Case {
    DWORD date;
    long days;
    DWORD expected;
  };
  // Unlike DaysBetween, the step is a plain difference: 366 days from 20040101 lead to 20050101,
  // while counting both ends of 2004 gives 366 for 20041231.
  for (const Case& c : {Case{20041231, 1, 20050101}, Case{20050301, -1, 20050228}, Case{20040301, -1, 20040229},
                        Case{20040228, 1, 20040229}, Case{20040229, 1, 20040301}, Case{20000228, 1, 20000229},
                        Case{21000228, 1, 21000301}, Case{20040131, 1, 20040201}, Case{20040430, 1, 20040501},
                        Case{20040101, 366, 20050101}, Case{20050101, -365, 20040102}, Case{20050115, 0, 20050115},
                        Case{19691231, 1, 19700101}}) {
    SCOPED_TRACE(testing::Message() << c.date << " + " << c.days);
    DWORD date = c.date;
    EXPECT_TRUE(calc.AddDays(date, c.days));
    EXPECT_EQ(date, c.expected);
  }

  // The largest 32-bit number is no calendar date, so the call must report failure and not store a
  // half-computed result.
  DWORD beyond = 4294967295u;
  EXPECT_FALSE(calc.AddDays(beyond, 1));
  EXPECT_EQ(beyond, 4294967295u) << "a failed move leaves the date alone";
}

TEST_F(CalculatorTest, DaylightSavingChangesKeepWholeDays) {
  // Central Europe (changes at 02:00/03:00) and a zone whose summer time begins at midnight.
  for (const char* zone : {"CET-1CEST,M3.5.0,M10.5.0/3", "<-03>3<-02>,M10.3.0/0,M2.3.0/0"}) {
    SCOPED_TRACE(zone);
    // Lives for one pass of the loop, so it is destroyed before the next zone is set up.
    ScopedTimeZone tz(zone);
    struct Span {
      DWORD first, second;
      long days;
    };
    // The short spans straddle a clock change in one of the two zones. From 20050326 to 20050328
    // in Central Europe only 47 hours pass, and cutting 47 / 24 down to 1 would lose a day. In the
    // other zone 20051016 has no midnight, so a date built at 00:00 could slip to the day before.
    for (const Span& s : {Span{20050326, 20050328, 3}, Span{20051029, 20051031, 3}, Span{20051015, 20051017, 3},
                          Span{20060218, 20060220, 3}, Span{20050101, 20051231, 365}}) {
      SCOPED_TRACE(testing::Message() << s.first << " to " << s.second);
      EXPECT_EQ(calc.DaysBetween(s.first, s.second), s.days);
      DWORD date = s.first;
      // The count includes both ends, so the step from first to second is one less: 3 days counted
      // means moving by 2. Moving back by the same step must return to the start.
      ASSERT_TRUE(calc.AddDays(date, s.days - 1));
      EXPECT_EQ(date, s.second);
      ASSERT_TRUE(calc.AddDays(date, 1 - s.days));
      EXPECT_EQ(date, s.first);
    }
  }
}

}  // namespace

// The values a person can have, at the edges of each limit.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "desktop/data/ProfileRules.h"

namespace tv::test {
namespace {

TEST(ProfileRules, AgeAndHeightLieStrictlyInsideTheirLimits) {
  struct Case {
    double value;
    bool age;
    bool height;
  };
  const Case cases[] = {
      {-5, false, false},  {0, false, false},    {0.5, true, true},    {35.5, true, true},   {149.9, true, true},
      {150, false, true},  {299.99, false, true}, {300, false, false}, {9999, false, false}, {NAN, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsPersonAge(c.value), c.age) << c.value;
    EXPECT_EQ(IsPersonHeight(c.value), c.height) << c.value;
  }
}

TEST(ProfileRules, WeightsAmountsMinutesCaloriesNutrientsScalesWaterAndPressuresStayWithinWhatAPersonHas) {
  struct Case {
    const char* rule;
    bool (*check)(double);
    std::vector<double> taken;
    std::vector<double> refused;
  };
  const double huge = 1e20;
  const Case cases[] = {
      {"weight", IsPersonWeight, {0.5, 70.5, 699.9}, {-5, 0, 700, huge, NAN, INFINITY}},
      {"girth", IsBodyGirth, {0, 0.5, 16, 299.9}, {-16, 300, huge, NAN, INFINITY}},
      {"food amount", IsFoodAmount, {0.01, 50, 99999}, {-2, 0, 100000, huge, NAN}},
      {"minutes", IsExerciseMinutes, {0.5, 12.5, 1440}, {-1, 0, 1440.5, huge, NAN}},
      {"burnt calories", IsBurntCalories, {0, 300, 99999}, {-300, 100000, huge, NAN}},
      {"nutrient", IsNutrientAmount, {0, 50, 999999}, {-50, 1000000, huge, NAN}},
      {"print scale", IsPrintScale, {0.1, 1, 10}, {-2, 0, 10.5, huge, NAN}},
      {"water intake", IsWaterIntake, {0, 2.5, 99.9}, {-2, 100, huge, NAN, INFINITY}},
      {"blood pressure", IsBloodPressure, {0, 80, 120, 499}, {-80, 500, huge, NAN}},
  };
  for (const Case& c : cases) {
    for (double v : c.taken) EXPECT_TRUE(c.check(v)) << c.rule << " " << v;
    for (double v : c.refused) EXPECT_FALSE(c.check(v)) << c.rule << " " << v;
  }
}

// An amount is zero as the rows keep and show it: with two decimals, rounded.
TEST(ProfileRules, AnAmountThatTheRowsKeepAsZeroIsZero) {
  for (double zero : {0.0, -0.0, 0.0000001, 0.004, -0.004}) EXPECT_TRUE(IsZeroAmount(zero)) << zero;
  for (double amount : {0.006, 0.01, -0.01, 50.0}) EXPECT_FALSE(IsZeroAmount(amount)) << amount;
}

// Typed text is kept whole in the code page or refused with a sentence that names what cannot be
// kept: every character the code page lacks, or a name longer than its column.
TEST(ProfileRules, TypedTextIsKeptWholeOrRefusedNamingWhy) {
  struct Case {
    std::string typed;
    std::size_t maxChars;  // 0: a journal, which has no such limit
    bool kept;
    std::string result;  // the code page's bytes kept, or the sentence
  };
  const std::string name29(kNameColumnChars, 'n');
  const std::string lacking = "These characters cannot be stored: ";
  const Case cases[] = {
      {"Zo\xC3\xAB \xE2\x80\xA6 caf\xC3\xA9 \xE2\x82\xAC" "5", kNameColumnChars, true, "Zo\xEB \x85 caf\xE9 \x80" "5"},
      {"Who? What?", kNameColumnChars, true, "Who? What?"},
      {"Zo\xC3\xAB\xE2\x80\xA6\xF0\x9F\x98\x80ZZ", kNameColumnChars, false, lacking + "U+1F600. Please change them!"},
      {"Tofu\xF0\x9F\x8D\xA3", kNameColumnChars, false, lacking + "U+1F363. Please change them!"},
      {"\xCE\xA9\xE2\x89\x88\xC3\xA7\xE2\x88\x9A \xE4\xB8\xAD\xE6\x96\x87", 0, false,
       lacking + "U+03A9 U+2248 U+221A U+4E2D U+6587. Please change them!"},
      {name29, kNameColumnChars, true, name29},
      {name29 + "n", kNameColumnChars, false, "Name too long! A name holds at most 29 characters."},
      {std::string(5050, 'j'), 0, true, std::string(5050, 'j')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.substr(0, 40));
    std::string stored = "before";
    std::string why;
    ASSERT_EQ(TakeTypedText(c.typed, c.maxChars, &stored, &why), c.kept);
    EXPECT_EQ(c.kept ? stored : why, c.result);
    if (!c.kept) {
      EXPECT_EQ(stored, "before") << "a refused text leaves nothing in its place";
    }
  }
}

TEST(ProfileRules, ANameNeedsACharacterOtherThanABlank) {
  EXPECT_FALSE(IsPersonName(nullptr));
  EXPECT_FALSE(IsPersonName(""));
  EXPECT_FALSE(IsPersonName("   "));
  EXPECT_FALSE(IsPersonName(" \t "));
  EXPECT_TRUE(IsPersonName(" Ann "));
  EXPECT_TRUE(IsPersonName("."));
}

}  // namespace
}  // namespace tv::test

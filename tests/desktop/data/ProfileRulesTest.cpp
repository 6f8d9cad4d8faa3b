// The values a person can have, at the edges of each limit.
#include <gtest/gtest.h>

#include <cmath>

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

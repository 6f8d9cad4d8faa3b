// The code page table and the text conversions over it.
#include "platform/win/Windows1252.h"

#include <gtest/gtest.h>

namespace {

TEST(Windows1252, EveryByteSurvivesTheTripThroughUtf8) {
  std::string all;
  for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
  EXPECT_EQ(win::Utf8ToWindows1252(win::Windows1252ToUtf8(all)), all);
  for (int b = 0; b < 256; ++b)
    EXPECT_EQ(win::UnicodeToWindows1252(win::Windows1252ToUnicode(static_cast<unsigned char>(b))), b) << b;
}

TEST(Windows1252, KnownCharactersBothWays) {
  struct Case {
    std::string ansi;
    std::string utf8;
  };
  const Case cases[] = {
      {"Caf\xE9", "Caf\xC3\xA9"},                 // e acute, Latin-1 range
      {"\x80", "\xE2\x82\xAC"},                   // euro sign
      {"\x8A\x9F", "\xC5\xA0\xC5\xB8"},           // S caron, Y diaeresis
      {"\x93quoted\x94", "\xE2\x80\x9Cquoted\xE2\x80\x9D"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(win::Windows1252ToUtf8(c.ansi), c.utf8);
    EXPECT_EQ(win::Utf8ToWindows1252(c.utf8), c.ansi);
  }
}

TEST(Windows1252, WhatTheCodePageLacksBecomesAQuestionMark) {
  struct Case {
    std::string utf8;
    std::string ansi;
  };
  const Case cases[] = {
      {"\xE4\xB8\xAD", "?"},            // a CJK character
      {"\xF0\x9F\x98\x80x", "?x"},      // outside the basic plane
      {"a\xC3", "a?"},                  // cut in the middle of a character
      {"\xC0\xAF", "??"},               // overlong form of '/'
      {"\xED\xA0\x80", "???"},          // a surrogate written as UTF-8
      {"\xFFz", "?z"},
  };
  for (const Case& c : cases) EXPECT_EQ(win::Utf8ToWindows1252(c.utf8), c.ansi) << c.utf8;
}

// Text is taken whole or refused with every character the code page lacks named once, in order;
// nothing is put in place of them.
TEST(Windows1252, TextIsTakenWholeOrRefusedNamingWhatTheCodePageLacks) {
  struct Case {
    std::string utf8;
    bool whole;
    std::string result;  // the code page's bytes, or the characters named
  };
  const Case cases[] = {
      {"", true, ""},
      {"Zo\xC3\xAB \xE2\x80\xA6 \xE2\x82\xAC", true, "Zo\xEB \x85 \x80"},
      {"Zo\xC3\xAB\xE2\x80\xA6\xF0\x9F\x98\x80ZZ", false, "U+1F600"},
      {"\xCE\xA9\xE2\x89\x88\xC3\xA7\xE2\x88\x9A \xE4\xB8\xAD\xE6\x96\x87", false, "U+03A9 U+2248 U+221A U+4E2D U+6587"},
      {"Tofu\xF0\x9F\x8D\xA3\xF0\x9F\x8D\xA3", false, "U+1F363"},
      {"a?b", true, "a?b"},
      {"a\xC3", false, "U+FFFD"},
  };
  for (const Case& c : cases) {
    std::string out = "untouched";
    std::string lacking;
    ASSERT_EQ(win::Utf8ToWindows1252Whole(c.utf8, &out, &lacking), c.whole) << c.utf8;
    EXPECT_EQ(c.whole ? out : lacking, c.result) << c.utf8;
    if (!c.whole) {
      EXPECT_EQ(out, "untouched") << c.utf8;
    }
  }
}

}  // namespace

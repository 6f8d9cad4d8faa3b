// The token rules the statement parsers share: names, keywords, quoted literals, digit runs and
// separators outside literals.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "engine/sql/NoxLexer.h"

namespace {

namespace lex = nox::sqltext;

TEST(NoxLexerTest, ReadsNamesBareAndBracketed) {
  struct Case {
    const char* text;
    const char* word;
    int consumed;
  };
  const Case cases[] = {
      {"  name rest", "name", 6},
      {"\tA.b_c1-x", "A.b_c1", 7},         // "-" ends a bare name
      {"[My Table] x", "My Table", 10},   // brackets hold blanks
      {"[open", "", 0},                   // a bracket never closed is no name
      {"", "", 0},
      {"   ", "", 0},
      {"'quoted'", "", 0},
      {"(a)", "", 0},
  };
  for (const Case& c : cases) {
    std::string word = "stale";
    EXPECT_EQ(lex::ReadWord(c.text, &word), c.consumed) << c.text;
    EXPECT_EQ(word, c.word) << c.text;
  }
  EXPECT_EQ(lex::NameRunEnd("1.5e3+x", 0), 5u);
  EXPECT_EQ(lex::NameRunEnd("abc", 3), 3u);
}

TEST(NoxLexerTest, KeywordsIgnoreCaseOfAsciiLettersOnly) {
  EXPECT_TRUE(lex::IsKeyword("SeLeCt", "select"));
  EXPECT_TRUE(lex::IsKeyword("AUTO-increase", "auto-increase"));
  EXPECT_FALSE(lex::IsKeyword("selec", "select"));
  EXPECT_FALSE(lex::IsKeyword("selects", "select"));
  EXPECT_FALSE(lex::IsKeyword("s\xc9lect", "s\xe9lect"));  // no case beyond a to z

  EXPECT_TRUE(lex::KeywordStartsAt("a=1 WhErE b", 4, "where"));
  EXPECT_TRUE(lex::KeywordStartsAt("Primary key", 0, "primary"));
  EXPECT_FALSE(lex::KeywordStartsAt("x whe", 2, "where"));   // too short at the end
  EXPECT_FALSE(lex::KeywordStartsAt("where", 6, "where"));   // past the end

  // A keyword that ends the word: a blank or a tab must follow, not the end of the text.
  EXPECT_TRUE(lex::KeywordThenBlank("a AND\tb", 2, "and"));
  EXPECT_FALSE(lex::KeywordThenBlank("a andb", 2, "and"));
  EXPECT_FALSE(lex::KeywordThenBlank("a and", 2, "and"));
}

TEST(NoxLexerTest, QuotedLiteralsCloseAtTheFirstUnescapedQuote) {
  struct Case {
    std::string_view text;
    std::size_t end;
  };
  const Case cases[] = {
      {"'abc' x", 5},
      {"''", 2},
      {R"('it\'s' x)", 7},                   // \' is a quote inside the literal
      {R"('end\\' x)", 7},                   // \\ is a backslash; the quote after it closes
      {R"('a\\\'b')", 8},                    // \\ then \'
      {"'abc", std::string_view::npos},      // never closed
      {R"('abc\')", std::string_view::npos}, // the only quote after is escaped
      {"'", std::string_view::npos},
  };
  for (const Case& c : cases) EXPECT_EQ(lex::SkipQuotedLiteral(c.text, 0), c.end) << c.text;

  // A backslash as the view's last character does not reach for the byte behind it.
  const std::string buffer = R"('ab\')";
  EXPECT_EQ(lex::SkipQuotedLiteral(std::string_view(buffer).substr(0, 4), 0), std::string_view::npos);
}

TEST(NoxLexerTest, SeparatorsCountOnlyOutsideLiteralsParenthesesAndBrackets) {
  struct Case {
    std::string_view text;
    bool brackets;
    std::size_t at;
    bool openQuote;
    bool parenMismatch;
  };
  const Case cases[] = {
      {"a, b", false, 1, false, false},
      {"'x,y', z", false, 5, false, false},
      {R"('x\',y', z)", false, 7, false, false},
      {"f(a,b), c", false, 6, false, false},
      {"[a,b], c", true, 5, false, false},
      {"[a,b], c", false, 2, false, false},
      {"(a,b)", false, 5, false, false},
      {"'a,b", false, 4, true, false},
      {"a), b", false, 5, false, true},     // after a stray ")" nothing stands at depth 0
      {"(a, b", false, 5, false, true},
  };
  for (const Case& c : cases) {
    const lex::TopLevelScan scan = lex::ScanTopLevel(c.text, ",", c.brackets);
    EXPECT_EQ(scan.at, c.at) << c.text;
    EXPECT_EQ(scan.openQuote, c.openQuote) << c.text;
    EXPECT_EQ(scan.parenMismatch, c.parenMismatch) << c.text;
  }
}

TEST(NoxLexerTest, DigitRunsStopAtOtherCharactersAndHoldAtTheirCeiling) {
  struct Case {
    std::string_view text;
    unsigned ceiling;
    unsigned value;
    std::size_t end;
  };
  const Case cases[] = {
      {"240)", 241, 240, 3},
      {"241", 241, 241, 3},
      {"99999999999999999999", 241, 241, 20},  // read to its end, never overflowing
      {"007", 255, 7, 3},
      {"12.5", 255, 12, 2},                     // no decimals in a length or a level
      {"-3", 255, 0, 0},                        // a sign is the caller's to read
      {"", 255, 0, 0},
  };
  for (const Case& c : cases) {
    std::size_t pos = 0;
    EXPECT_EQ(lex::ReadDigits(c.text, &pos, c.ceiling), c.value) << c.text;
    EXPECT_EQ(pos, c.end) << c.text;
  }
}

TEST(NoxLexerTest, BlanksAndWhiteSpace) {
  EXPECT_EQ(lex::Trim(" \t\r\n a b \n"), "a b");
  EXPECT_EQ(lex::Trim("\r\n"), "");
  EXPECT_EQ(lex::SkipBlanks(" \t\nx", 0), 2u);  // a line feed is no blank
  std::size_t pos = 0;
  const std::string_view text = "  char(30)\tnot  null";
  EXPECT_EQ(lex::NextBlankWord(text, &pos), "char(30)");
  EXPECT_EQ(lex::NextBlankWord(text, &pos), "not");
  EXPECT_EQ(lex::NextBlankWord(text, &pos), "null");
  EXPECT_EQ(lex::NextBlankWord(text, &pos), "");
  EXPECT_EQ(pos, text.size());
}

}  // namespace

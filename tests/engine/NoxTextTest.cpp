// Trimming, case, parenthesis stripping, name reading and quote escaping.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/NoxValue.h"

namespace {

// Trimming works in place, so each case gets a writable copy. The std::string keeps its old size
// afterwards, which is why the result is read through c_str() up to the new terminator.
TEST(TrimSpaces, RemovesBlanksTabsAndLineEndsAtBothEnds) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {{" \t\r\n ab c \n", "ab c"}, {"   ", ""}, {"", ""}, {"x", "x"}};
  for (const auto& c : cases) {
    std::string text = c.text;
    TrimSpaces(text.data());
    EXPECT_STREQ(c.expected, text.c_str());
  }
}

TEST(NoxStrToUpper, ChangesOnlyAsciiLetters) {
  char out[16];
  // The hex escape ends before z, which is no hex digit, so the text has six characters. The
  // result counts them without the terminator, and the byte 0xE9 must come through unchanged.
  EXPECT_EQ(6, NoxStrToUpper(out, "aZ_9\xE9z"));
  EXPECT_STREQ("AZ_9\xE9Z", out);
  EXPECT_EQ(6, StrToLower(out, out));  // in place
  EXPECT_STREQ("az_9\xE9z", out);
  EXPECT_EQ('Q', NoxCharToUpper('q'));
  // In ASCII the brace comes directly after z, so a range test that reaches one character too far
  // would change it.
  EXPECT_EQ('{', NoxCharToUpper('{'));
}

// In (a) + (b) the first parenthesis closes after a, so no pair encloses the whole text.
// Parentheses inside quotes do not count, and a backslashed quote does not end the quoted text:
// otherwise the parenthesis in 'it\'s)' would close the pair too early. Outer blanks go even when
// the result is 0, as " x " shows.
TEST(StripOuterParens, RemovesOnlyAPairThatEnclosesEverything) {
  const struct {
    const char* text;
    int result;
    const char* expected;
  } cases[] = {
      {"  (a = 1)  ", 1, "a = 1"},
      {"(a) + (b)", 0, "(a) + (b)"},
      {"(name = ')')", 1, "name = ')'"},
      {"(name = '(')", 1, "name = '('"},
      {"(x = 'it\\'s)') and (y)", 0, "(x = 'it\\'s)') and (y)"},
      {"(x = 'it\\'s)')", 1, "x = 'it\\'s)'"},
      {"(a", 0, "(a"},
      {"a)", 0, "a)"},
      {"()", 1, ""},
      {" x ", 0, "x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string text = c.text;
    EXPECT_EQ(c.result, StripOuterParens(text.data()));
    EXPECT_STREQ(c.expected, text.c_str());
  }
}

// Blanks between the pairs go too: " ( (a) ) " counts 2 and leaves a.
TEST(StripParens, CountsThePairsRemoved) {
  const struct {
    const char* text;
    int count;
    const char* expected;
  } cases[] = {{"((a = 1))", 2, "a = 1"}, {" ( (a) ) ", 2, "a"}, {"(a) + (b)", 0, "(a) + (b)"}};
  for (const auto& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(c.count, StripParens(text.data()));
    EXPECT_STREQ(c.expected, text.c_str());
  }
  // Deep redundant parentheses go in one pass over the text, not one pass per pair.
  constexpr int kLevels = 300000;
  // Removing one pair per pass would walk about 90 billion characters here. The quoted parenthesis
  // in the middle must not be matched, or the count would be wrong.
  std::string deep = std::string(kLevels, '(') + " a = ')' " + std::string(kLevels, ')');
  EXPECT_EQ(kLevels, StripParens(deep.data()));
  EXPECT_STREQ("a = ')'", deep.c_str());
  // With one closing parenthesis too few, the outermost opening one has no partner, so nothing is
  // removed although the inner ones match.
  std::string unmatched = std::string(kLevels, '(') + "a" + std::string(kLevels - 1, ')');
  EXPECT_EQ(0, StripParens(unmatched.data()));
}

// The consumed count covers leading blanks and brackets but not what follows the name: two blanks
// and [Food Name] make 13. A failed read consumes 0, even after blanks. The Ex form also takes a
// hyphen into a plain name.
TEST(ReadIdentifier, ReadsBracketedOrPlainNamesWithinTheBuffer) {
  const std::string name47(47, 'n');
  const std::string name48(48, 'n');
  const std::string plain48 = "  " + name48 + " x";
  const std::string bracketed48 = "[" + name48 + "]";
  const std::string plain47 = name47 + "=1";
  const struct {
    const char* text;
    bool ex;
    int length;
    const char* name;
    int consumed;
  } cases[] = {
      {"  [Food Name] asc", false, 9, "Food Name", 13},
      {"ID=5", false, 2, "ID", 2},
      {"\tName,Next", false, 4, "Name", 5},
      {"a.b_c-d", false, 5, "a.b_c", 5},
      {"a.b_c-d", true, 7, "a.b_c-d", 7},
      {"[a-b (c)]x", false, 7, "a-b (c)", 9},
      {"[abc", false, 0, "", 0},
      {"[]", false, 0, "", 0},
      {"", false, 0, "", 0},
      {"   ", false, 0, "", 0},
      {"=x", false, 0, "", 0},
      {plain47.c_str(), false, 47, name47.c_str(), 47},
      // A name that does not fit the 48-byte buffer is refused, never cut.
      {plain48.c_str(), false, 0, "", 0},
      {bracketed48.c_str(), false, 0, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Eight guard bytes lie behind the 48 the reader is told about. The fill also means that a
    // refused name reads as empty only if the reader wrote the terminator itself.
    char name[48 + 8];
    std::memset(name, 'z', sizeof name);
    int consumed = -1;
    const int length = c.ex ? ReadIdentifierEx(c.text, name, 48, &consumed)
                            : ReadIdentifier(c.text, name, 48, &consumed);
    EXPECT_EQ(c.length, length);
    EXPECT_STREQ(c.name, name);
    EXPECT_EQ(c.consumed, consumed);
    for (std::size_t i = 48; i < sizeof name; ++i) EXPECT_EQ('z', name[i]);
  }
}

// The capacity includes the terminator: it's needs 4 + 1 + 1 = 6 bytes once escaped, so 5 is
// refused and the text stays as it was.
struct EscapeCase {
  const char* text;
  std::size_t capacity;
  bool result;
  const char* expected;
};

// Runs each case in a buffer of exactly its capacity (or the text's size, when larger), so the
// sanitizer sees any write past it.
template <std::size_t N>
void ExpectEscapes(bool (*escape)(char*, std::size_t), const EscapeCase (&cases)[N]) {
  for (const EscapeCase& c : cases) {
    SCOPED_TRACE(c.text);
    // The case with abc and capacity 1 still needs 4 bytes to hold its own text.
    std::vector<char> text(std::max(c.capacity, std::strlen(c.text) + 1));
    std::strcpy(text.data(), c.text);
    EXPECT_EQ(c.result, escape(text.data(), c.capacity));
    EXPECT_STREQ(c.expected, text.data());
  }
}

// Twenty escaped quotes and the terminator fill exactly 41 bytes. Twenty-one are refused even with
// 200 bytes, so there the number of quotes decides and not the room.
TEST(EscapeQuotes, EscapesWithinCapacityAndAtMostTwentyQuotes) {
  const std::string quotes20(20, '\'');
  const std::string quotes21(21, '\'');
  std::string escaped20;
  for (int i = 0; i < 20; ++i) escaped20 += "\\'";
  const EscapeCase cases[] = {
      {"it's", 5, false, "it's"},
      {"it's", 6, true, "it\\'s"},
      {"'a'", 6, true, "\\'a\\'"},
      {"abc", 1, true, "abc"},  // nothing to do
      {"", 1, true, ""},
      {quotes20.c_str(), 41, true, escaped20.c_str()},
      {quotes21.c_str(), 200, false, quotes21.c_str()},
  };
  ExpectEscapes(EscapeQuotes, cases);
}

// The backslash in front of x belongs to the text: neither direction touches it, because only a
// backslash before a quote is an escape here.
TEST(UnescapeQuotes, UndoesEscapeQuotes) {
  char text[64] = "O'Brien's \\x";
  ASSERT_TRUE(EscapeQuotes(text, sizeof text));
  EXPECT_STREQ("O\\'Brien\\'s \\x", text);
  UnescapeQuotes(text);
  EXPECT_STREQ("O'Brien's \\x", text);
}

// Backslashes are doubled as well, unlike in EscapeQuotes: five characters, two added ones and the
// terminator need 8 bytes.
TEST(NoxEscapeSqlText, EscapesQuotesAndBackslashesWithinCapacity) {
  const EscapeCase cases[] = {
      {"a'b\\c", 8, true, "a\\'b\\\\c"},
      {"a'b\\c", 7, false, "a'b\\c"},
      {"plain", 6, true, "plain"},
  };
  ExpectEscapes(NoxEscapeSqlText, cases);
}

}  // namespace

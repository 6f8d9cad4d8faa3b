// The character-level token rules every statement parser of the engine's SQL dialect reads its
// text by: white space, names, keywords, quoted literals, digit runs and the separators that
// stand outside quoted literals and parentheses.
//
// What it accepts: a blank is a space or a tab; white space adds carriage return and line feed. A
// name is "[...]" (the content is the name) or a run of letters, digits, "." and "_". Keywords
// compare without case over a to z only. A quoted literal opens with a single quote and closes at
// the next single quote that no backslash makes ordinary ("\'" and "\\" are one character each).
// Promises: nothing reads past the text it is given (a view's size, or the terminator of a C
// text); a literal that is never closed is reported, never run past.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

#include "engine/Nox.h"
#include "engine/NoxSchema.h"

namespace nox::sqltext {

// The character tests and keyword comparisons below run for nearly every character a statement
// parser reads, so they are defined here, where every parser can have them inline.
inline bool IsBlankOrTab(char c) { return c == ' ' || c == '\t'; }
// A blank, a tab, a carriage return or a line feed.
inline bool IsSpace(char c) { return IsBlankOrTab(c) || c == '\r' || c == '\n'; }
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// A character of an unbracketed name: a letter, a digit, "." or "_".
inline bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(c) || c == '_' || c == '.';
}

// The text without the white space at either end, as a view of `text`, for readers that copy
// nothing.
inline std::string_view TrimView(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}
// The same as a copy.
inline std::string Trim(std::string_view text) { return std::string(TrimView(text)); }

// Index of the first character at or after `pos` that is not a blank or a tab.
inline std::size_t SkipBlanks(std::string_view text, std::size_t pos) {
  while (pos < text.size() && IsBlankOrTab(text[pos])) ++pos;
  return pos;
}

// The word that follows the blanks and tabs at *pos, up to the next blank or tab; *pos moves
// behind it. Empty at the end of the text.
std::string_view NextBlankWord(std::string_view text, std::size_t* pos);

// Index just past the run of name characters that starts at `pos` (pos itself when none does).
inline std::size_t NameRunEnd(std::string_view text, std::size_t pos) {
  while (pos < text.size() && IsNameChar(text[pos])) ++pos;
  return pos;
}

// Reads a name as ReadIdentifier does (after blanks and tabs: "[...]" or a run of letters,
// digits, "." and "_"), however long it is. Answers the characters consumed; 0 with an empty
// word when there is no name.
int ReadWord(const char* text, std::string* word);

// True when `word` is `keyword`, case ignored.
inline bool IsKeyword(std::string_view word, std::string_view keyword) { return nox::schema::NamesEqual(word, keyword); }

// True when the letters of `keyword` stand at `at`, case ignored; what follows them is not looked
// at.
inline bool KeywordStartsAt(std::string_view text, std::size_t at, std::string_view keyword) {
  return at <= text.size() && text.size() - at >= keyword.size() && IsKeyword(text.substr(at, keyword.size()), keyword);
}

// True when the letters of `keyword` stand at `at`, case ignored, and a blank or a tab follows
// them: the keyword ends there.
inline bool KeywordThenBlank(std::string_view text, std::size_t at, std::string_view keyword) {
  return KeywordStartsAt(text, at, keyword) && at + keyword.size() < text.size() &&
         IsBlankOrTab(text[at + keyword.size()]);
}

// A leading keyword of a statement and the message when another word stands in its place.
struct HeadWord {
  const char* keyword;
  const char* missing;
};

// Reads the statement's leading keywords in turn from *cursor and moves it behind them. No word
// where one is expected: "Not completed SQL sentence [%s]!" with `incompleteSubject`, or with the
// rest of the text when that is null; another word: its `missing` message. Both answer `code`.
NOX_ERR ReadHeadWords(NOX_DB* db, char** cursor, std::initializer_list<HeadWord> words,
                      const char* incompleteSubject, NOX_ERR code);

// Reads the run of decimal digits at *pos and moves *pos behind it. The value is held at
// `ceiling` once it reaches it, so no run overflows.
unsigned ReadDigits(std::string_view text, std::size_t* pos, unsigned ceiling);

// Index just past the quoted literal whose opening quote stands at `quote`; npos when it is never
// closed.
std::size_t SkipQuotedLiteral(std::string_view text, std::size_t quote);

// Where a scan for a separator ended.
struct TopLevelScan {
  std::size_t at = 0;           // the separator's index, or the text's length when there is none
  bool openQuote = false;       // a quoted literal is never closed (at is then the length)
  bool parenMismatch = false;   // before `at`, a ")" closed no "(", or a "(" is still open at the end
};

// Looks for the first character of `separators` that stands outside quoted literals, at
// parenthesis depth 0 and, when `brackets`, outside square brackets.
TopLevelScan ScanTopLevel(std::string_view text, const char* separators, bool brackets);

}  // namespace nox::sqltext

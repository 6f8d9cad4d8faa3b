// The character-level token rules of the statement parsers.
#include "engine/sql/NoxLexer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/NoxSchema.h"
#include "engine/NoxStatements.h"
#include "engine/NoxValue.h"

namespace nox::sqltext {

// Carriage returns and line feeds do not end the word; they stay part of it.
std::string_view NextBlankWord(std::string_view text, std::size_t* pos) {
  *pos = SkipBlanks(text, *pos);
  const std::size_t start = *pos;
  while (*pos < text.size() && !IsBlankOrTab(text[*pos])) ++*pos;
  return text.substr(start, *pos - start);
}

int ReadWord(const char* text, std::string* word) {
  word->clear();
  if (!text) return 0;
  // A buffer as long as the text holds any name the text can carry, so that a long name is
  // refused by its own rule rather than read as missing; a short text's fits on the stack.
  const std::size_t length = std::strlen(text);
  char small[256];
  std::vector<char> large;
  char* buffer = small;
  std::size_t capacity = sizeof small;
  // Equality already needs the vector: 255 characters and the terminator fill the 256 bytes.
  if (length >= capacity) {
    large.resize(length + 1);
    buffer = large.data();
    capacity = large.size();
  }
  int consumed = 0;
  if (ReadIdentifier(text, buffer, capacity, &consumed) == 0) return 0;
  word->assign(buffer);
  // The count takes in skipped blanks and any brackets, so callers advance by it and not by the
  // word's length.
  return consumed;
}

// The cursor moves only past words that matched, so after a failure it stands before the word that
// was refused.
NOX_ERR ReadHeadWords(NOX_DB* db, char** cursor, std::initializer_list<HeadWord> words,
                      const char* incompleteSubject, NOX_ERR code) {
  std::string word;
  for (const HeadWord& head : words) {
    const int used = ReadWord(*cursor, &word);
    if (used == 0) {
      NoxSetError(db, "Not completed SQL sentence [%s]!", incompleteSubject ? incompleteSubject : *cursor);
      return code;
    }
    if (!IsKeyword(word, head.keyword)) {
      NoxSetError(db, "%s", head.missing);
      return code;
    }
    *cursor += used;
  }
  return NOX_OK;
}

unsigned ReadDigits(std::string_view text, std::size_t* pos, unsigned ceiling) {
  unsigned value = 0;
  for (; *pos < text.size() && IsDigit(text[*pos]); ++*pos) {
    // With ceiling 100, "1234" gives 1, 12, then 100 for 123; the 4 is passed over but adds
    // nothing. The product is formed before the minimum, so the ceiling must not exceed a tenth of
    // unsigned's range.
    if (value < ceiling) value = std::min(value * 10 + static_cast<unsigned>(text[*pos] - '0'), ceiling);
  }
  return value;
}

std::size_t SkipQuotedLiteral(std::string_view text, std::size_t quote) {
  for (std::size_t i = quote + 1; i < text.size(); ++i) {
    if (text[i] == '\\') {
      // A backslash at the very end steps past the text, which ends the loop as never closed.
      ++i;
    } else if (text[i] == '\'') {
      return i + 1;
    }
  }
  return std::string_view::npos;
}

TopLevelScan ScanTopLevel(std::string_view text, const char* separators, bool brackets) {
  TopLevelScan scan;
  const std::string_view wanted(separators);
  // A single separator (the comma of every list) is compared directly.
  const char only = wanted.size() == 1 ? wanted[0] : '\0';
  std::ptrdiff_t depth = 0;
  bool inBrackets = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inBrackets) {
      // Quotes and parentheses inside brackets are ordinary characters.
      inBrackets = c != ']';
      continue;
    }
    if (c == '\'') {
      const std::size_t end = SkipQuotedLiteral(text, i);
      if (end == std::string_view::npos) {
        scan.at = text.size();
        scan.openQuote = true;
        return scan;
      }
      i = end - 1;
    } else if (brackets && c == '[') {
      inBrackets = true;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      // The depth stays negative until another "(" raises it, so "a),b" finds no comma: the answer
      // is the length, 4, with the mismatch flagged.
      if (--depth < 0) scan.parenMismatch = true;
    } else if (depth == 0 && c != '\0' && (only != '\0' ? c == only : wanted.find(c) != std::string_view::npos)) {
      // In "f(a,b),c" this is index 6; what follows the separator is not checked.
      scan.at = i;
      return scan;
    }
  }
  scan.at = text.size();
  if (depth > 0) scan.parenMismatch = true;
  return scan;
}

}  // namespace nox::sqltext

int NoxReadWord(const char* text, std::string* word) { return nox::sqltext::ReadWord(text, word); }

// The flags are dropped here: an open quote and a missing separator both answer the text's length.
std::size_t NoxFindTopLevel(std::string_view text, const char* separators) {
  return nox::sqltext::ScanTopLevel(text, separators, false).at;
}

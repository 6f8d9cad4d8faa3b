// Trimming, case, parentheses, names and quote escaping over zero-terminated single-byte text.
#include <cstring>
#include <vector>

#include "engine/NoxValue.h"

namespace {

bool IsTrimmed(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool IsAsciiLetterOrDigit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

int ReadName(const char* text, char* name, std::size_t nameCapacity, int* consumed,
             bool allowDash) {
  if (consumed) *consumed = 0;
  if (name && nameCapacity > 0) name[0] = '\0';
  if (!text || !name) return 0;
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  const char* begin = p;
  const char* end = p;
  const char* after = p;
  if (*p == '[') {
    begin = p + 1;
    end = std::strchr(begin, ']');
    if (!end) return 0;
    after = end + 1;
  } else {
    while (IsAsciiLetterOrDigit(*end) || *end == '.' || *end == '_' ||
           (allowDash && *end == '-')) {
      ++end;
    }
    after = end;
  }
  const std::size_t length = static_cast<std::size_t>(end - begin);
  // A name that does not fit the caller's buffer is refused like a missing one.
  if (length == 0 || length + 1 > nameCapacity) return 0;
  std::memcpy(name, begin, length);
  name[length] = '\0';
  if (consumed) *consumed = static_cast<int>(after - text);
  return static_cast<int>(length);
}

// Escapes in place, back to front: each character in `special` gets a backslash before it.
// `extra` is the number of characters the escaping adds.
void EscapeInPlace(char* text, std::size_t length, std::size_t extra, const char* special) {
  char* out = text + length + extra;
  *out = '\0';
  for (const char* in = text + length; in != text;) {
    --in;
    *--out = *in;
    if (std::strchr(special, *in)) *--out = '\\';
  }
}

constexpr std::size_t kUnpaired = static_cast<std::size_t>(-1);

// For each "(" outside single quotes, the index of the ")" that closes it; kUnpaired at every
// other index. Inside quotes a backslash makes the next character ordinary.
std::vector<std::size_t> PairParens(const char* text, std::size_t len) {
  std::vector<std::size_t> closes(len, kUnpaired);
  std::vector<std::size_t> open;
  bool quoted = false;
  for (std::size_t i = 0; i < len; ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '\\' && i + 1 < len) {
        ++i;
      } else if (c == '\'') {
        quoted = false;
      }
      continue;
    }
    if (c == '\'') {
      quoted = true;
    } else if (c == '(') {
      open.push_back(i);
    } else if (c == ')' && !open.empty()) {
      closes[open.back()] = i;
      open.pop_back();
    }
  }
  return closes;
}

}  // namespace

void TrimSpaces(char* text) {
  if (!text) return;
  std::size_t len = std::strlen(text);
  while (len > 0 && IsTrimmed(text[len - 1])) --len;
  std::size_t start = 0;
  while (start < len && IsTrimmed(text[start])) ++start;
  std::memmove(text, text + start, len - start);
  text[len - start] = '\0';
}

int NoxStrToUpper(char* out, const char* in) {
  int i = 0;
  for (; in[i]; ++i) out[i] = NoxCharToUpper(in[i]);
  out[i] = '\0';
  return i;
}

int StrToLower(char* out, const char* in) {
  int i = 0;
  for (; in[i]; ++i) {
    const char c = in[i];
    out[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  out[i] = '\0';
  return i;
}

int StripOuterParens(char* text) {
  TrimSpaces(text);
  if (!text || text[0] != '(') return 0;
  const std::size_t len = std::strlen(text);
  if (PairParens(text, len)[0] != len - 1) return 0;
  std::memmove(text, text + 1, len - 2);
  text[len - 2] = '\0';
  return 1;
}

int StripParens(char* text) {
  TrimSpaces(text);
  if (!text || text[0] != '(') return 0;
  const std::size_t len = std::strlen(text);
  // Pairing every parenthesis in one scan lets the pairs be peeled off both ends at no cost per
  // pair, however deep the text nests.
  const std::vector<std::size_t> closes = PairParens(text, len);
  // [first, last) is what remains; each pass takes off one pair and the blanks it uncovers.
  std::size_t first = 0;
  std::size_t last = len;
  int count = 0;
  while (last - first >= 2 && text[first] == '(' && closes[first] == last - 1) {
    ++count;
    ++first;
    --last;
    while (first < last && IsTrimmed(text[first])) ++first;
    while (last > first && IsTrimmed(text[last - 1])) --last;
  }
  std::memmove(text, text + first, last - first);
  text[last - first] = '\0';
  return count;
}

int ReadIdentifier(const char* text, char* name, std::size_t nameCapacity, int* consumed) {
  return ReadName(text, name, nameCapacity, consumed, false);
}

int ReadIdentifierEx(const char* text, char* name, std::size_t nameCapacity, int* consumed) {
  return ReadName(text, name, nameCapacity, consumed, true);
}

bool EscapeQuotes(char* text, std::size_t capacity) {
  if (!text) return false;
  std::size_t length = 0;
  std::size_t quotes = 0;
  for (; text[length]; ++length) {
    if (text[length] == '\'') ++quotes;
  }
  if (quotes == 0) return true;
  if (quotes > 20 || length + quotes + 1 > capacity) return false;
  EscapeInPlace(text, length, quotes, "'");
  return true;
}

void UnescapeQuotes(char* text) {
  if (!text) return;
  char* out = text;
  for (const char* p = text; *p; ++p) {
    if (p[0] == '\\' && p[1] == '\'') ++p;
    *out++ = *p;
  }
  *out = '\0';
}

bool NoxEscapeSqlText(char* text, std::size_t capacity) {
  if (!text) return false;
  std::size_t length = 0;
  std::size_t extra = 0;
  for (; text[length]; ++length) {
    if (text[length] == '\'' || text[length] == '\\') ++extra;
  }
  if (extra == 0) return true;
  if (length + extra + 1 > capacity) return false;
  EscapeInPlace(text, length, extra, "'\\");
  return true;
}

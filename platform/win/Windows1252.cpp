/*
 * Converts text between Windows-1252 and UTF-8 through Unicode code points. The way to UTF-8 maps
 * each byte to a character and encodes it; the way back decodes a character at a time and looks
 * for its byte. The two backward conversions differ in what they do with a character that has no
 * byte: one writes a question mark, the other refuses the whole text and names what is lacking. No
 * state is shared beyond constant tables.
 */
#include "platform/win/Windows1252.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

namespace win {

namespace {

// Bytes 0x80 to 0x9F; the rest of the code page is Latin-1.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Three bytes are the longest form needed: the characters passed in come from a single byte, and
// the highest, 0x2122, is far below 0x10000.
void AppendUtf8(char32_t c, std::string* out) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

// Needs *i below text.size(). A malformed sequence answers -1 and moves *i by one byte only, so
// decoding resumes at the very next byte and a valid character there is not swallowed.
long NextUtf8Character(std::string_view text, std::size_t* i) {
  const auto lead = static_cast<unsigned char>(text[*i]);
  int extra = 0;
  char32_t c = 0;
  if (lead < 0x80) {
    ++*i;
    return lead;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1;
    c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2;
    c = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3;
    c = lead & 0x07;
  } else {
    ++*i;
    return -1;
  }
  // The sequence's last byte would lie past the end: E2 82 alone gives 0 + 2 >= 2, and each of its
  // two bytes then answers -1.
  if (*i + static_cast<std::size_t>(extra) >= text.size()) {
    ++*i;
    return -1;
  }
  for (int k = 1; k <= extra; ++k) {
    const auto next = static_cast<unsigned char>(text[*i + k]);
    if ((next & 0xC0) != 0x80) {
      ++*i;
      return -1;
    }
    c = (c << 6) | (next & 0x3F);
  }
  // Overlong forms, surrogates and characters past U+10FFFF are not characters.
  static constexpr char32_t kLeast[4] = {0, 0x80, 0x800, 0x10000};
  // E0 80 80 decodes to 0, below the 0x800 that three bytes must reach, and is refused.
  if (c < kLeast[extra] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
    ++*i;
    return -1;
  }
  *i += static_cast<std::size_t>(extra) + 1;
  return static_cast<long>(c);
}

char32_t Windows1252ToUnicode(unsigned char byte) {
  return byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : char32_t{byte};
}

int UnicodeToWindows1252(char32_t character) {
  if (character < 0x80 || (character >= 0xA0 && character <= 0xFF)) return static_cast<int>(character);
  // Byte 0x81 stands for U+0081 in the table and so survives a round trip, while U+0080 is absent
  // and answers -1.
  for (int i = 0; i < 32; ++i)
    if (kHigh[i] == character) return 0x80 + i;
  return -1;
}

std::string Windows1252ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char byte : text) AppendUtf8(Windows1252ToUnicode(static_cast<unsigned char>(byte)), &out);
  return out;
}

std::string Utf8ToWindows1252(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    const long c = NextUtf8Character(utf8, &i);
    const int byte = c < 0 ? -1 : UnicodeToWindows1252(static_cast<char32_t>(c));
    out.push_back(byte < 0 ? '?' : static_cast<char>(byte));
  }
  return out;
}

// On success only *out is written, on failure only *lacking; the other keeps its old content.
bool Utf8ToWindows1252Whole(std::string_view utf8, std::string* out, std::string* lacking) {
  std::string text;
  std::vector<long> missing;
  std::size_t i = 0;
  while (i < utf8.size()) {
    long c = NextUtf8Character(utf8, &i);
    const int byte = c < 0 ? -1 : UnicodeToWindows1252(static_cast<char32_t>(c));
    if (byte >= 0) {
      text.push_back(static_cast<char>(byte));
      continue;
    }
    // Malformed bytes are listed as U+FFFD, once however many there are.
    if (c < 0) c = 0xFFFD;
    if (std::find(missing.begin(), missing.end(), c) == missing.end()) missing.push_back(c);
  }
  if (missing.empty()) {
    *out = std::move(text);
    return true;
  }
  lacking->clear();
  for (long c : missing) {
    char name[24];
    std::snprintf(name, sizeof name, "%sU+%04lX", lacking->empty() ? "" : " ", c);
    *lacking += name;
  }
  return false;
}

}  // namespace win

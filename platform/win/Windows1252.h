// The Windows ANSI code page (1252), the one table of it: the program stores text as these bytes,
// and the layers that meet Unicode (the UI over Qt, the Access files' UCS-2) convert through here.
#pragma once

#include <string>
#include <string_view>

namespace win {

// The character of one code page byte. The five bytes the code page leaves undefined (0x81, 0x8D,
// 0x8F, 0x90, 0x9D) keep their C1 code, so that every byte survives a round trip.
char32_t Windows1252ToUnicode(unsigned char byte);

// The code page byte of a character, or -1 when the code page lacks it.
int UnicodeToWindows1252(char32_t character);

// Whole texts between the code page and UTF-8. A character the code page lacks, and a byte that is
// not part of well-formed UTF-8, become '?'.
std::string Windows1252ToUtf8(std::string_view text);
std::string Utf8ToWindows1252(std::string_view utf8);

// The code page's text of `utf8` when it holds every character of it whole: true with the bytes in
// *out. Otherwise false, with *out untouched and, in *lacking, each character the code page lacks
// once, in the order first met, as "U+XXXX" separated by blanks (a byte that is not well-formed
// UTF-8 as "U+FFFD"), so that a message can name them where the code page cannot show them.
[[nodiscard]] bool Utf8ToWindows1252Whole(std::string_view utf8, std::string* out, std::string* lacking);

// The character that starts at utf8[*i], moving *i past it; -1 for a byte that does not start a
// well-formed character (overlong forms and surrogates included), moving *i by that one byte.
long NextUtf8Character(std::string_view utf8, std::size_t* i);

}  // namespace win

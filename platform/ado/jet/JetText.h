// Text between the model's UTF-8 and the UTF-16 little-endian form a Jet 4 file holds (names and
// Text, Memo values), including the compressed form other programs may have written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace jet::text {

// UTF-16LE bytes of `utf8`; false for bytes that are not well-formed UTF-8.
[[nodiscard]] bool ToUtf16(std::string_view utf8, std::vector<std::uint8_t>* out);

// The number of UTF-16 units `utf8` needs; -1 when it is not well-formed UTF-8.
long Utf16Length(std::string_view utf8);

// UTF-8 of a stored Jet 4 text: UTF-16LE, or the compressed form that starts with FF FE. A lone
// surrogate or an odd trailing byte becomes U+FFFD rather than failing the whole value.
std::string FromStored(const std::uint8_t* bytes, std::size_t size);

}  // namespace jet::text

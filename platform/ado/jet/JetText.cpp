/*
 * Converts between UTF-8 and the little-endian 16-bit units of a stored text. ToUtf16 and
 * Utf16Length both go through the strict Decode, so they refuse the same inputs. FromStored goes
 * the other way and does not fail: it gathers units from either stored form and leaves FromUnits
 * to join surrogate pairs and write UTF-8. No state is kept between calls.
 */
#include "platform/ado/jet/JetText.h"

namespace jet::text {
namespace {

// Decodes `utf8` into code points; false on malformed input (overlong forms, surrogates, values
// past U+10FFFF and cut sequences included).
bool Decode(std::string_view utf8, std::vector<char32_t>* points) {
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    char32_t cp = 0;
    std::size_t extra = 0;
    // The smallest value that needs a sequence of this length; it is what catches overlong forms.
    // C0 80, for example, yields cp 0 against a minimum of 0x80.
    char32_t minimum = 0;
    if (lead < 0x80) {
      cp = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      cp = lead & 0x1F;
      extra = 1;
      minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      cp = lead & 0x0F;
      extra = 2;
      minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      cp = lead & 0x07;
      extra = 3;
      minimum = 0x10000;
    } else {
      return false;
    }
    for (std::size_t k = 1; k <= extra; ++k) {
      if (i + k >= utf8.size()) return false;
      const auto next = static_cast<unsigned char>(utf8[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (next & 0x3F);
    }
    if (extra > 0 && cp < minimum) return false;
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    points->push_back(cp);
    i += extra + 1;
  }
  return true;
}

void AppendUtf8(std::string* out, char32_t cp) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string FromUnits(const std::vector<char16_t>& units) {
  std::string out;
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t u = units[i];
    // A high surrogate counts only with a low one right behind it, and then both units are
    // consumed. D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      AppendUtf8(&out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      AppendUtf8(&out, 0xFFFD);
    } else {
      AppendUtf8(&out, u);
    }
  }
  return out;
}

}  // namespace

bool ToUtf16(std::string_view utf8, std::vector<std::uint8_t>* out) {
  std::vector<char32_t> points;
  if (!Decode(utf8, &points)) return false;
  // Cleared only once decoding has succeeded, so malformed input leaves the caller's bytes as they
  // were.
  out->clear();
  out->reserve(points.size() * 2);
  auto put = [out](char32_t unit) {
    out->push_back(static_cast<std::uint8_t>(unit & 0xFF));
    out->push_back(static_cast<std::uint8_t>(unit >> 8));
  };
  for (char32_t cp : points) {
    if (cp >= 0x10000) {
      // The reverse of the sum in FromUnits: 0x1F600 less 0x10000 is 0xF600, whose upper bits 0x3D
      // give D83D and whose low ten bits 0x200 give DE00.
      put(0xD800 + ((cp - 0x10000) >> 10));
      put(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      put(cp);
    }
  }
  return true;
}

long Utf16Length(std::string_view utf8) {
  std::vector<char32_t> points;
  if (!Decode(utf8, &points)) return -1;
  long units = 0;
  for (char32_t cp : points) units += cp >= 0x10000 ? 2 : 1;
  return units;
}

std::string FromStored(const std::uint8_t* bytes, std::size_t size) {
  std::vector<char16_t> units;
  if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
    // Compressed: single bytes stand for U+0000..U+00FF; a zero byte switches between that and
    // plain two-byte units.
    bool compressed = true;
    std::size_t i = 2;
    while (i < size) {
      // The switch byte is tested first in both modes and yields no unit itself. FF FE 41 00 42 04
      // 00 43 reads as U+0041, switch, U+0442, switch, U+0043.
      if (bytes[i] == 0) {
        compressed = !compressed;
        ++i;
      } else if (compressed) {
        units.push_back(bytes[i]);
        ++i;
      } else if (i + 1 < size) {
        units.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
        i += 2;
      } else {
        units.push_back(0xFFFD);
        ++i;
      }
    }
  } else {
    for (std::size_t i = 0; i + 1 < size; i += 2) units.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
    if (size % 2) units.push_back(0xFFFD);
  }
  return FromUnits(units);
}

}  // namespace jet::text

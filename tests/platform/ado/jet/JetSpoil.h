// Damage done to a Jet 4 file image the project's writer made, as a bad copy, a bad sector or
// another program would leave it: for the reader's tests and the import's.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/ado/jet/JetFormat.h"

namespace jet::test {

using Image = std::vector<std::uint8_t>;

inline void Put32(Image* image, std::size_t offset, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) (*image)[offset + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline std::uint32_t Get32(const Image& image, std::size_t offset) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(image[offset + i]) << (8 * i);
  return v;
}

// The offset of the first data page of a table other than the catalogue.
inline std::size_t FirstTableDataPage(const Image& image) {
  for (std::size_t at = 0; at < image.size(); at += format::kPageSize) {
    const std::size_t owner = Get32(image, at + 4);
    if (image[at] == format::kPageData && owner != format::kCatalogPage && owner * format::kPageSize < image.size() &&
        image[owner * format::kPageSize] == format::kPageTdef) {
      return at;
    }
  }
  ADD_FAILURE() << "no data page";
  return 0;
}

inline void ZeroPage(Image* image, std::size_t at) {
  std::fill(image->begin() + static_cast<std::ptrdiff_t>(at),
            image->begin() + static_cast<std::ptrdiff_t>(at + format::kPageSize), 0);
}

// Changes the database definition page's scrambled region in its plain form; `change` gets the
// page.
template <typename Change>
void ChangeHeader(Image* image, Change change) {
  std::uint8_t* region = image->data() + format::kScrambledOffset;
  format::ScrambleHeader(region);
  change(region - format::kScrambledOffset);
  format::ScrambleHeader(region);
}

// The password area as a file protected by `password` holds it: the UTF-16 units, each byte
// masked with the whole days of the creation date, as a file without one holds the mask alone.
inline void SetPassword(Image* image, const std::string& password) {
  ChangeHeader(image, [&password](std::uint8_t* page) {
    double created = 0;
    std::memcpy(&created, page + format::kCreatedOffset, sizeof created);
    const auto days = static_cast<std::uint32_t>(static_cast<std::int32_t>(created));
    for (std::size_t i = 0; i < format::kPasswordSize; ++i) {
      const std::uint8_t plain = i % 2 == 0 && i / 2 < password.size() ? static_cast<std::uint8_t>(password[i / 2]) : 0;
      page[format::kPasswordOffset + i] = plain ^ static_cast<std::uint8_t>(days >> (8 * (i % 4)));
    }
  });
}

}  // namespace jet::test

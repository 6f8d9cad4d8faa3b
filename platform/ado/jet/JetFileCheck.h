// Checks of a Jet 4 file image before libmdb sees it. libmdb was written for files Access made:
// it follows page numbers, row offsets, long-value chains and property blobs as it finds them,
// into fixed-size buffers. Everything it will follow is checked here first, so that a truncated
// or damaged file is refused with a reason instead of crashing or hanging the reader.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace jet {

class FileCheck {
 public:
  // `file` is the whole file; it must outlive the check.
  explicit FileCheck(const std::vector<std::uint8_t>& file) : file_(file) {}

  // The database definition page: length, page type, version (Jet 4 only) and no encryption.
  [[nodiscard]] bool Header(std::string* error) const;

  // The catalogue (MSysObjects): its definition and rows, and the columns and values libmdb binds
  // into fixed-size buffers.
  [[nodiscard]] bool Catalogue(std::string* error) const;

  // One table from its definition page on: the definition chain, its counts and names, its page
  // maps, the data pages they name, every row's layout and every long value's chain.
  [[nodiscard]] bool Table(std::uint32_t tdefPage, std::string* error) const;

 private:
  const std::vector<std::uint8_t>& file_;
};

}  // namespace jet

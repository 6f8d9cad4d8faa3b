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

  // The database definition page: an Access file's signature, its length, version (Jet 4 only; Jet 3
  // and the .accdb formats are named), and neither encryption nor a database password.
  [[nodiscard]] bool Header(std::string* error) const;

  // The catalogue (MSysObjects): its definition and rows, and the columns and values libmdb binds
  // into fixed-size buffers.
  [[nodiscard]] bool Catalogue(std::string* error) const;

  // One table from its definition page on: the definition chain, its counts and names, its page
  // maps (every page they name inside the file and a data page of the table), every row's layout
  // (as many rows as the definition declares) and every long value's chain.
  [[nodiscard]] bool Table(std::uint32_t tdefPage, std::string* error) const;

 private:
  const std::vector<std::uint8_t>& file_;
};

}  // namespace jet

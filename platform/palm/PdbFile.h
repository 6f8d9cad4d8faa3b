// A handheld RAM database held in memory, and its file form (.pdb).
//
// The file is a 78-byte big-endian header, one 8-byte entry per record (4-byte offset, attribute
// byte, 3-byte unique id), two bytes of gap, then the app-info block, the sort-info block and the
// records' data in that order. A block's size is not stored: each runs to the next block's offset
// or to the end of the file. Only record databases are held; a resource database (attribute
// kPdbResourceDb) and a chained second record list are refused as not supported.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace palm {

// Record attribute byte.
inline constexpr std::uint8_t kRecDeleted = 0x80;
inline constexpr std::uint8_t kRecDirty = 0x40;
inline constexpr std::uint8_t kRecBusy = 0x20;
inline constexpr std::uint8_t kRecSecret = 0x10;
inline constexpr std::uint8_t kRecCategoryMask = 0x0F;

// Database attribute word.
inline constexpr std::uint16_t kPdbResourceDb = 0x0001;

inline constexpr std::size_t kPdbHeaderSize = 78;
inline constexpr std::size_t kPdbEntrySize = 8;
inline constexpr std::size_t kPdbNameMax = 31;  // characters before the terminating NUL
inline constexpr std::uint32_t kPdbUniqueIdMax = 0xFFFFFF;

// A four-character code ("DATA") as the header stores it: first character highest.
constexpr std::uint32_t FourCc(const char (&code)[5]) {
  return (static_cast<std::uint32_t>(static_cast<unsigned char>(code[0])) << 24) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(code[1])) << 16) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(code[2])) << 8) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(code[3]));
}

struct PdbRecord {
  std::uint8_t attributes = 0;  // kRec* bits and the category in the low four bits
  std::uint32_t uniqueId = 0;   // 24 bits
  std::vector<std::uint8_t> data;

  bool operator==(const PdbRecord&) const = default;
};

struct PdbDatabase {
  std::string name;  // at most kPdbNameMax bytes, no NUL
  std::uint16_t attributes = 0;
  std::uint16_t version = 0;
  std::uint32_t creationDate = 0;  // the handheld's seconds, as stored
  std::uint32_t modificationDate = 0;
  std::uint32_t backupDate = 0;
  std::uint32_t modificationNumber = 0;
  std::vector<std::uint8_t> appInfo;   // empty: none (offset 0 in the file)
  std::vector<std::uint8_t> sortInfo;  // empty: none
  std::uint32_t type = 0;
  std::uint32_t creator = 0;
  std::uint32_t uniqueIdSeed = 0;
  std::vector<PdbRecord> records;

  bool operator==(const PdbDatabase&) const = default;
};

// Fills *out from a whole file's bytes. Damaged input (short, a name without its NUL, a record
// list longer than the file, offsets out of order or past the end) is refused with a sentence in
// *error and *out left as it was; nothing outside bytes[0, size) is read.
[[nodiscard]] bool DecodePdb(const std::uint8_t* bytes, std::size_t size, PdbDatabase* out, std::string* error);

// The file's bytes for db. Refuses, with a sentence in *error, what the format cannot hold: a name
// too long or holding a NUL, more than 65535 records, a unique id over 24 bits, a resource
// database, or a file over 4 GiB.
[[nodiscard]] bool EncodePdb(const PdbDatabase& db, std::vector<std::uint8_t>* out, std::string* error);

// The file at path (any path the desktop's file calls take) through those calls. Saving writes
// path + ".tmp" whole and renames it over path, so the old file stays until the new one is complete.
[[nodiscard]] bool LoadPdbFile(const std::string& path, PdbDatabase* out, std::string* error);
[[nodiscard]] bool SavePdbFile(const std::string& path, const PdbDatabase& db, std::string* error);

}  // namespace palm

// The record map of one handheld database: which handheld record is which record of its desktop
// mirror, by row id, so that a later HotSync applies only the records that changed. One file per
// handheld database beside its mirror ("FoodDB.dat" beside "FoodDB.pde"), little-endian at fixed
// offsets: a 24-byte header {stamp, handheld count, kind, mirror count, handheld table present,
// mirror table present} of u32, then 12-byte entries {deleted, record number, row id} of u32 for
// the handheld table and then the mirror table.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CNoxDatabase;

inline constexpr std::uint32_t kRecordMapEntries = 65535;
inline constexpr std::size_t kRecordMapHeaderSize = 24;
inline constexpr std::size_t kRecordMapEntrySize = 12;

struct RecordMapEntry {
  std::uint32_t deleted = 0;       // 1: deleted during this download
  std::uint32_t recordNumber = 0;  // 1-based; 0 marks an empty entry
  std::uint32_t rowId = 0;         // the record's first two bytes in host order; 0 when unknown

  bool operator==(const RecordMapEntry&) const = default;
};

struct RecordMap {
  std::uint32_t stamp = 0;
  std::uint32_t kind = 0;  // NOX_KIND of the handheld database; 0 when not set
  std::uint32_t handheldCount = 0;
  std::uint32_t mirrorCount = 0;
  // Each table is absent (empty) or holds kRecordMapEntries entries.
  std::vector<RecordMapEntry> handheld;
  std::vector<RecordMapEntry> mirror;
};

// Both tables present and zeroed, counts 0.
std::unique_ptr<RecordMap> NewRecordMap(std::uint32_t kind);
// None for a missing file, a short header or table, or a count above kRecordMapEntries; nothing is
// read past the file.
std::unique_ptr<RecordMap> ReadRecordMap(const std::string& path);
// Writes the whole file (a temporary file renamed over the old one); false when it could not be
// written, the old file then left as it was. A null map writes nothing and answers true.
[[nodiscard]] bool WriteRecordMap(const std::string& path, const RecordMap* map);
void CompactRecordMap(RecordMap* map);
void RebuildHandheldTable(RecordMap* map);
// The mirror table from the mirror's records (opened for the call when closed); none when the
// mirror cannot be opened or read.
std::unique_ptr<RecordMap> BuildRecordMap(CNoxDatabase& mirror);

// The stored records of the open database after record number `after`, in number order, until
// *found reaches the storage's record count: free record numbers are passed over, each record
// found counts in *found and goes to `visit` with its attribute word; `visit` answers false to
// stop. The first storage error on the way ends the walk and is answered (NOX_RCDERR_INACTIVE_DB
// for a closed database).
using StoredRecordVisit = std::function<bool(std::uint16_t record, std::uint16_t attributes)>;
[[nodiscard]] std::uint16_t WalkStoredRecords(CNoxDatabase& database, std::uint16_t after, std::uint32_t* found,
                                              const StoredRecordVisit& visit);
// A stored record's bytes into `buffer` (room for 65,535 bytes) and its size into *size.
[[nodiscard]] std::uint16_t ReadStoredRecord(CNoxDatabase& database, std::uint16_t record, std::uint8_t* buffer,
                                             std::uint16_t* size);

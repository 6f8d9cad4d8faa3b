#include "conduit/RecordMap.h"

#include <algorithm>
#include <vector>

#include "base/Bytes.h"
#include "engine/Nox.h"
#include "engine/NoxClasses.h"
#include "engine/NoxRawRecords.h"
#include "platform/win/WinFile.h"

namespace {

// Header field offsets.
constexpr std::size_t kStampAt = 0;
constexpr std::size_t kHandheldCountAt = 4;
constexpr std::size_t kKindAt = 8;
constexpr std::size_t kMirrorCountAt = 12;
constexpr std::size_t kHandheldPresentAt = 16;
constexpr std::size_t kMirrorPresentAt = 20;

// Any non-zero presence value reads as present; this is the one written.
constexpr std::uint32_t kPresent = 1;

RecordMapEntry DecodeEntry(const std::uint8_t* p) {
  return {base::bytes::GetU32LE(p), base::bytes::GetU32LE(p + 4), base::bytes::GetU32LE(p + 8)};
}

void EncodeEntry(const RecordMapEntry& entry, std::uint8_t* p) {
  base::bytes::PutU32LE(p, entry.deleted);
  base::bytes::PutU32LE(p + 4, entry.recordNumber);
  base::bytes::PutU32LE(p + 8, entry.rowId);
}

// A copy of one zeroed table: a sync takes dozens, and a copy of entries that are plain bytes is
// one move of memory where building each entry is a call per entry in an unoptimised build.
std::vector<RecordMapEntry> EmptyTable() {
  static const std::vector<RecordMapEntry> empty(kRecordMapEntries);
  return empty;
}

// Reads exactly `size` bytes; a file that ends first is as unreadable as one that fails.
bool ReadExactly(HANDLE file, std::uint8_t* buffer, std::size_t size) {
  DWORD done = 0;
  return ReadFile(file, buffer, static_cast<DWORD>(size), &done, nullptr) && done == size;
}

// One table of `count` entries into a full zeroed table; false when the file holds fewer.
bool ReadTable(HANDLE file, std::uint32_t count, std::vector<RecordMapEntry>* table) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count) * kRecordMapEntrySize);
  if (!ReadExactly(file, bytes.data(), bytes.size())) return false;
  *table = EmptyTable();
  for (std::uint32_t i = 0; i < count; ++i) (*table)[i] = DecodeEntry(&bytes[i * kRecordMapEntrySize]);
  return true;
}

bool TableWritable(const std::vector<RecordMapEntry>& table, std::uint32_t count) {
  return table.empty() ? true : count <= table.size();
}

}  // namespace

std::unique_ptr<RecordMap> NewRecordMap(std::uint32_t kind) {
  auto map = std::make_unique<RecordMap>();
  map->kind = kind;
  map->handheld = EmptyTable();
  map->mirror = EmptyTable();
  return map;
}

std::unique_ptr<RecordMap> ReadRecordMap(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;

  auto map = std::make_unique<RecordMap>();
  std::uint8_t header[kRecordMapHeaderSize];
  bool ok = ReadExactly(file, header, sizeof header);
  if (ok) {
    map->stamp = base::bytes::GetU32LE(header + kStampAt);
    map->kind = base::bytes::GetU32LE(header + kKindAt);
    const std::uint32_t handheldCount = base::bytes::GetU32LE(header + kHandheldCountAt);
    const std::uint32_t mirrorCount = base::bytes::GetU32LE(header + kMirrorCountAt);
    const bool handheldPresent = base::bytes::GetU32LE(header + kHandheldPresentAt) != 0;
    const bool mirrorPresent = base::bytes::GetU32LE(header + kMirrorPresentAt) != 0;
    // A count the tables cannot hold is a damaged map, not a longer table to read.
    if ((handheldPresent && handheldCount > kRecordMapEntries) || (mirrorPresent && mirrorCount > kRecordMapEntries)) {
      ok = false;
    }
    if (ok && handheldPresent && handheldCount > 0) {
      ok = ReadTable(file, handheldCount, &map->handheld);
      map->handheldCount = handheldCount;
    }
    if (ok && mirrorPresent && mirrorCount > 0) {
      ok = ReadTable(file, mirrorCount, &map->mirror);
      map->mirrorCount = mirrorCount;
    }
  }
  CloseHandle(file);
  return ok ? std::move(map) : nullptr;
}

bool WriteRecordMap(const std::string& path, const RecordMap* map) {
  if (!map) return true;
  // A map whose count runs past its table could not be read back.
  if (!TableWritable(map->handheld, map->handheldCount) || !TableWritable(map->mirror, map->mirrorCount)) return false;
  const std::uint32_t handheldCount = map->handheld.empty() ? 0 : map->handheldCount;
  const std::uint32_t mirrorCount = map->mirror.empty() ? 0 : map->mirrorCount;

  std::vector<std::uint8_t> bytes(kRecordMapHeaderSize +
                                  (static_cast<std::size_t>(handheldCount) + mirrorCount) * kRecordMapEntrySize);
  base::bytes::PutU32LE(&bytes[kStampAt], map->stamp);
  base::bytes::PutU32LE(&bytes[kHandheldCountAt], handheldCount);
  base::bytes::PutU32LE(&bytes[kKindAt], map->kind);
  base::bytes::PutU32LE(&bytes[kMirrorCountAt], mirrorCount);
  base::bytes::PutU32LE(&bytes[kHandheldPresentAt], map->handheld.empty() ? 0 : kPresent);
  base::bytes::PutU32LE(&bytes[kMirrorPresentAt], map->mirror.empty() ? 0 : kPresent);
  std::size_t at = kRecordMapHeaderSize;
  for (std::uint32_t i = 0; i < handheldCount; ++i, at += kRecordMapEntrySize) EncodeEntry(map->handheld[i], &bytes[at]);
  for (std::uint32_t j = 0; j < mirrorCount; ++j, at += kRecordMapEntrySize) EncodeEntry(map->mirror[j], &bytes[at]);

  // The old map stays whole until the new one is: a map cut short would be read as no map and
  // cost a full download, but a rename never leaves one behind.
  const std::string temporary = path + ".tmp";
  HANDLE file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD done = 0;
  bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) && done == bytes.size();
  ok = CloseHandle(file) && ok;
  ok = ok && MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
  if (!ok) DeleteFileA(temporary.c_str());
  return ok;
}

void CompactRecordMap(RecordMap* map) {
  if (!map || map->handheld.empty()) return;
  const std::uint32_t handheldCount = std::min(map->handheldCount, kRecordMapEntries);
  if (map->kind == NOX_KIND_HANDHELD) {
    // A RAM database loses its deleted records at the purge and its indexes close up; the table
    // closes up the same way, each entry keeping the record number it was read under.
    std::uint32_t kept = 0;
    for (std::uint32_t i = 0; i < handheldCount; ++i) {
      RecordMapEntry entry = map->handheld[i];
      map->handheld[i] = {};
      if (entry.deleted != 0 || entry.recordNumber == 0) continue;
      map->handheld[kept++] = entry;
    }
    map->handheldCount = kept;
  } else {
    // Record numbers of a card file do not move.
    std::uint32_t count = 0;
    for (std::uint32_t i = 0; i < handheldCount; ++i) {
      if (map->handheld[i].deleted != 0) {
        map->handheld[i] = {};
      } else {
        count = i + 1;
      }
    }
    map->handheldCount = count;
  }

  if (map->mirror.empty()) return;
  std::uint32_t last = 0;
  const std::uint32_t mirrorCount = std::min(map->mirrorCount, kRecordMapEntries);
  for (std::uint32_t j = 0; j < mirrorCount; ++j) {
    if (map->mirror[j].deleted != 0 || map->mirror[j].recordNumber == 0) {
      map->mirror[j] = {};
    } else {
      last = j;
    }
  }
  map->mirrorCount = last + 1;
}

void RebuildHandheldTable(RecordMap* map) {
  if (!map || map->mirror.empty()) return;
  map->handheld = EmptyTable();
  if (map->kind == NOX_KIND_HANDHELD) {
    // The handheld was just written from the mirror, one record per mirror record in mirror order.
    std::uint32_t i = 0;
    for (const RecordMapEntry& entry : map->mirror) {
      if (entry.recordNumber == 0) continue;
      map->handheld[i] = {0, i + 1, entry.rowId};
      ++i;
    }
    map->handheldCount = i;
  } else {
    map->handheldCount = std::min(map->mirrorCount, kRecordMapEntries);
    std::copy_n(map->mirror.begin(), map->handheldCount, map->handheld.begin());
  }
}

std::uint16_t WalkStoredRecords(CNoxDatabase& database, std::uint16_t after, std::uint32_t* found,
                                const StoredRecordVisit& visit) {
  NOX_DB* db = database.GetHandle();
  if (!db || db->openDatabase == 0) return NOX_RCDERR_INACTIVE_DB;
  std::uint16_t count = 0;
  if (const NOX_RCDERR err = NoxGetStoredCount(db, &count); err != NOX_RCDERR_NONE) return err;
  for (std::uint32_t number = after + 1u; *found < count && number <= 0xFFFF; ++number) {
    const auto record = static_cast<std::uint16_t>(number);
    std::uint16_t attributes = 0;
    const NOX_RCDERR err = NoxGetStoredAttr(db, record, &attributes);
    if (err == NOX_RCDERR_NOT_FOUND) continue;
    if (err != NOX_RCDERR_NONE) return err;
    ++*found;
    if (!visit(record, attributes)) break;
  }
  return NOX_RCDERR_NONE;
}

std::uint16_t ReadStoredRecord(CNoxDatabase& database, std::uint16_t record, std::uint8_t* buffer,
                               std::uint16_t* size) {
  NOX_DB* db = database.GetHandle();
  *size = 0;
  if (!db || db->openDatabase == 0) return NOX_RCDERR_INACTIVE_DB;
  NOX_RCDERR err = NoxGetStoredSize(db, record, size);
  if (err == NOX_RCDERR_NONE && *size > 0) err = NoxReadStored(db, record, buffer, 0, *size);
  return err;
}

std::unique_ptr<RecordMap> BuildRecordMap(CNoxDatabase& mirror) {
  const bool wasOpen = mirror.IsOpen();
  if (!wasOpen && mirror.Open(true) != NOX_OK) return nullptr;
  auto map = std::make_unique<RecordMap>();
  map->mirror = EmptyTable();
  std::vector<std::uint8_t> buffer(65536);
  NOX_RCDERR read = NOX_RCDERR_NONE;
  std::uint32_t found = 0;
  const NOX_RCDERR walked = WalkStoredRecords(mirror, 0, &found, [&](std::uint16_t record, std::uint16_t attributes) {
    if (attributes & NOX_ATTR_DELETED) return true;  // a deletion marker holds no row
    std::uint16_t size = 0;
    if ((read = ReadStoredRecord(mirror, record, buffer.data(), &size)) != NOX_RCDERR_NONE) return false;
    if (size == 0) return true;
    // The mirror keeps the handheld's byte order: the row id is big-endian.
    map->mirror[record - 1u] = {0, record, size >= 2 ? base::bytes::GetU16BE(buffer.data()) : 0u};
    map->mirrorCount = record;
    return true;
  });
  bool ok = walked == NOX_RCDERR_NONE && read == NOX_RCDERR_NONE;
  if (!wasOpen && mirror.Close() != NOX_OK) ok = false;
  return ok ? std::move(map) : nullptr;
}

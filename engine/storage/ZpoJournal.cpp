// The rollback journal beside a database file.
#include "engine/storage/ZpoJournal.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <random>

#include "base/Bytes.h"

using namespace base::bytes;

namespace {

constexpr std::uint8_t kMagic[4] = {'T', 'V', 'R', 'J'};
constexpr std::uint64_t kLargestOffset = 0xFFFFFFFFu;

// FNV-1a: enough to tell a record cut short or left from another statement from a whole one.
std::uint32_t Checksum(const std::uint8_t* bytes, std::size_t length, std::uint32_t hash = 2166136261u) {
  for (std::size_t i = 0; i < length; ++i) hash = (hash ^ bytes[i]) * 16777619u;
  return hash;
}

ZPO_ERR WriteFileAt(ZPO_KIND kind, ZpoFileRef file, std::uint32_t offset, const void* bytes, std::uint32_t length) {
  std::uint32_t done = 0;
  if (zpoFileSeek(kind, file, offset) != ZPO_ERR_NONE) return ZPO_ERR_FAILED;
  if (zpoFileWrite(kind, file, length, bytes, &done) != ZPO_ERR_NONE || done != length) return ZPO_ERR_FAILED;
  return ZPO_ERR_NONE;
}

// The whole side file; a read that moves nothing is its end.
ZPO_ERR ReadWhole(ZPO_KIND kind, ZpoFileRef file, std::vector<std::uint8_t>* bytes) {
  constexpr std::uint32_t kChunk = 1u << 16;
  if (zpoFileSeek(kind, file, 0) != ZPO_ERR_NONE) return ZPO_ERR_FAILED;
  for (;;) {
    const std::size_t had = bytes->size();
    if (had > kLargestOffset) return ZPO_ERR_FAILED;
    try {
      bytes->resize(had + kChunk);
    } catch (const std::bad_alloc&) {
      return ZPO_ERR_NO_MEMORY;
    }
    std::uint32_t done = 0;
    if (zpoFileRead(kind, file, kChunk, bytes->data() + had, &done) != ZPO_ERR_NONE) return ZPO_ERR_FAILED;
    bytes->resize(had + done);
    if (done == 0) return ZPO_ERR_NONE;
  }
}

void PutRecordHead(std::uint8_t* head, std::uint32_t number, std::uint32_t offset, const std::uint8_t* old,
                   std::uint32_t length) {
  PutU32LE(head, number);
  PutU32LE(head + 4, offset);
  PutU32LE(head + 8, length);
  PutU32LE(head + 12, Checksum(old, length, Checksum(head, 12)));
}

std::uint32_t FirstNumber() {
  // Numbers differ from one opening to the next, so that records an earlier opening left behind
  // the header never pass for this statement's.
  std::random_device seed;
  return static_cast<std::uint32_t>(seed());
}

}  // namespace

ZpoJournal::ZpoJournal(ZPO_KIND kind, std::uint16_t volume, const char* databasePath)
    : kind_(kind), volume_(volume), path_(PathOf(databasePath)), number_(FirstNumber()) {}

ZpoJournal::~ZpoJournal() {
  if (!open_) return;
  (void)zpoFileClose(kind_, file_);
  // A statement whose header is still there is undone by the next open.
  if (!written_) (void)zpoFileDelete(kind_, volume_, path_.c_str());
}

std::string ZpoJournal::PathOf(const char* databasePath) { return std::string(databasePath) + "-journal"; }

ZPO_ERR ZpoJournal::Discard(ZPO_KIND kind, std::uint16_t volume, const char* databasePath) {
  const std::string path = PathOf(databasePath);
  bool exists = false;
  if (zpoFileExists(kind, volume, path.c_str(), &exists) != ZPO_ERR_NONE) return ZPO_ERR_FAILED;
  if (!exists) return ZPO_ERR_NONE;
  return zpoFileDelete(kind, volume, path.c_str()) == ZPO_ERR_NONE ? ZPO_ERR_NONE : ZPO_ERR_FAILED;
}

ZPO_ERR ZpoJournal::Recover(ZPO_KIND kind, std::uint16_t volume, const char* databasePath, ZpoFileRef database) {
  const std::string path = PathOf(databasePath);
  bool exists = false;
  if (zpoFileExists(kind, volume, path.c_str(), &exists) != ZPO_ERR_NONE) return ZPO_ERR_FAILED;
  if (!exists) return ZPO_ERR_NONE;
  ZpoFileRef file;
  if (zpoFileOpen(kind, volume, path.c_str(), &file) != ZPO_ERR_NONE) return ZPO_ERR_FAILED;
  std::vector<std::uint8_t> bytes;
  ZPO_ERR err = ReadWhole(kind, file, &bytes);
  if (err == ZPO_ERR_NONE && bytes.size() >= kHeaderSize && std::memcmp(bytes.data(), kMagic, 4) == 0 &&
      GetU32LE(bytes.data() + 12) == Checksum(bytes.data(), 12)) {
    const std::uint32_t number = GetU32LE(bytes.data() + 4);
    const std::uint32_t length = GetU32LE(bytes.data() + 8);
    std::size_t at = kHeaderSize;
    while (err == ZPO_ERR_NONE && bytes.size() - at >= kRecordHead) {
      const std::uint8_t* head = bytes.data() + at;
      const std::uint32_t offset = GetU32LE(head + 4);
      const std::uint32_t size = GetU32LE(head + 8);
      if (GetU32LE(head) != number || size > bytes.size() - at - kRecordHead ||
          GetU32LE(head + 12) != Checksum(head + kRecordHead, size, Checksum(head, 12))) {
        break;
      }
      err = WriteFileAt(kind, database, offset, head + kRecordHead, size);
      at += kRecordHead + size;
    }
    if (err == ZPO_ERR_NONE && zpoFileResize(kind, database, length) != ZPO_ERR_NONE) err = ZPO_ERR_FAILED;
    // Cleared only once the database holds the old bytes: stopped before, the next open does
    // all of it again.
    if (err == ZPO_ERR_NONE) {
      const std::uint8_t cleared[kHeaderSize] = {};
      err = WriteFileAt(kind, file, 0, cleared, kHeaderSize);
    }
  }
  (void)zpoFileClose(kind, file);  // nothing written is lost by a failed close
  if (err != ZPO_ERR_NONE) return err;
  return zpoFileDelete(kind, volume, path.c_str()) == ZPO_ERR_NONE ? ZPO_ERR_NONE : ZPO_ERR_FAILED;
}

void ZpoJournal::Begin(std::uint64_t fileLength) {
  if (depth_++ > 0) return;
  startLength_ = std::min(fileLength, kLargestOffset);
}

ZPO_ERR ZpoJournal::Keep(std::uint64_t offset, std::uint64_t length, const Reader& read) {
  // A change outside every statement, or after one left to be undone, could not be undone.
  if (depth_ == 0 || held_) return ZPO_ERR_FAILED;
  const std::uint64_t end = std::min(offset + length, startLength_);
  if (length == 0 || offset >= end) return ZPO_ERR_NONE;
  const std::uint64_t units = (startLength_ + kUnit - 1) / kUnit;
  try {
    if (kept_.size() * 64 < units) kept_.resize((units + 63) / 64, 0);
  } catch (const std::bad_alloc&) {
    return ZPO_ERR_NO_MEMORY;
  }
  const auto isKept = [&](std::uint64_t unit) { return (kept_[unit / 64] >> (unit % 64)) & 1u; };
  std::uint64_t unit = offset / kUnit;
  const std::uint64_t lastUnit = (end - 1) / kUnit;
  while (unit <= lastUnit) {
    if (isKept(unit)) {
      ++unit;
      continue;
    }
    // A run of units not kept yet becomes one record.
    std::uint64_t runEnd = unit;
    while (runEnd + 1 <= lastUnit && !isKept(runEnd + 1)) ++runEnd;
    const std::uint64_t from = unit * kUnit;
    const std::uint64_t to = std::min((runEnd + 1) * kUnit, startLength_);
    const auto size = static_cast<std::uint32_t>(to - from);
    const std::size_t at = pending_.size();
    try {
      pending_.resize(at + kRecordHead + size);
    } catch (const std::bad_alloc&) {
      pending_.resize(at);
      return ZPO_ERR_NO_MEMORY;
    }
    if (ZPO_ERR err = read(from, pending_.data() + at + kRecordHead, size)) {
      pending_.resize(at);
      return err;
    }
    PutRecordHead(pending_.data() + at, number_, static_cast<std::uint32_t>(from), pending_.data() + at + kRecordHead,
                  size);
    for (std::uint64_t u = unit; u <= runEnd; ++u) kept_[u / 64] |= std::uint64_t{1} << (u % 64);
    unit = runEnd + 1;
  }
  return ZPO_ERR_NONE;
}

ZPO_ERR ZpoJournal::OpenFile() {
  if (open_) return ZPO_ERR_NONE;
  // Any journal of this name was undone and deleted by the open of its database.
  if (zpoFileCreate(kind_, volume_, path_.c_str()) != ZPO_ERR_NONE) return ZPO_ERR_FAILED;
  if (zpoFileOpen(kind_, volume_, path_.c_str(), &file_) != ZPO_ERR_NONE) return ZPO_ERR_FAILED;
  open_ = true;
  return ZPO_ERR_NONE;
}

ZPO_ERR ZpoJournal::WriteAt(std::uint32_t offset, const void* bytes, std::uint32_t length) {
  return WriteFileAt(kind_, file_, offset, bytes, length);
}

ZPO_ERR ZpoJournal::Flush(bool always) {
  if (pending_.empty() && (written_ || !always)) return ZPO_ERR_NONE;
  if (depth_ == 0 || held_) return ZPO_ERR_FAILED;
  if (ZPO_ERR err = OpenFile()) return err;
  if (end_ + pending_.size() > kLargestOffset) return ZPO_ERR_FAILED;
  if (!written_) {
    // The header goes with the statement's first records, in one write.
    std::uint8_t header[kHeaderSize];
    std::memcpy(header, kMagic, 4);
    PutU32LE(header + 4, number_);
    PutU32LE(header + 8, static_cast<std::uint32_t>(startLength_));
    PutU32LE(header + 12, Checksum(header, 12));
    try {
      pending_.insert(pending_.begin(), header, header + kHeaderSize);
    } catch (const std::bad_alloc&) {
      return ZPO_ERR_NO_MEMORY;
    }
    written_ = true;
    end_ = 0;
  }
  const ZPO_ERR err = WriteAt(end_, pending_.data(), static_cast<std::uint32_t>(pending_.size()));
  if (err != ZPO_ERR_NONE) return err;
  end_ += static_cast<std::uint32_t>(pending_.size());
  pending_.clear();
  return ZPO_ERR_NONE;
}

ZPO_ERR ZpoJournal::End(bool undo) {
  if (depth_ == 0) return ZPO_ERR_FAILED;
  if (--depth_ > 0) return ZPO_ERR_NONE;
  // Old bytes gathered for no write that happened need not reach the file.
  pending_.clear();
  std::fill(kept_.begin(), kept_.end(), 0);
  ++number_;
  if (!written_) return ZPO_ERR_NONE;
  if (undo || held_) {
    held_ = true;
    return ZPO_ERR_NONE;
  }
  const std::uint8_t cleared[kHeaderSize] = {};
  if (ZPO_ERR err = WriteAt(0, cleared, kHeaderSize)) {
    held_ = true;  // the statement may or may not be undone: nothing may follow it
    return err;
  }
  written_ = false;
  end_ = kHeaderSize;
  return ZPO_ERR_NONE;
}

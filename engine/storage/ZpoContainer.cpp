// The database file container and its block allocator.
#include "engine/storage/ZpoContainer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <queue>

#include "base/Bytes.h"

using namespace base::bytes;

namespace {

// File header offsets; every field is little-endian except the type, which keeps its characters
// in reading order.
constexpr std::size_t kMagicAt = 0;
constexpr std::size_t kVersionAt = 4;
constexpr std::size_t kCreatorAt = 8;
constexpr std::size_t kTypeAt = 12;
constexpr std::size_t kRecordCapacityAt = 16;
constexpr std::size_t kBlockCapacityAt = 18;
constexpr std::size_t kRecordCountAt = 20;
constexpr std::size_t kUsedBlocksAt = 22;
constexpr std::size_t kRecordTableAt = 24;
constexpr std::size_t kBlockTableAt = 28;
constexpr std::size_t kDataAt = 32;
constexpr std::size_t kBlockSizeAt = 36;

constexpr std::uint64_t kLargestOffset = 0xFFFFFFFFu;

std::uint32_t BlockTableOffsetFor(std::uint16_t recordCapacity) {
  return ZpoContainer::kHeaderSize + ZpoContainer::kEntrySize * recordCapacity;
}
std::uint32_t DataOffsetFor(std::uint16_t recordCapacity, std::uint16_t blockCapacity) {
  return BlockTableOffsetFor(recordCapacity) + ZpoContainer::kOwnerSize * blockCapacity;
}

}  // namespace

// ---- creating and opening ----

ZPO_ERR ZpoContainer::Create(ZPO_KIND kind, std::uint16_t volume, const char* path, std::uint32_t creator,
                             std::uint32_t type, const ZPO_DBSIZES& sizes) {
  std::uint8_t header[kHeaderSize] = {};
  std::memcpy(header + kMagicAt, "KWZT", 4);
  PutU32LE(header + kVersionAt, kVersion);
  PutU32LE(header + kCreatorAt, creator);
  PutU32BE(header + kTypeAt, type);
  PutU16LE(header + kRecordCapacityAt, sizes.recordCapacity);
  PutU16LE(header + kBlockCapacityAt, sizes.blockCapacity);
  PutU32LE(header + kRecordTableAt, kHeaderSize);
  PutU32LE(header + kBlockTableAt, BlockTableOffsetFor(sizes.recordCapacity));
  PutU32LE(header + kDataAt, DataOffsetFor(sizes.recordCapacity, sizes.blockCapacity));
  PutU16LE(header + kBlockSizeAt, sizes.blockSize);

  const std::size_t tableBytes =
      std::max<std::size_t>(kEntrySize * sizes.recordCapacity, kOwnerSize * sizes.blockCapacity);
  std::unique_ptr<std::uint8_t[]> zeros(new (std::nothrow) std::uint8_t[tableBytes + 1]());
  if (!zeros) return ZPO_ERR_NO_MEMORY;

  // A journal left beside the name belongs to the file this one replaces.
  if (ZpoJournal::Discard(kind, volume, path) != ZPO_ERR_NONE) return ZPO_ERR_FAILED;
  if (zpoFileCreate(kind, volume, path) != ZPO_ERR_NONE) return ZPO_ERR_FAILED;
  ZpoFileRef file;
  if (zpoFileOpen(kind, volume, path, &file) != ZPO_ERR_NONE) return ZPO_ERR_FAILED;
  ZpoContainer container(kind, file);  // closes the file on every way out
  std::memcpy(container.header_, header, kHeaderSize);
  if (container.WriteAt(0, header, kHeaderSize) != ZPO_ERR_NONE ||
      container.WriteAt(kHeaderSize, zeros.get(), kEntrySize * sizes.recordCapacity) != ZPO_ERR_NONE ||
      container.WriteAt(BlockTableOffsetFor(sizes.recordCapacity), zeros.get(),
                        kOwnerSize * sizes.blockCapacity) != ZPO_ERR_NONE) {
    return ZPO_ERR_FAILED;
  }
  return ZPO_ERR_NONE;
}

// Opens the file and reads its header, which must carry the one version this format has.
ZPO_ERR ZpoContainer::OpenHeader(ZPO_KIND kind, std::uint16_t volume, const char* path,
                                 std::unique_ptr<ZpoContainer>* opened, std::string* refusal) {
  ZpoFileRef file;
  if (zpoFileOpen(kind, volume, path, &file) != ZPO_ERR_NONE) return ZPO_ERR_FAILED;
  // A statement a stopped process left unfinished is undone before anything is read.
  if (ZPO_ERR err = ZpoJournal::Recover(kind, volume, path, file, refusal)) {
    (void)zpoFileClose(kind, file);  // the failed undo is the error reported
    return err;
  }
  std::unique_ptr<ZpoContainer> container(new (std::nothrow) ZpoContainer(kind, file));
  if (!container) {
    (void)zpoFileClose(kind, file);  // only read so far; the missing memory is the error reported
    return ZPO_ERR_NO_MEMORY;
  }
  if (ZPO_ERR err = container->ReadAt(0, container->header_, kHeaderSize)) return err;
  if (GetU32LE(container->header_ + kVersionAt) != kVersion) return ZPO_ERR_FAILED;
  *opened = std::move(container);
  return ZPO_ERR_NONE;
}

ZPO_ERR ZpoContainer::ReadSizes(ZPO_KIND kind, std::uint16_t volume, const char* path, ZPO_DBSIZES* sizes,
                                std::string* refusal) {
  std::unique_ptr<ZpoContainer> container;
  if (ZPO_ERR err = OpenHeader(kind, volume, path, &container, refusal)) return err;
  return container->GetSizes(sizes);
}

ZPO_ERR ZpoContainer::Open(ZPO_KIND kind, std::uint16_t volume, const char* path,
                           std::unique_ptr<ZpoContainer>* opened, std::string* refusal) {
  std::unique_ptr<ZpoContainer> container;
  if (ZPO_ERR err = OpenHeader(kind, volume, path, &container, refusal)) return err;
  if (ZPO_ERR err = container->CheckHeader()) return err;
  if (kind == ZPO_KIND_DESKTOP) {
    if (ZPO_ERR err = container->MapFile()) return err;
  }
  if (ZPO_ERR err = container->CheckTables()) return err;
  // The header and both tables name the file in each statement's journal.
  if (ZPO_ERR err = ZpoJournal::Make(kind, volume, path, container->file_, container->DataOffset(), &container->journal_)) {
    return err;
  }
  *opened = std::move(container);
  return ZPO_ERR_NONE;
}

// Every write has gone to the file by now; a destructor has no one to tell of a failed close.
// Statements still open end with the file, as their changes are all made; a broken container
// leaves its statement to the next open to undo.
ZpoContainer::~ZpoContainer() {
  while (journal_ && journal_->InStatement()) (void)EndStatement();
  journal_.reset();
  zpoFileUnmap(&map_);
  (void)zpoFileClose(kind_, file_);
}

// A header that does not describe a container of its own capacities, or a file too short for its
// used blocks, is damaged: refusing it here keeps every later index inside the tables (invariant
// C1 in docs/file-format.md).
ZPO_ERR ZpoContainer::CheckHeader() {
  if (BlockSize() == 0 || RecordCount() > RecordCapacity() || UsedBlocks() > BlockCapacity() ||
      GetU32LE(header_ + kRecordTableAt) != kHeaderSize ||
      GetU32LE(header_ + kBlockTableAt) != BlockTableOffsetFor(RecordCapacity()) ||
      GetU32LE(header_ + kDataAt) != DataOffsetFor(RecordCapacity(), BlockCapacity())) {
    return ZPO_ERR_FAILED;
  }
  const std::uint64_t end = BlockOffset(UsedBlocks() + 1u);
  if (end > kLargestOffset + 1) return ZPO_ERR_FAILED;
  std::uint8_t lastByte;
  return ReadAt(end - 1, &lastByte, 1);
}

ZPO_ERR ZpoContainer::LoadTables(std::vector<Entry>* entries, std::vector<std::uint16_t>* owners) {
  std::unique_ptr<std::uint8_t[]> raw;
  try {
    entries->resize(RecordCapacity());
    owners->resize(BlockCapacity());
    raw.reset(new std::uint8_t[std::max<std::size_t>(kEntrySize * RecordCapacity(),
                                                     kOwnerSize * BlockCapacity()) + 1]);
  } catch (const std::bad_alloc&) {
    return ZPO_ERR_NO_MEMORY;
  }
  if (ZPO_ERR err = ReadAt(RecordTableOffset(), raw.get(), kEntrySize * RecordCapacity())) return err;
  for (std::size_t i = 0; i < entries->size(); ++i) (*entries)[i] = DecodeEntry(raw.get() + kEntrySize * i);
  if (ZPO_ERR err = ReadAt(BlockTableOffset(), raw.get(), kOwnerSize * BlockCapacity())) return err;
  for (std::size_t i = 0; i < owners->size(); ++i) {
    (*owners)[i] = GetU16LE(raw.get() + kOwnerSize * i);
    if ((*owners)[i] > RecordCapacity()) return ZPO_ERR_FAILED;
  }
  return ZPO_ERR_NONE;
}

// Writes go one after another without a journal, so an interrupted step leaves some of them done.
// The steps are ordered so that what an interruption can leave behind is only this, which the
// file is accepted with:
// - blocks within the used blocks that no record's range claims (owner 0, owned by a free entry
//   or a deletion marker, or lying outside their owner's first and last block): an interrupted
//   new record, growth or compaction; the next compaction reclaims them;
// - a record count above the entries in use (a new record's header written before its entry, a
//   removal's entry freed before the header): the count in memory is corrected, and the file's
//   with the next header it takes;
// - an entry with only one of first and last block set (half of the entry written): it holds
//   no blocks;
// - a file longer than its used blocks (an extension the header never counted);
// - a first block that is not the record's own (a compaction's entry written before the moved
//   block's owner): the range reaches below the record's blocks, and compactions keep it so.
// Anything else (a record owning more or fewer blocks in its range than its size needs, a range
// past the used blocks, a last block that is not the record's own, a count below the entries in
// use) would open with a row unreadable or wrong, or become so once a compaction lowers the used
// blocks below the range, and refuses the file (invariants C2 and C3 in docs/file-format.md). Desktop files keep the tables the check reads;
// card files read them this once.
ZPO_ERR ZpoContainer::CheckTables() {
  std::vector<Entry> readEntries;
  std::vector<std::uint16_t> readOwners;
  if (ZPO_ERR err = LoadTables(&readEntries, &readOwners)) return err;
  std::vector<std::uint16_t> owned;
  try {
    owned.assign(RecordCapacity() + 1u, 0);
  } catch (const std::bad_alloc&) {
    return ZPO_ERR_NO_MEMORY;
  }
  const std::uint16_t used = UsedBlocks();
  bool holes = false;
  for (std::uint32_t block = 1; block <= used; ++block) {
    const std::uint16_t owner = readOwners[block - 1];
    if (owner == 0) {
      holes = true;  // the next compaction closes it
      continue;
    }
    const Entry& entry = readEntries[owner - 1];
    if (entry.HoldsBlocks() && entry.first <= block && block <= entry.last) {
      ++owned[owner];
    } else {
      reclaim_ = true;
    }
  }
  std::uint32_t inUse = 0;
  for (std::uint32_t record = 1; record <= RecordCapacity(); ++record) {
    const Entry& entry = readEntries[record - 1];
    if (entry.IsFree()) continue;
    ++inUse;
    if (!entry.HoldsBlocks()) continue;
    if (entry.first > entry.last || entry.last > used || readOwners[entry.last - 1] != record ||
        owned[record] != BlocksFor(entry.size)) {
      return ZPO_ERR_FAILED;
    }
  }
  if (inUse > RecordCount()) return ZPO_ERR_FAILED;
  SetCounts(static_cast<std::uint16_t>(inUse), used);
  noHoles_ = !holes;
  linked_ = false;
  if (kind_ == ZPO_KIND_DESKTOP) {
    entries_ = std::move(readEntries);
    owners_ = std::move(readOwners);
    loaded_ = true;
  }
  return ZPO_ERR_NONE;
}

// ---- header ----

std::uint16_t ZpoContainer::RecordCapacity() const { return GetU16LE(header_ + kRecordCapacityAt); }
std::uint16_t ZpoContainer::BlockCapacity() const { return GetU16LE(header_ + kBlockCapacityAt); }
std::uint16_t ZpoContainer::RecordCount() const { return GetU16LE(header_ + kRecordCountAt); }
std::uint16_t ZpoContainer::UsedBlocks() const { return GetU16LE(header_ + kUsedBlocksAt); }
std::uint16_t ZpoContainer::BlockSize() const { return GetU16LE(header_ + kBlockSizeAt); }
std::uint32_t ZpoContainer::BlockTableOffset() const { return BlockTableOffsetFor(RecordCapacity()); }
std::uint32_t ZpoContainer::DataOffset() const { return DataOffsetFor(RecordCapacity(), BlockCapacity()); }

std::uint64_t ZpoContainer::BlockOffset(std::uint32_t block) const {
  return DataOffset() + static_cast<std::uint64_t>(block - 1) * BlockSize();
}

std::uint16_t ZpoContainer::BlocksFor(std::uint16_t size) const {
  return static_cast<std::uint16_t>(std::max(1, (size + BlockSize() - 1) / BlockSize()));
}

void ZpoContainer::SetCounts(std::uint16_t recordCount, std::uint16_t usedBlocks) {
  PutU16LE(header_ + kRecordCountAt, recordCount);
  PutU16LE(header_ + kUsedBlocksAt, usedBlocks);
}

ZPO_ERR ZpoContainer::WriteHeader() { return WriteTable(0, header_, kHeaderSize); }

// ---- file access ----

// A transfer that moves fewer bytes than asked is a failure like any other.
ZPO_ERR ZpoContainer::MoveAt(std::uint64_t offset, std::uint32_t length, void* into, const void* from) {
  if (offset + length > kLargestOffset + 1) return ZPO_ERR_FAILED;
  std::uint32_t done = 0;
  if (zpoFileSeek(kind_, file_, static_cast<std::uint32_t>(offset)) != ZPO_ERR_NONE) return ZPO_ERR_FAILED;
  const ZPO_ERR err = into ? zpoFileRead(kind_, file_, length, into, &done)
                           : zpoFileWrite(kind_, file_, length, from, &done);
  return err == ZPO_ERR_NONE && done == length ? ZPO_ERR_NONE : ZPO_ERR_FAILED;
}

// A read past the end of a mapped file fails, as the short read from the file would.
ZPO_ERR ZpoContainer::ReadAt(std::uint64_t offset, void* buffer, std::uint32_t length) {
  if (!Mapped()) return MoveAt(offset, length, buffer, nullptr);
  if (offset + length > length_) return ZPO_ERR_FAILED;
  if (length) std::memcpy(buffer, map_.view + offset, length);
  return ZPO_ERR_NONE;
}

ZPO_ERR ZpoContainer::PutAt(std::uint64_t offset, const void* buffer, std::uint32_t length) {
  if (!Mapped()) return MoveAt(offset, length, nullptr, buffer);
  if (offset + length > length_) return ZPO_ERR_FAILED;
  std::uint32_t done = 0;
  return zpoFileWriteMapped(map_, offset, length, buffer, &done) == ZPO_ERR_NONE && done == length ? ZPO_ERR_NONE
                                                                                                   : ZPO_ERR_FAILED;
}

ZPO_ERR ZpoContainer::WriteAt(std::uint64_t offset, const void* buffer, std::uint32_t length) {
  if (ZPO_ERR err = KeepOldBytes(offset, length)) return err;
  return WriteKept(offset, buffer, length);
}

ZPO_ERR ZpoContainer::WriteKept(std::uint64_t offset, const void* buffer, std::uint32_t length) {
  // A mapped file is lengthened first, as writing to a file does.
  if (Mapped() && offset + length > length_) {
    if (ZPO_ERR err = SetLength(offset + length)) return err;
  }
  if (ZPO_ERR err = FlushJournal()) return err;
  NoteFileChange();
  return PutAt(offset, buffer, length);
}

ZPO_ERR ZpoContainer::WriteTable(std::uint64_t offset, const void* buffer, std::uint32_t length) {
  const ZPO_ERR result = WriteAt(offset, buffer, length);
  if (result != ZPO_ERR_NONE) broken_ = true;
  return result;
}

ZPO_ERR ZpoContainer::SetLength(std::uint64_t length) {
  if (length > kLargestOffset) return ZPO_ERR_FAILED;
  // Whatever a cut takes off below the statement's starting length is kept (the journal clamps).
  if (ZPO_ERR err = KeepOldBytes(length, kLargestOffset + 1 - length)) return err;
  if (ZPO_ERR err = FlushJournal(true)) return err;
  NoteFileChange();
  ZPO_ERR result =
      zpoFileResize(kind_, file_, static_cast<std::uint32_t>(length)) == ZPO_ERR_NONE ? ZPO_ERR_NONE : ZPO_ERR_FAILED;
  if (result == ZPO_ERR_NONE && Mapped()) {
    timeMoved_ = true;
    length_ = length;
    if (length > map_.size) result = MapFile(length);
  }
  if (result != ZPO_ERR_NONE) broken_ = true;
  return result;
}

std::uint64_t ZpoContainer::FileLength() const { return Mapped() ? length_ : BlockOffset(UsedBlocks() + 1u); }

void ZpoContainer::BeginStatement() {
  if (!journal_) return;
  if (!journal_->InStatement()) startHash_ = wholeHash_;
  journal_->Begin(FileLength());
}

// The whole file's checksum after a statement, from the units it changed: each kept unit and
// each unit its length change reaches leaves the sum with its old bytes and enters it with its
// new ones.
void ZpoContainer::UpdateWholeHash() {
  if (!hashed_) return;
  constexpr std::uint32_t kUnit = ZpoJournal::kHashUnit;
  const std::uint64_t start = journal_->StartLength();
  const std::uint64_t now = length_;
  const auto unitLength = [](std::uint64_t unit, std::uint64_t length) -> std::uint32_t {
    const std::uint64_t at = unit * kUnit;
    return at >= length ? 0 : static_cast<std::uint32_t>(std::min<std::uint64_t>(kUnit, length - at));
  };
  const std::uint64_t units = (now + kUnit - 1) / kUnit;
  try {
    if (unitHashes_.size() < units) unitHashes_.resize(units, 0);
  } catch (const std::bad_alloc&) {
    hashed_ = false;  // the next statement that changes the file sums it whole
    return;
  }
  // The kept units' old bytes were summed as the journal kept them; their new bytes are summed
  // here (a unit at or past the new length holds none). The whole ones are gathered across the
  // records, which are mostly a few units each, and hashed a batch at a time.
  std::uint64_t hash = startHash_ - journal_->KeptHash();
  constexpr std::size_t kBatch = 256;
  std::uint64_t batch[kBatch];
  std::size_t batched = 0;
  const auto hashBatch = [&] {
    hash += ZpoJournal::ListedUnitsHash(map_.view, batch, batched, unitHashes_.data());
    batched = 0;
  };
  // The visitor never fails, so neither does the walk.
  (void)journal_->EachRecord([&](std::uint64_t offset, const std::uint8_t*, std::uint32_t length) {
    std::uint64_t unit = offset / kUnit;
    std::uint64_t stop = (std::min(offset + length, now) + kUnit - 1) / kUnit;
    if (unit < stop && stop * kUnit > now) {  // the file's last unit, short
      --stop;
      unitHashes_[stop] = ZpoJournal::UnitHash(stop, map_.view + stop * kUnit, unitLength(stop, now));
      hash += unitHashes_[stop];
    }
    while (unit < stop) {
      if (batched == kBatch) hashBatch();
      const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(stop - unit, kBatch - batched));
      for (std::size_t i = 0; i < take; ++i) batch[batched + i] = unit + i;
      batched += take;
      unit += take;
    }
    return ZPO_ERR_NONE;
  });
  hashBatch();
  // The units the length change reaches that no write changed below the old length.
  const std::uint64_t to = (std::max(start, now) + kUnit - 1) / kUnit;
  for (std::uint64_t unit = std::min(start, now) / kUnit; unit < to; ++unit) {
    if (journal_->Kept(unit)) continue;
    if (unitLength(unit, start)) hash -= unitHashes_[unit];
    if (const std::uint32_t length = unitLength(unit, now)) {
      unitHashes_[unit] = ZpoJournal::UnitHash(unit, map_.view + unit * kUnit, length);
      hash += unitHashes_[unit];
    }
  }
  unitHashes_.resize(units);
  wholeHash_ = hash;
  // Checked builds compare the sum with a fresh one, for files small enough to do it at every
  // statement.
#ifndef NDEBUG
  if (now <= (1u << 20) && hash != ZpoJournal::WholeHash(map_.view, now)) std::abort();
#endif
}

ZPO_ERR ZpoContainer::EndStatement(bool undo, bool* undone) {
  if (undone) *undone = false;
  if (!journal_ || !journal_->InStatement()) return ZPO_ERR_NONE;
  if (!journal_->Outermost()) return journal_->End();
  if (!broken_ && !undo) {
    if (SettleCompaction() == ZPO_ERR_NONE && MarkWritten() == ZPO_ERR_NONE) {
      UpdateWholeHash();
      if (journal_->End() == ZPO_ERR_NONE) {
        fileChanged_ = false;
        timeMoved_ = false;
        return ZPO_ERR_NONE;
      }
      hashed_ = false;  // the units' checksums are the statement's, which is undone below
    }
    wholeHash_ = startHash_;  // the statement is undone below
  }
  // A statement that failed, or whose changes could not all be made or made permanent, is
  // undone at once, so that the open file answers as before it and takes the next statement.
  const bool asked = undo && !broken_;
  if (undone) *undone = true;
  if (ZPO_ERR err = UndoStatement()) return err;
  return asked ? ZPO_ERR_NONE : ZPO_ERR_FAILED;
}

ZPO_ERR ZpoContainer::MarkWritten() {
  if (!fileChanged_ || !Mapped() || timeMoved_) return ZPO_ERR_NONE;
  return zpoFileMarkWritten(kind_, file_) == ZPO_ERR_NONE ? ZPO_ERR_NONE : ZPO_ERR_FAILED;
}

ZPO_ERR ZpoContainer::UndoStatement() {
  const std::uint64_t start = journal_->StartLength();
  // The file took only what followed the journal's writes of the old bytes: if it cannot take
  // them back, the side file keeps them for the next open, and nothing may follow meanwhile. Its
  // length comes back first, so that the old bytes of a cut land inside the file.
  if (fileChanged_) {
    ZPO_ERR err = zpoFileResize(kind_, file_, static_cast<std::uint32_t>(start)) == ZPO_ERR_NONE ? ZPO_ERR_NONE
                                                                                               : ZPO_ERR_FAILED;
    if (err == ZPO_ERR_NONE && Mapped()) {
      length_ = start;
      if (start > map_.size) err = MapFile(start);
    }
    if (err == ZPO_ERR_NONE) {
      err = journal_->EachKept([this](std::uint64_t offset, const std::uint8_t* bytes, std::uint32_t length) {
        return PutAt(offset, bytes, length);
      });
    }
    if (err != ZPO_ERR_NONE) {
      journal_->Hold();
      broken_ = true;
      hashed_ = false;  // the file is neither as before nor as after the statement
      return ZPO_ERR_FAILED;
    }
  }
  fileChanged_ = false;
  timeMoved_ = false;
  wholeHash_ = startHash_;
  if (journal_->EndUndone() != ZPO_ERR_NONE) {
    journal_->Hold();
    broken_ = true;
    return ZPO_ERR_FAILED;
  }
  return Reload();
}

// Everything the container knows of the file, learnt again as the open learns it.
ZPO_ERR ZpoContainer::Reload() {
  broken_ = true;
  reclaim_ = false;
  loaded_ = false;
  firstFree_ = 1;
  DropDeferredCompaction();
  for (BlockCache& slot : blockCache_) slot = BlockCache{};
  nextCacheSlot_ = 0;
  NoteChangeOfAll();
  if (kind_ == ZPO_KIND_DESKTOP) {
    // A map that could not follow the file's length is made again.
    if (ZPO_ERR err = Mapped() ? zpoFileLength(kind_, file_, &length_) : MapFile()) {
      zpoFileUnmap(&map_);
      return err == ZPO_ERR_NO_MEMORY ? err : ZPO_ERR_FAILED;
    }
  }
  if (ZPO_ERR err = ReadAt(0, header_, kHeaderSize)) return err;
  if (ZPO_ERR err = CheckHeader()) return err;
  if (ZPO_ERR err = CheckTables()) return err;
  broken_ = false;
  return ZPO_ERR_NONE;
}

// The journal is ahead of the file (invariant J1 in docs/file-format.md).
ZPO_ERR ZpoContainer::KeepOldBytes(std::uint64_t offset, std::uint64_t length) {
  const ZpoJournal::Range range{offset, length};
  return KeepOldRanges(&range, 1);
}

ZPO_ERR ZpoContainer::KeepOldRanges(const ZpoJournal::Range* ranges, std::size_t count) {
  if (!journal_) return ZPO_ERR_NONE;
  if (Mapped() && journal_->InStatement() && !journal_->Identified()) {
    if (!hashed_) {
      try {
        unitHashes_.resize((length_ + ZpoJournal::kHashUnit - 1) / ZpoJournal::kHashUnit);
      } catch (const std::bad_alloc&) {
        broken_ = true;
        return ZPO_ERR_NO_MEMORY;
      }
      wholeHash_ = ZpoJournal::UnitsHash(0, map_.view, length_, unitHashes_.data());
      hashed_ = true;
      // A file that is being changed has its pages made writable in one call now: a page read
      // before its first write would otherwise take a fault of its own at that write, and on a
      // large file those faults cost more than the statements' own work.
      zpoFilePrepareWrites(map_, length_);
    }
    startHash_ = wholeHash_;
    journal_->Identify(wholeHash_);
  }
  const ZPO_ERR err =
      Mapped() ? journal_->KeepMapped(ranges, count, map_.view, length_,
                                      hashed_ && journal_->Identified() ? unitHashes_.data() : nullptr)
               : journal_->Keep(ranges, count,
                                [this](std::uint64_t at, void* into, std::uint32_t size) { return ReadAt(at, into, size); });
  if (err != ZPO_ERR_NONE) broken_ = true;
  return err;
}

ZPO_ERR ZpoContainer::FlushJournal(bool always) {
  if (!journal_) return ZPO_ERR_NONE;
  const ZPO_ERR err = journal_->Flush(always);
  if (err != ZPO_ERR_NONE) broken_ = true;
  return err;
}

ZPO_ERR ZpoContainer::MapFile(std::uint64_t atLeast) {
  zpoFileUnmap(&map_);
  hashed_ = false;
  if (zpoFileLength(kind_, file_, &length_) != ZPO_ERR_NONE) return ZPO_ERR_FAILED;
  const std::uint64_t capacityEnd = BlockOffset(BlockCapacity() + 1u);
  const std::uint64_t size = std::min(std::max({length_, capacityEnd, atLeast}), kLargestOffset + 1);
  if (ZPO_ERR err = zpoFileMap(kind_, file_, size, &map_)) return err == ZPO_ERR_NO_MEMORY ? err : ZPO_ERR_FAILED;
  return ZPO_ERR_NONE;
}

// ---- tables ----

ZpoContainer::Entry ZpoContainer::DecodeEntry(const std::uint8_t* raw) {
  return {GetU16LE(raw), GetU16LE(raw + 2), GetU16LE(raw + 4), GetU16LE(raw + 6)};
}

// Every record operation starts here, so a container whose tables failed to be written answers
// them all with a failure.
ZPO_ERR ZpoContainer::ReadRawEntry(std::uint16_t record, Entry* entry) {
  if (broken_) return ZPO_ERR_FAILED;
  if (record == 0 || record > RecordCapacity()) return ZPO_ERR_PARAM_RANGE;
  if (loaded_) {
    *entry = entries_[record - 1];
    return ZPO_ERR_NONE;
  }
  std::uint8_t raw[kEntrySize];
  if (ZPO_ERR err = ReadAt(RecordTableOffset() + kEntrySize * (record - 1u), raw, kEntrySize)) return err;
  *entry = DecodeEntry(raw);
  return ZPO_ERR_NONE;
}

ZPO_ERR ZpoContainer::ReadEntry(std::uint16_t record, Entry* entry) {
  if (ZPO_ERR err = ReadRawEntry(record, entry)) return err;
  if (entry->IsFree()) return ZPO_ERR_NOT_FOUND;
  if (entry->HoldsBlocks() && (entry->first > entry->last || entry->last > UsedBlocks())) return ZPO_ERR_FAILED;
  return ZPO_ERR_NONE;
}

ZPO_ERR ZpoContainer::WriteEntry(std::uint16_t record, const Entry& entry) {
  ForgetBlocks(record);
  if (loaded_) entries_[record - 1] = entry;
  if (entry.IsFree()) firstFree_ = std::min<std::uint32_t>(firstFree_, record);
  std::uint8_t raw[kEntrySize];
  PutU16LE(raw, entry.size);
  PutU16LE(raw + 2, entry.first);
  PutU16LE(raw + 4, entry.last);
  PutU16LE(raw + 6, entry.attr);
  return WriteTable(RecordTableOffset() + kEntrySize * (record - 1u), raw, kEntrySize);
}

ZPO_ERR ZpoContainer::ReadOwners(std::uint16_t firstBlock, std::uint16_t count,
                                 std::vector<std::uint16_t>* owners) {
  try {
    owners->resize(count);
  } catch (const std::bad_alloc&) {
    return ZPO_ERR_FAILED;
  }
  if (count == 0) return ZPO_ERR_NONE;
  if (loaded_) {
    std::copy_n(owners_.begin() + (firstBlock - 1), count, owners->begin());
    return ZPO_ERR_NONE;
  }
  std::vector<std::uint8_t> raw(kOwnerSize * count);
  if (ZPO_ERR err = ReadAt(BlockTableOffset() + kOwnerSize * (firstBlock - 1u), raw.data(), kOwnerSize * count)) {
    return err;
  }
  for (std::uint16_t i = 0; i < count; ++i) {
    (*owners)[i] = GetU16LE(raw.data() + kOwnerSize * i);
    if ((*owners)[i] > RecordCapacity()) return ZPO_ERR_FAILED;
  }
  return ZPO_ERR_NONE;
}

ZPO_ERR ZpoContainer::WriteOwners(std::uint16_t firstBlock, const std::uint16_t* owners, std::uint16_t count) {
  if (count == 0) return ZPO_ERR_NONE;
  // Owners changed in place were forgotten where they changed (see CloseHoles).
  if (loaded_ && owners != owners_.data() + (firstBlock - 1)) {
    for (std::uint16_t i = 0; i < count; ++i) {
      std::uint16_t& held = owners_[firstBlock - 1u + i];
      if (held == owners[i]) continue;
      ForgetBlocks(held);
      ForgetBlocks(owners[i]);
      held = owners[i];
      linked_ = false;
    }
  }
  std::vector<std::uint8_t> raw(kOwnerSize * count);
  for (std::uint16_t i = 0; i < count; ++i) PutU16LE(raw.data() + kOwnerSize * i, owners[i]);
  return WriteTable(BlockTableOffset() + kOwnerSize * (firstBlock - 1u), raw.data(), kOwnerSize * count);
}

void ZpoContainer::RememberBlocks(std::uint16_t record, const std::vector<std::uint16_t>& blocks) {
  // The record's own slot or an empty one before the oldest: a statement that changes a list's
  // size remembers it again at once, and must not push out the other lists it works on.
  BlockCache* slot = nullptr;
  for (BlockCache& candidate : blockCache_) {
    if (candidate.record == record) slot = &candidate;
  }
  for (BlockCache& candidate : blockCache_) {
    if (!slot && candidate.record == 0) slot = &candidate;
  }
  if (!slot) slot = &blockCache_[nextCacheSlot_++ % blockCache_.size()];
  slot->record = record;
  slot->blocks.assign(blocks.begin(), blocks.end());
}

void ZpoContainer::ForgetBlocks(std::uint16_t record) {
  for (BlockCache& slot : blockCache_) {
    if (slot.record == record) slot.record = 0;
  }
}

ZPO_ERR ZpoContainer::SetOwners(std::uint16_t firstBlock, std::uint16_t count, std::uint16_t owner) {
  const std::vector<std::uint16_t> same(count, owner);
  return WriteOwners(firstBlock, same.data(), count);
}

ZPO_ERR ZpoContainer::OwnedBlocks(std::uint16_t record, const Entry& entry, std::vector<std::uint16_t>* blocks) {
  blocks->clear();
  if (!entry.HoldsBlocks()) return ZPO_ERR_NONE;  // a deletion marker owns none
  const std::uint16_t count = static_cast<std::uint16_t>(entry.last - entry.first + 1);
  // A record whose range spans many blocks (a table's record-id list spans nearly the whole file)
  // is read and written by every statement: its blocks are kept until they change.
  const bool cached = loaded_ && count >= kCachedSpan;
  const BlockCache* hit = nullptr;
  if (cached) {
    for (const BlockCache& slot : blockCache_) {
      if (slot.record == record) hit = &slot;
    }
  }
#ifdef NDEBUG
  if (hit) {
    blocks->assign(hit->blocks.begin(), hit->blocks.end());
    return ZPO_ERR_NONE;
  }
#endif
  // A desktop file's owners are in memory already: walk them where they are, since every record
  // read comes through here.
  const std::uint16_t* owners = nullptr;
  if (loaded_) {
    owners = owners_.data() + (entry.first - 1);
  } else {
    if (ZPO_ERR err = ReadOwners(entry.first, count, &ownerScratch_)) return err;
    owners = ownerScratch_.data();
  }
  for (std::uint16_t i = 0; i < count; ++i) {
    if (owners[i] == record) blocks->push_back(static_cast<std::uint16_t>(entry.first + i));
  }
  if (blocks->size() != BlocksFor(entry.size)) return ZPO_ERR_FAILED;
  // Checked builds walk the owners every time and stop on a kept list that went stale.
  if (hit && hit->blocks != *blocks) std::abort();
  if (cached && !hit) RememberBlocks(record, *blocks);
  return ZPO_ERR_NONE;
}

// Moves bytes [offset, offset + length) of a record between its blocks and the caller. A record
// without blocks (a deletion marker) reads as zeros and ignores writes.
ZPO_ERR ZpoContainer::Transfer(std::uint16_t record, const Entry& entry, std::uint16_t offset,
                               std::uint16_t length, std::uint8_t* into, const std::uint8_t* from) {
  if (!ZpoRangeFits(entry.size, offset, length)) return ZPO_ERR_PARAM_RANGE;
  if (ZPO_ERR err = PlaceMovedBlocks()) return err;
  // A read of a mapped record that owns every block of its short range (a row, mostly: the key
  // search reads a few bytes of many) is one copy, without listing its blocks.
  if (into && Mapped() && loaded_ && entry.HoldsBlocks() && entry.last >= entry.first) {
    const std::uint32_t span = entry.last - entry.first + 1u;
    if (span < kCachedSpan && span == BlocksFor(entry.size)) {
      const std::uint16_t* owners = owners_.data() + (entry.first - 1);
      std::uint32_t owned = 0;
      while (owned < span && owners[owned] == record) ++owned;
      if (owned == span) {
        return ReadAt(DataOffset() + static_cast<std::uint64_t>(entry.first - 1u) * BlockSize() + offset, into, length);
      }
    }
  }
  std::vector<std::uint16_t>& blocks = blockScratch_;
  if (ZPO_ERR err = OwnedBlocks(record, entry, &blocks)) return err;
  if (blocks.empty()) {
    if (into && length) std::memset(into, 0, length);
    return ZPO_ERR_NONE;
  }
  const std::uint32_t blockSize = BlockSize();
  const std::uint64_t data = DataOffset();
  const std::uint32_t end = static_cast<std::uint32_t>(offset) + length;
  // Calls `move` with each piece: the file offset, the offset in the caller's bytes, the length.
  const auto eachPiece = [&](const auto& move) -> ZPO_ERR {
    std::uint32_t at = offset;
    // The record's block that `at` lies in, and where in it: every piece but the first starts a
    // block.
    std::uint32_t index = offset / blockSize;
    std::uint32_t within = offset % blockSize;
    while (at < end) {
      // Blocks that follow each other in the file move in one transfer.
      std::uint32_t last = index;
      while ((last + 1) * blockSize < end && blocks[last + 1] == blocks[last] + 1) ++last;
      const std::uint32_t piece = std::min((last + 1) * blockSize, end) - at;
      const std::uint64_t fileAt = data + static_cast<std::uint64_t>(blocks[index] - 1u) * blockSize + within;
      if (ZPO_ERR err = move(fileAt, at - offset, piece)) return err;
      at += piece;
      index = last + 1;
      within = 0;
    }
    return ZPO_ERR_NONE;
  };
  if (into) {
    return eachPiece([&](std::uint64_t at, std::uint32_t done, std::uint32_t piece) { return ReadAt(at, into + done, piece); });
  }
  // The old bytes of every piece go to the journal in one write before the first piece changes
  // (a record spread over the file, such as a row list, changes hundreds of pieces at once).
  std::vector<ZpoJournal::Range>& pieces = pieceScratch_;
  pieces.clear();
  std::uint64_t piecesEnd = 0;
  try {
    // The visitor never fails, so neither does the walk.
    (void)eachPiece([&](std::uint64_t at, std::uint32_t, std::uint32_t piece) {
      pieces.push_back({at, piece});
      piecesEnd = std::max(piecesEnd, at + piece);
      return ZPO_ERR_NONE;
    });
  } catch (const std::bad_alloc&) {
    return ZPO_ERR_NO_MEMORY;
  }
  // A write of no bytes keeps nothing and changes nothing.
  if (pieces.empty()) return ZPO_ERR_NONE;
  if (ZPO_ERR err = KeepOldRanges(pieces.data(), pieces.size())) return err;
  if (Mapped() && piecesEnd <= length_) {
    // Every piece lies in the map: the journal's write goes first, then the pieces.
    if (ZPO_ERR err = FlushJournal()) return err;
    NoteFileChange();
    return zpoFileWriteMappedSpans(map_, pieces.data(), pieces.size(), from) == ZPO_ERR_NONE ? ZPO_ERR_NONE
                                                                                             : ZPO_ERR_FAILED;
  }
  std::uint32_t done = 0;
  for (const ZpoJournal::Range& piece : pieces) {
    const auto size = static_cast<std::uint32_t>(piece.length);
    if (ZPO_ERR err = WriteKept(piece.offset, from + done, size)) return err;
    done += size;
  }
  return ZPO_ERR_NONE;
}

ZPO_ERR ZpoContainer::MarkModified(std::uint16_t record, Entry* entry) {
  if (entry->attr & ZPO_ATTR_MODIFIED) return ZPO_ERR_NONE;  // the file says so already
  entry->attr |= ZPO_ATTR_MODIFIED;
  return WriteEntry(record, *entry);
}

ZPO_ERR ZpoContainer::KeepTableBytes(std::uint16_t firstBlock, std::uint16_t blocks, std::uint16_t record) {
  if (ZPO_ERR err = KeepOldBytes(0, kHeaderSize)) return err;
  if (ZPO_ERR err = KeepOldBytes(BlockTableOffset() + kOwnerSize * (firstBlock - 1u), kOwnerSize * blocks)) return err;
  return KeepOldBytes(RecordTableOffset() + kEntrySize * (record - 1u), kEntrySize);
}

ZPO_ERR ZpoContainer::Extend(std::uint16_t blocks) {
  return SetLength(BlockOffset(UsedBlocks() + 1u) +
                   static_cast<std::uint64_t>(blocks) * BlockSize());
}

// ---- allocator ----

// The blocks are appended and given their owner while the used blocks do not reach them yet; the
// header then counts them (blocks no record claims until the entry names them, and a record
// count one ahead); the entry, written last, makes the record (invariant C4 in
// docs/file-format.md).
ZPO_ERR ZpoContainer::NewRecord(std::uint16_t size, std::uint16_t hint, std::uint16_t* record) {
  *record = 0;
  const std::uint16_t needed = BlocksFor(size);
  const std::uint16_t used = UsedBlocks();
  if (static_cast<std::uint32_t>(used) + needed > BlockCapacity()) return ZPO_ERR_NO_SPACE;

  // The entry is found before the file grows, so that a refusal leaves the file as it was. No
  // entry below firstFree_ is free, so a search from below starts there.
  const std::uint32_t start = std::max<std::uint32_t>(std::max<std::uint16_t>(hint, 1), firstFree_);
  std::uint16_t taken = 0;
  for (std::uint32_t number = start; number <= RecordCapacity(); ++number) {
    Entry entry;
    if (ZPO_ERR err = ReadRawEntry(static_cast<std::uint16_t>(number), &entry)) return err;
    if (entry.IsFree()) {
      taken = static_cast<std::uint16_t>(number);
      break;
    }
  }
  if (start == firstFree_) firstFree_ = taken ? taken : RecordCapacity() + 1u;
  if (taken == 0) return ZPO_ERR_FAILED;
  // The new blocks go where the compactions before them left the end.
  if (ZPO_ERR err = SettleCompaction()) return err;
  if (ZPO_ERR err = KeepTableBytes(static_cast<std::uint16_t>(used + 1), needed, taken)) return err;
  if (ZPO_ERR err = Extend(needed)) return err;
  if (ZPO_ERR err = SetOwners(static_cast<std::uint16_t>(used + 1), needed, taken)) return err;
  SetCounts(static_cast<std::uint16_t>(RecordCount() + 1), static_cast<std::uint16_t>(used + needed));
  if (ZPO_ERR err = WriteHeader()) return err;
  const Entry made{size, static_cast<std::uint16_t>(used + 1), static_cast<std::uint16_t>(used + needed),
                   ZPO_ATTR_MODIFIED};
  if (ZPO_ERR err = WriteEntry(taken, made)) return err;
  *record = taken;
  return ZPO_ERR_NONE;
}

ZPO_ERR ZpoContainer::UsedOwners(std::vector<std::uint16_t>* scratch, std::vector<std::uint16_t>** owners) {
  if (!loaded_) {
    if (ZPO_ERR err = ReadOwners(1, UsedBlocks(), scratch)) return err;
  }
  *owners = loaded_ ? &owners_ : scratch;
  return ZPO_ERR_NONE;
}

// Keeps the first `keep` blocks the record owns (in ascending order), frees the others, writes
// the entry (which carries the record's new size and attributes) and compacts. Once the entry is
// written the freed blocks lie outside the record's range (or the record holds none): the
// compaction that follows may stop anywhere without costing the record.
ZPO_ERR ZpoContainer::ShedBlocks(std::uint16_t record, Entry entry, std::uint16_t keep) {
  // Desktop files work on the memory copy itself; Compact writes what changed.
  std::vector<std::uint16_t> read;
  std::vector<std::uint16_t>* owners = nullptr;
  if (ZPO_ERR err = UsedOwners(&read, &owners)) return err;

  std::uint16_t kept = 0;
  std::uint16_t lastKept = 0;
  if (entry.HoldsBlocks()) {
    for (std::uint32_t block = entry.first; block <= entry.last && kept < keep; ++block) {
      if ((*owners)[block - 1] != record) continue;
      ++kept;
      lastKept = static_cast<std::uint16_t>(block);
    }
  }
  if (kept < keep) return ZPO_ERR_FAILED;
  std::vector<std::uint16_t>& freed = freedScratch_;
  freed.clear();
  if (entry.HoldsBlocks()) {
    try {
      freed.reserve(entry.last - entry.first + 1u);
    } catch (const std::bad_alloc&) {
      return ZPO_ERR_NO_MEMORY;
    }
    for (std::uint32_t block = kept ? lastKept + 1u : entry.first; block <= entry.last; ++block) {
      if ((*owners)[block - 1] != record) continue;
      (*owners)[block - 1] = 0;
      freed.push_back(static_cast<std::uint16_t>(block));
    }
  }
  if (!freed.empty()) {
    if (ZPO_ERR err = NoteOwnerChange(freed.front(), freed.back())) {
      broken_ = true;  // the memory copy has freed the blocks already
      return err;
    }
  }
  if (keep == 0) entry.first = 0;
  entry.last = lastKept;
  if (ZPO_ERR err = WriteEntry(record, entry)) return err;
  return Compact(*owners, freed);
}

ZPO_ERR ZpoContainer::MakeMarker(std::uint16_t record, Entry entry) {
  if (entry.size == 0) entry.size = 2;
  entry.attr |= ZPO_ATTR_DELETED;
  return ShedBlocks(record, entry, 0);
}

// Writes the owners of `blocks` (ascending, each once) in runs of neighbours.
ZPO_ERR ZpoContainer::WriteOwnerRuns(const std::vector<std::uint16_t>& owners,
                                     const std::vector<std::uint16_t>& blocks) {
  for (std::size_t at = 0; at < blocks.size();) {
    std::size_t end = at + 1;
    while (end < blocks.size() && blocks[end] == blocks[end - 1] + 1) ++end;
    const std::uint16_t first = blocks[at];
    if (ZPO_ERR err = WriteOwners(first, owners.data() + (first - 1), static_cast<std::uint16_t>(end - at))) return err;
    at = end;
  }
  return ZPO_ERR_NONE;
}

// A used block that no record's range claims (left by an interrupted step, found at open) becomes
// a hole, written as one at once, so that no range grows over it and no move treats it as a
// record's block.
ZPO_ERR ZpoContainer::ReclaimOrphans(std::vector<std::uint16_t>& owners) {
  std::vector<std::uint16_t> orphans;
  try {
    for (std::uint32_t block = 1; block <= UsedBlocks(); ++block) {
      const std::uint16_t owner = owners[block - 1];
      if (owner == 0) continue;
      Entry entry;
      if (ZPO_ERR err = ReadRawEntry(owner, &entry)) return err;
      if (entry.HoldsBlocks() && entry.first <= block && block <= entry.last) continue;
      orphans.push_back(static_cast<std::uint16_t>(block));
    }
  } catch (const std::bad_alloc&) {
    return ZPO_ERR_FAILED;
  }
  for (const std::uint16_t block : orphans) {
    owners[block - 1] = 0;
    // An orphan carries no record's bytes, so the blocks' layout must not count it either.
    if (movedLow_ != 0) placedOwners_[block - 1] = 0;
  }
  linked_ = false;
  if (ZPO_ERR err = WriteOwnerRuns(owners, orphans)) return err;
  reclaim_ = false;
  return ZPO_ERR_NONE;
}

ZPO_ERR ZpoContainer::CompactAll() {
  std::vector<std::uint16_t> read;
  std::vector<std::uint16_t>* owners = nullptr;
  if (ZPO_ERR err = UsedOwners(&read, &owners)) return err;
  freedScratch_.clear();
  return Compact(*owners, freedScratch_);
}

// The memory copy of the owners runs ahead of the file here: a compaction that stops leaves the
// container answering failures until the file is opened again. It leaves no hole among the used
// blocks (invariant C4 in docs/file-format.md).
ZPO_ERR ZpoContainer::Compact(std::vector<std::uint16_t>& owners, const std::vector<std::uint16_t>& freed) {
  ZPO_ERR err;
  try {
    err = CloseHoles(owners, freed);
  } catch (const std::bad_alloc&) {
    err = ZPO_ERR_FAILED;
  }
  if (err != ZPO_ERR_NONE) broken_ = true;
  return err;
}

void ZpoContainer::CountHighest(std::uint16_t block, int change) {
  highest_[block] = change > 0;
  for (std::uint32_t at = block; at < highestCount_.size(); at += at & (0u - at)) {
    highestCount_[at] = static_cast<std::uint16_t>(highestCount_[at] + change);
  }
  ownersWithBlocks_ += change;
}

std::uint32_t ZpoContainer::OwnersAbove(std::uint16_t block) const {
  std::uint32_t below = 0;
  for (std::uint32_t at = block; at > 0; at -= at & (0u - at)) below += highestCount_[at];
  return ownersWithBlocks_ - below;
}

ZPO_ERR ZpoContainer::LinkOwners(const std::vector<std::uint16_t>& owners, const std::vector<std::uint16_t>& holes) {
  if (linked_ && loaded_ && ownerBelow_.size() > UsedBlocks()) {
    for (const std::uint16_t hole : holes) {
      const std::uint16_t below = ownerBelow_[hole];
      const std::uint16_t above = ownerAbove_[hole];
      if (highest_[hole]) {
        CountHighest(hole, -1);
        if (below) CountHighest(below, +1);
      }
      if (below) ownerAbove_[below] = above;
      if (above) ownerBelow_[above] = below;
      ownerBelow_[hole] = ownerAbove_[hole] = 0;
    }
    return ZPO_ERR_NONE;
  }
  // Blocks only move down while the links last (a file that grows is linked again), so they
  // span the used blocks and no more, and cost a statement what the file holds, not its capacity.
  // `highest` (by record: its highest block seen so far) is all zero between calls.
  linked_ = false;
  std::vector<std::uint16_t>& highest = highestScratch_;
  if (highest.size() != RecordCapacity() + 1u) highest.assign(RecordCapacity() + 1u, 0);
  const std::uint16_t used = UsedBlocks();
  const std::size_t blocks = used + 1u;
  ownerBelow_.assign(blocks, 0);
  ownerAbove_.assign(blocks, 0);
  highest_.assign(blocks, 0);
  highestCount_.assign(blocks, 0);
  for (std::uint32_t block = 1; block <= used; ++block) {
    const std::uint16_t owner = owners[block - 1];
    if (owner == 0) continue;
    ownerBelow_[block] = highest[owner];
    if (highest[owner] != 0) ownerAbove_[highest[owner]] = static_cast<std::uint16_t>(block);
    highest[owner] = static_cast<std::uint16_t>(block);
  }
  for (std::uint32_t block = 1; block <= used; ++block) highest[owners[block - 1]] = 0;
  ownersWithBlocks_ = 0;
  for (std::uint32_t block = 1; block <= used; ++block) {
    if (owners[block - 1] != 0 && ownerAbove_[block] == 0) {
      highest_[block] = 1;
      highestCount_[block] = static_cast<std::uint16_t>(highestCount_[block] + 1);
      ++ownersWithBlocks_;
    }
  }
  // The tree's sums, built from the marks in one pass.
  for (std::uint32_t at = 1; at < blocks; ++at) {
    const std::uint32_t up = at + (at & (0u - at));
    if (up < blocks) highestCount_[up] = static_cast<std::uint16_t>(highestCount_[up] + highestCount_[at]);
  }
  linked_ = loaded_;
  return ZPO_ERR_NONE;
}

void ZpoContainer::MoveLink(std::uint16_t from, std::uint16_t to) {
  const std::uint16_t below = ownerBelow_[from];
  const std::uint16_t above = ownerAbove_[from];
  ownerBelow_[to] = below;
  ownerAbove_[to] = above;
  if (below) ownerAbove_[below] = to;
  if (above) ownerBelow_[above] = to;
  ownerBelow_[from] = ownerAbove_[from] = 0;
  if (highest_[from]) {
    CountHighest(from, -1);
    CountHighest(to, +1);
  }
}

ZPO_ERR ZpoContainer::NoteOwnerChange(std::uint16_t low, std::uint16_t high) {
  if (!DefersCompaction()) return ZPO_ERR_NONE;
  if (movedLow_ == 0) {
    // The layout the blocks' bytes follow: the owners as they were before this change, which
    // only frees blocks or moves them.
    try {
      placedOwners_.assign(owners_.begin(), owners_.begin() + UsedBlocks());
    } catch (const std::bad_alloc&) {
      return ZPO_ERR_NO_MEMORY;
    }
    movedLow_ = low;
    movedHigh_ = high;
  }
  movedLow_ = std::min(movedLow_, low);
  movedHigh_ = std::max(movedHigh_, high);
  unwrittenLow_ = unwrittenLow_ == 0 ? low : std::min(unwrittenLow_, low);
  unwrittenHigh_ = std::max(unwrittenHigh_, high);
  return ZPO_ERR_NONE;
}

// Each move copies the block into the hole first (nothing reads a hole), then writes the
// owners and the entry it changed (WriteMove). Owners that only became 0 are written together at
// the end, before the header stops counting the blocks above the kept ones. Inside a statement on
// a desktop file the moves are made in memory only, and SettleCompaction writes them (see the top
// of ZpoContainer.h): where a compaction puts each block depends on where the ones before it put
// theirs, so every compaction takes its turn, but without a write, and each move costs a few
// steps.
ZPO_ERR ZpoContainer::CloseHoles(std::vector<std::uint16_t>& owners, const std::vector<std::uint16_t>& freed) {
  const std::vector<std::uint16_t>* holes = nullptr;
  if (ZPO_ERR err = FindHoles(owners, freed, &holes)) return err;
  const bool defer = DefersCompaction();
  const std::uint16_t used = UsedBlocks();
  const auto keep = static_cast<std::uint16_t>(used - holes->size());
  std::vector<std::uint8_t> moving;
  if (!holes->empty()) {
    if (defer) {
      if (ZPO_ERR err = NoteOwnerChange(holes->front(), holes->back())) return err;
    }
    if (ZPO_ERR err = LinkOwners(owners, *holes)) return err;
    if (!defer) moving.resize(BlockSize());
  }
  std::uint32_t top = used;
  auto tail = holes->begin();
  // A move empties a block above its hole: one below the kept end is a hole in its turn.
  std::priority_queue<std::uint16_t, std::vector<std::uint16_t>, std::greater<>> emptiedBelow;
  for (;;) {
    const bool listed = tail != holes->end() && *tail <= keep;
    if (!listed && emptiedBelow.empty()) break;
    std::uint16_t to;
    if (!emptiedBelow.empty() && (!listed || emptiedBelow.top() < *tail)) {
      to = emptiedBelow.top();
      emptiedBelow.pop();
    } else {
      to = *tail++;
    }
    const std::uint16_t from = BlockToFill(owners, to, &top);
    if (from == 0) return ZPO_ERR_FAILED;
    const std::uint16_t owner = owners[from - 1];
    if (!defer) {
      if (ZPO_ERR err = ReadAt(BlockOffset(from), moving.data(), BlockSize())) return err;
      if (ZPO_ERR err = WriteAt(BlockOffset(to), moving.data(), BlockSize())) return err;
    }
    Entry entry;
    if (ZPO_ERR err = ReadRawEntry(owner, &entry)) return err;
    // The block is its owner's lowest above the hole, so the range stays the record's when it
    // reaches down to the hole; a first block that is not the record's own (an earlier
    // compaction stopped between its writes) may lie above the hole even when this block is
    // not the first.
    Entry moved = entry;
    if (to < entry.first) moved.first = to;
    if (entry.last == from) moved.last = to;
    ForgetBlocks(owner);
    owners[to - 1] = owner;
    owners[from - 1] = 0;
    MoveLink(from, to);
    if (defer) {
      // The emptied block is the only hole left: the moves that follow may all be the record's.
      const bool alone = emptiedBelow.empty() && (tail == holes->end() || *tail > keep);
      if (const std::uint16_t next = DeferMove(owners, owner, entry, moved, to, from, keep, alone)) {
        emptiedBelow.push(next);
      }
      continue;
    }
    if (from <= keep) emptiedBelow.push(from);
    if (ZPO_ERR err = WriteMove(owners, owner, entry, moved, to, from)) return err;
  }
#ifndef NDEBUG
  // Checked builds stop on a compaction that left a hole below the kept end or a block above it.
  for (std::uint32_t block = 1; block <= used; ++block) {
    if ((owners[block - 1] == 0) != (block > keep)) std::abort();
  }
#endif
  SetCounts(RecordCount(), keep);
  noHoles_ = true;
  if (defer) {
    compacted_ = true;
    return ZPO_ERR_NONE;
  }
  // The holes above the kept blocks stay holes, which the file may not say yet.
  if (ZPO_ERR err = WriteOwnerRuns(owners, std::vector<std::uint16_t>(tail, holes->end()))) return err;
  if (ZPO_ERR err = WriteHeader()) return err;
  return SetLength(BlockOffset(keep + 1u));
}

// The holes to close: those the caller made, or all of them when the used blocks may hold others
// (an earlier compaction stopped, or orphans the open found, which become holes first).
ZPO_ERR ZpoContainer::FindHoles(std::vector<std::uint16_t>& owners, const std::vector<std::uint16_t>& freed,
                                const std::vector<std::uint16_t>** holes) {
  bool scan = !noHoles_;
  if (reclaim_) {
    if (ZPO_ERR err = ReclaimOrphans(owners)) return err;
    scan = true;
  }
  *holes = &freed;
  if (scan) {
    holeScratch_.clear();
    for (std::uint32_t block = 1; block <= UsedBlocks(); ++block) {
      if (owners[block - 1] == 0) holeScratch_.push_back(static_cast<std::uint16_t>(block));
    }
    *holes = &holeScratch_;
  }
  return ZPO_ERR_NONE;
}

// A block may fill the hole only when it is its owner's lowest above the hole, so that every
// record's blocks keep their order; the highest such block is taken. Walking down from the top,
// it is the first block whose owner has none between the hole and it; walking up from the hole,
// the last owner's first block. Both walks take a step in turn.
std::uint16_t ZpoContainer::BlockToFill(const std::vector<std::uint16_t>& owners, std::uint16_t to,
                                        std::uint32_t* top) {
  while (*top > to && owners[*top - 1] == 0) --*top;
  const std::uint32_t wanted = OwnersAbove(to);
  std::uint32_t chosen = 0;
  std::uint32_t met = 0;
  for (std::uint32_t up = to + 1u, down = *top; wanted != 0 && down > to;) {
    if (owners[up - 1] != 0 && ownerBelow_[up] < to && ++met == wanted) {
      chosen = up;
      break;
    }
    ++up;
    if (owners[down - 1] != 0 && ownerBelow_[down] < to) {
      chosen = down;
      break;
    }
    --down;
  }
#ifndef NDEBUG
  // Checked builds also walk up from the hole to the top, as the rule reads, and stop on another
  // answer.
  std::vector<std::uint8_t> seen(RecordCapacity() + 1u, 0);
  std::uint32_t walked = 0;
  for (std::uint32_t block = to + 1u; block <= UsedBlocks(); ++block) {
    const std::uint16_t owner = owners[block - 1];
    if (owner != 0 && !seen[owner]) {
      seen[owner] = 1;
      walked = block;
    }
  }
  if (walked != chosen) std::abort();
#endif
  return static_cast<std::uint16_t>(chosen);
}

// The move in memory only, to be written when the statement ends; answers the hole the
// compaction goes on with there (0: none below the kept end).
std::uint16_t ZpoContainer::DeferMove(std::vector<std::uint16_t>& owners, std::uint16_t owner, const Entry& entry,
                                      const Entry& moved, std::uint16_t to, std::uint16_t from, std::uint16_t keep,
                                      bool alone) {
  movedHigh_ = std::max(movedHigh_, from);
  unwrittenHigh_ = std::max(unwrittenHigh_, from);
  if (!(moved == entry)) {
    entries_[owner - 1] = moved;
    entriesToWrite_.push_back(owner);
  }
  return from > keep ? 0 : alone ? MoveRun(owners, owner, to, from, keep) : from;
}

// After the block's bytes, the hole's owner, the moved record's entry (when the block was its first
// or last) and the emptied block's owner. The record stays readable between those writes when its
// first block moves and its last does not (the entry first: the hole is not its own yet, so its
// range only widens) and when it has no other block (the hole's owner first: a block below its
// range); otherwise one window remains where the hole and the block both count as its own, which
// the open check refuses.
ZPO_ERR ZpoContainer::WriteMove(const std::vector<std::uint16_t>& owners, std::uint16_t owner, const Entry& entry,
                                const Entry& moved, std::uint16_t to, std::uint16_t from) {
  const bool entryFirst = entry.first == from && entry.last != from;
  if (entryFirst) {
    if (ZPO_ERR err = WriteEntry(owner, moved)) return err;
  }
  if (ZPO_ERR err = WriteOwners(to, &owners[to - 1], 1)) return err;
  if (!entryFirst && !(moved == entry)) {
    if (ZPO_ERR err = WriteEntry(owner, moved)) return err;
  }
  return WriteOwners(from, &owners[from - 1], 1);
}

// With a single hole left (the block just emptied by the record's move), the next move takes the
// record's next block above it as long as every other owner of a block above the hole has one
// below that block: the hole then walks up the record's blocks, each moving down to the one
// below it. Only the ends of that run change the owners (the first emptied block is the record's
// again, the last is empty) and the record's links, so it is made in one step once its length is
// known; the walk looks only at the blocks between the record's. Answers the hole the compaction
// goes on with (0: the run ended above the kept blocks).
std::uint16_t ZpoContainer::MoveRun(std::vector<std::uint16_t>& owners, std::uint16_t owner, std::uint16_t placed,
                                    std::uint16_t hole, std::uint16_t keep) {
  std::uint32_t others = OwnersAbove(hole);  // the record among them, while it has blocks above
  std::uint16_t at = hole;                   // the hole
  std::uint16_t below = placed;              // the record's block below the hole
  std::uint32_t steps = 0;
  std::uint16_t last = 0;                    // the last block the run empties
  for (std::uint16_t next = ownerAbove_[placed]; next != 0 && at <= keep; next = ownerAbove_[next]) {
    std::uint32_t first = 0;   // other owners' lowest blocks above the hole, below `next`
    std::uint32_t passed = 0;  // other owners' highest blocks among them
    for (std::uint32_t block = at + 1u; block < next; ++block) {
      if (owners[block - 1] == 0) continue;
      if (ownerBelow_[block] < at) ++first;
      if (highest_[block]) ++passed;
    }
    if (first + 1 != others) break;
    // `next` moves down into the hole at `at`.
    others -= passed + (ownerAbove_[next] == 0 ? 1 : 0);
    below = at;
    at = next;
    last = next;
    ++steps;
  }
  if (steps == 0) return hole;
#ifndef NDEBUG
  // Checked builds make the run's moves one by one on a copy, by the rule as it reads.
  {
    std::vector<std::uint16_t> check(owners.begin(), owners.begin() + UsedBlocks());
    std::uint16_t walkedHole = hole;
    std::uint16_t expected = ownerAbove_[placed];
    for (std::uint32_t step = 0; step < steps; ++step, expected = ownerAbove_[expected]) {
      std::vector<std::uint8_t> seen(RecordCapacity() + 1u, 0);
      std::uint32_t walked = 0;
      for (std::uint32_t block = walkedHole + 1u; block <= check.size(); ++block) {
        if (check[block - 1] != 0 && !seen[check[block - 1]]) {
          seen[check[block - 1]] = 1;
          walked = block;
        }
      }
      if (walked != expected) std::abort();
      check[walkedHole - 1] = owner;
      check[walked - 1] = 0;
      walkedHole = static_cast<std::uint16_t>(walked);
    }
  }
#endif
  // The record's blocks from `hole` up, without `last`.
  const std::uint16_t lowest = ownerAbove_[placed];
  const std::uint16_t after = ownerAbove_[last];
  owners[hole - 1] = owner;
  owners[last - 1] = 0;
  ownerAbove_[placed] = hole;
  ownerBelow_[hole] = placed;
  ownerAbove_[hole] = steps > 1 ? lowest : after;
  if (steps > 1) ownerBelow_[lowest] = hole;
  ownerAbove_[below] = after;
  if (after != 0) ownerBelow_[after] = below;
  ownerBelow_[last] = ownerAbove_[last] = 0;
  if (highest_[last]) {
    CountHighest(last, -1);
    CountHighest(below, +1);
  }
  if (entries_[owner - 1].last == last) {
    entries_[owner - 1].last = below;
    entriesToWrite_.push_back(owner);
  }
  movedHigh_ = std::max(movedHigh_, last);
  unwrittenHigh_ = std::max(unwrittenHigh_, last);
  return last > keep ? 0 : last;
}

// Every record keeps its blocks in their order through the moves, so the nth block of a record
// among the changed span takes the bytes of its nth block there in the layout placed last; as
// blocks only move down, each takes them from a block at or above it, and placing them from the
// lowest up never overwrites bytes still to be taken.
ZPO_ERR ZpoContainer::PlaceMovedBlocks() {
  if (movedLow_ == 0) return ZPO_ERR_NONE;
  const std::uint16_t low = movedLow_;
  const std::uint16_t high = movedHigh_;
  ZPO_ERR err = ZPO_ERR_NONE;
  // Where each record's blocks in the span lay: a list per record, from the placed owners. The
  // lists are counted out for the records the span holds only, so that a statement's few moves
  // cost what they touch and not the record capacity: `next` (by record) is all zero between
  // calls, and back to zero once the blocks are placed.
  std::vector<std::uint32_t>& next = placeScratch_;
  std::vector<std::uint16_t>& present = presentScratch_;
  std::vector<std::uint16_t>& sources = sourceScratch_;
  try {
    if (next.size() != RecordCapacity() + 1u) next.assign(RecordCapacity() + 1u, 0);
    present.clear();
    for (std::uint32_t block = low; block <= high; ++block) {
      const std::uint16_t owner = placedOwners_[block - 1];
      if (owner != 0 && next[owner]++ == 0) present.push_back(owner);
    }
    std::uint32_t listed = 0;
    for (const std::uint16_t owner : present) listed += std::exchange(next[owner], listed);
    // A record that ran out of blocks in the span finds no block 0 there: a layout the moves
    // cannot have left fails instead of reading past the lists.
    sources.assign(listed + 1u, 0);
    for (std::uint32_t block = low; block <= high; ++block) {
      const std::uint16_t owner = placedOwners_[block - 1];
      if (owner != 0) sources[next[owner]++] = static_cast<std::uint16_t>(block);
    }
    // next[r] points past record r's list; the lists follow each other in the order of `present`.
    listed = 0;
    for (const std::uint16_t owner : present) listed = std::exchange(next[owner], listed);
    const auto sourceOf = [&](std::uint16_t owner) -> std::uint32_t {
      const std::uint32_t at = next[owner];
      return at < sources.size() ? sources[at] : 0;
    };
    std::vector<std::uint8_t> bytes;
    const std::uint32_t blockSize = BlockSize();
    const std::uint16_t top = std::min(high, UsedBlocks());
    for (std::uint32_t block = low; block <= top && err == ZPO_ERR_NONE;) {
      const std::uint16_t owner = owners_[block - 1];
      if (owner == 0) {
        ++block;
        continue;
      }
      const std::uint32_t from = sourceOf(owner);
      ++next[owner];
      if (from == 0) {
        err = ZPO_ERR_FAILED;
        break;
      }
      std::uint32_t run = 1;
      if (from == block) {
        ++block;
        continue;
      }
      // Neighbours whose bytes lie next to each other move in one copy.
      while (block + run <= top) {
        const std::uint16_t neighbour = owners_[block + run - 1];
        if (neighbour == 0 || sourceOf(neighbour) != from + run) break;
        ++next[neighbour];
        ++run;
      }
      bytes.resize(run * blockSize);
      err = ReadAt(BlockOffset(from), bytes.data(), run * blockSize);
      if (err == ZPO_ERR_NONE) err = WriteAt(BlockOffset(block), bytes.data(), run * blockSize);
      block += run;
    }
    for (const std::uint16_t owner : present) next[owner] = 0;
  } catch (const std::bad_alloc&) {
    next.clear();  // no longer known to be zero
    err = ZPO_ERR_FAILED;
  }
  movedLow_ = movedHigh_ = 0;
  if (err != ZPO_ERR_NONE) broken_ = true;
  return err;
}

ZPO_ERR ZpoContainer::SettleCompaction() {
  if (!compacted_ && movedLow_ == 0 && unwrittenLow_ == 0 && entriesToWrite_.empty()) return ZPO_ERR_NONE;
  ZPO_ERR err = PlaceMovedBlocks();
  try {
    // Entries between the listed ones are the file's own: short gaps are written over rather
    // than costing a write of their own.
    std::sort(entriesToWrite_.begin(), entriesToWrite_.end());
    entriesToWrite_.erase(std::unique(entriesToWrite_.begin(), entriesToWrite_.end()), entriesToWrite_.end());
    std::vector<std::uint8_t> raw;
    for (std::size_t at = 0; err == ZPO_ERR_NONE && at < entriesToWrite_.size();) {
      std::size_t end = at + 1;
      while (end < entriesToWrite_.size() && entriesToWrite_[end] - entriesToWrite_[end - 1] <= 8) ++end;
      const std::uint16_t first = entriesToWrite_[at];
      const std::uint32_t count = entriesToWrite_[end - 1] - first + 1u;
      raw.resize(kEntrySize * count);
      for (std::uint32_t i = 0; i < count; ++i) {
        const Entry& entry = entries_[first - 1u + i];
        std::uint8_t* to = raw.data() + kEntrySize * i;
        PutU16LE(to, entry.size);
        PutU16LE(to + 2, entry.first);
        PutU16LE(to + 4, entry.last);
        PutU16LE(to + 6, entry.attr);
      }
      err = WriteTable(RecordTableOffset() + kEntrySize * (first - 1u), raw.data(), kEntrySize * count);
      at = end;
    }
  } catch (const std::bad_alloc&) {
    err = ZPO_ERR_FAILED;
  }
  // The owners of the span, unchanged ones among them, in one write.
  if (err == ZPO_ERR_NONE && unwrittenLow_ != 0) {
    err = WriteOwners(unwrittenLow_, owners_.data() + (unwrittenLow_ - 1),
                      static_cast<std::uint16_t>(unwrittenHigh_ - unwrittenLow_ + 1));
  }
  if (err == ZPO_ERR_NONE && compacted_) {
    err = WriteHeader();
    const std::uint64_t length = BlockOffset(UsedBlocks() + 1u);
    if (err == ZPO_ERR_NONE && length_ != length) err = SetLength(length);
  }
  DropDeferredCompaction();
  if (err != ZPO_ERR_NONE) broken_ = true;
  return err;
}

void ZpoContainer::DropDeferredCompaction() {
  movedLow_ = movedHigh_ = 0;
  unwrittenLow_ = unwrittenHigh_ = 0;
  entriesToWrite_.clear();
  compacted_ = false;
}

ZPO_ERR ZpoContainer::DeleteRecord(std::uint16_t record) {
  Entry entry;
  if (ZPO_ERR err = ReadEntry(record, &entry)) return err;
  return MakeMarker(record, entry);
}

// The entry is freed before the header counts it out: stopped between the two, the file has a
// record count one ahead, which the open corrects.
ZPO_ERR ZpoContainer::RemoveRecord(std::uint16_t record) {
  Entry entry;
  if (ZPO_ERR err = ReadEntry(record, &entry)) return err;
  if (entry.first != 0 || entry.last != 0) {
    if (ZPO_ERR err = MakeMarker(record, entry)) return err;
  }
  if (ZPO_ERR err = WriteEntry(record, Entry{})) return err;
  SetCounts(static_cast<std::uint16_t>(RecordCount() - 1), UsedBlocks());
  return WriteHeader();
}

// Growth appends blocks as a new record does (owners, header) and writes the entry last, so that
// until then the record keeps its old range and bytes.
ZPO_ERR ZpoContainer::Resize(std::uint16_t record, std::uint16_t size) {
  Entry entry;
  if (ZPO_ERR err = ReadEntry(record, &entry)) return err;
  const std::uint16_t had = BlocksFor(entry.size);
  const std::uint16_t wants = BlocksFor(size);
  if (entry.HoldsBlocks() && wants > had && reclaim_) {
    // Blocks of this record left outside its range may lie where the range is about to reach.
    if (ZPO_ERR err = CompactAll()) return err;
    if (ZPO_ERR err = ReadEntry(record, &entry)) return err;
  }
  entry.size = size;
  // A kept list of the record's blocks stays true while they stay, and only gains the appended
  // ones: a table's record-id list and change log change size at every insert and delete, and
  // walking their owners again would cost a statement more than all else it does.
  std::vector<std::uint16_t> kept;
  for (const BlockCache& slot : blockCache_) {
    if (slot.record == record) kept = slot.blocks;
  }
  // A deletion marker has no blocks to grow or shrink; only its kept size changes.
  if (!entry.HoldsBlocks() || wants == had) {
    if (ZPO_ERR err = WriteEntry(record, entry)) return err;
    if (!kept.empty()) RememberBlocks(record, kept);
    return ZPO_ERR_NONE;
  }

  if (wants > had) {
    const std::uint16_t more = static_cast<std::uint16_t>(wants - had);
    const std::uint16_t used = UsedBlocks();
    if (static_cast<std::uint32_t>(used) + more > BlockCapacity()) return ZPO_ERR_NO_SPACE;
    if (ZPO_ERR err = SettleCompaction()) return err;
    if (ZPO_ERR err = KeepTableBytes(static_cast<std::uint16_t>(used + 1), more, record)) return err;
    if (ZPO_ERR err = Extend(more)) return err;
    if (ZPO_ERR err = SetOwners(static_cast<std::uint16_t>(used + 1), more, record)) return err;
    SetCounts(RecordCount(), static_cast<std::uint16_t>(used + more));
    if (ZPO_ERR err = WriteHeader()) return err;
    entry.last = static_cast<std::uint16_t>(used + more);
    if (ZPO_ERR err = WriteEntry(record, entry)) return err;
    if (!kept.empty()) {
      for (std::uint32_t block = used + 1u; block <= entry.last; ++block) kept.push_back(static_cast<std::uint16_t>(block));
      RememberBlocks(record, kept);
    }
    return ZPO_ERR_NONE;
  }

  return ShedBlocks(record, entry, wants);
}

// ---- record access ----

ZPO_ERR ZpoContainer::GetSizes(ZPO_DBSIZES* sizes) {
  *sizes = {RecordCapacity(), BlockCapacity(), BlockSize()};
  return ZPO_ERR_NONE;
}

ZPO_ERR ZpoContainer::GetRecordCount(std::uint16_t* count) {
  *count = RecordCount();
  return ZPO_ERR_NONE;
}

ZPO_ERR ZpoContainer::GetAttr(std::uint16_t record, std::uint16_t* attr) {
  Entry entry;
  if (ZPO_ERR err = ReadEntry(record, &entry)) return err;
  *attr = entry.attr;
  return ZPO_ERR_NONE;
}

ZPO_ERR ZpoContainer::SetAttr(std::uint16_t record, std::uint16_t attr) {
  Entry entry;
  if (ZPO_ERR err = ReadEntry(record, &entry)) return err;
  entry.attr = attr;
  return WriteEntry(record, entry);
}

ZPO_ERR ZpoContainer::GetSize(std::uint16_t record, std::uint16_t* size) {
  *size = 0;
  Entry entry;
  if (ZPO_ERR err = ReadEntry(record, &entry)) return err;
  *size = entry.size;
  return ZPO_ERR_NONE;
}

ZPO_ERR ZpoContainer::Read(std::uint16_t record, void* buffer, std::uint16_t offset, std::uint16_t length) {
  Entry entry;
  if (ZPO_ERR err = ReadEntry(record, &entry)) return err;
  return Transfer(record, entry, offset, length, static_cast<std::uint8_t*>(buffer), nullptr);
}

// Only a mapped record lying whole in the blocks from its first to its last, with no block moves
// waiting to be placed, is shown: the copy Read would make of it is those same bytes.
const std::uint8_t* ZpoContainer::View(std::uint16_t record, std::uint16_t offset, std::uint16_t length) {
  if (broken_ || !Mapped() || !loaded_ || movedLow_ != 0 || record == 0 || record > RecordCapacity()) return nullptr;
  const Entry& entry = entries_[record - 1];
  if (entry.IsFree() || !entry.HoldsBlocks() || entry.first > entry.last || entry.last > UsedBlocks() ||
      !ZpoRangeFits(entry.size, offset, length)) {
    return nullptr;
  }
  // Rows are a few blocks; longer records are read.
  constexpr std::uint32_t kViewedSpan = 8;
  const std::uint32_t span = entry.last - entry.first + 1u;
  if (span > kViewedSpan || span != BlocksFor(entry.size)) return nullptr;
  const std::uint16_t* owners = owners_.data() + (entry.first - 1);
  for (std::uint32_t i = 0; i < span; ++i) {
    if (owners[i] != record) return nullptr;
  }
  const std::uint64_t at = DataOffset() + static_cast<std::uint64_t>(entry.first - 1u) * BlockSize() + offset;
  if (at + length > length_) return nullptr;
  const std::uint8_t* bytes = map_.view + at;
#ifndef NDEBUG
  // Checked builds read the same bytes the long way, block by block, and stop where they differ.
  std::vector<std::uint8_t> read(length);
  if (Read(record, read.data(), offset, length) != ZPO_ERR_NONE || (length && std::memcmp(read.data(), bytes, length) != 0)) {
    std::abort();
  }
#endif
  return bytes;
}

ZPO_ERR ZpoContainer::Write(std::uint16_t record, const void* buffer, std::uint16_t offset, std::uint16_t length) {
  Entry entry;
  if (ZPO_ERR err = ReadEntry(record, &entry)) return err;
  if (!ZpoRangeFits(entry.size, offset, length)) return ZPO_ERR_PARAM_RANGE;
  if (ZPO_ERR err = MarkModified(record, &entry)) return err;
  return Transfer(record, entry, offset, length, nullptr, static_cast<const std::uint8_t*>(buffer));
}

ZPO_ERR ZpoContainer::Load(std::uint16_t record, std::unique_ptr<std::uint8_t[]>* bytes, std::uint16_t* size) {
  Entry entry;
  if (ZPO_ERR err = ReadEntry(record, &entry)) return err;
  std::unique_ptr<std::uint8_t[]> loaded(new (std::nothrow) std::uint8_t[entry.size + 1u]);
  if (!loaded) return ZPO_ERR_FAILED;
  if (ZPO_ERR err = Transfer(record, entry, 0, entry.size, loaded.get(), nullptr)) return err;
  *bytes = std::move(loaded);
  *size = entry.size;
  return ZPO_ERR_NONE;
}

ZPO_ERR ZpoContainer::StoreBack(std::uint16_t record, const std::uint8_t* bytes, std::uint16_t size) {
  Entry entry;
  if (ZPO_ERR err = ReadEntry(record, &entry)) return err;
  if (ZPO_ERR err = MarkModified(record, &entry)) return err;
  return Transfer(record, entry, 0, std::min(size, entry.size), nullptr, bytes);
}

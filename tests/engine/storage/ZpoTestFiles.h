// Test helpers: a container file read back from disk and decoded at its own offsets, without the
// storage layer, so that tests check the bytes the layer wrote rather than its own view of them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <random>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "base/Bytes.h"
#include "engine/NoxTypes.h"
#include "engine/storage/ZpoContext.h"
#include "tests/support/ScopedPrefix.h"

namespace tv::test {

// Read whole in one call: a byte at a time through a stream iterator, a file of a megabyte takes
// most of a test that reads it at every step.
inline std::vector<std::uint8_t> ReadFileBytes(const std::string& path) {
  // Opening at the end makes the first position the file's length. A file that can't be opened
  // gives -1 and so an empty vector, which Sound() later reports as having no header.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  const std::streamoff length = in ? static_cast<std::streamoff>(in.tellg()) : -1;
  if (length < 0) return {};
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Cuts the vector to what was really read, so a short read does not leave zero bytes that look
  // like file content.
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

inline void WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// One 8-byte row of the record table. Blocks are numbered from 1, so a first block of 0 means that
// the record owns none. An entry is free only when all four words are zero; one with an attribute
// alone is still in use.
struct ContainerEntry {
  std::uint16_t size, first, last, attr;
  bool Free() const { return size == 0 && first == 0 && last == 0 && attr == 0; }
};

// Decodes a container laid out as a 38-byte header, 8 bytes for each record, a 2-byte owner for
// each block, then the blocks. With 4 records and 8 blocks, the owners start at 38 + 32 = 70 and
// the data at 70 + 16 = 86. The accessors do not check their ranges, so call Sound() before
// relying on them.
struct ContainerImage {
  std::vector<std::uint8_t> file;
  std::uint16_t recordCapacity = 0, blockCapacity = 0, recordCount = 0, usedBlocks = 0, blockSize = 0;
  std::uint32_t blockTable = 0, dataArea = 0;

  explicit ContainerImage(std::vector<std::uint8_t> bytes) : file(std::move(bytes)) {
    using namespace base::bytes;
    // A file too short for the header leaves every field at zero instead of reading past its end.
    if (file.size() < 38) return;
    recordCapacity = GetU16LE(&file[16]);
    blockCapacity = GetU16LE(&file[18]);
    recordCount = GetU16LE(&file[20]);
    usedBlocks = GetU16LE(&file[22]);
    blockTable = GetU32LE(&file[28]);
    dataArea = GetU32LE(&file[32]);
    blockSize = GetU16LE(&file[36]);
  }

  ContainerEntry Entry(std::uint16_t record) const {
    // Record numbers start at 1, so record 3 is at 38 + 16 = 54. Zero would land before the table.
    const std::uint8_t* p = &file[38 + 8 * (record - 1)];
    using namespace base::bytes;
    return {GetU16LE(p), GetU16LE(p + 2), GetU16LE(p + 4), GetU16LE(p + 6)};
  }
  std::uint16_t Owner(std::uint32_t block) const { return base::bytes::GetU16LE(&file[blockTable + 2 * (block - 1)]); }

  std::vector<std::uint32_t> OwnedBlocks(std::uint16_t record) const {
    std::vector<std::uint32_t> blocks;
    const ContainerEntry entry = Entry(record);
    if (entry.first == 0) return blocks;
    // First and last only bound the search, as blocks of other records may lie between them. With
    // first 2, last 4 and owners 1, 3, 1 for those blocks, record 1 owns 2 and 4. The 32-bit
    // counter also lets the loop end when last is 65535.
    for (std::uint32_t b = entry.first; b <= entry.last; ++b) {
      if (Owner(b) == record) blocks.push_back(b);
    }
    return blocks;
  }

  // The record's bytes as its owned blocks hold them.
  std::string Bytes(std::uint16_t record) const {
    std::string bytes;
    const std::uint16_t size = Entry(record).size;
    for (std::uint32_t b : OwnedBlocks(record)) {
      // The last block is filled only in part: 20 bytes in blocks of 16 are read as 16 and then 4.
      // An empty record still owns a block, from which nothing is taken.
      const std::uint32_t take = std::min<std::uint32_t>(blockSize, size - bytes.size());
      const std::size_t at = dataArea + static_cast<std::size_t>(b - 1) * blockSize;
      bytes.append(reinterpret_cast<const char*>(&file[at]), take);
    }
    return bytes;
  }

  // What must hold after every completed operation.
  testing::AssertionResult Sound() const {
    // The order of the checks matters: header, table offsets and file length come first, because
    // they prove that the tables the later loops read lie inside the file.
    if (file.size() < 38) return testing::AssertionFailure() << "no header";
    if (blockTable != 38u + 8u * recordCapacity || dataArea != blockTable + 2u * blockCapacity) {
      return testing::AssertionFailure() << "table offsets";
    }
    if (file.size() != dataArea + static_cast<std::size_t>(usedBlocks) * blockSize) {
      return testing::AssertionFailure() << "file length " << file.size() << " for " << usedBlocks << " blocks";
    }
    std::map<std::uint16_t, std::uint32_t> owned;
    for (std::uint32_t b = 1; b <= blockCapacity; ++b) {
      const std::uint16_t owner = Owner(b);
      // Used blocks must be packed at the front: each block up to the used count has an owner, and
      // none after it does.
      if (b > usedBlocks) {
        if (owner != 0) return testing::AssertionFailure() << "owner past the used blocks at " << b;
        continue;
      }
      // The owner's range is checked before it is used as an index into the record table.
      if (owner == 0 || owner > recordCapacity) return testing::AssertionFailure() << "hole or bad owner at " << b;
      const ContainerEntry entry = Entry(owner);
      if (entry.first == 0 || b < entry.first || b > entry.last) {
        return testing::AssertionFailure() << "block " << b << " outside its record " << owner;
      }
      ++owned[owner];
    }
    std::uint32_t used = 0;
    for (std::uint16_t r = 1; r <= recordCapacity; ++r) {
      const ContainerEntry entry = Entry(r);
      if (entry.Free()) continue;
      ++used;
      // Rounds up to whole blocks, with at least one for an empty record: with blocks of 16, sizes
      // 0 and 16 need one and 17 needs two. Only an entry without a first block is expected to own
      // none.
      const std::uint32_t blocks = entry.first == 0 ? 0 : std::max(1, (entry.size + blockSize - 1) / blockSize);
      if (entry.first == 0 && (entry.last != 0 || !(entry.attr & 0x80))) {
        return testing::AssertionFailure() << "record " << r << " without blocks is no marker";
      }
      if (owned[r] != blocks) return testing::AssertionFailure() << "record " << r << " owns " << owned[r];
      // The block loop proved that owned blocks lie within first and last; this proves that the
      // range is tight, with both ends belonging to the record.
      if (entry.first != 0 && (Owner(entry.first) != r || Owner(entry.last) != r)) {
        return testing::AssertionFailure() << "record " << r << " first or last block not its own";
      }
    }
    // Deletion markers are not free entries, so they count as records here even though they hold
    // no blocks.
    if (used != recordCount) return testing::AssertionFailure() << "record count " << recordCount << " vs " << used;
    return testing::AssertionSuccess();
  }
};

// A whole record read through the context.
inline std::string ReadRecordBytes(CZpoContext& ctx, ZPO_DBREF ref, std::uint16_t record) {
  std::uint16_t size = 0;
  EXPECT_EQ(ctx.zpoGetRecordSize(ref, record, &size), ZPO_ERR_NONE);
  std::string bytes(size, '\0');
  EXPECT_EQ(ctx.zpoReadRecord(ref, record, bytes.data(), 0, size), ZPO_ERR_NONE);
  return bytes;
}

// What the random run expects of a record.
struct ModelRecord {
  std::string bytes;
  bool deleted = false;
};

// A long run of random new, write, resize, delete and remove steps on an open, empty container
// with a small block size, so that records interleave; after every step the file must be sound
// and every live record must read back what was written, from the file and through the context.
// Both capacities are reached. At the end the file is closed, reopened and checked again.
inline void RandomContainerRun(CZpoContext& ctx, ZPO_DBREF ref, const ZPO_DBSIZES& sizes,
                               const std::function<ContainerImage()>& image, const std::function<ZPO_DBREF()>& reopen) {
  auto ReadAll = [&](ZPO_DBREF db, std::uint16_t record) { return ReadRecordBytes(ctx, db, record); };
  auto Image = image;
  std::map<std::uint16_t, ModelRecord> model;
  // The fixed seed repeats the same steps on every run with a given standard library, so a step
  // number in a failure message can be reached again.
  std::mt19937 random(20261214);
  // Gives 0 to below - 1. The argument must be at least 1, as zero would wrap round to the largest
  // number.
  auto pick = [&](std::uint32_t below) { return std::uniform_int_distribution<std::uint32_t>(0, below - 1)(random); };
  auto fill = [&](std::size_t length) {
    std::string bytes(length, '\0');
    for (char& c : bytes) c = static_cast<char>('a' + pick(26));
    return bytes;
  };
  // Works out independently of the storage layer how many blocks a size needs, so that refusals
  // for lack of space can be predicted.
  auto blocksFor = [&](std::size_t size) { return std::max<std::size_t>(1, (size + sizes.blockSize - 1) / sizes.blockSize); };
  auto usedBlocks = [&] {
    std::size_t used = 0;
    for (const auto& [number, record] : model) used += record.deleted ? 0 : blocksFor(record.bytes.size());
    return used;
  };
  // Zero stands for an empty model, which is unambiguous because record numbers start at 1.
  auto anyRecord = [&]() -> std::uint16_t {
    if (model.empty()) return 0;
    auto it = model.begin();
    std::advance(it, pick(static_cast<std::uint32_t>(model.size())));
    return it->first;
  };
  // Reads the file afresh and compares it with the model, then reads through the context as well.
  // The reference is captured by reference, so the call after the reopen uses the new one.
  auto check = [&](int step) {
    const ContainerImage image = Image();
    ASSERT_TRUE(image.Sound()) << "step " << step;
    ASSERT_EQ(image.usedBlocks, usedBlocks()) << "step " << step;
    for (const auto& [number, record] : model) {
      if (record.deleted) {
        EXPECT_EQ(image.Entry(number).first, 0) << "step " << step;
        continue;
      }
      ASSERT_EQ(image.Bytes(number), record.bytes) << "step " << step << " record " << number;
      ASSERT_EQ(ReadAll(ref, number), record.bytes) << "step " << step << " record " << number;
    }
  };

  int refusedForSpace = 0;
  int refusedForEntry = 0;
  for (int step = 0; step < 1500; ++step) {
    const std::uint32_t op = pick(10);
    // Picked before the operation is known. When the model is empty the step creates a record
    // whatever was drawn; a pick that is already deleted is removed by any draw from 3 up.
    const std::uint16_t existing = anyRecord();
    if (op < 3 || existing == 0) {
      const std::string bytes = fill(pick(70));
      std::uint16_t record = 0;
      const auto hint = static_cast<std::uint16_t>(1 + pick(sizes.recordCapacity));
      const ZPO_ERR err = ctx.zpoNewRecord(ref, &record, static_cast<std::uint16_t>(bytes.size()), hint);
      // Lack of blocks is tested first because the container must report it even when no entry is
      // free either.
      if (usedBlocks() + blocksFor(bytes.size()) > sizes.blockCapacity) {
        ASSERT_EQ(err, ZPO_ERR_NO_SPACE);
        ++refusedForSpace;
      } else if (err == ZPO_ERR_FAILED) {
        ++refusedForEntry;  // no free entry at or after the hint
        // The refusal is right only if every number from the hint up is taken: with capacity 20
        // and hint 18, the model must hold 18, 19 and 20.
        ASSERT_EQ(std::distance(model.lower_bound(hint), model.end()), sizes.recordCapacity - hint + 1);
      } else {
        ASSERT_EQ(err, ZPO_ERR_NONE);
        ASSERT_EQ(model.count(record), 0u);
        ASSERT_EQ(ctx.zpoWriteRecord(ref, record, bytes.data(), 0, static_cast<std::uint16_t>(bytes.size())), 0);
        model[record] = {bytes};
      }
    } else if (model[existing].deleted) {
      ASSERT_EQ(ctx.zpoRemoveRecord(ref, existing), ZPO_ERR_NONE);
      model.erase(existing);
    } else if (op < 6) {
      ModelRecord& record = model[existing];
      const std::size_t size = pick(90);
      const ZPO_ERR err = ctx.zpoResizeRecord(ref, existing, static_cast<std::uint16_t>(size));
      // The record's old blocks count as available for its new size. The model stays unchanged
      // after a refusal, so the next check also shows that the refused resize altered nothing.
      if (usedBlocks() - blocksFor(record.bytes.size()) + blocksFor(size) > sizes.blockCapacity) {
        ASSERT_EQ(err, ZPO_ERR_NO_SPACE);
        ++refusedForSpace;
        continue;
      }
      ASSERT_EQ(err, ZPO_ERR_NONE);
      // The model does not assume what a grown record holds in its new part, so that part is
      // written at once, starting at the old size.
      if (size > record.bytes.size()) {
        const std::string more = fill(size - record.bytes.size());
        ASSERT_EQ(ctx.zpoWriteRecord(ref, existing, more.data(), static_cast<std::uint16_t>(record.bytes.size()),
                                     static_cast<std::uint16_t>(more.size())), 0);
        record.bytes += more;
      }
      record.bytes.resize(size);
    } else if (op < 8) {
      ModelRecord& record = model[existing];
      if (record.bytes.empty()) continue;
      const std::uint32_t offset = pick(static_cast<std::uint32_t>(record.bytes.size()));
      // The length runs from 1 to what is left after the offset, so the write stays inside the
      // record: at offset 7 of 10 it is 1 to 3 bytes.
      const std::string bytes = fill(pick(static_cast<std::uint32_t>(record.bytes.size() - offset)) + 1);
      ASSERT_EQ(ctx.zpoWriteRecord(ref, existing, bytes.data(), static_cast<std::uint16_t>(offset),
                                   static_cast<std::uint16_t>(bytes.size())), 0);
      record.bytes.replace(offset, bytes.size(), bytes);
    } else if (op < 9) {
      ASSERT_EQ(ctx.zpoDeleteRecord(ref, existing), ZPO_ERR_NONE);
      model[existing].deleted = true;
    } else {
      ASSERT_EQ(ctx.zpoRemoveRecord(ref, existing), ZPO_ERR_NONE);
      model.erase(existing);
    }
    check(step);
    // A failed ASSERT inside the lambda only leaves the lambda, so the run has to stop itself
    // here.
    if (testing::Test::HasFatalFailure()) return;
  }
  // The run reached both capacities.
  EXPECT_GT(refusedForSpace, 0);
  EXPECT_GT(refusedForEntry, 0);
  ASSERT_EQ(ctx.zpoCloseDatabase(ref), ZPO_ERR_NONE);
  ref = reopen();
  // Step -1 in a failure message means the check after the reopen.
  check(-1);
}

inline constexpr std::uint32_t kCreator = NoxFourCC("V318");
inline constexpr std::uint32_t kType = NoxFourCC("DATA");
inline const char* const kPath = "C:\\Food.wde";

// A private prefix with one desktop database at kPath and a context to reach it.
class ZpoFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(ctx.zpoInitialize(), ZPO_ERR_NONE); }

  // The same file as kPath, seen from outside the prefix; the two must be changed together.
  std::string DiskPath() const { return prefix.file("drive_c/Food.wde"); }
  ContainerImage Image() const { return ContainerImage(ReadFileBytes(DiskPath())); }

  ZPO_DBREF CreateAndOpen(const ZPO_DBSIZES* sizes) {
    EXPECT_EQ(ctx.zpoCreateDatabase(ZPO_KIND_DESKTOP, kCreator, kType, kPath, 0, sizes), ZPO_ERR_NONE);
    return Open();
  }
  ZPO_DBREF Open() {
    std::uint16_t count = 0;
    ZPO_DBREF ref = 0;
    EXPECT_EQ(ctx.zpoOpenDatabase(ZPO_KIND_DESKTOP, kCreator, kType, kPath, 0, &count, &ref), ZPO_ERR_NONE);
    return ref;
  }
  std::uint16_t NewWith(ZPO_DBREF ref, const std::string& bytes, std::uint16_t hint = 1) {
    std::uint16_t record = 0;
    EXPECT_EQ(ctx.zpoNewRecord(ref, &record, static_cast<std::uint16_t>(bytes.size()), hint), ZPO_ERR_NONE);
    EXPECT_EQ(ctx.zpoWriteRecord(ref, record, bytes.data(), 0, static_cast<std::uint16_t>(bytes.size())), 0);
    return record;
  }
  std::string ReadAll(ZPO_DBREF ref, std::uint16_t record) { return ReadRecordBytes(ctx, ref, record); }

  // Members are destroyed in reverse order, so the context goes before the prefix that holds its
  // file. Keep the prefix declared first.
  ScopedPrefix prefix;
  CZpoContext ctx;
};

}  // namespace tv::test

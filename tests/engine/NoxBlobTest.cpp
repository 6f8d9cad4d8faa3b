/*
 * Checks large values that the engine stores as a chain of chunk records, with a descriptor kept
 * in a field of an owner record. Each test opens a new database and then writes, reads, resizes or
 * clears one value through the engine, while helpers read the same records straight from the
 * storage and compare chunk sizes, links and descriptor. The in-memory descriptor is the shared
 * state: engine calls update it, and the stored copy must match it byte for byte. The tests run
 * for both byte orders and for memory and file storage, so raw reads must convert words
 * themselves.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "base/Bytes.h"
#include "engine/ByteOrder.h"
#include "engine/Nox.h"
#include "engine/NoxEnvironment.h"
#include "tests/engine/storage/NoxTestHandle.h"
#include "tests/support/ScopedPrefix.h"
#include "tests/support/TempDir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using tv::test::kCreator;
constexpr std::uint16_t kFieldOffset = 10;
constexpr std::uint32_t kChunk = NOX_BLOB_CHUNK_BYTES;

// The i / 251 term keeps chunks distinct. 61,440 is a multiple of 256, so i * 31 alone would give
// each chunk the same bytes and a swapped chunk would go unseen.
Bytes Pattern(std::size_t size, std::uint8_t seed) {
  Bytes b(size);
  for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<std::uint8_t>(i * 31 + i / 251 + seed);
  return b;
}

// One chunk as its record holds it: size is the whole record's length with its 14-byte head, bytes
// is the count written in that head.
struct StoredChunk {
  std::uint16_t rowID, record, size, previous, next, bytes;
};

// Parameters: handheld byte order, storage kind.
class NoxBlobTest : public ::testing::TestWithParam<std::tuple<bool, NOX_KIND>> {
 protected:
  bool handheld() const { return std::get<0>(GetParam()); }
  NOX_KIND kind() const { return std::get<1>(GetParam()); }

  // A database with an owner record that holds the descriptor at field offset 10.
  void Open(std::uint16_t recordCapacity = 1000) {
    // A memory database goes by a bare name, a file database by a path in the temporary directory.
    tv::test::BindNoxHandle(&db_, &env_, kind() == NOX_KIND_MEMORY ? "Blobs" : dir_.file("Blobs.wde"), kind(),
                            handheld());
    const NOX_DBSIZES sizes{recordCapacity, 0x4000, 128};
    ASSERT_EQ(NoxCreateDatabase(&db_, &sizes), NOX_OK) << db_.errorText;
    ASSERT_EQ(NoxUseDatabase(&db_, false), NOX_OK) << db_.errorText;
    std::uint16_t record = 0;
    // The leading 2 bytes hold the row id, so the descriptor begins at record offset 12.
    ASSERT_EQ(zpo()->zpoNewRecord(db_.openDatabase, &record, 2 + kFieldOffset + NOX_BLOBDESC::kSize, 1), ZPO_ERR_NONE);
    std::uint16_t rowID = record;
    ASSERT_EQ(NoxAddRowID(&db_, &rowID), NOX_OK);
    // NoxSaveBlobDesc gets no location of its own, so the owner's row id and the field offset must
    // be in the descriptor before the save.
    desc_.setU16(NOX_BLOBDESC::kVersion, NOX_BLOBDESC::kInitialVersion);
    desc_.bytes[NOX_BLOBDESC::kKind] = static_cast<std::uint8_t>(NOX_BLOB);
    desc_.setU16(NOX_BLOBDESC::kFieldOffset, kFieldOffset);
    desc_.setU16(NOX_BLOBDESC::kOwnerRowID, rowID);
    ASSERT_EQ(NoxSaveBlobDesc(&db_, &desc_), NOX_OK);
    ownerRecord_ = record;
  }
  void TearDown() override {
    // A test may have closed its database itself, as the damaged-chain test does in each round.
    if (db_.openDatabase) {
      EXPECT_EQ(NoxCloseDatabase(&db_), NOX_OK);
    }
  }

  CZpoContext* zpo() { return env_.GetContext(); }
  std::uint16_t U16(const std::uint8_t* p) const { return nox::bytes::GetU16(p, handheld()); }
  void PutU16(std::uint8_t* p, std::uint16_t v) const { nox::bytes::PutU16(p, v, handheld()); }

  // The descriptor as the owner record holds it, back in host order.
  NOX_BLOBDESC StoredDesc() {
    // Reads past the engine, by record number. Handheld bytes are swapped back so that the result
    // can be compared directly with desc_.
    NOX_BLOBDESC stored;
    EXPECT_EQ(zpo()->zpoReadRecord(db_.openDatabase, ownerRecord_, stored.bytes.data(), kFieldOffset + 2,
                                   NOX_BLOBDESC::kSize),
              ZPO_ERR_NONE);
    if (handheld()) SwapBlobDesc(stored.bytes.data());
    return stored;
  }

  // The chain as the chunk records hold it (for a sound chain).
  std::vector<StoredChunk> Chain() {
    std::vector<StoredChunk> chain;
    // Follows the next links from the in-memory descriptor until a link is 0. The limit of 100
    // stops the walk should the links form a circle.
    for (std::uint16_t rowID = desc_.u16(NOX_BLOBDESC::kFirstChunk); rowID != 0 && chain.size() < 100;) {
      StoredChunk c{rowID, NoxRowIDToRecord(&db_, rowID), 0, 0, 0, 0};
      // Words of the head used here: own row id at 0, previous at 2, next at 4, byte count at 6.
      std::uint8_t head[14];
      EXPECT_EQ(zpo()->zpoGetRecordSize(db_.openDatabase, c.record, &c.size), ZPO_ERR_NONE);
      EXPECT_EQ(zpo()->zpoReadRecord(db_.openDatabase, c.record, head, 0, 14), ZPO_ERR_NONE);
      EXPECT_EQ(U16(head), rowID);
      c.previous = U16(head + 2);
      c.next = U16(head + 4);
      c.bytes = U16(head + 6);
      chain.push_back(c);
      rowID = c.next;
    }
    return chain;
  }

  void ExpectChunkBytes(const std::vector<std::uint16_t>& expected) {
    const std::vector<StoredChunk> chain = Chain();
    std::vector<std::uint16_t> bytes;
    // The first chunk must have 0 as its previous link; each later one must name the chunk before
    // it.
    std::uint16_t previous = 0;
    for (const StoredChunk& c : chain) {
      bytes.push_back(c.bytes);
      EXPECT_EQ(c.size, c.bytes + 14);
      EXPECT_EQ(c.previous, previous);
      previous = c.rowID;
    }
    // Comparing whole lists also catches a chain with a chunk too many or too few.
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(StoredDesc().bytes, desc_.bytes);
  }

  Bytes ReadAll() {
    Bytes out(NoxGetBlobSize(&desc_));
    // A read of zero bytes is a parameter error, so an empty value is answered without calling the
    // engine.
    if (!out.empty()) {
      EXPECT_EQ(NoxReadBlob(&db_, &desc_, out.data(), 0, static_cast<std::uint32_t>(out.size())), NOX_OK);
    }
    return out;
  }

  // Members are destroyed in reverse order, so the temporary directory outlives the environment
  // that works with files in it.
  tv::test::ScopedPrefix prefix_;
  tv::test::TempDir dir_;
  CNoxEnvironment env_{"Trimvantage", kCreator, true};
  NOX_DB db_{};
  NOX_BLOBDESC desc_;
  std::uint16_t ownerRecord_ = 0;
};

INSTANTIATE_TEST_SUITE_P(OrdersAndKinds, NoxBlobTest,
                         ::testing::Combine(::testing::Values(false, true),
                                            ::testing::Values(NOX_KIND_MEMORY, NOX_KIND_DESKTOP)),
                         [](const auto& info) {
                           // Names the four runs, such as HandheldFile for the pair of true and
                           // NOX_KIND_DESKTOP.
                           return std::string(std::get<0>(info.param) ? "Handheld" : "Desktop") +
                                  (std::get<1>(info.param) == NOX_KIND_MEMORY ? "Memory" : "File");
                         });

// 200,000 bytes make three full chunks, 184,320 bytes in all, and a last one of 15,680.
TEST_P(NoxBlobTest, LargeValueIsStoredInFullChunks) {
  Open();
  const Bytes value = Pattern(200000, 1);
  ASSERT_EQ(NoxWriteBlob(&db_, &desc_, value.data(), 0, 200000), NOX_OK);
  EXPECT_EQ(NoxGetBlobSize(&desc_), 200000u);
  ExpectChunkBytes({61440, 61440, 61440, 15680});
  EXPECT_EQ(ReadAll(), value);
  Bytes piece(100);
  // Starts at 122,830, so 50 bytes come from the second chunk and 50 from the third.
  ASSERT_EQ(NoxReadBlob(&db_, &desc_, piece.data(), 2 * kChunk - 50, 100), NOX_OK);
  EXPECT_EQ(piece, Bytes(value.begin() + 2 * kChunk - 50, value.begin() + 2 * kChunk + 50));
  // Reads the raw length as big-endian, which checks the stored order without relying on the swap
  // in StoredDesc.
  if (handheld()) {
    std::uint8_t length[4];
    ASSERT_EQ(zpo()->zpoReadRecord(db_.openDatabase, ownerRecord_, length, kFieldOffset + 2 + NOX_BLOBDESC::kLength, 4),
              ZPO_ERR_NONE);
    EXPECT_EQ(base::bytes::GetU32BE(length), 200000u);
  }
}

TEST_P(NoxBlobTest, WritesAcrossChunkBordersAndGrowth) {
  Open();
  // 10 bytes at 61,435 of an empty value: two chunks of 5 bytes' worth each side of the border.
  const Bytes ten = Pattern(10, 2);
  // The value ends at 61,435 + 10 = 61,445, hence a full chunk and one of 5 bytes. The 61,435
  // bytes before the write were never given, so only the ten are compared.
  ASSERT_EQ(NoxWriteBlob(&db_, &desc_, ten.data(), 61435, 10), NOX_OK);
  EXPECT_EQ(NoxGetBlobSize(&desc_), 61445u);
  ExpectChunkBytes({61440, 5});
  Bytes back(10);
  ASSERT_EQ(NoxReadBlob(&db_, &desc_, back.data(), 61435, 10), NOX_OK);
  EXPECT_EQ(back, ten);

  // From here on every byte is written, so the whole value can be compared with a model.
  Bytes model = Pattern(70000, 3);
  ASSERT_EQ(NoxWriteBlob(&db_, &desc_, model.data(), 0, 70000), NOX_OK);
  ExpectChunkBytes({61440, 8560});
  struct Write {
    std::uint32_t offset, length;
  };
  // In turn: across the first border, over the last 10 bytes and on to 200,000, across the second
  // border, the first byte, the last byte, and 100 to 184,430, which touches all four chunks.
  const Write writes[] = {{61430, 20}, {69990, 130010}, {122870, 20}, {0, 1}, {199999, 1}, {100, 184330}};
  std::uint8_t seed = 10;
  for (const Write& w : writes) {
    const Bytes data = Pattern(w.length, seed++);
    ASSERT_EQ(NoxWriteBlob(&db_, &desc_, data.data(), w.offset, w.length), NOX_OK) << w.offset;
    // Only a write past the end lengthens the model; one inside it must leave the length alone.
    if (model.size() < w.offset + w.length) model.resize(w.offset + w.length);
    std::copy(data.begin(), data.end(), model.begin() + w.offset);
    ASSERT_EQ(ReadAll(), model) << w.offset;
  }
  ExpectChunkBytes({61440, 61440, 61440, 15680});
}

TEST_P(NoxBlobTest, ShrinkCutsTheChain) {
  Open();
  const Bytes value = Pattern(150000, 4);
  ASSERT_EQ(NoxWriteBlob(&db_, &desc_, value.data(), 0, 150000), NOX_OK);
  const std::vector<StoredChunk> before = Chain();
  ASSERT_EQ(before.size(), 3u);

  // One byte beyond a full chunk keeps a second chunk with a single byte, while the third goes.
  ASSERT_EQ(NoxResizeBlob(&db_, &desc_, 61441), NOX_OK);
  ExpectChunkBytes({61440, 1});
  EXPECT_EQ(ReadAll(), Bytes(value.begin(), value.begin() + 61441));
  // The third chunk's record and row id are gone.
  std::uint16_t attr = 0;
  EXPECT_EQ(zpo()->zpoGetRecordAttr(db_.openDatabase, before[2].record, &attr), ZPO_ERR_NOT_FOUND);
  EXPECT_EQ(NoxRowIDToRecord(&db_, before[2].rowID), 0);

  // An exact multiple of the chunk size must not leave an empty chunk at the end.
  ASSERT_EQ(NoxResizeBlob(&db_, &desc_, 61440), NOX_OK);
  ExpectChunkBytes({61440});
  EXPECT_EQ(NoxResizeBlob(&db_, &desc_, 61440), NOX_OK);
  ASSERT_EQ(NoxResizeBlob(&db_, &desc_, 100), NOX_OK);
  ExpectChunkBytes({100});
  EXPECT_EQ(ReadAll(), Bytes(value.begin(), value.begin() + 100));
}

TEST_P(NoxBlobTest, ClearLeavesDeletionMarkers) {
  Open();
  const Bytes value = Pattern(70000, 5);
  ASSERT_EQ(NoxWriteBlob(&db_, &desc_, value.data(), 0, 70000), NOX_OK);
  // Taken before the clear, which sets the first-chunk link to 0 and leaves nothing to walk from.
  const std::vector<StoredChunk> chain = Chain();
  NoxClearBlob(&db_, &desc_);
  EXPECT_EQ(NoxGetBlobSize(&desc_), 0u);
  EXPECT_EQ(desc_.u16(NOX_BLOBDESC::kFirstChunk), 0);
  EXPECT_EQ(StoredDesc().bytes, desc_.bytes);
  // Unlike a shrink, which removes the record, a clear keeps it flagged as deleted; its row id is
  // unmapped in both cases.
  for (const StoredChunk& c : chain) {
    std::uint16_t attr = 0;
    ASSERT_EQ(zpo()->zpoGetRecordAttr(db_.openDatabase, c.record, &attr), ZPO_ERR_NONE);
    EXPECT_TRUE(attr & ZPO_ATTR_DELETED);
    EXPECT_EQ(NoxRowIDToRecord(&db_, c.rowID), 0);
  }
  // Emptying by resize is a success too.
  ASSERT_EQ(NoxWriteBlob(&db_, &desc_, value.data(), 0, 10), NOX_OK);
  EXPECT_EQ(NoxResizeBlob(&db_, &desc_, 0), NOX_OK);
  EXPECT_EQ(NoxGetBlobSize(&desc_), 0u);
  EXPECT_EQ(StoredDesc().bytes, desc_.bytes);
}

TEST_P(NoxBlobTest, RangeAndParameterErrors) {
  Open();
  const Bytes value = Pattern(1000, 6);
  std::uint8_t byte = 0;
  EXPECT_EQ(NoxReadBlob(&db_, &desc_, &byte, 0, 1), NOX_ERR_BLOB_RANGE);
  ASSERT_EQ(NoxWriteBlob(&db_, &desc_, value.data(), 0, 1000), NOX_OK);
  EXPECT_EQ(NoxReadBlob(&db_, &desc_, &byte, 1000, 1), NOX_ERR_BLOB_RANGE);
  // In 32 bits 0xFFFFFFFF + 2 wraps to 1, which would look as if it were inside the 1,000 bytes.
  EXPECT_EQ(NoxReadBlob(&db_, &desc_, &byte, 0xFFFFFFFFu, 2), NOX_ERR_BLOB_RANGE);
  EXPECT_EQ(NoxReadBlob(&db_, &desc_, &byte, 999, 1), NOX_OK);
  EXPECT_EQ(byte, value[999]);
  EXPECT_EQ(NoxReadBlob(&db_, &desc_, &byte, 0, 0), NOX_ERR_PARAM);
  EXPECT_EQ(NoxReadBlob(&db_, &desc_, nullptr, 0, 1), NOX_ERR_PARAM);
  EXPECT_EQ(NoxReadBlob(&db_, nullptr, &byte, 0, 1), NOX_ERR_PARAM);
  EXPECT_EQ(NoxReadBlob(nullptr, &desc_, &byte, 0, 1), NOX_ERR_PARAM);
  EXPECT_EQ(NoxWriteBlob(&db_, &desc_, value.data(), 0, 0), NOX_ERR_PARAM);
  // A write may go past the end, so a range that overflows 32 bits is a parameter error here, not
  // a range error.
  EXPECT_EQ(NoxWriteBlob(&db_, &desc_, value.data(), 0xFFFFFFFFu, 2), NOX_ERR_PARAM);
  EXPECT_EQ(NoxResizeBlob(&db_, nullptr, 10), NOX_ERR_PARAM);
  EXPECT_EQ(NoxGetBlobSize(nullptr), 0u);
  EXPECT_EQ(NoxGetBlobKind(nullptr), 0);
  // Without a database the clear must leave the descriptor as it is, so the length stays 1,000.
  NoxClearBlob(nullptr, &desc_);
  EXPECT_EQ(NoxGetBlobSize(&desc_), 1000u);
}

TEST_P(NoxBlobTest, DamagedChainIsAStorageFailure) {
  using Chunks = std::vector<StoredChunk>;
  struct Damage {
    const char* name;
    std::function<void(const Chunks&)> apply;
  };
  // Overwrites one word of a chunk's head in the run's byte order: offset 4 is the next link, 6
  // the byte count.
  const auto setHeaderWord = [this](const StoredChunk& c, std::uint16_t offset, std::uint16_t v) {
    std::uint8_t word[2];
    PutU16(word, v);
    ASSERT_EQ(zpo()->zpoWriteRecord(db_.openDatabase, c.record, word, offset, 2), ZPO_ERR_NONE);
  };
  const Damage damages[] = {
      {"link to a missing row id", [&](const Chunks& c) { setHeaderWord(c[1], 4, 900); }},
      {"cycle", [&](const Chunks& c) { setHeaderWord(c[2], 4, c[0].rowID); }},
      {"byte count above a chunk", [&](const Chunks& c) { setHeaderWord(c[2], 6, 61441); }},
      {"short inner chunk", [&](const Chunks& c) { setHeaderWord(c[0], 6, 100); }},
      {"chain ends early", [&](const Chunks& c) { setHeaderWord(c[1], 4, 0); }},
      {"more chunks than the length needs", [this](const Chunks&) { desc_.setU32(NOX_BLOBDESC::kLength, 61440); }},
  };
  // Each round needs a new database, because the damage stays in the records and the last resize
  // empties the value.
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.name);
    Open();
    const Bytes value = Pattern(150000, 7);
    ASSERT_EQ(NoxWriteBlob(&db_, &desc_, value.data(), 0, 150000), NOX_OK);
    d.apply(Chain());
    Bytes out(100);
    // The 100 bytes lie in the first chunk, yet damage further along fails the read too, so the
    // chain is checked beyond the chunks a call touches.
    EXPECT_EQ(NoxReadBlob(&db_, &desc_, out.data(), 0, 100), NOX_ERR_STORAGE);
    EXPECT_EQ(NoxWriteBlob(&db_, &desc_, out.data(), 0, 100), NOX_ERR_STORAGE);
    EXPECT_EQ(NoxResizeBlob(&db_, &desc_, 300000), NOX_ERR_STORAGE);
    EXPECT_EQ(NoxResizeBlob(&db_, &desc_, 10), NOX_ERR_STORAGE);
    // Must come last: the resize to zero reports the damage but still empties the value.
    EXPECT_EQ(NoxResizeBlob(&db_, &desc_, 0), NOX_ERR_STORAGE);
    EXPECT_EQ(NoxGetBlobSize(&desc_), 0u);  // emptied all the same
    EXPECT_EQ(NoxCloseDatabase(&db_), NOX_OK);
    EXPECT_EQ(NoxDropDatabase(&db_), NOX_OK);
    // Open fills in only four fields, so the others must start from their defaults in the next
    // round.
    desc_ = NOX_BLOBDESC{};
  }
}

TEST_P(NoxBlobTest, FailedGrowthLeavesTheValueAsItWas) {
  Open(5);  // header, owner and three more records
  const Bytes value = Pattern(100, 8);
  ASSERT_EQ(NoxWriteBlob(&db_, &desc_, value.data(), 0, 100), NOX_OK);
  const std::uint16_t recordCount = db_.recordCount;
  // Four chunks are needed and one exists. Records 4 and 5 can be made, the third new chunk would
  // be record 6, and the whole growth must be undone.
  EXPECT_EQ(NoxResizeBlob(&db_, &desc_, 200000), NOX_ERR_NO_MEMORY);
  EXPECT_EQ(NoxGetBlobSize(&desc_), 100u);
  ExpectChunkBytes({100});
  EXPECT_EQ(ReadAll(), value);
  EXPECT_EQ(db_.recordCount, recordCount);
  for (std::uint16_t record = 4; record <= 5; ++record) {
    std::uint16_t attr = 0;
    EXPECT_EQ(zpo()->zpoGetRecordAttr(db_.openDatabase, record, &attr), ZPO_ERR_NOT_FOUND) << record;
  }
  // What fits still grows.
  ASSERT_EQ(NoxResizeBlob(&db_, &desc_, 3 * kChunk), NOX_OK);
  ExpectChunkBytes({61440, 61440, 61440});
}

TEST_P(NoxBlobTest, NameFormatAndKindAreWrittenBack) {
  Open();
  // Long texts are cut, not refused: the name keeps 47 of its 60 characters, and the format
  // becomes "image/x-bit", 11 characters.
  ASSERT_EQ(NoxSetBlobName(&db_, &desc_, std::string(60, 'n').c_str()), NOX_OK);
  ASSERT_EQ(NoxSetBlobFormat(&db_, &desc_, "image/x-bitmap"), NOX_OK);
  ASSERT_EQ(NoxSetBlobKind(&db_, &desc_, static_cast<std::uint8_t>(NOX_IMAGE)), NOX_OK);
  const NOX_BLOBDESC stored = StoredDesc();
  EXPECT_EQ(stored.bytes, desc_.bytes);
  char name[NOX_BLOBDESC::kNameSize];
  char format[NOX_BLOBDESC::kFormatSize];
  NoxGetBlobName(&stored, name);
  NoxGetBlobFormat(&stored, format);
  EXPECT_EQ(std::string(name), std::string(47, 'n'));
  EXPECT_STREQ(format, "image/x-bit");
  EXPECT_EQ(NoxGetBlobKind(&stored), NOX_IMAGE);
  EXPECT_EQ(NoxSetBlobName(&db_, nullptr, "x"), NOX_ERR_PARAM);
}

}  // namespace

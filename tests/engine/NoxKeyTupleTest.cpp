/*
 * Drives the array of fixed-size key elements that a database keeps in storage records behind
 * `keyTupleBuffer`: creating, filling, swapping, sorting, comparing and freeing it. `Fill` makes a
 * buffer and puts one element per number, a sort rearranges it in place, and `Numbers` reads the
 * keys back for comparison. A database holds one such buffer at a time, so a new one replaces the
 * last. The large cases cross the border between two chunks, where neighbouring elements lie in
 * different records.
 */
#include <algorithm>
#include <random>

#include "engine/NoxCompare.h"
#include "engine/NoxKeyTuple.h"
#include "tests/engine/NoxInsertTestFixture.h"

namespace tv::test {
namespace {

// Elements of 40 bytes: row id, a uint16 key at 2 + 0 and a char(8) key at 2 + 2.
constexpr std::uint16_t kSize = 40;
const NOX_KEYSPEC kNumberKey{NOX_UINT16, 1, 0, 2, 0, 0};
const NOX_KEYSPEC kKeys[] = {kNumberKey, {NOX_CHAR, 2, 1, 8, 0, 2}};

class NoxKeyTupleTest : public RowTest {
 protected:
  // A test may have freed the buffer itself, so this free also runs with none left. It comes
  // before the base teardown because it still works on `db_`.
  void TearDown() override {
    NoxRcdArrayFree(&db_);
    RowTest::TearDown();
  }
  // The row id in bytes 0 and 1 stays zero, and the zero fill also ends `text`, which is copied
  // without its terminator.
  static Bytes Element(std::uint16_t number, const char* text = "") {
    Bytes e(kSize, 0);
    base::bytes::PutU16LE(&e[2], number);
    std::memcpy(&e[4], text, std::strlen(text));
    return e;
  }
  void Fill(const std::vector<std::uint16_t>& numbers) {
    ASSERT_EQ(NoxRcdArrayCreate(&db_, static_cast<std::uint16_t>(numbers.size()), kSize), NOX_OK);
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      ASSERT_EQ(NoxRcdArrayPut(&db_, static_cast<std::uint16_t>(i), Element(numbers[i]).data()), NOX_OK);
    }
  }
  std::vector<std::uint16_t> Numbers() {
    std::vector<std::uint16_t> out;
    Bytes e(kSize);
    for (std::uint16_t i = 0; i < db_.keyTupleBuffer->count; ++i) {
      EXPECT_EQ(NoxRcdArrayGet(&db_, i, e.data()), NOX_OK);
      out.push_back(base::bytes::GetU16LE(&e[2]));
    }
    return out;
  }
};
TV_SCHEMA_TEST_SUITE(NoxKeyTupleTest);

TEST_P(NoxKeyTupleTest, ElementsSplitIntoChunksAndFreeingLeavesNoRecord) {
  const std::uint16_t before = StorageCount();
  ASSERT_EQ(NoxRcdArrayCreate(&db_, 100, kSize), NOX_OK);
  ASSERT_EQ(db_.keyTupleBuffer->chunks.size(), 1u);
  EXPECT_EQ(db_.keyTupleBuffer->chunks[0].last, 99);

  // Making a new buffer frees the old one.
  ASSERT_EQ(NoxRcdArrayCreate(&db_, 2000, kSize), NOX_OK);
  const NOX_RCDARRAY& array = *db_.keyTupleBuffer;
  ASSERT_EQ(array.chunks.size(), 2u);
  // 1,536 elements of 40 bytes fill 61,440 bytes, within a 16-bit record size. Of 2,000 elements
  // the first chunk takes 0 to 1535 and the second the remaining 464.
  EXPECT_EQ(array.perChunk, 1536);
  EXPECT_EQ(array.chunks[1].first, 1536);
  EXPECT_EQ(array.chunks[1].last, 1999);
  if (kind() != NOX_KIND_MEMORY) {
    EXPECT_EQ(StorageCount(), before + 2);  // memory counts every record ever added
  }
  // Copied now, as `array` refers to the buffer that the free below destroys.
  const std::vector<std::uint16_t> records = {array.chunks[0].record, array.chunks[1].record};

  // Elements on both sides of the chunk border keep their bytes.
  for (std::uint16_t i : {0, 1535, 1536, 1999}) ASSERT_EQ(NoxRcdArrayPut(&db_, i, Element(i, "k").data()), NOX_OK);
  ASSERT_EQ(NoxRcdArraySwap(&db_, 1535, 1536), NOX_OK);
  Bytes e(kSize);
  ASSERT_EQ(NoxRcdArrayGet(&db_, 1536, e.data()), NOX_OK);
  EXPECT_EQ(e, Element(1535, "k"));
  EXPECT_EQ(NoxRcdArrayGet(&db_, 2000, e.data()), NOX_ERR_PARAM);
  EXPECT_EQ(NoxRcdArrayPut(&db_, 2000, e.data()), NOX_ERR_PARAM);

  NoxRcdArrayFree(&db_);
  EXPECT_EQ(db_.keyTupleBuffer, nullptr);
  if (kind() != NOX_KIND_MEMORY) {
    EXPECT_EQ(StorageCount(), before);
  }
  // Asking for each old record shows that it is gone on memory storage too, where the record count
  // is not checked.
  std::uint16_t size = 0;
  for (std::uint16_t record : records)
    EXPECT_NE(zpo()->zpoGetRecordSize(db_.openDatabase, record, &size), ZPO_ERR_NONE);
  EXPECT_EQ(NoxRcdArrayGet(&db_, 0, e.data()), NOX_ERR_PARAM);
}

TEST_P(NoxKeyTupleTest, SortOrdersOrRefusesARepeatedKey) {
  Fill({3, 1, 2});
  EXPECT_EQ(NoxRcdArraySort(&db_, &kNumberKey, 1), NOX_OK);
  EXPECT_EQ(Numbers(), (std::vector<std::uint16_t>{1, 2, 3}));
  Fill({1, 2, 2});
  EXPECT_EQ(NoxRcdArraySort(&db_, &kNumberKey, 1), NOX_ERR_KEY_CONFLICT);
  Fill({7});
  EXPECT_EQ(NoxRcdArraySort(&db_, &kNumberKey, 1), NOX_OK);

  // A second key tells equal first keys apart.
  ASSERT_EQ(NoxRcdArrayCreate(&db_, 3, kSize), NOX_OK);
  // Sorted, these are (0, z), (1, a), (1, b). By the number alone the two elements with 1 would be
  // a conflict.
  EXPECT_EQ(NoxRcdArrayPut(&db_, 0, Element(1, "b").data()), NOX_OK);
  EXPECT_EQ(NoxRcdArrayPut(&db_, 1, Element(1, "a").data()), NOX_OK);
  EXPECT_EQ(NoxRcdArrayPut(&db_, 2, Element(0, "z").data()), NOX_OK);
  EXPECT_EQ(NoxRcdArraySort(&db_, kKeys, 2), NOX_OK);
  Bytes e(kSize);
  EXPECT_EQ(NoxRcdArrayGet(&db_, 1, e.data()), NOX_OK);
  EXPECT_EQ(e, Element(1, "a"));
  EXPECT_EQ(NoxRcdArrayCompare(Element(1, "a").data(), Element(1, "a").data(), kSize, kKeys, 2), NOX_CMP_EQUAL);
  EXPECT_EQ(NoxRcdArrayCompare(Element(1, "b").data(), Element(1, "a").data(), kSize, kKeys, 2), NOX_CMP_GREATER);
}

TEST_P(NoxKeyTupleTest, LongRunsAcrossChunksSortAndAnyRepeatIsFound) {
  // Shuffled, already ordered and reversed inputs of 3,000 elements over two chunks.
  std::vector<std::uint16_t> numbers(3000);
  // Runs from 1 to 20,994 without a repeat, so it fits 16 bits.
  for (std::size_t i = 0; i < numbers.size(); ++i) numbers[i] = static_cast<std::uint16_t>(i * 7 + 1);
  std::vector<std::uint16_t> sorted = numbers;
  std::mt19937 random(5);
  std::shuffle(numbers.begin(), numbers.end(), random);
  std::vector<std::uint16_t> reversed(sorted.rbegin(), sorted.rend());
  for (const auto& input : {numbers, sorted, reversed}) {
    Fill(input);
    ASSERT_EQ(NoxRcdArraySort(&db_, &kNumberKey, 1), NOX_OK);
    EXPECT_EQ(Numbers(), sorted);
  }
  for (std::size_t at : {std::size_t{0}, std::size_t{1777}, numbers.size() - 1}) {
    std::vector<std::uint16_t> repeated = numbers;
    // Takes the value from 1,500 places further on, modulo 3,000, so an element is not paired with
    // itself: place 1777 gets the value at 277.
    repeated[at] = repeated[(at + 1500) % repeated.size()];
    Fill(repeated);
    EXPECT_EQ(NoxRcdArraySort(&db_, &kNumberKey, 1), NOX_ERR_KEY_CONFLICT) << at;
  }
}

}  // namespace
}  // namespace tv::test

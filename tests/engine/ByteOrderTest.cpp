/*
 * Checks the routines that turn stored structures between the host's little-endian order and the
 * handheld's big-endian order, in place and on raw bytes. The tests go from single numbers up to
 * typed value blocks and whole headers or lists. Two questions run through them: which bytes move,
 * and whether a second pass brings back the original. The value block is the special case, as it
 * takes a direction flag, while the other structure routines are simply applied twice.
 */
#include "engine/ByteOrder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "base/Bytes.h"
#include "engine/NoxTypes.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Multiplying by an odd number makes the values repeat only after 256 bytes, and the sizes used
// here stay below that. All bytes of a block therefore differ (1, 8, 15, ...), so a byte that has
// moved cannot go unnoticed.
Bytes Pattern(std::size_t size) {
  Bytes b(size);
  for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<std::uint8_t>(i * 7 + 1);
  return b;
}

TEST(ByteOrderTest, PrimitivesReverseBytes) {
  const std::uint8_t word[] = {0x01, 0x02};
  std::uint8_t out[4];
  // Reading and writing with fixed little-endian helpers makes the result independent of the
  // machine: 01 02 is read as 0x0201, swapped to 0x0102 and written as 02 01.
  base::bytes::PutU16LE(out, SwapWord(base::bytes::GetU16LE(word)));
  EXPECT_EQ(out[0], 0x02);
  EXPECT_EQ(out[1], 0x01);

  const std::uint8_t dword[] = {0x01, 0x02, 0x03, 0x04};
  base::bytes::PutU32LE(out, SwapDWord(base::bytes::GetU32LE(dword)));
  EXPECT_EQ(Bytes(out, out + 4), (Bytes{0x04, 0x03, 0x02, 0x01}));

  Bytes q{1, 2, 3, 4, 5, 6, 7, 8};
  SwapQWordInPlace(q.data());
  EXPECT_EQ(q, (Bytes{8, 7, 6, 5, 4, 3, 2, 1}));
  Bytes dt{1, 2, 3, 4, 5, 6, 7, 8};
  SwapDateTime(dt.data());
  // A date-time is two four-byte numbers. Each half is reversed where it stands, unlike the
  // eight-byte swap above, which also exchanges the halves.
  EXPECT_EQ(dt, (Bytes{4, 3, 2, 1, 8, 7, 6, 5}));
  Bytes pair{1, 2, 3, 4};
  SwapWordPair(pair.data());
  EXPECT_EQ(pair, (Bytes{2, 1, 4, 3}));
}

TEST(ByteOrderTest, HeaderKeepsTextAndTurnsDirectoryOffset) {
  Bytes header(98, 0);
  std::memcpy(&header[4], "Daily.wde", 10);
  std::memcpy(&header[52], "secret", 7);
  header[76] = 0xAA;
  // 98 is 0x0062, stored as 62 00, and must come out as 00 62. It is also the size of the header
  // itself.
  base::bytes::PutU16LE(&header[80], 98);
  const Bytes before = header;
  SwapDBHeader(header.data());
  EXPECT_EQ(header[80], 0x00);
  EXPECT_EQ(header[81], 0x62);
  EXPECT_EQ(Bytes(header.begin(), header.begin() + 68), Bytes(before.begin(), before.begin() + 68));
  EXPECT_EQ(header[76], 0xAA);
}

// A value block is 14 bytes: the type at 0, two further 16-bit words at 2 and 4, and the
// eight-byte payload from 6 on.
TEST(ByteOrderTest, Int32ValueBlockRoundTrip) {
  Bytes block(14, 0);
  base::bytes::PutU16LE(&block[0], NOX_INT32);
  base::bytes::PutU32LE(&block[6], 1);
  SwapValueBlock(block.data(), true);
  EXPECT_EQ(Bytes(block.begin(), block.begin() + 2), (Bytes{0x00, 0x1E}));
  EXPECT_EQ(Bytes(block.begin() + 6, block.begin() + 10), (Bytes{0, 0, 0, 1}));
  // The type word is itself reversed by the first call, so here it arrives in the other order, and
  // `false` says so. The payload must still be recognised as a 32-bit number.
  SwapValueBlock(block.data(), false);
  EXPECT_EQ(base::bytes::GetU16LE(&block[0]), NOX_INT32);
  EXPECT_EQ(base::bytes::GetU32LE(&block[6]), 1u);
}

TEST(ByteOrderTest, ValueBlockPayloadFollowsType) {
  struct Case {
    NOX_TYPE type;
    Bytes payloadAfter;  // the payload 1..8 after conversion to handheld order
  };
  const Bytes same{1, 2, 3, 4, 5, 6, 7, 8};
  // The type decides how much of the payload turns: the first two bytes, the first four, all
  // eight, or two halves of four. Bytes past the value's width stay put. NOX_FLOAT turns all
  // eight, while NOX_CURRENCY and NOX_DOUBLE are left alone although they are numbers.
  const Case cases[] = {
      {NOX_INT16, {2, 1, 3, 4, 5, 6, 7, 8}},     {NOX_UINT16, {2, 1, 3, 4, 5, 6, 7, 8}},
      {NOX_BOOLEAN, {2, 1, 3, 4, 5, 6, 7, 8}},   {NOX_CONDITION, {2, 1, 3, 4, 5, 6, 7, 8}},
      {NOX_INT32, {4, 3, 2, 1, 5, 6, 7, 8}},     {NOX_UINT32, {4, 3, 2, 1, 5, 6, 7, 8}},
      {NOX_DATE, {4, 3, 2, 1, 5, 6, 7, 8}},      {NOX_TIME, {4, 3, 2, 1, 5, 6, 7, 8}},
      {NOX_ICON, {4, 3, 2, 1, 5, 6, 7, 8}},      {NOX_FLOAT, {8, 7, 6, 5, 4, 3, 2, 1}},
      {NOX_CALCULATE, {8, 7, 6, 5, 4, 3, 2, 1}}, {NOX_DATETIME, {4, 3, 2, 1, 8, 7, 6, 5}},
      {NOX_CURRENCY, same},                      {NOX_DOUBLE, same},
      {NOX_CHAR, same},                          {NOX_VARCHAR, same},
      {NOX_LIST, same},
  };
  for (const Case& c : cases) {
    Bytes block(14, 0);
    base::bytes::PutU16LE(&block[0], c.type);
    // The words at 2 and 4 turn for each type listed, even where the payload does not.
    base::bytes::PutU16LE(&block[2], 0x1234);
    base::bytes::PutU16LE(&block[4], 0x5678);
    std::copy(same.begin(), same.end(), block.begin() + 6);
    const Bytes host = block;
    SwapValueBlock(block.data(), true);
    EXPECT_EQ(base::bytes::GetU16BE(&block[0]), c.type) << c.type;
    EXPECT_EQ(base::bytes::GetU16BE(&block[2]), 0x1234) << c.type;
    EXPECT_EQ(base::bytes::GetU16BE(&block[4]), 0x5678) << c.type;
    EXPECT_EQ(Bytes(block.begin() + 6, block.end()), c.payloadAfter) << c.type;
    SwapValueBlock(block.data(), false);
    EXPECT_EQ(block, host) << c.type;
  }
}

TEST(ByteOrderTest, BlobDescFirstChunkOnlyForChains) {
  Bytes desc(212, 0);
  base::bytes::PutU16LE(&desc[84], 0x0102);
  Bytes chained = desc;
  SwapBlobDesc(chained.data());
  EXPECT_EQ(base::bytes::GetU16BE(&chained[84]), 0x0102);
  // A non-zero byte 3 marks a descriptor whose word at 84 is left as it is; with 0 there, as in
  // the copy above, the word is turned.
  desc[3] = 1;
  SwapBlobDesc(desc.data());
  EXPECT_EQ(base::bytes::GetU16LE(&desc[84]), 0x0102);
}

// Every converter is its own inverse and leaves the structure's texts alone.
TEST(ByteOrderTest, ConvertersRestoreAndKeepTexts) {
  struct Case {
    const char* name;
    std::size_t size;
    std::function<void(std::uint8_t*)> convert;
    // Bytes outside these ranges are not compared after the first pass; they matter only for the
    // round trip.
    std::vector<std::pair<std::size_t, std::size_t>> untouched;  // [begin, end)
  };
  // The list converters need a count, so lambdas fix it, and the ranges repeat at the entry size
  // (6, 56 + 6, 112 + 6) to catch a wrong stride. For BlobDesc the pattern puts 22 into byte 3,
  // inside an untouched range, so both passes see the same marker.
  const Case cases[] = {
      {"DBHeader", 98, SwapDBHeader, {{0, 68}, {76, 80}, {90, 98}}},
      {"SchemaEntries", 3 * 56, [](std::uint8_t* p) { SwapSchemaEntries(p, 3); },
       {{6, 54}, {56 + 6, 56 + 54}, {112 + 6, 112 + 54}}},
      {"TableHeader", 86, SwapTableHeader, {{4, 54}, {62, 66}, {78, 86}}},
      {"FieldList", 2 * 114, [](std::uint8_t* p) { SwapFieldList(p, 2); },
       {{2, 50}, {52, 100}, {102, 106}, {110, 114}, {114 + 2, 114 + 50}, {114 + 110, 228}}},
      {"RcdIDList", 5 * 4, [](std::uint8_t* p) { SwapRcdIDList(p, 5); }, {}},
      {"BlobChunkHeader", 12, SwapBlobChunkHeader, {}},
      {"BlobDesc", 212, SwapBlobDesc, {{2, 64}, {86, 212}}},
  };
  for (const Case& c : cases) {
    const Bytes original = Pattern(c.size);
    Bytes b = original;
    c.convert(b.data());
    // A converter that did nothing would pass the round trip, so the first pass has to change
    // something.
    EXPECT_NE(b, original) << c.name;
    for (auto [begin, end] : c.untouched) {
      for (std::size_t i = begin; i < end; ++i) EXPECT_EQ(b[i], original[i]) << c.name << " byte " << i;
    }
    c.convert(b.data());
    EXPECT_EQ(b, original) << c.name;
  }
}

}  // namespace

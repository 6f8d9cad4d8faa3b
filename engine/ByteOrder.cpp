/*
 * Turns numbers between little-endian and big-endian by exchanging their bytes in place. The
 * structure converters give SwapFields the offsets of their 16-bit and 32-bit fields, and the run
 * converters step through an array by a fixed entry size. An offset missing from a list stays as
 * stored, so a new numeric field needs its offset added here.
 */
#include "engine/ByteOrder.h"

#include <algorithm>
#include <initializer_list>

#include "base/Bytes.h"
#include "engine/NoxTypes.h"

std::uint16_t SwapWord(std::uint16_t value) {
  return static_cast<std::uint16_t>((value >> 8) | (value << 8));
}

std::uint32_t SwapDWord(std::uint32_t value) {
  return (value >> 24) | ((value >> 8) & 0x0000FF00u) | ((value << 8) & 0x00FF0000u) | (value << 24);
}

void SwapWordInPlace(std::uint8_t* p) { std::swap(p[0], p[1]); }
void SwapDWordInPlace(std::uint8_t* p) { std::reverse(p, p + 4); }
void SwapQWordInPlace(std::uint8_t* p) { std::reverse(p, p + 8); }

void SwapDateTime(std::uint8_t* p) {
  SwapDWordInPlace(p);
  SwapDWordInPlace(p + 4);
}

void SwapWordPair(std::uint8_t* p) {
  SwapWordInPlace(p);
  SwapWordInPlace(p + 2);
}

namespace {

void SwapFields(std::uint8_t* base, std::initializer_list<int> words, std::initializer_list<int> dwords) {
  for (int offset : words) SwapWordInPlace(base + offset);
  for (int offset : dwords) SwapDWordInPlace(base + offset);
}

}  // namespace

void SwapDBHeader(std::uint8_t* header) { SwapFields(header, {68, 70, 72, 74, 80}, {82, 86}); }

void SwapSchemaEntries(std::uint8_t* entries, std::uint16_t count) {
  for (std::uint16_t i = 0; i < count; ++i) SwapFields(entries + 56 * i, {0, 2, 4, 54}, {});
}

void SwapTableHeader(std::uint8_t* header) {
  SwapFields(header, {0, 2, 54, 56, 58, 60, 66, 68}, {70, 74});
}

void SwapFieldList(std::uint8_t* fields, std::uint16_t count) {
  for (std::uint16_t i = 0; i < count; ++i) SwapFields(fields + 114 * i, {0, 50, 100, 106, 108}, {});
}

void SwapValueBlock(std::uint8_t* block, bool toHandheld) {
  // The type must be read before SwapFields reverses it: towards the handheld it is still
  // little-endian, on the way back still big-endian. Read in the wrong order, code 5 would appear
  // as 1280 and the payload would go by the wrong case.
  const NOX_TYPE type = toHandheld ? base::bytes::GetU16LE(block) : base::bytes::GetU16BE(block);
  SwapFields(block, {0, 2, 4}, {});
  std::uint8_t* payload = block + 6;
  switch (type) {
    case NOX_INT16:
    case NOX_UINT16:
    case NOX_BOOLEAN:
    case NOX_CONDITION:
      SwapWordInPlace(payload);
      break;
    case NOX_INT32:
    case NOX_UINT32:
    case NOX_DATE:
    case NOX_TIME:
    case NOX_ICON:
      SwapDWordInPlace(payload);
      break;
    case NOX_FLOAT:
    case NOX_CALCULATE:
      SwapQWordInPlace(payload);
      break;
    case NOX_DATETIME:
      SwapDateTime(payload);
      break;
    default:  // texts and lists hold no numbers here; currency and double stay as they are
      break;
  }
}

void SwapRcdIDList(std::uint8_t* entries, std::uint16_t count) {
  for (std::uint16_t i = 0; i < count; ++i) SwapWordPair(entries + 4 * i);
}

void SwapBlobChunkHeader(std::uint8_t* header) { SwapFields(header, {0, 2, 4, 10}, {6}); }

void SwapBlobDesc(std::uint8_t* desc) {
  SwapFields(desc, {0, 64, 70, 80, 82}, {66, 72, 76});
  // Byte 3 is a single byte that no swap touches, so the test reads the same in both directions.
  // With a non-zero flag the two bytes at 84 stay as they are.
  if (desc[3] == 0) SwapWordInPlace(desc + 84);
}

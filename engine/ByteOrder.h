// Converters between the desktop's byte order and the handheld's (most-significant byte first).
// A database whose handle has the handheld byte-order flag keeps every number inside its records
// in handheld order; the engine works on host-order images (little-endian byte arrays) and runs
// a structure through its converter right after reading it and right before writing it.
//
// Each structure converter reverses the bytes of the structure's numeric fields in place and
// leaves text and single bytes alone; applied twice it restores the structure. The callers own
// the buffers and pass buffers of the structure's full size. Nothing here can fail.
#pragma once

#include <cstdint>

#include "base/Bytes.h"

std::uint16_t SwapWord(std::uint16_t value);
std::uint32_t SwapDWord(std::uint32_t value);
void SwapWordInPlace(std::uint8_t* p);
void SwapDWordInPlace(std::uint8_t* p);
void SwapQWordInPlace(std::uint8_t* p);
// An 8-byte date-time pair: each 32-bit half reversed, the halves keep their order.
void SwapDateTime(std::uint8_t* p);
// Two consecutive 16-bit values, each with its bytes exchanged.
void SwapWordPair(std::uint8_t* p);

// The 98-byte database header.
void SwapDBHeader(std::uint8_t* header);
// A run of 56-byte schema directory entries.
void SwapSchemaEntries(std::uint8_t* entries, std::uint16_t count);
// The 86-byte table descriptor header.
void SwapTableHeader(std::uint8_t* header);
// A run of 114-byte field descriptors.
void SwapFieldList(std::uint8_t* fields, std::uint16_t count);
// A 14-byte value block {u16 type, u16, u16, 8-byte payload}. The payload's treatment follows the
// host-order type code, so the caller says which way it converts.
void SwapValueBlock(std::uint8_t* block, bool toHandheld);
// A run of 4-byte {u16 row id, u16 flags} entries (record-id lists and change logs).
void SwapRcdIDList(std::uint8_t* entries, std::uint16_t count);
// The 12-byte large-value chunk header.
void SwapBlobChunkHeader(std::uint8_t* header);
// The 212-byte large-value descriptor; its first-chunk field only when the chain flag is 0.
void SwapBlobDesc(std::uint8_t* desc);

namespace nox::bytes {

// A database's own byte order: handheld (big-endian) or desktop (little-endian).
inline std::uint16_t GetU16(const std::uint8_t* p, bool handheld) {
  return handheld ? base::bytes::GetU16BE(p) : base::bytes::GetU16LE(p);
}
inline std::uint32_t GetU32(const std::uint8_t* p, bool handheld) {
  return handheld ? base::bytes::GetU32BE(p) : base::bytes::GetU32LE(p);
}
inline void PutU16(std::uint8_t* p, std::uint16_t v, bool handheld) {
  handheld ? base::bytes::PutU16BE(p, v) : base::bytes::PutU16LE(p, v);
}
inline void PutU32(std::uint8_t* p, std::uint32_t v, bool handheld) {
  handheld ? base::bytes::PutU32BE(p, v) : base::bytes::PutU32LE(p, v);
}

}  // namespace nox::bytes

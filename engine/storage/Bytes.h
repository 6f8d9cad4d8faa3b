// Reading and writing numbers at explicit byte offsets of a buffer, in a stated byte order.
// Every on-disk structure of the engine is encoded and decoded through these, never by copying
// a C++ struct, so that sizes, padding and host byte order never reach a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace nox::bytes {

inline std::uint16_t GetU16LE(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t GetU32LE(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::uint16_t GetU16BE(const std::uint8_t* p) {
  return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}
inline std::uint32_t GetU32BE(const std::uint8_t* p) {
  return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
         (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}

inline void PutU16LE(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void PutU32LE(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}
inline void PutU16BE(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 8);
  p[1] = static_cast<std::uint8_t>(v);
}
inline void PutU32BE(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}

// A database's own byte order: handheld (big-endian) or desktop (little-endian).
inline std::uint16_t GetU16(const std::uint8_t* p, bool handheld) {
  return handheld ? GetU16BE(p) : GetU16LE(p);
}
inline std::uint32_t GetU32(const std::uint8_t* p, bool handheld) {
  return handheld ? GetU32BE(p) : GetU32LE(p);
}
inline void PutU16(std::uint8_t* p, std::uint16_t v, bool handheld) {
  handheld ? PutU16BE(p, v) : PutU16LE(p, v);
}
inline void PutU32(std::uint8_t* p, std::uint32_t v, bool handheld) {
  handheld ? PutU32BE(p, v) : PutU32LE(p, v);
}

}  // namespace nox::bytes

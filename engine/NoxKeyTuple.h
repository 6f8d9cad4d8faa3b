// The key tuple buffer: an array of fixed-size elements (one key image per row of a table) kept in
// temporary records of the handle's own database, and its sort that fails on the first two
// elements with equal keys. The update's key test builds one image per row, lays the new key
// values over the rows it changes and lets the sort tell whether any key would repeat.
//
// Ownership: a handle holds at most one buffer (NOX_DB::keyTupleBuffer); NoxRcdArrayFree releases
// it with its records, and making a new one frees the old one first. The chunks are held queried
// for the buffer's whole life and never written back.
// Failures: 1100 without a buffer or for an index past the end, 1210 when a chunk or scratch copy
// cannot be had, 1390 on a storage failure, 3400 from the sort for a repeated key.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/Nox.h"
#include "engine/storage/ZpoContext.h"

// Bytes a chunk of the buffer holds at most.
inline constexpr std::uint32_t NOX_RCDARRAY_CHUNK_BYTES = 61440;

struct NOX_RCDARRAY {
  struct Chunk {
    std::uint16_t record = 0;        // storage record number
    std::uint16_t first = 0;         // index of its first element
    std::uint16_t last = 0;          // index of its last element
    std::uint8_t* buffer = nullptr;  // the queried bytes
  };
  ZPO_DBREF database = 0;
  std::uint16_t count = 0;  // elements
  std::uint16_t size = 0;   // bytes per element
  std::uint16_t chunkCount = 0;
  std::uint32_t bytesPerChunk = 0;
  std::uint16_t perChunk = 0;  // elements per full chunk
  std::vector<Chunk> chunks;
};

// One sort key: where a key field's value lies in an element (at 2 + offset) and how to read it.
struct NOX_KEYSPEC {
  NOX_TYPE type;
  std::uint8_t level;
  std::uint8_t fldOrder;
  std::uint8_t length;  // declared length of char and list fields
  std::uint8_t zero;
  std::uint16_t offset;
};

[[nodiscard]] NOX_ERR NoxRcdArrayCreate(NOX_DB* db, std::uint16_t count, std::uint16_t size);
void NoxRcdArrayFree(NOX_DB* db);
[[nodiscard]] NOX_ERR NoxRcdArrayPut(NOX_DB* db, std::uint16_t index, const void* element);
[[nodiscard]] NOX_ERR NoxRcdArrayGet(NOX_DB* db, std::uint16_t index, void* element);
[[nodiscard]] NOX_ERR NoxRcdArraySwap(NOX_DB* db, std::uint16_t a, std::uint16_t b);
// Sorts ascending by the keys; 3400 as soon as two elements compare equal on every key.
[[nodiscard]] NOX_ERR NoxRcdArraySort(NOX_DB* db, const NOX_KEYSPEC* keys, int keyCount);
// 1 when every key is equal, else the first key's other answer of NoxCompareValue (2 a greater,
// 3 a less, 0 not comparable). Elements are `size` bytes, read only.
int NoxRcdArrayCompare(const std::uint8_t* a, const std::uint8_t* b, std::uint16_t size, const NOX_KEYSPEC* keys,
                       int keyCount);

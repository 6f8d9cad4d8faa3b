/*
 * Keeps equal-sized elements in storage records and sorts them in place with a quicksort that
 * stops at a repeated key. NoxRcdArrayCreate spreads the elements over chunk records and hangs
 * their descriptor on the handle, where the later calls find it until NoxRcdArrayFree. Put and get
 * share Transfer, which has Locate turn an index into a chunk and a byte offset; swap and sort are
 * built on them, so elements travel through scratch copies. A failed sort leaves the buffer on the
 * handle, partly reordered, and it still has to be freed.
 */
#include "engine/NoxKeyTuple.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "engine/NoxCompare.h"
#include "engine/NoxRecord.h"
#include "engine/NoxValue.h"
#include "engine/storage/ZpoContext.h"

namespace {

void ReleaseChunks(CZpoContext* zpo, ZPO_DBREF ref, const std::vector<NOX_RCDARRAY::Chunk>& chunks) {
  // Deleting a record moves none of the others, so the chunks go in any order. The buffer is
  // scratch that nobody reads again and freeing it has no caller to tell, so a chunk that cannot
  // be taken away stays behind unreported.
  for (const NOX_RCDARRAY::Chunk& chunk : chunks) {
    // The chunk has been held queried since NoxRcdArrayCreate, so that hold ends before the record
    // is discarded.
    zpoReleaseUnchanged(zpo, ref, chunk.record);
    zpoDiscardAfterFailure(zpo, ref, chunk.record, true);
  }
}

// The chunk holding element `index` and the element's byte offset in it; null past the end.
const NOX_RCDARRAY::Chunk* Locate(const NOX_RCDARRAY* array, std::uint16_t index, std::uint32_t* offset) {
  if (!array || index >= array->count) return nullptr;
  for (const NOX_RCDARRAY::Chunk& chunk : array->chunks) {
    // Chunks lie in ascending order without gaps, so the first one whose last index reaches
    // `index` holds it. With 100-byte elements and chunks 0..613 and 614..999, index 700 lands in
    // the second at byte 86 * 100 = 8600.
    if (chunk.last >= index) {
      *offset = static_cast<std::uint32_t>(index - chunk.first) * array->size;
      return &chunk;
    }
  }
  return nullptr;
}

NOX_ERR Transfer(NOX_DB* db, std::uint16_t index, void* element, bool write) {
  if (!db || !element) return NOX_ERR_PARAM;
  const NOX_RCDARRAY* array = db->keyTupleBuffer;
  std::uint32_t offset = 0;
  const NOX_RCDARRAY::Chunk* chunk = Locate(array, index, &offset);
  if (!chunk) return NOX_ERR_PARAM;
  CZpoContext* zpo = NoxGetContext(db);
  if (!zpo) return NOX_ERR_STORAGE;
  // The narrowing loses nothing: an offset inside a chunk stays below NOX_RCDARRAY_CHUNK_BYTES,
  // 61440, which fits 16 bits.
  const auto at = static_cast<std::uint16_t>(offset);
  const ZPO_ERR err = write ? zpo->zpoWriteQueried(array->database, chunk->record, element, at, array->size)
                            : zpo->zpoReadQueried(array->database, chunk->record, element, at, array->size);
  return err == ZPO_ERR_NONE ? NOX_OK : NOX_ERR_STORAGE;
}

// A scratch element of the buffer's size; empty when no memory is left.
std::unique_ptr<std::uint8_t[]> Scratch(const NOX_RCDARRAY* array) {
  return std::unique_ptr<std::uint8_t[]>(new (std::nothrow) std::uint8_t[array->size]);
}

}  // namespace

NOX_ERR NoxRcdArrayCreate(NOX_DB* db, std::uint16_t count, std::uint16_t size) {
  if (!db) return NOX_ERR_PARAM;
  // The old buffer goes before anything else is checked, so a failed create leaves the handle with
  // no buffer at all.
  NoxRcdArrayFree(db);
  CZpoContext* zpo = NoxGetContext(db);
  if (!zpo || count == 0 || size == 0) return NOX_ERR_NO_MEMORY;
  std::unique_ptr<NOX_RCDARRAY> array(new (std::nothrow) NOX_RCDARRAY);
  if (!array) return NOX_ERR_NO_MEMORY;
  array->database = db->openDatabase;
  array->count = count;
  array->size = size;
  const std::uint32_t total = static_cast<std::uint32_t>(count) * size;
  // A buffer below the chunk limit is one chunk. Otherwise whole elements are packed and none
  // straddles two records: 1000 elements of 100 bytes give 61440 / 100 = 614 per chunk, so 2
  // chunks, the second holding 386 elements in 38600 bytes.
  if (total < NOX_RCDARRAY_CHUNK_BYTES) {
    array->perChunk = count;
  } else {
    array->perChunk = static_cast<std::uint16_t>(NOX_RCDARRAY_CHUNK_BYTES / size);
  }
  array->bytesPerChunk = static_cast<std::uint32_t>(array->perChunk) * size;
  array->chunkCount = static_cast<std::uint16_t>((count + array->perChunk - 1) / array->perChunk);
  // The counter is 32 bits wide because its last step may pass 65535, where a 16-bit one would
  // wrap and never end the loop.
  for (std::uint32_t first = 0; first < count; first += array->perChunk) {
    NOX_RCDARRAY::Chunk chunk;
    chunk.first = static_cast<std::uint16_t>(first);
    chunk.last = static_cast<std::uint16_t>(std::min<std::uint32_t>(first + array->perChunk, count) - 1);
    const auto bytes = static_cast<std::uint16_t>((chunk.last - chunk.first + 1u) * size);
    std::uint16_t got = 0;
    ZPO_ERR err = zpo->zpoNewRecord(db->openDatabase, &chunk.record, bytes, 1);
    if (err == ZPO_ERR_NONE) {
      err = zpo->zpoQueryRecord(db->openDatabase, chunk.record, &got, &chunk.buffer);
      if (err != ZPO_ERR_NONE) {
        // This chunk is not in the list yet, so ReleaseChunks below would miss it; it is discarded
        // here on its own.
        zpoDiscardAfterFailure(zpo, db->openDatabase, chunk.record, true);
      }
    }
    if (err != ZPO_ERR_NONE) {
      ReleaseChunks(zpo, db->openDatabase, array->chunks);
      return NOX_ERR_NO_MEMORY;
    }
    array->chunks.push_back(chunk);
  }
  // The handle gets the buffer only once every chunk exists, so the other calls never see a partly
  // built one.
  db->keyTupleBuffer = array.release();
  return NOX_OK;
}

void NoxRcdArrayFree(NOX_DB* db) {
  if (!db || !db->keyTupleBuffer) return;
  std::unique_ptr<NOX_RCDARRAY> array(db->keyTupleBuffer);
  db->keyTupleBuffer = nullptr;
  if (CZpoContext* zpo = NoxGetContext(db)) ReleaseChunks(zpo, array->database, array->chunks);
}

NOX_ERR NoxRcdArrayPut(NOX_DB* db, std::uint16_t index, const void* element) {
  return Transfer(db, index, const_cast<void*>(element), true);
}

NOX_ERR NoxRcdArrayGet(NOX_DB* db, std::uint16_t index, void* element) { return Transfer(db, index, element, false); }

NOX_ERR NoxRcdArraySwap(NOX_DB* db, std::uint16_t a, std::uint16_t b) {
  if (!db || !db->keyTupleBuffer) return NOX_ERR_PARAM;
  const auto first = Scratch(db->keyTupleBuffer);
  const auto second = Scratch(db->keyTupleBuffer);
  if (!first || !second) return NOX_ERR_NO_MEMORY;
  // Both elements are read before either is written, so a failed read leaves the buffer unchanged.
  // Equal indexes are harmless, and Partition does pass them, for instance when the middle of a
  // two-element range is its first element.
  NOX_ERR err = NoxRcdArrayGet(db, a, first.get());
  if (err == NOX_OK) err = NoxRcdArrayGet(db, b, second.get());
  if (err == NOX_OK) err = NoxRcdArrayPut(db, a, second.get());
  if (err == NOX_OK) err = NoxRcdArrayPut(db, b, first.get());
  return err;
}

int NoxRcdArrayCompare(const std::uint8_t* a, const std::uint8_t* b, std::uint16_t size, const NOX_KEYSPEC* keys,
                       int keyCount) {
  // Keys are tried in the order given and the first that is not equal decides. Both value texts
  // are freed before that answer is returned, so leaving early leaks nothing.
  for (int k = 0; k < keyCount; ++k) {
    NOX_VALUE first{};
    NOX_VALUE second{};
    first.type = second.type = keys[k].type;
    CopyValueFromRcdBuf(a, size, keys[k].offset, &first, keys[k].length);
    CopyValueFromRcdBuf(b, size, keys[k].offset, &second, keys[k].length);
    const int result = NoxCompareValue(&first, &second);
    NoxFreeValueText(&first);
    NoxFreeValueText(&second);
    if (result != NOX_CMP_EQUAL) return result;
  }
  return NOX_CMP_EQUAL;
}

namespace {

// One partition of lo..hi around the middle element; answers the pivot's final place through
// *pivot. 3400 when an element equals the pivot on every key.
NOX_ERR Partition(NOX_DB* db, const NOX_KEYSPEC* keys, int keyCount, int lo, int hi, int* pivot) {
  const NOX_RCDARRAY* array = db->keyTupleBuffer;
  const auto pivotCopy = Scratch(array);
  const auto element = Scratch(array);
  if (!pivotCopy || !element) return NOX_ERR_KEY_CONFLICT;
  auto compareWithPivot = [&](int index, int* result) {
    const NOX_ERR err = NoxRcdArrayGet(db, static_cast<std::uint16_t>(index), element.get());
    if (err == NOX_OK) *result = NoxRcdArrayCompare(element.get(), pivotCopy.get(), array->size, keys, keyCount);
    return err;
  };
  // The middle element is parked at lo as the pivot, which splits input that is already in order
  // evenly. Keys 5 9 7 2 8 become 7 9 5 2 8; the scans swap 9 and 2, giving 7 2 5 9 8, and end
  // with j at index 2; the last swap gives 5 2 7 9 8 with the pivot at 2.
  NOX_ERR err = NoxRcdArraySwap(db, static_cast<std::uint16_t>(lo), static_cast<std::uint16_t>((lo + hi) / 2));
  if (err == NOX_OK) err = NoxRcdArrayGet(db, static_cast<std::uint16_t>(lo), pivotCopy.get());
  if (err != NOX_OK) return err;
  int i = lo + 1;
  int j = hi;
  do {
    while (i <= hi) {
      int result = 0;
      if ((err = compareWithPivot(i, &result)) != NOX_OK) return err;
      // Equal keys fall on the same side of any other pivot, so they stay in one range until one
      // of them is the pivot and the other is compared with it here. That is how the sort finds a
      // repeat wherever the two elements began.
      if (result == NOX_CMP_EQUAL) return NOX_ERR_KEY_CONFLICT;
      if (result == NOX_CMP_GREATER) break;
      ++i;
    }
    while (i <= j) {
      int result = 0;
      if ((err = compareWithPivot(j, &result)) != NOX_OK) return err;
      if (result == NOX_CMP_EQUAL) return NOX_ERR_KEY_CONFLICT;
      if (result == NOX_CMP_LESS) break;
      --j;
    }
    // i rests on a greater element and j on a smaller one, so swapping puts both on their proper
    // sides, and neither needs comparing again in this partition.
    if (i < j) {
      if ((err = NoxRcdArraySwap(db, static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(j))) != NOX_OK) {
        return err;
      }
      ++i;
      --j;
    }
  } while (i <= j);
  // The scans have crossed and j marks the last element below the pivot, or lo itself when there
  // is none. Swapping it with lo puts the pivot between the two parts.
  if ((err = NoxRcdArraySwap(db, static_cast<std::uint16_t>(lo), static_cast<std::uint16_t>(j))) != NOX_OK) {
    return err;
  }
  *pivot = j;
  return NOX_OK;
}

}  // namespace

NOX_ERR NoxRcdArraySort(NOX_DB* db, const NOX_KEYSPEC* keys, int keyCount) {
  if (!db || !db->keyTupleBuffer) return NOX_ERR_PARAM;
  const int count = db->keyTupleBuffer->count;
  if (count < 2) return NOX_OK;
  // The larger part of each partition waits on the stack while the smaller one is sorted, so the
  // stack never holds more than log2(count) ranges: 32 places cover any 16-bit count.
  struct Range {
    int lo;
    int hi;
  };
  Range pending[32];
  int depth = 0;
  Range range{0, count - 1};
  for (;;) {
    // Ranges of one element or none fall straight through. An empty one can be 0..-1 when the
    // pivot ends at index 0, which is why the bounds are signed.
    while (range.lo < range.hi) {
      int pivot = 0;
      if (const NOX_ERR err = Partition(db, keys, keyCount, range.lo, range.hi, &pivot); err != NOX_OK) return err;
      const Range below{range.lo, pivot - 1};
      const Range above{pivot + 1, range.hi};
      // With 10 elements and the pivot at 3, below is 0..2 and above is 4..9, so above waits and
      // below is sorted next.
      const bool belowSmaller = below.hi - below.lo < above.hi - above.lo;
      pending[depth++] = belowSmaller ? above : below;
      range = belowSmaller ? below : above;
    }
    if (depth == 0) return NOX_OK;
    range = pending[--depth];
  }
}

// Large values: a descriptor in the owning record and a chain of chunk records, each holding up
// to 61,440 bytes of the value. A chain that does not match its descriptor (a link to a missing
// row id, a cycle, more chunks or bytes than the length says) answers 1390; nothing here follows
// a link or reads a byte that the chain's own counts do not vouch for.
#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/ByteOrder.h"
#include "engine/Nox.h"
#include "engine/storage/ZpoContext.h"

namespace {

constexpr std::uint16_t kChunkHeaderOffset = 2;
constexpr std::uint16_t kChunkHeaderSize = 12;
constexpr std::uint16_t kChunkDataOffset = kChunkHeaderOffset + kChunkHeaderSize;
constexpr std::uint32_t kChunkBytes = NOX_BLOB_CHUNK_BYTES;

struct Chunk {
  std::uint16_t rowID = 0;
  std::uint16_t record = 0;
  std::uint16_t previous = 0;
  std::uint16_t next = 0;
  std::uint16_t bytes = 0;
};

std::uint32_t Length(const NOX_BLOBDESC* desc) { return desc->u32(NOX_BLOBDESC::kLength); }
std::uint16_t FirstChunk(const NOX_BLOBDESC* desc) { return desc->u16(NOX_BLOBDESC::kFirstChunk); }

ZPO_ERR WriteChunkHeader(NOX_DB* db, CZpoContext* zpo, const Chunk& chunk) {
  std::uint8_t header[kChunkHeaderSize] = {};
  base::bytes::PutU16LE(&header[0], chunk.previous);
  base::bytes::PutU16LE(&header[2], chunk.next);
  base::bytes::PutU16LE(&header[4], chunk.bytes);
  if (db->handheldByteOrder) SwapBlobChunkHeader(header);
  return zpo->zpoWriteRecord(db->openDatabase, chunk.record, header, kChunkHeaderOffset, kChunkHeaderSize);
}

// Loads the whole chain and checks it against the descriptor: every link maps to a record, no more
// chunks than the length needs, every chunk but the last full, the last holding 1 to 61,440 bytes
// and the bytes covering the length.
NOX_ERR LoadChain(NOX_DB* db, CZpoContext* zpo, const NOX_BLOBDESC* desc, std::vector<Chunk>* chain) {
  chain->clear();
  const std::uint32_t length = Length(desc);
  const std::uint32_t chunksNeeded = length / kChunkBytes + (length % kChunkBytes ? 1 : 0);
  std::uint32_t total = 0;
  for (std::uint16_t rowID = FirstChunk(desc); rowID != 0;) {
    if (chain->size() >= chunksNeeded) return NOX_ERR_STORAGE;
    Chunk chunk;
    chunk.rowID = rowID;
    chunk.record = NoxRowIDToRecord(db, rowID);
    std::uint8_t header[kChunkHeaderSize];
    if (chunk.record == 0 || zpo->zpoReadRecord(db->openDatabase, chunk.record, header, kChunkHeaderOffset,
                                                kChunkHeaderSize) != ZPO_ERR_NONE) {
      return NOX_ERR_STORAGE;
    }
    if (db->handheldByteOrder) SwapBlobChunkHeader(header);
    chunk.previous = base::bytes::GetU16LE(&header[0]);
    chunk.next = base::bytes::GetU16LE(&header[2]);
    chunk.bytes = base::bytes::GetU16LE(&header[4]);
    if (chunk.bytes == 0 || chunk.bytes > kChunkBytes) return NOX_ERR_STORAGE;
    if (chunk.next != 0 && chunk.bytes != kChunkBytes) return NOX_ERR_STORAGE;
    total += chunk.bytes;
    chain->push_back(chunk);
    rowID = chunk.next;
  }
  // A last chunk may hold more than the length needs (older growth filled it whole); fewer is a
  // chain that ends too early.
  return total >= length ? NOX_OK : NOX_ERR_STORAGE;
}

// Takes a chunk record out of the value: a deletion marker stays on card files (and wherever
// the caller asks for markers); desktop and memory databases lose the record altogether. A record
// still in storage keeps its row id, so that no later record is given it.
ZPO_ERR DropChunk(NOX_DB* db, CZpoContext* zpo, const Chunk& chunk, bool keepMarker) {
  ZPO_ERR err = zpo->zpoDeleteRecord(db->openDatabase, chunk.record);
  if (err == ZPO_ERR_NONE && !keepMarker &&
      (db->storageKind == ZPO_KIND_DESKTOP || db->storageKind == ZPO_KIND_MEMORY)) {
    err = zpo->zpoRemoveRecord(db->openDatabase, chunk.record);
  }
  if (err != ZPO_ERR_NONE) return err;
  NoxRemoveRowID(db, chunk.rowID);
  return ZPO_ERR_NONE;
}

// Drops the chunks of a growth that failed; that failure is the one reported.
void DropAfterFailure(NOX_DB* db, CZpoContext* zpo, const Chunk& chunk) { (void)DropChunk(db, zpo, chunk, false); }

// Adds a chunk record of the given byte count and gives it a row id; false when it cannot.
bool AddChunk(NOX_DB* db, CZpoContext* zpo, std::uint16_t bytes, std::uint16_t previous, Chunk* chunk) {
  std::uint16_t record = 0;
  if (zpo->zpoNewRecord(db->openDatabase, &record, static_cast<std::uint16_t>(bytes + kChunkDataOffset), 1) !=
      ZPO_ERR_NONE) {
    return false;
  }
  std::uint16_t rowID = record;
  if (NoxAddRowID(db, &rowID) != NOX_OK) {
    zpoDiscardAfterFailure(zpo, db->openDatabase, record, true);
    if (NoxRowIDToRecord(db, rowID) == record) NoxRemoveRowID(db, rowID);
    return false;
  }
  *chunk = Chunk{rowID, record, previous, 0, bytes};
  return true;
}

bool ResizeChunk(NOX_DB* db, CZpoContext* zpo, Chunk* chunk, std::uint16_t bytes) {
  if (bytes == chunk->bytes) return true;
  if (zpo->zpoResizeRecord(db->openDatabase, chunk->record, static_cast<std::uint16_t>(bytes + kChunkDataOffset)) !=
      ZPO_ERR_NONE) {
    return false;
  }
  chunk->bytes = bytes;
  return true;
}

NOX_ERR Grow(NOX_DB* db, CZpoContext* zpo, NOX_BLOBDESC* desc, std::vector<Chunk>& chain, std::uint32_t length) {
  const std::size_t oldCount = chain.size();
  const Chunk oldLast = oldCount ? chain.back() : Chunk{};
  // The last chunk is filled up to what the new length needs of it, never beyond.
  std::uint32_t covered = 0;
  bool ok = true;
  if (oldCount == 0) {
    const auto bytes = static_cast<std::uint16_t>(std::min(length, kChunkBytes));
    Chunk chunk;
    ok = AddChunk(db, zpo, bytes, 0, &chunk);
    if (ok) chain.push_back(chunk);
    covered = bytes;
  } else {
    const std::uint32_t before = static_cast<std::uint32_t>(oldCount - 1) * kChunkBytes;
    const auto bytes = static_cast<std::uint16_t>(std::min(length - before, kChunkBytes));
    ok = ResizeChunk(db, zpo, &chain.back(), bytes);
    covered = before + bytes;
  }
  while (ok && covered < length) {
    const auto bytes = static_cast<std::uint16_t>(std::min(length - covered, kChunkBytes));
    Chunk chunk;
    ok = AddChunk(db, zpo, bytes, chain.back().rowID, &chunk);
    if (!ok) break;
    chain.back().next = chunk.rowID;
    chain.push_back(chunk);
    covered += bytes;
  }
  if (!ok) {
    for (std::size_t i = oldCount; i < chain.size(); ++i) DropAfterFailure(db, zpo, chain[i]);
    if (oldCount) {
      chain.resize(oldCount);
      chain.back() = oldLast;
      // Best effort, as the drops above: the failed growth is the error reported.
      (void)zpo->zpoResizeRecord(db->openDatabase, oldLast.record,
                                 static_cast<std::uint16_t>(oldLast.bytes + kChunkDataOffset));
    }
    return NOX_ERR_NO_MEMORY;
  }
  // Headers from the old last chunk on changed: its next link or byte count, and every new one.
  for (std::size_t i = oldCount ? oldCount - 1 : 0; i < chain.size(); ++i) {
    if (WriteChunkHeader(db, zpo, chain[i]) != ZPO_ERR_NONE) return NOX_ERR_STORAGE;
  }
  desc->setU16(NOX_BLOBDESC::kFirstChunk, chain.front().rowID);
  desc->setU32(NOX_BLOBDESC::kLength, length);
  return NoxSaveBlobDesc(db, desc);
}

NOX_ERR Shrink(NOX_DB* db, CZpoContext* zpo, NOX_BLOBDESC* desc, std::vector<Chunk>& chain, std::uint32_t length) {
  std::size_t keep = 0;
  std::uint32_t before = 0;
  while (before + chain[keep].bytes < length) before += chain[keep++].bytes;
  Chunk& last = chain[keep];
  const auto lastBytes = static_cast<std::uint16_t>(length - before);
  if (lastBytes != last.bytes && !ResizeChunk(db, zpo, &last, lastBytes)) return NOX_ERR_RESIZE_RECORD;
  last.next = 0;
  if (WriteChunkHeader(db, zpo, last) != ZPO_ERR_NONE) return NOX_ERR_STORAGE;
  // The chain already ends at `last`, so the descriptor follows it even when a dropped chunk
  // stays behind in storage; that failure is the answer.
  ZPO_ERR dropped = ZPO_ERR_NONE;
  for (std::size_t i = keep + 1; i < chain.size(); ++i) {
    if (const ZPO_ERR err = DropChunk(db, zpo, chain[i], false); dropped == ZPO_ERR_NONE) dropped = err;
  }
  desc->setU32(NOX_BLOBDESC::kLength, length);
  const NOX_ERR saved = NoxSaveBlobDesc(db, desc);
  return dropped != ZPO_ERR_NONE ? NOX_ERR_STORAGE : saved;
}

// Empties the value. A damaged chain is left where it lies (its links cannot be trusted to name
// only chunk records) and the descriptor is emptied all the same.
NOX_ERR Clear(NOX_DB* db, CZpoContext* zpo, NOX_BLOBDESC* desc) {
  NOX_ERR result = NOX_OK;
  if (desc->bytes[NOX_BLOBDESC::kChainFlag] != 0) {
    desc->bytes[NOX_BLOBDESC::kFirstChunk] = 0;
  } else {
    std::vector<Chunk> chain;
    result = LoadChain(db, zpo, desc, &chain);
    if (result == NOX_OK) {
      for (const Chunk& chunk : chain) {
        if (DropChunk(db, zpo, chunk, true) != ZPO_ERR_NONE) result = NOX_ERR_STORAGE;
      }
    }
    desc->setU16(NOX_BLOBDESC::kFirstChunk, 0);
  }
  desc->setU32(NOX_BLOBDESC::kLength, 0);
  const NOX_ERR saved = NoxSaveBlobDesc(db, desc);
  return result != NOX_OK ? result : saved;
}

// Walks the value's bytes [offset, offset + length), which the caller has checked to lie inside
// the value, and hands each piece to step(record, record offset, offset into the caller's
// buffer, byte count).
template <typename Step>
NOX_ERR ForEachPiece(const std::vector<Chunk>& chain, std::uint32_t offset, std::uint32_t length, Step step) {
  std::size_t index = offset / kChunkBytes;
  auto within = static_cast<std::uint16_t>(offset % kChunkBytes);
  std::uint32_t done = 0;
  while (done < length) {
    if (index >= chain.size() || chain[index].bytes <= within) return NOX_ERR_STORAGE;
    const Chunk& chunk = chain[index];
    const auto take = static_cast<std::uint16_t>(std::min<std::uint32_t>(length - done, chunk.bytes - within));
    if (step(chunk.record, static_cast<std::uint16_t>(kChunkDataOffset + within), done, take) != ZPO_ERR_NONE) {
      return NOX_ERR_STORAGE;
    }
    done += take;
    within = 0;
    ++index;
  }
  return NOX_OK;
}

void CopyText(char* out, const NOX_BLOBDESC* desc, std::uint16_t offset, std::uint16_t size) {
  if (!out) return;
  out[0] = '\0';
  if (!desc) return;
  std::memcpy(out, &desc->bytes[offset], size - 1);
  out[size - 1] = '\0';
}

NOX_ERR SetText(NOX_DB* db, NOX_BLOBDESC* desc, std::uint16_t offset, std::uint16_t size, const char* text) {
  if (!db || !desc || !text) return NOX_ERR_PARAM;
  std::fill_n(&desc->bytes[offset], size, 0);
  std::memcpy(&desc->bytes[offset], text, strnlen(text, size - 1));
  return NoxSaveBlobDesc(db, desc);
}

}  // namespace

static NOX_ERR NoxSaveBlobDescInStatement(NOX_DB* db, const NOX_BLOBDESC* desc) {
  CZpoContext* zpo = NoxGetContext(db);
  if (!zpo || !desc) return NOX_ERR_PARAM;
  const std::uint16_t record = NoxRowIDToRecord(db, desc->u16(NOX_BLOBDESC::kOwnerRowID));
  if (record == 0) return NOX_ERR_STORAGE;
  NOX_BLOBDESC stored = *desc;
  if (db->handheldByteOrder) SwapBlobDesc(stored.bytes.data());
  const std::uint32_t at = desc->u16(NOX_BLOBDESC::kFieldOffset) + 2u;
  if (at + NOX_BLOBDESC::kSize > 0xFFFF) return NOX_ERR_STORAGE;
  return zpo->zpoWriteRecord(db->openDatabase, record, stored.bytes.data(), static_cast<std::uint16_t>(at),
                             NOX_BLOBDESC::kSize) == ZPO_ERR_NONE
             ? NOX_OK
             : NOX_ERR_STORAGE;
}

NOX_ERR NoxSaveBlobDesc(NOX_DB* db, const NOX_BLOBDESC* desc) {
  return NoxStatement(db, [&] { return NoxSaveBlobDescInStatement(db, desc); });
}

NOX_ERR NoxReadBlob(NOX_DB* db, const NOX_BLOBDESC* desc, void* buffer, std::uint32_t offset, std::uint32_t length) {
  CZpoContext* zpo = NoxGetContext(db);
  if (!zpo || !desc || !buffer || length == 0) return NOX_ERR_PARAM;
  if (static_cast<std::uint64_t>(offset) + length > Length(desc)) return NOX_ERR_BLOB_RANGE;
  std::vector<Chunk> chain;
  const NOX_ERR loaded = LoadChain(db, zpo, desc, &chain);
  if (loaded != NOX_OK) return loaded;
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  return ForEachPiece(chain, offset, length, [&](std::uint16_t record, std::uint16_t at, std::uint32_t from,
                                                 std::uint16_t take) {
    return zpo->zpoReadRecord(db->openDatabase, record, bytes + from, at, take);
  });
}

static NOX_ERR NoxWriteBlobInStatement(NOX_DB* db, NOX_BLOBDESC* desc, const void* buffer, std::uint32_t offset, std::uint32_t length) {
  CZpoContext* zpo = NoxGetContext(db);
  if (!zpo || !desc || !buffer || length == 0) return NOX_ERR_PARAM;
  const std::uint64_t end = static_cast<std::uint64_t>(offset) + length;
  if (end > 0xFFFFFFFFu) return NOX_ERR_PARAM;
  if (end > Length(desc)) {
    const NOX_ERR grown = NoxResizeBlob(db, desc, static_cast<std::uint32_t>(end));
    if (grown != NOX_OK) return grown;
  }
  std::vector<Chunk> chain;
  NOX_ERR result = LoadChain(db, zpo, desc, &chain);
  if (result == NOX_OK) {
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    result = ForEachPiece(chain, offset, length, [&](std::uint16_t record, std::uint16_t at, std::uint32_t from,
                                                     std::uint16_t take) {
      return zpo->zpoWriteRecord(db->openDatabase, record, bytes + from, at, take);
    });
  }
  if (result != NOX_OK) return result;
  return NoxSaveBlobDesc(db, desc);
}

NOX_ERR NoxWriteBlob(NOX_DB* db, NOX_BLOBDESC* desc, const void* buffer, std::uint32_t offset, std::uint32_t length) {
  return NoxStatement(db, [&] { return NoxWriteBlobInStatement(db, desc, buffer, offset, length); });
}

static NOX_ERR NoxResizeBlobInStatement(NOX_DB* db, NOX_BLOBDESC* desc, std::uint32_t newLength) {
  CZpoContext* zpo = NoxGetContext(db);
  if (!zpo || !desc) return NOX_ERR_PARAM;
  const std::uint32_t length = Length(desc);
  if (newLength == length) return NOX_OK;
  // Emptying a value is a clear, and a clear that worked is a success.
  if (newLength == 0) return Clear(db, zpo, desc);
  std::vector<Chunk> chain;
  const NOX_ERR loaded = LoadChain(db, zpo, desc, &chain);
  if (loaded != NOX_OK) return loaded;
  return newLength > length ? Grow(db, zpo, desc, chain, newLength) : Shrink(db, zpo, desc, chain, newLength);
}

NOX_ERR NoxResizeBlob(NOX_DB* db, NOX_BLOBDESC* desc, std::uint32_t newLength) {
  return NoxStatement(db, [&] { return NoxResizeBlobInStatement(db, desc, newLength); });
}

void NoxClearBlob(NOX_DB* db, NOX_BLOBDESC* desc) {
  CZpoContext* zpo = NoxGetContext(db);
  if (!zpo || !desc) return;
  Clear(db, zpo, desc);
}

std::uint32_t NoxGetBlobSize(const NOX_BLOBDESC* desc) { return desc ? Length(desc) : 0; }

void NoxGetBlobName(const NOX_BLOBDESC* desc, char* name) {
  CopyText(name, desc, NOX_BLOBDESC::kName, NOX_BLOBDESC::kNameSize);
}

static NOX_ERR NoxSetBlobNameInStatement(NOX_DB* db, NOX_BLOBDESC* desc, const char* name) {
  return SetText(db, desc, NOX_BLOBDESC::kName, NOX_BLOBDESC::kNameSize, name);
}

NOX_ERR NoxSetBlobName(NOX_DB* db, NOX_BLOBDESC* desc, const char* name) {
  return NoxStatement(db, [&] { return NoxSetBlobNameInStatement(db, desc, name); });
}

void NoxGetBlobFormat(const NOX_BLOBDESC* desc, char* format) {
  CopyText(format, desc, NOX_BLOBDESC::kFormat, NOX_BLOBDESC::kFormatSize);
}

static NOX_ERR NoxSetBlobFormatInStatement(NOX_DB* db, NOX_BLOBDESC* desc, const char* format) {
  return SetText(db, desc, NOX_BLOBDESC::kFormat, NOX_BLOBDESC::kFormatSize, format);
}

NOX_ERR NoxSetBlobFormat(NOX_DB* db, NOX_BLOBDESC* desc, const char* format) {
  return NoxStatement(db, [&] { return NoxSetBlobFormatInStatement(db, desc, format); });
}

std::uint8_t NoxGetBlobKind(const NOX_BLOBDESC* desc) { return desc ? desc->bytes[NOX_BLOBDESC::kKind] : 0; }

static NOX_ERR NoxSetBlobKindInStatement(NOX_DB* db, NOX_BLOBDESC* desc, std::uint8_t kind) {
  if (!db || !desc) return NOX_ERR_PARAM;
  desc->bytes[NOX_BLOBDESC::kKind] = kind;
  return NoxSaveBlobDesc(db, desc);
}

NOX_ERR NoxSetBlobKind(NOX_DB* db, NOX_BLOBDESC* desc, std::uint8_t kind) {
  return NoxStatement(db, [&] { return NoxSetBlobKindInStatement(db, desc, kind); });
}

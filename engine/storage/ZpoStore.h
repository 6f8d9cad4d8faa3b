// The record operations that both kinds of storage database answer the same way: a file in the
// container format (ZpoContainer) and a database held in memory (ZpoMemoryDatabase). The storage
// context picks the store of an open slot and calls these; what differs between the kinds
// (queried buffers, the file itself) stays with the concrete classes.
//
// Record numbers are 1-based and already checked to be non-zero by the caller. A number above
// the store's record capacity answers ZPO_ERR_PARAM_RANGE; so does a byte range that would pass
// the end of the record. Nothing returned here is owned by the caller.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "engine/storage/ZpoContext.h"

class ZpoStore {
 public:
  ZpoStore() : base_(NextStamp()) {}
  virtual ~ZpoStore() = default;

  // A record's stamp: a number no other store, record or earlier state of this record has had,
  // so that what was read of a record under one stamp still holds while its stamp stays the
  // same. The context gives a record a new stamp at every change of its bytes, size or life;
  // moving its blocks about changes nothing it holds.
  std::uint64_t RecordStamp(std::uint16_t record) const {
    return record < stamps_.size() && stamps_[record] > base_ ? stamps_[record] : base_;
  }
  void NoteChange(std::uint16_t record) {
    if (record >= stamps_.size()) stamps_.resize(record + 1u, 0);
    stamps_[record] = NextStamp();
  }
  // Every record at once (the store holds another database now).
  void NoteChangeOfAll() {
    base_ = NextStamp();
    stamps_.clear();
  }

  [[nodiscard]] virtual ZPO_ERR GetSizes(ZPO_DBSIZES* sizes) = 0;
  [[nodiscard]] virtual ZPO_ERR GetRecordCount(std::uint16_t* count) = 0;
  [[nodiscard]] virtual ZPO_ERR NewRecord(std::uint16_t size, std::uint16_t hint, std::uint16_t* record) = 0;
  [[nodiscard]] virtual ZPO_ERR DeleteRecord(std::uint16_t record) = 0;
  [[nodiscard]] virtual ZPO_ERR RemoveRecord(std::uint16_t record) = 0;
  [[nodiscard]] virtual ZPO_ERR GetAttr(std::uint16_t record, std::uint16_t* attr) = 0;
  [[nodiscard]] virtual ZPO_ERR SetAttr(std::uint16_t record, std::uint16_t attr) = 0;
  [[nodiscard]] virtual ZPO_ERR Resize(std::uint16_t record, std::uint16_t size) = 0;
  [[nodiscard]] virtual ZPO_ERR GetSize(std::uint16_t record, std::uint16_t* size) = 0;
  [[nodiscard]] virtual ZPO_ERR Read(std::uint16_t record, void* buffer, std::uint16_t offset, std::uint16_t length) = 0;
  [[nodiscard]] virtual ZPO_ERR Write(std::uint16_t record, const void* buffer, std::uint16_t offset,
                                      std::uint16_t length) = 0;
  // Bytes [offset, offset + length) of a record where they lie in memory, for a read that only
  // looks: valid until the store next changes. Null when the store cannot show them so (Read then
  // answers, failures included).
  virtual const std::uint8_t* View(std::uint16_t /*record*/, std::uint16_t /*offset*/, std::uint16_t /*length*/) {
    return nullptr;
  }

 private:
  static std::uint64_t NextStamp() {
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
  }
  std::uint64_t base_;
  std::vector<std::uint64_t> stamps_;  // by record number; below base_ means base_
};

// Whether offset + length stays inside a record of the given size.
inline bool ZpoRangeFits(std::uint16_t size, std::uint16_t offset, std::uint16_t length) {
  return static_cast<std::uint32_t>(offset) + length <= size;
}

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

#include "engine/storage/ZpoContext.h"

class ZpoStore {
 public:
  ZpoStore() : stamp_(NextStamp()) {}
  virtual ~ZpoStore() = default;

  // A number no other store and no earlier state of this one has had: what was read under one
  // stamp still holds while the stamp stays the same. Every change the context lets through
  // takes a new one.
  std::uint64_t ChangeStamp() const { return stamp_; }
  void NoteChange() { stamp_ = NextStamp(); }

  virtual ZPO_ERR GetSizes(ZPO_DBSIZES* sizes) = 0;
  virtual ZPO_ERR GetRecordCount(std::uint16_t* count) = 0;
  virtual ZPO_ERR NewRecord(std::uint16_t size, std::uint16_t hint, std::uint16_t* record) = 0;
  virtual ZPO_ERR DeleteRecord(std::uint16_t record) = 0;
  virtual ZPO_ERR RemoveRecord(std::uint16_t record) = 0;
  virtual ZPO_ERR GetAttr(std::uint16_t record, std::uint16_t* attr) = 0;
  virtual ZPO_ERR SetAttr(std::uint16_t record, std::uint16_t attr) = 0;
  virtual ZPO_ERR Resize(std::uint16_t record, std::uint16_t size) = 0;
  virtual ZPO_ERR GetSize(std::uint16_t record, std::uint16_t* size) = 0;
  virtual ZPO_ERR Read(std::uint16_t record, void* buffer, std::uint16_t offset, std::uint16_t length) = 0;
  virtual ZPO_ERR Write(std::uint16_t record, const void* buffer, std::uint16_t offset,
                        std::uint16_t length) = 0;

 private:
  static std::uint64_t NextStamp() {
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
  }
  std::uint64_t stamp_;
};

// Whether offset + length stays inside a record of the given size.
inline bool ZpoRangeFits(std::uint16_t size, std::uint16_t offset, std::uint16_t length) {
  return static_cast<std::uint32_t>(offset) + length <= size;
}

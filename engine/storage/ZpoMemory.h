// Databases held in memory (storage kind 40): each lives in one of the context's 10 memory slots
// from its creation until it is deleted, across any number of opens. A record is one allocation
// {size, attribute word, bytes}; deleting only sets 0x80, removing frees the allocation, and the
// record count counts additions (removal does not lower it). The bytes of a record are handed out
// in place (no copy); the pointer stays valid until the record is resized, removed or the
// database deleted. Allocation failures answer ZPO_ERR_NO_MEMORY.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/ZpoStore.h"

class ZpoMemoryDatabase final : public ZpoStore {
 public:
  bool InUse() const { return inUse_; }
  const std::string& Name() const { return name_; }

  // Takes this free slot for a database of the given record capacity.
  [[nodiscard]] ZPO_ERR Create(const char* name, std::uint16_t capacity);
  // Frees every record and the slot.
  void Free();

  // The record's bytes in place.
  [[nodiscard]] ZPO_ERR Bytes(std::uint16_t record, std::uint16_t* size, std::uint8_t** bytes);
  // 0 when the record exists (a memory record has nothing to give back).
  [[nodiscard]] ZPO_ERR Exists(std::uint16_t record);

  [[nodiscard]] ZPO_ERR GetSizes(ZPO_DBSIZES* sizes) override;
  [[nodiscard]] ZPO_ERR GetRecordCount(std::uint16_t* count) override;
  [[nodiscard]] ZPO_ERR NewRecord(std::uint16_t size, std::uint16_t hint, std::uint16_t* record) override;
  [[nodiscard]] ZPO_ERR DeleteRecord(std::uint16_t record) override;
  [[nodiscard]] ZPO_ERR RemoveRecord(std::uint16_t record) override;
  [[nodiscard]] ZPO_ERR GetAttr(std::uint16_t record, std::uint16_t* attr) override;
  [[nodiscard]] ZPO_ERR SetAttr(std::uint16_t record, std::uint16_t attr) override;
  [[nodiscard]] ZPO_ERR Resize(std::uint16_t record, std::uint16_t size) override;
  [[nodiscard]] ZPO_ERR GetSize(std::uint16_t record, std::uint16_t* size) override;
  [[nodiscard]] ZPO_ERR Read(std::uint16_t record, void* buffer, std::uint16_t offset, std::uint16_t length) override;
  [[nodiscard]] ZPO_ERR Write(std::uint16_t record, const void* buffer, std::uint16_t offset, std::uint16_t length) override;

 private:
  struct Record {
    std::uint16_t size = 0;
    std::uint16_t attr = 0;
    std::unique_ptr<std::uint8_t[]> bytes;
  };
  static std::unique_ptr<Record> Allocate(std::uint16_t size);
  // The existing record, or why there is none.
  [[nodiscard]] ZPO_ERR Find(std::uint16_t record, Record** found);

  bool inUse_ = false;
  std::vector<std::unique_ptr<Record>> records_;  // its length is the capacity
  std::uint16_t added_ = 0;
  std::string name_;
};

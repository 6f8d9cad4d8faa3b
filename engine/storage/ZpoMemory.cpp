// Databases held in memory.
#include "engine/storage/ZpoMemory.h"

#include <algorithm>
#include <cstring>
#include <new>

// Keeps each record of a database in its own heap block, held by a table of slots whose count
// Create fixes. Record numbers start at 1, and an empty slot is a null pointer. Calls on an
// existing record go through Find, which turns the number into a record or an error. NewRecord and
// Resize get their blocks from Allocate and touch a slot only once that has succeeded. After Free,
// record calls fail with ZPO_ERR_INACTIVE_DB until Create succeeds again.
ZPO_ERR ZpoMemoryDatabase::Create(const char* name, std::uint16_t capacity) {
  NoteChangeOfAll();  // a slot used again holds another database
  try {
    // Resizing alone would keep the old records in the slots both sizes share; clearing first
    // makes every slot start empty.
    records_.clear();
    records_.resize(capacity);
    name_ = name;
  } catch (const std::bad_alloc&) {
    Free();
    return ZPO_ERR_NO_MEMORY;
  }
  added_ = 0;
  inUse_ = true;
  return ZPO_ERR_NONE;
}

void ZpoMemoryDatabase::Free() {
  NoteChangeOfAll();
  records_.clear();
  records_.shrink_to_fit();
  name_.clear();
  added_ = 0;
  inUse_ = false;
}

std::unique_ptr<ZpoMemoryDatabase::Record> ZpoMemoryDatabase::Allocate(std::uint16_t size) {
  std::unique_ptr<Record> made(new (std::nothrow) Record);
  if (!made) return nullptr;
  made->bytes.reset(new (std::nothrow) std::uint8_t[size]);
  // A zero-size array still gives a non-null pointer, so null here means only that memory ran out.
  if (!made->bytes) return nullptr;
  made->size = size;
  return made;
}

ZPO_ERR ZpoMemoryDatabase::Find(std::uint16_t record, Record** found) {
  *found = nullptr;
  // A slot deleted while still open no longer holds a database.
  if (!inUse_) return ZPO_ERR_INACTIVE_DB;
  // With 3 slots, record 3 is index 2, while 0 and 4 are out of range; a number in range whose
  // slot is empty gives ZPO_ERR_NOT_FOUND instead.
  if (record == 0 || record > records_.size()) return ZPO_ERR_PARAM_RANGE;
  *found = records_[record - 1].get();
  return *found ? ZPO_ERR_NONE : ZPO_ERR_NOT_FOUND;
}

// The pointer handed out stays the record's own: Resize, RemoveRecord, Create and Free all release
// the block behind it.
ZPO_ERR ZpoMemoryDatabase::Bytes(std::uint16_t record, std::uint16_t* size, std::uint8_t** bytes) {
  Record* found;
  if (ZPO_ERR err = Find(record, &found)) return err;
  *size = found->size;
  *bytes = found->bytes.get();
  return ZPO_ERR_NONE;
}

ZPO_ERR ZpoMemoryDatabase::Exists(std::uint16_t record) {
  Record* found;
  return Find(record, &found);
}

ZPO_ERR ZpoMemoryDatabase::GetSizes(ZPO_DBSIZES* sizes) {
  if (!inUse_) return ZPO_ERR_INACTIVE_DB;
  *sizes = {static_cast<std::uint16_t>(records_.size()), ZPO_DEFAULT_SIZES.blockCapacity,
            ZPO_DEFAULT_SIZES.blockSize};
  return ZPO_ERR_NONE;
}

ZPO_ERR ZpoMemoryDatabase::GetRecordCount(std::uint16_t* count) {
  if (!inUse_) return ZPO_ERR_INACTIVE_DB;
  *count = added_;
  return ZPO_ERR_NONE;
}

ZPO_ERR ZpoMemoryDatabase::NewRecord(std::uint16_t size, std::uint16_t hint, std::uint16_t* record) {
  *record = 0;
  if (!inUse_) return ZPO_ERR_INACTIVE_DB;
  // Hints 0 and 1 both start at the first slot. The search does not wrap: with 5 slots and hint 3
  // it tries indexes 2, 3 and 4, then reports no space even if index 0 is free.
  const std::size_t start = hint == 0 ? 0 : hint - 1u;
  std::size_t index = start;
  while (index < records_.size() && records_[index]) ++index;
  if (index >= records_.size()) return ZPO_ERR_NO_SPACE;
  std::unique_ptr<Record> made = Allocate(size);
  if (!made) return ZPO_ERR_NO_MEMORY;
  made->attr = ZPO_ATTR_MODIFIED;
  records_[index] = std::move(made);
  ++added_;
  *record = static_cast<std::uint16_t>(index + 1);
  return ZPO_ERR_NONE;
}

ZPO_ERR ZpoMemoryDatabase::DeleteRecord(std::uint16_t record) {
  Record* found;
  if (ZPO_ERR err = Find(record, &found)) return err;
  // Only marks the record: it keeps its slot and bytes, and Find still returns it. RemoveRecord is
  // what empties the slot for NewRecord.
  found->attr |= ZPO_ATTR_DELETED;
  return ZPO_ERR_NONE;
}

ZPO_ERR ZpoMemoryDatabase::RemoveRecord(std::uint16_t record) {
  Record* found;
  if (ZPO_ERR err = Find(record, &found)) return err;
  records_[record - 1].reset();
  return ZPO_ERR_NONE;
}

ZPO_ERR ZpoMemoryDatabase::GetAttr(std::uint16_t record, std::uint16_t* attr) {
  Record* found;
  if (ZPO_ERR err = Find(record, &found)) return err;
  *attr = found->attr;
  return ZPO_ERR_NONE;
}

ZPO_ERR ZpoMemoryDatabase::SetAttr(std::uint16_t record, std::uint16_t attr) {
  Record* found;
  if (ZPO_ERR err = Find(record, &found)) return err;
  // Replaces the whole word, so a deleted mark is lost unless the caller passes it again.
  found->attr = attr;
  return ZPO_ERR_NONE;
}

ZPO_ERR ZpoMemoryDatabase::Resize(std::uint16_t record, std::uint16_t size) {
  Record* found;
  if (ZPO_ERR err = Find(record, &found)) return err;
  std::unique_ptr<Record> made = Allocate(size);
  if (!made) return ZPO_ERR_NO_MEMORY;
  made->attr = found->attr;
  // Copies the shorter of the two lengths: going from 10 bytes to 4 keeps the first 4, and going
  // from 4 to 10 copies 4.
  std::memcpy(made->bytes.get(), found->bytes.get(), std::min(found->size, size));
  records_[record - 1] = std::move(made);
  return ZPO_ERR_NONE;
}

ZPO_ERR ZpoMemoryDatabase::GetSize(std::uint16_t record, std::uint16_t* size) {
  *size = 0;
  Record* found;
  if (ZPO_ERR err = Find(record, &found)) return err;
  *size = found->size;
  return ZPO_ERR_NONE;
}

ZPO_ERR ZpoMemoryDatabase::Read(std::uint16_t record, void* buffer, std::uint16_t offset, std::uint16_t length) {
  Record* found;
  if (ZPO_ERR err = Find(record, &found)) return err;
  if (!ZpoRangeFits(found->size, offset, length)) return ZPO_ERR_PARAM_RANGE;
  // A zero length skips the copy, as memcpy must not be given a null buffer even for no bytes.
  if (length) std::memcpy(buffer, found->bytes.get() + offset, length);
  return ZPO_ERR_NONE;
}

ZPO_ERR ZpoMemoryDatabase::Write(std::uint16_t record, const void* buffer, std::uint16_t offset,
                                 std::uint16_t length) {
  Record* found;
  if (ZPO_ERR err = Find(record, &found)) return err;
  // Checked before any byte changes, so a refused write leaves the record whole; writing never
  // lengthens a record, which takes Resize.
  if (!ZpoRangeFits(found->size, offset, length)) return ZPO_ERR_PARAM_RANGE;
  if (length) std::memcpy(found->bytes.get() + offset, buffer, length);
  return ZPO_ERR_NONE;
}

// The engine's records below its tables, for the programs outside the engine that read or write a
// database record by record rather than by statements: the HotSync conduit, which mirrors handheld
// databases into storage databases and back; pdbtool, which converts between handheld database
// files and engine files; and the merge of a table with its handheld or device copy, which pairs
// rows by their change-log entries and compares them field by field.
//
// What this header makes public: the numbered storage records of an open database with their
// attribute words, a table's record-id list and change log entries, the record of a row read
// whole with its typed values, a table's key fields, and the one ordering of typed values that
// the engine and the merge must share. The kinds, capacities and record results are the engine's
// types (engine/NoxTypes.h), the row ids' records and the handle's (engine/Nox.h), and the engine
// files on the expansion card are engine/NoxCard.h's.
//
// Ownership and failures are those stated with each function.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/NoxTypes.h"

struct NOX_DB;
struct NOX_RCDENTRY;
struct NOX_TBLDESC;
struct NOX_VALUE;

// The numbered records of the handle's open database, by storage record number (1-based, not row
// ids), as the storage layer keeps them: each answers the storage layer's result, and
// NOX_RCDERR_INACTIVE_DB for a handle without a storage context. Nothing here writes the handle's
// error text or keeps its row-id map: they serve programs that mirror a database record by
// record.
[[nodiscard]] NOX_RCDERR NoxGetStoredCount(NOX_DB* db, std::uint16_t* count);
[[nodiscard]] NOX_RCDERR NoxGetStoredAttr(NOX_DB* db, std::uint16_t record, std::uint16_t* attr);
[[nodiscard]] NOX_RCDERR NoxSetStoredAttr(NOX_DB* db, std::uint16_t record, std::uint16_t attr);
[[nodiscard]] NOX_RCDERR NoxGetStoredSize(NOX_DB* db, std::uint16_t record, std::uint16_t* size);
[[nodiscard]] NOX_RCDERR NoxReadStored(NOX_DB* db, std::uint16_t record, void* buffer, std::uint16_t offset,
                                       std::uint16_t length);
[[nodiscard]] NOX_RCDERR NoxWriteStored(NOX_DB* db, std::uint16_t record, const void* buffer, std::uint16_t offset,
                                        std::uint16_t length);
// Appends a record of `size` bytes; *record receives its number.
[[nodiscard]] NOX_RCDERR NoxNewStored(NOX_DB* db, std::uint16_t* record, std::uint16_t size);
[[nodiscard]] NOX_RCDERR NoxResizeStored(NOX_DB* db, std::uint16_t record, std::uint16_t size);
// Marks the record deleted; NoxRemoveStored then takes it out of storage.
[[nodiscard]] NOX_RCDERR NoxDeleteStored(NOX_DB* db, std::uint16_t record);
[[nodiscard]] NOX_RCDERR NoxRemoveStored(NOX_DB* db, std::uint16_t record);
// Deletes and removes a record again on a path that has already failed: the caller reports that
// first failure, and a second one here would only hide it.
void NoxDiscardStoredAfterFailure(NOX_DB* db, std::uint16_t record);
// The text of a record result.
const char* NoxStoredErrorText(NOX_RCDERR err);

// Reads the `count` entries of the list or log record `rowID`. NOX_RCDERR_FAILED when the record is
// too short for them.
[[nodiscard]] NOX_RCDERR NoxReadRcdEntries(NOX_DB* db, std::uint16_t rowID, std::uint16_t count, std::vector<NOX_RCDENTRY>* entries);
// Writes entries [first, end) of `entries` at their own places in the list or log record `rowID`
// (entry i at offset 2 + 4i), which must have room for all of `entries`; by default all of them.
// The entries outside the span are taken to be stored as `entries` holds them already. A span of
// no entries still writes (zero bytes), which marks the record changed as a whole write does; an
// empty `entries` writes nothing.
[[nodiscard]] NOX_RCDERR NoxWriteRcdEntries(NOX_DB* db, std::uint16_t rowID, const std::vector<NOX_RCDENTRY>& entries,
                                         std::size_t first = 0, std::size_t end = SIZE_MAX);

// The FldOrders of the table's key fields in KeyLevel order.
std::vector<int> NoxKeyFieldsInLevelOrder(const NOX_TBLDESC* desc);

// Loads the listed fields of stored record `rowID` into the descriptor's value blocks, creating
// the blocks that are missing; a block's previous text is freed. Does nothing for a null handle,
// descriptor or list or a count of 0; orders outside the table are passed over.
void NoxGetRcdValues(NOX_DB* db, std::uint16_t rowID, NOX_TBLDESC* table, const std::uint16_t* fields, int count);

// One stored record read whole, so that a scan reads the fields it needs of a row from one copy
// instead of going to storage for each. A field read from it answers exactly what the engine's
// own field reads answer (joins are still followed through storage). It keeps nothing beyond the
// row it was loaded for: the next Load replaces the bytes, and only the buffer's room is reused.
class NoxRcdImage {
 public:
  // Reads record `rowID` whole; false when it cannot be, and field reads then go to storage one
  // by one.
  bool Load(NOX_DB* db, std::uint16_t rowID);
  // Field `field` of the loaded row; the value owns its text (NoxFreeValueText).
  void GetFldValue(NOX_TBLDESC* table, int field, NOX_VALUE* value);

 private:
  NOX_DB* db_ = nullptr;
  std::uint16_t rowID_ = 0;
  bool loaded_ = false;
  std::vector<std::uint8_t> bytes_;
};

// The order of typed values (the first value's type decides).
inline constexpr int NOX_CMP_NONE = 0;     // the two types cannot be compared
inline constexpr int NOX_CMP_EQUAL = 1;
inline constexpr int NOX_CMP_GREATER = 2;  // the first value is greater
inline constexpr int NOX_CMP_LESS = 3;     // the first value is less

// Compares two values; a null pointer counts as a null value.
int NoxCompareValue(const NOX_VALUE* first, const NOX_VALUE* second);

// Whether `other`, stored in a field of the type of `stored`, would leave that field exactly as it
// is: the same null state and, converted to that type, the same bits (texts byte for byte). The
// test of whether a value changed, which decides what a sync sends: the ordering above counts
// reals within a relative 1e-7 as equal, and a change that small would never cross. Image, blob
// and computed values hold no payload of their own here and keep the ordering's answer. A null
// pointer counts as a null value.
bool NoxSameStoredValue(const NOX_VALUE* stored, const NOX_VALUE* other);

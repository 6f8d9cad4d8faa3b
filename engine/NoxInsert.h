// Adding records to a table, and the two per-table lists every record operation keeps: the
// record-id list (the table's live row ids, in key order for keyed tables) and the change log
// (one {row id, flags} entry per record not yet purged, 0x40 inserted or changed, 0x80 deleted).
// Both are stored records of {u16 row id, u16 flags} entries behind the record's own row id, in
// the database's byte order; their entry counts live in the table header, never in record sizes.
//
// Ownership: the caller owns every value list and descriptor it passes; NoxInsert converts the
// list's values to their fields' types in place. Nothing here hands out memory.
// Failures: a NOX_ERR with the message in the handle's error text. Counts and row ids read from
// the file are checked against the real size of the record they describe; what does not fit is a
// storage failure, never a read past a record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/Nox.h"
#include "engine/NoxSchema.h"
#include "engine/NoxValue.h"

// A table refuses a new record once it holds this many.
inline constexpr std::uint16_t NOX_MAX_TABLE_RECORDS = 15000;

// Adds one record to `tableName` from `count` values (the first value for a field counts; missing
// fields take their default value or stay null).
NOX_ERR NoxInsert(NOX_DB* db, const char* tableName, NOX_FLDVALUE* values, int count);

// One key field of a key being searched for: the field's FldOrder and the new value (converted to
// the field's type).
struct NOX_KEYVALUE {
  int field;
  const NOX_VALUE* value;
};
// Compares the key of stored record `rowID` of `table` with `keys` (KeyLevel order): 1 when the
// stored key is greater, -1 when smaller, 0 when every key field is equal. A null sorts below any
// value. A record that cannot be read answers 0 after writing "Palm Open record operation failure!".
int CompareRcdKey(NOX_DB* db, std::uint16_t rowID, NOX_TBLDESC* table, const NOX_KEYVALUE* keys, int keyCount);

// Finds where a key goes in a key-ordered record-id list by bisection (first entry, last entry,
// then the middle of a shrinking range). False when a listed record has an equal key.
bool NoxFindKeyPosition(NOX_DB* db, NOX_TBLDESC* table, const std::vector<NOX_RCDENTRY>& list, const NOX_KEYVALUE* keys,
                        int keyCount, std::uint32_t* position);
// The FldOrders of the table's key fields in KeyLevel order.
std::vector<int> NoxKeyFieldsInLevelOrder(const NOX_TBLDESC* desc);
// True for a non-null char or list value whose text is as long as the field or longer (a char(10)
// field takes at most 9 characters).
bool NoxTextTooLong(const NOX_FLDDESC& field, const NOX_VALUE& value);

// --- New records (shared by insert and append) -------------------------------------------------------

// Creates a storage record of `size` bytes and gives it a row id.
ZPO_ERR NoxNewRowRecord(NOX_DB* db, std::uint32_t size, std::uint16_t* rowID);
// Bytes of a new record holding `values` (one slot per field, null for none).
std::uint32_t NoxNewRecordSize(const NOX_TBLDESC* desc, const std::vector<const NOX_VALUE*>& values);
// Writes the new record `rowID`: every field null, then the values, a fresh empty large value for
// image and blob fields, and the joins. Computed fields are left to NoxRecalcRecord. 1340 with the
// storage message when the record cannot be taken, or the field writer's code.
NOX_ERR NoxWriteNewRecord(NOX_DB* db, NOX_TBLDESC* desc, std::uint16_t rowID,
                          const std::vector<const NOX_VALUE*>& values);
// Recomputes every condition and calculate field of record `rowID` and stores the results.
void NoxRecalcRecord(NOX_DB* db, NOX_TBLDESC* desc, std::uint16_t rowID);

// --- Record-id lists and change logs --------------------------------------------------------------

// Reads the `count` entries of the list or log record `rowID`. ZPO_ERR_FAILED when the record is
// too short for them.
ZPO_ERR NoxReadRcdEntries(NOX_DB* db, std::uint16_t rowID, std::uint16_t count, std::vector<NOX_RCDENTRY>* entries);
// Writes entries [first, end) of `entries` at their own places in the list or log record `rowID`
// (entry i at offset 2 + 4i), which must have room for all of `entries`; by default all of them.
// The entries outside the span are taken to be stored as `entries` holds them already. A span of
// no entries still writes (zero bytes), which marks the record changed as a whole write does; an
// empty `entries` writes nothing.
ZPO_ERR NoxWriteRcdEntries(NOX_DB* db, std::uint16_t rowID, const std::vector<NOX_RCDENTRY>& entries,
                           std::size_t first = 0, std::size_t end = SIZE_MAX);

// Appends {rowID, 0x40} to the table's change log (creating it at 8 bytes when the header names
// none) and counts it in `desc`'s header. 1340 with the storage message on any failure.
NOX_ERR NoxAppendChangeLog(NOX_DB* db, NOX_TBLDESC* desc, std::uint16_t rowID);
// Gives every change-log entry whose row id is in `rowIDs` exactly `flags`. 1340 with the storage
// message when the log cannot be read or written.
NOX_ERR NoxSetChangeLogFlags(NOX_DB* db, const NOX_TBLDESC* desc, const std::vector<std::uint16_t>& rowIDs,
                             std::uint16_t flags);
// Writes the 86-byte header of `desc` at offset 2 of its descriptor record `descRowID`, in the
// database's byte order. 1340 with the storage message on failure.
NOX_ERR NoxWriteTableHeader(NOX_DB* db, std::uint16_t descRowID, const NOX_TBLDESC* desc);
// Sets a fresh change stamp as the handle's and the table header's and writes the header into the
// descriptor record of the table named as in `desc`. 1340 with the storage message on failure.
NOX_ERR NoxStampAndWriteHeader(NOX_DB* db, NOX_TBLDESC* desc);

// Deletes a record of the database and releases its row id; desktop and memory databases remove it
// from storage too. Record 1 and an unknown row id are left alone (0). On a storage failure the
// row id stays taken and the storage code is returned.
ZPO_ERR NoxDiscardRecord(NOX_DB* db, std::uint16_t rowID);

// Takes the records `rowIDs` out of the table: the record-id list is compacted (and deleted with
// its last entry), the header's counts follow, their change-log entries get 0x80, and the stamped
// header is written. *removed (when given) receives the number of entries taken out. 1110 and
// nothing changed when none of the row ids is listed; 1340 on a storage failure, with
// `listFailureText` (or the storage message when null) when the list itself cannot be taken.
NOX_ERR NoxRemoveTableRows(NOX_DB* db, NOX_TBLDESC* desc, const std::vector<std::uint16_t>& rowIDs,
                           const char* listFailureText, std::uint16_t* removed);

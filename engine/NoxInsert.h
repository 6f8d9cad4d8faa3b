// Adding records to a table: the steps of the insert statement (its entry is in
// engine/NoxStatements.h), the key search in a table's record-id list and the writing of a new
// record, which the append and the update's key changes share. The record-id list and change log
// themselves are kept by engine/NoxTableLists.h.
//
// Ownership: the caller owns every value list and descriptor it passes; NoxInsert converts the
// list's values to their fields' types in place. Nothing here hands out memory.
// Failures: a NOX_ERR with the message in the handle's error text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/Nox.h"
#include "engine/NoxRawRecords.h"
#include "engine/NoxSchema.h"
#include "engine/NoxTableLists.h"
#include "engine/NoxValue.h"

// A table refuses a new record once it holds this many.
inline constexpr std::uint16_t NOX_MAX_TABLE_RECORDS = 15000;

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

// NoxInsert's work inside a statement already begun (the insert statement's text), over `desc`:
// the table's descriptor as NoxDescribeTable loaded it in this statement, which the insert takes.
[[nodiscard]] NOX_ERR NoxInsertDescribed(NOX_DB* db, std::unique_ptr<NOX_TBLDESC> desc, const char* tableName,
                                         NOX_FLDVALUE* values, int count);

// Finds where a key goes in a key-ordered record-id list by bisection (first entry, last entry,
// then the middle of a shrinking range). False when a listed record has an equal key.
bool NoxFindKeyPosition(NOX_DB* db, NOX_TBLDESC* table, const NoxRowList& list, const NOX_KEYVALUE* keys,
                        int keyCount, std::uint32_t* position);
// The field whose key an insert may generate: the first key field (KeyLevel order) of an integer
// type with the re-use or auto-increase option; -1 when there is none.
int NoxGeneratedKeyField(const NOX_TBLDESC* desc);
// The auto-increase counter once `value` is stored in key field `field`: raised to the value when
// the field is the auto-increase one and the value, as a whole number, lies above `counter`.
std::uint32_t NoxCarriedAutoCounter(const NOX_TBLDESC* desc, int field, const NOX_VALUE& value, std::uint32_t counter);
// True for a non-null char or list value whose text is as long as the field or longer (a char(10)
// field takes at most 9 characters).
bool NoxTextTooLong(const NOX_FLDDESC& field, const NOX_VALUE& value);

// --- New records (shared by insert and append) -------------------------------------------------------

// Bytes of a new record holding `values` (one slot per field, null for none).
std::uint32_t NoxNewRecordSize(const NOX_TBLDESC* desc, const std::vector<const NOX_VALUE*>& values);
// Writes the new record `rowID`: every field null, then the values, a fresh empty large value for
// image and blob fields, and the joins. Computed fields are left to NoxRecalcRecord. 1340 with the
// storage message when the record cannot be taken, or the field writer's code.
[[nodiscard]] NOX_ERR NoxWriteNewRecord(NOX_DB* db, NOX_TBLDESC* desc, std::uint16_t rowID,
                                        const std::vector<const NOX_VALUE*>& values);
// Recomputes every condition and calculate field of record `rowID` and stores the results.
[[nodiscard]] NOX_ERR NoxRecalcRecord(NOX_DB* db, NOX_TBLDESC* desc, std::uint16_t rowID);

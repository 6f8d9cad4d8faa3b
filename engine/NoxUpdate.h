// Changing and removing records of a table, the append without checks, and the statement-text
// entries through which programs run their insert and update statements. Every change keeps the
// table's record-id list, change log, counts and change stamp up to date; removed records stay
// stored, flagged 0x80 in the change log, until the post-HotSync purge.
//
// Ownership: value lists, where clauses and descriptors passed in stay the caller's; the
// statement entries free what their parsers handed out. Nothing here hands out memory.
// Failures: a NOX_ERR with the message in the handle's error text. There are no transactions: a
// failure part way leaves what was already written (records already updated stay updated).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/Nox.h"
#include "engine/NoxSchema.h"
#include "engine/NoxValue.h"

struct NOX_WHERE;

// Stores the values in every record the where clause selects (every record without one).
[[nodiscard]] NOX_ERR NoxUpdate(NOX_DB* db, const char* tableName, NOX_WHERE* where, NOX_FLDVALUE* values, int count);
// Stores in record `rowID` the values that differ from its current ones (converted in place).
[[nodiscard]] NOX_ERR NoxUpdateARecord(NOX_DB* db, const char* tableName, std::uint16_t rowID, NOX_FLDVALUE* values, int count);
// Takes every selected record out of the table.
[[nodiscard]] NOX_ERR NoxDelete(NOX_DB* db, const char* tableName, NOX_WHERE* where);
// Adds a record at the end of the record-id list without key checks; an empty table goes through
// NoxInsert.
[[nodiscard]] NOX_ERR NoxAppendRcd(NOX_DB* db, const char* tableName, NOX_FLDVALUE* values, int count);
// The append itself, over a full descriptor the caller holds (its counts are not changed; the
// header written is a copy with the counts raised). Values must be in ascending FldOrder.
[[nodiscard]] NOX_ERR AppendRcd(NOX_DB* db, NOX_TBLDESC* desc, std::uint16_t descRowID, NOX_FLDVALUE* values, int count);
// Writes values into the stored record `rowID` of `desc`'s table (growing or shrinking it for
// varchar texts) and recomputes its computed fields.
[[nodiscard]] NOX_ERR UpdateRcdFields(NOX_DB* db, NOX_TBLDESC* desc, std::uint16_t rowID, const NOX_FLDVALUE* values, int count);

// One "insert into" statement through NoxInsert.
[[nodiscard]] NOX_ERR NoxExecInsertSQL(NOX_DB* db, const char* text);
// One "update" statement through NoxUpdate.
[[nodiscard]] NOX_ERR NoxExecUpdateSQL(NOX_DB* db, const char* text);
// One "update" statement through NoxUpdateARecord when its where clause selects exactly one
// record; 0 and nothing changed when it selects none or several.
[[nodiscard]] NOX_ERR NoxExecUpdateOneSQL(NOX_DB* db, const char* text);


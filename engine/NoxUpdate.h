// Changing and removing records of a table: the steps that the update, delete and append
// statements and their statement texts (their entries are in engine/NoxStatements.h) share with
// the others. Every change keeps the table's record-id list, change log, counts and change stamp
// up to date; removed records stay stored, flagged 0x80 in the change log, until the post-HotSync
// purge.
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

// The append itself, over a full descriptor the caller holds (its counts are not changed; the
// header written is a copy with the counts raised). Values must be in ascending FldOrder.
[[nodiscard]] NOX_ERR AppendRcd(NOX_DB* db, NOX_TBLDESC* desc, std::uint16_t descRowID, NOX_FLDVALUE* values, int count);
// Writes values into the stored record `rowID` of `desc`'s table (growing or shrinking it for
// varchar texts) and recomputes its computed fields.
[[nodiscard]] NOX_ERR UpdateRcdFields(NOX_DB* db, NOX_TBLDESC* desc, std::uint16_t rowID, const NOX_FLDVALUE* values, int count);

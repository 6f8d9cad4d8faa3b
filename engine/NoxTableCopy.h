// Renaming tables and fields, copying a table's definition and records within one database or
// into another (of either byte order), and rebuilding a whole database as a table-by-table copy
// of another. Copies go through the insert and append operations of the destination, so every
// number lands in the destination's byte order; large values are copied by the row each record
// went to.
//
// Ownership: nothing here hands out memory; handles stay the caller's. A destination that was
// closed is opened for the call and closed again.
// Failures: a NOX_ERR with the message in the handle's error text (the destination's text for
// failures on the destination side). Names that would not fit a 48-byte slot or that are not
// legal names are refused, never cut.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/Nox.h"
#include "engine/NoxSchema.h"
#include "engine/storage/ZpoContext.h"

[[nodiscard]] NOX_ERR NoxRenameTable(NOX_DB* db, const char* oldName, const char* newName);
[[nodiscard]] NOX_ERR NoxRenameField(NOX_DB* db, const char* tableName, const char* oldName, const char* newName);

// Copies the definition of `tableName` (fields, keys, defaults; no note) under `newName` (null:
// the same name) into `destination` (null or the source itself: the source database, which then
// needs a different name), and its records when `withRecords`.
[[nodiscard]] NOX_ERR NoxCopyTable(NOX_DB* source, const char* tableName, const char* newName, NOX_DB* destination,
                                   bool withRecords);
// Copies every record of `tableName` into the existing table `destinationName` (null: the same
// name) of `destination` (null: the source), whose fields must match. `fast`: every record after
// the first is appended without value or key checks. Every record is tried; the first failure's
// code is answered.
[[nodiscard]] NOX_ERR NoxCopyTableRcds(NOX_DB* source, const char* tableName, NOX_DB* destination, const char* destinationName,
                                       bool fast);
// Appends to `list` the FldOrder and value of every field of `desc` whose value block exists and
// is not null (the values are borrowed from the descriptor); answers how many. `list` has room
// for one entry per field.
int CollectFldValues(const NOX_TBLDESC* desc, NOX_FLDVALUE* list);

// Rebuilds `target` (closed, dropped, created with `sizes`) as a copy of every live table of
// `source`: tables without join fields first, then those with join fields, each pass in
// directory order; tables whose name begins with "_" only when `withHidden`. The source's note,
// password and change stamp follow; the target ends closed, the source open.
[[nodiscard]] NOX_ERR NoxCopyDatabase(NOX_DB* source, NOX_DB* target, bool withHidden, const ZPO_DBSIZES* sizes);

namespace nox::directory {
// Writes directory entry `index` (a host-order image) into record 1 in the database's byte order.
[[nodiscard]] ZPO_ERR WriteEntry(NOX_DB* db, std::size_t index, const NOX_SCHEMAENTRY& entry);
}  // namespace nox::directory

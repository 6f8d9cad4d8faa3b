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

// Appends to `list` the FldOrder and value of every field of `desc` whose value block exists and
// is not null (the values are borrowed from the descriptor); answers how many. `list` has room
// for one entry per field.
int CollectFldValues(const NOX_TBLDESC* desc, NOX_FLDVALUE* list);

namespace nox::directory {
// Writes directory entry `index` (a host-order image) into record 1 in the database's byte order.
[[nodiscard]] ZPO_ERR WriteEntry(NOX_DB* db, std::size_t index, const NOX_SCHEMAENTRY& entry);
}  // namespace nox::directory

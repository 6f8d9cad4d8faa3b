// Rebuilding an engine database from an Access file: one engine table for every ordinary table of
// the file, with its columns, types and primary key, and all its rows. A table without a primary
// key gets a first column "ID" (or ID0, ID1 ... when the name is taken) numbering its rows.
#pragma once

#include <string>

#include "desktop/exchange/AccessConnection.h"
#include "engine/NoxEnvironment.h"
#include "engine/NoxTypes.h"

// Builds the engine database at `databasePath` (a Windows path; a file there is replaced, and the
// new one is created with `sizes`) from the Access file at `accessPath`, and leaves it closed. True
// when every table and row arrived whole; otherwise false with a line in `failures` for each file,
// table, column or row that did not (a file refused with its reason, a text longer than its
// column, a value the engine refuses, rows with equal keys ... named with table and row). Columns
// of a type the engine has no place for are left out. After a failure the file at `databasePath`
// may hold part of the data; the caller removes it.
[[nodiscard]] bool ImportFromAccess(const std::string& accessPath, const std::string& databasePath,
                                    const NOX_DBSIZES& sizes, CNoxEnvironment* environment,
                                    ExchangeFailures* failures);

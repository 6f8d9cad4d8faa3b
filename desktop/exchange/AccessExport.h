// Writing an engine database into an Access file: every engine table the file lacks is created
// (in the Access types of the engine's create text), the tables it has are emptied, all rows of
// every engine table are copied, and the file's tables that match no engine table are dropped.
#pragma once

#include <string>

#include "desktop/exchange/AccessConnection.h"
#include "engine/NoxClasses.h"
#include "engine/NoxTableDesc.h"

// The Access file beside a database file: the path with its extension replaced by ".mdb"; empty
// when the file name has no extension (no '.', or only one that begins it).
std::string AccessPathOf(const std::string& databasePath);

// Writes `database` (its handle names the .wde path; opened when closed, and left closed) into the
// Access file AccessPathOf its path, which is created when missing. True when every table and row
// arrived; otherwise false with a line in `failures` for each table or row that did not.
[[nodiscard]] bool ExportToAccess(CNoxDatabase& database, ExchangeFailures* failures);

// Copies every row of `rows` (an open result set over all rows of the table `desc` describes) into
// the Access table of the same name. A row that cannot be added whole is cancelled, so that none
// of its fields reaches the next row, and noted with its table and row (markers No.16, No.17); a
// table that cannot be opened gives No.15. True when every row arrived.
[[nodiscard]] bool CopyRowsToAccess(const ado::Connection& connection, CNoxRecordset& rows, const NOX_TBLDESC& desc,
                                    ExchangeFailures* failures);

// Drops every table named in `list` (the names left after the matched ones were emptied); a
// failure gives No.20 and the next table is dropped. True when every drop succeeded.
[[nodiscard]] bool DropUnmatchedTables(const ado::Connection& connection, const std::vector<std::string>& names,
                                       ExchangeFailures* failures);

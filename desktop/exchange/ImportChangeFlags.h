// Which rows an import marks changed. Both syncs take a desktop row marked changed for the
// desktop's own edit: a row the device or a handheld also changed since its last sync is then a
// change on both sides, and the desktop's value may be written over the other side's. An import
// that brings a row back as it was must therefore leave it as it was marked, so that a pending
// edit on another side survives it.
#pragma once

#include <string>

#include "desktop/exchange/AccessConnection.h"

class CNoxEnvironment;

// Gives every row of the database built at `builtPath` whose table, key and values are those of a
// row of the database at `livePath` (the one it replaces) that row's change flag: unchanged when
// that row was, changed when it carried an edit not yet synced. Every other row stays marked
// changed, as the import inserted it. Rows pair by the table's key fields and compare field by
// field of the same name, values of the types the round trip through Access widens (uint16 to
// int32, float to double, ...) by their value; computed and large-value fields are passed over.
// A live database that is missing or cannot be read (a damaged one, which the import may be
// there to replace) pairs no row: every row stays marked changed. False, with a line in
// *failures, when the built database cannot be read or its change logs written.
[[nodiscard]] bool KeepFlagsOfUnchangedRows(const std::string& livePath, const std::string& builtPath,
                                            CNoxEnvironment* environment, ExchangeFailures* failures);

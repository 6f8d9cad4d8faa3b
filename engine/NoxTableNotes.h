// Smaller table-level operations: a free text note per table, kept in the table's descriptor
// record in front of its field list; the test whether a table's single key field has a given name
// and type; and the test for join fields. Setting a table's key after creation (by field positions
// or by names) and the purge of a table's change log, which deletes the records flagged deleted and
// resets the log to the table's current records, are statements (engine/NoxStatements.h); their
// work is in NoxTableNotes.cpp.
//
// Ownership: notes are handed out as strings the caller owns. Failures: a NOX_ERR with the
// message (where the operation has one) in the handle's error text. Note areas and field lists
// read from a descriptor record are checked against the record's real size; what does not fit is
// a storage failure, never a read past the record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Nox.h"
#include "engine/NoxSchema.h"
#include "engine/NoxStatements.h"
#include "engine/storage/ZpoContext.h"

// A note (a table's or the database's) holds at most this many characters.
inline constexpr std::size_t NOX_MAX_NOTE = 32768;

namespace nox::note {
// Bytes a note of `length` characters takes in a record: text, terminator, rounded up to even;
// 0 for no note.
std::uint32_t AreaSize(std::size_t length);
// Rebuilds the storage record `record`, whose bytes are now `old`, as `prefix` (the
// record's row id and header as they are to be stored), a note area holding `note`, and every
// byte of `old` behind its note area, which starts at prefix.size() and is `oldArea` bytes long.
// The record grows before and shrinks after the write, so no write lies beyond it.
[[nodiscard]] ZPO_ERR RewriteArea(NOX_DB* db, std::uint16_t record, const std::vector<std::uint8_t>& old,
                                  const std::vector<std::uint8_t>& prefix, std::uint32_t oldArea, const std::string& note);
}  // namespace nox::note

// Stores the table's note; a null or empty text removes it.
[[nodiscard]] NOX_ERR NoxSetTableNote(NOX_DB* db, const char* tableName, const char* note);
// The size of the table's note area (text, terminator and rounding byte); 0 without a note.
[[nodiscard]] NOX_ERR NoxGetTableNoteLength(NOX_DB* db, const char* tableName, std::uint16_t* length);
// The table's note; empty when it has none.
[[nodiscard]] NOX_ERR NoxGetTableNote(NOX_DB* db, const char* tableName, std::string* note);

// 0 when the table has exactly one key field and it has `fieldName` (case ignored) and `type`;
// 1 otherwise and on every lookup failure; 1100 for a null handle.
[[nodiscard]] NOX_ERR NoxTableKeyMatch(NOX_DB* db, const char* fieldName, NOX_TYPE type, const char* tableName);
// The table header's has-join word (1 when the table has a join field, else 0).
[[nodiscard]] NOX_ERR NoxTableHasJoinFld(NOX_DB* db, const char* tableName, std::uint16_t* hasJoin);

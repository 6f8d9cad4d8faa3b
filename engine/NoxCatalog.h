// The parts of a database's header record that are not counters: the schema directory read as a
// catalogue of tables, the database password and the database note; and the two functions that
// serve the HotSync conduit: the purge after a HotSync (dropped tables, deleted records and change
// marks) and taking one row out of a table when the other side deleted it.
//
// Ownership: lists, names and notes are handed out in containers the caller owns. The password is
// kept where the file format puts it (header offset 52) because the handheld program that shares
// the database reads it there; it never appears in an error text. Failures: a NOX_ERR with the
// message, where the function has one, in the handle's error text. The directory and note read
// from record 1 are checked against the record's real size; what does not fit is a storage
// failure, never a read past the record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Nox.h"

struct NOX_SCHEMAENTRY;

// The password holds at most this many characters, in a field of NOX_DBHEADER::kPasswordSize.
inline constexpr std::size_t NOX_MAX_PASSWORD = 14;

// Live tables (header offset 70) / directory entries, dropped ones included (offset 72).
[[nodiscard]] NOX_ERR NoxGetTableNums(NOX_DB* db, std::uint16_t* count);
[[nodiscard]] NOX_ERR NoxGetTableDetailNums(NOX_DB* db, std::uint16_t* count);
// The names of the tables not dropped, in directory order.
[[nodiscard]] NOX_ERR NoxListTables(NOX_DB* db, std::vector<std::string>* names);
// Every directory entry, dropped ones included, in host byte order.
[[nodiscard]] NOX_ERR NoxListTableDetails(NOX_DB* db, std::vector<NOX_SCHEMAENTRY>* entries);
// The id of the live table `name` (trimmed, unbracketed, case ignored); 1110 without a message
// when there is none.
[[nodiscard]] NOX_ERR NoxGetTableIDByName(NOX_DB* db, const char* name, std::uint16_t* tableID);
// The name of the live table with id `tableID`; 1110 with *name empty when there is none.
[[nodiscard]] NOX_ERR NoxGetTableNameByID(NOX_DB* db, std::uint16_t tableID, std::string* name);

// Stores the password (null clears it); more than 14 characters: 1100, no message, unchanged.
[[nodiscard]] NOX_ERR NoxSetDatabasePassword(NOX_DB* db, const char* password);
// Copies the stored password into `password` (NOX_DBHEADER::kPasswordSize bytes, always
// terminated).
[[nodiscard]] NOX_ERR NoxGetDatabasePassword(NOX_DB* db, char* password);

// Stores, replaces or (null or empty) removes the database note; the schema directory moves with
// it.
[[nodiscard]] NOX_ERR NoxSetDatabaseNote(NOX_DB* db, const char* note);
// The note's stored length (text, terminator, rounding byte); 0 without a note.
[[nodiscard]] NOX_ERR NoxGetDatabaseNoteLength(NOX_DB* db, std::uint16_t* length);
// The note's text; empty without a note.
[[nodiscard]] NOX_ERR NoxGetDatabaseNote(NOX_DB* db, std::string* note);

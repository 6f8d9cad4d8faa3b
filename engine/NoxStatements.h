// The statements of the engine in one place: every entry through which a caller changes or reads
// the tables of an open database - insert, insert or update, append, update, delete, select,
// create, drop, alter, rename, keys and copy of tables, the copy of a whole database, the purges
// after a HotSync - and the statement texts the wrapper classes and tools run, write and read. Each entry is one statement
// (see NoxStatement in engine/Nox.h): a process stopped anywhere in it leaves the database as it
// was before or as the statement left it, and a statement that fails is undone at once.
//
// How each statement does its work (key searches, record layouts, rebuilds, parsers) is kept in
// its own header beside its source and is private to it; this header is where every other caller
// finds the entries.
//
// Ownership: value lists, descriptors, where clauses and sort lists passed in stay the caller's
// (insert and update convert the values to their fields' types in place); NoxSelect hands out a
// result set the caller frees with NoxFreeResultSet. Failures: a NOX_ERR (engine/NoxTypes.h) with
// the message in the handle's error text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/NoxTypes.h"

struct NOX_DB;
struct NOX_FLDDESC;
struct NOX_FLDVALUE;
struct NOX_RESULTSET;
struct NOX_SORTLIST;
struct NOX_TBLDESC;
struct NOX_WHERE;

// --- Records -------------------------------------------------------------------------------------

// Adds one record to `tableName` from `count` values (the first value for a field counts; missing
// fields take their default value or stay null).
[[nodiscard]] NOX_ERR NoxInsert(NOX_DB* db, const char* tableName, NOX_FLDVALUE* values, int count);
// NoxInsert; when the table already holds a record with the same key (the values give every key
// field), that record takes the values instead (fields not given keep theirs). Every other
// refusal is NoxInsert's.
[[nodiscard]] NOX_ERR NoxInsertOrUpdate(NOX_DB* db, const char* tableName, NOX_FLDVALUE* values, int count);
// Adds a record at the end of the record-id list without key checks; an empty table goes through
// NoxInsert.
[[nodiscard]] NOX_ERR NoxAppendRcd(NOX_DB* db, const char* tableName, NOX_FLDVALUE* values, int count);
// Stores the values in every record the where clause selects (every record without one).
[[nodiscard]] NOX_ERR NoxUpdate(NOX_DB* db, const char* tableName, NOX_WHERE* where, NOX_FLDVALUE* values, int count);
// Stores in record `rowID` the values that differ from its current ones (converted in place).
[[nodiscard]] NOX_ERR NoxUpdateARecord(NOX_DB* db, const char* tableName, std::uint16_t rowID, NOX_FLDVALUE* values, int count);
// Takes every selected record out of the table; removed records stay stored, flagged 0x80 in the
// change log, until the purge after a HotSync.
[[nodiscard]] NOX_ERR NoxDelete(NOX_DB* db, const char* tableName, NOX_WHERE* where);
// Takes the current record out of the result set and out of the table (flagged 0x80 in the change
// log) and leaves the cursor on the record before it. A record that is no longer in the table's
// list (the result set went stale) leaves the result set and answers 1110; the table is not
// touched.
[[nodiscard]] NOX_ERR NoxDeleteCurrRecord(NOX_RESULTSET* resultSet);
// Takes row `rowID` out of the table's record-id list and marks it deleted in its change log. 0
// without change when the list does not hold it.
[[nodiscard]] NOX_ERR NoxRemoveRcdID(NOX_DB* db, const char* tableName, std::uint16_t rowID);
// Builds the result set of `tableName` for `where` (null: every record) ordered by `sort` (null:
// record-id list order) and reads its first record. *resultSet is set also for an empty table.
// 1100 for a missing handle, name or out pointer, else the descriptor load's code.
[[nodiscard]] NOX_ERR NoxSelect(NOX_DB* db, const char* tableName, const NOX_WHERE* where, const NOX_SORTLIST* sort,
                                NOX_RESULTSET** resultSet);
// Frees the result set with everything it owns. 1100 for null.
NOX_ERR NoxFreeResultSet(NOX_RESULTSET* resultSet);

// --- Tables --------------------------------------------------------------------------------------

// Creates a table from `desc` (name, field count, key count, field array). Assigns table id,
// offsets, record layout and stamp in the caller's descriptor; the caller still owns it.
[[nodiscard]] NOX_ERR NoxCreateTable(NOX_DB* db, NOX_TBLDESC* desc);
// Drops the table with all its records; the directory entry stays, flagged dropped.
[[nodiscard]] NOX_ERR NoxDropTable(NOX_DB* db, const char* tableName);

// Alter actions.
inline constexpr int NOX_ALTER_ADD = 10;     // the field goes to its FldOrder, or last when that is beyond the fields
inline constexpr int NOX_ALTER_DELETE = 20;  // the field is found by name
inline constexpr int NOX_ALTER_MODIFY = 30;  // the field is found by FldOrder; its type may not change
// Adds, deletes or modifies one field of `tableName` (engine/NoxAlter.h tells how the records
// follow). On a successful modify that supplies a value block, the table takes it and `field`
// receives the field's previous block (or none).
[[nodiscard]] NOX_ERR NoxAlterTable(NOX_DB* db, const char* tableName, NOX_FLDDESC* field, int action);

// Names that would not fit a 48-byte slot or that are not legal names are refused, never cut.
[[nodiscard]] NOX_ERR NoxRenameTable(NOX_DB* db, const char* oldName, const char* newName);
[[nodiscard]] NOX_ERR NoxRenameField(NOX_DB* db, const char* tableName, const char* oldName, const char* newName);
// Copies the definition of `tableName` (fields, keys, defaults; no note) under `newName` (null:
// the same name) into `destination` (null or the source itself: the source database, which then
// needs a different name), and its records when `withRecords`. A destination that was closed is
// opened for the call and closed again.
[[nodiscard]] NOX_ERR NoxCopyTable(NOX_DB* source, const char* tableName, const char* newName, NOX_DB* destination,
                                   bool withRecords);
// Copies every record of `tableName` into the existing table `destinationName` (null: the same
// name) of `destination` (null: the source), whose fields must match. `fast`: every record after
// the first is appended without value or key checks. Every record is tried; the first failure's
// code is answered.
[[nodiscard]] NOX_ERR NoxCopyTableRcds(NOX_DB* source, const char* tableName, NOX_DB* destination, const char* destinationName,
                                       bool fast);

// Makes the fields whose FldOrder values `orders` lists the key, in list order, and re-sorts the
// table's record-id list by it. 1100, nothing changed, for a null argument, a count of 0 or
// above 8, a position that matches no field or a position given twice.
[[nodiscard]] NOX_ERR NoxSetTableKey(NOX_DB* db, const char* tableName, const std::uint16_t* orders, int count);
// The same by comma-separated field names; names that match no field are skipped, and a blank
// before a comma belongs to the name before it.
[[nodiscard]] NOX_ERR NoxSetTableKeyByNames(NOX_DB* db, const char* tableName, const char* names);

// Deletes the table's records flagged deleted in its change log and rewrites the log as a copy of
// the record-id list with every flag 0. A logged row that the list still holds, or that names the
// table's own descriptor, list or log record, is never deleted.
[[nodiscard]] NOX_ERR NoxClearTableChangeLog(NOX_DB* db, const char* tableName);

// --- Databases -----------------------------------------------------------------------------------

// Rebuilds `target` (closed, dropped, created with `sizes`) as a copy of every live table of
// `source`: tables without join fields first, then those with join fields, each pass in
// directory order; tables whose name begins with "_" only when `withHidden`. The source's note,
// password and change stamp follow; the target ends closed, the source open.
[[nodiscard]] NOX_ERR NoxCopyDatabase(NOX_DB* source, NOX_DB* target, bool withHidden, const NOX_DBSIZES* sizes);
// After a HotSync: drops the dropped tables' directory entries, purges every live table's change
// log and, unless `directoryOnly`, removes every stored record flagged deleted or empty and clears
// the attributes of every record flagged changed. The open handle stays usable: its row-id map and
// record count follow the removed records.
[[nodiscard]] NOX_ERR NoxHotSyncClearRec(NOX_DB* db, bool directoryOnly);

// --- Statement texts -----------------------------------------------------------------------------

// Creates a table from create-table statement text (copied, never changed): the parser's code
// when the text does not parse, else the creation's; 1100 for a null handle or text.
[[nodiscard]] NOX_ERR NoxExecCreateTableSQL(NOX_DB* db, const char* statement);
// Parses a copy of an alter-table text, brings the default value to the field's type and alters
// the table. 1100 without a handle, without text or for an empty text.
NOX_ERR NoxExecAlterSQL(NOX_DB* db, const char* text);
// One "insert into" statement through NoxInsert.
[[nodiscard]] NOX_ERR NoxExecInsertSQL(NOX_DB* db, const char* text);
// One "update" statement through NoxUpdate.
[[nodiscard]] NOX_ERR NoxExecUpdateSQL(NOX_DB* db, const char* text);
// One "update" statement through NoxUpdateARecord when its where clause selects exactly one
// record; 0 and nothing changed when it selects none or several.
[[nodiscard]] NOX_ERR NoxExecUpdateOneSQL(NOX_DB* db, const char* text);

// The create-table statement of a table from its descriptor (engine/NoxTableDesc.h), in the
// engine's own dialect, which NoxExecCreateTableSQL reads back, or in that of an Access file.
inline constexpr int NOX_DIALECT_ENGINE = 0;  // any value not above 0
inline constexpr int NOX_DIALECT_ACCESS = 1;  // any value above 0
// "create table [name] ( field , ... primary key ( [key] , ... ) )" of `desc`. 0, or 1100 for a
// missing argument or a name that is not legal.
NOX_ERR NoxGenCreateTableSQL(const NOX_TBLDESC* desc, std::string* text, int dialect);

// The token rules statement texts are read by, for a tool that reads commands of its own beside
// the statements (compare words with NoxNamesEqual, engine/NoxTableDesc.h). NoxReadWord reads the
// name after the blanks and tabs at the start of `text` ("[...]" or a run of letters, digits, "."
// and "_") whatever its length, and answers the characters consumed: 0 with an empty word when
// there is no name. NoxFindTopLevel answers the index of the first character of `separators`
// outside quoted literals and parentheses, or the text's length when there is none.
int NoxReadWord(const char* text, std::string* word);
std::size_t NoxFindTopLevel(std::string_view text, const char* separators);

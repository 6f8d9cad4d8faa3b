// The insert and update statements of the engine's SQL dialect read into what NoxInsert and
// NoxUpdate take: a table name, a field-value list and, for an update, a where clause. Every
// value is typed by the type of the field it is for (a join field's by its target's type).
//
// Ownership: on success the caller owns the value list (free it with NoxFreeFldValues) and the
// where clause (NoxFreeWhereClause; none when the update has no where). A failing parser hands out
// neither, and a count of 0. Both parsers change the statement text in place. The table name
// buffer holds NOX_NAME_SIZE bytes.
// Failures: NOX_ERR codes with the message in the handle's error text; codes of the table load,
// the field lookup, the literal reader and the where parser pass through as each parser says.
// Statement texts come from users: a list never receives more values than it has room for, and
// names that do not fit their 47 characters are refused.
#pragma once

#include <cstdint>

#include "engine/Nox.h"
#include "engine/NoxValue.h"

struct NOX_TBLDESC;
struct NOX_WHERE;

// "insert into table [ ( field , ... ) ] values ( value , ... )". Without a field list the values
// go to the fields in their order. NULL values are left out of the list (the field counts as not
// given). When `table` is given, a parse that succeeds hands out there the table's descriptor it
// read the values by (as NoxDescribeTable loads it; free it with NoxFreeTableDesc).
NOX_ERR NoxParseInsertValue(NOX_DB* db, char* text, char* tableName, NOX_FLDVALUE** values,
                            std::uint16_t* count, NOX_TBLDESC** table = nullptr);

// "update table set field = value , ... [ where condition ]". The table name has at most 46
// characters. NULL values stay in the list, typed by their field and flagged null, so that the
// update stores a null. When `table` is given, a parse that succeeds hands out there the table's
// descriptor it read the statement over (as NoxLoadTableDesc loads it; free it with
// NoxFreeTableDesc), so that the update need not load it again.
NOX_ERR ParserUpdate(NOX_DB* db, char* text, char* tableName, NOX_FLDVALUE** values,
                     std::uint16_t* count, NOX_WHERE** where, NOX_TBLDESC** table = nullptr);

// Commas of `text` that stand outside quoted literals (a backslash inside one makes the next
// character ordinary) and at parenthesis depth 0; 0xFFFF when a literal is never closed. Counts
// beyond 0xFFFE answer 0xFFFE.
std::uint16_t CountTopLevelCommas(const char* text);

// The item at *cursor up to the next comma that CountTopLevelCommas would count: the comma is
// replaced by a terminator and *cursor moves behind it; without a further comma *cursor becomes
// null and the rest is the item. Null (and *cursor null) when a literal is never closed or there
// is no cursor.
char* NextTopLevelItem(char** cursor);

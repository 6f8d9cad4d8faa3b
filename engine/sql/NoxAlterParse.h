// The alter-table statement of the engine's SQL dialect read into the request that NoxAlterTable
// carries out (a table name, one field descriptor, an action code), the statement entry that runs
// it, and the conversion that brings the statement's default value to the field's type.
//
//   alter table name add ( field type [options] )
//   alter table name modify ( field newname-or-null type [options] )
//   alter table name del [(] field [)]
// Options: not null, auto-increase, re-use, KeyLevel = number, default value (for a join field the
// target table.field).
//
// Ownership: the parsed descriptor owns its default value. The parser changes the statement text
// in place; the entry works on its own copy. Failures: NOX_ERR codes with the message in the
// handle's error text. Statement texts are user input: names are read whatever their length and
// refused by their rules, every scan ends at the text's end, nothing is copied into a buffer it
// might not fit.
#pragma once

#include <cstddef>

#include "engine/Nox.h"
#include "engine/NoxSchema.h"

// Reads `text` into `tableName` (NOX_NAME_SIZE bytes), `field` (cleared first) and `action`
// (NOX_ALTER_ADD, NOX_ALTER_DELETE or NOX_ALTER_MODIFY).
NOX_ERR ParserAlter(NOX_DB* db, char* text, char* tableName, NOX_FLDDESC* field, int* action);

// The alter statement's own conversion of a default value to `target`: whole numbers, currency
// (scaled by 10000), real numbers, dates, times and date-times. The result has null flag 0 and
// length 0. A value of the target type, a NULL value and every pair not converted are left as
// they are.
void ConvertAlterValueType(NOX_VALUE* value, NOX_TYPE target);

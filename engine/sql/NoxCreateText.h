// The create-table statement of a table, written from its descriptor in one of two dialects: the
// engine's own, which the create-table parser reads back (engine/sql/NoxCreateParse.h), and the
// dialect of Access (Jet) databases, which the Access exchange runs against a new Access file.
//
// The text is built in a string the caller owns, so no statement is ever cut or written past a
// buffer. Names are written in square brackets and text defaults with their quotes and
// backslashes escaped, so that nothing stored in a table's definition can change what the
// statement says. A descriptor whose table or field name is not a legal name (one that could not
// stand between brackets) is refused with 1100, no message. The statement's entry, NoxGenCreateTableSQL,
// is with the other statement texts in engine/NoxStatements.h; the field's type text is here.
#pragma once

#include <string>

#include "engine/NoxSchema.h"
#include "engine/NoxStatements.h"

// The type text of a field, beginning with a blank (" int16", " char(30)"). 0, or 1 for a type
// code without a word, when *text is left empty.
int FieldTypeToSQL(const NOX_FLDDESC* field, std::string* text, int dialect);

// The create-table statement of the engine's SQL dialect read into a table descriptor that
// NoxCreateTable can store, and the parts of statements that the statement parsers share: the
// body between a statement's parentheses, type words and join targets. The token rules they all
// read by are in NoxLexer.h.
//
// Ownership: NoxParseCreateTable hands out a descriptor only on success; the caller frees it with
// NoxFreeTableDesc. It changes the statement text in place.
// Failures: NOX_ERR codes with the message in the handle's error text; the grammar messages carry
// no function name. Statement texts come from users: names are read whatever their length and
// refused by their rules, nothing is copied into a fixed buffer that it might not fit, and no
// reading recurses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "engine/Nox.h"
#include "engine/NoxSchema.h"
#include "engine/sql/NoxLexer.h"

// Parses "create table name ( item , item , ... )": field definitions (name, type word, options
// not null, auto-increase, re-use, default value) and primary key clauses, in any order. Key
// clauses are applied after every field of the statement is known, so a key clause may stand
// before the fields it names. *desc is set to null first and receives the new descriptor on
// success.
NOX_ERR NoxParseCreateTable(NOX_DB* db, char* text, NOX_TBLDESC** desc);

namespace nox::sqltext {

// The body of a statement part that begins with "(" and ends with ")": both are dropped (the
// closing one by ending the text there) and any further pairs that enclose the whole body are
// removed. Answers the body, which lies inside `text`.
char* OpenParenBody(char* text);

}  // namespace nox::sqltext

// Reads a type word (as written up to the next blank or tab) into a type code and a length:
// int16, boolean, uint16, int32, int, icon, uint32, date, time, float, double, currency,
// datetime, varchar, image, blob, condition, calculate, list, join, and any word that begins
// with char, which alone may carry a length "char(30)" of at most 240. Case is ignored. 0, or
// 4130 with "Create table:  Unrecognized Fields type [%s]!" or "Max Length of Char-type is 240!".
NOX_ERR NoxReadTypeWord(NOX_DB* db, std::string_view word, NOX_TYPE* type, std::uint8_t* length);

// Points the join field `field` at its target: `target` is "table.field" (either part may be
// bracketed), or a table alone, whose field of the join field's own name is then meant. The field
// gets the target table's id, the target field's type as join type, its length and its name; its
// key option and default value are cleared. Failures answer `failCode` with "Join field must
// point to a table!", "Join field must point to a EXISTED table!" or "Join field must be a EXISTED
// field!"; a null or empty target is the first of them.
NOX_ERR NoxResolveJoinField(NOX_DB* db, NOX_FLDDESC* field, const char* target, NOX_ERR failCode);

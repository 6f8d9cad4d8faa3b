/*
 * Turns an engine result code into a fixed English sentence that can be shown to a user. The codes
 * and their sentences sit in one constant table, which the lookup walks from the top until a code
 * matches. Success and codes without an entry are answered outside the table, so a caller gets a
 * usable string for every code. Nothing here changes at run time, so calls need no order and no
 * locking.
 */
#include "engine/NoxResultText.h"

namespace {

// Pairs one result code with its sentence. The text is a plain pointer to a string literal, so the
// table can be built at compile time and owns no memory.
struct Meaning {
  NOX_ERR code;
  const char* text;
};

// Each code should appear once: the compiler does not reject a duplicate here as it would in a
// switch, and the later entry would never be reached. Order matters for nothing else. Limits such
// as 240 tables or 15000 records are written out in the sentences and do not follow a constant, so
// a changed limit needs its sentence changed too.
constexpr Meaning kMeanings[] = {
    {NOX_ERR_PARAM, "A parameter is missing, empty, too long or out of range!"},
    {NOX_ERR_NOT_FOUND, "The database, table, field or record was not found!"},
    {NOX_ERR_INCOMPATIBLE, "Incompatibale database version!"},
    {NOX_ERR_NO_MEMORY, "Memory allocate error!"},
    {NOX_ERR_BLOB_RANGE, "The range lies past the end of the large value!"},
    {NOX_ERR_NOT_OPEN, "The database is not open!"},
    {NOX_ERR_NO_FUNCTION_TABLE, "The built-in function table does not exist!"},
    {NOX_ERR_CREATE_DB, "The database cannot be created!"},
    {NOX_ERR_OPEN_DB, "The database cannot be opened!"},
    {NOX_ERR_CREATE_RECORD, "A record cannot be created!"},
    {NOX_ERR_RECORD_ACCESS, "A record cannot be read or written!"},
    {NOX_ERR_RESIZE_RECORD, "A record cannot be resized!"},
    {NOX_ERR_STORAGE, "A read, write or delete of the database failed!"},
    {NOX_ERR_NO_CARD, "There is no expansion card!"},
    {NOX_ERR_SCHEMA_FULL, "The database holds 240 tables already!"},
    {NOX_ERR_TOO_MANY_RECORDS, "The table holds 15000 records already!"},
    {NOX_ERR_BAD_KEY_FIELD, "A key field of that type or without a key option cannot be!"},
    {NOX_ERR_FUNCTION_TABLE_FULL, "The built-in function table is full!"},
    {NOX_ERR_DB_NOT_EXIST, "The database does not exist!"},
    {NOX_ERR_NO_TABLES, "The database has no tables!"},
    {NOX_ERR_FIELD_DELETE, "The field cannot be deleted!"},
    {NOX_ERR_TABLE_EXISTS, "A table of that name exists already!"},
    {NOX_ERR_FIELD_EXISTS, "A field of that name exists already, or the table has too many fields or keys!"},
    {NOX_ERR_KEY_NOT_INTEGER, "An auto-increase or re-use key must be of an integer type!"},
    {NOX_ERR_FIELD_IN_USE, "The field is used by other fields!"},
    {NOX_ERR_NOT_NULL_ADD, "A not null field cannot be added to a table that holds records!"},
    {NOX_ERR_RENAME_IN_USE, "A field used by an expression cannot take a new name!"},
    {NOX_ERR_NULLS_IN_KEY, "A field that holds nulls cannot become a key!"},
    {NOX_ERR_KEY_RULES, "The key rules do not allow that field!"},
    {NOX_ERR_KEY_CONFLICT, "The key of the record conflicts with another record!"},
    {NOX_ERR_TEXT_TOO_LONG, "A text is too long for its field!"},
    {NOX_ERR_NO_VALUE, "A field that must have a value has none!"},
    {NOX_ERR_TYPE, "A value's type does not fit its field!"},
    {NOX_ERR_CURSOR_END, "The cursor is already at the first or the last record!"},
    {NOX_ERR_FIELD_ORDER, "FldOrder is too large and out of range!"},
    {NOX_ERR_CONDITION_SYNTAX, "SQL Syntax Error!"},
    {NOX_ERR_ORDER_SYNTAX, "The order by text is not understood!"},
    {NOX_ERR_EMPTY_LITERAL, "A value is empty or its quotes do not match!"},
    {NOX_ERR_LITERAL, "A value or definition is not understood!"},
    {NOX_ERR_INSERT_SYNTAX, "The insert statement is not understood!"},
    {NOX_ERR_UPDATE_SYNTAX, "The update statement is not understood!"},
    {NOX_ERR_ALTER_SYNTAX, "The alter statement is not understood!"},
    {NOX_ERR_OPERANDS, "The operands do not match!"},
    {NOX_ERR_FUNCTION_EXISTS, "A built-in function of that name exists already!"},
    {NOX_ERR_OPERATOR_VALUE, "An operator has no value!"},
    {NOX_ERR_TYPE_CHANGE, "A field's type cannot be changed!"},
};

}  // namespace

// The returned pointer refers to a literal that lives as long as the program: callers may keep it
// but must not free or write to it.
const char* NoxResultText(NOX_ERR code) {
  // Success gives an empty string, not null, so the result can be printed or appended unchecked.
  // Without this line NOX_OK, which has no entry, would fall through to the failure sentence.
  if (code == NOX_OK) return "";
  for (const Meaning& meaning : kMeanings) {
    if (meaning.code == code) return meaning.text;
  }
  // Reached by a code that has no entry, so a newly added code still reads as a failure until it
  // gets its own sentence.
  return "The engine failed!";
}

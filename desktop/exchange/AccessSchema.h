// Reading an Access file's catalogue into what the engine understands: an engine table descriptor
// of a catalogue table (types, lengths, required columns, primary key), the descriptor's fields in
// the order a query returns the columns, and an order of tables in which every table comes after
// the tables its foreign keys refer to.
//
// Descriptors are the caller's (TableDescPtr frees them whole). Failures are noted as the run's
// failure lines (see AccessConnection.h): a table that cannot be described gives none.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "desktop/exchange/AccessConnection.h"
#include "engine/NoxTableDesc.h"

struct TableDescDeleter {
  void operator()(NOX_TBLDESC* desc) const { NoxFreeTableDesc(desc); }
};
using TableDescPtr = std::unique_ptr<NOX_TBLDESC, TableDescDeleter>;

// The engine type of an ADO data type; 0 for a type the engine has no place for.
NOX_TYPE EngineTypeOfAdo(ado::DataTypeEnum type);
// The engine length of a column of `definedSize`: rounded up to even, at most 238.
std::uint8_t EngineLengthOfAdo(long definedSize);

// The descriptor of `table`: its columns as fields (name, type, length, FldOrder, not null when the
// column is required) and its primary key's columns as the key, in key order; a column whose type
// has no engine type keeps type code 0. None, with a failure line, when a column cannot be fetched
// or read (markers No.02, No.03), or when a name does not suit the engine (too long, or holding a
// character the engine's names cannot hold, such as ']').
TableDescPtr TableFromCatalog(const ado::Table& table, ExchangeFailures* failures);

// Puts the descriptor's fields into the order in which "select * from [table]" returns the columns
// and renumbers their FldOrder. Fields the query does not name keep their order, after the others.
// A failure leaves the descriptor as it was and adds a failure line.
void ReorderFieldsByRecordset(NOX_TBLDESC* desc, const ado::Connection& connection, const std::string& tableName,
                              ExchangeFailures* failures);

// One table of an import: its name, its descriptor, and the tables its foreign keys refer to.
struct ImportTable {
  std::string name;
  TableDescPtr desc;
  std::vector<std::string> references;
};
using ImportTableList = std::vector<ImportTable>;

// Reads the foreign keys of the listed tables from the connection's catalogue, then orders the
// list so that a table comes after every listed table it refers to (names compared exactly),
// keeping the catalogue's order otherwise: a table moved forward lands just before the first
// table that needs it, in the order of that table's foreign keys. A table that refers to itself,
// and the tables of a cycle, keep their places among each other. False, with a failure line,
// when the foreign keys cannot be read.
bool OrderTablesByForeignKeys(ImportTableList* list, const ado::Connection& connection, ExchangeFailures* failures);
// The ordering alone, by the entries' references.
void OrderByReferences(ImportTableList* list);

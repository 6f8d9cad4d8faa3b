/*
 * Brings an Access file in line with an engine database in passes whose order matters. The export
 * opens or creates the file, lists the tables of both sides, empties or creates the engine's
 * tables in the file, copies the rows and last drops the unmatched tables. The list of Access
 * names links the passes: a match blanks its entry, and the drop skips blanks. A failed row lets
 * the run go on, while a few other failures set a flag that skips the remaining passes.
 */
#include "desktop/exchange/AccessExport.h"

#include <strings.h>

#include "desktop/exchange/AccessSchema.h"
#include "desktop/exchange/OleDate.h"
#include "engine/NoxCatalog.h"
#include "engine/NoxClasses.h"
#include "engine/NoxCursor.h"
#include "engine/NoxStatements.h"
#include "engine/NoxTableDesc.h"
#include "engine/NoxValue.h"

namespace {

// The date and time words as an OLE date; years before 1899 count as 1899.
double OleDateOfWords(std::uint32_t date, std::uint32_t time) {
  // The words are decimal digits, so 20240315 and 134502 give 15 March 2024, 13:45:02. The cap at
  // 10000 comes before the cast because a larger quotient, up to 429496, does not fit in 16 bits.
  std::int16_t year = static_cast<std::int16_t>(date / 10000 > 9999 ? 10000 : date / 10000);
  if (year < 1899) year = 1899;
  return OleDateFromParts(year, static_cast<std::int16_t>(date / 100 % 100), static_cast<std::int16_t>(date % 100),
                          static_cast<std::int16_t>(time / 10000), static_cast<std::int16_t>(time / 100 % 100),
                          static_cast<std::int16_t>(time % 100));
}

// The variant of an engine value of a field of `type`; VT_EMPTY for a type written nowhere.
ado::Variant VariantOf(NOX_TYPE type, const NOX_VALUE& v) {
  switch (type) {
    case NOX_INT16: return ado::Variant::I4(v.v.i16);
    // The unsigned 16-bit types are widened to four bytes, so that 65535 does not turn into -1.
    case NOX_UINT16:
    case NOX_BOOLEAN:
    case NOX_CONDITION: return ado::Variant::I4(v.v.u16);
    case NOX_INT32:
    case NOX_UINT32:
    case NOX_ICON: return ado::Variant::I4(v.v.i32);
    case NOX_CURRENCY: return ado::Variant::Cy(v.v.currency);
    case NOX_FLOAT:
    case NOX_CALCULATE: return ado::Variant::R4(v.v.f32);
    case NOX_DOUBLE: return ado::Variant::R8(v.v.f64);
    case NOX_DATETIME: return ado::Variant::Date(OleDateOfWords(v.v.dt.date, v.v.dt.time));
    case NOX_DATE: return ado::Variant::Date(OleDateOfWords(v.v.u32, 0));
    // A time alone is set on 30 December 1899, day zero of OLE dates, so only the fraction
    // remains: 120000 becomes 0.5.
    case NOX_TIME: return ado::Variant::Date(OleDateOfWords(18991230, v.v.u32));
    case NOX_CHAR:
    case NOX_VARCHAR:
    case NOX_LIST: return ado::Variant::Text(v.v.text ? std::string(v.v.text, v.length) : std::string());
    default: return ado::Variant();
  }
}

bool IsLarge(NOX_TYPE type) { return type == NOX_IMAGE || type == NOX_BLOB; }

// The bytes of the large value of field `fldOrder` of the current row.
bool ReadLargeValue(CNoxRecordset& rows, std::uint16_t fldOrder, std::vector<std::uint8_t>* bytes) {
  CNoxBlob blob;
  if (rows.GetBlob(fldOrder, &blob) != NOX_OK) return false;
  bytes->resize(blob.GetSize());
  return bytes->empty() || blob.Read(bytes->data(), 0, static_cast<std::uint32_t>(bytes->size())) == NOX_OK;
}

}  // namespace

std::string AccessPathOf(const std::string& databasePath) {
  const std::size_t nameStart = databasePath.find_last_of("\\/") == std::string::npos
                                    ? 0
                                    : databasePath.find_last_of("\\/") + 1;
  const std::size_t dot = databasePath.rfind('.');
  // A dot before the name belongs to a folder, and one that begins the name is no extension. For
  // C:\v1.2\data the dot is at 5 and the name starts at 8, so the answer is empty; C:\db\a.b.wde
  // gives C:\db\a.b.mdb.
  if (dot == std::string::npos || dot <= nameStart) return {};
  return databasePath.substr(0, dot) + ".mdb";
}

bool CopyRowsToAccess(const ado::Connection& connection, CNoxRecordset& rows, const NOX_TBLDESC& desc,
                      ExchangeFailures* failures) {
  const std::string table(desc.Name());
  ado::Recordset rs;
  try {
    if (FAILED(rs.CreateInstance("ADODB.Recordset"))) throw ado::ComError(E_FAIL, "ADODB.Recordset", "");
    rs.Open("SELECT * FROM [" + table + "] ", connection, ado::adOpenDynamic, ado::adLockPessimistic, ado::adCmdText);
  } catch (const ado::ComError& error) {
    NoteAdoFailure(error, adomarker::kOpenExportRows, failures, "table " + table);
    return false;
  }
  bool whole = true;
  std::uint16_t count = 0;
  if (NoxGetRcdCount(rows.GetResultSet(), &count) != NOX_OK) count = 0;
  for (std::uint16_t r = 0; r < count; ++r) {
    const std::string what = "table " + table + ", row " + std::to_string(r + 1);
    if (NoxMoveCursorTo(rows.GetResultSet(), static_cast<std::int16_t>(r)) != NOX_OK) {
      failures->push_back(what + ": the row could not be read");
      whole = false;
      continue;
    }
    // Tells the catch block which step failed: setting fields until Update is reached, then saving
    // the row.
    const char* marker = adomarker::kSetField;
    try {
      rs.AddNew();
      const ado::Fields fields = rs.GetFields();
      for (std::size_t i = 0; i < desc.FieldCount(); ++i) {
        const NOX_FLDDESC& field = desc.fields[i];
        const ado::Variant name = ado::Variant::Text(std::string(field.Name()));
        if (IsLarge(field.Type())) {
          std::vector<std::uint8_t> bytes;
          if (!ReadLargeValue(rows, field.FldOrder(), &bytes)) {
            // Thrown as an ADO error so that an engine read failure takes the same way out as a
            // provider failure: the half-filled row is cancelled and noted once.
            throw ado::ComError(E_FAIL, "", "the large value of column " + std::string(field.Name()) +
                                                " could not be read");
          }
          if (!bytes.empty()) fields.GetItem(name).AppendChunk(ado::Variant::Bytes(std::move(bytes)));
          continue;
        }
        NOX_VALUE value{};
        if (rows.GetValue(field.FldOrder(), &value) != NOX_OK) {
          // The throw passes over the release further down, so a text must be given back here.
          NoxFreeValueText(&value);
          throw ado::ComError(E_FAIL, "", "column " + std::string(field.Name()) + " could not be read");
        }
        // The variant has to be built before the text is released, because VariantOf reads the
        // characters through the value's pointer.
        const ado::Variant variant = value.isNull ? ado::Variant() : VariantOf(field.Type(), value);
        NoxFreeValueText(&value);
        // Nulls and the types VariantOf does not handle both arrive as an empty variant, and their
        // columns are left untouched.
        if (!variant.IsEmpty()) fields.GetItem(name).PutValue(variant);
      }
      marker = adomarker::kSaveRow;
      rs.Update();
    } catch (const ado::ComError& error) {
      // Nothing of this row may reach the next one.
      rs.CancelUpdate();
      NoteAdoFailure(error, marker, failures, what);
      whole = false;
    }
  }
  try {
    rs.Close();
  } catch (const ado::ComError& error) {
    NoteAdoFailure(error, nullptr, failures, "table " + table);
    whole = false;
  }
  return whole;
}

bool DropUnmatchedTables(const ado::Connection& connection, const std::vector<std::string>& names,
                         ExchangeFailures* failures) {
  bool dropped = true;
  for (const std::string& name : names) {
    if (name.empty()) continue;
    try {
      ado::Connection(connection).Execute("drop table [" + name + "]", nullptr, ado::adExecuteNoRecords);
    } catch (const ado::ComError& error) {
      NoteAdoFailure(error, adomarker::kDropTable, failures, "table " + name);
      dropped = false;
    }
  }
  return dropped;
}

namespace {

// Empties the Access table of the engine table `desc` and gives it a key column when its key has
// another number of columns than the engine table's.
bool EmptyExistingTable(ado::Connection& connection, const NOX_TBLDESC& desc, ExchangeFailures* failures) {
  const std::string name(desc.Name());
  bool whole = true;
  TableDescPtr accessDesc;
  try {
    // Points into the vector below, which is why the catalogue is held in a local and the table is
    // described before this block ends.
    const ado::Table* found = nullptr;
    const std::vector<ado::Table> tables = CatalogTables(connection, adomarker::kFindTable, failures);
    for (const ado::Table& table : tables) {
      if (strcasecmp(table.GetName().c_str(), name.c_str()) == 0) {
        found = &table;
        break;
      }
    }
    // A delete that fails is noted on its own, so the key check below still runs.
    try {
      connection.Execute("delete from [" + name + "] ", nullptr, ado::adExecuteNoRecords);
    } catch (const ado::ComError& error) {
      NoteAdoFailure(error, nullptr, failures, "table " + name);
      whole = false;
    }
    if (found) {
      accessDesc = TableFromCatalog(*found, failures);
      if (!accessDesc) whole = false;
    }
  } catch (const ado::ComError& error) {
    NoteAdoFailure(error, nullptr, failures, "table " + name);
    return false;
  }
  // Without a description there is no key count to compare. If the file's table has no key and the
  // engine's has the single key field ID, the statement adds [ID] as an int primary key; the loop
  // ends after that one field whether or not it worked.
  if (accessDesc && accessDesc->KeyCount() != desc.KeyCount()) {
    for (std::size_t i = 0; i < desc.FieldCount(); ++i) {
      if (desc.fields[i].KeyLevel() != 1) continue;
      try {
        connection.Execute("Alter table [" + name + "] add [" + std::string(desc.fields[i].Name()) +
                               "] int not null primary key",
                           nullptr, ado::adExecuteNoRecords);
      } catch (const ado::ComError& error) {
        NoteAdoFailure(error, adomarker::kAddKeyColumn, failures, "table " + name + ", key");
        whole = false;
      }
      break;
    }
  }
  return whole;
}

}  // namespace

bool ExportToAccess(CNoxDatabase& database, ExchangeFailures* failures) {
  // The list may already hold lines from before this call, so success is judged by growth: 2 lines
  // now and 2 at the end give true.
  const std::size_t failuresBefore = failures->size();
  const std::string databasePath = database.GetHandle() ? database.GetHandle()->path : "";
  const std::string accessPath = AccessPathOf(databasePath);
  if (accessPath.empty()) {
    failures->push_back(databasePath + ": the file name has no extension to replace");
    return false;
  }
  if (!database.IsOpen() && database.Open() != NOX_OK) {
    failures->push_back(databasePath + ": " + database.GetErrorText());
    return false;
  }

  std::string failure;
  // No failure text is asked for, since a missing file is an expected case; the reason shown to
  // the user comes from the create or from the second open, whichever of them failed.
  ado::Connection connection = OpenJetConnection(accessPath);
  if (!connection) {
    if (CreateAccessDatabase(accessPath, &failure) == 0) connection = OpenJetConnection(accessPath, &failure);
    if (!connection) {
      failures->push_back(failure);
      database.Close();
      return false;
    }
  }

  AccessTableList accessTables;
  std::vector<std::string> engineTables;
  // From here on problems set this flag instead of returning, so the database and the connection
  // are still closed at the end. The Access names are read before any table is created, so no new
  // table can land among those to drop.
  bool ended = !ListAccessTables(connection, &accessTables, failures);
  if (!ended && NoxListTables(database.GetHandle(), &engineTables) != NOX_OK) {
    failures->push_back(databasePath + ": " + database.GetErrorText());
    ended = true;
  }
  // New tables go in from the last engine table to the first.
  for (auto it = engineTables.rbegin(); !ended && it != engineTables.rend(); ++it) {
    NOX_TBLDESC* loaded = nullptr;
    if (NoxDescribeTable(database.GetHandle(), it->c_str(), &loaded) != NOX_OK) {
      failures->push_back("table " + *it + ": " + database.GetErrorText());
      continue;
    }
    const TableDescPtr desc(loaded);
    bool inFile = false;
    for (std::string& name : accessTables.names) {
      if (name == *it) {
        name.clear();  // matched: not to be dropped
        inFile = true;
        break;
      }
    }
    if (inFile) {
      EmptyExistingTable(connection, *desc, failures);
      continue;
    }
    std::string statement;
    if (NoxGenCreateTableSQL(desc.get(), &statement, NOX_DIALECT_ACCESS) != NOX_OK) {
      failures->push_back("table " + *it + ": its create text could not be written");
      continue;
    }
    try {
      connection.Execute(statement, nullptr, ado::adExecuteNoRecords);
    } catch (const ado::ComError& error) {
      // DB_E_ERRORSINCOMMAND means the provider rejected the text of the statement itself. That
      // ends the run before any row is copied or table dropped; after another error the loop goes
      // on to the next table.
      const bool refusedText = error.Error() == DB_E_ERRORSINCOMMAND;
      NoteAdoFailure(error, refusedText ? adomarker::kCreateTable : nullptr, failures, "table " + *it);
      if (refusedText) ended = true;
    }
  }

  // Rows wait until the first pass has gone through the engine's tables, so each target has been
  // created or emptied by then unless that failed.
  for (const std::string& name : engineTables) {
    if (ended) break;
    CNoxRecordset rows(database);
    NOX_TBLDESC* loaded = nullptr;
    if (rows.Open(name.c_str()) != NOX_OK || NoxDescribeTable(database.GetHandle(), name.c_str(), &loaded) != NOX_OK) {
      NoxFreeTableDesc(loaded);
      failures->push_back("table " + name + ": " + database.GetErrorText());
      continue;
    }
    const TableDescPtr desc(loaded);
    // Both leave each failure in *failures, which decides the answer below.
    (void)CopyRowsToAccess(connection, rows, *desc, failures);
  }
  // Skipped for a stopped run. With A and B in the file and only A in the database, the list now
  // holds an empty name and B, so B alone is dropped.
  if (!ended) (void)DropUnmatchedTables(connection, accessTables.names, failures);

  database.Close();
  try {
    connection.Close();
  } catch (const ado::ComError& error) {
    NoteAdoFailure(error, nullptr, failures, accessPath);
  }
  return failures->size() == failuresBefore;
}

/*
 * Turns what ADO reports about an Access file's tables into engine descriptors and an order of
 * tables. A descriptor is built from the catalogue first, fields before key, because key columns
 * are matched to fields by name. It can then be rearranged to the order a query returns, with key
 * levels travelling along with their fields. Ordering tables is a separate path: foreign keys are
 * gathered into each entry's references, and a depth-first walk over these yields the order. ADO
 * exceptions are caught here and become failure lines, so callers go by the return value and those
 * lines.
 */
#include "desktop/exchange/AccessSchema.h"

#include <algorithm>
#include <strings.h>

#include "engine/Nox.h"

namespace {

// Letter case is ignored. The sizes are compared first, so strncasecmp stays within both texts and
// a mere prefix does not match.
bool SameName(const std::string& a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// A name the engine can hold as it stands: it is never cut, since a cut name could meet another.
bool IsEngineName(const std::string& name) { return name.size() < NOX_NAME_SIZE && NoxIsLegalName(name.c_str()); }

// Searches only the fields counted so far and returns the first match. The pointer goes into
// desc->fields, so it holds only while that vector is not resized.
NOX_FLDDESC* FieldNamed(NOX_TBLDESC* desc, const std::string& name) {
  for (std::size_t i = 0; i < desc->FieldCount(); ++i) {
    if (SameName(name, desc->fields[i].Name())) return &desc->fields[i];
  }
  return nullptr;
}

}  // namespace

// Several ADO types share one engine type, so the source type cannot be told from the result.
// Types not listed, adGUID for one, fall to the default.
NOX_TYPE EngineTypeOfAdo(ado::DataTypeEnum type) {
  switch (type) {
    case ado::adSmallInt:
    case ado::adTinyInt:
      return NOX_INT16;
    case ado::adInteger:
    case ado::adBigInt:
      return NOX_INT32;
    case ado::adSingle:
      return NOX_FLOAT;
    case ado::adDouble:
    case ado::adDecimal:
    case ado::adNumeric:
    case ado::adVarNumeric:
      return NOX_DOUBLE;
    case ado::adCurrency:
      return NOX_CURRENCY;
    case ado::adDate:
    case ado::adDBDate:
    case ado::adDBTimeStamp:
      return NOX_DATETIME;
    case ado::adDBTime:
      return NOX_TIME;
    case ado::adBSTR:
    case ado::adChar:
    case ado::adWChar:
    case ado::adVarChar:
    case ado::adVarWChar:
      return NOX_CHAR;
    case ado::adBoolean:
    case ado::adUnsignedTinyInt:
    case ado::adUnsignedSmallInt:
      return NOX_UINT16;
    case ado::adUnsignedInt:
    case ado::adUnsignedBigInt:
      return NOX_UINT32;
    case ado::adBinary:
    case ado::adVarBinary:
    case ado::adLongVarBinary:
      return NOX_BLOB;
    case ado::adLongVarChar:
    case ado::adLongVarWChar:
      return NOX_VARCHAR;
    default:
      return 0;
  }
}

std::uint8_t EngineLengthOfAdo(long definedSize) {
  if (definedSize <= 0) return 0;
  // The cap is applied before rounding, so the result always fits 8 bits: 5 gives 6, 6 stays 6,
  // 237 gives 238, and 239 is held at 238 instead of becoming 240.
  if (definedSize >= 239) return 238;
  return static_cast<std::uint8_t>(definedSize + (definedSize & 1));
}

TableDescPtr TableFromCatalog(const ado::Table& table, ExchangeFailures* failures) {
  TableDescPtr desc(new NOX_TBLDESC);
  std::string tableName;
  try {
    tableName = table.GetName();
  } catch (const ado::ComError& error) {
    NoteAdoFailure(error, nullptr, failures, "a table's name");
    return nullptr;
  }
  const std::string what = "table " + tableName;
  if (!IsEngineName(tableName)) {
    failures->push_back(what + ": the name is longer than 47 characters or holds a character such as ] that "
                               "names here cannot hold");
    return nullptr;
  }
  desc->SetName(tableName);
  desc->SetFieldListOffset(NOX_TBLDESC::kSize);

  ado::Columns columns;
  long count = 0;
  try {
    columns = table.GetColumns();
    count = columns.GetCount();
  } catch (const ado::ComError& error) {
    NoteAdoFailure(error, nullptr, failures, what);
    return nullptr;
  }
  // Checked before the positions and the field count are narrowed to 8 bits below.
  if (count > NOX_MAX_FIELDS) {
    failures->push_back(what + ": more than " + std::to_string(NOX_MAX_FIELDS) + " columns");
    return nullptr;
  }
  // Sized once up front, so the references and pointers to fields taken below stay valid.
  desc->fields.resize(static_cast<std::size_t>(count));
  for (long j = 0; j < count; ++j) {
    ado::Column column;
    try {
      column = columns.GetItem(ItemIndex(j));
    } catch (const ado::ComError& error) {
      NoteAdoFailure(error, adomarker::kFetchColumn, failures, what + ", column " + std::to_string(j + 1));
      return nullptr;
    }
    NOX_FLDDESC& field = desc->fields[static_cast<std::size_t>(j)];
    try {
      const std::string name = column.GetName();
      if (!IsEngineName(name)) {
        failures->push_back(what + ", column " + name +
                            ": the name is longer than 47 characters or holds a character such as ] that names "
                            "here cannot hold");
        return nullptr;
      }
      field.SetName(name);
      field.SetLength(EngineLengthOfAdo(column.GetDefinedSize()));
      field.SetFldOrder(static_cast<std::uint8_t>(j));
      // Set before the key is read; the key pass below leaves an option that is already there
      // alone.
      if (!(column.GetAttributes() & ado::adColNullable)) field.SetKeyOption(NOX_KEYOPT_NOTNULL);
      const ado::DataTypeEnum type = column.GetType();
      // A type the engine has no place for keeps type code 0; the import leaves such a field out.
      field.SetType(EngineTypeOfAdo(type));
    } catch (const ado::ComError& error) {
      NoteAdoFailure(error, adomarker::kReadColumn, failures, what + ", column " + std::to_string(j + 1));
      return nullptr;
    }
    // Raised only once the field is filled, so the count never covers a field that was not read.
    desc->SetFieldCount(static_cast<std::uint8_t>(j + 1));
  }

  // The primary key's columns, in key order; other keys give no key fields.
  try {
    const ado::Keys keys = table.GetKeys();
    const long keyCount = keys.GetCount();
    for (long k = 0; k < keyCount; ++k) {
      try {
        const ado::Key key = keys.GetItem(ItemIndex(k));
        if (key.GetType() != ado::adKeyPrimary) continue;
        const ado::Columns keyColumns = key.GetColumns();
        const long keyColumnCount = keyColumns.GetCount();
        for (long c = 0; c < keyColumnCount; ++c) {
          NOX_FLDDESC* field = FieldNamed(desc.get(), keyColumns.GetItem(ItemIndex(c)).GetName());
          // A column already in the key is passed over, so it cannot take a second level.
          if (!field || field->KeyLevel() != 0) continue;
          if (desc->KeyCount() == NOX_MAX_KEYS) {
            failures->push_back(what + ": a primary key of more than " + std::to_string(NOX_MAX_KEYS) + " columns");
            return nullptr;
          }
          // Levels start at 1 because the count is raised first: for a key of ScheduleID, DayNo
          // the count becomes 1 and ScheduleID gets level 1, then DayNo gets level 2.
          desc->SetKeyCount(static_cast<std::uint8_t>(desc->KeyCount() + 1));
          field->SetKeyLevel(desc->KeyCount());
          if (field->KeyOption() == NOX_KEYOPT_NONE) field->SetKeyOption(NOX_KEYOPT_NOTNULL);
        }
      } catch (const ado::ComError& error) {
        // Unlike a column that fails, a key that fails does not discard the table. The descriptor
        // is still returned with the key fields set so far, and the failure line is the only sign
        // of it.
        NoteAdoFailure(error, nullptr, failures, what + ", key " + std::to_string(k + 1));
      }
    }
  } catch (const ado::ComError& error) {
    NoteAdoFailure(error, nullptr, failures, what + ", keys");
  }
  return desc;
}

void ReorderFieldsByRecordset(NOX_TBLDESC* desc, const ado::Connection& connection, const std::string& tableName,
                              ExchangeFailures* failures) {
  const std::size_t count = desc->FieldCount();
  // The descriptor's fields in the query's order, as positions; read whole before anything moves.
  std::vector<std::size_t> order;
  // Marks fields already matched, so no position enters the order twice.
  std::vector<bool> taken(count, false);
  ado::Recordset rs;
  try {
    // Thrown so that a failed creation ends in the same handler as a failed query.
    if (FAILED(rs.CreateInstance())) throw ado::ComError(E_FAIL, "ADODB.Recordset", "");
    // The condition is never true, so the query brings the column list without any rows.
    rs.Open("select * from [" + tableName + "] where false  ", connection, ado::adOpenDynamic, ado::adLockOptimistic,
            ado::adCmdText);
    const ado::Fields fields = rs.GetFields();
    const long queried = std::min<long>(fields.GetCount(), static_cast<long>(count));
    for (long a = 0; a < queried; ++a) {
      const std::string name = fields.GetItem(ItemIndex(a)).GetName();
      for (std::size_t i = 0; i < count; ++i) {
        if (!taken[i] && SameName(name, desc->fields[i].Name())) {
          taken[i] = true;
          order.push_back(i);
          break;
        }
      }
    }
    rs.Close();
  } catch (const ado::ComError& error) {
    NoteAdoFailure(error, nullptr, failures, "table " + tableName + ", column order");
    // Nothing has been moved yet, which is why the descriptor is unchanged here.
    return;
  }
  // Completes the order to exactly one entry per field, which the loop below relies on. Fields A,
  // B, C and a query returning C, A give 2, 0 and then 1.
  for (std::size_t i = 0; i < count; ++i) {
    if (!taken[i]) order.push_back(i);
  }
  // Moved through a second vector, since writing in place would overwrite fields still to be
  // moved.
  std::vector<NOX_FLDDESC> ordered(count);
  for (std::size_t i = 0; i < count; ++i) {
    ordered[i] = std::move(desc->fields[order[i]]);
    ordered[i].SetFldOrder(static_cast<std::uint8_t>(i));
  }
  std::move(ordered.begin(), ordered.end(), desc->fields.begin());
}

namespace {

// Places `index` after the listed tables it refers to (those not yet placed or being placed).
void PlaceAfterReferences(const ImportTableList& list, std::size_t index, std::vector<int>* state,
                          std::vector<std::size_t>* placed) {
  (*state)[index] = 1;  // being placed: a reference back to it is a cycle and is not followed
  for (const std::string& name : list[index].references) {
    for (std::size_t i = 0; i < list.size(); ++i) {
      // A reference to a table outside the list matches nothing and has no effect.
      if (list[i].name != name) continue;
      if ((*state)[i] == 0) PlaceAfterReferences(list, i, state, placed);
      break;
    }
  }
  (*state)[index] = 2;
  // Appended only after the recursion above, which puts the referenced tables first.
  placed->push_back(index);
}

}  // namespace

bool OrderTablesByForeignKeys(ImportTableList* list, const ado::Connection& connection, ExchangeFailures* failures) {
  try {
    for (const ado::Table& table : CatalogTables(connection, nullptr, failures)) {
      if (!IsOrdinaryTable(table)) continue;
      const std::string tableName = table.GetName();
      for (ImportTable& entry : *list) {
        if (!SameName(entry.name, tableName)) continue;
        const ado::Keys keys = table.GetKeys();
        const long keyCount = keys.GetCount();
        for (long k = 0; k < keyCount; ++k) {
          try {
            const ado::Key key = keys.GetItem(ItemIndex(k));
            if (key.GetType() != ado::adKeyForeign) continue;
            // Kept in the catalogue's spelling, because the ordering compares it exactly with the
            // entries' names.
            const std::string related = key.GetRelatedTable();
            if (!related.empty()) entry.references.push_back(related);
          } catch (const ado::ComError& error) {
            // One unreadable key costs only its own reference: the tables are still ordered and
            // the result is still true.
            NoteAdoFailure(error, nullptr, failures, "table " + tableName + ", key " + std::to_string(k + 1));
          }
        }
      }
    }
  } catch (const ado::ComError& error) {
    NoteAdoFailure(error, nullptr, failures, "the foreign keys of the Access file");
    // The list keeps its order here, though some entries may already have gained references.
    return false;
  }
  OrderByReferences(list);
  return true;
}

void OrderByReferences(ImportTableList* list) {
  // 0 is not yet visited, 1 is being placed, 2 is placed.
  std::vector<int> state(list->size(), 0);
  std::vector<std::size_t> placed;
  // With A referring to C in the list A, B, C, visiting A places C first, then A, and B follows:
  // C, A, B.
  for (std::size_t i = 0; i < list->size(); ++i) {
    if (state[i] == 0) PlaceAfterReferences(*list, i, &state, &placed);
  }
  ImportTableList ordered;
  ordered.reserve(list->size());
  // The states let each index be placed exactly once, so no entry is lost or moved from twice.
  for (std::size_t i : placed) ordered.push_back(std::move((*list)[i]));
  *list = std::move(ordered);
}

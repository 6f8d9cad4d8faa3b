#include "desktop/exchange/AccessImport.h"

#include <cmath>
#include <cstring>
#include <strings.h>

#include "desktop/data/DataManager.h"
#include "desktop/exchange/AccessSchema.h"
#include "desktop/exchange/OleDate.h"
#include "engine/NoxClasses.h"
#include "engine/NoxEnvironment.h"
#include "engine/NoxStatements.h"
#include "engine/NoxTableDesc.h"
#include "engine/NoxTypes.h"
#include "engine/NoxValue.h"

namespace {

// The longest text a value carries (its length is 16 bits); the engine refuses a row it cannot
// hold, which a text the engine itself wrote never is.
constexpr std::size_t kTextLimit = UINT16_MAX;
constexpr char kDatabaseType[] = "DATA";

bool HasFieldNamed(const NOX_TBLDESC& desc, const std::string& name) {
  for (std::size_t i = 0; i < desc.FieldCount(); ++i) {
    const std::string_view field = desc.fields[i].Name();
    if (field.size() == name.size() && strncasecmp(field.data(), name.data(), name.size()) == 0) return true;
  }
  return false;
}

// Gives a table without a primary key a first field numbering its rows; answers its name.
std::string AddNumberingKey(NOX_TBLDESC* desc) {
  std::string name = "ID";
  for (int n = 0; HasFieldNamed(*desc, name) && n <= 1023; ++n) name = "ID" + std::to_string(n);
  NOX_FLDDESC key;
  key.SetName(name);
  key.SetType(NOX_INT32);
  key.SetKeyLevel(1);
  key.SetKeyOption(NOX_KEYOPT_AUTOINC);
  key.SetTableID(desc->TableID());
  desc->fields.insert(desc->fields.begin(), std::move(key));
  desc->SetFieldCount(static_cast<std::uint8_t>(desc->FieldCount() + 1));
  desc->SetKeyCount(1);
  for (std::size_t i = 0; i < desc->FieldCount(); ++i) desc->fields[i].SetFldOrder(static_cast<std::uint8_t>(i));
  return name;
}

// Leaves out the fields of a type the engine has no place for (a Replication ID ...): their values
// could not be stored anyway. When one of them was part of the primary key, the remaining key
// fields could make distinct rows one, so the table is then numbered instead (no key of its own).
void LeaveOutUnmappedFields(NOX_TBLDESC* desc) {
  bool keyLost = false;
  for (std::size_t i = desc->FieldCount(); i-- > 0;) {
    if (desc->fields[i].Type() != 0) continue;
    keyLost = keyLost || desc->fields[i].KeyLevel() > 0;
    desc->fields.erase(desc->fields.begin() + static_cast<std::ptrdiff_t>(i));
  }
  desc->SetFieldCount(static_cast<std::uint8_t>(desc->fields.size()));
  for (std::size_t i = 0; i < desc->FieldCount(); ++i) {
    desc->fields[i].SetFldOrder(static_cast<std::uint8_t>(i));
    if (keyLost) desc->fields[i].SetKeyLevel(0);
  }
  if (keyLost) desc->SetKeyCount(0);
}

// The rows the engine holds in a table; -1 when they cannot be counted.
long StoredRows(CNoxDatabase& db, const std::string& table) {
  NOX_TBLDESC* desc = nullptr;
  if (NoxDescribeTable(db.GetHandle(), table.c_str(), &desc) != NOX_OK || !desc) return -1;
  const long count = desc->RecordCount();
  (void)NoxFreeTableDesc(desc);  // only gives memory back; the count is already read
  return count;
}

NOX_FLDDESC* FieldNamed(NOX_TBLDESC* desc, const char* name) {
  for (std::size_t i = 0; i < desc->FieldCount(); ++i) {
    if (strcasecmp(std::string(desc->fields[i].Name()).c_str(), name) == 0) return &desc->fields[i];
  }
  return nullptr;
}

// The number a float or double field takes from the value as it was delivered.
double NumberOf(const ado::Variant& v) {
  switch (v.vt) {
    case ado::VT_EMPTY:
    case ado::VT_NULL: return 0.0;
    case ado::VT_I2:
    case ado::VT_BOOL: return v.iVal();
    case ado::VT_I4: return v.lVal();
    case ado::VT_R4: return v.fltVal();
    case ado::VT_UI1: return v.bVal();
    case ado::VT_CY: return static_cast<double>(v.cyVal()) / 10000.0;
    case ado::VT_DECIMAL: {
      const ado::DECIMAL& d = v.decVal();
      const double magnitude = static_cast<double>(static_cast<std::uint32_t>(d.Lo64)) / std::pow(10.0, d.scale);
      return d.sign & 0x80 ? -magnitude : magnitude;
    }
    default: return v.dblVal();
  }
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// One row's values, with the texts they own.
class RowValues {
 public:
  ~RowValues() { Clear(); }
  void Clear() {
    for (NOX_FLDVALUE& v : values_) NoxFreeValueText(&v.value);
    values_.clear();
  }
  NOX_VALUE& Add(std::uint16_t fldOrder, NOX_TYPE type, std::uint16_t length) {
    NOX_FLDVALUE& v = values_.emplace_back();
    v.FldOrder = fldOrder;
    v.value.type = type;
    v.value.length = length;
    return v.value;
  }
  NOX_FLDVALUE* data() { return values_.data(); }
  int count() const { return static_cast<int>(values_.size()); }

 private:
  std::vector<NOX_FLDVALUE> values_;
};

// Adds the value of one field; false with the reason in *why when it cannot be stored whole.
bool AddValue(const NOX_FLDDESC& field, const ado::Variant& v, RowValues* row, std::string* why) {
  const std::uint16_t order = field.FldOrder();
  const bool none = v.IsNull() || v.IsEmpty();
  switch (field.Type()) {
    case NOX_INT16:
      if (!none) row->Add(order, NOX_INT16, 2).v.i16 = v.iVal();
      return true;
    case NOX_UINT16:
    case NOX_BOOLEAN:
    case NOX_CONDITION:
      if (!none) row->Add(order, field.Type(), 2).v.u16 = static_cast<std::uint16_t>(v.iVal());
      return true;
    case NOX_INT32:
      if (!none) row->Add(order, NOX_INT32, 4).v.i32 = v.lVal();
      return true;
    case NOX_UINT32:
    case NOX_ICON:
      if (!none) row->Add(order, field.Type(), 4).v.u32 = static_cast<std::uint32_t>(v.lVal());
      return true;
    // A null number stays null: 0 would be a value the user never entered.
    case NOX_FLOAT:
    case NOX_CALCULATE:
      if (!none) row->Add(order, field.Type(), 4).v.f32 = static_cast<float>(NumberOf(v));
      return true;
    case NOX_DOUBLE:
      if (!none) row->Add(order, NOX_DOUBLE, 8).v.f64 = NumberOf(v);
      return true;
    case NOX_CURRENCY:
      if (!none) row->Add(order, NOX_CURRENCY, 8).v.currency = v.cyVal();
      return true;
    case NOX_DATETIME:
    case NOX_DATE:
    case NOX_TIME: {
      if (none) return true;
      std::uint32_t date = 0;
      std::uint32_t time = 0;
      if (!PartsFromOleDate(v.date(), &date, &time)) {
        *why = "the date lies outside the years 1 to 9999";
        return false;
      }
      if (field.Type() == NOX_DATETIME) {
        NOX_VALUE& value = row->Add(order, NOX_DATETIME, 8);
        value.v.dt.date = date;
        value.v.dt.time = time;
      } else {
        row->Add(order, field.Type(), 4).v.u32 = field.Type() == NOX_DATE ? date : time;
      }
      return true;
    }
    case NOX_CHAR:
    case NOX_VARCHAR:
    case NOX_LIST: {
      if (none) return true;
      const std::string& text = v.bstrVal();
      std::size_t begin = 0;
      std::size_t end = text.size();
      while (begin < end && IsSpace(text[begin])) ++begin;
      while (end > begin && IsSpace(text[end - 1])) --end;
      const std::size_t length = end - begin;
      // A char(N) field holds N - 1 characters.
      if (length > kTextLimit || (field.Type() != NOX_VARCHAR && length >= field.Length())) {
        *why = "the text of column " + std::string(field.Name()) + " (" + std::to_string(length) +
               " characters) is longer than the column holds";
        return false;
      }
      NOX_VALUE& value = row->Add(order, field.Type(), static_cast<std::uint16_t>(length));
      if (!NoxSetValueText(&value, field.Type(), text.data() + begin, length)) {
        *why = "no memory is left";
        return false;
      }
      return true;
    }
    default:
      return true;
  }
}

// Copies the rows of one table into the new database; false at the first row that does not arrive
// whole, with its failure line.
bool CopyRows(const ado::Connection& connection, ado::Recordset& rs, CNoxDatabase& db, NOX_TBLDESC* desc,
              bool numbered, std::uint8_t accessKeys, ExchangeFailures* failures) {
  const std::string table(desc->Name());
  std::string query = "select *  from [" + table + "] ";
  if (accessKeys > 0) {
    query += "where true order by ";
    for (std::uint8_t level = 1; level <= desc->KeyCount(); ++level) {
      for (std::size_t i = 0; i < desc->FieldCount(); ++i) {
        if (desc->fields[i].KeyLevel() != level) continue;
        query += (level > 1 ? ",[" : "[") + std::string(desc->fields[i].Name()) + "]";
      }
    }
  }
  long row = 0;
  try {
    rs.Open(query, connection, ado::adOpenDynamic, ado::adLockOptimistic, ado::adCmdText);
    if (rs.GetRecordCount() == 0) {
      rs.Close();
      return true;
    }
    const ado::Fields fields = rs.GetFields();
    RowValues values;
    while (!rs.GetEndOfFile()) {
      ++row;
      values.Clear();
      for (std::size_t i = 0; i < desc->FieldCount(); ++i) {
        const NOX_FLDDESC& field = desc->fields[i];
        if (numbered && i == 0) {
          values.Add(0, NOX_INT32, 0).v.i32 = static_cast<std::int32_t>(row);
          continue;
        }
        const ado::Variant value = fields.GetItem(ado::Variant::Text(std::string(field.Name()))).GetValue();
        std::string why;
        if (!AddValue(field, value, &values, &why)) {
          failures->push_back("table " + table + ", row " + std::to_string(row) + ": " + why);
          rs.Close();
          return false;
        }
      }
      if (NoxInsertOrUpdate(db.GetHandle(), table.c_str(), values.data(), values.count()) != NOX_OK) {
        failures->push_back("table " + table + ", row " + std::to_string(row) + ": " + db.GetErrorText());
        rs.Close();
        return false;
      }
      rs.MoveNext();
    }
    rs.Close();
    // Rows whose keys the engine takes for equal (texts that differ only in blanks at their ends)
    // would leave fewer rows than the file holds.
    const long stored = StoredRows(db, table);
    if (stored != row) {
      failures->push_back("table " + table + ": " + std::to_string(row) + " rows were read, but " +
                          (stored < 0 ? std::string("the new table cannot be counted") :
                                        std::to_string(stored) + " are in the new table (rows with equal keys)"));
      return false;
    }
  } catch (const ado::ComError& error) {
    NoteAdoFailure(error, nullptr, failures,
                   "table " + table + (row > 0 ? ", row " + std::to_string(row) : std::string()));
    if (rs.GetState() == ado::adStateOpen) {
      try {
        rs.Close();
      } catch (const ado::ComError&) {
      }
    }
    return false;
  }
  return true;
}

}  // namespace

bool ImportFromAccess(const std::string& accessPath, const std::string& databasePath, const NOX_DBSIZES& sizes,
                      CNoxEnvironment* environment, ExchangeFailures* failures) {
  const std::size_t failuresBefore = failures->size();
  std::string failure;
  ado::Connection connection = OpenJetConnection(accessPath, &failure);
  if (!connection) {
    failures->push_back(failure);
    return false;
  }

  ImportTableList tables;
  std::vector<ado::Table> catalogTables;
  try {
    for (const ado::Table& table : CatalogTables(connection, nullptr, failures)) {
      if (IsOrdinaryTable(table)) catalogTables.push_back(table);
    }
  } catch (const ado::ComError& error) {
    NoteAdoFailure(error, nullptr, failures, accessPath);
    return false;
  }

  CNoxDatabase db;
  if (db.SetParams(kDataCreator, databasePath.c_str(), kDatabaseType, environment) != NOX_OK) {
    failures->push_back(databasePath + ": the path is too long");
    return false;
  }
  // An earlier file of that name goes; a missing one is no failure.
  (void)db.Drop();
  if (db.Create(&sizes) != NOX_OK || db.Open() != NOX_OK) {
    failures->push_back(databasePath + ": the database could not be made: " + db.GetErrorText());
    return false;
  }

  for (const ado::Table& table : catalogTables) {
    TableDescPtr desc = TableFromCatalog(table, failures);
    if (!desc) continue;
    std::string name(desc->Name());
    ReorderFieldsByRecordset(desc.get(), connection, name, failures);
    tables.push_back({std::move(name), std::move(desc), {}});
  }
  OrderTablesByForeignKeys(&tables, connection, failures);

  ado::Recordset rs;
  for (ImportTable& entry : tables) {
    NOX_TBLDESC* desc = entry.desc.get();
    LeaveOutUnmappedFields(desc);
    const std::uint8_t accessKeys = desc->KeyCount();
    const bool numbered = accessKeys == 0;
    if (numbered) {
      AddNumberingKey(desc);
    } else if (strcasecmp(entry.name.c_str(), "food") == 0) {
      NOX_FLDDESC* group = FieldNamed(desc, "FoodGroupID");
      NOX_FLDDESC* subGroup = FieldNamed(desc, "FoodSubGroupID");
      if (group && subGroup && group->KeyLevel() == 1 && subGroup->KeyLevel() == 2) {
        group->SetKeyLevel(2);
        subGroup->SetKeyLevel(1);
      }
    }
    if (NoxCreateTable(db.GetHandle(), desc) != NOX_OK) {
      failures->push_back("table " + entry.name + ": " + db.GetErrorText());
      continue;
    }
    if (!rs) {
      if (FAILED(rs.CreateInstance())) {
        failures->push_back("table " + entry.name + ": no recordset could be made");
        break;
      }
      rs.PutCursorType(ado::adOpenStatic);
      rs.PutCursorLocation(ado::adUseClient);
    }
    CopyRows(connection, rs, db, desc, numbered, accessKeys, failures);
  }

  db.Close();
  try {
    connection.Close();
  } catch (const ado::ComError& error) {
    NoteAdoFailure(error, nullptr, failures, accessPath);
  }
  return failures->size() == failuresBefore;
}

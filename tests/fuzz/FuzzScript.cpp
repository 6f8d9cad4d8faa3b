// A database file of any content, opened in each byte order and then changed by a short script,
// as a program would change a file it was handed: for each table a selection on its key, an
// update, a delete and an insert, then the purge after a HotSync; every field of every row is
// read through the record set's getters before and after, and once more after the file has been
// closed and opened again. The first input byte picks the script's variations (which field the
// statements set, how long a text, which steps run); the rest is the file.
#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/NoxCatalog.h"
#include "engine/NoxClasses.h"
#include "engine/NoxSchema.h"
#include "engine/NoxSelect.h"
#include "engine/NoxStatements.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

constexpr std::size_t kTablesRun = 4;

struct Choices {
  std::uint8_t bits;
  bool Has(int bit) const { return (bits >> bit) & 1; }
};

// Every field of every row the record set holds, through each getter; a large value is read in
// part through its own reader.
void ReadRows(CNoxRecordset& rows) {
  const NOX_RESULTSET* set = rows.GetResultSet();
  if (!set || !set->desc) return;
  const std::uint16_t fields = set->desc->FieldCount();
  const std::uint16_t count = rows.GetRecordCount();
  for (std::uint16_t i = 0; i < count; ++i) {
    if (i > 0 && rows.Move(1) != NOX_OK) return;
    std::uint16_t rowID = 0;
    (void)rows.GetCurrRcdID(&rowID);
    for (std::uint16_t field = 0; field < fields; ++field) {
      NOX_VALUE value{};
      (void)rows.GetValue(field, &value);
      NoxFreeValueText(&value);
      (void)rows.GetText(field);
      int error = 0;
      (void)rows.GetLong(field, &error);
      (void)rows.GetULong(field, &error);
      (void)rows.GetDouble(field, &error);
      (void)rows.GetCurrency(field, &error);
      CNoxBlob blob;
      if (rows.GetBlob(field, &blob) == NOX_OK) {
        std::uint8_t part[64];
        const std::uint32_t size = blob.GetSize();
        (void)blob.Read(part, 0, size < sizeof part ? size : sizeof part);
      }
    }
  }
}

void Walk(NOX_DB* db, const std::string& table, const char* where) {
  CNoxRecordset rows(db);
  if (rows.Open(table.c_str(), where) == NOX_OK) ReadRows(rows);
}

void WalkAll(NOX_DB* db) {
  std::vector<std::string> names;
  if (NoxListTables(db, &names) != NOX_OK) return;
  for (const std::string& name : names) Walk(db, "[" + name + "]", nullptr);
}

// A literal the field takes, by its type.
std::string ValueFor(NOX_TYPE type, Choices choices) {
  switch (type) {
    case NOX_VARCHAR:
      if (choices.Has(3)) return "'" + std::string(300, 'w') + "'";
      [[fallthrough]];
    case NOX_CHAR:
    case NOX_LIST: return choices.Has(4) ? "''" : "'x'";
    case NOX_DATE: return "20261215";
    case NOX_TIME: return "101500";
    case NOX_DATETIME: return "DT(20261215, 101500)";
    case NOX_DOUBLE:
    case NOX_FLOAT:
    case NOX_CURRENCY: return "2.5";
    default: return choices.Has(3) ? "40000" : "7";
  }
}

// Fields a statement can give a literal to; computed, joined and large-value fields cannot.
bool TakesLiteral(NOX_TYPE type) {
  return type != NOX_CALCULATE && type != NOX_CONDITION && type != NOX_IMAGE && type != NOX_BLOB &&
         type != NOX_ICON && type != NOX_JOIN;
}

std::string Bracketed(std::string_view name) { return "[" + std::string(name) + "]"; }

void RunScript(NOX_DB* db, const std::string& name, Choices choices) {
  NOX_TBLDESC* loaded = nullptr;
  if (NoxDescribeTable(db, name.c_str(), &loaded) != NOX_OK) return;
  std::unique_ptr<NOX_TBLDESC> desc(loaded);
  const std::size_t count = std::min<std::size_t>(desc->FieldCount(), desc->fields.size());
  std::vector<const NOX_FLDDESC*> literal;
  const NOX_FLDDESC* key = nullptr;
  const NOX_FLDDESC* text = nullptr;
  for (std::size_t i = 0; i < count; ++i) {
    const NOX_FLDDESC& field = desc->fields[i];
    if (field.KeyLevel() == 1) key = &field;
    if (!TakesLiteral(field.Type())) continue;
    literal.push_back(&field);
    if (field.Type() == NOX_VARCHAR || (!text && field.Type() == NOX_CHAR)) text = &field;
  }
  if (literal.empty()) return;
  if (!key) key = literal.front();
  const NOX_FLDDESC& set = *literal[(choices.bits & 7) % literal.size()];
  const std::string table = Bracketed(name);
  const std::string keyName = Bracketed(key->Name());

  Walk(db, table, (keyName + " >= 1 and " + keyName + " < 20").c_str());
  CNoxTable statements(db);
  (void)statements.ExecuteUpdate(("update " + table + " set " + Bracketed(set.Name()) + " = " +
                                  ValueFor(set.Type(), choices) + " where " + keyName + " < 20").c_str());
  if (text && choices.Has(5)) {
    // A text set to nothing and then to a shorter one, as an editor does.
    for (const char* value : {"''", "'ab'"}) {
      (void)statements.ExecuteUpdate(("update " + table + " set " + Bracketed(text->Name()) + " = " + value +
                                      " where " + keyName + " = 2").c_str());
    }
  }
  if (choices.Has(6)) (void)statements.DeleteWhere(table.c_str(), (keyName + " = 3").c_str());
  // Every field that takes a literal; a generated key is left to the table unless asked for.
  std::string names;
  std::string values;
  for (const NOX_FLDDESC* field : literal) {
    const bool generated = field == key && key->KeyOption() == 2;
    if (generated && !choices.Has(2)) continue;
    names += (names.empty() ? "" : ", ") + Bracketed(field->Name());
    values += (values.empty() ? "" : ", ") + (field == key ? std::string("9") : ValueFor(field->Type(), choices));
  }
  (void)statements.ExecuteInsert(("insert into " + table + " (" + names + ") values (" + values + ")").c_str());
  Walk(db, table, (keyName + " = 9").c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const Choices choices{data[0]};
  for (bool handheld : {false, true}) {
    NOX_DB db;
    tv::fuzz::BindInputFile(data + 1, size - 1, "Script.wde", handheld, &db);
    if (NoxUseDatabase(&db, false) != NOX_OK) continue;
    // A damaged file may fail any statement; each runs to see that it fails cleanly and leaves
    // the file no worse for the statements after it.
    WalkAll(&db);
    std::vector<std::string> names;
    if (NoxListTables(&db, &names) == NOX_OK) {
      if (names.size() > kTablesRun) names.resize(kTablesRun);
      for (const std::string& name : names) RunScript(&db, name, choices);
    }
    if (choices.Has(7)) (void)NoxHotSyncClearRec(&db, false);
    WalkAll(&db);
    (void)NoxCloseDatabase(&db);
    if (NoxUseDatabase(&db, false) != NOX_OK) continue;
    WalkAll(&db);
    (void)NoxCloseDatabase(&db);
  }
  return 0;
}

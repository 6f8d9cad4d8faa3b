// A database file of any content opened in each byte order and walked whole: the database's
// header and note, the table list, and every field of every row of every table.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/NoxCatalog.h"
#include "engine/NoxRecord.h"
#include "engine/NoxSchema.h"
#include "engine/NoxSelect.h"
#include "engine/NoxStatements.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

void WalkTable(NOX_DB* db, const std::string& name) {
  NOX_TBLDESC* loaded = nullptr;
  if (NoxDescribeTable(db, name.c_str(), &loaded) != NOX_OK) return;
  std::unique_ptr<NOX_TBLDESC> desc(loaded);
  NOX_RESULTSET* rs = nullptr;
  if (NoxSelect(db, name.c_str(), nullptr, nullptr, &rs) != NOX_OK) return;
  for (const NOX_RCDENTRY& entry : rs->records) {
    for (int field = 0; field < desc->FieldCount(); ++field) {
      NOX_VALUE value{};
      GetRcdFldValue(db, entry.rowID, desc.get(), field, &value);
      NoxFreeValueText(&value);
    }
  }
  NoxFreeResultSet(rs);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (bool handheld : {false, true}) {
    NOX_DB db;
    tv::fuzz::BindInputFile(data, size, "Fuzz.wde", handheld, &db);
    if (NoxUseDatabase(&db, false) != NOX_OK) continue;
    // A fuzzed file may fail any call; each is made only to see that it fails cleanly.
    NOX_DBINFO info;
    (void)NoxGetDBInfo(&db, &info);
    std::vector<NOX_SCHEMAENTRY> entries;
    (void)NoxListTableDetails(&db, &entries);
    std::vector<std::string> names;
    if (NoxListTables(&db, &names) == NOX_OK) {
      for (const std::string& name : names) WalkTable(&db, name);
    }
    (void)NoxCloseDatabase(&db);
  }
  return 0;
}

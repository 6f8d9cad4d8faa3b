// Where and order-by texts of any content, parsed against the fixed schema's table Food; what
// parses is run as a selection over its rows in both byte orders.
#include "engine/NoxSelect.h"
#include "engine/sql/NoxWhere.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = tv::fuzz::InputText(data, size);
  for (bool handheld : {false, true}) {
    NOX_DB* db = tv::fuzz::SchemaDB(handheld);
    NOX_WHERE* where = nullptr;
    NOX_SORTLIST* sort = nullptr;
    if (NoxParseWhereClause(db, "Food", text.c_str(), &where) != NOX_OK) where = nullptr;
    if (NoxParseSortClause(db, "Food", text.c_str(), &sort) != NOX_OK) sort = nullptr;
    if (where || sort) {
      NOX_RESULTSET* rs = nullptr;
      if (NoxSelect(db, "Food", where, sort, &rs) == NOX_OK) NoxFreeResultSet(rs);
    }
    NoxFreeWhereClause(where);
    NoxFreeSortClause(sort);
  }
  return 0;
}

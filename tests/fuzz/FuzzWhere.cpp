// Where and order-by texts of any content, parsed against the fixed schema's table Food; what
// parses is run as a selection over its rows in both byte orders, and every field of every row
// it selects (computed and joined fields included, and one field past the last) is read through
// each of the cursor's getters.
#include <cstdint>

#include "engine/NoxCursor.h"
#include "engine/NoxSelect.h"
#include "engine/NoxStatements.h"
#include "engine/sql/NoxWhere.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

void ReadEveryField(NOX_RESULTSET* rs) {
  const std::uint16_t fields = rs->desc ? rs->desc->FieldCount() : 0;
  for (std::size_t row = 0; row < rs->records.size(); ++row) {
    if (row > 0 && NoxMoveCursor(rs, 1) != NOX_OK) return;
    for (std::uint16_t field = 0; field <= fields; ++field) {
      NOX_VALUE value{};
      if (NoxGetValue(rs, field, &value) == NOX_OK) NoxFreeValueText(&value);
      std::int32_t whole = 0;
      std::uint32_t unsignedWhole = 0;
      double real = 0;
      std::int64_t currency = 0;
      (void)NoxGetLongValue(rs, field, &whole);
      (void)NoxGetULongValue(rs, field, &unsignedWhole);
      (void)NoxGetDoubleValue(rs, field, &real);
      (void)NoxGetCurrencyValue(rs, field, &currency);
      (void)NoxGetValueText(rs, field);
    }
  }
}

}  // namespace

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
      if (NoxSelect(db, "Food", where, sort, &rs) == NOX_OK) {
        ReadEveryField(rs);
        NoxFreeResultSet(rs);
      }
    }
    NoxFreeWhereClause(where);
    NoxFreeSortClause(sort);
  }
  return 0;
}

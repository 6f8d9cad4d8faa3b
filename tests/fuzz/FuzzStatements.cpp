// Create table, insert, update and alter statements of any content, parsed against the fixed
// schema; the first input byte picks the parser, the rest is the statement. Only the parsers run:
// the schema stays as it is for the next input.
#include <memory>

#include "engine/NoxSchema.h"
#include "engine/NoxValue.h"
#include "engine/sql/NoxAlterParse.h"
#include "engine/sql/NoxCreateParse.h"
#include "engine/sql/NoxInsertParse.h"
#include "engine/sql/NoxWhere.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string text = tv::fuzz::InputText(data + 1, size - 1);
  NOX_DB* db = tv::fuzz::SchemaDB(data[0] & 0x80);
  char tableName[NOX_NAME_SIZE] = {};
  switch (data[0] & 3) {
    case 0: {
      NOX_TBLDESC* desc = nullptr;
      if (NoxParseCreateTable(db, text.data(), &desc) == NOX_OK) NoxFreeTableDesc(desc);
      break;
    }
    case 1: {
      NOX_FLDVALUE* values = nullptr;
      std::uint16_t count = 0;
      if (NoxParseInsertValue(db, text.data(), tableName, &values, &count) == NOX_OK) NoxFreeFldValues(values, count);
      break;
    }
    case 2: {
      NOX_FLDVALUE* values = nullptr;
      std::uint16_t count = 0;
      NOX_WHERE* where = nullptr;
      if (ParserUpdate(db, text.data(), tableName, &values, &count, &where) == NOX_OK) {
        NoxFreeFldValues(values, count);
        NoxFreeWhereClause(where);
      }
      break;
    }
    default: {
      NOX_FLDDESC field;
      int action = 0;
      if (ParserAlter(db, text.data(), tableName, &field, &action) == NOX_OK && field.value) {
        ConvertAlterValueType(field.value.get(), field.Type());
      }
      break;
    }
  }
  return 0;
}

// A text of any content read as a statement and as a connection text by the Access layer's
// parsers. Beyond crashes, a parsed statement must name only legal names: a name holding ']'
// would mean a bracket escaped its name.
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/ado/AdoSql.h"

namespace {

void CheckName(const std::string& name) {
  if (name.empty() || name.find(']') != std::string::npos || name.find('[') != std::string::npos) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  ado::sql::Statement statement;
  std::string error;
  if (ado::sql::ParseStatement(text, &statement, &error)) {
    if (const auto* create = std::get_if<ado::sql::CreateTable>(&statement)) {
      CheckName(create->table);
      for (const jet::Column& column : create->columns) CheckName(column.name);
      for (const std::string& key : create->primaryKey) CheckName(key);
    } else if (const auto* alter = std::get_if<ado::sql::AlterTableAdd>(&statement)) {
      CheckName(alter->table);
      CheckName(alter->column.name);
    } else if (const auto* select = std::get_if<ado::sql::Select>(&statement)) {
      CheckName(select->table);
      for (const ado::sql::OrderTerm& term : select->orderBy) CheckName(term.column);
    }
  } else if (error.empty()) {
    std::abort();  // a refusal always says why
  }
  ado::sql::ConnectionText connection;
  (void)ado::sql::ParseConnectionText(text, &connection, &error);
  (void)ado::sql::FoldCase(text);
  return 0;
}

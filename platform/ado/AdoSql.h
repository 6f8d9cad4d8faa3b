// The statements and the connection text the ADO objects understand, parsed into values. Internal
// to platform/ado (and its tests): the objects in Ado.h run what these parsers answer.
//
// Text here is UTF-8, like the file model's; the objects convert at their edge.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/ado/jet/JetModel.h"

namespace ado::sql {

struct CreateTable {
  std::string table;
  std::vector<jet::Column> columns;
  std::vector<std::string> primaryKey;  // column names as the statement spells them, in key order
};

struct AlterTableAdd {
  std::string table;
  jet::Column column;
  bool primaryKey = false;
};

struct DeleteFrom {
  std::string table;
};

struct DropTable {
  std::string table;
};

struct OrderTerm {
  std::string column;
  bool descending = false;
};

struct Select {
  std::string table;
  bool where = true;  // "where false" selects no row
  std::vector<OrderTerm> orderBy;
};

using Statement = std::variant<CreateTable, AlterTableAdd, DeleteFrom, DropTable, Select>;

// Parses one statement (an optional ';' may end it). False with a sentence in *error for a text
// outside the subset, a malformed or illegal name (empty, longer than 64 characters, starting with
// a blank, or holding '.', '!', '`', '[', ']' or a control character), a type or length the file
// format lacks, a column named twice, or a key naming no column of the statement.
[[nodiscard]] bool ParseStatement(std::string_view text, Statement* statement, std::string* error);

// The properties of a connection text that the objects use.
struct ConnectionText {
  std::string provider;
  std::string dataSource;
  std::string engineType;  // empty when not given
};

// Splits "Name=value;Name=value;..." (names in any letter case, blanks around names and values
// dropped, a value in double quotes taken whole). A ';' that is not followed by a known property
// name and '=' belongs to the value before it, so a path holding ';' stays one value. False with
// a sentence in *error for an unknown property or a part without '='.
[[nodiscard]] bool ParseConnectionText(std::string_view text, ConnectionText* out, std::string* error);

// Letter case folded for comparing names and key texts as the file's indexes do (Latin letters,
// accented ones included).
std::u32string FoldCase(std::string_view utf8);
bool SameName(std::string_view a, std::string_view b);

}  // namespace ado::sql

// Tables with stored rows for the evaluation and selection tests: the expression layer's slots
// filled for the test's run, where and order texts parsed over a stored table, and readers of a
// result set's rows.
#pragma once

#include <memory>
#include <vector>

#include "engine/NoxEval.h"
#include "engine/NoxSelect.h"
#include "engine/NoxStatements.h"
#include "engine/sql/NoxWhere.h"
#include "tests/engine/NoxInsertTestFixture.h"
#include "tests/engine/sql/NoxWhereTestFixture.h"

namespace tv::test {

struct SortDeleter {
  void operator()(NOX_SORTLIST* list) const { NoxFreeSortClause(list); }
};
struct ResultSetDeleter {
  void operator()(NOX_RESULTSET* rs) const { NoxFreeResultSet(rs); }
};
using SortPtr = std::unique_ptr<NOX_SORTLIST, SortDeleter>;
using ResultSetPtr = std::unique_ptr<NOX_RESULTSET, ResultSetDeleter>;

// A number of `type` (double, int16, or a 32-bit type such as date and boolean) for field `order`.
inline NOX_FLDVALUE FldNumber(std::uint16_t order, NOX_TYPE type, double v) {
  NOX_FLDVALUE f = Fld(order, type);
  if (type == NOX_DOUBLE) {
    f.value.v.f64 = v;
  } else if (type == NOX_INT16) {
    f.value.v.i16 = static_cast<std::int16_t>(v);
  } else {
    f.value.v.u32 = static_cast<std::uint32_t>(v);
  }
  return f;
}

class EvalTest : public RowTest {
 protected:
  WherePtr Where(const char* table, const char* text) {
    NOX_WHERE* where = nullptr;
    EXPECT_EQ(NoxParseWhereClause(&db_, table, text, &where), NOX_OK) << text << ": " << db_.errorText;
    return WherePtr(where);
  }
  SortPtr Sort(const char* table, const char* text) {
    NOX_SORTLIST* list = nullptr;
    EXPECT_EQ(NoxParseSortClause(&db_, table, text, &list), NOX_OK) << text << ": " << db_.errorText;
    return SortPtr(list);
  }
  ResultSetPtr Select(const char* table, const NOX_WHERE* where, const NOX_SORTLIST* sort = nullptr) {
    NOX_RESULTSET* rs = nullptr;
    EXPECT_EQ(NoxSelect(&db_, table, where, sort, &rs), NOX_OK) << db_.errorText;
    return ResultSetPtr(rs);
  }
  static std::vector<std::uint16_t> RowIDs(const NOX_RESULTSET& rs) {
    std::vector<std::uint16_t> rows;
    for (const NOX_RCDENTRY& e : rs.records) rows.push_back(e.rowID);
    return rows;
  }
  // Field `field` of each row of the result set, as a number (-1 for a null).
  std::vector<long> Column(const NOX_RESULTSET& rs, int field) {
    std::vector<long> out;
    for (const NOX_RCDENTRY& e : rs.records) out.push_back(Number(e.rowID, rs.desc.get(), field));
    return out;
  }
};

}  // namespace tv::test

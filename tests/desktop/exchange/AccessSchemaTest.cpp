// Access catalogue tables as engine descriptors, their fields in query order, and the order of
// tables by their foreign keys.
#include <gmock/gmock.h>

#include "desktop/exchange/AccessSchema.h"
#include "tests/desktop/exchange/ExchangeTestFixture.h"

namespace tv::test {
namespace {

using testing::EndsWith;
using testing::HasSubstr;
using jet::ColumnType;

// Runs Access tables through a real file and checks the engine descriptors that come back.
// Describe writes a jet model to Schema.mdb, opens it, finds the table through an ADO catalogue
// and passes it to TableFromCatalog, which returns a descriptor or an entry in the failure list.
// The fault test takes the same steps itself, because it has to arm a fault between fetching the
// table and reading it. The ordering test at the end needs no file and works on names and
// references alone.
class AccessSchemaTest : public ExchangeTest {
 protected:
  // The descriptor of the only table of an Access file made from `table`.
  TableDescPtr Describe(const jet::Table& table, ExchangeFailures* failures) {
    jet::Database model;
    model.tables.push_back(table);
    WriteAccess(Win(kData, "Schema.mdb"), model, true);
    connection_ = OpenJetConnection(Win(kData, "Schema.mdb"));
    // A function that returns a value cannot use the ASSERT macros, so a failed open is recorded
    // here and the code runs on.
    EXPECT_TRUE(connection_) << theAdoErrorText;
    ado::Catalog catalog;
    EXPECT_EQ(catalog.CreateInstance(), S_OK);
    catalog.PutActiveConnection(connection_);
    return TableFromCatalog(catalog.GetTables().GetItem(ado::Variant::Text(table.name)), failures);
  }
  // The length stays 0 for column types that declare none; only the text columns below pass one.
  static jet::Column Col(const char* name, ColumnType type, std::uint16_t length = 0, bool notNull = false) {
    return {name, type, length, notNull, false};
  }
  // Kept after Describe returns, so that a test can query the same file again. It is empty until
  // Describe has run.
  ado::Connection connection_;
};

TEST_F(AccessSchemaTest, ColumnsBecomeFieldsOfTheEngineTypesAndLengthsWithThePrimaryKeyInKeyOrder) {
  jet::Table t;
  t.name = "Everything";
  t.columns = {Col("Wide", ColumnType::kText, 255),   Col("Fifty", ColumnType::kText, 50, true),
               Col("Odd", ColumnType::kText, 31),     Col("Memo", ColumnType::kMemo),
               Col("YesNo", ColumnType::kBoolean),    Col("Byte", ColumnType::kByte),
               Col("Int", ColumnType::kInteger),      Col("Long", ColumnType::kLong, 0, true),
               Col("Single", ColumnType::kSingle),    Col("Double", ColumnType::kDouble),
               Col("Money", ColumnType::kCurrency),   Col("When", ColumnType::kDateTime),
               Col("Ole", ColumnType::kOle)};
  // The reverse of the column order: Long, at index 7, must get key level 1 and Int, at index 6,
  // level 2. Levels numbered by column position would fail.
  t.primaryKey = {"Long", "Int"};
  ExchangeFailures failures;
  const TableDescPtr desc = Describe(t, &failures);
  ASSERT_TRUE(desc) << testing::PrintToString(failures);
  struct Expected {
    NOX_TYPE type;
    int length;
    int keyLevel;
    NOX_KEYOPT option;
  };
  // Row i belongs to t.columns[i], so both lists must change together. Of the text lengths, 50
  // stays, 31 becomes 32 and 255 becomes 238. Int is declared nullable but is expected as NOTNULL,
  // because it is part of the primary key.
  const Expected expected[] = {
      {NOX_CHAR, 238, 0, NOX_KEYOPT_NONE},   {NOX_CHAR, 50, 0, NOX_KEYOPT_NOTNULL},  {NOX_CHAR, 32, 0, NOX_KEYOPT_NONE},
      {NOX_VARCHAR, 0, 0, NOX_KEYOPT_NONE},  {NOX_UINT16, 0, 0, NOX_KEYOPT_NONE},    {NOX_UINT16, 0, 0, NOX_KEYOPT_NONE},
      {NOX_INT16, 0, 2, NOX_KEYOPT_NOTNULL}, {NOX_INT32, 0, 1, NOX_KEYOPT_NOTNULL},  {NOX_FLOAT, 0, 0, NOX_KEYOPT_NONE},
      {NOX_DOUBLE, 0, 0, NOX_KEYOPT_NONE},   {NOX_CURRENCY, 0, 0, NOX_KEYOPT_NONE},  {NOX_DATETIME, 0, 0, NOX_KEYOPT_NONE},
      {NOX_BLOB, 0, 0, NOX_KEYOPT_NONE},
  };
  // Fatal on a mismatch, since the loop and the swap below index the fields by these positions.
  ASSERT_EQ(desc->FieldCount(), std::size(expected));
  EXPECT_EQ(desc->Name(), "Everything");
  EXPECT_EQ(desc->KeyCount(), 2);
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const NOX_FLDDESC& f = desc->fields[i];
    SCOPED_TRACE(std::string(f.Name()));
    EXPECT_EQ(f.Name(), t.columns[i].name);
    EXPECT_EQ(f.FldOrder(), i);
    EXPECT_EQ(f.Type(), expected[i].type);
    EXPECT_EQ(f.Length(), expected[i].length);
    EXPECT_EQ(f.KeyLevel(), expected[i].keyLevel);
    EXPECT_EQ(f.KeyOption(), expected[i].option);
  }

  // The fields follow the order of a query's columns.
  std::swap(desc->fields[0], desc->fields[12]);
  // The swap put Ole first and Wide last; the recordset's column order has to bring both back.
  ReorderFieldsByRecordset(desc.get(), connection_, "Everything", &failures);
  EXPECT_EQ(desc->fields[0].Name(), "Wide");
  EXPECT_EQ(desc->fields[12].Name(), "Ole");
  EXPECT_EQ(desc->fields[12].FldOrder(), 12);
  // The same list went to Describe and to the reordering, so this covers both.
  EXPECT_TRUE(failures.empty()) << testing::PrintToString(failures);
}

TEST_F(AccessSchemaTest, ATableWithoutPrimaryKeyHasNoKeyFields) {
  jet::Table t;
  t.name = "Loose";
  t.columns = {Col("A", ColumnType::kLong, 0, true)};
  ExchangeFailures failures;
  const TableDescPtr desc = Describe(t, &failures);
  ASSERT_TRUE(desc);
  EXPECT_EQ(desc->KeyCount(), 0);
  // A required column outside any key keeps its not-null option and is not taken for a key field.
  EXPECT_EQ(desc->fields[0].KeyOption(), NOX_KEYOPT_NOTNULL);
}

TEST_F(AccessSchemaTest, TablesTheEngineCannotHoldAsTheyStandAreRefusedWithTheReason) {
  auto table = [](const char* name, jet::Column column) {
    jet::Table t;
    t.name = name;
    t.columns = {column};
    return t;
  };
  struct Case {
    const char* what;
    jet::Table table;
    const char* reason;
  };
  // The last name is 48 characters, one past the limit of 47 that its reason states.
  const Case cases[] = {
      {"bracket in the table's name", table("Odd]Name", Col("A", ColumnType::kLong)), "Odd]Name"},
      {"bracket in a column's name", table("T", Col("A]B", ColumnType::kLong)), "column A]B"},
      {"a name of 48 characters", table("T", Col(std::string(48, 'n').c_str(), ColumnType::kLong)), "longer than 47"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new list for each case, so the count of one below cannot include an earlier refusal.
    ExchangeFailures failures;
    EXPECT_FALSE(Describe(c.table, &failures));
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_THAT(failures[0], HasSubstr(c.reason));
  }
}

// The unsupported column does not cost the table its descriptor: both fields are there, and type 0
// marks the one without an engine type.
TEST_F(AccessSchemaTest, AColumnOfATypeWithoutEngineTypeKeepsTypeCodeZero) {
  jet::Table t;
  t.name = "T";
  t.columns = {Col("A", ColumnType::kLong), Col("G", ColumnType::kGuid)};
  ExchangeFailures failures;
  const TableDescPtr desc = Describe(t, &failures);
  ASSERT_TRUE(desc) << testing::PrintToString(failures);
  ASSERT_EQ(desc->FieldCount(), 2u);
  EXPECT_EQ(desc->fields[1].Name(), "G");
  EXPECT_EQ(desc->fields[1].Type(), 0);
}

TEST_F(AccessSchemaTest, AColumnThatCannotBeFetchedOrReadGivesNoDescriptor) {
  jet::Table t;
  t.name = "T";
  t.columns = {Col("A", ColumnType::kLong), Col("B", ColumnType::kLong)};
  // Each marker is the end of the error text for its call, which shows that the intended step
  // failed and not another.
  const std::pair<ado::Call, const char*> faults[] = {{ado::Call::kColumnsItem, "No.02\n"},
                                                      {ado::Call::kColumnRead, "No.03\n"}};
  for (const auto& [call, marker] : faults) {
    SCOPED_TRACE(marker);
    ExchangeFailures failures;
    jet::Database model;
    model.tables.push_back(t);
    WriteAccess(Win(kData, "Schema.mdb"), model);
    ado::Connection connection = OpenJetConnection(Win(kData, "Schema.mdb"));
    ado::Catalog catalog;
    ASSERT_EQ(catalog.CreateInstance(), S_OK);
    catalog.PutActiveConnection(connection);
    const ado::Table table = catalog.GetTables().GetItem(ado::Variant::Text("T"));
    // Armed only once the table is in hand, so that opening the file and finding the table come
    // before the fault.
    ado::ArmFault(call, 2);
    EXPECT_FALSE(TableFromCatalog(table, &failures));
    EXPECT_THAT(theAdoErrorText, EndsWith(marker));
    EXPECT_EQ(failures.size(), 1u);
  }
}

TEST(OrderByReferencesTest, ReferredTablesComeFirstAndCyclesEnd) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::vector<std::string>>> tables;  // name, referred tables
    std::vector<std::string> order;
  };
  // Tables are taken in list order, with the tables they refer to moved ahead of them. In the
  // chain, A needs B and B needs C, which gives C, B, A. With references C then B, their own order
  // decides, not the list's. In the cycle, A pulls B forward, and B's reference back to A is not
  // followed again. Names that match no table exactly move nothing.
  const Case cases[] = {
      {"A refers to C", {{"A", {"C"}}, {"B", {}}, {"C", {}}}, {"C", "A", "B"}},
      {"to itself", {{"A", {"A"}}, {"B", {}}}, {"A", "B"}},
      {"to a table in front", {{"C", {}}, {"A", {"C"}}}, {"C", "A"}},
      {"a chain", {{"A", {"B"}}, {"B", {"C"}}, {"C", {}}}, {"C", "B", "A"}},
      {"two, in key order", {{"A", {"C", "B"}}, {"B", {}}, {"C", {}}}, {"C", "B", "A"}},
      {"a cycle", {{"A", {"B"}}, {"B", {"A"}}, {"C", {}}}, {"B", "A", "C"}},
      {"a name of no table, or in other letter case", {{"A", {"X", "b"}}, {"b", {}}}, {"b", "A"}},
      {"letter case counts", {{"A", {"B"}}, {"b", {}}}, {"A", "b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ImportTableList list;
    // The descriptor is null because the ordering has to manage with names and references.
    for (const auto& [name, references] : c.tables) list.push_back({name, nullptr, references});
    OrderByReferences(&list);
    std::vector<std::string> order;
    for (const ImportTable& t : list) order.push_back(t.name);
    EXPECT_EQ(order, c.order);
  }
}

}  // namespace
}  // namespace tv::test

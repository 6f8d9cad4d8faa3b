// The connection, the new file, the table list and the error text the exchange writes for every
// ADO failure it catches.
#include <gmock/gmock.h>

#include "tests/desktop/exchange/ExchangeTestFixture.h"

namespace tv::test {
namespace {

using testing::EndsWith;
using testing::HasSubstr;

// Checks how a caught ADO failure is reported and how Access files are opened, created and listed.
// The details of the latest failure go into the shared theAdoErrorText, ending in a marker such as
// "No.01" that tells which step failed, while a short line for the user goes into a string or a
// list the caller passes. A test therefore has to look at the shared text before the next failing
// call replaces it.
class AccessConnectionTest : public ExchangeTest {};

TEST_F(AccessConnectionTest, TheErrorTextNamesCodeMeaningSourceAndDescription) {
  FormatAdoError(ado::ComError(E_FAIL, "ADODB.Connection", "Could not find file 'x'."));
  EXPECT_EQ(theAdoErrorText,
            "ADO Error Code = 80004005\n\tCode meaning = Unspecified error\n\tSource = ADODB.Connection\n"
            "\tDescription = Could not find file 'x'.\n");
  ExchangeFailures failures;
  // An empty source and description are shown as "(none)" in the long text, and the short line
  // falls back to the meaning of the code.
  NoteAdoFailure(ado::ComError(DB_E_ERRORSINCOMMAND, "", ""), adomarker::kCreateTable, &failures, "table T");
  EXPECT_THAT(theAdoErrorText, HasSubstr("\tSource = (none)\n\tDescription = (none)\nNo.21\n"));
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0], "table T: " + ado::ErrorMessageText(DB_E_ERRORSINCOMMAND)) << "without a description";
}

TEST_F(AccessConnectionTest, AMissingFileGivesNoConnectionAndAnExistingOneIsNotCreatedOver) {
  std::string failure;
  EXPECT_FALSE(OpenJetConnection(Win(kData, "None.mdb"), &failure));
  EXPECT_THAT(theAdoErrorText, EndsWith("No.01\n"));
  EXPECT_THAT(failure, HasSubstr("None.mdb"));

  // Success is 0 and an existing file gives 1, the reverse of a truth value.
  ASSERT_EQ(CreateAccessDatabase(Win(kData, "New.mdb")), 0) << theAdoErrorText;
  // The whole content is compared, so even a rewrite of the same length would be noticed.
  const std::string before = Tool("cat", Quoted(Win(kData, "New.mdb")));
  EXPECT_EQ(CreateAccessDatabase(Win(kData, "New.mdb"), &failure), 1);
  EXPECT_THAT(theAdoErrorText, EndsWith("No.14\n"));
  EXPECT_EQ(Tool("cat", Quoted(Win(kData, "New.mdb"))), before);
}

TEST_F(AccessConnectionTest, OnlyOrdinaryTablesAreListedInCatalogueOrderAndASemicolonStaysInThePath) {
  // The folder's name reads like a property after its ';'.
  std::filesystem::create_directories(Native("C:\\Plans;Mode=Read"));
  const std::string path = "C:\\Plans;Mode=Read\\Tables.mdb";
  jet::Database model;
  // Neither alphabetical nor reversed, so the order expected below can come only from the
  // catalogue.
  for (const char* name : {"Zeta", "Alpha", "Mid"}) {
    jet::Table table;
    table.name = name;
    table.columns.push_back({"ID", jet::ColumnType::kLong, 0, true, false});
    model.tables.push_back(table);
  }
  WriteAccess(path, model);
  ado::Connection connection = OpenJetConnection(path);
  ASSERT_TRUE(connection) << theAdoErrorText;
  AccessTableList list;
  ExchangeFailures failures;
  ASSERT_TRUE(ListAccessTables(connection, &list, &failures));
  EXPECT_EQ(list.names, (std::vector<std::string>{"Zeta", "Alpha", "Mid"})) << "no system table among them";
  EXPECT_TRUE(failures.empty());

  // A table that cannot be fetched is left out and reported.
  ado::Catalog catalog;
  ASSERT_EQ(catalog.CreateInstance(), S_OK);
  catalog.PutActiveConnection(connection);
  // The catalogue also holds system tables, so the place of Alpha is searched for and not assumed.
  unsigned alpha = 0;
  while (catalog.GetTables().GetItem(ado::Variant::I4(static_cast<std::int32_t>(alpha))).GetName() != "Alpha") ++alpha;
  // Places count from 0 and calls from 1, hence the added 1. The fault is armed after the search,
  // whose own fetches would otherwise use it up.
  ado::ArmFault(ado::Call::kTablesItem, alpha + 1);
  // Still true although a table is missing: a caller has to look at the failures too. The list is
  // filled afresh, not added to.
  ASSERT_TRUE(ListAccessTables(connection, &list, &failures));
  EXPECT_EQ(list.names, (std::vector<std::string>{"Zeta", "Mid"}));
  EXPECT_THAT(theAdoErrorText, EndsWith("No.18\n"));
  EXPECT_EQ(failures.size(), 1u);
}

}  // namespace
}  // namespace tv::test

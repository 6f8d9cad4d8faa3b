// The ADO objects over Access files, through real files: each case writes its file with the
// statements and recordsets the exchange uses and reads it back through a new connection.
#include "platform/ado/Ado.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/win/Prefix.h"
#include "tests/support/ScopedPrefix.h"

namespace {

using ado::Variant;

// The path goes in without quotes, so a semicolon in a folder name reaches the connection text
// parser bare; the test with such a folder depends on that.
std::string ConnectionText(const std::string& path) {
  return "Provider=Microsoft.JET.OLEDB.4.0;Data source = " + path + ";Jet OLEDB:Engine Type=5;";
}

// The HRESULT a call throws; S_OK when it throws nothing.
HRESULT ErrorOf(const std::function<void()>& call) {
  // Another kind of exception is not caught here and passes on to GoogleTest, which reports it as
  // a failure instead of letting it look like an error code.
  try {
    call();
  } catch (const ado::ComError& e) {
    return e.Error();
  }
  return S_OK;
}

// Gives an empty text when nothing is thrown, so comparing with a non-empty description also
// proves that the call failed.
std::string DescriptionOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const ado::ComError& e) {
    return e.Description();
  }
  return std::string();
}

// Gives a test its own prefix and the short forms of the ADO calls. GoogleTest builds a new
// fixture object for each test, so prefix_ is constructed before SetUp maps its first path and
// destroyed after TearDown.
class AdoFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // Creating a database does not create its folder (a path in an absent folder fails with
    // E_FAIL), so the folder has to be there first.
    std::filesystem::create_directories(win::MapPath("C:\\Data"));
    ado::DisarmFault();
  }
  // An armed fault is set through free functions and belongs to no object of the test. It is
  // cleared on both sides, so that one left by a test that stopped early cannot fail a call in the
  // next.
  void TearDown() override { ado::DisarmFault(); }

  // A new Access file at `path` (a Windows path) and an open connection to it.
  ado::Connection CreateAndOpen(const std::string& path = "C:\\Data\\Test.mdb") {
    // A handle is empty until CreateInstance, and calls through an empty handle throw E_POINTER.
    // Create refuses a file that exists, so a test can use a path here once.
    ado::Catalog catalog;
    EXPECT_EQ(catalog.CreateInstance(), S_OK);
    catalog.Create(ConnectionText(path));
    catalog.Release();
    return Open(path);
  }

  // Makes a separate connection object, which lets a test read a file back independently of the
  // one that wrote it. The cursor location is set before Open because in ADO it applies to what is
  // opened afterwards.
  ado::Connection Open(const std::string& path = "C:\\Data\\Test.mdb") {
    ado::Connection connection;
    EXPECT_EQ(connection.CreateInstance(), S_OK);
    connection.PutCursorLocation(ado::adUseClient);
    connection.Open(ConnectionText(path), "", "", 0);
    return connection;
  }

  // The count of affected rows is dropped here; the test that needs it calls Execute itself.
  // Errors are thrown through to the caller.
  static void Run(ado::Connection& connection, const std::string& statement) {
    Variant affected;
    connection.Execute(statement, &affected, ado::adExecuteNoRecords);
  }

  // The tail is put after a blank, so it can be a where clause, an order by clause or nothing. The
  // recordset is opened with optimistic locking and accepts AddNew, unlike one returned by
  // Execute.
  static ado::Recordset OpenTable(ado::Connection& connection, const std::string& table,
                                  const std::string& tail = "") {
    ado::Recordset recordset;
    EXPECT_EQ(recordset.CreateInstance("ADODB.Recordset"), S_OK);
    recordset.Open("SELECT * FROM [" + table + "] " + tail, connection, ado::adOpenDynamic, ado::adLockOptimistic,
                   ado::adCmdText);
    return recordset;
  }

  // Reads from the current row, and so throws ADO_E_NOCURRENTRECORD once the recordset stands at
  // its end.
  static Variant Value(ado::Recordset& recordset, const std::string& field) {
    return recordset.GetFields().GetItem(Variant::Text(field)).GetValue();
  }
  // Fills the row that AddNew started; Update saves it. A value that cannot be converted to the
  // column's type is refused already here, not at Update.
  static void Put(ado::Recordset& recordset, const std::string& field, const Variant& value) {
    recordset.GetFields().GetItem(Variant::Text(field)).PutValue(value);
  }

  tv::test::ScopedPrefix prefix_;
};

// Two tests share this table. The catalogue test finds the columns by position and compares them
// with a list in this order, so a column added or moved here has to change there too.
const char* const kEveryType =
    "create table [Every] ( [ID]  AUTOINCREMENT(1,1)  ,  [Name]  char(29)  not null  ,  [Small]  SMALLINT  ,"
    "  [Count]  int  ,  [Money]  currency  ,  [Ratio]  float  ,  [When]  datetime  ,  [Journal]  memo  ,"
    "  [Picture]  image  ,  [Flag]  bit  ,  [Single]  real  ,  primary key ( [ID] ) ) ";

// The values are read through a second connection, so they must have gone through the file and
// cannot come from the memory of the first.
TEST_F(AdoFile, RowsOfEveryTypeComeBackThroughANewConnection) {
  ado::Connection connection = CreateAndOpen();
  Run(connection, kEveryType);
  const std::string journal(4096, 'j');
  {
    ado::Recordset rows = OpenTable(connection, "Every");
    // A recordset without rows stands at its end from the start.
    EXPECT_EQ(rows.GetRecordCount(), 0);
    EXPECT_TRUE(rows.GetEndOfFile());
    rows.AddNew();
    // The bytes are in Windows code page 1252. The literal is split after \xE9 because a
    // hexadecimal escape takes in as many hex digits as follow, and the next letter, e, is one.
    Put(rows, "Name", Variant::Text("Cr\xE8me br\xFBl\xE9""e \x80"));  // accented letters and the euro sign
    Put(rows, "Small", Variant::I4(-12));
    Put(rows, "Count", Variant::I4(70000));
    // A currency value is an integer scaled by 10,000, so 123456 stands for 12.3456.
    Put(rows, "Money", Variant::Cy(123456));
    Put(rows, "Ratio", Variant::R8(0.1));
    // An automation date counts days from 30 December 1899 with the time as the fraction: 36526.5
    // is noon on 1 January 2000.
    Put(rows, "When", Variant::Date(36526.5));
    // The memo is given in two pieces of 1000 and 3096 characters. The second call has to add to
    // the first, or the comparison with the whole 4096 fails.
    rows.GetFields().GetItem(Variant::Text("Journal")).AppendChunk(Variant::Text(journal.substr(0, 1000)));
    rows.GetFields().GetItem(Variant::Text("Journal")).AppendChunk(Variant::Text(journal.substr(1000)));
    rows.GetFields().GetItem(Variant::Text("Picture")).AppendChunk(Variant::Bytes({1, 2, 3, 0, 255}));
    Put(rows, "Flag", Variant::Bool(true));
    Put(rows, "Single", Variant::R4(1.5f));
    rows.Update();
    rows.AddNew();  // a row of nulls but its name; the numbering fills the key
    Put(rows, "Name", Variant::Text("plain"));
    rows.Update();
    EXPECT_EQ(rows.GetRecordCount(), 2);
    rows.Close();
  }
  // A saved row may still be waiting in the connection, and Close writes it, so this comes before
  // the file is opened again.
  connection.Close();

  ado::Connection again = Open();
  // The order by clause fixes which row comes first; the checks below rely on ID 1 and then 2, the
  // numbers AUTOINCREMENT(1,1) gives out.
  ado::Recordset rows = OpenTable(again, "Every", "where true order by [ID]");
  ASSERT_EQ(rows.GetRecordCount(), 2);
  EXPECT_EQ(Value(rows, "ID").vt, ado::VT_I4);
  EXPECT_EQ(Value(rows, "ID").lVal(), 1);
  EXPECT_EQ(Value(rows, "Name").bstrVal(), "Cr\xE8me br\xFBl\xE9""e \x80");
  // The value was put as a VT_I4 and comes back as VT_I2: the type of a value read is that of its
  // column, not that of the variant written.
  EXPECT_EQ(Value(rows, "Small").vt, ado::VT_I2);
  EXPECT_EQ(Value(rows, "Small").iVal(), -12);
  EXPECT_EQ(Value(rows, "Count").lVal(), 70000);
  EXPECT_EQ(Value(rows, "Money").vt, ado::VT_CY);
  EXPECT_EQ(Value(rows, "Money").cyVal(), 123456);
  // Exact comparison is right here, because a double is stored in a double column without
  // conversion and has to return bit for bit.
  EXPECT_EQ(Value(rows, "Ratio").dblVal(), 0.1);
  EXPECT_EQ(Value(rows, "When").vt, ado::VT_DATE);
  EXPECT_EQ(Value(rows, "When").date(), 36526.5);
  EXPECT_EQ(Value(rows, "Journal").bstrVal(), journal);
  EXPECT_EQ(Value(rows, "Picture").parray(), (std::vector<std::uint8_t>{1, 2, 3, 0, 255}));
  EXPECT_EQ(Value(rows, "Flag").vt, ado::VT_BOOL);
  EXPECT_EQ(Value(rows, "Flag").boolVal(), ado::VARIANT_TRUE);
  EXPECT_EQ(Value(rows, "Single").vt, ado::VT_R4);
  EXPECT_EQ(Value(rows, "Single").fltVal(), 1.5f);
  rows.MoveNext();
  EXPECT_FALSE(rows.GetEndOfFile());
  EXPECT_EQ(Value(rows, "ID").lVal(), 2);
  EXPECT_TRUE(Value(rows, "Small").IsNull());
  EXPECT_TRUE(Value(rows, "Journal").IsNull());
  EXPECT_TRUE(Value(rows, "When").IsNull());
  EXPECT_EQ(Value(rows, "Flag").boolVal(), ado::VARIANT_FALSE);  // a Yes/No field is never null
  // Moving past the last row is allowed and reaches the end; moving again from there, or reading a
  // field, has no current row and throws.
  rows.MoveNext();
  EXPECT_TRUE(rows.GetEndOfFile());
  EXPECT_EQ(ErrorOf([&] { rows.MoveNext(); }), ADO_E_NOCURRENTRECORD);
  EXPECT_EQ(ErrorOf([&] { (void)Value(rows, "ID"); }), ADO_E_NOCURRENTRECORD);
}

// The independent reader of Access files sees what went in through the objects, letters of the
// code page included.
TEST_F(AdoFile, TheIndependentToolsReadWhatTheObjectsWrote) {
  if (!std::filesystem::exists("/usr/bin/mdb-export")) GTEST_SKIP() << "mdb-export is not installed";
  ado::Connection connection = CreateAndOpen();
  Run(connection, "create table [Food] ( [ID] int not null , [Name] char(29) , [Kcal] double , primary key ( [ID] ) )");
  ado::Recordset rows = OpenTable(connection, "Food");
  rows.AddNew();
  Put(rows, "ID", Variant::I4(1));
  Put(rows, "Name", Variant::Text("Cr\xE8me br\xFBl\xE9""e \x80"));
  Put(rows, "Kcal", Variant::R8(2.5));
  rows.Update();
  rows.AddNew();
  // Name and Kcal are left null, which the tool exports as empty fields: the last line it prints
  // is 2 and two commas.
  Put(rows, "ID", Variant::I4(2));
  rows.Update();
  rows.Close();
  connection.Close();

  // The tool needs the real path behind the Windows one. The quotes keep the shell from splitting
  // it at a blank or a semicolon.
  const std::string command = "mdb-export '" + win::MapPath("C:\\Data\\Test.mdb") + "' Food";
  std::FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[256];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  // The output has been read to its end by now, so the tool cannot be held up by a full pipe. A
  // status other than 0 fails the test and shows what was printed.
  ASSERT_EQ(pclose(pipe), 0) << output;
  // The tool prints UTF-8 while the objects took code page 1252: E8 has become C3 A8, and the euro
  // sign 80 has become E2 82 AC.
  EXPECT_EQ(output, "ID,Name,Kcal\n1,\"Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9""e \xE2\x82\xAC\",2.5\n2,,\n");
}

TEST_F(AdoFile, TheCatalogueDescribesTablesColumnsAndKeys) {
  ado::Connection connection = CreateAndOpen();
  Run(connection, kEveryType);
  Run(connection, "create table [Pair] ( [A] int not null , [B] text(50) , primary key ( [B] , [A] ) )");
  connection.Close();

  ado::Connection again = Open();
  ado::Catalog catalog;
  ASSERT_EQ(catalog.CreateInstance(), S_OK);
  catalog.PutActiveConnection(again);
  ado::Tables tables = catalog.GetTables();
  std::vector<std::string> ordinary;
  bool sawSystem = false;
  // The collection counts from 0 and mixes system tables with the test's own, so the type is what
  // separates them.
  for (long i = 0; i < tables.GetCount(); ++i) {
    ado::Table table = tables.GetItem(Variant::I2(static_cast<std::int16_t>(i)));
    if (table.GetType() == "TABLE") ordinary.push_back(table.GetName());
    sawSystem = sawSystem || table.GetType() == "SYSTEM TABLE";
  }
  EXPECT_EQ(ordinary, (std::vector<std::string>{"Every", "Pair"}));
  EXPECT_TRUE(sawSystem);

  // Tables are found by name without regard to letter case: the table was created as Every.
  ado::Table every = tables.GetItem(Variant::Text("EVERY"));
  ado::Columns columns = every.GetColumns();
  ASSERT_EQ(columns.GetCount(), 11);
  struct Expect {
    const char* name;
    ado::DataTypeEnum type;
    // The size is that of a text column with a declared length, 29 for Name. It is 0 for the
    // others, the memo and the picture included.
    long size;
    // Name has no flag: its length varies and it is not null. The memo and the picture vary in
    // length but may be null. ID counts as nullable although it is the key, since its definition
    // does not say not null.
    long attributes;
  };
  const Expect expect[] = {
      {"ID", ado::adInteger, 0, ado::adColFixed | ado::adColNullable},
      {"Name", ado::adVarWChar, 29, 0},
      {"Small", ado::adSmallInt, 0, ado::adColFixed | ado::adColNullable},
      {"Count", ado::adInteger, 0, ado::adColFixed | ado::adColNullable},
      {"Money", ado::adCurrency, 0, ado::adColFixed | ado::adColNullable},
      {"Ratio", ado::adDouble, 0, ado::adColFixed | ado::adColNullable},
      {"When", ado::adDate, 0, ado::adColFixed | ado::adColNullable},
      {"Journal", ado::adLongVarWChar, 0, ado::adColNullable},
      {"Picture", ado::adLongVarBinary, 0, ado::adColNullable},
      {"Flag", ado::adBoolean, 0, ado::adColFixed | ado::adColNullable},
      {"Single", ado::adSingle, 0, ado::adColFixed | ado::adColNullable},
  };
  for (std::int16_t j = 0; j < 11; ++j) {
    ado::Column column = columns.GetItem(Variant::I2(j));
    EXPECT_EQ(column.GetName(), expect[j].name);
    EXPECT_EQ(column.GetType(), expect[j].type) << expect[j].name;
    EXPECT_EQ(column.GetDefinedSize(), expect[j].size) << expect[j].name;
    EXPECT_EQ(column.GetAttributes(), expect[j].attributes) << expect[j].name;
  }

  // Pair declares its columns as A, B and its key as B, A. The key has to list them in its own
  // order, so B comes at index 0.
  ado::Keys keys = tables.GetItem(Variant::Text("Pair")).GetKeys();
  ASSERT_EQ(keys.GetCount(), 1);
  ado::Key key = keys.GetItem(Variant::I2(0));
  EXPECT_EQ(key.GetType(), ado::adKeyPrimary);
  EXPECT_EQ(key.GetRelatedTable(), "");
  ado::Columns keyColumns = key.GetColumns();
  ASSERT_EQ(keyColumns.GetCount(), 2);
  EXPECT_EQ(keyColumns.GetItem(Variant::I2(0)).GetName(), "B");
  EXPECT_EQ(keyColumns.GetItem(Variant::I2(1)).GetName(), "A");

  // A position out of range and an unknown name give the same error.
  EXPECT_EQ(ErrorOf([&] { (void)tables.GetItem(Variant::I2(99)); }), ADO_E_ITEMNOTFOUND);
  EXPECT_EQ(ErrorOf([&] { (void)tables.GetItem(Variant::Text("Nowhere")); }), ADO_E_ITEMNOTFOUND);
}

// One connection is used for all the failed opens, so a failed Open has to leave it closed and
// ready for another try.
TEST_F(AdoFile, OpeningAndCreatingRefuseWhatIsNotThere) {
  ado::Connection connection;
  ASSERT_EQ(connection.CreateInstance(), S_OK);
  EXPECT_EQ(ErrorOf([&] { connection.Open(ConnectionText("C:\\Data\\Missing.mdb"), "", "", 0); }), E_FAIL);
  // The call is made again because each helper returns one part of the error. The message names
  // the Windows path the caller gave, not the mapped one.
  EXPECT_EQ(DescriptionOf([&] { connection.Open(ConnectionText("C:\\Data\\Missing.mdb"), "", "", 0); }),
            "Could not find file 'C:\\Data\\Missing.mdb'.");
  EXPECT_EQ(connection.GetState(), ado::adStateClosed);

  // A truncated file and one of random bytes are refused, never half read.
  {
    std::ofstream(win::MapPath("C:\\Data\\Random.mdb"), std::ios::binary) << std::string(8192, '\x5A');
  }
  EXPECT_EQ(ErrorOf([&] { connection.Open(ConnectionText("C:\\Data\\Random.mdb"), "", "", 0); }), E_FAIL);
  (void)CreateAndOpen("C:\\Data\\Whole.mdb");
  // CreateAndOpen's connection was a temporary and is gone by now. At 5000 bytes the file keeps
  // one whole 4096-byte page and 904 bytes of the next.
  std::filesystem::resize_file(win::MapPath("C:\\Data\\Whole.mdb"), 5000);
  EXPECT_EQ(ErrorOf([&] { connection.Open(ConnectionText("C:\\Data\\Whole.mdb"), "", "", 0); }), E_FAIL);
  EXPECT_EQ(connection.GetState(), ado::adStateClosed);

  ado::Catalog catalog;
  ASSERT_EQ(catalog.CreateInstance(), S_OK);
  // Create refuses an existing file whatever it holds: this one is no database at all.
  EXPECT_EQ(ErrorOf([&] { catalog.Create(ConnectionText("C:\\Data\\Random.mdb")); }), DB_E_DATABASEEXISTS);
  EXPECT_EQ(ErrorOf([&] { catalog.Create(ConnectionText("C:\\No such folder\\x.mdb")); }), E_FAIL);
  EXPECT_EQ(ErrorOf([&] { catalog.Create("Provider=Other.Provider;Data Source=C:\\Data\\x.mdb"); }),
            ADO_E_PROVIDERNOTFOUND);
  // The provider is refused without leaving a file behind at the path that was named.
  EXPECT_FALSE(std::filesystem::exists(win::MapPath("C:\\Data\\x.mdb")));
}

// SetUp makes C:\Data alone, so this folder has to be made here. The check for the file proves
// that the whole path was used and not cut at the semicolon.
TEST_F(AdoFile, APathWithASemicolonInAFolderNameOpens) {
  std::filesystem::create_directories(win::MapPath("C:\\My;Data"));
  ado::Connection connection = CreateAndOpen("C:\\My;Data\\Test.mdb");
  Run(connection, "create table [T] ( [A] int )");
  connection.Close();
  EXPECT_TRUE(std::filesystem::exists(win::MapPath("C:\\My;Data\\Test.mdb")));
  ado::Connection again = Open("C:\\My;Data\\Test.mdb");
  EXPECT_EQ(OpenTable(again, "T").GetRecordCount(), 0);
}

TEST_F(AdoFile, StatementsChangeTheFileAtOnce) {
  ado::Connection connection = CreateAndOpen();
  Run(connection, "create table [Meal] ( [Name] text(20) , [Kcal] double )");
  {
    // The recordset is closed and gone before the statements below change its table.
    ado::Recordset rows = OpenTable(connection, "Meal");
    for (int i = 0; i < 3; ++i) {
      rows.AddNew();
      Put(rows, "Name", Variant::Text("meal " + std::to_string(i)));
      rows.Update();
    }
    rows.Close();
  }
  Variant affected;
  // Execute is called directly for its count: the three meals added above.
  connection.Execute("delete from [Meal] ", &affected, ado::adExecuteNoRecords);
  EXPECT_EQ(affected.lVal(), 3);
  // The table is empty by now, so no row is left without a value for the new column, which is
  // required and the key.
  Run(connection, "Alter table [Meal] add [MealID] int not null primary key");
  Run(connection, "create table [Gone] ( [X] int )");
  Run(connection, "drop table [Gone]");

  // Another connection sees the file as the statements left it, without the first one closing.
  ado::Connection other = Open();
  ado::Recordset rows = OpenTable(other, "Meal");
  EXPECT_EQ(rows.GetRecordCount(), 0);
  ASSERT_EQ(rows.GetFields().GetCount(), 3);
  // An added column comes last: after Name at 0 and Kcal at 1, MealID is at 2.
  EXPECT_EQ(rows.GetFields().GetItem(Variant::I2(2)).GetName(), "MealID");
  EXPECT_EQ(ErrorOf([&] { (void)OpenTable(other, "Gone"); }), DB_E_NOTABLE);

  struct Refusal {
    const char* statement;
    HRESULT error;
  };
  const Refusal refusals[] = {
      {"create table [meal] ( [A] int )", DB_E_ERRORSINCOMMAND},           // exists, letter case ignored
      {"Alter table [Meal] add [mealid] int", DB_E_ERRORSINCOMMAND},        // the column exists
      {"Alter table [Meal] add [Other] int primary key", E_FAIL},                // a second primary key
      {"Alter table [Nowhere] add [A] int", DB_E_NOTABLE},
      {"delete from [Nowhere] ", DB_E_NOTABLE},
      {"drop table [Nowhere]", DB_E_NOTABLE},
      {"drop table [Meal]]", DB_E_ERRORSINCOMMAND},                          // a name holding ']'
      {"create table [T] ( [Memo] memo primary key )", DB_E_ERRORSINCOMMAND},  // a memo cannot be a key
      {"select * from [Meal] order by [Missing]", DB_E_PARAMNOTOPTIONAL},
  };
  // The statements run on the first connection, where Meal already has MealID as its key; the
  // refusal of a second key depends on that. A refused statement leaves the connection usable for
  // the next.
  for (const Refusal& refusal : refusals)
    EXPECT_EQ(ErrorOf([&] { Run(connection, refusal.statement); }), refusal.error) << refusal.statement;
  connection.Close();
  // The table is still there, so the error comes from the closed connection and not from the
  // statement.
  EXPECT_EQ(ErrorOf([&] { Run(connection, "drop table [Meal]"); }), ADO_E_OBJECTCLOSED);
}

TEST_F(AdoFile, AFailedWriteUndoesTheStatement) {
  ado::Connection connection = CreateAndOpen();
  // The folder goes away, so that the file cannot be written again.
  std::filesystem::remove_all(win::MapPath("C:\\Data"));
  EXPECT_EQ(ErrorOf([&] { Run(connection, "create table [T] ( [A] int )"); }), E_FAIL);
  ado::Catalog catalog;
  ASSERT_EQ(catalog.CreateInstance(), S_OK);
  // The file is gone, so the same connection is asked: it must no longer list the table whose
  // creation could not be written.
  catalog.PutActiveConnection(connection);
  EXPECT_EQ(ErrorOf([&] { (void)catalog.GetTables().GetItem(Variant::Text("T")); }), ADO_E_ITEMNOTFOUND);
  // A row saved and not yet written is kept through the failed statement, and its write at Close
  // is reported.
  ado::Connection other = CreateAndOpen("C:\\Other.mdb");
  // This file lies outside C:\Data, which was removed above.
  Run(other, "create table [T] ( [A] int )");
  ado::Recordset rows = OpenTable(other, "T");
  rows.AddNew();
  Put(rows, "A", Variant::I4(5));
  rows.Update();
  std::filesystem::remove(win::MapPath("C:\\Other.mdb"));
  std::filesystem::create_directory(win::MapPath("C:\\Other.mdb"));  // a folder in the file's place
  // Creating U fails and is undone, but the row with 5, saved before it, has to survive in the
  // connection.
  EXPECT_EQ(ErrorOf([&] { Run(other, "create table [U] ( [A] int )"); }), E_FAIL);
  // A Close that cannot write throws and keeps the data. Once the folder is out of the way, the
  // second Close writes the file, and the reopened one shows the row but no table U.
  EXPECT_EQ(ErrorOf([&] { other.Close(); }), E_FAIL);
  std::filesystem::remove(win::MapPath("C:\\Other.mdb"));
  other.Close();
  ado::Connection reopened = Open("C:\\Other.mdb");
  ado::Recordset kept = OpenTable(reopened, "T");
  ASSERT_EQ(kept.GetRecordCount(), 1);
  EXPECT_EQ(Value(kept, "A").lVal(), 5);
  EXPECT_EQ(ErrorOf([&] { (void)OpenTable(reopened, "U"); }), DB_E_NOTABLE);
}

// Update checks the whole row, where Put checks one value. A row Update refuses is not dropped: it
// stays pending until CancelUpdate.
TEST_F(AdoFile, ASaveThatFailsLeavesTheRowPendingUntilCancelled) {
  ado::Connection connection = CreateAndOpen();
  Run(connection,
      "create table [Food] ( [Group] int not null , [Name] char(5) not null , [Note] text(10) , primary key ( [Group] , "
      "[Name] ) )");
  ado::Recordset rows = OpenTable(connection, "Food");
  rows.AddNew();
  Put(rows, "Group", Variant::I4(1));
  Put(rows, "Name", Variant::Text("Apple"));
  rows.Update();

  struct Case {
    const char* what;
    // Puts values into the row that the loop has just added, through the recordset captured by
    // reference.
    std::function<void()> fill;
    HRESULT error;
  };
  const Case cases[] = {
      {"duplicate key, letter case ignored",
       [&] {
         Put(rows, "Group", Variant::I4(1));
         Put(rows, "Name", Variant::Text("APPLE"));
       },
       E_FAIL},
      {"key left null", [&] { Put(rows, "Name", Variant::Text("Pear")); }, E_FAIL},
      {"required left null", [&] { Put(rows, "Group", Variant::I4(2)); }, E_FAIL},
      {"text longer than its column",
       [&] {
         Put(rows, "Group", Variant::I4(2));
         Put(rows, "Name", Variant::Text("Pear"));
         // This text has 11 characters and Note takes 10. Putting it succeeds; the length is
         // checked at Update.
         Put(rows, "Note", Variant::Text("eleven char"));
       },
       DB_E_DATAOVERFLOW},
  };
  for (const Case& c : cases) {
    rows.AddNew();
    c.fill();
    EXPECT_EQ(ErrorOf([&] { rows.Update(); }), c.error) << c.what;
    // The failed row is still pending: another AddNew saves it first and fails the same way.
    EXPECT_EQ(ErrorOf([&] { rows.AddNew(); }), c.error) << c.what;
    // After the cancel nothing is pending, which the Update below proves by being refused as an
    // illegal operation and not with the row's own error.
    rows.CancelUpdate();
    EXPECT_EQ(ErrorOf([&] { rows.Update(); }), ADO_E_ILLEGALOPERATION) << c.what;
  }
  EXPECT_EQ(rows.GetRecordCount(), 1);

  struct Conversion {
    const char* field;
    Variant value;
  };
  // These values cannot become their column's type. 3e9, for one, is a number but exceeds
  // 2,147,483,647, the largest an int column holds.
  const Conversion refused[] = {
      {"Group", Variant::Text("one")},          {"Group", Variant::R8(3e9)},
      {"Group", Variant::Bytes({1})},           {"Name", Variant::Bytes({1})},
      {"Name", Variant::Date(1.0)},
  };
  // One pending row takes all the refused values; a refused Put leaves it pending, so it can still
  // be filled and saved below.
  rows.AddNew();
  for (const Conversion& c : refused)
    EXPECT_EQ(ErrorOf([&] { Put(rows, c.field, c.value); }), DB_E_ERRORSOCCURRED) << c.field;
  // A number's text and a rounded double go in as numbers; a text's letters as they stand.
  Put(rows, "Group", Variant::Text(" 7 "));
  Put(rows, "Name", Variant::Text("Pear"));
  rows.Update();
  // After Update the new row is the current one, and the text with blanks around it has become the
  // number 7.
  EXPECT_EQ(Value(rows, "Group").lVal(), 7);
  EXPECT_EQ(ErrorOf([&] { rows.GetFields().GetItem(Variant::Text("Name")).AppendChunk(Variant::Text("x")); }),
            ADO_E_ILLEGALOPERATION);
  rows.Close();
  connection.Close();

  ado::Connection again = Open();
  // Apple and Pear are in the file; none of the cancelled rows reached it.
  EXPECT_EQ(OpenTable(again, "Food").GetRecordCount(), 2);
}

TEST_F(AdoFile, SelectOrdersAndFilters) {
  ado::Connection connection = CreateAndOpen();
  Run(connection, "create table [T] ( [K] int , [Name] text(10) )");
  ado::Recordset rows = OpenTable(connection, "T");
  // Two rows share K = 1, so the second sort column has to decide between C and A. The mixed
  // letter case tells an order that ignores case from one by byte value.
  const std::pair<int, const char*> input[] = {{3, "b"}, {1, "C"}, {2, "a"}, {1, "A"}};
  for (const auto& [k, name] : input) {
    rows.AddNew();
    Put(rows, "K", Variant::I4(k));
    Put(rows, "Name", Variant::Text(name));
    rows.Update();
  }
  rows.AddNew();
  rows.Update();  // a row of nulls sorts first
  rows.Close();

  struct Case {
    const char* tail;
    std::vector<std::string> names;
  };
  // An empty name stands for the null one. By K and Name the rows are null, 1 A, 1 C, 2 a, 3 b. By
  // Name descending, a and A are equal and keep the order they were added in, and the null comes
  // last.
  const Case cases[] = {
      {"", {"b", "C", "a", "A", ""}},
      {"where true order by [K],[Name]", {"", "A", "C", "a", "b"}},
      {"order by [Name] desc", {"C", "b", "a", "A", ""}},
      {"where false", {}},
  };
  for (const Case& c : cases) {
    ado::Recordset selected = OpenTable(connection, "T", c.tail);
    EXPECT_EQ(selected.GetRecordCount(), static_cast<long>(c.names.size())) << c.tail;
    std::vector<std::string> names;
    for (; !selected.GetEndOfFile(); selected.MoveNext()) {
      const Variant name = Value(selected, "Name");
      names.push_back(name.IsNull() ? "" : name.bstrVal());
    }
    EXPECT_EQ(names, c.names) << c.tail;
  }
  // A select through Execute reads but does not add.
  ado::Recordset read = connection.Execute("select * from [T]", nullptr, ado::adCmdText);
  // The five rows are the four from the input and the row of nulls.
  EXPECT_EQ(read.GetRecordCount(), 5);
  EXPECT_EQ(ErrorOf([&] { read.AddNew(); }), ADO_E_ILLEGALOPERATION);
}

TEST_F(AdoFile, AnArmedFaultFailsOneCallOnce) {
  ado::Connection connection = CreateAndOpen();
  Run(connection, "create table [A] ( [X] int )");
  Run(connection, "create table [B] ( [X] int )");
  ado::Catalog catalog;
  ASSERT_EQ(catalog.CreateInstance(), S_OK);
  catalog.PutActiveConnection(connection);
  ado::Tables tables = catalog.GetTables();
  // The fault is set for the second GetItem from now: the first call succeeds, the second throws
  // the given code, and the third, for the same table, succeeds because the fault is used up. The
  // collection is fetched before arming.
  ado::ArmFault(ado::Call::kTablesItem, 2, static_cast<HRESULT>(0x80040E37u));
  EXPECT_EQ(ErrorOf([&] { (void)tables.GetItem(Variant::I2(0)); }), S_OK);
  EXPECT_EQ(ErrorOf([&] { (void)tables.GetItem(Variant::I2(1)); }), static_cast<HRESULT>(0x80040E37u));
  // Tells the injected error from one the call might have raised by itself.
  EXPECT_TRUE(ado::FaultGiven());
  EXPECT_EQ(ErrorOf([&] { (void)tables.GetItem(Variant::I2(1)); }), S_OK);
}

// The text depends on the code alone. Codes from 0x80040200 to 0x8004FFFF are shown as their
// distance from the start: DB_E_ERRORSINCOMMAND is 0x80040E14, and less 0x80040200 that is 0xC14,
// or 3092. 0x800A0BCD lies outside and is printed in hexadecimal.
TEST(AdoError, MessageTextOfAnHresult) {
  struct Case {
    HRESULT result;
    const char* text;
  };
  const Case cases[] = {
      {E_FAIL, "Unspecified error"},
      {E_INVALIDARG, "The parameter is incorrect."},
      {DB_E_ERRORSINCOMMAND, "IDispatch error #3092"},
      {DB_E_NOTABLE, "IDispatch error #3127"},
      {ADO_E_NOCURRENTRECORD, "Unknown error 0x800A0BCD"},
  };
  for (const Case& c : cases) EXPECT_EQ(ado::ErrorMessageText(c.result), c.text);
  // ErrorMessage goes by the code even when the error carries a description of its own.
  const ado::ComError error(E_FAIL, "ADODB.Connection", "Could not find file 'x'.");
  EXPECT_EQ(error.ErrorMessage(), "Unspecified error");
  EXPECT_EQ(error.Source(), "ADODB.Connection");
}

// A true VARIANT_BOOL has all 16 bits set, so the same payload read as a short is -1 and as an
// unsigned short 65535. The last two values need more than 16 and more than 32 bits, which a
// narrower payload would cut.
TEST(AdoVariant, ScalarsShareOnePayloadAsTheUnionDoes) {
  const Variant yes = Variant::Bool(true);
  EXPECT_EQ(yes.vt, ado::VT_BOOL);
  EXPECT_EQ(yes.iVal(), -1);
  EXPECT_EQ(static_cast<std::uint16_t>(yes.iVal()), 65535);
  EXPECT_EQ(Variant::R8(2.5).dblVal(), 2.5);
  EXPECT_EQ(Variant::Date(36526.5).date(), 36526.5);
  EXPECT_EQ(Variant::R4(1.5f).fltVal(), 1.5f);
  EXPECT_EQ(Variant::I4(-70000).lVal(), -70000);
  EXPECT_EQ(Variant::Cy(-12345678901234).cyVal(), -12345678901234);
}

// A call through a handle without an object throws an error that callers can catch like the
// others. CreateInstance differs: it returns its failure for an unknown class, and the handle
// stays empty.
TEST(AdoObjects, ANullHandleThrowsAnInvalidPointer) {
  ado::Connection connection;
  EXPECT_EQ(ErrorOf([&] { connection.Open(ConnectionText("C:\\x.mdb"), "", "", 0); }), E_POINTER);
  ado::Recordset recordset;
  EXPECT_EQ(ErrorOf([&] { (void)recordset.GetRecordCount(); }), E_POINTER);
  EXPECT_EQ(recordset.CreateInstance("ADODB.Nothing"), REGDB_E_CLASSNOTREG);
  EXPECT_FALSE(recordset);
}

}  // namespace

// The wrapper classes: database parameters and the operations that open around themselves, raw
// record access, copies and moves, the table and recordset refusals, deletes by where text,
// generated keys after deletes, change-log flags through a sync purge, and large values.
#include <cstring>
#include <string>

#include "engine/NoxCatalog.h"
#include "tests/engine/NoxClassesTestFixture.h"
#include "tests/support/TempDir.h"

namespace tv::test {
namespace {

// The Boolean parameter is the byte order of the database under test: true puts the high byte
// first. Tests that need no prepared database use the separate NoxClassesParamsTest suite and
// build their own objects.
class NoxClassesTest : public WrapperTest {};

// A refused call must leave the handle as the last accepted one set it, so the path is compared
// again after the three failures. None of these calls opens the database.
TEST(NoxClassesParamsTest, SetParamsTakesPathsUpTo259Characters) {
  CNoxEnvironment env("Trimvantage", NoxFourCC("V318"), true);
  CNoxDatabase database;
  const std::string longest(259, 'a');
  EXPECT_EQ(database.SetParams(1, longest.c_str(), "DATA", &env), NOX_OK);
  EXPECT_STREQ(database.GetHandle()->path, longest.c_str());
  EXPECT_EQ(database.SetParams(1, std::string(260, 'a').c_str(), "DATA", &env), NOX_ERR_PARAM);
  EXPECT_EQ(database.SetParams(1, "", "DATA", &env), NOX_ERR_PARAM);
  EXPECT_EQ(database.SetParams(1, nullptr, "DATA", &env), NOX_ERR_PARAM);
  EXPECT_STREQ(database.GetHandle()->path, longest.c_str());
  EXPECT_FALSE(database.IsOpen());
}

// No SetParams call comes first: for this storage kind HotSyncClearRec returns NOX_OK without
// needing a path and without leaving the database open.
TEST(NoxClassesParamsTest, HandheldStorageNeedsNoPurge) {
  CNoxDatabase database;
  database.SetStorageKind(NOX_KIND_HANDHELD);
  EXPECT_EQ(database.HotSyncClearRec(false), NOX_OK);
  EXPECT_FALSE(database.IsOpen());
}

// Blanks and tabs around a name and one pair of brackets do not count, so a name that is empty
// once they are gone is refused, as is one with a dot. The longest accepted name has 47
// characters.
TEST(NoxClassesParamsTest, TableChecksNames) {
  const struct {
    const char* name;
    NOX_ERR code;
  } cases[] = {
      {"Food", NOX_OK},   {" [Food]\t", NOX_OK}, {"", NOX_ERR_PARAM},      {"[]", NOX_ERR_PARAM},
      {"a.b", NOX_ERR_PARAM}, {" ", NOX_ERR_PARAM}, {nullptr, NOX_ERR_PARAM},
  };
  // Streaming a null char pointer is undefined, so the null case prints a word instead.
  for (const auto& c : cases) EXPECT_EQ(CNoxTable::CheckTableName(c.name), c.code) << (c.name ? c.name : "null");
  EXPECT_EQ(CNoxTable::CheckTableName(std::string(47, 'x').c_str()), NOX_OK);
  EXPECT_EQ(CNoxTable::CheckTableName(std::string(48, 'x').c_str()), NOX_ERR_PARAM);
}

// A value that a field cannot hold as given is refused by insert and update with the literal's
// error, and nothing is written; 16-bit fields keep the low 16 bits of their number, a key too.
TEST_P(NoxClassesTest, ValuesOutOfTheirFieldsRangeAreRefusedAndNothingIsWritten) {
  // The 16-bit rows show the wrap: 70000 - 65536 = 4464, and 32768 read as signed is -32768. The
  // 32-bit fields refuse instead of wrapping. Dates follow the calendar, so 29 February passes in
  // 2024 and 2000 but not in 2023 or 1900, while a plain 0 is accepted as an empty date. A date
  // field takes only the date half of a DT literal, which is why the time 250000 does no harm
  // there, yet a datetime field refuses 240000.
  const struct {
    const char* field;
    const char* literal;
    const char* stored;  // the field's text once stored; null: refused
  } cases[] = {
      {"K", "65537", "1"},          {"K", "70000", "4464"},
      {"I16", "32767", "32767"},    {"I16", "-32768", "-32768"},     {"I16", "32768", "-32768"},
      {"U16", "65535", "65535"},    {"U16", "-1", "65535"},          {"U16", "65537", "1"},
      {"I32", "2147483647", "2147483647"}, {"I32", "-2147483648", "-2147483648"},
      {"I32", "2147483648", nullptr}, {"I32", "4294967295", nullptr}, {"I32", "-2147483649", nullptr},
      {"U32", "4294967295", "4294967295"}, {"U32", "4294967296", nullptr}, {"U32", "-1", nullptr},
      {"D", "20240229", "20240229"}, {"D", "99991231", "99991231"},  {"D", "0", "00000000"},
      {"D", "DT(20241231,250000)", "20241231"},
      {"D", "20230229", nullptr},   {"D", "20241301", nullptr},      {"D", "20240100", nullptr},
      {"D", "20240431", nullptr},   {"D", "19000229", nullptr},      {"D", "101", nullptr},
      {"D", "-5", nullptr},         {"D", "DT(20240230,0)", nullptr},
      {"T", "235959", "235959"},    {"T", "0", "000000"},            {"T", "240000", nullptr},
      {"T", "126000", nullptr},     {"T", "125960", nullptr},        {"T", "-1", nullptr},
      {"DT", "DT(20000229,235959)", "2000-02-29 23:59:59"},          {"DT", "DT(0,0)", "0000-00-00 00:00:00"},
      {"DT", "DT(20240229,240000)", nullptr}, {"DT", "DT(20241301,0)", nullptr},
  };
  // Table R with one row, key 100; the text of `field` in the row of key `key`.
  const auto fresh = [&] {
    Exec("create table R (K uint16 not null, I16 int16, U16 uint16, I32 int32, U32 uint32, D date, T time, "
         "DT datetime, primary key(K))");
    Exec("insert into R values (100, 5, 5, 5, 5, 20240101, 120000, DT(20240101,120000))");
  };
  // Rows gives a row as its fields joined by '|', so the field's order is the number of leading
  // fields to cut. For I16, order 1, one cut turns "200|5|..." into "5|...", and the text up to
  // the next bar is the answer. The last field has no bar after it; find then returns npos and
  // substr keeps the whole rest.
  const auto textOf = [&](const std::string& field, const std::string& key) {
    const std::vector<std::string> rows = Rows("R", ("K = " + key).c_str());
    std::uint16_t order = 0;
    EXPECT_EQ(NoxGetFldOrderByName(Describe("R").get(), field.c_str(), &order), NOX_OK);
    // Returning the row count as text makes a missing row fail the caller's comparison readably,
    // and keeps rows[0] from being read on an empty list.
    if (rows.size() != 1) return "rows: " + std::to_string(rows.size());
    std::string text = rows[0];
    for (std::uint16_t i = 0; i < order; ++i) text.erase(0, text.find('|') + 1);
    return text.substr(0, text.find('|'));
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " = " + c.literal);
    const std::string field = c.field;
    const bool isKey = field == "K";
    const std::string insert = isKey ? std::string("insert into R (K) values (") + c.literal + ")"
                                     : "insert into R (K, " + field + ") values (200, " + c.literal + ")";
    const std::string update = "update R set " + field + " = " + c.literal + " where K = 100";
    // Insert and update each get a newly created table, so the row one of them stores cannot
    // affect the other.
    for (const std::string& statement : {insert, update}) {
      fresh();
      const std::vector<std::string> before = Rows("R");
      if (c.stored) {
        Exec(statement);
        // When K itself is written, the row has to be looked up under the wrapped key: after 70000
        // it is found at K = 4464. Otherwise the insert made row 200 and the update changed row
        // 100.
        const std::string key = !isKey ? (statement == insert ? "200" : "100") : c.stored;
        EXPECT_EQ(textOf(field, key), c.stored) << statement;
      } else {
        // The same bad literal gives a different code by statement: the insert reports its own
        // syntax error, the update the literal error.
        EXPECT_EQ(Run(statement), statement == insert ? NOX_ERR_INSERT_SYNTAX : NOX_ERR_LITERAL) << statement;
        EXPECT_EQ(Rows("R"), before) << statement;
      }
      // The next round creates R again, so a failed drop ends the test here.
      ASSERT_EQ(NoxDropTable(db(), "R"), NOX_OK);
    }
  }
}

// Stamp and size calls work on a closed database and leave it closed, whereas the record calls
// demand that the caller has opened it. GetRecordSize reports the closed state even though its
// output pointer is null.
TEST_P(NoxClassesTest, StampsAndInfoOfAClosedDatabaseLeaveItClosed) {
  ASSERT_EQ(database_->Close(), NOX_OK);
  EXPECT_EQ(database_->SetStamp(0x12345678), NOX_OK);
  EXPECT_FALSE(database_->IsOpen());
  std::uint32_t stamp = 0;
  EXPECT_EQ(database_->GetStamp(&stamp), NOX_OK);
  EXPECT_EQ(stamp, 0x12345678u);
  NOX_DBSIZES sizes{};
  EXPECT_EQ(database_->GetDBInfo(&sizes), NOX_OK);
  EXPECT_EQ(sizes.recordCapacity, 2000);
  EXPECT_FALSE(database_->IsOpen());
  EXPECT_EQ(database_->GetRecordSize(1, nullptr), NOX_ERR_NOT_OPEN);
  EXPECT_EQ(database_->ResizeRecord(1, 200), NOX_ERR_NOT_OPEN);
}

TEST_P(NoxClassesTest, RawRecordsHoldTheDatabasesByteOrder) {
  Exec("create table T (ID uint16 not null, primary key(ID))");
  std::uint16_t tables = 0;
  EXPECT_EQ(database_->GetTableNums(&tables), NOX_OK);
  EXPECT_EQ(tables, 1);
  std::uint16_t size = 0;
  ASSERT_EQ(database_->GetRecordSize(1, &size), NOX_OK);
  EXPECT_EQ(size, 100 + 56);
  std::uint8_t head[2] = {};
  ASSERT_EQ(database_->ReadRecord(1, head, 2), NOX_OK);
  // The first two bytes of record 1 hold the 16-bit number 1: 00 01 with the high byte first, 01
  // 00 with the low byte first.
  EXPECT_EQ(head[0], GetParam() ? 0 : 1);
  EXPECT_EQ(head[1], GetParam() ? 1 : 0);
  std::uint16_t attr = 0;
  ASSERT_EQ(database_->SetRecordAttr(1, ZPO_ATTR_BUSY), NOX_OK);
  ASSERT_EQ(database_->GetRecordAttr(1, &attr), NOX_OK);
  // Masking keeps the check independent of other attribute bits the record may carry.
  EXPECT_EQ(attr & ZPO_ATTR_BUSY, ZPO_ATTR_BUSY);
  EXPECT_EQ(database_->ReadRecord(999, head, 2), NOX_ERR_STORAGE);
  // A resize keeps the bytes it does not cut.
  ASSERT_EQ(database_->ResizeRecord(1, 400), NOX_OK);
  ASSERT_EQ(database_->GetRecordSize(1, &size), NOX_OK);
  EXPECT_EQ(size, 400);
  // Going from 400 back to 156 bytes cuts only what the growth added, so the table count must
  // still read 1 afterwards.
  ASSERT_EQ(database_->ResizeRecord(1, 100 + 56), NOX_OK);
  EXPECT_EQ(database_->GetTableNums(&tables), NOX_OK);
  EXPECT_EQ(tables, 1);
  EXPECT_EQ(database_->ResizeRecord(999, 4), NOX_ERR_STORAGE);
}

TEST_P(NoxClassesTest, ACopyCarriesTheRowsAndAMoveWithoutACardIsRefused) {
  Exec("create table T (ID uint16 not null, Name char(8), primary key(ID))");
  Exec("insert into T values (1, 'one')");
  TempDir dir;
  const std::string copyPath = dir.file("Copy.wde");
  ASSERT_EQ(database_->CopyDatabase(kCreator, copyPath.c_str(), NOX_KIND_DESKTOP), NOX_OK);
  EXPECT_TRUE(database_->IsOpen());
  {
    CNoxDatabase copy;
    ASSERT_EQ(copy.SetParams(kCreator, copyPath.c_str(), "DATA", &env_), NOX_OK);
    // The copied file keeps the byte order of its source, and the reader has to be told that order
    // before Open.
    copy.SetByteOrder(GetParam() ? 1 : 0);
    ASSERT_EQ(copy.Open(), NOX_OK) << copy.GetErrorText();
    CNoxRecordset rs(copy);
    ASSERT_EQ(rs.Open("T"), NOX_OK);
    EXPECT_EQ(RowsOf(rs), std::vector<std::string>{"1|one"});
  }

  const std::string movePath = dir.file("Moved.wde");
  // The refusal is the same for each target kind, and the checks after the loop show that the
  // source keeps its storage kind, stays open and still has its row.
  for (NOX_KIND kind : {NOX_KIND_CARD, NOX_KIND_DESKTOP, NOX_KIND_MEMORY}) {
    EXPECT_EQ(database_->MoveDatabase(kCreator, movePath.c_str(), kind), NOX_ERR_NO_CARD) << kind;
    EXPECT_STREQ(error(), "Function:MoveDatabase,There is no card on this palm, so cannot move the database to card!");
  }
  // The desktop build knows no card: the move that finds one is the conduit's (NoxCardMoveTest).
  EXPECT_EQ(database_->GetHandle()->storageKind, NOX_KIND_MEMORY);
  EXPECT_TRUE(database_->IsOpen());
  EXPECT_EQ(Rows("T"), std::vector<std::string>{"1|one"});
}

TEST_P(NoxClassesTest, TableAndDatabaseCopiesReadBackInTheOtherByteOrder) {
  Exec("create table T (ID uint16 not null, Name char(8), primary key(ID))");
  Exec("create table _sys (ID uint16 not null, primary key(ID))");
  Exec("insert into T values (7, 'seven')");
  CNoxTable table(db());
  ASSERT_EQ(table.CopyTable("T", "T2", nullptr, true), NOX_OK) << error();
  EXPECT_EQ(Rows("T2"), std::vector<std::string>{"7|seven"});

  CNoxDatabase other;
  ASSERT_EQ(other.SetParams(kCreator, "OtherDB", "DATA", &env_), NOX_OK);
  other.SetStorageKind(NOX_KIND_MEMORY);
  // The target gets the opposite order, so the rows read back correctly only if the copy converts
  // the numbers instead of moving raw bytes.
  other.SetByteOrder(GetParam() ? 0 : 1);
  ASSERT_EQ(database_->CopyTo(&other, false), NOX_OK) << error() << other.GetErrorText();
  ASSERT_EQ(other.Open(), NOX_OK) << other.GetErrorText();
  std::vector<std::string> names;
  ASSERT_EQ(NoxListTables(other.GetHandle(), &names), NOX_OK);
  // With false as its second argument, CopyTo leaves _sys behind; the table follows only when
  // CopyTable names it below.
  EXPECT_EQ(names, (std::vector<std::string>{"T", "T2"}));
  CNoxRecordset rs(other);
  ASSERT_EQ(rs.Open("T2"), NOX_OK);
  EXPECT_EQ(RowsOf(rs), std::vector<std::string>{"7|seven"});
  rs.Close();

  // A null new name keeps the source's name, and a destination handle sends the table to another
  // database.
  ASSERT_EQ(table.CopyTable("_sys", nullptr, &other, false), NOX_OK) << other.GetErrorText();
  names.clear();
  ASSERT_EQ(NoxListTables(other.GetHandle(), &names), NOX_OK);
  EXPECT_EQ(names.back(), "_sys");
  EXPECT_EQ(other.Drop(), NOX_OK);
}

TEST_P(NoxClassesTest, TablesAndRecordsetsNeedAnOpenDatabase) {
  Exec("create table T (ID uint16 not null, primary key(ID))");
  CNoxTable none;
  EXPECT_EQ(none.ExecuteInsert("insert into T values (1)"), NOX_ERR_NOT_OPEN);
  CNoxRecordset noHandle;
  EXPECT_EQ(noHandle.Open("T"), NOX_ERR_NOT_OPEN);
  CNoxRecordset rs(*database_);
  // A null table name yields the same code as a missing handle, although this database is open.
  EXPECT_EQ(rs.Open(nullptr), NOX_ERR_NOT_OPEN);
  CNoxTable table(db());
  NOX_TBLDESC* desc = nullptr;
  ASSERT_EQ(table.DescribeTable("T", &desc), NOX_OK) << error();
  // DescribeTable hands the description to the caller, who gives it back through FreeTableDesc.
  // Passing null there is an error, not a no-op.
  EXPECT_EQ(table.FreeTableDesc(desc), NOX_OK);
  EXPECT_EQ(table.FreeTableDesc(nullptr), NOX_ERR_PARAM);
  // The pointer was released above and is passed to DescribeTable again below, so the stale value
  // is cleared.
  desc = nullptr;
  ASSERT_EQ(database_->Close(), NOX_OK);
  // Each failure says so in the handle's text, whatever an earlier failure left there.
  const auto refused = [&](NOX_ERR err) {
    // The call under test runs while the argument is evaluated, so error() here reads what that
    // call left. The text is copied before the handle is seeded again, which forces the next call
    // to write its own message; a call that set only its code would show "an earlier failure".
    const std::string text = error();
    NoxSetError(db(), "an earlier failure");
    return std::to_string(err) + ": " + text;
  };
  NoxSetError(db(), "an earlier failure");
  EXPECT_EQ(refused(table.ExecuteInsert("insert into T values (1)")), "1230: The database is not open!");
  EXPECT_EQ(refused(table.ExecuteUpdate("update T set ID = 2")), "1230: The database is not open!");
  EXPECT_EQ(refused(table.DeleteWhere("T", nullptr)), "1230: The database is not open!");
  EXPECT_EQ(refused(table.DescribeTable("T", &desc)), "1230: The database is not open!");
  EXPECT_EQ(refused(table.CopyTable("T", "U", nullptr, true)), "1230: The database is not open!");
  EXPECT_EQ(refused(rs.Open("T")), "1230: The database is not open!");
}

TEST_P(NoxClassesTest, TheEnvironmentsWatchSeesEachStatementRunFromTextAsItStarts) {
  struct Seen final : CNoxStatementWatch {
    std::vector<std::string> texts;
    // The text is copied into a string, so the list does not depend on the caller's buffer after
    // the call returns.
    void StatementStarts(const char* statement) override { texts.emplace_back(statement); }
  } seen;
  Exec("create table T (ID uint16 not null, primary key(ID))");
  // WatchStatements returns the watch it replaces: null here, and &seen when it is removed below.
  ASSERT_EQ(env_.WatchStatements(&seen), nullptr);
  Exec("insert into T values (1)");
  EXPECT_NE(Run("insert into T values (1)"), NOX_OK) << "a key taken";
  Exec("update T set ID = 2");
  EXPECT_EQ(CNoxTable(db()).DeleteWhere("T", nullptr), NOX_OK) << error();
  // seen is a local object, so the environment must let go of it before the test ends. The insert
  // that follows goes unrecorded.
  EXPECT_EQ(env_.WatchStatements(nullptr), &seen);
  Exec("insert into T values (3)");
  EXPECT_EQ(seen.texts, (std::vector<std::string>{"insert into T values (1)", "insert into T values (1)",
                                                  "update T set ID = 2"}))
      << "failed statements too, a delete by its where text not";
}

// A failed Open does not fall back to the rows of the earlier successful one: the result set
// becomes null and the count 0. The same recordset can still be opened again afterwards.
TEST_P(NoxClassesTest, AnOpenThatDoesNotParseLeavesNoResultSet) {
  Exec("create table T (ID uint16 not null, Name char(8), primary key(ID))");
  Exec("insert into T values (1, 'one')");
  CNoxRecordset rs(*database_);
  ASSERT_EQ(rs.Open("T"), NOX_OK);
  EXPECT_EQ(rs.Open("T", "where Nope = 1"), NOX_ERR_CONDITION_SYNTAX);
  EXPECT_STREQ(error(), "Unrecognized Key words [Nope]!");
  EXPECT_EQ(rs.GetResultSet(), nullptr);
  EXPECT_EQ(rs.GetRecordCount(), 0);
  EXPECT_EQ(rs.Open("T", nullptr, "Nope"), NOX_ERR_ORDER_SYNTAX);
  EXPECT_STREQ(error(), "Field [Nope] is not in table [T]!");
  EXPECT_EQ(rs.GetResultSet(), nullptr);
  EXPECT_EQ(rs.Open("Missing"), NOX_ERR_NOT_FOUND);
  // The table name may carry blanks and brackets, and an empty where text selects all rows just as
  // null does.
  EXPECT_EQ(rs.Open(" [T] ", "", "Name"), NOX_OK);
  EXPECT_EQ(rs.GetRecordCount(), 1);
}

TEST_P(NoxClassesTest, DeleteWhereFlagsTheSelectedRows) {
  Exec("create table T (ID uint16 not null, Name char(8), primary key(ID))");
  for (int id = 1; id <= 4; ++id) Exec("insert into T values (" + std::to_string(id) + ", 'n')");
  CNoxTable table(db());
  // The condition does not parse, so no row may be deleted, not even one matching its readable
  // part.
  EXPECT_EQ(table.DeleteWhere("T", "where ID = 9 +"), NOX_ERR_CONDITION_SYNTAX);
  EXPECT_EQ(Describe("T")->RecordCount(), 4);
  ASSERT_EQ(table.DeleteWhere("T", "where ID >= 2 and ID < 4"), NOX_OK) << error();
  EXPECT_EQ(Rows("T"), (std::vector<std::string>{"1|n", "4|n"}));
  std::vector<std::uint16_t> flags;
  for (const NOX_RCDENTRY& e : Log("T")) flags.push_back(e.flags);
  // Deleted rows vanish from Rows but keep their log entries: 0x40 marks the inserted rows 1 and
  // 4, 0x80 the deleted rows 2 and 3.
  EXPECT_EQ(flags, (std::vector<std::uint16_t>{0x40, 0x80, 0x80, 0x40}));
  // A null where text deletes all remaining rows, after which IndexRowID is 0.
  ASSERT_EQ(table.DeleteWhere("T", nullptr), NOX_OK);
  EXPECT_TRUE(Rows("T").empty());
  EXPECT_EQ(Describe("T")->IndexRowID(), 0);
}

// An auto-increase key does not return to a deleted number: with 3 gone from A the next key is 4.
// A re-use key fills the gap: with 2 gone from U the next key is 2.
TEST_P(NoxClassesTest, GeneratedKeysAfterDeletes) {
  Exec("create table A (ID uint16 auto-increase, Name char(8), primary key(ID))");
  Exec("create table U (ID int32 re-use, Name char(8), primary key(ID))");
  for (const char* table : {"A", "U"}) {
    for (int i = 0; i < 3; ++i) Exec(std::string("insert into ") + table + " (Name) values ('x')");
  }
  CNoxTable statements(db());
  ASSERT_EQ(statements.DeleteWhere("A", "where ID = 3"), NOX_OK);
  ASSERT_EQ(statements.DeleteWhere("U", "where ID = 2"), NOX_OK);
  Exec("insert into A (Name) values ('new')");
  Exec("insert into U (Name) values ('new')");
  EXPECT_EQ(Rows("A"), (std::vector<std::string>{"1|x", "2|x", "4|new"}));
  EXPECT_EQ(Rows("U"), (std::vector<std::string>{"1|x", "2|new", "3|x"}));
  // A key given above the counter moves it: the next generated key lies above it.
  Exec("insert into A values (10, 'given')");
  Exec("insert into A (Name) values ('after')");
  EXPECT_EQ(Rows("A", "where ID > 4"), (std::vector<std::string>{"10|given", "11|after"}));
}

TEST_P(NoxClassesTest, ChangeLogFlagsAfterAPurge) {
  Exec("create table T (ID uint16 not null, Name char(8), primary key(ID))");
  for (int id = 1; id <= 3; ++id) Exec("insert into T values (" + std::to_string(id) + ", 'n')");
  ASSERT_EQ(database_->Close(), NOX_OK);
  // The purge runs on the closed database, closes it again when done, and sets the flags of the
  // three inserted rows from 0x40 to 0.
  ASSERT_EQ(database_->HotSyncClearRec(false), NOX_OK) << error();
  EXPECT_FALSE(database_->IsOpen());
  ASSERT_EQ(database_->Open(), NOX_OK);
  for (const NOX_RCDENTRY& e : Log("T")) EXPECT_EQ(e.flags, 0);

  Exec("update T set Name = 'changed' where ID = 2");
  ASSERT_EQ(CNoxTable(db()).DeleteWhere("T", "where ID = 3"), NOX_OK);
  std::vector<std::uint16_t> flags;
  for (const NOX_RCDENTRY& e : Log("T")) flags.push_back(e.flags);
  // Only changes made since the purge are flagged: row 1 is untouched, row 2 updated, row 3
  // deleted. An update sets the same 0x40 as an insert.
  EXPECT_EQ(flags, (std::vector<std::uint16_t>{0, 0x40, 0x80}));
  EXPECT_EQ(Rows("T"), (std::vector<std::string>{"1|n", "2|changed"}));
}

TEST_P(NoxClassesTest, BlobsReadTheDescriptorTheRecordHoldsNow) {
  Exec("create table B (ID uint16 not null, Pic blob, primary key(ID))");
  Exec("insert into B (ID) values (1)");
  // The kind the record's descriptor holds, read afresh as any reader of the row would.
  const auto storedKind = [&] {
    CNoxRecordset fresh(*database_);
    NOX_VALUE value{};
    if (fresh.Open("B") != NOX_OK || fresh.GetValue(1, &value) != NOX_OK) return -1;
    NOX_BLOBDESC desc{};
    // The descriptor bytes are copied out before NoxFreeValueText releases the value they lie in.
    if (!value.isNull && value.v.data) std::memcpy(desc.bytes.data(), value.v.data, NOX_BLOBDESC::kSize);
    const int kind = value.isNull ? -1 : NoxGetBlobKind(&desc);
    NoxFreeValueText(&value);
    return kind;
  };
  CNoxRecordset rs(*database_);
  ASSERT_EQ(rs.Open("B"), NOX_OK);
  CNoxBlob writer;
  ASSERT_EQ(rs.GetBlob(1, &writer), NOX_OK) << error();
  // The row was inserted without a Pic, yet once GetBlob has run its stored descriptor has the
  // kind NOX_BLOB.
  EXPECT_EQ(storedKind(), NOX_BLOB);
  ASSERT_EQ(writer.Write("hello", 0, 5), NOX_OK) << error();
  EXPECT_EQ(writer.GetSize(), 5u);

  // The recordset's copy of the record predates the write.
  CNoxBlob reader;
  // Field names match without regard to case. A size of 5 shows that GetBlobByName takes the
  // descriptor from the stored record, since the copy in rs is older than the write.
  ASSERT_EQ(rs.GetBlobByName("pic", &reader), NOX_OK);
  ASSERT_EQ(reader.GetSize(), 5u);
  char text[6] = {};
  ASSERT_EQ(reader.Read(text, 0, 5), NOX_OK);
  EXPECT_STREQ(text, "hello");
  // Only the first byte is replaced, so a later reader must find "Jello" with the other four bytes
  // kept.
  ASSERT_EQ(reader.Write("J", 0, 1), NOX_OK);

  std::uint16_t rowID = 0;
  ASSERT_EQ(rs.GetCurrRcdID(&rowID), NOX_OK);
  CNoxBlob loaded;
  loaded.Attach(db(), nullptr);
  // The description still belongs to the result set, so rs has to stay open while loaded uses it.
  NOX_TBLDESC* desc = rs.GetResultSet()->desc.get();
  // Field 0 is the ID, not a blob, and is refused; field 1 is Pic.
  EXPECT_EQ(loaded.LoadFromRecord(desc, 0, rowID), NOX_ERR_PARAM);
  ASSERT_EQ(loaded.LoadFromRecord(desc, 1, rowID), NOX_OK);
  ASSERT_EQ(loaded.Read(text, 0, 5), NOX_OK);
  EXPECT_STREQ(text, "Jello");
  // SetMode also reaches the stored record, as the newly opened recordset in storedKind confirms.
  EXPECT_EQ(loaded.SetMode(7), NOX_OK);
  EXPECT_EQ(storedKind(), 7);

  CNoxBlob wrong;
  EXPECT_EQ(rs.GetBlob(0, &wrong), NOX_ERR_TYPE);
  // The refused GetBlob leaves this object unattached, so reading from it fails as well.
  EXPECT_EQ(wrong.Read(text, 0, 1), NOX_ERR_PARAM);
}

// Bool() supplies false and true, so each TEST_P above runs once per byte order.
INSTANTIATE_TEST_SUITE_P(ByteOrders, NoxClassesTest, ::testing::Bool());

}  // namespace
}  // namespace tv::test

// The cursor over a result set and the getters of the current record, driven through the
// recordset wrapper: moves at both ends, conversions of every field type, deletes through the
// cursor (stale ones included), and key-range answers against scans.
#include <cmath>
#include <limits>

#include "engine/sql/NoxWhere.h"
#include "tests/engine/NoxClassesTestFixture.h"

namespace tv::test {
namespace {

class NoxCursorTest : public WrapperTest {
 protected:
  // Inserted out of key order, while a plain open gives them by ID: position 0 is (1, 'a'), 1 is
  // (2, 'b') and 2 is (3, 'c'). The tests below count on these positions.
  void ThreeRows() {
    Exec("create table K (ID uint16 not null, Name char(10), primary key(ID))");
    Exec("insert into K values (3, 'c')");
    Exec("insert into K values (1, 'a')");
    Exec("insert into K values (2, 'b')");
  }
  // The zero-based position; on an empty result set it is 0 as well, so it does not tell whether
  // there is a record.
  static std::uint16_t Cursor(const CNoxRecordset& rs) {
    std::uint16_t position = 0;
    EXPECT_EQ(NoxGetCursorPos(rs.GetResultSet(), &position), NOX_OK);
    return position;
  }
};

TEST_P(NoxCursorTest, MovesStopAtEitherEndOnAValidRecord) {
  ThreeRows();
  CNoxRecordset rs(*database_);
  ASSERT_EQ(rs.Open("K"), NOX_OK);
  NOX_RESULTSET* set = rs.GetResultSet();
  ASSERT_EQ(NoxMoveCursorTo(set, 2), NOX_OK);
  // A move past the end reports an error, yet the cursor stays on the last record and its fields
  // can still be read.
  EXPECT_EQ(rs.Move(1), NOX_ERR_CURSOR_END);
  EXPECT_STREQ(error(), "Function:NoxMoveCursor,Cursor Already moved to the last record!");
  EXPECT_EQ(Cursor(rs), 2);
  EXPECT_STREQ(rs.GetText(1), "c");
  std::uint16_t size = 0;
  ASSERT_EQ(NoxGetCurrRcdSize(set, &size), NOX_OK);
  EXPECT_EQ(size, 2 + 2 + 2 + 10 + 2);  // row id, bitmap, ID, Name and the 2 bytes every new record has over

  ASSERT_EQ(rs.Move(-1), NOX_OK);
  // From position 1 a move of -5 aims at -4; the cursor is set to 0 and the call still reports the
  // end.
  EXPECT_EQ(rs.Move(-5), NOX_ERR_CURSOR_END);
  EXPECT_STREQ(error(), "Function:NoxMoveCursor,Cursor Already moved to the first record!");
  EXPECT_EQ(Cursor(rs), 0);
  EXPECT_STREQ(rs.GetText(1), "a");

  // Position -1 asks for the last record and is no error, unlike a position past the end such as
  // 3, which also lands on record 2 but returns NOX_ERR_CURSOR_END.
  EXPECT_EQ(NoxMoveCursorTo(set, -1), NOX_OK);
  EXPECT_EQ(Cursor(rs), 2);
  ASSERT_EQ(NoxMoveCursorTo(set, 0), NOX_OK);
  EXPECT_EQ(NoxMoveCursorTo(set, 3), NOX_ERR_CURSOR_END);
  EXPECT_STREQ(error(), "Function:NoxMoveCursor,Cursor Already moved to the last record!");
  EXPECT_EQ(Cursor(rs), 2);
  EXPECT_STREQ(rs.GetText(0), "3");
  // A long move from a late record is no move to the front.
  ASSERT_EQ(NoxMoveCursorTo(set, 1), NOX_OK);
  // From position 1 the target is 1 + 32767 = 32768, one more than an int16 can hold. Wrapped to
  // -32768 it would look like a move before the first record.
  EXPECT_EQ(rs.Move(std::numeric_limits<std::int16_t>::max()), NOX_ERR_CURSOR_END);
  EXPECT_EQ(Cursor(rs), 2);
}

TEST_P(NoxCursorTest, AnEmptyResultSetRefusesMovesAndReads) {
  ThreeRows();
  CNoxRecordset rs(*database_);
  ASSERT_EQ(rs.Open("K", "where ID > 10"), NOX_OK);
  NOX_RESULTSET* set = rs.GetResultSet();
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(rs.GetRecordCount(), 0);
  // Even an offset of 0 is refused, since there is no record to stay on.
  for (std::int16_t offset : {1, -1, 0}) EXPECT_EQ(rs.Move(offset), NOX_ERR_CURSOR_END) << offset;
  for (std::int16_t position : {0, -1, 5}) EXPECT_EQ(NoxMoveCursorTo(set, position), NOX_ERR_CURSOR_END) << position;
  EXPECT_EQ(Cursor(rs), 0);
  NOX_VALUE value{};
  EXPECT_EQ(rs.GetValue(0, &value), NOX_ERR_PARAM);
  EXPECT_STREQ(error(), "Function:NoxGetValue,No record in this Result Set!");
  EXPECT_EQ(rs.GetText(0), nullptr);
  // Starts at 99 to show that the call succeeds and writes 0, the row id that stands for no
  // record.
  std::uint16_t rowID = 99;
  EXPECT_EQ(rs.GetCurrRcdID(&rowID), NOX_OK);
  EXPECT_EQ(rowID, 0);
  EXPECT_EQ(rs.DeleteCurrRecord(), NOX_ERR_NOT_FOUND);
  std::int16_t position = 0;
  EXPECT_EQ(NoxCursorGetPositionOfTable(set, &position), NOX_ERR_RECORD_ACCESS);
  // Starts at 5 to show that the size is set to 0 even though the call fails.
  std::uint16_t size = 5;
  EXPECT_EQ(NoxGetCurrRcdSize(set, &size), NOX_ERR_RECORD_ACCESS);
  EXPECT_EQ(size, 0);
  EXPECT_STREQ(error(), "Function:NoxGetCurrRcdSize,Record Error On the Palm Device!");
  // Without a result set both functions answer with a parameter error and need no record.
  EXPECT_EQ(NoxGetRcdCount(nullptr, &rowID), NOX_ERR_PARAM);
  EXPECT_EQ(NoxMoveCursor(nullptr, 1), NOX_ERR_PARAM);
}

// What each getter gives for one field. The two codes are separate because a date or time converts
// to an integer but is refused as a double.
struct Expected {
  std::uint16_t field;
  std::int32_t asLong;
  std::uint32_t asULong;
  double asDouble;
  const char* text;
  NOX_ERR numberCode = NOX_OK;  // of the long and unsigned getters
  NOX_ERR doubleCode = NOX_OK;
};

// Every field type, computed and joined fields included, read through every getter from the
// record copy the cursor holds; the computed fields hold numbers there, not owned texts.
TEST_P(NoxCursorTest, GettersConvertByTheFieldsType) {
  // G gets its row first, with the ID that T's row will have, so that the joined field Grp finds
  // the label "grp".
  Exec("create table G (ID int16 not null, Label char(10), primary key(ID))");
  Exec("insert into G values (-5, 'grp')");
  Exec("create table T (ID int16, U uint16, L int32, UL uint32, C currency, F float, D double, Dt date, "
       "Tm time, B boolean, Name char(10), V varchar, DTm datetime, Kind list, Pic icon, Photo image, Raw blob, "
       "Grp join default G.Label, Dbl calculate default 'F * 2', Neg condition default 'F < 0', primary key(ID))");
  // Gives 15 values for the 20 fields: Photo and Raw stay empty, and Grp, Dbl and Neg get their
  // values from the join and the two expressions.
  Exec("insert into T values (-5, 65535, -70000, 4000000000, 12.3456, -2.75, 1234.5, 20240305, 93000, 1, 'abc', "
       "'long text', DT(20240305,93000), NULL, 7)");
  CNoxRecordset rs(*database_);
  ASSERT_EQ(rs.Open("T"), NOX_OK) << error();
  NOX_RESULTSET* set = rs.GetResultSet();
  // Makes sure that the getters below read the loaded record copy.
  ASSERT_EQ(set->bufferLoaded, 1);
  // Integers keep their 32 bits when the sign changes: -5 reads unsigned as 4294967296 - 5 =
  // 4294967291, and 4000000000 reads signed as -294967296. Reals lose their fraction towards zero,
  // so -2.75 gives -2 and, unsigned, 4294967294. Dbl is -2.75 * 2 = -5.5, and Neg is 1 because F
  // is below 0.
  const Expected table[] = {
      {0, -5, 4294967291u, -5.0, "-5"},
      {1, 65535, 65535, 65535.0, "65535"},
      {2, -70000, 4294897296u, -70000.0, "-70000"},
      {3, -294967296, 4000000000u, 4000000000.0, "4000000000"},
      {4, 12, 12, 12.3456, "12.3456"},
      {5, -2, 4294967294u, -2.75, "-2.7500"},
      {6, 1234, 1234, 1234.5, "1234.500000"},
      {7, 20240305, 20240305, 0.0, "20240305", NOX_OK, NOX_ERR_TYPE},
      {8, 93000, 93000, 0.0, "093000", NOX_OK, NOX_ERR_TYPE},
      {9, 1, 1, 1.0, "True"},
      {10, 0, 0, 0.0, "abc", NOX_ERR_TYPE, NOX_ERR_TYPE},
      {11, 0, 0, 0.0, "long text", NOX_ERR_TYPE, NOX_ERR_TYPE},
      {12, 0, 0, 0.0, "2024-03-05 09:30:00", NOX_ERR_TYPE, NOX_ERR_TYPE},
      {13, 0, 0, 0.0, "NULL"},  // a null converts to 0 without a type check
      {14, 7, 7, 7.0, "7"},
      {15, 0, 0, 0.0, "", NOX_ERR_TYPE, NOX_ERR_TYPE},  // an empty large value
      {16, 0, 0, 0.0, "", NOX_ERR_TYPE, NOX_ERR_TYPE},
      {17, 0, 0, 0.0, "", NOX_ERR_TYPE, NOX_ERR_TYPE},
      {18, -5, 4294967291u, -5.5, "-5.5000"},
      {19, 1, 1, 1.0, "1"},
  };
  for (const Expected& e : table) {
    SCOPED_TRACE(e.field);
    // The outputs start at 99 so that a getter which refuses the type is seen to write 0 and not
    // to leave the caller's value.
    std::int32_t l = 99;
    std::uint32_t ul = 99;
    double d = 99.0;
    EXPECT_EQ(NoxGetLongValue(set, e.field, &l), e.numberCode);
    EXPECT_EQ(l, e.asLong);
    EXPECT_EQ(NoxGetULongValue(set, e.field, &ul), e.numberCode);
    EXPECT_EQ(ul, e.asULong);
    EXPECT_EQ(NoxGetDoubleValue(set, e.field, &d), e.doubleCode);
    EXPECT_NEAR(d, e.asDouble, 1e-6);
    EXPECT_STREQ(rs.GetText(e.field), e.text);
    // The wrapper returns the number itself and reports through the flag: 0 for success, 1 for a
    // refused type. The start value 7 shows that the flag is written in both cases.
    int flag = 7;
    rs.GetLong(e.field, &flag);
    EXPECT_EQ(flag, e.numberCode == NOX_OK ? 0 : 1);
    std::int64_t currency = 99;
    // Only the currency field and the null are accepted; the currency getter does not convert
    // other numbers, not even integers.
    const bool currencyOrNull = e.field == 4 || e.field == 13;
    EXPECT_EQ(NoxGetCurrencyValue(set, e.field, &currency), currencyOrNull ? NOX_OK : NOX_ERR_TYPE);
    NOX_VALUE value{};
    ASSERT_EQ(rs.GetValue(e.field, &value), NOX_OK);
    // Text values come as copies owned by the caller, so each round frees its own.
    NoxFreeValueText(&value);
  }
  std::int64_t currency = 0;
  EXPECT_EQ(NoxGetCurrencyValue(set, 4, &currency), NOX_OK);
  // In units of 1/10000, so 12.3456 is 123456.
  EXPECT_EQ(currency, 123456);
  int flag = 0;
  EXPECT_EQ(rs.GetCurrencyByName("C", &flag), 123456);

  // The computed fields' values are the numbers they hold, typed as such; the join's is its
  // target's text, a copy the caller owns.
  NOX_VALUE twice{};
  ASSERT_EQ(rs.GetValue(18, &twice), NOX_OK);
  EXPECT_EQ(twice.type, NOX_FLOAT);
  EXPECT_FLOAT_EQ(twice.v.f32, -5.5f);
  NOX_VALUE negative{};
  ASSERT_EQ(rs.GetValue(19, &negative), NOX_OK);
  EXPECT_EQ(negative.type, NOX_UINT16);
  EXPECT_EQ(negative.v.u16, 1);
  NOX_VALUE joined{};
  ASSERT_EQ(rs.GetValue(17, &joined), NOX_OK);
  EXPECT_EQ(joined.type, NOX_CHAR);
  EXPECT_STREQ(joined.v.text, "grp");
  NoxFreeValueText(&joined);

  // The missing output pointer is reported before the field number is checked: 20 is already out
  // of range, the last field being 19.
  EXPECT_EQ(NoxGetLongValue(set, 20, nullptr), NOX_ERR_PARAM);
  std::int32_t l = 0;
  EXPECT_EQ(NoxGetLongValue(set, 20, &l), NOX_ERR_FIELD_ORDER);
  EXPECT_STREQ(error(), "FldOrder is too large and out of range!");
  EXPECT_EQ(rs.GetText(200), nullptr);
}

TEST_P(NoxCursorTest, NullsReadAsZeroAndTheirTextsAsNull) {
  Exec("create table N (ID int16, S int16, B boolean, Name char(5), F float, primary key(ID))");
  Exec("insert into N (ID) values (1)");
  CNoxRecordset rs(*database_);
  ASSERT_EQ(rs.Open("N"), NOX_OK);
  // Field 2, the boolean, is left out because its text for a row inserted without it is "False"
  // and not "NULL".
  for (std::uint16_t field : {1, 3, 4}) {
    std::int32_t l = 5;
    EXPECT_EQ(NoxGetLongValue(rs.GetResultSet(), field, &l), NOX_OK) << field;
    EXPECT_EQ(l, 0);
    EXPECT_STREQ(rs.GetText(field), "NULL");
  }
  EXPECT_STREQ(rs.GetText(2), "False");
}

TEST_P(NoxCursorTest, RealsBeyondTheTargetGiveItsLimits) {
  Exec("create table R (ID int16, F float, D double, primary key(ID))");
  Exec("insert into R values (1, 100000000000, -99999999999.5)");
  CNoxRecordset rs(*database_);
  ASSERT_EQ(rs.Open("R"), NOX_OK);
  int flag = 1;
  // 100000000000 exceeds both 2147483647 and 4294967295, so each getter gives its own upper limit,
  // and the flag still reports success.
  EXPECT_EQ(rs.GetLong(1, &flag), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(rs.GetULong(1, &flag), std::numeric_limits<std::uint32_t>::max());
  EXPECT_EQ(rs.GetLong(2, &flag), std::numeric_limits<std::int32_t>::min());
  // The unsigned getter does not stop at 0 for a large negative number: it gives the bits of the
  // lowest int32, -2147483648, read as unsigned.
  EXPECT_EQ(rs.GetULong(2, &flag), 2147483648u);
}

TEST_P(NoxCursorTest, ByNameAFieldTheTableLacksLeavesTheFlag) {
  ThreeRows();
  CNoxRecordset rs(*database_);
  ASSERT_EQ(rs.Open("K"), NOX_OK);
  // An unknown name returns 0 and leaves the flag at 7, so a caller that sets the flag to 0
  // beforehand cannot tell a missing field from a real zero. A successful read writes 0, and names
  // match in any case.
  int flag = 7;
  EXPECT_EQ(rs.GetLongByName("Missing", &flag), 0);
  EXPECT_EQ(flag, 7);
  EXPECT_EQ(rs.GetDoubleByName(nullptr, &flag), 0.0);
  EXPECT_EQ(rs.GetTextByName("Missing"), nullptr);
  NOX_VALUE value{};
  EXPECT_EQ(rs.GetValueByName("Missing", &value), NOX_ERR_NOT_FOUND);
  EXPECT_EQ(rs.GetValueByName(nullptr, &value), NOX_ERR_PARAM);
  EXPECT_EQ(rs.GetLongByName("id", &flag), 1);
  EXPECT_EQ(flag, 0);
  EXPECT_STREQ(rs.GetTextByName("NAME"), "a");
}

TEST_P(NoxCursorTest, DeletingThroughTheCursorLeavesItOnThePreviousRecord) {
  ThreeRows();
  CNoxRecordset rs(*database_);
  ASSERT_EQ(rs.Open("K"), NOX_OK);
  // Stands on ID 2 at position 1; after the delete the cursor is at 0, on ID 1.
  ASSERT_EQ(rs.Move(1), NOX_OK);
  std::uint16_t gone = 0;
  ASSERT_EQ(rs.GetCurrRcdID(&gone), NOX_OK);
  ASSERT_EQ(rs.DeleteCurrRecord(), NOX_OK) << error();
  EXPECT_EQ(rs.GetRecordCount(), 2);
  EXPECT_EQ(Cursor(rs), 0);
  EXPECT_STREQ(rs.GetText(1), "a");
  EXPECT_EQ(Describe("K")->RecordCount(), 2);
  EXPECT_EQ(FlagsOf("K", gone), NOX_ATTR_DELETED);
  // The log still has its three entries: the delete marks the row's own entry and neither adds nor
  // removes one.
  EXPECT_EQ(Log("K").size(), 3u);
  EXPECT_EQ(Rows("K"), (std::vector<std::string>{"1|a", "3|c"}));
  std::int16_t position = -1;
  ASSERT_EQ(rs.Move(1), NOX_OK);
  EXPECT_EQ(NoxCursorGetPositionOfTable(rs.GetResultSet(), &position), NOX_OK);
  // The list has closed up behind the deleted row, so ID 3 has moved from position 2 to 1.
  EXPECT_EQ(position, 1);
}

TEST_P(NoxCursorTest, DeletingTheOnlyRecordRemovesTheList) {
  ThreeRows();
  CNoxRecordset rs(*database_);
  ASSERT_EQ(rs.Open("K", "where ID = 2"), NOX_OK);
  ASSERT_EQ(rs.GetRecordCount(), 1);
  std::uint16_t gone = 0;
  ASSERT_EQ(rs.GetCurrRcdID(&gone), NOX_OK);
  ASSERT_EQ(rs.DeleteCurrRecord(), NOX_OK);
  EXPECT_EQ(rs.GetRecordCount(), 0);
  EXPECT_EQ(FlagsOf("K", gone), NOX_ATTR_DELETED);

  // IDs 1 and 3 are left. After the first delete at position 0 the cursor is on the remaining
  // record, so the second call needs no move.
  CNoxRecordset all(*database_);
  ASSERT_EQ(all.Open("K"), NOX_OK);
  ASSERT_EQ(all.DeleteCurrRecord(), NOX_OK);
  ASSERT_EQ(all.DeleteCurrRecord(), NOX_OK);
  EXPECT_EQ(all.GetRecordCount(), 0);
  auto desc = Describe("K");
  EXPECT_EQ(desc->RecordCount(), 0);
  // With no records the table has no record-id list and its row id is 0. The log remains and holds
  // only entries marked as deleted.
  EXPECT_EQ(desc->IndexRowID(), 0);
  for (const NOX_RCDENTRY& e : Log("K")) EXPECT_EQ(e.flags, NOX_ATTR_DELETED);
}

TEST_P(NoxCursorTest, AStaleDeleteChangesNothingInTheTable) {
  ThreeRows();
  CNoxRecordset first(*database_);
  CNoxRecordset second(*database_);
  // Both sets are opened before the delete, so the second still holds ID 1 after it has left the
  // table.
  ASSERT_EQ(first.Open("K"), NOX_OK);
  ASSERT_EQ(second.Open("K"), NOX_OK);
  ASSERT_EQ(first.DeleteCurrRecord(), NOX_OK);
  // Taken after the valid delete, so that any difference found later comes from the stale one
  // alone.
  const auto log = Log("K");
  const auto stamp = Describe("K")->Stamp();

  std::int16_t position = 0;
  EXPECT_EQ(NoxCursorGetPositionOfTable(second.GetResultSet(), &position), NOX_ERR_NOT_FOUND);
  // The call fails, yet it drops the stale row from its own set, leaving 2 of 3. The table, its
  // stamp and its log must stay as they were.
  EXPECT_EQ(second.DeleteCurrRecord(), NOX_ERR_NOT_FOUND);
  EXPECT_EQ(second.GetRecordCount(), 2);  // the stale row leaves the result set
  auto desc = Describe("K");
  EXPECT_EQ(desc->RecordCount(), 2);
  EXPECT_EQ(desc->Stamp(), stamp);
  EXPECT_EQ(List("K").size(), 2u);
  const auto after = Log("K");
  ASSERT_EQ(after.size(), log.size());
  for (std::size_t i = 0; i < log.size(); ++i) EXPECT_EQ(after[i].flags, log[i].flags);
  EXPECT_EQ(Rows("K"), (std::vector<std::string>{"2|b", "3|c"}));
}

TEST_P(NoxCursorTest, KeyRangeAnswersEqualScansOnAHundredRows) {
  Exec("create table R (ID int32 not null, Copy int32, Grp int16, primary key(ID))");
  // Inserted out of order so that the key order of the list differs from the insertion order.
  for (int i = 0; i < 100; ++i) {
    // 37 and 100 share no factor, so each ID from 1 to 100 occurs exactly once; the first ones are
    // 1, 38, 75 and 12.
    const int id = (i * 37) % 100 + 1;
    // Every fifth ID gets a null group, the others ID modulo 7, so 40 has NULL and 49 has 0.
    const std::string grp = id % 5 == 0 ? "NULL" : std::to_string(id % 7);
    Exec("insert into R values (" + std::to_string(id) + ", " + std::to_string(id) + ", " + grp + ")");
  }
  NOX_WHERE* where = nullptr;
  ASSERT_EQ(NoxParseWhereClause(db(), "R", "ID >= 40 and ID < 50", &where), NOX_OK);
  // Proves that this clause really uses the key; otherwise the comparison below could set one scan
  // against another.
  EXPECT_EQ(where->mode, NOX_WHERE_KEYPLAN);
  NoxFreeWhereClause(where);

  const char* clauses[] = {
      "where ID >= 40 and ID < 50", "where ID = 7 or ID > 95",     "where ID > 90 or ID >= 85",
      "where ID < 30 and Grp = 3",  "where 50 < ID and ID <= 52",  "where ID > 100",
      "where ID <= 1",              "where ID >= 95 or Grp is null",
  };
  for (std::string clause : clauses) {
    SCOPED_TRACE(clause);
    std::string scan = clause;
    // Builds the same clause over Copy, which holds the same numbers but is not the key. The
    // search goes on 4 characters further, past the inserted "Copy".
    for (std::size_t at = scan.find("ID"); at != std::string::npos; at = scan.find("ID", at + 4)) {
      scan.replace(at, 2, "Copy");
    }
    const auto keyed = Rows("R", clause.c_str());
    EXPECT_EQ(keyed, Rows("R", scan.c_str()));
    // Equal answers could both be wrong in the same way, so one clause is also checked against
    // known rows: IDs 40 to 49, ten of them.
    if (clause == clauses[0]) {
      ASSERT_EQ(keyed.size(), 10u);
      EXPECT_EQ(keyed.front(), "40|40|NULL");
      EXPECT_EQ(keyed.back(), "49|49|0");
    }
  }
}

TEST_P(NoxCursorTest, SortAndOrderByValuesReorderTheRecordset) {
  Exec("create table S (ID uint16 not null, Name char(5), primary key(ID))");
  for (const char* row : {"(1, 'A')", "(2, 'B')", "(3, 'C')", "(4, 'B')"}) Exec(std::string("insert into S values ") + row);
  CNoxRecordset rs(*database_);
  ASSERT_EQ(rs.Open("S", nullptr, "ID desc"), NOX_OK);
  EXPECT_EQ(RowsOf(rs), (std::vector<std::string>{"4|B", "3|C", "2|B", "1|A"}));
  ASSERT_EQ(rs.Sort("ID"), NOX_OK);
  // The reading above left the cursor on the last record, and RowsOf starts from wherever it
  // stands.
  ASSERT_EQ(NoxMoveCursorTo(rs.GetResultSet(), 0), NOX_OK);
  EXPECT_EQ(RowsOf(rs), (std::vector<std::string>{"1|A", "2|B", "3|C", "4|B"}));
  EXPECT_EQ(rs.Sort("Nope"), NOX_ERR_ORDER_SYNTAX);

  NOX_VALUE values[2] = {};
  NoxSetValueText(&values[0], NOX_CHAR, "B", 1);
  NoxSetValueText(&values[1], NOX_CHAR, "A", 1);
  // Rows follow the order of the given values, B before A, and those with a value not listed come
  // last. The two B rows keep their earlier order, 2 before 4. The cursor is back at 0, so no move
  // is needed before reading.
  ASSERT_EQ(rs.OrderByValues("Name", values, 2), NOX_OK);
  EXPECT_EQ(Cursor(rs), 0);
  EXPECT_EQ(RowsOf(rs), (std::vector<std::string>{"2|B", "4|B", "1|A", "3|C"}));
  EXPECT_EQ(rs.OrderByValues("Name", values, 0), NOX_ERR_PARAM);
  EXPECT_EQ(rs.OrderByValues("Nope", values, 2), NOX_ERR_NOT_FOUND);
  for (NOX_VALUE& v : values) NoxFreeValueText(&v);
}

TEST_P(NoxCursorTest, UpdatingTheCurrentRecordRereadsIt) {
  ThreeRows();
  CNoxRecordset rs(*database_);
  ASSERT_EQ(rs.Open("K"), NOX_OK);
  NOX_FLDVALUE change[1] = {};
  change[0].FldOrder = 1;
  NoxSetValueText(&change[0].value, NOX_CHAR, "zz", 2);
  ASSERT_EQ(rs.UpdateCurrent(change, 1), NOX_OK) << error();
  // Read without a move or a new open, so the update itself must have refreshed the cursor's
  // record copy.
  EXPECT_STREQ(rs.GetText(1), "zz");
  NoxFreeValueText(&change[0].value);

  NOX_FLDVALUE key[1] = {};
  key[0].FldOrder = 0;
  key[0].value.type = NOX_UINT16;
  // ID 3 belongs to another row, so the key change is refused and the current record still reads
  // 1.
  key[0].value.v.u16 = 3;
  EXPECT_EQ(rs.UpdateCurrent(key, 1), NOX_ERR_KEY_CONFLICT);
  EXPECT_STREQ(rs.GetText(0), "1");
}

// Runs each test twice, once per byte order; true selects the handheld one.
INSTANTIATE_TEST_SUITE_P(ByteOrders, NoxCursorTest, ::testing::Bool());

}  // namespace
}  // namespace tv::test

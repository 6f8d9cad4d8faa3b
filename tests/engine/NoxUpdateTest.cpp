/*
 * Changes rows of small tables through the update, delete, append and statement-text calls, then
 * checks the row list, the change log, the stamps and the stored bytes. Every test starts with
 * table F and cleared log flags, so a flag seen later comes from the test's own calls: 0x40 for an
 * inserted or updated row, 0x80 for a deleted one. The tests of damaged data overwrite a stored
 * record, list or log through WriteRow, starting from bytes read while it was sound, and check
 * that the calls leave other records alone.
 */
#include <map>

#include "engine/NoxSelect.h"
#include "engine/NoxStatements.h"
#include "engine/NoxTableNotes.h"
#include "tests/engine/NoxInsertTestFixture.h"
#include "tests/engine/sql/NoxWhereTestFixture.h"

namespace tv::test {
namespace {

class NoxUpdateTest : public RowTest {
 protected:
  // Table F: ID key, a char(10), two varchars; rows 1 to 4 with every log flag cleared, as after
  // a HotSync.
  void SetUp() override {
    RowTest::SetUp();
    Create("F", {{"ID", NOX_UINT16, 0, 1}, {"Name", NOX_CHAR, 10}, {"Note", NOX_VARCHAR}, {"Tail", NOX_VARCHAR}});
    for (std::uint16_t id = 1; id <= 4; ++id) {
      ASSERT_EQ(Insert("F", {Fld16(0, id), FldText(1, NOX_CHAR, "n"), FldText(2, NOX_VARCHAR, "abc"),
                             FldText(3, NOX_VARCHAR, "end")}),
                NOX_OK)
          << db_.errorText;
    }
    // The inserts above leave their own flags in the log. Unless these are cleared, a test could
    // not tell an updated row from a merely inserted one.
    ClearLog();
  }
  void ClearLog() {
    std::vector<std::uint16_t> rows;
    // The row ids come from the log and not from the row list, because a deleted row leaves the
    // list but keeps its log entry.
    for (const NOX_RCDENTRY& e : Log("F")) rows.push_back(e.rowID);
    ASSERT_EQ(NoxSetChangeLogFlags(&db_, Describe("F").get(), rows, 0), NOX_OK);
  }
  NOX_ERR Update(NOX_WHERE* where, Values values) {
    return NoxUpdate(&db_, "F", where, values.data(), static_cast<int>(values.size()));
  }
  NOX_ERR UpdateOne(std::uint16_t rowID, Values values) {
    return NoxUpdateARecord(&db_, "F", rowID, values.data(), static_cast<int>(values.size()));
  }
  // The names come in list order, which follows the key, so a key change can move a name to
  // another place.
  std::vector<std::string> Names() {
    DescPtr desc = Describe("F");
    std::vector<std::string> out;
    for (const NOX_RCDENTRY& e : List("F")) out.push_back(Text(e.rowID, desc.get(), 1));
    return out;
  }
  // A clause over F, kept until the test ends.
  NOX_WHERE* Where(const char* text) {
    NOX_WHERE* where = nullptr;
    // The function returns a value, so a fatal ASSERT cannot be used here. A clause that fails to
    // parse marks the test as failed and the test runs on.
    EXPECT_EQ(NoxParseWhereClause(&db_, "F", text, &where), NOX_OK) << text << ": " << db_.errorText;
    clauses_.emplace_back(where);
    return where;
  }
  using Flags = std::vector<std::uint16_t>;
  // Every record of the database, by row id, as stored.
  std::map<std::uint16_t, Bytes> StoredRecords() {
    std::map<std::uint16_t, Bytes> records;
    // The counter is wider than a row id, so the loop still ends when the map holds 65535 entries;
    // a 16-bit counter would wrap to 0. Row ids start at 1, and an id without a record is left
    // out.
    for (std::uint32_t rowID = 1; rowID <= db_.rowIDMap.size(); ++rowID) {
      const auto id = static_cast<std::uint16_t>(rowID);
      if (NoxRowIDToRecord(&db_, id) != 0) records[id] = RowBytes(id);
    }
    return records;
  }

 private:
  // Holds the parsed clauses so that a pointer handed out by Where() can serve several statements
  // of the same test.
  std::vector<WherePtr> clauses_;
};
TV_SCHEMA_TEST_SUITE(NoxUpdateTest);

TEST_P(NoxUpdateTest, UpdateChangesTheSelectedRowsAndFlagsOnlyThem) {
  ASSERT_EQ(Update(Where("ID = 2 or ID = 4"), {FldText(1, NOX_CHAR, "even"), FldNull(2)}), NOX_OK) << db_.errorText;
  EXPECT_EQ(Names(), (std::vector<std::string>{"n", "even", "n", "even"}));
  // The flags stand in log order, which is the order of insertion: entries 2 and 4 belong to the
  // rows with ID 2 and 4.
  EXPECT_EQ(LogFlags("F"), (Flags{0, 0x40, 0, 0x40}));
  DescPtr desc = Describe("F");
  EXPECT_EQ(desc->Stamp(), db_.changeStamp);
  EXPECT_EQ(Text(RowOfKey("F", 2), desc.get(), 2), "<null>") << "a null value sets the null bit";
  EXPECT_EQ(Text(RowOfKey("F", 2), desc.get(), 3), "end");

  // Nothing selected: no change, no stamp.
  ClearLog();
  // With the stamp set to zero, any stamp set by the next two calls would show.
  db_.changeStamp = 0;
  EXPECT_EQ(Update(Where("ID > 4"), {FldText(1, NOX_CHAR, "none")}), NOX_OK);
  // A clause in this mode selects no row, while a null clause pointer selects all of them. Mixing
  // up the two would change the whole table.
  NOX_WHERE never{.mode = NOX_WHERE_NONE};
  EXPECT_EQ(Update(&never, {FldText(1, NOX_CHAR, "none")}), NOX_OK);
  EXPECT_EQ(db_.changeStamp, 0u);
  EXPECT_EQ(LogFlags("F"), (Flags{0, 0, 0, 0}));

  // Without a clause every row changes.
  ASSERT_EQ(Update(nullptr, {FldText(1, NOX_CHAR, "all")}), NOX_OK);
  EXPECT_EQ(Names(), (std::vector<std::string>(4, "all")));
  EXPECT_EQ(LogFlags("F"), (Flags{0x40, 0x40, 0x40, 0x40}));
}

TEST_P(NoxUpdateTest, RefusalsAnswerTheirCodeAndMessageAndChangeNothing) {
  // The value is built as a valid 16-bit one and then loses its type code, so the type code is the
  // only thing wrong with it.
  NOX_FLDVALUE badType = Fld16(1, 1);
  badType.value.type = 0;
  // An empty value list is passed as a null pointer with count 0. The ten-digit text is too long
  // for the char(10) field because the terminator needs one of the ten bytes.
  ExpectRefusals(
      [&](Values* v) {
        return NoxUpdate(&db_, "F", nullptr, v->empty() ? nullptr : v->data(), static_cast<int>(v->size()));
      },
      {
          {"type code", {badType}, NOX_ERR_TYPE, "Function:NoxUpdate, one of Data Type is Error!"},
          {"field order", {Fld16(9, 1)}, NOX_ERR_PARAM, "Function:NoxUpdate, one of Field Order is out of range"},
          {"mismatch",
           {Fld16(1, 1)},
           NOX_ERR_TYPE,
           "Function:NoxUpdate,one of Data Type is mismatch with the table definition!"},
          {"no text",
           {FldText(1, NOX_CHAR, nullptr)},
           NOX_ERR_NO_VALUE,
           "Function:NoxUpdate, one of Char Data Value is NULL!"},
          {"too long",
           {FldText(1, NOX_CHAR, "0123456789")},
           NOX_ERR_TEXT_TOO_LONG,
           "Function:NoxUpdate,One of Char Data Value is too long!"},
          {"no values", {}, NOX_ERR_PARAM, "Function:NoxUpdate,One of parameters is  NULL/0!"},
      });
  EXPECT_EQ(Names(), (std::vector<std::string>(4, "n")));
  EXPECT_EQ(LogFlags("F"), (Flags{0, 0, 0, 0}));
}

TEST_P(NoxUpdateTest, KeyChangesAreTestedAgainstEveryRowAndReorderTheList) {
  // The clause is used again after the refusals and must still find the row with key 2, which
  // shows that the refused update did not move it.
  NOX_WHERE* two = Where("ID = 2");
  // The name travels with the conflicting key, so a name changed before the key test would show in
  // Names() below.
  EXPECT_EQ(Update(two, {Fld16(0, 3), FldText(1, NOX_CHAR, "moved")}), NOX_ERR_KEY_CONFLICT);
  EXPECT_STREQ(db_.errorText, "Function:NoxUpdate,New Record (primary key)data is conflicted with old records data!");
  // No row has key 7 yet. The conflict arises among the updated rows themselves, so comparing new
  // keys with old ones alone would miss it.
  EXPECT_EQ(Update(nullptr, {Fld16(0, 7)}), NOX_ERR_KEY_CONFLICT) << "every row would get key 7";
  EXPECT_EQ(Column("F", 0), (std::vector<long>{1, 2, 3, 4}));
  EXPECT_EQ(Names(), (std::vector<std::string>(4, "n")));
  // The buffer for the keys must be given up on the refusal path too.
  EXPECT_EQ(db_.keyTupleBuffer, nullptr);

  ASSERT_EQ(Update(two, {Fld16(0, 9)}), NOX_OK) << db_.errorText;
  EXPECT_EQ(Column("F", 0), (std::vector<long>{1, 3, 4, 9}));
}

TEST_P(NoxUpdateTest, VarcharTextsGrowAndShrinkTheirRecord) {
  // The row id stays the same while the record changes its size, so it is read once and used for
  // all the updates below.
  const std::uint16_t row = RowOfKey("F", 1);
  const std::size_t size = RowBytes(row).size();
  ASSERT_EQ(UpdateOne(row, {FldText(2, NOX_VARCHAR, "abcdefghij")}), NOX_OK) << db_.errorText;
  // With its terminator and rounded up to an even size, abc takes 4 bytes and abcdefghij takes 12,
  // hence 8 more.
  EXPECT_EQ(RowBytes(row).size(), size + 8);
  DescPtr desc = Describe("F");
  EXPECT_EQ(Text(row, desc.get(), 2), "abcdefghij");
  // The text of the last field lies in the same record and must still be found after the one
  // before it has changed its size.
  EXPECT_EQ(Text(row, desc.get(), 3), "end");
  ASSERT_EQ(Update(nullptr, {FldText(2, NOX_VARCHAR, "abc")}), NOX_OK) << db_.errorText;
  EXPECT_EQ(RowBytes(row).size(), size);
  EXPECT_EQ(Text(row, desc.get(), 2), "abc");
  EXPECT_EQ(Text(row, desc.get(), 3), "end");

  // A null keeps the old text's room; a text after it takes new room; later texts survive both.
  ASSERT_EQ(UpdateOne(row, {FldNull(2)}), NOX_OK);
  EXPECT_EQ(RowBytes(row).size(), size);
  ASSERT_EQ(UpdateOne(row, {FldText(2, NOX_VARCHAR, "0123456789"), FldText(3, NOX_VARCHAR, "tail")}), NOX_OK);
  EXPECT_EQ(Text(row, desc.get(), 2), "0123456789");
  EXPECT_EQ(Text(row, desc.get(), 3), "tail");

  // One update that grows a text in front of a long one it shrinks: the record passes through a
  // larger size before it ends smaller.
  const std::string longText(300, 'L');
  const std::uint16_t other = RowOfKey("F", 2);
  ASSERT_EQ(UpdateOne(other, {FldText(3, NOX_VARCHAR, longText.c_str())}), NOX_OK) << db_.errorText;
  ASSERT_EQ(UpdateOne(other, {FldText(2, NOX_VARCHAR, "abcdefghij"), FldText(3, NOX_VARCHAR, "t")}), NOX_OK)
      << db_.errorText;
  // Note grows from 4 to 12 bytes, and Tail ends at 2 bytes where end took 4. The 302 bytes of the
  // long text must be gone.
  EXPECT_EQ(RowBytes(other).size(), size + 8 - 2);
  EXPECT_EQ(Text(other, desc.get(), 2), "abcdefghij");
  EXPECT_EQ(Text(other, desc.get(), 3), "t");
}

TEST_P(NoxUpdateTest, ANullVarcharGivenATextLeavesARecordSizedForItsTexts) {
  const std::string longText(300, 'L');
  const std::string shortText(20, 's');
  // Each case: updates of Note and Tail in turn, then the texts the record ends with, which it is
  // sized for exactly.
  struct Case {
    const char* what;
    std::vector<Values> steps;
    const char* note;
    const char* tail;
  };
  // A field set to null can leave the room of its long text in the record. These cases check that
  // a later text gives that room back, whether it goes to the same field, to both fields, or to
  // Tail while Note stays null.
  const std::vector<Case> cases = {
      {"Note long, null, short",
       {{FldText(2, NOX_VARCHAR, longText.c_str())}, {FldNull(2)}, {FldText(2, NOX_VARCHAR, shortText.c_str())}},
       shortText.c_str(), "end"},
      {"Tail long, null, short",
       {{FldText(3, NOX_VARCHAR, longText.c_str())}, {FldNull(3)}, {FldText(3, NOX_VARCHAR, shortText.c_str())}},
       "abc", shortText.c_str()},
      {"Note null behind a long Tail, then both change at once",
       {{FldText(2, NOX_VARCHAR, longText.c_str())}, {FldNull(2), FldText(3, NOX_VARCHAR, longText.c_str())},
        {FldText(2, NOX_VARCHAR, "x"), FldText(3, NOX_VARCHAR, shortText.c_str())}},
       "x", shortText.c_str()},
      {"both null, then Tail alone gets a text",
       {{FldText(2, NOX_VARCHAR, longText.c_str())}, {FldNull(2), FldNull(3)}, {FldText(3, NOX_VARCHAR, "t")}},
       nullptr, "t"},
  };
  DescPtr desc = Describe("F");
  // Each case takes a fresh row, by keys 1 to 4. A fifth case would need a fifth row in the table.
  std::uint16_t key = 1;
  for (const Case& c : cases) {
    const std::uint16_t row = RowOfKey("F", key++);
    for (Values step : c.steps) ASSERT_EQ(UpdateOne(row, step), NOX_OK) << c.what << ": " << db_.errorText;
    std::size_t texts = 0;
    for (const char* t : {c.note, c.tail}) texts += t ? NoxVarTextSize(static_cast<std::uint32_t>(std::strlen(t))) : 0;
    // A record is two leading bytes, the fixed area and the texts; a null text counts nothing. In
    // the last case only t remains, so the texts add 2 bytes.
    EXPECT_EQ(RowBytes(row).size(), 2u + desc->DataSize() + texts) << c.what;
    EXPECT_EQ(Text(row, desc.get(), 2), c.note ? c.note : "<null>") << c.what;
    // Unlike the note, the tail is compared without a null check, so every case must end with a
    // text in Tail.
    EXPECT_EQ(Text(row, desc.get(), 3), c.tail) << c.what;
  }
}

TEST_P(NoxUpdateTest, DamagedVarcharSlotsRefuseTheUpdateAndWriteNothing) {
  DescPtr desc = Describe("F");
  const std::uint16_t row = RowOfKey("F", 1);
  // The fixed area starts behind the two leading bytes of the record. A varchar slot in it holds a
  // 16-bit length followed by a 16-bit offset.
  const std::size_t noteSlot = 2u + desc->fields[2].RecordOffset();
  const std::size_t tailSlot = 2u + desc->fields[3].RecordOffset();
  const Bytes sound = RowBytes(row);
  // Each case: the slot damaged, its new length and offset (from the fixed area's start).
  struct Case {
    const char* what;
    std::size_t slot;
    std::uint16_t length;
    std::uint16_t offset;
  };
  // Offsets count from the start of the fixed area, so DataSize() is the first place behind it
  // where a text can lie. Both texts together take 8 bytes there, so a length of 200 runs past the
  // end. In the last case the damaged slot is not the one being updated: growing Note has to check
  // Tail as well.
  const std::vector<Case> cases = {
      {"a text over the char field's terminator", noteSlot, 3, static_cast<std::uint16_t>(desc->fields[1].RecordOffset())},
      {"a text beyond the record", noteSlot, 3, static_cast<std::uint16_t>(sound.size())},
      {"a text running past the record's end", noteSlot, 200, desc->DataSize()},
      {"a later text in the fixed area, which the growth would move", tailSlot, 3, 0},
  };
  for (const Case& c : cases) {
    Bytes damaged = sound;
    Put16(&damaged, c.slot, c.length);
    Put16(&damaged, c.slot + 2, c.offset);
    WriteRow(row, 0, damaged);
    // Emptied so that a message left by an earlier case cannot pass for one from this update.
    db_.errorText[0] = '\0';
    EXPECT_EQ(UpdateOne(row, {FldText(2, NOX_VARCHAR, "a much longer text")}), NOX_ERR_STORAGE) << c.what;
    // The clause reads only the ID, so the row is still selected and the refusal has to come from
    // writing it.
    EXPECT_EQ(Update(Where("ID = 1"), {FldText(2, NOX_VARCHAR, "a much longer text")}), NOX_ERR_STORAGE) << c.what;
    EXPECT_NE(db_.errorText[0], '\0') << c.what;
    EXPECT_EQ(RowBytes(row), damaged) << c.what;
  }
}

TEST_P(NoxUpdateTest, ValuesAreStoredInTheFieldsOwnType) {
  Create("N", {{"ID", NOX_UINT16, 0, 1}, {"Big", NOX_INT32}, {"Money", NOX_CURRENCY}});
  ASSERT_EQ(Insert("N", {Fld16(0, 1)}), NOX_OK) << db_.errorText;
  // A negative 16-bit value goes into a 32-bit field, so the sign must survive the widening.
  NOX_FLDVALUE small = Fld(1, NOX_INT16);
  small.value.v.i16 = -5;
  Values values = {small, Fld16(2, 7)};
  ASSERT_EQ(NoxUpdate(&db_, "N", nullptr, values.data(), 2), NOX_OK) << db_.errorText;
  DescPtr desc = Describe("N");
  NOX_VALUE big{};
  NOX_VALUE money{};
  GetRcdFldValue(&db_, db_.lastRowID, desc.get(), 1, &big);
  GetRcdFldValue(&db_, db_.lastRowID, desc.get(), 2, &money);
  EXPECT_EQ(big.v.i32, -5);
  EXPECT_EQ(money.v.currency, 7) << "converted as an insert converts it, without scaling";
}

TEST_P(NoxUpdateTest, UpdateARecordWritesOnlyWhatDiffers) {
  const std::uint16_t row = RowOfKey("F", 2);
  const std::uint32_t stamp = Describe("F")->Stamp();
  db_.changeStamp = 0;
  // The record's own key is given again. It must not count as a conflict with the record itself.
  ASSERT_EQ(UpdateOne(row, {Fld16(0, 2), FldText(1, NOX_CHAR, "n")}), NOX_OK);
  EXPECT_EQ(LogFlags("F"), (Flags{0, 0, 0, 0})) << "equal values change nothing";
  EXPECT_EQ(db_.changeStamp, 0u);
  EXPECT_EQ(Describe("F")->Stamp(), stamp);

  ASSERT_EQ(UpdateOne(row, {FldNull(3)}), NOX_OK) << "turning a field null is a change";
  EXPECT_EQ(LogFlags("F"), (Flags{0, 0x40, 0, 0}));
  EXPECT_EQ(Text(row, Describe("F").get(), 3), "<null>");

  // Key conflicts, whether the equal record is first, middle or last.
  for (std::uint16_t taken : {1, 3, 4}) {
    EXPECT_EQ(UpdateOne(row, {Fld16(0, taken)}), NOX_ERR_KEY_CONFLICT) << taken;
    EXPECT_STREQ(db_.errorText,
                 "Function:NoxUpdateARecord,New Record (primary key)data is conflicted with old records data!");
  }
  // A 32-bit value is given for the 16-bit key, and the new key also moves the row to the end of
  // the list.
  ASSERT_EQ(UpdateOne(row, {Fld32(0, 10)}), NOX_OK) << "converted to the field's type";
  EXPECT_EQ(Column("F", 0), (std::vector<long>{1, 3, 4, 10}));

  EXPECT_EQ(UpdateOne(row, {FldText(1, NOX_CHAR, "0123456789")}), NOX_ERR_TEXT_TOO_LONG);
  EXPECT_STREQ(db_.errorText, "Function:NoxUpdateARecord,One of Char Data Value is too long!");
  // The list record exists under a valid row id but is no row of the table. Writing fields into it
  // would destroy the list.
  EXPECT_EQ(UpdateOne(Describe("F")->IndexRowID(), {Fld16(0, 5)}), NOX_ERR_NOT_FOUND)
      << "a row id that is not in the table's list is never written";
  EXPECT_EQ(UpdateOne(0, {Fld16(0, 5)}), NOX_ERR_PARAM);
  EXPECT_STREQ(db_.errorText, "Function:NoxUpdateARecord,One of parameters is  NULL/0!");
}

// The changed-field test of an update of one record, which the sync merge's writes go through:
// a change too small for the where clause's tolerance is still a change, stored and marked.
TEST_P(NoxUpdateTest, UpdateARecordStoresAndMarksEveryChangeOfTheStoredBits) {
  Create("W", {{"ID", NOX_UINT16, 0, 1}, {"Kg", NOX_DOUBLE}, {"Kcal", NOX_FLOAT}});
  // Also used for the float field, so that the value has to be converted before it is compared
  // with the stored one.
  const auto real = [](std::uint16_t order, double x) {
    NOX_FLDVALUE f = Fld(order, NOX_DOUBLE);
    f.value.v.f64 = x;
    return f;
  };
  // Near 12345 neighbouring floats lie 1/1024 apart. 12345.678 is stored as 12345 + 694/1024 and
  // 12345.679 as 12345 + 695/1024, so they differ, while 12345.6780001 again gives 694/1024 and
  // counts as equal.
  const struct {
    const char* what;
    NOX_FLDVALUE was;
    NOX_FLDVALUE now;
    bool changed;
  } cases[] = {
      {"double, one step in the sixth decimal", real(1, 80.123456), real(1, 80.123457), true},
      {"double, the same", real(1, 80.123456), real(1, 80.123456), false},
      {"float, one step in the eighth digit", real(2, 12345.678), real(2, 12345.679), true},
      {"float, a double that stores as the same float", real(2, 12345.678), real(2, 12345.6780001), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Removes the row of the case before, so that key 1 is free again.
    ASSERT_EQ(NoxDelete(&db_, "W", nullptr), NOX_OK) << db_.errorText;
    ASSERT_EQ(Insert("W", {Fld16(0, 1), c.was}), NOX_OK) << db_.errorText;
    const std::uint16_t row = RowOfKey("W", 1);
    ASSERT_EQ(NoxSetChangeLogFlags(&db_, Describe("W").get(), {row}, 0), NOX_OK);
    NOX_FLDVALUE now = c.now;
    ASSERT_EQ(NoxUpdateARecord(&db_, "W", row, &now, 1), NOX_OK) << db_.errorText;
    NOX_VALUE stored{};
    GetRcdFldValue(&db_, row, Describe("W").get(), c.now.FldOrder, &stored);
    const double held = stored.type == NOX_FLOAT ? stored.v.f32 : stored.v.f64;
    // Without a change the old value must still be there; with one, the new value must have
    // arrived in full.
    const double kept = (c.changed ? c.now : c.was).value.v.f64;
    EXPECT_EQ(held, stored.type == NOX_FLOAT ? static_cast<float>(kept) : kept);
    // The log still holds the deleted rows of earlier cases, so only the last entry belongs to the
    // row under test.
    EXPECT_EQ(LogFlags("W").back(), c.changed ? 0x40 : 0);
  }
}

TEST_P(NoxUpdateTest, DeleteTakesRowsOutOfTheListAndFlagsThemDeleted) {
  const std::uint16_t one = RowOfKey("F", 1);
  // The table name is accepted with brackets and blanks around it.
  ASSERT_EQ(NoxDelete(&db_, " [F] ", Where("ID = 1 or ID = 3")), NOX_OK) << db_.errorText;
  EXPECT_EQ(Column("F", 0), (std::vector<long>{2, 4}));
  // Two leading bytes and two entries of 4 bytes each: the list has shrunk with the delete.
  EXPECT_EQ(RowBytes(Describe("F")->IndexRowID()).size(), 10u);
  EXPECT_EQ(LogFlags("F"), (Flags{0x80, 0, 0x80, 0}));
  EXPECT_EQ(RowBytes(one).size(), RowBytes(RowOfKey("F", 2)).size()) << "the record stays stored";

  // A row that already left the list (a stale result set) changes no count.
  DescPtr desc = Describe("F");
  // Starts at 9 so that the zero below must have been written by the call.
  std::uint16_t removed = 9;
  EXPECT_EQ(NoxRemoveTableRows(&db_, desc.get(), {one}, nullptr, &removed), NOX_ERR_NOT_FOUND);
  EXPECT_EQ(removed, 0);
  EXPECT_EQ(Describe("F")->RecordCount(), 2);

  // Read before the delete, because afterwards the descriptor holds 0 and the old list record
  // could no longer be named.
  const std::uint16_t list = Describe("F")->IndexRowID();
  ASSERT_EQ(NoxDelete(&db_, "F", nullptr), NOX_OK);
  desc = Describe("F");
  EXPECT_EQ(desc->RecordCount(), 0);
  EXPECT_EQ(desc->IndexRowID(), 0);
  EXPECT_EQ(NoxRowIDToRecord(&db_, list), 0) << "the empty list record is gone";
  EXPECT_EQ(LogFlags("F"), (Flags{0x80, 0x80, 0x80, 0x80}));
  EXPECT_EQ(NoxDelete(&db_, nullptr, nullptr), NOX_ERR_PARAM);
  EXPECT_STREQ(db_.errorText, "Function:NoxDelete,TblName Cannot be NULL!");

  // The deleted row with key 1 is still in the log but no longer in the list, so its key is free.
  // The new row gets a fifth log entry and does not take over the old one.
  ASSERT_EQ(Insert("F", {Fld16(0, 1)}), NOX_OK);
  EXPECT_EQ(Column("F", 0), (std::vector<long>{1}));
  EXPECT_EQ(LogFlags("F"), (Flags{0x80, 0x80, 0x80, 0x80, 0x40}));
}

TEST_P(NoxUpdateTest, AppendAddsAtTheEndWithoutKeyChecksButChecksTexts) {
  const std::uint32_t stamp = Describe("F")->Stamp();
  // Key 0 would sort to the front. Finding it at the end shows that an append keeps the order of
  // arrival.
  Values values = {Fld16(0, 0), FldText(1, NOX_CHAR, "last")};
  ASSERT_EQ(NoxAppendRcd(&db_, "F", values.data(), 2), NOX_OK) << db_.errorText;
  EXPECT_EQ(Column("F", 0), (std::vector<long>{1, 2, 3, 4, 0}));
  EXPECT_EQ(LogFlags("F"), (Flags{0, 0, 0, 0, 0x40}));
  DescPtr desc = Describe("F");
  EXPECT_EQ(desc->LogCount(), 5);
  EXPECT_EQ(desc->Stamp(), stamp) << "the append sets no stamp";
  EXPECT_EQ(Text(List("F").back().rowID, desc.get(), 1), "last");

  values = {Fld16(0, 8), FldText(1, NOX_CHAR, "0123456789")};
  EXPECT_EQ(NoxAppendRcd(&db_, "F", values.data(), 2), NOX_ERR_TEXT_TOO_LONG);
  EXPECT_EQ(Describe("F")->RecordCount(), 5);
  // A count of 0 is accepted as long as there is a value pointer; a null pointer with a count is
  // refused.
  EXPECT_EQ(NoxAppendRcd(&db_, "F", values.data(), 0), NOX_OK);
  EXPECT_EQ(NoxAppendRcd(&db_, "F", nullptr, 1), NOX_ERR_PARAM);

  // An empty table takes its first record through the insert, with its checks.
  Create("E", {{"ID", NOX_UINT16, 0, 1, NOX_KEYOPT_REUSE}});
  // The null key is filled in with 1, which shows that the record went through the insert's key
  // handling.
  values = {FldNull(0)};
  ASSERT_EQ(NoxAppendRcd(&db_, "E", values.data(), 1), NOX_OK);
  EXPECT_EQ(Column("E", 0), (std::vector<long>{1}));

  desc = Describe("F");
  // Raises the count only in the descriptor handed to AppendRcd, so the limit is reached without
  // filling a table.
  desc->SetRecordCount(NOX_MAX_TABLE_RECORDS);
  values = {Fld16(0, 8)};
  EXPECT_EQ(AppendRcd(&db_, desc.get(), DescRowID("F"), values.data(), 1), NOX_ERR_TOO_MANY_RECORDS);
  EXPECT_STREQ(db_.errorText, "Function:NoxInsert, Too many records in this table!");
}

TEST_P(NoxUpdateTest, StatementTextsRunThroughTheirParsers) {
  EXPECT_EQ(NoxExecInsertSQL(&db_, "insert"), NOX_ERR_PARAM);
  // The doubled backslash is C++ spelling: the statement contains it\'s, and the parser stores
  // it's.
  ASSERT_EQ(NoxExecInsertSQL(&db_, "INSERT INTO F VALUES(7,'it\\'s',NULL,'t')"), NOX_OK) << db_.errorText;
  DescPtr desc = Describe("F");
  EXPECT_EQ(Text(RowOfKey("F", 7), desc.get(), 1), "it's");
  EXPECT_EQ(NoxExecInsertSQL(&db_, "INSERT INTO F VALUES(7,'dup',NULL,NULL)"), NOX_ERR_KEY_CONFLICT);

  ASSERT_EQ(NoxExecUpdateSQL(&db_, "UPDATE F SET Name = 'seven', Note = NULL WHERE ID = 7"), NOX_OK) << db_.errorText;
  EXPECT_EQ(Text(RowOfKey("F", 7), desc.get(), 1), "seven");
  EXPECT_EQ(NoxExecUpdateSQL(&db_, "UPDATE F SET Name = 'x' WHERE"), NOX_ERR_UPDATE_SYNTAX);
  EXPECT_EQ(NoxExecUpdateSQL(&db_, nullptr), NOX_ERR_PARAM);

  // The one-record form does nothing when the clause selects several.
  EXPECT_EQ(NoxExecUpdateOneSQL(&db_, "UPDATE F SET Name = 'two' WHERE ID < 3"), NOX_OK);
  EXPECT_EQ(Names(), (std::vector<std::string>{"n", "n", "n", "n", "seven"}));
  EXPECT_EQ(NoxExecUpdateOneSQL(&db_, "UPDATE F SET Name = 'three' WHERE ID = 3"), NOX_OK) << db_.errorText;
  EXPECT_EQ(Names(), (std::vector<std::string>{"n", "n", "three", "n", "seven"}));
}

TEST_P(NoxUpdateTest, TheSelectionAndExpressionLayersServeEveryChange) {
  Create("C", {{"ID", NOX_UINT16, 0, 1}, {"Twice", NOX_CALCULATE, 0, 0, 0, "ID * 2"}});
  for (const char* insert : {"INSERT INTO C (ID) VALUES(1)", "INSERT INTO C (ID) VALUES(2)",
                             "INSERT INTO C (ID) VALUES(3)"}) {
    ASSERT_EQ(NoxExecInsertSQL(&db_, insert), NOX_OK) << db_.errorText;
  }
  // The computed field follows its record through the insert and the update.
  ASSERT_EQ(NoxExecUpdateSQL(&db_, "UPDATE C SET ID = 10 WHERE Twice = 4"), NOX_OK) << db_.errorText;
  EXPECT_EQ(Column("C", 0), (std::vector<long>{1, 3, 10}));
  NOX_WHERE* where = nullptr;
  ASSERT_EQ(NoxParseWhereClause(&db_, "C", "Twice = 20 or ID = 1", &where), NOX_OK) << db_.errorText;
  EXPECT_EQ(NoxDelete(&db_, "C", where), NOX_OK) << db_.errorText;
  // Freed by hand, because Where() parses only clauses over F.
  NoxFreeWhereClause(where);
  EXPECT_EQ(Column("C", 0), (std::vector<long>{3}));
  // The second row was inserted, updated and then deleted, and only the deleted flag remains. The
  // third still carries the flag of its insert.
  EXPECT_EQ(LogFlags("C"), (Flags{0x80, 0x80, 0x40})) << "the log keeps insertion order";
}

TEST_P(NoxUpdateTest, AListEntryThatNamesNoRowOfTheTableRefusesEveryStatementAndWritesNothing) {
  Create("G", {{"ID", NOX_UINT16, 0, 1}, {"Name", NOX_CHAR, 10}});
  ASSERT_EQ(Insert("G", {Fld16(0, 1), FldText(1, NOX_CHAR, "g")}), NOX_OK) << db_.errorText;
  DescPtr f = Describe("F");
  DescPtr g = Describe("G");
  const Bytes sound = RowBytes(f->IndexRowID());
  // Each case: what entry 3 of F's list names instead of its row.
  const std::vector<std::pair<const char*, std::uint16_t>> cases = {
      {"the database header record", 1},
      {"the table's descriptor record", DescRowID("F")},
      {"the table's own list", f->IndexRowID()},
      {"the table's change log", f->LogRowID()},
      {"another table's descriptor record", DescRowID("G")},
      {"another table's list", g->IndexRowID()},
      {"another table's row", List("G")[0].rowID},
      {"a row id no record has", 999},
      {"a row the list names already", List("F")[0].rowID},
  };
  NOX_FLDVALUE name = FldText(1, NOX_CHAR, "x");
  for (const auto& [what, rowID] : cases) {
    Bytes damaged = sound;
    // Entry 3 begins behind the two leading bytes and two entries of 4 bytes, at byte 10. Only its
    // row id is replaced; the other two bytes of the entry stay.
    Put16(&damaged, 2 + 4 * 2, rowID);
    WriteRow(f->IndexRowID(), 0, damaged);
    // Taken after the damage, so the comparison at the end shows only what the statements wrote.
    const std::map<std::uint16_t, Bytes> before = StoredRecords();
    NOX_RESULTSET* found = nullptr;
    EXPECT_EQ(NoxSelect(&db_, "F", Where("ID < 20"), nullptr, &found), NOX_ERR_STORAGE) << what;
    EXPECT_EQ(found, nullptr) << what;
    EXPECT_EQ(Update(Where("ID < 20"), {name}), NOX_ERR_STORAGE) << what;
    EXPECT_EQ(Update(nullptr, {name}), NOX_ERR_STORAGE) << what;
    EXPECT_EQ(Update(Where("ID = 1"), {Fld16(0, 9)}), NOX_ERR_STORAGE) << what;
    // The row updated here is named by a sound entry. The update is refused all the same, so the
    // whole list is checked and not only the entry in use.
    EXPECT_EQ(UpdateOne(List("F")[0].rowID, {name}), NOX_ERR_STORAGE) << what;
    EXPECT_EQ(NoxDelete(&db_, "F", Where("ID > 1")), NOX_ERR_STORAGE) << what;
    EXPECT_EQ(Insert("F", {Fld16(0, 7), FldText(1, NOX_CHAR, "new")}), NOX_ERR_STORAGE) << what;
    EXPECT_EQ(NoxClearTableChangeLog(&db_, "F"), NOX_ERR_STORAGE) << what;
    EXPECT_EQ(StoredRecords(), before) << what;
  }
  // The sound list serves every statement again.
  WriteRow(f->IndexRowID(), 0, sound);
  // The same update that was refused before now succeeds, so the refusals left nothing behind that
  // blocks the table.
  ASSERT_EQ(Update(Where("ID < 20"), {name}), NOX_OK) << db_.errorText;
  EXPECT_EQ(Names(), (std::vector<std::string>{"x", "x", "x", "x"}));
  EXPECT_EQ(NoxClearTableChangeLog(&db_, "F"), NOX_OK) << db_.errorText;
}

TEST_P(NoxUpdateTest, ADamagedChangeLogNeverTakesRecordsThatAreNoRowsOfItsTable) {
  Create("G", {{"ID", NOX_UINT16, 0, 1}, {"Name", NOX_CHAR, 10}});
  ASSERT_EQ(Insert("G", {Fld16(0, 1), FldText(1, NOX_CHAR, "g")}), NOX_OK) << db_.errorText;
  const std::uint16_t gRow = List("G")[0].rowID;
  const std::uint16_t gDesc = DescRowID("G");
  // F's log names G's row, G's descriptor and G's list, each flagged deleted.
  DescPtr f = Describe("F");
  Bytes log = RowBytes(f->LogRowID());
  const std::vector<std::uint16_t> named = {gRow, gDesc, Describe("G")->IndexRowID()};
  // Each log entry is a 16-bit row id followed by 16-bit flags. Three of the four entries are
  // replaced, and the last still names a row of F.
  for (std::size_t i = 0; i < named.size(); ++i) {
    Put16(&log, 2 + 4 * i, named[i]);
    Put16(&log, 4 + 4 * i, NOX_ATTR_DELETED);
  }
  WriteRow(f->LogRowID(), 0, log);
  const Bytes gBytes = RowBytes(gRow);

  ASSERT_EQ(NoxClearTableChangeLog(&db_, "F"), NOX_OK) << db_.errorText;
  EXPECT_EQ(RowBytes(gRow), gBytes);
  EXPECT_EQ(Column("G", 0), (std::vector<long>{1}));
  // Clearing has changed the log, so the damage is written again for the drop. The log's row id is
  // read anew from the descriptor, as it may no longer be the old one.
  WriteRow(Describe("F")->LogRowID(), 0, log);
  ASSERT_EQ(NoxDropTable(&db_, "F"), NOX_OK) << db_.errorText;
  EXPECT_EQ(RowBytes(gRow), gBytes);
  EXPECT_EQ(Column("G", 0), (std::vector<long>{1}));
  // An insert needs G's descriptor and its list, so its success shows that these two records
  // survived as well.
  EXPECT_EQ(Insert("G", {Fld16(0, 2), FldText(1, NOX_CHAR, "h")}), NOX_OK) << db_.errorText;
}

TEST_P(NoxUpdateTest, AListThatNamesARowTwiceIsRefusedAndNothingIsWritten) {
  DescPtr f = Describe("F");
  const std::vector<NOX_RCDENTRY> rows = List("F");
  const Bytes sound = RowBytes(f->IndexRowID());
  // Replaces only the row ids; the length and the other two bytes of each entry stay as they were.
  // Each case gives four ids, one for every entry of the list.
  const auto listOf = [&](std::vector<std::uint16_t> rowIDs) {
    Bytes bytes = sound;
    for (std::size_t i = 0; i < rowIDs.size(); ++i) Put16(&bytes, 2 + 4 * i, rowIDs[i]);
    return bytes;
  };
  const std::uint16_t r1 = rows[0].rowID, r2 = rows[1].rowID, r3 = rows[2].rowID, r4 = rows[3].rowID;
  // The last of them is what a delete stopped between its list and header writes would leave
  // without the journal, which now undoes such a delete at the next open: no repeat is forgiven.
  const std::vector<std::pair<const char*, std::vector<std::uint16_t>>> refused = {
      {"a repeat inside the list", {r1, r3, r3, r4}},
      {"a repeat of the first entry", {r1, r2, r3, r1}},
      {"the last entry repeated and also named before", {r4, r2, r4, r4}},
      {"the last two naming the database header record", {r1, r2, 1, 1}},
      {"the entries moved down over row 2 under the old count", {r1, r3, r4, r4}},
  };
  // In the last case a delete of row 2 has moved r3 and r4 down one place, while the old fourth
  // entry still says r4. Accepting the list would count that row twice.
  for (const auto& [what, list] : refused) {
    WriteRow(f->IndexRowID(), 0, listOf(list));
    const std::map<std::uint16_t, Bytes> before = StoredRecords();
    NOX_RESULTSET* found = nullptr;
    // Without a clause the select has no condition to test on any row, yet it must still check the
    // list and return no result set.
    EXPECT_EQ(NoxSelect(&db_, "F", nullptr, nullptr, &found), NOX_ERR_STORAGE) << what;
    EXPECT_EQ(found, nullptr) << what;
    EXPECT_EQ(Insert("F", {Fld16(0, 7), FldText(1, NOX_CHAR, "new")}), NOX_ERR_STORAGE) << what;
    EXPECT_EQ(NoxDelete(&db_, "F", Where("ID = 1")), NOX_ERR_STORAGE) << what;
    EXPECT_EQ(StoredRecords(), before) << what;
  }
}

}  // namespace
}  // namespace tv::test

// Alter table: the refusals with their codes and messages, and that adding, deleting and
// modifying fields keeps every stored value (large values and joins included), hands the row ids
// on as the rebuild does, purges the change log and marks the directory entry.
#include <string>
#include <vector>

#include "tests/engine/NoxAlterTestFixture.h"

namespace tv::test {
namespace {

using AlterTest = TableChangeTest;

// The one row leaves Name null, which several refusals depend on: a table with data takes no new
// 'not null' field, and Name cannot become 'not null'. Total is computed from Qty, so Qty can be
// neither deleted nor renamed.
TEST_P(AlterTest, RefusesWithCodeAndMessageAndChangesNothing) {
  Create("T", {{"ID", NOX_UINT16, 0, 1, NOX_KEYOPT_NOTNULL},
               {"Name", NOX_CHAR, 10},
               {"Qty", NOX_INT32},
               {"Total", NOX_CALCULATE, 0, 0, 0, "Qty*2"}});
  ASSERT_EQ(Insert("T", {Fld16(0, 1), Fld32(2, 5)}), NOX_OK) << db_.errorText;
  // At 48 characters the name is refused as illegal, with the same code as a name containing a
  // dot.
  const std::string longName(48, 'a');
  struct Case {
    Request request;
    int action;
    NOX_ERR code;
    const char* message;
  };
  // The sixth value of a request is a field number counted from 0. For a change it picks the
  // field: 1 is Name, 2 Qty, 3 Total, and 9 does not exist. For an addition it is the place
  // wanted, and 240 lies past the end. "qty" collides with Qty, so names are compared without
  // regard to case. Lengths 30 and 9 show that a text field may neither grow nor shrink.
  const Case cases[] = {
      {{"qty", NOX_INT32}, NOX_ALTER_ADD, 3230,
       "Function:NoxAlterTable,New Field Name is conflicted with one of old field name!"},
      {{"Must", NOX_INT32, 0, 0, NOX_KEYOPT_NOTNULL}, NOX_ALTER_ADD, 3310,
       "New Field cannot be add, cannot add a 'not null' field to a table with datas!"},
      {{"K", NOX_INT32, 0, 1}, NOX_ALTER_ADD, 2150,
       "Function:NoxAlterTable,Common Key Fields Must be 'not null' or 'auto-increase' or 're-use'!"},
      {{"K", NOX_INT32, 0, 2, NOX_KEYOPT_AUTOINC}, NOX_ALTER_ADD, 3350,
       "Function:NoxAlterTable, 'auto-increase' or 're-use' must be only one Key field!"},
      {{"C", NOX_CALCULATE}, NOX_ALTER_ADD, 4160,
       "Function: NoxAlterTable, Calculate/Condition Field definition cannot be empty!"},
      {{"C", NOX_CALCULATE, 0, 0, 0, 240, "Qty +"}, NOX_ALTER_ADD, 4160,
       "Function: NoxAlterTable, Calculate/Condition Field definition Syntax Error!"},
      {{"C", NOX_CALCULATE, 0, 0, 0, 240, "Total*2"}, NOX_ALTER_ADD, 4160,
       "Function: NoxAlterTable, Calculate/Condition Field cannot reference Calculate/Condition/join field!"},
      {{"S", NOX_CHAR, 4, 0, 0, 240, "long"}, NOX_ALTER_ADD, 3410,
       "Function:NoxAlterTable,Default value of Field [S] is too long!"},
      {{longName.c_str(), NOX_INT32}, NOX_ALTER_ADD, 1100,
       "Function:NoxAlterTable, Field Name [aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa] is illegal!"},
      {{"a.b", NOX_INT32}, NOX_ALTER_ADD, 1100, "Function:NoxAlterTable, Field Name [a.b] is illegal!"},
      {{"Nope", 0}, NOX_ALTER_DELETE, 3210,
       "Function:NoxAlterTable,The field you want to delete  cannot be founded!"},
      {{"ID", 0}, NOX_ALTER_DELETE, 3210,
       "Function:NoxAlterTable,The field you want to delete  is the only one Primary Key!"},
      {{"Qty", 0}, NOX_ALTER_DELETE, 3300, "Function:NoxAlterTable,This field is reference by other fields!"},
      {{"", NOX_FLOAT, 0, 0, 0, 2}, NOX_ALTER_MODIFY, 9100,
       "Function:NoxAlterTable,Modify One Field to another Datatype is Not support now!"},
      {{"", NOX_CHAR, 30, 0, 0, 1}, NOX_ALTER_MODIFY, 9100,
       "Function:NoxAlterTable,Modify One Field to another Length is Not support now!"},
      {{"", NOX_CHAR, 9, 0, 0, 1}, NOX_ALTER_MODIFY, 9100,
       "Function:NoxAlterTable,Modify One Field to another Length is Not support now!"},
      {{"Q2", NOX_INT32, 0, 0, 0, 2}, NOX_ALTER_MODIFY, 3300,
       "Function:NoxAlterTable,This field is reference by other fields!"},
      {{"ID", NOX_CHAR, 10, 0, 0, 1}, NOX_ALTER_MODIFY, 3230,
       "Function:NoxAlterTable,New Field Name is conflicted with one of old field name!"},
      {{"", NOX_CHAR, 10, 2, NOX_KEYOPT_NOTNULL, 1}, NOX_ALTER_MODIFY, 4160,
       "Function:NoxAlterTable,Modify One Field to a Error KeyLevel!"},
      {{"", NOX_CHAR, 10, 0, NOX_KEYOPT_NOTNULL, 1}, NOX_ALTER_MODIFY, 3340,
       "Function:NoxAlterTable,In some records, this field data is null, so cannot set the field to Key!"},
      {{"", NOX_CALCULATE, 0, 0, 0, 3, "Total+1"}, NOX_ALTER_MODIFY, 4160,
       "Function: NoxAlterTable, Calculate/Condition Field cannot reperence Calculate/Condition/join field!"},
      {{"", NOX_INT32, 0, 0, 0, 9}, NOX_ALTER_MODIFY, 3210,
       "Function:NoxAlterTable,The field you want to modify  cannot be founded!"},
      {{"X", NOX_INT32}, 40, 1100, "Function:NoxAlterTable,Parameter Error!"},
  };
  // Snapshots of the table's description, its row list and its record, taken before the first
  // refusal. They are compared after the last one, so a change made by any case on the way would
  // show.
  const Bytes descBefore = RowBytes(DescRowID("T"));
  const std::vector<std::uint16_t> rowsBefore = ListRows("T");
  const Bytes rowBefore = RowBytes(rowsBefore[0]);
  for (const Case& c : cases) {
    // Cleared in each round so that a message left by the case before cannot pass for this one's.
    db_.errorText[0] = '\0';
    EXPECT_EQ(Alter("T", c.request, c.action), c.code) << c.message;
    EXPECT_STREQ(db_.errorText, c.message);
  }
  EXPECT_EQ(RowBytes(DescRowID("T")), descBefore);
  EXPECT_EQ(ListRows("T"), rowsBefore);
  EXPECT_EQ(RowBytes(rowsBefore[0]), rowBefore);
  // The entry is marked as changed only by an alteration that succeeds.
  EXPECT_EQ(EntryFlags("T"), 0);
}

TEST_P(AlterTest, RefusesToPassTheCreateLimitOfFields) {
  std::vector<std::string> names;
  std::vector<FieldSpec> fields;
  // The names are all in place before the next loop takes their c_str(). A push_back in between
  // could move the strings and leave earlier pointers dangling.
  for (int i = 0; i < NOX_MAX_FIELDS; ++i) names.push_back("F" + std::to_string(i));
  for (const std::string& n : names) fields.push_back({n.c_str(), NOX_INT16});
  // The table is created with one key field, as the other tables here are.
  fields[0].keyLevel = 1;
  Create("Wide", fields);
  // The table already holds NOX_MAX_FIELDS fields, so a single one more is refused. The code is
  // the one for an existing field; the message gives the real reason.
  EXPECT_EQ(Alter("Wide", {"Extra", NOX_INT16}, NOX_ALTER_ADD), NOX_ERR_FIELD_EXISTS);
  EXPECT_STREQ(db_.errorText, "Function:NoxAlterTable, Too many fields!");
}

TEST_P(AlterTest, AddingAFieldKeepsEveryValueAndHandsRowIDsOn) {
  // Sixteen fields: the seventeenth needs two more bitmap bytes.
  std::vector<std::string> names;
  std::vector<FieldSpec> fields = {{"ID", NOX_UINT16, 0, 1, NOX_KEYOPT_NOTNULL}, {"Name", NOX_CHAR, 10},
                                   {"Note", NOX_VARCHAR}};
  // Thirteen names, F3 to F15, join the three fields above to make sixteen, and each number in a
  // name equals the field's index.
  for (int i = 3; i < 16; ++i) names.push_back("F" + std::to_string(i));
  for (const std::string& n : names) fields.push_back({n.c_str(), NOX_INT32});
  Create("T", fields);
  // Inserted out of key order, yet the list is sorted by ID. Row i of the list therefore holds ID
  // i + 1, which the checks below build on.
  for (std::uint16_t id : {3, 1, 2}) {
    ASSERT_EQ(Insert("T", {Fld16(0, id), FldText(1, NOX_CHAR, id == 2 ? "two" : "x"),
                           FldText(2, NOX_VARCHAR, id == 1 ? "first note" : "n"), Fld32(15, id * 100)}),
              NOX_OK)
        << db_.errorText;
  }
  const std::vector<std::uint16_t> before = ListRows("T");
  std::vector<std::size_t> sizes;
  // The sizes are taken before the change because the old row ids name other records afterwards.
  for (std::uint16_t row : before) sizes.push_back(RowBytes(row).size());

  // Field number 0 puts Seq in front, so all the old fields move up by one.
  ASSERT_EQ(Alter("T", {"Seq", NOX_INT32, 0, 0, NOX_KEYOPT_AUTOINC, 0}, NOX_ALTER_ADD), NOX_OK) << db_.errorText;
  const std::vector<std::uint16_t> after = ListRows("T");
  ASSERT_EQ(after.size(), 3u);
  // The first record takes a new row id, each further one its predecessor's; the last is free.
  EXPECT_EQ(after[1], before[0]);
  EXPECT_EQ(after[2], before[1]);
  EXPECT_EQ(NoxRowIDToRecord(&db_, before[2]), 0);
  for (std::size_t i = 0; i < 3; ++i) {
    // Four bytes for the new 32-bit value and two for the longer bitmap.
    EXPECT_EQ(RowBytes(after[i]).size(), sizes[i] + 4 + 2) << i;
    // The numbers are handed out in list order, not in the order of insertion: ID 3 went in first
    // but gets Seq 3.
    EXPECT_EQ(NumberOf("T", after[i], "Seq"), static_cast<long>(i + 1));
    EXPECT_EQ(NumberOf("T", after[i], "ID"), static_cast<long>(i + 1));
    EXPECT_EQ(NumberOf("T", after[i], "F15"), static_cast<long>((i + 1) * 100));
    // F9 was never given a value. It has to stay null, which NumberOf reports as -1, and must not
    // pick up a neighbour's number when the fields shift.
    EXPECT_EQ(NumberOf("T", after[i], "F9"), -1);
  }
  EXPECT_EQ(TextOf("T", after[1], "Name"), "two");
  EXPECT_EQ(TextOf("T", after[0], "Note"), "first note");
  DescPtr desc = Describe("T");
  EXPECT_EQ(desc->FieldCount(), 17);
  EXPECT_EQ(desc->fields[0].Name(), "Seq");
  EXPECT_EQ(desc->fields[1].FldOrder(), 1);
  ExpectLogEqualsList("T");
  EXPECT_EQ(EntryFlags("T"), NOX_ENTRY_CHANGED);

  // A new key field with a default lowers no other key and re-sorts nothing it need not.
  ASSERT_EQ(Alter("T", {"Zone", NOX_UINT16, 0, 1, NOX_KEYOPT_NOTNULL, 240, "7"}, NOX_ALTER_ADD), NOX_OK)
      << db_.errorText;
  // The description has to be fetched again, as the one in hand was read before this second
  // change.
  desc = Describe("T");
  EXPECT_EQ(desc->KeyCount(), 2);
  // Zone, at index 17 as the last field, takes key level 1, and ID goes from level 1 to 2. All
  // rows hold 7 in Zone, so ID still decides the order and the list stays 1, 2, 3.
  EXPECT_EQ(desc->fields[17].KeyLevel(), 1);
  EXPECT_EQ(desc->fields[1].KeyLevel(), 2);
  EXPECT_EQ(Column("T", 1), (std::vector<long>{1, 2, 3}));
  EXPECT_EQ(Column("T", 17), (std::vector<long>{7, 7, 7}));
}

// Pic stands before the other fields, so deleting it shifts Note, Photo, Qty and the joined Kcal
// down by one. Whatever refers to a field by its number or to a record by its row id has to
// follow.
TEST_P(AlterTest, DeletingAFieldMovesLargeValuesJoinsAndTextsWithTheirRecords) {
  Create("Food", {{"FoodID", NOX_UINT16, 0, 1, NOX_KEYOPT_NOTNULL}, {"Kcal", NOX_INT32}});
  ASSERT_EQ(Insert("Food", {Fld16(0, 8), Fld32(1, 250)}), NOX_OK);
  Create("T", {{"FoodID", NOX_UINT16, 0, 1, NOX_KEYOPT_NOTNULL},
               {"Pic", NOX_BLOB},
               {"Note", NOX_VARCHAR},
               {"Photo", NOX_IMAGE},
               {"Qty", NOX_INT32}});
  AddJoin("T", "Food", "Kcal");
  // ID 8 has a partner in Food and resolves the join; ID 9 below has none.
  ASSERT_EQ(Insert("T", {Fld16(0, 8), FldText(2, NOX_VARCHAR, "keep me"), Fld32(4, 3)}), NOX_OK) << db_.errorText;
  ASSERT_EQ(Insert("T", {Fld16(0, 9), Fld32(4, 4)}), NOX_OK);
  const std::vector<std::uint16_t> before = ListRows("T");
  // Longer than a 16-bit number can count, so the value cannot pass through with its length cut to
  // 16 bits.
  const std::string big(70000, 'p');
  WriteBlob("T", before[0], "Pic", std::string(100, 'x'));
  WriteBlob("T", before[0], "Photo", big);
  WriteBlob("T", before[1], "Photo", "second");
  EXPECT_EQ(NumberOf("T", before[0], "Kcal"), 250);  // resolves the join by key and stores it
  // Noted before the change, since afterwards the field that leads to this chunk is gone.
  const std::uint16_t picChunk = BlobOf("T", before[0], "Pic").u16(NOX_BLOBDESC::kFirstChunk);
  // Proves that the chunk is there now; otherwise finding it missing after the deletion would mean
  // nothing.
  ASSERT_NE(NoxRowIDToRecord(&db_, picChunk), 0);

  ASSERT_EQ(Alter("T", {"Pic", 0}, NOX_ALTER_DELETE), NOX_OK) << db_.errorText;
  const std::vector<std::uint16_t> after = ListRows("T");
  EXPECT_EQ(NoxRowIDToRecord(&db_, picChunk), 0);
  EXPECT_EQ(ReadBlob("T", after[0], "Photo"), big);
  EXPECT_EQ(ReadBlob("T", after[1], "Photo"), "second");
  EXPECT_EQ(TextOf("T", after[0], "Note"), "keep me");
  EXPECT_EQ(TextOf("T", after[1], "Note"), "<null>");
  EXPECT_EQ(NumberOf("T", after[0], "Kcal"), 250);
  EXPECT_EQ(NumberOf("T", after[1], "Qty"), 4);
  // The moved descriptor names its new owner and place: a later write lands in its own row.
  const NOX_BLOBDESC moved = BlobOf("T", after[1], "Photo");
  EXPECT_EQ(moved.u16(NOX_BLOBDESC::kOwnerRowID), after[1]);
  // The new text differs only in case and has the same length. If the descriptor still pointed at
  // the old owner, the write would miss this row or damage the other, which the next two reads
  // would show.
  WriteBlob("T", after[1], "Photo", "SECOND");
  EXPECT_EQ(ReadBlob("T", after[1], "Photo"), "SECOND");
  EXPECT_EQ(ReadBlob("T", after[0], "Photo"), big);
  // Five declared fields plus the joined Kcal, less Pic.
  EXPECT_EQ(Describe("T")->FieldCount(), 5);
}

TEST_P(AlterTest, JoinsIntoARebuiltTableFollowTheirRecords) {
  Create("Food", {{"FoodID", NOX_UINT16, 0, 1, NOX_KEYOPT_NOTNULL}, {"Kcal", NOX_INT32}});
  // Kcal is twice the id, so the value tells which food a join has reached. Food 10 is not used by
  // Plan, which keeps the rows of the two tables from lining up by chance.
  for (std::uint16_t id : {10, 20, 30}) ASSERT_EQ(Insert("Food", {Fld16(0, id), Fld32(1, id * 2)}), NOX_OK);
  Create("Plan", {{"FoodID", NOX_UINT16, 0, 1, NOX_KEYOPT_NOTNULL}});
  AddJoin("Plan", "Food", "Kcal");
  for (std::uint16_t id : {20, 30}) ASSERT_EQ(Insert("Plan", {Fld16(0, id)}), NOX_OK);
  EXPECT_EQ(Column("Plan", 1), (std::vector<long>{40, 60}));  // resolved and stored

  // The rebuild passes each food's row id on to the food after it. A join still holding the old
  // row id of food 20 would now find food 30 and read 60 instead of 40.
  ASSERT_EQ(Alter("Food", {"Fiber", NOX_FLOAT}, NOX_ALTER_ADD), NOX_OK) << db_.errorText;
  EXPECT_EQ(Column("Plan", 1), (std::vector<long>{40, 60}));
  // Deleting the field rebuilds Food once more, so the joins have to follow a second time.
  ASSERT_EQ(Alter("Food", {"Fiber", 0}, NOX_ALTER_DELETE), NOX_OK) << db_.errorText;
  EXPECT_EQ(Column("Plan", 1), (std::vector<long>{40, 60}));
}

TEST_P(AlterTest, ModifyRenamesMovesKeyLevelsAndSwapsTheDefault) {
  Create("T", {{"ID", NOX_UINT16, 0, 1, NOX_KEYOPT_NOTNULL},
               {"Name", NOX_CHAR, 10, 0, NOX_KEYOPT_NONE, "old"},
               {"Qty", NOX_INT32}});
  // The names sort differently from the ids, so a change of the first key has to show in the list.
  for (auto [id, name] : {std::pair{1, "c"}, std::pair{2, "a"}, std::pair{3, "b"}}) {
    ASSERT_EQ(Insert("T", {Fld16(0, static_cast<std::uint16_t>(id)), FldText(1, NOX_CHAR, name)}), NOX_OK);
  }
  const std::vector<std::uint16_t> rows = ListRows("T");
  // Field number 1 picks Name. NoxAlterTable is called directly because it also writes to `f`,
  // which is looked at below.
  NOX_FLDDESC f = MakeField(&db_, {"Title", NOX_CHAR, 10, 1, NOX_KEYOPT_NOTNULL, 1, "new"});
  ASSERT_EQ(NoxAlterTable(&db_, "T", &f, NOX_ALTER_MODIFY), NOX_OK) << db_.errorText;
  // Stops the test here if no default came back, as the next line follows the pointer.
  ASSERT_TRUE(f.value);
  EXPECT_STREQ(f.value->v.text, "old");  // the caller receives the previous default
  DescPtr desc = Describe("T");
  EXPECT_EQ(desc->fields[1].Name(), "Title");
  EXPECT_EQ(desc->fields[1].KeyLevel(), 1);
  // Title takes level 1, so ID moves from level 1 to 2 and the table has two key fields.
  EXPECT_EQ(desc->fields[0].KeyLevel(), 2);
  EXPECT_EQ(desc->KeyCount(), 2);
  EXPECT_STREQ(desc->fields[1].value->v.text, "new");
  // No record is rebuilt; the list follows the new first key.
  EXPECT_EQ(ListRows("T"), (std::vector<std::uint16_t>{rows[1], rows[2], rows[0]}));
  // Title is left out although it is now a 'not null' key; the new default fills it in.
  ASSERT_EQ(Insert("T", {Fld16(0, 4)}), NOX_OK) << db_.errorText;
  EXPECT_EQ(TextOf("T", db_.lastRowID, "Title"), "new");
}

TEST_P(AlterTest, PurgesDeletedRecordsAndRecomputesANewComputedField) {
  Create("T", {{"ID", NOX_UINT16, 0, 1, NOX_KEYOPT_NOTNULL}, {"Qty", NOX_INT32}});
  for (std::uint16_t id = 1; id <= 3; ++id) ASSERT_EQ(Insert("T", {Fld16(0, id), Fld32(1, id * 10)}), NOX_OK);
  // The middle record, ID 2. It is noted now because its row id can no longer be looked up in the
  // list once it is removed.
  const std::uint16_t gone = ListRows("T")[1];
  DescPtr desc = Describe("T");
  ASSERT_EQ(NoxRemoveTableRows(&db_, desc.get(), {gone}, nullptr, nullptr), NOX_OK);
  // The log still has three entries although only two records are left, so there is something for
  // the alteration to purge.
  ASSERT_EQ(Log("T").size(), 3u);

  ASSERT_EQ(Alter("T", {"Double", NOX_CALCULATE, 0, 0, 0, 240, "Qty*2"}, NOX_ALTER_ADD), NOX_OK) << db_.errorText;
  // The removed record's row is freed only here, along with its log entry.
  EXPECT_EQ(NoxRowIDToRecord(&db_, gone), 0);
  ExpectLogEqualsList("T");
  const std::vector<std::uint16_t> rows = ListRows("T");
  desc = Describe("T");
  NOX_VALUE v{};
  // With ID 2 gone, rows[1] is ID 3 with a Qty of 30, so the new field at index 2 must give 60. It
  // was computed for a record that existed before the field did.
  GetRcdFldValue(&db_, rows[1], desc.get(), 2, &v);
  EXPECT_FLOAT_EQ(v.v.f32, 60.0f);
  // The description carries the stamp of the latest change to the database.
  EXPECT_EQ(desc->Stamp(), db_.changeStamp);
}

// TEST_P only defines tests; they run once the suite is instantiated with parameters, which is
// done here for all the tests above.
TV_SCHEMA_TEST_SUITE(AlterTest);

}  // namespace
}  // namespace tv::test

/*
 * Checks how tables are created, described, looked up and dropped, comparing stored bytes with
 * expected ones as well as asking the engine. A test builds a descriptor with FoodDesc or MakeDesc
 * and passes it to NoxCreateTable, which checks it, fills in what it assigns, stores it as a
 * record and enters it in the directory, row 1. Results are then read raw through RowBytes or back
 * through NoxDescribeTable. Tests share no tables: the fixture gives each run a fresh open
 * database, a fixed clock, and one of two byte orders and two media.
 */
#include <functional>

#include "engine/ByteOrder.h"
#include "engine/NoxStatements.h"
#include "tests/engine/NoxSchemaTestFixture.h"

namespace tv::test {
namespace {

// ID uint16 key, Name char(10) default 'abc', Note varchar default 'hello', Kcal float with a
// default of 2.5 given as a double, Twice calculate "Kcal*2".
DescPtr FoodDesc(const char* name = "Food") {
  DescPtr desc = MakeDesc(name, {{"ID", NOX_UINT16, 0, 1},
                                 {"Name", NOX_CHAR, 10, 0, NOX_KEYOPT_NONE, "abc"},
                                 {"Note", NOX_VARCHAR, 0, 0, NOX_KEYOPT_NONE, "hello"},
                                 {"Kcal", NOX_FLOAT},
                                 {"Twice", NOX_CALCULATE, 0, 0, NOX_KEYOPT_NONE, "Kcal*2"}});
  // Kcal's default is set by hand because the text column would build a text value of type float.
  // A double here lets the tests see creation convert it to the field's own type.
  desc->fields[3].value.reset(new NOX_VALUE{});
  desc->fields[3].value->type = NOX_DOUBLE;
  desc->fields[3].value->v.f64 = 2.5;
  return desc;
}

class NoxSchemaTest : public SchemaTest {};
TV_SCHEMA_TEST_SUITE(NoxSchemaTest);

// Compares the whole record, so padding and unused bytes must be stored as zero too. The expected
// image is built from plain offsets, independently of the descriptor's own accessors.
TEST_P(NoxSchemaTest, CreateWritesTheDescriptorRecordDirectoryEntryAndHeader) {
  DescPtr desc = FoodDesc();
  ASSERT_EQ(NoxCreateTable(&db_, desc.get()), NOX_OK) << db_.errorText;
  // Date and time are packed as decimal digits, so 9:30:15 is 93015. They match the fixture's
  // fixed clock, and the stamp comparisons below depend on that.
  const std::uint32_t stamp = DateTimeToStamp(20261214, 93015);
  const std::uint16_t rowID = DescRowID("food");

  // Field list at record offset 88: 5 x 114 bytes; value blocks from list offset 570.
  Bytes want(88 + 650, 0);
  Put16(&want, 0, rowID);
  Put16(&want, 2 + 0, 1);  // table id
  PutText(&want, 2 + 4, "Food");
  want[2 + 52] = 5;
  want[2 + 53] = 1;
  Put16(&want, 2 + 66, 26);  // bitmap 2, ID 2, Name 10, Note 4, Kcal 4, Twice 4
  Put16(&want, 2 + 68, 86);
  Put32(&want, 2 + 70, stamp);
  // recordOffset counts from the start of a row's data, bitmap included. valueOffset counts from
  // the start of the field list, with 0 for no value block.
  struct Want {
    const char* name;
    NOX_TYPE type;
    std::uint8_t length, keyLevel, keyOption;
    std::uint16_t recordOffset, valueOffset;
  };
  // ID was given no key option and is stored with 3, as creation makes such a key not null. Value
  // offsets add up the block sizes: 570 + 14 + 10 = 594, + 14 + 6 = 614, + 14 = 628.
  const Want fields[] = {{"ID", NOX_UINT16, 0, 1, 3, 2, 0},
                         {"Name", NOX_CHAR, 10, 0, 0, 4, 570},
                         {"Note", NOX_VARCHAR, 0, 0, 0, 14, 594},
                         {"Kcal", NOX_FLOAT, 0, 0, 0, 18, 614},
                         {"Twice", NOX_CALCULATE, 0, 0, 0, 22, 628}};
  for (int i = 0; i < 5; ++i) {
    const std::size_t at = 88 + 114 * i;
    Put16(&want, at, 1);
    PutText(&want, at + 2, fields[i].name);
    Put16(&want, at + 50, fields[i].type);
    want[at + 102] = static_cast<std::uint8_t>(i);
    want[at + 103] = fields[i].length;
    want[at + 104] = fields[i].keyLevel;
    want[at + 105] = fields[i].keyOption;
    Put16(&want, at + 106, fields[i].recordOffset);
    Put16(&want, at + 108, fields[i].valueOffset);
    want[at + 110] = i > 0 ? 1 : 0;
  }
  // char block: 14 + a text area of the field's length.
  Put16(&want, 658, NOX_CHAR), Put16(&want, 662, 3), PutText(&want, 672, "abc");
  // varchar block: 14 + "hello" and its NUL, then padding.
  Put16(&want, 682, NOX_VARCHAR), Put16(&want, 686, 5), PutText(&want, 696, "hello");
  // The double default became a float; its payload swaps as 8 bytes in handheld order.
  Bytes block(14, 0);
  // The block is first laid out little-endian, type at 0 and payload at 6, then swapped for the
  // handheld order. Put32 would not do: it would leave the 4 float bytes in the first half of the
  // payload, while an 8-byte swap moves them to the second.
  base::bytes::PutU16LE(&block[0], NOX_FLOAT);
  const float kcal = 2.5f;
  std::memcpy(&block[6], &kcal, 4);
  if (handheld()) SwapValueBlock(block.data(), true);
  std::copy(block.begin(), block.end(), want.begin() + 702);
  // calculate block: 14 + "Kcal*2" and its NUL, padded: the blocks end at list offset 650.
  Put16(&want, 716, NOX_CALCULATE), Put16(&want, 720, 6), PutText(&want, 730, "Kcal*2");
  EXPECT_EQ(RowBytes(rowID), want);

  Bytes header = RowBytes(1);
  ASSERT_EQ(header.size(), 100u + 56u);
  EXPECT_EQ(U16(header, 2 + 70), 1);  // live tables
  EXPECT_EQ(U16(header, 2 + 72), 1);  // directory entries
  EXPECT_EQ(U16(header, 2 + 74), 1);  // table id counter
  EXPECT_EQ(U32(header, 2 + 82), stamp);
  EXPECT_EQ(db_.changeStamp, stamp);
  // The entry holds the table id at 0, the state at 4, the name at 6 and the descriptor's row id
  // at 54. The state of a table created under a new name stays 0.
  Bytes entry(56, 0);
  Put16(&entry, 0, 1);
  PutText(&entry, 6, "Food");
  Put16(&entry, 54, rowID);
  EXPECT_EQ(Bytes(header.begin() + 100, header.end()), entry);

  // The caller's descriptor carries what creation assigned.
  EXPECT_EQ(desc->TableID(), 1);
  EXPECT_EQ(desc->DataSize(), 26);
  EXPECT_EQ(desc->fields[2].RecordOffset(), 14);
  EXPECT_EQ(desc->fields[3].value->type, NOX_FLOAT);
}

// NoxDescribeTable brings back all four value blocks, while NoxLoadTableDesc leaves out the
// defaults of Name, Note and Kcal and keeps only the expression of Twice.
TEST_P(NoxSchemaTest, TableReloadsToAnEqualDescriptor) {
  DescPtr desc = FoodDesc();
  ASSERT_EQ(NoxCreateTable(&db_, desc.get()), NOX_OK) << db_.errorText;
  DescPtr full = Describe("[Food]");
  ASSERT_TRUE(full);
  EXPECT_EQ(full->header, desc->header);
  ASSERT_EQ(full->fields.size(), desc->fields.size());
  for (std::size_t i = 0; i < desc->fields.size(); ++i) {
    EXPECT_EQ(full->fields[i].bytes, desc->fields[i].bytes) << i;
    // Stops the test before the dereferences below if the reload lost a block.
    ASSERT_EQ(!full->fields[i].value, !desc->fields[i].value) << i;
  }
  EXPECT_STREQ(full->fields[1].value->v.text, "abc");
  EXPECT_EQ(full->fields[1].value->length, 3);
  EXPECT_STREQ(full->fields[2].value->v.text, "hello");
  EXPECT_EQ(full->fields[3].value->v.f32, 2.5f);
  EXPECT_STREQ(full->fields[4].value->v.text, "Kcal*2");

  NOX_TBLDESC* working = nullptr;
  ASSERT_EQ(NoxLoadTableDesc(&db_, " food ", &working), NOX_OK);
  int blocks = 0;
  for (const NOX_FLDDESC& f : working->fields) blocks += f.value ? 1 : 0;
  EXPECT_EQ(blocks, 1);
  EXPECT_STREQ(working->fields[4].value->v.text, "Kcal*2");
  EXPECT_EQ(NoxFreeTableDesc(working), NOX_OK);
  EXPECT_EQ(NoxFreeTableDesc(nullptr), NOX_ERR_PARAM);

  // A copy leaves value blocks out, a clone duplicates them. Both are new objects that the caller
  // owns.
  std::unique_ptr<NOX_TBLDESC> copy(NoxCopyTableDesc(full.get()));
  std::unique_ptr<NOX_TBLDESC> clone(NoxCloneTableDesc(full.get()));
  EXPECT_EQ(copy->header, full->header);
  EXPECT_FALSE(copy->fields[1].value);
  ASSERT_TRUE(clone->fields[1].value);
  // On char pointers EXPECT_NE compares addresses, so this shows that the clone has text of its
  // own and does not depend on full.
  EXPECT_NE(clone->fields[1].value->v.text, full->fields[1].value->v.text);
  EXPECT_STREQ(clone->fields[1].value->v.text, "abc");
}

// One way to spoil a good descriptor, with the code and exact text expected. change is a
// std::function because some lambdas capture long48.
struct CreateCase {
  const char* what;
  std::function<void(NOX_TBLDESC*)> change;
  NOX_ERR code;
  std::string message;
};

// Each case damages a fresh FoodDesc just enough for one check to fail. A refused create must also
// leave the directory and the number of storage records as they were.
TEST_P(NoxSchemaTest, EveryCreateCheckAnswersItsCodeAndMessage) {
  DescPtr existing = FoodDesc("Taken");
  ASSERT_EQ(NoxCreateTable(&db_, existing.get()), NOX_OK);
  // Names have 48 bytes in the stored header and field, so 48 characters leave no room for the
  // closing NUL.
  const std::string long48(48, 'n');
  // Cases that add a second key raise the key count too, so that only the key's type is wrong. The
  // 10-character default fills char(10) and lacks a byte for its NUL. NAME and TAKEN clash with
  // Name and Taken because case is ignored.
  const CreateCase cases[] = {
      {"illegal table name", [](NOX_TBLDESC* d) { d->SetName("Fo.od"); }, NOX_ERR_PARAM,
       "Function:NoxCreateTable,Table Name [Fo.od] is illegal!"},
      {"48-character table name", [&](NOX_TBLDESC* d) { d->SetName(long48); }, NOX_ERR_PARAM,
       "Function:NoxCreateTable,Table Name [" + long48 + "] is illegal!"},
      {"empty table name", [](NOX_TBLDESC* d) { d->SetName(""); }, NOX_ERR_PARAM,
       "Function:NoxCreateTable,Table Name [] is illegal!"},
      {"record-id list", [](NOX_TBLDESC* d) { d->SetIndexRowID(7); }, NOX_ERR_PARAM,
       "Function:NoxCreateTable,IndexRcdID of Table must be 0!"},
      {"record count", [](NOX_TBLDESC* d) { d->SetRecordCount(1); }, NOX_ERR_PARAM,
       "Function:NoxCreateTable,RcdNum of Table must be 0!"},
      {"no fields", [](NOX_TBLDESC* d) { d->SetFieldCount(0); }, NOX_ERR_PARAM,
       "Function:NoxCreateTable,FldNum of Table Error!"},
      {"240 fields", [](NOX_TBLDESC* d) { d->SetFieldCount(240); }, NOX_ERR_PARAM,
       "Function:NoxCreateTable,FldNum of Table Error!"},
      {"no field array", [](NOX_TBLDESC* d) { d->fields.clear(); }, NOX_ERR_PARAM,
       "Function:NoxCreateTable,FldList of Table cannot be NULL!"},
      {"no key", [](NOX_TBLDESC* d) { d->SetKeyCount(0); }, NOX_ERR_PARAM,
       "Function:NoxCreateTable, Key number Setting error!"},
      {"more keys than fields", [](NOX_TBLDESC* d) { d->SetKeyCount(6); }, NOX_ERR_PARAM,
       "Function:NoxCreateTable, Key number Setting error!"},
      {"illegal field name", [](NOX_TBLDESC* d) { d->fields[2].SetName("a[b"); }, NOX_ERR_PARAM,
       "Function:NoxCreateTable,Some Fields Name [a[b] is illegal!"},
      {"48-character field name", [&](NOX_TBLDESC* d) { d->fields[2].SetName(long48); }, NOX_ERR_PARAM,
       "Function:NoxCreateTable,Some Fields Name [" + long48 + "] is illegal!"},
      {"field order", [](NOX_TBLDESC* d) { d->fields[3].SetFldOrder(4); }, NOX_ERR_PARAM,
       "Function:NoxCreateTable,Some Fields FldOrder is not correct!"},
      {"varchar key", [](NOX_TBLDESC* d) { d->fields[2].SetKeyLevel(2), d->SetKeyCount(2); }, NOX_ERR_BAD_KEY_FIELD,
       "Function:NoxCreateTable,Common Key Fields cannot be the type of 'join, varchar, calculate, condition, icon, "
       "image, blob and list'!"},
      {"auto-increase float key",
       [](NOX_TBLDESC* d) { d->fields[3].SetKeyLevel(2), d->fields[3].SetKeyOption(2), d->SetKeyCount(2); },
       NOX_ERR_KEY_NOT_INTEGER,
       "Function:NoxCreateTable,Auto-Increase Key or Re-use Key Must be one of Integer type!"},
      {"empty expression", [](NOX_TBLDESC* d) { d->fields[4].value = TextValue(NOX_CALCULATE, ""); },
       NOX_ERR_LITERAL, "Function:NoxCreateTable, Calculate/Condition Field definition cannot be empty!"},
      {"no expression", [](NOX_TBLDESC* d) { d->fields[4].value.reset(); }, NOX_ERR_LITERAL,
       "Function:NoxCreateTable, Calculate/Condition Field definition cannot be empty!"},
      {"expression syntax", [](NOX_TBLDESC* d) { d->fields[4].value = TextValue(NOX_CALCULATE, "Kcal*"); },
       NOX_ERR_LITERAL, "Function:NoxCreateTable, Calculate/Condition Field definition Syntax Error!"},
      {"duplicate field name", [](NOX_TBLDESC* d) { d->fields[2].SetName("NAME"); }, NOX_ERR_FIELD_EXISTS,
       "Function:NoxCreateTable,Some Fields Name is duplicated !"},
      {"char default without room for its end",
       [](NOX_TBLDESC* d) { d->fields[1].value = TextValue(NOX_CHAR, "0123456789"); }, NOX_ERR_TEXT_TOO_LONG,
       "Function:NoxCreateTable,Default value of Field [Name] is too long!"},
      {"live table of that name", [](NOX_TBLDESC* d) { d->SetName("TAKEN"); }, NOX_ERR_TABLE_EXISTS,
       "Function:NoxCreateTable,This Table name is conflicted with one of existed table!"},
  };
  const Bytes header = RowBytes(1);
  const std::uint16_t records = StorageCount();
  for (const CreateCase& c : cases) {
    DescPtr desc = FoodDesc();
    c.change(desc.get());
    // Cleared so that a message left by the case before cannot pass for this one's.
    std::strcpy(db_.errorText, "");
    EXPECT_EQ(NoxCreateTable(&db_, desc.get()), c.code) << c.what;
    EXPECT_EQ(db_.errorText, c.message) << c.what;
    EXPECT_EQ(RowBytes(1), header) << c.what;
    // Catches a descriptor record that was stored before the check failed and then left behind.
    EXPECT_EQ(StorageCount(), records) << c.what;
  }
  EXPECT_EQ(NoxCreateTable(&db_, nullptr), NOX_ERR_PARAM);
  EXPECT_STREQ(db_.errorText, "Function:NoxUseDatabase,Parameter Error!");
  EXPECT_EQ(NoxCreateTable(nullptr, FoodDesc().get()), NOX_ERR_PARAM);
}

// Creation corrects some settings instead of refusing them, in the caller's descriptor as well as
// in the stored one.
TEST_P(NoxSchemaTest, CreateNormalisesKeysAndFieldsBeforeStoring) {
  DescPtr desc = MakeDesc("Pics", {{"ID", NOX_INT32, 0, 1, NOX_KEYOPT_AUTOINC},
                                   {"Photo", NOX_IMAGE},
                                   {"Code", NOX_INT16, 0, 2},
                                   {"Tag", NOX_CHAR, 3}});
  // A value that the image field must lose, and below it a stale offset that creation must
  // overwrite, 99 becoming 220.
  desc->fields[1].value = TextValue(NOX_IMAGE, "x");
  desc->fields[3].SetRecordOffset(99);
  desc->SetAutoCounter(41);
  ASSERT_EQ(NoxCreateTable(&db_, desc.get()), NOX_OK) << db_.errorText;
  EXPECT_FALSE(desc->fields[1].value);                          // image fields have no value block
  EXPECT_EQ(desc->fields[0].KeyOption(), NOX_KEYOPT_AUTOINC);   // kept
  EXPECT_EQ(desc->fields[2].KeyOption(), NOX_KEYOPT_NOTNULL);   // a key without option is not null
  // Bitmap 2, int32 4, image 212, int16 2, char(3) padded to 4.
  EXPECT_EQ(desc->fields[3].RecordOffset(), 220);
  // Offsets run 2 for ID, 6 for Photo, 218 for Code and 220 for Tag, whose 4 bytes end the row at
  // 224.
  EXPECT_EQ(desc->DataSize(), 224);
  DescPtr loaded = Describe("Pics");
  EXPECT_EQ(loaded->AutoCounter(), 41u);
  EXPECT_EQ(loaded->fields[2].KeyOption(), NOX_KEYOPT_NOTNULL);
}

// The bitmap has one bit per field, rounded up to 16-bit words: 16 fields need 2 bytes, 17 need 4
// and 33 need 6. The first field starts right after it, so its offset is the bitmap's size.
TEST_P(NoxSchemaTest, BitmapTakesWholeWords) {
  for (const auto& [fields, firstOffset] : {std::pair{16, 2}, std::pair{17, 4}, std::pair{32, 4}, std::pair{33, 6}}) {
    std::vector<FieldSpec> specs;
    std::vector<std::string> names;
    // The names are finished before any c_str() is taken. In a single loop the growing vector
    // could move its strings and leave the pointers in specs dangling.
    for (int i = 0; i < fields; ++i) names.push_back("F" + std::to_string(i));
    for (int i = 0; i < fields; ++i) specs.push_back({names[i].c_str(), NOX_INT16, 0, static_cast<std::uint8_t>(i == 0)});
    DescPtr desc = MakeDesc(("T" + std::to_string(fields)).c_str(), specs);
    ASSERT_EQ(NoxCreateTable(&db_, desc.get()), NOX_OK) << db_.errorText;
    EXPECT_EQ(desc->fields[0].RecordOffset(), firstOffset) << fields;
  }
}

// T0 to T239 fill 240 entries although T0 is dropped and only 239 tables are live. The limit
// counts entries, and a table with another name does not take over a dropped one's place.
TEST_P(NoxSchemaTest, DirectoryHoldsAtMost240EntriesDroppedOnesIncluded) {
  DescPtr first = FoodDesc("T0");
  ASSERT_EQ(NoxCreateTable(&db_, first.get()), NOX_OK);
  ASSERT_EQ(NoxDropTable(&db_, "T0"), NOX_OK);
  for (int i = 1; i < 240; ++i) {
    DescPtr desc = MakeDesc(("T" + std::to_string(i)).c_str(), {{"ID", NOX_UINT16, 0, 1}});
    ASSERT_EQ(NoxCreateTable(&db_, desc.get()), NOX_OK) << i << db_.errorText;
  }
  DescPtr full = MakeDesc("T240", {{"ID", NOX_UINT16, 0, 1}});
  EXPECT_EQ(NoxCreateTable(&db_, full.get()), NOX_ERR_SCHEMA_FULL);
  EXPECT_STREQ(db_.errorText, "Function:NoxCreateTable,There is too many tables in this Database!");
  // Even the dropped entry's own name cannot come back once the directory is full.
  DescPtr again = MakeDesc("T0", {{"ID", NOX_UINT16, 0, 1}});
  EXPECT_EQ(NoxCreateTable(&db_, again.get()), NOX_ERR_SCHEMA_FULL);
}

// Follows A through a drop, a second create and a final drop. B stays live until the end, which
// keeps the case of no live table apart.
TEST_P(NoxSchemaTest, DropDeletesTheTableRecordsAndCreateTakesOverTheEntry) {
  DescPtr desc = FoodDesc("A");
  ASSERT_EQ(NoxCreateTable(&db_, desc.get()), NOX_OK);
  DescPtr other = FoodDesc("B");
  ASSERT_EQ(NoxCreateTable(&db_, other.get()), NOX_OK);
  // Two data records, a record-id list and a change log, as insertion leaves them.
  const std::uint16_t descRow = DescRowID("A");
  const std::uint16_t r1 = NewRow(30), r2 = NewRow(30), list = NewRow(2 + 8), log = NewRow(2 + 8);
  Bytes entries(8, 0);
  // An entry is a row id followed by a 16-bit word. List and log both name r1 and r2.
  Put16(&entries, 0, r1), Put16(&entries, 4, r2);
  WriteRow(list, 2, entries);
  Put16(&entries, 2, 0x40), Put16(&entries, 6, 0x80);
  WriteRow(log, 2, entries);
  Bytes header(86);
  std::copy_n(RowBytes(descRow).begin() + 2, 86, header.begin());
  // The record count and the list's row id go to 54 and 56, the log's count and row id to 58 and
  // 60. This stands in for real insertions.
  Put16(&header, 54, 2), Put16(&header, 56, list), Put16(&header, 58, 2), Put16(&header, 60, log);
  WriteRow(descRow, 2, header);
  std::uint16_t count = 0;
  ASSERT_EQ(NoxGetRecordNumofTable(&db_, " [A] ", &count), NOX_OK) << db_.errorText;
  EXPECT_EQ(count, 2);

  ASSERT_EQ(NoxDropTable(&db_, "a"), NOX_OK) << db_.errorText;
  // NoxRowIDToRecord answers 0 once a row id has no record, so the drop must have reached data,
  // list, log and descriptor alike.
  for (std::uint16_t row : {r1, r2, list, log, descRow}) EXPECT_EQ(NoxRowIDToRecord(&db_, row), 0) << row;
  Bytes dir = RowBytes(1);
  EXPECT_EQ(U16(dir, 2 + 70), 1);  // live tables
  EXPECT_EQ(U16(dir, 2 + 72), 2);  // entries stay
  // The entry keeps its name and place but loses its row id. The name is what lets a later create
  // of A find the entry again.
  EXPECT_EQ(U16(dir, 100 + 4), NOX_ENTRY_DROPPED);
  EXPECT_EQ(U16(dir, 100 + 54), 0);
  EXPECT_STREQ(reinterpret_cast<const char*>(&dir[100 + 6]), "A");
  EXPECT_EQ(NoxDropTable(&db_, "A"), NOX_ERR_NOT_FOUND);
  EXPECT_STREQ(db_.errorText, "Function:NoxDropTable,There is no correct table founded in the database!");
  EXPECT_EQ(NoxGetRecordNumofTable(&db_, "A", &count), NOX_ERR_NOT_FOUND);
  EXPECT_STREQ(db_.errorText, "Function:GetRcdIDOfSchemaTbl,There is no correct table founded in the Database!");

  DescPtr again = FoodDesc("A");
  ASSERT_EQ(NoxCreateTable(&db_, again.get()), NOX_OK) << db_.errorText;
  dir = RowBytes(1);
  EXPECT_EQ(dir.size(), 100u + 2 * 56u);
  EXPECT_EQ(U16(dir, 2 + 72), 2);
  // A went back into its old entry, yet ids are not handed out twice: the first A had 1, B has 2,
  // and the new A gets 3.
  EXPECT_EQ(U16(dir, 2 + 74), 3);
  EXPECT_EQ(U16(dir, 100 + 0), 3);  // a new table id
  EXPECT_EQ(U16(dir, 100 + 4), NOX_ENTRY_CHANGED);
  EXPECT_EQ(U16(dir, 100 + 54), DescRowID("A"));

  ASSERT_EQ(NoxDropTable(&db_, "A"), NOX_OK);
  ASSERT_EQ(NoxDropTable(&db_, "B"), NOX_OK);
  const Bytes empty = RowBytes(1);
  EXPECT_EQ(U16(empty, 2 + 70), 0);
  EXPECT_EQ(NoxDropTable(&db_, "B"), NOX_OK);  // no live table: nothing to do
  EXPECT_EQ(RowBytes(1), empty);
  // A name of only spaces is refused even now, when a drop by any real name would have nothing to
  // do.
  EXPECT_EQ(NoxDropTable(&db_, "  "), NOX_ERR_PARAM);
  EXPECT_STREQ(db_.errorText, "Function:NoxUseDatabase,Parameter Error!");
}

// The create passes its checks and fails only when it asks storage for the descriptor record. The
// directory must come out of that unchanged.
TEST_P(NoxSchemaTest, CreateThatCannotStoreItsDescriptorChangesNothing) {
  std::uint16_t record = 0;
  while (zpo()->zpoNewRecord(db_.openDatabase, &record, 2, 1) == ZPO_ERR_NONE) {
  }
  const Bytes header = RowBytes(1);
  DescPtr desc = FoodDesc();
  EXPECT_EQ(NoxCreateTable(&db_, desc.get()), NOX_ERR_CREATE_RECORD);
  // The two media give different reasons when they are full, and the engine's text passes the
  // storage error on.
  const char* text = CZpoContext::zpoGetErrorText(kind() == ZPO_KIND_MEMORY ? ZPO_ERR_NO_SPACE : ZPO_ERR_FAILED);
  EXPECT_EQ(db_.errorText, "Palm Operation failure of [" + std::string(text) + "]!");
  EXPECT_EQ(RowBytes(1), header);
}

// Runs parser and creation together. ID becomes the key through the PRIMARY KEY clause, and the
// default 2.5 goes through the same conversion from double to float as in FoodDesc.
TEST_P(NoxSchemaTest, CreateFromStatementText) {
  const char* statement =
      "CREATE TABLE Meal(ID UINT16 NOT NULL,Name CHAR(30) NOT NULL,Kcal FLOAT default 2.5,PRIMARY KEY(ID))";
  ASSERT_EQ(NoxExecCreateTableSQL(&db_, statement), NOX_OK) << db_.errorText;
  DescPtr desc = Describe("Meal");
  ASSERT_TRUE(desc);
  EXPECT_EQ(desc->FieldCount(), 3);
  EXPECT_EQ(desc->fields[0].KeyLevel(), 1);
  EXPECT_EQ(desc->fields[1].Length(), 30);
  ASSERT_TRUE(desc->fields[2].value);
  EXPECT_EQ(desc->fields[2].value->type, NOX_FLOAT);  // the parser's double default, stored as the field's type
  EXPECT_EQ(desc->fields[2].value->v.f32, 2.5f);
  EXPECT_EQ(NoxExecCreateTableSQL(&db_, statement), NOX_ERR_TABLE_EXISTS);
  EXPECT_EQ(NoxExecCreateTableSQL(&db_, "CREATE TABLE Bad(ID UINT16 NOT NULL"), NOX_ERR_LITERAL);
  EXPECT_EQ(NoxExecCreateTableSQL(&db_, nullptr), NOX_ERR_PARAM);
}

// The first half searches a descriptor in memory, the second finds the descriptor by table name.
// Field names are trimmed, freed of brackets and compared without case.
TEST_P(NoxSchemaTest, FieldLookups) {
  DescPtr desc = FoodDesc();
  ASSERT_EQ(NoxCreateTable(&db_, desc.get()), NOX_OK);
  std::uint16_t order = 9;
  EXPECT_EQ(NoxGetFldOrderByName(desc.get(), " [note] ", &order), NOX_OK);
  EXPECT_EQ(order, 2);
  EXPECT_EQ(NoxGetFldOrderByName(desc.get(), "Missing", &order), NOX_ERR_NOT_FOUND);
  // A failed lookup sets order to 0, which is also ID's order, so callers have to look at the
  // code.
  EXPECT_EQ(order, 0);
  EXPECT_EQ(NoxGetFldOrderByName(desc.get(), std::string(60, 'x').c_str(), &order), NOX_ERR_NOT_FOUND);
  EXPECT_EQ(NoxGetFldOrderByName(nullptr, "ID", &order), NOX_ERR_PARAM);
  char name[NOX_NAME_SIZE] = "junk";
  EXPECT_EQ(GetFldNameByOrder(desc.get(), name, 3), NOX_OK);
  EXPECT_STREQ(name, "Kcal");
  // Orders run from 0 to 4, so 5 is the first past the end. The failure empties the buffer,
  // replacing Kcal.
  EXPECT_EQ(GetFldNameByOrder(desc.get(), name, 5), NOX_ERR_NOT_FOUND);
  EXPECT_STREQ(name, "");

  EXPECT_EQ(NoxGetFldOrderOfTable(&db_, "[Food]", "twice", &order), NOX_OK);
  EXPECT_EQ(order, 4);
  EXPECT_EQ(GetFldNameOfTable(&db_, "Food", name, 1), NOX_OK);
  EXPECT_STREQ(name, "Name");
  EXPECT_EQ(NoxGetFldOrderOfTable(&db_, "Nope", "ID", &order), NOX_ERR_NOT_FOUND);
  EXPECT_EQ(GetFldNameOfTable(&db_, "Food", nullptr, 1), NOX_ERR_PARAM);
}

// With no table at all the text differs from the one for an unknown name among live tables. The
// output arguments are still reset.
TEST_P(NoxSchemaTest, LookupsOfAnEmptySchema) {
  std::uint16_t rowID = 5;
  EXPECT_EQ(GetRcdIDOfSchemaTbl(&db_, "Food", &rowID), NOX_ERR_NOT_FOUND);
  EXPECT_STREQ(db_.errorText, "Function:GetRcdIDOfSchemaTbl,There is no table in the Database!");
  EXPECT_EQ(rowID, 0);
  EXPECT_EQ(GetRcdIDOfSchemaTbl(&db_, nullptr, &rowID), NOX_ERR_PARAM);
  EXPECT_STREQ(db_.errorText, "Function:GetRcdIDOfSchemaTbl,RcdID and  TblName Cannot be NULL!");
  // Neither null nor usable: only the call can turn it into nullptr, and it must not read through
  // it.
  NOX_TBLDESC* desc = reinterpret_cast<NOX_TBLDESC*>(1);
  EXPECT_EQ(NoxDescribeTable(&db_, "Food", &desc), NOX_ERR_NOT_FOUND);
  EXPECT_EQ(desc, nullptr);
  EXPECT_EQ(NoxDescribeTable(&db_, nullptr, &desc), NOX_ERR_PARAM);
  EXPECT_STREQ(db_.errorText, "Function:NoxDescribeTable,parameters cannot be NULL!");
}

// IsFieldUnreferenced answers 1 or 0, not an error code: 0 when another field's expression uses
// the field.
TEST_P(NoxSchemaTest, ExpressionsThatUseAFieldAreFoundByTheParser) {
  DescPtr desc = FoodDesc();
  ASSERT_EQ(NoxCreateTable(&db_, desc.get()), NOX_OK);
  EXPECT_EQ(IsFieldUnreferenced(&db_, desc.get(), 3), 0);  // Twice is Kcal*2
  EXPECT_EQ(IsFieldUnreferenced(&db_, desc.get(), 0), 1);
  EXPECT_EQ(IsFieldUnreferenced(&db_, desc.get(), 4), 1);  // its own expression does not count
}

}  // namespace
}  // namespace tv::test

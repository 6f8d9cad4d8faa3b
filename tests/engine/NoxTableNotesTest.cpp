// Table notes, setting keys after creation, the key and join tests, and the change-log purge.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/NoxInsert.h"
#include "engine/NoxStatements.h"
#include "engine/NoxTableLists.h"
#include "engine/NoxTableNotes.h"
#include "tests/engine/NoxSchemaTestFixture.h"

namespace {

using tv::test::Bytes;
using tv::test::DescPtr;
using tv::test::MakeDesc;

// Exercises calls that rewrite a table's stored descriptor, its record order or its change log
// after creation. Every case starts with an empty Food table keyed on ID, with defaults on the
// other two fields. The helpers load the descriptor afresh each time they are called, so the
// checks see what was stored and not a copy held by the test. Some cases write a header or log of
// their own through NoxWriteTableHeader and WriteRow, to plant a known value or a damaged one
// before the call under test.
class NoxTableNotesTest : public tv::test::SchemaTest {
 protected:
  void SetUp() override {
    SchemaTest::SetUp();
    DescPtr food = MakeDesc("Food", {{"ID", NOX_UINT16, 0, 1, NOX_KEYOPT_NOTNULL},
                                     {"Name", NOX_CHAR, 20, 0, NOX_KEYOPT_NONE, "Apple"},
                                     {"Kcal", NOX_DOUBLE}});
    // This default is a double, set by hand after MakeDesc; the field owns the new value.
    food->fields[2].value.reset(new NOX_VALUE{});
    food->fields[2].value->type = NOX_DOUBLE;
    food->fields[2].value->v.f64 = 1.5;
    ASSERT_EQ(NoxCreateTable(&db_, food.get()), NOX_OK) << db_.errorText;
  }

  void Insert(std::uint16_t id, const char* name) {
    // Zeroed so that members not set below, isNull among them, start out as 0. Kcal is not passed
    // at all.
    NOX_FLDVALUE values[2] = {};
    values[0].FldOrder = 0;
    values[0].value.type = NOX_UINT16;
    values[0].value.v.u16 = id;
    values[1].FldOrder = 1;
    values[1].value.type = NOX_CHAR;
    // v.text is a plain char pointer, hence the cast.
    values[1].value.v.text = const_cast<char*>(name);
    values[1].value.length = static_cast<std::uint16_t>(std::strlen(name));
    ASSERT_EQ(NoxInsert(&db_, "Food", values, 2), NOX_OK) << db_.errorText;
  }
  // Serves the index list and the change log alike, as both hold NOX_RCDENTRY items.
  std::vector<NOX_RCDENTRY> Entries(std::uint16_t rowID, std::uint16_t count) {
    std::vector<NOX_RCDENTRY> entries;
    EXPECT_EQ(NoxReadRcdEntries(&db_, rowID, count, &entries), ZPO_ERR_NONE);
    return entries;
  }
  // Field 1 (Name) of every listed record, in list order.
  std::vector<std::string> Names() {
    DescPtr desc = Describe("Food");
    std::vector<std::string> names;
    for (const NOX_RCDENTRY& e : Entries(desc->IndexRowID(), desc->RecordCount())) {
      NOX_VALUE v{};
      GetRcdFldValue(&db_, e.rowID, desc.get(), 1, &v);
      // A null text becomes "", since a string cannot be built from a null pointer. The copy is
      // made before the value is freed.
      names.emplace_back(v.v.text ? v.v.text : "");
      NoxFreeValueText(&v);
    }
    return names;
  }
  // Level 0 marks a field outside the key, 1 the first key field, 2 the second.
  std::vector<int> KeyLevels() {
    DescPtr desc = Describe("Food");
    std::vector<int> levels;
    for (const NOX_FLDDESC& f : desc->fields) levels.push_back(f.KeyLevel());
    return levels;
  }
  std::uint16_t NoteLength() {
    // Starts at a value no case expects, so an output left unwritten cannot pass for the 0 of a
    // table without a note.
    std::uint16_t length = 0xFFFF;
    EXPECT_EQ(NoxGetTableNoteLength(&db_, "Food", &length), NOX_OK) << db_.errorText;
    return length;
  }
  std::string Note() {
    // Starts filled, so an empty result proves the call cleared the string.
    std::string note = "stale";
    EXPECT_EQ(NoxGetTableNote(&db_, "[Food]", &note), NOX_OK) << db_.errorText;
    return note;
  }
  // The defaults still read as they were created.
  void ExpectDefaultsKept() {
    DescPtr desc = Describe("Food");
    ASSERT_TRUE(desc);
    ASSERT_TRUE(desc->fields[1].value);
    EXPECT_STREQ(desc->fields[1].value->v.text, "Apple");
    ASSERT_TRUE(desc->fields[2].value);
    EXPECT_EQ(desc->fields[2].value->v.f64, 1.5);
  }
};

// The area is the note plus its terminator, rounded up to an even size: 10 characters need 11
// bytes and take 12, 11 also take 12, and 100 take 102.
TEST_P(NoxTableNotesTest, NotesTakeEvenAreasInFrontOfTheFields) {
  // Record size without a note, the base for the sizes expected below.
  const std::size_t bare = RowBytes(DescRowID("Food")).size();
  struct Case {
    std::string note;
    std::uint16_t area;
  };
  // The order matters: the area is created, refilled at the same size, grown, shrunk and grown to
  // the maximum, so the fields behind it move both ways.
  const Case cases[] = {{std::string(10, 'n'), 12}, {std::string(11, 'e'), 12}, {std::string(100, 'l'), 102},
                        {std::string(10, 's'), 12}, {std::string(NOX_MAX_NOTE, 'x'), NOX_MAX_NOTE + 2}};
  for (const Case& c : cases) {
    ASSERT_EQ(NoxSetTableNote(&db_, " Food ", c.note.c_str()), NOX_OK) << db_.errorText;
    EXPECT_EQ(NoteLength(), c.area);
    EXPECT_EQ(Note(), c.note);
    EXPECT_EQ(Describe("Food")->FieldListOffset(), NOX_TBLDESC::kSize + c.area);
    EXPECT_EQ(RowBytes(DescRowID("Food")).size(), bare + c.area);
    ExpectDefaultsKept();
  }

  const std::string tooLong(NOX_MAX_NOTE + 1, 'x');
  EXPECT_EQ(NoxSetTableNote(&db_, "Food", tooLong.c_str()), NOX_ERR_PARAM);
  EXPECT_STREQ(db_.errorText, "Function:NoxSetTableNote,Notes is Larger than 32K!");
  // The refused note leaves the previous one in place.
  EXPECT_EQ(NoteLength(), NOX_MAX_NOTE + 2);

  // Clearing gives the area back and does not count as a change of the table.
  DescPtr desc = Describe("Food");
  // Plants a recognisable stamp in the stored header; it must still read 7 after the note is
  // cleared.
  desc->SetStamp(7);
  ASSERT_EQ(NoxWriteTableHeader(&db_, DescRowID("Food"), desc.get()), NOX_OK);
  ASSERT_EQ(NoxSetTableNote(&db_, "Food", ""), NOX_OK) << db_.errorText;
  EXPECT_EQ(NoteLength(), 0);
  EXPECT_EQ(Note(), "");
  EXPECT_EQ(Describe("Food")->FieldListOffset(), NOX_TBLDESC::kSize);
  EXPECT_EQ(Describe("Food")->Stamp(), 7u);
  EXPECT_EQ(RowBytes(DescRowID("Food")).size(), bare);
  ExpectDefaultsKept();
  // Null clears like "", and having nothing to clear is no error.
  EXPECT_EQ(NoxSetTableNote(&db_, "Food", nullptr), NOX_OK) << "no note to clear";
  ASSERT_EQ(NoxSetTableNote(&db_, "Food", "again"), NOX_OK);
  // Unlike clearing, setting a text does stamp the table and replaces the planted 7.
  EXPECT_EQ(Describe("Food")->Stamp(), DateTimeToStamp(20261214, 93015));
}

TEST_P(NoxTableNotesTest, NoteFailuresAndDamagedAreas) {
  // Without a database there is nowhere to put an error text, so only the code is checked.
  EXPECT_EQ(NoxSetTableNote(nullptr, "Food", "x"), NOX_ERR_PARAM);
  EXPECT_EQ(NoxSetTableNote(&db_, nullptr, "x"), NOX_ERR_PARAM);
  EXPECT_STREQ(db_.errorText, "Function:NoxSetTableNote,Parameter Error!");
  EXPECT_EQ(NoxSetTableNote(&db_, "Drink", "x"), NOX_ERR_NOT_FOUND);
  std::uint16_t length = 0;
  EXPECT_EQ(NoxGetTableNoteLength(&db_, nullptr, &length), NOX_ERR_PARAM);
  EXPECT_STREQ(db_.errorText, "Function:NoxGetTableNoteLength,Parameter Cannot be NULL!");
  EXPECT_EQ(NoxGetTableNote(&db_, "Food", nullptr), NOX_ERR_PARAM);
  EXPECT_STREQ(db_.errorText, "Function:NoxGetTableNote,Parameter Cannot be NULL!");

  // A field-list offset that points past the record is refused, not followed.
  DescPtr desc = Describe("Food");
  // 0xF000 is 61440, far beyond this small descriptor. Only the header is rewritten, so the record
  // keeps its real size and the offset no longer fits it.
  desc->SetFieldListOffset(0xF000);
  ASSERT_EQ(NoxWriteTableHeader(&db_, DescRowID("Food"), desc.get()), NOX_OK);
  EXPECT_EQ(NoxGetTableNoteLength(&db_, "Food", &length), NOX_ERR_RECORD_ACCESS);
  EXPECT_EQ(NoxSetTableNote(&db_, "Food", "x"), NOX_ERR_RECORD_ACCESS);
  EXPECT_STREQ(db_.errorText, "Palm Operation failure of [database operation failed to complete]!");
}

TEST_P(NoxTableNotesTest, KeysSetByNamesReorderTheRecords) {
  Insert(3, "b");
  Insert(1, "c");
  Insert(2, "a");
  // Sorted by ID 1, 2, 3, not in the order of insertion.
  ASSERT_EQ(Names(), (std::vector<std::string>{"c", "a", "b"}));

  // The order of the names sets the levels: Name becomes 1 and ID 2, giving {2, 1, 0} by field
  // position. The blank after the comma is ignored.
  ASSERT_EQ(NoxSetTableKeyByNames(&db_, "Food", "Name, ID"), NOX_OK) << db_.errorText;
  EXPECT_EQ(KeyLevels(), (std::vector<int>{2, 1, 0}));
  EXPECT_EQ(Describe("Food")->KeyCount(), 2);
  EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b", "c"}));
  ExpectDefaultsKept();
  // The answer works like a comparison: 0 is a match and 1 is none.
  EXPECT_EQ(NoxTableKeyMatch(&db_, "Name", NOX_CHAR, "Food"), 1) << "two key fields never match";

  // A blank before a comma belongs to the name: "Name " matches nothing and is skipped.
  ASSERT_EQ(NoxSetTableKeyByNames(&db_, "Food", "Name ,kcal,"), NOX_OK) << db_.errorText;
  EXPECT_EQ(KeyLevels(), (std::vector<int>{0, 0, 1}));
  // Unknown names are skipped, but a list in which no name matches is refused.
  EXPECT_EQ(NoxSetTableKeyByNames(&db_, "Food", "Nothing"), NOX_ERR_PARAM);

  const std::uint16_t id = 0;
  // The same change by field position; keyed on ID again, the records return to their first order.
  ASSERT_EQ(NoxSetTableKey(&db_, "[Food]", &id, 1), NOX_OK);
  EXPECT_EQ(Names(), (std::vector<std::string>{"c", "a", "b"}));
  EXPECT_EQ(NoxTableKeyMatch(&db_, " [id] ", NOX_UINT16, "food"), 0);
  // The type must match as well as the name. A missing table and a null name also give 1, so 1
  // alone does not tell these apart.
  EXPECT_EQ(NoxTableKeyMatch(&db_, "ID", NOX_INT16, "Food"), 1);
  EXPECT_EQ(NoxTableKeyMatch(&db_, "ID", NOX_UINT16, "Drink"), 1);
  EXPECT_EQ(NoxTableKeyMatch(&db_, nullptr, NOX_UINT16, "Food"), 1);
  EXPECT_STREQ(db_.errorText, "Function:NoxTableKeyMatch,Parameter Cannot be NULL!");
  EXPECT_EQ(NoxTableKeyMatch(nullptr, "ID", NOX_UINT16, "Food"), NOX_ERR_PARAM);
}

TEST_P(NoxTableNotesTest, KeyPositionsMustEachNameTheirOwnField) {
  const Bytes before = RowBytes(DescRowID("Food"));
  struct Case {
    std::vector<std::uint16_t> orders;
  };
  // A position past the three fields, the same field twice, no position at all, and nine positions
  // for three fields.
  const Case refused[] = {{{1, 9}}, {{1, 1}}, {{}}, {{0, 1, 2, 0, 1, 2, 0, 1, 2}}};
  for (const Case& c : refused) {
    EXPECT_EQ(NoxSetTableKey(&db_, "Food", c.orders.data(), static_cast<int>(c.orders.size())), NOX_ERR_PARAM);
    // Compares the whole stored descriptor, so a refused call must not have cleared the old key
    // first.
    EXPECT_EQ(RowBytes(DescRowID("Food")), before);
  }
  const std::uint16_t missing = 0;
  EXPECT_EQ(NoxSetTableKey(&db_, "Drink", &missing, 1), NOX_ERR_NOT_FOUND);
}

TEST_P(NoxTableNotesTest, JoinFieldsAreReportedFromTheHeader) {
  DescPtr meal = MakeDesc("Meal", {{"ID", NOX_UINT16, 0, 1}, {"Food", NOX_JOIN}});
  ASSERT_EQ(NoxCreateTable(&db_, meal.get()), NOX_OK) << db_.errorText;
  // Neither possible answer, so both 1 and 0 have to be written by the call.
  std::uint16_t hasJoin = 9;
  ASSERT_EQ(NoxTableHasJoinFld(&db_, "Meal", &hasJoin), NOX_OK);
  EXPECT_EQ(hasJoin, 1);
  ASSERT_EQ(NoxTableHasJoinFld(&db_, "[food]", &hasJoin), NOX_OK);
  EXPECT_EQ(hasJoin, 0);
  EXPECT_EQ(NoxTableHasJoinFld(&db_, std::string(48, 'F').c_str(), &hasJoin), NOX_ERR_PARAM);
  // The expected text is headed NoxParseSortClause, not the function called here.
  EXPECT_STREQ(db_.errorText, "Function:NoxParseSortClause,TblName Cannot be longer than 47 Chars!");
  EXPECT_EQ(NoxTableHasJoinFld(&db_, "Drink", &hasJoin), NOX_ERR_NOT_FOUND);
}

TEST_P(NoxTableNotesTest, PurgeDeletesFlaggedRecordsAndCleansTheLog) {
  EXPECT_EQ(NoxClearTableChangeLog(&db_, "Food"), NOX_OK) << "nothing logged yet";
  Insert(1, "a");
  Insert(2, "b");
  Insert(3, "c");
  DescPtr desc = Describe("Food");
  // Read before the removal, because the row IDs are still needed once the index no longer lists
  // the second row.
  const std::vector<NOX_RCDENTRY> list = Entries(desc->IndexRowID(), 3);
  ASSERT_EQ(NoxRemoveTableRows(&db_, desc.get(), {list[1].rowID}, nullptr, nullptr), NOX_OK);
  ASSERT_NE(NoxRowIDToRecord(&db_, list[1].rowID), 0) << "a deleted record stays until the purge";
  const std::uint16_t storedBefore = StorageCount();

  ASSERT_EQ(NoxClearTableChangeLog(&db_, "[Food]"), NOX_OK) << db_.errorText;
  desc = Describe("Food");
  EXPECT_EQ(desc->RecordCount(), 2);
  EXPECT_EQ(desc->LogCount(), 2);
  // A 2-byte lead and two entries of 4 bytes each: 2 + 2 * 4 = 10.
  EXPECT_EQ(RowBytes(desc->LogRowID()).size(), 10u);
  const std::vector<NOX_RCDENTRY> log = Entries(desc->LogRowID(), 2);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].rowID, list[0].rowID);
  EXPECT_EQ(log[1].rowID, list[2].rowID);
  // The entries of the surviving rows stay in the log, but with their flags cleared.
  EXPECT_EQ(log[0].flags | log[1].flags, 0);
  EXPECT_EQ(NoxRowIDToRecord(&db_, list[1].rowID), 0);
  // The purged row no longer resolves in any kind, yet the storage count falls only outside memory
  // databases.
  EXPECT_EQ(StorageCount(), kind() == NOX_KIND_MEMORY ? storedBefore : storedBefore - 1);
  EXPECT_EQ(Names(), (std::vector<std::string>{"a", "c"}));
}

TEST_P(NoxTableNotesTest, PurgeNeverDeletesWhatTheTableStillHolds) {
  Insert(1, "a");
  Insert(2, "b");
  DescPtr desc = Describe("Food");
  // A damaged log: a listed row and the table's own descriptor record flagged deleted.
  Bytes log = RowBytes(desc->LogRowID());
  // Entries start at byte 2 with the row ID, then the flags, 2 bytes each. Byte 4 is therefore the
  // first entry's flags, and a third entry takes bytes 10 to 13.
  Put16(&log, 4, 0x80);
  log.resize(14);
  Put16(&log, 10, DescRowID("Food"));
  Put16(&log, 12, 0x80);
  // The stored record has to grow to 14 bytes before the longer log can be written into it.
  ASSERT_EQ(zpo()->zpoResizeRecord(db_.openDatabase, NoxRowIDToRecord(&db_, desc->LogRowID()), 14), ZPO_ERR_NONE);
  WriteRow(desc->LogRowID(), 0, log);
  // Without the raised count the added entry would lie outside the log the header describes.
  desc->SetLogCount(3);
  ASSERT_EQ(NoxWriteTableHeader(&db_, DescRowID("Food"), desc.get()), NOX_OK);

  ASSERT_EQ(NoxClearTableChangeLog(&db_, "Food"), NOX_OK) << db_.errorText;
  EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b"}));
  // That the table can still be described shows its descriptor record survived; the added entry is
  // gone, which brings the log back to one entry per row.
  desc = Describe("Food");
  EXPECT_EQ(desc->LogCount(), 2);
  EXPECT_EQ(RowBytes(desc->LogRowID()).size(), 10u);
}

TV_SCHEMA_TEST_SUITE(NoxTableNotesTest);

}  // namespace

// The catalogue of tables, the database password and note, the purge after a HotSync and taking
// one row out of a table.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/NoxCatalog.h"
#include "engine/NoxInsert.h"
#include "engine/NoxStatements.h"
#include "engine/NoxTableLists.h"
#include "engine/NoxTableNotes.h"
#include "platform/win/WinFile.h"
#include "tests/engine/NoxSchemaTestFixture.h"

namespace {

using tv::test::Bytes;
using tv::test::DescPtr;
using tv::test::MakeDesc;
using Names = std::vector<std::string>;

// Helpers around the shared handle db_. Outputs start from a stale name, 0xFFFF or a filled
// buffer, so a call that reports success without writing its result is noticed.
class NoxCatalogTest : public tv::test::SchemaTest {
 protected:
  // Each table has a 16-bit key ID and a 20-character Name. A failed ASSERT leaves only this
  // helper, and the test goes on.
  void Create(const char* name) {
    DescPtr desc = MakeDesc(name, {{"ID", NOX_UINT16, 0, 1}, {"Name", NOX_CHAR, 20}});
    ASSERT_EQ(NoxCreateTable(&db_, desc.get()), NOX_OK) << db_.errorText;
  }
  // Gives a single value, the ID, and leaves Name out.
  void Insert(const char* table, std::uint16_t id) {
    NOX_FLDVALUE value{};
    value.value.type = NOX_UINT16;
    value.value.v.u16 = id;
    ASSERT_EQ(NoxInsert(&db_, table, &value, 1), NOX_OK) << db_.errorText;
  }
  Names List() {
    // The listing must replace what the vector held; if it only appended, "stale" would stay in
    // front.
    Names names{"stale"};
    EXPECT_EQ(NoxListTables(&db_, &names), NOX_OK) << db_.errorText;
    return names;
  }
  // Takes either counting function, so live tables and all directory entries are counted through
  // the same checks.
  std::uint16_t Count(NOX_ERR (*get)(NOX_DB*, std::uint16_t*)) {
    std::uint16_t count = 0xFFFF;
    EXPECT_EQ(get(&db_, &count), NOX_OK) << db_.errorText;
    return count;
  }
  std::vector<NOX_RCDENTRY> Entries(std::uint16_t rowID, std::uint16_t count) {
    std::vector<NOX_RCDENTRY> entries;
    // This call answers with a storage code, so success is ZPO_ERR_NONE and not NOX_OK.
    EXPECT_EQ(NoxReadRcdEntries(&db_, rowID, count, &entries), ZPO_ERR_NONE);
    return entries;
  }
  std::uint16_t Attr(std::uint16_t record) {
    std::uint16_t attr = 0;
    EXPECT_EQ(zpo()->zpoGetRecordAttr(db_.openDatabase, record, &attr), ZPO_ERR_NONE);
    return attr;
  }
  std::string Password() {
    char password[NOX_DBHEADER::kPasswordSize];
    // Filled without a terminator, so the call has to supply the one that ends the returned text.
    std::memset(password, 'x', sizeof password);
    EXPECT_EQ(NoxGetDatabasePassword(&db_, password), NOX_OK);
    return password;
  }
  Bytes ThreeEntries();
  NOX_ERR CreateNamed(const char* name);
  std::uint16_t NoteLength() {
    std::uint16_t length = 0xFFFF;
    EXPECT_EQ(NoxGetDatabaseNoteLength(&db_, &length), NOX_OK) << db_.errorText;
    return length;
  }
};

TEST_P(NoxCatalogTest, ListsFollowTheDirectory) {
  EXPECT_EQ(List(), Names{});
  for (const char* name : {"Food", "Drink", "Meal"}) Create(name);
  // A drop flags the entry and leaves it in the directory, so two tables are listed while three
  // entries are counted.
  ASSERT_EQ(NoxDropTable(&db_, "Drink"), NOX_OK);
  EXPECT_EQ(List(), (Names{"Food", "Meal"}));
  EXPECT_EQ(Count(NoxGetTableNums), 2);
  EXPECT_EQ(Count(NoxGetTableDetailNums), 3);
  std::vector<NOX_SCHEMAENTRY> details;
  ASSERT_EQ(NoxListTableDetails(&db_, &details), NOX_OK);
  ASSERT_EQ(details.size(), 3u);
  EXPECT_EQ(details[1].Name(), "Drink");
  EXPECT_TRUE(details[1].IsDropped());
  EXPECT_EQ(details[2].TableID(), 3);

  std::uint16_t id = 0;
  // The lookup passes over the blanks and brackets around a name and ignores case, so this finds
  // Meal.
  ASSERT_EQ(NoxGetTableIDByName(&db_, " [meal]\t", &id), NOX_OK);
  EXPECT_EQ(id, 3);
  EXPECT_EQ(NoxGetTableIDByName(&db_, "Drink", &id), NOX_ERR_NOT_FOUND);
  std::string name = "stale";
  ASSERT_EQ(NoxGetTableNameByID(&db_, 1, &name), NOX_OK);
  EXPECT_EQ(name, "Food");
  // Id 2 belonged to the dropped Drink. The failed lookup also empties the output, so no earlier
  // name is taken for an answer.
  EXPECT_EQ(NoxGetTableNameByID(&db_, 2, &name), NOX_ERR_NOT_FOUND);
  EXPECT_EQ(name, "");

  // A new table of a dropped name takes over its entry and its place in the listing.
  Create("Drink");
  EXPECT_EQ(List(), (Names{"Food", "Drink", "Meal"}));
  ASSERT_EQ(NoxGetTableIDByName(&db_, "drink", &id), NOX_OK);
  // The entry is reused but the id is not: Drink had 2 and now gets the next number after Meal's
  // 3.
  EXPECT_EQ(id, 4);

  // A handle with an environment but no open database, which each call must refuse.
  NOX_DB closed{};
  closed.environment = &env_;
  Names names;
  EXPECT_EQ(NoxListTables(&closed, &names), NOX_ERR_PARAM);
  EXPECT_STREQ(closed.errorText, "Function:NoxListTables,Parameter Error!");
  // The refusal is reported under NoxUseDatabase here, whereas the two calls beside it report
  // under their own names.
  EXPECT_EQ(NoxGetTableNums(&closed, &id), NOX_ERR_PARAM);
  EXPECT_STREQ(closed.errorText, "Function:NoxUseDatabase,Parameter Error!");
  EXPECT_EQ(NoxGetTableNameByID(&closed, 1, &name), NOX_ERR_PARAM);
  EXPECT_STREQ(closed.errorText, "Function:NoxGetTableNameByID,Parameter Error!");
}

TEST_P(NoxCatalogTest, DamagedDirectoryIsRefusedNotRead) {
  Create("Food");
  Bytes record1 = RowBytes(1);
  // The 2 skips the row id that begins the record. Forty entries are claimed where one was made,
  // so the directory would run past the record's end.
  Put16(&record1, 2 + NOX_DBHEADER::kDirectoryEntries, 40);
  WriteRow(1, 0, record1);
  Names names;
  EXPECT_EQ(NoxListTables(&db_, &names), NOX_ERR_STORAGE);
  EXPECT_STREQ(db_.errorText,
               "Function:NoxListTables,ReadRecordFast Error at [database operation failed to complete]!");
  std::vector<NOX_SCHEMAENTRY> details;
  EXPECT_EQ(NoxListTableDetails(&db_, &details), NOX_ERR_STORAGE);
  std::uint16_t length = 0;
  // The count is right again and the offset is wrong instead, so each of the two fields is tested
  // alone.
  Put16(&record1, 2 + NOX_DBHEADER::kDirectoryEntries, 1);
  Put16(&record1, 2 + NOX_DBHEADER::kDirectoryOffset, 4000);
  WriteRow(1, 0, record1);
  // The note calls check the directory's place as well, although they return or change only the
  // note.
  EXPECT_EQ(NoxGetDatabaseNoteLength(&db_, &length), NOX_ERR_STORAGE);
  EXPECT_EQ(NoxSetDatabaseNote(&db_, "x"), NOX_ERR_STORAGE);
  EXPECT_EQ(NoxHotSyncClearRec(&db_, false), NOX_ERR_STORAGE);
  EXPECT_STREQ(db_.errorText,
               "Function:NoxHotSyncClearRec,ReadRecordFast Error at [database operation failed to complete]!");
}

// Tables T1 and T3 with a row each and a dropped table Gone between them; answers record 1.
Bytes NoxCatalogTest::ThreeEntries() {
  for (const char* name : {"T1", "Gone", "T3"}) Create(name);
  Insert("T1", 1);
  Insert("T3", 3);
  // The dropped entry stays where it was, so index 0 is T1, 1 is Gone and 2 is T3, which the
  // damage cases rely on.
  EXPECT_EQ(NoxDropTable(&db_, "Gone"), NOX_OK) << db_.errorText;
  EXPECT_EQ(List(), (Names{"T1", "T3"}));
  return RowBytes(1);
}

// Like Create, but hands back the result, since the callers expect the creation to fail.
NOX_ERR NoxCatalogTest::CreateNamed(const char* name) {
  DescPtr desc = MakeDesc(name, {{"ID", NOX_UINT16, 0, 1}, {"Name", NOX_CHAR, 20}});
  return NoxCreateTable(&db_, desc.get());
}

// A directory whose entries disagree with its header, with the rules every entry keeps or with
// the descriptors they name is not read as whole: the listings fail with 1390 and no table is
// made over it, neither one of a name it lost nor a new one.
TEST_P(NoxCatalogTest, ADamagedDirectoryFailsItsListingsAndTakesNoTable) {
  const Bytes good = ThreeEntries();
  const std::size_t live = 2 + NOX_DBHEADER::kLiveTables;
  // The stored offset counts from behind the record's row id, hence the added 2.
  const std::size_t directory = 2 + U16(good, 2 + NOX_DBHEADER::kDirectoryOffset);
  // Gives a byte's position in the record: at(2, kName + 1) is the second character of T3's name.
  const auto at = [directory](std::size_t entry, std::size_t field) {
    return directory + NOX_SCHEMAENTRY::kSize * entry + field;
  };
  // Real descriptor ids, so that an entry can be made to name a descriptor that exists but is not
  // its own.
  const std::uint16_t t1Desc = U16(good, at(0, NOX_SCHEMAENTRY::kRowID));
  const std::uint16_t t3Desc = U16(good, at(2, NOX_SCHEMAENTRY::kRowID));
  const auto flags = [&](Bytes* b, std::size_t entry) { return U16(*b, at(entry, NOX_SCHEMAENTRY::kFlags)); };
  const struct {
    const char* what;
    std::function<void(Bytes*)> damage;
  } cases[] = {
      {"live count one more", [&](Bytes* b) { Put16(b, live, 3); }},
      {"live count one less", [&](Bytes* b) { Put16(b, live, 1); }},
      {"a control byte in a name", [&](Bytes* b) { (*b)[at(2, NOX_SCHEMAENTRY::kName + 1)] = 0x03; }},
      {"a name without its end", [&](Bytes* b) { std::memset(&(*b)[at(2, NOX_SCHEMAENTRY::kName)], 'T', 48); }},
      {"a name cut to nothing", [&](Bytes* b) { (*b)[at(2, NOX_SCHEMAENTRY::kName)] = 0; }},
      {"T3 damaged into T;", [&](Bytes* b) { (*b)[at(2, NOX_SCHEMAENTRY::kName + 1)] = ';'; }},
      {"T3 damaged into T1", [&](Bytes* b) { (*b)[at(2, NOX_SCHEMAENTRY::kName + 1)] = '1'; }},
      {"a live entry marked dropped",
       [&](Bytes* b) { Put16(b, at(2, NOX_SCHEMAENTRY::kFlags), flags(b, 2) | NOX_ENTRY_DROPPED); }},
      {"a live entry marked dropped, the count following",
       [&](Bytes* b) {
         // With the count lowered to match, the totals agree. What still gives the damage away is
         // that the entry marked dropped goes on naming T3's descriptor.
         Put16(b, at(2, NOX_SCHEMAENTRY::kFlags), flags(b, 2) | NOX_ENTRY_DROPPED);
         Put16(b, live, 1);
       }},
      {"a dropped entry marked live, the count following",
       [&](Bytes* b) {
         // Again the totals agree, three live entries and a count of 3, so the count alone cannot
         // reveal the change.
         Put16(b, at(1, NOX_SCHEMAENTRY::kFlags), flags(b, 1) & ~NOX_ENTRY_DROPPED);
         Put16(b, live, 3);
       }},
      {"a dropped entry naming a descriptor", [&](Bytes* b) { Put16(b, at(1, NOX_SCHEMAENTRY::kRowID), t3Desc); }},
      {"a live entry naming another table's descriptor",
       [&](Bytes* b) { Put16(b, at(2, NOX_SCHEMAENTRY::kRowID), t1Desc); }},
      {"a live entry naming no record", [&](Bytes* b) { Put16(b, at(2, NOX_SCHEMAENTRY::kRowID), 0xFFF0); }},
      {"more entries than the record holds", [&](Bytes* b) { Put16(b, 2 + NOX_DBHEADER::kDirectoryEntries, 40); }},
  };
  const std::string damaged = "ReadRecordFast Error at [database operation failed to complete]!";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case damages its own copy of the good record, so the cases do not add up.
    Bytes bytes = good;
    c.damage(&bytes);
    WriteRow(1, 0, bytes);
    Names names;
    EXPECT_EQ(NoxListTables(&db_, &names), NOX_ERR_STORAGE);
    EXPECT_EQ(db_.errorText, "Function:NoxListTables," + damaged);
    std::vector<NOX_SCHEMAENTRY> details;
    EXPECT_EQ(NoxListTableDetails(&db_, &details), NOX_ERR_STORAGE);
    // Counted before the attempts, so that a record left behind by a refused creation would show.
    const std::uint16_t records = StorageCount();
    // T3 is a live table whose name the damage may hide, New has never existed; creating either
    // could build on a wrong directory.
    for (const char* name : {"T3", "New"}) {
      EXPECT_EQ(CreateNamed(name), NOX_ERR_STORAGE) << name;
      EXPECT_EQ(db_.errorText, "Function:NoxCreateTable," + damaged) << name;
    }
    // The purge rewrites the directory, so it must refuse as well and leave both the record count
    // and record 1 unchanged.
    EXPECT_EQ(NoxHotSyncClearRec(&db_, true), NOX_ERR_STORAGE);
    EXPECT_EQ(StorageCount(), records);
    EXPECT_EQ(RowBytes(1), bytes);
    WriteRow(1, 0, good);
  }
  // With record 1 restored the listing is right again, so the refused calls did no lasting harm to
  // the tables.
  EXPECT_EQ(List(), (Names{"T1", "T3"}));
}

// Every single-bit flip of the header's two counts and of the directory's entries: the listing
// answers the true tables or 1390, and a create of a live table's name never succeeds.
TEST_P(NoxCatalogTest, NoBitFlipOfTheDirectoryIsListedWronglyOrCreatedOver) {
  const Bytes good = ThreeEntries();
  const std::size_t directory = 2 + U16(good, 2 + NOX_DBHEADER::kDirectoryOffset);
  std::vector<std::size_t> bytes;
  // Covers the bytes from the live-table count up to the table id counter, which is left out.
  for (std::size_t at = 2 + NOX_DBHEADER::kLiveTables; at < 2 + NOX_DBHEADER::kTableIDCounter; ++at) {
    bytes.push_back(at);
  }
  for (std::size_t at = directory; at < good.size(); ++at) bytes.push_back(at);
  // Failures are collected and reported together, so one run names each byte and bit that went
  // wrong.
  std::vector<std::string> wrong;
  for (const std::size_t at : bytes) {
    for (int bit = 0; bit < 8; ++bit) {
      Bytes flipped = good;
      flipped[at] ^= static_cast<std::uint8_t>(1u << bit);
      WriteRow(1, 0, flipped);
      const std::string where = "byte " + std::to_string(at) + " bit " + std::to_string(bit);
      Names names;
      const NOX_ERR listed = NoxListTables(&db_, &names);
      // A flip may go unnoticed only if the listing is still exactly T1 and T3.
      if (listed != NOX_ERR_STORAGE && !(listed == NOX_OK && names == Names{"T1", "T3"})) {
        wrong.push_back(where + ": listed with " + std::to_string(listed));
      }
      // T3 exists, so the creation must end in "table exists" or a storage error. NOX_OK would
      // mean a second table of that name.
      if (const NOX_ERR created = CreateNamed("T3"); created != NOX_ERR_STORAGE && created != NOX_ERR_TABLE_EXISTS) {
        wrong.push_back(where + ": create answered " + std::to_string(created));
      }
      // Restored after each flip, so exactly one bit is wrong at a time.
      WriteRow(1, 0, good);
    }
  }
  std::string text;
  for (const std::string& line : wrong) text += line + "\n";
  EXPECT_TRUE(wrong.empty()) << text;
}

// A record whose row id was damaged into another record's id leaves that id naming two records,
// and nothing tells which of them is the row: the open fails with 1390 and says where, and the
// file opens again once the id is mended.
TEST_P(NoxCatalogTest, ARowIDThatTwoRecordsCarryFailsTheOpen) {
  Create("T");
  for (std::uint16_t id : {1, 2, 3}) Insert("T", id);
  DescPtr desc = Describe("T");
  ASSERT_TRUE(desc);
  std::vector<std::uint16_t> rows;
  for (const NOX_RCDENTRY& entry : Entries(desc->IndexRowID(), desc->RecordCount())) rows.push_back(entry.rowID);
  ASSERT_EQ(rows.size(), 3u);
  const struct {
    const char* what;
    // The id whose record is altered, followed by the id written into that record.
    std::uint16_t rowID;
    std::uint16_t into;
  } cases[] = {
      {"a row into another row's id", rows[2], rows[1]},
      {"the change log into a row's id", desc->LogRowID(), rows[0]},
      {"a row into the change log's id", rows[0], desc->LogRowID()},
      {"the record-id list into the descriptor's id", desc->IndexRowID(), DescRowID("T")},
      {"a row into the header record's id", rows[1], 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Both record numbers are looked up while the ids still differ, because the expected message
    // names them.
    const std::uint16_t record = NoxRowIDToRecord(&db_, c.rowID);
    const std::uint16_t other = NoxRowIDToRecord(&db_, c.into);
    Bytes head(2);
    Put16(&head, 0, c.into);
    // The write still finds the record by its old id. The clash shows only at the next open, hence
    // the close that follows.
    WriteRow(c.rowID, 0, head);
    ASSERT_EQ(NoxCloseDatabase(&db_), NOX_OK);
    EXPECT_EQ(NoxUseDatabase(&db_, false), NOX_ERR_STORAGE);
    // A failed open must not leave a storage handle behind.
    EXPECT_EQ(db_.openDatabase, 0);
    // The message gives the lower record number first, whichever of the two was altered.
    EXPECT_EQ(db_.errorText, "Function:NoxUseDatabase,Records " + std::to_string(std::min(record, other)) + " and " +
                                 std::to_string(std::max(record, other)) + " both carry row id " +
                                 std::to_string(c.into) + ": the database is damaged!");
    // Mended through the storage alone, which an open without the map still serves.
    ASSERT_EQ(NoxUseDatabase(&db_, true), NOX_OK) << db_.errorText;
    // Written by record number, because the row ids cannot be looked up without the map.
    Put16(&head, 0, c.rowID);
    ASSERT_EQ(zpo()->zpoWriteRecord(db_.openDatabase, record, head.data(), 0, 2), ZPO_ERR_NONE);
    ASSERT_EQ(NoxCloseDatabase(&db_), NOX_OK);
    ASSERT_EQ(NoxUseDatabase(&db_, false), NOX_OK) << db_.errorText;
  }
  std::uint16_t count = 0;
  ASSERT_EQ(NoxGetRecordNumofTable(&db_, "T", &count), NOX_OK) << db_.errorText;
  // All three rows are still counted after five rounds of damage and repair.
  EXPECT_EQ(count, 3);
}

TEST_P(NoxCatalogTest, PasswordIsKeptInTheHeaderAndNeverShown) {
  EXPECT_EQ(Password(), "");
  ASSERT_EQ(NoxSetDatabasePassword(&db_, "fourteen-chars"), NOX_OK);
  EXPECT_EQ(Password(), "fourteen-chars");
  // Looks at the header bytes themselves, 2 bytes further on because of the record's row id.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&RowBytes(1)[2 + NOX_DBHEADER::kPassword])), "fourteen-chars");

  // A marker text: refusing a password must leave the earlier error text in place.
  std::strcpy(db_.errorText, "earlier");
  // Fourteen characters is the limit, although the 16-byte field could hold fifteen and a
  // terminator.
  EXPECT_EQ(NoxSetDatabasePassword(&db_, "fifteen-chars!!"), NOX_ERR_PARAM);
  EXPECT_STREQ(db_.errorText, "earlier");
  EXPECT_EQ(Password(), "fourteen-chars");

  ASSERT_EQ(NoxSetDatabasePassword(&db_, "abc"), NOX_OK);
  const Bytes record1 = RowBytes(1);
  // The shorter password is followed by zeros to the end of the field, so nothing of the fourteen
  // characters before it remains.
  EXPECT_EQ(Bytes(record1.begin() + 2 + NOX_DBHEADER::kPassword, record1.begin() + 2 + NOX_DBHEADER::kPassword + 16),
            (Bytes{'a', 'b', 'c', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  ASSERT_EQ(NoxSetDatabasePassword(&db_, nullptr), NOX_OK);
  EXPECT_EQ(Password(), "");

  // A header whose field holds no terminator still gives a terminated text.
  Bytes damaged = RowBytes(1);
  // Fills all 16 bytes, so the reader must stop after 15 characters and add the terminator itself.
  std::memset(&damaged[2 + NOX_DBHEADER::kPassword], 'p', NOX_DBHEADER::kPasswordSize);
  WriteRow(1, 0, damaged);
  EXPECT_EQ(Password(), std::string(15, 'p'));

  NOX_DB closed{};
  closed.environment = &env_;
  EXPECT_EQ(NoxSetDatabasePassword(&closed, "x"), NOX_ERR_PARAM);
  EXPECT_STREQ(closed.errorText, "Function:NoxUseDatabase,Parameter Error!");
}

// The note lies in front of the directory, so each change of its length shifts the entries and the
// header's offset must follow.
TEST_P(NoxCatalogTest, NoteMovesTheDirectory) {
  for (const char* name : {"Food", "Drink", "Meal"}) Create(name);
  const std::size_t bare = RowBytes(1).size();
  struct Case {
    std::string note;
    std::uint16_t stored;
  };
  // The stored length is the text and its terminator, rounded up to an even number: "four" takes 5
  // and is stored as 6, "fifth" takes exactly 6. The order makes the note grow, shrink and grow
  // again.
  const Case cases[] = {{"four", 6}, {"fifth", 6}, {std::string(300, 'l'), 302}, {"ab", 4},
                        {std::string(NOX_MAX_NOTE, 'x'), NOX_MAX_NOTE + 2}};
  for (const Case& c : cases) {
    ASSERT_EQ(NoxSetDatabaseNote(&db_, c.note.c_str()), NOX_OK) << db_.errorText;
    EXPECT_EQ(NoteLength(), c.stored);
    std::string note;
    ASSERT_EQ(NoxGetDatabaseNote(&db_, &note), NOX_OK);
    EXPECT_EQ(note, c.note);
    // The record grows by just the stored length over its size without a note, so nothing of a
    // longer earlier note is left.
    EXPECT_EQ(RowBytes(1).size(), bare + c.stored);
    EXPECT_EQ(List(), (Names{"Food", "Drink", "Meal"}));
  }
  const std::string tooLong(NOX_MAX_NOTE + 1, 'x');
  EXPECT_EQ(NoxSetDatabaseNote(&db_, tooLong.c_str()), NOX_ERR_PARAM);
  EXPECT_STREQ(db_.errorText, "Function:NoxSetDatabaseNote,Notes is Larger than 32K!");
  // The refused note leaves the longest accepted one in place.
  EXPECT_EQ(NoteLength(), NOX_MAX_NOTE + 2);

  // Null removes the note altogether, and the record returns to its bare size.
  ASSERT_EQ(NoxSetDatabaseNote(&db_, nullptr), NOX_OK);
  EXPECT_EQ(NoteLength(), 0);
  EXPECT_EQ(RowBytes(1).size(), bare);
  EXPECT_EQ(List(), (Names{"Food", "Drink", "Meal"}));
  // Adds an entry after the directory has moved back, which works only if the header's offset was
  // updated.
  Create("Plan");
  EXPECT_EQ(List(), (Names{"Food", "Drink", "Meal", "Plan"}));
  EXPECT_EQ(NoxSetDatabaseNote(&db_, ""), NOX_OK);

  // The note survives a reopen, and so does the directory behind it.
  ASSERT_EQ(NoxSetDatabaseNote(&db_, "kept"), NOX_OK);
  ASSERT_EQ(NoxCloseDatabase(&db_), NOX_OK);
  ASSERT_EQ(NoxUseDatabase(&db_, false), NOX_OK);
  std::string note;
  ASSERT_EQ(NoxGetDatabaseNote(&db_, &note), NOX_OK);
  EXPECT_EQ(note, "kept");
  EXPECT_EQ(List(), (Names{"Food", "Drink", "Meal", "Plan"}));

  std::uint16_t length = 0;
  EXPECT_EQ(NoxGetDatabaseNoteLength(&db_, nullptr), NOX_ERR_PARAM);
  NOX_DB closed{};
  closed.environment = &env_;
  EXPECT_EQ(NoxGetDatabaseNoteLength(&closed, &length), NOX_ERR_PARAM);
  EXPECT_STREQ(closed.errorText, "Function:NoxGetDatabaseNoteLength,Parameter Error!");
  EXPECT_EQ(NoxSetDatabaseNote(&closed, "x"), NOX_ERR_PARAM);
  EXPECT_STREQ(closed.errorText, "Function:NoxSetDatabaseNote,Parameter Error!");
}

TEST_P(NoxCatalogTest, HotSyncPurgeLeavesEverythingClean) {
  for (const char* name : {"Food", "Drink", "Meal"}) Create(name);
  for (std::uint16_t id = 1; id <= 3; ++id) Insert("Food", id);
  Insert("Meal", 1);
  Insert("Drink", 1);
  DescPtr food = Describe("Food");
  const std::vector<NOX_RCDENTRY> list = Entries(food->IndexRowID(), 3);
  // Removes the second of Food's three rows, which leaves two rows for the checks after the purge.
  ASSERT_EQ(NoxRemoveTableRows(&db_, food.get(), {list[1].rowID}, nullptr, nullptr), NOX_OK);
  ASSERT_EQ(NoxDropTable(&db_, "Drink"), NOX_OK);
  // A deletion marker and an empty record left by someone else, and a record of a row id that
  // was flagged deleted while still mapped.
  std::uint16_t marker = 0;
  std::uint16_t empty = 0;
  ASSERT_EQ(zpo()->zpoNewRecord(db_.openDatabase, &marker, 8, 1), ZPO_ERR_NONE);
  ASSERT_EQ(zpo()->zpoDeleteRecord(db_.openDatabase, marker), ZPO_ERR_NONE);
  ASSERT_EQ(zpo()->zpoNewRecord(db_.openDatabase, &empty, 0, 1), ZPO_ERR_NONE);
  const std::uint16_t stray = NewRow(6);
  const std::uint16_t strayRecord = NoxRowIDToRecord(&db_, stray);
  // The map still leads to this record, so the purge has to drop the mapping along with the
  // record.
  ASSERT_EQ(zpo()->zpoSetRecordAttr(db_.openDatabase, strayRecord, ZPO_ATTR_DELETED | ZPO_ATTR_MODIFIED), ZPO_ERR_NONE);

  ASSERT_EQ(NoxHotSyncClearRec(&db_, false), NOX_OK) << db_.errorText;
  EXPECT_EQ(List(), (Names{"Food", "Meal"}));
  // The dropped Drink no longer has an entry, so both ways of counting now give 2.
  EXPECT_EQ(Count(NoxGetTableDetailNums), 2);
  // Record 1 must be exactly the row id, the header and two entries, with no room kept for the
  // dropped one.
  EXPECT_EQ(RowBytes(1).size(), 2u + NOX_DBHEADER::kSize + 2 * NOX_SCHEMAENTRY::kSize);
  EXPECT_EQ(NoxRowIDToRecord(&db_, stray), 0) << "the map follows the removed records";
  for (const char* table : {"Food", "Meal"}) {
    DescPtr desc = Describe(table);
    // The change log is made anew from the record-id list: the same rows in the same order, all
    // flags 0, and no entry for the removed row.
    EXPECT_EQ(desc->LogCount(), desc->RecordCount()) << table;
    const std::vector<NOX_RCDENTRY> log = Entries(desc->LogRowID(), desc->LogCount());
    const std::vector<NOX_RCDENTRY> rows = Entries(desc->IndexRowID(), desc->RecordCount());
    ASSERT_EQ(log.size(), rows.size());
    for (std::size_t i = 0; i < log.size(); ++i) {
      EXPECT_EQ(log[i].rowID, rows[i].rowID);
      EXPECT_EQ(log[i].flags, 0);
    }
  }

  // Every stored record is live and unmarked, before and after a reopen.
  const auto expectClean = [&] {
    std::uint16_t count = 0;
    ASSERT_EQ(zpo()->zpoGetRecordCount(db_.openDatabase, &count), ZPO_ERR_NONE);
    std::uint16_t seen = 0;
    // Tries record numbers one by one and passes over unused ones, so it also sees records that no
    // table refers to.
    for (std::uint16_t r = 1; r <= 2000; ++r) {
      std::uint16_t attr = 0;
      if (zpo()->zpoGetRecordAttr(db_.openDatabase, r, &attr) != ZPO_ERR_NONE) continue;
      ++seen;
      EXPECT_EQ(attr & (ZPO_ATTR_DELETED | ZPO_ATTR_MODIFIED), 0) << "record " << r;
    }
    if (kind() != NOX_KIND_MEMORY) {
      EXPECT_EQ(seen, count);
    }
  };
  expectClean();
  // The count kept in the handle must agree with the storage after records were removed.
  EXPECT_EQ(db_.recordCount, StorageCount());
  ASSERT_EQ(NoxCloseDatabase(&db_), NOX_OK);
  ASSERT_EQ(NoxUseDatabase(&db_, false), NOX_OK);
  expectClean();
  EXPECT_EQ(List(), (Names{"Food", "Meal"}));
  DescPtr desc = Describe("Food");
  EXPECT_EQ(desc->RecordCount(), 2);
}

// A drop and the purge free many records at once: each changes the file's length once, however
// many records it takes out, and leaves the other table whole.
TEST_P(NoxCatalogTest, DropAndPurgeChangeTheFilesLengthOnce) {
  // Leaves the test at once, since the length counter below works on a file path.
  if (kind() == NOX_KIND_MEMORY) GTEST_SKIP() << "a memory database has no file";
  const struct {
    const char* what;
    std::function<NOX_ERR()> run;
  } statements[] = {
      {"drop", [&] { return NoxDropTable(&db_, "Food"); }},
      {"purge", [&] { return NoxHotSyncClearRec(&db_, false); }},
  };
  for (const auto& statement : statements) {
    SCOPED_TRACE(statement.what);
    Create("Food");
    Create("Meal");
    // Rows of both tables interleave, so that the freed blocks lie all over the file.
    for (std::uint16_t id = 1; id <= 60; ++id) {
      Insert("Food", id);
      if (id % 3 == 0) Insert("Meal", id);
    }
    DescPtr food = Describe("Food");
    std::vector<std::uint16_t> rows;
    for (const NOX_RCDENTRY& entry : Entries(food->IndexRowID(), food->RecordCount())) {
      // Keeps only rows whose id is a multiple of 4, so the removed ones are spread among those
      // that stay.
      if (entry.rowID % 4 != 0) rows.push_back(entry.rowID);
    }
    ASSERT_EQ(NoxRemoveTableRows(&db_, food.get(), rows, nullptr, nullptr), NOX_OK) << db_.errorText;
    const std::uint16_t recordsBefore = StorageCount();
    // Counting begins right before the statement and ends right after it, so the inserts and
    // removals above are not included.
    win::CountLengthChanges(db_.path);
    ASSERT_EQ(statement.run(), NOX_OK) << db_.errorText;
    const unsigned changes = win::LengthChangesCounted();
    win::StopCountingLengthChanges();
    EXPECT_EQ(changes, 1u);
    // Shows that the single length change really covered many records, more than 30 of them.
    EXPECT_LT(StorageCount(), recordsBefore - 30);
    ASSERT_EQ(NoxCloseDatabase(&db_), NOX_OK);
    ASSERT_EQ(NoxUseDatabase(&db_, false), NOX_OK) << db_.errorText;
    // Meal got a row for each multiple of 3 up to 60, which makes 20.
    EXPECT_EQ(Describe("Meal")->RecordCount(), 20);
    // Clears away what this round left, so that the next one can create both tables again.
    for (const std::string& table : List()) ASSERT_EQ(NoxDropTable(&db_, table.c_str()), NOX_OK);
    ASSERT_EQ(NoxHotSyncClearRec(&db_, false), NOX_OK) << db_.errorText;
  }
}

TEST_P(NoxCatalogTest, DirectoryOnlyPurgeLeavesTheRecordMarks) {
  Create("Food");
  Create("Drink");
  Insert("Food", 1);
  ASSERT_EQ(NoxDropTable(&db_, "Food"), NOX_OK);
  // With true only the directory is tidied: the dropped Food loses its entry, but modified marks
  // stay on the records.
  ASSERT_EQ(NoxHotSyncClearRec(&db_, true), NOX_OK) << db_.errorText;
  EXPECT_EQ(List(), Names{"Drink"});
  EXPECT_EQ(Count(NoxGetTableDetailNums), 1);
  // The full purge would have taken this mark off Drink's descriptor record.
  EXPECT_NE(Attr(NoxRowIDToRecord(&db_, DescRowID("Drink"))) & ZPO_ATTR_MODIFIED, 0);

  NOX_DB closed{};
  closed.environment = &env_;
  EXPECT_EQ(NoxHotSyncClearRec(&closed, false), NOX_ERR_PARAM);
}

TEST_P(NoxCatalogTest, RemovingOneRowFromATable) {
  Create("Food");
  for (std::uint16_t id = 1; id <= 3; ++id) Insert("Food", id);
  DescPtr desc = Describe("Food");
  const std::vector<NOX_RCDENTRY> list = Entries(desc->IndexRowID(), 3);
  const Bytes before = RowBytes(DescRowID("Food"));

  // A row id that the table does not list is no error, and the descriptor must stay the same byte
  // for byte.
  EXPECT_EQ(NoxRemoveRcdID(&db_, "Food", 999), NOX_OK);
  EXPECT_EQ(RowBytes(DescRowID("Food")), before);
  // The row exists in Food, but the table named here does not exist, so the call fails.
  EXPECT_EQ(NoxRemoveRcdID(&db_, "Drink", list[0].rowID), NOX_ERR_NOT_FOUND);

  ASSERT_EQ(NoxRemoveRcdID(&db_, "[Food]", list[1].rowID), NOX_OK) << db_.errorText;
  // Read again, because the copy fetched earlier still counts three rows.
  desc = Describe("Food");
  EXPECT_EQ(desc->RecordCount(), 2);
  const std::vector<NOX_RCDENTRY> rows = Entries(desc->IndexRowID(), 2);
  EXPECT_EQ(rows[0].rowID, list[0].rowID);
  EXPECT_EQ(rows[1].rowID, list[2].rowID);
  // The log keeps its three entries and flags the middle one as deleted, while the record-id list
  // closes the gap.
  EXPECT_EQ(Entries(desc->LogRowID(), 3)[1].flags, NOX_ATTR_DELETED);
  EXPECT_NE(NoxRowIDToRecord(&db_, list[1].rowID), 0) << "the record stays until the purge";

  // A row without a change-log entry leaves the log and the stamps alone.
  Bytes log = RowBytes(desc->LogRowID());
  // Entries are 4 bytes, so offset 8 behind the row id is the third entry. Zeroing its row id
  // leaves the last row without a log entry.
  Put16(&log, 2 + 8, 0);
  WriteRow(desc->LogRowID(), 0, log);
  // Sets the table's stamp to 5 and the handle's to 6, so that a change to either would be seen.
  desc->SetStamp(5);
  ASSERT_EQ(NoxWriteTableHeader(&db_, DescRowID("Food"), desc.get()), NOX_OK);
  db_.changeStamp = 6;
  ASSERT_EQ(NoxRemoveRcdID(&db_, "Food", list[2].rowID), NOX_OK) << db_.errorText;
  desc = Describe("Food");
  // The row still leaves the record-id list, and only the log and both stamps stay untouched.
  EXPECT_EQ(desc->RecordCount(), 1);
  EXPECT_EQ(desc->Stamp(), 5u);
  EXPECT_EQ(db_.changeStamp, 6u);
  EXPECT_EQ(RowBytes(desc->LogRowID()), log);
}

// TEST_P bodies run only for an instantiated suite, so the tests above depend on this line.
TV_SCHEMA_TEST_SUITE(NoxCatalogTest);

}  // namespace

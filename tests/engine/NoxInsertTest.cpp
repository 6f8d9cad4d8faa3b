/*
 * Inserts rows into small tables through NoxInsert and NoxInsertOrUpdate, then checks the answer
 * code and what the database holds afterwards. The stored side is read back in two ways: as raw
 * record bytes for the row, the list and the log, and as field values in list order through
 * Column. Rows are also updated and removed, because generated keys depend on what happened to
 * earlier ones. Some tests edit a descriptor and write it back as the table's header, to reach a
 * state that plain inserts would not produce. A descriptor is a snapshot, so the tests describe
 * the table again after a change before they rely on its counts.
 */
#include "tests/engine/NoxInsertTestFixture.h"

namespace tv::test {
namespace {

class NoxInsertTest : public RowTest {};
TV_SCHEMA_TEST_SUITE(NoxInsertTest);

TEST_P(NoxInsertTest, FirstInsertsMakeTheListAndLogAndStoreTheRecord) {
  Create("T",
         {{"ID", NOX_UINT16, 0, 1}, {"Name", NOX_CHAR, 10}, {"Note", NOX_VARCHAR}, {"Unit", NOX_CHAR, 6, 0, 0, "g"}});
  ASSERT_EQ(Insert("T", {Fld16(0, 5), FldText(1, NOX_CHAR, "Apple"), FldText(2, NOX_VARCHAR, "crisp")}), NOX_OK)
      << db_.errorText;
  const std::uint16_t first = db_.lastRowID;
  DescPtr desc = Describe("T");
  EXPECT_EQ(desc->RecordCount(), 1);
  EXPECT_EQ(desc->LogCount(), 1);
  EXPECT_EQ(desc->Stamp(), db_.changeStamp);
  EXPECT_NE(desc->Stamp(), 0u);

  // List {own row id, row id, 0} and log {own row id, row id, 0x40, padding}, in the file's order.
  Bytes list = RowBytes(desc->IndexRowID());
  Bytes log = RowBytes(desc->LogRowID());
  // Two bytes of own row id and four for each entry give 2 + 4 * 1 = 6. The first log is two bytes
  // longer than that, its padding.
  ASSERT_EQ(list.size(), 6u);
  ASSERT_EQ(log.size(), 8u);
  EXPECT_EQ(U16(list, 0), desc->IndexRowID());
  EXPECT_EQ(U16(list, 2), first);
  EXPECT_EQ(U16(list, 4), 0);
  EXPECT_EQ(U16(log, 2), first);
  EXPECT_EQ(U16(log, 4), NOX_ATTR_MODIFIED);
  // U16 reads in the file's own order and so cannot show which order that is. This looks at the
  // raw low byte: offset 3 when the high byte comes first, offset 2 otherwise.
  EXPECT_EQ(list[handheld() ? 3 : 2], first & 0xFF) << "big-endian only in handheld order";

  // Data record: row id, bitmap, fixed area, the varchar text of 5 characters in 6 bytes, and 2.
  Bytes row = RowBytes(first);
  EXPECT_EQ(row.size(), 2u + desc->DataSize() + 6u + 2u);
  EXPECT_EQ(U16(row, 0), first);
  EXPECT_EQ(Number(first, desc.get(), 0), 5);
  EXPECT_EQ(Text(first, desc.get(), 1), "Apple");
  EXPECT_EQ(Text(first, desc.get(), 2), "crisp");
  EXPECT_EQ(Text(first, desc.get(), 3), "g") << "a missing field takes its default";

  // Key 3 arrives after key 5, so list order and insertion order differ and the checks below can
  // tell them apart.
  ASSERT_EQ(Insert("T", {Fld16(0, 3), FldText(1, NOX_CHAR, "Pear")}), NOX_OK) << db_.errorText;
  desc = Describe("T");
  // Two entries make 2 + 4 * 2 = 10 bytes in both records. The log had 8, so its second entry took
  // up the padding and grew it by only two.
  EXPECT_EQ(RowBytes(desc->IndexRowID()).size(), 10u);
  EXPECT_EQ(RowBytes(desc->LogRowID()).size(), 10u);
  EXPECT_EQ(Column("T", 0), (std::vector<long>{3, 5})) << "key order";
  EXPECT_EQ(Log("T")[1].rowID, db_.lastRowID) << "the log keeps insertion order";
  EXPECT_EQ(Text(db_.lastRowID, desc.get(), 2), "<null>");

  // A table whose header counts no key fields appends.
  desc->SetKeyCount(0);
  // The descriptor was fetched again after the second insert, so the header written here still
  // counts both rows. Key 1 would stand first in key order, yet it ends up last.
  WriteHeader("T", *desc);
  ASSERT_EQ(Insert("T", {Fld16(0, 1)}), NOX_OK) << db_.errorText;
  EXPECT_EQ(Column("T", 0), (std::vector<long>{3, 5, 1}));
}

TEST_P(NoxInsertTest, RefusalsAnswerTheirCodeAndMessageAndChangeNothing) {
  Create("T", {{"ID", NOX_UINT16, 0, 1},
               {"Name", NOX_CHAR, 10},
               {"Must", NOX_UINT16, 0, 0, NOX_KEYOPT_NOTNULL},
               {"Note", NOX_VARCHAR}});
  // The value itself is fine for field 0; only its type code is replaced, so the type check alone
  // can refuse it.
  NOX_FLDVALUE badType = Fld16(0, 1);
  badType.value.type = 250;
  // Each case gives a label, the values, the expected code and the expected message. Most cases
  // supply field 2, the not-null one, so that its absence cannot be the cause of the refusal. The
  // field order case leaves it out and still gets the order error, which shows that the order is
  // checked before missing values. Orders run from 0 to 3 here, so 4 is the first one out of
  // range.
  ExpectRefusals(
      [&](Values* v) { return NoxInsert(&db_, "T", v->data(), static_cast<int>(v->size())); },
      {
          {"type code", {badType, Fld16(2, 1)}, NOX_ERR_TYPE, "Function:NoxInsert, one of Data Type is Error!"},
          {"field order",
           {Fld16(0, 1), Fld16(4, 1)},
           NOX_ERR_PARAM,
           "Function:NoxInsert,one of Field Order is out of range"},
          {"mismatch",
           {FldText(0, NOX_CHAR, "x"), Fld16(2, 1)},
           NOX_ERR_TYPE,
           "Function:NoxInsert,One of Data Type is mismatch with the table definition!"},
          {"text missing",
           {Fld16(0, 1), Fld16(2, 1), FldText(3, NOX_VARCHAR, nullptr)},
           NOX_ERR_PARAM,
           "Function:NoxInsert,One of Char Data Value is NULL!"},
          {"char(10) takes 9",
           {Fld16(0, 1), Fld16(2, 1), FldText(1, NOX_CHAR, "0123456789")},
           NOX_ERR_TEXT_TOO_LONG,
           "Function:NoxInsert,One of Char Data Value is too long!"},
          {"not null",
           {Fld16(0, 1)},
           NOX_ERR_NO_VALUE,
           "Function:NoxInsert,One of field is 'not null', but no give the value!"},
          {"plain key (not null once created)",
           {Fld16(2, 1)},
           NOX_ERR_NO_VALUE,
           "Function:NoxInsert,One of field is 'not null', but no give the value!"},
      });
  EXPECT_EQ(NoxInsert(&db_, "T", nullptr, 1), NOX_ERR_PARAM);
  EXPECT_STREQ(db_.errorText, "Function:NoxInsert,One of parameters is  NULL!");
  // Without a database there is nowhere to put a message, so only the code can be checked.
  EXPECT_EQ(NoxInsert(nullptr, "T", nullptr, 1), NOX_ERR_PARAM);
  EXPECT_EQ(Describe("T")->RecordCount(), 0);
  // Still 0: the refused inserts did not even create the list record, which the first successful
  // insert makes.
  EXPECT_EQ(Describe("T")->IndexRowID(), 0);

  // A not-null field given as an explicit null passes and is stored null; 9 characters fit.
  ASSERT_EQ(Insert("T", {Fld16(0, 1), FldNull(2), FldText(1, NOX_CHAR, "012345678")}), NOX_OK) << db_.errorText;
  DescPtr desc = Describe("T");
  // Number answers -1 for a null, so this tells a stored null from a stored 0.
  EXPECT_EQ(Number(db_.lastRowID, desc.get(), 2), -1);
  EXPECT_EQ(Text(db_.lastRowID, desc.get(), 1), "012345678");
}

TEST_P(NoxInsertTest, TheFirstValueForAFieldCounts) {
  Create("T", {{"ID", NOX_UINT16, 0, 1}, {"Name", NOX_CHAR, 10}});
  // Field 0 is given as 3 and then 4, field 1 as two texts. The later values are ignored without
  // an error, and the row is stored under key 3.
  ASSERT_EQ(Insert("T", {Fld16(0, 3), FldText(1, NOX_CHAR, "first"), FldText(1, NOX_CHAR, "second"), Fld16(0, 4)}),
            NOX_OK);
  DescPtr desc = Describe("T");
  EXPECT_EQ(Number(db_.lastRowID, desc.get(), 0), 3);
  EXPECT_EQ(Text(db_.lastRowID, desc.get(), 1), "first");
}

TEST_P(NoxInsertTest, LargeValuesStartEmptyAndBelongToTheirRecord) {
  Create("B", {{"ID", NOX_UINT16, 0, 1}, {"Pic", NOX_IMAGE}});
  NOX_BLOBDESC given;
  // A length and a first chunk that the new record does not own. If the insert took them over, the
  // field would point at a chain belonging to something else.
  given.setU32(NOX_BLOBDESC::kLength, 999);
  given.setU16(NOX_BLOBDESC::kFirstChunk, 77);
  NOX_FLDVALUE pic = Fld(1, NOX_IMAGE);
  pic.value.v.data = given.bytes.data();
  ASSERT_EQ(Insert("B", {Fld16(0, 1), pic}), NOX_OK) << db_.errorText;
  const std::uint16_t row = db_.lastRowID;
  DescPtr desc = Describe("B");
  // Reads the field back from the stored record on each call. The descriptor bytes are copied out
  // before NoxFreeValueText, since the value's buffer must not be used after it is released.
  auto stored = [&] {
    NOX_VALUE v{};
    GetRcdFldValue(&db_, row, desc.get(), 1, &v);
    NOX_BLOBDESC out;
    if (!v.isNull && v.v.data) std::memcpy(out.bytes.data(), v.v.data, NOX_BLOBDESC::kSize);
    NoxFreeValueText(&v);
    return out;
  };
  NOX_BLOBDESC blob = stored();
  EXPECT_EQ(blob.u16(NOX_BLOBDESC::kVersion), NOX_BLOBDESC::kInitialVersion);
  EXPECT_EQ(blob.bytes[NOX_BLOBDESC::kKind], NOX_IMAGE);
  EXPECT_EQ(blob.u16(NOX_BLOBDESC::kFieldOffset), desc->fields[1].RecordOffset());
  EXPECT_EQ(blob.u16(NOX_BLOBDESC::kOwnerRowID), row);
  EXPECT_EQ(blob.u32(NOX_BLOBDESC::kLength), 0u) << "whatever the list held";

  // An update stores a copy owned by the record, without the chain the source named.
  Values update = {pic};
  // The source still carries length 999 and first chunk 77, so the zeros checked below come from
  // the update itself and not from the source.
  ASSERT_EQ(NoxUpdate(&db_, "B", nullptr, update.data(), 1), NOX_OK) << db_.errorText;
  blob = stored();
  EXPECT_EQ(blob.u16(NOX_BLOBDESC::kOwnerRowID), row);
  EXPECT_EQ(blob.u32(NOX_BLOBDESC::kLength), 0u);
  EXPECT_EQ(blob.u16(NOX_BLOBDESC::kFirstChunk), 0);
}

TEST_P(NoxInsertTest, TheFifteenThousandthRecordIsTheLast) {
  // A database with room for that many records.
  ASSERT_EQ(NoxCloseDatabase(&db_), NOX_OK);
  // A memory database has to be dropped as well as closed before it is created again with the new
  // sizes.
  if (kind() == NOX_KIND_MEMORY) {
    ASSERT_EQ(NoxDropDatabase(&db_), NOX_OK);
  }
  const NOX_DBSIZES sizes{0x4000, 0x4000, 128};
  ASSERT_EQ(NoxCreateDatabase(&db_, &sizes), NOX_OK) << db_.errorText;
  ASSERT_EQ(NoxUseDatabase(&db_, false), NOX_OK) << db_.errorText;
  Create("T", {{"ID", NOX_UINT16, 0, 1, NOX_KEYOPT_AUTOINC}});
  // A list that already names 14,999 records, each a row of the table whose key is 1 to 14,999.
  DescPtr desc = Describe("T");
  // The counter matches the highest key written below, 14,999, so the next generated key is 15,000
  // and collides with nothing.
  desc->SetAutoCounter(NOX_MAX_TABLE_RECORDS - 1);
  const std::uint16_t count = NOX_MAX_TABLE_RECORDS - 1;
  // 2 + 4 * 14,999 = 59,998 bytes, which still fits the 16-bit record size. The second half of
  // each entry stays zero.
  Bytes entries(2 + 4 * count, 0);
  Bytes row(2 + desc->DataSize(), 0);
  std::uint16_t record = 0;
  for (std::uint16_t i = 0; i < count; ++i) {
    // Each new record is looked for behind the last one, so that making them takes no search.
    ASSERT_EQ(zpo()->zpoNewRecord(db_.openDatabase, &record, static_cast<std::uint16_t>(row.size()), record + 1u),
              ZPO_ERR_NONE);
    // The field's offset counts from behind the row id, hence the 2 added to it. One row buffer
    // serves every record, with only the key changed.
    Put16(&row, 2 + desc->fields[0].RecordOffset(), static_cast<std::uint16_t>(i + 1));
    ASSERT_EQ(zpo()->zpoWriteRecord(db_.openDatabase, record, row.data(), 0, static_cast<std::uint16_t>(row.size())),
              ZPO_ERR_NONE);
    // NoxAddRowID gets a copy because it may change what it is handed, while record must stay as
    // it is: the next search starts at record + 1.
    std::uint16_t rowID = record;
    ASSERT_EQ(NoxAddRowID(&db_, &rowID), NOX_OK);
    Put16(&entries, 2 + 4 * i, rowID);
  }
  // The list record has to exist before its own row id can be put into its first two bytes, so it
  // is created first and written afterwards.
  const std::uint16_t list = NewRow(static_cast<std::uint16_t>(entries.size()));
  Put16(&entries, 0, list);
  WriteRow(list, 0, entries);
  desc->SetIndexRowID(list);
  desc->SetRecordCount(count);
  // The list row id and the record count go into the header together. A count that disagrees with
  // the list would make the table count as damaged.
  WriteHeader("T", *desc);

  // An empty value list is refused even though the key could be generated; an explicit null for
  // the key is what asks for one.
  ASSERT_EQ(Insert("T", {}), NOX_ERR_PARAM);
  ASSERT_EQ(Insert("T", {FldNull(0)}), NOX_OK) << db_.errorText;
  EXPECT_EQ(Describe("T")->RecordCount(), NOX_MAX_TABLE_RECORDS);
  EXPECT_EQ(List("T").back().rowID, db_.lastRowID);
  // Taken while the table is full, to show that the refused insert leaves no stray record in
  // storage.
  const std::uint16_t before = StorageCount();
  EXPECT_EQ(Insert("T", {FldNull(0)}), NOX_ERR_TOO_MANY_RECORDS);
  EXPECT_STREQ(db_.errorText, "Function:NoxInsert, Too many records in this table!");
  EXPECT_EQ(Describe("T")->RecordCount(), NOX_MAX_TABLE_RECORDS);
  EXPECT_EQ(StorageCount(), before);
}

TEST_P(NoxInsertTest, ReusedKeysFillTheFirstGapAndRestartAtOneWhenEmpty) {
  Create("R", {{"ID", NOX_UINT16, 0, 1, NOX_KEYOPT_REUSE}, {"Name", NOX_CHAR, 8}});
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Insert("R", {FldText(1, NOX_CHAR, "x")}), NOX_OK) << db_.errorText;
  EXPECT_EQ(Column("R", 0), (std::vector<long>{1, 2, 3}));
  DescPtr desc = Describe("R");
  // Removal goes by row id and not by key, so the row of key 2 is looked up first.
  ASSERT_EQ(NoxRemoveTableRows(&db_, desc.get(), {RowOfKey("R", 2)}, nullptr, nullptr), NOX_OK);
  ASSERT_EQ(Insert("R", {FldText(1, NOX_CHAR, "y")}), NOX_OK);
  EXPECT_EQ(Column("R", 0), (std::vector<long>{1, 2, 3})) << "2 is reused between 1 and 3";
  // Keys 1, 2 and 3 are all taken, so the given 2 becomes the first free key, 4.
  ASSERT_EQ(Insert("R", {Fld16(0, 2)}), NOX_OK) << "a taken key is replaced without an error";
  EXPECT_EQ(Column("R", 0), (std::vector<long>{1, 2, 3, 4}));

  desc = Describe("R");
  std::vector<std::uint16_t> all;
  // The row ids are collected before the removal, which changes the list they are read from.
  for (const NOX_RCDENTRY& e : List("R")) all.push_back(e.rowID);
  ASSERT_EQ(NoxRemoveTableRows(&db_, desc.get(), all, nullptr, nullptr), NOX_OK);
  ASSERT_EQ(Insert("R", {FldText(1, NOX_CHAR, "z")}), NOX_OK);
  EXPECT_EQ(Column("R", 0), (std::vector<long>{1}));
}

TEST_P(NoxInsertTest, AutoIncreaseKeysNeverFallBelowAStoredOne) {
  Create("A", {{"ID", NOX_INT32, 0, 1, NOX_KEYOPT_AUTOINC}});
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Insert("A", {FldNull(0)}), NOX_OK) << db_.errorText;
  EXPECT_EQ(Column("A", 0), (std::vector<long>{1, 2, 3}));
  EXPECT_EQ(Describe("A")->AutoCounter(), 3u);

  DescPtr desc = Describe("A");
  std::vector<std::uint16_t> all;
  for (const NOX_RCDENTRY& e : List("A")) all.push_back(e.rowID);
  ASSERT_EQ(NoxRemoveTableRows(&db_, desc.get(), all, nullptr, nullptr), NOX_OK);
  ASSERT_EQ(Insert("A", {FldNull(0)}), NOX_OK);
  EXPECT_EQ(Column("A", 0), (std::vector<long>{4})) << "the counter outlives the records";

  // The counter stands at 4 and key 4 is stored, so the row gets 5.
  ASSERT_EQ(Insert("A", {Fld32(0, 4)}), NOX_OK) << "a taken key is replaced by a generated one";
  ASSERT_EQ(Insert("A", {Fld32(0, 20)}), NOX_OK);
  EXPECT_EQ(Describe("A")->AutoCounter(), 20u) << "a given key above the counter carries it";
  // Key 10 is free and below the counter of 20, so it is kept and the counter stays. The null that
  // follows gets 21, not 11.
  ASSERT_EQ(Insert("A", {Fld32(0, 10)}), NOX_OK);
  ASSERT_EQ(Insert("A", {FldNull(0)}), NOX_OK);
  EXPECT_EQ(Column("A", 0), (std::vector<long>{4, 5, 10, 20, 21}));
}

TEST_P(NoxInsertTest, UpdatedAutoIncreaseKeysCarryTheCounterAndGeneratedKeysNeverCollide) {
  Create("A", {{"ID", NOX_INT32, 0, 1, NOX_KEYOPT_AUTOINC}, {"Name", NOX_CHAR, 8}});
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Insert("A", {FldText(1, NOX_CHAR, "x")}), NOX_OK) << db_.errorText;
  // Both updates move a key above the counter: the one by where clause and the one by row id.
  NOX_FLDVALUE five = Fld32(0, 5);
  ASSERT_EQ(NoxUpdate(&db_, "A", nullptr, &five, 1), NOX_ERR_KEY_CONFLICT) << "three rows cannot share one key";
  // Moves key 2 to 5 while the counter is 3. Had the counter stayed there, later inserts would run
  // into the stored 5.
  ASSERT_EQ(NoxUpdateARecord(&db_, "A", RowOfKey("A", 2), &five, 1), NOX_OK) << db_.errorText;
  EXPECT_EQ(Describe("A")->AutoCounter(), 5u);
  NOX_FLDVALUE nine = Fld32(0, 9);
  NOX_WHERE all{.mode = NOX_WHERE_ALL};
  ASSERT_EQ(NoxDelete(&db_, "A", nullptr), NOX_OK);
  // The counter of 5 survives the delete, so these two rows get 6 and 7.
  for (int i = 0; i < 2; ++i) ASSERT_EQ(Insert("A", {FldText(1, NOX_CHAR, "y")}), NOX_OK) << db_.errorText;
  EXPECT_EQ(Column("A", 0), (std::vector<long>{6, 7}));
  ASSERT_EQ(NoxUpdateARecord(&db_, "A", RowOfKey("A", 7), &nine, 1), NOX_OK) << db_.errorText;
  EXPECT_EQ(Describe("A")->AutoCounter(), 9u);
  NOX_FLDVALUE twelve = Fld32(0, 12);
  // Two rows, 6 and 9, would both become 12. The same update succeeds below once a single row is
  // left.
  ASSERT_EQ(NoxUpdate(&db_, "A", &all, &twelve, 1), NOX_ERR_KEY_CONFLICT);
  ASSERT_EQ(NoxDelete(&db_, "A", nullptr), NOX_OK);
  ASSERT_EQ(Insert("A", {FldText(1, NOX_CHAR, "z")}), NOX_OK);
  ASSERT_EQ(NoxUpdate(&db_, "A", &all, &twelve, 1), NOX_OK) << db_.errorText;
  EXPECT_EQ(Describe("A")->AutoCounter(), 12u) << "an update by where clause carries the counter too";
  ASSERT_EQ(Insert("A", {FldText(1, NOX_CHAR, "w")}), NOX_OK);
  EXPECT_EQ(Column("A", 0), (std::vector<long>{12, 13}));

  // A file whose keys already stand above its counter (written before updates carried it): the
  // generated key skips every taken one and keeps the list in key order.
  DescPtr desc = Describe("A");
  // From 11 the next keys would be 12 and 13, both stored, so the insert has to go on to 14.
  desc->SetAutoCounter(11);
  WriteHeader("A", *desc);
  ASSERT_EQ(Insert("A", {FldText(1, NOX_CHAR, "v")}), NOX_OK) << db_.errorText;
  EXPECT_EQ(Column("A", 0), (std::vector<long>{12, 13, 14}));
  desc = Describe("A");
  EXPECT_EQ(desc->AutoCounter(), 14u);
  // From 9 the next key, 10, is free although higher keys are stored. Appending it would break the
  // key order, so it must be placed by value.
  desc->SetAutoCounter(9);
  WriteHeader("A", *desc);
  ASSERT_EQ(Insert("A", {FldText(1, NOX_CHAR, "u")}), NOX_OK) << db_.errorText;
  EXPECT_EQ(Column("A", 0), (std::vector<long>{10, 12, 13, 14})) << "a free key below the stored ones is placed first";
}

TEST_P(NoxInsertTest, AGivenGeneratedKeyIsPlacedByItsValue) {
  Create("A", {{"ID", NOX_UINT16, 0, 1, NOX_KEYOPT_AUTOINC}});
  // These keys carry the counter to 10, so the 5 given next lies below it. It is free and must be
  // kept, between 2 and 10.
  for (std::uint16_t key : {1, 2, 10}) ASSERT_EQ(Insert("A", {Fld16(0, key)}), NOX_OK) << db_.errorText;
  ASSERT_EQ(Insert("A", {Fld16(0, 5)}), NOX_OK);
  EXPECT_EQ(Column("A", 0), (std::vector<long>{1, 2, 5, 10}));
}

TEST_P(NoxInsertTest, CompositePlainKeysStayOrderedAndRefuseRepeats) {
  Create("K", {{"A", NOX_UINT16, 0, 1}, {"B", NOX_CHAR, 6, 2}});
  // Out of order on purpose. The two rows with A = 1 arrive as b and then a, so only a comparison
  // of the second key field puts a first.
  const std::vector<std::pair<std::uint16_t, const char*>> rows = {{3, "c"}, {1, "b"}, {2, "a"}, {1, "a"}, {4, "a"}};
  for (auto [a, b] : rows) ASSERT_EQ(Insert("K", {Fld16(0, a), FldText(1, NOX_CHAR, b)}), NOX_OK) << db_.errorText;
  EXPECT_EQ(Column("K", 0), (std::vector<long>{1, 1, 2, 3, 4}));
  DescPtr desc = Describe("K");
  EXPECT_EQ(Text(List("K")[0].rowID, desc.get(), 1), "a");

  // The repeats match the first, a middle and the last entry of the ordered list, so a search that
  // misses either end would be noticed.
  for (auto [a, b] : std::vector<std::pair<std::uint16_t, const char*>>{{1, "a"}, {2, "a"}, {4, "a"}}) {
    EXPECT_EQ(Insert("K", {Fld16(0, a), FldText(1, NOX_CHAR, b)}), NOX_ERR_KEY_CONFLICT) << a;
    EXPECT_STREQ(db_.errorText, "Function:NoxInsert,New Record (primary key)data is conflicted with old records data!");
  }
  EXPECT_EQ(Describe("K")->RecordCount(), 5);
  // A = 2 is already stored, but with B = a. Only the whole key has to be unique, so this row is
  // accepted.
  ASSERT_EQ(Insert("K", {Fld16(0, 2), FldText(1, NOX_CHAR, "b")}), NOX_OK);
  EXPECT_EQ(Column("K", 0), (std::vector<long>{1, 1, 2, 2, 3, 4}));
}

TEST_P(NoxInsertTest, InsertOrUpdateReplacesTheRowOfAnEqualKeyAndElseInserts) {
  Create("K", {{"A", NOX_UINT16, 0, 1}, {"B", NOX_CHAR, 6, 2}, {"V", NOX_INT32}, {"W", NOX_INT32}});
  auto put = [&](Values values) {
    return NoxInsertOrUpdate(&db_, "K", values.data(), static_cast<int>(values.size()));
  };
  ASSERT_EQ(put({Fld16(0, 1), FldText(1, NOX_CHAR, "a"), Fld32(2, 10), Fld32(3, 20)}), NOX_OK) << db_.errorText;
  ASSERT_EQ(put({Fld16(0, 2), FldText(1, NOX_CHAR, "a"), Fld32(2, 11)}), NOX_OK) << db_.errorText;
  // The same key again: the stored row takes the new values, a field not given keeps its value.
  ASSERT_EQ(put({Fld16(0, 1), FldText(1, NOX_CHAR, "a"), Fld32(2, 99)}), NOX_OK) << db_.errorText;
  EXPECT_EQ(Column("K", 0), (std::vector<long>{1, 2}));
  EXPECT_EQ(Column("K", 2), (std::vector<long>{99, 11}));
  // The first row keeps its 20 because the second put did not name field 3; the other row never
  // had a value there and reads as null.
  EXPECT_EQ(Column("K", 3), (std::vector<long>{20, -1}));
  // A missing key field is still refused, and other refusals are the insert's.
  EXPECT_EQ(put({Fld16(0, 1), Fld32(2, 5)}), NOX_ERR_NO_VALUE);
  // Seven characters do not fit char(6), which takes five. No row has A = 3, so this takes the
  // insert path.
  EXPECT_EQ(put({Fld16(0, 3), FldText(1, NOX_CHAR, "toolong")}), NOX_ERR_TEXT_TOO_LONG);
  EXPECT_EQ(Column("K", 2), (std::vector<long>{99, 11}));
}

TEST_P(NoxInsertTest, DamagedCountsAreRefusedAndAFailedLogIsReported) {
  Create("T", {{"ID", NOX_UINT16, 0, 1}});
  ASSERT_EQ(Insert("T", {Fld16(0, 1)}), NOX_OK);
  // A record count beyond what the list record holds is never read past: the table is damaged.
  DescPtr desc = Describe("T");
  // The list holds one entry in 6 bytes; 40 entries would need 2 + 4 * 40 = 162.
  desc->SetRecordCount(40);
  WriteHeader("T", *desc);
  EXPECT_EQ(Insert("T", {Fld16(0, 2)}), NOX_ERR_STORAGE);
  // rfind with position 0 matches only at the start of the text, so this is a prefix test.
  EXPECT_EQ(std::string(db_.errorText).rfind("Table [T] counts 40 rows", 0), 0u) << db_.errorText;

  // A log that cannot take one more entry: the failure is reported, not success, and in a file
  // the insert that failed after writing its row is undone whole (a memory database, which keeps
  // no journal, keeps the row).
  desc->SetRecordCount(1);
  // At four bytes an entry, 16,383 entries take 2 + 65,532 = 65,534 bytes. One more would make
  // 65,538, beyond what a 16-bit record size can express. The record count is set back to 1 first,
  // so that the insert gets past the damage check.
  desc->SetLogCount(16383);
  WriteHeader("T", *desc);
  EXPECT_EQ(Insert("T", {Fld16(0, 3)}), NOX_ERR_RECORD_ACCESS);
  // Key 2 appears in neither outcome, because its insert was refused before a row was written.
  EXPECT_EQ(Column("T", 0), kind() == NOX_KIND_MEMORY ? (std::vector<long>{1, 3}) : (std::vector<long>{1}));
}

}  // namespace
}  // namespace tv::test

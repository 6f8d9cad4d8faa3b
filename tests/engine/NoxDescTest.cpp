#include <string>

#include "engine/ByteOrder.h"
#include "engine/NoxSelect.h"
#include "engine/NoxStatements.h"
#include "engine/NoxUpdate.h"
#include "engine/sql/NoxWhere.h"
#include "tests/engine/NoxSchemaTestFixture.h"

namespace tv::test {
namespace {

class NoxDescTest : public SchemaTest {
 protected:
  // A table with a char default, and the row id of its descriptor record.
  std::uint16_t CreateTable() {
    DescPtr desc = MakeDesc("Food", {{"ID", NOX_UINT16, 0, 1}, {"Name", NOX_CHAR, 8, 0, NOX_KEYOPT_NONE, "abc"}});
    EXPECT_EQ(NoxCreateTable(&db_, desc.get()), NOX_OK) << db_.errorText;
    return DescRowID("Food");
  }
  void ExpectDamaged() {
    NOX_TBLDESC* desc = reinterpret_cast<NOX_TBLDESC*>(1);
    EXPECT_EQ(NoxDescribeTable(&db_, "Food", &desc), NOX_ERR_STORAGE);
    EXPECT_STREQ(db_.errorText, "Function:NoxDescribeTable,Palm Error at [database operation failed to complete]!");
    EXPECT_EQ(desc, nullptr);
  }
};
TV_SCHEMA_TEST_SUITE(NoxDescTest);

TEST_P(NoxDescTest, CharDefaultComesBackInATextAreaOfTheFieldLength) {
  CreateTable();
  DescPtr full = Describe("Food");
  ASSERT_TRUE(full && full->fields[1].value);
  const NOX_VALUE& value = *full->fields[1].value;
  EXPECT_EQ(value.type, NOX_CHAR);
  EXPECT_EQ(value.length, 3);
  EXPECT_EQ(std::memcmp(value.v.text, "abc\0\0\0\0\0", 8), 0);
  EXPECT_TRUE(full->note.empty());
}

TEST_P(NoxDescTest, NoteAreaIsLoadedOnlyInTheFullForm) {
  const std::uint16_t rowID = CreateTable();
  // A note of "hi" takes 4 bytes between the header and the field list, which moves up by 4.
  Bytes record = RowBytes(rowID);
  record.insert(record.begin() + 88, {'h', 'i', 0, 0});
  Put16(&record, 2 + NOX_TBLDESC::kFieldListOffset, 90);
  const std::uint16_t record1 = NoxRowIDToRecord(&db_, rowID);
  ASSERT_EQ(zpo()->zpoResizeRecord(db_.openDatabase, record1, static_cast<std::uint16_t>(record.size())), ZPO_ERR_NONE);
  WriteRow(rowID, 0, record);
  DescPtr full = Describe("Food");
  ASSERT_TRUE(full);
  EXPECT_EQ(full->note, "hi");
  EXPECT_STREQ(full->fields[1].value->v.text, "abc");
  NOX_TBLDESC* working = nullptr;
  ASSERT_EQ(NoxLoadTableDesc(&db_, "Food", &working), NOX_OK);
  EXPECT_TRUE(working->note.empty());
  EXPECT_FALSE(working->fields[1].value);
  NoxFreeTableDesc(working);
}

TEST_P(NoxDescTest, DamagedDescriptorRecordsAreRefused) {
  const std::uint16_t rowID = CreateTable();
  const Bytes good = RowBytes(rowID);
  struct Damage {
    const char* what;
    std::size_t at;
    std::uint16_t value;
    bool wide;
  };
  const Damage damages[] = {
      {"field count beyond the record", 2 + NOX_TBLDESC::kFieldCount, 200, false},
      {"no fields", 2 + NOX_TBLDESC::kFieldCount, 0, false},
      {"field list offset beyond the record", 2 + NOX_TBLDESC::kFieldListOffset, 0xFF00, true},
      {"field list offset inside the header", 2 + NOX_TBLDESC::kFieldListOffset, 10, true},
      {"value block beyond the record", 88 + 114 + NOX_FLDDESC::kValueOffset, 0xFFF0, true},
      {"text area beyond the record", 88 + 114 + NOX_FLDDESC::kLength, 250, false},
      // Indexes into the table that fit the record but not the table.
      {"key count above the field count", 2 + NOX_TBLDESC::kKeyCount, 3, false},
      {"data size inside the null bitmap", 2 + NOX_TBLDESC::kDataSize, 1, true},
      {"FldOrder beyond the field list", 88 + NOX_FLDDESC::kFldOrder, 200, false},
      {"FldOrder of another field", 88 + 114 + NOX_FLDDESC::kFldOrder, 0, false},
      {"key level beyond the longest key", 88 + NOX_FLDDESC::kKeyLevel, NOX_MAX_KEYS + 1, false},
      {"record offset inside the null bitmap", 88 + NOX_FLDDESC::kRecordOffset, 0, true},
      {"field beyond the record data size", 88 + 114 + NOX_FLDDESC::kRecordOffset, 0x100, true},
      // Damage that still fits the record: reads would take bytes of another field or block.
      {"type code that names no field type", 88 + 114 + NOX_FLDDESC::kType, 16, true},
      {"type code of another width", 88 + NOX_FLDDESC::kType, NOX_UINT32, true},
      {"char length off the layout", 88 + 114 + NOX_FLDDESC::kLength, 6, false},
      {"record offset off the layout", 88 + 114 + NOX_FLDDESC::kRecordOffset, 6, true},
      {"data size off the layout", 2 + NOX_TBLDESC::kDataSize, 14, true},
      {"value block off the layout", 88 + 114 + NOX_FLDDESC::kValueOffset, 2 * 114 + 2, true},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    Bytes bad = good;
    if (d.wide) {
      Put16(&bad, d.at, d.value);
    } else {
      bad[d.at] = static_cast<std::uint8_t>(d.value);
    }
    WriteRow(rowID, 0, bad);
    ExpectDamaged();
  }
  WriteRow(rowID, 0, good);
  EXPECT_TRUE(Describe("Food"));

  // A directory that counts more entries than record 1 holds.
  Bytes header = RowBytes(1);
  Put16(&header, 2 + 72, 3);
  WriteRow(1, 0, header);
  std::uint16_t found = 0;
  EXPECT_EQ(GetRcdIDOfSchemaTbl(&db_, "Food", &found), NOX_ERR_STORAGE);
  EXPECT_STREQ(db_.errorText,
               "Function:GetRcdIDOfSchemaTbl,ReadRecordFast Error at [database operation failed to complete]!");
  DescPtr desc = MakeDesc("Other", {{"ID", NOX_UINT16, 0, 1}});
  EXPECT_EQ(NoxCreateTable(&db_, desc.get()), NOX_ERR_STORAGE);
  EXPECT_EQ(NoxDropTable(&db_, "Food"), NOX_ERR_STORAGE);
}

// A key field whose FldOrder points beyond the field list would have a keyed selection index the
// field array with it: the table is refused at its first use instead.
TEST_P(NoxDescTest, AKeyFieldOrderBeyondTheFieldListIsRefusedAtFirstUse) {
  ASSERT_EQ(NoxExecCreateTableSQL(&db_, "create table Big (ID uint16 not null, Name char(8), primary key(ID))"), NOX_OK)
      << db_.errorText;
  // Enough rows for the key comparison to be bisected along the record-id list.
  for (int id = 1; id <= 40; ++id) {
    const std::string insert = "insert into Big values (" + std::to_string(id) + ", 'n')";
    ASSERT_EQ(NoxExecInsertSQL(&db_, insert.c_str()), NOX_OK) << db_.errorText;
  }
  const std::uint16_t rowID = DescRowID("Big");
  Bytes bad = RowBytes(rowID);
  bad[88 + NOX_FLDDESC::kFldOrder] = 200;
  WriteRow(rowID, 0, bad);

  NOX_WHERE* where = nullptr;
  EXPECT_EQ(NoxParseWhereClause(&db_, "Big", "ID = 5", &where), NOX_ERR_STORAGE);
  EXPECT_EQ(where, nullptr);
  NOX_RESULTSET* rs = nullptr;
  EXPECT_EQ(NoxSelect(&db_, "Big", nullptr, nullptr, &rs), NOX_ERR_STORAGE);
  EXPECT_EQ(rs, nullptr);
  // The insert statement's parser answers any descriptor it cannot load with its own code.
  EXPECT_EQ(NoxExecInsertSQL(&db_, "insert into Big values (41, 'n')"), NOX_ERR_INSERT_SYNTAX);
}

// A handle keeps the descriptors it loaded; every change of the schema between statements must
// show in the next load and in the statements that load it, whichever form they load.
TEST_P(NoxDescTest, EveryChangeOfTheSchemaShowsInTheNextStatement) {
  auto fieldsOf = [&](const char* table, bool full) -> std::string {
    NOX_TBLDESC* desc = nullptr;
    const NOX_ERR err = full ? NoxDescribeTable(&db_, table, &desc) : NoxLoadTableDesc(&db_, table, &desc);
    if (err != NOX_OK) return "ERR " + std::to_string(err);
    std::string names;
    for (int i = 0; i < desc->FieldCount(); ++i) names += (i ? "," : "") + std::string(desc->fields[i].Name());
    NoxFreeTableDesc(desc);
    return names;
  };
  struct Step {
    const char* change;  // a statement, or ".drop T", ".rename T U", ".copy T U", ".field T A B"
    const char* table;
    const char* fields;  // as both forms load them
    const char* insert;  // run after the change
    NOX_ERR inserted;
  };
  const Step steps[] = {
      {"create table Food (ID uint16 not null, Name char(8), primary key(ID))", "Food", "ID,Name",
       "insert into Food values (1, 'a')", NOX_OK},
      {"alter table Food add (Kcal int16)", "Food", "ID,Name,Kcal", "insert into Food values (2, 'b', 5)", NOX_OK},
      {"alter table Food del Name", "Food", "ID,Kcal", "insert into Food values (3, 7)", NOX_OK},
      {"alter table Food modify (Kcal Energy int16)", "Food", "ID,Energy", "insert into Food (ID, Energy) values (4, 9)",
       NOX_OK},
      {".field Food Energy Cal", "Food", "ID,Cal", "insert into Food (ID, Energy) values (5, 9)", NOX_ERR_NOT_FOUND},
      {".rename Food Meal", "Food", "ERR 1110", "insert into Food values (6, 1)", NOX_ERR_INSERT_SYNTAX},
      {"insert into Meal values (6, 1)", "Meal", "ID,Cal", "insert into Meal values (6, 1)", NOX_ERR_KEY_CONFLICT},
      {"create table Food (ID uint16 not null, Note varchar, Day date, primary key(ID))", "Food", "ID,Note,Day",
       "insert into Food values (1, 'long note', 20261214)", NOX_OK},
      {".drop Food", "Food", "ERR 1110", "insert into Food values (2, 'n', 1)", NOX_ERR_INSERT_SYNTAX},
      {".copy Meal Food", "Food", "ID,Cal", "insert into Food values (7, 2)", NOX_OK},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.change);
    const std::string change = step.change;
    NOX_ERR changed = NOX_OK;
    const auto word = [&](int n) {
      std::size_t at = 0;
      for (int i = 0; i < n; ++i) at = change.find(' ', at) + 1;
      return change.substr(at, change.find(' ', at) - at);
    };
    if (change.rfind(".drop", 0) == 0) {
      changed = NoxDropTable(&db_, word(1).c_str());
    } else if (change.rfind(".rename", 0) == 0) {
      changed = NoxRenameTable(&db_, word(1).c_str(), word(2).c_str());
    } else if (change.rfind(".copy", 0) == 0) {
      changed = NoxCopyTable(&db_, word(1).c_str(), word(2).c_str(), nullptr, true);
    } else if (change.rfind(".field", 0) == 0) {
      changed = NoxRenameField(&db_, word(1).c_str(), word(2).c_str(), word(3).c_str());
    } else if (change.rfind("create", 0) == 0) {
      changed = NoxExecCreateTableSQL(&db_, step.change);
    } else if (change.rfind("alter", 0) == 0) {
      changed = NoxExecAlterSQL(&db_, step.change);
    } else {
      changed = NoxExecInsertSQL(&db_, step.change);
    }
    ASSERT_EQ(changed, NOX_OK) << db_.errorText;
    EXPECT_EQ(fieldsOf(step.table, true), step.fields);
    EXPECT_EQ(fieldsOf(step.table, false), step.fields);
    EXPECT_EQ(NoxExecInsertSQL(&db_, step.insert), step.inserted) << db_.errorText;
  }
}

}  // namespace
}  // namespace tv::test

// Renaming tables and fields with their refusals, copying a table within a database and into one
// of the other byte order (records, computed fields, large values, joins), and the whole-database
// copy that leaves hidden tables out and puts tables with joins last.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/NoxStatements.h"
#include "engine/NoxTableCopy.h"
#include "engine/NoxTableNotes.h"
#include "tests/engine/NoxAlterTestFixture.h"

namespace tv::test {
namespace {

// Runs the rename and copy calls on two databases: db_ from the base fixture, and other_, which
// SetUp creates with the same storage kind but the opposite byte order. Most cases fill db_
// through MakeFood, make the refused calls first and then the successful ones. Rows turns every
// stored value into text, so a table and its copy can be compared although their row IDs and byte
// order differ. The copy calls leave other_ closed, so a case has to open it again with
// NoxUseDatabase before reading the result.
class TableCopyTest : public TableChangeTest {
 protected:
  void SetUp() override {
    TableChangeTest::SetUp();
    other_.environment = &env_;
    other_.creator = kCreator;
    std::memcpy(other_.type, "DATA", 4);
    // A memory database goes by a bare name, the other kinds by a file in the fixture's directory.
    const std::string path = kind() == NOX_KIND_MEMORY ? "OtherDB" : dir_.file("Other.wde");
    std::snprintf(other_.path, sizeof other_.path, "%s", path.c_str());
    other_.storageKind = kind();
    other_.handheldByteOrder = handheld() ? 0 : 1;  // always the other byte order
    ASSERT_EQ(NoxCreateDatabase(&other_, &kSizes), NOX_OK) << other_.errorText;
  }
  void TearDown() override {
    // Some cases leave other_ open and some never touch it after SetUp; closing must answer NOX_OK
    // in both situations. It comes before the base TearDown because other_ points at the fixture's
    // env_.
    EXPECT_EQ(NoxCloseDatabase(&other_), NOX_OK);
    // Every case uses the same memory name, so the database is dropped here instead of being left
    // for the next SetUp to meet.
    if (kind() == NOX_KIND_MEMORY) {
      EXPECT_EQ(NoxDropDatabase(&other_), NOX_OK);
    }
    TableChangeTest::TearDown();
  }

  // Food (keyed, with a default, a calculate field, a varchar, a blob) holding three rows.
  void MakeFood() {
    // Double is computed from Kcal, which makes Kcal a referenced field: the rename case relies on
    // that to be refused.
    Create("Food", {{"FoodID", NOX_UINT16, 0, 1, NOX_KEYOPT_NOTNULL},
                    {"Name", NOX_CHAR, 12, 0, NOX_KEYOPT_NONE, "none"},
                    {"Kcal", NOX_INT32},
                    {"Note", NOX_VARCHAR},
                    {"Pic", NOX_BLOB},
                    {"Double", NOX_CALCULATE, 0, 0, 0, "Kcal*2"}});
    // The keys go in as 30, 10, 20 while the list runs 10, 20, 30, so list order and insertion
    // order differ. The later two rows leave fields out, which gives the copy defaults and missing
    // values to carry.
    ASSERT_EQ(Insert("Food", {Fld16(0, 30), FldText(1, NOX_CHAR, "pear"), Fld32(2, 57), FldText(3, NOX_VARCHAR, "ripe")}),
              NOX_OK);
    ASSERT_EQ(Insert("Food", {Fld16(0, 10), Fld32(2, 52)}), NOX_OK);
    ASSERT_EQ(Insert("Food", {Fld16(0, 20), FldText(1, NOX_CHAR, "plum")}), NOX_OK);
    // Index 2 is the last row in key order, the one with FoodID 30, not the last one inserted.
    WriteBlob("Food", ListRows("Food")[2], "Pic", std::string(61441, 'q'));
  }

  // Every field of every listed row as text, in list order, read through `db`.
  std::vector<std::string> Rows(NOX_DB* db, const char* table) {
    // Loaded through `db` because Describe takes only a table name, and this helper must also read
    // other_.
    NOX_TBLDESC* loaded = nullptr;
    EXPECT_EQ(NoxLoadTableDesc(db, table, &loaded), NOX_OK) << db->errorText;
    // Takes ownership, so the descriptor is released on every return.
    const DescPtr desc(loaded);
    std::vector<NOX_RCDENTRY> list;
    // The index list holds the row IDs in key order; reading it instead of the storage itself is
    // what makes the rows of two databases line up.
    EXPECT_EQ(NoxReadRcdEntries(db, desc->IndexRowID(), desc->RecordCount(), &list), ZPO_ERR_NONE);
    std::vector<std::string> rows;
    for (const NOX_RCDENTRY& e : list) {
      std::string row;
      for (int f = 0; f < desc->FieldCount(); ++f) {
        NOX_VALUE v{};
        GetRcdFldValue(db, e.rowID, desc.get(), f, &v);
        // Stays "null" when the value is null. Text is cut at 63 characters, so two longer values
        // that differ only after that would compare equal.
        char text[64] = "null";
        if (!v.isNull) {
          switch (v.type) {
            case NOX_CHAR:
            case NOX_VARCHAR: std::snprintf(text, sizeof text, "%s", v.v.text); break;
            case NOX_FLOAT: std::snprintf(text, sizeof text, "%g", v.v.f32); break;
            case NOX_UINT16: std::snprintf(text, sizeof text, "%u", v.v.u16); break;
            case NOX_BLOB: {
              NOX_BLOBDESC blob;
              // The value holds only the blob's descriptor, not its bytes. It is copied out here,
              // before NoxFreeValueText releases the value.
              std::memcpy(blob.bytes.data(), v.v.data, NOX_BLOBDESC::kSize);
              std::string bytes(NoxGetBlobSize(&blob), '\0');
              if (!bytes.empty()) {
                EXPECT_EQ(NoxReadBlob(db, &blob, bytes.data(), 0, static_cast<std::uint32_t>(bytes.size())), NOX_OK);
              }
              // Size and number of 'q' bytes together expose damaged content: one wrong byte in
              // the large blob would read "blob 61441 61440".
              std::snprintf(text, sizeof text, "blob %zu %zu", bytes.size(), std::count(bytes.begin(), bytes.end(), 'q'));
              break;
            }
            default: std::snprintf(text, sizeof text, "%ld", static_cast<long>(v.v.i32)); break;
          }
        }
        // Must follow the formatting above, since v.v.text is still read there.
        NoxFreeValueText(&v);
        // The bar ends every field, the last one too, so two fields read as "30|57|".
        row += std::string(text) + "|";
      }
      rows.push_back(row);
    }
    return rows;
  }
  std::vector<std::string> Tables(NOX_DB* db) {
    std::vector<std::string> names;
    EXPECT_EQ(NoxListTables(db, &names), NOX_OK);
    return names;
  }

  static constexpr NOX_DBSIZES kSizes{2000, 0x4000, 128};
  NOX_DB other_{};
};

// All refusals run before the first successful rename, so each of them meets Food with its
// original names.
TEST_P(TableCopyTest, RenamesTablesAndFieldsWithinTheirRules) {
  MakeFood();
  // A dropped table still blocks its name: renaming Food to "old" is refused below with 3220,
  // although the table list at the end no longer shows it.
  Create("Old", {{"ID", NOX_UINT16, 0, 1, NOX_KEYOPT_NOTNULL}});
  ASSERT_EQ(NoxDropTable(&db_, "Old"), NOX_OK);
  // One character over the limit of 47.
  const std::string longName(48, 'n');
  struct Case {
    const char* from;
    const char* to;
    NOX_ERR code;
    const char* message;
  };
  // Names are compared without blanks, brackets or case, so " [FOOD] " counts as the old name and
  // "old" collides with "Old".
  const Case tables[] = {
      {"Food", nullptr, 1100, "Function:NoxRenameTable,One of parameters is  NULL!"},
      {"Food", "", 1100, "Function:NoxRenameTable,One of parameters is Empty!"},
      {"Food", longName.c_str(), 1100, "Function:NoxRenameTable,One of parameters is longer than 47 Chars!"},
      {"Food", "Fo.od", 1100, "Function:NoxRenameTable,Table Name [Fo.od] is illegal!"},
      {"Food", " [FOOD] ", 1100, "Function:NoxRenameTable,New Table Name is same with old name!"},
      {"Drink", "Meal", 1110, "Function:NoxRenameTable,There is no correct table founded in the Database!"},
      {"Food", "old", 3220, "Function:NoxRenameTable,New Table Name is conflicted with other tables!"},
  };
  for (const Case& c : tables) {
    EXPECT_EQ(NoxRenameTable(&db_, c.from, c.to), c.code) << c.message;
    EXPECT_STREQ(db_.errorText, c.message);
  }
  // Field names ignore case as well: "name" is the old name and "kcal" collides with Kcal. Kcal
  // itself cannot be renamed because the expression Kcal*2 refers to it.
  const Case fields[] = {
      {"Name", longName.c_str(), 1100, "Function:NoxRenameField,New Field Name Cannot be longer than 47 Chars!"},
      {"Name", "name", 1100, "Function:NoxRenameField,New Field Name is same with old name!"},
      {"Title", "Label", 1110, "Function:NoxRenameField,There is no correct Field founded in the table!"},
      {"Name", "kcal", 3230, "Function:NoxRenameField,New Field Name is conflicted with other Fields!"},
      {"Kcal", "Energy", 3320, "Function:NoxRenameField,This field is reference by other fields!"},
  };
  for (const Case& c : fields) {
    EXPECT_EQ(NoxRenameField(&db_, "Food", c.from, c.to), c.code) << c.message;
    EXPECT_STREQ(db_.errorText, c.message);
  }
  const std::vector<std::string> before = Rows(&db_, "Food");

  // The source is found in lower case, and the brackets around the new name are not stored.
  ASSERT_EQ(NoxRenameTable(&db_, "food", "[Meal]"), NOX_OK) << db_.errorText;
  ASSERT_EQ(NoxRenameField(&db_, "Meal", "Name", "Title"), NOX_OK) << db_.errorText;
  EXPECT_EQ(Tables(&db_), (std::vector<std::string>{"Meal"}));
  // Positions count from 0, so Title must still be at 1, where Name was.
  std::uint16_t order = 0;
  EXPECT_EQ(NoxGetFldOrderOfTable(&db_, "Meal", "Title", &order), NOX_OK);
  EXPECT_EQ(order, 1);
  EXPECT_EQ(Describe("Meal")->Name(), "Meal");
  EXPECT_EQ(Rows(&db_, "Meal"), before);
}

TEST_P(TableCopyTest, CopiesATableWithinOneDatabase) {
  MakeFood();
  // Within one database the copy needs a name of its own. "food" equals the source when case is
  // ignored, and a null name means keeping the source's name, which fails the same way when the
  // target is db_ itself.
  EXPECT_EQ(NoxCopyTable(&db_, "Food", "food", nullptr, true), NOX_ERR_PARAM);
  EXPECT_EQ(NoxCopyTable(&db_, "Food", nullptr, &db_, true), NOX_ERR_PARAM);
  EXPECT_EQ(NoxCopyTable(&db_, "Food", std::string(48, 'c').c_str(), nullptr, true), NOX_ERR_PARAM);
  // Set only to show that a table copy does not take the note along.
  ASSERT_EQ(NoxSetTableNote(&db_, "Food", "kept here"), NOX_OK);

  ASSERT_EQ(NoxCopyTable(&db_, "Food", "Food2", nullptr, true), NOX_OK) << db_.errorText;
  const DescPtr source = Describe("Food");
  const DescPtr copy = Describe("Food2");
  EXPECT_NE(copy->TableID(), source->TableID());
  EXPECT_TRUE(copy->note.empty());
  ASSERT_EQ(copy->FieldCount(), source->FieldCount());
  for (int i = 0; i < copy->FieldCount(); ++i) {
    EXPECT_EQ(copy->fields[i].Name(), source->fields[i].Name());
    EXPECT_EQ(copy->fields[i].KeyLevel(), source->fields[i].KeyLevel());
    // Each field carries its table's ID, so the copy's fields must have been given the new ID, not
    // the source's.
    EXPECT_EQ(copy->fields[i].TableID(), copy->TableID());
  }
  EXPECT_STREQ(copy->fields[1].value->v.text, "none");
  EXPECT_EQ(Rows(&db_, "Food2"), Rows(&db_, "Food"));
  // Copied records are logged in the new table like inserted ones: three rows, three entries.
  EXPECT_EQ(LogFlags("Food2"), (std::vector<std::uint16_t>{0x40, 0x40, 0x40}));

  // Record copies into an existing table of the same fields, with every check.
  ASSERT_EQ(NoxCopyTable(&db_, "Food", "Food3", nullptr, false), NOX_OK);
  EXPECT_EQ(Describe("Food3")->RecordCount(), 0);
  ASSERT_EQ(NoxCopyTableRcds(&db_, "Food", nullptr, "Food3", false), NOX_OK) << db_.errorText;
  EXPECT_EQ(Rows(&db_, "Food3"), Rows(&db_, "Food"));
  // A second copy meets every key again: each record is refused and the first refusal answered.
  EXPECT_EQ(NoxCopyTableRcds(&db_, "Food", nullptr, "Food3", false), NOX_ERR_KEY_CONFLICT);
  EXPECT_EQ(Describe("Food3")->RecordCount(), 3);
}

TEST_P(TableCopyTest, CopiesIntoADatabaseOfTheOtherByteOrder) {
  MakeFood();
  Create("Plan", {{"FoodID", NOX_UINT16, 0, 1, NOX_KEYOPT_NOTNULL}});
  // Plan stores only FoodID; its second column is read from Food, so key 30 shows Kcal 57.
  AddJoin("Plan", "Food", "Kcal");
  ASSERT_EQ(Insert("Plan", {Fld16(0, 30)}), NOX_OK);
  const std::vector<std::string> plan = Rows(&db_, "Plan");
  ASSERT_EQ(plan, (std::vector<std::string>{"30|57|"}));

  // The join's target is not in the other database yet: nothing is created.
  EXPECT_EQ(NoxCopyTable(&db_, "Plan", nullptr, &other_, true), NOX_ERR_NOT_FOUND);
  // The failed copy must also close the handle it was given.
  EXPECT_EQ(other_.openDatabase, 0);
  ASSERT_EQ(NoxUseDatabase(&other_, false), NOX_OK);
  EXPECT_TRUE(Tables(&other_).empty());
  // Closed again so that the check after the two copies sees the state they leave behind.
  ASSERT_EQ(NoxCloseDatabase(&other_), NOX_OK);

  // Food goes first because Plan's join needs it in the target. The null name keeps the source's
  // name.
  ASSERT_EQ(NoxCopyTable(&db_, "Food", nullptr, &other_, true), NOX_OK) << other_.errorText;
  ASSERT_EQ(NoxCopyTable(&db_, "Plan", nullptr, &other_, true), NOX_OK) << other_.errorText;
  EXPECT_EQ(other_.openDatabase, 0);
  ASSERT_EQ(NoxUseDatabase(&other_, false), NOX_OK);
  // Equal text means the numbers were converted: with its bytes left unswapped, key 30 would read
  // as 7680.
  EXPECT_EQ(Rows(&other_, "Food"), Rows(&db_, "Food"));
  EXPECT_EQ(Rows(&other_, "Plan"), plan);
}

TEST_P(TableCopyTest, CopiesADatabaseWithoutHiddenTablesAndJoinsLast) {
  // J is created before A although it joins to A, so copying in creation order would meet the join
  // before its target.
  Create("J", {{"ID", NOX_UINT16, 0, 1, NOX_KEYOPT_NOTNULL}});
  Create("A", {{"ID", NOX_UINT16, 0, 1, NOX_KEYOPT_NOTNULL}, {"Size", NOX_INT32}});
  Create("_sys", {{"ID", NOX_UINT16, 0, 1, NOX_KEYOPT_NOTNULL}});
  AddJoin("J", "A", "Size");
  ASSERT_EQ(Insert("A", {Fld16(0, 4), Fld32(1, 44)}), NOX_OK);
  ASSERT_EQ(Insert("J", {Fld16(0, 4)}), NOX_OK);
  ASSERT_EQ(NoxSetDatabaseNote(&db_, "all of it"), NOX_OK);
  ASSERT_EQ(NoxSetDatabasePassword(&db_, "secret"), NOX_OK);

  ASSERT_EQ(NoxCopyDatabase(&db_, &other_, false, &kSizes), NOX_OK) << other_.errorText;
  // The target ends closed while the source stays open for its caller.
  EXPECT_EQ(other_.openDatabase, 0);
  EXPECT_NE(db_.openDatabase, 0);
  ASSERT_EQ(NoxUseDatabase(&other_, false), NOX_OK);
  EXPECT_EQ(Tables(&other_), (std::vector<std::string>{"A", "J"}));
  // J's row holds just the key 4; the 44 proves that the join finds A's copied record.
  EXPECT_EQ(Rows(&other_, "J"), (std::vector<std::string>{"4|44|"}));
  std::string note;
  ASSERT_EQ(NoxGetDatabaseNote(&other_, &note), NOX_OK);
  EXPECT_EQ(note, "all of it");
  char password[NOX_DBHEADER::kPasswordSize] = {};
  // Note and password belong to the database and travel with it, unlike a table's note in a
  // single-table copy.
  ASSERT_EQ(NoxGetDatabasePassword(&other_, password), NOX_OK);
  EXPECT_STREQ(password, "secret");
}

TV_SCHEMA_TEST_SUITE(TableCopyTest);

}  // namespace
}  // namespace tv::test

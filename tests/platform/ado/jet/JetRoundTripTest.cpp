// What the writer writes the reader gives back, value for value; what the writer cannot store it
// refuses with a reason and without touching the file already there.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/ado/jet/JetWriter.h"
#include "tests/platform/ado/jet/JetSample.h"
#include "tests/support/TempDir.h"

namespace jet::test {
namespace {

// Returns the first table whose name matches exactly, case included, or null. The pointer leads
// into `db`, so it holds only while that database lives and its table list is unchanged.
const Table* Find(const Database& db, const std::string& name) {
  for (const Table& t : db.tables) {
    if (t.name == name) return &t;
  }
  return nullptr;
}

// Stream buffer iterators take the raw bytes without skipping whitespace. A file that cannot be
// opened gives an empty string.
std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(JetRoundTrip, EveryTableColumnKeyAndValueComesBack) {
  tv::test::TempDir dir;
  const std::string path = dir.file("Sample.mdb");
  // Not const, because one expected value is filled in before the comparison: the second Journal
  // row goes out with no Serial. The others hold 1 and 7, so the writer continues after the
  // highest and gives 8, not the unused 2.
  Database written = Sample();
  std::string error;
  ASSERT_TRUE(WriteDatabase(path, written, &error)) << error;
  Database read;
  ASSERT_TRUE(ReadDatabase(path, &read, &error)) << error;

  // The user tables in the order written, after the system tables, which the reader marks.
  std::vector<std::string> users;
  // Filtering by kind keeps the order of the file, so the check below covers both the names and
  // their sequence.
  for (const Table& t : read.tables) {
    if (t.kind == TableKind::kTable) users.push_back(t.name);
  }
  EXPECT_EQ(users, (std::vector<std::string>{"FoodGroup", "Journal"}));
  ASSERT_NE(Find(read, "MSysObjects"), nullptr);
  EXPECT_EQ(Find(read, "MSysObjects")->kind, TableKind::kSystemTable);
  // The reader lists this system table but hands back none of its rows.
  EXPECT_TRUE(Find(read, "MSysObjects")->rows.empty());

  // The auto-number the writer gave the row written without one.
  written.tables[1].rows[1][2] = std::int64_t{8};
  // Goes through the written tables rather than the read ones, so the system tables take no part
  // in the comparison.
  for (const Table& expected : written.tables) {
    const Table* got = Find(read, expected.name);
    ASSERT_NE(got, nullptr) << expected.name;
    // Fatal, since the loop indexes both column lists with the same number.
    ASSERT_EQ(got->columns.size(), expected.columns.size());
    for (std::size_t c = 0; c < expected.columns.size(); ++c) {
      const Column& e = expected.columns[c];
      const Column& g = got->columns[c];
      EXPECT_EQ(g.name, e.name);
      EXPECT_EQ(g.type, e.type) << e.name;
      // A length is expected back only for text: FoodGroupName returns 29, while a Long or a memo
      // returns 0.
      EXPECT_EQ(g.maxLength, e.type == ColumnType::kText ? e.maxLength : 0) << e.name;
      EXPECT_EQ(g.notNull, e.notNull) << e.name;
      EXPECT_EQ(g.autoNumber, e.autoNumber) << e.name;
    }
    EXPECT_EQ(got->primaryKey, expected.primaryKey);
    // Compares all rows in order; two values are equal only if they also hold the same type, so a
    // null never passes for 0 or for empty text.
    EXPECT_EQ(got->rows, expected.rows) << expected.name;
  }
}

TEST(JetRoundTrip, EdgeValuesSurvive) {
  // Each case: a column and the values to send through a file and back.
  struct Case {
    // Holds the one column of the test table; its name also becomes the file name.
    Column column;
    std::vector<Value> values;
  };
  std::vector<Case> cases;
  // Leaves the column's remaining fields at their defaults. The table built from it has no primary
  // key.
  auto add = [&cases](const char* name, ColumnType type, std::uint16_t length, std::vector<Value> values) {
    Case c;
    c.column.name = name;
    c.column.type = type;
    c.column.maxLength = length;
    c.values = std::move(values);
    cases.push_back(std::move(c));
  };
  // The length is 5, which "12345" fills exactly. The four bytes F0 9F 8D 8E are a single
  // character outside the 16-bit range, so UTF-16 needs two units for it. Empty text and null
  // stand side by side to show that they stay distinct.
  add("T", ColumnType::kText, 5,
      {std::string(""), Value{}, std::string("12345"), std::string("\xF0\x9F\x8D\x8E"), std::string("a\"b'c")});
  add("I", ColumnType::kInteger, 0, {std::int64_t{-32768}, std::int64_t{32767}, std::int64_t{0}});
  add("L", ColumnType::kLong, 0, {std::int64_t{INT32_MIN}, std::int64_t{INT32_MAX}});
  // The extremes of the raw 64-bit integer; a detour through double would round the upper one.
  add("C", ColumnType::kCurrency, 0, {std::int64_t{INT64_MIN}, std::int64_t{INT64_MAX}});
  add("D", ColumnType::kDouble, 0, {-1e308, 5e-324, 0.1, -0.0});
  add("B", ColumnType::kBoolean, 0, {true, false});
  // Memo sizes around the row's inline limit, one long-value page, and a chain of pages.
  add("M", ColumnType::kMemo, 0,
      {std::string(""), std::string(512, 'm'), std::string(2039, 'n'), std::string(2040, 'o'), std::string(4096, 'p'),
       std::string(70000, 'q')});
  // The empty value must come back as an empty byte vector, not as null.
  add("O", ColumnType::kOle, 0,
      {std::vector<std::uint8_t>{}, std::vector<std::uint8_t>(4080, 1), std::vector<std::uint8_t>(4081, 2)});
  add("G", ColumnType::kGuid, 0, {std::vector<std::uint8_t>(16, 0x5A)});
  // Three bytes in a column of four, with a zero at each end: padding to the column length or
  // trimming zeros would change the value.
  add("Y", ColumnType::kBinary, 4, {std::vector<std::uint8_t>{0, 0xFF, 0}});
  tv::test::TempDir dir;
  for (const Case& c : cases) {
    Database db;
    Table t;
    t.name = "Edge";
    t.columns = {c.column};
    // Each value becomes a row of its own, so a row number in a failure message is the value's
    // position in the case.
    for (const Value& v : c.values) t.rows.push_back({v});
    db.tables.push_back(t);
    const std::string path = dir.file(c.column.name + ".mdb");
    std::string error;
    ASSERT_TRUE(WriteDatabase(path, db, &error)) << c.column.name << ": " << error;
    Database read;
    ASSERT_TRUE(ReadDatabase(path, &read, &error)) << c.column.name << ": " << error;
    const Table* got = Find(read, "Edge");
    ASSERT_NE(got, nullptr);
    ASSERT_EQ(got->rows.size(), t.rows.size());
    for (std::size_t r = 0; r < t.rows.size(); ++r) {
      // get_if gives null for every other type, null values included, and those take the plain
      // comparison.
      if (const auto* d = std::get_if<double>(&t.rows[r][0])) {
        // Bit for bit, so that -0.0 and the smallest denormal stay what they were.
        ASSERT_TRUE(std::holds_alternative<double>(got->rows[r][0]));
        const double g = std::get<double>(got->rows[r][0]);
        // With == a lost sign would go unnoticed, since -0.0 equals 0.0.
        EXPECT_EQ(std::memcmp(&g, d, sizeof g), 0) << c.column.name << " row " << r;
      } else {
        EXPECT_EQ(got->rows[r], t.rows[r]) << c.column.name << " row " << r;
      }
    }
  }
}

// A good file is written first, then each spoiled database is sent to the same path. Every attempt
// must fail with its reason and leave the file's bytes alone.
TEST(JetWriter, RefusesWhatTheFileCannotHoldAndKeepsTheOldFile) {
  struct Case {
    const char* what;
    void (*spoil)(Database*);
    const char* reason;  // part of the error text
  };
  // In these cases tables[0] is FoodGroup and tables[1] is Journal. The duplicate key turns the
  // second row's ID from 2 into 1, which the first row holds; 40000 exceeds the 16-bit limit of
  // 32767; "foodgroup" clashes with "FoodGroup" because case does not count; and \xC3 opens a
  // two-byte UTF-8 sequence that never ends.
  const std::vector<Case> cases = {
      {"text too long", [](Database* d) { d->tables[0].rows[0][1] = std::string(30, 'x'); }, "longer than 29"},
      {"null in a required column", [](Database* d) { d->tables[0].rows[0][1] = Value{}; }, "null value in the required"},
      {"duplicate key", [](Database* d) { d->tables[0].rows[1][0] = std::int64_t{1}; }, "duplicate primary key"},
      {"name with a bracket", [](Database* d) { d->tables[0].name = "Food]Group"; }, "does not allow"},
      {"column name with a bracket", [](Database* d) { d->tables[0].columns[1].name = "a]"; }, "does not allow"},
      {"two tables of one name", [](Database* d) { d->tables[1].name = "foodgroup"; }, "two tables"},
      {"value of another type", [](Database* d) { d->tables[0].rows[0][0] = std::string("1"); }, "not a 32-bit integer"},
      {"integer out of range", [](Database* d) { d->tables[1].rows[0][1] = std::int64_t{40000}; }, "16-bit"},
      {"row of the wrong width", [](Database* d) { d->tables[0].rows[0].pop_back(); }, "values for 2 columns"},
      {"key column missing", [](Database* d) { d->tables[0].primaryKey = {"Nope"}; }, "not in table"},
      {"auto-number on text", [](Database* d) { d->tables[0].columns[1].autoNumber = true; }, "auto-number"},
      {"malformed UTF-8", [](Database* d) { d->tables[0].rows[0][1] = std::string("\xC3"); }, "UTF-8"},
      {"text length 0", [](Database* d) { d->tables[0].columns[1].maxLength = 0; }, "type or length"},
  };
  tv::test::TempDir dir;
  const std::string path = dir.file("Keep.mdb");
  std::string error;
  ASSERT_TRUE(WriteDatabase(path, Sample(), &error)) << error;
  // The whole content is kept, so even a single changed byte would show.
  const std::string before = Bytes(path);
  for (const Case& c : cases) {
    Database db = Sample();
    c.spoil(&db);
    error.clear();
    EXPECT_FALSE(WriteDatabase(path, db, &error)) << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    // Checked after each case, so the failure names the one that touched the file.
    EXPECT_EQ(Bytes(path), before) << c.what;
  }
  // Nothing of the refused writes is left beside the file.
  EXPECT_EQ(tv::test::FolderSnapshot(dir.path()).size(), 1u);
}

// Uses a table name that WriteDatabase refuses in the test above; with NameCheck::kNone the
// encoder takes it, and the reader must return it unchanged.
TEST(JetWriter, LowerLayerWritesNamesAccessRefusesAndTheReaderKeepsThem) {
  Database db = Sample();
  db.tables[0].name = "Food]Group";
  db.tables[0].columns[1].name = "Name]";
  std::vector<std::uint8_t> image;
  std::string error;
  ASSERT_TRUE(EncodeDatabase(db, NameCheck::kNone, &image, &error)) << error;
  tv::test::TempDir dir;
  const std::string path = dir.file("Odd.mdb");
  // The encoder yields only bytes, so the test stores them itself; the temporary stream closes
  // before the read.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()),
                                               static_cast<std::streamsize>(image.size()));
  Database read;
  ASSERT_TRUE(ReadDatabase(path, &read, &error)) << error;
  const Table* t = Find(read, "Food]Group");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->columns[1].name, "Name]");
}

}  // namespace
}  // namespace jet::test

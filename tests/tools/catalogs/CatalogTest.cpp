// The shipped catalogues as the build made them, read back through the engine: every seed row
// with every value, a few values checked by hand, and the builder's refusals of bad seed rows.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Nox.h"
#include "engine/NoxEnvironment.h"
#include "engine/NoxRawRecords.h"
#include "engine/NoxTableDesc.h"
#include "engine/NoxTypes.h"
#include "engine/NoxValue.h"
#include "tests/support/TempDir.h"
#include "tools/catalogs/CatalogSeeds.h"

namespace {

using tv::catalog::Catalog;
using tv::catalog::SeedRow;
namespace fs = std::filesystem;

constexpr std::uint32_t kCreator = NoxFourCC("V318");

// One stored row: names as text, every other field as a number.
struct StoredRow {
  // Both vectors get one entry per field, so index c means the same field in either. A text field
  // leaves -1 in numbers, a numeric field leaves "" in texts, and a null leaves both.
  std::vector<std::string> texts;
  std::vector<double> numbers;
};

// A file that cannot be opened reads as an empty string, so a caller cannot tell it from an empty
// file.
std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Gives a test its own seeds to append to. The target folder must not hold them yet, because
// copy_file throws when the destination exists.
void CopySeeds(const std::string& folder) {
  for (const fs::directory_entry& entry : fs::directory_iterator(TV_CATALOG_SEEDS)) {
    if (entry.path().extension() == ".csv") fs::copy_file(entry.path(), fs::path(folder) / entry.path().filename());
  }
}

// Append mode creates a missing file, which the refusal test uses to plant an old output.
void AppendLine(const std::string& path, const std::string& line) {
  std::ofstream out(path, std::ios::app | std::ios::binary);
  out << line << "\n";
}

// Counts newline characters, so "a\nb\n" gives 2. Right after AppendLine the result is the number
// of the appended line, provided the file ended in a newline before.
int LineCount(const std::string& path) {
  const std::string text = Read(path);
  int lines = 0;
  for (const char c : text) lines += c == '\n';
  return lines;
}

// Runs the builder; answers its exit status and leaves its standard error in *errors.
int RunBuilder(const std::string& catalog, const std::string& seeds, const std::string& output,
               const std::string& errorFile, std::string* errors) {
  // Single quotes keep spaces in the paths from splitting them, so a path must not itself hold a
  // single quote. The catalogue name goes in bare and has to be one plain word.
  const std::string command = std::string("'") + TV_MKCATALOG + "' " + catalog + " '" + seeds + "' '" + output +
                              "' 2>'" + errorFile + "'";
  // std::system returns a wait status, not the exit code, and returns after the command has ended,
  // so the error file is complete when it is read next.
  const int status = std::system(command.c_str());
  *errors = Read(errorFile);
  // An end by signal becomes -1, which matches neither the 0 nor the 1 that the tests expect.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Holds one catalogue open from construction to destruction and reads its tables into plain
// values. A failed open is kept rather than asserted, since a fatal gtest assertion cannot be used
// in a constructor; tests check opened() before they read.
class CatalogFile {
 public:
  explicit CatalogFile(const std::string& path) {
    db_.environment = &env_;
    db_.creator = kCreator;
    // Copies exactly four characters and no terminator, so type is not to be read as a C string.
    std::memcpy(db_.type, "MNGR", 4);
    std::snprintf(db_.path, sizeof db_.path, "%s", path.c_str());
    opened_ = NoxUseDatabase(&db_, false);
  }
  // Closes whatever opened() answered, and a failed close fails the test. Declare the object after
  // the folder that holds its file, so that the file is closed before the folder goes.
  ~CatalogFile() { EXPECT_EQ(NoxCloseDatabase(&db_), NOX_OK); }

  NOX_ERR opened() const { return opened_; }
  const char* errorText() const { return db_.errorText; }

  // The change log's entries of the table: one per row, with the flags a sync reads.
  std::vector<NOX_RCDENTRY> ChangeLog(const char* table) {
    std::vector<NOX_RCDENTRY> log;
    NOX_TBLDESC* desc = nullptr;
    EXPECT_EQ(NoxDescribeTable(&db_, table, &desc), NOX_OK) << table << ": " << db_.errorText;
    // Without a descriptor there is nothing to read or free. The expectation above has already
    // failed the test, and the caller gets an empty log.
    if (!desc) return log;
    if (desc->LogCount() > 0) {
      EXPECT_EQ(NoxReadRcdEntries(&db_, desc->LogRowID(), desc->LogCount(), &log), NOX_RCDERR_NONE) << table;
    }
    EXPECT_EQ(NoxFreeTableDesc(desc), NOX_OK);
    return log;
  }

  // Every row of the table in record-id list order; columns receives the field names.
  std::vector<StoredRow> Rows(const char* table, std::vector<std::string>* columns) {
    // Reads in three steps: the descriptor gives the fields, the table's record list gives the row
    // ids, and each row id is loaded and taken apart field by field. If the descriptor cannot be
    // loaded, the result is empty and columns stays as it was.
    std::vector<StoredRow> rows;
    NOX_TBLDESC* desc = nullptr;
    EXPECT_EQ(NoxLoadTableDesc(&db_, table, &desc), NOX_OK) << table << ": " << db_.errorText;
    if (!desc) return rows;
    columns->clear();
    // The names are copied into strings, so they outlast the descriptor freed at the end.
    for (int f = 0; f < desc->FieldCount(); ++f) columns->emplace_back(desc->fields[f].Name());
    std::vector<NOX_RCDENTRY> list;
    if (desc->RecordCount() > 0) {
      EXPECT_EQ(NoxReadRcdEntries(&db_, desc->IndexRowID(), desc->RecordCount(), &list), NOX_RCDERR_NONE) << table;
    }
    for (const NOX_RCDENTRY& record : list) {
      StoredRow row;
      NoxRcdImage image;
      (void)image.Load(&db_, record.rowID);  // a record not read whole is read field by field
      for (int f = 0; f < desc->FieldCount(); ++f) {
        NOX_VALUE v{};
        image.GetFldValue(desc, f, &v);
        std::string text;
        // Stays -1 for a null. The seeds take no negative numbers, so a null field cannot pass for
        // a stored 0.
        double number = -1;
        if (!v.isNull) {
          switch (v.type) {
            case NOX_CHAR: text = v.v.text ? v.v.text : ""; break;
            case NOX_UINT16: number = v.v.u16; break;
            case NOX_FLOAT: number = v.v.f32; break;
            // The test fails here, but the field still gets its placeholder entries below, which
            // keeps later fields at their right index.
            default: ADD_FAILURE() << table << " field " << f << " of type " << v.type;
          }
        }
        // Must come after the switch, which copies the characters into text; the value's own text
        // is not to be used past this point.
        NoxFreeValueText(&v);
        row.texts.push_back(text);
        row.numbers.push_back(number);
      }
      rows.push_back(std::move(row));
    }
    EXPECT_EQ(NoxFreeTableDesc(desc), NOX_OK);
    return rows;
  }

 private:
  // Declared before db_, which keeps a pointer to it. Members are destroyed in reverse order, so
  // the environment outlives the database structure.
  CNoxEnvironment env_{"Trimvantage", kCreator, true};
  NOX_DB db_{};
  NOX_ERR opened_ = 0;
};

// The key of a stored row or a seed row: its first `columns` values as text.
std::string StoredKey(const StoredRow& row, std::size_t columns) {
  // An empty text means the field is a number, written without decimals: ids 2 and 201 with the
  // name APPLE give "2|201|APPLE|". A null field would give "-1|".
  std::string key;
  for (std::size_t i = 0; i < columns; ++i) {
    key += (row.texts[i].empty() ? std::to_string(static_cast<long>(row.numbers[i])) : row.texts[i]) + "|";
  }
  return key;
}
// Uses the seed's text as written, so it matches StoredKey only when ids are in plain form: a seed
// id "07" would not meet a stored 7.
std::string SeedKey(const SeedRow& row, std::size_t columns) {
  std::string key;
  for (std::size_t i = 0; i < columns; ++i) key += row.values[i].text + "|";
  return key;
}

// A failed read is reported but does not stop the caller, so tests that index the result check its
// size first.
std::vector<std::vector<SeedRow>> Seeds(const Catalog& catalog, const std::string& folder = TV_CATALOG_SEEDS) {
  std::vector<std::vector<SeedRow>> rows;
  std::string error;
  EXPECT_TRUE(tv::catalog::ReadCatalogSeeds(folder, catalog, &rows, &error)) << error;
  return rows;
}

// A copy of the built catalogue, so that no test can change what the build shipped.
class ShippedCatalogTest : public ::testing::TestWithParam<const Catalog*> {
 protected:
  // Call it once per test, as a second copy_file to the same name would throw.
  std::string CopyOfBuilt() {
    const std::string copy = dir_.file(GetParam()->fileName);
    fs::copy_file(fs::path(TV_CATALOG_DIR) / GetParam()->fileName, copy);
    return copy;
  }
  tv::test::TempDir dir_;
};

// Equal row counts plus every seed row found by its key rule out extra rows, as long as no two
// seed rows share a key.
TEST_P(ShippedCatalogTest, EachTableHoldsExactlyItsSeedRowsWithTheirValues) {
  const Catalog& catalog = *GetParam();
  const auto seeds = Seeds(catalog);
  ASSERT_EQ(seeds.size(), catalog.tables.size());
  CatalogFile file(CopyOfBuilt());
  ASSERT_EQ(file.opened(), NOX_OK) << file.errorText();

  for (std::size_t t = 0; t < catalog.tables.size(); ++t) {
    const tv::catalog::SeedTable& table = catalog.tables[t];
    // The parent's key columns and then the row's own id or name: a table with two parent columns
    // is keyed by its first three.
    const std::size_t keyColumns = table.parentKeyColumns + 1;
    std::vector<std::string> columns;
    const std::vector<StoredRow> stored = file.Rows(table.table, &columns);
    ASSERT_EQ(stored.size(), seeds[t].size()) << table.table;
    ASSERT_EQ(columns.size(), table.columns.size()) << table.table;
    for (std::size_t c = 0; c < table.columns.size(); ++c) EXPECT_EQ(columns[c], table.columns[c].name);
    // The map points into stored, which must stay alive and unchanged while the map is used.
    std::map<std::string, const StoredRow*> byKey;
    for (const StoredRow& row : stored) byKey[StoredKey(row, keyColumns)] = &row;

    for (const SeedRow& seed : seeds[t]) {
      const auto found = byKey.find(SeedKey(seed, keyColumns));
      ASSERT_NE(found, byKey.end()) << table.seedFile << ":" << seed.line << " is not in " << table.table;
      for (std::size_t c = 0; c < table.columns.size(); ++c) {
        if (table.columns[c].kind == tv::catalog::SeedKind::Name) {
          EXPECT_EQ(found->second->texts[c], seed.values[c].text) << table.seedFile << ":" << seed.line;
        } else {
          // Fractions are stored as 32-bit floats, so 4.4 comes back as about 4.4000001 and an
          // exact comparison would fail.
          EXPECT_NEAR(found->second->numbers[c], seed.values[c].number, 1e-4)
              << table.seedFile << ":" << seed.line << " " << columns[c];
        }
      }
    }
  }
}

// A shipped row is nobody's change: a sync must not take it for one on either side.
TEST_P(ShippedCatalogTest, NoRowIsMarkedChanged) {
  const Catalog& catalog = *GetParam();
  CatalogFile file(CopyOfBuilt());
  ASSERT_EQ(file.opened(), NOX_OK) << file.errorText();
  for (const tv::catalog::SeedTable& table : catalog.tables) {
    std::vector<std::string> columns;
    const std::size_t rows = file.Rows(table.table, &columns).size();
    const std::vector<NOX_RCDENTRY> log = file.ChangeLog(table.table);
    // Checked before the flags, because an empty or short log would otherwise pass with no flagged
    // entry.
    EXPECT_EQ(log.size(), rows) << table.table << ": the log lists every row";
    const auto flagged = std::count_if(log.begin(), log.end(), [](const NOX_RCDENTRY& e) { return e.flags != 0; });
    EXPECT_EQ(flagged, 0) << table.table;
  }
}

// The catalogue's name becomes the test's suffix, so it must be unique and hold only characters
// gtest allows in a test name.
INSTANTIATE_TEST_SUITE_P(FoodAndExercise, ShippedCatalogTest,
                         ::testing::Values(&tv::catalog::FoodCatalog(), &tv::catalog::ExerciseCatalog()),
                         [](const auto& info) { return std::string(info.param->name); });

// Values worked out by hand from the seed lines: unit names become their ids, MET values become
// calories per kg for the row's minutes.
TEST(ShippedCatalogValues, UnitsAndCaloriesAreStoredAsTheDataLayerReadsThem) {
  struct Case {
    const Catalog* catalog;
    const char* key;  // group|subgroup|name|
    const char* column;
    double expected;
  };
  // Running shows the calorie rule: 4.9 over 30 minutes corresponds to a MET value of 9.8, as 9.8
  // × 30 / 60 = 4.9.
  const Case cases[] = {
      {&tv::catalog::FoodCatalog(), "2|201|APPLE|", "Units", 100},
      {&tv::catalog::FoodCatalog(), "2|201|APPLE|", "Calories", 95},
      {&tv::catalog::FoodCatalog(), "2|201|APPLE|", "Fiber", 4.4},
      {&tv::catalog::FoodCatalog(), "1|101|WHOLE MILK|", "Units", 50},
      {&tv::catalog::FoodCatalog(), "1|101|WHOLE MILK|", "Cholesterol", 24},
      {&tv::catalog::FoodCatalog(), "1|101|WHOLE MILK|", "Sodium", 105},
      {&tv::catalog::FoodCatalog(), "1|103|GREEK YOGURT NONFAT|", "Units", 4},
      {&tv::catalog::FoodCatalog(), "1|103|GREEK YOGURT NONFAT|", "Size", 170},
      {&tv::catalog::FoodCatalog(), "2|202|RAISINS|", "Units", 2},
      {&tv::catalog::FoodCatalog(), "2|202|RAISINS|", "Size", 1.5},
      {&tv::catalog::FoodCatalog(), "9|901|COLA|", "Units", 51},
      {&tv::catalog::FoodCatalog(), "12|1201|SALT|", "Units", 101},
      {&tv::catalog::ExerciseCatalog(), "1|102|RUNNING 6 MPH|", "TimeUnit", 30},
      {&tv::catalog::ExerciseCatalog(), "1|102|RUNNING 6 MPH|", "Calories", 4.9},
      {&tv::catalog::ExerciseCatalog(), "10|1001|SLEEPING|", "Calories", 0.475},
  };
  tv::test::TempDir dir;
  for (const Catalog* catalog : {&tv::catalog::FoodCatalog(), &tv::catalog::ExerciseCatalog()}) {
    const std::string copy = dir.file(catalog->fileName);
    fs::copy_file(fs::path(TV_CATALOG_DIR) / catalog->fileName, copy);
    CatalogFile file(copy);
    ASSERT_EQ(file.opened(), NOX_OK) << file.errorText();
    std::vector<std::string> columns;
    // The last table holds the foods or exercises themselves, whose key is group, subgroup and
    // name; hence the three columns in the lookup below.
    const std::vector<StoredRow> rows = file.Rows(catalog->tables.back().table, &columns);
    for (const Case& c : cases) {
      if (c.catalog != catalog) continue;
      const StoredRow* found = nullptr;
      // Leaves found null when no row has the key, which the assertion after it turns into a
      // failure naming that key.
      for (const StoredRow& row : rows) found = StoredKey(row, 3) == c.key ? &row : found;
      ASSERT_NE(found, nullptr) << c.key;
      const auto column = std::find(columns.begin(), columns.end(), c.column);
      ASSERT_NE(column, columns.end()) << c.column;
      // The column's position in the name list is also its index in numbers.
      EXPECT_NEAR(found->numbers[column - columns.begin()], c.expected, 1e-4) << c.key << c.column;
    }
  }
}

TEST(CatalogSeeds, EnoughRowsAndNoEmptyGroupOrSubgroup) {
  const struct {
    const Catalog* catalog;
    std::size_t minimumItems;
  } cases[] = {{&tv::catalog::FoodCatalog(), 150}, {&tv::catalog::ExerciseCatalog(), 60}};
  for (const auto& c : cases) {
    const auto seeds = Seeds(*c.catalog);
    ASSERT_EQ(seeds.size(), 3u);
    EXPECT_GE(seeds[2].size(), c.minimumItems) << c.catalog->name;
    // Each row of a parent table is named by some row of the table after it.
    for (std::size_t t = 0; t + 1 < seeds.size(); ++t) {
      // Table t is keyed by its first t + 1 columns, and its children begin with the same ones.
      // With t = 1, a food keyed "2|201|APPLE|" contributes "2|201|", the key of its subgroup.
      std::set<std::string> used;
      for (const SeedRow& child : seeds[t + 1]) used.insert(SeedKey(child, t + 1));
      for (const SeedRow& parent : seeds[t]) {
        EXPECT_TRUE(used.contains(SeedKey(parent, t + 1)))
            << c.catalog->tables[t].seedFile << ":" << parent.line << " has nothing under it";
      }
    }
  }
}

TEST(CatalogBuilder, NameWithQuoteAndBackslashIsStoredAsWritten) {
  tv::test::TempDir dir;
  CopySeeds(dir.path());
  // Unescaped, the text is GRANNY'S C:\TEMP\' PIE, 22 characters and within the limit of 29. A
  // quote or backslash carried carelessly into a quoted literal would end it early or change the
  // name.
  const std::string name = "GRANNY'S C:\\TEMP\\' PIE";
  AppendLine(dir.file("foods.csv"), "10,1002," + name + ",1,item,300,14,5,2.5,42,2,20,0,330");
  std::string errors;
  ASSERT_EQ(RunBuilder("food", dir.path(), dir.file("FoodDB.wde"), dir.file("errors.txt"), &errors), 0) << errors;

  CatalogFile file(dir.file("FoodDB.wde"));
  ASSERT_EQ(file.opened(), NOX_OK) << file.errorText();
  std::vector<std::string> columns;
  std::size_t matches = 0;
  // Column 2 is the name, after the two ids. Counting instead of stopping at the first match also
  // catches a row stored twice.
  for (const StoredRow& row : file.Rows("Food", &columns)) matches += row.texts[2] == name;
  EXPECT_EQ(matches, 1u);
}

// A bad seed row stops the build with its file and line, and no catalogue is left behind - not
// even the one an earlier build made.
TEST(CatalogBuilder, RefusesBadSeedRowsWithFileAndLine) {
  // The rows aim at one rule each. The long name has 30 characters, one over the limit; the plain
  // APPLE row repeats a key the shipped seeds already hold, so the refusal comes with the engine's
  // error number instead of a seed check.
  const struct {
    const char* catalog;
    const char* seedFile;
    const char* row;
    const char* message;
  } cases[] = {
      {"food", "foods.csv", "2,201,APPLE PIE,1,item,1,1,1,1,1,1,1,1", "13 columns where 14 belong"},
      {"food", "foods.csv", "2,201,APPLE PIE WITH VANILLA ICE CRM,1,item,1,1,1,1,1,1,1,1,1",
       "name longer than 29 characters"},
      {"food", "foods.csv", "2,201,Apple pie,1,item,1,1,1,1,1,1,1,1,1", "name is not in capitals"},
      {"food", "foods.csv", "2,201,APPLE PIE,1,slice,1,1,1,1,1,1,1,1,1", "unknown unit"},
      {"food", "foods.csv", "2,201,APPLE PIE,1,item,1,-1,1,1,1,1,1,1,1", "not a number of 0 or more"},
      {"food", "foods.csv", "2,201,APPLE PIE,0,item,1,1,1,1,1,1,1,1,1", "not a number above 0"},
      {"food", "foods.csv", "2,299,APPLE PIE,1,item,1,1,1,1,1,1,1,1,1", "no row 2,299 in food_subgroups.csv"},
      {"food", "food_groups.csv", "8001,EXTRA FOODS", "id outside 1..8000"},
      {"food", "food_subgroups.csv", "13,1301,EXTRA FOODS", "no row 13 in food_groups.csv"},
      {"food", "foods.csv", "2,201,APPLE,1,item,1,1,1,1,1,1,1,1,1", "row refused (3400)"},
      {"exercise", "exercises.csv", "1,101,NAPPING,0,1.0", "minutes outside 1..1440"},
      {"exercise", "exercises.csv", "1,101,NAPPING,30,", "not a number above 0"},
  };
  for (const auto& c : cases) {
    // A new folder for each case keeps one bad row from causing the next case's refusal.
    tv::test::TempDir dir;
    CopySeeds(dir.path());
    AppendLine(dir.file(c.seedFile), c.row);
    // Counted after the append, so it names the bad row itself: added to a file of 200 lines, it
    // is expected as "foods.csv:201: ".
    const std::string where = std::string(c.seedFile) + ":" + std::to_string(LineCount(dir.file(c.seedFile))) + ": ";
    const std::string output = dir.file("catalog.wde");
    // Planted before the run, so that its absence afterwards shows the builder removed it and did
    // not merely write nothing.
    AppendLine(output, "left by an earlier build");
    std::string errors;
    EXPECT_EQ(RunBuilder(c.catalog, dir.path(), output, dir.file("errors.txt"), &errors), 1) << c.row;
    EXPECT_NE(errors.find(where), std::string::npos) << errors;
    EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
    EXPECT_FALSE(fs::exists(output)) << c.row;
  }
}

}  // namespace

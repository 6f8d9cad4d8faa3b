/*
 * Describes the two shipped catalogues as constant tables and turns their CSV seed files into
 * checked rows and INSERT statements. ReadCatalogSeeds goes through a catalogue's tables in order
 * and hands each one the rows of the table before it, so that a row naming a missing group is
 * found while reading. Within a table, a line is split, its fields are checked against the column
 * kinds, its parent is looked up, and MET values are converted last. InsertStatement then renders
 * one such row; it checks nothing itself and relies on the row having been read with the same
 * table description.
 */
#include "tools/catalogs/CatalogSeeds.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <vector>

#include "desktop/data/Calculator.h"
#include "engine/NoxValue.h"

namespace tv::catalog {

namespace {

using K = SeedKind;

// The order of the tables matters: each one's leading columns are looked up in the table just
// before it. Food names its parent by two columns, so a food in group 2, subgroup 5 needs the row
// 2,5 in food_subgroups.csv; that row's own group was checked when the subgroups were read. The
// column names are written into the INSERT statements, so they have to match the create text.
const Catalog kFood{
    "food",
    "FoodDB.wde",
    {
        {"FoodGroup", "food_groups.csv",
         "CREATE TABLE FoodGroup(FoodGroupID uint16 not null,FoodGroupName char(30),primary key(FoodGroupID))",
         {{"FoodGroupID", K::Id}, {"FoodGroupName", K::Name}},
         0},
        {"FoodSubGroup", "food_subgroups.csv",
         "CREATE TABLE FoodSubGroup(FoodGroupID uint16 not null,FoodSubGroupID uint16 not null,"
         "FoodSubGroupName char(30),primary key(FoodGroupID,FoodSubGroupID))",
         {{"FoodGroupID", K::Id}, {"FoodSubGroupID", K::Id}, {"FoodSubGroupName", K::Name}},
         1},
        {"Food", "foods.csv",
         "CREATE TABLE Food(FoodGroupID uint16 not null,FoodSubGroupID uint16 not null,FoodName char(30) not null,"
         "Size float,Units uint16 not null,Calories float,Fat float,SaturatedFat float,Protein float,"
         "Carbohydrates float,Fiber float,Sugar float,Cholesterol float,Sodium float,"
         "primary key(FoodGroupID,FoodSubGroupID,FoodName))",
         {{"FoodGroupID", K::Id},
          {"FoodSubGroupID", K::Id},
          {"FoodName", K::Name},
          {"Size", K::Size},
          {"Units", K::Unit},
          {"Calories", K::Amount},
          {"Fat", K::Amount},
          {"SaturatedFat", K::Amount},
          {"Protein", K::Amount},
          {"Carbohydrates", K::Amount},
          {"Fiber", K::Amount},
          {"Sugar", K::Amount},
          {"Cholesterol", K::Amount},
          {"Sodium", K::Amount}},
         2},
    }};

// Built like the food catalogue, but the seed's last field is a MET value, while the Calories
// column receives calories per kg for the row's TimeUnit minutes.
const Catalog kExercise{
    "exercise",
    "ExerDB.wde",
    {
        {"ExerciseGroup", "exercise_groups.csv",
         "CREATE TABLE ExerciseGroup(ExerciseGroupID uint16 not null,ExerciseGroupName char(30),"
         "primary key(ExerciseGroupID))",
         {{"ExerciseGroupID", K::Id}, {"ExerciseGroupName", K::Name}},
         0},
        {"ExerciseSubGroup", "exercise_subgroups.csv",
         "CREATE TABLE ExerciseSubGroup(ExerciseGroupID uint16 not null,ExerciseSubGroupID uint16 not null,"
         "ExerciseSubGroupName char(30),primary key(ExerciseGroupID,ExerciseSubGroupID))",
         {{"ExerciseGroupID", K::Id}, {"ExerciseSubGroupID", K::Id}, {"ExerciseSubGroupName", K::Name}},
         1},
        {"Exercise", "exercises.csv",
         "CREATE TABLE Exercise(ExerciseGroupID uint16 not null,ExerciseSubGroupID uint16 not null,"
         "ExerciseName char(30) not null,TimeUnit uint16 not null,Calories float,"
         "primary key(ExerciseGroupID,ExerciseSubGroupID,ExerciseName))",
         {{"ExerciseGroupID", K::Id},
          {"ExerciseSubGroupID", K::Id},
          {"ExerciseName", K::Name},
          {"TimeUnit", K::Minutes},
          {"Calories", K::Met}},
         2},
    }};

// One day, 24 * 60 minutes. The message in CheckField spells the limit out and has to change with
// it.
constexpr long kMaxMinutes = 1440;

// Splits at every comma, with no quoting, so a name cannot hold one. Empty fields are kept: "1,,A"
// gives three fields and "1,2," ends with an empty third, which lets the column count and the
// field checks report them.
std::vector<std::string> SplitFields(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = line.find(',', start);
    fields.push_back(line.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) return fields;
    start = comma + 1;
  }
}

// Numbers are written plainly: no sign, no blank in front (the readers below would take both).
bool PlainNumberStart(const std::string& text) {
  // The empty text has to be refused here: strtol and strtod convert nothing from it, leave the
  // end pointer on the terminator, and the result could pass for a 0 that was read.
  return !text.empty() && text[0] != '+' && text[0] != '-' && text[0] != ' ';
}

bool ReadWhole(const std::string& text, long* out) {
  if (!PlainNumberStart(text)) return false;
  // strtol sets errno on overflow but does not clear it on success, so an older error would
  // otherwise reject a good number.
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  // The end pointer must have reached the terminator: "12x" and "7.5" stop early and are refused.
  // On failure *out keeps its value.
  if (errno != 0 || *end != '\0') return false;
  *out = value;
  return true;
}

bool ReadNumber(const std::string& text, double* out) {
  if (!PlainNumberStart(text)) return false;
  errno = 0;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // strtod also reads "inf" and "nan" without an error, hence the separate test for a finite
  // value.
  if (errno != 0 || *end != '\0' || !std::isfinite(value)) return false;
  *out = value;
  return true;
}

// Blank-free at both ends, printable single-byte text without small letters: the lookups by
// name compare capitals with capitals.
const char* NameProblem(const std::string& text) {
  // This test comes first because front() and back() below need at least one character.
  if (text.empty()) return "empty name";
  if (text.size() > kMaxNameLength) return "name longer than 29 characters";
  if (text.front() == ' ' || text.back() == ' ') return "blank at the start or end of the name";
  for (const char c : text) {
    // Where char is signed, bytes from 0x80 up are negative and fail the first comparison; where
    // it is unsigned, the second one catches them.
    if (c < 0x20 || c > 0x7E) return "name holds a character that is not printable";
    if (c >= 'a' && c <= 'z') return "name is not in capitals";
  }
  return nullptr;
}

bool FindUnitId(const std::string& name, double* id) {
  // Built on the first call and kept, since this lookup runs for every unit field.
  static const CCalculator calculator;
  int count = 0;
  const UnitRec* units = calculator.GetUnitList(0, count);
  for (int i = 0; i < count; ++i) {
    // The match is exact, capitals included: "g" does not match "G". *id is left alone when no
    // unit matches.
    if (name == units[i].Name) {
      *id = units[i].UnitID;
      return true;
    }
  }
  return false;
}

// Checks one field against its column and fills `value`. Answers the problem, empty when none.
std::string CheckField(const SeedColumn& column, const std::string& text, SeedValue* value) {
  value->text = text;
  const std::string what = std::string(column.name) + " \"" + text + "\": ";
  long whole = 0;
  switch (column.kind) {
    case K::Id:
      if (!ReadWhole(text, &whole) || whole < 1 || whole > kMaxSeedId) return what + "id outside 1..8000";
      value->number = static_cast<double>(whole);
      value->text = std::to_string(whole);  // "07" names the same parent as "7"
      return {};
    case K::Minutes:
      if (!ReadWhole(text, &whole) || whole < 1 || whole > kMaxMinutes) return what + "minutes outside 1..1440";
      value->number = static_cast<double>(whole);
      return {};
    case K::Name:
      if (const char* problem = NameProblem(text)) return what + problem;
      return {};
    case K::Unit:
      if (!FindUnitId(text, &value->number)) return what + "unknown unit";
      return {};
    case K::Amount:
      if (!ReadNumber(text, &value->number)) return what + "not a number of 0 or more";
      return {};
    case K::Size:
    case K::Met:
      if (!ReadNumber(text, &value->number) || value->number <= 0) return what + "not a number above 0";
      return {};
  }
  // Every case above returns, so only a kind without a case gets here. A new SeedKind needs one
  // here and in InsertStatement, which would otherwise leave its value blank.
  return what + "unknown column kind";
}

// The row's minutes turn MET values into calories per kg: 1 MET is 1 kcal per kg per hour.
void ApplyMinutes(const SeedTable& table, SeedRow* row) {
  // Two passes, so the minutes may stand before or after the MET column. A table with neither
  // kind, such as the food tables, comes out unchanged.
  double minutes = 0;
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    if (table.columns[i].kind == K::Minutes) minutes = row->values[i].number;
  }
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    // A MET value of 8 over 30 minutes becomes 8 * 30 / 60 = 4 calories per kg. Only the number
    // changes; the text still holds the seed's MET value.
    if (table.columns[i].kind == K::Met) row->values[i].number = row->values[i].number * minutes / 60.0;
  }
}

// Compares by text, which works for ids because CheckField has rewritten them in plain decimal.
// The row must have at least `columns` values.
std::vector<std::string> KeyOf(const SeedRow& row, std::size_t columns) {
  std::vector<std::string> key;
  for (std::size_t i = 0; i < columns; ++i) key.push_back(row.values[i].text);
  return key;
}

// `parents`: the rows of the table before this one, read from `parentFile`; null for the first.
bool ReadSeedTable(const std::string& folder, const SeedTable& table, const std::vector<SeedRow>* parents,
                   const char* parentFile, std::vector<SeedRow>* rows, std::string* error) {
  const std::string path = folder + "/" + table.seedFile;
  // Binary mode hands over the same bytes on every platform; a carriage return before the line
  // feed is removed below.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = path + ": cannot be read";
    return false;
  }
  std::set<std::vector<std::string>> parentKeys;
  if (parents) {
    for (const SeedRow& parent : *parents) parentKeys.insert(KeyOf(parent, table.parentKeyColumns));
  }
  std::string line;
  // Blank and comment lines are counted too, so the number in a message is the line an editor
  // shows.
  for (int number = 1; std::getline(in, line); ++number) {
    // Done before the test for an empty line, so that a blank line ending in CR LF is skipped as
    // well.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const std::string where = std::string(table.seedFile) + ":" + std::to_string(number) + ": ";
    const std::vector<std::string> fields = SplitFields(line);
    // Must come before the field loop, which uses one index for both the fields and the table's
    // columns.
    if (fields.size() != table.columns.size()) {
      *error = where + std::to_string(fields.size()) + " columns where " + std::to_string(table.columns.size()) +
               " belong";
      return false;
    }
    SeedRow row;
    row.line = number;
    row.values.resize(fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (std::string problem = CheckField(table.columns[i], fields[i], &row.values[i]); !problem.empty()) {
        *error = where + problem;
        return false;
      }
    }
    // Looked up after the fields are checked, because the keys need the rewritten id texts.
    if (parents && !parentKeys.contains(KeyOf(row, table.parentKeyColumns))) {
      std::string key;
      for (const std::string& part : KeyOf(row, table.parentKeyColumns)) key += (key.empty() ? "" : ",") + part;
      *error = where + "no row " + key + " in " + parentFile;
      return false;
    }
    ApplyMinutes(table, &row);
    rows->push_back(std::move(row));
  }
  return true;
}

std::string NumberText(double number, int decimals) {
  char text[NOX_NUMBER_TEXT_SIZE];
  NoxDoubleToStr(text, number, decimals);
  return text;
}

}  // namespace

const Catalog& FoodCatalog() { return kFood; }
const Catalog& ExerciseCatalog() { return kExercise; }

const Catalog* FindCatalog(std::string_view name) {
  for (const Catalog* catalog : {&kFood, &kExercise}) {
    if (name == catalog->name) return catalog;
  }
  return nullptr;
}

bool ReadCatalogSeeds(const std::string& folder, const Catalog& catalog, std::vector<std::vector<SeedRow>>* rows,
                      std::string* error) {
  // Drops what the caller's list held and gives it its full size at once, so the pointer to the
  // previous table's rows stays valid while the next is read. After a failure the list still holds
  // the rows read up to then.
  rows->assign(catalog.tables.size(), {});
  for (std::size_t t = 0; t < catalog.tables.size(); ++t) {
    const std::vector<SeedRow>* parents = t > 0 ? &(*rows)[t - 1] : nullptr;
    const char* parentFile = t > 0 ? catalog.tables[t - 1].seedFile : nullptr;
    if (!ReadSeedTable(folder, catalog.tables[t], parents, parentFile, &(*rows)[t], error)) return false;
  }
  return true;
}

std::string InsertStatement(const SeedTable& table, const SeedRow& row) {
  std::string columns;
  std::string values;
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    const char* separator = i ? "," : "";
    columns += separator;
    columns += table.columns[i].name;
    values += separator;
    const SeedValue& value = row.values[i];
    switch (table.columns[i].kind) {
      case K::Name: {
        // The dialect reads a backslash as an escape: both it and the quote are doubled up.
        std::vector<char> escaped(value.text.size() * 2 + 1);
        // The terminator is copied along because the escaping works in place on a C string. The
        // buffer has room for every character doubled: 29 characters need at most 59 bytes.
        std::memcpy(escaped.data(), value.text.c_str(), value.text.size() + 1);
        NoxEscapeSqlText(escaped.data(), escaped.size());
        values += "'";
        values += escaped.data();
        values += "'";
        break;
      }
      case K::Id:
      case K::Unit:
      case K::Minutes:
        // Ids, unit ids and minutes are whole numbers kept in a double, so they are written
        // without decimals.
        values += NumberText(value.number, 0);
        break;
      case K::Amount:
      case K::Size:
      case K::Met:
        // A MET value of 3.5 over 10 minutes, 0.58333..., is stored with five decimals.
        values += NumberText(value.number, 5);
        break;
    }
  }
  // The columns are named in the statement, so each value is matched to its column by name and not
  // by its position in the create text.
  return "INSERT INTO " + std::string(table.table) + "(" + columns + ") VALUES(" + values + ")";
}

}  // namespace tv::catalog

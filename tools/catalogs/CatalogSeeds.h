// The food and exercise catalogues that ship with the desktop program: their files, the three
// tables of each with the statements that create them, and the seed files (one CSV row a line,
// "#" lines are comments) from which the build fills them. Used by the catalogue builder and by
// the tests that check what it built.
//
// Every seed row is checked before anything is written: column count, ids inside the
// catalogue's range, names in capitals that fit their column, known unit names, numbers, and
// that each row's group (and subgroup) exists in the table before it. The first bad row stops
// the reading with "<file>:<line>: <what is wrong>" in the error text.
// Ownership: the catalogue descriptions are static; read rows belong to the caller.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tv::catalog {

// Ids from 8001 on are given to the rows the user adds.
inline constexpr long kMaxSeedId = 8000;
// A char(30) column keeps its terminator.
inline constexpr std::size_t kMaxNameLength = 29;

enum class SeedKind {
  Id,       // 1..kMaxSeedId
  Name,     // capitals, 1..kMaxNameLength characters
  Amount,   // a number of 0 or more
  Size,     // a number above 0: nutrients are rescaled by dividing by it
  Unit,     // a unit name of the unit table ("g", "cup", "fl oz", "item"), stored as its id
  Minutes,  // whole minutes, 1..1440
  Met,      // a MET value above 0, stored as the calories per kg for the row's minutes
};

struct SeedColumn {
  const char* name;  // the table's column
  SeedKind kind;
};

struct SeedTable {
  const char* table;
  const char* seedFile;
  const char* createText;
  std::vector<SeedColumn> columns;  // in seed order, which is the table's column order
  // The leading columns that name a row of the table before this one (0 for the first table).
  std::size_t parentKeyColumns;
};

struct Catalog {
  const char* name;      // what the builder is asked for: "food" or "exercise"
  const char* fileName;  // the database file next to the program
  std::vector<SeedTable> tables;  // parents first
};

const Catalog& FoodCatalog();
const Catalog& ExerciseCatalog();
// Null for an unknown name.
const Catalog* FindCatalog(std::string_view name);

// One checked value: a name's text, or the number to store (a unit's id, a MET value already
// turned into calories).
struct SeedValue {
  std::string text;
  double number = 0;
};

struct SeedRow {
  int line = 0;  // 1-based line of the seed file
  std::vector<SeedValue> values;
};

// Reads every table of the catalogue from `folder`; `rows` receives one list per table, in the
// catalogue's order. False with the error text at the first bad row or unreadable file.
bool ReadCatalogSeeds(const std::string& folder, const Catalog& catalog,
                      std::vector<std::vector<SeedRow>>* rows, std::string* error);

// "INSERT INTO <table> VALUES(...)" for one checked row: names quoted with every quote and
// backslash escaped, ids and units in decimal, other numbers with five decimals.
std::string InsertStatement(const SeedTable& table, const SeedRow& row);

}  // namespace tv::catalog

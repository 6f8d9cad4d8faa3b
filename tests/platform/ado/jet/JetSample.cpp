/*
 * Supplies the Jet tests with data and with a way to call outside programs. The two builders
 * assemble a database in memory, columns and key first and then rows whose values follow the
 * column order, and return it by value, so a test may spoil its copy freely. They use no random
 * source and no shared state, so equal arguments give equal data. The shell helper gathers a
 * command's output and exit status, and the check for mdbtools rests on that status alone.
 */
#include "tests/platform/ado/jet/JetSample.h"

#include <cstdio>
#include <sys/wait.h>

namespace jet::test {

Database Sample() {
  Database db;
  Table groups;
  groups.name = "FoodGroup";
  // The fields are name, type, maximum length, not-null and auto-number, in that order.
  groups.columns = {{"FoodGroupID", ColumnType::kLong, 0, true, false},
                    {"FoodGroupName", ColumnType::kText, 29, true, false}};
  groups.primaryKey = {"FoodGroupID"};
  // The literals are split after \x89 and \xB1 because a hex escape takes in every hex digit that
  // follows, and "E" and "a" are such digits.
  groups.rows = {{std::int64_t{1}, std::string("CR\xC3\x88ME BR\xC3\x9BL\xC3\x89" "E")},  // CRÈME BRÛLÉE
                 {std::int64_t{2}, std::string("Pi\xC3\xB1" "a colada \xE2\x82\xAC")},   // Piña colada €
                 {std::int64_t{-7}, std::string("Fruit")}};
  db.tables.push_back(groups);

  Table journal;
  journal.name = "Journal";
  journal.columns = {{"Name", ColumnType::kText, 40, true, false},
                     {"Day", ColumnType::kInteger, 0, true, false},
                     {"Serial", ColumnType::kLong, 0, false, true},
                     {"Weight", ColumnType::kDouble, 0, false, false},
                     {"Eaten", ColumnType::kDateTime, 0, false, false},
                     {"Portions", ColumnType::kByte, 0, false, false},
                     {"Done", ColumnType::kBoolean, 0, false, false},
                     {"Price", ColumnType::kCurrency, 0, false, false},
                     {"Ratio", ColumnType::kSingle, 0, false, false},
                     {"Note", ColumnType::kMemo, 0, false, false},
                     {"Picture", ColumnType::kOle, 0, false, false}};
  // Neither column is unique alone: "Ann" appears twice and so does day 1. Only the pair
  // identifies a row.
  journal.primaryKey = {"Name", "Day"};
  const std::string long4096(4096, 'j');
  std::string long20000;
  for (int i = 0; i < 20000; ++i) long20000.push_back(static_cast<char>('a' + i % 26));
  // Price counts ten-thousandths, so 123456 means 12.3456. Eaten counts days with the time as a
  // fraction, so 45000.5 is noon on 2023-03-15.
  journal.rows = {
      {std::string("Ann"), std::int64_t{1}, std::int64_t{1}, 72.125, 45000.5, std::int64_t{3}, true,
       std::int64_t{123456}, 0.5, std::string("Caf\xC3\xA9 au lait"), std::vector<std::uint8_t>{1, 2, 3}},
      {std::string("Ann"), std::int64_t{2}, Value{}, -0.000123456789012345, 36526.5, Value{}, false, Value{}, Value{},
       long4096, Value{}},
      {std::string("Bob"), std::int64_t{1}, std::int64_t{7}, Value{}, Value{}, std::int64_t{255}, true,
       std::int64_t{-5}, Value{}, long20000, std::vector<std::uint8_t>(5000, 0xAB)},
  };
  db.tables.push_back(journal);
  return db;
}

Database Big(int rows) {
  Database db;
  Table big;
  big.name = "Big";
  big.columns = {{"ID", ColumnType::kLong, 0, true, false},
                 {"Label", ColumnType::kText, 60, false, false},
                 {"Value", ColumnType::kDouble, 0, false, false}};
  big.primaryKey = {"ID"};
  // Keys out of order, negative ones included, so that the index must sort them.
  for (int i = 0; i < rows; ++i) {
    // With 6000 rows the IDs start -3000, -1081, 838. Since 7919 is prime, they are distinct
    // unless `rows` is a multiple of it, and they run from -rows/2 upwards without gaps.
    const std::int64_t id = (i * 7919L) % rows - rows / 2;
    big.rows.push_back({id, "label number " + std::to_string(id) + " with some words to fill the page",
                        static_cast<double>(id) / 3.0});
  }
  db.tables.push_back(big);
  return db;
}

// Standard error is not captured. A status of -1 means that the pipe could not be opened or that
// the command did not exit normally; `status` may be null.
std::string Run(const std::string& command, int* status) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    if (status) *status = -1;
    return out;
  }
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
  // Called once the output is read to its end; it waits for the command and returns a wait status,
  // from which the exit code must still be extracted.
  const int raw = pclose(pipe);
  if (status) *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return out;
}

bool HaveMdbTools() {
  int status = 0;
  Run("command -v mdb-ver mdb-tables mdb-schema mdb-export >/dev/null 2>&1", &status);
  return status == 0;
}

}  // namespace jet::test

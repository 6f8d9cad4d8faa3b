// mkcatalog food|exercise SEED_FOLDER OUTPUT_FILE
//
// Builds one shipped catalogue database from its seed files: creates the database file, its
// three tables, and one row per seed line, all through the engine's statements; no row is marked
// changed in the result. Every seed row
// is checked before the file is touched; any refusal - a bad seed row, a statement the engine
// does not take - prints what and where on standard error, leaves no output file behind and
// exits with 1, so the build stops.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "engine/Nox.h"
#include "engine/NoxEnvironment.h"
#include "engine/NoxStatements.h"
#include "engine/NoxTypes.h"
#include "tools/catalogs/CatalogSeeds.h"

namespace {

using tv::catalog::Catalog;
using tv::catalog::SeedRow;
using tv::catalog::SeedTable;

constexpr std::uint32_t kCreator = NoxFourCC("V318");

int Fail(const std::string& message) {
  std::fprintf(stderr, "mkcatalog: %s\n", message.c_str());
  return 1;
}

// Fills the open database; answers the failure, empty on success.
std::string Fill(NOX_DB* db, const Catalog& catalog, const std::vector<std::vector<SeedRow>>& rows) {
  for (std::size_t t = 0; t < catalog.tables.size(); ++t) {
    const SeedTable& table = catalog.tables[t];
    if (const NOX_ERR err = NoxExecCreateTableSQL(db, table.createText); err != NOX_OK) {
      return std::string("table ") + table.table + " not created (" + std::to_string(err) + "): " + db->errorText;
    }
    for (const SeedRow& row : rows[t]) {
      const std::string statement = tv::catalog::InsertStatement(table, row);
      if (const NOX_ERR err = NoxExecInsertSQL(db, statement.c_str()); err != NOX_OK) {
        return std::string(table.seedFile) + ":" + std::to_string(row.line) + ": row refused (" +
               std::to_string(err) + "): " + db->errorText;
      }
    }
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return Fail("usage: mkcatalog food|exercise SEED_FOLDER OUTPUT_FILE");
  const Catalog* catalog = tv::catalog::FindCatalog(argv[1]);
  if (!catalog) return Fail(std::string("unknown catalogue \"") + argv[1] + "\"");
  const std::string output = argv[3];

  // The engine creates only new files, and a failed build must leave neither a half-filled file
  // nor the one an earlier build made from other seeds.
  std::error_code ignored;
  std::filesystem::remove(output, ignored);

  std::vector<std::vector<SeedRow>> rows;
  std::string error;
  if (!tv::catalog::ReadCatalogSeeds(argv[2], *catalog, &rows, &error)) return Fail(error);

  CNoxEnvironment environment("Trimvantage", kCreator, true);
  NOX_DB db{};
  db.environment = &environment;
  db.creator = kCreator;
  std::memcpy(db.type, "DATA", 4);
  db.storageKind = NOX_KIND_DESKTOP;
  if (output.size() >= sizeof db.path) return Fail(output + ": path too long");
  std::memcpy(db.path, output.c_str(), output.size() + 1);

  if (NoxCreateDatabase(&db, &NOX_DEFAULT_SIZES) != NOX_OK || NoxUseDatabase(&db, false) != NOX_OK) {
    error = output + ": database not created: " + db.errorText;
  } else {
    error = Fill(&db, *catalog, rows);
    // Every inserted row is logged as changed; shipped, none is, so that the first sync takes only
    // what a person changed for a change (a shipped row changed on both sides would be a conflict).
    if (error.empty() && NoxHotSyncClearRec(&db, false) != NOX_OK)
      error = output + ": change flags not cleared: " + db.errorText;
  }
  if (NoxCloseDatabase(&db) != NOX_OK && error.empty()) error = output + ": database not closed: " + db.errorText;
  if (!error.empty()) {
    std::filesystem::remove(output, ignored);
    return Fail(error);
  }
  return 0;
}

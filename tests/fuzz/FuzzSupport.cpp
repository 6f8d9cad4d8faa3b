/*
 * Gives the fuzz targets their common ground: a scratch folder, a fixed clock, an environment and
 * two in-memory databases with the same tables and rows, one in each byte order. All of it sits in
 * one Run, built by whichever of SchemaDB, Environment, FilePath or BindInputFile is called first
 * and kept until the process ends. The databases are shared by all inputs, so a target that
 * changed them would make later results depend on earlier inputs. BindInputFile serves targets
 * whose input is itself a database file.
 */
#include "tests/fuzz/FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/NoxEnvironment.h"
#include "engine/NoxSchema.h"
#include "engine/NoxStatements.h"
#include "engine/NoxUpdate.h"
#include "tests/support/ScopedPrefix.h"

namespace tv::fuzz {
namespace {

constexpr std::uint32_t kCreator = NoxFourCC("V318");

// Run from top to bottom: tables before their rows, and Grp before Food, which joins to it. The
// numbers need their field types: 4000000000 is too big for a signed 32-bit field, and -70000 too
// low for a 16-bit one.
const char* const kSchema[] = {
    "create table Grp (ID uint16 not null, Label char(20), primary key(ID))",
    ("create table Food (ID uint16 auto-increase, Grp join default Grp.ID, Name char(30) not null, "
     "Note varchar, Kcal double default 2.5, Gram float, Cost currency, Big uint32, Small int32, Low int16, "
     "Day date, At time, Stamp datetime, Done boolean, Pic icon, Photo image, Raw blob, Kind list, "
     "Twice calculate default 'Kcal * 2', Heavy condition default 'Gram > 100', primary key(ID))"),
    "insert into Grp values (1, 'fruit')",
    "insert into Grp values (2, 'bread')",
    "insert into Grp values (3, NULL)",
    ("insert into Food (Name, Note, Kcal, Gram, Big, Small, Low, Day, At) values "
     "('apple', 'crisp', 52, 182.5, 4000000000, -70000, -3, 20261214, 93015)"),
    "insert into Food (Name, Cost, Done, Kind) values ('pear', 0.35, 1, NULL)",
    "insert into Food (Name, Note, Kcal) values ('rye', 'a longer note of some words', 259)",
    "insert into Food (Name) values ('water')",
};

// Aborts on failure, since no target can work without the schema. db is a reference, so errorText
// is read after the call that filled it.
void Check(NOX_ERR err, const NOX_DB& db, const char* what) {
  if (err == NOX_OK) return;
  std::fprintf(stderr, "fuzz schema: %s failed with %d: %s\n", what, err, db.errorText);
  std::abort();
}

// Members are built in this order and destroyed in reverse, after the destructor's body, so env is
// still there when the databases are closed and dropped.
struct Run {
  tv::test::ScopedPrefix prefix;
  tv::test::ScopedClock clock{2026, 12, 14, 9, 30, 15};
  CNoxEnvironment env{"Trimvantage", kCreator, true};
  NOX_DB dbs[2]{};

  Run() {
    for (int handheld = 0; handheld < 2; ++handheld) {
      NOX_DB& db = dbs[handheld];
      db.environment = &env;
      db.creator = kCreator;
      std::memcpy(db.type, "DATA", 4);
      // The index serves as name and byte order alike: Fuzz0 is in desktop order, Fuzz1 in
      // handheld order.
      std::snprintf(db.path, sizeof db.path, "Fuzz%d", handheld);
      db.storageKind = NOX_KIND_MEMORY;
      db.handheldByteOrder = static_cast<std::uint16_t>(handheld);
      const NOX_DBSIZES sizes{200, 0x400, 128};
      MakeSchemaDB(&db, sizes);
    }
  }
  ~Run() {
    // A destructor has no one to tell; the statements run before may have failed in any way.
    for (NOX_DB& db : dbs) {
      (void)NoxCloseDatabase(&db);
      (void)NoxDropDatabase(&db);
    }
  }
};

Run& TheRun() {
  static Run run;
  return run;
}

}  // namespace

// Expects a handle already bound and leaves its database open. It must not call TheRun, because it
// runs while that static is still being built.
void MakeSchemaDB(NOX_DB* db, const NOX_DBSIZES& sizes) {
  Check(NoxCreateDatabase(db, &sizes), *db, "create database");
  Check(NoxUseDatabase(db, false), *db, "open database");
  for (const char* statement : kSchema) {
    // The first six letters choose the call, so a table statement has to begin with "create" in
    // small letters; anything else is run as an insert.
    const NOX_ERR err = std::strncmp(statement, "create", 6) == 0 ? NoxExecCreateTableSQL(db, statement)
                                                                  : NoxExecInsertSQL(db, statement);
    Check(err, *db, statement);
  }
}

NOX_DB* SchemaDB(bool handheld) { return &TheRun().dbs[handheld ? 1 : 0]; }

CNoxEnvironment& Environment() { return TheRun().env; }

// Cuts the input at its first zero byte: the four bytes 'a', 'b', 0, 'c' give "ab". Without a zero
// the string's own terminator ends the count.
std::string InputText(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  text.resize(std::strlen(text.c_str()));
  return text;
}

std::string FilePath(const char* name) { return TheRun().prefix.file(name); }

// Replaces the file of the input before, as "wb" empties it first, and resets the handle. The
// database is only bound; the caller opens and closes it.
void BindInputFile(const std::uint8_t* data, std::size_t size, const char* name, bool handheld, NOX_DB* db) {
  const std::string path = FilePath(name);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  *db = NOX_DB{};
  db->environment = &Environment();
  db->creator = kCreator;
  std::memcpy(db->type, "DATA", 4);
  std::snprintf(db->path, sizeof db->path, "%s", path.c_str());
  db->storageKind = NOX_KIND_DESKTOP;
  db->handheldByteOrder = handheld ? 1 : 0;
}

}  // namespace tv::fuzz

// Every kind of statement stopped at each of its writes, every later write of the process lost as
// a kill loses them (the file fault switch's stop): the stopped statement reports a failure, and
// the next open finds the database file byte for byte as it was before the statement, with no
// journal left beside it; so does the open of a copy of the file taken with its journal (a new
// file, as a copied folder, a restored backup or a move to another volume makes). Run to its end, the statement leaves a file that opens and closes
// without a byte changing. Failed at one of its writes with the process going on, the statement
// is undone at once in the open database. Shared by the desktop file test and the card file test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Nox.h"
#include "engine/NoxCatalog.h"
#include "engine/NoxEnvironment.h"
#include "engine/NoxSchema.h"
#include "engine/NoxStatements.h"
#include "engine/NoxTableCopy.h"
#include "engine/NoxTableLists.h"
#include "engine/NoxUpdate.h"
#include "engine/sql/NoxAlterParse.h"
#include "engine/sql/NoxWhere.h"
#include "engine/storage/ZpoJournal.h"
#include "platform/win/WinFile.h"
#include "tests/engine/storage/NoxTestHandle.h"
#include "tests/engine/storage/ZpoTestFiles.h"
#include "tests/support/ScopedPrefix.h"
#include "tests/support/TempDir.h"

namespace tv::test {

using FileBytes = std::vector<std::uint8_t>;

inline bool FileExists(const std::string& path) { return std::ifstream(path).good(); }

inline NOX_ERR DeleteWhere(NOX_DB* db, const char* table, const char* condition) {
  NOX_WHERE* where = nullptr;
  if (const NOX_ERR err = NoxParseWhereClause(db, table, condition, &where); err != NOX_OK) return err;
  const NOX_ERR err = NoxDelete(db, table, where);
  NoxFreeWhereClause(where);
  return err;
}

inline NOX_ERR Exec(NOX_DB* db, const std::string& sql) {
  if (sql.rfind("insert", 0) == 0) return NoxExecInsertSQL(db, sql.c_str());
  if (sql.rfind("update", 0) == 0) return NoxExecUpdateSQL(db, sql.c_str());
  if (sql.rfind("alter", 0) == 0) return NoxExecAlterSQL(db, sql.c_str());
  return NoxExecCreateTableSQL(db, sql.c_str());
}

inline std::string Note(long id) { return id % 3 == 0 ? std::string(150, static_cast<char>('a' + id % 26)) : "n" + std::to_string(id); }

// Two tables whose rows span several blocks and records, with deletions waiting for the purge.
inline void BuildDatabase(NOX_DB* db) {
  const NOX_DBSIZES sizes{128, 512, 64};
  ASSERT_EQ(NoxCreateDatabase(db, &sizes), NOX_OK) << db->errorText;
  ASSERT_EQ(NoxUseDatabase(db, false), NOX_OK) << db->errorText;
  ASSERT_EQ(Exec(db, "create table Food (ID uint16 not null, Name char(20), Note varchar, primary key(ID))"), NOX_OK)
      << db->errorText;
  ASSERT_EQ(Exec(db, "create table Meal (ID uint16 not null, Name char(20), primary key(ID))"), NOX_OK);
  for (long id = 2; id <= 48; id += 2) {
    const std::string sql =
        "insert into Food values (" + std::to_string(id) + ", 'food" + std::to_string(id) + "', '" + Note(id) + "')";
    ASSERT_EQ(Exec(db, sql), NOX_OK) << db->errorText;
  }
  for (long id = 1; id <= 5; ++id) {
    ASSERT_EQ(Exec(db, "insert into Meal values (" + std::to_string(id) + ", 'meal')"), NOX_OK) << db->errorText;
  }
  ASSERT_EQ(DeleteWhere(db, "Meal", "ID = 2"), NOX_OK) << db->errorText;
  ASSERT_EQ(DeleteWhere(db, "Food", "ID = 6"), NOX_OK) << db->errorText;
  ASSERT_EQ(NoxCloseDatabase(db), NOX_OK) << db->errorText;
}

// Every table as the open database reads it: its descriptor's counts and each listed row's
// stored bytes, in list order.
inline std::string Tables(NOX_DB* db) {
  std::vector<std::string> names;
  if (NoxListTables(db, &names) != NOX_OK) return std::string("the tables cannot be listed: ") + db->errorText;
  CZpoContext* zpo = NoxGetContext(db);
  std::string text;
  for (const std::string& name : names) {
    NOX_TBLDESC* loaded = nullptr;
    if (NoxLoadTableDesc(db, name.c_str(), &loaded) != NOX_OK) {
      text += name + " cannot be read: " + db->errorText + "\n";
      continue;
    }
    const std::unique_ptr<NOX_TBLDESC> desc(loaded);
    std::vector<NOX_RCDENTRY> list;
    if (NoxReadRcdEntries(db, desc->IndexRowID(), desc->RecordCount(), &list) != ZPO_ERR_NONE) {
      text += name + ": its list cannot be read\n";
      continue;
    }
    text += name + " " + std::to_string(desc->FieldCount()) + " fields:";
    for (const NOX_RCDENTRY& entry : list) {
      const std::uint16_t record = NoxRowIDToRecord(db, entry.rowID);
      std::uint16_t size = 0;
      std::string bytes;
      if (record == 0 || zpo->zpoGetRecordSize(db->openDatabase, record, &size) != ZPO_ERR_NONE) {
        bytes = "unreadable";
      } else {
        bytes.resize(size);
        if (zpo->zpoReadRecord(db->openDatabase, record, bytes.data(), 0, size) != ZPO_ERR_NONE) bytes = "unreadable";
      }
      text += " [" + std::to_string(entry.rowID) + "] " + bytes;
    }
    text += "\n";
  }
  return text;
}

struct Statement {
  const char* name;
  std::function<NOX_ERR(NOX_DB*)> run;
};

inline std::vector<Statement> Statements() {
  const auto sql = [](std::string text) { return [text](NOX_DB* db) { return Exec(db, text); }; };
  const auto remove = [](const char* condition) {
    return [condition](NOX_DB* db) { return DeleteWhere(db, "Food", condition); };
  };
  return {
      {"InsertAtTheEnd", sql("insert into Food values (60, 'last', 'n')")},
      {"InsertInTheMiddle", sql("insert into Food values (25, 'middle', 'a note')")},
      {"UpdateGrowingAText", sql("update Food set Note = '" + std::string(161, 'g') + "' where ID = 10")},
      {"UpdateShrinkingAText", sql("update Food set Note = 's' where ID = 12")},
      {"UpdateAKey", sql("update Food set ID = 61 where ID = 8")},
      {"DeleteOneRow", remove("ID = 20")},
      {"DeleteSeveralRows", remove("ID > 29 and ID < 41")},
      {"DeleteEveryRow", remove("ID > 0")},
      {"AlterAdd", sql("alter table Food add (Kcal uint16 default 7)")},
      {"AlterDel", sql("alter table Food del (Note)")},
      {"AlterModify", sql("alter table Food modify (Name Title char(20))")},
      {"Drop", [](NOX_DB* db) { return NoxDropTable(db, "Food"); }},
      {"Rename", [](NOX_DB* db) { return NoxRenameTable(db, "Food", "Dish"); }},
      {"Copy", [](NOX_DB* db) { return NoxCopyTable(db, "Food", "Dish", nullptr, true); }},
      {"Purge", [](NOX_DB* db) { return NoxHotSyncClearRec(db, false); }},
      {"CreateTable", sql("create table Walk (ID uint16 not null, Km float, Note varchar, primary key(ID))")},
  };
}

// Parameters: the file's byte order (handheld or desktop) and the statement. A fixture for
// another medium sets kind_, name_ (the handle's path), path_ (the file on the host), copyName_
// and copyPath_ (the same for a copy of the file) before this SetUp runs.
class StatementCrashFixture : public ::testing::TestWithParam<std::tuple<bool, std::size_t>> {
 protected:
  void SetUp() override {
    handheld_ = std::get<0>(GetParam());
    statement_ = Statements()[std::get<1>(GetParam())];
    if (path_.empty()) path_ = name_ = dir_.file("Crash.wde");
    if (copyPath_.empty()) {
      std::filesystem::create_directory(dir_.file("copied"));
      copyPath_ = copyName_ = dir_.file("copied/Crash.wde");
    }
    NOX_DB db = Handle();
    BuildDatabase(&db);
    before_ = ReadFileBytes(path_);
  }

  NOX_DB Handle(const std::string& name = {}) {
    NOX_DB db{};
    BindNoxHandle(&db, &env_, name.empty() ? name_ : name, kind_, handheld_);
    return db;
  }

  // Copies the file and its journal, when there is one, to new files under the copy's name.
  void CopyWithJournal() {
    for (const auto& [from, to] : {std::pair{path_, copyPath_},
                                   std::pair{ZpoJournal::PathOf(path_.c_str()), ZpoJournal::PathOf(copyPath_.c_str())}}) {
      std::filesystem::remove(to);
      if (FileExists(from)) std::filesystem::copy_file(from, to);
    }
  }

  // Runs the statement on the file as it was before, with writes counted from `stop` on failing
  // for good (0: none fails); answers its result and the writes it made.
  NOX_ERR RunStopped(unsigned stop, unsigned* writes) {
    WriteFileBytes(path_, before_);
    NOX_DB db = Handle();
    if (NoxUseDatabase(&db, false) != NOX_OK) {
      ADD_FAILURE() << "the file before the statement does not open: " << db.errorText;
      return NOX_OK;
    }
    win::ArmFileFault(true, stop, stop == 0 ? win::FileFault::kFail : win::FileFault::kStop);
    const NOX_ERR result = statement_.run(&db);
    *writes = win::FileFaultCount();
    (void)NoxCloseDatabase(&db);  // its writes are lost too once the statement has stopped
    win::DisarmFileFault();
    return result;
  }

  // Opens and closes the file as the next program run would.
  void Reopen(const std::string& when, const std::string& name = {}) {
    NOX_DB db = Handle(name);
    ASSERT_EQ(NoxUseDatabase(&db, false), NOX_OK) << when << ": " << db.errorText;
    ASSERT_EQ(NoxCloseDatabase(&db), NOX_OK) << when << ": " << db.errorText;
  }

  ScopedPrefix prefix_;
  TempDir dir_;
  CNoxEnvironment env_{"Trimvantage", kCreator, true};
  bool handheld_ = false;
  NOX_KIND kind_ = NOX_KIND_DESKTOP;
  Statement statement_;
  std::string name_;
  std::string path_;
  std::string copyName_;
  std::string copyPath_;
  FileBytes before_;

  // Stops the statement at each of its writes in turn; see the file's opening comment.
  void StopAtEveryWrite() {
    unsigned total = 0;
    ASSERT_EQ(RunStopped(0, &total), NOX_OK) << statement_.name;
    ASSERT_GT(total, 0u);
    const FileBytes after = ReadFileBytes(path_);
    ASSERT_NE(after, before_);
    Reopen("after the whole statement");
    EXPECT_EQ(ReadFileBytes(path_), after) << "an open and close after the statement changed the file";
    EXPECT_FALSE(FileExists(ZpoJournal::PathOf(path_.c_str())));

    for (unsigned stop = 1; stop <= total; ++stop) {
      const std::string where = "stopped at write " + std::to_string(stop) + " of " + std::to_string(total);
      SCOPED_TRACE(where);
      unsigned writes = 0;
      EXPECT_NE(RunStopped(stop, &writes), NOX_OK) << where << " reported success";
      CopyWithJournal();
      Reopen(where);
      Reopen(where + ", the copy", copyName_);
      if (HasFatalFailure()) return;
      EXPECT_EQ(ReadFileBytes(path_) == before_, true) << where << ": the file is not as before the statement";
      EXPECT_FALSE(FileExists(ZpoJournal::PathOf(path_.c_str()))) << where;
      EXPECT_EQ(ReadFileBytes(copyPath_) == before_, true) << where << ": the copy is not as before the statement";
      EXPECT_FALSE(FileExists(ZpoJournal::PathOf(copyPath_.c_str()))) << where << ", the copy";
    }
  }

  // The statement stopped at its last write before its end clears the journal, which then holds
  // every old byte the changed file needs, and the journal damaged: in its header, which must
  // refuse the open, or in its records, which must refuse it or lead back to the file as before.
  // A refused open names the file and the journal, and leaves both as they were; once the
  // journal is mended the file opens as before the statement.
  void DamagedJournalIsNeverReadAsWhole() {
    const std::string journal = ZpoJournal::PathOf(path_.c_str());
    unsigned total = 0;
    ASSERT_EQ(RunStopped(0, &total), NOX_OK) << statement_.name;
    FileBytes crashed;
    FileBytes hot;
    for (unsigned stop = total; stop > 0 && hot.empty(); --stop) {
      unsigned writes = 0;
      (void)RunStopped(stop, &writes);
      const FileBytes held = FileExists(journal) ? ReadFileBytes(journal) : FileBytes{};
      if (held.size() > ZpoJournal::kHeaderSize && held[0] != 0 && ReadFileBytes(path_) != before_) {
        crashed = ReadFileBytes(path_);
        hot = held;
      }
    }
    ASSERT_FALSE(hot.empty()) << "no write leaves a changed file beside its journal";
    const std::uint32_t firstSize = static_cast<std::uint32_t>(hot[52]) | static_cast<std::uint32_t>(hot[53]) << 8;
    const std::size_t firstOld = ZpoJournal::kHeaderSize + ZpoJournal::kRecordHead;
    const auto flip = [](std::size_t at) { return [at](FileBytes* bytes) { (*bytes)[at] ^= 0x24; }; };
    const struct {
      const char* damage;
      bool refused;  // else refused or written back whole
      std::function<void(FileBytes*)> make;
    } cases[] = {
        {"its magic", true, flip(1)},
        {"the statement's number", true, flip(5)},
        {"the length before the statement", true, flip(9)},
        {"the file's checksum", true, flip(19)},
        {"the header's checksum", true, flip(42)},
        {"its header cut short", true, [](FileBytes* bytes) { bytes->resize(20); }},
        {"the first record's number", false, flip(ZpoJournal::kHeaderSize)},
        {"the first record's old bytes", false, flip(firstOld + firstSize / 2)},
        {"the last byte of the records", false, [](FileBytes* bytes) { bytes->back() ^= 0x24; }},
        {"the records cut short", false, [&](FileBytes* bytes) { bytes->resize(firstOld + firstSize / 2); }},
    };
    const std::string file = std::filesystem::path(path_).filename().string();
    for (const auto& c : cases) {
      SCOPED_TRACE(c.damage);
      FileBytes damaged = hot;
      c.make(&damaged);
      WriteFileBytes(path_, crashed);
      WriteFileBytes(journal, damaged);
      NOX_DB db = Handle();
      if (NoxUseDatabase(&db, false) == NOX_OK) {
        EXPECT_FALSE(c.refused) << "the open was not refused";
        EXPECT_EQ(NoxCloseDatabase(&db), NOX_OK) << db.errorText;
        EXPECT_EQ(ReadFileBytes(path_) == before_, true) << "a damaged journal left the file half changed";
        EXPECT_FALSE(FileExists(journal));
        continue;
      }
      EXPECT_NE(std::string(db.errorText).find(file + "-journal"), std::string::npos) << db.errorText;
      EXPECT_NE(std::string(db.errorText).find(file + " "), std::string::npos) << db.errorText;
      EXPECT_EQ(ReadFileBytes(path_) == crashed, true) << "the refused open changed the file";
      EXPECT_EQ(ReadFileBytes(journal) == damaged, true) << "the refused open changed the journal";
      WriteFileBytes(journal, hot);
      Reopen("with the journal mended");
      EXPECT_EQ(ReadFileBytes(path_) == before_, true) << "the mended journal did not write the file back";
    }
  }

  // Fails the statement at each of its writes in turn (that write alone fails, as a full disk or
  // a lost connection fails it), the process going on: the statement reports the failure and
  // leaves no journal; the open database reads every table as before the statement; the same
  // statement run again on it succeeds, and leaves the file, once closed, byte for byte as the
  // statement run on the database before it.
  void FailAtEveryWrite() {
    ScopedClock clock(2026, 5, 4, 9);  // the statements' stamps come out the same on every run
    unsigned total = 0;
    ASSERT_EQ(RunStopped(0, &total), NOX_OK) << statement_.name;
    const FileBytes after = ReadFileBytes(path_);
    for (unsigned fail = 1; fail <= total; ++fail) {
      const std::string where = "failed at write " + std::to_string(fail) + " of " + std::to_string(total);
      SCOPED_TRACE(where);
      WriteFileBytes(path_, before_);
      NOX_DB db = Handle();
      ASSERT_EQ(NoxUseDatabase(&db, false), NOX_OK) << db.errorText;
      const std::string tablesBefore = Tables(&db);
      win::ArmFileFault(true, fail, win::FileFault::kFail);
      const NOX_ERR result = statement_.run(&db);
      const bool given = win::FileFaultGiven();
      win::DisarmFileFault();
      EXPECT_TRUE(given);
      EXPECT_NE(result, NOX_OK) << "reported success";
      EXPECT_FALSE(FileExists(ZpoJournal::PathOf(path_.c_str())));
      EXPECT_EQ(Tables(&db), tablesBefore);
      EXPECT_EQ(statement_.run(&db), NOX_OK) << "the next statement: " << db.errorText;
      EXPECT_EQ(NoxCloseDatabase(&db), NOX_OK) << db.errorText;
      EXPECT_EQ(ReadFileBytes(path_) == after, true) << "the file is not as the statement leaves it";
      if (HasFailure()) return;
    }
  }
};

inline std::string StatementCrashName(const ::testing::TestParamInfo<std::tuple<bool, std::size_t>>& info) {
  return std::string(std::get<0>(info.param) ? "Handheld" : "Desktop") + Statements()[std::get<1>(info.param)].name;
}

}  // namespace tv::test

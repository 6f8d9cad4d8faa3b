// A realistic script against a database file (create the file and two tables, inserts, an
// update that grows a record, a delete, the post-sync purge, a late insert) run once per failure
// point of the file layer, on a file in either byte order: for every N, the Nth write (and the Nth
// read) fails or comes back short. Whatever the point, the call that met the failure must report
// an error, nothing may crash, and the file must afterwards either refuse to open with an engine
// error or hold every row whose write was reported as successful.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Nox.h"
#include "engine/NoxCatalog.h"
#include "engine/NoxEnvironment.h"
#include "engine/NoxRecord.h"
#include "engine/NoxSchema.h"
#include "engine/NoxSelect.h"
#include "engine/NoxStatements.h"
#include "engine/NoxUpdate.h"
#include "engine/sql/NoxWhere.h"
#include "platform/win/WinFile.h"
#include "tests/engine/storage/NoxTestHandle.h"
#include "tests/support/ScopedPrefix.h"
#include "tests/support/TempDir.h"

namespace tv::test {
namespace {

// Rows the script has been told are stored: table -> ID -> Name.
using Model = std::map<std::string, std::map<long, std::string>>;

struct Step {
  const char* what;
  std::function<NOX_ERR(NOX_DB*)> run;
  std::function<void(Model*)> effect;  // applied when the step reports success
};

NOX_ERR DeleteWhere(NOX_DB* db, const char* table, const char* condition) {
  NOX_WHERE* where = nullptr;
  if (const NOX_ERR err = NoxParseWhereClause(db, table, condition, &where); err != NOX_OK) return err;
  const NOX_ERR err = NoxDelete(db, table, where);
  NoxFreeWhereClause(where);
  return err;
}

std::vector<Step> Script() {
  const NOX_DBSIZES sizes{64, 256, 64};
  std::vector<Step> steps = {
      {"create database", [sizes](NOX_DB* db) { return NoxCreateDatabase(db, &sizes); }, nullptr},
      {"open", [](NOX_DB* db) { return NoxUseDatabase(db, false); }, nullptr},
      {"create Food",
       [](NOX_DB* db) {
         return NoxExecCreateTableSQL(db, "create table Food (ID uint16 not null, Name char(20), Note varchar, primary key(ID))");
       },
       [](Model* m) { (*m)["Food"]; }},
      {"create Meal",
       [](NOX_DB* db) { return NoxExecCreateTableSQL(db, "create table Meal (ID uint16 not null, Name char(20), primary key(ID))"); },
       [](Model* m) { (*m)["Meal"]; }},
  };
  for (long id = 1; id <= 4; ++id) {
    const std::string name = "food" + std::to_string(id);
    const std::string sql = "insert into Food values (" + std::to_string(id) + ", '" + name + "', 'n')";
    steps.push_back({"insert Food", [sql](NOX_DB* db) { return NoxExecInsertSQL(db, sql.c_str()); },
                     [id, name](Model* m) { (*m)["Food"][id] = name; }});
  }
  for (long id = 1; id <= 2; ++id) {
    const std::string name = "meal" + std::to_string(id);
    const std::string sql = "insert into Meal values (" + std::to_string(id) + ", '" + name + "')";
    steps.push_back({"insert Meal", [sql](NOX_DB* db) { return NoxExecInsertSQL(db, sql.c_str()); },
                     [id, name](Model* m) { (*m)["Meal"][id] = name; }});
  }
  steps.push_back({"update Food",
                   [](NOX_DB* db) {
                     return NoxExecUpdateSQL(db, "update Food set Name = 'pear', Note = 'a note long enough to grow "
                                                 "the record past its first size' where ID = 2");
                   },
                   [](Model* m) { (*m)["Food"][2] = "pear"; }});
  steps.push_back({"delete Food", [](NOX_DB* db) { return DeleteWhere(db, "Food", "ID = 3"); },
                   [](Model* m) { (*m)["Food"].erase(3); }});
  steps.push_back({"delete Meal", [](NOX_DB* db) { return DeleteWhere(db, "Meal", "ID = 1"); },
                   [](Model* m) { (*m)["Meal"].erase(1); }});
  steps.push_back({"purge", [](NOX_DB* db) { return NoxHotSyncClearRec(db, false); }, nullptr});
  steps.push_back({"insert after purge", [](NOX_DB* db) { return NoxExecInsertSQL(db, "insert into Food values (5, 'late', NULL)"); },
                   [](Model* m) { (*m)["Food"][5] = "late"; }});
  steps.push_back({"close", [](NOX_DB* db) { return NoxCloseDatabase(db); }, nullptr});
  return steps;
}

// What the file holds: table -> ID -> Name, read through a fresh handle.
NOX_ERR ReadBack(NOX_DB* db, const Model& expected, Model* found) {
  if (const NOX_ERR err = NoxUseDatabase(db, false); err != NOX_OK) return err;
  for (const auto& [table, rows] : expected) {
    std::map<long, std::string>& out = (*found)[table];
    NOX_TBLDESC* loaded = nullptr;
    if (NoxDescribeTable(db, table.c_str(), &loaded) != NOX_OK) continue;
    std::unique_ptr<NOX_TBLDESC> desc(loaded);
    NOX_RESULTSET* rs = nullptr;
    if (NoxSelect(db, table.c_str(), nullptr, nullptr, &rs) != NOX_OK) continue;
    for (const NOX_RCDENTRY& entry : rs->records) {
      NOX_VALUE id{};
      NOX_VALUE name{};
      GetRcdFldValue(db, entry.rowID, desc.get(), 0, &id);
      GetRcdFldValue(db, entry.rowID, desc.get(), 1, &name);
      if (!id.isNull) out[id.v.u16] = name.isNull || !name.v.text ? "<null>" : name.v.text;
      NoxFreeValueText(&id);
      NoxFreeValueText(&name);
    }
    NoxFreeResultSet(rs);
  }
  return NoxCloseDatabase(db);
}

struct Outcome {
  unsigned transfers = 0;  // transfers of the armed direction the whole script made
  std::string failedStep;  // the step that reported the failure; empty when none did
  std::string failure;     // empty when every check held
};

// Runs the script with the given fault armed, then checks the file.
Outcome RunWithFault(bool handheld, bool writes, unsigned nth, win::FileFault fault) {
  ScopedPrefix prefix;
  TempDir dir;
  CNoxEnvironment env{"Trimvantage", kCreator, true};
  NOX_DB db{};
  BindNoxHandle(&db, &env, dir.file("Fault.wde"), NOX_KIND_DESKTOP, handheld);
  Model model;
  Model partly;  // the model with the failed step's effect: without transactions it may be half done
  Outcome outcome;
  win::ArmFileFault(writes, nth, fault);
  for (const Step& step : Script()) {
    const bool before = win::FileFaultGiven();
    const NOX_ERR err = step.run(&db);
    // A read may be retried or answered otherwise; a write that met the failure must be reported.
    const bool met = writes && !before && win::FileFaultGiven();
    if (met && err == NOX_OK) {
      outcome.failure = std::string(step.what) + " met the failure and reported success";
    }
    partly = model;
    if (step.effect) step.effect(&partly);
    if (err != NOX_OK) {
      outcome.failedStep = step.what;
      break;
    }
    model = partly;
  }
  outcome.transfers = win::FileFaultCount();
  win::DisarmFileFault();
  // The faulted run may have left the handle failing; what the file holds is checked below.
  (void)NoxCloseDatabase(&db);
  if (!outcome.failure.empty()) return outcome;

  NOX_DB again{};
  BindNoxHandle(&again, &env, dir.file("Fault.wde"), NOX_KIND_DESKTOP, handheld);
  Model found;
  if (ReadBack(&again, model, &found) != NOX_OK) return outcome;  // refused with an engine error
  for (const auto& [table, rows] : model) {
    for (const auto& [id, name] : rows) {
      const auto it = found[table].find(id);
      const auto half = partly[table].find(id);
      const bool asBefore = it != found[table].end() && it->second == name;
      const bool asAfter = half == partly[table].end() ? it == found[table].end()
                                                       : it != found[table].end() && it->second == half->second;
      if (!asBefore && !asAfter) {
        outcome.failure = table + " row " + std::to_string(id) + " (" + name + ") reported stored but " +
                          (it == found[table].end() ? "missing" : "reads " + it->second);
        return outcome;
      }
    }
  }
  return outcome;
}

// Parameters: the file's byte order (handheld or desktop), the direction that fails, how it fails.
class FileFaultTest : public ::testing::TestWithParam<std::tuple<bool, bool, win::FileFault>> {};

TEST_P(FileFaultTest, EveryFailurePointIsReportedAndLosesNoReportedWrite) {
  const auto [handheld, writes, fault] = GetParam();
  // A run whose fault never comes counts the script's transfers.
  const Outcome clean = RunWithFault(handheld, writes, 0, fault);
  ASSERT_TRUE(clean.failure.empty()) << clean.failure;
  ASSERT_GT(clean.transfers, 0u);
  for (unsigned nth = 1; nth <= clean.transfers; ++nth) {
    const Outcome run = RunWithFault(handheld, writes, nth, fault);
    EXPECT_TRUE(run.failure.empty()) << (writes ? "write " : "read ") << nth << " of " << clean.transfers << " in "
                                     << run.failedStep << ": " << run.failure;
  }
}

INSTANTIATE_TEST_SUITE_P(ReadsAndWrites, FileFaultTest,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool(),
                                            ::testing::Values(win::FileFault::kFail, win::FileFault::kShort)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param) ? "Handheld" : "Desktop") +
                                  (std::get<1>(info.param) ? "Write" : "Read") +
                                  (std::get<2>(info.param) == win::FileFault::kFail ? "Fails" : "ComesBackShort");
                         });

// A delete stopped at each of its writes, with every later write of the process lost as a kill
// loses them: the file opens and reads every row the delete did not take, in either byte order,
// and the row it took either stays or is gone.
class StoppedDeleteTest : public ::testing::TestWithParam<bool> {};

TEST_P(StoppedDeleteTest, EveryOtherRowStaysReadableWhereverTheDeleteStops) {
  const bool handheld = GetParam();
  ScopedPrefix prefix;
  CNoxEnvironment env{"Trimvantage", kCreator, true};
  const NOX_DBSIZES sizes{64, 256, 64};
  const std::map<long, std::string> kept = {{1, "one"}, {2, "two"}, {4, "four"}, {5, "five"}};
  // Builds the table in a fresh file, then runs the delete of row 3 with `stop` armed; the
  // delete's writes counted, and the rows the file then holds.
  const auto run = [&](unsigned stop, unsigned* writes, std::map<long, std::string>* found) {
    TempDir dir;
    NOX_DB db{};
    BindNoxHandle(&db, &env, dir.file("Stop.wde"), NOX_KIND_DESKTOP, handheld);
    ASSERT_EQ(NoxCreateDatabase(&db, &sizes), NOX_OK) << db.errorText;
    ASSERT_EQ(NoxUseDatabase(&db, false), NOX_OK) << db.errorText;
    ASSERT_EQ(NoxExecCreateTableSQL(&db, "create table Food (ID uint16 not null, Name char(20), primary key(ID))"), NOX_OK);
    for (const auto& [id, name] : std::map<long, std::string>{{1, "one"}, {2, "two"}, {3, "three"}, {4, "four"}, {5, "five"}}) {
      const std::string sql = "insert into Food values (" + std::to_string(id) + ", '" + name + "')";
      ASSERT_EQ(NoxExecInsertSQL(&db, sql.c_str()), NOX_OK) << db.errorText;
    }
    win::ArmFileFault(true, stop, stop == 0 ? win::FileFault::kFail : win::FileFault::kStop);
    const NOX_ERR deleted = DeleteWhere(&db, "Food", "ID = 3");
    *writes = win::FileFaultCount();
    (void)NoxCloseDatabase(&db);  // its writes are lost too once the delete has stopped
    win::DisarmFileFault();
    if (stop == 0) {
      ASSERT_EQ(deleted, NOX_OK) << db.errorText;
    }

    NOX_DB again{};
    BindNoxHandle(&again, &env, dir.file("Stop.wde"), NOX_KIND_DESKTOP, handheld);
    Model model{{"Food", kept}};
    Model read;
    ASSERT_EQ(ReadBack(&again, model, &read), NOX_OK) << "stopped at write " << stop << ": " << again.errorText;
    *found = read["Food"];
  };
  unsigned total = 0;
  std::map<long, std::string> found;
  run(0, &total, &found);
  ASSERT_GT(total, 0u);
  EXPECT_EQ(found, kept);
  for (unsigned stop = 1; stop <= total; ++stop) {
    unsigned writes = 0;
    run(stop, &writes, &found);
    std::map<long, std::string> withoutThree = found;
    withoutThree.erase(3);
    EXPECT_EQ(withoutThree, kept) << "stopped at write " << stop << " of " << total;
    if (found.count(3)) {
      EXPECT_EQ(found[3], "three") << "stopped at write " << stop;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, StoppedDeleteTest, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Handheld" : "Desktop"); });

}  // namespace
}  // namespace tv::test

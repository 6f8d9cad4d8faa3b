// Times the engine against SQLite on the daily diet table: eight workloads, each at every row count
// asked for, several repetitions each, the sides taking turns at running first. Prints the
// medians, the ratio engine/SQLite set up as the engine works (no journal, the file held
// exclusively, no sync), each side's file size and each side's peak memory.
//
//   engine_vs_sqlite [--rows 1000,15000] [--reps 5] [--dir DIR] [--keep] [--engine-only]
//
// Every run of a side happens in a child process of its own, so that its peak memory is its own
// and no side inherits another's heap. Every workload is checked: each side tallies the rows it
// selected, and the diet table after the inserts, the updates and the deletes (row count and a
// sum of per-row hashes over every field); a side whose tallies differ from the engine's, or a
// SQLite update or delete that did not change exactly one row, ends the run with exit status 1.
// The drop and the purge run on copies of the file as the inserts left it, so that the file the
// other workloads change stays as it was.
//
// SQLite with its defaults syncs every statement to the disk and takes minutes at 15,000 rows, so
// it runs in the first repetition only; the prepared insert runs workload 1 only. --engine-only
// leaves SQLite out (for profiling the engine).
//
// The files go into DIR (a fresh folder under the temporary folder by default) and are removed
// unless --keep is given; with --keep the engine's file of the last repetition of each row count
// stays as engine-<rows>.wde, so two builds can be compared byte for byte (run both with the same
// TRIMVANTAGE_NOW). Any failure of either side ends the run with exit status 1.
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/Nox.h"
#include "engine/NoxClasses.h"
#include "engine/NoxCursor.h"
#include "engine/NoxEnvironment.h"
#include "engine/NoxStatements.h"
#include "engine/NoxTableDesc.h"
#include "engine/NoxTypes.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "engine_vs_sqlite: %s\n", what.c_str());
  std::exit(1);
}

// ---------------------------------------------------------------------------------------------
// The rows: one plan logging ten foods a day over four meals, day after day.

struct DietRow {
  std::uint16_t programID = 1;
  std::uint32_t date = 0;
  std::uint16_t mealType = 0;
  std::string foodName;
  std::uint16_t groupID = 0, subGroupID = 0;
  float quantity = 0;
  std::uint16_t units = 0;
  float nutrients[9] = {};  // calories, fat, saturated fat, protein, carbohydrates, fiber, sugar, cholesterol, sodium
  std::uint32_t id = 0;
};

const char* const kFoods[] = {
    "OATMEAL, COOKED",        "BANANA",
    "WHOLE MILK",             "COFFEE, BREWED",
    "SCRAMBLED EGGS",         "WHITE BREAD, TOASTED",
    "ORANGE JUICE",           "GREEK YOGURT, PLAIN",
    "BLUEBERRIES",            "BAGEL WITH CREAM CHEESE",
    "CHICKEN BREAST, GRILLED", "BROWN RICE, COOKED",
    "GREEN SALAD",            "TUNA SANDWICH",
    "TOMATO SOUP",            "APPLE, RAW",
    "TURKEY WRAP",            "CHEDDAR CHEESE",
    "SPAGHETTI WITH MEATSAUCE", "BEEF STEAK, BROILED",
    "BAKED POTATO",           "STEAMED BROCCOLI",
    "SALMON FILLET, BAKED",   "GREEN BEANS",
    "PORK CHOP, PAN FRIED",   "CORN ON THE COB",
    "CHEESE PIZZA, 1 SLICE",  "CAESAR SALAD",
    "VEGETABLE STIR FRY",     "WHITE RICE, COOKED",
    "ALMONDS",                "POTATO CHIPS",
    "CHOCOLATE CHIP COOKIE",  "VANILLA ICE CREAM",
    "POPCORN, AIR POPPED",    "PEANUT BUTTER",
    "CARROT STICKS",          "COLA",
    "GRANOLA BAR",            "STRING CHEESE",
};
constexpr int kFoodCount = sizeof(kFoods) / sizeof(kFoods[0]);
constexpr int kMealFoods[4] = {3, 3, 3, 1};  // breakfast, lunch, dinner, snack
constexpr int kRowsPerDay = 10;

// yyyymmdd of the day `index` days after 1 January 2021.
std::uint32_t DateOfDay(int index) {
  static const int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int year = 2021, month = 0, day = index;
  for (;;) {
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int inMonth = kMonthDays[month] + (month == 1 && leap ? 1 : 0);
    if (day < inMonth) break;
    day -= inMonth;
    if (++month == 12) month = 0, ++year;
  }
  return static_cast<std::uint32_t>(year * 10000 + (month + 1) * 100 + day + 1);
}

std::vector<DietRow> MakeRows(int count) {
  std::mt19937 random(20210101u);
  std::vector<DietRow> rows;
  rows.reserve(static_cast<std::size_t>(count));
  for (int day = 0; static_cast<int>(rows.size()) < count; ++day) {
    for (int meal = 0; meal < 4 && static_cast<int>(rows.size()) < count; ++meal) {
      // Each meal draws from its own ten foods, so no food repeats within a meal.
      const int first = static_cast<int>(random() % 10);
      for (int k = 0; k < kMealFoods[meal] && static_cast<int>(rows.size()) < count; ++k) {
        DietRow row;
        row.date = DateOfDay(day);
        row.mealType = static_cast<std::uint16_t>(meal + 1);
        const int food = meal * 10 + (first + k * 3) % 10;
        row.foodName = kFoods[food];
        row.groupID = static_cast<std::uint16_t>(1 + food / 5);
        row.subGroupID = static_cast<std::uint16_t>(1 + food % 5);
        row.quantity = static_cast<float>(1 + random() % 4) * 0.5f;
        row.units = static_cast<std::uint16_t>(1 + random() % 6);
        const float calories = static_cast<float>(40 + random() % 560);
        const float mix[9] = {1.0f, 0.035f, 0.012f, 0.05f, 0.12f, 0.01f, 0.04f, 0.2f, 1.5f};
        for (int n = 0; n < 9; ++n) row.nutrients[n] = static_cast<float>(static_cast<int>(calories * mix[n] * 10)) / 10;
        row.id = static_cast<std::uint32_t>(rows.size() % 7999 + 1);
        rows.push_back(row);
      }
    }
  }
  return rows;
}

const char* const kDietColumns[18] = {
    "DietProgramID", "DietDate",   "DietMealType",      "DietFoodName", "DietFoodGroupID", "DietFoodSubGroupID",
    "DietQuantity",  "Units",      "DietCalories",      "DietFat",      "DietSaturatedFat", "DietProtein",
    "DietCarbohydrates", "DietFiber", "DietSugar",      "DietCholesterol", "DietSodium",  "ID"};

std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char* format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

std::string InsertText(const DietRow& r) {
  return Printf("insert into DailyDiet values (%u, %u, %u, '%s', %u, %u, %g, %u, %g, %g, %g, %g, %g, %g, %g, %g, %g, %u)",
                r.programID, r.date, r.mealType, r.foodName.c_str(), r.groupID, r.subGroupID, r.quantity, r.units,
                r.nutrients[0], r.nutrients[1], r.nutrients[2], r.nutrients[3], r.nutrients[4], r.nutrients[5],
                r.nutrients[6], r.nutrients[7], r.nutrients[8], r.id);
}
std::string KeyWhere(const DietRow& r) {
  return Printf("DietProgramID = %u and DietDate = %u and DietMealType = %u and DietFoodName = '%s'", r.programID,
                r.date, r.mealType, r.foodName.c_str());
}
std::string DayWhere(std::uint32_t date) { return Printf("DietProgramID = 1 and DietDate = %u", date); }

// The other two tables get one row per day (summary) and one per second day (exercise), up to
// what the file's 16,384 blocks leave beside 15,000 diet rows with their record-id list and
// change log.
int SummaryRows(int days) { return std::min(days, 150); }
int ExerRows(int days) { return std::min(days / 2, 100); }

std::string SummaryInsert(int day) {
  return Printf("insert into DailySummary values (1, %u, 2, %g, %g, 2100, %g, 0, 1800, 2000, 120, 80, 84, 17, 98, 27, "
                "22.5, 'Felt fine, walked to work.')",
                DateOfDay(day), 80.0 - day * 0.01, 1800.0 + day % 400, 200.0 + day % 150);
}
std::string ExerInsert(int day) {
  return Printf("insert into DailyExer values (1, '%s', %u, 3, 1, %g, %g, %d)", day % 3 ? "WALKING, BRISK" : "CYCLING",
                DateOfDay(day * 2), 30.0 + day % 30, 150.0 + day % 90, day + 1);
}

// ---------------------------------------------------------------------------------------------
// The eight workloads on each side.

enum Workload { kInsert, kSelectDay, kSelectWhere, kUpdate, kDelete, kWalk, kDrop, kPurge, kWorkloads };
const char* const kWorkloadNames[kWorkloads] = {"1 insert by SQL text", "2 select a day by key", "3 where+order non-key",
                                                "4 update by key",      "5 delete by key",       "6 open, walk, close",
                                                "7 drop the table",     "8 delete all, purge"};
// What one operation is, for the time per operation: a statement, a query, or a row walked,
// dropped or purged.
const char* const kOperationNames[kWorkloads] = {"row",    "query", "row scanned", "update",
                                                  "delete", "row",   "row",         "row"};

// Workloads 2 and 4 run 1,000 times, or once per row below 1,000 rows (the smoke run); workload 5
// deletes a tenth of the rows, so that the table keeps nine tenths of its size at every count.
constexpr int kKeyedOps = 1000;
constexpr int kDeleteShare = 10;
constexpr int kWhereQueries = 10;

struct Plan {
  std::vector<DietRow> rows;
  int days = 0;
  std::vector<std::uint32_t> randomDays;  // workload 2
  std::vector<int> updateRows, deleteRows;  // indexes into rows
};

Plan MakePlan(int count) {
  Plan plan;
  plan.rows = MakeRows(count);
  plan.days = (count + kRowsPerDay - 1) / kRowsPerDay;
  std::mt19937 random(7u);
  const int ops = std::min(count, kKeyedOps);
  for (int i = 0; i < ops; ++i) plan.randomDays.push_back(DateOfDay(static_cast<int>(random() % plan.days)));
  for (int i = 0; i < ops; ++i) plan.updateRows.push_back(static_cast<int>(random() % count));
  std::vector<int> all(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) all[static_cast<std::size_t>(i)] = i;
  std::shuffle(all.begin(), all.end(), random);
  all.resize(static_cast<std::size_t>(std::max(1, count / kDeleteShare)));
  plan.deleteRows = all;
  return plan;
}

// Operations per workload, for the time per operation.
double Operations(const Plan& plan, Workload w) {
  const double rows = static_cast<double>(plan.rows.size());
  switch (w) {
    case kInsert: return rows;
    case kSelectDay: return static_cast<double>(plan.randomDays.size());
    case kSelectWhere: return rows * kWhereQueries;
    case kUpdate: return static_cast<double>(plan.updateRows.size());
    case kDelete: return static_cast<double>(plan.deleteRows.size());
    case kWalk: return rows + SummaryRows(plan.days) + ExerRows(plan.days);
    case kDrop:
    case kPurge: return rows;
    default: return 1;
  }
}

using Seconds = double;

// What a side found: rows and a sum of per-row hashes over every field, so that two sides agree
// only when they hold the same rows with the same values, in whatever order they hand them out.
struct Tally {
  std::uint64_t rows = 0;
  std::uint64_t sum = 0;
  bool operator==(const Tally&) const = default;
};

// One row's hash, built a field at a time from the field's value as both sides read it: whole
// numbers as they are, reals in hundredths (the engine keeps 32-bit floats, SQLite doubles of the
// same decimal text; every value here has at most two decimals), texts byte by byte.
class RowHash {
 public:
  void Number(std::int64_t v) { Mix(static_cast<std::uint64_t>(v)); }
  void Real(double v) { Mix(static_cast<std::uint64_t>(std::llround(v * 100))); }
  void Text(const char* s) {
    std::uint64_t h = 1469598103934665603ull;
    for (; *s; ++s) h = (h ^ static_cast<unsigned char>(*s)) * 1099511628211ull;
    Mix(h);
  }
  void AddTo(Tally* tally) const {
    ++tally->rows;
    tally->sum += h_ ^ (h_ >> 29);
  }

 private:
  void Mix(std::uint64_t v) { h_ = (h_ ^ v ^ (v >> 31)) * 0x9E3779B97F4A7C15ull + ++field_; }
  std::uint64_t h_ = 0;
  std::uint64_t field_ = 0;
};

// What one run of a side measured: the times, the tallies (for the inserts, updates and deletes,
// the diet table read afterwards, outside the time), the file size after the inserts, and the
// peak memory of the run above what the process held when it began, taken before the drop and
// the purge (0 until then).
struct Times {
  Seconds t[kWorkloads] = {};
  Tally tally[kWorkloads] = {};
  std::uintmax_t fileSize = 0;
  long peakKiB = 0;
};

// A number of kB from the line `key` of /proc/self/status; 0 when there is none.
long StatusKiB(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::size_t length = std::strlen(key);
  while (std::getline(status, line)) {
    if (line.compare(0, length, key) == 0) return std::atol(line.c_str() + length);
  }
  return 0;
}

template <typename F>
Seconds Time(F f) {
  const auto start = Clock::now();
  f();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

class EngineSide {
 public:
  explicit EngineSide(std::string path) : path_(std::move(path)) {}

  Times Run(const Plan& plan) {
    Times times;
    std::error_code ignored;
    fs::remove(path_, ignored);
    {
      CNoxDatabase db;
      Open(&db, true);
      Create(db.GetHandle());
      CNoxTable table(db.GetHandle());
      times.t[kInsert] = Time([&] {
        for (const DietRow& r : plan.rows) Check(db, table.ExecuteInsert(InsertText(r).c_str()), "insert");
      });
      ReadAll(db, "DailyDiet", nullptr, nullptr, &times.tally[kInsert]);
      for (int d = 0; d < SummaryRows(plan.days); ++d) Check(db, table.ExecuteInsert(SummaryInsert(d).c_str()), "insert");
      for (int d = 0; d < ExerRows(plan.days); ++d) Check(db, table.ExecuteInsert(ExerInsert(d).c_str()), "insert");
      db.Close();
    }
    times.fileSize = fs::file_size(path_);
    const std::string inserted = path_ + ".inserted";
    fs::copy_file(path_, inserted, fs::copy_options::overwrite_existing);
    times.t[kWalk] = Time([&] {
      CNoxDatabase db;
      Open(&db, false);
      for (const char* name : {"DailyDiet", "DailyExer", "DailySummary"})
        ReadAll(db, name, nullptr, nullptr, &times.tally[kWalk]);
      db.Close();
    });
    CNoxDatabase db;
    Open(&db, false);
    times.t[kSelectDay] = Time([&] {
      for (std::uint32_t date : plan.randomDays)
        ReadAll(db, "DailyDiet", DayWhere(date).c_str(), nullptr, &times.tally[kSelectDay]);
    });
    times.t[kSelectWhere] = Time([&] {
      for (int q = 0; q < kWhereQueries; ++q)
        ReadAll(db, "DailyDiet", Printf("DietCalories > %d", 100 + q * 40).c_str(), "DietSodium desc",
                &times.tally[kSelectWhere]);
    });
    CNoxTable table(db.GetHandle());
    times.t[kUpdate] = Time([&] {
      for (std::size_t i = 0; i < plan.updateRows.size(); ++i) {
        const DietRow& r = plan.rows[static_cast<std::size_t>(plan.updateRows[i])];
        const std::string text =
            Printf("update DailyDiet set DietCalories = %zu where %s", 100 + i % 500, KeyWhere(r).c_str());
        Check(db, table.ExecuteUpdate(text.c_str()), "update");
      }
    });
    ReadAll(db, "DailyDiet", nullptr, nullptr, &times.tally[kUpdate]);
    times.t[kDelete] = Time([&] {
      for (int index : plan.deleteRows)
        Check(db, table.DeleteWhere("DailyDiet", KeyWhere(plan.rows[static_cast<std::size_t>(index)]).c_str()), "delete");
    });
    ReadAll(db, "DailyDiet", nullptr, nullptr, &times.tally[kDelete]);
    db.Close();
    times.peakKiB = StatusKiB("VmHWM:");

    // The drop of the diet table, and the deletion of all its rows with the purge after a HotSync
    // that takes them out of the file, each on a copy of the file as the inserts left it.
    const std::string copy = path_ + ".copy";
    for (const Workload w : {kDrop, kPurge}) {
      fs::copy_file(inserted, copy, fs::copy_options::overwrite_existing);
      CNoxDatabase changed;
      Open(&changed, false, copy);
      CNoxTable rows(changed.GetHandle());
      times.t[w] = Time([&] {
        if (w == kDrop) {
          Check(changed, NoxDropTable(changed.GetHandle(), "DailyDiet"), "drop");
        } else {
          Check(changed, rows.DeleteWhere("DailyDiet", "DietProgramID = 1"), "delete all");
          Check(changed, changed.HotSyncClearRec(false), "purge");
        }
      });
      std::vector<const char*> left{"DailyExer", "DailySummary"};
      if (w == kPurge) left.push_back("DailyDiet");
      for (const char* name : left) ReadAll(changed, name, nullptr, nullptr, &times.tally[w]);
      changed.Close();
    }
    fs::remove(copy, ignored);
    fs::remove(inserted, ignored);
    return times;
  }

 private:
  void Open(CNoxDatabase* db, bool create, const std::string& path = std::string()) {
    const std::string& file = path.empty() ? path_ : path;
    if (db->SetParams(NoxFourCC("V318"), file.c_str(), "MNGR", &env_) != NOX_OK) Fail("engine: set params");
    if (create) {
      const NOX_DBSIZES sizes{0x4000, 0x4000, 160};
      Check(*db, db->Create(&sizes), "create");
    }
    Check(*db, db->Open(), "open");
  }
  static void Check(const CNoxDatabase& db, NOX_ERR err, const char* what) {
    if (err != NOX_OK) Fail(Printf("engine %s: %u %s", what, err, db.GetErrorText()));
  }
  static void Create(NOX_DB* handle) {
    const std::string diet = Printf(
        "Create table DailyDiet (%s uint16 not null,%s uint32  not null,%s uint16 not null,%s char(30) not null,%s "
        "uint16 not null,%s uint16 not null,%s float,%s uint16 not null,%s float,%s float,%s float,%s float,%s "
        "float,%s float,%s float,%s float,%s float,%s uint32 not null,primary Key (%s,%s,%s,%s))",
        kDietColumns[0], kDietColumns[1], kDietColumns[2], kDietColumns[3], kDietColumns[4], kDietColumns[5],
        kDietColumns[6], kDietColumns[7], kDietColumns[8], kDietColumns[9], kDietColumns[10], kDietColumns[11],
        kDietColumns[12], kDietColumns[13], kDietColumns[14], kDietColumns[15], kDietColumns[16], kDietColumns[17],
        kDietColumns[0], kDietColumns[1], kDietColumns[2], kDietColumns[3]);
    const char* exer =
        "Create table DailyExer(ExerProgramID uint16 not null,ExerExerciseName char(30) not null,ExerDate uint32 not "
        "null,ExerExerciseGroupID uint16 not null,ExerExerciseSubGroupID uint16 not null,ExerTimeSpent float not "
        "null,ExerCaloriesBurnt float not null,ID uint32 not null,primary key(ExerProgramID,ExerExerciseName,ExerDate))";
    const char* summary =
        "Create table DailySummary(SumyProgramID uint16 not null,SumyDate uint32 not null,SumyActivityLevel uint16 "
        "not null,SumyCurrentWeight float,SumyCalories float,SumyBMR float,SumyCaloriesBurnt float,SumyCalorieBalance "
        "float,SumyFoodBudget float,SumyWaterIntake float,SumyBloodPressureHigh float,SumyBloodPressureLow "
        "float,SumyBMWaist float,SumyBMWrist float,SumyBMHip float,SumyBMForearm float,SumyBodyFatPercentage "
        "float,SumyDailyJournal varchar,primary key(SumyProgramID,SumyDate))";
    for (const std::string& text : {diet, std::string(exer), std::string(summary)}) {
      if (NoxExecCreateTableSQL(handle, text.c_str()) != NOX_OK) Fail("engine: create table");
    }
  }
  // Reads every field of every selected row with the getter a reader of its type uses.
  static void ReadAll(CNoxDatabase& db, const char* table, const char* where, const char* order, Tally* tally) {
    CNoxRecordset rs(db);
    Check(db, rs.Open(table, where, order), "select");
    const NOX_TBLDESC* desc = NoxGetResultDesc(rs.GetResultSet());
    const std::uint16_t fields = desc->FieldCount();
    int error = 0;
    for (std::uint16_t i = 0; i < rs.GetRecordCount(); ++i) {
      if (i > 0) Check(db, rs.Move(1), "move");
      RowHash row;
      for (std::uint16_t f = 0; f < fields; ++f) {
        switch (desc->fields[f].Type()) {
          case NOX_CHAR:
          case NOX_VARCHAR: {
            const char* text = rs.GetText(f);
            if (!text) Fail("engine: text getter");
            row.Text(text);
            break;
          }
          case NOX_UINT32: row.Number(rs.GetULong(f, &error)); break;
          case NOX_FLOAT: row.Real(rs.GetDouble(f, &error)); break;
          default: row.Number(rs.GetLong(f, &error)); break;
        }
        if (error) Fail("engine: getter");
      }
      row.AddTo(tally);
    }
  }

  std::string path_;
  CNoxEnvironment env_{"Trimvantage", NoxFourCC("V318"), true};
};

// How SQLite is set up: as the engine works (a rollback journal kept beside the file and cleared
// at each statement's end, the file held exclusively, no sync), the same without the journal,
// with synchronous=OFF only (a journal written and deleted and the locks taken at every
// statement), or with its defaults.
enum SqliteSetup { kJournalled, kMatched, kSyncOff, kDefaults };

class SqliteSide {
 public:
  // A prepared side runs the inserts only.
  SqliteSide(std::string path, SqliteSetup setup, bool prepared)
      : path_(std::move(path)), setup_(setup), prepared_(prepared) {}

  Times Run(const Plan& plan) {
    Times times;
    std::error_code ignored;
    fs::remove(path_, ignored);
    fs::remove(path_ + "-journal", ignored);
    sqlite3* db = Open();
    Exec(db,
         "create table DailyDiet (DietProgramID integer not null, DietDate integer not null, DietMealType integer not "
         "null, DietFoodName varchar(30) not null, DietFoodGroupID integer not null, DietFoodSubGroupID integer not "
         "null, DietQuantity real, Units integer not null, DietCalories real, DietFat real, DietSaturatedFat real, "
         "DietProtein real, DietCarbohydrates real, DietFiber real, DietSugar real, DietCholesterol real, DietSodium "
         "real, ID integer not null, primary key (DietProgramID, DietDate, DietMealType, DietFoodName))");
    Exec(db,
         "create table DailyExer(ExerProgramID integer not null, ExerExerciseName varchar(30) not null, ExerDate "
         "integer not null, ExerExerciseGroupID integer not null, ExerExerciseSubGroupID integer not null, "
         "ExerTimeSpent real not null, ExerCaloriesBurnt real not null, ID integer not null, primary "
         "key(ExerProgramID, ExerExerciseName, ExerDate))");
    Exec(db,
         "create table DailySummary(SumyProgramID integer not null, SumyDate integer not null, SumyActivityLevel "
         "integer not null, SumyCurrentWeight real, SumyCalories real, SumyBMR real, SumyCaloriesBurnt real, "
         "SumyCalorieBalance real, SumyFoodBudget real, SumyWaterIntake real, SumyBloodPressureHigh real, "
         "SumyBloodPressureLow real, SumyBMWaist real, SumyBMWrist real, SumyBMHip real, SumyBMForearm real, "
         "SumyBodyFatPercentage real, SumyDailyJournal text, primary key(SumyProgramID, SumyDate))");
    times.t[kInsert] = Time([&] {
      if (prepared_) {
        InsertPrepared(db, plan.rows);
      } else {
        for (const DietRow& r : plan.rows) Exec(db, InsertText(r));
      }
    });
    ReadAll(db, "select * from DailyDiet", &times.tally[kInsert]);
    if (prepared_) {
      Close(db);
      times.fileSize = fs::file_size(path_);
      return times;
    }
    for (int d = 0; d < SummaryRows(plan.days); ++d) Exec(db, SummaryInsert(d));
    for (int d = 0; d < ExerRows(plan.days); ++d) Exec(db, ExerInsert(d));
    Close(db);
    times.fileSize = fs::file_size(path_);
    const std::string inserted = path_ + ".inserted";
    fs::copy_file(path_, inserted, fs::copy_options::overwrite_existing);
    times.t[kWalk] = Time([&] {
      sqlite3* walk = Open();
      for (const char* name : {"DailyDiet", "DailyExer", "DailySummary"})
        ReadAll(walk, std::string("select * from ") + name, &times.tally[kWalk]);
      Close(walk);
    });
    db = Open();
    times.t[kSelectDay] = Time([&] {
      for (std::uint32_t date : plan.randomDays)
        ReadAll(db, "select * from DailyDiet where " + DayWhere(date), &times.tally[kSelectDay]);
    });
    times.t[kSelectWhere] = Time([&] {
      for (int q = 0; q < kWhereQueries; ++q)
        ReadAll(db, Printf("select * from DailyDiet where DietCalories > %d order by DietSodium desc", 100 + q * 40),
                &times.tally[kSelectWhere]);
    });
    times.t[kUpdate] = Time([&] {
      for (std::size_t i = 0; i < plan.updateRows.size(); ++i) {
        const DietRow& r = plan.rows[static_cast<std::size_t>(plan.updateRows[i])];
        ExecOneRow(db, Printf("update DailyDiet set DietCalories = %zu where %s", 100 + i % 500, KeyWhere(r).c_str()));
      }
    });
    ReadAll(db, "select * from DailyDiet", &times.tally[kUpdate]);
    times.t[kDelete] = Time([&] {
      for (int index : plan.deleteRows)
        ExecOneRow(db, "delete from DailyDiet where " + KeyWhere(plan.rows[static_cast<std::size_t>(index)]));
    });
    ReadAll(db, "select * from DailyDiet", &times.tally[kDelete]);
    Close(db);
    times.peakKiB = StatusKiB("VmHWM:");

    // The same work as the engine's drop and purge: DROP TABLE, and DELETE with the VACUUM that
    // gives the freed pages back, on copies of the file as the inserts left it.
    const std::string copy = path_ + ".copy";
    for (const Workload w : {kDrop, kPurge}) {
      fs::copy_file(inserted, copy, fs::copy_options::overwrite_existing);
      fs::remove(copy + "-journal", ignored);
      sqlite3* changed = Open(copy);
      times.t[w] = Time([&] {
        if (w == kDrop) {
          Exec(changed, "drop table DailyDiet");
        } else {
          Exec(changed, "delete from DailyDiet");
          Exec(changed, "vacuum");
        }
      });
      std::vector<std::string> left{"DailyExer", "DailySummary"};
      if (w == kPurge) left.push_back("DailyDiet");
      for (const std::string& name : left) ReadAll(changed, "select * from " + name, &times.tally[w]);
      Close(changed);
    }
    for (const std::string& name : {copy, copy + "-journal", inserted}) fs::remove(name, ignored);
    return times;
  }

 private:
  sqlite3* Open(const std::string& path = std::string()) {
    const std::string& file = path.empty() ? path_ : path;
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) Fail("sqlite: open " + file);
    if (setup_ == kMatched || setup_ == kJournalled) {
      Exec(db, setup_ == kMatched ? "pragma journal_mode=OFF" : "pragma journal_mode=PERSIST");
      Exec(db, "pragma locking_mode=EXCLUSIVE");
    }
    if (setup_ != kDefaults) Exec(db, "pragma synchronous=OFF");
    return db;
  }
  static void Close(sqlite3* db) {
    if (sqlite3_close(db) != SQLITE_OK) Fail("sqlite: close");
  }
  static void Exec(sqlite3* db, const std::string& text) {
    char* message = nullptr;
    if (sqlite3_exec(db, text.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
      const std::string what = message ? message : "?";
      sqlite3_free(message);
      Fail("sqlite: " + what + " in " + text);
    }
  }
  // An update or delete by a full key that must change exactly one row.
  static void ExecOneRow(sqlite3* db, const std::string& text) {
    Exec(db, text);
    if (sqlite3_changes(db) != 1) Fail(Printf("sqlite: %d rows changed by %s", sqlite3_changes(db), text.c_str()));
  }
  static void InsertPrepared(sqlite3* db, const std::vector<DietRow>& rows) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "insert into DailyDiet values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)", -1, &st, nullptr) !=
        SQLITE_OK)
      Fail("sqlite: prepare");
    for (const DietRow& r : rows) {
      sqlite3_bind_int(st, 1, r.programID);
      sqlite3_bind_int64(st, 2, r.date);
      sqlite3_bind_int(st, 3, r.mealType);
      sqlite3_bind_text(st, 4, r.foodName.c_str(), -1, SQLITE_STATIC);
      sqlite3_bind_int(st, 5, r.groupID);
      sqlite3_bind_int(st, 6, r.subGroupID);
      sqlite3_bind_double(st, 7, r.quantity);
      sqlite3_bind_int(st, 8, r.units);
      for (int n = 0; n < 9; ++n) sqlite3_bind_double(st, 9 + n, r.nutrients[n]);
      sqlite3_bind_int64(st, 18, r.id);
      if (sqlite3_step(st) != SQLITE_DONE) Fail(std::string("sqlite: insert ") + sqlite3_errmsg(db));
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
  }
  static void ReadAll(sqlite3* db, const std::string& text, Tally* tally) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, text.c_str(), -1, &st, nullptr) != SQLITE_OK) Fail("sqlite: prepare " + text);
    const int columns = sqlite3_column_count(st);
    int step;
    while ((step = sqlite3_step(st)) == SQLITE_ROW) {
      RowHash row;
      for (int c = 0; c < columns; ++c) {
        switch (sqlite3_column_type(st, c)) {
          case SQLITE_TEXT: row.Text(reinterpret_cast<const char*>(sqlite3_column_text(st, c))); break;
          case SQLITE_FLOAT: row.Real(sqlite3_column_double(st, c)); break;
          default: row.Number(sqlite3_column_int64(st, c)); break;
        }
      }
      row.AddTo(tally);
    }
    if (step != SQLITE_DONE) Fail(std::string("sqlite: step ") + sqlite3_errmsg(db));
    sqlite3_finalize(st);
  }

  std::string path_;
  SqliteSetup setup_;
  bool prepared_;
};

// ---------------------------------------------------------------------------------------------
// Runs, checks, medians and the table.

enum Side { kEngine, kSqliteJournalled, kSqliteMatched, kSqliteOff, kSqliteDefault, kSqlitePrepared, kSides };
const char* const kSideNames[kSides] = {"engine", "SQLite journalled", "SQLite journal off", "SQLite sync=OFF",
                                        "SQLite defaults", "SQLite prepared"};

// Runs one side in a child process and hands back what it measured. A child starts with its
// parent's memory as its resident set and its peak, so its peak above its start is the side's own.
Times RunInChild(const std::function<Times()>& run, const char* sideName) {
  std::fflush(stdout);
  std::fflush(stderr);
  int fds[2];
  if (pipe(fds) != 0) Fail("pipe");
  const pid_t child = fork();
  if (child < 0) Fail("fork");
  if (child == 0) {
    close(fds[0]);
    const long start = StatusKiB("VmRSS:");
    Times times = run();
    times.peakKiB = (times.peakKiB != 0 ? times.peakKiB : StatusKiB("VmHWM:")) - start;
    const char* p = reinterpret_cast<const char*>(&times);
    for (std::size_t left = sizeof times; left > 0;) {
      const ssize_t n = write(fds[1], p, left);
      if (n <= 0) _exit(3);
      p += n;
      left -= static_cast<std::size_t>(n);
    }
    _exit(0);
  }
  close(fds[1]);
  Times times;
  char* p = reinterpret_cast<char*>(&times);
  std::size_t got = 0;
  for (ssize_t n; got < sizeof times && (n = read(fds[0], p + got, sizeof times - got)) > 0;) got += static_cast<std::size_t>(n);
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (got != sizeof times || !WIFEXITED(status) || WEXITSTATUS(status) != 0) Fail(Printf("%s run failed", sideName));
  return times;
}

// Ends the run when a side's rows differ from what the first run at this count found, or when
// the inserts, updates and deletes left the diet table with the wrong number of rows, or the drop
// and the purge left other rows than those of the two other tables.
void CheckTallies(const Times& times, const Plan& plan, int side, const char* reference, Tally* expected,
                  bool* haveExpected) {
  const std::uint64_t rows = plan.rows.size();
  const std::uint64_t others = static_cast<std::uint64_t>(SummaryRows(plan.days) + ExerRows(plan.days));
  const std::uint64_t wanted[kWorkloads] = {rows, 0, 0, rows, rows - plan.deleteRows.size(), 0, others, others};
  const int last = side == kSqlitePrepared ? kInsert : kWorkloads - 1;
  for (int w = 0; w <= last; ++w) {
    if (wanted[w] && times.tally[w].rows != wanted[w]) {
      Fail(Printf("%s, %zu rows, workload %s: the diet table holds %ju rows, not %ju", kSideNames[side],
                  plan.rows.size(), kWorkloadNames[w], static_cast<std::uintmax_t>(times.tally[w].rows),
                  static_cast<std::uintmax_t>(wanted[w])));
    }
    if (!haveExpected[w]) {
      expected[w] = times.tally[w];
      haveExpected[w] = true;
    } else if (!(times.tally[w] == expected[w])) {
      Fail(Printf("%s, %zu rows, workload %s: %ju rows with sum %016jx, but %s found %ju rows with sum %016jx",
                  kSideNames[side], plan.rows.size(), kWorkloadNames[w], static_cast<std::uintmax_t>(times.tally[w].rows),
                  static_cast<std::uintmax_t>(times.tally[w].sum), reference,
                  static_cast<std::uintmax_t>(expected[w].rows), static_cast<std::uintmax_t>(expected[w].sum)));
    }
  }
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string Ms(double seconds) { return Printf("%.2f ms", seconds * 1000); }
std::string Ratio(double a, double b) { return b > 0 ? Printf("%.2f", a / b) : "-"; }

struct Result {
  double median[kSides][kWorkloads] = {};
  std::uintmax_t fileSize[kSides] = {};
  long peakKiB[kSides] = {};  // the largest of the repetitions
};

std::vector<int> ParseRows(const char* text) {
  std::vector<int> rows;
  for (const char* p = text; *p;) {
    char* end = nullptr;
    const long n = std::strtol(p, &end, 10);
    if (end == p || n < 1 || n > 15000) Fail("--rows takes counts from 1 to 15000, separated by commas");
    rows.push_back(static_cast<int>(n));
    p = *end == ',' ? end + 1 : end;
    if (*end && *end != ',') Fail("--rows takes counts from 1 to 15000, separated by commas");
  }
  return rows;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> counts{1000, 15000};
  int reps = 5;
  fs::path dir;
  bool keep = false;
  bool engineOnly = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--rows" && i + 1 < argc) {
      counts = ParseRows(argv[++i]);
    } else if (arg == "--reps" && i + 1 < argc) {
      reps = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--dir" && i + 1 < argc) {
      dir = argv[++i];
    } else if (arg == "--keep") {
      keep = true;
    } else if (arg == "--engine-only") {
      engineOnly = true;
    } else {
      std::fprintf(stderr, "usage: engine_vs_sqlite [--rows 1000,15000] [--reps 5] [--dir DIR] [--keep] [--engine-only]\n");
      return 2;
    }
  }
  const bool ownDir = dir.empty();
  if (ownDir) dir = fs::temp_directory_path() / Printf("engine_vs_sqlite.%d", static_cast<int>(getpid()));
  fs::create_directories(dir);

  // Each repetition runs every row count in turn, so that a machine that speeds up or slows down
  // during the run moves every count's medians alike and the growth per operation stays fair.
  // The engine runs first in even repetitions and last in odd ones.
  struct Sized {
    Sized(int count, const fs::path& dir)
        : plan(MakePlan(count)),
          engine((dir / Printf("engine-%d.wde", count)).string()),
          sqliteJournalled((dir / "sqlite-journalled.db").string(), kJournalled, false),
          sqliteMatched((dir / "sqlite-matched.db").string(), kMatched, false),
          sqliteOff((dir / "sqlite-off.db").string(), kSyncOff, false),
          sqliteDefault((dir / "sqlite-default.db").string(), kDefaults, false),
          sqlitePrepared((dir / "sqlite-prepared.db").string(), kMatched, true) {}
    Plan plan;
    EngineSide engine;
    SqliteSide sqliteJournalled, sqliteMatched, sqliteOff, sqliteDefault, sqlitePrepared;
    std::vector<double> samples[kSides][kWorkloads];
    Tally expected[kWorkloads];
    bool haveExpected[kWorkloads] = {};
    const char* reference = nullptr;
  };
  std::map<int, std::unique_ptr<Sized>> sized;
  for (int count : counts) sized[count] = std::make_unique<Sized>(count, dir);
  std::map<int, Result> results;
  for (int rep = 0; rep < reps; ++rep) {
    for (int count : counts) {
      Sized& s = *sized[count];
      Result& result = results[count];
      const std::function<Times()> runs[kSides] = {[&] { return s.engine.Run(s.plan); },
                                                   [&] { return s.sqliteJournalled.Run(s.plan); },
                                                   [&] { return s.sqliteMatched.Run(s.plan); },
                                                   [&] { return s.sqliteOff.Run(s.plan); },
                                                   [&] { return s.sqliteDefault.Run(s.plan); },
                                                   [&] { return s.sqlitePrepared.Run(s.plan); }};
      for (int turn = 0; turn < kSides; ++turn) {
        const int side = rep % 2 ? kSides - 1 - turn : turn;
        if ((engineOnly && side != kEngine) || (side == kSqliteDefault && rep > 0)) continue;
        const Times times = RunInChild(runs[side], kSideNames[side]);
        if (!s.reference) s.reference = kSideNames[side];
        CheckTallies(times, s.plan, side, s.reference, s.expected, s.haveExpected);
        for (int w = 0; w < kWorkloads; ++w) s.samples[side][w].push_back(times.t[w]);
        result.fileSize[side] = times.fileSize;
        result.peakKiB[side] = std::max(result.peakKiB[side], times.peakKiB);
      }
    }
  }
  for (int count : counts)
    for (int side = 0; side < kSides; ++side)
      for (int w = 0; w < kWorkloads; ++w)
        if (!sized[count]->samples[side][w].empty())
          results[count].median[side][w] = Median(sized[count]->samples[side][w]);

  std::printf("Medians of %d repetitions (SQLite defaults: one). Ratio = engine / SQLite journalled, both by SQL text;\n"
              "SQLite journalled works as the engine does: journal_mode=PERSIST, locking_mode=EXCLUSIVE, synchronous=OFF;\n"
              "SQLite journal off is the same with journal_mode=OFF.\n"
              "Every side selected, updated and deleted the same rows with the same sums in every repetition.\n\n",
              reps);
  for (const auto& [count, r] : results) {
    std::printf("%d rows\n\n", count);
    std::printf("| workload | engine | SQLite journalled | ratio | SQLite journal off | ratio to journal off | "
                "SQLite sync=OFF | SQLite defaults | SQLite prepared, journal off |\n");
    std::printf("|---|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    for (int w = 0; w < kWorkloads; ++w) {
      std::printf("| %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", kWorkloadNames[w],
                  Ms(r.median[kEngine][w]).c_str(), Ms(r.median[kSqliteJournalled][w]).c_str(),
                  Ratio(r.median[kEngine][w], r.median[kSqliteJournalled][w]).c_str(),
                  Ms(r.median[kSqliteMatched][w]).c_str(),
                  Ratio(r.median[kEngine][w], r.median[kSqliteMatched][w]).c_str(), Ms(r.median[kSqliteOff][w]).c_str(),
                  Ms(r.median[kSqliteDefault][w]).c_str(), w == kInsert ? Ms(r.median[kSqlitePrepared][w]).c_str() : "-");
    }
    std::printf("\nWorkload 5 deleted %zu rows. Workloads 7 and 8 took out all %zu diet rows of a copy of the file as "
                "the inserts left it. File size after the inserts: engine %ju bytes, SQLite %ju bytes.\n",
                sized[count]->plan.deleteRows.size(), sized[count]->plan.rows.size(), r.fileSize[kEngine],
                r.fileSize[kSqliteMatched]);
    std::printf("Peak memory of a run above its process's start, workloads 1 to 6 (largest of the repetitions): "
                "engine %ld KiB, "
                "SQLite journalled %ld KiB, SQLite journal off %ld KiB, SQLite sync=OFF %ld KiB.\n\n",
                r.peakKiB[kEngine], r.peakKiB[kSqliteJournalled], r.peakKiB[kSqliteMatched], r.peakKiB[kSqliteOff]);
  }
  if (results.size() >= 2) {
    const int small = results.begin()->first, large = results.rbegin()->first;
    const Plan& smallPlan = sized[small]->plan;
    const Plan& largePlan = sized[large]->plan;
    std::printf("Time per operation, %d rows against %d rows (at most 3.00 is linear or better)\n\n", large, small);
    std::printf("| workload | operation | engine at %d | engine at %d | engine growth | SQLite journalled growth |\n", small,
                large);
    std::printf("|---|---|---:|---:|---:|---:|\n");
    for (int w = 0; w < kWorkloads; ++w) {
      const auto per = [&](int side, int count, const Plan& plan) {
        return results[count].median[side][w] / Operations(plan, static_cast<Workload>(w));
      };
      const double a = per(kEngine, small, smallPlan), b = per(kEngine, large, largePlan);
      const double sa = per(kSqliteJournalled, small, smallPlan), sb = per(kSqliteJournalled, large, largePlan);
      std::printf("| %s | %s | %.2f us | %.2f us | %s | %s |\n", kWorkloadNames[w], kOperationNames[w], a * 1e6, b * 1e6,
                  Ratio(b, a).c_str(), Ratio(sb, sa).c_str());
    }
    std::printf("\n");
  }

  if (!keep) {
    std::error_code ignored;
    if (ownDir) {
      fs::remove_all(dir, ignored);
    } else {
      for (const char* name : {"sqlite-journalled.db", "sqlite-journalled.db-journal", "sqlite-matched.db",
                               "sqlite-off.db", "sqlite-default.db", "sqlite-prepared.db"})
        fs::remove(dir / name, ignored);
      for (int count : counts) fs::remove(dir / Printf("engine-%d.wde", count), ignored);
    }
  }
  return 0;
}

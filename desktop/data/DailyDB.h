// The daily database of the current plan (DailyDB<ProgramID>.wde): what the user ate
// (DailyDiet), the exercises done (DailyExer) and one summary per day (DailySummary). This unit
// opens the file, creating it with its three tables when it is missing, and gives the record
// types with their readers, the meal type names and the row identifiers; the operations on the
// day's food and exercise rows (DailyRows.cpp), which keep the day's summary in step with them,
// the summary's own storage and rules (DailySummary.cpp), and whole meals, exercise sets and
// schedule days logged into a day (ApplyToDay.cpp). The tracking page's changes of a day go
// through the day service (DayService.h), which uses the row calls that leave the summary alone
// and then writes the day's summary once.
//
// A day's summary agrees with its rows: SumyCalories is the sum of the day's DietCalories,
// SumyCaloriesBurnt of its ExerCaloriesBurnt (neither made negative by an adjustment), the
// balance is eaten - burnt - BMR, and the budget is the daily change that takes the day's weight
// to the plan's target by its end date, minus the balance. A row change is written before the
// summary is adjusted; the operations say through `rowWritten` whether the row change happened,
// so a caller never repeats one whose summary adjustment failed.
//
// Ownership: CDailyDB owns its engine handle and borrows the error text, the other database
// objects and the calculator from the data manager. A DailySummaryRec owns its journal buffer.
// Failures follow the data layer's convention (desktop/data/DataManager.h): technical text in
// the error text and the diagnostic log, then a sentence for the user over it.
#pragma once

#include <string>
#include <vector>

#include <cstddef>
#include <cstdint>

#include "engine/NoxClasses.h"
#include "engine/NoxEnvironment.h"
#include "platform/win/WinTypes.h"

class CCalculator;
class CExerDB;
class CFoodDB;
class CUserDB;
struct DietScheduleItemRec;
struct ProgramRec;
struct UserProfileRec;

inline constexpr WORD kMealAll = 0;
inline constexpr WORD kMealBreakfast = 1;
inline constexpr WORD kMealLunch = 2;
inline constexpr WORD kMealDinner = 3;
inline constexpr WORD kMealSnack = 4;

struct DailyDietRec {
  WORD DietProgramID;
  DWORD DietDate;
  WORD DietMealType;
  char DietFoodName[32];
  WORD DietFoodGroupID;
  WORD DietFoodSubGroupID;
  float DietQuantity;
  WORD Units;
  float DietCalories;
  float DietFat;
  float DietSaturatedFat;
  float DietProtein;
  float DietCarbohydrates;
  float DietFiber;
  float DietSugar;
  float DietCholesterol;
  float DietSodium;
  DWORD ID;
};

struct DailyExerRec {
  WORD ExerProgramID;
  char ExerExerciseName[34];
  DWORD ExerDate;
  WORD ExerExerciseGroupID;
  WORD ExerExerciseSubGroupID;
  float ExerTimeSpent;
  float ExerCaloriesBurnt;
  DWORD ID;
};

// The activity level that marks a day's summary as estimated ahead from its plan, not tracked.
inline constexpr WORD kEstimatedDay = 65535;
// The weight of a tracked day whose weight is not known.
inline constexpr float kUnknownDayWeight = 1.0f;

// One day's summary. The journal is a text buffer the record owns; a reader grows it when a
// stored journal does not fit, and a copy gets a buffer of its own that holds the whole text.
struct DailySummaryRec {
  static constexpr std::size_t kDefaultJournalCapacity = 4096;

  // Every number 0 and an empty journal in a buffer of `journalCapacity` bytes (4096 for 0);
  // no buffer when memory is short.
  explicit DailySummaryRec(std::size_t journalCapacity = 0);
  ~DailySummaryRec();
  DailySummaryRec(const DailySummaryRec& other);
  DailySummaryRec& operator=(const DailySummaryRec& other);

  // Makes the buffer hold at least `size` bytes (never less than 4096), keeping no text; false,
  // with the old buffer kept, when memory is short.
  [[nodiscard]] bool ReserveJournal(std::size_t size);

  WORD SumyProgramID = 0;
  DWORD SumyDate = 0;
  WORD SumyActivityLevel = 0;
  float SumyCurrentWeight = 0;
  float SumyCalories = 0;
  float SumyBMR = 0;
  float SumyCaloriesBurnt = 0;
  float SumyCalorieBalance = 0;
  float SumyFoodBudget = 0;
  float SumyWaterIntake = 0;
  float SumyBloodPressureHigh = 0;
  float SumyBloodPressureLow = 0;
  float SumyBMWaist = 0;
  float SumyBMWrist = 0;
  float SumyBMHip = 0;
  float SumyBMForearm = 0;
  float SumyBodyFatPercentage = 0;
  char* SumyDailyJournal = nullptr;
  std::size_t JournalCapacity = 0;

 private:
  void CopyNumbers(const DailySummaryRec& other);
  void CopyJournal(const char* text);
};

// One entry of a day's nutrient totals.
struct NutrientTotal {
  char Name[6];
  char Unit[6];
  float Amount;
};
inline constexpr int kNutrientTotalCount = 8;

// The calorie levels the recommended daily values are given for: 500 to 5000 in steps of 500.
inline constexpr WORD kLowestCalorieLevel = 500;
inline constexpr WORD kHighestCalorieLevel = 5000;
inline constexpr WORD kCalorieLevelStep = 500;
// The level a plan's daily values are computed for: its own level, or the default level of a plan
// (2500) when its level lies outside the levels above.
WORD DailyValueLevel(WORD planLevel);
// The recommended daily amount, in the total's unit, of nutrient total `index` (in the order of
// GetDailyNutrientTotals) for a diet of `level` calories; 0 for sugar, which has none, and for an
// index outside the totals.
WORD RecommendedDailyValue(int index, WORD level);

// A tracked day's own figures renewed from its weight, activity level, measurements and sums for
// `user` under `plan`: the BMR with the factor of the day's level (the plan's default level for a
// day estimated ahead), the balance (eaten - burnt - BMR), the body fat and the budget. Answers
// the goal: the daily calorie change that takes the day's weight to the plan's target by its end
// date, both ends counted.
float RenewTrackedDayFigures(const CCalculator& calc, const UserProfileRec& user, const ProgramRec& plan,
                             DailySummaryRec& rec);

// Whether writing `a` over the summary row `b` would store what `b` holds: the same plan, date,
// level and journal, and every fraction the same as its column keeps it (two decimals, the weight
// four).
bool SummaryStoresAlike(const DailySummaryRec& a, const DailySummaryRec& b);

class CDailyDB {
 public:
  // Table selectors of GetNextID.
  static constexpr int kDietTable = 1;
  static constexpr int kExerTable = 2;

  CDailyDB() = default;
  ~CDailyDB();
  CDailyDB(const CDailyDB&) = delete;
  CDailyDB& operator=(const CDailyDB&) = delete;

  // Opens the file at `path`, creating it with its three tables when it does not exist; 0 or the
  // failing step's engine code. An existing file that does not open, or one with a table or row
  // that cannot be read (NOX_ERR_STORAGE, and the database is closed), is left as it is.
  [[nodiscard]] NOX_ERR OpenDatabase(std::uint32_t creator, const char* path, const char* type, CNoxEnvironment* environment,
                       char* errorText);
  [[nodiscard]] NOX_ERR ReopenDatabase();
  void CloseDatabase();
  // The path of the file open, as OpenDatabase was given it; empty while none is open.
  const std::string& OpenPath() const { return openPath_; }

  [[nodiscard]] NOX_ERR CreateDailyDietTable();
  [[nodiscard]] NOX_ERR CreateDailyExerTable();
  [[nodiscard]] NOX_ERR CreateDailySummaryTable();

  // "All", "Breakfast", "Lunch", "Dinner", any other type "Snack"; false only without a buffer,
  // which must hold 10 bytes.
  [[nodiscard]] static bool GetMealTypeName(WORD mealType, char* name);
  // The largest ID below 8000 plus 1 (1 for none), or 0 when none is left, the selector is
  // unknown or the select fails.
  DWORD GetNextID(int table);

  // Read the row under the cursor into the record; false for an empty set (with the error text
  // and log line) or at the first column that cannot be read.
  [[nodiscard]] bool RsToVar(CNoxRecordset& rs, DailyDietRec& rec);
  [[nodiscard]] bool RsToVar(CNoxRecordset& rs, DailyExerRec& rec);
  [[nodiscard]] bool RsToVar(CNoxRecordset& rs, DailySummaryRec& rec, bool skipJournal);

  // --- Food and exercise rows ---
  // The selects narrow step by step and stop at the first argument that is 0 or missing; a name
  // is matched as stored in capitals, plain or padded with blanks to the column width. The
  // result set is the caller's; it stays closed on failure.
  [[nodiscard]] bool SelectDailyDiet(CNoxRecordset& rs, WORD programID, DWORD date, WORD mealType, const char* foodName);
  [[nodiscard]] bool SelectDailyExer(CNoxRecordset& rs, WORD programID, DWORD date, const char* exerciseName);
  // Every row of the exercise, in all plans and days; every row without a name.
  [[nodiscard]] bool SelectDailyExerByName(CNoxRecordset& rs, const char* exerciseName);
  // Eight sums over the day's food rows (all meals): fat, saturated fat, cholesterol, sodium,
  // carbohydrates, fibre, protein, sugar. False for no array, date 0, or a failed select.
  [[nodiscard]] bool GetDailyNutrientTotals(NutrientTotal* totals, WORD programID, DWORD date);

  // Adds a food to a meal of a day, merged into the meal's row of the same food when there is one
  // (its quantity converted into that row's unit), then recomputes the day. False, with
  // *rowWritten telling whether the row was written, when any step fails (also when no row id is
  // left for a new row).
  [[nodiscard]] bool AddDailyDiet(const DailyDietRec& rec, bool* rowWritten = nullptr);
  [[nodiscard]] bool AddDailyExer(const DailyExerRec& rec, bool* rowWritten = nullptr);
  // Deletes the rows the matching select picks and takes each one's calories out of its day. A
  // select that fails deletes nothing.
  [[nodiscard]] bool DeleteDailyDiet(WORD programID, DWORD date, WORD mealType, const char* foodName,
                       bool* rowsDeleted = nullptr);
  [[nodiscard]] bool DeleteDailyExer(WORD programID, DWORD date, const char* exerciseName, bool* rowsDeleted = nullptr);

  // --- Row changes that leave the day's summary to the caller ---
  // The day service (DayService.h) changes rows through these and then writes the summary once.
  // Every row of the day, in the order the selects give them; false when one cannot be read.
  [[nodiscard]] bool ReadDietRows(WORD programID, DWORD date, std::vector<DailyDietRec>& rows);
  [[nodiscard]] bool ReadExerRows(WORD programID, DWORD date, std::vector<DailyExerRec>& rows);
  // The row added, or merged into the row of the same food and meal (exercise) of its day, as
  // AddDailyDiet (AddDailyExer) writes it.
  [[nodiscard]] bool StoreDietRow(const DailyDietRec& rec);
  [[nodiscard]] bool StoreExerRow(const DailyExerRec& rec);
  // Writes the row keyed by `oldRec` from `newRec` (all but ID).
  [[nodiscard]] bool WriteDietRow(const DailyDietRec& newRec, const DailyDietRec& oldRec);
  [[nodiscard]] bool WriteExerRow(const DailyExerRec& newRec, const DailyExerRec& oldRec);
  // Deletes the rows DeleteDailyDiet (DeleteDailyExer) deletes, answering them in `deleted`.
  [[nodiscard]] bool DeleteDietRows(WORD programID, DWORD date, WORD mealType, const char* foodName,
                                    std::vector<DailyDietRec>& deleted);
  [[nodiscard]] bool DeleteExerRows(WORD programID, DWORD date, const char* exerciseName,
                                    std::vector<DailyExerRec>& deleted);

  // --- Meals, exercise sets and schedule days (ApplyToDay.cpp) ---
  // Nothing is undone after a failure. An exercise item's calories are per kg of body weight,
  // logged as that times `weight`.
  //
  // The meal's foods into the template's plan, date and meal, each stored as StoreDietRow stores
  // a row; the day's summary is left to the caller. An item that could not be added is tried once
  // more as a merge into the day's row of that food (its quantity converted into the item's unit);
  // an item whose row was written is never added again. True once the meal's items were read, even
  // when some of them could be neither added nor merged (the error text then holds the last
  // failure); false for an incomplete template or a failed select. *added tells whether an item
  // became a row by its own first write rather than by the second pass's merge.
  [[nodiscard]] bool StoreMealRows(const DailyDietRec& rec, short mealId, bool* added);
  // The set's exercises into the template's plan and date, in the same two passes; a weight of 0
  // is refused.
  [[nodiscard]] bool StoreExerciseSetRows(const DailyExerRec& rec, short suitId, float weight, bool* added);
  // Each item of a schedule day goes through AddDailyDiet or AddDailyExer, so that every row and
  // the day's summary stay as for single items.
  //
  // The schedule's items of day `dayNo` into `date`, which must lie within the plan's dates. All
  // items are read first: one that cannot be read ends it with false before anything is added.
  // Then the first item that cannot be added ends it with false, the items before it added; true
  // for a day without items.
  //
  // A diet item of a negative amount (stored before such amounts were refused, or brought by a
  // sync) is no food anyone ate: it is left out of the day and into *skipped, for the caller to
  // say so.
  [[nodiscard]] bool ApplyDietScheduleDay(DWORD date, WORD dayNo, const ProgramRec& plan, WORD scheduleID,
                                          std::vector<DietScheduleItemRec>* skipped);
  [[nodiscard]] bool ApplyExerciseScheduleDay(DWORD date, WORD dayNo, const ProgramRec& plan, WORD scheduleID, float weight);

  // --- Summary rows ---
  // Each insert or update is told to the summary write watch (below) first.
  [[nodiscard]] bool InsertDailySummary(const DailySummaryRec& rec);
  // Writes every column but the key from `rec` into the row keyed by `key`'s plan and date.
  [[nodiscard]] bool UpdateDailySummary(const DailySummaryRec& rec, const DailySummaryRec& key);
  // ProgramID 0: every row; date 0: the plan's rows; else the day's row.
  [[nodiscard]] bool DeleteDailySummary(WORD programID, DWORD date);
  // The same narrowing, by date.
  [[nodiscard]] bool SelectDailySummary(CNoxRecordset& rs, WORD programID, DWORD date);
  // The plan's row of the day, journal included, into `rec`; *found tells whether the day has one
  // (none for plan or date 0), and `rec` stays as it was when not. False when the row cannot be
  // selected or read.
  [[nodiscard]] bool ReadDailySummary(WORD programID, DWORD date, DailySummaryRec& rec, bool* found);
  // The plan's rows from `firstDate` on, up to `lastDate` unless it is 0, by date; false at once
  // for plan 0.
  [[nodiscard]] bool SelectDailySummaryRange(CNoxRecordset& rs, WORD programID, DWORD firstDate, DWORD lastDate);
  // The weight of the plan's latest tracked day on or before `date`; 0 for none or on failure.
  float GetLastCurrentWeight(WORD programID, DWORD date);
  // Adds (or takes out, stopping at 0) one row's calories to its day and renews the balance and
  // the budget. False when the day has no summary row or the plan cannot be read.
  [[nodiscard]] bool DailySumy_ChangeByDietExer(const DailyDietRec& rec, bool add);
  [[nodiscard]] bool DailySumy_ChangeByDietExer(const DailyExerRec& rec, bool add);
  // Recomputes the day's sums, balance and budget from its rows; true for a day without a
  // summary row, which has nothing to recompute.
  [[nodiscard]] bool RecalcDailySummary(WORD programID, DWORD date);

  char* ErrorText = nullptr;
  CExerDB* ExerciseDatabase = nullptr;
  CFoodDB* FoodDatabase = nullptr;
  CUserDB* UserDatabase = nullptr;
  CNoxDatabase Database;
  CCalculator* Calculator = nullptr;

 private:
  std::string openPath_;
  // Every row of the three tables opens and reads, the journals of the days included.
  [[nodiscard]] bool EveryRowReads();
  [[nodiscard]] bool HasRows(CNoxRecordset& rs, const char* technical, const char* sentence);
  // SumyCalorieBalance and SumyFoodBudget renewed from the record's sums, BMR and weight and the
  // plan's target and end date; false (reported) when the plan cannot be read.
  [[nodiscard]] bool RenewBalanceAndBudget(DailySummaryRec& rec);
  // The adjustment of a day by one row's calories, eaten or (`burnt`) burnt.
  [[nodiscard]] bool AdjustSummary(WORD programID, DWORD date, float calories, bool burnt, bool add, const char* notFoundText);
  // Adds the amounts of `from` to `into`, a row of the same food or exercise on the same day; a
  // food's quantity is turned into the unit of `into` first (kept as it is without a calculator).
  void MergeDietRow(DailyDietRec& into, const DailyDietRec& from) const;
  void MergeExerRow(DailyExerRec& into, const DailyExerRec& from) const;
};

// The daily database of the current plan (DailyDB<ProgramID>.wde): what the user ate
// (DailyDiet), the exercises done (DailyExer) and one summary per day (DailySummary). This unit
// opens the file, creating it with its three tables when it is missing, and gives the record
// types with their readers, the meal type names and the row identifiers.
//
// Ownership: CDailyDB owns its engine handle and borrows the error text, the other database
// objects and the calculator from the data manager. A DailySummaryRec owns its journal buffer.
// Failures follow the data layer's convention (desktop/data/DataManager.h): technical text in
// the error text and the diagnostic log, then a sentence for the user over it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/NoxClasses.h"
#include "platform/win/WinTypes.h"

class CCalculator;
class CExerDB;
class CFoodDB;
class CUserDB;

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
  bool ReserveJournal(std::size_t size);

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
  // failing step's engine code. An existing file that does not open is left as it is.
  NOX_ERR OpenDatabase(std::uint32_t creator, const char* path, const char* type, CNoxEnvironment* environment,
                       char* errorText);
  NOX_ERR ReopenDatabase();
  void CloseDatabase();

  NOX_ERR CreateDailyDietTable();
  NOX_ERR CreateDailyExerTable();
  NOX_ERR CreateDailySummaryTable();

  // "All", "Breakfast", "Lunch", "Dinner", any other type "Snack"; false only without a buffer,
  // which must hold 10 bytes.
  static bool GetMealTypeName(WORD mealType, char* name);
  // The largest ID below 8000 plus 1 (1 for none), or 0 when none is left, the selector is
  // unknown or the select fails.
  DWORD GetNextID(int table);

  // Read the row under the cursor into the record; false for an empty set (with the error text
  // and log line) or at the first column that cannot be read.
  bool RsToVar(CNoxRecordset& rs, DailyDietRec& rec);
  bool RsToVar(CNoxRecordset& rs, DailyExerRec& rec);
  bool RsToVar(CNoxRecordset& rs, DailySummaryRec& rec, bool skipJournal);

  char* ErrorText = nullptr;
  CExerDB* ExerciseDatabase = nullptr;
  CFoodDB* FoodDatabase = nullptr;
  CUserDB* UserDatabase = nullptr;
  CNoxDatabase Database;
  CCalculator* Calculator = nullptr;

 private:
  bool HasRows(CNoxRecordset& rs, const char* technical, const char* sentence);
};

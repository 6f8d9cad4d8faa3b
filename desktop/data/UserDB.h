// The user database UserDB.wde: users, their plans, diet and exercise schedules with their items,
// and the rows that make a schedule the active one of a plan. This unit opens the file, creating
// it with its eight tables when it is missing, and gives the record type of each table with the
// reader that fills it from a result set.
//
// Ownership: CUserDB owns its engine handle and borrows the error text, the daily database and
// the calculator from the data manager. Failures follow the data layer's convention
// (desktop/data/DataManager.h).
#pragma once

#include <cstdint>

#include "engine/NoxClasses.h"
#include "platform/win/WinTypes.h"

class CCalculator;
class CDailyDB;

struct UserProfileRec {
  WORD UserID;
  char UserName[31];
  BYTE Gender;  // 1 male, 0 female
  float Height;  // cm
  float Age;
  WORD Units;  // 0 pounds, feet and inches; any other value kg and cm
};

struct ProgramRec {
  WORD ProgramID;
  WORD UserID;
  char ProgramName[32];
  float CurrentWeight;  // kg
  float TargetWeight;   // kg
  DWORD StartDate;
  DWORD EndDate;
  BYTE AutoTracking;
  WORD DefaultActiveLevel;
  WORD DefaultCaloriesLevel;
};

struct DietScheduleRec {
  WORD ScheduleID;
  char ScheduleName[31];
  BYTE WeeklySchedule;
  WORD Frequency;
};

struct DietScheduleItemRec {
  WORD ScheduleID;
  char FoodName[32];
  WORD FoodGroupID;
  WORD FoodSubGroupID;
  WORD DayNo;
  WORD MealType;
  float Quantity;
  WORD Units;
  float Calories;
  float Fat;
  float SaturatedFat;
  float Protein;
  float Carbohydrates;
  float Fiber;
  float Sugar;
  float Cholesterol;
  float Sodium;
};

struct ExerciseScheduleRec {
  WORD ScheduleID;
  char ScheduleName[31];
  BYTE WeeklySchedule;
  WORD Frequency;
};

struct ExerciseScheduleItemRec {
  WORD ScheduleID;
  char ExerciseName[32];
  WORD ExerciseGroupID;
  WORD ExerciseSubGroupID;
  WORD DayNo;
  float TimeSpent;
  float CaloriesBurnt;  // per kg of body weight over TimeSpent
};

struct DietSchdRSRec {
  WORD ProgramID;
  WORD DietScheduleID;
  DWORD StartDate;
  DWORD LastExDate;
  WORD LastExDayNo;
};

struct ExerSchdRSRec {
  WORD ProgramID;
  WORD ExerScheduleID;
  DWORD StartDate;
  DWORD LastExDate;
  WORD LastExDayNo;
};

class CUserDB {
 public:
  CUserDB() = default;
  ~CUserDB();
  CUserDB(const CUserDB&) = delete;
  CUserDB& operator=(const CUserDB&) = delete;

  // Opens the file at `path`, creating it with its eight tables when it does not exist; 0 or the
  // failing step's engine code. An existing file that does not open is left as it is.
  NOX_ERR OpenDatabase(std::uint32_t creator, const char* path, const char* type, CNoxEnvironment* environment,
                       char* errorText);
  NOX_ERR ReopenDatabase();
  void CloseDatabase();

  // Each formats its table's create text and runs it; 1230 when the database is not open.
  NOX_ERR CreateUserProfileTable();
  NOX_ERR CreateProgramTable();
  NOX_ERR CreateDietScheduleTable();
  NOX_ERR CreateDietScheduleItemTable();
  NOX_ERR CreateDietSchdRSTable();
  NOX_ERR CreateExerciseScheduleTable();
  NOX_ERR CreateExerciseScheduleItemTable();
  NOX_ERR CreateExerSchdRSTable();

  // Fill the record from the row under the cursor, which they never move. False for a null
  // record (nothing written), an empty set (with the error text and log line), or at the first
  // column that cannot be read.
  bool RsToVar(CNoxRecordset& rs, UserProfileRec* rec);
  bool RsToVar(CNoxRecordset& rs, ProgramRec* rec);
  bool RsToVar(CNoxRecordset& rs, DietScheduleRec* rec);
  bool RsToVar(CNoxRecordset& rs, DietScheduleItemRec* rec);
  bool RsToVar(CNoxRecordset& rs, ExerciseScheduleRec* rec);
  bool RsToVar(CNoxRecordset& rs, ExerciseScheduleItemRec* rec);
  bool RsToVar(CNoxRecordset& rs, ExerSchdRSRec* rec);
  bool RsToVar(CNoxRecordset& rs, DietSchdRSRec* rec);

  CNoxDatabase Database;
  char* ErrorText = nullptr;
  CDailyDB* DailyDatabase = nullptr;
  CCalculator* Calculator = nullptr;

 private:
  bool HasRows(CNoxRecordset& rs, const char* noRowText);
  NOX_ERR CreateScheduleTable(const char* table);
  NOX_ERR CreateActivationTable(const char* table, const char* scheduleColumn);
};

// The user database UserDB.wde: users, their plans, diet and exercise schedules with their items,
// and the rows that make a schedule the active one of a plan. This unit opens the file, creating
// it with its eight tables when it is missing, and gives the record type of each table with the
// reader that fills it from a result set; and the operations on users and plans (UsersPlans.cpp):
// selecting, inserting, changing and deleting them, the next free key of every table, and the
// plan change that keeps the plan's days in its daily database in line with its dates.
//
// Keys made here lie from 1 to 9999, one more than the largest of the table in that range. A plan
// owns its daily database file DailyDB<ProgramID>.wde in the data folder, which goes with it.
//
// Ownership: CUserDB owns its engine handle and borrows the error text, the daily database and
// the calculator from the data manager. Failures follow the data layer's convention
// (desktop/data/DataManager.h).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/NoxClasses.h"
#include "engine/NoxEnvironment.h"
#include "platform/win/WinTypes.h"

class CCalculator;
class CDailyDB;
struct DailySummaryRec;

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

// The table selector of CUserDB::GetNextID.
enum UserTableKind : int {
  kUserProfileKind = 1,
  kProgramKind = 2,
  kDietScheduleKind = 3,
  kDietScheduleItemKind = 4,
  kDietSchdRSKind = 5,
  kExerciseScheduleKind = 6,
  kExerciseScheduleItemKind = 7,
  kExerSchdRSKind = 8,
};

class CUserDB {
 public:
  CUserDB() = default;
  ~CUserDB();
  CUserDB(const CUserDB&) = delete;
  CUserDB& operator=(const CUserDB&) = delete;

  // Opens the file at `path`, creating it with its eight tables when it does not exist; 0 or the
  // failing step's engine code. An existing file that does not open is left as it is.
  [[nodiscard]] NOX_ERR OpenDatabase(std::uint32_t creator, const char* path, const char* type, CNoxEnvironment* environment,
                       char* errorText);
  [[nodiscard]] NOX_ERR ReopenDatabase();
  void CloseDatabase();

  // Each formats its table's create text and runs it; 1230 when the database is not open.
  [[nodiscard]] NOX_ERR CreateUserProfileTable();
  [[nodiscard]] NOX_ERR CreateProgramTable();
  [[nodiscard]] NOX_ERR CreateDietScheduleTable();
  [[nodiscard]] NOX_ERR CreateDietScheduleItemTable();
  [[nodiscard]] NOX_ERR CreateDietSchdRSTable();
  [[nodiscard]] NOX_ERR CreateExerciseScheduleTable();
  [[nodiscard]] NOX_ERR CreateExerciseScheduleItemTable();
  [[nodiscard]] NOX_ERR CreateExerSchdRSTable();

  // Fill the record from the row under the cursor, which they never move. False for a null
  // record (nothing written), an empty set (with the error text and log line), or at the first
  // column that cannot be read.
  [[nodiscard]] bool RsToVar(CNoxRecordset& rs, UserProfileRec* rec);
  [[nodiscard]] bool RsToVar(CNoxRecordset& rs, ProgramRec* rec);
  [[nodiscard]] bool RsToVar(CNoxRecordset& rs, DietScheduleRec* rec);
  [[nodiscard]] bool RsToVar(CNoxRecordset& rs, DietScheduleItemRec* rec);
  [[nodiscard]] bool RsToVar(CNoxRecordset& rs, ExerciseScheduleRec* rec);
  [[nodiscard]] bool RsToVar(CNoxRecordset& rs, ExerciseScheduleItemRec* rec);
  [[nodiscard]] bool RsToVar(CNoxRecordset& rs, ExerSchdRSRec* rec);
  [[nodiscard]] bool RsToVar(CNoxRecordset& rs, DietSchdRSRec* rec);

  // --- Users and plans ---
  // The selects bind the caller's result set and open it; 0 or no name selects every row. On
  // failure the set stays closed.
  [[nodiscard]] bool SelectUserProfile(CNoxRecordset& rs, WORD userID);
  [[nodiscard]] bool SelectUserProfileByName(CNoxRecordset& rs, const char* name);
  // The user's plans, or the one plan of the user; every plan for user 0.
  [[nodiscard]] bool SelectProgramsOfUser(CNoxRecordset& rs, WORD userID, WORD programID);
  [[nodiscard]] bool SelectProgram(CNoxRecordset& rs, WORD programID);
  [[nodiscard]] bool SelectProgramByName(CNoxRecordset& rs, const char* name);

  // Give the record the next free number, then insert it.
  [[nodiscard]] bool InsertUserProfile(UserProfileRec* rec);
  [[nodiscard]] bool InsertProgram(ProgramRec* rec);
  [[nodiscard]] bool UpdateUserProfile(const UserProfileRec* rec);
  // Writes the changed plan, then gives its daily database (the one open in DailyDatabase) one
  // summary row for each date of the new range: rows of dates that left it go, new dates get
  // estimated rows, and the estimated days are estimated again when the weights or the range
  // changed. Tracked days are never touched.
  [[nodiscard]] bool Prg_Modify(const ProgramRec* newRec, const ProgramRec& oldRec);
  [[nodiscard]] bool SetDefaultActiveLevel(WORD programID, WORD activityLevel);
  // A plan (0: every plan) with its activation rows and its daily database file; a file that
  // cannot be deleted (missing, or held open) stays.
  [[nodiscard]] bool DeleteProgram(WORD programID);
  // A user (0: every user) and every plan of the user.
  [[nodiscard]] bool DeleteUserProfile(WORD userID);
  // The next free key of the table, 0 when none is left or the query failed.
  DWORD GetNextID(int kind);

  // --- Schedules (Schedules.cpp) ---
  // A schedule's items carry a DayNo from 1 to its Frequency: a weekly schedule (WeeklySchedule 1,
  // Frequency 7) numbers Monday 1 to Sunday 7, a schedule of numbered days starts with day 1 on
  // its activation's start date. An activation row makes a schedule the active one of a plan,
  // at most one per plan and kind. Food and exercise names are stored in capitals; schedule
  // names as typed.
  //
  // The selects bind the caller's result set and open it; a number 0 or no name selects every
  // row (a DayNo or MealType of 0 every day or meal). On failure the set stays closed.
  [[nodiscard]] bool SelectDietSchedule(CNoxRecordset& rs, WORD scheduleID);
  [[nodiscard]] bool SelectDietScheduleByName(CNoxRecordset& rs, const char* name);
  [[nodiscard]] bool SelectExerciseSchedule(CNoxRecordset& rs, WORD scheduleID);
  [[nodiscard]] bool SelectDietScheduleItems(CNoxRecordset& rs, WORD scheduleID);
  [[nodiscard]] bool SelectDietScheduleItemsOfDay(CNoxRecordset& rs, WORD scheduleID, WORD dayNo);
  // A day's items in meal order when no meal is given.
  [[nodiscard]] bool SelectDietScheduleItemsOfMeal(CNoxRecordset& rs, WORD scheduleID, WORD dayNo, WORD mealType);
  [[nodiscard]] bool SelectExerciseScheduleItems(CNoxRecordset& rs, WORD scheduleID);
  [[nodiscard]] bool SelectExerciseScheduleItemsOfDay(CNoxRecordset& rs, WORD scheduleID, WORD dayNo);
  // The activation rows of a plan, of a schedule, or the one of both.
  [[nodiscard]] bool SelectDietSchdRS(CNoxRecordset& rs, WORD programID, WORD dietScheduleID);
  // Every row without a plan; the schedule narrows only a plan's rows.
  [[nodiscard]] bool SelectExerSchdRS(CNoxRecordset& rs, WORD programID, WORD exerScheduleID);

  // Give the record the next free ScheduleID, then insert it.
  [[nodiscard]] bool InsertDietSchedule(DietScheduleRec* rec);
  [[nodiscard]] bool InsertExerciseSchedule(ExerciseScheduleRec* rec);
  // Writes name, kind and period; a shorter period first drops the items of the days beyond it
  // (the new period is written even when that fails). Activation rows stay.
  [[nodiscard]] bool UpdateDietSchedule(const DietScheduleRec* rec);
  [[nodiscard]] bool UpdateExerciseSchedule(const ExerciseScheduleRec* rec);
  // The schedule (0: every schedule), its activations in every plan, then its items; a failed
  // step leaves the earlier ones done.
  [[nodiscard]] bool DeleteDietSchedule(WORD scheduleID);
  [[nodiscard]] bool DeleteExerciseSchedule(WORD scheduleID);

  // The item as given: the table's key refuses only a second item of the same name, group and
  // subgroup on its day (and meal). datalayer::AddDietScheduleItem and AddExerciseScheduleItem
  // (desktop/data/RecordLists.h) add under the schedule's rule.
  [[nodiscard]] bool InsertDietScheduleItem(const DietScheduleItemRec* rec);
  [[nodiscard]] bool InsertExerciseScheduleItem(const ExerciseScheduleItemRec* rec);
  // The one row whose key columns equal the record's; a null record empties the table.
  [[nodiscard]] bool DeleteDietScheduleItem(const DietScheduleItemRec* rec);
  [[nodiscard]] bool DeleteExerciseScheduleItem(const ExerciseScheduleItemRec* rec);
  // The schedule's items of days after `dayNo`; false at once for schedule 0.
  [[nodiscard]] bool DeleteDietScheduleItemsAfterDay(WORD scheduleID, WORD dayNo);
  [[nodiscard]] bool DeleteExerciseScheduleItemsAfterDay(WORD scheduleID, WORD dayNo);

  // Make the schedule the plan's active one of its kind, replacing the plan's earlier one. The
  // caller gives the first date, the date before it as the last one dealt with, and that date's
  // day number (0 for numbered days; for a weekly schedule its weekday, 0 or 7 Sunday to
  // 6 Saturday). An activation refused for want of a free key changes nothing; a failed insert
  // leaves the plan without an active schedule of the kind.
  [[nodiscard]] bool ActivateDietSchedule(WORD programID, WORD dietScheduleID, DWORD startDate, DWORD lastExDate,
                            WORD lastExDayNo);
  [[nodiscard]] bool ActivateDietSchedule(const DietSchdRSRec& rec);
  [[nodiscard]] bool ActivateExerciseSchedule(WORD programID, WORD exerScheduleID, DWORD startDate, DWORD lastExDate,
                                WORD lastExDayNo);
  [[nodiscard]] bool ActivateExerciseSchedule(const ExerSchdRSRec& rec);
  [[nodiscard]] bool DeactivateDietSchedule(WORD programID, WORD dietScheduleID);
  [[nodiscard]] bool DeactivateDietSchedule(const DietSchdRSRec& rec);
  [[nodiscard]] bool DeactivateExerciseSchedule(WORD programID, WORD exerScheduleID);
  [[nodiscard]] bool DeactivateExerciseSchedule(const ExerSchdRSRec& rec);
  // Records the last date dealt with and its day number in the plan's activation row.
  [[nodiscard]] bool AdjustDietSchedule(WORD programID, WORD dietScheduleID, DWORD lastExDate, WORD lastExDayNo);
  [[nodiscard]] bool AdjustExerciseSchedule(WORD programID, WORD exerScheduleID, DWORD lastExDate, WORD lastExDayNo);

  // "WHERE <column> = <number>" into the statement buffer, or an empty where text for 0 (every
  // row); false when it does not fit.
  [[nodiscard]] static bool FormatNumberCondition(const char* column, WORD number);

  CNoxDatabase Database;
  char* ErrorText = nullptr;
  // The data folder, where the plans' daily database files are; set by the data manager. Without
  // it no plan file is deleted.
  const char* DataFolder = nullptr;
  CDailyDB* DailyDatabase = nullptr;
  CCalculator* Calculator = nullptr;

 private:
  [[nodiscard]] bool HasRows(CNoxRecordset& rs, const char* noRowText);
  [[nodiscard]] bool SelectWhere(CNoxRecordset& rs, const char* table, bool formatted, const char* prefix, const char* sentence);
  [[nodiscard]] bool SelectByName(CNoxRecordset& rs, const char* table, const char* column, const char* name,
                    const char* prefix, const char* sentence);
  // Whether every plan's daily database file can be deleted (none there counts); false with the
  // sentence of the first that cannot.
  [[nodiscard]] bool PlanFilesDeletable(const std::vector<WORD>& plans);
  [[nodiscard]] bool DeletePlanFile(WORD programID);
  // Brings the plan's days in line with its new range; *changed when a row went or came.
  [[nodiscard]] bool AlignPlanDays(const ProgramRec& newRec, const ProgramRec& oldRec, const UserProfileRec& user, bool* changed);
  [[nodiscard]] bool ReestimateDays(const ProgramRec& newRec, const UserProfileRec& user);
  void EstimateDay(const ProgramRec& plan, const UserProfileRec& user, DWORD date, DailySummaryRec* day) const;
  [[nodiscard]] NOX_ERR CreateScheduleTable(const char* table);
  [[nodiscard]] NOX_ERR CreateActivationTable(const char* table, const char* scheduleColumn);
};

// The non-zero plan ids of every row of "Program" in the user database file at `path`, which is
// opened (never created) with the product's creator and `type`, and closed again. 0, or the
// engine code of the step that failed (the file does not open, the table cannot be read, a
// plan id cannot be read); *planIds is then empty, so that a failed read never looks like a
// database without plans, and *systemError (when given) the system's code under the failure, 0
// when it named none (see CNoxDatabase::GetSystemError).
[[nodiscard]] NOX_ERR ReadPlanIdsOfFile(const char* path, const char* type, CNoxEnvironment* environment,
                                        std::vector<WORD>* planIds, std::uint32_t* systemError = nullptr);

// --- Starting a schedule on a date (Schedules.cpp) -------------------------------------------------

// Where a chosen start date lies against the plan's days; both end days are inside.
enum class StartDatePlace { kInsidePlan, kBeforePlan, kAfterPlan };
StartDatePlace PlaceOfStartDate(DWORD startDate, const ProgramRec& plan);

// How the day before a weekly schedule's start date is numbered when it is a Sunday: the exercise
// schedules page stores 7 from its check box and 0 from its calendar; both make a Monday start
// day 1.
enum class SundayNumber { kZero, kSeven };

// The activation row that makes `startDate` the schedule's first day in the plan: the day before
// it as the last one dealt with, numbered by its weekday (Sunday 0, Monday 1 ... Saturday 6) for a
// weekly schedule, so that Monday is always day 1, and 0 for numbered days, so that the start date
// is day 1. False when the day before is no date.
[[nodiscard]] bool MakeExerciseActivation(WORD programID, const ExerciseScheduleRec& schedule, DWORD startDate,
                                          SundayNumber sunday, ExerSchdRSRec* rec);

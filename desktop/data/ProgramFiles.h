// The program's files, for every program that works on the product databases (the desktop
// program, the conduit, the provider): the database file names and the file set in the data
// folder, the plan-level defaults and limits, numbers as the user types them, and today and day
// arithmetic on yyyymmdd dates. What the data manager keeps (a new plan's daily database, the
// state under the product registry key) is above it, in desktop/data/ProgramState.h.
//
// Dates are yyyymmdd numbers (year x 10000 + month x 100 + day). Day arithmetic works on the
// calendar alone, so no time zone and no daylight saving can change a count; a month or day out
// of its range is carried into the next month or year (20050230 is 20050302). Only "today"
// depends on the local time.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "desktop/data/UserDB.h"
#include "platform/win/WinTime.h"

// --- Database files ------------------------------------------------------------------------------

inline constexpr char kDatabaseExtension[] = ".wde";
inline constexpr char kUserDatabaseName[] = "UserDB";
inline constexpr char kFoodDatabaseName[] = "FoodDB";
inline constexpr char kExerciseDatabaseName[] = "ExerDB";
// What every plan's daily database name begins with.
inline constexpr char kDailyDatabasePrefix[] = "DailyDB";

// "DailyDB" and the plan id: the name of a plan's daily database, without folder and extension.
std::string DailyDatabaseName(WORD programId);
// A plan's daily database name as DailyDatabaseName writes it: "DailyDB" and the plan id in
// decimal digits (no sign, no leading zero, at most 65535), with or without ".wde"; *planId
// (when given) receives the id. Every other name, a folder or a second extension included, is
// none, so that no file named otherwise is ever taken for a plan's.
[[nodiscard]] bool ParseDailyDatabaseName(const std::string& name, WORD* planId);
// Whether `name` (with or without ".wde") is the daily database of a plan that is gone: a plan's
// daily database name whose plan is not in `plans`. Plan 0's database, which the program keeps
// while no plan is chosen, is never stale, and no other name ever is.
[[nodiscard]] bool IsStaleDailyDatabaseName(const std::string& name, const std::vector<WORD>& plans);
// One of the product's database names: the food, exercise or user database or a plan's daily
// database, with or without ".wde". Such a name holds no folder separator and no "..", so a name
// from outside the program may go into a path once it passes.
[[nodiscard]] bool IsProductDatabaseName(const std::string& name);
// The capacities a product database is created with, by its name (with or without ".wde"), for
// every program that creates one (the data layer, the Access import): a plan's daily database and
// the user database hold more than the engine's default, which the catalogues and any other name
// take.
inline constexpr NOX_DBSIZES kDailyDatabaseSizes = {0x4000, 0x4000, 160};
inline constexpr NOX_DBSIZES kUserDatabaseSizes = {8192, 8192, 128};
const NOX_DBSIZES& DatabaseCreationSizes(const std::string& name);
// "<folder>\<name>.wde".
std::string DatabaseFilePath(const char* folder, const std::string& name);
// Whether a file is at `path`, held by another open or not.
bool FileExists(const std::string& path);
// The whole of a small file read into *text: kNone when it is not there, kTooLarge when it holds
// more than `largest` bytes, kFailed (the system's error in GetLastError) when it cannot be read.
enum class SmallFileRead { kNone, kRead, kTooLarge, kFailed };
[[nodiscard]] SmallFileRead ReadSmallFile(const std::string& path, std::size_t largest, std::string* text);
// What a file written beside its target is named until it is renamed over it.
inline constexpr char kPartialSuffix[] = ".tmp";
// Copies the file at `source` to `target` whole or not at all: the copy is written as
// "<target>.tmp" and renamed over the target once complete, so that a failure leaves a file of
// the target's name as it was. A file already named "<target>.tmp" is never written over (the
// copy then fails with ERROR_FILE_EXISTS). False with the system's error (GetLastError).
[[nodiscard]] bool CopyFileWhole(const std::string& source, const std::string& target);
// After a failed CopyFileWhole to a file named `name`: " (<name>.tmp is in the way)" when a file
// at the beside name refused the copy, which a person must move before the copy can succeed (a
// copy cut by a stopped run leaves one); else empty.
std::string CopyInTheWayNote(const std::string& name);
// The names (with extension, without folder) of every database file in the data folder, in the
// order a backup copies them: the food, exercise and user databases, then each daily database
// file found there. The three named ones are listed whether or not they exist.
std::vector<std::string> DatabaseFileSet(const char* dataFolder);

// --- Dates ---------------------------------------------------------------------------------------

// Today's local date.
DWORD LocalDateNumber();
DWORD DateOf(const SYSTEMTIME& time);
// The date as a picker's time (time fields 0).
SYSTEMTIME SystemTimeOfDate(DWORD date);
// Calendar days from the first date to the second (negative when the second is earlier).
long DayDifference(DWORD firstDate, DWORD secondDate);
// Days from the first date to the second with both ends counted: the same date gives 1, the next
// day 2, the day before 1, two days before 0.
long DaysBetween(DWORD firstDate, DWORD secondDate);
// The day of the week, 0 Sunday to 6 Saturday.
WORD WeekdayOf(DWORD date);
// Moves a date by a signed number of days; false, with the date unchanged, when the result is no
// yyyymmdd that fits 32 bits.
[[nodiscard]] bool AddDays(DWORD& date, long days);
// A backup is due when none was made yet or the last one was on an earlier day.
[[nodiscard]] bool BackupIsDue(DWORD lastBackup, DWORD today);

// --- Numbers as the user types and sees them ----------------------------------------------------

// The text as a number under the engine's number rules, where a comma may only separate whole
// groups of three digits before the point ("1,500", "12,345.5"): false when it is none, so that
// "1,5" is refused and never read as 15.
[[nodiscard]] bool ParseNumberText(const char* text, double* value);
// The text as a whole number under the engine's integer rules, commas as above: a fraction is
// dropped (45.9 reads 45), an empty text reads 0. False when it is none or lies outside the signed
// 32-bit range.
[[nodiscard]] bool ParseWholeNumberText(const char* text, long* value);
// The number with `decimals` decimals, rounded as every stored number is.
std::string NumberAsText(double value, int decimals);

// --- Plans ---------------------------------------------------------------------------------------

// The calorie level a plan takes when it has none.
inline constexpr WORD kDefaultCaloriesLevel = 2500;
// A plan spans fewer days than this, both ends counted.
inline constexpr long kPlanDayLimit = 366;

void ApplyPlanDefaults(ProgramRec& plan);
// False when the plan's dates span kPlanDayLimit days or more.
[[nodiscard]] bool PlanLengthAllowed(const ProgramRec& plan);

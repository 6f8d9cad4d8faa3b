// Records read whole, for the dialogs that list, count or pick them: each function selects, reads
// every row in the order the table gives it and hands back the records, so that no dialog walks a
// result set of its own.
//
// Failures follow the data layer's convention (desktop/data/DataManager.h): false, with the
// sentence in theDataManager's ErrorText. A list then holds the rows read before the failure, so
// that a dialog may still show them; it never stands for the whole table.
#pragma once

#include <vector>

#include "desktop/data/Catalog.h"
#include "desktop/data/DailyDB.h"
#include "desktop/data/ExerDB.h"
#include "desktop/data/FoodDB.h"
#include "desktop/data/UserDB.h"

// --- The food catalogue -------------------------------------------------------------------------

// The food group of the id, or every group for 0, in the table's order.
[[nodiscard]] bool ReadFoodGroups(WORD groupId, std::vector<FoodGroupRec>& rows);
// The subgroup of the ids, every subgroup of the group for subgroup 0, every subgroup for both 0.
[[nodiscard]] bool ReadFoodSubGroups(WORD groupId, WORD subGroupId, std::vector<FoodSubGroupRec>& rows);
// The foods whose name holds the keyword, as CFoodDB::SearchFood finds them. A row that cannot be
// read makes the search kFailed, with the data layer's sentence.
[[nodiscard]] datalayer::SearchOutcome FindFoods(WORD groupId, WORD subGroupId, const char* keyword,
                                                 std::vector<FoodRec>& rows);

// Every meal, ordered by name.
[[nodiscard]] bool ReadMeals(std::vector<MealRec>& meals);
// The meal's items ordered by food name.
[[nodiscard]] bool ReadMealItems(WORD mealId, std::vector<MealItemRec>& items);
// How many items of the meal carry the food name: a meal holds a food name once.
[[nodiscard]] bool CountMealItems(WORD mealId, const char* foodName, int& count);

// --- The exercise catalogue ---------------------------------------------------------------------

[[nodiscard]] bool ReadExerciseGroups(WORD groupId, std::vector<ExerciseGroupRec>& rows);
[[nodiscard]] bool ReadExerciseSubGroups(WORD groupId, WORD subGroupId, std::vector<ExerciseSubGroupRec>& rows);
[[nodiscard]] datalayer::SearchOutcome FindExercises(WORD groupId, WORD subGroupId, const char* keyword,
                                                     std::vector<ExerciseRec>& rows);

// Every exercise set, ordered by name.
[[nodiscard]] bool ReadExerciseSets(std::vector<ExerciseSuitRec>& sets);
// The set's items ordered by exercise name.
[[nodiscard]] bool ReadExerciseSetItems(WORD suitId, std::vector<ExerciseSuitItemRec>& items);
// How many items of the set carry the exercise name: a set holds an exercise name once.
[[nodiscard]] bool CountExerciseSetItems(WORD suitId, const char* exerciseName, int& count);

// --- Users, plans and schedules -----------------------------------------------------------------

// Every user.
[[nodiscard]] bool ReadUsers(std::vector<UserProfileRec>& users);
// The plans of the user.
[[nodiscard]] bool ReadPlansOfUser(WORD userId, std::vector<ProgramRec>& plans);
// The schedule of the id; a schedule that is not there is a failure, with the user database's
// sentence for a row not found.
[[nodiscard]] bool ReadDietSchedule(WORD scheduleId, DietScheduleRec& schedule);
[[nodiscard]] bool ReadExerciseSchedule(WORD scheduleId, ExerciseScheduleRec& schedule);

// --- The days of the open daily database --------------------------------------------------------

// The plan's food rows of the day, every meal, in the order the daily database reads them.
[[nodiscard]] bool ReadDailyDiet(WORD programId, DWORD date, std::vector<DailyDietRec>& rows);
// The plan's exercise rows of the day; with a name, the rows of that exercise only.
[[nodiscard]] bool ReadDailyExer(WORD programId, DWORD date, const char* exerciseName,
                                 std::vector<DailyExerRec>& rows);

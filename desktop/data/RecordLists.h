// The rows the desktop's pages and dialogs list, count and look up, handed over as records: users
// and plans, schedules and their items, the food and exercise catalogues' groups, subgroups, items,
// meals and exercise sets, and the days of the open daily database. The dialogs thus never walk a
// result set themselves.
//
// Every reader fills its vector in the order the table's select gives (the catalogue's groups and
// subgroups by name), and answers false, with the sentence in theDataManager's ErrorText, when the
// select or any row fails; the vector then holds no row, so that a list never stands for the whole
// table unless it is. A lookup or count answers what it found, and false when it cannot tell: a
// failed lookup is never "none".
//
// The items of meals, exercise sets and schedules are added here too, each add checking its list
// and inserting in one call.
#pragma once

#include <string_view>
#include <vector>

#include "desktop/data/Catalog.h"
#include "desktop/data/DailyDB.h"
#include "desktop/data/ExerDB.h"
#include "desktop/data/FoodDB.h"
#include "desktop/data/UserDB.h"

namespace datalayer {

// --- Users and plans ---
// The user `userId`, or every user for 0.
[[nodiscard]] bool ReadUsers(WORD userId, std::vector<UserProfileRec>& users);
// The plans of user `userId`.
[[nodiscard]] bool ReadPlansOfUser(WORD userId, std::vector<ProgramRec>& plans);
// The plan `programId`, or every plan for 0.
[[nodiscard]] bool ReadPlans(WORD programId, std::vector<ProgramRec>& plans);
// Whether a user or a plan of that name is stored.
[[nodiscard]] bool UserNameTaken(const char* name, bool& taken);
[[nodiscard]] bool PlanNameTaken(const char* name, bool& taken);

// --- Schedules and their items, in stored order ---
// The schedule of the id; a schedule that is not there is a failure, with the user database's
// sentence for a row not found.
[[nodiscard]] bool ReadDietSchedule(WORD scheduleId, DietScheduleRec& schedule);
[[nodiscard]] bool ReadExerciseSchedule(WORD scheduleId, ExerciseScheduleRec& schedule);
[[nodiscard]] bool ReadDietScheduleItems(WORD scheduleId, std::vector<DietScheduleItemRec>& items);
[[nodiscard]] bool ReadExerciseScheduleItems(WORD scheduleId, std::vector<ExerciseScheduleItemRec>& items);
// The items of one day's meal, and of one day.
[[nodiscard]] bool ReadDietScheduleItemsOfMeal(WORD scheduleId, WORD dayNo, WORD mealType,
                                               std::vector<DietScheduleItemRec>& items);
[[nodiscard]] bool ReadExerciseScheduleItemsOfDay(WORD scheduleId, WORD dayNo,
                                                  std::vector<ExerciseScheduleItemRec>& items);

// --- The food catalogue ---
// The food group of the id, or every group for 0.
[[nodiscard]] bool ReadFoodGroups(WORD groupId, std::vector<FoodGroupRec>& groups);
[[nodiscard]] bool ReadFoodGroups(std::vector<FoodGroupRec>& groups);
// The subgroup of the ids, every subgroup of the group for subgroup 0, every subgroup for both 0.
[[nodiscard]] bool ReadFoodSubGroups(WORD groupId, WORD subGroupId, std::vector<FoodSubGroupRec>& subs);
[[nodiscard]] bool ReadFoodSubGroups(short groupId, std::vector<FoodSubGroupRec>& subs);
// The items of a subgroup.
[[nodiscard]] bool ReadFoods(short groupId, short subGroupId, std::vector<FoodRec>& foods);
// The foods whose name holds the keyword, as CFoodDB::SearchFood finds them. A row that cannot be
// read makes the search kFailed, with the data layer's sentence.
[[nodiscard]] SearchOutcome FindFoods(WORD groupId, WORD subGroupId, const char* keyword, std::vector<FoodRec>& rows);
// Whether the subgroup is stored under its group; whether it holds a food of that name.
[[nodiscard]] bool FoodSubGroupStored(short groupId, short subGroupId, bool& stored);
[[nodiscard]] bool FoodNameTaken(short groupId, short subGroupId, const char* name, bool& taken);
// Every meal, ordered by name.
[[nodiscard]] bool ReadMeals(std::vector<MealRec>& meals);
// The meal's items ordered by food name.
[[nodiscard]] bool ReadMealItems(WORD mealId, std::vector<MealItemRec>& items);

// --- The exercise catalogue ---
[[nodiscard]] bool ReadExerciseGroups(WORD groupId, std::vector<ExerciseGroupRec>& groups);
[[nodiscard]] bool ReadExerciseGroups(std::vector<ExerciseGroupRec>& groups);
[[nodiscard]] bool ReadExerciseSubGroups(WORD groupId, WORD subGroupId, std::vector<ExerciseSubGroupRec>& subs);
[[nodiscard]] bool ReadExerciseSubGroups(short groupId, std::vector<ExerciseSubGroupRec>& subs);
[[nodiscard]] bool ReadExercises(short groupId, short subGroupId, std::vector<ExerciseRec>& exercises);
[[nodiscard]] SearchOutcome FindExercises(WORD groupId, WORD subGroupId, const char* keyword,
                                          std::vector<ExerciseRec>& rows);
[[nodiscard]] bool ExerciseSubGroupStored(short groupId, short subGroupId, bool& stored);
// Whether any group holds an exercise of that name.
[[nodiscard]] bool ExerciseNameTaken(const char* name, bool& taken);
// Every exercise set, ordered by name.
[[nodiscard]] bool ReadExerciseSets(std::vector<ExerciseSuitRec>& sets);
// The set's items ordered by exercise name.
[[nodiscard]] bool ReadExerciseSetItems(WORD suitId, std::vector<ExerciseSuitItemRec>& items);

// --- Items added to a list ---
// A list holds a name once: a meal a food and an exercise set an exercise, whatever group the
// item comes from; a diet schedule a food once per day and meal, an exercise schedule an exercise
// once per day. A name is the list's when it is, in the form an insert stores it (in capitals, a
// to z, blanks kept), the name of one of the list's items.
// An add that fails leaves the data layer's sentence; a list that cannot be read is a failure,
// never a list without the name. A name the list holds writes nothing.
enum class ListAdd { kAdded, kAlreadyListed, kFailed };
// Whether the meal (the set) holds the name; false when that cannot be read.
[[nodiscard]] bool MealHoldsFood(WORD mealId, std::string_view foodName, bool& held);
[[nodiscard]] bool ExerciseSetHoldsExercise(WORD suitId, std::string_view exerciseName, bool& held);
// The item inserted unless its list holds its name already.
[[nodiscard]] ListAdd AddMealItem(const MealItemRec& item);
[[nodiscard]] ListAdd AddExerciseSetItem(const ExerciseSuitItemRec& item);
[[nodiscard]] ListAdd AddDietScheduleItem(const DietScheduleItemRec& item);
[[nodiscard]] ListAdd AddExerciseScheduleItem(const ExerciseScheduleItemRec& item);

// --- The days of the open daily database ---
// The plan's food rows of the day, every meal, in the order the daily database reads them.
[[nodiscard]] bool ReadDailyDiet(WORD programId, DWORD date, std::vector<DailyDietRec>& rows);
// The plan's exercise rows of the day; with a name, the rows of that exercise only.
[[nodiscard]] bool ReadDailyExer(WORD programId, DWORD date, const char* exerciseName,
                                 std::vector<DailyExerRec>& rows);

}  // namespace datalayer

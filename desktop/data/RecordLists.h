// The rows the desktop's pages and dialogs list and look up, handed over as records: users and
// plans, schedules and their items, and the food and exercise catalogues' groups, subgroups and
// items. The dialogs thus never walk a result set themselves.
//
// Every reader fills its vector in the order the table's select gives (the catalogue's groups and
// subgroups by name), and answers false, with the sentence in theDataManager's ErrorText, when the
// select or any row fails; the vector then holds no row that was not read. A lookup answers
// whether any row matches, and false when it cannot tell: a failed lookup is never "none".
#pragma once

#include <vector>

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
[[nodiscard]] bool ReadDietSchedules(std::vector<DietScheduleRec>& schedules);
[[nodiscard]] bool ReadExerciseSchedules(std::vector<ExerciseScheduleRec>& schedules);
[[nodiscard]] bool ReadDietScheduleItems(WORD scheduleId, std::vector<DietScheduleItemRec>& items);
[[nodiscard]] bool ReadExerciseScheduleItems(WORD scheduleId, std::vector<ExerciseScheduleItemRec>& items);
// The items of one day's meal, and of one day.
[[nodiscard]] bool ReadDietScheduleItemsOfMeal(WORD scheduleId, WORD dayNo, WORD mealType,
                                               std::vector<DietScheduleItemRec>& items);
[[nodiscard]] bool ReadExerciseScheduleItemsOfDay(WORD scheduleId, WORD dayNo,
                                                  std::vector<ExerciseScheduleItemRec>& items);

// --- The catalogues ---
// Every group; the subgroups of a group; the items of a subgroup.
[[nodiscard]] bool ReadFoodGroups(std::vector<FoodGroupRec>& groups);
[[nodiscard]] bool ReadFoodSubGroups(short groupId, std::vector<FoodSubGroupRec>& subs);
[[nodiscard]] bool ReadFoods(short groupId, short subGroupId, std::vector<FoodRec>& foods);
[[nodiscard]] bool ReadExerciseGroups(std::vector<ExerciseGroupRec>& groups);
[[nodiscard]] bool ReadExerciseSubGroups(short groupId, std::vector<ExerciseSubGroupRec>& subs);
[[nodiscard]] bool ReadExercises(short groupId, short subGroupId, std::vector<ExerciseRec>& exercises);
// Whether the subgroup is stored under its group.
[[nodiscard]] bool FoodSubGroupStored(short groupId, short subGroupId, bool& stored);
[[nodiscard]] bool ExerciseSubGroupStored(short groupId, short subGroupId, bool& stored);
// Whether the subgroup holds a food of that name; whether any group holds an exercise of it.
[[nodiscard]] bool FoodNameTaken(short groupId, short subGroupId, const char* name, bool& taken);
[[nodiscard]] bool ExerciseNameTaken(const char* name, bool& taken);

}  // namespace datalayer

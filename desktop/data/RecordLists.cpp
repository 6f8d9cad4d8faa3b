#include "desktop/data/RecordLists.h"

#include "desktop/data/DataManager.h"

namespace {

CFoodDB& Foods() { return theDataManager.FoodDatabase; }
CExerDB& Exercises() { return theDataManager.ExerciseDatabase; }
CUserDB& Users() { return theDataManager.UserDatabase; }
CDailyDB& Days() { return theDataManager.DailyDatabase; }

// The catalogues take their ids as the dialogs passed them of old: signed, 0 for every row.
short Id(WORD id) { return static_cast<short>(id); }

// Every row that `select(rs)` opens, each read by `read(rs, row)`, appended to `rows` as it is read.
template <typename Record, typename Select, typename Read>
bool ReadRows(std::vector<Record>& rows, Select select, Read read) {
  rows.clear();
  CNoxRecordset rs;
  if (!select(rs)) return false;
  return datalayer::ForEachRow(rs, [&] {
    Record row{};
    if (!read(rs, row)) return false;
    rows.push_back(row);
    return true;
  });
}

template <typename Select>
bool CountRows(int& count, Select select) {
  CNoxRecordset rs;
  if (!select(rs)) return false;
  count = rs.GetRecordCount();
  return true;
}

// The first row that `select(rs)` opens; the reader's own failure for a set without rows.
template <typename Record, typename Select, typename Read>
bool ReadFirstRow(Record& record, Select select, Read read) {
  CNoxRecordset rs;
  return select(rs) && read(rs, record);
}

// A search whose rows cannot all be read fails as a search that could not run.
template <typename Record, typename Search, typename Read>
datalayer::SearchOutcome FindRows(std::vector<Record>& rows, Search search, Read read) {
  rows.clear();
  CNoxRecordset rs;
  const datalayer::SearchOutcome outcome = search(rs);
  if (outcome != datalayer::SearchOutcome::kOpen) return outcome;
  const bool whole = datalayer::ForEachRow(rs, [&] {
    Record row{};
    if (!read(rs, row)) return false;
    rows.push_back(row);
    return true;
  });
  return whole ? outcome : datalayer::SearchOutcome::kFailed;
}

template <typename Record>
bool ReadFood(CNoxRecordset& rs, Record& row) {
  return Foods().RsToVar(rs, row);
}
template <typename Record>
bool ReadExercise(CNoxRecordset& rs, Record& row) {
  return Exercises().RsToVar(rs, row);
}
template <typename Record>
bool ReadUser(CNoxRecordset& rs, Record& row) {
  return Users().RsToVar(rs, &row);
}
template <typename Record>
bool ReadDay(CNoxRecordset& rs, Record& row) {
  return Days().RsToVar(rs, row);
}

}  // namespace

// --- The food catalogue -------------------------------------------------------------------------

bool ReadFoodGroups(WORD groupId, std::vector<FoodGroupRec>& rows) {
  return ReadRows(rows, [&](CNoxRecordset& rs) { return Foods().SelectFoodGroup(rs, Id(groupId)); },
                  ReadFood<FoodGroupRec>);
}

bool ReadFoodSubGroups(WORD groupId, WORD subGroupId, std::vector<FoodSubGroupRec>& rows) {
  return ReadRows(
      rows, [&](CNoxRecordset& rs) { return Foods().SelectFoodSubGroup(rs, Id(groupId), Id(subGroupId)); },
      ReadFood<FoodSubGroupRec>);
}

datalayer::SearchOutcome FindFoods(WORD groupId, WORD subGroupId, const char* keyword, std::vector<FoodRec>& rows) {
  return FindRows(
      rows, [&](CNoxRecordset& rs) { return Foods().SearchFood(rs, Id(groupId), Id(subGroupId), keyword); },
      ReadFood<FoodRec>);
}

bool ReadMeals(std::vector<MealRec>& meals) {
  return ReadRows(meals, [](CNoxRecordset& rs) { return Foods().SelectMeal(rs, 0); }, ReadFood<MealRec>);
}

bool ReadMealItems(WORD mealId, std::vector<MealItemRec>& items) {
  return ReadRows(items, [&](CNoxRecordset& rs) { return Foods().SelectMealItem(rs, Id(mealId)); },
                  ReadFood<MealItemRec>);
}

bool CountMealItems(WORD mealId, const char* foodName, int& count) {
  return CountRows(count, [&](CNoxRecordset& rs) { return Foods().SelectMealItem(rs, Id(mealId), foodName); });
}

// --- The exercise catalogue ---------------------------------------------------------------------

bool ReadExerciseGroups(WORD groupId, std::vector<ExerciseGroupRec>& rows) {
  return ReadRows(rows, [&](CNoxRecordset& rs) { return Exercises().SelectExerciseGroup(rs, Id(groupId)); },
                  ReadExercise<ExerciseGroupRec>);
}

bool ReadExerciseSubGroups(WORD groupId, WORD subGroupId, std::vector<ExerciseSubGroupRec>& rows) {
  return ReadRows(
      rows, [&](CNoxRecordset& rs) { return Exercises().SelectExerciseSubGroup(rs, Id(groupId), Id(subGroupId)); },
      ReadExercise<ExerciseSubGroupRec>);
}

datalayer::SearchOutcome FindExercises(WORD groupId, WORD subGroupId, const char* keyword,
                                       std::vector<ExerciseRec>& rows) {
  return FindRows(
      rows, [&](CNoxRecordset& rs) { return Exercises().SearchExercise(rs, Id(groupId), Id(subGroupId), keyword); },
      ReadExercise<ExerciseRec>);
}

bool ReadExerciseSets(std::vector<ExerciseSuitRec>& sets) {
  return ReadRows(sets, [](CNoxRecordset& rs) { return Exercises().SelectExerciseSuit(rs, 0); },
                  ReadExercise<ExerciseSuitRec>);
}

bool ReadExerciseSetItems(WORD suitId, std::vector<ExerciseSuitItemRec>& items) {
  return ReadRows(items, [&](CNoxRecordset& rs) { return Exercises().SelectExerciseSuitItem(rs, Id(suitId)); },
                  ReadExercise<ExerciseSuitItemRec>);
}

bool CountExerciseSetItems(WORD suitId, const char* exerciseName, int& count) {
  return CountRows(count,
                   [&](CNoxRecordset& rs) { return Exercises().SelectExerciseSuitItem(rs, Id(suitId), exerciseName); });
}

// --- Users, plans and schedules -----------------------------------------------------------------

bool ReadUsers(std::vector<UserProfileRec>& users) {
  return ReadRows(users, [](CNoxRecordset& rs) { return Users().SelectUserProfile(rs, 0); },
                  ReadUser<UserProfileRec>);
}

bool ReadPlansOfUser(WORD userId, std::vector<ProgramRec>& plans) {
  return ReadRows(plans, [&](CNoxRecordset& rs) { return Users().SelectProgramsOfUser(rs, userId, 0); },
                  ReadUser<ProgramRec>);
}

bool ReadDietSchedule(WORD scheduleId, DietScheduleRec& schedule) {
  return ReadFirstRow(schedule, [&](CNoxRecordset& rs) { return Users().SelectDietSchedule(rs, scheduleId); },
                      ReadUser<DietScheduleRec>);
}

bool ReadExerciseSchedule(WORD scheduleId, ExerciseScheduleRec& schedule) {
  return ReadFirstRow(schedule, [&](CNoxRecordset& rs) { return Users().SelectExerciseSchedule(rs, scheduleId); },
                      ReadUser<ExerciseScheduleRec>);
}

// --- The days of the open daily database --------------------------------------------------------

bool ReadDailyDiet(WORD programId, DWORD date, std::vector<DailyDietRec>& rows) {
  return ReadRows(
      rows, [&](CNoxRecordset& rs) { return Days().SelectDailyDiet(rs, programId, date, kMealAll, nullptr); },
      ReadDay<DailyDietRec>);
}

bool ReadDailyExer(WORD programId, DWORD date, const char* exerciseName, std::vector<DailyExerRec>& rows) {
  return ReadRows(
      rows, [&](CNoxRecordset& rs) { return Days().SelectDailyExer(rs, programId, date, exerciseName); },
      ReadDay<DailyExerRec>);
}

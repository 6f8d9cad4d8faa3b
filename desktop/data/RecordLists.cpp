#include "desktop/data/RecordLists.h"

#include "desktop/data/DataManager.h"

namespace datalayer {

namespace {

// The user database reads a row into a record behind a pointer, the catalogues into a reference.
template <typename Db, typename Record>
bool ReadRecord(Db& db, CNoxRecordset& rs, Record& row) {
  if constexpr (requires { db.RsToVar(rs, &row); }) {
    return db.RsToVar(rs, &row);
  } else {
    return db.RsToVar(rs, row);
  }
}

// `select(rs)` opens the rows on `db`.
template <typename Record, typename Db, typename Select>
bool ReadAll(Db& db, std::vector<Record>& rows, Select select) {
  rows.clear();
  CNoxRecordset rs;
  if (!select(rs)) return false;
  const bool read = ForEachRow(rs, [&] {
    Record row{};
    if (!ReadRecord(db, rs, row)) return false;
    rows.push_back(row);
    return true;
  });
  if (!read) rows.clear();
  return read;
}

template <typename Select>
bool AnyRow(bool& any, Select select) {
  CNoxRecordset rs;
  if (!select(rs)) return false;
  any = rs.GetRecordCount() != 0;
  return true;
}

CUserDB& Users() { return theDataManager.UserDatabase; }
CFoodDB& Foods() { return theDataManager.FoodDatabase; }
CExerDB& Exercises() { return theDataManager.ExerciseDatabase; }

}  // namespace

bool ReadUsers(WORD userId, std::vector<UserProfileRec>& users) {
  return ReadAll(Users(), users, [&](CNoxRecordset& rs) { return Users().SelectUserProfile(rs, userId); });
}

bool ReadPlansOfUser(WORD userId, std::vector<ProgramRec>& plans) {
  return ReadAll(Users(), plans, [&](CNoxRecordset& rs) { return Users().SelectProgramsOfUser(rs, userId, 0); });
}

bool ReadPlans(WORD programId, std::vector<ProgramRec>& plans) {
  return ReadAll(Users(), plans, [&](CNoxRecordset& rs) { return Users().SelectProgram(rs, programId); });
}

bool UserNameTaken(const char* name, bool& taken) {
  return AnyRow(taken, [&](CNoxRecordset& rs) { return Users().SelectUserProfileByName(rs, name); });
}

bool PlanNameTaken(const char* name, bool& taken) {
  return AnyRow(taken, [&](CNoxRecordset& rs) { return Users().SelectProgramByName(rs, name); });
}

bool ReadDietSchedules(std::vector<DietScheduleRec>& schedules) {
  return ReadAll(Users(), schedules, [](CNoxRecordset& rs) { return Users().SelectDietSchedule(rs, 0); });
}

bool ReadExerciseSchedules(std::vector<ExerciseScheduleRec>& schedules) {
  return ReadAll(Users(), schedules, [](CNoxRecordset& rs) { return Users().SelectExerciseSchedule(rs, 0); });
}

bool ReadDietScheduleItems(WORD scheduleId, std::vector<DietScheduleItemRec>& items) {
  return ReadAll(Users(), items, [&](CNoxRecordset& rs) { return Users().SelectDietScheduleItems(rs, scheduleId); });
}

bool ReadExerciseScheduleItems(WORD scheduleId, std::vector<ExerciseScheduleItemRec>& items) {
  return ReadAll(Users(), items,
                 [&](CNoxRecordset& rs) { return Users().SelectExerciseScheduleItems(rs, scheduleId); });
}

bool ReadDietScheduleItemsOfMeal(WORD scheduleId, WORD dayNo, WORD mealType, std::vector<DietScheduleItemRec>& items) {
  return ReadAll(Users(), items, [&](CNoxRecordset& rs) {
    return Users().SelectDietScheduleItemsOfMeal(rs, scheduleId, dayNo, mealType);
  });
}

bool ReadExerciseScheduleItemsOfDay(WORD scheduleId, WORD dayNo, std::vector<ExerciseScheduleItemRec>& items) {
  return ReadAll(Users(), items,
                 [&](CNoxRecordset& rs) { return Users().SelectExerciseScheduleItemsOfDay(rs, scheduleId, dayNo); });
}

bool ReadFoodGroups(std::vector<FoodGroupRec>& groups) {
  return ReadAll(Foods(), groups, [](CNoxRecordset& rs) { return Foods().SelectFoodGroup(rs, 0); });
}

bool ReadFoodSubGroups(short groupId, std::vector<FoodSubGroupRec>& subs) {
  return ReadAll(Foods(), subs, [&](CNoxRecordset& rs) { return Foods().SelectFoodSubGroup(rs, groupId, 0); });
}

bool ReadFoods(short groupId, short subGroupId, std::vector<FoodRec>& foods) {
  return ReadAll(Foods(), foods,
                 [&](CNoxRecordset& rs) { return Foods().SelectFood(rs, groupId, subGroupId, nullptr); });
}

bool ReadExerciseGroups(std::vector<ExerciseGroupRec>& groups) {
  return ReadAll(Exercises(), groups, [](CNoxRecordset& rs) { return Exercises().SelectExerciseGroup(rs, 0); });
}

bool ReadExerciseSubGroups(short groupId, std::vector<ExerciseSubGroupRec>& subs) {
  return ReadAll(Exercises(), subs,
                 [&](CNoxRecordset& rs) { return Exercises().SelectExerciseSubGroup(rs, groupId, 0); });
}

bool ReadExercises(short groupId, short subGroupId, std::vector<ExerciseRec>& exercises) {
  return ReadAll(Exercises(), exercises,
                 [&](CNoxRecordset& rs) { return Exercises().SelectExercise(rs, groupId, subGroupId, nullptr); });
}

bool FoodSubGroupStored(short groupId, short subGroupId, bool& stored) {
  return AnyRow(stored, [&](CNoxRecordset& rs) { return Foods().SelectFoodSubGroup(rs, groupId, subGroupId); });
}

bool ExerciseSubGroupStored(short groupId, short subGroupId, bool& stored) {
  return AnyRow(stored,
                [&](CNoxRecordset& rs) { return Exercises().SelectExerciseSubGroup(rs, groupId, subGroupId); });
}

bool FoodNameTaken(short groupId, short subGroupId, const char* name, bool& taken) {
  return AnyRow(taken, [&](CNoxRecordset& rs) { return Foods().SelectFood(rs, groupId, subGroupId, name); });
}

bool ExerciseNameTaken(const char* name, bool& taken) {
  return AnyRow(taken, [&](CNoxRecordset& rs) { return Exercises().SelectExerciseByName(rs, name); });
}

}  // namespace datalayer

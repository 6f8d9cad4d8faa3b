/*
 * Answers the dialogs' questions with rows from the databases in theDataManager: lists of records,
 * single records, and whether something is stored. The public functions pass a lambda that opens a
 * recordset to one of the shared templates; the template owns the recordset, checks the select,
 * converts the rows and decides what the caller holds after a failure. The add functions first
 * read the list the item would join and insert only when its name is not there. Nothing is cached,
 * so a list shows the tables as they were at the call.
 */
#include "desktop/data/RecordLists.h"

#include <algorithm>
#include <cstring>

#include "desktop/data/DataManager.h"
#include "engine/NoxValue.h"

namespace datalayer {

namespace {

CUserDB& Users() { return theDataManager.UserDatabase; }
CFoodDB& Foods() { return theDataManager.FoodDatabase; }
CExerDB& Exercises() { return theDataManager.ExerciseDatabase; }
CDailyDB& Days() { return theDataManager.DailyDatabase; }

// The catalogues take their ids as the dialogs passed them of old: signed, 0 for every row.
short Id(WORD id) { return static_cast<short>(id); }

// The user database reads a row into a record behind a pointer, the others into a reference.
template <typename Db, typename Record>
bool ReadRecord(Db& db, CNoxRecordset& rs, Record& row) {
  // The choice is made at compile time from the signature the database offers, and the branch not
  // taken is never instantiated. A database whose RsToVar takes only a reference would not compile
  // with the pointer call, so a plain if could not replace this.
  if constexpr (requires { db.RsToVar(rs, &row); }) {
    return db.RsToVar(rs, &row);
  } else {
    return db.RsToVar(rs, row);
  }
}

// Every row of the open set appended to `rows`; false at the first row that cannot be read.
template <typename Record, typename Db>
bool ReadOpenRows(Db& db, CNoxRecordset& rs, std::vector<Record>& rows) {
  return ForEachRow(rs, [&] {
    // A new zeroed record for each row, so that a field the reader leaves alone cannot carry over
    // from the row before.
    Record row{};
    // Rows appended before the failing one are still in `rows` here; ReadAll and FindAll clear
    // them.
    if (!ReadRecord(db, rs, row)) return false;
    rows.push_back(row);
    return true;
  });
}

// `select(rs)` opens the rows on `db`.
template <typename Record, typename Db, typename Select>
bool ReadAll(Db& db, std::vector<Record>& rows, Select select) {
  // Cleared before the select runs, so that a failed select also leaves an empty vector and not
  // the caller's former rows.
  rows.clear();
  CNoxRecordset rs;
  if (!select(rs)) return false;
  const bool read = ReadOpenRows(db, rs, rows);
  // If the fourth row fails after three were read, the caller gets none of the three, since a part
  // of a table would look like the whole.
  if (!read) rows.clear();
  return read;
}

// The first row that `select(rs)` opens; the reader's own failure for a set without rows.
template <typename Record, typename Db, typename Select>
bool ReadFirst(Db& db, Record& record, Select select) {
  CNoxRecordset rs;
  // The reader runs only on an opened set. The record is not reset here, so its content counts
  // only after true.
  return select(rs) && ReadRecord(db, rs, record);
}

// A search whose rows cannot all be read fails as a search that could not run.
template <typename Record, typename Db, typename Search>
SearchOutcome FindAll(Db& db, std::vector<Record>& rows, Search search) {
  rows.clear();
  CNoxRecordset rs;
  const SearchOutcome outcome = search(rs);
  // Any outcome but kOpen goes back unchanged with `rows` empty, so the caller can tell a failed
  // search from one that was not run for another reason.
  if (outcome != SearchOutcome::kOpen) return outcome;
  if (ReadOpenRows(db, rs, rows)) return outcome;
  rows.clear();
  return SearchOutcome::kFailed;
}

// Asks the recordset for its count without converting a row, so a row that RsToVar would refuse
// still counts. `count` is written only when the select succeeds.
template <typename Select>
bool CountRows(int& count, Select select) {
  CNoxRecordset rs;
  if (!select(rs)) return false;
  count = rs.GetRecordCount();
  return true;
}

// Two answers in one call: the return value says whether the question could be answered, `any`
// what the answer is. No rows gives true with `any` false; a failed select gives false and leaves
// `any` as the caller set it.
template <typename Select>
bool AnyRow(bool& any, Select select) {
  int count = 0;
  if (!CountRows(count, select)) return false;
  any = count != 0;
  return true;
}

// Whether `stored` holds `name` as an insert stores it: upper-cased a to z, every other character,
// blanks included, as it is. The engine compares names as they are stored, so this is the
// comparison a select of the name would make.
template <std::size_t N>
bool IsStoredName(const char (&stored)[N], std::string_view name) {
  // The length is bounded by the array, so a name that fills the field without a terminating zero
  // is not read past its end.
  const std::string_view kept(stored, strnlen(stored, N));
  // The sizes must be compared first, because std::equal takes as many characters from `name` as
  // `kept` has. Only `name` is upper-cased: a stored "OAT MEAL" equals "Oat meal", but not "Oat
  // meal " with its ninth character, and a stored "Oat" equals no spelling of the name.
  return kept.size() == name.size() &&
         std::equal(kept.begin(), kept.end(), name.begin(), [](char k, char n) { return k == NoxCharToUpper(n); });
}

// Whether the items `read` fills hold `name` in their `nameField`.
template <typename Item, std::size_t N, typename Read>
bool ListHolds(char (Item::*nameField)[N], std::string_view name, bool& held, Read read) {
  std::vector<Item> items;
  // `held` stays unwritten when the list cannot be read; an empty list is an answer and sets it to
  // false.
  if (!read(items)) return false;
  held = std::any_of(items.begin(), items.end(), [&](const Item& item) { return IsStoredName(item.*nameField, name); });
  return true;
}

// The item inserted by `insert` unless the list `read` fills holds its name.
template <typename Item, std::size_t N, typename Read, typename Insert>
ListAdd AddUnlessListed(const Item& item, char (Item::*nameField)[N], Read read, Insert insert) {
  bool held = false;
  // An unreadable list ends the add before the insert, since the name might be in it. The item's
  // own name is measured within its field, as the stored ones are.
  if (!ListHolds(nameField, std::string_view(item.*nameField, strnlen(item.*nameField, N)), held, read)) {
    return ListAdd::kFailed;
  }
  if (held) return ListAdd::kAlreadyListed;
  return insert() ? ListAdd::kAdded : ListAdd::kFailed;
}

}  // namespace

// --- Users and plans ---

bool ReadUsers(WORD userId, std::vector<UserProfileRec>& users) {
  return ReadAll(Users(), users, [&](CNoxRecordset& rs) { return Users().SelectUserProfile(rs, userId); });
}

bool ReadPlansOfUser(WORD userId, std::vector<ProgramRec>& plans) {
  return ReadAll(Users(), plans, [&](CNoxRecordset& rs) { return Users().SelectProgramsOfUser(rs, userId, 0); });
}

bool ReadPlans(WORD programId, std::vector<ProgramRec>& plans) {
  return ReadAll(Users(), plans, [&](CNoxRecordset& rs) { return Users().SelectProgram(rs, programId); });
}

// The name goes to the select as typed and the select does the matching; IsStoredName plays no
// part here, unlike in MealHoldsFood.
bool UserNameTaken(const char* name, bool& taken) {
  return AnyRow(taken, [&](CNoxRecordset& rs) { return Users().SelectUserProfileByName(rs, name); });
}

bool PlanNameTaken(const char* name, bool& taken) {
  return AnyRow(taken, [&](CNoxRecordset& rs) { return Users().SelectProgramByName(rs, name); });
}

// --- Schedules and their items ---

bool ReadDietSchedule(WORD scheduleId, DietScheduleRec& schedule) {
  return ReadFirst(Users(), schedule, [&](CNoxRecordset& rs) { return Users().SelectDietSchedule(rs, scheduleId); });
}

bool ReadExerciseSchedule(WORD scheduleId, ExerciseScheduleRec& schedule) {
  return ReadFirst(Users(), schedule,
                   [&](CNoxRecordset& rs) { return Users().SelectExerciseSchedule(rs, scheduleId); });
}

bool ReadDietScheduleItems(WORD scheduleId, std::vector<DietScheduleItemRec>& items) {
  return ReadAll(Users(), items, [&](CNoxRecordset& rs) { return Users().SelectDietScheduleItems(rs, scheduleId); });
}

bool ReadExerciseScheduleItems(WORD scheduleId, std::vector<ExerciseScheduleItemRec>& items) {
  return ReadAll(Users(), items,
                 [&](CNoxRecordset& rs) { return Users().SelectExerciseScheduleItems(rs, scheduleId); });
}

// Day and meal narrow the select itself, which makes the result the very list AddDietScheduleItem
// checks for a repeated food.
bool ReadDietScheduleItemsOfMeal(WORD scheduleId, WORD dayNo, WORD mealType, std::vector<DietScheduleItemRec>& items) {
  return ReadAll(Users(), items, [&](CNoxRecordset& rs) {
    return Users().SelectDietScheduleItemsOfMeal(rs, scheduleId, dayNo, mealType);
  });
}

bool ReadExerciseScheduleItemsOfDay(WORD scheduleId, WORD dayNo, std::vector<ExerciseScheduleItemRec>& items) {
  return ReadAll(Users(), items,
                 [&](CNoxRecordset& rs) { return Users().SelectExerciseScheduleItemsOfDay(rs, scheduleId, dayNo); });
}

// --- The food catalogue ---

bool ReadFoodGroups(WORD groupId, std::vector<FoodGroupRec>& groups) {
  // Id keeps ids up to 32767 as they are and turns larger ones negative: 40000 reaches the select
  // as -25536.
  return ReadAll(Foods(), groups, [&](CNoxRecordset& rs) { return Foods().SelectFoodGroup(rs, Id(groupId)); });
}

bool ReadFoodGroups(std::vector<FoodGroupRec>& groups) { return ReadFoodGroups(WORD{0}, groups); }

bool ReadFoodSubGroups(WORD groupId, WORD subGroupId, std::vector<FoodSubGroupRec>& subs) {
  return ReadAll(Foods(), subs,
                 [&](CNoxRecordset& rs) { return Foods().SelectFoodSubGroup(rs, Id(groupId), Id(subGroupId)); });
}

bool ReadFoodSubGroups(short groupId, std::vector<FoodSubGroupRec>& subs) {
  // The cast here and the one in Id cancel out, so a negative id survives: -1 becomes 65535 and
  // then -1 again. Subgroup 0 asks for the whole group.
  return ReadFoodSubGroups(static_cast<WORD>(groupId), WORD{0}, subs);
}

bool ReadFoods(short groupId, short subGroupId, std::vector<FoodRec>& foods) {
  // The null stands where FoodNameTaken passes a name: here the rows are not narrowed to one food.
  return ReadAll(Foods(), foods,
                 [&](CNoxRecordset& rs) { return Foods().SelectFood(rs, groupId, subGroupId, nullptr); });
}

SearchOutcome FindFoods(WORD groupId, WORD subGroupId, const char* keyword, std::vector<FoodRec>& rows) {
  return FindAll(Foods(), rows, [&](CNoxRecordset& rs) {
    return Foods().SearchFood(rs, Id(groupId), Id(subGroupId), keyword);
  });
}

// Needs a real subgroup id: with 0 the select takes every subgroup of the group, and the answer
// would be whether the group has any.
bool FoodSubGroupStored(short groupId, short subGroupId, bool& stored) {
  return AnyRow(stored, [&](CNoxRecordset& rs) { return Foods().SelectFoodSubGroup(rs, groupId, subGroupId); });
}

// Looks in the one subgroup only, so the same name under another subgroup does not count.
bool FoodNameTaken(short groupId, short subGroupId, const char* name, bool& taken) {
  return AnyRow(taken, [&](CNoxRecordset& rs) { return Foods().SelectFood(rs, groupId, subGroupId, name); });
}

bool ReadMeals(std::vector<MealRec>& meals) {
  // Meal id 0 selects every meal.
  return ReadAll(Foods(), meals, [](CNoxRecordset& rs) { return Foods().SelectMeal(rs, 0); });
}

bool ReadMealItems(WORD mealId, std::vector<MealItemRec>& items) {
  return ReadAll(Foods(), items, [&](CNoxRecordset& rs) { return Foods().SelectMealItem(rs, Id(mealId)); });
}

// --- The exercise catalogue ---

bool ReadExerciseGroups(WORD groupId, std::vector<ExerciseGroupRec>& groups) {
  return ReadAll(Exercises(), groups,
                 [&](CNoxRecordset& rs) { return Exercises().SelectExerciseGroup(rs, Id(groupId)); });
}

bool ReadExerciseGroups(std::vector<ExerciseGroupRec>& groups) { return ReadExerciseGroups(WORD{0}, groups); }

bool ReadExerciseSubGroups(WORD groupId, WORD subGroupId, std::vector<ExerciseSubGroupRec>& subs) {
  return ReadAll(Exercises(), subs, [&](CNoxRecordset& rs) {
    return Exercises().SelectExerciseSubGroup(rs, Id(groupId), Id(subGroupId));
  });
}

// Works as the short overload of ReadFoodSubGroups does, with the id passing through WORD and back
// unchanged.
bool ReadExerciseSubGroups(short groupId, std::vector<ExerciseSubGroupRec>& subs) {
  return ReadExerciseSubGroups(static_cast<WORD>(groupId), WORD{0}, subs);
}

bool ReadExercises(short groupId, short subGroupId, std::vector<ExerciseRec>& exercises) {
  return ReadAll(Exercises(), exercises,
                 [&](CNoxRecordset& rs) { return Exercises().SelectExercise(rs, groupId, subGroupId, nullptr); });
}

// The keyword is handed on unchecked; what counts as a usable one is for SearchExercise to say
// through its outcome.
SearchOutcome FindExercises(WORD groupId, WORD subGroupId, const char* keyword, std::vector<ExerciseRec>& rows) {
  return FindAll(Exercises(), rows, [&](CNoxRecordset& rs) {
    return Exercises().SearchExercise(rs, Id(groupId), Id(subGroupId), keyword);
  });
}

bool ExerciseSubGroupStored(short groupId, short subGroupId, bool& stored) {
  return AnyRow(stored,
                [&](CNoxRecordset& rs) { return Exercises().SelectExerciseSubGroup(rs, groupId, subGroupId); });
}

// Takes no group or subgroup, unlike FoodNameTaken, so a new exercise needs a name unused in the
// whole catalogue.
bool ExerciseNameTaken(const char* name, bool& taken) {
  return AnyRow(taken, [&](CNoxRecordset& rs) { return Exercises().SelectExerciseByName(rs, name); });
}

bool ReadExerciseSets(std::vector<ExerciseSuitRec>& sets) {
  return ReadAll(Exercises(), sets, [](CNoxRecordset& rs) { return Exercises().SelectExerciseSuit(rs, 0); });
}

bool ReadExerciseSetItems(WORD suitId, std::vector<ExerciseSuitItemRec>& items) {
  return ReadAll(Exercises(), items,
                 [&](CNoxRecordset& rs) { return Exercises().SelectExerciseSuitItem(rs, Id(suitId)); });
}

// --- Items added to a list ---

bool MealHoldsFood(WORD mealId, std::string_view foodName, bool& held) {
  // The member pointer gives ListHolds both the record type to read and the length of the name
  // field.
  return ListHolds(&MealItemRec::FoodName, foodName, held,
                   [&](std::vector<MealItemRec>& items) { return ReadMealItems(mealId, items); });
}

bool ExerciseSetHoldsExercise(WORD suitId, std::string_view exerciseName, bool& held) {
  return ListHolds(&ExerciseSuitItemRec::ExerciseName, exerciseName, held,
                   [&](std::vector<ExerciseSuitItemRec>& items) { return ReadExerciseSetItems(suitId, items); });
}

// With "RICE" in the meal, adding "Rice" gives kAlreadyListed and InsertMealItem is not called.
ListAdd AddMealItem(const MealItemRec& item) {
  return AddUnlessListed(
      item, &MealItemRec::FoodName,
      [&](std::vector<MealItemRec>& items) { return ReadMealItems(item.MealID, items); },
      [&] { return Foods().InsertMealItem(item); });
}

ListAdd AddExerciseSetItem(const ExerciseSuitItemRec& item) {
  return AddUnlessListed(
      item, &ExerciseSuitItemRec::ExerciseName,
      [&](std::vector<ExerciseSuitItemRec>& items) { return ReadExerciseSetItems(item.SuitID, items); },
      [&] { return Exercises().InsertExerciseSuitItem(item); });
}

// The list is fixed by schedule, day and meal together, all taken from the item: a food on day 1
// can go into two different meals, but not twice into the same one. These fields must be set
// before the call.
ListAdd AddDietScheduleItem(const DietScheduleItemRec& item) {
  return AddUnlessListed(
      item, &DietScheduleItemRec::FoodName,
      [&](std::vector<DietScheduleItemRec>& items) {
        return ReadDietScheduleItemsOfMeal(item.ScheduleID, item.DayNo, item.MealType, items);
      },
      [&] { return Users().InsertDietScheduleItem(&item); });
}

// There is no meal in the key, so an exercise goes in once for day 1 and again for day 2, but a
// second time on day 1 is refused.
ListAdd AddExerciseScheduleItem(const ExerciseScheduleItemRec& item) {
  return AddUnlessListed(
      item, &ExerciseScheduleItemRec::ExerciseName,
      [&](std::vector<ExerciseScheduleItemRec>& items) {
        return ReadExerciseScheduleItemsOfDay(item.ScheduleID, item.DayNo, items);
      },
      [&] { return Users().InsertExerciseScheduleItem(&item); });
}

// --- The days of the open daily database ---

bool ReadDailyDiet(WORD programId, DWORD date, std::vector<DailyDietRec>& rows) {
  return ReadAll(Days(), rows, [&](CNoxRecordset& rs) {
    // kMealAll and the null name leave only plan and date to narrow the rows.
    return Days().SelectDailyDiet(rs, programId, date, kMealAll, nullptr);
  });
}

bool ReadDailyExer(WORD programId, DWORD date, const char* exerciseName, std::vector<DailyExerRec>& rows) {
  return ReadAll(Days(), rows,
                 [&](CNoxRecordset& rs) { return Days().SelectDailyExer(rs, programId, date, exerciseName); });
}

}  // namespace datalayer
